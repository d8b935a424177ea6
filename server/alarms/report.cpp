#include "alarms/report.h"

#include <ctime>

#include "alarms/alarm_manager.h"

vqxs_report_schedule_t vqxs_report_schedule_of(const vqxs_alarm_action_t *action) {
    vqxs_report_schedule_t s{};
    if (action == nullptr) return s;
    s.interval = action->report_interval;
    s.hour = action->report_hour;
    s.minute = action->report_minute;
    s.mode = action->report_mode;
    return s;
}

int64_t vqxs_report_next(const vqxs_report_schedule_t *schedule, int64_t after) {
    if (schedule == nullptr) return -1;
    if (schedule->interval > 0) return after + static_cast<int64_t>(schedule->interval) * 3600;
    if (schedule->mode > VQXS_REPORT_MODE_MONDAY) return -1;
    time_t t = static_cast<time_t>(after);
    struct tm day {};
    localtime_r(&t, &day);
    for (int d = 0; d < 400; ++d) {
        struct tm c {};
        c.tm_year = day.tm_year;
        c.tm_mon = day.tm_mon;
        c.tm_mday = day.tm_mday + d;
        c.tm_hour = schedule->hour;
        c.tm_min = schedule->minute;
        c.tm_isdst = -1;
        const time_t at = mktime(&c); // normalises the date; c then holds the day it names
        if (at == static_cast<time_t>(-1)) return -1;
        const bool day_ok = schedule->mode == VQXS_REPORT_MODE_DAILY ||
                            (schedule->mode == VQXS_REPORT_MODE_MONTHLY && c.tm_mday == 1) ||
                            (schedule->mode == VQXS_REPORT_MODE_MONDAY && c.tm_wday == 1);
        if (day_ok && static_cast<int64_t>(at) > after) return static_cast<int64_t>(at);
    }
    return -1;
}

bool vqxs_report_due(const vqxs_report_schedule_t *schedule, int64_t loaded, int64_t last,
                     int64_t now) {
    const int64_t next = vqxs_report_next(schedule, last > 0 ? last : loaded);
    return next >= 0 && now >= next;
}
