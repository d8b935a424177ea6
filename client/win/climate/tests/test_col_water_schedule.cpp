// The watering schedule: the planned list's rows from the site's watering state (grouped
// sections, states left out, the filter, a run started by hand kept apart from planned rows, a
// paused run), rows kept across refreshes, the 24-hour grid's columns, the finished list from
// table 30's records, the buttons' rules with the entries a deletion sends, and the view over a
// scripted source: pause and resume, a deletion asked and refused, the finished list read again
// when a run ends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "climate/col_water_schedule.h"
#include "climate/col_water_schedule_view.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/report_model.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "ui/message_box.h"
#include "zt622/zt622.h"

namespace {

vqx_water_plan_entry_t cws_entry(uint32_t id, int32_t t, uint32_t device, uint8_t section,
                                 uint8_t kind = 0, uint16_t amount = 300, uint8_t state = 0,
                                 uint8_t order = 0)
{
    vqx_water_plan_entry_t e;
    e.id = id;
    e.t = t;
    e.device_id = device;
    e.section_nr = section;
    e.amount_type = kind;
    e.amount = amount;
    e.status = state;
    e.start_order = order;
    return e;
}

// The running record as the server keeps it.
void cws_block(uint8_t *block, uint32_t phase, uint32_t mode, uint8_t progress, uint32_t kind,
               uint16_t total, uint16_t done, uint16_t fill)
{
    zt622_group_data_t g{};
    g.phase = phase;
    g.mode = mode;
    g.progress = progress;
    g.amount_type = kind;
    g.amount = total;
    g.done = done;
    g.fill_duration = fill;
    std::memcpy(block, &g, sizeof g);
}

bool cws_names(uint32_t id, QString *name)
{
    static const std::map<uint32_t, QString> names{{21, "Hala A"}, {22, "Hala B"}};
    const auto it = names.find(id);
    if (it == names.end())
        return false;
    *name = it->second;
    return true;
}

void cws_columns(CReportModel &list)
{
    for (int c = 0; c < kColWaterColumns; ++c) {
        CReportModel::structSUBITEM column;
        column.title = "c";
        list.DefineColumn(c, column);
        list.ActivateColumn(c, c);
    }
}

// A row as "sections | amount | duration | status | mode".
std::vector<std::string> cws_rows(const CReportModel &list)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.GetRowCount(); ++row) {
        const int item = list.GetItemFromRow(row);
        std::string line;
        for (int c = 1; c < kColWaterColumns; ++c)
            line += (c > 1 ? "|" : "") + list.GetItemText(item, c);
        out.push_back(line);
    }
    return out;
}

constexpr int32_t kT = 1700000000;

} // namespace

