// The call channel against a scripted server on loopback: framing and header checks, statuses,
// intermediate packets, the sticky failure, cancelling and the background priority; the
// identity exchange's refusals and the TLS downgrade rule of the opening.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "common/vqxs_packet.h"
#include "peers.h"
#include "recording_channel.h"
#include "vqx_test.h"

namespace {

// ---- the scripted server's side ----

bool chan_test_read(int fd, void *buf, size_t n) {
    // Loops until all n bytes have arrived, because one read on a stream may return less than was
    // asked for. False means a timeout, a closed connection or an error, and buf may then be
    // partly filled.
    auto *p = static_cast<uint8_t *>(buf);
    size_t got = 0;
    while (got < n) {
        pollfd pf = {fd, POLLIN, 0};
        // The ten seconds bound each wait and not the whole read, so a script whose client falls
        // silent ends by itself and the join of its thread returns.
        if (poll(&pf, 1, 10000) <= 0) return false;
        ssize_t r = ::read(fd, p + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// Repeats after a short write until the whole string is out. A failed write ends it without a
// report: the client may already have closed, and the test then judges what the client returned.
void chan_test_write(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

// Takes one byte at a time so that nothing behind the newline is consumed; a binary packet that
// follows directly stays in the socket for the next reader. Carriage returns are dropped. After
// 1000 bytes or a closed connection the caller gets what was collected, possibly an empty string.
std::string chan_test_line(int fd) {
    std::string line;
    char c;
    for (int i = 0; i < 1000 && chan_test_read(fd, &c, 1); ++i) {
        if (c == '\n') break;
        if (c != '\r') line += c;
    }
    return line;
}

// One request as the server side saw it. Scripts fill it on the server thread, so the test body
// may look at it only after joining that thread.
struct chan_test_request {
    vqxs_packet_header_t header{};
    std::string data;
};

// The header has to pass its check first, since its data_size decides how many more bytes belong
// to this request. On false the scripts return without an answer, which closes the connection.
bool chan_test_read_request(int fd, chan_test_request *r) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    if (!chan_test_read(fd, raw, sizeof raw)) return false;
    if (vqxs_packet_check_header(raw, &r->header) != VQXS_PACKET_OK) return false;
    r->data.assign(r->header.data_size, '\0');
    return r->header.data_size == 0 || chan_test_read(fd, r->data.data(), r->header.data_size);
}

// One packet; `tamper` may change the encoded header before it is sent.
std::string chan_test_packet(uint16_t id, uint32_t command, uint32_t parameter, uint32_t system,
                             const std::string &data,
                             const std::function<void(uint8_t *)> &tamper = nullptr) {
    // The packet is built completely, checksums included, before tamper gets the header. A change
    // made there therefore contradicts the checksums unless tamper computes them again itself.
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, id, command, parameter, system, data.data(),
                      static_cast<uint32_t>(data.size()));
    if (tamper) tamper(raw);
    // The length is given explicitly, as the header contains zero bytes at which a plain C string
    // would end.
    return std::string(reinterpret_cast<char *>(raw), sizeof raw) + data;
}

// Stores the number with its highest byte first, as the packet header has it: 0x1234 becomes 00 00
// 12 34.
void chan_test_put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A host that records what the channel reports and gives prepared answers. One callback adds one
// entry to both codes and data, so the same index in the two lists belongs to the same report.
struct chan_test_host {
    std::vector<int> codes;
    std::vector<std::string> data;
    int answer_sending = 0;
    int answer_question = 0;
    int questions = 0;
    // The sink keeps the address of this object. A copy of the struct would still report into the
    // original, so the tests pass a pointer to the sink of a local that outlives the call.
    vqxs_host_sink_t sink{&chan_test_host::callback, this};
    static int callback(void *user, int kind, int code, uint32_t size, const void *data) {
        auto *h = static_cast<chan_test_host *>(user);
        h->codes.push_back(code);
        // A report without data still adds an empty string; otherwise the indexes of data would
        // slip against those of codes.
        h->data.emplace_back(data ? std::string(static_cast<const char *>(data), size) : "");
        // The kind is looked at before the code, so a question gets its own answer whatever its
        // code is. Of the other reports only the sending one can be refused, the rest are answered
        // with 0.
        if (kind == VQXC_HOST_QUESTION) {
            ++h->questions;
            return h->answer_question;
        }
        return code == VQXC_REPORT_SENDING ? h->answer_sending : 0;
    }
};

// Holds one client channel and one listening socket for the whole test. A test may run several
// rounds on them: serve, open, exchange, join, then destroy the channel before the next round.
class ClientChannelScripted : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxc_server_init(&ch_, nullptr);
        ch_.restart_wait_ms = 0;
        // The port is handed back through port_, and path() builds the channel's address from it.
        listen_fd_ = vqx_test::bind_loopback(SOCK_STREAM, false, &port_);
        ASSERT_GE(listen_fd_, 0);
        // Listening starts before any client connects. The kernel completes a connection from its
        // queue, so open_channel need not wait until the server thread has reached accept.
        ASSERT_EQ(listen(listen_fd_, 4), 0);
    }
    void TearDown() override {
        // Closing the channel comes first: a script still blocked in a read then sees the end of
        // the connection and the join returns promptly. The listener goes last because the server
        // thread uses it.
        vqxc_server_close(&ch_, nullptr);
        if (server_.joinable()) server_.join();
        vqxc_server_destroy(&ch_, nullptr);
        if (listen_fd_ >= 0) ::close(listen_fd_);
    }
    // Serves one connection with the script on a thread.
    void serve(std::function<void(int)> script) {
        // The previous thread must have been joined, since assigning to a std::thread that is
        // still joinable terminates the program. The script is copied into the thread, but
        // whatever it captured by reference has to live until the join.
        server_ = std::thread([this, script] {
            pollfd pf = {listen_fd_, POLLIN, 0};
            // If no client ever connects, the thread gives up after ten seconds instead of holding
            // the join for good.
            if (poll(&pf, 1, 10000) <= 0) return;
            int fd = accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) return;
            // The connection is closed as soon as the script returns, so a script that returns
            // early plays a server that hangs up.
            script(fd);
            ::close(fd);
        });
    }
    std::string path() const { return "inet:tcp/127.0.0.1/" + std::to_string(port_); }
    // The channel opened on the scripted server as an opening leaves it.
    void open_channel() {
        // Creates and opens the device by hand, with no identity exchange and no login. The first
        // bytes the script reads are thus the request under test.
        ASSERT_EQ(vqxc_server_prepare(&ch_), 0);
        ch_.path = path();
        ASSERT_EQ(comm_device_create(&ch_.device, ch_.path.c_str()), 0);
        ch_.device_created = 1;
        ASSERT_EQ(comm_device_open(&ch_.device, ch_.path.c_str(), 0), 0);
        // Set last, when the device is really open.
        ch_.open.store(1);
    }
    int exchange(uint32_t command, const std::string &request, pbuf_t *reply,
                 const vqxs_host_sink_t *host = nullptr) {
        // Goes straight to vqxc_server_exchange with a fixed parameter of 7, which the server side
        // can recognise. The request buffer lives only for this call; the reply buffer belongs to
        // the caller, who also frees it.
        pbuf_t req;
        pbuf_init(&req);
        pbuf_assign(&req, request.data(), static_cast<uint32_t>(request.size()));
        vqxs_call_t call{};
        call.command = command;
        call.parameter = 7;
        call.request = &req;
        call.reply = reply;
        int rc = vqxc_server_exchange(&ch_, host, &call);
        pbuf_free(&req);
        return rc;
    }

