// The WXT520 transmitter's answers as the driver reads them: the per-line CRC check, the
// removal of each line's CRC and the value parser, on any text up to the driver's 511 bytes.
//
// Checked: the check answers 0 or 13 and never 0 for an answer of five bytes or less; the
// parser's valid bytes stay 0 or 1 and a value is only marked valid when its name is there.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "instruments/wxt520.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string answer(reinterpret_cast<const char *>(data), size < 511 ? size : 511);
    const int r = wxt520_check(answer);
    FUZZ_CHECK(r == 0 || r == 13);
    if (answer.size() <= 5) FUZZ_CHECK(r == 13);
    wxt520_values_t v;
    std::memset(&v, 0, sizeof v);
    wxt520_parse(answer, &v);
    for (uint8_t b : v.valid) FUZZ_CHECK(b <= 1);
    if (v.valid[0]) FUZZ_CHECK(answer.find(",Ta=") != std::string::npos);
    // What the driver parses once the check passed: never longer than the answer.
    const std::string bare = wxt520_without_crc(answer);
    FUZZ_CHECK(bare.size() <= answer.size());
    std::memset(&v, 0, sizeof v);
    wxt520_parse(bare, &v);
    for (uint8_t b : v.valid) FUZZ_CHECK(b <= 1);
    return 0;
}
