// The server list: the rows and the local server as a configuration gives them, the server
// sections after adding, editing and deleting, the local-server rule's conversions, and the
// client configuration file unchanged by a run that changes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QCoreApplication>

#include "client/inprocess.h"
#include "common/cfg.h"
#include "controls/client_config.h"
#include "controls/controls_string_ids.h"
#include "shell/shell_string_ids.h"
#include "shell/site_manager_dialog.h"
#include "site/site_list.h"
#include "srvcfg/site_connection_dialog.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "fake_service_runner.h"
#include "shell/local_service.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site_list_test_host.h"
#include "vqx_test.h"

namespace {

using M = CDialogConfigSiteManager;
using C = CDialogConfigSiteConnection;

// {section, key, value} rows of a client configuration.
struct mgr_row {
    // The section is the full path from the root of the tree, such as "site/2", whereas the
    // dialog's RowSection gives only the last part, "2".
    const char *section, *key, *value;
};

// ASSERT_EQ returns from this helper alone, so after a failed row the calling test is marked as
// failed but still runs on with a partly filled tree.
void mgr_fill(cfg_node_t *tree, std::initializer_list<mgr_row> rows)
{
    for (const mgr_row &r : rows)
        ASSERT_EQ(cfg_set_string_at(tree, r.section, r.key, r.value), 0);
}

// The "site" sections of a tree as their own tree.
std::string mgr_sites_difference(const cfg_node_t *a, const cfg_node_t *b)
{
    // Only the servers are to be compared, so each "site" subtree is copied into a scratch tree
    // first; a difference in another section, such as "zt432", does not show up here.
    cfg_node_t pa, pb;
    cfg_init(&pa);
    cfg_init(&pb);
    // A configuration without servers has no "site" node to copy. Its scratch tree then stays
    // empty.
    if (cfg_find_node(a, nullptr, "site") != nullptr)
        cfg_copy_subtree(a, &pa, "site", "site");
    if (cfg_find_node(b, nullptr, "site") != nullptr)
        cfg_copy_subtree(b, &pb, "site", "site");
    std::string d = cfg_difference(&pa, &pb);
    cfg_destroy(&pa);
    cfg_destroy(&pb);
    return d;
}

// The result is null when the section has no such key, and tests rely on that to tell a removed
// value from an empty one.
const char *mgr_value(CConfigTree &t, const std::string &section, const char *key)
{
    return cfg_get_value_at(t.Tree(), section.c_str(), key);
}

// The sections of "site" whose path is the given one.
int mgr_count_path(CConfigTree &t, const char *path)
{
    int n = 0;
    cfg_iter_t it;
    if (!cfg_children_begin(t.Tree(), "site", &it))
        return 0;
    while (void *item = cfg_iter_next_item(&it)) {
        const char *p = cfg_get_value(t.Tree(), static_cast<cfg_node_t *>(item), "path");
        // The comparison adds 0 or 1. A section without a path gives null and must be ruled out
        // before strcmp; the tests have such sections on purpose.
        n += p != nullptr && strcmp(p, path) == 0;
    }
    return n;
}

// Section numbers of new or converted servers are chosen by the dialog, so tests find them by
// path. The first match is returned as a full section path, "site/" plus the node's name, and an
// empty string means that there is none.
std::string mgr_section_of(CConfigTree &t, const char *path)
{
    cfg_iter_t it;
    if (!cfg_children_begin(t.Tree(), "site", &it))
        return {};
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        const char *p = cfg_get_value(t.Tree(), node, "path");
        if (p != nullptr && strcmp(p, path) == 0)
            return std::string("site/") + cfg_node_name(t.Tree(), node);
    }
    return {};
}

// The local server's own dialog told to remember the login "adm" with the password "haslo".
vqxw::dialog_script::run &mgr_remember_login(vqxw::dialog_script::run &setup)
{
    // The caller's own run is extended and returned, so further steps can be chained on. OK is
    // left to the caller, which may want to pick a connection mode first.
    return setup.check(CDialogConfigSiteConnectionSetup::IDC_REMEMBER, true)
        .fill(CDialogConfigSiteConnectionSetup::IDC_LOGIN, QStringLiteral("adm"))
        .fill(CDialogConfigSiteConnectionSetup::IDC_PASSWORD, QStringLiteral("haslo"));
}

} // namespace

