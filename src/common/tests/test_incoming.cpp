#include "common/comm/incoming.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "channels.h"
#include "common/comm/inet.h"
#include "common/log.h"
#include "common/peer_log.h"
#include "common/sys/time.h"
#include "vqx_test.h"

namespace {

using vqx_test::wait_until;

// A device on loopback that connects to the server; every receive waits at most 10 s.
class tcp_peer {
  public:
    explicit tcp_peer(uint16_t port) {
        uint16_t local = 0;
        fd_ = vqx_test::connect_loopback(SOCK_STREAM, port, &connected_, &local);
        name_ = "127.0.0.1:" + std::to_string(local);
    }
    ~tcp_peer() { shut(); }
    tcp_peer(const tcp_peer &) = delete;
    tcp_peer &operator=(const tcp_peer &) = delete;

    bool connected() const { return connected_; }
    // "127.0.0.1:port" as the server sees this peer.
    const std::string &name() const { return name_; }
    bool send_text(const std::string &s) {
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    std::string recv_exact(size_t n) {
        std::string s(n, '\0');
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::recv(fd_, &s[got], n - got, 0);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        s.resize(got);
        return s;
    }
    // True when the server closed the connection (within the receive time-out).
    bool closed_by_server() {
        char c;
        return ::recv(fd_, &c, 1, 0) == 0;
    }
    void shut() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string name_;
};

struct arrivals {
    std::atomic<int> entered{0};
    std::atomic<int> count{0};
    std::atomic<bool> refuse{false};
    std::atomic<bool> hold{false}; // keeps the callback (bounded) until cleared
    char description[64] = "";
};

void on_new_client(void *user, comm_incoming_client_t *client) {
    auto *a = static_cast<arrivals *>(user);
    a->entered++;
    EXPECT_TRUE(wait_until([a] { return !a->hold; }));
    EXPECT_NE(nullptr, client->channel);
    EXPECT_EQ(0, client->identified);
    if (a->description[0]) std::snprintf(client->description, 64, "%s", a->description);
    if (a->refuse) client->stopped = 1;
    a->count++;
}

class Incoming : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_incoming}));
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override { comm_device_init(&dev_); }
    void TearDown() override {
        EXPECT_EQ(0, comm_device_destroy(&dev_));
        if (fake_clock_) sys_fake_clock_remove();
    }

    // Starts the server (on the fake clock when asked) with the arrivals callback installed.
    void open_server(bool fake_clock = false) {
        if (fake_clock) {
            // Far from 0, so that a last-flush time of 0 keeps meaning "none".
            sys_fake_clock_install(1000000000ull, 1700000000u, 0);
            fake_clock_ = true;
        }
        ASSERT_TRUE(vqx_test::open_at_free_port(&dev_, "incoming:", SOCK_STREAM, &port_));
        comm_incoming_callback_t cb{on_new_client, &arrivals_};
        ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_NEW_CLIENT_CALLBACK, sizeof(cb), &cb));
    }

    // Control 301: the current client's address, or "" with the result when there is none.
    std::string identify(int *rc_out = nullptr) {
        unsigned char rec[COMM_INCOMING_IDENTIFY_SIZE];
        std::memset(rec, 0xAA, sizeof(rec));
        int rc = comm_device_control(&dev_, COMM_CTL_IDENTIFY_CLIENT, sizeof(rec), rec);
        if (rc_out) *rc_out = rc;
        if (rc != 0) {
            EXPECT_EQ(0, rec[64]);
            return "";
        }
        EXPECT_EQ(1, rec[64]);
        return std::string(reinterpret_cast<char *>(rec));
    }

    // A peer that has connected and is listed (it is the current client once those before it
    // are gone).
    std::unique_ptr<tcp_peer> connect_peer() {
        int before = arrivals_.count;
        auto p = std::make_unique<tcp_peer>(port_);
        EXPECT_TRUE(p->connected());
        EXPECT_TRUE(wait_until([&] { return arrivals_.count > before; }));
        return p;
    }

    // Waits until the current client is this peer.
    bool current_is(const tcp_peer &p) {
        return wait_until([&] { return identify() == p.name(); });
    }

    int read(std::string *out, uint32_t n, uint32_t timeout_ms) {
        std::string buf(n, '\0');
        uint32_t len = n;
        int rc = comm_device_read(&dev_, &len, buf.data(), timeout_ms);
        buf.resize(len);
        if (out) *out = buf;
        return rc;
    }

    int write(const std::string &s) {
        uint32_t len = static_cast<uint32_t>(s.size());
        return comm_device_write(&dev_, &len, s.data(), 1000);
    }

    comm_device_t dev_;
    uint16_t port_ = 0;
    arrivals arrivals_;
    bool fake_clock_ = false;
};

