// The client library against a hostile server (tests/support/hostile_server.h): whatever the
// server does with an answer, a call ends within its deadline with a clear error, the failed
// connection gets no further request (no logout either), the call is repeated once on a new
// connection, and the memory taken stays bounded. The channel's time-out is set short by the
// test, so nothing waits for long.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "common/comm/comm.h"
#include "hostile_server.h"
#include "vqx_test.h"

namespace {

using vqx_test::hostile_mode;
using vqx_test::hostile_script;
using vqx_test::hostile_server;

constexpr uint32_t hostile_timeout_ms = 1000;
// A request of the site's polling (site data); its answer is the one the server spoils.
constexpr uint32_t hostile_command = 9;
// Nothing the channel holds for a spoilt answer may be larger than this.
constexpr uint32_t hostile_memory_max = 2u << 20;

struct hostile_host {
    int cancel_after = -1; // answer VQXC_ANSWER_NO from this many receiving reports on
    int receiving = 0;
    vqxs_host_sink_t sink{&hostile_host::callback, this};
    static int callback(void *user, int, int code, uint32_t, const void *) {
        auto *h = static_cast<hostile_host *>(user);
        if (code != VQXC_REPORT_RECEIVING) return 0;
        ++h->receiving;
        return h->cancel_after >= 0 && h->receiving > h->cancel_after ? VQXC_ANSWER_NO : 0;
    }
};

class ClientHostileServer : public ::testing::Test {
  protected:
    void SetUp() override { vqxc_server_init(&ch_, nullptr); }
    void TearDown() override {
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
    int open(const hostile_server &server) {
        vqxc_server_init(&ch_, nullptr);
        ch_.timeout_ms = hostile_timeout_ms;
        int rc = vqxc_server_create_remote(&ch_, nullptr, server.path().c_str(), "ola", "x",
                                           keys_.path().c_str(), "Zaklad");
        ch_.restart_wait_ms = 0;
        return rc;
    }
    static hostile_script script(hostile_mode mode, uint32_t command = hostile_command) {
        hostile_script s;
        s.mode = mode;
        s.command = command;
        s.login_command = VQXC_CMD_LOGIN;
        s.logout_command = VQXC_CMD_END_SESSION;
        return s;
    }
    static double seconds_since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    vqxc_server_t ch_;
    vqx_test::temp_dir keys_{"vqxc-hostile-"};
};

// A spoilt answer to a call: the call and its one repeat on a new connection each end at their
// deadline (or sooner), the error says what went wrong, and the dead connection gets nothing
// more, neither a logout nor the next call.
TEST_F(ClientHostileServer, ASpoiltAnswerEndsTheCallInTimeWithOneReconnect) {
    struct hostile_case {
        const char *name;
        hostile_mode mode;
        uint32_t interval_ms;
        uint32_t declared_size;
        int rc;
        int system; // -1: any
    };
    const hostile_case cases[] = {
        {"trickled answer", hostile_mode::trickle, 10, 0, VQXC_E_IO, COMM_E_TIMEOUT},
        {"paced intermediate packets", hostile_mode::intermediate_flood, 5, 0, VQXC_E_IO,
         COMM_E_TIMEOUT},
        {"intermediate packets without end", hostile_mode::intermediate_flood, 0, 0,
         VQXC_E_INVALID_DATA, 0},
        {"silent after the request", hostile_mode::silent_after_request, 0, 0, VQXC_E_IO,
         COMM_E_TIMEOUT},
        {"closed in the middle of the answer", hostile_mode::close_mid_answer, 0, 0, VQXC_E_IO, -1},
        {"declared 2 GiB", hostile_mode::oversize_answer, 10, 2u << 30, VQXC_E_MEMORY, 0},
        {"declared above the cap", hostile_mode::oversize_answer, 10, VQXC_REPLY_MAX + 1,
         VQXC_E_MEMORY, 0},
        {"declared within the cap, trickled", hostile_mode::oversize_answer, 10, VQXC_REPLY_MAX - 1,
         VQXC_E_IO, COMM_E_TIMEOUT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_script s = script(c.mode);
        s.interval_ms = c.interval_ms;
        if (c.declared_size != 0) s.declared_size = c.declared_size;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(open(server), 0);

        pbuf_t reply;
        pbuf_init(&reply);
        hostile_host host;
        auto start = std::chrono::steady_clock::now();
        int rc = vqxc_server_call(&ch_, &host.sink, hostile_command, nullptr, &reply,
                                  VQXC_PRIORITY_FOREGROUND);
        double took = seconds_since(start);
        int system = 0;
        vqxc_error_get(nullptr, &system, nullptr);
        EXPECT_EQ(rc, c.rc);
        if (c.system >= 0) {
            EXPECT_EQ(system, c.system);
        }
        // Two exchanges (the call and its repeat), each with its own deadline.
        EXPECT_LT(took, 2 * hostile_timeout_ms / 1000.0 + 1.0);
        EXPECT_EQ(server.connections(), 2);
        EXPECT_EQ(server.targets(), 2);
        EXPECT_EQ(ch_.repeats, 1u);
        EXPECT_LE(reply.capacity, hostile_memory_max);
        EXPECT_EQ(server.logouts(), 0);
        EXPECT_EQ(server.late_bytes(), 0);

        // The connection is taken as dead: the next call sends nothing.
        uint32_t sent = ch_.bytes_sent.load();
        EXPECT_NE(ch_.last_failure.load(), 0);
        EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_FOREGROUND),
                  c.rc);
        EXPECT_EQ(ch_.bytes_sent.load(), sent);
        pbuf_free(&reply);
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
}

// A server that spoils the "id" answer: the opening ends within its deadline with its error,
// and the channel is left closed.
TEST_F(ClientHostileServer, ASpoiltIdentityEndsTheOpeningInTime) {
    const struct {
        const char *name;
        hostile_mode mode;
    } cases[] = {
        {"silent after id", hostile_mode::silent_after_id},
        {"trickled id answer", hostile_mode::trickle},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_script s = script(c.mode, vqx_test::hostile_id_answer);
        s.interval_ms = 20;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        auto start = std::chrono::steady_clock::now();
        int rc = open(server);
        double took = seconds_since(start);
        int system = 0;
        vqxc_error_get(nullptr, &system, nullptr);
        EXPECT_EQ(rc, VQXC_E_IO);
        EXPECT_EQ(system, COMM_E_TIMEOUT);
        EXPECT_LT(took, hostile_timeout_ms / 1000.0 + 1.0);
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.targets(), 1);
        EXPECT_EQ(server.late_bytes(), 0);
        EXPECT_EQ(ch_.open.load(), 0);
        EXPECT_EQ(ch_.device_created, 0);
    }
}

// The host's cancel is looked at while the answer is awaited: a long time-out does not hold the
// call, the abandoned connection gets nothing more, and the next call opens a new one first.
TEST_F(ClientHostileServer, TheHostCancelsWhileTheAnswerIsAwaited) {
    const struct {
        const char *name;
        hostile_mode mode;
    } cases[] = {
        {"silent after the request", hostile_mode::silent_after_request},
        {"trickled answer", hostile_mode::trickle},
        {"paced intermediate packets", hostile_mode::intermediate_flood},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_server server(script(c.mode));
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(open(server), 0);
        ch_.timeout_ms = 60000;
        pbuf_t reply;
        pbuf_init(&reply);
        hostile_host host;
        host.cancel_after = 1; // the report right after sending is not a wait yet
        auto start = std::chrono::steady_clock::now();
        int rc = vqxc_server_call(&ch_, &host.sink, hostile_command, nullptr, &reply,
                                  VQXC_PRIORITY_FOREGROUND);
        double took = seconds_since(start);
        EXPECT_EQ(rc, VQXC_E_CANCELLED);
        EXPECT_LT(took, 2.0);
        EXPECT_EQ(ch_.repeats, 0u);
        EXPECT_EQ(server.connections(), 1);

        // Another request goes over a new connection, and is answered.
        ch_.timeout_ms = hostile_timeout_ms;
        EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_FOREGROUND),
                  0);
        EXPECT_EQ(server.connections(), 2);
        EXPECT_EQ(server.late_bytes(), 0);
        EXPECT_EQ(server.logouts(), 0);
        EXPECT_EQ(ch_.last_failure.load(), 0);
        pbuf_free(&reply);
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
}

} // namespace

