// The ZT624 and ZT626 controllers end to end: an engine with one of each on the controller
// emulator over loopback UDP. Both run; their current data (468 and 608 bytes) reaches a client
// through the site data with its tail fields (remaining gas-phase seconds, the automatic flags,
// the log position, the ZT626's address); the gas collective's queries 17-19 answer from the
// state the polls read and the loop runs the ZT624's measurement on the ZT626's meter; both clocks are set; setup and settings commands run with the session's
// rights; the ZT626's log is read into the data cache and, after the stop, its records are the
// main database's series; its direct log read answers a database file; the ZT624's log
// commands answer 50. A ZT652 behind the ZT626 reads its external sensor.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/zt624.h"
#include "devices/zt62x_group.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "isql.h"
#include "records/zt624_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt624/zt624.h"
#include "zt624_emu.h"

namespace {

struct zt624_current {
    uint8_t b[VQXS_ZT624_RECORD_SIZE];
};
struct zt626_current {
    uint8_t b[VQXS_ZT626_RECORD_SIZE];
};

class Zt624Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        now_ = uint32_t(std::time(nullptr));
        t0_ = now_ - 900;
        t1_ = now_ - 600;
        // The ZT624: two hours behind, asking for a gas measurement (its valves closed) on the
        // CO2 meter of address 4, measuring phase 120 s.
        zt624_.put32(1, 4, now_ - 7200);
        zt624_.put8(1, 112, 0x01);  // record 120: the gas flags
        zt624_.put8(1, 111, 4);     // record 121: co2 source
        // Record bytes 124..127 are block bytes 115..118 as they stand: the measure time and
        // the CO2 reading low byte first.
        zt624_.put8(1, 115, 120);
        zt624_.put8(1, 117, 850 & 0xFF);
        zt624_.put8(1, 118, 850 >> 8);
        zt624_.put16(1, 62, 205);   // record 70: o2
        zt624_.put8(4, 2, 3);       // its own address
        // The ZT626: an hour behind, its log of two records.
        zt626_.put32(2, 0, now_ - 3600);
        zt626_.put32(1, 129, t0_); // oldest
        zt626_.put32(1, 133, t1_); // newest
        zt626_.put8(1, 2, 4);
        zt626_.put8(2, 50, 0x09);  // record 277: request, outside valve
        zt626_.put16(2, 55, 640);  // record 282: co2
        zt626_.add_log(t0_, log_data(2, 215, 650));
        zt626_.add_log(t1_, log_data(3, 218, 660));
        ASSERT_EQ(0, zt624_.start_udp()) << zt624_.slave().error();
        ASSERT_EQ(0, zt626_.start_udp()) << zt626_.slave().error();
        path624_ = zt624_.inet_path();
        path626_ = zt626_.inet_path();
#define ZT624_ENGINE_ROWS                                                                  \
    {"site", "name", "Lab"}, {"user/1", "login", "anna"}, {"user/1", "rights", "s"},           \
        {"user/2", "login", "ola"}, {"user/2", "rights", "r"}, {"device/1", "type", "ZT624"},  \
        {"device/1", "name", "Komora"}, {"device/1", "id", "1"},                               \
        {"device/1", "path", path624_.c_str()}, {"device/1", "address", "3"},                  \
        {"device/1", "auto_sync_clock", "1"}, {"device/2", "type", "ZT626"},                   \
        {"device/2", "name", "Dojrzewalnia"}, {"device/2", "id", "2"},                         \
        {"device/2", "path", path626_.c_str()}, {"device/2", "address", "4"},                  \
        {"device/2", "auto_log_read", "1"}, {"device/2", "auto_sync_clock", "1"}
        if (with_zt652_) {
            // A ZT652 behind the ZT626: its path names the controller's first external sensor.
            const char *rows[][3] = {ZT624_ENGINE_ROWS,
                                     {"device/3", "type", "ZT652"},
                                     {"device/3", "name", "Czujnik"},
                                     {"device/3", "id", "3"},
                                     {"device/3", "path", "device:Dojrzewalnia/K480-1"}};
            engine_test::write_config(home_, rows, {"user/1", "user/2"});
        } else {
            const char *rows[][3] = {ZT624_ENGINE_ROWS};
            engine_test::write_config(home_, rows, {"user/1", "user/2"});
        }
#undef ZT624_ENGINE_ROWS
        srv_ = std::make_unique<vqxs::main>();
        ports_ = engine_test::open_service(*srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        stop();
        zt624_.stop();
        zt626_.stop();
    }
    void stop() {
        anna_.reset();
        ola_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }
    // A log record's data: phase, air temperature and humidity.
    static std::vector<uint8_t> log_data(uint8_t phase, uint16_t t, uint16_t rh) {
        std::vector<uint8_t> d(ZT626_LOG_DATA, 0);
        d[4] = phase;
        d[5] = 40; // ventilation
        d[10] = uint8_t(rh >> 8);
        d[11] = uint8_t(rh);
        d[12] = uint8_t(t >> 8);
        d[13] = uint8_t(t);
        return d;
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(*srv_, id); }
    static uint32_t call(vqx_test::vqx_client *client, uint32_t id, uint32_t code,
                         const std::string &data, std::string *out = nullptr) {
        return engine_test::device_call(client, id, code, data, out);
    }
    static std::string value_record(uint32_t value) { return engine_test::value_record(value); }

