// A ZT529 base station behind a ZT432 module's serial port 2, end to end: the module emulator
// on its Modbus port (UDP 502), the module's port service (UDP 1002) carrying the line's bytes
// to and from a pty, the base-station emulator on the pty, and the radio driver on
// "device:Modul/PORT2" through the ZT432 driver's sub-channel. A time-out on the radio side
// asks the module to clear the port (its function 108). The module's ports are fixed below
// 1024, so the scenario runs in a child test program inside a network namespace of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_path.h"
#include "modbus/modbus.h"
#include "netns.h"
#include "pty_pair.h"
#include "radio/zt529.h"
#include "radio_base_emu.h"
#include "zt432_emu.h"
#include "ztmod/zt432.h"

namespace {

constexpr const char *k_rz_env = "VQX_RADIO_ZT432_PORT";

// The module's port service for port 2: UDP 1002 on the loopback, the line's bytes to and from
// one end of a pty pair; the line's bytes go to the peer that last sent a datagram.
class rz_port {
  public:
    explicit rz_port(const std::string &terminal) {
        pty_ = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (pty_ >= 0 && tcgetattr(pty_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(pty_, TCSANOW, &t);
        }
        sock_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(1002);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = pty_ >= 0 && sock_ >= 0 &&
              ::bind(sock_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        if (ok_) thread_ = std::thread([this] { run(); });
    }
    ~rz_port() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : {pty_, sock_})
            if (fd >= 0) ::close(fd);
    }
    bool ok() const { return ok_; }

  private:
    void run() {
        uint8_t b[512];
        while (!stop_) {
            pollfd fds[2] = {{pty_, POLLIN, 0}, {sock_, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(pty_, b, sizeof b);
                if (n > 0 && peer_.sin_port != 0)
                    (void)::sendto(sock_, b, size_t(n), 0, reinterpret_cast<sockaddr *>(&peer_),
                                   sizeof peer_);
            }
            if (fds[1].revents & POLLIN) {
                socklen_t len = sizeof peer_;
                const ssize_t n =
                    ::recvfrom(sock_, b, sizeof b, 0, reinterpret_cast<sockaddr *>(&peer_), &len);
                if (n > 0) (void)!::write(pty_, b, size_t(n));
            }
        }
    }
    int pty_ = -1, sock_ = -1;
    bool ok_ = false;
    sockaddr_in peer_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The module as the "device:" transport finds it: ready, its driver context.
void *g_rz_module = nullptr;
void rz_state(void *, uint32_t *group, uint32_t *own) {
    *group = 0;
    *own = 0;
}
int rz_lookup(void *, const char *name, vqxs_device_path_parent_t *out) {
    if (std::strcmp(name, "Modul") != 0 || g_rz_module == nullptr) return 1;
    *out = {&dev_zt432_driver, g_rz_module, rz_state, nullptr};
    return 0;
}

// A request of kind K with its records and their sizes.
template <class K, class... R> int rz_call(const dev_driver_t *driver, void *ctx, R... records) {
    dev_driver_request_t r = dev_request_make<K>(records...);
    return driver->call(ctx, &r);
}

TEST(RadioZt432PortInside, BaseStationAnswersThroughThePortAndATimeOutClearsIt) {
    if (std::getenv(k_rz_env) == nullptr)
        GTEST_SKIP() << "run by RadioZt432Port in a network namespace of its own";
    ASSERT_EQ(0, vqx_test::netns_loopback_up());
    comm_device_library_init();
    comm_register_standard_transports();
    ASSERT_EQ(0, comm_device_register_transport(&comm_transport_device));
    vqxs_device_path_set_lookup(rz_lookup, nullptr);
    sys_fake_clock_install(1000000, 1800000000, 0);

    // The base station on the module's port 2.
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    radio_base_emu::base base;
    base.long_range = true;
    std::vector<uint8_t> read_all(26, 0); // a READ_ALL payload of 27 bytes with the kind byte
    read_all[4] = 0xFA;                    // 25.0 °C
    base.nodes[0x0050].read_all = read_all;
    radio_base_emu::server station(base);
    ASSERT_EQ(0, station.start_rtu(pair.first(), 115200, 'E')) << station.slave().error();
    rz_port port(pair.second());
    ASSERT_TRUE(port.ok()) << std::strerror(errno);

    // The module, identified (firmware 1.8.5.0 has the port-clearing functions).
    zt432_emu::module mod;
    zt432_emu::server module(mod, 1);
    ASSERT_EQ(0, module.start_udp(502)) << module.slave().error();
    comm_device_t mdev{};
    comm_device_init(&mdev);
    ASSERT_EQ(0, comm_device_create(&mdev, "inet:127.0.0.1"));
    ASSERT_EQ(0, driver_object_create(&g_rz_module, &dev_zt432_driver));
    const dev_driver_open_t mo{&mdev, "inet:127.0.0.1", modbus_open_param(1)};
    ASSERT_EQ(0, dev_zt432_driver.open(g_rz_module, &mo));
    ASSERT_EQ(0, comm_device_open(&mdev, "inet:127.0.0.1", 0));
    zt432_ident_t ident{};
    ASSERT_EQ(0, dev_request_run<zt432_identify_request>(dev_zt432_driver, g_rz_module, &ident));

    // The radio driver on the module's port.
    const char *path = "device:Modul/PORT2";
    comm_device_t rdev{};
    comm_device_init(&rdev);
    ASSERT_EQ(0, comm_device_create(&rdev, path));
    void *radio = nullptr;
    ASSERT_EQ(0, driver_object_create(&radio, &zt529_driver));
    const dev_driver_open_t ro{&rdev, path, nullptr};
    ASSERT_EQ(0, zt529_driver.open(radio, &ro));
    ASSERT_EQ(0, comm_device_open(&rdev, path, 0));

    uint16_t node = 0x0050;
    radio_read_all_lr_t r{};
    ASSERT_EQ(0, rz_call<zt529_read_all_request>(&zt529_driver, radio, &node, &r));
    EXPECT_EQ(r.temperature, 250);
    EXPECT_EQ(mod.count(108), 0);

    // The base station falls silent: its configuration read times out, and the module is asked
    // to clear port 2.
    station.slave().script_silence(100);
    radio_iface_cfg_t cfg{};
    EXPECT_EQ(rz_call<zt529_iface_config_request>(&zt529_driver, radio, &cfg), 1460);
    EXPECT_GE(mod.count(108), 1);
    EXPECT_EQ(mod.count(107), 0);

    driver_object_destroy(&radio, &zt529_driver);
    comm_device_destroy(&rdev);
    driver_object_destroy(&g_rz_module, &dev_zt432_driver);
    comm_device_destroy(&mdev);
    vqxs_device_path_set_lookup(nullptr, nullptr);
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

TEST(RadioZt432Port, BaseStationBehindAModulesPort) {
    const std::vector<std::string> way = vqx_test::netns_unshare();
    if (way.empty())
        GTEST_SKIP() << "the kernel refuses this process a user or network namespace; the "
                        "module's ports are fixed below 1024 and run only in one";
    std::string output;
    EXPECT_EQ(0, vqx_test::netns_run_self(way, std::string(k_rz_env) + "=1",
                                          "RadioZt432PortInside.*", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << output;
}

} // namespace
