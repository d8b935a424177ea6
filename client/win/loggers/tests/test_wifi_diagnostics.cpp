// The analysis of the Wi-Fi module's network test over fixture answers of device function 20:
// each check's problems and positives at its length limits, "ERR:" answers, SSIDs with blanks
// matched as the whole rest of the network line, the weak-signal and channel checks at their
// boundaries, the report's headers, the tree's sections and the network lines' parsing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loggers/loggers_string_ids.h"
#include "loggers/wifi_diagnostics.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

// A network line as the module writes it (fixed-width short fields).
std::string wifidiagt_net(int channel, int rssi, unsigned security, const std::string &ssid)
{
    // Eight commas stand before the SSID, so it is the ninth field and takes the rest of the line,
    // commas included. wifidiagt_net(6, -55, 4, "Net") gives
    // "01,6,-55,4,abcd,ef,gh,00:11:22:33:44:55,Net", with 40 characters before the SSID. No line
    // end is added; callers append one where they need it.
    return "01," + std::to_string(channel) + "," + std::to_string(rssi) + "," +
           std::to_string(security) + ",abcd,ef,gh,00:11:22:33:44:55," + ssid;
}

// Every answer of a logger that connected: each check passes.
wifi_diag_texts_t wifidiagt_good()
{
    // The texts depend on one another: the SSID and channel in wifi_settings must match the first
    // network line, or the network and channel checks would report problems in unrelated cases. A
    // case changes this set, so its expected lists show the effect of that change alone.
    wifi_diag_texts_t t;
    t.assoc = "Assoc=OK\r\nAuth=OK\r\n";
    t.ping_gateway = "PING reply 1 from 192.168.1.1: 3ms\r\n";
    t.ping_server = "PING reply 1 from 10.0.0.5: 20ms\r\n";
    // The check looks for "=32", which "bytes=32" supplies.
    t.ping_from_server = "bytes=32 time=4ms TTL=64\r\n";
    t.ip_data = "IF=UP\r\nDHCP=ON\r\nIP=192.168.1.20\r\n";
    // The marker in front shows that the scan's good text is also found past the start of the
    // answer.
    t.conn_call = "<4.41>SCAN OK\r\n";
    t.wifi_settings = "SSID=Hala Glowna\r\nChan=6\r\n";
    // The second network is at -80, beyond the weak-signal limit, but it is not the configured
    // one, so no weak-signal problem comes from it.
    t.networks = wifidiagt_net(6, -55, 4, "Hala Glowna") + "\r\n" + wifidiagt_net(11, -80, 2, "Biuro") + "\r\n";
    return t;
}

// Expected messages are named by id, so the cases need not repeat the Polish wording.
QString wifidiagt_s(unsigned id) { return load_string(id); }

struct analysis_case {
    const char *what;
    // A plain function pointer, so the lambdas in the table cannot capture; they work from
    // literals and free functions.
    void (*change)(wifi_diag_texts_t &);
    std::vector<QString> problems;  // exactly these, in order
    std::vector<QString> positives; // exactly these, in order
};

// The messages of a "\r\n"-ended list.
std::vector<QString> wifidiagt_lines(const QString &text)
{
    // Splitting removes the line ends, and skipping empty parts drops the piece after the last
    // one. The line end is then put back so that a line equals its string, which ends in "\r\n"
    // itself. The weak-signal and channel strings have none, so their cases append it.
    std::vector<QString> out;
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out.push_back(line + QStringLiteral("\r\n"));
    return out;
}

