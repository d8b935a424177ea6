// The dialogs of database, device, global, logged-value and periodical report alarms, and the
// set dialogs of database and device alarms, run by scripts over configuration texts: what each
// writes into the configuration copy, what it refuses (the box and no section left behind,
// also when the shared part refuses after the condition was written), what it shows of an
// existing alarm, the set dialogs with and without copying.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "alarmcond/alarm_db_dialogs.h"
#include "alarmcond/alarm_device_dialogs.h"
#include "alarmcond/alarm_event_dialogs.h"
#include "alarmcond/alarm_event_kinds.h"
#include "alarmcond/alarm_general_dialog.h"
#include "alarmcond/alarm_log_dialog.h"
#include "alarmcond/alarm_report_dialog.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

// Two outputs (e-mail "Mail" 1, relay "Syrena" 2), a device "Suszarnia" (id 7).
const char acd_base[] = "/alarm/out/10\nid 1\nname Mail\ntype email\n"
                        "/alarm/out/11\nid 2\nname Syrena\ntype ZT681\n"
                        "/device/1\nid 7\nname Suszarnia\ntype ZT681\n";

// The configuration a test's dialog works on. The extra text is parsed after the base, so it can
// add sections such as alarm/action/5, and further sections such as a second device.
struct acd_config {
    explicit acd_config(const std::string &extra = {})
    {
        // EXPECT, since gtest's fatal checks cannot be used in a constructor. The text is printed
        // on failure, because later checks would fail in confusing ways on a half-read tree.
        EXPECT_EQ(cfg_parse_text(config.Tree(), (std::string(acd_base) + extra).c_str()), 0) << extra;
    }
    // The node belongs to the tree of config, so it must not be used after this object is gone.
    cfg_node_t *alarm(const char *name) { return cfg_find_node(config.Tree(), nullptr, (std::string("alarm/action/") + name).c_str()); }
    // The names of the sections below alarm/action, as a set that acd_play can compare before and
    // after a dialog. Without that section the set is empty.
    std::set<std::string> alarms() const
    {
        std::set<std::string> out;
        cfg_iter_t it;
        if (cfg_children_begin(config.Tree(), "alarm/action", &it))
            while (auto *a = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
                out.insert(cfg_node_name(config.Tree(), a));
        return out;
    }
    std::string value(const cfg_node_t *alarm, const char *key) const
    {
        const char *v = cfg_get_value(config.Tree(), alarm, key);
        return v != nullptr ? v : "<none>";
    }
    std::string text() const
    {
        // The text is handed over to the caller, who frees it; it is copied into a string first. A
        // null text gives an empty string.
        char *t = nullptr;
        cfg_to_text(config.Tree(), &t);
        std::string out = t != nullptr ? t : "";
        std::free(t);
        return out;
    }
    // The dialogs get a pointer to this member, so the acd_config has to outlive them.
    CSiteConfig config;
};

struct acd_outcome {
    int result = -1;
    std::vector<std::string> boxes;
    // Pointers into the tree of the acd_config, valid as long as it lives. They follow the sorted
    // section names, which need not be the order of the alarm names.
    std::vector<cfg_node_t *> added; // the new alarm sections, by name
    std::vector<vqxw::dialog_script::shown> shown;
};

// Runs dialog with the runs (the first is its own; further ones answer the dialogs it opens),
// the boxes answered with OK.
template <class D> acd_outcome acd_play(D &dialog, acd_config &c, std::vector<run> runs)
{
    acd_outcome out;
    // Taken before the dialog runs, so that the sections it adds can be told from those the test
    // put there.
    const std::set<std::string> before = c.alarms();
    {
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDOK, vqxw::IDOK});
        vqxw::dialog_script script;
        // Order counts: the first run answers the dialog itself and the next one the dialog it
        // opens, such as the output choice behind button 3361.
        for (run &r : runs)
            script.push(std::move(r));
        out.result = dialog.DoModal();
        out.shown = script.dialogs();
        for (const auto &b : boxes.boxes())
            out.boxes.push_back(b.text.toStdString());
    }
    // A section that is there now and was not before counts as added. One that was made by OK and
    // removed again after a refusal leaves no trace here, which is what the refusal tests rely on.
    for (const std::string &name : c.alarms())
        if (before.count(name) == 0)
            out.added.push_back(c.alarm(name.c_str()));
    return out;
}

std::string acd_text(unsigned id) { return vqxw::load_string(id).toStdString(); }

// Selects the combo entry showing text (-1 for none).
run &acd_pick(run &r, unsigned combo, const QString &text)
{
    // The run is carried out later, when the dialog is open, so combo and text are captured by
    // value. Returning the run lets calls be chained.
    return r.look([combo, text](vqxw::dialog &d) {
        auto *box = d.Control<QComboBox>(combo);
        ASSERT_NE(box, nullptr);
        // findText gives -1 for a text the combo does not offer, and that clears the choice.
        // Picking a missing entry therefore acts like picking nothing, and the dialog answers with
        // its "choose" message.
        box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text));
    });
}

// The texts a combo shows.
QStringList acd_items(vqxw::dialog &d, unsigned combo)
{
    QStringList out;
    auto *box = d.Control<QComboBox>(combo);
    // A missing combo gives an empty list, so the comparison in the test fails instead of a null
    // pointer being read.
    for (int i = 0; box != nullptr && i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The run of the output choice that adds output name without own settings.
run acd_add_output(const QString &name)
{
    // Combo 3362 selects the output by its name, and clearing box 3363 leaves out settings of its
    // own. The run is meant to be pushed second, after a first run that presses 3361.
    run r;
    acd_pick(r, 3362, name);
    r.check(3363, false).press(vqxw::IDOK);
    return r;
}

// Pairs of the stored name and the text shown. "Hala/T" has the same for both; picking "Ciśnienie"
// must store "Piec/P", which shows that the dialogs write the name and not the text.
std::vector<alarm_event_var_t> acd_vars()
{
    return {{"Hala/T", "Hala/T"}, {"Piec/Temp", "Temperatura pieca"}, {"Piec/P", "Ciśnienie"}};
}

} // namespace

// ---- Logged-value alarm ----------------------------------------------------------------------

TEST(AlarmConditionDialogs, LogAlarmWritesOrRefuses)
{
    // A row holds what is typed and picked, the boxes expected and the stored threshold. Each
    // refused row breaks one condition and leaves the other fields valid, so the box shows which
    // check answered.
    struct log_case {
        const char *name;
        QString var, cond, threshold, alarm_name;
        std::vector<std::string> boxes;
        const char *log_value; // null: refused, no section
    };
    // The threshold is stored as cleaned text: "12,5" becomes "12.5" and " -1e-3" loses its
    // leading space. A number followed by a letter, as in "12,5x", is refused as a whole, and
    // "inf" is refused although it can be read as a number.
    const log_case cases[] = {
        {"comma becomes a point", "Ciśnienie", ">=", "12,5", "Ciśnienie pieca", {}, "12.5"},
        {"negative exponent", "Hala/T", "<", " -1e-3", "Zimno", {}, "-1e-3"},
        {"no variable", "", ">", "1", "A", {acd_text(vqxw::IDS_ALARMEV_VAR_CHOOSE)}, nullptr},
        {"no condition", "Hala/T", "", "1", "A", {acd_text(vqxw::IDS_ALARMEV_VAR_COND)}, nullptr},
        {"trailing text", "Hala/T", ">", "12,5x", "A", {acd_text(vqxw::IDS_ALARMEV_VAR_VALUE)}, nullptr},
        {"empty threshold", "Hala/T", ">", "", "A", {acd_text(vqxw::IDS_ALARMEV_VAR_VALUE)}, nullptr},
        {"not finite", "Hala/T", ">", "inf", "A", {acd_text(vqxw::IDS_ALARMEV_VAR_VALUE)}, nullptr},
        // The record is written before the name is refused: the new section goes again.
        {"empty name: none is generated for this kind", "Hala/T", ">", "3", "",
         {acd_text(vqxw::IDS_ALARMEV_NAME_NEEDED)}, nullptr},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.name);
        acd_config config;
        CDialogConfigAlarmEventLog d;
        // The configuration and the variables have to be set before DoModal. No m_alarm is set,
        // which makes this a new alarm.
        d.m_config = &config.config;
        d.m_variables = acd_vars();
        run r;
        acd_pick(r, 2035, c.var);
        acd_pick(r, 2039, c.cond);
        // A refused OK keeps the dialog open and the Cancel then ends it, so IDCANCEL as the
        // result means refused. After an accepted OK the Cancel is not needed.
        r.fill(2040, c.threshold).fill(2679, c.alarm_name).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        EXPECT_EQ(out.boxes, c.boxes);
        if (c.log_value == nullptr) {
            EXPECT_EQ(out.result, vqxw::IDCANCEL);
            EXPECT_TRUE(out.added.empty());
            EXPECT_TRUE(config.alarms().empty());
            continue;
        }
        ASSERT_EQ(out.result, vqxw::IDOK);
        ASSERT_EQ(out.added.size(), 1u);
        const cfg_node_t *a = out.added[0];
        EXPECT_EQ(config.value(a, "type"), "log");
        EXPECT_EQ(config.value(a, "log_value"), c.log_value);
        EXPECT_EQ(config.value(a, "log_cond"), c.cond.toStdString());
        EXPECT_EQ(config.value(a, "log_name"), c.var == "Ciśnienie" ? "Piec/P" : "Hala/T");
        // Neither signalling box was touched, so these are the defaults of a new logged-value
        // alarm: the start is signalled and the end is not.
        EXPECT_EQ(config.value(a, "state_on"), "1");
        EXPECT_EQ(config.value(a, "state_off"), "0");
        EXPECT_EQ(config.value(a, "alarm_name"), c.alarm_name.toStdString());
        EXPECT_EQ(config.value(a, "off"), "<none>");
    }
}

