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
#include <string>
#include <vector>

struct vqxs_alarm_action_t;
struct vqxs_alarm_active_t;
struct vqxs_sheet_t;
struct cfg_node_t;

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

// ---- what a report sends ----

// Parts a report leaves out ("periodical_report_parts" bits, as the action keeps them).
#define VQXS_REPORT_PART_ALARMS 1   // "Alarmy"
#define VQXS_REPORT_PART_WARNINGS 2 // "Uwagi z serwera"
// Longest SMS text of a report (characters).
#define VQXS_REPORT_SMS_MAX 160

// The state words of an active alarm as the web alarm table shows them: "aktywny",
// "odroczony", "odraczanie zakończone", "aktywny, odroczony", "wyłączony", else "zakończony".
const char *vqxs_report_state_text(uint8_t state);
// One line of an active alarm: "<name>: <event>, od <begin>, <state words>" (local time).
std::string vqxs_report_alarm_line(const vqxs_alarm_active_t *alarm);

// The report's text: its name, then the parts that left_out does not name: "Alarmy" with one
// line per alarm ("brak" for none) and "Uwagi z serwera" with the warnings in the order given
// (the caller lists those of state 3, then 2; "brak" for none).
std::string vqxs_report_text(const char *name, uint8_t left_out,
                             const std::vector<std::string> &alarms,
                             const std::vector<std::string> &warnings);
// The text of the SMS form: the report's text cut to 160 characters (whole UTF-8 characters).
std::string vqxs_report_sms_text(const std::string &text);

// The attachment's name "<report name>_YYMMDDhhmmss.pdf" (local time at t); characters below
// a blank (CR, LF ...) and '/', '\' in the name become '_'.
std::string vqxs_report_attachment_name(const char *name, int64_t t);

// The PDF of a report's "periodical_report_sheet_id", read as command 55 reads the number:
// 65535 and above the stored sheet of that id in tree (the configuration, whose lock the caller
// holds), below it the default sheet of that device (work's devices and data cache). 0 with
// *made set when the PDF was written to path; 0 with *made clear when there is nothing to
// attach (id 0, no such sheet or device); else the renderer's code (no file left at path).
int vqxs_report_pdf(vqxs_sheet_t *work, const cfg_node_t *tree, int32_t sheet_id, const char *path,
                    bool *made);

// The body of a multipart/mixed message (RFC 2046) with the text as its first part (UTF-8,
// Base64) and the PDF as an attachment (application/pdf, Base64 in lines of 76 characters as
// RFC 2045 wants, its file name encoded as RFC 2231 says), the part headers starting with the
// message's own Content-Type header line. boundary must not occur in the parts (a Base64
// text never holds '=' inside, nor '_').
std::string vqxs_report_mime(const std::string &text, const std::vector<uint8_t> &pdf,
                             const std::string &file_name, const std::string &boundary);
