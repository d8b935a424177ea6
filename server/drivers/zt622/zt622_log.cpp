// The ZT622's log records.
#include "zt622/zt622_log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/units.h"

namespace {

constexpr uint32_t k_tag_phase = 0, k_tag_room_temp = 1, k_tag_room_rh = 2, k_tag_room_ah = 3;
constexpr uint32_t k_tag_enthalpy = 82, k_tag_first_output = 28, k_tag_last_output = 42;
constexpr uint32_t k_tag_first_input = 43, k_tag_first_psych = 74;
constexpr uint32_t k_tag_compost_probe = 51; // COMP#1
constexpr uint16_t k_no_value = 0x8000;

const char k_temp[] = "x3.1|°C|888.8|6|4|fe70|03e8|8000|8000|7";
const char k_rh[] = "w3.1|%|888.8|5|4|0000|03e8|8000|8000|7";
const char k_ah[] = "w3.2|g/kg|888.88|5|4|0000|7fff|8000|8000|7";
const char k_enthalpy[] = "w3.1|kJ/kg|888.8|29|4|0000|7fff|8000|8000|7";
const char k_deficit[] = "x3.2|g/kg|888.88|45|4|d8f1|270f|8000|8000|7";
const char k_evaporation[] = "x3.2|g/h|888.88|45|4|d8f1|270f|8000|8000|7";
const char k_co2[] = "w5|ppm|88888|13|4|0000|2710|8000|8000|7";
const char k_o2[] = "w3.1|%|888.8|14|4|0000|03e8|8000|8000|7";
const char k_pressure[] = "x4.1|Pa|8888.8|17|4|0000|2710|8000|8000|7";
const char k_speed[] = "x2.2|m/s|88.88|8|4|0000|270f|8000|8000|7";
const char k_phase[] = "b1||8|2|2|00|04|00|3";
const char k_output[] = "b3|%|888|12|4|00|64|ff|ff|7";

struct series_row {
    uint32_t tag;
    const char *name;
    const char *info;
};

// The single series in the order they are written; the outputs, inputs, psychrometers and air
// speeds follow them.
const series_row k_series[] = {
    {0, "phase", k_phase},
    {1, "room temp", k_temp},
    {2, "room RH", k_rh},
    {3, "room AH", k_ah},
    {82, "enthalpy", k_enthalpy},
    {4, "water deficit", k_deficit},
    {5, "evaporation", k_evaporation},
    {6, "inlet temp", k_temp},
    {7, "inlet RH", k_rh},
    {8, "compost temp", k_temp},
    {9, "heater temp", k_temp},
    {10, "cooler temp", k_temp},
    {11, "preheater temp", k_temp},
    {13, "aux heat exch temp", k_temp},
    {14, "CO2", k_co2},
    {15, "O2", k_o2},
    {16, "overpressure", k_pressure},
    {84, "overpressure set point", k_pressure},
    {17, "air speed", k_speed},
    {18, "room temp set point", k_temp},
    {19, "room RH set point", k_rh},
    {20, "room AH set point", k_ah},
    {21, "water deficit set point", k_deficit},
    {22, "evaporation set point", k_evaporation},
    {23, "inlet RH set point", k_rh},
    {24, "compost temp set point", k_temp},
    {25, "CO2 set point", k_co2},
    {26, "O2 set point", k_o2},
    {27, "inlet temp set point", k_temp},
};

// Tags 28..42; NULL: not written.
const char *const k_outputs[15] = {"out:humidifier", "out:drier",        "out:heater",
                                   "out:cooler",     "out:preheater",    "out:aux heat exch",
                                   "out:steam",      "out:air inlet",    nullptr,
                                   "out:air flow",   "out:exhaust vent.", nullptr,
                                   nullptr,          "out:steam hum.",   "out:floor hum."};

// Tags 43..73.
const char *const k_slots[31] = {
    "PSYCH#1 dry", "PSYCH#1 wet", "PSYCH#2 dry", "PSYCH#2 wet", "AC#1",        "AC#2",
    "AC#3",        "AC#4",        "COMP#1",      "COMP#2",      "COMP#3",      "COMP#4",
    "COMP#5",      "COMP#6",      "AUX",         "PSYCH#3 dry", "PSYCH#3 wet", "PSYCH#4 dry",
    "PSYCH#4 wet", "ANEM#1",      "ANEM#2",      "ANEM#3",      "ANEM#4",      "TX#1",
    "TX#2",        "TX#3",        "TX#4",        "TX#5",        "TX#6",        "TX#7",
    "TX#8"};

// Input kinds 1..13: the name part and the tag of the kind's main quantity (-1: none).
struct kind_row {
    const char *part;
    int main_tag;
};
const kind_row k_kinds[14] = {{nullptr, -1},
                              {"T", 1},
                              {"T", -1},
                              {"T", 6},
                              {"T", -1},
                              {"heater temp", 9},
                              {"cooler temp", 10},
                              {"preheater temp", 11},
                              {"precooler temp", 12},
                              {"aux heat exch temp", 13},
                              {"compost temp", 8},
                              {"anemometer temp", -1},
                              {"aux temp", -1},
                              {"room temp", 1}};

bool byte_tag(uint32_t tag) {
    return tag == k_tag_phase || (tag >= k_tag_first_output && tag <= k_tag_last_output);
}

// One value of a fixed layout: offset after the prefix, tag, the flag-word bit that makes it
// present (-1 always), width, and whether 0x8000 means absent.
struct fixed_row {
    uint8_t offset;
    uint8_t tag;
    int8_t bit;
    uint8_t width;
    bool marked;
};

const fixed_row k_rows_3[] = {
    {8, 0, -1, 1, false},   {9, 28, -1, 1, false},  {10, 29, -1, 1, false},
    {11, 30, -1, 1, false}, {12, 31, -1, 1, false}, {13, 34, 24, 1, false},
    {14, 37, -1, 1, false}, {15, 35, -1, 1, false}, {16, 33, 25, 1, false},
    {17, 32, 26, 1, false}, {18, 38, 27, 1, false}, {19, 36, 28, 1, false},
    {20, 2, -1, 2, false},  {22, 1, -1, 2, false},  {26, 9, 3, 2, false},
    {28, 10, 4, 2, false},  {30, 13, 5, 2, false},  {32, 11, 6, 2, false},
    {34, 51, 7, 2, false},  {36, 52, 8, 2, false},  {38, 53, 9, 2, false},
    {40, 54, 10, 2, false}, {42, 55, 11, 2, false}, {44, 56, 12, 2, false},
    {46, 8, 13, 2, false},  {48, 19, -1, 2, false}, {50, 18, -1, 2, false},
    {52, 24, -1, 2, true},  {56, 25, -1, 2, true},  {54, 14, -1, 2, false},
    {58, 16, 18, 2, false},
};
const fixed_row k_rows_2[] = {
    {8, 0, -1, 1, false},   {9, 28, -1, 1, false},  {10, 29, -1, 1, false},
    {11, 30, -1, 1, false}, {12, 31, -1, 1, false}, {13, 34, 24, 1, false},
    {14, 37, -1, 1, false}, {15, 35, -1, 1, false}, {16, 33, 25, 1, false},
    {17, 38, 27, 1, false}, {18, 2, -1, 2, false},  {20, 1, -1, 2, false},
    {24, 9, 3, 2, false},   {26, 10, 4, 2, false},  {28, 13, 5, 2, false},
    {30, 11, 6, 2, false},  {32, 51, 7, 2, false},  {34, 52, 8, 2, false},
    {36, 53, 9, 2, false},  {38, 54, 10, 2, false}, {40, 55, 11, 2, false},
    {42, 56, 12, 2, false}, {44, 8, 13, 2, false},  {46, 19, -1, 2, false},
    {48, 18, -1, 2, false}, {50, 24, -1, 2, true},  {54, 25, -1, 2, true},
    {52, 14, -1, 2, false}, {56, 16, 18, 2, false},
};
const fixed_row k_rows_1[] = {
    {5, 0, -1, 1, false},   {6, 2, -1, 2, false},   {8, 1, -1, 2, false},
    {12, 9, -1, 2, false},  {14, 10, -1, 2, false}, {16, 13, -1, 2, false},
    {18, 11, -1, 2, false}, {20, 51, -1, 2, false}, {22, 52, -1, 2, false},
    {24, 53, -1, 2, false}, {26, 54, -1, 2, false}, {28, 55, -1, 2, false},
    {30, 56, -1, 2, false}, {32, 8, -1, 2, false},  {34, 19, -1, 2, false},
    {36, 18, -1, 2, false}, {38, 24, -1, 2, false}, {40, 14, -1, 2, false},
    {42, 25, -1, 2, false}, {44, 28, -1, 1, false}, {45, 29, -1, 1, false},
    {46, 30, -1, 1, false}, {47, 31, -1, 1, false}, {48, 34, -1, 1, false},
    {49, 37, -1, 1, false}, {50, 35, -1, 1, false},
};

template <size_t N>
bool fixed_values(const fixed_row (&rows)[N], const uint8_t *p, uint32_t n, uint32_t word,
                  zt622_log_entry_t *e) {
    for (const fixed_row &r : rows) {
        if (uint32_t(r.offset) + r.width > n) return false;
        if (r.bit >= 0 && (word & (1u << r.bit)) == 0) continue;
        const uint16_t v = r.width == 1 ? p[r.offset] : vqx::get_be16(p + r.offset);
        if (r.marked && v == k_no_value) continue;
        zt622_log_set(e, r.tag, r.width == 1 ? int32_t(v) : int32_t(int16_t(v)));
        if (r.tag >= k_tag_compost_probe && r.tag < k_tag_compost_probe + 6)
            e->values[zt622_log_kind_place(r.tag)] = 10;
    }
    return true;
}

int decode_tagged(const uint8_t *a, uint32_t length, const uint8_t *kinds, zt622_log_entry_t *e) {
    if (length < 10) return SYS_ERROR_INVALID_DATA;
    e->type = ZT622_LOG_DATA;
    e->time = vqx::get_be32(a + 4);
    e->byte4 = a[8];
    bool seen[ZT622_LOG_TAGS] = {};
    uint32_t at = 10;
    while (at < length) {
        const uint32_t tag = a[at++];
        if (tag >= ZT622_LOG_TAGS || tag == k_tag_enthalpy || tag == 83 || seen[tag])
            return SYS_ERROR_INVALID_DATA;
        seen[tag] = true;
        const uint32_t width = byte_tag(tag) ? 1 : 2;
        if (at + width > length) return SYS_ERROR_INVALID_DATA;
        const int32_t v = width == 1 ? int32_t(a[at]) : int32_t(int16_t(vqx::get_be16(a + at)));
        at += width;
        zt622_log_set(e, tag, v);
        const uint32_t kind_place = zt622_log_kind_place(tag);
        if (kind_place != 0) e->values[kind_place] = kinds != nullptr ? kinds[tag - 43] : 0;
    }
    if (zt622_log_has(e, k_tag_room_temp) && zt622_log_has(e, k_tag_room_rh)) {
        double mixing = 0, enthalpy = 0;
        humidity_derived_values(zt622_log_get(e, k_tag_room_temp), zt622_log_get(e, k_tag_room_rh),
                                nullptr, &mixing, &enthalpy);
        zt622_log_set(e, k_tag_room_ah, int32_t(std::lround(mixing * 100.0)));
        zt622_log_set(e, k_tag_enthalpy, int32_t(std::lround(enthalpy * 10.0)));
    }
    return 0;
}

int decode_fixed(const uint8_t *p, uint32_t n, uint32_t level, zt622_log_entry_t *e) {
    if (n < 4) return SYS_ERROR_INVALID_DATA;
    e->time = vqx::get_be32(p);
    if (level == 1) {
        e->type = ZT622_LOG_DATA;
        return fixed_values(k_rows_1, p, n, 0, e) ? 0 : SYS_ERROR_INVALID_DATA;
    }
    if (n < 9) return SYS_ERROR_INVALID_DATA;
    const uint32_t word = vqx::get_be32(p + 4);
    const bool message = level >= 11 && (level < 20 ? (word & 0x80000000u) != 0
                                                    : word == 0xFFFFFFFFu && p[8] == 0xFF);
    if (message) {
        e->type = ZT622_LOG_MESSAGE;
        uint32_t count = n - 8;
        if (count > ZT622_LOG_MESSAGE_MAX) count = ZT622_LOG_MESSAGE_MAX;
        std::memcpy(e->values, p + 8, count);
        e->values[count] = 0;
        return 0;
    }
    e->type = ZT622_LOG_DATA;
    const bool ok = level == 2 ? fixed_values(k_rows_2, p, n, word, e)
                               : fixed_values(k_rows_3, p, n, word, e);
    if (!ok) return SYS_ERROR_INVALID_DATA;
    const uint8_t b4 = p[4], b5 = p[5];
    auto value = [&](uint32_t offset, uint32_t tag) {
        if (offset + 2 > n) return false;
        zt622_log_set(e, tag, int16_t(vqx::get_be16(p + offset)));
        return true;
    };
    bool fits = true;
    if (level >= 15 && (b4 & 0x20)) fits &= value(60, 27);
    if (level >= 17) {
        if (b5 & 0x08) fits &= value(62, 7) && value(64, 6);
        if (b5 & 0x10) fits &= value(68, 4) && value(72, 21);
        if (b5 & 0x20) fits &= value(70, 5) && value(72, 22);
    }
    if (level >= 18 && (b5 & 0x40)) {
        fits &= value(74, 15) && value(56, 26);
        e->values[25] = 0; // the O2 set point takes the CO2 set point's place
    }
    if (level >= 20) {
        if (b4 & 0x40) fits &= value(76, 3) && value(72, 20);
        if (b4 & 0x80) {
            if (78 >= n) return SYS_ERROR_INVALID_DATA;
            zt622_log_set(e, 42, p[78]);
        }
    }
    return fits ? 0 : SYS_ERROR_INVALID_DATA;
}

} // namespace

