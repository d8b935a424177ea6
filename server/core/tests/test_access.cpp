/*
 * Drives the server's access points from outside: tests write endpoint and limit settings into a
 * configuration tree, start the access points, and talk to them as clients over TCP, pipes, shared
 * memory or a recording channel. In the first fixture a scripted handler stands in for the
 * dispatcher, so its call counter shows whether a request got past the connection layer. Settings
 * and certificate files have to be in place before the start, and connections have to be closed
 * before a test reads the log or the login events. Table-driven tests call the admission rule, the
 * time-out command, the per-peer log limiter and the endpoint parser directly. The last fixture
 * opens a whole engine and repeats the basic exchanges through its real dispatcher, including a
 * restart.
 */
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

#include "base/status.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/comm/inet.h"
#include "common/comm/tls.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "core/access_internal.h"
#include "core/server.h"
#include "engine_home.h"
#include "engine_log.h"
#include "peers.h"
#include "recording_channel.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::count_of;
using vqx_test::packet;
using vqx_test::text_reply;
using vqx_test::vqx_client;

namespace {

// Port 0 lets the system pick a free port, so tests can run side by side; the real number is read
// from listening_ports() after the start.
const char *const loopback_any_port = "inet:tcp/127.0.0.1/0";

// Turns a port reported by listening_ports() into the path a client connects to.
std::string tcp_path(uint16_t port) {
    return "inet:tcp/127.0.0.1/" + std::to_string(port);
}

// A header whose fields are given; the CRCs are computed unless the caller breaks them.
std::string raw_header(uint16_t id, uint32_t command, uint32_t size, uint32_t data_crc = 0,
                       bool fix_header_crc = true) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    // Building an empty packet first fills the fields this helper does not take as arguments; the
    // decoded copy is then changed and encoded back over the same bytes.
    vqxs_packet_build(raw, id, command, 0, 0, nullptr, 0);
    vqxs_packet_header_t h;
    vqxs_packet_decode(raw, &h);
    h.command = command;
    h.data_size = size;
    // Goes in exactly as the caller gave it and is not derived from any data, which is how a test
    // gets a header whose own CRC holds while its data CRC does not.
    h.data_crc = data_crc;
    vqxs_packet_encode(&h, raw);
    // The header CRC is taken over encoded bytes, so the changed fields are encoded once before it
    // is computed and once more to store it. When this is false, the value left by
    // vqxs_packet_build stays.
    if (fix_header_crc) {
        h.header_crc = vqxs_packet_header_crc(raw);
        vqxs_packet_encode(&h, raw);
    }
    return std::string(reinterpret_cast<char *>(raw), sizeof raw);
}


// One text reply read from the channel, for tests that send several lines at once.
int read_text_reply(vqx_client &c, text_reply *out) {
    std::string status;
    // Reads byte by byte so that nothing after the line feed is consumed: those bytes are this
    // reply's data, or the next reply when several lines were sent together. The bound ends the
    // loop if no line feed comes.
    for (int i = 0; i < 80; ++i) {
        char ch;
        uint32_t n = 1;
        int rc = comm_device_read(c.channel(), &n, &ch, c.timeout_ms);
        if (rc != 0) return rc;
        if (ch == '\n') break;
        if (ch != '\r') status.push_back(ch);
    }
    unsigned code = 0, count = 0;
    char word[16] = "";
    // A status line has the form "0 27 ok": status, number of data bytes, word. Anything that does
    // not give all three returns 13, non-zero like a failed read. The width 15 leaves room for the
    // terminator in word.
    if (sscanf(status.c_str(), "%u %u %15s", &code, &count, word) != 3) return 13;
    out->status = code;
    out->word = word;
    out->data.assign(count, '\0');
    uint32_t n = count;
    // With no data announced, the read is left out instead of being called for zero bytes.
    return count == 0 ? 0 : comm_device_read(c.channel(), &n, out->data.data(), c.timeout_ms);
}

// Access points on their own, with a scripted request handler: command 40 sends two
// intermediate packets before its answer, 41 answers a failure with a system code, every
// other command echoes its data.
class access_fixture : public ::testing::Test {
  protected:
    // The device library comes up before the transports are registered with it, and the client set
    // exists before start() hands its address to the access points.
    void SetUp() override {
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        ASSERT_EQ(vqxs_clients_init(&clients_), 0);
        cfg_init(&tree_);
    }
    // Runs against the order of use: the client hangs up first, then the access points go while
    // the client set they point to still exists, and the library is cleaned up last.
    void TearDown() override {
        client_.reset();
        ap_.reset();
        cfg_destroy(&tree_);
        vqxs_clients_destroy(&clients_);
        comm_device_library_cleanup();
    }

    // Builds and starts the access points from tree_, so a test puts its other settings there
    // before calling this. Afterwards ports_ holds the listening TCP ports, with the built-in
    // local endpoint first when add_default is set.
    void start(const std::string &endpoint = loopback_any_port, bool add_default = false) {
        // The endpoint text is itself the name of the entry under "server", so endpoints add up: a
        // test that has entered a pipe and shared memory gets TCP as a third one from the default
        // argument.
        if (!endpoint.empty()) cfg_set_string_at(&tree_, "server", endpoint.c_str(), "");
        vqxs::access_identity id{"VQX server V3.11.0 P1.111", "Linux test", "PC", 0};
        ap_ = std::make_unique<vqxs::access_points>("Stacja", &clients_, id);
        // The built-in local endpoint at a port the system chooses.
        if (add_default) cfg_set_int_at(&tree_, "access", "local_port", 0);
        // The first callback answers requests, the second records logins and logouts. The second
        // stores the status and the user name by value, because the client record belongs to a
        // connection that may have ended when the test compares them.
        ap_->start(
            &tree_, keys_.path().c_str(), add_default,
            [this](const vqxs_host_sink_t *sink, vqxs_call_t *cp) { return handle(sink, cp); },
            [this](const vqxs_client_t *c) {
                events_.push_back(c->login_status);
                event_users_.push_back(c->user);
            });
        ports_ = ap_->listening_ports();
        ASSERT_FALSE(ports_.empty());
    }

    // Its return value becomes the status of the final reply, and what was put into cp->reply
    // becomes that reply's data. Intermediate packets go out through the sink while the call is
    // still running.
    int handle(const vqxs_host_sink_t *sink, vqxs_call_t *cp) {
        ++calls_;
        if (cp->command == 40) {
            for (int i = 0; i < 2; ++i) {
                std::string step = "step " + std::to_string(i);
                // The client sees 213 again as the parameter of each intermediate packet, and the
                // step text as its data.
                EXPECT_EQ(sink->callback(sink->user_data, 1, 213,
                                         static_cast<uint32_t>(step.size()), step.data()),
                          0);
            }
            return pbuf_put_u8(cp->reply, 7);
        }
        if (cp->command == 41) {
            // The byte is put into the reply before the error is set, so the test can show that a
            // failed request still delivers its data beside the status and the system code 5.
            pbuf_put_u8(cp->reply, 9);
            return vqxs_error_set_sys(SYS_LOG_INFO, VQXS_E_DEVICE_FAILURE, 5, "scripted failure");
        }
        return pbuf_put_bytes(cp->reply, cp->request->data, cp->request->length);
    }

