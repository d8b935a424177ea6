// The relay proxy: the reply lines and the line reader, the relay keys and the datagrams, and
// a whole engine registering at a relay played by the test on loopback (tunnel mode: "reg",
// "listen", "echo", a client reaching the engine through "proxy"; direct mode: the register
// and removal datagrams).
#include "core/relay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "common/byteorder.h"
#include "common/sys/time.h"
#include "core/access.h"
#include "core/clients.h"
#include "engine_home.h"
#include "fake_channel.h"
#include "vqx_test.h"

namespace {

// A well-formed reply is exactly three digits followed by the end of the line or a space, and the
// text starts after that space. "00", "0000", "000x" and " 000" break that shape and give number 0
// with an empty text. "001" and "999 x" keep the shape but have no result of their own, so they
// are bad lines that still report their number and text.
TEST(RelayReply, NumbersMapToResults) {
    struct {
        const char *line;
        int result;
        uint32_t number;
        const char *text;
    } cases[] = {
        {"000", VQXS_RELAY_OK, 0, ""},
        {"000 ok", VQXS_RELAY_OK, 0, "ok"},
        {"000 1:10.0.0.1:2800", VQXS_RELAY_OK, 0, "1:10.0.0.1:2800"},
        {"003 denied", VQXS_RELAY_DENIED, 3, "denied"},
        {"004", VQXS_RELAY_NOT_FOUND, 4, ""},
        {"005 timeout", VQXS_RELAY_TIMEOUT, 5, "timeout"},
        {"006", VQXS_RELAY_FAILURE, 6, ""},
        {"007 error", VQXS_RELAY_FAILURE, 7, "error"},
        {"008", VQXS_RELAY_NOT_SUPPORTED, 8, ""},
        {"100 site", VQXS_RELAY_MORE_DATA, 100, "site"},
        {"001", VQXS_RELAY_BAD_LINE, 1, ""},
        {"999 x", VQXS_RELAY_BAD_LINE, 999, "x"},
        {"00", VQXS_RELAY_BAD_LINE, 0, ""},
        {"0000", VQXS_RELAY_BAD_LINE, 0, ""},
        {"000x", VQXS_RELAY_BAD_LINE, 0, ""},
        {" 000", VQXS_RELAY_BAD_LINE, 0, ""},
        {"", VQXS_RELAY_BAD_LINE, 0, ""},
    };
    for (const auto &c : cases) {
        // Both outputs start with values no case expects, so a parse that returned early without
        // setting them would fail here, bad lines included. The text must come back as an empty
        // string, not null.
        uint32_t number = 77;
        const char *text = nullptr;
        EXPECT_EQ(vqxs_relay_parse_reply(c.line, &number, &text), c.result) << c.line;
        EXPECT_EQ(number, c.number) << c.line;
        EXPECT_STREQ(text, c.text) << c.line;
    }
}

// The reader takes one byte at a time and returns 0 while the line is unfinished, 1 when LF
// completes it and VQXS_RELAY_BAD_LINE when it grows too long.
TEST(RelayLine, CarriageReturnsDroppedAndLongLinesRefused) {
    vqxs_relay_line_t l;
    vqxs_relay_line_init(&l);
    const char in[] = "ec\rho\r\n";
    int rc = 0;
    // The bound leaves out the terminating NUL of the literal, and the loop stops at the first
    // nonzero result. A CR in the middle is dropped like the one at the end, so "ec", CR, "ho"
    // reads as "echo".
    for (size_t i = 0; i + 1 < sizeof in && rc == 0; ++i)
        rc = vqxs_relay_line_take(&l, static_cast<uint8_t>(in[i]));
    EXPECT_EQ(rc, 1);
    EXPECT_STREQ(l.text, "echo");

    // The reader is initialised again before each new line, because the text and length of the
    // last one are still in it.
    vqxs_relay_line_init(&l);
    for (unsigned i = 0; i < VQXS_RELAY_LINE_MAX; ++i) ASSERT_EQ(vqxs_relay_line_take(&l, 'a'), 0);
    // A full line still accepts CR, since a dropped character takes no room; only a further kept
    // character overflows it.
    EXPECT_EQ(vqxs_relay_line_take(&l, '\r'), 0);
    EXPECT_EQ(vqxs_relay_line_take(&l, '\n'), 1); // 255 characters fit
    vqxs_relay_line_init(&l);
    for (unsigned i = 0; i < VQXS_RELAY_LINE_MAX; ++i) ASSERT_EQ(vqxs_relay_line_take(&l, 'a'), 0);
    // The 256th character is refused as soon as it arrives, without waiting for LF.
    EXPECT_EQ(vqxs_relay_line_take(&l, 'a'), VQXS_RELAY_BAD_LINE);

    // The greeting is matched as a case-sensitive prefix: a version may follow it or be absent,
    // but a missing last letter is a mismatch.
    EXPECT_TRUE(vqxs_relay_is_greeting("TOVRAN vqx proxy 2.1"));
    EXPECT_TRUE(vqxs_relay_is_greeting("TOVRAN vqx proxy"));
    EXPECT_FALSE(vqxs_relay_is_greeting("TOVRAN vqx prox"));
    EXPECT_FALSE(vqxs_relay_is_greeting("tovran vqx proxy"));

    char out[VQXS_RELAY_LINE_SIZE];
    // The limit of 255 counts the CR LF: 253 + 2 = 255 fits and its length is returned, while 254
    // + 2 = 256 is refused with a negative result and an emptied buffer, so no cut line can be
    // sent.
    EXPECT_EQ(vqxs_relay_format(out, "%s\r\n", std::string(253, 'x').c_str()), 255);
    EXPECT_EQ(vqxs_relay_format(out, "%s\r\n", std::string(254, 'x').c_str()), -VQXS_RELAY_BAD_LINE);
    EXPECT_STREQ(out, "");
}

// A key counts as a relay when it begins with a nonzero number or with the digit 0. The rest of
// the key is not checked, so "1x" and "-1" pass, while setting names such as "enable" in the same
// section do not.
TEST(RelayKeys, NumbersAndLeadingZeroNameRelays) {
    struct {
        const char *key;
        bool relay;
    } cases[] = {{"1", true},  {"2", true},  {"0", true},    {"00", true},  {"12", true},
                 {"x", false}, {"", false},  {"enable", false}, {"-1", true}, {"1x", true}};
    for (const auto &c : cases) EXPECT_EQ(vqxs_relay_key_is_relay(c.key), c.relay) << c.key;
    // The first argument is the direct mode: it selects UDP, the tunnel mode TCP. Both use port
    // 2801 as long as no test has set another one.
    EXPECT_EQ(vqxs_relay_path(true, "relay.example"), "inet:udp/relay.example/2801");
    EXPECT_EQ(vqxs_relay_path(false, "10.0.0.9"), "inet:tcp/10.0.0.9/2801");
}

// The register datagram is 20 bytes of numbers followed by five text fields of 65 bytes, 64
// characters and a NUL each: 20 + 5 * 65 = 345. The texts therefore start at 20, 85, 150, 215 and
// 280.
TEST(RelayDatagram, FieldsBigEndianTextsCutTo64) {
    std::string longname(70, 's');
    uint8_t d[VQXS_RELAY_REGISTER_SIZE];
    vqxs_relay_register_datagram(d, 0x01020304u, 0, 3000, "banner", "sys", "hw", longname.c_str(),
                                 "pw");
    EXPECT_EQ(vqx::get_be32(d), 3u);
    EXPECT_EQ(vqx::get_be32(d + 4), 0x01020304u);
    // The third number is the length of the whole datagram, the same value as
    // VQXS_RELAY_REGISTER_SIZE.
    EXPECT_EQ(vqx::get_be32(d + 8), 345u);
    EXPECT_EQ(vqx::get_be32(d + 12), 0u);
    EXPECT_EQ(vqx::get_be16(d + 16), 3000u);
    EXPECT_EQ(vqx::get_be16(d + 18), 0u);
    EXPECT_STREQ(reinterpret_cast<char *>(d + 20), "banner");
    EXPECT_STREQ(reinterpret_cast<char *>(d + 85), "sys");
    EXPECT_STREQ(reinterpret_cast<char *>(d + 150), "hw");
    // The 70 characters are cut to 64. Building the string stops at the first NUL, so this also
    // proves that byte 279 ends the name before the password begins at 280.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(d + 215)), std::string(64, 's'));
    EXPECT_STREQ(reinterpret_cast<char *>(d + 280), "pw");
    // Byte 344 is the last of the password field; the buffer is not cleared beforehand, so the
    // function has to fill the fields to their end.
    EXPECT_EQ(d[344], 0);

    uint8_t r[VQXS_RELAY_REMOVAL_SIZE];
    // The removal has a shorter header and two texts: 12 + 2 * 65 = 142, with the name at 12 and
    // the password at 77. Its first number is 7, where a registration has 3.
    vqxs_relay_removal_datagram(r, 5, longname.c_str(), "pw");
    EXPECT_EQ(vqx::get_be32(r), 7u);
    EXPECT_EQ(vqx::get_be32(r + 8), 142u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(r + 12)), std::string(64, 's'));
    EXPECT_STREQ(reinterpret_cast<char *>(r + 77), "pw");
}

