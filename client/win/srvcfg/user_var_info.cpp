/*
 * Turns the field texts of the value settings step into the '|'-joined info string, or into the
 * message and field of the first refusal. SrvCfgBuildVarInfo drives it: the number of decimals is
 * settled first, because that count then scales minimum, maximum and initial value alike and also
 * shapes the bounds of a range message. Integers and floats share one path, in which each text is
 * read both as a scaled whole number and as a float, and the value type picks which reading is
 * tested and written. The functions keep no state between calls.
 */
#include "srvcfg/user_var_info.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "srvcfg/srvcfg_string_ids.h"

// The row index is what the wizard's unit list hands over as unit_row, so order and count must
// match that list. The split literal before "C" stops the compiler from taking the C as one more
// hex digit of the escape.
const srvcfg_unit_row_t srvcfg_unit_rows[23] = {
    {"0", ""},       {"5", "%"},         {"6", "\xC2\xB0" "C"}, {"17", "Pa"},      {"7", "hPa"},
    {"18", "kPa"},   {"4", "mm"},        {"16", "m"},           {"8", "m/s"},      {"48", "km/h"},
    {"9", "\xC2\xB0"}, {"10", "ppm"},    {"11", "s"},           {"15", "ohm"},     {"19", "W/m2"},
    {"20", "klx"},   {"21", "umol/sm2"}, {"22", "0.01W/m2"},    {"24", "V"},       {"25", "mA"},
    {"28", "g/kg"},  {"29", "kJ/kg"},    {"31", "mS/m"},
};

// ---- Number reading and the info string -------------------------------------------------------

namespace {

// Listed by hand, so neither the locale nor a negative char affects the result.
bool uvw_is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string uvw_trim_right(std::string text)
{
    while (!text.empty() && uvw_is_blank(text.back()))
        text.pop_back();
    return text;
}

std::string uvw_hex8(uint32_t v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", v);
    return buffer;
}

uint32_t uvw_float_bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

int32_t uvw_clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// One below the 32-bit maximum, so that the maximum plus 1, written as the invalid value, still
// fits: 4294967294 gives ffffffff and does not wrap to 0.
constexpr int64_t kUvwUnsignedMax = 4294967294LL;

} // namespace

int64_t SrvCfgReadWhole64(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && uvw_is_blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    bool over = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. Once over, the remaining
        // digits are only skipped.
        if (!over && value > (INT64_MAX - digit) / 10)
            over = true;
        if (!over)
            value = value * 10 + digit;
    }
    if (over)
        return negative ? INT64_MIN : INT64_MAX;
    return negative ? -value : value;
}

int32_t SrvCfgReadWhole(const std::string &text)
{
    return uvw_clamp32(SrvCfgReadWhole64(text));
}

float SrvCfgReadFloat(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && uvw_is_blank(text[i]))
        ++i;
    // std::from_chars takes a minus sign but no plus sign.
    if (i < text.size() && text[i] == '+')
        ++i;
    float value = 0.0f;
    const char *begin = text.data() + i;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::fixed);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Beyond single precision: the nearest limit with the text's sign.
        return (i < text.size() && text[i] == '-') ? -3.402823466e38f : 3.402823466e38f;
    }
    if (error != std::errc())
        return 0.0f;
    return value;
}

int64_t SrvCfgScaledValue(const std::string &source, int decimals)
{
    // A trailing blank would end up between the digits and the added zeros: "10 " with 2 decimals
    // would read as 10, not 1000.
    std::string text = uvw_trim_right(source);
    if (decimals <= 0)
        return SrvCfgReadWhole64(text);
    size_t sep = text.find('.');
    if (sep == std::string::npos)
        sep = text.find(',');
    if (sep == std::string::npos) {
        sep = text.size();
        text.push_back('.');
    }
    // Padding first guarantees enough digits for the cut: "-0.5" with 2 decimals becomes "-0.500",
    // then "-0.50", then "-050", read as -50. Working on the text keeps the sign and avoids
    // rounding.
    text.append(static_cast<size_t>(decimals), '0');
    text.resize(sep + 1 + static_cast<size_t>(decimals));
    text.erase(sep, 1);
    return SrvCfgReadWhole64(text);
}

std::string SrvCfgBoundText(const std::string &bound, int decimals)
{
    if (decimals <= 0)
        return bound;
    std::string text = bound;
    const size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Leading zeros go in behind the sign until one digit is left before the point: "254" with 3
    // decimals gives "0.254", "-2147483647" with 2 gives "-21474836.47".
    while (text.size() - start < static_cast<size_t>(decimals) + 1)
        text.insert(start, 1, '0');
    text.insert(text.size() - static_cast<size_t>(decimals), 1, '.');
    return text;
}

