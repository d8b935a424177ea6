// The real application object started offscreen against an engine child (its site "Demo"
// connected): "&Kreator konfiguracji" from the main frame, "dodanie nowego serwera", the
// installation "Klient", "Zdalny serwer" with the engine's other address, the login remembered
// and a connection at start; the summary names a remote server and ends the wizard, and
// "Zakończ" saves the client configuration and rebuilds the server list, whose new server
// connects to the engine. Under Xvfb the summary is grabbed ("config_wizard_setup_summary.png"
// beside the test program) and checked: the picture's band in its colour, the summary's text and
// the warning drawn.
//
// In a program folder without a client configuration (the server's file only closes the
// engine's listening port): a server with devices run inside the client, its name given on the
// basic sheet in its name mode, no devices and no further users; the summary's "Dalej >" puts
// the "local_internal:" entry in the client configuration and starts the engine in this process,
// and "Zakończ" writes the configuration the sheet made to it.
//
// The quick start in such a folder with a service manager that knows no local service: the
// summary's "Dalej >" puts the "local:" entry in the client configuration, and with no service
// to connect to the wizard stays on the summary with message 2164.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "shell/app.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_setup.h"
#include "shell/main_frame.h"
#include "shell/shell_command_ids.h"
#include "client/inprocess.h"
#include "site/site.h"
#include "site/site_list.h"
#include "srvcfg/site_connection_dialog.h"
#include "srvcfg/site_sheet.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using namespace clientwin_test;
using W = CDialogConfigWizard;
using C = CDialogConfigSiteConnection;
using run = vqxw::dialog_script::run;

// Under Xvfb: the wizard on its summary, grabbed and checked at the band of the picture (its
// blue), the summary's text and the warning (dark text on the white page).
void wizapp_summary_shot(vqxw::dialog &d)
{
    CNewWizPage *page = static_cast<W &>(d).GetActivePage();
    ASSERT_NE(page, nullptr);
    auto *band = page->Control<QLabel>(CDialogConfigWizardStepAction::IDC_PICTURE);
    auto *text = page->Control<QLabel>(CDialogConfigWizardStepServerSummary::IDC_TEXT);
    auto *warning = page->Control<QLabel>(CDialogConfigWizardStepServerSummary::IDC_WARNING);
    ASSERT_NE(band, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(warning, nullptr);
    const vqxc_test::shown_beside_script shown(d, QPoint(40, 40));
    EXPECT_TRUE(shown.exposed());
    const QImage shot = vqxc_test::picture_grab_screen("config_wizard_setup_summary.png");
    ASSERT_FALSE(shot.isNull());
    auto on_screen = [&](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersected(shot.rect()); };
    const QRect b = on_screen(band);
    const int blue = vqxc_test::picture_count(shot, b, [](QColor c) {
        return std::abs(c.red() - 0x1f) < 8 && std::abs(c.green() - 0x4e) < 8 && std::abs(c.blue() - 0x8c) < 8;
    });
    EXPECT_GT(blue, b.width() * b.height() * 9 / 10) << blue;
    auto dark = [](QColor c) { return c.lightness() < 100; };
    EXPECT_GT(vqxc_test::picture_count(shot, on_screen(text), dark), 30);
    // The warning in bold: more ink than the same text in the page's own font would leave.
    const int bold_ink = vqxc_test::picture_count(shot, on_screen(warning), dark);
    QFont plain = warning->font();
    plain.setBold(false);
    warning->setFont(plain);
    vqxc_test::picture_serve([] { return true; });
    const QImage thin = vqxc_test::picture_grab_screen("config_wizard_setup_summary_plain.png");
    const int plain_ink = vqxc_test::picture_count(thin, on_screen(warning), dark);
    EXPECT_GT(bold_ink, plain_ink) << bold_ink << " " << plain_ink;
    plain.setBold(true);
    warning->setFont(plain);
}

// A step that notes the wizard's page shown (0 none) into pages.
std::function<void(vqxw::dialog &)> wizapp_page_into(std::vector<int> &pages)
{
    return [&pages](vqxw::dialog &d) {
        CNewWizPage *p = static_cast<W &>(d).GetActivePage();
        pages.push_back(p != nullptr ? p->Id() : 0);
    };
}

} // namespace

