// The ZT428 rain-gauge module's records.
#include "records/zt428_record.h"

#include <cstring>

#include "common/sys/error.h"
#include "records/k480_record.h"

int vqxs_zt428_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt428_data_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->address, size);
    uint8_t *const bytes[] = {&r->version_major, &r->version_minor, &r->fw_day, &r->fw_month};
    for (uint8_t *b : bytes)
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->fw_year, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->serial, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->device_time, size);
    for (zt428_input_t &in : r->input) {
        if (rc != 0) break;
        rc = pbuf_field_u32(pb, mode, &in.type, size);
        if (rc != 0) break;
        if (in.type == VQXS_ZT428_INPUT_RAIN) {
            if (mode == PBUF_MODE_DECODE) std::memset(&in.reading, 0, sizeof in.reading);
            rc = pbuf_field_u32(pb, mode, &in.rain.rain_sum, size);
            if (rc == 0) rc = pbuf_field_u32(pb, mode, &in.rain.rain_reset_time, size);
        } else if (in.type == VQXS_ZT428_INPUT_K480) {
            rc = vqxs_k480_data_serialize(pb, mode, &in.reading, version, size);
        } else if (in.type != VQXS_ZT428_INPUT_NONE) {
            rc = SYS_ERROR_INVALID_DATA; // a type the record does not know
        } else if (mode == PBUF_MODE_DECODE) {
            std::memset(&in.reading, 0, sizeof in.reading);
        }
    }
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->log_read_progress, size);
    return rc;
}

int vqxs_zt428_byte_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt428_value_t *>(record);
    if (mode != PBUF_MODE_DECODE && r->value > 0xFF) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t b = uint8_t(r->value);
    int rc = pbuf_field_u8b(pb, mode, &b, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) r->value = b;
    return rc;
}

int vqxs_zt428_word_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt428_value_t *>(record);
    if (mode != PBUF_MODE_DECODE && r->value > 0xFFFF) return SYS_ERROR_INVALID_PARAMETER;
    uint16_t w = uint16_t(r->value);
    int rc = pbuf_field_u16(pb, mode, &w, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) r->value = w;
    return rc;
}

int vqxs_zt428_dword_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, &static_cast<zt428_value_t *>(record)->value, size);
}

int vqxs_zt428_address_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt428_address_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->address, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->update_config, size);
    return rc;
}
