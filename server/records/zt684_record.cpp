// The ZT684 weather station's records.
#include "records/zt684_record.h"

#include <cstring>
#include <iterator>

#include "common/sys/error.h"

namespace {

int zt684rec_bytes(pbuf_t *pb, int mode, uint8_t *const *fields, size_t count, uint32_t *size) {
    int rc = 0;
    for (size_t i = 0; i < count && rc == 0; ++i)
        rc = pbuf_field_u8b(pb, mode, fields[i], size);
    return rc;
}

// A text of n bytes, carried whole; decoded, it must end inside its field.
template <size_t N>
int zt684rec_text(pbuf_t *pb, int mode, char (&text)[N], uint32_t *size) {
    int rc = pbuf_field_bytes(pb, mode, text, N, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE && memchr(text, 0, N) == nullptr)
        rc = SYS_ERROR_INVALID_DATA;
    return rc;
}

} // namespace

int vqxs_zt684_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt684_device_data_t *>(record);
    uint8_t *const head[] = {&r->station_ok, &r->level, &r->rom_major, &r->rom_minor,
                             &r->rom_day, &r->rom_month};
    int rc = zt684rec_bytes(pb, mode, head, std::size(head), size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->rom_year, size);
    uint8_t *const flash[] = {&r->flash_major, &r->flash_minor, &r->flash_patch, &r->flash_day,
                              &r->flash_month};
    if (rc == 0) rc = zt684rec_bytes(pb, mode, flash, std::size(flash), size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->flash_year, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->serial, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, r->station_id, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->housing_open, size);
    uint32_t *const words[] = {&r->station_time, &r->newest_record, &r->next_log_time,
                               &r->log_count,    &r->log_bytes,     &r->log_size,
                               &r->record_size,  &r->log_first,     &r->log_last};
    for (uint32_t *w : words)
        if (rc == 0) rc = pbuf_field_u32(pb, mode, w, size);
    uint8_t *const supply[] = {&r->mains_voltage, &r->solar_voltage, &r->battery_voltage,
                               &r->internal_t,    &r->battery_t,     &r->status_last};
    if (rc == 0) rc = zt684rec_bytes(pb, mode, supply, std::size(supply), size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->results_time, size);
    for (zt684_module_t &m : r->module) {
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &m.type, size);
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, m.field, sizeof m.field, size);
    }
    uint8_t *const tail[] = {&r->auto_read, &r->auto_clock};
    if (rc == 0) rc = zt684rec_bytes(pb, mode, tail, std::size(tail), size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->read_progress, size);
    return rc;
}

bool vqxs_zt684_settings_terminated(const zt684_settings_t &s) {
    auto ends = [](const auto &text) { return memchr(text, 0, sizeof text) != nullptr; };
    return ends(s.station_id) && ends(s.gsm_pin) && ends(s.smsc) && ends(s.base_number) &&
           ends(s.service_number) && ends(s.data_password) && ends(s.settings_password) &&
           ends(s.gprs_apn) && ends(s.gprs_user) && ends(s.gprs_password) && ends(s.target_ip) &&
           ends(s.target_port);
}

int vqxs_zt684_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *s = static_cast<zt684_settings_t *>(record);
    int rc = zt684rec_text(pb, mode, s->station_id, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &s->log_period, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->flag, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gsm_pin, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->smsc, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->base_number, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->service_number, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->data_password, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->settings_password, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &s->option_word, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &s->rain_calibration, size);
    uint8_t *const bytes[] = {&s->option108,  &s->switch_on_advance, &s->switch_off_delay,
                              &s->option111,  &s->option112,         &s->utc_offset,
                              &s->registration_mode, &s->snow_present};
    if (rc == 0) rc = zt684rec_bytes(pb, mode, bytes, std::size(bytes), size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &s->snow_height, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->option117, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gprs_apn, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gprs_user, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->gprs_password, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->target_ip, size);
    if (rc == 0) rc = zt684rec_text(pb, mode, s->target_port, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &s->modem_port_mode, size);
    return rc;
}

int vqxs_zt684_st62_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *c = static_cast<zt684_calibration_t *>(record);
    int rc = pbuf_field_bytes(pb, mode, c->head, sizeof c->head, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &c->value, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, c->tail, sizeof c->tail, size);
    return rc;
}

int vqxs_zt684_st62_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                          uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *c = static_cast<zt684_st62_calibration_t *>(record);
    return pbuf_field_bytes(pb, mode, c->bytes, sizeof c->bytes, size);
}

int vqxs_zt684_serial_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt684_value_t *>(record);
    if (mode != PBUF_MODE_DECODE && r->value > 0xFFFF) return SYS_ERROR_INVALID_PARAMETER;
    uint16_t w = uint16_t(r->value);
    int rc = pbuf_field_u16(pb, mode, &w, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) r->value = w;
    return rc;
}

int vqxs_zt684_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, &static_cast<zt684_value_t *>(record)->value, size);
}

int vqxs_zt684_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt684_memory_read_t *>(record);
    int rc = 0;
    for (uint32_t &f : r->field)
        if (rc == 0) rc = pbuf_field_u32(pb, mode, &f, size);
    return rc;
}

int vqxs_zt684_memory_read_kind(const zt684_memory_read_t &r) {
    static const uint32_t direct[5] = {0, 0, 0, 2147483647u, 0};
    static const uint32_t into_db[5] = {1, 0, 1, 0, 0};
    if (memcmp(r.field, direct, sizeof direct) == 0) return 1;
    if (memcmp(r.field, into_db, sizeof into_db) == 0) return 0;
    return -1;
}
