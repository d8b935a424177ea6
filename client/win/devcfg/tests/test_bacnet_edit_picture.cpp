// On a virtual X display: the BACnet object editor over an analog value of the group "Hala"
// with scaling and the filter on ("bacnet_edit_picture.png", beside the test program): the
// object's name, its group and the factors are drawn in their controls; the write range is
// off, so its edits are empty.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "devcfg/bacnet_dialogs.h"
#include "devcfg_picture_support.h"
#include "picture_support.h"
#include "ui/dialog.h"

TEST(BacnetEditPicture, AnalogValueWithScalingAndFilter)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    bacnet_map_t map;
    map.groups = {{"Hala", 1}, {"Biuro", 2}};
    bacnet_map_object_t object;
    object.instance = 3;
    object.type = 2;
    object.name = "Nastawa temperatury";
    object.description = "Temperatura zadana hali";
    object.unit = "°C";
    object.read_only = false;
    object.scale_enable = true;
    object.scale_a = 1.5;
    object.scale_b = 2;
    object.filter_enable = true;
    object.filter_value = 0.25;
    object.group_id = 1;
    object.decimals = 1;
    map.objects.push_back(object);

    int name_dark = 0, group_dark = 0, a_dark = 0, from_dark = -1, whole_dark = 0;
    bool from_enabled = true, a_enabled = false;
    vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
        d.setWindowModality(Qt::NonModal);
        d.move(40, 40);
        d.show();
        if (!vqxc_test::picture_serve([&] { return d.isVisible(); }))
            return;
        const QImage shot = devpic_settled_grab("bacnet_edit_picture.png");
        auto dark_in = [&](unsigned id) {
            QWidget *w = d.Control<QWidget>(id);
            return w != nullptr ? vqxc_test::picture_count(shot, devpic_global(w).adjusted(2, 2, -2, -2), devpic_dark) : -1;
        };
        whole_dark = vqxc_test::picture_count(shot, devpic_global(&d), devpic_dark);
        name_dark = dark_in(CDialogBacnetEdit::IDC_NAME);
        group_dark = dark_in(CDialogBacnetEdit::IDC_GROUP);
        a_dark = dark_in(CDialogBacnetEdit::IDC_A);
        from_dark = dark_in(CDialogBacnetEdit::IDC_FROM);
        from_enabled = d.Control<QLineEdit>(CDialogBacnetEdit::IDC_FROM)->isEnabled();
        a_enabled = d.Control<QLineEdit>(CDialogBacnetEdit::IDC_A)->isEnabled();
        d.hide();
    })};
    CDialogBacnetEdit dialog(true, map.objects[0], map);
    dialog.DoModal();

    EXPECT_GT(whole_dark, 500);
    EXPECT_GT(name_dark, 40);
    EXPECT_GT(group_dark, 10);
    EXPECT_GT(a_dark, 5);
    EXPECT_EQ(from_dark, 0);
    EXPECT_FALSE(from_enabled);
    EXPECT_TRUE(a_enabled);
}
