// Opening the channel to a real server (vqxdnt as a child on loopback): paths, identity, login
// and its refusal, TLS with the pinned certificate, pipe and shared-memory connections, a lost
// connection re-opened, and the client log of a connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "client/client_log.h"
#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "peers.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// Opens client channels to a real server child over plain TCP, TLS, a pipe, shared memory and a
// scripted relay, and checks what the channel, the pin file and the client log hold afterwards.
// Path, status-line, error and log helpers are tested without a server. The fixture shares one
// server among its tests but gives each its own channel and key folder, and a channel is closed
// and destroyed before it is opened again. The relay redirects the library's relay port while it
// lives, so it must exist before a relay path is opened. Reconnection uses a server of its own,
// since it stops it.
struct connect_test_host {
    int questions = 0;
    // Read at each question, so a test can change the answer between two openings with the same
    // host.
    int answer = VQXC_ANSWER_YES;
    vqxs_host_sink_t sink{&connect_test_host::callback, this};
    static int callback(void *user, int kind, int code, uint32_t, const void *) {
        auto *h = static_cast<connect_test_host *>(user);
        if (kind == VQXC_HOST_QUESTION && code == VQXC_REPORT_CERTIFICATE) {
            ++h->questions;
            return h->answer;
        }
        return 0;
    }
};

// Builds the text that a pin file holds: the name, a space and the digest as upper-case hex pairs
// joined by colons. Bytes 0a and ff under SHA1 would give "SHA1 0A:FF". A file that cannot be
// opened or parsed gives an empty string, which a caller must rule out before comparing.
std::string connect_test_fingerprint(const std::string &pem, const EVP_MD *md, const char *name) {
    FILE *f = fopen(pem.c_str(), "r");
    if (!f) return "";
    X509 *x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!x) return "";
    // Sized for the longest digest OpenSSL has. X509_digest stores the real length in n, 32 bytes
    // for SHA-256 and 20 for SHA-1.
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    X509_digest(x, md, d, &n);
    X509_free(x);
    std::string s = std::string(name) + " ";
    // Room for a colon, two digits and the terminator.
    char hex[4];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", d[i]);
        s += hex;
    }
    return s;
}

// TCP_NODELAY of the channel's socket as the system reports it.
bool conn_test_no_delay(comm_device_t *dev) {
    // Starts at -1 so that a descriptor the control call did not fill in is caught. The socket
    // stays the channel's own and must not be closed here.
    int32_t fd = -1;
    if (comm_device_control(dev, COMM_CTL_GET_SOCKET, sizeof fd, &fd) != 0 || fd < 0) return false;
    int on = 0;
    socklen_t len = sizeof on;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on != 0;
}