namespace {

// While the site keeps the channel quiet about failures (the edit lease is taken) a timed-out
// call is returned at once without its repeat; the dead connection still gets nothing more, and
// the next call opens a new one first.
TEST_F(ClientHostileServer, AQuietFailureLeavesTheRepeatToTheNextCall) {
    hostile_server server(script(hostile_mode::silent_after_request));
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(open(server), 0);
    ch_.quiet_failures = 1;
    pbuf_t reply;
    pbuf_init(&reply);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        vqxc_server_call(&ch_, nullptr, hostile_command, nullptr, &reply, VQXC_PRIORITY_FOREGROUND),
        VQXC_E_IO);
    EXPECT_LT(seconds_since(start), hostile_timeout_ms / 1000.0 + 1.0);
    EXPECT_EQ(ch_.repeats, 0u);
    EXPECT_EQ(server.connections(), 1);

    EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.late_bytes(), 0);
    EXPECT_EQ(server.logouts(), 0);
    pbuf_free(&reply);
}

} // namespace

namespace {

// Waits (bounded) until the server has seen what the case waits for.
bool wait_until(const std::function<bool()> &condition) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (condition()) return true;
        std::this_thread::yield();
    }
    return false;
}

// The stop shuts the connection of a call (or of an opening) that waits on the server down: the
// call returns at once with its error, is neither repeated nor followed by a logout, and the
// channel sends nothing more; a channel made afterwards works as usual.
TEST_F(ClientHostileServer, TheStopEndsACallThatWaitsOnTheServerAtOnce) {
    const struct {
        const char *name;
        hostile_mode mode;
        uint32_t command; // hostile_id_answer: the opening waits
        bool handshake;   // the stop comes once the client has begun its TLS handshake
        int rc;
    } cases[] = {
        {"silent after the request", hostile_mode::silent_after_request, hostile_command, false,
         VQXC_E_IO},
        {"trickled answer", hostile_mode::trickle, hostile_command, false, VQXC_E_IO},
        {"paced intermediate packets", hostile_mode::intermediate_flood, hostile_command, false,
         VQXC_E_IO},
        {"silent after id", hostile_mode::silent_after_id, vqx_test::hostile_id_answer, false,
         VQXC_E_IO},
        // The handshake asks nobody while it waits: only the stop ends it before its time-out.
        {"silent in the TLS handshake", hostile_mode::silent_tls_handshake,
         vqx_test::hostile_id_answer, true, VQXC_E_TLS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_script s = script(c.mode, c.command);
        s.interval_ms = 20;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        const bool opening = c.command == vqx_test::hostile_id_answer;
        if (!opening) {
            ASSERT_EQ(open(server), 0);
            ch_.timeout_ms = 60000;
        }
        pbuf_t reply;
        pbuf_init(&reply);
        int rc = 0, system = 0;
        std::thread caller([&] {
            if (opening) {
                vqxc_server_init(&ch_, nullptr);
                ch_.timeout_ms = 60000;
                rc = vqxc_server_create_remote(&ch_, nullptr, server.path().c_str(), "ola", "x",
                                               keys_.path().c_str(), "Zaklad");
            } else {
                rc = vqxc_server_call(&ch_, nullptr, hostile_command, nullptr, &reply,
                                      VQXC_PRIORITY_FOREGROUND);
            }
            vqxc_error_get(nullptr, &system, nullptr);
        });
        // The stop comes once the server holds the answer back (and the caller waits on it);
        // the client's first handshake bytes reach a server that only counts them.
        EXPECT_TRUE(wait_until(
            [&] { return server.targets() > 0 && (!c.handshake || server.late_bytes() > 0); }));
        auto start = std::chrono::steady_clock::now();
        vqxc_server_abort_all();
        caller.join();
        EXPECT_LT(seconds_since(start), 1.0);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(system, SYS_E_CLOSING);
        EXPECT_EQ(ch_.repeats, 0u);
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.logouts(), 0);
        if (!c.handshake) {
            EXPECT_EQ(server.late_bytes(), 0);
        }
        if (!opening) {
            uint32_t sent = ch_.bytes_sent.load();
            start = std::chrono::steady_clock::now();
            EXPECT_NE(
                vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);
            EXPECT_LT(seconds_since(start), 1.0);
            EXPECT_EQ(ch_.bytes_sent.load(), sent);
            EXPECT_EQ(server.connections(), 1);
        } else {
            EXPECT_EQ(ch_.device_created, 0);
        }
        pbuf_free(&reply);
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }

    // Made again after the stop, a channel opens and is answered.
    hostile_server server(script(hostile_mode::silent_after_request));
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(open(server), 0);
    pbuf_t reply;
    pbuf_init(&reply);
    EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);
    pbuf_free(&reply);
}