    vqxc_server_t ch_;
    // Minus one means that there is no listener. A script that closes the socket has to put this
    // value back, or TearDown would close the same number a second time.
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::thread server_;
};

TEST_F(ClientChannelScripted, AnswersAreCheckedAndStatusesMapped) {
    using tamper_t = std::function<void(uint8_t *)>;
    // The status travels in the parameter field of the answer. system_out is compared only for
    // rows that fail, so its value in a successful row has no effect.
    struct answer_case {
        const char *name;
        uint32_t command;
        uint32_t status;
        uint32_t system;
        std::string data;
        tamper_t tamper;
        bool wrong_id;
        int rc;
        int system_out;
    };
    // Bytes 20 to 23 hold the header's own checksum; inverting one of them leaves the rest of the
    // header correct.
    const tamper_t bad_header_crc = [](uint8_t *raw) { raw[20] ^= 0xff; };
    // Bytes 24 to 27 hold the checksum of the data. A packet without data must not carry one, so a
    // number here is refused although there is nothing to check it against.
    const tamper_t empty_with_crc = [](uint8_t *raw) { chan_test_put32(raw + 24, 0x1234); };
    const tamper_t bad_data_crc = [](uint8_t *raw) { raw[27] ^= 0x01; };
    // The header checksum is computed again after the first byte was changed. Without that the row
    // would fail on the checksum and say nothing about the mark.
    const tamper_t bad_mark = [](uint8_t *raw) {
        raw[0] = 0x81;
        chan_test_put32(raw + 20, vqxs_packet_header_crc(raw));
    };
    // The system code depends on the result: status 22 with system 77 gives VQXC_E_DEVICE and 77,
    // statuses 41, 32 and 7 come back as the system code themselves, while access, login and
    // malformed answers leave 0.
    const answer_case cases[] = {
        {"ok with data", 1, 0, 0, "abc", nullptr, false, 0, 0},
        {"access denied", 1, 14, 0, "", nullptr, false, VQXC_E_ACCESS, 0},
        {"device error", 1, 22, 77, "", nullptr, false, VQXC_E_DEVICE, 77},
        {"busy", 1, 41, 0, "", nullptr, false, VQXC_E_BUSY, 41},
        {"engine locked is busy", 1, 32, 0, "", nullptr, false, VQXC_E_BUSY, 32},
        {"login refused", 1, 42, 0, "", nullptr, false, VQXC_E_LOGIN, 0},
        {"other status", 1, 7, 0, "", nullptr, false, VQXC_E_SERVER, 7},
        {"header crc", 1, 0, 0, "abc", bad_header_crc, false, VQXC_E_INVALID_DATA, 0},
        {"empty with data crc", 1, 0, 0, "", empty_with_crc, false, VQXC_E_INVALID_DATA, 0},
        {"data crc", 1, 0, 0, "abc", bad_data_crc, false, VQXC_E_INVALID_DATA, 0},
        {"mark", 1, 0, 0, "", bad_mark, false, VQXC_E_INVALID_DATA, 0},
        {"command out of range", 74, 0, 0, "", nullptr, false, VQXC_E_INVALID_DATA, 0},
        {"other request", 1, 0, 0, "", nullptr, true, VQXC_E_INVALID_DATA, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chan_test_request seen;
        serve([&](int fd) {
            if (!chan_test_read_request(fd, &seen)) return;
            // The cast keeps the wrong number within 16 bits, so 65535 turns into 0 and still
            // differs from the request's number.
            uint16_t id =
                c.wrong_id ? uint16_t(seen.header.request_id + 1) : seen.header.request_id;
            chan_test_write(fd,
                            chan_test_packet(id, c.command, c.status, c.system, c.data, c.tamper));
        });
        open_channel();
        pbuf_t reply;
        pbuf_init(&reply);
        int rc = exchange(17, "req", &reply);
        // The join comes before seen is examined: the server thread writes it, and only the end of
        // that thread makes the values visible here without a race.
        server_.join();
        EXPECT_EQ(rc, c.rc);
        // No row expects -1, so a system code that was never filled in would be noticed.
        int sys = -1;
        vqxc_error_get(nullptr, &sys, nullptr);
        if (rc != 0) {
            EXPECT_EQ(sys, c.system_out);
        }
        EXPECT_EQ(seen.header.command, 17u);
        EXPECT_EQ(seen.header.parameter, 7u);
        EXPECT_EQ(seen.data, "req");
        if (rc == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(reply.data), reply.length), c.data);
        }
        pbuf_free(&reply);
        // The next row creates the device anew, so the channel is emptied here. The listener and
        // its port stay, and the wait is set to 0 again as SetUp did.
        vqxc_server_destroy(&ch_, nullptr);
        ch_.restart_wait_ms = 0;
    }
}