TEST(AppConfigWizardSetup, ARemoteServerAddedThroughTheWizardConnects)
{
    const bool picture = vqxc_test::picture_in_process();
    if (picture) vqxc_test::picture_fixed_look();
    vqxc_test::server_options options;
    app_engine_start start("clapp-wizset-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    vqxc_test::server_child &server = start.server;
    const std::string file = (start.dir.path() / "prog" / "vqxc.cfg").string();
    const std::string remote = server.tcp_path();
    ASSERT_NE(remote, server.local_path());
    const std::string port = remote.substr(remote.rfind('/') + 1);

    std::vector<int> pages;
    QString summary;
    bool offered = false, next_on = true, finish_on = false;
    const auto page = wizapp_page_into(pages);
    run wizard;
    wizard
        .look([&](vqxw::dialog &d) {
            offered = static_cast<W &>(d).HasActionPages(CONFIG_WIZARD_ADD_SERVER) &&
                      d.Control<QRadioButton>(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ADD_SERVER])->isEnabled();
        })
        .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ADD_SERVER], true)
        .press(W::IDC_NEXT)
        .look(page)
        .check(CDialogConfigWizardStepType::kRadio[CONFIG_WIZARD_SETUP_CLIENT], true)
        .press(W::IDC_NEXT)
        .look(page)
        .press(CDialogConfigWizardStepServerViewer::IDC_REMOTE)
        .press(W::IDC_NEXT)
        .look(page)
        .look([&](vqxw::dialog &d) {
            auto &w = static_cast<W &>(d);
            summary = w.GetActivePage()->Control<QLabel>(CDialogConfigWizardStepServerSummary::IDC_TEXT)->text();
            next_on = w.NextButton()->isEnabled();
            finish_on = w.FinishButton()->isEnabled();
            if (picture) wizapp_summary_shot(d);
        })
        .press(W::IDC_FINISH);
    run connection;
    connection.check(C::IDC_KIND_TCP, true)
        .fill(C::IDC_HOST, QStringLiteral("127.0.0.1:") + QString::fromStdString(port))
        .check(C::IDC_REMEMBER, true)
        .fill(C::IDC_LOGIN, QStringLiteral("adm"))
        .fill(C::IDC_PASSWORD, QStringLiteral("haslo"))
        .check(C::IDC_AT_START, true)
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{wizard, connection};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(vqxw::ID_CONFIG_WIZARD));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, C::IDD);
        EXPECT_EQ(script.dialogs()[1].template_id, W::IDD);
        EXPECT_EQ(script.dialogs()[1].result, CNewWizDialog::kFinishResult);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_TRUE(offered);
    EXPECT_EQ(pages, (std::vector<int>{CONFIG_WIZARD_PAGE_TYPE, CONFIG_WIZARD_PAGE_SERVER_VIEWER,
                                       CONFIG_WIZARD_PAGE_SERVER_SUMMARY}));
    EXPECT_EQ(summary, QStringLiteral("Typ instalacji:\nTylko klient (podłączenie do zdalnego serwera)\n"));
    EXPECT_FALSE(next_on);
    EXPECT_TRUE(finish_on);

    // The client's file: the demo site and the new server with its login and mode.
    {
        CClientConfig saved;
        ASSERT_EQ(saved.Load(file.c_str(), false), 0);
        cfg_node_t *tree = saved.Tree();
        const std::vector<cfg_node_t *> sections = SiteListSections(tree);
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_STREQ(cfg_get_value(tree, sections[0], "path"), server.local_path().c_str());
        EXPECT_STREQ(cfg_get_value(tree, sections[1], "path"), remote.c_str());
        EXPECT_STREQ(cfg_get_value(tree, sections[1], "login"), "adm");
        EXPECT_EQ(cfg_get_value(tree, sections[1], "password"), MakePasswordHash("haslo"));
        EXPECT_EQ(cfg_get_int(tree, sections[1], "connect", -1), SITE_CONNECT_AT_START);
    }
    // The rebuilt server list: the demo site still connected, the new server connected at once.
    ASSERT_EQ(GetSiteList()->Sites().size(), 2u);
    EXPECT_EQ(GetSiteList()->Sites().front(), start.site);
    CSite *added = GetSiteList()->Sites().back();
    EXPECT_EQ(added->path(), remote);
    EXPECT_TRUE(app_engine_wait([&] { return added->IsConnected(true); })) << server.output();
    EXPECT_TRUE(start.site->IsConnected(true));
    app->ExitInstance();
}