// Rows from the state: grouping, entries left out, the filter, runs and their progress.
TEST(ColWaterSchedule, PlannedRowsFromTheState)
{
    struct planned_case {
        const char *name;
        col_water_snapshot state;
        bool group;
        QString filter;
        std::vector<std::string> rows;
        std::vector<int> status_colors;
    };
    col_water_snapshot four;
    four.planned = {cws_entry(1, kT, 21, 0), cws_entry(2, kT, 21, 1), cws_entry(3, kT, 21, 2),
                    cws_entry(4, kT, 21, 3)};
    col_water_snapshot mixed;
    mixed.planned = {cws_entry(1, kT, 21, 0, 1, 1250), cws_entry(2, kT, 21, 1, 1, 1250, 1),
                     cws_entry(3, kT, 21, 2, 1, 1250, 3), cws_entry(4, kT, 22, 5),
                     cws_entry(5, kT, 99, 0, 0, 60, 5), cws_entry(6, kT, 22, 1, 0, 60, 4),
                     cws_entry(7, kT, 22, 2, 0, 60, 4), cws_entry(8, kT, 22, 0, 0, 60, 10)};
    // A run started by hand (plan id 0) and a planned entry (plan id 0 in its empty slots).
    col_water_snapshot hand;
    hand.running = true;
    hand.entry = cws_entry(0, kT, 22, 1, 0, 120, 2);
    cws_block(hand.block, 2, 0, 40, 0, 120, 48, 0);
    hand.planned = {cws_entry(8, kT + 3600, 22, 0)};
    col_water_snapshot filling = hand;
    filling.entry = cws_entry(9, kT, 21, 0, 1, 250, 2);
    cws_block(filling.block, 1, 1, 10, 1, 250, 30, 90);
    filling.planned = {};
    col_water_snapshot paused = filling;
    cws_block(paused.block, 3, 1, 55, 1, 250, 137, 90);
    col_water_snapshot idle = filling;
    cws_block(idle.block, 0, 1, 0, 1, 250, 0, 0);

    const planned_case cases[] = {
        {"four sections grouped", four, true, "", {"Hala A: sekcje 1,2,3,4||300 s|zaplanowane|"}, {-1}},
        {"four sections apart",
         four,
         false,
         "",
         {"Hala A: sekcja 1||300 s|zaplanowane|", "Hala A: sekcja 2||300 s|zaplanowane|",
          "Hala A: sekcja 3||300 s|zaplanowane|", "Hala A: sekcja 4||300 s|zaplanowane|"},
         {-1, -1, -1, -1}},
        {"ended and bad sections left out, unknown states empty",
         mixed,
         true,
         "",
         {"Hala A: sekcja 1|12,50 l/m2||zaplanowane|", "?: sekcja 1||60 s|nieprawidłowe urządzenie|",
          "Hala B: sekcje 2,3||60 s||", "Hala B: sekcja 1||60 s||"},
         {-1, kColWaterRed, -1, -1}},
        {"filter", mixed, true, "HALA B", {"Hala B: sekcje 2,3||60 s||", "Hala B: sekcja 1||60 s||"}, {-1, -1}},
        {"hand-started run apart from the planned row",
         hand,
         true,
         "",
         {"Hala B: sekcja 2||48/120 s|podlewanie: 40 %|RĘCZNY", "Hala B: sekcja 1||300 s|zaplanowane|"},
         {kColWaterOrange, -1}},
        {"filling", filling, true, "", {"Hala A: sekcja 1||30/90 s|napełnianie: 10 %|PROGRAM"}, {kColWaterOrange}},
        {"paused", paused, true, "", {"Hala A: sekcja 1|1,37/2,50 l/m2||wstrzymanie: 55 %|PROGRAM"}, {kColWaterOrange}},
        {"no phase", idle, true, "", {"Hala A: sekcja 1|2,50 l/m2||w trakcie...|OFF"}, {kColWaterOrange}},
    };
    for (const planned_case &c : cases) {
        SCOPED_TRACE(c.name);
        CReportModel list;
        cws_columns(list);
        CColWaterPlannedList rows(list);
        rows.Refresh(c.state, c.group, c.filter, cws_names, QLatin1Char(','));
        EXPECT_EQ(cws_rows(list), c.rows);
        ASSERT_EQ(list.GetItemCount(), int(c.status_colors.size()));
        for (int item = 0; item < list.GetItemCount(); ++item) {
            const CReportModel::cell *cell = nullptr;
            const CReportModel::structITEM *it = list.GetItemStruct(item);
            ASSERT_NE(it, nullptr);
            if (it->cells.size() > 4)
                cell = &it->cells[4];
            EXPECT_EQ(cell != nullptr ? cell->bkColor : -1, c.status_colors[size_t(item)]) << item;
        }
        std::string start;
        FormatDateTime(start, uint32_t(kT));
        if (list.GetItemCount() > 0 && !c.state.running) {
            EXPECT_EQ(list.GetItemText(0, 0), start);
        }
    }
}

