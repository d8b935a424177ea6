// ZT821 relay module against the libmodbus slave on a loopback TCP port: the identity rules
// (vendor, product, revision, model code, protocol and firmware numbers), the relay states and
// the write that changes only the requested relays.
#include "modbus_instruments/zt821.h"

#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "request_case.h"

namespace {

class ZT821 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        // Pauses and gaps pass at once; the channel waits in real time.
        sys_fake_clock_install(10000, 1700000000, 0);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        identity("TOVRAN", "ZT-821", "1.2.3", 0x0821, 10000, 10203);
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt821_driver));
        const dev_driver_open_t o{&dev_, path.c_str(), modbus_open_param(3)};
        ASSERT_EQ(0, dev_zt821_driver.open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_zt821_driver);
        comm_device_destroy(&dev_);
        slave_.stop();
        sys_fake_clock_remove();
    }
    void identity(const char *vendor, const char *product, const char *revision, uint16_t model,
                  uint16_t p, uint16_t f) {
        slave_.set_device_id(vendor, product, revision);
        slave_.set_input(0, model);
        slave_.set_input(1, p);
        slave_.set_input(2, 77);
        slave_.set_input(3, f);
    }
    // The request with its records' sizes, as the device class makes it.
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        r.size1 = p1 != nullptr ? sizeof(zt821_relay_request_t) : 0;
        r.size2 = p2 == nullptr         ? 0
                  : code == ZT821_GET_ID ? sizeof(zt821_identity_t)
                                         : sizeof(zt821_status_t);
        return dev_zt821_driver.call(ctx_, &r);
    }

    vqx_test::modbus_slave slave_{3};
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(ZT821, IdentityRules) {
    const struct {
        const char *what, *vendor, *product, *revision;
        uint16_t model, p, f;
        int result;
    } cases[] = {
        {"1.2.3 with F 10203, P 10000", "TOVRAN", "ZT-821", "1.2.3", 0x0821, 10000, 10203, 0},
        {"F one more than the revision", "TOVRAN", "ZT-821", "1.2.3", 0x0821, 10000, 10204,
         0x20000007},
        {"P above F", "TOVRAN", "ZT-821", "1.2.3", 0x0821, 10300, 10203, 0x20000007},
        {"another product", "TOVRAN", "ZT-691", "1.2.3", 0x0821, 10000, 10203, 0x20000007},
        {"another vendor", "OTHER", "ZT-821", "1.2.3", 0x0821, 10000, 10203, 0x20000007},
        {"a blank after the revision", "TOVRAN", "ZT-821", "1.2.3 ", 0x0821, 10000, 10203,
         0x20000007},
        {"a number above 99", "TOVRAN", "ZT-821", "1.200.3", 0x0821, 10000, 10203, 0x20000007},
        {"two numbers", "TOVRAN", "ZT-821", "1.2", 0x0821, 10000, 10200, 0x20000007},
        {"another model code", "TOVRAN", "ZT-821", "1.2.3", 0x0820, 10000, 10203, 0x20000007},
    };
    for (const auto &c : cases) {
        identity(c.vendor, c.product, c.revision, c.model, c.p, c.f);
        zt821_identity_t id{};
        EXPECT_EQ(call(ZT821_GET_ID, nullptr, &id), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(id.protocol, c.p);
            EXPECT_EQ(id.word, 77);
            EXPECT_EQ(id.firmware, c.f);
        }
    }
}

TEST_F(ZT821, SettingOneRelayKeepsTheOthers) {
    slave_.set_holding(0, 0x81); // relays 1 and 8 on
    zt821_status_t status{};
    ASSERT_EQ(call(ZT821_GET_STATUS, nullptr, &status), 0);
    EXPECT_EQ(status.identity.firmware, 10203);
    const uint8_t want[ZT821_RELAYS] = {1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < ZT821_RELAYS; ++i)
        EXPECT_EQ(status.state[i], want[i]) << i;

    zt821_relay_request_t set{};
    set.change[2] = 1;
    set.state[2] = 1;
    set.state[0] = 0; // not changed: its flag is clear
    ASSERT_EQ(call(ZT821_SET_RELAY, &set, nullptr), 0);
    EXPECT_EQ(slave_.holding(0), 0x85);
    // Switching relay 8 off.
    set = {};
    set.change[7] = 1;
    ASSERT_EQ(call(ZT821_SET_RELAY, &set, nullptr), 0);
    EXPECT_EQ(slave_.holding(0), 0x05);
    EXPECT_EQ(call(9, nullptr, nullptr), 87);
}

TEST_F(ZT821, AModbusErrorDropsTheIdentity) {
    zt821_status_t status{};
    ASSERT_EQ(call(ZT821_GET_STATUS, nullptr, &status), 0);
    slave_.script_exception(2);
    EXPECT_EQ(call(ZT821_GET_STATUS, nullptr, &status), MODBUS_E_EXCEPTION);
    // The next status identifies again: the device identification is read once more.
    slave_.clear_requests();
    ASSERT_EQ(call(ZT821_GET_STATUS, nullptr, &status), 0);
    bool identified = false;
    for (const std::string &f : slave_.requests())
        if (f.size() > 7 && static_cast<uint8_t>(f[7]) == 0x2B) identified = true;
    EXPECT_TRUE(identified);
}

} // namespace

// A record of another size than the request's is refused with 87 before the module is asked.
TEST_F(ZT821, RequestsOfAnotherSizeAreRefusedUnsent) {
    zt821_status_t status{};
    zt821_relay_request_t set{};
    set.change[0] = set.state[0] = 1;
    const vqx_test::request_case cases[] = {
        {"status one byte short", ZT821_GET_STATUS, nullptr, 0, &status, sizeof status - 1},
        {"identity as large as the status", ZT821_GET_ID, nullptr, 0, &status, sizeof status},
        {"relays without their record", ZT821_SET_RELAY, nullptr, 0, nullptr, 0},
        {"relays one byte long", ZT821_SET_RELAY, &set, sizeof set + 1, nullptr, 0},
    };
    for (const auto &c : cases) {
        slave_.clear_requests();
        dev_driver_request_t r = c.request();
        EXPECT_EQ(dev_zt821_driver.call(ctx_, &r), 87) << c.what;
        EXPECT_TRUE(slave_.requests().empty()) << c.what;
    }
    EXPECT_EQ(slave_.holding(0), 0);
}
