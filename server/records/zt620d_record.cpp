// The ZT620D record codecs.
#include "records/zt620d_record.h"

#include <initializer_list>

#include "records/zt62x_fields.h"

namespace {

// Lists the ZT620D state in wire order, 39 bytes, for both the state codec and the current-data
// codec, which adds the identification and the server's own fields. The settings are driven by a
// row table instead, through the walker defined with the ZT620C codecs.
void zt620d_state_fields(zt62x_fields &io, zt620d_state_t &s) {
    io.u32(s.clock);
    io.i16(s.log_first);
    io.i16(s.log_last);
    io.u32(s.time_a);
    io.u32(s.log_newest);
    io.u8(s.byte_a);
    io.u8(s.byte_b);
    // Ten 16-bit values, 20 bytes, with the alarms last.
    for (int16_t *v : {&s.rh, &s.t_air, &s.value_x, &s.t_heater, &s.t_cooler, &s.t_aux1, &s.t_aux2,
                       &s.t_aux3, &s.t_aux4, &s.alarms})
        io.i16(*v);
    io.u8(s.humidifying);
}

} // namespace

int vqxs_zt620d_state_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt62x_state_serialize<zt620d_state_t>(pb, mode, record, size, zt620d_state_fields);
}

int vqxs_zt620d_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt62x_data_serialize<zt620d_data_t>(pb, mode, record, size, zt620d_state_fields);
}

int vqxs_zt620d_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size) {
    return zt62x_settings_serialize<zt620d_settings_t>(
        pb, mode, record, version, size, [](zt62x_fields &io, zt620d_settings_t &r, int32_t) {
            // A field added to the settings needs a row in the table, not a change here.
            zt620_rows_fields(io, zt620d_settings_rows, zt620d_settings_row_count, &r);
        });
}