// A relay that takes the connection and never greets: the relay's answer is awaited within
// the channel's time-out, the host's cancel ends the wait, and so does the stop.
TEST_F(ClientHostileServer, ASilentRelayHoldsTheOpeningNoLongerThanItsDeadline) {
    const struct {
        const char *name;
        uint32_t timeout_ms;
        int cancel_after; // -1: the host never cancels
        bool stop;
        int rc;
        int system;
        double limit_s; // from the start (the stop: from the stop)
    } cases[] = {
        {"the deadline", hostile_timeout_ms, -1, false, VQXC_E_RELAY_NOT_FOUND, COMM_E_TIMEOUT,
         hostile_timeout_ms / 1000.0 + 1.0},
        {"the host's cancel", 60000, 0, false, VQXC_E_CANCELLED, 0, 2.0},
        {"the stop", 60000, -1, true, VQXC_E_RELAY_COMM, SYS_E_CLOSING, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The hostile server waits for a first line before it says anything: a silent relay.
        hostile_server relay(script(hostile_mode::silent_after_id, vqx_test::hostile_id_answer));
        ASSERT_TRUE(relay.ok());
        const uint32_t saved_port = vqxc_relay_port;
        vqxc_relay_port = relay.port();
        hostile_host host;
        host.cancel_after = c.cancel_after;
        vqxc_server_init(&ch_, nullptr);
        ch_.timeout_ms = c.timeout_ms;
        int rc = 0, system = 0;
        auto start = std::chrono::steady_clock::now();
        std::thread caller([&] {
            rc = vqxc_server_create_remote(&ch_, &host.sink, "proxy:127.0.0.1/srv/pw", "ola", "x",
                                           keys_.path().c_str(), "Zaklad");
            vqxc_error_get(nullptr, &system, nullptr);
        });
        if (c.stop) {
            EXPECT_TRUE(wait_until([&] { return relay.connections() > 0; }));
            start = std::chrono::steady_clock::now();
            vqxc_server_abort_all();
        }
        caller.join();
        vqxc_relay_port = saved_port;
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(system, c.system);
        EXPECT_LT(seconds_since(start), c.limit_s);
        EXPECT_EQ(relay.connections(), 1);
        EXPECT_EQ(ch_.open.load(), 0);
    }
}

} // namespace
