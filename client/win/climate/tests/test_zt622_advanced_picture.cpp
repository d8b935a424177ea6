// On a virtual X display, the ZT622 advanced settings sheet of a version-34 record with only the
// main ventilation installed, on its first page "Wyjścia" ("zt622_advanced_picture.png"): the
// manual level of the manual humidification drawn in black, that of the automatic
// dehumidification drawn disabled (lighter), the rows of outputs not installed left out.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWindow>

#include "climate/zt622_advanced_sheet.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

bool zt622_dark(QColor c) { return vqxc_test::picture_dark(c); }
bool zt622_ink(QColor c) { return vqxc_test::picture_dark(c, 200); }

using Zt622AdvancedPicture = vqxc_test::picture_in_process_test;

TEST_F(Zt622AdvancedPicture, OutputsPageWithAManualAndAnAutomaticRow)
{
    zt622_settings_t record{};
    zt62x_put_i32(record.bytes, ZT622_S_VERSION, 34);
    for (uint32_t at = ZT622_S_HUMID_MIN; at <= ZT622_S_AUX_EXCHANGER_MANUAL; at++)
        record.bytes[at] = 88;
    zt622_set_flag(record.bytes, 1, true); // dehumidification automatic
    CDialogZT622Adv sheet(34);
    sheet.SetDisplayName(QStringLiteral("Hala 3"));
    sheet.SetEquipment(0x100);
    sheet.Fill(record);
    int enabled_dark = 0, disabled_dark = -1, disabled_ink = 0;
    bool steam_row_shown = true, fan_row_shown = false;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            const QImage shot = vqxc_test::picture_settled_grab("zt622_advanced_picture.png");
            ASSERT_FALSE(shot.isNull());
            vqxw::property_page *mode = sheet.GetPage(0);
            auto *humid = mode->Control<QLineEdit>(1049);
            auto *dehumid = mode->Control<QLineEdit>(1050);
            const auto inner = [](QWidget *w) { return vqxc_test::picture_global(w).adjusted(3, 3, -3, -3); };
            enabled_dark = vqxc_test::picture_count(shot, inner(humid), zt622_dark);
            disabled_dark = vqxc_test::picture_count(shot, inner(dehumid), zt622_dark);
            disabled_ink = vqxc_test::picture_count(shot, inner(dehumid), zt622_ink);
            steam_row_shown = mode->Control(1186)->isVisible();
            fan_row_shown = mode->Control(1185)->isVisible();
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(enabled_dark, 10);            // "88" in black
    EXPECT_GT(disabled_ink, 10);            // "88" drawn ...
    EXPECT_LT(disabled_dark, enabled_dark); // ... in grey
    EXPECT_FALSE(steam_row_shown);
    EXPECT_TRUE(fan_row_shown);
}

} // namespace
