// The K480 current-data record codec: the kind, then the reading's fields one by one as the kind
// lists them (k480_kinds.h).
#include "records/k480_record.h"

#include <cstring>

#include "common/sys/error.h"
#include "k480/k480_kinds.h"
#include "records/record_fields.h"

namespace {

// Runs the packet-buffer field of each field a kind lists (k480_kinds.h), in the listing's
// order (that of k480_data_t); the first failure stops the rest.
struct k480rec_walker : k480_every_field<k480rec_walker> {
    // The kind and the walked fields go through this one object, so a failure in either ends up in
    // the same rc, which the codec returns.
    record_fields io;

    void field(uint8_t &v) { io.u8(v); }
    void field(uint16_t &v) { io.u16(v); }
    void field(int16_t &v) { io.i16(v); }
    void field(uint32_t &v) { io.u32(v); }
    void field(int32_t &v) { io.i32(v); }
};

} // namespace

// The version is only range-checked: 1, 2 and 3 take the same path and give the same fields.
int vqxs_k480_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (version < 1 || version > VQXS_K480_RECORD_VERSION) return SYS_ERROR_INVALID_PARAMETER;
    auto *data = static_cast<k480_data_t *>(record);
    k480rec_walker walker{{}, {pb, mode, size}};
    record_fields &io = walker.io;
    if (mode == PBUF_MODE_DECODE) {
        // Fields that the new kind does not list stay zero, so nothing of an earlier reading of
        // another kind remains.
        std::memset(data, 0, sizeof *data);
        io.u32(data->kind);
        if (io.rc != 0) return io.rc;
        if (data->kind > K480_KIND_LAST) {
            // The refused number is already in the record; putting it back to 0 leaves the whole
            // record zero.
            data->kind = 0;
            return SYS_ERROR_INVALID_DATA;
        }
    } else {
        // Checked before the first field, so that an unknown kind writes nothing; a decode has to
        // read the kind before it can check it.
        if (data->kind > K480_KIND_LAST) return SYS_ERROR_INVALID_DATA;
        io.u32(data->kind);
    }
    // Kinds 0 (no reading) and 1 (not recognised) are the kind alone.
    k480_kind_walk(walker, data->kind, *data);
    // A record cut short is not half a reading.
    if (io.rc != 0 && mode == PBUF_MODE_DECODE) std::memset(data, 0, sizeof *data);
    return io.rc;
}

int vqxs_k480_serialize_kind_reading(pbuf_t *pb, int mode, void *reading, int32_t,
                                     uint32_t *size) {
    auto *r = static_cast<k480_kind20_t *>(reading);
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int first = 0;
    // Keeps the first error while the later calls still run: when b and value both fail, the
    // caller gets b's code.
    auto keep = [&first](int rc) {
        if (first == 0) first = rc;
    };
    keep(pbuf_field_u16(pb, mode, &r->serial, size));
    keep(pbuf_field_u8b(pb, mode, &r->b, size));
    keep(pbuf_field_u8b(pb, mode, &r->c, size));
    // On the wire a stands between c and d. The order of these calls is the format: 2 + 5 + 2 = 9
    // bytes.
    keep(pbuf_field_u8b(pb, mode, &r->a, size));
    keep(pbuf_field_u8b(pb, mode, &r->d, size));
    keep(pbuf_field_u8b(pb, mode, &r->range, size));
    keep(pbuf_field_i16(pb, mode, &r->value, size));
    return first;
}

int k480_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *r = static_cast<k480_setup_t *>(record);
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int rc = pbuf_field_size(pb, mode, &r->char_timeout, size);
    if (rc == 0) rc = pbuf_field_size(pb, mode, &r->packet_timeout, size);
    return rc;
}

int k480_pressure_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // The cast also holds for k480_pressure_t, whose one member is its int32_t.
    return pbuf_field_i32(pb, mode, static_cast<int32_t *>(record), size);
}

int zt702_compensation_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt702_compensation_t *>(record);
    // A decode fills the copy, and the record changes only once all four fields were read.
    // Starting from the record's own content keeps its reserved bytes, which are not among the
    // fields.
    zt702_compensation_t copy = *out;
    int rc = pbuf_field_u8b(pb, mode, &copy.use_variable, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &copy.calibration_pressure, size);
    if (rc == 0) rc = pbuf_field_i32(pb, mode, &copy.current_pressure, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, copy.variable, sizeof copy.variable, size);
    if (rc == 0) *out = copy;
    return rc;
}

int zt704_compensation_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // Here the struct goes as one block, reserved bytes included (1 + 3 + 4 + 256 = 264), so its
    // member offsets are the wire format.
    return record_raw_block(pb, mode, record, sizeof(zt704_compensation_t), size);
}

int zt652_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    auto *out = static_cast<zt652_settings_t *>(record);
    zt652_settings_t copy = *out;
    // Only the shared logging part depends on the version; the three flags follow it at every
    // version.
    int rc = vqxs_device_log_settings_serialize(pb, mode, &copy.log, version, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &copy.dew_point, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &copy.mixing_ratio, size);
    if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &copy.enthalpy, size);
    if (rc == 0) *out = copy;
    return rc;
}
