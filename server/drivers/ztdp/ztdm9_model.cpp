// Configuration block codecs, the status request and the request table of the ZT424 and
// ZT438 drivers.
#include "ztdp/ztdm9_model.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"
#include "common/log.h"
#include "ztdp/ztdm9_wire.h"

using namespace ztdm9_wire;

namespace {

constexpr uint32_t ztdm9_status_exchanges_max = 64;

layout ztdm9_block0_layout(uint32_t level) {
    layout l = {{F_TEXT, 6, 17}};
    if (level >= 32) l.push_back({F_TEXT, 1, 9});
    return l;
}

// Where a block record's fields lie in the whole configuration (requests 10 and 11), the
// settings record the clients show and edit: each field of the block's wire order with the
// offset of its first element there (elements follow each other at their own size; an array
// of the inputs or slots has room for the most any model has). Fields placed nowhere are
// reserved bytes sent as zeros.
constexpr uint32_t k_nowhere = 0xFFFFFFFFu;
struct placed_field {
    field f;
    uint32_t at;
};
using placement = std::vector<placed_field>;

layout placement_layout(const placement &p) {
    layout l;
    for (const placed_field &f : p) l.push_back(f.f);
    return l;
}

// Block 3, general settings.
placement ztdm9_block3_placement(const ztdm9_model_codecs &m, uint32_t level) {
    uint16_t n = uint16_t(m.inputs);
    placement p = {{{F_U32, 1}, 112},      {{F_U8, 2}, 116},       {{F_U32, 1}, 120},
                   {{F_U16, 1}, 124},      {{F_U8, 1}, 126},       {{F_TEXT, 1, 33}, 127},
                   {{F_U8, n}, 164},       {{F_TEXT, n, 17}, 180}, {{F_U8, 2}, 452},
                   {{F_RAW, 0, 16}, 456},  {{F_U8, 1}, 472},       {{F_RAW, 0, 32}, 474},
                   {{F_U8, 1}, 506},       {{F_RAW, 0, 16}, 508},  {{F_TEXT, 1, 49}, 524},
                   {{F_U8, 1}, 576},       {{F_RAW, 0, 16}, 580},  {{F_TEXT, 2, 40}, 596},
                   {{F_U8, 1}, 676},       {{F_TEXT, 1, 40}, 677}, {{F_TEXT, 1, 17}, 717},
                   {{F_U16, 1}, 734},      {{F_U8, 1}, 736},       {{F_TEXT, 3, 17}, 737},
                   {{F_TEXT, 3, 40}, 788}, {{F_U16, 1}, 908},      {{F_TEXT, 2, 65}, 910},
                   {{F_U8, 1}, 1040},      {{F_TEXT, 2, 33}, 1041}, {{F_U8, 3}, 1107},
                   {{F_ZERO, 0, 1}, k_nowhere}, {{F_U8, 2}, 1116}};
    if (!m.large) {
        p.push_back({{F_ZERO, 0, 15}, k_nowhere});
        if (level >= 2) p.push_back({{F_ZERO, 0, 51}, k_nowhere});
        if (level >= 14) p.push_back({{F_TEXT, 1, 17}, 1136});
    } else if (level >= 14) {
        p.push_back({{F_U8, 1}, 1120});
        p.push_back({{F_U16, 6}, 1124});
        p.push_back({{F_TEXT, 1, 17}, 1136});
    }
    return p;
}

layout ztdm9_block3_layout(const ztdm9_model_codecs &m, uint32_t level) {
    return placement_layout(ztdm9_block3_placement(m, level));
}

// Offset of block 3's length byte L (B + 117).
uint32_t ztdm9_block3_length_offset(const ztdm9_model_codecs &m) {
    return 46 + 18 * m.inputs + 117;
}

// Block 4, settings of the inputs.
placement ztdm9_block4_placement(const ztdm9_model_codecs &m, uint32_t level) {
    placement p;
    for (uint32_t i = 0; i < m.inputs; i++) {
        p.push_back({{F_U32, 1}, 1160 + 16 * i});
        p.push_back({{F_U16, 2}, 1164 + 16 * i});
        p.push_back({{F_U32, 2}, 1168 + 16 * i});
    }
    uint16_t n = uint16_t(m.inputs), s = uint16_t(m.slots);
    p.insert(p.end(), {{{F_TEXT, n, 9}, 1416},
                       {{F_U8, 1}, 1560},
                       {{F_U16, 1}, 1562},
                       {{F_U8, n}, 1564},
                       {{F_U16, n}, 1580},
                       {{F_U16, 2}, 1612},
                       {{F_U32, 1}, ZTDM9_SETUP_ALARM_FLAGS}});
    for (uint32_t i = 0; i < ZTDM9_SETUP_ALARM_COUNT; i++) {
        const uint32_t at = ZTDM9_SETUP_ALARMS + ZTDM9_SETUP_ALARM_SIZE * i;
        p.push_back({{F_U8, 4}, at});
        p.push_back({{F_U16, 2}, at + 4});
        p.push_back({{F_U32, 2}, at + 8});
    }
    p.insert(p.end(), {{{F_U8, 1}, 2132}, {{F_U16, 1}, 2134}, {{F_U8, s}, 2140}, {{F_U16, s}, 2146}});
    if (level >= 2) p.push_back({{F_U32, 1}, 2160});
    if (m.large && level >= 5)
        p.insert(p.end(), {{{F_U8, 1}, 2164}, {{F_U16, 1}, 2166}, {{F_U8, 1}, 2168}, {{F_U16, 1}, 2170}});
    if (m.large && level >= 12) p.insert(p.end(), {{{F_U8, 4}, 2176}, {{F_U16, 4}, 2180}});
    return p;
}

layout ztdm9_block4_layout(const ztdm9_model_codecs &m, uint32_t level) {
    return placement_layout(ztdm9_block4_placement(m, level));
}

// One element's bytes of a field.
size_t placed_element_size(const field &f) {
    switch (f.kind) {
    case F_U8: return 1;
    case F_U16: return 2;
    case F_U32: return 4;
    case F_VERSION: return 8;
    default: return f.size;
    }
}

// A block record (the wire's order) into the settings record, or back (to_setup false).
void placement_copy(const placement &p, uint8_t *block, uint8_t *setup, bool to_setup) {
    size_t at = 0;
    for (const placed_field &pf : p) {
        const bool single = pf.f.kind == F_RAW || pf.f.kind == F_ZERO;
        const size_t bytes = placed_element_size(pf.f) * (single ? 1 : pf.f.count);
        if (pf.at != k_nowhere && bytes > 0) {
            if (to_setup) std::memcpy(setup + pf.at, block + at, bytes);
            else std::memcpy(block + at, setup + pf.at, bytes);
        }
        at += bytes;
    }
}

layout ztdm9_slot_config_layout(uint32_t kind) {
    switch (kind) {
    case 3: return {{F_RAW, 0, 2}};
    case 4: case 5: return {{F_U32, 1}, {F_U8, 2}};
    case 6: case 7: case 23: case 30: return {{F_U32, 1}, {F_U8, 1}};
    case 11: case 29:
        return {{F_U8, 1},      {F_TEXT, 1, 9},  {F_TEXT, 1, 21}, {F_TEXT, 1, 21}, {F_TEXT, 1, 44},
                {F_TEXT, 1, 21}, {F_TEXT, 1, 44}, {F_TEXT, 1, 21}, {F_TEXT, 1, 44}, {F_TEXT, 1, 21},
                {F_TEXT, 1, 40}, {F_U16, 1},      {F_TEXT, 1, 17}, {F_U8, 2},       {F_TEXT, 2, 17},
                {F_U8, 2}};
    case 13: return {{F_RAW, 0, 26}};
    case 15: return {{F_U8, 5}, {F_U16, 2}, {F_U32, 1}};
    case 16: case 20: {
        layout l = {{F_TEXT, 3, 17}, {F_U8, 3}};
        for (int i = 0; i < 3; i++) l.insert(l.end(), {{F_U32, 1}, {F_U16, 2}, {F_U32, 2}});
        l.push_back({F_TEXT, 3, 9});
        return l;
    }
    case 17: return {{F_TEXT, 6, 17}, {F_U8, 6}, {F_U8, 2}};
    case 18: case 27: return {{F_U8, 1}};
    case 21: return {{F_RAW, 0, 101}};
    case 24: case 25: case 26: return {{F_RAW, 0, 4}};
    case 28: return {{F_U32, 1}};
    default: return {};
    }
}

int ztdm9_decode_slot_block(const uint8_t *wire, uint32_t length, ztdm9_slots_t *out) {
    if (length != ZTDM9_SLOT_BLOCK) return ZTDM9_E_DATA;
    std::memset(out, 0, sizeof *out);
    out->count = 3;
    out->header[0] = wire[0];
    out->header[1] = wire[1];
    for (int i = 0; i < 3; i++) {
        const uint8_t *p = wire + 2 + 366 * i;
        ztdm9_slot_t &slot = out->slot[i];
        slot.kind = p[0];
        std::memcpy(slot.name, p + 1, 17);
        slot.name[16] = 0;
        layout l = ztdm9_slot_config_layout(slot.kind);
        if (!layout_decode(l, p + 18, ZTDM9_SLOT_CONFIG, slot.config)) return ZTDM9_E_DATA;
    }
    return 0;
}

void ztdm9_encode_slot_block(const ztdm9_slots_t *in, uint32_t first, std::vector<uint8_t> &wire) {
    wire.push_back(in->header[0]);
    wire.push_back(in->header[1]);
    for (uint32_t i = first; i < first + 3; i++) {
        const ztdm9_slot_t &slot = in->slot[i];
        wire.push_back(slot.kind);
        layout name = {{F_TEXT, 1, 17}};
        layout_encode(name, reinterpret_cast<const uint8_t *>(slot.name), wire);
        size_t start = wire.size();
        layout_encode(ztdm9_slot_config_layout(slot.kind), slot.config, wire);
        wire.resize(start + ZTDM9_SLOT_CONFIG, 0);
    }
}

} // namespace

