// The ZT420 eight-input logger end to end: an engine started by the test with a ZT420 device on
// the module emulator (Modbus RTU on a pty pair). "list" shows it running, its current-data
// record in the site data (command 9) decodes with the shared codec of its model row, the
// module clock is set from the computer's, device function 9 (command 8) writes it, function 15
// erases the memory through the family's command sequence from the engine's keys directory, the
// inputs are published as variables, and after the stop the logged values are in the main
// database.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_series.h"
#include "engine_site.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt420_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "ztmod/firmware.h"
#include "ztmod/zt420.h"

namespace {

uint32_t zt420eng_clock(zt432_emu::module &module) {
    std::lock_guard<std::mutex> g(module.m);
    return (uint32_t(module.registers[50]) << 16 | module.registers[51]) + ZT420_CLOCK_EPOCH;
}

TEST(ZT420Engine, LoggerIsPolledEndToEnd) {
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    zt432_emu::module module;
    module.model = 420;
    auto &in = module.input_registers;
    in[0] = ZT420_MODEL, in[1] = 0x0104, in[2] = 4242;
    in[500] = 1, in[501] = 0x0003, in[502] = 0x0777, in[504] = 1; // input 5: a ZT-652
    for (int k = 0; k < 2; ++k) {
        const uint32_t bits = conv_double_to_ieee_single(k == 0 ? 48.5 : 19.5);
        in[uint16_t(540 + 2 * k)] = uint16_t(bits);
        in[uint16_t(541 + 2 * k)] = uint16_t(bits >> 16);
    }
    in[3800 + 8 * 1 + 1] = 0x0003; // input 2's second parameter: low and high
    module.registers[2000] = 10;
    zt432_emu::server emulator(module);
    ASSERT_EQ(0, emulator.start_rtu(pair.first(), 19200, 'E')) << emulator.slave().error();
    const std::string path = "serial:" + pair.second();

    engine_test::engine_home home;
    const char *rows[][3] = {
        {"site", "name", "Lab"},         {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},       {"device/1", "type", "ZT420"},
        {"device/1", "name", "Rej"},     {"device/1", "id", "8"},
        {"device/1", "path", path.c_str()}, {"device/1", "log_run", "1"},
        {"device/1", "log_period", "1"}, {"device/1", "auto_sync_clock", "1"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    engine_test::close_at_end engine{srv};
    ASSERT_NE(engine_test::site_device(srv, 8), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::site_device(srv, 8)->status == 0; }))
        << "status " << engine_test::site_device(srv, 8)->status;

    auto client = engine_test::logged_in(ports[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client->text("list", &list), 0);
    EXPECT_NE(list.data.find("8;0;Rej;ZT420;" + path + "\n"), std::string::npos) << list.data;

    // The module clock (at its epoch, far off) is set from the computer's.
    ASSERT_TRUE(vqx_test::wait_until([&] { return zt420eng_clock(module) > ZT420_CLOCK_EPOCH; }));

    zt420_data_t data{};
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::site_device_record(*client, 8, "ZT420", &data) &&
                     data.device_time > ZT420_CLOCK_EPOCH; }));
    EXPECT_EQ(data.serial, 4242);
    EXPECT_EQ(data.major, 1);
    EXPECT_EQ(data.minor, 4);
    EXPECT_EQ(data.log_interval, 10);
    ASSERT_EQ(data.input[4].reading.kind, 6u);
    EXPECT_EQ(data.input[4].reading.serial, 0x0777u);
    EXPECT_EQ(data.alarm[1][1][0], 1);
    EXPECT_EQ(data.alarm[1][1][1], 1);
    EXPECT_EQ(data.alarm[1][1][2], 0);

    // Function 9: the clock record goes to the module (the next poll may set it back to the
    // computer's time).
    const int writes = module.count(0x06) + module.count(0x10);
    const uint32_t t = 1800000000;
    std::string clock(4, '\0');
    std::memcpy(clock.data(), &t, 4);
    std::string request(4, '\0');
    const uint32_t length = uint32_t(clock.size() + 4);
    std::memcpy(request.data(), &length, 4);
    vqx_test::packet set;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT420_FUNC_SET_CLOCK) << 16) | 8u,
                              request + clock, &set),
              0);
    EXPECT_EQ(vqxs_packet_code(set.header.parameter), 0u);
    EXPECT_GT(module.count(0x06) + module.count(0x10), writes);

    // Function 15 with a made-up command sequence in the keys directory: its four words reach
    // the command register, the command (0x0200) last.
    const uint8_t sequence[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x02, 0x00};
    const std::filesystem::path key = home.path(VQXS_PATH_KEYS) / FW_KEY_ZT420_COMMAND;
    std::ofstream(key, std::ios::binary).write(reinterpret_cast<const char *>(sequence), 8);
    std::filesystem::permissions(key, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_write);
    vqx_test::packet erase;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT420_FUNC_ERASE) << 16) | 8u, "", &erase), 0);
    EXPECT_EQ(vqxs_packet_code(erase.header.parameter), 0u);
    {
        std::lock_guard<std::mutex> g(module.m);
        EXPECT_EQ(module.registers[98], 0x0200);
    }

    int32_t value = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(srv, "Rej/IN5_RH", &value); }));
    EXPECT_EQ(value, 485);

    ASSERT_TRUE(engine_test::two_more_polls(srv, 8));
    client.reset();
    engine.close();
    const auto logged = engine_test::series_values(home, "Lab/Rej/IN5_RH");
    ASSERT_FALSE(logged.empty());
    for (const std::string &v : logged) EXPECT_EQ(v, "485");
}

} // namespace
