// On a virtual X display, the ZT620E settings sheet on its analog outputs page
// ("zt620e_settings_picture.png", beside the test program): the first output's list showing its
// function ("grzanie") and its "2-10V" radio chosen, the second output's list left blank for a
// function code it has no item for, and the working-range edits written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QWindow>

#include "climate/zt620e_sheets.h"
#include "picture_support.h"
#include "ui/message_box.h"

namespace {

class Zt620eSettingsPicture : public vqxc_test::picture_in_process_test {};

// The inside of a control, away from its frame and its drop-down arrow.
QRect zep_inside(QWidget *w)
{
    const QRect g = vqxc_test::picture_global(w);
    return QRect(g.left() + 4, g.top() + 4, g.width() - 28, g.height() - 8);
}

TEST_F(Zt620eSettingsPicture, AnalogOutputsPage)
{
    zt620e_settings_t r{};
    r.groups[0] = 0x83; // "grzanie", 2-10 V
    r.groups[1] = 15;
    r.groups[2] = 85;
    r.groups[4] = 0x3F; // a function the list has no item for
    CDialogZT620ESettings sheet;
    sheet.Fill(r);
    sheet.SetStartPage(CDialogZT620ESettings::PAGE_VOUT);
    int known_dark = -1, unknown_dark = -1, min_dark = -1;
    bool range_2_10 = false;
    QString title;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            d.setWindowModality(Qt::NonModal);
            d.move(30, 30);
            d.resize(760, 460);
            d.show();
            ASSERT_TRUE(vqxc_test::picture_serve([&] {
                return d.isVisible() && d.windowHandle() != nullptr && d.windowHandle()->isExposed();
            }));
            const QImage shot = vqxc_test::picture_settled_grab("zt620e_settings_picture.png");
            ASSERT_FALSE(shot.isNull());
            title = d.windowTitle();
            CClimatePage *page = sheet.Page(CDialogZT620ESettings::PAGE_VOUT);
            known_dark = vqxc_test::picture_count(shot, zep_inside(page->Control<QComboBox>(1246)), [](QColor c) { return vqxc_test::picture_dark(c); });
            unknown_dark = vqxc_test::picture_count(shot, zep_inside(page->Control<QComboBox>(1249)), [](QColor c) { return vqxc_test::picture_dark(c); });
            min_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(page->Edit(1053)), [](QColor c) { return vqxc_test::picture_dark(c); });
            range_2_10 = page->IsChecked(1248);
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(title, QStringLiteral("Ustawienia"));
    EXPECT_GT(known_dark, 10);  // "grzanie"
    EXPECT_LT(unknown_dark, 3); // blank
    EXPECT_GT(min_dark, 5);     // "15"
    EXPECT_TRUE(range_2_10);
}

} // namespace
