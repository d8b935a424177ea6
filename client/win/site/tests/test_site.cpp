// The site object against a real server: vqxdnt as a child on loopback ports chosen free, and
// the engine loaded into this process through "local_internal:". Message boxes and the login
// dialog are scripted; the main window is a window that notes the messages posted to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "db/fdb/fdb.h"
#include "isql.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/connect.h"
#include "client/inprocess.h"
#include "client/site_exchange.h"
#include "common/cfg.h"
#include "common/password.h"
#include "common/sys/time.h"
#include "controls/app_warning.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_logdata_host.h"
#include "logdata/log_data_read.h"
#include "log_document_fakes.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "controls/controls_string_ids.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"
#include "site_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// The main window: notes every message, and answers the lost-site message as the main frame
// does (the site disconnects).
class csite_window : public vqxw::window<QWidget> {
public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override
    {
        if (msg == vqxw::WM_DATA_CHANGED)
            data_changed++;
        if (msg == vqxw::WM_SITE_LOST) {
            lost_sites.push_back(reinterpret_cast<CSite *>(lparam));
            reinterpret_cast<CSite *>(lparam)->Disconnect(true);
        }
        return 0;
    }
    int data_changed = 0;
    std::vector<CSite *> lost_sites;
};

// The client's directories in a temporary folder (keys for the pins, etc for the engine in
// process), the scripted login dialog and a log of what the site asked of the application.
class csite_host : public site_test_host {
public:
    csite_host() : site_test_host("csite-home-") {}
    QWidget *MainWindow() override { return &window; }
    void RefreshAll() override { refreshes++; }
    bool StartLocalService() override { return true; }
    bool SaveSites() override
    {
        saves++;
        return true;
    }
    bool AskLogin(const QString &text, site_login_t *answer) override
    {
        login_texts.push_back(text);
        if (logins.empty())
            return false;
        *answer = logins.front();
        logins.erase(logins.begin());
        return true;
    }

    csite_window window;
    std::vector<site_login_t> logins;
    std::vector<QString> login_texts;
    int refreshes = 0;
    int saves = 0;
};

site_login_t csite_login(const char *login, const char *password)
{
    site_login_t a;
    a.login = QString::fromUtf8(login);
    a.password = QString::fromUtf8(password);
    return a;
}

bool csite_wait(const std::function<bool()> &cond)
{
    return vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return cond();
    });
}

QStringList csite_box_texts(const vqxw::message_box_script &script)
{
    QStringList out;
    for (const auto &b : script.boxes())
        out << b.text;
    return out;
}

// One site over a fresh host, with the progress dialogs opened over the host's window.
class CsiteFixture {
protected:
    CsiteFixture()
    {
        SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
    }
    ~CsiteFixture()
    {
        for (auto &s : sites_)
            if (s->IsConnected(true))
                s->Disconnect(false);
        sites_.clear();
        SetProgressFrameLink({});
    }
    CSite *make_site(const std::string &path, const char *login = "", const char *digest = "",
                     int mode = SITE_CONNECT_MANUAL, bool empty_login = false)
    {
        auto s = std::make_unique<CSite>();
        s->SetHost(&host_);
        s->SetId(static_cast<uint32_t>(sites_.size() + 1));
        EXPECT_TRUE(s->Init("Zaklad", "Kotlownia", path.c_str(), login, digest, mode,
                            empty_login));
        sites_.push_back(std::move(s));
        return sites_.back().get();
    }
    csite_host host_;
    std::vector<std::unique_ptr<CSite>> sites_;
};

class CsiteEngine : public vqxc_test::engine_suite<CsiteEngine>, public CsiteFixture {
public:
    // One minute of inactivity ends a session, except for "ola" (user/1), who is exempt.
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "user_activity_inteval", "1"},
                  {"user/1", "ignore_activity_interval", "1"}};
        return o;
    }
};

} // namespace

