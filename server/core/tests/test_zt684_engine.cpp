// The ZT684 weather station end to end: an engine with the station on a serial line whose other
// end the 0x7E station emulator drives. "list" shows it communicating, command 9 with the
// shared codec shows its record, its modules' values are published, the automatic reading
// stores the memory's records in the main database, function 19 answers them as a database
// image that isql-fb opens (an erased memory: an empty image), and after a restart the read
// into the database adds nothing; the settings' secrets written through the engine reach no
// log line.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine_site.h"
#include "logger_engine.h"
#include "records/zt684_record.h"
#include "vqx_test.h"
#include "zt7e_emu.h"

namespace {

// The station model and its emulator as one object for the fixture.
struct zt684_engine_emu {
    zt7e_emu::zt684_station station;
    zt7e_emu::server server{station};
    bool start_tty(const std::string &path) { return server.start_tty(path); }
    void stop() { server.stop(); }
};

// A statistics record of a rain gauge (thousandths of a mm) and a ZT652 (tenths).
// (swapped: the ZT652 on the first input, the rain gauge on the second).
std::string zt684_engine_record(uint32_t time, uint32_t rain, uint16_t rh, int16_t t,
                                bool swapped = false) {
    using zt7e_emu::be16;
    std::string zt652 = std::string(1, '\x02') + be16(652) + std::string(1, '\0');
    zt652 += be16(rh) + be16(rh) + be16(rh) + be16(rh) + be16(0) + be16(0);
    zt652 += be16(uint16_t(t)) + be16(uint16_t(t)) + be16(uint16_t(t)) + be16(uint16_t(t)) +
             be16(0) + be16(0);
    const std::string gauge = std::string(1, '\x01') + zt7e_emu::be32(rain);
    return zt7e_emu::zt684_statistics(
        time, 600, zt7e_emu::zt684_nine(swapped ? std::vector<std::string>{zt652, gauge}
                                                : std::vector<std::string>{gauge, zt652}));
}

class Zt684Engine : public logger_engine::serial_fixture<zt684_engine_emu> {
  protected:
    void load_emulator() override {
        // Three records ten minutes apart, two hours back.
        const uint32_t now = uint32_t(std::time(nullptr));
        const uint32_t first = (now - 7200) / 60 * 60;
        zt7e_emu::zt684_station &s = emu_.station;
        s.station_time = now;
        s.current = zt684_engine_record(now, 2500, 610, 125);
        for (uint32_t k = 0; k < 3; ++k)
            s.log.push_back({40 + k, zt684_engine_record(first + 600 * k, 1000 + k, 450, 200)});
        s.newest_record = 42;
        newest_ = first + 1200;
    }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ZT684"},
            {"device/1", "name", "Meteo"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "poll_period", "200"},
            {"device/1", "auto_log_read", "1"},
            {"device/1", "auto_sync_clock", "0"},
            {"device/1", "input1", "Opad"},
            {"device/1", "input2", "Klatka"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    uint32_t memory_read(bool direct, std::string *reply) {
        zt684_memory_read_t read{};
        if (direct)
            read = {{0, 0, 0, 2147483647u, 0}};
        else
            read = {{1, 0, 1, 0, 0}};
        return function(client_.get(), 19, vqxs_zt684_memory_read_serialize, &read, reply);
    }

    uint32_t newest_ = 0;
};

TEST_F(Zt684Engine, StoredOnceAndReadAsImage) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Meteo;ZT684;" + path_ + "\n");
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->last_log_time == newest_; }));
    zt684_device_data_t record{};
    ASSERT_TRUE(site_record(&record, vqxs_zt684_data_serialize, VQXS_ZT684_RECORD_VERSION));
    EXPECT_EQ(record.station_ok, 1);
    EXPECT_EQ(record.serial, 6840);
    EXPECT_EQ(record.module[0].type, 1u);
    EXPECT_EQ(record.module[1].type, 2u);
    EXPECT_EQ(record.log_count, 3u);
    int32_t rain = 0, rh = 0, t = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::var_value(*srv_, "Meteo/Opad/RAIN", &rain) &&
               engine_test::var_value(*srv_, "Meteo/Klatka/RH AVG", &rh) &&
               engine_test::var_value(*srv_, "Meteo/Klatka/T AVG", &t);
    }));
    EXPECT_EQ(rain, 2500);
    EXPECT_EQ(rh, 610);
    EXPECT_EQ(t, 125);
    // The modules swap inputs: each value goes to its own variable, none into another's.
    emu_.server.with([&] {
        emu_.station.current = zt684_engine_record(uint32_t(std::time(nullptr)), 3000, 700, 150, true);
    });
    int32_t rh1 = 0, rain2 = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::var_value(*srv_, "Meteo/Opad/RH AVG", &rh1) &&
               engine_test::var_value(*srv_, "Meteo/Klatka/RAIN", &rain2) && rh1 == 700 &&
               rain2 == 3000;
    }));
    // The variables of the old places keep what they had, if they are still readable.
    if (engine_test::var_value(*srv_, "Meteo/Opad/RAIN", &rain)) {
        EXPECT_EQ(rain, 2500);
    }
    if (engine_test::var_value(*srv_, "Meteo/Klatka/RH AVG", &rh)) {
        EXPECT_EQ(rh, 610);
    }

    std::string reply;
    ASSERT_EQ(memory_read(true, &reply), 0u);
    ASSERT_GT(reply.size(), 4u);
    EXPECT_EQ(image_rows(reply, "Lab/Meteo/Opad/RAIN"), 3);
    EXPECT_EQ(image_rows(reply, "Lab/Meteo/Klatka/T AVG"), 3);

    stop();
    EXPECT_EQ(rows_in(2, "Lab/Meteo/Opad/RAIN"), 3);
    EXPECT_EQ(rows_in(2, "Lab/Meteo/Klatka/RH AVG"), 3);

    start();
    ASSERT_TRUE(
        vqx_test::wait_until([&] { return device() != nullptr && device()->poll_count >= 4; }));
    ASSERT_EQ(memory_read(false, &reply), 0u);
    EXPECT_EQ(reply.size(), 4u); // the total length alone
    ASSERT_EQ(function(client_.get(), 21, nullptr, nullptr), 0u);
    ASSERT_EQ(memory_read(true, &reply), 0u);
    EXPECT_EQ(reply.size(), 4u);
    stop();
    EXPECT_EQ(rows_in(2, "Lab/Meteo/Opad/RAIN"), 3);
}