// An existing alarm shows its values; one switched off stays off; a variable the table list
// lacks is still offered and selected; the filter keeps it and the matching display texts.
TEST(AlarmConditionDialogs, LogAlarmShowsAndKeepsAnExistingOne)
{
    // The alarm names a variable that acd_vars lacks, is switched off by the empty "off", and
    // carries a "valid" key that OK is expected to remove.
    acd_config config("/alarm/action/5\ntype log\nalarm_name Rejestr\nlog_name Stara/X\nlog_cond <=\n"
                      "log_value 7\noff \"\"\nvalid 1\n/alarm/action/5/out_cfg/1\ncfg_id 1\n");
    CDialogConfigAlarmEventLog d;
    d.m_config = &config.config;
    d.m_alarm = config.alarm("5");
    d.m_variables = acd_vars();
    QStringList all, filtered;
    run r;
    // The callbacks fill local variables by reference; that works because acd_play runs the dialog
    // before this function ends.
    r.look([&](vqxw::dialog &dlg) {
        all = acd_items(dlg, 2035);
        EXPECT_EQ(dlg.Control<QComboBox>(2035)->currentText(), "Stara/X");
        EXPECT_EQ(dlg.Control<QComboBox>(2039)->currentText(), "<=");
        EXPECT_EQ(dlg.Control<QLineEdit>(2040)->text(), "7");
        EXPECT_EQ(dlg.Control<QLineEdit>(2679)->text(), "Rejestr");
        EXPECT_FALSE(dlg.Control<QCheckBox>(2065)->isChecked());
    });
    // The filter text is trimmed and matched in any case, so " temp" finds "Temperatura pieca".
    // "Stara/X" does not match and stays because it is the selected one.
    r.fill(3020, " temp").look([&](vqxw::dialog &dlg) { filtered = acd_items(dlg, 2035); });
    r.press(vqxw::IDOK);
    const acd_outcome out = acd_play(d, config, {r});
    EXPECT_EQ(all, QStringList({"Ciśnienie", "Hala/T", "Stara/X", "Temperatura pieca"}));
    EXPECT_EQ(filtered, QStringList({"Stara/X", "Temperatura pieca"}));
    ASSERT_EQ(out.result, vqxw::IDOK);
    const cfg_node_t *a = config.alarm("5");
    // The alarm was opened and saved without a change, so the switched off state has to survive as
    // an empty "off" and not turn into a missing key.
    EXPECT_EQ(config.value(a, "off"), "");
    EXPECT_EQ(config.value(a, "valid"), "<none>");
    EXPECT_EQ(config.value(a, "log_name"), "Stara/X");
    // The output reference is kept under the same section name, with its cfg_id unchanged.
    EXPECT_EQ(cfg_get_value_at(config.config.Tree(), "alarm/action/5/out_cfg/1", "cfg_id"), std::string("1"));
}

// ---- Global alarm ---------------------------------------------------------------------------

TEST(AlarmConditionDialogs, GlobalAlarmExceptions)
{
    // The cases change the event list and the boxes; the name is left empty throughout, so an
    // accepted alarm gets a generated one.
    struct general_case {
        const char *name;
        const char *existing; // keys of alarm/action/9; null: a new alarm
        std::function<void(run &)> steps;
        const char *exceptions; // null: refused
        const char *alarm_name;
    };
    // Builds a callback for look that flips the row of one event kind. The cast holds because the
    // first dialog shown in these runs is the global alarm's own.
    auto toggle = [](int kind) {
        return [kind](vqxw::dialog &d) { EXPECT_TRUE(static_cast<CDialogConfigAlarmEventGeneral &>(d).ToggleEvent(kind)); };
    };
    // Exceptions are the cleared kinds, each followed by a colon. Clearing 43 and then 0 stores
    // "0:43:", in kind order and not in click order. Box 2066 overrides the rows: once it is
    // checked again, the cleared 32 and 3 are left out and the stored text is empty.
    const general_case cases[] = {
        {"new, untouched: all events, generated name", nullptr, [](run &) {}, "", "alarm globalny"},
        {"generated name taken", "type general\nalarm_name \"alarm globalny\"\n", [](run &) {}, "", "alarm globalny 2"},
        {"a cleared event with the box off", nullptr, [&](run &r) { r.check(2066, false).look(toggle(32)); }, "32:",
         "alarm globalny"},
        {"the box on again counts every event", nullptr,
         [&](run &r) { r.check(2066, false).look(toggle(32)).look(toggle(3)).check(2066, true); }, "", "alarm globalny"},
        {"two cleared, in kind order", nullptr,
         [&](run &r) { r.check(2066, false).look(toggle(43)).look(toggle(0)); }, "0:43:", "alarm globalny"},
        {"neither signalling box", nullptr, [](run &r) { r.check(2973, false).check(2974, false); }, nullptr, nullptr},
    };
    for (const general_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The existing alarm is put at alarm/action/9, so its name is taken and the new alarm
        // becomes "alarm globalny 2".
        acd_config config(c.existing != nullptr ? std::string("/alarm/action/9\n") + c.existing : "");
        CDialogConfigAlarmEventGeneral d;
        d.m_config = &config.config;
        run r;
        c.steps(r);
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        if (c.exceptions == nullptr) {
            EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(vqxw::IDS_ALARMEV_NO_STATE)});
            EXPECT_TRUE(out.added.empty());
            continue;
        }
        ASSERT_EQ(out.result, vqxw::IDOK);
        // The existing section 9 is not counted here, since it was there before the dialog ran.
        ASSERT_EQ(out.added.size(), 1u);
        const cfg_node_t *a = out.added[0];
        EXPECT_EQ(config.value(a, "type"), "general");
        EXPECT_EQ(config.value(a, "general_exceptions"), c.exceptions);
        EXPECT_EQ(config.value(a, "state_on"), "1");
        // Unlike the logged-value alarm, an untouched global alarm signals the end as well as the
        // start.
        EXPECT_EQ(config.value(a, "state_off"), "1");
        EXPECT_EQ(config.value(a, "off"), "<none>");
        EXPECT_EQ(config.value(a, "alarm_name"), c.alarm_name);
    }
}

