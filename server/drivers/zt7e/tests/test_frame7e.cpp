// The 0x7E frames byte for byte: the sender's wire images (escapes in header and data, the
// checksum, the 521-byte worst case), the receiver on the scripted fake channel (garbage
// before a frame, a bad escape pair that drops a frame, a restart in the middle, a bad
// checksum, a time-out in the middle of a frame) and the read-ahead on a channel that delivers
// several frames in one read.
#include "zt7e/frame7e.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "fake_channel.h"

namespace {

using bytes = std::string;

bytes hex(std::initializer_list<int> v) {
    bytes s;
    for (int b : v)
        s += char(b);
    return s;
}

const uint8_t *u8(const bytes &s) {
    return reinterpret_cast<const uint8_t *>(s.data());
}

frame7e_frame_t make(uint8_t a0, uint8_t a1, uint8_t command, const bytes &data) {
    frame7e_frame_t f{};
    frame7e_build(&f, a0, a1, command, uint8_t(data.size()), u8(data));
    return f;
}

bytes image(frame7e_frame_t f) {
    uint8_t wire[FRAME7E_WIRE_MAX];
    const uint32_t n = frame7e_image(&f, wire);
    return bytes(reinterpret_cast<char *>(wire), n);
}

TEST(Frame7e, WireImagesByteForByte) {
    const struct {
        const char *what;
        uint8_t a0, a1, command;
        bytes data;
        bytes wire;
    } cases[] = {
        // Length 0: complete after the header; the checksum negates bytes 0..3.
        {"empty", 0x01, 0xFF, 0x05, "", hex({0x7E, 0x01, 0xFF, 0x05, 0x00, 0xFB})},
        {"plain data", 0x00, 0x00, 0x10, hex({0x01, 0x02}),
         hex({0x7E, 0x00, 0x00, 0x10, 0x02, 0xEB, 0x01, 0x02})},
        // 0x7E and 0x7F in the data go out as pairs.
        {"escaped data", 0x00, 0x00, 0x01, hex({0x7E, 0x7F, 0x80}),
         hex({0x7E, 0x00, 0x00, 0x01, 0x03, 0x7F, 0x7F, 0x7F, 0x81, 0x7F, 0x7F, 0x80})},
        // Header bytes are escaped the same way, the checksum byte too (here 0x7E).
        {"escaped header", 0x7F, 0x7E, 0x00, hex({0x80, 0x03}),
         hex({0x7E, 0x7F, 0x7F, 0x7F, 0x81, 0x00, 0x02, 0x7F, 0x81, 0x80, 0x03})},
        {"checksum 0x7F", 0x00, 0x00, 0x81, "", hex({0x7E, 0x00, 0x00, 0x81, 0x00, 0x7F, 0x7F})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.wire, image(make(c.a0, c.a1, c.command, c.data))) << c.what;
}

TEST(Frame7e, FullPayloadOfStartBytes) {
    // 255 bytes of 0x7E behind a header of escaped bytes: every data byte goes out doubled.
    // The length byte (0xFF) never needs escaping, so the image stays below the 521 bytes the
    // sender's buffer holds for 1 + 2 x 260.
    const bytes data(255, char(0x7E));
    const bytes wire = image(make(0x7E, 0x7F, 0x7E, data));
    bytes expected = hex({0x7E, 0x7F, 0x81, 0x7F, 0x7F, 0x7F, 0x81, 0xFF, 0x04});
    for (int i = 0; i < 255; i++)
        expected += hex({0x7F, 0x81});
    EXPECT_EQ(expected, wire);
    EXPECT_EQ(519u, wire.size());
    EXPECT_EQ(521u, FRAME7E_WIRE_MAX);
}

// The receiver fed byte by byte, without a channel.
struct fed {
    int result;   // last result of the state machine
    int complete; // frames completed (good or bad)
    frame7e_frame_t frame;
};

fed feed(const bytes &wire) {
    frame7e_t s;
    frame7e_init(&s, nullptr);
    fed out{FRAME7E_RX_MORE, 0, {}};
    for (char c : wire) {
        out.result = frame7e_rx_state(&s, &out.frame, uint8_t(c));
        if (out.result != FRAME7E_RX_MORE) out.complete++;
    }
    return out;
}

TEST(Frame7e, StateMachine) {
    const bytes good = image(make(0x01, 0xFF, 0x10, hex({0x7E, 0x7F, 0x33})));
    const bytes bad_sum = [&] {
        bytes b = good;
        b.back() = char(uint8_t(b.back()) + 1);
        return b;
    }();
    const struct {
        const char *what;
        bytes wire;
        int result;
        int complete;
    } cases[] = {
        {"good frame", good, FRAME7E_RX_DONE, 1},
        {"garbage before the start byte is dropped", hex({0x00, 0x7F, 0x81, 0x55}) + good,
         FRAME7E_RX_DONE, 1},
        {"bad checksum", bad_sum, FRAME7E_RX_BAD, 1},
        // A 0x7E in the middle restarts: the earlier bytes do not count in the sum.
        {"restart in the middle", hex({0x7E, 0x01, 0xFF, 0x10, 0x09, 0x22}) + good, FRAME7E_RX_DONE,
         1},
        {"restart right after 0x7F", hex({0x7E, 0x01, 0x7F}) + good, FRAME7E_RX_DONE, 1},
        // 0x7F 0x41 is no escape pair: the frame is dropped silently, the next one is taken.
        {"bad escape pair drops the frame", hex({0x7E, 0x01, 0xFF, 0x7F, 0x41, 0x00}) + good,
         FRAME7E_RX_DONE, 1},
        {"bad escape pair alone", hex({0x7E, 0x01, 0xFF, 0x7F, 0x41, 0x00, 0x00, 0x00}),
         FRAME7E_RX_MORE, 0},
        {"header cut short", good.substr(0, 4), FRAME7E_RX_MORE, 0},
        {"data cut short", good.substr(0, good.size() - 1), FRAME7E_RX_MORE, 0},
    };
    for (const auto &c : cases) {
        const fed f = feed(c.wire);
        EXPECT_EQ(c.result, f.result) << c.what;
        EXPECT_EQ(c.complete, f.complete) << c.what;
        if (c.result == FRAME7E_RX_DONE) {
            EXPECT_EQ(0x10, frame7e_command(&f.frame)) << c.what;
            ASSERT_EQ(3, frame7e_length(&f.frame)) << c.what;
            EXPECT_EQ(hex({0x7E, 0x7F, 0x33}),
                      bytes(reinterpret_cast<const char *>(frame7e_data(&f.frame)), 3))
                << c.what;
        }
    }
    // Length 0 is complete at the fifth header byte.
    const fed empty = feed(image(make(0x00, 0x00, 0x0C, "")));
    EXPECT_EQ(FRAME7E_RX_DONE, empty.result);
    EXPECT_EQ(0, frame7e_length(&empty.frame));
    // 255 data bytes of 0x7E come back whole.
    const bytes big(255, char(0x7E));
    const fed full = feed(image(make(0x00, 0x00, 0x0D, big)));
    EXPECT_EQ(FRAME7E_RX_DONE, full.result);
    EXPECT_EQ(big, bytes(reinterpret_cast<const char *>(frame7e_data(&full.frame)), 255));
}

class Frame7eChannel : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        static int number = 0;
        const std::string path = "fake:frame7e-" + std::to_string(++number);
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        frame7e_init(&state_, &dev_);
    }
    void TearDown() override {
        frame7e_close(&state_);
        comm_device_close(&dev_);
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
    frame7e_t state_;
};

TEST_F(Frame7eChannel, SendWritesTheImageInOneWrite) {
    frame7e_frame_t f = make(0x03, 0xFF, 0x7E, hex({0x7F}));
    f.bytes[FRAME7E_CHECKSUM] = 0; // stale: the sender recomputes it
    script_->expect(hex({0x7E, 0x03, 0xFF, 0x7F, 0x81, 0x01, 0x00, 0x7F, 0x7F}));
    EXPECT_EQ(0, frame7e_send(&state_, &f));
    EXPECT_TRUE(script_->done()) << script_->report();
    script_->fail(SYS_ERROR_BROKEN_PIPE);
    EXPECT_EQ(SYS_ERROR_BROKEN_PIPE, frame7e_send(&state_, &f));
}

TEST_F(Frame7eChannel, ReceiveResults) {
    const bytes good = image(make(0x00, 0x00, 0x0E, hex({0x7E, 0x01})));
    bytes bad = good;
    bad[3] = char(0x0F);
    // Garbage, a frame dropped by a bad escape pair, then a good frame, in one receive.
    script_->answer(hex({0x11, 0x7E, 0x00, 0x7F, 0x20}) + good);
    frame7e_frame_t f{};
    EXPECT_EQ(0, frame7e_receive(&state_, &f, 1000));
    EXPECT_EQ(0x0E, frame7e_command(&f));
    EXPECT_EQ(2, frame7e_length(&f));
    script_->answer(bad);
    EXPECT_EQ(SYS_ERROR_INVALID_DATA, frame7e_receive(&state_, &f, 1000));
    // A time-out in the middle: the partial frame stays and the next start byte discards it.
    script_->answer(good.substr(0, 4)).time_out().answer(good);
    EXPECT_EQ(SYS_ERROR_TIMEOUT, frame7e_receive(&state_, &f, 1000));
    EXPECT_EQ(0, frame7e_receive(&state_, &f, 1000));
    EXPECT_EQ(0x0E, frame7e_command(&f));
    // The time-out applies to each byte: a frame that trickles in is taken.
    script_->answer(good, std::vector<size_t>(good.size(), 1));
    EXPECT_EQ(0, frame7e_receive(&state_, &f, 1000));
    script_->peer_closed();
    EXPECT_EQ(SYS_ERROR_GRACEFUL_DISCONNECT, frame7e_receive(&state_, &f, 1000));
}

// A channel that hands over everything it holds in one read, as a socket does.
bytes g_line;
int whole_read(void *, uint32_t *length, void *buf, uint32_t, comm_param *) {
    const uint32_t n = std::min<uint32_t>(*length, uint32_t(g_line.size()));
    memcpy(buf, g_line.data(), n);
    g_line.erase(0, n);
    const bool full = n == *length;
    *length = n;
    return full ? 0 : SYS_ERROR_TIMEOUT;
}
int whole_read_some(void *, uint32_t least, uint32_t *length, void *buf, uint32_t) {
    if (g_line.size() < least) {
        *length = 0;
        return SYS_ERROR_TIMEOUT;
    }
    const uint32_t n = std::min<uint32_t>(*length, uint32_t(g_line.size()));
    memcpy(buf, g_line.data(), n);
    g_line.erase(0, n);
    *length = n;
    return 0;
}
int whole_write(void *, uint32_t *, const void *, uint32_t, comm_param *) {
    return 0;
}
int whole_flush(void *, comm_param *) {
    return 0;
}
int whole_control(void *, uint32_t, uint32_t, void *) {
    return COMM_E_NOT_IMPLEMENTED;
}
const comm_transport_t whole_transport = {
    .prefix = "whole7e:",
    .read_ex = whole_read,
    .write_ex = whole_write,
    .flush = whole_flush,
    .read_some = whole_read_some,
    .control = whole_control,
};

// A receiver on a channel of the whole-read transport: each read hands over all of g_line.
class Frame7eReadAhead : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_device_register_transport(&whole_transport));
        comm_device_init(&dev);
        ASSERT_EQ(0, comm_device_create(&dev, "whole7e:x"));
        ASSERT_EQ(0, comm_device_open(&dev, nullptr, 0));
        frame7e_init(&s, &dev);
    }
    void TearDown() override {
        comm_device_close(&dev);
        comm_device_destroy(&dev);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }

    comm_device_t dev{};
    frame7e_t s{};
};

