/*
 * Works out when a periodical report is due and builds what it sends. The timing half turns an
 * action into a schedule, finds the next sending time after the last report or the load, and
 * compares it with now. The content half makes one line per alarm, joins the lines into a text,
 * and shapes that text for an SMS or, together with a PDF from the sheet code, into a mail body.
 * Nothing is kept between calls: the caller passes in the time of the last report and holds the
 * configuration lock where a tree is read.
 */
#include "alarms/report.h"

#include <cstdio>
#include <ctime>

#include "alarms/active.h"
#include "alarms/alarm_manager.h"
#include "alarms/sheet.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "common/email_message.h"

// A null action gives an all-zero schedule, which vqxs_report_next reads as daily at 00:00.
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
    // Intervals count elapsed seconds, not calendar hours: 6 hours add 21600 whatever the clock
    // does in between.
    if (schedule->interval > 0) return after + static_cast<int64_t>(schedule->interval) * 3600;
    if (schedule->mode > VQXS_REPORT_MODE_MONDAY) return -1;
    time_t t = static_cast<time_t>(after);
    struct tm day {};
    localtime_r(&t, &day);
    // Starts with the day of after itself, since its time of day may still lie ahead. For mode 1
    // at 08:00 and after = 31 January 09:00, d = 0 fails on the day and d = 1 gives 1 February
    // 08:00.
    for (int d = 0; d < 400; ++d) {
        // Built afresh each round because mktime rewrites the fields it is given. Day 32 of
        // January becomes 1 February, and the -1 below lets mktime decide on daylight saving for
        // that day.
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
        // The comparison is strict: with an equal time accepted, a report sent at exactly 08:00
        // would name its own time as the next one and be due again at once.
        if (day_ok && static_cast<int64_t>(at) > after) return static_cast<int64_t>(at);
    }
    return -1;
}

// With an interval of 6, no report yet and a load at 10:00, this turns true at 16:00. A schedule
// without a next time (-1) is not due at any now.
bool vqxs_report_due(const vqxs_report_schedule_t *schedule, int64_t loaded, int64_t last,
                     int64_t now) {
    const int64_t next = vqxs_report_next(schedule, last > 0 ? last : loaded);
    return next >= 0 && now >= next;
}

// ---- what a report sends ----

namespace {

std::string report_time_text(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    char buf[64];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

void report_section(std::string &out, const char *title, const std::vector<std::string> &lines) {
    // The text before a section ends with a newline, so this one leaves a blank line above the
    // title.
    out += "\n";
    out += title;
    out += ":\n";
    if (lines.empty()) out += "brak\n";
    for (const std::string &l : lines)
        out += l + "\n";
}

} // namespace

const char *vqxs_report_state_text(uint8_t state) {
    switch (state) {
    case VQXS_ALARM_STATE_ACTIVE:
        return "aktywny";
    case VQXS_ALARM_STATE_DEFERRED:
        return "odroczony";
    case VQXS_ALARM_STATE_DEFERMENT_ENDED:
        return "odraczanie zakończone";
    case VQXS_ALARM_STATE_ACTIVE_DEFERRED:
        return "aktywny, odroczony";
    case VQXS_ALARM_STATE_OFF:
        return "wyłączony";
    default:
        return "zakończony";
    }
}

std::string vqxs_report_alarm_line(const vqxs_alarm_active_t *alarm) {
    if (alarm == nullptr) return {};
    char event[512];
    vqxs_alarm_active_text(alarm, event, sizeof event);
    std::string line = std::string(alarm->name) + ": " + event;
    // A begin of 0 or less counts as unknown, and the ", od" part is left out.
    if (alarm->begin > 0) line += ", od " + report_time_text(alarm->begin);
    line += ", ";
    line += vqxs_report_state_text(alarm->state);
    return line;
}

std::string vqxs_report_text(const char *name, uint8_t left_out,
                             const std::vector<std::string> &alarms,
                             const std::vector<std::string> &warnings) {
    std::string out = "Raport okresowy: ";
    out += name != nullptr ? name : "";
    out += "\n";
    // left_out is a bit mask: 1 leaves just the warnings, 2 just the alarms, and 3 nothing but the
    // title line.
    if ((left_out & VQXS_REPORT_PART_ALARMS) == 0) report_section(out, "Alarmy", alarms);
    if ((left_out & VQXS_REPORT_PART_WARNINGS) == 0)
        report_section(out, "Uwagi z serwera", warnings);
    return out;
}

std::string vqxs_report_sms_text(const std::string &text) {
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < VQXS_REPORT_SMS_MAX) {
        ++i;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along without
        // being counted. 160 letters "ą" pass whole as 320 bytes.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++chars;
    }
    return text.substr(0, i);
}