// ---- one link stepped by the test on a scripted channel and the fake clock --------------------

constexpr uint64_t relay_t0 = 5000000;
const char relay_greeting[] = "TOVRAN vqx proxy 2.0\r\n";
// The two colons after the site name enclose an empty password. The script compares the line
// literally, so it must agree with the site name and the identity given in SetUp.
const char relay_reg[] = "reg Stacja::2:0.0.0.0:4294967295:VQX server V3.11.0 P1.111:Linux test:PC\r\n";

// Runs one link without its thread: the test calls run_step itself, the relay is a script of
// answers and expected writes, and time passes on the fake clock. A wait of 120 s thus costs no
// real time and can be compared exactly.
class RelayLinkSteps : public ::testing::Test {
  protected:
    // The clock is installed first so that everything created after it sees fake time. The script
    // and the link are tied together by the same path, "fake:relay".
    void SetUp() override {
        sys_fake_clock_install(relay_t0, 1700000000, 0);
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(vqx_test::fake_channel_register(), 0);
        ASSERT_EQ(vqxs_clients_init(&clients_), 0);
        vqxs::access_identity id{"VQX server V3.11.0 P1.111", "Linux test", "PC", 0};
        set_ = std::make_unique<vqxs::access_points>("Stacja", &clients_, id);
        proxy_ = std::make_unique<vqxs::proxy>(set_.get(), nullptr);
        script_ = vqx_test::fake_channel_script("fake:relay");
        link_ = std::make_unique<vqxs::proxy_connection>(proxy_.get(), "fake:relay");
        ASSERT_TRUE(link_->channel_created());
    }
    // The objects go in the reverse order of their creation, because the link holds a pointer to
    // the proxy, the proxy one to the access points and those one to the clients. The channel
    // library is cleaned up once the link no longer holds a channel.
    void TearDown() override {
        link_.reset();
        proxy_.reset();
        set_.reset();
        vqxs_clients_destroy(&clients_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // The relay's side of a registration that succeeds.
    void script_registration() {
        // The script alternates what the relay sends with what the engine must write, ending at
        // the point where the link is registered and has nothing more to send.
        script_->answer(relay_greeting)
            .expect(relay_reg)
            .answer("000\r\n")
            .expect("listen\r\n")
            .answer("000 listening\r\n");
    }
    // One step: the delay it returns and the fake time it took.
    uint64_t step(uint64_t *took_ms) {
        // The tick comes from the fake clock, so the difference is the time the step spent
        // waiting, not the run time of the test.
        uint64_t before = sys_tick_ms();
        uint64_t delay = link_->run_step();
        *took_ms = sys_tick_ms() - before;
        return delay;
    }

    vqxs_clients_t clients_;
    std::unique_ptr<vqxs::access_points> set_;
    std::unique_ptr<vqxs::proxy> proxy_;
    std::shared_ptr<vqx_test::fake_script> script_;
    std::unique_ptr<vqxs::proxy_connection> link_;
};

// Every way the first step of a closed link can end: the delay before the next one, what the
// engine wrote and how long the step waited for the relay.
TEST_F(RelayLinkSteps, FirstStepEndsInRegistrationOrARetryAMinuteLater) {
    // Each value selects one script in the switch below; the table gives the outcome for it.
    // "exit" is expected after a denial, an unsupported "listen" or silence following "reg", but
    // not after a wrong greeting or a malformed reply.
    enum class relay { refuse_open, silent, other_greeting, reg_denied, reg_malformed,
                       reg_silent, listen_unsupported, registers };
    struct {
        const char *name;
        relay does;
        uint64_t delay;
        uint64_t took_ms;
        std::string written;
        bool registered;
    } cases[] = {
        {"connection refused", relay::refuse_open, VQXS_RELAY_RETRY_MS, 0, "", false},
        {"no greeting within 60 s", relay::silent, VQXS_RELAY_RETRY_MS, VQXS_RELAY_TIMEOUT_MS, "",
         false},
        {"another greeting", relay::other_greeting, VQXS_RELAY_RETRY_MS, 0, "", false},
        {"reg denied", relay::reg_denied, VQXS_RELAY_RETRY_MS, 0,
         std::string(relay_reg) + "exit\r\n", false},
        {"reg answered by no reply line", relay::reg_malformed, VQXS_RELAY_RETRY_MS, 0, relay_reg,
         false},
        {"reg unanswered for 60 s", relay::reg_silent, VQXS_RELAY_RETRY_MS, VQXS_RELAY_TIMEOUT_MS,
         std::string(relay_reg) + "exit\r\n", false},
        {"listen not supported", relay::listen_unsupported, VQXS_RELAY_RETRY_MS, 0,
         std::string(relay_reg) + "listen\r\nexit\r\n", false},
        {"registers", relay::registers, 0, 0, std::string(relay_reg) + "listen\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a link that has never been opened. The old link is dropped before the
        // channels are reset, and the new script is fetched again because the reset discards the
        // scripts.
        link_.reset();
        vqx_test::fake_channel_reset();
        script_ = vqx_test::fake_channel_script("fake:relay");
        link_ = std::make_unique<vqxs::proxy_connection>(proxy_.get(), "fake:relay");
        switch (c.does) {
        case relay::refuse_open:
            script_->fail_open(SYS_ERROR_CONNECTION_REFUSED);
            break;
        // With nothing scripted the read of the greeting runs into its timeout, which is where the
        // expected 60 s come from.
        case relay::silent:
            break;
        case relay::other_greeting:
            script_->answer("HELLO\r\n");
            break;
        case relay::reg_denied:
            script_->answer(relay_greeting).expect(relay_reg).answer("003 denied\r\n").expect(
                "exit\r\n");
            break;
        // "ok" has no three-digit number, so it is not a reply at all: the link closes without
        // writing "exit".
        case relay::reg_malformed:
            script_->answer(relay_greeting).expect(relay_reg).answer("ok\r\n");
            break;
        case relay::reg_silent:
            // The timeout is scripted explicitly here because the script goes on after it: the
            // engine must still write "exit" to a relay that did not answer.
            script_->answer(relay_greeting).expect(relay_reg).time_out().expect("exit\r\n");
            break;
        case relay::listen_unsupported:
            script_->answer(relay_greeting)
                .expect(relay_reg)
                .answer("000\r\n")
                .expect("listen\r\n")
                .answer("008\r\n")
                .expect("exit\r\n");
            break;
        case relay::registers:
            script_registration();
            break;
        }
        uint64_t took = 0;
        // A delay of 0 asks for the next step at once, as a registered link goes straight on to
        // reading; every failure asks for VQXS_RELAY_RETRY_MS.
        EXPECT_EQ(step(&took), c.delay);
        EXPECT_EQ(took, c.took_ms);
        EXPECT_EQ(link_->registered(), c.registered);
        EXPECT_EQ(script_->written(), c.written);
        // An empty report means no mismatch between script and engine, and done() that the script
        // was used up; a step that stopped too early would pass the first check but not the
        // second.
        EXPECT_EQ(script_->report(), "");
        EXPECT_TRUE(script_->done());
        // A failed step leaves the channel closed for the retry.
        bool opened = c.does != relay::refuse_open;
        // The refused open has nothing to close and the registered link must stay open, so both
        // expect 0; the other cases expect exactly one close.
        EXPECT_EQ(script_->close_count(), opened && !c.registered ? 1 : 0);
    }
}

// A refused connection is retried, the link registers, answers "echo" only when the line is
// exactly "echo", is dropped after 120 s of silence and registers again on the next step.
TEST_F(RelayLinkSteps, RetryThenSilenceThenRegisteredAgain) {
    uint64_t took = 0;
    // The failure applies to the next open only, so the registration scripted below can use the
    // same script.
    script_->fail_open(SYS_ERROR_CONNECTION_REFUSED);
    ASSERT_EQ(step(&took), VQXS_RELAY_RETRY_MS);
    EXPECT_FALSE(link_->registered());
    sys_fake_clock_advance(VQXS_RELAY_RETRY_MS); // the thread's wait

    script_registration();
    ASSERT_EQ(step(&took), 0u);
    ASSERT_TRUE(link_->registered());

    // The trailing space makes this a different line. No write is scripted for it, so an answer
    // would appear in the report checked below.
    script_->answer("echo \r\n");
    EXPECT_EQ(step(&took), 0u);
    script_->answer("echo\r\n").expect("000 alive\r\n");
    EXPECT_EQ(step(&took), 0u);
    EXPECT_TRUE(link_->registered());
    EXPECT_EQ(script_->report(), "");

    // A relay that stays silent: the read waits 120 s, then the link closes and waits a minute.
    EXPECT_EQ(step(&took), VQXS_RELAY_RETRY_MS);
    // A registered link waits VQXS_RELAY_IDLE_MS for a line, longer than the VQXS_RELAY_TIMEOUT_MS
    // allowed for replies during registration.
    EXPECT_EQ(took, VQXS_RELAY_IDLE_MS);
    EXPECT_FALSE(link_->registered());
    // Only the registered connection was closed; the refused open at the start does not count.
    EXPECT_EQ(script_->close_count(), 1);
    sys_fake_clock_advance(VQXS_RELAY_RETRY_MS);

    script_registration();
    EXPECT_EQ(step(&took), 0u);
    // The registration itself takes no fake time, since the scripted answers are there when the
    // link reads them.
    EXPECT_EQ(took, 0u);
    EXPECT_TRUE(link_->registered());
    EXPECT_EQ(script_->opened_paths().size(), 3u); // the refused one counted
    EXPECT_EQ(script_->report(), "");
    EXPECT_TRUE(script_->done());
}

// ---- a relay played by the test -------------------------------------------------------------

// Longest wait of the test for the engine's next move, ms (events, never a sleep).
constexpr int relay_test_wait_ms = 30000;

// Binds to port 0 on loopback, so that the system picks a free port, and reads the choice back
// with getsockname in host byte order. A datagram socket needs no listen. The caller closes the
// returned socket; -1 means that bind or listen failed.
int relay_test_listen(int type, uint16_t *port) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
    if (type == SOCK_STREAM && listen(fd, 4) != 0) return -1;
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    *port = ntohs(a.sin_port);
    return fd;
}

// A closed connection also makes poll return 1, so the end of the stream counts as ready and is
// told apart by the recv that follows.
bool relay_test_ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, relay_test_wait_ms) == 1;
}