TEST(WifiDiagnostics, ChecksGiveTheirProblemsAndPositives)
{
    // The order is that of the analysis, and the cases pick messages by position: 0 association, 1
    // authentication, 2 gateway, 3 server, 4 from the server, 5 interface, 6 scan, 7 network. A
    // message inserted in between shifts these numbers.
    const QString ok_all[] = {wifidiagt_s(IDS_WIFIDBG_Q_ASSOC_OK), wifidiagt_s(IDS_WIFIDBG_Q_AUTH_OK), wifidiagt_s(IDS_WIFIDBG_Q_GW_OK),
                              wifidiagt_s(IDS_WIFIDBG_Q_SRV_OK), wifidiagt_s(IDS_WIFIDBG_Q_FROM_OK), wifidiagt_s(IDS_WIFIDBG_Q_IF_OK),
                              wifidiagt_s(IDS_WIFIDBG_Q_SCAN_OK), format_string(IDS_WIFIDBG_Q_NET_OK, QStringLiteral("Hala Glowna"))};
    const std::vector<QString> all(std::begin(ok_all), std::end(ok_all));
    // Leaves out the given texts and keeps the order of the rest, so a case names just the
    // positives it loses.
    const auto without = [&](std::initializer_list<QString> gone) {
        std::vector<QString> out;
        for (const QString &q : all)
            if (std::find(gone.begin(), gone.end(), q) == gone.end())
                out.push_back(q);
        return out;
    };
    const QString net_ok = ok_all[7];
    // Problems and positives are found independently: "ERR: PING reply" gives the gateway error
    // and still its positive. Length is judged before content: "=32" holds the good text of the
    // ping from the server but has three characters, so it counts as no data and gives no
    // positive.
    const analysis_case cases[] = {
        {"everything good", [](wifi_diag_texts_t &) {}, {}, all},
        {"all empty", [](wifi_diag_texts_t &t) { t = {}; }, {}, {}},
        // Association: 4 characters are no data, an "ERR:" adds no problem but keeps positives.
        {"assoc short", [](wifi_diag_texts_t &t) { t.assoc = "Asso"; }, {wifidiagt_s(IDS_WIFIDBG_P_ASSOC_NO_DATA)},
         without({ok_all[0], ok_all[1]})},
        {"assoc fail", [](wifi_diag_texts_t &t) { t.assoc = "Assoc=FAIL\r\nAuth=OK"; },
         {wifidiagt_s(IDS_WIFIDBG_P_ASSOC_FAIL)}, without({ok_all[0]})},
        {"auth fail", [](wifi_diag_texts_t &t) { t.assoc = "Assoc=OK\r\nAuth=FAIL"; },
         {wifidiagt_s(IDS_WIFIDBG_P_AUTH_FAIL)}, without({ok_all[1]})},
        {"no auth at all", [](wifi_diag_texts_t &t) { t.assoc = "Assoc=OK"; }, {wifidiagt_s(IDS_WIFIDBG_P_AUTH_FAIL)},
         without({ok_all[1]})},
        {"assoc with ERR", [](wifi_diag_texts_t &t) { t.assoc = "ERR: Assoc=OK Auth=FAIL"; }, {},
         without({ok_all[1]})},
        // Five characters are an answer, but the positives want six.
        {"assoc of five", [](wifi_diag_texts_t &t) { t.assoc = "Auth="; }, {}, without({ok_all[0], ok_all[1]})},
        // Pings: short, an error answer, one without its good text.
        {"gateway short", [](wifi_diag_texts_t &t) { t.ping_gateway = "PING"; },
         {wifidiagt_s(IDS_WIFIDBG_P_GW_NO_DATA)}, without({ok_all[2]})},
        {"gateway ERR with a reply", [](wifi_diag_texts_t &t) { t.ping_gateway = "ERR: PING reply"; },
         {wifidiagt_s(IDS_WIFIDBG_P_GW_ERROR)}, all},
        {"server without reply", [](wifi_diag_texts_t &t) { t.ping_server = "timeout"; },
         {wifidiagt_s(IDS_WIFIDBG_P_SRV_ERROR)}, without({ok_all[3]})},
        {"from server without =32", [](wifi_diag_texts_t &t) { t.ping_from_server = "bytes=0 lost"; },
         {wifidiagt_s(IDS_WIFIDBG_P_FROM_ERROR)}, without({ok_all[4]})},
        {"from server short", [](wifi_diag_texts_t &t) { t.ping_from_server = "=32"; },
         {wifidiagt_s(IDS_WIFIDBG_P_FROM_NO_DATA)}, without({ok_all[4]})},
        // The interface: no data, down, a bad address (each its own line).
        {"ip short", [](wifi_diag_texts_t &t) { t.ip_data = "IF=U"; }, {wifidiagt_s(IDS_WIFIDBG_P_IF_NO_DATA)},
         without({ok_all[5]})},
        {"ip down, bad address", [](wifi_diag_texts_t &t) { t.ip_data = "IF=DOWN\r\nIP=0.0.0.0\r\n"; },
         {wifidiagt_s(IDS_WIFIDBG_P_IF_DOWN), wifidiagt_s(IDS_WIFIDBG_P_IP_BAD)}, without({ok_all[5]})},
        {"ip up with ERR", [](wifi_diag_texts_t &t) { t.ip_data = "ERR:\nIF=UP\nIP=10.1.1.1"; },
         {wifidiagt_s(IDS_WIFIDBG_P_IF_DOWN)}, all},
        {"address at the start, no line end", [](wifi_diag_texts_t &t) { t.ip_data = "IP=0.1.2.3 IF=UP"; },
         {wifidiagt_s(IDS_WIFIDBG_P_IP_BAD)}, all},
        // The scan.
        {"scan failed", [](wifi_diag_texts_t &t) { t.conn_call = "SCAN FAILED"; }, {wifidiagt_s(IDS_WIFIDBG_P_SCAN_ERROR)},
         without({ok_all[6]})},
        {"scan short", [](wifi_diag_texts_t &t) { t.conn_call = "SCA"; }, {wifidiagt_s(IDS_WIFIDBG_P_SCAN_NO_DATA)},
         without({ok_all[6]})},
        // Networks: short, an error, 39 characters, a missing SSID.
        {"networks short", [](wifi_diag_texts_t &t) { t.networks = "none"; }, {wifidiagt_s(IDS_WIFIDBG_P_NET_NO_DATA)},
         without({net_ok})},
        {"networks ERR", [](wifi_diag_texts_t &t) { t.networks = "ERR: scan in progress, try again later"; },
         {wifidiagt_s(IDS_WIFIDBG_P_NET_ERROR)}, without({net_ok})},
        {"networks of 39", [](wifi_diag_texts_t &t) { t.networks = std::string(39, 'x'); },
         {wifidiagt_s(IDS_WIFIDBG_P_NET_NONE)}, without({net_ok})},
        {"ssid not seen", [](wifi_diag_texts_t &t) { t.wifi_settings = "SSID=Magazyn\r\nChan=0\r\n"; },
         {format_string(IDS_WIFIDBG_P_NET_MISSING, QStringLiteral("Magazyn"))}, without({net_ok})},
        // The SSID with a blank is the whole rest of the line: a prefix does not match.
        {"ssid prefix", [](wifi_diag_texts_t &t) { t.wifi_settings = "SSID=Hala\r\n"; },
         {format_string(IDS_WIFIDBG_P_NET_MISSING, QStringLiteral("Hala"))}, without({net_ok})},
        {"no ssid in the settings", [](wifi_diag_texts_t &t) { t.wifi_settings = "Chan=6\r\n"; }, {},
         without({net_ok})},
        // Signal: -71 is weak, -70 is not.
        {"weak", [](wifi_diag_texts_t &t) { t.networks = wifidiagt_net(6, -71, 4, "Hala Glowna"); },
         {format_string(IDS_WIFIDBG_P_WEAK, -71) + "\r\n"}, all},
        {"not weak", [](wifi_diag_texts_t &t) { t.networks = wifidiagt_net(6, -70, 4, "Hala Glowna"); }, {}, all},
        // Channel: a mismatch, 0 and none never count, 262 is 6 modulo 256; a missing network
        // counts as channel 0.
        {"channel mismatch", [](wifi_diag_texts_t &t) { t.wifi_settings = "SSID=Hala Glowna\r\nChan=11\r\n"; },
         {format_string(IDS_WIFIDBG_P_CHANNEL, QStringLiteral("Hala Glowna"), 6, 11) + "\r\n"}, all},
        {"channel 0", [](wifi_diag_texts_t &t) { t.wifi_settings = "SSID=Hala Glowna\r\nChan=0\r\n"; }, {}, all},
        {"channel wraps", [](wifi_diag_texts_t &t) { t.wifi_settings = "SSID=Hala Glowna\r\nChan=262\r\n"; }, {}, all},
        {"missing network, channel set", [](wifi_diag_texts_t &t) { t.wifi_settings = "SSID=Brak\nChan=3\n"; },
         {format_string(IDS_WIFIDBG_P_NET_MISSING, QStringLiteral("Brak")),
          format_string(IDS_WIFIDBG_P_CHANNEL, QStringLiteral("Brak"), 0, 3) + "\r\n"},
         without({net_ok})},
    };
    for (const analysis_case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh good set for each case; with a shared one, the change of one case would reach
        // the next.
        wifi_diag_texts_t t = wifidiagt_good();
        c.change(t);
        const wifi_diag_analysis_t a = WifiDiagAnalyse(t);
        // Both lists are compared whole, so an extra message or a changed order fails just like a
        // missing message.
        EXPECT_EQ(wifidiagt_lines(a.problems), c.problems);
        EXPECT_EQ(wifidiagt_lines(a.positives), c.positives);
    }
}