TEST_F(CsiteEngine, LoginDialogGivesTheSessionItsUserRightsAndConfiguration)
{
    vqxw::message_box_script boxes;
    host_.logins = {csite_login("adm", "haslo")};
    CSite *site = make_site(server_->local_path());
    ASSERT_TRUE(site->Connect(true)) << csite_box_texts(boxes).join("|").toStdString();
    EXPECT_TRUE(site->IsConnected());
    EXPECT_TRUE(site->IsLinkUp());
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_EQ(host_.login_texts.size(), 1u);
    EXPECT_TRUE(host_.login_texts[0].startsWith(QStringLiteral("Kotlownia\r\n")));
    EXPECT_EQ(site->GetLoggedLogin(), QStringLiteral("adm"));
    EXPECT_NE(site->GetRights() & SITE_RIGHT_ADMIN, 0);
    // The typed password stays in this session: nothing to store with the site.
    EXPECT_TRUE(site->GetStoredPasswordDigest().empty());
    EXPECT_EQ(host_.saves, 1);
    // The server's configuration was read after the connect.
    EXPECT_NE(site->Config().CachedRevision(), 0u);
    EXPECT_EQ(site->Config().GetConfigValue("user/2", "login"), "adm");
    EXPECT_EQ(site->GetLoggedUserName(), QStringLiteral("adm"));
    // The poll thread reaches the main window.
    EXPECT_TRUE(csite_wait([&] { return host_.window.data_changed > 0; }));

    site->Disconnect(true);
    EXPECT_FALSE(site->IsConnected(true));
    EXPECT_FALSE(site->IsLinkUp());
    EXPECT_FALSE(site->RefreshEnabled());
}

TEST_F(CsiteEngine, RefusedLoginCancelAndTheSilentFirstTry)
{
    struct row {
        const char *name;
        int mode;
        const char *login; // configured, with an empty password
        bool empty_login;
        std::vector<site_login_t> logins;
        std::vector<int> answers;
        bool result, connected;
        int dialogs;
        std::vector<unsigned> texts; // the boxes shown, by the string each starts with (0: the error box)
    };
    const row rows[] = {
        {"cancelled dialog", SITE_CONNECT_MANUAL, "", false, {}, {}, true, false, 1, {}},
        {"wrong password, no retry", SITE_CONNECT_MANUAL, "", false,
         {csite_login("adm", "zle")}, {vqxw::IDOK, vqxw::IDNO}, false, false, 1,
         {0, vqxw::IDS_SITE_RETRY_CONNECT}},
        {"wrong password, then right", SITE_CONNECT_MANUAL, "", false,
         {csite_login("adm", "zle"), csite_login("ola", "haslo")},
         {vqxw::IDOK, vqxw::IDYES}, true, true, 2, {0, vqxw::IDS_SITE_RETRY_CONNECT}},
        // Connect at start with the empty-login flag: the first try with the configured login
        // and no password is silent, the refusal leads to the dialog.
        {"silent first try", SITE_CONNECT_AT_START, "ola", true, {csite_login("ola", "haslo")}, {},
         true, true, 1, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        vqxw::message_box_script boxes;
        for (int a : r.answers)
            boxes.push(a);
        host_.logins = r.logins;
        host_.login_texts.clear();
        CSite *site = make_site(server_->local_path(), r.login, "", r.mode, r.empty_login);
        EXPECT_EQ(site->Connect(true), r.result);
        EXPECT_EQ(site->IsConnected(), r.connected);
        EXPECT_EQ(static_cast<int>(host_.login_texts.size()), r.dialogs);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), r.texts.size()) << csite_box_texts(boxes).join("|").toStdString();
        for (size_t i = 0; i < shown.size(); ++i) {
            if (r.texts[i] == 0)
                EXPECT_EQ(shown[i].type & 0xF0u, vqxw::MB_ICONERROR) << i;
            else
                EXPECT_EQ(shown[i].text, vqxw::load_string(r.texts[i])) << i;
        }
        if (site->IsConnected(true))
            site->Disconnect(false);
    }
}

