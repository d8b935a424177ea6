// The radio network's dialogs against a vqxdnt child that polls the base-station emulator
// (tests/peers/radio_base_emu) on a pty with two loggers: the transmit powers, the simulator
// order and the minute counter reach the network through the engine's ZT516 class, and the
// voltage scaling's unchanged block goes back without a write to the logger; the interface channel dialog shows the emulator's channel and moves the
// interface; the network's channel change moves the loggers and then the interface; and the
// data view's double click opens the extended-data window, fed from the engine's record.
// (The interface information, function 25, is tested on the scripted seam: the engine's layout
// of it is not settled.)
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "loggers/view_zt516_data.h"
#include "loggers/zt516_channel_dialogs.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_ext_data_dialog.h"
#include "loggers/zt516_voltage_dialog.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "../../device/tests/device_engine_fixture.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "radio_engine_fixture.h"
#include "vqx_test.h"
#include "zt516_test_support.h"

namespace {

// These two addresses key the emulator's nodes here and are repeated as text in the address1 and
// address2 rows of options(). Change both places together, along with the "33" expected in the
// dialog title and in the extended-data window.
constexpr uint16_t kZt516dFirst = 33;
constexpr uint16_t kZt516dSecond = 52;

// Values are in tenths: 215 ends up on screen as 21.5 °C and 456 as 45.6 %. The temperature is
// signed, so -35 stands for -3.5 °C. The firmware number given here has to agree with the firmware
// field that the station sets on each node.
std::vector<uint8_t> zt516deng_read_all(int16_t t, uint16_t rh)
{
    return radio_engine::read_all(t, rh, 115); // firmware 1.15: the simulator is there
}

// The whole emulated network is described in the constructor and start() comes last, so the nodes
// are filled in without taking base.m. Once it is started, tests read the emulator through
// emulator(), which does lock.
struct zt516d_peers : radio_engine::station {
    zt516d_peers()
    {
        base.long_range = false;
        base.nodes[kZt516dFirst].flags = 0x20;
        base.nodes[kZt516dFirst].firmware = 115;
        base.nodes[kZt516dFirst].read_all = zt516deng_read_all(215, 456);
        base.nodes[kZt516dSecond].firmware = 115;
        // The second logger's readings differ from the first one's, so a window fed from the wrong
        // logger could not show the 21.5 °C that the last test waits for.
        base.nodes[kZt516dSecond].read_all = zt516deng_read_all(-35, 0);
        // Each of the 16 channels gets its own level, from 20 on channel 0 to 35 on channel 15.
        // The channel dialog test needs at least channel 0 to have one.
        for (int c = 0; c < 16; ++c)
            base.noise[c] = uint8_t(20 + c);
        start(19200);
    }
};

class Zt516DialogsEngine
    : public device_engine_suite<Zt516DialogsEngine, zt516d_peers, device_engine_doc_ids> {
    using base = device_engine_suite<Zt516DialogsEngine, zt516d_peers, device_engine_doc_ids>;

public:
    // Being static, this can use only static state, and it dereferences peers_, so the station
    // must exist before the options are built: the device path is the second end of its pty pair.
    // The id 5 is the one network() asks for, and the name "Radio" appears in the dialog title.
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
                  {"device/1", "auto_log_read", "0"}};
        return o;
    }

protected:
    Zt516DialogsEngine() : base("zt516-dialogs-home-")
    {
        area_.resize(900, 600);
        ids_.docs = &docs_;
        // The callback captures nothing and reads the static g_sites at each call, returning a
        // copy. It therefore gives an empty list until connect() has stored the site.
        SiteDocumentsSetSites([] { return g_sites; });
        // Without this template OpenDefaultView() would have no registered view to open in this
        // fixture. The returned pointer is kept so that a test can reach the documents created
        // from it.
        template_ = radio_engine::add_view_template(
            docs_, area_, QStringLiteral("CViewZT516Data"),
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516Data(doc); });
    }
    // The order matters. Documents close first, while the devices they show still exist; then the
    // site list and its callback go. release() is called in the body because area_ and docs_, to
    // which ids_ points, are destroyed right after it and before the base class.
    ~Zt516DialogsEngine() override
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
        release();
    }
    // Hides the base version in order to publish the site through g_sites. Tests should call this
    // one, or the site callback would keep returning an empty list.
    CSite *connect()
    {
        CSite *site = base::connect();
        g_sites = {site};
        return site;
    }
    // Waits on the condition that both loggers answer, not just the interface, so that tests can
    // address either of them. The result can be null, which is why each test asserts on it before
    // use.
    CDeviceZT516 *network()
    {
        return working<CDeviceZT516>(5, [](CDeviceZT516 &d) {
            return radio_engine::zt516_both_answer(d, kZt516dFirst, kZt516dSecond);
        });
    }
    // Runs the reader under the emulator's mutex and hands back its result, so return a value and
    // not a reference into the base. The mutex is not recursive: calling emulator() again from
    // inside the reader would deadlock. T cannot be deduced from a lambda, hence the explicit
    // emulator<int>.
    template <class T> T emulator(const std::function<T(radio_base_emu::base &)> &read)
    {
        std::lock_guard<std::mutex> g(peers_->base.m);
        return read(peers_->base);
    }

    static inline std::vector<CSite *> g_sites;
    zt516_test::registered_dialogs dialogs_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    vqxw::doc_template *template_ = nullptr;
};