// Stored exceptions clear their rows; kinds without a row leave the box on and are dropped.
TEST(AlarmConditionDialogs, GlobalAlarmOpensOnItsExceptions)
{
    // One row gives the stored exceptions, the state box 2066 must open in, and the text after OK.
    // "4:9:" names kinds without a row, so no row is cleared, the box stays on and OK writes an
    // empty text.
    struct open_case {
        const char *exceptions;
        bool all_box;
        const char *saved;
    } cases[] = {
        {"3:32:", false, "3:32:"},
        {"4:9:", true, ""},
        {"", true, ""},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.exceptions);
        acd_config config(std::string("/alarm/action/9\ntype general\nalarm_name G\nstate_off 0\ngeneral_exceptions \"") +
                          c.exceptions + "\"\n");
        CDialogConfigAlarmEventGeneral d;
        d.m_config = &config.config;
        d.m_alarm = config.alarm("9");
        run r;
        r.look([&](vqxw::dialog &dlg) {
            auto &g = static_cast<CDialogConfigAlarmEventGeneral &>(dlg);
            EXPECT_EQ(dlg.Control<QCheckBox>(2066)->isChecked(), c.all_box);
            EXPECT_FALSE(dlg.Control<QCheckBox>(2974)->isChecked());
            EXPECT_TRUE(dlg.Control<QCheckBox>(2973)->isChecked());
            // Kind 32 must be cleared in the first case, whose text contains "32:", and checked in
            // the other two.
            EXPECT_EQ(g.IsEventChecked(32), std::string(c.exceptions).find("32:") == std::string::npos);
        });
        r.press(vqxw::IDOK);
        const acd_outcome out = acd_play(d, config, {r});
        ASSERT_EQ(out.result, vqxw::IDOK);
        EXPECT_EQ(config.value(config.alarm("9"), "general_exceptions"), c.saved);
        // The end of the alarm was switched off in the stored text, so OK has to write that back
        // and not the default.
        EXPECT_EQ(config.value(config.alarm("9"), "state_off"), "0");
    }
}

// ---- Periodical report ----------------------------------------------------------------------

TEST(AlarmConditionDialogs, PeriodicalReportPeriodPartsAndAttachment)
{
    // The steps change the period, the parts or the PDF of an otherwise complete report. An
    // accepted case lists the keys that matter to it, a refused one lists none and names its box.
    struct report_case {
        const char *name;
        std::function<void(run &)> steps;
        std::vector<std::string> expect; // "key=value" of the new report; empty: refused
        unsigned box = 0;
    };
    // Sets the time edit directly, as its value is a QTime and not a text to type.
    auto time = [](int h, int m) {
        return [h, m](vqxw::dialog &d) { d.Control<QTimeEdit>(3479)->setTime(QTime(h, m)); };
    };
    auto part = [](int p) {
        return [p](vqxw::dialog &d) {
            EXPECT_TRUE(static_cast<CDialogConfigAlarmEventPeriodicalReport &>(d).TogglePart(p));
        };
    };
    // Radio button 3694 is checked first because the interval edit 2040 is disabled while the
    // report runs at a fixed time.
    auto interval = [](const char *text) {
        return [text](run &r) { r.check(3694, true).fill(2040, text); };
    };
    // An interval report stores hour, minute and mode as 0, so the 9:00 the dialog starts with
    // does not reach the configuration. A fixed time stores interval 0 instead. "12 godz" is read
    // as 12, while 0, 169 and an empty text are refused.
    const report_case cases[] = {
        {"every 24 hours", interval("24"),
         {"periodical_report_interval=24", "periodical_report_time_hour=0", "periodical_report_time_min=0",
          "periodical_report_time_mode=0", "periodical_report_sheet_id=0", "periodical_report_parts="}},
        {"leading number", interval("12 godz"), {"periodical_report_interval=12"}},
        {"interval 0", interval("0"), {}, vqxw::IDS_ALARMDLG_REPORT_INTERVAL},
        {"interval 169", interval("169"), {}, vqxw::IDS_ALARMDLG_REPORT_INTERVAL},
        {"interval empty", interval(""), {}, vqxw::IDS_ALARMDLG_REPORT_INTERVAL},
        {"07:30 on Mondays",
         [&](run &r) { acd_pick(r.look(time(7, 30)), 3679, "w poniedziałki"); },
         {"periodical_report_interval=0", "periodical_report_time_hour=7", "periodical_report_time_min=30",
          "periodical_report_time_mode=2"}},
        {"fixed time without a mode", [](run &) {}, {}, vqxw::IDS_ALARMDLG_REPORT_NO_MODE},
        {"both parts cleared without a PDF",
         [&](run &r) { acd_pick(r, 3679, "każdego dnia").check(2066, false).look(part(0)).look(part(1)); }, {},
         vqxw::IDS_ALARMDLG_REPORT_NO_PART},
        {"both parts cleared with a sheet",
         [&](run &r) {
             // A report with both parts cleared would be empty, so it is refused without a PDF.
             // With the sheet attached the same choice is accepted and stores both cleared parts
             // as "0:1:".
             acd_pick(r, 3679, "każdego dnia").check(2066, false).look(part(0)).look(part(1)).check(2067, true);
             acd_pick(r, 3678, "Arkusz");
         },
         {"periodical_report_parts=0:1:", "periodical_report_sheet_id=44"}},
        {"the remarks cleared, but the box on", [&](run &r) { acd_pick(r, 3679, "każdego dnia").look(part(1)); },
         {"periodical_report_parts="}},
        {"the remarks cleared", [&](run &r) { acd_pick(r, 3679, "każdego dnia").check(2066, false).look(part(1)); },
         {"periodical_report_parts=1:"}},
        {"PDF box without a choice", [&](run &r) { acd_pick(r, 3679, "każdego dnia").check(2067, true); }, {},
         vqxw::IDS_ALARMDLG_REPORT_NO_PDF},
        {"a device's data as the PDF",
         [&](run &r) {
             // A device shares the combo and the key with the sheets: its id 7 goes into
             // periodical_report_sheet_id, where the sheet above put 44.
             acd_pick(r, 3679, "każdego dnia").check(2067, true);
             acd_pick(r, 3678, "Urządzenie: Suszarnia");
         },
         {"periodical_report_sheet_id=7"}},
    };
    for (const report_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A sheet without "id" is not offered.
        acd_config config("/sheet/1\nid 44\nname Arkusz\n/sheet/2\nname Bez\n");
        CDialogConfigAlarmEventPeriodicalReport d;
        d.m_config = &config.config;
        // The two devices differ in their last field, and the check below expects the one with
        // true to be offered for the PDF and the one with false to be left out.
        d.m_devices = {{7, "Suszarnia", {}, true}, {8, "Stary", {}, false}};
        run r;
        // Queued before the steps of the case, so it sees the defaults: a fixed time of 9:00 with
        // no mode chosen. That is why a report whose mode is never picked is refused.
        r.look([](vqxw::dialog &dlg) {
            EXPECT_EQ(acd_items(dlg, 3678), QStringList({"Arkusz", "Urządzenie: Suszarnia"}));
            EXPECT_EQ(dlg.Control<QTimeEdit>(3479)->time(), QTime(9, 0));
            EXPECT_TRUE(dlg.Control<QRadioButton>(3695)->isChecked());
            EXPECT_EQ(dlg.Control<QComboBox>(3679)->currentIndex(), -1);
        });
        // The name and the output are given first, since a report without them is refused. What is
        // left to refuse is the point of the case.
        r.fill(2679, "Raport dzienny").press(3361);
        c.steps(r);
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r, acd_add_output("Mail")});
        if (c.expect.empty()) {
            EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.box)});
            EXPECT_TRUE(out.added.empty());
            continue;
        }
        ASSERT_EQ(out.result, vqxw::IDOK) << out.boxes.size();
        ASSERT_EQ(out.added.size(), 1u);
        const cfg_node_t *a = out.added[0];
        EXPECT_EQ(config.value(a, "type"), "periodical_report");
        EXPECT_EQ(config.value(a, "alarm_name"), "Raport dzienny");
        for (const std::string &kv : c.expect) {
            const size_t eq = kv.find('=');
            EXPECT_EQ(config.value(a, kv.substr(0, eq).c_str()), kv.substr(eq + 1)) << kv;
        }
        // The output picked in the second dialog must have reached the new report, not just the
        // list on the screen.
        const cfg_node_t *refs = cfg_find_node(config.config.Tree(), a, "out_cfg");
        ASSERT_NE(refs, nullptr);
    }
}

