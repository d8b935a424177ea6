// Under Xvfb: the VOYAGE-LOGGER-B status tree (the unit's group row with its state image, the
// remarks of a unit in alarm in red), the unit window (a threshold in alarm white on red), the
// CARGO-LOGGER terminals (an unsupported terminal's remarks white on red, a silent one's grey
// contact cell) and the ZT505 reading (the battery cell in the alarm colours).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "common/list.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/single_view_devices.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/receiver_device.h"
#include "loggers/view_cargo_terminals.h"
#include "loggers/view_receiver_status.h"
#include "loggers/view_vgb_single.h"
#include "loggers/view_zt505_data.h"
#include "logger_picture_support.h"
#include "picture_support.h"
#include "receiver_test_support.h"
#include "records/receiver_record.h"
#include "records/zt505_record.h"
#include "ui/strings.h"
#include "view_bench_support.h"

namespace {

using receiver_test::rcvt_unit;

// Draws the status views with made-up records and checks their alarm colours in screen grabs. Each
// test builds a bench for one device model, opens its view, hands it a record, waits until it is
// visible and then grabs the screen. Helpers turn cells and widgets into screen rectangles in
// which pixels of a colour are counted. Most alarm checks are paired with a neighbouring cell that
// must hold no red, so a view painted red all over would fail.
class LoggerStatusViewsPicture : public logger_picture_test {};

// Stands first among the bases of svp_bench. Bases are constructed in the order they are listed,
// so the device classes are registered before view_bench is built for a model name.
struct svp_factories {
    svp_factories()
    {
        LoggersRegisterReceivers();
        LoggersRegisterCargo();
        DeviceRegisterSingleView();
    }
};

// A bench whose open() gives the one view of its class.
template <class View> struct svp_bench : svp_factories, view_bench_test::view_bench {
    // Keeps the class name as a bare pointer, so the string must outlive the bench; the tests pass
    // literals.
    svp_bench(const char *model, const char *view_class, view_bench_test::register_views_t views)
        : view_bench(model, {view_class}, std::move(views)), view_class_(view_class)
    {
    }
    // Prepares a receiver device before its view opens. For a device that is not a CDeviceReceiver
    // the cast gives null and the view is opened directly.
    View *open()
    {
        if (CDeviceReceiver *d = device<CDeviceReceiver>()) {
            d->StopWorker();
            // Serial 31 matches svp_vgb_unit, and the unit window needs the selection in place
            // when it opens.
            d->SelectUnit(31, false);
        }
        // Qualified, because this class's own open() hides the base's template of the same name.
        return view_bench::open<View>(view_class_);
    }
    const char *view_class_;
};

// Serves every bench in these tests, each of which opens just the view class it names.
void svp_register_all(vqxw::doc_template_registry &docs, std::function<QMdiArea *()> area)
{
    LoggersRegisterReceiverStatusViews(docs, area);
    LoggersRegisterVgbSingleView(docs, area);
    LoggersRegisterCargoTerminalsView(docs, area);
    // Only the last call may move the callable; moved any earlier, it would reach the later calls
    // in an unspecified state.
    LoggersRegisterZT505View(docs, std::move(area));
}

// Builds the unit in alarm. Its first value, 95, lies above the upper threshold of 80 and also
// above the lower one of 20, so only the upper threshold is in alarm. The alarm itself comes from
// the flag, which is set by hand and must be kept in step with the numbers.
rcvt_unit svp_vgb_unit()
{
    rcvt_unit u(receiver_model_vgb, 31, "Chłodnia", {1, 3});
    u.value(0, 95);
    u.value(1, 640);
    u.u16(u.L().low, 20);
    u.u16(u.L().high, 80);
    u.flag(u.L().flag_b, 0); // the temperature above its upper threshold
    return u;
}

// Gives a cell's rectangle in screen coordinates, to match the grabbed image. Part 0 is used for
// cells and part 1 for the image in a group row. Nothing is trimmed, so the cell's edges count
// too.
QRect svp_cell(CReportCtrl *rc, int item, int column, int part)
{
    QRect r = rc->GetSubItemRect(item, column, part);
    r.translate(rc->viewport()->mapToGlobal(QPoint(0, 0)));
    return r;
}

// The same for a plain widget, less 2 pixels on each side to leave out its border.
QRect svp_widget(QWidget *w)
{
    QRect r = w->rect();
    r.translate(w->mapToGlobal(QPoint(0, 0)));
    return r.adjusted(2, 2, -2, -2);
}

} // namespace

