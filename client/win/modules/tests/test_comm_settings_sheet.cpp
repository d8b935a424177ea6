// The communication settings sheet through scripted runs: what its pages show of the device's
// settings, what OK gives back (the groups' indices, the period), the period's refusals and
// Cancel; and the device command through the sheet with the record it writes (function 101).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <optional>
#include <vector>

#include "device/tests/device_test_support.h"
#include "device/zt428_device.h"
#include "modules/comm_settings_sheet.h"
#include "site/progress_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDOK;

// Compared as UTF-8, byte for byte, with the text of each box a refusing case raises, so a change
// to the dialog's wording, its brackets or its unit has to be made here too.
const char *const kPeriodRange = "Należy podać okres odpytywania z zakresu <100; 60000> ms";

// The search goes through nested children, so the sheet can be passed although the button sits on
// a page. The id must be that of a radio button that already exists, as the result is used without
// a null check.
bool cst_ticked(vqxw::dialog &d, unsigned id) { return d.findChild<QRadioButton *>(vqxw::dialog::ControlName(id))->isChecked(); }
// Looks for a plain QWidget, so it serves buttons and edits alike. Qt reports a widget as disabled
// when its parent is, so the controls of a disabled page count as disabled here.
bool cst_enabled(vqxw::dialog &d, unsigned id) { return d.findChild<QWidget *>(vqxw::dialog::ControlName(id))->isEnabled(); }

// Shows the sheet's "Zaawansowane" page (it is made on its first show).
void cst_show_advanced(vqxw::dialog &d)
{
    // The reference form of the cast throws std::bad_cast when the step runs on some other dialog.
    auto &sheet = dynamic_cast<CDialogDeviceSettingsComm &>(d);
    // A failed ASSERT leaves this helper, not the test that queued it, and the script's later
    // steps still run. Page 1 must be shown before ids 2805 and 1821 are looked up, as they sit on
    // it.
    ASSERT_TRUE(sheet.SetActivePage(1));
}

} // namespace

