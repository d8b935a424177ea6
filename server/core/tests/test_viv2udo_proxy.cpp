// The "gprs_viv2udo_proxy:" channel with a gateway driver on it, and the proxy server played
// by a TCP listener on loopback.
#include "core/viv2udo_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/comm/inet.h"
#include "common/convert.h"
#include "common/peer_log.h"
#include "common/sys/time.h"
#include "engine_log.h"
#include "vqx_test.h"
#include "viv2udo/viv2udo_driver.h"

namespace {

using pxbytes = std::vector<uint8_t>;

struct viv2udo_proxy_peer {
    int listener = -1;
    int fd = -1;
    uint16_t port = 0;
    viv2udo_proxy_peer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~viv2udo_proxy_peer() {
        if (fd >= 0) ::close(fd);
        if (listener >= 0) ::close(listener);
    }
    bool accept_one() {
        if (fd >= 0) ::close(fd);
        timeval tv{10, 0};
        setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return false;
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return true;
    }
    pxbytes recv_bytes(size_t n) const { return vqx_test::recv_exact(fd, n); }
    // One whole frame (header included); empty on failure.
    pxbytes frame() const {
        pxbytes h = recv_bytes(7);
        if (h.empty()) return {};
        pxbytes rest = recv_bytes(vqx::get_be16(h.data() + 4) - 1);
        if (rest.empty()) return {};
        h.insert(h.end(), rest.begin(), rest.end());
        return h;
    }
    bool send_frame(const pxbytes &request, uint8_t function, const pxbytes &data) const {
        pxbytes f(request.begin(), request.begin() + 7);
        vqx::put_be16(f.data() + 4, uint16_t(data.size() + 2));
        f.push_back(function);
        f.insert(f.end(), data.begin(), data.end());
        return ::send(fd, f.data(), f.size(), MSG_NOSIGNAL) == ssize_t(f.size());
    }
    bool push(const pxbytes &data) const { return send_frame({0, 0, 0, 0, 0, 0, 1}, 104, data); }

    // The login as a proxy checks it; the steps seen, or where it failed.
    std::string serve_login(const char *password) {
        if (!accept_one()) return "no connection";
        const char challenge[] = "abcdefghijABCDEFGHIJ0123456789:;";
        pxbytes f = frame();
        if (f.size() != 8 + 18 || f[7] != 100 || f[8] != 1 || f[9] != 1) return "auth_cn";
        pxbytes identity(f.begin() + 10, f.end());
        pxbytes answer = {1, 2};
        answer.insert(answer.end(), challenge, challenge + 32);
        send_frame(f, 100, answer);
        f = frame();
        if (f.size() != 8 + 18 || f[9] != 3) return "auth_ah";
        uint8_t digest[16];
        viv2udo_auth_digest(identity.data(), password, challenge, digest);
        if (memcmp(digest, f.data() + 10, 16) != 0) {
            send_frame(f, 100, {0});
            return "wrong digest";
        }
        send_frame(f, 100, {1, 4});
        f = frame();
        if (f.size() != 8 + 35 || f[7] != 103 || std::string(reinterpret_cast<char *>(&f[10])) != "vqx")
            return "intro";
        send_frame(f, 103, {1, 2});
        f = frame();
        if (f.size() != 8 + 4 || f[7] != 103 || f[8] != 2) return "intro 2";
        send_frame(f, 103, {2, 0});
        f = frame();
        if (f.size() != 8 + 4 || f[7] != 101) return "start";
        send_frame(f, 101, {1, 1, 1, 0x78});
        return std::string(identity.begin(), identity.begin() + 3) + "/" +
               std::to_string(vqx::get_be16(&identity[14]));
    }
};

struct viv2udo_proxy_fixture : ::testing::Test {
    vqx_test::channel chan;
    viv2udo_proxy_peer peer;
    void *ctx = nullptr;
    const dev_subdriver_t &sub = viv2udo_driver.channels[0];
    std::string path;
    bool fake_clock = false;

