// Variable links and display names against a real server: vqxdnt as a child on loopback ports
// chosen free, with two user variables (one with an alias) in its configuration.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/inprocess.h"
#include "client/site_tables.h"
#include "common/cfg.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "site/site_documents.h"
#include "site/vars_grid.h"
#include "site/view_vars.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"
#include "controls/value_cell.h"
#include "controls/profile_view.h"
#include <QLineEdit>
#include "ui/message.h"
#include "ui/message_box.h"
#include "site_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The main window: a lost site is disconnected at once, as the main frame does.
class ctlvar_window : public vqxw::window<QWidget> {
  public:
    // The lost site arrives as a pointer in lparam. The count goes up before Disconnect, but
    // ctlvar_wait looks at it after processEvents has returned, so a test that waits for lost > 0
    // goes on once this handler has finished.
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override {
        if (msg == vqxw::WM_SITE_LOST) {
            lost++;
            reinterpret_cast<CSite *>(lparam)->Disconnect(true);
        }
        return 0;
    }
    int lost = 0;
};

class ctlvar_host : public site_test_host {
  public:
    ctlvar_host() : site_test_host("ctlvar-home-") {}
    QWidget *MainWindow() override { return &window; }
    // Refuses and leaves the answer untouched until a fixture sets answer_login. Sites made by
    // AddSite must therefore connect with the login and digest given to Init; the in-process
    // fixture sets the flag and relies on this answer.
    bool AskLogin(const QString &, site_login_t *answer) override {
        if (!answer_login) return false;
        answer->login = QStringLiteral("adm");
        answer->password = QStringLiteral("haslo");
        return true;
    }
    bool answer_login = false;
    // Reports success without writing anything, so no site list of a test reaches the disk through
    // here.
    bool SaveSites() override { return true; }
    ctlvar_window window;
};

// A site list whose sites are the test's.
class ctlvar_list : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return sites; }
    std::vector<CSite *> sites;
};

// Delivers pending Qt events before each look at the condition. The site's messages are handled on
// this thread, so a wait that only slept would keep them from arriving.
bool ctlvar_wait(const std::function<bool()> &cond) {
    return vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return cond();
    });
}

// Limits -100.0 and 100.0 °C, initial value 21.5 (flags: invalid marker and initial value).
const char kCtlVarInfo[] = "x3.1|\xC2\xB0" "C|888.8|6|4|fc18|03e8|7fff|00d7|12";

