// The ZT522 logger's current-data record and the records of its functions.
#include "records/zt522_record.h"

#include <cstring>
#include <initializer_list>

#include "common/sys/error.h"

namespace {

int zt522_u8s(pbuf_t *pb, int mode, uint8_t *v, size_t n, uint32_t *size) {
    int rc = 0;
    for (size_t i = 0; i < n && rc == 0; ++i) rc = pbuf_field_u8b(pb, mode, v + i, size);
    return rc;
}

// The descriptions paired byte by byte: per channel the temperature's and the input's 9
// bytes, then the active and the inactive text's 5.
int zt522_desc_fields(pbuf_t *pb, int mode, zt522_desc_t *d, uint32_t *size) {
    int rc = 0;
    for (int c = 0; c < ZT522_CHANNELS && rc == 0; ++c) {
        for (int i = 0; i < 9 && rc == 0; ++i) {
            rc = pbuf_field_u8b(pb, mode, reinterpret_cast<uint8_t *>(&d->temperature[c][i]), size);
            if (rc == 0)
                rc = pbuf_field_u8b(pb, mode, reinterpret_cast<uint8_t *>(&d->input[c][i]), size);
        }
        for (int i = 0; i < 5 && rc == 0; ++i) {
            rc = pbuf_field_u8b(pb, mode, reinterpret_cast<uint8_t *>(&d->active[c][i]), size);
            if (rc == 0)
                rc = pbuf_field_u8b(pb, mode, reinterpret_cast<uint8_t *>(&d->inactive[c][i]), size);
        }
    }
    return rc;
}

int zt522_record_fields(pbuf_t *pb, int mode, zt522_data_t *r, uint32_t *size) {
    int rc = zt522_u8s(pb, mode, r->version, 3, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, r->name.bytes, ZT522_NAME_SIZE, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->serial, size);
    if (rc == 0) rc = zt522_u8s(pb, mode, r->sensor_flags, 4, size);
    for (uint8_t *b : {&r->memory_empty, &r->logging_running, &r->logging_pending,
                       &r->state_flags[0], &r->state_flags[1], &r->state_flags[2]})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0) rc = zt522_u8s(pb, mode, r->fault_flags, 6, size);
    for (uint8_t *b : {&r->overwrite, &r->buzzer, &r->synchronised_start, &r->keypad_locked,
                       &r->value8, &r->log_interval, &r->measure_period})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->memory_fill, size);
    for (uint16_t *w : {&r->main_voltage, &r->battery_voltage, &r->cpu_voltage})
        if (rc == 0) rc = pbuf_field_u16(pb, mode, w, size);
    for (int16_t *w : {&r->battery_temperature, &r->internal_temperature, &r->printer_temperature})
        if (rc == 0) rc = pbuf_field_i16(pb, mode, w, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->battery_test_voltage, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->internal_humidity, size);
    if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->radio_level, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->value16, size);
    for (int c = 0; c < ZT522_CHANNELS && rc == 0; ++c) {
        rc = pbuf_field_u8b(pb, mode, &r->input_state[c], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->measurement_error[c], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->temperature_flags[c], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->input_alarm[c], size);
        if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->temperature[c], size);
    }
    if (rc == 0) rc = zt522_u8s(pb, mode, r->power_flags, 4, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->device_time, size);
    if (rc == 0) rc = zt522_u8s(pb, mode, r->printer_flags, 4, size);
    if (rc == 0) rc = zt522_u8s(pb, mode, r->bold_flags, 2, size);
    for (int c = 0; c < ZT522_CHANNELS && rc == 0; ++c) {
        rc = pbuf_field_u8b(pb, mode, &r->temperature_enabled[c], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->input_enabled[c], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->input_active_open[c], size);
    }
    for (int c = 0; c < ZT522_CHANNELS && rc == 0; ++c) {
        rc = pbuf_field_u8b(pb, mode, &r->input_alarm_enabled[c], size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->temperature_alarm_enabled[c], size);
        if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->low[c], size);
        if (rc == 0) rc = pbuf_field_i16(pb, mode, &r->high[c], size);
    }
    if (rc == 0) rc = zt522_desc_fields(pb, mode, &r->descriptions, size);
    for (uint8_t *b : {&r->auto_read, &r->auto_clock, &r->read_progress})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->read_state, size);
    return rc;
}

// Runs fields on a copy when decoding, so that a failed decode leaves the record as it was.
template <class T, class F>
int zt522_codec(pbuf_t *pb, int mode, void *record, uint32_t *size, F fields) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<T *>(record);
    if (mode != PBUF_MODE_DECODE) return fields(pb, mode, r, size);
    T copy{};
    int rc = fields(pb, mode, &copy, size);
    if (rc == 0) *r = copy;
    return rc;
}

bool zt522_flags_ok(std::initializer_list<uint8_t> flags) {
    for (uint8_t f : flags)
        if (f > 1) return false;
    return true;
}

bool zt522_text_ends(const char *text, size_t field) { return strnlen(text, field) < field; }

} // namespace

static_assert(sizeof(zt522_data_t) == VQXS_ZT522_RECORD_SIZE);

int vqxs_zt522_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_data_t>(pb, mode, record, size, zt522_record_fields);
}

