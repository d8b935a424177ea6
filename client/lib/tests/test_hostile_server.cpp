// The client library against a hostile server (tests/support/hostile_server.h): whatever the
// server does with an answer, a call ends within its deadline with a clear error, the failed
// connection gets no further request (no logout either), the call is repeated once on a new
// connection, and the memory taken stays bounded. The channel's time-out is set short by the
// test, so nothing waits for long.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client/answer_bounds.h"
#include "client/commands.h"
#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "client/site_data.h"
#include "client/site_tables.h"
#include "common/comm/comm.h"
#include "hostile_server.h"
#include "site_answer.h"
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

// A well-framed answer of the wrong shape: the decoder refuses it with its error, and the
// records it reads keep what they held. When VQX_HOSTILE_CORPUS names a folder, each answer is
// also written there (<folder>/<target>/<case>) as a seed of the decoders' fuzz targets.
void hostile_corpus_write(const char *target, const std::string &name, const std::string &bytes) {
    const char *folder = std::getenv("VQX_HOSTILE_CORPUS");
    if (folder == nullptr || *folder == '\0') return;
    const std::filesystem::path dir = std::filesystem::path(folder) / target;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string hostile_bytes(const site_test::answer &a) {
    return std::string(a.b.begin(), a.b.end());
}

std::string hostile_case_name(const char *text) {
    std::string out;
    for (const char *p = text; *p != '\0'; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

TEST_F(ClientHostileServer, ALoginAnswerOfTheWrongShapeIsRefused) {
    const struct {
        const char *name;
        std::string answer;
        int rc;
        uint8_t rights; // kept by the channel when the login is taken
    } cases[] = {
        {"read only", std::string(1, '\x01'), 0, 0x01},
        {"every user right", std::string(1, '\x1f'), 0, 0x1f},
        {"default administrator", std::string(1, '\xff'), 0, 0xff},
        {"refused", std::string(1, '\x00'), VQXC_E_LOGIN, 0},
        {"seven bits", std::string(1, '\x7f'), VQXC_E_INVALID_DATA, 0},
        {"an undefined bit", std::string(1, '\x21'), VQXC_E_INVALID_DATA, 0},
        {"empty", std::string(), VQXC_E_INVALID_DATA, 0},
        {"two bytes", std::string("\x01\x00", 2), VQXC_E_INVALID_DATA, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_corpus_write("login_answer", hostile_case_name(c.name), c.answer);
        hostile_script s = script(hostile_mode::spoilt_answer, VQXC_CMD_LOGIN);
        s.answer = c.answer;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(open(server), c.rc);
        EXPECT_LT(seconds_since(start), hostile_timeout_ms / 1000.0 + 1.0);
        EXPECT_EQ(server.targets(), 1);
        if (c.rc == 0) {
            EXPECT_EQ(ch_.rights, c.rights);
            EXPECT_EQ(ch_.open.load(), 1);
        } else {
            EXPECT_EQ(ch_.open.load(), 0);
        }
        if (c.rc == VQXC_E_INVALID_DATA) {
            const char *text = nullptr;
            vqxc_error_get(nullptr, nullptr, &text);
            // An answer longer than a login answer is refused on its header already.
            EXPECT_THAT(text, ::testing::AnyOf(::testing::HasSubstr("invalid server answer"),
                                               ::testing::HasSubstr("carries at most")));
        }
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
}

// The site data and the variables over a server whose answer has the wrong length.
class ClientHostileAnswers : public ClientHostileServer {
  protected:
    void SetUp() override {
        ClientHostileServer::SetUp();
        ASSERT_EQ(vqxc_site_data_create(&d_), 0);
        ASSERT_EQ(vqxc_site_tables_create(&t_), 0);
    }
    void TearDown() override {
        vqxc_site_tables_destroy(&t_);
        vqxc_site_data_destroy(&d_);
        ClientHostileServer::TearDown();
    }
    vqxc_site_data_t d_;
    vqxc_site_tables_t t_;
};

// Revision 4: one variable "t1" of one byte without group, then its value.
site_test::answer hostile_variables() {
    site_test::answer a;
    a.u32(4).u32(0).u32(0).u32(1);
    a.str("t1").str("b1").u16(0).u32(0).u32(0);
    a.u8(1).u8(0).u8(42).u32(1700000000).u8(0);
    return a;
}

TEST_F(ClientHostileAnswers, SiteDataOfTheWrongLengthIsRefused) {
    const struct {
        const char *name;
        std::string answer;
        int rc;
        uint8_t status; // the record's status after the answer
    } cases[] = {
        {"update progress", std::string(1, '\x05'), 0, 5},
        {"update progress with 5000 bytes", std::string(1, '\x05') + std::string(5000, 'd'),
         VQXC_E_INVALID_DATA, 0},
        {"update progress with one byte", std::string("\x7f\x00", 2), VQXC_E_INVALID_DATA, 0},
        {"shutting down", std::string(1, '\xfe'), VQXC_E_SHUTDOWN, 0},
        {"shutting down with bytes", std::string("\xfe\x01\x02", 3), VQXC_E_INVALID_DATA, 0},
        {"full data cut after its state", std::string(1, '\xff'), VQXC_E_INVALID_DATA, 0xff},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fuzz target's first byte chooses the reader: even for the site data.
        hostile_corpus_write("site_data", "hostile_site_" + hostile_case_name(c.name),
                             std::string(1, '\0') + c.answer);
        d_.status = 0;
        hostile_script s = script(hostile_mode::spoilt_answer, VQXC_CMD_SITE_DATA);
        s.answer = c.answer;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(open(server), 0);
        EXPECT_EQ(vqxc_site_get_data(&d_, &t_, &ch_, nullptr), c.rc);
        EXPECT_EQ(d_.status, c.status);
        EXPECT_EQ(server.targets(), 1);
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
}

TEST_F(ClientHostileAnswers, VariablesWithTrailingBytesAreRefused) {
    const std::string whole = hostile_bytes(hostile_variables());
    const struct {
        const char *name;
        std::string answer;
        int rc;
    } cases[] = {
        {"whole", whole, 0},
        {"one byte more", whole + std::string(1, '\0'), VQXC_E_INVALID_DATA},
        {"a second answer after it", whole + whole, VQXC_E_INVALID_DATA},
        {"cut in the last value", whole.substr(0, whole.size() - 1), VQXC_E_INVALID_DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_corpus_write("site_data", "hostile_vars_" + hostile_case_name(c.name),
                             std::string(1, '\1') + c.answer);
        ASSERT_EQ(vqxc_vars_lock(&t_.vars), 0);
        t_.vars.revision = 0;
        t_.vars.vars.clear();
        ASSERT_EQ(vqxc_vars_unlock(&t_.vars), 0);
        hostile_script s = script(hostile_mode::spoilt_answer, VQXC_CMD_VARIABLES);
        s.answer = c.answer;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(open(server), 0);
        EXPECT_EQ(vqxc_site_get_variables(&t_, &ch_, nullptr, "Zaklad"), c.rc);
        if (c.rc == 0) {
            ASSERT_EQ(t_.vars.vars.count("t1"), 1u);
            EXPECT_EQ(t_.vars.vars.at("t1")->value[0], 42);
        }
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
}

// The process's peak resident size so far, in bytes.
uint64_t hostile_peak_rss() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<uint64_t>(u.ru_maxrss) * 1024u;
}

// An answer that really streams what its header declares: one longer than the general cap, or
// than what its command's records can carry, is refused on the header alone, before any memory
// is taken for it or any of it is read, and the call is repeated once on a new connection. An
// answer within its command's bound is read (and then refused for its data CRC).
TEST_F(ClientHostileServer, AStreamedOversizeAnswerIsRefusedOnItsHeader) {
    const struct {
        const char *name;
        uint32_t command;
        uint32_t declared_size;
        int rc;
        const char *text; // a part of the error's text
        bool read;        // the answer is within its bound and is read
    } cases[] = {
        {"1 GiB of site data", 9, 1u << 30, VQXC_E_MEMORY, "larger than", false},
        {"site data just above the cap", 9, VQXC_REPLY_MAX + 1, VQXC_E_MEMORY, "larger than",
         false},
        {"a client count longer than its record", vqx_cmd_client_count.command, 1u << 20,
         VQXC_E_INVALID_DATA, "carries at most 2", false},
        {"an answer to a command that has none", vqx_cmd_messages_clear.command, 4096,
         VQXC_E_INVALID_DATA, "carries at most 0", false},
        {"a file chunk one byte too long", vqx_cmd_file_read.command, 4 + VQX_FILE_CHUNK_SIZE + 1,
         VQXC_E_INVALID_DATA, "carries at most", false},
        {"a whole file chunk", vqx_cmd_file_read.command, 4 + VQX_FILE_CHUNK_SIZE,
         VQXC_E_INVALID_DATA, "control sum", true},
    };
    // Far below the 1 GiB some cases declare.
    constexpr uint64_t rss_growth_max = 64u << 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_script s = script(hostile_mode::streamed_oversize_answer, c.command);
        s.declared_size = c.declared_size;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(open(server), 0);

        pbuf_t reply;
        pbuf_init(&reply);
        const uint64_t rss_before = hostile_peak_rss();
        auto start = std::chrono::steady_clock::now();
        int rc =
            vqxc_server_call(&ch_, nullptr, c.command, nullptr, &reply, VQXC_PRIORITY_FOREGROUND);
        double took = seconds_since(start);
        const uint64_t rss_after = hostile_peak_rss();
        const char *text = nullptr;
        vqxc_error_get(nullptr, nullptr, &text);
        EXPECT_EQ(rc, c.rc);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::strstr(text, c.text), nullptr) << text;
        // Neither exchange waited for its deadline.
        EXPECT_LT(took, hostile_timeout_ms / 1000.0);
        EXPECT_EQ(server.connections(), 2);
        EXPECT_EQ(server.targets(), 2);
        EXPECT_EQ(ch_.repeats, 1u);
        EXPECT_EQ(server.logouts(), 0);
        EXPECT_EQ(server.late_bytes(), 0);
        if (c.read) {
            EXPECT_GE(reply.capacity, c.declared_size);
        } else {
            EXPECT_EQ(reply.capacity, 0u) << "memory taken for a refused answer";
        }
        EXPECT_LT(rss_after - rss_before, rss_growth_max);
        pbuf_free(&reply);
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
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

// The process's resident size at its highest since the last hostile_rss_reset (since the start
// where the kernel cannot set the mark back), in bytes.
bool hostile_rss_reset() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

uint64_t hostile_rss_high() {
    std::ifstream status("/proc/self/status");
    std::string line;
    for (int i = 0; i < 200 && std::getline(status, line); ++i) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024u;
    }
    return hostile_peak_rss();
}

// Whether the file at path holds exactly `size` bytes of the streamed answer.
::testing::AssertionResult hostile_file_is_answer(const std::string &path, uint64_t size) {
    std::error_code ec;
    const uint64_t on_disk = std::filesystem::file_size(path, ec);
    if (ec || on_disk != size)
        return ::testing::AssertionFailure() << "file of " << on_disk << " bytes, not " << size;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> got(1u << 20);
    std::vector<uint8_t> want(got.size());
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(got.size(), size - done));
        if (!in.read(got.data(), static_cast<std::streamsize>(n)))
            return ::testing::AssertionFailure() << "cut at " << done;
        vqx_test::hostile_file_bytes(done, want.data(), n);
        if (std::memcmp(got.data(), want.data(), n) != 0)
            return ::testing::AssertionFailure() << "other bytes in the block at " << done;
        done += n;
    }
    return ::testing::AssertionSuccess();
}

// A file answer (the report's PDF, the diagnostic archive) goes to its file as it arrives: one
// far above the in-memory cap lands whole and exact while the process's memory grows by a
// small part of it; a broken one ends with its error after one repeat, and leaves the file
// empty rather than looking complete; one above the streamed cap is refused on its header.
TEST_F(ClientHostileServer, AFileAnswerGoesToItsFileAsItArrives) {
    const struct {
        const char *name;
        hostile_mode mode;
        uint32_t command;
        uint32_t declared_size;
        int rc;
        const char *text; // a part of the error's text
        int connections;  // the call's and its repeat's
        uint64_t kept;    // bytes the file holds afterwards
    } cases[] = {
        {"a report above the in-memory cap", hostile_mode::streamed_file_answer,
         vqx_cmd_sheet_pdf.command, 80u << 20, 0, nullptr, 1, 80u << 20},
        {"a diagnostic archive of a few steps", hostile_mode::streamed_file_answer,
         vqx_cmd_diag_archive.command, (3u << 20) + 7, 0, nullptr, 1, (3u << 20) + 7},
        {"an empty report", hostile_mode::streamed_file_answer, vqx_cmd_sheet_pdf.command, 0, 0,
         nullptr, 1, 0},
        {"a report with a wrong data CRC", hostile_mode::streamed_file_bad_crc,
         vqx_cmd_sheet_pdf.command, (5u << 20) + 3, VQXC_E_INVALID_DATA, "control sum", 2, 0},
        {"a report above the streamed cap", hostile_mode::streamed_oversize_answer,
         vqx_cmd_sheet_pdf.command, VQXC_STREAM_MAX + 1, VQXC_E_MEMORY, "larger than", 2, 0},
    };
    // A small part of the largest answer: one read step and the allocator's slack.
    constexpr uint64_t rss_growth_max = 24u << 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_script s = script(c.mode, c.command);
        s.declared_size = c.declared_size;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(open(server), 0);
        // The time-out bounds a stalled answer, not the transfer of a large one under the
        // sanitizers.
        ch_.timeout_ms = 60000;
        ch_.rights = 0xff;
        const std::string path = (keys_.path() / "answer.bin").string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);

        const bool reset = hostile_rss_reset();
        const uint64_t rss_before = reset ? hostile_rss_high() : hostile_peak_rss();
        const int rc = c.command == vqx_cmd_diag_archive.command
                           ? vqxc_cmd_get_diagnostic_files(&ch_, nullptr, fd)
                           : vqxc_cmd_make_report(&ch_, nullptr, "[sheet/1]\n", fd);
        const uint64_t rss_after = reset ? hostile_rss_high() : hostile_peak_rss();
        ::close(fd);
        EXPECT_EQ(rc, c.rc);
        if (c.text != nullptr) {
            const char *text = nullptr;
            vqxc_error_get(nullptr, nullptr, &text);
            ASSERT_NE(text, nullptr);
            EXPECT_NE(std::strstr(text, c.text), nullptr) << text;
        }
        EXPECT_EQ(server.connections(), c.connections);
        EXPECT_EQ(server.targets(), c.connections);
        EXPECT_EQ(ch_.repeats, static_cast<uint32_t>(c.connections - 1));
        EXPECT_EQ(server.late_bytes(), 0);
        EXPECT_TRUE(hostile_file_is_answer(path, c.kept));
        EXPECT_LT(rss_after - rss_before, rss_growth_max);
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
        std::remove(path.c_str());
    }
}

// A file that refuses the answer's bytes: the call ends with the write error without a repeat
// (the next attempt would meet the same file), and the next call opens a new connection first.
TEST_F(ClientHostileServer, AFileThatRefusesTheAnswerIsNotRepeated) {
    hostile_script s = script(hostile_mode::streamed_file_answer, vqx_cmd_sheet_pdf.command);
    s.declared_size = 4u << 20;
    hostile_server server(s);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(open(server), 0);
    const std::string path = (keys_.path() / "read-only.bin").string();
    std::ofstream(path).put('r');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(vqxc_cmd_make_report(&ch_, nullptr, "[sheet/1]\n", fd), VQXC_E_SYSTEM);
    ::close(fd);
    EXPECT_EQ(ch_.repeats, 0u);
    EXPECT_EQ(server.connections(), 1);

    pbuf_t reply;
    pbuf_init(&reply);
    EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.late_bytes(), 0);
    pbuf_free(&reply);
}

} // namespace