    // One connection over a recording channel ("rec:" or "recx:"), served on this thread until
    // the fed bytes run out.
    void serve_recorded(const char *path) {
        // The access point is put together by hand and tied to ap_, so start() has to have run.
        // dev and point can be locals because the connection function runs here and returns before
        // they go. The assertions leave only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        comm_device_t dev;
        comm_device_init(&dev);
        ASSERT_EQ(comm_device_create(&dev, path), 0);
        ASSERT_EQ(comm_device_open(&dev, path, 0), 0);
        vqxs::access_point point;
        point.set = ap_.get();
        point.path = path;
        vqxs::access_connection_thread(&dev, &point);
        comm_device_close(&dev);
        comm_device_destroy(&dev);
    }

    // Port 0 stands for the first listening port. The new client replaces the one in client_,
    // which closes the earlier connection and ends the life of any reference returned before, so a
    // test needing several open connections holds its own vqx_client objects.
    vqx_client &connect(uint16_t port = 0) {
        client_ = std::make_unique<vqx_client>();
        EXPECT_EQ(client_->connect(tcp_path(port ? port : ports_.at(0))), 0);
        return *client_;
    }

    // Marks the newest connection as logged in, as command 5 does after a good password. The
    // round trip first makes sure that its thread has listed it.
    void login_newest(uint8_t rights) {
        // The round trip goes through client_, so that has to be the newest connection when this
        // is called; a client opened later on its own would be the one found at the end of the
        // list.
        text_reply rep;
        ASSERT_EQ(client_->text("ver", &rep), 0);
        // The mutex covers the look at the list, which connection threads change. The record is
        // used after the unlock, so client_ has to stay connected until the login has returned.
        sys_mutex_lock(&clients_.mutex);
        vqxs_client_t *c = clients_.list.empty() ? nullptr : clients_.list.back();
        sys_mutex_unlock(&clients_.mutex);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(vqxs_client_login(c, "anna", rights), VQXS_LOGIN_OK);
    }

    // Directory given to the access points for their key files; the TLS tests copy cert.pem and
    // key.pem into it before the start.
    vqx_test::temp_dir keys_{"vqxs_keys_"};
    vqxs_clients_t clients_;
    cfg_node_t tree_;
    // Holds the address of clients_, so it has to be destroyed before vqxs_clients_destroy runs.
    std::unique_ptr<vqxs::access_points> ap_;
    std::unique_ptr<vqx_client> client_;
    // Ports as they were when start() returned; not refreshed if a test rebuilds the endpoints.
    std::vector<uint16_t> ports_;
    // One login status for each event, in order of arrival; event_users_ has the user name at the
    // same index.
    std::vector<uint32_t> events_;
    std::vector<std::string> event_users_; // the login of each event
    // Number of requests that reached the handler. A value of 0 proves that the connection layer
    // refused a request by itself.
    int calls_ = 0;
};

// All lines go over one connection, so each row also shows that the answer before it, an error
// included, left the connection usable and in step.
TEST_F(access_fixture, TextCommandsAnswerTheirLines) {
    start();
    vqx_client &c = connect();
    struct row {
        const char *line;
        uint32_t status;
        const char *word;
        const char *data; // nullptr: checked below
    };
    // Digits before a command are skipped ("12id" answers like "id"), blanks and tabs around the
    // words are ignored, and case matters ("ID" is unknown). The bare "timeout" comes after the
    // one with 5000 and sets the connection back to its default time-out.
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
    // The start values only keep the variables defined; the check is that sscanf converts all five
    // fields, since the times themselves vary from run to run.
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
    // "quit" is answered before the server closes, so the reply is read first and the close is
    // awaited after it.
    EXPECT_TRUE(c.peer_closed(5000));
}