// Fixture of a real server and a per-test host, site list and sites. Derived fixtures inherit the
// suite set-up too, so each of their suites starts its own child and deletes it at the end. Within
// one suite the server keeps what a test wrote: the test that expects the initial 21.5 stands
// before those that write, and later ones write their value first.
class CtlVarLinkEngine : public ::testing::Test {
  protected:
    // Each row is section, key and value, and the in-process fixture copies the same rows into its
    // own configuration by these three positions. The entry var/1 ties the alias to
    // user/out:heater through the name, so both spellings must stay equal.
    static vqxc_test::server_options options() {
        vqxc_test::server_options o;
        // The limits and the initial value in kCtlVarInfo are 16-bit hex numbers in tenths: fc18
        // is -1000, shown as -100.0, 03e8 is 1000, shown as 100.0, and 00d7 is 215, shown as 21.5.
        o.rows = {{"user_var/1", "name", "user/nastawa"},
                  {"user_var/1", "info", kCtlVarInfo},
                  {"user_var/1", "type", "1"},
                  {"user_var/2", "name", "user/out:heater"},
                  {"user_var/2", "info", "b1||8|0|4|00|01|ff|00|8"},
                  {"user_var/2", "type", "1"},
                  {"var/1", "name", "user/out:heater"},
                  {"var/1", "alias", "Grzalka"}};
        return o;
    }
    static void SetUpTestSuite() { server_ = new vqxc_test::server_child(options()); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // Installs process-wide hooks that point into this fixture object, so TearDown has to take
    // each of them back before the object goes.
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->output();
        SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
        VarNamesSetSiteList(&list_);
        // The client configuration is shared by all tests in the process. The unit and separator
        // are saved here because tests change the unit freely, and the separator is fixed to a
        // point so that expected texts such as "21.5" hold under any setting.
        CClientConfig *cfg = GetClientConfig();
        saved_temp_ = cfg->m_tempUnit;
        saved_sep_ = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator('.');
    }
    // Sites are disconnected and destroyed first, while the host, the name list and the frame link
    // they may call on are still installed.
    void TearDown() override {
        for (auto &s : sites_)
            if (s->IsConnected(true)) s->Disconnect(false);
        sites_.clear();
        VarNamesSetSiteList(nullptr);
        SetProgressFrameLink({});
        GetClientConfig()->m_tempUnit = saved_temp_;
        GetClientConfig()->SetDecimalSeparator(saved_sep_);
    }
    // A site of the list; connected to the child as the administrator when path is given.
    CSite *AddSite(const char *name, const char *alias, const std::string &path) {
        auto s = std::make_unique<CSite>();
        s->SetHost(&host_);
        // Ids count from 1 in the order of adding: the first site gets 1, the second 2. The id is
        // taken before the push_back that changes the size.
        s->SetId(static_cast<uint32_t>(sites_.size() + 1));
        const std::string digest = vqxc_test::password_digest("haslo");
        // An empty path still needs a valid address for Init, so a loopback one stands in; the
        // site is then configured but never connected here. EXPECT is used since ASSERT cannot
        // return from a function with a result.
        EXPECT_TRUE(s->Init(name, alias, path.empty() ? "inet:tcp/127.0.0.1/1" : path.c_str(),
                            "adm", digest.c_str(), SITE_CONNECT_MANUAL, false));
        // The raw pointer is taken before the move. sites_ owns the site, while list_ and the
        // caller only borrow it until TearDown.
        CSite *site = s.get();
        sites_.push_back(std::move(s));
        list_.sites.push_back(site);
        if (!path.empty()) {
            EXPECT_TRUE(site->Connect(false)) << BoxTexts();
            site->channel()->restart_wait_ms = 0;
            // A successful Connect is not taken to mean that the variable table has arrived.
            // Waiting for a known variable lets the caller bind links at once.
            EXPECT_TRUE(ctlvar_wait([&] { return HasVariable(site, "user/nastawa"); }));
        }
        return site;
    }
    // Joins the texts of the message boxes raised so far, to explain a failed connection in the
    // test's output.
    std::string BoxTexts() const {
        std::string out;
        for (const auto &b : boxes_.boxes()) out += b.text.toStdString() + "|";
        return out;
    }
    // False covers no table yet, a lock not granted and an unknown name alike, which suits
    // polling. The found pointer is compared under the lock and never leaves it.
    static bool HasVariable(CSite *site, const char *name) {
        vqxc_vars_t *vars = site->GetVariables();
        if (vars == nullptr || !LockSiteVariables(vars)) return false;
        bool found = vqxc_vars_find(vars, name) != nullptr;
        UnlockSiteVariables(vars);
        return found;
    }
    // "(none)" remains both when the lock is refused and when GetValueText puts nothing into the
    // string, so a case can expect it for a variable without a reading.
    static std::string Text(CVarLink &link, bool converted, bool with_unit) {
        std::string out = "(none)";
        if (link.LockVariables()) {
            link.GetValueText(converted, with_unit, out);
            link.UnlockVariables();
        }
        return out;
    }

    static inline vqxc_test::server_child *server_ = nullptr;
    vqxw::message_box_script boxes_;
    ctlvar_host host_;
    ctlvar_list list_;
    // Declared after host_ and list_, so it is destroyed before them; each site was given a
    // pointer to host_.
    std::vector<std::unique_ptr<CSite>> sites_;
    int32_t saved_temp_ = 0;
    char saved_sep_ = 0;
};

} // namespace

