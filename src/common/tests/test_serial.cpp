// The "serial:" transport: the settings text, and channels on both ends of a socat pair.
#include "common/comm/serial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "pty_pair.h"

namespace {

TEST(SerialSettingsText, AppliesOverTheBase) {
    const serial_settings_t base = {9600, 3, 0, 0, 1};
    struct row {
        const char *text;
        int rc;
        serial_settings_t out;
    } rows[] = {
        {"", 0, {9600, 3, 0, 0, 1}},
        {"19200", 0, {19200, 3, 0, 0, 1}},
        {"//E", 0, {9600, 3, 1, 0, 1}},
        {"//o", 0, {9600, 3, 2, 0, 1}},
        {"115200/7/e/2/RTSCTS", 0, {115200, 2, 1, 1, 2}},
        {"4800/5/N/1/n", 0, {4800, 0, 0, 0, 1}},
        {"4800/6///none", 0, {4800, 1, 0, 0, 1}},
        {"2400/", 0, {2400, 3, 0, 0, 1}},
        {"9600/9", 67, base},
        {"96a0", 67, base},
        {"-9600", 67, base},
        {"9600/8/x", 67, base},
        {"9600/8/ne", 67, base},
        {"9600/8/n/3", 67, base},
        {"9600/8/n/1.5", 67, base},
        {"9600/8/n/1/xon", 67, base},
        {"9600/8/n/1/none/x", 67, base},
        // A part keeps nine characters: a longer rate is cut, a longer word spoils the flow.
        {"1234567890", 0, {123456789, 3, 0, 0, 1}},
        {"///1/rtsctsrtscts", 67, base},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        serial_settings_t s = base;
        EXPECT_EQ(r.rc, serial_parse_settings(r.text, &s));
        EXPECT_EQ(0, memcmp(&r.out, &s, sizeof s));
    }
}

class SerialChannelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_device_register_transport(&comm_transport_serial);
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        comm_device_init(&a_);
        comm_device_init(&b_);
        path_a_ = "serial:" + pair_.first();
        path_b_ = "serial:" + pair_.second();
        ASSERT_EQ(0, comm_device_create(&a_, path_a_.c_str()));
        ASSERT_EQ(0, comm_device_create(&b_, path_b_.c_str()));
        // Closing a port waits for the line to settle; under the fake clock it does at once.
        sys_fake_clock_install(1000, 1700000000, 0);
    }
    void TearDown() override {
        comm_device_destroy(&a_);
        comm_device_destroy(&b_);
        sys_fake_clock_remove();
    }
    speed_t line_speed(const std::string &link) {
        struct termios t {};
        int fd = ::open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, tcgetattr(fd, &t));
        ::close(fd);
        return cfgetospeed(&t);
    }
    serial_settings_t settings(comm_device_t *dev) {
        serial_settings_t s{};
        EXPECT_EQ(0, comm_device_control(dev, COMM_CTL_SERIAL_GET, sizeof s, &s));
        return s;
    }

    vqx_test::pty_pair pair_;
    comm_device_t a_, b_;
    std::string path_a_, path_b_;
};

TEST_F(SerialChannelTest, OpenAppliesTheSettingsText) {
    ASSERT_EQ(0, comm_device_open(&a_, (path_a_ + ":19200/8/n/2/none").c_str(), 0));
    EXPECT_EQ(B19200, line_speed(pair_.first()));
    serial_settings_t s = settings(&a_);
    EXPECT_EQ(19200u, s.baud);
    EXPECT_EQ(1u, s.stop_bits);
    ASSERT_EQ(0, comm_device_close(&a_));

    // Only the rate changes; the rest stays as the port had it.
    ASSERT_EQ(0, comm_device_open(&a_, (path_a_ + ":4800").c_str(), 0));
    EXPECT_EQ(B4800, line_speed(pair_.first()));
    EXPECT_EQ(1u, settings(&a_).stop_bits);
    ASSERT_EQ(0, comm_device_close(&a_));

    // A bad text is refused and leaves the port closed (so another open may take it).
    EXPECT_EQ(67, comm_device_open(&a_, (path_a_ + ":9600/9").c_str(), 0));
    EXPECT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    EXPECT_EQ(B4800, line_speed(pair_.first()));
}

TEST_F(SerialChannelTest, StoredDefaultsAreTheBaseOfLaterOpens) {
    const serial_settings_t first = {2400, 3, 0, 0, 1};
    const serial_settings_t second = {57600, 3, 0, 0, 1};
    serial_settings_t copy = first;
    ASSERT_EQ(0, comm_device_control(&a_, COMM_CTL_SERIAL_DEFAULTS, sizeof copy, &copy));
    copy = second; // ignored: the defaults are stored once
    ASSERT_EQ(0, comm_device_control(&a_, COMM_CTL_SERIAL_DEFAULTS, sizeof copy, &copy));

    ASSERT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    EXPECT_EQ(B2400, line_speed(pair_.first()));
    // Applied now, without changing the defaults.
    copy = second;
    ASSERT_EQ(0, comm_device_control(&a_, COMM_CTL_SERIAL_APPLY, sizeof copy, &copy));
    EXPECT_EQ(B57600, line_speed(pair_.first()));
    ASSERT_EQ(0, comm_device_close(&a_));
    ASSERT_EQ(0, comm_device_open(&a_, (path_a_ + "://e").c_str(), 0));
    EXPECT_EQ(B2400, line_speed(pair_.first()));

    serial_settings_t bad = {9600, 7, 0, 0, 1};
    EXPECT_EQ(87, comm_device_control(&a_, COMM_CTL_SERIAL_APPLY, sizeof bad, &bad));
    EXPECT_EQ(87, comm_device_control(&a_, COMM_CTL_SERIAL_APPLY, 4, &bad)); // short record
}

