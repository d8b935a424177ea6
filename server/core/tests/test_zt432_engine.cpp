// The ZT432 I/O module end to end: an engine started by the test with a ZT432 device on the
// module emulator (Modbus in UDP datagrams on a free loopback port). "list" shows it running,
// its current-data record in the site data (command 9) decodes with the shared codec of its
// model row, a device function (command 8) answers the module's input names, the inputs are
// published as variables, and after the stop the logged values are in the main database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "records/device_records.h"
#include "records/zt432_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt432_emu.h"

namespace {

TEST(ZT432Engine, ModuleIsPolledEndToEnd) {
    zt432_emu::module module;
    module.format = 9;
    module.clock = 0; // far off: the engine sets it
    module.inputs = {1, 0x01, 0x2C}; // input 1: 300
    const auto sensor = zt432_emu::compact_zt652(0x1234, 455, -12, 0);
    module.inputs.insert(module.inputs.end(), sensor.begin(), sensor.end()); // input 2
    module.inputs.insert(module.inputs.end(), 6, 0);
    for (int i = 0; i < 4; ++i) module.registers[uint16_t(4000 + i)] = uint16_t('W' << 8 | 'E');
    zt432_emu::server emulator(module);
    ASSERT_EQ(0, emulator.start_udp()) << emulator.slave().error();
    const std::string path = "inet:127.0.0.1/" + std::to_string(emulator.port());

    engine_test::engine_home home;
    const char *rows[][3] = {
        {"site", "name", "Lab"},         {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},       {"device/1", "type", "ZT432"},
        {"device/1", "name", "Konc"},    {"device/1", "id", "6"},
        {"device/1", "path", path.c_str()}, {"device/1", "log_run", "1"},
        {"device/1", "log_period", "1"}, {"device/1", "auto_sync_clock", "1"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    bool closed = false;
    struct closer {
        vqxs::main &srv;
        bool &closed;
        ~closer() {
            if (!closed) srv.close(nullptr);
        }
    } close_engine{srv, closed};
    ASSERT_NE(engine_test::site_device(srv, 6), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::site_device(srv, 6)->status == 0; }))
        << "status " << engine_test::site_device(srv, 6)->status;

    auto client = engine_test::logged_in(ports[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client->text("list", &list), 0);
    EXPECT_NE(list.data.find("6;0;Konc;ZT432;" + path + "\n"), std::string::npos) << list.data;

    zt432_data_t data{};
    ASSERT_TRUE(engine_test::site_device_record(*client, 6, "ZT432", &data));
    EXPECT_EQ(data.head.version, 9);
    EXPECT_EQ(data.head.type_number, 432);
    EXPECT_STREQ(data.name, "EMULATED-ZT432");
    EXPECT_EQ(data.head.clock_sync, 1);
    EXPECT_EQ(data.inputs[0].kind, 1);
    EXPECT_EQ(data.inputs[0].value16, 300);
    EXPECT_EQ(data.inputs[1].kind, ZT432_KIND_K480);
    EXPECT_EQ(data.inputs[1].k480.serial, 0x1234u);
    EXPECT_STREQ(data.input_name[0], "WEWEWEWE"); // names read at identification (format 6 on)

    // The module's clock was set from the computer's.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        std::lock_guard<std::mutex> g(module.m);
        return module.clock != 0;
    }));

    vqx_test::packet names;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT432_FUNC_NAMES) << 16) | 6u, "", &names), 0);
    ASSERT_EQ(vqxs_packet_code(names.header.parameter), 0);
    ASSERT_EQ(names.data.size(), 4u + 72u);
    EXPECT_EQ(names.data.substr(4, 8), "WEWEWEWE");

    int32_t value = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(srv, "Konc/IN1", &value); }));
    EXPECT_EQ(value, 300);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(srv, "Konc/IN2_RH", &value); }));
    EXPECT_EQ(value, 455);

    const uint32_t polls = engine_test::site_device(srv, 6)->poll_count;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::site_device(srv, 6)->poll_count >= polls + 2; }));
    client.reset();
    srv.close(nullptr);
    closed = true;
    const auto logged = engine_test::series_values(home, "Lab/Konc/IN1");
    ASSERT_FALSE(logged.empty());
    for (const std::string &v : logged) EXPECT_EQ(v, "300");
    EXPECT_FALSE(engine_test::series_values(home, "Lab/Konc/IN2_RH").empty());
}

} // namespace
