// The remote-log receiver: the line a datagram becomes (escapes, NUL, length), the "allow"
// list, the file's cap and rotation, and the running receiver fed by logger(1) and by plain
// datagrams on loopback.
#include "core/remote_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "base/config.h"
#include "base/status.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/comm/inet.h"
#include "config_home.h"
#include "engine_log.h"
#include "vqx_test.h"

namespace {

std::string rlog_line(const std::string &datagram) {
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    std::string line;
    vqxs_rlog_format_line(&t, 7, reinterpret_cast<const uint8_t *>(datagram.data()),
                          datagram.size(), &line);
    return line;
}

TEST(RemoteLogLine, TimeStampThenTheTextEscaped) {
    const std::string stamp = "2026.12.07 09:05:03.007 ";
    struct {
        std::string datagram;
        std::string text;
    } cases[] = {
        {"<13>test", "<13>test"},
        {std::string("a\0b", 3), "a"},
        {"", ""},
        {"msg\n", "msg"},
        {"msg\r\n\r\n", "msg"},
        {"one\ntwo", "one\\x0atwo"},
        {"cr\rhere", "cr\\x0dhere"},
        {"tab\tkept", "tab\tkept"},
        {"back\\slash", "back\\\\slash"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"del\x7f", "del\\x7f"},
        {"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87"},
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
        {"bad\xff\xfe", "bad\\xff\\xfe"},
        {"c1\xc2\x9b", "c1\\xc2\\x9b"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {"line\xe2\x80\xa8sep", "line\\xe2\\x80\\xa8sep"},
        {"para\xe2\x80\xa9sep", "para\\xe2\\x80\\xa9sep"},
        {"near\xe2\x80\xa7\xe2\x80\xaa", "near\xe2\x80\xa7\xe2\x80\xaa"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rlog_line(c.datagram), stamp + c.text + "\n") << c.text;

    // 1500 bytes are written whole; more are cut there.
    std::string full(1500, 'a');
    EXPECT_EQ(rlog_line(full), stamp + full + "\n");
    EXPECT_EQ(rlog_line(full + "bbb"), stamp + full + "\n");
}

sock_addr_t rlog_addr(int family, const char *text) {
    sock_addr_t a{};
    if (family == AF_INET) {
        auto *in = reinterpret_cast<sockaddr_in *>(&a.addr);
        in->sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text, &in->sin_addr), 1) << text;
        a.length = sizeof *in;
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&a.addr);
        in6->sin6_family = AF_INET6;
        EXPECT_EQ(inet_pton(AF_INET6, text, &in6->sin6_addr), 1) << text;
        a.length = sizeof *in6;
    }
    return a;
}

TEST(RemoteLogAllow, SendersByAddressAndNetwork) {
    struct {
        const char *allow;
        int skipped;
        int family;
        const char *sender;
        bool taken;
    } cases[] = {
        {nullptr, 0, AF_INET, "203.0.113.9", true},
        {"", 0, AF_INET, "203.0.113.9", true},
        {" , ;", 0, AF_INET, "203.0.113.9", true},
        {"192.0.2.7", 0, AF_INET, "192.0.2.7", true},
        {"192.0.2.7", 0, AF_INET, "192.0.2.8", false},
        {"10.1.0.0/16, 192.0.2.7", 0, AF_INET, "10.1.200.3", true},
        {"10.1.0.0/16;192.0.2.7", 0, AF_INET, "10.2.0.1", false},
        {"10.1.2.128/25", 0, AF_INET, "10.1.2.200", true},
        {"10.1.2.128/25", 0, AF_INET, "10.1.2.127", false},
        {"0.0.0.0/0", 0, AF_INET, "198.51.100.1", true},
        {"127.0.0.1", 0, AF_INET6, "::ffff:127.0.0.1", true},
        {"2001:db8::/32", 0, AF_INET6, "2001:db8:1::5", true},
        {"2001:db8::/32", 0, AF_INET6, "2001:db9::5", false},
        {"2001:db8::/32", 0, AF_INET, "192.0.2.7", false},
        // Entries that cannot be read are left out; with none left, nobody is taken.
        {"host.example", 1, AF_INET, "192.0.2.7", false},
        {"192.0.2.7/33 192.0.2.7/ 300.1.1.1 192.0.2.7/x", 4, AF_INET, "192.0.2.7", false},
        {"bad 192.0.2.7", 1, AF_INET, "192.0.2.7", true},
    };
    for (const auto &c : cases) {
        vqxs_rlog_allow_t allow;
        EXPECT_EQ(vqxs_rlog_allow_parse(c.allow, &allow), c.skipped) << (c.allow ? c.allow : "-");
        sock_addr_t a = rlog_addr(c.family, c.sender);
        EXPECT_EQ(vqxs_rlog_allow_match(&allow, &a), c.taken)
            << (c.allow ? c.allow : "-") << " " << c.sender;
    }
}

