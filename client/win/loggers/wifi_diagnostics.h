// The analysis of a Wi-Fi logger's network test (device function 20 of the ZT512 and ZT527):
// the eight answers the logger's Wi-Fi module gave while it last tried to connect, turned
// into a list of potential problems and a list of positives, and into the sections of the
// diagnostics tree (the answers line by line, the visible networks with their signal, channel,
// security and MAC address).
//
// Every answer is outside input: any length, any bytes; nothing here reads past a text.
//
// Pure: no state, no locks (the texts come from the folder's string table).
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/zt512_record.h"

// The eight answers in the reply's order.
struct wifi_diag_texts_t {
    std::string ping_gateway, ping_server, ip_data, conn_call, assoc, wifi_settings, networks,
        ping_from_server;
};

// The answers of a decoded reply (each up to its terminator within its field).
wifi_diag_texts_t WifiDiagTexts(const vqxc_zt512_wifi_diag_t &reply);

// One visible network of the networks answer.
struct wifi_network_t {
    unsigned number = 0;
    unsigned channel = 0;
    int rssi = 0;
    unsigned security = 0;
    std::string mac;
    std::string ssid;
};

// A network line "number,channel,rssi,security,f1,f2,f3,mac,ssid" of 35 to 128 characters (a
// trailing "\r" not counted): the three short fields of up to 4, 2 and 2 characters and the
// MAC address of up to 17, none with white space; the SSID is the rest of the line after the
// eighth field (blanks included, at most 127 characters). False: not such a line.
bool WifiDiagParseNetwork(std::string_view line, wifi_network_t *network);

// The value of key in a text of "key=value" lines: the line starting with key and "=", up to
// the line's end, cut to size - 1 characters. False: no such line.
bool WifiDiagKeyValue(std::string_view text, std::string_view key, size_t size, std::string *value);

// "Zabezpieczenia: " and the text of a security code.
QString WifiDiagSecurityText(unsigned code);

struct wifi_diag_analysis_t {
    QString problems;  // every message ends with "\r\n"; empty: none
    QString positives; // likewise
};

// The checks in their order: association and password, the three pings, the interface and
// its address, the channel scan, the visible networks against the settings' SSID and channel.
wifi_diag_analysis_t WifiDiagAnalyse(const wifi_diag_texts_t &texts);

// The edit's text: the time line of time_text, then the problems under their header, then the
// positives under theirs (with two blank lines before it after problems).
QString WifiDiagReport(const wifi_diag_analysis_t &analysis, const QString &time_text);

// A node of the tree and its children.
struct wifi_diag_node_t {
    QString text;
    std::vector<QString> children;
};
struct wifi_diag_section_t {
    unsigned caption = 0; // string id
    std::vector<wifi_diag_node_t> nodes;
};

// One section per non-empty answer: the connection attempt, the IP data, the Wi-Fi settings,
// the association, the networks, the three pings. A section's nodes are its answer's lines
// without the module's markers, trimmed, empty ones skipped; the networks section has one node
// per network line (its SSID) with four children (RSSI, channel, security, MAC).
std::vector<wifi_diag_section_t> WifiDiagSections(const wifi_diag_texts_t &texts);
