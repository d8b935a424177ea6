#include "ztmod/zt420_log.h"

#include <algorithm>
#include <cstring>

#include "ztmod/zt420.h"

namespace {

constexpr uint32_t zt420_log_future_s = 1800;

// Bits most significant first inside one page.
struct zt420_bits {
    const uint8_t *data;
    size_t size;    // bytes of the page
    size_t bit = 0; // position from data[0]
    bool ok = true;
    uint32_t get(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (bit / 8 >= size) {
                ok = false;
                return 0;
            }
            v = v << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
            ++bit;
        }
        return v;
    }
    size_t next_byte() const { return (bit + 7) / 8; }
};

struct zt420_slot_t {
    bool enabled;
    unsigned width;
    bool is_signed;
};

struct zt420_input_layout {
    uint16_t kind = 0;
    zt420_slot_t slots[ZT420_LOG_SLOTS] = {};
};

unsigned zt420_width(bool wa, bool wb) { return wa && wb ? 17 : wa ? 14 : wb ? 15 : 11; }

// A type block: false ends the page.
bool zt420_type_block(zt420_bits &b, zt420_input_layout *l, zt420_log_input_t *st) {
    *l = zt420_input_layout{};
    unsigned type;
    if (b.get(1) == 0) {
        type = b.get(4);
    } else {
        const uint32_t code = b.get(12);
        if (code == 0) type = 0;
        else if (code == 11) type = 0x100B;
        else return false;
    }
    uint16_t flags = 0;
    auto flag = [&] {
        const uint32_t f = b.get(1);
        flags = uint16_t(flags << 1 | f);
        return f != 0;
    };
    switch (type) {
    case 0: break;
    case 1: {
        l->kind = 6;
        const bool e1 = flag(), e0 = flag(), wa = flag(), wb = flag();
        l->slots[0] = {e0, 10, false};
        l->slots[1] = {e1, zt420_width(wa, wb), true};
        break;
    }
    case 2: {
        l->kind = 10;
        const bool e2 = flag(), e1 = flag(), e0 = flag();
        flag(), flag();
        const bool wa = flag();
        flag();
        const bool wb = flag();
        l->slots[0] = {e0, 10, false};
        l->slots[1] = {e1, zt420_width(wa, wb), true};
        l->slots[2] = {e2, 17, false};
        break;
    }
    case 3:
    case 4: {
        l->kind = 11;
        const bool e0 = flag();
        for (int i = 0; i < 4; ++i) flag();
        l->slots[0] = {e0, 18, true};
        break;
    }
    case 5: {
        l->kind = 12;
        const bool e1 = flag(), e0 = flag();
        l->slots[0] = {e0, 9, false};
        l->slots[1] = {e1, 12, false};
        break;
    }
    case 6: {
        l->kind = 7;
        const bool e0 = flag();
        flag();
        const bool wa = flag(), wb = flag();
        l->slots[0] = {e0, zt420_width(wa, wb), true};
        break;
    }
    case 7: {
        l->kind = 9;
        bool e[9] = {}, wa[9] = {}, wb[9] = {};
        for (int k = 8; k >= 1; --k) e[k] = flag();
        for (int k = 8; k >= 1; --k) wa[k] = flag();
        for (int k = 8; k >= 1; --k) wb[k] = flag();
        for (int k = 1; k <= 8; ++k) l->slots[k] = {e[k], zt420_width(wa[k], wb[k]), true};
        break;
    }
    case 8: {
        l->kind = ZT420_KIND_TWO_STATE;
        const bool e3 = flag(), e2 = flag(), e1 = flag(), e0 = flag();
        l->slots[0] = {e0, 4, false};
        l->slots[1] = {e1, 4, false};
        l->slots[2] = {e2, 4, false};
        l->slots[3] = {e3, 24, false};
        break;
    }
    case 0x100B: {
        l->kind = 21;
        const bool e0 = flag();
        flag(), flag();
        l->slots[0] = {e0, 16, false};
        break;
    }
    default: // types 9..15: no sensor the log knows
        break;
    }
    std::memset(st, 0, sizeof *st);
    st->kind = l->kind;
    st->flags = flags;
    return b.ok;
}

void zt420_read_word(zt420_bits &b, const zt420_input_layout &l, zt420_log_input_t *st) {
    if (l.kind != 0) st->word = uint16_t(b.get(16));
}