bool zt622_log_place(uint32_t tag, uint32_t *place, uint32_t *width) {
    uint32_t p = 0, w = 2;
    if (tag == 0) {
        p = 88;
        w = 1;
    } else if (tag <= 3) {
        p = 92 + 2 * (tag - 1);
    } else if (tag == 82) {
        p = 98;
    } else if (tag <= 16) {
        p = 100 + 2 * (tag - 4);
    } else if (tag == 84) {
        p = 126;
    } else if (tag == 17) {
        p = 128;
    } else if (tag <= 27) {
        p = 130 + 2 * (tag - 18);
    } else if (tag <= 42) {
        p = 150 + (tag - 28);
        w = 1;
    } else if (tag <= 73) {
        p = 196 + 2 * (tag - 43);
    } else if (tag <= 77) {
        p = 262 + 2 * (tag - 74);
    } else if (tag <= 81) {
        p = 270 + 2 * (tag - 78);
    } else {
        return false;
    }
    if (place != nullptr) *place = p;
    if (width != nullptr) *width = w;
    return true;
}

uint32_t zt622_log_kind_place(uint32_t tag) {
    if (tag >= 43 && tag <= 73) return 165 + (tag - 43);
    if (tag >= 74 && tag <= 77) return 258 + (tag - 74);
    return 0;
}

