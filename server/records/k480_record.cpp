// The K480 current-data record codec: the kind, then the reading's fields one by one.
#include "records/k480_record.h"

#include <cstring>

#include "common/sys/error.h"
#include "records/record_fields.h"

namespace {

// Runs the field functions of one record in order; the first failure stops the rest.
struct k480rec_io : record_fields {
    template <typename... B> void flags(B &...bytes) { (u8(bytes), ...); }
    void trailer(k480_trailer_t &t) {
        u8(t.state);
        u8(t.byte1);
        u32(t.word1);
        u32(t.word2);
        u8(t.byte2);
    }
};

// The reading of one kind, in the field order of k480_data_t.
void k480rec_reading(k480rec_io &io, k480_data_t &d) {
    switch (d.kind) {
    case 2:
    case 18: {
        k480_kind2_t &r = d.k2;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d);
        io.i16(r.value);
        break;
    }
    case 3: {
        k480_kind3_t &r = d.k3;
        io.u16(r.serial);
        io.flags(r.a, r.b);
        io.i32(r.temperature);
        break;
    }
    case 4: {
        k480_kind4_t &r = d.k4;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c);
        io.i32(r.temperature1);
        io.i32(r.temperature2);
        break;
    }
    case 5:
    case 6:
    case 24: {
        k480_kind5_t &r = d.k5;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c);
        io.u16(r.value1);
        io.i32(r.value2);
        break;
    }
    case 7: {
        k480_kind7_t &r = d.k7;
        io.u16(r.serial);
        io.flags(r.a, r.b);
        io.i16(r.temperature);
        break;
    }
    case 8: {
        k480_kind8_t &r = d.k8;
        io.u16(r.serial);
        io.i32(r.temperature);
        io.flags(r.a, r.b, r.c);
        break;
    }
    case 9: {
        k480_kind9_t &r = d.k9;
        io.u16(r.serial);
        io.flags(r.a, r.six_char);
        for (uint8_t &s : r.state)
            io.u8(s);
        for (int16_t &v : r.value)
            io.i16(v);
        io.u8(r.avg_state);
        io.i16(r.avg_value);
        break;
    }
    case 10: {
        k480_kind10_t &r = d.k10;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d);
        io.u16(r.pressure);
        io.u16(r.humidity);
        io.i16(r.temperature);
        break;
    }
    case 11: {
        k480_kind11_t &r = d.k11;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d);
        io.i16(r.value);
        break;
    }
    case 12: {
        k480_kind12_t &r = d.k12;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c);
        io.u16(r.direction);
        io.u16(r.speed);
        break;
    }
    case 13: {
        k480_kind13_t &r = d.k13;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e, r.f, r.g);
        io.u16(r.value1);
        io.i16(r.value2);
        io.i16(r.value3);
        io.i16(r.value4);
        io.i16(r.value5);
        io.i16(r.value6);
        break;
    }
    case 14: {
        k480_kind14_t &r = d.k14;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e, r.f, r.g);
        io.u16(r.value1);
        io.u16(r.value2);
        io.i16(r.value3);
        io.i16(r.value4);
        break;
    }
    case 15: {
        k480_kind15_t &r = d.k15;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e);
        io.i16(r.value1);
        io.u16(r.value2);
        io.trailer(r.trailer);
        break;
    }
    case 16:
    case 17: {
        k480_kind16_t &r = d.k16;
        io.u16(r.serial);
        io.u8(r.flags);
        io.i16(r.value1);
        io.i16(r.value2);
        break;
    }
    case 19: {
        k480_kind19_t &r = d.k19;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.present1, r.present2, r.range1, r.range2);
        io.i16(r.value1);
        io.i16(r.value2);
        break;
    }
    case 20: {
        k480_kind20_t &r = d.k20;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.range);
        io.i16(r.value);
        break;
    }
    case 21: {
        k480_kind21_t &r = d.k21;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c);
        io.u16(r.value);
        break;
    }
    case 22: {
        k480_kind22_t &r = d.k22;
        io.u16(r.serial);
        io.flags(r.a, r.b);
        io.i16(r.value);
        break;
    }
    case 23: {
        k480_kind23_t &r = d.k23;
        io.u16(r.serial);
        io.flags(r.range, r.a, r.b, r.c);
        io.i16(r.value);
        break;
    }
    case 25: {
        k480_kind25_t &r = d.k25;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e);
        io.i32(r.temperature);
        break;
    }
    case 26: {
        k480_kind26_t &r = d.k26;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c);
        io.i32(r.value1);
        io.i32(r.value2);
        io.u16(r.value3);
        break;
    }
    case 27: {
        k480_kind27_t &r = d.k27;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e);
        io.i32(r.value1);
        io.i32(r.value2);
        break;
    }
    case 28: {
        k480_kind28_t &r = d.k28;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e);
        io.i16(r.value1);
        io.u16(r.value2);
        io.u32(r.value3);
        io.trailer(r.trailer);
        break;
    }
    case 29: {
        k480_kind29_t &r = d.k29;
        io.u16(r.serial);
        io.u8(r.status);
        io.u16(r.value1);
        io.u16(r.value2);
        io.u16(r.value3);
        break;
    }
    case 30: {
        k480_kind30_t &r = d.k30;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h, r.i, r.j, r.k, r.l, r.m, r.n, r.o);
        io.u16(r.value1);
        io.u16(r.value2);
        io.u16(r.value3);
        io.u32(r.value4);
        break;
    }
    case 31: {
        k480_kind31_t &r = d.k31;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e, r.f);
        io.u16(r.value1);
        io.u16(r.value2);
        break;
    }
    case 32: {
        k480_kind32_t &r = d.k32;
        io.u16(r.serial);
        io.u8(r.status);
        io.i32(r.value1);
        io.i16(r.value2);
        break;
    }
    case 33: {
        k480_kind33_t &r = d.k33;
        io.u16(r.serial);
        io.flags(r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h);
        io.u16(r.value);
        io.u16(r.threshold1);
        io.u16(r.threshold2);
        io.u32(r.latch_time);
        io.flags(r.latched_g, r.latched_h);
        io.u16(r.latched_value);
        break;
    }
    default: // 0 no reading, 1 not recognised: the kind alone
        break;
    }
}

} // namespace

