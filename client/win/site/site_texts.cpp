/*
 * Turns connection paths, site data and error codes into the strings shown to the user.
 * GetAddressText is the base: it compares the path with known prefixes and cuts the rest into
 * pieces, and both the caption and the refused-login message build on it. site_error_text picks
 * one of three message builders by the code, then puts the heading and the extra line in front of
 * the result. site_show_error feeds it the recorded error and opens a box when the text is not
 * empty. Nothing is kept between calls; the two code tables are constant.
 */
#include "site/site_texts.h"

#include <cstring>
#include <string>
#include <string_view>

#include "client/inprocess.h"
#include "client/last_error.h"
#include "client/site.h"
#include "common/sys/error.h"
#include "controls/controls_string_ids.h"
#include "site/site_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

using vqxw::format_string;
using vqxw::load_string;

namespace {

// Writes *rest only on a match, so a caller may try several prefixes with the same variable. A
// text shorter than the prefix simply compares unequal, because substr clamps the length. The
// comparison is case-sensitive.
bool site_texts_starts(std::string_view s, std::string_view prefix, std::string_view *rest)
{
    if (s.substr(0, prefix.size()) != prefix) return false;
    *rest = s.substr(prefix.size());
    return true;
}

// The length must be passed: a view cut from the middle of a path has no terminator at its end,
// and reading to the next NUL would take in the rest of the path.
QString site_texts_q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// "%.*s" of the string table with a piece already cut: the precision is the piece's length.
int site_texts_len(const QString &s)
{
    // Measured after the conversion to QString, so it counts UTF-16 units and not the bytes of the
    // path: "ł" is two bytes in UTF-8 but counts as 1 here.
    return static_cast<int>(s.size());
}

// host "/" port, for "inet:", "tcp:" and "proxy:"; for "proxy:" the port ends at the next "/".
QString site_texts_host_port(std::string_view rest, bool proxy)
{
    size_t slash = rest.find('/');
    // Without a port the text is the host alone, with no " port " after it.
    if (slash == std::string_view::npos) return site_texts_q(rest);
    QString host = site_texts_q(rest.substr(0, slash));
    // For "inet:" and "tcp:" all that follows the first slash counts as the port, so "h/5000/x"
    // gives "h port 5000/x". As a proxy path the same text gives "h port 5000".
    std::string_view port = rest.substr(slash + 1);
    if (proxy) {
        size_t next = port.find('/');
        if (next != std::string_view::npos) port = port.substr(0, next);
    }
    QString p = site_texts_q(port);
    return vqxw::format_text(QStringLiteral("%.*s port %.*s"), site_texts_len(host), host,
                             site_texts_len(p), p);
}

// Skips an optional "tcp/" or "udp/" after the transport's prefix.
std::string_view site_texts_skip_protocol(std::string_view rest)
{
    // A separate view receives the match, and without a match the argument comes back unchanged:
    // "tcp/h/5000" and "h/5000" both end as "h/5000".
    std::string_view r;
    if (site_texts_starts(rest, "tcp/", &r) || site_texts_starts(rest, "udp/", &r)) return r;
    return rest;
}

// One row of the two tables below. The meaning of code depends on the table: a client error code
// in the first, a server status in the second.
struct code_text_t {
    int code;
    unsigned string_id;
};

// Client codes of the library's last error and the texts the box gives them.
const code_text_t site_client_codes[] = {
    {VQXC_E_VERSION, 1028}, {VQXC_E_INIT, 1340}, {VQXC_E_CLOSE, 1341},
    {VQXC_E_COPY_MEMORY, vqxw::IDS_ERR_NO_MEMORY}, {VQXC_E_SYSTEM, vqxw::IDS_ERR_SYSTEM},
    {VQXC_E_ENGINE_LOAD, 1342}, {VQXC_E_ENGINE_VERSION, 1343}, {VQXC_E_OPEN, 1344},
    {VQXC_E_INVALID_DATA, 1027}, {VQXC_E_IO, 1346}, {VQXC_E_DATA_CHANGED, 1422},
    {VQXC_E_CACHE_OPEN, 1614}, {VQXC_E_CACHE, 1615}, {VQXC_E_RELAY_NOT_FOUND, 1065},
    {VQXC_E_RELAY_NOT_REGISTERED, 1176}, {VQXC_E_RELAY_AUTH, 1177}, {VQXC_E_RELAY_COMM, 1178},
    {VQXC_E_CONN_LIMIT, 1082}, {VQXC_E_OTHER_CLIENTS, 2634}, {VQXC_E_BUSY, 393},
    {VQXC_E_NET_OPEN, 4137}, {VQXC_E_TLS, 4912},
};

// Server statuses carried by 0x30000001 (the system code is the status).
const code_text_t site_server_statuses[] = {
    {0, 1416},  {2, 1012},  {3, vqxw::IDS_ERR_SYSTEM}, {4, vqxw::IDS_ERR_NO_MEMORY},
    {5, 1333},  {6, 1334},  {7, 1335},  {8, 1336},  {9, 1337},  {10, 1338}, {11, 1339},
    {14, 1947}, {15, 1417}, {16, 1418}, {17, 1520}, {18, 1419}, {19, 1420}, {20, 1521},
    {21, 1522}, {23, 1024}, {25, 1544}, {26, 1025}, {27, 1026}, {28, 1345}, {29, 1064},
    {34, 2296}, {35, 2317}, {36, 2472}, {37, 2473}, {38, 2352}, {40, 2634}, {41, 393},
    {42, vqxw::IDS_SITE_LOGIN_REFUSED}, {44, 4808}, {45, 4809},
};

// These three codes are handled by site_error_text before any lookup in site_client_codes, which
// has no rows for them. A row added there for one of them would never be reached.
constexpr int site_code_server_status = VQXC_E_SERVER;
constexpr int site_code_access_denied = VQXC_E_ACCESS;
constexpr int site_code_login_refused = VQXC_E_LOGIN;

// Linear search, so the rows need no order and the first of two equal codes would win. The result
// points into the constant table and is nullptr when the code has no row.
const code_text_t *site_texts_find(const code_text_t *rows, size_t n, int code)
{
    for (size_t i = 0; i < n; ++i)
        if (rows[i].code == code) return &rows[i];
    return nullptr;
}

// A table hit gets the version warning first when the versions differ.
QString site_texts_prefixed(const site_text_info_t *site, unsigned string_id)
{
    // Loaded, not formatted: placeholders in the string stay as they are.
    QString text = load_string(string_id);
    if (site != nullptr && site->versions_differ)
        return load_string(vqxw::IDS_SITE_VERSIONS_DIFFER) + QStringLiteral("\n\n") + text;
    return text;
}

// Builds the message for client codes. An unlisted code gets the unknown-error text with its
// number and, unlike a table hit, no version warning. The recorded text is added in both cases,
// the system error only when system_code is not 0.
QString site_texts_client_message(const site_text_info_t *site, int code, int system_code,
                                  const QString &own_text)
{
    QString table;
    const code_text_t *row =
        site_texts_find(site_client_codes, std::size(site_client_codes), code);
    if (row != nullptr)
        table = site_texts_prefixed(site, row->string_id);
    else
        table = format_string(vqxw::IDS_ERR_UNKNOWN, static_cast<unsigned>(code));
    // System code 0 means there is no system error to describe, so the shorter format without
    // number and system text is used.
    if (system_code == 0) return format_string(vqxw::IDS_SITE_ERROR_PLAIN, table, own_text);
    char system_text[256];
    sys_error_text(0, system_code, system_text, sizeof system_text);
    return format_string(vqxw::IDS_SITE_ERROR_WITH_SYSTEM, table, own_text,
                         static_cast<unsigned>(system_code), system_text);
}

// Builds the message for a status sent by the server. A status without a row is split in two: 1,
// negative values and values above 45 are unknown, while the gaps inside the table's range are
// unexpected. So 12 gives the unexpected text and 50 the unknown one. A new row above 45 should
// move that bound with it.
QString site_texts_server_message(const site_text_info_t *site, int status, const QString &own_text)
{
    QString table;
    const code_text_t *row =
        site_texts_find(site_server_statuses, std::size(site_server_statuses), status);
    if (row != nullptr)
        // The internal-error text keeps its placeholders: the status carries no place.
        table = site_texts_prefixed(site, row->string_id);
    else if (status == 1 || status > 45 || status < 0)
        table = format_string(vqxw::IDS_ERR_UNKNOWN, static_cast<unsigned>(status));
    else
        table = format_string(vqxw::IDS_SITE_STATUS_UNEXPECTED, static_cast<unsigned>(status));
    return format_string(vqxw::IDS_SITE_SERVER_ERROR, table, own_text);
}

// The recorded text of a refused login is the login, "@" and the path.
QString site_texts_login_message(int code, const char *text)
{
    // Just two codes reach this function, login refused and access denied, so one flag is enough
    // to choose between the two pairs of strings.
    bool refused = code == site_code_login_refused;
    if (text == nullptr || text[0] == '\0')
        return load_string(refused ? vqxw::IDS_SITE_LOGIN_REFUSED : vqxw::IDS_SITE_NO_RIGHTS);
    unsigned id = refused ? vqxw::IDS_SITE_LOGIN_REFUSED_AT : vqxw::IDS_SITE_NO_RIGHTS_AT;
    // The first "@" separates the parts: "jan@inet:tcp/host/5000" gives the login "jan" and the
    // address "host port 5000". A later "@" stays in the path.
    const char *at = std::strchr(text, '@');
    // The strings with an address take two arguments, so a text that cannot be split fills both
    // places.
    if (at == nullptr) {
        QString whole = QString::fromUtf8(text);
        return format_string(id, whole, whole);
    }
    std::string login(text, static_cast<size_t>(at - text));
    // The address goes in first and the login second, the reverse of their order in the recorded
    // text. If "@" is the last character, the path is empty and reads as the in-process server.
    return format_string(id, GetAddressText(at + 1), login);
}

} // namespace

