// The field runner the ZT620 record codecs (models A to E) list their fields through, in
// the packet buffer's three modes, with the two ways the records treat data that ends early:
//  - tolerant (current data and state): a field the remaining bytes cannot fill keeps its
//    value and the next field is still tried, as the clients of every format version expect;
//  - strict (records a client sends to be written to a controller): the first field that fails
//    stops the rest and its error is the result.
// Header only, no state beyond one pass; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"
#include "common/sys/error.h"
#include "records/zt620a_record.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt620c.h"

struct zt62x_fields {
    pbuf_t *pb;
    int mode;
    uint32_t *size;
    bool strict;
    int rc = 0; // the first field's error

    void run(int r) {
        if (r != 0 && rc == 0) rc = r;
    }
    bool stopped() const { return strict && rc != 0; }

    void u8(uint8_t &v) {
        if (!stopped()) run(pbuf_field_u8b(pb, mode, &v, size));
    }
    void i8(int8_t &v) {
        if (!stopped()) run(pbuf_field_i8(pb, mode, &v, size));
    }
    // A 32-bit field that holds a byte: one byte in the client form.
    void byte32(uint32_t &v) {
        if (!stopped()) run(pbuf_field_u8(pb, mode, &v, size));
    }
    void u16(uint16_t &v) {
        if (!stopped()) run(pbuf_field_u16(pb, mode, &v, size));
    }
    void i16(int16_t &v) {
        if (!stopped()) run(pbuf_field_i16(pb, mode, &v, size));
    }
    void u32(uint32_t &v) {
        if (!stopped()) run(pbuf_field_u32(pb, mode, &v, size));
    }
    template <size_t N> void u8s(uint8_t (&a)[N]) {
        for (uint8_t &v : a)
            u8(v);
    }
    template <size_t N> void u16s(uint16_t (&a)[N]) {
        for (uint16_t &v : a)
            u16(v);
    }
    template <size_t N> void i16s(int16_t (&a)[N]) {
        for (int16_t &v : a)
            i16(v);
    }
    template <size_t N> void byte32s(uint32_t (&a)[N]) {
        for (uint32_t &v : a)
            byte32(v);
    }
    void f32(float &v) {
        if (!stopped()) run(pbuf_field_float(pb, mode, &v, size));
    }
    // A value that travels as one byte in a wider field.
    template <typename T> void low_byte(T &v) {
        uint8_t b = uint8_t(v);
        u8(b);
        if (mode == PBUF_MODE_DECODE) v = b;
    }
    // A 24-bit number as three bytes, bits 0-7 first.
    void three_bytes(uint32_t &v) {
        uint8_t b[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
        u8s(b);
        if (mode == PBUF_MODE_DECODE) v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
    }
    // A zero byte the form carries (read and dropped on decode).
    void filler8() {
        uint8_t z = 0;
        u8(z);
    }
    // A fixed word the form carries (read and dropped on decode).
    void word(uint16_t sent) {
        uint16_t w = sent;
        u16(w);
    }
    // The identification every current-data record starts with (15 bytes), through its own
    // codec.
    void ident(zt62x_ident_t &id) {
        if (!stopped()) run(vqxs_zt62x_ident_serialize(pb, mode, &id, 0, size));
    }
};

// The fields of a settings record described by rows (zt620c.h), in row order: 8-, 16- and
// 32-bit fields at their widths, a 32-bit field holding a byte as one byte.
void zt620_rows_fields(zt62x_fields &io, const zt620_setting_row_t *rows, size_t count,
                       void *record);

// Decodes a record a client sends strictly: into a copy, which replaces the record only when
// every field was there, so a cut record changes nothing. `codec` lists the fields through a
// zt62x_fields runner.
template <typename T, typename F>
int zt62x_decode_strict(pbuf_t *pb, T *record, int32_t version, F codec) {
    T copy = *record;
    zt62x_fields io{pb, PBUF_MODE_DECODE, nullptr, true};
    codec(io, copy, version);
    if (io.rc != 0) return io.rc;
    *record = copy;
    return 0;
}

// A state record (tolerant: a decode keeps what arrived and answers 0) through `fields`.
template <typename State, typename F>
int zt62x_state_serialize(pbuf_t *pb, int mode, void *record, uint32_t *size, F fields) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    zt62x_fields io{pb, mode, size, false};
    fields(io, *static_cast<State *>(record));
    return mode == PBUF_MODE_DECODE ? 0 : io.rc;
}

// The current-data record of the ZT620D and ZT620E (tolerant like their state): the
// identification, the state through `state_fields`, auto_log_read, auto_sync_clock and
// log_position; the bus address and its conflict stay on the server.
template <typename Data, typename F>
int zt62x_data_serialize(pbuf_t *pb, int mode, void *record, uint32_t *size, F state_fields) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto &d = *static_cast<Data *>(record);
    zt62x_fields io{pb, mode, size, false};
    io.ident(d.ident);
    state_fields(io, d.state);
    io.i8(d.auto_log_read);
    io.i8(d.auto_sync_clock);
    io.i16(d.log_position);
    return mode == PBUF_MODE_DECODE ? 0 : io.rc;
}

// A settings record a client sends: decoded strictly (zt62x_decode_strict), encoded and sized
// through the same `fields`.
template <typename Settings, typename F>
int zt62x_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size,
                             F fields) {
    auto *s = static_cast<Settings *>(record);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (mode == PBUF_MODE_DECODE) return zt62x_decode_strict(pb, s, version, fields);
    zt62x_fields io{pb, mode, size, true};
    fields(io, *s, version);
    return io.rc;
}
