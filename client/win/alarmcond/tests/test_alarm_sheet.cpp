// The alarm sheet offscreen over configuration texts: the alarms' groups and outputs texts, the
// page the sheet opens on and its configuration-error warning, the lists' rows and filter, the
// outputs switched off and on, copy, edit and delete through scripted event dialogs, the test
// buttons' refusals; the alarm groups (membership rewrite, smallest free id, a refused group
// leaves no section); the output choice for one alarm.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event_dialogs.h"
#include "alarmcond/alarm_groups.h"
#include "alarmcond/alarm_out_add_dialog.h"
#include "alarmcond/alarm_sheet.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/report_ctrl.h"
#include "report_cell_check.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

// Outputs 1 "Mail" (e-mail), 2 "Syrena" (a ZT681 relay), 3 "SMS" (GSM); groups 1 "Hala" and
// 4 "Piwnica"; alarms of every kind, "Temp" (var) in both groups with outputs 1 (own
// parameters) and 2, "Piec" (var) switched off, an invalid var alarm without a name.
const char alarms_config_text[] =
    "/alarm/out/10\nid 1\nname Mail\ntype email\n"
    "/alarm/out/11\nid 2\nname Syrena\ntype ZT681\n"
    "/alarm/out/12\nid 3\nname SMS\ntype GSM\noff \"\"\n"
    "/alarm/group/100\nid 1\nname Hala\n"
    "/alarm/group/101\nid 4\nname Piwnica\nactive 0\n"
    "/alarm/action/1\ntype var\nalarm_name Temp\nvar_name T1\nvar_cond >\nvar_value 30\n"
    "var_hysteresis 0\ndelay 75\nstate_off 0\n"
    "/alarm/action/1/group/1\ngroup_id 1\n/alarm/action/1/group/2\ngroup_id 4\n"
    "/alarm/action/1/out_cfg/1\ncfg_id 1\nemail_subject Uwaga\n/alarm/action/1/out_cfg/2\ncfg_id 2\n"
    "/alarm/action/2\ntype var\nalarm_name Piec\nvar_name T2\nvar_cond <\nvar_value 5\n"
    "var_hysteresis 0.0\noff \"\"\n"
    "/alarm/action/3\ntype device\nalarm_name Brak\ndev_id 7\ndev_alarm_id -1\n"
    "/alarm/action/3/group/1\ngroup_id 1\n"
    "/alarm/action/4\ntype db\nalarm_name Baza\ndb_name Piec/T\ndb_interval 600\n"
    "/alarm/action/5\ntype db\nalarm_name \"Baza 2\"\ndb_name Hala/T\ndb_interval 60\n"
    "/alarm/action/6\ntype general\nalarm_name Globalny\ngeneral_exceptions 3:\n"
    "/alarm/action/7\ntype periodical_report\nalarm_name Raport\nperiodical_report_time_mode 2\n"
    "periodical_report_time_hour 7\nperiodical_report_time_min 5\n"
    "/alarm/action/8\ntype log\nalarm_name Rejestr\nlog_name R/T\nlog_cond >=\nlog_value 12\n"
    "/device/1\nid 7\nname Suszarnia\ntype ZT681\n";

struct alarms_config {
    explicit alarms_config(const char *text = alarms_config_text)
    {
        EXPECT_EQ(cfg_parse_text(config.Tree(), text), 0);
    }
    cfg_node_t *alarm(const char *number)
    {
        return cfg_find_node(config.Tree(), nullptr, (std::string("alarm/action/") + number).c_str());
    }
    const char *value(const char *section, const char *key)
    {
        return cfg_get_value_at(config.Tree(), section, key);
    }
    int children(const char *section)
    {
        int n = 0;
        cfg_iter_t it;
        if (cfg_children_begin(config.Tree(), section, &it))
            while (cfg_iter_next(&it) != nullptr)
                ++n;
        return n;
    }
    CSiteConfig config;
};

// The texts of a list's rows, column by column, in list order.
std::vector<std::vector<std::string>> alarms_rows(CReportCtrl *list)
{
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list->GetRowCount(); ++row) {
        const int item = list->GetItemFromRow(row);
        std::vector<std::string> cells;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            cells.push_back(list->GetItemText(item, c));
        rows.push_back(cells);
    }
    return rows;
}

int alarms_row_of(CReportCtrl *list, const std::string &text)
{
    for (int row = 0; row < list->GetRowCount(); ++row)
        if (list->GetItemText(list->GetItemFromRow(row), 0) == text)
            return row;
    return -1;
}

