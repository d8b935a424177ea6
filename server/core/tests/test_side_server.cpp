// The servers beside the client access points (the Modbus/TCP slave, the GPRS server, the
// VIV2UDO server) under floods of idle connections from one or several loopback addresses:
// each keeps to the caps the access points hand over (per address, in all, and the descriptors
// kept for local clients), closes what it refuses at once, closes a connection that sends no
// request within the time-out, and the local endpoint serves a client throughout. The lines
// about broken requests are limited per address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/gprs.h"
#include "base/status.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/comm/inet.h"
#include "common/comm/server_common.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "core/access.h"
#include "core/modbus_slave.h"
#include "core/viv2udo.h"
#include "engine_log.h"
#include "vqx_client.h"
#include "vqx_test.h"

using vqx_test::count_of;
using vqx_test::text_reply;
using vqx_test::vqx_client;

namespace {

// A TCP connection to 127.0.0.1:port from the source address 127.0.0.<host>; -1 when it
// cannot be made.
int side_connect(uint16_t port, int host) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    src.sin_addr.s_addr = htonl(0x7F000000u | uint32_t(host));
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(port);
    dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed the connection (nothing is ever sent on these).
bool side_closed(int fd) {
    char b;
    ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Waits until at least `expected` of fds are closed by the server, at most 20 s of polls:
// the number closed.
size_t side_wait_closed(const std::vector<int> &fds, size_t expected) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 2000; ++round) {
        size_t closed = 0;
        std::vector<pollfd> open;
        for (int fd : fds) {
            if (side_closed(fd))
                ++closed;
            else
                open.push_back({fd, POLLIN | POLLRDHUP, 0});
        }
        if (closed >= expected || std::chrono::steady_clock::now() > deadline) return closed;
        poll(open.data(), open.size(), 10);
    }
    return 0;
}

void gprs_ignore(void *, uint32_t, const uint8_t *) {}

// One side server: started on a free loopback port, stopped again (which waits for its
// connections, so every test starts with none counted).
struct side_kind {
    const char *name;
    // 0: could not start.
    std::function<uint16_t()> start;
    std::function<void()> stop;
};

class SideServerFlood : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &vqxs_transport_viv2udo}));
        ASSERT_EQ(vqxs_gprs_init(), 0);
        ASSERT_EQ(vqxs_clients_init(&clients_), 0);
        cfg_init(&tree_);
        // The caps the access points hand over; the flood rows narrow them further.
        cfg_set_int_at(&tree_, "access", "local_port", 0);
        cfg_set_int_at(&tree_, "access", "max_connections", 6);
        cfg_set_int_at(&tree_, "access", "max_peer_connections", 4);
        vqxs::access_identity id{"VQX server V3.11.0 P1.111", "Linux test", "PC", 0};
        ap_ = std::make_unique<vqxs::access_points>("Stacja", &clients_, id);
        ap_->start(
            &tree_, keys_.path().c_str(), true,
            [](const vqxs_host_sink_t *, vqxs_call_t *) { return 0; }, nullptr);
        local_port_ = ap_->listening_ports().at(0);
    }
    void TearDown() override {
        vqxs_mbs_stop();
        vqxs_gprs_stop();
        viv_.reset();
        ap_.reset();
        cfg_destroy(&tree_);
        vqxs_clients_destroy(&clients_);
        comm_peer_caps_set(nullptr);
        comm_device_library_cleanup();
    }

    std::vector<side_kind> kinds() {
        return {
            {"modbus/tcp slave",
             [this] {
                 for (int attempt = 0; attempt < 20; ++attempt) {
                     uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
                     cfg_node_t *tree = vqxs_config_lock(home_.cfg());
                     cfg_set_int_at(tree, VQXS_MBS_SECTION, "enable", 1);
                     cfg_set_int_at(tree, VQXS_MBS_SECTION, "port", port);
                     vqxs_config_unlock(home_.cfg());
                     if (port != 0 && vqxs_mbs_start(home_.cfg(), nullptr) == 0) return port;
                 }
                 return uint16_t(0);
             },
             [] { vqxs_mbs_stop(); }},
            {"gprs server",
             [] {
                 for (int attempt = 0; attempt < 20; ++attempt) {
                     uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
                     vqxs_gprs_device_t d{};
                     d.callback = gprs_ignore;
                     d.device_type = VQXS_GPRS_DEVICE_TYPE;
                     d.serial_number = 1;
                     snprintf(d.path, sizeof d.path, "inet:tcp/127.0.0.1/%u", unsigned(port));
                     if (port != 0 && vqxs_gprs_register(&d) == 0) return port;
                 }
                 return uint16_t(0);
             },
             [] { vqxs_gprs_stop(); }},
            {"viv2udo server",
             [this] {
                 viv_ = std::make_unique<vqx_test::channel>();
                 uint16_t port = 0;
                 if (!vqx_test::open_at_free_port(&viv_->dev, "gprs_viv2udo:tcp/", SOCK_STREAM,
                                                  &port))
                     return uint16_t(0);
                 return port;
             },
             [this] {
                 if (viv_ != nullptr) comm_device_close(&viv_->dev);
                 viv_.reset();
             }},
        };
    }

    // The local endpoint answers a client while the flood holds its places.
    void expect_local_client_served() {
        vqx_client c;
        ASSERT_EQ(c.connect("inet:tcp/127.0.0.1/" + std::to_string(local_port_)), 0);
        text_reply rep;
        ASSERT_EQ(c.text("ver", &rep), 0);
        EXPECT_EQ(rep.status, 0u);
    }

    vqx_test::temp_dir keys_{"vqxs_keys_"};
    vqx_test::config_home home_{"vqxs_side_"};
    vqxs_clients_t clients_;
    cfg_node_t tree_;
    std::unique_ptr<vqxs::access_points> ap_;
    std::unique_ptr<vqx_test::channel> viv_;
    uint16_t local_port_ = 0;
};

