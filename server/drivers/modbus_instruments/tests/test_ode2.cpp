// ODE2 inverter against the libmodbus slave on a loopback TCP port: the clamped speed, the
// keep-alive on the fake clock, the reset written after a failed attempt, undefined modes.
#include "modbus_instruments/ode2.h"

#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "request_case.h"

namespace {

class ODE2 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_ode2_driver));
        const dev_driver_open_t o{&dev_, path.c_str(), modbus_open_param(2)};
        ASSERT_EQ(0, dev_ode2_driver.open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
        slave_.set_holding(0, 0xEEEE);
        slave_.set_holding(1, 0xEEEE);
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_ode2_driver);
        comm_device_destroy(&dev_);
        slave_.stop();
        sys_fake_clock_remove();
    }
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        return dev_ode2_driver.call(ctx_, &r);
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        return dev_request_run<K>(dev_ode2_driver, ctx_, records...);
    }
    int call(const vqx_test::request_case &c) {
        return vqx_test::run_case(dev_ode2_driver, ctx_, c);
    }

    vqx_test::modbus_slave slave_{2};
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(ODE2, SpeedIsClampedAndReported) {
    const struct {
        uint16_t asked, written;
    } cases[] = {{0, 1}, {1, 1}, {300, 300}, {600, 600}, {750, 600}};
    for (const auto &c : cases) {
        ode2_speed_t in{c.asked, ODE2_MODE_NONE};
        ASSERT_EQ(call<ode2_set_speed_request>(&in), 0) << c.asked;
        EXPECT_EQ(slave_.holding(1), c.written) << c.asked;
        ode2_speed_t out{};
        ASSERT_EQ(call<ode2_report_request>(nullptr, &out), 0);
        EXPECT_EQ(out.speed, c.written);
    }
    EXPECT_EQ(slave_.holding(0), 0xEEEE); // no mode asked: the control word is left
    ode2_speed_t run{250, ODE2_MODE_RUN};
    ASSERT_EQ(call<ode2_set_speed_request>(&run), 0);
    EXPECT_EQ(slave_.holding(0), 1);
}

TEST_F(ODE2, KeepAliveWritesTheSpeedAfter1500s) {
    ode2_speed_t run{250, ODE2_MODE_RUN};
    ASSERT_EQ(call<ode2_set_speed_request>(&run), 0);
    uint8_t keep = 1;
    ode2_speed_t out{};
    const struct {
        uint64_t advance_s;
        uint8_t *flag;
        size_t writes; // requests the report makes
    } steps[] = {
        {10, &keep, 0}, {1489, &keep, 0}, {1, &keep, 1}, {10, nullptr, 1}, {0, nullptr, 1}};
    for (const auto &s : steps) {
        sys_fake_clock_advance(s.advance_s * 1000);
        slave_.clear_requests();
        ASSERT_EQ(call<ode2_report_request>(s.flag, &out), 0);
        EXPECT_EQ(slave_.requests().size(), s.writes) << s.advance_s;
        EXPECT_EQ(out.mode, ODE2_MODE_RUN);
    }
    // Stopped: nothing is kept alive.
    uint8_t stop = ODE2_MODE_STOP;
    ASSERT_EQ(call<ode2_set_mode_request>(&stop), 0);
    EXPECT_EQ(slave_.holding(0), 0);
    slave_.clear_requests();
    ASSERT_EQ(call<ode2_report_request>(nullptr, &out), 0);
    EXPECT_TRUE(slave_.requests().empty());
}

TEST_F(ODE2, FailedSpeedWriteIsFollowedByTheResetWrite) {
    // The first speed write fails; the reset (4 to the control word) follows, then the second
    // attempt succeeds.
    slave_.script_exception(4, 1);
    ode2_speed_t in{100, ODE2_MODE_NONE};
    ASSERT_EQ(call<ode2_set_speed_request>(&in), 0);
    EXPECT_EQ(slave_.holding(0), 4);
    EXPECT_EQ(slave_.holding(1), 100);
    ode2_speed_t out{};
    ASSERT_EQ(call<ode2_report_request>(nullptr, &out), 0);
    EXPECT_EQ(out.mode, ODE2_MODE_RESET);
    // Undefined mode: refused, the mode stays.
    uint8_t bad = 5;
    EXPECT_EQ(call<ode2_set_mode_request>(&bad), 0x20000002);
    ASSERT_EQ(call<ode2_report_request>(nullptr, &out), 0);
    EXPECT_EQ(out.mode, ODE2_MODE_RESET);
    EXPECT_EQ(call(4, nullptr, nullptr), 87);
}

// Records of other sizes, or left out where the request needs them, are refused before the
// drive is asked.
TEST_F(ODE2, RequestsOfOtherSizesAreRefusedUnsent) {
    ode2_speed_t s{100, 0};
    uint8_t mode = ODE2_MODE_RUN;
    const vqx_test::request_case cases[] = {
        {"speed missing", ODE2_SET_SPEED, nullptr, 0, nullptr, 0},
        {"speed short", ODE2_SET_SPEED, &s, 2, nullptr, 0},
        {"speed with an answer", ODE2_SET_SPEED, &s, sizeof s, &s, sizeof s},
        {"mode missing", ODE2_SET_MODE, nullptr, 0, nullptr, 0},
        {"mode long", ODE2_SET_MODE, &s, 2, nullptr, 0},
        {"report answer missing", ODE2_REPORT, &mode, 1, nullptr, 0},
        {"report flag long", ODE2_REPORT, &s, 2, &s, sizeof s},
        {"report answer short", ODE2_REPORT, nullptr, 0, &s, 2},
    };
    slave_.clear_requests();
    for (const auto &c : cases)
        EXPECT_EQ(87, call(c)) << c.what;
    EXPECT_TRUE(slave_.requests().empty());
}

} // namespace
