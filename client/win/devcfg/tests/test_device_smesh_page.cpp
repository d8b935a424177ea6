// The radio receiver pages: which candidates a receiver shows and serves (the pairs stored in
// its key set, the loggers other receivers serve), the relay checks and chain texts, and what
// Apply writes or refuses, on the form and through the device sheet.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <string>
#include <utility>
#include <vector>

#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "devcfg/device_smesh_page.h"
#include "devcfg_test_support.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

using pairs_t = std::vector<std::pair<const char *, const char *>>;

// The pairs are set without a section, directly at the root of the tree. That is how a receiver
// keeps its own keys, unlike smesh_config, where each entry goes under a device section.
void smesh_keys(CConfigTree &keys, const pairs_t &stored)
{
    for (const auto &[key, value] : stored)
        cfg_set_string(keys.Tree(), nullptr, key, value);
}

// Two other receivers: "Hala" (ZT516) serves 1003, an unnamed ZT516 serves 1004, "Daleki"
// (ZT529) serves 1001; the edited receiver "Biuro" is device/5.
void smesh_config(CSiteConfig &config)
{
    // device/2 has no "name" entry, which makes it the unnamed receiver. There is no device/9, so
    // tests use that path for a receiver that is not stored yet.
    devtest_fill(config, {{"device/1", "name", "Hala"},       {"device/1", "type", "ZT516"},
                          {"device/1", "address0", "1003"},   {"device/2", "type", "ZT516"},
                          {"device/2", "address0", "1004"},   {"device/3", "name", "Daleki"},
                          {"device/3", "type", "ZT529"},      {"device/3", "address0", "1001"},
                          {"device/5", "name", "Biuro"},      {"device/5", "type", "ZT516"},
                          {"device/5", "address0", "1002"}});
}

// Packs the form's loggers into one string so that a case can state them at a glance: "+" for
// ticked, "!" for served elsewhere, "(name)" for the other receiver and "<n" for the relay. A
// ticked 1005 relaying through 1002 gives "1005+<1002 ".
std::string smesh_rows(const smesh_form_t &f)
{
    std::string out;
    for (const smesh_logger_t &l : f.loggers) {
        out += std::to_string(l.serial) + (l.selected ? "+" : "") + (l.in_use_elsewhere ? "!" : "");
        // Separate from the "!" mark: a logger of an unnamed receiver is in use but has no name to
        // show, as in "1004! ".
        if (l.other_receiver)
            out += "(" + *l.other_receiver + ")";
        if (l.relay != 0)
            out += "<" + std::to_string(l.relay);
        // Every row ends in a space, the last one too, so the expected strings must end in one as
        // well.
        out += " ";
    }
    return out;
}

// A guard for the hooks of the page: the candidates and the relay dialog's answer.
struct smesh_hooks {
    // With the default answer of -1 no relay dialog is registered at all, which is a state of its
    // own: the page then disables its relay button.
    smesh_hooks(std::vector<int> candidates, int answer = -1)
    {
        // The candidates are captured by copy, since the source is called long after the
        // constructor's argument is gone. The site and the section it is asked for make no
        // difference to the list.
        DeviceSetRadioLoggerSource([candidates](CSite &, const char *) { return candidates; });
        // This lambda holds the guard's address, so the guard must stay in place and outlive the
        // sheet that opens the dialog.
        if (answer >= 0)
            DeviceSetRelayDialog([answer, this](QWidget *, int serial, int *relay, const std::vector<smesh_logger_t> &) {
                asked.push_back(serial);
                *relay = answer;
                return true;
            });
    }
    // Both hooks are cleared, whether or not a relay dialog was set, so that no later test calls a
    // lambda that points to a destroyed guard.
    ~smesh_hooks()
    {
        DeviceSetRadioLoggerSource({});
        DeviceSetRelayDialog({});
    }
    // The serials whose relay was edited, in call order. These are the loggers being edited, not
    // the relays given as the answer.
    std::vector<int> asked;
};

} // namespace

