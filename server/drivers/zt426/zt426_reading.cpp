#include "zt426/zt426_reading.h"

#include <cstdlib>
#include <cstring>

void zt426_filter_forget(zt426_filter_t *filter) {
    *filter = zt426_filter_t{};
}

void zt426_filter_apply(zt426_filter_t *filter, uint64_t now_ms, uint16_t *value_a,
                        int32_t *value_b) {
    if (!filter->have) {
        filter->have = 1;
        filter->value_a = *value_a;
        filter->value_b = *value_b;
        filter->tick_a = now_ms;
        filter->tick_b = now_ms;
        return;
    }
    const bool recent_a = now_ms - filter->tick_a <= ZT426_FILTER_WINDOW_MS;
    const bool recent_b = now_ms - filter->tick_b <= ZT426_FILTER_WINDOW_MS;
    if (recent_a &&
        std::abs(int32_t(*value_a) - int32_t(filter->value_a)) > int32_t(ZT426_FILTER_STEP_A)) {
        *value_a = filter->value_a;
    } else {
        filter->value_a = *value_a;
        filter->tick_a = now_ms;
    }
    // In 64 bits: B spans the whole 32-bit range.
    if (recent_b &&
        std::llabs(int64_t(*value_b) - int64_t(filter->value_b)) > ZT426_FILTER_STEP_B) {
        *value_b = filter->value_b;
    } else {
        filter->value_b = *value_b;
        filter->tick_b = now_ms;
    }
}

void zt426_reading_decode(zt426_filter_t *filter, const uint8_t payload[ZT426_READING_SIZE],
                          uint64_t now_ms, zt426_reading_t *out) {
    *out = zt426_reading_t{};
    // The sensor's characters (0x20-0x3F, between the leading 0x00 and the CR) may carry their
    // parity marks (bit 6) as the sensor sent them; the frame parser reads the plain characters.
    uint8_t plain[ZT426_READING_SIZE];
    memcpy(plain, payload, ZT426_READING_SIZE);
    for (uint32_t i = 1; i + 1 < ZT426_READING_SIZE; i++)
        plain[i] = uint8_t(payload[i] & 0x3F);
    if (payload[0] != 0x00 || !k480_parse_kind6(plain, ZT426_READING_SIZE, &out->k)) {
        out->valid = 0;
        out->k = k480_kind6_t{};
        out->k.value1 = 0x8000;
        out->k.value2 = int32_t(0x80000000u);
        zt426_filter_forget(filter);
        return;
    }
    out->valid = 1;
    if (out->k.c) out->k.value1 = ZT426_VALUE_A_FAULT;
    zt426_filter_apply(filter, now_ms, &out->k.value1, &out->k.value2);
}
