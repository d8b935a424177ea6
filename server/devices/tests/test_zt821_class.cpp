// The ZT821 relay module's class on the libmodbus slave over Modbus TCP: the current-data
// record through the shared codec, the relay variables' source, and the two switching queries
// the cumulative device uses (which relay is on; one relay on, the others of the first n off),
// and device function 2, which sets the relays a client selects.
#include "base/vqxs.h"
#include "devices/zt821.h"
#include "devices/relay_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/time.h"
#include "devices/registry.h"
#include "modbus_slave.h"
#include "records/device_records.h"
#include "records/zt821_record.h"
#include "support_device_wiring.h"

namespace {

// Runs the relay module's class against an in-process Modbus TCP slave and checks both what it
// reads and what it writes. Each test loads holding register 0, whose bit 0 is relay 1 and bit 7
// relay 8, then polls or queries device_ and compares the decoded record, the query's answer
// fields or the register itself. SetUp starts the slave first, because the device's path needs its
// port, and TearDown releases the device before the queue, node and tree it was wired to.
class ZT821Class : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        slave_.set_device_id("TOVRAN", "ZT-821", "1.2.3");
        // The poll test expects input 1 back as identity.protocol and input 3 as
        // identity.firmware, so these values and its expectations change together.
        slave_.set_input(0, 0x0821);
        slave_.set_input(1, 10000);
        slave_.set_input(2, 77);
        slave_.set_input(3, 10203);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        // Must equal the unit number slave_ is built with, 3.
        ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "modbus_address", 3), 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        device_ = std::make_unique<vqxs::device>(zt821_device_query, 4, nullptr, nullptr, nullptr,
                                                 "Przelacznik", "ZT821");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "ZT821", &tree_, path_.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT in SetUp has failed, so the device may not exist
        // yet.
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        comm_device_destroy(&dev_);
        slave_.stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        sys_fake_clock_remove();
    }
    // Hands out addresses of fixture members; they have to stay alive as long as device_ uses
    // them.
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }

    vqx_test::modbus_slave slave_{3};
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    comm_device_t dev_;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(ZT821Class, PollPublishesTheRelayRecord) {
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT821", &query), 0);
    EXPECT_EQ(query, &zt821_device_query);
    slave_.set_holding(0, 0x05); // relays 1 and 3
    ASSERT_EQ(poll(), 0);
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT821");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 72u);
    EXPECT_EQ(row->size, 14u);
    uint32_t total = 0;
    zt821_status_t status{};
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &status, &total),
              0);
    // The record's 14 bytes are 6 of identity and 8 of relay states, one byte per relay; the total
    // counts 4 bytes more.
    EXPECT_EQ(total, 4u + 6u + 8u);
    EXPECT_EQ(status.identity.protocol, 10000);
    EXPECT_EQ(status.identity.firmware, 10203);
    const uint8_t expected[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(status.state[i], expected[i]) << i;
}

TEST_F(ZT821Class, SwitchingQueries) {
    struct get_case {
        uint16_t relays;
        uint8_t count, on, valid;
    };
    // The relay number in the answer counts from 0, so 0x04 (bit 2) gives 2. With no relay or
    // several on among the first count, valid is 0 and on is 0. For 0x82 and count 4, bit 7 is
    // ignored and bit 1 alone remains, which gives 1.
    const get_case gets[] = {
        {0x04, 8, 2, 1}, // relay 3 alone
        {0x05, 8, 0, 0}, // two on
        {0x00, 8, 0, 0}, // none
        {0x82, 4, 1, 1}, // relay 8 lies beyond the first four
    };
    for (const auto &c : gets) {
        SCOPED_TRACE(c.relays);
        slave_.set_holding(0, c.relays);
        // Both answer fields start at 0xFF, a value no case expects, so a query that leaves one
        // unwritten fails the test.
        vqxs_device_get_input_t get{c.count, 0xFF, 0xFF};
        ASSERT_EQ(device_->query(VQXS_QUERY_GET_INPUT, &get), 0);
        EXPECT_EQ(get.on, c.on);
        EXPECT_EQ(get.valid, c.valid);
    }

    struct set_case {
        uint16_t before;
        uint8_t output, count;
        uint16_t after;
        uint8_t switched;
    };
    // Only the low count bits are rewritten: 0x8F with output 1 and count 4 loses bits 0 to 3,
    // gains bit 1 and keeps bit 7, giving 0x82. Output 9 falls back to relay 0, so 0x10 becomes
    // 0x01 and switched reports 0, the relay really used.
    const set_case sets[] = {
        {0x00, 2, 4, 0x04, 2},
        {0x8F, 1, 4, 0x82, 1}, // relays past the first four keep their state
        {0x10, 9, 8, 0x01, 0}, // 8 or more selects the first
    };
    for (const auto &c : sets) {
        SCOPED_TRACE(int(c.output));
        slave_.set_holding(0, c.before);
        vqxs_device_set_input_t set{c.output, 0xFF, c.count};
        ASSERT_EQ(device_->query(VQXS_QUERY_SET_INPUT, &set), 0);
        EXPECT_EQ(set.switched, c.switched);
        EXPECT_EQ(slave_.holding(0), c.after);
    }
}

