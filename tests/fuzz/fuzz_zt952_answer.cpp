// The ZT952 meter's answers as the driver decodes them: the information items, the status and
// the configuration.
//
// Input: byte 0 chooses the reader (0 information, 1 status, 2 configuration), byte 1 the
// feature level (0..3, and the item-6 value 17 or not for the configuration), the rest is the
// answer.
//
// Checked: a decoded information's level and compatibility agree; a decoded configuration
// written back and read again gives the same record.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "ztdp/zt952.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > ZT952_ANSWER_MAX + 2) return 0;
    const uint8_t *body = data + 2;
    const uint32_t length = uint32_t(size - 2);
    const uint32_t level = data[1] & 3;
    switch (data[0] % 3) {
    case 0: {
        zt952_info_t info;
        if (zt952_decode_info(body, length, &info) == 0) {
            FUZZ_CHECK(info.level <= 3);
            FUZZ_CHECK((info.compatibility == ZT952_COMPAT_OK) == (info.level != 0));
        }
        break;
    }
    case 1: {
        zt952_status_t status;
        if (zt952_decode_status(level, body, length, &status) == 0)
            FUZZ_CHECK(status.text[sizeof status.text - 1] == 0);
        break;
    }
    default: {
        zt952_cfg_t cfg;
        const uint32_t item6 = data[1] & 4 ? 17 : 0;
        if (zt952_decode_cfg(level, item6, body, length, &cfg) != 0) break;
        FUZZ_CHECK(cfg.text[sizeof cfg.text - 1] == 0);
        uint8_t out[100];
        uint32_t n = 0;
        FUZZ_CHECK(zt952_encode_cfg(level, &cfg, out, sizeof out, &n) == 0);
        uint8_t again[100] = {};
        std::memcpy(again + 4, out + 8, n - 8);
        zt952_cfg_t back;
        FUZZ_CHECK(zt952_decode_cfg(level, item6, again, n - 4, &back) == 0);
        // The sixth value is never sent and the second to fifth go as zeros.
        FUZZ_CHECK(back.c0[0] == cfg.c0[0] && back.c0[5] == (level ? cfg.c0[0] : 0));
        FUZZ_CHECK(std::memcmp(back.text, cfg.text, sizeof cfg.text) == 0);
        FUZZ_CHECK(back.mode == cfg.mode && std::memcmp(back.c54, cfg.c54, sizeof cfg.c54) == 0);
        break;
    }
    }
    return 0;
}
