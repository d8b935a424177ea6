// The analysis of the Wi-Fi module's network test.
#include "loggers/wifi_diagnostics.h"

#include <cstring>

#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

// A short answer holds no more than a stub of a reply.
constexpr size_t kWifiDiagShort = 5;
// The shortest networks answer that may list a network.
constexpr size_t kWifiDiagNoNetworks = 39;
constexpr size_t kWifiDiagLineMin = 35, kWifiDiagLineMax = 128;
// One less than kWifiDiagSsidSize, so an SSID from a network line and one looked up in the
// settings are held to the same length before they are compared.
constexpr size_t kWifiDiagSsidMax = 127;
// The field sizes of the keys looked up (value plus terminator).
constexpr size_t kWifiDiagSsidSize = 128, kWifiDiagChanSize = 8, kWifiDiagIpSize = 64;
// The test is strictly below this value: -70 passes and -71 counts as weak.
constexpr int kWifiDiagWeakRssi = -70;

bool wifidiag_has(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// The length goes with the pointer because a view has no terminator. Bytes that are not valid
// UTF-8 become replacement characters, so a damaged answer still gives a string.
QString wifidiag_q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Compares the characters directly, since isspace must not be given a negative char, which a byte
// above 127 can be.
bool wifidiag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The reader of one network line, field by field.
struct wifidiag_scan {
    std::string_view s;
    // Stays within s.size(), as each reader tests it before taking a character. A failed read does
    // not put it back, so the caller has to give up the whole line.
    size_t at = 0;

    void skip_space()
    {
        while (at < s.size() && wifidiag_space(s[at]))
            ++at;
    }
    // No blanks are skipped before the comma: "6 ,11" fails here, while "6, 11" can be read.
    bool comma()
    {
        if (at >= s.size() || s[at] != ',')
            return false;
        ++at;
        return true;
    }
    // Digits (a sign when signed_ok), at least one; the value wraps as an unsigned word.
    bool number(bool signed_ok, int64_t *out)
    {
        skip_space();
        bool negative = false;
        if (at < s.size() && (s[at] == '+' || (signed_ok && s[at] == '-'))) {
            negative = s[at] == '-';
            ++at;
        }
        const size_t first = at;
        uint64_t v = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            // Masking at each digit keeps v below 2^32, so a long row of digits cannot overflow
            // the signed result: "4294967297" gives 1.
            v = (v * 10 + static_cast<uint64_t>(s[at] - '0')) & 0xFFFFFFFFu;
            ++at;
        }
        // An empty field or a lone sign ends here.
        if (at == first)
            return false;
        *out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        return true;
    }
    // One to width characters without white space or a comma.
    bool word(size_t width, std::string *out)
    {
        skip_space();
        const size_t first = at;
        // Reaching the width ends the word without an error. In "abc," with a width of 2 the
        // reader stops at the c and the comma() that follows fails, so an overlong field rejects
        // the line instead of being cut.
        while (at < s.size() && at - first < width && !wifidiag_space(s[at]) && s[at] != ',')
            ++at;
        if (at == first)
            return false;
        if (out != nullptr)
            out->assign(s.substr(first, at - first));
        return true;
    }
};

