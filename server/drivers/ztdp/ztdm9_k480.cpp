// Compact sensor readings of the ZTDM9 values block as K480 readings.
#include "common/sys/error.h"
#include "ztdp/ztdm9_k480.h"

#include <cstddef>
#include <cstring>

namespace {

// Where a kind keeps its flags and values inside k480_data_t (offsets from the record's start).
struct ztdm9_k480_field {
    uint16_t offset;
    uint8_t width; // 1, 2 or 4
};

struct ztdm9_k480_shape {
    uint32_t kind;
    uint8_t flag_count;
    ztdm9_k480_field flags[15];
    uint8_t value_count;
    ztdm9_k480_field values[8];
};

#define ZK_F(member) {uint16_t(offsetof(k480_data_t, member)), 1}
#define ZK_V(member) {uint16_t(offsetof(k480_data_t, member)), uint8_t(sizeof(k480_data_t::member))}

const ztdm9_k480_shape ztdm9_k480_shapes[] = {
    {6, 3, {ZK_F(k6.a), ZK_F(k6.b), ZK_F(k6.c)}, 2, {ZK_V(k6.value1), ZK_V(k6.value2)}},
    {7, 2, {ZK_F(k7.a), ZK_F(k7.b)}, 1, {ZK_V(k7.temperature)}},
    {8, 3, {ZK_F(k8.a), ZK_F(k8.b), ZK_F(k8.c)}, 1, {ZK_V(k8.temperature)}},
    {10, 4, {ZK_F(k10.a), ZK_F(k10.b), ZK_F(k10.c), ZK_F(k10.d)}, 3,
     {ZK_V(k10.pressure), ZK_V(k10.humidity), ZK_V(k10.temperature)}},
    {11, 4, {ZK_F(k11.a), ZK_F(k11.b), ZK_F(k11.c), ZK_F(k11.d)}, 1, {ZK_V(k11.value)}},
    {12, 3, {ZK_F(k12.a), ZK_F(k12.b), ZK_F(k12.c)}, 2, {ZK_V(k12.direction), ZK_V(k12.speed)}},
    {13, 7, {ZK_F(k13.a), ZK_F(k13.b), ZK_F(k13.c), ZK_F(k13.d), ZK_F(k13.e), ZK_F(k13.f), ZK_F(k13.g)}, 6,
     {ZK_V(k13.value1), ZK_V(k13.value2), ZK_V(k13.value3), ZK_V(k13.value4), ZK_V(k13.value5), ZK_V(k13.value6)}},
    {14, 7, {ZK_F(k14.a), ZK_F(k14.b), ZK_F(k14.c), ZK_F(k14.d), ZK_F(k14.e), ZK_F(k14.f), ZK_F(k14.g)}, 4,
     {ZK_V(k14.value1), ZK_V(k14.value2), ZK_V(k14.value3), ZK_V(k14.value4)}},
    {15, 5, {ZK_F(k15.a), ZK_F(k15.b), ZK_F(k15.c), ZK_F(k15.d), ZK_F(k15.e)}, 2,
     {ZK_V(k15.value1), ZK_V(k15.value2)}},
    {16, 0, {}, 2, {ZK_V(k16.value1), ZK_V(k16.value2)}},
    {17, 0, {}, 2, {ZK_V(k17.value1), ZK_V(k17.value2)}},
    {18, 4, {ZK_F(k18.a), ZK_F(k18.b), ZK_F(k18.c), ZK_F(k18.d)}, 1, {ZK_V(k18.value)}},
    {19, 8, {ZK_F(k19.a), ZK_F(k19.b), ZK_F(k19.c), ZK_F(k19.d), ZK_F(k19.present1), ZK_F(k19.present2)}, 2,
     {ZK_V(k19.value1), ZK_V(k19.value2)}},
    {20, 4, {ZK_F(k20.a), ZK_F(k20.b), ZK_F(k20.c), ZK_F(k20.d)}, 1, {ZK_V(k20.value)}},
    {21, 3, {ZK_F(k21.a), ZK_F(k21.b), ZK_F(k21.c)}, 1, {ZK_V(k21.value)}},
    {22, 2, {ZK_F(k22.a), ZK_F(k22.b)}, 1, {ZK_V(k22.value)}},
    {23, 3, {ZK_F(k23.a), ZK_F(k23.b), ZK_F(k23.c)}, 1, {ZK_V(k23.value)}},
    {24, 3, {ZK_F(k24.a), ZK_F(k24.b), ZK_F(k24.c)}, 2, {ZK_V(k24.value1), ZK_V(k24.value2)}},
    {25, 5, {ZK_F(k25.a), ZK_F(k25.b), ZK_F(k25.c), ZK_F(k25.d), ZK_F(k25.e)}, 1, {ZK_V(k25.temperature)}},
    {26, 3, {ZK_F(k26.a), ZK_F(k26.b), ZK_F(k26.c)}, 3, {ZK_V(k26.value1), ZK_V(k26.value2), ZK_V(k26.value3)}},
    {27, 5, {ZK_F(k27.a), ZK_F(k27.b), ZK_F(k27.c), ZK_F(k27.d), ZK_F(k27.e)}, 2,
     {ZK_V(k27.value1), ZK_V(k27.value2)}},
    {28, 5, {ZK_F(k28.a), ZK_F(k28.b), ZK_F(k28.c), ZK_F(k28.d), ZK_F(k28.e)}, 3,
     {ZK_V(k28.value1), ZK_V(k28.value2), ZK_V(k28.value3)}},
    {29, 0, {}, 2, {ZK_V(k29.value2), ZK_V(k29.value3)}},
    {30, 15, {ZK_F(k30.a), ZK_F(k30.b), ZK_F(k30.c), ZK_F(k30.d), ZK_F(k30.e), ZK_F(k30.f), ZK_F(k30.g),
              ZK_F(k30.h), ZK_F(k30.i), ZK_F(k30.j), ZK_F(k30.k), ZK_F(k30.l), ZK_F(k30.m), ZK_F(k30.n),
              ZK_F(k30.o)}, 5,
     {ZK_V(k30.value1), ZK_V(k30.value2), ZK_V(k30.value3), ZK_V(k30.value4), {0, 0}}},
    {31, 6, {ZK_F(k31.a), ZK_F(k31.b), ZK_F(k31.c), ZK_F(k31.d), ZK_F(k31.e), ZK_F(k31.f)}, 2,
     {ZK_V(k31.value1), ZK_V(k31.value2)}},
    {32, 0, {}, 2, {ZK_V(k32.value1), ZK_V(k32.value2)}},
};

#undef ZK_F
#undef ZK_V

void ztdm9_k480_store(uint8_t *base, ztdm9_k480_field f, int32_t v) {
    if (f.width == 1) {
        uint8_t b = uint8_t(v);
        std::memcpy(base + f.offset, &b, 1);
    } else if (f.width == 2) {
        uint16_t w = uint16_t(v);
        std::memcpy(base + f.offset, &w, 2);
    } else if (f.width == 4) {
        std::memcpy(base + f.offset, &v, 4);
    }
}

} // namespace

