// The ZT432 I/O module end to end: an engine started by the test with a ZT432 device and a
// ZT434 device on the module emulator (Modbus in UDP datagrams on free loopback ports). "list" shows it running,
// its current-data record in the site data (command 9) decodes with the shared codec of its
// model row, a device function (command 8) answers the module's input names, the inputs are
// published as variables, and after the stop the logged values are in the main database.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_series.h"
#include "engine_site.h"
#include "records/device_records.h"
#include "records/zt432_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt432_emu.h"
#include "k480/k480_frame.h"
#include "k480_block.h"
#include "ztmod/firmware.h"

namespace {

using zt432eng_bytes = std::vector<uint8_t>;

// A made-up key and closing sequence of the ZT432/ZT434 firmware scheme, and a block file
// scrambled with that key: code at 0x0100, the words and the model's tail at the image's end.
const uint8_t zt432eng_key[16] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5};
const uint8_t zt432eng_closing[15] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5};

zt432eng_bytes zt432eng_block(uint16_t address, const zt432eng_bytes &data) {
    zt432eng_bytes b = {uint8_t(address >> 8), uint8_t(address), uint8_t(data.size() >> 8),
                        uint8_t(data.size())};
    for (size_t j = 0; j < data.size(); ++j) b.push_back(uint8_t(data[j] + zt432eng_key[j % 16]));
    return b;
}
std::string zt432eng_file(const std::vector<zt432eng_bytes> &blocks) {
    std::string f;
    for (const auto &b : blocks) f.append(b.begin(), b.end());
    f.append(4, '\0');
    return f;
}
void zt432eng_key_file(const std::filesystem::path &dir, const char *name, const uint8_t *bytes,
                       size_t size) {
    const std::filesystem::path file = dir / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes), long(size));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
}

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
    // A ZT434 beside it, its K480 input a ZT652's reading.
    zt432_emu::module module434;
    module434.model = 434;
    module434.format = 2;
    module434.k480_block = vqx_test::k480_block_of(vqx_test::k480_zt652(0x0777, 611, 205));
    zt432_emu::server emulator434(module434);
    ASSERT_EQ(0, emulator434.start_udp()) << emulator434.slave().error();
    const std::string path434 = "inet:127.0.0.1/" + std::to_string(emulator434.port());

    engine_test::engine_home home;
    const char *rows[][3] = {
        {"site", "name", "Lab"},         {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},       {"device/1", "type", "ZT432"},
        {"device/1", "name", "Konc"},    {"device/1", "id", "6"},
        {"device/1", "path", path.c_str()}, {"device/1", "log_run", "1"},
        {"device/1", "log_period", "1"}, {"device/1", "auto_sync_clock", "1"},
        {"device/2", "type", "ZT434"},   {"device/2", "name", "Analog"},
        {"device/2", "id", "7"},         {"device/2", "path", path434.c_str()},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    engine_test::close_at_end close_engine{srv};
    ASSERT_NE(engine_test::site_device(srv, 6), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::site_device(srv, 6)->status == 0; }))
        << "status " << engine_test::site_device(srv, 6)->status;

    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::site_device(srv, 7)->status == 0; }))
        << "status " << engine_test::site_device(srv, 7)->status;
    auto client = engine_test::logged_in(ports[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client->text("list", &list), 0);
    EXPECT_NE(list.data.find("6;0;Konc;ZT432;" + path + "\n"), std::string::npos) << list.data;
    EXPECT_NE(list.data.find("7;0;Analog;ZT434;" + path434 + "\n"), std::string::npos) << list.data;
    zt434_data_t analog{};
    // The site data names every device of the site: a device's entry is its number, record
    // version, status, flags and the record's total length, then the record; it decodes with
    // the model row's codec to exactly that length.
    auto record_of = [&](uint32_t other, uint32_t id, const char *model, void *out) {
        return engine_test::site_record_among(*client, {other, id}, id, model, out);
    };
    ASSERT_TRUE(record_of(6, 7, "ZT434", &analog));
    EXPECT_EQ(analog.head.version, 2);
    EXPECT_STREQ(analog.name, "EMULATED-ZT432");
    EXPECT_EQ(analog.k480_input.serial, 0x0777u);

    zt432_data_t data{};
    ASSERT_TRUE(record_of(7, 6, "ZT432", &data));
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

    // Firmware (function 2): the file with the engine's keys; a damaged file is refused before
    // a page is sent.
    zt432eng_key_file(home.path(VQXS_PATH_KEYS), FW_KEY_ZT43X, zt432eng_key, 16);
    zt432eng_key_file(home.path(VQXS_PATH_KEYS), FW_KEY_ZT43X_CLOSE, zt432eng_closing, 15);
    zt432eng_bytes tail(16, 0xFF);
    tail[0] = 432 >> 8, tail[1] = 432 & 0xFF;
    const std::string good = zt432eng_file({zt432eng_block(0x0100, zt432eng_bytes(256, 0x11)),
                                            zt432eng_block(0xEFE0, zt432eng_bytes(16, 0)),
                                            zt432eng_block(0xEFF0, tail)});
    const std::string damaged = zt432eng_file({zt432eng_block(0x0000, zt432eng_bytes(20, 1))});
    vqx_test::packet fw;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT432_FUNC_FIRMWARE) << 16) | 6u, damaged, &fw), 0);
    EXPECT_NE(vqxs_packet_code(fw.header.parameter), 0u);
    {
        std::lock_guard<std::mutex> g(module.m);
        EXPECT_TRUE(module.pages.empty());
    }
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT432_FUNC_FIRMWARE) << 16) | 6u, good, &fw), 0);
    EXPECT_EQ(vqxs_packet_code(fw.header.parameter), 0u);
    {
        std::lock_guard<std::mutex> g(module.m);
        ASSERT_FALSE(module.pages.empty());
        const zt432eng_bytes closing_page = module.pages.back();
        ASSERT_EQ(closing_page.size(), 4u + 15u);
        EXPECT_EQ(zt432eng_bytes(closing_page.begin() + 4, closing_page.end()),
                  zt432eng_bytes(zt432eng_closing, zt432eng_closing + 15));
    }

    int32_t value = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(srv, "Konc/IN1", &value); }));
    EXPECT_EQ(value, 300);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(srv, "Konc/IN2_RH", &value); }));
    EXPECT_EQ(value, 455);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return engine_test::var_value(srv, "Analog/K480_RH", &value); }));
    EXPECT_EQ(value, 611);

    ASSERT_TRUE(engine_test::two_more_polls(srv, 6));
    client.reset();
    close_engine.close();
    const auto logged = engine_test::series_values(home, "Lab/Konc/IN1");
    ASSERT_FALSE(logged.empty());
    for (const std::string &v : logged) EXPECT_EQ(v, "300");
    EXPECT_FALSE(engine_test::series_values(home, "Lab/Konc/IN2_RH").empty());
}

} // namespace