// The access points hand their caps and time-out to the side servers, and keep descriptors for
// their local places.
TEST_F(SideServerFlood, AccessPointsHandOverTheirCaps) {
    comm_peer_caps_t caps = comm_peer_caps_get();
    EXPECT_EQ(caps.max_connections, 6u);
    EXPECT_EQ(caps.max_peer_connections, 4u);
    EXPECT_EQ(caps.kept_descriptors,
              VQXS_ACCESS_DEFAULT_LOCAL_RESERVED + COMM_PEER_SPARE_DESCRIPTORS);
    EXPECT_EQ(caps.timeout_ms, VQXS_ACCESS_TIMEOUT_MS);
}

// Idle connections from one or several addresses: what passes a cap is closed at once, the
// rest stays, and a local client is served meanwhile.
TEST_F(SideServerFlood, IdleFloodsKeepToTheCaps) {
    struct flood {
        const char *what;
        uint32_t max_connections, max_peer_connections;
        bool descriptors_short; // every descriptor is kept for local clients
        int hosts, per_host;
        size_t admitted;
    } floods[] = {
        {"one address", 6, 4, false, 1, 10, 4},
        {"several addresses", 6, 4, false, 3, 3, 6},
        {"no cap per address", 5, 0, false, 1, 8, 5},
        {"no descriptors to spare", 6, 4, true, 2, 3, 0},
    };
    for (const side_kind &k : kinds()) {
        for (const flood &f : floods) {
            SCOPED_TRACE(std::string(k.name) + ": " + f.what);
            comm_peer_caps_t caps;
            caps.max_connections = f.max_connections;
            caps.max_peer_connections = f.max_peer_connections;
            caps.kept_descriptors = f.descriptors_short ? 1u << 30 : 0;
            caps.timeout_ms = 600000; // idle connections stay for the whole row
            comm_peer_caps_set(&caps);
            uint16_t port = k.start();
            ASSERT_NE(port, 0);
            std::vector<int> fds;
            for (int h = 1; h <= f.hosts; ++h)
                for (int i = 0; i < f.per_host; ++i) {
                    int fd = side_connect(port, h);
                    ASSERT_GE(fd, 0) << strerror(errno);
                    fds.push_back(fd);
                }
            size_t refused = fds.size() - f.admitted;
            EXPECT_EQ(side_wait_closed(fds, refused), refused);
            expect_local_client_served();
            // The admitted ones are still open.
            EXPECT_EQ(side_wait_closed(fds, 0), refused);
            k.stop();
            for (int fd : fds)
                close(fd);
        }
    }
}

