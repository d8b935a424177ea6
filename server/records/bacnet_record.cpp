// The BACnet device's records.
#include "records/bacnet_record.h"

#include "common/sys/error.h"
#include "records/record_list.h"

namespace {

// Bytes of one item on the wire: a count that the rest of the buffer cannot hold is refused
// before any item is made. An object of the list takes at least its two numbers, three empty
// strings (a u32 length and the terminating zero each) and the unit type.
constexpr uint32_t bacrec_value_bytes = 1 + 4 + 1 + 1 + 4 + 8;
// Enable flag, instance and object type make 6 bytes, so 10 items are accepted only with at least
// 60 bytes left.
constexpr uint32_t bacrec_log_item_bytes = 1 + 4 + 1;
constexpr uint32_t bacrec_object_min_bytes = 4 + 1 + 3 * 5 + 1;
constexpr int bacrec_e_data = 13; // the packet buffer's "invalid data"

// The order here is the wire order, not that of the struct: raw goes before value. filter and
// read_time are not sent, so a decode leaves whatever the item held in them. The first failing
// field ends the chain, and its code is returned.
int bacrec_value(pbuf_t *pb, int mode, vqxc_bacnet_value_t *v, uint32_t *size) {
    int rc = pbuf_field_bool_byte(pb, mode, &v->valid, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &v->instance, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &v->type, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &v->kind, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &v->raw, size);
    if (rc == 0) rc = pbuf_field_double(pb, mode, &v->value, size);
    return rc;
}

// The count of a list field: encoded from the list, decoded into a list made to hold that
// many items of item_size when the buffer can hold them at each bytes apiece.
int bacrec_count(pbuf_t *pb, int mode, list_t *list, uint16_t *count, uint32_t each,
                 size_t item_size, uint32_t *size) {
    *count = uint16_t(list_count(list) > 0xFFFFu ? 0xFFFFu : list_count(list));
    // A list of 70000 items is announced as 65535, and the callers loop only up to count, so the
    // number sent and the items sent agree. When decoding, the number received replaces the one
    // taken from the list.
    int rc = pbuf_field_u16(pb, mode, count, size);
    if (rc != 0 || mode != PBUF_MODE_DECODE) return rc;
    // Checked before the list is resized, so a false count costs no memory: 10 values need 190
    // bytes, and with 189 left the result is 13 and the list stays as it was. The 64-bit product
    // cannot wrap.
    if (uint64_t(*count) * each > record_list_bytes_left(pb)) return bacrec_e_data;
    return record_list_resize(list, *count, item_size) ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

// The string field takes its capacity by address, so it gets a local copy. The capacity counts the
// terminating zero.
int bacrec_text(pbuf_t *pb, int mode, char *buf, uint32_t capacity, uint32_t *size) {
    uint32_t cap = capacity;
    return pbuf_field_string(pb, mode, buf, &cap, size);
}

// A list that neither owns items nor holds any, as in a zero-filled record, skips list_destroy.
void bacrec_list_free(list_t *list) {
    if (list->owns || list->count != 0) list_destroy(list);
    list_zero(list);
}

} // namespace

// record must point to a vqxc_bacnet_data_t. Decoding writes straight into it, so after an error
// the fields read so far already hold new values. Three values take 4 + 4 + 2 + 3 * 19 = 67 bytes.
int vqxc_bacnet_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size) {
    (void)version;
    auto *r = static_cast<vqxc_bacnet_data_t *>(record);
    int rc = pbuf_field_u32(pb, mode, &r->log_period, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->change_counter, size);
    uint16_t count = 0;
    if (rc == 0)
        rc = bacrec_count(pb, mode, &r->values, &count, bacrec_value_bytes,
                          sizeof(vqxc_bacnet_value_t), size);
    // Fetched only after bacrec_count, because resizing on decode can add the first item or free
    // items.
    list_node_t *node = list_first(&r->values);
    // The index limit matters when a longer list is encoded with its count capped; the node test
    // ends the loop if the list runs out first.
    for (uint32_t i = 0; rc == 0 && i < count && node != nullptr; ++i)
        rc = bacrec_value(pb, mode, static_cast<vqxc_bacnet_value_t *>(list_next(&r->values, &node)),
                          size);
    return rc;
}

// Releases the items but not the record itself, whose two numbers stay as they are. NULL is
// accepted.
void vqxc_bacnet_data_free(vqxc_bacnet_data_t *record) {
    if (record != nullptr) bacrec_list_free(&record->values);
}

// Shares bacrec_value with the list above, so a change to the value's wire form reaches both.
int vqxc_bacnet_value_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size) {
    (void)version;
    return bacrec_value(pb, mode, static_cast<vqxc_bacnet_value_t *>(record), size);
}

// Three items take 4 + 2 + 3 * 6 = 24 bytes. As with the data record, a failed decode can leave
// the log period already replaced.
int vqxc_bacnet_logging_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size) {
    (void)version;
    auto *r = static_cast<vqxc_bacnet_logging_t *>(record);
    int rc = pbuf_field_u32(pb, mode, &r->log_period, size);
    uint16_t count = 0;
    if (rc == 0)
        rc = bacrec_count(pb, mode, &r->items, &count, bacrec_log_item_bytes,
                          sizeof(vqxc_bacnet_log_item_t), size);
    list_node_t *node = list_first(&r->items);
    for (uint32_t i = 0; rc == 0 && i < count && node != nullptr; ++i) {
        auto *item = static_cast<vqxc_bacnet_log_item_t *>(list_next(&r->items, &node));
        rc = pbuf_field_bool_byte(pb, mode, &item->enable, size);
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &item->instance, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &item->type, size);
    }
    return rc;
}

void vqxc_bacnet_logging_free(vqxc_bacnet_logging_t *record) {
    if (record != nullptr) bacrec_list_free(&record->items);
}

// The count check uses the smallest possible object, so 2 objects pass with 42 bytes left. Longer
// texts can still exhaust the buffer later, and then the failing field's code ends the loop.
int vqxc_bacnet_objects_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size) {
    (void)version;
    auto *r = static_cast<vqxc_bacnet_objects_t *>(record);
    uint16_t count = 0;
    int rc = bacrec_count(pb, mode, &r->objects, &count, bacrec_object_min_bytes,
                          sizeof(vqxc_bacnet_object_info_t), size);
    list_node_t *node = list_first(&r->objects);
    for (uint32_t i = 0; rc == 0 && i < count && node != nullptr; ++i) {
        auto *o = static_cast<vqxc_bacnet_object_info_t *>(list_next(&r->objects, &node));
        rc = pbuf_field_u32(pb, mode, &o->instance, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &o->type, size);
        // sizeof gives the array's full size because these members are arrays: 64 for the name,
        // thus 63 characters and the zero. A change to a pointer member would break this.
        if (rc == 0) rc = bacrec_text(pb, mode, o->name, sizeof o->name, size);
        if (rc == 0) rc = bacrec_text(pb, mode, o->description, sizeof o->description, size);
        if (rc == 0) rc = bacrec_text(pb, mode, o->unit, sizeof o->unit, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &o->unit_type, size);
    }
    return rc;
}

void vqxc_bacnet_objects_free(vqxc_bacnet_objects_t *record) {
    if (record != nullptr) bacrec_list_free(&record->objects);
}
