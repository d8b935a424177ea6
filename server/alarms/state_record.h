// Field-by-field writer and reader of the alarm manager's fixed state-file records (the active
// alarms' files and the pending notices' file): little-endian numbers, texts in fields of a
// fixed size (cut to the field less one byte, the rest zeros; read up to the first zero). The
// caller sizes the buffer by the record's layout.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/byteorder.h"

struct vqxs_alarm_record_writer {
    uint8_t *p;
    void u8(uint8_t v) { *p++ = v; }
    void u16(uint16_t v) {
        vqx::put_le16(p, v);
        p += 2;
    }
    void u32(uint32_t v) {
        vqx::put_le32(p, v);
        p += 4;
    }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        vqx::put_le64(p, bits);
        p += 8;
    }
    void text(const char *s, size_t field) {
        size_t n = strnlen(s, field - 1);
        std::memcpy(p, s, n);
        std::memset(p + n, 0, field - n);
        p += field;
    }
};

struct vqxs_alarm_record_reader {
    const uint8_t *p;
    uint8_t u8() { return *p++; }
    uint16_t u16() {
        uint16_t v = vqx::get_le16(p);
        p += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t v = vqx::get_le32(p);
        p += 4;
        return v;
    }
    double f64() {
        uint64_t bits = vqx::get_le64(p);
        p += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void text(char *out, size_t field) {
        size_t n = strnlen(reinterpret_cast<const char *>(p), field - 1);
        std::memcpy(out, p, n);
        out[n] = '\0';
        p += field;
    }
};
