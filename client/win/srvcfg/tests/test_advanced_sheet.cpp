// The advanced server sheet and its web server and special settings pages: the pages of each
// mode (the other folders' pages when registered), pages made only when opened, OK behind the
// exclusive access; what the two pages show of the stored keys, what a confirmed page writes
// (only changed keys on the web page), and the refusals that keep the page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "srvcfg/advanced_sheet.h"
#include "srvcfg/config_pages.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/special_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/www_page.h"
#include "controls/controls_string_ids.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

// Plain C string pointers with no copy: the tables fill them from string literals, so the rows
// stay valid for as long as a test uses them.
struct adv_key_t {
    const char *section, *key, *value;
};

// A failed ASSERT_EQ returns from this helper only, not from the test that called it. The test is
// then marked failed but goes on with the keys stored so far.
void adv_fill(CSiteConfig &config, const std::vector<adv_key_t> &keys)
{
    for (const adv_key_t &k : keys)
        ASSERT_EQ(cfg_set_string_at(config.Tree(), k.section, k.key, k.value), 0);
}

std::string adv_value(CSiteConfig &config, const char *section, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), section, key);
    return v != nullptr ? v : "<none>";
}

// Every key of a section as "key=value;" in the order of the keys ("" when it has none).
std::string adv_section(CSiteConfig &config, const char *section)
{
    std::string out;
    cfg_iter_t it;
    // When there is nothing to walk the result is "", so the tests that expect "" assert that not
    // one key was written, not merely that the values are empty.
    if (!cfg_values_begin(config.Tree(), section, &it))
        return out;
    // A key without a value prints like one with an empty value, as "key=;". The order is the
    // tree's own, which the expected texts follow: enable, port, port_ssl, ssl.
    while (const auto *v = static_cast<const cfg_value_t *>(cfg_iter_next_item(&it)))
        out += std::string(v->key) + "=" + (v->value != nullptr ? v->value : "") + ";";
    return out;
}

// The names of the top sections, in order.
std::vector<std::string> adv_sections(CSiteConfig &config)
{
    // The null section name stands for the root, so the walk gives the top sections themselves and
    // not the children of one of them.
    std::vector<std::string> out;
    cfg_iter_t it;
    if (cfg_node_children_begin(config.Tree(), nullptr, &it))
        while (const char *name = cfg_iter_next(&it))
            out.emplace_back(name);
    return out;
}

// One page alone in a sheet, run by the user's steps: the sheet's result.
int adv_run_page(vqxw::property_page *page, run user)
{
    vqxw::property_sheet sheet(0, QStringLiteral("Test"));
    sheet.AddPage(page);
    // The steps are moved into the script, which has to exist before DoModal starts and last until
    // it returns, because the modal loop takes its user input from it.
    vqxw::dialog_script script{std::move(user)};
    return sheet.DoModal();
}

// A site as the link tells it (the sheet and pages never look inside it).
struct adv_fake_site_t {
    bool connected = true;
    // The answer the fake gives to a request for exclusive access; false plays a declined request.
    bool exclusive = true;
    // Counts the requests, so a test can also prove that no question was asked.
    int exclusive_asked = 0;
    // What the variables call returns, kept apart from the list itself, so "no table" can be
    // played while the list still has entries.
    bool has_variables = true;
    std::vector<srvcfg_variable_t> variables;
};

// Puts a fake site behind the site link and holds the configuration that the sheet tests share.
// config_ lives for a whole test, not for one row of its table, so a test whose rows write must
// reset the tree between them.
class SrvCfgAdvanced : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The link is global state and its lambdas capture this fixture, so TearDown has to
        // replace it before the fixture is gone. The CSite pointer they receive is ignored; the
        // answers come from site_.
        srvcfg_site_link_t link;
        link.connected = [this](CSite *) { return site_.connected; };
        link.request_exclusive = [this](CSite *, QWidget *) {
            ++site_.exclusive_asked;
            return site_.exclusive;
        };
        // The list is handed over even when the call returns false. A page that ignored the result
        // would then show all the variables, which the "no table" row of the list test would
        // notice.
        link.variables = [this](CSite *, std::vector<srvcfg_variable_t> *out) {
            *out = site_.variables;
            return site_.has_variables;
        };
        // The "~" marks captions that came through this call. An item shown as "~stary/t" was
        // therefore named by the link and not taken from the variables table.
        link.var_display_name = [](CSite *, const char *name) { return std::string("~") + name; };
        SrvCfgSetSiteLink(link);
    }
    void TearDown() override
    {
        // An empty link and empty page makers undo the registrations. Both hold lambdas that
        // capture the fixture or its configuration, and would otherwise dangle in the next test.
        SrvCfgSetSiteLink({});
        for (unsigned id : other_ids)
            SrvCfgSetPageMaker(id, {});
    }
    // The address of the fake serves as an opaque, non-null handle. It is no real CSite, so it may
    // be passed on and compared but not dereferenced as one.
    CSite *site() { return reinterpret_cast<CSite *>(&site_); }

    // The pages other folders give (the log, special and web pages are this folder's own).
    static constexpr unsigned other_ids[] = {
        CDialogConfigSiteAdvanced::IDD_VARS_ALIAS, CDialogConfigSiteAdvanced::IDD_VARS_USER,
        CDialogConfigSiteAdvanced::IDD_VARS_MODIFIED, CDialogConfigSiteAdvanced::IDD_CUMULATIVE,
        CDialogConfigSiteAdvanced::IDD_ODBC, CDialogConfigSiteAdvanced::IDD_SQL,
        CDialogConfigSiteAdvanced::IDD_MBS, CDialogConfigSiteAdvanced::IDD_FLOOR_HUMIDIFICATION,
        CDialogConfigSiteAdvanced::IDD_WATERING, CDialogConfigSiteAdvanced::IDD_CALIBRATION};

    adv_fake_site_t site_;
    CSiteConfig config_;
};

