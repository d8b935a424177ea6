// Decoders of the ZTDM9 status blocks, values, compact sensor readings and data-log entries.
#include "ztdp/ztdm9_status.h"

#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "ztdp/ztdm9_wire.h"

using ztdm9_wire::field;
using ztdm9_wire::layout;
using ztdm9_wire::reader;
using namespace ztdm9_wire;

namespace {

constexpr int ztdm9_st_bad = 13;
constexpr uint32_t ztdm9_group_base[ZTDM9_GROUP_COUNT] = {0, 16, 22, 40, 44};
constexpr uint32_t ztdm9_group_size[ZTDM9_GROUP_COUNT] = {16, 6, 18, 4, 4};

int ztdm9_st_fail(const ztdm9_model_shape_t *model, const char *what) {
    sys_log_print(nullptr, 6, model && model->name ? model->name : "ztdm9", "%s", what);
    return ztdm9_st_bad;
}

ztdm9_position_t ztdm9_read_position(reader &in) {
    ztdm9_position_t p;
    p.block = in.u32();
    p.offset = in.u16();
    p.part = in.u8();
    return p;
}

// Status layout of a slot kind, without the level-dependent tail of kinds 11 and 29.
layout ztdm9_slot_status_layout(uint32_t kind) {
    switch (kind) {
    case 10: return {{F_U8, 2}, {F_U32, 4}};
    case 11:
    case 29:
        return {{F_TEXT, 3, 25}, {F_TEXT, 2, 16}, {F_U8, 3}, {F_TEXT, 1, 17}, {F_U8, 2}};
    case 15: return {{F_U8, 1}, {F_U32, 1}, {F_U8, 4}, {F_U16, 3}};
    case 16:
    case 17:
    case 20: return {{F_U32, 2}, {F_VERSION, 1}};
    case 18: // 51 bytes on the wire; the last two are kept as stored
        return {{F_U32, 2}, {F_VERSION, 1}, {F_U32, 1}, {F_U8, 3}, {F_U32, 5},
                {F_U8, 1},  {F_U32, 1},     {F_U8, 1},  {F_RAW, 0, 2}};
    case 21: return {{F_TEXT, 2, 33}, {F_U8, 3}};
    case 22: return {{F_U32, 2}, {F_VERSION, 2}};
    case 23: return {{F_U16, 2}};
    case 24:
    case 25:
    case 26: return {{F_U8, 1}};
    case 27: return {{F_U32, 2}};
    case 28: return {{F_U8, 1}, {F_TEXT, 1, 11}, {F_U32, 4}, {F_U8, 1}};
    case 30: return {{F_U16, 3}};
    default: return {};
    }
}

int ztdm9_decode_slot(uint32_t level, reader &in, ztdm9_slot_status_t *slot) {
    std::memset(slot, 0, sizeof *slot);
    slot->kind = in.u8();
    slot->second = in.u8();
    if (!in.ok) return ztdm9_st_bad;
    slot->present = 1;
    layout fields = ztdm9_slot_status_layout(slot->kind);
    size_t n = layout_size(fields);
    if (!in.need(n) || !layout_decode(fields, in.data + in.pos, n, slot->data)) return ztdm9_st_bad;
    in.pos += n;
    if (slot->kind == 11 || slot->kind == 29) {
        // From level 5: a 16-bit value, three bytes and three bytes kept as stored (8 bytes);
        // from level 29 one byte more. Older modules get the defaults.
        uint8_t *p = slot->data + n;
        uint16_t w = 0;
        uint8_t b[3] = {255, 128, 0};
        uint8_t extra[3] = {0, 0, 0};
        uint8_t last = 255;
        if (level >= 5) {
            w = in.u16();
            in.bytes(b, 3);
            in.bytes(extra, 3);
        }
        if (level >= 29) last = in.u8();
        if (!in.ok) return ztdm9_st_bad;
        std::memcpy(p, &w, 2);
        std::memcpy(p + 2, b, 3);
        std::memcpy(p + 5, extra, 3);
        p[8] = last;
        n += 9;
    }
    slot->size = uint8_t(n);
    return 0;
}

// The values of one entry by type; false when the data do not fit the type.
bool ztdm9_decode_value(uint32_t level, uint32_t type, const uint8_t *d, size_t n,
                        ztdm9_value_t *v) {
    reader in(d, n);
    switch (type) {
    case 0: return true;
    case 1: case 3: case 4: case 9: case 11: case 13: case 15: case 22: case 23: case 24: case 25:
        if (n != 2) return false;
        v->s16 = int16_t(in.u16());
        v->main = v->s16;
        break;
    case 2:
        if (ztdm9_decode_sensor(d, n, &v->sensor) != 0) return false;
        break;
    case 5:
    case 6:
        if (n != 1 || d[0] > (type == 5 ? 1 : 3)) return false;
        v->state = d[0];
        v->main = d[0];
        break;
    case 7: case 8: case 10: case 12:
        if (n != 4) return false;
        v->u32 = in.u32();
        v->main = int32_t(v->u32);
        break;
    case 32:
        if (n != 4 && !(n == 8 && level >= 31)) return false;
        if (level == 0) {
            v->counter[0] = v->counter[1] = 0;
        } else if (n == 4) {
            v->counter[0] = 0;
            v->counter[1] = in.u32();
        } else {
            v->counter[0] = in.u32();
            v->counter[1] = in.u32();
        }
        v->main = int32_t(v->counter[0]);
        break;
    case 14:
        if (n != 4) return false;
        v->pair[0] = int16_t(in.u16());
        v->pair[1] = int16_t(in.u16());
        break;
    case 17:
        if (n != 13) return false;
        for (uint32_t &w : v->triple.v) w = in.u32();
        v->triple.b = in.u8();
        break;
    case 18:
        if (n != 6) return false;
        for (int16_t &w : v->vector) w = int16_t(in.u16());
        break;
    default: return true; // accepted without a value
    }
    v->valid = 1;
    return true;
}

void ztdm9_values_clear(const ztdm9_model_shape_t *model, ztdm9_values_t *out) {
    std::memset(out, 0, sizeof *out);
    if (model && model->value_counts)
        std::memcpy(out->counts, model->value_counts, sizeof out->counts);
}

struct ztdm9_sensor_row {
    uint8_t kind;
    uint8_t status; // status bytes
    uint8_t values; // 0 = any
};

// Module sensor code → K480 kind, status byte count, value count.
constexpr ztdm9_sensor_row ztdm9_sensor_table[29] = {
    {0, 0, 0},   {1, 0, 0},   {6, 1, 2},   {7, 1, 1},   {8, 1, 1},   {24, 1, 2},
    {25, 1, 1},  {9, 2, 0},   {26, 1, 3},  {27, 1, 2},  {10, 1, 3},  {11, 1, 1},
    {12, 1, 2},  {13, 1, 6},  {14, 1, 4},  {15, 1, 2},  {16, 1, 2},  {17, 1, 2},
    {18, 1, 1},  {19, 2, 0},  {20, 1, 1},  {21, 1, 1},  {22, 1, 1},  {23, 1, 1},
    {28, 1, 3},  {29, 1, 2},  {30, 4, 5},  {31, 2, 2},  {32, 1, 2},
};

const char *const ztdm9_sensor_events[] = {"sensor ready", "sensor lost"};
const char *const ztdm9_gps_events[] = {"init",         "error",    "fix acquired", "fix lost",
                                        "PPS acquired", "PPS lost", "UTC acquired", "UTC lost"};
const char *const ztdm9_gsm_events[] = {
    "init",           "error",         "network connected",        "network lost",
    "GPRS connected", "GPRS lost",     "SMS sent",                 "SMS failed",
    "SMS expired",    "GSM registration timeout", "GPRS registration timeout",
    "data link timeout", "data transfer timeout"};

} // namespace

