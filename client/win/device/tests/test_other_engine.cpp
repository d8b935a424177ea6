// The classes of the other makers' modules, the gateways, the BACnet device and the single-view
// devices against a vqxdnt child whose devices are served from the test program: the ADAM4017
// on the libmodbus slave (loopback TCP), the CPOWER50 on its board's stand-in (loopback TCP),
// the HERAcell 240 and the GPS on pty pairs (the instrument emulator, NMEA sentences written by
// the test), the I-7188E on a module of the test on a loopback address of its own (the module's
// configuration port is fixed), the ZT505 through the Bluetooth LE service's replay back end,
// the ZT145 on the stand-in of its controller's library, the VIV2UDO gateway connecting to the
// engine's listening port, and the BACnet device on the BACnet/IP peer (a program beside the
// peers), which announces itself to the engine's BACnet port (the engine's Who-Is goes to a
// broadcast address that does not reach a peer on loopback). Settings are read, written and read again; a class without
// settings shows its data and its commands' answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QMdiArea>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../../server/core/tests/viv2udo_gateway.h"
#include "../../../../server/drivers/cpower/tests/cpower50_board.h"
#include "channels.h"
#include "common/byteorder.h"
#include "device/bacnet_device.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/display_device.h"
#include "device/gsm_device.h"
#include "device/io_module_device.h"
#include "device/single_view_devices.h"
#include "device/view_device_data.h"
#include "modbus_slave.h"
#include "peers.h"
#include "pty_pair.h"
#include "records/instrument_records.h"
#include "records/viv2udo_record.h"
#include "records/zt505_record.h"
#include "serial_emu.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device/device_string_ids.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace other_engine_test {

// An NMEA sentence with its "*hh" check and CR LF.
std::string other_nmea(const std::string &body)
{
    uint8_t x = 0;
    for (char ch : body)
        x ^= static_cast<uint8_t>(ch);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return "$" + body + "*" + hex + "\r\n";
}

// The I-7188E's configuration port as the module serves it: a line per command (two digits,
// arguments, LF) and its answer without a line end. The port is fixed by the module, so the
// module listens on a loopback address of its own (127.a.b.c, the first one whose port is free).
class other_i7188e_module {
public:
    other_i7188e_module()
    {
        for (unsigned k = 0; k < 64 && fd_ < 0; ++k) {
            const unsigned n = (static_cast<unsigned>(getpid()) * 31u + k * 7919u) % 0xFFFFu;
            char host[32];
            std::snprintf(host, sizeof host, "127.%u.%u.%u", 71u + k % 100u, (n >> 8) & 0xFFu,
                          1u + (n & 0xFFu) % 254u);
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(10000);
            if (fd < 0 || inet_pton(AF_INET, host, &a.sin_addr) != 1 ||
                bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
                if (fd >= 0)
                    close(fd);
                continue;
            }
            fd_ = fd;
            host_ = host;
        }
        if (fd_ < 0 || pipe(stop_) != 0)
            return;
        thread_ = std::thread([this] { run(); });
    }
    ~other_i7188e_module()
    {
        if (thread_.joinable()) {
            (void)!write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0)
                close(fd);
    }
    bool ok() const { return thread_.joinable(); }
    const std::string &host() const { return host_; }
    int commands() const { return commands_.load(); }

private:
    bool wait(int fd)
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(p, 2, 30000) > 0 && (p[1].revents & POLLIN) == 0;
    }
    static std::string answer(const std::string &line)
    {
        const std::string code = line.substr(0, 2), args = line.size() > 2 ? line.substr(2) : "";
        if (code == "11")
            return args; // the test text repeated
        if (code == "01")
            return "I-7188E v2.13 [VQX]";
        if (code == "10")
            return "HALA01";
        if (code == "22")
            return "MiniOS7 (2.0)";
        if (code == "21")
            return "00:0d:e0:12:34:56";
        return "OK";
    }
    void serve(int fd)
    {
        std::string buffer;
        for (int round = 0; round < 100000 && wait(fd); ++round) {
            char in[256];
            const ssize_t n = read(fd, in, sizeof in);
            if (n <= 0)
                return;
            buffer.append(in, static_cast<size_t>(n));
            for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                const std::string a = answer(buffer.substr(0, end));
                buffer.erase(0, end + 1);
                ++commands_;
                (void)!send(fd, a.data(), a.size(), MSG_NOSIGNAL);
            }
        }
    }
    // One connection at a time, as the module takes them; bounded by the stop pipe.
    void run()
    {
        for (int round = 0; round < 1000 && wait(fd_); ++round) {
            const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            serve(fd);
            close(fd);
        }
    }
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::string host_;
    std::atomic<int> commands_{0};
    std::thread thread_;
};

