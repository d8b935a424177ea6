#include "core/access.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "channels.h"
#include "common/cfg.h"
#include "common/comm/inet.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/status.h"
#include "engine_home.h"
#include "peers.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::packet;
using vqx_test::text_reply;
using vqx_test::vqx_client;

namespace {

const char *const loopback_any_port = "inet:tcp/127.0.0.1/0";

std::string tcp_path(uint16_t port) {
    return "inet:tcp/127.0.0.1/" + std::to_string(port);
}

// A header whose fields are given; the CRCs are computed unless the caller breaks them.
std::string raw_header(uint16_t id, uint32_t command, uint32_t size, uint32_t data_crc = 0,
                       bool fix_header_crc = true) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, id, command, 0, 0, nullptr, 0);
    vqxs_packet_header_t h;
    vqxs_packet_decode(raw, &h);
    h.command = command;
    h.data_size = size;
    h.data_crc = data_crc;
    vqxs_packet_encode(&h, raw);
    if (fix_header_crc) {
        h.header_crc = vqxs_packet_header_crc(raw);
        vqxs_packet_encode(&h, raw);
    }
    return std::string(reinterpret_cast<char *>(raw), sizeof raw);
}

// Access points on their own, with a scripted request handler: command 40 sends two
// intermediate packets before its answer, 41 answers a failure with a system code, every
// other command echoes its data.
class access_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        ASSERT_EQ(vqxs_clients_init(&clients_), 0);
        cfg_init(&tree_);
    }
    void TearDown() override {
        client_.reset();
        ap_.reset();
        cfg_destroy(&tree_);
        vqxs_clients_destroy(&clients_);
        comm_device_library_cleanup();
    }

    void start(const std::string &endpoint = loopback_any_port, bool add_default = false) {
        if (!endpoint.empty()) cfg_set_string_at(&tree_, "server", endpoint.c_str(), "");
        vqxs::access_identity id{"VQX server V3.11.0 P1.111", "Linux test", "PC", 0};
        ap_ = std::make_unique<vqxs::access_points>("Stacja", &clients_, id);
        // The built-in local endpoint at a port the system chooses.
        if (add_default) cfg_set_int_at(&tree_, "access", "local_port", 0);
        ap_->start(
            &tree_, keys_.path().c_str(), add_default,
            [this](const vqxs_host_sink_t *sink, vqxs_call_t *cp) { return handle(sink, cp); },
            [this](const vqxs_client_t *c) { events_.push_back(c->login_status); });
        ports_ = ap_->listening_ports();
        ASSERT_FALSE(ports_.empty());
    }

    int handle(const vqxs_host_sink_t *sink, vqxs_call_t *cp) {
        ++calls_;
        if (cp->command == 40) {
            for (int i = 0; i < 2; ++i) {
                std::string step = "step " + std::to_string(i);
                EXPECT_EQ(sink->callback(sink->user_data, 1, 213,
                                         static_cast<uint32_t>(step.size()), step.data()),
                          0);
            }
            return pbuf_put_u8(cp->reply, 7);
        }
        if (cp->command == 41) {
            pbuf_put_u8(cp->reply, 9);
            return vqxs_error_set_sys(SYS_LOG_INFO, VQXS_E_DEVICE_FAILURE, 5, "scripted failure");
        }
        return pbuf_put_bytes(cp->reply, cp->request->data, cp->request->length);
    }

    vqx_client &connect(uint16_t port = 0) {
        client_ = std::make_unique<vqx_client>();
        EXPECT_EQ(client_->connect(tcp_path(port ? port : ports_.at(0))), 0);
        return *client_;
    }

    // Marks the newest connection as logged in, as command 5 does after a good password. The
    // round trip first makes sure that its thread has listed it.
    void login_newest(uint8_t rights) {
        text_reply rep;
        ASSERT_EQ(client_->text("ver", &rep), 0);
        sys_mutex_lock(&clients_.mutex);
        vqxs_client_t *c = clients_.list.empty() ? nullptr : clients_.list.back();
        sys_mutex_unlock(&clients_.mutex);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(vqxs_client_login(c, "anna", rights), VQXS_LOGIN_OK);
    }

    vqx_test::temp_dir keys_{"vqxs_keys_"};
    vqxs_clients_t clients_;
    cfg_node_t tree_;
    std::unique_ptr<vqxs::access_points> ap_;
    std::unique_ptr<vqx_client> client_;
    std::vector<uint16_t> ports_;
    std::vector<uint32_t> events_;
    int calls_ = 0;
};