// Selects the rows whose first column reads as given (the selection notification included).
void alarms_select(CReportCtrl *list, std::initializer_list<const char *> texts)
{
    list->ClearSelection();
    for (const char *t : texts) {
        const int row = alarms_row_of(list, t);
        ASSERT_GE(row, 0) << t;
        list->SelectItems(row, row, true, true, false, true);
    }
}

int alarms_image(CReportCtrl *list, const std::string &text)
{
    const int row = alarms_row_of(list, text);
    return row < 0 ? -2 : list->GetItemImage(list->GetItemFromRow(row), 0);
}

// Runs the sheet at page with look, then OK; the sheet stays open for look.
struct sheet_run {
    int result = 0;
    bool changed = false;
};
sheet_run alarms_run_sheet(CSiteConfig &config, int page, std::function<void(CDialogConfigAlarms &)> look,
                           unsigned end = vqxw::IDOK)
{
    CDialogConfigAlarms sheet;
    sheet.m_config = &config;
    sheet.m_initialPage = page;
    vqxw::dialog_script script{
        run().look([&](vqxw::dialog &d) { look(static_cast<CDialogConfigAlarms &>(d)); }).press(end)};
    sheet_run r;
    r.result = sheet.DoModal();
    r.changed = sheet.AnyPageModified();
    return r;
}

// The event dialogs' slots set for a test: each records its request and answers as asked,
// running edit on the configuration first.
struct scripted_event_dialogs {
    scripted_event_dialogs()
    {
        auto make = [this](const char *which) {
            return [this, which](QWidget *, alarm_event_request_t &r) {
                calls.push_back(which);
                requests.push_back(r);
                if (edit)
                    edit(r);
                return answer;
            };
        };
        alarm_event_dialog.set(make("one"));
        alarm_event_set_dialog.set(make("set"));
        alarm_event_set_edit_dialog.set(make("set edit"));
    }
    ~scripted_event_dialogs()
    {
        alarm_event_dialog.set(saved_one);
        alarm_event_set_dialog.set(saved_set);
        alarm_event_set_edit_dialog.set(saved_set_edit);
    }
    // The dialogs the registration set, back after the test.
    std::function<int(QWidget *, alarm_event_request_t &)> saved_one = alarm_event_dialog.get(),
                                                           saved_set = alarm_event_set_dialog.get(),
                                                           saved_set_edit = alarm_event_set_edit_dialog.get();
    std::vector<std::string> calls;
    std::vector<alarm_event_request_t> requests;
    std::function<void(alarm_event_request_t &)> edit;
    int answer = vqxw::IDOK;
};

QString alarms_box_texts(const vqxw::message_box_script &boxes)
{
    QStringList texts;
    for (const auto &b : boxes.boxes())
        texts << b.text;
    return texts.join(QStringLiteral(" | "));
}

} // namespace

// The groups and outputs texts of an alarm, and which output references count as having
// parameters of their own.
TEST(AlarmConfigTexts, GroupsAndOutputsOfAnAlarm)
{
    alarms_config c(
        "/alarm/out/1\nid 1\nname Mail\ntype email\n/alarm/out/2\nid 2\nname Syrena\ntype ZT681\n"
        "/alarm/out/3\nid 3\nname Dzwiek\ntype sound\n"
        "/alarm/group/1\nid 1\nname Hala\n/alarm/group/2\nid 2\nname Piwnica\n"
        "/alarm/group/3\nid 2\nname Druga\n/alarm/group/4\nname Bez_id\n"
        "/alarm/action/1\n/alarm/action/1/group/1\ngroup_id 2\n/alarm/action/1/group/2\ngroup_id 0\n"
        "/alarm/action/1/group/3\ngroup_id 1\n"
        "/alarm/action/1/out_cfg/1\ncfg_id 1\nemail_body \"\"\n/alarm/action/1/out_cfg/2\ncfg_id 2\nsound x\n"
        "/alarm/action/1/out_cfg/3\ncfg_id 3\n"
        "/alarm/action/2\n/alarm/action/2/out_cfg/1\ncfg_id 3\nrepeat 5\n"
        "/alarm/action/3\n/alarm/action/3/out_cfg/1\ncfg_id 9\n/alarm/action/3/out_cfg/2\ncfg_id 1\n"
        "/alarm/action/4\n");
    const struct {
        const char *alarm;
        const char *groups;
        const char *outputs;
        int error_boxes;
    } cases[] = {
        // Group 2 twice by id, group id 0 skipped; the relay's "sound" is not its own parameter.
        {"1", "Piwnica, Druga, Hala", "3 szt: Mail inne, Syrena, Dzwiek", 0},
        {"2", "", "Dzwiek inne", 0},
        // An output that does not exist: box 1249 and left out of the count.
        {"3", "", "Mail", 1},
        {"4", "", "", 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.alarm);
        vqxw::message_box_script boxes;
        EXPECT_EQ(GetAlarmGroupsText(&c.config, c.alarm(t.alarm)), t.groups);
        EXPECT_EQ(GetAlarmOutputsText(&c.config, c.alarm(t.alarm)), t.outputs);
        EXPECT_EQ(static_cast<int>(boxes.boxes().size()), t.error_boxes) << alarms_box_texts(boxes).toStdString();
    }
    EXPECT_EQ(GetAlarmGroupsText(nullptr, c.alarm("1")), "");
    EXPECT_EQ(GetAlarmOutputsText(&c.config, nullptr), "");

    const struct {
        const char *kind;
        bool accepts;
    } kinds[] = {{"email", true},   {"GSM", true},        {"exec", true},       {"sound", true},
                 {"ZT681", false},  {"ZT420", false},     {"ZT821", false},     {"ASC105", false},
                 {"ZT416", false},  {"ZT432", false},     {"DWK", false},       {"ZT424DOUT", false},
                 {"ZT438DOUT", false}, {"ZT424SMS", true}, {nullptr, false}};
    for (const auto &k : kinds)
        EXPECT_EQ(AcceptsOutputParams(k.kind), k.accepts) << (k.kind != nullptr ? k.kind : "null");
}