// The receiver behind the GPS's line: the test's end of a pty pair, raw, written without
// waiting (what the line cannot take now is dropped, as a receiver's sentences would be).
struct other_gps_line {
    other_gps_line()
    {
        if (!pty.ok())
            return;
        fd = open(vqx_test::pty_pair::target(pty.second()).c_str(),
                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (fd >= 0 && tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        path = "serial:" + vqx_test::pty_pair::target(pty.first());
    }
    ~other_gps_line()
    {
        if (fd >= 0)
            close(fd);
    }
    // A fix: 12:35:19 on 18 December 2026, 48°07.038' N 11°31.000' E.
    void send_fix()
    {
        const std::string s =
            other_nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,181226,003.1,W") +
            other_nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        if (fd >= 0)
            (void)!write(fd, s.data(), s.size());
    }
    vqx_test::pty_pair pty;
    int fd = -1;
    std::string path;
};

// Everything that serves the suite's devices; made before the engine child starts.
struct other_peers {
    other_peers()
    {
        for (int i = 0; i < 8; ++i)
            adam.set_holding(200 + i, 8); // +-10 V
        adam.set_holding(220, 0x0003);    // inputs 1 and 2 on
        adam.set_input(0, 0xC000);        // half scale up: 5 V
        adam.set_input(1, 0x8000);        // mid scale: 0 V
        adam_ok = adam.start_tcp() == 0;
        if (hc240_pty.ok())
            hc240 = std::make_unique<serial_emu::emulator>(
                vqx_test::pty_pair::target(hc240_pty.second()), serial_emu::hc240);
        if (hc240)
            hc240->set_reading("0001a0ff:00f0:0x12:ABCD:0000:0001|"
                               "0037.00:0036.95:0199.00|0005.00:0004.98|0021.00:0020.50|0001.00");
        viv2udo_port = vqx_test::free_loopback_port(SOCK_STREAM);
        bacnet_port = vqx_test::free_loopback_port(SOCK_DGRAM);
        // The ZT505 sensor's reports, every second for ten minutes after the scan starts.
        recording = (dir.path() / "zt505.txt").string();
        std::ofstream out(recording);
        for (int k = 0; k < 600; ++k)
            out << 300 + 1000 * k
                << " C4:7C:8D:6A:11:01 4 -61 1416ffcb113903210050a101560401a4204e000000\n"
                << 400 + 1000 * k << " C4:7C:8D:6A:11:01 0 -61 020106090843686c6f646e6961\n";
        if (bacnet_port != 0)
            bacnet = std::make_unique<vqx_test::child_process>(std::vector<std::string>{
                vqx_test::peer_program("bacnet_peer"), "2001", std::to_string(bacnet_port)});
        bacnet_ok = bacnet != nullptr && bacnet->ok() && bacnet->wait_for_output("port ", 10000);
    }
    bool ok(std::string *why) const
    {
        const struct {
            bool ok;
            const char *what;
        } parts[] = {{adam_ok, "modbus slave"},
                     {board.port() != 0, "road-weather board"},
                     {hc240 != nullptr && hc240->ok(), "HERAcell emulator"},
                     {gps.fd >= 0, "GPS line"},
                     {i7188e.ok(), "I-7188E module"},
                     {viv2udo_port != 0 && bacnet_port != 0, "free ports"},
                     {bacnet_ok, "BACnet peer"}};
        for (const auto &p : parts)
            if (!p.ok)
                *why += std::string(p.what) + " ";
        return why->empty();
    }
    vqx_test::temp_dir dir{"other-engine-"};
    vqx_test::modbus_slave adam{5};
    bool adam_ok = false;
    cpower50_test::cpower50_board board;
    vqx_test::pty_pair hc240_pty;
    std::unique_ptr<serial_emu::emulator> hc240;
    other_gps_line gps;
    other_i7188e_module i7188e;
    uint16_t viv2udo_port = 0, bacnet_port = 0;
    // Objects: analog input 1 "Hall temperature", analog value 3 "Set point".
    std::unique_ptr<vqx_test::child_process> bacnet;
    bool bacnet_ok = false;
    std::string recording;
};

class OtherEngine : public device_engine_suite<OtherEngine, other_peers, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        const other_peers &p = *peers_;
        o.environment = {"VQX_BLE_BACKEND=replay:" + p.recording,
                         // The ZT145 controller's library: the stand-in beside the peers.
                         "LD_LIBRARY_PATH=" +
                             std::filesystem::path(vqx_test::peer_program("libzt145.so"))
                                 .parent_path()
                                 .string()};
        o.rows = {{"site", "name", "Zaklad"},
                  {"user_var/1", "name", "T"},
                  {"user_var/1", "info", "f6.1|C|888888.8|6|4|C9742400|49742400|49742410|49742410|7"},
                  {"user_var/1", "type", "2"},
                  {"user_var/1", "function", "(21.5)"},
                  {"device/1", "type", "ADAM4017"},
                  {"device/1", "name", "Modul"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "inet:tcp/127.0.0.1/" + std::to_string(p.adam.port())},
                  {"device/1", "address", "5"},
                  {"device/1", "log_run", "0"},
                  {"device/1", "log_period", "60"},
                  {"device/2", "type", "CPOWER50"},
                  {"device/2", "name", "Tablica"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "inet:127.0.0.1:" + std::to_string(p.board.port())},
                  {"device/2", "poll_period", "500"},
                  {"device/2", "t_air", "Stacja/TP"},
                  {"device/2", "t_road", "Stacja/TD"},
                  {"device/2", "wind", "Stacja/W"},
                  {"device/2", "snow", "Stacja/S"},
                  {"device/2", "slippery", "Stacja/G"},
                  {"device/3", "type", "HERACELL240"},
                  {"device/3", "name", "Inkubator"},
                  {"device/3", "id", "3"},
                  {"device/3", "path", "serial:" + vqx_test::pty_pair::target(p.hc240_pty.first())},
                  {"device/3", "log_run", "0"},
                  {"device/3", "log_period", "60"},
                  {"device/4", "type", "GPS"},
                  {"device/4", "name", "Odbiornik"},
                  {"device/4", "id", "4"},
                  {"device/4", "path", p.gps.path},
                  {"device/5", "type", "I7188E"},
                  {"device/5", "name", "Konwerter"},
                  {"device/5", "id", "5"},
                  {"device/5", "path", "inet:tcp/" + p.i7188e.host()},
                  {"device/6", "type", "ZT505"},
                  {"device/6", "name", "Czujnik"},
                  {"device/6", "id", "6"},
                  {"device/6", "path", "ble:"},
                  {"device/6", "sn", "0050A101"},
                  {"device/6", "log_run", "0"},
                  {"device/6", "log_period", "60"},
                  {"device/7", "type", "ZT145"},
                  {"device/7", "name", "Ekran"},
                  {"device/7", "id", "7"},
                  {"device/7", "path", "inet:10.0.0.9"},
                  {"device/7", "var1", "T"},
                  {"device/7", "change_period", "5"},
                  {"device/7", "brightness", "20"},
                  {"device/8", "type", "VIV2UDO"},
                  {"device/8", "name", "Brama"},
                  {"device/8", "id", "8"},
                  {"device/8", "path", "gprs_viv2udo:"},
                  {"device/8", "gprs_direct_port", std::to_string(p.viv2udo_port)},
                  {"device/8", "gprs_modem_name", "GW1"},
                  {"device/8", "gprs_modem_id", "7"},
                  {"device/8", "gprs_password", "pw"},
                  {"device/9", "type", "BACNET"},
                  {"device/9", "name", "Centrala"},
                  {"device/9", "id", "9"},
                  {"device/9", "path", "bacnet:2001"},
                  {"device/9", "bacnet_port", std::to_string(p.bacnet_port)},
                  {"device/9", "log_run", "1"},
                  {"device/9", "log_period", "60"},
                  {"device/9", "bacnet_record_count", "2"},
                  {"device/9", "id0", "1"},
                  {"device/9", "type0", "0"},
                  {"device/9", "log_enable0", "1"},
                  {"device/9", "id1", "3"},
                  {"device/9", "type1", "2"},
                  {"device/9", "bacnet_read_only1", "0"}};
        return o;
    }

protected:
    OtherEngine() : device_engine_suite("other-home-")
    {
        DeviceRegisterModules();
        DeviceRegisterSingleView();
        DeviceRegisterGsm();
    }
    ~OtherEngine() override
    {
        windows_.Close();
        release();
        DeviceUnregisterModules();
        DeviceUnregisterSingleView();
        DeviceUnregisterGsm();
        device_log_settings_dialog.clear();
        device_comm_settings_dialog.clear();
        cpower50_settings_dialog.clear();
        zt145_settings_dialog.clear();
        i7188e_info_dialog.clear();
        viv2udo_collision_dialog.clear();
        bacnet_log_dialog.clear();
    }
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(peers_->ok(&why)) << "not serving: " << why;
        engine_suite::SetUp();
    }
    CSite *connect()
    {
        windows_.Show(device_engine_suite::connect());
        return site_.get();
    }
    // The device of that number once the poll has read its state as working (null: none);
    // poke runs at each look (a peer that has to speak first).
    template <class T> T *working(int number, const std::function<void()> &poke = nullptr)
    {
        auto *device = dynamic_cast<T *>(FindDevice(*site_, number, false));
        if (device == nullptr || !vqx_test::wait_until([&] {
                if (poke)
                    poke();
                return device->GetState().code == DEVICE_STATE_OK;
            }))
            return nullptr;
        return device;
    }
    // The current-data record as the client holds it (zero when it is not there yet).
    template <class R> static R record_of(CDeviceGeneric &device)
    {
        R r{};
        device.Lock();
        vqxc::device *d = device.LibraryDevice();
        if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof r)
            std::memcpy(&r, d->record(), sizeof r);
        device.Unlock();
        return r;
    }
    // The logging settings through the class's command: read, written, read again; Cancel
    // writes nothing.
    void logging_round_trip(CDeviceGeneric &device, int command)
    {
        vqxw::message_box_script boxes;
        std::vector<device_log_settings_form_t> seen;
        bool ok = true;
        device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &form) {
            seen.push_back(form);
            form.log_run = 1;
            form.log_period = 90;
            return ok;
        });
        EXPECT_TRUE(device.IsCommandEnabled(command, 0));
        EXPECT_EQ(device.ExecuteCommand(command, 0, 0), 1) << device_test::boxes(boxes);
        ok = false;
        EXPECT_EQ(device.ExecuteCommand(command, 0, 0), 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].log_run, 0);
        EXPECT_EQ(seen[0].log_period, 60u);
        EXPECT_EQ(seen[1].log_run, 1);
        EXPECT_EQ(seen[1].log_period, 90u);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        device_log_settings_dialog.clear();
    }

    device_engine_windows windows_{ids_};
};

