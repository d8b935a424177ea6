// The real application object started offscreen against an engine child whose BACNET device
// "Centrala" reaches the BACnet/IP peer (a program beside the peers: analog input 1 "Hall
// temperature", analog value 3 "Set point"). The site menu's basic sheet: the device list's
// "Edytuj" on "Centrala" opens the device sheet, whose BACnet page fills its list from the
// device and opens the object editor on the set point (left by Cancel, as the sheets are). The
// device's logging command opens the BACnet logging dialog on the device's objects; its OK
// sends function 1002, and the engine's configuration holds the period and the logged objects.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "channels.h"
#include "controls/report_ctrl.h"
#include "devcfg/bacnet_dialogs.h"
#include "devcfg/device_bacnet_page.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_sheet.h"
#include "peers.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "srvcfg/site_sheet.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "app_engine_start.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using namespace clientwin_test;
using run = vqxw::dialog_script::run;

// The logging command of the BACnet device's menu.
constexpr int bacapp_log_command = 8504;

TEST(AppBacnet, TheDeviceSheetOpensTheObjectEditorAndTheLoggingCommandItsDialog)
{
    const uint16_t peer_port = vqx_test::free_loopback_port(SOCK_DGRAM);
    ASSERT_NE(peer_port, 0);
    vqx_test::child_process peer({vqx_test::peer_program("bacnet_peer"), "2001", std::to_string(peer_port)});
    ASSERT_TRUE(peer.ok() && peer.wait_for_output("port ", 10000));
    vqxc_test::server_options options;
    options.rows = {{"site", "name", "Zaklad"},
                    {"device/9", "type", "BACNET"},
                    {"device/9", "name", "Centrala"},
                    {"device/9", "id", "9"},
                    {"device/9", "path", "bacnet:2001"},
                    {"device/9", "bacnet_port", std::to_string(peer_port)},
                    {"device/9", "bacnet_record_count", "2"},
                    {"device/9", "id0", "1"},
                    {"device/9", "type0", "0"},
                    {"device/9", "id1", "3"},
                    {"device/9", "type1", "2"},
                    {"device/9", "bacnet_read_only1", "0"}};
    app_engine_start start("clapp-bacnet-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;
    // The device has met the peer: its object list answers.
    ASSERT_TRUE(app_engine_wait([&] {
        QStringList lines;
        return site->Config().QueryTextList(6, 0, "bacnet:2001", lines, nullptr, false) && lines.size() >= 2;
    })) << server.output();

    // The basic sheet, the device list's "Edytuj" on "Centrala", the device sheet to its BACnet page.
    const int basic = app_engine_site_command_id(*site, SITE_CMD_CONFIG_BASIC);
    ASSERT_NE(basic, 0);
    std::vector<std::string> names;
    QString edited;
    run sheet;
    sheet.look([&](vqxw::dialog &d) {
             auto *page = d.findChild<CDialogConfigSiteDevices *>();
             ASSERT_NE(page, nullptr);
             CReportCtrl *list = page->List();
             ASSERT_NE(list, nullptr);
             const int row = app_engine_row(list, "Centrala");
             ASSERT_GE(row, 0);
             list->SelectItems(row, row, true, false, false, true);
         })
        .press(CDialogConfigSiteDevices::IDC_EDIT)
        .press(vqxw::IDCANCEL);
    run device;
    device.press(vqxw::ID_WIZNEXT)
        .press(vqxw::ID_WIZNEXT)
        .look([&](vqxw::dialog &d) {
            auto *page = d.findChild<CDialogConfigDeviceBacnet *>();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->isVisible() || static_cast<vqxw::property_sheet &>(d).GetActivePage() == page);
            auto *list = page->findChild<CReportCtrl *>(vqxw::dialog::ControlName(CDialogConfigDeviceBacnet::IDC_LIST));
            ASSERT_NE(list, nullptr);
            page->Control<QPushButton>(CDialogConfigDeviceBacnet::IDC_FILL)->click();
            for (int i = 0; i < list->GetItemCount(); i++)
                names.push_back(list->GetItemText(i, 0));
            const int row = app_engine_row(list, "Set point");
            ASSERT_GE(row, 0);
            list->SelectItem(row, false);
            page->UpdateButtons();
            page->Control<QPushButton>(CDialogConfigDeviceBacnet::IDC_EDIT)->click();
        })
        .press(vqxw::IDCANCEL);
    run editor;
    editor.look([&](vqxw::dialog &d) { edited = d.Control<QLineEdit>(CDialogBacnetEdit::IDC_NAME)->text(); })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{sheet, device, editor};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(basic));
        ASSERT_EQ(script.dialogs().size(), 3u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogBacnetEdit::IDD);
        EXPECT_EQ(script.dialogs()[1].template_id, CDialogConfigDevice::IDD);
        for (const auto &shown : script.dialogs()) {
            EXPECT_FALSE(shown.unanswered) << shown.template_id;
            EXPECT_TRUE(shown.missing.isEmpty()) << shown.template_id;
        }
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Hall temperature", "Set point"}));
    EXPECT_EQ(edited, QStringLiteral("Set point"));

    // The device's logging command: both objects every 90 s.
    int logging = 0;
    ASSERT_TRUE(app_engine_wait([&] { return (logging = app_engine_command_id(*site, 9, bacapp_log_command)) != 0; }));
    QString title;
    run log;
    log.look([&](vqxw::dialog &d) { title = d.windowTitle(); })
        .check(CDialogBacnetLog::IDC_LOGGING, true)
        .fill(CDialogBacnetLog::IDC_PERIOD, QStringLiteral("90"))
        .press(CDialogBacnetLog::IDC_TICK_ALL)
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{log};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(logging));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogBacnetLog::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK) << server.output();
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - Ustawienia"))) << title.toStdString();
    ASSERT_TRUE(app_engine_wait([&] {
        return site->Config().GetServerConfig(nullptr) && site->Config().GetConfigValue("device/9", "log_period") == "90";
    })) << server.output();
    EXPECT_EQ(site->Config().GetConfigValue("device/9", "log_enable0"), "1");
    EXPECT_EQ(site->Config().GetConfigValue("device/9", "log_enable1"), "1");
    app->ExitInstance();
}

} // namespace
