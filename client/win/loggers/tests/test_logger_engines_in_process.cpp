// The logger classes on the engine loaded into the test program ("local_internal:"), each with
// the emulator its engine-child test uses: the ZT514 GSM loggers, the ZT516 radio network's
// base station, the ZT522 logger and the ZT424 module, the DEPOT-LOGGER and the CARGO-LOGGER,
// the ZT527 Wi-Fi logger system and the ZT516LR long-range radio network.
// Each device appears with its class and its view (or its record, for the module) fills from
// the engine's record.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "channels.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/depot_logger_device.h"
#include "loggers/view_cargo_shipments.h"
#include "loggers/view_depot_logger_data.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/view_zt514_list.h"
#include "loggers/view_zt516_data.h"
#include "loggers/view_zt516lr_data.h"
#include "loggers/view_zt522_data.h"
#include "loggers/zt514_device.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516lr_device.h"
#include "loggers/zt522_device.h"
#include "loggers/zt527_device.h"
#include "loggers/ztdm9_device.h"
#include "ui/message.h"
#include "device/tests/device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "peers.h"
#include "pty_pair.h"
#include "radio_base_emu.h"
#include "radio_engine_fixture.h"
#include "vqx_test.h"
#include "zt522_emu.h"
#pragma push_macro("slots")
#undef slots
#include "ztdm9_emu.h"
#pragma pop_macro("slots")

namespace {

// One free loopback UDP port for a device, taken before the engine starts.
struct lip_port {
    // SOCK_DGRAM asks for a UDP port. The number is drawn when the struct is built, so it is fixed
    // before options() formats it into the engine's target, and the test later sends the logger
    // program to the same number.
    uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
};

// ---- ZT514 ----

class Zt514EngineInProcess : public logger_engine_in_process<Zt514EngineInProcess, lip_port> {
public:
    static vqxc_test::server_options options(const lip_port *peers)
    {
        return logger_engine_options({{"ZT514", "Stacje", "udps:127.0.0.1/" + std::to_string(peers->port)}});
    }

protected:
    // The view name given here has to match the one the test passes to opened<>(), since the
    // window is looked up by that text.
    Zt514EngineInProcess() : logger_engine_in_process("zt514-inproc-", 1200, 600, {"CViewZT514Data"})
    {
        LoggersRegisterZT514Views(windows_.docs_, [this] { return &windows_.area_; });
    }
};

// The order matters: the device must be working before the logger program sends, and both loggers
// must be in the snapshot before the view opens, because the rows are then read once with no
// further waiting.
TEST_F(Zt514EngineInProcess, LoggersFillTheList)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT514 *device = working<CDeviceZT514>(5);
    ASSERT_NE(device, nullptr);
    // UDP keeps nothing for a port with no listener, so the program runs after the device is up.
    // Its output is kept to explain a failed wait below.
    const std::string output = logger_engine_run(
        {vqx_test::peer_program("zt_logger"), "--model", "514", "--udp", "127.0.0.1:" + std::to_string(peers_->port),
         "--logger", "41", "--logger", "42", "--pages", "1", "--awake", "1", "--start", "1790000000"});
    // Each poll takes a fresh snapshot and succeeds when there are exactly two loggers, both valid
    // and both in state 2. With one logger still missing, or present but not yet in that state,
    // the wait goes on.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        CDeviceZT514::snapshot_t snap;
        if (!device->Snapshot(&snap) || snap.loggers.size() != 2)
            return false;
        for (const auto &l : snap.loggers)
            if (l.valid == 0 || l.state != 2)
                return false;
        return true;
    })) << output;

    device->ExecuteCommand(ZT514_CMD_DATA, 0, 0);
    auto *view = windows_.opened<CViewZT514Data>("CViewZT514Data");
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetItemCount(), 2);
    // Row order is part of the check: row 0 must be logger 41 and row 1 logger 42. The third
    // column is searched for the temperature instead of compared whole, so other text in that cell
    // does not matter.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.GetItemText(i, 0), "Logger " + std::to_string(41 + i));
        EXPECT_EQ(list.GetItemText(i, 1), "ZT-514 nr " + std::to_string(41 + i));
        EXPECT_NE(list.GetItemText(i, 2).find("T: 21.5"), std::string::npos) << list.GetItemText(i, 2);
    }
}

// ---- ZT516 ----