// Anything that starts with "local" goes to loopback port 28000, and a TCP host without a port
// gets 2800. A path that already has its port comes back untouched, so "tcp:host/3000" does not
// gain the "inet:" that "tcp:host" gets.
TEST(ClientPaths, SitePathsBecomeChannelPaths) {
    const struct {
        const char *site;
        const char *channel;
    } cases[] = {
        {"local", "inet:tcp/127.0.0.1/28000"},
        {"local:", "inet:tcp/127.0.0.1/28000"},
        {"localhost-anything", "inet:tcp/127.0.0.1/28000"},
        {"tcp:host", "inet:tcp/host/2800"},
        {"tcp:host/3000", "tcp:host/3000"},
        {"inet:tcp/host", "inet:tcp/host/2800"},
        {"inet:tcp/host/3000", "inet:tcp/host/3000"},
        {"pipe:srv", "pipe:srv/vqx"},
        {"pipe:/name", "pipe:/name"},
        {"shm:abc", "shm:abc"},
        {"serial:/dev/ttyS0", "serial:/dev/ttyS0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqxc_channel_path(c.site), c.channel) << c.site;
    // Characters that do not suit a file name become underscores, byte by byte: the "ł" takes two
    // bytes in UTF-8 and gives two. The slashes are replaced while the dots stay, so the site name
    // cannot add a folder to the path.
    EXPECT_EQ(vqxc_pin_path("/k", "Zakład/../x"), "/k/vqxs-Zak__ad_.._x.hash");
    // A folder that ends in a slash gets no second one, and a missing site is named 0000.
    EXPECT_EQ(vqxc_pin_path("/k/", nullptr), "/k/vqxs-0000.hash");
}

// A status is exactly three digits, then either the end or a space and a text. The last four lines
// all give 13: one has an unlisted number, one is too short, one too long and one has no digits.
TEST(ClientPaths, RelayStatusLines) {
    const struct {
        const char *line;
        int code;
        const char *text;
    } cases[] = {
        {"000", 0, ""},
        {"000 1:host:2800", 0, "1:host:2800"},
        {"003 no", 5, "no"},
        {"004", 2, ""},
        {"005", 1460, ""},
        {"006", 31, ""},
        {"007", 31, ""},
        {"008", 50, ""},
        {"100 entry", 234, "entry"},
        {"009", 13, ""},
        {"00", 13, ""},
        {"0000", 13, ""},
        {"abc", 13, ""},
    };
    for (const auto &c : cases) {
        const char *text = nullptr;
        EXPECT_EQ(vqxc_proxy_parse_status(c.line, &text), c.code) << c.line;
        // The text has a defined value only for a recognised status, so it is left unchecked for
        // 13.
        if (c.code != 13) {
            EXPECT_STREQ(text, c.text) << c.line;
        }
    }
}

TEST(ClientErrors, RecordAndNullFormat) {
    // The call returns the code it was given, so a function can record an error and return it in
    // one statement.
    EXPECT_EQ(vqxc_error(VQXC_E_BUSY, 41, "server %s", "busy"), VQXC_E_BUSY);
    int code = 0, sys = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &sys, &text);
    EXPECT_EQ(code, VQXC_E_BUSY);
    EXPECT_EQ(sys, 41);
    EXPECT_STREQ(text, "server busy");
    EXPECT_EQ(vqxc_error(VQXC_E_TLS, 0, nullptr), VQXC_E_TLS);
    // The text must be empty here, not the "server busy" of the record before. Any output the
    // caller does not want may be null, and the last call passes null for all three.
    vqxc_error_get(&code, nullptr, &text);
    EXPECT_EQ(code, VQXC_E_TLS);
    EXPECT_STREQ(text, "");
    vqxc_error_get(nullptr, nullptr, nullptr);
}

// Two logs are open at once under one folder, and each must write to its own site's file. The
// leading dot and the slash of "../Zaklad" become underscores, so that site's log stays inside the
// log folder.
TEST(ClientLog, FoldersRotationAndNoSite) {
    vqx_test::temp_dir dir("vqxc-log-");
    vqxc_log_t a, b;
    vqxc_log_init(&a);
    vqxc_log_init(&b);
    // The common log rotates at 64 KiB at the least.
    ASSERT_EQ(vqxc_log_open(&a, dir.path().c_str(), "../Zaklad", 65536), 0);
    ASSERT_EQ(vqxc_log_open(&b, dir.path().c_str(), nullptr), 0);
    fs::path fa = dir.path() / "log" / "_._Zaklad" / "vqxc_log.txt";
    fs::path fb = dir.path() / "log" / "0000" / "vqxc_log.txt";
    vqxc_log_line(&b, "vqxc_site_start");
    const std::string filler(1000, 'x');
    // Each line is over 1,000 bytes, so 65,536 bytes are passed after about 65 lines. The limit of
    // 200 ends the loop if no rotation ever happens.
    for (int i = 0; i < 200 && !fs::exists(fa.string() + ".old"); ++i)
        vqxc_log_line(&a, "vqxc_server_call_internal: %d %s", i, filler.c_str());
    EXPECT_TRUE(fs::exists(fa.string() + ".old"));
    EXPECT_LT(fs::file_size(fa), 65536u);
    EXPECT_NE(vqx_test::read_file(fb).find("vqxc_site_start"), std::string::npos);
    vqxc_log_close(&a);
    vqxc_log_close(&b);
    // A closed or missing log takes lines and writes nothing.
    vqxc_log_line(&a, "after close");
    vqxc_log_line(nullptr, "no log");
    EXPECT_EQ(vqx_test::read_file(fa).find("after close"), std::string::npos);
}

// A scripted relay on loopback: greets, answers "query", "connect", "list" and "attach" for the
// registered server "srv" (password "pw"; "direct" is reachable directly), and after an attach
// carries the bytes between the client and the server's port. Serves connections one after
// another on its thread; the relay port of the library points at it while it lives.
class connect_test_relay {
  public:
    // The order matters: the socket listens before the library's port is pointed at it, and the
    // thread starts last, when the members it uses are ready.
    explicit connect_test_relay(uint16_t server_port) : server_port_(server_port) {
        fd_ = vqx_test::bind_loopback(SOCK_STREAM, false, &port_);
        if (fd_ >= 0) listen(fd_, 8);
        saved_port_ = vqxc_relay_port;
        vqxc_relay_port = port_;
        thread_ = std::thread([this] { run(); });
    }
    // The thread uses the listening socket until it has been joined, so the socket is closed after
    // that. The accept and forward loops look at stop_ at least every 100 ms when idle, but a wait
    // for a command line may take up to 10 seconds per byte.
    ~connect_test_relay() {
        stop_.store(true);
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
        vqxc_relay_port = saved_port_;
    }
    uint16_t port() const { return port_; }
    // Returns a copy made under the lock, because the relay thread may be adding a line at the
    // same time.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(mutex_);
        return lines_;
    }

  private:
    // send may accept part of the text, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a closed peer into an error return, where the signal would end the whole test program.
    static void send_text(int fd, const std::string &t) {
        size_t done = 0;
        while (done < t.size()) {
            ssize_t n = ::send(fd, t.data() + done, t.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // Reads one byte at a time so that nothing after the newline is consumed: what follows an
    // attach line belongs to the server's protocol and is read by forward(). Carriage returns are
    // dropped, and a line of 4,096 bytes without an end counts as a failure.
    bool read_line(int fd, std::string *line) {
        line->clear();
        for (int i = 0; i < 4096; ++i) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return false;
            char c;
            if (::read(fd, &c, 1) != 1) return false;
            if (c == '\n') return true;
            if (c != '\r') *line += c;
        }
        return false;
    }
    // Connects to the server and copies bytes both ways until either side closes, fails or the
    // relay is stopped. It closes the server socket it opened, while the client's stays with
    // run().
    void forward(int client) {
        uint16_t port = server_port_;
        int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(server);
            return;
        }
        for (long i = 0; i < 1000000L && !stop_.load(); ++i) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 100) < 0) break;
            char buf[4096];
            bool end = false;
            for (int k = 0; k < 2; ++k) {
                // Hang-up and error go on to the read as well, since its result of 0 or less is
                // what ends the loop.
                if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::read(p[k].fd, buf, sizeof buf);
                if (n <= 0) {
                    end = true;
                    break;
                }
                // Index 1 - k is the other end: what comes from the client at 0 goes to the server
                // at 1, and the reverse.
                send_text(p[1 - k].fd, std::string(buf, static_cast<size_t>(n)));
            }
            if (end) break;
        }
        ::close(server);
    }
    void serve(int fd) {
        send_text(fd, "TOVRAN vqx proxy 1.0\r\n");
        std::string line;
        for (int i = 0; i < 20 && read_line(fd, &line); ++i) {
            {
                // The lock covers just the push, so lines() never waits for a reply or for
                // forwarding.
                std::lock_guard<std::mutex> g(mutex_);
                lines_.push_back(line);
            }
            if (line == "exit") return;
            if (line == "list") {
                // Entries carry status 100, and the 000 line ends the list.
                send_text(fd, "100 a\r\n100 b\r\n000\r\n");
            } else if (line.rfind("query ", 0) == 0 || line.rfind("connect ", 0) == 0) {
                // The part after the first space, so "connect srv:pw" gives "srv:pw". A known name
                // with another password is denied, and any other name is not found.
                std::string who = line.substr(line.find(' ') + 1);
                bool query = line[0] == 'q';
                if (who == "direct:pw")
                    send_text(fd, "000 1:127.0.0.1:" + std::to_string(server_port_) + "\r\n");
                else if (who == "srv:pw")
                    send_text(fd, query ? "000 2:relayed\r\n" : "000 T123\r\n");
                else if (who.rfind("srv:", 0) == 0 || who.rfind("direct:", 0) == 0)
                    send_text(fd, "003 denied\r\n");
                else
                    send_text(fd, "004 not found\r\n");
            } else if (line == "attach srv:pw:T123") {
                // The status must go out before forwarding starts, because the client reads it as
                // a line before the protocol begins. After forwarding the connection is finished
                // and takes no more commands.
                send_text(fd, "000\r\n");
                forward(fd);
                return;
            } else {
                send_text(fd, "009 what\r\n");
            }
        }
    }
    // Serves one client to its end before accepting the next, so a client that stays attached
    // keeps others waiting. serve() leaves the socket open and it is closed here.
    void run() {
        for (long i = 0; i < 1000000L && !stop_.load(); ++i) {
            pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            serve(c);
            ::close(c);
        }
    }

    uint16_t server_port_;
    uint16_t port_ = 0;
    uint32_t saved_port_ = 0;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

