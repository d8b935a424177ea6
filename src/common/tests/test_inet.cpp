#include "common/comm/inet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "channels.h"
#include "peers.h"

namespace {

using namespace std::chrono_literals;

class InetTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet})); }
    void TearDown() override { comm_device_library_cleanup(); }
};

// A channel destroyed at the end of the test.
struct channel : vqx_test::channel {
    int write(const std::string &data, uint32_t timeout = 5000) {
        uint32_t n = static_cast<uint32_t>(data.size());
        return comm_device_write(&dev, &n, data.data(), timeout);
    }
    // Reads exactly n bytes (or what came before the failure) into *out.
    int read(size_t n, std::string *out, uint32_t timeout = 5000, comm_param *param = nullptr) {
        std::vector<char> buf(n);
        uint32_t len = static_cast<uint32_t>(n);
        int rc = comm_device_read_ex(&dev, &len, buf.data(), timeout, param);
        out->assign(buf.data(), len);
        return rc;
    }
    std::string text(uint32_t code) {
        char buf[128] = "";
        EXPECT_EQ(comm_device_control(&dev, code, sizeof buf, buf), 0) << code;
        return buf;
    }
    int socket_fd() {
        int32_t fd = -1;
        EXPECT_EQ(comm_device_control(&dev, COMM_CTL_GET_SOCKET, sizeof fd, &fd), 0);
        return fd;
    }
    // Writes data to an echoing peer and waits (bounded, about 5 s) until all of it has come
    // back, so that a read without waiting sees it: the bytes queued to read (-1 when the
    // write failed).
    int write_and_await_echo(const std::string &data) {
        if (write(data) != 0) return -1;
        int fd = socket_fd();
        int queued = 0;
        for (int i = 0; i < 500 && queued < static_cast<int>(data.size()); i++) {
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 10);
            ioctl(fd, FIONREAD, &queued);
        }
        return queued;
    }
};

// A server channel run on its own thread; port() is known once it listens.
class server_runner {
  public:
    server_runner(const std::string &path, comm_client_handler_t handler, void *user)
        : path_(path) {
        comm_device_init(&dev_);
        created_ = comm_device_create(&dev_, path.c_str());
        if (created_) return;
        result_ = std::async(std::launch::async, [this, handler, user] {
            return comm_device_server_run(&dev_, path_.c_str(), handler, user);
        });
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!comm_device_server_is_ready(&dev_) && std::chrono::steady_clock::now() < deadline &&
               result_.wait_for(1ms) == std::future_status::timeout) {
        }
    }
    ~server_runner() {
        stop();
        comm_device_destroy(&dev_);
    }
    bool ok() { return created_ == 0 && comm_device_server_is_ready(&dev_); }
    uint16_t port() {
        sock_addr_t a;
        if (comm_device_control(&dev_, COMM_CTL_LOCAL_ADDRESS_RECORD, sizeof a, &a) != 0) return 0;
        return ntohs(reinterpret_cast<sockaddr_in *>(&a.addr)->sin_port);
    }
    // Shuts the server down; the run's result, or -1 when it did not end in time.
    int stop() {
        if (stopped_ || created_) return stop_result_;
        stopped_ = true;
        comm_device_server_shutdown(&dev_);
        if (result_.wait_for(10s) != std::future_status::ready) return stop_result_ = -1;
        stop_result_ = result_.get();
        comm_device_server_close(&dev_);
        return stop_result_;
    }
    comm_device_t dev_;

  private:
    std::string path_;
    int created_ = -1;
    bool stopped_ = false;
    int stop_result_ = -1;
    std::future<int> result_;
};

// Client handler: sends back every 4-byte block until the connection ends.
int echo_blocks(comm_device_t *client, void *user) {
    auto *served = static_cast<std::atomic<int> *>(user);
    (*served)++;
    for (;;) {
        char buf[4];
        uint32_t n = sizeof buf;
        int rc = comm_device_read(client, &n, buf, COMM_TIMEOUT_INFINITE);
        if (rc) return rc;
        rc = comm_device_write(client, &n, buf, 5000);
        if (rc) return rc;
    }
}

