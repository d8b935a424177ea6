// The ZT620C record codecs.
#include "records/zt620c_record.h"

#include <initializer_list>

#include "common/sys/error.h"
#include "records/k480_record.h"
#include "records/zt62x_fields.h"

namespace {

// Lists the ZT620C state fields once, in wire order, for sizing, encoding and decoding; the state
// codec sends them alone and the current-data codec places them between the identification and the
// class's own fields. The settings have no such list: a table of rows, each with an offset and a
// width, drives zt620_rows_fields, which the ZT620D settings use as well.
void zt620c_state_fields(zt62x_fields &io, zt620c_state_t &s) {
    io.u32(s.clock);
    io.i16(s.log_first);
    io.i16(s.log_last);
    io.u32(s.time_a);
    io.u32(s.log_newest);
    io.byte32(s.byte_a);
    io.u8(s.byte_b);
    io.u8(s.byte_c);
    io.u8(s.gas_request);
    io.u8(s.valve_internal);
    io.u8(s.valve_external);
    io.u8(s.co2_source);
    io.u8(s.ext_inlet_source);
    io.i16(s.measure_time);
    io.u16(s.gas_o2);
    io.i16(s.gas_time_left);
    io.u8(s.ventilation);
    io.u8(s.air);
    // The list fixes the wire order of these thirteen values, 26 bytes in all.
    for (int16_t *v : {&s.t_outlet1, &s.t_outlet2, &s.t_outlet, &s.t_inlet1, &s.t_inlet2,
                       &s.t_inlet, &s.t_compost1, &s.t_compost2, &s.t_compost3, &s.t_compost4,
                       &s.t_compost, &s.o2, &s.value_13})
        io.i16(*v);
    io.u8s(s.valid);
    io.i16(s.t_set);
    io.i16(s.o2_set);
    io.u8s(s.set_valid);
    io.i16(s.alarms);
    io.u32(s.elapsed);
    // The reading has its own codec, which works directly on the buffer, so the stopped test must
    // be made here before calling it.
    if (!io.stopped())
        io.run(vqxs_k480_serialize_kind_reading(io.pb, io.mode, &s.zt944, 0, io.size));
    io.u8(s.byte_d);
}

// Tolerant records report only what the buffer itself refuses while writing.
int zt620c_tolerant_result(const zt62x_fields &io) {
    // A record that ends early therefore decodes with result 0, while a failure during sizing or
    // encoding reaches the caller.
    return io.mode == PBUF_MODE_DECODE ? 0 : io.rc;
}

} // namespace

int vqxs_zt620c_state_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt62x_state_serialize<zt620c_state_t>(pb, mode, record, size, zt620c_state_fields);
}

int vqxs_zt620c_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto &d = *static_cast<zt620c_data_t *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.ident(d.ident);
    zt620c_state_fields(io, d.state);
    io.i8(d.auto_log_read);
    io.i8(d.auto_sync_clock);
    io.i16(d.log_position);
    io.i16(d.ext_rh);
    io.i16(d.ext_t);
    return zt620c_tolerant_result(io);
}

// Walks the rows in table order, so reordering the table changes the wire form. Each offset must
// lie within the record and suit the alignment of its width, as the fields are reached through
// cast pointers.
void zt620_rows_fields(zt62x_fields &io, const zt620_setting_row_t *rows, size_t count,
                       void *record) {
    auto *base = static_cast<uint8_t *>(record);
    for (size_t i = 0; i < count; ++i) {
        uint8_t *p = base + rows[i].offset;
        switch (rows[i].bits) {
        case 8:
            io.u8(*p);
            break;
        case 16:
            io.u16(*reinterpret_cast<uint16_t *>(p));
            break;
        // Any width other than 8 or 16 is handled as 32 bits. A byte32 row takes four bytes in the
        // record but one on the wire.
        default:
            if (rows[i].byte32)
                io.byte32(*reinterpret_cast<uint32_t *>(p));
            else
                io.u32(*reinterpret_cast<uint32_t *>(p));
            break;
        }
    }
}

int vqxs_zt620c_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size) {
    return zt62x_settings_serialize<zt620c_settings_t>(
        pb, mode, record, version, size, [](zt62x_fields &io, zt620c_settings_t &r, int32_t) {
            // The version is ignored; the row table alone decides what travels.
            zt620_rows_fields(io, zt620c_settings_rows, zt620c_settings_row_count, &r);
        });
}
