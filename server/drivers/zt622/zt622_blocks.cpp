// The ZT622's wire blocks into its records.
#include "zt622/zt622_blocks.h"

#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"

namespace {

int16_t be16s(const uint8_t *p) {
    return int16_t(vqx::get_be16(p));
}

void text_field(char *out, const uint8_t *wire) {
    std::memcpy(out, wire, ZT622_NAME_SIZE);
    out[ZT622_NAME_SIZE] = '\0';
}

void channel_decode(const uint8_t *types, const uint8_t *a, const uint8_t *b, int i,
                    zt622_channel_t *out) {
    out->type = uint8_t(types[i] & 0x3f);
    out->bit7 = uint8_t((types[i] >> 7) & 1);
    out->bit6 = uint8_t((types[i] >> 6) & 1);
    out->value_a = a[i];
    out->value_b = b[i];
}

void fill16(int16_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = ZT622_NO_VALUE16;
}

void module_flags(const zt622_component_t &c, bool io, uint8_t *present, uint8_t *active) {
    *present = uint8_t(io ? c.b[5] != 0 : (c.b[0] != 0 && c.b[5] != 0));
    *active = uint8_t(*present && !(c.b[5] != 0 && c.b[1] == c.b[3]));
}

} // namespace

int zt622_identity_decode(const uint8_t *object, size_t length, zt622_identity_t *out,
                          char *variant) {
    if (object == nullptr || out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (length != 31 && length != 80) return SYS_ERROR_INVALID_DATA;
    zt622_identity_t id{};
    id.number1 = vqx::get_be32(object);
    id.number2 = vqx::get_be32(object + 4);
    std::memcpy(id.raw8, object + 8, 4);
    std::memcpy(id.raw12, object + 12, 2);
    if (length == 31) {
        std::memcpy(id.main.version_a, object + 14, 8);
        std::memcpy(id.main.version_b, object + 22, 8);
        const uint8_t level = object[30];
        const uint8_t tail[6] = {0, 34, 1, level, level, level};
        std::memcpy(id.main.b, tail, 6);
    } else {
        std::memcpy(&id.main, object + 14, sizeof id.main);
        std::memcpy(&id.fd, object + 36, sizeof id.fd);
        std::memcpy(&id.io, object + 58, sizeof id.io);
        module_flags(id.fd, false, &id.fd_present, &id.fd_active);
        module_flags(id.io, true, &id.io_present, &id.io_active);
    }
    const uint8_t level = zt622_identity_level(&id);
    char v = 0;
    if (level == 0) {
        id.support = ZT622_LEVEL_NOT_GIVEN;
    } else if (level > ZT622_LEVEL_MAX) {
        id.support = ZT622_LEVEL_TOO_NEW;
    } else {
        id.support = ZT622_SUPPORTED;
        if (level == 1) {
            // Version record B: major, minor, patch, ...
            if (id.main.version_b[0] != 1 || id.main.version_b[1] != 0) return SYS_ERROR_INVALID_DATA;
            v = id.main.version_b[2] <= 16 ? 'g' : 'h';
        }
    }
    *out = id;
    if (variant != nullptr) *variant = v;
    return 0;
}

uint32_t zt622_status_size(uint32_t level) {
    struct row {
        uint32_t last_level;
        uint32_t size;
    };
    static const row rows[] = {{5, 73},   {8, 75},   {9, 76},   {11, 79},  {13, 80},
                               {14, 83},  {15, 89},  {17, 94},  {19, 104}, {20, 105},
                               {21, 195}, {22, 199}, {27, 203}, {29, 207}, {32, 211},
                               {33, 213}, {34, 215}};
    if (level < 5 || level > ZT622_LEVEL_MAX) return 0;
    for (const row &r : rows)
        if (level <= r.last_level) return r.size;
    return 0;
}

uint32_t zt622_block_size(uint8_t bit, uint32_t level) {
    if (level < 5 || level > ZT622_LEVEL_MAX) return 0;
    switch (bit) {
    case ZT622_BLOCK_STATUS:
        return zt622_status_size(level);
    case ZT622_BLOCK_EXT_STATUS:
        return level <= 20 ? 56 : 0;
    case ZT622_BLOCK_CONTROLLER:
        return level <= 26 ? 94 : 95;
    case ZT622_BLOCK_SENSORS:
        return 2 * ZT622_SENSOR_WIRE;
    case ZT622_BLOCK_IO_CONFIG:
        return level <= 22 ? 152 : level <= 25 ? 155 : 167;
    case ZT622_BLOCK_INPUTS:
        return level > 20 ? 92 : 0;
    case ZT622_BLOCK_SENSORS_2:
        return level > 20 ? 2 * ZT622_SENSOR_WIRE : 0;
    default:
        return 0;
    }
}

void zt622_status_decode(const uint8_t *w, uint32_t level, zt622_status_t *s) {
    std::memset(s, 0, sizeof *s);
    s->heat_pump_target = s->byte74 = s->byte75 = s->byte76 = s->byte80 = s->byte89 =
        ZT622_NO_VALUE8;
    s->byte102 = s->heat_pump_held = s->floor_share = s->byte115 = ZT622_NO_VALUE8;
    s->byte120 = s->byte125 = s->byte126 = s->byte145 = ZT622_NO_VALUE8;
    s->ext_byte54 = s->ext_byte55 = ZT622_NO_VALUE8;
    s->value87 = s->value90 = s->value92 = s->value105 = ZT622_NO_VALUE16;
    s->value127 = s->value129 = s->value146 = s->value148 = ZT622_NO_VALUE16;
    s->value199 = s->value201 = s->outside_rh = s->outside_t = s->value213 = ZT622_NO_VALUE16;
    s->pad0 = 0;
    fill16(s->o2, 4);
    fill16(s->aux, 7);
    fill16(s->inputs, ZT622_INPUTS);
    s->phase_time = s->time116 = s->time121 = s->cycle_time = ZT622_NO_VALUE32;
    s->v4 = uint32_t(ZT622_NO_VALUE32);
    s->value195 = uint32_t(ZT622_NO_VALUE32);

    s->clock = vqx::get_be32(w);
    s->log_first = vqx::get_be32(w + 4);
    s->log_last = vqx::get_be32(w + 8);
    s->v1 = vqx::get_be32(w + 12);
    s->v2 = vqx::get_be32(w + 16);
    s->bits_b = vqx::get_be32(w + 20);
    s->config_flags = vqx::get_be16(w + 24);
    s->status_flags_low = vqx::get_be16(w + 26);
    s->status_flags = s->status_flags_low;
    s->phase = w[28];
    uint8_t gas = w[29];
    // The internal valve counts only with a measurement asked for and no external valve open.
    if (!((gas & 0x01) != 0 && (gas & 0x08) == 0)) gas = uint8_t(gas & ~0x02);
    if (level < 18) gas = uint8_t(gas | 0x10);
    s->gas_flags = gas;
    s->co2_source = w[30];
    s->ext_inlet_source = w[31];
    s->gas_time = vqx::get_be16(w + 32);
    s->gas_co2 = be16s(w + 34);
    std::memcpy(s->outputs, w + 36, 9);
    for (int i = 0; i < 13; ++i) s->values[i] = be16s(w + 45 + 2 * i);
    s->byte71 = w[71];
    s->heat_pump_flags = w[72];
    if (level >= 6) {
        s->heat_pump_target = w[73];
        s->byte74 = w[74];
        if (level < 18) s->heat_pump_held = w[74];
    }
    if (level >= 9) s->byte75 = w[75];
    if (level >= 10) {
        s->byte76 = w[76];
        s->status_flags |= uint32_t(vqx::get_be16(w + 77)) << 16;
    }
    if (level >= 12) s->command = w[79];
    if (level >= 14) {
        s->byte80 = w[80];
        s->second_flags = vqx::get_be16(w + 81);
    }
    if (level >= 15) {
        s->v4 = vqx::get_be32(w + 83);
        s->value87 = be16s(w + 87);
    }
    if (level >= 16) {
        s->byte89 = w[89];
        s->value90 = be16s(w + 90);
        s->value92 = be16s(w + 92);
    }
    if (level >= 18) {
        for (int i = 0; i < 4; ++i) s->o2[i] = be16s(w + 94 + 2 * i);
        s->byte102 = w[102];
        s->heat_pump_held = w[103];
    }
    if (level >= 20) s->floor_share = w[104];
    if (level >= 21) {
        s->value105 = be16s(w + 105);
        s->bits_b |= uint64_t(vqx::get_be32(w + 107)) << 32;
        s->phase_time = int32_t(vqx::get_be32(w + 111));
        s->byte115 = w[115];
        s->time116 = int32_t(vqx::get_be32(w + 116));
        s->byte120 = w[120];
        s->time121 = int32_t(vqx::get_be32(w + 121));
        s->byte125 = w[125];
        s->byte126 = w[126];
        s->value127 = be16s(w + 127);
        s->value129 = be16s(w + 129);
        for (int i = 0; i < 7; ++i) s->aux[i] = be16s(w + 131 + 2 * i);
        s->byte145 = w[145];
        s->value146 = be16s(w + 146);
        s->value148 = be16s(w + 148);
        for (int i = 0; i < ZT622_INPUTS; ++i) s->inputs[i] = be16s(w + 150 + 2 * i);
        std::memcpy(s->input_kinds, w + 180, ZT622_INPUTS);
    } else {
        // The heater, cooler, aux heat exch and preheater temperatures stand for inputs 4..7.
        for (int i = 0; i < 4; ++i) s->inputs[4 + i] = s->values[6 + i];
    }
    if (level >= 22) s->value195 = vqx::get_be32(w + 195);
    if (level >= 23) {
        const int16_t a = be16s(w + 199), b = be16s(w + 201);
        s->value199 = a == ZT622_NO_VALUE16 ? a : int16_t((a + 5) / 10);
        s->value201 = b == ZT622_NO_VALUE16 ? b : int16_t((b + 5) / 10);
    }
    if (level >= 28) s->cycle_time = int32_t(vqx::get_be32(w + 203));
    if (level >= 30) {
        s->outside_rh = be16s(w + 207);
        s->outside_t = be16s(w + 209);
    }
    if (level >= 33) s->second_flags |= uint32_t(vqx::get_be16(w + 211)) << 16;
    if (level >= 34) s->value213 = be16s(w + 213);
}

void zt622_ext_status_decode(const uint8_t *w, zt622_status_t *s) {
    s->phase_time = int32_t(vqx::get_be32(w));
    s->byte115 = w[4];
    s->time116 = int32_t(vqx::get_be32(w + 5));
    s->byte120 = w[9];
    s->time121 = int32_t(vqx::get_be32(w + 10));
    s->byte125 = w[14];
    s->byte126 = w[15];
    s->value146 = be16s(w + 16);
    s->value148 = be16s(w + 18);
    for (int i = 0; i < 4; ++i) s->inputs[i] = be16s(w + 20 + 2 * i);
    for (int i = 0; i < 7; ++i) s->inputs[8 + i] = be16s(w + 28 + 2 * i);
    s->aux[0] = ZT622_NO_VALUE16;
    for (int i = 0; i < 6; ++i) s->aux[1 + i] = be16s(w + 42 + 2 * i);
    s->ext_byte54 = w[54];
    s->ext_byte55 = w[55];
    const uint16_t cfg = s->config_flags;
    const bool pair = w[55] == 1 && (cfg & 0x02) != 0;
    if (pair) {
        if (s->bits_b & (1u << 2)) s->bits_b |= 1u << 22;
        if (s->bits_b & (1u << 5)) s->bits_b |= 1u << 23;
    }
    s->bits_b |= ((s->bits_b >> 8) & 0x0f) << 24;
    // Input kinds from the configuration flags.
    std::memset(s->input_kinds, 0, ZT622_INPUTS);
    if (cfg & 0x0001) {
        s->input_kinds[0] = 1;
        s->input_kinds[1] = 2;
    }
    if (cfg & 0x0002) {
        s->input_kinds[2] = pair ? 3 : 1;
        s->input_kinds[3] = pair ? 4 : 2;
    }
    if (cfg & 0x0004) s->input_kinds[4] = 5;
    if (cfg & 0x0008) s->input_kinds[5] = 6;
    if (cfg & 0x0010) s->input_kinds[6] = 9;
    if (cfg & 0x0020) s->input_kinds[7] = 7;
    for (int i = 0; i < 6; ++i)
        if (cfg & (0x0040 << i)) s->input_kinds[8 + i] = 10;
    if (cfg & 0x1000) s->input_kinds[14] = 12;
}

void zt622_controller_decode(const uint8_t *w, uint32_t level, zt622_controller_t *c) {
    std::memset(c, 0, sizeof *c);
    c->flags = w[0];
    c->byte1 = w[1] == 0 ? 66 : w[1];
    c->address = w[2];
    text_field(c->name, w + 3);
    std::memcpy(c->bytes19, w + 19, 4);
    std::memcpy(c->fields23, w + 23, 12);
    c->byte35 = w[35];
    for (int i = 0; i < 3; ++i) text_field(c->texts[i], w + 36 + 16 * i);
    c->value84 = vqx::get_be32(w + 84);
    c->value88 = vqx::get_be16(w + 88);
    const uint16_t a = vqx::get_be16(w + 90), b = vqx::get_be16(w + 92);
    if (level >= 22)
        c->per_mille = a;
    else
        c->per_mille = a == 0 ? 0 : uint16_t(1000u * b / a);
    c->byte94 = level >= 27 ? w[94] : 64;
}

void zt62x_sensor_words(const uint8_t *w, int16_t entry[5]) {
    entry[0] = w[0];
    for (int i = 0; i < 4; ++i) entry[1 + i] = be16s(w + 1 + 2 * i);
}

zt62x_sensor_reading_t zt62x_sensor_reading(const int16_t entry[5]) {
    return {uint8_t(entry[0]), uint16_t(entry[1]), uint16_t(entry[2]), entry[3], entry[4]};
}

void zt622_sensor_decode(const uint8_t *w, zt622_sensor_t *out, int16_t *cache) {
    int16_t entry[5];
    zt62x_sensor_words(w, entry);
    out->kind = w[0];
    out->value = zt62x_sensor_reading(entry).value1;
    out->zero[0] = out->zero[1] = 0;
    if (cache != nullptr) std::memcpy(cache, entry, sizeof entry);
}

void zt622_io_config_decode(const uint8_t *w, uint32_t length, uint32_t, zt622_io_config_t *io) {
    std::memset(io, 0, sizeof *io);
    if (length < 58) return;
    std::memcpy(io->output_types, w, 8);
    io->inversion = w[8];
    io->value9 = vqx::get_be32(w + 9);
    for (int i = 0; i < 7; ++i) io->per_output16[i] = be16s(w + 13 + 2 * i);
    std::memcpy(io->per_output8, w + 27, 7);
    for (int i = 0; i < 8; ++i) channel_decode(w + 34, w + 42, w + 50, i, &io->channels[i]);
    uint32_t rest = length - 58;
    if (rest > sizeof io->rest) rest = sizeof io->rest;
    std::memcpy(io->rest, w + 58, rest);
}

void zt622_inputs_decode(const uint8_t *w, zt622_inputs_t *in) {
    std::memcpy(in->kinds, w, ZT622_INPUTS_40);
    for (int i = 0; i < ZT622_INPUTS_40; ++i) in->values[i] = be16s(w + 16 + 2 * i);
    in->value48 = be16s(w + 48);
    static const uint8_t order[9] = {50, 52, 60, 54, 62, 56, 64, 58, 66};
    for (int i = 0; i < 9; ++i) in->nine[i] = be16s(w + order[i]);
    for (int i = 0; i < 8; ++i) channel_decode(w + 68, w + 76, w + 84, i, &in->channels[i]);
}

void zt622_gas_view(const zt622_status_t *s, zt622_gas_view_t *g) {
    g->co2_source = s->co2_source;
    g->ext_inlet_source = s->ext_inlet_source;
    g->measure_time = s->gas_time;
    g->request = uint8_t(s->gas_flags & 0x01);
    g->valve_state = (s->gas_flags & 0x02) != 0 ? 1u : (s->gas_flags & 0x08) != 0 ? 2u : 0u;
    g->co2 = s->gas_co2;
    g->o2 = s->o2[0];
}