TEST_F(CsiteEngine, OthersLoggedInRefuseExclusiveAccessWithBothQuestions)
{
    vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDNO};
    const std::string digest = vqxc_test::password_digest("haslo");
    CSite *admin = make_site(server_->local_path(), "adm", digest.c_str());
    CSite *reader = make_site(server_->local_path(), "ola", digest.c_str());
    ASSERT_TRUE(admin->Connect(false));
    ASSERT_TRUE(reader->Connect(false));
    // The reader counts only once both are in: the suite's own channels are logged in too.
    EXPECT_FALSE(admin->Config().RequestExclusiveAccess(&host_.window));
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.startsWith(vqxw::load_string(vqxw::IDS_SITE_DISCONNECT_NOW)));
    EXPECT_TRUE(shown[0].text.contains(vqxw::load_string(vqxw::IDS_SITE_USERS_LIST)));
    EXPECT_TRUE(shown[1].text.startsWith(vqxw::load_string(vqxw::IDS_SITE_EXCLUSIVE_NEEDED)));
    // A reader is never offered the immediate disconnect.
    vqxw::message_box_script second{vqxw::IDNO};
    EXPECT_FALSE(reader->Config().RequestExclusiveAccess(&host_.window));
    ASSERT_EQ(second.boxes().size(), 1u);
    EXPECT_TRUE(
        second.boxes()[0].text.startsWith(vqxw::load_string(vqxw::IDS_SITE_EXCLUSIVE_NEEDED)));
}

TEST_F(CsiteEngine, InactivityEndsOnlyTheSessionOfAUserNotExempt)
{
    vqxw::message_box_script boxes;
    const std::string digest = vqxc_test::password_digest("haslo");
    CSite *admin = make_site(server_->local_path(), "adm", digest.c_str());
    CSite *reader = make_site(server_->local_path(), "ola", digest.c_str());
    // Without the poll thread nothing else reads the clock while the test moves it.
    admin->set_poll_thread_enabled(false);
    reader->set_poll_thread_enabled(false);
    ASSERT_TRUE(admin->Connect(false));
    ASSERT_TRUE(reader->Connect(false));
    sys_fake_clock_install(1000000, 1700000000, 0);
    admin->TouchActivity();
    reader->TouchActivity();
    sys_fake_clock_advance(60 * 1000);
    admin->CheckInactivity();
    EXPECT_TRUE(admin->IsConnected()); // a minute exactly is not over the limit
    sys_fake_clock_advance(1000);
    admin->CheckInactivity();
    reader->CheckInactivity();
    sys_fake_clock_remove();
    EXPECT_FALSE(admin->IsConnected(true));
    EXPECT_TRUE(reader->IsConnected());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(CsiteRefresh, ChangeNotificationWhileSuspendedPostsNothing)
{
    csite_host host;
    CSite site;
    site.SetHost(&host);
    ASSERT_TRUE(site.Init("Zaklad", nullptr, "inet:tcp/127.0.0.1/9", "", "", 0, false));
    // Refresh is off from construction until a connect.
    EXPECT_EQ(site.OnSiteChanged(VQXC_CHANGED_SITE_DATA), 0);
    site.ResumeRefresh();
    EXPECT_EQ(site.OnSiteChanged(VQXC_CHANGED_SITE_DATA), 0);
    site.SuspendRefresh();
    EXPECT_EQ(site.OnSiteChanged(VQXC_CHANGED_SITE_DATA), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.window.data_changed, 1);
    // A lost connection without the link up posts nothing either.
    site.OnConnectionLost(0x3000000b, 0, "gone");
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.window.lost_sites.empty());
}

TEST(CsiteRefresh, AlarmWarningsFollowTheActiveAlarmRevisionOnly)
{
    csite_host host;
    CSite site;
    site.SetHost(&host);
    ASSERT_TRUE(site.Init("Zaklad", nullptr, "inet:tcp/127.0.0.1/9", "", "", 0, false));
    site.ResumeRefresh();
    auto &tables = dynamic_cast<vqxc::table_exchange &>(site.exchange()).tables();
    // Revision 0 is the one already seen: no warnings.
    site.OnSiteChanged(0);
    EXPECT_TRUE(host.warnings.Snapshot().empty());

    tables.alarms.revision = 7;
    site.OnSiteChanged(0);
    struct expected {
        uint16_t sub_type;
        uint8_t level;
    };
    const expected rows[] = {{2, APP_WARNING_FINE}, {3, APP_WARNING_FINE}};
    auto shown = host.warnings.Snapshot();
    ASSERT_EQ(shown.size(), 2u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].site, &site);
        EXPECT_EQ(shown[i].category, APP_WARNING_ALARMS);
        EXPECT_EQ(shown[i].subType, rows[i].sub_type);
        EXPECT_EQ(shown[i].level, rows[i].level);
    }
    // The same revision again changes nothing.
    const uint32_t before = host.warnings.GetRevision();
    site.OnSiteChanged(0);
    EXPECT_EQ(host.warnings.GetRevision(), before);
    // Release takes the site's warnings away.
    site.Release();
    EXPECT_TRUE(host.warnings.Snapshot().empty());
}

