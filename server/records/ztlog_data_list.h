// The current-data record of the logger server devices (ZT512, ZT527, ZT514): a header of the
// device's state and the list of its loggers, each logger's fields written by the record's own
// function.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/error.h"

namespace ztlog_record {

// Size, encode or decode of the header and the list; io is the record's field writer (u8, b,
// u16, u32 and rc), item(io, logger) runs one logger's fields. Decoding keeps the loggers
// already held while the revision is the same (they are overwritten in order) and adds the
// missing ones. 13 for a count past the rest of the buffer, 8 without memory.
template <typename Io, typename Data, typename Item>
int data_list(pbuf_t *pb, int mode, Data *d, uint32_t *size, void (*item)(Io &, Item &)) {
    Io io{};
    io.pb = pb;
    io.mode = mode;
    io.size = size;
    const uint32_t held_revision = d->revision;
    io.u8(d->memory_blocked);
    io.u8(d->spare_byte);
    io.b(d->direct);
    io.u32(d->spare);
    io.u32(d->revision);
    io.u32(d->changes);
    io.u32(d->now);
    uint16_t count =
        uint16_t(list_count(&d->loggers) > 0xFFFFu ? 0xFFFFu : list_count(&d->loggers));
    io.u16(count);
    if (io.rc != 0) return io.rc;
    if (mode != PBUF_MODE_DECODE) {
        list_node_t *node = list_first(&d->loggers);
        for (uint16_t i = 0; i < count && node != nullptr && io.rc == 0; ++i)
            item(io, *static_cast<Item *>(list_next(&d->loggers, &node)));
        return io.rc;
    }
    // Each logger needs at least one byte: a count past the rest is refused before allocating.
    if (uint32_t(count) > pb->length - pb->cursor) return SYS_ERROR_INVALID_DATA;
    if (d->revision != held_revision) list_clear(&d->loggers);
    d->loggers.owns = 1;
    list_node_t *node = list_first(&d->loggers);
    for (uint16_t i = 0; i < count && io.rc == 0; ++i) {
        Item *held = nullptr;
        if (node != nullptr) {
            held = static_cast<Item *>(list_next(&d->loggers, &node));
        } else {
            held = static_cast<Item *>(std::calloc(1, sizeof(Item)));
            if (held == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
            if (list_append(&d->loggers, held) == nullptr) {
                std::free(held);
                return SYS_ERROR_NOT_ENOUGH_MEMORY;
            }
        }
        item(io, *held);
    }
    return io.rc;
}

} // namespace ztlog_record