// The checked write: 511 bytes pass, 512 are refused with the box naming the key or value.
TEST(AlarmConfigTexts, CheckedWriteRefusesLongKeysAndValues)
{
    alarms_config c("/a\n");
    cfg_node_t *node = cfg_find_node(c.config.Tree(), nullptr, "a");
    const std::string fits(511, 'x'), too_long(512, 'x');
    const struct {
        std::string key, value;
        bool warn;
        int rc;
        int boxes;
    } cases[] = {
        {"k", fits, true, 0, 0},
        {"k", too_long, true, 87, 1},
        {too_long, "v", true, 87, 1},
        {"k", too_long, false, 87, 0},
    };
    for (const auto &t : cases) {
        vqxw::message_box_script boxes;
        EXPECT_EQ(SetNodeStringChecked(c.config.Tree(), node, t.key.c_str(), t.value.c_str(), t.warn), t.rc);
        EXPECT_EQ(static_cast<int>(boxes.boxes().size()), t.boxes);
    }
    EXPECT_EQ(std::string(c.value("a", "k")), fits);
}

// The page the sheet opens on: the options without alarms, the first page (in the walk's
// order) whose list holds an alarm with an error, or the page the opener asked for; every
// page with such an alarm posts its warning once during the start.
TEST(AlarmSheet, OpensOnTheFirstPageWithAnErrorAndWarnsOnce)
{
    const struct {
        const char *what;
        const char *text;
        int page;
        int index;
        int warnings;
    } cases[] = {
        {"no alarms", "/alarm/out/1\nid 1\nname Mail\ntype email\n", 0, 0, 0},
        {"invalid var alarm", "/alarm/action/1\ntype var\nalarm_name A\nvalid 0\n", 0, 5, 1},
        {"invalid var and db", "/alarm/action/1\ntype var\nalarm_name A\nvalid 0\n"
                               "/alarm/action/2\ntype db\nalarm_name B\nvalid 0\n", 0, 5, 2},
        {"device asked", "/alarm/action/1\ntype var\nalarm_name A\nvalid 0\n", CDialogConfigAlarms::PAGE_DEVICE, 4, 1},
        {"groups asked", "", CDialogConfigAlarms::PAGE_GROUPS, 1, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        alarms_config c(t.text);
        vqxw::message_box_script boxes;
        int index = -1;
        alarms_run_sheet(c.config, t.page, [&](CDialogConfigAlarms &s) {
            index = s.GetActiveIndex();
            QCoreApplication::sendPostedEvents();
            // Activated again at once: no second warning within 5 seconds.
            s.SetActivePage(0);
            s.SetActivePage(5);
            QCoreApplication::sendPostedEvents();
        });
        EXPECT_EQ(index, t.index);
        EXPECT_EQ(static_cast<int>(boxes.boxes().size()), t.warnings) << alarms_box_texts(boxes).toStdString();
        for (const auto &b : boxes.boxes())
            EXPECT_EQ(b.text, vqxw::load_string(vqxw::IDS_ALARMS_CONFIG_ERROR));
    }
}

// The rows of the pages: names, the error prefix, the icons of an alarm on, off and invalid, the
// groups and outputs columns, the thresholds, hysteresis, reactions and durations.
TEST(AlarmSheet, ListsShowEveryKindsColumns)
{
    alarms_config c(std::string(alarms_config_text)
                        .append("/alarm/action/9\ntype var\nvalid 0\nvar_name X\nvar_cond =\nvar_value 1\n"
                                "var_hysteresis 2\n")
                        .c_str());
    vqxw::message_box_script boxes;
    using rows = std::vector<std::vector<std::string>>;
    std::map<std::string, rows> seen;
    std::map<std::string, std::vector<int>> images;
    alarms_run_sheet(c.config, CDialogConfigAlarms::PAGE_VAR, [&](CDialogConfigAlarms &s) {
        for (const char *kind : {"var", "device", "db", "general", "periodical_report", "log"}) {
            CReportCtrl *list = s.KindPage(kind)->List();
            seen[kind] = alarms_rows(list);
            for (int row = 0; row < list->GetRowCount(); ++row)
                images[kind].push_back(list->GetItemImage(list->GetItemFromRow(row), 0));
        }
    });
    EXPECT_EQ(seen["var"], (rows{{"Błąd konfiguracji - <brak>", "", "X", "= 1", "2", "", "wyst. i zanik", ""},
                                 {"Piec", "", "T2", "< 5", "0.0", "", "wyst. i zanik", ""},
                                 {"Temp", "Hala, Piwnica", "T1", "> 30", "", "2 szt: Mail inne, Syrena",
                                  "wystąpienie", "01:15"}}));
    EXPECT_EQ(images["var"], (std::vector<int>{kAlarmImageError, kAlarmImageOff, kAlarmImageOn}));
    // No site: the device's own alarm texts are not known.
    EXPECT_EQ(seen["device"], (rows{{"Brak", "Hala", "Suszarnia", "?", "", "wyst. i zanik", "-"}}));
    EXPECT_EQ(seen["db"], (rows{{"Baza", "", "Piec/T", "600", "", "wyst. i zanik"},
                                {"Baza 2", "", "Hala/T", "60", "", "wyst. i zanik"}}));
    EXPECT_EQ(seen["general"], (rows{{"Globalny", "tak", "", "wyst. i zanik"}}));
    EXPECT_EQ(seen["periodical_report"], (rows{{"Raport", "D1 07:05", "", ""}}));
    EXPECT_EQ(seen["log"], (rows{{"Rejestr", "", "R/T", ">= 12", ""}}));
}

// A filter that matches a group's name shows that group's alarms on the pages with a groups
// column, and nothing on the global alarm and report pages.
TEST(AlarmSheet, FilterMatchesNamesAndGroups)
{
    alarms_config c;
    std::map<std::string, std::vector<std::vector<std::string>>> seen;
    alarms_run_sheet(c.config, CDialogConfigAlarms::PAGE_VAR, [&](CDialogConfigAlarms &s) {
        for (const char *kind : {"var", "device", "db", "general", "periodical_report"}) {
            CDialogConfigAlarmsKind *page = s.KindPage(kind);
            page->Control<QLineEdit>(CDialogConfigAlarmsList::IDC_FILTER)->setText(QStringLiteral("  hala "));
            seen[kind] = alarms_rows(page->List());
        }
    });
    ASSERT_EQ(seen["var"].size(), 1u);
    EXPECT_EQ(seen["var"][0][0], "Temp");
    ASSERT_EQ(seen["device"].size(), 1u);
    EXPECT_EQ(seen["db"].size(), 1u); // "Baza 2" by its variable Hala/T
    EXPECT_TRUE(seen["general"].empty());
    EXPECT_TRUE(seen["periodical_report"].empty());
}

// The options page: unchecking an output writes "off" with an empty value, checking it again
// deletes the key; the extra-variables box writes 1 and 0; each marks the page, and the sheet
// reports the change; a sheet left untouched reports none.
TEST(AlarmSheet, OptionsSwitchOutputsOffAndOn)
{
    alarms_config c;
    std::vector<int> checks;
    const sheet_run changed = alarms_run_sheet(c.config, 0, [&](CDialogConfigAlarms &s) {
        CDialogConfigAlarmsOptions *options = s.OptionsPage();
        CReportCtrl *list = options->List();
        EXPECT_EQ(alarms_rows(list), (std::vector<std::vector<std::string>>{{"Mail", ""}, {"SMS", ""}, {"Syrena", ""}}));
        EXPECT_EQ(alarms_image(list, "Mail"), 4);
        EXPECT_EQ(alarms_image(list, "Syrena"), 12);
        const int mail = alarms_row_of(list, "Mail");
        const int sms = alarms_row_of(list, "SMS");
        options->ToggleOutput(mail);
        EXPECT_STREQ(c.value("alarm/out/10", "off"), "");
        options->ToggleOutput(sms);
        EXPECT_EQ(c.value("alarm/out/12", "off"), nullptr);
        options->ToggleOutput(mail);
        EXPECT_EQ(c.value("alarm/out/10", "off"), nullptr);
        for (int row = 0; row < list->GetRowCount(); ++row)
            checks.push_back(clientwin_test::report_cell_check(*list, list->GetItemFromRow(row), 1));
        options->Control<QCheckBox>(CDialogConfigAlarmsOptions::IDC_CREATE_VARS)->click();
        EXPECT_EQ(c.config.GetInt("alarm/options", "create_vars", -1), 1);
        EXPECT_TRUE(s.Button(vqxw::ID_APPLY_NOW)->isEnabled());
    });
    EXPECT_EQ(changed.result, vqxw::IDOK);
    EXPECT_TRUE(changed.changed);
    EXPECT_EQ(checks, (std::vector<int>{1, 1, 1}));

    alarms_config untouched;
    const sheet_run same = alarms_run_sheet(untouched.config, 0, [](CDialogConfigAlarms &) {});
    EXPECT_EQ(same.result, vqxw::IDOK);
    EXPECT_FALSE(same.changed);
}

// While the event dialogs are not there, the buttons that open them stay disabled; with them,
// "Dodaj" presets the source of the selected alarm, "Edytuj" opens the one-alarm dialog for one
// row and the set dialog for two, "Kopiuj zestaw" gives the set with the copy flag, and a
// cancelled dialog changes nothing.
TEST(AlarmSheet, EventDialogsThroughTheirSlots)
{
    alarms_config c;
    {
        // No dialogs at all: the buttons that open them are disabled.
        scripted_event_dialogs none;
        alarm_event_dialog.clear();
        alarm_event_set_dialog.clear();
        alarm_event_set_edit_dialog.clear();
    alarms_run_sheet(c.config, CDialogConfigAlarms::PAGE_DB, [&](CDialogConfigAlarms &s) {
        CDialogConfigAlarmsKind *db = s.KindPage("db");
        alarms_select(db->List(), {"Baza"});
        for (unsigned id : {CDialogConfigAlarmsList::IDC_ADD, CDialogConfigAlarmsList::IDC_EDIT,
                            CDialogConfigAlarmsList::IDC_ADD_SET, CDialogConfigAlarmsList::IDC_COPY_SET})
            EXPECT_FALSE(db->Control<QPushButton>(id)->isEnabled()) << id;
        EXPECT_TRUE(db->Control<QPushButton>(CDialogConfigAlarmsList::IDC_DELETE)->isEnabled());
    });
    }

    scripted_event_dialogs events;
    const sheet_run r = alarms_run_sheet(c.config, CDialogConfigAlarms::PAGE_DB, [&](CDialogConfigAlarms &s) {
        CDialogConfigAlarmsKind *db = s.KindPage("db");
        alarms_select(db->List(), {"Baza 2"});
        EXPECT_TRUE(db->Control<QPushButton>(CDialogConfigAlarmsList::IDC_EDIT)->isEnabled());
        events.edit = [&](alarm_event_request_t &request) {
            cfg_node_t *alarm = c.config.AddNumberedSection(cfg_add_node(c.config.Tree(), nullptr, "alarm/action"));
            cfg_set_string(c.config.Tree(), alarm, "type", request.kind);
            cfg_set_string(c.config.Tree(), alarm, "alarm_name", "Nowy");
        };
        db->Control<QPushButton>(CDialogConfigAlarmsList::IDC_ADD)->click();
        events.edit = nullptr;
        EXPECT_GE(alarms_row_of(db->List(), "Nowy"), 0);
        alarms_select(db->List(), {"Baza"});
        db->OnEdit();
        alarms_select(db->List(), {"Baza", "Baza 2"});
        db->OnEdit();
        alarms_select(db->List(), {"Baza", "Baza 2"}); // the refill cleared the selection
        db->OnCopySet();
        events.answer = vqxw::IDCANCEL;
        db->OnAddSet();
    });
    EXPECT_TRUE(r.changed);
    ASSERT_EQ(events.calls, (std::vector<std::string>{"one", "one", "set edit", "set edit", "set"}));
    EXPECT_EQ(events.requests[0].preset, QStringLiteral("Hala/T"));
    EXPECT_EQ(events.requests[0].alarm, nullptr);
    EXPECT_STREQ(events.requests[0].kind, "db");
    EXPECT_EQ(events.requests[1].alarm, c.alarm("4"));
    EXPECT_EQ(events.requests[2].alarms, (std::vector<cfg_node_t *>{c.alarm("4"), c.alarm("5")}));
    EXPECT_FALSE(events.requests[2].copy);
    EXPECT_TRUE(events.requests[3].copy);
}

// Deleting the selected alarms takes their sections with their outputs and memberships; the
// test buttons refuse without a selection and after any change until Apply.
TEST(AlarmSheet, DeleteAndTestRefusals)
{
    alarms_config c;
    vqxw::message_box_script boxes;
    QStringList expected;
    alarms_run_sheet(c.config, CDialogConfigAlarms::PAGE_VAR, [&](CDialogConfigAlarms &s) {
        CDialogConfigAlarmsKind *var = s.KindPage("var");
        CDialogConfigAlarmsKind *report = s.KindPage("periodical_report");
        var->OnTest();
        report->OnTest();
        expected << vqxw::load_string(vqxw::IDS_ALARMS_SELECT_VAR) << vqxw::load_string(vqxw::IDS_ALARMS_SELECT_REPORT);
        alarms_select(var->List(), {"Temp", "Piec"});
        var->OnDelete();
        EXPECT_EQ(var->List()->GetRowCount(), 0);
        EXPECT_EQ(c.alarm("1"), nullptr);
        EXPECT_EQ(c.alarm("2"), nullptr);
        EXPECT_NE(c.alarm("3"), nullptr);
        alarms_select(s.KindPage("device")->List(), {"Brak"});
        s.OptionsPage()->ToggleOutput(0);
        s.KindPage("device")->OnTest();
        alarms_select(report->List(), {"Raport"});
        report->OnTest();
        expected << vqxw::load_string(vqxw::IDS_ALARMS_CHANGED) << vqxw::load_string(vqxw::IDS_ALARMS_REPORT_CHANGED);
    });
    EXPECT_EQ(alarms_box_texts(boxes), expected.join(QStringLiteral(" | ")));
}

// The groups: two new groups get ids 1 and 2 (smallest free), a deleted group's id is given
// again; the OK rewrites the memberships whole, keeping members hidden by the filter;
// "Zaznacz wszystko" takes only the listed alarms; a refused name, a missing variable or an
// over-long name leaves no section; deleting the last group deletes "alarm/group".
TEST(AlarmGroups, MembershipAndSmallestFreeId)
{
    alarms_config c(
        "/alarm/action/1\ntype var\nalarm_name Temp\n/alarm/action/2\ntype device\nalarm_name Brak\n"
        "/alarm/action/2/group/5\ngroup_id 3\n"
        "/alarm/action/3\ntype general\nalarm_name Globalny\n/alarm/action/4\ntype log\nalarm_name Rejestr\n"
        "/alarm/action/5\ntype periodical_report\nalarm_name Raport\n/alarm/action/6\ntype db\n");
    vqxw::message_box_script boxes;
    std::vector<std::vector<std::string>> members;
    CDialogConfigAlarmsGroup *groups = nullptr;
    const run group_runs[] = {
        // Group "A/B": every listed alarm, then only "Temp" and "Rejestr" shown, "Brak" hidden.
        run()
            .look([&](vqxw::dialog &d) {
                auto &g = static_cast<CDialogConfigAlarmGroupAdd &>(d);
                members = alarms_rows(g.Members());
                g.SetAllListed(true);
                g.Control<QLineEdit>(CDialogConfigAlarmGroupAdd::IDC_FILTER)->setText(QStringLiteral("r"));
                g.ToggleMember(alarms_row_of(g.Members(), "Przekroczenia w pamięci rejestracji"));
            })
            .fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral(" A/B "))
            .press(vqxw::IDOK),
        // Refused: a semicolon, then a switching variable without a choice; then cancelled.
        run()
            .fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral("A;B"))
            .press(vqxw::IDOK)
            .fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral("C"))
            .check(CDialogConfigAlarmGroupAdd::IDC_BY_VARIABLE, true)
            .press(vqxw::IDOK)
            .fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QString(600, QChar(u'x')))
            .check(CDialogConfigAlarmGroupAdd::IDC_BY_VARIABLE, false)
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL),
        run().fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral("Druga")).press(vqxw::IDOK),
        run().fill(CDialogConfigAlarmGroupAdd::IDC_NAME, QStringLiteral("Trzecia")).press(vqxw::IDOK),
    };
    CDialogConfigAlarms sheet;
    sheet.m_config = &c.config;
    sheet.m_initialPage = CDialogConfigAlarms::PAGE_GROUPS;
    std::vector<std::string> ids;
    vqxw::dialog_script outer{run()
                                  .look([&](vqxw::dialog &d) {
                                      groups = static_cast<CDialogConfigAlarms &>(d).GroupsPage();
                                      groups->OnAdd();
                                      groups->OnAdd(); // refused, then cancelled
                                      groups->OnAdd();
                                      cfg_iter_t it;
                                      cfg_children_begin(c.config.Tree(), "alarm/group", &it);
                                      while (auto *g = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
                                          ids.push_back(cfg_get_value(c.config.Tree(), g, "id"));
                                      alarms_select(groups->List(), {"A/B"});
                                      groups->OnDelete();
                                      groups->OnAdd();
                                  })
                                  .press(vqxw::IDOK)};
    for (const run &r : group_runs)
        outer.push(r);
    EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
    EXPECT_EQ(members, (std::vector<std::vector<std::string>>{
                           {"Alarmy dla bieżących zmiennych", "Temp", ""},
                           {"Alarmy dla urządzeń", "Brak", ""},
                           {"Przekroczenia w pamięci rejestracji", "Rejestr", ""}}));
    // Ids in the order of the sections' names (each made below the one before).
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
    QStringList texts;
    for (const auto &b : boxes.boxes())
        texts << b.text.left(20);
    EXPECT_EQ(texts, (QStringList{vqxw::load_string(vqxw::IDS_ALARM_GROUP_NAME_CHARS).left(20),
                                  vqxw::load_string(vqxw::IDS_ALARM_GROUP_NO_VARIABLE).left(20),
                                  vqxw::load_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG).left(20)}));
    // "A/B" (id 1) was deleted with its memberships; "Trzecia" got id 1 again; "Druga" has 2.
    EXPECT_EQ(c.children("alarm/group"), 2);
    std::map<std::string, std::string> by_name;
    cfg_iter_t it;
    cfg_children_begin(c.config.Tree(), "alarm/group", &it);
    while (auto *g = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
        by_name[cfg_get_value(c.config.Tree(), g, "name")] = cfg_get_value(c.config.Tree(), g, "id");
    EXPECT_EQ(by_name, (std::map<std::string, std::string>{{"Druga", "2"}, {"Trzecia", "1"}}));
    EXPECT_EQ(c.children("alarm/action/1/group"), 0);
    EXPECT_EQ(c.children("alarm/action/2/group"), 1); // its membership of group 3 stays
}

