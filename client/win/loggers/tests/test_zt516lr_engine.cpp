// The long-range radio network against a vqxdnt child that polls the long-range base-station
// emulator (tests/peers/radio_base_emu) on a pty with two configured loggers, one named by its
// own memory: the device appears with its class, its data view and its status tree fill from
// the engine's record, a selected logger drives its per-logger commands through the server to
// the emulated logger, and the interface's settings come from the emulated base. A second
// network on a port that does not exist lists its configured loggers, not heard yet. Under
// Xvfb, the data view with its names, routes and signal levels.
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
#include "loggers/loggers_string_ids.h"
#include "loggers/view_zt516lr_data.h"
#include "loggers/view_zt516lr_status.h"
#include "loggers/zt516lr_device.h"
#include "radio/radio_frame.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "../../device/tests/device_engine_fixture.h"
#include "picture_support.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "radio_engine_fixture.h"
#include "vqx_test.h"

namespace {

constexpr uint16_t kZt516LRNamed = 33;   // named "Komora/1", temperature and humidity
constexpr uint16_t kZt516LRUnnamed = 52; // temperature and humidity, no name

// A long-range READ_ALL payload (after the kind byte) with temperature and humidity.
std::vector<uint8_t> zt516lreng_read_all(int16_t t, uint16_t rh)
{
    return radio_engine::read_all_lr(t, rh);
}

// The long-range base station serves for the suite; the engine child starts once it does.
struct zt516lr_peers : radio_engine::station {
    zt516lr_peers()
    {
        base.long_range = true;
        base.nodes[kZt516LRNamed].read_all = zt516lreng_read_all(185, 612);
        std::memcpy(base.nodes[kZt516LRNamed].block.data() + 12, "Komora/1", 8);
        base.nodes[kZt516LRUnnamed].read_all = zt516lreng_read_all(-20, 300);
        start(115200);
    }
    int kinds(int command) { return base.count(radio_command_kind(command, RADIO_FAMILY_ZT529)); }
};

class Zt516LREngine
    : public device_engine_suite<Zt516LREngine, zt516lr_peers, device_engine_doc_ids> {
    using base = device_engine_suite<Zt516LREngine, zt516lr_peers, device_engine_doc_ids>;

public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT529"},
                  {"device/1", "name", "Daleki"},
                  {"device/1", "id", "5"},
                  {"device/1", "path", "serial:" + vqx_test::pty_pair::target(peers_->pair.second())},
                  {"device/1", "address1", "33"},
                  {"device/1", "address7", "52"},
                  {"device/1", "check_period", "1"},
                  {"device/1", "auto_log_read", "0"},
                  // A network whose interface never answers: its loggers as configured.
                  {"device/2", "type", "ZT529"},
                  {"device/2", "name", "Magazyn"},
                  {"device/2", "id", "6"},
                  {"device/2", "path", "serial:/dev/vqx-no-such-port-radio-lr"},
                  {"device/2", "address", "7"},
                  {"device/2", "prev", "3"},
                  {"device/2", "address2", "3"},
                  {"device/2", "address3", "0"}};
        return o;
    }

protected:
    Zt516LREngine() : base("zt516lr-home-")
    {
        area_.resize(1000, 600);
        ids_.docs = &docs_;
        SiteDocumentsSetSites([] { return g_sites; });
        add_template("CViewZT516LRData",
                     [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516LRData(doc); });
        add_template("CViewZT516LRStatus",
                     [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516LRStatus(doc); });
    }
    ~Zt516LREngine() override
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
        release();
    }
    void add_template(const char *view_class, std::function<CViewDeviceData *(CDocDevice &)> make)
    {
        radio_engine::add_view_template(docs_, area_, QString::fromLatin1(view_class), std::move(make));
    }
    CSite *connect()
    {
        CSite *site = base::connect();
        g_sites = {site};
        return site;
    }
    // The network once both loggers answer with their values.
    CDeviceZT516LR *network()
    {
        return working<CDeviceZT516LR>(5, [](CDeviceZT516LR &d) {
            d.Lock();
            const uint8_t *a = d.FindListed(kZt516LRNamed), *b = d.FindListed(kZt516LRUnnamed);
            const bool ready = a != nullptr && b != nullptr && Zt516LRI16(a, ZT529_L_STATE) == 1 &&
                               Zt516LRI16(b, ZT529_L_STATE) == 1 && a[ZT529_L_NAME] != 0;
            d.Unlock();
            return ready;
        });
    }
    template <class View> View *view(const char *view_class)
    {
        vqxw::doc_template *tpl = docs_.find_template(QString::fromLatin1(view_class));
        if (tpl == nullptr || tpl->documents().empty())
            return nullptr;
        return dynamic_cast<View *>(tpl->documents().front()->views().front());
    }
    // Refreshes the view until the condition holds (the poll keeps changing the record).
    bool refresh_until(QWidget *v, const std::function<bool()> &done)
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
};