constexpr uint16_t kLipRadioFirst = 33;  // temperature and humidity
// Both addresses are repeated as text in address1 and address2 of the options. Change them
// together, or the engine is configured for addresses other than those the emulated base was
// filled with.
constexpr uint16_t kLipRadioSecond = 52; // temperature only

// A READ_ALL payload (after the kind byte) of a temperature node.
std::vector<uint8_t> lip_read_all(int16_t t, uint16_t rh)
{
    // The payload is 36 zero bytes with a few fields set on top, so whatever is not written below
    // reads as 0.
    std::vector<uint8_t> p(36, 0);
    p[0] = 1;   // a temperature node
    p[1] = 105; // firmware 1.05
    // Tenths of a degree, low byte first. The cast to unsigned before the shift keeps the two's
    // complement bits: -35 becomes 65501, or 0xFFDD, stored as DD FF, while 215 is stored as D7
    // 00.
    p[4] = uint8_t(t), p[5] = uint8_t(uint16_t(t) >> 8);
    // Humidity is in tenths of a percent in the same byte order: 456 is 0x01C8, stored as C8 01,
    // and appears as 45.6 in the view.
    p[6] = uint8_t(rh), p[7] = uint8_t(rh >> 8);
    return p;
}

// The base station on one end of a pty pair, the engine's device on the other.
struct lip_radio {
    // The nodes are filled in before the server is given the base and started, so the first
    // request from the engine already finds both of them.
    lip_radio()
    {
        base.long_range = false;
        base.nodes[kLipRadioFirst].flags = 0x20; // a humidity sensor
        base.nodes[kLipRadioFirst].read_all = lip_read_all(215, 456);
        base.nodes[kLipRadioSecond].read_all = lip_read_all(-35, 0);
        server = std::make_unique<radio_base_emu::server>(base);
        // The left side is tested first, so the server is not started on a pair that failed to
        // open. ok is true only if the pair opened and start_rtu returned 0; the test asserts it
        // before connecting.
        ok = pair.ok() && server->start_rtu(vqx_test::pty_pair::target(pair.first()), 19200, 'E') == 0;
    }
    // Members are destroyed in reverse order, so the server goes before the base it was built from
    // and the pty pair it serves. Keep server declared after both.
    vqx_test::pty_pair pair;
    radio_base_emu::base base;
    std::unique_ptr<radio_base_emu::server> server;
    bool ok = false;
};

class Zt516EngineInProcess : public logger_engine_in_process<Zt516EngineInProcess, lip_radio> {
public:
    static vqxc_test::server_options options(const lip_radio *peers)
    {
        // The engine gets the second end of the pair because the emulator serves the first. If the
        // pair did not open, a placeholder path still gives a well-formed target, and the test
        // then stops at its check of ok.
        return logger_engine_options({{"ZT516", "Radio",
                                       "serial:" + (peers->pair.ok() ? vqx_test::pty_pair::target(peers->pair.second())
                                                                     : std::string("/dev/vqx-none")),
                                       {{"address1", "33"}, {"address2", "52"}, {"check_period", "1"},
                                        {"auto_log_read", "0"}}}});
    }

protected:
    Zt516EngineInProcess() : logger_engine_in_process("zt516-inproc-", 900, 600, {"CViewZT516Data"})
    {
        // The template found is dereferenced at once, so its name must already be known to docs_.
        // The base constructor, which receives the same name, has finished by this point.
        DeviceViewSetTemplate(*windows_.docs_.find_template(QStringLiteral("CViewZT516Data")),
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516Data(doc); },
                              [this] { return &windows_.area_; });
    }
    // Finds a row by node address with a linear scan, so the tests do not depend on the order of
    // the list. Returns -1 while the address is not listed, which callers must check before
    // reading a cell.
    static int row(CViewZT516Data *v, int address)
    {
        for (int i = 0; i < v->Report()->GetItemCount(); ++i)
            if (v->ItemAddress(i) == address)
                return i;
        return -1;
    }
};

