// The receiver devices' current-data record.
#include "common/sys/error.h"
#include "records/receiver_record.h"

#include <cstdlib>

int vqxc_receiver_data_code(pbuf_t *pb, int mode, vqxc_receiver_data_t *d, uint32_t unit_size,
                            uint32_t *size) {
    const uint32_t held_revision = d->list_revision;
    int rc = pbuf_field_i8(pb, mode, &d->server_keeps_data, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->pack_revision, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->list_revision, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->revision2, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->now, size);
    uint16_t count = uint16_t(list_count(&d->units) > 0xFFFFu ? 0xFFFFu : list_count(&d->units));
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &count, size);
    if (rc != 0) return rc;
    if (mode != PBUF_MODE_DECODE) {
        list_node_t *node = list_first(&d->units);
        for (uint16_t i = 0; i < count && node != nullptr && rc == 0; ++i)
            rc = pbuf_field_bytes(pb, mode, list_next(&d->units, &node), unit_size, size);
        return rc;
    }
    // Every unit is a whole block: a count past the rest is refused before allocating.
    if (uint64_t(count) * unit_size > pb->length - pb->cursor) return SYS_ERROR_INVALID_DATA;
    if (d->list_revision != held_revision) list_clear(&d->units);
    d->units.owns = 1;
    list_node_t *node = list_first(&d->units);
    for (uint16_t i = 0; i < count && rc == 0; ++i) {
        void *held = nullptr;
        if (node != nullptr) {
            held = list_next(&d->units, &node);
        } else {
            held = std::calloc(1, unit_size);
            if (held == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
            if (list_append(&d->units, held) == nullptr) {
                std::free(held);
                return SYS_ERROR_NOT_ENOUGH_MEMORY;
            }
        }
        rc = pbuf_field_bytes(pb, mode, held, unit_size, size);
    }
    return rc;
}

int vqxc_cargo_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size) {
    if (record == nullptr || version > VQXC_CARGO_RECORD_VERSION)
        return SYS_ERROR_INVALID_PARAMETER;
    return vqxc_receiver_data_code(pb, mode, static_cast<vqxc_receiver_data_t *>(record),
                                   VQXC_CARGO_UNIT_SIZE, size);
}

void vqxc_receiver_data_free(vqxc_receiver_data_t *data) {
    if (data == nullptr) return;
    data->units.owns = 1;
    list_clear(&data->units);
}
