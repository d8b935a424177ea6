// The real application object started offscreen against an engine child: the site menu's
// "Konfiguracja zaawansowana" opens the advanced server sheet on the server's configuration
// (no Apply button); the special settings page lists the engine's variables and the operator
// turns on the heliograph on one of them, the web server page switches the web server on at a
// free port; OK sends the copy (command 12) and the engine, restarted with it, listens on that
// port and keeps the keys. Under Xvfb, the sheet on the special settings page is grabbed
// ("srvcfg_advanced_sheet_app.png" beside the test program) and checked: the chosen variable's
// name drawn in its list, the heliograph box's tick drawn.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QWindow>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "srvcfg/advanced_sheet.h"
#include "srvcfg/special_page.h"
#include "srvcfg/www_page.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using namespace clientwin_test;
using run = vqxw::dialog_script::run;

// Whether something accepts TCP connections on 127.0.0.1:port.
bool advapp_listening(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0;
    close(fd);
    return ok;
}

// Under Xvfb: the sheet shown on its special settings page, grabbed and checked at the
// variable list (its text drawn) and at the heliograph box (more dark pixels ticked than clear).
void advapp_sheet_shot(vqxw::dialog &d)
{
    auto *box = d.Control<QCheckBox>(CDialogConfigSiteSpecial::IDC_HELIOGRAPH);
    auto *list = d.Control<QComboBox>(CDialogConfigSiteSpecial::IDC_VARIABLE);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(box->isChecked());
    const vqxc_test::shown_beside_script shown(d, QPoint(40, 40));
    EXPECT_TRUE(shown.exposed());
    const QImage shot = vqxc_test::picture_grab_screen("srvcfg_advanced_sheet_app.png");
    ASSERT_FALSE(shot.isNull());
    auto dark = [](QColor c) { return c.lightness() < 100; };
    const QRect text(list->mapToGlobal(QPoint(0, 0)), QSize(list->width() - 24, list->height()));
    EXPECT_GT(vqxc_test::picture_count(shot, text.intersected(shot.rect()), dark), 10);
    // The box's indicator: the left square of the check box's height.
    const QRect indicator(box->mapToGlobal(QPoint(0, 0)), QSize(box->height(), box->height()));
    const int ticked = vqxc_test::picture_count(shot, indicator.intersected(shot.rect()), dark);
    box->setChecked(false);
    vqxc_test::picture_serve([] { return true; });
    const QImage clear = vqxc_test::picture_grab_screen("srvcfg_advanced_sheet_app_clear.png");
    const int unticked = vqxc_test::picture_count(clear, indicator.intersected(clear.rect()), dark);
    EXPECT_GT(ticked, unticked) << ticked << " " << unticked;
    box->setChecked(true);
}

TEST(AppAdvancedSheet, TheSiteCommandEditsTheWebServerAndHeliographAndTheEngineRestartsWithThem)
{
    const bool picture = vqxc_test::picture_in_process();
    if (picture) vqxc_test::picture_fixed_look();
    vqxc_test::server_options options;
    options.rows = {{"site", "name", "Zaklad"},
                    {"user_var/1", "name", "T"},
                    {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
                    {"user_var/1", "type", "1"},
                    // The web server, once on, listens on this computer only.
                    {"www2", "address", "127.0.0.1"}};
    app_engine_start start("clapp-advcfg-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;
    ASSERT_TRUE(static_cast<bool>(SiteConfigSheets().advanced)); // the shell's registration

    const uint16_t port = vqxc_test::free_port();
    ASSERT_FALSE(advapp_listening(port));
    const int command = app_engine_site_command_id(*site, SITE_CMD_CONFIG_ADVANCED);
    ASSERT_NE(command, 0);
    QStringList tabs, variables;
    QString chosen;
    bool apply_hidden = false;
    run sheet;
    sheet.look([&](vqxw::dialog &d) {
             auto &s = static_cast<vqxw::property_sheet &>(d);
             for (int i = 0; i < s.GetPageCount(); ++i)
                 tabs << s.GetPage(i)->windowTitle();
             apply_hidden = s.Button(vqxw::ID_APPLY_NOW)->isHidden();
             ASSERT_TRUE(s.SetActivePage(s.FindPage(CDialogConfigSiteSpecial::IDD)));
             auto *list = d.Control<QComboBox>(CDialogConfigSiteSpecial::IDC_VARIABLE);
             for (int i = 0; i < list->count(); ++i)
                 variables << list->itemText(i);
             const int t = list->findText(QStringLiteral("T"));
             ASSERT_GE(t, 0) << variables.join(',').toStdString();
             list->setCurrentIndex(t);
             chosen = list->itemData(t).toString();
         })
        .check(CDialogConfigSiteSpecial::IDC_HELIOGRAPH, true)
        .look([&](vqxw::dialog &d) {
            if (picture) advapp_sheet_shot(d);
        })
        .look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            ASSERT_TRUE(s.SetActivePage(s.FindPage(CDialogConfigSiteWWW2::IDD)));
        })
        .check(CDialogConfigSiteWWW2::IDC_ENABLE, true)
        .fill(CDialogConfigSiteWWW2::IDC_PORT, QString::number(port))
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{sheet};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(command));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigSiteAdvanced::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK) << server.output();
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_TRUE(tabs.contains(QStringLiteral("Log")));
    EXPECT_TRUE(tabs.contains(QStringLiteral("Ustawienia dodatkowe")));
    EXPECT_TRUE(tabs.contains(QStringLiteral("Serwer WWW")));
    EXPECT_TRUE(apply_hidden);
    ASSERT_FALSE(chosen.isEmpty());

    // The engine restarted with the copy: its web server listens on the page's port.
    EXPECT_TRUE(app_engine_wait([&] { return advapp_listening(port); })) << server.output();
    ASSERT_TRUE(app_engine_wait([&] { return site->IsConnected(); })) << server.output();
    ASSERT_TRUE(site->Config().GetServerConfig(nullptr));
    EXPECT_EQ(site->Config().GetConfigValue("www2", "enable"), "1");
    EXPECT_EQ(site->Config().GetConfigValue("www2", "port"), std::to_string(port));
    EXPECT_EQ(site->Config().GetConfigValue("heliograph", "enable"), "1");
    EXPECT_EQ(site->Config().GetConfigValue("heliograph", "var_name"), chosen.toStdString());
    app->ExitInstance();
}

} // namespace