TEST(WifiDiagnostics, ReportHeadersFollowTheProblems)
{
    // Must be built from the same time text that is passed to WifiDiagReport below.
    const QString time = format_string(IDS_WIFIDBG_TIME, QStringLiteral("2026.12.29 10:00:00"));
    struct report_case {
        QString problems, positives, text;
    };
    const QString p = wifidiagt_s(IDS_WIFIDBG_P_SCAN_ERROR), q = wifidiagt_s(IDS_WIFIDBG_Q_GW_OK);
    // Traced for both lists filled: p ends in "\r\n" itself and "\r\n\r\n" follows, so two empty
    // lines part the problems from the positives' header. When one list is empty its header goes
    // too, and no separator is written.
    const report_case cases[] = {
        {{}, {}, time},
        {{}, q, time + wifidiagt_s(IDS_WIFIDBG_POSITIVES) + q},
        {p, {}, time + wifidiagt_s(IDS_WIFIDBG_PROBLEMS) + p},
        {p, q, time + wifidiagt_s(IDS_WIFIDBG_PROBLEMS) + p + "\r\n\r\n" + wifidiagt_s(IDS_WIFIDBG_POSITIVES) + q},
    };
    for (const report_case &c : cases)
        EXPECT_EQ(WifiDiagReport({c.problems, c.positives}, QStringLiteral("2026.12.29 10:00:00")), c.text);
    // The expectations above are built from string ids; this literal checks the loaded text
    // itself.
    EXPECT_TRUE(time.startsWith(QStringLiteral("Czas: ")));
}

