// Periodical reports: when a report of a kind-5 alarm action ("periodical_report") is due.
//
// With an interval of h hours (1..168) a report goes every h hours, the first h hours after the
// action was loaded; otherwise at hour:minute local time every day (mode 0), on the first day
// of each month (mode 1) or on Mondays (mode 2). Times are local calendar times under the TZ
// rules (a daylight-saving day has 23 or 25 hours; a time of day the spring change skips is
// taken at the same distance after the change, as mktime places it). The time of the last
// report decides the next one, so a time missed while the server was stopped gives one report
// after the start (never one per missed period), and a clock set back never sends twice.
//
// Pure functions of their arguments and the TZ rules; any thread.
#pragma once

#include <cstdint>

struct vqxs_alarm_action_t;

typedef struct vqxs_report_schedule_t {
    uint8_t interval; // hours between reports, 0: at a time of day
    uint8_t hour, minute;
    uint8_t mode; // 0 daily, 1 on the first of the month, 2 on Mondays
} vqxs_report_schedule_t;

#define VQXS_REPORT_MODE_DAILY 0
#define VQXS_REPORT_MODE_MONTHLY 1
#define VQXS_REPORT_MODE_MONDAY 2

// The schedule of an action's keys.
vqxs_report_schedule_t vqxs_report_schedule_of(const vqxs_alarm_action_t *action);

// The first sending time after `after` (seconds since 1970): after + interval hours, or the
// first local hour:minute of a day of the mode that lies strictly after it. -1 when none is
// found within 400 days (a mode outside 0..2).
int64_t vqxs_report_next(const vqxs_report_schedule_t *schedule, int64_t after);

// Whether a report is due at now: last is the time of the last report (0: none yet; the caller
// keeps it across restarts), loaded the time the action was loaded. Due when now has reached
// the first sending time after the last report, or after the load when there was none.
bool vqxs_report_due(const vqxs_report_schedule_t *schedule, int64_t loaded, int64_t last,
                     int64_t now);