struct connect_test_relay_host {
    std::vector<std::string> relays;
    vqxs_host_sink_t sink{&connect_test_relay_host::callback, this};
    // Keeps the relay names in the order they were reported, which is the order the client tried
    // them. Other reports are ignored and also answered with 0.
    static int callback(void *user, int, int code, uint32_t size, const void *data) {
        if (code == VQXC_REPORT_RELAY && data && size)
            static_cast<connect_test_relay_host *>(user)->relays.emplace_back(
                static_cast<const char *>(data));
        return 0;
    }
};

// One server for the suite: a plain local endpoint, a TCP endpoint with TLS, a pipe and a
// shared-memory endpoint.
class ClientConnect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in both names keeps test programs that run at the same time from sharing
        // a pipe or a memory block.
        pipe_ = "vqxcp" + std::to_string(getpid());
        shm_ = "vqxcs" + std::to_string(getpid());
        vqxc_test::server_options o;
        o.tls = true;
        o.endpoints = {"pipe:" + pipe_, "shm:" + shm_};
        server_ = new vqxc_test::server_child(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->output();
        vqxc_server_init(&ch_, nullptr);
    }
    // Runs after each test, even when the test has closed and destroyed the channel itself or its
    // opening failed, so both calls have to accept a channel in that state.
    void TearDown() override {
        vqxc_server_close(&ch_, nullptr);
        vqxc_server_destroy(&ch_, nullptr);
    }
    // Logs in as "ola" on the fixture's channel. It does not initialise the channel again, so a
    // second opening relies on the state that destroying it or a failed opening left.
    int open(const std::string &path, const char *password = "haslo",
             const vqxs_host_sink_t *host = nullptr, const char *site = "Zaklad") {
        std::string digest = vqxc_test::password_digest(password);
        return vqxc_server_create_remote(&ch_, host, path.c_str(), "ola", digest.c_str(),
                                         keys_.path().c_str(), site);
    }
    int call(uint32_t command, pbuf_t *reply) {
        return vqxc_server_call(&ch_, nullptr, command, nullptr, reply, VQXC_PRIORITY_FOREGROUND);
    }

    static vqxc_test::server_child *server_;
    static std::string pipe_, shm_;
    // Not static, so each test starts with an empty key folder and no pin from another test.
    vqx_test::temp_dir keys_{"vqxc-keys-"};
    vqxc_server_t ch_;
};

