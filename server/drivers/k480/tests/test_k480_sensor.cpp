// dev_k480_driver on a serial channel against the K480 sensor emulator on the other end of a
// pty pair: the line settings it gives the channel, frames of several kinds, noise before a
// frame and the two commands on the wire.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/serial.h"
#include "k480/k480_driver.h"
#include "k480_test_call.h"
#include "peers.h"
#include "pty_pair.h"
#include "vqx_test.h"

namespace {

class K480SensorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        sensor_ = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("k480_sensor"), pair_.first()});
        ASSERT_TRUE(sensor_->ok());
        ASSERT_TRUE(sensor_->wait_for_output("ready\n", 10000)) << sensor_->output();
        comm_device_init(&dev_);
        path_ = "serial:" + pair_.second();
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_k480_driver));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_k480_driver.open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void TearDown() override {
        if (sensor_) {
            sensor_->write("quit\n");
            if (sensor_->wait_exit(5000) < 0) sensor_->kill();
        }
        if (ctx_ != nullptr) {
            dev_k480_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_k480_driver);
        }
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
    }
    // Sends one command to the emulator and waits for its answer line.
    std::string sensor(const std::string &command) {
        const size_t before = sensor_->output().size();
        EXPECT_TRUE(sensor_->write(command + "\n"));
        for (int i = 0; i < 100; ++i) {
            const std::string &out = sensor_->output();
            const size_t end = out.find('\n', before);
            if (end != std::string::npos) return out.substr(before, end - before);
            // Reads what arrives within 50 ms (the needle never comes).
            sensor_->wait_for_output(std::string(1, '\x01'), 50);
        }
        return "(no answer)";
    }
    int call(uint32_t code, k480_data_t *out = nullptr) { return k480_test_call(ctx_, code, out); }

    vqx_test::pty_pair pair_;
    std::unique_ptr<vqx_test::child_process> sensor_;
    comm_device_t dev_;
    std::string path_;
    void *ctx_ = nullptr;
};

TEST_F(K480SensorTest, ChannelRunsAt300Baud7N1) {
    // The settings the driver gave the channel (a pty keeps 8 data bits whatever it is told,
    // so the character size is checked on what the channel applied, the speed on the port).
    const auto *serial = static_cast<const serial_context_t *>(dev_.context);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->defaults.baud, 300u);
    EXPECT_EQ(serial->defaults.data_bits, SERIAL_DATA_BITS_7);
    EXPECT_EQ(serial->defaults.parity, 0u);
    EXPECT_EQ(serial->defaults.stop_bits, 0u);
    serial_settings_t s{};
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_SERIAL_GET, sizeof s, &s));
    EXPECT_EQ(s.baud, 300u);
}

TEST_F(K480SensorTest, ReadsTheEmulatorsFrames) {
    struct {
        const char *command;
        uint32_t kind;
        uint16_t serial;
        int32_t value; // the first value field
    } cases[] = {
        {"send 6 4711 455 -12", 6, 4711, 455},
        {"send 22 42 1013 noise", 22, 42, 1013},
        {"send 3 65535 -2150", 3, 65535, -2150},
        {"send 9 5 200 -201 202 203 204 205 206 207 203", 9, 5, 200},
        {"send 30 300 2150 455 10131 36000", 30, 300, 2150},
        {"send 33 33 366", 33, 33, 366},
        {"hex 00 31 70 70 70 70 34 31 32 70 31 32 73 0d", 6, 0, 412},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(sensor(c.command), "ok") << c.command;
        k480_data_t out;
        std::memset(&out, 0, sizeof out);
        ASSERT_EQ(0, call(K480_REQ_READ, &out)) << c.command;
        EXPECT_EQ(out.kind, c.kind) << c.command;
        EXPECT_EQ(out.serial, c.serial) << c.command;
        int32_t value = 0;
        switch (out.kind) {
        case 6: value = out.k6.value1; break;
        case 22: value = out.k22.value; break;
        case 3: value = out.k3.temperature; break;
        case 9: value = out.k9.value[0]; break;
        case 30: value = static_cast<int16_t>(out.k30.value1); break;
        case 33: value = out.k33.value; break;
        }
        EXPECT_EQ(value, c.value) << c.command;
    }
    k480_data_t last;
    EXPECT_TRUE(k480_last_reading(static_cast<k480_ctx_t *>(ctx_), &last));
    EXPECT_EQ(last.kind, 6u);
}

// Frames the sensor sent while nobody asked pile up on the line: a poll takes the newest of
// them, real bytes through the pty, once they have all arrived.
TEST_F(K480SensorTest, APollTakesTheNewestFrameThatWaited) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(sensor("send 6 " + std::to_string(100 + i) + " " + std::to_string(400 + i)), "ok");
    k480_data_t one;
    std::memset(&one, 0, sizeof one);
    one.kind = 6;
    uint8_t frame[K480_FRAME_MAX];
    const int waiting = 3 * static_cast<int>(k480_data_to_frame(&one, frame));
    const auto *serial = static_cast<const serial_context_t *>(dev_.context);
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        int n = 0;
        return ioctl(serial->port.fd.load(), FIONREAD, &n) == 0 && n >= waiting;
    })) << "the frames did not arrive";
    k480_data_t out;
    std::memset(&out, 0, sizeof out);
    ASSERT_EQ(0, call(K480_REQ_READ, &out));
    EXPECT_EQ(out.kind, 6u);
    EXPECT_EQ(out.serial, 103);
    EXPECT_EQ(out.k6.value1, 403);
}

TEST_F(K480SensorTest, CommandsReachTheSensor) {
    EXPECT_EQ(0, call(K480_REQ_CMD0));
    EXPECT_EQ(sensor("read 3"), "got 01700d");
    EXPECT_EQ(0, call(K480_REQ_CMD1));
    EXPECT_EQ(sensor("read 3"), "got 01310d");
}

} // namespace