// A page another folder gives: its caption is its form id; made and left are counted, and
// leaving it writes "<id>"/"left" = 1.
class adv_other_page : public vqxw::property_page {
  public:
    adv_other_page(unsigned id, CSiteConfig *config) : vqxw::property_page(id), id_(id), config_(config)
    {
        // The caption is set in the constructor, so adv_tabs can name the page and check its place
        // without the page being opened.
        setWindowTitle(QString::number(id));
    }

  protected:
    // Leaves a trace in a section named after the form id, for example "625"/"left" = 1, so the
    // sections present after OK tell which pages were left. A failed write returns false, which
    // refuses to leave the page.
    bool OnKillActive() override
    {
        return config_->SetInt(std::to_string(id_).c_str(), "left", 1) == 0;
    }

  private:
    unsigned id_;
    CSiteConfig *config_;
};

// Reads the captions in tab order without running the sheet. A missing page object shows as "?",
// so it fails the comparison with a readable text and not with a crash.
QStringList adv_tabs(vqxw::property_sheet &s)
{
    QStringList tabs;
    for (int i = 0; i < s.GetPageCount(); ++i)
        tabs << (s.GetPage(i) != nullptr ? s.GetPage(i)->windowTitle() : QStringLiteral("?"));
    return tabs;
}

// ---- The sheet -----------------------------------------------------------------------------

TEST_F(SrvCfgAdvanced, EachModeShowsItsPagesInOrderAndLeavesOutThoseNotRegistered)
{
    // One row: the mode, whether all of other_ids have makers, whether a site is passed, and the
    // captions expected from left to right.
    struct mode_case {
        const char *name;
        int mode;
        bool registered, with_site;
        QStringList tabs;
    };
    const QString log = QStringLiteral("Log"), special = QStringLiteral("Ustawienia dodatkowe"),
                  www = QStringLiteral("Serwer WWW");
    // Mode 0 gives the full set, mode 1 the log and calibration, and the other values tried, 2 and
    // -1, calibration alone. Calibration (768) also needs a site, so mode 1 without one leaves
    // just the log. In the last row the only candidate has no maker and the sheet ends up with no
    // pages.
    const mode_case cases[] = {
        {"mode 0, this folder's pages only", 0, false, true, {log, special, www}},
        {"mode 0, every page",
         0,
         true,
         true,
         {log, "524", "525", "526", "653", "625", "532", "553", special, www, "4596", "5460", "768"}},
        {"mode 0 without a site: no calibration",
         0,
         true,
         false,
         {log, "524", "525", "526", "653", "625", "532", "553", special, www, "4596", "5460"}},
        {"mode 1", 1, true, true, {log, "768"}},
        {"mode 1 without a site", 1, true, false, {log}},
        {"mode 2: calibration alone", 2, true, true, {"768"}},
        {"mode -1: calibration alone", -1, true, true, {"768"}},
        {"mode 2, calibration not registered", 2, false, true, {}},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned id : other_ids) {
            // The makers are set again for each row, as they outlast the sheet of the row before.
            // The row is captured by reference, which holds because it is an element of cases and
            // lives until the test ends; id is captured by value since the loop variable does not.
            if (c.registered)
                SrvCfgSetPageMaker(id, [this, id, &c](const srvcfg_page_context_t &context) {
                    EXPECT_EQ(context.config, &config_);
                    EXPECT_EQ(context.site, c.with_site ? site() : nullptr);
                    return new adv_other_page(id, &config_);
                });
            else
                SrvCfgSetPageMaker(id, {});
        }
        // The sheet is only constructed, not run: its tabs must already be complete at this point.
        CDialogConfigSiteAdvanced s(c.with_site ? site() : nullptr, &config_, c.mode);
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Konfiguracja serwera - ustawienia zaawansowane"));
        EXPECT_EQ(adv_tabs(s), c.tabs);
    }
}

