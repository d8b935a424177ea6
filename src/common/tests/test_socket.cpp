#include "common/comm/socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "vqx_test.h"

namespace {

uint16_t port_of(const sock_addr_t &a) {
    if (a.addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&a.addr)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in *>(&a.addr)->sin_port);
}

struct sock_holder {
    sock_t s;
    sock_holder() {
        sock_init(&s);
        EXPECT_EQ(sock_create(&s), 0);
    }
    ~sock_holder() { sock_destroy(&s); }
};

TEST(SocketAddress, ClientTextSplitsAtSlashThenColon) {
    struct row {
        const char *text;
        int rc;
        const char *host;
        const char *port;
    } rows[] = {
        {"example.org/80", 0, "example.org", "80"},
        {"example.org:80", 0, "example.org", "80"},
        {"10.0.0.1/http", 0, "10.0.0.1", "http"},
        {"host:1/2", 0, "host:1", "2"}, // a slash wins over an earlier colon
        {"[::1]:502", 0, "::1", "502"},
        {"[fe80::1]/502", 0, "fe80::1", "502"},
        {"::1/502", 0, "::1", "502"},
        {"example.org", 87, "", ""},
        {"[::1]", 87, "", ""},
        {"[::1:502", 87, "", ""},
        {"/80", 87, "", ""},
        {"example.org/", 87, "", ""},
        {"", 87, "", ""},
    };
    for (const auto &r : rows) {
        char host[64] = "";
        char port[32] = "";
        EXPECT_EQ(sock_split_client_address(r.text, host, sizeof host, port, sizeof port), r.rc)
            << r.text;
        if (r.rc == 0) {
            EXPECT_STREQ(host, r.host) << r.text;
            EXPECT_STREQ(port, r.port) << r.text;
        }
    }
}

TEST(SocketAddress, ClientTextTooLongForBufferIsRejected) {
    char host[4];
    char port[8];
    EXPECT_EQ(sock_split_client_address("longhost/80", host, sizeof host, port, sizeof port), 87);
}

TEST(SocketAddress, ServerTextEmptyHostIsAnyIpv4) {
    sock_addr_t a;
    ASSERT_EQ(sock_parse_server_address(":502", SOCK_STREAM, &a), 0);
    ASSERT_EQ(a.addr.ss_family, AF_INET);
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(&a.addr)->sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(port_of(a), 502);
    EXPECT_EQ(a.length, sizeof(sockaddr_in));

    ASSERT_EQ(sock_parse_server_address("/0", SOCK_DGRAM, &a), 0);
    EXPECT_EQ(port_of(a), 0);
}

TEST(SocketAddress, ServerTextForms) {
    sock_addr_t a;
    ASSERT_EQ(sock_parse_server_address("127.0.0.1/5000", SOCK_STREAM, &a), 0);
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(&a.addr)->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(port_of(a), 5000);

    ASSERT_EQ(sock_parse_server_address("[::1]:5001", SOCK_STREAM, &a), 0);
    EXPECT_EQ(a.addr.ss_family, AF_INET6);
    EXPECT_EQ(port_of(a), 5001);

    EXPECT_EQ(sock_parse_server_address("127.0.0.1", SOCK_STREAM, &a), 87);
    EXPECT_EQ(sock_parse_server_address("127.0.0.1:70000", SOCK_STREAM, &a), 87);
    EXPECT_EQ(sock_parse_server_address("127.0.0.1:no-such-service-x", SOCK_STREAM, &a), 67);
}

TEST(SocketAddress, ServerPortMayBeAServiceName) {
    struct servent *se = getservbyname("http", "tcp");
    if (!se) GTEST_SKIP() << "no services database";
    sock_addr_t a;
    ASSERT_EQ(sock_parse_server_address("/http", SOCK_STREAM, &a), 0);
    EXPECT_EQ(port_of(a), 80);
}

