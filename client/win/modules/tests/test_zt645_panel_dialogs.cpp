// The ZT645 and ZT647 panel display, default pressure, switch-off time, battery and power-loss
// dialogs and the panel recorders' information dialog, each run offscreen through its slot with
// a dialog script: what the record shows, what OK hands back, what Cancel and a refused entry
// leave alone; then the commands of the device objects on a scripted request seam.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/zt643_device.h"
#include "device/zt645_device.h"
#include "modules/modules_string_ids.h"
#include "modules/zt645_panel_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "zt645_panel_test_support.h"

namespace {

// The dialogs' slots set for the test's scope, taken back at its end.
struct panel_dialogs {
    // Each dialog test declares this object first. The slots, such as zt645_display_dialog, are
    // then set before the first call and cleared only after the script and the forms are gone.
    panel_dialogs() { ModulesSetZT645PanelDialogs(); }
    ~panel_dialogs() { zt645_panel_dialogs_clear(); }
};

// A control that is absent or is no button counts as not ticked, so it shows as a missing id in
// the compared list instead of crashing the test.
bool ticked(vqxw::dialog &d, unsigned id)
{
    auto *b = d.Control<QAbstractButton>(id);
    return b != nullptr && b->isChecked();
}

// Keeps the order of ids, which the expected lists of the cases must follow.
std::vector<unsigned> ticked_of(vqxw::dialog &d, std::initializer_list<unsigned> ids)
{
    std::vector<unsigned> out;
    for (unsigned id : ids)
        if (ticked(d, id))
            out.push_back(id);
    return out;
}

// Compares records as raw memory, padding included. A record with padding must be zeroed before
// its fields are set, or equal fields may still give different strings; zt647_power_alarm_t is
// such a record.
template <class R> std::string bytes_of(const R &r)
{
    return std::string(reinterpret_cast<const char *>(&r), sizeof r);
}

} // namespace

TEST(Zt645PanelRules, LeadingIntegersAndVersions)
{
    // Leading blanks and a sign are accepted and reading stops at the first other character, so "
    // 12ab" gives 12. Without a digit there is no value, which differs from 0. Twenty nines give
    // 1000000000000 instead of wrapping round, so a huge entry still compares as above a limit.
    const struct {
        const char *text;
        std::optional<int64_t> value;
    } ints[] = {{"690", 690},   {" 12ab", 12}, {"-7", -7},         {"+3", 3},
                {"", std::nullopt}, {"abc", std::nullopt}, {"-", std::nullopt},
                {"99999999999999999999", 1000000000000LL}};
    for (const auto &c : ints)
        EXPECT_EQ(PanelLeadingInt(QString::fromUtf8(c.text)), c.value) << c.text;
    // The number counts hundredths: 2015 splits into 20 and 15, and 7 into 0 and 07. The padding
    // to two digits keeps 1.05 apart from 1.5.
    const struct {
        uint32_t version;
        const char *text;
    } versions[] = {{105, "1.05"}, {128, "1.28"}, {2015, "20.15"}, {0, "0.00"}, {7, "0.07"}};
    for (const auto &c : versions)
        EXPECT_EQ(PanelVersionText(c.version).toStdString(), c.text);
}