TEST_F(InetTest, PathsThatNameNoConnection) {
    const char *rest = nullptr;
    EXPECT_EQ(inet_path_kind("tcp/h/1", &rest), INET_KIND_TCP);
    EXPECT_STREQ(rest, "h/1");
    EXPECT_EQ(inet_path_kind("udp/h:1", &rest), INET_KIND_UDP);
    EXPECT_STREQ(rest, "h:1");
    EXPECT_EQ(inet_path_kind("TCP/h/1", nullptr), INET_KIND_NONE);

    struct row {
        const char *path;
        int rc;
    } rows[] = {
        {"inet:", 67},
        {"inet:sctp/127.0.0.1/80", 67},
        {"inet:tcp/127.0.0.1", 87},
        {"inet:udp/127.0.0.1/", 87},
        {"inet:tcp/[::1]", 87},
    };
    for (const auto &r : rows) {
        channel ch;
        ASSERT_EQ(comm_device_create(&ch.dev, r.path), 0) << r.path;
        EXPECT_EQ(comm_device_open(&ch.dev, r.path, 0), r.rc) << r.path;
    }
}

TEST_F(InetTest, TcpClientPathFormsReachTheSamePeer) {
    vqx_test::tcp_echo_server v4;
    vqx_test::tcp_echo_server v6(true);
    ASSERT_TRUE(v4.ok());
    std::string p4 = std::to_string(v4.port());
    std::vector<std::string> paths = {"inet:tcp/127.0.0.1/" + p4, "inet:tcp/127.0.0.1:" + p4,
                                      "inet:tcp/localhost:" + p4};
    if (v6.ok()) {
        std::string p6 = std::to_string(v6.port());
        paths.push_back("inet:tcp/[::1]:" + p6);
        paths.push_back("inet:tcp/::1/" + p6);
    }
    for (const auto &path : paths) {
        channel ch;
        ASSERT_EQ(ch.open(path), 0) << path;
        ASSERT_EQ(ch.write("ping"), 0) << path;
        std::string got;
        EXPECT_EQ(ch.read(4, &got), 0) << path;
        EXPECT_EQ(got, "ping") << path;
    }
}

TEST_F(InetTest, TcpReadTimesOutWithWhatArrived) {
    vqx_test::tcp_echo_server echo;
    ASSERT_TRUE(echo.ok());
    channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(echo.port())), 0);
    ASSERT_EQ(ch.write_and_await_echo(std::string(40, 'x')), 40);
    std::string part;
    EXPECT_EQ(ch.read(100, &part, 0), 1460);
    EXPECT_EQ(part, std::string(40, 'x'));
}

// A header and its data leave in one send whatever their sizes (the echo brings them back),
// and a read of what has come takes them in one call once they are there.
TEST_F(InetTest, GatheredPiecesLeaveInOneSend) {
    vqx_test::tcp_echo_server echo;
    ASSERT_TRUE(echo.ok());
    channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(echo.port())), 0);
    const struct {
        uint32_t head, body;
    } rows[] = {{28, 0}, {28, 1}, {28, 1000}, {28, 8000}, {0, 7}, {0, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.head) + "+" + std::to_string(r.body));
        std::string head(r.head, 'h'), body(r.body, '\0');
        for (uint32_t i = 0; i < r.body; ++i) body[i] = static_cast<char>(i);
        const comm_piece_t pieces[] = {{head.data(), r.head}, {body.data(), r.body}};
        uint32_t before = 0, after = 0;
        ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_SEND_COUNT, sizeof before, &before), 0);
        uint32_t sent = 0;
        ASSERT_EQ(comm_device_write_gather(&ch.dev, pieces, 2, &sent, 5000), 0);
        EXPECT_EQ(sent, r.head + r.body);
        ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_SEND_COUNT, sizeof after, &after), 0);
        EXPECT_EQ(after - before, r.head + r.body ? 1u : 0u);
        if (r.head + r.body == 0) continue;
        std::string back(r.head + r.body + 64, '\0');
        uint32_t got = static_cast<uint32_t>(back.size());
        ASSERT_EQ(comm_device_read_some(&ch.dev, r.head + r.body, &got, back.data(), 5000), 0);
        back.resize(got);
        EXPECT_EQ(back, head + body);
    }
}

