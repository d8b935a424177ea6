// The ZT645 and ZT647 logging, history, threshold and modem dialogs driven offscreen by
// dialog scripts: what they show of a record, what OK hands back, what they refuse.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstring>
#include <string>

#include "modules/modules_string_ids.h"
#include "modules/zt645_settings_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Checks the parsing and limiting rules on plain strings and then the dialogs built on them. A
// dialog test fills a form with a record or a block, queues the user's steps in a dialog script
// and the answers in a message box script, and runs the dialog through its Run function, which
// returns after a scripted button closes it or the steps run out. The form is edited in place, so
// the tests read the result from the same object. Both scripts must be alive during that call, and
// what they recorded is checked afterwards. Small helpers read and poke controls by their numeric
// id.
QString z645_text_of(vqxw::dialog &d, unsigned id) { return d.Control<QLineEdit>(id)->text(); }
// Looks the control up as QAbstractButton, so one helper serves check boxes and radio buttons.
bool z645_ticked(vqxw::dialog &d, unsigned id) { return d.Control<QAbstractButton>(id)->isChecked(); }
bool z645_enabled(vqxw::dialog &d, unsigned id) { return d.Control<QWidget>(id)->isEnabled(); }
// The focus loss of an edit, as leaving it with the mouse or Tab.
void z645_leave(vqxw::dialog &d, unsigned id) { emit d.Control<QLineEdit>(id)->editingFinished(); }

// Joins the texts of the recorded boxes, one per line, so that a failed expectation shows which
// messages came up.
std::string z645_boxes_text(const vqxw::message_box_script &boxes)
{
    std::string s;
    for (const auto &b : boxes.boxes())
        s += b.text.toStdString() + "\n";
    return s;
}

} // namespace

// --- the rules ------------------------------------------------------------------------------

TEST(Zt645Rules, NumbersTenthsAndLimits)
{
    // Digits after the first decimal are dropped, not rounded, and towards zero: "25.37" gives 253
    // and "-7,25" gives -72. Reading stops at the first character that does not fit, so "  12x" is
    // 12 and "1e3" is 1. Text without a leading number gives 0. The tenths saturate at INT32_MAX,
    // while the whole number is 64 bits wide and keeps 99999999999.
    const struct {
        const char *text;
        int32_t tenths;
        int64_t whole;
    } numbers[] = {
        {"25.3", 253, 25},   {"25,5", 255, 25},     {"25.37", 253, 25}, {"-0.55", -5, 0},
        {"abc", 0, 0},       {"", 0, 0},            {"  12x", 120, 12}, {"1e3", 10, 1},
        {"inf", 0, 0},       {"99999999999", INT32_MAX, 99999999999}, {"-7,25", -72, -7},
    };
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(Zt645ParseTenths(QString::fromUtf8(n.text)), n.tenths);
        EXPECT_EQ(Zt645ParseWhole(QString::fromUtf8(n.text)), n.whole);
    }
    EXPECT_EQ(Zt645TenthsText(253).toStdString(), "25.3");
    // The sign has to be written separately from the whole part: -5 tenths has the whole part 0,
    // which has no sign of its own.
    EXPECT_EQ(Zt645TenthsText(-5).toStdString(), "-0.5");

    // The text each edit holds after limiting. A value within its limits keeps its typed form, as
    // "25,5" keeps its comma. One outside is replaced by the limit, as 600 by "550.0" and 450.0 by
    // the lower limit "500.0". The ids 1028 and 1029 take whole numbers; there "45x" is rewritten
    // as "45", while "7h" stays.
    const struct {
        unsigned id;
        const char *typed, *after;
    } limits[] = {
        {1081, "600", "550.0"},   {1091, "-250", "-200.0"}, {1083, "25,5", "25,5"},
        {1085, "99.95", "99.9"},  {1095, "-1", "0.0"},      {1087, "450.0", "500.0"},
        {1097, "1300", "1200.0"}, {1099, "101", "100.0"},   {1103, "100", "99.9"},
        {1029, "120", "90"},      {1029, "45x", "45"},      {1029, "-3", "0"},
        {1028, "30", "24"},       {1028, "7h", "7h"},
    };
    for (const auto &l : limits) {
        SCOPED_TRACE(std::to_string(l.id) + " " + l.typed);
        const zt645_limit_t *limit = Zt645Limit(l.id);
        // The limit is found by the control's id and comes back as a pointer, which the next line
        // dereferences.
        ASSERT_NE(limit, nullptr);
        EXPECT_EQ(Zt645Limited(*limit, QString::fromUtf8(l.typed)).toStdString(), l.after);
    }

    // Minutes go down to a full ten, 37 to 30, except that 1 to 9 go up to 10, so that a short
    // time does not turn into none. Anything past the hour is held at 50 and a negative value
    // gives 0.
    const struct {
        int64_t in;
        int out;
    } minutes[] = {{5, 10}, {37, 30}, {59, 50}, {75, 50}, {0, 0}, {-5, 0}, {10, 10}, {9, 10}};
    for (const auto &m : minutes)
        EXPECT_EQ(Zt645RoundMinutes(m.in), m.out) << m.in;
}

