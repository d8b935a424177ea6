// The GPRS connection page and the GPRS gateway's page: what each shows of the device key set,
// what it refuses with which message, and the keys (and connection path) it leaves.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <utility>
#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_gprs_pages.h"
#include "devcfg/device_sheet.h"
#include "devcfg_test_support.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

struct gprs_step_t {
    enum kind { fill, click } what;
    unsigned control;
    const char *text = "";
};

struct gprs_case_t {
    const char *name;
    unsigned page; // 701 connection page, 679 model page
    std::vector<std::pair<const char *, const char *>> stored;
    std::vector<gprs_step_t> steps;
    unsigned box; // the refusal's text id; 0 when the sheet finishes
    std::vector<std::pair<const char *, const char *>> keys; // after ("<none>": missing)
};

// Runs the sheet over the page; shown: the texts of the page's edits when it is first shown.
void gprs_run(const gprs_case_t &c, std::vector<std::pair<unsigned, QString>> *shown = nullptr,
              std::string *path = nullptr)
{
    SCOPED_TRACE(c.name);
    devtest_general_guard general;
    CSiteConfig config;
    CDialogConfigDevice sheet;
    sheet.SetConfig(&config);
    sheet.SetSectionPath("device/9");
    for (const auto &[key, value] : c.stored)
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, key, value);
    auto run = c.page == CDialogConfigDeviceGPRS::IDD ? devtest_general("K480", "Modem", c.page, 0)
                                                      : devtest_general("VIV2UDO", "Bramka", 0, c.page, "demo:");
    run.press(vqxw::ID_WIZNEXT);
    if (shown != nullptr)
        run.look([shown](vqxw::dialog &d) {
            for (unsigned id = 1300; id <= 1311; id++)
                if (auto *edit = d.Control<QLineEdit>(id))
                    shown->emplace_back(id, edit->isEnabled() ? edit->text() : QStringLiteral("<off>"));
            if (auto *direct = d.Control<QRadioButton>(1302))
                shown->emplace_back(1302, direct->isChecked() ? QStringLiteral("direct") : QStringLiteral("proxy"));
        });
    for (const gprs_step_t &s : c.steps) {
        if (s.what == gprs_step_t::fill)
            run.fill(s.control, QString::fromUtf8(s.text));
        else
            run.look([s](vqxw::dialog &d) { d.Control<QRadioButton>(s.control)->click(); });
    }
    std::vector<vqxw::message_box_script::shown> got;
    ASSERT_NO_FATAL_FAILURE(devtest_finish(sheet, run, c.box != 0, got));
    if (c.box != 0) {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].text, vqxw::load_string(c.box));
    }
    for (const auto &[key, value] : c.keys)
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", key), value) << key;
    if (path != nullptr)
        *path = sheet.ConnectionPath();
}

} // namespace