// Of the five sections three become rows: "site/1" is the local server and shows in the check box
// and radios instead, and "site/4" has no path and is left out.
TEST(SiteManagerDialog, ListsTheRemoteServersAndShowsTheLocalOne)
{
    CSiteList sites;
    M dialog(&sites);
    mgr_fill(dialog.Config().Tree(), {{"site/1", "path", "local:"},
                                      {"site/2", "path", "inet:tcp/10.0.0.5/3000"},
                                      {"site/2", "alias", "Hala"},
                                      {"site/2", "connect", "1"},
                                      {"site/3", "path", "pipe:vqx"},
                                      {"site/3", "connect", "5"},
                                      {"site/4", "alias", "bez ścieżki"},
                                      {"site/5", "path", "demo:"},
                                      {"site/5", "alias", ""},
                                      {"site/5", "connect", "2"}});
    // The states are copied out while the dialog is up and judged after DoModal. Edit is expected
    // to be disabled because no row has been selected yet.
    struct shown {
        bool local, service, in_client, setup, edit;
    } seen{};
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
        seen = {d.Control<QCheckBox>(M::IDC_LOCAL)->isChecked(), d.Control<QRadioButton>(M::IDC_LOCAL_SERVICE)->isChecked(),
                d.Control<QRadioButton>(M::IDC_LOCAL_IN_CLIENT)->isChecked(), d.Control<QPushButton>(M::IDC_LOCAL_SETUP)->isEnabled(),
                d.Control<QPushButton>(M::IDC_EDIT)->isEnabled()};
    }).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_TRUE(seen.local && seen.service && !seen.in_client && seen.setup && !seen.edit);
    struct row_case {
        const char *section, *server, *connection;
    };
    // A missing alias (3) and an empty one (5) both give the unknown-name text. For the mode, 1
    // and 2 have their own words and the out-of-range 5 becomes "?".
    const row_case rows[] = {
        {"2", "Hala", "Automatyczne"},
        {"3", "< nazwa nieznana >", "?"},
        {"5", "< nazwa nieznana >", "Tymczasowe"},
    };
    ASSERT_EQ(dialog.RowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].section);
        EXPECT_EQ(dialog.RowSection(i), QString::fromUtf8(rows[i].section));
        EXPECT_EQ(dialog.RowText(i, 0), QString::fromUtf8(rows[i].server));
        EXPECT_FALSE(dialog.RowText(i, 1).isEmpty());
        EXPECT_EQ(dialog.RowText(i, 2), QString::fromUtf8(rows[i].connection));
    }
    // None of the rows has mode 0, so its text is asked for directly.
    EXPECT_EQ(M::ConnectText(0), QStringLiteral("Ręczne"));
}

