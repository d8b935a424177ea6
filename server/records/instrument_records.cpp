// The current-data record codecs of the small instrument classes.
#include "records/instrument_records.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "common/sys/error.h"
#include "instruments/simple.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"
#include "records/record_fields.h"
#include "serial_gateway/i7188e.h"

static_assert(sizeof(vqxs_i7188e_info_t) == VQXS_I7188E_DATA_SIZE, "the driver's answer");
static_assert(offsetof(vqxs_i7188e_info_t, version) == I7188E_INFO_TEXT1, "the driver's answer");
static_assert(offsetof(vqxs_i7188e_info_t, name) == I7188E_INFO_BYTES, "the driver's answer");
static_assert(offsetof(vqxs_i7188e_info_t, os_version) == I7188E_INFO_TEXT2, "the driver's answer");
static_assert(sizeof(vqxs_i7188e_port_t) == sizeof(i7188e_port_settings_t), "the driver's record");
static_assert(offsetof(vqxs_i7188e_port_t, baud) ==
                  offsetof(i7188e_port_settings_t, settings) + offsetof(serial_settings_t, baud),
              "the driver's record");
static_assert(offsetof(vqxs_i7188e_port_t, stop_bits) ==
                  offsetof(i7188e_port_settings_t, settings) +
                      offsetof(serial_settings_t, stop_bits),
              "the driver's record");
static_assert(sizeof(vqxs_adam4017_data_t) == VQXS_ADAM4017_DATA_SIZE, "16 bytes a channel");
static_assert(sizeof(vqxs_mpp04_data_t) == VQXS_MPP04_DATA_SIZE, "the model table's size");
static_assert(sizeof(flow_values_t) == VQXS_FLOW_DATA_SIZE, "the model table's size");

namespace {

// A raw block of n bytes; decoded into a copy first.
int instrrec_raw(pbuf_t *pb, int mode, void *record, uint32_t n, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (mode != PBUF_MODE_DECODE) return pbuf_field_bytes(pb, mode, record, n, size);
    uint8_t copy[256];
    if (n > sizeof copy) return SYS_ERROR_INVALID_PARAMETER;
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

// A text in its fixed field (at most N - 1 characters are sent). Decoding takes only the form
// encoding gives: a length that counts the NUL, the NUL last and no other inside, and a text
// that fits the field; anything else is 13.
template <size_t N> void instrrec_text(instrrec_fields &io, char (&field)[N]) {
    if (io.rc != 0) return;
    if (io.mode != PBUF_MODE_DECODE) {
        uint32_t cap = N;
        io.rc = pbuf_field_string(io.pb, io.mode, field, &cap, io.size);
        return;
    }
    const char *text = nullptr;
    uint32_t length = 0;
    io.rc = pbuf_get_string_ref(io.pb, &text, &length);
    if (io.rc != 0) return;
    if (length >= N || std::strlen(text) != length) {
        io.rc = 13;
        return;
    }
    std::memcpy(field, text, length + 1);
}

void instrrec_bytes(instrrec_fields &io, uint8_t *bytes, uint32_t n) {
    if (io.rc == 0) io.rc = pbuf_field_bytes(io.pb, io.mode, bytes, n, io.size);
}

void instrrec_float(instrrec_fields &io, float &v) {
    if (io.rc == 0) io.rc = pbuf_field_float(io.pb, io.mode, &v, io.size);
}

// The client reads the name first.
void i7188e_fields(instrrec_fields &io, vqxs_i7188e_info_t &v) {
    instrrec_text(io, v.name);
    instrrec_text(io, v.version);
    instrrec_text(io, v.os_version);
}

void i7188e_net_fields(instrrec_fields &io, vqxs_i7188e_net_t &v) {
    instrrec_bytes(io, v.mac, sizeof v.mac);
    instrrec_bytes(io, v.ip, sizeof v.ip);
    instrrec_bytes(io, v.netmask, sizeof v.netmask);
    instrrec_bytes(io, v.gateway, sizeof v.gateway);
}

void i7188e_port_number_fields(instrrec_fields &io, uint32_t &port) {
    io.u32(port);
}

void i7188e_port_fields(instrrec_fields &io, vqxs_i7188e_port_t &v) {
    io.u32(v.port);
    io.u32(v.baud);
    io.u32(v.data_bits);
    io.u32(v.parity);
    io.u32(v.stop_bits);
}

void adam4017_fields(instrrec_fields &io, vqxs_adam4017_data_t &v) {
    for (vqxs_adam4017_channel_t &c : v.channels) {
        io.flag(c.enabled);
        io.u8(c.range);
        instrrec_float(io, c.raw);
        instrrec_float(io, c.value);
        io.flag(c.calibrated);
    }
}

void mpp04_fields(instrrec_fields &io, vqxs_mpp04_data_t &v) {
    for (float &f : v.values)
        instrrec_float(io, f);
    io.u16(v.input_1000);
    io.u16(v.holding[0]);
    io.u16(v.holding[1]);
}

void flow_fields(instrrec_fields &io, flow_values_t &v) {
    if (io.rc == 0) io.rc = pbuf_field_u8(io.pb, io.mode, &v.zero, io.size);
    io.u32(v.flow);
    io.u32(v.total);
}

// Encodes or sizes the record, or decodes it into a zeroed copy that replaces it only when
// every field was there.
template <typename T, typename F>
int instrrec_fields_codec(pbuf_t *pb, int mode, void *record, uint32_t *size, F fields) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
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

int vqxs_i7188e_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<vqxs_i7188e_info_t>(pb, mode, record, size, i7188e_fields);
}

int vqxs_i7188e_net_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<vqxs_i7188e_net_t>(pb, mode, record, size, i7188e_net_fields);
}

int vqxs_i7188e_port_number_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    return instrrec_fields_codec<uint32_t>(pb, mode, record, size, i7188e_port_number_fields);
}

int vqxs_i7188e_port_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<vqxs_i7188e_port_t>(pb, mode, record, size, i7188e_port_fields);
}

int vqxs_adam4017_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<vqxs_adam4017_data_t>(pb, mode, record, size, adam4017_fields);
}

int vqxs_mpp04_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<vqxs_mpp04_data_t>(pb, mode, record, size, mpp04_fields);
}

int vqxs_flow_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return instrrec_fields_codec<flow_values_t>(pb, mode, record, size, flow_fields);
}