// Ticks come from the receiver's own key set and not from its section in the configuration:
// device/5 has 1002 there, yet with an empty key set 1002 loads unticked. The tick-all needs a new
// receiver whose candidates are all free; with 1001 taken by "Daleki", the free 1003 stays
// unticked too.
TEST(DeviceSmeshForm, LoadsCandidatesWithTheirReceivers)
{
    struct {
        const char *name;
        bool long_range;
        // The section left out when looking for other receivers. Without that, "Biuro" would find
        // its own 1002 in use elsewhere.
        const char *own_section;
        pairs_t stored;
        std::vector<int> candidates;
        const char *rows; // after loading and the tick-all of a new receiver
    } cases[] = {
        {"a new receiver with three free candidates", false, "device/9", {}, {2001, 2002, 2003}, "2001+ 2002+ 2003+ "},
        {"a named receiver skips its own section and unnamed ones", false, "device/5", {}, {1002, 1003, 1004, 1005},
         "1002 1003!(Hala) 1004 1005 "},
        {"a new receiver sees the unnamed one too", false, "device/9", {}, {1003, 1004}, "1003!(Hala) 1004! "},
        {"the other model's receivers do not count", true, "device/9", {}, {1001, 1003}, "1001!(Daleki) 1003 "},
        {"a stored pair with suffix 3, a stored serial not among the candidates", false, "device/5",
         {{"address3", "1005"}, {"prev3", "1002"}, {"address0", "7777"}, {"address1", "0"}},
         {1002, 1005}, "1002 1005+<1002 "},
        {"a stored serial served elsewhere is taken back", false, "device/5", {{"address0", "1003"}}, {1003}, "1003+ "},
    };
    for (const auto &c : cases) {
        CSiteConfig config;
        smesh_config(config);
        CConfigTree keys;
        smesh_keys(keys, c.stored);
        smesh_form_t form(SmeshVariant(c.long_range));
        form.Load(c.candidates, &config, c.own_section, keys);
        // Must follow Load, as it decides from the loaded rows.
        form.SelectAllWhenNew();
        EXPECT_EQ(smesh_rows(form), c.rows) << c.name;
        // No case stores an interval or the power setting, so these are the defaults that Load
        // leaves: 600 and denied.
        EXPECT_EQ(form.interval, QStringLiteral("600")) << c.name;
        EXPECT_TRUE(form.ext_power_deny) << c.name;
    }
}

// Sets the loggers directly, without Load, and checks two separate walks along the relays: the
// check that refuses a loop or an unticked relay, and the text of the relay column. A relay that
// is not among the candidates passes the check and gives an empty text.
TEST(DeviceSmeshForm, ChecksRelaysAndFormatsChains)
{
    struct logger_t {
        int serial, relay;
        bool selected;
    };
    const auto V = SmeshVariant(true);
    struct {
        const char *name;
        std::vector<logger_t> loggers;
        // The string id of the refusal, taken from the variant; 0 means the relays are accepted.
        unsigned message;
        // The logger that the refusal names. For a loop it is the one whose relay leads back: 7 in
        // 5-7-5, and 9 in 5-7-9-7. For an unticked relay it is the relay itself.
        int serial;
        const char *chain_of_first; // the ZT529 relay column of the first logger
    } cases[] = {
        {"a chain to the interface", {{5, 7, true}, {7, 9, true}, {9, 0, true}}, 0, 0, "<7<9"},
        {"two relaying through each other", {{5, 7, true}, {7, 5, true}}, V.relay_loop, 7, "<7<5"},
        {"through an unticked relay", {{5, 7, true}, {7, 0, false}}, V.relay_inactive, 7, "<7"},
        {"a relay not among the candidates", {{5, 8, true}}, 0, 0, ""},
        // A ring of 7 and 9 that 5 feeds into, without passing through 5: the walk ends.
        {"a ring not through the start", {{5, 7, true}, {7, 9, true}, {9, 7, true}}, V.relay_loop, 9, "<7<9<7<9"},
        {"nothing ticked", {{5, 0, false}}, V.none_ticked, 0, ""},
    };
    for (const auto &c : cases) {
        smesh_form_t form(V);
        // The form's logger has the in-use flag between relay and tick, so the values can't be
        // passed on in the order of the local struct.
        for (const logger_t &l : c.loggers)
            form.loggers.push_back({l.serial, l.relay, false, l.selected, std::nullopt});
        const smesh_check_t check = form.CheckRelays();
        EXPECT_EQ(check.message, c.message) << c.name;
        EXPECT_EQ(check.serial, c.serial) << c.name;
        EXPECT_EQ(form.RelayText(form.loggers[0]).toStdString(), c.chain_of_first) << c.name;
    }
    // The short form names the relay alone.
    smesh_form_t zt516(SmeshVariant(false));
    zt516.loggers = {{5, 7, false, true, std::nullopt}, {7, 9, false, true, std::nullopt}};
    EXPECT_EQ(zt516.RelayText(zt516.loggers[0]), vqxw::format_string(vqxw::IDS_SMESH_ZT516_RELAY, 7));
}