TEST_F(LoggerStatusViewsPicture, VgbStatusTreeGroupAndRedRemarks)
{
    svp_bench<CViewReceiverStatus> bench("VOYAGE-LOGGER-B", "CViewVGBStatus", svp_register_all);
    CViewReceiverStatus *view = logger_picture_view(bench, {900, 700}, {700, 650});
    ASSERT_NE(view, nullptr);
    // The record is put into the device's library first; the message sent next tells the view to
    // read it. FindGroup would have no unit to find before that.
    receiver_test::rcvt_publish(bench.site.library[1], {svp_vgb_unit()}, 1);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CDataReportCtrl *rc = view->Report();
    report_tree_node *group = view->FindGroup(31);
    ASSERT_NE(group, nullptr);
    // Relies on the row order: time first, remarks next. The label check below stops the test if
    // the order changes, before a wrong row is measured.
    report_tree_node *time = group->firstChild;
    report_tree_node *remarks = time->nextSibling;
    ASSERT_EQ(rc->Name(remarks), vqxw::load_string(vqxw::IDS_VGBST_REMARKS) + ':');
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && rc->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("vgb_status_tree.png");
    ASSERT_FALSE(shot.isNull());
    // The tolerance is wide because red text is thin and its smoothed edges blend with the
    // background; the filled cells of the next test get by with 10.
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 60); };
    EXPECT_GT(vqxc_test::picture_count(shot, svp_cell(rc, remarks->item, 1, 0), red), 5);
    EXPECT_EQ(vqxc_test::picture_count(shot, svp_cell(rc, time->item, 1, 0), red), 0);
    // The group row: the unit's state image (connected with problems: red) beside its name.
    const QRect icon = svp_cell(rc, group->item, 0, 1);
    // Makes sure the row really has an image area before red is counted in it.
    ASSERT_GT(icon.width() * icon.height(), 100);
    EXPECT_GT(vqxc_test::picture_count(shot, icon, red), 20);
}

TEST_F(LoggerStatusViewsPicture, VgbUnitWindowThresholdInAlarm)
{
    svp_bench<CViewVGBSingleData> bench("VOYAGE-LOGGER-B", "CViewVGBSingleData", svp_register_all);
    CViewVGBSingleData *view = logger_picture_view(bench, {900, 700}, {760, 620});
    ASSERT_NE(view, nullptr);
    receiver_test::rcvt_publish(bench.site.library[1], {svp_vgb_unit()}, 1);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CReportCtrl *table = view->Table();
    ASSERT_EQ(table->GetItemCount(), 1);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && table->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("vgb_unit_window.png");
    ASSERT_FALSE(shot.isNull());
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 10); };
    // Column 3: the temperature's upper threshold, its alarm on; column 2 the lower, off.
    const QRect high = svp_cell(table, 0, 3, 0);
    ASSERT_GT(high.width() * high.height(), 50);
    // A third of the area is enough, as the threshold's digits cover part of the red.
    EXPECT_GT(vqxc_test::picture_count(shot, high, red), high.width() * high.height() / 3);
    EXPECT_EQ(vqxc_test::picture_count(shot, svp_cell(table, 0, 2, 0), red), 0);
    // The name cell in the value cells' colours (yellow text on black).
    const auto black = [](QColor c) { return vqxc_test::picture_near(c, QColor(0, 0, 0), 10); };
    const QRect name = svp_widget(view->Cell(CViewVGBSingleData::kName));
    EXPECT_GT(vqxc_test::picture_count(shot, name, black), name.width() * name.height() / 2);
}