// Only the pages the user opened are made and write their keys; OK with the first page active
// in mode 1 writes the "log" section and nothing else.
TEST_F(SrvCfgAdvanced, PagesAreMadeWhenOpenedAndOnlyOpenedPagesWrite)
{
    for (unsigned id : other_ids)
        SrvCfgSetPageMaker(id, [this, id](const srvcfg_page_context_t &) { return new adv_other_page(id, &config_); });
    // One row: the pages opened by the user, the form ids of the pages made by the end, and the
    // sections expected in the tree. "www2" need not be listed, since it is stored beforehand in
    // every row.
    struct open_case {
        const char *name;
        int mode;
        std::vector<unsigned> opened; // form ids the user opens before OK
        std::vector<unsigned> made;   // the pages made at the end
        std::vector<std::string> sections;
    };
    // 483 is in every list of made pages although no step opens it, because the log page is the
    // first active one. In the last row the user opens 779 and 625, so three pages are made and
    // the others, though they have tabs, stay unmade and write nothing.
    const open_case cases[] = {
        {"mode 1, OK on the log page", 1, {}, {483}, {"log"}},
        {"mode 1, calibration opened", 1, {768}, {483, 768}, {"log", "768"}},
        {"mode 0, web and ODBC opened", 0, {779, 625}, {483, 779, 625}, {"log", "www2", "625"}},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is emptied in place, because the makers registered above hold the address of
        // config_ and the object itself has to stay the same for all rows.
        cfg_destroy(config_.Tree());
        cfg_init(config_.Tree());
        // The stored port 8080 shows whether the web page wrote: it becomes 8081 when that page
        // was opened and must still be 8080 when it was not.
        adv_fill(config_, {{"www2", "enable", "1"}, {"www2", "port", "8080"}});
        CDialogConfigSiteAdvanced s(site(), &config_, c.mode);
        std::vector<unsigned> made;
        run user;
        // The step runs later, inside DoModal, when this loop is over. The id is therefore
        // captured by value, while the sheet, which outlives the script, is captured by reference.
        for (unsigned id : c.opened)
            user.look([&s, id](vqxw::dialog &) { ASSERT_TRUE(s.SetActivePage(s.FindPage(id))); });
        // The web page, once opened, writes a changed port.
        user.look([&](vqxw::dialog &) {
            // The edit is found only when the web page has been made, so in the other rows this
            // step does nothing and one script serves them all.
            if (auto *port = s.Control<QLineEdit>(CDialogConfigSiteWWW2::IDC_PORT); port != nullptr)
                port->setText(QStringLiteral("8081"));
        });
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        ASSERT_EQ(s.DoModal(), vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        // Has to run while the sheet still exists: after DoModal its pages can still be asked
        // whether they were made.
        for (int i = 0; i < s.GetPageCount(); ++i)
            if (s.GetPage(i)->IsMade())
                made.push_back(s.GetPage(i)->TemplateId());
        // The pages are collected in tab order but listed in the order of opening, so both sides
        // are sorted. {483, 779, 625} is compared as {483, 625, 779}.
        std::sort(made.begin(), made.end());
        std::vector<unsigned> want = c.made;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(made, want);
        std::vector<std::string> sections = adv_sections(config_);
        std::sort(sections.begin(), sections.end());
        std::vector<std::string> want_sections = c.sections;
        if (std::find(want_sections.begin(), want_sections.end(), "www2") == want_sections.end())
            want_sections.push_back("www2"); // stored before, left alone
        std::sort(want_sections.begin(), want_sections.end());
        EXPECT_EQ(sections, want_sections);
        // 779 is the form id of the web page; only the row that opens it may change the stored
        // port.
        const bool web_opened = std::find(c.opened.begin(), c.opened.end(), 779u) != c.opened.end();
        EXPECT_EQ(adv_value(config_, "www2", "port"), web_opened ? "8081" : "8080");
    }
}

// The question is asked just when there is a site and it is connected; otherwise OK goes straight
// on to the pages. A declined request must act before any page has written.
TEST_F(SrvCfgAdvanced, OkAsksForExclusiveAccessWhileConnectedAndADeclineKeepsEverything)
{
    // result is what DoModal returns at the end of the script, so IDCANCEL means that the first OK
    // did not close the sheet and the closing Cancel did. asked is the number of requests
    // expected.
    struct guard_case {
        const char *name;
        bool with_site, connected, exclusive;
        int result;
        int asked;
    };
    const guard_case cases[] = {
        {"granted", true, true, true, vqxw::IDOK, 1},
        {"declined: the sheet stays open", true, true, false, vqxw::IDCANCEL, 1},
        {"disconnected: no question", true, false, false, vqxw::IDOK, 0},
        {"no site: no question", false, true, false, vqxw::IDOK, 0},
    };
    for (const guard_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a fresh value sets the request counter back to 0 but keeps the object's
        // address, so the link lambdas and site() stay valid.
        site_ = adv_fake_site_t{};
        site_.connected = c.connected;
        site_.exclusive = c.exclusive;
        cfg_destroy(config_.Tree());
        cfg_init(config_.Tree());
        CDialogConfigSiteAdvanced s(c.with_site ? site() : nullptr, &config_, 0);
        QString port_after_decline;
        bool still_on_web = false;
        run user;
        // The steps after the first OK matter only when it was declined: the look reads what the
        // user would still see, and Cancel ends a sheet that would otherwise stay open.
        user.look([&](vqxw::dialog &) { s.SetActivePage(s.FindPage(CDialogConfigSiteWWW2::IDD)); })
            .check(CDialogConfigSiteWWW2::IDC_ENABLE, true)
            .fill(CDialogConfigSiteWWW2::IDC_PORT, QStringLiteral("8088"))
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &) {
                port_after_decline = s.Control<QLineEdit>(CDialogConfigSiteWWW2::IDC_PORT)->text();
                still_on_web = s.GetActivePage() == s.GetPage(s.FindPage(CDialogConfigSiteWWW2::IDD));
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(s.DoModal(), c.result);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(site_.exclusive_asked, c.asked);
        if (c.result == vqxw::IDOK) {
            EXPECT_EQ(adv_value(config_, "www2", "enable"), "1");
            EXPECT_EQ(adv_value(config_, "www2", "port"), "8088");
        } else {
            // The decline keeps the typed text and the active page, so the user can press OK again
            // without typing anything anew.
            EXPECT_EQ(port_after_decline, QStringLiteral("8088"));
            EXPECT_TRUE(still_on_web);
            EXPECT_EQ(adv_section(config_, "www2"), ""); // nothing written
        }
    }
}

TEST_F(SrvCfgAdvanced, RunFromTheSiteCommandHasNoApplyAndTakesTheCopyBackOnOkOnly)
{
    // The same steps are run twice and only the last button differs, so a change in the stored
    // port can come from nothing but the answer.
    for (int answer : {vqxw::IDOK, vqxw::IDCANCEL}) {
        SCOPED_TRACE(answer);
        // The caller owns this tree and passes it by pointer; it is initialized and destroyed here
        // in each round. The port "81" in it is the value Cancel must leave.
        cfg_node_t copy;
        cfg_init(&copy);
        cfg_set_string_at(&copy, "www2", "port", "81");
        // Starts as true, so the check below also fails if the step that reads the button was
        // never run.
        bool apply_visible = true;
        run user;
        user.look([&](vqxw::dialog &d) {
            // The button is used without a null check: the test expects Apply to exist and be
            // hidden, not to be absent.
            apply_visible = !d.Control<QPushButton>(vqxw::ID_APPLY_NOW)->isHidden();
            // The sheet is created inside SrvCfgRunAdvancedSheet, so the test has no variable for
            // it and reaches it through the step's argument. The cast holds because the dialog
            // that runs the script is that sheet.
            static_cast<vqxw::property_sheet &>(d).SetActivePage(
                static_cast<vqxw::property_sheet &>(d).FindPage(CDialogConfigSiteWWW2::IDD));
        })
            .check(CDialogConfigSiteWWW2::IDC_ENABLE, true)
            .fill(CDialogConfigSiteWWW2::IDC_PORT, QStringLiteral("82"))
            .press(static_cast<unsigned>(answer));
        vqxw::dialog_script script{user};
        EXPECT_EQ(SrvCfgRunAdvancedSheet(nullptr, site(), &copy, 0), answer == vqxw::IDOK);
        EXPECT_FALSE(apply_visible);
        // The value is read and compared before cfg_destroy, as the pointer may belong to the
        // tree.
        const char *port = cfg_get_value_at(&copy, "www2", "port");
        EXPECT_STREQ(port, answer == vqxw::IDOK ? "82" : "81");
        cfg_destroy(&copy);
    }
}

// ---- Web server page -----------------------------------------------------------------------

TEST(SrvCfgWwwPage, WritesOnlyTheKeysThatChanged)
{
    // One row of stored keys, what the page shows before any user step, the user's changes, and
    // the whole "www2" section afterwards. An empty user function means that OK is pressed at
    // once.
    struct www_case {
        const char *name;
        std::vector<adv_key_t> stored;
        // What the page shows: the two boxes, the two ports and which edits are enabled.
        bool shown_enable, shown_ssl;
        const char *shown_port, *shown_port_ssl;
        bool port_enabled, ssl_enabled, port_ssl_enabled;
        std::function<void(run &)> user;
        // "www2" after OK.
        const char *after;
    };
    // The port and SSL boxes are enabled while the server is on, the SSL port only while SSL is on
    // too. A default that is merely shown is not written: switching on with port 80 on display
    // stores "enable=1;" alone, while typing " 8000 " adds "port=8000;" without the blanks.
    const www_case cases[] = {
        {"nothing stored, nothing changed", {}, false, false, "80", "443", false, false, false, nullptr, ""},
        {"stored and unchanged",
         {{"www2", "enable", "1"}, {"www2", "ssl", "1"}, {"www2", "port", "8080"}, {"www2", "port_ssl", "8443"}},
         true, true, "8080", "8443", true, true, true, nullptr,
         "enable=1;port=8080;port_ssl=8443;ssl=1;"},
        {"a stored 0 shows an empty edit", {{"www2", "port_ssl", "0"}}, false, false, "80", "", false, false,
         false, nullptr, "port_ssl=0;"},
        {"switched on with the default port",
         {},
         false, false, "80", "443", false, false, false,
         [](run &u) { u.check(CDialogConfigSiteWWW2::IDC_ENABLE, true); },
         "enable=1;"},
        {"port changed, blanks around",
         {{"www2", "enable", "1"}},
         true, false, "80", "443", true, true, false,
         [](run &u) { u.fill(CDialogConfigSiteWWW2::IDC_PORT, QStringLiteral(" 8000 ")); },
         "enable=1;port=8000;"},
        {"SSL on with its port",
         {{"www2", "enable", "1"}},
         true, false, "80", "443", true, true, false,
         [](run &u) {
             // Only the SSL port was retyped here, so the result has port_ssl but no port: the 80
             // on show is the default and was not changed.
             u.check(CDialogConfigSiteWWW2::IDC_SSL, true).fill(CDialogConfigSiteWWW2::IDC_PORT_SSL, QStringLiteral("8443"));
         },
         "enable=1;port_ssl=8443;ssl=1;"},
        {"SSL off keeps its stored port",
         {{"www2", "enable", "1"}, {"www2", "ssl", "1"}, {"www2", "port_ssl", "9443"}},
         true, true, "80", "9443", true, true, true,
         [](run &u) {
             // Only the box changes. The stored 9443 survives although its edit no longer counts,
             // so switching SSL on again brings the same port back.
             u.check(CDialogConfigSiteWWW2::IDC_SSL, false);
         },
         "enable=1;port_ssl=9443;ssl=0;"},
        {"switched off writes enable alone",
         {{"www2", "enable", "1"}, {"www2", "port", "8080"}},
         true, false, "8080", "443", true, true, false,
         [](run &u) {
             // Port 0 is refused while the server is on. Here the server is switched off after the
             // port is typed, so the 0 is neither refused nor stored, and the old 8080 remains.
             u.fill(CDialogConfigSiteWWW2::IDC_PORT, QStringLiteral("0")).check(CDialogConfigSiteWWW2::IDC_ENABLE, false);
         },
         "enable=0;port=8080;"},
        {"highest port", {{"www2", "enable", "1"}}, true, false, "80", "443", true, true, false,
         [](run &u) { u.fill(CDialogConfigSiteWWW2::IDC_PORT, QStringLiteral("65535")); }, "enable=1;port=65535;"},
    };
    for (const www_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own configuration, so no key from an earlier row can appear in the
        // section compared at the end.
        CSiteConfig config;
        adv_fill(config, c.stored);
        bool enable = false, ssl = false, port_on = false, ssl_on = false, port_ssl_on = false;
        QString port, port_ssl;
        run user;
        // This step comes first in the script, before the row's own changes, so it records the
        // page as loaded from the stored keys.
        user.look([&](vqxw::dialog &d) {
            enable = d.Control<QCheckBox>(CDialogConfigSiteWWW2::IDC_ENABLE)->isChecked();
            ssl = d.Control<QCheckBox>(CDialogConfigSiteWWW2::IDC_SSL)->isChecked();
            port = d.Control<QLineEdit>(CDialogConfigSiteWWW2::IDC_PORT)->text();
            port_ssl = d.Control<QLineEdit>(CDialogConfigSiteWWW2::IDC_PORT_SSL)->text();
            port_on = d.Control<QLineEdit>(CDialogConfigSiteWWW2::IDC_PORT)->isEnabled();
            ssl_on = d.Control<QCheckBox>(CDialogConfigSiteWWW2::IDC_SSL)->isEnabled();
            port_ssl_on = d.Control<QLineEdit>(CDialogConfigSiteWWW2::IDC_PORT_SSL)->isEnabled();
        });
        if (c.user)
            c.user(user);
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(adv_run_page(new CDialogConfigSiteWWW2(&config), user), vqxw::IDOK);
        // No row here expects a message. If one appears, its text becomes the failure, which tells
        // more than a wrong result alone.
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        EXPECT_EQ(enable, c.shown_enable);
        EXPECT_EQ(ssl, c.shown_ssl);
        EXPECT_EQ(port.toStdString(), c.shown_port);
        EXPECT_EQ(port_ssl.toStdString(), c.shown_port_ssl);
        EXPECT_EQ(port_on, c.port_enabled);
        EXPECT_EQ(ssl_on, c.ssl_enabled);
        EXPECT_EQ(port_ssl_on, c.port_ssl_enabled);
        EXPECT_EQ(adv_section(config, "www2"), c.after);
    }
}

// A refused port must give one message, put the focus on the field at fault, keep the page open
// and leave the stored keys untouched.
TEST(SrvCfgWwwPage, RefusesPortsOutsideTheTcpRangeAndEqualPorts)
{
    struct refusal_case {
        const char *port;
        bool ssl;
        const char *port_ssl;
        unsigned message;
        unsigned field;
    };
    // The rows without SSL all fail on the main port; those with SSL have a valid main port, so
    // the SSL port is what stops them. Two equal ports are each valid alone, and the focus then
    // goes to the SSL one. "8o" ends in a letter, so a reader that stopped at the first bad
    // character would wrongly take it as 8.
    const refusal_case cases[] = {
        {"", false, "443", vqxw::IDS_SRVCFG_TCP_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT},
        {"0", false, "443", vqxw::IDS_SRVCFG_TCP_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT},
        // Not cut to its low 16 bits (65537 would become port 1).
        {"65537", false, "443", vqxw::IDS_SRVCFG_TCP_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT},
        {"65536", false, "443", vqxw::IDS_SRVCFG_TCP_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT},
        {"-80", false, "443", vqxw::IDS_SRVCFG_TCP_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT},
        {"8o", false, "443", vqxw::IDS_SRVCFG_TCP_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT},
        {"80", true, "", vqxw::IDS_SRVCFG_WWW_SSL_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT_SSL},
        {"80", true, "70000", vqxw::IDS_SRVCFG_WWW_SSL_PORT_ERROR, CDialogConfigSiteWWW2::IDC_PORT_SSL},
        {"443", true, "443", vqxw::IDS_SRVCFG_WWW_PORTS_EQUAL, CDialogConfigSiteWWW2::IDC_PORT_SSL},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.port_ssl);
        CSiteConfig config;
        // The stored 81 differs from every port typed below, so a write made before the refusal
        // would show in the section.
        adv_fill(config, {{"www2", "port", "81"}});
        QString focused;
        run user;
        // The server has to be switched on first, since the ports are not checked while it is off.
        user.check(CDialogConfigSiteWWW2::IDC_ENABLE, true)
            .check(CDialogConfigSiteWWW2::IDC_SSL, c.ssl)
            .fill(CDialogConfigSiteWWW2::IDC_PORT, QString::fromUtf8(c.port))
            .fill(CDialogConfigSiteWWW2::IDC_PORT_SSL, QString::fromUtf8(c.port_ssl))
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &d) {
                // Read after OK and before Cancel, while the refused page is still open. Without a
                // focused widget the name stays empty and the comparison below fails.
                if (QWidget *w = d.focusWidget())
                    focused = w->objectName();
            })
            .press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        // The first OK must not end the dialog: IDCANCEL can only come from the last step.
        EXPECT_EQ(adv_run_page(new CDialogConfigSiteWWW2(&config), user), vqxw::IDCANCEL);
        // An ASSERT, because the next line indexes the first box and must not run on an empty
        // list.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        EXPECT_EQ(focused, vqxw::dialog::ControlName(c.field));
        EXPECT_EQ(adv_section(config, "www2"), "port=81;"); // nothing written
    }
}

