// Picture of the watering schedule under Xvfb: the group's state cell yellow on black while it
// works and red text when paused, the running row's status orange and a wrong device's red in
// the planned list, the grid's cells coloured alike, and the grid as high as its rows for two
// controllers and two more.
#include <gtest/gtest.h>

#include <QDateTime>

#include <cstring>

#include "climate/col_water_schedule_view.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "picture_support.h"
#include "zt622/zt622.h"

namespace {

using ColWaterSchedulePicture = vqxc_test::picture_in_process_test;

// Holds the state in memory: the test changes the public members between refreshes and the view
// reads them back through the interface, so no engine or controller is needed.
class cwsp_source : public CColWaterSource {
public:
    bool Snapshot(col_water_snapshot *out) override
    {
        *out = state;
        return true;
    }
    bool DeviceName(uint32_t id, QString *name) override
    {
        if (id != 21 && id != 22)
            return false;
        *name = id == 21 ? "Hala A" : "Hala B";
        return true;
    }
    std::vector<std::pair<uint32_t, QString>> Controllers() override
    {
        return {{21, "Hala A"}, {22, "Hala B"}};
    }
    // False stands for no finished table, so neither marker is written and the finished list stays
    // without rows.
    bool DoneMarkers(int32_t *, uint32_t *) override { return false; }
    int ReadDone(int32_t, int32_t, std::vector<std::vector<uint8_t>> *) override { return 0; }
    int Send(QWidget *, uint8_t, const std::vector<vqx_water_plan_entry_t> &) override { return 0; }
    int AddSet(QWidget *, bool, const std::vector<water_section_item> &, int64_t, uint8_t,
               uint16_t) override
    {
        return 0;
    }
    int64_t Now() override { return now; }

    col_water_snapshot state;
    // Read once at construction, so the entries' starts, given as offsets from it, and the view's
    // clock agree for the whole test however long the grabs take.
    int64_t now = QDateTime::currentSecsSinceEpoch();
};

vqx_water_plan_entry_t cwsp_entry(uint32_t id, int64_t t, uint32_t device, uint8_t section,
                                  uint8_t state)
{
    vqx_water_plan_entry_t e;
    e.id = id;
    e.t = int32_t(t);
    e.device_id = device;
    e.section_nr = section;
    e.amount = 300;
    e.status = state;
    return e;
}

// The three colours differ in green, 0, 165 and 255, by more than any two of the tolerances added
// (at most 30 + 40), so one pixel can't count for two colours.
bool cwsp_orange(QColor c) { return vqxc_test::picture_near(c, QColor(255, 165, 0), 30); }
bool cwsp_red(QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 30); }
bool cwsp_yellow(QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 0), 40); }

} // namespace

TEST_F(ColWaterSchedulePicture, StateCellListsAndGridInTheirColours)
{
    auto owned = std::make_unique<cwsp_source>();
    // Taken before the move below empties the pointer; the view then owns the source, and this
    // reference is good only while the view lives.
    cwsp_source &source = *owned;
    source.state.state = 1;
    source.state.revision = 1;
    source.state.running = true;
    source.state.entry = cwsp_entry(9, source.now - 60, 21, 0, 2);
    zt622_group_data_t run{};
    run.phase = 2;
    run.mode = 1;
    // Agrees with the amounts below: 90 of 300 is 30 %. Phase 2 with mode 1 is a watering run from
    // the plan.
    run.progress = 30;
    run.amount = 300;
    run.done = 90;
    std::memcpy(source.state.block, &run, sizeof run);
    // Status 5 is what turns Hala B red, although its name resolves; status 2 gives Hala A the
    // orange cell in the grid. Both starts lie within the 24 hours the grid shows.
    source.state.planned = {cwsp_entry(1, source.now + 3600, 22, 0, 5),
                            cwsp_entry(2, source.now + 7200, 21, 1, 2)};
    CDocDevice doc;
    CViewColWateringSchedule view(doc, std::move(owned));
    view.Setup();
    ASSERT_TRUE(vqxc_test::picture_show_exposed(view, QPoint(20, 20), QSize(1100, 520)));

    const QImage working = vqxc_test::picture_settled_grab("col_water_schedule_picture.png");
    ASSERT_FALSE(working.isNull());
    CReportCtrl *planned = view.Planned();
    const auto cell_count = [&](const QImage &shot, CReportCtrl *list, int item, int column,
                                bool (*is)(QColor)) {
        // The list gives the rectangle in its viewport's coordinates, while the grab is searched
        // in global ones, hence the mapping.
        const QRect r = list->GetSubItemRect(item, column, 0);
        return vqxc_test::picture_count(shot, vqxc_test::picture_global(list->viewport(), r), is);
    };
    const QRect state_rect = vqxc_test::picture_global(view.StateCell());
    EXPECT_GT(vqxc_test::picture_count(working, state_rect, cwsp_yellow), 10) << "praca";
    // More than half of the cell must be dark, which proves the black background and not just dark
    // text edges.
    EXPECT_GT(vqxc_test::picture_count(working, state_rect, [](QColor c) { return vqxc_test::picture_dark(c); }), state_rect.width() * state_rect.height() / 2);
    // The running row first (orange), the wrong device's row red.
    ASSERT_EQ(planned->GetItemCount(), 3);
    EXPECT_GT(cell_count(working, planned, planned->GetItemFromRow(0), 4, cwsp_orange), 100);
    EXPECT_GT(cell_count(working, planned, planned->GetItemFromRow(1), 4, cwsp_red), 100);
    // The colour belongs to the status column alone; the sections cell of the same row must stay
    // free of it.
    EXPECT_EQ(cell_count(working, planned, planned->GetItemFromRow(0), 1, cwsp_orange), 0);
    // The grid: Hala B's cell red, Hala A's orange; as high as four rows.
    CReportCtrl *grid = view.Grid();
    EXPECT_EQ(grid->height(), grid->GetRowHeight() * 4);
    int red = 0, orange = 0;
    // Summed over all 24 hour columns, so the check doesn't depend on which column a start falls
    // in.
    for (int c = 1; c <= 24; ++c) {
        red += cell_count(working, grid, 1, c, cwsp_red);
        orange += cell_count(working, grid, 0, c, cwsp_orange);
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(orange, 50);

    // Paused: the state text red on black.
    source.state.state = 2;
    // The revision is still 1: the state cell follows the group's state without a new plan
    // revision.
    view.Refresh();
    const QImage paused = vqxc_test::picture_settled_grab("col_water_schedule_paused_picture.png");
    EXPECT_GT(vqxc_test::picture_count(paused, state_rect, cwsp_red), 10);
    // No yellow may remain, so the old text is really gone; the rectangle measured earlier still
    // fits because the window was neither moved nor resized.
    EXPECT_EQ(vqxc_test::picture_count(paused, state_rect, cwsp_yellow), 0);
}