TEST(WifiDiagnostics, NetworkLinesAndKeys)
{
    // For a line that does not parse, the last three members are fillers and are not compared.
    struct line_case {
        std::string line;
        bool parses;
        std::string ssid;
        int rssi;
        unsigned channel;
    };
    // "abcde" has five characters where a good line has four. In the row with a missing field the
    // security number is left out, so "abcd" stands in its place. The short row has 31 characters,
    // the long one 40 + 100 = 140. The last row differs from a good line in its first field, "x1".
    const line_case lines[] = {
        {wifidiagt_net(6, -55, 4, "Hala Glowna"), true, "Hala Glowna", -55, 6},
        {wifidiagt_net(6, -55, 4, "Hala Glowna") + "\r", true, "Hala Glowna", -55, 6},
        {wifidiagt_net(13, -90, 0, "a,b c"), true, "a,b c", -90, 13},
        // No SSID, a field too wide, a missing field, too short, too long.
        {wifidiagt_net(6, -55, 4, ""), false, "", 0, 0},
        {"01,6,-55,4,abcde,ef,gh,00:11:22:33:44:55,Net", false, "", 0, 0},
        {"01,6,-55,abcd,ef,gh,00:11:22:33:44:55,Net", false, "", 0, 0},
        {"1,6,-5,4,a,b,c,00:11:22:33:44,N", false, "", 0, 0},
        {wifidiagt_net(6, -55, 4, std::string(100, 'n')), false, "", 0, 0},
        {"x1,6,-55,4,abcd,ef,gh,00:11:22:33:44:55,Net", false, "", 0, 0},
    };
    for (const line_case &c : lines) {
        SCOPED_TRACE(c.line);
        wifi_network_t n;
        // An assertion, so the members of n are not compared after a parse with an unexpected
        // outcome.
        ASSERT_EQ(WifiDiagParseNetwork(c.line, &n), c.parses);
        if (!c.parses)
            continue;
        EXPECT_EQ(n.ssid, c.ssid);
        EXPECT_EQ(n.rssi, c.rssi);
        EXPECT_EQ(n.channel, c.channel);
        EXPECT_EQ(n.mac, "00:11:22:33:44:55");
    }

    struct key_case {
        std::string text, key;
        // The room for the value together with its terminating null: at 8, "123456789" is cut to
        // the seven characters "1234567".
        size_t size;
        bool found;
        std::string value;
    };
    // A key counts at the start of the text or after a line end, and it needs its "=": "XSSID=abc"
    // and a bare "SSID" are not found. A value runs to the line end or, as in "SSID=last", to the
    // end of the text.
    const key_case keys[] = {
        {"SSID=abc\r\nChan=6\r\n", "SSID", 128, true, "abc"},
        {"SSID=abc\r\nChan=6\r\n", "Chan", 8, true, "6"},
        {"Chan=123456789\n", "Chan", 8, true, "1234567"},
        {"XSSID=abc\n", "SSID", 128, false, ""},
        {"x\nSSID=last", "SSID", 128, true, "last"},
        {"SSID", "SSID", 128, false, ""},
        {"", "SSID", 128, false, ""},
    };
    for (const key_case &c : keys) {
        SCOPED_TRACE(c.text);
        // New for each case, so the expected "" also checks that a key not found leaves no text
        // behind.
        std::string value;
        EXPECT_EQ(WifiDiagKeyValue(c.text, c.key, c.size, &value), c.found);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(WifiDiagSecurityText(4), QStringLiteral("Zabezpieczenia: WPA2"));
    // 9 still has a text of its own and 10 has none, so this line and the next hold the upper edge
    // of the known numbers.
    EXPECT_EQ(WifiDiagSecurityText(9), QStringLiteral("Zabezpieczenia: Enterprise NO security"));
    EXPECT_EQ(WifiDiagSecurityText(10), QStringLiteral("Zabezpieczenia: ?"));
}

TEST(WifiDiagnostics, SectionsInTreeOrderWithoutMarkers)
{
    wifi_diag_texts_t t = wifidiagt_good();
    // An empty answer gets no section, which is why the captions below have no server ping.
    t.ping_server.clear();
    // Three lines give two nodes: the empty line is dropped, and markers such as "<4.82>" and the
    // blanks around the text are removed, leaving "ch 6".
    t.conn_call = "<4.41>SCAN OK\r\n\r\n  <4.82>  ch 6 <4.75>\r\n";
    // Does not parse as a network, so it adds no node and the section stays at two.
    t.networks += "garbage line\r\n";
    const std::vector<wifi_diag_section_t> sections = WifiDiagSections(t);
    std::vector<unsigned> captions;
    for (const auto &section : sections)
        captions.push_back(section.caption);
    // The sections come in the tree's order, not in the order in which wifidiagt_good sets the
    // texts.
    EXPECT_EQ(captions, (std::vector<unsigned>{IDS_WIFIDBG_S_CONN_CALL, IDS_WIFIDBG_S_IP, IDS_WIFIDBG_S_SETTINGS,
                                               IDS_WIFIDBG_S_ASSOC, IDS_WIFIDBG_S_NETWORKS, IDS_WIFIDBG_S_PING_GATEWAY,
                                               IDS_WIFIDBG_S_PING_FROM_SERVER}));
    // An assertion, as the next lines index into the nodes.
    ASSERT_EQ(sections[0].nodes.size(), 2u);
    EXPECT_EQ(sections[0].nodes[0].text, "SCAN OK");
    EXPECT_EQ(sections[0].nodes[1].text, "ch 6");
    const wifi_diag_section_t &networks = sections[4];
    ASSERT_EQ(networks.nodes.size(), 2u);
    EXPECT_EQ(networks.nodes[0].text, "Hala Glowna");
    // The position of a child is fixed: signal, channel, security, address. The check of the
    // second network relies on it with its index 2.
    EXPECT_EQ(networks.nodes[0].children,
              (std::vector<QString>{"RSSI: -55 dBm", u8"Kanał: 6", "Zabezpieczenia: WPA2", "MAC: 00:11:22:33:44:55"}));
    EXPECT_EQ(networks.nodes[1].children[2], "Zabezpieczenia: WPA1");
    // With no answers the list itself is empty, not a list of empty sections.
    EXPECT_TRUE(WifiDiagSections({}).empty());
}

TEST(WifiDiagnostics, RepliesAreReadWithinTheirFields)
{
    auto reply = std::make_unique<vqxc_zt512_wifi_diag_t>();
    // Overwrites the zeros from make_unique, so no field ends in a null. The strcpy below then
    // gives assoc a terminator with 'A' bytes still behind it, and the text must stop there.
    std::memset(reply.get(), 'A', sizeof *reply);
    std::strcpy(reply->assoc, "Assoc=OK");
    const wifi_diag_texts_t t = WifiDiagTexts(*reply);
    EXPECT_EQ(t.assoc, "Assoc=OK");
    // An unterminated field ends with its field.
    EXPECT_EQ(t.ping_gateway.size(), size_t{VQXC_ZT512_DIAG_TEXT});
    // A reader that looked for a null without minding the field's size would run on into the bytes
    // that follow.
    EXPECT_EQ(t.ping_from_server.size(), size_t{VQXC_ZT512_DIAG_TEXT});
}

} // namespace