vqxc_test::server_child *ClientConnect::server_ = nullptr;
std::string ClientConnect::pipe_;
std::string ClientConnect::shm_;

TEST_F(ClientConnect, PlainConnectionIdentityLoginAndCalls) {
    ASSERT_EQ(open(server_->local_path()), 0);
    EXPECT_EQ(ch_.version_major, 3u);
    EXPECT_EQ(ch_.version_minor, 11u);
    EXPECT_EQ(ch_.protocol_major, 1u);
    EXPECT_EQ(ch_.protocol_minor, 111u);
    EXPECT_EQ(ch_.version_line.rfind("VQX server V3.11.0 P1.111", 0), 0u);
    EXPECT_FALSE(ch_.server_system.empty());
    // The server has a certificate, but this endpoint does not offer TLS, and so no pin file may
    // appear either.
    EXPECT_EQ(ch_.tls_offered, 0);
    EXPECT_EQ(ch_.rights, 0x01);
    EXPECT_FALSE(fs::exists(vqxc_pin_path(keys_.path().c_str(), "Zaklad")));
    // Requests go out at once, never held back for an acknowledgement.
    EXPECT_TRUE(conn_test_no_delay(&ch_.device));

    pbuf_t reply;
    pbuf_init(&reply);
    EXPECT_EQ(call(32, &reply), 0);
    EXPECT_GT(reply.length, 0u);
    // A refusal for lack of rights is not a failure of the connection.
    EXPECT_EQ(call(12, &reply), VQXC_E_ACCESS);
    EXPECT_EQ(ch_.last_failure.load(), 0);
    // The call after the refusal must succeed on the same connection, which the repeat count of
    // zero confirms.
    EXPECT_EQ(call(32, &reply), 0);
    EXPECT_EQ(ch_.repeats, 0u);
    EXPECT_GT(ch_.bytes_sent.load(), 0u);
    EXPECT_GT(ch_.bytes_received.load(), 0u);
    vqxc_server_free_reply(&ch_, &reply);
}