// Both limits are inclusive: 60 and 1200 pass, 59 and 1201 do not. From 60 to 299 the value is
// valid but reported as short, which the page turns into a question.
TEST(DeviceSmeshForm, IntervalBounds)
{
    const struct {
        const char *text;
        bool ok, short_period;
    } cases[] = {{"59", false, false}, {"1201", false, false}, {"", false, false}, {"x", false, false},
                 {"60", true, true},   {"299", true, true},    {"300", true, false}, {"1200", true, false}};
    for (const auto &c : cases) {
        smesh_form_t form(SmeshVariant(false));
        form.interval = QString::fromLatin1(c.text);
        bool short_period = false;
        EXPECT_EQ(form.CheckInterval(&short_period).ok(), c.ok) << c.text;
        // The short flag is compared for accepted values only; for a refused text the test expects
        // nothing of it.
        if (c.ok) {
            EXPECT_EQ(short_period, c.short_period) << c.text;
        }
    }
}

namespace {

// One pass through the sheet for a receiver page: what is stored, what the user does there, which
// boxes come up and what the keys hold afterwards.
struct smesh_sheet_case_t {
    const char *name;
    unsigned page;
    pairs_t stored;
    std::vector<int> candidates;
    // Adds further script steps that run once the receiver page is open, before Finish. May be
    // empty.
    std::function<void(vqxw::dialog_script::run &)> steps;
    std::vector<int> answers; // of the questions, in order
    // String ids of the expected boxes in order. An empty list also means that Finish must
    // succeed.
    std::vector<unsigned> boxes;
    pairs_t keys; // after ("<none>": missing)
};

// Edits device/5 through the whole sheet: general page, Next to the receiver page, the case's
// steps, then Finish. The guards, scripts and answers must all be in place before DoModal, which
// blocks until the script has closed the sheet.
void smesh_sheet_run(const smesh_sheet_case_t &c, std::vector<int> *asked = nullptr, int relay_answer = -1)
{
    SCOPED_TRACE(c.name);
    devtest_general_guard general;
    smesh_hooks hooks(c.candidates, relay_answer);
    CSite site;
    CSiteConfig config;
    smesh_config(config);
    CDialogConfigDevice sheet;
    sheet.SetConfig(&config);
    sheet.SetSite(&site);
    sheet.SetSectionPath("device/5");
    sheet.SetEdit(true);
    // Stored pairs go into the sheet's own device keys, where the page loads from and writes to,
    // so the checks at the end read the same tree.
    smesh_keys(sheet.DeviceKeys(), c.stored);
    auto run = devtest_general(c.page == CDialogConfigDeviceZT516::IDD ? "ZT516" : "ZT529", "Biuro", 0, c.page, "serial:/dev/ttyS0");
    run.press(vqxw::ID_WIZNEXT);
    if (c.steps)
        c.steps(run);
    // Cancel matters only when Finish was refused and the sheet is still open; it then ends the
    // dialog with IDCANCEL.
    run.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    vqxw::message_box_script boxes;
    for (int a : c.answers)
        boxes.push(a);
    // Finish is refused when a box has no scripted answer or the last answer is not Yes. Interval
    // 59 shows one box with no answer and is refused; 299 with Yes goes through. The size test
    // comes first, so back() is not called on an empty list.
    const bool refused = !c.boxes.empty() && (c.answers.size() < c.boxes.size() || c.answers.back() != vqxw::IDYES);
    EXPECT_EQ(sheet.DoModal(), refused ? vqxw::IDCANCEL : vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_TRUE(script.dialogs()[0].missing.isEmpty()) << script.dialogs()[0].missing.join(',').toStdString();
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (size_t i = 0; i < shown.size(); i++) {
        // The shown text has its placeholders filled in, so only the part before the first "%" can
        // be compared.
        const QString want = vqxw::load_string(c.boxes[i]).section(QLatin1Char('%'), 0, 0);
        EXPECT_TRUE(shown[i].text.startsWith(want)) << shown[i].text.toStdString();
    }
    // Only the listed keys are checked; a case with no keys says nothing about what was written.
    for (const auto &[key, value] : c.keys)
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", key), value) << key;
    if (asked != nullptr)
        *asked = hooks.asked;
}

// A look at the page's list: each row "text|info|tick".
std::function<void(vqxw::dialog_script::run &)> smesh_expect_rows(std::vector<std::string> rows,
                                                                  std::function<void(vqxw::dialog_script::run &)> then = {})
{
    // Everything is captured by value because the step runs after this function has returned.
    return [rows, then](vqxw::dialog_script::run &run) {
        run.look([rows](vqxw::dialog &d) {
            // The long-range cases use this helper too, so it relies on both pages giving the list
            // the same control id.
            auto *list = d.Control<CReportCtrl>(CDialogConfigDeviceZT516::IDC_LIST);
            ASSERT_NE(list, nullptr);
            std::vector<std::string> got;
            for (int i = 0; i < list->GetItemCount(); i++) {
                got.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1) + "|" +
                              (clientwin_test::report_cell_check(*list, i, 0) > 0 ? "x" : ""));
            }
            EXPECT_EQ(got, rows);
        });
        // Called while the script is being built, so its steps queue up behind the row check,
        // which therefore sees the list before any click.
        if (then)
            then(run);
    };
}

