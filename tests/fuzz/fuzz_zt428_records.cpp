// The ZT428's data blocks and log records as the module sends them.
//
// Input: a firmware byte (0: 1.04, 1: 1.05, 2: 1.13), a record count, then the bytes of a data
// block (the first half) and of a buffered log (the whole rest).
//
// Checked: a block that parses fills every slot with a known state, and a failing one leaves
// the slots as they were; a log that parses has times the calendar accepts.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/sys/time.h"
#include "fuzz.h"
#include "zt7e/zt428_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool clock = (sys_fake_clock_install(1000000, 1700000000, 0), true);
    (void)clock;
    fuzz::reader in(data, size);
    static const uint16_t firmware[3] = {ZT428_FW(1, 4), ZT428_FW(1, 5), ZT428_FW(1, 13)};
    const uint16_t fw = firmware[in.u8() % 3];
    const uint32_t count = in.u8() % 16;
    const size_t n = in.left();
    const uint8_t *rest = in.data();

    zt428_slot_t slots[ZT428_CHANNELS];
    memset(slots, 0xA5, sizeof slots);
    zt428_slot_t before[ZT428_CHANNELS];
    memcpy(before, slots, sizeof slots);
    if (zt428_data_block(rest, n / 2, fw, 1000, slots) == 0) {
        for (const zt428_slot_t &s : slots)
            FUZZ_CHECK(s.state <= ZT428_SLOT_READING);
        if (fw <= ZT428_FW(1, 4)) FUZZ_CHECK(slots[0].state == ZT428_SLOT_NONE);
    } else {
        FUZZ_CHECK(memcmp(before, slots, sizeof slots) == 0);
    }

    std::vector<zt428_log_record_t> records(count);
    if (zt428_log_records(rest, n, count, fw, 1, records.data()) == 0) {
        for (const zt428_log_record_t &r : records)
            FUZZ_CHECK(r.time != 0xFFFFFFFFu);
    }
    return 0;
}