TEST_F(ClientConnect, WrongPasswordIsRefusedAndLeavesTheChannelEmpty) {
    int rc = open(server_->local_path(), "zle");
    EXPECT_EQ(rc, VQXC_E_LOGIN);
    const char *text = nullptr;
    vqxc_error_get(nullptr, nullptr, &text);
    // The error text names the login and the path, and the password has no place in it.
    EXPECT_EQ(std::string(text), "ola@" + server_->local_path());
    EXPECT_EQ(ch_.open.load(), 0);
    EXPECT_EQ(ch_.device_created, 0);
    EXPECT_EQ(ch_.mutexes_ready, 0);
    // And the channel opens again afterwards.
    EXPECT_EQ(open(server_->local_path()), 0);
}

// The stages depend on their order, since each starts from the pin file that the one before left
// or that the test has just written.
TEST_F(ClientConnect, TlsPinFirstUseMatchChangeAndUpgrade) {
    std::string pin = vqxc_pin_path(keys_.path().c_str(), "Zaklad");
    std::string sha256 =
        connect_test_fingerprint(server_->certificate_file(), EVP_sha256(), "SHA256");
    std::string sha1 = connect_test_fingerprint(server_->certificate_file(), EVP_sha1(), "SHA1");
    ASSERT_FALSE(sha256.empty());

    // First use: asked once; the pin is the SHA-256 text, private to the user.
    connect_test_host host;
    ASSERT_EQ(open(server_->tcp_path(), "haslo", &host.sink), 0);
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(ch_.tls_offered, 1);
    ASSERT_NE(ch_.tls_session, nullptr);
    EXPECT_EQ(vqx_test::read_file(pin), sha256);
    struct stat st;
    ASSERT_EQ(stat(pin.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The certificate is read from the live channel, so this has to come before the close.
    vqxc::certificate cert(&ch_);
    EXPECT_EQ(cert.fingerprint_sha1(), sha1);
    EXPECT_NE(cert.subject().find("CN=localhost"), std::string::npos);
    EXPECT_NE(cert.text().find("\r\n"), std::string::npos);
    pbuf_t reply;
    pbuf_init(&reply);
    EXPECT_EQ(call(32, &reply), 0);
    pbuf_free(&reply);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    // The same certificate again: nothing is asked.
    host.questions = 0;
    ASSERT_EQ(open(server_->tcp_path(), "haslo", &host.sink), 0);
    EXPECT_EQ(host.questions, 0);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    // Another pinned certificate: asked; a refusal ends the opening and keeps the pin; without
    // anyone to ask, the change is refused too.
    const std::string other = "SHA256 00:11:22";
    // The stream is a temporary, closed at the end of the statement, so the new pin is on disk
    // before the next opening reads it.
    std::ofstream(pin, std::ios::trunc) << other;
    host.answer = VQXC_ANSWER_NO;
    // No close and destroy follow the refused openings, because a failed opening leaves the
    // channel ready for another.
    EXPECT_EQ(open(server_->tcp_path(), "haslo", &host.sink), VQXC_E_TLS);
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(vqx_test::read_file(pin), other);
    EXPECT_EQ(open(server_->tcp_path(), "haslo", nullptr), VQXC_E_TLS);
    EXPECT_EQ(vqx_test::read_file(pin), other);

    // An older SHA-1 pin of the same certificate matches and is rewritten as SHA-256.
    std::ofstream(pin, std::ios::trunc) << sha1;
    host.questions = 0;
    // The host would still answer no, as set above, so this opening can succeed only if the
    // question is not asked.
    ASSERT_EQ(open(server_->tcp_path(), "haslo", &host.sink), 0);
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(vqx_test::read_file(pin), sha256);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    // A pinned site never drops to plain text: the endpoint that does not offer TLS is refused.
    EXPECT_EQ(open(server_->local_path(), "haslo", &host.sink), VQXC_E_TLS);
    // Another site (its own pin file) uses that endpoint without TLS.
    EXPECT_EQ(open(server_->local_path(), "haslo", &host.sink, "Inny"), 0);
}

TEST_F(ClientConnect, PipeAndSharedMemory) {
    pbuf_t reply;
    pbuf_init(&reply);
    // The slash makes the name be taken as it stands. Without it, "pipe:srv" would become
    // "pipe:srv/vqx" and miss this endpoint.
    ASSERT_EQ(open("pipe:/" + pipe_), 0) << server_->output();
    EXPECT_EQ(ch_.rights, 0x01);
    EXPECT_EQ(call(32, &reply), 0);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    ASSERT_EQ(open("shm:" + shm_), 0) << server_->output();
    EXPECT_EQ(call(32, &reply), 0);
    pbuf_free(&reply);
}

TEST_F(ClientConnect, ClientLogHasTheTraceWithoutPasswords) {
    vqx_test::temp_dir program("vqxc-prog-");
    vqxc_log_t log;
    vqxc_log_init(&log);
    ASSERT_EQ(vqxc_log_open(&log, program.path().c_str(), "Zaklad"), 0);
    // Set before the opening so that the log has the connection from its start. The pointer is set
    // once and must outlast the destroy below, as the relay attempt is expected in the same log.
    ch_.log = &log;
    ASSERT_EQ(open(server_->local_path()), 0);
    pbuf_t reply;
    pbuf_init(&reply);
    EXPECT_EQ(call(32, &reply), 0);
    pbuf_free(&reply);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);
    // A relay path's password stays out of the log as well.
    EXPECT_NE(vqxc_server_create_remote(&ch_, nullptr, "proxy:127.0.0.1/srv/tajne", "ola", "x",
                                        keys_.path().c_str(), "Zaklad"),
              0);
    vqxc_log_close(&log);
    std::string text = vqx_test::read_file(program.path() / "log" / "Zaklad" / "vqxc_log.txt");
    EXPECT_NE(text.find("vqxc_server_create_remote start, path: " + server_->local_path() +
                        ", login: ola"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("vqxc_server_create_remote done"), std::string::npos);
    EXPECT_NE(text.find("vqxc_server_call_internal: 32"), std::string::npos);
    EXPECT_EQ(text.find(vqxc_test::password_digest("haslo")), std::string::npos);
    EXPECT_EQ(text.find("tajne"), std::string::npos);
    // The stars show that the path was logged with its password masked, so the absence of the
    // password above does not come from a missing line.
    EXPECT_NE(text.find("proxy:127.0.0.1/srv/***"), std::string::npos);
    // The log is a local of this test and is gone before TearDown closes the channel, so the
    // channel must not keep pointing at it.
    ch_.log = nullptr;
}

TEST_F(ClientConnect, RelayDirectAndAttachedConnections) {
    connect_test_relay relay(server_->local_port());
    // Reachable directly: the relay only tells the address.
    ASSERT_EQ(open("proxy:127.0.0.1/direct/pw"), 0);
    // The relay answered with the server's own address, and the channel keeps that as its path in
    // place of the relay path.
    EXPECT_EQ(ch_.path, server_->local_path());
    EXPECT_EQ(ch_.via_relay, 0);
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    // Behind the relay, and the first relay of the list is not there: the second one attaches
    // the connection and carries the protocol.
    connect_test_relay_host host;
    ASSERT_EQ(open("proxy:127.0.0.3,127.0.0.1/srv/pw", "haslo", &host.sink), 0);
    EXPECT_EQ(host.relays, (std::vector<std::string>{"127.0.0.3", "127.0.0.1"}));
    EXPECT_EQ(ch_.via_relay, 1);
    // The target joins the server's name, its password and the token that the relay gave in its
    // answer to "connect". The same text follows in the "attach" line.
    EXPECT_EQ(ch_.relay_target, "srv:pw:T123");
    EXPECT_TRUE(conn_test_no_delay(&ch_.device));
    EXPECT_EQ(ch_.path, "inet:tcp/127.0.0.1/" + std::to_string(relay.port()));
    EXPECT_EQ(ch_.rights, 0x01);
    pbuf_t reply;
    pbuf_init(&reply);
    EXPECT_EQ(call(32, &reply), 0);
    pbuf_free(&reply);
    std::vector<std::string> lines = relay.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "connect srv:pw"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "attach srv:pw:T123"), lines.end());
    // The relay serves one connection at a time.
    vqxc_server_close(&ch_, nullptr);
    vqxc_server_destroy(&ch_, nullptr);

    char *list = nullptr;
    ASSERT_EQ(vqxc_proxy_list("127.0.0.1", &list), 0);
    // The entries come without their status numbers, joined by a newline with none at the end. The
    // caller owns the text and releases it with free.
    EXPECT_STREQ(list, "a\nb");
    free(list);
}