TEST(CommSettingsRules, PeriodIsCheckedOnTheWholeNumber)
{
    // Both limits, 100 and 60000, are accepted and their neighbours 99 and 60001 are not. 65636 is
    // 65536 + 100, so a value cut to 16 bits would pass as 100. With the default ticked the text
    // does not count: "abc" gives 0.
    const struct {
        bool ticked;
        const char *text;
        // Empty means refused. It has to differ from 0, which is the accepted answer for the
        // ticked default.
        std::optional<uint32_t> period;
    } cases[] = {
        {true, "abc", 0u},       {false, "100", 100u},   {false, "60000", 60000u},
        {false, "99", {}},        {false, "60001", {}},   {false, "", {}},
        {false, "65636", {}},     {false, "4295027296", {}}, // 60000 + 2^32: no wrap
        {false, "-100", {}},      {false, " 250 ", 250u}, {false, "1e3", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceCommPeriodOf(c.ticked, QString::fromUtf8(c.text)), c.period) << c.text;
}

// The sheet's cases: what the device sent (as indices), what the user does, what OK leaves or
// why the sheet stays open.
TEST(CommSettingsSheet, PagesShowAndGiveBackTheSettings)
{
    struct sheet_case {
        const char *what;
        device_comm_settings_form_t in;
        // Queues the case's own steps; they run before the look in `shown` and before the OK that
        // the loop adds.
        std::function<void(vqxw::dialog_script::run &)> user;
        // Runs after the user's steps, so it sees their effect. Null where there is nothing to
        // look at.
        std::function<void(vqxw::dialog &)> shown;
        // Whether the loop's OK closes the sheet. When false, a Cancel is queued after it and the
        // run function must return false.
        bool ok;
        device_comm_settings_form_t out;
        // The number of refused OK presses; 0 means that the count is not compared.
        int refused = 0;
        // The text each raised box must have; null means that no box may appear.
        const char *box = nullptr;
    };
    // The title is the same for all cases, as the first one checks the caption made from it.
    const auto form = [](int read, int archive, int clock, uint32_t period, bool second = true,
                         bool cleared = false) {
        device_comm_settings_form_t f;
        f.title = QStringLiteral("Hall 1");
        f.auto_log_read = read;
        f.auto_log_archive = archive;
        f.auto_sync_clock = clock;
        f.poll_period = period;
        f.second_page = second;
        f.second_page_field_cleared = cleared;
        return f;
    };
    const std::vector<sheet_case> cases = {
        {"all as the server, default period: unchanged",
         form(2, 2, 3, 0),
         [](auto &u) { u.look(cst_show_advanced); },
         [](vqxw::dialog &d) {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Hall 1 - Ustawienia komunikacyjne"));
             // In the logging groups the button's id is the first id plus the index: 1127 + 2 =
             // 1129 and 1130 + 2 = 1132. The clock group's last choice, 1135, goes with index 3
             // instead, and 1136 is present but disabled.
             EXPECT_TRUE(cst_ticked(d, 1129));
             EXPECT_TRUE(cst_ticked(d, 1132));
             EXPECT_TRUE(cst_ticked(d, 1135));
             EXPECT_FALSE(cst_enabled(d, 1136));
             // A period of 0 is the default: it shows as the ticked box with its edit disabled,
             // and OK gives 0 back.
             EXPECT_TRUE(d.findChild<QCheckBox *>(QStringLiteral("id2805"))->isChecked());
             EXPECT_FALSE(cst_enabled(d, 1821));
         },
         true, form(2, 2, 3, 0)},
        {"choices and a period",
         form(0, 1, 1, 5000),
         [](auto &u) {
             // 1128 is index 1 of its group, 1130 and 1133 are index 0 of theirs, so 0, 1, 1
             // becomes 1, 0, 0. The stored 5000 leaves the default unticked, so the edit can be
             // filled at once.
             u.check(1128, true).check(1130, true).check(1133, true).look(cst_show_advanced)
                 .fill(1821, QStringLiteral("60000"));
         },
         [](vqxw::dialog &d) { EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("id1821"))->text(), QStringLiteral("60000")); },
         true, form(1, 0, 0, 60000)},
        {"the period's lower limit", form(0, 0, 0, 2000),
         [](auto &u) { u.look(cst_show_advanced).fill(1821, QStringLiteral("100")); }, nullptr, true,
         form(0, 0, 0, 100)},
        {"ticking the default clears the period", form(0, 0, 0, 2000),
         [](auto &u) { u.look(cst_show_advanced).check(2805, true); },
         [](vqxw::dialog &d) { EXPECT_FALSE(cst_enabled(d, 1821)); }, true, form(0, 0, 0, 0)},
        {"99 refused, then 60001, then Cancel", form(0, 0, 0, 2000),
         [](auto &u) {
             // The expected count of 3 is made of the two OKs here and the one the loop adds while
             // 60001 still stands in the edit.
             u.look(cst_show_advanced).fill(1821, QStringLiteral("99")).press(IDOK)
                 .fill(1821, QStringLiteral("60001")).press(IDOK);
         },
         nullptr, false, form(0, 0, 0, 2000), 3, kPeriodRange},
        {"a refused period keeps the sheet on its page", form(0, 0, 0, 2000),
         [](auto &u) {
             // The period is checked on leaving the page as well as on OK: the switch to page 0
             // fails and page 1 stays active.
             u.look(cst_show_advanced).fill(1821, QStringLiteral("65636")).look([](vqxw::dialog &d) {
                 auto &sheet = dynamic_cast<CDialogDeviceSettingsComm &>(d);
                 EXPECT_FALSE(sheet.SetActivePage(0));
                 EXPECT_EQ(sheet.GetActiveIndex(), 1);
             });
         },
         nullptr, false, form(0, 0, 0, 2000), 0, kPeriodRange},
        {"General page disabled: both logging groups the server's", form(1, 0, 1, 0, true, true),
         [](auto &) {},
         [](vqxw::dialog &d) {
             // The form came in with 1 and 0 for the logging groups. The disabled page shows both
             // at their last choice, and OK gives back 2 and 2 rather than what came in.
             EXPECT_TRUE(cst_ticked(d, 1129));
             EXPECT_TRUE(cst_ticked(d, 1132));
             for (unsigned id = 1127; id <= 1132; ++id)
                 EXPECT_FALSE(cst_enabled(d, id)) << id;
             // The clock group is not part of the lock, and its index 1 comes back unchanged.
             EXPECT_TRUE(cst_enabled(d, 1133));
         },
         true, form(2, 2, 1, 0, true, true)},
        {"no second page: the period is left as it was", form(0, 0, 0, 1234, false),
         [](auto &) {},
         [](vqxw::dialog &d) {
             // With one page there is no period edit to read, so 1234 must come through OK
             // untouched.
             EXPECT_EQ(dynamic_cast<vqxw::property_sheet &>(d).GetPageCount(), 1);
         },
         true, form(0, 0, 0, 1234, false)},
    };
    for (const sheet_case &c : cases) {
        SCOPED_TRACE(c.what);
        vqxw::dialog_script::run user;
        c.user(user);
        if (c.shown)
            user.look(c.shown);
        user.press(IDOK);
        // A refused OK leaves the sheet open, so the modal run needs a Cancel to end.
        if (!c.ok)
            user.press(IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // A copy, because the sheet's run changes the form in place and the table is const.
        device_comm_settings_form_t f = c.in;
        EXPECT_EQ(RunDeviceCommSettingsSheet(nullptr, f), c.ok);
        // Fatal, since the checks below index the first dialog.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty()) << script.dialogs()[0].missing.join(',').toStdString();
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        if (c.refused != 0) {
            EXPECT_EQ(script.dialogs()[0].refused, c.refused);
        }
        if (c.box != nullptr) {
            ASSERT_FALSE(boxes.boxes().empty());
            for (const auto &b : boxes.boxes())
                EXPECT_EQ(b.text.toStdString(), c.box);
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        }
        // In the refused cases `out` equals `in`, so these lines also show that rejected typing
        // does not reach the caller's form.
        EXPECT_EQ(f.auto_log_read, c.out.auto_log_read);
        EXPECT_EQ(f.auto_log_archive, c.out.auto_log_archive);
        EXPECT_EQ(f.auto_sync_clock, c.out.auto_sync_clock);
        EXPECT_EQ(f.poll_period, c.out.poll_period);
    }
}

