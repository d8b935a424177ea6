// The log page and the server page on a configuration copy, and the folder choice: what they
// show of the stored keys, what a confirmed page writes, the refusals that keep the page (and
// leave the copy as it was), and the keys they do not own left alone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "srvcfg/config_site_link.h"
#include "srvcfg/directory_dialog.h"
#include "srvcfg/log_page.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_server_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using run = vqxw::dialog_script::run;

// The texts are not copied, so they must outlive the key; the tests use string literals.
struct srvcfg_key_t {
    const char *section, *key, *value;
};

// The keys are written in the order given. A failed write ends only this helper, and the test
// continues with what was stored up to then.
void srvcfg_fill(CSiteConfig &config, const std::vector<srvcfg_key_t> &keys)
{
    for (const srvcfg_key_t &k : keys)
        ASSERT_EQ(cfg_set_string_at(config.Tree(), k.section, k.key, k.value), 0);
}

std::string srvcfg_value(CSiteConfig &config, const char *section, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), section, key);
    return v != nullptr ? v : "<none>";
}

// One page alone in a sheet, run by the user's steps: the sheet's result.
int srvcfg_run_page(vqxw::property_page *page, run user)
{
    // The page is alone, so the result tells how its OK went: IDOK when it was accepted, IDCANCEL
    // when the page refused it and the steps ran out with the sheet still open.
    vqxw::property_sheet sheet(0, QStringLiteral("Test"));
    sheet.AddPage(page);
    vqxw::dialog_script script{std::move(user)};
    return sheet.DoModal();
}

// ---- Log page ------------------------------------------------------------------------------

