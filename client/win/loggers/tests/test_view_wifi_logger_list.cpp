// The ZT512 panel's logger list on an offline site (records of the shared codec published into
// the library device): rows in natural name order found again by their logger numbers, the
// optional columns, the cell texts and colours, the selected logger following the list, the
// filter, and a new list revision refilling the list.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"
#include "zt512_view_support.h"

namespace {

using zt512_test::logger;
using zt512_test::record_spec;

std::vector<std::string> zt512v_column(CReportCtrl *list, int column)
{
    std::vector<std::string> out;
    for (int item = 0; item < list->GetItemCount(); ++item)
        out.push_back(list->GetItemText(item, column));
    return out;
}

std::vector<std::string> zt512v_titles(CReportCtrl *list)
{
    std::vector<std::string> out;
    for (int position = 0; position < list->GetActiveColumnCount(); ++position)
        out.push_back(list->GetColumnTitle(list->GetColumnFromPosition(position)));
    return out;
}

// The text and background colour indexes of a cell ("t/b").
std::string zt512v_colours(CReportCtrl *list, int item, int column)
{
    CReportModel::structITEMINFO info;
    info.iItem = item;
    info.iSubItem = column;
    info.nMask = RCIF_TEXTCOLOR | RCIF_BKCOLOR;
    list->GetItem(info);
    return std::to_string(info.iTextColor) + "/" + std::to_string(info.iBkColor);
}

TEST(Zt512ListView, RowsColumnsAndCells)
{
    zt512_test::view_bench bench;
    CViewZT512Data *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl *list = view->List();

    // Numbers as numbers: 9 before 10; a name of its own sorts among them.
    record_spec spec{{logger(10), logger(9), logger(100, "Archiwum")}};
    bench.show(spec, view);
    EXPECT_EQ(zt512v_column(list, 0),
              (std::vector<std::string>{"Archiwum", "ZT-512 nr 9", "ZT-512 nr 10"}));
    EXPECT_EQ(zt512v_titles(list), (std::vector<std::string>{"Nazwa", "Typ i nr", "Temperatura",
                                                             "Rejestracja", "Komunikacja", "Uwagi"}));
    EXPECT_EQ(list->GetItemData(1), 9);

    // One humidity logger brings the humidity and dew-point columns; a door logger the door
    // column.
    vqxc_zt512_logger_t humid = logger(20, "Suszarnia");
    humid.has_humidity = humid.st_thermohygrometer = 1;
    humid.humidity = 453;
    humid.dew_point = 111;
    humid.err_t_meas = 1;
    humid.mem_fill = 1000;
    vqxc_zt512_logger_t door = logger(21, "Brama");
    door.has_door = door.st_door_sensor = 1;
    door.door_open = door.alarm_door = 1;
    door.rec_on = 0;
    door.mem_fill_unknown = 1;
    vqxc_zt512_logger_t lost = logger(22, "Piwnica");
    lost.link_state = 0;
    vqxc_zt512_logger_t pending = logger(23, "Strych");
    pending.settings_pending = 1;
    vqxc_zt512_logger_t stopped = logger(24, "Garaż");
    stopped.err_mis = 1;
    vqxc_zt512_logger_t unsupported = logger(25, "Stary");
    unsupported.link_state = 3;
    spec = {{humid, door, lost, pending, stopped, unsupported}, 2};
    bench.show(spec, view);
    EXPECT_EQ(zt512v_titles(list),
              (std::vector<std::string>{"Nazwa", "Typ i nr", "Temperatura", "Wilgotność",
                                        "Punkt rosy", "Drzwi", "Rejestracja", "Komunikacja",
                                        "Uwagi"}));
    EXPECT_EQ(view->ColumnIndex(ZT512_COL_REMARKS), 8);
    const auto row = [&](int number) { return view->FindRow(number); };
    const struct {
        const char *what;
        int number, logical;
        const char *text;  // null: not looked at
        const char *colours;
    } cells[] = {
        {"temperature with a measurement error", 20, ZT512_COL_TEMPERATURE, "21,5 °C", "1/0"},
        {"humidity with the comma", 20, ZT512_COL_HUMIDITY, "45,3 %", "-1/-1"},
        {"dew point of a measurement error", 20, ZT512_COL_DEW_POINT, "Błąd pomiaru", "-1/-1"},
        {"memory full", 20, ZT512_COL_RECORDING, "5 min (100,0 %)", "-1/-1"},
        {"problems counted", 20, ZT512_COL_REMARKS,
         "1: Błąd pomiaru temperatury.", "1/0"},
        {"door open in alarm", 21, ZT512_COL_DOOR, "otwarte", "1/0"},
        {"door type", 21, ZT512_COL_TYPE, "ZT-512DT nr 21", "-1/-1"},
        {"logging off, fill unknown", 21, ZT512_COL_RECORDING, "wyłączona", "-1/-1"},
        {"a door logger leaves the humidity cell", 21, ZT512_COL_HUMIDITY, "", "-1/-1"},
        {"not connected: grey name", 22, ZT512_COL_NAME, "Piwnica", "-1/4"},
        {"not connected: grey cells", 22, ZT512_COL_RECORDING, "5 min (12,5 %)", "-1/4"},
        {"not connected: its problem", 22, ZT512_COL_REMARKS, "1: Brak komunikacji.", "1/0"},
        {"pending settings: the notice", 23, ZT512_COL_REMARKS, "Zapis ustawień", "3/2"},
        {"no problems", 24, ZT512_COL_TYPE, "ZT-512 nr 24", "-1/-1"},
        {"logging stopped", 24, ZT512_COL_RECORDING, "błąd (12,5 %)", "-1/-1"},
        {"unsupported: its line alone", 25, ZT512_COL_REMARKS,
         "Nieobsługiwana wersja oprogramowania urządzenia. Należy sprawdzić nowszą wersję "
         "programu VQX",
         "1/0"},
        {"unsupported: no readings", 25, ZT512_COL_TEMPERATURE, "", "-1/-1"},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.what);
        const int r = row(c.number);
        ASSERT_GE(r, 0);
        const int column = view->ColumnIndex(c.logical);
        if (c.text != nullptr) {
            EXPECT_EQ(list->GetItemText(r, column), c.text);
        }
        EXPECT_EQ(zt512v_colours(list, r, column), c.colours);
    }
    // Logging stopped by an error is a problem too.
    EXPECT_EQ(list->GetItemText(row(24), 8), "1: Błąd - rejestracja została zakończona.");
    // The count: six loggers, one without contact, one unsupported.
    EXPECT_EQ(view->CountCell()->State().Text(), "Połączone urządzenia: 4 z 6");
    // A device that stopped communicating: the readings go, the names stay.
    bench.show(spec, view, 3);
    EXPECT_EQ(list->GetItemText(row(20), 2), "");
    EXPECT_EQ(list->GetItemText(row(20), 0), "Suszarnia");
}

