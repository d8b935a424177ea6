// The alarm events pane: the translation of the stored descriptions, the status and id texts,
// the groups of the server configuration and their filter, the five filters and their lists
// (CAlarmEventList), and the pane itself on a data file written by the database layer: its rows,
// the filter boxes, the time-range presets and pickers, copying, the exports, printing, and an
// event altered behind the system's back (isql-fb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPdfWriter>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/cp1250.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "db/fdb/fdb.h"
#include "db/record.h"
#include "isql.h"
#include "logdata/alarm_events.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_alarm_events.h"
#include "logdata/view_log_data.h"
#include "logdata_pane_host.h"
#include "logdata_test_files.h"
#include "picture_support.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

// Decodes the literal as UTF-8, so that the Polish letters of the expected texts are compared as
// characters. An empty literal equals a null QString under Qt's comparison, which lets "" stand
// for a blank cell below.
QString u(const char *text) { return QString::fromUtf8(text); }

// The exchange is a plain substring replacement, so what matters is which phrases contain each
// other. "wylaczenie alarmu" does not contain "wlaczenie alarmu" (a y follows its w), so looking
// for the shorter phrase first leaves the longer one whole.
TEST(AlarmEventText, StoredDescriptionsInTheClientsLanguage)
{
    struct text_case {
        const char *stored;
        const char *shown;
    };
    const text_case cases[] = {
        {"zanik komunikacji", "zanik komunikacji"},
        {"wznowienie komunikacji", "wznowienie komunikacji"},
        {"wlaczenie alarmu", "włączenie alarmu"},
        {"włączenie alarmu", "włączenie alarmu"},
        {"wylaczenie alarmu", "wyłączenie alarmu"},
        {"wyłączenie alarmu", "wyłączenie alarmu"},
        // A phrase inside a longer text is replaced wherever it stands.
        {"T > 25: wlaczenie alarmu", "T > 25: włączenie alarmu"},
        {"wlaczenie alarmu, wlaczenie alarmu", "włączenie alarmu, włączenie alarmu"},
        {"wylaczenie alarmu (T)", "wyłączenie alarmu (T)"},
        // Only the first phrase met in the table's order is replaced.
        {"wylaczenie alarmu po wlaczenie alarmu", "wylaczenie alarmu po włączenie alarmu"},
        // Case-sensitive: these stay as they are.
        {"Zanik komunikacji", "Zanik komunikacji"},
        {"WLACZENIE ALARMU", "WLACZENIE ALARMU"},
        {"zanik komunikacji!", "zanik komunikacji!"},
        {"", ""},
    };
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.stored);
        // In the case of two different phrases "wlaczenie alarmu" is replaced although it stands
        // second in the text: the order of the phrase table decides, not the position. The search
        // then ends, and "wylaczenie alarmu" keeps its stored spelling.
        EXPECT_EQ(TranslateEventText(u(c.stored)), u(c.shown));
    }
    // The list's form: no carriage returns, line feeds as blanks.
    EXPECT_EQ(AlarmEventDescriptionText(u("wlaczenie alarmu\r\nT > 25\n")),
              u("włączenie alarmu T > 25 "));
}

// Status 0 gives a blank cell, while a code above 5 gives a question mark, so an unknown status
// stays visible in the list.
TEST(AlarmEventText, StatusAndIdTexts)
{
    const std::pair<int, const char *> statuses[] = {
        {0, ""},
        {1, "włączenie alarmu"},
        {2, "wyłączenie alarmu"},
        {3, "włączenie dostępności alarmu"},
        {4, "wyłączenie dostępności alarmu"},
        {5, "odroczenie alarmu"},
        {6, "?"},
        {255, "?"},
    };
    // The streamed status names the failing case, as this loop sets no trace.
    for (const auto &[status, text] : statuses) EXPECT_EQ(AlarmEventStatusText(status), u(text)) << status;
    // 9 and 10 are the two sides of the limit under which an id counts as none. 4294967295 is the
    // largest 32-bit value and would come out as -1 if the id were formatted as a signed number.
    const std::pair<uint32_t, const char *> ids[] = {{0, ""}, {9, ""}, {10, "10"}, {4294967295u, "4294967295"}};
    for (const auto &[id, text] : ids) EXPECT_EQ(AlarmEventIdText(id), u(text)) << id;
}