// The connection ends when the server stops; the main window learns of it once, and the site
// connects again once the server is back.
class CsiteLost : public ::testing::Test, public CsiteFixture {};

TEST_F(CsiteLost, StoppedServerPostsSiteLostAndTheSiteReconnects)
{
    vqxc_test::server_child server;
    ASSERT_TRUE(server.running()) << server.output();
    vqxw::message_box_script boxes;
    const std::string digest = vqxc_test::password_digest("haslo");
    CSite *site = make_site(server.local_path(), "ola", digest.c_str());
    ASSERT_TRUE(site->Connect(false)) << csite_box_texts(boxes).join("|").toStdString();
    site->channel()->restart_wait_ms = 0; // the channel's one repeat without its pause

    server.stop();
    ASSERT_TRUE(csite_wait([&] { return !host_.window.lost_sites.empty(); }));
    EXPECT_EQ(host_.window.lost_sites.size(), 1u);
    EXPECT_EQ(host_.window.lost_sites[0], site);
    // The main window's answer disconnected it.
    EXPECT_FALSE(site->IsConnected(true));
    EXPECT_FALSE(site->IsLinkUp());

    ASSERT_TRUE(server.start()) << server.output();
    EXPECT_TRUE(site->Connect(false)) << csite_box_texts(boxes).join("|").toStdString();
    EXPECT_TRUE(site->IsConnected());
}

// The first encrypted connection asks in the certificate dialog before pinning it; a certificate
// other than the pinned one is refused with its own message and no retry question.
class CsiteTls : public ::testing::Test, public CsiteFixture {};

TEST_F(CsiteTls, FirstUseAsksAndAChangedPinRefuses)
{
    vqxc_test::server_options o;
    o.tls = true;
    // The pin file is named after the site, which takes the server's name at each connect.
    o.rows = {{"site", "name", "Zaklad"}};
    vqxc_test::server_child server(o);
    ASSERT_TRUE(server.running()) << server.output();
    const std::string digest = vqxc_test::password_digest("haslo");
    const std::string pin = vqxc_pin_path(host_.paths[VQXS_PATH_KEYS].c_str(), "Zaklad");

    // The question is the certificate dialog: what it shows of the offered certificate.
    QStringList asked;
    const auto look = [&](vqxw::dialog &d) {
        for (const char *name : {"id2408", "sha256"})
            if (auto *label = d.Control<QLabel>(QString::fromLatin1(name)))
                asked << label->text();
        if (auto *accept = d.Control<QAbstractButton>(QStringLiteral("id1")))
            asked << accept->text();
    };
    {
        // Refused at first use: nothing is pinned.
        vqxw::dialog_script questions{vqxw::dialog_script::run().look(look).press(vqxw::IDCANCEL)};
        vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDNO};
        CSite *site = make_site(server.tcp_path(), "ola", digest.c_str());
        EXPECT_FALSE(site->Connect(true));
        ASSERT_EQ(questions.dialogs().size(), 1u);
        EXPECT_EQ(questions.dialogs()[0].template_id, 4632u);
        ASSERT_EQ(asked.size(), 3);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("SHA1 "))) << asked[0].toStdString();
        EXPECT_TRUE(asked[1].startsWith(QStringLiteral("SHA256 "))) << asked[1].toStdString();
        EXPECT_EQ(asked[2], QStringLiteral("Zaakceptuj"));
        EXPECT_FALSE(fs::exists(pin));
    }
    {
        vqxw::dialog_script questions{vqxw::dialog_script::run().press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        CSite *site = make_site(server.tcp_path(), "ola", digest.c_str());
        ASSERT_TRUE(site->Connect(true)) << csite_box_texts(boxes).join("|").toStdString();
        EXPECT_TRUE(boxes.boxes().empty()) << csite_box_texts(boxes).join("|").toStdString();
        ASSERT_EQ(questions.dialogs().size(), 1u);
        EXPECT_EQ(questions.dialogs()[0].result, vqxw::IDOK);
        EXPECT_TRUE(fs::exists(pin));
        site->Disconnect(false);
        // The pinned certificate connects without a question.
        EXPECT_TRUE(site->Connect(true));
        EXPECT_EQ(questions.dialogs().size(), 1u);
        EXPECT_TRUE(boxes.boxes().empty());
        site->Disconnect(false);
    }
    {
        std::ofstream(pin, std::ios::trunc)
            << "SHA256 00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:"
               "88:99:AA:BB:CC:DD:EE:FF";
        vqxw::message_box_script boxes;
        CSite *site = make_site(server.tcp_path(), "ola", digest.c_str());
        EXPECT_FALSE(site->Connect(true));
        EXPECT_FALSE(site->IsConnected(true));
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 1u) << csite_box_texts(boxes).join("|").toStdString();
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Połączenie zostało odrzucone")));
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("00:11:22")));
    }
}

