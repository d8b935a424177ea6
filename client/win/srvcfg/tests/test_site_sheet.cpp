// The basic server sheet: the pages of each mode (the other folders' pages when registered),
// OK and Apply behind the exclusive access, Apply sending the copy at once and keeping the
// marks when the send fails; its name, archive and options pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <string>
#include <vector>

#include "srvcfg/config_pages.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_server_page.h"
#include "srvcfg/site_sheet.h"
#include "srvcfg/site_users_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

// A page another folder gives, with the form id it is registered under.
class sheet_other_page : public vqxw::property_page {
  public:
    // The caption is the id as a decimal number, which is how such a page appears as "378" or
    // "367" among the expected tabs.
    explicit sheet_other_page(unsigned id) : vqxw::property_page(id) { setWindowTitle(QString::number(id)); }
};

// The state behind the link functions: the answers a test chooses and the calls that were made.
// Assigning a fresh object resets both.
struct sheet_fake_site_t {
    std::string path = "local:";
    bool connected = true;
    // The answer to the request for exclusive access; false is a declined request.
    bool exclusive = true;
    bool write_ok = true;
    int exclusive_asked = 0;
    // A copy is noted before the answer is given, so one whose sending fails is listed too.
    std::vector<std::string> written; // "site"/"alias" of every copy sent
    int tests = 0;
};

// Puts a link over site_ in place of a real server and keeps a small configuration that passes the
// checks of the pages. The sheets under test get a pointer to config_, so what they store can be
// read back through value().
class SrvCfgSheet : public ::testing::Test {
  protected:
    void SetUp() override
    {
        srvcfg_site_link_t link;
        // The functions capture the fixture and read site_ when they are called. A test can
        // therefore change or replace site_ later without setting the link again.
        link.path = [this](CSite *) { return site_.path; };
        link.connected = [this](CSite *) { return site_.connected; };
        link.address_text = [](CSite *) { return QStringLiteral("serwer lokalny"); };
        link.request_exclusive = [this](CSite *, QWidget *) {
            ++site_.exclusive_asked;
            return site_.exclusive;
        };
        link.write_config = [this](CSite *, const cfg_node_t *config, QWidget *) {
            // A copy without an alias is noted as an empty string; building a std::string from a
            // null pointer would not be valid.
            const char *alias = cfg_get_value_at(config, "site", "alias");
            site_.written.emplace_back(alias != nullptr ? alias : "");
            return site_.write_ok;
        };
        link.test_archive_backup = [this](CSite *, QWidget *) { ++site_.tests; };
        SrvCfgSetSiteLink(link);
        // OK and Apply check the other pages too, so the configuration needs a valid name and one
        // user with administrator rights. With "s" in place of "a" in the rights,
        // ApplyChecksThePagesInItsOwnOrder expects the no administrator message.
        cfg_set_string_at(config_.Tree(), "site", "alias", "Kotłownia");
        cfg_set_string_at(config_.Tree(), "user/1", "login", "adm");
        cfg_set_string_at(config_.Tree(), "user/1", "name", "Adam");
        cfg_set_string_at(config_.Tree(), "user/1", "password", "x");
        cfg_set_string_at(config_.Tree(), "user/1", "rights", "a");
    }
    void TearDown() override
    {
        // The link and the page makers are global and the link's functions hold a pointer to this
        // fixture, so they have to be emptied before the next test builds its own.
        SrvCfgSetSiteLink({});
        SrvCfgSetPageMaker(CDialogConfigSite::IDD_DEVICES, {});
        SrvCfgSetPageMaker(CDialogConfigSite::IDD_ALARM_OUTPUTS, {});
    }
    // Serves only as a handle that is not null. The link functions above ignore their CSite
    // argument and use site_ directly.
    CSite *site() { return reinterpret_cast<CSite *>(&site_); }
    std::string value(const char *section, const char *key)
    {
        const char *v = cfg_get_value_at(config_.Tree(), section, key);
        return v != nullptr ? v : "<none>";
    }
    sheet_fake_site_t site_;
    CSiteConfig config_;
};

// The tab captions of a sheet of mode and the user's steps run on it.
QStringList sheet_tabs(vqxw::property_sheet &s)
{
    QStringList tabs;
    // A position without a page object gives "?", so it shows up as a wrong tab and does not crash
    // the test.
    for (int i = 0; i < s.GetPageCount(); ++i)
        tabs << (s.GetPage(i) != nullptr ? s.GetPage(i)->windowTitle() : QStringLiteral("?"));
    return tabs;
}