TEST_F(access_fixture, BinaryRequestsCarryProgressThenTheFinalReply) {
    start();
    vqx_client &c = connect();
    packet rep;
    // The echo shows that the data arrived whole and was sent back with its CRC.
    std::string data(100000, '\0');
    // The pattern i * 7 repeats only after 256 bytes, so a lost, doubled or shifted byte makes the
    // echo differ from what was sent.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    // Needed twice over: command 20 is refused before login, and 100000 bytes are more than the 64
    // KiB a connection may send before it.
    login_newest(VQXS_RIGHT_READ);
    ASSERT_EQ(c.request(20, 5, data, &rep), 0);
    EXPECT_EQ(rep.header.command, VQXS_PACKET_REPLY);
    EXPECT_EQ(rep.header.parameter, 0u);
    EXPECT_EQ(rep.data, data);

    std::vector<std::string> steps;
    ASSERT_EQ(c.request(40, 0, "", &rep,
                        [&](const packet &p) {
                            // Intermediate packets go to this callback while request() waits; the
                            // packet it stores in rep is the final reply.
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
    // A text line after binary requests shows that both forms can alternate on one connection,
    // also after a failed request.
    ASSERT_EQ(c.text("ver", &t), 0);
    EXPECT_EQ(t.status, 0u);
}

// An undamaged command 20 before login is merely answered with "access denied" and keeps its
// connection, so a close here comes from the damage itself.
TEST_F(access_fixture, BrokenInputClosesTheConnection) {
    struct row {
        const char *what;
        std::string bytes;
    };
    // The header CRC is right and three bytes follow as announced, so the data CRC is the one
    // check left to fail.
    std::string bad_data = raw_header(1, 20, 3, 0x12345678) + "abc";
    // Command 0 and command 74 carry valid CRCs and are refused for their number. In the "header
    // crc" row one byte is changed after the checksum was stored. A data CRC of 5 with no data is
    // refused as well.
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
    // None of the rows may get as far as the handler.
    EXPECT_EQ(calls_, 0);
}

TEST_F(access_fixture, RequestSizeIsCappedBeforeAndAfterLogin) {
    // Larger than the 64 KiB allowed before login, so the two caps can be told apart in one test.
    cfg_set_int_at(&tree_, "access", "max_data", 100000);
    start();
    // Before login: 64 KiB passes (and is refused as a command), one byte more closes.
    vqx_client &c = connect();
    packet rep;
    ASSERT_EQ(c.request(26, 0, std::string(VQXS_ACCESS_PRELOGIN_DATA_MAX, 'a'), &rep), 0);
    // Just the header is sent, with no data behind it: the refusal has to come from the announced
    // size, before anything is read or allocated for the data. The data CRC of 1 is never reached.
    std::string over = raw_header(2, 26, VQXS_ACCESS_PRELOGIN_DATA_MAX + 1, 1);
    ASSERT_EQ(c.send_raw(over.data(), over.size()), 0);
    // The client is told the reason in a reply before the connection closes.
    ASSERT_EQ(c.read_packet(&rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_VQXC_DATA));
    EXPECT_TRUE(c.peer_closed(5000));

    // After login the setting is the cap.
    vqx_client &d = connect();
    login_newest(VQXS_RIGHT_READ);
    ASSERT_EQ(d.request(20, 0, std::string(100000, 'b'), &rep), 0);
    EXPECT_EQ(rep.header.parameter, 0u);
    // One byte above the setting of 100000, again announced without being sent.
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
    // The refusal is an ordinary reply: the same connection then carries command 5, which reaches
    // the handler and raises calls_ to 1.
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
    // A connection is accepted on a thread of its own, so the round trip makes sure that this one
    // has been counted before the next client connects; without it the order of counting would be
    // open.
    ASSERT_EQ(a.text("ver", &rep), 0);
    ASSERT_EQ(b.connect(tcp_path(ports_[0])), 0);
    ASSERT_EQ(b.text("ver", &rep), 0);
    // The connect succeeds even above the cap, because the TCP connection is made before the
    // server decides. The refusal shows as a close.
    ASSERT_EQ(third.connect(tcp_path(ports_[0])), 0);
    EXPECT_TRUE(third.peer_closed(5000));
    EXPECT_EQ(ap_->connection_count(), 2u);
}

// Everything a client sends at once is answered in order: the bytes after a line are left for
// the next line and for the binary request that follows.
TEST_F(access_fixture, LinesAndRequestsSentTogetherAreAnsweredInOrder) {
    start();
    vqx_client &c = connect();
    std::string login_data = "anna";
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, 7, 5, 0, 0, reinterpret_cast<const uint8_t *>(login_data.data()),
                      static_cast<uint32_t>(login_data.size()));
    // Covers a line ended by CR LF, a line ended by LF alone, a binary request and another line in
    // a single send. Command 5 is used because it passes without a login.
    std::string bytes = "12ver\r\nname\n" + std::string(reinterpret_cast<char *>(raw), sizeof raw) +
                        login_data + "hw\r\n";
    ASSERT_EQ(c.send_raw(bytes.data(), bytes.size()), 0);
    text_reply t;
    ASSERT_EQ(read_text_reply(c, &t), 0);
    EXPECT_EQ(t.data, "VQX server V3.11.0 P1.111\r\n");
    ASSERT_EQ(read_text_reply(c, &t), 0);
    EXPECT_EQ(t.data, "Stacja\r\n");
    packet rep;
    ASSERT_EQ(c.read_packet(&rep), 0);
    // The request id comes back in the reply, which ties the answer to its request among the text
    // replies around it.
    EXPECT_EQ(rep.header.request_id, 7u);
    EXPECT_EQ(rep.data, login_data); // the scripted handler echoes
    ASSERT_EQ(read_text_reply(c, &t), 0);
    EXPECT_EQ(t.data, "PC\r\n");
    EXPECT_EQ(calls_, 1);
}

// A line keeps its first 1023 characters; one that runs past the limit, with or without its
// line feed, ends the connection, and the log says why.
TEST_F(access_fixture, OverlongLinesEndTheConnection) {
    struct row {
        const char *what;
        std::string bytes;
        // True where the server has to end the connection instead of answering.
        bool closed;
    };
    // The carriage return counts towards the limit of 65536: 65535 characters and a CR make
    // exactly 65536 and pass, 65536 characters and a CR make 65537 and do not. A line without its
    // line feed is refused once it is past the limit, without waiting for an end that may not
    // come.
    const row rows[] = {
        {"2000 characters", std::string(2000, 'x') + "\r\n", false},
        {"at the limit", std::string(VQXS_ACCESS_LINE_LIMIT - 1, 'x') + "\r\n", false},
        {"one past the limit", std::string(VQXS_ACCESS_LINE_LIMIT, 'x') + "\r\n", true},
        {"no line feed", std::string(VQXS_ACCESS_LINE_LIMIT + 1, 'x'), true},
        {"carriage returns", std::string(VQXS_ACCESS_LINE_LIMIT + 1, '\r'), true},
        {"a megabyte", std::string(1u << 20, 'x') + "\r\n", true},
    };
    // Capturing starts before the access points do and lasts until the test ends, so messages from
    // connection threads are caught too.
    engine_test::log_capture log;
    start();
    size_t closed = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vqx_client &c = connect();
        // A sender that is refused half-way sees its send fail; only the ending counts.
        c.send_raw(r.bytes.data(), r.bytes.size());
        if (r.closed) {
            EXPECT_TRUE(c.peer_closed(5000));
            ++closed;
            continue;
        }
        text_reply t;
        ASSERT_EQ(read_text_reply(c, &t), 0);
        EXPECT_EQ(t.status, 11u);
        // The connection still answers in step, so the part of the long line beyond the first 1023
        // characters was dropped and not taken for a further command.
        ASSERT_EQ(c.text("ver", &t), 0);
        EXPECT_EQ(t.status, 0u);
    }
    // Connections are ended before the log is read, so that their last messages are in it.
    client_.reset();
    ap_->close_connections();
    std::string text = log.text();
    // One message for each closed row, four in all; the two rows that were answered must not add
    // any.
    EXPECT_EQ(count_of(text, "text line longer than 65536 bytes"), closed) << text;
}

// The time-out a connection may set depends on its login: before it, nothing above the bound.
TEST(AccessTimeoutTest, BeforeLoginTheTimeOutIsBounded) {
    // Takes the command from the table and runs it without a connection, so the stored time-out
    // can be read directly.
    const vqxs::access_text_command *row = vqxs::access_text_find("timeout");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->flags & vqxs::ACCESS_TEXT_BEFORE_LOGIN);
    struct test_row {
        const char *argument;
        bool logged_in;
        uint32_t ms;
    };
    // Before login a larger value is cut to the bound instead of being refused, so 300001 gives
    // the bound. After login 4294967295 means no time-out at all. Text that is empty, zero,
    // negative or above 32 bits (4294967296) gives the default, logged in or not.
    const test_row rows[] = {
        {"5000", false, 5000},
        {"300000", false, VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS},
        {"300001", false, VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS},
        {"4294967295", false, VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS},
        {"4294967295", true, COMM_TIMEOUT_INFINITE},
        {"600000", true, 600000},
        {"4294967296", false, VQXS_ACCESS_TIMEOUT_MS},
        {"", false, VQXS_ACCESS_TIMEOUT_MS},
        {"0", true, VQXS_ACCESS_TIMEOUT_MS},
        {"-5", false, VQXS_ACCESS_TIMEOUT_MS},
    };
    for (const test_row &r : rows) {
        SCOPED_TRACE(std::string(r.argument) + (r.logged_in ? " logged in" : ""));
        // No row expects 1, so a command that leaves the value untouched fails the comparison.
        uint32_t timeout = 1;
        // The pointers other than the time-out may be null because this command needs just the
        // time-out and the login flag.
        vqxs::access_text_ctx ctx{nullptr, nullptr, nullptr, nullptr, &timeout, r.logged_in, false};
        EXPECT_EQ(row->run(&ctx, r.argument), 0);
        EXPECT_EQ(timeout, r.ms);
    }
}