namespace {

// A ZT428 whose requests the test answers, of any type code the test gives.
struct cst_device : device_test::scripted<CDeviceZT428> {
    using scripted::scripted;
    // The type code decides what the sheet offers: in the cases below 0 has both pages, 3 lacks
    // the second and 60 has its General page disabled.
    int GetType() const override { return type; }
    int type = 0;
};

// The wait dialogs' main window of a test.
struct cst_progress_window {
    // The link's first function captures `this`, so the object must stay in place for as long as
    // the link is set.
    cst_progress_window() { SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}}); }
    // The destructor's body runs before `window` is destroyed, so the link is gone before the
    // widget it points to.
    ~cst_progress_window() { SetProgressFrameLink({}); }
    QWidget window;
};

} // namespace

// The command through the sheet: the device's -1 shown as the groups' last choice and written
// back as 255; a model without a second page and one whose General page is disabled; Cancel
// writes nothing.
TEST(CommSettingsSheet, DeviceCommandWritesTheRecord)
{
    cst_progress_window progress;
    // The device command reaches the sheet through this hook, so it has to be set before the first
    // case and is cleared at the end of the test.
    device_comm_settings_dialog.set(&RunDeviceCommSettingsSheet);
    vqxc::device library(nullptr, nullptr, nullptr, "1", 1, "Stacja", "ZT428");
    const struct {
        const char *what;
        int type;
        vqxs_device_comm_settings_t device;
        std::function<void(vqxw::dialog_script::run &)> user;
        // Also the value EditCommSettings must return. When false, `expected` is not looked at.
        bool written;
        vqxs_device_comm_settings_t expected;
    } cases[] = {
        {"-1, -1, -1 and 0: OK writes them again", 0, {-1, -1, -1, 0}, [](auto &u) { u.press(IDOK); },
         true, {-1, -1, -1, 0}},
        {"changed", 0, {0, 0, 0, 0},
         [](auto &u) {
             // 1129 is the last choice and is written as -1; 1131 and 1134 are index 1. The
             // device's period 0 opens with the default ticked and the edit disabled, so 2805 is
             // unticked before 1500 is typed.
             u.check(1129, true).check(1131, true).check(1134, true).look(cst_show_advanced)
                 .check(2805, false).fill(1821, QStringLiteral("1500")).press(IDOK);
         },
         true, {-1, 1, 1, 1500}},
        {"a model without the second page", 3, {1, 1, 0, 700}, [](auto &u) { u.check(1135, true).press(IDOK); },
         true, {1, 1, -1, 700}},
        {"General page disabled: 255 for both logging fields", 60, {1, 0, 1, 0},
         [](auto &u) { u.press(IDOK); }, true, {-1, -1, 1, 0}},
        {"Cancel", 0, {1, 1, 1, 200}, [](auto &u) { u.check(1127, true).press(IDCANCEL); }, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each case, so functions() lists this case's requests alone.
        cst_device device(&library, nullptr);
        device.type = c.type;
        device.replies[DEVICE_FN_COMM_READ] = device_test::reply(c.device);
        vqxw::dialog_script::run user;
        c.user(user);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device.EditCommSettings(), c.written) << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogDeviceSettingsComm::IDD);
        if (!c.written) {
            // The settings are read to fill the sheet, and after Cancel no second request follows.
            EXPECT_EQ(device.functions(), std::vector<int>{DEVICE_FN_COMM_READ});
            continue;
        }
        EXPECT_EQ(device.functions(), (std::vector<int>{DEVICE_FN_COMM_READ, DEVICE_FN_COMM_WRITE}));
        const auto written = device.last(DEVICE_FN_COMM_WRITE)->as<vqxs_device_comm_settings_t>();
        EXPECT_EQ(written.auto_log_read, c.expected.auto_log_read);
        EXPECT_EQ(written.auto_log_archive, c.expected.auto_log_archive);
        EXPECT_EQ(written.auto_sync_clock, c.expected.auto_sync_clock);
        EXPECT_EQ(written.poll_period, c.expected.poll_period);
    }
    device_comm_settings_dialog.clear();
}
