// The ZT416 sensor module, the ZT230 module and the ZT826 gas analyser end to end: an engine
// started by the test with a ZT416 on the module emulator in Modbus RTU (a pty pair) and a
// ZT230 and a ZT826 on other emulators (Modbus in UDP datagrams on free loopback ports).
// "list" shows them running, their current-data records in the site data (command 9) decode
// with the shared codecs of their model rows, the ZT416's sensor input and the ZT826's inputs
// are published as variables and their logged values are in the main database after the stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/convert.h"
#include "core/server.h"
#include "core/site.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_series.h"
#include "engine_site.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt230_record.h"
#include "records/zt416_record.h"
#include "records/zt826_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod/zt416.h"

namespace {

TEST(ZT416ZT230Engine, ModulesArePolledEndToEnd) {
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    zt432_emu::module module416;
    module416.model = 416;
    auto &r = module416.input_registers;
    r[0] = 0x0416, r[1] = 0x4105, r[2] = 1234, r[42] = 0x0102, r[43] = 0x0003;
    r[400] = 1, r[401] = 0x0003, r[402] = 0x0416, r[404] = 1; // input 4: a humidity sensor
    for (int k = 0; k < 2; ++k) {
        const uint32_t bits = conv_double_to_ieee_single(k == 0 ? 48.5 : 19.5);
        r[uint16_t(440 + 2 * k)] = uint16_t(bits);
        r[uint16_t(441 + 2 * k)] = uint16_t(bits >> 16);
    }
    module416.registers[6] = 1, module416.registers[7] = 2;
    zt432_emu::server emulator416(module416);
    ASSERT_EQ(0, emulator416.start_rtu(pair.first(), 19200, 'E')) << emulator416.slave().error();
    const std::string path416 = "serial:" + pair.second();

    zt432_emu::module module230;
    module230.model = 230;
    module230.program_a = 1;
    zt432_emu::server emulator230(module230);
    ASSERT_EQ(0, emulator230.start_udp()) << emulator230.slave().error();
    const std::string path230 = "inet:127.0.0.1/" + std::to_string(emulator230.port());

    zt432_emu::module module826;
    module826.model = 826;
    module826.program_a = 1;
    module826.channel_data = {1, 3, 0, 0, 0, 0x03, 0x52, 0x00, 0xE7}; // CO2 850 ppm, 23.1 °C
    zt432_emu::server emulator826(module826);
    ASSERT_EQ(0, emulator826.start_udp()) << emulator826.slave().error();
    const std::string path826 = "inet:127.0.0.1/" + std::to_string(emulator826.port());

    engine_test::engine_home home;
    const char *rows[][3] = {
        {"site", "name", "Lab"},            {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},          {"device/1", "type", "ZT416"},
        {"device/1", "name", "Czujniki"},   {"device/1", "id", "3"},
        {"device/1", "path", path416.c_str()}, {"device/1", "log_run", "1"},
        {"device/1", "log_period", "1"},    {"device/2", "type", "ZT230"},
        {"device/2", "name", "Brama"},      {"device/2", "id", "4"},
        {"device/2", "path", path230.c_str()},
        {"device/3", "type", "ZT826"},      {"device/3", "name", "Analizator"},
        {"device/3", "id", "5"},            {"device/3", "path", path826.c_str()},
        {"device/3", "log_run", "1"},       {"device/3", "log_period", "1"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    engine_test::close_at_end engine{srv};
    ASSERT_TRUE(engine_test::devices_answer(srv, {3, 4, 5}));
    auto client = engine_test::logged_in(ports[0], "anna");
    engine_test::expect_listed(*client, {"3;0;Czujniki;ZT416;" + path416,
                                         "4;0;Brama;ZT230;" + path230,
                                         "5;0;Analizator;ZT826;" + path826});

    zt416_data_t sensors{};
    ASSERT_TRUE(engine_test::site_record_among(*client, {3, 4, 5}, 3, "ZT416", &sensors));
    EXPECT_EQ(sensors.serial, 1234);
    EXPECT_EQ(sensors.version_letter, 0x41);
    ASSERT_EQ(sensors.input[3].reading.kind, 6u);
    EXPECT_EQ(sensors.input[0].reading.kind, 0u);
    EXPECT_EQ(sensors.buzzer_state, 1);
    EXPECT_EQ(sensors.relay_state, 2);
    zt230_data_t gate{};
    ASSERT_TRUE(engine_test::site_record_among(*client, {3, 4, 5}, 4, "ZT230", &gate));
    EXPECT_EQ(gate.serial, 42u);
    EXPECT_EQ(gate.program_a, 1);
    EXPECT_EQ(gate.firmware.major, 1);
    zt826_data_t analyser{};
    ASSERT_TRUE(engine_test::site_record_among(*client, {3, 4, 5}, 5, "ZT826", &analyser));
    EXPECT_EQ(analyser.serial, 42u);
    EXPECT_EQ(analyser.inputs[0].kind, 1);
    EXPECT_EQ(analyser.inputs[0].level.value, 850);
    EXPECT_EQ(analyser.inputs[1].level.value, 231);

    int32_t value = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(srv, "Czujniki/IN4_RH", &value); }));
    EXPECT_EQ(value, 485);

    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(srv, "Analizator/IN1", &value) && value == 850; }));
    ASSERT_TRUE(engine_test::var_value(srv, "Analizator/IN2", &value));
    EXPECT_EQ(value, 231);

    ASSERT_TRUE(engine_test::two_more_polls(srv, 3));
    ASSERT_TRUE(engine_test::two_more_polls(srv, 5));
    client.reset();
    engine.close();
    const auto logged = engine_test::series_values(home, "Lab/Czujniki/IN4_RH");
    ASSERT_FALSE(logged.empty());
    for (const std::string &v : logged) EXPECT_EQ(v, "485");
    const auto co2 = engine_test::series_values(home, "Lab/Analizator/IN1");
    ASSERT_FALSE(co2.empty());
    for (const std::string &v : co2) EXPECT_EQ(v, "850");
}

} // namespace