// The display flags: one radio per group from the record, the record of the radios on OK.
TEST(Zt645PanelDialogs, DisplayFlagsShowTheRecordAndWriteTheRadios)
{
    panel_dialogs set;
    // Each field picks one radio of its group, and OK writes the value of the ticked radio, not
    // the value read. In the first row 7 ticks 1091 and goes out as 2, 5 ticks 1088 and goes out
    // as 1, and 9 ticks 1084 and goes out as 3, although the user touched nothing.
    const struct {
        const char *what;
        zt645_display_t record;
        std::vector<unsigned> shown;
        std::vector<unsigned> ticks; // clicked before OK
        zt645_display_t sent;
    } cases[] = {
        {"out-of-range values map", {1, 7, 5, 9}, {1087, 1091, 1088, 1084}, {}, {1, 2, 1, 3}},
        {"all zero", {0, 0, 0, 0}, {1090, 1093, 1089, 1086}, {}, {0, 0, 0, 0}},
        {"tenths and dew point", {1, 1, 1, 1}, {1087, 1092, 1088, 1083}, {}, {1, 1, 1, 1}},
        {"clock", {0, 2, 0, 2}, {1090, 1091, 1089, 1085}, {}, {0, 2, 0, 2}},
        {"changed by the user", {1, 1, 1, 1}, {1087, 1092, 1088, 1083}, {1090, 1093, 1089, 1085},
         {0, 0, 0, 2}},
    };
    // Both panels share the record and the radio ids, so the same cases run through both slots;
    // only the template differs, 441 against 450.
    for (bool zt647 : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (zt647 ? " ZT647" : " ZT645"));
            panel_settings_form_t<zt645_display_t> form;
            form.title = QStringLiteral("Hala 2");
            form.record = c.record;
            std::vector<unsigned> shown;
            QString title;
            unsigned template_id = 0;
            vqxw::dialog_script::run user;
            // The steps of a run are carried out in the order they are added. The look comes
            // before the ticks, so shown holds what the record alone selected.
            user.look([&](vqxw::dialog &d) {
                shown = ticked_of(d, {1087, 1090, 1091, 1092, 1093, 1088, 1089, 1086, 1083, 1085,
                                      1084});
                title = d.windowTitle();
                template_id = d.TemplateId();
            });
            for (unsigned id : c.ticks)
                user.check(id, true);
            user.press(vqxw::IDOK);
            vqxw::dialog_script script{user};
            EXPECT_TRUE((zt647 ? zt647_display_dialog : zt645_display_dialog)(nullptr, form));
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(title, QStringLiteral("Hala 2 - Ustawienia flag wyświetlania panelu"));
            EXPECT_EQ(template_id, zt647 ? 450u : 441u);
            EXPECT_EQ(bytes_of(form.record), bytes_of(c.sent));
            EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        }
    // Cancel hands nothing back.
    panel_settings_form_t<zt645_display_t> form;
    // Ticking 1090 would make the first field 0 on OK, so an unchanged record of four ones proves
    // that Cancel dropped the edit.
    form.record = {1, 1, 1, 1};
    vqxw::dialog_script script{vqxw::dialog_script::run().check(1090, true).press(vqxw::IDCANCEL)};
    EXPECT_FALSE(zt645_display_dialog(nullptr, form));
    EXPECT_EQ(bytes_of(form.record), bytes_of(zt645_display_t{1, 1, 1, 1}));
}

// The default pressure: shown as read, limited to 690..1200 when the edit is left and on OK
// (Enter leaves no focus), the full entry compared before it is narrowed.
TEST(Zt645PanelDialogs, DefaultPressureLimitsTheEntry)
{
    panel_dialogs set;
    // The limits work on the whole number typed: 65537 is above 1200 and gives 1200, whereas cut
    // to 16 bits first it would be 1 and end up as 690. A text without a number gives the lower
    // limit.
    const struct {
        const char *what;
        uint16_t read;
        const char *typed; // null: left as shown
        bool leave;        // the focus leaves the edit before OK
        // The text in the edit just before OK. Without leaving the edit it stays as typed, so
        // "1300" is still shown although 1200 is handed back.
        const char *shown_after;
        uint16_t sent;
    } cases[] = {
        {"below the range, left", 650, nullptr, true, "690", 690},
        {"within, unchanged", 1013, nullptr, false, "1013", 1013},
        {"above, with Enter", 1000, "1300", false, "1300", 1200},
        {"above, left", 1000, "1300", true, "1200", 1200},
        {"negative", 1000, "-5", false, "-5", 690},
        {"beyond 16 bits", 1000, "65537", false, "65537", 1200},
        {"no number", 1000, "hPa", true, "690", 690},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel_settings_form_t<zt645_pressure_t> form;
        form.title = QStringLiteral("P1");
        form.record.hpa = c.read;
        QString first, after;
        vqxw::dialog_script::run user;
        // Id 1092 is the pressure edit in this dialog; in the display dialog the same id is a
        // radio button, so ids mean something only within one dialog.
        user.look([&](vqxw::dialog &d) { first = d.Control<QLineEdit>(1092)->text(); });
        if (c.typed != nullptr)
            user.fill(1092, QString::fromUtf8(c.typed));
        user.look([&](vqxw::dialog &d) {
            // The signal is emitted by hand, because the script moves no focus. It is the one Qt
            // sends when an edit loses the focus, and the dialog corrects the shown text on it.
            if (c.leave)
                emit d.Control<QLineEdit>(1092)->editingFinished();
            after = d.Control<QLineEdit>(1092)->text();
        });
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_TRUE(zt645_pressure_dialog(nullptr, form));
        // The value read is shown unlimited at first: 650 appears as 650 and becomes 690 only when
        // the edit is left or on OK.
        EXPECT_EQ(first, QString::number(c.read));
        EXPECT_EQ(after.toStdString(), c.shown_after);
        EXPECT_EQ(form.record.hpa, c.sent);
    }
}

