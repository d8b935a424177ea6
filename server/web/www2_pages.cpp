/*
 * Builds the HTML pages of the web server, from single formatted parts up to the answer written to
 * the connection. A page starts as a constant template that already holds the HTTP head; parts are
 * inserted in front of their markers, and the markers are taken out last, before the size check
 * and the write. The upper half turns plain data into HTML without touching the engine, while the
 * lower half collects that data from the site, applies the user's rights and hands it to the upper
 * half. A page_ctx carries server, site, user, query and image prefix through the lower half.
 */
#include "www2_pages.h"

#include <algorithm>
#include <cstdarg>
#include <civetweb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/status.h"
#include "base/warnings.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "web/www2.h"
#include "web/www2_internal.h"
#include "web/www2_token.h"
#include "www2_device.h"
#include "www2_screen.h"

// Formats in two passes: the first measures the text, the second writes it, so the result has no
// length limit of its own. A format error (negative length) and an empty result both give an empty
// string.
std::string vqxs_www2_vformat(const char *fmt, va_list ap) {
    // A va_list can be walked once, so the measuring pass works on a copy and ap stays fresh for
    // the writing pass. Ending ap remains the caller's duty.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed is one more than the text because vsnprintf also writes a terminator; for
    // "abc" it gets 4, and the fourth byte lands on the string's own terminator.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    return out;
}

std::string vqxs_www2_format(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = vqxs_www2_vformat(fmt, ap);
    va_end(ap);
    return out;
}

namespace {

// The head ends with an empty line, so whatever follows it in a template is body. It names no
// length. The status line has to stay first, as the login page inserts its cookie header right
// behind it.
const char kHead[] = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1250\r\n"
                     "X-Frame-Options: deny\r\n\r\n";

// Each marker has to be spelled here exactly as in the templates: a marker that is not found makes
// the insert and the removal do nothing, and its text would stay visible in the page.
const char kTitle[] = "####TITLE_PART####";
const char kHeader[] = "####HEADER_PART####";
const char kUser[] = "####USER_PART####";
const char kLogout[] = "####LOGOUT_PART####";
const char kMenu[] = "####LEFT_MENU_PART####";
const char kContent[] = "####CONTENT_PART####";
const char kCsrf[] = "####CSRF_PART####";

// The frame is inserted into, not used as a format string in this code, so the percent signs in
// its style sheet stand as they are. The Refresh tag reloads the page every 60 seconds from its
// own address, which is why the state of a view (device, mode, all) has to live in the query.
const std::string kFrame =
    std::string(kHead) +
    "<!DOCTYPE html><html><head><title>####TITLE_PART####</title>"
    "<meta http-equiv='Refresh' content='60' />"
    "<meta name = 'viewport' content='width=device-width'>"
    "<style type='text/css'>\r\n"
    "a img {border: none;}\r\n"
    ".table_main {border: 0; width: 100%; border-spacing: 0;}\r\n"
    ".header_menu {font-family: sans-serif; font-weight: 500;}\r\n"
    ".header_menu ul {padding: 2px 0px 4px 2px; list-style: none; margin-top: 0px; "
    "margin-bottom: 0px;}\r\n"
    ".header_menu li {padding: 2px 20px 4px 0px; float: left; margin-right: 0px; margin-top: 0px; "
    "font-size: 12pt; white-space: nowrap; vertical-align: middle; line-height: 32px;}\r\n"
    ".header_menu img {vertical-align: middle;}\r\n"
    ".header_menu a {display: block; padding: 0px 4px 0px 4px; background-color: #5BA6D7;}\r\n"
    ".header_menu a:link, .header_menu a:visited {color: #FFFFFF; text-decoration: none;}\r\n"
    ".header_menu a:hover {background-color: #D4D4D4; text-decoration: none; color: #000000;}\r\n"
    ".header_menu td {background-color: #266B99; color: #FFFFFF;}\r\n"
    ".menu_left {border: 0; color: #000000;}\r\n"
    ".menu_left a {display: block; color: #060806; padding: 6px 4px 6px 4px; "
    "text-decoration: none; background-color: #EDEDED;}\r\n"
    ".menu_left a:hover {background-color: #266B99; text-decoration: none; color: #FFFFFF;}\r\n"
    ".menu_left td {font-family: sans-serif; font-weight: 600; margin-top: 2px; "
    "text-align: vcenter;}\r\n"
    ".menu_left_gray {background-color: #D4D4D4; color: #303030;}\r\n"
    ".menu_left_gray td {padding: 6px 4px 6px 4px;}\r\n"
    ".menu_left_submenu a {padding-left: 24px;}\r\n"
    ".menu_left_submenu td {font-weight: 400;}\r\n"
    ".menu_left_data {vertical-align: top; width: 1px; white-space: nowrap;}\r\n"
    ".content_data {vertical-align: top;}\r\n"
    ".table_alarms {border-collapse: collapse;}\r\n"
    ".table_alarms th {border-width: 1px; padding: 3px; border-style: solid; "
    "border-color: #D4D4D4; background-color: #EDEDED;}\r\n"
    ".table_alarms td {border-width: 1px; padding: 5px; border-style: solid; "
    "border-color: #D4D4D4;}\r\n"
    ".table_alarms_red td {color: #FF0000;}\r\n"
    ".table_alarms_blue td {color: #5BA6D7;}\r\n"
    ".table_vars {border: 0; border-spacing: 0;}\r\n"
    ".table_vars td {white-space: nowrap; padding: 8px 8px 8px 0px; height: 12px;}\r\n"
    ".table_vars_row1 {background-color: #FFFFFF;}\r\n"
    ".table_vars_row2 {background-color: #EDEDED;}\r\n"
    ".header_title {font-size: 24px;}\r\n"
    ".menu_sel a {background-color: #5BA6D7; color: #FFFFFF;}\r\n"
    "@media only screen and (max-width: 800px) { * { margin: 0; padding: 0; } }\r\n"
    // A phone's screen: the menu above the content, its entries side by side, and readings,
    // alarm rows and charts that wrap or shrink to the screen's width.
    "@media only screen and (max-width: 600px) {\r\n"
    ".table_main, .table_main > tbody > tr, .table_main > tbody > tr > td "
    "{display: block; width: auto;}\r\n"
    ".header_menu ul {display: flow-root;}\r\n"
    ".header_menu li {white-space: normal; line-height: normal; padding: 2px 8px 2px 0px;}\r\n"
    ".header_title {font-size: 18px;}\r\n"
    ".menu_left_data {white-space: normal;}\r\n"
    ".menu_left, .menu_left > tbody {display: block;}\r\n"
    ".menu_left tr {display: inline-block; vertical-align: top;}\r\n"
    ".menu_left tr.menu_left_gray {display: block;}\r\n"
    ".menu_left_submenu a {padding-left: 4px;}\r\n"
    ".content_data table {max-width: 100%;}\r\n"
    ".table_vars td {white-space: normal; overflow-wrap: anywhere;}\r\n"
    // An alarm is a block of its texts one after another, without the column heads.
    ".table_alarms, .table_alarms > tbody, .table_alarms tr {display: block;}\r\n"
    ".table_alarms tr {border-bottom: 1px solid #D4D4D4; padding: 4px 0px 4px 0px;}\r\n"
    ".table_alarms th {display: none;}\r\n"
    ".table_alarms td {display: inline; border: 0; padding: 0px 8px 0px 0px; "
    "overflow-wrap: anywhere;}\r\n"
    ".content_data img {max-width: 100%; height: auto;}\r\n"
    "}\r\n"
    "</style></head><body><table class='table_main'>"
    "<tr class='header_menu'><td colspan='2'><ul><li>####HEADER_PART####</li>"
    "<li>####USER_PART####</li><li>####LOGOUT_PART####</li></ul></td></tr>"
    "<tr><td class='menu_left_data'><table class='menu_left'>####LEFT_MENU_PART####</table></td>"
    "<td class='content_data'>####CONTENT_PART####</td></tr></table></body></html>";

// The login form posts its fields as data1 (name) and data2 (password) together with the hidden
// token, to the relative address "authorize". The names are part of the contract with the code
// that reads the form.
const std::string kLogin =
    std::string(kHead) +
    "<!DOCTYPE html><html><head><title>####TITLE_PART####</title>"
    "<style type='text/css'>\r\n.table_main {border: 0;}\r\n</style></head>"
    "<body><center><h2>####HEADER_PART####</h2><br/>"
    "<form method='post' action='authorize'>"
    "<input type='hidden' name='token' value='####CSRF_PART####' />"
    "<table class='table_main'>"
    "<tr><td>Nazwa użytkownika</td><td><input type='text' name='data1' /></td></tr>"
    "<tr><td>Hasło</td><td><input type='password' name='data2' autocomplete='off' /></td></tr>"
    "<tr><td></td><td><input type='submit' value='Zaloguj' /></td></tr>"
    "</table></form>####CONTENT_PART####</center></body></html>";

// The attribute lets the compiler check the arguments against the format string: the format is
// argument 1 and the values start at argument 2.
std::string page_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string page_format(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out = vqxs_www2_vformat(fmt, ap);
    va_end(ap);
    return out;
}

// One menu row: kinds normal, selected, sub-row and selected sub-row.
std::string menu_row(bool sub, bool selected, const std::string &link, const std::string &prefix,
                     const char *icon, const std::string &text) {
    // Link, prefix and text are escaped here, so callers pass them raw:
    // "device.html?dev_id=7&mode=all" gets its & written as an entity in the attribute. The icon
    // name goes in unescaped and therefore has to be a fixed name from the code.
    const std::string l = vqxs_www2_html_escape(link), p = vqxs_www2_html_escape(prefix),
                      t = vqxs_www2_html_escape(text);
    if (!sub && !selected)
        return page_format("<tr><td><a href='%s'><img src='%s\\%s' height='16' width='16' alt=''> "
                      "%s</a></td></tr>\r\n",
                      l.c_str(), p.c_str(), icon, t.c_str());
    if (!sub)
        return page_format("<tr><td class='menu_sel'><a href='%s'><img src='%s\\%s' height='16' "
                      "width='16' alt='Menu'> %s</a></td></tr>\r\n",
                      l.c_str(), p.c_str(), icon, t.c_str());
    // Sub-rows share one format: the selected class is put in the cell's tag as an optional piece,
    // while the submenu class stands on the row and gives the indentation.
    return page_format("<tr class='menu_left_submenu'><td%s><a href='%s'><img src='%s\\%s' "
                  "height='16' width='16' alt=''> %s</a></td></tr>\r\n",
                  selected ? " class='menu_sel'" : "", l.c_str(), p.c_str(), icon, t.c_str());
}

// The text is inserted without escaping, so it has to be a literal from the code and not a
// configured name.
std::string menu_title(const char *text) {
    return page_format("<tr class='menu_left_gray'><td>%s</td></tr>\r\n", text);
}

// Zero and negative counts both read "(brak)": the label "Alarmy" with 0 gives "Alarmy (brak)",
// with 3 it gives "Alarmy (3 szt)".
std::string count_text(const char *label, int count) {
    return count < 1 ? std::string(label) + " (brak)" : page_format("%s (%d szt)", label, count);
}

} // namespace