// A connection that sends no request within the time-out is closed: before the first request,
// and (Modbus/TCP) after an answered one.
TEST_F(SideServerFlood, SilentConnectionsAreClosedAfterTheTimeOut) {
    comm_peer_caps_t caps = comm_peer_caps_get();
    caps.timeout_ms = 200;
    comm_peer_caps_set(&caps);
    for (const side_kind &k : kinds()) {
        if (strcmp(k.name, "viv2udo server") == 0) continue; // its handshake has its own 10 s
        SCOPED_TRACE(k.name);
        uint16_t port = k.start();
        ASSERT_NE(port, 0);
        std::vector<int> fds{side_connect(port, 1)};
        ASSERT_GE(fds[0], 0);
        EXPECT_EQ(side_wait_closed(fds, 1), 1u);
        k.stop();
        close(fds[0]);
    }

    uint16_t port = kinds()[0].start();
    ASSERT_NE(port, 0);
    int fd = side_connect(port, 1);
    ASSERT_GE(fd, 0);
    // Function 4 for an address that has no entry: exception 2, then silence.
    const uint8_t query[] = {0, 1, 0, 0, 0, 6, 1, 4, 0, 0, 0, 1};
    ASSERT_EQ(send(fd, query, sizeof query, MSG_NOSIGNAL), ssize_t(sizeof query));
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<uint8_t> answer = vqx_test::recv_exact(fd, 9);
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer[7], 0x84);
    EXPECT_EQ(side_wait_closed({fd}, 1), 1u);
    close(fd);
}

// Masters that hang up in the middle of a request write 30 lines a minute; the count of the
// others comes before the next line once the minute is over.
TEST_F(SideServerFlood, BrokenRequestLinesOfOneAddressAreLimited) {
    sys_fake_clock_install(1000, 1700000000, 0);
    engine_test::log_capture log;
    uint16_t port = kinds()[0].start();
    ASSERT_NE(port, 0);
    auto broken_request = [port] {
        int fd = side_connect(port, 1);
        ASSERT_GE(fd, 0);
        const uint8_t part[] = {0, 1, 0};
        ASSERT_EQ(send(fd, part, sizeof part, MSG_NOSIGNAL), ssize_t(sizeof part));
        shutdown(fd, SHUT_WR);
        EXPECT_EQ(side_wait_closed({fd}, 1), 1u);
        close(fd);
    };
    const int burst = 40;
    for (int i = 0; i < burst; ++i)
        broken_request();
    sys_fake_clock_advance(SYS_PEER_LOG_PERIOD_MS);
    broken_request();
    vqxs_mbs_stop();
    sys_fake_clock_remove();
    std::string text = log.text();
    EXPECT_EQ(count_of(text, "cannot read modbus/tcp query: 127.0.0.1"), SYS_PEER_LOG_LINES + 1)
        << text;
    size_t summary =
        text.find("modbus/tcp slave <127.0.0.1>: 10 connection messages suppressed in 60 s");
    ASSERT_NE(summary, std::string::npos) << text;
    EXPECT_NE(text.find("cannot read modbus/tcp query", summary), std::string::npos);
}

// The admission rule on its own: the caps in order, and the descriptors the new connection
// would leave free.
TEST(SideServerAdmit, CapsAndDescriptors) {
    comm_peer_caps_t caps;
    caps.max_connections = 4;
    caps.max_peer_connections = 2;
    caps.kept_descriptors = 10;
    struct row {
        uint32_t total, same, open, limit;
        int expected;
    } rows[] = {
        {0, 0, 50, 100, COMM_PEER_ADMITTED}, {3, 1, 50, 100, COMM_PEER_ADMITTED},
        {4, 0, 50, 100, COMM_PEER_FULL},     {2, 2, 50, 100, COMM_PEER_ADDRESS},
        {0, 0, 90, 100, COMM_PEER_ADMITTED}, {0, 0, 91, 100, COMM_PEER_DESCRIPTORS},
        {0, 0, 5000, 0, COMM_PEER_ADMITTED}, // the limit unknown: not checked
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.total * 1000 + r.same);
        EXPECT_EQ(comm_peer_admit(&caps, r.total, r.same, r.open, r.limit), r.expected);
    }
    caps.max_peer_connections = 0;
    EXPECT_EQ(comm_peer_admit(&caps, 3, 3, 0, 100), COMM_PEER_ADMITTED);
}

} // namespace
