// The "proxy:" transport against a relay played by a UDP socket of the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "channels.h"
#include "vqx_test.h"
#include "common/comm/inet.h"
#include "common/convert.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztdp_proxy.h"

namespace {

using bytes = std::vector<uint8_t>;

// The relay: a bound UDP socket that remembers the transport's address.
class ztdp_px_relay {
  public:
    ztdp_px_relay() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~ztdp_px_relay() { close(fd_); }
    uint16_t port() const { return port_; }
    // The next datagram (empty after 10 s).
    bytes receive() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return {};
        bytes b(1500);
        socklen_t n = sizeof peer_;
        ssize_t got = recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&peer_), &n);
        b.resize(got > 0 ? size_t(got) : 0);
        return b;
    }
    // The next datagram of a packet type, skipping greetings when another type is asked.
    bytes receive_type(uint8_t type) {
        for (int i = 0; i < 10; ++i) {
            bytes b = receive();
            if (b.size() < 2) return {};
            if (b[1] == type) return b;
        }
        return {};
    }
    void send(const bytes &b) {
        sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&peer_), sizeof peer_);
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
    sockaddr_in peer_{};
};

// A relay packet: mode, type, sender "vqxp", tunnel number, optional sequence and payload.
bytes ztdp_px_packet(uint32_t mode, uint8_t type, uint32_t tunnel, const std::string &sender,
                     int sequence = -1, const std::string &payload = "") {
    uint8_t p[1200];
    uint8_t t[4] = {uint8_t(tunnel >> 24), uint8_t(tunnel >> 16), uint8_t(tunnel >> 8),
                    uint8_t(tunnel)};
    EXPECT_EQ(0, ztdp_packet_init(p, sizeof p, mode, type));
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, 6, t, 4));
    if (sequence >= 0) {
        uint8_t s[4] = {0, 0, uint8_t(sequence >> 8), uint8_t(sequence)};
        EXPECT_EQ(0, ztdp_add_option(p, sizeof p, 13, s, 4));
    }
    EXPECT_EQ(0, ztdp_add_item(p, sizeof p, 4, 5, sender.data(), uint32_t(sender.size())));
    const uint8_t check[2] = {0, 1};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, 12, check, 2));
    if (!payload.empty()) {
        EXPECT_EQ(0, ztdp_add_data(p, sizeof p, payload.data(), uint32_t(payload.size())));
    }
    EXPECT_EQ(0, ztdp_add_checksum(p, sizeof p));
    return bytes(p, p + ztdp_packet_length(p));
}

std::string ztdp_px_item(const bytes &packet, int peer, uint8_t id) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    if (!ztdp_find_id(packet.data(), uint32_t(packet.size()), peer, id, &v, &n)) return "<none>";
    return std::string(reinterpret_cast<const char *>(v), n);
}

std::string ztdp_px_option(const bytes &packet, uint8_t tag) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    if (!ztdp_find_option(packet.data(), uint32_t(packet.size()), tag, &v, &n)) return "<none>";
    return std::string(reinterpret_cast<const char *>(v), n);
}

// A listener that records what it is told.
struct ztdp_px_listener {
    std::mutex lock;
    std::vector<int> statuses;
    std::vector<std::string> messages; // "<end>" for a call with no data
    bool consume = true;

    static bool direct(void *user, const void *data, uint32_t size) {
        auto *l = static_cast<ztdp_px_listener *>(user);
        std::lock_guard<std::mutex> g(l->lock);
        l->messages.push_back(data == nullptr ? "<end>"
                                              : std::string(static_cast<const char *>(data), size));
        return l->consume;
    }
    static void status(void *user, int code) {
        auto *l = static_cast<ztdp_px_listener *>(user);
        std::lock_guard<std::mutex> g(l->lock);
        l->statuses.push_back(code);
    }
    comm_proxy_listener_t record() {
        return comm_proxy_listener_t{nullptr, &ztdp_px_listener::direct,
                                     &ztdp_px_listener::status, this};
    }
    size_t message_count() {
        std::lock_guard<std::mutex> g(lock);
        return messages.size();
    }
    int last_status() {
        std::lock_guard<std::mutex> g(lock);
        return statuses.empty() ? -1 : statuses.back();
    }
};

class ZtdpProxyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_proxy}));
        comm_device_init(&dev_);
    }
    void TearDown() override {
        if (dev_.path != nullptr) {
            comm_device_close(&dev_);
            comm_device_destroy(&dev_);
        }
    }
    std::string path(const std::string &tail = "pw/user/7/first/second") {
        return "proxy:127.0.0.1/" + std::to_string(relay_.port()) + "/" + tail;
    }
    int open(const std::string &p) {
        int r = comm_device_create(&dev_, p.c_str());
        if (r != 0) return r;
        return comm_device_open(&dev_, p.c_str(), 0);
    }
    int add(ztdp_px_listener *l, uint32_t code = COMM_PROXY_ADD_LAST) {
        comm_proxy_listener_t rec = l->record();
        return comm_device_control(&dev_, code, sizeof rec, &rec);
    }

    ztdp_px_relay relay_;
    comm_device_t dev_;
};

TEST_F(ZtdpProxyTest, PathsNeedSevenPartsAndASecondTarget) {
    for (const char *tail : {"pw/user/7/first", "pw/user/7/first/"}) {
        comm_device_t d;
        comm_device_init(&d);
        std::string p = path(tail);
        ASSERT_EQ(0, comm_device_create(&d, p.c_str()));
        EXPECT_EQ(87, comm_device_open(&d, p.c_str(), 0)) << tail;
        comm_device_destroy(&d);
    }
}

TEST_F(ZtdpProxyTest, GreetingAnswerDataAndEnd) {
    ztdp_px_listener early, late;
    ASSERT_EQ(0, open(path()));
    ASSERT_EQ(0, add(&early));
    EXPECT_EQ(COMM_PROXY_STATUS_WAITING, early.last_status());

    // The greeting logs in with the digest of "auth:user:pw".
    bytes greeting = relay_.receive_type(7);
    ASSERT_FALSE(greeting.empty());
    EXPECT_EQ(0u, ztdp_packet_mode(greeting.data()));
    EXPECT_TRUE(ztdp_check_packet(greeting.data(), uint32_t(greeting.size()), nullptr, nullptr));
    EXPECT_EQ(std::string("\0\0\0\7", 4), ztdp_px_option(greeting, 6));
    EXPECT_EQ(std::string("\0\0\0\0", 4), ztdp_px_option(greeting, 13));
    EXPECT_EQ("vqxs", ztdp_px_item(greeting, 0, 5));
    EXPECT_EQ("user", ztdp_px_item(greeting, 0, 9));
    EXPECT_EQ("first", ztdp_px_item(greeting, 0, 17));
    EXPECT_EQ("second", ztdp_px_item(greeting, 0, 23));
    uint8_t digest[16];
    md5_digest(digest, "auth:user:pw", 12);
    EXPECT_EQ(std::string("\x02\x12", 2) + std::string(reinterpret_cast<char *>(digest), 16),
              ztdp_px_option(greeting, 10));

    // The answer sets the status; a listener added afterwards is told 0 at once.
    relay_.send(ztdp_px_packet(1, 7, 7, "vqxp", 0));
    ASSERT_TRUE(vqx_test::wait_until([&] { return early.last_status() == 0; }));
    ASSERT_EQ(0, add(&late, COMM_PROXY_ADD_FIRST));
    EXPECT_EQ(std::vector<int>{0}, late.statuses);

    // Data of another tunnel is not delivered; data of this one goes to the first listener.
    relay_.send(ztdp_px_packet(2, 18, 8, "vqxp", -1, "foreign"));
    relay_.send(ztdp_px_packet(2, 18, 7, "vqxp", -1, "hello"));
    ASSERT_TRUE(vqx_test::wait_until([&] { return late.message_count() == 1; }));
    EXPECT_EQ("hello", late.messages[0]);
    EXPECT_EQ(0u, early.message_count());

    // Writes: a data packet for the target; without a target the write is refused.
    comm_proxy_target_t target{};
    strcpy(target.text[0], "ZT-TEST");
    strcpy(target.text[1], "1234");
    comm_param param{COMM_PARAM_TARGET, &target};
    uint32_t n = 3;
    ASSERT_EQ(0, comm_device_write_ex(&dev_, &n, "abc", 1000, &param));
    bytes data = relay_.receive_type(18);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(2u, ztdp_packet_mode(data.data()));
    const uint8_t *payload = nullptr;
    uint32_t payload_length = 0;
    ASSERT_TRUE(ztdp_check_packet(data.data(), uint32_t(data.size()), &payload, &payload_length));
    EXPECT_EQ("abc", std::string(reinterpret_cast<const char *>(payload), payload_length));
    EXPECT_EQ("ZT-TEST", ztdp_px_item(data, 1, 5));
    EXPECT_EQ("1234", ztdp_px_item(data, 1, 9));
    EXPECT_EQ("<none>", ztdp_px_item(data, 1, 37));
    n = 3;
    EXPECT_EQ(0x20000002, comm_device_write_ex(&dev_, &n, "abc", 1000, nullptr));
    comm_param other{COMM_PARAM_ADDRESS, &target};
    n = 3;
    EXPECT_EQ(0x20000002, comm_device_write_ex(&dev_, &n, "abc", 1000, &other));

    // No read operation.
    char buf[8];
    n = sizeof buf;
    EXPECT_EQ(120, comm_device_read(&dev_, &n, buf, 10));

    // A refusal is reported to every listener.
    relay_.send(ztdp_px_packet(3, 6, 7, "vqxp"));
    ASSERT_TRUE(vqx_test::wait_until([&] { return early.last_status() == 5; }));
    EXPECT_EQ(5, late.last_status());

    // After close every listener had one call with no data.
    comm_device_close(&dev_);
    EXPECT_EQ("<end>", early.messages.back());
    EXPECT_EQ("<end>", late.messages.back());
    EXPECT_EQ(1u, early.message_count());
    EXPECT_EQ(2u, late.message_count());
}