// The server configuration of the group tests.
constexpr const char *kGroupsConfig =
    "/alarm/group/1\nid 1\nname Hala\n"
    "/alarm/group/2\nid 2\nname \"Hala mroźnia\"\n"
    "/alarm/group/3\nid x3\nname \"Bez numeru\"\n"
    "/alarm/group/4\nid 4\nname \"\"\n"
    "/alarm/group/5\nid 65541\nname Biuro\n"
    "/alarm/action/1\nalarm_name Goraco\n"
    "/alarm/action/1/group/0\ngroup_id 1\n"
    "/alarm/action/1/group/1\ngroup_id 2\n"
    "/alarm/action/2\nalarm_name Zimno\n"
    "/alarm/action/2/group/0\ngroup_id 2\n"
    "/alarm/action/2/group/1\ngroup_id 9\n"
    "/alarm/action/3\nalarm_name \"\"\n"
    "/alarm/action/3/group/0\ngroup_id 1\n"
    "/alarm/action/4\nalarm_name Dym\n"
    "/alarm/action/4/group/0\ngroup_id 5\n";

// Parses a configuration text and returns the groups found in it. The tree lives only inside this
// function, so the groups must hold their own copies of names and alarms.
std::vector<log_alarm_group_t> groups_of(const char *text)
{
    cfg_node_t tree;
    cfg_init(&tree);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns one. A text that fails to parse marks the test as failed
    // and the function goes on.
    EXPECT_EQ(cfg_parse_text(&tree, text), 0);
    std::vector<log_alarm_group_t> groups = LoadAlarmGroups(&tree);
    // The groups are already built here; callers read them after the tree is gone.
    cfg_destroy(&tree);
    return groups;
}

// Follows each kind of entry in kGroupsConfig: five group sections of which two are dropped, and
// four actions whose group_id lines link an alarm's name to the groups.
TEST(AlarmEventGroups, GroupsOfTheServerConfigurationAndTheirAlarms)
{
    const std::vector<log_alarm_group_t> groups = groups_of(kGroupsConfig);
    // No integer id, or an empty name: no group. The id is kept in 16 bits.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, 1);
    EXPECT_EQ(groups[0].name, u("Hala"));
    // Action 3 also points to group 1, but its alarm name is empty, so it adds nothing to the set.
    EXPECT_EQ(groups[0].alarms, (std::set<QString>{u("Goraco")}));
    EXPECT_EQ(groups[1].name, u("Hala mroźnia"));
    // Goraco belongs to two groups and is found in both. Zimno's other link goes to id 9, which no
    // group has, and is passed over without creating one.
    EXPECT_EQ(groups[1].alarms, (std::set<QString>{u("Goraco"), u("Zimno")}));
    // 65541 - 65536 = 5: the stored id is the low 16 bits of the configured one.
    EXPECT_EQ(groups[2].id, 5);
    EXPECT_EQ(groups[2].name, u("Biuro"));
    // Dym's action names group_id 5, so the link is found by the shortened id and not by the 65541
    // written in the group's section.
    EXPECT_EQ(groups[2].alarms, (std::set<QString>{u("Dym")}));
    // A null tree is allowed and gives an empty list.
    EXPECT_TRUE(LoadAlarmGroups(nullptr).empty());
    // Actions alone make no groups; the sections under /alarm/group do.
    EXPECT_TRUE(groups_of("/alarm/action/1\nalarm_name Goraco\n").empty());
}

// The filter decides in two steps. If the exact text is the name of a loaded group, membership in
// that group settles it. Otherwise the search text is trimmed and looked for, without regard to
// case, in the names of the alarm's own groups; an empty search lets through even an alarm that
// has no group.
TEST(AlarmEventGroups, GroupFilter)
{
    const std::vector<log_alarm_group_t> groups = groups_of(kGroupsConfig);
    struct group_case {
        const char *alarm;
        const char *exact;
        const char *search;
        bool passes;
    };
    // Zimno is in "Hala mroźnia" alone. With the exact text "Hala" it fails, though that is part
    // of its group's name; with "hala", which names no group in that case, the empty search lets
    // it pass. "biur" rejects Zimno and accepts Dym, whose group is Biuro.
    const group_case cases[] = {
        {"Goraco", "", "", true},
        {"Nikt", "", "", true},
        {"Goraco", "Hala", "", true},
        {"Zimno", "Hala", "", false},                // the exact group decides
        {"Zimno", "Hala mroźnia", "", true},
        {"Zimno", "hala", "", true},                 // no group of that exact name: the search decides (empty)
        {"Zimno", "Nie ma", "biur", false},
        {"Dym", "Nie ma", "biur", true},
        {"Zimno", "", "hala", true},                 // a part of the name in any case
        {"Zimno", "", "MROŹ", true},
        {"Zimno", "", "biuro", false},
        {"Nikt", "", "hala", false},
        {"Goraco", "", "  HALA  ", true},
    };
    for (const group_case &c : cases) {
        SCOPED_TRACE(std::string(c.alarm) + " / " + c.exact + " / " + c.search);
        EXPECT_EQ(MatchGroupFilter(groups, u(c.alarm), u(c.exact), u(c.search)), c.passes);
    }
}