TEST(AccessAdmitTest, CapsOfAllOfLocalPlacesAndOfOnePeer) {
    using vqxs::access_refusal;
    struct row {
        const char *what;
        // Limits first, then the connections already open when the new one asks, then two flags:
        // whether the new one comes from the network, and whether places are being kept for a
        // local endpoint.
        uint32_t max, per_peer, reserved;
        uint32_t total, same_peer;
        bool network, reserve;
        access_refusal expected;
    };
    // A network client is admitted while the total is below the cap less the reserve: with 10 and
    // 4, a total of 5 passes and 6 is refused. The reserve is at most half the cap, so 16 out of 4
    // becomes 2, and a total of 1 passes while 2 does not. A per-peer cap of 0 means none, and
    // local clients are bound by neither the reserve nor the per-peer cap.
    const row rows[] = {
        {"local below the cap", 10, 3, 4, 9, 0, false, true, access_refusal::none},
        {"local at the cap", 10, 3, 4, 10, 0, false, true, access_refusal::full},
        {"network beside the reserve", 10, 3, 4, 5, 0, true, true, access_refusal::none},
        {"network at the reserve", 10, 3, 4, 6, 0, true, true, access_refusal::reserved},
        {"no local endpoint, no reserve", 10, 3, 4, 9, 0, true, false, access_refusal::none},
        {"network at the cap", 10, 3, 4, 10, 0, true, false, access_refusal::full},
        {"peer below its cap", 10, 3, 4, 2, 2, true, true, access_refusal::none},
        {"peer at its cap", 10, 3, 4, 3, 3, true, true, access_refusal::peer},
        {"no cap per peer", 10, 0, 4, 5, 5, true, true, access_refusal::none},
        {"local past a peer's cap", 10, 3, 4, 5, 5, false, true, access_refusal::none},
        {"reserve cut to half", 4, 3, 16, 1, 0, true, true, access_refusal::none},
        {"half reserved", 4, 3, 16, 2, 0, true, true, access_refusal::reserved},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vqxs::access_limits l;
        l.max_connections = r.max;
        l.max_peer_connections = r.per_peer;
        l.local_reserved = r.reserved;
        vqxs::access_census census;
        census.total = r.total;
        // The open connections are all entered as network ones, so the two counts agree in each
        // row.
        census.network = r.total;
        census.same_peer = r.same_peer;
        EXPECT_EQ(vqxs::access_admit(l, census, r.network, r.reserve), r.expected);
    }
}

// Clients from the network can neither take the places kept for the local endpoint nor, from
// one address, more than their share.
TEST_F(access_fixture, NetworkClientsLeaveTheLocalPlacesFree) {
    struct row {
        const char *what;
        int per_peer;
        uint32_t network_accepted;
        uint32_t local_accepted;
    };
    // With 6 places and 2 reserved, network clients get 4 and local ones the remaining 2. With 3
    // per address the network stops at 3, and local clients, which have no such cap, fill the
    // other 3.
    const row rows[] = {
        {"reserve only", 0, 4, 2},
        {"one address capped", 3, 3, 3},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh tree for each row; otherwise the second start would find the endpoint and limits
        // left by the first.
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        cfg_set_int_at(&tree_, "access", "max_connections", 6);
        cfg_set_int_at(&tree_, "access", "local_reserved", 2);
        cfg_set_int_at(&tree_, "access", "max_peer_connections", r.per_peer);
        engine_test::log_capture log;
        start(loopback_any_port, true);
        ASSERT_EQ(ports_.size(), 2u); // the local endpoint first
        // Opens clients on the port until one is refused (at most 8); returns the accepted.
        std::vector<std::unique_ptr<vqx_client>> kept;
        // A refused client still connects, so the answer to "ver" decides whether it was accepted.
        // Accepted clients are kept open because closing them would free the places being counted.
        auto fill = [&](uint16_t port) {
            uint32_t accepted = 0;
            for (int i = 0; i < 8; ++i) {
                auto c = std::make_unique<vqx_client>();
                EXPECT_EQ(c->connect(tcp_path(port)), 0);
                text_reply t;
                if (c->text("ver", &t) != 0) break;
                ++accepted;
                kept.push_back(std::move(c));
            }
            return accepted;
        };
        // The network goes first: local clients may use every place, so filling from their side
        // first would leave nothing to measure.
        EXPECT_EQ(fill(ports_[1]), r.network_accepted);
        EXPECT_EQ(fill(ports_[0]), r.local_accepted);
        EXPECT_EQ(ap_->connection_count(), r.network_accepted + r.local_accepted);
        // Clients and access points are gone before the log is read, and before the next row
        // starts a new set.
        kept.clear();
        ap_.reset();
        std::string text = log.text();
        // Each of the two fills ends with exactly one refused client. Both endpoints are on the
        // loopback address, so both messages name the same peer.
        EXPECT_EQ(count_of(text, "client connection refused <127.0.0.1>"), 2u) << text;
    }
}

