// A BACnet device end to end: the engine polls a BACnet/IP device of ours on loopback UDP.
// "list" shows the device communicating, its objects are variables under the names and units
// the device gives them, command 9 carries its current-data record in the shared codec's form,
// a variable write reaches the analog-value object scaled (the read-only object's is refused),
// command 17 lists the device through the interface and its objects by its path, and after the
// stop the logged object is a series of the main database. The engine's BACnet/IP socket is on
// the port of the device's configuration. A device that goes silent, or whose answers cannot
// be decoded, is lost: its values are invalid and nothing is logged while it lasts.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <ctime>

#include <cstring>
#include <string>
#include <vector>

#include "bacnet/bacnet_stack.h"
#include "bacnet_peer.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "base/config.h"
#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "devices/device_manager.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "engine_calls.h"
#include "records/bacnet_record.h"
#include "records/device_records.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

using bacnet_test::peer_object;

class BacnetEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.ok());
        // Who-Is goes to the peer; the layer's own port is the configuration's.
        local_port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(local_port_, 0);
        const std::string local_port = std::to_string(local_port_);
        bacnet_stack_settings_t s;
        snprintf(s.broadcast, sizeof s.broadcast, "127.0.0.1");
        s.broadcast_port = peer_.port();
        s.apdu_timeout_ms = 1000;
        s.apdu_retries = 1;
        bacnet_stack_configure(&s);
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "BACNET"},
            {"device/1", "name", "Centrala"},
            {"device/1", "id", "7"},
            {"device/1", "path", "bacnet:2001"},
            {"device/1", "bacnet_port", local_port.c_str()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/1", "bacnet_record_count", "3"},
            {"device/1", "id0", "1"},
            {"device/1", "type0", "0"},
            {"device/1", "log_enable0", "1"},
            {"device/1", "bacnet_read_only0", "0"}, // an analog input stays read-only
            {"device/1", "id1", "3"},
            {"device/1", "type1", "2"},
            {"device/1", "bacnet_read_only1", "0"},
            {"device/1", "scale_enable1", "1"},
            {"device/1", "scale_a1", "2"},
            {"device/1", "scale_b1", "1"},
            {"device/1", "id2", "5"},
            {"device/1", "type2", "3"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
        bacnet_stack_settings_t defaults;
        bacnet_stack_configure(&defaults);
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 7); }
    int var_write(const char *name, float value) {
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
        uint32_t word;
        std::memcpy(&word, &value, 4);
        vqx::put_le32(cell, word);
        vqxs_vars_t *vars = srv_.site()->vars();
        vqxs_var_lock(vars);
        int rc = vqxs_var_write(vars, name, cell);
        vqxs_var_unlock(vars);
        return rc;
    }
    float var_float(const char *name) {
        uint32_t word = 0;
        float f = -1;
        if (engine_test::var_word(srv_, name, &word)) std::memcpy(&f, &word, 4);
        return f;
    }
    // Command 17 of a kind with a text: the reply's text (without its zero) and the code.
    int list(uint8_t kind, const std::string &text, std::string *out) {
        pbuf_t req;
        pbuf_init(&req);
        pbuf_put_u8(&req, kind);
        pbuf_put_u32(&req, 0);
        const std::string block = text + '\0';
        pbuf_put_blob(&req, block.data(), uint32_t(block.size()));
        std::string request(reinterpret_cast<char *>(req.data), req.length);
        pbuf_free(&req);
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(17, 0, request, &rep), 0);
        *out = rep.data.empty() ? rep.data : rep.data.substr(0, rep.data.size() - 1);
        return vqxs_packet_code(rep.header.parameter);
    }
    // The device's current-data record from the site data (command 9).
    bool site_record(vqxc_bacnet_data_t *out) {
        return engine_test::site_device_record(*client_, 7, "BACNET", out);
    }
    // The times (s since 1970) of the rows of a series of the main database (engine closed).
    std::vector<int64_t> logged_times(const std::string &series) {
        const std::string out = engine_test::isql_main(
            home_, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + series +
                       "';");
        const std::vector<std::string> ids = engine_test::matches(out, "ID=([0-9]+)\\|");
        if (ids.size() != 1) return {};
        const std::string rows = engine_test::isql_main(
            home_, "SELECT 'T=' || DATEDIFF(SECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO t) || "
                   "'|' FROM table" + ids[0] + ";");
        std::vector<int64_t> times;
        for (const std::string &t : engine_test::matches(rows, "T=(-?[0-9]+)\\|"))
            times.push_back(std::stoll(t));
        return times;
    }

    bacnet_test::bacnet_peer peer_{2001,
                                   {
                                       {0, 1, "Hall temperature", "Air in the hall", 62, 21.5},
                                       {2, 3, "Set point", "Heating set point", 62, 20.0},
                                       {3, 5, "Door: main", "", 95, 1},
                                   }};
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
    uint16_t local_port_ = 0;
};

