/*
 * Converts between what the user types in the logger settings and what the records store, and
 * checks names and device choices. The parsers return an empty optional for text they refuse, and
 * the threshold functions build on them, on the rounding helper and on the illuminance codec. The
 * settings shared by two logger models pass through one common structure, read with
 * LoggerCommonFrom and written back with LoggerCommonTo.
 */
#include "loggers/logger_settings_checks.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

#include "controls/format.h"

std::optional<double> LoggerParseDecimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int64_t> LoggerParseInteger(const QString &text)
{
    // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit conversion.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d{1,10}$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // The range joins the signed and unsigned 32-bit ones: -2147483648 to 4294967295. A caller
    // that needs a narrower type checks further.
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return v;
}

int64_t LoggerScaleRound(double value, int scale)
{
    const double scaled = value * scale;
    // A typed 550,25 is 5502.4999... in binary: the nearest hundredth first, then the half.
    const double tidy = std::round(scaled * 1000.0) / 1000.0;
    const double bound = 9.0e15;
    // The clamp keeps the conversion to int64_t defined for huge input. Halves round away from
    // zero: 550,25 at scale 10 gives 5503, and -550,25 gives -5503.
    return static_cast<int64_t>(std::round(std::fmax(-bound, std::fmin(bound, tidy))));
}

// low and high are in tenths, like the result, and must lie within the int16_t range for the final
// cast to keep the value. "21,5" becomes 215.
std::optional<int16_t> LoggerTenths(const QString &text, int low, int high)
{
    const std::optional<double> v = LoggerParseDecimal(text);
    if (!v)
        return std::nullopt;
    const int64_t t = LoggerScaleRound(*v, 10);
    if (t < low || t > high)
        return std::nullopt;
    return static_cast<int16_t>(t);
}

QString LoggerFixedText(int32_t value, int decimals)
{
    char buffer[256];
    FormatFixedValue(buffer, value, decimals, "", 0);
    return QString::fromUtf8(buffer).trimmed();
}

// Reports the first fault found, so taken is asked only about names that fit and have no forbidden
// character. The caller trims the name beforehand; an empty one passes the first two checks.
logger_name_fault LoggerCheckName(const QString &trimmed,
                                  const std::function<bool(const QByteArray &name)> &taken)
{
    const QByteArray utf8 = trimmed.toUtf8();
    // The record's field holds 31 bytes and the end: a longer name would be cut.
    if (utf8.size() >= 32)
        return logger_name_fault::too_long;
    for (QChar c : trimmed)
        if (QStringLiteral(":;/\\`'\"|").contains(c))
            return logger_name_fault::characters;
    if (taken && taken(utf8))
        return logger_name_fault::taken;
    return logger_name_fault::none;
}

logger_choice_fault LoggerCheckChoice(const std::vector<uint16_t> &ticked, uint16_t current,
                                      bool any_option)
{
    if (ticked.empty())
        return logger_choice_fault::nothing_ticked;
    for (uint16_t n : ticked)
        if (n != current && !any_option)
            return logger_choice_fault::no_apply_option;
    return logger_choice_fault::none;
}

logger_common_settings_t LoggerCommonFrom(const vqxc_zt512_settings_t &s)
{
    logger_common_settings_t c;
    c.interval = s.interval;
    c.server_timeout = s.server_timeout;
    c.router_timeout = s.router_timeout;
    c.back_off = s.back_off;
    c.rec_period = s.rec_period;
    c.meas_period = s.meas_period;
    c.rec_on = s.rec_on;
    c.rec_dew_point = s.rec_dew_point;
    c.rec_moisture = s.rec_moisture;
    c.rec_enthalpy = s.rec_enthalpy;
    c.rename = s.rename;
    std::memcpy(c.name, s.name, sizeof c.name);
    return c;
}

// Overwrites the common fields alone, so s should already hold the logger's other settings. The
// name is copied by the target's size here and in LoggerCommonFrom, which relies on both arrays
// being equally long.
void LoggerCommonTo(const logger_common_settings_t &c, vqxc_zt512_settings_t &s)
{
    s.interval = c.interval;
    s.server_timeout = c.server_timeout;
    s.router_timeout = c.router_timeout;
    s.back_off = c.back_off;
    s.rec_period = c.rec_period;
    s.meas_period = c.meas_period;
    s.rec_on = c.rec_on;
    s.rec_dew_point = c.rec_dew_point;
    s.rec_moisture = c.rec_moisture;
    s.rec_enthalpy = c.rec_enthalpy;
    s.rename = c.rename;
    std::memcpy(s.name, c.name, sizeof s.name);
}

