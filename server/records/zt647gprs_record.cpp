// The ZT647GPRS recorder's current-data record and frame decode.
#include "records/zt647gprs_record.h"

#include <cstring>

#include "common/sys/error.h"

// Moves one fixed-size record through a packet buffer, a field per pbuf call, and fills such a
// record from a raw frame. The calls are chained on rc, so the first error skips the remaining
// fields and is returned. The frame decode is separate from that walk and writes nothing but its
// output record.
static_assert(sizeof(vqxs_zt647gprs_data_t) == VQXS_ZT647GPRS_RECORD_SIZE);

int vqxs_zt647gprs_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<vqxs_zt647gprs_data_t *>(record);
    vqxs_zt647gprs_data_t in{};
    vqxs_zt647gprs_data_t *f = mode == PBUF_MODE_DECODE ? &in : r; // a failed decode keeps *r
    int rc = pbuf_field_i32(pb, mode, &f->read_time, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &f->panel_serial, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, f->modem_name, sizeof f->modem_name, size);
    for (uint8_t *b : {&f->probe_1_present, &f->probe_2_present, &f->on_battery})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &f->probe_serial, size);
    for (uint8_t *b : {&f->t1_alarm, &f->rh_alarm, &f->dp_alarm, &f->wv_alarm, &f->pressure_alarm,
                       &f->t2_alarm})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    // The values and their present flags run in different orders: rh is third here but fourth
    // among the flags below.
    for (int32_t *v : {&f->t1, &f->t2, &f->rh, &f->pressure, &f->dew_point, &f->water_vapour})
        if (rc == 0) rc = pbuf_field_i32(pb, mode, v, size);
    for (uint8_t *b : {&f->t1_present, &f->t2_present, &f->dp_present, &f->rh_present,
                       &f->wv_present, &f->pressure_present})
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, b, size);
    if (rc == 0 && mode == PBUF_MODE_DECODE) *r = in;
    return rc;
}

int vqxs_zt647gprs_frame_decode(const uint8_t *frame, uint32_t length, int32_t arrival,
                                vqxs_zt647gprs_data_t *out) {
    // The length test precedes the reads of bytes 0, 7 and 8.
    if (frame == nullptr || out == nullptr || length < 54 || length > 511 || frame[0] != 2 ||
        frame[7] != 7 || frame[8] != 7)
        return SYS_E_INTERNAL;
    // Cleared after the checks, so a refused frame leaves *out untouched.
    std::memset(out, 0, sizeof *out);
    out->read_time = arrival;
    // Bytes 0x12, 0x34 give 0x1234, 4660.
    out->panel_serial = uint16_t(frame[9] << 8 | frame[10]);
    return 0;
}