// A peer that connects and closes again and again writes 30 lines a minute; the count of what
// was held back comes before its next line once the minute is over.
TEST_F(access_fixture, ConnectionMessagesOfOnePeerAreLimited) {
    // With the clock standing still, the 40 connections fall into one period however long they
    // really take.
    sys_fake_clock_install(1000, 1700000000, 0);
    engine_test::log_capture log;
    start();
    const int burst = 40; // two lines each: open and close
    for (int i = 0; i < burst; ++i) {
        vqx_client &c = connect();
        text_reply t;
        ASSERT_EQ(c.text("quit", &t), 0);
        ASSERT_TRUE(c.peer_closed(5000));
    }
    // Moves straight to the end of the period, so the next message from this peer starts a new
    // one.
    sys_fake_clock_advance(VQXS_ACCESS_PEER_LOG_PERIOD_MS);
    vqx_client &c = connect();
    text_reply t;
    ASSERT_EQ(c.text("quit", &t), 0);
    ASSERT_TRUE(c.peer_closed(5000));
    client_.reset();
    // The access points are stopped while the fake clock is still installed, so their last steps
    // run on the same time as the rest.
    ap_.reset();
    sys_fake_clock_remove();
    std::string text = log.text();
    EXPECT_EQ(count_of(text, "client connection open <127.0.0.1>"),
              VQXS_ACCESS_PEER_LOG_LINES / 2 + 1)
        << text;
    // 80 lines less the 30 that passed leave 50, and the time named is the whole period.
    size_t summary = text.find("client <127.0.0.1>: 50 connection messages suppressed in 60 s");
    ASSERT_NE(summary, std::string::npos) << text;
    // Before the line of the next connection, which passes.
    EXPECT_NE(text.find("client connection open <127.0.0.1>", summary), std::string::npos);
    // The new period holds nothing back, so stopping the access points adds no second summary.
    EXPECT_EQ(count_of(text, "messages suppressed"), 1u) << text;
}

TEST(AccessPeerLogTest, CountsAreWrittenWhenTheirPeriodEnds) {
    sys_fake_clock_install(1000, 1700000000, 0);
    engine_test::log_capture log;
    {
        // Two lines per peer in 1000 ms, with room for two peers in the table.
        vqxs::access_peer_log limit(2, 1000, 2, "client", "connection", vqxs_log);
        struct step {
            const char *peer;
            uint32_t advance_ms;
            bool pass;
        };
        // Peer "a" passes twice and is held back twice, at 0 and 500 ms. "b" takes the last place
        // in the table; "c" and "d" use up the two shared lines, so "e" is held back. At 1100 ms
        // the period of "a" is over, and the call for "b" writes its count although "a" itself
        // said nothing. "b" started at 500 ms and still has its second line.
        const step steps[] = {
            {"a", 0, true},   {"a", 0, true},  {"a", 0, false}, {"a", 500, false},
            {"b", 0, true},   {"c", 0, true},  // the table is full: "c" shares one count
            {"d", 0, true},   {"e", 0, false}, // with "d" and "e"
            {"b", 600, true},                  // a's period is over: the sweep writes its count
            {"a", 0, true},
        };
        for (const step &s : steps) {
            SCOPED_TRACE(s.peer);
            sys_fake_clock_advance(s.advance_ms);
            EXPECT_EQ(limit.admit(s.peer), s.pass);
        }
        // The shared period began at 500 ms and is still running, so its count of 1 is written by
        // this call and not by the sweep.
        limit.flush();
    }
    sys_fake_clock_remove();
    std::string text = log.text();
    // 1100 ms had passed when this count was written, which is given as 2 s, rounded up.
    EXPECT_NE(text.find("client <a>: 2 connection messages suppressed in 2 s"), std::string::npos)
        << text;
    EXPECT_NE(text.find("client <other addresses>: 1 connection messages suppressed"),
              std::string::npos)
        << text;
    EXPECT_EQ(count_of(text, "suppressed"), 2u) << text;
}

TEST_F(access_fixture, ListNeedsLoginAndLogoutIsReported) {
    start();
    vqx_client &c = connect();
    text_reply rep;
    ASSERT_EQ(c.text("list", &rep), 0);
    EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_ACCESS_DENIED));
    login_newest(VQXS_RIGHT_READ);
    // The same line now gets past the login check and fails for another reason, so the earlier
    // refusal was due to the missing login.
    ASSERT_EQ(c.text("list", &rep), 0);
    // No device manager in this engine yet.
    EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_NOT_SUPPORTED));
    ASSERT_EQ(c.text("quit", &rep), 0);
    EXPECT_TRUE(c.peer_closed(5000));
    client_.reset();
    // The logout is reported as the connection ends, so connections are closed before the events
    // are compared.
    ap_->close_connections();
    EXPECT_EQ(events_, (std::vector<uint32_t>{VQXS_LOGIN_OK, VQXS_LOGIN_LOGGED_OUT}));
    // The logout names the account it ends, as the login did.
    EXPECT_EQ(event_users_, (std::vector<std::string>{"anna", "anna"}));
}