TEST_F(ClientConnect, RelayFailures) {
    connect_test_relay relay(server_->local_port());
    // The relay's answer 004 becomes "not registered" and 003 becomes an authorisation error. An
    // address where no relay answers has a code of its own, and a path without the password part
    // fails as a plain open error.
    const struct {
        const char *path;
        int rc;
    } cases[] = {
        {"proxy:127.0.0.1/nobody/pw", VQXC_E_RELAY_NOT_REGISTERED},
        {"proxy:127.0.0.1/srv/wrong", VQXC_E_RELAY_AUTH},
        {"proxy:127.0.0.3/srv/pw", VQXC_E_RELAY_NOT_FOUND},
        {"proxy:127.0.0.1/srv", VQXC_E_OPEN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(open(c.path), c.rc) << c.path;
        // The next case opens the same channel, so each failure has to leave it closed.
        EXPECT_EQ(ch_.open.load(), 0);
    }
}

TEST(ClientReconnect, ALostConnectionIsReopenedOnceThenRecorded) {
    vqxc_test::server_child server;
    ASSERT_TRUE(server.running()) << server.output();
    vqx_test::temp_dir keys("vqxc-keys-");
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    std::string digest = vqxc_test::password_digest("haslo");
    ASSERT_EQ(vqxc_server_create_remote(&ch, nullptr, server.local_path().c_str(), "ola",
                                        digest.c_str(), keys.path().c_str(), "Zaklad"),
              0);
    ch.restart_wait_ms = 0;
    pbuf_t reply;
    pbuf_init(&reply);
    ASSERT_EQ(vqxc_server_call(&ch, nullptr, 32, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);

    // The server goes away and comes back: the next call re-opens, logs in again and succeeds.
    server.stop();
    // The server must come back at the same address, because the channel re-opens the path it was
    // first given.
    ASSERT_TRUE(server.start()) << server.output();
    EXPECT_EQ(vqxc_server_call(&ch, nullptr, 32, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);
    EXPECT_EQ(ch.repeats, 1u);
    // The rights come from the login, so finding them again shows that the new connection was
    // logged in too.
    EXPECT_EQ(ch.rights, 0x01);
    EXPECT_EQ(ch.last_failure.load(), 0);

    // Gone for good: one repeat, then the failure sticks and later calls send nothing.
    server.stop(true);
    int rc = vqxc_server_call(&ch, nullptr, 32, nullptr, &reply, VQXC_PRIORITY_FOREGROUND);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(ch.repeats, 2u);
    EXPECT_EQ(ch.last_failure.load(), rc);
    uint32_t sent = ch.bytes_sent.load();
    // Another command and another priority still get the recorded failure, with no byte sent and
    // no further repeat.
    EXPECT_EQ(vqxc_server_call(&ch, nullptr, 9, nullptr, &reply, VQXC_PRIORITY_NEUTRAL), rc);
    EXPECT_EQ(ch.bytes_sent.load(), sent);
    EXPECT_EQ(ch.repeats, 2u);
    pbuf_free(&reply);
    vqxc_server_close(&ch, nullptr);
    vqxc_server_destroy(&ch, nullptr);
}

} // namespace
