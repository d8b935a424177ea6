// The VOYAGE-LOGGER-B unit window on an offline site: the unit's cells, the probe table with
// and without humidity columns and its alarm colours, a unit that is not connected or gone,
// the device state not OK, and the unit given back with a restored window.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <string>
#include <utility>
#include <vector>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "loggers/receiver_device.h"
#include "loggers/view_vgb_single.h"
#include "receiver_test_support.h"
#include "view_bench_support.h"

namespace {

using receiver_test::kRcvtNow;
using receiver_test::rcvt_unit;

// Base classes are constructed in the order they are listed, so LoggersRegisterReceivers() has run
// before the view_bench constructor starts. As a member of vst_bench this object would be built
// only after both bases.
struct vst_factory {
    vst_factory() { LoggersRegisterReceivers(); }
};
struct vst_bench : vst_factory, view_bench_test::view_bench {
    vst_bench()
        : view_bench("VOYAGE-LOGGER-B", {"CViewVGBSingleData"},
                     [](vqxw::doc_template_registry &docs, std::function<QMdiArea *()> area) {
                         LoggersRegisterVgbSingleView(docs, std::move(area));
                     })
    {
    }
    // The unit is selected on the device before the view is created, because open() hands the view
    // no serial: the view is expected to report the selected unit at once, before any record is
    // published. The worker is stopped first so that it can't change the selection meanwhile.
    // Without a device the result is nullptr, which the tests must check.
    CViewVGBSingleData *open(uint32_t unit)
    {
        CDeviceReceiver *d = device<CDeviceReceiver>();
        if (d == nullptr)
            return nullptr;
        d->StopWorker();
        d->SelectUnit(unit, false);
        return view_bench::open<CViewVGBSingleData>("CViewVGBSingleData");
    }
    // Puts the units into the library device's record and then tells the view, which doesn't look
    // at the new record until WM_DATA_CHANGED. The tests read the cells straight after this call.
    // State 0 stands for a working device.
    void publish(QWidget *view, const std::vector<rcvt_unit> &units, int32_t state = 0)
    {
        receiver_test::rcvt_publish(site.library[1], units, 1, 1, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
};

// Probe 1 (temperature and humidity, the humidity's high alarm on) and probe 3 (temperature).
rcvt_unit vst_unit(uint32_t serial)
{
    // Channels go in pairs, two to a probe: indexes 0 and 1 are probe 1, and index 4 is the first
    // channel of probe 3 (4 / 2 + 1). Probe 2 has zeros in both places and gets no row.
    rcvt_unit u(receiver_model_vgb, serial, "Naczepa", {1, 3, 0, 0, 1});
    const vqa_unit_layout_t &L = u.L();
    u.value(0, 45);
    u.value(1, 812);
    // This channel also gets flag_c below, and the table is then expected to show "-" and not
    // -18,3 °C.
    u.value(4, -183);
    // Limits are two-byte values in tenths, so channel 1 lies at offset + 2: 20 reads as 2,0 °C
    // and 800 as 80,0 %. Channel 4 gets no limits, hence its 0,0 °C in the table.
    u.u16(L.low, 20);
    u.u16(L.high, 80);
    u.u16(L.low + 2, 300);
    u.u16(L.high + 2, 800);
    u.flag(L.flag_b, 1);
    u.flag(L.flag_c, 4);
    // Shown with three decimals and a comma: 12345 becomes "12,345 km".
    u.u32(L.extra, 12345);
    u.b[L.position_valid] = 1;
    u.u16(L.config_counter, 1);
    std::strcpy(reinterpret_cast<char *>(u.b.data() + L.texts), "WX 1234");
    u.b[L.texts_valid] = 1;
    // Only the first probe is named. Probe 3 keeps an empty name and falls back to "Rejestrator
    // 3".
    std::strcpy(reinterpret_cast<char *>(u.b.data() + L.names), "Przód");
    return u;
}

// Reads as many cells as the table has columns now, so comparing with a full row checks the column
// count too.
std::vector<std::string> vst_row(const CReportCtrl &t, int row)
{
    std::vector<std::string> out;
    for (int c = 0; c < t.GetColumnCount(); ++c)
        out.push_back(t.GetItemText(row, c));
    return out;
}

// A missing row or cell gives {-2, -2}, which differs from the {-1, -1} of an uncoloured cell, so
// an absent cell can't pass for a plain one.
std::pair<int, int> vst_colours(const CReportCtrl &t, int row, int column)
{
    const CReportModel::structITEM *item = t.GetItemStruct(row);
    if (item == nullptr || item->cells.size() <= size_t(column))
        return {-2, -2};
    return {item->cells[size_t(column)].textColor, item->cells[size_t(column)].bkColor};
}

} // namespace

TEST(VgbSingleView, CellsAndProbeTable)
{
    vst_bench bench;
    CViewVGBSingleData *view = bench.open(21);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Unit(), 21u);
    rcvt_unit u = vst_unit(21);
    // Unit 20 comes first and has the same name and values. Only the serial cell shows that the
    // view found its unit by number and didn't take the first one.
    bench.publish(view, {vst_unit(20), u});
    const auto text = [&](int c) { return view->Cell(c)->State().Text(); };
    EXPECT_EQ(text(CViewVGBSingleData::kName), "Naczepa");
    EXPECT_EQ(text(CViewVGBSingleData::kCar), "WX 1234");
    EXPECT_EQ(text(CViewVGBSingleData::kSerial), "21 ");
    EXPECT_EQ(text(CViewVGBSingleData::kDistance), "12,345 km");
    EXPECT_EQ(text(CViewVGBSingleData::kContact), "poprz.<1 min, nast.9 min");
    EXPECT_FALSE(view->Cell(CViewVGBSingleData::kContact)->State().Alarm());
    EXPECT_NE(view->RemarksEdit()->toPlainText().toStdString().find("alarm"), std::string::npos);
    EXPECT_FALSE(view->Frame()->StatusLineError());

