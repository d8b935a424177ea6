#include "common/comm/udps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "channels.h"
#include "common/comm/inet.h"

namespace {

// A device on loopback with its own UDP socket; receives wait at most 10 s.
class udp_peer {
  public:
    explicit udp_peer(uint16_t server_port) {
        bool connected = false;
        fd_ = vqx_test::connect_loopback(SOCK_DGRAM, server_port, &connected, &port_);
    }
    ~udp_peer() { close(fd_); }
    udp_peer(const udp_peer &) = delete;
    udp_peer &operator=(const udp_peer &) = delete;

    uint16_t port() const { return port_; }
    bool send_text(const std::string &s) {
        return ::send(fd_, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size());
    }
    std::string recv_text() {
        char buf[2048];
        ssize_t r = ::recv(fd_, buf, sizeof(buf), 0);
        return r > 0 ? std::string(buf, static_cast<size_t>(r)) : std::string();
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

uint16_t port_of(const sock_addr_t *a) {
    if (!a || a->length < sizeof(sockaddr_in)) return 0;
    sockaddr_in in;
    std::memcpy(&in, &a->addr, sizeof(in));
    return ntohs(in.sin_port);
}

// A receiver that claims datagrams starting with its prefix ("" claims all) and queues them
// in its own fifo, remembering each sender.
struct receiver {
    std::string prefix;
    object_fifo_t fifo;
    std::mutex m;
    std::vector<sock_addr_t> senders;
    std::atomic<int> offered{0};

    receiver(const std::string &p, uint32_t item_size, uint32_t slots, bool extendable)
        : prefix(p) {
        object_fifo_init(&fifo);
        EXPECT_EQ(0, object_fifo_create(&fifo, item_size, slots, extendable ? 1 : 0));
    }
    ~receiver() { object_fifo_destroy(&fifo); }

    std::string take(uint32_t timeout_ms = 10000) {
        std::string buf(fifo.item_size, '\0');
        uint32_t n = 0;
        int rc = object_fifo_get(&fifo, buf.data(), &n, timeout_ms);
        if (rc) return "<rc " + std::to_string(rc) + ">";
        buf.resize(n);
        return buf;
    }

    static bool claim(void *user, const sock_addr_t *from, const void *data, uint32_t size,
                      object_fifo_t **out) {
        auto *r = static_cast<receiver *>(user);
        r->offered++;
        std::string s(static_cast<const char *>(data), size);
        if (s.compare(0, r->prefix.size(), r->prefix) != 0) return false;
        std::lock_guard<std::mutex> g(r->m);
        r->senders.push_back(*from);
        *out = &r->fifo;
        return true;
    }
};

class Udps : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        comm_device_init(&dev_);
        ASSERT_TRUE(vqx_test::open_at_free_port(&dev_, "udps:", SOCK_DGRAM, &port_));
    }
    // The channel goes first: its server thread may still be offering datagrams to the
    // receivers.
    void TearDown() override {
        EXPECT_EQ(0, comm_device_destroy(&dev_));
        receivers_.clear();
    }

    receiver &make(const std::string &prefix, uint32_t item_size, uint32_t slots, bool extendable) {
        receivers_.push_back(std::make_unique<receiver>(prefix, item_size, slots, extendable));
        return *receivers_.back();
    }

    void add(receiver &r, uint32_t code) {
        comm_udps_receiver_t rec{receiver::claim, &r};
        ASSERT_EQ(0, comm_device_control(&dev_, code, sizeof(rec), &rec));
    }

    comm_device_t dev_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<receiver>> receivers_;
};

// Receivers are asked in list order (301 puts one first, 302 last); the first claim wins, and
// the driver answers each sender through the same socket.
TEST_F(Udps, DatagramsGoToFirstClaimingReceiverInListOrder) {
    receiver &all = make("", 64, 8, false), &b_only = make("B", 64, 8, false),
             &never = make("", 64, 8, false);
    add(all, COMM_CTL_ADD_RECEIVER_LAST);
    add(never, COMM_CTL_ADD_RECEIVER_LAST);
    add(b_only, COMM_CTL_ADD_RECEIVER_FIRST);
    // list: b_only, all, never

    udp_peer p1(port_), p2(port_);
    ASSERT_TRUE(p1.send_text("A from 1"));
    ASSERT_TRUE(p2.send_text("B from 2"));
    ASSERT_TRUE(p1.send_text("B from 1"));
    EXPECT_EQ("A from 1", all.take());
    std::string b1 = b_only.take(), b2 = b_only.take();
    EXPECT_EQ("B from 2", b1);
    EXPECT_EQ("B from 1", b2);
    EXPECT_EQ(0, never.offered.load());
    EXPECT_EQ("<rc 1460>", all.take(0));

    // Each sender's record came with its datagram; answering to it reaches that sender.
    std::vector<sock_addr_t> senders;
    {
        std::lock_guard<std::mutex> g(b_only.m);
        senders = b_only.senders;
    }
    ASSERT_EQ(2u, senders.size());
    EXPECT_EQ(p2.port(), port_of(&senders[0]));
    EXPECT_EQ(p1.port(), port_of(&senders[1]));
    for (size_t i = 0; i < senders.size(); i++) {
        std::string answer = "answer " + std::to_string(i);
        uint32_t len = static_cast<uint32_t>(answer.size());
        comm_param param{COMM_PARAM_ADDRESS, &senders[i]};
        ASSERT_EQ(0, comm_device_write_ex(&dev_, &len, answer.data(), 1000, &param));
        EXPECT_EQ(answer.size(), len);
    }
    EXPECT_EQ("answer 0", p2.recv_text());
    EXPECT_EQ("answer 1", p1.recv_text());
    // Without an address the answer goes to the last sender.
    uint32_t len = 4;
    ASSERT_EQ(0, comm_device_write(&dev_, &len, "last", 1000));
    EXPECT_EQ("last", p1.recv_text());
}

TEST_F(Udps, UnclaimedDatagramIsDropped) {
    receiver &z = make("Z", 64, 4, false);
    add(z, COMM_CTL_ADD_RECEIVER_LAST);
    udp_peer p(port_);
    ASSERT_TRUE(p.send_text("nobody wants this"));
    ASSERT_TRUE(p.send_text("Z marks the end"));
    EXPECT_EQ("Z marks the end", z.take());
    EXPECT_EQ(2, z.offered.load());
    EXPECT_EQ("<rc 1460>", z.take(0));
}

// An extendable queue behind a slow reader stops growing at the byte cap; datagrams beyond it
// are dropped until the reader catches up.
TEST_F(Udps, ByteCapBoundsAnExtendableReceiverQueue) {
    comm_server_limits_t limits{0, 3000};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_SERVER_LIMITS, sizeof(limits), &limits));
    receiver &marker = make("M", 64, 4, false), &slow = make("D", 1000, 1, true);
    add(marker, COMM_CTL_ADD_RECEIVER_LAST);
    add(slow, COMM_CTL_ADD_RECEIVER_LAST);
    udp_peer p(port_);
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(p.send_text("D" + std::to_string(i) + std::string(900, 'x')));
    ASSERT_TRUE(p.send_text("M1"));
    ASSERT_EQ("M1", marker.take());
    EXPECT_EQ(5, slow.offered.load());
    EXPECT_EQ(3u, slow.fifo.queued);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ('0' + i, slow.take(0).at(1));
    EXPECT_EQ("<rc 1460>", slow.take(0));

    ASSERT_TRUE(p.send_text("D5"));
    ASSERT_TRUE(p.send_text("M2"));
    ASSERT_EQ("M2", marker.take());
    EXPECT_EQ("D5", slow.take(0));
}