TEST_F(Zt516DialogsEngine, PowersSimulatorClockAndScalingReachTheNetwork)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    // The logger commands below act on the selected logger, and the checks look at this same node.
    ASSERT_TRUE(radio->SelectLogger(kZt516dFirst, true, false));
    // Lives for the whole test, so the final check covers message boxes from every dialog run
    // above it.
    vqxw::message_box_script boxes;

    // The logger's power: +7 dBm.
    ASSERT_TRUE(radio->IsCommandEnabled(ZT516_CMD_POWER, 0));
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().check(2380, true).press(vqxw::IDOK)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_POWER, 0, 0), 1);
    }
    EXPECT_NE(emulator<int>([](radio_base_emu::base &b) { return b.nodes[kZt516dFirst].power; }), 0);

    // The interface's power: read from the interface, -5 dBm written.
    const int before = emulator<int>([](radio_base_emu::base &b) { return b.power; });
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(2377, true)
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_INTERFACE_POWER, 0, 0), 1);
    }
    EXPECT_NE(emulator<int>([](radio_base_emu::base &b) { return b.power; }), before);

    // The minute counter: a number from the logger's clock.
    QString counter;
    {
        // The text is copied while the dialog is open, because the control belongs to the dialog
        // and may be gone once the command returns.
        vqxw::dialog_script script{vqxw::dialog_script::run().look(
            [&](vqxw::dialog &d) { counter = d.Control<QLineEdit>(2356)->text(); })};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_CLOCK_COUNTER, 0, 0), 1);
    }
    bool number = false;
    // toInt() also reports failure for an empty string, so a counter that was never filled in
    // fails the check too.
    counter.toInt(&number);
    EXPECT_TRUE(number) << counter.toStdString();

    // The simulator's order goes to the logger.
    const int orders = emulator<int>([](radio_base_emu::base &b) { return b.kinds[2]; });
    ASSERT_TRUE(radio->IsCommandEnabled(ZT516_CMD_SIMULATOR, 0));
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(2403, true)
                                       .fill(3520, QStringLiteral("20"))
                                       .fill(3521, QStringLiteral("50"))
                                       .fill(3522, QStringLiteral("30"))
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_SIMULATOR, 0, 0), 1);
    }
    EXPECT_GT(emulator<int>([](radio_base_emu::base &b) { return b.kinds[2]; }), orders);

    // The voltage scaling's read and write of the settings block: switched off on a temperature
    // logger, its settings go back as they were read, which the engine knows and does not send
    // on (the logger's block is not written).
    const int writes = emulator<int>([](radio_base_emu::base &b) { return b.nodes[kZt516dFirst].block_writes; });
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().check(2389, false).press(vqxw::IDOK)};
        // The result is 1 even though nothing is sent, so only the unchanged block_writes count
        // shows that the write was left out.
        EXPECT_EQ(Zt516RunVoltageSettings(*radio), 1);
    }
    EXPECT_EQ(emulator<int>([](radio_base_emu::base &b) { return b.nodes[kZt516dFirst].block_writes; }), writes);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

