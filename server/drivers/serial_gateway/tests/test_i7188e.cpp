// The I7188E serial-server driver against the scripted fake channel: the configuration
// commands on the wire, answer checks, and the "COM" ports that open only after a passed test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "request_case.h"
#include "serial_gateway/i7188e.h"

namespace {

class I7188eTest : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:i7"));
        script_ = vqx_test::fake_channel_script("fake:i7");
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_i7188e_driver));
        dev_driver_open_t o{&dev_, "fake:i7", nullptr};
        ASSERT_EQ(0, dev_i7188e_driver.open(ctx_, &o));
    }
    void TearDown() override {
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        driver_object_destroy(&ctx_, &dev_i7188e_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    int call(uint32_t code, void *p1 = nullptr, void *p2 = nullptr) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        return dev_i7188e_driver.call(ctx_, &r);
    }
    // A request of kind K with its records, as the device class makes it.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_i7188e_driver.call(ctx_, &r);
    }
    i7188e_ctx_t *ctx() { return static_cast<i7188e_ctx_t *>(ctx_); }

    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *ctx_ = nullptr;
};

TEST_F(I7188eTest, OpensTheConfigurationPort) {
    ASSERT_EQ(script_->opened_paths().size(), 1u);
    EXPECT_EQ(script_->opened_paths()[0], "i7/10000");
    EXPECT_EQ(ctx()->ready, 0);
    // The comm group's own open afterwards finds it open.
    EXPECT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(script_->opened_paths().size(), 1u);
}

TEST_F(I7188eTest, TestRequestChecksTheEchoAndMarksReady) {
    struct {
        const char *answer;
        int result;
        uint8_t ready;
    } cases[] = {{"1234567890", 0, 1}, {"1234567891", 13, 0}, {"0234567890", 13, 0}};
    for (const auto &c : cases) {
        script_->expect("111234567890\n").answer(c.answer);
        EXPECT_EQ(call<i7188e_test_request>(), c.result) << c.answer;
        EXPECT_EQ(ctx()->ready, c.ready) << c.answer;
    }
    script_->expect("111234567890\n").time_out();
    EXPECT_EQ(call<i7188e_test_request>(), 1460);
}

TEST_F(I7188eTest, WritesPortSettings) {
    script_->expect("02219200\n").answer("OK").expect("0328E1\n").answer("OK");
    i7188e_port_settings_t s{2, {19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, 0}};
    EXPECT_EQ(0, call<i7188e_write_port_request>(&s));

    script_->expect("0649600\n").answer("OK").expect("0747O2\n").answer("OK");
    i7188e_port_settings_t p{4, {9600, SERIAL_DATA_BITS_7, SERIAL_PARITY_ODD, SERIAL_STOP_TWO, 0}};
    EXPECT_EQ(0, call<i7188e_power_on_request>(&p));

    script_->expect("02219200\n").answer("ER");
    EXPECT_EQ(13, call<i7188e_write_port_request>(&s));

    script_->expect("0521\n").answer("OK");
    i7188e_port_option_t option{2, 1};
    EXPECT_EQ(0, call<i7188e_option_request>(&option));

    // Codes outside the record's ranges are refused before anything is sent.
    i7188e_port_settings_t bad[] = {
        {2, {9600, 4, 0, 0, 0}}, {2, {9600, 3, 3, 0, 0}}, {2, {9600, 3, 0, 2, 0}}, {5, {9600, 3, 0, 0, 0}}};
    for (auto &b : bad)
        EXPECT_EQ(87, call<i7188e_write_port_request>(&b));
    EXPECT_TRUE(script_->done());
}

TEST_F(I7188eTest, ReadsPortSettings) {
    struct {
        const char *answer;
        int result;
        serial_settings_t settings;
    } cases[] = {
        {"9600,8,N,1", 0, {9600, 3, 0, 0, 0}},
        {"115200,7,E,2", 0, {115200, 2, 1, 1, 0}},
        {"19200,5,O,1", 0, {19200, 0, 2, 0, 0}},
        {"9600,9,N,1", 13, {}},
        {"9600,8,X,1", 13, {}},
        {"9600,8,N,3", 13, {}},
        {"fast,8,N,1", 13, {}},
    };
    for (const auto &c : cases) {
        script_->expect("163\n").answer(c.answer);
        uint32_t port = 3;
        serial_settings_t out{};
        ASSERT_EQ(call<i7188e_read_port_request>(&port, &out), c.result) << c.answer;
        if (c.result != 0) continue;
        EXPECT_EQ(out.baud, c.settings.baud) << c.answer;
        EXPECT_EQ(out.data_bits, c.settings.data_bits) << c.answer;
        EXPECT_EQ(out.parity, c.settings.parity) << c.answer;
        EXPECT_EQ(out.stop_bits, c.settings.stop_bits) << c.answer;
    }
}