TEST(DeviceGprsPages, WriteTheKeysOfTheChosenModeOrRefuse)
{
    using S = gprs_step_t;
    const unsigned G = CDialogConfigDeviceGPRS::IDD, V = CDialogConfigDeviceVIV2UDO::IDD;
    const gprs_case_t cases[] = {
        {"new device without a password", G, {}, {}, vqxw::IDS_DEVICE_GPRS_PASSWORD_LENGTH, {{"gprs_password", "<none>"}}},
        {"a password of six between blanks, direct", G, {}, {{S::fill, 1300, "  abc123 "}}, 0,
         {{"gprs_password", "abc123"}, {"gprs_proxy_enable", "0"}, {"gprs_direct_port", "24150"}, {"gprs_proxy_port", "<none>"}}},
        {"a password of five", G, {}, {{S::fill, 1300, "abcde"}}, vqxw::IDS_DEVICE_GPRS_PASSWORD_LENGTH, {}},
        {"a password of 33", G, {}, {{S::fill, 1300, "abcdefghijabcdefghijabcdefghijabc"}},
         vqxw::IDS_DEVICE_GPRS_PASSWORD_LENGTH, {}},
        {"through the relay service", G, {},
         {{S::fill, 1300, "tajne12"}, {S::click, 1301}, {S::fill, 1303, "65535"}, {S::fill, 1304, " abc "},
          {S::fill, 1305, "proxy.example"}},
         0,
         {{"gprs_proxy_enable", "1"}, {"gprs_proxy_id", "65535"}, {"gprs_proxy_auth_name", "abc"},
          {"gprs_proxy_address", "proxy.example"}, {"gprs_proxy_port", "24150"}, {"gprs_direct_port", "<none>"}}},
        {"ID number 0", G, {}, {{S::fill, 1300, "tajne12"}, {S::click, 1301}, {S::fill, 1303, "0"}, {S::fill, 1304, "abc"}},
         vqxw::IDS_DEVICE_GPRS_ID_RANGE, {{"gprs_proxy_enable", "<none>"}}},
        {"ID number 65536", G, {}, {{S::fill, 1300, "tajne12"}, {S::click, 1301}, {S::fill, 1303, "65536"}, {S::fill, 1304, "abc"}},
         vqxw::IDS_DEVICE_GPRS_ID_RANGE, {}},
        {"ID name of two", G, {}, {{S::fill, 1300, "tajne12"}, {S::click, 1301}, {S::fill, 1303, "7"}, {S::fill, 1304, "ab"}},
         vqxw::IDS_DEVICE_GPRS_NAME_LENGTH, {}},
        {"ID name of fifteen", G, {},
         {{S::fill, 1300, "tajne12"}, {S::click, 1301}, {S::fill, 1303, "7"}, {S::fill, 1304, "abcdefghijklmno"}},
         vqxw::IDS_DEVICE_GPRS_NAME_LENGTH, {}},
        {"from the relay service to direct", G,
         {{"gprs_password", "tajne12"}, {"gprs_proxy_enable", "1"}, {"gprs_proxy_id", "5"}, {"gprs_proxy_auth_name", "abc"},
          {"gprs_proxy_address", "a"}, {"gprs_proxy_port", "1"}},
         {{S::click, 1302}}, 0,
         {{"gprs_proxy_enable", "0"}, {"gprs_proxy_id", "<none>"}, {"gprs_proxy_auth_name", "<none>"},
          {"gprs_proxy_address", "<none>"}, {"gprs_proxy_port", "<none>"}, {"gprs_direct_port", "24150"}}},
        {"direct mode does not check the ID fields", G, {{"gprs_password", "tajne12"}, {"gprs_direct_port", "9000"}},
         {{S::fill, 1303, "0"}, {S::fill, 1304, "x"}}, 0, {{"gprs_direct_port", "9000"}, {"gprs_proxy_id", "<none>"}}},
        {"a masked password is written back as it was", G, {{"gprs_password", "********"}}, {}, 0,
         {{"gprs_password", "********"}}},
        // The gateway's page.
        {"gateway: the modem", V, {}, {{S::fill, 1310, "12"}, {S::fill, 1311, "  Bramka1 "}}, 0,
         {{"gprs_modem_id", "12"}, {"gprs_modem_name", "Bramka1"}}},
        {"gateway: no ID number", V, {{"gprs_modem_name", "Bramka1"}}, {}, vqxw::IDS_DEVICE_GPRS_ID_RANGE,
         {{"gprs_modem_id", "<none>"}}},
        {"gateway: stored values kept", V, {{"gprs_modem_id", "40000"}, {"gprs_modem_name", "abc"}}, {}, 0,
         {{"gprs_modem_id", "40000"}, {"gprs_modem_name", "abc"}}},
        {"gateway: name of two", V, {{"gprs_modem_id", "1"}}, {{S::fill, 1311, "ab "}}, vqxw::IDS_DEVICE_GPRS_NAME_LENGTH,
         {}},
    };
    for (const gprs_case_t &c : cases) {
        std::string path;
        gprs_run(c, nullptr, &path);
        if (c.page == G) {
            EXPECT_EQ(path, c.box == 0 ? "gprs_viv2udo:" : "") << c.name;
        }
    }
}

TEST(DeviceGprsPages, ShowTheStoredModeAndItsDefaultPort)
{
    using S = gprs_step_t;
    const unsigned G = CDialogConfigDeviceGPRS::IDD;
    struct {
        gprs_case_t run;
        std::vector<std::pair<unsigned, QString>> shown;
    } cases[] = {
        {{"a new device: direct on 24150", G, {}, {}, vqxw::IDS_DEVICE_GPRS_PASSWORD_LENGTH, {}},
         {{1300, ""}, {1303, "<off>"}, {1304, "<off>"}, {1305, "<off>"}, {1306, "<off>"}, {1307, "24150"}, {1302, "direct"}}},
        {{"the relay service without a port", G,
          {{"gprs_password", "tajne12"}, {"gprs_proxy_enable", "1"}, {"gprs_proxy_id", "3"}, {"gprs_proxy_auth_name", "abc"},
           {"gprs_direct_port", "77"}},
          {}, 0, {{"gprs_proxy_port", "24150"}, {"gprs_direct_port", "<none>"}}},
         {{1300, "tajne12"}, {1303, "3"}, {1304, "abc"}, {1305, ""}, {1306, "24150"}, {1307, "<off>"}, {1302, "proxy"}}},
        // The port emptied, then the mode chosen again: the default comes back.
        {{"an emptied port", G, {{"gprs_password", "tajne12"}}, {{S::fill, 1307, ""}, {S::click, 1302}}, 0,
          {{"gprs_direct_port", "24150"}}},
         {{1300, "tajne12"}, {1307, "24150"}, {1302, "direct"}}},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<unsigned, QString>> shown;
        gprs_run(c.run, &shown);
        for (const auto &want : c.shown) {
            bool found = false;
            for (const auto &got : shown) {
                if (got.first == want.first) {
                    found = true;
                    EXPECT_EQ(got.second, want.second) << c.run.name << " control " << want.first;
                }
            }
            EXPECT_TRUE(found) << c.run.name << " control " << want.first;
        }
    }
}
