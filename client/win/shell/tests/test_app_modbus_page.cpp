// The real application object started offscreen against an engine child: the site menu's
// "Konfiguracja podstawowa" opens the basic sheet, "Dodaj" on its device list opens the device
// sheet, the operator chooses the MODBUS universal kind on a network connection, and the sheet
// shows the MODBUS page after the connection page. On it a register map file is read and the
// slave address typed; "Zakończ" and OK send the configuration (command 12) and the restarted
// engine lists the device and keeps the page's keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/server_channel.h"

#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/device_path_pages.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_map.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_config.h"
#include "srvcfg/site_config_tree.h"
#include "site/site_menu.h"
#include "srvcfg/site_sheet.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "app_engine_start.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using run = vqxw::dialog_script::run;

} // namespace

// Both dialogs are scripted before the menu command is sent. The looks only store what they see in
// locals, and most checks follow once the sheets have closed. The engine is then asked twice: for
// its device list and for the stored keys.
TEST(AppModbusPage, TheDeviceSheetFromTheBasicSheetShowsTheModbusPageAndItsMapReachesTheEngine)
{
    vqxc_test::server_options options;
    options.rows = {{"site", "name", "Zaklad"},          {"user/1", "name", "Ola Czytelnik"},
                    {"user/1", "id", "1"},               {"user/2", "name", "Administrator"},
                    {"user/2", "id", "2"}};
    app_engine_start start("clapp-mbpage-", options);
    // A failed ASSERT inside Start returns only from Start, so this wrapper ends the test before
    // the app and site pointers are read from it.
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;

    // The map file the operator reads: two holding registers in one group.
    vqx_test::temp_dir dir("mbapp");
    const std::string file = (dir.path() / "kotlownia.vqa").string();
    {
        CModbusUniversalMap map;
        map.Groups().push_back({});
        std::strcpy(map.Groups()[0].name, "Kotłownia");
        map.Groups()[0].id = 1;
        // i = 0 gives "T1" at register 0 and i = 1 gives "T2" at register 1. Both carry group_id
        // 1, the id given to the group above.
        for (int i = 0; i < 2; i++) {
            modbus_universal_reg_t r;
            std::snprintf(r.name, sizeof r.name, "T%d", i + 1);
            r.reg = static_cast<uint16_t>(i);
            r.read_code = kModbusReadHolding;
            r.type = 4;
            r.group_id = 1;
            map.InsertRegister(r);
        }
        cfg_node_t tree;
        cfg_init(&tree);
        map.ExportMap(&tree);
        ASSERT_EQ(cfg_save(&tree, file.c_str()), 0);
        cfg_destroy(&tree);
    }
    QString folder;
    // ImportMap gets its path from this hook, so no file window opens. The hook also records the
    // folder the page asked to start in.
    device_modbus_map_file_dialog.set([&](QWidget *, bool save, const QString &start_in) {
        EXPECT_FALSE(save);
        folder = start_in;
        return QString::fromStdString(file);
    });

    const int command = app_engine_site_command_id(*site, SITE_CMD_CONFIG_BASIC);
    ASSERT_NE(command, 0);
    run sheet;
    // Pressing IDC_ADD opens the device sheet inside this run. The second run answers it, and only
    // then does IDOK close the basic sheet.
    sheet.press(CDialogConfigSiteDevices::IDC_ADD).press(vqxw::IDOK);
    std::vector<std::string> rows;
    bool page_shown = false;
    run device;
    device.look([](vqxw::dialog &d) {
              app_engine_device_general(d, "MODBUS_UNIVERSAL", QStringLiteral("Sterownik"), DEVICE_CONNECTION_INET);
          })
        .press(vqxw::ID_WIZNEXT)
        .fill(CDialogConfigDevicePathInet::IDC_ADDRESS, QStringLiteral("10.0.0.7"))
        .fill(CDialogConfigDevicePathInet::IDC_PORT, QStringLiteral("502"))
        .press(vqxw::ID_WIZNEXT)
        .look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            // The cast gives null on any other page, so it proves that the second Next led to the
            // MODBUS page.
            auto *page = dynamic_cast<CDialogConfigDeviceModbus *>(s.GetPage(s.GetActiveIndex()));
            // This ASSERT leaves only the lambda. The script still presses Finish, and page_shown,
            // still false, fails the test later.
            ASSERT_NE(page, nullptr);
            page_shown = true;
            page->Control<QLineEdit>(CDialogConfigDeviceModbus::IDC_ADDRESS)->setText(QStringLiteral("17"));
            page->ImportMap();
            CReportCtrl *list = page->List();
            // Read in row order through GetItemFromRow, so the group's row is expected before its
            // two registers.
            for (int row = 0; row < list->GetRowCount(); row++)
                rows.push_back(list->GetItemText(list->GetItemFromRow(row), 0));
        })
        .press(vqxw::ID_WIZFINISH);
    {
        // The scripts must exist before OnCommand, because the sheets open and close within that
        // call.
        vqxw::dialog_script script{sheet, device};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(command));
        ASSERT_EQ(script.dialogs().size(), 2u);
        for (const auto &shown : script.dialogs()) {
            EXPECT_EQ(shown.result, vqxw::IDOK) << shown.template_id << " " << server.output();
            EXPECT_FALSE(shown.unanswered) << shown.template_id;
            EXPECT_TRUE(shown.missing.isEmpty()) << shown.template_id;
        }
        // No message box is expected on this path, so the text of each one shown is reported as a
        // failure.
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    // The hook holds references to this test's locals and is removed once the dialogs are done.
    device_modbus_map_file_dialog.clear();
    EXPECT_TRUE(page_shown);
    EXPECT_EQ(rows, (std::vector<std::string>{"Kotłownia", "T1", "T2"}));
    // The file dialog starts in "modbus" under the client's data folder.
    EXPECT_EQ(folder.toStdString(), (QDir(app->DataDir()).filePath(QStringLiteral("modbus"))).toStdString());

    ASSERT_TRUE(app_engine_wait([&] { return site->IsConnected(); })) << server.output();
    std::string devices;
    EXPECT_TRUE(app_engine_wait([&] {
        devices = app_engine_devices(site);
        return devices.find(";Sterownik;MODBUS_UNIVERSAL;inet:10.0.0.7/502\n") != std::string::npos;
    })) << devices << server.output();
    CSiteConfig back;
    // Read into a separate CSiteConfig, so the keys below come from the server and not from the
    // page's own data.
    ASSERT_TRUE(site->Config().ReadServerConfig(back.Tree(), false, true, nullptr));
    const cfg_node_t *made = back.FindDevice("Sterownik");
    ASSERT_NE(made, nullptr);
    const struct {
        // Key numbers start at 0: the file's first register "T1" is modbus_name0, and
        // modbus_record_count is 2.
        const char *key, *value;
    } keys[] = {{"modbus_address", "17"}, {"modbus_record_count", "2"}, {"modbus_name0", "T1"},
                {"modbus_name1", "T2"},   {"group_count", "1"},         {"group_name0", "Kotłownia"}};
    for (const auto &k : keys) {
        const char *v = cfg_get_value(back.Tree(), made, k.key);
        EXPECT_STREQ(v != nullptr ? v : "<none>", k.value) << k.key;
    }
    app->ExitInstance();
}