int vqxs_k480_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (version < 1 || version > VQXS_K480_RECORD_VERSION) return SYS_ERROR_INVALID_PARAMETER;
    auto *data = static_cast<k480_data_t *>(record);
    k480rec_io io{{pb, mode, size}};
    if (mode == PBUF_MODE_DECODE) {
        std::memset(data, 0, sizeof *data);
        io.u32(data->kind);
        if (io.rc != 0) return io.rc;
        if (data->kind > K480_KIND_LAST) {
            data->kind = 0;
            return SYS_ERROR_INVALID_DATA;
        }
    } else {
        if (data->kind > K480_KIND_LAST) return SYS_ERROR_INVALID_DATA;
        io.u32(data->kind);
    }
    k480rec_reading(io, *data);
    // A record cut short is not half a reading.
    if (io.rc != 0 && mode == PBUF_MODE_DECODE) std::memset(data, 0, sizeof *data);
    return io.rc;
}

int vqxs_k480_serialize_kind_reading(pbuf_t *pb, int mode, void *reading, int32_t,
                                     uint32_t *size) {
    auto *r = static_cast<k480_kind20_t *>(reading);
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int first = 0;
    auto keep = [&first](int rc) {
        if (first == 0) first = rc;
    };
    keep(pbuf_field_u16(pb, mode, &r->serial, size));
    keep(pbuf_field_u8b(pb, mode, &r->b, size));
    keep(pbuf_field_u8b(pb, mode, &r->c, size));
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