TEST(RemoteLogFile, MovedAsideAtItsLimit) {
    vqx_test::temp_dir dir("vqxs_rlog_file_");
    std::string path = (dir.path() / "syslog.log").string();
    {
        std::ofstream(path) << "before\n";
    }
    vqxs_rlog_file_t file;
    ASSERT_EQ(vqxs_rlog_file_open(&file, path.c_str(), 30), 0);
    EXPECT_EQ(file.size, 7u);
    ASSERT_EQ(vqxs_rlog_file_write(&file, "0123456789\n"), 0); // 18
    ASSERT_EQ(vqxs_rlog_file_write(&file, "0123456789\n"), 0); // 29
    ASSERT_EQ(vqxs_rlog_file_write(&file, "abc\n"), 0);        // 33 > 30: a new file
    ASSERT_EQ(vqxs_rlog_file_write(&file, "def\n"), 0);
    vqxs_rlog_file_close(&file);
    EXPECT_EQ(vqx_test::read_file(path + ".old"), "before\n0123456789\n0123456789\n");
    EXPECT_EQ(vqx_test::read_file(path), "abc\ndef\n");

    // A line longer than the limit still goes into a file of its own.
    ASSERT_EQ(vqxs_rlog_file_open(&file, path.c_str(), 30), 0);
    std::string longer(40, 'x');
    ASSERT_EQ(vqxs_rlog_file_write(&file, longer + "\n"), 0);
    vqxs_rlog_file_close(&file);
    EXPECT_EQ(vqx_test::read_file(path), longer + "\n");
    EXPECT_EQ(vqx_test::read_file(path + ".old"), "abc\ndef\n");

    EXPECT_NE(vqxs_rlog_file_open(&file, (dir.path() / "no" / "x.log").c_str(), 30), 0);
    EXPECT_NE(vqxs_rlog_file_write(&file, "lost\n"), 0);
}

// The running receiver on a loopback port.
class RemoteLogReceiver : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet})); }
    void TearDown() override {
        vqxs_rlog_stop();
        comm_device_library_cleanup();
    }
    void configure(int enable, uint16_t port, const char *allow) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        EXPECT_EQ(cfg_set_int_at(tree, VQXS_RLOG_SECTION, "enable", enable), 0);
        EXPECT_EQ(cfg_set_int_at(tree, VQXS_RLOG_SECTION, "port", port), 0);
        if (allow != nullptr) {
            EXPECT_EQ(cfg_set_string_at(tree, VQXS_RLOG_SECTION, "allow", allow), 0);
        }
        vqxs_config_unlock(home_.cfg());
    }
    uint16_t start(const char *allow = nullptr) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
            configure(1, port, allow);
            if (port != 0 && vqxs_rlog_start(home_.cfg()) == 0 && vqxs_rlog_running())
                return port;
        }
        ADD_FAILURE() << "no port for the receiver";
        return 0;
    }
    std::string file() {
        return (std::filesystem::path(home_.cfg()->settings.dir_log) / VQXS_RLOG_FILE).string();
    }
    std::string text() { return vqx_test::read_file(file()); }
    static void send_datagram(uint16_t port, const std::string &bytes) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to),
                         sizeof to),
                  ssize_t(bytes.size()));
        close(fd);
    }

    vqx_test::config_home home_{"vqxs_rlog_"};
};

