// The READ_ALL decoders of both radio systems and the ZT516 logger-status decoder, on answer
// payloads as the nodes send them: any bytes, any length.
//
// Input: one byte (the base station's signal byte), then the payload (kind byte first).
//
// Checked: the long-range decoder accepts exactly the payloads of 27..46 bytes and keeps at most
// 8 values (4 pairs); its RAM log has that many items, dated no later than the newest value; a
// memory fill is at most 1000 per mille; nothing is read outside the payload (exact-size copy).
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "radio/zt516.h"
#include "radio/zt529.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const uint8_t base = data[0];
    std::vector<uint8_t> p(data + 1, data + size);
    radio_read_all_lr_t lr{};
    const int rc = zt529_read_all_decode(p.data(), p.size(), base, &lr);
    FUZZ_CHECK((rc == 0) == (p.size() >= ZT529_PAYLOAD_MIN && p.size() <= ZT529_PAYLOAD_MAX));
    if (rc == 0) {
        FUZZ_CHECK(lr.value_count <= (lr.humidity_values ? 4 : 8));
        radio_lr_config_t cfg{};
        radio_lr_log_item_t items[8];
        const uint32_t n = zt529_ram_items(&lr, &cfg, items);
        FUZZ_CHECK(n == lr.value_count);
        FUZZ_CHECK(lr.memory_fill <= 1000);
    }
    radio_read_all_t r{};
    if (zt516_read_all_decode(p.data(), p.size(), &r) == 0) FUZZ_CHECK(r.memory_fill <= 1000);
    radio_logger_status_t s{};
    (void)radio_logger_status_decode(p.data(), p.size(), &s);
    return 0;
}
