// The site list: "vqxc.cfg" naming a vqxdnt child on loopback ports chosen free loads, the site
// connects with the scripted login, and the list writes the file back; the configuration
// conversions and the command ids without a server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QColor>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <sys/prctl.h>

#include "common/cfg.h"
#include "common/sys/service.h"
#include "controls/app_warning.h"
#include "controls/client_config.h"
#include "controls/profile_view.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "picture_support.h"
#include "site_list_test_host.h"
#include "site_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;
using vqxc_test::picture_count;
using vqxc_test::picture_geometry;
using vqxc_test::picture_xdotool;

namespace {

std::string sitelist_read(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A site section of a tree.
void sitelist_add_section(cfg_node_t *tree, const char *section, const std::string &path,
                          int connect, const char *login = nullptr, const char *password = nullptr)
{
    const std::string p = std::string("site/") + section;
    ASSERT_EQ(cfg_set_string_at(tree, p.c_str(), "path", path.c_str()), 0);
    ASSERT_EQ(cfg_set_int_at(tree, p.c_str(), "connect", connect), 0);
    ASSERT_EQ(cfg_set_int_at(tree, p.c_str(), "empty_login", 0), 0);
    if (login != nullptr) {
        ASSERT_EQ(cfg_set_string_at(tree, p.c_str(), "login", login), 0);
    }
    if (password != nullptr) {
        ASSERT_EQ(cfg_set_string_at(tree, p.c_str(), "password", password), 0);
    }
}

class SiteListEngine : public vqxc_test::engine_suite<SiteListEngine> {
protected:
    SiteListEngine()
    {
        SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
    }
    ~SiteListEngine() override { SetProgressFrameLink({}); }

    // A "vqxc.cfg" with one site naming the engine child, written by the client's own code.
    void write_config(int connect)
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file_.string().c_str(), false), 0);
        sitelist_add_section(c.Tree(), "1", server_->local_path(), connect);
        ASSERT_EQ(c.Save(true), 0);
    }

    // Loads "vqxc.cfg" into cfg and starts list on it with the scripted login "adm"; the list
    // then holds its one site.
    void start(CClientConfig &cfg, CSiteList &list)
    {
        ASSERT_EQ(cfg.Load(file_.string().c_str(), false), 0);
        list.SetHost(&host_);
        list.SetConfig(&cfg);
        host_.logins = {"adm"};
        ASSERT_TRUE(list.Init());
        ASSERT_EQ(list.Sites().size(), 1u);
    }

    sitelist_host host_;
    vqx_test::temp_dir home_{"sitelist-cfg-"};
    fs::path file_ = home_.path() / "vqxc.cfg";
};

} // namespace

