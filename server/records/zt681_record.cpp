// The ZT681 data concentrator's records.
#include "records/zt681_record.h"

#include "common/sys/error.h"

namespace {

// The record version from which the configured flags travel.
constexpr int32_t zt681_configured_from = 3;

// Walks one channel in wire order, for whichever mode is given. The first nonzero rc skips the
// fields after it and is returned, which also ends the channel loop's work in
// vqxs_zt681_data_serialize.
int zt681_channel_fields(pbuf_t *pb, int mode, zt681_channel_t *c, uint32_t *size) {
    int rc = pbuf_field_u8b(pb, mode, &c->input, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &c->type, size);
    // The order of this array is the wire order, so a flag moved here moves in the exchanged
    // record as well.
    uint8_t *const flags[] = {&c->present,           &c->alarm,   &c->pressure_one_decimal,
                              &c->calibration_error, &c->t_error, &c->rh_error,
                              &c->short_circuit,     &c->missing, &c->pressure_hpa,
                              &c->pressure_error};
    for (uint8_t *f : flags)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &c->serial, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &c->rh, size);
    // Signed from here on: -12.5 degrees is held as -125, while serial and rh above are unsigned.
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &c->t, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &c->pressure, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &c->dew_point, size);
    return rc;
}

} // namespace

// Runs the fields straight on the caller's record, without a copy, so after a decode error the
// record holds the fields read up to that point.
int vqxs_zt681_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt681_data_t *>(record);
    int rc = 0;
    uint8_t *const head[] = {&r->input_count, &r->fw_major, &r->fw_minor, &r->fw_sub};
    for (uint8_t *b : head)
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->has_extra, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->extra, size);
    int32_t *const times[] = {&r->current_time, &r->first_record_time, &r->last_record_time};
    for (int32_t *t : times)
        if (rc == 0) rc = pbuf_field_i32(pb, mode, t, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->record_count, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->read_count, size);
    // All sixteen channels travel, whether present or not, so the size does not depend on how many
    // sensors are connected.
    for (zt681_channel_t &c : r->channel)
        if (rc == 0) rc = zt681_channel_fields(pb, mode, &c, size);
    for (uint8_t &f : r->configured) {
        if (rc != 0) break;
        // With version 2, decoding reads nothing here and sets all sixteen flags to 1, and
        // encoding writes nothing; with version 5 each flag is carried. Sizing takes the same
        // branch, so the size agrees with what is encoded.
        if (version >= zt681_configured_from) {
            rc = pbuf_field_bool_byte(pb, mode, &f, size);
        } else if (mode == PBUF_MODE_DECODE) {
            f = 1;
        }
    }
    return rc;
}

int vqxs_zt681_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, &static_cast<zt681_value_t *>(record)->value, size);
}

int vqxs_zt681_ack_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt681_value_t *>(record);
    // The value is 32 bits wide in memory but one byte on the wire. Without this test 258 would be
    // cut to 2 and sent as a different acknowledgement. Sizing refuses it too, before anything is
    // encoded.
    if (mode != PBUF_MODE_DECODE && r->value > 0xFF) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t b = uint8_t(r->value);
    int rc = pbuf_field_u8b(pb, mode, &b, size);
    // Written back only after a good decode, so a failed one keeps the previous value.
    if (rc == 0 && mode == PBUF_MODE_DECODE) r->value = b;
    return rc;
}

int vqxs_zt681_log_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt681_log_mode_t *>(record);
    int rc = 0;
    // Memory holds two separate arrays, but the wire interleaves them: input[0], mode[0],
    // input[1], mode[1] and so on. Two loops in a row would produce another format.
    for (int i = 0; i < VQXS_ZT681_CHANNELS && rc == 0; ++i) {
        rc = pbuf_field_u8b(pb, mode, &r->input[i], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->mode[i], size);
    }
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->period, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->full_mode, size);
    return rc;
}

int vqxs_zt681_alarm_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt681_alarm_settings_t *>(record);
    int rc = 0;
    // Each entry takes 10 bytes, so entry i starts at wire offset 10 * i: the last one at 150, and
    // the setting byte after the loop at 160.
    for (zt681_alarm_entry_t &e : r->entry) {
        // The reserved bytes are carried as well, so that a later write can return them with the
        // values read.
        uint8_t *const bytes[] = {&e.input, &e.output[0], &e.output[1], &e.reserved3};
        for (uint8_t *b : bytes)
            if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
        for (int16_t &t : e.threshold)
            if (rc == 0) rc = pbuf_field_i16(pb, mode, &t, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &e.value, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &e.reserved9, size);
    }
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->setting, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->reserved161, size);
    for (uint16_t &f : r->field)
        if (rc == 0) rc = pbuf_field_u16(pb, mode, &f, size);
    uint8_t *const tail[] = {&r->extension, &r->extension_count, &r->output_mode,
                             &r->ack_supported};
    for (uint8_t *b : tail)
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    return rc;
}
