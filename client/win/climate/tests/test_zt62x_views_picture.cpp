// Pictures under Xvfb of the ZT626 data view (an automatic output that works in light blue, a
// mode cell green, a measured value in alarm white on red, the others yellow on black; then the
// program missing: every cell disabled in the button face) and of the ZT622 status report (the
// controller number used twice written in red in the value column).
#include <gtest/gtest.h>

#include <QMdiArea>

#include <cstring>
#include <vector>

#include "climate/zt62x_status_views.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/tests/device_test_support.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "zt62x_view_bench.h"

namespace {

using Zt62xViewsPicture = vqxc_test::picture_in_process_test;

template <size_t N> struct zt62xp_raw {
    uint8_t bytes[N];
};

// Device 1 of the type on an offline site, the view's template with the view's factory, its
// frames in an area shown on the screen.
struct zt62xp_bench : zt62x_view_bench {
    zt62xp_bench(const char *type, const char *view_class, device_view_maker_t make)
        : zt62x_view_bench(type, 1100, 720), view_class_(view_class)
    {
        add_view(view_class, std::move(make));
    }
    template <class View> View *open() { return zt62x_view_bench::open<View>(view_class_); }

    const char *view_class_;
};

bool zt62xp_black(QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; }
bool zt62xp_yellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 90; }
bool zt62xp_red(QColor c) { return c.red() > 180 && c.green() < 70 && c.blue() < 70; }
bool zt62xp_white(QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }
bool zt62xp_light_blue(QColor c) { return c.red() > 60 && c.red() < 150 && c.green() > 160 && c.blue() > 220; }
bool zt62xp_green(QColor c) { return c.red() < 80 && c.green() > 200 && c.blue() < 80; }

QRect zt62xp_cell(CViewZT62xForm *view, unsigned id)
{
    QWidget *w = view->Control(id);
    return w != nullptr ? vqxc_test::picture_global(w).adjusted(1, 1, -1, -1) : QRect();
}

} // namespace

TEST_F(Zt62xViewsPicture, Zt626DataCellsNormalAlarmAndDisabled)
{
    zt62xp_bench bench("ZT626", "CViewZT626Data",
                       [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Data(d); });
    auto *view = bench.open<CViewZT626Data>();
    ASSERT_NE(view, nullptr);
    zt62xp_raw<ZT626_D_SIZE> r;
    std::memset(&r, 0, sizeof r);
    zt62x_put_u32(r.bytes, ZT626_D_PHASE, 1);
    zt62x_put_u32(r.bytes, ZT626_D_OUTPUT_AUTO, 0x01);
    zt62x_put_u32(r.bytes, ZT626_D_OUTPUT_STATE, 0x01);
    r.bytes[ZT626_D_OUT_LEVELS] = 88;
    zt62x_put_i16(r.bytes, ZT626_D_INSIDE_T, 185);
    zt62x_put_i16(r.bytes, ZT626_D_INSIDE_RH, 905);
    zt62x_put_u32(r.bytes, ZT626_D_ALARMS, 1u << 17);
    zt62x_put_i16(r.bytes, ZT626_D_CO2, 1234);
    bench.publish(view, r);
    bench.area.move(20, 20);
    bench.area.show();
    ASSERT_NE(view->Frame(), nullptr);
    view->Frame()->showMaximized();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    const QImage shot = vqxc_test::picture_settled_grab("zt626_data_view.png");
    ASSERT_FALSE(shot.isNull());
    const auto count = [&](unsigned id, bool (*test)(QColor)) {
        return vqxc_test::picture_count(shot, zt62xp_cell(view, id), test);
    };
    // The ventilation level in light blue on black, its mode "A" in green.
    EXPECT_GT(count(2915, zt62xp_black), 50);
    EXPECT_GT(count(2915, zt62xp_light_blue), 5);
    EXPECT_GT(count(2917, zt62xp_green), 3);
    // The inside temperature in alarm: white on red; the humidity yellow on black.
    EXPECT_GT(count(3058, zt62xp_red), 50);
    EXPECT_GT(count(3058, zt62xp_white), 5);
    EXPECT_GT(count(3056, zt62xp_black), 50);
    EXPECT_GT(count(3056, zt62xp_yellow), 5);

    // Without a program every cell is disabled: no black left in them.
    zt62x_put_u32(r.bytes, ZT626_D_PROGRAM_FAULT, 1);
    bench.publish(view, r);
    const QImage off = vqxc_test::picture_settled_grab("zt626_data_view_disabled.png");
    ASSERT_FALSE(off.isNull());
    for (unsigned id : {2915u, 3056u, 3058u})
        EXPECT_EQ(vqxc_test::picture_count(off, zt62xp_cell(view, id), zt62xp_black), 0) << id;
    EXPECT_EQ(view->Frame()->StatusLineText(), QString::fromUtf8("Brak programu w regulatorze !"));
}

TEST_F(Zt62xViewsPicture, Zt622StatusNumberUsedTwiceIsRed)
{
    zt62xp_bench bench("ZT622", "CViewZT622Status",
                       [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT622Status(d); });
    auto *view = bench.open<CViewZT622Status>();
    ASSERT_NE(view, nullptr);
    zt62xp_raw<ZT622_D_SIZE> r;
    std::memset(&r, 0, sizeof r);
    zt62x_put_u32(r.bytes, ZT622_D_TYPE, 0x06020200u);
    r.bytes[ZT622_D_STATUS_PRESENT] = 1;
    r.bytes[ZT622_D_NUMBER] = 4;
    r.bytes[ZT622_D_CONFIG_NUMBER] = 4;
    r.bytes[ZT622_D_NUMBER_CONFLICT] = 1;
    std::memcpy(r.bytes + ZT622_D_NAME, "Hala 4", 6);
    bench.publish(view, r);
    ASSERT_NE(view->Row(ZT622ST_NUMBER), nullptr);
    bench.area.move(20, 20);
    bench.area.show();
    ASSERT_NE(view->Frame(), nullptr);
    view->Frame()->showMaximized();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    const QImage shot = vqxc_test::picture_settled_grab("zt622_status_view.png");
    ASSERT_FALSE(shot.isNull());
    CDataReportCtrl *report = view->Report();
    const auto red_in_value = [&](int row) {
        QRect cell = report->GetSubItemRect(view->Row(row)->item, 1, 0);
        cell.translate(report->viewport()->mapToGlobal(QPoint(0, 0)));
        return vqxc_test::picture_count(shot, cell.adjusted(2, 1, -2, -1), zt62xp_red);
    };
    EXPECT_GT(red_in_value(ZT622ST_NUMBER), 10);
    EXPECT_EQ(red_in_value(ZT622ST_NAME), 0);
}