// What has come is taken in one receive: a read of at least one byte gets all 40.
TEST_F(InetTest, ReadSomeTakesWhatHasCome) {
    vqx_test::tcp_echo_server echo;
    ASSERT_TRUE(echo.ok());
    channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(echo.port())), 0);
    ASSERT_EQ(ch.write_and_await_echo(std::string(40, 'x')), 40);
    char buf[100];
    uint32_t n = sizeof buf;
    EXPECT_EQ(comm_device_read_some(&ch.dev, 1, &n, buf, 5000), 0);
    EXPECT_EQ(n, 40u);
    // Nothing more comes: the wait ends with its time-out.
    n = sizeof buf;
    EXPECT_EQ(comm_device_read_some(&ch.dev, 1, &n, buf, 0), 1460);
    EXPECT_EQ(n, 0u);
}

TEST_F(InetTest, TcpPeerCloseGives1226) {
    // A peer that accepts and closes at once.
    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(lfd, 1), 0);
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);

    channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1/" + std::to_string(ntohs(a.sin_port))), 0);
    int peer = accept(lfd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "ab", 2), 2);
    close(peer);
    close(lfd);
    std::string got;
    EXPECT_EQ(ch.read(10, &got), 1226);
    EXPECT_EQ(got, "ab");
}

TEST_F(InetTest, AbortWakesBlockedReadAtOnce) {
    vqx_test::tcp_echo_server tcp;
    vqx_test::udp_echo_server udp;
    ASSERT_TRUE(tcp.ok());
    ASSERT_TRUE(udp.ok());
    const std::string paths[] = {"inet:tcp/127.0.0.1:" + std::to_string(tcp.port()),
                                 "inet:udp/127.0.0.1:" + std::to_string(udp.port())};
    for (const auto &path : paths) {
        for (bool by_control : {false, true}) {
            channel ch;
            ASSERT_EQ(ch.open(path), 0) << path;
            auto reader = std::async(std::launch::async, [&] {
                std::string got;
                return ch.read(4, &got, COMM_TIMEOUT_INFINITE);
            });
            // The reader may not be blocked yet; the abort must hold for it either way.
            if (by_control)
                EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_ABORT, 0, nullptr), 0);
            else
                EXPECT_EQ(comm_device_abort(&ch.dev), 0);
            ASSERT_EQ(reader.wait_for(10s), std::future_status::ready) << path;
            int rc = reader.get();
            // abort: the transport's 1226 seen while closing; control 1: the channel is aborted.
            if (by_control)
                EXPECT_TRUE(rc == 1117 || rc == 1226) << path << " " << rc;
            else
                EXPECT_EQ(rc, SYS_E_CLOSING) << path;

            // The next open starts afresh.
            EXPECT_EQ(comm_device_close(&ch.dev), 0);
            ASSERT_EQ(comm_device_open(&ch.dev, path.c_str(), 0), 0) << path;
            ASSERT_EQ(ch.write("ping"), 0);
            std::string got;
            EXPECT_EQ(ch.read(4, &got), 0) << path;
        }
    }
}

TEST_F(InetTest, ServerServesSeveralClientsAndShutsDown) {
    std::atomic<int> served{0};
    server_runner server("inet:tcp/127.0.0.1:0", echo_blocks, &served);
    ASSERT_TRUE(server.ok());
    std::string path = "inet:tcp/127.0.0.1:" + std::to_string(server.port());

    channel clients[3];
    for (auto &c : clients)
        ASSERT_EQ(c.open(path), 0);
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 3; i++) {
            std::string msg = "c" + std::to_string(i) + "r" + std::to_string(round);
            ASSERT_EQ(clients[i].write(msg), 0);
            std::string got;
            ASSERT_EQ(clients[i].read(4, &got), 0);
            EXPECT_EQ(got, msg);
        }
    }
    EXPECT_EQ(served.load(), 3);
    // Each client's own address as the server saw it is the client's local one.
    EXPECT_EQ(clients[0].text(COMM_CTL_LOCAL_HOST_PORT).rfind("127.0.0.1:", 0), 0u);

    EXPECT_EQ(server.stop(), 0);
    // The server closed the connections: the clients see the end.
    for (auto &c : clients) {
        std::string got;
        int rc = c.read(4, &got);
        EXPECT_TRUE(rc == 1226 || rc == 995) << rc;
    }
}

