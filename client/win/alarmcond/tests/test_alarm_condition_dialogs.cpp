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

struct acd_config {
    explicit acd_config(const std::string &extra = {})
    {
        EXPECT_EQ(cfg_parse_text(config.Tree(), (std::string(acd_base) + extra).c_str()), 0) << extra;
    }
    cfg_node_t *alarm(const char *name) { return cfg_find_node(config.Tree(), nullptr, (std::string("alarm/action/") + name).c_str()); }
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
        char *t = nullptr;
        cfg_to_text(config.Tree(), &t);
        std::string out = t != nullptr ? t : "";
        std::free(t);
        return out;
    }
    CSiteConfig config;
};

struct acd_outcome {
    int result = -1;
    std::vector<std::string> boxes;
    std::vector<cfg_node_t *> added; // the new alarm sections, by name
    std::vector<vqxw::dialog_script::shown> shown;
};

// Runs dialog with the runs (the first is its own; further ones answer the dialogs it opens),
// the boxes answered with OK.
template <class D> acd_outcome acd_play(D &dialog, acd_config &c, std::vector<run> runs)
{
    acd_outcome out;
    const std::set<std::string> before = c.alarms();
    {
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDOK, vqxw::IDOK});
        vqxw::dialog_script script;
        for (run &r : runs)
            script.push(std::move(r));
        out.result = dialog.DoModal();
        out.shown = script.dialogs();
        for (const auto &b : boxes.boxes())
            out.boxes.push_back(b.text.toStdString());
    }
    for (const std::string &name : c.alarms())
        if (before.count(name) == 0)
            out.added.push_back(c.alarm(name.c_str()));
    return out;
}

std::string acd_text(unsigned id) { return vqxw::load_string(id).toStdString(); }

// Selects the combo entry showing text (-1 for none).
run &acd_pick(run &r, unsigned combo, const QString &text)
{
    return r.look([combo, text](vqxw::dialog &d) {
        auto *box = d.Control<QComboBox>(combo);
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text));
    });
}