TEST_F(SiteListEngine, ConfiguredSiteConnectsLogsInAndIsSavedBackUnchanged)
{
    write_config(SITE_CONNECT_AT_START);
    vqxw::message_box_script boxes;

    // First start: the site connects with the typed login; the server's name is written back.
    std::string saved;
    {
        CClientConfig cfg;
        CSiteList list;
        ASSERT_NO_FATAL_FAILURE(start(cfg, list));
        CSite *site = list.Sites()[0];
        ASSERT_TRUE(site->IsConnected()) << server_->output();
        EXPECT_EQ(site->GetLoggedLogin(), QStringLiteral("adm"));
        EXPECT_EQ(host_.asked, 1);
        EXPECT_FALSE(site->name().empty());
        EXPECT_FALSE(list.HasInProcessSite());
        EXPECT_EQ(list.FindByName(site->GetName()), site);
        saved = sitelist_read(file_);
        CClientConfig again;
        ASSERT_EQ(again.Load(file_.string().c_str(), false), 0);
        EXPECT_EQ(again.GetStringF("name", "site", "1", nullptr), site->name());
        // The typed password belongs to this session only.
        EXPECT_EQ(again.GetStringF("password", "site", "1", nullptr), nullptr);
        ASSERT_TRUE(list.SaveSites());
        EXPECT_EQ(sitelist_read(file_), saved);
        list.DisconnectAll();
        EXPECT_FALSE(list.HasSites());
    }

    // Next start over the saved file: the same site connects again and the file stays as it was.
    CClientConfig cfg;
    CSiteList list;
    ASSERT_NO_FATAL_FAILURE(start(cfg, list));
    EXPECT_TRUE(list.Sites()[0]->IsConnected()) << server_->output();
    ASSERT_TRUE(list.SaveSites());
    EXPECT_EQ(sitelist_read(file_), saved);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SiteListEngine, ReloadKeepsMatchingSitesAndDropsTheOthers)
{
    write_config(SITE_CONNECT_AT_START);
    vqxw::message_box_script boxes;
    CClientConfig cfg;
    CSiteList list;
    ASSERT_NO_FATAL_FAILURE(start(cfg, list));
    CSite *site = list.Sites()[0];
    ASSERT_TRUE(site->IsConnected()) << server_->output();

    // Same path, other connect mode and a second site that connects at once (never saved).
    cfg_node_t tree;
    cfg_init(&tree);
    sitelist_add_section(&tree, "1", server_->local_path(), SITE_CONNECT_MANUAL);
    sitelist_add_section(&tree, "2", server_->tcp_path(), SITE_CONNECT_AT_LOAD);
    host_.logins = {"ola"};
    ASSERT_TRUE(list.LoadSites(&tree, true));
    cfg_destroy(&tree);
    ASSERT_EQ(list.Sites().size(), 2u);
    EXPECT_EQ(list.Sites()[0], site);
    EXPECT_TRUE(site->IsConnected());
    EXPECT_EQ(site->GetConnectMode(), SITE_CONNECT_MANUAL);
    EXPECT_TRUE(list.Sites()[1]->IsConnected()) << server_->output();
    EXPECT_EQ(sitelist_paths(cfg.Tree()), std::vector<std::string>{server_->local_path()});
    CClientConfig disk;
    ASSERT_EQ(disk.Load(file_.string().c_str(), false), 0);
    EXPECT_EQ(disk.GetIntF(-1, "connect", "site", "1", nullptr), SITE_CONNECT_MANUAL);
    EXPECT_EQ(disk.GetStringF("path", "site", "2", nullptr), nullptr);

    // A tree without the first site removes it.
    cfg_init(&tree);
    sitelist_add_section(&tree, "1", server_->tcp_path(), SITE_CONNECT_AT_LOAD);
    ASSERT_TRUE(list.LoadSites(&tree, true));
    cfg_destroy(&tree);
    ASSERT_EQ(list.Sites().size(), 1u);
    EXPECT_EQ(list.Sites()[0]->path(), server_->tcp_path());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(SiteList, ConversionsBetweenTheInProcessAndTheServiceSite)
{
    struct conversion_case {
        const char *name;
        std::vector<std::string> paths; // the site sections before, in order
        bool to_internal;
        std::vector<std::string> expected; // the paths after, in order (new sections last)
        int last_connect;                  // of the last section
        const char *last_login;            // of the last section; null when none
    };
    const std::vector<conversion_case> cases = {
        {"service replaced", {"local:", "tcp:h:1"}, true, {"tcp:h:1", "local_internal:"}, 1, "adm"},
        {"service in any case", {"LOCAL:"}, true, {"local_internal:"}, 1, "adm"},
        {"in-process kept", {"local:", "local_internal:"}, true, {"local_internal:"}, 0, "adm"},
        {"in-process replaced", {"local_internal:"}, false, {"local:"}, 1, "adm"},
        {"exact in-process only", {"LOCAL_INTERNAL:"}, false, {"LOCAL_INTERNAL:", "local:"}, 1, nullptr},
        {"service kept", {"local_internal:", "local:"}, false, {"local:"}, 0, "adm"},
        {"none yet", {}, false, {"local:"}, 1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cfg_node_t tree;
        cfg_init(&tree);
        // Section names below the current time, so a new one (named by the time) sorts last.
        for (size_t i = 0; i < c.paths.size(); ++i)
            sitelist_add_section(&tree, std::to_string(i + 1).c_str(), c.paths[i],
                                 SITE_CONNECT_MANUAL, "adm", "d1g35t");
        CSiteList list;
        EXPECT_TRUE(c.to_internal ? list.ConvertLocalToInternal(&tree)
                                  : list.ConvertInternalToLocal(&tree));
        EXPECT_EQ(sitelist_paths(&tree), c.expected);
        // A new section keeps the login and password of the one it replaces and connects at start.
        cfg_iter_t it;
        ASSERT_TRUE(cfg_children_begin(&tree, "site", &it));
        cfg_node_t *last = nullptr;
        while (void *item = cfg_iter_next_item(&it))
            last = static_cast<cfg_node_t *>(item);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(cfg_get_int(&tree, last, "connect", -1), c.last_connect);
        const char *login = cfg_get_value(&tree, last, "login");
        EXPECT_EQ(login == nullptr ? std::string("<none>") : std::string(login),
                  c.last_login == nullptr ? std::string("<none>") : std::string(c.last_login));
        cfg_destroy(&tree);
    }
}

TEST(SiteList, RemoveLocalSitesLeavesRemoteOnes)
{
    cfg_node_t tree;
    cfg_init(&tree);
    sitelist_add_section(&tree, "1", "Local:", 0);
    sitelist_add_section(&tree, "2", "tcp:h:1", 0);
    sitelist_add_section(&tree, "3", "local_internal:", 0);
    sitelist_add_section(&tree, "4", "Local_Internal:", 0);
    CSiteList list;
    list.RemoveLocalSites(&tree);
    EXPECT_EQ(sitelist_paths(&tree), (std::vector<std::string>{"tcp:h:1", "Local_Internal:"}));
    cfg_destroy(&tree);
}

TEST(SiteList, CommandIdsAreReusedLowestFirstAndRunOut)
{
    CSiteList list;
    EXPECT_EQ(list.AllocateCommandId(), 40000);
    EXPECT_EQ(list.AllocateCommandId(), 40001);
    list.ReleaseCommandId(40000);
    list.ReleaseCommandId(39999); // outside the range: ignored
    list.ReleaseCommandId(46000);
    EXPECT_EQ(list.AllocateCommandId(), 40000);
    int last = 0;
    for (int i = 2; i < SITE_LIST_COMMAND_COUNT; ++i)
        last = list.AllocateCommandId();
    EXPECT_EQ(last, 45999);
    EXPECT_EQ(list.AllocateCommandId(), 0);
    list.ReleaseCommandId(45000);
    EXPECT_EQ(list.AllocateCommandId(), 45000);
}

TEST(SiteList, ProfileNamesFollowTheProfileMenusOwnEntries)
{
    struct profile_case {
        const char *name;
        std::vector<std::string> profiles;
        const char *menu; // texts with their ids; "-" a separator
    };
    std::vector<std::string> many;
    for (int i = 60; i > 0; --i)
        many.push_back("W" + std::to_string(i));
    std::string first_fifty = "Dodaj=32971|-=46000";
    for (int i = 1; i <= 50; ++i)
        first_fifty += "|W" + std::to_string(i) + "=" + std::to_string(46000 + i);
    const std::vector<profile_case> cases = {
        {"none: the old names go", {}, "Dodaj=32971"},
        {"natural order, ampersands kept",
         {"Hala 10", "hala 2", "Biuro & co"},
         "Dodaj=32971|-=46000|Biuro && co=46001|hala 2=46002|Hala 10=46003"},
        {"at most fifty", many, first_fifty.c_str()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CClientConfig cfg;
        for (const std::string &n : c.profiles) {
            cfg.m_profiles.push_back(std::make_unique<CProfileView>());
            cfg.m_profiles.back()->m_name = n;
        }
        CSiteList list;
        list.SetConfig(&cfg);
        QMenu menu;
        menu.addAction(QStringLiteral("Dodaj"))->setData(32971);
        // What an earlier build left: replaced, not added to.
        menu.addSeparator()->setData(46000);
        menu.addAction(QStringLiteral("Stary"))->setData(46001);
        list.BuildMenus(nullptr, nullptr, &menu);
        QStringList out;
        for (QAction *a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text()) + QLatin1Char('=') +
                       QString::number(a->data().toInt());
        EXPECT_EQ(out.join(QLatin1Char('|')).toStdString(), c.menu);
    }
}

TEST(SiteList, DroppingLocalSitesStopsARunningServiceAskingAfterEachFailure)
{
    struct drop_case {
        const char *name;
        bool host_running;
        std::vector<int> stop_errors; // launch error of each stop; -1 succeeds
        std::vector<int> answers;
        int expected_stops;
        size_t expected_questions;
    };
    const std::vector<drop_case> cases = {
        {"not running: nothing to stop", false, {}, {}, 0, 0},
        {"stopped at once", true, {-1}, {}, 1, 0},
        {"retried until stopped", true, {5, 5, -1}, {vqxw::IDYES, vqxw::IDYES}, 3, 2},
        {"user gives up", true, {5, 5}, {vqxw::IDYES, vqxw::IDNO}, 2, 2},
        {"host program missing: no retry", true, {2}, {}, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sitelist_host host;
        host.host_running = c.host_running;
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        CSiteList list;
        list.SetHost(&host);
        int stops = 0;
        list.stop_service = [&](bool, int *launch_error) {
            const int e = stops < static_cast<int>(c.stop_errors.size()) ? c.stop_errors[stops] : 0;
            ++stops;
            *launch_error = e < 0 ? 0 : e;
            return e < 0;
        };
        list.DropLocalSites();
        EXPECT_EQ(stops, c.expected_stops);
        ASSERT_EQ(boxes.boxes().size(), c.expected_questions);
        EXPECT_EQ(boxes.left(), 0u);
        for (const auto &b : boxes.boxes())
            EXPECT_EQ(b.text, QString::fromUtf8(u8"Powtórzyć operację usuwania usługi systemowej?"));
    }
}

// The client program on a virtual X display (picture.sh): its "vqxc.cfg" names an engine
// child with two devices and a stored login. Once the site has connected (it writes the
// server's name back) the keyboard opens the main menu's devices menu and the first device's
// menu, and the screen is grabbed into "site_list_picture.png" beside the test program.
TEST(SiteListPicture, ClientShowsTheConfiguredSiteConnected)
{
    const char *client = std::getenv("VQX_SITELIST_CLIENT");
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || client == nullptr ||
        QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;

    vqxc_test::server_options options;
    options.rows = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Pompa 10"},
                    {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                    {"device/2", "type", "ZT652"}, {"device/2", "name", "Pompa 2"},
                    {"device/2", "id", "7"},       {"device/2", "path", "demo:k481"}};
    vqxc_test::server_child server(options);
    ASSERT_TRUE(server.running()) << server.output();

    // The client's own folder (its configuration lives beside the program), in the build folder.
    const fs::path build = fs::path(client).parent_path();
    const fs::path home = vqxc_test::picture_home(client, "sitelist-picture");
    const fs::path program = home / "vqxcwin";
    const fs::path file = home / "vqxc.cfg";
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file.string().c_str(), false), 0);
        const std::string digest = vqxc_test::password_digest("haslo");
        sitelist_add_section(c.Tree(), "1", server.local_path(), SITE_CONNECT_AT_START, "adm",
                             digest.c_str());
        ASSERT_EQ(c.Save(true), 0);
    }

    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.setWorkingDirectory(QString::fromStdString(home.string()));
    // The client asks the service manager whether the local service runs: here the host's
    // fallback manager with an empty state folder of its own, whatever runs on the machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VQXDNT_MANAGER"), QStringLiteral("fallback"));
    env.insert(QStringLiteral("VQXDNT_STATE_DIR"),
               QString::fromStdString((home / "service-state").string()));
    proc.setProcessEnvironment(env);
    proc.start(QString::fromStdString(program.string()), {QStringLiteral("-nologo")});
    ASSERT_TRUE(proc.waitForStarted(10000));

    QElapsedTimer t;
    t.start();
    const auto wait = [&](const std::function<bool()> &done) {
        return vqxc_test::picture_wait(proc, t, done);
    };
    // Connected: the site wrote the server's name into the file.
    const bool connected = wait([&] {
        CClientConfig c;
        return c.Load(file.string().c_str(), false) == 0 &&
               c.GetStringF("name", "site", "1", nullptr) != nullptr;
    });
    EXPECT_TRUE(connected) << server.output();

    QImage shot;
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The client's visible windows: the main window first, then the open menus.
    const QStringList find = {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), QString::number(proc.processId())};
    QStringList windows;
    const bool shown = connected && wait([&] {
                           windows =
                               picture_xdotool(find).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                           return !windows.isEmpty();
                       });
    ASSERT_TRUE(shown);
    const QString main_window = windows.front();

    // Alt+S opens "Serwery"; Right moves on to the devices menu and Right again opens the first
    // device's menu ("Pompa 2", natural name order). Keys sent while the window is still
    // taking the focus, or before the site's devices reached the menu, are lost or open other
    // menus: then the menus are closed and the keys sent again, a few times at most.
    bool menus_open = false;
    for (int attempt = 0; attempt < 5 && !menus_open && proc.state() != QProcess::NotRunning;
         ++attempt) {
        // The focus goes to the root first, so the window sees it arrive and takes it.
        const QString root =
            picture_xdotool({QStringLiteral("search"), QStringLiteral("--maxdepth"),
                             QStringLiteral("0"), QString()})
                .section(QLatin1Char('\n'), 0, 0);
        picture_xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), root});
        picture_xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_window});
        picture_xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200"),
                         QStringLiteral("Escape"), QStringLiteral("Escape"),
                         QStringLiteral("Escape"), QStringLiteral("alt+s"), QStringLiteral("Right"),
                         QStringLiteral("Right")});
        for (int round = 0; round < 40 && !menus_open; ++round) {
            proc.waitForFinished(50);
            windows = picture_xdotool(find).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            menus_open = windows.size() >= 3;
        }
    }
    EXPECT_TRUE(menus_open) << "windows " << windows.join(QLatin1Char(' ')).toStdString()
                            << ", focus on "
                            << picture_xdotool({QStringLiteral("getwindowfocus")}).toStdString();

    // A moment for the menus to finish painting: a few more rounds of the grab.
    for (int i = 0; i < 20; ++i) {
        proc.waitForFinished(50);
        shot = screen->grabWindow(0).toImage();
    }
    const QString png = QString::fromStdString((build / "site_list_picture.png").string());
    EXPECT_TRUE(shot.save(png)) << png.toStdString();

    // Each open menu shows its first entry highlighted (the selection's blue of the Fusion
    // style): the device in the devices menu and the command in the device's menu.
    for (const QString &w : windows) {
        if (w == main_window)
            continue;
        const QRect r = picture_geometry(w) & shot.rect();
        SCOPED_TRACE("menu window " + w.toStdString());
        ASSERT_FALSE(r.isEmpty());
        const int highlighted = picture_count(
            shot, r, [](QColor c) { return c.blue() > c.red() + 60 && c.blue() > 120; });
        EXPECT_GT(highlighted, r.width() * 4);
    }

    proc.kill();
    proc.waitForFinished(10000);
    fs::remove_all(home);
}