// Builds an event in its stored form: the description keeps its unaccented phrases and line ends,
// and the code under test turns them into the shown text.
log_alarm_event_t event(int32_t t, uint8_t status, const char *name, const char *source,
                        const char *description, uint32_t id, const char *user = "")
{
    log_alarm_event_t e;
    e.time = t;
    e.status = status;
    e.name = u(name);
    e.source = u(source);
    e.description = u(description);
    e.user = u(user);
    e.id = id;
    return e;
}

// The events of the list and pane tests, in time order.
std::vector<log_alarm_event_t> sample_events()
{
    // The values are chosen to collide. "Gor" begins "Goraco", and "goraco hala" contains it in
    // another case; "lab/t" and "Lab/T" differ in case only, as do the two texts about lost
    // communication. Status 7 is unknown, ids 5 and 9 lie below 10, and one description spans two
    // lines. Tests that use row numbers or expected lists depend on this order.
    return {
        event(kT0, 1, "Goraco", "Lab/T", "wlaczenie alarmu", 12),
        event(kT0 + 60, 2, "Goraco", "Lab/T", "wylaczenie alarmu", 12),
        event(kT0 + 120, 7, "goraco hala", "Lab/T2", "Czujnik: wlaczenie alarmu\r\nT > 25", 5, "anna"),
        event(kT0 + 180, 0, "Zimno", "lab/t", "Zanik komunikacji", 30),
        event(kT0 + 240, 5, "Gor", "Lab", "zanik komunikacji", 9),
    };
}

// Text 1 of a row is the alarm's name. The names come in list order, so comparing them checks the
// order as well as the choice of rows.
QStringList row_names(const CAlarmEventList &list)
{
    QStringList names;
    for (const auto &r : list.Rows()) names << r.texts[1];
    return names;
}

// A chosen entry must equal the row's text, case included; a typed text need only occur in it, in
// any case. Both are compared with the shown text and not with the stored one.
TEST(AlarmEventList, FiltersKeepTheEventsTheyMatch)
{
    using F = CAlarmEventList;
    struct filter_case {
        const char *name;
        F::filter_t filter;
        bool chosen; // an entry chosen (exact) or a text typed (search)
        const char *text;
        QStringList rows;
    };
    // Some results need a second look. Typing "9" finds nothing, as the event with id 9 shows a
    // blank id, and "3" finds 30. "WŁĄCZENIE" skips "wyłączenie alarmu", which does not contain
    // it. The group search "hala" brings Zimno through "Hala mroźnia" but not the alarm "goraco
    // hala", whose own name is not searched and which is in no group.
    const filter_case cases[] = {
        {"nothing", F::kName, false, "", {"Goraco", "Goraco", "goraco hala", "Zimno", "Gor"}},
        {"a part typed in lower case", F::kName, false, "gora", {"Goraco", "Goraco", "goraco hala"}},
        {"a name chosen", F::kName, true, "Goraco", {"Goraco", "Goraco"}},
        {"a source typed", F::kSource, false, "lab/t", {"Goraco", "Goraco", "goraco hala", "Zimno"}},
        {"a source chosen", F::kSource, true, "Lab/T", {"Goraco", "Goraco"}},
        {"an id chosen", F::kId, true, "12", {"Goraco", "Goraco"}},
        {"an id below 10 is no id", F::kId, false, "9", {}},
        {"an id typed", F::kId, false, "3", {"Zimno"}},
        {"a translated description", F::kDescription, false, "WŁĄCZENIE", {"Goraco", "goraco hala"}},
        {"a description chosen", F::kDescription, true, "Czujnik: włączenie alarmu T > 25", {"goraco hala"}},
        {"a group chosen", F::kGroup, true, "Hala", {"Goraco", "Goraco"}},
        {"group names typed", F::kGroup, false, "hala", {"Goraco", "Goraco", "Zimno"}},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that no filter of an earlier case narrows a later one.
        CAlarmEventList list;
        list.SetEvents(sample_events());
        list.SetGroups(groups_of(kGroupsConfig));
        if (c.chosen)
            list.ChooseFilter(c.filter, u(c.text));
        else
            list.TypeFilter(c.filter, u(c.text));
        EXPECT_EQ(row_names(list), c.rows);
    }
    // Choosing empties the typed text and typing the chosen entry.
    CAlarmEventList list;
    // The two forms of one filter exclude each other, so the order of calls matters: the later
    // call clears what the earlier one set.
    list.TypeFilter(F::kName, u("x"));
    list.ChooseFilter(F::kName, u("Goraco"));
    EXPECT_EQ(list.Filter(F::kName).exact, u("Goraco"));
    EXPECT_TRUE(list.Filter(F::kName).search.isEmpty());
    list.TypeFilter(F::kName, u("Zi"));
    EXPECT_TRUE(list.Filter(F::kName).exact.isEmpty());
    EXPECT_EQ(list.Filter(F::kName).search, u("Zi"));
}

