// The ZT645 and ZT647 panel recorders' records.
#include "records/panel_records.h"

#include <cstring>
#include <initializer_list>

#include "common/sys/error.h"

namespace {

// One list of field calls serves sizing, encoding and decoding, so the order of the lines is the
// wire format. rc carries the first error and every later step is skipped once it is set. The
// ZT645 form takes 57 bytes; with zt647 set the 15 name bytes make it 72. Moving a line changes
// the format for both models.
int panel_data_fields(pbuf_t *pb, int mode, zt645_data_t *r, bool zt647, uint32_t *size) {
    int rc = pbuf_field_u32(pb, mode, &r->version, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->serial, size);
    // Only the ZT647 form carries the name, so decoding a ZT645 record leaves modem_name as the
    // caller had it.
    if (rc == 0 && zt647) {
        rc = pbuf_field_bytes(pb, mode, r->modem_name, VQXS_PANEL_NAME_SIZE, size);
        // The wire carries 15 bytes without a terminator. The array has 16, and index 15 is set
        // here whatever the mode or the result, so the name ends even after a failed read.
        r->modem_name[VQXS_PANEL_NAME_SIZE] = '\0';
    }
    // Runs of one-byte flags are listed as pointers; the array order is the wire order.
    uint8_t *const flags_a[] = {&r->probe_absent_1, &r->probe_absent_2};
    for (uint8_t *f : flags_a)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->probe_version, size);
    // The probe serial goes before the calibration month although the struct declares them the
    // other way round, so the struct's memory layout cannot stand in for this sequence.
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->probe_serial, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->calibration_month, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->calibration_year, size);
    // The pressure alarm travels in this run, between pressure_absent and t_hi_res, and not with
    // the other alarms further down.
    uint8_t *const flags_b[] = {&r->probe_serial_error, &r->t1_present,     &r->t2_present,
                                &r->rh_present,         &r->dp_present,     &r->wv_present,
                                &r->pressure_absent,    &r->pressure_alarm, &r->t_hi_res};
    for (uint8_t *f : flags_b)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->pressure, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->t1, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->t2, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->rh, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->dew_point, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->water_vapour, size);
    // These five alarms follow the measured values. The loop still visits the remaining flags
    // after an error, but the test of rc keeps them from being read or written.
    uint8_t *const alarms[] = {&r->t1_alarm, &r->t2_alarm, &r->rh_alarm, &r->dp_alarm,
                               &r->wv_alarm};
    for (uint8_t *f : alarms)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->panel_time, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->read_progress, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->auto_read, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->log_position, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->auto_clock, size);
    return rc;
}

// The shorter layout for one probe interface: 46 bytes, from 6 for version and serial up to the
// closing clock flag. probe_absent_2, the T2 and pressure fields and modem_name are not touched,
// so after decoding they hold what the caller put there; a caller that reads them has to clear the
// record first.
int panel_v3_fields(pbuf_t *pb, int mode, zt645_data_t *r, uint32_t *size) {
    int rc = pbuf_field_u32(pb, mode, &r->version, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->serial, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->probe_absent_1, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->probe_version, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->probe_serial, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->calibration_month, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->calibration_year, size);
    // Six flags here against nine in panel_data_fields: those for T2 and pressure are left out,
    // the rest keep their relative order.
    uint8_t *const flags[] = {&r->probe_serial_error, &r->t1_present, &r->rh_present,
                              &r->dp_present,         &r->wv_present, &r->t_hi_res};
    for (uint8_t *f : flags)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->t1, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->rh, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->dew_point, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->water_vapour, size);
    // Four alarms, without the one for T2.
    uint8_t *const alarms[] = {&r->t1_alarm, &r->rh_alarm, &r->dp_alarm, &r->wv_alarm};
    for (uint8_t *f : alarms)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->panel_time, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->read_progress, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->auto_read, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->log_position, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->auto_clock, size);
    return rc;
}

} // namespace

// The record version is ignored, so the same layout is used for every version a caller passes.
int vqxs_zt643v3_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return panel_v3_fields(pb, mode, static_cast<zt645_data_t *>(record), size);
}

// Memory size comes first here, while vqxs_zt645_log_settings_serialize sends it last. Both forms
// are 6 bytes over the same struct, so using the wrong one raises no length error and just swaps
// the meanings of the values.
int vqxs_zt643v3_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_log_settings_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->memory_size, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->interval, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->log_flags, size);
    return rc;
}

// Passes false for zt647, so the name is neither counted, written nor read.
int vqxs_zt645_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return panel_data_fields(pb, mode, static_cast<zt645_data_t *>(record), false, size);
}

// Works on the same struct as the ZT645 and differs only in the name after the panel serial.
int vqxs_zt647_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return panel_data_fields(pb, mode, static_cast<zt645_data_t *>(record), true, size);
}

