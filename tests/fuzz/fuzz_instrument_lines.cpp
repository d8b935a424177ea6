// The MA500 meter's measurement line and the CS450 transducer's name = value answer, on any
// text a line can carry.
//
// Checked: the MA500 parser answers 0 or 13 and leaves the record untouched on 13; the CS450
// parser's valid bytes stay 0 or 1 and a value is marked valid only when its name is there.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "instruments/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size < 256 ? size : 256);
    ma500_values_t m{7, 7, 7};
    const int r = ma500_parse(text, &m);
    FUZZ_CHECK(r == 0 || r == 13);
    if (r == 13) FUZZ_CHECK(m.pressure == 7 && m.velocity == 7 && m.barometer == 7);
    cs450_values_t v{};
    cs450_parse(text, 100, &v);
    FUZZ_CHECK(v.pressure_valid <= 1 && v.serial_valid <= 1 && v.temperature_valid <= 1);
    if (v.pressure_valid) FUZZ_CHECK(text.find("Pressure") != std::string::npos);
    return 0;
}
