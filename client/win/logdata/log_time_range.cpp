#include "logdata/log_time_range.h"

#include <ctime>

#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace {

const unsigned log_range_preset_ids[] = {
    vqxw::IDS_LOG_RANGE_ALL,       vqxw::IDS_LOG_RANGE_FROM_TO,   vqxw::IDS_LOG_RANGE_UNTIL,
    vqxw::IDS_LOG_RANGE_SINCE,     vqxw::IDS_LOG_RANGE_HOUR,      vqxw::IDS_LOG_RANGE_6_HOURS,
    vqxw::IDS_LOG_RANGE_12_HOURS,  vqxw::IDS_LOG_RANGE_DAY,       vqxw::IDS_LOG_RANGE_7_DAYS,
    vqxw::IDS_LOG_RANGE_LAST_WEEK, vqxw::IDS_LOG_RANGE_4_WEEKS,   vqxw::IDS_LOG_RANGE_LAST_MONTH,
    vqxw::IDS_LOG_RANGE_TODAY,     vqxw::IDS_LOG_RANGE_YESTERDAY, vqxw::IDS_LOG_RANGE_FROM_NOW};

constexpr int64_t log_range_day = 86400;

bool log_range_local(int64_t t, std::tm *out)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    return localtime_r(&tt, out) != nullptr;
}

// The local time of that calendar date and hour.
int64_t log_range_make(int year, int month, int day, int hour)
{
    std::tm tm{};
    tm.tm_year = year;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

int64_t log_range_at_hour(int64_t t, int hour)
{
    std::tm tm{};
    if (!log_range_local(t, &tm)) return t;
    return log_range_make(tm.tm_year, tm.tm_mon, tm.tm_mday, hour);
}

int64_t log_range_first_of_month(int64_t t)
{
    std::tm tm{};
    if (!log_range_local(t, &tm)) return t;
    return log_range_make(tm.tm_year, tm.tm_mon, 1, 0);
}

} // namespace

QString TimeRangePresetText(int preset)
{
    if (preset < 0 || preset > kTimeRangePresetFromNow) return QString();
    return vqxw::load_string(log_range_preset_ids[preset]);
}

int DefaultTimeRangePreset(int64_t begin, int64_t end, int64_t now)
{
    return end > now - 604800 || end - begin >= 5184000 ? kTimeRangePreset7Days : kTimeRangePresetAll;
}

int64_t LocalMidnight(int64_t t) { return log_range_at_hour(t, 0); }

time_range_t TimeRangePresetRange(int preset, int64_t earliest, int64_t latest, int64_t start,
                                  int64_t end, int64_t now)
{
    switch (preset) {
    case 1: return {start, end};
    case 2: return {earliest, end};
    case 3: return {start, latest};
    case 4: return {now - 3600, now};
    case 5: return {now - 6 * 3600, now};
    case 6: return {now - 12 * 3600, now};
    case 7: return {now - log_range_day, now};
    case 8: return {now - 7 * log_range_day, now};
    case 10: return {now - 28 * log_range_day, now};
    case 9: {
        std::tm tm{};
        const int weekday = log_range_local(now, &tm) ? tm.tm_wday : 5;
        const int64_t noon = log_range_at_hour(now, 12);
        const int64_t monday_noon = noon - ((weekday + 6) % 7) * log_range_day;
        const int64_t last_monday_noon = monday_noon - 7 * log_range_day;
        return {LocalMidnight(last_monday_noon), LocalMidnight(monday_noon)};
    }
    case 11: {
        const int64_t to = log_range_first_of_month(now);
        return {log_range_first_of_month(to - 14 * log_range_day), to};
    }
    case 12: {
        const int64_t from = LocalMidnight(now);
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
    if (start == earliest && end == latest) return DefaultTimeRangePreset(earliest, latest, now);
    return 1;
}