TEST(SocketAddress, TextOfRecord) {
    sock_addr_t a;
    ASSERT_EQ(sock_parse_server_address("127.0.0.1:8080", SOCK_STREAM, &a), 0);
    char buf[64];
    sock_address_text(&a, 0, buf, sizeof buf);
    EXPECT_STREQ(buf, "127.0.0.1");
    sock_address_text(&a, 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "127.0.0.1:8080");

    sock_addr_t unknown;
    memset(&unknown, 0, sizeof unknown);
    sock_address_text(&unknown, 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "?");

    char small[5];
    sock_address_text(&a, 1, small, sizeof small);
    EXPECT_STREQ(small, "127.");
}

TEST(SocketErrors, ErrnoMapsToChannelAndSocketCodes) {
    struct row {
        int err;
        int code;
    } rows[] = {
        {ECONNRESET, 995},
        {ECONNABORTED, 995},
        {ENETRESET, 995},
        {ESHUTDOWN, 1226},
        {EPIPE, 1226},
        {ECONNREFUSED, SYS_WSAECONNREFUSED},
        {ETIMEDOUT, 10060},
        {EINVAL, 10022},
        {EADDRINUSE, SYS_WSAEADDRINUSE},
        {EHOSTUNREACH, SYS_WSAEHOSTUNREACH},
    };
    for (const auto &r : rows)
        EXPECT_EQ(sock_error_code(r.err), r.code) << r.err;
    EXPECT_EQ(sock_resolver_code(EAI_NONAME), SOCK_E_HOST_NOT_FOUND);
    EXPECT_EQ(sock_resolver_code(EAI_SERVICE), SOCK_E_TYPE_NOT_FOUND);
    EXPECT_EQ(sock_resolver_code(0), 0);
}

TEST(SocketWait, TimeoutZeroPollsAndAbortWakesAtOnce) {
    sock_holder h;
    ASSERT_EQ(sock_bind_udp(&h.s, "127.0.0.1:0"), 0);
    EXPECT_EQ(sock_wait(&h.s, h.s.fd, POLLIN, 0), 1460);

    // A wait without limit on another thread ends when the record is aborted.
    auto waiter = std::async(std::launch::async,
                             [&] { return sock_wait(&h.s, h.s.fd, POLLIN, 0xFFFFFFFFu); });
    sock_abort(&h.s, 0);
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 1226);
    // Later waits return at once until the abort is cleared.
    EXPECT_EQ(sock_wait(&h.s, h.s.fd, POLLIN, 0xFFFFFFFFu), 1226);
    sock_reset_abort(&h.s);
    EXPECT_EQ(sock_wait(&h.s, h.s.fd, POLLIN, 0), 1460);
}

TEST(SocketDatagram, LargerThanBufferIsCutWithMessageSizeCode) {
    sock_holder server;
    ASSERT_EQ(sock_bind_udp(&server.s, "127.0.0.1:0"), 0);
    sock_holder client;
    std::string port = std::to_string(port_of(server.s.local));
    ASSERT_EQ(sock_connect(&client.s, "127.0.0.1", port.c_str(), SOCK_DGRAM), 0);
    ASSERT_EQ(sock_send_datagram(&client.s, "0123456789", 10, nullptr), 0);
    EXPECT_EQ(client.s.send_count, 1u);

    char buf[4] = {};
    uint32_t got = 0;
    sock_addr_t from;
    EXPECT_EQ(sock_recv_datagram(&server.s, buf, sizeof buf, &got, &from, 5000), SYS_WSAEMSGSIZE);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(port_of(from), port_of(client.s.local));
}