TEST(Zt645Rules, PinAndSmsNumbers)
{
    // The refusal is the id of the message to show, or 0 when the PIN is accepted. Blanks around
    // the digits are ignored. "12a4" has four characters but gets the length message, because they
    // are not four digits. After a refusal the PIN must still be 0.
    const struct {
        const char *typed;
        unsigned refused;
        uint32_t pin;
    } pins[] = {
        {"1234", 0, 1234},
        {" 4321 ", 0, 4321},
        {"0123", vqxw::IDS_ZT645_PIN_LEADING_ZERO, 0},
        {"123", vqxw::IDS_ZT645_PIN_LENGTH, 0},
        {"12345", vqxw::IDS_ZT645_PIN_LENGTH, 0},
        {"12a4", vqxw::IDS_ZT645_PIN_LENGTH, 0},
        {"", vqxw::IDS_ZT645_PIN_LENGTH, 0},
    };
    for (const auto &p : pins) {
        SCOPED_TRACE(p.typed);
        uint32_t pin = 0;
        EXPECT_EQ(Zt645CheckPin(QString::fromUtf8(p.typed), &pin), p.refused);
        EXPECT_EQ(pin, p.pin);
    }
    // An empty number is valid, since an unused entry is stored that way. Leading blanks are
    // skipped, a plus may stand only at the front, and 16 characters are the most: 17 digits, an
    // inner blank, a control character or letters are refused.
    const struct {
        const char *number;
        bool valid;
    } numbers[] = {
        {"", true}, {"+48601234567", true}, {"  601234567", true}, {"1234567890123456", true},
        {"12345678901234567", false}, {"48+601", false}, {"601 234", false},
        {"601\x1a", false}, {"AT+CMGS", false},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(Zt645SmsNumberValid(QString::fromUtf8(n.number)), n.valid) << n.number;
}

// --- logging settings and history ----------------------------------------------------------

TEST(Zt645LogDialog, ShowsTheRecordAndRebuildsIt)
{
    using D = CDialogZT645LogDataSettings;
    // One run of the dialog: the record read, the steps after opening, the checks at opening and
    // the record expected back. The interval is in minutes. A null function adds nothing.
    struct log_case {
        const char *name;
        zt645_log_settings_t record;
        int32_t version;
        std::function<void(vqxw::dialog_script::run &)> user;
        std::function<void(vqxw::dialog &)> shown; // at opening
        bool ok;
        uint16_t interval, flags; // sent
    };
    // The longest interval, 64799, is 44 days, 23 hours and 59 minutes: 44 * 1440 + 23 * 60 + 59.
    // Typing 45 days is corrected in the edit at once, so the sent value is the same 64799. An
    // interval of 0 means that logging is off.
    const log_case cases[] = {
        {"logging off", {512, 0, 0}, 200, nullptr,
         [](vqxw::dialog &d) {
             // An interval of 0 unticks logging and disables the three edits, which show zeros.
             EXPECT_FALSE(z645_ticked(d, D::IDC_LOG));
             for (unsigned id : {D::IDC_DAYS, D::IDC_HOURS, D::IDC_MINUTES}) {
                 EXPECT_EQ(z645_text_of(d, id).toStdString(), "0");
                 EXPECT_FALSE(z645_enabled(d, id));
             }
         },
         true, 0, 0},
        {"longest interval shown, 45 days becomes 44", {512, 64799, 0}, 200,
         [](vqxw::dialog_script::run &r) {
             r.fill(D::IDC_DAYS, QStringLiteral("45")).look([](vqxw::dialog &d) {
                 EXPECT_EQ(z645_text_of(d, D::IDC_DAYS).toStdString(), "44");
             });
         },
         [](vqxw::dialog &d) {
             EXPECT_TRUE(z645_ticked(d, D::IDC_LOG));
             EXPECT_EQ(z645_text_of(d, D::IDC_DAYS).toStdString(), "44");
             EXPECT_EQ(z645_text_of(d, D::IDC_HOURS).toStdString(), "23");
             EXPECT_EQ(z645_text_of(d, D::IDC_MINUTES).toStdString(), "59");
         },
         true, 64799, 0},
        {"one minute accepted", {512, 15, 0}, 200,
         [](vqxw::dialog_script::run &r) {
             // The cleared hours count as 0, so the three edits together give 1, the shortest
             // interval accepted.
             r.fill(D::IDC_DAYS, QStringLiteral("0"))
                 .fill(D::IDC_HOURS, QString())
                 .fill(D::IDC_MINUTES, QStringLiteral("1"));
         },
         nullptr, true, 1, 0},
        {"version 127: T2 disabled and its bit cleared", {512, 60, 0x100}, 127, nullptr,
         [](vqxw::dialog &d) {
             // The bit 0x100 is set in the record, but version 127 does not offer T2; the flags go
             // back as 0. From version 128 on, the same record shows the tick and keeps the bit.
             EXPECT_FALSE(z645_enabled(d, D::IDC_T2));
             EXPECT_FALSE(z645_ticked(d, D::IDC_T2));
         },
         true, 60, 0},
        {"version 128 shows T2", {512, 60, 0x100}, 128, nullptr,
         [](vqxw::dialog &d) { EXPECT_TRUE(z645_ticked(d, D::IDC_T2)); }, true, 60, 0x100},
        {"0.01 and automatic both shown and kept", {512, 60, 0x41}, 200, nullptr,
         [](vqxw::dialog &d) {
             // The two resolution marks are not exclusive in the flags: 0x41 ticks both, and OK
             // must hand both back.
             EXPECT_TRUE(z645_ticked(d, D::IDC_RES_001));
             EXPECT_TRUE(z645_ticked(d, D::IDC_RES_AUTO));
             EXPECT_FALSE(z645_ticked(d, D::IDC_RES_01));
             EXPECT_TRUE(z645_ticked(d, D::IDC_RANGE_85));
         },
         true, 60, 0x41},
        {"channels excluded, range and overwrite", {512, 60, 0}, 200,
         [](vqxw::dialog_script::run &r) {
             // Unticking T1 takes dew point and vapour with it: both are disabled, and the dew
             // point loses its tick at once. The last step turns logging off, which sends the
             // interval 0 instead of 60, while the flags set by the other steps are still sent.
             r.check(D::IDC_T1, false)
                 .look([](vqxw::dialog &d) {
                     EXPECT_FALSE(z645_enabled(d, D::IDC_DEW));
                     EXPECT_FALSE(z645_enabled(d, D::IDC_VAPOUR));
                     EXPECT_FALSE(z645_ticked(d, D::IDC_DEW));
                 })
                 .check(D::IDC_PRESSURE, false)
                 .check(D::IDC_RANGE_85, false)
                 .check(D::IDC_RANGE_AUTO, true)
                 .check(D::IDC_OVERWRITE, true)
                 .check(D::IDC_LOG, false);
         },
         [](vqxw::dialog &d) {
             EXPECT_TRUE(z645_enabled(d, D::IDC_DEW));
             EXPECT_TRUE(z645_ticked(d, D::IDC_RES_01));
         },
         true, 0, 0x4 | 0x10 | 0x80 | 0x20},
        {"cancelled", {512, 60, 0}, 200,
         [](vqxw::dialog_script::run &r) { r.fill(D::IDC_MINUTES, QStringLiteral("5")); },
         nullptr, false, 0, 0},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.name);
        panel_settings_form_t<zt645_log_settings_t> form;
        form.title = QStringLiteral("Panel 645");
        form.record = c.record;
        form.first_word = c.version;
        vqxw::dialog_script::run user;
        QString title;
        // Added before the case's own steps, so the opening checks see the record before it is
        // touched.
        user.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            if (c.shown)
                c.shown(d);
        });
        if (c.user)
            c.user(user);
        user.press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(RunZT645LogSettingsDialog(nullptr, form), c.ok);
        // No case here may raise a message; if one does, its text is printed.
        EXPECT_TRUE(boxes.boxes().empty()) << z645_boxes_text(boxes);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(title.toStdString(), "Panel 645 - Ustawienia rejestracji");
        // The dialogs here never change the memory size, so it must be the same after OK and after
        // Cancel.
        EXPECT_EQ(form.record.memory_size, 512);
        // After Cancel the record must still hold the interval it was read with, not the typed
        // one.
        if (!c.ok) {
            EXPECT_EQ(form.record.interval, c.record.interval);
            continue;
        }
        EXPECT_EQ(form.record.interval, c.interval);
        EXPECT_EQ(form.record.log_flags, c.flags);
    }
}

