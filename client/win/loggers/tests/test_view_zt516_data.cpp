// The ZT516 radio network's data view on Qt's offscreen platform over a site that is not
// connected: the view opened through its template for the site's device, records coded with the
// model's codec, then refreshed. Columns by the network's loggers, the cells and colours of a
// row (relayed address, link quality, signal, remarks, logging), a configured logger not heard
// yet, rows in address order, the selection line, the footer, and the reading progress.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "loggers/view_zt516_data.h"
#include "loggers/zt516_device.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "controls/profile_view.h"
#include "report_cell_support.h"
#include "vqx_test.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;

class zt516view_probe : public CViewZT516Data {
public:
    using CViewZT516Data::CViewZT516Data;
    using CViewZT516Data::UpdateView;
};


// A site that is not connected with one ZT516 (number 1) and the view's template.
class Zt516View : public ::testing::Test {
protected:
    Zt516View()
    {
        s_.site.SetId(7);
        sites_ = {&s_.site};
        SiteDocumentsSetSites([] { return sites_; });
        s_.parts.MenuOf(s_.site)->CreateDevices();
        area_.resize(900, 600);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT516Data");
        DeviceViewSetTemplate(
            tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new zt516view_probe(doc); },
            [this] { return &area_; });
        template_ = docs_.add(std::move(tpl));
    }
    ~Zt516View() override
    {
        docs_.close_all_documents(false);
        sites_.clear();
        SiteDocumentsSetSites(nullptr);
        zt516_ext_data_window.clear();
    }
    zt516view_probe *open()
    {
        vqxw::document *doc = docs_.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<zt516view_probe *>(doc->views().front());
    }
    CDeviceZT516 *device() { return dynamic_cast<CDeviceZT516 *>(FindDevice(s_.site, 1, false)); }
    // The row of an address (-1: none).
    int row(zt516view_probe *view, int address)
    {
        for (int i = 0; i < view->Report()->GetItemCount(); ++i)
            if (view->ItemAddress(i) == address)
                return i;
        return -1;
    }

    static inline std::vector<CSite *> sites_;
    device_test::offline_site<> s_{{{1, "ZT516"}}};
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    vqxw::doc_template *template_ = nullptr;
};

