// On a virtual X display, the ZT620A set-up sheet on its relays page
// ("zt620a_setup_picture.png", beside the test program): the chosen function written in a
// relay's list, the period edit of a function no relay has drawn disabled (its background
// differs from an enabled edit's), the cooler's note shown while freon cooling is fitted, and
// the group caption in bold.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QWindow>

#include "climate/zt620a_setup_sheet.h"
#include "picture_support.h"
#include "ui/message_box.h"

namespace {

class Zt620ASetupPicture : public vqxc_test::picture_in_process_test {};

TEST_F(Zt620ASetupPicture, RelaysPageWithAnUnusedPeriod)
{
    zt620a_settings_t r{};
    r.layout = 7;
    r.hw_f = 1u << 9; // freon cooling fitted
    r.gen_b = 60;
    for (int i = 0; i < 7; ++i)
        r.inputs[i] = 0;
    r.inputs[1] = 1; // relay 2 humidifies
    r.inputs[3] = 3; // relay 4 heats
    for (int i = 0; i < 7; ++i)
        r.blk2_e[i] = int16_t(60 + i);
    CDialogZT620Setup sheet(nullptr, 5, 7, 0x070A);
    sheet.SetDisplayName(QStringLiteral("Hala 1"));
    FillZT620Setup(sheet, r);
    sheet.SetStartPage(CDialogZT620Setup::PAGE_RELAYS);
    int list_dark = 0, note_dark = 0, title_dark = 0;
    QColor enabled_bg, disabled_bg;
    bool bold = false;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            d.setWindowModality(Qt::NonModal);
            d.move(30, 30);
            d.resize(640, 640);
            d.show();
            ASSERT_TRUE(vqxc_test::picture_serve([&] {
                return d.isVisible() && d.windowHandle() != nullptr && d.windowHandle()->isExposed();
            }));
            const QImage shot = vqxc_test::picture_settled_grab("zt620a_setup_picture.png");
            ASSERT_FALSE(shot.isNull());
            CClimatePage *page = sheet.Page(CDialogZT620Setup::PAGE_RELAYS);
            list_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(page->Control(1249)), [](QColor c) { return vqxc_test::picture_dark(c); });
            note_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(page->Control(CDialogZT620SetupRelays::IDC_COOLER_NOTE)),
                                                 [](QColor c) { return vqxc_test::picture_dark(c); });
            // Inside each edit, away from its frame and text: the far right end.
            const QRect on = vqxc_test::picture_global(page->Edit(1194));  // humidifier: relay 2
            const QRect off = vqxc_test::picture_global(page->Edit(1207)); // steam: no relay
            enabled_bg = shot.pixelColor(on.right() - 4, on.center().y());
            disabled_bg = shot.pixelColor(off.right() - 4, off.center().y());
            auto *group = page->Control<QGroupBox>(1215);
            bold = group->font().bold();
            title_dark =
                vqxc_test::picture_count(shot, QRect(vqxc_test::picture_global(group).topLeft(), QSize(group->width(), 16)), [](QColor c) { return vqxc_test::picture_dark(c); });
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(list_dark, 10);  // "nawilżanie"
    EXPECT_GT(note_dark, 10);  // "(minimalny czas wł/wył)"
    EXPECT_GT(title_dark, 10); // "Okres sterowania ..."
    EXPECT_TRUE(bold);
    EXPECT_NE(enabled_bg, disabled_bg);
}

} // namespace
