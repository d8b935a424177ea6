// The rows of the active alarms window without a site: the colours and texts of each state,
// the five filters (chosen and typed), the two check boxes with the counts, the configured
// alarms' rows, the filter lists and the groups of a configuration.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "alarmcond/active_alarms_list.h"
#include "alarmcond/view_active_alarms.h"
#include "controls/report_ctrl.h"
#include "site/site_documents.h"
#include "common/cfg.h"
#include "controls/format.h"

namespace {

vqx_alarm_active_rec_t aatest_active(uint8_t type, uint32_t id, const char *name, uint8_t state,
                                     const char *source = "", int32_t begin = 0)
{
    vqx_alarm_active_rec_t e{};
    e.type = type;
    e.id = id;
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.state = state;
    e.begin = begin;
    std::strncpy(e.source, source, sizeof e.source - 1);
    e.condition = 4;
    e.value = 25;
    return e;
}

vqx_alarm_action_rec_t aatest_action(uint8_t kind, uint32_t id, const char *name, const char *source = "",
                                     bool enabled = true, bool group_active = true)
{
    vqx_alarm_action_rec_t a{};
    a.kind = kind;
    a.id = id;
    std::strncpy(a.name, name, sizeof a.name - 1);
    std::strncpy(a.source, source, sizeof a.source - 1);
    a.enabled = enabled;
    a.group_active = group_active;
    a.condition = 4;
    a.threshold = 25;
    return a;
}

QString aatest_time(int32_t t)
{
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(t));
    return QString::fromStdString(out);
}

// The names of the rows, "name" for an active entry and "[name]" for a configured alarm.
std::vector<std::string> aatest_names(const std::vector<active_alarm_line_t> &lines)
{
    std::vector<std::string> out;
    for (const auto &l : lines)
        out.push_back(l.active ? l.name.toStdString() : "[" + l.name.toStdString() + "]");
    return out;
}

// A device of number 5 named "Sterownik"; no other device.
active_alarms_texts_t aatest_texts()
{
    active_alarms_texts_t t;
    t.var_name = [](const char *name) { return QStringLiteral("Zm:") + QString::fromUtf8(name); };
    t.device_name = [](uint16_t device) -> std::optional<QString> {
        if (device == 5) return QStringLiteral("Sterownik");
        return std::nullopt;
    };
    t.device_alarm = [](uint16_t, int16_t alarm, uint32_t) { return QStringLiteral("Awaria %1").arg(alarm); };
    return t;
}

} // namespace

// Every state's colour (the whole row; an unknown state the default colour with grey "ID" and
// "Informacje") and its "Informacje" text, with the deferment's end, the comment and the user
// appended only for the deferred states.
TEST(ActiveAlarmsList, StateColoursAndInformationTexts)
{
    const int32_t until = 1800000000;
    const QString at = aatest_time(until);
    const struct {
        uint8_t state;
        int32_t postpone;
        int color, id_color;
        QString info;
    } cases[] = {
        {1, until, AA_COLOR_RED, AA_COLOR_RED, QStringLiteral("Aktywny")},
        {2, 0, AA_COLOR_GREY, AA_COLOR_GREY, QStringLiteral("Zakończony")},
        {3, 0, AA_COLOR_BLUE, AA_COLOR_BLUE, QStringLiteral("Odroczony, komentarz: Sprawdzić, użytkownik: jan")},
        {3, until, AA_COLOR_BLUE, AA_COLOR_BLUE,
         QStringLiteral("Odroczony do: ") + at + QStringLiteral(", komentarz: Sprawdzić, użytkownik: jan")},
        {4, 0, AA_COLOR_GREY, AA_COLOR_GREY,
         QStringLiteral("Odraczanie zakończone, komentarz: Sprawdzić, użytkownik: jan")},
        {4, until, AA_COLOR_GREY, AA_COLOR_GREY,
         QStringLiteral("Odraczanie zakończone: ") + at + QStringLiteral(", komentarz: Sprawdzić, użytkownik: jan")},
        {5, 0, AA_COLOR_RED, AA_COLOR_RED,
         QStringLiteral("Aktywny, Odroczony, komentarz: Sprawdzić, użytkownik: jan")},
        {5, until, AA_COLOR_RED, AA_COLOR_RED,
         QStringLiteral("Akt., odroczony do: ") + at + QStringLiteral(", komentarz: Sprawdzić, użytkownik: jan")},
        {6, 0, AA_COLOR_GREY, AA_COLOR_GREY, QStringLiteral("Wyłączony")},
        {9, 0, AA_COLOR_DEFAULT, AA_COLOR_GREY, QStringLiteral("Zakończony")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " until " << c.postpone);
        vqx_alarm_active_rec_t e = aatest_active(1, 42, "Piec", c.state, "T", 1700000000);
        e.postpone_end = c.postpone;
        std::strcpy(e.comment, "Sprawdzić");
        std::strcpy(e.user, "jan");
        CActiveAlarmsList list;
        const auto lines = list.Build({e}, {});
        ASSERT_EQ(lines.size(), 1u);
        const active_alarm_line_t &l = lines[0];
        EXPECT_EQ(l.cells[AA_COL_INFO], c.info);
        for (int col : {AA_COL_NAME, AA_COL_ORIGIN, AA_COL_EVENT, AA_COL_START, AA_COL_END})
            EXPECT_EQ(l.colors[static_cast<size_t>(col)], c.color) << "column " << col;
        EXPECT_EQ(l.colors[AA_COL_ID], c.id_color);
        EXPECT_EQ(l.colors[AA_COL_INFO], c.id_color);
    }
}

