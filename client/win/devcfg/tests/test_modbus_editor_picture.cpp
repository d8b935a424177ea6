// On a virtual X display: the register editor over a register of a group with scaling on
// ("modbus_register_editor.png", beside the test program): the group combo shows the group,
// A and B their values in the comma form, the decimals their count, and the bit number's edit
// (bit extraction off) is empty and grey.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>

#include "devcfg/modbus_dialog_windows.h"
#include "devcfg/modbus_dialogs.h"
#include "devcfg_picture_support.h"
#include "picture_support.h"
#include "ui/dialog.h"

// The editor runs inside DeviceModbusEditRegister, so the script has to be in place before that
// call. Its look step gathers texts and pixel counts while the dialog is up, and the checks run
// once it has closed.
TEST(ModbusEditorPicture, ARegisterOfAGroupWithScaling)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    using E = CModbusUniversalEditDlg;

    CModbusUniversalMap map;
    modbus_universal_group_t group;
    std::strcpy(group.name, "Kocioł");
    group.id = 1;
    map.Groups().push_back(group);
    modbus_universal_reg_t reg;
    std::strcpy(reg.name, "Temperatura wody");
    std::strcpy(reg.description, "Wyjście kotła");
    // The literal is split because a hex escape takes every hex digit that follows: "\xB0C" would
    // read the C as part of the escape.
    std::strcpy(reg.unit, "\xC2\xB0" "C");
    reg.data_number = 0;
    reg.reg = 40011;
    reg.read_code = kModbusReadHolding;
    reg.type = 4;
    reg.read_only = 0;
    reg.scale_enable = 1;
    reg.scale_a = 0.1;
    reg.scale_b = -40;
    reg.decimals = 1;
    reg.group_id = 1;
    // The map chooses the place of a register itself, so the returned index is kept to find it
    // again.
    const size_t at = map.InsertRegister(reg);

    // These start at values that fail the checks below. If the look step never runs or returns
    // early, bit_dark stays -1 and the other counts stay 0, so the test cannot pass without a
    // picture.
    int a_dark = 0, b_dark = 0, group_dark = 0, decimals_dark = 0, bit_dark = -1, bit_grey = 0, bit_area = 0;
    QString a_text, group_text;
    vqxw::dialog_script::run run;
    run.look([&](vqxw::dialog &d) {
        if (!devpic_shown(d))
            return;
        QImage shot, previous;
        // A grab counts only when it equals the one before and shows over 500 dark pixels inside
        // the dialog. That takes at least two grabs and keeps a half-painted window out of the
        // counts.
        vqxc_test::picture_serve([&] {
            previous = shot;
            shot = vqxc_test::picture_grab_screen("modbus_register_editor.png");
            return !shot.isNull() && shot == previous &&
                   vqxc_test::picture_count(shot, devpic_global(&d), devpic_dark) > 500;
        });
        a_text = d.Control<QLineEdit>(E::IDC_A)->text();
        group_text = d.Control<QComboBox>(E::IDC_GROUP)->currentText();
        a_dark = vqxc_test::picture_count(shot, devpic_global(d.Control<QWidget>(E::IDC_A)), devpic_dark);
        b_dark = vqxc_test::picture_count(shot, devpic_global(d.Control<QWidget>(E::IDC_B)), devpic_dark);
        group_dark = vqxc_test::picture_count(shot, devpic_global(d.Control<QWidget>(E::IDC_GROUP)), devpic_dark);
        decimals_dark = vqxc_test::picture_count(shot, devpic_global(d.Control<QWidget>(E::IDC_DECIMALS)), devpic_dark);
        // The inside of the disabled bit edit (its frame left out).
        QWidget *bit = d.Control<QWidget>(E::IDC_BIT_NUMBER);
        // Three pixels are taken off each side, so that frame pixels count neither as text nor as
        // background.
        const QRect inner = devpic_global(bit, bit->rect().adjusted(3, 3, -3, -3));
        bit_area = inner.width() * inner.height();
        bit_dark = vqxc_test::picture_count(shot, inner, devpic_dark);
        // Grey means three equal channels from 181 to 249, which leaves out both a white field and
        // dark text.
        bit_grey = vqxc_test::picture_count(shot, inner, [](QColor c) {
            return c.red() == c.green() && c.green() == c.blue() && c.red() < 250 && c.red() > 180;
        });
        d.hide();
    });
    // The dialog is closed with Cancel, hence the false expected from the call.
    run.press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    // The editor gets a copy, not the map's own register.
    modbus_universal_reg_t shown = map.Registers()[at];
    EXPECT_FALSE(DeviceModbusEditRegister(nullptr, true, map, static_cast<long>(at), shown));

    EXPECT_EQ(a_text, QStringLiteral("0,1"));
    EXPECT_EQ(group_text, QStringLiteral("Kocioł"));
    EXPECT_GT(a_dark, 10);
    EXPECT_GT(b_dark, 20);
    EXPECT_GT(group_dark, 20);
    EXPECT_GT(decimals_dark, 3);
    EXPECT_EQ(bit_dark, 0);
    // Only over half of the area is asked for, so the exact shade at the edges does not matter.
    EXPECT_GT(bit_grey, bit_area / 2) << bit_grey << " of " << bit_area;
}
