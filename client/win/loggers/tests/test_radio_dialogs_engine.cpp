// The radio network's dialogs against a vqxdnt child that polls the base-station emulator
// (tests/peers/radio_base_emu) on a pty with two loggers, through the engine's ZT516 class: a
// configuration written through the dialog reaches the emulated logger and the next read shows
// it, the log settings start the logger's logging, the broadcast search lists the loggers that
// answer, and the finder shows a logger that answers on the interface's channel. A long-range
// network on a ZT-531 emulator (the engine's ZT529 class, seen through a generic device while
// its own class is not in the program) takes a name written through its dialog, lists its
// loggers in the search and shows them on the interface's channel.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "loggers/radio_broadcast_dialog.h"
#include "loggers/radio_dialog_support.h"
#include "loggers/radio_finder_dialog.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_log_settings_dialog.h"
#include "loggers/zt516_settings_dialog.h"
#include "loggers/zt529_dialogs.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "../../device/tests/device_engine_fixture.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "radio_engine_fixture.h"
#include "vqx_test.h"

namespace {

// These addresses, and the two long-range ones below, stand again as text in options(); the
// emulator and the site rows must agree, or the engine would poll loggers that no node answers
// for.
constexpr uint16_t kRdeFirst = 21;  // temperature and humidity
constexpr uint16_t kRdeSecond = 44; // temperature only

std::vector<uint8_t> rde_read_all(int16_t t, uint16_t rh)
{
    return radio_engine::read_all(t, rh, 105); // firmware 1.05
}

constexpr uint16_t kRdeFar = 61;
constexpr uint16_t kRdeNear = 62;

// A READ_ALL payload of a long-range node with humidity.
std::vector<uint8_t> rde_read_all_lr(int16_t t, uint16_t rh)
{
    return radio_engine::read_all_lr(t, rh);
}

// The broadcast search run once, the addresses it lists read into rows, then closed.
vqxw::dialog_script::run rde_search_rows(QStringList &rows)
{
    // The steps run in order: the look reads the list after the search that the refresh button
    // starts has ended. rows is held by reference and appended to, so it must be empty at the
    // start and outlive the dialog. Column 0 holds the addresses. Both broadcast dialogs use the
    // same control numbers, so one script serves the ZT516 and the long-range search.
    return vqxw::dialog_script::run()
        .press(CDialogZT516Broadcast::IDC_REFRESH)
        .look([&rows](vqxw::dialog &d) {
            auto *list = d.Control<QTableWidget>(2807u);
            for (int r = 0; r < list->rowCount(); ++r)
                rows << list->item(r, 0)->text();
        })
        .press(vqxw::IDOK);
}

// The ZT516 network's base station and, in far, the long-range network's.
struct rde_peers : radio_engine::station {
    // The nodes are filled before start(); once the stations run, the tests reach a base through
    // its mutex, as in emulated().
    rde_peers()
    {
        far.base.long_range = true;
        far.base.nodes[kRdeFar].read_all = rde_read_all_lr(185, 612);
        // The node's name sits at byte 12 of its block, here written without a terminator. The
        // engine takes it from there: the long-range test waits for this text before it goes on.
        std::memcpy(far.base.nodes[kRdeFar].block.data() + 12, "Komora", 6);
        far.base.nodes[kRdeNear].read_all = rde_read_all_lr(-20, 300);
        far.start(115200);
        base.long_range = false;
        base.nodes[kRdeFirst].flags = 0x20; // a humidity sensor
        base.nodes[kRdeFirst].read_all = rde_read_all(198, 512);
        base.nodes[kRdeSecond].read_all = rde_read_all(41, 0);
        start(19200);
    }
    radio_engine::station far;
};

class RadioDialogsEngine : public device_engine_suite<RadioDialogsEngine, rde_peers, device_engine_doc_ids> {
    using base = device_engine_suite<RadioDialogsEngine, rde_peers, device_engine_doc_ids>;

public:
    // Needs peers_ in place, since each device's path is the second end of that station's pty. The
    // ids 5 and 6 are what the tests pass to working() to find the devices.
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT516"},
                  {"device/1", "name", "Radio"},
                  {"device/1", "id", "5"},
                  {"device/1", "path", "serial:" + vqx_test::pty_pair::target(peers_->pair.second())},
                  {"device/1", "address1", "21"},
                  {"device/1", "address2", "44"},
                  {"device/1", "check_period", "1"},
                  {"device/1", "auto_log_read", "0"},
                  {"device/2", "type", "ZT529"},
                  {"device/2", "name", "Daleki"},
                  {"device/2", "id", "6"},
                  {"device/2", "path", "serial:" + vqx_test::pty_pair::target(peers_->far.pair.second())},
                  {"device/2", "address1", "61"},
                  {"device/2", "address2", "62"},
                  {"device/2", "check_period", "1"},
                  {"device/2", "auto_log_read", "0"}};
        return o;
    }