int ztdm9_sensor_to_k480(const ztdm9_sensor_t *sensor, k480_data_t *out) {
    std::memset(out, 0, sizeof *out);
    if (sensor->kind <= 1) {
        out->kind = sensor->kind;
        return 0;
    }
    out->kind = sensor->kind;
    out->serial = sensor->serial;
    uint32_t bits = 0;
    for (uint32_t i = 0; i < sensor->status_count && i < 4; i++) bits |= uint32_t(sensor->status[i]) << (8 * i);
    auto *base = reinterpret_cast<uint8_t *>(out);
    if (sensor->kind == 9) { // eight temperatures and their average, states from the flags
        k480_kind9_t &k = out->k9;
        k.a = uint8_t(bits & 1);
        for (uint32_t i = 0; i < 8; i++) {
            k.state[i] = i < sensor->value_count ? K480_CH_VALID : K480_CH_ABSENT;
            k.value[i] = i < sensor->value_count ? int16_t(sensor->values[i]) : 0;
        }
        k.avg_state = K480_CH_ABSENT;
        return 0;
    }
    if (sensor->kind == 16 || sensor->kind == 17) out->k16.flags = uint8_t(bits & 0x1F);
    if (sensor->kind == 29) out->k29.status = uint8_t(bits);
    if (sensor->kind == 32) out->k32.status = uint8_t(bits);
    for (const ztdm9_k480_shape &s : ztdm9_k480_shapes) {
        if (s.kind != sensor->kind) continue;
        for (uint32_t i = 0; i < s.flag_count && i < 15; i++)
            if (s.flags[i].width) ztdm9_k480_store(base, s.flags[i], (bits >> i) & 1);
        for (uint32_t i = 0; i < s.value_count && i < sensor->value_count; i++)
            if (s.values[i].width) ztdm9_k480_store(base, s.values[i], sensor->values[i]);
        return 0;
    }
    return SYS_ERROR_INVALID_DATA;
}
