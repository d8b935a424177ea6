// The serial-to-Ethernet module end to end: an engine with an I7188E device whose module is an
// emulator of its configuration protocol on TCP port 10000 of the loopback. The module's port
// is fixed, so the scenario runs in a network namespace of its own. "list" shows the device
// communicating, its identification is its record in the site data (command 9, shared codec),
// and command 8 with code 2 answers the same record read again from the module.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_site.h"
#include "netns.h"
#include "records/device_records.h"
#include "records/instrument_records.h"
#include "serial_gateway/i7188e.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

constexpr const char *i7188eeng_env = "VQX_I7188E_ENGINE";

// The module's configuration service: a command is two digits, its arguments and a line feed;
// the test ("11") is answered with its text, the version ("01") up to "]", the name ("10") in six
// bytes, the system version ("22") up to ")".
class i7188e_module {
  public:
    i7188e_module() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(I7188E_CONFIG_PORT);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(fd_, 4) != 0)
            return;
        thread_ = std::thread([this] { run(); });
    }
    ~i7188e_module() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    i7188e_module(const i7188e_module &) = delete;
    i7188e_module &operator=(const i7188e_module &) = delete;
    bool ok() const { return thread_.joinable(); }
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> g(m_);
        return commands_;
    }

  private:
    std::string answer(const std::string &line) {
        const std::string code = line.substr(0, 2), args = line.size() > 2 ? line.substr(2) : "";
        if (code == "11") return args;
        if (code == "01") return "I-7188E firmware 2.10]";
        if (code == "10") return "Modul1";
        if (code == "22") return "7188E OS 1.50)";
        return "";
    }
    void run() {
        std::vector<int> peers;
        std::vector<std::string> lines;
        // Bounded: each round waits at most 100 ms, and the destructor stops it.
        for (int round = 0; round < 1000000 && !stop_; ++round) {
            std::vector<pollfd> p{{fd_, POLLIN, 0}};
            for (int c : peers) p.push_back({c, POLLIN, 0});
            if (poll(p.data(), p.size(), 100) <= 0) continue;
            // The peers polled this round (one accepted now is polled from the next).
            const size_t polled = peers.size();
            if ((p[0].revents & POLLIN) != 0) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    peers.push_back(c);
                    lines.emplace_back();
                }
            }
            for (size_t i = 0; i < polled; ++i) {
                if ((p[i + 1].revents & (POLLIN | POLLHUP)) == 0) continue;
                char in[256];
                const ssize_t n = read(peers[i], in, sizeof in);
                if (n <= 0) {
                    close(peers[i]);
                    peers.erase(peers.begin() + long(i));
                    lines.erase(lines.begin() + long(i));
                    break;
                }
                for (ssize_t k = 0; k < n; ++k) {
                    if (in[k] != '\n') {
                        lines[i] += in[k];
                        continue;
                    }
                    {
                        std::lock_guard<std::mutex> g(m_);
                        commands_.push_back(lines[i]);
                    }
                    const std::string out = answer(lines[i]);
                    (void)!write(peers[i], out.data(), out.size());
                    lines[i].clear();
                }
            }
        }
        for (int c : peers) close(c);
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

// The scenario inside the namespace.
TEST(I7188eEngineInside, TheModulesIdentificationReachesTheClient) {
    if (getenv(i7188eeng_env) == nullptr)
        GTEST_SKIP() << "run by I7188eEngine in a network namespace of its own";
    ASSERT_EQ(0, vqx_test::netns_loopback_up());
    i7188e_module module;
    ASSERT_TRUE(module.ok());
    engine_test::engine_home home;
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},
        {"device/1", "type", "I7188E"},
        {"device/1", "name", "Konwerter"},
        {"device/1", "id", "40"},
        {"device/1", "path", "inet:tcp/127.0.0.1"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    struct closer {
        vqxs::main &srv;
        ~closer() { srv.close(nullptr); }
    } close_engine{srv};
    ASSERT_NE(engine_test::site_device(srv, 40), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::site_device(srv, 40)->status == 0; }))
        << "status " << engine_test::site_device(srv, 40)->status;
    auto client = engine_test::logged_in(ports[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client->text("list", &list), 0);
    EXPECT_NE(list.data.find("40;0;Konwerter;I7188E;inet:tcp/127.0.0.1\n"), std::string::npos)
        << list.data;

    // The record in the site data, as a client decodes it.
    const vqxc_device_model_t *model = vqxc_device_model_find("I7188E");
    ASSERT_NE(model, nullptr);
    vqx_test::packet rep;
    ASSERT_EQ(client->request(9, 0, engine_test::site_data_request({40}), &rep), 0);
    vqxs_i7188e_info_t info{};
    ASSERT_TRUE(engine_test::closing_record(rep.data, 40, model->version, model->codec, &info));
    EXPECT_STREQ(info.name, "Modul1");
    EXPECT_STREQ(info.version, "I-7188E firmware 2.10]");
    EXPECT_STREQ(info.os_version, "7188E OS 1.50)");

    // Command 8, code 2: the identification read again, with its record.
    vqx_test::packet answer;
    ASSERT_EQ(client->request(8, (2u << 16) | 40u, "", &answer), 0);
    ASSERT_EQ(vqxs_packet_code(answer.header.parameter), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_assign(&pb, answer.data.data(), uint32_t(answer.data.size())), 0);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(&pb, &total), 0);
    EXPECT_EQ(total, answer.data.size());
    vqxs_i7188e_info_t again{};
    ASSERT_EQ(vqxs_i7188e_data_serialize(&pb, PBUF_MODE_DECODE, &again, model->version, nullptr), 0);
    pbuf_free(&pb);
    EXPECT_STREQ(again.name, "Modul1");
    // Each poll tests the module before it reads the identification.
    const std::vector<std::string> heard = module.commands();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "111234567890");
    EXPECT_EQ(heard[1], "01");
}

TEST(I7188eEngine, TheModulesIdentificationReachesTheClient) {
    const std::vector<std::string> way = vqx_test::netns_unshare();
    if (way.empty())
        GTEST_SKIP() << "the kernel refuses this process a user or network namespace; the "
                        "module's configuration port is fixed and runs only in one";
    std::string output;
    EXPECT_EQ(0, vqx_test::netns_run_self(way, std::string(i7188eeng_env) + "=1",
                                          "I7188eEngineInside.*", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << output;
}

} // namespace