protected:
    // The openers as the program sets them; those before are given back.
    RadioDialogsEngine() : base("radio-dialogs-home-"), before_(Zt516Dialogs())
    {
        // before_ has taken its copy of the openers in the initialiser list, before this call
        // replaces them; the destructor hands that copy back.
        LoggersRegisterRadioSearchDialogs();
    }
    ~RadioDialogsEngine() override
    {
        release();
        Zt516SetDialogs(before_);
    }
    CDeviceZT516 *network()
    {
        // The device counts as working once both loggers have answered, so a test can select
        // either at once. The tests check the result for null before they use it.
        return working<CDeviceZT516>(5, [](CDeviceZT516 &d) {
            return radio_engine::zt516_both_answer(d, kRdeFirst, kRdeSecond);
        });
    }
    const zt516_dialogs_t before_;
    // The long-range network's entries; the device lock held.
    static std::vector<const uint8_t *> far_loggers(CDeviceGeneric &d)
    {
        // Gives pointers into the library's record, not copies: they are good while the caller
        // keeps the device lock and no longer. Without a record the result is empty.
        std::vector<const uint8_t *> out;
        vqxc::device *library = d.LibraryDevice();
        // The generic device hands over an untyped record. Its size is compared with the ZT529
        // layout before the cast, so that a record of another size isn't read as a list of
        // long-range loggers.
        if (library == nullptr || library->record() == nullptr ||
            library->record_size() != sizeof(vqxc_zt529_data_t))
            return out;
        auto *record = static_cast<vqxc_zt529_data_t *>(library->record());
        for (list_node_t *n = list_first(&record->loggers); n != nullptr;
             n = list_node_next(&record->loggers, n))
            out.push_back(static_cast<const vqxc_zt529_logger_t *>(list_node_data(&record->loggers, n))->bytes);
        return out;
    }
    // Takes the device lock itself and returns a copy of the name, which stays good after Unlock.
    // An address that isn't in the list, or an entry not marked valid, gives an empty string.
    // strnlen stops at ZT529_L_NAME_SIZE, because a name that fills its field has no room for a
    // terminator.
    static QString far_name(CDeviceGeneric &d, uint16_t address)
    {
        QString name;
        d.Lock();
        for (const uint8_t *l : far_loggers(d))
            if (qFromLittleEndian<uint16_t>(l + ZT529_L_ADDRESS) == address && l[ZT529_L_VALID] != 0)
                name = QString::fromUtf8(reinterpret_cast<const char *>(l + ZT529_L_NAME),
                                         qsizetype(strnlen(reinterpret_cast<const char *>(l + ZT529_L_NAME),
                                                           ZT529_L_NAME_SIZE)));
        d.Unlock();
        return name;
    }
    // Runs f with the base's mutex held, as the running emulator works on the same nodes. The
    // plain auto return drops references, so a value comes back as a copy made under the lock.
    template <class F> auto emulated(F f)
    {
        std::lock_guard<std::mutex> hold(peers_->base.m);
        return f(peers_->base);
    }
    template <class F> auto emulated_far(F f)
    {
        std::lock_guard<std::mutex> hold(peers_->far.base.m);
        return f(peers_->far.base);
    }
};

TEST_F(RadioDialogsEngine, ConfigurationReachesTheLoggerAndComesBack)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(radio->SelectLogger(kRdeFirst, true, false));
    // The count so far; the save is then shown by an increase, which leaves open how many block
    // writes it takes.
    const int writes = emulated([](radio_base_emu::base &b) { return b.nodes[kRdeFirst].block_writes; });
    vqxw::message_box_script boxes;
    {
        // Decimal commas, as an operator may type them. The script ends with this block, before
        // the second one for the same dialog is made.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(1820u, QStringLiteral("-5,5"))
                                       .fill(1821u, QStringLiteral("31"))
                                       .fill(1822u, QStringLiteral("20"))
                                       .fill(1823u, QStringLiteral("80,5"))
                                       .fill(1824u, QStringLiteral("45"))
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 0);
    }
    EXPECT_GT(emulated([](radio_base_emu::base &b) { return b.nodes[kRdeFirst].block_writes; }), writes);
    // The next read shows what was written.
    QString min, max, rh_max, period;
    vqxw::dialog_script again{vqxw::dialog_script::run()
                                  .look([&](vqxw::dialog &d) {
                                      min = d.Control<QLineEdit>(1820u)->text();
                                      max = d.Control<QLineEdit>(1821u)->text();
                                      rh_max = d.Control<QLineEdit>(1823u)->text();
                                      period = d.Control<QLineEdit>(1824u)->text();
                                  })
                                  .press(vqxw::IDCANCEL)};
    EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), 0);
    ASSERT_EQ(again.dialogs().size(), 1u);
    // The separator is brought to a point, so the check holds for either decimal sign. One decimal
    // is expected: the typed 31 comes back as 31.0. The period is a whole number and is compared
    // as it stands.
    EXPECT_EQ(min.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("-5.5"));
    EXPECT_EQ(max.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("31.0"));
    EXPECT_EQ(rh_max.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("80.5"));
    EXPECT_EQ(period, QStringLiteral("45"));
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

