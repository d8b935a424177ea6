// The register-block transmitters (ZT667, ZT827), the CO2 loggers (ZT820, ZT824) and the ZT672
// controller end to end:
// an engine started by the test with one device of each on its emulator (Modbus TCP on free
// loopback ports). "list" shows them running, their current-data records in the site data
// (command 9) decode with the shared codecs of their model rows, their values are published,
// the ZT820's logging memory is answered as a database file (command 8, function 10) and read
// by the engine itself into the main database, where isql-fb finds its samples after the stop;
// the ZT672's configuration is written with its password (authorised with the vendor constant
// of the engine's keys directory) and read back, and no log line carries the password.
#include <gtest/gtest.h>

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
#include "engine_log.h"
#include "engine_series.h"
#include "engine_site.h"
#include "instrument_emu.h"
#include "modbus_slave.h"
#include "records/device_records.h"
#include "records/zt667_record.h"
#include "records/zt672_record.h"
#include "modbus_instruments/zt672.h"
#include "records/zt820_record.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

struct co2eng_device {
    const char *model;
    std::unique_ptr<vqx_test::modbus_slave> slave;
    std::string path;
};

TEST(Co2LoggerEngine, TransmittersAndLoggersEndToEnd) {
    co2eng_device devices[] = {{"ZT667", nullptr, {}},
                               {"ZT827", nullptr, {}},
                               {"ZT820", nullptr, {}},
                               {"ZT824", nullptr, {}},
                               {"ZT672", nullptr, {}}};
    const char *names[] = {"Wilg", "Dwutlenek", "Rej", "Rej24", "Klimat"};
    for (auto &d : devices) {
        const instrument_emu::instrument *emu = instrument_emu::find(d.model);
        ASSERT_NE(emu, nullptr);
        d.slave = std::make_unique<vqx_test::modbus_slave>(emu->unit);
        emu->load(*d.slave);
        ASSERT_EQ(0, d.slave->start_tcp()) << d.slave->error();
        d.path = "inet:tcp/127.0.0.1/" + std::to_string(d.slave->port());
    }
    const char *rows[][3] = {
        {"site", "name", "Lab"},          {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},        {"device/1", "type", "ZT667"},
        {"device/1", "name", "Wilg"},     {"device/1", "id", "1"},
        {"device/1", "path", devices[0].path.c_str()}, {"device/1", "modbus_address", "6"},
        {"device/2", "type", "ZT827"},    {"device/2", "name", "Dwutlenek"},
        {"device/2", "id", "2"},          {"device/2", "path", devices[1].path.c_str()},
        {"device/2", "modbus_address", "7"}, {"device/3", "type", "ZT820"},
        {"device/3", "name", "Rej"},      {"device/3", "id", "3"},
        {"device/3", "path", devices[2].path.c_str()}, {"device/3", "modbus_address", "9"},
        {"device/4", "type", "ZT824"},    {"device/4", "name", "Rej24"},
        {"device/4", "id", "4"},          {"device/4", "path", devices[3].path.c_str()},
        {"device/4", "modbus_address", "9"}, {"device/5", "type", "ZT672"},
        {"device/5", "name", "Klimat"},   {"device/5", "id", "5"},
        {"device/5", "path", devices[4].path.c_str()}, {"device/5", "modbus_address", "8"},
        {"device/5", "password", instrument_emu::k_zt672_password},
    };
    instrument_emu::set_single(*devices[2].slave, 12, 812.0f);

    engine_test::engine_home home;
    engine_test::write_config(home, rows, {"user/1"});
    {
        const std::filesystem::path key = home.path(VQXS_PATH_KEYS) / ZT672_KEY_FILE;
        std::ofstream(key, std::ios::binary)
            .write(reinterpret_cast<const char *>(instrument_emu::k_zt672_constant),
                   ZT672_KEY_SIZE);
        std::filesystem::permissions(key, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write);
    }
    engine_test::log_capture log(SYS_LOG_DEBUG);
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    engine_test::close_at_end close_engine{srv};
    for (uint32_t id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(engine_test::site_device(srv, id), nullptr);
        ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::site_device(srv, id)->status == 0; }))
            << "status " << engine_test::site_device(srv, id)->status;
    }
    auto client = engine_test::logged_in(ports[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client->text("list", &list), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(list.data.find(std::to_string(i + 1) + ";0;" + names[i] + ";" + devices[i].model +
                                 ";" + devices[i].path + "\n"),
                  std::string::npos)
            << list.data;

    auto record_of = [&](uint32_t id, const char *model, void *out) {
        return engine_test::site_record_among(*client, {1, 2, 3, 4, 5}, id, model, out);
    };
    zt667_data_t zt667{};
    ASSERT_TRUE(record_of(1, "ZT667", &zt667));
    EXPECT_EQ(zt667.address, 6);
    EXPECT_EQ(zt667.version, 10203);
    EXPECT_EQ(zt667.t, 2345);
    zt827_data_t zt827{};
    ASSERT_TRUE(record_of(2, "ZT827", &zt827));
    EXPECT_EQ(zt827.address, 7);
    EXPECT_EQ(zt827.words[0], 1003);
    zt820_data_t zt824{};
    ASSERT_TRUE(record_of(4, "ZT824", &zt824));
    EXPECT_EQ(zt824.temperature, 215);
    // The ZT820 once the driver holds its whole memory: the emulator's 30 samples.
    zt820_data_t zt820{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return record_of(3, "ZT820", &zt820) &&
               zt820.log_count == 30;
    })) << zt820.log_count;
    EXPECT_EQ(zt820.co2, 812);
    EXPECT_EQ(zt820.auto_read, 1);

    int32_t value = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(srv, "Rej/CO2", &value); }));
    EXPECT_EQ(value, 812);
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(srv, "Rej24/T", &value); }));
    EXPECT_EQ(value, 215);
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return engine_test::var_value(srv, "Dwutlenek/K1", &value); }));
    EXPECT_EQ(value, 1);

    // The memory as a database file: the 30 samples of each series.
    vqx_test::packet image;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT820_FUNC_MEMORY) << 16) | 3u, "", &image), 0);
    ASSERT_EQ(vqxs_packet_code(image.header.parameter), 0u);
    ASSERT_GT(image.data.size(), 4u + 1000u);
    const std::string counted = engine_test::isql_answer(
        home, "zt820.fdb", image.data.substr(4),
        "SELECT 'N=' || COUNT(*) || '|' FROM tables WHERE name IN ('Lab/Rej/CO2', 'Lab/Rej/T');");
    EXPECT_EQ(engine_test::matches(counted, "N=([0-9]+)\\|"), std::vector<std::string>{"2"});

    // The ZT672's configuration: written with a new name and the password settings, read back.
    vqx_test::packet read;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT672_FUNC_GET_CONFIG) << 16) | 5u, "", &read), 0);
    ASSERT_EQ(vqxs_packet_code(read.header.parameter), 0u);
    ASSERT_EQ(read.data.size(), 4u + VQXC_ZT672_CONFIG_SIZE);
    zt672_config_record_t config{};
    std::memcpy(&config, read.data.data() + 4, sizeof config);
    std::memset(config.name, 0, sizeof config.name);
    std::memcpy(config.name, "HALA 3", 6);
    config.rh_max = 77;
    config.change_password = 1;
    config.password_required = 1;
    std::memcpy(config.password, "nowehaslo", 9);
    std::string write(4, '\0');
    const uint32_t total = 4 + sizeof config;
    std::memcpy(write.data(), &total, 4);
    write.append(reinterpret_cast<const char *>(&config), sizeof config);
    vqx_test::packet written;
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT672_FUNC_SET_CONFIG) << 16) | 5u, write,
                              &written),
              0);
    ASSERT_EQ(vqxs_packet_code(written.header.parameter), 0u);
    ASSERT_EQ(client->request(8, (uint32_t(VQXC_ZT672_FUNC_GET_CONFIG) << 16) | 5u, "", &read), 0);
    zt672_config_record_t back{};
    std::memcpy(&back, read.data.data() + 4, sizeof back);
    EXPECT_STREQ(back.name, "HALA 3");
    EXPECT_EQ(back.rh_max, 77);
    zt672_data_t klimat{};
    ASSERT_TRUE(record_of(5, "ZT672", &klimat));
    EXPECT_EQ(klimat.serial, 7);

    client.reset();
    close_engine.close();
    const std::string lines = log.text();
    EXPECT_EQ(lines.find(instrument_emu::k_zt672_password), std::string::npos);
    EXPECT_EQ(lines.find("nowehaslo"), std::string::npos);
    for (auto &d : devices) d.slave->stop();
    // The engine's own reading of the memory: every sample in the main database, oldest first.
    const auto co2 = engine_test::series_values(home, "Lab/Rej/CO2");
    ASSERT_EQ(co2.size(), 30u);
    EXPECT_EQ(co2.front(), std::to_string(instrument_emu::co2_sample(1, 0)));
    EXPECT_EQ(co2.back(), std::to_string(instrument_emu::co2_sample(3, 9)));
    const auto t = engine_test::series_values(home, "Lab/Rej/T");
    ASSERT_EQ(t.size(), 30u);
    EXPECT_EQ(t.front(), "200");
}

} // namespace