TEST_F(Zt516LREngine, DeviceAppearsAndItsViewsFill)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516LR *radio = network();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetType(), 99);
    // The default view is the data view, opened once.
    radio->OpenDefaultView();
    radio->OpenDefaultView();
    auto *v = view<CViewZT516LRData>("CViewZT516LRData");
    ASSERT_NE(v, nullptr);
    CReportCtrl &list = *v->Report();
    ASSERT_TRUE(refresh_until(v, [&] {
        return list.GetItemCount() == 2 && v->FindRow(kZt516LRUnnamed) >= 0 &&
               !list.GetItemText(v->FindRow(kZt516LRUnnamed), ZT516LR_COL_RH).empty();
    }));
    const char sep = FormatDecimalSeparator();
    const auto dec = [sep](const char *integer, const char *fraction) {
        return std::string(integer) + sep + fraction;
    };
    EXPECT_EQ(v->FindRow(kZt516LRNamed), 0);
    EXPECT_EQ(list.GetItemText(0, ZT516LR_COL_NAME), "Komora/1");
    EXPECT_EQ(list.GetItemText(0, ZT516LR_COL_ADDRESS), "33");
    EXPECT_EQ(list.GetItemText(0, ZT516LR_COL_T), dec("18", "5"));
    EXPECT_EQ(list.GetItemText(0, ZT516LR_COL_RH), dec("61", "2"));
    EXPECT_EQ(list.GetItemText(1, ZT516LR_COL_NAME), "VU-529 adres 52");
    EXPECT_EQ(list.GetItemText(1, ZT516LR_COL_T), dec("-2", "0"));
    EXPECT_EQ(v->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 33"));
    EXPECT_FALSE(v->FooterText()->text().isEmpty());

    // The status command opens the tree: a group per logger with its values.
    EXPECT_TRUE(radio->IsCommandEnabled(ZT516LR_CMD_STATUS, 0));
    radio->ExecuteCommand(ZT516LR_CMD_STATUS, 0, 0);
    auto *status = view<CViewZT516LRStatus>("CViewZT516LRStatus");
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(refresh_until(status, [&] {
        return status->FindGroup(kZt516LRNamed) != nullptr && status->FindGroup(kZt516LRUnnamed) != nullptr;
    }));
    CDataReportCtrl *rc = status->Report();
    EXPECT_EQ(rc->Name(status->FindGroup(kZt516LRNamed)), QStringLiteral("Komora/1 (wybrany)"));
    report_tree_node *t = status->FindGroup(kZt516LRUnnamed)->firstChild->nextSibling;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rc->Name(t), vqxw::load_string(vqxw::IDS_ZT516LRST_TEMPERATURE) + QLatin1Char(':'));
    EXPECT_EQ(rc->Value(t), QString::fromStdString(dec("-2", "0")) + QString::fromUtf8(u8" °C"));

    // The network whose interface never answers lists its configured loggers.
    auto *store = dynamic_cast<CDeviceZT516LR *>(FindDevice(*site, 6, false));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->CountConfiguredLoggers(), 3);
    store->Lock();
    const uint8_t *seven = store->FindListed(7), *three = store->FindListed(3);
    const bool listed = seven != nullptr && three != nullptr;
    if (listed) {
        EXPECT_EQ(Zt516LRI16(seven, ZT529_L_STATE), 2);
        EXPECT_EQ(store->FormatRoute(seven), QStringLiteral("7<3"));
    }
    store->Unlock();
    EXPECT_TRUE(listed);
}