TEST(SocketTcp, ListenAcceptExchangeAndPeerClose) {
    sock_holder server;
    ASSERT_EQ(sock_listen(&server.s, "127.0.0.1:0"), 0);
    EXPECT_TRUE(server.s.listening);
    std::string port = std::to_string(port_of(server.s.local));

    sock_holder client;
    ASSERT_EQ(sock_connect(&client.s, "127.0.0.1", port.c_str(), SOCK_STREAM), 0);
    ASSERT_EQ(sock_accept(&server.s), 0);
    EXPECT_EQ(port_of(server.s.peer), port_of(client.s.local));

    uint32_t n = 5;
    ASSERT_EQ(sock_send_all(&client.s, "hello", &n, 5000), 0);
    EXPECT_EQ(n, 5u);
    char buf[8] = {};
    n = 5;
    ASSERT_EQ(sock_recv_exact(&server.s, buf, &n, 5000), 0);
    EXPECT_EQ(std::string(buf, 5), "hello");

    // The peer closes after 2 of the 5 bytes asked for.
    n = 2;
    ASSERT_EQ(sock_send_all(&client.s, "ab", &n, 5000), 0);
    sock_close_data(&client.s);
    n = 5;
    EXPECT_EQ(sock_recv_exact(&server.s, buf, &n, 5000), 1226);
    EXPECT_EQ(n, 2u);
}

// True while the thread is blocked in poll (the kernel's record of its current call).
bool waits_in_poll(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    if (!(f >> call)) return false;
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    return call == SYS_ppoll;
}

// An answer that comes while the receiver waits for it: right after a send the receive waits
// first and takes the answer with its one call; with no send before it, the receive tries
// first (finding nothing), then waits, and takes the bytes with a second call.
TEST(SocketTcp, ReceiveRightAfterASendWaitsBeforeItsFirstCall) {
    struct row {
        bool sent_before;
        uint32_t calls;
    } rows[] = {{true, 1}, {false, 2}};
    for (const row &r : rows) {
        sock_holder server;
        ASSERT_EQ(sock_listen(&server.s, "127.0.0.1:0"), 0);
        std::string port = std::to_string(port_of(server.s.local));
        sock_holder client;
        ASSERT_EQ(sock_connect(&client.s, "127.0.0.1", port.c_str(), SOCK_STREAM), 0);
        ASSERT_EQ(sock_accept(&server.s), 0);
        char buf[8] = {};
        uint32_t n = 1;
        if (r.sent_before) {
            ASSERT_EQ(sock_send_all(&client.s, "q", &n, 5000), 0);
            ASSERT_EQ(sock_recv_exact(&server.s, buf, &n, 5000), 0);
        }
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        uint32_t calls_before = client.s.recv_count;
        auto answer = std::async(std::launch::async, [&] {
            if (!vqx_test::wait_until([&] { return waits_in_poll(self); })) return false;
            uint32_t m = 2;
            return sock_send_all(&server.s, "ab", &m, 5000) == 0;
        });
        n = sizeof buf;
        EXPECT_EQ(sock_recv_some(&client.s, buf, 2, &n, 30000), 0) << r.sent_before;
        EXPECT_TRUE(answer.get()) << r.sent_before;
        EXPECT_EQ(std::string(buf, n), "ab");
        EXPECT_EQ(client.s.recv_count - calls_before, r.calls) << r.sent_before;
    }
}

TEST(SocketTcp, AbortEndsAcceptWaitingOnAnotherThread) {
    sock_holder server;
    ASSERT_EQ(sock_listen(&server.s, "127.0.0.1:0"), 0);
    auto waiter = std::async(std::launch::async, [&] { return sock_accept(&server.s); });
    sock_abort(&server.s, 1);
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 1226);
}

TEST(SocketTcp, ConnectRefusedGivesSocketCode) {
    // A port that was just free: nothing listens on it.
    sock_holder listener;
    ASSERT_EQ(sock_listen(&listener.s, "127.0.0.1:0"), 0);
    std::string port = std::to_string(port_of(listener.s.local));
    sock_close_listen(&listener.s);

    sock_holder client;
    EXPECT_EQ(sock_connect(&client.s, "127.0.0.1", port.c_str(), SOCK_STREAM), SYS_WSAECONNREFUSED);
    EXPECT_EQ(client.s.fd, SOCK_INVALID);
}

} // namespace