// The lines of a text, split at "\n" (the last one included).
template <class F> void wifidiag_lines(std::string_view text, F &&f)
{
    size_t start = 0;
    // start may equal the size: "a\nb\n" gives "a", "b" and an empty last line, and an empty text
    // gives one empty line. The "\r" of a "\r\n" stays with its line, so f must deal with it.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        f(text.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

// The network whose SSID is ssid (exactly), or none.
bool wifidiag_find_network(std::string_view networks, std::string_view ssid, wifi_network_t *found)
{
    bool hit = false;
    wifidiag_lines(networks, [&](std::string_view line) {
        // wifidiag_lines cannot be stopped early, so the lines after a hit are passed over here.
        // When several access points share the SSID, the first one listed supplies the channel and
        // the signal.
        if (hit)
            return;
        wifi_network_t n;
        if (WifiDiagParseNetwork(line, &n) && n.ssid == ssid) {
            *found = n;
            hit = true;
        }
    });
    return hit;
}

// The checks of one ping answer: its no-data and error messages, its positive, and the text
// a good answer holds.
void wifidiag_ping(const std::string &answer, std::string_view good, unsigned no_data,
                   unsigned error, unsigned ok, wifi_diag_analysis_t &a)
{
    // An empty answer adds neither a problem nor a positive; one to four characters count as no
    // data.
    if (answer.empty())
        return;
    if (answer.size() < kWifiDiagShort)
        a.problems += load_string(no_data);
    else if (wifidiag_has(answer, "ERR:") || !wifidiag_has(answer, good))
        a.problems += load_string(error);
    // Tested apart from the errors above: an answer with both "ERR:" and the good text adds a
    // problem and a positive.
    if (answer.size() >= kWifiDiagShort && wifidiag_has(answer, good))
        a.positives += load_string(ok);
}

QString wifidiag_tree_line(std::string_view line)
{
    std::string s(line);
    // The search starts anew after each erasure, so a marker formed by the joined ends goes too.
    // The text gets shorter each time, which ends the loop.
    for (const char *marker : {"<4.41>", "<4.75>", "<4.81>", "<4.82>"})
        for (size_t at; (at = s.find(marker)) != std::string::npos;)
            s.erase(at, std::strlen(marker));
    std::erase(s, '\r');
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed();
}

} // namespace

wifi_diag_texts_t WifiDiagTexts(const vqxc_zt512_wifi_diag_t &reply)
{
    // Taken as an array reference so that sizeof gives the field's size and not a pointer's.
    // strnlen stops there when a full field has no terminator.
    const auto text = [](const char (&field)[VQXC_ZT512_DIAG_TEXT]) {
        return std::string(field, strnlen(field, sizeof field));
    };
    wifi_diag_texts_t t;
    t.ping_gateway = text(reply.ping_gateway);
    t.ping_server = text(reply.ping_server);
    t.ip_data = text(reply.ip_data);
    t.conn_call = text(reply.conn_call);
    t.assoc = text(reply.assoc);
    t.wifi_settings = text(reply.wifi_settings);
    t.networks = text(reply.networks);
    t.ping_from_server = text(reply.ping_from_server);
    return t;
}

bool WifiDiagParseNetwork(std::string_view line, wifi_network_t *network)
{
    // wifidiag_lines splits at "\n" alone, so a "\r" may be left; it goes before the length is
    // tested.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() < kWifiDiagLineMin || line.size() > kWifiDiagLineMax)
        return false;
    wifidiag_scan scan{line};
    int64_t number = 0, channel = 0, rssi = 0, security = 0;
    wifi_network_t n;
    // The || chain reads strictly from left to right and stops at the first failure. A line that
    // starts "1,6,-55,4," gives number 1, channel 6, RSSI -55 and security 4; the three short
    // fields are checked and dropped.
    if (!scan.number(false, &number) || !scan.comma() || !scan.number(false, &channel) ||
        !scan.comma() || !scan.number(true, &rssi) || !scan.comma() ||
        !scan.number(false, &security) || !scan.comma() || !scan.word(4, nullptr) ||
        !scan.comma() || !scan.word(2, nullptr) || !scan.comma() || !scan.word(2, nullptr) ||
        !scan.comma() || !scan.word(17, &n.mac) || !scan.comma())
        return false;
    // Taken as the raw rest and not with word(), so an SSID may hold commas and blanks.
    std::string_view ssid = line.substr(scan.at);
    if (ssid.empty())
        return false;
    n.ssid.assign(ssid.substr(0, kWifiDiagSsidMax));
    n.number = static_cast<unsigned>(number);
    n.channel = static_cast<unsigned>(channel);
    // The way through uint32_t folds the value into the signed 32-bit range: -55 becomes
    // 4294967241 and then -55 again.
    n.rssi = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(rssi)));
    n.security = static_cast<unsigned>(security);
    // Written only after the whole line has passed, so a rejected line leaves the caller's network
    // as it was.
    if (network != nullptr)
        *network = std::move(n);
    return true;
}

