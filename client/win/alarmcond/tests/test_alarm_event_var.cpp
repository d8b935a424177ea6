// The variable alarm dialogs offscreen over configuration texts, run through dialog_script: the
// dialog of one alarm (its checks in order, what it stores, a refused record or name leaving no
// section), the outputs list and its texts (own settings, references without an output, adding
// and editing through the output choice), the generated names, the new-set dialog (ticked
// variables, the variables it never offers) and the set-edit dialog with the copy flag off and
// on (differing settings left alone); the shared part's settings texts; the table of dialogs
// by kind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event_dialogs.h"
#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_kinds.h"
#include "alarmcond/alarm_event_var.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using keys_t = std::vector<std::string>;

// Outputs 1 "Mail" (e-mail), 2 "Syrena" (ZT416), 3 "Gong" (sound); alarm 1 "Temp" (var, T1 > 30,
// with a reference without output id, one with own e-mail settings and one to the relay),
// alarm 2 "Piec" (var, switched off, "valid" set).
const char alarmevt_text[] =
    "/alarm/out/10\nid 1\nname Mail\ntype email\n"
    "/alarm/out/11\nid 2\nname Syrena\ntype ZT416\n"
    "/alarm/out/12\nid 3\nname Gong\ntype sound\n"
    "/alarm/action/1\ntype var\nalarm_name Temp\nvar_name T1\nvar_cond >\nvar_value 30\n"
    "var_hysteresis 0\ndelay 75\nstate_off 0\nvar_cond_desc_enable 1\nvar_cond_desc \"za ciepło\"\n"
    "/alarm/action/1/out_cfg/5\ncfg_id 0\n"
    "/alarm/action/1/out_cfg/6\ncfg_id 1\nemail_subject Uwaga\nrepeat 5\n"
    "/alarm/action/1/out_cfg/7\ncfg_id 2\n"
    "/alarm/action/2\ntype var\nalarm_name Piec\nvar_name T2\nvar_cond <\nvar_value 5\n"
    "var_hysteresis 0.0\noff \"\"\nvalid 1\n";

struct alarmevt_config {
    explicit alarmevt_config(const char *text = alarmevt_text) { EXPECT_EQ(cfg_parse_text(config.Tree(), text), 0); }
    cfg_node_t *alarm(const std::string &number)
    {
        return cfg_find_node(config.Tree(), nullptr, ("alarm/action/" + number).c_str());
    }
    std::set<std::string> alarms() const
    {
        std::set<std::string> out;
        cfg_iter_t it;
        if (cfg_children_begin(config.Tree(), "alarm/action", &it))
            while (const char *name = cfg_iter_next(&it))
                out.insert(name);
        return out;
    }
    // The alarms added since before.
    std::vector<std::string> added(const std::set<std::string> &before) const
    {
        std::vector<std::string> out;
        for (const std::string &n : alarms())
            if (before.count(n) == 0)
                out.push_back(n);
        return out;
    }
    // The alarm's values as "key=value", in key order, then its references as
    // "out_cfg/<n>: key=value ...".
    keys_t keys(const std::string &number)
    {
        keys_t out;
        const cfg_node_t *tree = config.Tree();
        const cfg_node_t *node = alarm(number);
        if (node == nullptr)
            return out;
        cfg_iter_t it;
        if (cfg_node_values_begin(tree, node, &it))
            while (const char *v = cfg_iter_next(&it))
                out.push_back(std::string(cfg_iter_key(&it)) + "=" + v);
        return out;
    }
    keys_t references(const std::string &number)
    {
        keys_t out;
        const cfg_node_t *tree = config.Tree();
        const cfg_node_t *refs = cfg_find_node(tree, alarm(number), "out_cfg");
        cfg_iter_t it;
        if (refs != nullptr && cfg_node_children_begin(tree, refs, &it))
            while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                std::string row;
                cfg_iter_t values;
                if (cfg_node_values_begin(tree, r, &values))
                    while (const char *v = cfg_iter_next(&values))
                        row += (row.empty() ? "" : " ") + std::string(cfg_iter_key(&values)) + "=" + v;
                out.push_back(row);
            }
        return out;
    }
    CSiteConfig config;
};

// A step choosing the entry text of the drop-down id.
std::function<void(vqxw::dialog &)> alarmevt_choose(unsigned id, const char *text)
{
    return [id, text](vqxw::dialog &d) {
        auto *combo = d.Control<QComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
    };
}

