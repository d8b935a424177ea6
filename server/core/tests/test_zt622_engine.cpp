// The ZT622 controller end to end: an engine with a ZT622 on the controller emulator over
// loopback UDP. "list" shows it running, its variables are published, the client reads its
// record through the site data and runs its commands with the session's rights, its clock is
// set, its settings are read and written and a set point written through its variable reaches
// the active mode, a crash record becomes a report file, a program start a command file, the client's log
// reads (cached and direct) answer, the outside air of the site's ZT652 reaches the controller,
// a ZT652 on "device:<controller>/K480-1" reads the controller's external sensor,
// and after the stop the log records the catch-up wrote are in the main database's series
// with their info strings.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "devices/k480.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "isql.h"
#include "records/zt622_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt622/zt622.h"
#include "zt622/zt622_sos.h"
#include "zt622_emu.h"

namespace {

const char k_zt622_t_info[] = "x3.1|°C|888.8|6|4|fe70|03e8|8000|8000|7";

// A crash record without a time, valid by marker and checksum.
std::vector<uint8_t> sos_record() {
    std::vector<uint8_t> r(ZT622_SOS_SIZE, 0);
    vqx::put_be32(r.data() + 4, ZT622_SOS_MARKER);
    vqx::put_be32(r.data() + 12, 4711);
    vqx::put_be32(r.data() + 28, 0xFFFFFFFFu);
    uint32_t sum = 0;
    for (size_t at = 8; at < r.size(); at += 4) sum += vqx::get_be32(r.data() + at);
    vqx::put_be32(r.data(), sum);
    return r;
}

class Zt622Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        now_ = uint32_t(std::time(nullptr));
        t0_ = now_ - 900;
        t1_ = now_ - 600;
        emu_.put32(ZT622_BLOCK_STATUS, 0, now_ - 7200); // two hours behind: the clock is set
        emu_.put32(ZT622_BLOCK_STATUS, 4, t0_);
        emu_.put32(ZT622_BLOCK_STATUS, 8, t1_);
        emu_.put16(ZT622_BLOCK_STATUS, 53, 875); // room RH
        emu_.put16(ZT622_BLOCK_STATUS, 55, 215); // room temp
        emu_.put8(ZT622_BLOCK_CONTROLLER, 2, 7);
        const char name[] = "Hala";
        for (size_t i = 0; i + 1 < sizeof name; ++i)
            emu_.put8(ZT622_BLOCK_CONTROLLER, uint32_t(3 + i), uint8_t(name[i]));
        emu_.add_log(t0_, vqx_test::zt622_emu::tagged(t0_, {{0, 2}, {1, 210}, {2, 800}}));
        emu_.add_log(t1_, vqx_test::zt622_emu::tagged(t1_, {{0, 3}, {1, 212}, {2, 810}}));
        emu_.set_image_byte(2, 383, 12); // the program number of command files
        ASSERT_EQ(0, emu_.start_udp()) << emu_.slave().error();
        path_ = emu_.inet_path();
#define ZT622_ENGINE_ROWS                                                                  \
    {"site", "name", "Lab"}, {"user/1", "login", "anna"}, {"user/1", "rights", "s"},           \
        {"user/2", "login", "ola"}, {"user/2", "rights", "r"}, {"device/1", "type", "ZT622"},  \
        {"device/1", "name", "Hala"}, {"device/1", "id", "1"},                                 \
        {"device/1", "path", path_.c_str()}, {"device/1", "address", "7"},                     \
        {"device/1", "auto_log_read", "1"}, {"device/1", "auto_sync_clock", "1"}
        if (with_zt652_) {
            // The outside-air transmitter the controller takes its humidity and temperature from.
            const char *rows[][3] = {ZT622_ENGINE_ROWS,
                                     {"device/2", "type", "ZT652"},
                                     {"device/2", "name", "Dwor"},
                                     {"device/2", "id", "2"},
                                     {"device/2", "path", zt652_path_}};
            engine_test::write_config(home_, rows, {"user/1", "user/2"});
        } else {
            const char *rows[][3] = {ZT622_ENGINE_ROWS};
            engine_test::write_config(home_, rows, {"user/1", "user/2"});
        }
#undef ZT622_ENGINE_ROWS
        srv_ = std::make_unique<vqxs::main>();
        ports_ = engine_test::open_service(*srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        stop();
        emu_.stop();
    }
    void stop() {
        anna_.reset();
        ola_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(*srv_, id); }
    static uint32_t call(vqx_test::vqx_client *client, uint32_t id, uint32_t code,
                         const std::string &data, std::string *out = nullptr) {
        return engine_test::device_call(client, id, code, data, out);
    }
    static std::string value_record(uint32_t value) { return engine_test::value_record(value); }
    size_t var_count(const std::string &prefix) {
        size_t n = 0;
        vqxs_vars_t *table = srv_->site()->vars();
        vqxs_var_lock(table);
        vqxs_var_iter_t it;
        for (vqxs_var_t *v = vqxs_var_first(table, &it); v != nullptr; v = vqxs_var_iter_next(&it)) {
            const std::string name = v->name;
            if (name.rfind(prefix, 0) == 0 && name != prefix + "Time") ++n;
        }
        vqxs_var_unlock(table);
        return n;
    }

