#include "common/sys/error.h"
#include "records/alarm_records.h"

#include <cstring>

namespace {

constexpr int alrec_bad_data = 13;

// A text in a fixed field: sized and encoded up to the field's NUL, decoded cut to it.
int alrec_text(pbuf_t *pb, int mode, char *buf, uint32_t cap, uint32_t *size) {
    if (mode != PBUF_MODE_DECODE) return pbuf_field_string(pb, mode, buf, &cap, size);
    const char *s = nullptr;
    uint32_t len = 0;
    int rc = pbuf_get_string_ref(pb, &s, &len);
    if (rc != 0) return rc;
    if (len >= cap) len = cap - 1;
    memcpy(buf, s, len);
    buf[len] = '\0';
    return 0;
}

int alrec_u8(pbuf_t *pb, int mode, uint8_t *v, uint32_t *size) {
    return pbuf_field_u8b(pb, mode, v, size);
}

} // namespace

#define ALREC_TRY(x)                                                                               \
    do {                                                                                           \
        int alrec_rc_ = (x);                                                                       \
        if (alrec_rc_ != 0) return alrec_rc_;                                                      \
    } while (0)

int vqx_alarm_active_rec_field(pbuf_t *pb, int mode, vqx_alarm_active_rec_t *r, uint32_t *size) {
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (mode == PBUF_MODE_DECODE)
        *r = vqx_alarm_active_rec_t{};
    else if (r->type < 1 || r->type > 5)
        return alrec_bad_data;
    ALREC_TRY(alrec_u8(pb, mode, &r->type, size));
    if (r->type < 1 || r->type > 5) return alrec_bad_data;
    ALREC_TRY(pbuf_field_u32(pb, mode, &r->id, size));
    ALREC_TRY(alrec_text(pb, mode, r->name, sizeof r->name, size));
    ALREC_TRY(alrec_u8(pb, mode, &r->state, size));
    ALREC_TRY(pbuf_field_i32(pb, mode, &r->begin, size));
    ALREC_TRY(pbuf_field_i32(pb, mode, &r->end, size));
    ALREC_TRY(pbuf_field_i32(pb, mode, &r->postpone_end, size));
    ALREC_TRY(alrec_text(pb, mode, r->comment, sizeof r->comment, size));
    ALREC_TRY(alrec_text(pb, mode, r->user, sizeof r->user, size));
    ALREC_TRY(pbuf_field_bool(pb, mode, &r->terminable, size));
    switch (r->type) {
    case 1:
        ALREC_TRY(alrec_text(pb, mode, r->source, sizeof r->source, size));
        ALREC_TRY(alrec_u8(pb, mode, &r->condition, size));
        ALREC_TRY(pbuf_field_double(pb, mode, &r->value, size));
        ALREC_TRY(pbuf_field_bool(pb, mode, &r->has_description, size));
        return alrec_text(pb, mode, r->description, sizeof r->description, size);
    case 2:
        ALREC_TRY(pbuf_field_u16(pb, mode, &r->device, size));
        ALREC_TRY(pbuf_field_i16(pb, mode, &r->event, size));
        return pbuf_field_u32(pb, mode, &r->parameter, size);
    case 3:
        ALREC_TRY(alrec_text(pb, mode, r->source, sizeof r->source, size));
        return alrec_u8(pb, mode, &r->condition, size);
    case 4:
        ALREC_TRY(pbuf_field_i16(pb, mode, &r->event, size));
        ALREC_TRY(pbuf_field_u16(pb, mode, &r->device, size));
        ALREC_TRY(pbuf_field_u32(pb, mode, &r->general_b, size));
        return pbuf_field_u32(pb, mode, &r->general_c, size);
    default:
        ALREC_TRY(alrec_text(pb, mode, r->source, sizeof r->source, size));
        ALREC_TRY(alrec_u8(pb, mode, &r->condition, size));
        return pbuf_field_double(pb, mode, &r->value, size);
    }
}

