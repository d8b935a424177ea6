// The logger server pattern: which datagrams the verify takes, the settings outside the
// loggers' protocol, and loggers on a real "udps:" socket answered at their own addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "fake_channel_test.h"
#include "vqx_test.h"
#include "common/comm/inet.h"
#include "common/sys/time.h"
#include "common/comm/udps.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztlog_server.h"

namespace {

using bytes = std::vector<uint8_t>;

const ztlog_member_t ztlog_test_member = {
    .model = "ZT-512",
    .serial_width = 2,
    .datagram_max = 256,
    .queue_item = 256,
    .thread_name = "ztlog_test",
    .greeting = "ZT512#",
    .trace_name = nullptr,
    .trace_number = nullptr,
};

// A logger's report: a notification with the type and serial items, padded by payload bytes.
bytes ztlog_report(const std::string &model, const bytes &serial, uint32_t payload_size = 4,
                   bool good_check = true) {
    uint8_t p[1200];
    EXPECT_EQ(0, ztdp_packet_init(p, sizeof p, ZTDP_MODE_NOTIFY, 129));
    const uint8_t session[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, session, 4));
    EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, model.data(),
                               uint32_t(model.size())));
    EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, serial.data(),
                               uint32_t(serial.size())));
    const uint8_t check[2] = {0, 1};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2));
    bytes payload(payload_size, 0x11);
    if (payload_size) {
        EXPECT_EQ(0, ztdp_add_data(p, sizeof p, payload.data(), payload_size));
    }
    EXPECT_EQ(0, ztdp_add_checksum(p, sizeof p));
    bytes b(p, p + ztdp_packet_length(p));
    if (!good_check) b.back() ^= 1;
    return b;
}