// The engine in this process: a configuration with users asks for the login.
class CsiteInProcess : public ::testing::Test, public CsiteFixture {
protected:
    void SetUp() override
    {
        vqxc_engine_library_set(
            (fs::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
        cfg_node_t tree;
        cfg_init(&tree);
        const std::string digest = vqxc_test::password_digest("haslo");
        cfg_set_string_at(&tree, "site", "name", "Szklarnia");
        cfg_set_string_at(&tree, "user/1", "login", "adm");
        cfg_set_string_at(&tree, "user/1", "rights", "a");
        cfg_set_string_at(&tree, "user/1", "password", digest.c_str());
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_save(&tree, host_.paths[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
    }
    void TearDown() override { vqxc_engine_library_set(nullptr); }
};

TEST_F(CsiteInProcess, LocalInternalAsksTheLoginAndTakesTheServersName)
{
    vqxw::message_box_script boxes;
    host_.logins = {csite_login("adm", "haslo")};
    CSite *site = make_site(VQXC_LOCAL_INTERNAL);
    EXPECT_TRUE(site->IsInProcess());
    ASSERT_TRUE(site->Connect(true)) << csite_box_texts(boxes).join("|").toStdString();
    EXPECT_EQ(host_.login_texts.size(), 1u);
    EXPECT_EQ(site->GetName(), QStringLiteral("Szklarnia"));
    EXPECT_EQ(site->Config().GetConfigValue("site", "name"), "Szklarnia");
    // The in-process site is not written back to the client configuration.
    EXPECT_EQ(host_.saves, 0);
    site->Disconnect(true);
    EXPECT_FALSE(site->IsConnected(true));

    // With the service host running the site offers to switch instead of connecting.
    host_.host_running = true;
    vqxw::message_box_script second{vqxw::IDCANCEL};
    EXPECT_FALSE(site->Connect(true));
    ASSERT_EQ(second.boxes().size(), 1u);
    EXPECT_EQ(second.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_HOST_RUNNING));
}

// The engine in this process logs a device: the site serves its cache ("fake:", no data of its
// own), so the site's logged-data document reads the table through the server (command 15).
class CsiteInProcessLog : public CsiteInProcess {
protected:
    void SetUp() override
    {
        CsiteInProcess::SetUp();
        cfg_node_t tree;
        cfg_init(&tree);
        ASSERT_EQ(cfg_load(&tree, host_.paths[VQXS_PATH_CONFIG].c_str()), 0);
        const char *rows[][3] = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Piec"},
                                 {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                                 {"device/1", "log_run", "1"},  {"device/1", "log_period", "2"}};
        for (const auto &r : rows) cfg_set_string_at(&tree, r[0], r[1], r[2]);
        cfg_save(&tree, host_.paths[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
    }
    void TearDown() override
    {
        SiteDocumentsSetSites(nullptr);
        CsiteInProcess::TearDown();
    }
};

CSite *csite_log_site = nullptr;

// The records of a history table in a data file, as isql-fb counts them (-1: no such table).
long csite_saved_count(const std::filesystem::path &file, const std::string &name, const std::filesystem::path &work)
{
    std::filesystem::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    const std::string ids = vqx_test::isql(
        file.string(), "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + name + "';",
        work.string(), password);
    std::smatch m;
    if (!std::regex_search(ids, m, std::regex("ID=([0-9]+)\\|"))) return -1;
    const std::string out = vqx_test::isql(file.string(), "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() + ";",
                                           work.string(), password);
    std::smatch n;
    return std::regex_search(out, n, std::regex("N=([0-9]+)\\|")) ? std::stol(n[1].str()) : -1;
}

TEST_F(CsiteInProcessLog, TheCacheDocumentReadsThroughTheServer)
{
    vqxw::message_box_script boxes;
    host_.logins = {csite_login("adm", "haslo")};
    CSite *site = make_site(VQXC_LOCAL_INTERNAL);
    ASSERT_TRUE(site->Connect(true)) << csite_box_texts(boxes).join("|").toStdString();
    const std::string table = site->name() + "/Piec/T";
    const auto now = static_cast<int32_t>(sys_time_now());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_cache_result_t got;
        return site->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600,
                                                 now + 3600, VQXDB_DATA_RECORD_SIZE, &got) == 0 &&
               got.count >= 2;
    }));
    csite_log_site = site;
    SiteDocumentsSetSites([] { return std::vector<CSite *>{csite_log_site}; });
    SiteSetLogDataHost();
    fake_log_document<CDocLogDataCache> doc;
    ASSERT_TRUE(doc.on_open_document(QStringLiteral("%1:").arg(site->GetId())));
    ASSERT_NE(doc.GetDatabase(), nullptr);
    EXPECT_TRUE(LogDataServedBySite(doc.GetDatabase()));
    const auto to = static_cast<int32_t>(sys_time_now());
    vqxc_cache_result_t server_rows;
    ASSERT_EQ(site->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600, to,
                                                VQXDB_DATA_RECORD_SIZE, &server_rows),
              0);
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    EXPECT_EQ(ReadTableData(doc.GetSite(), doc.GetDatabase(), VQXDB_TYPE_DATA, table.c_str(),
                            now - 3600, to, &records, &days),
              0);
    EXPECT_GE(list_count(&records), server_rows.count);
    list_destroy(&records);
    list_destroy(&days);