TEST_F(access_fixture, TextCommandsAnswerTheirLines) {
    start();
    vqx_client &c = connect();
    struct row {
        const char *line;
        uint32_t status;
        const char *word;
        const char *data; // nullptr: checked below
    };
    const row rows[] = {
        {"id", 0, "ok", "VQX server V3.11.0 P1.111\r\nLinux test\r\nPC\r\n"},
        {"12id", 0, "ok", "VQX server V3.11.0 P1.111\r\nLinux test\r\nPC\r\n"},
        {"ver", 0, "ok", "VQX server V3.11.0 P1.111\r\n"},
        {"sys", 0, "ok", "Linux test\r\n"},
        {"hw", 0, "ok", "PC\r\n"},
        {"name", 0, "ok", "Stacja\r\n"},
        {"uptime", 0, "ok", nullptr},
        {"", 0, "ok", ""},
        {" \t timeout  \t 5000  ", 0, "ok", ""},
        {"timeout", 0, "ok", ""},
        {"ID", 11, "error", "unknown command\r\n"},
        {"frobnicate now", 11, "error", "unknown command\r\n"},
        {"tls", 46, "error", "TLS not supported\r\n"},
        {"list", 14, "error", "access denied\r\n"}, // not logged in: the status's own text
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        text_reply rep;
        ASSERT_EQ(c.text(r.line, &rep), 0);
        EXPECT_EQ(rep.status, r.status);
        EXPECT_EQ(rep.word, r.word);
        if (r.data != nullptr) {
            EXPECT_EQ(rep.data, r.data);
        }
    }
    text_reply rep;
    ASSERT_EQ(c.text("uptime", &rep), 0);
    unsigned long secs = 99;
    unsigned days = 9, h = 9, m = 9, s = 9;
    EXPECT_EQ(sscanf(rep.data.c_str(), "%lu (up %u days %u:%u:%u)", &secs, &days, &h, &m, &s), 5)
        << rep.data;

    // A line longer than the buffer keeps its first 1023 characters: the command is cut there.
    ASSERT_EQ(c.text(std::string(2000, 'x'), &rep), 0);
    EXPECT_EQ(rep.status, 11u);

    ASSERT_EQ(c.text("quit", &rep), 0);
    EXPECT_EQ(rep.status, 0u);
    EXPECT_EQ(rep.word, "bye");
    EXPECT_EQ(rep.data, "");
    EXPECT_TRUE(c.peer_closed(5000));
}

TEST_F(access_fixture, BinaryRequestsCarryProgressThenTheFinalReply) {
    start();
    vqx_client &c = connect();
    packet rep;
    // The echo shows that the data arrived whole and was sent back with its CRC.
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    login_newest(VQXS_RIGHT_READ);
    ASSERT_EQ(c.request(20, 5, data, &rep), 0);
    EXPECT_EQ(rep.header.command, VQXS_PACKET_REPLY);
    EXPECT_EQ(rep.header.parameter, 0u);
    EXPECT_EQ(rep.data, data);

    std::vector<std::string> steps;
    ASSERT_EQ(c.request(40, 0, "", &rep,
                        [&](const packet &p) {
                            EXPECT_EQ(p.header.parameter, 213u);
                            steps.push_back(p.data);
                        }),
              0);
    EXPECT_EQ(steps, (std::vector<std::string>{"step 0", "step 1"}));
    EXPECT_EQ(rep.data, std::string(1, '\x07'));

    // A failure keeps the connection and carries the status, the system code and the data.
    ASSERT_EQ(c.request(41, 0, "", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_DEVICE_FAILURE));
    EXPECT_EQ(rep.header.system_error, 5u);
    EXPECT_EQ(rep.data, std::string(1, '\x09'));
    text_reply t;
    ASSERT_EQ(c.text("ver", &t), 0);
    EXPECT_EQ(t.status, 0u);
}

