// The receiver devices' current-data record.
#include "common/sys/error.h"
#include "records/receiver_record.h"

#include <cstdlib>
#include <cstring>

namespace {

// The fields before the units; count: the unit count (encoded, or decoded).
int receiver_header_code(pbuf_t *pb, int mode, vqxc_receiver_data_t *d, uint16_t *count,
                         uint32_t *size) {
    // The order of these calls is the wire order in every mode, and each runs only while rc is 0,
    // so the first error is the one returned.
    int rc = pbuf_field_i8(pb, mode, &d->server_keeps_data, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->pack_revision, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->list_revision, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->revision2, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &d->now, size);
    // The count must stay the last field: the patch function looks for it in the header's final
    // two bytes.
    if (rc == 0) rc = pbuf_field_u16(pb, mode, count, size);
    return rc;
}

// The wire count is a u16, so a longer list is cut: 70000 units give 65535, and encoding stops
// after that many blocks.
uint16_t receiver_unit_count(const vqxc_receiver_data_t *d) {
    return uint16_t(list_count(&d->units) > 0xFFFFu ? 0xFFFFu : list_count(&d->units));
}

} // namespace

int vqxc_receiver_data_code(pbuf_t *pb, int mode, vqxc_receiver_data_t *d, uint32_t unit_size,
                            uint32_t *size) {
    // Taken before the header is coded, because decoding overwrites d->list_revision and the
    // comparison below needs the old value.
    const uint32_t held_revision = d->list_revision;
    uint16_t count = receiver_unit_count(d);
    int rc = receiver_header_code(pb, mode, d, &count, size);
    if (rc != 0) return rc;
    if (mode != PBUF_MODE_DECODE) {
        list_node_t *node = list_first(&d->units);
        for (uint16_t i = 0; i < count && node != nullptr && rc == 0; ++i)
            rc = pbuf_field_bytes(pb, mode, list_next(&d->units, &node), unit_size, size);
        return rc;
    }
    // Every unit is a whole block: a count past the rest is refused before allocating.
    if (uint64_t(count) * unit_size > pb->length - pb->cursor) return SYS_ERROR_INVALID_DATA;
    // With an unchanged list revision the held blocks stay allocated and are overwritten in order;
    // a new revision starts from an empty list.
    if (d->list_revision != held_revision) list_clear(&d->units);
    d->units.owns = 1;
    list_node_t *node = list_first(&d->units);
    // Held blocks are used up first. Once node is null it stays null, so the rest are appended: 2
    // held and a count of 5 overwrite two and add three.
    for (uint16_t i = 0; i < count && rc == 0; ++i) {
        void *held = nullptr;
        if (node != nullptr) {
            held = list_next(&d->units, &node);
        } else {
            held = std::calloc(1, unit_size);
            if (held == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
            // The block joins the list before it is filled, so if the read below fails the list
            // still owns it; only a failed append has to free it here.
            if (list_append(&d->units, held) == nullptr) {
                std::free(held);
                return SYS_ERROR_NOT_ENOUGH_MEMORY;
            }
        }
        rc = pbuf_field_bytes(pb, mode, held, unit_size, size);
    }
    return rc;
}

int vqxc_receiver_data_patch(pbuf_t *pb, uint32_t at, vqxc_receiver_data_t *d,
                             uint32_t unit_size, const vqxc_receiver_unit_ref_t *changed,
                             uint32_t changed_count) {
    if (pb == nullptr || d == nullptr || unit_size == 0 || (changed == nullptr && changed_count))
        return SYS_ERROR_INVALID_PARAMETER;
    uint16_t count = receiver_unit_count(d);
    uint32_t header = 0;
    // Size mode needs no buffer and only adds up the header's length, so the layout is defined in
    // one place: 1 + 4 * 4 + 2 = 19 bytes.
    receiver_header_code(nullptr, PBUF_MODE_SIZE, d, &count, &header);
    // Only bytes that encode as many units of this size as d has are patched.
    if (uint64_t(at) + header + uint64_t(count) * unit_size != pb->length)
        return VQXC_RECEIVER_NOT_PATCHED;
    // All references are checked before the first write, so a bad one leaves the snapshot
    // untouched.
    for (uint32_t i = 0; i < changed_count; ++i)
        if (changed[i].index >= count || changed[i].unit == nullptr)
            return SYS_ERROR_INVALID_PARAMETER;
    const uint32_t cursor = pb->cursor;
    uint16_t held = 0;
    // A matching length does not prove the stored count, so it is read back from the snapshot,
    // into a local that leaves the record alone.
    pb->cursor = at + header - 2;
    int rc = pbuf_field_u16(pb, PBUF_MODE_DECODE, &held, nullptr);
    if (rc == 0 && held != count) rc = VQXC_RECEIVER_NOT_PATCHED;
    // Written over in place: the header, then each changed unit at its place.
    if (rc == 0) {
        pb->cursor = at;
        // Written even when no unit changed, since the revisions and the time in the header may
        // have moved on.
        rc = receiver_header_code(pb, PBUF_MODE_ENCODE, d, &count, nullptr);
    }
    for (uint32_t i = 0; rc == 0 && i < changed_count; ++i) {
        const vqxc_receiver_unit_ref_t &c = changed[i];
        // With at 0, a 19-byte header and 100-byte units, index 3 starts at 319. The length check
        // above keeps each place inside the buffer.
        const uint32_t place = at + header + c.index * unit_size;
        // A part size of 0 means the whole unit is written and the parts mask is ignored.
        if (c.part_size == 0) {
            pb->cursor = place;
            rc = pbuf_put_bytes(pb, c.unit, unit_size);
            continue;
        }
        uint64_t parts = c.parts;
        // Bit i of the mask stands for the part starting at i * part_size. With 100-byte units,
        // 32-byte parts and mask 1001 in binary, bytes 0 to 31 and 96 to 99 are written, the last
        // part being cut to 4 bytes.
        for (uint32_t from = 0; rc == 0 && parts != 0 && from < unit_size;
             from += c.part_size, parts >>= 1) {
            if ((parts & 1) == 0) continue;
            pb->cursor = place + from;
            const uint32_t n = c.part_size < unit_size - from ? c.part_size : unit_size - from;
            rc = pbuf_put_bytes(pb, static_cast<const uint8_t *>(c.unit) + from, n);
        }
    }
    // Reached after success and failure alike; the earlier returns come before the cursor is
    // moved.
    pb->cursor = cursor;
    return rc;
}

int vqxc_cargo_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size) {
    if (record == nullptr || version > VQXC_CARGO_RECORD_VERSION)
        return SYS_ERROR_INVALID_PARAMETER;
    return vqxc_receiver_data_code(pb, mode, static_cast<vqxc_receiver_data_t *>(record),
                                   VQXC_CARGO_UNIT_SIZE, size);
}

