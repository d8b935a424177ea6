// The configurable Modbus device's records.
#include "records/modbus_universal_record.h"

#include <cstdlib>
#include <cstring>

#include "common/sys/error.h"
#include "records/record_list.h"

namespace {

// Bytes of one value on the wire at version 3 and before it: a count that the rest of the
// buffer cannot hold is refused before any item is made.
constexpr uint32_t mburec_value_bytes_v3 = 1 + 2 + 1 + 4 + 8 + 4 + 1;
// 16 bytes; version 3 adds the index and the bit number for 21. These sums must follow the field
// calls in mburec_value, since both the sizing and the count check rely on them.
constexpr uint32_t mburec_value_bytes_v2 = 1 + 2 + 1 + 4 + 8;
// 5 bytes at version 3, 3 before it: the enable byte, then a 32-bit index or a 16-bit place.
constexpr uint32_t mburec_log_item_bytes_v3 = 1 + 4;
constexpr uint32_t mburec_log_item_bytes_v2 = 1 + 2;
constexpr int mburec_e_data = 13; // the packet buffer's "invalid data"

int mburec_value(pbuf_t *pb, int mode, vqxc_mbu_value_t *v, int32_t version, uint32_t *size) {
    int rc = pbuf_field_bool_byte(pb, mode, &v->valid, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &v->reg, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &v->is_float, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &v->raw, size);
    if (rc == 0) rc = pbuf_field_double(pb, mode, &v->value, size);
    // Before version 3 these two are neither sent nor read, so a decode does not set them here.
    if (version >= 3) {
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &v->index, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &v->bit, size);
    }
    return rc;
}

} // namespace

int vqxc_modbus_universal_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                         uint32_t *size) {
    // Version 1 has no such data: the call succeeds without touching the buffer, the size or the
    // record.
    if (version <= 1) return 0;
    auto *r = static_cast<vqxc_mbu_data_t *>(record);
    int rc = pbuf_field_u32(pb, mode, &r->log_period, size);
    if (rc != 0) return rc;
    // A longer list is cut to what the 16-bit count can tell. Without the limit, 70000 values
    // would wrap to a count of 4464. When decoding, the field below overwrites this number.
    uint16_t count = uint16_t(list_count(&r->values) > 0xFFFFu ? 0xFFFFu : list_count(&r->values));
    rc = pbuf_field_u16(pb, mode, &count, size);
    if (rc != 0) return rc;
    const uint32_t each = version >= 3 ? mburec_value_bytes_v3 : mburec_value_bytes_v2;
    if (mode == PBUF_MODE_SIZE) {
        // Every value has the same size: the list need not be walked.
        if (size != nullptr) *size += uint32_t(count) * each;
        return 0;
    }
    if (mode == PBUF_MODE_DECODE) {
        // Checked before the list is resized, so a false count cannot cause a large allocation:
        // 100 values at version 3 need 2100 bytes left.
        if (uint64_t(count) * each > record_list_bytes_left(pb)) return mburec_e_data;
        if (!record_list_resize(&r->values, count, sizeof(vqxc_mbu_value_t)))
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    list_node_t *node = list_first(&r->values);
    // The count ends the walk when an encoded list is longer than 65535, the node when the list is
    // shorter than the count.
    for (uint32_t i = 0; i < count && node != nullptr; ++i) {
        auto *v = static_cast<vqxc_mbu_value_t *>(list_next(&r->values, &node));
        rc = mburec_value(pb, mode, v, version, size);
        // A decode that stops here leaves the list at its new length with the later items not
        // read; the record still has to go through vqxc_modbus_universal_data_free.
        if (rc != 0) return rc;
    }
    return 0;
}

void vqxc_modbus_universal_data_free(vqxc_mbu_data_t *record) {
    if (record == nullptr) return;
    // Only a list that owns something or has items is destroyed, so a zeroed record passes
    // through. The record's own memory stays with the caller.
    if (record->values.owns || record->values.count != 0) list_destroy(&record->values);
    list_zero(&record->values);
}

int vqxc_modbus_universal_value_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                          uint32_t *size) {
    // There is no cut-off for version 1 here: below version 3 a single value always takes the
    // 16-byte form.
    return mburec_value(pb, mode, static_cast<vqxc_mbu_value_t *>(record), version, size);
}

int vqxc_modbus_universal_logging_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                            uint32_t *size) {
    auto *r = static_cast<vqxc_mbu_logging_t *>(record);
    int rc = pbuf_field_u32(pb, mode, &r->log_period, size);
    if (rc != 0) return rc;
    uint16_t count = uint16_t(list_count(&r->items) > 0xFFFFu ? 0xFFFFu : list_count(&r->items));
    rc = pbuf_field_u16(pb, mode, &count, size);
    if (rc != 0) return rc;
    // Sizing does not stop early here as it does for the values; it walks the items below and adds
    // up their fields.
    if (mode == PBUF_MODE_DECODE) {
        uint32_t each = version >= 3 ? mburec_log_item_bytes_v3 : mburec_log_item_bytes_v2;
        if (uint64_t(count) * each > record_list_bytes_left(pb)) return mburec_e_data;
        if (!record_list_resize(&r->items, count, sizeof(vqxc_mbu_log_item_t)))
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    list_node_t *node = list_first(&r->items);
    for (uint32_t i = 0; i < count && node != nullptr; ++i) {
        auto *item = static_cast<vqxc_mbu_log_item_t *>(list_next(&r->items, &node));
        rc = pbuf_field_bool_byte(pb, mode, &item->enable, size);
        if (rc != 0) return rc;
        if (version >= 3) {
            rc = pbuf_field_u32(pb, mode, &item->index, size);
        } else {
            uint16_t ignored = 0; // the register's place in older clients' lists: not used
            // Encoding writes 0 here. Decoding must still take the two bytes, or the next item
            // would start in the middle of this one; the item's index is not set.
            rc = pbuf_field_u16(pb, mode, &ignored, size);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

void vqxc_modbus_universal_logging_free(vqxc_mbu_logging_t *record) {
    if (record == nullptr) return;
    // The same rule as for the values: destroy only what is there, then reset the list in either
    // case.
    if (record->items.owns || record->items.count != 0) list_destroy(&record->items);
    list_zero(&record->items);
}