ztdm9_version_t ztdm9_version_from_wire(const uint8_t *p) {
    ztdm9_version_t v;
    v.major = p[0];
    v.minor = p[1];
    v.patch = p[2];
    v.build = p[3];
    v.year = uint16_t(p[4] << 8 | p[5]);
    v.month = p[6];
    v.day = p[7];
    return v;
}

bool ztdm9_version_valid(const ztdm9_version_t *v) {
    return v && v->year >= 1970 && v->year <= 2099 && v->month >= 1 && v->month <= 12 &&
           v->day >= 1 && v->day <= 31;
}

void ztdm9_version_text(const ztdm9_version_t *v, char *out, size_t size) {
    if (v->build == 0)
        snprintf(out, size, "%u.%u.%u / %04u-%02u-%02u", v->major, v->minor, v->patch, v->year,
                 v->month, v->day);
    else
        snprintf(out, size, "%u.%u.%u-b%u / %04u-%02u-%02u", v->major, v->minor, v->patch,
                 v->build, v->year, v->month, v->day);
}

size_t ztdm9_slot_status_size(uint32_t kind, uint32_t level) {
    size_t n = layout_size(ztdm9_slot_status_layout(kind));
    if (kind == 11 || kind == 29) n += (level >= 5 ? 8 : 0) + (level >= 29 ? 1 : 0);
    return n;
}

