// The ZTDM9 module's status answer blocks, values blocks, compact sensor readings and
// data-log entries, as the module sends them: every length, count and offset comes from the
// wire.
//
// Input: a selector byte (bit 0: ZT438 instead of ZT424; bits 1-2: what is decoded: 0 a status
// answer body walked by a mask, 1 a values block, 2 a compact reading, 3 a data-log entry), a
// level byte (taken modulo 33), a 32-bit mask (status only), then the bytes.
//
// Checked: a decoder never reads past the bytes given (the sanitizers see it), the status
// position only moves forward within the input, a failed values block leaves every slot empty,
// and a decoded reading's counts fit its record.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "ztdp/zt424.h"
#include "ztdp/zt438.h"
#include "ztdp/ztdm9_k480.h"
#include "ztdp/ztdm9_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6) return 0;
    const ztdm9_model_shape_t *shape = (data[0] & 1) ? &zt438_model.shape : &zt424_model.shape;
    uint32_t what = (data[0] >> 1) & 3;
    uint32_t level = data[1] % 33;
    uint32_t mask = uint32_t(data[2]) << 24 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5];
    const uint8_t *body = data + 6;
    size_t n = size - 6;
    switch (what) {
    case 0: {
        auto blocks = std::make_unique<ztdm9_status_blocks_t>();
        auto values = std::make_unique<ztdm9_values_t>();
        size_t pos = 0;
        for (uint32_t bit = 0; bit < 32; bit++) {
            if (!(mask & (1u << bit))) continue;
            size_t before = pos;
            int rc = bit == 31 ? ztdm9_decode_values_block(shape, level, body, n, &pos, values.get())
                               : ztdm9_decode_status_block(shape, level, bit, body, n, &pos, blocks.get());
            FUZZ_CHECK(pos >= before && pos <= n);
            if (rc != 0) {
                FUZZ_CHECK(pos == before);
                break;
            }
        }
        break;
    }
    case 1: {
        auto values = std::make_unique<ztdm9_values_t>();
        if (ztdm9_decode_values(shape, level, body, n, values.get()) != 0)
            for (const ztdm9_value_t &v : values->slots) FUZZ_CHECK(v.type == 0 && !v.valid);
        break;
    }
    case 2: {
        ztdm9_sensor_t s;
        if (ztdm9_decode_sensor(body, n, &s) == 0) {
            FUZZ_CHECK(s.status_count <= 4 && s.value_count <= 8 && s.kind <= 33);
            k480_data_t k;
            ztdm9_sensor_to_k480(&s, &k);
            uint8_t frame[K480_FRAME_MAX];
            FUZZ_CHECK(k480_data_to_frame(&k, frame) <= K480_FRAME_MAX);
        }
        break;
    }
    default: {
        auto entry = std::make_unique<ztdm9_dlog_entry_t>();
        if (ztdm9_decode_dlog_entry(shape, level, body, n, entry.get()) == 0) {
            FUZZ_CHECK(std::memchr(entry->text, 0, sizeof entry->text) != nullptr);
            FUZZ_CHECK(std::memchr(entry->event.text, 0, sizeof entry->event.text) != nullptr);
        }
        break;
    }
    }
    return 0;
}
