// The switched measurement's class: the input cycle on the fake clock over a ZT821 relay module
// on the libmodbus slave (Modbus TCP), the wait for a valid reading, and the input a switching
// device reports outside the slots. The measuring variable is a reading the test hands to the
// device services' variable reader.
#include "devices/cumulative.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "devices/zt821.h"
#include "modbus_slave.h"
#include "records/cumulative_record.h"
#include "records/device_records.h"
#include "support_device_wiring.h"

namespace {

// The measuring variable as the test sets it.
struct cumt_measured_t {
    bool exists = true;
    bool valid = true;
    uint32_t value = 0;
    uint8_t status = 0;
};
// Shared by the tests and the reader callback; SetUp puts it back to an existing, valid reading of
// 0.
cumt_measured_t g_cumt_measured;
// Borrowed, not owned. Whoever sets it must clear it before the device goes away, since the finder
// hands it to the class.
vqxs_device_t *g_cumt_switch = nullptr;

// Knows a single variable name. Any other name, or exists set to false, is reported as unknown
// with the output already cleared.
int cumt_read_var(void *, const char *name, bool, vqxs_device_var_reading_t *out) {
    *out = vqxs_device_var_reading_t{};
    if (!g_cumt_measured.exists || std::string(name) != "Site/Miernik/T") return VQXS_E_UNKNOWN;
    out->valid = g_cumt_measured.valid ? 1 : 0;
    // Splits the value into little-endian bytes, so 100 becomes 64 00 00 00. The status follows in
    // the fifth byte and is not counted in value_size.
    for (int i = 0; i < 4; ++i) out->value[i] = uint8_t(g_cumt_measured.value >> (8 * i));
    out->value[4] = g_cumt_measured.status;
    out->value_size = 4;
    std::snprintf(out->info, sizeof out->info, "%s", "s5|C|88888|T|4|0|1|7fffffff|7fffffff|7");
    return 0;
}

// Resolves the configured switch name. It yields null until a test has set g_cumt_switch, which is
// how the class meets a missing switching device.
vqxs_device_t *cumt_find_switch(vqxs_device_t *, const char *name) {
    return std::string(name) == "Przelacznik" ? g_cumt_switch : nullptr;
}

class CumulativeClass : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        // The second argument is the wall clock in seconds, from which the expected slot times are
        // counted.
        sys_fake_clock_install(10000, 1700000000, 0);
        g_cumt_measured = cumt_measured_t{};
        vqxs_device_set_var_reader(cumt_read_var, nullptr);
        cumulative_set_switch_finder(cumt_find_switch);
        cfg_init(&tree_);
    }
    void TearDown() override {
        // The measurement goes first because it reaches the relay module through the finder. The
        // relay driver is then closed while its line still exists.
        cumulative.reset();
        if (relays_ != nullptr) relays_->close_driver();
        relays_.reset();
        g_cumt_switch = nullptr;
        if (comm_made_) comm_device_destroy(&dev_);
        slave_.stop();
        cfg_destroy(&tree_);
        // Tests that never call start_relays have no queue, request or line, so the flags guard
        // their destruction.
        if (queue_made_) {
            access_request_destroy(&node_);
            access_queue_destroy(&queue_);
        }
        cumulative_set_switch_finder(nullptr);
        vqxs_device_set_var_reader(nullptr, nullptr);
        sys_fake_clock_remove();
    }

    // The ZT821 on the slave, polled once so that its status is 0.
    void start_relays() {
        // Identity and registers are set before the slave starts, so the first poll already finds
        // them.
        slave_.set_device_id("TOVRAN", "ZT-821", "1.2.3");
        slave_.set_input(0, 0x0821);
        slave_.set_input(1, 10000);
        slave_.set_input(2, 77);
        slave_.set_input(3, 10203);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        // Set after both initialisations have succeeded, so TearDown does not destroy one that was
        // never made.
        queue_made_ = true;
        // Must equal the address slave_ is constructed with, or the slave would not answer.
        ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "modbus_address", 3), 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        comm_made_ = true;
        relays_ = std::make_unique<vqxs::device>(zt821_device_query, 4, nullptr, nullptr, nullptr,
                                                 "Przelacznik", "ZT821");
        const vqx_test::device_wiring wired{&dev_, &queue_, &node_};
        ASSERT_EQ(vqx_test::device_wire(*relays_, wired, "ZT821", &tree_, path.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
        ASSERT_EQ(vqx_test::device_poll(*relays_, wired), 0);
        // Published last: if an earlier assertion returns, the finder keeps answering null instead
        // of handing out a half-prepared device.
        g_cumt_switch = relays_.get();
    }

    // Configures the measurement under device/2, beside the relay module's device/1 in the same
    // tree. It does not need start_relays, so a test may supply another switch or none.
    void make(const char *inputs, const char *switch_time) {
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/2", "cumulative_switch_name", "Przelacznik"), 0);
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/2", "cumulative_var_name", "Site/Miernik/T"), 0);
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/2", "cumulative_input_count", inputs), 0);
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/2", "cumulative_switch_time", switch_time), 0);
        cumulative = std::make_unique<vqxs::device>(cumulative_device_query, 5, nullptr, nullptr,
                                                    nullptr, "Kumulacja", "CUMULATIVE");
        vqxs_device_config_t config{"CUMULATIVE", &tree_, "device/2", nullptr, ""};
        ASSERT_EQ(cumulative->query(VQXS_QUERY_CONFIG, &config), 0);
    }
    // The poll carries no line or queue, because the measurement does its switching through the
    // device the finder returns.
    int poll() {
        vqxs_device_poll_t p{};
        return cumulative->query(VQXS_QUERY_POLL, &p);
    }
    // The published record through the shared codec.
    vqxc_cumulative_data_t record() {
        const vqxc_device_model_t *row = vqxc_device_model_find("CUMULATIVE");
        EXPECT_NE(row, nullptr);
        auto r = std::make_unique<vqxc_cumulative_data_t>();
        // EXPECT does not stop the function, so a missing model returns a zeroed record instead of
        // dereferencing null.
        if (row == nullptr) return *r;
        EXPECT_EQ(vqx_test::device_snapshot_decode(*cumulative, row->codec, row->version, r.get()),
                  0);
        return *r;
    }

    vqx_test::modbus_slave slave_{3};
    access_queue_t queue_{};
    access_request_t node_{};
    bool queue_made_ = false;
    cfg_node_t tree_;
    comm_device_t dev_;
    bool comm_made_ = false;
    std::unique_ptr<vqxs::device> relays_;
    std::unique_ptr<vqxs::device> cumulative;
};