int ztdm9_decode_sensor(const uint8_t *data, size_t size, ztdm9_sensor_t *out) {
    std::memset(out, 0, sizeof *out);
    if (size < 1 || data[0] > 28) return ztdm9_st_bad;
    const ztdm9_sensor_row &row = ztdm9_sensor_table[data[0]];
    out->code = data[0];
    out->kind = row.kind;
    if (data[0] <= 1) return size == 1 ? 0 : ztdm9_st_bad;
    if (size < 4) return ztdm9_st_bad;
    uint32_t encoding = data[1] >> 6;
    uint32_t status = ((data[1] >> 3) & 3) + 1;
    uint32_t values = (data[1] & 7) + 1;
    if (encoding > 2 || status != row.status || (row.values != 0 && values != row.values))
        return ztdm9_st_bad;
    size_t need = 4 + status + (encoding == 1 ? 1 : 0) + values * (encoding == 2 ? 3 : 2);
    if (size != need) return ztdm9_st_bad;
    reader in(data + 2, size - 2);
    out->serial = in.u16();
    out->status_count = uint8_t(status);
    in.bytes(out->status, status);
    uint8_t sign = encoding == 1 ? in.u8() : 0;
    out->value_count = uint8_t(values);
    for (uint32_t i = 0; i < values; i++) {
        if (encoding == 0) {
            out->values[i] = int16_t(in.u16());
        } else if (encoding == 1) {
            uint32_t v = in.u16();
            if (sign & (1u << i)) v += 0xFFFF0000u;
            out->values[i] = int32_t(v);
        } else {
            uint32_t v = uint32_t(in.u8()) << 16;
            v |= in.u16();
            if (v == 0x800000u) out->values[i] = 1000000000;
            else out->values[i] = (v & 0x800000u) ? int32_t(v | 0xFF000000u) : int32_t(v);
        }
    }
    return in.ok ? 0 : ztdm9_st_bad;
}

int ztdm9_decode_values(const ztdm9_model_shape_t *model, uint32_t level, const uint8_t *data,
                        size_t size, ztdm9_values_t *out) {
    ztdm9_values_clear(model, out);
    reader in(data, size);
    while (in.ok && in.left() > 0) {
        uint8_t id = in.u8();
        uint8_t type = in.u8();
        in.u8();
        uint8_t d = in.u8();
        if (id & 0x80) {
            uint8_t b;
            do b = in.u8();
            while (in.ok && (b & 0x80));
        }
        if (!in.need(d)) break;
        uint32_t group = 0, index = 0;
        if (!model || !model->map || !model->map(id & 0x7Fu, &group, &index) ||
            group >= ZTDM9_GROUP_COUNT || index >= ztdm9_group_size[group]) {
            in.ok = false;
            break;
        }
        ztdm9_value_t *v = &out->slots[ztdm9_group_base[group] + index];
        std::memset(v, 0, sizeof *v);
        v->channel = id & 0x7Fu;
        v->type = type;
        if (!ztdm9_decode_value(level, type, in.data + in.pos, d, v)) {
            in.ok = false;
            break;
        }
        in.pos += d;
    }
    if (!in.ok) {
        ztdm9_values_clear(model, out);
        return ztdm9_st_fail(model, "invalid values block");
    }
    return 0;
}