bool WifiDiagKeyValue(std::string_view text, std::string_view key, size_t size, std::string *value)
{
    // A size of 0 would make size - 1 below wrap to a huge limit.
    if (key.empty() || size == 0)
        return false;
    // The line break in front and the "=" behind keep "Chan" from matching "OldChan=6" or
    // "Channel=6".
    const std::string needle = "\n" + std::string(key) + "=";
    // The first line has no line break before it and is tried only when this search fails. A key
    // on the first line and again further down therefore takes its value from the later line.
    size_t at = text.find(needle);
    if (at != std::string_view::npos)
        at += needle.size();
    else if (text.substr(0, key.size()) == key && text.size() > key.size() && text[key.size()] == '=')
        at = key.size() + 1;
    else
        return false;
    // The value ends at the line's end, or with the text.
    size_t end = text.find_first_of("\r\n", at);
    // After a last "SSID=" the value is empty and the result still true, so a caller that needs a
    // value tests for an empty one itself.
    if (end == std::string_view::npos)
        end = text.size();
    // A size of 8 keeps at most seven characters; a longer value is cut and still counts as found.
    if (value != nullptr)
        value->assign(text.substr(at, std::min(end - at, size - 1)));
    return true;
}

QString WifiDiagSecurityText(unsigned code)
{
    // The code is the index, so the order of the ids matters.
    static constexpr unsigned kTexts[] = {
        IDS_WIFIDBG_SEC_0, IDS_WIFIDBG_SEC_1, IDS_WIFIDBG_SEC_2, IDS_WIFIDBG_SEC_3,
        IDS_WIFIDBG_SEC_4, IDS_WIFIDBG_SEC_5, IDS_WIFIDBG_SEC_6, IDS_WIFIDBG_SEC_7,
        IDS_WIFIDBG_SEC_8, IDS_WIFIDBG_SEC_9,
    };
    // The code comes from the module's answer and may be any number; 10 and above take the general
    // text.
    const unsigned id = code < std::size(kTexts) ? kTexts[code] : IDS_WIFIDBG_SEC_OTHER;
    return format_string(IDS_WIFIDBG_SECURITY, load_string(id));
}

