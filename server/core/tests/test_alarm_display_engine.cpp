// Display alarm outputs end to end: an engine with a DWK text display on a pty (its emulator on
// the other end) showing a user variable, and a variable action whose DWK output puts the
// alarm's message on the board while the alarm is on. Setting the variable above the threshold
// brings "ALARM" and the action's name to the board; back below it, the message goes and the
// board shows the variable again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_serial.h"
#include "engine_site.h"
#include "serial_emu.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class AlarmDisplayEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(board_.start(serial_emu::dwk, ""));
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "a"},
            {"device/1", "type", "DWK"},
            {"device/1", "name", "Tablica"},
            {"device/1", "id", "19"},
            {"device/1", "path", board_.path.c_str()},
            {"device/1", "var1", "T"},
            {"user_var/1", "name", "T"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
            {"user_var/1", "type", "1"},
            {"alarm/out/1", "type", "DWK"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "tablica"},
            {"alarm/out/1", "device_id", "19"},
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
    }
    int call(uint32_t command, const std::string &data) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, 0, data, &rep), 0);
        return vqxs_packet_code(rep.header.parameter);
    }
    // Whether a request the board heard from the index on carries text.
    bool heard_since(size_t from, const std::string &text) {
        const auto heard = board_.emu->heard();
        for (size_t i = from; i < heard.size(); ++i)
            if (heard[i].good && heard[i].bytes.find(text) != std::string::npos) return true;
        return false;
    }
    std::string all_heard() {
        std::string all;
        for (const serial_emu::heard_t &h : board_.emu->heard())
            all += (h.good ? "+ " : "- ") + h.bytes + "\n";
        return all;
    }

    engine_test::serial_line board_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(AlarmDisplayEngine, TheBoardShowsTheMessageWhileTheAlarmIsOn) {
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 300)), 0);
    const auto limit = std::chrono::seconds(40); // a display step takes up to about 15 s
    ASSERT_TRUE(vqx_test::wait_until([&] { return board_.heard_text("ALARM Goraco"); }, limit))
        << all_heard();
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 200)), 0);
    const size_t from = board_.emu->heard().size();
    // The next steps show the variable again, no more the message.
    ASSERT_TRUE(vqx_test::wait_until([&] { return heard_since(from, "20.0"); }, limit))
        << all_heard();
    const size_t after = board_.emu->heard().size();
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return board_.emu->heard().size() > after + 1; }, limit));
    EXPECT_FALSE(heard_since(after, "ALARM")) << all_heard();
}

} // namespace