int vqxc_vqa_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr || version > VQXC_VQA_RECORD_VERSION) return SYS_ERROR_INVALID_PARAMETER;
    return vqxc_receiver_data_code(pb, mode, static_cast<vqxc_receiver_data_t *>(record),
                                   VQXC_VQA_UNIT_SIZE, size);
}

int vqxc_vgb_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr || version > VQXC_VQA_RECORD_VERSION) return SYS_ERROR_INVALID_PARAMETER;
    return vqxc_receiver_data_code(pb, mode, static_cast<vqxc_receiver_data_t *>(record),
                                   VQXC_VGB_UNIT_SIZE, size);
}

// Frees the units but not the record itself, whose other fields keep their values.
void vqxc_receiver_data_free(vqxc_receiver_data_t *data) {
    if (data == nullptr) return;
    data->units.owns = 1;
    list_clear(&data->units);
}

namespace {

// Each row's two id ranges are as long as its channel count and must not overlap each other or the
// missing id: 8 channels take 2 to 9 and 10 to 17, 60 take 2 to 61 and 62 to 121. A -1 means the
// model has no missing alarm.
const vqxc_receiver_alarms_t k_receiver_alarms[] = {
    {"VQA", 8, 1, 2, 10},
    {"VOYAGE-LOGGER-B", 60, 1, 2, 62},
    {"CARGO-LOGGER", 2, -1, 2, 10},
};

} // namespace

// The match is exact and case-sensitive. The row is static and must not be freed; the null for an
// unknown model can be passed on to the two functions below, which accept it.
const vqxc_receiver_alarms_t *vqxc_receiver_alarms(const char *model) {
    if (model == nullptr) return nullptr;
    for (const vqxc_receiver_alarms_t &row : k_receiver_alarms)
        if (std::strcmp(row.model, model) == 0) return &row;
    return nullptr;
}

int32_t vqxc_receiver_alarm_id(const vqxc_receiver_alarms_t *row, int kind, uint32_t channel) {
    if (row == nullptr) return -1;
    // Tested before the channel range, as this alarm belongs to no channel and the argument is
    // ignored.
    if (kind == VQXC_RECEIVER_ALARM_MISSING) return row->missing;
    if (channel >= row->channels) return -1;
    if (kind == VQXC_RECEIVER_ALARM_LOW) return row->low + int32_t(channel);
    if (kind == VQXC_RECEIVER_ALARM_HIGH) return row->high + int32_t(channel);
    return -1;
}

// The inverse of vqxc_receiver_alarm_id; kind and channel are written only when it returns true.
bool vqxc_receiver_alarm_of(const vqxc_receiver_alarms_t *row, int32_t id, int *kind,
                            uint32_t *channel) {
    if (row == nullptr) return false;
    // Without the sign test, an id of -1 would match a row that has no missing alarm.
    if (row->missing >= 0 && id == row->missing) {
        *kind = VQXC_RECEIVER_ALARM_MISSING;
        *channel = 0;
        return true;
    }
    for (int k : {VQXC_RECEIVER_ALARM_LOW, VQXC_RECEIVER_ALARM_HIGH}) {
        const int32_t base = k == VQXC_RECEIVER_ALARM_LOW ? row->low : row->high;
        // The upper bound is exclusive: with base 10 and 8 channels, id 17 is channel 7 and 18
        // matches nothing.
        if (id >= base && id < base + int32_t(row->channels)) {
            *kind = k;
            *channel = uint32_t(id - base);
            return true;
        }
    }
    return false;
}