// The client configuration file through a run that edits every server without a change: the
// server sections come back the same (remembered digests behind their placeholders), and the
// file is replaced whole and private.
TEST(SiteManagerDialog, AnUnchangedRunGivesTheSameServerSections)
{
    vqx_test::temp_dir home("sitemgr-");
    const std::string file = (home.path() / "vqxc.cfg").string();
    const std::string digest = MakePasswordHash("haslo");
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file.c_str(), false), 0);
        mgr_fill(c.Tree(), {{"site/1", "path", "local_internal:"},
                            {"site/1", "connect", "1"},
                            {"site/1", "login", "adm"},
                            {"site/1", "password", digest.c_str()},
                            {"site/1", "name", "Lokalny"},
                            {"site/7", "path", "proxy:relay.example/hala/tajne"},
                            {"site/7", "alias", "Hala"},
                            {"site/7", "connect", "2"},
                            {"site/7", "login", "ola"},
                            {"site/7", "password", digest.c_str()},
                            {"site/9", "path", "inet:tcp/10.0.0.5/3000"},
                            {"site/9", "connect", "0"},
                            {"zt432", "scale-res", "3"}});
        ASSERT_EQ(c.Save(true), 0);
    }
    // The reference is read back from the saved file rather than taken from the rows above, so
    // both sides of the later comparison have gone through the same save and load.
    CClientConfig before;
    ASSERT_EQ(before.Load(file.c_str(), false), 0);
    // A file others could read (left by an older program) and the file as it was opened.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    struct stat old_st {};
    ASSERT_EQ(stat(file.c_str(), &old_st), 0);

    CClientConfig config;
    ASSERT_EQ(config.Load(file.c_str(), false), 0);
    CSiteList sites;
    M dialog(&sites);
    // The dialog edits its own tree. Nothing reaches the client configuration until the tree is
    // copied back after OK, and nothing reaches the file until Save.
    ASSERT_EQ(cfg_copy(dialog.Config().Tree(), config.Tree()), 0);
    // Each row opened and confirmed as it is; then the local server's own dialog.
    std::vector<vqxw::dialog_script::run> runs;
    vqxw::dialog_script::run manager;
    // The local server is not a row, so rows 0 and 1 are "site/7" and "site/9".
    for (int row = 0; row < 2; ++row)
        manager.look([row](vqxw::dialog &d) { static_cast<M &>(d).SelectRow(row); }).press(M::IDC_EDIT);
    manager.press(M::IDC_LOCAL_SETUP).press(vqxw::IDOK);
    vqxw::dialog_script::run confirm;
    confirm.press(vqxw::IDOK);
    // Runs are handed out in the order in which dialogs open: the list takes the first, then the
    // two Edit presses and the local setup take one confirm each while the list is still open. A
    // run left over would mean that one of those three never opened.
    vqxw::dialog_script script{manager, confirm, confirm, confirm};
    vqxw::message_box_script boxes;
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_EQ(cfg_copy(config.Tree(), dialog.Config().Tree()), 0);
    ASSERT_EQ(config.Save(true), 0);

    CClientConfig after;
    ASSERT_EQ(after.Load(file.c_str(), false), 0);
    EXPECT_EQ(mgr_sites_difference(before.Tree(), after.Tree()), "");
    EXPECT_STREQ(cfg_get_value_at(after.Tree(), "zt432", "scale-res"), "3");
    // Written atomically: a new file put in the old one's place (a reader sees the old text or
    // the new one, never a part), private to its owner, with nothing left beside it.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(st.st_ino, old_st.st_ino);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(home.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vqxc.cfg"});
}

TEST(SiteManagerDialog, AddEditAndDeleteChangeOnlyTheirSection)
{
    const std::string digest = MakePasswordHash("haslo");
    CSiteList sites;
    M dialog(&sites);
    mgr_fill(dialog.Config().Tree(), {{"site/5", "path", "pipe:stary"}, {"site/5", "login", "samotny"},
                                      {"site/6", "path", "pipe:usuwany"}});
    vqxw::dialog_script::run manager;
    manager.press(M::IDC_ADD) // a remembered login
        .press(M::IDC_ADD)    // an address too long for the file
        .look([](vqxw::dialog &d) { static_cast<M &>(d).SelectRow(0); })
        .press(M::IDC_EDIT) // the lone login goes
        .look([](vqxw::dialog &d) { static_cast<M &>(d).SelectRow(1); })
        .press(M::IDC_DELETE)
        .press(vqxw::IDOK);
    // The host and port are typed in one field, joined by a colon; the saved path has them as
    // separate parts after "inet:tcp/". The start-up choice is stored as connect "1".
    vqxw::dialog_script::run add;
    add.check(C::IDC_KIND_TCP, true).fill(C::IDC_HOST, QStringLiteral("10.0.0.5:3000")).check(C::IDC_REMEMBER, true)
        .fill(C::IDC_LOGIN, QStringLiteral("adm")).fill(C::IDC_PASSWORD, QStringLiteral("haslo")).check(C::IDC_AT_START, true)
        .press(vqxw::IDOK);
    vqxw::dialog_script::run too_long;
    // The 600 characters are refused only after this dialog has been confirmed: a message box
    // appears and the list goes on without a new section.
    too_long.check(C::IDC_KIND_OTHER, true).fill(C::IDC_OTHER, QString(600, QLatin1Char('x'))).press(vqxw::IDOK);
    bool asked_first = false;
    vqxw::dialog_script::run edit;
    // "site/5" has a login but no password, which the dialog treats as not remembered: it opens
    // with the ask choice set, and a plain OK then drops the login and writes connect "0".
    edit.look([&](vqxw::dialog &d) { asked_first = d.Control<QRadioButton>(C::IDC_ASK)->isChecked(); }).press(vqxw::IDOK);
    // The order must match the presses in the manager run: first Add, second Add, Edit. Delete
    // opens no dialog of this kind, only a message box.
    vqxw::dialog_script script{manager, add, too_long, edit};
    vqxw::message_box_script boxes{vqxw::IDYES};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(script.left(), 0u);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    // Just the first 20 characters are compared, so the rest of the shown text may differ from the
    // stored string.
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG).left(20)));
    EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_SITE_MANAGER_DELETE_ASK));

    CConfigTree &t = dialog.Config();
    const std::string added = mgr_section_of(t, "inet:tcp/10.0.0.5/3000");
    ASSERT_FALSE(added.empty());
    EXPECT_STREQ(mgr_value(t, added, "connect"), "1");
    EXPECT_STREQ(mgr_value(t, added, "login"), "adm");
    EXPECT_EQ(std::string(mgr_value(t, added, "password")), digest);
    // The refused path made no section; the edited one lost its lone login; one was deleted.
    cfg_iter_t it;
    ASSERT_TRUE(cfg_children_begin(t.Tree(), "site", &it));
    int sections = 0;
    while (cfg_iter_next_item(&it) != nullptr)
        ++sections;
    // Two sections at the start, one added, none from the refused path and one deleted: 2 + 1 + 0
    // - 1 = 2.
    EXPECT_EQ(sections, 2);
    EXPECT_TRUE(asked_first);
    EXPECT_EQ(mgr_value(t, "site/5", "login"), nullptr);
    EXPECT_STREQ(mgr_value(t, "site/5", "connect"), "0");
    EXPECT_EQ(cfg_find_node(t.Tree(), nullptr, "site/6"), nullptr);
}