// The texts a combo shows.
QStringList acd_items(vqxw::dialog &d, unsigned combo)
{
    QStringList out;
    auto *box = d.Control<QComboBox>(combo);
    for (int i = 0; box != nullptr && i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The run of the output choice that adds output name without own settings.
run acd_add_output(const QString &name)
{
    run r;
    acd_pick(r, 3362, name);
    r.check(3363, false).press(vqxw::IDOK);
    return r;
}

std::vector<alarm_event_var_t> acd_vars()
{
    return {{"Hala/T", "Hala/T"}, {"Piec/Temp", "Temperatura pieca"}, {"Piec/P", "Ciśnienie"}};
}

} // namespace

// ---- Logged-value alarm ----------------------------------------------------------------------

TEST(AlarmConditionDialogs, LogAlarmWritesOrRefuses)
{
    struct log_case {
        const char *name;
        QString var, cond, threshold, alarm_name;
        std::vector<std::string> boxes;
        const char *log_value; // null: refused, no section
    };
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
        d.m_config = &config.config;
        d.m_variables = acd_vars();
        run r;
        acd_pick(r, 2035, c.var);
        acd_pick(r, 2039, c.cond);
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
    acd_config config("/alarm/action/5\ntype log\nalarm_name Rejestr\nlog_name Stara/X\nlog_cond <=\n"
                      "log_value 7\noff \"\"\nvalid 1\n/alarm/action/5/out_cfg/1\ncfg_id 1\n");
    CDialogConfigAlarmEventLog d;
    d.m_config = &config.config;
    d.m_alarm = config.alarm("5");
    d.m_variables = acd_vars();
    QStringList all, filtered;
    run r;
    r.look([&](vqxw::dialog &dlg) {
        all = acd_items(dlg, 2035);
        EXPECT_EQ(dlg.Control<QComboBox>(2035)->currentText(), "Stara/X");
        EXPECT_EQ(dlg.Control<QComboBox>(2039)->currentText(), "<=");
        EXPECT_EQ(dlg.Control<QLineEdit>(2040)->text(), "7");
        EXPECT_EQ(dlg.Control<QLineEdit>(2679)->text(), "Rejestr");
        EXPECT_FALSE(dlg.Control<QCheckBox>(2065)->isChecked());
    });
    r.fill(3020, " temp").look([&](vqxw::dialog &dlg) { filtered = acd_items(dlg, 2035); });
    r.press(vqxw::IDOK);
    const acd_outcome out = acd_play(d, config, {r});
    EXPECT_EQ(all, QStringList({"Ciśnienie", "Hala/T", "Stara/X", "Temperatura pieca"}));
    EXPECT_EQ(filtered, QStringList({"Stara/X", "Temperatura pieca"}));
    ASSERT_EQ(out.result, vqxw::IDOK);
    const cfg_node_t *a = config.alarm("5");
    EXPECT_EQ(config.value(a, "off"), "");
    EXPECT_EQ(config.value(a, "valid"), "<none>");
    EXPECT_EQ(config.value(a, "log_name"), "Stara/X");
    EXPECT_EQ(cfg_get_value_at(config.config.Tree(), "alarm/action/5/out_cfg/1", "cfg_id"), std::string("1"));
}

// ---- Global alarm ---------------------------------------------------------------------------

TEST(AlarmConditionDialogs, GlobalAlarmExceptions)
{
    struct general_case {
        const char *name;
        const char *existing; // keys of alarm/action/9; null: a new alarm
        std::function<void(run &)> steps;
        const char *exceptions; // null: refused
        const char *alarm_name;
    };
    auto toggle = [](int kind) {
        return [kind](vqxw::dialog &d) { EXPECT_TRUE(static_cast<CDialogConfigAlarmEventGeneral &>(d).ToggleEvent(kind)); };
    };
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
        ASSERT_EQ(out.added.size(), 1u);
        const cfg_node_t *a = out.added[0];
        EXPECT_EQ(config.value(a, "type"), "general");
        EXPECT_EQ(config.value(a, "general_exceptions"), c.exceptions);
        EXPECT_EQ(config.value(a, "state_on"), "1");
        EXPECT_EQ(config.value(a, "state_off"), "1");
        EXPECT_EQ(config.value(a, "off"), "<none>");
        EXPECT_EQ(config.value(a, "alarm_name"), c.alarm_name);
    }
}

// Stored exceptions clear their rows; kinds without a row leave the box on and are dropped.
TEST(AlarmConditionDialogs, GlobalAlarmOpensOnItsExceptions)
{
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
            EXPECT_EQ(g.IsEventChecked(32), std::string(c.exceptions).find("32:") == std::string::npos);
        });
        r.press(vqxw::IDOK);
        const acd_outcome out = acd_play(d, config, {r});
        ASSERT_EQ(out.result, vqxw::IDOK);
        EXPECT_EQ(config.value(config.alarm("9"), "general_exceptions"), c.saved);
        EXPECT_EQ(config.value(config.alarm("9"), "state_off"), "0");
    }
}

// ---- Periodical report ----------------------------------------------------------------------

TEST(AlarmConditionDialogs, PeriodicalReportPeriodPartsAndAttachment)
{
    struct report_case {
        const char *name;
        std::function<void(run &)> steps;
        std::vector<std::string> expect; // "key=value" of the new report; empty: refused
        unsigned box = 0;
    };
    auto time = [](int h, int m) {
        return [h, m](vqxw::dialog &d) { d.Control<QTimeEdit>(3479)->setTime(QTime(h, m)); };
    };
    auto part = [](int p) {
        return [p](vqxw::dialog &d) {
            EXPECT_TRUE(static_cast<CDialogConfigAlarmEventPeriodicalReport &>(d).TogglePart(p));
        };
    };
    auto interval = [](const char *text) {
        return [text](run &r) { r.check(3694, true).fill(2040, text); };
    };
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
        d.m_devices = {{7, "Suszarnia", {}, true}, {8, "Stary", {}, false}};
        run r;
        r.look([](vqxw::dialog &dlg) {
            EXPECT_EQ(acd_items(dlg, 3678), QStringList({"Arkusz", "Urządzenie: Suszarnia"}));
            EXPECT_EQ(dlg.Control<QTimeEdit>(3479)->time(), QTime(9, 0));
            EXPECT_TRUE(dlg.Control<QRadioButton>(3695)->isChecked());
            EXPECT_EQ(dlg.Control<QComboBox>(3679)->currentIndex(), -1);
        });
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
        const cfg_node_t *refs = cfg_find_node(config.config.Tree(), a, "out_cfg");
        ASSERT_NE(refs, nullptr);
    }
}

