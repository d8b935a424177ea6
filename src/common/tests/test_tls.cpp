/*
 * Runs TLS over inet channels against the openssl program as server and as client, and against a
 * plain echo server. The fixture registers the inet transport and makes an SSL context through the
 * transport's control call. A channel then connects, starts TLS through device control and moves
 * text both ways. The server test turns this round: a device server runs on another thread, and
 * its handler starts TLS on the accepted connection. The context has to exist before TLS starts
 * and is freed before the library is cleaned up.
 */
#include "common/comm/inet.h"
#include "common/comm/tls.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "channels.h"
#include "peers.h"

namespace {

using namespace std::chrono_literals;

// One certificate for the whole program: making an RSA key takes a moment.
vqx_test::test_certificate *g_cert = nullptr;

class TlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Made only once and only when the openssl program is there. Otherwise the pointer stays
        // null and SetUp skips each test.
        if (!g_cert && vqx_test::openssl_available()) g_cert = new vqx_test::test_certificate();
    }
    static void TearDownTestSuite() {
        delete g_cert;
        g_cert = nullptr;
    }
    void SetUp() override {
        if (!g_cert || !g_cert->ok()) GTEST_SKIP() << "the openssl program is not available";
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(inet_path_kind("tcp/", nullptr), INET_KIND_TCP);
        ASSERT_EQ(comm_device_register_transport(&comm_transport_inet), 0);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp or a failed test, when ctx_ may still be null.
        if (ctx_) {
            comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_FREE, sizeof ctx_, &ctx_);
            ctx_ = nullptr;
        }
        comm_device_library_cleanup();
    }
    // Makes the TLS context through the row, as an access point does.
    int make_context(const char *cert, const char *key, const char *trusted) {
        tls_context_record_t rec = {cert, key, trusted, nullptr};
        int rc = comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_NEW, sizeof rec, &rec);
        // Copied even when the call fails, so a test can check that a failure leaves no context.
        // Any earlier pointer is overwritten, so a test should succeed here only once.
        ctx_ = rec.context;
        return rc;
    }
    SSL_CTX *ctx_ = nullptr;
};

// A test channel with TLS added. The same device read and write calls are used before and after
// start_tls, so the session sits below them.
struct tls_channel : vqx_test::channel {
    int start_tls(SSL_CTX *ctx, bool client, tls_verify_cb_t verify = nullptr,
                  SSL **session = nullptr) {
        // The second field picks the role, 1 for client and 0 for server. The last one starts as
        // null and receives the session.
        tls_start_record_t rec = {ctx, client ? 1u : 0u, 10000, verify, nullptr};
        int rc = comm_device_control(&dev, COMM_CTL_TLS_START, sizeof rec, &rec);
        if (session) *session = rec.session;
        return rc;
    }
    int write(const std::string &data) {
        uint32_t n = static_cast<uint32_t>(data.size());
        return comm_device_write(&dev, &n, data.data(), 5000);
    }
    // len goes in as the room in the buffer and comes back as the bytes read, so a short read
    // gives a shorter string and fails the caller's comparison.
    int read(size_t n, std::string *out) {
        std::string buf(n, '\0');
        uint32_t len = static_cast<uint32_t>(n);
        int rc = comm_device_read(&dev, &len, buf.data(), 10000);
        out->assign(buf.data(), len);
        return rc;
    }
};

// Returning 0 tells OpenSSL to refuse the certificate, whatever its own check found.
int reject_all(int, X509_STORE_CTX *) {
    return 0;
}