TEST(AlarmEventList, RowTextsAndTheUsersRights)
{
    CAlarmEventList list;
    list.SetEvents(sample_events());
    // A copy of the rows, so the checks below do not depend on later changes to the list.
    const std::vector<CAlarmEventList::row_t> rows = list.Rows();
    // Must stop the test on a mismatch, since rows up to index 4 are read next.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].texts[1], u("goraco hala"));
    EXPECT_EQ(rows[2].texts[2], u("?"));
    EXPECT_EQ(rows[2].texts[3], u("Lab/T2"));
    EXPECT_EQ(rows[2].texts[4], u("Czujnik: włączenie alarmu T > 25"));
    EXPECT_EQ(rows[2].texts[5], u("anna"));
    // The event's id is 5, below 10, so the cell is blank; row 4 with id 9 is the same.
    EXPECT_EQ(rows[2].texts[6], u(""));
    EXPECT_EQ(rows[0].texts[2], u("włączenie alarmu"));
    EXPECT_EQ(rows[3].texts[6], u("30"));
    EXPECT_EQ(rows[4].texts[6], u(""));
    // An alarm the user may not see is neither listed nor offered by the filter lists.
    list.SetVisible([](const QString &alarm) { return alarm != QLatin1String("Goraco"); });
    // The predicate gets the alarm's name as stored. "goraco hala" stays, because the test's
    // comparison is of whole names and minds case.
    EXPECT_EQ(row_names(list), (QStringList{"goraco hala", "Zimno", "Gor"}));
    EXPECT_EQ(list.FilterEntries(CAlarmEventList::kName), (QStringList{"", "goraco hala", "Zimno", "Gor"}));
}

// The entries come in order of first appearance after a leading empty one, which stands for no
// filter. Sorting is left to the pane's boxes.
TEST(AlarmEventList, FilterListsHoldEachValueOnce)
{
    CAlarmEventList list;
    list.SetEvents(sample_events());
    list.SetGroups(groups_of(kGroupsConfig));
    struct list_case {
        CAlarmEventList::filter_t filter;
        QStringList entries;
    };
    // Values that differ in case only are merged under the spelling met first: "Zanik komunikacji"
    // stands for both such events. Ids 5 and 9 have no text and give no entry. Groups come from
    // the configuration, so "Biuro" is offered although none of the events belongs to it.
    const list_case cases[] = {
        // "lab/t" is "Lab/T" in another case; "Lab", the beginning of "Lab/T", is listed too.
        {CAlarmEventList::kSource, {"", "Lab/T", "Lab/T2", "Lab"}},
        {CAlarmEventList::kName, {"", "Goraco", "goraco hala", "Zimno", "Gor"}},
        {CAlarmEventList::kId, {"", "12", "30"}},
        {CAlarmEventList::kDescription,
         {"", u("włączenie alarmu"), u("wyłączenie alarmu"), u("Czujnik: włączenie alarmu T > 25"),
          "Zanik komunikacji"}},
        {CAlarmEventList::kGroup, {"", "Hala", u("Hala mroźnia"), "Biuro"}},
    };
    for (const list_case &c : cases) EXPECT_EQ(list.FilterEntries(c.filter), c.entries) << c.filter;
}

// ---- the pane on a data file ----

std::vector<uint8_t> alarm_record(const log_alarm_event_t &e)
{
    // The record's size comes from the database layer's own type table, and the zero fill gives
    // bytes the encoder does not write a defined value.
    std::vector<uint8_t> r(static_cast<size_t>(vqxdb_type_row(VQXDB_TYPE_ALARM)->size), 0);
    // These strings own the bytes behind the c_str() pointers handed to the encoder, so they have
    // to live until the call returns. The id goes in as decimal text.
    const std::string name = e.name.toStdString(), source = e.source.toStdString(),
                      description = e.description.toStdString(), user = e.user.toStdString(),
                      id = std::to_string(e.id);
    EXPECT_EQ(vqxdb_record_encode(VQXDB_TYPE_ALARM, r.data(), r.size(),
                                  {{"t", e.time},
                                   {"status", e.status},
                                   {"name", name.c_str()},
                                   {"source", source.c_str()},
                                   {"description", description.c_str()},
                                   {"username", user.c_str()},
                                   {"id", id.c_str()}}),
              0);
    return r;
}

// Gives each test its own run of SetUp, with a data file of two alarm tables and one data table,
// and opens the pane on a chosen table through the document.
class AlarmEventPane : public logdata_test::pane_file_test {
protected:
    AlarmEventPane() : pane_file_test("alarm-events-") {}

