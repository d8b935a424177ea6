// The real application object started offscreen against an engine child (TLS on): the site
// menu's "Konfiguracja" opens the basic server sheet on the server's configuration; the operator
// adds an account on the users page, a device on the devices page (the wizard-mode device sheet:
// kind, name, demonstration connection, Finish), sets the password expiry, moves the client endpoint to
// another free port and applies, which sends the copy at once and the server restarts with it.
// The server started again listens on the new port, where the new account logs in with its
// password (kept salted by the engine) through the pinned certificate, and the engine's device
// list shows the new device; an e-mail output begun on the alarm outputs page (its SMTP fields
// enabled) and cancelled; the alarm sheet opened through the site menu's alarm command; the log page's name is the file the engine writes, and a name
// that would leave the log folder is refused by the page and by the engine.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "alarmcond/alarm_out_dialog.h"
#include "alarmcond/alarm_outs_page.h"
#include "alarmcond/alarm_sheet.h"
#include "client/connect.h"
#include "client/server_channel.h"
#include "common/cfg.h"
#include "common/password.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_sheet.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/log_page.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_server_page.h"
#include "srvcfg/site_sheet.h"
#include "srvcfg/site_users_page.h"
#include "srvcfg/user_dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

using namespace clientwin_test;
using run = vqxw::dialog_script::run;

// The pin text of a certificate file ("SHA256 AA:BB:..."), as the client library keeps it.
std::string srvcfg_app_pin(const std::string &file)
{
    FILE *f = fopen(file.c_str(), "r");
    if (f == nullptr)
        return std::string();
    X509 *cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (cert == nullptr)
        return std::string();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(cert, EVP_sha256(), md, &n);
    X509_free(cert);
    std::string text = "SHA256 ";
    char byte[4];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(byte, sizeof byte, i + 1 < n ? "%02X:" : "%02X", md[i]);
        text += byte;
    }
    return text;
}

// A session of login with password on path: the client library's result.
int srvcfg_app_login(const std::string &path, const char *login, const char *password,
                     const std::string &keys, bool *tls = nullptr)
{
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    const std::string digest = vqxc_test::password_digest(password);
    const int rc = vqxc_server_create_remote(&ch, nullptr, path.c_str(), login, digest.c_str(),
                                             keys.c_str(), "Zaklad");
    if (tls != nullptr)
        *tls = ch.tls_session != nullptr;
    vqxc_server_close(&ch, nullptr);
    vqxc_server_destroy(&ch, nullptr);
    return rc;
}

// Under Xvfb: the sheet shown on its users page with the new account's row selected, the
// screen grabbed ("srvcfg_basic_sheet_app.png" beside the test program) and checked at the
// selected row (the selection colour) and at the administrator's row (text drawn).
void srvcfg_app_sheet_shot(vqxw::dialog &d)
{
    auto &sheet = static_cast<vqxw::property_sheet &>(d);
    const int users = sheet.FindPage(CDialogConfigSiteUsers::IDD);
    ASSERT_GE(users, 0);
    ASSERT_TRUE(sheet.SetActivePage(users));
    auto *list = d.Control<QTreeWidget>(CDialogConfigSiteUsers::IDC_LIST);
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem *added = nullptr, *admin = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->text(0) == QStringLiteral("nowy")) added = item;
        if (item->text(0) == QStringLiteral("adm")) admin = item;
    }
    ASSERT_NE(added, nullptr);
    ASSERT_NE(admin, nullptr);
    list->setCurrentItem(added);
    list->setFocus();
    // Shown without waiting for an answer: the script still answers it.
    const vqxc_test::shown_beside_script shown(d, QPoint(40, 40));
    EXPECT_TRUE(shown.exposed());
    const QImage shot = vqxc_test::picture_grab_screen("srvcfg_basic_sheet_app.png");
    ASSERT_FALSE(shot.isNull());
    const QRect selected = list->visualItemRect(added);
    const QPoint at = list->viewport()->mapToGlobal(QPoint(list->viewport()->width() - 4, selected.center().y()));
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = list->palette().color(QPalette::Inactive, QPalette::Highlight);
    const QColor got = shot.pixelColor(at);
    EXPECT_TRUE(vqxc_test::picture_near(got, highlight) || vqxc_test::picture_near(got, inactive))
        << got.name().toStdString() << " " << highlight.name().toStdString();
    const QRect row = list->visualItemRect(admin);
    const QRect text(list->viewport()->mapToGlobal(row.topLeft()), row.size());
    EXPECT_GT(vqxc_test::picture_count(shot, text.intersected(shot.rect()),
                                       [](QColor c) { return c.lightness() < 100; }),
              10);
}