TEST(ztlog_server, verify_takes_only_reports_of_its_model_with_a_serial) {
    // The report's overhead besides the payload is fixed, so the payload sizes the datagram.
    const uint32_t overhead = uint32_t(ztlog_report("ZT-512", {0, 7}, 0).size());
    struct {
        const char *name;
        bytes datagram;
        uint32_t serial;
    } cases[] = {
        {"a report of serial 7", ztlog_report("ZT-512", {0, 7}), 7},
        {"serial high byte first", ztlog_report("ZT-512", {0x12, 0x34}), 0x1234},
        {"256 bytes, the longest taken", ztlog_report("ZT-512", {0, 7}, 256 - overhead), 7},
        {"257 bytes", ztlog_report("ZT-512", {0, 7}, 257 - overhead), 0},
        {"4 bytes", {0x81, 0x81, 0, 4}, 0},
        {"another model", ztlog_report("ZT-527", {0, 7}), 0},
        {"a model text that only begins alike", ztlog_report("ZT-5120", {0, 7}), 0},
        {"serial 0", ztlog_report("ZT-512", {0, 0}), 0},
        {"a serial of 4 bytes", ztlog_report("ZT-512", {0, 0, 0, 7}), 0},
        {"a wrong check byte", ztlog_report("ZT-512", {0, 7}, 4, false), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.serial, ztlog_datagram_serial(&ztlog_test_member, c.datagram.data(),
                                                  uint32_t(c.datagram.size())))
            << c.name;
}

TEST(ztlog_server, greeting_is_the_model_text_and_a_decimal_serial) {
    struct {
        std::string text;
        uint32_t serial;
    } cases[] = {
        {"ZT512#17", 17}, {"ZT512#65535", 65535}, {"ZT512#65536", 0}, {"ZT512#0", 0},
        {"ZT512#", 0},    {"ZT527#17", 0},        {"ZT512#1x", 0},    {"zt512#17", 0},
        {"ZT512#-1", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.serial, ztlog_parse_greeting(&ztlog_test_member, c.text.data(),
                                                 uint32_t(c.text.size())))
            << c.text;
}

sock_addr_t ztlog_address(const char *text) {
    sock_addr_t a{};
    if (std::strchr(text, ':')) {
        auto *s = reinterpret_cast<sockaddr_in6 *>(&a.addr);
        s->sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &s->sin6_addr);
        a.length = sizeof(*s);
    } else {
        auto *s = reinterpret_cast<sockaddr_in *>(&a.addr);
        s->sin_family = AF_INET;
        inet_pton(AF_INET, text, &s->sin_addr);
        a.length = sizeof(*s);
    }
    return a;
}

// The loggers without "usb:" paths (the shipment and storage loggers): a "usb:" path is opened as
// given, the server paths as the other loggers' are.
TEST(ztlog_server, real_path_of_a_driver_without_usb_paths) {
    const uint32_t numbers[2] = {7, 9};
    const char texts[2][32] = {"acct", "secret"};
    struct {
        uint32_t mode;
        const char *path, *real;
    } cases[] = {
        {ZTLOG_MODE_UDPS, "udps:19600", "udps:/19600"},
        {ZTLOG_MODE_UDPS, "udps:10.0.0.2:19600", "udps:10.0.0.2:19600"},
        {ZTLOG_MODE_PROXY, "proxy:relay/19600", "proxy:relay/19600/7/9/acct/secret"},
        {ZTLOG_MODE_DIRECT, "usb:12", "usb:12"},
    };
    for (const auto &c : cases) {
        char out[ZTLOG_PATH_MAX + 1];
        ASSERT_EQ(0, ztlog_real_path(c.mode, c.path, nullptr, nullptr, numbers, texts, out,
                                     sizeof out))
            << c.path;
        EXPECT_STREQ(c.real, out) << c.path;
    }
    char out[ZTLOG_PATH_MAX + 1];
    EXPECT_EQ(87, ztlog_real_path(ZTLOG_MODE_PROXY, ("proxy:" + std::string(250, 'a')).c_str(),
                                  nullptr, nullptr, numbers, texts, out, sizeof out));
}

TEST(ztlog_server, accepted_networks_admit_only_their_senders) {
    struct {
        const char *networks;
        int result;
        const char *sender;
        bool accepted;
    } cases[] = {
        {"", 0, "203.0.113.9", true},
        {"10.0.0.0/8", 0, "10.200.1.1", true},
        {"10.0.0.0/8", 0, "11.0.0.1", false},
        {"10.0.0.0/8", 0, "::ffff:10.1.2.3", true}, // an IPv4 sender on a dual-stack socket
        {"192.168.1.0/25, 172.16.0.7", 0, "192.168.1.127", true},
        {"192.168.1.0/25, 172.16.0.7", 0, "192.168.1.128", false},
        {"192.168.1.0/25, 172.16.0.7", 0, "172.16.0.7", true},
        {"192.168.1.0/25, 172.16.0.7", 0, "172.16.0.8", false},
        {"2001:db8::/32", 0, "2001:db8:1::5", true},
        {"2001:db8::/32", 0, "2001:db9::5", false},
        {"10.0.0.0/33", 87, "1.2.3.4", true}, // refused: the list stays empty
        {"10.0.0/8", 87, "1.2.3.4", true},
        {"10.0.0.0/", 87, "1.2.3.4", true},
    };
    for (const auto &c : cases) {
        ztlog_server_t server;
        ASSERT_EQ(0, ztlog_server_init(&server, &ztlog_test_member, nullptr, nullptr));
        EXPECT_EQ(c.result, ztlog_server_set_limits(&server, 0, c.networks)) << c.networks;
        sock_addr_t from = ztlog_address(c.sender);
        EXPECT_EQ(c.accepted, ztlog_sender_accepted(&server, &from))
            << c.networks << " " << c.sender;
        ztlog_server_fini(&server);
    }
}

// A driver whose service answers each report with "ack <serial>" at the logger's address.
struct ztlog_echo_driver {
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> served{0};
};

int ztlog_echo_create(void *d, ztlog_client_t *) {
    static_cast<ztlog_echo_driver *>(d)->created++;
    return 0;
}
void ztlog_echo_destroy(void *d, ztlog_client_t *) {
    static_cast<ztlog_echo_driver *>(d)->destroyed++;
}
void ztlog_echo_serve(void *d, ztlog_client_t *client) {
    uint8_t buf[256];
    uint32_t length = 0;
    if (ztlog_client_receive(client, buf, &length, 500) != 0) return;
    std::string answer = "ack " + std::to_string(client->serial);
    ztlog_client_write(client->owner, client, answer.data(), uint32_t(answer.size()), 1000);
    static_cast<ztlog_echo_driver *>(d)->served++;
}
const ztlog_hooks_t ztlog_echo_hooks = {
    .create = ztlog_echo_create,
    .destroy = ztlog_echo_destroy,
    .serve = ztlog_echo_serve,
    .serve_connection = nullptr,
    .refused = nullptr,
};

// A logger's UDP socket on loopback.
struct ztlog_logger_socket {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ~ztlog_logger_socket() { close(fd); }
    void send(uint16_t port, const bytes &b) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    // The next datagram as text, empty after wait_ms.
    std::string receive(int wait_ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) != 1) return {};
        char b[512];
        ssize_t got = recv(fd, b, sizeof b, 0);
        return got > 0 ? std::string(b, size_t(got)) : std::string();
    }
};

