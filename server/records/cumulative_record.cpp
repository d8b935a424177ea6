// The switched measurement's record.
#include "records/cumulative_record.h"

#include <cstring>

namespace {

// Runs the switched measurement's record through the packet buffer, with the same field calls for
// both directions: the header first, then each slot, stopping at the first error. Within a slot
// the info string and value size come before the value, because they decide its form. A slot's
// status byte is not carried.
constexpr int cumrec_e_data = 13; // the packet buffer's "invalid data"

// The value in the form the info string's type letter names.
int cumrec_value(pbuf_t *pb, int mode, vqxc_cumulative_slot_t *s, uint32_t *size) {
    switch (s->info[0]) {
    case 'D':
    case 'T':
    case 's':
    case 'u': return pbuf_field_u32(pb, mode, &s->value, size);
    case 'f': {
        float f;
        std::memcpy(&f, &s->value, sizeof f);
        int rc = pbuf_field_float(pb, mode, &f, size);
        std::memcpy(&s->value, &f, sizeof f);
        return rc;
    }
    case 'b':
    case 'c': {
        // Only the low byte travels. On decode 'c' extends the sign, so 0xFE becomes 0xFFFFFFFE,
        // while 'b' gives 254; 'w' and 'x' below differ in the same way for 16 bits.
        uint8_t b = uint8_t(s->value);
        int rc = pbuf_field_u8b(pb, mode, &b, size);
        if (mode == PBUF_MODE_DECODE && rc == 0)
            s->value = s->info[0] == 'c' ? uint32_t(int32_t(int8_t(b))) : b;
        return rc;
    }
    case 'w':
    case 'x': {
        uint16_t w = uint16_t(s->value);
        int rc = pbuf_field_u16(pb, mode, &w, size);
        if (mode == PBUF_MODE_DECODE && rc == 0)
            s->value = s->info[0] == 'w' ? uint32_t(int32_t(int16_t(w))) : w;
        return rc;
    }
    default: {
        // The caller has already limited value_size to 4, which keeps the field call inside this
        // array. With size 3, decoded bytes 01 02 03 give 0x00030201.
        uint8_t bytes[4] = {};
        for (unsigned i = 0; i < 4; ++i) bytes[i] = uint8_t(s->value >> (8 * i));
        int rc = pbuf_field_bytes(pb, mode, bytes, s->value_size, size);
        if (mode == PBUF_MODE_DECODE && rc == 0) {
            s->value = 0;
            for (unsigned i = 0; i < s->value_size; ++i) s->value |= uint32_t(bytes[i]) << (8 * i);
        }
        return rc;
    }
    }
}

int cumrec_slot(pbuf_t *pb, int mode, vqxc_cumulative_slot_t *s, uint32_t *size) {
    int rc = pbuf_field_u32(pb, mode, &s->time, size);
    if (rc == 0) {
        // Ends the text inside its array before the string call reads it; this writes to the
        // record even when encoding.
        s->info[VQXC_CUMULATIVE_INFO - 1] = '\0';
        uint32_t cap = VQXC_CUMULATIVE_INFO;
        rc = pbuf_field_string(pb, mode, s->info, &cap, size);
    }
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &s->valid, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->value_size, size);
    // A value is at most 4 bytes: a larger size would read past the slot's value.
    if (rc == 0 && s->value_size > sizeof s->value) return cumrec_e_data;
    // With an empty info string no value travels, and s->value keeps what it held.
    if (rc == 0 && s->info[0] != '\0') rc = cumrec_value(pb, mode, s, size);
    return rc;
}

} // namespace

int vqxc_cumulative_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<vqxc_cumulative_data_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->input_count, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->current_input, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->seconds_left, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->switch_time, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->unavailable, size);
    // A slot_count of 70 is sent as 64, so the count on the wire matches the slots that follow.
    uint16_t count = r->slot_count > VQXC_CUMULATIVE_MAX_INPUTS ? VQXC_CUMULATIVE_MAX_INPUTS
                                                                 : r->slot_count;
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &count, size);
    if (rc != 0) return rc;
    if (mode == PBUF_MODE_DECODE) {
        // Must precede the loop, since count bounds the writes into slots.
        if (count > VQXC_CUMULATIVE_MAX_INPUTS) return cumrec_e_data;
        if (count != r->slot_count) {
            std::memset(r->slots, 0, sizeof r->slots);
            r->slot_count = count;
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        rc = cumrec_slot(pb, mode, &r->slots[i], size);
        if (rc != 0) return rc;
    }
    return 0;
}
