// The ZT428 rain gauge's sum across restarts of the engine: the module emulator on a serial
// line, the sum published from the module's counter, the engine stopped and started again with
// the published sum continuing from the one kept in the nvs node "zt428/<serial>", a module
// that lost power (its counter gone back) not making the sum go back, the reset and the
// calibration functions, and the node holding the calibration, the sum and the reset time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/config.h"
#include "common/cfg.h"
#include "core/site.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "pty_pair.h"
#include "records/zt428_record.h"
#include "zt7e_emu.h"

namespace {

class Zt428Engine : public logger_engine::fixture {
  protected:
    std::string device_path() override {
        if (!pair_.ok()) return "";
        emu_ = std::make_unique<zt7e_emu::server>(module_);
        if (!emu_->start_tty(pair_.first())) return "";
        return "serial:" + pair_.second();
    }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ZT428"},
            {"device/1", "name", "Deszcz"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "poll_period", "200"},
            {"device/1", "auto_sync_clock", "0"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    void TearDown() override {
        logger_engine::fixture::TearDown();
        if (emu_ != nullptr) emu_->stop();
    }
    void counter(uint32_t value) {
        emu_->with([&] { module_.rain_counter = value; });
    }
    // Waits until the published sum is `sum`.
    bool published(int32_t sum) {
        int32_t value = -1;
        return vqx_test::wait_until([&] {
            return engine_test::var_value(*srv_, "Deszcz/rain", &value) && value == sum;
        });
    }
    int nvs(const char *key) {
        vqxs::config *cfg = srv_->site()->config();
        cfg_node_t *node = vqxs_config_lock_nvs(cfg);
        const int v = cfg_get_int_at(node, "zt428/4281", key, -1);
        vqxs_config_unlock_nvs(cfg);
        return v;
    }

    vqx_test::pty_pair pair_;
    zt7e_emu::zt428_module module_;
    std::unique_ptr<zt7e_emu::server> emu_;
};

TEST_F(Zt428Engine, RainSumContinuesAcrossRestarts) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Deszcz;ZT428;" + path_ + "\n");
    ASSERT_TRUE(published(10000)); // 10 pulses at the default 1000
    counter(12);
    ASSERT_TRUE(published(12000));

    // Stopped and started again: the sum continues, and more rain adds to it.
    stop();
    start();
    ASSERT_TRUE(published(12000));
    counter(14);
    ASSERT_TRUE(published(14000));
    // The module lost power: its counter starts again, the sum does not go back.
    counter(3);
    ASSERT_TRUE(published(17000));
    EXPECT_EQ(nvs("rain_last_value"), 17000);

    // Function 13 resets the sum and stores the reset time; function 15 the calibration.
    ASSERT_EQ(function(client_.get(), 13, nullptr, nullptr), 0u);
    counter(0);
    ASSERT_TRUE(published(0));
    zt428_value_t cal{500};
    ASSERT_EQ(function(client_.get(), 15, vqxs_zt428_dword_serialize, &cal), 0u);
    counter(4);
    ASSERT_TRUE(published(2000));
    EXPECT_EQ(nvs("rain_cal"), 500);
    EXPECT_EQ(nvs("rain_last_value"), 2000);
    EXPECT_GT(nvs("rain_last_reset_time"), 0);

    // A restart keeps the calibration and the sum.
    stop();
    start();
    ASSERT_TRUE(published(2000));
    counter(6);
    ASSERT_TRUE(published(3000));
}

} // namespace