// Escapes for element text and for attributes in either kind of quote; the pages use single quotes
// mostly, so the apostrophe matters as much as the double quote. The text is walked once, so the &
// of an entity just written is not escaped again, but calling this twice on the same text would
// show the entities to the reader. Other bytes pass unchanged.
std::string vqxs_www2_html_escape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// For a value inside a query: a raw & or # in a name would end the parameter early. The result
// still goes through the HTML escaping when it is put in an attribute.
std::string vqxs_www2_url_encode(const std::string &text) {
    return sys::percent_encode(text, "-._~");
}

// Inserts in front of the first occurrence and leaves the marker in place, so several inserts at
// one marker come out in call order: "A" and then "B" give "AB" followed by the marker. The login
// page puts its refusal text and its session list at the same marker this way. Without the marker
// the page stays unchanged.
void vqxs_www2_insert_part(std::string *page, const char *marker, const std::string &text) {
    size_t at = page->find(marker);
    if (at != std::string::npos) page->insert(at, text);
}

// Takes out the first occurrence of the marker. Has to run after the last insert at it, since
// later inserts would find no place.
void vqxs_www2_remove_part(std::string *page, const char *marker) {
    size_t at = page->find(marker);
    if (at != std::string::npos) page->erase(at, std::strlen(marker));
}

// The pointer refers to a constant of the program, so it stays valid until the program ends and is
// not to be freed.
const char *vqxs_www2_frame_template(void) {
    return kFrame.c_str();
}
const char *vqxs_www2_login_template(void) {
    return kLogin.c_str();
}