// Logging on with no interval: the message (the ZT647's string of the same text), the dialog
// open and nothing stored until a valid interval is typed.
TEST(Zt645LogDialog, RefusesAnEmptyInterval)
{
    for (bool zt647 : {false, true}) {
        SCOPED_TRACE(zt647 ? "ZT647" : "ZT645");
        panel_settings_form_t<zt645_log_settings_t> form;
        // 90 minutes are shown as 1 hour and 30 minutes, so clearing hours and minutes leaves a
        // total of 0 with logging still ticked.
        form.record = {64, 90, 0};
        // One run with two OK presses. The first is refused and leaves the dialog open, so the
        // next fill goes to the same dialog; had it closed, the steps after it would have nothing
        // to act on.
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .fill(CDialogZT645LogDataSettings::IDC_HOURS, QStringLiteral("0"))
                .fill(CDialogZT645LogDataSettings::IDC_MINUTES, QStringLiteral("0"))
                .press(vqxw::IDOK)
                .fill(CDialogZT645LogDataSettings::IDC_MINUTES, QStringLiteral("1"))
                .press(vqxw::IDOK)};
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_TRUE(zt647 ? RunZT647LogSettingsDialog(nullptr, form)
                          : RunZT645LogSettingsDialog(nullptr, form));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Interwał powinien zawierać się w przedziale od 1min do 44dni 23h 59min.");
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        // The template number tells which model's dialog was opened, as the class and the control
        // ids are the same for both.
        EXPECT_EQ(script.dialogs()[0].template_id, zt647 ? 449u : 133u);
        EXPECT_EQ(form.record.interval, 1);
    }
}

TEST(Zt645HistoryDialog, AutomaticDisablesTheChannelsAndKeepsTheirMarks)
{
    using D = CDialogZT645History;
    panel_settings_form_t<zt645_history_t> form;
    form.title = QStringLiteral("Panel 647");
    // Five bytes: automatic, T1, T2, RH and pressure. Here automatic is on, with T1 and RH marked.
    form.record = {1, 1, 0, 1, 0};
    // Two runs for two dialogs opened one after the other. The second one starts from the record
    // that the first one handed back.
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([](vqxw::dialog &d) {
                                       EXPECT_EQ(d.windowTitle().toStdString(),
                                                 "Panel 647 - Ustawienia wyświetlania historii "
                                                 "na panelu");
                                       for (unsigned id : {D::IDC_T1, D::IDC_T2, D::IDC_RH,
                                                           D::IDC_PRESSURE})
                                           EXPECT_FALSE(z645_enabled(d, id));
                                       EXPECT_TRUE(z645_ticked(d, D::IDC_T1));
                                       EXPECT_TRUE(z645_ticked(d, D::IDC_RH));
                                   })
                                   .press(vqxw::IDOK),
                               vqxw::dialog_script::run()
                                   .check(D::IDC_AUTOMATIC, false)
                                   .look([](vqxw::dialog &d) {
                                       EXPECT_TRUE(z645_enabled(d, D::IDC_PRESSURE));
                                   })
                                   .check(D::IDC_PRESSURE, true)
                                   .check(D::IDC_T1, false)
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(RunZT647HistoryDialog(nullptr, form));
    // Compared as raw bytes, which checks the order of the fields as well. The marks of the
    // disabled channels must survive OK; otherwise switching automatic off later would find them
    // lost.
    EXPECT_EQ(std::memcmp(&form.record, "\1\1\0\1\0", 5), 0);
    EXPECT_TRUE(RunZT645HistoryDialog(nullptr, form));
    // The second run cleared automatic and T1 and set pressure, which leaves RH from the original
    // record: 0, 0, 0, 1, 1.
    EXPECT_EQ(std::memcmp(&form.record, "\0\0\0\1\1", 5), 0);
}

// --- thresholds ----------------------------------------------------------------------------

