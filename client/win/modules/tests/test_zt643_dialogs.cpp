// The ZT633's logging setting and the ZT643 and ZT643v3 logging settings, run offscreen through
// their slots: the interval's edits limited as they change and when left, the interval's range
// on OK, the ZT643v3's flag word from its controls; then the ZT633's and the ZT643v3's commands
// on a scripted request seam.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>

#include <string>
#include <vector>

#include "device/k480_device.h"
#include "device/zt643_device.h"
#include "modules/zt643_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"

namespace {

// Scope guard for the three global dialog slots. One call installs them, but each is cleared by
// name, so a slot added to the installer needs its own clear here or it stays set for later tests.
struct zt643_dialogs {
    zt643_dialogs() { ModulesSetZT643Dialogs(); }
    ~zt643_dialogs()
    {
        k480_zt633_settings_dialog.clear();
        zt643_log_settings_dialog.clear();
        zt643v3_log_settings_dialog.clear();
    }
};

// Reads the days, hours and minutes edits (1027, 1028, 1029) in that order. It returns the raw
// text, so an empty edit gives "" and not "0".
std::vector<std::string> interval_texts(vqxw::dialog &d)
{
    std::vector<std::string> out;
    for (unsigned id : {1027u, 1028u, 1029u})
        out.push_back(d.Control<QLineEdit>(id)->text().toStdString());
    return out;
}

} // namespace

TEST(Zt643Rules, IntervalEditsAndParts)
{
    // Numbers are clamped to 0..max at once: 99 with max 23 gives 23, and -3 gives 0. Empty or
    // non-numeric text is left alone while typing, so that the user can clear the edit and start
    // again, and becomes "0" on leaving. The eleven-digit row is too large for a 32-bit integer
    // and must still clamp to 59, not wrap or count as no number.
    const struct {
        const char *text;
        int max;
        bool leaving;
        const char *shown;
    } edits[] = {
        {"2", 1, false, "1"},   {"1", 1, false, "1"},   {"99", 23, false, "23"},
        {"-3", 59, false, "0"}, {"", 59, false, ""},    {"", 59, true, "0"},
        {"abc", 59, true, "0"}, {"0", 59, true, "0"},   {"7x", 59, false, "7x"},
        {"45", 44, false, "44"}, {"99999999999", 59, false, "59"},
    };
    for (const auto &c : edits)
        EXPECT_EQ(PanelIntervalEditText(QString::fromUtf8(c.text), c.max, c.leaving).toStdString(),
                  c.shown)
            << c.text << " leaving " << c.leaving;
    // 2390 - 1440 leaves 950 minutes, which is 15 hours (900) and 50 minutes.
    const panel_interval_parts_t p = PanelIntervalParts(2390);
    EXPECT_EQ(p.days, 1);
    EXPECT_EQ(p.hours, 15);
    EXPECT_EQ(p.minutes, 50);
    // 44 * 1440 + 23 * 60 + 59 = 63360 + 1380 + 59 = 64799, which still fits the 16-bit interval.
    EXPECT_EQ(PanelIntervalMinutes({44, 23, 59}), 64799);
}

