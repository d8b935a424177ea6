// The settings records of the built-in device functions 100-103.
#include "records/device_settings.h"

int vqxs_device_comm_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    auto *r = static_cast<vqxs_device_comm_settings_t *>(record);
    int rc = pbuf_field_i8(pb, mode, &r->auto_log_read, size);
    if (rc == 0) rc = pbuf_field_i8(pb, mode, &r->auto_log_archive, size);
    if (rc == 0) rc = pbuf_field_i8(pb, mode, &r->auto_sync_clock, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->poll_period, size);
    return rc;
}

int vqxs_device_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                       uint32_t *size) {
    auto *r = static_cast<vqxs_device_log_settings_t *>(record);
    int rc = pbuf_field_bool(pb, mode, &r->log_run, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->log_period, size);
    return rc;
}

int vqxs_device_comm_ask_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_i8(pb, mode, &static_cast<vqxs_device_comm_ask_t *>(record)->ask, size);
}
