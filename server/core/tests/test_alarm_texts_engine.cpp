// Device event alarms end to end: an engine with two ZT821 modules (libmodbus slaves over Modbus
// TCP on loopback) and a device action on the first one's communication loss with two outputs:
// a sound output without a default sound and relay 3 of the second module. The first module's
// slave stops once the engine has polled it (its port closed, nothing answers there any more):
// the loss sounds the file the device's class names for the event ("alarm-comm-lost.wav", asked
// of the device through the manager's event-text hook) and sets bit 2 of the second module's
// holding register 0; the communication restored (a slave listening on the port again) clears
// it. The line is lost after it had answered: a path that never opened stays silent for the
// site's first half minute, which the test would only wait out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "alarm_engine.h"
#include "core/site.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "engine_log.h"
#include "instrument_emu.h"
#include "modbus_slave.h"
#include "vqx_test.h"

namespace {

class AlarmTextsEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        zt821_ = instrument_emu::find("ZT821");
        ASSERT_NE(zt821_, nullptr);
        zt821_->load(lost_);
        ASSERT_EQ(0, lost_.start_tcp()) << lost_.error();
        lost_port_ = lost_.port();
        lost_path_ = "inet:tcp/127.0.0.1/" + std::to_string(lost_port_);
        zt821_->load(relays_);
        ASSERT_EQ(0, relays_.start_tcp()) << relays_.error();
        relays_path_ = "inet:tcp/127.0.0.1/" + std::to_string(relays_.port());
        const char *rows[][3] = {
            {"device/1", "type", "ZT821"},
            {"device/1", "name", "Przekazniki"},
            {"device/1", "id", "7"},
            {"device/1", "path", lost_path_.c_str()},
            {"device/1", "modbus_address", "3"},
            {"device/2", "type", "ZT821"},
            {"device/2", "name", "Syreny"},
            {"device/2", "id", "8"},
            {"device/2", "path", relays_path_.c_str()},
            {"device/2", "modbus_address", "3"},
            {"alarm/out/1", "type", "sound"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "glosnik"},
            {"alarm/out/1", "device", "null"},
            {"alarm/out/2", "type", "ZT821"},
            {"alarm/out/2", "id", "2"},
            {"alarm/out/2", "name", "syrena"},
            {"alarm/out/2", "device_id", "8"},
            {"alarm/out/2", "output", "3"},
            {"alarm/action/2", "type", "device"},
            {"alarm/action/2", "alarm_name", "Brak polaczenia"},
            {"alarm/action/2", "dev_id", "7"},
            {"alarm/action/2", "dev_alarm_id", "-1"},
            {"alarm/action/2/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/2/out_cfg/2", "cfg_id", "2"},
        };
        open(rows);
    }
    void TearDown() override {
        alarm_engine::TearDown();
        relays_.stop();
        lost_.stop();
    }

    const instrument_emu::instrument *zt821_ = nullptr;
    vqx_test::modbus_slave lost_{3}, relays_{3};
    uint16_t lost_port_ = 0;
    std::string lost_path_, relays_path_;

    static uint32_t device_status(vqxs_device_t *device) {
        vqxs_device_lock(device);
        const uint32_t status = device->status;
        vqxs_device_unlock(device);
        return status;
    }
};

TEST_F(AlarmTextsEngine, ACommunicationLossSoundsItsClasssFileAndHoldsARelayUntilRestored) {
    engine_test::log_capture log(SYS_LOG_INFO);
    const auto limit = std::chrono::seconds(60); // the loss is said after the line's retries
    vqxs_device_t *lost = vqxs_device_find(srv_.site()->device_manager(), 7);
    ASSERT_NE(lost, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device_status(lost) == VQXS_DEVICE_STATUS_OK; },
                                     limit))
        << device_status(lost);
    EXPECT_EQ(log.peek().find("alarm-comm-lost.wav"), std::string::npos) << log.peek();
    lost_.stop(); // nothing listens there any more
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return log.peek().find("alarm-comm-lost.wav") != std::string::npos; }, limit))
        << log.peek();
    // The output chose it (and, the file not being in the sounds directory, said so).
    EXPECT_NE(log.peek().find("sound alarm-comm-lost.wav missing"), std::string::npos)
        << log.peek();
    ASSERT_TRUE(vqx_test::wait_until([&] { return (relays_.holding(0) & 0x04) != 0; }, limit))
        << relays_.holding(0);

    zt821_->load(lost_);
    ASSERT_EQ(0, lost_.start_tcp(lost_port_)) << lost_.error();
    ASSERT_TRUE(vqx_test::wait_until([&] { return (relays_.holding(0) & 0x04) == 0; }, limit))
        << relays_.holding(0);
}

} // namespace
