// A GPS device fed by gpsfake: gpsd replays a receiver's log and relays its NMEA sentences
// (pipe mode) onto a serial line whose other end the device reads through its driver. Each fix
// becomes the device's current data and communication time, and the engine's time source, set
// to the GPS, gives the fix's time. A driver that then fails at once is polled again only after
// the class's retry wait.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/status.h"
#include "channels.h"
#include "common/comm/comm.h"
#include "devices/device_status.h"
#include "devices/instrument_class.h"
#include "devices/time_source.h"
#include "instruments/gps.h"
#include "peers.h"
#include "pty_pair.h"
#include "support_device_wiring.h"
#include "vqx_test.h"

namespace {

// A sentence with its "*hh" check and CR LF.
std::string gpsfake_sentence(const std::string &body) {
    uint8_t x = 0;
    for (char ch : body) x ^= uint8_t(ch);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return "$" + body + "*" + hex + "\r\n";
}

vqxs_device_t *g_gpsfake_device = nullptr;

vqxs_device_t *gpsfake_find(void *, const char *type) {
    return std::string(type) == VQXS_TIME_GPS_TYPE ? g_gpsfake_device : nullptr;
}

class GpsFake : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok()) << pty_.error();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        comm_device_init(&line_);
    }
    void TearDown() override {
        vqxs_time_set_finder(nullptr, nullptr);
        vqxs_time_set_source(VQXS_TIME_SOURCE_SYSTEM);
        g_gpsfake_device = nullptr;
        // gpsfake stops its gpsd when it ends by a signal it handles, not by SIGKILL.
        if (feeder_ != nullptr && feeder_->ok()) {
            ::kill(feeder_->pid(), SIGTERM);
            feeder_->wait_exit(10000);
        }
        feeder_.reset();
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        comm_device_destroy(&line_);
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
    }
    vqx_test::device_wiring wiring() { return {&line_, &queue_, &node_}; }

    vqx_test::pty_pair pty_;
    vqx_test::temp_dir dir_{"vqx_gpsfake_"};
    std::unique_ptr<vqx_test::child_process> feeder_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    comm_device_t line_;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(GpsFake, FixesReachTheTimeSource) {
    // The receiver's log: a fix a second, 12:35:19 on 18 December 2026 first.
    const std::string log = (dir_.path() / "receiver.nmea").string();
    {
        std::ofstream out(log, std::ios::binary);
        for (int s = 0; s < 40; ++s) {
            char t[16];
            std::snprintf(t, sizeof t, "1235%02d", 19 + s);
            out << gpsfake_sentence(std::string("GPRMC,") + t +
                                    ",A,4807.038,N,01131.000,E,022.4,084.4,181226,003.1,W")
                << gpsfake_sentence(std::string("GPGGA,") + t +
                                    ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        }
    }
    const uint32_t first_fix = 1797597319; // 2026-12-18 12:35:19 UTC
    const uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(port, 0);
    // Once through the log, a sentence every 50 ms, gpsd's relayed sentences onto the line.
    const std::string command =
        "exec gpsfake -1 -q -p -c 0.05 -P " + std::to_string(port) +
        " -r '?WATCH={\"enable\":true,\"nmea\":true}' '" + log + "' > '" +
        vqx_test::pty_pair::target(pty_.second()) + "' 2>/dev/null";
    feeder_ = std::make_unique<vqx_test::child_process>(
        std::vector<std::string>{"sh", "-c", command});
    ASSERT_TRUE(feeder_->ok());

    const std::string path = "serial:" + vqx_test::pty_pair::target(pty_.first());
    ASSERT_EQ(comm_device_create(&line_, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&line_, path.c_str(), 0), 0);
    device_ = std::make_unique<vqxs::device>(gps_device_query, 9, nullptr, nullptr, nullptr,
                                             "Odbiornik", "GPS");
    // The class has no keys: the framework opens its driver.
    ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "GPS", &tree_, path.c_str()),
              VQXS_E_NOT_SUPPORTED);
    ASSERT_EQ(device_->open_driver(nullptr), 0);
    g_gpsfake_device = device_->view();
    vqxs_time_set_finder(gpsfake_find, nullptr);
    vqxs_time_set_source(VQXS_TIME_SOURCE_GPS);

    // Each poll takes one sentence (the driver waits up to 2 s for one): bounded in count and,
    // through the stream's end, in time.
    gps_fix_t fix{};
    bool fixed = false;
    for (int i = 0; i < 200 && !fixed; ++i) {
        uint32_t next_ms = 0;
        if (vqx_test::device_poll(*device_, wiring(), &next_ms) != 0) continue;
        EXPECT_EQ(next_ms, 0u); // the driver's wait paces the polls
        std::memcpy(&fix, device_->data_record(), sizeof fix);
        fixed = fix.valid != 0;
    }
    ASSERT_TRUE(fixed);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_GE(fix.time, first_fix);
    EXPECT_LT(fix.time, first_fix + 40);
    EXPECT_NEAR(fix.latitude, 48.1173f, 1e-4);
    EXPECT_EQ(device_->comm_time, fix.time);
    EXPECT_EQ(vqxs_time_now(), fix.time);

    // A driver that fails at once (its line gone) does not get the next poll at once.
    ASSERT_EQ(comm_device_close(&line_), 0);
    uint32_t next_ms = 0;
    EXPECT_NE(vqx_test::device_poll(*device_, wiring(), &next_ms), 0);
    EXPECT_EQ(next_ms, uint32_t(VQXS_INSTRUMENT_RETRY_MS));
}

} // namespace
