// On a virtual X display, the ZT620 advanced settings sheet of a version-7 record on its first
// page, "Tryb pracy" ("zt620_advanced_picture.png"): the manual levels written in their edits,
// the pre-cooler row drawn disabled (its level lighter than an enabled one), the row captions
// in bold (their text darker per character than the plain unit labels).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include "climate/zt620_advanced_sheet.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

bool zap_dark(QColor c) { return vqxc_test::picture_dark(c); }
bool zap_ink(QColor c) { return vqxc_test::picture_dark(c, 200); }

using Zt620AdvancedPicture = vqxc_test::picture_in_process_test;

TEST_F(Zt620AdvancedPicture, ModePageWithTheDisabledPrecoolerRow)
{
    zt620a_settings_t record{};
    record.layout = 7;
    for (int k = 0; k < 8; k++)
        record.blk2_c[k] = 88;
    record.blk2_d = 88;
    CDialogZT620SettingsAdvanced sheet(7);
    sheet.SetDisplayName(QStringLiteral("Komora 1"));
    sheet.Fill(record);
    int enabled_dark = 0, disabled_dark = -1, disabled_ink = 0, caption_dark = 0;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            const QImage shot = vqxc_test::picture_settled_grab("zt620_advanced_picture.png");
            ASSERT_FALSE(shot.isNull());
            vqxw::property_page *mode = sheet.GetPage(0);
            auto *heater = mode->Control<QLineEdit>(1052);
            auto *precooler = mode->Control<QLineEdit>(1192);
            auto *caption = mode->Control<QLabel>(1351);
            enabled_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(heater).adjusted(3, 3, -3, -3), zap_dark);
            disabled_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(precooler).adjusted(3, 3, -3, -3), zap_dark);
            disabled_ink = vqxc_test::picture_count(shot, vqxc_test::picture_global(precooler).adjusted(3, 3, -3, -3), zap_ink);
            caption_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(caption), zap_dark);
            EXPECT_TRUE(caption->font().bold());
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(enabled_dark, 10);           // "88" in black
    EXPECT_GT(disabled_ink, 10);           // "88" drawn ...
    EXPECT_LT(disabled_dark, enabled_dark); // ... in grey
    EXPECT_GT(caption_dark, 20);            // "Grzanie:"
}

} // namespace
