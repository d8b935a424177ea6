// A picture of the ZT432 alarms dialog under Xvfb: a ticked row on an analog input driving a
// ZT821 relay, its thresholds and output shown in black; an unticked row greyed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "modules/zt432_alarms_dialog.h"
#include "picture_support.h"
#include "ui/dialog.h"

namespace {

using ModulesZT432AlarmsPicture = vqxc_test::picture_in_process_test;

} // namespace

// Draws the dialog from values set directly in its members, with no device behind it, and judges
// the result by counting dark pixels in a screenshot. The script's look step runs inside
// DoModal(), where it shows the window, grabs it and stores the counts in locals. Cancel then ends
// the dialog, and the counts are checked afterwards.
TEST_F(ModulesZT432AlarmsPicture, RowWithARelayOutput)
{
    using D = CDialogZT432Alarms;
    CDialogZT432Alarms dialog;
    dialog.m_prefix = QStringLiteral("Koncentrator");
    dialog.m_inputs[0].kind = 4; // analog: one decimal
    // Thresholds are held in tenths for this input, so 215 is drawn as "21.5" and the second row's
    // 100 as "10.0".
    dialog.m_alarms.entry[0] = {1, 0, 0, 0x2F, 215, -5, 30};
    dialog.m_alarms.entry[1] = {0, 0, 0, 1, 100, 200, 0};
    // The starting values fail the final checks. An ASSERT inside the look step leaves just that
    // lambda, so a step that stops early must not pass as a good picture.
    int low_dark = 0, output_dark = 0, greyed_dark = -1;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(10, 10)));
            auto *low = d.Control<QLineEdit>(D::IDC_LOW[0]);
            auto *output = d.Control<QComboBox>(D::IDC_OUTPUT[0]);
            auto *greyed = d.Control<QLineEdit>(D::IDC_LOW[1]);
            ASSERT_TRUE(low->isEnabled());
            ASSERT_FALSE(greyed->isEnabled());
            EXPECT_EQ(output->currentText().toStdString(), "ZT-821 port 1 - przekaźnik 3");
            const auto dark = [](QColor c) { return vqxc_test::picture_dark(c); };
            // Painting may lag behind the grab, so up to ten are taken. After the tenth the last
            // counts stand and the checks below decide.
            for (int attempt = 0; attempt < 10; ++attempt) {
                const QImage shot = vqxc_test::picture_settled_grab("zt432_alarms_picture.png");
                ASSERT_FALSE(shot.isNull());
                // Four pixels are left out on each side, so that the frame is not counted as text.
                const QRect inner(4, 4, low->width() - 8, low->height() - 8);
                low_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(low, inner), dark);
                // The right-hand 26 pixels of the combo box are left out as well, which keeps its
                // drop-down arrow out of the count.
                output_dark = vqxc_test::picture_count(
                    shot, vqxc_test::picture_global(output, QRect(4, 4, output->width() - 30, output->height() - 8)), dark);
                greyed_dark = vqxc_test::picture_count(
                    shot, vqxc_test::picture_global(greyed, QRect(4, 4, greyed->width() - 8, greyed->height() - 8)), dark);
                if (low_dark > 5 && output_dark > 20 && greyed_dark == 0)
                    break;
            }
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    // Must exist before DoModal(), which does not return until something answers the dialog.
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(low_dark, 5);     // "21.5"
    EXPECT_GT(output_dark, 20); // the relay's name
    EXPECT_EQ(greyed_dark, 0);  // the unticked row's "10.0" in grey
}
