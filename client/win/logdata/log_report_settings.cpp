/*
 * Checks the arrangement options of a report table and converts report settings to and from the
 * key and text pairs of a profile. Form input goes through ReportCheckAlign, which hands out
 * numbers only when the whole form passes. Stored profiles are read leniently: a missing or
 * malformed value becomes 0 or a default and does not fail the read. Writing and reading share one
 * table of "align_" keys matched by position, so both directions depend on the same order. No
 * state is kept between calls.
 */
#include "logdata/log_report_settings.h"

#include "logdata/log_time_range.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {

constexpr unsigned report_msg_move = 35;
constexpr unsigned report_msg_equal = 36;
constexpr unsigned report_msg_half = 37;

// The whole text as a decimal integer (blanks around it allowed); 0 for anything else, as the
// controls' number read gives.
int report_edit_int(const QString &text)
{
    // Text that is not a number, or overflows int, becomes 0. That lies below both minimums of 1,
    // so ReportCheckAlign refuses it with the same message as a number out of range.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// atoi's reading of a stored number: leading digits, 0 when none, clamped to int.
int64_t report_number(const char *text, int64_t low, int64_t high)
{
    if (text == nullptr) return 0;
    errno = 0;
    char *end = nullptr;
    // strtoll stops at the first character that is no digit, so "12abc" gives 12. It saturates on
    // overflow, so a number too long for 64 bits still ends at low or high below.
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

const std::string *report_find(const log_profile_values_t &values, const char *key)
{
    // The first entry wins when a key occurs twice. The pointer leads into the caller's list and
    // holds only while that list is unchanged.
    for (const auto &[k, v] : values)
        if (k == key) return &v;
    return nullptr;
}

int report_int(const log_profile_values_t &values, const char *key, int missing)
{
    const std::string *v = report_find(values, key);
    return v == nullptr ? missing
                        : static_cast<int>(report_number(v->c_str(), std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
}

std::string report_format(const char *format, long long v)
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string report_unsigned(int64_t v)
{
    char text[32];
    // Narrowing to 32 bits first keeps a negative time at ten digits: -1 is written as 4294967295
    // even where long has 64 bits.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(v)));
    return text;
}

// The order must match the arrays in ReportProfileValues and ReadReportProfile, which pair with
// these keys by index; moving one entry alone would store an option under another's key.
const char *const report_align_keys[] = {"align_enable", "align_move", "align_equal_enable", "align_equal",
                                         "align_fill_enable", "align_fill_av", "align_vertically"};

} // namespace

unsigned ReportCheckAlign(const report_align_form_t &form, report_align_t *out)
{
    report_align_t a;
    if (form.enable) {
        a.enable = 1;
        a.move = report_edit_int(form.move);
        if (a.move < 1 || a.move > kReportMoveMax) return report_msg_move;
        if (form.equal_enable) {
            a.equal_enable = 1;
            a.equal = report_edit_int(form.equal);
            if (a.equal < 1 || a.equal > kReportEqualMax) return report_msg_equal;
            // The + 1 rounds the half up: a division of 15 allows a shift of 8 and refuses 9, and
            // a division of 1 still allows a shift of 1.
            if (a.move > (a.equal + 1) / 2) return report_msg_half;
        }
    }
    a.fill_enable = form.fill_enable ? 1 : 0;
    a.fill_average = form.fill_average ? 1 : 0;
    a.vertically = form.vertically ? 1 : 0;
    *out = a;
    return 0;
}

report_align_enabling_t ReportAlignEnabling(bool enable, bool equal_enable, bool fill_enable)
{
    report_align_enabling_t e;
    e.move = enable;
    e.equal_enable = enable;
    e.equal = enable && equal_enable;
    e.fill_average = fill_enable;
    e.vertically = !fill_enable && !enable && !equal_enable;
    return e;
}

log_profile_t ReportProfileValues(const report_profile_t &s)
{
    log_profile_t p;
    p.values.emplace_back("timespan", report_format("%u", static_cast<unsigned>(s.preset)));
    if (s.preset == 1 || s.preset == 3) p.values.emplace_back("from", report_unsigned(s.from));
    if (s.preset == 1 || s.preset == 2) p.values.emplace_back("to", report_unsigned(s.to));
    for (const SeriesChoice &c : s.series)
        p.series.push_back({{"var", c.name}, {"type", report_format("%d", c.type)}, {"pos", report_format("%d", c.pos)}});
    const int values[] = {s.align.enable,      s.align.move,         s.align.equal_enable, s.align.equal,
                          s.align.fill_enable, s.align.fill_average, s.align.vertically};
    for (size_t i = 0; i < std::size(values); ++i) p.values.emplace_back(report_align_keys[i], report_format("%d", values[i]));
    return p;
}

report_profile_t ReadReportProfile(const log_profile_t &profile)
{
    report_profile_t s;
    // A preset no list offers (an edited file) is the whole span, as its range would be.
    s.preset = report_int(profile.values, "timespan", 0);
    if (s.preset < 0 || s.preset >= kTimeRangePresetCount) s.preset = 0;
    if (const std::string *v = report_find(profile.values, "from")) {
        s.has_from = true;
        s.from = report_number(v->c_str(), std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
    }
    if (const std::string *v = report_find(profile.values, "to")) {
        s.has_to = true;
        s.to = report_number(v->c_str(), std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
    }
    for (const log_profile_values_t &row : profile.series) {
        const std::string *var = report_find(row, "var");
        if (var == nullptr) continue;
        s.series.push_back({*var, report_int(row, "type", 2), report_int(row, "pos", -1)});
    }
    int *const align[] = {&s.align.enable,      &s.align.move,         &s.align.equal_enable, &s.align.equal,
                          &s.align.fill_enable, &s.align.fill_average, &s.align.vertically};
    // A missing key gives 0 here, which also replaces the default of 1 that fill_average starts
    // with.
    for (size_t i = 0; i < std::size(align); ++i) *align[i] = report_int(profile.values, report_align_keys[i], 0);
    return s;
}