int zt522_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_settings_rec_t>(
        pb, mode, record, size, [](pbuf_t *b, int m, zt522_settings_rec_t *s, uint32_t *n) {
            int rc = 0;
            for (uint8_t *f : {&s->overwrite, &s->buzzer, &s->synchronised_start, &s->keypad_locked,
                               &s->measure_period})
                if (rc == 0) rc = pbuf_field_u8b(b, m, f, n);
            if (rc == 0) rc = zt522_u8s(b, m, s->printer_flags, 4, n);
            if (rc == 0) rc = zt522_u8s(b, m, s->bold_flags, 2, n);
            for (int c = 0; c < ZT522_CHANNELS && rc == 0; ++c) {
                rc = pbuf_field_u8b(b, m, &s->temperature_enabled[c], n);
                if (rc == 0) rc = pbuf_field_u8b(b, m, &s->input_enabled[c], n);
                if (rc == 0) rc = pbuf_field_u8b(b, m, &s->input_active_open[c], n);
            }
            return rc;
        });
}

int zt522_alarms_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_alarms_rec_t>(
        pb, mode, record, size, [](pbuf_t *b, int m, zt522_alarms_rec_t *a, uint32_t *n) {
            int rc = 0;
            for (int c = 0; c < ZT522_CHANNELS && rc == 0; ++c) {
                rc = pbuf_field_u8b(b, m, &a->input_alarm_enabled[c], n);
                if (rc == 0) rc = pbuf_field_u8b(b, m, &a->temperature_alarm_enabled[c], n);
                if (rc == 0) rc = pbuf_field_i16(b, m, &a->low[c], n);
                if (rc == 0) rc = pbuf_field_i16(b, m, &a->high[c], n);
            }
            return rc;
        });
}

int zt522_desc_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_desc_t>(pb, mode, record, size, zt522_desc_fields);
}

int zt522_name_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_name_t>(
        pb, mode, record, size, [](pbuf_t *b, int m, zt522_name_t *r, uint32_t *n) {
            return pbuf_field_bytes(b, m, r->bytes, ZT522_NAME_SIZE, n);
        });
}

int zt522_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_log_settings_t>(
        pb, mode, record, size, [](pbuf_t *b, int m, zt522_log_settings_t *s, uint32_t *n) {
            int rc = 0;
            for (uint8_t *f : {&s->interval, &s->overwrite, &s->buzzer, &s->synchronised_start})
                if (rc == 0) rc = pbuf_field_u8b(b, m, f, n);
            return rc;
        });
}

int zt522_log_request_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_log_request_t>(
        pb, mode, record, size, [](pbuf_t *b, int m, zt522_log_request_t *r, uint32_t *n) {
            int rc = pbuf_field_u8b(b, m, &r->keep, n);
            if (rc == 0) rc = pbuf_field_u16(b, m, &r->first, n);
            if (rc == 0) rc = pbuf_field_u16(b, m, &r->count, n);
            return rc;
        });
}

int zt522_time_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt522_codec<zt522_time_t>(
        pb, mode, record, size,
        [](pbuf_t *b, int m, zt522_time_t *t, uint32_t *n) { return pbuf_field_u32(b, m, &t->time, n); });
}

int zt522_desc_check(const zt522_desc_t &d) {
    for (int c = 0; c < ZT522_CHANNELS; ++c)
        if (!zt522_text_ends(d.temperature[c], 9) || !zt522_text_ends(d.input[c], 9) ||
            !zt522_text_ends(d.active[c], 5) || !zt522_text_ends(d.inactive[c], 5))
            return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

int zt522_name_check(const zt522_name_t &n) {
    const char *text = reinterpret_cast<const char *>(n.bytes + 2);
    return zt522_text_ends(text, ZT522_NAME_SIZE - 2) ? 0 : SYS_ERROR_INVALID_PARAMETER;
}

int zt522_settings_check(const zt522_settings_rec_t &s) {
    if (s.measure_period == 0) return SYS_ERROR_INVALID_PARAMETER;
    if (!zt522_flags_ok({s.overwrite, s.buzzer, s.synchronised_start, s.keypad_locked}))
        return SYS_ERROR_INVALID_PARAMETER;
    for (uint8_t f : s.printer_flags)
        if (f > 1) return SYS_ERROR_INVALID_PARAMETER;
    for (uint8_t f : s.bold_flags)
        if (f > 1) return SYS_ERROR_INVALID_PARAMETER;
    for (int c = 0; c < ZT522_CHANNELS; ++c)
        if (!zt522_flags_ok({s.temperature_enabled[c], s.input_enabled[c], s.input_active_open[c]}))
            return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

int zt522_alarms_check(const zt522_alarms_rec_t &a) {
    for (int c = 0; c < ZT522_CHANNELS; ++c)
        if (!zt522_flags_ok({a.temperature_alarm_enabled[c], a.input_alarm_enabled[c]}) ||
            a.low[c] > a.high[c])
            return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

int zt522_log_settings_check(const zt522_log_settings_t &s) {
    if (s.interval == 0 || !zt522_flags_ok({s.overwrite, s.buzzer, s.synchronised_start}))
        return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}