// The switch-off time: the stored seconds shown as a time, the picked time stored in seconds
// limited to 251.
TEST(Zt645PanelDialogs, SwitchOffTimeInSecondsUpTo251)
{
    panel_dialogs set;
    // The limit applies before the value is narrowed to a byte: ten minutes are 600 seconds and
    // give 251, where plain narrowing would give 88. A stored 255 is shown as 00:04:15, yet OK
    // hands back 251 even when the time is left alone.
    const struct {
        uint8_t read;
        const char *shown;
        QTime picked; // invalid: left as shown
        uint8_t sent;
    } cases[] = {
        {200, "00:03:20", QTime(), 200},         {200, "00:03:20", QTime(0, 4, 11), 251},
        {0, "00:00:00", QTime(0, 10, 0), 251},   {30, "00:00:30", QTime(0, 0, 5), 5},
        {255, "00:04:15", QTime(), 251},         {10, "00:00:10", QTime(0, 20, 55), 251},
    };
    for (bool zt647 : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.shown);
            panel_settings_form_t<zt645_byte_t> form;
            form.record.value = c.read;
            QString shown;
            QTime low, high;
            vqxw::dialog_script::run user;
            user.look([&](vqxw::dialog &d) {
                // The shown time and the range are read before the picker is set, so they describe
                // the dialog as it opened.
                auto *picker = d.Control<QTimeEdit>(2024);
                shown = picker->time().toString(QStringLiteral("HH:mm:ss"));
                low = picker->minimumTime();
                high = picker->maximumTime();
                if (c.picked.isValid())
                    picker->setTime(c.picked);
            });
            user.press(vqxw::IDOK);
            vqxw::dialog_script script{user};
            EXPECT_TRUE((zt647 ? zt647_switch_off_dialog : zt645_switch_off_dialog)(nullptr, form));
            EXPECT_EQ(shown.toStdString(), c.shown);
            EXPECT_EQ(low, QTime(0, 0, 0));
            // The picker lets the user choose up to 1255 seconds, far more than the 251 that are
            // stored, so the limit has to be applied on OK and not by the picker.
            EXPECT_EQ(high, QTime(0, 20, 55));
            EXPECT_EQ(form.record.value, c.sent);
        }
}