TEST(SiteManagerDialog, TheLocalServerIsOneSectionOfTheChosenKind)
{
    const std::string digest = MakePasswordHash("haslo");
    struct local_case {
        const char *name;
        // The dialog opens with the local box ticked and the service chosen, so each press of the
        // box toggles it: one press clears it, two tick it again.
        std::vector<unsigned> presses; // check boxes and radios clicked, in order
        int service, in_client;        // sections after OK
        bool refused;                  // message 291
        bool login_kept;
    };
    // Clearing the box forgets the kind along with the section. Ticking it again therefore needs a
    // radio as well, or OK is refused; the service chosen anew starts as a fresh section, while a
    // direct switch of kind converts the old one.
    const local_case cases[] = {
        {"service to the client keeps the login", {M::IDC_LOCAL_IN_CLIENT}, 0, 1, false, true},
        {"cleared removes it", {M::IDC_LOCAL}, 0, 0, false, false},
        {"set again without a kind", {M::IDC_LOCAL, M::IDC_LOCAL}, 0, 0, true, false},
        {"set again as the service", {M::IDC_LOCAL, M::IDC_LOCAL, M::IDC_LOCAL_SERVICE}, 1, 0, false, false},
    };
    for (const local_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteList sites;
        M dialog(&sites);
        mgr_fill(dialog.Config().Tree(), {{"site/1", "path", "local:"},
                                          {"site/1", "login", "adm"},
                                          {"site/1", "password", digest.c_str()},
                                          {"site/1", "connect", "0"},
                                          {"site/2", "path", "pipe:inny"}});
        vqxw::dialog_script::run user;
        for (unsigned id : c.presses)
            user.press(id);
        // Cancel matters only where OK was refused: it closes the dialog that stayed open and
        // makes the result IDCANCEL. After an accepted OK the dialog is already gone and the step
        // is not reached.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const int result = dialog.DoModal();
        EXPECT_EQ(result, c.refused ? vqxw::IDCANCEL : vqxw::IDOK);
        EXPECT_EQ(boxes.boxes().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_MANAGER_NO_LOCAL_KIND));
            continue;
        }
        CConfigTree &t = dialog.Config();
        EXPECT_EQ(mgr_count_path(t, "local:"), c.service);
        EXPECT_EQ(mgr_count_path(t, "local_internal:"), c.in_client);
        // The remote server must come through each change of the local one.
        EXPECT_EQ(mgr_count_path(t, "pipe:inny"), 1);
        if (c.in_client == 1) {
            const std::string s = mgr_section_of(t, "local_internal:");
            // The section started with connect "0"; the move into the client turns it into "1",
            // while the login and the digest are carried over.
            EXPECT_STREQ(mgr_value(t, s, "connect"), "1");
            EXPECT_EQ(mgr_value(t, s, "login") != nullptr && std::string(mgr_value(t, s, "password")) == digest, c.login_kept);
        }
    }
}