namespace {

// The offsets of the common fields in the ZT527's 136-byte settings block.
enum : size_t {
    // The first two fields take two bytes each. The bytes between the listed fields belong to
    // other settings, and LoggerCommonTo leaves them as they were.
    Z527_INTERVAL = 0,
    Z527_SERVER_TIMEOUT = 2,
    Z527_ROUTER_TIMEOUT = 4,
    Z527_BACK_OFF = 5,
    Z527_REC_PERIOD = 42,
    Z527_MEAS_PERIOD = 43,
    Z527_REC_ON = 44,
    Z527_DP = 45,
    Z527_WM = 46,
    Z527_ENT = 47,
    Z527_RENAME = 66,
    Z527_NAME = 67,
};

uint16_t z527_u16(const vqxc_zt527_settings_t &s, size_t at)
{
    // The low byte comes first, whatever the host's order: bytes 0x2C, 0x01 give 300.
    return static_cast<uint16_t>(s.block[at] | (s.block[at + 1] << 8));
}

void z527_set_u16(vqxc_zt527_settings_t &s, size_t at, uint16_t v)
{
    s.block[at] = static_cast<uint8_t>(v & 0xFF);
    s.block[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

logger_common_settings_t LoggerCommonFrom(const vqxc_zt527_settings_t &s)
{
    logger_common_settings_t c;
    c.interval = z527_u16(s, Z527_INTERVAL);
    c.server_timeout = z527_u16(s, Z527_SERVER_TIMEOUT);
    c.router_timeout = s.block[Z527_ROUTER_TIMEOUT];
    c.back_off = s.block[Z527_BACK_OFF];
    c.rec_period = s.block[Z527_REC_PERIOD];
    c.meas_period = s.block[Z527_MEAS_PERIOD];
    c.rec_on = s.block[Z527_REC_ON];
    c.rec_dew_point = s.block[Z527_DP];
    c.rec_moisture = s.block[Z527_WM];
    c.rec_enthalpy = s.block[Z527_ENT];
    c.rename = s.block[Z527_RENAME];
    std::memcpy(c.name, s.block + Z527_NAME, sizeof c.name);
    // The block is raw bytes, so the end of the name is set here rather than expected from it.
    c.name[sizeof c.name - 1] = '\0';
    return c;
}

void LoggerCommonTo(const logger_common_settings_t &c, vqxc_zt527_settings_t &s)
{
    z527_set_u16(s, Z527_INTERVAL, c.interval);
    z527_set_u16(s, Z527_SERVER_TIMEOUT, c.server_timeout);
    s.block[Z527_ROUTER_TIMEOUT] = c.router_timeout;
    s.block[Z527_BACK_OFF] = c.back_off;
    s.block[Z527_REC_PERIOD] = c.rec_period;
    s.block[Z527_MEAS_PERIOD] = c.meas_period;
    s.block[Z527_REC_ON] = c.rec_on;
    s.block[Z527_DP] = c.rec_dew_point;
    s.block[Z527_WM] = c.rec_moisture;
    s.block[Z527_ENT] = c.rec_enthalpy;
    s.block[Z527_RENAME] = c.rename;
    std::memcpy(s.block + Z527_NAME, c.name, sizeof c.name);
}

// The word holds a 4-bit exponent in its top bits and an 8-bit mantissa split between bits 8-11
// and 0-3; bits 4-7 are ignored. The result is in thousandths: 0x1203 has exponent 1 and mantissa
// 0x23, so (35 << 1) * 45 = 3150, shown with three decimals.
uint32_t LoggerIlluminanceDecode(uint16_t w)
{
    const uint32_t e = w >> 12;
    const uint32_t m = (((w >> 8) & 0xFu) << 4) | (w & 0xFu);
    return (m << e) * 45u;
}

// Finds the word whose decoded value is nearest to a, trying the mantissas just below and above it
// for each exponent. An exact match ends the search at the lowest exponent, so 3150 gives 0x0406
// even if it was read from 0x1203. The start value 0 stands for word 0, which decodes to 0.
uint16_t LoggerIlluminanceEncode(uint32_t a)
{
    uint16_t best = 0;
    uint64_t best_diff = a;
    for (uint32_t e = 0; e <= 14; ++e) {
        const uint32_t base = static_cast<uint32_t>((static_cast<uint64_t>(a) >> e) / 45u);
        // With too small an exponent the mantissa exceeds 8 bits and the mask wraps it; such a
        // word decodes far too low and loses on distance. For 13500, exponent 0 wraps 300 to 44,
        // then exponent 1 fits with 150.
        for (uint32_t m : {base & 0xFFu, (base + 1) & 0xFFu}) {
            const auto w = static_cast<uint16_t>(e << 12 | ((m >> 4) & 0xFu) << 8 | (m & 0xFu));
            const uint32_t d = LoggerIlluminanceDecode(w);
            if (d == a)
                return w;
            const uint64_t diff = d > a ? d - a : a - d;
            if (diff < best_diff) {
                best_diff = diff;
                best = w;
            }
        }
    }
    return best;
}

QString Zt527ThresholdText(int kind, uint16_t stored, const std::function<uint32_t(uint32_t)> &rain_scale)
{
    // The same 16 bits read differently by kind: 0xFFFF is -1 tenth for the signed kinds 1, 2, 4
    // and 5, and 65535 tenths for the unsigned ones.
    const auto s = static_cast<int16_t>(stored);
    switch (kind) {
    case 1:
    case 2:
    case 4:
    case 5: return LoggerFixedText(s, 1);
    case 3:
    case 7:
    case 8:
    case 10: return LoggerFixedText(stored, 1);
    case 6: return LoggerFixedText(static_cast<int32_t>(LoggerIlluminanceDecode(stored)), 3);
    case 9: return LoggerFixedText(static_cast<int32_t>(rain_scale ? rain_scale(stored) : stored), 1);
    case 11:
    case 12: return QString::number(stored);
    default: return QString();
    }
}

// The limits are in the units the user types, not in stored ones; rain_max alone comes in tenths.
// An unknown kind returns false and leaves *rule untouched.
bool Zt527ThresholdRule(int kind, int rain_max, zt527_threshold_rule_t *rule)
{
    // The message ids of the kinds' ranges.
    switch (kind) {
    case 1: *rule = {-100, 260, 3444}; return true;
    case 2: *rule = {-200, 550, 3445}; return true;
    case 3: *rule = {0, 100, 3454}; return true;
    case 4: *rule = {-3276.8, 3276.7, 3446}; return true;
    case 5: *rule = {-3276.8, 3276.7, 3447}; return true;
    case 6: *rule = {0.045, 188006, 3451}; return true;
    case 7:
    case 8: *rule = {0, 6553.5, 3448}; return true;
    case 9: *rule = {0, rain_max / 10.0, 3452}; return true;
    case 10: *rule = {0, 100, 3449}; return true;
    case 11: *rule = {0, 359, 3450}; return true;
    case 12: *rule = {0, 43200, 3453}; return true;
    default: return false;
    }
}

std::optional<uint16_t> Zt527ThresholdValue(int kind, const QString &text, int rain_max,
                                            const std::function<uint32_t(uint32_t)> &rain_unscale)
{
    zt527_threshold_rule_t rule;
    if (!Zt527ThresholdRule(kind, rain_max, &rule))
        return std::nullopt;
    std::optional<double> v;
    // Kind 12 takes whole numbers only, so "10,5" is refused here while the other kinds parse
    // decimals.
    if (kind == 12) {
        const std::optional<int64_t> n = LoggerParseInteger(text);
        if (n)
            v = static_cast<double>(*n);
    } else {
        v = LoggerParseDecimal(text);
    }
    // This check must precede the conversions below, whose casts rely on it: the highest tenths
    // value, 6553.5, becomes 65535 and just fits.
    if (!v || *v < rule.low || *v > rule.high)
        return std::nullopt;
    switch (kind) {
    // The cast truncates, so the small addition lifts a product that lands just under a whole
    // number: 0,045 must give 45, not 44.
    case 6: return LoggerIlluminanceEncode(static_cast<uint32_t>(*v * 1000.0 + 1e-6));
    case 9: {
        // Shown as the scaled value in tenths: read back the same way, then un-scaled.
        const auto tenths = static_cast<uint32_t>(LoggerScaleRound(*v, 10));
        return static_cast<uint16_t>(rain_unscale ? rain_unscale(tenths) : tenths);
    }
    // Truncates to whole units after adding 0.05: 90,5 gives 90 and 90,97 gives 91.
    case 11: return static_cast<uint16_t>(static_cast<int64_t>(*v + (*v < 0 ? -0.05 : 0.05)));
    case 12: return static_cast<uint16_t>(*v);
    // The mask keeps a negative value's two's complement: -0,1 becomes -1 and is stored as 0xFFFF,
    // which Zt527ThresholdText reads back as signed.
    default: return static_cast<uint16_t>(LoggerScaleRound(*v, 10) & 0xFFFF);
    }
}
