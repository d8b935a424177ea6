// The receivers' unit list views on an offline site: the device list made by the factory (the
// folder's classes for types 96 and 102), the view opened through its template with the
// folder's factory, the record published by the test. Rows in natural name order, hidden
// units, the filter that prunes rows and clears the selection, the selection that follows the
// list and drives the device's selected unit, the cells and colours.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "receiver_test_support.h"

namespace {

using receiver_test::kRcvtNow;
using receiver_test::rcvt_unit;

std::vector<std::string> rcvv_names(const CReportCtrl &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, 0));
    return out;
}

int rcvv_row(const CReportCtrl &list, uint32_t serial)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (uint32_t(list.GetItemData(i)) == serial)
            return i;
    return -1;
}

} // namespace

TEST(ViewReceiverUnits, RowsFilterAndSelection)
{
    receiver_test::view_bench bench("VQA");
    CViewReceiverUnits *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDeviceReceiver *device = bench.device();
    ASSERT_NE(device, nullptr);
    // The view's own choices are under test: the report worker, which takes the first unit when
    // none is selected, is stopped (its tables are built on this thread then).
    device->StopWorker();
    CReportCtrl &list = *view->List();
    rcvt_unit a10(receiver_model_vqa, 10, "Auto 10", {1});
    rcvt_unit a2(receiver_model_vqa, 2, "Auto 2", {1});
    bench.show({a10, a2}, 1, view);
    EXPECT_EQ(rcvv_names(list), (std::vector<std::string>{"Auto 2", "Auto 10"}));
    EXPECT_EQ(device->GetSelectedUnit(), 2u);
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Wybrane urządzenie: Auto 2 (nr 2)");
    // A new unit between two rows by the natural order; a hidden one has no row.
    rcvt_unit a9(receiver_model_vqa, 9, "Auto 9", {1});
    rcvt_unit hidden(receiver_model_vqa, 5, "Auto 5", {1});
    hidden.b[hidden.L().hidden] = 1;
    bench.show({a10, a2, a9, hidden}, 2, view);
    EXPECT_EQ(rcvv_names(list), (std::vector<std::string>{"Auto 2", "Auto 9", "Auto 10"}));
    // The user selects a row: the device follows and keeps it over refreshes.
    list.SelectItem(rcvv_row(list, 9), false);
    view->OnSelectionChanged();
    bench.show({a10, a2, a9, hidden}, 2, view);
    EXPECT_EQ(device->GetSelectedUnit(), 9u);
    EXPECT_EQ(list.GetFirstSelectedItem(), rcvv_row(list, 9));

    // A filter that matches nothing: the rows go and the selection is cleared.
    view->FilterEdit()->setText(QStringLiteral("  ciężarówka "));
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_LT(list.GetFirstSelectedItem(), 0);
    EXPECT_EQ(device->GetSelectedUnit(), 0u);
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Nie wybrano żadnego urządzenia");
    view->FilterEdit()->setText(QStringLiteral("10"));
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(rcvv_names(list), (std::vector<std::string>{"Auto 10"}));
    EXPECT_EQ(device->GetSelectedUnit(), 10u);

    // A hidden unit that is the selected one: row 0 is not selected in its place.
    view->FilterEdit()->setText(QString());
    device->SelectUnit(5, false);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(device->GetSelectedUnit(), 5u);
}

// Cells and colours: remarks white on red for an alarm, black on orange for a warning; a unit
// without contact on grey with its values empty after 7200 s; unsupported firmware shows only
// its remark.
TEST(ViewReceiverUnits, CellsAndColours)
{
    receiver_test::view_bench bench("VOYAGE-LOGGER-B");
    CViewReceiverUnits *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    rcvt_unit ok(receiver_model_vgb, 1, "A ok", {1, 3});
    ok.value(0, 215);
    ok.value(1, 455);
    rcvt_unit alarm(receiver_model_vgb, 2, "B alarm", {1});
    alarm.flag(alarm.L().flag_a, 0);
    rcvt_unit old(receiver_model_vgb, 3, "C stary", {1});
    old.firmware(10202);
    rcvt_unit silent(receiver_model_vgb, 4, "D cichy", {1});
    silent.link(0);
    silent.u32(silent.L().last_activity, kRcvtNow - 8000);
    rcvt_unit unsupported(receiver_model_vgb, 5, "E nowy", {1});
    unsupported.link(3);
    bench.show({ok, alarm, old, silent, unsupported}, 1, view);
    ASSERT_EQ(list.GetItemCount(), 5);
    const auto text = [&](uint32_t serial, int column) {
        return list.GetItemText(rcvv_row(list, serial), column);
    };
    const auto colours = [&](uint32_t serial, int column) {
        const CReportModel::structITEM *item = list.GetItemStruct(rcvv_row(list, serial));
        if (item == nullptr || item->cells.size() <= size_t(column))
            return std::pair<int, int>{-2, -2};
        return std::pair<int, int>{item->cells[size_t(column)].textColor,
                                   item->cells[size_t(column)].bkColor};
    };
    EXPECT_EQ(text(1, 1), "1: T: 21.5 °C  RH: 45.5 %");
    EXPECT_EQ(text(1, 3), "brak");
    EXPECT_EQ(text(1, 2), "poprz.<1 min, nast.9 min");
    EXPECT_EQ(text(2, 3), "1 szt: Rejestrator 1 - temperatura - alarm dolny.");
    EXPECT_EQ(colours(2, 3), (std::pair<int, int>{RECEIVER_LIST_WHITE, RECEIVER_LIST_RED}));
    EXPECT_EQ(colours(3, 3), (std::pair<int, int>{RECEIVER_LIST_BLACK, RECEIVER_LIST_ORANGE}));
    EXPECT_EQ(text(4, 1), "");
    EXPECT_EQ(text(4, 2).rfind("poprz.2 h", 0), 0u);
    EXPECT_EQ(colours(4, 0).second, RECEIVER_LIST_GREY);
    EXPECT_EQ(text(5, 1), "");
    EXPECT_EQ(text(5, 2), "");
    EXPECT_EQ(colours(5, 3), (std::pair<int, int>{RECEIVER_LIST_WHITE, RECEIVER_LIST_RED}));
}
