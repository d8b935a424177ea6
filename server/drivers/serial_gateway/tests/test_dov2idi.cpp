// The DOV2IDI converter driver: port creation from the settings record, the Moxa identification
// over the scripted fake channel (retries of answers that do not match), a model-0 gateway whose
// ports never open, and an "incoming:" gateway on loopback whose ports share the one connection.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "channels.h"
#include "common/comm/comm.h"
#include "common/comm/incoming.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "serial_gateway/dov2idi.h"
#include "vqx_test.h"

namespace {

dov2idi_settings_t dov2idi_test_settings(uint32_t model) {
    dov2idi_settings_t s{};
    s.model = model;
    std::strcpy(s.ports[0], "tcp:4001");
    std::strcpy(s.ports[1], "udp:4002");
    std::strcpy(s.ports[2], "ftp:4003");
    std::strcpy(s.ports[3], "tcp:99999");
    return s;
}

class Dov2idiFakeTest : public vqx_test::fake_channel_test {
  protected:
    static void SetUpTestSuite() {
        fake_channel_test::SetUpTestSuite();
        comm_register_standard_transports();
    }

    void SetUp() override { sys_fake_clock_install(10000, 1700000000, 0); }
    // Opens the driver for a gateway at `path` whose own channel is the fake one.
    void start(uint32_t model, const char *path) {
        settings_ = dov2idi_test_settings(model);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:gw"));
        script_ = vqx_test::fake_channel_script("fake:gw");
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_dov2idi_driver));
        dev_driver_open_t o{&dev_, path, &settings_};
        ASSERT_EQ(0, dev_dov2idi_driver.open(ctx_, &o));
    }
    void TearDown() override {
        if (script_) {
            EXPECT_TRUE(script_->failures().empty()) << script_->report();
        }
        if (ctx_ != nullptr) {
            dev_dov2idi_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_dov2idi_driver);
        }
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    int identify(dov2idi_info_t *info) {
        dev_driver_request_t r = dev_request_make<dov2idi_identify_request>(info);
        return dev_dov2idi_driver.call(ctx_, &r);
    }
    dov2idi_ctx_t *ctx() { return static_cast<dov2idi_ctx_t *>(ctx_); }
    const dev_subdriver_t &port_ops() { return dev_dov2idi_driver.channels[0]; }

    comm_device_t dev_;
    dov2idi_settings_t settings_{};
    std::shared_ptr<vqx_test::fake_script> script_;
    void *ctx_ = nullptr;
};

TEST_F(Dov2idiFakeTest, PortsAreCreatedFromTheirTexts) {
    start(DOV2IDI_MODEL_OTHER, "inet:192.0.2.7");
    for (const char *bad : {"0", "9", "3", "4", "5", ""}) {
        dov2idi_port_t port;
        EXPECT_EQ(67, port_ops().attach(ctx_, &port, bad)) << bad;
        port_ops().detach(ctx_, &port);
    }
    dov2idi_port_t tcp, udp;
    ASSERT_EQ(0, port_ops().attach(ctx_, &tcp, "1"));
    EXPECT_STREQ(tcp.path, "inet:tcp/192.0.2.7/4001");
    EXPECT_EQ(tcp.tcp, 1);
    EXPECT_EQ(tcp.tcp_port, 4001);
    ASSERT_EQ(0, port_ops().attach(ctx_, &udp, "2"));
    EXPECT_STREQ(udp.path, "inet:udp/192.0.2.7/4002");
    EXPECT_EQ(udp.tcp_port, 0);
    EXPECT_EQ(ctx()->ports.size(), 2u);

    // Model 0: opening the gateway opens nothing, identification does not make it ready.
    ASSERT_EQ(0, comm_device_open(&dev_, "inet:192.0.2.7", 0));
    EXPECT_TRUE(script_->opened_paths().empty());
    dov2idi_info_t info;
    EXPECT_EQ(0, identify(&info));
    EXPECT_EQ(info.model, 0u);
    EXPECT_EQ(info.incoming, 0);
    EXPECT_EQ(2, port_ops().open(ctx_, &tcp, "1"));
    EXPECT_EQ(0, port_ops().detach(ctx_, &tcp));
    EXPECT_EQ(ctx()->ports.size(), 1u);
    EXPECT_EQ(0, port_ops().detach(ctx_, &udp));
}