// The battery alarm keeps its caption; the radios give 1 or 0.
TEST(Zt645PanelDialogs, BatteryAlarmKeepsItsCaption)
{
    panel_dialogs set;
    // Any value but 0 shows as on, and OK writes the radio's own 1: a stored 7 ticks 1134 and goes
    // out as 1.
    const struct {
        uint8_t read;
        unsigned shown;
        unsigned clicked; // 0: none
        uint8_t sent;
    } cases[] = {{0, 1135, 0, 0}, {7, 1134, 0, 1}, {1, 1134, 1135, 0}, {0, 1135, 1134, 1}};
    for (const auto &c : cases) {
        panel_settings_form_t<zt645_byte_t> form;
        // A title is passed on purpose; the caption checked below must not contain it, unlike the
        // other dialogs' captions.
        form.title = QStringLiteral("Magazyn");
        form.record.value = c.read;
        std::vector<unsigned> shown;
        QString title;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            shown = ticked_of(d, {1134, 1135});
            title = d.windowTitle();
        });
        if (c.clicked != 0)
            user.check(c.clicked, true);
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_TRUE(zt647_battery_dialog(nullptr, form));
        EXPECT_EQ(shown, std::vector<unsigned>{c.shown});
        EXPECT_EQ(title, QStringLiteral("Bateria"));
        EXPECT_EQ(form.record.value, c.sent);
    }
}