TEST(AppConfigWizardInProcess, AServerInTheClientIsSetUpInAnEmptyFolder)
{
    vqx_test::temp_dir dir("clapp-wizinproc-");
    const std::filesystem::path prog = dir.path() / "prog";
    std::filesystem::create_directories(prog);
    {
        cfg_node_t engine;
        cfg_init(&engine);
        cfg_set_int_at(&engine, "access", "local_port", 0);
        ASSERT_EQ(cfg_save(&engine, (prog / "vqxs.cfg").string().c_str()), 0);
        cfg_destroy(&engine);
    }
    vqxc_engine_library_set((std::filesystem::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
    struct engine_reset {
        ~engine_reset() { vqxc_engine_library_set(nullptr); }
    } reset;
    no_service_runner no_service;
    CApp *app = GetApp();
    ASSERT_NO_FATAL_FAILURE(app_engine_init(*app, no_service, dir.path()));
    ASSERT_TRUE(GetSiteList()->Sites().empty());
    const std::string client_file = (prog / "vqxc.cfg").string();
    const std::string server_file = app->ServerConfigPath().toStdString();

    std::vector<int> pages;
    bool quick_first = false, change_off = false;
    const auto page = wizapp_page_into(pages);
    run wizard;
    wizard
        .look([&](vqxw::dialog &d) {
            quick_first = d.Control<QRadioButton>(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_QUICK_START])->isChecked();
            change_off = !d.Control<QRadioButton>(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_CHANGE_SERVER])->isEnabled();
        })
        .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ADD_SERVER], true)
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // a server with devices attached
        .look(page)
        .look([](vqxw::dialog &d) {
            // The kind page's own radio (the type page has one of the same id).
            static_cast<W &>(d).GetActivePage()->Control<QRadioButton>(CDialogConfigWizardStepServer::kRadio[1])->setChecked(true);
        })
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // applied: the engine starts here
        .look(page)
        .press(CDialogConfigWizardStepServerGeneral::IDC_GENERAL)
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // 2161: No
        .look(page)
        .press(W::IDC_NEXT) // 2162: No
        .look(page)
        .press(W::IDC_FINISH);
    run sheet;
    sheet.fill(CDialogConfigSiteName::IDC_ALIAS, QStringLiteral("Szklarnia")).press(vqxw::IDOK);
    {
        vqxw::dialog_script script{wizard, sheet};
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDNO};
        EXPECT_TRUE(app->MainFrame()->OnCommand(vqxw::ID_CONFIG_WIZARD));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigSite::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
        EXPECT_EQ(script.dialogs()[1].template_id, W::IDD);
        EXPECT_EQ(script.dialogs()[1].result, CNewWizDialog::kFinishResult);
        std::vector<QString> asked;
        for (const auto &b : boxes.boxes())
            asked.push_back(b.text);
        EXPECT_EQ(asked, (std::vector<QString>{vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_DEVICES_ASK),
                                               vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_USERS_ASK)}));
    }
    EXPECT_TRUE(quick_first);
    EXPECT_TRUE(change_off);
    EXPECT_EQ(pages, (std::vector<int>{CONFIG_WIZARD_PAGE_TYPE, CONFIG_WIZARD_PAGE_SERVER,
                                       CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_PAGE_SERVER_GENERAL,
                                       CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_PAGE_USERS,
                                       CONFIG_WIZARD_PAGE_FINISH}));
    // The client's one server runs in this process and is connected.
    {
        CClientConfig saved;
        ASSERT_EQ(saved.Load(client_file.c_str(), false), 0);
        const std::vector<cfg_node_t *> sections = SiteListSections(saved.Tree());
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_STREQ(cfg_get_value(saved.Tree(), sections[0], "path"), "local_internal:");
    }
    ASSERT_EQ(GetSiteList()->Sites().size(), 1u);
    CSite *local = GetSiteList()->Sites().front();
    EXPECT_TRUE(local->IsInProcess());
    EXPECT_TRUE(app_engine_wait([&] { return local->IsConnected(true); }));
    // The engine's configuration file holds the name given on the sheet.
    std::string alias;
    EXPECT_TRUE(app_engine_wait([&] {
        cfg_node_t t;
        cfg_init(&t);
        const char *v = cfg_load(&t, server_file.c_str()) == 0 ? cfg_get_value_at(&t, "site", "alias") : nullptr;
        alias = v != nullptr ? v : "";
        cfg_destroy(&t);
        return alias == "Szklarnia";
    })) << alias;
    app->ExitInstance();
}

