// The air-flow probe and transmitter records.
#include "records/flow_records.h"

#include <cstring>

#include "common/sys/error.h"
#include "records/record_fields.h"

namespace {

struct flow_fields : record_fields {
    void f32(float &v) {
        if (rc == 0) rc = pbuf_field_float(pb, mode, &v, size);
    }
    void bytes(void *block, uint32_t count) {
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, block, count, size);
    }
};

// The table as the 104 bytes of its stored layout: value_a, letter, a spare byte, the y and x
// points, count, twelve, status_flag, valid.
void flow_table_fields(flow_fields &io, flow_cal_table_t &t) {
    io.u16(t.value_a);
    uint8_t letter = uint8_t(t.letter);
    io.u8(letter);
    t.letter = char(letter);
    uint8_t spare = 0;
    io.u8(spare);
    for (uint32_t &y : t.y) io.u32(y);
    for (uint32_t &x : t.x) io.u32(x);
    io.u8(t.count);
    io.u8(t.twelve);
    io.u8(t.status_flag);
    io.u8(t.valid);
}

void flow_factor_fields(flow_fields &io, flow_cal_factor_t &f, int32_t version) {
    if (io.mode == PBUF_MODE_DECODE) f = flow_cal_factor_t{};
    io.flag(f.status_flag);
    int16_t value_a = int16_t(f.value_a);
    io.i16(value_a);
    f.value_a = uint16_t(value_a);
    uint8_t letter = uint8_t(f.letter);
    io.u8(letter);
    f.letter = char(letter);
    io.u8(f.cal_year);
    io.u8(f.cal_month);
    io.f32(f.factor1);
    io.f32(f.factor2);
    io.f32(f.factor3);
    int16_t probe = int16_t(f.probe_number);
    io.i16(probe);
    f.probe_number = uint16_t(probe);
    if (version >= 2) {
        int16_t value_b = int16_t(f.value_b);
        io.i16(value_b);
        f.value_b = uint16_t(value_b);
    }
    io.flag(f.extended);
    io.f32(f.factor4);
    io.flag(f.has_factor4);
}

void flow_block_fields(flow_fields &io, flow_block_t &b, int32_t version) {
    int16_t id = int16_t(b.id_number);
    io.i16(id);
    b.id_number = uint16_t(id);
    io.u8(b.cal_year);
    io.u8(b.cal_month);
    uint16_t t2 = uint16_t(b.temperature2), t1 = uint16_t(b.temperature1);
    io.u16(t2);
    io.u16(t1);
    b.temperature2 = int16_t(t2);
    b.temperature1 = int16_t(t1);
    int16_t flow = int16_t(b.air_flow);
    io.i16(flow);
    b.air_flow = uint16_t(flow);
    io.flag(b.air_flow_valid);
    int16_t voltage = int16_t(b.voltage);
    io.i16(voltage);
    b.voltage = uint16_t(voltage);
    io.flag(b.voltage_valid);
    io.flag(b.factor_valid);
    io.flag(b.table_read);
    io.flag(b.extended_form);
    io.flag(b.table_supported);
    uint8_t mode = uint8_t(b.mode);
    io.u8(mode);
    b.mode = mode;
    io.u32(b.counter);
    // The status flags in the order the views read them: calibration error first of all.
    io.flag(b.status[2]);
    io.flag(b.status[4]);
    io.flag(b.status[1]);
    io.flag(b.status[0]);
    io.flag(b.status[3]);
    if (version >= 2) io.flag(b.status[5]);
    io.bytes(b.version, sizeof b.version);
    flow_factor_fields(io, b.cal_factor, version);
    flow_table_fields(io, b.cal_table);
    io.flag(b.complete);
}

template <typename T, typename F>
int flow_codec(pbuf_t *pb, int mode, void *record, uint32_t *size, F list) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<T *>(record);
    if (mode != PBUF_MODE_DECODE) {
        flow_fields io{{pb, mode, size}};
        list(io, *r);
        return io.rc;
    }
    T copy = *r;
    flow_fields io{{pb, mode, size}};
    list(io, copy);
    if (io.rc != 0) return io.rc;
    *r = copy;
    return 0;
}

} // namespace

void flow_block_from_data(const flow_data_t *d, flow_block_t *b) {
    *b = flow_block_t{};
    b->id_number = d->id_number;
    b->cal_year = d->cal_year;
    b->cal_month = d->cal_month;
    b->temperature1 = d->temperature1;
    b->temperature2 = d->temperature2;
    b->air_flow = d->air_flow;
    b->air_flow_valid = d->air_flow_valid;
    b->voltage = d->voltage;
    b->voltage_valid = d->voltage_valid;
    b->factor_valid = d->factor_valid;
    b->table_read = d->table_read;
    b->extended_form = d->extended_form;
    b->table_supported = d->table_supported;
    b->mode = d->mode;
    b->counter = d->counter;
    std::memcpy(b->version, d->version, sizeof b->version);
    b->cal_factor = d->cal_factor;
    b->cal_table = d->cal_table;
    std::memcpy(b->status, d->status, sizeof b->status);
    b->complete = d->complete;
}

