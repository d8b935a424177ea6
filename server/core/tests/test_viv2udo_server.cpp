// The "gprs_viv2udo:" server channel with a gateway driver on it, and a gateway played by a
// plain TCP socket on loopback.
#include "core/viv2udo.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/comm/inet.h"
#include "viv2udo_gateway.h"
#include "vqx_test.h"
#include "viv2udo/viv2udo_driver.h"

namespace {

using v2bytes = std::vector<uint8_t>;


v2bytes viv2udo_id(const char *name, uint16_t number) {
    v2bytes id(16, 0);
    memcpy(id.data(), name, strlen(name));
    vqx::put_be16(id.data() + 14, number);
    return id;
}

struct viv2udo_server_fixture : ::testing::Test {
    vqx_test::channel server;
    uint16_t port = 0;
    void *ctx = nullptr;
    const dev_subdriver_t &sub = viv2udo_driver.channels[0];
    v2bytes identity = viv2udo_id("GW1", 7);

    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &vqxs_transport_viv2udo}));
        ASSERT_TRUE(vqx_test::open_at_free_port(&server.dev, "gprs_viv2udo:tcp/", SOCK_STREAM,
                                                &port));
        ASSERT_EQ(0, driver_object_create(&ctx, &viv2udo_driver));
        viv2udo_open_param_t p{};
        memcpy(p.auth, identity.data(), 16);
        memcpy(p.auth + 32, "pw", 2);
        dev_driver_open_t o{&server.dev, server.dev.path, &p};
        ASSERT_EQ(0, viv2udo_driver.open(ctx, &o));
    }
    void TearDown() override {
        if (ctx != nullptr) driver_object_destroy(&ctx, &viv2udo_driver);
        comm_device_close(&server.dev);
        comm_device_destroy(&server.dev);
        comm_device_init(&server.dev);
        comm_device_library_cleanup();
    }
    viv2udo_driver_ctx_t *driver() { return static_cast<viv2udo_driver_ctx_t *>(ctx); }

    // The whole handshake up to the start; the data connection is handed over after it.
    void connect(const viv2udo_test::gateway &g) {
        ASSERT_GE(g.fd, 0);
        std::string c = g.challenge(identity);
        ASSERT_EQ(32u, c.size());
        ASSERT_EQ((v2bytes{100, 1, 4}), g.prove(identity, c, "pw"));
        ASSERT_TRUE(g.send_frame(101, {2, 3, 0, 0x78}));
        ASSERT_EQ((v2bytes{101, 1, 1, 0, 0x78}), g.answer());
        ASSERT_TRUE(vqx_test::wait_until([&] {
            std::lock_guard<std::mutex> l(driver()->modem.mutex);
            return driver()->modem.data != nullptr;
        }));
    }
};

TEST_F(viv2udo_server_fixture, GatewayCarriesInstrumentBytes) {
    uint8_t buf[16];
    uint32_t count = 5;
    EXPECT_EQ(VIV2UDO_E_NO_CONNECTION, sub.read(ctx, nullptr, &count, buf, 10))
        << "no gateway yet";
    ASSERT_EQ(0, sub.open(ctx, nullptr, "UART1:19200/8/e/1/rtscts"));

    viv2udo_test::gateway g(port);
    ASSERT_GE(g.fd, 0);
    std::string c = g.challenge(identity);
    ASSERT_EQ(32u, c.size());
    ASSERT_EQ((v2bytes{100, 1, 4}), g.prove(identity, c, "pw"));
    ASSERT_TRUE(g.send_frame(102, {1}));
    EXPECT_EQ((v2bytes{102, 1, 1, 9, 8, 1, 1, 3}), g.answer());
    v2bytes intro = {1};
    intro.resize(35, 'x');
    ASSERT_TRUE(g.send_frame(103, intro));
    EXPECT_EQ((v2bytes{103, 1, 1}), g.answer());
    ASSERT_TRUE(g.send_frame(5, {0, 1}));
    EXPECT_EQ((v2bytes{0x85, 1}), g.answer());
    ASSERT_TRUE(g.send_frame(101, {2, 3, 0, 0x78}));
    ASSERT_EQ((v2bytes{101, 1, 1, 0, 0x78}), g.answer());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        std::lock_guard<std::mutex> l(driver()->modem.mutex);
        return driver()->modem.data != nullptr;
    }));

    ASSERT_TRUE(g.send_bytes({'h', 'e', 'l', 'l', 'o'}));
    count = 5;
    ASSERT_EQ(0, sub.read(ctx, nullptr, &count, buf, 5000));
    EXPECT_EQ("hello", std::string(reinterpret_cast<char *>(buf), 5));
    count = 3;
    ASSERT_EQ(0, sub.write(ctx, nullptr, &count, "abc", 5000));
    EXPECT_EQ((v2bytes{'a', 'b', 'c'}), g.recv_bytes(3));

    uint8_t st[VIV2UDO_STATUS_SIZE] = {};
    dev_driver_request_t r{VIV2UDO_REQ_STATUS, nullptr, st, nullptr, nullptr, nullptr};
    r.size2 = sizeof st;
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r));
    EXPECT_EQ(1, st[54]) << "intro received";
    EXPECT_EQ('x', st[18]);
    EXPECT_EQ(1u, vqx::get_le32(st + 196));
    EXPECT_EQ(1u, vqx::get_le32(st + 200));
    EXPECT_NE(0, st[132]) << "remote address";
    EXPECT_GE(vqx::get_le32(st + 60), 5u + 7 + 19 + 7 + 2 + 7 + 36 + 7 + 5);
    uint8_t auth = 0;
    dev_driver_request_t r4{VIV2UDO_REQ_AUTHENTICATED, nullptr, &auth, nullptr, nullptr, nullptr};
    r4.size2 = sizeof auth;
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r4));
    EXPECT_EQ(1, auth);

    // New settings make the gateway connect again.
    ASSERT_EQ(0, sub.open(ctx, nullptr, "UART1:9600/8/n/1"));
    EXPECT_TRUE(g.closed());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        std::lock_guard<std::mutex> l(driver()->modem.mutex);
        return driver()->modem.data == nullptr;
    }));
    count = 1;
    EXPECT_EQ(VIV2UDO_E_NO_CONNECTION, sub.read(ctx, nullptr, &count, buf, 10));

    viv2udo_test::gateway again(port);
    connect(again);
    ASSERT_TRUE(again.send_frame(102, {1}));
    // Handed over: the frame is the instrument's now.
    count = 9;
    ASSERT_EQ(0, sub.read(ctx, nullptr, &count, buf, 5000));
    EXPECT_EQ(102, buf[7]);
}