wifi_diag_analysis_t WifiDiagAnalyse(const wifi_diag_texts_t &t)
{
    wifi_diag_analysis_t a;
    const QString line_break = QStringLiteral("\r\n");

    // 1. Association and password.
    if (!t.assoc.empty()) {
        if (t.assoc.size() < kWifiDiagShort)
            a.problems += load_string(IDS_WIFIDBG_P_ASSOC_NO_DATA);
        else if (!wifidiag_has(t.assoc, "ERR:")) {
            // Association is judged first, so its failure hides that of the password. Without
            // "Assoc=FAIL", a text that has no "Auth=" at all counts as a failed password.
            if (wifidiag_has(t.assoc, "Assoc=FAIL"))
                a.problems += load_string(IDS_WIFIDBG_P_ASSOC_FAIL);
            else if (wifidiag_has(t.assoc, "Auth=FAIL") || !wifidiag_has(t.assoc, "Auth="))
                a.problems += load_string(IDS_WIFIDBG_P_AUTH_FAIL);
        }
        if (t.assoc.size() > kWifiDiagShort) {
            if (wifidiag_has(t.assoc, "Assoc=OK"))
                a.positives += load_string(IDS_WIFIDBG_Q_ASSOC_OK);
            if (wifidiag_has(t.assoc, "Auth=OK"))
                a.positives += load_string(IDS_WIFIDBG_Q_AUTH_OK);
        }
    }
    // 2.-4. The pings.
    wifidiag_ping(t.ping_gateway, "PING reply", IDS_WIFIDBG_P_GW_NO_DATA, IDS_WIFIDBG_P_GW_ERROR,
                  IDS_WIFIDBG_Q_GW_OK, a);
    wifidiag_ping(t.ping_server, "PING reply", IDS_WIFIDBG_P_SRV_NO_DATA, IDS_WIFIDBG_P_SRV_ERROR,
                  IDS_WIFIDBG_Q_SRV_OK, a);
    wifidiag_ping(t.ping_from_server, "=32", IDS_WIFIDBG_P_FROM_NO_DATA, IDS_WIFIDBG_P_FROM_ERROR,
                  IDS_WIFIDBG_Q_FROM_OK, a);
    // 5. The interface and its address.
    if (!t.ip_data.empty()) {
        const bool data = t.ip_data.size() >= kWifiDiagShort;
        const bool up = wifidiag_has(t.ip_data, "IF=UP");
        // Fewer than five characters are reported as no data and not as a lost interface too.
        // "ERR:" next to "IF=UP" gives both the problem and the positive.
        const bool down = data && (wifidiag_has(t.ip_data, "ERR:") ||
                                   wifidiag_has(t.ip_data, "IF=DOWN") || !up);
        std::string ip;
        // Only an address that is present and starts with "0." is bad; one starting with "10." or
        // a missing IP line is not.
        const bool bad_ip = WifiDiagKeyValue(t.ip_data, "IP", kWifiDiagIpSize, &ip) &&
                            ip.compare(0, 2, "0.") == 0;
        if (!data)
            a.problems += load_string(IDS_WIFIDBG_P_IF_NO_DATA);
        if (down)
            a.problems += load_string(IDS_WIFIDBG_P_IF_DOWN);
        if (bad_ip)
            a.problems += load_string(IDS_WIFIDBG_P_IP_BAD);
        if (data && up)
            a.positives += load_string(IDS_WIFIDBG_Q_IF_OK);
    }
    // 6. The channel scan.
    if (!t.conn_call.empty()) {
        if (t.conn_call.size() < kWifiDiagShort)
            a.problems += load_string(IDS_WIFIDBG_P_SCAN_NO_DATA);
        else if (wifidiag_has(t.conn_call, "ERR:") || wifidiag_has(t.conn_call, " FAILED"))
            a.problems += load_string(IDS_WIFIDBG_P_SCAN_ERROR);
        if (t.conn_call.size() >= kWifiDiagShort && wifidiag_has(t.conn_call, "SCAN OK"))
            a.positives += load_string(IDS_WIFIDBG_Q_SCAN_OK);
    }
    // 7. The visible networks against the settings.
    std::string ssid;
    if (!t.networks.empty()) {
        // One branch at most applies, so the settings are compared only with an answer that is
        // long enough and free of "ERR:". Without an SSID in the settings nothing is added.
        if (t.networks.size() < kWifiDiagShort)
            a.problems += load_string(IDS_WIFIDBG_P_NET_NO_DATA);
        else if (wifidiag_has(t.networks, "ERR:"))
            a.problems += load_string(IDS_WIFIDBG_P_NET_ERROR);
        else if (t.networks.size() <= kWifiDiagNoNetworks)
            a.problems += load_string(IDS_WIFIDBG_P_NET_NONE);
        else if (!t.wifi_settings.empty() &&
                 WifiDiagKeyValue(t.wifi_settings, "SSID", kWifiDiagSsidSize, &ssid) && !ssid.empty()) {
            wifi_network_t net;
            const bool found = wifidiag_find_network(t.networks, ssid, &net);
            if (found)
                a.positives += format_string(IDS_WIFIDBG_Q_NET_OK, wifidiag_q(ssid));
            else
                a.problems += format_string(IDS_WIFIDBG_P_NET_MISSING, wifidiag_q(ssid));
            if (found && net.rssi < kWifiDiagWeakRssi)
                a.problems += format_string(IDS_WIFIDBG_P_WEAK, net.rssi) + line_break;
            std::string chan;
            if (WifiDiagKeyValue(t.wifi_settings, "Chan", kWifiDiagChanSize, &chan)) {
                // At most seven characters reach atoi, so it cannot overflow. The remainder keeps
                // the low byte: "262" gives 6, and a text without digits gives 0.
                const int logger = std::atoi(chan.c_str()) % 256;
                // A network that was not found counts as channel 0, so a fixed channel in the
                // settings is then reported as well as the missing network.
                const int network = found ? static_cast<int>(net.channel) : 0;
                // A setting of 0 skips the comparison. A setting of 11 against a network on
                // channel 6 adds the message.
                if (logger != 0 && logger != network)
                    a.problems += format_string(IDS_WIFIDBG_P_CHANNEL, wifidiag_q(ssid), network,
                                                logger) +
                                  line_break;
            }
        }
    }
    return a;
}