// Both threshold dialogs: a value read shows in tenths and goes back unchanged, a comma is a
// decimal point, a value past its limit is clamped when the edit is left and also when OK is
// pressed straight after typing (Enter).
TEST(Zt645ThresholdDialogs, ShowTenthsAndClampOnLeavingAndOnOk)
{
    // One scenario for both dialogs. The index is the place in the threshold array that belongs to
    // the edit: 1081 is 0, 1091 is 1, 1083 is 2, 1095 is 5 and 1087 is 6. The sent value is in
    // tenths.
    struct threshold_case {
        const char *name;
        unsigned edit; // 0: nothing typed
        const char *typed;
        bool leave;
        const char *shown_after; // null: not looked at
        int index;               // of the threshold sent
        int32_t sent;
    };
    // The two cases with 600 differ in when the limit acts. Leaving the edit rewrites it to
    // "550.0"; with Enter it still reads "600" before OK, yet 5500 is sent in both. Text that is
    // no number stays visible after leaving and is sent as 0.
    const threshold_case cases[] = {
        {"unchanged", 0, nullptr, false, nullptr, 0, 253},
        {"comma", 1091, "25,5", false, nullptr, 1, 255},
        {"600 left", 1081, "600", true, "550.0", 0, 5500},
        {"600 and Enter", 1081, "600", false, "600", 0, 5500},
        {"pressure read below its limit", 0, nullptr, false, nullptr, 6, 5000},
        {"RH above", 1095, "120", false, nullptr, 5, 999},
        {"not a number", 1083, "abc", true, "abc", 2, 0},
    };
    for (bool modem : {false, true}) {
        for (const threshold_case &c : cases) {
            SCOPED_TRACE(std::string(modem ? "modem " : "signalling ") + c.name);
            vqxw::dialog_script::run user;
            // A value read is shown as it is, even past its limit: 4500 appears as "450.0"
            // although the lower limit is 500.0.
            user.look([&](vqxw::dialog &d) {
                EXPECT_EQ(z645_text_of(d, 1081).toStdString(), "25.3");
                EXPECT_EQ(z645_text_of(d, 1087).toStdString(), "450.0");
                EXPECT_TRUE(z645_ticked(d, 1080));
                EXPECT_FALSE(z645_ticked(d, 1090));
            });
            if (c.edit != 0) {
                user.fill(c.edit, QString::fromUtf8(c.typed));
                if (c.leave)
                    user.look([&](vqxw::dialog &d) { z645_leave(d, c.edit); });
                if (c.shown_after != nullptr)
                    user.look([&](vqxw::dialog &d) {
                        EXPECT_EQ(z645_text_of(d, c.edit).toStdString(), c.shown_after);
                    });
            }
            // Ticks a box that was clear in the record, so that enabled[7] must change while
            // enabled[1] stays 0.
            user.check(1096, true).press(vqxw::IDOK);
            vqxw::dialog_script script{user};
            int32_t sent[8] = {};
            uint8_t enabled_sent[8] = {};
            // In tenths. Entry 6 lies below its minimum on purpose, so every case, even one with
            // nothing typed, has a value that OK has to raise to 5000.
            const int32_t read[8] = {253, 300, 0, 100, 200, 800, 4500, 11000};
            // The two records are different types with the same threshold and enabled arrays. Each
            // branch copies them out, so the checks after it are shared.
            if (modem) {
                panel_settings_form_t<zt645_modem_alarm_t> form;
                std::memcpy(form.record.threshold, read, sizeof read);
                form.record.enabled[0] = 1;
                // Counted in steps of ten minutes: 12 is two hours. It is not edited here and must
                // pass through the hours and minutes edits unchanged.
                form.record.repeat_time = 12;
                ASSERT_TRUE(RunZT647ModemAlarmDialog(nullptr, form));
                std::memcpy(sent, form.record.threshold, sizeof sent);
                std::memcpy(enabled_sent, form.record.enabled, sizeof enabled_sent);
                EXPECT_EQ(form.record.repeat_time, 12);
            } else {
                panel_settings_form_t<zt645_alarm_t> form;
                std::memcpy(form.record.threshold, read, sizeof read);
                form.record.enabled[0] = 1;
                form.record.signal_delay = 30;
                ASSERT_TRUE(RunZT645AlarmDialog(nullptr, form));
                std::memcpy(sent, form.record.threshold, sizeof sent);
                std::memcpy(enabled_sent, form.record.enabled, sizeof enabled_sent);
                EXPECT_EQ(form.record.signal_delay, 30);
            }
            EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
            EXPECT_EQ(sent[c.index], c.sent);
            EXPECT_EQ(sent[6], 5000); // the pressure below its limit, brought up at OK
            EXPECT_EQ(enabled_sent[0], 1);
            EXPECT_EQ(enabled_sent[7], 1);
            EXPECT_EQ(enabled_sent[1], 0);
        }
    }
}

TEST(Zt645ThresholdDialogs, PostponementAndRepetitionTime)
{
    // The delay is held between 0 and 90. An empty edit counts as 0, and a negative one is raised
    // to 0 before it reaches the unsigned field.
    const struct {
        const char *delay;
        uint16_t sent;
    } delays[] = {{"120", 90}, {"45", 45}, {"-4", 0}, {"", 0}};
    for (const auto &c : delays) {
        SCOPED_TRACE(c.delay);
        panel_settings_form_t<zt645_alarm_t> form;
        form.title = QStringLiteral("P");
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([](vqxw::dialog &d) {
                                           EXPECT_EQ(d.windowTitle().toStdString(),
                                                     "P - Sygnalizacja przekroczeń");
                                       })
                                       .fill(CDialogZT645Alarm::IDC_DELAY, QString::fromUtf8(c.delay))
                                       .press(vqxw::IDOK)};
        ASSERT_TRUE(RunZT647AlarmDialog(nullptr, form));
        EXPECT_EQ(form.record.signal_delay, c.sent);
        EXPECT_EQ(script.dialogs()[0].template_id, 447u);
    }

    using M = CDialogZT645ModemAlarm;
    // The repetition time counts tens of minutes, six to the hour: 24 h 50 min is 24 * 6 + 5 =
    // 149, the largest value. 30 h 37 min becomes 24 h 30 min, so 147. A stored 200 is 33 h 20
    // min; its hours are shown as 24, and OK sends 146 even with nothing typed.
    const struct {
        uint16_t read;
        const char *hours_shown, *minutes_shown;
        const char *hours, *minutes; // typed (null: as shown)
        bool leave_minutes;
        const char *minutes_after;
        uint16_t sent;
    } repeats[] = {
        {149, "24", "50", nullptr, nullptr, false, nullptr, 149},
        {0, "0", "0", "24", "55", false, nullptr, 149},
        {0, "0", "0", "0", "5", true, "10", 1},
        {13, "2", "10", "30", "37", true, "30", 147},
        {200, "24", "20", nullptr, nullptr, false, nullptr, 146},
    };
    for (const auto &r : repeats) {
        SCOPED_TRACE(r.read);
        panel_settings_form_t<zt645_modem_alarm_t> form;
        form.title = QStringLiteral("P");
        form.record.repeat_time = r.read;
        // Shown in tenths as "1.5" in the edit 1103. It is not touched by any step and must come
        // back as 15.
        form.record.hysteresis[2] = 15;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "P - Ustawienia progów alarmowych modemu");
            EXPECT_EQ(z645_text_of(d, M::IDC_HOURS).toStdString(), r.hours_shown);
            EXPECT_EQ(z645_text_of(d, M::IDC_MINUTES).toStdString(), r.minutes_shown);
            EXPECT_EQ(z645_text_of(d, 1103).toStdString(), "1.5");
        });
        if (r.hours != nullptr)
            user.fill(M::IDC_HOURS, QString::fromUtf8(r.hours));
        if (r.minutes != nullptr)
            user.fill(M::IDC_MINUTES, QString::fromUtf8(r.minutes));
        // Rounding shows in the edit when it is left. The case typed as 55 is not left first and
        // still sends 149, so OK rounds as well.
        if (r.leave_minutes)
            user.look([&](vqxw::dialog &d) {
                z645_leave(d, M::IDC_MINUTES);
                EXPECT_EQ(z645_text_of(d, M::IDC_MINUTES).toStdString(), r.minutes_after);
            });
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        ASSERT_TRUE(RunZT645ModemAlarmDialog(nullptr, form));
        EXPECT_EQ(form.record.repeat_time, r.sent);
        EXPECT_EQ(form.record.hysteresis[2], 15);
        EXPECT_EQ(script.dialogs()[0].template_id, 140u);
    }
    // A hysteresis typed past its limit and confirmed with Enter is clamped too.
    panel_settings_form_t<zt645_modem_alarm_t> form;
    vqxw::dialog_script script{
        vqxw::dialog_script::run().fill(1099, QStringLiteral("250")).press(vqxw::IDOK)};
    ASSERT_TRUE(RunZT645ModemAlarmDialog(nullptr, form));
    // 250 is cut to the limit of 100.0, which is 1000 in tenths.
    EXPECT_EQ(form.record.hysteresis[0], 1000);
}