TEST_F(access_fixture, RecordedPortStaysWhenTheEndpointsStop) {
    // A fixed number is needed here, since the test compares the recorded port with the one
    // configured.
    uint16_t first = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(first, 0);
    start(tcp_path(first));
    uint16_t port = 0;
    ASSERT_TRUE(ap_->recorded_port(&port));
    EXPECT_EQ(port, first);

    // A restart that rebuilds the endpoints keeps the port recorded at the start.
    ap_->stop_endpoints();
    // Set to 0 before each query, so that a call which reports success without storing the port is
    // noticed.
    port = 0;
    EXPECT_TRUE(ap_->recorded_port(&port));
    EXPECT_EQ(port, first);
    cfg_node_t next;
    cfg_init(&next);
    // The rebuilt endpoint gets a port chosen by the system, while the recorded one has to stay at
    // the first value.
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
    // The level has to let notices through for the start messages to reach the file.
    sys_log_set_level(&log, SYS_LOG_NOTICE);
    vqxs_status_set_logs(&log, nullptr);
    start();
    // Stops the connection side while the log is still attached. The log is a local of this test,
    // so it is detached before it is closed: the fixture's TearDown goes on using the access
    // points after this function has returned.
    ap_->close_connections();
    vqxs_status_set_logs(nullptr, nullptr);
    sys_log_close(&log);

    std::string text = vqx_test::read_file(path);
    size_t count = 0;
    // The blank before "<" keeps "access point started <" out of this count; that message is
    // looked for separately below.
    for (size_t at = text.find("access point start <"); at != std::string::npos;
         at = text.find("access point start <", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
    EXPECT_NE(text.find("access point started <"), std::string::npos) << text;
}

// A transport whose listener never reports that it listens: it waits for its abort.
struct never_ready_ctx {
    // Event descriptor that the abort makes readable to wake the blocked listener.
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
// Blocks until the abort or for at most 30 seconds, so a missing abort makes the test slow but
// does not hang it. It reports closing, as a listener does that was told to stop.
int never_ready_server_open(void *ctx, const char *, int *) {
    pollfd p{static_cast<never_ready_ctx *>(ctx)->wake, POLLIN, 0};
    poll(&p, 1, 30000);
    return SYS_E_CLOSING;
}
// Constantly "not ready", so the start keeps waiting until its own time limit.
int never_ready_is_ready(void *) {
    return 0;
}
// Called while another thread sits in server_open. The written count stays in the descriptor, so a
// poll that begins after the abort returns at once as well.
int never_ready_abort(void *ctx) {
    uint64_t one = 1;
    return write(static_cast<never_ready_ctx *>(ctx)->wake, &one, sizeof one) == sizeof one
               ? 0
               : SYS_E_SYSTEM;
}
// Takes the "pipe:" prefix because endpoint texts with an unknown prefix are refused before any
// transport is asked. The test registers this row instead of the standard transports.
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
        // The inner block destroys the access points before the client set and the library they
        // use are taken down.
        vqxs::access_points ap("x", &clients, vqxs::access_identity{});
        try {
            ap.start(&tree, "", false, nullptr, nullptr);
            ADD_FAILURE() << "the start did not fail";
        } catch (const vqxs::error &e) {
            // The start fails with the general access point status, and the time-out is kept as
            // the system code beside it. The code is read inside the handler, before later calls
            // can replace it.
            EXPECT_EQ(e.status(), VQXS_E_ACCESS_POINT);
            int sys_code = 0;
            sys_error_get(nullptr, nullptr, &sys_code, nullptr);
            EXPECT_EQ(sys_code, SYS_ERROR_TIMEOUT);
        }
        // The clock started at 1000 ms and has to show the whole listening wait, so the start did
        // not give up early.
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
    // The path's third part plays the password: the line must not contain it anywhere, while the
    // fields and the scheme in front of it stay readable.
    ASSERT_EQ(vqxs_access_device_line(&pb, 3, 1, "szklarnia", "ZT605", "proxy:relay/2801/tajne/7"),
              0);
    std::string line(reinterpret_cast<char *>(pb.data), pb.length);
    EXPECT_EQ(line.find("tajne"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("3;1;szklarnia;ZT605;proxy:", 0), 0u) << line;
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
    // A TCP endpoint without a port or address gets port 2800, and a serial one without settings
    // gets 9600/8/n/1/rtscts. Serial and shared memory count as permanent. A recorded port of -1
    // means there is none, as with an address given without a port. Prefixes are case-sensitive,
    // so "TCP" is refused.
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
        // After a refusal the output is not looked at; the empty values in those rows are just
        // fillers.
        if (r.rc != 0) continue;
        EXPECT_EQ(p.path, r.path);
        EXPECT_EQ(p.permanent, r.permanent);
        EXPECT_EQ(p.recorded_port, r.port);
    }
}

// The start throws instead of skipping the endpoint it does not know, and TearDown then destroys
// an object whose start never finished.
TEST_F(access_fixture, UnknownEndpointFailsTheStart) {
    cfg_set_string_at(&tree_, "server", "usb:1", "");
    vqxs::access_identity id;
    ap_ = std::make_unique<vqxs::access_points>("x", &clients_, id);
    EXPECT_THROW(ap_->start(&tree_, "", false, nullptr, nullptr), vqxs::error);
}

// ---- TLS ----

class access_tls_fixture : public access_fixture {
  protected:
    // To be called before start(), which looks for the certificate in this directory. The
    // certificate is made with openssl, so tests skip themselves when that is not available before
    // they get here.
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
    // Index 1 is therefore the configured endpoint, the one that announces TLS.
    ASSERT_EQ(ports_.size(), 2u); // the default endpoint first
    ASSERT_TRUE(ap_->tls_available());

    vqx_client &c = connect(ports_[1]);
    std::string banner, sys, hw;
    bool tls = false;
    ASSERT_EQ(c.identify(&banner, &sys, &hw, &tls), 0);
    EXPECT_TRUE(tls);
    EXPECT_EQ(banner, "VQX server V3.11.0 P1.111 TLS");
    ASSERT_EQ(c.start_tls(), 0);
    // Looks into the client's own channel to make sure that the session really is encrypted and
    // did not just carry on in clear text.
    auto *ctx = static_cast<inet_context_t *>(c.channel()->context);
    ASSERT_NE(ctx->tls, nullptr);
    EXPECT_EQ(SSL_version(ctx->tls), TLS1_3_VERSION);
    text_reply rep;
    ASSERT_EQ(c.text("ver", &rep), 0);
    EXPECT_EQ(rep.data, "VQX server V3.11.0 P1.111\r\n");
    // Has to come before the local client below connects, because the login goes to the newest
    // connection in the list.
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

// "tls" sent together with the line before it: the handshake that follows the reply finds the
// socket as the client left it.
TEST_F(access_tls_fixture, TlsStartsAfterLinesSentTogether) {
    if (!vqx_test::openssl_available()) GTEST_SKIP() << "openssl not available";
    install_certificate();
    cfg_set_int_at(&tree_, "ssl", "enable", 1);
    start();
    vqx_client &c = connect();
    std::string bytes = "ver\r\ntls\r\n";
    // The server may have taken both lines in one receive. It must not take anything beyond them,
    // or the first handshake bytes would be missing from the socket when TLS starts.
    ASSERT_EQ(c.send_raw(bytes.data(), bytes.size()), 0);
    text_reply t;
    ASSERT_EQ(read_text_reply(c, &t), 0);
    EXPECT_EQ(t.data, "VQX server V3.11.0 P1.111\r\n");
    ASSERT_EQ(read_text_reply(c, &t), 0);
    EXPECT_EQ(t.status, 0u);
    // The "tls" line has already been sent and answered, so the client side of the handshake is
    // started directly on the channel.
    tls_context_record_t made{};
    ASSERT_EQ(tls_context_new(&made), 0);
    tls_start_record_t rec{};
    rec.context = made.context;
    rec.client = 1;
    rec.handshake_timeout_ms = c.timeout_ms;
    EXPECT_EQ(comm_device_control(c.channel(), COMM_CTL_TLS_START, sizeof rec, &rec), 0);
    ASSERT_EQ(c.text("name", &t), 0);
    EXPECT_EQ(t.data, "Stacja\r\n");
    // The connection goes before the TLS context it was made from.
    client_.reset();
    tls_context_free(made.context);
}

// Pipes and shared memory cannot carry TLS: "id" never announces it there and "tls" refuses.
TEST_F(access_tls_fixture, TlsIsAnnouncedOnlyWhereTheEndpointCanStartIt) {
    if (!vqx_test::openssl_available()) GTEST_SKIP() << "openssl not available";
    install_certificate();
    vqx_test::temp_dir runtime{"vqxs_access_run_"};
    const char *old_runtime = getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the text that getenv returned; afterwards the old
    // pointer is just compared with null.
    std::string saved = old_runtime != nullptr ? old_runtime : "";
    // Set before the start, so that the pipe and its client meet in a private directory. The
    // process id in the names keeps test programs running at the same time apart.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string id = std::to_string(getpid());
    std::string pipe_name = "acc" + id;
    std::string shm_name = "vqxacc" + id;
    // Both are added to the tree, and start() adds the TCP endpoint, so one set of access points
    // serves all three kinds.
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
        // Starts as the opposite of the expected answer, so identify() has to set it for the row
        // to pass.
        bool tls = !r.tls;
        ASSERT_EQ(c.identify(&banner, &sys, &hw, &tls), 0);
        EXPECT_EQ(tls, r.tls);
        if (r.tls) {
            EXPECT_EQ(c.start_tls(), 0);
        } else {
            // The low byte 0x2e is 46, the same number that the text command "tls" answers when
            // TLS is not supported.
            EXPECT_EQ(c.start_tls(), 0x3000002e);
        }
        text_reply rep;
        ASSERT_EQ(c.text("quit", &rep), 0);
    }
    // The access points stop before the variable is restored and before the temporary directory is
    // removed at the end of the test.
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
    // The start itself succeeds: enabled TLS without a certificate is left out, and the endpoint
    // serves clear text.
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
        // "id" has to work in clear text, since it is how a client learns that TLS is offered.
        ASSERT_EQ(c.text("id", &rep), 0);
        EXPECT_EQ(rep.status, 0u);
        ASSERT_EQ(c.text("name", &rep), 0);
        EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_ACCESS_DENIED));
        EXPECT_EQ(rep.data, "TLS required\r\n");
        // Unlike an ordinary refusal, this one also ends the connection after the reply.
        EXPECT_TRUE(c.peer_closed(5000));
    }
    {
        vqx_client &c = connect();
        // Command 5 is the login, which passes without one elsewhere; here it must not carry a
        // password in clear text, and the connection closes.
        std::string req = raw_header(1, 5, 0);
        ASSERT_EQ(c.send_raw(req.data(), req.size()), 0);
        EXPECT_TRUE(c.peer_closed(5000));
    }
    vqx_client &c = connect();
    ASSERT_EQ(c.start_tls(), 0);
    ASSERT_EQ(c.text("name", &rep), 0);
    EXPECT_EQ(rep.data, "Stacja\r\n");
    // Neither the refused request nor the text commands came to the handler.
    EXPECT_EQ(calls_, 0);
}