// The settings read and written through the engine: the PIN, the passwords and the GPRS
// credentials go to the station and come back, and no log line carries them.
TEST_F(Zt684Engine, SettingsSecretsNeverLogged) {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= 2; }));
    std::string reply;
    ASSERT_EQ(function(client_.get(), 13, nullptr, nullptr, &reply), 0u);
    zt684_settings_t s{};
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_GT(reply.size(), 4u);
    pbuf_assign(&pb, reply.data() + 4, uint32_t(reply.size() - 4));
    ASSERT_EQ(vqxs_zt684_settings_serialize(&pb, PBUF_MODE_DECODE, &s, 1, nullptr), 0);
    pbuf_free(&pb);
    std::snprintf(s.gsm_pin, sizeof s.gsm_pin, "%s", "8642");
    std::snprintf(s.data_password, sizeof s.data_password, "%s", "Qz7data");
    std::snprintf(s.gprs_password, sizeof s.gprs_password, "%s", "Qz7gprs");
    ASSERT_EQ(function(client_.get(), 14, vqxs_zt684_settings_serialize, &s), 0u);
    ASSERT_EQ(function(client_.get(), 13, nullptr, nullptr, &reply), 0u);
    EXPECT_NE(reply.find("Qz7gprs"), std::string::npos);
    stop();
    const std::string log = vqx_test::read_file(home_.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_FALSE(log.empty());
    for (const char *secret : {"8642", "Qz7data", "Qz7gprs"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

} // namespace
