/*
 * Turns a preset number into a start and an end in seconds, by one rule for the panes and another
 * for the dialogs. Both take the count-back presets and the previous week and month from the same
 * helpers. When a local-time conversion fails, the panes' rule returns a code, while the dialogs'
 * rule falls back to other times and reports nothing. No state is kept: the current time is a
 * parameter, and thin wrappers read the clock for callers that have none to give.
 */
#include "logdata/log_time_range.h"

#include <ctime>

#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

// The index is the preset number, so this order has to match the numbers tested in the switches
// below.
const unsigned kTimeRangePresetStrings[kTimeRangePresetCount] = {
    vqxw::IDS_LOG_RANGE_ALL,       vqxw::IDS_LOG_RANGE_FROM_TO,   vqxw::IDS_LOG_RANGE_UNTIL,
    vqxw::IDS_LOG_RANGE_SINCE,     vqxw::IDS_LOG_RANGE_HOUR,      vqxw::IDS_LOG_RANGE_6_HOURS,
    vqxw::IDS_LOG_RANGE_12_HOURS,  vqxw::IDS_LOG_RANGE_DAY,       vqxw::IDS_LOG_RANGE_7_DAYS,
    vqxw::IDS_LOG_RANGE_LAST_WEEK, vqxw::IDS_LOG_RANGE_4_WEEKS,   vqxw::IDS_LOG_RANGE_LAST_MONTH,
    vqxw::IDS_LOG_RANGE_TODAY,     vqxw::IDS_LOG_RANGE_YESTERDAY};

namespace {

constexpr int64_t log_range_day = 86400;
constexpr int log_range_time_error = 87;

// The local time of t with the given hour (and the 1st of its month when first_of_month),
// and the weekday of t (0 Sunday); false when the conversion refuses.
bool log_range_at(int64_t t, int hour, bool first_of_month, int64_t *out, int *weekday = nullptr)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) return false;
    if (weekday != nullptr) *weekday = tm.tm_wday;
    if (first_of_month) tm.tm_mday = 1;
    tm.tm_hour = hour;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // Lets mktime work out daylight saving for the new time. The flag of t itself could be wrong
    // for it, as when the clocks change between midnight and t, and the result would be an hour
    // off.
    tm.tm_isdst = -1;
    const std::time_t m = std::mktime(&tm);
    // mktime reports failure as -1, so the last second before 1970 is refused as well.
    if (m == static_cast<std::time_t>(-1)) return false;
    *out = m;
    return true;
}

bool log_range_midnight(int64_t t, int64_t *out) { return log_range_at(t, 0, false, out); }

// Presets 9 and 11, which both rules share: the previous full week (Monday 00:00 to Monday
// 00:00, the Mondays found from today's noon) and the previous full month.
bool log_range_calendar(int preset, int64_t now, int64_t *from, int64_t *to)
{
    if (preset == 9) {
        int64_t noon = 0;
        int weekday = 0;
        if (!log_range_at(now, 12, false, &noon, &weekday)) return false;
        // Gives the days since Monday: Sunday 0 becomes 6, Monday 1 becomes 0, Wednesday 3 becomes
        // 2. Counted from noon, steps of 86400 s stay in the intended day even when a clock change
        // shifts them by an hour.
        const int64_t monday_noon = noon - static_cast<int64_t>((weekday + 6) % 7) * log_range_day;
        return log_range_midnight(monday_noon, to) && log_range_midnight(monday_noon - 7 * log_range_day, from);
    }
    // The end must be set first, as the start is derived from it. Fourteen days before the 1st
    // always lies in the previous month: 1 March leads to 15 or 16 February, and from there to 1
    // February.
    return log_range_at(now, 0, true, to) && log_range_at(*to - 14 * log_range_day, 0, true, from);
}

// The presets that count back from now (4-8 and 10); false for any other.
bool log_range_back(int preset, int64_t now, int64_t *from, int64_t *to)
{
    int64_t span = 0;
    switch (preset) {
    case 4: span = 3600; break;
    case 5: span = 6 * 3600; break;
    case 6: span = 12 * 3600; break;
    case 7: span = log_range_day; break;
    case 8: span = 7 * log_range_day; break;
    case 10: span = 28 * log_range_day; break;
    // Leaves from and to untouched, which the panes' rule relies on for preset 1 and unknown
    // numbers.
    default: return false;
    }
    *from = now - span;
    *to = now;
    return true;
}

} // namespace