// Mode 0 shows all pages, and modes 1, 2 and 3 a single one. A page from another folder appears
// only while a maker is registered for its id, so mode 3 with none registered is a sheet without
// tabs.
TEST_F(SrvCfgSheet, EachModeShowsItsPagesAndLeavesOutThoseNotRegistered)
{
    struct mode_case {
        int mode;
        bool registered;
        QStringList tabs;
    };
    const QStringList all = {QStringLiteral("Ogólne"), QStringLiteral("Archiwum"), QStringLiteral("Opcje"),
                             QStringLiteral("Serwer"), QStringLiteral("Użytkownicy")};
    // The registered pages stand right after the first tab and not at the end, so registering them
    // moves the others along.
    const QStringList all_registered = {QStringLiteral("Ogólne"), QStringLiteral("378"), QStringLiteral("367"),
                                        QStringLiteral("Archiwum"), QStringLiteral("Opcje"),
                                        QStringLiteral("Serwer"), QStringLiteral("Użytkownicy")};
    const mode_case cases[] = {
        {0, false, all},
        {0, true, all_registered},
        {1, false, {QStringLiteral("Ogólne")}},
        {2, false, {QStringLiteral("Użytkownicy")}},
        {3, true, {QStringLiteral("378")}},
        {3, false, {}},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.registered) {
            // The makers outlast this loop, so the id is captured by value. Each of them also
            // checks that the sheet passes on a configuration and a site.
            for (unsigned id : {CDialogConfigSite::IDD_DEVICES, CDialogConfigSite::IDD_ALARM_OUTPUTS})
                SrvCfgSetPageMaker(id, [id](const srvcfg_page_context_t &context) {
                    EXPECT_NE(context.config, nullptr);
                    EXPECT_NE(context.site, nullptr);
                    return new sheet_other_page(id);
                });
        } else {
            // The makers stay registered from row to row. Without this the last row would still
            // find the ones set by the row before it.
            SrvCfgSetPageMaker(CDialogConfigSite::IDD_DEVICES, {});
            SrvCfgSetPageMaker(CDialogConfigSite::IDD_ALARM_OUTPUTS, {});
        }
        CDialogConfigSite s(site(), &config_, c.mode);
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Konfiguracja serwera - ustawienia podstawowe"));
        // Read before DoModal: the tabs are settled by the constructor, while the windows of the
        // pages are checked only once the sheet is open.
        EXPECT_EQ(sheet_tabs(s), c.tabs);
        bool all_made = false;
        run user;
        // Starts from true and fails on the first page not made, so the sheet without pages
        // passes. If the step never ran, all_made would stay false.
        user.look([&](vqxw::dialog &) {
            all_made = true;
            for (int i = 0; i < s.GetPageCount(); ++i)
                all_made = all_made && s.GetPage(i)->IsMade();
        });
        user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(s.DoModal(), vqxw::IDCANCEL);
        EXPECT_TRUE(all_made); // every page made at the opening
    }
}