TEST_F(InetTest, ServerShutdownBeforeAnyClientEndsTheLoop) {
    std::atomic<int> served{0};
    server_runner server("inet:tcp/:0", echo_blocks, &served);
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(served.load(), 0);
}

TEST_F(InetTest, UdpClientReadsOneDatagramAtATime) {
    vqx_test::udp_echo_server echo;
    ASSERT_TRUE(echo.ok());
    channel ch;
    ASSERT_EQ(ch.open("inet:udp/127.0.0.1/" + std::to_string(echo.port())), 0);

    ASSERT_EQ(ch.write("abcd"), 0);
    std::string got;
    EXPECT_EQ(ch.read(2, &got), 0);
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(ch.read(2, &got), 0);
    EXPECT_EQ(got, "cd");

    ASSERT_EQ(ch.write("wxyz"), 0);
    EXPECT_EQ(ch.read(10, &got), 1460);
    EXPECT_EQ(got, "wxyz");

    // The rest of a datagram is dropped by flush; the next read takes a new one.
    ASSERT_EQ(ch.write("1234"), 0);
    EXPECT_EQ(ch.read(1, &got), 0);
    EXPECT_EQ(comm_device_flush(&ch.dev), 0);
    ASSERT_EQ(ch.write("5678"), 0);
    EXPECT_EQ(ch.read(4, &got), 0);
    EXPECT_EQ(got, "5678");

    EXPECT_EQ(ch.read(0, &got), 0);
    uint32_t sends = 0;
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_SEND_COUNT, sizeof sends, &sends), 0);
    EXPECT_EQ(sends, 4u);
}

// UDP server handler: answers each datagram to its sender, through the address record.
int udp_answer(comm_device_t *dev, void *user) {
    auto *count = static_cast<std::atomic<int> *>(user);
    for (;;) {
        sock_addr_t from;
        memset(&from, 0, sizeof from);
        comm_param param = {COMM_PARAM_ADDRESS, &from};
        char buf[64];
        uint32_t n = sizeof buf;
        int rc = comm_device_read_ex(dev, &n, buf, COMM_TIMEOUT_INFINITE, &param);
        if (rc != 0 && rc != 1460) return rc;
        if (from.length == 0) return 87;
        std::string reply = "re:" + std::string(buf, n);
        uint32_t m = static_cast<uint32_t>(reply.size());
        rc = comm_device_write_ex(dev, &m, reply.data(), 5000, &param);
        if (rc) return rc;
        (*count)++;
    }
}