    void SetUp() override {
        ASSERT_NE(0, peer.port);
        ASSERT_TRUE(
            vqx_test::start_channels({&comm_transport_inet, &vqxs_transport_viv2udo_proxy}));
        path = "gprs_viv2udo_proxy:tcp/127.0.0.1/" + std::to_string(peer.port);
        ASSERT_EQ(0, comm_device_create(&chan.dev, path.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx, &viv2udo_driver));
        viv2udo_open_param_t p{};
        p.mode = 1;
        memcpy(p.auth, "GW1", 3);
        p.auth[15] = 7;
        memcpy(p.auth + 16, "ENG", 3);
        p.auth[30] = 0x01;
        p.auth[31] = 0x02;
        memcpy(p.auth + 32, "proxypw", 7);
        dev_driver_open_t o{&chan.dev, path.c_str(), &p};
        ASSERT_EQ(0, viv2udo_driver.open(ctx, &o));
    }
    void TearDown() override {
        if (ctx != nullptr) driver_object_destroy(&ctx, &viv2udo_driver);
        comm_device_close(&chan.dev);
        comm_device_destroy(&chan.dev);
        comm_device_init(&chan.dev);
        comm_device_library_cleanup();
        if (fake_clock) sys_fake_clock_remove();
    }
    viv2udo_driver_ctx_t *driver() { return static_cast<viv2udo_driver_ctx_t *>(ctx); }
    void login() {
        std::string seen;
        std::thread proxy([&] { seen = peer.serve_login("proxypw"); });
        int rc = comm_device_open(&chan.dev, path.c_str(), 0);
        proxy.join();
        ASSERT_EQ(0, rc);
        ASSERT_EQ("ENG/258", seen);
    }
};

TEST_F(viv2udo_proxy_fixture, ModemBytesThroughTheProxy) {
    login();
    EXPECT_EQ(1, driver()->modem.authenticated.load());
    uint8_t buf[8];
    uint32_t count = 3;
    EXPECT_EQ(1237, sub.read(ctx, nullptr, &count, buf, 10)) << "not accepted yet";

    // The sub-channel's open announces the modem with its settings.
    ASSERT_EQ(0, sub.open(ctx, nullptr, "UART1:19200/8/e/1/rtscts"));
    pxbytes f = peer.frame();
    pxbytes expected = {104, 1, 0, 1, 'G', 'W', '1'};
    expected.resize(7 + 11, 0);
    expected.insert(expected.end(), {0, 7, 1, 0, 0x78, 9, 8, 1, 1, 3});
    ASSERT_EQ(8u + 27, f.size());
    EXPECT_EQ(expected, pxbytes(f.begin() + 7, f.end()));

    // Accepted as proxy index 5, then opened.
    ASSERT_TRUE(peer.push({1, 0, 1, 1, 0, 5}));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        std::lock_guard<std::mutex> l(driver()->modem.mutex);
        return driver()->modem.proxy_index == 5;
    }));
    ASSERT_TRUE(peer.push({3, 0, 5, 1}));
    pxbytes ack = peer.frame();
    ASSERT_EQ(12u, ack.size());
    EXPECT_EQ(6, vqx::get_be16(&ack[4]));
    EXPECT_EQ((pxbytes{104, 3, 0, 5, 1}), pxbytes(ack.begin() + 7, ack.end()));
    EXPECT_EQ((pxbytes{104, 5, 0, 5, 2, 0, 1}), [&] {
        pxbytes i = peer.frame();
        return i.size() > 7 ? pxbytes(i.begin() + 7, i.end()) : i;
    }());

    ASSERT_TRUE(peer.push({4, 0, 5, 3, 'a', 'b', 'c'}));
    count = 3;
    ASSERT_EQ(0, sub.read(ctx, nullptr, &count, buf, 5000));
    EXPECT_EQ("abc", std::string(reinterpret_cast<char *>(buf), 3));
    count = 2;
    ASSERT_EQ(0, sub.write(ctx, nullptr, &count, "xy", 5000));
    f = peer.frame();
    EXPECT_EQ((pxbytes{104, 4, 0, 5, 2, 'x', 'y'}), pxbytes(f.begin() + 7, f.end()));

    // Collision report of kind 0: two entries.
    ASSERT_TRUE(peer.push({7, 0, 2, 0, 1, 2, 'h', 'i', 0, 2, 1, 'z'}));
    uint8_t block[VIV2UDO_COLLISION_SIZE] = {};
    dev_driver_request_t r5{VIV2UDO_REQ_COLLISIONS, nullptr, block, nullptr, nullptr, nullptr};
    r5.size2 = sizeof block;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return viv2udo_driver.call(ctx, &r5) == 0 && block[8] == 2;
    }));
    EXPECT_EQ(0, memcmp(block + 10, "\0\1\0hi", 5));
    EXPECT_EQ(0, memcmp(block + 78, "\0\2\0z", 4));
    EXPECT_NE(0u, vqx::get_le32(block));

    // Closed by the proxy: reads fail at once.
    ASSERT_TRUE(peer.push({3, 0, 5, 0}));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        uint32_t n = 1;
        return sub.read(ctx, nullptr, &n, buf, 10) == 1237;
    }));
    uint8_t st[VIV2UDO_STATUS_SIZE] = {};
    dev_driver_request_t r2{VIV2UDO_REQ_STATUS, nullptr, st, nullptr, nullptr, nullptr};
    r2.size2 = sizeof st;
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r2));
    EXPECT_EQ(1, st[227]);
    EXPECT_EQ(0, st[228]);
    EXPECT_EQ(2u, vqx::get_le32(st + 56));
    EXPECT_EQ(3u, vqx::get_le32(st + 60));
}