// Function 2: the selected relays take their states, the others keep theirs.
TEST_F(ZT821Class, RelayFunctionSetsTheSelectedRelays) {
    slave_.set_holding(0, 0x81); // relays 1 and 8
    zt821_relay_request_t relays{};
    // The state stays 0 from the initialiser, so selecting the relay switches it off.
    relays.change[0] = 1; // relay 1 off
    relays.change[1] = 1; // relay 2 on
    relays.state[1] = 1;
    relays.state[7] = 0; // not selected: relay 8 stays on
    pbuf_t in, out;
    pbuf_init(&in);
    pbuf_init(&out);
    // Sizing adds to the value it is given; starting at 4 makes the size include its own 32-bit
    // field, followed by 8 change and 8 state bytes.
    uint32_t size = 4;
    ASSERT_EQ(vqxc_zt821_relays_serialize(nullptr, PBUF_MODE_SIZE, &relays, 1, &size), 0);
    ASSERT_EQ(size, 4u + 16u);
    pbuf_put_u32(&in, size);
    ASSERT_EQ(vqxc_zt821_relays_serialize(&in, PBUF_MODE_ENCODE, &relays, 1, nullptr), 0);
    // Encoding leaves the position at the end; the command has to read from the size field on.
    pbuf_rewind(&in);
    vqxs_device_command_t cmd{};
    cmd.code = VQXC_ZT821_FUNC_RELAYS;
    cmd.input = &in;
    cmd.output = &out;
    cmd.rights = VQXS_RIGHT_OPERATE;
    cmd.user_name = "anna";
    EXPECT_EQ(device_->query(VQXS_QUERY_COMMAND, &cmd), 0);
    pbuf_free(&in);
    pbuf_free(&out);
    // From 0x81, bit 0 is cleared, bit 1 is set and the unselected bit 7 stays: 0x82.
    EXPECT_EQ(slave_.holding(0), 0x82);
}

} // namespace

namespace {

// The alarm outputs' relay order switches the relay of its number alone.
TEST_F(ZT821Class, RelayOrderSwitchesItsRelay) {
    // Keywords count relays from 1: "3" sets bit 2, so 0x81 becomes 0x85, and "1" with on 0 clears
    // bit 0, so 0x85 becomes 0x84. A number past 8 or a word must return an error and leave the
    // register as it was.
    const struct {
        const char *keyword;
        uint8_t on;
        uint16_t before, after;
        bool ok;
    } cases[] = {
        {"3", 1, 0x81, 0x85, true},
        {"1", 0, 0x85, 0x84, true},
        {"8", 1, 0x00, 0x80, true},
        {"9", 1, 0x00, 0x00, false},
        {"relay", 1, 0x00, 0x00, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword);
        slave_.set_holding(0, c.before);
        vqxs_relay_order_t order{};
        snprintf(order.keyword, sizeof order.keyword, "%s", c.keyword);
        order.on = c.on;
        vqxs_device_request_t request{};
        vqxs_device_request_init(&request, device_.get(), VQXS_RELAY_ORDER, &order, nullptr);
        int rc = device_->query(VQXS_QUERY_CALL, &request);
        EXPECT_EQ(rc == 0, c.ok) << rc;
        EXPECT_EQ(slave_.holding(0), c.after);
    }
}

} // namespace