// The texts of a list's rows, column by column, in list order.
std::vector<keys_t> alarmevt_rows(const CReportCtrl *list)
{
    std::vector<keys_t> rows;
    for (int row = 0; list != nullptr && row < list->GetRowCount(); ++row) {
        const int item = list->GetItemFromRow(row);
        keys_t cells;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            cells.push_back(list->GetItemText(item, c));
        rows.push_back(cells);
    }
    return rows;
}

CReportCtrl *alarmevt_list(vqxw::dialog &d, unsigned id) { return d.Control<CReportCtrl>(id); }

// Selects the row of the outputs list whose first column reads text.
std::function<void(vqxw::dialog &)> alarmevt_select_output(const char *text)
{
    return [text](vqxw::dialog &d) {
        CReportCtrl *list = alarmevt_list(d, CAlarmEventHelper::IDC_OUTPUTS);
        ASSERT_NE(list, nullptr);
        list->ClearSelection();
        for (int row = 0; row < list->GetRowCount(); ++row)
            if (list->GetItemText(list->GetItemFromRow(row), 0) == text)
                list->SelectItems(row, row, true, true, false, true);
    };
}

struct alarmevt_outcome {
    int result = 0;
    keys_t boxes;
    std::vector<vqxw::dialog_script::shown> shown;
};

std::string alarmevt_string(unsigned id) { return vqxw::load_string(id).toStdString(); }

// Runs the dialog of kind "var" through the slot the alarm lists open, with runs (the first
// for that dialog, the others for the dialogs it opens).
alarmevt_outcome alarmevt_play(alarmevt_config &c, const char *number, const QString &preset,
                               std::vector<run> runs, const std::function<int(alarm_event_request_t &)> &open = {})
{
    alarmevt_outcome out;
    // The folder's dialogs, whatever another test left in the slots.
    AlarmEventRegisterKind(AlarmEventVarKind());
    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script script;
        for (run &r : runs)
            script.push(std::move(r));
        alarm_event_request_t request;
        request.kind = "var";
        request.config = &c.config;
        request.alarm = number != nullptr ? c.alarm(number) : nullptr;
        request.preset = preset;
        out.result = open ? open(request) : alarm_event_dialog(nullptr, request);
        out.shown = script.dialogs();
    }
    for (const auto &b : boxes.boxes())
        out.boxes.push_back(b.text.toStdString());
    return out;
}

// The condition a new alarm needs to pass the checks.
run &alarmevt_condition(run &r, const char *cond, const char *value, const char *hysteresis, const char *delay)
{
    if (cond != nullptr)
        r.look(alarmevt_choose(2039, cond));
    return r.fill(2040, QString::fromUtf8(value)).fill(2042, QString::fromUtf8(hysteresis)).fill(2023, QString::fromUtf8(delay));
}

} // namespace