TEST(CtlVarNames, AliasMapResolvesKeysAndLastParts) {
    // Pins the number of entries, so adding or removing an alias needs a change here as well.
    EXPECT_EQ(VarAliasTableSize(), 96u);
    struct Case {
        const char *name;
        const char *text;
    };
    // A whole name may be a key, otherwise the part after the last slash is looked up:
    // server/out:heater becomes server/wy:grzanie, but out:heater/x stays because x is no key.
    // Numbers after # are carried over, as 3 in "T PSYCH#3 dry". Unknown and empty names come back
    // unchanged.
    const Case cases[] = {
        {"user_event", "Zmiany ustawień"},
        {"Wyslane SMS", "Wysłane SMS"},
        {"Dostęp lokalny", "Dostęp lokalny"},
        {"server/out:heater", "server/wy:grzanie"},
        {"T PSYCH#3 dry", "T PSYCH#3 suchy"},
        {"Dev1/compost temp COMP#6", "Dev1/T podłoża #6"},
        {"ANEM#4 temp", "T anemometru ANEM#4"},
        {"a/b", "a/b"},
        {"out:heater/x", "out:heater/x"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ResolveVariableAlias(c.name), c.text) << c.name;
        // The second look-up comes from what the first remembered.
        EXPECT_EQ(ResolveVariableAlias(c.name), c.text) << c.name;
    }
}

TEST(CtlVarNames, RecordNamesDropTheirOriginPrefix) {
    vqxc::var_group inputs;
    inputs.name = "Inputs";
    struct Case {
        const char *name;
        uint8_t kind;
        bool grouped;
        const char *alias;
        const char *short_name;
        const char *local_name;
    };
    // The prefix removed depends on the kind: user/ for 1, alarm/ for 3, server/ for 5. It must
    // match up to the slash, so userx/a stays whole. A group name is kept, as in Inputs/x, and an
    // alias replaces the name before the prefix is cut: user/Kociol gives Kociol.
    const Case cases[] = {
        // No device of that id on a site without a configuration: nothing is removed.
        {"Dev1/Inputs/T1", 0, true, "", "Dev1/Inputs/T1", "Dev1/Inputs/T1"},
        {"user/nastawa", 1, false, "", "nastawa", "nastawa"},
        {"user/Inputs/x", 1, true, "", "Inputs/x", "Inputs/x"},
        {"alarm/global", 3, false, "", "global", "global"},
        {"server/out:heater", 5, false, "", "wy:grzanie", "wy:grzanie"},
        {"userx/a", 1, false, "", "userx/a", "userx/a"},
        {"other/a", 2, false, "", "other/a", "other/a"},
        {"user/x", 1, false, "user/Kociol", "Kociol", "Kociol"},
    };
    for (const Case &c : cases) {
        vqxc::var_entry var;
        var.name = c.name;
        var.status = c.kind;
        var.alias = c.alias;
        // The entry only borrows the group, so inputs must outlive every entry that points to it.
        var.group = c.grouped ? &inputs : nullptr;
        std::string out;
        GetVarRecordShortName(&var, out, nullptr);
        EXPECT_EQ(out, c.short_name) << c.name;
        GetVarRecordLocalName(&var, out, nullptr);
        EXPECT_EQ(out, c.local_name) << c.name;
    }
    vqxc::var_entry var;
    EXPECT_EQ(GetVarGroupName(&var), nullptr);
    var.group = &inputs;
    EXPECT_STREQ(GetVarGroupName(&var), "Inputs");
    // Kind 2 passes the first check by itself but needs the flag for the second.
    var.status = 2;
    EXPECT_TRUE(IsVarKind1Or2(&var));
    EXPECT_FALSE(IsVarKind1OrFlagged(&var));
    var.flag = true;
    EXPECT_TRUE(IsVarKind1OrFlagged(&var));
}