TEST_F(ClientChannelScripted, IntermediatePacketsReachTheHostBeforeTheAnswer) {
    serve([&](int fd) {
        chan_test_request r;
        if (!chan_test_read_request(fd, &r)) return;
        uint16_t id = r.header.request_id;
        // All four packets leave in one write, so the client has to find their borders from the
        // sizes in the headers. They carry the number of the request, as the final answer does.
        chan_test_write(fd, chan_test_packet(id, VQXS_PACKET_PROGRESS, 213, 0, "p1") +
                                chan_test_packet(id, VQXS_PACKET_PROGRESS, 214, 0, "") +
                                chan_test_packet(id, VQXS_PACKET_PROGRESS, 219, 0, "p3") +
                                chan_test_packet(id, VQXS_PACKET_REPLY, 0, 0, "final"));
    });
    open_channel();
    chan_test_host host;
    pbuf_t reply;
    pbuf_init(&reply);
    ASSERT_EQ(exchange(9, "", &reply, &host.sink), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(reply.data), reply.length), "final");
    pbuf_free(&reply);
    // The parameter of a progress packet arrives as the report code. The two leading reports take
    // indexes 0 and 1, so packet 213 with its text p1 is entry 2 and packet 219 with p3 is entry
    // 4.
    std::vector<int> want = {VQXC_REPORT_SENDING,  VQXC_REPORT_RECEIVING, 213, 214, 219,
                             VQXC_REPORT_RECEIVING};
    EXPECT_EQ(host.codes, want);
    EXPECT_EQ(host.data[2], "p1");
    EXPECT_EQ(host.data[4], "p3");
}