// Rows are kept across refreshes (their selection with them): the planned rows only change with
// the plan's revision, a run takes over its planned row and goes when it ends.
TEST(ColWaterSchedule, RowsFollowTheRevision)
{
    CReportModel list;
    cws_columns(list);
    CColWaterPlannedList rows(list);
    col_water_snapshot s;
    s.revision = 1;
    s.planned = {cws_entry(1, kT, 21, 0), cws_entry(2, kT + 60, 22, 0)};
    rows.Refresh(s, true, "", cws_names, QLatin1Char(','));
    ASSERT_EQ(list.GetItemCount(), 2);
    list.SelectItem(1, false);

    // The same revision: a changed list is not looked at.
    col_water_snapshot same = s;
    same.planned.pop_back();
    rows.Refresh(same, true, "", cws_names, QLatin1Char(','));
    EXPECT_EQ(list.GetItemCount(), 2);

    // The first entry runs: its row becomes the running row, the other keeps its selection.
    col_water_snapshot runs;
    runs.revision = 2;
    runs.running = true;
    runs.entry = cws_entry(1, kT, 21, 0, 0, 300, 2);
    cws_block(runs.block, 2, 1, 5, 0, 300, 15, 0);
    runs.planned = {cws_entry(2, kT + 60, 22, 0)};
    rows.Refresh(runs, true, "", cws_names, QLatin1Char(','));
    ASSERT_EQ(list.GetItemCount(), 2);
    const std::vector<const col_water_row *> selected = rows.Selected();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->entry.id, 2u);
    EXPECT_EQ(cws_rows(list)[0], "Hala A: sekcja 1||15/300 s|podlewanie: 5 %|PROGRAM");
    EXPECT_TRUE(rows.RowOf(list.GetItemFromRow(0))->running);

    // The run ends.
    col_water_snapshot ended = runs;
    ended.running = false;
    rows.Refresh(ended, true, "", cws_names, QLatin1Char(','));
    EXPECT_EQ(cws_rows(list), (std::vector<std::string>{"Hala B: sekcja 1||300 s|zaplanowane|"}));
    EXPECT_EQ(rows.Selected().size(), 1u);
}

// The grid: the column of each start, cells of one start joined, colours, the 24-hour bound.
TEST(ColWaterSchedule, GridCells)
{
    // Built at 10:30 (hour 10): hour h of a start given directly by the clock below.
    const int64_t built = kT;
    const auto hour = [&](int64_t t) { return int(((t - built) / 3600 + 10) % 24); };
    const std::vector<uint32_t> devices{21, 22};
    struct grid_case {
        const char *name;
        std::vector<vqx_water_plan_entry_t> planned;
        std::vector<std::tuple<int, int, std::string, int>> cells;
    };
    const grid_case cases[] = {
        {"sections of one start joined", {cws_entry(1, kT + 7200, 21, 0), cws_entry(2, kT + 7200, 21, 2)},
         {{0, 3, "13", -1}}},
        {"23 h ahead in column 24, 24 h not shown",
         {cws_entry(1, kT + 23 * 3600, 22, 1), cws_entry(2, kT + 24 * 3600, 22, 1)},
         {{1, 24, "2", -1}}},
        {"started before the grid in column 1", {cws_entry(1, kT - 7200, 21, 3, 0, 1, 2)},
         {{0, 1, "4", kColWaterOrange}}},
        {"red over orange, ended entries skipped",
         {cws_entry(1, kT + 3600, 22, 0, 0, 1, 2), cws_entry(2, kT + 3600, 22, 1, 0, 1, 1),
          cws_entry(3, kT + 3600, 22, 2, 0, 1, 5)},
         {{1, 2, "13", kColWaterRed}}},
        {"unknown device and bad section not shown",
         {cws_entry(1, kT + 3600, 99, 0), cws_entry(2, kT + 3600, 21, 7)},
         {}},
    };
    for (const grid_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::tuple<int, int, std::string, int>> got;
        for (const col_water_grid_cell &cell : ColWaterGrid(c.planned, devices, built, 10, hour))
            got.emplace_back(cell.row, cell.column, cell.text.toStdString(), cell.color);
        EXPECT_EQ(got, c.cells);
    }
}