// The cells by origin kind: name with the kind's image, origin, event, times with their sort
// values, and the id shown from 10 on only.
TEST(ActiveAlarmsList, CellsOfEachOriginKind)
{
    vqx_alarm_active_rec_t var = aatest_active(1, 12, "Piec", 1, "T", 1700000000);
    var.end = 0;
    vqx_alarm_active_rec_t described = aatest_active(1, 13, "Opis", 1, "T", 1700000001);
    described.has_description = true;
    std::strcpy(described.description, "Za gorąco");
    vqx_alarm_active_rec_t device = aatest_active(2, 9, "Sterownik", 2, "", 1700000002);
    device.device = 5;
    device.event = 7;
    device.end = 1700000100;
    vqx_alarm_active_rec_t gone = aatest_active(2, 14, "Brak", 2);
    gone.device = 6;
    vqx_alarm_active_rec_t db = aatest_active(3, 15, "Baza", 1, "dane");
    db.condition = 6;
    vqx_alarm_active_rec_t global = aatest_active(4, 16, "Globalny", 1);
    global.event = 5;
    vqx_alarm_active_rec_t unlisted = aatest_active(4, 18, "Inny", 1); // kind 4 has no row
    unlisted.event = 4;
    vqx_alarm_active_rec_t logged = aatest_active(5, 17, "Pamięć", 1, "L1");
    logged.condition = 2;
    logged.value = 1.5;

    CActiveAlarmsList list;
    active_alarms_texts_t texts = aatest_texts();
    texts.general_event = [](const vqx_alarm_active_rec_t &e) { return ActiveAlarmGeneralEventText(e); }; // as the window gives it, without a site
    list.SetTexts(std::move(texts));
    const auto lines = list.Build({var, described, device, gone, db, global, logged, unlisted}, {});
    ASSERT_EQ(lines.size(), 8u);
    const struct {
        int image;
        const char *origin, *event, *id;
    } expected[] = {
        {AA_IMAGE_VARIABLE, "Zm:T", "> 25", "12"},
        {AA_IMAGE_VARIABLE, "Zm:T", "Za gorąco", "13"},
        {AA_IMAGE_DEVICE, "Sterownik", "Awaria 7", ""},
        {AA_IMAGE_DEVICE, "???", "Awaria 0", "14"},
        {AA_IMAGE_DATABASE, "Zm:dane", "Przerwa w rejestracji > 6 h", "15"},
        {AA_IMAGE_DEVICE, "Alarm globalny", "Błąd kalibracji", "16"},
        {AA_IMAGE_DATABASE, "Zm:L1", "<= 1.5", "17"},
        {AA_IMAGE_DEVICE, "Alarm globalny", "Alarm globalny", "18"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].name.toStdString());
        EXPECT_EQ(lines[i].image, expected[i].image);
        EXPECT_EQ(lines[i].cells[AA_COL_ORIGIN], QString::fromUtf8(expected[i].origin));
        EXPECT_EQ(lines[i].cells[AA_COL_EVENT], QString::fromUtf8(expected[i].event));
        EXPECT_EQ(lines[i].cells[AA_COL_ID], QString::fromUtf8(expected[i].id));
    }
    EXPECT_EQ(lines[0].cells[AA_COL_START], aatest_time(1700000000));
    EXPECT_EQ(lines[0].start, 1700000000);
    EXPECT_EQ(lines[0].cells[AA_COL_END], QString());
    EXPECT_EQ(lines[2].cells[AA_COL_END], aatest_time(1700000100));
    EXPECT_EQ(lines[2].end, 1700000100);
}