// A report needs an output and a name; neither refusal leaves the new section.
TEST(AlarmConditionDialogs, PeriodicalReportRefusalsLeaveNoSection)
{
    // Both cases choose a valid mode, so the period cannot be what refuses them.
    struct refusal_case {
        const char *name;
        QString report_name;
        bool output;
        unsigned box;
    } cases[] = {
        {"no output", "Raport", false, vqxw::IDS_ALARMDLG_REPORT_NO_OUTPUT},
        {"no name", "", true, vqxw::IDS_ALARMEV_REPORT_NAME_NEEDED},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        acd_config config;
        CDialogConfigAlarmEventPeriodicalReport d;
        d.m_config = &config.config;
        run r;
        r.fill(2679, c.report_name);
        if (c.output)
            r.press(3361);
        acd_pick(r, 3679, "każdego dnia").press(vqxw::IDOK).press(vqxw::IDCANCEL);
        // The run for the output choice is pushed only if 3361 is pressed; the number of runs has
        // to match the number of dialogs opened.
        std::vector<run> runs{r};
        if (c.output)
            runs.push_back(acd_add_output("Mail"));
        const acd_outcome out = acd_play(d, config, runs);
        EXPECT_EQ(out.result, vqxw::IDCANCEL);
        EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.box)});
        // The configuration began without alarms, so any section left here would come from the
        // refused OK.
        EXPECT_TRUE(config.alarms().empty());
    }
}

// An existing report opens on its period, mode, sheet and parts.
TEST(AlarmConditionDialogs, PeriodicalReportOpensOnItsSettings)
{
    // Report 3 runs at a fixed time with a sheet and a cleared part; report 4 runs by interval and
    // is switched off. Between them they cover both halves of the dialog.
    acd_config config("/sheet/1\nid 44\nname Arkusz\n"
                      "/alarm/action/3\ntype periodical_report\nalarm_name R\nperiodical_report_time_hour 7\n"
                      "periodical_report_time_min 5\nperiodical_report_time_mode 1\nperiodical_report_sheet_id 44\n"
                      "periodical_report_parts 1:\n/alarm/action/3/out_cfg/1\ncfg_id 1\n"
                      "/alarm/action/4\ntype periodical_report\nalarm_name S\nperiodical_report_interval 6\n"
                      "off \"\"\n/alarm/action/4/out_cfg/1\ncfg_id 1\n");
    // Each report opens on its settings, and OK keeps them.
    struct opens_case {
        const char *alarm;
        std::function<void(vqxw::dialog &)> look;
        std::vector<std::pair<const char *, const char *>> kept; // key, value after OK
    } cases[] = {
        {"3",
         [](vqxw::dialog &dlg) {
             EXPECT_EQ(dlg.Control<QTimeEdit>(3479)->time(), QTime(7, 5));
             EXPECT_TRUE(dlg.Control<QRadioButton>(3695)->isChecked());
             // The period fields exclude each other: with a fixed time the interval edit is
             // disabled, and in report 4 it is the mode combo.
             EXPECT_FALSE(dlg.Control<QLineEdit>(2040)->isEnabled());
             EXPECT_EQ(dlg.Control<QComboBox>(3679)->currentText(), "pierwszego dnia miesiąca");
             EXPECT_EQ(dlg.Control<QComboBox>(3678)->currentText(), "Arkusz");
             EXPECT_TRUE(dlg.Control<QCheckBox>(2067)->isChecked());
             // The stored "1:" is a list of cleared parts, so the box for all parts opens
             // unchecked. Report 4 stores none and opens with it checked.
             EXPECT_FALSE(dlg.Control<QCheckBox>(2066)->isChecked());
             EXPECT_TRUE(dlg.Control<QCheckBox>(2065)->isChecked());
         },
         {{"periodical_report_parts", "1:"}, {"periodical_report_time_mode", "1"}}},
        {"4",
         [](vqxw::dialog &dlg) {
             EXPECT_TRUE(dlg.Control<QRadioButton>(3694)->isChecked());
             EXPECT_EQ(dlg.Control<QLineEdit>(2040)->text(), "6");
             EXPECT_FALSE(dlg.Control<QComboBox>(3679)->isEnabled());
             EXPECT_FALSE(dlg.Control<QCheckBox>(2065)->isChecked());
             EXPECT_TRUE(dlg.Control<QCheckBox>(2066)->isChecked());
         },
         {{"periodical_report_interval", "6"}, {"off", ""}}},
    };
    for (const opens_case &c : cases) {
        SCOPED_TRACE(c.alarm);
        // Both cases work on the same configuration, each on its own report, so saving the first
        // does not disturb the second.
        CDialogConfigAlarmEventPeriodicalReport d;
        d.m_config = &config.config;
        d.m_alarm = config.alarm(c.alarm);
        run r;
        r.look(c.look);
        r.press(vqxw::IDOK);
        EXPECT_EQ(acd_play(d, config, {r}).result, vqxw::IDOK);
        for (const auto &[key, value] : c.kept)
            EXPECT_EQ(config.value(config.alarm(c.alarm), key), value) << key;
    }
}

// ---- Database alarms ------------------------------------------------------------------------

TEST(AlarmConditionDialogs, DatabaseAlarmWritesOrRefuses)
{
    // A row gives the inputs and either the box of a refusal or the name an accepted alarm is
    // stored under.
    struct db_case {
        const char *name;
        QString var, interval, alarm_name;
        unsigned box;              // 0: accepted
        const char *stored_name;   // the "alarm_name" of an accepted one
    };
    // The interval runs from 1 to 24 hours, judged by its leading number but stored as typed: "5h"
    // stays "5h". With an empty name one is generated from variable and interval, with the slash
    // replaced: "Piec/Temp" and "5h" give "Piec_Temp odst 5h".
    const db_case cases[] = {
        {"24 hours", "Hala/T", "24", "Baza", 0, "Baza"},
        {"leading number, stored as typed; generated name", "Temperatura pieca", "5h", "", 0, "Piec_Temp odst 5h"},
        {"25 hours", "Hala/T", "25", "B", vqxw::IDS_ALARMDLG_DB_INTERVAL, nullptr},
        {"0 hours", "Hala/T", "0", "B", vqxw::IDS_ALARMDLG_DB_INTERVAL, nullptr},
        {"no number", "Hala/T", "h", "B", vqxw::IDS_ALARMDLG_DB_INTERVAL, nullptr},
        {"no variable", "", "1", "B", vqxw::IDS_ALARMEV_VAR_CHOOSE, nullptr},
        // The record is written before the name check refuses: the new section goes again.
        {"a name with a colon", "Hala/T", "1", "a:b", 2713, nullptr},
    };
    for (const db_case &c : cases) {
        SCOPED_TRACE(c.name);
        acd_config config;
        CDialogConfigAlarmEventDB d;
        d.m_config = &config.config;
        d.m_variables = acd_vars();
        run r;
        acd_pick(r, 2035, c.var);
        // Clearing 2974 switches off the signalling of the end, which is checked as state_off 0
        // below. 3361 opens the output choice that the second run answers.
        r.fill(2040, c.interval).fill(2679, c.alarm_name).check(2974, false).press(3361);
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r, acd_add_output("Syrena")});
        if (c.box != 0) {
            ASSERT_EQ(out.boxes.size(), 1u);
            // For 2713 the number of boxes is checked but not the text.
            if (c.box != 2713) {
                EXPECT_EQ(out.boxes[0], acd_text(c.box));
            }
            EXPECT_TRUE(config.alarms().empty());
            continue;
        }
        EXPECT_TRUE(out.boxes.empty());
        ASSERT_EQ(out.added.size(), 1u);
        const cfg_node_t *a = out.added[0];
        EXPECT_EQ(config.value(a, "type"), "db");
        EXPECT_EQ(config.value(a, "db_interval"), c.interval.toStdString());
        EXPECT_EQ(config.value(a, "state_on"), "1");
        EXPECT_EQ(config.value(a, "state_off"), "0");
        EXPECT_EQ(config.value(a, "alarm_name"), c.stored_name);
        const cfg_node_t *refs = cfg_find_node(config.config.Tree(), a, "out_cfg");
        ASSERT_NE(refs, nullptr);
        cfg_iter_t it;
        // The references are children of out_cfg. The first one must carry cfg_id 2, the id of
        // "Syrena" in the base text, and not its section number 11.
        ASSERT_TRUE(cfg_node_children_begin(config.config.Tree(), refs, &it));
        auto *ref = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it));
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(config.value(ref, "cfg_id"), "2");
    }
}