TEST_F(viv2udo_proxy_fixture, WrongPasswordFailsTheOpen) {
    std::string seen;
    std::thread proxy([&] { seen = peer.serve_login("other"); });
    int rc = comm_device_open(&chan.dev, path.c_str(), 0);
    proxy.join();
    EXPECT_EQ("wrong digest", seen);
    EXPECT_NE(0, rc);
}

TEST_F(viv2udo_proxy_fixture, BadFramesAreIgnored) {
    login();
    // Unknown sub, unknown modem, a size error and a bad collision count; then a keep-alive
    // still answers nothing and a good announcement answer is served.
    ASSERT_TRUE(peer.push({9}));
    ASSERT_TRUE(peer.push({4, 0, 77, 1, 'q'}));
    ASSERT_TRUE(peer.push({4, 0, 5, 9, 'q'}));
    ASSERT_TRUE(peer.push({7, 0, 7}));
    ASSERT_TRUE(peer.push({6}));
    ASSERT_TRUE(peer.push({1, 0, 1, 2, 9, 0}));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        std::lock_guard<std::mutex> l(driver()->modem.mutex);
        return driver()->modem.local_address[0] != 0;
    }));
    EXPECT_EQ(0xFFFF, driver()->modem.proxy_index) << "refused";
}

// A proxy that sends bad frames in a loop writes no more lines than the per-path share.
TEST_F(viv2udo_proxy_fixture, LinesOfBadFramesAreLimited) {
    engine_test::log_capture log(SYS_LOG_INFO);
    login();
    const int bad = static_cast<int>(2 * SYS_PEER_LOG_LINES);
    for (int i = 0; i < bad; ++i) {
        ASSERT_TRUE(peer.push({1, 0, 77, 1, 0, 5})); // a modem the engine does not have
        ASSERT_TRUE(peer.push({7, 0, 7}));           // a collision count out of range
    }
    // Frames are handled in order: once the good answer is served, so are the bad ones.
    ASSERT_TRUE(peer.push({1, 0, 1, 2, 9, 0}));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        std::lock_guard<std::mutex> l(driver()->modem.mutex);
        return driver()->modem.local_address[0] != 0;
    }));
    const std::string text = log.text();
    EXPECT_EQ(vqx_test::count_of(text, "viv2udo_proxy: undefined modem 77") +
                  vqx_test::count_of(text, "viv2udo_proxy colision count error: 7"),
              SYS_PEER_LOG_LINES)
        << text;
}

TEST_F(viv2udo_proxy_fixture, AnnouncementKeepAliveAndRestartTimes) {
    sys_fake_clock_install(1000000, 1700000000, 0);
    fake_clock = true;
    login();
    // A restart while frames came lately changes nothing.
    dev_driver_request_t restart{VIV2UDO_REQ_RESTART, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &restart));

    // The first announcement 20 s after the start.
    sys_fake_clock_advance(20001);
    pxbytes f = peer.frame();
    ASSERT_GE(f.size(), 10u);
    EXPECT_EQ((pxbytes{104, 1, 0, 1}), pxbytes(f.begin() + 7, f.begin() + 11));
    // A keep-alive after 30 s without frames.
    sys_fake_clock_advance(31000);
    f = peer.frame();
    EXPECT_EQ((pxbytes{104, 6, 0, 0}), f.size() > 7 ? pxbytes(f.begin() + 7, f.end()) : f);

    // Silent for 44 s: the restart connects again and announces at once.
    sys_fake_clock_advance(45000);
    std::string seen;
    std::thread proxy([&] { seen = peer.serve_login("proxypw"); });
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &restart));
    proxy.join();
    EXPECT_EQ("ENG/258", seen);
    f = peer.frame();
    ASSERT_GE(f.size(), 10u);
    EXPECT_EQ((pxbytes{104, 1, 0, 1}), pxbytes(f.begin() + 7, f.begin() + 11));
}

} // namespace