class ztlog_udps : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
        ASSERT_EQ(0, ztlog_server_init(&server_, &ztlog_test_member, &ztlog_echo_hooks, &driver_));
        server_.mode = ZTLOG_MODE_UDPS;
        comm_device_init(&channel_);
        ASSERT_TRUE(vqx_test::open_at_free_port(&channel_, "udps:", SOCK_DGRAM, &port_));
        ztlog_channel_opened(&channel_, channel_.path, &server_);
    }
    void TearDown() override {
        ztlog_server_stop(&server_);
        comm_device_close(&channel_);
        comm_device_destroy(&channel_);
        ztlog_server_fini(&server_);
    }
    ztlog_echo_driver driver_;
    ztlog_server_t server_;
    comm_device_t channel_;
    uint16_t port_ = 0;
};

TEST_F(ztlog_udps, two_loggers_get_two_clients_each_answered_at_its_own_address) {
    ztlog_logger_socket a, b;
    a.send(port_, ztlog_report("ZT-512", {0, 21}));
    b.send(port_, ztlog_report("ZT-512", {0, 22}));
    EXPECT_EQ("ack 21", a.receive(10000));
    EXPECT_EQ("ack 22", b.receive(10000));
    // A report of the first logger from another socket is answered there: the address of the
    // latest report wins.
    ztlog_logger_socket moved;
    moved.send(port_, ztlog_report("ZT-512", {0, 21}));
    EXPECT_EQ("ack 21", moved.receive(10000));
    EXPECT_EQ("", a.receive(0));
    EXPECT_EQ(2, driver_.created.load());
    EXPECT_NE(nullptr, ztlog_client_find(&server_, 21));
    EXPECT_NE(nullptr, ztlog_client_find(&server_, 22));
}

TEST_F(ztlog_udps, refused_datagrams_make_no_client) {
    ASSERT_EQ(0, ztlog_server_set_limits(&server_, 1, nullptr));
    ztlog_logger_socket a, other;
    a.send(port_, ztlog_report("ZT-512", {0, 31}));
    EXPECT_EQ("ack 31", a.receive(10000));
    struct {
        const char *name;
        bytes datagram;
    } refused[] = {
        {"beyond the cap", ztlog_report("ZT-512", {0, 32})},
        {"another model", ztlog_report("ZT-527", {0, 33})},
        {"serial 0", ztlog_report("ZT-512", {0, 0})},
    };
    for (const auto &r : refused)
        other.send(port_, r.datagram);
    // The transport offers datagrams in arrival order: once the next report is answered, the
    // refused ones have been offered.
    a.send(port_, ztlog_report("ZT-512", {0, 31}));
    EXPECT_EQ("ack 31", a.receive(10000));
    EXPECT_EQ("", other.receive(0));
    for (uint32_t serial : {32u, 33u, 0u})
        EXPECT_EQ(nullptr, ztlog_client_find(&server_, serial)) << serial;
    // A sender outside the accepted networks.
    ASSERT_EQ(0, ztlog_server_set_limits(&server_, 100, "10.0.0.0/8"));
    bytes report = ztlog_report("ZT-512", {0, 35});
    object_fifo_t *queue = nullptr;
    sock_addr_t outside = ztlog_address("11.0.0.1"), inside = ztlog_address("10.0.0.1");
    EXPECT_FALSE(ztlog_client_verify(&server_, &outside, report.data(), uint32_t(report.size()),
                                     &queue));
    EXPECT_EQ(nullptr, ztlog_client_find(&server_, 35));
    EXPECT_TRUE(ztlog_client_verify(&server_, &inside, report.data(), uint32_t(report.size()),
                                    &queue));
    ASSERT_NE(nullptr, ztlog_client_find(&server_, 35));
    EXPECT_EQ(&ztlog_client_find(&server_, 35)->queue, queue);
    EXPECT_EQ(2, driver_.created.load());
}

} // namespace