// A new alarm starts on the preset variable; an edited one on its own, offered even when the
// table list lacks it.
TEST(AlarmConditionDialogs, DatabaseAlarmVariableChoice)
{
    // All the cases share this configuration, which is possible because they end with Cancel and
    // so leave it as it is.
    acd_config config("/alarm/action/4\ntype db\nalarm_name Baza\ndb_name Znikla/X\ndb_interval 3\nstate_on 0\n");
    struct choice_case {
        const char *name;
        // Points into the configuration above, so that has to be declared first; null stands for a
        // new alarm.
        cfg_node_t *alarm;
        QString preset;
        QString shown;
    } cases[] = {
        {"preset", nullptr, "Piec/P", "Ciśnienie"},
        {"edited, missing from the tables", config.alarm("4"), "Piec/P", "Znikla/X"},
        {"nothing", nullptr, "", ""},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogConfigAlarmEventDB d;
        d.m_config = &config.config;
        d.m_alarm = c.alarm;
        // The second case sets a preset as well, to show that an edited alarm ignores it and opens
        // on its own variable.
        d.m_initialVar = c.preset;
        d.m_variables = acd_vars();
        run r;
        r.look([&](vqxw::dialog &dlg) {
            EXPECT_EQ(dlg.Control<QComboBox>(2035)->currentText(), c.shown);
            if (c.alarm != nullptr) {
                EXPECT_EQ(dlg.Control<QLineEdit>(2040)->text(), "3");
                EXPECT_FALSE(dlg.Control<QCheckBox>(2973)->isChecked());
            }
        });
        r.fill(3020, "pieca").look([&](vqxw::dialog &dlg) {
            // "pieca" matches one text, and the selected variable stays in the list beside it.
            // With the preset the combo shows "Ciśnienie" and "Temperatura pieca"; with nothing
            // selected the match stands alone.
            QStringList expected{"Temperatura pieca"};
            if (!c.shown.isEmpty())
                expected << c.shown;
            // The combo lists its entries sorted, so the expected list is sorted too before
            // comparing.
            expected.sort();
            EXPECT_EQ(acd_items(dlg, 2035), expected);
        });
        r.press(vqxw::IDCANCEL);
        acd_play(d, config, {r});
    }
}

TEST(AlarmConditionDialogs, DatabaseAlarmSet)
{
    struct set_case {
        const char *name;
        // Each entry is one toggle of a row. The same variable twice is checked and then cleared,
        // which leaves nothing to create.
        std::vector<QString> checked;
        QString interval;
        std::vector<std::string> names; // of the new alarms; empty: refused
        unsigned box = 0;
    };
    const set_case cases[] = {
        {"three variables, one name taken",
         {"Hala/T", "Piec/Temp", "Piec/P"},
         "2",
         {"Hala_T odst 2 2", "Piec_P odst 2", "Piec_Temp odst 2"}},
        {"nothing checked", {}, "2", {}, vqxw::IDS_ALARMEV_NO_EVENT},
        {"checked and cleared again", {"Hala/T", "Hala/T"}, "2", {}, vqxw::IDS_ALARMEV_NO_EVENT},
        {"interval 25", {"Hala/T"}, "25", {}, vqxw::IDS_ALARMDLG_DB_INTERVAL},
    };
    for (const set_case &c : cases) {
        SCOPED_TRACE(c.name);
        // An alarm called "Hala_T odst 2" already exists, so the set has to name its own "Hala_T
        // odst 2 2". The two other variables get their plain generated names.
        acd_config config("/alarm/action/1\ntype db\nalarm_name \"Hala_T odst 2\"\ndb_name X\ndb_interval 1\n");
        CDialogConfigAlarmEventDBSet d;
        d.m_config = &config.config;
        d.m_variables = acd_vars();
        run r;
        r.look([](vqxw::dialog &dlg) { EXPECT_EQ(dlg.Control<QLineEdit>(2738)->text(), "1"); });
        for (const QString &v : c.checked)
            r.look([v](vqxw::dialog &dlg) { EXPECT_TRUE(static_cast<CDialogConfigAlarmEventDBSet &>(dlg).ToggleVariable(v)); });
        // With 2065 cleared the whole set is created switched off, which is checked below as an
        // empty "off" on each new alarm.
        r.fill(2738, c.interval).check(2065, false).press(3361).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r, acd_add_output("Mail")});
        if (c.names.empty()) {
            EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.box)});
            EXPECT_TRUE(out.added.empty());
            continue;
        }
        ASSERT_EQ(out.result, vqxw::IDOK);
        std::vector<std::string> names;
        for (const cfg_node_t *a : out.added) {
            names.push_back(config.value(a, "alarm_name"));
            EXPECT_EQ(config.value(a, "db_interval"), "2");
            EXPECT_EQ(config.value(a, "off"), "");
            // The output must be stored one level down, as a child of out_cfg; a cfg_id on out_cfg
            // itself would be in the wrong place.
            EXPECT_EQ(cfg_get_value(config.config.Tree(), cfg_find_node(config.config.Tree(), a, "out_cfg"), "cfg_id"),
                      nullptr); // the references are children of out_cfg
            cfg_iter_t it;
            ASSERT_TRUE(cfg_node_children_begin(config.config.Tree(), cfg_find_node(config.config.Tree(), a, "out_cfg"), &it));
            EXPECT_EQ(config.value(static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)), "cfg_id"), "1");
        }
        // The added sections come in the order of their section names, which says nothing about
        // the alarm names, so these are sorted before the comparison.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }
}