// Under Xvfb: the wizard-mode device sheet over the basic sheet, grabbed
// ("devcfg_device_sheet_app.png") and checked: Back disabled on the first page, the kind and
// the typed name drawn.
void srvcfg_app_device_shot(vqxw::dialog &d)
{
    auto &sheet = static_cast<vqxw::property_sheet &>(d);
    EXPECT_EQ(sheet.GetActiveIndex(), sheet.FindPage(CDialogConfigDeviceGeneral::IDD));
    ASSERT_NE(sheet.Button(vqxw::ID_WIZBACK), nullptr);
    EXPECT_FALSE(sheet.Button(vqxw::ID_WIZBACK)->isEnabled());
    const vqxc_test::shown_beside_script shown(d, QPoint(120, 120));
    EXPECT_TRUE(shown.exposed());
    const QImage shot = vqxc_test::picture_grab_screen("devcfg_device_sheet_app.png");
    ASSERT_FALSE(shot.isNull());
    for (unsigned id : {CDialogConfigDeviceGeneral::IDC_KIND, CDialogConfigDeviceGeneral::IDC_NAME}) {
        QWidget *w = d.Control<QWidget>(id);
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        EXPECT_GT(vqxc_test::picture_count(shot, r.intersected(shot.rect()),
                                           [](QColor c) { return c.lightness() < 100; }),
                  10)
            << id;
    }
}

