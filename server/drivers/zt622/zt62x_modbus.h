// What the family's Modbus controller drivers (ZT622, ZT624, ZT626) share on their contexts:
// the context lock and the inner Modbus context of init and fini, the register-write block, and
// the "K480-1"/"K480-2" sub-channels' open state and one-byte frame reads.
//
// Each helper takes the model's context type, which holds `lock`, `lock_made`, `modbus` and
// `k480_active[2]`. No state of its own.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "common/driver_object.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "k480/k480_frame.h"
#include "modbus/modbus.h"

// The context lock and the inner Modbus context; the lock is released again when the Modbus
// context cannot be made.
template <class Ctx> int zt62x_modbus_init(Ctx *ctx) {
    int rc = sys_mutex_init(&ctx->lock);
    if (rc != 0) return rc;
    ctx->lock_made = true;
    rc = driver_object_create(&ctx->modbus, &modbus_driver);
    if (rc != 0) {
        sys_mutex_destroy(&ctx->lock);
        ctx->lock_made = false;
    }
    return rc;
}

// Releases what zt62x_modbus_init made (any part that was not made is left alone).
template <class Ctx> int zt62x_modbus_fini(Ctx *ctx) {
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    if (ctx->lock_made) sys_mutex_destroy(&ctx->lock);
    ctx->lock_made = false;
    return 0;
}

// The block of a register write: `values` from register `start` on.
inline modbus_block_t zt62x_register_block(uint16_t start, std::initializer_list<uint16_t> values) {
    modbus_block_t block{};
    block.start = start;
    block.count = uint16_t(values.size());
    int i = 0;
    for (uint16_t v : values) block.values[i++] = v;
    return block;
}

// A "K480-" sub-channel opened (on) or closed: state reads take the external sensors while one
// is open.
template <class Ctx> int zt62x_k480_activate(Ctx *ctx, int32_t index, bool on) {
    sys::mutex_guard hold(&ctx->lock);
    ctx->k480_active[index] = on;
    return 0;
}

// One byte of a "K480-" sub-channel's frame (count 1, else 87). A new frame starts from
// `reading(k480_data_t *)` under the context lock, false while no reading is held.
template <class Ctx, class Reading>
int zt62x_k480_read(Ctx *ctx, k480_frame_feed_t *feed, uint32_t *count, void *buffer,
                    Reading reading) {
    if (ctx == nullptr || feed == nullptr || count == nullptr || buffer == nullptr || *count != 1)
        return SYS_ERROR_INVALID_PARAMETER;
    if (feed->position < 0) {
        sys::mutex_guard hold(&ctx->lock);
        k480_data_t data{};
        feed->frame_valid = reading(&data);
        if (feed->frame_valid) {
            k480_data_to_frame(&data, feed->frame);
            feed->position = 0;
        }
    }
    return k480_frame_feed_next(feed, static_cast<uint8_t *>(buffer));
}