// Gives null when the dialog is not a property sheet or another page is active, so callers assert
// on the result first.
CDialogConfigDeviceZT516 *smesh_page(vqxw::dialog &d)
{
    auto *sheet = dynamic_cast<vqxw::property_sheet *>(&d);
    return sheet != nullptr ? dynamic_cast<CDialogConfigDeviceZT516 *>(sheet->GetActivePage()) : nullptr;
}

// Clicks on the check box of row i (the list's own notification).
void smesh_click(vqxw::dialog_script::run &run, int item)
{
    run.look([item](vqxw::dialog &d) {
        auto *page = smesh_page(d);
        ASSERT_NE(page, nullptr);
        page->OnLoggerClick(item, true);
    });
}

} // namespace

TEST(DeviceSmeshPage, ShowsTicksAndWritesNumberedPairs)
{
    const unsigned A = CDialogConfigDeviceZT516::IDD, L = CDialogConfigDeviceZT516LR::IDD;
    // Pairs are written for ticked rows only and numbered from 0, and leftover higher numbers are
    // removed. A refusal over ticks, relays or interval comes before anything is written, hence
    // "smesh_interval" stays missing. The question about relays without power comes after the
    // interval is written, so answering No keeps 900 but leaves the power key as it was.
    const smesh_sheet_case_t cases[] = {
        {"new receiver: three free candidates, all ticked", A, {}, {2001, 2002, 2003},
         smesh_expect_rows({"VA-516 nr 2001||x", "VA-516 nr 2002||x", "VA-516 nr 2003||x"}), {}, {},
         {{"smesh_interval", "600"}, {"smesh_ext_power_deny", "1"}, {"address0", "2001"}, {"address1", "2002"},
          {"address2", "2003"}, {"prev0", "<none>"}}},
        {"a candidate of another receiver: no tick-all, cannot be ticked", A, {}, {1003, 2001},
         smesh_expect_rows({"VA-516 nr 1003|W użyciu (Hala)|", "VA-516 nr 2001||"},
                           [](vqxw::dialog_script::run &r) {
                               // The click on the row taken by "Hala" must have no effect. Only
                               // 2001 ends up ticked, so it gets address0 although it is the
                               // second row.
                               smesh_click(r, 0);
                               smesh_click(r, 1);
                           }),
         {}, {}, {{"address0", "2001"}, {"address1", "<none>"}}},
        {"stored pair 3 numbered again from 0", L, {{"address3", "1001"}, {"prev3", "1002"}, {"address5", "1002"}},
         {1001, 1002}, smesh_expect_rows({"VU-529 nr 1001|<1002|x", "VU-529 nr 1002||x"}), {}, {},
         {{"address0", "1001"}, {"prev0", "1002"}, {"address1", "1002"}, {"address3", "<none>"}, {"prev3", "<none>"},
          {"address5", "<none>"}}},
        {"nothing ticked", A, {{"address0", "2001"}}, {2001, 2002}, [](vqxw::dialog_script::run &r) { smesh_click(r, 0); },
         {}, {vqxw::IDS_SMESH_ZT516_NONE_TICKED}, {{"address0", "2001"}, {"smesh_interval", "<none>"}}},
        {"a loop of two", A, {{"address0", "2001"}, {"prev0", "2002"}, {"address1", "2002"}, {"prev1", "2001"}},
         {2001, 2002}, {}, {}, {vqxw::IDS_SMESH_ZT516_RELAY_LOOP}, {{"smesh_interval", "<none>"}}},
        {"relay through an unticked logger", L, {{"address0", "2001"}, {"prev0", "2002"}}, {2001, 2002}, {}, {},
         {vqxw::IDS_SMESH_ZT529_RELAY_INACTIVE}, {}},
        {"interval 59", A, {{"address0", "2001"}}, {2001}, [](vqxw::dialog_script::run &r) { r.fill(1322, "59"); }, {},
         {vqxw::IDS_SMESH_ZT516_INTERVAL_RANGE}, {{"smesh_interval", "<none>"}}},
        {"interval 299 answered No", A, {{"address0", "2001"}}, {2001}, [](vqxw::dialog_script::run &r) { r.fill(1322, "299"); },
         {vqxw::IDNO}, {vqxw::IDS_SMESH_ZT516_INTERVAL_SHORT}, {{"smesh_interval", "<none>"}}},
        {"interval 299 answered Yes", A, {{"address0", "2001"}}, {2001}, [](vqxw::dialog_script::run &r) { r.fill(1322, "299"); },
         {vqxw::IDYES}, {vqxw::IDS_SMESH_ZT516_INTERVAL_SHORT}, {{"smesh_interval", "299"}}},
        {"interval 300 asks nothing", A, {{"address0", "2001"}}, {2001}, [](vqxw::dialog_script::run &r) { r.fill(1322, "300"); },
         {}, {}, {{"smesh_interval", "300"}}},
        {"relays without power answered No: the interval stays written", A,
         {{"address0", "2001"}, {"smesh_ext_power_deny", "1"}}, {2001},
         [](vqxw::dialog_script::run &r) { r.fill(1322, "900").check(1323, false); }, {vqxw::IDNO},
         {vqxw::IDS_SMESH_ZT516_EXT_POWER}, {{"smesh_interval", "900"}, {"smesh_ext_power_deny", "1"}}},
        {"relays without power answered Yes", A, {{"address0", "2001"}}, {2001},
         [](vqxw::dialog_script::run &r) { r.check(1323, false); }, {vqxw::IDYES}, {vqxw::IDS_SMESH_ZT516_EXT_POWER},
         {{"smesh_ext_power_deny", "0"}, {"address0", "2001"}}},
    };
    for (const auto &c : cases)
        smesh_sheet_run(c);
}