TEST_F(ClientChannelScripted, NothingIsSentWhenCancelledFailedBeforeOrGivingWay) {
    serve([](int fd) {
        char c;
        chan_test_read(fd, &c, 1); // anything sent would arrive here
    });
    open_channel();
    pbuf_t reply;
    pbuf_init(&reply);

    chan_test_host cancel;
    // The host refuses at the sending report, which comes before the request is written. The byte
    // counter checked at the end confirms that nothing left.
    cancel.answer_sending = VQXC_ANSWER_NO;
    EXPECT_EQ(exchange(9, "x", &reply, &cancel.sink), VQXC_E_CANCELLED);

    // A background call gives way to a waiting foreground call, and is not recorded.
    ch_.foreground_count = 1;
    // The count was raised by hand to stand for a foreground call that is waiting. The background
    // call must neither change that count nor leave a recorded failure, as giving way says nothing
    // about the connection.
    EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 15, nullptr, &reply, VQXC_PRIORITY_BACKGROUND),
              VQXC_E_CANCELLED);
    EXPECT_EQ(ch_.foreground_count, 1);
    EXPECT_EQ(ch_.last_failure.load(), 0);
    // Back to zero, so that the check after the foreground call below shows that call's own effect
    // on the count.
    ch_.foreground_count = 0;

    // A recorded failure is returned at once by every binary exchange.
    ch_.last_failure.store(VQXC_E_IO);
    EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 9, nullptr, &reply, VQXC_PRIORITY_FOREGROUND),
              VQXC_E_IO);
    // The early return has to undo the foreground count too; a count left at 1 would make later
    // background calls give way to nobody.
    EXPECT_EQ(ch_.foreground_count, 0);
    EXPECT_EQ(ch_.bytes_sent.load(), 0u);
    EXPECT_EQ(ch_.repeats, 0u);
    pbuf_free(&reply);
}

