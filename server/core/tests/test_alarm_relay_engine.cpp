// Relay alarm outputs end to end: an engine with a ZT821 relay module (the libmodbus slave over
// Modbus TCP on loopback) and a variable action whose ZT821 output is relay 2. The alarm coming
// on sets bit 1 of holding register 0 and its end clears it, the other relays untouched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_site.h"
#include "instrument_emu.h"
#include "modbus_slave.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class AlarmRelayEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        const instrument_emu::instrument *zt821 = instrument_emu::find("ZT821");
        ASSERT_NE(zt821, nullptr);
        zt821->load(slave_);
        slave_.set_holding(0, 0x80); // relay 8 on
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "a"},
            {"device/1", "type", "ZT821"},
            {"device/1", "name", "Przekazniki"},
            {"device/1", "id", "7"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "modbus_address", "3"},
            {"user_var/1", "name", "T"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
            {"user_var/1", "type", "1"},
            {"alarm/out/1", "type", "ZT821"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "syrena"},
            {"alarm/out/1", "device_id", "7"},
            {"alarm/out/1", "output", "2"},
            {"alarm/action/1", "type", "var"},
            {"alarm/action/1", "alarm_name", "Goraco"},
            {"alarm/action/1", "var_name", "T"},
            {"alarm/action/1", "var_cond", ">"},
            {"alarm/action/1", "var_value", "25"},
            {"alarm/action/1", "var_hysteresis", "0"},
            {"alarm/action/1", "state_off", "1"},
            {"alarm/action/1/out_cfg/1", "cfg_id", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        client_ = engine_test::logged_in(ports_[0], "anna");
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
        slave_.stop();
    }
    int call(uint32_t command, const std::string &data) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, 0, data, &rep), 0);
        return vqxs_packet_code(rep.header.parameter);
    }

    vqx_test::modbus_slave slave_{3};
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(AlarmRelayEngine, TheRelayIsOnWhileTheAlarmIsOn) {
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 300)), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x82; }))
        << slave_.holding(0);
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 200)), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x80; }))
        << slave_.holding(0);
}

} // namespace