TEST(AlarmEventVarDialog, ChecksInOrderAndNewAlarmsStored)
{
    struct var_case {
        const char *name;
        QString preset;
        std::function<void(run &)> steps;
        unsigned box;  // the refusal, 0 for none
        keys_t keys;   // the new alarm's values (refused: no new section)
    };
    const var_case cases[] = {
        {"threshold comma becomes a dot; the name is generated", "T1",
         [](run &r) { alarmevt_condition(r, ">", "1,5", "0.5", "10"); }, 0,
         {"alarm_name=T1_w_1.5_t_10", "delay=10", "state_off=1", "state_on=1", "type=var", "var_cond=>",
          "var_cond_desc=", "var_cond_desc_enable=0", "var_hysteresis=0.5", "var_name=T1", "var_value=1.5",
          "var_write_db=0"}},
        {"typed name, switched off, database and description", "T9",
         [](run &r) {
             alarmevt_condition(r, "<=", "-2", "0", "0")
                 .fill(2679, "  Mróz  ")
                 .check(2065, false)
                 .check(3128, true)
                 .check(2975, true)
                 .fill(2680, "  zimno ")
                 .check(2974, false);
         },
         0,
         {"alarm_name=Mróz", "delay=0", "off=", "state_off=0", "state_on=1", "type=var", "var_cond=<=",
          "var_cond_desc=zimno", "var_cond_desc_enable=1", "var_hysteresis=0", "var_name=T9", "var_value=-2",
          "var_write_db=1"}},
        {"no variable", "", [](run &r) { alarmevt_condition(r, ">", "1", "0", "0"); }, vqxw::IDS_ALARMEV_VAR_CHOOSE, {}},
        {"no condition", "T1", [](run &r) { alarmevt_condition(r, nullptr, "1", "0", "0"); }, vqxw::IDS_ALARMEV_VAR_COND, {}},
        {"threshold not a number", "T1", [](run &r) { alarmevt_condition(r, ">", "abc", "0", "0"); },
         vqxw::IDS_ALARMEV_VAR_VALUE, {}},
        {"threshold empty", "T1", [](run &r) { alarmevt_condition(r, ">", "", "0", "0"); }, vqxw::IDS_ALARMEV_VAR_VALUE, {}},
        {"threshold with a tail", "T1", [](run &r) { alarmevt_condition(r, ">", "1.5x", "0", "0"); },
         vqxw::IDS_ALARMEV_VAR_VALUE, {}},
        {"threshold not finite", "T1", [](run &r) { alarmevt_condition(r, ">", "inf", "0", "0"); },
         vqxw::IDS_ALARMEV_VAR_VALUE, {}},
        {"delay with a unit", "T1", [](run &r) { alarmevt_condition(r, ">", "1", "0", "10s"); }, vqxw::IDS_ALARMEV_VAR_DELAY, {}},
        {"delay empty", "T1", [](run &r) { alarmevt_condition(r, ">", "1", "0", ""); }, vqxw::IDS_ALARMEV_VAR_DELAY, {}},
        {"delay negative", "T1", [](run &r) { alarmevt_condition(r, ">", "1", "0", "-1"); }, vqxw::IDS_ALARMEV_VAR_DELAY, {}},
        {"delay beyond the integer range", "T1", [](run &r) { alarmevt_condition(r, ">", "1", "0", "2147483648"); },
         vqxw::IDS_ALARMEV_VAR_DELAY, {}},
        {"hysteresis with a comma", "T1", [](run &r) { alarmevt_condition(r, ">", "1", "0,5", "0"); },
         vqxw::IDS_ALARMEV_VAR_HYSTERESIS, {}},
        {"hysteresis empty", "T1", [](run &r) { alarmevt_condition(r, ">", "1", "", "0"); }, vqxw::IDS_ALARMEV_VAR_HYSTERESIS, {}},
        {"no signalling", "T1",
         [](run &r) { alarmevt_condition(r, ">", "1", "0", "0").check(2973, false).check(2974, false); },
         vqxw::IDS_ALARMEV_NO_STATE, {}},
        {"threshold checked before the delay", "T1", [](run &r) { alarmevt_condition(r, ">", "x", "y", "z"); },
         vqxw::IDS_ALARMEV_VAR_VALUE, {}},
    };
    for (const var_case &k : cases) {
        SCOPED_TRACE(k.name);
        alarmevt_config c;
        const std::set<std::string> before = c.alarms();
        run r;
        k.steps(r);
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const alarmevt_outcome out = alarmevt_play(c, nullptr, k.preset, {r});
        const std::vector<std::string> added = c.added(before);
        if (k.box != 0) {
            EXPECT_EQ(out.result, vqxw::IDCANCEL);
            ASSERT_EQ(out.boxes.size(), 1u);
            EXPECT_EQ(out.boxes[0], alarmevt_string(k.box));
            EXPECT_TRUE(added.empty());
            continue;
        }
        EXPECT_EQ(out.result, vqxw::IDOK);
        EXPECT_TRUE(out.boxes.empty()) << (out.boxes.empty() ? "" : out.boxes[0]);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(c.keys(added[0]), k.keys);
        EXPECT_TRUE(c.references(added[0]).empty());
    }
}

TEST(AlarmEventVarDialog, RefusedRecordOrNameLeavesNoSection)
{
    struct refused_case {
        const char *name;
        std::function<void(run &)> steps;
        std::string box;
    };
    const std::string long_text(600, 'x');
    const refused_case cases[] = {
        // The description goes over the value limit: the record's save is refused.
        {"record refused", [&](run &r) { r.check(2975, true).fill(2680, QString::fromStdString(long_text)); },
         vqxw::format_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG, long_text).toStdString()},
        {"name taken by another alarm", [](run &r) { r.fill(2679, "Piec"); }, ""},
        {"name with a forbidden character", [](run &r) { r.fill(2679, "a:b"); }, ""},
    };
    for (const refused_case &k : cases) {
        SCOPED_TRACE(k.name);
        alarmevt_config c;
        const std::set<std::string> before = c.alarms();
        run r;
        alarmevt_condition(r, ">", "1", "0", "0");
        k.steps(r);
        r.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        const alarmevt_outcome out = alarmevt_play(c, nullptr, "T1", {r});
        EXPECT_EQ(out.result, vqxw::IDCANCEL);
        ASSERT_EQ(out.shown.size(), 1u);
        EXPECT_EQ(out.shown[0].refused, 1); // OK left the dialog open
        ASSERT_EQ(out.boxes.size(), 1u);
        if (!k.box.empty()) {
            EXPECT_EQ(out.boxes[0], k.box);
        }
        EXPECT_TRUE(c.added(before).empty());
    }
}

