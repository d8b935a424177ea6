// On a virtual X display, the ZT622 settings sheet opened on the page of its running phase
// ("zt622_settings_picture.png", beside the test program): the tab row has the "Faza 2: szok"
// tab as the chosen one (drawn apart from the tab beside it, its caption in dark strokes), and
// the humidity change program's set value drawn disabled while its "Zmień" is unticked (its
// background differs from the enabled CO2 deviation's).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>

#include "climate/zt622_settings_sheet.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"

namespace zt622_picture_test {

using Zt622SettingsPicture = vqxc_test::picture_in_process_test;

bool dark(QColor c) { return vqxc_test::picture_dark(c); }

TEST_F(Zt622SettingsPicture, SheetOnItsPhasePage)
{
    zt622_settings_t r{};
    uint8_t *p = r.bytes;
    zt62x_put_i32(p, ZT622_S_VERSION, 34);
    zt62x_put_i32(p, ZT622_S_PHASE, 2);
    zt62x_put_i32(p, ZT622_S_PHASE_CHANGE_TIME, -1);
    zt62x_put_i32(p, ZT622_S_SUBPHASE_OFF_TIME, -1);
    zt62x_put_i16(p, ZT622_S_PHASE_2_RH_SET, 905); // 90.5 %
    zt62x_put_i16(p, ZT622_S_PHASE_2_T_SET, 185);
    p[ZT622_S_PHASE_2_FLAGS] = 0x01;
    CDialogZT622Settings sheet(false, 34);
    sheet.SetDisplayName(QStringLiteral("Hala 2"));
    sheet.Fill(r);
    sheet.SetStartPage(ZT622SettingsStartPage(false, 34, 2));
    int active = -1, caption_dark = 0;
    QColor chosen_tab, other_tab, enabled_bg, disabled_bg;
    QString chosen_text;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30), QSize(1100, 900)));
            const QImage shot = vqxc_test::picture_settled_grab("zt622_settings_picture.png");
            ASSERT_FALSE(shot.isNull());
            auto *tabs = d.findChild<QTabBar *>();
            ASSERT_NE(tabs, nullptr);
            active = tabs->currentIndex();
            chosen_text = tabs->tabText(active);
            const QRect on = vqxc_test::picture_global(tabs, tabs->tabRect(active));
            const QRect off = vqxc_test::picture_global(tabs, tabs->tabRect(active + 1));
            caption_dark = vqxc_test::picture_count(shot, on, dark);
            // Near the tabs' top edge, inside them, away from their captions.
            chosen_tab = shot.pixelColor(on.center().x(), on.top() + 3);
            other_tab = shot.pixelColor(off.center().x(), off.top() + 3);
            auto *page = qobject_cast<CClimatePage *>(dynamic_cast<vqxw::property_sheet &>(d).GetActivePage());
            ASSERT_NE(page, nullptr);
            const QRect e_on = vqxc_test::picture_global(page->Edit(2809));
            const QRect e_off = vqxc_test::picture_global(page->Edit(1269));
            enabled_bg = shot.pixelColor(e_on.right() - 4, e_on.center().y());
            disabled_bg = shot.pixelColor(e_off.right() - 4, e_off.center().y());
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(active, 4);
    EXPECT_EQ(chosen_text, QString::fromUtf8("Faza 2: szok"));
    EXPECT_GT(caption_dark, 10);
    EXPECT_NE(chosen_tab, other_tab);
    EXPECT_NE(enabled_bg, disabled_bg);
}

} // namespace zt622_picture_test
