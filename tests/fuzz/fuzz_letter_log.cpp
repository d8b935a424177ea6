// The panels' logging-memory image decoders: the ZT643's headers and three-byte samples, the
// ZT674's checked 8-byte records.
//
// Input: byte 0 chooses the decoder (bit 1: the ZT674's) and the ZT643 firmware (bit 0: 1.20,
// else 1.24); the rest is the image (any size up to 32 KB).
//
// Checked: counting and filling walk the same samples; every sample carries a time after 1970
// and its values within the three bytes' range.
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "letter/zt643.h"
#include "letter/zt674.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const unsigned firmware = (data[0] & 1) != 0 ? 120 : 124;
    const std::vector<uint8_t> image(data + 1, data + size);
    if ((data[0] & 2) != 0) {
        const size_t n = zt674_log_decode(image.data(), image.size(), nullptr, 0);
        FUZZ_CHECK(n <= image.size() / 8);
        std::vector<zt643_log_record_t> records(n + 1);
        FUZZ_CHECK(zt674_log_decode(image.data(), image.size(), records.data(), n) == n);
        for (size_t i = 0; i < n; i++) {
            FUZZ_CHECK(records[i].time != 0xFFFFFFFFu);
            FUZZ_CHECK(records[i].value2 >= 0 && records[i].value2 <= 0x0FFF);
        }
        return 0;
    }
    const size_t n = zt643_log_decode(image.data(), image.size(), firmware, nullptr, 0);
    FUZZ_CHECK(n <= image.size() / 3 + 1);
    std::vector<zt643_log_record_t> records(n + 1);
    FUZZ_CHECK(zt643_log_decode(image.data(), image.size(), firmware, records.data(), n) == n);
    for (size_t i = 0; i < n; i++) {
        FUZZ_CHECK(records[i].time >= 60);
        FUZZ_CHECK(records[i].value1 >= -400 && records[i].value1 <= 15 * 256 + 128 + 255 - 400);
        FUZZ_CHECK(records[i].value2 >= 0 && records[i].value2 <= 3 * 256 + 128 + 255);
    }
    return 0;
}