TEST_F(Zt516EngineInProcess, NetworkFillsItsView)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    // FindLogger returns pointers into the device's own data, so both the lookup and the state
    // reads happen under the lock. Only the bool leaves the locked section. Both nodes have to
    // reach state 1.
    CDeviceZT516 *radio = working<CDeviceZT516>(5, [](CDeviceZT516 &d) {
        d.Lock();
        const uint8_t *a = d.FindLogger(kLipRadioFirst), *b = d.FindLogger(kLipRadioSecond);
        const bool ready = a != nullptr && b != nullptr && Zt516I16(a, ZT516_L_STATE) == 1 &&
                           Zt516I16(b, ZT516_L_STATE) == 1;
        d.Unlock();
        return ready;
    });
    ASSERT_NE(radio, nullptr);
    radio->OpenDefaultView();
    auto *view = windows_.opened<CViewZT516Data>("CViewZT516Data");
    ASSERT_NE(view, nullptr);
    // Each pass tells the view that data changed and runs pending Qt events, since the wait itself
    // does not return to an event loop. The row is tested for >= 0 before its text is read, so a
    // -1 does not reach GetItemText in the condition.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
            QCoreApplication::processEvents();
            return view->Report()->GetItemCount() == 2 && row(view, kLipRadioFirst) >= 0 &&
                   !view->Report()->GetItemText(row(view, kLipRadioFirst), ZT516_COL_RH).empty();
        },
        std::chrono::seconds(60)));
    // The expected texts are built with the separator the program itself formats with, so the test
    // passes with a comma as well as with a point.
    const char sep = FormatDecimalSeparator();
    CReportCtrl &list = *view->Report();
    EXPECT_EQ(list.GetItemText(row(view, kLipRadioFirst), ZT516_COL_T), std::string("21") + sep + "5");
    EXPECT_EQ(list.GetItemText(row(view, kLipRadioFirst), ZT516_COL_RH), std::string("45") + sep + "6");
    // A negative value shows that the sign survives the split into bytes: DD FF read as unsigned
    // would be 65501 tenths instead of -35.
    EXPECT_EQ(list.GetItemText(row(view, kLipRadioSecond), ZT516_COL_T), std::string("-3") + sep + "5");
}

// ---- ZT522 and the ZT424 module ----

struct lip_modules {
    // The UDP module is created in every case, the ZT522 emulator only if the pty pair opened.
    // Otherwise logger stays null, which is why the test checks the pointer before using it.
    lip_modules()
    {
        module.serial = 4242;
        udp = std::make_unique<ztdm9_emu::udp_server>(module);
        if (pty.ok()) {
            logger = std::make_unique<zt522_test::zt522_emu>(vqx_test::pty_pair::target(pty.second()));
            // The emulator already exists here, so its memory is changed under its own lock. The
            // guard lasts to the end of this block and covers all the writes below.
            std::lock_guard<std::mutex> guard(logger->lock());
            auto &in = logger->internal;
            vqx::put_le16(in.data() + 904, 215);    // temperature 1: 21.5 °C
            // 0x13 is binary 0001 0011: bits 0 and 1 select the two temperatures and bit 4 the
            // input. Bit 2 is clear, so channel 3 is off, and the view test expects its cell to be
            // disabled.
            in[1155] = 0x13;                         // temperatures 1 and 2, input 1 logged
            in[1152] = 5;                            // logging interval
            in[1153] = 10;                           // measurement period
            // The ZT522 test waits for this serial number to know that the record has really been
            // read from the emulator.
            vqx::put_le16(in.data() + 4096, 12345); // serial number
            // Exactly eight bytes are copied, six letters and two 0xFF as filler, without the
            // terminating zero. The view is expected to show the name without the filler.
            std::memcpy(logger->external.data() + 34, "Komora\xFF\xFF", 8);
        }
    }
    // The module is declared before the server built from it, and the pty before the logger that
    // uses it, so each emulator is destroyed before what it depends on.
    ztdm9_emu::module module{"ZT-424"};
    std::unique_ptr<ztdm9_emu::udp_server> udp;
    vqx_test::pty_pair pty;
    std::unique_ptr<zt522_test::zt522_emu> logger;
};

class ModulesEngineInProcess : public logger_engine_in_process<ModulesEngineInProcess, lip_modules> {
public:
    static vqxc_test::server_options options(const lip_modules *peers)
    {
        // List order fixes the device numbers used by the tests: the first entry is asked for as 5
        // and the second as 6. Swapping the entries would make working<>() look for each class at
        // the other's number.
        return logger_engine_options(
            {{"ZT424", "Modul", "inet:127.0.0.1/" + std::to_string(peers->udp ? peers->udp->port() : 0),
              {{"auto_log_read", "0"}}},
             {"ZT522", "Drukarka",
              "serial:" + (peers->pty.ok() ? vqx_test::pty_pair::target(peers->pty.first()) : std::string("/nonexistent"))}});
    }

protected:
    ModulesEngineInProcess() : logger_engine_in_process("modules-inproc-", 900, 700, {"CViewZT522Data"})
    {
        LoggersRegisterZT522Views(windows_.docs_, [this] { return &windows_.area_; });
    }
};