// Waiting before the accept turns an engine that never connects into -1 instead of a test that
// hangs.
int relay_test_accept(int fd) {
    return relay_test_ready(fd) ? accept(fd, nullptr, nullptr) : -1;
}

// One line without CR LF; "<eof>" when the peer closed, "<timeout>" when nothing came.
std::string relay_test_line(int fd) {
    std::string line;
    // One byte is read at a time so that nothing beyond LF is taken from the socket: the next line
    // stays there for the next call. If the peer closes in the middle of a line, the part already
    // read is given up for "<eof>".
    for (int i = 0; i < 4096; ++i) {
        if (!relay_test_ready(fd)) return "<timeout>";
        char c = 0;
        if (recv(fd, &c, 1, 0) != 1) return "<eof>";
        if (c == '\n') return line;
        if (c != '\r') line.push_back(c);
    }
    return line;
}

// MSG_NOSIGNAL makes a send to a link the engine has closed fail the assertion instead of ending
// the process with SIGPIPE. The assertion leaves only this helper, not the calling test.
void relay_test_send(int fd, const std::string &text) {
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Here the engine runs whole, with its own threads and real sockets, so the tests wait for events
// instead of stepping it.
class RelayEngine : public ::testing::Test {
  protected:
    // The relay port is shared by the whole process; it is put back so that a later test does not
    // inherit the port of this one.
    void TearDown() override { vqxs_relay_set_port(0); }

    // An engine with these configuration rows whose relay is played by the test: listens on a
    // free port (relay, port), starts the engine, accepts its link, greets it and reads its
    // registration line into reg. The link, or -1.
    template <size_t N>
    int start_with_relay(vqxs::main &srv, const char *const (&rows)[N][3], std::string *reg,
                         const char *greeting = "TOVRAN vqx proxy\r\n") {
        // The socket must listen and its port be set before the engine opens, since the engine
        // connects on its own from then on. A connection made before the accept below waits in the
        // backlog.
        relay = relay_test_listen(SOCK_STREAM, &port);
        if (relay < 0) return -1;
        vqxs_relay_set_port(port);
        engine_test::write_config(home, rows);
        engine_test::open_service(srv, home);
        int link = relay_test_accept(relay);
        if (link < 0) return -1;
        relay_test_send(link, greeting);
        *reg = relay_test_line(link);
        return link;
    }

    engine_test::engine_home home;
    int relay = -1;
    uint16_t port = 0;
};

TEST_F(RelayEngine, TunnelRegistersAndCarriesAClient) {
    // The key "x" has a host but is no relay key, so one link is expected although two hosts are
    // configured.
    const char *const rows[][3] = {{"proxy", "enable", "1"},   {"proxy", "direct", "0"},
                                   {"proxy", "password", "tajne"}, {"proxy", "1", "127.0.0.1"},
                                   {"proxy", "x", "192.0.2.1"}};
    vqxs::main srv;
    std::string reg;
    int link = start_with_relay(srv, rows, &reg, "TOVRAN vqx proxy 1.0\r\n");
    ASSERT_GE(link, 0);
    ASSERT_NE(srv.relay_proxy(), nullptr);
    EXPECT_FALSE(srv.relay_proxy()->direct());
    EXPECT_EQ(srv.relay_proxy()->link_paths(),
              std::vector<std::string>{"inet:tcp/127.0.0.1/" + std::to_string(port)});

    std::string site = srv.access()->site_name();
    // rfind with position 0 can match only at the start, so this is a prefix test; the system and
    // computer names after the banner depend on the machine and are left open.
    EXPECT_EQ(reg.rfind("reg " + site + ":tajne:2:0.0.0.0:4294967295:" + srv.banner() + ":", 0), 0u)
        << reg;
    relay_test_send(link, "000\r\n");
    EXPECT_EQ(relay_test_line(link), "listen");
    relay_test_send(link, "000 listening\r\n");
    relay_test_send(link, "echo\r\n");
    EXPECT_EQ(relay_test_line(link), "000 alive");
    // Not "echo": no answer; the next line the relay reads is the answer to "proxy".
    relay_test_send(link, "echo \r\nnoise\r\nproxy key-1\r\n");

    // "proxy" makes the engine open a second connection to the same relay port, so the listening
    // socket accepts again. The first connection remains the control link.
    int tunnel = relay_test_accept(relay);
    ASSERT_GE(tunnel, 0);
    relay_test_send(tunnel, "TOVRAN vqx proxy\r\n");
    EXPECT_EQ(relay_test_line(tunnel), "accept " + site + ":tajne:key-1");
    // The result 100 announces further lines, so the engine must read on to the 000 line, whose
    // text is the address of the client.
    relay_test_send(tunnel, "100\r\n000 198.51.100.7:40001\r\n");
    // This is the first line on the link since "000 alive", which proves that neither "echo " nor
    // "noise" was answered.
    EXPECT_EQ(relay_test_line(link), "000 ok");
    EXPECT_TRUE(vqx_test::wait_until([&] { return srv.relay_proxy()->proxied_count() == 1; }));
    // The address the relay states is kept as the relay's statement.
    EXPECT_TRUE(vqx_test::wait_until([&] {
        // The client list is changed by the engine's threads, so it is read under its mutex, and
        // the lock is released between two attempts of the wait.
        sys::mutex_guard g(&srv.clients()->mutex);
        for (const vqxs_client_t *c : srv.clients()->list) {
            if (c->relay && strcmp(c->peer, "198.51.100.7:40001 (relay-reported)") == 0) return true;
        }
        return false;
    }));

    // The client's protocol through the relay: "id" answers the identity.
    relay_test_send(tunnel, "id\r\n");
    // The answer to "id" has two lines: the first is checked only for having arrived, the second
    // must start with the banner.
    std::string status = relay_test_line(tunnel);
    EXPECT_NE(status, "<eof>");
    EXPECT_NE(status, "<timeout>");
    EXPECT_EQ(relay_test_line(tunnel).find(srv.banner()), 0u);
    // The client leaves; only its own connection ends and the link stays registered.
    close(tunnel);
    // The count drops on an engine thread some time after the close, hence the wait; the echo
    // after it shows that the link survived its client.
    EXPECT_TRUE(vqx_test::wait_until([&] { return srv.relay_proxy()->proxied_count() == 0; }));
    relay_test_send(link, "echo\r\n");
    EXPECT_EQ(relay_test_line(link), "000 alive");

    srv.close(nullptr);
    EXPECT_EQ(relay_test_line(link), "<eof>");
    close(link);
    close(relay);
    // The relay password is never written to a log.
    for (const auto &e : std::filesystem::recursive_directory_iterator(home.path(VQXS_PATH_LOG))) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(vqx_test::read_file(e.path()).find("tajne"), std::string::npos) << e.path();
    }
}