// The finished list: rows of table 30 with their texts; short rows and bad sections skipped.
TEST(ColWaterSchedule, FinishedRows)
{
    const auto record = [](const char *name, uint8_t section, uint32_t kind, uint16_t amount,
                           uint32_t status, size_t size = kColWaterDoneRecord) {
        std::vector<uint8_t> r(kColWaterDoneRecord, 0);
        vqx::put_le32(r.data() + kColWaterDoneStart, 1000);
        vqx::put_le32(r.data() + kColWaterDoneEnd, 2000);
        std::memcpy(r.data() + kColWaterDoneName, name, std::min<size_t>(std::strlen(name), 81));
        r[kColWaterDoneSection] = section;
        vqx::put_le32(r.data() + kColWaterDoneKind, kind);
        vqx::put_le16(r.data() + kColWaterDoneAmount, amount);
        vqx::put_le32(r.data() + kColWaterDoneStatus, status);
        r.resize(size);
        return r;
    };
    const std::string long_name(81, 'X');
    const std::vector<std::vector<uint8_t>> records{
        record("Hala A", 0, 1, 1205, 1),  record("Hala B", 3, 0, 45, 9),
        record("Hala A", 4, 0, 45, 1),    record("Hala A", 0, 0, 45, 1, 99),
        record(long_name.c_str(), 1, 0, 7, 77)};
    const std::vector<col_water_done_row> all = ColWaterDoneRows(records, "", QLatin1Char('.'));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].text, "Hala A: sekcja 1");
    EXPECT_EQ(all[0].amount, "12.05 l/m2");
    EXPECT_EQ(all[0].duration, "");
    EXPECT_EQ(all[0].status, QString::fromUtf8(u8"zakończone"));
    EXPECT_EQ(all[0].start, 1000u);
    EXPECT_EQ(all[0].end, 2000u);
    EXPECT_EQ(all[1].duration, "45 s");
    EXPECT_EQ(all[1].status, QString::fromUtf8(u8"brak pomiaru przepływu"));
    EXPECT_EQ(all[2].text, QString::fromStdString(long_name) + ": sekcja 2");
    EXPECT_EQ(all[2].status, "");
    const std::vector<col_water_done_row> b = ColWaterDoneRows(records, "HALA B", QLatin1Char('.'));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "Hala B: sekcja 4");
}

// The buttons by the selection, the entries "Usuń" sends and the items "Edytuj" opens.
TEST(ColWaterSchedule, SelectionRules)
{
    col_water_row grouped;
    grouped.entry = cws_entry(5, kT, 21, 0, 0, 300, 0, 7);
    grouped.ids[0] = 5, grouped.ids[1] = 6, grouped.ids[2] = 7, grouped.ids[3] = 8;
    col_water_row two;
    two.entry = cws_entry(9, kT, 22, 1);
    two.ids[1] = 9, two.ids[3] = 10;
    col_water_row later = two;
    later.entry.t = kT + 60;
    col_water_row running;
    running.entry = cws_entry(0, kT, 22, 2, 0, 300, 2);
    running.running = true;
    col_water_row unknown = two;
    unknown.entry.device_id = 99;

    struct rule_case {
        const char *name;
        std::vector<const col_water_row *> selected;
        bool edit, remove;
        size_t items;
    };
    const rule_case cases[] = {
        {"none", {}, false, false, 0},
        {"one grouped row", {&grouped}, true, true, 1},
        {"same start and amount", {&grouped, &two}, true, true, 3},
        {"different starts", {&two, &later}, false, true, 2},
        {"the running row", {&running}, false, true, 0},
        {"an unknown controller passed over", {&unknown, &two}, true, true, 2},
    };
    for (const rule_case &c : cases) {
        SCOPED_TRACE(c.name);
        const col_water_buttons b = ColWaterButtons(c.selected);
        EXPECT_EQ(b.edit, c.edit);
        EXPECT_EQ(b.remove, c.remove);
        EXPECT_EQ(ColWaterEditItems(c.selected, cws_names).items.size(), c.items);
    }
    const col_water_edit edit = ColWaterEditItems({&grouped}, cws_names);
    ASSERT_EQ(edit.items.size(), 1u);
    EXPECT_TRUE(edit.items[0].all);
    EXPECT_EQ(edit.items[0].sequence, 7);
    EXPECT_EQ(edit.base.t, kT);

    // One entry per held section, each the row's entry with the slot's section.
    const std::vector<vqx_water_plan_entry_t> deleted = ColWaterDeleteEntries({&grouped, &two});
    ASSERT_EQ(deleted.size(), 6u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(deleted[i].id, 5u);
        EXPECT_EQ(deleted[i].section_nr, i);
    }
    EXPECT_EQ(deleted[4].section_nr, 1);
    EXPECT_EQ(deleted[5].section_nr, 3);
    // A hand-started run holds no plan id: nothing but the end byte goes.
    EXPECT_TRUE(ColWaterDeleteEntries({&running}).empty());
}