TEST_F(Zt516View, CellsOfAnAnsweringLoggerAndOneNotHeardYet)
{
    const char sep = FormatDecimalSeparator();
    const auto dec = [sep](const char *integer, const char *fraction) {
        return std::string(integer) + sep + fraction;
    };
    network net;
    uint8_t *a = net.add(9, 1, 3);
    a[ZT516_L_HAS_T] = a[ZT516_L_HAS_RH] = 1;
    network::i16(a, ZT516_L_T, -15);
    network::u16(a, ZT516_L_RH, 456);
    network::i32(a, ZT516_L_DEW, 123);
    network::u16(a, ZT516_L_LINK, 799);
    network::i16(a, ZT516_L_SIGNAL, -71);
    network::i16(a, ZT516_L_BASE_SIGNAL, -40);
    a[ZT516_L_T_HIGH] = 1; // an alarm: the temperature cell and one remark
    a[ZT516_L_LOG_ON] = 1;
    a[ZT516_L_INTERVAL] = 5;
    network::i16(a, ZT516_L_MEMORY, 125);
    a[ZT516_L_MODE] = 2;
    std::strcpy(reinterpret_cast<char *>(a + ZT516_L_NAME), "Chłodnia");
    a[ZT516_L_NAME_VALID] = 1;
    uint8_t *b = net.add(3);
    b[ZT516_L_HAS_T] = 1;
    network::u16(b, ZT516_L_LINK, 0xFFFF);
    network::i16(b, ZT516_L_SIGNAL, -60);
    network::i16(b, ZT516_L_BASE_SIGNAL, -55);
    b[ZT516_L_EMPTY] = 1;
    net.add(1, 2); // configured, not heard yet
    net.send(s_.library[1], 1);

    zt516view_probe *view = open();
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->Report();
    // Temperature and humidity loggers: no input column; rows in address order.
    EXPECT_FALSE(list.IsColumnActive(ZT516_COL_INPUT));
    EXPECT_TRUE(list.IsColumnActive(ZT516_COL_DEW));
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(row(view, 1), 0);
    EXPECT_EQ(row(view, 3), 1);
    EXPECT_EQ(row(view, 9), 2);

    const int alert_text = ZT516_COLOUR_WHITE, alert_back = ZT516_COLOUR_RED;
    const struct {
        int address, column;
        std::string text;
        int text_colour, back_colour;
    } cells[] = {
        {9, ZT516_COL_ADDRESS, "9 (<<3)", -1, -1},
        {9, ZT516_COL_T, dec("-1", "5"), alert_text, alert_back},
        {9, ZT516_COL_RH, dec("45", "6"), -1, -1},
        {9, ZT516_COL_DEW, dec("12", "3"), -1, -1},
        {9, ZT516_COL_LOGGING, "5 min (" + dec("12", "5") + " %)", -1, -1},
        {9, ZT516_COL_MODE, "2", ZT516_COLOUR_WHITE, ZT516_COLOUR_BLUE},
        {9, ZT516_COL_QUALITY, dec("79", "9") + "%", ZT516_COLOUR_BLACK, ZT516_COLOUR_ORANGE},
        {9, ZT516_COL_SIGNAL, "Bardzo słaby", ZT516_COLOUR_BLACK, ZT516_COLOUR_ORANGE},
        {9, ZT516_COL_REMARKS, "1", alert_text, alert_back},
        {9, ZT516_COL_NAME, "Chłodnia", -1, -1},
        {3, ZT516_COL_QUALITY, "---", -1, -1},
        {3, ZT516_COL_SIGNAL, "Dobry", -1, -1},
        {3, ZT516_COL_LOGGING, "wyłączona", -1, -1},
        {3, ZT516_COL_REMARKS, "brak", -1, -1},
        {3, ZT516_COL_NAME, "brak", -1, -1},
        {3, ZT516_COL_RH, "", -1, -1},
        {1, ZT516_COL_ADDRESS, "1", -1, -1},
        {1, ZT516_COL_T, "", -1, -1},
        {1, ZT516_COL_SIGNAL, "", -1, -1},
    };
    for (const auto &c : cells) {
        const auto got = report_cell_test::read(list, row(view, c.address), c.column);
        EXPECT_EQ(got.text, c.text) << c.address << "/" << c.column;
        EXPECT_EQ(got.text_colour, c.text_colour) << c.address << "/" << c.column;
        EXPECT_EQ(got.back_colour, c.back_colour) << c.address << "/" << c.column;
    }
    // Images: answering 0, not heard yet 3.
    EXPECT_EQ(report_cell_test::read(list, row(view, 9), 0).image, 0);
    EXPECT_EQ(report_cell_test::read(list, row(view, 1), 0).image, 3);

    // A click on the relayed logger selects its own address.
    view->OnItemClick(row(view, 9), false);
    EXPECT_EQ(device()->GetSelectedAddress(), 9);
    EXPECT_EQ(view->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 9"));

    // A logger with the input appears: the columns are made again and the rows refilled.
    uint8_t *c = net.add(5);
    c[ZT516_L_HAS_IN] = 1;
    network::i32(c, ZT516_L_IN, -5);
    std::strcpy(reinterpret_cast<char *>(c + ZT516_L_UNIT), "bar");
    net.send(s_.library[1], 2);
    view->OnUpdate();
    EXPECT_TRUE(list.IsColumnActive(ZT516_COL_INPUT));
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(report_cell_test::read(list, row(view, 5), ZT516_COL_INPUT).text, dec("-0", "05") + " bar");
}

// The view state keeps the report's column widths: saved, then restored into a view whose
// widths were changed.
TEST_F(Zt516View, ViewStateKeepsColumnWidths)
{
    network net;
    net.add(4);
    net.send(s_.library[1], 1);
    zt516view_probe *view = open();
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->Report();
    list.SetColumnWidth(ZT516_COL_LOGGING, 177);
    CProfileView::ProfileWnd record;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kDeviceData);
    list.SetColumnWidth(ZT516_COL_LOGGING, 90);
    vqxw::send_message(view, vqxw::WM_RESTORE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(list.GetColumnWidth(ZT516_COL_LOGGING), 177);
}

// No logger with a valid record: the temperature, humidity and dew-point columns show.
TEST_F(Zt516View, ColumnsWithoutValidRecords)
{
    network net;
    net.add(4, 2)[ZT516_L_VALID] = 0;
    net.send(s_.library[1], 1);
    zt516view_probe *view = open();
    ASSERT_NE(view, nullptr);
    for (int column : {ZT516_COL_T, ZT516_COL_RH, ZT516_COL_DEW})
        EXPECT_TRUE(view->Report()->IsColumnActive(column)) << column;
    EXPECT_FALSE(view->Report()->IsColumnActive(ZT516_COL_INPUT));
}

TEST_F(Zt516View, FooterAndProgress)
{
    network net;
    net.add(4);
    net.data.next_check_s = 25;
    net.data.check_period_s = 60;
    net.data.progress = VQXC_RADIO_PROGRESS_NONE;
    net.send(s_.library[1], 1);
    zt516view_probe *view = open();
    ASSERT_NE(view, nullptr);
    const struct {
        const char *what;
        int next, reading, progress, device_state;
        const char *footer;
        bool button;
        const char *status; // null: the view leaves the status line to the framework
    } rows[] = {
        {"waiting", 25, 0, 0xFFFF, 0, "Następne sprawdzanie statusu urządzeń za 25 s", true,
         nullptr},
        {"reading one", 25, 4, 955, 0, "Trwa odczyt danych z urządzenia nr 4", true,
         "Automatyczny odczyt pamięci rejestracji: 95%"},
        {"the reading over: 100 % once", 1, 0, 0xFFFF, 0, "Trwa odczyt danych z urządzeń", false,
         "Automatyczny odczyt pamięci rejestracji: 100%"},
        {"and then nothing", 1, 0, 0xFFFF, 0, "Trwa odczyt danych z urządzeń", false, nullptr},
        {"seconds past the period count as 1", 90, 0, 0xFFFF, 0, "Trwa odczyt danych z urządzeń",
         false, nullptr},
        {"no interface", 25, 0, 0xFFFF, 5, "Brak komunikacji z interfejsem DO-519", false,
         nullptr},
        {"no communication", 25, 0, 0xFFFF, 3, "Brak komunikacji", false, nullptr},
    };
    uint32_t revision = 2;
    for (const auto &r : rows) {
        net.data.next_check_s = r.next;
        net.data.reading_address = uint16_t(r.reading);
        net.data.progress = uint16_t(r.progress);
        net.send(s_.library[1], revision++, r.device_state);
        device()->Lock();
        const bool own = view->UpdateView(r.device_state == 0);
        device()->Unlock();
        EXPECT_EQ(view->FooterText()->text(), QString::fromUtf8(r.footer)) << r.what;
        EXPECT_EQ(view->RefreshAllButton()->isEnabled(), r.button) << r.what;
        EXPECT_EQ(own, r.status != nullptr) << r.what;
        if (r.status != nullptr && view->Frame() != nullptr) {
            EXPECT_EQ(view->Frame()->StatusLineText(), QString::fromUtf8(r.status)) << r.what;
        }
    }
}

// The receiver of the refresh worker's posts.
class zt516view_receiver : public vqxw::window<QObject> {
public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t) override
    {
        if (msg == WM_ZT516_EXT_REFRESH)
            ++received;
        return 0;
    }
    int received = 0;
};