TEST(SiteManagerDialog, TheLocalServersOwnDialogSetsItsModeAndLogin)
{
    CSiteList sites;
    M dialog(&sites);
    // "site/1" comes first but has no path, so it must not be mistaken for the local server. The
    // last check confirms that the setup dialog wrote no connect value there.
    mgr_fill(dialog.Config().Tree(), {{"site/1", "alias", "bez ścieżki"}, {"site/2", "path", "local_internal:"},
                                      {"site/2", "connect", "1"}});
    vqxw::dialog_script::run manager;
    manager.press(M::IDC_LOCAL_SETUP).press(vqxw::IDOK);
    vqxw::dialog_script::run setup;
    // The local server starts as automatic, connect "1"; the manual choice has to bring it to "0"
    // while the same OK stores the login and the digest of the password.
    mgr_remember_login(setup).check(CDialogConfigSiteConnectionSetup::IDC_MANUAL, true).press(vqxw::IDOK);
    vqxw::dialog_script script{manager, setup};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 2u);
    // Finished dialogs are listed in the order in which they end, not in which they open: the
    // setup dialog closes while the list is still up, so it has index 0 and the list index 1.
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigSiteConnectionSetup::IDD);
    CConfigTree &t = dialog.Config();
    EXPECT_STREQ(mgr_value(t, "site/2", "connect"), "0");
    EXPECT_STREQ(mgr_value(t, "site/2", "login"), "adm");
    EXPECT_EQ(std::string(mgr_value(t, "site/2", "password")), MakePasswordHash("haslo"));
    EXPECT_EQ(mgr_value(t, "site/1", "connect"), nullptr);
}

// The local server chosen in the list reaches the site list: the service is started through the
// local service's runner (a scripted one), then the server inside the client replaces it, the
// service is stopped again and the engine runs in this process with the remembered login.
namespace {

// Both calls go through the real CLocalService, and only the launching underneath is scripted, so
// a test can compare the recorded launches with the service's own start and stop commands.
class sitemgr_local_host : public sitelist_host {
public:
    sitemgr_local_host() : service(&runner, "/opt/vqx/bin") {}
    bool IsHostRunning() override { return service.IsHostRunning(); }
    bool StartLocalService() override { return service.StartLocalService(); }
    // Declared before the service, which is built with a pointer to it: members are constructed in
    // this order and destroyed in reverse, so the runner outlives its user.
    fake_service_runner runner;
    CLocalService service;
};

// One run of the list on a copy of the configuration: the kind chosen, then OK.
bool sitemgr_choose(CSiteList &list, CClientConfig &config, unsigned kind_radio)
{
    CDialogConfigSiteManager dialog(&list);
    // EXPECT_EQ is used because ASSERT_EQ returns without a value and would not compile in a
    // function returning bool.
    EXPECT_EQ(cfg_copy(dialog.Config().Tree(), config.Tree()), 0);
    vqxw::dialog_script::run user;
    // The local box is set to ticked whatever its state, since a press would clear it on the
    // second use, when the configuration already has a local server.
    user.check(M::IDC_LOCAL, true).press(kind_radio).press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    // This is the step that acts: loading the edited tree lets the list start or stop the service
    // and bring the configuration in line. A cancelled dialog returns earlier and leaves both
    // alone.
    return list.LoadSites(dialog.Config().Tree(), false);
}

} // namespace