// The filters over one set of entries: a chosen entry is an exact, case-sensitive value, a typed
// text a trimmed search in any case; the origin filter skips an entry without origin, the event
// filter one without event; the group filter by its chosen or typed group.
TEST(ActiveAlarmsList, FiltersChosenAndTyped)
{
    vqx_alarm_active_rec_t piec = aatest_active(1, 21, "Piec", 1, "T");
    vqx_alarm_active_rec_t abc = aatest_active(1, 22, "xABCx", 1, "U");
    abc.condition = 1;
    vqx_alarm_active_rec_t device = aatest_active(2, 123, "Sterownik", 1);
    device.device = 5;
    vqx_alarm_active_rec_t global = aatest_active(4, 5, "Globalny", 1);
    const std::vector<vqx_alarm_active_rec_t> entries = {piec, abc, device, global};
    std::vector<active_alarm_group_t> groups(2);
    groups[0].id = 1;
    groups[0].name = QStringLiteral("Hala");
    groups[0].members = {QStringLiteral("Piec"), QStringLiteral("Sterownik")};
    groups[1].id = 2;
    groups[1].name = QStringLiteral("Magazyn");
    groups[1].members = {QStringLiteral("xABCx")};

    const struct {
        int filter;
        bool chosen;
        const char *text;
        std::vector<std::string> names;
    } cases[] = {
        {AAF_NAME, false, " abc ", {"xABCx"}},
        {AAF_NAME, true, "xabcx", {}},
        {AAF_NAME, true, "xABCx", {"xABCx"}},
        {AAF_ORIGIN, true, "Sterownik", {"Sterownik"}},
        {AAF_ORIGIN, false, "zm:", {"Piec", "xABCx"}},
        {AAF_ID, false, "12", {"Sterownik"}},
        {AAF_ID, true, "21", {"Piec"}},
        {AAF_EVENT, false, "<", {"xABCx", "Globalny"}},
        {AAF_EVENT, true, "> 25", {"Piec", "Globalny"}},
        {AAF_GROUP, true, "Hala", {"Piec", "Sterownik"}},
        {AAF_GROUP, true, "Brak", {"Piec", "xABCx", "Sterownik", "Globalny"}},
        {AAF_GROUP, false, "gaz", {"xABCx"}},
        {AAF_GROUP, false, "a", {"Piec", "xABCx", "Sterownik"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << (c.chosen ? " chosen " : " typed ") << c.text);
        CActiveAlarmsList list;
        list.SetTexts(aatest_texts());
        list.SetGroups(groups);
        if (c.chosen)
            list.Choose(c.filter, QString::fromUtf8(c.text));
        else
            list.Type(c.filter, QString::fromUtf8(c.text));
        EXPECT_EQ(aatest_names(list.Build(entries, {})), c.names);
    }
    // Choosing clears the typed text and typing the chosen entry.
    CActiveAlarmsList list;
    list.Type(AAF_NAME, QStringLiteral("abc"));
    list.Choose(AAF_NAME, QStringLiteral("Piec"));
    EXPECT_TRUE(list.Filter(AAF_NAME).typed.isEmpty());
    list.Type(AAF_NAME, QStringLiteral("p"));
    EXPECT_TRUE(list.Filter(AAF_NAME).chosen.isEmpty());
}

// "Pokaż tylko aktywne alarmy" lists the entries in states 1 and 5 only and counts the others
// in the second number; the configured alarms join with "Pokaż alamy dostępne w konfiguracji":
// once per name, not for a name listed as current (1, 3, 5), hidden by an identifier filter.
TEST(ActiveAlarmsList, CheckBoxesCountsAndConfiguredRows)
{
    const std::vector<vqx_alarm_active_rec_t> active = {
        aatest_active(1, 31, "Piec", 1, "T"), aatest_active(1, 32, "Zimno", 3, "T"),
        aatest_active(1, 33, "Wilgoć", 2, "T"), aatest_active(1, 34, "Para", 5, "T")};
    const std::vector<vqx_alarm_action_rec_t> configured = {
        aatest_action(1, 1, "Piec", "T"), aatest_action(1, 2, "Zimno", "T", false),
        aatest_action(1, 3, "Wilgoć", "T", true, false), aatest_action(1, 4, "Wilgoć", "T"),
        aatest_action(1, 5, "Nowy", "T")};
    const struct {
        bool only_active, configured;
        const char *id_filter;
        std::vector<std::string> names;
    } cases[] = {
        {false, false, "", {"Piec", "Zimno", "Wilgoć", "Para"}},
        {true, false, "", {"Piec", "Para"}},
        {false, true, "", {"Piec", "Zimno", "Wilgoć", "Para", "[Wilgoć]", "[Nowy]"}},
        {true, true, "", {"Piec", "Para", "[Zimno]", "[Wilgoć]", "[Nowy]"}},
        {false, true, "3", {"Piec", "Zimno", "Wilgoć", "Para"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.only_active << c.configured << c.id_filter);
        CActiveAlarmsList list;
        list.show_all = !c.only_active;
        list.show_configured = c.configured;
        list.Type(AAF_ID, QString::fromUtf8(c.id_filter));
        EXPECT_EQ(aatest_names(list.Build(active, configured)), c.names);
        if (c.id_filter[0] == '\0') {
            EXPECT_EQ(list.ActiveCount(), 2);
            EXPECT_EQ(list.FilteredCount(), 4);
        }
    }
    // The configured alarms' state texts, colours and empty time cells with sort value -1.
    CActiveAlarmsList list;
    list.show_configured = true;
    const auto lines = list.Build({}, configured);
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        const char *info;
        int color;
    } states[] = {{"Dostępny", AA_COLOR_DEFAULT}, {"Wyłączony w konfiguracji", AA_COLOR_BLUE},
                  {"Wyłączony przez grupę", AA_COLOR_BLUE}, {"Dostępny", AA_COLOR_DEFAULT}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i].active);
        EXPECT_EQ(lines[i].cells[AA_COL_INFO], QString::fromUtf8(states[i].info)) << i;
        EXPECT_EQ(lines[i].colors[AA_COL_NAME], states[i].color) << i;
        EXPECT_EQ(lines[i].start, -1);
        EXPECT_EQ(lines[i].end, -1);
        EXPECT_TRUE(lines[i].cells[AA_COL_START].isEmpty());
        EXPECT_TRUE(lines[i].cells[AA_COL_ID].isEmpty());
    }
    // An empty site: no rows, both numbers 0.
    CActiveAlarmsList empty;
    EXPECT_TRUE(empty.Build({}, {}).empty());
    EXPECT_EQ(empty.ActiveCount(), 0);
    EXPECT_EQ(empty.FilteredCount(), 0);
}