TEST_F(ClientChannelScripted, ALostServerIsRecordedAfterOneRepeat) {
    // The server answers nothing and closes; the re-open finds no server either.
    serve([this](int fd) {
        ::close(listen_fd_);
        // Marks the listener as closed for TearDown. It is closed before the request is read, so
        // by the time the client notices the loss there is nothing left to connect to.
        listen_fd_ = -1;
        chan_test_request r;
        chan_test_read_request(fd, &r);
    });
    open_channel();
    // open_channel does no login and so leaves the credentials unset; they are filled in here for
    // the re-open.
    ch_.login = "ola";
    ch_.password = "x";
    pbuf_t reply;
    pbuf_init(&reply);
    chan_test_host host;
    int rc = vqxc_server_call(&ch_, &host.sink, 9, nullptr, &reply, VQXC_PRIORITY_NEUTRAL);
    server_.join();
    EXPECT_EQ(rc, VQXC_E_IO);
    EXPECT_EQ(ch_.repeats, 1u);
    EXPECT_NE(std::find(host.codes.begin(), host.codes.end(), VQXC_REPORT_REPEAT),
              host.codes.end());
    EXPECT_EQ(ch_.last_failure.load(), VQXC_E_IO);
    // The counter is kept to compare the second call with. That call must return the recorded
    // failure without sending a byte and without a further repeat.
    uint32_t sent = ch_.bytes_sent.load();
    EXPECT_EQ(vqxc_server_call(&ch_, nullptr, 10, nullptr, &reply, VQXC_PRIORITY_NEUTRAL),
              VQXC_E_IO);
    EXPECT_EQ(ch_.bytes_sent.load(), sent);
    EXPECT_EQ(ch_.repeats, 1u);
    pbuf_free(&reply);
}

// A refusal is the server's answer: the call returns its code at once, the connection is not
// opened again, nothing is recorded, and the next call goes over the same connection.
TEST_F(ClientChannelScripted, ARefusalIsReturnedAtOnceAndTheSessionKept) {
    // Statuses with different meanings may share one client code, as 7, 20 and 2 do. What the rows
    // have in common is that the server did answer, so none of them counts as a lost connection.
    const struct {
        uint32_t status, system;
        int rc;
    } cases[] = {
        {7, 0, VQXC_E_SERVER},  // "not supported" and the like
        {20, 0, VQXC_E_SERVER}, //
        {2, 0, VQXC_E_SERVER},  // an invalid request
        {14, 0, VQXC_E_ACCESS}, // a right refused
        {22, 5, VQXC_E_DEVICE}, // the device's own error
        {41, 0, VQXC_E_BUSY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        int requests = 0;
        serve([&](int fd) {
            chan_test_request r;
            if (!chan_test_read_request(fd, &r)) return;
            ++requests;
            chan_test_write(fd, chan_test_packet(r.header.request_id, VQXS_PACKET_REPLY, c.status,
                                                 c.system, ""));
            // The second request is awaited on the same socket, and serve accepts a single
            // connection. A client that connected again would stay in the listener's queue without
            // an answer.
            if (!chan_test_read_request(fd, &r)) return;
            ++requests;
            chan_test_write(fd, chan_test_packet(r.header.request_id, VQXS_PACKET_REPLY, 0, 0,
                                                 "dalej"));
        });
        open_channel();
        ch_.login = "ola";
        ch_.password = "x";
        // A re-open would find nobody answering: bounded, so that the fault fails quickly.
        ch_.timeout_ms = 5000;
        chan_test_host host;
        pbuf_t reply;
        pbuf_init(&reply);
        EXPECT_EQ(vqxc_server_call(&ch_, &host.sink, 21, nullptr, &reply, VQXC_PRIORITY_FOREGROUND),
                  c.rc);
        EXPECT_EQ(ch_.repeats, 0u);
        EXPECT_EQ(std::find(host.codes.begin(), host.codes.end(), VQXC_REPORT_REPEAT),
                  host.codes.end());
        // A recorded failure would be returned to the next call at once, so a mere refusal must
        // leave this at 0 for the session to remain usable.
        EXPECT_EQ(ch_.last_failure.load(), 0);
        EXPECT_EQ(ch_.open.load(), 1);
        ASSERT_EQ(vqxc_server_call(&ch_, nullptr, 22, nullptr, &reply, VQXC_PRIORITY_FOREGROUND),
                  0);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(reply.data), reply.length), "dalej");
        pbuf_free(&reply);
        vqxc_server_close(&ch_, nullptr);
        server_.join();
        // Read after the join because the script counts on its own thread. Two means that both
        // calls reached the one accepted connection.
        EXPECT_EQ(requests, 2);
        vqxc_server_destroy(&ch_, nullptr);
        ch_.restart_wait_ms = 0;
    }
}