// A report needs an output and a name; neither refusal leaves the new section.
TEST(AlarmConditionDialogs, PeriodicalReportRefusalsLeaveNoSection)
{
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
        std::vector<run> runs{r};
        if (c.output)
            runs.push_back(acd_add_output("Mail"));
        const acd_outcome out = acd_play(d, config, runs);
        EXPECT_EQ(out.result, vqxw::IDCANCEL);
        EXPECT_EQ(out.boxes, std::vector<std::string>{acd_text(c.box)});
        EXPECT_TRUE(config.alarms().empty());
    }
}

// An existing report opens on its period, mode, sheet and parts.
TEST(AlarmConditionDialogs, PeriodicalReportOpensOnItsSettings)
{
    acd_config config("/sheet/1\nid 44\nname Arkusz\n"
                      "/alarm/action/3\ntype periodical_report\nalarm_name R\nperiodical_report_time_hour 7\n"
                      "periodical_report_time_min 5\nperiodical_report_time_mode 1\nperiodical_report_sheet_id 44\n"
                      "periodical_report_parts 1:\n/alarm/action/3/out_cfg/1\ncfg_id 1\n"
                      "/alarm/action/4\ntype periodical_report\nalarm_name S\nperiodical_report_interval 6\n"
                      "off \"\"\n/alarm/action/4/out_cfg/1\ncfg_id 1\n");
    {
        CDialogConfigAlarmEventPeriodicalReport d;
        d.m_config = &config.config;
        d.m_alarm = config.alarm("3");
        run r;
        r.look([](vqxw::dialog &dlg) {
            EXPECT_EQ(dlg.Control<QTimeEdit>(3479)->time(), QTime(7, 5));
            EXPECT_TRUE(dlg.Control<QRadioButton>(3695)->isChecked());
            EXPECT_FALSE(dlg.Control<QLineEdit>(2040)->isEnabled());
            EXPECT_EQ(dlg.Control<QComboBox>(3679)->currentText(), "pierwszego dnia miesiąca");
            EXPECT_EQ(dlg.Control<QComboBox>(3678)->currentText(), "Arkusz");
            EXPECT_TRUE(dlg.Control<QCheckBox>(2067)->isChecked());
            EXPECT_FALSE(dlg.Control<QCheckBox>(2066)->isChecked());
            EXPECT_TRUE(dlg.Control<QCheckBox>(2065)->isChecked());
        });
        r.press(vqxw::IDOK);
        EXPECT_EQ(acd_play(d, config, {r}).result, vqxw::IDOK);
        EXPECT_EQ(config.value(config.alarm("3"), "periodical_report_parts"), "1:");
        EXPECT_EQ(config.value(config.alarm("3"), "periodical_report_time_mode"), "1");
    }
    CDialogConfigAlarmEventPeriodicalReport d;
    d.m_config = &config.config;
    d.m_alarm = config.alarm("4");
    run r;
    r.look([](vqxw::dialog &dlg) {
        EXPECT_TRUE(dlg.Control<QRadioButton>(3694)->isChecked());
        EXPECT_EQ(dlg.Control<QLineEdit>(2040)->text(), "6");
        EXPECT_FALSE(dlg.Control<QComboBox>(3679)->isEnabled());
        EXPECT_FALSE(dlg.Control<QCheckBox>(2065)->isChecked());
        EXPECT_TRUE(dlg.Control<QCheckBox>(2066)->isChecked());
    });
    r.press(vqxw::IDOK);
    EXPECT_EQ(acd_play(d, config, {r}).result, vqxw::IDOK);
    EXPECT_EQ(config.value(config.alarm("4"), "periodical_report_interval"), "6");
    EXPECT_EQ(config.value(config.alarm("4"), "off"), "");
}