TEST(SrvCfgWwwPage, PortNumbersOfTypedTexts)
{
    // 0 stands for "not a port", whatever the reason. Blanks around the number are dropped but one
    // inside it is not, and a sign is refused. Length counts as well as value: "00080" has five
    // digits and gives 80, "000080" has six and gives 0.
    const std::pair<const char *, int> cases[] = {{"1", 1},       {"65535", 65535}, {" 80 ", 80}, {"0", 0},
                                                  {"65536", 0},   {"", 0},          {"+80", 0},   {"8 0", 0},
                                                  {"000080", 0},  {"00080", 80}};
    for (const auto &[text, port] : cases)
        EXPECT_EQ(SrvCfgPortNumber(QString::fromUtf8(text)), port) << text;
}

// ---- Special settings page -----------------------------------------------------------------

TEST_F(SrvCfgAdvanced, SpecialPageListsTheSiteVariablesAndKeepsAStoredMissingOne)
{
    // The first text is the full name, which is stored; the second is the caption shown in the
    // list. The captions are not in alphabetical order here, so a list that sorted them would
    // fail.
    site_.variables = {{"piec/t1", "Piec - temperatura", "F"}, {"user/x", "x", "F"}, {"piec/h", "Piec - wilgotność", "F"}};
    struct list_case {
        const char *name;
        std::vector<adv_key_t> stored;
        bool has_table;
        QStringList items;
        int selected;
        bool list_enabled;
    };
    const QStringList three = {QStringLiteral("Piec - temperatura"), QStringLiteral("x"),
                               QStringLiteral("Piec - wilgotność")};
    // "piec/h" is third in the table, so index 2 is selected. "stary/t" is not in the table, so it
    // is added after the three as index 3 under the link's caption. The list is enabled only where
    // heliograph "enable" is stored as 1, yet a stored name is shown and selected even while it is
    // disabled.
    const list_case cases[] = {
        {"nothing chosen", {}, true, three, -1, false},
        {"the stored one selected", {{"heliograph", "enable", "1"}, {"heliograph", "var_name", "piec/h"}}, true,
         three, 2, true},
        {"a variable the server no longer has is appended",
         {{"heliograph", "var_name", "stary/t"}},
         true,
         three + QStringList{QStringLiteral("~stary/t")},
         3,
         false},
        {"no table: the stored one alone", {{"heliograph", "var_name", "piec/t1"}}, false,
         {QStringLiteral("~piec/t1")}, 0, false},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.name);
        site_.has_variables = c.has_table;
        CSiteConfig config;
        adv_fill(config, c.stored);
        QStringList items;
        // An index that QComboBox does not return, as it uses -1 for "nothing selected". A step
        // that failed to run is thus not taken for an empty choice.
        int selected = -2;
        bool enabled = true;
        run user;
        user.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogConfigSiteSpecial::IDC_VARIABLE);
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            selected = list->currentIndex();
            enabled = list->isEnabled();
        });
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(adv_run_page(new CDialogConfigSiteSpecial(&config, site()), user), vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(enabled, c.list_enabled);
        // The full name is what is stored back.
        const char *stored = nullptr;
        for (const adv_key_t &k : c.stored)
            if (std::string(k.key) == "var_name")
                stored = k.value;
        EXPECT_EQ(adv_value(config, "heliograph", "var_name"), stored != nullptr ? stored : "");
    }
}

