// The air-flow calibration stand's record.
#include "records/cal_aero_record.h"

#include <cstring>
#include <new>

#include "common/sys/error.h"
#include "records/record_fields.h"

namespace {

// What the buffer's decoders answer for bytes that do not make a record.
constexpr int cal_aero_bad_data = 0x20000002;
// Encoded bytes of a list entry.
constexpr uint32_t cal_aero_point_wire = 16;
// Reference, raw and temperature take 12 bytes and the flag 1; version 2 adds 4 for the pressure.
// This must match aero_entry_fields, since the count check divides by it.
uint32_t cal_aero_entry_wire(int32_t version) {
    return version >= 2 ? 17 : 13;
}

// Adds the version and a few steps to the shared field helper. The steps here do nothing once rc
// is set, so calls can be chained and the first error survives.
struct aero_fields : record_fields {
    int32_t version;
    void f32(float &v) {
        if (rc == 0) rc = pbuf_field_float(pb, mode, &v, size);
    }
    void bytes(void *block, uint32_t count) {
        if (rc == 0) rc = pbuf_field_bytes(pb, mode, block, count, size);
    }
    void fail(int code) {
        if (rc == 0) rc = code;
    }
    // Gives 0 when the cursor is at or past the end, where the unsigned subtraction would
    // otherwise wrap.
    uint32_t left() const { return pb != nullptr && pb->length > pb->cursor ? pb->length - pb->cursor : 0; }
};

void aero_var_fields(aero_fields &io, cal_aero_var_t &v) {
    // The status byte is not sent, so it decodes as 0, and value bytes that the wire does not fill
    // are 0 too.
    if (io.mode == PBUF_MODE_DECODE) v = cal_aero_var_t{};
    uint32_t cap = sizeof v.info;
    if (io.rc == 0) io.rc = pbuf_field_string(io.pb, io.mode, v.info, &cap, io.size);
    io.flag(v.valid);
    io.u8(v.size);
    if (io.rc != 0) return;
    // The value is at most the 4 bytes the block holds.
    if (io.mode == PBUF_MODE_DECODE && v.size > sizeof v.value) return io.fail(cal_aero_bad_data);
    uint8_t *b = v.value;
    // The letter, not size, sets the width for the known types: an 'x' value takes 2 bytes on the
    // wire whatever size says.
    switch (v.info[0]) {
    case 'D':
    case 'T':
    case 's':
    case 'u': {
        // Built byte by byte, so the host's byte order does not matter: 2C 01 00 00 gives 300.
        // After encoding, the loop below puts the same bytes back.
        uint32_t x = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                     uint32_t(b[3]) << 24;
        io.u32(x);
        for (int i = 0; i < 4; ++i) b[i] = uint8_t(x >> (8 * i));
        break;
    }
    case 'b':
    case 'c':
        io.u8(b[0]);
        break;
    case 'f': {
        float f;
        // The byte block has no float alignment, so the value is copied rather than read through a
        // cast pointer.
        std::memcpy(&f, b, sizeof f);
        io.f32(f);
        std::memcpy(b, &f, sizeof f);
        break;
    }
    case 'w':
    case 'x': {
        uint16_t x = uint16_t(b[0] | b[1] << 8);
        io.u16(x);
        b[0] = uint8_t(x);
        b[1] = uint8_t(x >> 8);
        break;
    }
    default:
        // Decoding has refused sizes above 4 by now; the limit keeps an encode inside the block.
        io.bytes(b, v.size > sizeof v.value ? uint32_t(sizeof v.value) : v.size);
        break;
    }
}

// Also used for the two single references. For version 1 the pressure is skipped, so a decode
// leaves the held one in place.
void aero_entry_fields(aero_fields &io, cal_aero_entry_t &e) {
    io.u32(e.reference);
    io.u32(e.raw);
    io.i32(e.temperature);
    io.flag(e.valid);
    if (io.version >= 2) io.i32(e.pressure);
}

void aero_point_fields(aero_fields &io, cal_aero_point_t &p) {
    io.u32(p.reference);
    io.u32(p.transmitter);
    io.i32(p.difference);
    io.i32(p.uncertainty);
}

// A list: counter, count, entries. Decoding checks the count against the capacity and the
// bytes left before anything is read into the entries.
template <typename Item, size_t N, typename F>
void aero_list_fields(aero_fields &io, uint32_t &counter, uint16_t &count, Item (&items)[N],
                      uint32_t wire, F each) {
    // Saved first, because decoding overwrites counter and the comparison below needs the old
    // value.
    uint32_t held = counter;
    io.u32(counter);
    // The count travels signed: FFFF arrives as -1 and is refused.
    int16_t n = int16_t(count);
    io.i16(n);
    if (io.rc != 0) return;
    if (io.mode == PBUF_MODE_DECODE) {
        // The sign is tested before the casts. Dividing the bytes left avoids an overflowing
        // product: 100 bytes at 17 each allow 5 entries.
        if (n < 0 || size_t(n) > N || uint32_t(n) > io.left() / wire)
            return io.fail(cal_aero_bad_data);
        // Clears all N slots, also those past the new count. With an unchanged counter, old
        // entries beyond the count stay in the array.
        if (counter != held)
            for (Item &item : items) item = Item{};
        count = uint16_t(n);
    }
    uint16_t used = count > N ? uint16_t(N) : count;
    for (uint16_t i = 0; i < used && io.rc == 0; ++i) each(io, items[i]);
}

// One sequence serves sizing, encoding and decoding, so the order of calls is the wire order.
// Version 1 carries two mode errors, two references and four variable blocks; version 4 carries
// three, four and seven. A decode leaves fields its version lacks untouched.
void aero_fields_of(aero_fields &io, cal_aero_data_t &d) {
    const int32_t v = io.version;
    io.i16(d.kind);
    io.flag(d.tx_error);
    io.flag(d.fan_error);
    io.u32(d.pressure);
    io.i32(d.kfactor);
    io.flag(d.error[0]);
    io.flag(d.error[1]);
    if (v >= 2) io.flag(d.error[2]);
    io.u32(d.reference[0]);
    io.u32(d.reference[1]);
    if (v >= 2) io.u32(d.reference[2]);
    if (v >= 4) io.u32(d.reference[3]);
    io.u8(d.flow_mode);
    io.u32(d.mode_counter);
    aero_var_fields(io, d.pitot);
    aero_var_fields(io, d.pitot_zero);
    aero_var_fields(io, d.orifice);
    aero_var_fields(io, d.orifice_zero);
    if (v >= 2) {
        aero_var_fields(io, d.nozzle);
        aero_var_fields(io, d.nozzle_zero);
    }
    if (v >= 3) aero_var_fields(io, d.nozzle_static);
    aero_list_fields(io, d.points.counter, d.points.count, d.points.items, cal_aero_point_wire,
                     aero_point_fields);
    aero_entry_fields(io, d.zero_ref);
    aero_entry_fields(io, d.flow_ref);
    // These nested serializers are plain functions that know nothing of io.rc, so the guard stands
    // here.
    if (io.rc == 0) io.rc = flow_block_serialize(io.pb, io.mode, &d.tx, v, io.size);
    if (io.rc == 0) io.rc = ode2_data_serialize(io.pb, io.mode, &d.fan, v, io.size);
    aero_list_fields(io, d.entries.counter, d.entries.count, d.entries.items,
                     cal_aero_entry_wire(v), aero_entry_fields);
}

} // namespace

int cal_aero_var_serialize(pbuf_t *pb, int mode, cal_aero_var_t *var, uint32_t *size) {
    if (var == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    cal_aero_var_t copy = *var;
    aero_fields io{{pb, mode, size}, VQXS_CAL_AERO_RECORD_VERSION};
    aero_var_fields(io, copy);
    // Only a complete decode reaches the caller's variable.
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *var = copy;
    return io.rc;
}

int vqxs_cal_aero_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<cal_aero_data_t *>(record);
    aero_fields io{{pb, mode, size}, version};
    if (mode != PBUF_MODE_DECODE) {
        aero_fields_of(io, *r);
        return io.rc;
    }
    // The record is too large for the stack of every thread that decodes it.
    auto *copy = new (std::nothrow) cal_aero_data_t(*r);
    if (copy == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    // The copy starts from the held record: the lists compare against its counters, and fields
    // that an older version lacks keep their values.
    aero_fields_of(io, *copy);
    if (io.rc == 0) *r = *copy;
    delete copy;
    return io.rc;
}