uint32_t ztdm9_slot_config_size(uint32_t kind) {
    return uint32_t(layout_size(ztdm9_slot_config_layout(kind)));
}

uint32_t ztdm9_block_length(const ztdm9_model_codecs &m, uint32_t block, uint32_t level) {
    if (level == 0) return 0;
    switch (block) {
    case 0: return level >= 32 ? 111 : 102;
    case 3:
        if (!m.large) return level == 1 ? 856 : level < 14 ? 907 : 924;
        return level < 14 ? 985 : 1015;
    case 4:
        if (!m.large) return level == 1 ? 759 : 763;
        return level == 1 ? 992 : level < 5 ? 996 : level < 12 ? 1002 : 1014;
    case 5: return ZTDM9_SLOT_BLOCK;
    case 6: return m.large ? ZTDM9_SLOT_BLOCK : 0;
    default: return 0;
    }
}

int ztdm9_block_decode(const ztdm9_model_codecs &m, uint32_t block, uint32_t level,
                       const uint8_t *wire, uint32_t length, void *record) {
    uint32_t expected = ztdm9_block_length(m, block, level);
    if (expected == 0) return ZTDM9_E_PROTOCOL;
    if (length != expected) return ZTDM9_E_DATA;
    auto *r = static_cast<uint8_t *>(record);
    switch (block) {
    case 0: return layout_decode(ztdm9_block0_layout(level), wire, length, r) ? 0 : ZTDM9_E_DATA;
    case 3: {
        layout l = ztdm9_block3_layout(m, level);
        if (layout_size(l) != length || !layout_decode(l, wire, length, r)) return ZTDM9_E_DATA;
        uint32_t at = ztdm9_block3_length_offset(m);
        if (r[at] > 16) return ZTDM9_E_DATA;
        std::memset(r + at + 1 + r[at], 0, 16 - r[at]);
        return 0;
    }
    case 4: {
        layout l = ztdm9_block4_layout(m, level);
        if (layout_size(l) != length) return ZTDM9_E_DATA;
        return layout_decode(l, wire, length, r) ? 0 : ZTDM9_E_DATA;
    }
    case 5:
    case 6: return ztdm9_decode_slot_block(wire, length, static_cast<ztdm9_slots_t *>(record));
    default: return ZTDM9_E_PROTOCOL;
    }
}

