// CPOWER50 board: the packet byte for byte, the window texts, program selections on the fake
// clock, retries on the scripted fake channel, and a whole reading against a board emulator on
// loopback TCP reached through the driver's open hook.
#include "cpower/cpower50.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/sys/time.h"
#include "cpower50_board.h"
#include "fake_channel_test.h"
#include "peers.h"

namespace {

using cpower50_test::bytes;
using cpower50_test::cp_answer;
using cpower50_test::cpower50_board;

// Builds from a range, so zero bytes inside a packet do not cut the string short.
std::string cp_str(const bytes &b) { return std::string(b.begin(), b.end()); }


TEST(Cpower50Codec, PacketsAndWindowTexts) {
    EXPECT_EQ(cpower50_packet({0x08, 0x00, 0x01, 0x01}),
              (bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x68, 0x32, 0xFF, 0x7B, 0x01, 0x04, 0x00,
                     0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x23, 0x02}));
    EXPECT_EQ(cpower50_window_payload(1, "12,"),
              (bytes{0x12, 0x01, 0x00, 0x06, 0x00, 0x01, 0x00, 0x06, 0xFF, 0xFF, 0xFF, '1', '2', ',', 0x00}));
    EXPECT_EQ(cpower50_window_payload(6, "3"),
              (bytes{0x12, 0x06, 0x00, 0x04, 0x00, 0x01, 0x00, 0x05, 0xFF, 0xFF, 0xFF, '3', 0x00}));
    // The cases cover the sign kept on a zero integer part (-0.4), the sign dropped when the value
    // rounds to zero (-0.04), carries into the integer part (-3.96 and 99.95), a half rounded away
    // from zero (-12.35 to 124 tenths), and an invalid value that is blanked whatever its number.
    struct Case {
        double value;
        bool valid;
        const char *integer, *tenths;
    } cases[] = {
        {-0.4, true, "-0,", "4"}, {12.34, true, "12,", "3"}, {-3.96, true, "-4,", "0"},
        {0.0, true, "0,", "0"},   {-0.04, true, "0,", "0"},  {99.95, true, "100,", "0"},
        {-12.35, true, "-12,", "4"}, {5.0, false, " ", " "},
    };
    for (const Case &c : cases) {
        std::string i, t;
        cpower50_temperature_texts(c.value, c.valid, &i, &t);
        EXPECT_EQ(i, c.integer) << c.value;
        EXPECT_EQ(t, c.tenths) << c.value;
    }
    const uint8_t ok[13] = {0}, refused[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(cpower50_answer_ok(ok, 13));
    EXPECT_FALSE(cpower50_answer_ok(refused, 13));
    // Twelve bytes stop just short of the result byte, so the length alone must refuse them.
    EXPECT_FALSE(cpower50_answer_ok(ok, 12));
}

// Runs the driver against a scripted channel and a fake clock, so the pauses and the 300 s period
// are tested without waiting. Each test queues the expected packets with their answers before it
// makes the call.
class Cpower50Test : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
        s_ = vqx_test::fake_channel_script("fake:board");
        ASSERT_EQ(comm_device_create(&dev_, "fake:board"), 0);
        // The channel may be opened before the driver here because a fake: path gets no open hook;
        // an inet path needs the opposite order.
        ASSERT_EQ(comm_device_open(&dev_, "fake:board", 0), 0);
        ASSERT_EQ(driver_object_create(&ctx_, &dev_cpower50_driver), 0);
        dev_driver_open_t o{&dev_, "fake:board", nullptr};
        ASSERT_EQ(dev_cpower50_driver.open(ctx_, &o), 0);
    }
    // The driver goes before the channel, since its context still points at the channel.
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_cpower50_driver);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    // Takes the record size from the pointer, so null gives size 0, as the reset needs. The
    // const_cast only fits the request's pointer type; the show handler takes the display as
    // const.
    int call(uint32_t code, const cpower50_display_t *d) {
        dev_driver_request_t r{code, const_cast<cpower50_display_t *>(d), nullptr, nullptr, nullptr, nullptr};
        r.size1 = d != nullptr ? sizeof *d : 0;
        return dev_cpower50_driver.call(ctx_, &r);
    }
    // Queues one exchange: the full packet for the payload, then an answer with result in byte 12.
    void expect(const bytes &payload, uint8_t result = 0) {
        s_->expect(cp_str(cpower50_packet(payload))).answer(cp_answer(result));
    }
    // The order 1, 2, 5, 6 must match the order in which the driver sends the windows.
    void expect_windows(const char *a, const char *b, const char *c, const char *d) {
        expect(cpower50_window_payload(1, a));
        expect(cpower50_window_payload(2, b));
        expect(cpower50_window_payload(5, c));
        expect(cpower50_window_payload(6, d));
    }

    comm_device_t dev_;
    void *ctx_ = nullptr;
    std::shared_ptr<vqx_test::fake_script> s_;
};

