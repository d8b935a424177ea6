// The ZT140 and ZT145 display boards' settings records as the desktop client decodes the
// board's answer to function 1002: the item list (and the ZT145's period and brightness).
//
// Input: a selector byte (even ZT140, odd ZT145), then the record. A record that decodes holds
// no text longer than 255 characters, and encoding it again and decoding that gives the same
// encoding, read whole.
#include <cstdint>

#include "fuzz.h"
#include "records/meter_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const bool zt145 = (data[0] & 1) != 0;
    ++data;
    --size;
    if (zt145) {
        vqxs_zt145_settings_t first{}, second{};
        if (fuzz::decode(vqxs_zt145_settings_serialize, data, size, &first, 1) != 0) return 0;
        for (const std::string &item : first.items)
            FUZZ_CHECK(item.size() <= VQXS_DISPLAY_BOARD_TEXT_MAX);
        fuzz::check_round_trip(vqxs_zt145_settings_serialize, &first, &second, 1, true);
    } else {
        vqxs_zt140_settings_t first{}, second{};
        if (fuzz::decode(vqxs_zt140_settings_serialize, data, size, &first, 1) != 0) return 0;
        for (const std::string &item : first.items)
            FUZZ_CHECK(item.size() <= VQXS_DISPLAY_BOARD_TEXT_MAX);
        fuzz::check_round_trip(vqxs_zt140_settings_serialize, &first, &second, 1, true);
    }
    return 0;
}