TEST(ColWaterSchedule, StateCell)
{
    const struct {
        uint8_t state;
        const char *text;
        bool red, pause, resume;
    } cases[] = {{0, " gotowość", false, true, false},
                 {1, " praca", false, true, false},
                 {2, " wstrzymanie", true, false, true},
                 {7, " ?", false, false, false}};
    for (const auto &c : cases) {
        const col_water_state_look look = ColWaterStateLook(c.state);
        EXPECT_EQ(look.text, QString::fromUtf8(c.text));
        EXPECT_EQ(look.red, c.red);
        EXPECT_EQ(look.pause, c.pause);
        EXPECT_EQ(look.resume, c.resume);
    }
}

namespace {

// The site as the view sees it, scripted.
class cws_source : public CColWaterSource {
public:
    bool Snapshot(col_water_snapshot *out) override
    {
        *out = state;
        return true;
    }
    bool DeviceName(uint32_t id, QString *name) override { return cws_names(id, name); }
    std::vector<std::pair<uint32_t, QString>> Controllers() override
    {
        return {{21, "Hala A"}, {22, "Hala B"}};
    }
    bool DoneMarkers(int32_t *update_id, uint32_t *newest) override
    {
        *update_id = marker;
        *newest = 0;
        return table;
    }
    int ReadDone(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) override
    {
        reads.emplace_back(from, to);
        *rows = done;
        return read_error;
    }
    int Send(QWidget *, uint8_t operation, const std::vector<vqx_water_plan_entry_t> &e) override
    {
        sent.emplace_back(operation, e);
        return send_error;
    }
    int AddSet(QWidget *, bool change, const std::vector<water_section_item> &items, int64_t,
               uint8_t, uint16_t) override
    {
        opened.emplace_back(change, items.size());
        return vqxw::IDCANCEL;
    }
    int64_t Now() override { return kT; }

    col_water_snapshot state;
    bool table = true;
    int32_t marker = 1;
    int read_error = 0, send_error = 0;
    std::vector<std::vector<uint8_t>> done;
    std::vector<std::pair<int32_t, int32_t>> reads;
    std::vector<std::pair<uint8_t, std::vector<vqx_water_plan_entry_t>>> sent;
    std::vector<std::pair<bool, size_t>> opened;
};

} // namespace