// Works from the given struct alone: rights, sorting and counting are already done by the caller,
// and every device and screen listed here gets a row.
std::string vqxs_www2_menu(const vqxs_www2_menu_t *m) {
    const std::string &p = m->prefix;
    std::string out = menu_row(false, m->page == VQXS_WWW2_PAGE_INDEX, "index.html", p,
                               "icon_info.png", "Informacje");
    if (m->login_required)
        out += menu_row(false, m->page == VQXS_WWW2_PAGE_USER, "user.html", p, "icon_user.png",
                        "Użytkownik");
    out += menu_title("Urządzenia");
    // The mode selects a row on the device page only; other pages may carry a mode in their query
    // without marking a device row.
    const bool device_page = m->page == VQXS_WWW2_PAGE_DEVICE;
    const bool mode_info = m->mode == "info", mode_alarms = m->mode == "alarms",
               mode_all = m->mode == "all";
    for (const auto &d : m->devices) {
        // Only the device named by the query is unfolded into its sub-rows; the others end with
        // their own row. That is also why the caller needs an alarm count for this one device
        // alone.
        const bool named = d.id == m->dev_id;
        const std::string link = page_format("device.html?dev_id=%u", d.id);
        // The device's own row is marked for the modes that have no sub-row. With mode "graph" the
        // device row is selected, with "info", "alarms" or "all" the sub-row is selected instead,
        // so the two are not marked together.
        out += menu_row(false, device_page && named && !mode_info && !mode_alarms && !mode_all,
                        link, p, d.connected ? "icon_ok.png" : "icon_error.png", d.name);
        if (!named) continue;
        // The link carries no mode: the caller turns a missing mode into "info", so following it
        // marks this row.
        out += menu_row(true, device_page && mode_info, link, p, "icon_info.png", "Dane");
        out += menu_row(true, device_page && mode_alarms, link + "&mode=alarms", p,
                        d.active_alarms < 1 ? "icon_alarm_gray.png" : "icon_alarm.png",
                        count_text("Alarmy", d.active_alarms));
        out += menu_row(true, device_page && mode_all, link + "&mode=all", p, "icon_all.png",
                        "Zbiorczy");
    }
    out += menu_title("Ekrany użytkownika");
    // The name is percent-encoded for the link but compared and shown in its raw form, as
    // m->screen holds the decoded parameter.
    for (const auto &s : m->screens)
        out += menu_row(false, m->page == VQXS_WWW2_PAGE_USER_SCREEN && m->screen == s,
                        "user_screen.html?page=" + vqxs_www2_url_encode(s), p,
                        "icon_user_screen.png", s);
    out += menu_title("Alarmy");
    const bool alarm_page = m->page == VQXS_WWW2_PAGE_ALARMS;
    // The two alarm rows lead to one page and differ in the "all" parameter, so exactly one of
    // them is marked while that page is open.
    out += menu_row(false, alarm_page && !m->all, "alarms.html", p,
                    m->active_alarms < 1 ? "icon_alarm_gray.png" : "icon_alarm.png",
                    count_text("Alarmy", m->active_alarms));
    out += menu_row(false, alarm_page && m->all, "alarms.html?all=1", p,
                    m->all_alarms < 1 ? "icon_warning_gray.png" : "icon_warning.png",
                    count_text("Wszystkie", m->all_alarms));
    return out;
}

std::vector<vqxs_alarm_active_t>
vqxs_www2_filter_alarms(const std::vector<vqxs_alarm_active_t> &all,
                        const vqxs_www2_alarm_filter_t *f) {
    std::vector<vqxs_alarm_active_t> out;
    // Reads f without a check of its own, so it may be called only where f is known to be
    // non-null, as in the input test below.
    auto in_list = [&](const char *source) {
        return std::find(f->inputs.begin(), f->inputs.end(), source) != f->inputs.end();
    };
    for (const auto &a : all) {
        // Each criterion that is set has to pass, and a criterion at its neutral value is skipped:
        // device 0, input 0xffff, empty variable. A null filter therefore copies the whole list,
        // which is then only sorted.
        if (f != nullptr && f->device_id != 0) {
            const bool table =
                a.type == VQXS_ALARM_TYPE_VARIABLE &&
                std::strncmp(a.source, f->device_name.c_str(), f->device_name.size()) == 0;
            const bool device = a.type == VQXS_ALARM_TYPE_DEVICE && a.device == f->device_id;
            if (!table && !device) continue;
        }
        // An input has several faces: a device alarm matches by device and parameter number, the
        // alarms of variables, databases and logs by finding their source among the names in
        // f->inputs. Types not named here, such as general alarms, keep pass false and drop out.
        if (f != nullptr && f->input_id != 0xffff) {
            bool pass = false;
            if (a.type == VQXS_ALARM_TYPE_VARIABLE) pass = in_list(a.source);
            if (a.type == VQXS_ALARM_TYPE_DEVICE)
                pass = a.device == f->device_id && a.parameter == f->input_id;
            if (a.type == VQXS_ALARM_TYPE_DATABASE || a.type == VQXS_ALARM_TYPE_LOG)
                pass = in_list(a.source);
            if (!pass) continue;
        }
        if (f != nullptr && !f->variable.empty() &&
            !(a.type == VQXS_ALARM_TYPE_VARIABLE && f->variable == a.source))
            continue;
        out.push_back(a);
    }
    // Newest first, which decides what is shown when the table reaches its row limit. Ties go to
    // the later end and then to the higher id: with equal begins, end 400 comes before end 0. The
    // id as last key keeps the order the same from one reload to the next.
    std::sort(out.begin(), out.end(),
              [](const vqxs_alarm_active_t &x, const vqxs_alarm_active_t &y) {
                  if (x.begin != y.begin) return x.begin > y.begin;
                  if (x.end != y.end) return x.end > y.end;
                  return x.id > y.id;
              });
    return out;
}

