// The serial-to-Ethernet converter device's record.
#include "records/dov2idi_record.h"

int vqxc_dov2idi_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size) {
    auto *r = static_cast<dov2idi_info_t *>(record);
    int rc = pbuf_field_u8(pb, mode, &r->model, size);
    if (rc == 0 && version >= 2) {
        rc = pbuf_field_bool_byte(pb, mode, &r->incoming, size);
        if (rc == 0) {
            if (mode != PBUF_MODE_DECODE) r->identity[sizeof r->identity - 1] = '\0';
            uint32_t cap = sizeof r->identity;
            rc = pbuf_field_string(pb, mode, r->identity, &cap, size);
        }
    }
    if (rc != 0 || r->model != DOV2IDI_MODEL_MOXA) return rc;
    rc = pbuf_field_bytes(pb, mode, r->moxa_model, sizeof r->moxa_model, size);
    if (rc == 0) {
        int16_t value = int16_t(r->moxa_value);
        rc = pbuf_field_i16(pb, mode, &value, size);
        if (rc == 0 && mode == PBUF_MODE_DECODE) r->moxa_value = uint16_t(value);
    }
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, r->moxa_bytes, sizeof r->moxa_bytes, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->moxa_byte2, size);
    if (rc == 0) rc = pbuf_field_u8b(pb, mode, &r->moxa_byte1, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, r->moxa_name, sizeof r->moxa_name, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->moxa_field1, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->moxa_field2, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->moxa_field3, size);
    return rc;
}