int ztdm9_decode_values_block(const ztdm9_model_shape_t *model, uint32_t level,
                              const uint8_t *data, size_t size, size_t *pos, ztdm9_values_t *out) {
    reader in(data, size);
    in.pos = *pos;
    uint16_t n = in.u16();
    if (!in.need(n)) {
        ztdm9_values_clear(model, out);
        return ztdm9_st_fail(model, "invalid values block length");
    }
    int rc = ztdm9_decode_values(model, level, in.data + in.pos, n, out);
    if (rc == 0) *pos = in.pos + n;
    return rc;
}

int ztdm9_decode_status_block(const ztdm9_model_shape_t *model, uint32_t level, uint32_t bit,
                              const uint8_t *data, size_t size, size_t *pos,
                              ztdm9_status_blocks_t *out) {
    if (*pos > size) return ztdm9_st_bad;
    reader in(data, size);
    in.pos = *pos;
    uint32_t inputs = model->inputs > ZTDM9_MAX_INPUTS ? ZTDM9_MAX_INPUTS : model->inputs;
    uint32_t ports = model->ports > ZTDM9_MAX_PORTS ? ZTDM9_MAX_PORTS : model->ports;
    uint32_t tags = model->tags > ZTDM9_MAX_TAGS ? ZTDM9_MAX_TAGS : model->tags;
    switch (bit) {
    case 0: out->b0 = in.u32(); break;
    case 1: out->b1 = in.u32(); break;
    case 2: out->b2 = in.u8(); break;
    case 3: for (auto &w : out->b3) w = in.u16(); break;
    case 4: {
        out->b4.block = in.u32();
        out->b4.offset = in.u16();
        uint8_t b = in.u8();
        out->b4.low = b & 0x0F;
        out->b4.high = b >> 4;
        break;
    }
    case 5: for (auto &w : out->b5) w = in.u16(); break;
    case 6: for (uint32_t i = 0; i < tags; i++) out->tags[i] = in.u32(); break;
    case 7: out->b7 = in.u8(); break;
    case 8: for (auto &w : out->b8) w = in.u32(); break;
    case 9: in.bytes(out->b9, sizeof out->b9); break;
    case 10:
        in.bytes(out->b10, sizeof out->b10);
        out->b10_byte = in.u8();
        break;
    case 11: for (auto &w : out->b11) w = in.u32(); break;
    case 12: for (auto &w : out->b12) w = level >= 17 ? in.u16() : in.u8(); break;
    case 13:
        for (auto &w : out->b13) w = in.u32();
        out->b13_word = in.u16();
        break;
    case 14:
        for (auto &w : out->b14) w = in.u32();
        for (auto &p : out->b14_pos) p = ztdm9_read_position(in);
        break;
    case 15:
        out->b15_byte = in.u8();
        for (auto &w : out->b15) w = in.u32();
        out->b15_word = in.u16();
        in.bytes(out->b15_bytes, 3);
        in.text(out->b15_text, sizeof out->b15_text);
        break;
    case 16:
        for (uint32_t p = 0; p < ports; p++)
            for (auto &w : out->ports[p]) w = in.u32();
        break;
    case 17:
        out->b17[0] = in.u16();
        out->b17[1] = level >= 14 ? in.u16() : 0x8000;
        break;
    case 18: for (uint32_t i = 0; i < inputs; i++) out->b18[i] = in.u16(); break;
    case 19: {
        uint32_t mask = inputs <= 8 ? in.u8() : in.u16();
        for (uint32_t i = 0; i < inputs && in.ok; i++) {
            ztdm9_input_status_t &s = out->inputs[i];
            std::memset(&s, 0, sizeof s);
            if (!(mask & (1u << i))) continue;
            s.present = 1;
            for (auto &w : s.v) w = in.u32();
            s.w = in.u16();
            for (auto &r : s.raw) r = uint16_t(((10u * in.u16() + 5u) * 1500u + 20475u) / 40950u);
        }
        break;
    }
    case 20: case 21: case 22: case 24: case 25: case 26: {
        uint32_t slot = bit < 23 ? bit - 20 : bit - 21;
        if (ztdm9_decode_slot(level, in, &out->slots[slot]) != 0) in.ok = false;
        break;
    }
    case 23:
        for (auto &w : out->b23) w = in.u32();
        for (auto &p : out->b23_pos) p = ztdm9_read_position(in);
        break;
    default: return ztdm9_st_fail(model, "invalid status block");
    }
    if (!in.ok) return ztdm9_st_fail(model, "invalid status block length");
    *pos = in.pos;
    return 0;
}