// The first matching prefix decides, and a path that matches none is returned whole. Prefixes are
// removed here, and the texts from the string table depend on the loaded language strings.
QString GetAddressText(const char *path)
{
    std::string_view p = path != nullptr ? path : "";
    std::string_view rest;
    if (p.empty() || site_texts_starts(p, VQXC_LOCAL_INTERNAL, &rest))
        return load_string(vqxw::IDS_SITE_IN_PROCESS);
    if (site_texts_starts(p, "local:", &rest)) return load_string(vqxw::IDS_SITE_LOCAL);
    // Must come before the plain "inet:" test. That branch skips only "tcp/" and "udp/", so
    // "inet:udps/h/5000" would there become host "udps" with port "h/5000".
    if (site_texts_starts(p, "inet:udps/", &rest) || site_texts_starts(p, "udps:", &rest))
        return QStringLiteral("Serwer UDP:") + site_texts_q(rest);
    if (site_texts_starts(p, "inet:", &rest))
        return site_texts_host_port(site_texts_skip_protocol(rest), false);
    if (site_texts_starts(p, "proxy:", &rest))
        return site_texts_host_port(site_texts_skip_protocol(rest), true);
    if (site_texts_starts(p, "tcp:", &rest)) return site_texts_host_port(rest, false);
    if (site_texts_starts(p, "serial:", &rest)) {
        // Splits at the first colon: "serial:COM3:9600" gives "COM3 [9600]", and "serial:COM3"
        // gives just "COM3".
        size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return site_texts_q(rest);
        return site_texts_q(rest.substr(0, colon)) + QStringLiteral(" [") +
               site_texts_q(rest.substr(colon + 1)) + QStringLiteral("]");
    }
    if (site_texts_starts(p, "usb:", &rest))
        return rest.empty() ? QStringLiteral("USB")
                            : QStringLiteral("USB (SN %1)").arg(site_texts_q(rest));
    if (site_texts_starts(p, "shm:", &rest))
        return rest.empty() ? load_string(vqxw::IDS_SITE_SHM)
                            : format_string(vqxw::IDS_SITE_SHM_NAME, site_texts_q(rest));
    if (site_texts_starts(p, "pipe:", &rest))
        return rest.empty() ? load_string(vqxw::IDS_SITE_PIPE)
                            : format_string(vqxw::IDS_SITE_PIPE_NAME, site_texts_q(rest));
    if (site_texts_starts(p, "device:", &rest)) {
        // The part before the first slash is the device and the part after it the input. The
        // device is passed as a length and a text, the input as a text alone.
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return site_texts_q(rest);
        QString device = site_texts_q(rest.substr(0, slash));
        return format_string(vqxw::IDS_SITE_DEVICE_INPUT, site_texts_len(device), device,
                             site_texts_q(rest.substr(slash + 1)));
    }
    if (site_texts_starts(p, "demo:", &rest)) return load_string(vqxw::IDS_SITE_DEMO);
    if (site_texts_starts(p, "gprs_zt647:", &rest) || site_texts_starts(p, "gprs_viv2udo:", &rest)) {
        // The separator is two slashes, so a single slash stays within its part: "a/b//c" is cut
        // into "a/b" and "c".
        size_t sep = rest.find("//");
        if (sep == std::string_view::npos) return QStringLiteral("GPRS ") + site_texts_q(rest);
        return format_string(vqxw::IDS_SITE_GPRS, site_texts_q(rest.substr(0, sep)),
                             site_texts_q(rest.substr(sep + 2)));
    }
    // Does not collide with "gprs_viv2udo:" above, since that prefix ends in a colon where this
    // one has an underscore. The order of the two tests is therefore free.
    if (site_texts_starts(p, "gprs_viv2udo_proxy:", &rest)) {
        rest = site_texts_skip_protocol(rest);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return QStringLiteral("GPRS Proxy ") + site_texts_q(rest);
        QString host = site_texts_q(rest.substr(0, slash));
        QString tail = site_texts_q(rest.substr(slash + 1));
        return format_string(vqxw::IDS_SITE_GPRS_PROXY, site_texts_len(host), host,
                             site_texts_len(tail), tail);
    }
    if (site_texts_starts(p, "ble:", &rest))
        return rest.empty() ? QStringLiteral("Bluetooth")
                            : QStringLiteral("Bluetooth (%1)").arg(site_texts_q(rest));
    return site_texts_q(p);
}