    // The save of a range reads it from the server as well: the new file holds the server's
    // records of the range (isql-fb), not the empty served cache.
    const std::filesystem::path saved = std::filesystem::path(host_.paths[VQXS_PATH_CONFIG]).parent_path() / "zapis.fdb";
    EXPECT_EQ(doc.SaveToFile(QString::fromStdString(saved.string()), now - 3600, to, false, nullptr), 0)
        << csite_box_texts(boxes).join("|").toStdString();
    EXPECT_EQ(csite_saved_count(saved, table, saved.parent_path() / "isql"), static_cast<long>(server_rows.count));
    site->Disconnect(true);
}

// A disconnected local site whose server does not run opens and writes the server's own file.
class CsiteLocalFile : public ::testing::Test, public CsiteFixture {
protected:
    // The file: revision 8 (or another), the accounts given as {login, rights, stored password}.
    void write_file(std::vector<std::array<std::string, 3>> users, int revision = 8)
    {
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_int_at(&tree, "version", "revision", revision);
        cfg_set_string_at(&tree, "device/1", "name", "Piec");
        for (size_t i = 0; i < users.size(); ++i) {
            const std::string section = "user/" + std::to_string(i + 1);
            cfg_set_string_at(&tree, section.c_str(), "login", users[i][0].c_str());
            cfg_set_string_at(&tree, section.c_str(), "rights", users[i][1].c_str());
            cfg_set_string_at(&tree, section.c_str(), "password", users[i][2].c_str());
        }
        ASSERT_EQ(cfg_save(&tree, file().c_str()), 0);
        cfg_destroy(&tree);
    }
    const std::string &file() { return host_.paths[VQXS_PATH_CONFIG]; }
    static std::string salted(const char *password)
    {
        std::string stored;
        EXPECT_TRUE(password_hash_make(vqxc_test::password_digest(password).c_str(), 1000, &stored));
        return stored;
    }
};