TEST_F(CtlVarLinkEngine, LinkReadsInThePreferredUnitAndNamesFollowTheSiteCount) {
    CSite *site = AddSite("Zaklad", "Kotlownia", server_->local_path());
    ASSERT_TRUE(site->IsConnected());
    // The site takes the server's name and alias once connected.
    const std::string name = site->GetName().toStdString();
    const std::string shown = site->GetDisplayName().toStdString();
    // With equal names the checks below could not tell whether the name or the display name was
    // put in front.
    ASSERT_NE(name, shown);
    CVarLink link;
    // Links are bound by the site's name, not by its display name.
    link.SetName(&list_, (name + "/user/nastawa").c_str());
    EXPECT_EQ(link.GetSite(), site);
    EXPECT_TRUE(link.IsAvailable());
    EXPECT_EQ(link.GetVarName(), "user/nastawa");
    EXPECT_EQ(link.GetSiteName(), name);

    GetClientConfig()->m_tempUnit = 0;
    // The literal is split before the C because a hex escape takes every hex digit that follows,
    // and C is one.
    EXPECT_EQ(Text(link, true, true), "21.5 \xC2\xB0" "C");
    GetClientConfig()->m_tempUnit = 3; // °F
    // 21.5 °C times 1.8 is 38.7, plus 32 gives 70.7 °F. Without conversion the next check gets the
    // server's own unit back.
    EXPECT_EQ(Text(link, true, true), "70.7 \xC2\xB0" "F");
    EXPECT_EQ(Text(link, false, true), "21.5 \xC2\xB0" "C");
    EXPECT_EQ(Text(link, true, false), "70.7");
    // The unit and the value are read under one lock, so they belong to the same state of the
    // table. GetUnit follows the preferred unit and GetRawUnit the server's.
    ASSERT_TRUE(link.LockVariables());
    EXPECT_STREQ(link.GetUnit(), "\xC2\xB0" "F");
    EXPECT_STREQ(link.GetRawUnit(), "\xC2\xB0" "C");
    double value = 0;
    // Starts at a value no variable has, so the check for 1 shows that GetValue really filled it
    // in.
    int decimals = -1;
    EXPECT_TRUE(link.GetValue(&value, &decimals));
    EXPECT_NEAR(value, 70.7, 0.001);
    EXPECT_EQ(decimals, 1);
    link.UnlockVariables();

    // One site: no site prefix; the alias only when asked for.
    std::string out;
    GetFullVarDisplayName((name + "/user/nastawa").c_str(), out, false, true);
    EXPECT_EQ(out, "user/nastawa");
    GetFullVarDisplayName((name + "/user/out:heater").c_str(), out, false, true);
    EXPECT_EQ(out, "user/wy:grzanie");
    GetFullVarDisplayName((name + "/user/out:heater").c_str(), out, true, false);
    EXPECT_EQ(out, "Grzalka");
    // Together with the alias, the last argument puts the site in front even when there is one
    // site. Without the alias, as in the first two calls, it does so from the second site on.
    GetFullVarDisplayName((name + "/user/out:heater").c_str(), out, true, true);
    EXPECT_EQ(out, shown + "/Grzalka");
    // A name of no configured site goes through the alias map alone.
    GetFullVarDisplayName("Inny/out:heater", out, false, true);
    EXPECT_EQ(out, "Inny/wy:grzanie");

    // A second site configured (not connected): the site's display name comes first.
    AddSite("Biuro", "", "");
    // The number of sites in the list decides, not how many are connected: the call that gave
    // "user/nastawa" before now gets the prefix.
    GetFullVarDisplayName((name + "/user/nastawa").c_str(), out, false, true);
    EXPECT_EQ(out, shown + "/user/nastawa");
    CVarLink two;
    two.SetName(&list_, (name + "/user/out:heater").c_str());
    EXPECT_EQ(two.GetDisplayName(true), shown + "/user/wy:grzanie");
    // Without the site the link gives the plain variable name, not even passed through the alias
    // map.
    EXPECT_EQ(two.GetDisplayName(false), "user/out:heater");
    EXPECT_EQ(two.GetDisplayNameWithAlias(), shown + "/Grzalka");
    ASSERT_TRUE(LockSiteVariables(site->GetVariables()));
    // The entry belongs to the site's table and may be used only until the unlock below.
    const vqxc::var_entry *heater = vqxc_vars_find(site->GetVariables(), "user/out:heater");
    ASSERT_NE(heater, nullptr);
    GetVarRecordDisplayName(heater, out, true);
    EXPECT_EQ(out, shown + "/Grzalka");
    GetVarRecordDisplayName(heater, out, false);
    EXPECT_EQ(out, "Grzalka");
    EXPECT_TRUE(IsVarKind1Or2(heater));
    UnlockSiteVariables(site->GetVariables());

    // A name without '/' names no site and binds nothing.
    CVarLink bare;
    bare.SetName(&list_, "nastawa");
    EXPECT_EQ(bare.GetSiteName(), "");
    EXPECT_EQ(bare.GetSite(), nullptr);
    EXPECT_FALSE(bare.IsAvailable());
    // Filled beforehand to show that a failed FormatValue leaves the caller's buffer alone.
    char buffer[FORMAT_BUFFER_SIZE] = "untouched";
    EXPECT_FALSE(bare.FormatValue(true, true, buffer));
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(CtlVarLinkEngine, SetValueClampsWritesAndWaitsForTheNewCounter) {
    CSite *site = AddSite("Zaklad", "", server_->local_path());
    const std::string name = site->GetName().toStdString();
    CVarLink link;
    link.SetName(&list_, (name + "/user/nastawa").c_str());
    ASSERT_TRUE(link.IsAvailable());
    struct Case {
        int16_t written;
        bool flag; // a user variable's flag: the value is a valid reading
        const char *shown;
    };
    // Tenths of °C: within the limits, above 100.0 and below -100.0, and one without a reading.
    const Case cases[] = {{123, true, "12.3"},
                          {5000, true, "100.0"},
                          {-32000, true, "-100.0"},
                          {77, false, "(none)"},
                          {-5, true, "-0.5"}};
    GetClientConfig()->m_tempUnit = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        // Must be read before the write, as the new counter is compared with it.
        uint32_t before = link.GetChangeCount();
        uint8_t cell[5] = {};
        // The raw value fills the first two bytes of the cell in the machine's byte order; the
        // others stay zero.
        memcpy(cell, &c.written, 2);
        ASSERT_TRUE(link.SetValue(cell, c.flag)) << server_->output();
        // Not up to date until the poll brings a change counter above the one written over.
        if (link.IsUpToDate()) {
            EXPECT_GT(link.GetChangeCount(), before);
        }
        ASSERT_TRUE(ctlvar_wait([&] { return link.IsUpToDate(); }));
        EXPECT_GT(link.GetChangeCount(), before);
        EXPECT_EQ(Text(link, false, false), c.shown);
    }
    // A link to a variable the server does not have writes nothing.
    CVarLink missing;
    missing.SetName(&list_, (name + "/user/brak").c_str());
    uint8_t cell[5] = {1};
    EXPECT_FALSE(missing.SetValue(cell, false));
    EXPECT_FALSE(missing.IsUpToDate());
}