// Unlike the web page, this page writes all its keys on OK: the first row starts with an empty
// tree, changes nothing, and ends with all seven defaults stored.
TEST_F(SrvCfgAdvanced, SpecialPageShowsDefaultsAndWritesWhatWasConfirmed)
{
    site_.variables = {{"piec/t1", "Piec - temperatura", "F"}};
    struct write_case {
        const char *name;
        std::vector<adv_key_t> stored;
        std::function<void(run &)> user;
        // "heliograph", "mkt" and "map" after OK.
        const char *heliograph, *mkt, *map;
    };
    // The energy limits 42 and 125 are themselves accepted. Numbers are stored as the typed text,
    // so "1e-3" is not rewritten as 0.001. Choosing the local map sets server_enable to 0 but
    // keeps the address and port, so the server can be chosen again later.
    const write_case cases[] = {
        {"defaults", {}, nullptr, "enable=0;var_name=;", "activation_energy=83.144621;gas_constant=8.3144621;",
         "server_address=;server_enable=0;server_port=80;"},
        {"heliograph on a variable, limits accepted",
         {},
         [](run &u) {
             // The box is checked before a variable is picked, as the list is disabled until then.
             // Index 0 is the only variable of the table, and its full name "piec/t1" is stored,
             // not its caption.
             u.check(CDialogConfigSiteSpecial::IDC_HELIOGRAPH, true)
                 .look([](vqxw::dialog &d) { d.Control<QComboBox>(CDialogConfigSiteSpecial::IDC_VARIABLE)->setCurrentIndex(0); })
                 .fill(CDialogConfigSiteSpecial::IDC_ENERGY, QStringLiteral("42"))
                 .fill(CDialogConfigSiteSpecial::IDC_GAS, QStringLiteral("99.9"));
         },
         "enable=1;var_name=piec/t1;", "activation_energy=42;gas_constant=99.9;",
         "server_address=;server_enable=0;server_port=80;"},
        {"upper energy limit, texts kept as typed",
         {},
         [](run &u) {
             u.fill(CDialogConfigSiteSpecial::IDC_ENERGY, QStringLiteral("125"))
                 .fill(CDialogConfigSiteSpecial::IDC_GAS, QStringLiteral("1e-3"));
         },
         "enable=0;var_name=;", "activation_energy=125;gas_constant=1e-3;",
         "server_address=;server_enable=0;server_port=80;"},
        {"local map keeps a typed address",
         {{"map", "server_enable", "1"}, {"map", "server_address", "tiles.example"}, {"map", "server_port", "8080"}},
         [](run &u) { u.check(CDialogConfigSiteSpecial::IDC_MAP_LOCAL, true); },
         "enable=0;var_name=;", "activation_energy=83.144621;gas_constant=8.3144621;",
         "server_address=tiles.example;server_enable=0;server_port=8080;"},
        {"tile server, empty port is 80, address trimmed",
         {},
         [](run &u) {
             // An empty map port is not refused, unlike an empty web server port: it is stored as
             // 80, and so is a typed 0.
             u.check(CDialogConfigSiteSpecial::IDC_MAP_SERVER, true)
                 .fill(CDialogConfigSiteSpecial::IDC_MAP_ADDRESS, QStringLiteral("  10.0.0.7 "))
                 .fill(CDialogConfigSiteSpecial::IDC_MAP_PORT, QString());
         },
         "enable=0;var_name=;", "activation_energy=83.144621;gas_constant=8.3144621;",
         "server_address=10.0.0.7;server_enable=1;server_port=80;"},
        {"port 0 is 80",
         {{"map", "server_enable", "1"}, {"map", "server_address", "t"}},
         [](run &u) { u.fill(CDialogConfigSiteSpecial::IDC_MAP_PORT, QStringLiteral("0")); },
         "enable=0;var_name=;", "activation_energy=83.144621;gas_constant=8.3144621;",
         "server_address=t;server_enable=1;server_port=80;"},
    };
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        adv_fill(config, c.stored);
        run user;
        if (c.user)
            c.user(user);
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(adv_run_page(new CDialogConfigSiteSpecial(&config, site()), user), vqxw::IDOK);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        EXPECT_EQ(adv_section(config, "heliograph"), c.heliograph);
        EXPECT_EQ(adv_section(config, "mkt"), c.mkt);
        EXPECT_EQ(adv_section(config, "map"), c.map);
    }
}