int ztdm9_block_encode(const ztdm9_model_codecs &m, uint32_t block, uint32_t level,
                       const void *record, uint8_t *wire, uint32_t capacity, uint32_t *length) {
    if (ztdm9_block_length(m, block, level) == 0) return ZTDM9_E_PROTOCOL;
    const auto *r = static_cast<const uint8_t *>(record);
    std::vector<uint8_t> out;
    switch (block) {
    case 0: layout_encode(ztdm9_block0_layout(level), r, out); break;
    case 3: layout_encode(ztdm9_block3_layout(m, level), r, out); break;
    case 4: layout_encode(ztdm9_block4_layout(m, level), r, out); break;
    case 5:
    case 6: ztdm9_encode_slot_block(static_cast<const ztdm9_slots_t *>(record), 0, out); break;
    default: return ZTDM9_E_PROTOCOL;
    }
    if (out.size() > capacity) return ZTDM9_E_PROTOCOL;
    std::memcpy(wire, out.data(), out.size());
    *length = uint32_t(out.size());
    return 0;
}

int ztdm9_model_read_slots(ztdm9_ctx_t *ctx, ztdm9_slots_t *out) {
    int rc = ztdm9_read_config(ctx, 5, out, sizeof *out);
    if (rc != 0 || ctx->model->slots <= 3) return rc;
    ztdm9_slots_t high;
    rc = ztdm9_read_config(ctx, 6, &high, sizeof high);
    if (rc != 0) return rc;
    out->count = 6;
    for (int i = 0; i < 2; i++) out->header[i] = uint8_t(high.header[i] << 3 | out->header[i]);
    for (int i = 0; i < 3; i++) out->slot[3 + i] = high.slot[i];
    return 0;
}

