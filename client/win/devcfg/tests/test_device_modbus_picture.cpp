// On a virtual X display: the MODBUS universal page in the device sheet with two groups and the
// others ("device_modbus_picture.png", beside the test program): the group header rows are
// drawn on the grey of the list's colour 0 with the group icon, the selected register's row in
// the selection colour, and the read-only and writable icons in the "R/W" column.
#include <gtest/gtest.h>

#include <QPalette>

#include <string>
#include <utility>
#include <vector>

#include "controls/report_ctrl.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg_picture_support.h"
#include "devcfg_test_support.h"
#include "picture_support.h"
#include "ui/dialog.h"

TEST(DeviceModbusPicture, GroupHeaderRowsAndASelectedRegister)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    devtest_general_guard general;
    CSiteConfig config;
    CDialogConfigDevice sheet;
    sheet.SetConfig(&config);
    sheet.SetSectionPath("device/9");
    const std::vector<std::pair<const char *, const char *>> keys = {
        {"group_count", "2"},        {"group_name0", "Kotłownia"}, {"group_id0", "1"},
        {"group_name1", "Hala"},     {"group_id1", "2"},           {"modbus_record_count", "4"},
        {"modbus_name0", "T1"},      {"modbus_reg0", "10"},        {"modbus_type0", "4"},
        {"modbus_read_code0", "1"},  {"modbus_read_only0", "0"},   {"id_group0", "1"},
        {"scale_enable0", "1"},      {"scale_a0", "0.1"},          {"modbus_description0", "Temperatura wody"},
        {"modbus_name1", "P"},       {"modbus_reg1", "11"},        {"modbus_type1", "7"},
        {"id_group1", "2"},          {"modbus_description1", "Ciśnienie"},
        {"modbus_name2", "Alarm"},   {"modbus_reg2", "5"},         {"modbus_type2", "3"},
        {"bit_number2", "3"},        {"modbus_name3", "T2"},       {"modbus_reg3", "12"},
        {"modbus_type3", "3"},       {"id_group3", "1"}};
    for (const auto &[k, v] : keys)
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, k, v);

    int rows = 0, header_grey = 0, header_area = 0, header_icon = 0, selected = 0, selected_area = 0;
    int read_only_icon = 0, writable_icon = 0, read_only_green = -1;
    auto run = devtest_general("MODBUS_UNIVERSAL", "Sterownik", 0, CDialogConfigDeviceModbus::IDD,
                               "inet:10.0.0.7");
    run.press(vqxw::ID_WIZNEXT).look([&](vqxw::dialog &d) {
        if (!devpic_shown(d))
            return;
        auto *page = d.findChild<CDialogConfigDeviceModbus *>();
        ASSERT_NE(page, nullptr);
        CReportCtrl *list = page->List();
        rows = list->GetItemCount();
        // Rows: Hala, P, Kotłownia, T1, T2, Pozostałe, Alarm; T1 selected as a click does.
        d.activateWindow();
        list->setFocus();
        vqxc_test::picture_serve([&] { return list->hasFocus(); });
        list->SelectItems(3, 3, true, false, false, true);
        const QImage shot = devpic_settled_grab("device_modbus_picture.png");
        auto cell = [&](int row, int column) {
            return devpic_global(list->viewport(),
                                 list->GetSubItemRect(row, column, 0).intersected(list->viewport()->rect()));
        };
        const QColor grey(216, 216, 216);
        const QRect header = cell(2, 4); // "Kotłownia", an empty cell of the header
        header_area = header.width() * header.height();
        header_grey = vqxc_test::picture_count(shot, header, [&](QColor c) { return vqxc_test::picture_near(c, grey, 6); });
        header_icon = vqxc_test::picture_count(shot, cell(2, 0), [](QColor c) {
            return vqxc_test::picture_near(c, QColor(240, 200, 80), 20);
        });
        const QColor highlight = list->palette().color(QPalette::Highlight);
        const QRect chosen = cell(3, 5);
        selected_area = chosen.width() * chosen.height();
        selected = vqxc_test::picture_count(shot, chosen, [&](QColor c) { return vqxc_test::picture_near(c, highlight, 12); });
        read_only_icon = vqxc_test::picture_count(shot, cell(1, 7), [](QColor c) {
            return vqxc_test::picture_near(c, QColor(160, 160, 160), 12);
        });
        auto green = [](QColor c) { return vqxc_test::picture_near(c, QColor(80, 190, 90), 20); };
        writable_icon = vqxc_test::picture_count(shot, cell(3, 7), green);
        read_only_green = vqxc_test::picture_count(shot, cell(4, 7), green);
        d.hide();
    }).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    sheet.DoModal();

    EXPECT_EQ(rows, 7);
    EXPECT_GT(header_grey, header_area / 2) << header_grey << " of " << header_area;
    EXPECT_GT(header_icon, 30);
    EXPECT_GT(selected, selected_area / 2) << selected << " of " << selected_area;
    EXPECT_GT(read_only_icon, 30);
    // T1 is writable (its icon on the selection), T2 read only: none of the writable icon's green.
    EXPECT_GT(writable_icon, 30);
    EXPECT_EQ(read_only_green, 0);
}