TEST_F(InetTest, UdpServerAnswersEachSenderThroughAddressRecord) {
    std::atomic<int> answered{0};
    server_runner server("inet:udp/127.0.0.1:0", udp_answer, &answered);
    ASSERT_TRUE(server.ok());
    std::string path = "inet:udp/127.0.0.1:" + std::to_string(server.port());

    channel a, b;
    ASSERT_EQ(a.open(path), 0);
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(a.write("from-a"), 0);
    ASSERT_EQ(b.write("from-b"), 0);
    std::string got;
    EXPECT_EQ(a.read(64, &got), 1460);
    EXPECT_EQ(got, "re:from-a");
    EXPECT_EQ(b.read(64, &got), 1460);
    EXPECT_EQ(got, "re:from-b");

    // A client channel leaves the parameter untouched: its peer is the connected one.
    ASSERT_EQ(a.write("again"), 0);
    sock_addr_t rec;
    memset(&rec, 0, sizeof rec);
    comm_param param = {COMM_PARAM_ADDRESS, &rec};
    EXPECT_EQ(a.read(64, &got, 5000, &param), 1460);
    EXPECT_EQ(rec.length, 0u);

    // The handler's end (closing) ends the run with 0.
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(InetTest, ControlCodesOfAConnection) {
    vqx_test::tcp_echo_server echo;
    ASSERT_TRUE(echo.ok());
    std::string port = std::to_string(echo.port());
    channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + port), 0);

    EXPECT_EQ(ch.text(COMM_CTL_LOCAL_ADDRESS), "127.0.0.1");
    EXPECT_EQ(ch.text(COMM_CTL_REMOTE_ADDRESS), "127.0.0.1");
    EXPECT_EQ(ch.text(COMM_CTL_REMOTE_HOST_PORT), "127.0.0.1:" + port);
    std::string local = ch.text(COMM_CTL_LOCAL_HOST_PORT);

    sock_addr_t rec;
    ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_REMOTE_ADDRESS_RECORD, sizeof rec, &rec), 0);
    EXPECT_EQ(rec.length, sizeof(sockaddr_in));
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in *>(&rec.addr)->sin_port), echo.port());
    ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_LOCAL_ADDRESS_RECORD, sizeof rec, &rec), 0);
    EXPECT_EQ("127.0.0.1:" +
                  std::to_string(ntohs(reinterpret_cast<sockaddr_in *>(&rec.addr)->sin_port)),
              local);
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_LOCAL_ADDRESS_RECORD, 135, &rec), 87);
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_REMOTE_ADDRESS_RECORD, 137, &rec), 87);

    // Options reach the socket.
    int fd = ch.socket_fd();
    ASSERT_GE(fd, 0);
    auto int_option = [fd](int level, int name) {
        int v = -1;
        socklen_t len = sizeof v;
        getsockopt(fd, level, name, &v, &len);
        return v;
    };
    uint8_t on = 1, off = 0;
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_KEEPALIVE, 1, &on), 0);
    EXPECT_EQ(int_option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_KEEPALIVE, 1, &off), 0);
    EXPECT_EQ(int_option(SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_NODELAY, 1, &on), 0);
    EXPECT_NE(int_option(IPPROTO_TCP, TCP_NODELAY), 0);
    uint16_t linger_on = 1;
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_LINGER, 2, &linger_on), 0);
    linger l{};
    socklen_t len = sizeof l;
    getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len);
    EXPECT_EQ(l.l_onoff, 1);
    EXPECT_EQ(l.l_linger, 0);
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_REUSE_ADDRESS, 1, &on), 0);

    uint32_t sends = 0;
    ASSERT_EQ(ch.write("abcd"), 0);
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_SEND_COUNT, sizeof sends, &sends), 0);
    EXPECT_EQ(sends, 1u);

    // Codes the transport does not use are accepted; TLS context codes need the row.
    EXPECT_EQ(comm_device_control(&ch.dev, 999, 0, nullptr), 0);
    tls_context_record_t ctx_rec{};
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_TLS_CONTEXT_NEW, sizeof ctx_rec, &ctx_rec), 87);
    SSL_CTX *none = nullptr;
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_TLS_CONTEXT_FREE, sizeof none, &none), 87);
    tls_start_record_t start{};
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_TLS_START, sizeof start - 1, &start), 87);
    EXPECT_EQ(comm_transport_inet.control(nullptr, COMM_CTL_TLS_START, sizeof start, &start), 87);
    EXPECT_EQ(comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_FREE, sizeof none, &none),
              87);

    // 209: the caller takes the socket over; closing the channel leaves it open.
    EXPECT_EQ(comm_device_control(&ch.dev, COMM_CTL_FORGET_SOCKET, 0, nullptr), 0);
    EXPECT_EQ(comm_device_close(&ch.dev), 0);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    close(fd);
}

TEST_F(InetTest, ServerOnAllAddressesAcceptsLoopback) {
    std::atomic<int> served{0};
    server_runner server("inet:tcp//0", echo_blocks, &served);
    ASSERT_TRUE(server.ok());
    channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1/" + std::to_string(server.port())), 0);
    ASSERT_EQ(ch.write("abcd"), 0);
    std::string got;
    EXPECT_EQ(ch.read(4, &got), 0);
    EXPECT_EQ(server.stop(), 0);
}

} // namespace