TEST(AlarmEventVarDialog, EditingShowsAndStoresTheAlarm)
{
    alarmevt_config c;
    QStringList shown;
    QString outputs_place;
    std::vector<keys_t> rows;
    run r;
    r.look([&](vqxw::dialog &d) {
        for (unsigned id : {2035u, 2039u})
            shown << d.Control<QComboBox>(id)->currentText();
        for (unsigned id : {2040u, 2042u, 2023u, 2679u, 2680u})
            shown << d.Control<QLineEdit>(id)->text();
        for (unsigned id : {2065u, 2973u, 2974u, 2975u, 3128u})
            shown << (d.Control<QCheckBox>(id)->isChecked() ? "1" : "0");
        shown << (d.Control<QLineEdit>(2680)->isEnabled() ? "edit on" : "edit off");
        rows = alarmevt_rows(alarmevt_list(d, CAlarmEventHelper::IDC_OUTPUTS));
        outputs_place = d.Control<QLabel>(2685)->isVisible() ? "shown" : "hidden";
    });
    // The description box cleared: its text goes too; active box cleared: "off".
    r.check(2975, false).check(2065, false).fill(2040, "31,5").press(vqxw::IDOK);
    const alarmevt_outcome out = alarmevt_play(c, "1", "ignored", {r});
    EXPECT_EQ(out.result, vqxw::IDOK);
    EXPECT_EQ(shown, (QStringList{"T1", ">", "30", "0", "75", "Temp", "za ciepło", "1", "1", "0", "1", "0", "edit on"}));
    // The reference without an output id is not listed; own settings show in column 1.
    const std::vector<keys_t> expected_rows = {{"Mail", "temat: Uwaga, powtarzanie co 5 min."}, {"Syrena", ""}};
    EXPECT_EQ(rows, expected_rows);
    EXPECT_EQ(outputs_place, "hidden");
    EXPECT_EQ(c.keys("1"), (keys_t{"alarm_name=Temp", "delay=75", "off=", "state_off=0", "state_on=1", "type=var",
                                   "var_cond=>", "var_cond_desc=", "var_cond_desc_enable=0", "var_hysteresis=0",
                                   "var_name=T1", "var_value=31.5", "var_write_db=0"}));
    // Saving drops the reference without an output id.
    EXPECT_EQ(c.references("1"), (keys_t{"cfg_id=1 email_subject=Uwaga repeat=5", "cfg_id=2"}));
    EXPECT_EQ(GetAlarmOutputsText(&c.config, c.alarm("1")), "2 szt: Mail inne, Syrena");

    // Switched back on: "off" and "valid" go.
    alarmevt_config c2;
    run on;
    on.check(2065, true).press(vqxw::IDOK);
    EXPECT_EQ(alarmevt_play(c2, "2", "", {on}).result, vqxw::IDOK);
    const keys_t keys = c2.keys("2");
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const std::string &k) { return k.rfind("off=", 0) == 0 || k.rfind("valid=", 0) == 0; }), 0);

    // Cancel leaves the configuration as it was, whatever was changed in the dialog.
    alarmevt_config c3;
    const keys_t untouched = c3.keys("1");
    run cancel;
    cancel.fill(2040, "99").look(alarmevt_select_output("Mail")).press(3363).press(vqxw::IDCANCEL);
    EXPECT_EQ(alarmevt_play(c3, "1", "", {cancel}).result, vqxw::IDCANCEL);
    EXPECT_EQ(c3.keys("1"), untouched);
    EXPECT_EQ(c3.references("1").size(), 3u);
}

