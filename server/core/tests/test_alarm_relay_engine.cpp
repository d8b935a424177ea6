// Relay alarm outputs end to end: an engine with a ZT821 relay module (the libmodbus slave over
// Modbus TCP on loopback) and a variable action whose ZT821 output is relay 2. The alarm coming
// on sets bit 1 of holding register 0 and its end clears it, the other relays untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alarm_engine.h"
#include "engine_series.h"
#include "instrument_emu.h"
#include "modbus_slave.h"
#include "vqx_test.h"

namespace {

class AlarmRelayEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        const instrument_emu::instrument *zt821 = instrument_emu::find("ZT821");
        ASSERT_NE(zt821, nullptr);
        zt821->load(slave_);
        slave_.set_holding(0, 0x80); // relay 8 on
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        const char *rows[][3] = {
            {"device/1", "type", "ZT821"},
            {"device/1", "name", "Przekazniki"},
            {"device/1", "id", "7"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "modbus_address", "3"},
            {"alarm/out/1", "type", "ZT821"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "syrena"},
            {"alarm/out/1", "device_id", "7"},
            {"alarm/out/1", "output", "2"},
        };
        open(rows);
    }
    void TearDown() override {
        alarm_engine::TearDown();
        slave_.stop();
    }

    vqx_test::modbus_slave slave_{3};
    std::string path_;
};

TEST_F(AlarmRelayEngine, TheRelayIsOnWhileTheAlarmIsOn) {
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x82; }))
        << slave_.holding(0);
    ASSERT_EQ(set_t(200), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x80; }))
        << slave_.holding(0);
}

// New alarms are numbered above those the event tables hold, also when the state files that
// remember the numbers are gone.
TEST_F(AlarmRelayEngine, AlarmNumbersStayAboveTheRecordedOnes) {
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x82; }));
    ASSERT_EQ(set_t(200), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x80; }));
    stop();
    for (const char *f : {"pdevent.dat", "pvar.dat", "plog.dat", "pdb.dat", "pgen.dat",
                          "preport.dat"})
        // The engine's working data ("site"/"dir_data") lies in the cache directory here.
        EXPECT_TRUE(std::filesystem::remove(home_.path(VQXS_PATH_CACHE) / f) ||
                    std::string(f) != "pvar.dat")
            << f;
    reopen();
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return slave_.holding(0) == 0x82; }));
    stop();
    const std::vector<std::string> numbers = rows(8, "Progi dla zmiennych", "alarm_active_id");
    ASSERT_GE(numbers.size(), 2u) << testing::PrintToString(numbers);
    EXPECT_EQ(numbers.front(), "10") << testing::PrintToString(numbers);
    EXPECT_EQ(numbers.back(), "11") << testing::PrintToString(numbers);
}

} // namespace