QString WifiDiagReport(const wifi_diag_analysis_t &a, const QString &time_text)
{
    QString out = format_string(IDS_WIFIDBG_TIME, time_text);
    QString positives_header = load_string(IDS_WIFIDBG_POSITIVES);
    if (!a.problems.isEmpty()) {
        out += load_string(IDS_WIFIDBG_PROBLEMS) + a.problems;
        positives_header = QStringLiteral("\r\n\r\n") + positives_header;
    }
    // Without problems and positives the report is the time line alone.
    if (!a.positives.isEmpty())
        out += positives_header + a.positives;
    return out;
}

std::vector<wifi_diag_section_t> WifiDiagSections(const wifi_diag_texts_t &t)
{
    // The order of the sections. The pointers lead into t and are used only during this call.
    const std::pair<unsigned, const std::string *> order[] = {
        {IDS_WIFIDBG_S_CONN_CALL, &t.conn_call},
        {IDS_WIFIDBG_S_IP, &t.ip_data},
        {IDS_WIFIDBG_S_SETTINGS, &t.wifi_settings},
        {IDS_WIFIDBG_S_ASSOC, &t.assoc},
        {IDS_WIFIDBG_S_NETWORKS, &t.networks},
        {IDS_WIFIDBG_S_PING_GATEWAY, &t.ping_gateway},
        {IDS_WIFIDBG_S_PING_SERVER, &t.ping_server},
        {IDS_WIFIDBG_S_PING_FROM_SERVER, &t.ping_from_server},
    };
    std::vector<wifi_diag_section_t> out;
    for (const auto &[caption, answer] : order) {
        if (answer->empty())
            continue;
        wifi_diag_section_t section;
        section.caption = caption;
        // The address tells the networks answer apart, so a changed caption would not affect it.
        const bool networks = answer == &t.networks;
        wifidiag_lines(*answer, [&](std::string_view line) {
            if (networks) {
                wifi_network_t n;
                // Lines that are not networks are left out without a message.
                if (!WifiDiagParseNetwork(line, &n))
                    return;
                section.nodes.push_back(
                    {wifidiag_q(n.ssid),
                     {format_string(IDS_WIFIDBG_RSSI, n.rssi), format_string(IDS_WIFIDBG_CHANNEL, n.channel),
                      WifiDiagSecurityText(n.security), format_string(IDS_WIFIDBG_MAC, wifidiag_q(n.mac))}});
                return;
            }
            const QString text = wifidiag_tree_line(line);
            if (!text.isEmpty())
                section.nodes.push_back({text, {}});
        });
        // Added even without nodes, so an answer whose lines were all left out still shows its
        // caption.
        out.push_back(std::move(section));
    }
    return out;
}