std::string dov2idi_moxa_a(uint8_t first) {
    std::string a(24, '\0');
    a[0] = static_cast<char>(first);
    a[3] = 24;
    a[10] = 0x1A; // model 0x521A, little-endian
    a[11] = 0x52;
    a[12] = 0x34;
    a[13] = 0x12;
    for (int i = 18; i < 24; ++i) a[i] = static_cast<char>(i);
    return a;
}

std::string dov2idi_moxa_b() {
    std::string b(86, '\0');
    b[0] = static_cast<char>(0x81);
    b[3] = 86;
    b[24] = 7;
    b[25] = 9;
    const std::string name = "Converter 1";
    b.replace(28, 30, name + std::string(30 - name.size(), ' '));
    b.replace(74, 4, std::string("\x01\x00\x00\x00", 4));
    b.replace(78, 4, std::string("\x02\x00\x00\x00", 4));
    b.replace(82, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    return b;
}

const std::string dov2idi_query_a("\x49\x00\x00\x06\x00\x00", 6);
const std::string dov2idi_query_b("\x01\x00\x00\x06\x00\x00", 6);

TEST_F(Dov2idiFakeTest, MoxaIdentificationRetriesAnswersThatDoNotMatch) {
    start(DOV2IDI_MODEL_MOXA, "inet:192.0.2.7");
    ASSERT_EQ(0, comm_device_open(&dev_, "inet:192.0.2.7", 0));
    ASSERT_EQ(script_->opened_paths().size(), 1u);
    EXPECT_EQ(script_->opened_paths()[0], "udp/192.0.2.7/1029");

    script_->expect(dov2idi_query_a).answer(dov2idi_moxa_a(0x49)); // the command itself
    script_->expect(dov2idi_query_a).answer(dov2idi_moxa_a(0xC9));
    script_->expect(dov2idi_query_b).answer(dov2idi_moxa_b());
    dov2idi_info_t info;
    ASSERT_EQ(0, identify(&info));
    EXPECT_TRUE(script_->done());
    EXPECT_EQ(ctx()->ready, 1);
    EXPECT_EQ(info.model, 1u);
    EXPECT_EQ(std::string(info.moxa_model, strnlen(info.moxa_model, 18)), "MOXA NPORT DE-521a");
    EXPECT_EQ(info.moxa_value, 0x1234);
    const uint8_t bytes[6] = {18, 19, 20, 21, 22, 23};
    EXPECT_EQ(0, std::memcmp(info.moxa_bytes, bytes, 6));
    EXPECT_EQ(info.moxa_byte1, 7);
    EXPECT_EQ(info.moxa_byte2, 9);
    EXPECT_STREQ(info.moxa_name, "Converter 1");
    EXPECT_EQ(info.moxa_field1, 1u);
    EXPECT_EQ(info.moxa_field2, 2u);
    EXPECT_EQ(info.moxa_field3, 0u); // all ones
}

// An identification without its record, or with one a byte short, and an abort given a record
// are 87 with nothing sent to the gateway.
TEST_F(Dov2idiFakeTest, RefusesRecordsOfOtherSizes) {
    start(DOV2IDI_MODEL_MOXA, "inet:192.0.2.7");
    ASSERT_EQ(0, comm_device_open(&dev_, "inet:192.0.2.7", 0));
    dov2idi_info_t info{};
    dev_driver_request_t none = dev_request_make<dov2idi_identify_request>(&info);
    none.param2 = nullptr;
    none.size2 = 0;
    dev_driver_request_t short_info = dev_request_make<dov2idi_identify_request>(&info);
    short_info.size2 = sizeof info - 1;
    dev_driver_request_t abort = dev_request_make<dov2idi_abort_request>();
    abort.param2 = &info;
    abort.size2 = sizeof info;
    for (dev_driver_request_t *r : {&none, &short_info, &abort})
        EXPECT_EQ(87, dev_dov2idi_driver.call(ctx_, r)) << r->code;
    EXPECT_EQ(script_->written(), "");
}

TEST_F(Dov2idiFakeTest, SilentMoxaClearsReady) {
    start(DOV2IDI_MODEL_MOXA, "inet:192.0.2.7");
    ASSERT_EQ(0, comm_device_open(&dev_, "inet:192.0.2.7", 0));
    for (int i = 0; i < 8; ++i) script_->expect(dov2idi_query_a).time_out();
    dov2idi_info_t info;
    EXPECT_EQ(1460, identify(&info));
    EXPECT_EQ(ctx()->ready, 0);
    for (int i = 0; i < 8; ++i) script_->expect(dov2idi_query_a).answer(dov2idi_moxa_a(0x49));
    EXPECT_EQ(13, identify(&info));
    EXPECT_TRUE(script_->done());
}

TEST_F(Dov2idiFakeTest, MoxaOnAPathThatIsNotInetIs67) {
    start(DOV2IDI_MODEL_MOXA, "serial:/dev/null");
    EXPECT_EQ(67, comm_device_open(&dev_, "serial:/dev/null", 0));
}

// ---- an "incoming:" gateway on loopback ----

TEST(Dov2idiIncoming, PortsShareTheConnectedConverter) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_incoming}));
    const uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(port, 0);
    const std::string path = "incoming:" + std::to_string(port);
    vqx_test::channel gateway;
    ASSERT_EQ(0, comm_device_create(&gateway.dev, path.c_str()));
    dov2idi_settings_t settings = dov2idi_test_settings(DOV2IDI_MODEL_OTHER);
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_dov2idi_driver));
    dev_driver_open_t o{&gateway.dev, path.c_str(), &settings};
    ASSERT_EQ(0, dev_dov2idi_driver.open(ctx, &o));
    ASSERT_EQ(0, comm_device_open(&gateway.dev, nullptr, 0));

    const dev_subdriver_t &ops = dev_dov2idi_driver.channels[0];
    dov2idi_port_t first, second;
    ASSERT_EQ(0, ops.attach(ctx, &first, "1"));
    ASSERT_EQ(0, ops.attach(ctx, &second, "2"));
    EXPECT_EQ(first.shared, 1);
    EXPECT_EQ(2, ops.open(ctx, &first, "1")); // not identified yet

    dov2idi_info_t info;
    dev_driver_request_t r = dev_request_make<dov2idi_identify_request>(&info);
    EXPECT_EQ(1460, dev_dov2idi_driver.call(ctx, &r)); // nobody connected

    bool connected = false;
    uint16_t local = 0;
    const int fd = vqx_test::connect_loopback(SOCK_STREAM, port, &connected, &local);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(vqx_test::wait_until([&] { return dev_dov2idi_driver.call(ctx, &r) == 0; }));
    EXPECT_EQ(info.incoming, 1);
    EXPECT_EQ(std::string(info.identity), "127.0.0.1:" + std::to_string(local));
    ASSERT_EQ(0, ops.open(ctx, &first, "1"));
    ASSERT_EQ(0, ops.open(ctx, &second, "2"));

    uint32_t count = 5;
    ASSERT_EQ(0, ops.write(ctx, &first, &count, "hello", 2000));
    count = 5;
    ASSERT_EQ(0, ops.write(ctx, &second, &count, "again", 2000));
    char got[10];
    size_t have = 0;
    for (int i = 0; i < 10 && have < sizeof got; ++i) {
        const ssize_t n = ::recv(fd, got + have, sizeof got - have, 0);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    EXPECT_EQ(std::string(got, have), "helloagain");
    ASSERT_EQ(5, ::send(fd, "world", 5, 0));
    char buf[5];
    count = 5;
    EXPECT_EQ(0, ops.read(ctx, &second, &count, buf, 5000));
    EXPECT_EQ(std::string(buf, count), "world");

    ::close(fd);
    ops.detach(ctx, &first);
    ops.detach(ctx, &second);
    dev_dov2idi_driver.close(ctx);
    driver_object_destroy(&ctx, &dev_dov2idi_driver);
    comm_device_close(&gateway.dev);
    comm_device_library_cleanup();
}

} // namespace