TEST(AlarmEventVarDialog, OutputsAddedEditedAndRemoved)
{
    struct outputs_case {
        const char *name;
        std::vector<run> runs; // the alarm dialog's first
        keys_t references;     // of alarm 1 after OK
        std::vector<keys_t> rows;
    };
    auto choice = [](const char *output, bool own) {
        run r;
        r.look(alarmevt_choose(3362, output)).check(3363, own).press(vqxw::IDOK);
        return r;
    };
    std::vector<keys_t> rows_seen;
    auto look_rows = [&rows_seen](vqxw::dialog &d) { rows_seen = alarmevt_rows(alarmevt_list(d, CAlarmEventHelper::IDC_OUTPUTS)); };
    std::vector<outputs_case> cases;
    {
        run main;
        main.press(3361).press(3361).look(look_rows).press(vqxw::IDOK);
        run sound;
        sound.fill(2050, "gong.wav").press(vqxw::IDOK);
        cases.push_back({"the same output added twice, once with own settings",
                         {main, choice("Gong", true), sound, choice("Gong", false)},
                         {"cfg_id=1 email_subject=Uwaga repeat=5", "cfg_id=2", "cfg_id=3", "cfg_id=3 repeat=0 sound=gong.wav"},
                         {}});
    }
    {
        // An edited relay reference is rebuilt with the output id alone; the e-mail
        // reference edited without own settings loses its parameters.
        run main;
        main.look(alarmevt_select_output("Syrena")).press(3362).look(alarmevt_select_output("Mail")).press(3362)
            .look(look_rows).press(vqxw::IDOK);
        run keep;
        keep.press(vqxw::IDOK);
        run clear;
        clear.check(3363, false).press(vqxw::IDOK);
        cases.push_back({"edited", {main, keep, clear}, {"cfg_id=1", "cfg_id=2"}, {{"Mail", ""}, {"Syrena", ""}}});
    }
    {
        // Own settings changed through the output's dialog; its Cancel keeps the reference.
        run main;
        main.look(alarmevt_select_output("Mail")).press(3362).look(alarmevt_select_output("Mail")).press(3362)
            .look(look_rows).press(vqxw::IDOK);
        run own;
        own.press(vqxw::IDOK);
        run email;
        email.fill(2051, "a@b.pl").press(vqxw::IDOK);
        run own2;
        own2.press(vqxw::IDOK);
        run cancel;
        cancel.fill(2051, "x@y.pl").press(vqxw::IDCANCEL);
        cases.push_back({"own settings",
                         {main, own, email, own2, cancel},
                         {"cfg_id=1 email_add_default_body=0 email_body= email_recipient=a@b.pl email_subject=Uwaga repeat=5",
                          "cfg_id=2"},
                         {{"Mail", "do: a@b.pl, temat: Uwaga, powtarzanie co 5 min."}, {"Syrena", ""}}});
    }
    {
        run main;
        main.look(alarmevt_select_output("Mail")).press(3363).look(look_rows).press(vqxw::IDOK);
        cases.push_back({"removed", {main}, {"cfg_id=2"}, {{"Syrena", ""}}});
    }
    for (outputs_case &k : cases) {
        SCOPED_TRACE(k.name);
        alarmevt_config c;
        rows_seen.clear();
        const alarmevt_outcome out = alarmevt_play(c, "1", "", k.runs);
        EXPECT_EQ(out.result, vqxw::IDOK);
        EXPECT_TRUE(out.boxes.empty()) << (out.boxes.empty() ? "" : out.boxes[0]);
        EXPECT_EQ(out.shown.size(), k.runs.size());
        keys_t refs = c.references("1");
        std::sort(refs.begin(), refs.end());
        EXPECT_EQ(refs, k.references);
        if (!k.rows.empty()) {
            EXPECT_EQ(rows_seen, k.rows);
        }
    }
}

TEST(AlarmEventHelper, SettingsTextsByOutputKind)
{
    struct text_case {
        const char *reference;
        const char *text;
    };
    const text_case cases[] = {
        {"cfg_id 3\nsound a.wav\nrepeat 2\n", "dźwięk: a.wav, powtarzanie co 2 min."},
        {"cfg_id 3\nsound \"\"\nrepeat 0\n", ""},
        {"cfg_id 4\nnumber 600\nsound b.wav\n", "numer: 600, dźwięk: b.wav"},
        {"cfg_id 1\nemail_recipient r\nemail_subject s\nemail_body b\nemail_add_default_body 1\nrepeat 1\n",
         "do: r, temat: s, treść: b, dodaj do treści automatycznie wygenerowany opis, powtarzanie co 1 min."},
        {"cfg_id 5\naction sms:+48600\ntext t\nadd_default_text 1\n",
         "+48600, treść: t, dodaj automatycznie wygenerowany opis"},
        {"cfg_id 5\naction tel:600\n", "tel:600"},
        {"cfg_id 6\ncmd /bin/x\nrepeat 4\n", "uruchom: /bin/x"},
        {"cfg_id 2\nsound a.wav\n", ""},  // a device output: no settings of its own
        {"cfg_id 0\nsound a.wav\n", ""},
        {"cfg_id 99\nsound a.wav\n", ""}, // no such output
    };
    CSiteConfig config;
    ASSERT_EQ(cfg_parse_text(config.Tree(),
                             "/alarm/out/1\nid 1\nname M\ntype email\n/alarm/out/2\nid 2\nname R\ntype ZT416\n"
                             "/alarm/out/3\nid 3\nname S\ntype sound\n/alarm/out/4\nid 4\nname P\ntype phone\n"
                             "/alarm/out/5\nid 5\nname G\ntype ZT438SMS\n/alarm/out/6\nid 6\nname E\ntype exec\n"),
              0);
    for (const text_case &k : cases) {
        SCOPED_TRACE(k.reference);
        CAlarmEventHelper helper;
        helper.m_config = &config;
        ASSERT_EQ(cfg_parse_text(helper.PrivateTree(), (std::string("/out_cfg/1\n") + k.reference).c_str()), 0);
        const cfg_node_t *reference = cfg_find_node(helper.PrivateTree(), nullptr, "out_cfg/1");
        EXPECT_EQ(helper.GetParamsText(reference).toStdString(), k.text);
    }
}