// The road-weather board's five variable names: read, the wind's changed, written; the second
// read shows the written names; Cancel writes nothing. (The new name is of no variable, so the
// board keeps showing the temperatures every poll, which its stand-in needs to stay connected.)
TEST_F(OtherEngine, CPower50SettingsRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceCPower50>(2);
    ASSERT_NE(device, nullptr);
    vqxw::message_box_script boxes;
    std::vector<vqxc_cpower50_settings_t> seen;
    bool ok = true;
    EXPECT_FALSE(device->IsCommandEnabled(8702, 0)); // no dialog yet
    cpower50_settings_dialog.set([&](QWidget *, CSite *, vqxc_cpower50_settings_t &s) {
        seen.push_back(s);
        std::snprintf(s.names[VQXC_CPOWER50_WIND], sizeof s.names[0], "%s", "Stacja/Wiatr");
        return ok;
    });
    EXPECT_TRUE(device->IsCommandEnabled(8702, 0));
    EXPECT_EQ(device->ExecuteCommand(8702, 0, 0), 1) << device_test::boxes(boxes);
    ok = false;
    EXPECT_EQ(device->ExecuteCommand(8702, 0, 0), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_STREQ(seen[0].names[VQXC_CPOWER50_AIR], "Stacja/TP");
    EXPECT_STREQ(seen[0].names[VQXC_CPOWER50_WIND], "Stacja/W");
    EXPECT_STREQ(seen[1].names[VQXC_CPOWER50_WIND], "Stacja/Wiatr");
    EXPECT_STREQ(seen[1].names[VQXC_CPOWER50_SLIPPERY], "Stacja/G");
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// The ADAM4017: its inputs as the client holds them, the logging settings round trip, the
// communication settings command that answers done, the data view once its template has
// factories.
TEST_F(OtherEngine, Adam4017DataAndLoggingRoundTrip)
{
    vqxw::doc_template *view = windows_.AddView("CViewADAM4017Data");
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceADAM4017>(1);
    ASSERT_NE(device, nullptr);
    const auto data = record_of<vqxs_adam4017_data_t>(*device);
    EXPECT_TRUE(data.channels[0].enabled);
    EXPECT_FLOAT_EQ(data.channels[0].value, 5.0f);
    EXPECT_TRUE(data.channels[1].enabled);
    EXPECT_FLOAT_EQ(data.channels[1].value, 0.0f);
    EXPECT_FALSE(data.channels[2].enabled);
    logging_round_trip(*device, 2702);
    EXPECT_TRUE(device->IsCommandEnabled(2703, 0));
    EXPECT_EQ(device->ExecuteCommand(2703, 0, 0), 1);
    EXPECT_TRUE(device->IsCommandEnabled(2701, 0));
    device->OpenDefaultView();
    EXPECT_EQ(view->documents().size(), 1u);
}

// The HERAcell 240 and the ZT505: their records, and the logging settings round trip.
TEST_F(OtherEngine, LoggingSettingsRoundTrips)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *hc240 = working<CDeviceHC240>(3);
    ASSERT_NE(hc240, nullptr);
    {
        SCOPED_TRACE("HC240");
        logging_round_trip(*hc240, HC240_CMD_LOGGING);
    }
    auto *zt505 = working<CDeviceZT505>(6);
    ASSERT_NE(zt505, nullptr);
    // The sensor's serial and the name of its advertisements.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const auto r = record_of<vqxs_zt505_data_t>(*zt505);
        return r.bytes[0] != 0; // the name seen
    }));
    const auto r = record_of<vqxs_zt505_data_t>(*zt505);
    EXPECT_EQ(vqx::get_le32(r.bytes + 36), 0x0050A101u);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.bytes + 3), "Chlodnia");
    {
        SCOPED_TRACE("ZT505");
        logging_round_trip(*zt505, ZT505_CMD_LOGGING);
    }
}

