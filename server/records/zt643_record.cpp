// The ZT643 and ZT674 panel recorders' records.
#include "records/zt643_record.h"

#include "common/sys/error.h"

namespace {

// Lists the fields of two panel models' records once, in wire order, so that every mode runs
// through the same sequence and the `zt674` flag picks the fields that differ. Each step runs only
// while `rc` is 0, so the first error skips the rest and is returned. A decode writes straight
// into the caller's record: when it fails midway, the fields before the failure are already
// replaced. The public functions below reject a null record, cast it and choose the model; the
// interval and control records list their own fields there.
int zt643_fields(pbuf_t *pb, int mode, zt643_data_t *r, bool zt674, uint32_t *size) {
    int rc = pbuf_field_u16(pb, mode, &r->version, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->memory_size, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->no_probe, size);
    for (uint8_t &f : r->status_flags)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &f, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->probe_version, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->probe_serial, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->calibration_month, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->calibration_year, size);
    uint8_t *const absent[] = {&r->t_absent, &r->rh_absent, &r->dp_absent, &r->wv_absent};
    for (uint8_t *f : absent)
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    if (rc == 0 && !zt674) rc = pbuf_field_bool_byte(pb, mode, &r->t_hi_res, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->t, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->rh, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->dew_point, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->water_vapour, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->panel_time, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->memory_use, size);
    if (zt674) {
        uint8_t *const state[] = {&r->compressor_mode, &r->dehumidify_on, &r->cool_on,
                                  &r->heat_on, &r->humidify_on};
        for (uint8_t *f : state)
            if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, f, size);
    }
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->read_progress, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->auto_read, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->log_position, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->auto_clock, size);
    return rc;
}

// The same first-error chain as the current data, 9 bytes for the ZT643 (1 + 2 + 2 + 4) and 10
// with the ZT674's extra byte.
int zt643_memory_fields(pbuf_t *pb, int mode, zt643_memory_read_t *r, bool zt674,
                        uint32_t *size) {
    int rc = pbuf_field_u8b(pb, mode, &r->mode, size);
    // On the ZT643 this byte is not on the wire, so a decode leaves `direct` as the caller had it.
    if (rc == 0 && zt674) rc = pbuf_field_u8b(pb, mode, &r->direct, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->position, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->zero, size);
    // Carried although its value is not used, because the record's length includes these four
    // bytes.
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->unset, size);
    return rc;
}

} // namespace

// The version is not looked at; `false` keeps `t_hi_res` in the form and leaves the regulation
// state out, so a decode does not touch those five fields.
int vqxs_zt643_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return zt643_fields(pb, mode, static_cast<zt643_data_t *>(record), false, size);
}

// Shares the struct with the ZT643, but here `t_hi_res` is not carried and keeps its earlier value
// on decode.
int vqxs_zt674_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return zt643_fields(pb, mode, static_cast<zt643_data_t *>(record), true, size);
}

int vqxs_zt643_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return zt643_memory_fields(pb, mode, static_cast<zt643_memory_read_t *>(record), false, size);
}

int vqxs_zt674_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return zt643_memory_fields(pb, mode, static_cast<zt643_memory_read_t *>(record), true, size);
}

// A single field, so its result is the record's result.
int vqxs_zt643_interval_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u16(pb, mode, &static_cast<zt643_interval_t *>(record)->minutes, size);
}

int vqxs_zt674_control_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt674_control_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->mode, size);
    uint8_t spare = 0; // written 0, not kept
    // Takes up the second byte in every mode; without it the temperatures would start one byte
    // early.
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &spare, size);
    // Seven signed words, then four unsigned ones, in array order: 1 + 1 + 14 + 8 makes 24 bytes.
    // After an error the loops still run through but touch no further field.
    for (int16_t &t : r->temperature)
        if (rc == 0) rc = pbuf_field_i16(pb, mode, &t, size);
    for (uint16_t &h : r->humidity)
        if (rc == 0) rc = pbuf_field_u16(pb, mode, &h, size);
    return rc;
}
