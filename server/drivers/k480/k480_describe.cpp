// Generic description of a K480 reading: model name, serial and channels per kind.
#include "k480/k480_describe.h"

#include <cstdint>
#include <cstring>

namespace {

struct k480_desc_builder {
    k480_description_t *desc;
    uint8_t count = 0;

    k480_channel_t &add(uint16_t quantity, int32_t value, uint8_t unit, uint8_t decimals,
                        uint32_t state = K480_STATE_VALID) {
        k480_channel_t &ch = desc->channels[count++];
        ch.quantity = quantity;
        ch.value = value;
        ch.unit = unit;
        ch.decimals = decimals;
        ch.state = state;
        return ch;
    }
};

uint16_t k480_q(uint8_t quantity, uint8_t channel = 0) {
    return static_cast<uint16_t>(quantity | (channel << 8));
}

uint8_t k480_dec_if(uint8_t flag, uint8_t when_set, uint8_t otherwise) {
    return flag != 0 ? when_set : otherwise;
}

uint8_t k480_radiation_unit(uint8_t range) {
    switch (range) {
    case 0:
        return K480_U_W_M2;
    case 1:
        return K480_U_KLX;
    case 2:
        return K480_U_UMOL_M2S;
    case 3:
        return K480_U_MW_M2;
    default:
        return K480_U_NONE;
    }
}

// Kind 30's illuminance (0.001 lx) in a unit suited to its size.
void k480_illuminance_alt(k480_channel_t &ch, uint32_t v) {
    if (v > 99999999u) {
        // In 64 bits: the rounding must not wrap near the top of the field.
        ch.alt_value = static_cast<int32_t>((uint64_t{v} + 50000u) / 100000u), ch.alt_unit = K480_U_KLX,
        ch.alt_decimals = 1;
    } else if (v > 9999999u) {
        ch.alt_value = static_cast<int32_t>((v + 5000u) / 10000u), ch.alt_unit = K480_U_KLX,
        ch.alt_decimals = 2;
    } else if (v > 999999u) {
        ch.alt_value = static_cast<int32_t>((v + 500u) / 1000u), ch.alt_unit = K480_U_KLX,
        ch.alt_decimals = 3;
    } else if (v > 99999u) {
        ch.alt_value = static_cast<int32_t>((v + 50u) / 100u), ch.alt_unit = K480_U_LX,
        ch.alt_decimals = 1;
    } else if (v > 9999u) {
        ch.alt_value = static_cast<int32_t>((v + 5u) / 10u), ch.alt_unit = K480_U_LX,
        ch.alt_decimals = 2;
    } else {
        ch.alt_value = static_cast<int32_t>(v), ch.alt_unit = K480_U_LX, ch.alt_decimals = 3;
    }
}

// Compared length and model name of the kinds 2..33 (index kind - 2).
struct k480_kind_row {
    uint32_t compared;
    const char *model;
};
const k480_kind_row k480_kind_rows[] = {
    {8, "ZT-412D"},  {8, "ZT-414"},        {16, "ZT-418"}, {12, "ZT-643"},   {12, "ZT-652"},
    {10, "ZT-652T"}, {12, "ZT-652E"},      {32, "ZT-654"}, {12, "ZT-661"},   {8, "ZT-663"},
    {10, "ZT-686/ZT-688"}, {22, "ZT-695"}, {18, "ZT-698"}, {28, "ZT-702"},   {8, "ZT-820"},
    {8, "ZT-824"},   {8, "ZT-940"},        {14, "ZT-941"}, {10, "ZT-944"},   {8, "ZT-946"},
    {6, "ZT-948"},   {8, "ZT-949"},        {12, "ZT-652A"}, {12, "ZT-652AT"}, {20, "ZT-658"},
    {16, "ZT-658T"}, {28, "ZT-704"},       {10, "ZT-952"}, {28, "ZT-665"},   {12, "ZT-656"},
    {12, "ZT-318"},  {24, "ZT-633"},
};
static_assert(sizeof k480_kind_rows / sizeof k480_kind_rows[0] == 32, "one row per kind 2..33");

constexpr size_t k480_reading_size = sizeof(k480_data_t) - sizeof(uint32_t);

void k480_channels(k480_description_t *desc, const k480_data_t &d) {
    k480_desc_builder b{desc};
    switch (d.kind) {
    case 2: {
        const k480_kind2_t &r = d.k2;
        b.add(k480_q(K480_Q_DISTANCE), r.value, r.d ? K480_U_MM : K480_U_M, k480_dec_if(r.a, 1, 0));
        break;
    }
    case 3:
        b.add(k480_q(K480_Q_TEMPERATURE), d.k3.temperature, K480_U_CELSIUS, 2);
        break;
    case 4:
        b.add(k480_q(K480_Q_TEMPERATURE, 1), d.k4.temperature1, K480_U_CELSIUS, 2);
        b.add(k480_q(K480_Q_TEMPERATURE, 2), d.k4.temperature2, K480_U_CELSIUS, 2);
        break;
    case 5:
    case 6:
        b.add(k480_q(K480_Q_HUMIDITY), d.k5.value1, K480_U_PERCENT, 1);
        b.add(k480_q(K480_Q_TEMPERATURE), d.k5.value2, K480_U_CELSIUS, 1);
        break;
    case 7:
        b.add(k480_q(K480_Q_TEMPERATURE), d.k7.temperature, K480_U_CELSIUS, 1);
        break;
    case 8:
        b.add(k480_q(K480_Q_TEMPERATURE), d.k8.temperature, K480_U_CELSIUS, 2);
        break;
    case 9: {
        const k480_kind9_t &r = d.k9;
        for (uint8_t i = 0; i < 8; ++i) {
            const uint16_t q = k480_q(K480_Q_TEMPERATURE, static_cast<uint8_t>(i + 1));
            const uint8_t decimals = k480_dec_if(r.six_char, 2, 1);
            if (r.state[i] == K480_CH_ABSENT)
                b.add(q, 0, K480_U_CELSIUS, K480_NO_DECIMALS, K480_STATE_ABSENT);
            else if (r.state[i] == K480_CH_ERROR)
                b.add(q, r.value[i], K480_U_CELSIUS, decimals, K480_STATE_ERROR);
            else
                b.add(q, r.value[i], K480_U_CELSIUS, decimals);
        }
        break;
    }
    case 10:
        b.add(k480_q(K480_Q_HUMIDITY), d.k10.humidity, K480_U_PERCENT, 1);
        b.add(k480_q(K480_Q_TEMPERATURE), d.k10.temperature, K480_U_CELSIUS, 1);
        b.add(k480_q(K480_Q_PRESSURE), d.k10.pressure, K480_U_HPA, 1);
        break;
    case 11:
        b.add(k480_q(K480_Q_PRESSURE), d.k11.value, d.k11.c ? K480_U_HPA : K480_U_PA,
              k480_dec_if(d.k11.a, 1, 0));
        break;
    case 12:
        b.add(k480_q(K480_Q_DIRECTION), d.k12.direction, K480_U_DEGREE, 0);
        b.add(k480_q(K480_Q_SPEED), d.k12.speed, K480_U_M_S, 1);
        break;
    case 13: {
        const k480_kind13_t &r = d.k13;
        b.add(k480_q(K480_Q_WATER), r.value1, K480_U_MM, 2);
        b.add(k480_q(K480_Q_RESISTANCE, 1), r.value2, K480_U_OHM, 0);
        b.add(k480_q(K480_Q_RESISTANCE, 2), r.value3, K480_U_OHM, 0);
        b.add(k480_q(K480_Q_TEMPERATURE, 1), r.value4, K480_U_CELSIUS, 1);
        b.add(k480_q(K480_Q_TEMPERATURE, 2), r.value5, K480_U_CELSIUS, 1);
        b.add(k480_q(K480_Q_TEMPERATURE, 3), r.value6, K480_U_CELSIUS, 1);
        break;
    }
    case 14: {
        const k480_kind14_t &r = d.k14;
        b.add(k480_q(K480_Q_PERMITTIVITY), r.value1, K480_U_NONE, 1);
        b.add(k480_q(K480_Q_CONDUCTANCE), r.value2, K480_U_MS_M, 1);
        b.add(k480_q(K480_Q_HUMIDITY), r.value3, K480_U_PERCENT, 1);
        b.add(k480_q(K480_Q_TEMPERATURE), r.value4, K480_U_CELSIUS, 2);
        break;
    }
    case 15:
    case 28: {
        const k480_kind15_t &r = d.k15;
        b.add(k480_q(K480_Q_SPEED), r.value2, K480_U_M_S, k480_dec_if(r.e, 2, 1));
        b.add(k480_q(K480_Q_TEMPERATURE), r.value1, K480_U_CELSIUS, 1);
        if (d.kind == 28)
            b.add(k480_q(K480_Q_CAL_PRESSURE), static_cast<int32_t>(d.k28.value3), K480_U_HPA, 1,
                  K480_STATE_HIDDEN);
        break;
    }
    case 16:
    case 17:
        b.add(k480_q(K480_Q_CO2), d.k16.value1, (d.k16.flags & 0x10) ? K480_U_PPM : K480_U_PERCENT, 0);
        b.add(k480_q(K480_Q_TEMPERATURE), d.k16.value2, K480_U_CELSIUS, 1);
        break;
    case 18:
        b.add(k480_q(K480_Q_RADIATION), d.k18.value, d.k18.d ? K480_U_KLX : K480_U_W_M2,
              k480_dec_if(d.k18.a, 1, 0));
        break;
    case 19: {
        const k480_kind19_t &r = d.k19;
        b.add(k480_q(K480_Q_RADIATION), r.value1, k480_radiation_unit(r.range1),
              k480_dec_if(r.present1, 1, 0));
        if (r.a)
            b.add(k480_q(K480_Q_RADIATION), r.value2, k480_radiation_unit(r.range2),
                  k480_dec_if(r.present2, 1, 0));
        break;
    }
    case 20:
        b.add(k480_q(d.k20.range == 0 ? K480_Q_O2 : K480_Q_CONCENTRATION), d.k20.value,
              d.k20.d ? K480_U_PPM : K480_U_PERCENT, k480_dec_if(d.k20.a, 1, 0));
        break;
    case 21:
        b.add(k480_q(K480_Q_RESISTANCE), d.k21.value, K480_U_OHM, 0);
        break;
    case 22:
        b.add(k480_q(K480_Q_PRESSURE), d.k22.value, K480_U_KPA, 1);
        break;
    case 23:
        if (d.k23.a)
            b.add(k480_q(K480_Q_CURRENT), d.k23.value, K480_U_MA, 0);
        else
            b.add(k480_q(K480_Q_VOLTAGE), d.k23.value, K480_U_V, 0);
        break;
    case 24:
        b.add(k480_q(K480_Q_HUMIDITY), d.k24.value1, K480_U_PERCENT, 1);
        b.add(k480_q(K480_Q_TEMPERATURE), d.k24.value2, K480_U_CELSIUS, 2);
        break;
    case 25:
        b.add(k480_q(K480_Q_TEMPERATURE), d.k25.temperature, K480_U_CELSIUS,
              k480_dec_if(d.k25.a, 2, 1));
        break;
    case 26:
        b.add(k480_q(K480_Q_DRY_BULB), d.k26.value1, K480_U_CELSIUS, 2);
        b.add(k480_q(K480_Q_WET_BULB), d.k26.value2, K480_U_CELSIUS, 2);
        b.add(k480_q(K480_Q_HUMIDITY), d.k26.value3, K480_U_PERCENT, 1);
        break;
    case 27: {
        const uint8_t decimals = k480_dec_if(d.k27.d, 2, 1);
        b.add(k480_q(K480_Q_TEMPERATURE, 1), d.k27.value1, K480_U_CELSIUS, decimals);
        b.add(k480_q(K480_Q_TEMPERATURE, 2), d.k27.value2, K480_U_CELSIUS, decimals);
        break;
    }
    case 29:
        b.add(k480_q(K480_Q_PM25), d.k29.value2, K480_U_UG_M3, 0,
              d.k29.value2 == 9999 ? K480_STATE_ERROR : K480_STATE_VALID);
        b.add(k480_q(K480_Q_PM10), d.k29.value3, K480_U_UG_M3, 0,
              d.k29.value3 == 9999 ? K480_STATE_ERROR : K480_STATE_VALID);
        break;
    case 30: {
        const k480_kind30_t &r = d.k30;
        auto shown = [](uint8_t flag) { return flag ? K480_STATE_VALID : K480_STATE_HIDDEN; };
        b.add(k480_q(K480_Q_HUMIDITY), r.value2, K480_U_PERCENT, 1, shown(r.b));
        b.add(k480_q(K480_Q_TEMPERATURE), static_cast<int16_t>(r.value1), K480_U_CELSIUS, 2,
              shown(r.a));
        b.add(k480_q(K480_Q_PRESSURE), r.value3, r.o ? K480_U_PA : K480_U_HPA, 1, shown(r.c));
        // The channel's value is signed 32 bits: more light than that (a code beyond the
        // sensor's range) is an error, not a wrapped reading.
        const bool light_fits = r.value4 <= uint32_t(INT32_MAX);
        k480_channel_t &light =
            b.add(k480_q(K480_Q_RADIATION), light_fits ? static_cast<int32_t>(r.value4) : INT32_MAX,
                  K480_U_LX, 3, r.d && !light_fits ? K480_STATE_ERROR : shown(r.d));
        if (r.d) {
            light.alt_used = 1;
            k480_illuminance_alt(light, r.value4);
        } else {
            light.alt_used = 0;
        }
        static const char *const motion_texts[] = {"idle", "active", "1 min", "30 min", "60 min"};
        int motion = 0;
        if (r.k)
            motion = 1;
        else if (r.l)
            motion = 2;
        else if (r.m)
            motion = 3;
        else if (r.n)
            motion = 4;
        k480_channel_t &ch = b.add(k480_q(K480_Q_MOTION), motion, K480_U_NONE, 0, shown(r.e));
        ch.show_text = 1;
        ch.text = motion_texts[motion];
        break;
    }
    case 31:
        b.add(k480_q(K480_Q_PRESSURE), d.k31.value1, K480_U_HPA, 1);
        b.add(k480_q(K480_Q_DIFF_PRESSURE), static_cast<int16_t>(d.k31.value2), K480_U_PA,
              k480_dec_if(d.k31.f, 0, 1));
        break;
    case 32: {
        const uint32_t state = (d.k32.status & 0x08) ? K480_STATE_ABSENT : K480_STATE_VALID;
        b.add(k480_q(K480_Q_DOSE), d.k32.value1, K480_U_USV_H, 2, state);
        b.add(k480_q(K480_Q_TEMPERATURE), d.k32.value2, K480_U_CELSIUS, 1, state);
        break;
    }
    case 33:
        b.add(k480_q(K480_Q_TEMPERATURE), d.k33.value, K480_U_CELSIUS, 1);
        break;
    default:
        break;
    }
    desc->count = b.count;
}

} // namespace