TEST_F(CumulativeClass, RegistryRowAndModel) {
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("CUMULATIVE", &query), 0);
    EXPECT_EQ(query, &cumulative_device_query);
    const vqxc_device_model_t *row = vqxc_device_model_find("CUMULATIVE");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 77u);
    EXPECT_EQ(row->version, 1);
    struct count_case {
        int configured;
        uint8_t used;
    };
    // Counts outside 1 to 64 fall back to 1 rather than to the nearest limit: 65 gives 1, not 64.
    for (const auto &c : {count_case{0, 1}, count_case{65, 1}, count_case{-3, 1},
                          count_case{64, 64}, count_case{8, 8}})
        EXPECT_EQ(cumulative_input_count(c.configured), c.used) << c.configured;
}

// 8 inputs x 120 s: the relays switch in order, each reading lands in its input's slot, and
// after the eighth the cycle starts again at the first input.
TEST_F(CumulativeClass, CycleWalksTheRelaysInOrder) {
    start_relays();
    make("8", "120");
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(slave_.holding(0), 0x01) << "no relay was on: the first input is selected";
    EXPECT_EQ(cumulative->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    for (int input = 0; input < 8; ++input) {
        SCOPED_TRACE(input);
        // A different value for each input, so a reading stored in the wrong slot would be
        // noticed.
        g_cumt_measured.value = uint32_t(100 + input);
        // One second short of the switch time: the relay must still be on and the slot still
        // empty.
        sys_fake_clock_advance(119000);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(slave_.holding(0), uint16_t(1u << input)) << "not yet settled";
        EXPECT_EQ(record().slots[input].valid, 0);
        sys_fake_clock_advance(1000);
        // At 120 s a single poll stores the reading and selects the next input. For input 0, slot
        // 0 gets 100 with time 1700000120 and the register goes from 0x01 to 0x02; for input 7 it
        // goes from 0x80 back to 0x01.
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(slave_.holding(0), uint16_t(1u << ((input + 1) % 8)));
        vqxc_cumulative_data_t r = record();
        EXPECT_EQ(r.current_input, (input + 1) % 8);
        EXPECT_EQ(r.seconds_left, 120);
        EXPECT_EQ(r.slots[input].valid, 1);
        EXPECT_EQ(r.slots[input].value, uint32_t(100 + input));
        EXPECT_EQ(r.slots[input].time, uint32_t(1700000000 + 120 * (input + 1)));
    }
    vqxc_cumulative_data_t r = record();
    EXPECT_EQ(r.input_count, 8);
    EXPECT_EQ(r.slot_count, 8);
    EXPECT_EQ(r.unavailable, 0);
    // Starting the next cycle must not wipe the readings of the last one.
    for (int input = 0; input < 8; ++input) EXPECT_EQ(r.slots[input].value, uint32_t(100 + input));

    // Someone switched another relay on: the current input is selected again and settles anew.
    slave_.set_holding(0, 0x05);
    sys_fake_clock_advance(60000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(slave_.holding(0), 0x01);
    EXPECT_EQ(record().seconds_left, 120);
}

// A variable still invalid at the switch time is waited for; 15 s later the invalid reading is
// stored and the next input selected. A missing variable counts as invalid.
class CumulativeWait : public CumulativeClass, public ::testing::WithParamInterface<bool> {};

TEST_P(CumulativeWait, InvalidReadingIsWaitedForFifteenSeconds) {
    start_relays();
    make("2", "120");
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(slave_.holding(0), 0x01);
    // Runs once with an invalid variable and once with none at all, expecting the same result from
    // both.
    g_cumt_measured.exists = GetParam();
    g_cumt_measured.valid = false;
    g_cumt_measured.value = 55;
    // The limit is the 120 s switch time plus 15 s. At 134 s the input is still held, and the next
    // second ends the wait. The jump is made in one step, so elapsed time counts and not the
    // number of polls.
    sys_fake_clock_advance(134000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(slave_.holding(0), 0x01);
    EXPECT_EQ(record().current_input, 0);
    sys_fake_clock_advance(1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(slave_.holding(0), 0x02);
    vqxc_cumulative_data_t r = record();
    EXPECT_EQ(r.current_input, 1);
    EXPECT_EQ(r.slots[0].valid, 0);
    // The slot gets the time of giving up, 135 s after the start, even though its reading is
    // invalid.
    EXPECT_EQ(r.slots[0].time, uint32_t(1700000000 + 135));
}

INSTANTIATE_TEST_SUITE_P(VariableExists, CumulativeWait, ::testing::Values(true, false));

// A switching device that reports the input count itself (one past the last slot): the cycle
// takes the first input, never a slot past the list.
int g_cumt_report_calls = 0;
int cumt_reporting_switch_query(vqxs_device_t *, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: return 0;
    case VQXS_QUERY_DESCRIPTOR: return 0;
    case VQXS_QUERY_GET_INPUT: {
        auto *get = static_cast<vqxs_device_get_input_t *>(arg);
        // A valid answer that the input is not on, so the class has a reason to ask for a switch.
        get->on = 0;
        get->valid = 1;
        return 0;
    }
    case VQXS_QUERY_SET_INPUT: {
        auto *set = static_cast<vqxs_device_set_input_t *>(arg);
        ++g_cumt_report_calls;
        // With four inputs the indexes run from 0 to 3, so this reports 4, which used directly
        // would point past the last slot.
        set->switched = set->count;
        return 0;
    }
    default: return 0;
    }
}

TEST_F(CumulativeClass, ReportedInputAtTheCountIsTheFirst) {
    vqxs::device sw(cumt_reporting_switch_query, 9, nullptr, nullptr, nullptr, "Przelacznik", "X");
    // This switch is never polled, so its status is set by hand to make it count as working.
    sw.status = VQXS_DEVICE_STATUS_OK;
    g_cumt_switch = &sw;
    make("4", "10");
    ASSERT_EQ(poll(), 0);
    g_cumt_measured.value = 7;
    sys_fake_clock_advance(10000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(g_cumt_report_calls, 1);
    vqxc_cumulative_data_t r = record();
    EXPECT_EQ(r.current_input, 0);
    EXPECT_EQ(r.slots[0].value, 7u);
    // The switch is a local that ends before TearDown runs, so the measurement using it and the
    // pointer to it are dropped here.
    cumulative.reset();
    g_cumt_switch = nullptr;
}

// Without its switching device the measurement waits: status 2 and no readings.
TEST_F(CumulativeClass, NoSwitchingDevice) {
    make("8", "1");
    g_cumt_measured.value = 9;
    // The polls span 40 s, well past the 1 s switch time and the 15 s wait, and each must still
    // return 0: a missing switch shows in the status, not as a failed poll.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(poll(), 0);
        sys_fake_clock_advance(20000);
    }
    EXPECT_EQ(cumulative->status, uint32_t(VQXS_DEVICE_STATUS_USB_MISSING));
}

} // namespace