// The settings the set's alarms share change on all of them, or on copies; one they differ in
// stays disabled and every alarm keeps its own.
TEST(AlarmConditionDialogs, DatabaseAlarmSetEdit)
{
    // Alarms 1 and 2 refer to the same output from sections 5 and 9, and that alone counts as no
    // difference. Alarm 3 is of another type and is passed in to show that the dialog leaves it
    // alone.
    const std::string alarms = "/alarm/action/1\ntype db\nalarm_name Jeden\ndb_name Hala/T\ndb_interval 4\nvalid 0\n"
                               "/alarm/action/1/out_cfg/5\ncfg_id 1\n"
                               "/alarm/action/2\ntype db\nalarm_name Dwa\ndb_name Piec/P\ndb_interval 4\n"
                               "/alarm/action/2/out_cfg/9\ncfg_id 1\n"
                               "/alarm/action/3\ntype var\nalarm_name Zmienna\nvar_name X\nvar_cond >\nvar_value 1\n"
                               "var_hysteresis 0\n";
    struct edit_case {
        const char *name;
        // Parsed after the alarms, so a second db_interval for alarm 2 replaces the first, and 4
        // becomes 5.
        std::string extra;      // more keys of alarm 2
        bool copy;
        bool warning;           // 1876 shown, the interval edit disabled
        const char *interval_1; // alarm 1's interval afterwards
    };
    const edit_case cases[] = {
        {"same interval: changed on both", "", false, false, "7"},
        {"different intervals: kept", "/alarm/action/2\ndb_interval 5\n", false, true, "4"},
        {"copies", "", true, false, "4"},
        {"copies, different intervals", "/alarm/action/2\ndb_interval 5\n", true, true, "4"},
    };
    for (const edit_case &c : cases) {
        SCOPED_TRACE(c.name);
        acd_config config(alarms + c.extra);
        const std::string before = config.text();
        CDialogConfigAlarmEventDBSetEdit d;
        d.m_config = &config.config;
        d.m_alarms = {config.alarm("1"), config.alarm("2"), config.alarm("3")};
        d.m_copy = c.copy;
        run r;
        r.look([&](vqxw::dialog &dlg) {
            // Asks whether the label is shown relative to the dialog, which holds even if the
            // dialog's own window is not on the screen.
            EXPECT_EQ(dlg.Control<QLabel>(1876)->isVisibleTo(&dlg), c.warning);
            EXPECT_EQ(dlg.Control<QLineEdit>(2738)->isEnabled(), !c.warning);
            EXPECT_EQ(dlg.windowTitle(), c.copy ? vqxw::load_string(vqxw::IDS_ALARMDLG_DB_SET_COPY_CAPTION)
                                                : QStringLiteral("Edycja zestawu alarmów dla zaniku rejestracji do bazy danych"));
        });
        // A differing interval leaves the edit disabled, so there is nothing to type in those
        // cases.
        if (!c.warning)
            r.fill(2738, "7");
        r.check(2974, false).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        ASSERT_EQ(out.result, vqxw::IDOK) << (out.boxes.empty() ? "" : out.boxes[0]);
        EXPECT_EQ(config.value(config.alarm("3"), "type"), "var");
        if (c.copy) {
            // Three alarms were passed but two are copied: the one of type var is left out.
            ASSERT_EQ(out.added.size(), 2u);
            for (const cfg_node_t *a : out.added) {
                EXPECT_EQ(config.value(a, "state_off"), "0");
                EXPECT_EQ(config.value(a, "valid"), "<none>");
                EXPECT_NE(cfg_find_node(config.config.Tree(), a, "out_cfg"), nullptr);
            }
            std::set<std::string> names{config.value(out.added[0], "alarm_name"), config.value(out.added[1], "alarm_name")};
            // Names of copies are generated from each copy's own variable and interval. When the
            // intervals differ, they keep 4 and 5, giving "Hala_T odst 4" and "Piec_P odst 5";
            // otherwise both carry the typed 7.
            const std::string interval_2 = c.extra.empty() ? "4" : "5";
            EXPECT_EQ(names, (std::set<std::string>{"Hala_T odst " + std::string(c.warning ? "4" : "7"),
                                                    "Piec_P odst " + (c.warning ? interval_2 : std::string("7"))}));
            // The originals are unchanged.
            EXPECT_EQ(config.value(config.alarm("1"), "state_off"), "<none>");
            EXPECT_EQ(config.value(config.alarm("1"), "alarm_name"), "Jeden");
            continue;
        }
        EXPECT_TRUE(out.added.empty());
        EXPECT_EQ(config.value(config.alarm("1"), "db_interval"), c.interval_1);
        // With the warning the edit was disabled and alarm 2 keeps its 5; without it the typed 7
        // goes to both alarms.
        EXPECT_EQ(config.value(config.alarm("2"), "db_interval"), c.warning ? "5" : "7");
        for (const char *n : {"1", "2"}) {
            // The end signalling was the same on both alarms, so it could be changed for both even
            // where the intervals differ. The "valid" key of alarm 1 is removed by the same OK.
            EXPECT_EQ(config.value(config.alarm(n), "state_off"), "0");
            EXPECT_EQ(config.value(config.alarm(n), "valid"), "<none>");
        }
        // An edit in place keeps the names, though the interval changed; new names are made for
        // copies alone.
        EXPECT_EQ(config.value(config.alarm("1"), "alarm_name"), "Jeden");
        EXPECT_EQ(cfg_get_value_at(config.config.Tree(), "alarm/action/1/out_cfg/5", "cfg_id"), std::string("1"));
    }
}

// ---- Device alarms --------------------------------------------------------------------------

namespace {

// Each event is an alarm id, a parameter and a text; the id -1 is the loss of communication. Both
// devices share their first two events and differ in the third, so a mix-up between devices shows.
std::vector<alarm_event_device_t> acd_devices()
{
    return {{7, "Suszarnia", {{-1, 0, "Zanik komunikacji"}, {3, 0, "Przekroczenie progu"}, {4, 2, "Awaria czujnika"}}, false},
            {9, "Chłodnia", {{-1, 0, "Zanik komunikacji"}, {3, 0, "Przekroczenie progu"}, {5, 1, "Otwarte drzwi"}}, false}};
}

} // namespace

TEST(AlarmConditionDialogs, DeviceAlarmWritesOrRefuses)
{
    // The box is 0 for an accepted alarm. Id and parameter are the stored values expected for the
    // event picked by its text: "Awaria czujnika" has to give 4 and 2.
    struct device_case {
        const char *name;
        QString device, event, delay;
        unsigned box;
        const char *id, *param;
    };
    const device_case cases[] = {
        {"loss of communication", "Suszarnia", "Zanik komunikacji", "0", 0, "-1", "0"},
        {"an event with its parameter", "Suszarnia", "Awaria czujnika", "30", 0, "4", "2"},
        {"no device", "", "", "0", vqxw::IDS_ALARMDLG_CHOOSE_DEVICE, nullptr, nullptr},
        {"no event", "Suszarnia", "", "0", vqxw::IDS_ALARMDLG_CHOOSE_EVENT, nullptr, nullptr},
        {"empty delay", "Suszarnia", "Zanik komunikacji", "", vqxw::IDS_ALARMEV_VAR_DELAY, nullptr, nullptr},
        {"negative delay", "Suszarnia", "Zanik komunikacji", "-5", vqxw::IDS_ALARMEV_VAR_DELAY, nullptr, nullptr},
        // Chłodnia (9) is not in the configuration: it offers no events.
        {"a device the configuration lacks", "Chłodnia", "Zanik komunikacji", "0", vqxw::IDS_ALARMDLG_CHOOSE_EVENT,
         nullptr, nullptr},
    };
    for (const device_case &c : cases) {
        SCOPED_TRACE(c.name);
        acd_config config;
        CDialogConfigAlarmEventDevice d;
        d.m_config = &config.config;
        d.m_connected = true;
        d.m_devices = acd_devices();
        run r;
        // The device goes first because the events offered depend on it; an event picked earlier
        // would find no entry.
        acd_pick(r, 2055, c.device);
        acd_pick(r, 2036, c.event);
        r.fill(2023, c.delay).fill(2679, "Alarm urządzenia").press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        if (c.box != 0) {
            // Here the refusal comes before a name or an output is looked at, so one box and an
            // untouched alarm list are expected.
            EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.box)});
            EXPECT_TRUE(config.alarms().empty());
            continue;
        }
        ASSERT_EQ(out.result, vqxw::IDOK);
        ASSERT_EQ(out.added.size(), 1u);
        const cfg_node_t *a = out.added[0];
        EXPECT_EQ(config.value(a, "type"), "device");
        EXPECT_EQ(config.value(a, "dev_id"), "7");
        EXPECT_EQ(config.value(a, "dev_alarm_id"), c.id);
        EXPECT_EQ(config.value(a, "dev_alarm_id_param"), c.param);
        EXPECT_EQ(config.value(a, "delay"), c.delay.toStdString());
    }
}