TEST(SiteManagerDialog, TheLocalEntriesStartTheServiceOrTheEngineInTheClient)
{
    sitemgr_local_host host;
    // The engine library has to be named before the switch to the in-client server further down,
    // which is when the engine is needed in this process.
    vqxc_engine_library_set((std::filesystem::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
    {
        // This is the engine's own configuration, separate from the client's. Its user has the
        // same login and password as the setup dialog remembers later, so the connect inside the
        // client can log in without a question.
        cfg_node_t engine;
        cfg_init(&engine);
        cfg_set_string_at(&engine, "site", "name", "Szklarnia");
        cfg_set_string_at(&engine, "user/1", "login", "adm");
        cfg_set_string_at(&engine, "user/1", "rights", "a");
        cfg_set_string_at(&engine, "user/1", "password", MakePasswordHash("haslo").c_str());
        cfg_set_int_at(&engine, "access", "local_port", 0);
        ASSERT_EQ(cfg_save(&engine, host.paths[VQXS_PATH_CONFIG].c_str()), 0);
        cfg_destroy(&engine);
    }
    vqx_test::temp_dir home("sitemgr-local-");
    CClientConfig config;
    ASSERT_EQ(config.Load((home.path() / "vqxc.cfg").string().c_str(), false), 0);
    CSiteList list;
    list.SetHost(&host);
    list.SetConfig(&config);
    // Stopping goes through the same scripted runner as starting, so the stop command ends up in
    // the launches checked below.
    list.stop_service = [&](bool show_error, int *launch_error) {
        return host.service.StopLocalService(show_error, launch_error);
    };
    // The progress dialog of the connects runs over the host's window.
    SetProgressFrameLink({[&host] { return &host.window; }, [](bool) {}, [] {}});
    // A guard rather than a plain call at the end, because a failed ASSERT leaves the test early.
    // It is declared after the host and so runs before the host is destroyed, while the link still
    // refers to its window.
    struct unlink_frame {
        ~unlink_frame() { SetProgressFrameLink({}); }
    } unlink;
    vqxw::message_box_script boxes;
    ASSERT_TRUE(list.Init());

    // The service: started through the runner; its site is the list's local one.
    ASSERT_TRUE(sitemgr_choose(list, config, M::IDC_LOCAL_SERVICE));
    ASSERT_FALSE(host.runner.launches.empty());
    EXPECT_EQ(host.runner.launches.front(), host.service.StartCommand());
    EXPECT_EQ(sitelist_paths(config.Tree()), (std::vector<std::string>{"local:"}));
    ASSERT_NE(list.FindLocal(true), nullptr);
    EXPECT_FALSE(list.FindLocal(true)->IsInProcess());

    // The list's own dialog remembers the login of the local server.
    {
        CDialogConfigSiteManager dialog(&list);
        ASSERT_EQ(cfg_copy(dialog.Config().Tree(), config.Tree()), 0);
        vqxw::dialog_script::run manager;
        manager.press(M::IDC_LOCAL_SETUP).press(vqxw::IDOK);
        vqxw::dialog_script::run setup;
        mgr_remember_login(setup).press(vqxw::IDOK);
        vqxw::dialog_script script{manager, setup};
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        // The login goes into the client configuration only; the list is not reloaded here. The
        // next choice starts from this configuration and so carries the login into the converted
        // section.
        ASSERT_EQ(cfg_copy(config.Tree(), dialog.Config().Tree()), 0);
    }

    // The server inside the client: the service is stopped, the engine runs here with the
    // login the conversion kept.
    const size_t launched = host.runner.launches.size();
    ASSERT_TRUE(sitemgr_choose(list, config, M::IDC_LOCAL_IN_CLIENT));
    ASSERT_GT(host.runner.launches.size(), launched);
    EXPECT_EQ(host.runner.launches[launched], host.service.StopCommand());
    EXPECT_EQ(sitelist_paths(config.Tree()), (std::vector<std::string>{"local_internal:"}));
    CSite *local = list.FindLocal(false);
    ASSERT_NE(local, nullptr);
    // The test has no event loop of its own running, so each poll delivers the pending Qt events
    // before it looks at the connection.
    EXPECT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return local->IsConnected(true);
    }));
    // The client's configuration does not hold this name; it can only have come from the engine's,
    // which shows that the connection reached the engine.
    EXPECT_EQ(local->GetName(), QStringLiteral("Szklarnia"));
    // The connection is closed before the library setting is put back, so that the engine is no
    // longer in use by then.
    list.DisconnectAll();
    vqxc_engine_library_set(nullptr);
}