// The typed 20 would be stored as 200, so an unchanged 100 shows that Cancel skipped the whole
// write.
TEST(Zt645ThresholdDialogs, CancelHandsNothingBack)
{
    panel_settings_form_t<zt645_alarm_t> form;
    form.record.threshold[0] = 100;
    vqxw::dialog_script script{
        vqxw::dialog_script::run().fill(1081, QStringLiteral("20")).press(vqxw::IDCANCEL)};
    EXPECT_FALSE(RunZT645AlarmDialog(nullptr, form));
    EXPECT_EQ(form.record.threshold[0], 100);
}

// --- modem settings ------------------------------------------------------------------------

namespace {

// A block as a panel answers it, from its fields.
QByteArray z645_modem_block(bool zt647, const zt645_modem_fields_t &f)
{
    // Starts empty; the store function gives the block its size, which depends on the model.
    QByteArray block;
    Zt645ModemStore(f, zt647, &block);
    return block;
}

// Sample settings with awkward values. Fields not set here keep the defaults of the struct, and
// tests that need backup server values add them to their own copy.
zt645_modem_fields_t z645_modem_fields()
{
    zt645_modem_fields_t f;
    f.alarm_network = true;
    f.log_target = 2;
    f.protocol_udp = true;
    // No step or check finds this value in a control, so it has to be carried from the block read
    // to the block written.
    f.reserved_flag = 7;
    f.sms[0] = QStringLiteral("48601000000");
    f.sms[1] = QStringLiteral("1234567890123456"); // a full field, no terminator
    f.sms[2] = QStringLiteral("601");
    f.server_ip = 0xC0A8010A; // 192.168.1.10
    f.server_port = 5000;
    f.apn = QStringLiteral("internet");
    f.pap_login = QStringLiteral("user");
    f.station_name = QStringLiteral("abc");
    return f;
}

} // namespace

TEST(Zt645ModemBlock, TextFieldsReadAsTheirFirstWordWithinTheirWidth)
{
    // The width is passed along because a full field has no terminator. Leading spaces are
    // skipped, and the text ends at the next space, at a zero byte or at the width: "   two words
    // " reads as "two" and "ab\0cd" as "ab".
    const struct {
        const char *bytes;
        size_t width;
        const char *shown;
    } fields[] = {
        {"abc            ", 15, "abc"},
        {"   two words   ", 15, "two"},
        {"1234567890123456", 16, "1234567890123456"},
        {"                ", 16, ""},
        {"ab\0cd", 5, "ab"},
        {"\xb3\xf3\xea", 3, "\xc2\xb3\xc3\xb3\xc3\xaa"}, // bytes shown as Latin-1
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.shown);
        EXPECT_EQ(Zt645TextField(reinterpret_cast<const uint8_t *>(f.bytes), f.width).toStdString(),
                  f.shown);
    }
    uint8_t field[5];
    // Seven letters are cut to the five of the field, with no terminator added.
    Zt645StoreTextField(field, sizeof field, QStringLiteral("abcdefg"));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(field), 5), "abcde");
    // The field still holds "abcde", so the three spaces after "ab" show that the rest of the
    // field is overwritten.
    Zt645StoreTextField(field, sizeof field, QStringLiteral("ab"));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(field), 5), "ab   ");

    // The layout: a 16-digit number fills its field and the next one starts after it; the
    // reserved flag and a wrong size.
    for (bool zt647 : {false, true}) {
        SCOPED_TRACE(zt647 ? "ZT647" : "ZT645");
        const QByteArray block = z645_modem_block(zt647, z645_modem_fields());
        // The sizes differ between the models, and the reads below rely on the right one.
        ASSERT_EQ(block.size(), zt647 ? kZt647ModemSize : kZt645ModemSize);
        zt645_modem_fields_t back;
        ASSERT_TRUE(Zt645ModemRead(block, zt647, &back));
        EXPECT_EQ(back.sms[1].toStdString(), "1234567890123456");
        EXPECT_EQ(back.sms[2].toStdString(), "601");
        EXPECT_EQ(back.reserved_flag, 7);
        EXPECT_EQ(back.server_ip, 0xC0A8010Au);
        EXPECT_EQ(back.station_name.toStdString(), "abc");
        EXPECT_EQ(block.mid(0, 6).toHex().toStdString(), "c0a8010a8813");
        // A block one byte short must be refused as a whole instead of being read in part.
        EXPECT_FALSE(Zt645ModemRead(block.left(block.size() - 1), zt647, &back));
    }
    // Fixed offsets on the ZT645: the station name takes 15 bytes from 78, and the SMS numbers
    // follow from 93 in fields of 16, so the second one starts at 109.
    const QByteArray z5 = z645_modem_block(false, z645_modem_fields());
    EXPECT_EQ(z5.mid(78, 15).toStdString(), "abc            ");
    EXPECT_EQ(z5.mid(93 + 16, 16).toStdString(), "1234567890123456");
    // Six option bytes after the address and port. The reserved 7 stands third and the log target
    // 2 stands last.
    EXPECT_EQ(z5.mid(6, 6).toHex().toStdString(), "010007000102");
}