// The membership rewrite of an existing group: a member hidden by the filter stays, the switching
// variable kept when no site lists it and deleted when its box is cleared; deleting the last
// group removes "alarm/group" and the memberships.
TEST(AlarmGroups, EditKeepsHiddenMembersAndTheStoredVariable)
{
    alarms_config c(
        "/alarm/group/7\nid 7\nname Hala\nvar_name Zaklad/Piec/T\nactive 0\n"
        "/alarm/action/1\ntype var\nalarm_name Temp\n/alarm/action/1/group/1\ngroup_id 7\n"
        "/alarm/action/2\ntype device\nalarm_name Brak\n/alarm/action/2/group/1\ngroup_id 7\n"
        "/alarm/action/2/group/2\ngroup_id 8\n");
    cfg_node_t *group = cfg_find_node(c.config.Tree(), nullptr, "alarm/group/7");
    QStringList combo;
    bool active = true;
    vqxw::dialog_script script{
        run()
            .look([&](vqxw::dialog &d) {
                auto &g = static_cast<CDialogConfigAlarmGroupAdd &>(d);
                auto *box = g.Control<QComboBox>(CDialogConfigAlarmGroupAdd::IDC_VARIABLE);
                for (int i = 0; i < box->count(); ++i)
                    combo << box->itemText(i) + (i == box->currentIndex() ? QStringLiteral("*") : QString());
                active = g.Control<QCheckBox>(CDialogConfigAlarmGroupAdd::IDC_ACTIVE)->isChecked();
                g.Control<QLineEdit>(CDialogConfigAlarmGroupAdd::IDC_FILTER)->setText(QStringLiteral("temp"));
                g.ToggleMember(0); // "Temp" out
            })
            .press(vqxw::IDOK),
        run().check(CDialogConfigAlarmGroupAdd::IDC_BY_VARIABLE, false).press(vqxw::IDOK),
    };
    CDialogConfigAlarmGroupAdd first;
    first.m_config = &c.config;
    first.m_group = group;
    EXPECT_EQ(first.DoModal(), vqxw::IDOK);
    EXPECT_EQ(combo, QStringList{QStringLiteral("Zaklad/Piec/T*")});
    EXPECT_FALSE(active);
    EXPECT_STREQ(c.value("alarm/group/7", "var_name"), "Zaklad/Piec/T");
    EXPECT_EQ(c.children("alarm/action/1/group"), 0);
    EXPECT_EQ(c.children("alarm/action/2/group"), 2); // hidden, still a member; group 8 stays
    CDialogConfigAlarmGroupAdd second;
    second.m_config = &c.config;
    second.m_group = group;
    EXPECT_EQ(second.DoModal(), vqxw::IDOK);
    EXPECT_EQ(c.value("alarm/group/7", "var_name"), nullptr);

    alarms_run_sheet(c.config, CDialogConfigAlarms::PAGE_GROUPS, [&](CDialogConfigAlarms &s) {
        alarms_select(s.GroupsPage()->List(), {"Hala"});
        EXPECT_EQ(alarms_image(s.GroupsPage()->List(), "Hala"), kAlarmImageOff);
        s.GroupsPage()->OnDelete();
    });
    EXPECT_EQ(cfg_find_node(c.config.Tree(), nullptr, "alarm/group"), nullptr);
    EXPECT_EQ(c.children("alarm/action/2/group"), 1);
    EXPECT_STREQ(cfg_get_value_at(c.config.Tree(), "alarm/action/2/group/2", "group_id"), "8");
}