int vqx_alarm_action_rec_field(pbuf_t *pb, int mode, vqx_alarm_action_rec_t *r, uint32_t *size) {
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (mode == PBUF_MODE_DECODE) *r = vqx_alarm_action_rec_t{};
    if (mode != PBUF_MODE_DECODE && r->kind > 5) return alrec_bad_data;
    ALREC_TRY(pbuf_field_u32(pb, mode, &r->id, size));
    ALREC_TRY(pbuf_field_bool(pb, mode, &r->enabled, size));
    ALREC_TRY(pbuf_field_bool(pb, mode, &r->group_active, size));
    ALREC_TRY(pbuf_field_bool(pb, mode, &r->state_on, size));
    ALREC_TRY(pbuf_field_bool(pb, mode, &r->state_off, size));
    ALREC_TRY(pbuf_field_i32(pb, mode, &r->delay, size));
    ALREC_TRY(alrec_u8(pb, mode, &r->kind, size));
    if (r->kind > 5) return alrec_bad_data;
    ALREC_TRY(alrec_text(pb, mode, r->name, sizeof r->name, size));
    switch (r->kind) {
    case 0:
        ALREC_TRY(pbuf_field_u16(pb, mode, &r->device, size));
        ALREC_TRY(pbuf_field_i16(pb, mode, &r->event, size));
        return pbuf_field_u32(pb, mode, &r->parameter, size);
    case 1:
        ALREC_TRY(alrec_text(pb, mode, r->source, sizeof r->source, size));
        ALREC_TRY(alrec_u8(pb, mode, &r->condition, size));
        ALREC_TRY(pbuf_field_double(pb, mode, &r->threshold, size));
        ALREC_TRY(pbuf_field_bool(pb, mode, &r->write_db, size));
        ALREC_TRY(pbuf_field_double(pb, mode, &r->hysteresis, size));
        ALREC_TRY(pbuf_field_bool(pb, mode, &r->has_description, size));
        return alrec_text(pb, mode, r->description, sizeof r->description, size);
    case 2:
        ALREC_TRY(alrec_text(pb, mode, r->source, sizeof r->source, size));
        ALREC_TRY(alrec_u8(pb, mode, &r->condition, size));
        return pbuf_field_double(pb, mode, &r->threshold, size);
    case 3:
        ALREC_TRY(alrec_text(pb, mode, r->source, sizeof r->source, size));
        return alrec_u8(pb, mode, &r->condition, size);
    case 4:
        ALREC_TRY(pbuf_field_i16(pb, mode, &r->event, size));
        ALREC_TRY(pbuf_field_u16(pb, mode, &r->device, size));
        ALREC_TRY(pbuf_field_u32(pb, mode, &r->parameter, size));
        ALREC_TRY(pbuf_field_u32(pb, mode, &r->general_c, size));
        return pbuf_field_bool(pb, mode, &r->on, size);
    default: // a report: no kind part
        return 0;
    }
}

namespace {

// Whether count entries of at least min_size bytes can still be in the buffer.
bool alrec_count_fits(const pbuf_t *pb, uint32_t count, uint32_t min_size) {
    uint32_t left = pb->length > pb->cursor ? pb->length - pb->cursor : 0;
    return uint64_t(count) * min_size <= left;
}

} // namespace

int vqx_alarm_active_section_decode(pbuf_t *pb, uint32_t held, vqx_alarm_active_section_t *out) {
    if (pb == nullptr || out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    out->changed = false;
    out->new_alarms = 0;
    out->entries.clear();
    ALREC_TRY(pbuf_get_u32(pb, &out->revision));
    if (out->revision == held) return 0;
    out->changed = true;
    uint32_t count = 0;
    ALREC_TRY(pbuf_get_u32(pb, &out->new_alarms));
    ALREC_TRY(pbuf_get_u32(pb, &count));
    // The smallest entry: type 3 with empty texts.
    if (!alrec_count_fits(pb, count, 1 + 4 + 5 + 1 + 12 + 5 + 5 + 1 + 5 + 1)) return alrec_bad_data;
    out->entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        vqx_alarm_active_rec_t r;
        ALREC_TRY(vqx_alarm_active_rec_field(pb, PBUF_MODE_DECODE, &r, nullptr));
        out->entries.push_back(r);
    }
    return 0;
}

int vqx_alarm_action_section_decode(pbuf_t *pb, uint32_t held, vqx_alarm_action_section_t *out) {
    if (pb == nullptr || out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    out->changed = false;
    out->entries.clear();
    ALREC_TRY(pbuf_get_u32(pb, &out->revision));
    if (out->revision == held) return 0;
    out->changed = true;
    uint32_t count = 0;
    ALREC_TRY(pbuf_get_u32(pb, &count));
    // The smallest entry: a report with an empty name.
    if (!alrec_count_fits(pb, count, 4 + 4 + 4 + 1 + 5)) return alrec_bad_data;
    for (uint32_t i = 0; i < count; ++i) {
        vqx_alarm_action_rec_t r;
        ALREC_TRY(vqx_alarm_action_rec_field(pb, PBUF_MODE_DECODE, &r, nullptr));
        if (r.kind <= 4) out->entries.push_back(r);
    }
    return 0;
}