// A configured alarm's event filter applies always (an alarm without event text never matches
// a non-empty one); an active entry's only when it has an event text.
TEST(ActiveAlarmsList, EventFilterOnConfiguredAlarms)
{
    CActiveAlarmsList list;
    list.show_configured = true;
    list.Type(AAF_EVENT, QStringLiteral(">"));
    const auto lines =
        list.Build({aatest_active(4, 40, "Globalny", 1)}, {aatest_action(4, 41, "Ogólny"), aatest_action(1, 42, "Piec", "T")});
    EXPECT_EQ(aatest_names(lines), (std::vector<std::string>{"Globalny", "[Piec]"}));
}

// The rights decide before any filter: hidden entries are neither listed, counted nor offered
// in the filter lists; the lists hold every text once, the empty entry first, ids from 10 on.
TEST(ActiveAlarmsList, RightsAndFilterLists)
{
    active_alarms_texts_t texts = aatest_texts();
    texts.active_visible = [](const vqx_alarm_active_rec_t &e) { return std::strcmp(e.name, "Tajny") != 0; };
    texts.action_visible = [](const vqx_alarm_action_rec_t &a) { return std::strcmp(a.name, "Ukryty") != 0; };
    const std::vector<vqx_alarm_active_rec_t> active = {
        aatest_active(1, 7, "Piec", 1, "T"), aatest_active(1, 50, "Piec", 2, "T"), aatest_active(1, 51, "Tajny", 1, "S")};
    const std::vector<vqx_alarm_action_rec_t> configured = {aatest_action(1, 1, "Ukryty", "X"),
                                                            aatest_action(3, 2, "Baza", "dane")};
    CActiveAlarmsList list;
    list.SetTexts(texts);
    EXPECT_EQ(aatest_names(list.Build(active, configured)), (std::vector<std::string>{"Piec", "Piec"}));
    EXPECT_EQ(list.FilteredCount(), 2);
    EXPECT_EQ(list.FilterEntries(AAF_NAME, active, configured), (QStringList{QString(), QStringLiteral("Piec")}));
    EXPECT_EQ(list.FilterEntries(AAF_ID, active, configured), (QStringList{QString(), QStringLiteral("50")}));
    EXPECT_EQ(list.FilterEntries(AAF_ORIGIN, active, configured), (QStringList{QString(), QStringLiteral("Zm:T")}));
    list.show_configured = true;
    EXPECT_EQ(list.FilterEntries(AAF_NAME, active, configured),
              (QStringList{QString(), QStringLiteral("Piec"), QStringLiteral("Baza")}));
    EXPECT_EQ(list.FilterEntries(AAF_ID, active, configured), (QStringList{QString(), QStringLiteral("50")}));
}

