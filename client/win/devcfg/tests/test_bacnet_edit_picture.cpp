// On a virtual X display, the BACnet windows (pictures beside the test program): the object
// editor over an analog value of the group "Hala" with scaling and the filter on
// ("bacnet_edit_picture.png"): the object's name, its group and the factors are drawn in their
// controls; the write range is off, so its edits are empty. The logging dialog, the set editor
// and the value-write dialog ("bacnet_log_picture.png", "bacnet_edit_set_picture.png",
// "bacnet_save_picture.png").
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <vector>

#include "controls/report_ctrl.h"

#include "devcfg/bacnet_dialogs.h"
#include "devcfg_picture_support.h"
#include "picture_support.h"
#include "ui/dialog.h"

// Each test builds its data by hand and queues a dialog_script before it opens the window, because
// DoModal does not hand control back until the window is done with. The script's look callback
// runs while the dialog is up, takes one grab and reduces it to pixel counts in locals captured by
// reference. The expectations after DoModal judge those counts. The thresholds are lower bounds on
// dark or grey pixels, so no reference image is compared.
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
    // This is the group's number, not its position in map.groups: 1 selects "Hala", which sits at
    // index 0.
    object.group_id = 1;
    object.decimals = 1;
    map.objects.push_back(object);

    // The starting values fail the checks below if the callback never measures: the zeros miss
    // their lower bounds, and from_dark is -1 where exactly 0 is expected. The two flags on the
    // next line likewise start opposite to what is expected.
    int name_dark = 0, group_dark = 0, a_dark = 0, from_dark = -1, whole_dark = 0;
    bool from_enabled = true, a_enabled = false;
    vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
        if (!devpic_shown(d))
            return;
        // All counts come from this one grab, so it has to be taken before the dialog is hidden.
        const QImage shot = devpic_settled_grab("bacnet_edit_picture.png");
        auto dark_in = [&](unsigned id) {
            QWidget *w = d.Control<QWidget>(id);
            // The rectangle shrinks by 2 pixels on each side to keep the control's frame out of
            // the count; otherwise an empty edit could not give 0. A missing control gives -1,
            // which no expectation accepts.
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
    // Zero proves two things: the control was found, and nothing is drawn inside it.
    EXPECT_EQ(from_dark, 0);
    EXPECT_FALSE(from_enabled);
    EXPECT_TRUE(a_enabled);
}

// The logging dialog with a group's header row and two objects, one logged: the header drawn
// on the table's grey, the logged object's tick darker than the other's; the set editor over
// two objects with its bold note; the value-write dialog with the object's range.
TEST(BacnetEditPicture, LoggingSetAndValueDialogs)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    std::vector<bacnet_map_object_t> objects(2);
    objects[0].instance = 1;
    objects[0].name = "Temperatura hali";
    objects[0].description = "Czujnik pod sufitem";
    // Both objects carry group 1, so the table has one header: row 0 is the header, row 1 this
    // object, row 2 the other.
    objects[0].group_id = 1;
    objects[0].log_enable = true;
    objects[1].instance = 3;
    objects[1].type = 2;
    objects[1].name = "Nastawa";
    objects[1].description = "Temperatura zadana";
    objects[1].group_id = 1;
    objects[1].read_only = false;
    objects[1].range_enable = true;
    objects[1].range_from = 5;
    objects[1].range_to = 30;
    const std::vector<bacnet_map_group_t> groups = {{"Hala", 1}};

    // With grey at 0 and grey_area at 1, an unmeasured table fails, since 0 is not greater than 1
    // / 3 = 0.
    int grey = 0, grey_area = 1, ticked_dark = 0, clear_dark = -1, note_dark = 0, range_dark = 0;
    // The three scripts stand in the order in which the dialogs are opened below: logging, set
    // editor, value write. Reordering one side means reordering the other.
    vqxw::dialog_script script{
        vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
            if (!devpic_shown(d))
                return;
            const QImage shot = devpic_settled_grab("bacnet_log_picture.png");
            auto *list = d.findChild<CReportCtrl *>(vqxw::dialog::ControlName(CDialogBacnetLog::IDC_LIST));
            ASSERT_NE(list, nullptr);
            auto cell = [&](int row, int column) {
                // Clipping to the viewport keeps the counted area, and so grey_area, to the part
                // of the cell that can be on screen.
                return devpic_global(list->viewport(),
                                     list->GetSubItemRect(row, column, 0).intersected(list->viewport()->rect()));
            };
            const QRect header = cell(0, 2);
            grey_area = header.width() * header.height();
            grey = vqxc_test::picture_count(shot, header, [](QColor c) { return vqxc_test::picture_near(c, QColor(216, 216, 216), 6); });
            ticked_dark = vqxc_test::picture_count(shot, cell(1, 1), devpic_dark);
            clear_dark = vqxc_test::picture_count(shot, cell(2, 1), devpic_dark);
            d.hide();
        }),
        vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
            if (!devpic_shown(d))
                return;
            const QImage shot = devpic_settled_grab("bacnet_edit_set_picture.png");
            // The note is found by how its text begins; with no match note_dark stays 0 and its
            // check fails.
            for (QLabel *label : d.findChildren<QLabel *>())
                if (label->text().startsWith(QStringLiteral("Uwaga")))
                    note_dark = vqxc_test::picture_count(shot, devpic_global(label), devpic_dark);
            d.hide();
        }),
        vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
            if (!devpic_shown(d))
                return;
            const QImage shot = devpic_settled_grab("bacnet_save_picture.png");
            range_dark = vqxc_test::picture_count(shot, devpic_global(d.Control<QWidget>(CDialogBacnetSave::IDC_RANGE)), devpic_dark);
            d.hide();
        })};
    CDialogBacnetLog log(QStringLiteral("Centrala"), objects, groups, 60);
    log.DoModal();
    bacnet_map_t map;
    map.groups = groups;
    map.objects = objects;
    // The set names objects by position in map.objects; their instances are 1 and 3.
    CDialogBacnetEditSet set({0, 1}, map);
    set.DoModal();
    CDialogBacnetSave save(objects[1], QStringLiteral("21,5"));
    save.DoModal();

    // A third is enough because the header's text may cover part of the cell: at 90 by 18 pixels,
    // 1620 in all, more than 540 must be grey.
    EXPECT_GT(grey, grey_area / 3) << grey << " of " << grey_area;
    EXPECT_GT(ticked_dark, clear_dark) << ticked_dark << " " << clear_dark;
    EXPECT_GT(note_dark, 100);
    EXPECT_GT(range_dark, 20);
}
