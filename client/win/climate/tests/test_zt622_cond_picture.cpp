// Picture of the ZT622 controller state dialog under Xvfb: a working-range row, an input over
// its threshold and an actuator error; the alarm row's image is drawn red in the image column,
// the other rows' images are not.
#include <gtest/gtest.h>

#include <QWindow>

#include <cstring>

#include "climate/zt622_cond_dialog.h"
#include "climate/zt622_device.h"
#include "controls/report_ctrl.h"
#include "device/tests/device_test_support.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "ui/dialog.h"

namespace {

using Zt622CondPicture = vqxc_test::picture_in_process_test;

struct zt622p_record {
    uint8_t bytes[ZT622_D_SIZE];
};

bool zt622p_red(QColor c) { return c.red() > 180 && c.green() < 60 && c.blue() < 60; }

} // namespace

TEST_F(Zt622CondPicture, AlarmRowCarriesTheRedImage)
{
    device_test::offline_site<> s{{{1, "ZT622"}}};
    device_test::scripted<CDeviceZT622M> device{s.library[1], &s.site};
    zt622p_record d;
    std::memset(&d, 0, sizeof d);
    zt62x_put_u64(d.bytes, ZT622_D_ALARM_BITS, (1ull << 0) | (1ull << 20));
    zt62x_put_i16(d.bytes, ZT622_D_ROOM_RH, -32768);
    zt62x_put_i16(d.bytes, ZT622_D_CO2, 2500);
    device_test::record_at(s.library[1], d, device_test::model_version(s.library[1]));

    CDialogZT622Cond dialog;
    dialog.m_device = &device;
    int rows = 0, red_alarm = 0, red_missing = 0;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &dlg) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(dlg, QPoint(30, 30)));
            auto *list = static_cast<CDialogZT622Cond &>(dlg).List();
            rows = list->GetItemCount();
            const QImage shot = vqxc_test::picture_settled_grab("zt622_cond_picture.png");
            ASSERT_FALSE(shot.isNull());
            const auto red_in = [&](int row) {
                const QRect cell = list->GetSubItemRect(row, 0, 1);
                return vqxc_test::picture_count(
                    shot, vqxc_test::picture_global(list->viewport(), cell), zt622p_red);
            };
            red_missing = red_in(0);
            red_alarm = red_in(1);
            dlg.hide();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(red_missing, 0); // "Wilgotność powietrza", "Brak pomiaru": the grey image
    EXPECT_GT(red_alarm, 20);  // "CO2", "Przekroczenie progu alarmowego"
}
