// The watering schedule and the group overviews over a site connected to a real engine (vqxdnt as a child on a free
// loopback port) whose ZT622 is served by the controller emulator of the test program: entries
// added with command 68 in the planned list, one changed and one deleted through the view, the
// group paused and resumed, a planned watering due now running from the plan and then in the
// finished list, and a watering the controller starts by hand shown once, in a row of its own;
// the watering overview's row following a run from the plan, both overviews' cells disabled
// while the controller does not answer and back when it does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>

#include <ctime>
#include <string>
#include <vector>

#include "climate/col_group_views.h"
#include "climate/col_water_schedule_view.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device_engine_fixture.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/message_box.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt622/zt622_blocks.h"
#include "zt622_emu.h"

namespace {

struct cwse_peers {
    cwse_peers()
    {
        emu.put32(ZT622_BLOCK_STATUS, 0, uint32_t(std::time(nullptr)));
        emu.put8(ZT622_BLOCK_CONTROLLER, 2, 7);
        emu.put16(ZT622_BLOCK_STATUS, 77, 0x0200); // status flags bit 25: the watering output
        emu.set_image_byte(2, 540, 0x80);          // watering section 1 valid
        ok = emu.start_udp() == 0;
    }
    ~cwse_peers() { emu.stop(); }
    vqx_test::zt622_emu emu{28, true, 7};
    bool ok = false;
};

class ColWaterScheduleEngine : public device_engine_suite<ColWaterScheduleEngine, cwse_peers> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT622"},
                  {"device/1", "name", "Hala"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", peers_->emu.inet_path()},
                  {"device/1", "address", "7"},
                  {"device/1", "auto_log_read", "0"},
                  {"device/1", "auto_sync_clock", "0"}};
        return o;
    }

protected:
    ColWaterScheduleEngine() : device_engine_suite("cwsched-home-") {}
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulator not serving";
        engine_suite::SetUp();
        ASSERT_NE(connect(), nullptr);
    }
    // Refreshes the view until the condition holds (bounded by the wait's limit).
    template <class Cond> bool until(CViewColWateringSchedule &view, Cond cond)
    {
        return vqx_test::wait_until(
            [&] {
                QApplication::processEvents();
                view.Refresh();
                return cond();
            },
            std::chrono::seconds(40));
    }
};

std::vector<std::string> cwse_rows(CReportCtrl &list, int column)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.GetRowCount(); ++row)
        out.push_back(list.GetItemText(list.GetItemFromRow(row), column));
    return out;
}

vqx_water_plan_entry_t cwse_entry(int32_t t, uint8_t section, uint16_t amount)
{
    vqx_water_plan_entry_t e;
    e.t = t;
    e.device_id = 1;
    e.section_nr = section;
    e.amount_type = 0;
    e.amount = amount;
    return e;
}

} // namespace

