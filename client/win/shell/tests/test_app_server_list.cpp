// The real application object started offscreen against an engine child: the menu
// "Konfiguracja" runs "&Serwery", whose list shows the demo site's server; a server added there
// reaches the site list and the client configuration file (private, mode 0600), and deleting it
// again leaves the one server; "&Kreator konfiguracji" opens the wizard on its action page,
// whose choices are offered only while the pages of their paths are registered. Under Xvfb
// (the picture entry srvlistapp_picture) the two windows are grabbed over the program's main
// frame, into "site_manager_app.png" and "config_wizard_app.png" beside the test program (and
// into VQX_SHOTS_DIR when set).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "shell/app.h"
#include "shell/config_wizard.h"
#include "shell/main_frame.h"
#include "shell/shell_command_ids.h"
#include "shell/shell_string_ids.h"
#include "shell/site_manager_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "srvcfg/site_connection_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "site_list_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using M = CDialogConfigSiteManager;
using C = CDialogConfigSiteConnection;

// Under Xvfb: the dialog shown over the main frame, the screen grabbed as name.
void appsrv_shot(vqxw::dialog &d, const QString &name)
{
    if (!vqxc_test::picture_in_process())
        return;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        GetApp()->MainFrame()->setGeometry(screen->availableGeometry());
    // Shown beside its scripted run, not as a second modal loop.
    const vqxc_test::shown_beside_script shown(d, QPoint(120, 120));
    ASSERT_TRUE(shown.exposed());
    const QImage shot = vqxc_test::picture_grab_screen(name.toUtf8().constData());
    ASSERT_FALSE(shot.isNull());
    if (const char *shots = std::getenv("VQX_SHOTS_DIR")) {
        EXPECT_TRUE(shot.save(QString::fromUtf8(shots) + QLatin1Char('/') + name));
    }
    // The dialog is in front: its own pixels at its centre, not the main frame's.
    const QRect r(d.mapToGlobal(QPoint(0, 0)), d.size());
    EXPECT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(r.center()));
}

// The paths of the client configuration file's servers.
std::vector<std::string> appsrv_file_paths(const std::string &file)
{
    CClientConfig c;
    EXPECT_EQ(c.Load(file.c_str(), false), 0);
    return sitelist_paths(c.Tree());
}

} // namespace