// The view over a scripted site: lists filled at the set-up, pause and resume by the group's
// state, deletion asked first, failures shown, the finished list read when its markers change
// or a run ends, and only then.
TEST(ColWaterScheduleView, ButtonsAndLists)
{
    CDocDevice doc;
    auto owned = std::make_unique<cws_source>();
    cws_source &source = *owned;
    source.state.state = 1;
    source.state.revision = 3;
    source.state.running = true;
    source.state.entry = cws_entry(4, kT - 60, 22, 0, 0, 300, 2);
    cws_block(source.state.block, 2, 1, 50, 0, 300, 150, 0);
    source.state.planned = {cws_entry(1, kT + 3600, 21, 0), cws_entry(2, kT + 3600, 21, 1)};
    CViewColWateringSchedule view(doc, std::move(owned));
    view.resize(1000, 500);
    view.Setup();

    ASSERT_EQ(view.Planned()->GetItemCount(), 2);
    EXPECT_EQ(view.Planned()->GetItemText(1, 1), "Hala A: sekcje 1,2");
    EXPECT_EQ(view.Grid()->GetItemCount(), 2);
    EXPECT_EQ(view.Grid()->GetItemText(0, 2), "12");
    EXPECT_EQ(view.StateCell()->State().Text(), " praca");
    EXPECT_TRUE(view.Button(CViewColWateringSchedule::IDC_PAUSE)->isEnabled());
    EXPECT_FALSE(view.Button(CViewColWateringSchedule::IDC_RESUME)->isEnabled());
    EXPECT_FALSE(view.Button(CViewColWateringSchedule::IDC_EDIT)->isEnabled());
    EXPECT_FALSE(view.Button(CViewColWateringSchedule::IDC_DELETE)->isEnabled());
    ASSERT_EQ(source.reads.size(), 1u);
    EXPECT_EQ(source.reads[0], std::make_pair(kT - 172800, kT + 86400));

    // The same markers: no second read.
    view.Refresh();
    EXPECT_EQ(source.reads.size(), 1u);
    // New markers, and a run that ends, each read again.
    source.marker = 2;
    view.Refresh();
    EXPECT_EQ(source.reads.size(), 2u);
    source.state.running = false;
    view.Refresh();
    EXPECT_EQ(source.reads.size(), 3u);
    EXPECT_EQ(view.Planned()->GetItemCount(), 1);

    // Paused: the cell red, only "Wznów".
    source.state.state = 2;
    view.Refresh();
    EXPECT_EQ(view.StateCell()->State().Text(), QString::fromUtf8(u8" wstrzymanie").toStdString());
    EXPECT_FALSE(view.Button(CViewColWateringSchedule::IDC_PAUSE)->isEnabled());
    EXPECT_TRUE(view.Button(CViewColWateringSchedule::IDC_RESUME)->isEnabled());
    view.OnResume();
    source.send_error = SYS_ERROR_GEN_FAILURE;
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        view.OnPause();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(u8"Błąd zatrzymwania"));
    }
    source.send_error = 0;
    ASSERT_EQ(source.sent.size(), 2u);
    EXPECT_EQ(source.sent[0].first, VQX_WATER_RESUME);
    EXPECT_EQ(source.sent[1].first, VQX_WATER_PAUSE);
    EXPECT_TRUE(source.sent[1].second.empty());

    // The grouped row selected: both buttons; "Usuń" asks, No sends nothing, Yes both sections.
    // As a click selects it (with its notifications).
    view.Planned()->SelectItems(0, 0, true, false, false, true);
    EXPECT_TRUE(view.Button(CViewColWateringSchedule::IDC_EDIT)->isEnabled());
    EXPECT_TRUE(view.Button(CViewColWateringSchedule::IDC_DELETE)->isEnabled());
    {
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
        view.OnDelete();
        EXPECT_EQ(source.sent.size(), 2u);
        view.OnDelete();
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(u8"Na pewno usunąć wybrane pozycje?"));
    }
    ASSERT_EQ(source.sent.size(), 3u);
    EXPECT_EQ(source.sent[2].first, VQX_WATER_DELETE);
    ASSERT_EQ(source.sent[2].second.size(), 2u);
    EXPECT_EQ(source.sent[2].second[1].section_nr, 1);
    view.OnEdit();
    ASSERT_EQ(source.opened.size(), 1u);
    EXPECT_EQ(source.opened[0], std::make_pair(true, size_t(2)));

    // Sections apart, then a filter matching nothing.
    view.GroupBox()->click();
    EXPECT_EQ(view.Planned()->GetItemCount(), 2);
    view.Filter()->setText(" hala x ");
    EXPECT_EQ(view.Planned()->GetItemCount(), 0);
    // The table gone: the finished list is emptied.
    source.table = false;
    view.Refresh();
    EXPECT_EQ(view.Done()->GetItemCount(), 0);
}