void zt420_read_modes(zt420_bits &b, const zt420_input_layout &l, zt420_log_input_t *st) {
    for (int s = 0; s < ZT420_LOG_SLOTS; ++s)
        if (l.slots[s].enabled) st->modes[s] = uint8_t(b.get(3));
}

} // namespace

std::vector<zt420_log_record_t> zt420_decode_log(const uint8_t *image, size_t pages, uint32_t now) {
    std::vector<zt420_log_record_t> records;
    zt420_input_layout layout[8];
    zt420_log_record_t state{};
    bool have_time = false;
    uint32_t time = 0, interval_s = 0;
    bool last_overwritable = false;
    for (size_t p = 0; p < pages; ++p) {
        const uint8_t *page = image + p * ZT420_LOG_PAGE;
        if (page[0] != 1 && page[0] != 2) continue;
        size_t at = 1;
        bool end = false;
        while (!end && at < ZT420_LOG_PAGE) {
            const uint8_t tag = page[at];
            if (tag == 0x80) {
                if (ZT420_LOG_PAGE - at < 7) break;
                const uint32_t minutes = uint32_t(page[at + 1]) << 24 | uint32_t(page[at + 2]) << 16 |
                                         uint32_t(page[at + 3]) << 8 | page[at + 4];
                const uint32_t interval = uint32_t(page[at + 5] << 8 | page[at + 6]);
                if (interval > 1440) break;
                time = minutes * 60 + ZT420_CLOCK_EPOCH;
                interval_s = interval * 60;
                have_time = true;
                at += 7;
            } else if (tag == 0x81 || tag == 0x82) {
                zt420_bits b{page, ZT420_LOG_PAGE, (at + 1) * 8};
                if (tag == 0x81) {
                    for (int i = 0; i < 8 && !end; ++i)
                        end = !zt420_type_block(b, &layout[i], &state.inputs[i]);
                    for (int i = 0; i < 8 && !end; ++i) zt420_read_word(b, layout[i], &state.inputs[i]);
                    for (int i = 0; i < 8 && !end; ++i) zt420_read_modes(b, layout[i], &state.inputs[i]);
                } else {
                    while (!end && b.get(1) == 0 && b.ok) {
                        const uint32_t i = b.get(3);
                        end = !zt420_type_block(b, &layout[i], &state.inputs[i]);
                        if (end) break;
                        zt420_read_word(b, layout[i], &state.inputs[i]);
                        zt420_read_modes(b, layout[i], &state.inputs[i]);
                    }
                }
                if (!b.ok) end = true;
                at = b.next_byte();
            } else if (tag <= 0x7F) {
                if (!have_time) break;
                zt420_bits b{page, ZT420_LOG_PAGE, at * 8 + 1};
                for (int i = 0; i < 8; ++i) {
                    zt420_log_input_t &st = state.inputs[i];
                    for (int s = 0; s < ZT420_LOG_SLOTS; ++s) {
                        const zt420_slot_t &slot = layout[i].slots[s];
                        if (!slot.enabled) continue;
                        const uint8_t m = st.modes[s];
                        const int count = m == 0 ? 1 : ((m & 1) ? 1 : 0) + ((m & 2) ? 1 : 0) + ((m & 4) ? 2 : 0);
                        for (int v = 0; v < count; ++v) {
                            const bool valid = b.get(1) == 0;
                            uint32_t raw = b.get(slot.width);
                            int32_t value = int32_t(raw);
                            if (slot.is_signed && (raw >> (slot.width - 1)) & 1)
                                value = int32_t(raw | ~((1u << slot.width) - 1));
                            {
                                st.valid[s][v] = valid;
                                st.values[s][v] = value;
                            }
                        }
                    }
                }
                if (!b.ok) break;
                state.time = time;
                time += interval_s;
                if (last_overwritable) records.back() = state;
                else records.push_back(state);
                last_overwritable = state.time > now && state.time - now > zt420_log_future_s;
                at = b.next_byte();
            } else {
                end = true; // 0xFF and the tags the log does not know
            }
        }
    }
    if (last_overwritable && !records.empty()) records.pop_back();
    std::stable_sort(records.begin(), records.end(),
                     [](const zt420_log_record_t &a, const zt420_log_record_t &b) { return a.time < b.time; });
    return records;
}