// Each wake gives one post (wakes before the worker runs again coalesce), received on the
// receiver's thread; a worker stopped at once, or with a wake pending, is joined without a post
// left behind.
TEST(Zt516RefreshWorker, WakesPostAndStopJoins)
{
    zt516view_receiver receiver;
    {
        zt516_refresh_worker worker(&receiver, WM_ZT516_EXT_REFRESH);
        for (int wake = 1; wake <= 3; ++wake) {
            worker.Wake();
            ASSERT_TRUE(vqx_test::wait_until([&] {
                QCoreApplication::processEvents();
                return receiver.received == wake;
            })) << wake;
        }
        EXPECT_EQ(worker.Posted(), 3);
        for (int i = 0; i < 20; ++i)
            worker.Wake();
        ASSERT_TRUE(vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            return worker.Posted() >= 4 && receiver.received == worker.Posted();
        }));
    }
    // The posts of the joined worker that were still queued.
    QCoreApplication::processEvents();
    const int before = receiver.received;
    for (int round = 0; round < 20; ++round) {
        zt516_refresh_worker worker(&receiver, WM_ZT516_EXT_REFRESH);
        if (round % 2 == 0)
            worker.Wake();
    }
    QCoreApplication::processEvents();
    EXPECT_LE(receiver.received - before, 10);
}

} // namespace