TEST_F(CtlVarLinkEngine, DisplayNameWithAliasIsCachedForTheRun) {
    CSite *site = AddSite("Zaklad", "", server_->local_path());
    const std::string full = site->GetName().toStdString() + "/user/out:heater";
    std::string out;
    GetFullVarDisplayName(full.c_str(), out, true, false);
    EXPECT_EQ(out, "Grzalka");
    // The cache answers even when the server no longer can.
    site->Disconnect(false);
    // Same arguments as the call made while connected, which is what put the alias into the cache.
    GetFullVarDisplayName(full.c_str(), out, true, false);
    EXPECT_EQ(out, "Grzalka");
    // Without the alias the name needs just the alias map, so no connection is involved.
    GetFullVarDisplayName(full.c_str(), out, false, false);
    EXPECT_EQ(out, "user/wy:grzanie");
}

// A link re-binds after its site lost the server and connected again.
class CtlVarLinkReconnect : public CtlVarLinkEngine {};

TEST_F(CtlVarLinkReconnect, LinkRebindsAfterTheSiteReconnects) {
    // A server of its own, because this test stops it; the suite's child has to stay up.
    vqxc_test::server_child server(options());
    ASSERT_TRUE(server.running()) << server.output();
    CSite *site = AddSite("Zaklad", "", server.local_path());
    CVarLink link;
    link.SetName(&list_, (site->GetName().toStdString() + "/user/nastawa").c_str());
    ASSERT_TRUE(link.IsAvailable());
    GetClientConfig()->m_tempUnit = 0;
    EXPECT_EQ(Text(link, false, false), "21.5");

    server.stop();
    // The wait ends after the window has disconnected the site, so the link is checked against a
    // site that is down, not one about to notice.
    ASSERT_TRUE(ctlvar_wait([&] { return host_.window.lost > 0; }));
    EXPECT_FALSE(link.IsAvailable());
    EXPECT_FALSE(link.IsUpToDate());
    char buffer[FORMAT_BUFFER_SIZE];
    EXPECT_FALSE(link.FormatValue(false, false, buffer));

    // The site keeps the path it got in AddSite, so the restarted server has to answer at the same
    // one.
    ASSERT_TRUE(server.start()) << server.output();
    ASSERT_TRUE(site->Connect(false)) << server.output();
    ASSERT_TRUE(ctlvar_wait([&] { return HasVariable(site, "user/nastawa"); }));
    // SetName is not called again: the link finds the variable in the new table by itself. The
    // value is 21.5 as the restarted server reads its initial value and nothing was written.
    EXPECT_TRUE(link.IsUpToDate());
    EXPECT_TRUE(link.IsAvailable());
    EXPECT_EQ(Text(link, false, false), "21.5");
}

