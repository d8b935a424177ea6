// The ZT527 system's logger list on an offline site: the readings of the inputs in one column
// (every kind's value text), the remarks of problems and notices with their colours, the
// cleared cells of a logger without readings, and the icons with the mains plug while a shown
// logger is on external power.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/convert.h"
#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt527_device.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device_test_support.h"
#include "zt527_record_support.h"

namespace {

// Tests a logger list at two levels: the function that turns a logger's input bytes into one line
// of text is called directly, and the list view is opened on an offline site and read back row by
// row. Both start from the same connected logger, whose block bytes are then changed one at a time
// to bring out a value, a remark or an icon. The bench builds the site, its devices and the view's
// template, then serves as open followed by show, and it closes the documents before the site
// goes.
vqxc_zt527_logger_t zt527v_logger(uint16_t serial, const char *name)
{
    vqxc_zt527_logger_t l = zt527_test::connected_logger(serial, name);
    // Without this flag the list treats the logger as having no readings and clears its cells, as
    // the logger with serial 12 shows.
    l.block[ZT527_B_LOST_VALID] = 1;
    l.block[276] = 1;  // logging on
    l.block[176] = 10; // every 10 minutes
    // Tenths of a percent: 250 appears as 25.0 % beside the recording interval.
    l.block[468] = 250;
    return l;
}

void zt527v_input(vqxc_zt527_logger_t &l, int i, uint8_t kind, uint16_t value)
{
    l.block[ZT527_B_KIND + i] = kind;
    l.block[ZT527_B_CH_ON + i] = 1;
    // The value is laid down low byte first, two bytes per input: 0xFF9C for input 0 puts 0x9C at
    // 128 and 0xFF at 129.
    l.block[128 + 2 * i] = static_cast<uint8_t>(value & 0xFF);
    l.block[129 + 2 * i] = static_cast<uint8_t>(value >> 8);
}

struct zt527v_bench {
    zt527v_bench()
    {
        // The site number and the device number make up the document name 7:1 that open asks for,
        // so both must agree with it.
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT527Data");
        template_ = docs.add(std::move(tpl));
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT527Data(doc); },
                              [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        // The client configuration outlives the bench, so its separator is kept here for the
        // destructor to put back; the expected texts are written with a point.
        saved_separator = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator('.');
        format_set_decimal_separator('.');
    }
    ~zt527v_bench()
    {
        // Documents are closed while the site and its devices still exist; after that the site
        // list is emptied and its provider withdrawn.
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        GetClientConfig()->SetDecimalSeparator(saved_separator);
    }
    // Gives null when the document does not open, has no view or has a view of another type, so
    // callers must check it.
    CViewZT527Data *open()
    {
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        return doc != nullptr && !doc->views().empty() ? dynamic_cast<CViewZT527Data *>(doc->views().front())
                                                       : nullptr;
    }
    void show(const std::vector<vqxc_zt527_logger_t> &loggers, CViewZT527Data *view, uint32_t revision = 1)
    {
        zt527_test::record_data r(loggers, revision);
        r.data.memory_blocked = 1;
        device_test::record(site.library[1], r.data);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
    // Members are destroyed in reverse order, so the document registry and the area go before the
    // site they were used with.
    device_test::offline_site<> site{{{1, "ZT527"}}};
    // Static, so that the provider lambda can return it without capturing the bench.
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    char saved_separator = 0;
};

// Text and background colour of a cell as "text/background". The numbers are the list's colour
// indexes, not RGB values, and the mask asks for just these two fields.
std::string zt527v_colours(CReportCtrl *list, int item, int column)
{
    CReportModel::structITEMINFO info;
    info.iItem = item;
    info.iSubItem = column;
    info.nMask = RCIF_TEXTCOLOR | RCIF_BKCOLOR;
    list->GetItem(info);
    return std::to_string(info.iTextColor) + "/" + std::to_string(info.iBkColor);
}

TEST(Zt527ListView, ChannelValuesOfEveryKind)
{
    // Temperature is signed: 0xFF9C is -100 tenths, or -10.0. For light, the high byte holds the
    // exponent and the upper mantissa digit, the low byte the lower digit; 17 × 45 thousandths
    // gives 0.765. The binary input counts seconds: 3725 is 1h 2m 5s, leading zero units are left
    // out, and 65535 is the counter's ceiling, shown as more than 65534 seconds.
    const struct {
        uint8_t kind;
        uint16_t value;
        const char *text;
    } cases[] = {
        {1, 0xFF9C, "Temperatura: -10.0 °C"},
        {3, 453, "Wilgotność: 45.3 %"},
        {4, 10132, "Ciśnienie: 1013.2 hPa"},
        {6, 0x0101, "Natężenie oświetlenia: 0.765 lx"}, // mantissa 17, exponent 0
        {6, 0x7F0E, "Natężenie oświetlenia: 1463.040 lx"}, // (15 × 16 + 14) << 7, × 45
        {7, 5555, "Natężenie promieniowania: 555.5 W/m2"},
        {10, 123, "Prędkość wiatru: 12.3 m/s"},
        {11, 270, "Kierunek wiatru: 270°"},
        {12, 0xFFFF, "Wejście binarne: > 18h 12m 14s"},
        {12, 3725, "Wejście binarne: 1h 2m 5s"},
        {12, 61, "Wejście binarne: 1m 1s"},
        {12, 59, "Wejście binarne: 59s"},
    };
    for (const auto &c : cases) {
        vqxc_zt527_logger_t l = zt527v_logger(5, "A");
        zt527v_input(l, 0, c.kind, c.value);
        EXPECT_EQ(Zt527ChannelValues(l).toStdString(), c.text) << int(c.kind) << " " << c.value;
    }
    // Two inputs two blanks apart, numbered within their kind; a disabled one left out; rain
    // through the resolution.
    vqxc_zt527_logger_t l = zt527v_logger(5, "A");
    // Two temperatures get the numbers 1 and 2, while the single rain input gets none. With the
    // resolution flag set, 12 counts make 2.4 mm, or 0.2 mm a count.
    zt527v_input(l, 0, 1, 215);
    zt527v_input(l, 1, 1, 200);
    zt527v_input(l, 2, 9, 12);
    zt527v_input(l, 3, 3, 500);
    l.block[ZT527_B_CH_ON + 3] = 0;
    l.block[ZT527_B_RAIN_DOUBLE] = 1;
    EXPECT_EQ(Zt527ChannelValues(l).toStdString(),
              "Temperatura 1: 21.5 °C  Temperatura 2: 20.0 °C  Opad: 2.4 mm");
}

TEST(Zt527ListView, RemarksColoursAndIcons)
{
    zt527v_bench bench;
    CViewZT527Data *view = bench.open();
    ASSERT_NE(view, nullptr);
    CReportCtrl *list = view->List();

    vqxc_zt527_logger_t plain = zt527v_logger(10, "B");
    vqxc_zt527_logger_t problems = zt527v_logger(9, "A");
    problems.block[57] = 1;          // clock error
    problems.block[ZT527_B_PENDING] = 1;
    vqxc_zt527_logger_t notice = zt527v_logger(11, "C");
    notice.block[441] = 1;
    vqxc_zt527_logger_t blank = zt527v_logger(12, "D");
    blank.block[ZT527_B_LOST_VALID] = 0;
    bench.show({plain, problems, notice, blank}, view);
    ASSERT_EQ(list->GetActiveColumnCount(), 6);
    // The record lists B first, yet A stands in row 0, so rows are looked up by serial number and
    // not by their place in the record.
    const auto row = [&](int n) { return view->FindRow(n); };
    EXPECT_EQ(list->GetItemText(0, 0), "A");
    // The count of 2 covers the clock and power supply problems and leaves out the settings notice
    // at the end. That notice alone, on logger 11, has no count and other colours.
    EXPECT_EQ(list->GetItemText(row(9), ZT527_COL_REMARKS),
              "2 szt: Błąd ustawień zegara. Wystąpiła możliwość utraty zasilania. Zapis ustawień");
    EXPECT_EQ(zt527v_colours(list, row(9), ZT527_COL_REMARKS), "1/0");
    EXPECT_EQ(list->GetItemText(row(11), ZT527_COL_REMARKS), "Zapis ustawień");
    EXPECT_EQ(zt527v_colours(list, row(11), ZT527_COL_REMARKS), "3/2");
    EXPECT_EQ(list->GetItemText(row(10), ZT527_COL_REMARKS), "brak");
    EXPECT_EQ(list->GetItemText(row(10), ZT527_COL_RECORDING), "10 min (25.0 %)");
    EXPECT_EQ(list->GetItemText(row(10), ZT527_COL_TYPE), "ZT-527 nr 10");
    // No readings: the cells cleared on grey.
    EXPECT_EQ(list->GetItemText(row(12), ZT527_COL_RECORDING), "");
    EXPECT_EQ(zt527v_colours(list, row(12), ZT527_COL_RECORDING), "-1/4");
    EXPECT_FALSE(view->ThreePartIcons());
    // Logger 12 has no readings but still counts as connected.
    EXPECT_EQ(view->CountCell()->State().Text(), "Połączone urządzenia: 4 z 4");

    // A logger on external power: the three-part icons, its icon with the plug.
    plain.block[ZT527_B_EXT_POWER] = 1;
    // The list passed to show holds copies, so the changed byte reaches the view only through this
    // second call. The revision is again 1, so the new icons have to come from the logger's data.
    bench.show({plain, problems, notice, blank}, view);
    EXPECT_TRUE(view->ThreePartIcons());
    EXPECT_EQ(list->GetItemImage(row(10), 0), 7 + 16);
}

} // namespace
