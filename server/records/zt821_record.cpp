// The ZT821 relay module's records.
#include "records/zt821_record.h"

int vqxc_zt821_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<zt821_status_t *>(record);
    int rc = pbuf_field_u16(pb, mode, &r->identity.protocol, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->identity.word, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &r->identity.firmware, size);
    for (int i = 0; rc == 0 && i < ZT821_RELAYS; ++i)
        rc = pbuf_field_bool_byte(pb, mode, &r->state[i], size);
    return rc;
}

int vqxc_zt821_relays_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<zt821_relay_request_t *>(record);
    int rc = 0;
    for (int i = 0; rc == 0 && i < ZT821_RELAYS; ++i) {
        rc = pbuf_field_bool_byte(pb, mode, &r->change[i], size);
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->state[i], size);
    }
    return rc;
}