TEST_F(Incoming, WithoutClientOperationsTimeOutAtOnce) {
    open_server();
    std::string got = "x";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SYS_ERROR_TIMEOUT, read(&got, 4, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ("", got);
    uint32_t len = 3;
    EXPECT_EQ(SYS_ERROR_TIMEOUT, comm_device_write(&dev_, &len, "abc", 60000));
    EXPECT_EQ(0u, len);
    int rc = 0;
    EXPECT_EQ("", identify(&rc));
    EXPECT_EQ(SYS_ERROR_TIMEOUT, rc);
}

// Three devices connect; the driver serves whichever is current, identifies it, answers it,
// and moves on when it hangs up.
TEST_F(Incoming, SeveralPeersAreIdentifiedAndServedInTurn) {
    open_server();
    std::vector<std::unique_ptr<tcp_peer>> peers;
    for (int i = 0; i < 3; i++) {
        peers.push_back(connect_peer());
        ASSERT_TRUE(peers.back()->send_text("hi from " + peers.back()->name() + "\n"));
    }
    EXPECT_EQ(3, arrivals_.count.load());
    std::set<std::string> served;
    for (int round = 0; round < 3; round++) {
        std::string who;
        ASSERT_TRUE(wait_until([&] { return !(who = identify()).empty(); }));
        tcp_peer *p = nullptr;
        for (auto &q : peers)
            if (q && q->name() == who) p = q.get();
        ASSERT_NE(nullptr, p) << who;
        std::string msg = "hi from " + who + "\n";
        std::string got;
        ASSERT_EQ(0, read(&got, static_cast<uint32_t>(msg.size()), 5000));
        EXPECT_EQ(msg, got);
        ASSERT_EQ(0, write("ok " + who));
        EXPECT_EQ("ok " + who, p->recv_exact(3 + who.size()));
        served.insert(who);
        // The device hangs up: the next read finds the connection closed and drops it.
        p->shut();
        EXPECT_EQ(SYS_ERROR_GRACEFUL_DISCONNECT, read(nullptr, 1, 5000));
        ASSERT_TRUE(wait_until([&] { return identify() != who; }));
    }
    EXPECT_EQ(3u, served.size());
    int rc = 0;
    identify(&rc);
    EXPECT_EQ(SYS_ERROR_TIMEOUT, rc);
}

TEST_F(Incoming, IdleClientDroppedAfterLimitWhenOthersWaitElseAfterTwice) {
    open_server(true);
    int32_t limit = 10;
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_IDLE_LIMIT, sizeof(limit), &limit));

    // Alone: kept past the limit, dropped past twice the limit.
    auto a = connect_peer();
    ASSERT_TRUE(current_is(*a));
    a->send_text("ping");
    ASSERT_EQ(0, read(nullptr, 4, 5000));
    sys_fake_clock_advance(11000);
    EXPECT_EQ(SYS_ERROR_TIMEOUT, read(nullptr, 4, 0));
    EXPECT_EQ(a->name(), identify());
    sys_fake_clock_advance(10000);
    EXPECT_EQ(SYS_ERROR_TIMEOUT, read(nullptr, 4, 0));
    EXPECT_TRUE(a->closed_by_server());
    ASSERT_TRUE(wait_until([&] { return identify().empty(); }));

    // With a second device listed: dropped once past the limit.
    auto b = connect_peer();
    ASSERT_TRUE(current_is(*b));
    b->send_text("ping");
    ASSERT_EQ(0, read(nullptr, 4, 5000));
    sys_fake_clock_advance(11000);
    auto c = connect_peer();
    EXPECT_EQ(b->name(), identify()) << "a new arrival alone does not drop the idle client";
    // The idle check on the failed read sees the other client once it is listed.
    ASSERT_TRUE(wait_until([&] {
        read(nullptr, 4, 0);
        return identify() == c->name();
    }));
    EXPECT_TRUE(b->closed_by_server());
}

TEST_F(Incoming, EighthFlushOfASeriesDropsClientUnlessReadAndWriteIntervene) {
    struct row {
        bool exchange_after_fourth; // a successful read then write in the middle of the series
        bool dropped_after_eighth;
    };
    for (const row r : {row{false, true}, row{true, false}}) {
        SCOPED_TRACE(r.exchange_after_fourth);
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
        if (fake_clock_) sys_fake_clock_remove();
        open_server(true);
        auto a = connect_peer();
        ASSERT_TRUE(current_is(*a));
        for (int i = 1; i <= 8; i++) {
            sys_fake_clock_advance(5000); // each flush a few seconds after the previous
            ASSERT_EQ(0, comm_device_flush(&dev_)) << i;
            if (i == 4 && r.exchange_after_fourth) {
                a->send_text("x");
                ASSERT_EQ(0, read(nullptr, 1, 5000));
                ASSERT_EQ(0, write("y"));
            }
            if (i < 8) {
                EXPECT_EQ(a->name(), identify()) << "after flush " << i;
            }
        }
        int rc = 0;
        std::string who = identify(&rc);
        if (r.dropped_after_eighth) {
            EXPECT_EQ(SYS_ERROR_TIMEOUT, rc);
            EXPECT_TRUE(a->closed_by_server());
        } else {
            EXPECT_EQ(a->name(), who);
        }
    }
}