TEST(Zt645ModemDialog, ShowsTheBlockAndWritesItBack)
{
    using D = CDialogZT645ModemInfo;
    panel_block_form_t form;
    form.title = QStringLiteral("Panel 645");
    form.block = z645_modem_block(false, z645_modem_fields());
    // Kept apart from the form, which the dialog edits in place, for comparison after an OK
    // without changes.
    const QByteArray read = form.block;
    // Two runs: the first looks and presses OK, the second changes settings. Its first OK is
    // refused because of the port, the dialog stays open, and the corrected port is taken by the
    // second OK.
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([](vqxw::dialog &d) {
                EXPECT_EQ(d.windowTitle().toStdString(), "Panel 645 - Ustawienia modemu");
                EXPECT_TRUE(z645_ticked(d, D::IDC_NETWORK));
                EXPECT_FALSE(z645_ticked(d, D::IDC_SMS));
                EXPECT_TRUE(z645_ticked(d, D::IDC_BOTH));
                EXPECT_TRUE(z645_ticked(d, D::IDC_UDP));
                EXPECT_TRUE(z645_ticked(d, D::IDC_DISCONNECTED));
                EXPECT_EQ(z645_text_of(d, 1068).toStdString(), "1234567890123456");
                EXPECT_EQ(z645_text_of(d, D::IDC_IP).toStdString(), "192.168.1.10");
                EXPECT_EQ(z645_text_of(d, D::IDC_PORT).toStdString(), "5000");
                EXPECT_EQ(z645_text_of(d, D::IDC_STATION).toStdString(), "abc");
                EXPECT_TRUE(d.Control<QWidget>(D::IDC_GPRS)->isHidden());
            })
            .press(vqxw::IDOK),
        vqxw::dialog_script::run()
            .fill(D::IDC_STATION, QStringLiteral("  Hala B"))
            .look([](vqxw::dialog &d) {
                // Leaving the edit cuts the text to its first word, the same text that a later
                // read of the block would give.
                z645_leave(d, D::IDC_STATION);
                EXPECT_EQ(z645_text_of(d, D::IDC_STATION).toStdString(), "Hala");
            })
            .check(D::IDC_MEMORY, true)
            .check(D::IDC_TCP, true)
            .check(D::IDC_CONTINUOUS, true)
            .fill(1067, QStringLiteral("  48500"))
            .fill(D::IDC_PORT, QStringLiteral("70000"))
            .press(vqxw::IDOK)
            .fill(D::IDC_PORT, QStringLiteral("65535"))
            .press(vqxw::IDOK)};
    vqxw::message_box_script boxes({vqxw::IDOK});
    ASSERT_TRUE(RunZT645ModemDialog(nullptr, form));
    // OK with nothing changed must give back the identical bytes, padding and reserved flag
    // included.
    EXPECT_EQ(form.block, read);
    ASSERT_TRUE(RunZT645ModemDialog(nullptr, form));
    // The port checked whole: 70000 is not taken as its low 16 bits (4464).
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
              "Port powinien zawierać się w przedziale od 0 do 65535");
    EXPECT_EQ(script.dialogs()[1].refused, 1);
    zt645_modem_fields_t f;
    ASSERT_TRUE(Zt645ModemRead(form.block, false, &f));
    EXPECT_EQ(f.station_name.toStdString(), "Hala");
    EXPECT_EQ(f.log_target, 1);
    EXPECT_FALSE(f.protocol_udp);
    EXPECT_TRUE(f.ppp_continuous);
    // The blanks typed in front of the number are dropped before it is stored.
    EXPECT_EQ(f.sms[0].toStdString(), "48500");
    EXPECT_EQ(f.server_port, 65535);
    EXPECT_EQ(f.reserved_flag, 7);

    // A block of another size than the model's is not shown.
    form.block.chop(1);
    // The block is now one byte short. The dialog reports this in a box and returns false, and no
    // dialog steps are queued for it.
    vqxw::message_box_script size_box({vqxw::IDOK});
    EXPECT_FALSE(RunZT645ModemDialog(nullptr, form));
    ASSERT_EQ(size_box.boxes().size(), 1u);
}

