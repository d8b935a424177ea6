// The SR50A sensor's answers as the driver reads them: any frame data through the check, then
// the identification and measurement parsers under every unit code.
//
// Checked: results are 0 or 13; a measurement that parses has a quality class 1..4 and a depth
// of -1 or more; nothing is read past the data.
#include <cstdint>
#include <string>

#include "fuzz.h"
#include "instruments/sr50a.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string frame(reinterpret_cast<const char *>(data), size);
    std::string payload;
    const int r = sr50a_check(frame, &payload);
    FUZZ_CHECK(r == 0 || r == 13);
    const std::string text = r == 0 ? payload : frame;
    sr50a_values_t v{};
    const int id = sr50a_parse_id(text, &v);
    FUZZ_CHECK(id == 0 || id == 13);
    for (uint8_t unit = 0; unit <= 6; ++unit) {
        sr50a_request_t q{{'0', '1'}, int16_t(0x8000), 2000, unit};
        sr50a_values_t m{};
        const int p = sr50a_parse_measurement(text, &q, &m);
        FUZZ_CHECK(p == 0 || p == 13);
        if (p == 0) FUZZ_CHECK(m.quality_class >= 1 && m.quality_class <= 4 && m.depth >= -1);
    }
    return 0;
}