bool k480_describe(k480_description_t *desc, const k480_data_t *reading, bool compare) {
    if (desc == nullptr || reading == nullptr) return false;
    if (compare && desc->reading.kind == reading->kind) {
        size_t n = desc->compared < k480_reading_size ? desc->compared : k480_reading_size;
        if (std::memcmp(&desc->reading.serial, &reading->serial, n) == 0) return false;
    }
    const uint32_t kind = reading->kind;
    desc->reserved = 0;
    if (kind == K480_KIND_NONE) {
        desc->model = nullptr;
        desc->serial = 0;
        desc->count = 0;
        desc->compared = 0;
    } else if (kind < K480_KIND_FIRST || kind > K480_KIND_LAST) {
        desc->model = "ZT-???";
        desc->serial = 0xFFFF;
        desc->count = 0;
        desc->compared = 0;
    } else {
        const k480_kind_row &row = k480_kind_rows[kind - K480_KIND_FIRST];
        desc->compared = row.compared;
        desc->model = row.model;
        if (kind == 25)
            desc->model = reading->k25.d ? "ZT-652ATE" : reading->k25.e ? "ZT-652ATI" : "ZT-652AT";
        else if (kind == 27)
            desc->model = reading->k27.e ? "ZT-658TE" : "ZT-658T";
        desc->serial = reading->serial;
        k480_channels(desc, *reading);
    }
    desc->reading = *reading;
    return true;
}

const char *k480_unit_text(uint8_t unit) {
    static const char *const texts[] = {
        "",     "V",   "mA",   "mm",   "m",        "°C",        "°",     "%",
        "ppm",  "Pa",  "hPa",  "kPa",  "ohm",      "mS/m",      "m/s",   "klx",
        "W/m2", "umol/m2s", "0.001W/m2", "ug/m3", "lx", "uSv/h",
    };
    return unit < sizeof texts / sizeof texts[0] ? texts[unit] : "";
}