TEST_F(ModulesEngineInProcess, Zt522ViewFills)
{
    ASSERT_TRUE(peers_->pty.ok()) << peers_->pty.error();
    ASSERT_TRUE(peers_->logger && peers_->logger->ok());
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    // CopyRecord fills a local copy, so no lock is taken here. Comparing the serial number rejects
    // a record that exists but has not been filled yet.
    auto *logger = working<CDeviceZT522>(6, [](CDeviceZT522 &d) {
        zt522_data_t r;
        return d.CopyRecord(&r) && r.serial == 12345;
    });
    ASSERT_NE(logger, nullptr);
    logger->ExecuteCommand(ZT522_CMD_DATA, 0, 0);
    auto *view = windows_.opened<CViewZT522Data>("CViewZT522Data");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Cell(2079)->State().Text(), "12345");
    EXPECT_EQ(view->Label(2131)->text(), QStringLiteral("Komora"));
    EXPECT_FALSE(view->Cell(2083)->State().Disabled());
    EXPECT_TRUE(view->Cell(2089)->State().Disabled()) << "channel 3 is not measured";
}

TEST_F(ModulesEngineInProcess, ModuleAppearsWithItsClassAndRecord)
{
    ASSERT_TRUE(peers_->udp && peers_->udp->ok());
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *module = working<CDeviceZT424>(5, [](CDeviceZT424 &d) {
        vqxs_ztdm9_data_t r;
        return d.CopyRecord(&r) && ztdm9_rec_u32(&r, ZTDM9_R_SERIAL) == 4242;
    });
    ASSERT_NE(module, nullptr);
    // The device is looked up again through the general FindDevice to check that the object is
    // also a CDeviceZTDM9. A null result from the lookup fails the same check, as dynamic_cast of
    // null gives null.
    EXPECT_NE(dynamic_cast<CDeviceZTDM9 *>(FindDevice(*site, 5, false)), nullptr);
    EXPECT_EQ(module->GetComponentVersions().size(), 1u);
}

// ---- DEPOT-LOGGER and CARGO-LOGGER ----

struct lip_storage {
    // Each device gets a port of its own, so a logger program reaches the depot or the cargo
    // device purely by the port it sends to.
    uint16_t depot = vqx_test::free_loopback_port(SOCK_DGRAM);
    uint16_t cargo = vqx_test::free_loopback_port(SOCK_DGRAM);
};

class StorageShipmentEngineInProcess : public logger_engine_in_process<StorageShipmentEngineInProcess, lip_storage> {
public:
    static vqxc_test::server_options options(const lip_storage *peers)
    {
        // As the tests ask for them, the depot device is number 5 and the cargo device number 6,
        // following the order of this list.
        return logger_engine_options({{"DEPOT-LOGGER", "Magazyn", "udps:127.0.0.1/" + std::to_string(peers->depot)},
                                      {"CARGO-LOGGER", "Ladunki", "udps:127.0.0.1/" + std::to_string(peers->cargo)}});
    }

protected:
    StorageShipmentEngineInProcess()
        : logger_engine_in_process("storage-inproc-", 1100, 600, {"CViewDepotLoggerData", "CViewCargoLoggerData"})
    {
        LoggersRegisterDepotViews(windows_.docs_, [this] { return &windows_.area_; });
        LoggersRegisterCargoViews(windows_.docs_, [this] { return &windows_.area_; });
    }
    // Runs the emulated logger against one of the two ports and returns what it printed, for use
    // in failure messages. The serial number is text because it goes on a command line; the tests
    // compare it as a number.
    std::string run_logger(const char *model, uint16_t port, const char *serial)
    {
        return logger_engine_run({vqx_test::peer_program("depot_cargo"), "--model", model, "--udp",
                                  "127.0.0.1:" + std::to_string(port), "--logger", serial, "--awake", "1"});
    }
};