// Both passes start a new engine and a new relay socket; the only difference is the answer to
// "reg". The key "0" also covers a relay named by a leading zero.
TEST_F(RelayEngine, RefusedRegistrationGetsExitMalformedOneDoesNot) {
    for (bool malformed : {false, true}) {
        SCOPED_TRACE(malformed);
        const char *const rows[][3] = {{"proxy", "enable", "1"}, {"proxy", "direct", "0"},
                                       {"proxy", "0", "127.0.0.1"}};
        vqxs::main srv;
        std::string reg;
        int link = start_with_relay(srv, rows, &reg);
        ASSERT_GE(link, 0);
        EXPECT_EQ(reg.rfind("reg ", 0), 0u);
        relay_test_send(link, malformed ? "ok\r\n" : "003 denied\r\n");
        // After a malformed answer the very next read must be "<eof>", so an unexpected "exit"
        // would fail there.
        if (!malformed) {
            EXPECT_EQ(relay_test_line(link), "exit");
        }
        EXPECT_EQ(relay_test_line(link), "<eof>");
        srv.close(nullptr);
        close(link);
        close(relay);
    }
}

// A forwarded client whose connection to the relay cannot be opened is reported with 007 and
// the link is dropped.
TEST_F(RelayEngine, ProxiedConnectionThatCannotOpenIsReported) {
    const char *const rows[][3] = {{"proxy", "enable", "1"}, {"proxy", "direct", "0"},
                                   {"proxy", "1", "127.0.0.1"}};
    vqxs::main srv;
    std::string reg;
    int link = start_with_relay(srv, rows, &reg);
    ASSERT_GE(link, 0);
    EXPECT_EQ(reg.rfind("reg ", 0), 0u);
    relay_test_send(link, "000\r\n");
    EXPECT_EQ(relay_test_line(link), "listen");
    relay_test_send(link, "000\r\n");
    // Closing the listening socket does not touch the link already accepted, so the link can still
    // carry "proxy" and its error reply while a new connection to the port is refused.
    close(relay); // the second connection is refused
    relay_test_send(link, "proxy k2\r\n");
    EXPECT_EQ(relay_test_line(link), "007 error");
    EXPECT_EQ(relay_test_line(link), "<eof>");
    // The link's thread drops its entry after it closed the link.
    EXPECT_TRUE(vqx_test::wait_until([&] { return srv.relay_proxy()->proxied_count() == 0; }));
    srv.close(nullptr);
    close(link);
}