// Seconds since the epoch as "YYYY-MM-DD hh:mm:ss" in the server's time zone, not the browser's.
// localtime_r fills the caller's struct, so worker threads do not share a result buffer.
std::string vqxs_www2_local_time(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {

// One table row with six cells, matching the heads written by vqxs_www2_alarms_table. The type
// chooses the first three cells, the state chooses the colour and the last cell.
std::string alarm_row(const vqxs_alarm_active_t &a, const vqxs_www2_alarm_view_t &v,
                      int64_t now_wall, int64_t now_mono) {
    // Red marks an alarm that is active, deferred or not; blue one that is deferred without being
    // active; the remaining states keep the default colour.
    std::string out =
        a.state == VQXS_ALARM_STATE_ACTIVE || a.state == VQXS_ALARM_STATE_ACTIVE_DEFERRED
            ? "<tr class='table_alarms_red'>"
        : a.state == VQXS_ALARM_STATE_DEFERRED ? "<tr class='table_alarms_blue'>"
                                               : "<tr>";
    const std::string name = vqxs_www2_html_escape(a.name),
                      origin = vqxs_www2_html_escape(v.origin),
                      event = vqxs_www2_html_escape(v.event);
    switch (a.type) {
    case VQXS_ALARM_TYPE_LOG:
        out += page_format("<td>%s</td><td>Pamięć rejestracji: %s</td><td>%s</td>", name.c_str(),
                      origin.c_str(), event.c_str());
        break;
    case VQXS_ALARM_TYPE_GENERAL:
        out += page_format("<td>%s</td><td>Alarm globalny</td><td>%s</td>", name.c_str(), event.c_str());
        break;
    case VQXS_ALARM_TYPE_VARIABLE:
    case VQXS_ALARM_TYPE_DEVICE:
    case VQXS_ALARM_TYPE_DATABASE:
        out += page_format("<td>%s</td><td>%s</td><td>%s</td>", name.c_str(), origin.c_str(),
                      event.c_str());
        break;
    default:
        // An unknown type still writes three empty cells, so that the times and the state stay
        // under their heads.
        out += "<td></td><td></td><td></td>";
    }
    // A time of 0 or below means there is none and leaves the cell empty, as for an alarm that has
    // not ended.
    for (int64_t t : {static_cast<int64_t>(a.begin), static_cast<int64_t>(a.end)})
        out += t > 0 ? "<td>" + vqxs_www2_local_time(t) + "</td>" : "<td></td>";
    // The end of the deferment is kept as a monotonic tick, so it is moved to wall time by the
    // present difference of the two clocks. With tick 5000, now_mono 4400 and now_wall 1700000000
    // it gives 1700000600, ten minutes from now. Tick 0 means no time, and the texts below then
    // leave it out.
    std::string until;
    if (a.postpone_tick != 0)
        until = vqxs_www2_local_time(static_cast<int64_t>(a.postpone_tick) + now_wall - now_mono);
    switch (a.state) {
    case VQXS_ALARM_STATE_ACTIVE:
        out += "<td><b>aktywny</b>";
        break;
    case VQXS_ALARM_STATE_DEFERRED:
        out += until.empty() ? "<td>odroczony" : "<td>odroczony do: " + until;
        break;
    case VQXS_ALARM_STATE_DEFERMENT_ENDED:
        out += until.empty() ? "<td>odraczanie zakończone" : "<td>odraczanie zakończone: " + until;
        break;
    case VQXS_ALARM_STATE_ACTIVE_DEFERRED:
        out += until.empty() ? "<td>aktywny, odroczony" : "<td>akt., odroczony do: " + until;
        break;
    case VQXS_ALARM_STATE_OFF:
        out += "<td>wyłączony";
        break;
    default:
        out += "<td>zakończony";
    }
    // Comment and user are shown for the deferment states. The test is a range over the state's
    // numbers, so it depends on the order of the state constants: a new constant inside the range
    // would get these texts too.
    if (a.state >= VQXS_ALARM_STATE_DEFERRED && a.state <= VQXS_ALARM_STATE_ACTIVE_DEFERRED) {
        if (a.comment[0] != '\0') out += ", komentarz: " + vqxs_www2_html_escape(a.comment);
        if (a.user[0] != '\0') out += ", użytkownik " + vqxs_www2_html_escape(a.user);
    }
    // Closes the last cell, which each branch of the state switch above leaves open so that the
    // comment and the user can be added to it.
    return out + "</td></tr>\r\n";
}

} // namespace

// Counts and lists in one pass. views and visible run parallel to alarms and need an entry for
// each of them, also for the hidden ones. The links with the counts are written in any case; the
// table appears only when at least one row was made.
std::string vqxs_www2_alarms_table(const std::vector<vqxs_alarm_active_t> &alarms,
                                   const std::vector<vqxs_www2_alarm_view_t> &views,
                                   const std::vector<bool> &visible, bool all, bool summary_only,
                                   const std::string &prefix, const vqxs_www2_alarm_filter_t *f,
                                   int64_t now_wall, int64_t now_mono,
                                   vqxs_www2_alarm_counts_t *counts) {
    vqxs_www2_alarm_counts_t c;
    std::string rows;
    for (size_t i = 0; i < alarms.size(); i++) {
        // Hidden alarms are left out before the counting, so the numbers do not reveal them
        // either.
        if (!visible[i]) continue;
        const auto &a = alarms[i];
        c.total++;
        const bool active =
            a.state == VQXS_ALARM_STATE_ACTIVE || a.state == VQXS_ALARM_STATE_ACTIVE_DEFERRED;
        if (active) c.active++;
        // The counting is done before the alarm can be skipped. For three visible alarms, one of
        // them active, and all false, the total is 3, the active count 1, and one row is written;
        // with summary_only the counts are the same and no row is written.
        if (!active && !all) continue;
        if (summary_only) continue;
        // The count compared is the one that matches the listing: of the visible alarms with all
        // set, else of the active ones. It already includes this alarm, so the alarm at the limit
        // itself is still listed and the next one sets too_many. The loop goes on after that,
        // since the links need the full counts.
        if ((all ? c.total : c.active) > VQXS_WWW2_ALARMS_LISTED) {
            c.too_many = true;
            continue;
        }
        rows += alarm_row(a, views[i], now_wall, now_mono);
    }
    std::string out;
    if (!rows.empty()) {
        out = "<table class='table_alarms'><tr><th>Nazwa</th><th>Pochodzenie</th><th>Zdarzenie</th>"
              "<th>Czas rozpoczęcia</th> \t\t\t\t\t\t\t\t<th>Czas zakończenia</th>"
              "<th>Informacje</th></tr>" +
              rows + "</table><br>\r\n";
    }
    // The message spells the limit out as 50 and does not take it from VQXS_WWW2_ALARMS_LISTED, so
    // the two have to be changed together.
    if (c.too_many)
        out += "<span style='color:red'><b>Uwaga!</b> </span> \t\t\t\t\t\t\tLiczba alarmów "
               "przekracza 50, pokazane są tylko wybrane alarmy.<br><br>\r\n";

    const std::string p = vqxs_www2_html_escape(prefix);
    // Builds one icon with its link. href and title go in as they are: the caller writes the & of
    // an address as an entity and escapes names in the title. An empty title adds no attribute.
    // The second link of the pair brings the spacing before it and the line break after it.
    auto link = [&](bool active_link, int count, const std::string &href,
                    const std::string &title) {
        const char *icon = active_link ? (count < 1 ? "icon_alarm_gray.png" : "icon_alarm.png")
                                       : (count < 1 ? "icon_warning_gray.png" : "icon_warning.png");
        const char *alt = active_link ? "Aktywne alarmy" : "Wszystkie alarmy";
        std::string text = count_text(alt, count);
        std::string out = active_link ? "" : "&nbsp;&nbsp;";
        out += page_format("<img src='%s\\%s' height='16' width='16' alt='%s'>", p.c_str(), icon, alt);
        out += f != nullptr && f->device_id != 0 ? " \t\t\t\t" : "";
        out += "<a href='" + href + "'" + title + ">" + text + "</a>";
        return active_link ? out : out + "<br>\r\n";
    };
    // The links keep the view the table was made for: one input, one device, or the whole site.
    // For device 7 and input 3 the addresses name dev_id 7, input_id 3 and mode alarms, ending in
    // all=0 for the active and all=1 for the whole list. A filter for a single variable without an
    // input gets the links of the whole site.
    if (f != nullptr && f->device_id != 0 && f->input_id != 0xffff) {
        const std::string base =
            page_format("device.html?dev_id=%u&amp;input_id=%u&amp;mode=alarms&amp;all=", f->device_id,
                   f->input_id);
        const std::string label = vqxs_www2_html_escape(f->input_label);
        out += link(true, c.active, base + "0",
                    " title=\"Aktywne alarmy VQX dla wybranych danych " + label + "\"");
        out += link(false, c.total, base + "1",
                    " \t\t\t\ttitle=\"Wszystkie alarmy VQX dla wybranych danych " + label + "\"");
    } else if (f != nullptr && f->device_id != 0 && f->variable.empty()) {
        const std::string base =
            page_format("device.html?dev_id=%u&amp;mode=alarms&amp;all=", f->device_id);
        const std::string name = vqxs_www2_html_escape(f->device_name);
        out += link(true, c.active, base + "0",
                    " title=\"Aktywne alarmy VQX dla urządzenia " + name + "\"");
        out += link(false, c.total, base + "1",
                    " title=\"Wszystkie alarmy VQX dla urządzenia " + name + "\"");
    } else {
        out += link(true, c.active, "alarms.html?all=0", "");
        out += link(false, c.total, "alarms.html?all=1", "");
    }
    // counts may be null when the caller wants just the text.
    if (counts != nullptr) *counts = c;
    return out;
}

// The text for the "status" number in the address of the user page. The position in the table is
// the number, so new texts belong at the end, with the upper bound in the return raised with them.
const char *vqxs_www2_user_status_text(int status) {
    static const char *const kTexts[] = {
        "",
        "<font color='red'><b>Stare hasło jest zbyt stare. Należy ustawić nowe "
        "hasło.</b></font><br>\r\n",
        "<font color='red'><b>Hasło zostało zmienione</b></font><br>\r\n",
        "<font color='red'><b>Błąd w trakcie zapisu hasła. Należy sprawdzić, czy nowe hasło jest "
        "dopuszczalne</b></font><br>\r\n",
        "<font color='red'><b>Nieprawidłowe stare hasło\t\t\t</b></font><br>\r\n",
        "<font color='red'><b>Nieprawidłowe nowe hasło</b></font><br>\r\n",
        "<font color='red'><b>Należy powtórzyć dwukrotnie to samo hasło</b></font><br>\r\n",
        "<font color='red'><b>Nowe hasło musi się różnić od poprzedniego</b></font><br>\r\n",
        "<font color='red'><b>Nowe hasło było już użyte w przeszłości</b></font><br>\r\n",
        "<font color='red'><b>Nowe hasło nie może być puste</b></font><br>\r\n",
        "<font color='red'><b>Nowe hasło nie może zaczynać się lub kończyć "
        "spacją</b></font><br>\r\n",
        "<font color='red'><b>Nowe hasło powinno mieć długość od 8 do 20 znaków</b></font><br>\r\n",
        "<font color='red'><b>Błąd zmiany hasła</b></font><br>\r\n",
    };
    // The number comes from the query and can be anything, so it is checked before it is used as
    // an index; 0, negative and unknown numbers give no text.
    return status >= 1 && status <= 12 ? kTexts[status] : "";
}

// The form posts data_old, data_new and data_new2 to "set_user_data". The user's name is shown but
// not posted, so the form itself does not say whose password is meant.
std::string vqxs_www2_user_page(const std::string &user, int status) {
    return std::string(vqxs_www2_user_status_text(status)) + "<br>Użytkownik: <b>" +
           vqxs_www2_html_escape(user) + "</b><br>\r\n" +
           "<form method='post' action='set_user_data'><table class='table_vars'>"
           "<tr><td>Stare hasło: </td><td><input type='password' name='data_old' "
           "autocomplete='off' /></td></tr>"
           "<tr><td>Nowe hasło: </td><td><input type='password' name='data_new' "
           "autocomplete='off' /></td></tr>"
           "<tr><td>Powtórz nowe hasło: </td><td><input type='password' name='data_new2' "
           "autocomplete='off' /></td></tr>"
           "<tr><td></td><td><input type='submit' value='Zmień hasło' /></td></tr>"
           "</table>\r\n</form>\r\n<br>\r\n";
}

// ---- The engine's side ------------------------------------------------------------------------

namespace {

// What the page functions need of one request. The pointers are borrowed, the strings are copies,
// so the texts do not depend on the session or the request buffers. The functions below that read
// c.site directly expect it to be non-null; the renderer checks it before it calls them.
struct page_ctx {
    vqxs_www2_t *www;
    vqxs::site *site;
    std::string user;   // the session's user, "" none
    std::string query;  // "" none
    std::string prefix; // image prefix
};

std::string param(vqxs_www2_t *www, const std::string &query, const char *name, size_t size) {
    return vqxs_www2_query_param(www, query, name, size);
}

// A missing parameter and one that does not start with a number both give 0, so 0 has to mean "not
// given" for each use. "12x" gives 12.
int param_int(vqxs_www2_t *www, const std::string &query, const char *name, size_t size) {
    return std::atoi(param(www, query, name, size).c_str());
}

// The site's active alarms, copied under their lock.
std::vector<vqxs_alarm_active_t> active_alarms(vqxs::site *site) {
    // The copy keeps the lock short: rights, texts and HTML are worked out later without holding
    // it. No site, no list or a failed lock gives an empty result, which the page shows as no
    // alarms.
    std::vector<vqxs_alarm_active_t> out;
    vqxs_alarm_active_list_t *list = site != nullptr ? site->active_alarms() : nullptr;
    if (list == nullptr || list->entries == nullptr || vqxs_alarm_active_lock(list) != 0)
        return out;
    // The entries are map pairs; the key is dropped and the alarm itself is copied.
    for (const auto &e : *list->entries)
        out.push_back(e.second);
    vqxs_alarm_active_unlock(list);
    return out;
}

// The pointer returned is the device's own name, not a copy, so the caller copies it at once. NULL
// stands for no site, no device manager or an unknown id.
const char *device_name(vqxs::site *site, uint32_t id) {
    vqxs::device_manager *dm = site != nullptr ? site->device_manager() : nullptr;
    if (dm == nullptr) return nullptr;
    for (vqxs_device_t *d : dm->devices())
        if (d->id == id) return d->name;
    return nullptr;
}

// Whether the user may see the alarm, and its texts.
bool alarm_visible(const page_ctx &c, const vqxs_alarm_active_t &a) {
    vqxs_users_site_t ops;
    vqxs_site_users_ops(c.site, &ops);
    // The alarm's type is translated into the source number of the rights check, as the two use
    // separate numberings. A type not listed gets 6, which none of the known types uses, and the
    // decision is left to the rights check.
    vqxs_users_alarm_t r{};
    switch (a.type) {
    case VQXS_ALARM_TYPE_DEVICE:
        r.source_kind = 0;
        break;
    case VQXS_ALARM_TYPE_VARIABLE:
        r.source_kind = 1;
        break;
    case VQXS_ALARM_TYPE_LOG:
        r.source_kind = 2;
        break;
    case VQXS_ALARM_TYPE_DATABASE:
        r.source_kind = 3;
        break;
    case VQXS_ALARM_TYPE_GENERAL:
        r.source_kind = 4;
        break;
    default:
        r.source_kind = 6;
    }
    // The device number is passed on for device alarms alone; the other types send 0, whatever the
    // field holds.
    r.device = a.type == VQXS_ALARM_TYPE_DEVICE ? a.device : 0;
    r.channel = -1;
    // Points into the alarm passed in, so r must not outlive this call.
    r.var_name = a.source;
    return vqxs_users_alarm_allowed(c.site->users(), &ops, c.user.c_str(), &r);
}

// The two texts of the alarm's row, still unescaped; alarm_row escapes them when it writes the
// cells.
vqxs_www2_alarm_view_t alarm_view(const page_ctx &c, const vqxs_alarm_active_t &a) {
    vqxs_www2_alarm_view_t v;
    char text[512];
    vqxs_alarm_active_text(&a, text, sizeof text);
    v.event = text;
    if (a.type == VQXS_ALARM_TYPE_DEVICE) {
        const char *name = device_name(c.site, a.device);
        // A device that is no longer in the device manager shows as "-", so its alarms can still
        // be listed.
        v.origin = name != nullptr ? name : "-";
    } else {
        vqxs_vars_t *vars = c.site->vars();
        const char *alias = nullptr;
        if (vqxs_var_lock(vars) == 0) {
            alias = vqxs_var_alias_find(vars, a.source);
            // The alias belongs to the variables, so it is copied into v.origin before the lock is
            // released. Without an alias, or when the lock cannot be taken, the source name itself
            // is shown.
            v.origin = alias != nullptr ? alias : a.source;
            vqxs_var_unlock(vars);
        } else {
            v.origin = a.source;
        }
    }
    return v;
}

// Joins the engine's side with the plain table: copies the alarms, filters and sorts them, and
// asks for the right to each one. No lock of the alarm list is held while the rights and the
// variables are consulted.
std::string alarms_table(const page_ctx &c, bool all, bool summary_only,
                         const vqxs_www2_alarm_filter_t *filter, vqxs_www2_alarm_counts_t *counts) {
    std::vector<vqxs_alarm_active_t> alarms =
        vqxs_www2_filter_alarms(active_alarms(c.site), filter);
    std::vector<vqxs_www2_alarm_view_t> views;
    std::vector<bool> visible;
    for (const auto &a : alarms) {
        visible.push_back(alarm_visible(c, a));
        // For a summary no row is written, so the texts are not looked up; an empty view is still
        // added, because the three vectors are read with the same index.
        views.push_back(summary_only ? vqxs_www2_alarm_view_t{} : alarm_view(c, a));
    }
    // Both clocks are read here, together, since the row needs their difference to turn a
    // deferment tick into a date.
    return vqxs_www2_alarms_table(alarms, views, visible, all, summary_only, c.prefix, filter,
                                  static_cast<int64_t>(sys_time_now()),
                                  static_cast<int64_t>(sys_tick_sec()), counts);
}

// Gathers the menu's data under the user's rights. The alarm totals are counted anew for each
// page, with the same function that makes the tables, so menu and content apply the same rules.
std::string menu(const page_ctx &c, int page) {
    vqxs_www2_menu_t m{};
    m.page = page;
    m.login_required = c.www->login_required != 0;
    m.prefix = c.prefix;
    m.mode = param(c.www, c.query, "mode", 32);
    // A device link without a mode opens the "info" view, so the menu has to mark that one.
    if (m.mode.empty()) m.mode = "info";
    m.dev_id = static_cast<uint32_t>(param_int(c.www, c.query, "dev_id", 32));
    m.screen = param(c.www, c.query, "page", 128);
    m.screens = vqxs_www2_user_screen_names(c.www);
    m.all = param_int(c.www, c.query, "all", 32) > 0;
    vqxs::device_manager *dm = c.site->device_manager();
    if (dm != nullptr) {
        for (vqxs_device_t *d : dm->devices()) {
            // A device without the "shown" right is skipped before its name or state is read for
            // the menu.
            if (!vqxs_users_device_allowed(c.site->users(), c.user.c_str(),
                                           static_cast<int32_t>(d->id), 0, VQXS_DEV_RIGHT_SHOWN))
                continue;
            vqxs_www2_menu_device_t md{d->name, d->id, vqxs_device_status_communicating(d->status),
                                       0};
            // The count takes a pass over the active alarms, so it is made just for the device the
            // menu unfolds; the other entries keep 0, which is not displayed. The text that
            // alarms_table returns is dropped, only the counts are used.
            if (d->id == m.dev_id) {
                vqxs_www2_alarm_filter_t f;
                f.device_id = d->id;
                f.device_name = d->name;
                vqxs_www2_alarm_counts_t n;
                alarms_table(c, false, true, &f, &n);
                md.active_alarms = n.active;
            }
            m.devices.push_back(md);
        }
        // Sorted by the same name order the variables use and not by device number, so the menu's
        // order does not depend on the device manager's.
        std::sort(m.devices.begin(), m.devices.end(), [](const auto &a, const auto &b) {
            return vqxs_var_name_less()(a.name, b.name);
        });
    }
    // One summary pass without a filter gives both numbers: n.active for the first alarm row,
    // n.total for the second.
    vqxs_www2_alarm_counts_t n;
    alarms_table(c, true, true, nullptr, &n);
    m.active_alarms = n.active;
    m.all_alarms = n.total;
    return vqxs_www2_menu(&m);
}

// Decides whether the server's remarks are shown to the user. Without a user name they are; a name
// missing from the users' table hides them, like the user's own setting. The table is read under
// its mutex, which is released on return.
bool general_alarms_visible(const page_ctx &c) {
    if (c.user.empty()) return true;
    vqxs_users_t *users = c.site->users();
    std::lock_guard<std::mutex> g(users->mutex);
    auto it = users->users.find(c.user);
    return it != users->users.end() && !it->second.hide_general_alarms;
}

// The server's warnings as red lines, or "brak" when there are none. A user who may not see them
// gets an empty text without the heading, so the page does not hint that something was left out.
std::string remarks(const page_ctx &c) {
    if (!general_alarms_visible(c)) return "";
    std::string out = "<br><b>Uwagi:</b><br>\r\n";
    bool any = false;
    for (const std::string &text : vqxs_warnings_remark_texts(c.site->warnings())) {
        out += "<span style='color:red'>" + vqxs_www2_html_escape(text) + "</span><br><br>\r\n";
        any = true;
    }
    if (!any) out += "brak<br>\r\n";
    return out;
}

std::string page_index(const page_ctx &c) {
    const std::string version = c.www->server != nullptr ? c.www->server->short_version() : "";
    std::string out = "Serwer VQX: <b>" + vqxs_www2_html_escape(c.site->alias()) + "</b><br>\r\n" +
                      "Wersja oprogramowania: <b>" + vqxs_www2_html_escape(version) +
                      "</b><br>\r\n" + remarks(c) + "<br>";
    // summary_only leaves the two links with their counts and no table. The value of all makes no
    // difference here, since both counts are made either way.
    return out + alarms_table(c, true, true, nullptr, nullptr);
}

// "all" has to be above 0 to list the alarms that are not active; a missing parameter lists the
// active ones.
std::string page_alarms(const page_ctx &c) {
    return alarms_table(c, param_int(c.www, c.query, "all", 32) > 0, false, nullptr, nullptr);
}

std::string page_user(const page_ctx &c) {
    return vqxs_www2_user_page(c.user, param_int(c.www, c.query, "status", 32));
}

// Writes a built page, or on failure the message buffer's text alone.
int write_page(vqxs_www2_t *www, struct mg_connection *conn, const std::string &page) {
    // A page that reaches the limit is replaced as a whole by a short message, since a page cut in
    // the middle would leave the browser with broken HTML. The size tested includes the HTTP head,
    // which is part of the page text.
    if (page.size() >= VQXS_WWW2_PAGE_SIZE) {
        vqxs_www2_set_message(www, "VQX server error: too much data to send");
        return vqxs_www2_write_text(conn, www->message, std::strlen(www->message),
                                    VQXS_WWW2_TEXT_HTML);
    }
    return vqxs_www2_write_text(conn, page.data(), page.size(), VQXS_WWW2_TEXT_HTML);
}

} // namespace

// The value of one query parameter, or "" when the query is empty, the parameter is missing or the
// lookup fails; the caller cannot tell these apart from an empty value. size is the buffer for the
// value including its terminator, so it has to be at least 1.
std::string vqxs_www2_query_param(vqxs_www2_t *www, const std::string &query, const char *name,
                                  size_t size) {
    std::vector<char> buf(size);
    if (query.empty() ||
        vqxs_www2_get_param(www, name, query.c_str(), buf.data(), size, 0, '&') != 0)
        return "";
    return buf.data();
}

// The entry to the alarm table for pages built elsewhere. The query in the context stays empty,
// because alarms_table does not read it: all and the filter come as arguments.
std::string vqxs_www2_site_alarms(vqxs_www2_t *www, vqxs::site *site, const std::string &user,
                                  const std::string &prefix, bool all, bool summary_only,
                                  const vqxs_www2_alarm_filter_t *filter,
                                  vqxs_www2_alarm_counts_t *counts) {
    const page_ctx c{www, site, user, "", prefix};
    return alarms_table(c, all, summary_only, filter, counts);
}

// Answers one page request: finds the page, sends the user to the password form if needed, builds
// the parts, then writes. Returns 0 or an error code. Nothing is written before the content is
// complete, so a failure while building leaves no half-sent page.
int vqxs_www2_page_renderer(vqxs_www2_t *www, struct mg_connection *conn,
                            const struct mg_request_info *request) {
    try {
        vqxs_www2_session_t *session = vqxs_www2_get_session(www, conn);
        vqxs_www2_note_navigation(request, session);
        // The user's name is copied out of the session; without a session it is "", which the
        // rights checks and the header then work with.
        page_ctx c{www, www->server != nullptr ? www->server->site() : nullptr,
                   session != nullptr ? session->user : "", "", www->image_prefix};
        if (c.site == nullptr) return VQXS_E_INTERNAL;
        static const struct {
            const char *path;
            int index;
        } kPages[] = {{"/index.html", VQXS_WWW2_PAGE_INDEX},
                      {"/device.html", VQXS_WWW2_PAGE_DEVICE},
                      {"/alarms.html", VQXS_WWW2_PAGE_ALARMS},
                      {"/user_screen.html", VQXS_WWW2_PAGE_USER_SCREEN},
                      {"/user.html", VQXS_WWW2_PAGE_USER}};
        int page = -1;
        for (const auto &p : kPages)
            if (std::strcmp(request->local_uri, p.path) == 0) page = p.index;
        // An address outside the table keeps page at -1 and ends as the index page. Its query is
        // ignored, so parameters meant for something else do not change the menu.
        if (page >= 0 && request->query_string != nullptr) c.query = request->query_string;

        // An expired password leads every page to the password form with status 1, the text about
        // the old password. The user page itself is exempt, otherwise the redirect would lead back
        // to itself without end.
        if (www->login_required && page != VQXS_WWW2_PAGE_USER && !c.user.empty() &&
            vqxs_user_password_expired(c.site->config(), c.user.c_str())) {
            const char redirect[] = "HTTP/1.1 302 Found\r\nLocation: /user.html?status=1\r\n\r\n";
            // sizeof counts the literal's terminator, which must not be sent, hence the minus 1. A
            // write that takes no bytes counts as an I/O error.
            return vqxs_www2_write(conn, redirect, sizeof redirect - 1) > 0 ? 0 : VQXS_E_IO;
        }
        const bool hide_menu = param_int(www, c.query, "hide_menu", 16) != 0;
        // Cleared before the parts are built, so that a message shown below comes from this
        // request and not from an earlier one.
        www->message[0] = '\0';

        std::string out = kFrame;
        // With hide_menu nothing is inserted and the marker alone is removed at the end, which
        // leaves the menu's table empty. An unknown page is passed to the menu as 0, since -1
        // stands for no page there.
        if (!hide_menu) vqxs_www2_insert_part(&out, kMenu, menu(c, page < 0 ? 0 : page));
        const std::string alias = vqxs_www2_html_escape(c.site->alias());
        vqxs_www2_insert_part(&out, kHeader,
                              "<img src='" + vqxs_www2_html_escape(c.prefix) +
                                  "\\tovran_logo.png' height='32' width='64' alt='TOVRAN logo'>"
                                  "&nbsp;<b>Serwer VQX: " +
                                  alias + "</b> dane z: " + vqxs_www2_local_time(sys_time_now()));
        if (www->login_required) {
            vqxs_www2_insert_part(&out, kUser,
                                  c.user.empty() ? "Użytkownik: &lt;brak danych&gt;"
                                                 : "Użytkownik: " + vqxs_www2_html_escape(c.user));
            vqxs_www2_insert_part(&out, kLogout, "<a href = 'logout.html'>wyloguj</a>");
        }
        vqxs_www2_insert_part(&out, kTitle, "Serwer VQX: " + alias);
        int error = 0;
        std::string content =
            page == VQXS_WWW2_PAGE_ALARMS ? page_alarms(c)
            : page == VQXS_WWW2_PAGE_USER ? page_user(c)
            : page == VQXS_WWW2_PAGE_DEVICE
                ? vqxs_www2_page_device(www, c.site, c.user, c.query, c.prefix)
            : page == VQXS_WWW2_PAGE_USER_SCREEN
                ? vqxs_www2_page_user_screen(www, c.site, c.user, c.query, c.prefix, &error)
                : page_index(c);
        // A user screen's tag error shows its text instead of the page.
        if (error != 0) {
            // The frame built so far is dropped; the answer is the plain head with the message as
            // its body. The error is returned although an answer was written, so the caller learns
            // that the page failed.
            write_page(www, conn, std::string(kHead) + www->message);
            return error;
        }
        vqxs_www2_insert_part(&out, kContent, content);
        // Runs after the last insert and also covers the parts left out above, such as user and
        // logout when no login is required. The token marker is missing from the list because the
        // frame does not contain it.
        for (const char *m : {kTitle, kHeader, kUser, kLogout, kMenu, kContent})
            vqxs_www2_remove_part(&out, m);
        return write_page(www, conn, out);
    } catch (...) {
        // Building a page means many string allocations; a failed one, like any other exception,
        // ends here as an error code and does not travel on into the server.
        return VQXS_E_NO_MEMORY;
    }
}

// Unlike the other pages this one works without a site: the name then stays empty and the form is
// still shown.
int vqxs_www2_page_login(vqxs_www2_t *www, struct mg_connection *conn,
                         const struct mg_request_info *request, int list_sessions) {
    try {
        vqxs::site *site = www->server != nullptr ? www->server->site() : nullptr;
        const std::string alias = vqxs_www2_html_escape(site != nullptr ? site->alias() : "");
        std::string out = kLogin;
        vqxs_www2_insert_part(&out, kTitle, "Serwer VQX: " + alias);
        vqxs_www2_insert_part(&out, kHeader, "Serwer VQX: " + alias);
        // The form's token is bound to the browser's login cookie, set here when it has none:
        // a form fetched by another browser (a page of another site posting its own) is
        // refused.
        char binding[33];
        if (vqxs_www2_login_binding(conn, binding) && binding[0] != '\0') {
            // The first line break of the template ends the status line, so the cookie becomes the
            // first header. It lasts 7200 seconds, two hours, so a form left open for longer has
            // to be fetched again. Secure is added only over TLS, because browsers do not accept
            // such a cookie over a plain connection.
            size_t line = out.find("\r\n");
            if (line != std::string::npos)
                out.insert(line + 2, std::string("Set-Cookie: " VQXS_WWW2_LOGIN_COOKIE "=") +
                                         binding + "; Path=/; max-age=7200; " +
                                         (request->is_ssl ? "Secure; " : "") +
                                         "HttpOnly; SameSite=Strict\r\n");
        }
        char token[32];
        // The token is made from the same binding the cookie carries, so the binding has to be
        // settled before this call.
        vqxs_www2_token(www, binding, token, sizeof token);
        vqxs_www2_insert_part(&out, kCsrf, token);
        const std::string query = request->query_string != nullptr ? request->query_string : "";
        // 1 is the status the login redirect uses for a refused login; other values show nothing.
        if (param_int(www, query, "status", 64) == 1)
            vqxs_www2_insert_part(&out, kContent,
                                  "<font color='red'><b>" VQXS_WWW2_LOGIN_REFUSED_TEXT
                                  "</b></font><br>\r\n");
        // The list of logged-in users and their addresses is for administrators only.
        if ((list_sessions || param_int(www, query, "show_users", 64) > 0) &&
            vqxs_www2_may_list_sessions(www, conn)) {
            std::string list =
                "<br><table border='0'>\r\n<tr><td>Zalogowani użytkownicy:</td></tr>";
            int n = 1;
            // Numbers the sessions from 1 in the order of the list. The numbers are for display
            // only: they shift when a session comes or goes and do not identify one.
            for (const vqxs_www2_session_t *s = www->sessions; s != nullptr; s = s->next, n++) {
                const std::string address = vqxs_www2_html_escape(s->address);
                list += s->user[0] == '\0'
                            ? page_format("<tr><td>%d: (brak nazwy), adres: %s</td></tr>", n,
                                     address.c_str())
                            : page_format("<tr><td>%d: %s, adres: %s</td></tr>", n,
                                     vqxs_www2_html_escape(s->user).c_str(), address.c_str());
            }
            // Lands behind the refusal text when both are shown, as the marker is still in place.
            // The closing tag is added here because the loop adds rows only.
            vqxs_www2_insert_part(&out, kContent, list + "</table>");
        }
        // The token's marker is in this list, as the login form is the template that contains it.
        for (const char *m : {kContent, kTitle, kHeader, kCsrf})
            vqxs_www2_remove_part(&out, m);
        return write_page(www, conn, out);
    } catch (...) {
        return VQXS_E_NO_MEMORY;
    }
}