static int ztdm9_model_write_slots(ztdm9_ctx_t *ctx, const ztdm9_slots_t *in) {
    ztdm9_slots_t part = *in;
    part.count = 3;
    for (int i = 0; i < 2; i++) part.header[i] = in->header[i] & 7;
    std::memset(part.slot + 3, 0, 3 * sizeof(ztdm9_slot_t));
    int rc = ztdm9_write_config(ctx, 5, &part, sizeof part);
    if (rc != 0 || ctx->model->slots <= 3) return rc;
    for (int i = 0; i < 2; i++) part.header[i] = (in->header[i] >> 3) & 7;
    for (int i = 0; i < 3; i++) part.slot[i] = in->slot[3 + i];
    return ztdm9_write_config(ctx, 6, &part, sizeof part);
}

int ztdm9_model_status(ztdm9_ctx_t *ctx, ztdm9_model_status_t *out) {
    if (!out) return ZTDM9_E_BAD_ARGUMENT;
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    std::memset(out, 0, sizeof *out);
    const ztdm9_model_t *model = ctx->model;
    out->counts[0] = model->inputs;
    out->counts[1] = model->slots;
    out->counts[2] = 3 * model->slots;
    out->counts[3] = model->shape.value_counts[5];
    out->counts[4] = model->slots > 3 ? model->shape.value_counts[3] : 0;
    std::memcpy(out->values.counts, model->shape.value_counts, sizeof out->values.counts);
    uint32_t continuation = 0xFFFFFFFFu;
    for (uint32_t n = 0;; n++) {
        if (n == ztdm9_status_exchanges_max) {
            sys_log_print(nullptr, 6, model->name, "invalid get status answer");
            return ZTDM9_E_DATA;
        }
        uint32_t mask = 0, next = 0;
        rc = ztdm9_get_status(ctx, continuation, &mask, &next, &out->blocks, &out->values);
        if (rc != 0) return rc;
        out->mask |= mask;
        if (next == 0) break;
        continuation = next;
    }
    if (out->blocks.b0 & 0x1000u) {
        rc = ztdm9_read_sos(ctx, nullptr);
        if (rc != 0) return rc;
    }
    std::vector<uint8_t> b4_buffer(ZTDM9_BLOCK4_SIZE);
    uint8_t *b4 = b4_buffer.data();
    rc = ztdm9_read_config(ctx, 4, b4, ZTDM9_BLOCK4_SIZE);
    if (rc != 0) return rc;
    uint32_t n = model->inputs;
    for (uint32_t i = 0; i < n; i++) {
        std::memcpy(out->inputs[i].name, b4 + 16 * n + 9 * i, 9);
        out->inputs[i].name[8] = 0;
        out->inputs[i].mode = b4[25 * n + 3 + i] & 3;
    }
    ztdm9_slots_t slots;
    rc = ztdm9_model_read_slots(ctx, &slots);
    if (rc != 0) return rc;
    for (uint32_t s = 0; s < model->slots; s++) {
        const ztdm9_slot_t &slot = slots.slot[s];
        if (slot.kind != 16 && slot.kind != 20) continue; // only these kinds carry channels
        for (uint32_t c = 0; c < 3; c++) {
            ztdm9_channel_name_t &e = out->slot_channels[3 * s + c];
            std::memcpy(e.name, slot.config + 102 + 9 * c, 9);
            e.name[8] = 0;
            e.mode = slot.config[51 + c] & 3;
        }
    }
    return 0;
}