TEST_F(access_fixture, BrokenInputClosesTheConnection) {
    struct row {
        const char *what;
        std::string bytes;
    };
    std::string bad_data = raw_header(1, 20, 3, 0x12345678) + "abc";
    const row rows[] = {
        {"byte above 0x80", std::string(1, '\x81')},
        {"header crc", raw_header(1, 20, 0, 0, false).replace(20, 1, "\x01")},
        {"command 0", raw_header(1, 0, 0)},
        {"command 74", raw_header(1, 74, 0)},
        {"data crc without data", raw_header(1, 20, 0, 5)},
        {"data crc", bad_data},
    };
    start();
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vqx_client &c = connect();
        ASSERT_EQ(c.send_raw(r.bytes.data(), r.bytes.size()), 0);
        EXPECT_TRUE(c.peer_closed(5000));
    }
    EXPECT_EQ(calls_, 0);
}

TEST_F(access_fixture, RequestSizeIsCappedBeforeAndAfterLogin) {
    cfg_set_int_at(&tree_, "access", "max_data", 100000);
    start();
    // Before login: 64 KiB passes (and is refused as a command), one byte more closes.
    vqx_client &c = connect();
    packet rep;
    ASSERT_EQ(c.request(26, 0, std::string(VQXS_ACCESS_PRELOGIN_DATA_MAX, 'a'), &rep), 0);
    std::string over = raw_header(2, 26, VQXS_ACCESS_PRELOGIN_DATA_MAX + 1, 1);
    ASSERT_EQ(c.send_raw(over.data(), over.size()), 0);
    ASSERT_EQ(c.read_packet(&rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_VQXC_DATA));
    EXPECT_TRUE(c.peer_closed(5000));

    // After login the setting is the cap.
    vqx_client &d = connect();
    login_newest(VQXS_RIGHT_READ);
    ASSERT_EQ(d.request(20, 0, std::string(100000, 'b'), &rep), 0);
    EXPECT_EQ(rep.header.parameter, 0u);
    over = raw_header(3, 20, 100001, 1);
    ASSERT_EQ(d.send_raw(over.data(), over.size()), 0);
    ASSERT_EQ(d.read_packet(&rep), 0);
    EXPECT_TRUE(d.peer_closed(5000));
}

TEST_F(access_fixture, OnlyLoginAndEndOfSessionPassBeforeLogin) {
    start();
    vqx_client &c = connect();
    packet rep;
    ASSERT_EQ(c.request(20, 0, "x", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_ACCESS_DENIED));
    EXPECT_EQ(calls_, 0);
    ASSERT_EQ(c.request(5, 0, "", &rep), 0);
    EXPECT_EQ(calls_, 1);
}

TEST_F(access_fixture, ConnectionCountIsCapped) {
    cfg_set_int_at(&tree_, "access", "max_connections", 2);
    start();
    vqx_client a, b, third;
    text_reply rep;
    ASSERT_EQ(a.connect(tcp_path(ports_[0])), 0);
    ASSERT_EQ(a.text("ver", &rep), 0);
    ASSERT_EQ(b.connect(tcp_path(ports_[0])), 0);
    ASSERT_EQ(b.text("ver", &rep), 0);
    ASSERT_EQ(third.connect(tcp_path(ports_[0])), 0);
    EXPECT_TRUE(third.peer_closed(5000));
    EXPECT_EQ(ap_->connection_count(), 2u);
}

TEST_F(access_fixture, ListNeedsLoginAndLogoutIsReported) {
    start();
    vqx_client &c = connect();
    text_reply rep;
    ASSERT_EQ(c.text("list", &rep), 0);
    EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_ACCESS_DENIED));
    login_newest(VQXS_RIGHT_READ);
    ASSERT_EQ(c.text("list", &rep), 0);
    // No device manager in this engine yet.
    EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_NOT_SUPPORTED));
    ASSERT_EQ(c.text("quit", &rep), 0);
    EXPECT_TRUE(c.peer_closed(5000));
    client_.reset();
    ap_->close_connections();
    EXPECT_EQ(events_, (std::vector<uint32_t>{VQXS_LOGIN_OK, VQXS_LOGIN_LOGGED_OUT}));
}

