// The web server's HTML pages: the frame with its header, user line, logout link and left
// menu, the start page with the server's remarks, the alarm list, the user page with the
// password form, and the login page; the alarm table the device page shares.
//
// Pages are built as UTF-8 text and converted to Windows-1250 once when written. Every text that
// comes from the configuration, the devices, the alarms or the users (names, alarm texts and
// comments, warnings, the site alias) is HTML-escaped where it is inserted, and link parameters
// are percent-encoded (upper-case hex digits); a text without special characters comes out as
// it is.
//
// The pieces (frame, menu, alarm table, user page) are built from plain inputs so tests drive
// them directly; vqxs_www2_page_renderer fills them from the engine under the web server lock,
// taking the active-alarm, warnings and users locks for their walks.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "alarms/active.h"

struct vqxs_www2_t;
namespace vqxs {
class site;
} // namespace vqxs

// Menu indexes of the page table.
enum {
    VQXS_WWW2_PAGE_INDEX = 0,
    VQXS_WWW2_PAGE_DEVICE = 1,
    VQXS_WWW2_PAGE_ALARMS = 2,
    VQXS_WWW2_PAGE_USER_SCREEN = 3,
    VQXS_WWW2_PAGE_USER = 4,
};

// Alarm rows listed at most.
#define VQXS_WWW2_ALARMS_LISTED 50
// What the login page says after a refused login ("/login.html?status=1"), whichever check
// refused it; the desktop client says the same.
#define VQXS_WWW2_LOGIN_REFUSED_TEXT "Błąd logowania: nieprawidłowa nazwa użytkownika lub hasło"

// ---- Texts ------------------------------------------------------------------------------------

// "&", "<", ">", '"' and "'" as character references; everything else as it is.
std::string vqxs_www2_html_escape(const std::string &text);
// Every byte but ASCII letters, digits and "-._~" as "%XX" with upper-case hex digits.
std::string vqxs_www2_url_encode(const std::string &text);

// printf into a string.
std::string vqxs_www2_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vqxs_www2_vformat(const char *fmt, va_list ap);

// The first value of parameter name in a query ("" when missing, empty or refused), read with
// the request-parameter reader into size bytes.
std::string vqxs_www2_query_param(vqxs_www2_t *www, const std::string &query, const char *name,
                                  size_t size);

// ---- Frame ------------------------------------------------------------------------------------

// Puts text in front of the marker, which stays (successive insertions keep their order); a
// missing marker swallows the text.
void vqxs_www2_insert_part(std::string *page, const char *marker, const std::string &text);
// Removes the first occurrence of the marker.
void vqxs_www2_remove_part(std::string *page, const char *marker);
// The frame template (HTTP head, head with the style sheet, the table with the six markers).
const char *vqxs_www2_frame_template(void);
// The login page's template.
const char *vqxs_www2_login_template(void);

// ---- Menu ---------------------------------------------------------------------------------------

struct vqxs_www2_menu_device_t {
    std::string name;
    uint32_t id;
    bool connected;
    int active_alarms; // of this device, for its "Alarmy" sub-row
};

struct vqxs_www2_menu_t {
    int page; // menu index of the page
    bool login_required;
    std::string prefix;                           // image prefix
    std::string mode;                             // "mode" of the query ("info" when missing)
    uint32_t dev_id;                              // "dev_id" of the query, 0 none
    std::string screen;                           // "page" of the query
    std::vector<vqxs_www2_menu_device_t> devices; // the ones the user may see, in name order
    std::vector<std::string> screens;             // loaded user screens in load order
    int active_alarms;                            // the user's visible active alarms
    int all_alarms;                               // the user's visible alarms
    bool all;                                     // "all" of the query > 0
};

// The rows of the left menu.
std::string vqxs_www2_menu(const vqxs_www2_menu_t *menu);

// ---- Alarm table ------------------------------------------------------------------------------

struct vqxs_www2_alarm_filter_t {
    uint32_t device_id = 0;          // 0: no device filter
    std::string device_name;         // the device's name (tables of kind 1 begin with it)
    uint32_t input_id = 0xffff;      // 0xffff: no input filter
    std::vector<std::string> inputs; // variable names of the input (input filter)
    std::string variable;            // "" no variable filter
    std::string input_label;         // site, device and input names joined by "/"
};

// What the table shows of one alarm beyond the record.
struct vqxs_www2_alarm_view_t {
    // The origin cell: the device's name ("-" when gone), or the source's alias or the source.
    std::string origin;
    std::string event; // the event text
};

struct vqxs_www2_alarm_counts_t {
    int active = 0;
    int total = 0;
    bool too_many = false;
};

// The alarms that pass the filter, newest begin first, then newest end, then highest id.
std::vector<vqxs_alarm_active_t>
vqxs_www2_filter_alarms(const std::vector<vqxs_alarm_active_t> &all,
                        const vqxs_www2_alarm_filter_t *filter);
// The table (list mode) and the summary links; views gives the texts of each alarm (same order),
// visible whether the user may see it. now_wall and now_mono turn a postponement end (monotonic)
// into wall-clock time.
std::string vqxs_www2_alarms_table(const std::vector<vqxs_alarm_active_t> &alarms,
                                   const std::vector<vqxs_www2_alarm_view_t> &views,
                                   const std::vector<bool> &visible, bool all, bool summary_only,
                                   const std::string &prefix,
                                   const vqxs_www2_alarm_filter_t *filter, int64_t now_wall,
                                   int64_t now_mono, vqxs_www2_alarm_counts_t *counts);

// ---- Pages ------------------------------------------------------------------------------------

// The user page's status line (1 to 12; "" for any other).
const char *vqxs_www2_user_status_text(int status);
// The user page's content for the user and the status.
std::string vqxs_www2_user_page(const std::string &user, int status);
// Local time "YYYY-MM-DD hh:mm:ss".
std::string vqxs_www2_local_time(int64_t t);

// The engine's alarms through the filter as the table (list mode) or the summary links, for the
// user (alarm rule) and with the site's texts; takes the active alarms' lock.
std::string vqxs_www2_site_alarms(vqxs_www2_t *www, vqxs::site *site, const std::string &user,
                                  const std::string &prefix, bool all, bool summary_only,
                                  const vqxs_www2_alarm_filter_t *filter,
                                  vqxs_www2_alarm_counts_t *counts);
