// The texts of K480 readings.
#include "device/k480_texts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/units.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/view_helpers.h"
#include "k480/k480_describe.h"
#include "site/site.h"
#include "device/device_string_ids.h"
#include "ui/strings.h"

namespace {

// Quantity classes of the value formatter.
enum : int {
    // These numbers are passed to CStaticTextDisplayState::FormatValue as its quantity argument,
    // so they have to stay equal to the classes that formatter uses. K480_CLASS_NONE never reaches
    // it: k480_value_text handles that class without a unit conversion.
    K480_CLASS_TEMPERATURE = 0,
    K480_CLASS_PRESSURE = 1,
    K480_CLASS_HUMIDITY = 2,
    K480_CLASS_DISTANCE = 3,
    K480_CLASS_RADIATION = 4,
    K480_CLASS_SPEED = 5,
    K480_CLASS_NONE = 6,
};

// A scaled value in the user's unit of its class, without blanks around it; a value of class
// K480_CLASS_NONE as it is.
QString k480_value_text(int32_t value, int decimals, int quantity, uint32_t unit)
{
    // value is an integer scaled by decimals: 235 with one decimal stands for 23.5. unit is the
    // unit the raw value is in, where the conversion starts, not the unit that gets printed.
    std::string out;
    if (quantity == K480_CLASS_NONE) {
        char buffer[FORMAT_BUFFER_SIZE];
        FormatFixedValue(buffer, value, decimals, "", 0);
        out = buffer;
    } else {
        CStaticTextDisplayState::FormatValue(out, value, static_cast<uint8_t>(decimals), quantity,
                                             static_cast<int>(unit), false);
    }
    return QString::fromUtf8(out.c_str()).trimmed();
}

QString k480_utf8(const char *text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// "x unit" of a temperature in °C.
QString k480_temperature(int32_t value, int decimals)
{
    return k480_value_text(value, decimals, K480_CLASS_TEMPERATURE, unit_celsius) + QLatin1Char(' ') +
           k480_utf8(GetTempUnitName(unit_celsius));
}
QString k480_pressure(int32_t value, int decimals, uint32_t unit)
{
    return k480_value_text(value, decimals, K480_CLASS_PRESSURE, unit) + QLatin1Char(' ') +
           k480_utf8(GetPressUnitName(unit));
}
QString k480_speed(int32_t value, int decimals)
{
    return k480_value_text(value, decimals, K480_CLASS_SPEED, unit_m_s) + QLatin1Char(' ') +
           k480_utf8(GetSpeedUnitName(unit_m_s));
}
QString k480_radiation(int32_t value, int decimals, uint32_t unit)
{
    return k480_value_text(value, decimals, K480_CLASS_RADIATION, unit) + QLatin1Char(' ') +
           k480_utf8(GetRadiationUnitName(unit));
}
QString k480_humidity(int32_t value, int decimals)
{
    return k480_value_text(value, decimals, K480_CLASS_HUMIDITY, unit_percent);
}
// For quantities without a user unit, such as direction, resistance or CO2. As with k480_humidity,
// the result is the bare number and the caller adds any unit text.
QString k480_plain(int32_t value, int decimals) { return k480_value_text(value, decimals, K480_CLASS_NONE, 0); }

// The error texts of one reading.
struct k480_errors {
    // Refers to the caller's text, to which errors are appended in place. The measured values have
    // to be assigned first, since assigning to the text after add would wipe out the errors.
    QString &text;
    bool first = true;
    bool any = false;
    void add(bool condition, unsigned id)
    {
        if (!condition)
            return;
        AppendK480ErrorText(text, id, first);
        any = true;
    }
};

uint32_t k480_radiation_unit(uint8_t code)
{
    switch (code) {
    case 0: return unit_w_m2;
    case 1: return unit_klx;
    case 2: return unit_umol_sm2;
    case 3: return unit_w_m2_hundredths;
    default: return unit_none;
    }
}

// Kind 9's channel: its temperature, "ERR" or "---".
QString k480_channel_text(uint8_t state, int16_t value, int decimals)
{
    // No unit is added here, because kind 9 prints one unit after all eight channels. The cut to
    // seven characters bounds the width of each channel in that row.
    if (state == K480_CH_VALID)
        return k480_value_text(value, decimals, K480_CLASS_TEMPERATURE, unit_celsius).left(7);
    return QLatin1String(state == K480_CH_ERROR ? "ERR" : "---");
}

// Kind 13's moisture state after the water text.
QString k480_moisture_state(const k480_kind13_t &r)
{
    // In hundredths of a millimetre, as kind 13's division by ten before printing one decimal
    // shows: the wet limit of 50 is 0.50 mm.
    const uint16_t water = r.value1;
    // Read as unsigned 16 bits, so resistances from 32768 to 65535 stay positive and can exceed
    // the limit of 40003.
    const uint16_t resistance = static_cast<uint16_t>(r.value2);
    // Wet wins over the resistance, but only while none of the three flags is set; otherwise the
    // resistance decides alone. Water 80 with resistance 150 and no flags gives wet and salted,
    // water 20 with 150 only salted, and water 20 with 5000 moist. The resistance tests cover the
    // whole range, so one of the states is chosen in every case.
    QString state;
    // The flags: a calibration, d short circuit, g relay.
    if (water > 50 && !r.a && !r.d && !r.g)
        state = vqxw::load_string(vqxw::IDS_K480_STATE_WET);
    else if (resistance > 40003)
        state = vqxw::load_string(vqxw::IDS_K480_STATE_DRY);
    else if (resistance >= 200)
        state = vqxw::load_string(vqxw::IDS_K480_STATE_MOIST);
    if (resistance < 200) {
        if (!state.isEmpty())
            state += QLatin1String(", ");
        state += vqxw::load_string(vqxw::IDS_K480_STATE_SALTED);
    }
    return state;
}

} // namespace

void AppendK480ErrorText(QString &text, unsigned string_id, bool &first)
{
    // first belongs to the caller and has to be true at the start of each reading. The line break
    // keeps the errors apart from the measured values.
    text += QLatin1String(first ? "\n" : ", ");
    first = false;
    text += vqxw::load_string(string_id);
}

bool FormatK480Reading(const k480_data_t *reading, QString &text, int *error, CSite *site)
{
    int32_t now = 0;
    if (site != nullptr)
        now = site->GetServerTime();
    // Without a site there is no time to judge the age of a held value by, so kind 33 then shows
    // dashes unless its reading is live.
    return FormatK480ReadingAt(reading, text, error, site != nullptr ? &now : nullptr);
}

bool FormatK480ReadingAt(const k480_data_t *reading, QString &text, int *error,
                         const int32_t *server_time)
{
    // Cleared before the checks, so a failed call leaves no text of an earlier reading behind.
    text.clear();
    if (reading == nullptr || reading->kind == K480_KIND_NONE)
        return false;
    using namespace vqxw;
    // Each case sets the text of the values first and then hands its flags to e in the order in
    // which the error texts appear. The flag letters change their meaning from kind to kind: a is
    // the calibration flag in kind 5 but selects a decimal in kind 2.
    k480_errors e{text};
    const QString sep = QStringLiteral(", ");
    switch (reading->kind) {
    case 2: {
        const auto &r = reading->k2;
        const uint32_t unit = r.d ? unit_mm : unit_m;
        // d tells millimetres from metres, and a tells whether the last digit is a decimal: 1234
        // with a set and d clear is 123.4 m before the conversion to the user's unit. The value is
        // taken as unsigned, so distances above 32767 do not turn negative.
        text = QStringLiteral("D = ") +
               k480_value_text(static_cast<uint16_t>(r.value), r.a ? 1 : 0, K480_CLASS_DISTANCE, unit) +
               QLatin1Char(' ') + k480_utf8(GetDistUnitName(unit));
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_DISTANCE);
        break;
    }
    case 3: {
        const auto &r = reading->k3;
        text = QStringLiteral("T = ") + k480_temperature(r.temperature, 2);
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.a, IDS_K480_ERR_TEMPERATURE);
        break;
    }
    case 4: {
        const auto &r = reading->k4;
        text = QStringLiteral("T1 = ") + k480_temperature(r.temperature1, 2) + QStringLiteral(", T2 = ") +
               k480_temperature(r.temperature2, 2);
        e.add(r.c, IDS_K480_ERR_CALIBRATION);
        e.add(r.a, IDS_K480_ERR_TEMPERATURE_1);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE_2);
        break;
    }
    case 5:
    case 6:
    case 24: {
        // All three kinds are read through k5, so a change to that structure touches each of them.
        // A raw temperature of 2315 is 23.15 °C in kind 24, while 231 is 23.1 °C in kinds 5 and 6.
        const auto &r = reading->k5;
        // Kind 24 has the temperature in hundredths.
        text = QStringLiteral("RH = ") + k480_humidity(r.value1, 1) + QStringLiteral(" %, T = ") +
               k480_temperature(r.value2, reading->kind == 24 ? 2 : 1);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_HUMIDITY);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE);
        break;
    }
    case 7: {
        const auto &r = reading->k7;
        text = QStringLiteral("T = ") + k480_temperature(r.temperature, 1);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE);
        break;
    }
    case 8: {
        const auto &r = reading->k8;
        // The raw temperature is in hundredths in both cases. Without c the integer division cuts
        // off the last digit and does not round: 2359 becomes 235 and stands for 23.5, and -2359
        // stands for -23.5.
        text = QStringLiteral("T = ") +
               (r.c ? k480_temperature(r.temperature, 2) : k480_temperature(r.temperature / 10, 1));
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE);
        break;
    }
    case 9: {
        const auto &r = reading->k9;
        const int decimals = r.six_char ? 2 : 1;
        const QString unit = k480_utf8(GetTempUnitName(unit_celsius));
        text = QStringLiteral("T1..8 =");
        for (int i = 0; i < 8; ++i)
            text += QLatin1Char(' ') + k480_channel_text(r.state[i], r.value[i], decimals);
        text += QLatin1Char(' ') + unit + QStringLiteral("\n~T = ") +
                k480_channel_text(r.avg_state, r.avg_value, decimals) + QLatin1Char(' ') + unit;
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        break;
    }
    case 10: {
        const auto &r = reading->k10;
        text = QStringLiteral("RH = ") + k480_humidity(r.humidity, 1) + QStringLiteral(" %, T = ") +
               k480_temperature(r.temperature, 1) + QStringLiteral(", P = ") +
               k480_pressure(r.pressure, 1, unit_hpa);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.d, IDS_K480_ERR_HUMIDITY);
        e.add(r.c, IDS_K480_ERR_TEMPERATURE);
        e.add(r.b, IDS_K480_ERR_PRESSURE);
        break;
    }
    case 11: {
        const auto &r = reading->k11;
        // The two flags are independent: a adds a decimal and c switches from pascals to
        // hectopascals, so 10132 with both set is 1013.2 hPa.
        text = QStringLiteral("P = ") + k480_pressure(r.value, r.a ? 1 : 0, r.c ? unit_hpa : unit_pa);
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.d, IDS_K480_ERR_PRESSURE);
        break;
    }
    case 12: {
        const auto &r = reading->k12;
        text = QStringLiteral("V = ") + k480_speed(r.speed, 1) + QStringLiteral(", DIR = ") +
               k480_plain(r.direction, 0) + QStringLiteral("°");
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_SPEED);
        e.add(r.b, IDS_K480_ERR_DIRECTION);
        break;
    }
    case 13: {
        const auto &r = reading->k13;
        // The water value is rounded from hundredths to tenths of a millimetre: 47 gives 52 / 10 =
        // 5 and prints as 0.5, while 44 gives 48 / 10 = 4 and prints as 0.4.
        text = QStringLiteral("T0 = ") + k480_temperature(r.value4, 1) + QStringLiteral(", T6 = ") +
               k480_temperature(r.value5, 1) + QStringLiteral(", RES = ") +
               k480_plain(static_cast<uint16_t>(r.value2), 0) + QStringLiteral(" Ohm,\nWATER = ") +
               k480_plain((static_cast<int32_t>(r.value1) + 5) / 10, 1) + QStringLiteral(" mm, ") +
               k480_moisture_state(r);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_T0);
        e.add(r.c, IDS_K480_ERR_T6);
        e.add(r.d, IDS_K480_ERR_SHORT_CIRCUIT);
        e.add(r.e, IDS_K480_ERR_AUTOZERO);
        e.add(r.f, IDS_K480_ERR_SUPPLY);
        e.add(r.g, IDS_K480_ERR_RELAY);
        break;
    }
    case 14: {
        const auto &r = reading->k14;
        text = QStringLiteral("RH = ") + k480_humidity(r.value3, 1) + QStringLiteral(" %, T = ") +
               k480_temperature(r.value4, 2) + QStringLiteral(", PERM = ") + k480_plain(r.value1, 1) +
               QStringLiteral(", COND = ") + k480_plain(r.value2, 1) + QStringLiteral(" mS/m");
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_HUMIDITY);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE);
        e.add(r.d, IDS_K480_ERR_SHORT_CIRCUIT);
        e.add(r.e, IDS_K480_ERR_AUTOZERO);
        e.add(r.f, IDS_K480_ERR_CHARACTERISTIC);
        e.add(r.g, IDS_K480_ERR_RELAY);
        break;
    }
    case 15:
    case 28: {
        // Kinds 15 and 28 share their first fields.
        const auto &r = reading->k15;
        // With e set the speed has two decimals: 123 is then 1.23 m/s instead of 12.3 m/s.
        text = QStringLiteral("T = ") + k480_temperature(r.value1, 1) + QStringLiteral(", V = ") +
               k480_speed(r.value2, r.e ? 2 : 1);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_SUPPLY);
        e.add(r.c, IDS_K480_ERR_TEMPERATURE);
        e.add(r.d, IDS_K480_ERR_SPEED);
        break;
    }
    case 16:
    case 17: {
        const auto &r = reading->k16;
        // The flag selects unit and scale together: 415 is 415 ppm with it and 4.15 % without it.
        // Nothing is converted between the two.
        const bool ppm = (r.flags & 0x10) != 0;
        text = QStringLiteral("CO2 = ") + k480_plain(static_cast<uint16_t>(r.value1), ppm ? 0 : 2) +
               QLatin1String(ppm ? " ppm" : " %") + QStringLiteral(", T = ") +
               k480_temperature(r.value2, 1);
        e.add((r.flags & 0x04) != 0, IDS_K480_ERR_CALIBRATION);
        e.add((r.flags & 0x01) != 0, IDS_K480_ERR_CO2);
        e.add((r.flags & 0x02) != 0, IDS_K480_ERR_TEMPERATURE);
        break;
    }
    case 18: {
        const auto &r = reading->k18;
        // Taken as signed, so the raw bits 0xFFFF are -1; kind 19 takes its values as unsigned,
        // where the same bits are 65535.
        text = QStringLiteral("S = ") +
               k480_radiation(static_cast<int16_t>(r.value), r.a ? 1 : 0, r.d ? unit_klx : unit_w_m2);
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_RADIATION);
        break;
    }
    case 19: {
        const auto &r = reading->k19;
        // present1 and present2 choose the number of decimals here. Whether a second value is
        // shown at all depends on a.
        text = QStringLiteral("S1 = ") + k480_radiation(static_cast<uint16_t>(r.value1), r.present1 ? 1 : 0,
                                                   k480_radiation_unit(r.range1));
        if (r.a)
            text += QLatin1Char(' ') + k480_radiation(static_cast<uint16_t>(r.value2),
                                                 r.present2 ? 1 : 0, k480_radiation_unit(r.range2));
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        // The numbered error texts are used only when two values are shown. With a single value c
        // takes the unnumbered text and d is ignored.
        if (r.a) {
            e.add(r.c, IDS_K480_ERR_RADIATION_1);
            e.add(r.d, IDS_K480_ERR_RADIATION_2);
        } else {
            e.add(r.c, IDS_K480_ERR_RADIATION);
        }
        break;
    }
    case 20: {
        const auto &r = reading->k20;
        // A range or unit code without a name here shows a question mark in its place, and the
        // number is printed all the same.
        text = QLatin1String(r.range ? "?" : "O2") + QStringLiteral(" = ") +
               k480_plain(static_cast<uint16_t>(r.value), r.a ? 1 : 0) +
               QLatin1String(r.d == 0 ? " %" : r.d == 1 ? " ppm" : " ?");
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_MEASUREMENT);
        break;
    }
    case 21: {
        const auto &r = reading->k21;
        text = QStringLiteral("R = ") + k480_plain(r.value, 0) + QStringLiteral(" ohm");
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_FLOOD);
        e.add(r.c, IDS_K480_ERR_RESISTANCE);
        break;
    }
    case 22: {
        const auto &r = reading->k22;
        text = k480_pressure(static_cast<uint16_t>(r.value), 1, unit_kpa);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_MEASUREMENT);
        break;
    }
    case 23: {
        const auto &r = reading->k23;
        text = load_string(IDS_K480_TYPE) + QLatin1Char(' ') +
               QLatin1String(r.range == 1 ? "ML2x" : "???") + sep +
               load_string(IDS_K480_RESULT) + QLatin1Char(' ') +
               k480_plain(static_cast<uint16_t>(r.value), 3) + QLatin1Char(' ') +
               QLatin1String(r.a == 0 ? "V" : r.a == 1 ? "mA" : "???");
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_MEASUREMENT);
        break;
    }
    case 25: {
        const auto &r = reading->k25;
        text = QStringLiteral("T = ") + k480_temperature(r.temperature, r.a ? 2 : 1);
        e.add(r.b, IDS_K480_ERR_CALIBRATION);
        e.add(r.c, IDS_K480_ERR_TEMPERATURE);
        break;
    }
    case 26: {
        const auto &r = reading->k26;
        text = QStringLiteral("T1 = ") + k480_temperature(r.value1, 2) + QStringLiteral("  T2 = ") +
               k480_temperature(r.value2, 2) + QStringLiteral("  RH = ") +
               k480_humidity(static_cast<int16_t>(r.value3), 1) + QStringLiteral(" %");
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE_1);
        e.add(r.c, IDS_K480_ERR_TEMPERATURE_2);
        break;
    }
    case 27: {
        const auto &r = reading->k27;
        const int decimals = r.d ? 2 : 1;
        text = QStringLiteral("T1 = ") + k480_temperature(r.value1, decimals) +
               QStringLiteral("  T2 = ") + k480_temperature(r.value2, decimals);
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        e.add(r.b, IDS_K480_ERR_TEMPERATURE_1);
        e.add(r.c, IDS_K480_ERR_TEMPERATURE_2);
        break;
    }
    case 29: {
        const auto &r = reading->k29;
        // One status bit both replaces the numbers by dashes and raises the error below, so an
        // error of this kind never comes with a number.
        if (r.status & 0x01)
            text = QStringLiteral("PM2.5 = - ug/m3, PM10 = - ug/m3");
        else
            text = QStringLiteral("PM2.5 = %1 ug/m3, PM10 = %2 ug/m3").arg(r.value2).arg(r.value3);
        e.add((r.status & 0x01) != 0, IDS_K480_ERR_MEASUREMENT);
        break;
    }
    case 30: {
        // Presence a..e (temperature, humidity, pressure, illuminance, motion), errors f
        // (calibration) and g..j, the motion counters k..n, o the pressure in Pa.
        const auto &r = reading->k30;
        // Only quantities that are present enter the list, so an absent one leaves neither a label
        // nor a doubled separator. With none present the text stays empty, yet the call still
        // returns true.
        QStringList parts;
        if (r.b)
            parts << QStringLiteral("RH = ") + k480_humidity(r.value2, 1) + QStringLiteral(" %");
        if (r.a)
            parts << QStringLiteral("T = ") + k480_temperature(static_cast<int16_t>(r.value1), 2);
        if (r.c)
            parts << QStringLiteral("P = ") + k480_pressure(r.value3, 1, r.o ? unit_pa : unit_hpa);
        if (r.d)
            parts << QStringLiteral("S = ") +
                         k480_radiation(static_cast<int32_t>(r.value4), 3, unit_lx);
        if (r.e)
            parts << QStringLiteral("PIR = %1").arg(r.k) << QStringLiteral("PIR_1M = %1").arg(r.l)
                  << QStringLiteral("PIR_30M = %1").arg(r.m)
                  << QStringLiteral("PIR_60M = %1").arg(r.n);
        text = parts.join(sep);
        e.add(r.f, IDS_K480_ERR_CALIBRATION);
        // An error flag counts only together with its presence flag, so a quantity that is not
        // printed cannot raise an error. The calibration flag has no such condition.
        e.add(r.b && r.h, IDS_K480_ERR_HUMIDITY);
        e.add(r.a && r.g, IDS_K480_ERR_TEMPERATURE);
        e.add(r.c && r.i, IDS_K480_ERR_PRESSURE);
        e.add(r.d && r.j, IDS_K480_ERR_RADIATION);
        break;
    }
    case 31: {
        // a calibration, b absolute only, c differential only, d and e the errors, f the
        // differential pressure in whole pascals.
        const auto &r = reading->k31;
        const QString p = k480_pressure(r.value1, 1, unit_hpa);
        // With f set a raw 125 is 125 Pa, without it 12.5 Pa. The cast to signed 16 bits allows a
        // negative difference.
        const QString dp = k480_pressure(static_cast<int16_t>(r.value2), r.f ? 0 : 1, unit_pa);
        if (r.b)
            text = QStringLiteral("P = ") + p;
        else if (r.c)
            text = QStringLiteral("P diff = ") + dp;
        else
            text = QStringLiteral("P = ") + p + QStringLiteral(", P diff = ") + dp;
        e.add(r.a, IDS_K480_ERR_CALIBRATION);
        // c drops the error of the absolute pressure and b that of the differential one, so a
        // sensor with a single measurement reports no error for the other.
        e.add(!r.c && r.d, IDS_K480_ERR_PRESSURE);
        e.add(!r.b && r.e, IDS_K480_ERR_DIFF_PRESSURE);
        break;
    }
    case 32: {
        const auto &r = reading->k32;
        // While this bit is set no numbers are shown, but the calibration flag is still reported.
        if (r.status & 0x08)
            text = load_string(IDS_K480_NOT_READY);
        else
            text = QStringLiteral("R = ") + k480_plain(r.value1, 2) + QStringLiteral(" uSv/h, T = ") +
                   k480_temperature(r.value2, 1);
        e.add((r.status & 0x01) != 0, IDS_K480_ERR_CALIBRATION);
        break;
    }
    case 33: {
        // a live, b temperature error, c calibration, g fever, h elevated; the held value
        // with its flags and time.
        const auto &r = reading->k33;
        if (r.a) {
            text = QStringLiteral("T = ") + k480_temperature(static_cast<int16_t>(r.value), 1);
            e.add(r.b, IDS_K480_ERR_TEMPERATURE);
            // Fever suppresses the elevated text, so at most one of the two appears. Both go
            // through add and therefore set *error to 1, just as a sensor error does.
            if (r.g)
                e.add(true, IDS_K480_FEVER);
            else
                e.add(r.h, IDS_K480_ELEVATED);
        } else if (server_time != nullptr &&
                   *server_time >= static_cast<int32_t>(r.latch_time) &&
                   static_cast<int64_t>(*server_time) <
                       static_cast<int64_t>(static_cast<int32_t>(r.latch_time)) + 30) {
            // The held value is shown from latch_time up to, but not including, 30 seconds later:
            // taken at 1000, it shows from 1000 to 1029 and is gone at 1030. A server time before
            // latch_time does not show it either. The condition forms the sum in 64 bits, because
            // adding 30 near the end of the 32-bit range would overflow.
            text = QStringLiteral("T = ") + k480_temperature(static_cast<int16_t>(r.latched_value), 1);
            e.add(r.b, IDS_K480_ERR_TEMPERATURE);
            // The flags stored with the held value decide here, not the live g and h.
            if (r.latched_g)
                e.add(true, IDS_K480_FEVER);
            else
                e.add(r.latched_h, IDS_K480_ELEVATED);
        } else {
            text = QStringLiteral("---");
            e.add(r.b, IDS_K480_ERR_TEMPERATURE);
        }
        e.add(r.c, IDS_K480_ERR_CALIBRATION);
        break;
    }
    default:
        // An unknown kind is not a failure: the call returns true without an error, and the caller
        // gets a question mark instead of an empty text.
        text = QStringLiteral("?");
        break;
    }
    if (error != nullptr)
        *error = e.any ? 1 : 0;
    return true;
}