TEST_F(viv2udo_server_fixture, WrongProofDisconnectsAndNextGetsNewChallenge) {
    viv2udo_test::gateway g(port);
    ASSERT_GE(g.fd, 0);
    std::string first = g.challenge(identity);
    ASSERT_EQ(32u, first.size());
    EXPECT_TRUE(g.prove(identity, first, "wrong").empty());
    EXPECT_TRUE(g.closed());

    viv2udo_test::gateway next(port);
    std::string second = next.challenge(identity);
    ASSERT_EQ(32u, second.size());
    EXPECT_NE(first, second);
    EXPECT_EQ((v2bytes{100, 1, 4}), next.prove(identity, second, "pw"));
}

TEST_F(viv2udo_server_fixture, RefusedBeforeIdentity) {
    struct {
        const char *name;
        uint8_t function;
        v2bytes data;
    } cases[] = {
        {"auth_ah first", 100, v2bytes(18, 3)},
        {"unknown identity", 100, [] {
             v2bytes d = {1, 1};
             v2bytes id = viv2udo_id("GW9", 7);
             d.insert(d.end(), id.begin(), id.end());
             return d;
         }()},
        {"start without proof", 101, {2, 3, 0, 0x78}},
        {"set-serial without identity", 102, {1}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.function == 100 && c.data.size() == 18) c.data[0] = 1;
        viv2udo_test::gateway g(port);
        ASSERT_GE(g.fd, 0);
        ASSERT_TRUE(g.send_frame(c.function, c.data));
        EXPECT_TRUE(g.closed());
    }
    // A zero length ends a connection too.
    viv2udo_test::gateway g(port);
    ASSERT_TRUE(g.send_bytes({0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(g.closed());
}

TEST_F(viv2udo_server_fixture, RemovalWaitsForTheConnection) {
    viv2udo_test::gateway g(port);
    connect(g);
    // Removal (the driver's end) returns once the handler released the record.
    ASSERT_EQ(0, driver_object_destroy(&ctx, &viv2udo_driver));
    EXPECT_TRUE(g.closed());
    // The identity is unknown now.
    viv2udo_test::gateway later(port);
    EXPECT_TRUE(later.challenge(identity).empty());
}

TEST_F(viv2udo_server_fixture, ChannelRefusesIo) {
    uint8_t b[4];
    uint32_t n = 4;
    EXPECT_EQ(COMM_E_UNKNOWN_CODE, comm_device_read(&server.dev, &n, b, 10));
    n = 4;
    EXPECT_EQ(COMM_E_UNKNOWN_CODE, comm_device_write(&server.dev, &n, b, 10));
    EXPECT_EQ(0, comm_device_control(&server.dev, COMM_CTL_MODEM_ANNOUNCE, 0, nullptr));
    EXPECT_EQ(COMM_E_UNKNOWN_CODE, comm_device_control(&server.dev, 77, 0, nullptr));
}

} // namespace
