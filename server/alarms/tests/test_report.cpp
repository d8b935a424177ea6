// When periodical reports are due: intervals from the load or the last report, the daily,
// first-of-month and Monday times in Warsaw time across the daylight-saving changes, a time
// missed while stopped and a clock set back.
#include "alarms/report.h"

#include <gtest/gtest.h>

#include <ctime>

#include "vqx_test.h"

namespace {

int64_t report_local(int y, int m, int d, int h, int mi) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

class ReportSchedule : public ::testing::Test {
  protected:
    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
};

TEST_F(ReportSchedule, NextSendingTimes) {
    struct row {
        const char *what;
        vqxs_report_schedule_t s;
        int64_t after, next;
    };
    const row rows[] = {
        {"hourly",
         {1, 0, 0, 0},
         report_local(2026, 3, 29, 1, 30),
         report_local(2026, 3, 29, 1, 30) + 3600},
        {"every 168 h", {168, 0, 0, 0}, 1000, 1000 + 168 * 3600},
        {"daily, later today",
         {0, 9, 15, 0},
         report_local(2026, 1, 15, 8, 0),
         report_local(2026, 1, 15, 9, 15)},
        {"daily, at the time itself",
         {0, 9, 15, 0},
         report_local(2026, 1, 15, 9, 15),
         report_local(2026, 1, 16, 9, 15)},
        // 29 March 2026 has 23 hours and 25 October 25: still 09:00 local.
        {"daily across the spring change",
         {0, 9, 0, 0},
         report_local(2026, 3, 28, 9, 0),
         report_local(2026, 3, 29, 9, 0)},
        {"daily across the autumn change",
         {0, 9, 0, 0},
         report_local(2026, 10, 24, 9, 0),
         report_local(2026, 10, 25, 9, 0)},
        // 02:30 does not exist on the spring change day: an hour later, as mktime places it.
        {"daily in the skipped hour",
         {0, 2, 30, 0},
         report_local(2026, 3, 28, 12, 0),
         report_local(2026, 3, 29, 3, 30)},
        {"monthly", {0, 6, 0, 1}, report_local(2026, 1, 1, 6, 0), report_local(2026, 2, 1, 6, 0)},
        {"monthly across the year",
         {0, 0, 0, 1},
         report_local(2026, 12, 15, 0, 0),
         report_local(2027, 1, 1, 0, 0)},
        {"monthly into the summer time",
         {0, 8, 0, 1},
         report_local(2026, 3, 10, 8, 0),
         report_local(2026, 4, 1, 8, 0)},
        {"Monday from a Sunday",
         {0, 7, 0, 2},
         report_local(2026, 3, 29, 7, 0),
         report_local(2026, 3, 30, 7, 0)},
        {"Monday from a Monday after the time",
         {0, 7, 0, 2},
         report_local(2026, 3, 30, 7, 1),
         report_local(2026, 4, 6, 7, 0)},
        {"Monday across the autumn change",
         {0, 7, 0, 2},
         report_local(2026, 10, 21, 7, 0),
         report_local(2026, 10, 26, 7, 0)},
        {"unknown mode", {0, 7, 0, 3}, 1000, -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(vqxs_report_next(&r.s, r.after), r.next);
    }
}

TEST_F(ReportSchedule, DueFromTheLoadOrTheLastReport) {
    const vqxs_report_schedule_t hourly{1, 0, 0, 0}, daily{0, 9, 0, 0};
    const int64_t loaded = report_local(2026, 3, 2, 8, 0);
    struct row {
        const char *what;
        const vqxs_report_schedule_t *s;
        int64_t last, now;
        bool due;
    };
    const row rows[] = {
        {"hourly, before the first hour", &hourly, 0, loaded + 3599, false},
        {"hourly, the first hour after the load", &hourly, 0, loaded + 3600, true},
        {"hourly, an hour after the last", &hourly, loaded + 5000, loaded + 8600, true},
        {"hourly, sooner than an hour after the last", &hourly, loaded + 5000, loaded + 8599,
         false},
        // Stopped for three days: one report is due; once sent (last = now), none until the next.
        {"daily, missed while stopped", &daily, report_local(2026, 3, 2, 9, 0),
         report_local(2026, 3, 5, 12, 0), true},
        {"daily, after the catch-up", &daily, report_local(2026, 3, 5, 12, 0),
         report_local(2026, 3, 5, 23, 0), false},
        // The clock set back below the last report's time: nothing until the next time after it.
        {"daily, clock set back", &daily, report_local(2026, 3, 3, 9, 0),
         report_local(2026, 3, 3, 8, 30), false},
        {"daily, clock set back an hour after sending", &daily, report_local(2026, 3, 3, 9, 0),
         report_local(2026, 3, 3, 9, 0), false},
        {"daily, the first one after the load", &daily, 0, report_local(2026, 3, 2, 9, 0), true},
        {"daily, before the first one", &daily, 0, report_local(2026, 3, 2, 8, 59), false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(vqxs_report_due(r.s, loaded, r.last, r.now), r.due);
    }
}

} // namespace
