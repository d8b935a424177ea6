// The ZT620E record codecs.
#include "records/zt620e_record.h"

#include "records/zt62x_fields.h"

namespace {

// Lists the ZT620E state and settings field by field, each list serving sizing, encoding and
// decoding. The state list is used both alone and within the current data.
void zt620e_state_fields(zt62x_fields &io, zt620e_state_t &s) {
    io.u32(s.clock);
    io.i16(s.log_first);
    io.i16(s.log_last);
    io.u32(s.value1);
    io.u32(s.log_newest);
    io.u8(s.byte1);
    io.u16s(s.values3_15);
    // The call order is the wire order, not the numbers in the names: bytes2_6 travels between
    // values3_15 and values16_26.
    io.u8s(s.bytes2_6);
    io.u16s(s.values16_26);
    io.i16s(s.values27_29);
    io.u16s(s.values30_31);
    io.u8s(s.bytes7_28);
    io.u8(s.flags);
    io.u8s(s.groups);
    io.i16s(s.values32_34);
    io.u8s(s.bytes29_30);
    io.i16s(s.values35_65);
    io.u16(s.value66);
}

void zt620e_settings_fields(zt62x_fields &io, zt620e_settings_t &s, int32_t) {
    io.u8s(s.bytes1_6);
    io.u16s(s.values1_10);
    io.i16s(s.values11_13);
    io.u8s(s.bytes7_11);
    // From here on the fields follow the same pattern as the state from its flags on, except for
    // the state's closing value66.
    io.u8(s.flags);
    io.u8s(s.groups);
    io.i16s(s.values14_16);
    io.u8s(s.bytes12_13);
    io.i16s(s.values17_47);
}

} // namespace

int vqxs_zt620e_state_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return zt62x_state_serialize<zt620e_state_t>(pb, mode, record, size, zt620e_state_fields);
}

int vqxs_zt620e_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // The identification and three trailing fields add 19 bytes to the state's 195, which gives
    // 214.
    return zt62x_data_serialize<zt620e_data_t>(pb, mode, record, size, zt620e_state_fields);
}

int vqxs_zt620e_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size) {
    return zt62x_settings_serialize<zt620e_settings_t>(pb, mode, record, version, size,
                                                       zt620e_settings_fields);
}