void zt622_log_set(zt622_log_entry_t *e, uint32_t tag, int32_t value) {
    uint32_t place = 0, width = 0;
    if (!zt622_log_place(tag, &place, &width)) return;
    e->values[tag] = 1;
    if (width == 1)
        e->values[place] = uint8_t(value);
    else
        vqx::put_le16(e->values + place, uint16_t(value));
}

bool zt622_log_has(const zt622_log_entry_t *e, uint32_t tag) {
    return tag < ZT622_LOG_TAGS && e->type == ZT622_LOG_DATA && e->values[tag] == 1;
}

int32_t zt622_log_get(const zt622_log_entry_t *e, uint32_t tag) {
    uint32_t place = 0, width = 0;
    if (!zt622_log_place(tag, &place, &width)) return 0;
    return width == 1 ? int32_t(e->values[place]) : int32_t(int16_t(vqx::get_le16(e->values + place)));
}

int zt622_log_decode(const uint8_t *answer, uint32_t length, uint32_t level, const uint8_t *kinds,
                     zt622_log_entry_t *out) {
    if (answer == nullptr || out == nullptr || length < 2) return SYS_ERROR_INVALID_DATA;
    zt622_log_entry_t e{};
    const uint32_t prefix = vqx::get_be16(answer);
    if (prefix == 0) {
        e.time = 0xFFFFFFFFu;
        e.type = ZT622_LOG_NONE;
        *out = e;
        return 0;
    }
    if (prefix + 2 != length) return SYS_ERROR_INVALID_DATA;
    const int rc = level >= 22 ? decode_tagged(answer, length, kinds, &e)
                               : decode_fixed(answer + 2, prefix, level, &e);
    if (rc != 0) return rc;
    *out = e;
    return 0;
}

