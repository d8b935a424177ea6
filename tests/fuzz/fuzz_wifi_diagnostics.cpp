// The Wi-Fi module's network test analysed as the diagnostics views do it, over answers from a
// logger: the reply of device function 20 decoded by its codec (byte 0 even), or the eight
// answers as they are, apart at NUL bytes (byte 0 odd).
//
// Checked: every problem and positive ends with a line break; the tree's sections come in
// their order, one per non-empty answer, each network node with its four children and an SSID
// of 1 to 127 bytes; every line the network search could meet parses within its bounds.
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/wifi_diagnostics.h"
#include "ui/strings.h"

namespace {

void fuzz_wifi_ends(const QString &text)
{
    FUZZ_CHECK(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool strings = vqxw::add_strings("loggers", vqxw::loggers_strings());
    (void)strings;
    if (size == 0)
        return 0;
    wifi_diag_texts_t texts;
    if ((data[0] & 1) == 0) {
        auto reply = std::make_unique<vqxc_zt512_wifi_diag_t>();
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_put_bytes(&pb, data + 1, static_cast<uint32_t>(size - 1));
        pbuf_rewind(&pb);
        const int rc = vqxc_zt512_wifi_diag_serialize(&pb, PBUF_MODE_DECODE, reply.get(), 1, nullptr);
        pbuf_free(&pb);
        if (rc != 0)
            return 0;
        texts = WifiDiagTexts(*reply);
        for (const std::string *t : {&texts.ping_gateway, &texts.networks, &texts.ping_from_server})
            FUZZ_CHECK(t->size() < VQXC_ZT512_DIAG_TEXT);
    } else {
        std::string *fields[] = {&texts.ping_gateway, &texts.ping_server, &texts.ip_data, &texts.conn_call,
                                 &texts.assoc, &texts.wifi_settings, &texts.networks, &texts.ping_from_server};
        size_t field = 0;
        for (size_t i = 1; i < size && field < 8; ++i) {
            if (data[i] == 0)
                ++field;
            else
                fields[field]->push_back(static_cast<char>(data[i]));
        }
    }
    const wifi_diag_analysis_t analysis = WifiDiagAnalyse(texts);
    fuzz_wifi_ends(analysis.problems);
    fuzz_wifi_ends(analysis.positives);
    const QString report = WifiDiagReport(analysis, QStringLiteral("2026.01.01 00:00:00"));
    FUZZ_CHECK(report.startsWith(QStringLiteral("Czas: ")));

    const unsigned order[] = {vqxw::IDS_WIFIDBG_S_CONN_CALL, vqxw::IDS_WIFIDBG_S_IP, vqxw::IDS_WIFIDBG_S_SETTINGS,
                              vqxw::IDS_WIFIDBG_S_ASSOC, vqxw::IDS_WIFIDBG_S_NETWORKS, vqxw::IDS_WIFIDBG_S_PING_GATEWAY,
                              vqxw::IDS_WIFIDBG_S_PING_SERVER, vqxw::IDS_WIFIDBG_S_PING_FROM_SERVER};
    const std::string *answers[] = {&texts.conn_call, &texts.ip_data, &texts.wifi_settings, &texts.assoc,
                                    &texts.networks, &texts.ping_gateway, &texts.ping_server, &texts.ping_from_server};
    std::vector<unsigned> expected;
    for (size_t i = 0; i < 8; ++i)
        if (!answers[i]->empty())
            expected.push_back(order[i]);
    const std::vector<wifi_diag_section_t> sections = WifiDiagSections(texts);
    FUZZ_CHECK(sections.size() == expected.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        FUZZ_CHECK(sections[i].caption == expected[i]);
        for (const wifi_diag_node_t &node : sections[i].nodes) {
            if (sections[i].caption == vqxw::IDS_WIFIDBG_S_NETWORKS)
                FUZZ_CHECK(node.children.size() == 4);
            else
                FUZZ_CHECK(node.children.empty() && !node.text.isEmpty());
        }
    }
    size_t start = 0;
    const std::string &networks = texts.networks;
    while (start <= networks.size()) {
        size_t end = networks.find('\n', start);
        if (end == std::string::npos)
            end = networks.size();
        wifi_network_t n;
        if (WifiDiagParseNetwork(std::string_view(networks).substr(start, end - start), &n))
            FUZZ_CHECK(!n.ssid.empty() && n.ssid.size() <= 127 && n.mac.size() <= 17);
        start = end + 1;
    }
    std::string value;
    if (WifiDiagKeyValue(texts.wifi_settings, "Chan", 8, &value))
        FUZZ_CHECK(value.size() <= 7);
    return 0;
}