TEST(Zt645ModemDialog, Zt647BackupServerAttemptsAndGprs)
{
    using D = CDialogZT645ModemInfo;
    zt645_modem_fields_t read = z645_modem_fields();
    read.backup_ip = 0x0A000001;
    read.backup_port = 7000;
    read.max_attempts = 12;
    read.gprs_enabled = 1;
    // One run on the ZT647 from the same block, with the version, the steps before the final OK,
    // the boxes they raise and the fields expected in the block afterwards.
    struct modem_case {
        const char *name;
        int32_t version;
        std::function<void(vqxw::dialog_script::run &)> user;
        std::vector<std::string> boxes; // shown, in order (each answered OK)
        // Read after the case's own steps and just before the final OK, so a step that follows the
        // refusal can have moved it.
        unsigned focus;                 // after the refused OK (0: none refused)
        uint32_t backup_ip;
        uint16_t backup_port, attempts;
        uint8_t gprs;
        // Compared with sms[5], the number behind the edit 1075.
        const char *sms4;
    };
    // When the backup server is off, whether by version or by its tick, the address is sent as 0
    // and the port as 1. Version 207 also sends 0 attempts although the block read held 12. From
    // 208 on, the values read are kept.
    const modem_case cases[] = {
        {"version 207: no backup, no attempts", 207,
         [](vqxw::dialog_script::run &r) {
             // In version 207 the address edit stays enabled while the port, the tick and the
             // attempts are disabled; the address and attempts are shown empty even though the
             // block holds values.
             r.look([](vqxw::dialog &d) {
                 EXPECT_FALSE(z645_enabled(d, D::IDC_BACKUP_ON));
                 EXPECT_FALSE(z645_enabled(d, D::IDC_ATTEMPTS));
                 EXPECT_FALSE(z645_enabled(d, D::IDC_BACKUP_PORT));
                 EXPECT_TRUE(z645_enabled(d, D::IDC_BACKUP_IP));
                 EXPECT_TRUE(z645_text_of(d, D::IDC_BACKUP_IP).isEmpty());
                 EXPECT_TRUE(z645_text_of(d, D::IDC_ATTEMPTS).isEmpty());
             });
         },
         {}, 0, 0, 1, 0, 1, ""},
        {"version 208 shows them", 208,
         [](vqxw::dialog_script::run &r) {
             r.look([](vqxw::dialog &d) {
                 EXPECT_TRUE(z645_ticked(d, D::IDC_BACKUP_ON));
                 EXPECT_EQ(z645_text_of(d, D::IDC_BACKUP_IP).toStdString(), "10.0.0.1");
                 EXPECT_EQ(z645_text_of(d, D::IDC_ATTEMPTS).toStdString(), "12");
                 EXPECT_TRUE(z645_ticked(d, D::IDC_GPRS));
                 EXPECT_TRUE(d.Control<QLabel>(D::IDC_GPRS_NOTE)->text().isEmpty());
             });
             r.fill(1075, QStringLiteral("+48700"));
         },
         {}, 0, 0x0A000001, 7000, 12, 1, "+48700"},
        {"backup port empty", 208,
         [](vqxw::dialog_script::run &r) {
             // The first OK is refused with the message, and the second port is typed into the
             // dialog that is still open. The OK which closes it is added after the case's steps.
             r.fill(D::IDC_BACKUP_PORT, QString()).press(vqxw::IDOK)
                 .fill(D::IDC_BACKUP_PORT, QStringLiteral("7001"));
         },
         {"Wpisz port zapasowego serwera"}, D::IDC_BACKUP_PORT, 0x0A000001, 7001, 12, 1, ""},
        {"backup address empty", 208,
         [](vqxw::dialog_script::run &r) {
             // Two ways out of this refusal exist: typing an address or switching the backup
             // server off. This case takes the second, which also disables the address edit.
             r.fill(D::IDC_BACKUP_IP, QString()).press(vqxw::IDOK)
                 .check(D::IDC_BACKUP_ON, false)
                 .look([](vqxw::dialog &d) { EXPECT_FALSE(z645_enabled(d, D::IDC_BACKUP_IP)); });
         },
         {"Wpisz adres zapasowego serwera"}, D::IDC_BACKUP_ON, 0, 1, 12, 1, ""},
        {"attempts 0 and 65537", 208,
         [](vqxw::dialog_script::run &r) {
             // 65537 must be checked before it is narrowed: its low 16 bits are 1, which would
             // pass as a valid count. 30 is the top of the range and is accepted.
             r.fill(D::IDC_ATTEMPTS, QStringLiteral("0")).press(vqxw::IDOK)
                 .fill(D::IDC_ATTEMPTS, QStringLiteral("65537")).press(vqxw::IDOK)
                 .fill(D::IDC_ATTEMPTS, QStringLiteral("30"));
         },
         {"Wpisz maksymalną liczbę prób zestawienia polaczenia w ciągu 24 godzin (1-30)",
          "Wpisz maksymalną liczbę prób zestawienia polaczenia w ciągu 24 godzin (1-30)"},
         D::IDC_ATTEMPTS, 0x0A000001, 7000, 30, 1, ""},
        {"GPRS off and on again", 208,
         [](vqxw::dialog_script::run &r) {
             // Three changes of the tick bring three messages, in the order off, on, off. They
             // inform and do not refuse, so the count of refused OK presses stays 0. The last
             // change leaves it off, and 0 is sent.
             r.check(D::IDC_GPRS, false)
                 .look([](vqxw::dialog &d) {
                     EXPECT_EQ(d.Control<QLabel>(D::IDC_GPRS_NOTE)->text().toStdString(),
                               "Rejestracja i alarmowanie przez GPRS/Internet są zablokowane "
                               "niezależnie od innych ustawień");
                 })
                 .check(D::IDC_GPRS, true)
                 .check(D::IDC_GPRS, false);
         },
         {"Funkcje internetowe panelu zostaną zablokowane.\nNiezależnie od innych nastaw "
          "alarmowanie i rejestracja przez sieć będzie wyłączona.",
          "Funkcje internetowe panelu zostaną odblokowane.\nRejestracja i alarmowanie przez "
          "sieć mogą być wykorzystywane.\nProszę zadbać o prawidłowe wpisy w pozostałych polach.",
          "Funkcje internetowe panelu zostaną zablokowane.\nNiezależnie od innych nastaw "
          "alarmowanie i rejestracja przez sieć będzie wyłączona."},
         0, 0x0A000001, 7000, 12, 0, ""},
        {"an SMS number with a command", 208,
         [](vqxw::dialog_script::run &r) {
             // The semicolon makes the number invalid, so the first OK is refused; the plain
             // digits typed afterwards pass.
             r.fill(1074, QStringLiteral("601;AT")).press(vqxw::IDOK)
                 .fill(1074, QStringLiteral("601"));
         },
         {"Numer SMS może zawierać tylko cyfry, ze znakiem + na początku (najwyżej 16 znaków)"},
         1074, 0x0A000001, 7000, 12, 1, ""},
    };
    for (const modem_case &c : cases) {
        SCOPED_TRACE(c.name);
        panel_block_form_t form;
        form.title = QStringLiteral("Panel 647");
        form.first_word = c.version;
        form.block = z645_modem_block(true, read);
        vqxw::dialog_script::run user;
        c.user(user);
        std::string focused;
        if (c.focus != 0)
            user.look([&](vqxw::dialog &d) {
                // focusWidget gives the child that last received the focus within the dialog,
                // which does not need the window to be active on a screen.
                if (QWidget *w = d.focusWidget())
                    focused = w->objectName().toStdString();
            });
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        // Three answers cover the case with the most boxes. The number really shown is compared
        // below.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDOK});
        ASSERT_TRUE(RunZT647ModemDialog(nullptr, form)) << z645_boxes_text(boxes);
        // Stops before the loop, which indexes both lists by the expected count.
        ASSERT_EQ(boxes.boxes().size(), c.boxes.size()) << z645_boxes_text(boxes);
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes()[i].text.toStdString(), c.boxes[i]);
        if (c.focus != 0) {
            EXPECT_EQ(focused, "id" + std::to_string(c.focus));
        }
        EXPECT_EQ(script.dialogs()[0].template_id, 456u);
        // In the cases with a refusal each box stands for one refused OK; where no focus is given,
        // boxes may appear without any refusal.
        EXPECT_EQ(script.dialogs()[0].refused, c.focus != 0 ? int(c.boxes.size()) : 0);
        zt645_modem_fields_t f;
        ASSERT_TRUE(Zt645ModemRead(form.block, true, &f));
        EXPECT_EQ(f.backup_ip, c.backup_ip);
        EXPECT_EQ(f.backup_port, c.backup_port);
        EXPECT_EQ(f.max_attempts, c.attempts);
        EXPECT_EQ(f.gprs_enabled, c.gprs);
        EXPECT_EQ(f.sms[5].toStdString(), c.sms4);
        // A number that no step touches must come back complete, although its neighbours were
        // rewritten.
        EXPECT_EQ(f.sms[1].toStdString(), "1234567890123456");
    }
}

