// Pictures of the ZT622 floor humidification dialog and the controllers' firmware-load choice
// under Xvfb: the periodic mode's radio filled and its period edit drawn with text while the
// deviation edit of another mode is greyed; the firmware file's path drawn in its field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "climate/zt622_floor_hum_dialog.h"
#include "climate/zt624_device.h"
#include "controls/value_edit.h"
#include "picture_support.h"
#include "records/zt622_layout.h"
#include "ui/dialog.h"

namespace {

using Zt62xDialogsPicture = vqxc_test::picture_in_process_test;

// The cut is strict on a lightness scale of 0 to 255: 99 counts as ink, 100 does not, so text
// greyed to 100 or lighter adds nothing.
bool zt62xp_dark(QColor c) { return c.lightness() < 100; }

// Counts over the widget's whole rectangle, so a dark frame adds to the text. Callers therefore
// compare two counts or ask for a minimum, never an exact number.
int zt62xp_ink(const QImage &shot, QWidget *w)
{
    return vqxc_test::picture_count(shot, vqxc_test::picture_global(w, w->rect()), zt62xp_dark);
}

} // namespace

TEST_F(Zt62xDialogsPicture, FloorHumidificationShowsItsModeAndItsEdits)
{
    // Zeroed first, so the three values put below are the only non-zero ones the dialog is filled
    // from.
    zt622_settings_t record{};
    zt62x_put_u8(record.bytes, ZT622_S_FLOOR_HUM_MODE, 3); // "okresowo"
    zt62x_put_u16(record.bytes, ZT622_S_FLOOR_HUM_TIME, 15);
    zt62x_put_u16(record.bytes, ZT622_S_FLOOR_HUM_PERIOD, 720);
    CDialogZT622FloorHum dialog;
    Zt622FillFloorHum(dialog, record, 1);
    // A failed ASSERT in the callback leaves only the callback and the test body runs on. Counts
    // still at -1 then fail the checks at the end too: -1 is neither above -1 nor above 10.
    int periodic = -1, off = -1, period = -1, deviation = -1;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            const QImage shot = vqxc_test::picture_settled_grab("zt622_floor_hum_picture.png");
            ASSERT_FALSE(shot.isNull());
            auto *radio = d.findChild<QRadioButton *>(QStringLiteral("id3136"));
            auto *first = d.findChild<QRadioButton *>(QStringLiteral("id3132"));
            ASSERT_NE(radio, nullptr);
            ASSERT_NE(first, nullptr);
            // Checked before any pixel is counted, so a wrongly loaded mode is told apart from a
            // wrongly drawn radio.
            ASSERT_TRUE(radio->isChecked());
            // The indicator's square at the left of each radio: the chosen one holds its dot.
            const QRect mark(0, 0, radio->height(), radio->height());
            // The square's side is the radio's height, which keeps most of the caption's dark text
            // out of the count.
            periodic = vqxc_test::picture_count(shot, vqxc_test::picture_global(radio, mark), zt62xp_dark);
            off = vqxc_test::picture_count(shot, vqxc_test::picture_global(first, mark), zt62xp_dark);
            period = zt62xp_ink(shot, dialog.Edit(CDialogZT622FloorHum::IDC_PERIOD));
            deviation = zt62xp_ink(shot, dialog.Edit(CDialogZT622FloorHum::IDC_DEVIATION));
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    // The script has to exist before DoModal, which returns only once the dialog is closed; the
    // callback fills the counts during that call.
    vqxw::dialog_script script{user};
    dialog.DoModal();
    // An unchosen radio may have a dark outline as well, hence a comparison instead of a fixed
    // number.
    EXPECT_GT(periodic, off) << "the chosen radio is drawn filled";
    EXPECT_GT(period, 10) << "\"720\" drawn in the enabled period edit";
    EXPECT_LT(deviation, period) << "the deviation edit of another mode is greyed";
}

TEST_F(Zt62xDialogsPicture, FirmwareChoiceShowsTheFilesPath)
{
    CDialogZT622Firmware dialog;
    // The test creates no such file; only the drawn text matters.
    dialog.m_path = QStringLiteral("/srv/vqx-data/firmware/zt624-2.15.fw");
    int path = -1, selected = -1;
    bool default_selected = false;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            const QImage shot = vqxc_test::picture_settled_grab("zt622_firmware_picture.png");
            ASSERT_FALSE(shot.isNull());
            auto *field = d.findChild<QWidget *>(QStringLiteral("id2422"));
            auto *button = d.findChild<QAbstractButton *>(QStringLiteral("id2543"));
            ASSERT_NE(field, nullptr);
            ASSERT_NE(button, nullptr);
            path = zt62xp_ink(shot, field);
            selected = zt62xp_ink(shot, button);
            // isDefault belongs to QPushButton, so a button of another class leaves the flag false
            // and fails the last check.
            if (auto *push = qobject_cast<QPushButton *>(button)) default_selected = push->isDefault();
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_GT(path, 60) << "the path drawn in its field";
    EXPECT_GT(selected, 30) << "\"Załaduj program do wybranego regulatora\"";
    EXPECT_TRUE(default_selected);
}