int FormatK480QuantityName(char *destination, size_t size, uint16_t code)
{
    if (destination == nullptr || size == 0)
        return 0;
    // The quantity code is the index, so the order is fixed and a new name can only go at the end,
    // which also raises the limit checked below. Entry 0 is a placeholder that is not loaded.
    static const unsigned kNames[] = {
        0,
        vqxw::IDS_K480_Q_VOLTAGE,
        vqxw::IDS_K480_Q_CURRENT,
        vqxw::IDS_K480_Q_DISTANCE,
        vqxw::IDS_K480_Q_TEMPERATURE,
        vqxw::IDS_K480_Q_DRY_BULB,
        vqxw::IDS_K480_Q_WET_BULB,
        vqxw::IDS_K480_Q_HUMIDITY,
        vqxw::IDS_K480_Q_PRESSURE,
        vqxw::IDS_K480_Q_DIRECTION,
        vqxw::IDS_K480_Q_SPEED,
        vqxw::IDS_K480_Q_WATER,
        vqxw::IDS_K480_Q_RESISTANCE,
        vqxw::IDS_K480_Q_CONDUCTANCE,
        vqxw::IDS_K480_Q_PERMITTIVITY,
        vqxw::IDS_K480_Q_CO2,
        vqxw::IDS_K480_Q_O2,
        vqxw::IDS_K480_Q_RADIATION,
        vqxw::IDS_K480_Q_CONCENTRATION,
        vqxw::IDS_K480_Q_PM25,
        vqxw::IDS_K480_Q_PM10,
        vqxw::IDS_K480_Q_MOTION,
        vqxw::IDS_K480_Q_CAL_PRESSURE,
        vqxw::IDS_K480_Q_DIFF_PRESSURE,
        vqxw::IDS_K480_Q_DOSE,
    };
    // Code 0x0204 splits into quantity 4 and channel 2 and gives the temperature name followed by
    // a blank and 2.
    const unsigned quantity = code & 0xFF;
    if (quantity >= std::size(kNames)) {
        std::snprintf(destination, size, "?");
        return 0;
    }
    // Quantity 0 is valid and has an empty name, so code 0 writes an empty string and still
    // returns 1.
    const std::string name =
        quantity != 0 ? vqxw::load_string(kNames[quantity]).toStdString() : std::string();
    const unsigned channel = code >> 8;
    if (channel != 0)
        std::snprintf(destination, size, "%s %u", name.c_str(), channel);
    else
        std::snprintf(destination, size, "%s", name.c_str());
    return 1;
}

const char *GetK480UnitName(uint32_t code)
{
    // The limit is checked on all 32 bits before the narrowing; otherwise 257 would become 1 and
    // get the name of another unit.
    return code <= K480_U_USV_H ? k480_unit_text(static_cast<uint8_t>(code)) : "";
}

void GetK480IdentityText(const k480_data_t *reading, QString &model, QString &serial)
{
    // Both outputs are emptied first, so without a reading no values of another sensor remain in
    // them.
    model.clear();
    serial.clear();
    if (reading == nullptr || reading->kind == K480_KIND_NONE)
        return;
    k480_description_t desc{};
    k480_describe(&desc, reading, false);
    model = k480_utf8(desc.model);
    serial = QString::number(desc.serial);
}