TEST(SrvCfgLogPage, ShowsTheStoredKeysAndWritesWhatWasConfirmed)
{
    // Each case goes through the page once: stored keys, what is shown, one change at most, then
    // OK. Confirming an untouched page writes too: with nothing stored, the copy holds out
    // "vqxs.log" and level "notice" afterwards.
    struct log_case {
        const char *name;
        std::vector<srvcfg_key_t> stored;
        // What the page shows.
        const char *shown_name, *shown_limit;
        bool shown_limited;
        int shown_level;
        // What the user changes (null: nothing) and what the copy holds after OK.
        const char *typed_name;
        int limit_box; // -1 untouched, else the box's new state
        const char *out, *limit_mb, *limit, *level;
    };
    // The older key "limit" is read only when "limit_mb" is missing: 1500 shows as 1, and 300 is
    // raised to 1 instead of becoming 0, while 300 beside a limit_mb of 7 shows 7. After OK the
    // older key is gone in every case. Without a limit the field shows 50, but nothing is stored
    // for it.
    const log_case cases[] = {
        {"defaults", {}, "vqxs.log", "50", false, 2, nullptr, -1, "vqxs.log", "<none>", "<none>", "notice"},
        {"@off shows and stores the file", {{"log", "out", "@off"}}, "vqxs.log", "50", false, 2, nullptr, -1,
         "vqxs.log", "<none>", "<none>", "notice"},
        {"@syslog likewise", {{"log", "out", "@syslog"}, {"log", "level", "debug"}}, "vqxs.log", "50", false, 4,
         nullptr, -1, "vqxs.log", "<none>", "<none>", "debug"},
        {"older limit becomes MB", {{"log", "limit", "1500"}, {"log", "level", "info"}}, "vqxs.log", "1", true, 3,
         nullptr, -1, "vqxs.log", "1", "<none>", "info"},
        {"a small older limit is 1 MB", {{"log", "limit", "300"}}, "vqxs.log", "1", true, 2, nullptr, -1,
         "vqxs.log", "1", "<none>", "notice"},
        {"limit cleared deletes both", {{"log", "limit", "300"}, {"log", "limit_mb", "7"}}, "vqxs.log", "7", true,
         2, nullptr, 0, "vqxs.log", "<none>", "<none>", "notice"},
        {"unknown level is the standard one", {{"log", "level", "LOUD"}, {"log", "out", "hala.log"}},
         "hala.log", "50", false, 2, "  nowy.log ", -1, "nowy.log", "<none>", "<none>", "notice"},
        {"reserved name in capitals is another name", {}, "vqxs.log", "50", false, 2, "VQXS_DEBUG.LOG", -1,
         "VQXS_DEBUG.LOG", "<none>", "<none>", "notice"},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        srvcfg_fill(config, c.stored);
        QString name, limit;
        bool limited = false, limit_enabled = false;
        int level = -1;
        run user;
        // The look comes before the user's changes, so it records what the page made of the stored
        // keys alone.
        user.look([&](vqxw::dialog &d) {
            name = d.Control<QLineEdit>(CDialogConfigSiteLog::IDC_NAME)->text();
            limit = d.Control<QLineEdit>(CDialogConfigSiteLog::IDC_LIMIT)->text();
            limited = d.Control<QCheckBox>(CDialogConfigSiteLog::IDC_LIMIT_CHECK)->isChecked();
            limit_enabled = d.Control<QLineEdit>(CDialogConfigSiteLog::IDC_LIMIT)->isEnabled();
            // The loop counts on five level buttons with consecutive ids, starting at
            // IDC_LEVEL_ERROR. The index found is the level: "notice" is 2, "info" 3 and "debug"
            // 4. The start value of -1 remains if no button is checked and matches no case.
            for (unsigned i = 0; i < 5; ++i)
                if (d.Control<QRadioButton>(CDialogConfigSiteLog::IDC_LEVEL_ERROR + i)->isChecked())
                    level = static_cast<int>(i);
        });
        // The typed name is trimmed before it is stored: "  nowy.log " becomes "nowy.log".
        if (c.typed_name != nullptr)
            user.fill(CDialogConfigSiteLog::IDC_NAME, QString::fromUtf8(c.typed_name));
        if (c.limit_box >= 0)
            user.check(CDialogConfigSiteLog::IDC_LIMIT_CHECK, c.limit_box != 0);
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(srvcfg_run_page(new CDialogConfigSiteLog(&config), user), vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(name.toStdString(), c.shown_name);
        EXPECT_EQ(limit.toStdString(), c.shown_limit);
        EXPECT_EQ(limited, c.shown_limited);
        // The limit field follows its box, so the same expected value serves for both.
        EXPECT_EQ(limit_enabled, c.shown_limited);
        EXPECT_EQ(level, c.shown_level);
        EXPECT_EQ(srvcfg_value(config, "log", "out"), c.out);
        EXPECT_EQ(srvcfg_value(config, "log", "limit_mb"), c.limit_mb);
        EXPECT_EQ(srvcfg_value(config, "log", "limit"), c.limit);
        EXPECT_EQ(srvcfg_value(config, "log", "level"), c.level);
    }
}

// A name must be a plain file name: separators of either kind, a leading dot and control
// characters such as the tab share one message, while a blank and the reserved name have their
// own. The limit is checked with the same strictness, where 0, an empty field and a word are all
// refused.
TEST(SrvCfgLogPage, RefusesNamesThatAreNotAFileOfTheLogFolder)
{
    struct refusal_case {
        const char *typed;
        const char *limit; // null: the box stays clear
        unsigned message;
    };
    const refusal_case cases[] = {
        {"   ", nullptr, vqxw::IDS_SRVCFG_LOG_NO_NAME},
        {"../x", nullptr, vqxw::IDS_SRVCFG_LOG_NO_PATH},
        {"logs\\a.log", nullptr, vqxw::IDS_SRVCFG_LOG_NO_PATH},
        {"/var/log/a.log", nullptr, vqxw::IDS_SRVCFG_LOG_NO_PATH},
        {"..", nullptr, vqxw::IDS_SRVCFG_LOG_NO_PATH},
        {".ukryty", nullptr, vqxw::IDS_SRVCFG_LOG_NO_PATH},
        {"a\tb.log", nullptr, vqxw::IDS_SRVCFG_LOG_NO_PATH},
        {"vqxs_debug.log", nullptr, vqxw::IDS_SRVCFG_LOG_RESERVED},
        {"hala.log", "0", vqxw::IDS_SRVCFG_LOG_BAD_LIMIT},
        {"hala.log", "", vqxw::IDS_SRVCFG_LOG_BAD_LIMIT},
        {"hala.log", "dużo", vqxw::IDS_SRVCFG_LOG_BAD_LIMIT},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.typed);
        CSiteConfig config;
        // A stored name that differs from each typed one makes any write visible after the
        // refusal.
        srvcfg_fill(config, {{"log", "out", "stary.log"}});
        run user;
        user.fill(CDialogConfigSiteLog::IDC_NAME, QString::fromUtf8(c.typed));
        // The box is ticked first because the limit field is enabled only with it; with the box
        // clear the limit is not part of the case.
        if (c.limit != nullptr)
            user.check(CDialogConfigSiteLog::IDC_LIMIT_CHECK, true).fill(CDialogConfigSiteLog::IDC_LIMIT, QString::fromUtf8(c.limit));
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(srvcfg_run_page(new CDialogConfigSiteLog(&config), user), vqxw::IDCANCEL);
        // Exactly one box: the page stops at the first thing it refuses and does not report twice.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        EXPECT_EQ(srvcfg_value(config, "log", "out"), "stary.log"); // nothing written
    }
}