TEST(AppServerConfig, TheBasicSheetFromTheSiteMenuAddsAnAccountAndMovesTheEndpoint)
{
    const bool picture = vqxc_test::picture_in_process();
    if (picture) vqxc_test::picture_fixed_look();
    vqxc_test::server_options options;
    options.tls = true;
    // The child's accounts get the full names and ids the users page keeps (an account without
    // a full name is dropped when the page lists it).
    options.rows = {{"site", "name", "Zaklad"},          {"site", "alias", "Zaklad"},
                    {"user/1", "name", "Ola Czytelnik"}, {"user/1", "id", "1"},
                    {"user/2", "name", "Administrator"}, {"user/2", "id", "2"}};
    // Their passwords are new: the change period the sheet sets does not make the site's login
    // an expired one, which would ask for a new password at the reconnect.
    const std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
    options.rows.push_back({"user/1", "created", now});
    options.rows.push_back({"user/2", "created", now});
    app_engine_start start("clapp-srvcfg-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;
    // The child runs on this computer, as the local service would: its endpoints may be set
    // from here.
    const srvcfg_site_link_t shell_link = SrvCfgSiteLink();
    srvcfg_site_link_t link = shell_link;
    ASSERT_TRUE(static_cast<bool>(link.write_config)); // the shell's registration gave it
    link.path = [](CSite *) { return std::string("local:"); };
    SrvCfgSetSiteLink(link);

    const uint16_t port = vqxc_test::free_port();
    const int command = app_engine_site_command_id(*site, SITE_CMD_CONFIG_BASIC);
    ASSERT_NE(command, 0);
    QStringList tabs;
    bool ssl_shown = false, applied = false;
    run sheet;
    sheet.look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            for (int i = 0; i < s.GetPageCount(); ++i)
                tabs << s.GetPage(i)->windowTitle();
            ssl_shown = d.Control<QAbstractButton>(CDialogConfigSiteServer::IDC_SSL)->isChecked();
        })
        .press(CDialogConfigSiteUsers::IDC_ADD)
        .look([&](vqxw::dialog &d) {
            if (picture) srvcfg_app_sheet_shot(d);
        })
        .press(CDialogConfigSiteDevices::IDC_ADD)
        .press(CDialogConfigAlarmOuts::IDC_ADD)
        .check(CDialogConfigSiteUsers::IDC_EXPIRY, true)
        .fill(CDialogConfigSiteUsers::IDC_EXPIRY_DAYS, QStringLiteral("30"))
        .check(CDialogConfigSiteServer::IDC_TCP, true)
        .check(CDialogConfigSiteServer::IDC_OWN_PORT, true)
        .fill(CDialogConfigSiteServer::IDC_PORT, QString::number(port))
        .press(vqxw::ID_APPLY_NOW)
        .look([&](vqxw::dialog &) {
            // Apply has sent the copy: the engine's own file holds the account already.
            applied = vqx_test::read_file(server.dir() / "vqxs.cfg").find("nowy") != std::string::npos;
        })
        .press(vqxw::IDOK);
    run account;
    account.fill(CDialogConfigUser::IDC_LOGIN, QStringLiteral("nowy"))
        .fill(CDialogConfigUser::IDC_NAME, QStringLiteral("Nowy Operator"))
        .fill(CDialogConfigUser::IDC_PASSWORD, QStringLiteral("zielona12"))
        .fill(CDialogConfigUser::IDC_PASSWORD2, QStringLiteral("zielona12"))
        .check(CDialogConfigUser::IDC_RIGHTS_BLOCKED + 3, true)
        .press(vqxw::IDOK);
    run device;
    device.look([&](vqxw::dialog &d) {
              app_engine_device_general(d, "ZT652", QStringLiteral("Kocioł"), DEVICE_CONNECTION_DEMO);
              if (picture) srvcfg_app_device_shot(d);
          })
        .press(vqxw::ID_WIZFINISH);
    // The output kind's choice (e-mail), then the e-mail output's dialog, left by Cancel.
    run kind;
    kind.check(QStringLiteral("kind0"), true).press(vqxw::IDOK);
    bool smtp_enabled = false;
    run email;
    email.check(2001, true)
        .look([&](vqxw::dialog &d) {
            smtp_enabled = d.Control<QWidget>(2007)->isEnabled() && d.Control<QWidget>(2012)->isEnabled();
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{sheet, account, device, kind, email};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(command));
        ASSERT_EQ(script.dialogs().size(), 5u);
        for (const auto &shown : script.dialogs()) {
            EXPECT_TRUE(shown.template_id == CDialogConfigSite::IDD || shown.template_id == CDialogConfigUser::IDD ||
                        shown.template_id == CDialogConfigDevice::IDD ||
                        shown.template_id == CDialogConfigAlarmOutSelection::IDD ||
                        shown.template_id == CDialogConfigAlarmOutEmail::IDD)
                << shown.template_id;
            EXPECT_EQ(shown.result, shown.template_id == CDialogConfigAlarmOutEmail::IDD ? vqxw::IDCANCEL : vqxw::IDOK)
                << shown.template_id << " " << server.output();
            EXPECT_FALSE(shown.unanswered);
            EXPECT_TRUE(shown.missing.isEmpty()) << shown.template_id;
            // The sheet stays open after the three "Dodaj ..." and Apply; OK (Finish) ends the
            // others.
            EXPECT_EQ(shown.refused, shown.template_id == CDialogConfigSite::IDD ? 4 : 0)
                << shown.template_id;
        }
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_TRUE(tabs.contains(QStringLiteral("Użytkownicy")));
    EXPECT_TRUE(ssl_shown);
    EXPECT_TRUE(applied);
    EXPECT_TRUE(smtp_enabled);
    ASSERT_TRUE(app_engine_wait([&] { return site->IsConnected(); })) << server.output();
    // The engine runs with the device added through the device sheet.
    std::string devices;
    EXPECT_TRUE(app_engine_wait([&] {
        devices = app_engine_devices(site);
        return devices.find(";Kocioł;ZT652;demo:\n") != std::string::npos;
    })) << devices << server.output();

    // The server's configuration holds the account with its salted password and the period.
    ASSERT_TRUE(site->Config().GetServerConfig(nullptr));
    EXPECT_EQ(site->Config().GetConfigValue("site", "change_password_period"), "30");
    EXPECT_EQ(site->Config().GetConfigValue("server", ("inet:tcp//" + std::to_string(port)).c_str()), "");
    {
        // The engine's own file keeps the new account's password in its salted form.
        cfg_node_t stored;
        cfg_init(&stored);
        ASSERT_EQ(cfg_load(&stored, (server.dir() / "vqxs.cfg").c_str()), 0);
        std::string password, rights;
        cfg_iter_t it;
        if (cfg_children_begin(&stored, "user", &it))
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *login = cfg_get_value(&stored, node, "login");
                if (login == nullptr || std::string(login) != "nowy") continue;
                const char *p = cfg_get_value(&stored, node, "password");
                const char *r = cfg_get_value(&stored, node, "rights");
                password = p != nullptr ? p : "";
                rights = r != nullptr ? r : "";
            }
        cfg_destroy(&stored);
        bool plain = true;
        EXPECT_TRUE(password_hash_matches(password.c_str(),
                                          vqxc_test::password_digest("zielona12").c_str(), &plain))
            << password;
        EXPECT_FALSE(plain) << password;
        EXPECT_EQ(rights, "s");
    }
    // The server restarted by the configuration keeps its access points (only a local
    // server's own restart moves them); started again, it listens where the page said, and the
    // site connects again on the built-in endpoint.
    site->Disconnect(true);
    server.stop();
    server.start(); // up, though no longer on the old endpoint the child waits to see
    ASSERT_TRUE(server.running()) << server.output();
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(site->Connect(false)) << server.output();
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    // The new account logs in on the moved endpoint, over TLS with the pinned certificate.
    vqx_test::temp_dir keys("clapp-srvcfg-keys-");
    const std::string pin = srvcfg_app_pin(server.certificate_file());
    ASSERT_FALSE(pin.empty());
    std::ofstream(vqxc_pin_path(keys.path().c_str(), "Zaklad")) << pin;
    const std::string moved = "inet:tcp/127.0.0.1/" + std::to_string(port);
    bool tls = false;
    ASSERT_TRUE(app_engine_wait([&] { return srvcfg_app_login(moved, "nowy", "zielona12", keys.path().string(), &tls) == 0; }))
        << server.output();
    EXPECT_TRUE(tls);
    EXPECT_NE(srvcfg_app_login(moved, "nowy", "zielona13", keys.path().string()), 0);
    // The old endpoint is gone.
    EXPECT_NE(srvcfg_app_login(server.tcp_path(), "nowy", "zielona12", keys.path().string()), 0);

    // The log page: "../x" refused, then the engine writes its log under the page's name.
    CSiteConfig copy;
    ASSERT_TRUE(site->Config().ReadServerConfig(copy.Tree(), true, false, nullptr));
    {
        vqxw::property_sheet log_sheet(0, QStringLiteral("Log"));
        log_sheet.AddPage(new CDialogConfigSiteLog(&copy));
        run user;
        user.fill(CDialogConfigSiteLog::IDC_NAME, QStringLiteral("../x"))
            .press(vqxw::IDOK)
            .fill(CDialogConfigSiteLog::IDC_NAME, QStringLiteral("klient.log"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(log_sheet.DoModal(), vqxw::IDOK);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(SrvCfgLogNameRefusal(QStringLiteral("../x"))));
    }
    EXPECT_STREQ(cfg_get_value_at(copy.Tree(), "log", "out"), "klient.log");
    ASSERT_TRUE(site->Config().WriteServerConfig(copy.Tree(), true, false, nullptr)) << server.output();
    auto log_written = [&](const char *name) {
        return fs::exists(server.dir() / name) || fs::exists(server.dir() / "log" / name);
    };
    EXPECT_TRUE(app_engine_wait([&] { return log_written("klient.log"); })) << server.output();
    // The same name sent past the page: the engine keeps its log in its own file.
    const size_t own_log = vqx_test::read_file(server.dir() / "vqxs.log").size();
    ASSERT_EQ(cfg_set_string_at(copy.Tree(), "log", "out", "../x"), 0);
    ASSERT_TRUE(app_engine_wait([&] { return site->IsConnected(); })) << server.output();
    ASSERT_TRUE(site->Config().WriteServerConfig(copy.Tree(), true, false, nullptr)) << server.output();
    EXPECT_TRUE(app_engine_wait([&] {
        return site->IsConnected() && vqx_test::read_file(server.dir() / "vqxs.log").size() > own_log;
    })) << server.output();
    EXPECT_FALSE(fs::exists(server.dir().parent_path() / "x"));
    EXPECT_FALSE(fs::exists(server.dir() / "x"));

    // The alarm sheet through the site menu's alarm command, on the server's configuration.
    const int alarms = app_engine_site_command_id(*site, SITE_CMD_ALARMS);
    ASSERT_NE(alarms, 0);
    ASSERT_TRUE(app_engine_wait([&] { return site->IsConnected(); })) << server.output();
    QStringList alarm_tabs;
    {
        run look;
        look.look([&](vqxw::dialog &d) {
                auto &s = static_cast<vqxw::property_sheet &>(d);
                for (int i = 0; i < s.GetPageCount(); ++i)
                    alarm_tabs << s.GetPage(i)->windowTitle();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{look};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(alarms));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigAlarms::IDD);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_GE(alarm_tabs.size(), 6) << alarm_tabs.join(',').toStdString();

    SrvCfgSetSiteLink(shell_link);
    app->ExitInstance();
}

} // namespace