TEST_F(RemoteLogReceiver, LoggerLinesArriveInTheFile) {
    if (system("command -v logger >/dev/null 2>&1") != 0) GTEST_SKIP() << "no logger(1)";
    uint16_t port = start();
    ASSERT_NE(port, 0);
    std::string cmd = "logger -n 127.0.0.1 -P " + std::to_string(port) +
                      " --udp -t vqxtest \"text from logger\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return text().find("\n") != std::string::npos; }));
    std::string t = text();
    // "YYYY.MM.DD hh:mm:ss.mmm ", then the datagram as sent, its priority included.
    ASSERT_GT(t.size(), 25u);
    EXPECT_EQ(t[4], '.');
    EXPECT_EQ(t[10], ' ');
    EXPECT_EQ(t[19], '.');
    EXPECT_EQ(t[23], ' ');
    EXPECT_EQ(t[24], '<') << t;
    EXPECT_NE(t.find("vqxtest"), std::string::npos) << t;
    EXPECT_NE(t.find("text from logger\n"), std::string::npos) << t;
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 1) << t;
}

TEST_F(RemoteLogReceiver, DatagramsBecomeOneLineEach) {
    uint16_t port = start();
    ASSERT_NE(port, 0);
    send_datagram(port, "<13>test");
    send_datagram(port, std::string("head\0tail", 9));
    send_datagram(port, ""); // nothing to write; the receiver goes on
    send_datagram(port, "two\nlines");
    send_datagram(port, std::string(1600, 'z'));
    send_datagram(port, "last");
    ASSERT_TRUE(vqx_test::wait_until([&] { return text().find(" last\n") != std::string::npos; }));
    std::string t = text();
    EXPECT_NE(t.find(" <13>test\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" head\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("tail"), std::string::npos) << t;
    EXPECT_NE(t.find(" two\\x0alines\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" " + std::string(1500, 'z') + "\n"), std::string::npos);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 5) << t;

    vqxs_rlog_stop();
    EXPECT_FALSE(vqxs_rlog_running());
}

TEST_F(RemoteLogReceiver, SendersOutsideAllowAreRefused) {
    engine_test::log_capture log(SYS_LOG_WARNING);
    uint16_t port = start("192.0.2.7");
    ASSERT_NE(port, 0);
    send_datagram(port, "refused");
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return log.peek().find("rlog: datagram from 127.0.0.1 refused") != std::string::npos; }));
    vqxs_rlog_stop();
    EXPECT_EQ(text(), "");

    port = start("192.0.2.7, 127.0.0.0/8");
    ASSERT_NE(port, 0);
    send_datagram(port, "taken");
    ASSERT_TRUE(vqx_test::wait_until([&] { return text().find(" taken\n") != std::string::npos; }));
}

TEST_F(RemoteLogReceiver, DisabledStartsNothingAndBusyPortFails) {
    configure(0, 1, nullptr);
    EXPECT_EQ(vqxs_rlog_start(home_.cfg()), 0);
    EXPECT_FALSE(vqxs_rlog_running());

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
    configure(1, ntohs(a.sin_port), nullptr);
    engine_test::log_capture log(SYS_LOG_ERROR);
    EXPECT_EQ(vqxs_rlog_start(home_.cfg()), VQXS_E_ACCESS_POINT);
    EXPECT_FALSE(vqxs_rlog_running());
    EXPECT_NE(log.text().find("cannot open rlog server"), std::string::npos);
    close(fd);
}

} // namespace