TEST_F(Frame7eReadAhead, FramesOfOneReadComeOneByOneAndAFlushDropsTheRest) {
    // A text frame (command 12), the answer, and the start of a third frame, in one read.
    g_line = image(make(0, 0, 12, "hello")) + image(make(0, 0, 5, hex({1, 2}))) + hex({0x7E, 0x00});
    frame7e_frame_t f{};
    EXPECT_EQ(0, frame7e_receive(&s, &f, 100));
    EXPECT_EQ(12, frame7e_command(&f));
    EXPECT_TRUE(g_line.empty());
    EXPECT_EQ(0, frame7e_receive(&s, &f, 100));
    EXPECT_EQ(5, frame7e_command(&f));
    // The rest of the third frame would complete it; a flush drops what was read ahead.
    EXPECT_EQ(0, frame7e_flush(&s));
    g_line = hex({0x00, 0x07, 0x00, 0xF9});
    EXPECT_EQ(SYS_ERROR_TIMEOUT, frame7e_receive(&s, &f, 100));
    g_line = hex({0x7E, 0x00, 0x00, 0x07, 0x00, 0xF9});
    EXPECT_EQ(0, frame7e_receive(&s, &f, 100));
    EXPECT_EQ(7, frame7e_command(&f));
}

TEST_F(Frame7eReadAhead, DataRunsAroundEscapesAndBlockEdges) {
    // The receiver copies unescaped data in blocks: a special byte at the edges of a block, at
    // the start and the end of the data, and a bad checksum found only in a block's sum.
    const size_t lengths[] = {15, 16, 17, 32, 100, 255};
    const size_t positions[] = {0, 1, 7, 8, 14, 15, 16, 17, 31, 32, 99, 200, 254};
    for (size_t length : lengths) {
        for (size_t p : positions) {
            if (p >= length) continue;
            for (int special : {0x7E, 0x7F}) {
                bytes data;
                for (size_t i = 0; i < length; i++)
                    data += char(uint8_t(i * 7 + 1) & 0x3F);
                data[p] = char(special);
                const bytes wire = image(make(0x02, 0x00, 0x30, data));
                // The same frame with one bit changed: the last data byte, or the command when
                // the last data byte is the escaped one.
                bytes bad = wire;
                const size_t at = p == length - 1 ? 3 : bad.size() - 1;
                bad[at] = char(bad[at] ^ 0x01);
                g_line = wire + bad;
                frame7e_frame_t f{};
                ASSERT_EQ(0, frame7e_receive(&s, &f, 100)) << length << " " << p;
                EXPECT_EQ(0x30, frame7e_command(&f));
                ASSERT_EQ(length, frame7e_length(&f));
                EXPECT_EQ(data, bytes(reinterpret_cast<const char *>(frame7e_data(&f)), length))
                    << length << " " << p;
                EXPECT_EQ(SYS_ERROR_INVALID_DATA, frame7e_receive(&s, &f, 100))
                    << length << " " << p;
                EXPECT_TRUE(g_line.empty());
            }
        }
    }
}

} // namespace