// The same link against the engine loaded into this process ("local_internal:").
class CtlVarLinkInProcess : public CtlVarLinkEngine {
  protected:
    void SetUp() override {
        // The base part comes first, since it installs the hooks and saves the settings that its
        // TearDown restores.
        CtlVarLinkEngine::SetUp();
        vqxc_engine_library_set(
            (std::filesystem::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
        cfg_node_t tree;
        cfg_init(&tree);
        const std::string digest = vqxc_test::password_digest("haslo");
        cfg_set_string_at(&tree, "site", "name", "Szklarnia");
        cfg_set_string_at(&tree, "user/1", "login", "adm");
        cfg_set_string_at(&tree, "user/1", "rights", "a");
        cfg_set_string_at(&tree, "user/1", "password", digest.c_str());
        cfg_set_int_at(&tree, "access", "local_port", 0);
        for (const auto &row : options().rows)
            cfg_set_string_at(&tree, row[0].c_str(), row[1].c_str(), row[2].c_str());
        // The configuration must be on disk before the test connects, as the engine reads it from
        // the host's path.
        cfg_save(&tree, host_.paths[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
        // The site is set up without a login, so the host's answer is used; its password must
        // match the digest stored for user/1.
        host_.answer_login = true;
    }
    void TearDown() override {
        // Disconnects and destroys the site before the library setting is dropped, as the site
        // runs on that engine.
        CtlVarLinkEngine::TearDown();
        vqxc_engine_library_set(nullptr);
    }
};

TEST_F(CtlVarLinkInProcess, LinkReadsAndWritesTheEngineInThisProcess) {
    auto s = std::make_unique<CSite>();
    s->SetHost(&host_);
    s->SetId(1);
    // AddSite does not fit here, as it passes a login and digest to Init and connects with false,
    // so the host would not be asked.
    ASSERT_TRUE(s->Init("Zaklad", "", VQXC_LOCAL_INTERNAL, "", "", SITE_CONNECT_MANUAL, false));
    CSite *site = s.get();
    sites_.push_back(std::move(s));
    list_.sites.push_back(site);
    ASSERT_TRUE(site->Connect(true)) << BoxTexts();
    ASSERT_TRUE(ctlvar_wait([&] { return HasVariable(site, "user/nastawa"); }));
    CVarLink link;
    link.SetName(&list_, (site->GetName().toStdString() + "/user/nastawa").c_str());
    ASSERT_TRUE(link.IsAvailable());
    GetClientConfig()->m_tempUnit = 3;
    EXPECT_EQ(Text(link, true, true), "70.7 \xC2\xB0" "F");
    const int16_t above = 2000;
    uint8_t cell[5] = {};
    memcpy(cell, &above, 2);
    // The cell holds tenths of the server's unit whatever unit is preferred. Although °F is set,
    // 2000 means 200.0 °C and is cut to 100.0; read as °F it would have come out near 93.3 °C.
    ASSERT_TRUE(link.SetValue(cell, true));
    ASSERT_TRUE(ctlvar_wait([&] { return link.IsUpToDate(); }));
    GetClientConfig()->m_tempUnit = 0;
    EXPECT_EQ(Text(link, true, true), "100.0 \xC2\xB0" "C");
}

// The variable views over the connected site: the value of one variable in the preferred unit
// with its name and profile record, and the variables view's row of it found by the filter.
namespace {
// Lets the free function below reach the list of the running test. It is set before the function
// is handed over and cleared after the function is withdrawn, and while it is null the function
// gives an empty list.
ctlvar_list *g_ctlvar_view_list = nullptr;
std::vector<CSite *> ctlvar_view_sites()
{
    return g_ctlvar_view_list != nullptr ? g_ctlvar_view_list->sites : std::vector<CSite *>();
}
} // namespace

TEST_F(CtlVarLinkEngine, VariableViewsShowTheSitesValues) {
    CSite *site = AddSite("Zaklad", "Kotlownia", server_->local_path());
    ASSERT_TRUE(site->IsConnected());
    g_ctlvar_view_list = &list_;
    SiteDocumentsSetSites(ctlvar_view_sites);
    GetClientConfig()->m_tempUnit = 0;
    const QString name = site->GetName();

    CDocVar doc;
    ASSERT_TRUE(doc.on_open_document(name + QStringLiteral("/user/nastawa")));
    // The value the server holds: what the test writes (other tests of the suite write too).
    const auto write = [&](int16_t raw) {
        uint8_t cell[5] = {};
        memcpy(cell, &raw, 2);
        return doc.Link().SetValue(cell, true) && ctlvar_wait([&] { return doc.Link().IsUpToDate(); });
    };
    ASSERT_TRUE(write(305));
    {
        CViewVar view(doc);
        view.OnInitialUpdate();
        EXPECT_EQ(view.NameCell()->State().Text(), " " + doc.Link().GetDisplayName(true));
        EXPECT_EQ(view.ValueCell()->State().Text(), "30.5 \xC2\xB0" "C");
        CProfileView::ProfileWnd record;
        // The message is handled before the call returns, so a record on the stack can be passed
        // by address.
        vqxw::send_message(&view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
        EXPECT_EQ(record.keep, 1);
        EXPECT_EQ(record.name, name.toStdString() + "/user/nastawa");
        // A new value shows at the next data change.
        ASSERT_TRUE(write(125));
        // Sent by hand, so the view is redrawn at a known moment instead of whenever a poll comes.
        vqxw::send_message(&view, vqxw::WM_DATA_CHANGED);
        EXPECT_EQ(view.ValueCell()->State().Text(), "12.5 \xC2\xB0" "C");
    }

    CDocVars list_doc;
    ASSERT_TRUE(list_doc.on_open_document(name + QStringLiteral("/Zmienne")));
    {
        CViewVars view(list_doc);
        view.OnInitialUpdate();
        EXPECT_EQ(view.windowTitle(), QStringLiteral("Zmienne"));
        CGridVarsCtrl &grid = *view.Grid();
        // A lower bound, because the server may list variables besides the two configured ones.
        EXPECT_GE(grid.Rows().size(), 2u);
        // Typed in lower case with blanks: only "nastawa" at the next tick.
        view.findChild<QLineEdit *>(QStringLiteral("id3615"))->setText(QStringLiteral(" NASTaw "));
        // Calls the timer handler directly, so the filter is applied without waiting for a real
        // tick.
        view.on_timer(CViewVars::kFilterTimer);
        // Has to stop the test on failure, because the next line dereferences the first row.
        ASSERT_EQ(grid.Rows().size(), 1u);
        const CGridVarsCtrl::row_t &row = grid.Rows().begin()->second;
        // 12.5 is what the last write of 125 left on the server; blanks around the number are
        // ignored.
        EXPECT_EQ(row.cells[1].trimmed(), QStringLiteral("12.5"));
        EXPECT_EQ(row.cells[2], QString::fromUtf8("\xC2\xB0" "C"));
        // Grouped by device, the user variables sit under their origin's row.
        ASSERT_EQ(grid.topLevelItemCount(), 1);
        EXPECT_EQ(grid.topLevelItem(0)->text(0), vqxw::load_string(vqxw::IDS_VARS_GRID_USER));
        CProfileView::ProfileWnd record;
        vqxw::send_message(&view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
        EXPECT_EQ(record.name, name.toStdString() + "/Zmienne");
    }
    SiteDocumentsSetSites(nullptr);
    g_ctlvar_view_list = nullptr;
}