TEST(ZtdpProxyCheck, RelayPacketsByKind) {
    const uint8_t tunnel[4] = {0, 0, 0, 7};
    struct row {
        const char *name;
        bytes packet;
        int result;
        int status; // -1: unchanged
        const char *payload;
    } rows[] = {
        {"greeting answer", ztdp_px_packet(1, 7, 7, "vqxp", 4), 0, 0, nullptr},
        {"answer to an older greeting", ztdp_px_packet(1, 7, 7, "vqxp", 3), 13, 0, nullptr},
        {"answer of another tunnel", ztdp_px_packet(1, 7, 9, "vqxp", 4), 13, 0, nullptr},
        {"data", ztdp_px_packet(2, 18, 7, "vqxp", -1, "xy"), 0, 0, "xy"},
        {"data from another sender", ztdp_px_packet(2, 18, 7, "vqxs", -1, "xy"), 13, 0, nullptr},
        {"data without payload", ztdp_px_packet(2, 18, 7, "vqxp"), 13, -1, nullptr},
        {"refusal", ztdp_px_packet(3, 6, 7, "vqxp"), 0, 5, nullptr},
        {"other error", ztdp_px_packet(3, 9, 7, "vqxp"), 0, 0x20000008, nullptr},
        {"unknown kind", ztdp_px_packet(0, 7, 7, "vqxp"), 13, -1, nullptr},
        {"too short", bytes{0x41, 7, 0}, 13, -1, nullptr},
    };
    for (const row &r : rows) {
        int status = -1;
        const uint8_t *payload = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(r.result, comm_proxy_check_packet(r.packet.data(), uint32_t(r.packet.size()),
                                                    tunnel, 4, &status, &payload, &length))
            << r.name;
        EXPECT_EQ(r.status, status) << r.name;
        if (r.payload != nullptr) {
            EXPECT_EQ(r.payload, std::string(reinterpret_cast<const char *>(payload), length))
                << r.name;
        } else {
            EXPECT_EQ(nullptr, payload) << r.name;
        }
    }
}

} // namespace