QString site_caption(const site_text_info_t &site, bool with_address)
{
    int kind = vqxc::vqxc_site_kind(site.path != nullptr ? site.path : "");
    QString caption = site.display_name;
    if (site.connected) {
        // A connected in-process site shows its name alone even when the address is asked for; a
        // disconnected one does get the in-process text in brackets.
        if (!with_address || kind == VQXC_SITE_IN_PROCESS) return caption;
        QString address = kind == VQXC_SITE_LOCAL_SERVICE ? load_string(vqxw::IDS_SITE_LOCAL)
                                                  : GetAddressText(site.path);
        return caption + QStringLiteral(" <") + address + QStringLiteral(">");
    }
    // An unnamed site that is not connected would have an empty caption, so its address stands in
    // for the name whatever with_address says. The spaces inside the brackets mark this form.
    if (caption.isEmpty())
        return QStringLiteral("< %1 >").arg(GetAddressText(site.path));
    if (!with_address) return caption;
    QString address = kind == VQXC_SITE_IN_PROCESS ? load_string(vqxw::IDS_SITE_IN_PROCESS)
                      : kind == VQXC_SITE_LOCAL_SERVICE ? load_string(vqxw::IDS_SITE_LOCAL)
                                                   : GetAddressText(site.path);
    return caption + QStringLiteral(" <") + address + QStringLiteral(">");
}

