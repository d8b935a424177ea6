// The ZT516 radio network against a vqxdnt child that polls the base-station emulator
// (tests/peers/radio_base_emu) on a pty with two configured loggers: the device appears with
// its class, its data view fills from the engine's record, a selected logger drives its
// per-logger commands, and a double click opens the extended-data window, which the view feeds
// on each data change and whose closing tells the server 0. A second network on a port that
// does not exist lists its configured loggers, not heard yet. Under Xvfb, the data view with
// its signal levels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "loggers/view_zt516_data.h"
#include "loggers/zt516_device.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "../../device/tests/device_engine_fixture.h"
#include "picture_support.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "radio_engine_fixture.h"
#include "vqx_test.h"

namespace {

constexpr uint16_t kZt516First = 33;  // temperature and humidity
constexpr uint16_t kZt516Second = 52; // temperature only

// A READ_ALL payload (after the kind byte) of a temperature node, firmware 1.05.
std::vector<uint8_t> zt516eng_read_all(int16_t t, uint16_t rh)
{
    return radio_engine::read_all(t, rh, 105);
}

// The base station serves for the suite; the engine child starts once it does.
struct zt516_peers : radio_engine::station {
    zt516_peers()
    {
        base.long_range = false;
        base.nodes[kZt516First].flags = 0x20; // a humidity sensor
        base.nodes[kZt516First].read_all = zt516eng_read_all(215, 456);
        base.nodes[kZt516Second].read_all = zt516eng_read_all(-35, 0);
        start(19200);
    }
};

class Zt516Engine : public device_engine_suite<Zt516Engine, zt516_peers, device_engine_doc_ids> {
    using base = device_engine_suite<Zt516Engine, zt516_peers, device_engine_doc_ids>;

public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT516"},
                  {"device/1", "name", "Radio"},
                  {"device/1", "id", "5"},
                  {"device/1", "path", "serial:" + vqx_test::pty_pair::target(peers_->pair.second())},
                  {"device/1", "address1", "33"},
                  {"device/1", "address2", "52"},
                  {"device/1", "check_period", "1"},
                  {"device/1", "auto_log_read", "0"},
                  // A network whose interface never answers: its loggers as configured.
                  {"device/2", "type", "ZT516"},
                  {"device/2", "name", "Magazyn"},
                  {"device/2", "id", "6"},
                  {"device/2", "path", "serial:/dev/vqx-no-such-port-radio"},
                  {"device/2", "address", "7"},
                  {"device/2", "prev", "3"},
                  {"device/2", "address2", "3"},
                  {"device/2", "address3", "0"}};
        return o;
    }

protected:
    Zt516Engine() : base("zt516-home-")
    {
        area_.resize(900, 600);
        ids_.docs = &docs_;
        SiteDocumentsSetSites([] { return g_sites; });
        template_ = radio_engine::add_view_template(
            docs_, area_, QStringLiteral("CViewZT516Data"),
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516Data(doc); });
    }
    ~Zt516Engine() override
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
        release();
        zt516_ext_data_window.clear();
    }
    CSite *connect()
    {
        CSite *site = base::connect();
        g_sites = {site};
        return site;
    }
    // The network once both loggers answer with their values.
    CDeviceZT516 *network()
    {
        return working<CDeviceZT516>(5, [](CDeviceZT516 &d) {
            return radio_engine::zt516_both_answer(d, kZt516First, kZt516Second);
        });
    }
    CViewZT516Data *view()
    {
        if (template_->documents().empty())
            return nullptr;
        return dynamic_cast<CViewZT516Data *>(template_->documents().front()->views().front());
    }
    int row(CViewZT516Data *v, int address)
    {
        for (int i = 0; i < v->Report()->GetItemCount(); ++i)
            if (v->ItemAddress(i) == address)
                return i;
        return -1;
    }
    // Refreshes the view until the condition holds (the poll keeps changing the record).
    bool refresh_until(CViewZT516Data *v, const std::function<bool()> &done)
    {
        return vqx_test::wait_until(
            [&] {
                vqxw::send_message(v, vqxw::WM_DATA_CHANGED);
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::seconds(60));
    }

    static inline std::vector<CSite *> g_sites;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    vqxw::doc_template *template_ = nullptr;
};

TEST_F(Zt516Engine, DeviceAppearsAndItsViewFills)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetType(), 10);
    // The default view is the data view, opened once.
    radio->OpenDefaultView();
    radio->OpenDefaultView();
    ASSERT_EQ(template_->documents().size(), 1u);
    CViewZT516Data *v = view();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(refresh_until(v, [&] {
        return v->Report()->GetItemCount() == 2 &&
               v->Report()->GetItemText(row(v, kZt516First), ZT516_COL_RH).size() > 0;
    }));
    const char sep = FormatDecimalSeparator();
    CReportCtrl &list = *v->Report();
    EXPECT_EQ(row(v, kZt516First), 0);
    EXPECT_EQ(list.GetItemText(row(v, kZt516First), ZT516_COL_T), std::string("21") + sep + "5");
    EXPECT_EQ(list.GetItemText(row(v, kZt516First), ZT516_COL_RH), std::string("45") + sep + "6");
    EXPECT_EQ(list.GetItemText(row(v, kZt516Second), ZT516_COL_T), std::string("-3") + sep + "5");
    // The first logger is the selection until another is chosen.
    EXPECT_EQ(v->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 33"));
    EXPECT_FALSE(v->FooterText()->text().isEmpty());

    // The network whose interface never answers lists its configured loggers.
    auto *store = dynamic_cast<CDeviceZT516 *>(FindDevice(*site, 6, false));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->CountConfiguredLoggers(), 3);
    store->Lock();
    const uint8_t *seven = store->FindLogger(7), *three = store->FindLogger(3);
    const bool listed = seven != nullptr && three != nullptr;
    if (listed) {
        EXPECT_EQ(Zt516I16(seven, ZT516_L_STATE), 2);
        EXPECT_EQ(Zt516U16(seven, ZT516_L_PARENT), 3);
        EXPECT_EQ(Zt516U16(three, ZT516_L_PARENT), 0);
    }
    store->Unlock();
    EXPECT_TRUE(listed);
}