QString TimeRangePresetText(int preset)
{
    if (preset == kTimeRangePresetFromNow) return vqxw::load_string(vqxw::IDS_LOG_RANGE_FROM_NOW);
    if (preset < 0 || preset >= kTimeRangePresetCount) return QString();
    return vqxw::load_string(kTimeRangePresetStrings[preset]);
}

int ComputeTimeRangePresetAt(int preset, int32_t from, int32_t to, int32_t data_begin,
                             int32_t data_end, int64_t now, int32_t *out_from, int32_t *out_to)
{
    // Working on copies means that an error return leaves the outputs unwritten.
    int64_t a = from, b = to;
    switch (preset) {
    case 0: a = data_begin; b = data_end; break;
    case 2: a = data_begin; break;
    case 3: if (b < now) b = now; break;
    case 9:
    case 11:
        if (!log_range_calendar(preset, now, &a, &b)) return log_range_time_error;
        break;
    case 12:
        // 129600 s is 36 hours, which from midnight reaches about noon of the next day, whether
        // today has 23, 24 or 25 hours. The midnight of that time is therefore the end of today.
        if (!log_range_midnight(now, &a) || !log_range_midnight(a + 129600, &b)) return log_range_time_error;
        break;
    case 13:
        // Twelve hours before today's midnight falls well inside yesterday, whatever that day's
        // length.
        if (!log_range_midnight(now, &b) || !log_range_midnight(b - 43200, &a)) return log_range_time_error;
        break;
    default: log_range_back(preset, now, &a, &b); break; // 1 and any other number: as given
    }
    *out_from = static_cast<int32_t>(a);
    *out_to = static_cast<int32_t>(b);
    return 0;
}

int ComputeTimeRangePreset(int preset, int32_t from, int32_t to, int32_t data_begin,
                           int32_t data_end, int32_t *out_from, int32_t *out_to)
{
    return ComputeTimeRangePresetAt(preset, from, to, data_begin, data_end, time(nullptr),
                                    out_from, out_to);
}

int DefaultTimeRangePresetAt(int64_t data_begin, int64_t data_end, int64_t now)
{
    // Data of 3 days that ended 10 days ago gives "all"; 90 days of data give the seven-day preset
    // however long ago they ended. An end exactly 604800 s before now no longer counts as recent.
    return data_end > now - 604800 || data_end - data_begin >= 5184000 ? kTimeRangePreset7Days
                                                                       : kTimeRangePresetAll;
}

int DefaultTimeRangePreset(int32_t data_begin, int32_t data_end)
{
    return DefaultTimeRangePresetAt(data_begin, data_end, time(nullptr));
}

int64_t LocalMidnight(int64_t t)
{
    int64_t m = t;
    // A failed conversion yields t unchanged, so callers get a usable time but cannot tell that it
    // failed.
    return log_range_midnight(t, &m) ? m : t;
}

time_range_t TimeRangePresetRange(int preset, int64_t earliest, int64_t latest, int64_t start,
                                  int64_t end, int64_t now)
{
    time_range_t r;
    if (log_range_back(preset, now, &r.start, &r.end)) return r;
    switch (preset) {
    case 1: return {start, end};
    case 2: return {earliest, end};
    case 3: return {start, latest};
    case 9:
    case 11:
        // On failure the partly set r is dropped and the data's whole span is returned.
        if (log_range_calendar(preset, now, &r.start, &r.end)) return r;
        return {earliest, latest};
    case 12: {
        const int64_t from = LocalMidnight(now);
        // The end is a fixed 86400 s later; the panes' rule looks up the next midnight instead.
        return {from, from + log_range_day};
    }
    case 13: {
        const int64_t from = LocalMidnight(now - log_range_day);
        return {from, from + log_range_day};
    }
    case 14: return {now - 1, now};
    default: return {earliest, latest};
    }
}

int TimeRangeStartPreset(int64_t start, int64_t end, int64_t earliest, int64_t latest, int64_t now)
{
    // Both ends must match: a range cut at either side opens as preset 1, so that it is shown as
    // given.
    if (start == earliest && end == latest) return DefaultTimeRangePresetAt(earliest, latest, now);
    return 1;
}