// Walks one context through a chain of states, so each step depends on the selection and the time
// left by the step before it.
TEST_F(Cpower50Test, SelectsProgramsEvery300Seconds) {
    cpower50_display_t temps{-0.4, 1, 12.34, 1, 0, 1, 0, 1, 0, 1};
    expect({0x08, 0x00, 0x01, 0x01});
    expect_windows("-0,", "4", "12,", "3");
    EXPECT_EQ(call(CPOWER50_SHOW, &temps), 0);
    // The four window pauses of the first call add only 160 ms to these 299 s, so the period has
    // not yet run out.
    sys_fake_clock_advance(299000);
    expect_windows("-0,", "4", "12,", "3"); // the selection is still fresh
    EXPECT_EQ(call(CPOWER50_SHOW, &temps), 0);
    cpower50_display_t warn = temps;
    warn.wind = 1;
    warn.slippery = 1;
    warn.snow = 1;
    warn.snow_valid = 0; // a warning counts only when valid
    // Wind and slippery are programs 3 and 5; the byte 04 counts the two pairs that follow.
    expect({0x08, 0x00, 0x04, 0x02, 0x03, 0x02, 0x05});
    EXPECT_EQ(call(CPOWER50_SHOW, &warn), 0);
    sys_fake_clock_advance(299000);
    EXPECT_EQ(call(CPOWER50_SHOW, &warn), 0); // same warnings within 300 s: nothing
    // Now exactly 300 s have passed since the warning selection. The calls in between added no
    // pauses, and the driver's comparison includes the limit.
    sys_fake_clock_advance(1000);
    expect({0x08, 0x00, 0x04, 0x02, 0x03, 0x02, 0x05});
    EXPECT_EQ(call(CPOWER50_SHOW, &warn), 0);
    // Making snow valid moves the state from 5 to 7, so a selection goes out although the last one
    // is fresh.
    warn.snow_valid = 1;
    expect({0x08, 0x00, 0x06, 0x02, 0x03, 0x02, 0x04, 0x02, 0x05});
    EXPECT_EQ(call(CPOWER50_SHOW, &warn), 0);
    cpower50_display_t one = temps;
    one.snow = 1;
    // A single program other than 1 still uses the pair form, with a count of 2.
    expect({0x08, 0x00, 0x02, 0x02, 0x04});
    EXPECT_EQ(call(CPOWER50_SHOW, &one), 0);
    // Back to the temperatures: program 1 first, at once.
    temps.road_valid = 0;
    expect({0x08, 0x00, 0x01, 0x01});
    expect_windows("-0,", "4", " ", " ");
    EXPECT_EQ(call(CPOWER50_SHOW, &temps), 0);
    // The reset selects program 1 again although the call before it has just done so.
    expect({0x08, 0x00, 0x01, 0x01});
    expect(cpower50_window_payload(3, " "));
    expect(cpower50_window_payload(7, " "));
    EXPECT_EQ(call(CPOWER50_RESET, nullptr), 0);
    EXPECT_EQ(call(3, nullptr), 87);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    // failures() covers exchanges that went wrong, while done() shows that no expected packet was
    // left unsent.
    EXPECT_TRUE(s_->done());
}

