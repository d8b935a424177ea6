// The ZT428 rain-gauge module class against the module emulator on a pty pair, with a
// configuration store of its own: the poll's record as clients decode it with the shared
// codec, the rain sum kept in the nvs node across restarts of the class, a module counter that
// goes back not making the sum go back, the reset function, the calibration stored, the
// address change written to the configuration, and the module's log read into the data cache.
#include "devices/db_cache.h"
#include "devices/zt428.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "config_home.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "records/device_records.h"
#include "records/zt428_record.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"
#include "zt7e_emu_fixture.h"

namespace {

class Zt428Class : public zt7e_test::emu_fixture<zt7e_emu::zt428_module> {
  protected:
    void SetUp() override {
        emu_fixture::SetUp();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        vqxs_device_set_var_ops(vqx_test::class_var_ops());
        vqx_test::class_vars().clear();
        start();
        make();
    }
    void TearDown() override {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        vqxs_device_set_var_ops(nullptr);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        emu_fixture::TearDown();
    }
    // The class made afresh on the store (a restart of the engine's device).
    void make() {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        vqxs_device_query_t query = nullptr;
        ASSERT_EQ(vqxs_device_class_resolve("ZT428", &query), 0);
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "name", "Deszcz"), 0);
        ASSERT_EQ(cfg_set_int_at(tree, "device/1", "auto_sync_clock", 0), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        device_ =
            std::make_unique<vqxs::device>(query, 1, home_.cfg(), tree, node, "Deszcz", "ZT428");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "ZT428", tree, path_.c_str()), 0);
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_, home_.cfg()}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    zt428_data_t record() {
        zt428_data_t r{};
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT428");
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, device_->data_version, &r),
                  0);
        return r;
    }
    uint32_t rain() { return record().input[0].rain.rain_sum; }
    void counter(uint32_t value) {
        with([&](zt7e_emu::zt428_module &m) { m.rain_counter = value; });
    }
    int nvs(const char *key) {
        cfg_node_t *nvs = vqxs_config_lock_nvs(home_.cfg());
        const int v = cfg_get_int_at(nvs, "zt428/4281", key, -1);
        vqxs_config_unlock_nvs(home_.cfg());
        return v;
    }
    int function(int32_t code, vqxc_record_codec_t codec, void *in, uint8_t rights) {
        return vqx_test::run_function(*device_, code, codec, in, rights);
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(Zt428Class, RainSumSurvivesRestartsAndPowerLoss) {
    ASSERT_EQ(poll(), 0);
    zt428_data_t r = record();
    EXPECT_EQ(r.serial, 4281);
    EXPECT_EQ(r.version_major, 1);
    EXPECT_EQ(r.version_minor, 13);
    EXPECT_EQ(r.input[0].type, uint32_t(VQXS_ZT428_INPUT_RAIN));
    EXPECT_EQ(r.log_read_progress, VQXS_ZT428_NO_PROGRESS);
    EXPECT_EQ(rain(), 10000u); // 10 pulses at the default 1000
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(vqx_test::class_vars()["Deszcz/rain"], std::make_pair(10000, true));

    // Steps of the module's counter and restarts of the class: the sum never goes back.
    const struct {
        const char *what;
        bool restart;
        uint32_t counter, sum;
    } steps[] = {
        {"rain counted", false, 12, 12000},
        {"restart: the sum continues", true, 12, 12000},
        {"more rain after the restart", false, 14, 14000},
        {"the module lost power", false, 3, 17000},
        {"restart after the power loss", true, 3, 17000},
        {"rain after both", false, 5, 19000},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.restart) make();
        counter(s.counter);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(rain(), s.sum);
        EXPECT_EQ(nvs("rain_last_value"), int(s.sum));
    }

    // Function 13 resets the module and the sum, and stores the reset time.
    ASSERT_EQ(function(13, nullptr, nullptr, VQXS_RIGHT_CONFIGURE), 0);
    counter(0);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(rain(), 0u);
    EXPECT_EQ(nvs("rain_last_value"), 0);
    EXPECT_EQ(nvs("rain_last_reset_time"), int(sys_time_now()));
    EXPECT_EQ(record().input[0].rain.rain_reset_time, sys_time_now());

    // Function 15: the calibration goes to the module and the node; a reader may not write it.
    zt428_value_t cal{500};
    EXPECT_NE(function(15, vqxs_zt428_dword_serialize, &cal, VQXS_RIGHT_READ), 0);
    ASSERT_EQ(function(15, vqxs_zt428_dword_serialize, &cal, VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_EQ(nvs("rain_cal"), 500);
    counter(4);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(rain(), 2000u);
    // After a restart the stored calibration is sent again.
    make();
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(rain(), 2000u);
    counter(6);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(rain(), 3000u);
}

// The current-data snapshot follows the module over polls that change nothing, failed polls
// and the poll that restores the communication with the same counter, and a changed counter.
TEST_F(Zt428Class, SnapshotFollowsTheModule) {
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(record().serial, 4281);
        EXPECT_EQ(rain(), 10000u);
    }
    with([](zt7e_emu::zt428_module &m) { m.fault.bad_sum = 100; });
    EXPECT_NE(poll(), 0);
    EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    with([](zt7e_emu::zt428_module &m) { m.fault.bad_sum = 0; });
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(rain(), 10000u);
    counter(12);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(rain(), 12000u);
}

TEST_F(Zt428Class, AddressChangeUpdatesTheConfiguration) {
    ASSERT_EQ(poll(), 0);
    zt428_address_t change{7, 1};
    ASSERT_EQ(function(1000, vqxs_zt428_address_serialize, &change, VQXS_RIGHT_CONFIGURE), 0);
    uint8_t address = 0;
    with([&](zt7e_emu::zt428_module &m) { address = m.address; });
    EXPECT_EQ(address, 7);
    vqxs::config_hold hold(home_.cfg());
    EXPECT_EQ(cfg_get_int_at(hold.tree(), "device/1", "address", -1), 7);
}

} // namespace