// The groups of a configuration: nonzero ids with names only, members by their "group_id"
// (0 ignored), an alarm joining the first group of its id.
TEST(ActiveAlarmsList, GroupsOfTheConfiguration)
{
    cfg_node_t tree;
    cfg_init(&tree);
    const char *rows = "/alarm/group/1\nid 3\nname Hala\n"
                       "/alarm/group/2\nid 0\nname Zero\n"
                       "/alarm/group/3\nid 4\n"
                       "/alarm/group/4\nid 3\nname Druga\n"
                       "/alarm/group/5\nid 70000\nname Duża\n"
                       "/alarm/action/10\nalarm_name Piec\n"
                       "/alarm/action/10/group/1\ngroup_id 3\n"
                       "/alarm/action/10/group/2\ngroup_id 0\n"
                       "/alarm/action/11\nalarm_name Zimno\n"
                       "/alarm/action/11/group/1\ngroup_id 4464\n"
                       "/alarm/action/12\n"
                       "/alarm/action/12/group/1\ngroup_id 3\n";
    ASSERT_EQ(cfg_parse_text(&tree, rows), 0);
    const std::vector<active_alarm_group_t> groups = LoadActiveAlarmGroups(&tree);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, QStringLiteral("Hala"));
    EXPECT_EQ(groups[0].members, (std::set<QString>{QStringLiteral("Piec")}));
    EXPECT_EQ(groups[1].name, QStringLiteral("Druga"));
    EXPECT_TRUE(groups[1].members.empty());
    // 70000 as an unsigned 16-bit value is 4464.
    EXPECT_EQ(groups[2].id, 4464);
    EXPECT_EQ(groups[2].members, (std::set<QString>{QStringLiteral("Zimno")}));
    EXPECT_TRUE(LoadActiveAlarmGroups(nullptr).empty());
    cfg_destroy(&tree);
}