// OK and Apply both ask for exclusive access but end differently. Apply sends the copy itself and
// leaves the sheet open, while OK only closes it with IDOK and sends nothing, so written stays
// empty in that row.
TEST_F(SrvCfgSheet, OkAndApplyAskForExclusiveAccessAndApplySendsAtOnce)
{
    struct apply_case {
        const char *name;
        bool connected, exclusive, write_ok;
        unsigned button;
        int result;
        // How many times exclusive access was asked for: once for a connected site and not at all
        // for a disconnected one.
        int asked;
        std::vector<std::string> written;
        bool apply_enabled_after;
    };
    // Apply stays enabled whenever the changes did not get through. A declined request sends
    // nothing, and a failed send has "Nowa" in written, yet in both cases the user can press Apply
    // again.
    const apply_case cases[] = {
        {"apply sends the copy", true, true, true, vqxw::ID_APPLY_NOW, vqxw::IDCANCEL, 1, {"Nowa"}, false},
        {"apply declined", true, false, true, vqxw::ID_APPLY_NOW, vqxw::IDCANCEL, 1, {}, true},
        {"apply not taken keeps the marks", true, true, false, vqxw::ID_APPLY_NOW, vqxw::IDCANCEL, 1, {"Nowa"}, true},
        {"disconnected: no question", false, true, true, vqxw::ID_APPLY_NOW, vqxw::IDCANCEL, 0, {"Nowa"}, false},
        {"OK declined stays open", true, false, true, vqxw::IDOK, vqxw::IDCANCEL, 1, {}, true},
        {"OK ends, the caller sends", true, true, true, vqxw::IDOK, vqxw::IDOK, 1, {}, true},
    };
    for (const apply_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counters and the copies noted by the previous row before its own answers are
        // set.
        site_ = sheet_fake_site_t{};
        site_.connected = c.connected;
        site_.exclusive = c.exclusive;
        site_.write_ok = c.write_ok;
        // config_ is shared by the rows, and an earlier one may have stored "Nowa" or the 400
        // days. Starting from those values, the fills below might change nothing and leave Apply
        // disabled.
        cfg_set_string_at(config_.Tree(), "site", "alias", "Kotłownia");
        cfg_delete_section(config_.Tree(), "archive");
        CDialogConfigSite s(site(), &config_, 0);
        // Starts as true because a sheet just opened is expected to have Apply disabled; a look
        // step that never ran would then fail the check.
        bool apply_enabled = false, apply_enabled_before = true;
        run user;
        // Looks at Apply twice: once before any edit and once after the button of the row, when
        // the sheet is still open unless OK was accepted.
        user.look([&](vqxw::dialog &) { apply_enabled_before = s.Button(vqxw::ID_APPLY_NOW)->isEnabled(); })
            .fill(CDialogConfigSiteName::IDC_ALIAS, QStringLiteral("Nowa"))
            // The archive page marks itself changed by any edit of its fields.
            .fill(CDialogConfigSiteArchive::IDC_PURGE_DAYS, QStringLiteral("400"))
            .press(c.button)
            .look([&](vqxw::dialog &) { apply_enabled = s.Button(vqxw::ID_APPLY_NOW)->isEnabled(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(s.DoModal(), c.result);
        EXPECT_FALSE(apply_enabled_before);
        EXPECT_EQ(site_.exclusive_asked, c.asked);
        EXPECT_EQ(site_.written, c.written);
        // After an accepted OK the sheet is already closed, so the second look says nothing about
        // that row.
        if (c.result != vqxw::IDOK) {
            EXPECT_EQ(apply_enabled, c.apply_enabled_after);
        }
        // Neither a declined request nor a failed send brings a message from the sheet itself.
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// Apply checks the pages in its own order (name, options, archive, devices, alarm outputs,
// users, server), not in tab order: the first refusal is the one shown, on its page, and nothing
// is sent.
TEST_F(SrvCfgSheet, ApplyChecksThePagesInItsOwnOrder)
{
    // Two faults that can be switched on separately, with the message and the page expected for
    // each mixture.
    struct order_case {
        const char *name;
        bool no_admin, bad_port;
        unsigned message;
        unsigned page;
    };
    // The first row has both faults and tells the two orders apart: the server tab stands before
    // the users tab, yet the message must be that of the users page.
    const order_case cases[] = {
        {"users before the server", true, true, vqxw::IDS_SRVCFG_NO_ADMIN, CDialogConfigSiteUsers::IDD},
        {"the server alone", false, true, vqxw::IDS_SRVCFG_PORT_RANGE, CDialogConfigSiteServer::IDD},
        {"the users alone", true, false, vqxw::IDS_SRVCFG_NO_ADMIN, CDialogConfigSiteUsers::IDD},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.name);
        site_ = sheet_fake_site_t{};
        // Set in each row, so a configuration left without an administrator does not carry over
        // into the next one.
        cfg_set_string_at(config_.Tree(), "user/1", "rights", c.no_admin ? "s" : "a");
        cfg_delete_section(config_.Tree(), "archive");
        CDialogConfigSite s(site(), &config_, 0);
        int shown = -1;
        run user;
        // An edit of the archive page enables Apply.
        user.fill(CDialogConfigSiteArchive::IDC_PURGE_DAYS, QStringLiteral("400"));
        // The fault is port 0, outside the accepted range. TCP and an own port are chosen first,
        // so that the number belongs to the settings being checked.
        if (c.bad_port)
            user.check(CDialogConfigSiteServer::IDC_TCP, true)
                .check(CDialogConfigSiteServer::IDC_OWN_PORT, true)
                .fill(CDialogConfigSiteServer::IDC_PORT, QStringLiteral("0"));
        // The look after Apply finds the sheet still open and notes which page the refusal brought
        // to the front.
        user.press(vqxw::ID_APPLY_NOW)
            .look([&](vqxw::dialog &) { shown = s.GetActiveIndex(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(s.DoModal(), vqxw::IDCANCEL);
        // A single box, also with both faults present: checking stops at the first page that
        // refuses.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        EXPECT_EQ(shown, s.FindPage(c.page));
        EXPECT_TRUE(site_.written.empty());
    }
    cfg_set_string_at(config_.Tree(), "user/1", "rights", "a");
}

// Uses mode 1, where the name page stands alone, so a refusal can come from no other page. Either
// both values are stored or, after a refusal, both stay as they were.
TEST_F(SrvCfgSheet, TheNamePageChecksTheNameAndTheLanguage)
{
    struct name_case {
        const char *name;
        const char *language; // stored
        const char *typed;    // null: as shown
        int choose;           // -1: as shown, else the index chosen
        unsigned message;
        const char *alias, *stored_language;
    };
    // The language is chosen by index but stored as a number one higher: index 0 over a stored "3"
    // gives "1". A stored "3" matches no choice and is refused until the user picks one, so it is
    // not replaced by a default without notice.
    const name_case cases[] = {
        {"as it was", "2", nullptr, -1, 0, "Kotłownia", "2"},
        {"a semicolon", "1", "a;b", -1, vqxw::IDS_SRVCFG_NO_SERVER_NAME, "Kotłownia", "1"},
        {"a backslash", "1", "a\\b", -1, vqxw::IDS_SRVCFG_NO_SERVER_NAME, "Kotłownia", "1"},
        {"empty", "1", "", -1, vqxw::IDS_SRVCFG_NO_SERVER_NAME, "Kotłownia", "1"},
        {"an unknown language", "3", nullptr, -1, vqxw::IDS_SRVCFG_NO_LANGUAGE, "Kotłownia", "3"},
        {"the language chosen", "3", "Hala 2", 0, 0, "Hala 2", "1"},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each row, because an accepted row stores what was typed, and the refused
        // rows are judged by the old name being kept.
        cfg_set_string_at(config_.Tree(), "site", "alias", "Kotłownia");
        cfg_set_string_at(config_.Tree(), "site", "language", c.language);
        CDialogConfigSite s(site(), &config_, 1);
        QString address;
        run user;
        user.look([&](vqxw::dialog &d) { address = d.Control<QLabel>(CDialogConfigSiteName::IDC_ADDRESS)->text(); });
        if (c.typed != nullptr)
            user.fill(CDialogConfigSiteName::IDC_ALIAS, QString::fromUtf8(c.typed));
        // The choice is made from a look step, directly on the combo box, and has to come before
        // OK in the script.
        if (c.choose >= 0)
            user.look([&](vqxw::dialog &d) { d.Control<QComboBox>(CDialogConfigSiteName::IDC_LANGUAGE)->setCurrentIndex(c.choose); });
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // No Cancel step is given here; a refused OK is still expected to end as IDCANCEL.
        EXPECT_EQ(s.DoModal(), c.message == 0 ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_EQ(address, QStringLiteral("serwer lokalny"));
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        }
        // Checked after refusals too: neither "a;b" nor the unknown language may change what is
        // stored.
        EXPECT_EQ(value("site", "alias"), c.alias);
        EXPECT_EQ(value("site", "language"), c.stored_language);
    }
}

// Each row is checked three times: what the page shows for the stored keys, whether OK accepts the
// edits, and what the keys hold afterwards. The delay is stored in minutes but shown in hours.
TEST_F(SrvCfgSheet, TheArchivePageShowsAndChecksItsKeys)
{
    struct archive_case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> stored; // keys of "archive"
        const char *days, *hours; // typed; null: as shown
        int period;               // -1 as shown
        unsigned message;
        // shown: days, hours, the period's index; stored after OK
        const char *shown_days, *shown_hours;
        // 0 daily, 1 weekly, 2 monthly, and -1 when no button is selected, as for a stored "x".
        int shown_period;
        const char *period_after, *delay_after, *purge_after;
    };
    // The delay is rounded up to whole hours, so 90 minutes show as 2 and an untouched OK stores
    // 120. The fewest days allowed depend on the period: 31 are refused for a monthly one and 32
    // accepted, while 8 pass for a weekly and 2 for a daily one. Typing 5 hours stores 300. With
    // no keys at all, OK writes the values shown: "m", "60" and "365".
    const archive_case cases[] = {
        {"no keys", {}, nullptr, nullptr, -1, 0, "365", "1", 2, "m", "60", "365"},
        {"90 minutes are 2 hours", {{"delay", "90"}, {"period", "w"}}, nullptr, nullptr, -1, 0, "365", "2", 1, "w",
         "120", "365"},
        {"31 days for a monthly period", {}, "31", nullptr, -1, vqxw::IDS_SRVCFG_ARCHIVE_PURGE_RANGE, "365", "1", 2,
         "<none>", "<none>", "<none>"},
        {"32 days for a monthly period", {}, "32", nullptr, -1, 0, "365", "1", 2, "m", "60", "32"},
        {"1000 days", {}, "1000", nullptr, -1, vqxw::IDS_SRVCFG_ARCHIVE_PURGE_RANGE, "365", "1", 2, "<none>",
         "<none>", "<none>"},
        {"8 days for a weekly period", {{"period", "w"}}, "8", nullptr, -1, 0, "365", "1", 1, "w", "60", "8"},
        {"no hours", {}, nullptr, "", -1, vqxw::IDS_SRVCFG_ARCHIVE_NO_DELAY, "365", "1", 2, "<none>", "<none>", "<none>"},
        {"337 hours", {}, nullptr, "337", -1, vqxw::IDS_SRVCFG_ARCHIVE_DELAY_RANGE, "365", "1", 2, "<none>",
         "<none>", "<none>"},
        {"an unknown period", {{"period", "x"}}, nullptr, nullptr, -1, vqxw::IDS_SRVCFG_ARCHIVE_NO_PERIOD, "365", "1",
         -1, "x", "<none>", "<none>"},
        {"a daily period chosen", {{"period", "x"}, {"delay", "0"}}, "2", "5", 0, 0, "365", "0", -1, "d", "300", "2"},
    };
    for (const archive_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous row stored, so keys the row does not name are really missing
        // and the page falls back to its defaults.
        cfg_delete_section(config_.Tree(), "archive");
        for (const auto &[key, v] : c.stored)
            cfg_set_string_at(config_.Tree(), "archive", key, v);
        // Opened with all pages, so an accepted OK also needs the other pages to pass, which the
        // values from SetUp provide.
        CDialogConfigSite s(site(), &config_, 0);
        QString days, hours;
        int period = -1;
        run user;
        // Runs before any typing and so sees the values the page made from the stored keys.
        user.look([&](vqxw::dialog &d) {
            days = d.Control<QLineEdit>(CDialogConfigSiteArchive::IDC_PURGE_DAYS)->text();
            hours = d.Control<QLineEdit>(CDialogConfigSiteArchive::IDC_DELAY_HOURS)->text();
            // Relies on the ids of the three period buttons following one another, with the daily
            // one first.
            for (unsigned i = 0; i < 3; ++i)
                if (d.Control<QRadioButton>(CDialogConfigSiteArchive::IDC_DAILY + i)->isChecked())
                    period = static_cast<int>(i);
        });
        // The period is chosen after the days are typed. The limits are checked at OK, so the
        // order does not matter: 2 days typed over an unknown period pass once daily is chosen.
        if (c.days != nullptr)
            user.fill(CDialogConfigSiteArchive::IDC_PURGE_DAYS, QString::fromUtf8(c.days));
        if (c.hours != nullptr)
            user.fill(CDialogConfigSiteArchive::IDC_DELAY_HOURS, QString::fromUtf8(c.hours));
        if (c.period >= 0)
            user.check(CDialogConfigSiteArchive::IDC_DAILY + static_cast<unsigned>(c.period), true);
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(s.DoModal(), c.message == 0 ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_EQ(days.toStdString(), c.shown_days);
        EXPECT_EQ(hours.toStdString(), c.shown_hours);
        EXPECT_EQ(period, c.shown_period);
        if (c.message != 0) {
            ASSERT_FALSE(boxes.boxes().empty());
            // The number is an argument for a message that has a place for it. 1000 days is itself
            // one of the refused values.
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::format_string(c.message, 1000));
        }
        EXPECT_EQ(value("archive", "period"), c.period_after);
        EXPECT_EQ(value("archive", "delay"), c.delay_after);
        EXPECT_EQ(value("archive", "purge_time"), c.purge_after);
        // An accepted OK also writes the fields nobody touched: an empty folder and a backup
        // switched off are stored as "" and "0" and not left missing.
        if (c.message == 0) {
            EXPECT_EQ(value("archive", "dir"), "");
            EXPECT_EQ(value("archive", "archive_backup_enable"), "0");
            EXPECT_EQ(value("archive", "archive_backup_dir"), "");
        }
    }
}

// Presses the test button twice, before and after an edit. Only the first press may reach the
// link; the second must ask for an Apply instead.
TEST_F(SrvCfgSheet, TheArchiveTestWaitsForAnApplyAndRemoteFoldersAreLocked)
{
    // Set before the sheet is built, so the archive page finds a remote address from the start.
    // Its folder and backup controls are then disabled and the heading changes.
    site_.path = "inet:hala.lan";
    CDialogConfigSite s(site(), &config_, 0);
    // Start as true, so the checks for disabled controls cannot pass without the look step.
    bool dir_enabled = true, backup_enabled = true;
    QString heading;
    run user;
    user.look([&](vqxw::dialog &d) {
            dir_enabled = d.Control(CDialogConfigSiteArchive::IDC_DIR)->isEnabled();
            backup_enabled = d.Control(CDialogConfigSiteArchive::IDC_BACKUP)->isEnabled();
            heading = d.Control<QLabel>(CDialogConfigSiteArchive::IDC_HEADING)->text();
        })
        .press(CDialogConfigSiteArchive::IDC_TEST)
        .fill(CDialogConfigSiteArchive::IDC_DELAY_HOURS, QStringLiteral("3"))
        .press(CDialogConfigSiteArchive::IDC_TEST)
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(s.DoModal(), vqxw::IDCANCEL);
    EXPECT_FALSE(dir_enabled);
    EXPECT_FALSE(backup_enabled);
    EXPECT_EQ(heading, vqxw::load_string(vqxw::IDS_SRVCFG_ARCHIVE_REMOTE));
    EXPECT_EQ(site_.tests, 1); // the second press found a change not applied
    // One box for two presses: the first one ran the test without a message.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_APPLY_FIRST));
}

// Covers a box left alone, a box cleared and a group of buttons in which none is selected. OK must
// write a value for each of them.
TEST_F(SrvCfgSheet, TheOptionsPageWritesItsThreeValues)
{
    // A value that none of the three buttons stands for.
    cfg_set_string_at(config_.Tree(), "site", "auto_sync_clock", "7");
    CDialogConfigSite s(site(), &config_, 0);
    bool read = false, archive = false;
    // -2 means that the look step never ran; the step itself sets -1 before it searches, so "no
    // button selected" is a finding and not a leftover.
    int sync = -2;
    run user;
    user.look([&](vqxw::dialog &d) {
            read = d.Control<QCheckBox>(CDialogConfigSiteOptions::IDC_AUTO_READ)->isChecked();
            archive = d.Control<QCheckBox>(CDialogConfigSiteOptions::IDC_AUTO_ARCHIVE)->isChecked();
            sync = -1;
            for (unsigned i = 0; i < 3; ++i)
                if (d.Control<QRadioButton>(CDialogConfigSiteOptions::IDC_SYNC_NONE + i)->isChecked())
                    sync = static_cast<int>(i);
        })
        .check(CDialogConfigSiteOptions::IDC_AUTO_ARCHIVE, false)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    EXPECT_EQ(s.DoModal(), vqxw::IDOK);
    // Neither key is stored in this configuration, so a missing key is shown as a ticked box.
    EXPECT_TRUE(read);
    EXPECT_TRUE(archive);
    EXPECT_EQ(sync, -1); // 7 selects no button
    // The box was not touched, but its shown state is stored all the same, so the key exists after
    // OK.
    EXPECT_EQ(value("site", "auto_log_read"), "1");
    EXPECT_EQ(value("site", "auto_log_archive"), "0");
    // With no button selected OK stores -1, so the 7 does not survive even though the user left
    // the group alone.
    EXPECT_EQ(value("site", "auto_sync_clock"), "-1");
}

} // namespace
