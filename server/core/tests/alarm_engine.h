// The fixture of the alarm output engine tests: an engine whose configuration holds the user
// "anna" (administrator), the user variable T and the variable action "Goraco" (T > 25, also
// notified when it ends) with its output 1, besides the test's own rows (its device and output
// 1); a logged-in client, T set through command 21, the action tested through command 24, and
// the rows of a table of the main database after the stop.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "records/command_records.h"
#include "vqx_client.h"

namespace engine_test {

class alarm_engine : public ::testing::Test {
  protected:
    static constexpr size_t kSharedRows = 15;
    // Writes the shared rows and the test's, opens the engine and logs "anna" in.
    template <size_t N> void open(const char *const (&rows)[N][3]) {
        static const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *const shared[kSharedRows][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "a"},
            {"user_var/1", "name", "T"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
            {"user_var/1", "type", "1"},
            {"alarm/action/1", "type", "var"},
            {"alarm/action/1", "alarm_name", "Goraco"},
            {"alarm/action/1", "var_name", "T"},
            {"alarm/action/1", "var_cond", ">"},
            {"alarm/action/1", "var_value", "25"},
            {"alarm/action/1", "var_hysteresis", "0"},
            {"alarm/action/1", "state_off", "1"},
            {"alarm/action/1/out_cfg/1", "cfg_id", "1"},
        };
        const char *all[kSharedRows + N][3];
        for (size_t i = 0; i < kSharedRows + N; ++i)
            for (int j = 0; j < 3; ++j)
                all[i][j] = i < kSharedRows ? shared[i][j] : rows[i - kSharedRows][j];
        write_config(home_, all, {"user/1"});
        ports_ = open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        client_ = logged_in(ports_[0], "anna");
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
    }
    // Stops the engine (its database then readable).
    void stop() {
        client_.reset();
        srv_.close(nullptr);
        closed_ = true;
    }
    // Opens the stopped engine again on the same configuration and logs in.
    void reopen() {
        ports_ = open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        client_ = logged_in(ports_[0], "anna");
        closed_ = false;
    }
    int call(uint32_t command, const std::string &data) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, 0, data, &rep), 0);
        return vqxs_packet_code(rep.header.parameter);
    }
    // T in tenths of a degree.
    int set_t(uint16_t tenths) { return call(21, set_variable_request("T", tenths)); }
    // The operator's test of the variable action "Goraco" (command 24), or of the action of
    // that name through another alarm-test command (39: with its flag, all of the name).
    int test_action(uint32_t command = 24, const char *name = "Goraco") {
        pbuf_t pb;
        pbuf_init(&pb);
        if (command == 39) {
            vqx_general_alarm_test_request_t test{};
            snprintf(test.name, sizeof test.name, "%s", name);
            test.flag = true;
            EXPECT_EQ(vqx_record_encode<vqx_general_alarm_test_request>(&pb, &test), 0);
        } else {
            vqx_alarm_test_request::record test{};
            snprintf(test.text, sizeof test.text, "%s", name);
            EXPECT_EQ(vqx_record_encode<vqx_alarm_test_request>(&pb, &test), 0);
        }
        return call(command, taken_bytes(&pb));
    }
    // The rows of the main database's table of that type and name (after the stop), each the
    // columns' SQL expression, in time order; one text naming the fault when the table is not
    // there once.
    std::vector<std::string> rows(int type, const char *table, const std::string &columns) {
        const std::string tables = isql_main(
            home_, "SELECT 'ID=' || id || '|' FROM tables WHERE type = " + std::to_string(type) +
                       " AND name = '" + table + "';");
        const std::vector<std::string> ids = matches(tables, "ID=([0-9]+)\\|");
        if (ids.size() != 1) return {"no table: " + tables};
        const std::string out = isql_main(
            home_, "SELECT 'R=' || " + columns + " || '|' FROM table" + ids[0] + " ORDER BY t;");
        return matches(out, "R=([^|]*)\\|");
    }

    engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

} // namespace engine_test