TEST_F(BacnetEngine, DeviceFromConfigurationAlone) {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->status == 0; }));
    EXPECT_EQ(bacnet_stack_local_port(), local_port_);
    client_ = engine_test::logged_in(ports_[0], "anna");
    vqx_test::text_reply listing;
    ASSERT_EQ(client_->text("list", &listing), 0);
    EXPECT_EQ(listing.data, "7;0;Centrala;BACNET;bacnet:2001\n");

    // Variables under the device's names: the analog value scaled (2 x 20 + 1), the binary
    // input's name made fit for a variable.
    uint32_t door = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return var_float("Centrala/Hall temperature") == 21.5f &&
               var_float("Centrala/Set point") == 41.0f &&
               engine_test::var_word(srv_, "Centrala/Door_ main", &door);
    }));
    EXPECT_EQ(door & 0xFFu, 1u);
    {
        vqxs_vars_t *vars = srv_.site()->vars();
        vqxs_var_lock(vars);
        vqxs_var_t *v = vqxs_var_find(vars, "Centrala/Hall temperature");
        ASSERT_NE(v, nullptr);
        const std::string info = v->info;
        vqxs_var_unlock(vars);
        EXPECT_EQ(info, "f6.3|°C|888888.8|6|4|C9742400|49742400|49742410|49742410|7");
    }

    // Command 9: the values, the kinds and the change counter (three names, two units, two
    // descriptions).
    vqxc_bacnet_data_t data{};
    list_init(&data.values, true);
    ASSERT_TRUE(site_record(&data));
    EXPECT_EQ(data.log_period, 1u);
    EXPECT_EQ(data.change_counter, 7u);
    std::vector<vqxc_bacnet_value_t> values;
    for (list_node_t *n = list_first(&data.values); n != nullptr;)
        values.push_back(*static_cast<vqxc_bacnet_value_t *>(list_next(&data.values, &n)));
    vqxc_bacnet_data_free(&data);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].instance, 1u); // the configured order: by type, then instance
    EXPECT_EQ(values[0].kind, VQXC_BACNET_KIND_REAL);
    EXPECT_DOUBLE_EQ(values[0].value, 21.5);
    EXPECT_EQ(values[1].instance, 3u);
    EXPECT_DOUBLE_EQ(values[1].value, 41.0);
    EXPECT_EQ(values[2].instance, 5u);
    EXPECT_EQ(values[2].kind, VQXC_BACNET_KIND_UNSIGNED);
    EXPECT_EQ(values[2].raw, 1u);

    // Writes: the analog value takes (21.5 - 1) / 2; the analog input none.
    EXPECT_EQ(var_write("Centrala/Set point", 21.5f), 0);
    EXPECT_DOUBLE_EQ(peer_.value(2, 3), 10.25);
    EXPECT_NE(var_write("Centrala/Hall temperature", 30.0f), 0);
    EXPECT_DOUBLE_EQ(peer_.value(0, 1), 21.5);

    // Command 17: the device through the loopback interface, and its objects by its path.
    std::string text;
    EXPECT_EQ(list(5, "127.0.0.1", &text), 0);
    EXPECT_EQ(text, "2001\n");
    EXPECT_EQ(list(6, "bacnet:2001", &text), 0);
    EXPECT_NE(text.find("1\t0\tHall temperature\tAir in the hall\t°C\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("3\t2\tSet point\tHeating set point\t°C\n"), std::string::npos) << text;
    EXPECT_NE(text.find("5\t3\tDoor: main\t\t\n"), std::string::npos) << text;
    EXPECT_NE(list(5, "127.0.0.1/x", &text), 0);

    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;

    auto logged = engine_test::series_values(home_, "Lab/Centrala/Hall temperature", false);
    ASSERT_FALSE(logged.empty());
    for (const std::string &v : logged)
        EXPECT_DOUBLE_EQ(std::stod(v), 21.5);
    // Only the object with log_enable is a series.
    const std::string out = engine_test::isql_main(
        home_, "SELECT 'ID=' || id || '|' FROM tables WHERE name = 'Lab/Centrala/Set point';");
    EXPECT_TRUE(engine_test::matches(out, "ID=([0-9]+)\\|").empty()) << out;
}

// The device goes silent, then answers what cannot be decoded: each time it is lost (the
// variable has no value) and the series gets no row until it answers again.
TEST_F(BacnetEngine, LostDeviceLogsNothing) {
    ASSERT_NE(device(), nullptr);
    const char *const var = "Centrala/Hall temperature";
    auto reading = [&] { return device()->status == 0 && var_float(var) == 21.5f; };
    ASSERT_TRUE(vqx_test::wait_until(reading));
    struct outage {
        bacnet_test::peer_mode mode;
        int64_t from = 0, to = 0; // seconds since 1970, both outside the outage's rows
    } outages[] = {{bacnet_test::peer_mode::silent}, {bacnet_test::peer_mode::undecodable}};
    for (outage &o : outages) {
        SCOPED_TRACE(int(o.mode));
        peer_.set_mode(o.mode);
        uint32_t word = 0;
        ASSERT_TRUE(vqx_test::wait_until(
            [&] { return device()->status != 0 && !engine_test::var_word(srv_, var, &word); }));
        o.from = int64_t(std::time(nullptr));
        const uint32_t polls = device()->poll_count;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
        EXPECT_NE(device()->status, 0);
        o.to = int64_t(std::time(nullptr));
        peer_.set_mode(bacnet_test::peer_mode::normal);
        ASSERT_TRUE(vqx_test::wait_until(reading));
    }
    srv_.close(nullptr);
    closed_ = true;

    const std::vector<int64_t> times = logged_times("Lab/Centrala/Hall temperature");
    ASSERT_FALSE(times.empty());
    for (const outage &o : outages) {
        SCOPED_TRACE(int(o.mode));
        for (int64_t t : times)
            EXPECT_FALSE(t > o.from && t < o.to) << t << " in " << o.from << ".." << o.to;
    }
}

} // namespace