TEST_F(StorageShipmentEngineInProcess, DepotLoggerFillsItsView)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceDepotLogger *depot = working<CDeviceDepotLogger>(5);
    ASSERT_NE(depot, nullptr);
    const std::string output = run_logger("depot", peers_->depot, "61");
    // The serial number and sensor are looked at only after CopyRecord succeeds. Sensor 0 is
    // waited for as well, because the view check below needs its value cell to be filled.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_depot_data_t r;
        return depot->CopyRecord(&r) && DepotSerial(r) == 61 && DepotSensorShown(r, 0);
    })) << output;
    depot->ExecuteCommand(DEPOT_CMD_DATA, 0, 0);
    auto *data = windows_.opened<CViewDepotLoggerData>("CViewDepotLoggerData");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->NameEdit()->text().toStdString(), "Depot 61");
    EXPECT_NE(data->ValueCell(0)->State().Text().find("T1: "), std::string::npos)
        << data->ValueCell(0)->State().Text();
    // isHidden() reports the widget's own hidden flag, so the result does not depend on whether
    // the parent window is on screen.
    EXPECT_TRUE(data->LabelCell(1)->isHidden());
}

TEST_F(StorageShipmentEngineInProcess, CargoLoggerListsItsTerminal)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceCargoLogger *cargo = working<CDeviceCargoLogger>(6);
    ASSERT_NE(cargo, nullptr);
    const std::string output = run_logger("cargo", peers_->cargo, "71");
    // Declared outside the wait because the successful poll fills it and GetTerminalName then
    // reads it.
    cargo_terminal_t terminal;
    ASSERT_TRUE(vqx_test::wait_until([&] { return cargo->FindTerminal(71, &terminal); })) << output;
    EXPECT_FALSE(cargo->GetTerminalName(&terminal, 71).isEmpty());
    EXPECT_EQ(cargo->FindFirstTerminal(), 71u);
    cargo->ExecuteCommand(CARGO_CMD_SHIPMENTS, 0, 0);
    auto *shipments = windows_.opened<CViewCargoLoggerData>("CViewCargoLoggerData");
    ASSERT_NE(shipments, nullptr);
    // This checks the layout of the shipment list, not its rows.
    EXPECT_EQ(shipments->List()->GetColumnCount(), 6);
}

// ---- ZT527 ----

class Zt527EngineInProcess : public logger_engine_in_process<Zt527EngineInProcess, lip_port> {
public:
    static vqxc_test::server_options options(const lip_port *peers)
    {
        return logger_engine_options({{"ZT527", "System", "udps:127.0.0.1/" + std::to_string(peers->port)}});
    }

protected:
    Zt527EngineInProcess() : logger_engine_in_process("zt527-inproc-", 1000, 400, {"CViewZT527Data"})
    {
        DeviceViewSetTemplate(*windows_.docs_.find_template(QStringLiteral("CViewZT527Data")),
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT527Data(doc); },
                              [this] { return &windows_.area_; });
    }
};

TEST_F(Zt527EngineInProcess, SystemFillsItsList)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *system = working<CDeviceZT527>(5);
    ASSERT_NE(system, nullptr);
    // A contact interval: the engine counts the logger connected while its contact is younger.
    const std::string output = logger_engine_run(
        {vqx_test::peer_program("zt_logger"), "--model", "527", "--udp", "127.0.0.1:" + std::to_string(peers_->port),
         "--logger", "31", "--pages", "1", "--contact-interval", "300"});
    // The program must have reported logger 31 before the view is opened; without that line the
    // wait below could only time out, with less to go on.
    ASSERT_NE(output.find("report 31"), std::string::npos) << output;
    system->ExecuteCommand(ZT527_CMD_DATA, 0, 0);
    auto *view = windows_.opened<CViewZT527Data>("CViewZT527Data");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        QCoreApplication::processEvents();
        // The text says that 1 of 1 devices is connected, so the logger must be both listed and
        // counted as connected. The literal has Polish letters, so the file's encoding has to be
        // kept.
        return view->FindRow(31) >= 0 && view->CountCell()->State().Text() == "Połączone urządzenia: 1 z 1";
    })) << view->CountCell()->State().Text();
    EXPECT_FALSE(view->List()->GetItemText(view->FindRow(31), ZT527_COL_NAME).empty());
    // The test selects no row itself, so this expects the only logger to have become the selected
    // one.
    EXPECT_EQ(system->GetSelectedLogger(), 31);
}