TEST(AlarmEventVarSetDialog, TickedVariablesBecomeAlarms)
{
    const std::vector<alarm_var_choice_t> variables = {
        {"K1/T", "K1/T", VAR_KIND_DEVICE},     {"user/Poziom", "Poziom", VAR_KIND_USER},
        {"alarm/A1", "alarm/A1", VAR_KIND_ALARM}, {"server/time", "server/time", VAR_KIND_SERVER},
        {"K1/H", "K1/H", VAR_KIND_DEVICE},
    };
    struct set_case {
        const char *name;
        std::vector<std::string> ticked; // rows' texts
        const char *filter;
        unsigned box;
        std::vector<std::string> names; // of the new alarms, sorted
    };
    const set_case cases[] = {
        {"three ticked; a name in use gets the next number", {"K1/T", "Poziom", "K1/H"}, nullptr, 0,
         {"K1_H_w_7", "K1_T_w_7", "K1_T_w_7 2", "user_Poziom_w_7"}},
        {"a tick hidden by the filter still counts", {"K1/T", "Poziom"}, "POZ", 0, {"K1_T_w_7", "K1_T_w_7 2", "user_Poziom_w_7"}},
        {"nothing ticked", {}, nullptr, vqxw::IDS_ALARMEV_NO_EVENT, {"K1_T_w_7"}},
    };
    for (const set_case &k : cases) {
        SCOPED_TRACE(k.name);
        alarmevt_config c("/alarm/out/10\nid 1\nname Mail\ntype email\n"
                          "/alarm/action/1\ntype var\nalarm_name K1_T_w_7\nvar_name K1/X\nvar_cond >\nvar_value 7\n"
                          "var_hysteresis 0\n");
        const std::set<std::string> before = c.alarms();
        std::vector<keys_t> rows;
        run r;
        r.look([&](vqxw::dialog &d) {
            rows = alarmevt_rows(alarmevt_list(d, CDialogConfigAlarmEventVarSet::IDC_VARIABLES));
            auto &set = static_cast<CDialogConfigAlarmEventVarSet &>(d);
            CReportCtrl *list = set.VariablesList();
            // The list takes its place in the events group, not the dialog's corner.
            EXPECT_EQ(list->parentWidget(), d.Control(2047));
            for (int row = 0; row < list->GetRowCount(); ++row) {
                const int item = list->GetItemFromRow(row);
                if (std::find(k.ticked.begin(), k.ticked.end(), list->GetItemText(item, 0)) != k.ticked.end())
                    set.ToggleVariable(item);
            }
        });
        if (k.filter != nullptr)
            r.fill(3020, k.filter);
        alarmevt_condition(r, ">", "7", "0", "0").press(3361).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        run output;
        output.look(alarmevt_choose(3362, "Mail")).press(vqxw::IDOK);
        const alarmevt_outcome out = alarmevt_play(c, nullptr, "", {r, output}, [&](alarm_event_request_t &request) {
            CDialogConfigAlarmEventVarSet dialog;
            dialog.m_config = request.config;
            dialog.m_choices = &variables;
            return dialog.DoModal();
        });
        // Never the alarm variables nor the server's clock; sorted.
        EXPECT_EQ(rows, (std::vector<keys_t>{{"K1/H", ""}, {"K1/T", ""}, {"Poziom", ""}}));
        std::vector<std::string> names;
        for (const std::string &n : c.alarms()) {
            names.push_back(cfg_get_string(c.config.Tree(), c.alarm(n), "alarm_name", ""));
            if (before.count(n) == 0) {
                EXPECT_EQ(c.references(n), keys_t{"cfg_id=1"}) << n;
                EXPECT_STREQ(cfg_get_value(c.config.Tree(), c.alarm(n), "var_value"), "7");
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, k.names);
        if (k.box != 0) {
            ASSERT_EQ(out.boxes.size(), 1u);
            EXPECT_EQ(out.boxes[0], alarmevt_string(k.box));
            EXPECT_EQ(out.result, vqxw::IDCANCEL);
        } else {
            EXPECT_EQ(out.result, vqxw::IDOK);
        }
    }
}

TEST(AlarmEventVarSetEditDialog, SharedSettingsChangedOrCopied)
{
    // Alarms 1 and 2 differ in threshold and outputs; 3 is another kind and is left out.
    const char text[] =
        "/alarm/out/10\nid 1\nname Mail\ntype email\n/alarm/out/11\nid 2\nname Syrena\ntype ZT416\n"
        "/alarm/action/1\ntype var\nalarm_name A\nvar_name T1\nvar_cond >\nvar_value 30\nvar_hysteresis 0\n"
        "delay 5\nvalid 0\n/alarm/action/1/out_cfg/1\ncfg_id 1\n"
        "/alarm/action/2\ntype var\nalarm_name B\nvar_name T2\nvar_cond >\nvar_value 40\nvar_hysteresis 0\n"
        "delay 5\noff \"\"\n/alarm/action/2/out_cfg/1\ncfg_id 2\n"
        "/alarm/action/3\ntype db\nalarm_name C\ndb_name X\ndb_interval 60\n";
    struct edit_case {
        const char *name;
        bool copy;
    };
    for (const edit_case &k : {edit_case{"changed in place", false}, edit_case{"copied", true}}) {
        SCOPED_TRACE(k.name);
        alarmevt_config c(text);
        const std::set<std::string> before = c.alarms();
        const keys_t refs1 = c.references("1"), refs2 = c.references("2");
        bool notice = false, value_on = true, outputs_on = true, cond_on = false;
        std::vector<keys_t> rows, outputs;
        QString caption, delay;
        run r;
        r.look([&](vqxw::dialog &d) {
            notice = d.Control<QLabel>(1876)->isVisibleTo(&d);
            value_on = d.Control<QLineEdit>(2040)->isEnabled();
            cond_on = d.Control<QComboBox>(2039)->isEnabled();
            outputs_on = alarmevt_list(d, CAlarmEventHelper::IDC_OUTPUTS)->isEnabled();
            EXPECT_EQ(alarmevt_list(d, CDialogConfigAlarmEventVarSetEdit::IDC_ALARMS)->parentWidget(), d.Control(2047));
            outputs = alarmevt_rows(alarmevt_list(d, CAlarmEventHelper::IDC_OUTPUTS));
            rows = alarmevt_rows(alarmevt_list(d, CDialogConfigAlarmEventVarSetEdit::IDC_ALARMS));
            caption = d.windowTitle();
            delay = d.Control<QLineEdit>(2023)->text();
        });
        r.look(alarmevt_choose(2039, "<")).fill(2023, "9").press(vqxw::IDOK);
        const alarmevt_outcome out = alarmevt_play(c, nullptr, "", {r}, [&](alarm_event_request_t &request) {
            request.alarms = {c.alarm("2"), c.alarm("1"), c.alarm("3")};
            request.copy = k.copy;
            return alarm_event_set_edit_dialog(nullptr, request);
        });
        EXPECT_EQ(out.result, vqxw::IDOK);
        EXPECT_TRUE(out.boxes.empty()) << (out.boxes.empty() ? "" : out.boxes[0]);
        EXPECT_TRUE(notice);
        EXPECT_FALSE(value_on);
        EXPECT_TRUE(cond_on);
        EXPECT_FALSE(outputs_on);
        EXPECT_TRUE(outputs.empty());
        EXPECT_EQ(delay, "5");
        EXPECT_EQ(rows, (std::vector<keys_t>{{"A", "T1"}, {"B", "T2"}}));
        EXPECT_EQ(caption.toStdString(), k.copy ? alarmevt_string(vqxw::IDS_ALARMEV_VAR_COPY_CAPTION)
                                                 : "Edycja zestawu alarmów dla zmiennych");
        const std::vector<std::string> added = c.added(before);
        std::vector<std::string> changed = {"1", "2"};
        if (k.copy) {
            ASSERT_EQ(added.size(), 2u);
            changed = added;
            // The originals stay as they were.
            EXPECT_STREQ(cfg_get_value(c.config.Tree(), c.alarm("1"), "var_cond"), ">");
            EXPECT_STREQ(cfg_get_value(c.config.Tree(), c.alarm("2"), "delay"), "5");
        } else {
            EXPECT_TRUE(added.empty());
        }
        std::set<std::string> values, names, offs;
        std::set<keys_t> references;
        for (const std::string &n : changed) {
            const cfg_node_t *a = c.alarm(n);
            EXPECT_STREQ(cfg_get_value(c.config.Tree(), a, "var_cond"), "<") << n;
            EXPECT_STREQ(cfg_get_value(c.config.Tree(), a, "delay"), "9") << n;
            EXPECT_EQ(cfg_get_value(c.config.Tree(), a, "valid"), nullptr) << n;
            values.insert(cfg_get_string(c.config.Tree(), a, "var_value", ""));
            names.insert(cfg_get_string(c.config.Tree(), a, "alarm_name", ""));
            offs.insert(cfg_get_value(c.config.Tree(), a, "off") != nullptr ? "off" : "on");
            references.insert(c.references(n));
        }
        // Each keeps its own threshold, outputs and active state.
        EXPECT_EQ(values, (std::set<std::string>{"30", "40"}));
        EXPECT_EQ(references, (std::set<keys_t>{refs1, refs2}));
        EXPECT_EQ(offs, (std::set<std::string>{"off", "on"}));
        // Outside copy mode the names never change; copies get generated ones.
        const std::set<std::string> expected_names =
            k.copy ? std::set<std::string>{"T1_m_30_t_9", "T2_m_40_t_9"} : std::set<std::string>{"A", "B"};
        EXPECT_EQ(names, expected_names);
    }
}

TEST(AlarmEventKinds, DialogsByKind)
{
    // The folder's registration added the "var" row.
    AlarmEventRegisterKind(AlarmEventVarKind());
    const alarm_event_kind_t *row = AlarmEventFindKind("var");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->single && row->set && row->set_edit);
    EXPECT_TRUE(alarm_event_dialog.available());
    EXPECT_EQ(AlarmEventFindKind(nullptr), nullptr);
    // A kind without a row answers Cancel without any dialog.
    int calls = 0;
    alarm_event_kind_t db;
    db.kind = "test-kind";
    db.single = [&calls](QWidget *, alarm_event_request_t &) { return ++calls, vqxw::IDOK; };
    AlarmEventRegisterKind(db);
    alarm_event_request_t request;
    request.kind = "test-kind";
    EXPECT_EQ(alarm_event_dialog(nullptr, request), vqxw::IDOK);
    EXPECT_EQ(alarm_event_set_dialog(nullptr, request), vqxw::IDCANCEL);
    request.kind = "no-such-kind";
    EXPECT_EQ(alarm_event_dialog(nullptr, request), vqxw::IDCANCEL);
    EXPECT_EQ(calls, 1);
}

