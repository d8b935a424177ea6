// The small instrument classes end to end: an engine with an incubator, a weather transmitter,
// a hybrid charge controller, a sonic ranging sensor, a pressure transducer, a CO2 meter, a flow
// meter, a microphone tester and a text display, each on a serial line whose other end its
// emulator drives, a GPS receiver fed by gpsfake, a climate chamber behind the stand-in of its
// appliance library and a PLANET camera answering on a loopback UDP port. "list" shows them
// communicating, each device's record in the site data (command 9) decodes with the shared
// codec to what its driver read, the variables carry the emulated readings (an invalid one as
// its marker), the display shows the incubator's temperature and then an alarm message handed
// to it through the driver-call query, a client's write of the chamber's set temperature reaches
// the appliance, and after the stop the logged series are in the main database while the
// chamber's password is in no log file.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "base/status.h"
#include "core/vars.h"
#include "channels.h"
#include "devices/device_manager.h"
#include "devices/display_class.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_serial.h"
#include "engine_series.h"
#include "engine_site.h"
#include "heracell/hc240.h"
#include "instruments/gps.h"
#include "instruments/planet_ica102.h"
#include "instruments/simple.h"
#include "instruments/sr50a.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"
#include "memmert/memmert.h"
#include "memmert_shim_client.h"
#include "peers.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "serial_emu.h"
#include "wsh_sample.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// A PLANET camera on a loopback UDP port: every query is answered with the status the test set.
class planet_peer {
  public:
    planet_peer() {
        fd_ = vqx_test::bind_loopback(SOCK_DGRAM, false, &port_);
        std::memcpy(answer_ + 35, "ICA-102 camera  ", 16);
        std::memcpy(answer_ + 52, "firmware 1.2", 12);
        if (fd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~planet_peer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    planet_peer(const planet_peer &) = delete;
    planet_peer &operator=(const planet_peer &) = delete;
    bool ok() const { return thread_.joinable(); }
    uint16_t port() const { return port_; }
    int queries() const { return queries_.load(); }

  private:
    void run() {
        // Bounded: each round waits at most 100 ms, and the destructor stops it.
        for (int round = 0; round < 100000 && !stop_; ++round) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            uint8_t in[64];
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0) continue;
            ++queries_;
            sendto(fd_, answer_, sizeof answer_, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    int fd_ = -1;
    uint16_t port_ = 0;
    uint8_t answer_[PLANET_ICA102_ANSWER] = {};
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};

// A sentence with its "*hh" check and CR LF.
std::string ieng_nmea(const std::string &body) {
    uint8_t x = 0;
    for (char ch : body) x ^= uint8_t(ch);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return "$" + body + "*" + hex + "\r\n";
}

class InstrumentEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(incubator_.start(serial_emu::hc240,
                                     "0001a0ff:00f0:0x12:ABCD:0000:0001|"
                                     "0037.00:0036.95:0199.00|0005.00:0004.98|0021.00:0020.50|"
                                     "0001.00"));
        ASSERT_TRUE(weather_.start(serial_emu::wxt520,
                                   "0R0,Dm=123D,Sm=2.5M,Ua=45.6P,Pa=1013.2H,Rc=1.23M,Rd=10s,"
                                   "Ri=0.4M,Hc=0.1M,Hd=7s,Hi=0.2M"));
        ASSERT_TRUE(hybrid_.start(serial_emu::wsh, serial_emu::wsh_sample_payload()));
        ASSERT_TRUE(snow_.start(serial_emu::sr50a, "01;1500;180;21.50;01010;"));
        ASSERT_TRUE(well_.start(serial_emu::cs450, "2\r\n SerNum = 12345 \r\n Pressure=1.5 psi\r\n "
                                                   "Therm = -2.34 C\r\nSIG 1"));
        // The meters that talk unasked have their readings on the line before the engine starts:
        // one for each poll the test waits for.
        ASSERT_TRUE(gas_.start(serial_emu::co2a, ""));
        ASSERT_TRUE(water_.start(serial_emu::flow, ""));
        for (int i = 0; i < 100; ++i) {
            gas_.emu->speak("1000");
            water_.emu->speak("12345 678901");
        }
        ASSERT_TRUE(microphone_.start(serial_emu::semlda, ""));
        ASSERT_TRUE(board_.start(serial_emu::dwk, ""));
        // The receiver: a fix a second, replayed by gpsfake in a loop onto its line.
        ASSERT_TRUE(gps_pty_.ok()) << gps_pty_.error();
        const std::string log = (home_.root() / "receiver.nmea").string();
        {
            std::ofstream out(log, std::ios::binary);
            for (int t = 0; t < 40; ++t) {
                char hms[16];
                std::snprintf(hms, sizeof hms, "1235%02d", 19 + t);
                out << ieng_nmea(std::string("GPRMC,") + hms +
                                 ",A,4807.038,N,01131.000,E,022.4,084.4,181226,003.1,W")
                    << ieng_nmea(std::string("GPGGA,") + hms +
                                 ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
            }
        }
        const uint16_t gpsd_port = vqx_test::free_loopback_port(SOCK_STREAM);
        ASSERT_NE(gpsd_port, 0);
        gpsfake_ = std::make_unique<vqx_test::child_process>(std::vector<std::string>{
            "sh", "-c",
            "exec gpsfake -q -p -c 0.05 -P " + std::to_string(gpsd_port) +
                " -r '?WATCH={\"enable\":true,\"nmea\":true}' '" + log + "' > '" +
                vqx_test::pty_pair::target(gps_pty_.second()) + "' 2>/dev/null"});
        ASSERT_TRUE(gpsfake_->ok());
        gps_path_ = "serial:" + vqx_test::pty_pair::target(gps_pty_.first());
        // The chamber: the appliance library's stand-in, its readings set here.
        memmert_set_library(vqx_test::peer_program("libmemmert.so"));
        ASSERT_TRUE(shim_.ok()) << dlerror();
        shim_.reset();
        shim_.value("RemoteState", "3");
        shim_.value("TSet", "37.45");
        shim_.value("T1Real", "-5.04");
        ASSERT_TRUE(camera_.ok());
        camera_path_ = "inet:127.0.0.1:" + std::to_string(camera_.port());
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "HERACELL240"},
            {"device/1", "name", "Inkubator"},
            {"device/1", "id", "11"},
            {"device/1", "path", incubator_.path.c_str()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/2", "type", "WXT520"},
            {"device/2", "name", "Pogoda"},
            {"device/2", "id", "12"},
            {"device/2", "path", weather_.path.c_str()},
            {"device/2", "log_run", "1"},
            {"device/2", "log_period", "1"},
            {"device/3", "type", "WSH"},
            {"device/3", "name", "Hybryda"},
            {"device/3", "id", "13"},
            {"device/3", "path", hybrid_.path.c_str()},
            {"device/3", "power_level", "5000"},
            {"device/3", "voltage_level", "48"},
            {"device/4", "type", "SR50A"},
            {"device/4", "name", "Snieg"},
            {"device/4", "id", "14"},
            {"device/4", "path", snow_.path.c_str()},
            {"device/4", "address", "01"},
            {"device/4", "zero", "2000"},
            {"device/4", "period", "1"},
            {"device/4", "log_run", "1"},
            {"device/4", "log_period", "1"},
            {"device/5", "type", "CS450"},
            {"device/5", "name", "Studnia"},
            {"device/5", "id", "15"},
            {"device/5", "path", well_.path.c_str()},
            {"device/5", "zero", "100"},
            {"device/6", "type", "CO2A"},
            {"device/6", "name", "Gaz"},
            {"device/6", "id", "16"},
            {"device/6", "path", gas_.path.c_str()},
            {"device/6", "meter_type", "EE80"},
            {"device/6", "log_run", "1"},
            {"device/6", "log_period", "1"},
            {"device/7", "type", "FLOW"},
            {"device/7", "name", "Woda"},
            {"device/7", "id", "17"},
            {"device/7", "path", water_.path.c_str()},
            {"device/7", "meter_type", "MPW"},
            {"device/7", "log_run", "1"},
            {"device/7", "log_period", "1"},
            {"device/8", "type", "SEMLDA"},
            {"device/8", "name", "Mikrofon"},
            {"device/8", "id", "18"},
            {"device/8", "path", microphone_.path.c_str()},
            {"device/9", "type", "DWK"},
            {"device/9", "name", "Tablica"},
            {"device/9", "id", "19"},
            {"device/9", "path", board_.path.c_str()},
            {"device/9", "var1", "Inkubator/T"},
            {"device/9", "font1", "2"},
            {"device/10", "type", "GPS"},
            {"device/10", "name", "Odbiornik"},
            {"device/10", "id", "20"},
            {"device/10", "path", gps_path_.c_str()},
            {"device/11", "type", "MEMMERT"},
            {"device/11", "name", "Komora"},
            {"device/11", "id", "30"},
            {"device/11", "path", "inet:10.0.0.7"},
            {"device/11", "username", "operator"},
            {"device/11", "password", "Tajne-Haslo-7"},
            {"device/11", "log_run", "1"},
            {"device/11", "log_period", "1"},
            {"device/12", "type", "PLANET_ICA102"},
            {"device/12", "name", "Kamera"},
            {"device/12", "id", "31"},
            {"device/12", "path", camera_path_.c_str()},
            {"device/12", "poll_period", "1000"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
        memmert_set_library(nullptr);
        // gpsfake stops its gpsd when it ends by a signal it handles, not by SIGKILL.
        if (gpsfake_ != nullptr && gpsfake_->ok()) {
            ::kill(gpsfake_->pid(), SIGTERM);
            gpsfake_->wait_exit(10000);
        }
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(srv_, id); }
    bool var_value(const char *name, uint32_t *value) {
        return engine_test::var_word(srv_, name, value);
    }
    // The device's record from the site data (command 9, every device of the site watched),
    // decoded with the model table's codec of its type: its entry is the one with the device's
    // number, the record version of the type and status 0 whose record decodes.
    std::vector<uint8_t> decoded_record(uint32_t id, const char *type) {
        const vqxc_device_model_t *model = vqxc_device_model_find(type);
        EXPECT_NE(model, nullptr) << type;
        if (model == nullptr) return {};
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(9, 0, engine_test::site_data_request(k_ids), &rep), 0);
        EXPECT_EQ(vqxs_packet_code(rep.header.parameter), 0) << type;
        const std::string &reply = rep.data;
        for (size_t at = 0; at + 20 <= reply.size(); ++at) {
            uint32_t head[5];
            std::memcpy(head, reply.data() + at, sizeof head);
            if (head[0] != id || head[1] != uint32_t(model->version) || head[2] != 0 ||
                head[4] < 4 || at + 16 + head[4] > reply.size())
                continue;
            std::vector<uint8_t> record(model->size, 0);
            pbuf_t pb;
            pbuf_init(&pb);
            int rc = pbuf_assign(&pb, reply.data() + at + 20, uint32_t(head[4] - 4));
            if (rc == 0) rc = model->codec(&pb, PBUF_MODE_DECODE, record.data(), model->version,
                                           nullptr);
            const bool whole = rc == 0 && pb.cursor == pb.length;
            pbuf_free(&pb);
            if (whole) return record;
        }
        return {}; // none (yet)
    }

    static inline const std::vector<uint32_t> k_ids = {11, 12, 13, 14, 15, 16,
                                                       17, 18, 19, 20, 30, 31};
    engine_test::serial_line incubator_, weather_, hybrid_, snow_, well_, gas_, water_,
        microphone_, board_;
    engine_test::engine_home home_;
    vqx_test::pty_pair gps_pty_;
    std::unique_ptr<vqx_test::child_process> gpsfake_;
    std::string gps_path_;
    vqx_test::memmert_shim shim_{vqx_test::peer_program("libmemmert.so")};
    planet_peer camera_;
    std::string camera_path_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

TEST_F(InstrumentEngine, EmulatedInstrumentsArePolledPublishedAndLogged) {
    ASSERT_TRUE(engine_test::devices_answer(srv_, k_ids));
    client_ = engine_test::logged_in(ports_[0], "anna");
    engine_test::expect_listed(*client_, {
                                          "11;0;Inkubator;HERACELL240;" + incubator_.path,
                                          "12;0;Pogoda;WXT520;" + weather_.path,
                                          "13;0;Hybryda;WSH;" + hybrid_.path,
                                          "14;0;Snieg;SR50A;" + snow_.path,
                                          "15;0;Studnia;CS450;" + well_.path,
                                          "16;0;Gaz;CO2A;" + gas_.path,
                                          "17;0;Woda;FLOW;" + water_.path,
                                          "18;0;Mikrofon;SEMLDA;" + microphone_.path,
                                          "19;0;Tablica;DWK;" + board_.path,
                                          "20;0;Odbiornik;GPS;" + gps_path_,
                                          std::string("30;0;Komora;MEMMERT;inet:10.0.0.7"),
                                          "31;0;Kamera;PLANET_ICA102;" + camera_path_});

    // The records as clients decode them.
    std::vector<uint8_t> bytes = decoded_record(11, "HERACELL240");
    ASSERT_EQ(bytes.size(), sizeof(hc240_data_t));
    hc240_data_t incubator;
    std::memcpy(&incubator, bytes.data(), sizeof incubator);
    EXPECT_EQ(incubator.temperature, 3695);
    EXPECT_EQ(incubator.co2, 498);
    bytes = decoded_record(12, "WXT520");
    ASSERT_EQ(bytes.size(), sizeof(wxt520_values_t));
    wxt520_values_t weather;
    std::memcpy(&weather, bytes.data(), sizeof weather);
    EXPECT_EQ(weather.ua, 456);
    EXPECT_EQ(weather.valid[0], 0); // no temperature in the answer
    EXPECT_EQ(weather.pa, 10132);    // decimals read in the engine's threads too
    bytes = decoded_record(14, "SR50A");
    ASSERT_EQ(bytes.size(), sizeof(sr50a_values_t));
    sr50a_values_t snow;
    std::memcpy(&snow, bytes.data(), sizeof snow);
    EXPECT_EQ(snow.depth, 500);
    // 1.5 psi is 153 mm, 53 beyond the zero offset.
    bytes = decoded_record(15, "CS450");
    ASSERT_EQ(bytes.size(), sizeof(cs450_values_t));
    cs450_values_t well;
    std::memcpy(&well, bytes.data(), sizeof well);
    EXPECT_EQ(well.serial, 12345u);
    EXPECT_EQ(well.level_zeroed, 53);
    bytes = decoded_record(16, "CO2A");
    ASSERT_EQ(bytes.size(), sizeof(co2a_values_t));
    co2a_values_t gas;
    std::memcpy(&gas, bytes.data(), sizeof gas);
    EXPECT_EQ(gas.type, co2a_type_index("EE80"));
    EXPECT_EQ(gas.value, co2a_convert(co2a_type_index("EE80"), 1000));
    bytes = decoded_record(17, "FLOW");
    ASSERT_EQ(bytes.size(), sizeof(flow_values_t));
    flow_values_t water;
    std::memcpy(&water, bytes.data(), sizeof water);
    EXPECT_EQ(water.flow, 12345u);
    EXPECT_EQ(water.total, 678901u);
    EXPECT_EQ(decoded_record(18, "SEMLDA"), std::vector<uint8_t>{0});
    EXPECT_EQ(decoded_record(19, "DWK"), (std::vector<uint8_t>{0, 0}));
    bytes = decoded_record(30, "MEMMERT");
    ASSERT_EQ(bytes.size(), 268u);
    memmert_values_t chamber;
    std::memcpy(&chamber, bytes.data(), sizeof chamber);
    EXPECT_EQ(chamber.measured, -50);
    EXPECT_EQ(chamber.set_point, 375);
    bytes = decoded_record(31, "PLANET_ICA102");
    ASSERT_EQ(bytes.size(), sizeof(planet_ica102_status_t));
    planet_ica102_status_t planet;
    std::memcpy(&planet, bytes.data(), sizeof planet);
    EXPECT_EQ(std::memcmp(planet.bytes35, "ICA-102 camera  ", 16), 0);
    EXPECT_GE(camera_.queries(), 1);
    // The receiver's fix, once gpsfake's sentences flow (the driver's wait paces the polls).
    gps_fix_t fix{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        bytes = decoded_record(20, "GPS");
        if (bytes.size() == sizeof fix) std::memcpy(&fix, bytes.data(), sizeof fix);
        return fix.valid != 0;
    }));
    EXPECT_NEAR(fix.latitude, 48.1173f, 1e-4);
    EXPECT_GE(fix.time, 1797597319u); // 2026-12-18 12:35:19 UTC, the log's first fix

    struct var_case {
        const char *name;
        uint32_t value;
    };
    const var_case vars[] = {
        {"Inkubator/T", 3695},
        {"Inkubator/CO2", 498},
        {"Pogoda/T", 0x7FFF}, // not in the answer: the invalid marker
        {"Pogoda/RH", 456},
        {"Pogoda/DIR", 123},
        {"Hybryda/Battery voltage", 20 * 201},
        {"Snieg/D", 500},
        {"Studnia/D2", 153},
        {"Studnia/D", 53},
        {"Studnia/T", uint32_t(-23)},
        {"Gaz/CO2", co2a_convert(co2a_type_index("EE80"), 1000)},
        {"Woda/FLOW", 12345},
        {"Woda/TOTAL", 678901},
        {"Komora/T", uint16_t(-50)},
        {"Komora/TSet", 375},
    };
    for (const var_case &v : vars) {
        uint32_t value = 0;
        ASSERT_TRUE(vqx_test::wait_until([&] { return var_value(v.name, &value); })) << v.name;
        EXPECT_EQ(value, v.value) << v.name;
    }

    // The display shows the incubator's temperature (its degree sign as the board's
    // apostrophe), then an alarm message handed to it through the driver-call query.
    ASSERT_TRUE(vqx_test::wait_until([&] { return board_.heard_text("36.95"); }));
    EXPECT_TRUE(board_.heard_text("'C"));
    ASSERT_EQ(engine_test::display_message(device(19), 3, "Za wysoka temperatura"), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return board_.heard_text("ALARM Za wysoka"); }));

    // A client's write of the set temperature reaches the appliance (0.1 °C: 40.0).
    vqx_test::packet written;
    ASSERT_EQ(client_->request(21, 0, engine_test::set_variable_request("Komora/TSet", 400),
                               &written),
              0);
    ASSERT_EQ(vqxs_packet_code(written.header.parameter), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return std::string(shim_.log()).find("SetValue(TSet,40.0)") != std::string::npos;
    })) << shim_.log();

    // A few logs, then the stop: the series are in the main database.
    for (uint32_t id : {11u, 12u, 14u, 16u, 17u, 30u}) {
        uint32_t polls = device(id)->poll_count;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device(id)->poll_count >= polls + 2; }))
            << id;
    }
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;
    struct series_case {
        const char *name;
        const char *value;
    };
    const series_case series[] = {
        {"Lab/Inkubator/T", "3695"},
        {"Lab/Pogoda/RH", "456"},
        {"Lab/Snieg/D", "500"},
        {"Lab/Woda/FLOW", "12345"},
        {"Lab/Woda/TOTAL", "678901"},
        {"Lab/Komora/T", "-50"},
    };
    for (const series_case &s : series) {
        std::vector<std::string> values = engine_test::series_values(home_, s.name);
        ASSERT_FALSE(values.empty()) << s.name;
        for (const std::string &v : values)
            EXPECT_EQ(v, s.value) << s.name;
    }
    const std::string co2 = std::to_string(co2a_convert(co2a_type_index("EE80"), 1000));
    for (const std::string &v : engine_test::series_values(home_, "Lab/Gaz/CO2"))
        EXPECT_EQ(v, co2) << "Lab/Gaz/CO2";
    EXPECT_FALSE(engine_test::series_values(home_, "Lab/Gaz/CO2").empty());

    // The chamber's password went to the appliance's library only.
    EXPECT_NE(std::string(shim_.log()).find("CreateDevice(10.0.0.7,operator,Tajne-Haslo-7)"),
              std::string::npos);
    size_t log_files = 0;
    EXPECT_TRUE(engine_test::logs_holding(home_, "Tajne-Haslo-7", &log_files).empty());
    EXPECT_GT(log_files, 0u);
}

} // namespace