// A click selects the unnamed logger; its per-logger commands reach the emulated logger
// through the server; the interface's settings are the emulated base's.
TEST_F(Zt516LREngine, SelectedLoggerDrivesItsCommands)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516LR *radio = network();
    ASSERT_NE(radio, nullptr);
    radio->OpenDefaultView();
    auto *v = view<CViewZT516LRData>("CViewZT516LRData");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(refresh_until(v, [&] { return v->Report()->GetItemCount() == 2; }));
    v->OnItemClick(v->FindRow(kZt516LRUnnamed), 0);
    EXPECT_EQ(radio->GetSelectedAddress(), kZt516LRUnnamed);
    EXPECT_EQ(v->SelectionText()->text(), QStringLiteral("Wybrany rejestrator nr 52"));

    vqxw::message_box_script boxes({vqxw::IDYES, vqxw::IDYES});
    const int cleared = peers_->kinds(RADIO_CMD_CLEAR_ALARM);
    EXPECT_TRUE(radio->IsCommandEnabled(ZT516LR_CMD_CLEAR_ERRORS, 0));
    EXPECT_EQ(radio->ExecuteCommand(ZT516LR_CMD_CLEAR_ERRORS, 0, 0), 1);
    EXPECT_GT(peers_->kinds(RADIO_CMD_CLEAR_ALARM), cleared);
    const int clock = peers_->kinds(RADIO_CMD_SET_TIME);
    EXPECT_EQ(radio->ExecuteCommand(ZT516LR_CMD_SET_CLOCK, 0, 0), 1);
    EXPECT_GT(peers_->kinds(RADIO_CMD_SET_TIME), clock);
    EXPECT_TRUE(radio->RefreshSelectedLogger());
    EXPECT_TRUE(radio->RefreshLoggerList());
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("(adres 52)")));

    vqxc_radio_interface_settings_t settings{};
    ASSERT_TRUE(radio->ReadInterfaceSettings(&settings, nullptr));
    EXPECT_EQ(settings.address, 0x0519);
    EXPECT_EQ(settings.channel, 3);
}

class Zt516LRViewPicture : public Zt516LREngine {};

// Under Xvfb: the data view of the long-range network with both loggers answering: the named
// logger's name and the other's default name are drawn, each row's lamp is green, the signal
// column reads a level for each logger on the warning orange when very weak.
TEST_F(Zt516LRViewPicture, DataViewWithNamesAndSignalLevels)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516LR *radio = network();
    ASSERT_NE(radio, nullptr);
    area_.setGeometry(0, 0, 1000, 500);
    area_.show();
    radio->OpenDefaultView();
    auto *v = view<CViewZT516LRData>("CViewZT516LRData");
    ASSERT_NE(v, nullptr);
    v->Frame()->setGeometry(10, 10, 960, 360);
    CReportCtrl &list = *v->Report();
    ASSERT_TRUE(refresh_until(v, [&] {
        return list.GetItemCount() == 2 && !list.GetItemText(1, ZT516LR_COL_SIGNAL).empty();
    }));
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return v->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("zt516lr_data_view.png");
    ASSERT_FALSE(shot.isNull());
    const auto on_screen = [&](int item, int column) {
        QRect r = list.GetSubItemRect(item, column, 0);
        return QRect(list.viewport()->mapToGlobal(r.topLeft()), r.size());
    };
    const auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    const auto green = [](QColor c) { return c.green() > 140 && c.red() < 60 && c.blue() < 60; };
    const auto orange = [](QColor c) {
        return c.red() > 230 && c.green() > 140 && c.green() < 190 && c.blue() < 40;
    };
    for (int item = 0; item < 2; ++item) {
        // The name column: the lamp of an answering logger and the name's text.
        EXPECT_GT(vqxc_test::picture_count(shot, on_screen(item, ZT516LR_COL_NAME), green), 10) << item;
        EXPECT_GT(vqxc_test::picture_count(shot, on_screen(item, ZT516LR_COL_NAME), dark), 10) << item;
        const std::string signal = list.GetItemText(item, ZT516LR_COL_SIGNAL);
        EXPECT_EQ(vqxc_test::picture_count(shot, on_screen(item, ZT516LR_COL_SIGNAL), orange) > 20,
                  signal == "Bardzo słaby")
            << item << " " << signal;
        EXPECT_GT(vqxc_test::picture_count(shot, on_screen(item, ZT516LR_COL_ADDRESS), dark), 3) << item;
    }
    const QRect footer(v->FooterText()->mapToGlobal(QPoint(0, 0)), v->FooterText()->size());
    EXPECT_GT(vqxc_test::picture_count(shot, footer, dark), 10);
}

} // namespace