// A row whose alarm is refused (its variable's name over the value limit) stops the loop with
// its section removed; the alarms of the rows before it stay, so Cancel then answers that the
// configuration copy changed (the alarm list marks its page modified).
TEST(AlarmEventVarSetDialog, StopKeepsEarlierAlarmsAndCancelReportsThem)
{
    const std::string long_name = "Z" + std::string(600, 'z');
    const std::vector<alarm_var_choice_t> variables = {{"A", "A", VAR_KIND_USER}, {long_name, long_name, VAR_KIND_USER}};
    alarmevt_config c("");
    run r;
    r.look([](vqxw::dialog &d) {
        auto &set = static_cast<CDialogConfigAlarmEventVarSet &>(d);
        for (int item = 0; item < set.VariablesList()->GetItemCount(); ++item)
            set.ToggleVariable(item);
    });
    alarmevt_condition(r, ">", "1", "0", "0").press(vqxw::IDOK).press(vqxw::IDCANCEL);
    const alarmevt_outcome out = alarmevt_play(c, nullptr, "", {r}, [&](alarm_event_request_t &request) {
        CDialogConfigAlarmEventVarSet dialog;
        dialog.m_config = request.config;
        dialog.m_choices = &variables;
        return dialog.DoModal();
    });
    EXPECT_EQ(out.result, vqxw::IDOK);
    ASSERT_EQ(out.shown.size(), 1u);
    EXPECT_EQ(out.shown[0].refused, 1);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0], vqxw::format_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG, long_name).toStdString());
    const std::set<std::string> alarms = c.alarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_STREQ(cfg_get_value(c.config.Tree(), c.alarm(*alarms.begin()), "var_name"), "A");
}