    vqx_test::zt622_emu emu_{28, true, 7};
    std::string path_;
    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> anna_, ola_;
    uint32_t now_ = 0, t0_ = 0, t1_ = 0;
    bool with_zt652_ = false; // a ZT652 on the site beside the controller
    const char *zt652_path_ = "demo:k480";
};

TEST_F(Zt622Engine, ControllerIsServedEndToEnd) {
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device(1) != nullptr && device(1)->status == 0; }, std::chrono::seconds(60)));
    anna_ = engine_test::logged_in(ports_[0], "anna");
    ola_ = engine_test::logged_in(ports_[0], "ola");

    vqx_test::text_reply list;
    ASSERT_EQ(anna_->text("list", &list), 0);
    EXPECT_NE(list.data.find("1;0;Hala;ZT622;" + path_ + "\n"), std::string::npos) << list.data;

    // 32 variables less the six compost probes this controller has not and the recirculation
    // output (its status bit is clear).
    ASSERT_TRUE(vqx_test::wait_until([&] { return var_count("Hala/") == 25; })) << var_count("Hala/");
    int32_t value = 0;
    EXPECT_TRUE(engine_test::var_value(*srv_, "Hala/room RH", &value));
    EXPECT_EQ(value, 875);
    EXPECT_TRUE(engine_test::var_value(*srv_, "Hala/room temp", &value));
    EXPECT_EQ(value, 215);

    // The record as a client decodes it.
    zt622_current_t cur{};
    ASSERT_TRUE(engine_test::site_device_record(*ola_, 1, "ZT622", &cur));
    EXPECT_EQ(28, zt622_identity_level(&cur.identity));
    EXPECT_EQ(875, cur.status.values[4]);
    EXPECT_EQ(7, cur.address);

    // The clock: the controller was two hours behind.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const uint32_t set = uint32_t(emu_.slave().holding(0)) << 16 | emu_.slave().holding(1);
        return set + 60 >= now_;
    }));

    // Commands with the session's rights.
    EXPECT_EQ(call(ola_.get(), 1, 6, value_record(now_)), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 6, value_record(now_ + 5)), 0u);
    EXPECT_EQ(call(ola_.get(), 1, 23, value_record(1)), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 23, value_record(0x01020304)), 0u);

    // Commands 7 and 8: the settings record read and written back whole.
    std::string settings;
    ASSERT_EQ(call(ola_.get(), 1, 7, "", &settings), 0u);
    ASSERT_EQ(settings.size(), 4u + ZT622_SETTINGS_SIZE);
    EXPECT_EQ(call(ola_.get(), 1, 8, settings), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 8, settings), 0u);

    // A set point written through its variable reaches the settings field of the active mode
    // (mode 1: room RH set point 1).
    emu_.set_image_byte(2, 6, 1);
    vqx_test::packet rep;
    ASSERT_EQ(anna_->request(21, 0, engine_test::set_variable_request("Hala/room RH set point", 650),
                             &rep),
              0);
    EXPECT_EQ(vqxs_packet_code(rep.header.parameter), 0u);
    zt622_settings_t record{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        if (call(ola_.get(), 1, 7, "", &settings) != 0 || settings.size() != 4 + sizeof record)
            return false;
        std::memcpy(&record, settings.data() + 4, sizeof record);
        return zt622_settings_u16(&record, 392) == 650;
    }));
    EXPECT_EQ(1u, zt622_settings_u32(&record, ZT622_SET_MODE));

    // The catch-up has stored both records.
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(1)->last_log_time == t1_; }));

    // Client log reads: the cached one finds nothing new; the direct one returns the whole
    // log as a database file.
    std::string out;
    EXPECT_EQ(call(ola_.get(), 1, 10, "", &out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(call(ola_.get(), 1, 1001, "", &out), 0u);
    ASSERT_GT(out.size(), 1000u);
    const std::string rows = engine_test::isql_answer(
        home_, "direct.fdb", out,
        "SELECT 'N=' || COUNT(*) || '|' FROM tables WHERE name LIKE 'Lab/Hala/%';");
    EXPECT_EQ(engine_test::matches(rows, "N=([0-9]+)\\|"), std::vector<std::string>{"5"})
        << "phase, room temp, room RH, room AH, enthalpy";

    EXPECT_EQ(call(ola_.get(), 1, 11, ""), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 11, ""), 0u);
    EXPECT_EQ(emu_.log_clears(), 1);

    // A crash record becomes a report file in the engine's data folder (beside the main
    // database), then it is cleared.
    emu_.set_sos(sos_record());
    ASSERT_TRUE(vqx_test::wait_until([&] { return emu_.sos_clears() == 1; }));
    const auto report = home_.path(VQXS_PATH_CACHE) / "ZT-622-4711-SOS-0.log";
    EXPECT_TRUE(std::filesystem::exists(report)) << report;

    // A program start the controller asks for: the command file, and the request acknowledged.
    emu_.slave().set_holding(10, 9);
    emu_.put8(ZT622_BLOCK_STATUS, 79, 0x13);
    ASSERT_TRUE(vqx_test::wait_until([&] { return emu_.slave().holding(10) == 0; }));
    emu_.put8(ZT622_BLOCK_STATUS, 79, 0);
    bool command_file = false;
    for (const auto &e : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CACHE) / "commands")) {
        const std::string name = e.path().filename().string();
        const std::string tail = "-07-start-12.cmd";
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            command_file = true;
    }
    EXPECT_TRUE(command_file);

    stop();

    EXPECT_EQ(engine_test::series_values(home_, "Lab/Hala/room temp"),
              (std::vector<std::string>{"210", "212"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/Hala/room RH"),
              (std::vector<std::string>{"800", "810"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/Hala/phase"),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/Hala/room AH").size(), 2u);
    const std::string infos = engine_test::isql_main(
        home_, "SELECT 'I=' || info || '#' FROM tables WHERE name = 'Lab/Hala/room temp';");
    EXPECT_EQ(engine_test::matches(infos, "I=([^#]*)#"), std::vector<std::string>{k_zt622_t_info});
}

// The controller answers only once the site's ZT652 has a reading, so that its first poll finds
// one to send.
class Zt622EngineOutsideAir : public Zt622Engine {
  protected:
    void SetUp() override {
        emu_.slave().script_silence(1 << 30);
        with_zt652_ = true;
        Zt622Engine::SetUp();
    }
};

// The ZT652's humidity and temperature, as its class keeps them, reach the controller's
// registers 2 and 3 and the record's outside-air pair (which the status shows below level 30).
TEST_F(Zt622EngineOutsideAir, TheZt652ReadingReachesTheController) {
    k480_data_t reading{};
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device(2) != nullptr && k480_device_last_reading(device(2), &reading); },
        std::chrono::seconds(60)));
    ASSERT_EQ(6u, reading.kind);
    emu_.slave().script_clear();
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(1)->status == 0; }, std::chrono::seconds(60)));
    zt622_current_t cur{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device(1);
        vqxs_device_lock(d);
        std::memcpy(&cur, d->data_record(), sizeof cur);
        vqxs_device_unlock(d);
        return cur.outside_sent[0] != ZT622_NO_VALUE16;
    }));
    // Sent as the transmitter had it then: a humidity in tenths of a percent.
    EXPECT_EQ(uint16_t(cur.outside_sent[0]), emu_.slave().holding(2));
    EXPECT_EQ(uint16_t(cur.outside_sent[1]), emu_.slave().holding(3));
    EXPECT_GE(cur.outside_sent[0], 0);
    EXPECT_LE(cur.outside_sent[0], 1000);
    EXPECT_EQ(cur.status.outside_rh, cur.outside_sent[0]);
    EXPECT_EQ(cur.status.outside_t, cur.outside_sent[1]);
}