// The GPS shows the fix the receiver sent; its one command opens its view once the template
// has factories (disabled before).
TEST_F(OtherEngine, GpsShowsTheFix)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceGPS>(4, [] { peers_->gps.send_fix(); });
    ASSERT_NE(device, nullptr);
    struct fix_t {
        uint8_t valid, quality, satellites, pad;
        uint32_t time;
        float latitude, longitude, speed, altitude;
    };
    static_assert(sizeof(fix_t) == VQXS_GPS_DATA_SIZE, "the fix record");
    fix_t fix{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        peers_->gps.send_fix();
        fix = record_of<fix_t>(*device);
        return fix.valid != 0 && fix.quality != 0;
    }));
    EXPECT_EQ(fix.satellites, 8);
    EXPECT_EQ(fix.time % 86400u, 12u * 3600u + 35u * 60u + 19u);
    EXPECT_NEAR(fix.latitude, 48.1173f, 1e-3);
    EXPECT_NEAR(fix.longitude, 11.5167f, 1e-3);
    EXPECT_NEAR(fix.altitude, 545.4f, 1e-2);
    EXPECT_FALSE(device->IsCommandEnabled(GPS_CMD_DATA, 0));
    vqxw::doc_template *view = windows_.AddView("CViewGPSData");
    EXPECT_TRUE(device->IsCommandEnabled(GPS_CMD_DATA, 0));
    device->OpenDefaultView();
    device->OpenDefaultView();
    EXPECT_EQ(view->documents().size(), 1u);
}