    // The file is written and closed before a test opens it through the document. A failed ASSERT
    // here makes gtest skip the test's body, so no test runs on a half-written file.
    void SetUp() override
    {
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, file));
        std::vector<std::vector<uint8_t>> records;
        for (const log_alarm_event_t &e : sample_events()) records.push_back(alarm_record(e));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_ALARM, "Zaklad/alarmy", nullptr, records));
        // Nine changes in one second, stored in their order.
        std::vector<std::vector<uint8_t>> same_second;
        // The times are equal, so time alone cannot order these rows; the numbered names show the
        // stored order. The status alternates, 1 for odd numbers and 2 for even ones.
        for (int i = 1; i <= 9; ++i) {
            const std::string name = "A" + std::to_string(i);
            same_second.push_back(alarm_record(event(kT0 + 300, i % 2 ? 1 : 2, name.c_str(), "Lab/T", "", 12)));
        }
        ASSERT_TRUE(append(&db, VQXDB_TYPE_ALARM, "Zaklad/sekunda", nullptr, same_second));
        // Readings of 20.0 and 21.0 °C, one hour before and one hour after kT0, so the file's data
        // reach beyond the last event at kT0 + 300.
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Piec/T", kTempInfo,
                           {history_record(kT0 - 3600, 200), history_record(kT0 + 3600, 210)}));
        ASSERT_EQ(vqxdb_close(&db), 0);
        // Needed before a pane can be opened: it registers the template that ties the view class
        // to the document.
        install_pane_templates(area, docs, CViewLogDataAlarmEvent::kViewClass, LogDataSetAlarmEventTemplate);
    }

    // The data file's document and its alarm events pane.
    CViewLogDataAlarmEvent *open(const std::string &table = "Zaklad/alarmy")
    {
        // Null when the document does not open or refuses the table; the tests check for it before
        // using the pane.
        if (open_file_document() == nullptr || !doc->OpenAlarmEvents(table)) return nullptr;
        // The pane just opened is the last view of the document. The cast gives null if that view
        // is of another class.
        return qobject_cast<CViewLogDataAlarmEvent *>(doc->views().back());
    }

    // Reads the cells as the list displays them. Rows are positions on the screen and items are
    // the list's own indices, so GetItemFromRow has to translate under the current sort.
    static QStringList column(const CViewLogDataAlarmEvent &pane, int c)
    {
        QStringList texts;
        const CReportCtrl &list = pane.List();
        for (int row = 0; row < list.GetRowCount(); ++row)
            texts << QString::fromStdString(list.GetItemText(list.GetItemFromRow(row), c));
        return texts;
    }
};