// ---- Server page ---------------------------------------------------------------------------

// A site as the link tells it (the pages never look inside it).
struct srvcfg_fake_site_t {
    // The defaults describe a local site reached directly, for which the page locks nothing. A
    // test that needs another kind of site changes these before it creates the page.
    std::string path = "local:";
    bool proxy = false;
};

class SrvCfgServerPage : public ::testing::Test {
  protected:
    // The functions read site_ when the page calls them, so a change made later in the test is
    // seen without setting the link again.
    void SetUp() override
    {
        srvcfg_site_link_t link;
        link.path = [this](CSite *) { return site_.path; };
        link.via_proxy = [this](CSite *) { return site_.proxy; };
        SrvCfgSetSiteLink(link);
    }
    void TearDown() override
    {
        // Both hooks are global and the link points into this fixture, so they are emptied before
        // it goes. A prompt left behind would also enable the "Add" button in the test that
        // expects it disabled.
        SrvCfgSetSiteLink({});
        srvcfg_proxy_add_dialog.clear();
    }
    // The address serves as a mark for the site and is not a real CSite; the functions of the link
    // ignore their argument and use site_ directly.
    CSite *site() { return reinterpret_cast<CSite *>(&site_); }

    srvcfg_fake_site_t site_;
};

// The page rewrites "server" as a whole but changes only its own keys in "ssl" and "proxy". The
// cases plant neighbours it does not own, the certificate path and the proxy timeout, and expect
// them back unchanged.
TEST_F(SrvCfgServerPage, WritesItsEndpointAndOnlyItsOwnKeysOfSslAndProxy)
{
    struct server_case {
        const char *name;
        std::vector<srvcfg_key_t> stored;
        // The steps are appended to the run before the closing OK; an empty function confirms the
        // page just as it was loaded.
        std::function<void(run &)> user;
        // "server" after OK (its one key, or empty for none) and the keys of "proxy".
        const char *endpoint;
        std::vector<srvcfg_key_t> after;
    };
    const server_case cases[] = {
        {"an own port shown and kept, other endpoints dropped",
         {{"server", "inet:tcp//3000", ""}, {"server", "pipe:vqx", ""}},
         [](run &) {},
         "inet:tcp//3000",
         {{"ssl", "enable", "0"}, {"proxy", "enable", "0"}, {"proxy", "direct", "1"}, {"proxy", "password", "<none>"}}},
        {"endpoint moved to another port, TLS on",
         {{"server", "inet:tcp", ""}, {"ssl", "cert", "keys/cert.pem"}},
         [](run &r) {
             // The port becomes part of the endpoint's key: "inet:tcp" with the port 2811 is
             // stored as "inet:tcp//2811". The key without a port has to disappear, or the section
             // would hold two endpoints.
             r.check(CDialogConfigSiteServer::IDC_OWN_PORT, true)
                 .fill(CDialogConfigSiteServer::IDC_PORT, QStringLiteral("2811"))
                 .check(CDialogConfigSiteServer::IDC_SSL, true);
         },
         "inet:tcp//2811",
         {{"ssl", "enable", "1"}, {"ssl", "cert", "keys/cert.pem"}}},
        {"TCP off leaves no endpoint",
         {{"server", "inet:tcp", ""}},
         [](run &r) { r.check(CDialogConfigSiteServer::IDC_TCP, false); },
         "",
         {}},
        {"announcement with a gateway on a private address",
         {{"server", "inet:tcp", ""}, {"proxy", "timeout", "30"}, {"proxy", "1", "stary.relay"}, {"proxy", "2", "drugi.relay"}},
         [](run &r) {
             // A private address is stored as direct "0", and the gateway port is kept only
             // together with it. The public case further down shows the reverse: direct "1", and
             // the stored port 4000 is deleted.
             r.check(CDialogConfigSiteServer::IDC_ANNOUNCE, true)
                 .fill(CDialogConfigSiteServer::IDC_PASSWORD, QStringLiteral("tajne"))
                 .check(CDialogConfigSiteServer::IDC_PRIVATE, true)
                 .check(CDialogConfigSiteServer::IDC_GATEWAY, true)
                 .fill(CDialogConfigSiteServer::IDC_GATEWAY_PORT, QStringLiteral("4000"))
                 .look([](vqxw::dialog &d) {
                     // "Remove" acts on the current row, so one has to be set first. Rows count
                     // from 0 and the stored keys from 1: after row 0 is removed, drugi.relay
                     // moves from key "2" to key "1", and key "2" must be deleted so that no relay
                     // is left twice.
                     auto *list = d.Control<QListWidget>(CDialogConfigSiteServer::IDC_RELAYS);
                     list->setCurrentRow(0);
                     d.Control<QPushButton>(CDialogConfigSiteServer::IDC_REMOVE)->click();
                 });
         },
         "inet:tcp",
         {{"proxy", "enable", "1"}, {"proxy", "password", "tajne"}, {"proxy", "direct", "0"},
          {"proxy", "port", "4000"}, {"proxy", "1", "drugi.relay"}, {"proxy", "2", "<none>"},
          {"proxy", "timeout", "30"}}},
        {"a public address writes no gateway port, an empty password no key",
         {{"server", "inet:tcp", ""}, {"proxy", "enable", "1"}, {"proxy", "port", "4000"}, {"proxy", "password", "x"}},
         [](run &r) {
             // An emptied password deletes the key instead of storing an empty text.
             r.fill(CDialogConfigSiteServer::IDC_PASSWORD, QString()).check(CDialogConfigSiteServer::IDC_PUBLIC, true);
         },
         "inet:tcp",
         {{"proxy", "direct", "1"}, {"proxy", "port", "<none>"}, {"proxy", "password", "<none>"}}},
    };
    for (const server_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        srvcfg_fill(config, c.stored);
        run user;
        c.user(user);
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(srvcfg_run_page(new CDialogConfigSiteServer(&config, site()), user), vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        std::vector<std::string> endpoints;
        cfg_iter_t it;
        // The keys of the section are collected and compared as a full list, so an endpoint left
        // over from before fails the test, which looking up the expected key alone would not show.
        if (cfg_values_begin(config.Tree(), "server", &it))
            while (cfg_iter_next(&it) != nullptr)
                endpoints.emplace_back(cfg_iter_key(&it));
        // An empty text stands for no endpoint at all and has to become an empty list, not a list
        // with one empty name.
        EXPECT_EQ(endpoints, c.endpoint[0] == '\0' ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.endpoint});
        // Only the listed keys are compared, so a case names just those it is about.
        for (const srvcfg_key_t &k : c.after)
            EXPECT_EQ(srvcfg_value(config, k.section, k.key), k.value) << k.section << "/" << k.key;
    }
}