// The I-7188E's information: the module's identification and its Ethernet address read through
// the engine into the information dialog.
TEST_F(OtherEngine, I7188eInformation)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceI7188E>(5);
    ASSERT_NE(device, nullptr);
    const auto polled = record_of<vqxs_i7188e_info_t>(*device);
    EXPECT_STREQ(polled.version, "I-7188E v2.13 [VQX]");
    vqxw::message_box_script boxes;
    EXPECT_FALSE(device->IsCommandEnabled(I7188E_CMD_INFO, 0));
    std::vector<i7188e_info_form_t> seen;
    i7188e_info_dialog.set([&](QWidget *, const i7188e_info_form_t &form) {
        seen.push_back(form);
        return true;
    });
    EXPECT_TRUE(device->IsCommandEnabled(I7188E_CMD_INFO, 0));
    EXPECT_EQ(device->ExecuteCommand(I7188E_CMD_INFO, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title.toStdString(), "Konwerter");
    EXPECT_STREQ(seen[0].info.version, "I-7188E v2.13 [VQX]");
    EXPECT_STREQ(seen[0].info.name, "HALA01");
    EXPECT_STREQ(seen[0].info.os_version, "MiniOS7 (2.0)");
    const uint8_t mac[6] = {0x00, 0x0d, 0xe0, 0x12, 0x34, 0x56};
    EXPECT_EQ(std::memcmp(seen[0].net.mac, mac, sizeof mac), 0);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// The ZT145's displayed variables, change period and brightness: read, written, read again.
TEST_F(OtherEngine, Zt145SettingsRoundTrip)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceZT145>(7);
    ASSERT_NE(device, nullptr);
    vqxw::message_box_script boxes;
    std::vector<display_board_form_t> seen;
    bool ok = true;
    zt145_settings_dialog.set([&](QWidget *, CSite *, display_board_form_t &form) {
        seen.push_back(form);
        form.period = 12;
        form.brightness = 30;
        return ok;
    });
    EXPECT_TRUE(device->IsCommandEnabled(ZT145_CMD_SETTINGS, 0));
    EXPECT_EQ(device->ExecuteCommand(ZT145_CMD_SETTINGS, 0, 0), 1) << device_test::boxes(boxes);
    ok = false;
    EXPECT_EQ(device->ExecuteCommand(ZT145_CMD_SETTINGS, 0, 0), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title.toStdString(), "Ekran");
    EXPECT_EQ(seen[0].period, 5u);
    EXPECT_EQ(seen[0].brightness, 20u);
    ASSERT_EQ(seen[0].items.size(), 1u);
    EXPECT_EQ(seen[0].items[0].toStdString(), "T");
    EXPECT_EQ(seen[1].items, seen[0].items);
    EXPECT_EQ(seen[1].period, 12u);
    EXPECT_EQ(seen[1].brightness, 30u);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// The VIV2UDO gateway, once connected: the identity it proved in the record, no collisions
// (the dialog says so without a read), and clearing them says there are none and still asks
// the gateway.
TEST_F(OtherEngine, Viv2udoGatewayCommands)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = dynamic_cast<CDeviceVIV2UDO *>(FindDevice(*site_, 8, false));
    ASSERT_NE(device, nullptr);
    viv2udo_test::bytes identity(16, 0);
    std::memcpy(identity.data(), "GW1", 3);
    vqx::put_be16(identity.data() + 14, 7);
    // The engine opens its listening port on the device group's thread: the gateway connects
    // once it is there.
    std::unique_ptr<viv2udo_test::gateway> gateway;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        gateway = std::make_unique<viv2udo_test::gateway>(peers_->viv2udo_port);
        return gateway->fd >= 0;
    }));
    ASSERT_TRUE(gateway->connect(identity, "pw"));
    ASSERT_NE(working<CDeviceVIV2UDO>(8), nullptr);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return std::strcmp(reinterpret_cast<const char *>(
                                     record_of<vqxc_viv2udo_data_t>(*device).bytes),
                                 "GW1") == 0; }));
    std::vector<viv2udo_collision_form_t> seen;
    viv2udo_collision_dialog.set([&](QWidget *, const viv2udo_collision_form_t &form) {
        seen.push_back(form);
        return true;
    });
    EXPECT_TRUE(device->IsCommandEnabled(VIV2UDO_CMD_COLLISIONS, 0));
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(device->ExecuteCommand(VIV2UDO_CMD_COLLISIONS, 0, 0), 1)
            << device_test::boxes(boxes);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title.toStdString(), "Brama");
    EXPECT_FALSE(seen[0].has_data);
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_TRUE(device->IsCommandEnabled(VIV2UDO_CMD_CLEAR_COLLISIONS, 0));
        EXPECT_EQ(device->ExecuteCommand(VIV2UDO_CMD_CLEAR_COLLISIONS, 0, 0), 1);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_VIV2UDO_NO_COLLISIONS));
    }
}