TEST_F(CsiteLocalFile, ReadAsksTheQuestionAndAnAdministratorsLogin)
{
    const std::string plain = vqxc_test::password_digest("stare");
    const std::vector<std::array<std::string, 3>> accounts = {
        {"adm", "a", salted("haslo")}, {"old", "a", plain}, {"ola", "w", salted("haslo")}};
    struct row {
        const char *what;
        std::vector<std::array<std::string, 3>> users;
        int revision;
        bool file_missing;
        std::vector<int> answers;           // the boxes' answers
        std::vector<site_login_t> logins;   // the login dialog's answers (none: cancelled)
        bool read;
        std::vector<unsigned> boxes;        // the strings of the boxes shown, in order
        size_t login_prompts;
    };
    const QString ask = vqxw::load_string(vqxw::IDS_SITE_CONFIG_LOCAL_FILE_ASK);
    const row rows[] = {
        {"no", accounts, 8, false, {vqxw::IDNO}, {}, false, {242}, 0},
        {"only web users: no login", {{"www", "e", salted("x")}}, 8, false, {vqxw::IDYES}, {},
         true, {242}, 0},
        {"salted administrator", accounts, 8, false, {vqxw::IDYES}, {csite_login("adm", "haslo")},
         true, {242}, 1},
        {"plain administrator", accounts, 8, false, {vqxw::IDYES}, {csite_login("old", "stare")},
         true, {242}, 1},
        {"wrong password", accounts, 8, false, {vqxw::IDYES, vqxw::IDOK},
         {csite_login("adm", "stare")}, false, {242, 1947}, 1},
        {"a plain entry is not its own password", accounts, 8, false, {vqxw::IDYES, vqxw::IDOK},
         {csite_login("old", plain.c_str())}, false, {242, 1947}, 1},
        {"no administer right", accounts, 8, false, {vqxw::IDYES, vqxw::IDOK},
         {csite_login("ola", "haslo")}, false, {242, 1947}, 1},
        {"unknown login", accounts, 8, false, {vqxw::IDYES, vqxw::IDOK},
         {csite_login("nikt", "")}, false, {242, 1947}, 1},
        {"login cancelled", accounts, 8, false, {vqxw::IDYES}, {}, false, {242}, 1},
        {"other revision", accounts, 7, false, {vqxw::IDYES, vqxw::IDOK}, {}, false, {242, 837}, 0},
        {"no file", accounts, 8, true, {vqxw::IDYES, vqxw::IDOK}, {}, false, {242, 5089}, 0},
    };
    for (const char *path : {"local:", VQXC_LOCAL_INTERNAL}) {
        for (const row &r : rows) {
            SCOPED_TRACE(std::string(path) + " " + r.what);
            write_file(r.users, r.revision);
            if (r.file_missing)
                std::filesystem::remove(file());
            host_.logins = r.logins;
            host_.login_texts.clear();
            CSite *site = make_site(path);
            vqxw::message_box_script boxes;
            for (int a : r.answers)
                boxes.push(a);
            cfg_node_t tree;
            cfg_init(&tree);
            EXPECT_EQ(site->Config().ReadServerConfig(&tree, true, false, nullptr), r.read);
            if (r.read) {
                EXPECT_STREQ(cfg_get_value_at(&tree, "device/1", "name"), "Piec");
            }
            cfg_destroy(&tree);
            const auto shown = boxes.boxes();
            ASSERT_EQ(shown.size(), r.boxes.size());
            for (size_t i = 0; i < shown.size(); ++i) {
                QString expected = vqxw::load_string(r.boxes[i]);
                if (r.boxes[i] == vqxw::IDS_CONFIG_READ_ERROR)
                    expected = vqxw::format_string(r.boxes[i], file());
                EXPECT_EQ(shown[i].text, expected);
            }
            EXPECT_EQ(host_.login_texts.size(), r.login_prompts);
            if (r.login_prompts > 0) {
                // The dialog names the site and its address, as at a connect.
                EXPECT_EQ(host_.login_texts[0], site->GetDisplayName() + QStringLiteral("\r\n") +
                                                    site->GetOwnAddressText());
            }
        }
    }
    // A running server is always asked: no question, the read fails with the site's error box.
    host_.host_running = true;
    write_file(accounts);
    CSite *site = make_site("local:");
    vqxw::message_box_script boxes{vqxw::IDOK};
    cfg_node_t tree;
    cfg_init(&tree);
    EXPECT_FALSE(site->Config().ReadServerConfig(&tree, true, false, nullptr));
    cfg_destroy(&tree);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text, ask);
}