// Every answer leaves in one write, its header and data together, whatever the size: a second
// write would wait for the client's delayed acknowledgement. Where the channel can tell what
// has come, one receive takes a request's header with its data (as much as the input buffer
// holds); elsewhere the bytes are read as before, the first byte, the rest of the header, the
// data.
TEST_F(access_fixture, AnswersGoInOneWriteAndRequestsInOneReceive) {
    start();
    ASSERT_EQ(vqx_test::recording_register(), 0);
    struct row {
        const char *path;
        uint32_t size;
        std::vector<uint32_t> reads; // bytes each read gave
    };
    // A header takes 28 bytes and the input buffer 16384, so 16356 data bytes are the most that
    // fit beside it, and 16357 leave 1 for a second read. For 65536 the total is 65564, less 16384
    // gives 49180: the rest is read in one piece although it is larger than the buffer. On "recx:"
    // the reads are 1, then 27, then the data.
    const row rows[] = {
        {"rec:c", 0, {28}},
        {"rec:c", 1, {29}},
        {"rec:c", 1000, {1028}},
        {"rec:c", 16356, {16384}},
        {"rec:c", 16357, {16384, 1}},
        {"rec:c", 40000, {16384, 23644}},
        {"rec:c", 65536, {16384, 49180}},
        {"recx:c", 0, {1, 27}},
        {"recx:c", 1000, {1, 27, 1000}},
        {"recx:c", 65536, {1, 27, 65536}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.path) + " " + std::to_string(r.size));
        vqx_test::recording_reset();
        std::string data(r.size, '\0');
        for (uint32_t i = 0; i < r.size; ++i) data[i] = static_cast<char>(i * 7);
        uint8_t raw[VQXS_PACKET_HEADER_SIZE];
        // Command 5 passes without a login, and the largest row is exactly the size allowed before
        // one.
        vqxs_packet_build(raw, 9, 5, 0, 0, data.data(), r.size);
        vqx_test::recording_feed(std::string(reinterpret_cast<char *>(raw), sizeof raw) + data);

        ASSERT_NO_FATAL_FAILURE(serve_recorded(r.path));

        std::vector<vqx_test::recording_call> writes = vqx_test::recording_writes();
        ASSERT_EQ(writes.size(), 1u);
        const std::string &out = writes[0].bytes;
        ASSERT_EQ(out.size(), VQXS_PACKET_HEADER_SIZE + r.size);
        vqxs_packet_header_t h;
        ASSERT_EQ(vqxs_packet_check_header(reinterpret_cast<const uint8_t *>(out.data()), &h),
                  VQXS_PACKET_OK);
        EXPECT_EQ(h.command, VQXS_PACKET_REPLY);
        EXPECT_EQ(h.request_id, 9u);
        EXPECT_EQ(out.substr(VQXS_PACKET_HEADER_SIZE), data); // the scripted handler echoes

        // Reads that gave nothing, such as the one that finds the fed bytes used up, are left out
        // of the comparison.
        std::vector<uint32_t> reads;
        for (const vqx_test::recording_call &c : vqx_test::recording_reads())
            if (!c.bytes.empty()) reads.push_back(static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(reads, r.reads);
    }
}

// Two requests sent together: the second is taken from the bytes the first one's receive
// brought, or, when its header or data crosses the end of the input buffer, completed by the
// next receive; each gets its own answer with its own data, in order.
TEST_F(access_fixture, PipelinedRequestsAreAnsweredInOrder) {
    start();
    ASSERT_EQ(vqx_test::recording_register(), 0);
    struct row {
        uint32_t first, second; // data sizes
        std::vector<uint32_t> reads;
    };
    // Each request adds a 28-byte header. In the first row 128 and 228 make 356. In the second the
    // first request takes 16328, leaving 56 for the next header and 28 of its data bytes; the
    // other 972 follow. In the third 16356 and 28 fill the buffer exactly. In the last 36056 less
    // 16384 leaves 19672.
    const row rows[] = {
        {100, 200, {356}},              // both in one receive
        {16300, 1000, {16384, 972}},    // the second's header crosses the buffer's end
        {16328, 0, {16384}},            // the second's header ends the buffer
        {16000, 20000, {16384, 19672}}, // the rest of the second's data is larger than the buffer
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.first) + " + " + std::to_string(r.second));
        vqx_test::recording_reset();
        std::string bytes, data[2];
        const uint32_t sizes[2] = {r.first, r.second};
        for (int k = 0; k < 2; ++k) {
            data[k].resize(sizes[k]);
            // Adding k makes the two data patterns differ from the first byte, so answers with
            // exchanged data would be noticed.
            for (uint32_t i = 0; i < sizes[k]; ++i)
                data[k][i] = static_cast<char>(i * 5 + k);
            uint8_t raw[VQXS_PACKET_HEADER_SIZE];
            vqxs_packet_build(raw, static_cast<uint16_t>(k + 1), 5, 0, 0, data[k].data(), sizes[k]);
            bytes += std::string(reinterpret_cast<char *>(raw), sizeof raw) + data[k];
        }
        vqx_test::recording_feed(bytes);

        ASSERT_NO_FATAL_FAILURE(serve_recorded("rec:c"));

        std::vector<vqx_test::recording_call> writes = vqx_test::recording_writes();
        ASSERT_EQ(writes.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const std::string &out = writes[k].bytes;
            ASSERT_EQ(out.size(), VQXS_PACKET_HEADER_SIZE + sizes[k]);
            vqxs_packet_header_t h;
            ASSERT_EQ(vqxs_packet_check_header(reinterpret_cast<const uint8_t *>(out.data()), &h),
                      VQXS_PACKET_OK);
            EXPECT_EQ(h.request_id, static_cast<uint16_t>(k + 1));
            EXPECT_TRUE(out.compare(VQXS_PACKET_HEADER_SIZE, std::string::npos, data[k]) == 0);
        }
        std::vector<uint32_t> reads;
        for (const vqx_test::recording_call &c : vqx_test::recording_reads())
            if (!c.bytes.empty()) reads.push_back(static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(reads, r.reads);
    }
}