// Without devices to choose a new alarm ends at once; an existing one on a disconnected site
// shows its configured device with the loss of communication alone.
TEST(AlarmConditionDialogs, DeviceAlarmWithoutDeviceObjects)
{
    acd_config config("/alarm/action/2\ntype device\nalarm_name Czujnik\ndev_id 7\ndev_alarm_id 4\n"
                      "dev_alarm_id_param 2\ndelay 15\n");
    // The last field tells whether the dialog gives up before it is shown. No m_devices are set in
    // any case, so the outcome depends on the alarm and the connection.
    struct empty_case {
        const char *name;
        cfg_node_t *alarm;
        bool connected;
        bool ends;
    } cases[] = {
        {"new", nullptr, false, true},
        {"edited, connected", config.alarm("2"), true, true},
        {"edited, disconnected", config.alarm("2"), false, false},
    };
    for (const empty_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = config.text();
        CDialogConfigAlarmEventDevice d;
        d.m_config = &config.config;
        d.m_alarm = c.alarm;
        d.m_connected = c.connected;
        run r;
        // Meant for the disconnected case, where the dialog does open. The stored event 4 is not
        // in the short list, so nothing is selected, and OK asks for an event instead of replacing
        // it with another.
        r.look([&](vqxw::dialog &dlg) {
            EXPECT_EQ(acd_items(dlg, 2055), QStringList({"Suszarnia"}));
            EXPECT_EQ(acd_items(dlg, 2036), QStringList({"Zanik komunikacji"}));
            EXPECT_EQ(dlg.Control<QComboBox>(2036)->currentIndex(), -1);
            EXPECT_EQ(dlg.Control<QLineEdit>(2023)->text(), "15");
        });
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        EXPECT_EQ(out.result, vqxw::IDCANCEL);
        EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.ends ? vqxw::IDS_ALARMDLG_NO_EVENT_DEVICES
                                                                       : vqxw::IDS_ALARMDLG_CHOOSE_EVENT)});
        // Comparing the whole text also catches a changed or removed key, which a look at the
        // section names would miss.
        EXPECT_EQ(config.text(), before);
    }
}

TEST(AlarmConditionDialogs, DeviceAlarmSet)
{
    struct set_case {
        const char *name;
        // The device id and the position of the event in that device's list, not its alarm id. {9,
        // 2} is the third event of device 9 and is stored as "9:5:1".
        std::vector<std::pair<int, size_t>> checked;
        QString delay;
        std::vector<std::string> alarms; // "dev_id:dev_alarm_id:param"; empty: refused
        unsigned box = 0;
    };
    const set_case cases[] = {
        {"three events on each of two devices",
         {{7, 0}, {7, 1}, {7, 2}, {9, 0}, {9, 1}, {9, 2}},
         "10",
         {"7:-1:0", "7:3:0", "7:4:2", "9:-1:0", "9:3:0", "9:5:1"}},
        {"nothing checked", {}, "0", {}, vqxw::IDS_ALARMEV_NO_EVENT},
        {"delay with a letter", {{7, 0}}, "1s", {}, vqxw::IDS_ALARMEV_VAR_DELAY},
    };
    for (const set_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Adds device 9 to the configuration. The single alarm test leaves it out and gets no
        // events for it.
        acd_config config("/device/2\nid 9\nname Chłodnia\ntype ZT681\n");
        CDialogConfigAlarmEventDeviceSet d;
        d.m_config = &config.config;
        d.m_devices = acd_devices();
        run r;
        for (const auto &[device, event] : c.checked)
            r.look([device, event](vqxw::dialog &dlg) {
                EXPECT_TRUE(static_cast<CDialogConfigAlarmEventDeviceSet &>(dlg).ToggleEvent(device, event));
            });
        r.fill(2023, c.delay).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        if (c.alarms.empty()) {
            EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.box)});
            EXPECT_TRUE(out.added.empty());
            continue;
        }
        ASSERT_EQ(out.result, vqxw::IDOK);
        // Fatal, so that a lost or doubled alarm is reported by its count before the sets below
        // are compared.
        ASSERT_EQ(out.added.size(), c.alarms.size());
        // The section names follow the clock, which may turn a second meanwhile: compare as sets.
        std::set<std::string> made, names;
        for (const cfg_node_t *a : out.added) {
            made.insert(config.value(a, "dev_id") + ":" + config.value(a, "dev_alarm_id") + ":" +
                        config.value(a, "dev_alarm_id_param"));
            EXPECT_EQ(config.value(a, "delay"), "10");
            // Collected in a set, so two alarms with the same name would make it smaller than the
            // number of alarms added.
            names.insert(config.value(a, "alarm_name"));
        }
        EXPECT_EQ(made, std::set<std::string>(c.alarms.begin(), c.alarms.end()));
        EXPECT_EQ(names.size(), out.added.size()); // each has a name of its own
    }
}

TEST(AlarmConditionDialogs, DeviceAlarmSetEdit)
{
    const std::string alarms = "/alarm/action/1\ntype device\nalarm_name A\ndev_id 7\ndev_alarm_id -1\ndelay 5\n"
                               "/alarm/action/2\ntype device\nalarm_name B\ndev_id 7\ndev_alarm_id 3\ndelay 5\n";
    // The warning flag covers any setting the two alarms differ in; which control is disabled for
    // it is worked out from extra below.
    struct edit_case {
        const char *name;
        std::string extra;
        bool copy;
        bool warning;
    };
    const edit_case cases[] = {
        {"same delay: changed", "", false, false},
        {"different delays: kept", "/alarm/action/2\ndelay 6\n", false, true},
        {"one switched off: the active box stays", "/alarm/action/2\noff \"\"\n", false, true},
        {"copies", "", true, false},
    };
    for (const edit_case &c : cases) {
        SCOPED_TRACE(c.name);
        acd_config config(alarms + c.extra);
        CDialogConfigAlarmEventDeviceSetEdit d;
        d.m_config = &config.config;
        d.m_alarms = {config.alarm("1"), config.alarm("2")};
        d.m_copy = c.copy;
        // Found from the text of the case. The one with "off" does not count, so there the delay
        // stays enabled and is changed to 60 although the warning is shown.
        const bool delays_differ = c.extra.find("delay") != std::string::npos;
        run r;
        r.look([&](vqxw::dialog &dlg) {
            EXPECT_EQ(dlg.Control<QLabel>(1876)->isVisibleTo(&dlg), c.warning);
            EXPECT_EQ(dlg.Control<QLineEdit>(2023)->isEnabled(), !delays_differ);
            // The active box is disabled if one alarm is switched off and the other is not, since
            // no single state would be right for both.
            EXPECT_EQ(dlg.Control<QCheckBox>(2065)->isEnabled(), c.extra.find("off") == std::string::npos);
        });
        if (!delays_differ)
            r.fill(2023, "60");
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const acd_outcome out = acd_play(d, config, {r});
        ASSERT_EQ(out.result, vqxw::IDOK);
        if (c.copy) {
            ASSERT_EQ(out.added.size(), 2u);
            for (const cfg_node_t *a : out.added) {
                EXPECT_EQ(config.value(a, "delay"), "60");
                // Copies may not share a name with the alarms they were made from, so both names
                // get replaced.
                EXPECT_NE(config.value(a, "alarm_name"), "A");
                EXPECT_NE(config.value(a, "alarm_name"), "B");
            }
            EXPECT_EQ(config.value(config.alarm("1"), "delay"), "5");
            continue;
        }
        EXPECT_TRUE(out.added.empty());
        EXPECT_EQ(config.value(config.alarm("1"), "delay"), delays_differ ? "5" : "60");
        EXPECT_EQ(config.value(config.alarm("2"), "delay"), delays_differ ? "6" : "60");
        // Alarm 2 keeps its own state: still switched off in the third case, and without the key
        // in the others.
        EXPECT_EQ(config.value(config.alarm("2"), "off"), c.extra.find("off") != std::string::npos ? "" : "<none>");
        EXPECT_EQ(config.value(config.alarm("1"), "alarm_name"), "A");
    }
}