TEST_F(TlsTest, ClientTls13AgainstOpensslServerBothWays) {
    vqx_test::openssl_server server(*g_cert, {"-tls1_3"});
    ASSERT_TRUE(server.ok()) << server.process().output();
    ASSERT_EQ(make_context(nullptr, nullptr, nullptr), 0);

    tls_channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(server.port())), 0);
    SSL *session = nullptr;
    // No verification callback: the self-signed certificate is accepted.
    ASSERT_EQ(ch.start_tls(ctx_, true, nullptr, &session), 0);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(SSL_version(session), TLS1_3_VERSION);

    ASSERT_EQ(ch.write("hello from the channel\n"), 0);
    EXPECT_TRUE(server.process().wait_for_output("hello from the channel\n", 10000))
        << server.process().output();

    ASSERT_TRUE(server.process().write("hello from s_server\n"));
    std::string got;
    // The count matches the line exactly: "hello from s_server" is 19 characters and the newline
    // makes 20.
    EXPECT_EQ(ch.read(20, &got), 0);
    EXPECT_EQ(got, "hello from s_server\n");

    // Flush drops what has arrived through the TLS layer and leaves the session usable.
    ASSERT_TRUE(server.process().write("stale bytes to drop\n"));
    int32_t fd = -1;
    ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_GET_SOCKET, sizeof fd, &fd), 0);
    pollfd p = {fd, POLLIN, 0};
    // Waits on the raw socket until the stale bytes are really there. Without this the flush could
    // run too early, and they would turn up in the next read.
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    EXPECT_EQ(comm_device_flush(&ch.dev), 0);
    ASSERT_TRUE(server.process().write("after the flush\n"));
    EXPECT_EQ(ch.read(16, &got), 0);
    EXPECT_EQ(got, "after the flush\n");

    // A header and its data go to the session in one write.
    uint32_t before = 0, after = 0, sent = 0;
    ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_SEND_COUNT, sizeof before, &before), 0);
    const comm_piece_t pieces[] = {{"gathered ", 9}, {"pieces\n", 7}};
    ASSERT_EQ(comm_device_write_gather(&ch.dev, pieces, 2, &sent, 5000), 0);
    EXPECT_EQ(sent, 16u);
    ASSERT_EQ(comm_device_control(&ch.dev, COMM_CTL_SEND_COUNT, sizeof after, &after), 0);
    // The counter moves by one for both pieces (9 + 7 = 16 bytes); sending them separately would
    // move it by two.
    EXPECT_EQ(after - before, 1u);
    EXPECT_TRUE(server.process().wait_for_output("gathered pieces\n", 10000))
        << server.process().output();

    // A second start on the same connection is refused.
    EXPECT_EQ(ch.start_tls(ctx_, true), 87);
}

TEST_F(TlsTest, ClientVerificationCallbackDecides) {
    vqx_test::openssl_server server(*g_cert);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(make_context(nullptr, nullptr, nullptr), 0);
    tls_channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(server.port())), 0);
    // The same kind of context is accepted without a callback in the test above, so the callback
    // alone causes this failure.
    EXPECT_EQ(ch.start_tls(ctx_, true, reject_all), TLS_E_FAILURE);
}

TEST_F(TlsTest, ClientTrustingTheCertificateVerifiesIt) {
    vqx_test::openssl_server server(*g_cert);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(make_context(nullptr, nullptr, g_cert->cert().c_str()), 0);
    tls_channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(server.port())), 0);
    SSL *session = nullptr;
    // The callback passes OpenSSL's own verdict on, so the handshake succeeds only because the
    // self-signed certificate is in the trusted file.
    ASSERT_EQ(ch.start_tls(
                  ctx_, true, [](int ok, X509_STORE_CTX *) { return ok; }, &session),
              0);
    EXPECT_EQ(SSL_get_verify_result(session), X509_V_OK);
}

TEST_F(TlsTest, HandshakeWithAPlainPeerFails) {
    // An echo server answers the hello with the hello: not a TLS server.
    vqx_test::tcp_echo_server echo;
    ASSERT_TRUE(echo.ok());
    ASSERT_EQ(make_context(nullptr, nullptr, nullptr), 0);
    tls_channel ch;
    ASSERT_EQ(ch.open("inet:tcp/127.0.0.1:" + std::to_string(echo.port())), 0);
    EXPECT_EQ(ch.start_tls(ctx_, true), TLS_E_FAILURE);
}

TEST_F(TlsTest, ContextFailures) {
    vqx_test::test_certificate other;
    ASSERT_TRUE(other.ok());
    const std::string missing = (g_cert->dir() / "missing.pem").string();
    struct row {
        const char *what;
        std::string cert, key, trusted;
    } rows[] = {
        {"missing certificate", missing, g_cert->key(), ""},
        {"missing key", g_cert->cert(), missing, ""},
        {"key of another certificate", g_cert->cert(), other.key(), ""},
        {"key file given as certificate", g_cert->key(), g_cert->key(), ""},
        {"missing trusted file", "", "", missing},
    };
    for (const auto &r : rows) {
        // An empty string stands for a path that is not given and becomes null. The returned
        // pointers refer to the strings in rows, which outlive the call.
        auto opt = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
        EXPECT_EQ(make_context(opt(r.cert), opt(r.key), opt(r.trusted)), TLS_E_FAILURE) << r.what;
        EXPECT_EQ(ctx_, nullptr) << r.what;
    }
    // The matching pair must load after the five failures, which shows that the files themselves
    // are good and that a failed attempt does not block a later one.
    EXPECT_EQ(make_context(g_cert->cert().c_str(), g_cert->key().c_str(), nullptr), 0);
    EXPECT_NE(ctx_, nullptr);
}

