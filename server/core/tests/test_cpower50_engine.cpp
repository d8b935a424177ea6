// A road-weather display end to end: an engine with a CPOWER50 device on the C-Power board
// emulator (loopback TCP) and its five inputs as user variables that a client sets (command
// 21). "list" shows the device running, the board is shown the temperatures in their windows,
// and the site data (command 9) carries the display record in the shared codec's form. The
// alarm after 120 s without all inputs runs on the fake clock in the class's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../drivers/cpower/tests/cpower50_board.h"
#include "base/config.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "cpower/cpower50.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_site.h"
#include "records/cpower50_record.h"
#include "records/device_records.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class Cpower50Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(board_.port(), 0);
        path_ = "inet:127.0.0.1:" + std::to_string(board_.port());
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        // Temperatures in tenths of a degree, the three states 0 or 1.
        const char *temp = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
        const char *flag = "x1||8|0|4|0000|0001|7fff|7fff|7";
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"user_var/1", "name", "TP"},
            {"user_var/1", "info", temp},
            {"user_var/1", "type", "1"},
            {"user_var/2", "name", "TD"},
            {"user_var/2", "info", temp},
            {"user_var/2", "type", "1"},
            {"user_var/3", "name", "W"},
            {"user_var/3", "info", flag},
            {"user_var/3", "type", "1"},
            {"user_var/4", "name", "S"},
            {"user_var/4", "info", flag},
            {"user_var/4", "type", "1"},
            {"user_var/5", "name", "G"},
            {"user_var/5", "info", flag},
            {"user_var/5", "type", "1"},
            {"device/1", "type", "CPOWER50"},
            {"device/1", "name", "Tablica"},
            {"device/1", "id", "4"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "t_air", "TP"},
            {"device/1", "t_road", "TD"},
            {"device/1", "wind", "W"},
            {"device/1", "snow", "S"},
            {"device/1", "slippery", "G"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 4); }
    int set(const char *name, uint16_t raw) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(21, 0, engine_test::set_variable_request(name, raw), &rep), 0);
        return int(vqxs_packet_code(rep.header.parameter));
    }
    bool shown(uint8_t window, const std::string &text) {
        const std::vector<cpower50_test::bytes> got = board_.payloads();
        return std::find(got.begin(), got.end(), cpower50_window_payload(window, text)) !=
               got.end();
    }
    bool site_record(vqxc_cpower50_data_t *out) {
        return engine_test::site_device_record(*client_, 4, "CPOWER50", out);
    }

    cpower50_test::cpower50_board board_;
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(Cpower50Engine, BoardShowsTheVariablesAClientSets) {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->status == 0; }));
    client_ = engine_test::logged_in(ports_[0], "anna");
    vqx_test::text_reply listing;
    ASSERT_EQ(client_->text("list", &listing), 0);
    EXPECT_EQ(listing.data, "4;0;Tablica;CPOWER50;" + path_ + "\n");

    // No warning: the temperatures program, the two temperatures in their windows.
    EXPECT_EQ(set("TP", 215), 0);
    EXPECT_EQ(set("TD", uint16_t(-32)), 0);
    EXPECT_EQ(set("W", 0), 0);
    EXPECT_EQ(set("S", 0), 0);
    EXPECT_EQ(set("G", 0), 0);
    vqxc_cpower50_data_t record{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return shown(1, "21,") && shown(2, "5") && shown(5, "-3,") && shown(6, "2") &&
               site_record(&record) && record.slippery_valid == 1;
    })) << board_.payloads().size() << " payloads";
    EXPECT_EQ(record.air_valid, 1);
    EXPECT_DOUBLE_EQ(record.air, 21.5);
    EXPECT_EQ(record.road_valid, 1);
    EXPECT_DOUBLE_EQ(record.road, -3.2);
    EXPECT_EQ(record.wind_valid, 1);
    EXPECT_EQ(record.snow_valid, 1);
    EXPECT_EQ(record.wind + record.snow + record.slippery, 0);

    // Wind: its warning program instead of the temperatures.
    EXPECT_EQ(set("W", 1), 0);
    const cpower50_test::bytes wind_program = {0x08, 0x00, 0x02, 0x02, 0x03};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const std::vector<cpower50_test::bytes> got = board_.payloads();
        return std::find(got.begin(), got.end(), wind_program) != got.end() &&
               site_record(&record) && record.wind == 1;
    }));
    EXPECT_EQ(record.wind_valid, 1);
    EXPECT_DOUBLE_EQ(record.air, 21.5);
}

} // namespace
