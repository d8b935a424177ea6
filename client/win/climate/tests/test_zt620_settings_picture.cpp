// On a virtual X display, the ZT620A settings sheet on its phase 1 page
// ("zt620_settings_picture.png", beside the test program): the humidity set value written in
// its edit, the substrate temperature edits drawn disabled while the temperature coupling is
// off (their background differs from the enabled edits'), and the group captions in bold
// (wider strokes than the same text in the normal weight).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QWindow>

#include "climate/zt620_settings_sheet.h"
#include "picture_support.h"
#include "ui/message_box.h"

namespace {

using Zt620SettingsPicture = vqxc_test::picture_in_process_test;

bool zsp_dark(QColor c) { return vqxc_test::picture_dark(c); }

TEST_F(Zt620SettingsPicture, PhaseOnePageWithTheCouplingOff)
{
    zt620a_settings_t r{};
    r.layout = 7;
    r.hw_a = 1;              // phase 1
    r.blk3_a[2] = 0x01;      // CO2 measured, no temperature coupling
    r.blk3_b[0] = 905;       // RH 90.5 %
    r.blk3_b[1] = 480;       // substrate 48.0 degrees
    r.blk3_b[2] = 250;
    r.blk3_c[1] = 40;
    r.blk3_d = 1200;
    CDialogZT620Settings sheet(7);
    sheet.SetDisplayName(QStringLiteral("Hala 1"));
    FillZT620Settings(sheet, r);
    sheet.SetStartPage(ZT620SettingsStartPage(r.hw_a));
    int rh_dark = 0, title_dark = 0;
    QColor enabled_bg, disabled_bg;
    bool bold = false;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30), QSize(620, 760)));
            const QImage shot = vqxc_test::picture_settled_grab("zt620_settings_picture.png");
            ASSERT_FALSE(shot.isNull());
            CClimatePage *page = sheet.Page(3);
            rh_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(page->Edit(1048)), zsp_dark);
            // Inside each edit, away from its frame and text: the far right end.
            const QRect on = vqxc_test::picture_global(page->Edit(1053));
            const QRect off = vqxc_test::picture_global(page->Edit(1056));
            enabled_bg = shot.pixelColor(on.right() - 4, on.center().y());
            disabled_bg = shot.pixelColor(off.right() - 4, off.center().y());
            auto *group = page->Control<QGroupBox>(1373);
            bold = group->font().bold();
            title_dark = vqxc_test::picture_count(shot, QRect(vqxc_test::picture_global(group).topLeft(), QSize(group->width(), 16)), zsp_dark);
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(rh_dark, 10);   // "90,5"
    EXPECT_GT(title_dark, 10); // "Wilgotność"
    EXPECT_TRUE(bold);
    EXPECT_NE(enabled_bg, disabled_bg);
}

} // namespace