std::string vqxs_report_attachment_name(const char *name, int64_t t) {
    std::string base = name != nullptr ? name : "";
    // The cast matters where char is signed: the bytes of a letter such as "ż" would be negative
    // there and turn into '_'.
    for (char &c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\') c = '_';
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "_%02d%02d%02d%02d%02d%02d.pdf", (tm.tm_year + 1900) % 100,
             tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return base + stamp;
}

// Both kinds of id end in the same search and the same generator, because the sheet made for a
// device carries the device's number as its id.
int vqxs_report_pdf(vqxs_sheet_t *work, const cfg_node_t *tree, int32_t sheet_id, const char *path,
                    bool *made) {
    *made = false;
    if (sheet_id <= 0) return 0;
    const uint32_t id = static_cast<uint32_t>(sheet_id);
    cfg_node_t scratch;
    // Initialised even when the stored tree is used, so that the one cfg_destroy at the end fits
    // both ways.
    cfg_init(&scratch);
    const cfg_node_t *source = tree;
    int rc = 0;
    if (id < VQXS_SHEET_STORED_FIRST_ID) {
        rc = vqxs_sheet_create_for_device(work, id, &scratch);
        source = &scratch;
    }
    // An unknown device gives 0 and no sheet, while vqxs_sheet_generate reports a missing sheet as
    // an error. Searching first keeps "nothing to attach" apart from a failure.
    bool found = false;
    if (rc == 0 && source != nullptr) {
        cfg_iter_t it;
        if (cfg_children_begin(source, "sheet", &it)) {
            while (void *item = cfg_iter_next_item(&it))
                if (cfg_get_uint(source, static_cast<cfg_node_t *>(item), "id",
                                 VQXS_SHEET_NEW_ID) == id)
                    found = true;
        }
    }
    if (rc == 0 && found) {
        rc = vqxs_sheet_generate(work, source, id, path);
        *made = rc == 0;
    }
    cfg_destroy(&scratch);
    return rc;
}

namespace {

// Base64 of bytes in lines of 76 characters, each ended with CRLF.
std::string report_base64_lines(const void *bytes, size_t size) {
    std::string flat(base64_encoded_size(static_cast<long>(size)), '\0');
    // The first size is an upper estimate; the string is then cut to the length the encoder
    // returns.
    flat.resize(base64_encode(bytes, static_cast<long>(size), flat.data()));
    std::string out;
    // 100 bytes give 136 characters, so lines of 76 and 60, and with two line ends 140 bytes, just
    // what is reserved.
    out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
    for (size_t i = 0; i < flat.size(); i += 76)
        out += flat.substr(i, 76) + "\r\n";
    return out;
}

// A parameter value as RFC 2231 writes it: UTF-8'' and the bytes outside the attribute
// characters as %XX (upper-case hex).
std::string report_rfc2231(const std::string &value) {
    // The characters ', % and * are not in the kept set, since RFC 2231 uses them as separators
    // itself.
    return "UTF-8''" + sys::percent_encode(value, "!#$&+-.^_`|~");
}

} // namespace

std::string vqxs_report_mime(const std::string &text, const std::vector<uint8_t> &pdf,
                             const std::string &file_name, const std::string &boundary) {
    const std::string name = report_rfc2231(file_name);
    std::string out = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // Each Base64 line ends with CRLF, so a boundary starts on a line of its own. The blank line
    // after the headers is what begins a part's content.
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += report_base64_lines(text.data(), text.size());
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/pdf; name*=" + name + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename*=" + name + "\r\n\r\n";
    out += report_base64_lines(pdf.data(), pdf.size());
    out += "--" + boundary + "--\r\n";
    return out;
}