// ---- identity ----

// Answers "id" with the text, then (when asked) "tls" with status 46, then a login with rights.
void chan_test_identity_server(int fd, const std::string &id_text, bool login_too) {
    // The opening begins in text. The status line gives the length of what follows it without
    // counting itself: the text of 34 bytes with P1.111 and Linux but no third line is announced
    // as "0 34 ok".
    if (chan_test_line(fd) != "id") return;
    chan_test_write(fd, "0 " + std::to_string(id_text.size()) + " ok\r\n" + id_text);
    // Leaving here closes the connection right after the identity, so the client has nothing but
    // that text to decide on.
    if (!login_too) return;
    for (int i = 0; i < 4; ++i) {
        uint8_t first;
        if (!chan_test_read(fd, &first, 1)) return;
        // Text lines and binary packets may both come next, and the first byte tells them apart.
        // It has been consumed by then, so each branch puts it back in front of what it reads.
        if (first != VQXS_PACKET_MARK) {
            std::string line(1, static_cast<char>(first));
            line += chan_test_line(fd);
            if (line == "tls") chan_test_write(fd, "46 0 error\r\n");
            continue;
        }
        uint8_t raw[VQXS_PACKET_HEADER_SIZE];
        raw[0] = first;
        if (!chan_test_read(fd, raw + 1, sizeof raw - 1)) return;
        vqxs_packet_header_t h;
        if (vqxs_packet_check_header(raw, &h) != VQXS_PACKET_OK) return;
        std::string data(h.data_size, '\0');
        // The data is read even for a command that gets no answer, as the next round would
        // otherwise take it for the start of a new line or packet.
        if (h.data_size && !chan_test_read(fd, data.data(), h.data_size)) return;
        if (h.command == VQXC_CMD_LOGIN) {
            // The login answer consists of one byte, 0x01, which the opening stores as the
            // channel's rights.
            chan_test_write(fd, chan_test_packet(h.request_id, 1, 0, 0, std::string(1, '\x01')));
            return;
        }
    }
}

TEST_F(ClientChannelScripted, IdentityRefusals) {
    // The first two rows differ from the accepted P1.111 in the number after the dot and in the
    // one before it. The others are not a proper identity at all: two lines, four lines, and a
    // foreign name.
    const struct {
        const char *id;
        int rc;
    } cases[] = {
        {"VQX server V3.11.0 P1.110\r\nLinux\r\nx86_64\r\n", VQXC_E_VERSION},
        {"VQX server V3.11.0 P2.111\r\nLinux\r\nx86_64\r\n", VQXC_E_VERSION},
        {"VQX server V3.11.0 P1.111\r\nLinux\r\n", VQXC_E_INVALID_DATA},
        {"VQX server V3.11.0 P1.111\r\nLinux\r\nx86_64\r\nmore\r\n", VQXC_E_INVALID_DATA},
        {"Other server 1.0\r\nLinux\r\nx86_64\r\n", VQXC_E_INVALID_DATA},
    };
    vqx_test::temp_dir keys("vqxc-keys-");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        std::string id = c.id;
        serve([id](int fd) { chan_test_identity_server(fd, id, false); });
        int rc = vqxc_server_create_remote(&ch_, nullptr, path().c_str(), "ola", "x",
                                           keys.path().c_str(), "Zaklad");
        server_.join();
        EXPECT_EQ(rc, c.rc);
        // A refused opening has to clean up after itself. The loop relies on it, since the next
        // row uses the same channel without destroying it first.
        EXPECT_EQ(ch_.open.load(), 0);
        EXPECT_EQ(ch_.device_created, 0);
        if (c.rc == VQXC_E_VERSION) {
            const char *text = nullptr;
            vqxc_error_get(nullptr, nullptr, &text);
            EXPECT_STREQ(text, "server version 3.11.0");
        }
    }
}