    CReportCtrl &t = *view->Table();
    ASSERT_TRUE(view->HumidityColumns());
    ASSERT_EQ(t.GetColumnCount(), 7);
    ASSERT_EQ(t.GetItemCount(), 2);
    EXPECT_EQ(vst_row(t, 0), (std::vector<std::string>{"Przód", "4,5 °C", "2,0 °C", "8,0 °C",
                                                       "81,2 %", "30,0 %", "80,0 %"}));
    EXPECT_EQ(vst_row(t, 1), (std::vector<std::string>{"Rejestrator 3", "-", "0,0 °C", "0,0 °C",
                                                       "", "", ""}));
    // The row's data is the probe's index from zero, not the row number: probe 3 sits in row 1 and
    // carries 2.
    EXPECT_EQ(t.GetItemData(1), 2);
    const std::pair<int, int> alarm{1, 0}, plain{-1, -1};
    // Column 6 is the upper humidity limit, the one exceeded (81,2 % over 80,0 %). The lower limit
    // beside it and the temperature's upper limit must stay uncoloured.
    EXPECT_EQ(vst_colours(t, 0, 6), alarm);
    EXPECT_EQ(vst_colours(t, 0, 5), plain);
    EXPECT_EQ(vst_colours(t, 0, 3), plain);

    // The humidity channel gone with a new configuration: four columns, the name 212 wider.
    rcvt_unit dry = u;
    // Channel 1 is switched off by its kind byte, and the configuration counter goes from 1 to 2
    // with it.
    dry.b[dry.L().kind + 1] = 0;
    dry.u16(dry.L().config_counter, 2);
    bench.publish(view, {dry});
    EXPECT_FALSE(view->HumidityColumns());
    EXPECT_EQ(t.GetColumnCount(), 4);
    EXPECT_EQ(t.GetItemCount(), 2);

    // The device state not OK: the rows keep their places with empty cells.
    bench.publish(view, {dry}, 3);
    ASSERT_EQ(t.GetItemCount(), 2);
    // Four empty strings also show that the column layout of the last good record is kept.
    EXPECT_EQ(vst_row(t, 0), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_TRUE(view->Cell(CViewVGBSingleData::kName)->State().Disabled());
}

TEST(VgbSingleView, UnitNotConnectedOrGone)
{
    vst_bench bench;
    CViewVGBSingleData *view = bench.open(21);
    ASSERT_NE(view, nullptr);
    const std::string not_connected = "Urządzenie nie podłączone!";
    rcvt_unit silent = vst_unit(21);
    silent.link(0);
    bench.publish(view, {silent});
    // A unit that is listed but has no link keeps its name; the contact cell and the status line
    // carry the alarm.
    EXPECT_EQ(view->Cell(CViewVGBSingleData::kName)->State().Text(), "Naczepa");
    EXPECT_TRUE(view->Cell(CViewVGBSingleData::kContact)->State().Alarm());
    EXPECT_EQ(view->Frame()->StatusLineText().toStdString(), not_connected);
    EXPECT_TRUE(view->Frame()->StatusLineError());

    // Gone from the list: the cells empty, the serial kept, the same status line.
    bench.publish(view, {vst_unit(22)});
    EXPECT_EQ(view->Cell(CViewVGBSingleData::kName)->State().Text(), "");
    EXPECT_EQ(view->Cell(CViewVGBSingleData::kSerial)->State().Text(), "21 ");
    EXPECT_TRUE(view->RemarksEdit()->toPlainText().isEmpty());
    EXPECT_EQ(view->Frame()->StatusLineText().toStdString(), not_connected);

    // A restored window gets its unit back.
    vqxw::send_message(view, vqxw::WM_SET_VIEW_PARAM, 0, 22);
    EXPECT_EQ(view->Unit(), 22u);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(view->Cell(CViewVGBSingleData::kSerial)->State().Text(), "22 ");
    EXPECT_EQ(view->Cell(CViewVGBSingleData::kName)->State().Text(), "Naczepa");
}

// The name column gets what the other columns leave: 800 - 17 - 399 = 384 with humidity, and 212
// more without it, 596. Results out of range, such as 450 - 17 - 399 = 34 or 3000 - 187 = 2813,
// both give 100 and are not cut to the nearest limit.
TEST(VgbSingleView, NameColumnWidth)
{
    const struct {
        int client, scroll;
        bool humidity;
        int width;
    } cases[] = {
        {800, 17, true, 384}, {800, 17, false, 596}, {450, 17, true, 100}, {3000, 0, false, 100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VgbSingleNameWidth(c.client, c.scroll, c.humidity), c.width) << c.client;
}