TEST_F(Incoming, CallbackCanRefuseAndDescribeClients) {
    open_server();
    arrivals_.refuse = true;
    auto refused = connect_peer();
    EXPECT_TRUE(refused->closed_by_server());
    int rc = 0;
    identify(&rc);
    EXPECT_EQ(SYS_ERROR_TIMEOUT, rc);

    arrivals_.refuse = false;
    std::snprintf(arrivals_.description, sizeof(arrivals_.description), "logger 7");
    auto kept = connect_peer();
    // Identification replaces the description with the address.
    EXPECT_TRUE(current_is(*kept));
}

TEST_F(Incoming, ClientCapRefusesConnectionsBeyondIt) {
    open_server();
    comm_server_limits_t limits{1, 0};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_SERVER_LIMITS, sizeof(limits), &limits));
    // The first client counts from the moment it is let in, before the callback has taken it.
    arrivals_.hold = true;
    auto a = std::make_unique<tcp_peer>(port_);
    ASSERT_TRUE(a->connected());
    ASSERT_TRUE(wait_until([&] { return arrivals_.entered == 1; }));
    tcp_peer early(port_);
    ASSERT_TRUE(early.connected());
    EXPECT_TRUE(early.closed_by_server());
    arrivals_.hold = false;
    ASSERT_TRUE(current_is(*a));
    tcp_peer b(port_);
    ASSERT_TRUE(b.connected());
    EXPECT_TRUE(b.closed_by_server());
    EXPECT_EQ(1, arrivals_.entered.load()) << "a refused client never reaches the callback";
    EXPECT_EQ(a->name(), identify());
    // Once the first one leaves, a new one is taken again, though the departed one's thread
    // may not have unlisted it yet.
    a->shut();
    EXPECT_EQ(SYS_ERROR_GRACEFUL_DISCONNECT, read(nullptr, 1, 5000));
    int rc = 0;
    identify(&rc);
    ASSERT_EQ(SYS_ERROR_TIMEOUT, rc);
    auto c = connect_peer();
    EXPECT_TRUE(current_is(*c));
}

// A peer that connects again and again beyond the cap writes no more lines than its share of
// the per-address limit.
TEST_F(Incoming, RefusedConnectionsOfOnePeerWriteItsShareOfLines) {
    vqx_test::temp_dir logs{"vqxinclog"};
    const std::string path = (logs.path() / "incoming.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, path.c_str(), nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_NOTICE);
    sys_log_set_default_first(&log);
    open_server();
    comm_server_limits_t limits{1, 0};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_SERVER_LIMITS, sizeof(limits), &limits));
    auto held = connect_peer();
    const int refused = static_cast<int>(2 * SYS_PEER_LOG_LINES);
    for (int i = 0; i < refused; ++i) {
        tcp_peer p(port_);
        ASSERT_TRUE(p.connected());
        EXPECT_TRUE(p.closed_by_server());
    }
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    const std::string text = vqx_test::read_file(path);
    // Each refused connection has its start and its refusal; the held one its start.
    EXPECT_EQ(vqx_test::count_of(text, "loop start") + vqx_test::count_of(text, "client refused"),
              SYS_PEER_LOG_LINES)
        << text;
}

TEST_F(Incoming, ControlRecordsOfWrongLengthAreRefused) {
    open_server();
    const uint32_t codes[] = {COMM_CTL_IDENTIFY_CLIENT, COMM_CTL_IDLE_LIMIT,
                              COMM_CTL_NEW_CLIENT_CALLBACK, COMM_CTL_SERVER_LIMITS};
    unsigned char buf[128] = {};
    for (uint32_t code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SYS_E_INTERNAL, comm_device_control(&dev_, code, 3, buf));
    }
    EXPECT_EQ(0, comm_device_control(&dev_, 399, 3, buf));
}

TEST_F(Incoming, OpenFailsWhenPortIsTaken) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)));
    ASSERT_EQ(0, listen(fd, 1));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len));
    uint16_t port = ntohs(a.sin_port);
    std::string path = "incoming:127.0.0.1/" + std::to_string(port);
    ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
    EXPECT_EQ(SYS_WSAEADDRINUSE, comm_device_open(&dev_, path.c_str(), 0));
    EXPECT_EQ(0, dev_.open);
    close(fd);
}

} // namespace