// The control a refused OK leaves the focus on.
TEST(Zt645ModemDialog, RefusalPutsTheFocusOnTheControl)
{
    using D = CDialogZT645ModemInfo;
    zt645_modem_fields_t read = z645_modem_fields();
    read.backup_ip = 0x0A000001;
    read.max_attempts = 3;
    panel_block_form_t form;
    form.first_word = 208;
    form.block = z645_modem_block(true, read);
    std::string focused;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .fill(D::IDC_BACKUP_PORT, QString())
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &d) {
                if (QWidget *w = d.focusWidget())
                    focused = w->objectName().toStdString();
            })
            .press(vqxw::IDCANCEL)};
    vqxw::message_box_script boxes({vqxw::IDOK});
    const QByteArray before = form.block;
    EXPECT_FALSE(RunZT647ModemDialog(nullptr, form));
    EXPECT_EQ(focused, "id1077");
    EXPECT_EQ(form.block, before);
}

// --- PIN and PAP ---------------------------------------------------------------------------

TEST(Zt645PinDialog, TakesFourDigitsWithoutALeadingZeroAfterTheQuestion)
{
    // The typed texts are entered in turn into one dialog, with an OK after each. The answers
    // serve all the boxes in order, refusals and the final question alike.
    struct pin_case {
        const char *name;
        std::vector<const char *> typed; // one per OK pressed
        std::vector<int> answers;        // boxes answered in order
        std::vector<std::string> boxes;
        bool ok;
        uint32_t pin;
    };
    const std::string length = "Numer PIN powinien składać się z 4 cyfr";
    const std::string zero = "Numer PIN nie może zaczynać się od zera: panel zapisuje go jako "
                             "liczbę, więc zero na początku zostałoby utracone.";
    const std::string question = "Na pewno chcesz zapisać numer PIN?";
    // A refused PIN brings its message and no question, so the answers are OK and then Yes. After
    // No the dialog stays open; with no steps left, the run returns false, and the record keeps
    // its PIN of 0.
    const pin_case cases[] = {
        {"four digits between blanks", {" 4321 "}, {vqxw::IDYES}, {question}, true, 4321},
        {"too short, then right", {"123", "1234"}, {vqxw::IDOK, vqxw::IDYES}, {length, question},
         true, 1234},
        {"leading zero refused", {"0123", "9123"}, {vqxw::IDOK, vqxw::IDYES}, {zero, question},
         true, 9123},
        {"No keeps it open", {"5555"}, {vqxw::IDNO}, {question}, false, 0},
    };
    for (bool zt647 : {false, true}) {
        for (const pin_case &c : cases) {
            SCOPED_TRACE(std::string(zt647 ? "ZT647 " : "ZT645 ") + c.name);
            vqxw::dialog_script::run user;
            bool hidden = false;
            user.look([&](vqxw::dialog &d) {
                // Password mode keeps the typed digits from being shown on the screen.
                hidden = d.Control<QLineEdit>(CDialogZT645Pin::IDC_PIN)->echoMode() ==
                         QLineEdit::Password;
                EXPECT_EQ(d.windowTitle().toStdString(), "Panel - Numer PIN karty SIM");
            });
            for (const char *t : c.typed)
                user.fill(CDialogZT645Pin::IDC_PIN, QString::fromUtf8(t)).press(vqxw::IDOK);
            vqxw::dialog_script script{user};
            vqxw::message_box_script boxes;
            for (int a : c.answers)
                boxes.push(a);
            panel_settings_form_t<zt645_pin_t> form;
            form.title = QStringLiteral("Panel");
            EXPECT_EQ(zt647 ? RunZT647PinDialog(nullptr, form) : RunZT645PinDialog(nullptr, form),
                      c.ok);
            EXPECT_TRUE(hidden);
            // The lists must have the same length before they are compared one by one.
            ASSERT_EQ(boxes.boxes().size(), c.boxes.size());
            for (size_t i = 0; i < c.boxes.size(); ++i)
                EXPECT_EQ(boxes.boxes()[i].text.toStdString(), c.boxes[i]);
            EXPECT_EQ(form.record.pin, c.pin);
            // Set when the steps run out while the dialog is still open, which happens here after
            // No.
            EXPECT_EQ(script.dialogs()[0].unanswered, !c.ok);
        }
    }
}

TEST(Zt645PapDialog, StoresThePasswordAfterYesOnly)
{
    panel_settings_form_t<zt645_pap_t> form;
    form.title = QStringLiteral("Panel");
    // Read between the two OK presses: answering No must leave the typed password in the edit, so
    // it need not be typed again.
    std::string kept;
    bool hidden = false;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                EXPECT_EQ(d.windowTitle().toStdString(), "Panel - Zmiana hasła PAP");
                hidden = d.Control<QLineEdit>(CDialogZT645PAP::IDC_PASSWORD)->echoMode() ==
                         QLineEdit::Password;
            })
            .fill(CDialogZT645PAP::IDC_PASSWORD, QStringLiteral("Tajne-PAP-1"))
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &d) {
                kept = d.Control<QLineEdit>(CDialogZT645PAP::IDC_PASSWORD)->text().toStdString();
            })
            .press(vqxw::IDOK)};
    // No to the first question, Yes to the second. The No counts as a refused OK, which is why one
    // refusal is expected although the text was valid.
    vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDYES});
    ASSERT_TRUE(RunZT647PapDialog(nullptr, form));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(kept, "Tajne-PAP-1");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Na pewno chcesz zapisać hasło PAP?");
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    EXPECT_EQ(script.dialogs()[0].template_id, 455u);
    // The 33 bytes in wire order: the text, then spaces.
    std::string bytes(reinterpret_cast<const char *>(&form.record), 33);
    // 11 characters and 22 spaces make the 33 bytes. Reading them from the start of the record
    // runs over all of its fields, so this also checks that the unused ones hold spaces and not
    // zeros.
    EXPECT_EQ(bytes, "Tajne-PAP-1" + std::string(22, ' '));

    vqxw::dialog_script cancel{vqxw::dialog_script::run()
                                   .fill(CDialogZT645PAP::IDC_PASSWORD, QStringLiteral("x"))
                                   .press(vqxw::IDCANCEL)};
    // A fresh record, since the first one already holds text. Its first byte must stay 0: a write
    // would have put a letter or a space there.
    panel_settings_form_t<zt645_pap_t> untouched;
    EXPECT_FALSE(RunZT645PapDialog(nullptr, untouched));
    EXPECT_EQ(untouched.record.user[0], 0);
}
