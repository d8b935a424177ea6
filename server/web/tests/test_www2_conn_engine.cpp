// The web server's connections on a whole engine (a child process, HTTP and HTTPS on 127.0.0.1):
// clients that hold connections without a request, wrong passwords waiting out their delay,
// answers on kept connections and the HTTP dates, driven with curl and bare sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "core/users.h"
#include "support_web_engine.h"

// Named: the test program is built as one unit, beside other files' helpers of these names.
namespace www2_conn_test {

namespace fs = std::filesystem;

const char *const k_password = "haslo123";
// The address the other clients come from (the held connections come from 127.0.0.1).
const char *const k_other_address = "127.0.0.2";

std::string digest_of(const char *password) {
    char d[VQXS_PASSWORD_DIGEST_SIZE];
    vqxs_user_password_digest(password, d);
    return d;
}

// One web account, the web server on loopback with HTTPS, an icon in the images folder.
void write_site(const web_test::home &h) {
    cfg_node_t tree;
    cfg_init(&tree);
    const std::string pw = digest_of(k_password);
    const char *rows[][3] = {
        {"site", "name", "Demo"},
        {"user/1", "id", "1"},
        {"user/1", "login", "ewa"},
        {"user/1", "rights", "e"},
        {"user/1", "password", pw.c_str()},
        {"www2", "enable", "1"},
        {"www2", "port", "0"},
        {"www2", "port_ssl", "0"},
        {"www2", "ssl", "1"},
        {"www2", "address", "127.0.0.1"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(cfg_set_string_at(&tree, r[0], r[1], r[2]), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
    EXPECT_EQ(cfg_save(&tree, h.config().c_str()), 0);
    cfg_destroy(&tree);
    std::ofstream(h.dir("images") / "icon_ok.png") << "PNG-ICON";

    web_test::make_certificate(h);
}

// A TCP connection from 127.0.0.1 to the port; -1 when it could not connect.
int connect_to(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Waits (bounded) until the server has closed every one of the sockets; the number still open.
size_t wait_closed(std::vector<int> *fds, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<int> &open = *fds;
    for (int round = 0; round < 100000 && !open.empty(); ++round) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        std::vector<pollfd> p;
        for (int fd : open)
            p.push_back({fd, POLLIN, 0});
        if (poll(p.data(), p.size(), static_cast<int>(std::min<long>(left, 200))) < 0) break;
        std::vector<int> still;
        for (size_t i = 0; i < p.size(); ++i) {
            char buf[4096];
            bool closed = (p[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                          recv(p[i].fd, buf, sizeof buf, MSG_DONTWAIT) <= 0;
            if (closed)
                close(p[i].fd);
            else
                still.push_back(p[i].fd);
        }
        open.swap(still);
    }
    return open.size();
}

void close_all(std::vector<int> *fds) {
    for (int fd : *fds)
        close(fd);
    fds->clear();
}

class WebConnEngine : public web_test::engine_suite<WebConnEngine> {
  public:
    static void write_home(web_test::home &h) { write_site(h); }

  protected:
    void SetUp() override {
        ASSERT_TRUE(child_->ok()) << child_->log();
        ASSERT_NE(child_->https_port(), 0) << child_->log();
    }

    std::vector<std::string> tls() const {
        return {"--cacert", (home_->root() / "cert.pem").string()};
    }
    // curl from the other address, bounded to seconds.
    web_test::curl_result other(std::vector<std::string> args, int seconds) const {
        std::vector<std::string> all = tls();
        all.insert(all.end(),
                   {"--interface", k_other_address, "--max-time", std::to_string(seconds)});
        all.insert(all.end(), args.begin(), args.end());
        return web_test::curl(home_->root(), all);
    }
    // Logs in through the form with the login page's token; the cookie jar's path.
    std::string login(const std::string &jar) const {
        const std::string j = (home_->root() / jar).string();
        std::vector<std::string> args = tls();
        args.insert(args.end(), {"-b", j, "-c", j, https("/login.html")});
        std::smatch m;
        const std::string page = web_test::curl(home_->root(), args).body;
        EXPECT_TRUE(std::regex_search(page, m, std::regex("([0-9]{6,20}-[0-9a-f]{16})")));
        args = tls();
        args.insert(args.end(), {"-b", j, "-c", j, "--data-urlencode", "data1=ewa",
                                 "--data-urlencode", std::string("data2=") + k_password,
                                 "--data-urlencode", "token=" + m[1].str(), https("/authorize")});
        EXPECT_EQ(web_test::curl(home_->root(), args).status(), 302);
        return j;
    }
};

TEST_F(WebConnEngine, ConnectionsHeldWithoutARequestLeaveOthersServedAndAreClosedSoon) {
    // One address holds connections that send a request's head a line at a time, or nothing
    // at all (no TLS hello).
    struct kind {
        const char *name;
        bool tls_port;
        const char *sent;
    };
    const kind kinds[] = {
        {"slow head", false, "GET /login.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
        {"silent", true, ""},
    };
    std::vector<std::vector<int>> held(std::size(kinds));
    for (size_t k = 0; k < std::size(kinds); ++k) {
        uint16_t port = kinds[k].tls_port ? child_->https_port() : child_->http_port();
        for (int i = 0; i < 50; ++i) {
            int fd = connect_to(port);
            ASSERT_GE(fd, 0) << kinds[k].name;
            size_t n = strlen(kinds[k].sent);
            if (n > 0) {
                ASSERT_EQ(send(fd, kinds[k].sent, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
            }
            held[k].push_back(fd);
        }
    }
    // Another address is served while they hold, over both ports.
    EXPECT_EQ(other({https("/login.html")}, 10).status(), 200);
    EXPECT_EQ(other({http("/login.html")}, 10).status(), 302);
    // Each of them is closed well before a minute-long wait would end.
    for (size_t k = 0; k < std::size(kinds); ++k)
        EXPECT_EQ(wait_closed(&held[k], 15000), 0u) << kinds[k].name;
    for (auto &fds : held)
        close_all(&fds);
    // Their address counts none of them any more.
    std::vector<std::string> args = tls();
    args.push_back(https("/login.html"));
    EXPECT_EQ(web_test::curl(home_->root(), args).status(), 200);
    EXPECT_EQ(web_test::curl(home_->root(), {http("/login.html")}).status(), 302);
}

TEST_F(WebConnEngine, WrongPasswordsWaitingOutTheirDelayLeaveOthersServed) {
    // Ten wrong passwords of one login at once: their refusals are held back, longer each.
    std::vector<std::string> wrong = {"curl", "-s", "--max-time", "40"};
    for (const std::string &a : tls())
        wrong.push_back(a);
    wrong.insert(wrong.end(), {"-o", "/dev/null", "-w", "%{http_code}", "-u", "intruz:zle",
                               https("/json/nothing.json")});
    std::vector<pid_t> refused;
    for (int i = 0; i < 10; ++i) {
        refused.push_back(web_test::start_program(wrong));
        ASSERT_GT(refused.back(), 0);
    }
    // A correct request meanwhile is answered within seconds.
    web_test::curl_result r =
        other({"-u", std::string("ewa:") + k_password, https("/json/nothing.json")}, 5);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.status(), 200);
    for (pid_t p : refused)
        EXPECT_EQ(web_test::wait_program(p, 60000), 0);
}

TEST_F(WebConnEngine, EveryAnswerCarriesItsLengthOnAConnectionKeptForTheNext) {
    const std::string jar = login("kept.jar");
    struct row {
        std::string url;
        std::vector<std::string> extra;
        int status;
    };
    const row rows[] = {
        {https("/login.html"), {}, 200},
        {https("/index.html"), {"-b", jar}, 200},
        {https("/index.html"), {}, 302},                  // no session: to the login page
        {http("/index.html"), {}, 302},                   // to HTTPS
        {https("/images/icon_ok.png"), {"-b", jar}, 200}, // a static file
        {https("/json/nothing.json"), {"-u", std::string("ewa:") + k_password}, 200},
        {http("/json/nothing.json"), {"-u", std::string("ewa:") + k_password}, 403},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.url);
        // Two requests of one curl run: the second goes on the first one's connection.
        std::vector<std::string> args = {
            "curl", "-sS",       "--max-time", "20", "-o", "/dev/null",
            "-o",   "/dev/null", "-D",         "-",  "-w", "connects=%{num_connects}\n"};
        for (const std::string &a : tls())
            args.push_back(a);
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        args.insert(args.end(), {r.url, r.url});
        std::string out;
        ASSERT_EQ(web_test::run_program(args, "", &out), 0) << out;
        std::smatch m;
        const std::string status = "HTTP/1.1 " + std::to_string(r.status) + " ";
        size_t first = out.find(status);
        ASSERT_NE(first, std::string::npos) << out;
        EXPECT_NE(out.find(status, first + 1), std::string::npos) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex("[Cc]ontent-[Ll]ength: [0-9]+\r\n"))) << out;
        EXPECT_NE(out.find("connects=1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("connects=0\n"), std::string::npos) << out;
    }
}

TEST_F(WebConnEngine, HttpDatesAreWrittenInEnglishWhateverTheSiteLanguage) {
    const std::string jar = login("dates.jar");
    std::vector<std::string> args = tls();
    args.insert(args.end(), {"-b", jar, https("/images/icon_ok.png")});
    web_test::curl_result r = web_test::curl(home_->root(), args);
    ASSERT_EQ(r.status(), 200);
    const std::regex rfc1123("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} "
                             "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                             "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT");
    for (const char *name : {"Date", "Last-Modified"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_match(r.header(name), rfc1123)) << r.headers;
    }
}

} // namespace www2_conn_test