// The alarm lists reach every kind's dialogs through the slots.
TEST(AlarmConditionDialogs, RegisteredByKind)
{
    // All five kinds must have a dialog for a single alarm. The dialogs for creating and editing a
    // set are expected for "db" and "device" and must be absent for the other three.
    for (const char *kind : {"db", "device", "general", "log", "periodical_report"}) {
        SCOPED_TRACE(kind);
        const alarm_event_kind_t *row = AlarmEventFindKind(kind);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(static_cast<bool>(row->single));
        const bool sets = std::string(kind) == "db" || std::string(kind) == "device";
        EXPECT_EQ(static_cast<bool>(row->set), sets);
        EXPECT_EQ(static_cast<bool>(row->set_edit), sets);
    }
    acd_config config;
    // No alarm is named in the request, so a new one is made. A global alarm can be saved
    // untouched, because its events and its name have defaults, so one OK is enough.
    alarm_event_request_t request;
    request.kind = "general";
    request.config = &config.config;
    vqxw::dialog_script script{run().press(vqxw::IDOK)};
    EXPECT_EQ(alarm_event_dialog(nullptr, request), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 1u);
    // Shows that the kind in the request led to the right dialog, not just to one that accepts OK.
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigAlarmEventGeneral::IDD);
    EXPECT_EQ(config.alarms().size(), 1u);
}

// A condition the record refuses to write (a variable name of 512 characters or more, with
// its warning) is handled as a refused name: the section made by this OK goes again and the
// dialog stays open.
TEST(AlarmConditionDialogs, RefusedRecordLeavesNoSection)
{
    // 600 characters are above the limit, while the other inputs are valid, so the record is what
    // refuses and not an earlier check.
    const QString long_name = QString(600, QLatin1Char('v'));
    for (const char *kind : {"db", "log"}) {
        SCOPED_TRACE(kind);
        acd_config config;
        run r;
        acd_pick(r, 2035, long_name);
        if (std::string(kind) == "log")
            acd_pick(r, 2039, ">");
        r.fill(2040, "3").fill(2679, "Długa").press(vqxw::IDOK).press(vqxw::IDCANCEL);
        acd_outcome out;
        if (std::string(kind) == "db") {
            CDialogConfigAlarmEventDB d;
            d.m_config = &config.config;
            d.m_variables = {{long_name, long_name}};
            out = acd_play(d, config, {r});
        } else {
            CDialogConfigAlarmEventLog d;
            d.m_config = &config.config;
            d.m_variables = {{long_name, long_name}};
            out = acd_play(d, config, {r});
        }
        EXPECT_EQ(out.result, vqxw::IDCANCEL);
        ASSERT_EQ(out.shown.size(), 1u);
        // Counts the OK that left the dialog open. Together with a single dialog shown, it proves
        // that the refusal did not close and reopen it.
        EXPECT_EQ(out.shown[0].refused, 1);
        ASSERT_EQ(out.boxes.size(), 1u);
        // rfind from position 0 tests the beginning of the message alone, so what follows the last
        // line break is left open.
        EXPECT_EQ(out.boxes[0].rfind("Błąd zapisu do pliku konfiguracyjnego.\nPodana wartość jest zbyt długa:\n", 0), 0u)
            << out.boxes[0];
        EXPECT_TRUE(config.alarms().empty());
    }
}

// An edited device alarm opens on its device, event, delay and boxes, and keeps them on OK.
TEST(AlarmConditionDialogs, DeviceAlarmOpensOnItsEvent)
{
    // Each setting differs from what a new alarm would have, so a control left at its default
    // would be noticed.
    acd_config config("/alarm/action/2\ntype device\nalarm_name Czujnik\ndev_id 7\ndev_alarm_id 4\n"
                      "dev_alarm_id_param 2\ndelay 15\nstate_on 0\noff \"\"\nvalid 1\n");
    CDialogConfigAlarmEventDevice d;
    d.m_config = &config.config;
    d.m_alarm = config.alarm("2");
    d.m_connected = true;
    d.m_devices = acd_devices();
    run r;
    r.look([](vqxw::dialog &dlg) {
        // The devices appear in the order of m_devices and are not sorted. "Chłodnia" is listed
        // even though the configuration lacks it.
        EXPECT_EQ(acd_items(dlg, 2055), QStringList({"Suszarnia", "Chłodnia"}));
        EXPECT_EQ(dlg.Control<QComboBox>(2055)->currentText(), "Suszarnia");
        EXPECT_EQ(acd_items(dlg, 2036), QStringList({"Zanik komunikacji", "Przekroczenie progu", "Awaria czujnika"}));
        EXPECT_EQ(dlg.Control<QComboBox>(2036)->currentText(), "Awaria czujnika");
        EXPECT_TRUE(dlg.Control<QComboBox>(2036)->isEnabled());
        EXPECT_EQ(dlg.Control<QLineEdit>(2023)->text(), "15");
        EXPECT_FALSE(dlg.Control<QCheckBox>(2973)->isChecked());
        EXPECT_FALSE(dlg.Control<QCheckBox>(2065)->isChecked());
        EXPECT_EQ(dlg.Control<QLineEdit>(2679)->text(), "Czujnik");
    });
    r.press(vqxw::IDOK);
    const std::string before = config.text();
    ASSERT_EQ(acd_play(d, config, {r}).result, vqxw::IDOK);
    const cfg_node_t *a = config.alarm("2");
    // Both parts of the event are checked, since the same alarm id with another parameter would be
    // a different event.
    EXPECT_EQ(config.value(a, "dev_alarm_id"), "4");
    EXPECT_EQ(config.value(a, "dev_alarm_id_param"), "2");
    EXPECT_EQ(config.value(a, "state_on"), "0");
    EXPECT_EQ(config.value(a, "off"), "");
    EXPECT_EQ(config.value(a, "valid"), "<none>");
}

// The set dialogs' filters hide the rows whose texts lack the typed text, in any case.
TEST(AlarmConditionDialogs, SetFiltersHideRows)
{
    // The counts for devices include the device rows. Without a filter that is 2 devices and 6
    // events, 8 in all; "progu" keeps one event on each device and the two device rows above them,
    // which makes 4.
    struct filter_case {
        const char *filter;
        int db_rows;     // of three variables
        int device_rows; // two devices, each with its three events (expanded)
    } cases[] = {
        {"", 3, 8},
        {"  PIECA ", 1, 0},
        {"progu", 0, 4},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(c.filter);
        acd_config config;
        // -1 cannot be a row count, so a callback that did not run would fail the test even where
        // 0 is expected.
        int db_rows = -1, device_rows = -1;
        {
            CDialogConfigAlarmEventDBSet d;
            d.m_config = &config.config;
            d.m_variables = acd_vars();
            run r;
            // look comes after the fill, so it counts the rows once the filter has been applied. "
            // PIECA " has to be trimmed and matched in any case to find "Temperatura pieca".
            r.fill(3020, c.filter).look([&](vqxw::dialog &dlg) {
                // A flat list marks the rows it hides.
                auto *list = dlg.Control<CReportCtrl>(CDialogConfigAlarmEventDBSet::IDC_VARIABLES);
                db_rows = 0;
                // A hidden variable is still an item of the list, so the items are counted by
                // their RCIS_FILTERED flag; GetItemCount alone would give 3 for any filter.
                for (int i = 0; i < list->GetItemCount(); ++i)
                    db_rows += (list->GetItemStruct(i)->state & RCIS_FILTERED) == 0 ? 1 : 0;
            });
            r.press(vqxw::IDCANCEL);
            acd_play(d, config, {r});
        }
        {
            CDialogConfigAlarmEventDeviceSet d;
            d.m_config = &config.config;
            d.m_devices = acd_devices();
            run r;
            r.fill(3020, c.filter).look([&](vqxw::dialog &dlg) {
                // The events form a tree, where the row count already leaves out what the filter
                // hides, so no flag has to be read.
                device_rows = dlg.Control<CReportCtrl>(CDialogConfigAlarmEventDeviceSet::IDC_EVENTS)->GetRowCount();
            });
            r.press(vqxw::IDCANCEL);
            acd_play(d, config, {r});
        }
        EXPECT_EQ(db_rows, c.db_rows);
        EXPECT_EQ(device_rows, c.device_rows);
    }
}