TEST(AppServerList, TheMenuOpensTheServerListAndTheWizard)
{
    vqxc_test::server_options options;
    clientwin_test::app_engine_start start("clapp-srvcfg-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *demo = start.site;
    const std::string file = (start.dir.path() / "prog" / "vqxc.cfg").string();
    const std::string demo_path = start.server.local_path();
    const std::string added_path = "proxy:192.0.2.7/hala/tajne-przekaznika";
    const std::string digest = MakePasswordHash("haslo-oli");
    // The sites' client logs on, so that whatever a new site writes there is looked at below.
    GetClientConfig()->m_clientLog = 1;

    // "&Serwery": the demo site's row; a server added with "Dodaj ...".
    {
        int rows = -1;
        QString address;
        vqxw::dialog_script::run list;
        list.look([&](vqxw::dialog &d) {
                auto &m = static_cast<M &>(d);
                rows = m.RowCount();
                address = rows > 0 ? m.RowText(0, 1) : QString();
                appsrv_shot(d, QStringLiteral("site_manager_app.png"));
            })
            .press(M::IDC_ADD)
            .press(vqxw::IDOK);
        vqxw::dialog_script::run add;
        add.check(C::IDC_KIND_PROXY, true)
            .fill(C::IDC_RELAY, QStringLiteral("192.0.2.7"))
            .fill(C::IDC_RELAY_NAME, QStringLiteral("hala"))
            .fill(C::IDC_RELAY_PASSWORD, QStringLiteral("tajne-przekaznika"))
            .check(C::IDC_REMEMBER, true)
            .fill(C::IDC_LOGIN, QStringLiteral("ola"))
            .fill(C::IDC_PASSWORD, QStringLiteral("haslo-oli"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{list, add};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(clientwin_test::app_engine_menu(*app, vqxw::ID_CONFIG_SITES));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(script.dialogs().size(), 2u);
        // In the order they ended: the server's dialog inside the list.
        EXPECT_EQ(script.dialogs()[0].template_id, C::IDD);
        EXPECT_EQ(script.dialogs()[1].template_id, M::IDD);
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
        EXPECT_EQ(rows, 1);
        EXPECT_FALSE(address.isEmpty());
    }
    ASSERT_EQ(GetSiteList()->Sites().size(), 2u);
    EXPECT_EQ(GetSiteList()->Sites().front(), demo);
    EXPECT_TRUE(demo->IsConnected(true));
    EXPECT_EQ(appsrv_file_paths(file), (std::vector<std::string>{demo_path, added_path}));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The remembered digest and the relay password are in the client configuration (and its
    // backups) only: no log or other file of the client holds them.
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file.c_str(), false), 0);
        EXPECT_EQ(cfg_get_value_at(c.Tree(), "site/2", "password"), digest);
    }
    int files = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(start.dir.path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "vqxc.cfg")
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(digest), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("tajne-przekaznika"), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 0);

    // "Usuń" on the added server's row (it has no name yet), answered Yes: the one server again.
    {
        vqxw::dialog_script::run list;
        list.look([](vqxw::dialog &d) {
                auto &m = static_cast<M &>(d);
                for (int row = 0; row < m.RowCount(); ++row)
                    if (m.RowText(row, 0) == vqxw::load_string(vqxw::IDS_SITE_MANAGER_NO_NAME))
                        m.SelectRow(row);
            })
            .press(M::IDC_DELETE)
            .press(vqxw::IDOK);
        vqxw::dialog_script script{list};
        vqxw::message_box_script boxes{vqxw::IDYES};
        ASSERT_TRUE(clientwin_test::app_engine_menu(*app, vqxw::ID_CONFIG_SITES));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_MANAGER_DELETE_ASK));
    }
    ASSERT_EQ(GetSiteList()->Sites().size(), 1u);
    EXPECT_TRUE(demo->IsConnected(true));
    EXPECT_EQ(appsrv_file_paths(file), (std::vector<std::string>{demo_path}));

    // "&Kreator konfiguracji": the action page first, "< Cofnij" disabled; each action offered
    // exactly while its pages are registered; Cancel ends it with nothing changed.
    {
        int page = 0;
        QString title;
        bool back = true;
        std::vector<bool> offered, expected;
        vqxw::dialog_script::run wizard;
        wizard
            .look([&](vqxw::dialog &d) {
                auto &w = static_cast<CDialogConfigWizard &>(d);
                CNewWizPage *active = w.GetActivePage();
                page = active != nullptr ? active->Id() : 0;
                if (active != nullptr)
                    title = active->Control<QLabel>(CDialogConfigWizardStepAction::IDC_TITLE)->text();
                back = w.BackButton()->isEnabled();
                for (int a = 0; a < CONFIG_WIZARD_ACTION_COUNT; ++a) {
                    offered.push_back(d.Control<QRadioButton>(CDialogConfigWizardStepAction::kRadio[a])->isEnabled());
                    const auto action = static_cast<config_wizard_action_t>(a);
                    // Quick start is for a client without servers; this one has the demo site.
                    expected.push_back(w.HasActionPages(action) && action != CONFIG_WIZARD_QUICK_START);
                }
                appsrv_shot(d, QStringLiteral("config_wizard_app.png"));
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{wizard};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(clientwin_test::app_engine_menu(*app, vqxw::ID_CONFIG_WIZARD));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigWizard::IDD);
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
        EXPECT_EQ(page, CONFIG_WIZARD_PAGE_ACTION);
        EXPECT_EQ(title, QStringLiteral("WYBÓR AKCJI"));
        EXPECT_FALSE(back);
        EXPECT_EQ(offered, expected);
    }
    ASSERT_EQ(GetSiteList()->Sites().size(), 1u);
    EXPECT_EQ(appsrv_file_paths(file), (std::vector<std::string>{demo_path}));
    app->ExitInstance();
}
