// On a virtual X display, the ZT624 settings sheet on its fermentation page
// ("zt624_settings_picture.png", beside the test program: the ramp box cleared, so the change
// per day and the end temperature are drawn disabled beside the enabled set value) and the ZT626
// set-up sheet on its relays page ("zt626_setup_picture.png": relay 3's function written in its
// list, the air inlet's time enabled because that relay drives the inlet).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWindow>

#include "climate/climate_page.h"
#include "climate/zt624_sheets.h"
#include "picture_support.h"
#include "records/zt624_layout.h"
#include "ui/message_box.h"

namespace {

class Zt624SheetsPicture : public vqxc_test::picture_in_process_test {};

// Shows the sheet, grabs it into file and runs look on the picture.
template <class Sheet, class Look> void shoot(Sheet &sheet, const char *file, Look look)
{
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            d.setWindowModality(Qt::NonModal);
            d.move(30, 30);
            d.resize(720, 640);
            d.show();
            ASSERT_TRUE(vqxc_test::picture_serve([&] {
                return d.isVisible() && d.windowHandle() != nullptr && d.windowHandle()->isExposed();
            }));
            const QImage shot = vqxc_test::picture_settled_grab(file);
            ASSERT_FALSE(shot.isNull());
            look(shot);
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
}

QColor inside(const QImage &shot, QWidget *edit)
{
    const QRect r = vqxc_test::picture_global(edit);
    return shot.pixelColor(r.right() - 4, r.center().y());
}

TEST_F(Zt624SheetsPicture, FermentationPageWithoutARamp)
{
    zt624_settings_t r{};
    zt62x_put_u8(r.bytes, ZT624_S_PHASE, 1);
    zt62x_put_i32(r.bytes, ZT624_S_PHASE_CHANGE_TIME, -1);
    zt62x_put_i16(r.bytes, ZT624_S_PHASE_1_T_SET, 585);
    zt62x_put_i16(r.bytes, ZT624_S_PHASE_1_T_STEP, 0);
    zt62x_put_i16(r.bytes, ZT624_S_PHASE_1_O2_SET, 120);
    zt62x_put_u8(r.bytes, ZT624_S_PHASE_1_CTRL_SOURCE, 2);
    CDialogZT624Settings sheet;
    sheet.SetDisplayName(QStringLiteral("Tunel 2"));
    sheet.Fill(r);
    sheet.SetStartPage(CDialogZT624Settings::StartPage(r));
    QColor set_bg, step_bg;
    int tabs_dark = 0;
    shoot(sheet, "zt624_settings_picture.png", [&](const QImage &shot) {
        CClimatePage *page = sheet.Page(CDialogZT624Settings::PAGE_PHASE_1);
        set_bg = inside(shot, page->Edit(1884));
        step_bg = inside(shot, page->Edit(1885));
        const QRect top = vqxc_test::picture_global(&sheet);
        tabs_dark = vqxc_test::picture_count(shot, QRect(top.left(), top.top(), top.width(), 40),
                                             [](QColor c) { return vqxc_test::picture_dark(c); });
    });
    EXPECT_NE(set_bg, step_bg);
    EXPECT_GT(tabs_dark, 20); // the tab row's captions
}

TEST_F(Zt624SheetsPicture, Zt626RelaysPageWithTheAirInlet)
{
    zt626_setup_t r{};
    zt62x_put_i32(r.bytes, ZT626_U_RELAY_MODE + 4 * 2, 10);
    zt62x_put_u16(r.bytes, ZT626_U_AIR_INLET_TIME, 90);
    zt62x_put_u16(r.bytes, ZT626_U_LOG_PERIOD, 60);
    CDialogZT626Setup sheet(nullptr, 3);
    sheet.SetDisplayName(QStringLiteral("Komora 1"));
    sheet.Fill(r);
    sheet.SetStartPage(CDialogZT626Setup::PAGE_RELAYS);
    int list_dark = 0;
    bool time_enabled = false;
    shoot(sheet, "zt626_setup_picture.png", [&](const QImage &shot) {
        CClimatePage *page = sheet.Page(CDialogZT626Setup::PAGE_RELAYS);
        list_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(page->Control(2535)),
                                             [](QColor c) { return vqxc_test::picture_dark(c); });
        time_enabled = page->Control(3766)->isEnabled();
    });
    EXPECT_GT(list_dark, 10); // "dopływ powietrza - zamykanie"
    EXPECT_TRUE(time_enabled);
}

} // namespace
