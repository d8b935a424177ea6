// On a virtual X display, the ZT622 set-up sheet on its analog outputs page
// ("zt622_setup_picture.png", beside the test program): the function of a packed output word
// written in its list, the tab row drawn, and the backlash edits of a version-22 controller drawn
// disabled (their background differs from an enabled working-range edit's).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabWidget>
#include <QWindow>

#include "climate/zt622_setup_sheet.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"

namespace {

class Zt622SetupPicture : public vqxc_test::picture_in_process_test {};

TEST_F(Zt622SetupPicture, OutputPage)
{
    zt622_settings_t r{};
    zt62x_put_i32(r.bytes, ZT622_S_VERSION, 22);
    zt62x_put_u16(r.bytes, ZT622_S_LOG_PERIOD, 60);
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE, 0xC3);       // "nagrzewnica", 2-10 V, no feedback
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE + 4, 0x09);   // "wentylacja główna"
    for (uint32_t k = 0; k < 10; ++k) {
        r.bytes[ZT622_S_VOUT_RANGE + 2 * k] = 10;
        r.bytes[ZT622_S_VOUT_RANGE + 2 * k + 1] = 90;
    }
    CDialogZT622Setup sheet(nullptr, 22, false);
    sheet.SetDisplayName(QStringLiteral("Hala 3"));
    sheet.Fill(r);
    sheet.SetStartPage(sheet.TabOf(CDialogZT622Setup::PAGE_VOUT));
    int list_dark = 0, tabs_dark = 0;
    QColor enabled_bg, disabled_bg;
    QString title;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            d.setWindowModality(Qt::NonModal);
            d.move(30, 30);
            d.resize(900, 640);
            d.show();
            ASSERT_TRUE(vqxc_test::picture_serve([&] {
                return d.isVisible() && d.windowHandle() != nullptr && d.windowHandle()->isExposed();
            }));
            const QImage shot = vqxc_test::picture_settled_grab("zt622_setup_picture.png");
            ASSERT_FALSE(shot.isNull());
            title = d.windowTitle();
            CClimatePage *page = sheet.Page(CDialogZT622Setup::PAGE_VOUT);
            list_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(page->Control(1246)),
                                                 [](QColor c) { return vqxc_test::picture_dark(c); });
            if (auto *tabs = d.findChild<QTabWidget *>()) {
                const QRect bar(vqxc_test::picture_global(tabs).topLeft(), QSize(tabs->width(), 20));
                tabs_dark = vqxc_test::picture_count(shot, bar, [](QColor c) { return vqxc_test::picture_dark(c); });
            }
            const QRect on = vqxc_test::picture_global(page->Edit(3083));  // working range
            const QRect off = vqxc_test::picture_global(page->Edit(3103)); // backlash: from 28
            enabled_bg = shot.pixelColor(on.right() - 3, on.center().y());
            disabled_bg = shot.pixelColor(off.right() - 3, off.center().y());
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(title, QString::fromUtf8(u8"Hala 3 - Ustawienia sprzętowe"));
    EXPECT_GT(list_dark, 10); // "nagrzewnica"
    EXPECT_GT(tabs_dark, 10); // "Ogólne", "Sieć", ...
    EXPECT_NE(enabled_bg, disabled_bg);
}

} // namespace
