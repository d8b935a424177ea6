// The current-data record codecs of the small instrument classes.
#include "records/instrument_records.h"

#include <cstring>
#include <initializer_list>

#include "instruments/streams.h"
#include "instruments/wxt520.h"
#include "records/record_fields.h"

namespace {

// A raw block of n bytes; decoded into a copy first.
int instrrec_raw(pbuf_t *pb, int mode, void *record, uint32_t n, uint32_t *size) {
    if (record == nullptr) return 87;
    if (mode != PBUF_MODE_DECODE) return pbuf_field_bytes(pb, mode, record, n, size);
    uint8_t copy[256];
    if (n > sizeof copy) return 87;
    int rc = pbuf_field_bytes(pb, mode, copy, n, size);
    if (rc == 0) std::memcpy(record, copy, n);
    return rc;
}

// The instruments' fields in their wire order; the first failure stops the rest.
using instrrec_fields = record_fields;

void wxt520_fields(instrrec_fields &io, wxt520_values_t &v) {
    io.u16(v.sm);
    // The direction (0..360 degrees) travels in 16 bits.
    uint16_t dm = uint16_t(v.dm);
    io.u16(dm);
    if (io.mode == PBUF_MODE_DECODE) v.dm = dm;
    io.i16(v.ta);
    io.u16(v.ua);
    io.u16(v.pa);
    io.u32(v.rc);
    io.u32(v.rd);
    io.u16(v.ri);
    io.u32(v.hc);
    io.u32(v.hd);
    io.u16(v.hi);
    // Valid bytes: speed and direction, then temperature and humidity, then the rest in order.
    for (int i : {2, 3, 0, 1, 4, 5, 6, 7, 8, 9, 10})
        io.flag(v.valid[i]);
}

void cs450_fields(instrrec_fields &io, cs450_values_t &v) {
    io.u32(v.serial);
    io.i32(v.level);
    io.i32(v.level_zeroed);
    io.i32(v.temperature);
    io.i16(v.pressure);
    io.flag(v.temperature_valid);
    io.flag(v.pressure_valid);
    io.flag(v.serial_valid);
}

// Encodes or sizes the record, or decodes it into a zeroed copy that replaces it only when
// every field was there.
template <typename T, typename F>
int instrrec_fields_codec(pbuf_t *pb, int mode, void *record, uint32_t *size, F fields) {
    if (record == nullptr) return 87;
    auto &values = *static_cast<T *>(record);
    if (mode != PBUF_MODE_DECODE) {
        instrrec_fields io{pb, mode, size};
        fields(io, values);
        return io.rc;
    }
    T copy{};
    instrrec_fields io{pb, mode, nullptr};
    fields(io, copy);
    if (io.rc == 0) values = copy;
    return io.rc;
}

} // namespace

int vqxs_heracell240_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_raw(pb, mode, record, VQXS_HERACELL240_DATA_SIZE, size);
}

int vqxs_wsh_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_raw(pb, mode, record, VQXS_WSH_DATA_SIZE, size);
}

int vqxs_sr50a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_raw(pb, mode, record, VQXS_SR50A_DATA_SIZE, size);
}

int vqxs_semlda_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_raw(pb, mode, record, VQXS_SEMLDA_DATA_SIZE, size);
}

int vqxs_wxt520_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<wxt520_values_t>(pb, mode, record, size, wxt520_fields);
}

int vqxs_cs450_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<cs450_values_t>(pb, mode, record, size, cs450_fields);
}