TEST(Zt512ListView, SelectionFilterAndNewRevision)
{
    zt512_test::view_bench bench;
    CViewZT512Data *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl *list = view->List();
    CDeviceZT512 *device = bench.device();
    ASSERT_NE(device, nullptr);

    // Nothing selected: the first row's logger becomes the device's.
    record_spec spec{{logger(5, "Beta"), logger(6, "Alfa"), logger(7, "Gamma")}};
    bench.show(spec, view);
    EXPECT_EQ(device->GetSelectedLogger(), 6);
    EXPECT_EQ(view->SelectedCell()->State().Text(), "Wybrany rejestrator: Alfa (nr 6)");
    // The user selects another row: the device follows and keeps it over refreshes.
    list->SelectItem(view->FindRow(7), false);
    view->OnSelectionChanged();
    bench.show(spec, view);
    EXPECT_EQ(device->GetSelectedLogger(), 7);
    EXPECT_EQ(list->GetFirstSelectedItem(), view->FindRow(7));

    // A filter: only the matching names at the next refresh; the selected logger filtered out
    // gives way to the first row.
    view->FilterEdit()->setText(QStringLiteral(" be "));
    bench.show(spec, view);
    EXPECT_EQ(zt512v_column(list, 0), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(device->GetSelectedLogger(), 5);
    view->FilterEdit()->setText(QStringLiteral("nic"));
    bench.show(spec, view);
    EXPECT_EQ(list->GetItemCount(), 0);
    view->FilterEdit()->clear();
    bench.show(spec, view);
    EXPECT_EQ(zt512v_column(list, 0), (std::vector<std::string>{"Alfa", "Beta", "Gamma"}));

    // A new revision without logger 5: no stale row.
    spec = {{logger(6, "Alfa"), logger(8, "Delta")}, 2};
    bench.show(spec, view);
    EXPECT_EQ(zt512v_column(list, 0), (std::vector<std::string>{"Alfa", "Delta"}));
    EXPECT_EQ(device->GetSelectedLogger(), 6);

    // A hidden logger's row goes; a hidden selected logger keeps the selection.
    device->SetSelectedLogger(8);
    spec.loggers[1].removed = 1;
    bench.show(spec, view);
    EXPECT_EQ(zt512v_column(list, 0), (std::vector<std::string>{"Alfa"}));
    EXPECT_EQ(device->GetSelectedLogger(), 8);
    EXPECT_EQ(view->CountCell()->State().Text(), "Połączone urządzenia: 1 z 1");

    // A directly connected panel without loggers: 0 of 1, no selection text to follow.
    record_spec direct{{}, 3};
    direct.direct = true;
    device->SetSelectedLogger(0);
    bench.show(direct, view);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(view->CountCell()->State().Text(), "Połączone urządzenia: 0 z 1");
    EXPECT_EQ(view->SelectedCell()->State().Text(), "Nie wybrano żadnego rejestratora");
    // On a direct link the communication column says OK.
    direct.loggers = {logger(9)};
    direct.revision = 4;
    bench.show(direct, view);
    EXPECT_EQ(list->GetItemText(0, view->ColumnIndex(ZT512_COL_COMMUNICATION)), "OK");
}

} // namespace