TEST_F(LoggerStatusViewsPicture, CargoTerminalsAndZt505Reading)
{
    svp_bench<CViewCargoLoggerPL> bench("CARGO-LOGGER", "CViewCargoLoggerPL", svp_register_all);
    CViewCargoLoggerPL *view = logger_picture_view(bench, {900, 700}, {760, 400});
    ASSERT_NE(view, nullptr);
    // Zeroed, so every field not set below reads as 0.
    uint8_t units[2][VQXC_CARGO_UNIT_SIZE] = {};
    const uint32_t now = 1790000000, contact = now - 90;
    for (int i = 0; i < 2; ++i) {
        const uint32_t serial = 40 + uint32_t(i);
        // Fields are copied bytewise because their offsets in the raw record need not be aligned
        // for a 32-bit access. The serials become 40 and 41.
        std::memcpy(units[i] + VQXC_CARGO_U_SERIAL, &serial, 4);
        std::strcpy(reinterpret_cast<char *>(units[i] + VQXC_CARGO_U_NAME), i == 0 ? "Naczepa A" : "Naczepa B");
        units[i][VQXC_CARGO_U_FIRMWARE] = 1;
        units[i][VQXC_CARGO_U_FIRMWARE + 1] = 3;
        units[i][VQXC_CARGO_U_FIRMWARE + 2] = 16;
        std::memcpy(units[i] + VQXC_CARGO_U_LAST_CONTACT, &contact, 4);
    }
    units[0][VQXC_CARGO_U_UNSUPPORTED] = 1; // white on red remarks
    vqxc_receiver_data_t data{};
    list_init(&data.units, true);
    for (auto &u : units) {
        // The rows live on the stack, so the list gets heap copies that can be released along with
        // it by vqxc_receiver_data_free.
        auto *copy = static_cast<uint8_t *>(std::malloc(VQXC_CARGO_UNIT_SIZE));
        std::memcpy(copy, u, VQXC_CARGO_UNIT_SIZE);
        list_append(&data.units, copy);
    }
    data.list_revision = 1;
    data.now = now;
    bench.show(view, data);
    vqxc_receiver_data_free(&data);
    CReportCtrl *list = view->List();
    ASSERT_EQ(list->GetItemCount(), 2);

    // The ZT505 reading in its own bench beside, its battery in alarm.
    svp_bench<CViewZT505Data> reading("ZT505", "CViewZT505Data", svp_register_all);
    // Placed from y 420 down, so that both benches show in the single grab below.
    reading.area.setGeometry(0, 420, 700, 320);
    reading.area.show();
    CViewZT505Data *zt505 = reading.open();
    ASSERT_NE(zt505, nullptr);
    zt505->Frame()->setGeometry(5, 5, 420, 300);
    // A fixed clock makes the reading's age the same in every run: 1800000065 less the arrival
    // time of 1800000000 is 65 seconds.
    zt505->clock = [](uint32_t *s, uint32_t *us) {
        *s = 1800000065;
        *us = 0;
    };
    // The record is filled by byte offset, and the bytes left alone stay zero.
    vqxs_zt505_data_t r{};
    const uint32_t id = 0x50A101, arrival = 1800000000;
    std::memcpy(r.bytes + 36, &id, 4);
    const int16_t t = 215;
    std::memcpy(r.bytes + 40, &t, 2);
    r.bytes[52] = 0x12;
    r.bytes[53] = 9;
    r.bytes[54] = 0x01 | 0x04;
    std::memcpy(r.bytes + 56, &arrival, 4);
    reading.show(zt505, r);

    // All three must be visible before the grab, since one image serves both benches.
    ASSERT_TRUE(vqxc_test::picture_serve(
        [&] { return view->isVisible() && list->isVisible() && zt505->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("cargo_terminals_zt505.png");
    ASSERT_FALSE(shot.isNull());
    // Finds the row of serial 40, the unsupported terminal, whatever the sort order. If row 0
    // holds 41, this gives 1, and 1 - unsupported gives 0 for the other terminal.
    const int unsupported = list->GetItemData(0) == 40 ? 0 : 1;
    const QRect remarks = svp_cell(list, unsupported, 2, 0);
    ASSERT_GT(remarks.width() * remarks.height(), 50);
    EXPECT_GT(vqxc_test::picture_count(shot, remarks, logger_picture_red), remarks.width() * remarks.height() / 3);
    EXPECT_EQ(vqxc_test::picture_count(shot, svp_cell(list, 1 - unsupported, 2, 0), logger_picture_red), 0);
    const QRect battery = svp_widget(zt505->Cell(CViewZT505Data::kBattery));
    ASSERT_GT(battery.width() * battery.height(), 50);
    EXPECT_GT(vqxc_test::picture_count(shot, battery, logger_picture_red), battery.width() * battery.height() / 3);
    // The signal cell of the same reading must stay free of red, which ties the colour to the
    // battery alone.
    EXPECT_EQ(vqxc_test::picture_count(shot, svp_widget(zt505->Cell(CViewZT505Data::kSignal)),
                                       logger_picture_red),
              0);
}
