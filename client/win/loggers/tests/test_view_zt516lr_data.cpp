// The long-range radio network's data view on Qt's offscreen platform over a site that is not
// connected: the view opened through its template for the site's device, records coded with the
// model's codec, then refreshed. The cells and colours of a row (name, route with a broken
// relay, readings, logging, link quality, signal levels at their bounds, remarks), a logger
// whose firmware is not supported keeping its last values, one not heard yet, rows in address
// order by their data, a click and a right click selecting (the latter then opening the
// device's menu), the selection line and the footer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_zt516lr_data.h"
#include "loggers/zt516lr_device.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "logger_view_bench.h"
#include "report_cell_support.h"
#include "zt516lr_test_support.h"

namespace {

using lr_net = zt516lr_test::network;

class zt516lrview_probe : public CViewZT516LRData {
public:
    using CViewZT516LRData::CViewZT516LRData;
    std::vector<QPoint> menus;

protected:
    void ShowContextMenu(const QPoint &global) override { menus.push_back(global); }
};


// Colour pairs of the cells: none, white on red, black on orange.
constexpr int kZt516lrNone[2] = {-1, -1}, kZt516lrAlert[2] = {1, 0}, kZt516lrWarning[2] = {5, 4};

struct zt516lrview_bench : logger_view_bench<zt516lrview_probe> {
    zt516lrview_bench() : logger_view_bench("ZT529", "CViewZT516LRData", 1000, 600)
    {
        DeviceViewSetTemplate(
            *template_, [](CDocDevice &doc) -> CViewDeviceData * { return new zt516lrview_probe(doc); },
            [this] { return &area; });
    }
    CDeviceZT516LR *device() { return dynamic_cast<CDeviceZT516LR *>(FindDevice(site.site, 1, false)); }
    void show(lr_net &net, uint32_t revision, zt516lrview_probe *view, int32_t state = 0)
    {
        net.send(site.library[1], revision, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
};

TEST(Zt516LRView, CellsOfTheLoggersAndTheirColours)
{
    zt516lrview_bench bench;
    lr_net net;
    uint8_t *a = net.add(21, 1, 22, "Komora");
    lr_net::i16(a, ZT529_L_TEMPERATURE, -15);
    lr_net::u16(a, ZT529_L_HUMIDITY, 456);
    a[ZT529_L_HAS_HUMIDITY] = 1;
    a[ZT516LR_L_T_ERROR] = 1;
    a[ZT516LR_L_LOG_ON] = 1;
    a[ZT529_L_INTERVAL] = 5;
    lr_net::i16(a, ZT529_L_MEMORY, 125);
    lr_net::u16(a, ZT529_L_LINK, 799);
    lr_net::i16(a, ZT529_L_SIGNAL, -80);
    lr_net::i16(a, ZT529_L_BASE_SIGNAL, -40);
    net.add(22, 2);                     // the relay, not heard yet
    uint8_t *b = net.add(4);            // no name, external probe, logging off, memory empty
    b[ZT529_L_HAS_HUMIDITY] = 1;
    b[ZT529_L_PROBE] = 1;
    b[ZT516LR_L_EMPTY] = 1;
    lr_net::u16(b, ZT529_L_LINK, 0xFFFF);
    lr_net::i16(b, ZT529_L_SIGNAL, -79);
    lr_net::i16(b, ZT529_L_BASE_SIGNAL, -69);
    uint8_t *c = net.add(9);
    c[ZT516LR_L_EEPROM_ERROR] = 1;
    c[ZT516LR_L_EMPTY] = 1;
    lr_net::i16(c, ZT529_L_SIGNAL, -59);
    lr_net::i16(c, ZT529_L_BASE_SIGNAL, -60);
    net.send(bench.site.library[1], 1);
    zt516lrview_probe *view = bench.open();
    ASSERT_NE(view, nullptr);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CReportCtrl &list = *view->Report();
    ASSERT_EQ(list.GetItemCount(), 4);
    // Rows in address order, each with its address as its data.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->ItemAddress(i), (std::vector<int>{4, 9, 21, 22})[i]);
    const struct {
        const char *what;
        int address, column;
        const char *text;
        const int *colours;
    } cells[] = {
        {"a name", 21, ZT516LR_COL_NAME, "Komora", nullptr},
        {"no name", 4, ZT516LR_COL_NAME, "VU-529 adres 4", nullptr},
        {"a route through a relay not heard", 21, ZT516LR_COL_ADDRESS, "21<22", kZt516lrWarning},
        {"a direct logger", 4, ZT516LR_COL_ADDRESS, "4", kZt516lrNone},
        {"a temperature with its error", 21, ZT516LR_COL_T, "-1,5", kZt516lrAlert},
        {"a temperature", 4, ZT516LR_COL_T, "0,0", kZt516lrNone},
        {"a humidity", 21, ZT516LR_COL_RH, "45,6", kZt516lrNone},
        {"no humidity with the probe", 4, ZT516LR_COL_RH, "", kZt516lrNone},
        {"logging on with its memory", 21, ZT516LR_COL_LOGGING, "5 min (12,5 %)", nullptr},
        {"logging off, memory empty", 4, ZT516LR_COL_LOGGING, "wyłączona", nullptr},
        {"logging fault", 9, ZT516LR_COL_LOGGING, "błąd", nullptr},
        {"link below 80 %", 21, ZT516LR_COL_QUALITY, "79,9%", kZt516lrWarning},
        {"link not measured", 4, ZT516LR_COL_QUALITY, "---", kZt516lrNone},
        {"-80 dBm", 21, ZT516LR_COL_SIGNAL, "Bardzo słaby", kZt516lrWarning},
        {"-79 and -69 dBm", 4, ZT516LR_COL_SIGNAL, "Wystarczający", kZt516lrNone},
        {"-59 and -60 dBm", 9, ZT516LR_COL_SIGNAL, "Dobry", kZt516lrNone},
        {"a remark", 21, ZT516LR_COL_REMARKS, "1: Błąd pomiaru temperatury", kZt516lrAlert},
        {"no remark", 4, ZT516LR_COL_REMARKS, "brak", kZt516lrNone},
        {"not heard yet: blank", 22, ZT516LR_COL_T, "", kZt516lrNone},
        {"not heard yet: blank remarks", 22, ZT516LR_COL_REMARKS, "", kZt516lrNone},
    };
    for (const auto &cell : cells) {
        const auto got = report_cell_test::read(list, view->FindRow(cell.address), cell.column);
        EXPECT_EQ(got.text, cell.text) << cell.what;
        if (cell.colours != nullptr) {
            EXPECT_EQ(got.text_colour, cell.colours[0]) << cell.what;
            EXPECT_EQ(got.back_colour, cell.colours[1]) << cell.what;
        }
    }
    EXPECT_EQ(report_cell_test::read(list, view->FindRow(21), ZT516LR_COL_NAME).image, 0);
    EXPECT_EQ(report_cell_test::read(list, view->FindRow(22), ZT516LR_COL_NAME).image, 3);
    // The first logger of the list is the selection.
    EXPECT_EQ(view->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 21"));
    EXPECT_EQ(list.GetFirstSelectedItem(), view->FindRow(21));
    // The column titles in their order.
    std::vector<std::string> titles;
    for (int col = 0; col < ZT516LR_COL_COUNT; ++col)
        titles.push_back(list.GetColumnTitle(col));
    EXPECT_EQ(titles, (std::vector<std::string>{"Nazwa", "Adres", "T°C", "Wilg.%", "Rejestracja",
                                                "Jakość", "Sygnał", "Uwagi"}));
}

// A logger whose firmware is not supported keeps its last values and shows its remarks; the
// device not working blanks every value; a new logger takes its place in address order.
TEST(Zt516LRView, UnsupportedFirmwareKeepsItsValuesAndNewRowsGoInOrder)
{
    zt516lrview_bench bench;
    lr_net net;
    uint8_t *a = net.add(30, 1, 0, "Piwnica");
    lr_net::i16(a, ZT529_L_TEMPERATURE, 215);
    net.add(10);
    net.send(bench.site.library[1], 1);
    zt516lrview_probe *view = bench.open();
    ASSERT_NE(view, nullptr);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CReportCtrl &list = *view->Report();
    ASSERT_EQ(list.GetItemText(view->FindRow(30), ZT516LR_COL_T), "21,5");

    lr_net::i16(a, ZT529_L_STATE, 3);
    lr_net::i16(a, ZT529_L_TEMPERATURE, 999);
    bench.show(net, 2, view);
    EXPECT_EQ(list.GetItemText(view->FindRow(30), ZT516LR_COL_T), "21,5");
    const auto remarks = report_cell_test::read(list, view->FindRow(30), ZT516LR_COL_REMARKS);
    EXPECT_EQ(remarks.text, "1: Nieobsługiwana wersja firmware urządzenia");
    EXPECT_EQ(remarks.back_colour, kZt516lrAlert[1]);
    EXPECT_EQ(remarks.image, -1);
    EXPECT_EQ(report_cell_test::read(list, view->FindRow(30), ZT516LR_COL_NAME).image, 2);
    view->OnItemClick(view->FindRow(30), 0);
    EXPECT_EQ(view->SelectionText()->text(),
              QStringLiteral("Wybrany rejestrator nr 30. Nieprawidłowa wersja programu VQX!"));

    net.add(20, 1, 0, "Nowy");
    bench.show(net, 3, view);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(view->FindRow(10), 0);
    EXPECT_EQ(view->FindRow(20), 1);
    EXPECT_EQ(view->FindRow(30), 2);
    EXPECT_EQ(list.GetItemText(1, ZT516LR_COL_NAME), "Nowy");

    // The device not working: the values blank, the footer says so, the refresh disabled.
    bench.show(net, 4, view, 5);
    EXPECT_EQ(list.GetItemText(view->FindRow(30), ZT516LR_COL_T), "");
    EXPECT_EQ(list.GetItemText(view->FindRow(20), ZT516LR_COL_REMARKS), "");
    EXPECT_EQ(view->FooterText()->text(), QStringLiteral("Brak komunikacji z interfejsem DO-519"));
    EXPECT_FALSE(view->RefreshAllButton()->isEnabled());
}

// A click selects the row's logger and sends nothing; a right click selects and opens the
// device's menu; a click on no row brings the list back to the device's selection.
TEST(Zt516LRView, ClicksSelectAndTheRightClickOpensTheMenu)
{
    zt516lrview_bench bench;
    lr_net net;
    net.add(5);
    net.add(6);
    net.add(7);
    net.data.next_check_s = 25;
    net.data.check_period_s = 60;
    net.send(bench.site.library[1], 1);
    zt516lrview_probe *view = bench.open();
    ASSERT_NE(view, nullptr);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(view->FooterText()->text(), QStringLiteral("Następne sprawdzanie statusu urządzeń za 25 s"));
    EXPECT_TRUE(view->RefreshAllButton()->isEnabled());
    CDeviceZT516LR *device = bench.device();
    view->OnItemClick(view->FindRow(6), 1);
    EXPECT_EQ(device->GetSelectedAddress(), 6);
    EXPECT_EQ(view->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 6"));
    EXPECT_TRUE(view->menus.empty());
    view->OnItemRightClick(view->FindRow(7), 2, QPoint(40, 50));
    EXPECT_EQ(device->GetSelectedAddress(), 7);
    ASSERT_EQ(view->menus.size(), 1u);
    EXPECT_EQ(view->menus[0], QPoint(40, 50));
    // A click beside the rows: the list follows the device's selection.
    view->OnItemClick(-1, -1);
    EXPECT_EQ(view->Report()->GetFirstSelectedItem(), view->FindRow(7));
    // The server reads a logger and waits: the footer tells so.
    net.data.reading_address = 6;
    net.data.next_check_s = 0;
    bench.show(net, 2, view);
    EXPECT_EQ(view->FooterText()->text(), QStringLiteral("Trwa odczyt danych z urządzenia nr 6"));
    EXPECT_FALSE(view->RefreshAllButton()->isEnabled());
    EXPECT_EQ(report_cell_test::read(*view->Report(), view->FindRow(6), ZT516LR_COL_NAME).image, 4);
    // The server's memory reading progress in the status line, then 100 % once when it ends.
    net.data.progress = 955;
    bench.show(net, 3, view);
    EXPECT_EQ(view->Frame()->StatusLineText(), QStringLiteral("Automatyczny odczyt pamięci rejestracji: 95%"));
    net.data.progress = VQXC_RADIO_PROGRESS_NONE;
    bench.show(net, 4, view);
    EXPECT_EQ(view->Frame()->StatusLineText(), QStringLiteral("Automatyczny odczyt pamięci rejestracji: 100%"));
    bench.show(net, 5, view);
    EXPECT_FALSE(view->Frame()->StatusLineText().contains(QStringLiteral("Automatyczny")));
}

} // namespace