// Lines and a request sent together come in one receive and are answered one write each.
TEST_F(access_fixture, LinesAndARequestSentTogetherComeInOneReceive) {
    start();
    ASSERT_EQ(vqx_test::recording_register(), 0);
    vqx_test::recording_reset();
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, 4, 5, 0, 0, "ab", 2);
    vqx_test::recording_feed("ver\r\nname\r\n" +
                             std::string(reinterpret_cast<char *>(raw), sizeof raw) + "ab");
    ASSERT_NO_FATAL_FAILURE(serve_recorded("rec:c"));
    std::vector<vqx_test::recording_call> writes = vqx_test::recording_writes();
    ASSERT_EQ(writes.size(), 3u);
    // The count covers the line end: 25 characters and CR LF make 27, and "Stacja" with its line
    // end makes 8.
    EXPECT_EQ(writes[0].bytes, "0 27 ok\r\nVQX server V3.11.0 P1.111\r\n");
    EXPECT_EQ(writes[1].bytes, "0 8 ok\r\nStacja\r\n");
    EXPECT_EQ(writes[2].bytes.substr(VQXS_PACKET_HEADER_SIZE), "ab");
    std::vector<vqx_test::recording_call> reads = vqx_test::recording_reads();
    ASSERT_FALSE(reads.empty());
    // "ver" and "name" with their line ends are 5 and 6 bytes, then come the header and the two
    // data bytes. Later reads are not checked.
    EXPECT_EQ(reads[0].bytes.size(), 11u + VQXS_PACKET_HEADER_SIZE + 2u);
}

// ---- with the engine: the dispatcher behind the connection ----

class engine_fixture : public ::testing::Test {
  protected:
    // The configuration is saved into the temporary home first, because the engine reads its
    // endpoints and the site name from there when it opens.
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
    // The client hangs up before the engine closes. The check for null covers a SetUp that stopped
    // before the engine was created.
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

    // Declared before srv_, so the directory outlives the engine that works in it.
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
    // Status 11 is the answer to a command the dispatcher does not know, 14 the one for missing
    // rights. The same connection carries every row, so neither ends it.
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
    // A login without an account is refused; the connection stays.
    ASSERT_EQ(c.login("anna", "haslo", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_LOGIN));
    // The refused login still carries one data byte, and that byte is 0.
    EXPECT_EQ(rep.data, std::string(1, '\0'));
    // Command 3 ends the session: it is answered with success first, and the server closes after
    // that.
    ASSERT_EQ(c.request(3, 0, "", &rep), 0);
    EXPECT_EQ(rep.header.parameter, 0u);
    EXPECT_TRUE(c.peer_closed(5000));
}

TEST_F(engine_fixture, ClientListShowsTheTcpClient) {
    vqx_client &c = connect();
    text_reply t;
    // Waits until the connection's thread has entered the client in the list, so that the count
    // and at(0) below hold.
    ASSERT_EQ(c.text("ver", &t), 0);
    vqxs_clients_t *set = srv_->clients();
    ASSERT_EQ(vqxs_clients_count(set), 1u);
    EXPECT_EQ(vqxs_client_login(set->list.at(0), "anna", VQXS_RIGHT_READ), VQXS_LOGIN_OK);

    pbuf_t reply;
    pbuf_init(&reply);
    // The call is made inside the process, and its caller appears in the list too, which is why
    // one TCP client gives a count of 2.
    ASSERT_EQ(engine_test::admin_call(*srv_, 13, &reply), 0);
    pbuf_rewind(&reply);
    uint32_t count = 0;
    ASSERT_EQ(pbuf_get_u32(&reply, &count), 0);
    ASSERT_EQ(count, 2u); // the in-process caller first
    std::vector<std::string> users, peers;
    for (uint32_t i = 0; i < count; ++i) {
        char user[64], peer[VQXS_PEER_SIZE];
        // n passes the buffer's size in and is changed by the call, so it is set again before the
        // second string.
        uint32_t n = sizeof user;
        ASSERT_EQ(pbuf_get_string_into(&reply, user, &n), 0);
        n = sizeof peer;
        ASSERT_EQ(pbuf_get_string_into(&reply, peer, &n), 0);
        int32_t when;
        // The time is not compared, but it has to be read to bring the buffer to the next client's
        // entry.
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
    // While the lock is held a request is answered at once with "locked" instead of waiting, so
    // this thread can ask and hold the lock at the same time.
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
    // Runs with the exclusive lock still held; new requests are let in again by the unlock that
    // follows. The tree stays alive until the restart has returned.
    EXPECT_NO_THROW(srv_->restart(req));
    srv_->unlock_exclusive();
    cfg_destroy(&tree);
    EXPECT_TRUE(c.peer_closed(5000));

    std::vector<uint16_t> ports = srv_->access()->listening_ports();
    ASSERT_EQ(ports.size(), 1u);
    vqx_client d;
    ASSERT_EQ(d.connect(tcp_path(ports[0])), 0);
    // The same command as under the lock now gets the dispatcher's ordinary refusal, so the lock
    // is gone and the new endpoint reaches the same engine.
    ASSERT_EQ(d.request(26, 0, "", &rep), 0);
    EXPECT_EQ(rep.header.parameter, vqxs_packet_status(VQXS_E_QUERY));
}

} // namespace