TEST_F(Zt516DialogsEngine, ChannelDialogsMoveTheInterfaceThenTheWholeNetwork)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(radio->SelectLogger(kZt516dFirst, true, false));
    vqxw::message_box_script boxes;
    // Returns the channel text of the row flagged as current, or an empty string if no row is
    // flagged. Should several be flagged, the last one wins.
    const auto marked = [](vqxw::dialog &d) {
        auto *list = d.Control<QTreeWidget>(2354);
        QString m;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, kZt516CurrentChannelRole).toBool())
                m = list->topLevelItem(i)->text(0);
        return m;
    };
    // Uses the channel number as the row index, which relies on the list holding the channels in
    // order from 0.
    const auto choose = [](vqxw::dialog &d, int channel) {
        auto *list = d.Control<QTreeWidget>(2354);
        list->setCurrentItem(list->topLevelItem(channel));
    };
    QString first_mark, moved_mark, level;
    {
        // The second look sits between button 2342 and OK, so the mark has to move on 2342 itself,
        // while the dialog is still open.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           first_mark = marked(d);
                                           level = d.Control<QTreeWidget>(2354)->topLevelItem(0)->text(1);
                                           choose(d, 5);
                                       })
                                       .press(2342)
                                       .look([&](vqxw::dialog &d) { moved_mark = marked(d); })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_INTERFACE_CHANNEL, 0, 0), 1);
    }
    EXPECT_EQ(first_mark, QStringLiteral("3"));
    // The text means "no data". Row 0 must show a level instead, which proves that the emulator's
    // noise values reached the list.
    EXPECT_NE(level, QStringLiteral("brak danych"));
    EXPECT_EQ(moved_mark, QStringLiteral("5"));
    EXPECT_EQ(emulator<int>([](radio_base_emu::base &b) { return b.channel; }), 5);

    // The whole network to channel 3: both loggers told, then the interface.
    ASSERT_TRUE(radio->IsCommandEnabled(ZT516_CMD_NOISE, 0));
    QString title;
    {
        // The interface is on channel 5 at this point, so ending on 3 is a real move for it.
        // moved_mark still holds "5" from the first dialog, so a stale value cannot pass either.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           title = d.windowTitle();
                                           choose(d, 3);
                                       })
                                       .press(2342)
                                       .look([&](vqxw::dialog &d) { moved_mark = marked(d); })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_NOISE, 0, 0), 1);
    }
    // The title names only the selected logger, 33, although the change goes to both, as the node
    // checks below confirm.
    EXPECT_EQ(title, QStringLiteral("Radio adres 33 - Zmiana kanału rejestratorów"));
    EXPECT_EQ(moved_mark, QStringLiteral("3"));
    EXPECT_EQ(emulator<int>([](radio_base_emu::base &b) { return b.channel; }), 3);
    EXPECT_EQ(emulator<int>([](radio_base_emu::base &b) { return b.nodes[kZt516dFirst].channel; }), 3);
    EXPECT_EQ(emulator<int>([](radio_base_emu::base &b) { return b.nodes[kZt516dSecond].channel; }), 3);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

TEST_F(Zt516DialogsEngine, DoubleClickOpensTheExtendedDataWindowFedByTheRecord)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    radio->OpenDefaultView();
    ASSERT_EQ(template_->documents().size(), 1u);
    auto *v = dynamic_cast<CViewZT516Data *>(template_->documents().front()->views().front());
    ASSERT_NE(v, nullptr);
    // Each attempt sends the view a data-changed message and pumps Qt events before testing the
    // condition, since no event loop runs in the test. It gives up after 60 seconds.
    const auto refresh_until = [&](const std::function<bool()> &done) {
        return vqx_test::wait_until(
            [&] {
                vqxw::send_message(v, vqxw::WM_DATA_CHANGED);
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::seconds(60));
    };
    ASSERT_TRUE(refresh_until([&] { return v->Report()->GetItemCount() == 2; }));
    // The order of the rows is not assumed. With exactly two rows, if row 0 is not logger 33 then
    // row 1 is.
    int row = v->ItemAddress(0) == kZt516dFirst ? 0 : 1;
    v->OnItemClick(row, true);
    ASSERT_TRUE(v->ExtWindowOpen());
    auto *window = v->findChild<CDialogZT516DataExt *>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The separator comes from the formatter, so the expected text follows its setting: 215
    // becomes "21,5 °C" with a comma and "21.5 °C" with a point.
    const char sep = FormatDecimalSeparator();
    const std::string t = std::string("21") + sep + "5 °C";
    // Only the temperature is waited for. The address and humidity are read straight afterwards,
    // so they must be filled in by the same time.
    ASSERT_TRUE(refresh_until([&] { return window->Cell(ZT516_EXT_T)->State().Text() == t; }));
    EXPECT_EQ(window->Cell(ZT516_EXT_ADDRESS)->State().Text(), "33");
    EXPECT_EQ(window->Cell(ZT516_EXT_RH)->State().Text(), std::string("45") + sep + "6 %");
    window->findChild<QPushButton *>(QStringLiteral("id1"))->click();
    // Closing may need events to be processed, so it is polled through the view. The window
    // pointer is not used after the click, as the dialog may already be destroyed.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return !v->ExtWindowOpen();
    }));
}

} // namespace