int ztdm9_model_decode_dlog_entry(const ztdm9_model_t *model, const ztdm9_ctx_t *ctx,
                                  const uint8_t *entry, int32_t length, ztdm9_dlog_entry_t *out) {
    if (!out || (length != 0 && !entry)) return ZTDM9_E_BAD_ARGUMENT;
    size_t size = 0;
    if (length < 0) size = size_t(vqx::get_be16(entry)) + 10;
    else size = size_t(length);
    return ztdm9_decode_dlog_entry(&model->shape, ctx ? ctx->level : 0, entry, size, out);
}

bool ztdm9_model_usb_match(const ztdm9_model_t *model, const sys_usb_device_t *device) {
    if (!device || !model->usb) return false;
    if (device->vendor_id != model->usb->vendor || device->product_id != model->usb->product)
        return false;
    if (device->manufacturer[0] && std::strcmp(device->manufacturer, "TOVRAN") != 0) return false;
    if (device->product[0] && std::strcmp(device->product, model->name) != 0) return false;
    return true;
}

// ---- the models' own requests, one handler each ----

namespace {

int ztdm9_model_req_status(ztdm9_ctx_t *ctx, ztdm9_model_status_t &out) {
    return ztdm9_model_status(ctx, &out);
}

int ztdm9_model_req_dlog(ztdm9_ctx_t *ctx, const ztdm9_dlog_request_t &in,
                         ztdm9_dlog_answer_t &out) {
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    return ztdm9_read_dlog(ctx, &in, &out);
}

int ztdm9_model_req_memory(ztdm9_ctx_t *ctx, const ztdm9_memory_request_t &in,
                           ztdm9_dlog_answer_t &out) {
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    return ztdm9_read_memory(ctx, &in, &out);
}

int ztdm9_model_req_general(ztdm9_ctx_t *ctx, ztdm9_general_t &out) {
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    return ztdm9_read_config(ctx, 3, out, sizeof out);
}

int ztdm9_model_req_slots(ztdm9_ctx_t *ctx, ztdm9_slots_t &out) {
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    return ztdm9_model_read_slots(ctx, &out);
}

// The whole configuration (requests 10 and 11) is the settings record the clients show and
// edit: block 0 at its start as its record stands, blocks 3 and 4 placed field by field (with the
// counts of the model's inputs, outputs, digital inputs and ports that no block carries), then
// the ports' header bytes and each port's kind, name and settings.
void ztdm9_config_counts(const ztdm9_model_t *model, uint32_t level, uint8_t *setup) {
    const bool large = model->slots > 3;
    const uint32_t counts[][2] = {{ZTDM9_SETUP_INPUT_COUNT, model->inputs},
                                  {ZTDM9_SETUP_OUTPUT_COUNT, large ? 14u : 8u},
                                  {ZTDM9_CONFIG_BLOCK4, model->inputs},
                                  {ZTDM9_SETUP_DIN_COUNT, large && level >= 12 ? 4u : 0u},
                                  {ZTDM9_CONFIG_SLOTS, model->slots}};
    for (const auto &c : counts) std::memcpy(setup + c[0], &c[1], 4);
}

void ztdm9_config_ports_put(const ztdm9_slots_t &slots, uint32_t count, uint8_t *setup) {
    setup[ZTDM9_CONFIG_SLOTS + 4] = slots.header[0];
    setup[ZTDM9_CONFIG_SLOTS + 5] = slots.header[1];
    for (uint32_t i = 0; i < count && i < ZTDM9_MAX_SLOTS; i++) {
        uint8_t *port = setup + ZTDM9_SETUP_PORTS + ZTDM9_SETUP_PORT_SIZE * i;
        const uint32_t kind = slots.slot[i].kind;
        std::memcpy(port, &kind, 4);
        std::memcpy(port + 5, slots.slot[i].name, 17);
        std::memcpy(port + 24, slots.slot[i].config, ZTDM9_SLOT_CONFIG);
    }
}

void ztdm9_config_ports_take(const uint8_t *setup, uint32_t count, ztdm9_slots_t *slots) {
    std::memset(slots, 0, sizeof *slots);
    slots->count = count;
    slots->header[0] = setup[ZTDM9_CONFIG_SLOTS + 4];
    slots->header[1] = setup[ZTDM9_CONFIG_SLOTS + 5];
    for (uint32_t i = 0; i < count && i < ZTDM9_MAX_SLOTS; i++) {
        const uint8_t *port = setup + ZTDM9_SETUP_PORTS + ZTDM9_SETUP_PORT_SIZE * i;
        uint32_t kind = 0;
        std::memcpy(&kind, port, 4);
        slots->slot[i].kind = uint8_t(kind);
        std::memcpy(slots->slot[i].name, port + 5, 17);
        slots->slot[i].name[16] = 0;
        std::memcpy(slots->slot[i].config, port + 24, ZTDM9_SLOT_CONFIG);
    }
}

int ztdm9_model_req_config_read(ztdm9_ctx_t *ctx, ztdm9_config_t &out) {
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    std::memset(out, 0, sizeof out);
    const ztdm9_model_codecs m{ctx->model->inputs, ctx->model->slots, ctx->model->slots > 3};
    std::vector<uint8_t> block(std::max(ZTDM9_BLOCK3_SIZE, ZTDM9_BLOCK4_SIZE));
    if ((rc = ztdm9_read_config(ctx, 0, out, ZTDM9_BLOCK0_SIZE)) != 0) return rc;
    if ((rc = ztdm9_read_config(ctx, 3, block.data(), ZTDM9_BLOCK3_SIZE)) != 0) return rc;
    placement_copy(ztdm9_block3_placement(m, ctx->level), block.data(), out, true);
    std::fill(block.begin(), block.end(), 0);
    if ((rc = ztdm9_read_config(ctx, 4, block.data(), ZTDM9_BLOCK4_SIZE)) != 0) return rc;
    placement_copy(ztdm9_block4_placement(m, ctx->level), block.data(), out, true);
    ztdm9_slots_t slots;
    if ((rc = ztdm9_model_read_slots(ctx, &slots)) != 0) return rc;
    ztdm9_config_ports_put(slots, ctx->model->slots, out);
    ztdm9_config_counts(ctx->model, ctx->level, out);
    return 0;
}

int ztdm9_model_req_config_write(ztdm9_ctx_t *ctx, const ztdm9_config_t &in) {
    int rc = ztdm9_ensure_info(ctx);
    if (rc != 0) return rc;
    const ztdm9_model_codecs m{ctx->model->inputs, ctx->model->slots, ctx->model->slots > 3};
    uint8_t *setup = const_cast<uint8_t *>(in); // read only: placement_copy writes the block
    std::vector<uint8_t> block(std::max(ZTDM9_BLOCK3_SIZE, ZTDM9_BLOCK4_SIZE));
    if ((rc = ztdm9_write_config(ctx, 0, in, ZTDM9_BLOCK0_SIZE)) != 0) return rc;
    placement_copy(ztdm9_block3_placement(m, ctx->level), block.data(), setup, false);
    if ((rc = ztdm9_write_config(ctx, 3, block.data(), ZTDM9_BLOCK3_SIZE)) != 0) return rc;
    std::fill(block.begin(), block.end(), 0);
    placement_copy(ztdm9_block4_placement(m, ctx->level), block.data(), setup, false);
    if ((rc = ztdm9_write_config(ctx, 4, block.data(), ZTDM9_BLOCK4_SIZE)) != 0) return rc;
    ztdm9_slots_t slots;
    ztdm9_config_ports_take(in, ctx->model->slots, &slots);
    return ztdm9_model_write_slots(ctx, &slots);
}

// Every request of the ZT424 and ZT438 drivers: the models' own and the shared ones.
using ztdm9_rows = dev_requests<ztdm9_ctx_t>;
constexpr dev_request_row_t ztdm9_request_rows[] = {
    ztdm9_rows::row<ztdm9_switch_request, ztdm9_req_switch>(),
    ztdm9_rows::row<ztdm9_info_request, ztdm9_req_info>(),
    ztdm9_rows::row<ztdm9_firmware_request, ztdm9_req_firmware>(),
    ztdm9_rows::row<ztdm9_status_request, ztdm9_model_req_status>(),
    ztdm9_rows::row<ztdm9_clock_set_request, ztdm9_req_clock>(),
    ztdm9_rows::row<ztdm9_dlog_read_request, ztdm9_model_req_dlog>(),
    ztdm9_rows::row<ztdm9_clear_log_request, ztdm9_req_clear_log>(),
    ztdm9_rows::row<ztdm9_general_request, ztdm9_model_req_general>(),
    ztdm9_rows::row<ztdm9_slots_request, ztdm9_model_req_slots>(),
    ztdm9_rows::row<ztdm9_config_read_request, ztdm9_model_req_config_read>(),
    ztdm9_rows::row<ztdm9_config_write_request, ztdm9_model_req_config_write>(),
    ztdm9_rows::row<ztdm9_version_text_request, ztdm9_req_version_text>(),
    ztdm9_rows::row<ztdm9_relay_request, ztdm9_req_relay>(),
    ztdm9_rows::row<ztdm9_sms_send_request, ztdm9_req_sms_send>(),
    ztdm9_rows::row<ztdm9_sms_poll_request, ztdm9_req_sms_poll>(),
    ztdm9_rows::row<ztdm9_sos_request, ztdm9_req_sos>(),
    ztdm9_rows::row<ztdm9_command_request, ztdm9_req_command>(),
    ztdm9_rows::row<ztdm9_memory_read_request, ztdm9_model_req_memory>(),
    ztdm9_rows::row<ztdm9_clear_card_request, ztdm9_req_clear_card>(),
};
constexpr dev_request_table_t ztdm9_requests = dev_request_table("ztdm9", ztdm9_request_rows);

} // namespace

int ztdm9_model_call(ztdm9_ctx_t *ctx, dev_driver_request_t *request) {
    if (!request) return ZTDM9_E_BAD_ARGUMENT;
    ctx->request = request; // for the progress of a long request
    return dev_request_call(&ztdm9_requests, ctx, request);
}