// A ZT652 behind the controller: its path names the controller's first external sensor, whose
// entry the controller's state read brings.
class Zt622EngineSensor : public Zt622Engine {
  protected:
    void SetUp() override {
        emu_.put8(ZT622_BLOCK_SENSORS, 0, 1);      // kind 1: humidity and temperature
        emu_.put16(ZT622_BLOCK_SENSORS, 1, 0x1234); // serial number
        emu_.put16(ZT622_BLOCK_SENSORS, 5, 655);    // 65.5 %
        emu_.put16(ZT622_BLOCK_SENSORS, 7, 0xFF38); // -20.0 °C
        with_zt652_ = true;
        zt652_path_ = "device:Hala/K480-1";
        Zt622Engine::SetUp();
    }
};

TEST_F(Zt622EngineSensor, TheExternalSensorServesAZt652) {
    int32_t rh = 0, t = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return engine_test::var_value(*srv_, "Dwor/RH", &rh) &&
                   engine_test::var_value(*srv_, "Dwor/T", &t);
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(655, rh);
    EXPECT_EQ(-200, t);
    k480_data_t reading{};
    ASSERT_TRUE(k480_device_last_reading(device(2), &reading));
    EXPECT_EQ(6u, reading.kind);
    EXPECT_EQ(0x1234, reading.k6.serial);
}

} // namespace