TEST(DeviceSmeshPage, EditsARelayOfATickedRowOnly)
{
    // Builds a step that selects a row and then asks the page to edit its relay, since the edit
    // works on the current selection.
    auto select = [](int item) {
        return [item](vqxw::dialog &d) {
            auto *page = smesh_page(d);
            ASSERT_NE(page, nullptr);
            page->List()->SelectItem(item, false);
            page->OnEditRelay();
        };
    };
    std::vector<int> asked;
    smesh_sheet_run({"row 1 through row 0", CDialogConfigDeviceZT516::IDD, {{"address0", "2001"}, {"address1", "2002"}},
                     {2001, 2002, 2003},
                     [&](vqxw::dialog_script::run &r) {
                         r.look(select(2)); // unticked: nothing
                         r.look(select(1));
                         // The trailing (r) queues the check at once, behind both edits, so it
                         // sees the relay already set.
                         smesh_expect_rows({"VA-516 nr 2001||x", "VA-516 nr 2002|rejestrator poprzedzający: nr 2001|x",
                                            "VA-516 nr 2003||"})(r);
                     },
                     {}, {}, {{"address1", "2002"}, {"prev1", "2001"}, {"prev0", "<none>"}}},
                    &asked, 2001);
    // The unticked 2003 never reached the dialog; only the ticked 2002 did.
    EXPECT_EQ(asked, std::vector<int>{2002});
}

// The source offers 2001, but SetSite is not called, so the page loads nothing: even the interval
// stays empty instead of showing 600.
TEST(DeviceSmeshPage, WithoutASiteShowsNothing)
{
    devtest_general_guard general;
    smesh_hooks hooks({2001});
    CSiteConfig config;
    CDialogConfigDevice sheet;
    sheet.SetConfig(&config);
    sheet.SetSectionPath("device/9");
    auto run = devtest_general("ZT516", "Nowy", 0, CDialogConfigDeviceZT516::IDD, "serial:/dev/ttyS0");
    run.press(vqxw::ID_WIZNEXT).look([](vqxw::dialog &d) {
        EXPECT_EQ(d.Control<CReportCtrl>(CDialogConfigDeviceZT516::IDC_LIST)->GetItemCount(), 0);
        EXPECT_TRUE(d.Control<QLineEdit>(1322)->text().isEmpty());
        EXPECT_FALSE(d.Control<QWidget>(1321)->isEnabled()); // no relay dialog registered
    });
    // Leaves by Cancel without Finish, so the empty interval is never checked.
    run.press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
}