// A click selects the second logger; its per-logger commands reach it through the server; a
// double click opens the extended-data window, fed on the next data changes by the view's
// worker; its closing tells the server 0 and keeps the selection.
TEST_F(Zt516Engine, SelectedLoggerDrivesItsCommandsAndTheExtendedDataWindow)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    radio->OpenDefaultView();
    CViewZT516Data *v = view();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(refresh_until(v, [&] { return v->Report()->GetItemCount() == 2; }));
    vqxw::message_box_script boxes({vqxw::IDYES});
    v->OnItemClick(row(v, kZt516Second), false);
    EXPECT_EQ(radio->GetSelectedAddress(), kZt516Second);
    EXPECT_EQ(v->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 52"));
    EXPECT_TRUE(radio->IsCommandEnabled(ZT516_CMD_CLEAR_ALARMS, 0));
    EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_CLEAR_ALARMS, 0, 0), 1);
    EXPECT_TRUE(radio->RefreshSelectedLogger());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("(adres 52)")));

    struct ext_window : zt516_ext_window {
        explicit ext_window(int *fills) : fills_(fills) {}
        void ShowLogger(bool) override { ++*fills_; }
        int *fills_;
    };
    int fills = 0, opened = 0;
    std::function<void()> close;
    zt516_ext_data_window.set(
        [&](QWidget *, CDeviceZT516 &, uint16_t address, std::function<void()> closed) {
            ++opened;
            EXPECT_EQ(address, kZt516Second);
            close = std::move(closed);
            return std::unique_ptr<zt516_ext_window>(new ext_window(&fills));
        });
    v->OnItemClick(row(v, kZt516Second), true);
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(v->ExtWindowOpen());
    ASSERT_TRUE(refresh_until(v, [&] { return fills >= 2; }));
    // A second double click replaces the window; the first one's closing closes nothing.
    std::function<void()> first = close;
    v->OnItemClick(row(v, kZt516Second), true);
    ASSERT_EQ(opened, 2);
    first();
    QCoreApplication::processEvents();
    EXPECT_TRUE(v->ExtWindowOpen());
    close();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return !v->ExtWindowOpen();
    }));
    // Two loggers: the selection stays.
    EXPECT_EQ(radio->GetSelectedAddress(), kZt516Second);
    EXPECT_TRUE(radio->RefreshLoggerList());
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

class Zt516ViewPicture : public Zt516Engine {};

// Under Xvfb: the data view of the network with both loggers answering; the signal column reads
// a level for each logger, the address cells show their green lamps and the selected row is
// highlighted.
TEST_F(Zt516ViewPicture, DataViewWithSignalLevels)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    area_.setGeometry(0, 0, 1000, 500);
    area_.show();
    radio->OpenDefaultView();
    CViewZT516Data *v = view();
    ASSERT_NE(v, nullptr);
    v->Frame()->setGeometry(10, 10, 960, 360);
    ASSERT_TRUE(refresh_until(v, [&] {
        return v->Report()->GetItemCount() == 2 &&
               !v->Report()->GetItemText(1, ZT516_COL_SIGNAL).empty();
    }));
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return v->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("zt516_data_view.png");
    ASSERT_FALSE(shot.isNull());
    CReportCtrl &list = *v->Report();
    for (int item = 0; item < 2; ++item) {
        const std::string signal = list.GetItemText(item, ZT516_COL_SIGNAL);
        EXPECT_TRUE(signal == "Bardzo słaby" || signal == "Wystarczający" || signal == "Dobry" ||
                    signal == "Bardzo dobry")
            << signal;
        // A very weak level is drawn on the warning orange.
        QRect level = list.GetSubItemRect(item, ZT516_COL_SIGNAL, 0);
        level = QRect(list.viewport()->mapToGlobal(level.topLeft()), level.size());
        const auto orange = [](QColor c) {
            return c.red() > 230 && c.green() > 140 && c.green() < 190 && c.blue() < 40;
        };
        EXPECT_EQ(vqxc_test::picture_count(shot, level, orange) > 20, signal == "Bardzo słaby")
            << item;
        // The lamp of an answering logger: green pixels in its address cell.
        QRect cell = list.GetSubItemRect(item, ZT516_COL_ADDRESS, 0);
        cell = QRect(list.viewport()->mapToGlobal(cell.topLeft()), cell.size());
        const auto green = [](QColor c) { return c.green() > 140 && c.red() < 60 && c.blue() < 60; };
        EXPECT_GT(vqxc_test::picture_count(shot, cell, green), 10) << item;
    }
    // The column headers and the footer are drawn: dark text pixels in the footer.
    const QRect footer(v->FooterText()->mapToGlobal(QPoint(0, 0)), v->FooterText()->size());
    const auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    EXPECT_GT(vqxc_test::picture_count(shot, footer, dark), 10);
}

} // namespace