TEST_F(RadioDialogsEngine, LogSettingsStartTheLoggersLogging)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(radio->SelectLogger(kRdeSecond, true, false));
    // Switched off first, so that the true at the end can't be left from before the dialog.
    emulated([](radio_base_emu::base &b) { return b.nodes[kRdeSecond].logging = false; });
    // The emulated logger's clock may be off: its question answered No.
    vqxw::message_box_script boxes({vqxw::IDNO});
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .check(2403u, true)
                                   .fill(1364u, QStringLiteral("10"))
                                   .press(vqxw::IDOK)};
    // Unlike the other tests, this one doesn't ask for an empty box list, as the clock question
    // may come or not; the boxes' texts only go into the failure message.
    EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_LOG_SETTINGS, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_TRUE(emulated([](radio_base_emu::base &b) { return b.nodes[kRdeSecond].logging; }));
}

TEST_F(RadioDialogsEngine, SearchListsTheLoggersAndTheFinderTheirChannel)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516 *radio = network();
    ASSERT_NE(radio, nullptr);
    vqxw::message_box_script boxes;
    QStringList rows;
    {
        vqxw::dialog_script script{rde_search_rows(rows)};
        EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_BROADCAST, 0, 0), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
    }
    // Repeated answers would stand as rows of their own, so equality also means that each logger
    // was listed once.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("21"), QStringLiteral("44")})) << device_test::boxes(boxes);

    ASSERT_TRUE(radio->SelectLogger(kRdeFirst, true, false));
    QString logger, interface;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       logger = d.Control<QLineEdit>(2355u)->text();
                                       interface = d.Control<QLineEdit>(2356u)->text();
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(radio->ExecuteCommand(ZT516_CMD_FINDER, 0, 0), 1);
    // The channel is asked of the emulator, not written into the test. The second comparison ties
    // the logger's field to the interface's: a logger that answers there shows the same channel.
    const int channel = emulated([](radio_base_emu::base &b) { return int(b.channel); });
    EXPECT_EQ(interface, QString::number(channel));
    EXPECT_EQ(logger, interface);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

TEST_F(RadioDialogsEngine, LongRangeNameSearchAndFinderReachTheNetwork)
{
    ASSERT_TRUE(peers_->far.ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *far = working<CDeviceGeneric>(6, [](CDeviceGeneric &d) {
        // Waits for the name and not just for the device: it appears once the node's block has
        // been read and its entry is marked valid.
        return far_name(d, kRdeFar) == QStringLiteral("Komora");
    });
    ASSERT_NE(far, nullptr);
    zt529_network_t network;
    // The dialog sees the network through these three members. loggers gives pointers into the
    // record, so it has to be called with the device lock held.
    network.device = far;
    network.selected = [] { return kRdeFar; };
    network.loggers = [far] { return far_loggers(*far); };
    vqxw::message_box_script boxes;
    {
        QString shown;
        // The look stands before the fill, or it would read back the new name instead of the one
        // the dialog showed.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) { shown = d.Control<QLineEdit>(1861u)->text(); })
                                       .fill(1861u, QStringLiteral("Chłodnia 2"))
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(Zt529RunName(network), 1) << device_test::boxes(boxes);
        EXPECT_EQ(shown, QStringLiteral("Komora"));
    }
    // The next check reads the name back from the logger.
    EXPECT_TRUE(vqx_test::wait_until([&] { return far_name(*far, kRdeFar) == QStringLiteral("Chłodnia 2"); },
                                     std::chrono::seconds(60)))
        << far_name(*far, kRdeFar).toStdString();

    QStringList rows;
    {
        CDialogZT516LRBroadcast dialog(*far, [site] { return site->IsConnected(); });
        vqxw::dialog_script script{rde_search_rows(rows)};
        dialog.DoModal();
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("61"), QStringLiteral("62")})) << device_test::boxes(boxes);

    QString logger, interface;
    {
        // The state function locks the device for the time it reads the record and gives back a
        // copied number. It returns an empty optional if the node isn't in the list.
        CDialogZT516LRFinder dialog(*far, kRdeNear, [site] { return site->IsConnected(); }, [far] {
            std::optional<int> state;
            far->Lock();
            for (const uint8_t *l : far_loggers(*far))
                if (qFromLittleEndian<uint16_t>(l + ZT529_L_ADDRESS) == kRdeNear)
                    state = qFromLittleEndian<int16_t>(l + ZT529_L_STATE);
            far->Unlock();
            return state;
        });
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           logger = d.Control<QLineEdit>(2355u)->text();
                                           interface = d.Control<QLineEdit>(2356u)->text();
                                       })
                                       .press(vqxw::IDOK)};
        dialog.DoModal();
    }
    const int channel = emulated_far([](radio_base_emu::base &b) { return int(b.channel); });
    EXPECT_EQ(interface, QString::number(channel));
    EXPECT_EQ(logger, interface);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

} // namespace