srvcfg_var_info_result_t SrvCfgBuildVarInfo(const srvcfg_var_info_input_t &in)
{
    srvcfg_var_info_result_t r;
    if (in.value_type < SRVCFG_VALUE_BOOL || in.value_type > SRVCFG_VALUE_FLOAT) {
        r.message = vqxw::IDS_SRVCFG_UVW_NO_TYPE;
        r.focus = SRVCFG_VAR_FOCUS_TYPE;
        return r;
    }
    const int type = in.value_type;
    const bool is_bool = type == SRVCFG_VALUE_BOOL, is_unsigned = type == SRVCFG_VALUE_UNSIGNED,
               is_float = type == SRVCFG_VALUE_FLOAT;
    const int row = (in.unit_row >= 0 && in.unit_row < 23) ? in.unit_row : 0;
    int d = 0;
    if (in.fixed_decimals) {
        // The unsigned cast lets one comparison refuse negatives too: -1 becomes 4294967295. An
        // empty text would read as 0, so it has its own test.
        const uint32_t value = static_cast<uint32_t>(SrvCfgReadWhole(in.decimals));
        if (in.decimals.empty() || value > 9) {
            r.message = vqxw::IDS_SRVCFG_UVW_BAD_DECIMALS;
            r.focus = SRVCFG_VAR_FOCUS_DECIMALS;
            return r;
        }
        d = static_cast<int>(value);
    }
    static const char letters[4] = {'b', 'u', 's', 'f'};
    static const char widths[4] = {'2', '5', '5', '5'};
    std::string info;
    info += letters[type];
    info += widths[type];
    if (d > 0)
        info += "." + std::to_string(d);
    info += '|';
    info += srvcfg_unit_rows[row].text;
    info += "|88888";
    if (d > 0)
        info += "." + std::string(static_cast<size_t>(d), '8');
    info += '|';
    info += srvcfg_unit_rows[row].code;
    info += "|4|";

    // Scaled values: unsigned ones as 64-bit numbers checked against 0-4294967294; the others
    // within 32 signed bits.
    auto scaled = [&](const std::string &text) {
        const int64_t v = SrvCfgScaledValue(text, d);
        return is_unsigned ? v : static_cast<int64_t>(uvw_clamp32(v));
    };
    auto in_range = [&](int64_t v) {
        switch (type) {
        case SRVCFG_VALUE_BOOL:
            return v >= 0 && v <= 254;
        case SRVCFG_VALUE_UNSIGNED:
            return v >= 0 && v <= kUvwUnsignedMax;
        case SRVCFG_VALUE_SIGNED:
            // No upper test is needed, as scaled() has already clamped to 2147483647. The excluded
            // -2147483648 has the bits that the maximum plus 1 gives there, 80000000.
            return v >= -2147483647LL;
        default:
            return true;
        }
    };
    auto range_refusal = [&] {
        static const char *low[4] = {"0", "0", "-2147483647", ""};
        static const char *high[4] = {"254", "4294967294", "2147483647", ""};
        r.message = vqxw::IDS_SRVCFG_UVW_RANGE;
        r.low = SrvCfgBoundText(low[type], d);
        r.high = SrvCfgBoundText(high[type], d);
        return r;
    };

    const int64_t min_scaled = scaled(in.minimum);
    const float min_float = SrvCfgReadFloat(uvw_trim_right(in.minimum));
    if (!in_range(min_scaled))
        return range_refusal();
    info += is_bool ? std::string("0000")
                    : uvw_hex8(is_float ? uvw_float_bits(min_float) : static_cast<uint32_t>(min_scaled));
    info += '|';

    const int64_t max_scaled = scaled(in.maximum);
    const float max_float = SrvCfgReadFloat(uvw_trim_right(in.maximum));
    // The order test comes before the range test of the maximum, so -5 against a minimum of 0 is
    // reported as not above the minimum. The negated float comparison also refuses NaN.
    if (is_float ? !(min_float < max_float) : max_scaled <= min_scaled) {
        r.message = vqxw::IDS_SRVCFG_UVW_MAX_NOT_ABOVE_MIN;
        return r;
    }
    if (!in_range(max_scaled))
        return range_refusal();
    const uint32_t max_bits = is_float ? uvw_float_bits(max_float) : static_cast<uint32_t>(max_scaled);
    // The invalid value is the bit pattern after the maximum: 1000 (000003e8) gives 000003e9, and
    // the float 100 (42c80000) gives 42c80001. Bool has fixed fields instead.
    const std::string invalid = is_bool ? std::string("0002") : uvw_hex8(max_bits + 1u);
    info += is_bool ? std::string("0001") : uvw_hex8(max_bits);
    info += '|';
    info += invalid;
    info += '|';

    if (in.def_type == 1) {
        const int64_t init_scaled = scaled(in.initial);
        const float init_float = SrvCfgReadFloat(uvw_trim_right(in.initial));
        const bool refused = init_scaled < min_scaled || (!is_float && init_scaled > max_scaled) ||
                             min_float > init_float || (is_float && init_float > max_float);
        if (refused) {
            r.message = vqxw::IDS_SRVCFG_UVW_INITIAL_RANGE;
            r.focus = SRVCFG_VAR_FOCUS_INITIAL;
            return r;
        }
        if (is_bool) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(init_scaled & 0xff));
            info += buffer;
        } else {
            info += uvw_hex8(is_float ? uvw_float_bits(init_float) : static_cast<uint32_t>(init_scaled));
        }
        info += "|15";
    } else {
        // Without an initial value of its own the variable starts with the invalid value.
        info += invalid;
        info += "|7";
    }
    r.info = std::move(info);
    return r;
}