TEST_F(ClientChannelScripted, TlsRefusedByTheServerIsAcceptedOnlyWithoutAPin) {
    vqx_test::temp_dir keys("vqxc-keys-");
    const std::string id = "VQX server V3.11.0 P1.111 TLS\r\nLinux\r\nx86_64\r\n";
    serve([id](int fd) { chan_test_identity_server(fd, id, true); });
    ASSERT_EQ(vqxc_server_create_remote(&ch_, nullptr, path().c_str(), "ola", "x",
                                        keys.path().c_str(), "Zaklad"),
              0);
    server_.join();
    // The offer is remembered from the word TLS in the identity, but status 46 to the tls command
    // leaves the session without encryption and the login goes on over the plain connection.
    EXPECT_EQ(ch_.tls_offered, 1);
    EXPECT_EQ(ch_.tls_session, nullptr);
    EXPECT_EQ(ch_.rights, 0x01);
    EXPECT_EQ(ch_.last_failure.load(), 0);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    // Once the site has a pinned certificate, the same answer is a refusal.
    std::ofstream(vqxc_pin_path(keys.path().c_str(), "Zaklad")) << "SHA256 00:11";
    serve([id](int fd) { chan_test_identity_server(fd, id, true); });
    EXPECT_EQ(vqxc_server_create_remote(&ch_, nullptr, path().c_str(), "ola", "x",
                                        keys.path().c_str(), "Zaklad"),
              VQXC_E_TLS);
    server_.join();
    EXPECT_EQ(ch_.open.load(), 0);
}

} // namespace

// ---- the engine in process ----

namespace chan_test_engine {
int result = 0;
int error_code = 0;
int error_system = 0;
const char *error_text = "";
uint32_t seen_command = 0;
uint8_t seen_rights = 0;
bool seen_connection_null = false;

int call(vqxs_handle_t, const vqxs_host_sink_t *, vqxs_call_t *c) {
    seen_command = c->command;
    seen_rights = c->rights;
    seen_connection_null = c->connection == nullptr;
    // The reply is filled for failing results too, so the result alone decides whether the call
    // succeeded. A call may come without a reply buffer.
    if (c->reply) pbuf_assign(c->reply, "ok", 2);
    return result;
}
// Reports the prepared error independently of result, so a row can let the call fail with
// 0x30000029 while the error query still says 0.
int get_error(int *code, int *kind, int *system_code, const char **text) {
    if (code) *code = error_code;
    if (kind) *kind = 0;
    if (system_code) *system_code = error_system;
    if (text) *text = error_text;
    return error_code;
}
} // namespace chan_test_engine

// Each request leaves in one write, its header and data together, whatever the size, also on a
// channel whose transport has no gathered write; the answer's header comes in one read.
TEST(ClientChannelFraming, EachRequestIsOneWrite) {
    const struct {
        const char *path;
        uint32_t size;
    } rows[] = {
        {"rec:s", 0},      {"rec:s", 1},       {"rec:s", 16356},  {"rec:s", 16357},
        {"rec:s", 70000},  {"recx:s", 0},      {"recx:s", 100},   {"recx:s", 70000},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.path) + " " + std::to_string(r.size));
        vqxc_server_t ch;
        vqxc_server_init(&ch, nullptr);
        ASSERT_EQ(vqxc_server_prepare(&ch), 0);
        // The recording transport is registered before a device is created from its path, and
        // reset so that the writes of an earlier row are not counted here.
        ASSERT_EQ(vqx_test::recording_register(), 0);
        vqx_test::recording_reset();
        ASSERT_EQ(comm_device_create(&ch.device, r.path), 0);
        ch.device_created = 1;
        ASSERT_EQ(comm_device_open(&ch.device, r.path, 0), 0);
        ch.open.store(1);
        // There is no server thread, so the answer is laid ready before the request is sent. It
        // carries number 0, which is the number of the first request on a fresh channel.
        vqx_test::recording_feed(chan_test_packet(0, VQXS_PACKET_REPLY, 0, 0, "ok"));

        std::string data(r.size, 'q');
        pbuf_t req, reply;
        pbuf_init(&req);
        pbuf_init(&reply);
        pbuf_assign(&req, data.data(), r.size);
        vqxs_call_t call{};
        call.command = 32;
        call.request = &req;
        call.reply = &reply;
        EXPECT_EQ(vqxc_server_exchange(&ch, nullptr, &call), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(reply.data), reply.length), "ok");
        pbuf_free(&req);
        pbuf_free(&reply);

        std::vector<vqx_test::recording_call> writes = vqx_test::recording_writes();
        ASSERT_EQ(writes.size(), 1u);
        // Compares the whole write byte for byte with a packet built here, so the number, command,
        // checksums and data all have to agree, not just the length.
        EXPECT_EQ(writes[0].bytes, chan_test_packet(0, 32, 0, 0, data));
        std::vector<vqx_test::recording_call> reads = vqx_test::recording_reads();
        ASSERT_FALSE(reads.empty());
        // The first read asks for the header alone, since the length of the data is known only
        // from it.
        EXPECT_EQ(reads[0].bytes.size(), VQXS_PACKET_HEADER_SIZE);
        EXPECT_EQ(ch.bytes_sent.load(), VQXS_PACKET_HEADER_SIZE + r.size);
        vqxc_server_destroy(&ch, nullptr);
    }
}

