// The CPOWER50 controller's answers as the driver reads them (up to 20 bytes), and the window
// texts of any temperature the device hands over.
//
// Checked: an answer is taken only with byte 12 present and 0; the window texts are one blank
// or digits with at most a leading "-" and a trailing ",", and the tenths one digit.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpower/cpower50.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const size_t n = size < 20 ? size : 20;
    std::vector<uint8_t> answer(data, data + n); // exact size for the sanitizer
    const bool ok = cpower50_answer_ok(answer.data(), answer.size());
    FUZZ_CHECK(ok == (n > 12 && answer[12] == 0));
    if (size >= 8) {
        double value = 0;
        std::memcpy(&value, data, 8);
        if (std::isfinite(value) && std::fabs(value) < 1e6) {
            std::string integer, tenths;
            cpower50_temperature_texts(value, true, &integer, &tenths);
            FUZZ_CHECK(tenths.size() == 1 && tenths[0] >= '0' && tenths[0] <= '9');
            FUZZ_CHECK(integer.size() >= 2 && integer.back() == ',');
            for (size_t i = integer[0] == '-' ? 1 : 0; i + 1 < integer.size(); ++i)
                FUZZ_CHECK(integer[i] >= '0' && integer[i] <= '9');
        }
    }
    return 0;
}