// Shared by the handler on the server's side and the test thread, hence the atomics. A result of
// -1 means that no handler has got as far as a handshake.
struct tls_echo_state {
    SSL_CTX *ctx;
    std::atomic<int> handshakes{0};
    std::atomic<int> result{-1};
};

// Server side: TLS on the accepted connection, then one line in, one line out.
int tls_line_handler(comm_device_t *client, void *user) {
    auto *state = static_cast<tls_echo_state *>(user);
    tls_start_record_t rec = {state->ctx, 0, 10000, nullptr, nullptr};
    int rc = comm_device_control(client, COMM_CTL_TLS_START, sizeof rec, &rec);
    state->result = rc;
    if (rc) return rc;
    state->handshakes++;
    // Exactly the length of "ping from client" plus its newline, 16 + 1, so the read is complete
    // once the whole line is in.
    char buf[17];
    uint32_t n = sizeof buf;
    rc = comm_device_read(client, &n, buf, 10000);
    if (rc) return rc;
    std::string reply = "pong:" + std::string(buf, n);
    n = static_cast<uint32_t>(reply.size());
    rc = comm_device_write(client, &n, reply.data(), 5000);
    state->result = rc;
    // Wait for the peer to hang up (or the server to stop).
    n = 1;
    // Keeps the connection open after the reply until the client has gone. The outcome of this
    // read is ignored, and rc still holds the result of the write.
    comm_device_read(client, &n, buf, COMM_TIMEOUT_INFINITE);
    return rc;
}

TEST_F(TlsTest, ServerSideAgainstOpensslClient) {
    ASSERT_EQ(make_context(g_cert->cert().c_str(), g_cert->key().c_str(), nullptr), 0);
    tls_echo_state state;
    state.ctx = ctx_;

    comm_device_t server;
    comm_device_init(&server);
    // Port 0 lets the system choose a free port, which is read back below once the server is
    // ready.
    const char *path = "inet:tcp/127.0.0.1:0";
    ASSERT_EQ(comm_device_create(&server, path), 0);
    // The run call blocks while it serves, so it gets its own thread and its return value comes
    // back through the future.
    auto run = std::async(std::launch::async, [&] {
        return comm_device_server_run(&server, path, tls_line_handler, &state);
    });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Ends when the server is ready, when 10 seconds have passed, or when the run call has already
    // returned. The 1 ms wait on the future is also the pause between checks.
    while (!comm_device_server_is_ready(&server) && std::chrono::steady_clock::now() < deadline &&
           run.wait_for(1ms) == std::future_status::timeout) {
    }
    sock_addr_t local;
    ASSERT_EQ(comm_device_control(&server, COMM_CTL_LOCAL_ADDRESS_RECORD, sizeof local, &local), 0);
    uint16_t port = ntohs(reinterpret_cast<sockaddr_in *>(&local.addr)->sin_port);

    {
        // The inner scope ends the client before the server is shut down.
        vqx_test::openssl_client client(port, {"-tls1_3"});
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(client.process().write("ping from client\n"));
        EXPECT_TRUE(client.process().wait_for_output("pong:ping from client\n", 15000))
            << client.process().output();
        EXPECT_EQ(state.handshakes.load(), 1);
        // 0 is stored after the handshake and again after a good write, so this holds even if the
        // handler has not yet noted the write.
        EXPECT_EQ(state.result.load(), 0);
    }

    comm_device_server_shutdown(&server);
    // A bounded wait before get(), so a server that does not stop is reported here as a failure.
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    // Closed and destroyed only after the run call has returned, because the other thread uses the
    // device until then.
    comm_device_server_close(&server);
    comm_device_destroy(&server);
}

} // namespace