// The page has to check both ports before it writes its first section. Each case therefore also
// changes something valid that would show if it were written too early: TLS is switched off in the
// port cases, and the address is made private in the gateway cases.
TEST_F(SrvCfgServerPage, RefusedPortsWriteNothing)
{
    struct port_case {
        const char *name;
        const char *port, *gateway; // null: the box stays clear
        unsigned message;
    };
    // 0 and 65536 lie just outside the range of TCP ports, 1 to 65535. A missing own port gives
    // the range message, but a missing gateway port has a message of its own.
    const port_case cases[] = {
        {"port 0", "0", nullptr, vqxw::IDS_SRVCFG_PORT_RANGE},
        {"port 65536", "65536", nullptr, vqxw::IDS_SRVCFG_PORT_RANGE},
        {"no port", "", nullptr, vqxw::IDS_SRVCFG_PORT_RANGE},
        {"no gateway port", nullptr, "", vqxw::IDS_SRVCFG_NO_GATEWAY_PORT},
        {"gateway port 0", nullptr, "0", vqxw::IDS_SRVCFG_PORT_RANGE},
    };
    for (const port_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        // The endpoint is stored with a port, so the port field is in use without ticking its box,
        // and the proxy is enabled so that the gateway fields matter.
        srvcfg_fill(config, {{"server", "inet:tcp//3000", ""}, {"ssl", "enable", "1"}, {"proxy", "enable", "1"},
                             {"proxy", "direct", "1"}, {"proxy", "1", "relay.lan"}});
        run user;
        if (c.port != nullptr)
            user.fill(CDialogConfigSiteServer::IDC_PORT, QString::fromUtf8(c.port)).check(CDialogConfigSiteServer::IDC_SSL, false);
        if (c.gateway != nullptr)
            user.check(CDialogConfigSiteServer::IDC_PRIVATE, true)
                .check(CDialogConfigSiteServer::IDC_GATEWAY, true)
                .fill(CDialogConfigSiteServer::IDC_GATEWAY_PORT, QString::fromUtf8(c.gateway));
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(srvcfg_run_page(new CDialogConfigSiteServer(&config, site()), user), vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        // The sections as they were.
        EXPECT_EQ(srvcfg_value(config, "server", "inet:tcp//3000"), "");
        EXPECT_EQ(srvcfg_value(config, "ssl", "enable"), "1");
        EXPECT_EQ(srvcfg_value(config, "proxy", "direct"), "1");
        EXPECT_EQ(srvcfg_value(config, "proxy", "1"), "relay.lan");
    }
}

// A site reached over the network must not lose the endpoint it is reached by, so its TCP settings
// are locked; one reached through a relay has the announcement locked too. The path
// "local_internal:" counts as local.
TEST_F(SrvCfgServerPage, RemoteAndRelayedSitesLockWhatTheyCannotChange)
{
    struct lock_case {
        const char *name;
        const char *path;
        bool proxy;
        bool tcp_enabled, announce_enabled;
        unsigned info, title; // string ids, 0: the form's text
    };
    const lock_case cases[] = {
        {"local service", "local:", false, true, true, 0, 0},
        {"in the client", "local_internal:", false, true, true, 0, 0},
        {"remote, announcing", "inet:hala.lan", false, false, true, vqxw::IDS_SRVCFG_SERVER_REMOTE, 0},
        {"through a relay", "proxy:relay.lan/hala/x", true, false, false, vqxw::IDS_SRVCFG_SERVER_REMOTE,
         vqxw::IDS_SRVCFG_PROXY_LOCKED},
    };
    for (const lock_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The page asks the link about the site, so both values have to be in place before it is
        // created below.
        site_.path = c.path;
        site_.proxy = c.proxy;
        CSiteConfig config;
        srvcfg_fill(config, {{"server", "inet:tcp", ""}, {"proxy", "enable", "1"}, {"proxy", "1", "relay.lan"}});
        run user;
        user.look([&](vqxw::dialog &d) {
            EXPECT_EQ(d.Control(CDialogConfigSiteServer::IDC_TCP)->isEnabled(), c.tcp_enabled);
            EXPECT_EQ(d.Control(CDialogConfigSiteServer::IDC_ANNOUNCE)->isEnabled(), c.announce_enabled);
            EXPECT_EQ(d.Control(CDialogConfigSiteServer::IDC_RELAYS)->isEnabled(), c.announce_enabled);
            // The relay prompt is not registered here: "Dodaj" waits for it.
            EXPECT_FALSE(d.Control(CDialogConfigSiteServer::IDC_ADD)->isEnabled());
            EXPECT_EQ(d.Control<QLabel>(CDialogConfigSiteServer::IDC_INFO)->text(),
                      c.info != 0 ? vqxw::load_string(c.info) : QString());
            // Only the relayed site replaces the group's title; for the others the text of the
            // form is left out of the check.
            if (c.title != 0) {
                EXPECT_EQ(d.Control<QGroupBox>(CDialogConfigSiteServer::IDC_PROXY_GROUP)->title(),
                          vqxw::load_string(c.title));
            }
        });
        user.press(vqxw::IDOK);
        EXPECT_EQ(srvcfg_run_page(new CDialogConfigSiteServer(&config, site()), user), vqxw::IDOK);
        // What was loaded is written back.
        EXPECT_EQ(srvcfg_value(config, "server", "inet:tcp"), "");
        EXPECT_EQ(srvcfg_value(config, "proxy", "1"), "relay.lan");
        EXPECT_EQ(srvcfg_value(config, "proxy", "enable"), "1");
    }
}

// The prompt itself does not know which relays are listed; the page compares the address and
// ignores one it already has. Without that the same relay would be stored under "1" and "2".
TEST_F(SrvCfgServerPage, TheRelayPromptAddsAnAddressOnce)
{
    std::vector<QString> answers = {QStringLiteral("nowy.relay"), QStringLiteral("nowy.relay")};
    srvcfg_proxy_add_dialog.set([&](QWidget *, QString *address) {
        *address = answers.front();
        // Each call takes one answer from the front, so there must be as many answers as presses
        // of "Add". The empty list at the end proves that the prompt was opened both times and the
        // second address was dropped afterwards.
        answers.erase(answers.begin());
        return true;
    });
    CSiteConfig config;
    srvcfg_fill(config, {{"server", "inet:tcp", ""}, {"proxy", "enable", "1"}});
    run user;
    user.press(CDialogConfigSiteServer::IDC_ADD).press(CDialogConfigSiteServer::IDC_ADD).press(vqxw::IDOK);
    EXPECT_EQ(srvcfg_run_page(new CDialogConfigSiteServer(&config, site()), user), vqxw::IDOK);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(srvcfg_value(config, "proxy", "1"), "nowy.relay");
    EXPECT_EQ(srvcfg_value(config, "proxy", "2"), "<none>");
}

// ---- Folder choice -------------------------------------------------------------------------

TEST(SrvCfgDirectoryDialog, GivesAnExistingFolderOrStaysOpen)
{
    // Neither "a" nor "b" exists in the temporary folder, so making the path takes two levels.
    vqx_test::temp_dir dir("srvcfg-dir-");
    const std::string missing = (dir.path() / "a" / "b").string();
    struct dir_case {
        const char *name;
        std::string typed;
        std::vector<int> answers; // to the question
        int result;
        unsigned box; // the first box's string id, 0 none
        bool made;
    };
    // The order matters: the declined case needs the folder to be missing, and the later case with
    // the answer yes creates it for good. A relative path and the form with two slashes are turned
    // down without a question, hence their empty lists of answers.
    const dir_case cases[] = {
        {"declined", missing, {vqxw::IDNO}, vqxw::IDCANCEL, 1491, false},
        {"relative", "dane/archiwum", {}, vqxw::IDCANCEL, 1492, false},
        {"network form", "//serwer/dane", {}, vqxw::IDCANCEL, 1492, false},
        {"empty", "", {}, vqxw::IDCANCEL, vqxw::IDS_SRVCFG_CHOOSE_FOLDER, false},
        {"made level by level", missing, {vqxw::IDYES}, vqxw::IDOK, 1491, true},
        {"existing", dir.path().string(), {}, vqxw::IDOK, 0, true},
    };
    for (const dir_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogConfigDirectory dialog;
        dialog.m_title = QStringLiteral("Ustawienia archiwum: wybrany folder nie istnieje");
        dialog.m_oldFolder = QStringLiteral("/stary/folder");
        dialog.m_folder = QStringLiteral("/proponowany");
        QString title, old_folder, proposed;
        run user;
        // The dialog's texts are read before the field is filled, while it still shows the
        // proposed folder.
        user.look([&](vqxw::dialog &d) {
            title = d.Control<QLabel>(CDialogConfigDirectory::IDC_TITLE)->text();
            old_folder = d.Control<QLabel>(CDialogConfigDirectory::IDC_OLD)->text();
            proposed = d.Control<QLineEdit>(CDialogConfigDirectory::IDC_FOLDER)->text();
        });
        user.fill(CDialogConfigDirectory::IDC_FOLDER, QString::fromStdString(c.typed)).press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        // The answers are queued before the dialog runs; cases that expect no question queue none.
        for (int a : c.answers)
            boxes.push(a);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(title, dialog.m_title);
        EXPECT_EQ(old_folder, QStringLiteral("/stary/folder"));
        EXPECT_EQ(proposed, QStringLiteral("/proponowany"));
        if (c.box != 0) {
            ASSERT_FALSE(boxes.boxes().empty());
            // Only the first eight characters are compared, so whatever the message holds further
            // on, such as the folder concerned, plays no part.
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(c.box).left(8)));
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
        // The member changes only on success. After a refusal the caller still finds the proposed
        // folder there, not the text that was turned down.
        EXPECT_EQ(dialog.m_folder, c.result == vqxw::IDOK ? QString::fromStdString(c.typed) : QStringLiteral("/proponowany"));
        if (c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(c.typed));
        } else if (!c.typed.empty() && c.typed[0] == '/') {
            // Reached only for absolute paths that were refused: an empty text names nothing, and
            // a relative one would be looked up from the directory the test happens to run in.
            EXPECT_FALSE(std::filesystem::exists(c.typed));
        }
    }
}

} // namespace