namespace {

// A driver that notes what the connection handler asks of it.
struct ztlog_conn_driver {
    int served = 0;
    int refused = 0;
    comm_device_t *served_on = nullptr;
};

void ztlog_conn_serve(void *d, ztlog_client_t *client) {
    auto *drv = static_cast<ztlog_conn_driver *>(d);
    drv->served++;
    drv->served_on = client->comm;
}
void ztlog_conn_refused(void *d, ztlog_client_t *) {
    static_cast<ztlog_conn_driver *>(d)->refused++;
}
const ztlog_hooks_t ztlog_conn_hooks = {
    .create = nullptr,
    .destroy = nullptr,
    .serve = nullptr,
    .serve_connection = ztlog_conn_serve,
    .refused = ztlog_conn_refused,
};

class ztlog_incoming : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(1000000, 1800000000, 0);
        ASSERT_EQ(0, ztlog_server_init(&server_, &ztlog_test_member, &ztlog_conn_hooks, &drv_));
        server_.mode = ZTLOG_MODE_INCOMING;
    }
    void TearDown() override {
        ztlog_server_fini(&server_);
        sys_fake_clock_remove();
        vqx_test::fake_channel_reset();
    }
    // One connection that greets with text; the handler's verdict on it.
    bool connect(const std::string &path, const std::string &greeting) {
        vqx_test::fake_channel_script(path)->answer(greeting);
        comm_device_t channel;
        comm_device_init(&channel);
        EXPECT_EQ(0, comm_device_create(&channel, path.c_str()));
        EXPECT_EQ(0, comm_device_open(&channel, path.c_str(), 0));
        comm_incoming_client_t connection;
        connection.channel = &channel;
        ztlog_incoming_handler(&server_, &connection);
        last_channel_ = &channel;
        comm_device_close(&channel);
        comm_device_destroy(&channel);
        return connection.stopped != 0;
    }
    ztlog_conn_driver drv_;
    ztlog_server_t server_;
    comm_device_t *last_channel_ = nullptr;
};

TEST_F(ztlog_incoming, a_greeting_opens_one_service_on_its_connection) {
    EXPECT_TRUE(connect("fake:in1", "ZT512#41"));
    EXPECT_EQ(1, drv_.served);
    EXPECT_EQ(last_channel_, drv_.served_on);
    ztlog_client_t *client = ztlog_client_find(&server_, 41);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(0, client->busy.load()); // after the linger
    EXPECT_EQ(nullptr, client->comm);  // never the closed connection
    // A connection that does not greet is left to the server's idle time.
    EXPECT_FALSE(connect("fake:in2", "GET / HTTP"));
    EXPECT_EQ(1, drv_.served);
}

TEST_F(ztlog_incoming, a_second_connection_of_a_logger_being_served_is_refused) {
    ztlog_client_t *client = nullptr;
    ASSERT_EQ(0, ztlog_client_get(&server_, 41, &client));
    client->busy = 1; // a connection of this logger is being served
    EXPECT_TRUE(connect("fake:in3", "ZT512#41"));
    EXPECT_EQ(0, drv_.served);
    EXPECT_EQ(1, drv_.refused);
    EXPECT_EQ(1, client->busy.load());
}

} // namespace


namespace {

// A service that answers its logger while the driver is being closed: the answer's addressing
// takes the clients lock, which the stop must not hold while it waits for the threads.
struct ztlog_closing_driver {
    std::atomic<int> serving{0};
    std::atomic<int> answered{0};
};

void ztlog_closing_serve(void *d, ztlog_client_t *client) {
    auto *drv = static_cast<ztlog_closing_driver *>(d);
    drv->serving = 1;
    // Waits (bounded) until the stop has taken the clients lock, then answers.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (client->owner->clients_lock.owner == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ztlog_client_write(client->owner, client, "x", 1, 100);
    drv->answered++;
}

const ztlog_hooks_t ztlog_closing_hooks = {
    .create = nullptr,
    .destroy = nullptr,
    .serve = ztlog_closing_serve,
    .serve_connection = nullptr,
    .refused = nullptr,
};

TEST(ztlog_server, stop_ends_threads_that_are_answering_their_logger) {
    ztlog_closing_driver drv;
    ztlog_server_t server;
    ASSERT_EQ(0, ztlog_server_init(&server, &ztlog_test_member, &ztlog_closing_hooks, &drv));
    server.mode = ZTLOG_MODE_UDPS;
    ztlog_client_t *client = nullptr;
    ASSERT_EQ(0, ztlog_client_get(&server, 9, &client));
    ASSERT_TRUE(vqx_test::wait_until([&] { return drv.serving.load() == 1; }));
    auto stopped = std::async(std::launch::async, [&] { ztlog_server_stop(&server); });
    EXPECT_EQ(std::future_status::ready, stopped.wait_for(std::chrono::seconds(10)));
    stopped.wait(); // (before the fix this never returns)
    EXPECT_GE(drv.answered.load(), 1);
    ztlog_server_fini(&server);
}

} // namespace