namespace {

class Zt428Log : public Zt428Class {
  protected:
    void SetUp() override {
        vqx_test::class_logged().clear();
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0), 0);
        vqxs_device_set_data_writer(vqx_test::class_data_write);
        // Two records of 13.11.2023 10:15:30 and 10:25:30 with 4 and 7 pulses.
        zt7e_emu::zt428_module::record r;
        r.clock = std::string("\x00\x30\x15\x10\x13\x11", 6);
        r.rain = 4;
        model_.log = {r, r};
        model_.log[1].clock = std::string("\x00\x30\x25\x10\x13\x11", 6);
        model_.log[1].rain = 7;
        Zt428Class::SetUp();
    }
    void TearDown() override {
        Zt428Class::TearDown();
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
    }
    int log_reads() {
        int n = 0;
        with([&](zt7e_emu::zt428_module &m) { n = m.count[14]; });
        return n;
    }
};

// The automatic read at most every 10 s: each record's sum is the sum now less what the module
// counted after it; the module is told the records were taken once they are stored.
TEST_F(Zt428Log, AutomaticLogReadStoresTheRecordsSums) {
    device_->auto_log_read = 1;
    ASSERT_EQ(poll(), 0); // counter 10 at 1000 a pulse: the sum 10000
    ASSERT_EQ(vqx_test::class_logged().size(), 2u);
    EXPECT_EQ(vqx_test::class_logged()[0].table, std::string(device_->db_name) + "/rain");
    EXPECT_EQ(vqx_test::class_logged()[0].time, 1699870530u);
    EXPECT_EQ(vqx_test::class_logged()[0].value, 4000);
    EXPECT_EQ(vqx_test::class_logged()[1].time, 1699871130u);
    EXPECT_EQ(vqx_test::class_logged()[1].value, 7000);
    bool taken = false;
    with([&](zt7e_emu::zt428_module &m) { taken = m.log_taken && m.log.empty(); });
    EXPECT_TRUE(taken);
    EXPECT_EQ(log_reads(), 1);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(log_reads(), 1); // within 10 s
    sys_fake_clock_advance(10000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(log_reads(), 2);
    EXPECT_EQ(vqx_test::class_logged().size(), 2u);
}

// Function 12 reads the log now; records not after the last stored time are not written again,
// and a record counted before a power loss (counter above the current one) gives no value.
TEST_F(Zt428Log, LogReadFunction) {
    device_->auto_log_read = 0;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(log_reads(), 0);
    ASSERT_EQ(function(12, nullptr, nullptr, VQXS_RIGHT_READ), 0);
    ASSERT_EQ(vqx_test::class_logged().size(), 2u);
    vqx_test::class_logged().clear();
    with([](zt7e_emu::zt428_module &m) {
        zt7e_emu::zt428_module::record r;
        r.clock = std::string("\x00\x30\x25\x10\x13\x11", 6); // stored already
        r.rain = 7;
        zt7e_emu::zt428_module::record later = r;
        later.clock = std::string("\x00\x30\x35\x10\x13\x11", 6);
        later.rain = 9;
        zt7e_emu::zt428_module::record lost = r;
        lost.clock = std::string("\x00\x30\x45\x10\x13\x11", 6);
        lost.rain = 30; // before a power loss
        m.log = {r, later, lost};
    });
    ASSERT_EQ(function(12, nullptr, nullptr, VQXS_RIGHT_READ), 0);
    ASSERT_EQ(vqx_test::class_logged().size(), 1u);
    EXPECT_EQ(vqx_test::class_logged()[0].value, 9000);
}

} // namespace

namespace {

std::vector<std::tuple<int32_t, int32_t, int32_t>> g_zt428_events;
int zt428_event_sink(vqxs_device_t *, int32_t event, int32_t param, int32_t state) {
    if (event >= 0) g_zt428_events.emplace_back(event, param, state); // the class's own events
    return 0;
}

// Input n's sensor missing once it has had one raises event n; its return clears it.
TEST_F(Zt428Class, MissingSensorsRaiseEvents) {
    g_zt428_events.clear();
    vqxs_device_set_event_sink(zt428_event_sink);
    with([](zt7e_emu::zt428_module &m) { m.channels[2] = zt7e_test::zt652_channel(0x0428, 455, 21); });
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(g_zt428_events.empty());
    with([](zt7e_emu::zt428_module &m) { m.channels[2].clear(); });
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(poll(), 0);
    with([](zt7e_emu::zt428_module &m) { m.channels[2] = zt7e_test::zt652_channel(0x0428, 455, 21); });
    ASSERT_EQ(poll(), 0);
    using ev = std::tuple<int32_t, int32_t, int32_t>;
    EXPECT_EQ(g_zt428_events, (std::vector<ev>{ev{2, 0, 1}, ev{2, 0, 0}}));
    vqxs_device_set_event_sink(nullptr);
}

} // namespace