// The write replaces the file whole and keeps its mode; a file that cannot be written is
// reported and stays as it was.
TEST_F(CsiteLocalFile, WriteReplacesTheFileAndKeepsItsMode)
{
    write_file({});
    std::filesystem::permissions(file(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    CSite *site = make_site("local:");
    cfg_node_t tree;
    cfg_init(&tree);
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        ASSERT_TRUE(site->Config().ReadServerConfig(&tree, true, false, nullptr));
    }
    cfg_set_string_at(&tree, "device/1", "name", "Piec 2");
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site->Config().WriteServerConfig(&tree, true, false, nullptr));
        EXPECT_TRUE(boxes.boxes().empty());
    }
    cfg_node_t again;
    cfg_init(&again);
    ASSERT_EQ(cfg_load(&again, file().c_str()), 0);
    EXPECT_STREQ(cfg_get_value_at(&again, "device/1", "name"), "Piec 2");
    cfg_destroy(&again);
    EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    // The file cannot be replaced (a folder stands at its name): message 5090 with the file's
    // name, false, and what stood there stays.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    cfg_set_string_at(&tree, "device/1", "name", "Piec 3");
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        EXPECT_FALSE(site->Config().WriteServerConfig(&tree, true, false, nullptr));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::format_string(vqxw::IDS_CONFIG_WRITE_ERROR, file()));
    }
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_TRUE(std::filesystem::is_empty(file()));
    cfg_destroy(&tree);
}

// The configuration report goes to the chosen file as the builder's bytes, or not at all.
TEST_F(CsiteLocalFile, ConfigReportWritesTheChosenFileWhole)
{
    write_file({});
    CSite *site = make_site("local:");
    const std::string report = "Serwer\r\nUrządzenie: Piec\r\n";
    QString chosen;
    QStringList suffixes;
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &suffix) {
        suffixes << suffix;
        return chosen;
    });
    SiteSetConfigReportBuilder({});
    {
        vqxw::message_box_script boxes;
        EXPECT_FALSE(site->Config().ConfigReport()); // no builder yet: nothing asked
        EXPECT_TRUE(boxes.boxes().empty());
    }
    SiteSetConfigReportBuilder([&](CSite &, const cfg_node_t *config, std::string *text) {
        const char *name = cfg_get_value_at(config, "device/1", "name");
        *text = report.substr(0, report.find(':') + 2) + (name != nullptr ? name : "") + "\r\n";
        return true;
    });
    const std::string target = (host_.dir.path() / "raport.txt").string();
    struct row {
        const char *what;
        QString path;
        bool written;
        size_t boxes; // after the local file's question
    };
    const row rows[] = {
        {"cancelled", QString(), false, 0},
        {"written", QString::fromStdString(target), true, 0},
        {"missing folder", QString::fromStdString(target + ".d/raport.txt"), false, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        chosen = r.path;
        vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDOK};
        EXPECT_EQ(site->Config().ConfigReport(), r.written);
        ASSERT_EQ(boxes.boxes().size(), 1 + r.boxes);
        if (r.boxes > 0) {
            EXPECT_EQ(boxes.boxes()[1].text,
                      vqxw::load_string(vqxw::IDS_SITE_CONFIG_REPORT_WRITE_ERROR));
        }
    }
    std::ifstream in(target, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, report);
    EXPECT_EQ(suffixes, QStringList({"txt", "txt", "txt"}));
    SiteSetConfigReportBuilder({});
    SiteSetSaveFileChooser({});
}