TEST_F(AlarmEventPane, ListsTheEventsOfTheTable)
{
    // Set up before the pane opens, because reading the events can itself raise a message box. The
    // check at the end of the test then covers the opening too.
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(CDocLogData::CanOpenPane(CViewLogDataAlarmEvent::kViewClass));
    EXPECT_EQ(pane->TableName(), "Zaklad/alarmy");
    EXPECT_EQ(pane->windowTitle(), u("Dostępne dane: Zaklad/alarmy"));
    // The document's title stays its browser's.
    EXPECT_EQ(doc->title(), QString::fromStdString(file));
    // The data span is old and short: everything.
    EXPECT_EQ(pane->Preset(), 0);
    EXPECT_EQ(pane->PresetBox()->currentText(), u("wszystko"));
    EXPECT_EQ(column(*pane, 1), (QStringList{"Goraco", "Goraco", "goraco hala", "Zimno", "Gor"}));
    EXPECT_EQ(column(*pane, 2), (QStringList{"włączenie alarmu", "wyłączenie alarmu", "?", "",
                                             "odroczenie alarmu"}));
    EXPECT_EQ(column(*pane, 4)[2], u("Czujnik: włączenie alarmu T > 25"));
    // The blanks are the events with ids 5 and 9.
    EXPECT_EQ(column(*pane, 6), (QStringList{"12", "12", "", "30", ""}));
    EXPECT_EQ(pane->List().GetColumnTitle(0), "Czas i data");
    EXPECT_EQ(pane->List().GetColumnTitle(3), "Źródło alarmu");
    EXPECT_EQ(pane->List().GetColumnWidth(0), 115);
    EXPECT_EQ(pane->List().GetColumnWidth(6), 50);
    // The frame's tool bar 238.
    ASSERT_NE(pane->ToolBar(), nullptr);
    QStringList labels;
    // Separators are actions too and are left out, so only the commands are compared, in their
    // order on the bar.
    for (QAction *a : pane->ToolBar()->actions())
        if (!a->isSeparator()) labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Kopiuj", "Eksport", "Eksport zaznaczonych", "Drukuj",
                                   "Pokaż podgląd wydruku"}));
    // The filter lists of the events read.
    EXPECT_EQ(pane->FilterBox(CAlarmEventList::kSource)->count(), 4);
    // The four entries are this empty one and three sources, "lab/t" being merged into "Lab/T".
    EXPECT_EQ(pane->FilterBox(CAlarmEventList::kSource)->itemText(0), u(""));
    // A data file has no site: the view state is not kept.
    CProfileView::ProfileWnd record;
    // The record's address travels as the message's integer parameter and the pane fills the
    // record in during the call, so it can be read right after.
    vqxw::send_message(pane, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.keep, 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The list's sort is not stable: the changes of one second keep the order they were stored in,
// and the reversed sort shows them reversed.
TEST_F(AlarmEventPane, EventsOfOneSecondKeepTheirStoredOrder)
{
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open("Zaklad/sekunda");
    ASSERT_NE(pane, nullptr);
    QStringList stored;
    for (int i = 1; i <= 9; ++i)
        stored << QStringLiteral("A%1").arg(i);
    EXPECT_EQ(column(*pane, 1), stored);
    // Column 0 is the time, sorted downwards. With nine equal times the result must be A9 to A1,
    // which needs the stored position as a second key that is reversed together with the sort.
    pane->List().SortItems(0, false);
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(column(*pane, 1), stored);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AlarmEventPane, FilterBoxesNarrowTheList)
{
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open();
    ASSERT_NE(pane, nullptr);
    // The count of reads so far. Comparing it later shows that the filters work on the events
    // already in memory.
    const int loads = pane->LoadCount();
    QComboBox *names = pane->FilterBox(CAlarmEventList::kName);
    // Typing part of a name in lower case.
    names->lineEdit()->setText(QString());
    names->lineEdit()->selectAll();
    // insert() replaces the selection and counts as an edit, so QLineEdit emits textEdited, which
    // setText() does not.
    names->lineEdit()->insert(u("gor"));
    EXPECT_EQ(column(*pane, 1), (QStringList{"Goraco", "Goraco", "goraco hala", "Gor"}));
    // Choosing an entry of the sorted list: exactly that name.
    const int goraco = names->findText(u("Goraco"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText() gives -1 when the entry is missing, and that must not be passed on as an index.
    ASSERT_GE(goraco, 0);
    // Emitting activated() stands for the user's pick from the list; setting the index from code
    // would not emit it.
    names->activated(goraco);
    EXPECT_EQ(column(*pane, 1), (QStringList{"Goraco", "Goraco"}));
    EXPECT_EQ(pane->Events().Filter(CAlarmEventList::kName).exact, u("Goraco"));
    // The empty entry lets everything through again; nothing was read again.
    names->activated(names->findText(QString()));
    EXPECT_EQ(column(*pane, 1).size(), 5);
    EXPECT_EQ(pane->LoadCount(), loads);
    // The sorted lists: the empty entry first, then without regard to case.
    QStringList entries;
    for (int i = 0; i < names->count(); ++i) entries << names->itemText(i);
    // FilterEntries lists these names by first appearance, with "Gor" last, so this order comes
    // from the box.
    EXPECT_EQ(entries, (QStringList{"", "Gor", "Goraco", "goraco hala", "Zimno"}));
    // A reload keeps the chosen entry selected.
    pane->ChooseFilter(CAlarmEventList::kSource,
                       pane->FilterBox(CAlarmEventList::kSource)->findText(u("Lab/T2")));
    // The reload fills the box anew, so the entry is checked by its text and not by its index.
    pane->UpdateButton()->click();
    EXPECT_EQ(pane->FilterBox(CAlarmEventList::kSource)->currentText(), u("Lab/T2"));
    EXPECT_EQ(column(*pane, 1), (QStringList{"goraco hala"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AlarmEventPane, PresetsEnableThePickersThatApply)
{
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open();
    ASSERT_NE(pane, nullptr);
    struct preset_case {
        int preset;
        bool start, end;
    };
    // Preset 1 leaves both ends to the user, 2 the end and 3 the start. The others fix the range
    // themselves, so their pickers are disabled.
    const preset_case cases[] = {{0, false, false}, {1, true, true},  {2, false, true},
                                 {3, true, false},  {7, false, false}, {13, false, false}};
    for (const preset_case &c : cases) {
        SCOPED_TRACE(c.preset);
        const int loads = pane->LoadCount();
        pane->PresetBox()->activated(c.preset);
        // A preset reads the table exactly once when picked, even preset 0, which was already in
        // force.
        EXPECT_EQ(pane->LoadCount(), loads + 1);
        EXPECT_EQ(pane->Picker(CViewLogDataAlarmEvent::IDC_FROM_DATE)->isEnabled(), c.start);
        EXPECT_EQ(pane->Picker(CViewLogDataAlarmEvent::IDC_FROM_TIME)->isEnabled(), c.start);
        EXPECT_EQ(pane->Picker(CViewLogDataAlarmEvent::IDC_TO_DATE)->isEnabled(), c.end);
        EXPECT_EQ(pane->Picker(CViewLogDataAlarmEvent::IDC_TO_TIME)->isEnabled(), c.end);
    }
    // "od ... do ...": a picker moved sets its end of the range and reads nothing until
    // "Zaktualizuj".
    pane->SetPreset(1);
    // Taken after the preset is set, so a read caused by that does not count below.
    const int loads = pane->LoadCount();
    const QStringList before = column(*pane, 1); // yesterday's range: none
    QDateTimeEdit *from_time = pane->Picker(CViewLogDataAlarmEvent::IDC_FROM_TIME);
    QDateTimeEdit *from_date = pane->Picker(CViewLogDataAlarmEvent::IDC_FROM_DATE);
    QDateTimeEdit *to_date = pane->Picker(CViewLogDataAlarmEvent::IDC_TO_DATE);
    QDateTimeEdit *to_time = pane->Picker(CViewLogDataAlarmEvent::IDC_TO_TIME);
    // The range from kT0 + 100 to kT0 + 200 takes in the events at +120 and +180 and leaves out
    // those at +60 and +240.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(kT0 + 100);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(kT0 + 200);
    // Date and time are separate pickers for one moment, so Start() is right only once both are
    // set. Between the two calls the range is a mixture, which does no harm as nothing is read
    // yet.
    from_date->setDate(start.date());
    from_time->setTime(start.time());
    to_date->setDate(end.date());
    to_time->setTime(end.time());
    EXPECT_EQ(pane->Start(), kT0 + 100);
    EXPECT_EQ(pane->End(), kT0 + 200);
    EXPECT_EQ(pane->LoadCount(), loads);
    // The list still shows the old range although Start() and End() have moved.
    EXPECT_EQ(column(*pane, 1), before);
    pane->UpdateButton()->click();
    EXPECT_EQ(pane->LoadCount(), loads + 1);
    EXPECT_EQ(column(*pane, 1), (QStringList{"goraco hala", "Zimno"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// Binary mode keeps CR LF and the Windows-1250 bytes as they are on disk. A file that cannot be
// opened gives an empty string.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(AlarmEventPane, CopiesExportsAndPrints)
{
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open();
    ASSERT_NE(pane, nullptr);
    // One row is left, so the copied text can be checked as a single line.
    pane->TypeFilter(CAlarmEventList::kName, u("zimno"));
    // The clipboard: every row, ';' between the cells, CR LF after each, no header.
    ASSERT_EQ(pane->OnEditCopy(), 0);
    // The time in front is left out of the comparison. The empty cells are status 0 and the
    // missing user.
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.endsWith(u(";Zimno;;lab/t;Zanik komunikacji;;30\r\n"))) << copied.toStdString();
    EXPECT_EQ(copied.count(u("\r\n")), 1);

    // The whole list as CSV: titles first, every field quoted, Windows-1250.
    pane->TypeFilter(CAlarmEventList::kName, QString());
    // The extension is in capitals on purpose: the quoted form is expected all the same, so case
    // must not matter in choosing the format.
    const std::string csv = (dir.path() / "events.CSV").string();
    // Takes the place of asking for a file name. The lambda holds csv by reference, so the string
    // must live as long as the export may call it.
    pane->exportPath = [&] { return QString::fromStdString(csv); };
    ASSERT_EQ(pane->OnFileExport(), 0);
    const std::string bytes = file_bytes(csv);
    // Converted before its length is taken, as letters such as Ź take two bytes in UTF-8 and one
    // in Windows-1250.
    const std::string header = cp1250_from_utf8(
        "\"Czas i data\";\"Nazwa\";\"Status\";\"Źródło alarmu\";\"Opis\";\"Użytkownik\";\"ID\"\r\n");
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_NE(bytes.find(cp1250_from_utf8("\"Goraco\";\"wyłączenie alarmu\";\"Lab/T\"")), std::string::npos);
    size_t lines = 0;
    // Counts line ends: one title line and five events make 6. The line break stored inside a
    // description would make it 7 if it were written as it is.
    for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 6u);

    // The selected rows only, as TXT; nothing without a selection.
    const std::string txt = (dir.path() / "selected.txt").string();
    pane->exportPath = [&] { return QString::fromStdString(txt); };
    pane->List().ClearSelection();
    // An empty selection is no error: the result is 0, and no file is made.
    EXPECT_EQ(pane->OnExportSelected(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(txt)));
    // With the name filter cleared, row 3 is Zimno again.
    pane->List().SelectItem(pane->List().GetItemFromRow(3), false);
    ASSERT_EQ(pane->OnExportSelected(), 0);
    // The text form has the same titles and separator but no quotes.
    EXPECT_EQ(file_bytes(txt), cp1250_from_utf8("Czas i data;Nazwa;Status;Źródło alarmu;Opis;Użytkownik;ID\r\n") +
                                   std::string(column(*pane, 0)[3].toStdString()) +
                                   ";Zimno;;lab/t;Zanik komunikacji;;30\r\n");
    // A file that cannot be made: 1190.
    pane->exportPath = [&] { return QString::fromStdString((dir.path() / "none" / "x.csv").string()); };
    // The folder "none" is never created, so opening the file fails.
    EXPECT_EQ(pane->OnFileExport(), 1190);
    // The script has been recording since before the pane opened, so a count of one also shows
    // that the copy and the exports before it raised no box.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u("Błąd otwarcia pliku do zapisu"));

    // Printed into a PDF: one page with every row.
    const QString pdf = QString::fromStdString((dir.path() / "events.pdf").string());
    {
        // The inner block matters: the writer completes the PDF when it is destroyed, and the size
        // is read after that.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        pane->PrintTo(writer);
    }
    EXPECT_GT(QFile(pdf).size(), 1000);
}

TEST_F(AlarmEventPane, AnEventAlteredOutsideIsReportedAndStillListed)
{
    // An event's description changed behind the system's back: its day no longer matches its
    // stored checksum.
    const std::string work = dir.path().string();
    // The markers around the id let the expression below find it whatever spacing and headings
    // isql prints. The number then completes the name of the table to update.
    std::string out = vqx_test::isql(
        file, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 8;", work,
        vqxdb_fdb_default_password());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) << out;
    vqx_test::isql(file,
                   "UPDATE table" + m[1].str() + " SET description='nic' WHERE name='Zimno'; COMMIT;",
                   work, vqxdb_fdb_default_password());
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open();
    ASSERT_NE(pane, nullptr);
    // One warning for the whole reading, not one for each event.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              u("UWAGA! Wykryto nieautoryzowaną modyfikację danych w bazie danych!"));
    // The type is a set of flags, so the icon is tested as a bit and the buttons are left open.
    EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_ICONERROR, 0u);
    // The altered text is shown as it now stands; the warning does not hide the row or stop the
    // reading.
    EXPECT_EQ(column(*pane, 4)[3], u("nic"));
    EXPECT_EQ(column(*pane, 1).size(), 5);
}


// On a virtual X display: the pane of the data file with its tool bar, the range and filter
// boxes and the list.
class AlarmEventPanePicture : public AlarmEventPane {};

TEST_F(AlarmEventPanePicture, PaneOfADataFile)
{
    // Without a usable display the test is skipped and does not fail.
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    area.setGeometry(0, 0, 1100, 600);
    area.show();
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open();
    ASSERT_NE(pane, nullptr);
    QWidget *frame = doc->frame_of(pane);
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(10, 10, 1060, 420);
    // Lets events run until the pane and its list are visible; a picture taken earlier could miss
    // them.
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return pane->isVisible() && pane->List().isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("alarm_events_picture.png");
    ASSERT_FALSE(shot.isNull());
    // Grey runs from 0 to 255. Pixels from 90 to 200, such as the soft edges of letters, count as
    // neither dark nor light.
    const auto dark = [](QColor c) { return qGray(c.rgb()) < 90; };
    const auto light = [](QColor c) { return qGray(c.rgb()) > 200; };
    // The picture is of the whole screen, so each widget's rectangle is moved into screen
    // coordinates before pixels are counted.
    const auto global = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // Five rows of dark text on the list's light ground, under the filter boxes.
    const QRect list = global(pane->List().viewport());
    EXPECT_GT(vqxc_test::picture_count(shot, list, dark), 300);
    EXPECT_GT(vqxc_test::picture_count(shot, list, light), 10000);
    const QRect rows(list.x(), list.y(), list.width(), pane->List().GetRowHeight() * 5);
    // Starts a few pixels under the fifth row and ends a few above the list's lower edge, so that
    // border lines are not counted.
    const QRect below(list.x(), rows.bottom() + 4, list.width(), list.height() - rows.height() - 8);
    EXPECT_GT(vqxc_test::picture_count(shot, rows, dark), 300);
    // Not one dark pixel under the fifth row: no sixth row is drawn and nothing is left over from
    // the painting.
    EXPECT_EQ(vqxc_test::picture_count(shot, below, dark), 0);
    EXPECT_LT(global(pane->FilterBox(CAlarmEventList::kDescription)).bottom(), list.top());
    // The tool bar's labels and the preset box's text.
    ASSERT_NE(pane->ToolBar(), nullptr);
    EXPECT_GT(vqxc_test::picture_count(shot, global(pane->ToolBar()), dark), 50);
    EXPECT_GT(vqxc_test::picture_count(shot, global(pane->PresetBox()), dark), 20);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
