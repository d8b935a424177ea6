// Event texts of device alarms end to end: an engine with a ZT821 whose line answers nothing
// (its port closed) and a device action on its communication loss whose sound output has no
// default sound. The alarm's sound is the file the device's class names for the event
// ("alarm-comm-lost.wav", asked of the device through the manager's event-text hook).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "alarm_engine.h"
#include "engine_log.h"
#include "modbus_slave.h"
#include "vqx_test.h"

namespace {

class AlarmTextsEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        vqx_test::modbus_slave closed{3};
        ASSERT_EQ(0, closed.start_tcp()) << closed.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(closed.port());
        closed.stop(); // nothing listens there any more
        const char *rows[][3] = {
            {"device/1", "type", "ZT821"},
            {"device/1", "name", "Przekazniki"},
            {"device/1", "id", "7"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "modbus_address", "3"},
            {"alarm/out/1", "type", "sound"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "glosnik"},
            {"alarm/out/1", "device", "null"},
            {"alarm/action/2", "type", "device"},
            {"alarm/action/2", "alarm_name", "Brak polaczenia"},
            {"alarm/action/2", "dev_id", "7"},
            {"alarm/action/2", "dev_alarm_id", "-1"},
            {"alarm/action/2/out_cfg/1", "cfg_id", "1"},
        };
        open(rows);
    }
    std::string path_;
};

TEST_F(AlarmTextsEngine, ACommunicationLossSoundsTheFileItsClassNames) {
    engine_test::log_capture log(SYS_LOG_INFO);
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return log.peek().find("alarm-comm-lost.wav") != std::string::npos; },
        std::chrono::seconds(60)))
        << log.peek();
    // The output chose it (and, the file not being in the sounds directory, said so).
    EXPECT_NE(log.peek().find("sound alarm-comm-lost.wav missing"), std::string::npos)
        << log.peek();
}

} // namespace