// The wire order differs from the struct, which declares memory_size first.
int vqxs_zt645_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_log_settings_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->interval, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->log_flags, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->memory_size, size);
    return rc;
}

int vqxs_zt645_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_memory_read_t *>(record);
    // r->mode is a byte of the request; the parameter mode chooses between sizing, encoding and
    // decoding.
    int rc = pbuf_field_u8b(pb, mode, &r->mode, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->direct, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->position, size);
    // The word is taken from the record as it is and not forced to 0, so the sender must clear it.
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->zero, size);
    return rc;
}

int vqxs_zt645_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, &static_cast<zt645_clock_t *>(record)->time, size);
}

// Whole hPa here, while the current data holds tenths: 1013 hPa is sent as 1013 and appears there
// as 10130.
int vqxs_zt645_pressure_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u16(pb, mode, &static_cast<zt645_pressure_t *>(record)->hpa, size);
}

// One codec for several settings of a single byte; which setting it is depends on the device
// function, and the value's range is not checked here.
int vqxs_zt645_byte_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u8b(pb, mode, &static_cast<zt645_byte_t *>(record)->value, size);
}

int vqxs_zt645_display_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_display_t *>(record);
    int rc = pbuf_field_bool_byte(pb, mode, &r->pressure_hpa, size);
    // These three are plain bytes rather than booleans because their values go beyond 1, for
    // example 3 for water vapour content in the fourth field.
    for (uint8_t *b : {&r->temp_resolution, &r->field3_mode, &r->field4_mode})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    return rc;
}

int vqxs_zt645_history_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_history_t *>(record);
    int rc = 0;
    // The wire order is not the struct order: pressure and RH go before T1 and T2, although the
    // struct declares them last.
    for (uint8_t *b : {&r->automatic, &r->show_pressure, &r->show_rh, &r->show_t1, &r->show_t2})
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, b, size);
    return rc;
}

namespace {

// Thresholds, then their enable flags, then one 16-bit word.
int panel_thresholds_field(pbuf_t *pb, int mode, int32_t *values, size_t count, uint8_t *flags,
                           uint16_t *word, uint32_t *size) {
    // count is the number of 32-bit values at the front: 12 gives 48 + 8 + 2 = 58 bytes, 8 gives
    // 32 + 8 + 2 = 42.
    int rc = 0;
    for (size_t i = 0; i < count && rc == 0; ++i)
        rc = pbuf_field_i32(pb, mode, &values[i], size);
    // There are eight flags whatever count is, since hystereses have none; the array passed in
    // must hold eight.
    for (size_t i = 0; i < 8 && rc == 0; ++i)
        rc = pbuf_field_bool_byte(pb, mode, &flags[i], size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, word, size);
    return rc;
}

} // namespace

int vqxs_zt645_modem_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_modem_alarm_t *>(record);
    // The hystereses follow the thresholds as one run of twelve values.
    int32_t values[12];
    // Filled in every mode, because sizing and encoding use these values; decoding overwrites
    // them. threshold takes places 0 to 7 and hysteresis 8 to 11, so hysteresis[0] is values[8].
    std::memcpy(values, r->threshold, sizeof r->threshold);
    std::memcpy(values + 8, r->hysteresis, sizeof r->hysteresis);
    const int rc = panel_thresholds_field(pb, mode, values, 12, r->enabled, &r->repeat_time, size);
    // Copied back only after a complete decode, so a failed one keeps the old thresholds and
    // hystereses. The flags and the repeat time are decoded straight into the record and may
    // already have changed by then.
    if (rc == 0 && mode == PBUF_MODE_DECODE) {
        std::memcpy(r->threshold, values, sizeof r->threshold);
        std::memcpy(r->hysteresis, values + 8, sizeof r->hysteresis);
    }
    return rc;
}

int vqxs_zt645_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_alarm_t *>(record);
    // The eight thresholds lie in one array, so they are read and written in place without a
    // temporary copy.
    return panel_thresholds_field(pb, mode, r->threshold, 8, r->enabled, &r->signal_delay, size);
}

int vqxs_zt647_power_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt647_power_alarm_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->power_alarm_on, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->power_alarm_delay, size);
    return rc;
}

int vqxs_zt645_pin_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, &static_cast<zt645_pin_t *>(record)->pin, size);
}

int vqxs_zt645_pap_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt645_pap_t *>(record);
    // Both texts always travel as full 16-byte fields, whatever their length, so the password
    // starts at byte 16 and the flag is byte 32.
    int rc = pbuf_field_bytes(pb, mode, r->user, VQXS_PANEL_PAP_TEXT, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, r->password, VQXS_PANEL_PAP_TEXT, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->flag, size);
    return rc;
}
