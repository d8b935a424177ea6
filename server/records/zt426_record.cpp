// The ZT426 outside-air module's records.
#include "records/zt426_record.h"

#include "common/sys/error.h"

int vqxs_zt426_version_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt426_data_t *>(record);
    int rc = pbuf_field_u8b(pb, mode, &r->version_major, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->version_minor, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->version_day, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->version_month, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->version_year, size);
    return rc;
}

int vqxs_zt426_sensor_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt426_data_t *>(record);
    int rc = pbuf_field_bool_byte(pb, mode, &r->sensor_present, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->sensor_serial, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->sensor_rh, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->sensor_t, size);
    return rc;
}

int vqxs_zt426_serial_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u16(pb, mode, &static_cast<zt426_data_t *>(record)->serial, size);
}

int vqxs_zt426_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    int rc = vqxs_zt426_version_serialize(pb, mode, record, version, size);
    if (rc == 0) rc = vqxs_zt426_sensor_serialize(pb, mode, record, version, size);
    if (rc == 0) rc = vqxs_zt426_serial_serialize(pb, mode, record, version, size);
    return rc;
}
