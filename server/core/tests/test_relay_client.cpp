// A client of the client library reaching a whole engine through a relay: the engine keeps its
// tunnel link to a relay played by the test on loopback, the client asks that relay for the
// site ("query", "connect"), attaches, logs in and runs a command; the relay joins the client's
// attached connection with the connection the engine opened for the client key.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "client/commands.h"
#include "client/connect.h"
#include "client/server_channel.h"
#include "core/relay.h"
#include "engine_home.h"
#include "peers.h"
#include "vqx_test.h"

namespace {

// Longest wait of the relay for the next move of either side, ms (poll, never a sleep).
constexpr int relay_client_wait_ms = 30000;
const char relay_client_key[] = "key-7";
const char relay_client_peer[] = "198.51.100.7:40001";

class relay_client_relay {
  public:
    relay_client_relay() {
        fd_ = vqx_test::bind_loopback(SOCK_STREAM, false, &port_);
        if (fd_ >= 0 && listen(fd_, 8) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~relay_client_relay() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        for (int fd : {link_, engine_, client_, fd_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    bool ok() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    // Waits until the engine's link has registered and listens (at most the relay's wait):
    // the relay takes the first connection for the link, so a client must not come first.
    bool wait_listening() {
        std::unique_lock<std::mutex> g(mutex_);
        return listening_cv_.wait_for(g, std::chrono::milliseconds(relay_client_wait_ms),
                                      [this] { return listening_; });
    }
    // Every line the relay read, prefixed by the side it came from.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(mutex_);
        return lines_;
    }

  private:
    bool ready(int fd) {
        pollfd p{fd, POLLIN, 0};
        for (int waited = 0; waited < relay_client_wait_ms && !stop_.load(); waited += 100) {
            if (poll(&p, 1, 100) == 1) return true;
        }
        return false;
    }
    int take() { return ready(fd_) ? accept(fd_, nullptr, nullptr) : -1; }
    static void send_text(int fd, const std::string &t) {
        size_t done = 0;
        for (int i = 0; i < 100 && done < t.size(); ++i) {
            ssize_t n = ::send(fd, t.data() + done, t.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // One line without CR LF, byte by byte so that nothing after it is taken; empty with
    // false when the side closed or stayed silent.
    bool line(int fd, const char *side, std::string *out) {
        out->clear();
        for (int i = 0; i < 4096; ++i) {
            if (!ready(fd)) return false;
            char c = 0;
            if (::recv(fd, &c, 1, 0) != 1) return false;
            if (c == '\n') {
                std::lock_guard<std::mutex> g(mutex_);
                lines_.push_back(std::string(side) + ": " + *out);
                return true;
            }
            if (c != '\r') out->push_back(c);
        }
        return false;
    }
    // The copying between the client's and the engine's connection until one of them ends.
    void join_sides() {
        for (long i = 0; i < 100000L && !stop_.load(); ++i) {
            pollfd p[2] = {{client_, POLLIN, 0}, {engine_, POLLIN, 0}};
            if (poll(p, 2, 100) < 0) return;
            char buf[4096];
            for (int k = 0; k < 2; ++k) {
                if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::recv(p[k].fd, buf, sizeof buf, 0);
                if (n <= 0) return;
                send_text(p[1 - k].fd, std::string(buf, static_cast<size_t>(n)));
            }
        }
    }
    void run() {
        const std::string greeting = "TOVRAN vqx proxy 2.0\r\n";
        std::string l;
        // The engine's tunnel link registers; the relay learns its site and password.
        link_ = take();
        if (link_ < 0) return;
        send_text(link_, greeting);
        if (!line(link_, "link", &l) || l.rfind("reg ", 0) != 0) return;
        size_t colon = l.find(':');
        size_t second = l.find(':', colon + 1);
        std::string site_pw = l.substr(4, second - 4);
        send_text(link_, "000\r\n");
        if (!line(link_, "link", &l) || l != "listen") return;
        send_text(link_, "000 listening\r\n");
        {
            std::lock_guard<std::mutex> g(mutex_);
            listening_ = true;
        }
        listening_cv_.notify_all();

        // The client's dialogue: the site is behind the tunnel, the key goes to the engine.
        int c = take();
        if (c < 0) return;
        send_text(c, greeting);
        if (line(c, "client", &l) && l == "query " + site_pw) {
            send_text(c, "000 2:tunnel\r\n");
            if (line(c, "client", &l) && l == "connect " + site_pw) {
                send_text(link_, std::string("proxy ") + relay_client_key + "\r\n");
                send_text(c, std::string("000 ") + relay_client_key + "\r\n");
                line(c, "client", &l); // "exit"
            }
        } else {
            send_text(c, "004 not found\r\n");
        }
        ::close(c);

        // The engine's connection for the key and the client's attached one, in either order.
        const std::string target = site_pw + ":" + relay_client_key;
        for (int i = 0; i < 2; ++i) {
            c = take();
            if (c < 0) return;
            send_text(c, greeting);
            if (!line(c, "new", &l)) {
                ::close(c);
                return;
            }
            if (l == "accept " + target && engine_ < 0) {
                engine_ = c;
                send_text(c, std::string("100\r\n000 ") + relay_client_peer + "\r\n");
            } else if (l == "attach " + target && client_ < 0) {
                client_ = c;
                send_text(c, "000\r\n");
            } else {
                send_text(c, "003 denied\r\n");
                ::close(c);
                return;
            }
        }
        line(link_, "link", &l); // the engine's "000 ok"
        join_sides();
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    int link_ = -1;
    int engine_ = -1;
    int client_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_; // lines_ and listening_
    std::condition_variable listening_cv_;
    bool listening_ = false;
    std::vector<std::string> lines_;
};

class RelayClientEnd : public ::testing::Test {
  protected:
    void TearDown() override {
        vqxs_relay_set_port(0);
        vqxc_relay_port = VQXC_PORT_RELAY;
    }
    engine_test::engine_home home_;
    vqx_test::temp_dir keys_{"vqxc_relay_keys_"};
};

TEST_F(RelayClientEnd, ClientLogsInThroughTheRelayAndRunsACommand) {
    relay_client_relay relay;
    ASSERT_TRUE(relay.ok());
    vqxs_relay_set_port(relay.port());
    vqxc_relay_port = relay.port();
    const char *const rows[][3] = {
        {"site", "name", "Szklarnia"},  {"user/1", "login", "adm"},
        {"user/1", "rights", "a"},      {"proxy", "enable", "1"},
        {"proxy", "direct", "0"},       {"proxy", "password", "tajne"},
        {"proxy", "1", "127.0.0.1"},
    };
    engine_test::write_config(home_, rows, {"user/1"});
    relay.start();
    vqxs::main srv;
    ASSERT_FALSE(engine_test::open_service(srv, home_).empty());
    // The link registers on its own thread after the open; a client that reached the relay
    // first would be taken for the link and wait out its 60 s for an answer.
    ASSERT_TRUE(relay.wait_listening());

    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    std::string digest = engine_test::client_digest("haslo");
    ASSERT_EQ(vqxc_server_create_remote(&ch, nullptr, "proxy:127.0.0.1/Szklarnia/tajne", "adm",
                                        digest.c_str(), keys_.path().c_str(), "Szklarnia"),
              0);
    EXPECT_EQ(ch.via_relay, 1);
    EXPECT_EQ(ch.relay_target, std::string("Szklarnia:tajne:") + relay_client_key);
    EXPECT_EQ(ch.path, "inet:tcp/127.0.0.1/" + std::to_string(relay.port()));
    EXPECT_EQ(ch.rights & VQXC_RIGHT_ADMIN, VQXC_RIGHT_ADMIN);

    // The client list, asked through the relay, shows this very connection with the address
    // the relay stated, marked as the relay's statement.
    std::vector<vqxc_session_entry_t> sessions;
    ASSERT_EQ(vqxc_cmd_get_sessions(&ch, nullptr, &sessions), 0);
    bool found = false;
    for (const auto &s : sessions) {
        if (s.user == "adm" && s.host.find(relay_client_peer) != std::string::npos &&
            s.host.find("relay-reported") != std::string::npos)
            found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(srv.relay_proxy()->proxied_count(), 1u);

    vqxc_server_close(&ch, nullptr);
    vqxc_server_destroy(&ch, nullptr);
    srv.close(nullptr);

    std::vector<std::string> lines = relay.lines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("link: reg Szklarnia:tajne:2:0.0.0.0:4294967295:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2], "client: query Szklarnia:tajne");
    EXPECT_EQ(lines[3], "client: connect Szklarnia:tajne");
    EXPECT_EQ(lines[4], "client: exit");
    EXPECT_EQ(lines.back(), "link: 000 ok");
}

} // namespace