    vqx_test::zt624_emu zt624_{624, 2, 0, 3};
    vqx_test::zt624_emu zt626_{626, 9, 7, 4};
    std::string path624_, path626_;
    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> anna_, ola_;
    uint32_t now_ = 0, t0_ = 0, t1_ = 0;
    bool with_zt652_ = false;
};

TEST_F(Zt624Engine, ControllersAreServedEndToEnd) {
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return device(1) != nullptr && device(1)->status == 0 && device(2) != nullptr &&
                   device(2)->status == 0;
        },
        std::chrono::seconds(60)));
    anna_ = engine_test::logged_in(ports_[0], "anna");
    ola_ = engine_test::logged_in(ports_[0], "ola");
    vqx_test::text_reply list;
    ASSERT_EQ(anna_->text("list", &list), 0);
    EXPECT_NE(list.data.find("1;0;Komora;ZT624;" + path624_ + "\n"), std::string::npos) << list.data;
    EXPECT_NE(list.data.find("2;0;Dojrzewalnia;ZT626;" + path626_ + "\n"), std::string::npos);

    // The gas collective's queries: bus address, gas state, remaining seconds.
    uint8_t address = 0;
    ASSERT_EQ(0, zt624_device_query(device(1), VQXS_QUERY_BUS_ADDRESS, &address));
    EXPECT_EQ(3, address);
    ASSERT_EQ(0, zt626_device_query(device(2), VQXS_QUERY_BUS_ADDRESS, &address));
    EXPECT_EQ(4, address);
    vqxs_zt62x_gas_state_t g4{}, g6{};
    ASSERT_EQ(0, zt624_device_query(device(1), VQXS_QUERY_GAS_DATA, &g4));
    EXPECT_EQ(1, g4.request);
    EXPECT_EQ(0u, g4.valve_state);
    EXPECT_EQ(4, g4.co2_source);
    EXPECT_EQ(120u, g4.measure_time);
    EXPECT_EQ(850, g4.co2);
    EXPECT_EQ(205, g4.o2);
    ASSERT_EQ(0, zt626_device_query(device(2), VQXS_QUERY_GAS_DATA, &g6));
    EXPECT_EQ(1, g6.request);
    EXPECT_EQ(2u, g6.valve_state);
    EXPECT_EQ(640, g6.co2);
    EXPECT_EQ(-32768, g6.o2);

    // The loop lets the ZT624 measure room air on the ZT626's meter: the internal valve word
    // reaches the ZT624 (registers 11 and 7, request 100) and its remaining measuring seconds
    // (query 19) its record's tail.
    zt624_current c4{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        if (!engine_test::site_record_among(*ola_, {1, 2}, 1, "ZT624", &c4)) return false;
        const uint16_t left = vqx::get_le16(c4.b + ZT624_CUR_TAIL + ZT62X_TAIL_GAS_SECONDS);
        return left > 0 && left <= 120 && zt624_.slave().holding(11) == 1 &&
               zt624_.slave().holding(7) == 1;
    }, std::chrono::seconds(60)));
    EXPECT_EQ(2, c4.b[30]) << "the level";
    EXPECT_EQ(0, c4.b[31]) << "supported";
    EXPECT_EQ(1, c4.b[ZT624_CUR_STATE]) << "block 1 present";
    EXPECT_EQ(0x8000, vqx::get_le16(c4.b + ZT624_CUR_TAIL + ZT62X_TAIL_EXT_T)) << "no ZT652";
    EXPECT_EQ(0, c4.b[ZT624_CUR_TAIL + ZT62X_TAIL_AUTO_LOG]) << "automatic log reading off";
    EXPECT_EQ(1, c4.b[ZT624_CUR_TAIL + ZT62X_TAIL_AUTO_CLOCK]);
    EXPECT_EQ(0xFFFF, vqx::get_le16(c4.b + ZT624_CUR_TAIL + ZT62X_TAIL_POSITION));
    EXPECT_EQ(0u, device(1)->problem_flags & 0x4u);

    // The ZT626's log is read into the cache; then its position is 1000.
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(2)->last_log_time == t1_; }));
    zt626_current c6{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::site_record_among(*ola_, {1, 2}, 2, "ZT626", &c6) &&
               vqx::get_le16(c6.b + ZT626_CUR_TAIL + ZT62X_TAIL_POSITION) == 1000;
    }));
    EXPECT_EQ(7u, zt62x_rec_u32(c6.b, ZT626_ID_LEVEL_USED));
    EXPECT_EQ(0u, zt62x_rec_u32(c6.b, ZT626_ID_SUPPORT));
    EXPECT_EQ(1, c6.b[ZT626_CUR_TAIL + ZT62X_TAIL_AUTO_LOG]);
    EXPECT_EQ(4, c6.b[ZT626_CUR_TAIL + ZT626_TAIL_ADDRESS]);
    EXPECT_EQ(0, c6.b[ZT626_CUR_TAIL + ZT626_TAIL_CONFLICT]);
    EXPECT_EQ(t1_, zt62x_rec_u32(c6.b + ZT626_CUR_STATE, ZT626_ST_LOG_NEWEST));

    // Both clocks set.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const uint32_t set = uint32_t(zt624_.slave().holding(0)) << 16 | zt624_.slave().holding(1);
        return set + 60 >= now_ && zt626_.clock() + 60 >= now_;
    }));

    // Commands with the session's rights: setup and settings read and written back, the clock.
    std::string setup, settings;
    ASSERT_EQ(call(ola_.get(), 1, 6, "", &setup), 0u);
    EXPECT_EQ(setup.size(), 4u + ZT624_SETUP_SIZE);
    EXPECT_EQ(call(ola_.get(), 1, 7, setup), VQXS_E_ACCESS_DENIED);
    ASSERT_EQ(call(ola_.get(), 2, 8, "", &settings), 0u);
    ASSERT_EQ(settings.size(), 4u + ZT626_SETTINGS_SIZE);
    EXPECT_EQ(call(anna_.get(), 2, 9, settings), 0u);
    EXPECT_EQ(call(ola_.get(), 2, 5, value_record(now_)), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 2, 5, value_record(now_ + 5)), 0u);
    EXPECT_EQ(now_ + 5, zt626_.clock());

    // Log reads: the ZT624's layout is not known; the ZT626's direct read is a database file.
    EXPECT_NE(call(ola_.get(), 1, 11, ""), 0u);
    std::string out;
    EXPECT_EQ(call(ola_.get(), 2, 11, "", &out), 0u);
    EXPECT_TRUE(out.empty()) << "nothing new for the cache";
    EXPECT_EQ(call(ola_.get(), 2, 1001, "", &out), 0u);
    ASSERT_GT(out.size(), 1000u);
    const std::string rows = engine_test::isql_answer(
        home_, "direct.fdb", out,
        "SELECT 'N=' || COUNT(*) || '|' FROM tables WHERE name LIKE 'Lab/Dojrzewalnia/%';");
    EXPECT_EQ(engine_test::matches(rows, "N=([0-9]+)\\|"), std::vector<std::string>{"13"});
    EXPECT_EQ(call(anna_.get(), 2, 12, ""), 0u);
    EXPECT_EQ(zt626_.log_clears(), 1);

    stop();

    EXPECT_EQ(engine_test::series_values(home_, "Lab/Dojrzewalnia/T powietrza"),
              (std::vector<std::string>{"215", "218"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/Dojrzewalnia/RH powietrza"),
              (std::vector<std::string>{"650", "660"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/Dojrzewalnia/faza"),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/Dojrzewalnia/wentylacja"),
              (std::vector<std::string>{"40", "40"}));
}

// A ZT652 on "device:Dojrzewalnia/K480-1" reads the ZT626's first external sensor, whose
// entry the controller's state reads bring (block 8); the controllers take it as outside air.
class Zt624EngineSensor : public Zt624Engine {
  protected:
    void SetUp() override {
        zt626_.put8(8, 0, 1);       // kind 1: humidity and temperature
        zt626_.put16(8, 1, 0x1234); // serial number
        zt626_.put16(8, 5, 655);    // 65.5 %
        zt626_.put16(8, 7, 0xFF38); // -20.0 °C
        with_zt652_ = true;
        Zt624Engine::SetUp();
    }
};

TEST_F(Zt624EngineSensor, TheExternalSensorServesAZt652) {
    int32_t rh = 0, t = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return engine_test::var_value(*srv_, "Czujnik/RH", &rh) &&
                   engine_test::var_value(*srv_, "Czujnik/T", &t);
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(655, rh);
    EXPECT_EQ(-200, t);
    // The site's ZT652 is the ZT624's outside air: registers 2 and 3 and its record's tail.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            return zt624_.slave().holding(2) == 655 && zt624_.slave().holding(3) == 0xFF38;
        },
        std::chrono::seconds(60)));
    anna_ = engine_test::logged_in(ports_[0], "anna");
    zt624_current c4{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::site_record_among(*anna_, {1, 2, 3}, 1, "ZT624", &c4) &&
               vqx::get_le16(c4.b + ZT624_CUR_TAIL + ZT62X_TAIL_EXT_RH) == 655;
    }));
    EXPECT_EQ(0xFF38, vqx::get_le16(c4.b + ZT624_CUR_TAIL + ZT62X_TAIL_EXT_T));
}

} // namespace