// A record that is not the request's (none, a byte short, one given to the reset) is 87 with
// nothing sent to the board.
TEST_F(Cpower50Test, RefusesRecordsOfOtherSizes) {
    cpower50_display_t temps{1.0, 1, 2.0, 1, 0, 0, 0, 0, 0, 0};
    const struct {
        const char *what;
        uint32_t code;
        void *param1;
        uint32_t size1;
    } cases[] = {
        {"show without the display", CPOWER50_SHOW, nullptr, 0},
        {"show with a byte short", CPOWER50_SHOW, &temps, sizeof temps - 1},
        {"reset with a record", CPOWER50_RESET, &temps, sizeof temps},
    };
    for (const auto &c : cases) {
        dev_driver_request_t r{};
        r.code = c.code;
        r.param1 = c.param1;
        r.size1 = c.size1;
        EXPECT_EQ(dev_cpower50_driver.call(ctx_, &r), 87) << c.what;
    }
    // Holds after all three cases, so the size check comes before the first write.
    EXPECT_EQ(s_->written(), "");
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
}

// A refusal (byte 12 not 0) is retried after a 3 s pause; silence at once; the third failure
// ends the request, and the first failing window ends the reading.
TEST_F(Cpower50Test, RetriesRefusalsAndSilence) {
    cpower50_display_t temps{1.0, 1, 2.0, 1, 0, 0, 0, 0, 0, 0};
    const bytes select = {0x08, 0x00, 0x01, 0x01};
    expect(select, 1);
    expect(select, 1);
    expect(select, 1);
    uint64_t before = sys_tick_ms();
    EXPECT_EQ(call(CPOWER50_SHOW, &temps), 13);
    // Two pauses of 3000 ms and nothing more: the selection failed, so the 40 ms window pauses
    // were never reached.
    EXPECT_EQ(sys_tick_ms() - before, 6000u);
    for (int i = 0; i < 3; ++i) s_->expect(cp_str(cpower50_packet(select))).time_out();
    before = sys_tick_ms();
    // The selection is sent again because the refused one was not recorded. After three silent
    // attempts the read's own error code comes back unchanged.
    EXPECT_EQ(call(CPOWER50_SHOW, &temps), 1460);
    expect(select, 1);
    expect(select);
    // The attempts start afresh for each packet, so the refusal of the selection does not count
    // here. Refusal, silence, refusal uses up all three, the last failure gives 13, and windows 2,
    // 5 and 6 are not sent.
    expect(cpower50_window_payload(1, "1,"), 2);
    s_->expect(cp_str(cpower50_packet(cpower50_window_payload(1, "1,")))).time_out();
    expect(cpower50_window_payload(1, "1,"), 3);
    EXPECT_EQ(call(CPOWER50_SHOW, &temps), 13);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

// Covers what the scripted channel cannot: the path rewritten by the hook and packets parsed by a
// peer that checks length and sum itself.
TEST(Cpower50Board, ShowsTemperaturesOverTcp) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(100000, 1797577689, 0); // pauses pass at once; sockets wait in real time
    cpower50_board board;
    ASSERT_NE(board.port(), 0);
    const std::string path = "inet:127.0.0.1:" + std::to_string(board.port());
    comm_device_t dev;
    comm_device_init(&dev);
    void *ctx = nullptr;
    ASSERT_EQ(comm_device_create(&dev, path.c_str()), 0);
    ASSERT_EQ(driver_object_create(&ctx, &dev_cpower50_driver), 0);
    dev_driver_open_t o{&dev, path.c_str(), nullptr};
    // The driver must be opened before the channel, as this call installs the hook that turns
    // inet:HOST:PORT into a TCP path.
    ASSERT_EQ(dev_cpower50_driver.open(ctx, &o), 0);
    ASSERT_EQ(comm_device_open(&dev, path.c_str(), 0), 0);
    cpower50_display_t d{-3.96, 1, 12.34, 1, 0, 0, 0, 0, 0, 0};
    dev_driver_request_t r = dev_request_make<cpower50_show_request>(&d);
    EXPECT_EQ(dev_cpower50_driver.call(ctx, &r), 0);
    // The board stores a payload before it answers, so once the call has returned the list is
    // complete. It keeps payloads with a wrong sum too; the 0 returned above shows that the sums
    // were right.
    const std::vector<bytes> got = board.payloads();
    const std::vector<bytes> want = {{0x08, 0x00, 0x01, 0x01},
                                     cpower50_window_payload(1, "-4,"),
                                     cpower50_window_payload(2, "0"),
                                     cpower50_window_payload(5, "12,"),
                                     cpower50_window_payload(6, "3")};
    EXPECT_EQ(got, want);
    driver_object_destroy(&ctx, &dev_cpower50_driver);
    comm_device_destroy(&dev);
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