size_t zt622_log_points(const zt622_log_entry_t *e, zt622_log_point_t *points, size_t capacity) {
    size_t n = 0;
    auto add = [&](const char *name, const char *info, int32_t value) {
        if (n >= capacity) return;
        std::snprintf(points[n].name, sizeof points[n].name, "%s", name);
        points[n].info = info;
        points[n].value = value;
        ++n;
    };
    if (e->type != ZT622_LOG_DATA) return 0;
    for (const series_row &r : k_series)
        if (zt622_log_has(e, r.tag)) add(r.name, r.info, zt622_log_get(e, r.tag));
    for (uint32_t t = k_tag_first_output; t <= k_tag_last_output; ++t)
        if (k_outputs[t - k_tag_first_output] != nullptr && zt622_log_has(e, t))
            add(k_outputs[t - k_tag_first_output], k_output, zt622_log_get(e, t));
    // Inputs: one input of a kind whose main quantity the entry has is that quantity itself.
    int of_kind[14] = {};
    for (uint32_t t = k_tag_first_input; t < k_tag_first_psych; ++t) {
        const uint8_t k = e->values[zt622_log_kind_place(t)];
        if (zt622_log_has(e, t) && k >= 1 && k <= 13) ++of_kind[k];
    }
    for (uint32_t t = k_tag_first_input; t < k_tag_first_psych; ++t) {
        if (!zt622_log_has(e, t)) continue;
        const uint8_t k = e->values[zt622_log_kind_place(t)];
        const char *slot = k_slots[t - k_tag_first_input];
        if (k >= 1 && k <= 13) {
            const int main_tag = k_kinds[k].main_tag;
            if (main_tag >= 0 && zt622_log_has(e, uint32_t(main_tag)) && of_kind[k] == 1) continue;
            char name[48];
            std::snprintf(name, sizeof name, "%s %s", k_kinds[k].part, slot);
            add(name, k_temp, zt622_log_get(e, t));
        } else {
            add(slot, k_temp, zt622_log_get(e, t));
        }
    }
    // Psychrometers: kind 1 stands for room RH, 2 for inlet RH.
    int psych_of_kind[3] = {};
    for (uint32_t t = k_tag_first_psych; t < k_tag_first_psych + 4; ++t) {
        const uint8_t k = e->values[zt622_log_kind_place(t)];
        if (zt622_log_has(e, t) && k >= 1 && k <= 2) ++psych_of_kind[k];
    }
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t t = k_tag_first_psych + i;
        if (!zt622_log_has(e, t)) continue;
        const uint8_t k = e->values[zt622_log_kind_place(t)];
        const int main_tag = k == 1 ? int(k_tag_room_rh) : k == 2 ? 7 : -1;
        const bool skip = k <= 2 && main_tag >= 0 && zt622_log_has(e, uint32_t(main_tag)) &&
                          psych_of_kind[k] == 1;
        if (skip) continue;
        char name[16];
        std::snprintf(name, sizeof name, "RH PSYCH%u", unsigned(i + 1));
        add(name, k_rh, zt622_log_get(e, t));
    }
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t t = 78 + i;
        if (!zt622_log_has(e, t)) continue;
        char name[16];
        std::snprintf(name, sizeof name, "air speed %u", unsigned(i + 1));
        add(name, k_speed, zt622_log_get(e, t));
    }
    return n;
}