// The ZT643: the interval shown as days, hours and minutes, limited as typed, checked on OK
// against 1..2390 minutes (the box, the dialog open); unticked, 0 whatever the edits hold.
TEST(Zt643Dialogs, Zt643IntervalRange)
{
    zt643_dialogs set;
    // "sent" is the record after the dialog closes, so a refused row expects the 15 it was read
    // with. 1 day 16 hours is 2400 minutes, just over 2390. Two days pass because the days edit is
    // cut to 1 while typing, giving 1440. The unticked row holds 1563 minutes in its edits and
    // still yields 0.
    const struct {
        const char *what;
        uint16_t read;
        std::vector<const char *> typed; // days, hours, minutes (null: as shown)
        bool logging;
        bool refused;
        uint16_t sent;
        std::vector<std::string> shown_after;
    } cases[] = {
        {"the largest", 15, {"1", "15", "50"}, true, false, 2390, {"1", "15", "50"}},
        {"one day sixteen hours", 15, {"1", "16", "0"}, true, true, 15, {"1", "16", "0"}},
        {"two days typed become one", 15, {"2", "0", "0"}, true, false, 1440, {"1", "0", "0"}},
        {"zero refused", 15, {"0", "0", "0"}, true, true, 15, {"0", "0", "0"}},
        {"unticked", 15, {"1", "2", "3"}, false, false, 0, {"1", "2", "3"}},
        {"minutes above 59", 0, {nullptr, nullptr, "75"}, true, false, 59, {"0", "0", "59"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel_settings_form_t<zt643_interval_t> form;
        form.title = QStringLiteral("Panel A");
        form.record.minutes = c.read;
        std::vector<std::string> shown, after;
        bool enabled = false, enabled_after = false, flags_hidden = false;
        QString title;
        vqxw::dialog_script::run user;
        // Taken before any step touches the dialog, so it shows what the record alone produced.
        user.look([&](vqxw::dialog &d) {
            shown = interval_texts(d);
            enabled = d.Control(1027)->isEnabled() && d.Control(1032)->isEnabled();
            // The flag control 1009 exists in this dialog too but must not be seen. isVisibleTo
            // also covers the case where a parent widget is the hidden one.
            flags_hidden = d.Control(1009)->isHidden() || !d.Control(1009)->isVisibleTo(&d);
            title = d.windowTitle();
        });
        // Comes before the typing because a record of 0 opens with logging off and the edits
        // disabled. In the unticked row the edits are filled while disabled, and their texts still
        // change.
        user.check(1026, c.logging);
        user.look([&](vqxw::dialog &d) {
            enabled_after = d.Control(1028)->isEnabled() && d.Control(1031)->isEnabled();
        });
        for (int i = 0; i < 3; ++i)
            if (c.typed[i] != nullptr)
                user.fill(1027 + i, QString::fromUtf8(c.typed[i]));
        // Read before OK is pressed, so a clamped value such as 75 to 59 is shown to come from the
        // edit itself and not from the OK handling.
        user.look([&](vqxw::dialog &d) { after = interval_texts(d); });
        user.press(vqxw::IDOK);
        // A refused OK leaves the dialog open; without this Cancel nothing in the script would
        // close it.
        if (c.refused)
            user.press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes({vqxw::IDOK});
        vqxw::dialog_script script{user};
        // The dialog runs to its end inside this call. The lambdas capture locals of this loop
        // pass by reference, and those outlive it.
        EXPECT_EQ(zt643_log_settings_dialog(nullptr, form), !c.refused);
        // The expected texts come from the same split that is checked with fixed numbers in
        // IntervalEditsAndParts.
        const auto parts = PanelIntervalParts(c.read);
        EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(parts.days),
                                                   std::to_string(parts.hours),
                                                   std::to_string(parts.minutes)}));
        // There is no separate logging flag in this record: an interval of 0 means off, and
        // anything else opens the box ticked.
        EXPECT_EQ(enabled, c.read != 0);
        EXPECT_EQ(enabled_after, c.logging);
        EXPECT_TRUE(flags_hidden);
        EXPECT_EQ(title, QStringLiteral("Panel A - Ustawienia rejestracji"));
        EXPECT_EQ(after, c.shown_after);
        EXPECT_EQ(form.record.minutes, c.sent);
        if (c.refused) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text,
                      QStringLiteral("Interwał powinien zawierać się w przedziale od 1 minuty do 1 "
                                     "dnia 15 godzin 50 minut."));
            // Masked, because the type also carries other bits, such as the choice of buttons.
            EXPECT_EQ(boxes.boxes()[0].type & vqxw::MB_ICONINFORMATION, vqxw::MB_ICONINFORMATION);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