TEST_F(RelayEngine, DirectModeAnnouncesThePortAndRemovesItself) {
    uint16_t port = 0;
    // Direct mode sends datagrams, so start_with_relay, which waits for a stream connection,
    // cannot be used. The local relay and port hide the fixture's members of the same names.
    int relay = relay_test_listen(SOCK_DGRAM, &port);
    ASSERT_GE(relay, 0);
    vqxs_relay_set_port(port);
    // "direct" 0 with a "port" still runs in direct mode.
    const char *const rows[][3] = {{"proxy", "enable", "1"},   {"proxy", "direct", "0"},
                                   {"proxy", "port", "3000"},  {"proxy", "password", "pw"},
                                   {"proxy", "1", "127.0.0.1"}, {"proxy", "2", ""}};
    engine_test::write_config(home, rows);
    vqxs::main srv;
    engine_test::open_service(srv, home);
    ASSERT_NE(srv.relay_proxy(), nullptr);
    EXPECT_TRUE(srv.relay_proxy()->direct());
    // The key "2" has an empty host and gives no link, which leaves the one for "1".
    EXPECT_EQ(srv.relay_proxy()->link_paths().size(), 1u);

    uint8_t d[512];
    // recv would block without limit if no datagram came, so the wait stands before it. The buffer
    // is larger than 345, so a longer datagram would show in the length.
    ASSERT_TRUE(relay_test_ready(relay));
    ASSERT_EQ(recv(relay, d, sizeof d, 0), 345);
    EXPECT_EQ(vqx::get_be32(d), 3u);
    EXPECT_EQ(vqx::get_be16(d + 16), 3000u);
    // The site name may be longer than its field, so the expected text is cut to 64 characters as
    // well.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(d + 215)),
              srv.access()->site_name().substr(0, 64));
    EXPECT_STREQ(reinterpret_cast<char *>(d + 280), "pw");
    srv.close(nullptr);
    ASSERT_TRUE(relay_test_ready(relay));
    // The next datagram after the registration must be the removal sent by the close; a second
    // registration in between would fail on its length of 345.
    ASSERT_EQ(recv(relay, d, sizeof d, 0), 142);
    EXPECT_EQ(vqx::get_be32(d), 7u);
    close(relay);
}

} // namespace
