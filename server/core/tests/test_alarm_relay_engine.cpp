// Relay alarm outputs end to end: an engine with a ZT821 relay module (the libmodbus slave over
// Modbus TCP on loopback) and a variable action whose ZT821 output is relay 2. The alarm coming
// on sets bit 1 of holding register 0 and its end clears it, the other relays untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alarm_engine.h"
#include "engine_site.h"
#include "engine_series.h"
#include "instrument_emu.h"
#include "modbus_slave.h"
#include "vqx_test.h"
#include "zt432_emu.h"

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

// A ZT432 output (relay 1 of port 1) on the ZT432 class against the module emulator over
// Modbus in UDP datagrams, while one of the module's own alarm rules drives the same relay:
// the general action "Kolizja" is on (general event 12 for the module) from the first order
// until an order after the rule is gone.
class AlarmZT432CollisionEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        module_.format = 9;
        module_.inputs.assign(8, 0);
        module_.registers[3000] = 0x8001; // rule 1: enabled, relay code 1
        ASSERT_EQ(0, emulator_.start_udp()) << emulator_.slave().error();
        path_ = "inet:127.0.0.1/" + std::to_string(emulator_.port());
        const char *rows[][3] = {
            {"device/1", "type", "ZT432"},
            {"device/1", "name", "Panel"},
            {"device/1", "id", "9"},
            {"device/1", "path", path_.c_str()},
            {"alarm/out/1", "type", "ZT432"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "lampa"},
            {"alarm/out/1", "device_id", "9"},
            {"alarm/out/1", "action", "r1a:on"},
            {"alarm/action/2", "type", "general"},
            {"alarm/action/2", "alarm_name", "Kolizja"},
        };
        open(rows);
    }
    uint16_t relays() {
        std::lock_guard<std::mutex> g(module_.m);
        return module_.registers[1001];
    }
    // The general action's alarm variable (a byte), -1 while it is not there.
    int collision() {
        uint32_t word = 0;
        return engine_test::var_word(srv_, "alarm/Kolizja", &word) ? int(word & 0xFF) : -1;
    }

    zt432_emu::module module_;
    zt432_emu::server emulator_{module_};
    std::string path_;
};

TEST_F(AlarmZT432CollisionEngine, AModuleRuleOnTheRelayRaisesGeneralEvent12UntilItIsGone) {
    ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == 0; })) << collision();
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return relays() == 0x01; })) << relays();
    ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == 1; })) << collision();
    ASSERT_EQ(set_t(200), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return relays() == 0x02; })) << relays();
    EXPECT_EQ(collision(), 1); // the rule still drives the relay
    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.registers[3000] = 0; // the module's rule taken away
    }
    ASSERT_EQ(set_t(300), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return relays() == 0x01; })) << relays();
    ASSERT_TRUE(vqx_test::wait_until([&] { return collision() == 0; })) << collision();
}

} // namespace