// ---- ZT516LR ----

constexpr uint16_t kLipLongRangeNamed = 33;   // named "Komora/1" by its own memory
// Its memory block is left without a name here. Both addresses also stand as text in the options
// and must match them.
constexpr uint16_t kLipLongRangeUnnamed = 52;

// The long-range base station on one end of a pty pair, the engine's device on the other.
struct lip_long_range : radio_engine::station {
    // The base, the pty pair and ok come from station. start() comes last so that the nodes are
    // complete before the emulator answers.
    lip_long_range()
    {
        base.long_range = true;
        base.nodes[kLipLongRangeNamed].read_all = radio_engine::read_all_lr(185, 612);
        // Copies the eight characters without a terminating zero. This is the name the view must
        // show for address 33.
        std::memcpy(base.nodes[kLipLongRangeNamed].block.data() + 12, "Komora/1", 8);
        base.nodes[kLipLongRangeUnnamed].read_all = radio_engine::read_all_lr(-20, 300);
        start(115200);
    }
};

class Zt516LREngineInProcess : public logger_engine_in_process<Zt516LREngineInProcess, lip_long_range> {
public:
    static vqxc_test::server_options options(const lip_long_range *peers)
    {
        // The type is configured as "ZT529", while the test expects the resulting device to be a
        // CDeviceZT516LR.
        return logger_engine_options({{"ZT529", "Daleki",
                                       "serial:" + (peers->pair.ok() ? vqx_test::pty_pair::target(peers->pair.second())
                                                                     : std::string("/dev/vqx-none")),
                                       {{"address1", "33"}, {"address2", "52"}, {"check_period", "1"},
                                        {"auto_log_read", "0"}}}});
    }

protected:
    Zt516LREngineInProcess() : logger_engine_in_process("zt516lr-inproc-", 1000, 600, {"CViewZT516LRData"})
    {
        DeviceViewSetTemplate(*windows_.docs_.find_template(QStringLiteral("CViewZT516LRData")),
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516LRData(doc); },
                              [this] { return &windows_.area_; });
    }
};

TEST_F(Zt516LREngineInProcess, NetworkFillsItsView)
{
    ASSERT_TRUE(peers_->ok);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT516LR *radio = working<CDeviceZT516LR>(5, [](CDeviceZT516LR &d) {
        d.Lock();
        const uint8_t *a = d.FindListed(kLipLongRangeNamed), *b = d.FindListed(kLipLongRangeUnnamed);
        // State 1 is not enough for the first node: its name must have arrived too, since the view
        // test compares it. The second node is not held to that, as it was given no name.
        const bool ready = a != nullptr && b != nullptr && Zt516LRI16(a, ZT529_L_STATE) == 1 &&
                           Zt516LRI16(b, ZT529_L_STATE) == 1 && a[ZT529_L_NAME] != 0;
        d.Unlock();
        return ready;
    });
    ASSERT_NE(radio, nullptr);
    radio->OpenDefaultView();
    auto *view = windows_.opened<CViewZT516LRData>("CViewZT516LRData");
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->Report();
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
            QCoreApplication::processEvents();
            return list.GetItemCount() == 2 && view->FindRow(kLipLongRangeUnnamed) >= 0 &&
                   !list.GetItemText(view->FindRow(kLipLongRangeUnnamed), ZT516LR_COL_RH).empty();
        },
        std::chrono::seconds(60)));
    const char sep = FormatDecimalSeparator();
    // Rows are looked up once the list is complete. The wait has already proved that the unnamed
    // node is listed, so only the named one still needs the check against -1.
    const int named = view->FindRow(kLipLongRangeNamed), unnamed = view->FindRow(kLipLongRangeUnnamed);
    ASSERT_GE(named, 0);
    EXPECT_EQ(list.GetItemText(named, ZT516LR_COL_NAME), "Komora/1");
    EXPECT_EQ(list.GetItemText(named, ZT516LR_COL_T), std::string("18") + sep + "5");
    EXPECT_EQ(list.GetItemText(named, ZT516LR_COL_RH), std::string("61") + sep + "2");
    // -20 tenths must appear as -2.0: the zero after the separator is kept.
    EXPECT_EQ(list.GetItemText(unnamed, ZT516LR_COL_T), std::string("-2") + sep + "0");
}

} // namespace