// The BACnet device's objects, in its list's order.
std::vector<const bacnet_object_t *> bacnet_objects(const CDeviceBacnet &device)
{
    std::vector<const bacnet_object_t *> out;
    for (list_node_t *n = list_first(&device.m_entries); n != nullptr;)
        out.push_back(static_cast<const bacnet_object_t *>(list_next(&device.m_entries, &n)));
    return out;
}

// The BACnet device, once the peer has announced itself: the objects from the configuration
// with the names the device reports (1003), a value written to the analog-value object (1001)
// reaching the device, the logging settings (1002) written and the configuration read again
// with them, and the communication settings read, written and read again.
TEST_F(OtherEngine, BacnetRoundTrips)
{
    ASSERT_TRUE(connect()->IsConnected());
    auto *device = working<CDeviceBacnet>(9);
    ASSERT_NE(device, nullptr);
    vqxw::message_box_script boxes;
    device->LoadConfig();
    ASSERT_EQ(bacnet_objects(*device).size(), 2u);
    EXPECT_EQ(device->LogPeriod(), 60u);
    ASSERT_TRUE(device->RefreshNames()) << device_test::boxes(boxes);
    const bacnet_object_t *input = nullptr, *value = nullptr;
    for (const bacnet_object_t *o : bacnet_objects(*device))
        (o->type == 0 ? input : value) = o;
    ASSERT_NE(input, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(input->name, "Hall temperature");
    EXPECT_STREQ(input->description, "Air in the hall");
    EXPECT_TRUE(input->log);
    EXPECT_STREQ(value->name, "Set point");
    EXPECT_FALSE(value->read_only);
    EXPECT_FALSE(value->log);

    vqxc_bacnet_value_t written{};
    written.instance = 3;
    written.type = 2;
    written.kind = VQXC_BACNET_KIND_REAL;
    written.value = 22.5;
    written.valid = 1;
    EXPECT_TRUE(device->WriteValue(written)) << device_test::boxes(boxes);
    // The device's next reading, in the client's record, has the written value.
    auto set_point = [&] {
        double v = -1;
        device->Lock();
        vqxc::device *d = device->LibraryDevice();
        if (d != nullptr && d->record() != nullptr &&
            d->record_size() >= sizeof(vqxc_bacnet_data_t)) {
            auto *data = static_cast<vqxc_bacnet_data_t *>(d->record());
            for (list_node_t *n = list_first(&data->values); n != nullptr;) {
                auto *item = static_cast<vqxc_bacnet_value_t *>(list_next(&data->values, &n));
                if (item->instance == 3 && item->type == 2)
                    v = item->value;
            }
        }
        device->Unlock();
        return v;
    };
    ASSERT_TRUE(vqx_test::wait_until([&] { return set_point() == 22.5; })) << set_point();

    // Logging: the set point on, the hall temperature off, every 120 s.
    const uint32_t reloads = device->ReloadCount();
    bacnet_log_dialog.set([&](QWidget *, const CDeviceBacnet &, vqxc_bacnet_logging_t &list) {
        list.log_period = 120;
        const vqxc_bacnet_log_item_t items[] = {{0, 1, 0}, {1, 3, 2}};
        for (const auto &item : items) {
            auto *copy = static_cast<vqxc_bacnet_log_item_t *>(std::malloc(sizeof item));
            *copy = item;
            if (list_append(&list.items, copy) == nullptr)
                std::free(copy);
        }
        return true;
    });
    EXPECT_TRUE(device->IsCommandEnabled(8504, 0));
    EXPECT_EQ(device->ExecuteCommand(8504, 0, 0), 1) << device_test::boxes(boxes);
    EXPECT_GT(device->ReloadCount(), reloads);
    EXPECT_EQ(device->LogPeriod(), 120u);
    for (const bacnet_object_t *o : bacnet_objects(*device))
        EXPECT_EQ(o->log, o->type == 2) << o->id;

    std::vector<device_comm_settings_form_t> comm;
    bool ok = true;
    device_comm_settings_dialog.set([&](QWidget *, device_comm_settings_form_t &form) {
        comm.push_back(form);
        form.poll_period = 3000;
        return ok;
    });
    EXPECT_EQ(device->ExecuteCommand(8501, 0, 0), 1) << device_test::boxes(boxes);
    ok = false;
    EXPECT_EQ(device->ExecuteCommand(8501, 0, 0), 0);
    ASSERT_EQ(comm.size(), 2u);
    EXPECT_NE(comm[0].poll_period, 3000u);
    EXPECT_EQ(comm[1].poll_period, 3000u);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

} // namespace other_engine_test