// The refusals of the special page, each with its message and the field that gets the focus. The
// limits are tried from just outside, next to the values which the write test above accepts.
TEST_F(SrvCfgAdvanced, SpecialPageRefusals)
{
    struct refusal_case {
        const char *name;
        std::vector<adv_key_t> stored;
        std::function<void(run &)> user;
        unsigned message;
        unsigned field;
    };
    // These helpers build the user step for one value. The returned lambda keeps only the pointer
    // to the text, so they must be given string literals or other text that outlives the script.
    auto energy = [](const char *t) {
        return [t](run &u) { u.fill(CDialogConfigSiteSpecial::IDC_ENERGY, QString::fromUtf8(t)); };
    };
    auto gas = [](const char *t) {
        return [t](run &u) { u.fill(CDialogConfigSiteSpecial::IDC_GAS, QString::fromUtf8(t)); };
    };
    auto tile = [](const char *address, const char *port) {
        return [address, port](run &u) {
            u.check(CDialogConfigSiteSpecial::IDC_MAP_SERVER, true)
                .fill(CDialogConfigSiteSpecial::IDC_MAP_ADDRESS, QString::fromUtf8(address))
                .fill(CDialogConfigSiteSpecial::IDC_MAP_PORT, QString::fromUtf8(port));
        };
    };
    using S = CDialogConfigSiteSpecial;
    // NaN needs its own row because each comparison with it is false, so a check for "below 42 or
    // above 125" would let it through. An address of blanks alone is trimmed to nothing and counts
    // as missing, while a blank inside it makes it invalid: two different messages. In
    // "tiles\x01x" the escape ends before the x, which is no hex digit, so the text holds the
    // character 1.
    const refusal_case cases[] = {
        {"heliograph without a variable", {},
         [](run &u) { u.check(S::IDC_HELIOGRAPH, true); }, vqxw::IDS_SRVCFG_SPECIAL_NO_VARIABLE, S::IDC_VARIABLE},
        {"energy 41.99", {}, energy("41.99"), vqxw::IDS_SRVCFG_SPECIAL_ENERGY_RANGE, S::IDC_ENERGY},
        {"energy 125.01", {}, energy("125.01"), vqxw::IDS_SRVCFG_SPECIAL_ENERGY_RANGE, S::IDC_ENERGY},
        {"energy not a number", {}, energy("dużo"), vqxw::IDS_SRVCFG_SPECIAL_ENERGY_RANGE, S::IDC_ENERGY},
        {"energy nan", {}, energy("nan"), vqxw::IDS_SRVCFG_SPECIAL_ENERGY_RANGE, S::IDC_ENERGY},
        {"gas 0", {}, gas("0"), vqxw::IDS_SRVCFG_SPECIAL_GAS_RANGE, S::IDC_GAS},
        {"gas 100", {}, gas("100"), vqxw::IDS_SRVCFG_SPECIAL_GAS_RANGE, S::IDC_GAS},
        {"gas negative", {}, gas("-8.3"), vqxw::IDS_SRVCFG_SPECIAL_GAS_RANGE, S::IDC_GAS},
        {"no map source", {}, [](run &u) {
             u.look([](vqxw::dialog &d) {
                 for (unsigned id : {S::IDC_MAP_LOCAL, S::IDC_MAP_SERVER}) {
                     auto *b = d.Control<QRadioButton>(id);
                     // Qt ignores setChecked(false) on the checked button of an auto-exclusive
                     // group. The flag is therefore taken off first and put back afterwards, which
                     // leaves neither map source selected.
                     b->setAutoExclusive(false);
                     b->setChecked(false);
                     b->setAutoExclusive(true);
                 }
             });
         }, vqxw::IDS_SRVCFG_SPECIAL_NO_MAP, S::IDC_MAP_LOCAL},
        {"tile server without an address", {}, tile("   ", "80"), vqxw::IDS_SRVCFG_SPECIAL_NO_MAP_SERVER,
         S::IDC_MAP_ADDRESS},
        {"address with a blank", {}, tile("tiles example", "80"), vqxw::IDS_SRVCFG_SPECIAL_BAD_MAP_SERVER,
         S::IDC_MAP_ADDRESS},
        {"address with a control character", {}, tile("tiles\x01x", "80"), vqxw::IDS_SRVCFG_SPECIAL_BAD_MAP_SERVER,
         S::IDC_MAP_ADDRESS},
        {"port above the range", {}, tile("tiles", "65536"), vqxw::IDS_SRVCFG_TCP_PORT_ERROR, S::IDC_MAP_PORT},
        {"port not a number", {}, tile("tiles", "8a"), vqxw::IDS_SRVCFG_TCP_PORT_ERROR, S::IDC_MAP_PORT},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        adv_fill(config, c.stored);
        QString focused;
        run user;
        // Called without a check for an empty function, so each row of this table must supply a
        // user step.
        c.user(user);
        user.press(vqxw::IDOK)
            .look([&](vqxw::dialog &d) {
                if (QWidget *w = d.focusWidget())
                    focused = w->objectName();
            })
            .press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        EXPECT_EQ(adv_run_page(new CDialogConfigSiteSpecial(&config, site()), user), vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        EXPECT_EQ(focused, vqxw::dialog::ControlName(c.field));
        EXPECT_EQ(adv_section(config, "map"), ""); // the map keys come last: not reached
    }
}

// Covers a failure of the write itself, after the page's own checks have passed: the user gets a
// message, the page stays open and the old name remains.
TEST_F(SrvCfgAdvanced, SpecialPageRefusesAVariableNameTooLongForTheConfiguration)
{
    // 512 characters are more than the configuration takes for a value; the test does not show
    // where exactly the limit lies.
    const std::string name(512, 'v');
    site_.variables = {{name, "długa", "F"}};
    CSiteConfig config;
    adv_fill(config, {{"heliograph", "enable", "1"}, {"heliograph", "var_name", "piec/t1"}});
    run user;
    // The stored "piec/t1" is not in the table, so it is appended as index 1 and selected at
    // first. Index 0 is the overlong name, which this step picks before OK.
    user.look([](vqxw::dialog &d) { d.Control<QComboBox>(CDialogConfigSiteSpecial::IDC_VARIABLE)->setCurrentIndex(0); })
        .press(vqxw::IDOK)
        .press(vqxw::IDCANCEL);
    vqxw::message_box_script boxes;
    EXPECT_EQ(adv_run_page(new CDialogConfigSiteSpecial(&config, site()), user), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // Only the beginning is compared, so the message may go on with further details without
    // breaking the test.
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Błąd zapisu do pliku konfiguracyjnego.")))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(adv_value(config, "heliograph", "var_name"), "piec/t1"); // kept
}

TEST(SrvCfgSpecialPage, DecimalTextsReadInTheCNotation)
{
    // The leading number is read and whatever follows is ignored, without an error: "12abc" gives
    // 12, and "83,144621" gives 83 because the comma is no decimal sign here. With no leading
    // number the result is 0, so a caller cannot tell "abc" from a typed zero by the value alone.
    const std::pair<const char *, double> cases[] = {
        {"83.144621", 83.144621}, {" 42 ", 42}, {"+8.5", 8.5}, {"-1.5", -1.5}, {"83,144621", 83},
        {"12abc", 12},            {"", 0},      {"abc", 0},    {"1e2", 100}};
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so the test does not
    // depend on the exact rounding of the conversion.
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(SrvCfgTextToDouble(QString::fromUtf8(text)), value) << text;
}

} // namespace