TEST(AppConfigWizardLocalService, TheQuickStartWithoutAServiceStaysOnTheSummary)
{
    vqx_test::temp_dir dir("clapp-wizsvc-");
    const std::filesystem::path prog = dir.path() / "prog";
    no_service_runner no_service;
    CApp *app = GetApp();
    ASSERT_NO_FATAL_FAILURE(app_engine_init(*app, no_service, dir.path()));
    ASSERT_TRUE(GetSiteList()->Sites().empty());
    const std::string client_file = (prog / "vqxc.cfg").string();

    std::vector<int> pages;
    QString summary;
    const auto page = wizapp_page_into(pages);
    run wizard;
    wizard.press(W::IDC_NEXT) // "szybki start", chosen for a client without servers
        .look(page)
        .look([&](vqxw::dialog &d) {
            summary = static_cast<W &>(d)
                          .GetActivePage()
                          ->Control<QLabel>(CDialogConfigWizardStepServerSummary::IDC_TEXT)
                          ->text();
        })
        .press(W::IDC_NEXT) // the service cannot be reached
        .look(page)
        .press(vqxw::IDCANCEL);
    std::vector<QString> shown;
    {
        vqxw::dialog_script script{wizard};
        // Every question about starting the service answered No.
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDNO, vqxw::IDNO, vqxw::IDNO, vqxw::IDNO, vqxw::IDNO};
        EXPECT_TRUE(app->MainFrame()->OnCommand(vqxw::ID_CONFIG_WIZARD));
        EXPECT_EQ(script.left(), 0u);
        for (const auto &b : boxes.boxes())
            shown.push_back(b.text);
    }
    EXPECT_EQ(pages, (std::vector<int>{CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_PAGE_SERVER_SUMMARY}));
    EXPECT_EQ(summary, QStringLiteral("Typ instalacji:\nKlient + serwer jako usługa\n"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_LOCAL_SERVER));
    // The client's one server is the local service, connected at start.
    CClientConfig saved;
    ASSERT_EQ(saved.Load(client_file.c_str(), false), 0);
    const std::vector<cfg_node_t *> sections = SiteListSections(saved.Tree());
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_STREQ(cfg_get_value(saved.Tree(), sections[0], "path"), "local:");
    EXPECT_EQ(cfg_get_int(saved.Tree(), sections[0], "connect", -1), SITE_CONNECT_AT_START);
    app->ExitInstance();
}