TEST(ActiveAlarmsList, ConditionTexts)
{
    const struct {
        uint8_t condition;
        double threshold;
        bool has_description;
        const char *description, *text;
    } cases[] = {
        {1, 2.5, false, "", "< 2.5"},    {2, -3, false, "", "<= -3"},    {3, 1e6, false, "", ">= 1e+06"},
        {4, 25, true, "", "> 25"},       {4, 25, true, "Gorąco", "Gorąco"}, {4, 25, false, "Gorąco", "> 25"},
        {9, 0.1, false, "", " 0.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAlarmCondition(c.condition, c.threshold, c.has_description, c.description),
                  QString::fromUtf8(c.text));
}

// The window without a site: its columns and title, an empty list that no refresh fills, the
// buttons off, and typing in a filter starting the one-second timer that applies it.
TEST(ActiveAlarmsView, WithoutASiteAndTheTypingTimer)
{
    CDocActiveAlarms doc;
    CViewActiveAlarms view(doc);
    view.resize(800, 480);
    view.OnInitialUpdate();
    EXPECT_EQ(doc.title(), QStringLiteral("Aktywne alarmy"));
    CReportCtrl &list = view.List();
    const char *titles[] = {"Nazwa", "Pochodzenie", "Zdarzenie", "Czas rozpoczęcia", "Czas zakończenia", "ID", "Informacje"};
    ASSERT_EQ(list.GetActiveColumnCount(), AA_COLUMNS);
    for (int c = 0; c < AA_COLUMNS; ++c) EXPECT_EQ(list.GetColumnTitle(c), titles[c]);
    EXPECT_EQ(list.GetColumnWidth(AA_COL_NAME), 150);
    EXPECT_EQ(list.Color(AA_COLOR_GREY), CViewActiveAlarms::kGrey);
    EXPECT_EQ(list.Color(AA_COLOR_BLUE), CViewActiveAlarms::kBlue);
    view.on_message(vqxw::WM_DATA_CHANGED, 0, 0);
    EXPECT_EQ(view.RebuildCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    for (unsigned b : {CViewActiveAlarms::IDC_REMOVE, CViewActiveAlarms::IDC_REMOVE_FINISHED, CViewActiveAlarms::IDC_DEFER,
                       CViewActiveAlarms::IDC_SWITCH_OFF, CViewActiveAlarms::IDC_HELP})
        EXPECT_FALSE(view.Button(b)->isEnabled()) << b;
    // The layout: the list under the check boxes, the panel and its label above the buttons.
    const QRect check = view.CheckBox(CViewActiveAlarms::IDC_ONLY_ACTIVE)->geometry();
    EXPECT_EQ(list.geometry().top(), check.bottom() + 1 + 10);
    EXPECT_EQ(view.Button(CViewActiveAlarms::IDC_REMOVE)->geometry().bottom(), 480 - 10 - 1);
    EXPECT_LT(list.geometry().bottom(), view.ConfigLabel()->geometry().top());
    EXPECT_LT(view.ConfigLabel()->geometry().bottom(), view.Panel().geometry().top());
    EXPECT_LT(view.Panel().geometry().bottom(), view.Button(CViewActiveAlarms::IDC_REMOVE)->geometry().top());

    view.TypeFilter(AAF_NAME, QStringLiteral("abc"));
    EXPECT_TRUE(view.has_timer(CViewActiveAlarms::kFilterTimer));
    EXPECT_EQ(view.timer_period(CViewActiveAlarms::kFilterTimer), 1000u);
    EXPECT_EQ(view.Rows().Filter(AAF_NAME).typed, QStringLiteral("abc"));
    view.on_timer(CViewActiveAlarms::kFilterTimer);
    EXPECT_FALSE(view.has_timer(CViewActiveAlarms::kFilterTimer));
    // A chosen entry applies at once and clears the typed text.
    view.FilterBox(AAF_NAME)->addItem(QStringLiteral("Piec"));
    view.ChooseFilter(AAF_NAME, view.FilterBox(AAF_NAME)->count() - 1);
    EXPECT_EQ(view.Rows().Filter(AAF_NAME).chosen, QStringLiteral("Piec"));
    EXPECT_TRUE(view.Rows().Filter(AAF_NAME).typed.isEmpty());
    view.SetOnlyActive(true);
    EXPECT_FALSE(view.Rows().show_all);
    EXPECT_TRUE(view.CheckBox(CViewActiveAlarms::IDC_ONLY_ACTIVE)->isChecked());
}