TEST_F(SerialChannelTest, ExchangeBothWaysWithTimeouts) {
    ASSERT_EQ(0, comm_device_open(&a_, (path_a_ + ":9600/8/n/1/none").c_str(), 0));
    ASSERT_EQ(0, comm_device_open(&b_, (path_b_ + ":9600/8/n/1/none").c_str(), 0));

    const char request[] = "\x02PING\x03";
    uint32_t len = sizeof request - 1;
    ASSERT_EQ(0, comm_device_write(&a_, &len, request, 1000));
    EXPECT_EQ(sizeof request - 1, len);
    char buf[32] = {};
    len = sizeof request - 1;
    ASSERT_EQ(0, comm_device_read(&b_, &len, buf, 30000));
    EXPECT_EQ(std::string(request), std::string(buf, len));

    len = 4;
    ASSERT_EQ(0, comm_device_write(&b_, &len, "PONG", 1000));
    len = 4;
    ASSERT_EQ(0, comm_device_read(&a_, &len, buf, 30000));
    EXPECT_EQ("PONG", std::string(buf, len));

    // Nothing more to read: a short read is a time-out with nothing handed out.
    len = 10;
    EXPECT_EQ(1460, comm_device_read(&a_, &len, buf, 0));
    EXPECT_EQ(0u, len);
    len = 1;
    EXPECT_EQ(87, comm_device_write(&a_, &len, "x", 0));
    EXPECT_EQ(0u, len);
    EXPECT_EQ(0, comm_device_flush(&a_));
}

TEST_F(SerialChannelTest, AbortWakesABlockedRead) {
    ASSERT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    auto *ctx = static_cast<serial_context_t *>(a_.context);
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char buf[8];
        uint32_t len = sizeof buf;
        result = comm_device_read(&a_, &len, buf, COMM_TIMEOUT_INFINITE);
    });
    for (int i = 0; i < 1000000 && ctx->port.users.load() == 0; i++) std::this_thread::yield();
    ASSERT_EQ(1u, ctx->port.users.load());
    EXPECT_EQ(0, comm_device_abort(&a_));
    reader.join();
    EXPECT_EQ(SYS_E_CLOSING, result.load());
    char buf[2];
    uint32_t len = 2;
    EXPECT_EQ(SYS_E_CLOSING, comm_device_read(&a_, &len, buf, 0));
    // The next open ends the closing state.
    EXPECT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    len = 2;
    EXPECT_EQ(1460, comm_device_read(&a_, &len, buf, 0));
}

TEST_F(SerialChannelTest, ControlCodes) {
    ASSERT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    for (uint32_t code : {COMM_CTL_LOCAL_ADDRESS, COMM_CTL_REMOTE_ADDRESS}) {
        char text[32];
        memset(text, 'x', sizeof text);
        ASSERT_EQ(0, comm_device_control(&a_, code, sizeof text, text));
        EXPECT_STREQ("serial", text);
        char small[4];
        ASSERT_EQ(0, comm_device_control(&a_, code, sizeof small, small));
        EXPECT_STREQ("ser", small);
    }
    // A pseudo terminal has no modem lines; a real port answers 0.
    for (uint32_t code : {COMM_CTL_DTR_CLEAR, COMM_CTL_DTR_SET, COMM_CTL_RTS_CLEAR,
                          COMM_CTL_RTS_SET}) {
        int rc = comm_device_control(&a_, code, 0, nullptr);
        EXPECT_TRUE(rc == 0 || rc == SYS_ERROR_NOT_SUPPORTED) << code << " " << rc;
    }
    EXPECT_EQ(87, comm_device_control(&a_, 200, 0, nullptr));
    serial_settings_t s{};
    ASSERT_EQ(0, comm_device_control(&a_, COMM_CTL_SERIAL_GET, sizeof s, &s));
    EXPECT_NE(0u, s.baud);
}

TEST_F(SerialChannelTest, OpenErrors) {
    comm_device_t c;
    comm_device_init(&c);
    ASSERT_EQ(0, comm_device_create(&c, "serial:/dev/ttyNoSuchPort7"));
    EXPECT_EQ(2, comm_device_open(&c, "serial:/dev/ttyNoSuchPort7:9600", 0));
    EXPECT_EQ(2, comm_device_open(&c, "serial::9600", 0));
    ASSERT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    // The other user holds the port.
    EXPECT_EQ(1117, comm_device_open(&c, path_a_.c_str(), 0));
    EXPECT_EQ(0, comm_device_destroy(&c));
}

// A server on a serial line runs its handler on the channel itself.
TEST_F(SerialChannelTest, ServerRunsTheHandlerOnTheChannel) {
    ASSERT_EQ(0, comm_device_open(&a_, path_a_.c_str(), 0));
    ASSERT_EQ(0, comm_device_open(&b_, path_b_.c_str(), 0));
    uint32_t len = 3;
    ASSERT_EQ(0, comm_device_write(&b_, &len, "REQ", 1000));
    struct ctx_t {
        comm_device_t *expected;
        std::string got;
    } ctx{&a_, {}};
    auto handler = [](comm_device_t *dev, void *user) -> int {
        auto *c = static_cast<ctx_t *>(user);
        if (dev != c->expected) return 1;
        char buf[3];
        uint32_t n = sizeof buf;
        int rc = comm_device_read(dev, &n, buf, 30000);
        c->got.assign(buf, n);
        return rc;
    };
    EXPECT_EQ(0, comm_device_server_run(&a_, path_a_.c_str(), handler, &ctx));
    EXPECT_EQ("REQ", ctx.got);
    EXPECT_EQ(0, comm_device_server_close(&a_));
}

} // namespace
