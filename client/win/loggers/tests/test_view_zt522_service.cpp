// The ZT522 service view on an offline site: the nine readings in tenths with the client's
// decimal separator, the unsigned fields as unsigned, the humidity and radio cells by the
// logger's sensor flags, the battery temperature's alarm colours, the cells off while the
// device does not answer; the view named by the generic data-view command in saved layouts;
// and under Xvfb its picture.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <cstring>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/value_cell.h"
#include "device/device_generic.h"
#include "loggers/view_zt522_service.h"
#include "loggers/zt522_device.h"
#include "records/zt522_record.h"
#include "ui/message.h"
#include "logger_view_bench.h"
#include "picture_support.h"

namespace {

// Drives one view from stored record to drawn cells: a hand-made record goes into an offline
// site's library, a message tells the view of it, and the cells' states are read back. The bench
// registers the view when constructed and is used as open, then show. One function supplies the
// raw readings, picked so that signed and unsigned handling give different texts, and the tests
// alter just its flags. The formatting of tenths is tested without a view, the cells over
// combinations of sensors, fault and device state, and the last test counts pixels of the drawn
// cells.
struct zt522st_bench : logger_view_bench<CViewZT522Service> {
    zt522st_bench() : logger_view_bench("ZT522", "CViewZT522Service", 600, 400)
    {
        LoggersRegisterZT522ServiceView(docs, [this] { return &area; });
    }
    void show(const zt522_data_t &r, CViewZT522Service *view, int32_t state = 0)
    {
        // Stored first, then announced: with the steps swapped the view would be told of new data
        // while the library still held the old record.
        device_test::record(site.library[1], r, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
    std::string text(CViewZT522Service *view, int id) { return view->Cell(id)->State().Text(); }
};

// Readings are raw tenths, so 123 shows as 12,3. The battery voltage of 65535 must show as 6553,5
// and not as -0,1, while -5 and -1234 must keep their minus sign. The fault flags stay zero from
// the initialisation, so a test that wants an alarm sets one itself.
zt522_data_t zt522st_record()
{
    zt522_data_t r{};
    r.main_voltage = 123;
    r.battery_voltage = 65535;
    r.cpu_voltage = 33;
    r.battery_temperature = -5;
    r.internal_temperature = 251;
    r.printer_temperature = -1234;
    r.battery_test_voltage = 0;
    r.internal_humidity = 456;
    // The field is a signed 16-bit one, where 60000 is held as -5536. The view must read the same
    // bits as unsigned to show 6000,0.
    r.radio_level = static_cast<int16_t>(60000);
    r.sensor_flags[0] = 1;
    r.sensor_flags[2] = 1;
    return r;
}

} // namespace

TEST(Zt522ServiceView, TenthsWithTheSeparator)
{
    struct tenths_case {
        int value;
        char separator;
        const char *text;
    };
    // Plain integer division gives 0 for -5 / 10 and so drops the sign, which is why -0.5 is among
    // the cases. 65535 and -32768 are the ends of the unsigned and signed 16-bit ranges. The
    // trailing blank belongs to the text.
    for (const tenths_case &c : std::vector<tenths_case>{
             {123, '.', "12.3 "}, {-5, '.', "-0.5 "}, {0, ',', "0,0 "}, {65535, ',', "6553,5 "}, {-32768, '.', "-3276.8 "}})
        EXPECT_EQ(CViewZT522Service::FormatTenths(c.value, c.separator).toStdString(), c.text) << c.value;
}

TEST(Zt522ServiceView, CellsOfTheRecord)
{
    struct service_case {
        const char *what;
        int32_t state;
        bool humidity, radio, battery_error;
    };
    const std::vector<service_case> cases = {
        {"every sensor", 0, true, true, false},
        {"no radio module", 0, true, false, false},
        {"no humidity sensor, battery temperature error", 0, false, true, true},
        {"no answer", 3, true, true, false},
    };
    for (const service_case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new bench for each case, so no text, alarm or disabled state is carried over from the
        // case before.
        zt522st_bench b;
        CViewZT522Service *view = b.open();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->viewParam, DEVICE_CMD_DATA);
        EXPECT_EQ(view->DialogId(), 838u);
        zt522_data_t r = zt522st_record();
        r.sensor_flags[0] = c.humidity;
        r.sensor_flags[2] = c.radio;
        r.fault_flags[0] = c.battery_error;
        b.show(r, view, c.state);
        const bool ok = c.state == 0;
        // These seven cells depend on the device state alone; the two after them also need their
        // own sensor flag.
        for (int id = 2095; id <= 2101; ++id)
            EXPECT_EQ(view->Cell(id)->State().Disabled(), !ok) << id;
        EXPECT_EQ(view->Cell(2102)->State().Disabled(), !(ok && c.humidity));
        EXPECT_EQ(view->Cell(2103)->State().Disabled(), !(ok && c.radio));
        if (!ok) {
            EXPECT_EQ(b.text(view, 2095), "");
            continue;
        }
        EXPECT_EQ(b.text(view, 2095), "12,3 ");
        EXPECT_EQ(b.text(view, 2096), "6553,5 ");
        EXPECT_EQ(b.text(view, 2097), "3,3 ");
        EXPECT_EQ(b.text(view, 2098), "-0,5 ");
        EXPECT_EQ(b.text(view, 2099), "25,1 ");
        EXPECT_EQ(b.text(view, 2100), "-123,4 ");
        EXPECT_EQ(b.text(view, 2101), "0,0 ");
        EXPECT_EQ(b.text(view, 2102), c.humidity ? "45,6 " : "");
        EXPECT_EQ(b.text(view, 2103), c.radio ? "6000,0 " : "") << "the radio level is unsigned";
        // Runs over all nine cells, so a fault that coloured a neighbour of the battery
        // temperature would be caught too.
        for (int id = 2095; id <= 2103; ++id)
            EXPECT_EQ(view->Cell(id)->State().Alarm(), id == 2098 && c.battery_error) << id;
    }
}

// Adds nothing to the base fixture; it gives the picture test a suite name of its own, by which it
// can be filtered.
class Zt522ServicePicture : public ::testing::Test {};

// Under Xvfb: the service readings of a logger without the radio module whose battery
// temperature cannot be measured: that cell white on red, the radio cell without a reading, the
// other readings yellow on black.
TEST_F(Zt522ServicePicture, BatteryTemperatureInAlarm)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    zt522st_bench b;
    b.area.setGeometry(0, 0, 560, 380);
    b.area.show();
    CViewZT522Service *view = b.open();
    ASSERT_NE(view, nullptr);
    view->Frame()->setGeometry(5, 5, 540, 360);
    zt522_data_t r = zt522st_record();
    r.sensor_flags[2] = 0;
    r.fault_flags[0] = 1;
    b.show(r, view);
    ASSERT_TRUE(view->Cell(2098)->State().Alarm());
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    QImage shot;
    // Taken in screen coordinates, as the grab is of the screen, and drawn in by 2 pixels on each
    // side to keep the cell's edge out of the counts.
    const auto on_screen = [](QWidget *w) {
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).adjusted(2, 2, -2, -2);
    };
    const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 90; };
    const QRect main_voltage = on_screen(view->Cell(2095));
    // Grabbed until the readings are drawn.
    vqxc_test::picture_serve([&] {
        // The main voltage reading serves as the sign that drawing is done. The outcome of the
        // wait is not asserted; the checks on the last grab decide.
        shot = vqxc_test::picture_grab_screen("zt522_service_view.png");
        return !shot.isNull() && vqxc_test::picture_count(shot, main_voltage, yellow) > 5;
    });
    ASSERT_FALSE(shot.isNull());
    const QRect battery = on_screen(view->Cell(2098));
    ASSERT_GT(battery.width() * battery.height(), 50);
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 10); };
    const auto white = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 255), 10); };
    EXPECT_GT(vqxc_test::picture_count(shot, battery, red), battery.width() * battery.height() / 2)
        << "the battery temperature in alarm colours";
    EXPECT_GT(vqxc_test::picture_count(shot, battery, white), 5) << "its reading in white";
    EXPECT_GT(vqxc_test::picture_count(shot, main_voltage, yellow), 5) << "a reading drawn";
    EXPECT_EQ(vqxc_test::picture_count(shot, main_voltage, red), 0);
    // The radio cell off: no reading drawn in it.
    EXPECT_EQ(vqxc_test::picture_count(shot, on_screen(view->Cell(2103)), yellow), 0);
}