TEST_F(access_fixture, RecordedPortStaysWhenTheEndpointsStop) {
    uint16_t first = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(first, 0);
    start(tcp_path(first));
    uint16_t port = 0;
    ASSERT_TRUE(ap_->recorded_port(&port));
    EXPECT_EQ(port, first);

    // A restart that rebuilds the endpoints keeps the port recorded at the start.
    ap_->stop_endpoints();
    port = 0;
    EXPECT_TRUE(ap_->recorded_port(&port));
    EXPECT_EQ(port, first);
    cfg_node_t next;
    cfg_init(&next);
    cfg_set_string_at(&next, "server", loopback_any_port, "");
    ap_->start_endpoints(&next);
    cfg_destroy(&next);
    EXPECT_EQ(ap_->listening_ports().size(), 1u);
    port = 0;
    EXPECT_TRUE(ap_->recorded_port(&port));
    EXPECT_EQ(port, first);
}

TEST_F(access_fixture, EndpointStartIsLoggedOnce) {
    vqx_test::temp_dir dir{"vqxs_access_log_"};
    std::string path = (dir.path() / "vqxs.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, path.c_str(), nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_NOTICE);
    vqxs_status_set_logs(&log, nullptr);
    start();
    ap_->close_connections();
    vqxs_status_set_logs(nullptr, nullptr);
    sys_log_close(&log);

    std::string text = vqx_test::read_file(path);
    size_t count = 0;
    for (size_t at = text.find("access point start <"); at != std::string::npos;
         at = text.find("access point start <", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
    EXPECT_NE(text.find("access point started <"), std::string::npos) << text;
}

// A transport whose listener never reports that it listens: it waits for its abort.
struct never_ready_ctx {
    int wake;
};

int never_ready_create(void *ctx, const char *) {
    auto *c = static_cast<never_ready_ctx *>(ctx);
    c->wake = eventfd(0, EFD_CLOEXEC);
    return c->wake >= 0 ? 0 : SYS_E_RESOURCES;
}
int never_ready_destroy(void *ctx) {
    close(static_cast<never_ready_ctx *>(ctx)->wake);
    return 0;
}
int never_ready_server_open(void *ctx, const char *, int *) {
    pollfd p{static_cast<never_ready_ctx *>(ctx)->wake, POLLIN, 0};
    poll(&p, 1, 30000);
    return SYS_E_CLOSING;
}
int never_ready_is_ready(void *) {
    return 0;
}
int never_ready_abort(void *ctx) {
    uint64_t one = 1;
    return write(static_cast<never_ready_ctx *>(ctx)->wake, &one, sizeof one) == sizeof one
               ? 0
               : SYS_E_SYSTEM;
}
const comm_transport_t never_ready_row = {
    .prefix = "pipe:",
    .context_size = sizeof(never_ready_ctx),
    .create = never_ready_create,
    .destroy = never_ready_destroy,
    .server_open = never_ready_server_open,
    .server_is_ready = never_ready_is_ready,
    .abort = never_ready_abort,
};

TEST(AccessStartTest, ListenerThatNeverListensFailsTheStartInBoundedTime) {
    ASSERT_EQ(comm_device_library_init(), 0);
    ASSERT_EQ(comm_device_register_transport(&never_ready_row), 0);
    vqxs_clients_t clients;
    ASSERT_EQ(vqxs_clients_init(&clients), 0);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_set_string_at(&tree, "server", "pipe:never", "");
    // The wait's time runs on the fake clock: its polls advance it at once.
    sys_fake_clock_install(1000, 1700000000, 0);
    {
        vqxs::access_points ap("x", &clients, vqxs::access_identity{});
        try {
            ap.start(&tree, "", false, nullptr, nullptr);
            ADD_FAILURE() << "the start did not fail";
        } catch (const vqxs::error &e) {
            EXPECT_EQ(e.status(), VQXS_E_ACCESS_POINT);
            int sys_code = 0;
            sys_error_get(nullptr, nullptr, &sys_code, nullptr);
            EXPECT_EQ(sys_code, SYS_ERROR_TIMEOUT);
        }
        EXPECT_GE(sys_tick_ms(), 1000u + VQXS_ACCESS_LISTEN_WAIT_MS);
        EXPECT_TRUE(ap.listening_ports().empty());
    }
    sys_fake_clock_remove();
    cfg_destroy(&tree);
    vqxs_clients_destroy(&clients);
    comm_device_library_cleanup();
}

TEST(AccessDeviceLineTest, PasswordInAPathIsMasked) {
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(vqxs_access_device_line(&pb, 3, 1, "ZT605", "szklarnia", "proxy:relay/2801/tajne/7"),
              0);
    std::string line(reinterpret_cast<char *>(pb.data), pb.length);
    EXPECT_EQ(line.find("tajne"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("3;1;ZT605;szklarnia;proxy:", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');
    pbuf_free(&pb);
}

TEST(AccessNormaliseTest, EndpointTexts) {
    struct row {
        const char *text;
        int rc;
        const char *path;
        bool permanent;
        int port;
    };
    const row rows[] = {
        {"tcp", 0, "inet:tcp//2800", false, 2800},
        {"tcp:", 0, "inet:tcp//2800", false, 2800},
        {"inet:tcp", 0, "inet:tcp//2800", false, 2800},
        {"inet:tcp//2900", 0, "inet:tcp//2900", false, 2900},
        {"inet:tcp/10.0.0.1", 0, "inet:tcp/10.0.0.1", false, -1},
        {"serial:/dev/ttyS0", 0, "serial:/dev/ttyS0:9600/8/n/1/rtscts", true, -1},
        {"serial:/dev/ttyS0:19200/8/n/1/none", 0, "serial:/dev/ttyS0:19200/8/n/1/none", true, -1},
        {"pipe:vqxs", 0, "pipe:vqxs", false, -1},
        {"shm:vqxs", 0, "shm:vqxs", true, -1},
        {"TCP", VQXS_E_CONFIG_INVALID, "", false, -1},
        {"usb:1", VQXS_E_CONFIG_INVALID, "", false, -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        vqxs_access_path_t p;
        EXPECT_EQ(vqxs_access_normalise(r.text, &p), r.rc);
        if (r.rc != 0) continue;
        EXPECT_EQ(p.path, r.path);
        EXPECT_EQ(p.permanent, r.permanent);
        EXPECT_EQ(p.recorded_port, r.port);
    }
}

TEST_F(access_fixture, UnknownEndpointFailsTheStart) {
    cfg_set_string_at(&tree_, "server", "usb:1", "");
    vqxs::access_identity id;
    ap_ = std::make_unique<vqxs::access_points>("x", &clients_, id);
    EXPECT_THROW(ap_->start(&tree_, "", false, nullptr, nullptr), vqxs::error);
}

// ---- TLS ----

class access_tls_fixture : public access_fixture {
  protected:
    void install_certificate() {
        ASSERT_TRUE(cert_.ok());
        fs::copy_file(cert_.cert(), keys_.path() / "cert.pem");
        fs::copy_file(cert_.key(), keys_.path() / "key.pem");
    }
    vqx_test::test_certificate cert_;
};

TEST_F(access_tls_fixture, TlsStartsAfterTheTextCommand) {
    if (!vqx_test::openssl_available()) GTEST_SKIP() << "openssl not available";
    install_certificate();
    cfg_set_int_at(&tree_, "ssl", "enable", 1);
    start(loopback_any_port, true);
    ASSERT_EQ(ports_.size(), 2u); // the default endpoint first
    ASSERT_TRUE(ap_->tls_available());

    vqx_client &c = connect(ports_[1]);
    std::string banner, sys, hw;
    bool tls = false;
    ASSERT_EQ(c.identify(&banner, &sys, &hw, &tls), 0);
    EXPECT_TRUE(tls);
    EXPECT_EQ(banner, "VQX server V3.11.0 P1.111 TLS");
    ASSERT_EQ(c.start_tls(), 0);
    auto *ctx = static_cast<inet_context_t *>(c.channel()->context);
    ASSERT_NE(ctx->tls, nullptr);
    EXPECT_EQ(SSL_version(ctx->tls), TLS1_3_VERSION);
    text_reply rep;
    ASSERT_EQ(c.text("ver", &rep), 0);
    EXPECT_EQ(rep.data, "VQX server V3.11.0 P1.111\r\n");
    login_newest(VQXS_RIGHT_READ);
    packet p;
    ASSERT_EQ(c.request(20, 0, "over tls", &p), 0);
    EXPECT_EQ(p.data, "over tls");

    // The built-in local endpoint never announces TLS, but starts it when asked.
    vqx_client local;
    ASSERT_EQ(local.connect(tcp_path(ports_[0])), 0);
    ASSERT_EQ(local.identify(&banner, &sys, &hw, &tls), 0);
    EXPECT_FALSE(tls);
    EXPECT_EQ(local.start_tls(), 0);
}

// Pipes and shared memory cannot carry TLS: "id" never announces it there and "tls" refuses.
TEST_F(access_tls_fixture, TlsIsAnnouncedOnlyWhereTheEndpointCanStartIt) {
    if (!vqx_test::openssl_available()) GTEST_SKIP() << "openssl not available";
    install_certificate();
    vqx_test::temp_dir runtime{"vqxs_access_run_"};
    const char *old_runtime = getenv("XDG_RUNTIME_DIR");
    std::string saved = old_runtime != nullptr ? old_runtime : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string id = std::to_string(getpid());
    std::string pipe_name = "acc" + id;
    std::string shm_name = "vqxacc" + id;
    cfg_set_string_at(&tree_, "server", ("pipe:" + pipe_name).c_str(), "");
    cfg_set_string_at(&tree_, "server", ("shm:" + shm_name).c_str(), "");
    cfg_set_int_at(&tree_, "ssl", "enable", 1);
    start();
    ASSERT_TRUE(ap_->tls_available());

    struct row {
        std::string path;
        bool tls;
    };
    const row rows[] = {
        {tcp_path(ports_.at(0)), true},
        {"pipe:/" + pipe_name, false},
        {"shm:" + shm_name, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        vqx_client c;
        ASSERT_EQ(c.connect(r.path), 0);
        std::string banner, sys, hw;
        bool tls = !r.tls;
        ASSERT_EQ(c.identify(&banner, &sys, &hw, &tls), 0);
        EXPECT_EQ(tls, r.tls);
        if (r.tls) {
            EXPECT_EQ(c.start_tls(), 0);
        } else {
            EXPECT_EQ(c.start_tls(), 0x3000002e);
        }
        text_reply rep;
        ASSERT_EQ(c.text("quit", &rep), 0);
    }
    client_.reset();
    ap_.reset();
    if (old_runtime != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(access_tls_fixture, MissingCertificateLeavesTlsOut) {
    cfg_set_int_at(&tree_, "ssl", "enable", 1);
    start();
    EXPECT_FALSE(ap_->tls_available());
    vqx_client &c = connect();
    std::string banner, sys, hw;
    bool tls = true;
    ASSERT_EQ(c.identify(&banner, &sys, &hw, &tls), 0);
    EXPECT_FALSE(tls);
    EXPECT_EQ(c.start_tls(), 0x3000002e);
}

TEST_F(access_tls_fixture, RequiredTlsRefusesClearText) {
    if (!vqx_test::openssl_available()) GTEST_SKIP() << "openssl not available";
    install_certificate();
    cfg_set_int_at(&tree_, "ssl", "enable", 1);
    cfg_set_int_at(&tree_, "ssl", "required", 1);
    start();
    text_reply rep;
    {
        vqx_client &c = connect();
        ASSERT_EQ(c.text("id", &rep), 0);
        EXPECT_EQ(rep.status, 0u);
        ASSERT_EQ(c.text("name", &rep), 0);
        EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_ACCESS_DENIED));
        EXPECT_EQ(rep.data, "TLS required\r\n");
        EXPECT_TRUE(c.peer_closed(5000));
    }
    {
        vqx_client &c = connect();
        std::string req = raw_header(1, 5, 0);
        ASSERT_EQ(c.send_raw(req.data(), req.size()), 0);
        EXPECT_TRUE(c.peer_closed(5000));
    }
    vqx_client &c = connect();
    ASSERT_EQ(c.start_tls(), 0);
    ASSERT_EQ(c.text("name", &rep), 0);
    EXPECT_EQ(rep.data, "Stacja\r\n");
    EXPECT_EQ(calls_, 0);
}

// ---- with the engine: the dispatcher behind the connection ----

class engine_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_string_at(&tree, "server", loopback_any_port, "");
        cfg_set_string_at(&tree, "site", "name", "Stacja");
        ASSERT_EQ(cfg_save(&tree, home_.path(VQXS_PATH_CONFIG).c_str()), 0);
        cfg_destroy(&tree);

        srv_ = std::make_unique<vqxs::main>();
        vqxs_open_params_t p = home_.params();
        ASSERT_NO_THROW(srv_->open(nullptr, &p, nullptr));
        ASSERT_NE(srv_->access(), nullptr);
        ports_ = srv_->access()->listening_ports();
        ASSERT_EQ(ports_.size(), 1u);
    }
    void TearDown() override {
        client_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }
    vqx_client &connect() {
        client_ = std::make_unique<vqx_client>();
        EXPECT_EQ(client_->connect(tcp_path(ports_.at(0))), 0);
        return *client_;
    }

    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::unique_ptr<vqx_client> client_;
    std::vector<uint16_t> ports_;
};

TEST_F(engine_fixture, DispatcherAnswersOverTheConnection) {
    vqx_client &c = connect();
    text_reply t;
    ASSERT_EQ(c.text("name", &t), 0);
    EXPECT_EQ(t.data, "Stacja\r\n");
    packet rep;
    struct row {
        uint32_t command;
        uint32_t status;
    };
    const row rows[] = {
        {1, 11},  {2, 11},  {26, 11}, {27, 11}, // not commands of the dispatcher
        {13, 14}, {12, 14}, {21, 14},           // need rights or a login
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.command);
        ASSERT_EQ(c.request(r.command, 0, "", &rep), 0);
        EXPECT_EQ(rep.header.command, VQXS_PACKET_REPLY);
        EXPECT_EQ(rep.header.parameter, r.status);
    }
    // Without a user store every login is refused; the connection stays.
    ASSERT_EQ(c.login("anna", "haslo", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_LOGIN));
    EXPECT_EQ(rep.data, std::string(1, '\0'));
    ASSERT_EQ(c.request(3, 0, "", &rep), 0);
    EXPECT_EQ(rep.header.parameter, 0u);
    EXPECT_TRUE(c.peer_closed(5000));
}

TEST_F(engine_fixture, ClientListShowsTheTcpClient) {
    vqx_client &c = connect();
    text_reply t;
    ASSERT_EQ(c.text("ver", &t), 0);
    vqxs_clients_t *set = srv_->clients();
    ASSERT_EQ(vqxs_clients_count(set), 1u);
    EXPECT_EQ(vqxs_client_login(set->list.at(0), "anna", VQXS_RIGHT_READ), VQXS_LOGIN_OK);

    pbuf_t reply;
    pbuf_init(&reply);
    ASSERT_EQ(engine_test::admin_call(*srv_, 13, &reply), 0);
    pbuf_rewind(&reply);
    uint32_t count = 0;
    ASSERT_EQ(pbuf_get_u32(&reply, &count), 0);
    ASSERT_EQ(count, 2u); // the in-process caller first
    std::vector<std::string> users, peers;
    for (uint32_t i = 0; i < count; ++i) {
        char user[64], peer[VQXS_PEER_SIZE];
        uint32_t n = sizeof user;
        ASSERT_EQ(pbuf_get_string_into(&reply, user, &n), 0);
        n = sizeof peer;
        ASSERT_EQ(pbuf_get_string_into(&reply, peer, &n), 0);
        int32_t when;
        ASSERT_EQ(pbuf_get_i32(&reply, &when), 0);
        users.push_back(user);
        peers.push_back(peer);
    }
    pbuf_free(&reply);
    EXPECT_EQ(users, (std::vector<std::string>{"local", "anna"}));
    EXPECT_EQ(peers[1], "127.0.0.1");
}

TEST_F(engine_fixture, BusyWhileLockedThenRestartRebuildsEndpoints) {
    vqx_client &c = connect();
    packet rep;
    srv_->lock_exclusive();
    ASSERT_EQ(c.request(26, 0, "", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_LOCKED));

    // A restart of mode 1 stops the old endpoints (and their connections) and starts the new.
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_set_string_at(&tree, "server", "inet:tcp/127.0.0.1:0", "");
    vqxs_restart_t req{};
    req.mode = 1;
    req.new_config = &tree;
    EXPECT_NO_THROW(srv_->restart(req));
    srv_->unlock_exclusive();
    cfg_destroy(&tree);
    EXPECT_TRUE(c.peer_closed(5000));

    std::vector<uint16_t> ports = srv_->access()->listening_ports();
    ASSERT_EQ(ports.size(), 1u);
    vqx_client d;
    ASSERT_EQ(d.connect(tcp_path(ports[0])), 0);
    ASSERT_EQ(d.request(26, 0, "", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_QUERY));
}

} // namespace