TEST(ClientChannelInProcess, EngineResultsBecomeClientResults) {
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    ASSERT_EQ(vqxc_server_prepare(&ch), 0);
    ch.in_process = 1;
    ch.engine.call = chan_test_engine::call;
    ch.engine.get_error = chan_test_engine::get_error;
    ch.engine_handle = reinterpret_cast<vqxs_handle_t>(&ch);
    ch.rights = 0x08;
    // Engine codes are 0x30000000 plus a status: 0x30000029 is status 41, busy, and 0x30000016 is
    // status 22, whose system code 1234 comes from the error query. The bare 13 lies below the
    // base; the unsigned subtraction wraps to 0xd000000d, a negative int, and must not pass for
    // 0x3000000d, which counts as success.
    const struct {
        const char *name;
        int result;
        int error_code;
        int error_system;
        int rc;
        int system_out;
    } cases[] = {
        {"success", 0, 0, 0, 0, 0},
        {"end of session", 0x3000000d, 0, 0, 0, 0},
        {"plain error is no success", 13, 0, 0, VQXC_E_SERVER, int(13u - 0x30000000u)},
        {"busy", 0x30000029, 0, 0, VQXC_E_BUSY, 0x29},
        {"locked is busy", 0x30000020, 0, 0, VQXC_E_BUSY, 0x20},
        {"engine failure", 0x30000022, 0x30000022, 5, VQXC_E_SERVER, 0x22},
        {"device code", 0x30000016, 0x30000016, 1234, VQXC_E_DEVICE, 1234},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chan_test_engine::result = c.result;
        chan_test_engine::error_code = c.error_code;
        chan_test_engine::error_system = c.error_system;
        chan_test_engine::error_text = "engine says no";
        pbuf_t reply;
        pbuf_init(&reply);
        int rc = vqxc_server_call(&ch, nullptr, 11, nullptr, &reply, VQXC_PRIORITY_FOREGROUND);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(chan_test_engine::seen_command, 11u);
        EXPECT_EQ(chan_test_engine::seen_rights, 0x08);
        EXPECT_TRUE(chan_test_engine::seen_connection_null);
        // The count has to return to zero after a failing call just as after a good one.
        EXPECT_EQ(ch.foreground_count, 0);
        if (rc == 0) {
            // On success the reply is handed over with its cursor at the start, ready to be
            // decoded.
            EXPECT_EQ(reply.cursor, 0u);
        } else {
            int sys = 0;
            vqxc_error_get(nullptr, &sys, nullptr);
            EXPECT_EQ(sys, c.system_out);
        }
        pbuf_free(&reply);
    }
    // Without the engine's call function nothing is called.
    ch.engine.call = nullptr;
    EXPECT_EQ(vqxc_server_call(&ch, nullptr, 11, nullptr, nullptr, VQXC_PRIORITY_NEUTRAL),
              VQXC_E_SYSTEM);
    vqxc_server_destroy(&ch, nullptr);
}
