// The ZT426 packet receiver on the scripted fake channel: packets after line noise, the noise
// limit, a bad header read to its end before 13, and read errors in the middle of a packet.
#include "zt426/zt426_comm.h"

#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "fake_channel.h"

namespace zt426_rx_test {

using bytes = std::string;

bytes packet(uint8_t address, uint8_t command, const bytes &data, int control_error = 0) {
    const uint16_t size = uint16_t(data.size());
    bytes p = {char(ZT620_START), char(address),
               char(command),     char(size & 0xFF),
               char(size >> 8),   char(zt620_control(address, command, size) + control_error),
               char(ZT620_FOOTER)};
    return p + data;
}

class Zt426Rx : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        open();
    }
    // A fresh channel with an empty script.
    void open() {
        static int number = 0;
        close();
        const std::string path = "fake:zt426-" + std::to_string(++number);
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        open_ = true;
        c_.comm = &dev_;
    }
    void close() {
        if (!open_) return;
        comm_device_close(&dev_);
        comm_device_destroy(&dev_);
        open_ = false;
    }
    void TearDown() override {
        close();
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
    bool open_ = false;
    zt620_comm_t c_;
};

TEST_F(Zt426Rx, PacketsNoiseAndBadHeaders) {
    const bytes answer = packet(0, 105, bytes("\x00\x31\x32\x33", 4));
    const struct {
        const char *what;
        bytes wire;
        int result;
        uint8_t command;
        bytes data;
    } cases[] = {
        {"answer", answer, 0, 105, bytes("\x00\x31\x32\x33", 4)},
        {"acknowledge", packet(0, ZT620_CMD_ACK, ""), 0, ZT620_CMD_ACK, ""},
        {"255 noise bytes, then a packet", bytes(255, '\x55') + answer, 0, 105,
         bytes("\x00\x31\x32\x33", 4)},
        {"300 noise bytes", bytes(300, '\x55') + answer, SYS_ERROR_INVALID_DATA, 0, ""},
        {"address not 0", packet(0x12, 105, "abc"), SYS_ERROR_INVALID_DATA, 0, ""},
        {"bad control sum", packet(0, 105, "abc", 1), SYS_ERROR_INVALID_DATA, 0, ""},
        {"bad footer", bytes("\x61\x00\x69\x00\x00\x97\x63", 7), SYS_ERROR_INVALID_DATA, 0, ""},
        {"data cut short", answer.substr(0, answer.size() - 1), SYS_ERROR_TIMEOUT, 0, ""},
        {"header cut short", answer.substr(0, 5), SYS_ERROR_TIMEOUT, 0, ""},
    };
    for (const auto &c : cases) {
        open();
        script_->answer(c.wire);
        zt620_packet_t p;
        const int r = zt426_comm_rx(&c_, &p, 1000);
        EXPECT_EQ(c.result, r) << c.what;
        if (r == 0) {
            EXPECT_EQ(c.command, p.command) << c.what;
            ASSERT_EQ(c.data.size(), p.size) << c.what;
            if (p.size != 0) {
                EXPECT_EQ(c.data, bytes(reinterpret_cast<char *>(p.data), p.size)) << c.what;
            }
        }
        zt620_packet_free(&p);
    }
}

TEST_F(Zt426Rx, ABadHeaderIsReadToItsEndSoTheNextPacketStartsClean) {
    // A refused packet whose data contain a start byte: the data are skipped, not hunted in.
    script_->answer(packet(0, 105, "\x61\x61\x61", 1) + packet(0, 103, "\x04\x03"));
    zt620_packet_t p;
    EXPECT_EQ(SYS_ERROR_INVALID_DATA, zt426_comm_rx(&c_, &p, 1000));
    ASSERT_EQ(0, zt426_comm_rx(&c_, &p, 1000));
    EXPECT_EQ(103, p.command);
    EXPECT_EQ(bytes("\x04\x03", 2), bytes(reinterpret_cast<char *>(p.data), p.size));
    zt620_packet_free(&p);
    // A time-out inside a refused packet's data returns the 13 noted for it.
    script_->answer(packet(0, 105, "abcdef", 1).substr(0, 9));
    EXPECT_EQ(SYS_ERROR_INVALID_DATA, zt426_comm_rx(&c_, &p, 1000));
}

} // namespace zt426_rx_test