// A burst is read many datagrams at a time: they still reach the receiver one by one in
// arrival order, a datagram longer than 1024 bytes in pieces of 1024 in order, and an answer
// without an address goes to the sender of the datagram offered last.
TEST_F(Udps, BurstKeepsArrivalOrderAndLongDatagramsComeInPieces) {
    receiver &all = make("", COMM_UDPS_DATAGRAM_MAX, 4, true);
    add(all, COMM_CTL_ADD_RECEIVER_LAST);
    udp_peer first(port_), last(port_);
    constexpr int burst = 60; // more than one read takes, well within the socket buffer
    for (int i = 0; i < burst; i++)
        ASSERT_TRUE(first.send_text("d" + std::to_string(i)));
    std::string longer(2 * COMM_UDPS_DATAGRAM_MAX + 452, 'a');
    for (size_t i = 0; i < longer.size(); i++)
        longer[i] = static_cast<char>('a' + (i / COMM_UDPS_DATAGRAM_MAX));
    ASSERT_TRUE(first.send_text(longer));
    ASSERT_TRUE(last.send_text("end"));
    for (int i = 0; i < burst; i++)
        ASSERT_EQ("d" + std::to_string(i), all.take());
    EXPECT_EQ(std::string(COMM_UDPS_DATAGRAM_MAX, 'a'), all.take());
    EXPECT_EQ(std::string(COMM_UDPS_DATAGRAM_MAX, 'b'), all.take());
    EXPECT_EQ(std::string(452, 'c'), all.take());
    EXPECT_EQ("end", all.take());
    EXPECT_EQ("<rc 1460>", all.take(0));
    {
        std::lock_guard<std::mutex> g(all.m);
        ASSERT_EQ(size_t(burst) + 4, all.senders.size());
        EXPECT_EQ(first.port(), port_of(&all.senders.front()));
        EXPECT_EQ(first.port(), port_of(&all.senders[burst + 2]));
        EXPECT_EQ(last.port(), port_of(&all.senders.back()));
    }
    uint32_t len = 6;
    ASSERT_EQ(0, comm_device_write(&dev_, &len, "to end", 1000));
    EXPECT_EQ("to end", last.recv_text());
}

TEST_F(Udps, ChannelVocabulary) {
    EXPECT_EQ(SYS_ERROR_INVALID_STATE, comm_device_flush(&dev_));
    char buf[8];
    uint32_t len = sizeof(buf);
    EXPECT_EQ(SYS_E_CLOSING, comm_device_read(&dev_, &len, buf, 0));
    comm_udps_receiver_t rec{receiver::claim, nullptr};
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_control(&dev_, COMM_CTL_ADD_RECEIVER_FIRST, 4, &rec));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_control(&dev_, COMM_CTL_ADD_RECEIVER_LAST, 4, &rec));
    EXPECT_EQ(0, comm_device_control(&dev_, 399, 4, &rec));
    // Closed: a write has no socket to go through (the channel reports it as closing).
    ASSERT_EQ(0, comm_device_close(&dev_));
    len = 4;
    EXPECT_EQ(SYS_E_CLOSING, comm_device_write(&dev_, &len, "late", 1000));
    EXPECT_EQ(0u, len);
}

TEST_F(Udps, OpenFailsWhenPortIsTaken) {
    // The fixture's channel holds port_; a second one cannot bind it.
    comm_device_t second;
    comm_device_init(&second);
    std::string path = "udps:127.0.0.1/" + std::to_string(port_);
    ASSERT_EQ(0, comm_device_create(&second, path.c_str()));
    EXPECT_EQ(SYS_WSAEADDRINUSE, comm_device_open(&second, path.c_str(), 0));
    EXPECT_EQ(0, second.open);
    EXPECT_EQ(0, comm_device_destroy(&second));
}

} // namespace