// The power-loss alarm: the delay edit follows the radios, a delay out of 0..60 (whole, before
// it is narrowed to 16 bits) is refused with the box and the dialog stays; alarming off sends 0
// whatever the edit holds.
TEST(Zt645PanelDialogs, PowerLossDelayIsCheckedWhole)
{
    panel_dialogs set;
    // In a refused row sent equals read, since the record must stay untouched. 65537 would become
    // 1 in 16 bits and pass the range check, so it shows that the whole number is compared. The
    // last row types 999 after switching the alarm off: no refusal follows, and both fields become
    // 0.
    const struct {
        const char *what;
        zt647_power_alarm_t read;
        unsigned radio;     // clicked, 0 none
        const char *delay;  // typed, null none
        bool refused;
        zt647_power_alarm_t sent;
    } cases[] = {
        {"unchanged", {1, 45}, 0, nullptr, false, {1, 45}},
        {"at the limit", {1, 45}, 0, "60", false, {1, 60}},
        {"zero", {0, 5}, 1134, "0", false, {1, 0}},
        {"above", {1, 45}, 0, "61", true, {1, 45}},
        {"beyond 16 bits", {1, 45}, 0, "65537", true, {1, 45}},
        {"negative", {1, 45}, 0, "-1", true, {1, 45}},
        {"no number", {1, 45}, 0, "x", true, {1, 45}},
        {"off whatever the edit holds", {1, 45}, 1135, "999", false, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel_settings_form_t<zt647_power_alarm_t> form;
        form.title = QStringLiteral("P7");
        form.record = c.read;
        bool enabled_at_start = false, enabled_after = false;
        QString delay_shown;
        vqxw::dialog_script::run user;
        // Taken before any click, so the state of the edit here comes from the stored alarm flag
        // alone.
        user.look([&](vqxw::dialog &d) {
            enabled_at_start = d.Control<QLineEdit>(1137)->isEnabled();
            delay_shown = d.Control<QLineEdit>(1137)->text();
        });
        // The radio is clicked before the delay is typed, because the radios switch the delay edit
        // on and off.
        if (c.radio != 0)
            user.check(c.radio, true);
        if (c.delay != nullptr)
            user.fill(1137, QString::fromUtf8(c.delay));
        user.look([&](vqxw::dialog &d) { enabled_after = d.Control<QLineEdit>(1137)->isEnabled(); });
        user.press(vqxw::IDOK);
        // A refused OK leaves the dialog open, so the run needs a second button to end it.
        if (c.refused)
            user.press(vqxw::IDCANCEL);
        // Holds one answer, for the refusal box. In the accepted rows it stays unused and the list
        // of boxes must be empty.
        vqxw::message_box_script boxes({vqxw::IDOK});
        vqxw::dialog_script script{user};
        // A refused row ends with Cancel, so the slot returns false there.
        EXPECT_EQ(zt647_power_dialog(nullptr, form), !c.refused);
        EXPECT_EQ(enabled_at_start, c.read.power_alarm_on != 0);
        EXPECT_EQ(delay_shown, QString::number(c.read.power_alarm_delay));
        // With no click the edit keeps its starting state; otherwise it is enabled exactly when
        // 1134 was clicked.
        EXPECT_EQ(enabled_after, c.radio == 0 ? c.read.power_alarm_on != 0 : c.radio == 1134);
        // Field by field, not through bytes_of(), because the record has a padding byte.
        EXPECT_EQ(form.record.power_alarm_on, c.sent.power_alarm_on);
        EXPECT_EQ(form.record.power_alarm_delay, c.sent.power_alarm_delay);
        if (c.refused) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Wpisz wartość opóźnienia z zakresu 0-60"));
            EXPECT_EQ(script.dialogs()[0].refused, 1);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

namespace {

// The label and value texts of the information dialog's seven rows, as shown.
struct info_shown {
    std::vector<std::string> labels, values;
    std::vector<bool> bold, visible;
    QString title;
};

// Expects every form to have all fourteen labels, as the controls are used without a null check.
info_shown info_look(vqxw::dialog &d)
{
    info_shown s;
    // The two id lists are paired by position, not by number: 2228 is the caption of the value in
    // 2231, and 2229 that of 1816. A change to one list needs the same change in the other, and in
    // the order of the expected texts.
    const unsigned labels[] = {1818, 1819, 2228, 2229, 2230, 2232, 2233};
    const unsigned values[] = {1814, 1815, 2231, 1816, 1817, 1820, 1821};
    for (int i = 0; i < 7; ++i) {
        QLabel *l = d.Control<QLabel>(labels[i]);
        s.labels.push_back(l->text().toStdString());
        s.bold.push_back(l->font().bold());
        // isHidden() tells whether the label itself was hidden. isVisible() would also depend on
        // the windows around it.
        s.visible.push_back(!l->isHidden());
        s.values.push_back(d.Control<QLabel>(values[i])->text().toStdString());
    }
    s.title = d.windowTitle();
    return s;
}

// The flags say absent, so 0 means that the probe is there. The other values are fixed, and the
// expected texts rely on them: month 3 of 2014 must appear as "03-2014", probe version 3 as "p3".
zt645_data_t info_data(uint32_t version, uint8_t absent_1, uint8_t absent_2)
{
    zt645_data_t d{};
    d.version = version;
    d.serial = 4321;
    d.probe_absent_1 = absent_1;
    d.probe_absent_2 = absent_2;
    d.probe_version = 3;
    d.probe_serial = 1234;
    d.calibration_month = 3;
    d.calibration_year = 2014;
    return d;
}

} // namespace

// The information of the ZT645 and ZT647: the probe type by the two probe flags, the probe rows
// only with a probe, versions with two-digit hundredths, the memory in bytes.
TEST(Zt645PanelDialogs, InformationOfTheZt645AndZt647)
{
    panel_dialogs set;
    using S = std::vector<std::string>;
    const S probe_labels = {"Wersja panelu:", "Numer seryjny:", "Typ sondy:", "Nr seryjny sondy:",
                            "Wersja sondy:", "Data kalibracji sondy:", "Rozmiar pamięci:"};
    // Differs from probe_labels only in the sixth text, the one shown when there is no probe.
    const S form_labels = {"Wersja panelu:", "Numer seryjny:", "Typ sondy:", "Nr seryjny sondy:",
                           "Wersja sondy:", "Data kalibracji sony:", "Rozmiar pamięci:"};
    // The memory size counts units of 256 bytes: 2048 gives 524288 and 8 gives 2048. A 0 in the
    // first flag selects Sonda ZT-640, a 0 in the second Sonda ZT-693, and 1 in both leaves the
    // three probe rows empty.
    const struct {
        const char *what;
        zt645_data_t data;
        uint16_t memory_size;
        S labels, values;
    } cases[] = {
        {"first interface's probe", info_data(105, 0, 1), 2048, probe_labels,
         {"1.05", "4321", "Sonda ZT-640", "1234", "p3", "03-2014", "524288 bajtów"}},
        {"second interface's probe", info_data(2015, 1, 0), 8, probe_labels,
         {"20.15", "4321", "Sonda ZT-693", "1234", "p3", "03-2014", "2048 bajtów"}},
        {"no probe", info_data(128, 1, 1), 0, form_labels,
         {"1.28", "4321", "Brak sondy", "", "", "", "0 bajtów"}},
    };
    for (bool zt647 : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (zt647 ? " ZT647" : " ZT645"));
            zt645_info_form_t form;
            form.title = QStringLiteral("Chłodnia");
            form.data = c.data;
            form.settings.memory_size = c.memory_size;
            info_shown shown;
            unsigned template_id = 0;
            vqxw::dialog_script script{vqxw::dialog_script::run()
                                           .look([&](vqxw::dialog &d) {
                                               shown = info_look(d);
                                               template_id = d.TemplateId();
                                           })
                                           .press(vqxw::IDOK)};
            EXPECT_TRUE((zt647 ? zt647_info_dialog : zt645_info_dialog)(nullptr, form));
            EXPECT_EQ(shown.labels, c.labels);
            EXPECT_EQ(shown.values, c.values);
            // All seven captions are bold, also those of rows left empty without a probe.
            EXPECT_EQ(shown.bold, std::vector<bool>(7, true));
            EXPECT_EQ(shown.title, QStringLiteral("Chłodnia - Informacje"));
            EXPECT_EQ(template_id, zt647 ? 448u : 437u);
            EXPECT_FALSE(script.dialogs()[0].unanswered);
        }
}

// The ZT643 (no panel serial row, its memory in measurement points, labels as the form has
// them) and the ZT643v3 (the panel's labels, the memory in bytes).
TEST(Zt645PanelDialogs, InformationOfTheZt643AndZt643v3)
{
    panel_dialogs set;
    using S = std::vector<std::string>;
    {
        // This recorder has its own record: the memory size is in the data and is shown unscaled,
        // 8000 as "8000 pp", and a single no_probe flag takes the place of the two absent flags.
        zt643_info_form_t form;
        form.title = QStringLiteral("K1");
        form.data.version = 105;
        form.data.memory_size = 8000;
        form.data.probe_serial = 77;
        form.data.probe_version = 2;
        form.data.calibration_month = 11;
        form.data.calibration_year = 2019;
        info_shown with, without;
        // One run per call of the slot: the first sees the form with a probe, the second the form
        // changed between the two calls.
        vqxw::dialog_script script{
            vqxw::dialog_script::run().look([&](vqxw::dialog &d) { with = info_look(d); }).press(vqxw::IDOK),
            vqxw::dialog_script::run().look([&](vqxw::dialog &d) { without = info_look(d); }).press(vqxw::IDOK)};
        EXPECT_TRUE(zt643_info_dialog(nullptr, form));
        // The serial number, version and calibration date stay filled in, so the empty rows that
        // follow come from the flag and not from zero values.
        form.data.no_probe = 1;
        EXPECT_TRUE(zt643_info_dialog(nullptr, form));
        const S labels = {"Wersja oprogramowania:", "Nr seryjny:", "Typ sondy:", "Nr seryjny sondy:",
                          "Wersja sondy:", "Data kalibracji sony:", "Rozmiar pamięci:"};
        EXPECT_EQ(with.labels, labels);
        EXPECT_EQ(with.values, (S{"1.05", "", "Sonda ZT-640", "77", "p2", "11-2019", "8000 pp"}));
        // Only the second row is hidden, the serial number that this recorder does not show; its
        // value text is empty as well.
        EXPECT_EQ(with.visible, (std::vector<bool>{true, false, true, true, true, true, true}));
        EXPECT_EQ(without.values, (S{"1.05", "", "Brak sondy", "", "", "", "8000 pp"}));
        EXPECT_EQ(with.title, QStringLiteral("K1 - Informacje"));
    }
    {
        zt643v3_info_form_t form;
        // The same record type as the ZT645 uses, with the probe on the first interface; 512 units
        // of 256 bytes make the 131072 shown.
        form.data = info_data(128, 0, 1);
        form.settings.memory_size = 512;
        info_shown with, without;
        vqxw::dialog_script script{
            vqxw::dialog_script::run().look([&](vqxw::dialog &d) { with = info_look(d); }).press(vqxw::IDOK),
            vqxw::dialog_script::run().look([&](vqxw::dialog &d) { without = info_look(d); }).press(vqxw::IDOK)};
        EXPECT_TRUE(zt643v3_info_dialog(nullptr, form));
        // The second flag is already 1, so setting the first one leaves no probe at all.
        form.data.probe_absent_1 = 1;
        EXPECT_TRUE(zt643v3_info_dialog(nullptr, form));
        EXPECT_EQ(with.labels, (S{"Wersja panelu:", "Numer seryjny:", "Typ sondy:", "Nr seryjny sondy:",
                                  "Wersja sondy:", "Data kalibracji sondy:", "Rozmiar pamięci:"}));
        EXPECT_EQ(with.values,
                  (S{"1.28", "4321", "Sonda ZT-640", "1234", "p3", "03-2014", "131072 bajtów"}));
        EXPECT_EQ(without.labels[5], "Data kalibracji sony:");
        EXPECT_EQ(without.values, (S{"1.28", "4321", "Brak sondy", "", "", "", "131072 bajtów"}));
    }
}

// The commands of the device objects through these dialogs on a scripted request seam: the
// record read is what the dialog shows, the record written is what OK gave, and Cancel writes
// nothing.
TEST(Zt645PanelCommands, WriteWhatTheDialogGaveAndNothingAfterCancel)
{
    panel_dialogs set;
    device_test::offline_site<> s{{{4, "ZT645"}, {5, "ZT647"}}};
    device_test::wire_scripted<CDeviceZT645> zt645(s.library[4], &s.site);
    device_test::wire_scripted<CDeviceZT647> zt647(s.library[5], &s.site);
    // The version is put into the library records and not into a reply. The information command at
    // the end takes its 2.08 from there.
    zt645_data_t data{};
    data.version = 208;
    device_test::record(s.library[4], data);
    device_test::record(s.library[5], data);
    // The answers to the read requests that a command sends before it opens its dialog. The
    // display flags are out of range on purpose: a plain OK must write 1, 2, 1, 3.
    zt645.replies[ZT645_FN_DISPLAY_READ] = device_test::reply(zt645_display_t{1, 7, 5, 9});
    zt645.replies[ZT645_FN_PRESSURE_READ] = device_test::reply(zt645_pressure_t{650});
    zt645.replies[ZT645_FN_SWITCH_OFF_READ] = device_test::reply(zt645_byte_t{200});
    zt647.replies[ZT647_FN_SWITCH_OFF_READ] = device_test::reply(zt645_byte_t{200});
    zt647.replies[ZT647_FN_BATTERY_READ] = device_test::reply(zt645_byte_t{0});
    zt647.replies[ZT647_FN_POWER_READ] = device_test::reply(zt647_power_alarm_t{0, 10});
    using run = vqxw::dialog_script::run;
    // Makes a script step that sets the picker to a given time. The inner function copies t, since
    // it runs long after pick() has returned.
    const auto pick = [](QTime t) {
        return [t](vqxw::dialog &d) { d.Control<QTimeEdit>(2024)->setTime(t); };
    };
    // Exactly one of the two device pointers is set in each row. command opens the dialog, write
    // is the function number of the request that OK must send, and written is the content of that
    // request.
    const struct {
        const char *what;
        device_test::wire_scripted<CDeviceZT645> *zt645;
        device_test::wire_scripted<CDeviceZT647> *zt647;
        int command, write;
        run user;
        std::string written;
    } cases[] = {
        {"ZT645 display", &zt645, nullptr, 2208, 16, run().press(vqxw::IDOK),
         bytes_of(zt645_display_t{1, 2, 1, 3})},
        {"ZT645 pressure", &zt645, nullptr, 2209, 18, run().fill(1092, QStringLiteral("1300")).press(vqxw::IDOK),
         bytes_of(zt645_pressure_t{1200})},
        {"ZT645 switch-off", &zt645, nullptr, 2210, 30, run().look(pick(QTime(0, 0, 5))).press(vqxw::IDOK),
         bytes_of(zt645_byte_t{5})},
        {"ZT647 switch-off", nullptr, &zt647, 2310, 34, run().look(pick(QTime(0, 4, 11))).press(vqxw::IDOK),
         bytes_of(zt645_byte_t{251})},
        {"ZT647 battery", nullptr, &zt647, 2315, 26, run().check(1134, true).press(vqxw::IDOK),
         bytes_of(zt645_byte_t{1})},
        {"ZT647 power", nullptr, &zt647, 2316, 28,
         run().check(1134, true).fill(1137, QStringLiteral("30")).press(vqxw::IDOK),
         [] {
             // The whole record is zeroed before the fields are set, so the padding byte has a
             // known value when the bytes are compared.
             zt647_power_alarm_t p;
             std::memset(static_cast<void *>(&p), 0, sizeof p);
             p.power_alarm_on = 1;
             p.power_alarm_delay = 30;
             return bytes_of(p);
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The casts give both branches one type, which the conditional expression needs, so the
        // rest of the loop works through the base class.
        CDeviceGeneric *device = c.zt645 != nullptr ? static_cast<CDeviceGeneric *>(c.zt645)
                                                    : static_cast<CDeviceGeneric *>(c.zt647);
        auto &sent = c.zt645 != nullptr ? c.zt645->sent : c.zt647->sent;
        // Every command runs twice, first with the user's edits and OK, then with Cancel alone.
        for (const bool ok : {true, false}) {
            // Without this the Cancel round would still find the write request of the OK round.
            sent.clear();
            vqxw::message_box_script boxes;
            vqxw::dialog_script script{ok ? c.user : run().press(vqxw::IDCANCEL)};
            EXPECT_EQ(device->ExecuteCommand(c.command, 0, 0), ok ? 1 : 0);
            ASSERT_EQ(script.dialogs().size(), 1u);
            EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
            EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
            const device_test::call *write = nullptr;
            // The read request is in the list too, so the write is picked out by its function
            // number. It stays null when none was sent.
            for (const auto &call : sent)
                if (call.function == c.write)
                    write = &call;
            if (!ok) {
                EXPECT_EQ(write, nullptr);
                continue;
            }
            // Fatal, because the pointer is used right after it.
            ASSERT_NE(write, nullptr);
            std::string request = write->request;
            if (c.zt647 != nullptr && c.write == ZT647_FN_POWER_WRITE) {
                // Its padding byte says nothing: the fields alone.
                const auto p = write->as<zt647_power_alarm_t>();
                // The fields are copied into a zeroed record, built the same way as the expected
                // one above, so that the two strings can be compared.
                zt647_power_alarm_t fields{};
                std::memset(static_cast<void *>(&fields), 0, sizeof fields);
                fields.power_alarm_on = p.power_alarm_on;
                fields.power_alarm_delay = p.power_alarm_delay;
                request = bytes_of(fields);
            }
            EXPECT_EQ(request, c.written);
        }
    }
    // The information: read 10 for the memory size, nothing written, the panel's version shown.
    zt645.replies[ZT645_FN_LOG_READ] = device_test::reply(zt645_log_settings_t{2048, 10, 0});
    // The cases above left their requests in the list; the last check must see those of the
    // information command alone.
    zt645.sent.clear();
    std::string version, memory;
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &d) {
                                       version = d.Control<QLabel>(1814)->text().toStdString();
                                       memory = d.Control<QLabel>(1821)->text().toStdString();
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(zt645.ExecuteCommand(2203, 0, 0), 1);
    EXPECT_EQ(version, "2.08");
    EXPECT_EQ(memory, "524288 bajtów");
    // Compares the full list of requests, so a write or a second read would fail here as well.
    EXPECT_EQ(zt645.functions(), std::vector<int>{ZT645_FN_LOG_READ});
}