// The edits' enabling follows the logging box; an edit left empty shows "0"; the up-down moves
// its edit.
TEST(Zt643Dialogs, EnablingLeavingAndTheUpDowns)
{
    zt643_dialogs set;
    panel_settings_form_t<zt645_log_settings_t> form;
    // Fields in order: memory size, interval, flags. The interval of 0 makes the dialog open with
    // logging unticked.
    form.record = {512, 0, 0};
    bool before = true, after = false;
    std::vector<std::string> texts;
    int spin_days = -1, spin_max = -1;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) { before = d.Control(1028)->isEnabled(); })
                                   .check(1026, true)
                                   .fill(1028, QString())
                                   .look([&](vqxw::dialog &d) {
                                       after = d.Control(1028)->isEnabled() && d.Control(1031)->isEnabled();
                                       // QLineEdit does not emit editingFinished when its text is
                                       // set from code, so leaving the edit is imitated by hand.
                                       // The hours were emptied one step earlier and must turn
                                       // into "0" here.
                                       emit d.Control<QLineEdit>(1028)->editingFinished();
                                       // Both directions are tried: the minutes up-down writes its
                                       // edit, then the days edit, cut from 50 to 44, moves its
                                       // up-down.
                                       d.Control<QSpinBox>(1032)->setValue(30);
                                       d.Control<QLineEdit>(1027)->setText(QStringLiteral("50"));
                                       spin_days = d.Control<QSpinBox>(1030)->value();
                                       spin_max = d.Control<QSpinBox>(1030)->maximum();
                                       texts = interval_texts(d);
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(zt643v3_log_settings_dialog(nullptr, form));
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(texts, (std::vector<std::string>{"44", "0", "30"}));
    EXPECT_EQ(spin_days, 44);
    EXPECT_EQ(spin_max, 44);
    // 63390 minutes: the hours count as 0 after the empty edit was left.
    EXPECT_EQ(form.record.interval, 44 * 1440 + 30);
}

// The ZT643v3: the flag controls from the word, the word rebuilt from the controls on OK (bit 4
// and the bits above 7 cleared), the memory size passed back, the interval up to 64799.
TEST(Zt643Dialogs, Zt643v3FlagsAndInterval)
{
    zt643_dialogs set;
    using ids = std::vector<unsigned>;
    // Bits by control: 0x01 is 1023, 0x02 is 1012, 0x20 is 1024, 0x40 is 1021 and 0x80 is 1010.
    // Bits 2 and 3 work the other way round: set, they leave 1008 and 1009 unticked. 1011 and 1022
    // stand for no bit in their group. In 0x00C3 the high bits win, so 1010 and 1021 show and the
    // word goes back as 0x00C0. In the last row, 0x02 + 0x40 + 0x20 = 0x62.
    const struct {
        const char *what;
        uint16_t flags;
        ids shown;
        ids clicks;
        uint16_t sent;
    } cases[] = {
        {"all clear", 0x0000, {1009, 1008, 1011, 1022}, {}, 0x0000},
        {"fixed wide range, hundredths", 0x0003, {1009, 1008, 1012, 1023}, {}, 0x0003},
        {"channels off, overwrite", 0x002C, {1024, 1011, 1022}, {}, 0x002C},
        {"automatic over fixed", 0x00C3, {1009, 1008, 1010, 1021}, {}, 0x00C0},
        {"unused bits cleared", 0xFF10, {1009, 1008, 1011, 1022}, {}, 0x0000},
        {"changed", 0x0000, {1009, 1008, 1011, 1022}, {1012, 1021, 1024}, 0x0062},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel_settings_form_t<zt645_log_settings_t> form;
        form.title = QStringLiteral("V3");
        form.record = {512, 64799, c.flags};
        ids shown;
        std::vector<std::string> texts;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            // The ids are collected in this order and compared as a vector, so the expected lists
            // in the table must follow it: 1024 comes before 1011.
            for (unsigned id : {1009u, 1008u, 1024u, 1010u, 1011u, 1012u, 1021u, 1022u, 1023u})
                if (d.Control<QAbstractButton>(id)->isChecked())
                    shown.push_back(id);
            texts = interval_texts(d);
        });
        // Nothing is unticked by the script, yet the word comes out right, since ticking 1012 or
        // 1021 releases the default choice of its group.
        for (unsigned id : c.clicks)
            user.check(id, true);
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_TRUE(zt643v3_log_settings_dialog(nullptr, form));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(texts, (std::vector<std::string>{"44", "23", "59"}));
        EXPECT_EQ(form.record.log_flags, c.sent);
        EXPECT_EQ(form.record.memory_size, 512);
        EXPECT_EQ(form.record.interval, 64799);
    }
    // An interval of 0 with logging ticked is refused with the ZT643v3's text.
    panel_settings_form_t<zt645_log_settings_t> form;
    // Interval 10 opens as 0 days, 0 hours, 10 minutes with logging ticked, so setting the minutes
    // to 0 makes the total 0.
    form.record = {8, 10, 0};
    vqxw::message_box_script boxes({vqxw::IDOK});
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .fill(1029, QStringLiteral("0"))
                                   .fill(1028, QStringLiteral("0"))
                                   .press(vqxw::IDOK)
                                   .press(vqxw::IDCANCEL)};
    EXPECT_FALSE(zt643v3_log_settings_dialog(nullptr, form));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Interwał powinien zawierać się w przedziale od "
                                                    "1min do 44dni 23h 59min."));
    // Cancel after the refusal leaves the record as it was read.
    EXPECT_EQ(form.record.interval, 10);
}

// The ZT633 command: 102 read, the box shows logging_on, 103 written with the box and the
// second field 1 after OK, nothing after Cancel; the group title bold.
TEST(Zt643Dialogs, Zt633LoggingCommand)
{
    zt643_dialogs set;
    device_test::offline_site<> s{{{9, "ZT633"}}};
    device_test::scripted<CDeviceZT633> zt633(s.library[9], &s.site);
    device_test::record(s.library[9], k480_data_t{});
    vqxs_device_log_settings_t read{};
    read.log_run = true;
    // Read as 0 so that the 1 expected in the write cannot be the read value passed back.
    read.log_period = 0;
    // Replies are kept by function number and set once; both passes of the loop read the same
    // settings.
    zt633.replies[102] = device_test::reply(read);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // Without this the Cancel pass would find the write left by the OK pass.
        zt633.sent.clear();
        bool shown = false, bold = false;
        QString title;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           shown = d.Control<QAbstractButton>(1363)->isChecked();
                                           // The check box is tested as well, so a dialog whose
                                           // whole font is bold would not pass.
                                           bold = d.Control(1365)->font().bold() &&
                                                  !d.Control(1363)->font().bold();
                                           title = d.windowTitle();
                                       })
                                       .check(1363, false)
                                       .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(zt633.EditLoggingSettings(), ok);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(bold);
        EXPECT_EQ(title, QStringLiteral("PZT633 - Ustawienia"));
        // Points into zt633.sent, so it must be used before the next pass clears the list.
        const device_test::call *write = zt633.last(103);
        // After Cancel there is no write to decode, so the pass ends here.
        if (!ok) {
            EXPECT_EQ(write, nullptr);
            continue;
        }
        ASSERT_NE(write, nullptr);
        const auto sent = write->as<vqxs_device_log_settings_t>();
        // The settings were read with logging on and the script unticked the box, so false shows
        // the control's state was written and not the reply.
        EXPECT_FALSE(sent.log_run);
        EXPECT_EQ(sent.log_period, 1u);
    }
}