TEST_F(I7188eTest, InformationAndEthernetAddress) {
    script_->expect("01\n").answer("I-7188E3 [v2.1]");
    script_->expect("10\n").answer(std::string("\x01\x02\x03\x04\x05\x06", 6));
    script_->expect("22\n").answer("VxComm (2003/05/01)");
    i7188e_info_t record{};
    uint8_t *info = record.bytes;
    ASSERT_EQ(0, call<i7188e_info_request>(&record));
    EXPECT_STREQ(reinterpret_cast<char *>(info + I7188E_INFO_TEXT1), "I-7188E3 [v2.1]");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info + I7188E_INFO_BYTES), 6),
              std::string("\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_STREQ(reinterpret_cast<char *>(info + I7188E_INFO_TEXT2), "VxComm (2003/05/01)");

    script_->expect("01\n").answer(std::string(40, 'x'));
    EXPECT_EQ(13, call<i7188e_info_request>(&record)); // no ']' within 40 characters

    script_->expect("21\n").answer("00:0d:e0:12:34:ab");
    i7188e_mac_t address{};
    uint8_t *mac = address.bytes;
    ASSERT_EQ(0, call<i7188e_ethernet_request>(&address));
    const uint8_t expected[6] = {0x00, 0x0d, 0xe0, 0x12, 0x34, 0xab};
    EXPECT_EQ(0, std::memcmp(mac, expected, 6));
    script_->expect("21\n").answer("00:0d:e0:12:34-ab");
    EXPECT_EQ(13, call<i7188e_ethernet_request>(&address));
    EXPECT_EQ(87, call(3));
}

// A record that is not the request's is 87 before anything is sent to the module.
TEST_F(I7188eTest, RecordsOfOtherSizesAreRefusedUnsent) {
    uint32_t port = 2;
    serial_settings_t settings{};
    i7188e_port_settings_t write{2, {9600, 3, 0, 0, 0}};
    i7188e_info_t info{};
    uint8_t bytes[sizeof info + 8] = {};
    const vqx_test::request_case cases[] = {
        {"information of 6 bytes", I7188E_REQ_INFO, nullptr, 0, bytes, 6},
        {"information one byte long", I7188E_REQ_INFO, nullptr, 0, bytes, sizeof info + 1},
        {"port number without its answer", I7188E_REQ_READ_PORT, &port, sizeof port, nullptr, 0},
        {"settings as a bare number", I7188E_REQ_WRITE_PORT, &port, sizeof port, nullptr, 0},
        {"power-on settings without a record", I7188E_REQ_WRITE_POWER_ON, nullptr, 0, nullptr, 0},
        {"an option as whole settings", I7188E_REQ_PORT_OPTION, &write, sizeof write, nullptr, 0},
        {"address as the information", I7188E_REQ_ETHERNET, nullptr, 0, &info, sizeof info},
        {"test with a record", I7188E_REQ_TEST, &settings, sizeof settings, nullptr, 0},
    };
    for (const auto &c : cases) {
        dev_driver_request_t r = c.request();
        EXPECT_EQ(dev_i7188e_driver.call(ctx_, &r), 87) << c.what;
    }
    EXPECT_EQ(script_->written(), "");
}

TEST_F(I7188eTest, ComPortsOpenOnlyWhenReady) {
    const dev_subdriver_t &com = dev_i7188e_driver.channels[0];
    EXPECT_STREQ(com.prefix, "COM");
    for (const char *bad : {"0", "5", ""}) {
        i7188e_port_t port;
        EXPECT_EQ(67, com.attach(ctx_, &port, bad)) << bad;
        com.detach(ctx_, &port);
    }
    i7188e_port_t port;
    ASSERT_EQ(0, com.attach(ctx_, &port, "2"));
    EXPECT_STREQ(port.path, "fake:i7/10002");
    auto data = vqx_test::fake_channel_script("fake:i7/10002");
    EXPECT_EQ(2, com.open(ctx_, &port, "2"));

    script_->expect("111234567890\n").answer("1234567890");
    ASSERT_EQ(0, call<i7188e_test_request>());
    ASSERT_EQ(0, com.open(ctx_, &port, "2"));
    data->expect("ping").answer("pong");
    uint32_t count = 4;
    EXPECT_EQ(0, com.write(ctx_, &port, &count, "ping", 1000));
    char buf[4];
    count = 4;
    EXPECT_EQ(0, com.read(ctx_, &port, &count, buf, 1000));
    EXPECT_EQ(std::string(buf, 4), "pong");

    // Serial settings of the port go to the module.
    script_->expect("02219200\n").answer("OK").expect("0328E1\n").answer("OK");
    serial_settings_t s{19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, 0};
    EXPECT_EQ(0, com.control(ctx_, &port, COMM_CTL_SERIAL_APPLY, sizeof s, &s));
    EXPECT_EQ(0, com.control(ctx_, &port, COMM_CTL_KEEPALIVE, 0, nullptr));
    EXPECT_EQ(0, com.close(ctx_, &port));
    EXPECT_EQ(0, com.detach(ctx_, &port));
    EXPECT_TRUE(data->failures().empty()) << data->report();
    EXPECT_TRUE(script_->done());
}

} // namespace