int flow_block_serialize(pbuf_t *pb, int mode, flow_block_t *block, int32_t version,
                         uint32_t *size) {
    return flow_codec<flow_block_t>(pb, mode, block, size, [version](flow_fields &io,
                                                                     flow_block_t &b) {
        flow_block_fields(io, b, version);
    });
}

int flow_table_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return flow_codec<flow_cal_table_t>(pb, mode, record, size, flow_table_fields);
}

int vqxs_zt548ser_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size) {
    return flow_codec<zt548ser_data_t>(pb, mode, record, size,
                                       [version](flow_fields &io, zt548ser_data_t &d) {
                                           flow_block_fields(io, d.block, version);
                                           io.u16(d.protocol);
                                       });
}

int vqxs_zt702ser_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size) {
    return flow_codec<zt702ser_data_t>(pb, mode, record, size,
                                       [version](flow_fields &io, zt702ser_data_t &d) {
                                           flow_block_fields(io, d.block, version);
                                           io.u16(d.protocol);
                                           for (flow_date_t &date : d.dates) {
                                               io.u16(date.year);
                                               io.u8(date.month);
                                           }
                                           io.f32(d.rr_value);
                                       });
}

namespace {

// Spare bytes of a raw layout: written 0, read and dropped.
void flow_spare(flow_fields &io, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        uint8_t zero = 0;
        io.u8(zero);
    }
}

void flow_char(flow_fields &io, char &c) {
    uint8_t b = uint8_t(c);
    io.u8(b);
    c = char(b);
}

template <unsigned P> void flow_memory_fields(flow_fields &io, flow_memory_t<P> &m) {
    io.u16(m.checksum);
    io.u16(m.serial_number);
    io.u8(m.temp_cal_year);
    io.u8(m.temp_cal_month);
    io.u8(m.flow_cal_year);
    io.u8(m.flow_cal_month);
    io.u16(m.flags);
    flow_spare(io, 2);
    for (float *f : {&m.TempCalFlow, &m.b_Flow, &m.a_Flow, &m.a_R1, &m.OPT2, &m.KPT2, &m.OPT1})
        io.f32(*f);
    io.u8(m.has_OPT1);
    flow_spare(io, 3);
    io.f32(m.KPT1);
    io.u8(m.has_KPT1);
    flow_spare(io, 3);
    io.u32(m.raw_word);
    io.u8(m.has_raw_word);
    flow_char(io, m.version_letter);
    flow_char(io, m.subversion_letter);
    io.u8(m.has_subversion);
    io.f32(m.n_Flow);
    io.u8(m.has_n_Flow);
    flow_spare(io, 1);
    io.u16(m.Flow_10V);
    io.u8(m.has_Flow_10V);
    flow_spare(io, 1);
    io.u16(m.Pressure_Cal);
    io.u8(m.has_Pressure_Cal);
    flow_spare(io, 1);
    for (uint16_t &v : m.Vm)
        io.u16(v);
    for (uint16_t &v : m.Vw)
        io.u16(v);
    io.u8(m.table_present);
    io.u8(m.header);
    io.u8(m.checksum_ok);
    flow_spare(io, 3);
}

template <unsigned P> void flow_service_fields(flow_fields &io, flow_service_t<P> &s) {
    io.u16(s.serial_number);
    flow_spare(io, 2);
    io.f32(s.a_R1);
    io.u16(s.Flow_10V);
    io.u8(s.has_Flow_10V);
    for (uint8_t &b : s.version)
        io.u8(b);
    flow_spare(io, 1);
    flow_memory_fields(io, s.memory);
}

} // namespace

int vqxs_zt702ser_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    return flow_codec<zt702ser_memory_t>(pb, mode, record, size, flow_memory_fields<4>);
}

int vqxs_zt704ser_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                        uint32_t *size) {
    return flow_codec<zt704ser_memory_t>(pb, mode, record, size, flow_memory_fields<12>);
}

int vqxs_zt702ser_service_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return flow_codec<zt702ser_service_t>(pb, mode, record, size, flow_service_fields<4>);
}

int vqxs_zt704ser_service_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return flow_codec<zt704ser_service_t>(pb, mode, record, size, flow_service_fields<12>);
}

int vqxs_flow_service_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                         uint32_t *size) {
    return flow_codec<zt702ser_status_t>(pb, mode, record, size,
                                         [](flow_fields &io, zt702ser_status_t &s) {
                                             io.flag(s.flow_error);
                                             io.flag(s.flow_active);
                                             io.flag(s.calibration_error);
                                             io.flag(s.power_error);
                                             io.flag(s.temperature_error);
                                             io.flag(s.valid);
                                         });
}