QString site_error_text(const site_text_info_t *site, int code, int system_code,
                        const char *text, const char *extra)
{
    // The empty result is what site_show_error tests to open no box, so both codes must be 0; a
    // system code alone still gives a message.
    if (code == 0 && system_code == 0) return QString();
    // A missing text is read as empty here, while the login message below gets the raw pointer and
    // makes its own test for NULL.
    QString own_text = QString::fromUtf8(text != nullptr ? text : "");
    QString message;
    if (code == site_code_server_status)
        message = site_texts_server_message(site, system_code, own_text);
    else if (code == site_code_access_denied || code == site_code_login_refused)
        message = site_texts_login_message(code, text);
    else
        message = site_texts_client_message(site, code, system_code, own_text);

    // Without a site the box has no heading.
    QString box;
    // The box is put together in a fixed order: heading, extra line, message.
    if (site != nullptr) {
        const char *path = site->path != nullptr ? site->path : "";
        if (vqxc::vqxc_site_kind(path) == VQXC_SITE_IN_PROCESS) {
            box = load_string(vqxw::IDS_SITE_ERROR_HEADING_LOCAL);
        } else {
            // A relay path is shown without what follows the relay's address.
            std::string shown = path;
            if (shown.rfind("proxy:", 0) == 0) {
                size_t slash = shown.find('/');
                if (slash != std::string::npos && slash != 0) shown.resize(slash);
            }
            box = format_string(vqxw::IDS_SITE_ERROR_HEADING, site->display_name, shown);
        }
    }
    if (extra != nullptr) box += QString::fromUtf8(extra) + QStringLiteral("\r\n");
    return box + message;
}

void site_show_error(const site_text_info_t *site, const char *extra)
{
    int code = 0;
    int system_code = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &system_code, &text);
    // The recorded text is copied into the QString here, before the box opens, so an error
    // recorded meanwhile cannot change what is shown.
    QString box = site_error_text(site, code, system_code, text, extra);
    if (box.isEmpty()) return;
    vqxw::message_box(nullptr, box, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}