// The output choice: a periodical report offers only e-mail and SMS outputs; a relay clears and
// disables the own-settings box and shows "OK", an e-mail output enables it; an existing entry
// keeps its output in a locked list; OK without an output shows 825.
TEST(AlarmOutAdd, ChoiceOfOneOutput)
{
    alarms_config c;
    struct seen_t {
        QStringList items;
        bool box_enabled = false, box_checked = false, list_enabled = false;
        QString ok;
    };
    auto look = [](seen_t &s, int choose) {
        return [&s, choose](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogConfigAlarmOutAdd::IDC_OUTPUT);
            if (choose >= 0)
                list->setCurrentIndex(list->findData(choose));
            for (int i = 0; i < list->count(); ++i)
                s.items << list->itemText(i);
            auto *box = d.Control<QCheckBox>(CDialogConfigAlarmOutAdd::IDC_OWN_SETTINGS);
            s.box_enabled = box->isEnabled();
            s.box_checked = box->isChecked();
            s.list_enabled = list->isEnabled();
            s.ok = d.Control<QPushButton>(vqxw::IDOK)->text();
        };
    };
    const struct {
        const char *what;
        const char *kind;
        int id;
        bool own;
        int choose;
        QStringList items;
        bool box_enabled, box_checked, list_enabled;
        const char *ok;
        int result_id;
    } cases[] = {
        {"report", "periodical_report", 0, true, 1, {"Mail", "SMS"}, true, true, true, "Dalej", 1},
        {"relay", "var", 0, true, 2, {"Mail", "SMS", "Syrena"}, false, false, true, "OK", 2},
        {"e-mail", "var", 0, false, 1, {"Mail", "SMS", "Syrena"}, true, false, true, "OK", 1},
        {"existing", "var", 3, true, -1, {"Mail", "SMS", "Syrena"}, true, true, false, "Dalej", 3},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        seen_t s;
        vqxw::dialog_script script{run().look(look(s, t.choose)).press(vqxw::IDOK)};
        CDialogConfigAlarmOutAdd dialog;
        dialog.m_kind = t.kind;
        dialog.m_config = &c.config;
        dialog.m_outputId = t.id;
        dialog.m_ownSettings = t.own;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(s.items, t.items);
        EXPECT_EQ(s.box_enabled, t.box_enabled);
        EXPECT_EQ(s.box_checked, t.box_checked);
        EXPECT_EQ(s.list_enabled, t.list_enabled);
        EXPECT_EQ(s.ok, QString::fromUtf8(t.ok));
        EXPECT_EQ(dialog.m_outputId, t.result_id);
        EXPECT_EQ(dialog.m_ownSettings, t.box_checked);
    }
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{run().press(vqxw::IDOK).press(vqxw::IDCANCEL)};
    CDialogConfigAlarmOutAdd dialog;
    dialog.m_kind = "var";
    dialog.m_config = &c.config;
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ALARM_OUT_NOT_CHOSEN));
}