void ztdm9_event_text(uint8_t number, uint32_t parameter, const char *trailing, char *out,
                      size_t out_size) {
    const char *name = nullptr;
    switch (number) {
    case 2: case 3: case 4: case 13: case 22: case 23:
        if (parameter < 2) name = ztdm9_sensor_events[parameter];
        break;
    case 16:
        if (parameter < 8) name = ztdm9_gps_events[parameter];
        break;
    case 17:
        if (parameter < 13) name = ztdm9_gsm_events[parameter];
        break;
    case 19:
        if (parameter == 0) name = "time sync";
        break;
    default: break;
    }
    int n = name ? snprintf(out, out_size, "%s", name)
                 : snprintf(out, out_size, "%u:%u", number, parameter);
    if (trailing && n >= 0 && size_t(n) < out_size)
        snprintf(out + n, out_size - size_t(n), ": %s", trailing);
}

int ztdm9_decode_dlog_entry(const ztdm9_model_shape_t *model, uint32_t level,
                            const uint8_t *data, size_t size, ztdm9_dlog_entry_t *out) {
    std::memset(out, 0, sizeof *out);
    if (size == 0) {
        out->position.block = 0xFFFFFFFFu;
        return 0;
    }
    reader in(data, size);
    uint16_t n = in.u16();
    out->position = ztdm9_read_position(in);
    out->kind = in.u8();
    if (!in.ok || in.left() != n) return ztdm9_st_fail(model, "invalid dlog");
    const uint8_t *d = data + 10;
    bool ok = true;
    switch (out->kind) {
    case 0: ok = n == 0; break;
    case 1:
        ok = n == 12;
        if (ok) {
            out->value = in.u32();
            out->version = ztdm9_version_from_wire(d + 4);
        }
        break;
    case 2:
        ok = n == 4;
        if (ok) out->value = in.u32();
        break;
    case 3: {
        size_t len = strnlen(reinterpret_cast<const char *>(d), n < 255 ? n : 255);
        std::memcpy(out->text, d, len);
        out->text[len] = 0;
        break;
    }
    case 4: {
        ok = n >= 6;
        if (!ok) break;
        out->event.source = in.u8();
        out->event.number = in.u8();
        out->event.parameter = in.u32();
        char trailing[256] = {0};
        if (n > 6) {
            size_t len = strnlen(reinterpret_cast<const char *>(d + 6), n - 6);
            if (len > 255) len = 255;
            std::memcpy(trailing, d + 6, len);
        }
        ztdm9_event_text(out->event.number, out->event.parameter, n > 6 ? trailing : nullptr,
                         out->event.text, sizeof out->event.text);
        break;
    }
    case 5: ok = ztdm9_decode_values(model, level, d, n, &out->values) == 0; break;
    default: break;
    }
    if (!ok) return ztdm9_st_fail(model, "invalid dlog");
    return 0;
}
