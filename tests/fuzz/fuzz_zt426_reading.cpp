// The ZT426 sensor reading: command-105 payloads as the module delivers them, in a sequence of
// polls on a tick, through the frame check and the jump filter.
//
// Input: records of 16 bytes: the gap to the previous poll in seconds (2 bytes, big-endian),
// then the 14-byte payload.
//
// Checked: an unreadable payload gives the invalid reading and forgets the filter; a valid
// reading's values are either what the frame says (999 for A with status bit 0) or the last
// accepted ones, and the ones that stand become the filter's.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "zt426/zt426_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    zt426_filter_t filter{};
    uint64_t tick = 1000;
    while (in.left() >= 16) {
        const uint32_t gap = uint32_t(in.u8()) << 8;
        tick += uint64_t(gap | in.u8()) * 1000;
        uint8_t payload[ZT426_READING_SIZE];
        memcpy(payload, in.data(), sizeof payload);
        for (size_t i = 0; i < sizeof payload; i++)
            in.u8();

        const zt426_filter_t before = filter;
        zt426_reading_t r;
        zt426_reading_decode(&filter, payload, tick, &r);
        if (!r.valid) {
            FUZZ_CHECK(r.k.value1 == 0x8000 && r.k.value2 == int32_t(0x80000000u) &&
                       r.k.serial == 0);
            FUZZ_CHECK(filter.have == 0);
            continue;
        }
        FUZZ_CHECK(payload[0] == 0x00 && payload[13] == 0x0D);
        FUZZ_CHECK(filter.have == 1 && filter.value_a == r.k.value1 &&
                   filter.value_b == r.k.value2);
        if (r.k.c)
            FUZZ_CHECK(r.k.value1 == ZT426_VALUE_A_FAULT ||
                       (before.have && r.k.value1 == before.value_a));
        if (before.have) {
            // A value held back is the previous one, and its time stays.
            if (filter.tick_a != tick)
                FUZZ_CHECK(r.k.value1 == before.value_a && filter.tick_a == before.tick_a);
            if (filter.tick_b != tick)
                FUZZ_CHECK(r.k.value2 == before.value_b && filter.tick_b == before.tick_b);
        }
    }
    return 0;
}