TEST_F(ColWaterScheduleEngine, ThePlanItsRunsAndTheFinishedWaterings)
{
    ASSERT_TRUE(site_->IsConnected());
    CDocDevice doc;
    auto owned = ColWaterSiteSource(*site_);
    CColWaterSource &source = *owned;
    CViewColWateringSchedule view(doc, std::move(owned));
    view.resize(1000, 500);
    view.Setup();
    view.GroupBox()->click(); // every section in a row of its own
    CReportCtrl &planned = *view.Planned();

    // Two planned entries: in two and in three hours.
    const int32_t now = int32_t(std::time(nullptr));
    ASSERT_EQ(source.Send(nullptr, VQX_WATER_ADD,
                          {cwse_entry(now + 7200, 0, 30), cwse_entry(now + 10800, 0, 40)}),
              0);
    ASSERT_TRUE(until(view, [&] { return planned.GetItemCount() == 2; }))
        << planned.GetItemCount();
    EXPECT_EQ(cwse_rows(planned, 1), (std::vector<std::string>{"Hala: sekcja 1", "Hala: sekcja 1"}));
    EXPECT_EQ(cwse_rows(planned, 3), (std::vector<std::string>{"30 s", "40 s"}));
    EXPECT_EQ(cwse_rows(planned, 4), (std::vector<std::string>{"zaplanowane", "zaplanowane"}));

    // The first changed to 45 s; the second deleted through the view.
    ASSERT_EQ(source.Send(nullptr, VQX_WATER_CHANGE, {cwse_entry(now + 7200, 0, 45)}), 0);
    ASSERT_TRUE(until(view, [&] { return cwse_rows(planned, 3) == std::vector<std::string>{"45 s", "40 s"}; }))
        << testing::PrintToString(cwse_rows(planned, 3));
    planned.SelectItem(planned.GetItemFromRow(1), false);
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        view.OnDelete();
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    ASSERT_TRUE(until(view, [&] { return planned.GetItemCount() == 1; }));
    EXPECT_EQ(cwse_rows(planned, 3), (std::vector<std::string>{"45 s"}));

    // Paused and resumed.
    {
        vqxw::message_box_script boxes;
        view.OnPause();
        ASSERT_TRUE(until(view, [&] { return view.StateCell()->State().Text() == std::string(" wstrzymanie"); }));
        EXPECT_TRUE(view.Button(CViewColWateringSchedule::IDC_RESUME)->isEnabled());
        view.OnResume();
        ASSERT_TRUE(until(view, [&] { return view.StateCell()->State().Text() != std::string(" wstrzymanie"); }));
        EXPECT_TRUE(boxes.boxes().empty());
    }

    // A watering of 3 s due now runs from the plan at the top, then is among the finished.
    ASSERT_EQ(source.Send(nullptr, VQX_WATER_ADD, {cwse_entry(now, 0, 3)}), 0);
    ASSERT_TRUE(until(view, [&] {
        const col_water_row *top = view.PlannedRows().RowOf(planned.GetItemFromRow(0));
        return top != nullptr && top->running && planned.GetItemText(planned.GetItemFromRow(0), 5) == "PROGRAM";
    })) << testing::PrintToString(cwse_rows(planned, 4));
    ASSERT_TRUE(until(view, [&] { return view.Done()->GetItemCount() >= 1; }));
    EXPECT_EQ(view.Done()->GetItemText(0, 2), "Hala: sekcja 1");
    EXPECT_EQ(view.Done()->GetItemText(0, 4), "3 s");
    EXPECT_EQ(cwse_rows(planned, 3), (std::vector<std::string>{"45 s"}));

    // The controller starts 20 s on section 3 itself: one running row, the planned one apart.
    std::vector<uint8_t> own(21, 0);
    own[1] = 19;
    own[9] = 2;  // start
    own[10] = 7; // owner
    own[11] = 2; // section
    own[14] = 20; // amount
    peers_->emu.set_watering(own);
    peers_->emu.put16(ZT622_BLOCK_STATUS, 81, 0x1800);
    ASSERT_TRUE(until(view, [&] {
        return planned.GetItemCount() == 2 &&
               planned.GetItemText(planned.GetItemFromRow(0), 5) == std::string("RĘCZNY");
    })) << testing::PrintToString(cwse_rows(planned, 1));
    peers_->emu.put16(ZT622_BLOCK_STATUS, 81, 0);
    EXPECT_EQ(cwse_rows(planned, 1), (std::vector<std::string>{"Hala: sekcja 3", "Hala: sekcja 1"}));
    for (int i = 0; i < 3; ++i) {
        view.Refresh();
        EXPECT_EQ(planned.GetItemCount(), 2) << "the hand-started run shown once";
    }
}

namespace {

std::vector<CSite *> cwse_sites;

bool cwse_enabled(CStaticTextDisplay *cell) { return !cell->State().Disabled(); }

} // namespace

TEST_F(ColWaterScheduleEngine, TheGroupOverviewsFollowTheControllerAndItsLoss)
{
    ASSERT_TRUE(site_->IsConnected());
    site_->SetId(7);
    cwse_sites = {site_.get()};
    SiteDocumentsSetSites([] { return cwse_sites; });
    CDocDevice doc;
    ASSERT_TRUE(doc.on_open_document(QStringLiteral("7:0")));
    CViewColWatering watering(doc);
    watering.Setup();
    CViewColFloorHum floor(doc);
    floor.Setup();
    ASSERT_EQ(watering.Rows().size(), 1u);
    ASSERT_EQ(floor.Rows().size(), 1u);
    EXPECT_EQ(watering.Rows()[0].name->State().Text(), "Hala");
    const CColGroupView::row_t &w = watering.Rows()[0];
    const CColGroupView::row_t &f = floor.Rows()[0];
    const auto refresh = [&] {
        QApplication::processEvents();
        watering.Refresh();
        floor.Refresh();
    };

    // A watering of 30 s from the plan, due now.
    auto source = ColWaterSiteSource(*site_);
    ASSERT_EQ(source->Send(nullptr, VQX_WATER_ADD, {cwse_entry(int32_t(std::time(nullptr)), 0, 30)}), 0);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            refresh();
            return w.cells[0]->State().Text() == "PROGRAM";
        },
        std::chrono::seconds(40)))
        << w.cells[0]->State().Text();
    EXPECT_EQ(w.cells[1]->State().Text(), "1");
    EXPECT_TRUE(cwse_enabled(w.cells[2])) << "time";
    EXPECT_FALSE(cwse_enabled(w.cells[3])) << "water";
    EXPECT_TRUE(cwse_enabled(w.cells[5])) << "the controller has the pump output";
    // Floor humidification is not in service there.
    for (CStaticTextDisplay *cell : f.cells)
        EXPECT_FALSE(cwse_enabled(cell));

    // The controller stops answering: the rows greyed with their texts; then it answers again.
    peers_->emu.slave().script_silence(1000000);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            refresh();
            return !cwse_enabled(w.cells[0]);
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(w.cells[0]->State().Text(), "PROGRAM");
    for (CStaticTextDisplay *cell : w.cells)
        EXPECT_FALSE(cwse_enabled(cell));
    peers_->emu.slave().script_clear();
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            refresh();
            return cwse_enabled(w.cells[0]);
        },
        std::chrono::seconds(60)));
    SiteDocumentsSetSites(nullptr);
    cwse_sites.clear();
}
