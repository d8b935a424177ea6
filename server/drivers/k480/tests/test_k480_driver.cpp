// dev_k480_driver through the scripted fake channel (fake clock): frames, retries, time-outs,
// commands, and the "demo:" simulator for every model of its table.
#include "k480/k480_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "k480_test_call.h"

namespace {

using vqx_test::fake_channel_script;

// The frame starts with a 0x00 byte, so the string is built from a pointer and a length. Built
// from the pointer alone it would stop at that first byte and come out empty.
std::string k480t_wire(const k480_data_t &d) {
    uint8_t buf[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&d, buf);
    return std::string(reinterpret_cast<char *>(buf), n);
}

// Zeroes the whole record before setting the kind, so fields a test leaves out are 0. Passed as
// the output of a read with kind 0, it also shows whether the driver wrote anything into it.
k480_data_t k480t_reading(uint32_t kind) {
    k480_data_t d;
    std::memset(&d, 0, sizeof d);
    d.kind = kind;
    return d;
}

// Gives each test a fake clock, a scripted channel and one driver context, so waits of many
// seconds cost no real time and can be measured to the millisecond. A test queues steps on
// script_, calls open() and sends requests through call(); steps can be queued before or after
// open().
class K480DriverTest : public ::testing::Test {
  protected:
    // The order matters: the clock is in place before anything can read it, and the fake channel
    // is registered before a "fake:" path is created. The script is looked up by path, so it has
    // to be asked for under the same string the device is created with.
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        script_ = fake_channel_script("fake:k480");
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:k480"));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_k480_driver));
    }
    // GoogleTest runs this even when an ASSERT in SetUp stopped the set-up; ctx_ is then still
    // null and the driver part is skipped. Otherwise the context goes before the device, because
    // its open was given a pointer to dev_.
    void TearDown() override {
        if (ctx_ != nullptr) {
            dev_k480_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_k480_driver);
        }
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // Opens the driver first and the comm device only after the driver accepted, and only if the
    // device is not open yet. A test may therefore call it again on the same context to reset the
    // driver's settings without reopening the line. The driver's own result is returned, so tests
    // can also expect refusals.
    int open(const char *path = "fake:k480", const char *type = nullptr) {
        dev_driver_open_t args{&dev_, path, type};
        int rc = dev_k480_driver.open(ctx_, &args);
        if (rc == 0 && dev_.open.load() == 0) {
            EXPECT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        }
        return rc;
    }
    int call(uint32_t code, k480_data_t *out = nullptr) { return k480_test_call(ctx_, code, out); }
    // Lets tests look into the driver's context and change its time-outs directly. Such changes
    // have to follow open(), which sets the packet time-out back to 6000.
    k480_ctx_t *ctx() { return static_cast<k480_ctx_t *>(ctx_); }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(K480DriverTest, OpenGivesTheLineSettings) {
    ASSERT_EQ(0, open());
    const auto controls = script_->controls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].code, 100u);
    serial_settings_t s{};
    // The size is asserted before the copy because memcpy reads sizeof s bytes from the recorded
    // control data; shorter data would be read past its end.
    ASSERT_EQ(controls[0].data.size(), sizeof s);
    std::memcpy(&s, controls[0].data.data(), sizeof s);
    EXPECT_EQ(s.baud, 300u);
    EXPECT_EQ(s.data_bits, 2u);
    EXPECT_EQ(s.parity, 0u);
    EXPECT_EQ(s.stop_bits, 0u);
    EXPECT_EQ(s.flow, 1u);
    // Other tests count on these defaults: the silence test expects 12000 ms, which is two packet
    // time-outs of 6000.
    EXPECT_EQ(ctx()->packet_timeout_ms, 6000u);
    EXPECT_EQ(ctx()->char_timeout_ms, 500u);
}

TEST_F(K480DriverTest, ReadsAFrameAfterNoise) {
    k480_data_t r = k480t_reading(6);
    // The initialiser order is serial, three flags, value1, value2, so this reading has serial
    // 4711, value1 455 and value2 -12.
    r.k6 = {4711, 0, 0, 1, 455, -12};
    // Noise, a frame cut short by a second 0x00, then the whole frame.
    script_->answer("\x55\x7F" + std::string("\x00\x31\x32", 3) + k480t_wire(r));
    ASSERT_EQ(0, open());
    k480_data_t out = k480t_reading(0);
    ASSERT_EQ(0, call(K480_REQ_READ, &out));
    EXPECT_EQ(out.kind, 6u);
    EXPECT_EQ(out.k6.serial, 4711);
    EXPECT_EQ(out.k6.value2, -12);
    k480_data_t last;
    // Besides filling the caller's record, a good read is kept in the context. k480_last_reading
    // returns true for it and copies it out.
    EXPECT_TRUE(k480_last_reading(ctx(), &last));
    EXPECT_EQ(last.k6.value1, 455);
}

// The sensor sends a frame about once a second unasked. Polled every 5 s, five frames have
// piled up at each poll, the oldest first: the reading is the newest, taken without waiting.
TEST_F(K480DriverTest, PollsEveryFiveSecondsTakeTheNewestFrame) {
    ASSERT_EQ(0, open());
    uint16_t sent = 0;
    for (int poll = 0; poll < 4; ++poll) {
        std::string waiting;
        for (int second = 0; second < 5; ++second) {
            k480_data_t r = k480t_reading(6);
            ++sent;
            // 400 + sent is computed as int, and brace initialisation refuses to narrow it, hence
            // the cast. Tying value1 to the serial shows that both fields came from the same
            // frame: the first poll queues serials 1 to 5 and must return 5 with 405, the last
            // queues 16 to 20 and must return 20 with 420.
            r.k6 = {sent, 0, 0, 1, static_cast<uint16_t>(400 + sent), -12};
            waiting += k480t_wire(r);
        }
        script_->answer(waiting).time_out();
        sys_fake_clock_advance(5000);
        // Taken after the clock was moved on by 5 s, so any difference at the end of the call is
        // time the driver itself spent waiting. None is allowed, since the newest frame is already
        // there.
        const uint64_t start = sys_tick_ms();
        k480_data_t out = k480t_reading(0);
        ASSERT_EQ(0, call(K480_REQ_READ, &out)) << "poll " << poll;
        EXPECT_EQ(out.k6.serial, sent) << "poll " << poll;
        EXPECT_EQ(out.k6.value1, 400 + sent) << "poll " << poll;
        EXPECT_EQ(sys_tick_ms(), start) << "poll " << poll;
    }
    EXPECT_TRUE(script_->done());
    // A flush would mean that the driver counted an attempt as failed, or threw away bytes that
    // were waiting.
    EXPECT_EQ(script_->flush_count(), 0);
}

// What waited decides when it holds a whole good frame: the newest such; a frame begun when
// the request came is finished from what arrives after.
TEST_F(K480DriverTest, TheNewestWholeGoodFrameThatWaitedIsTaken) {
    // Serial and temperature both depend on the argument (serial 2 goes with 2152), so the checks
    // can tell which of the queued frames was taken.
    auto wire = [](uint16_t serial) {
        k480_data_t r = k480t_reading(3);
        r.k3 = {serial, 0, 0, 2150 + serial};
        return k480t_wire(r);
    };
    std::string bad = wire(9);
    // Flipping the single bit 0x40 makes the count of ones in that byte even, while the low six
    // bits, which hold the character, stay as they were. Only a parity check can notice this
    // directly.
    bad[9] ^= 0x40;
    const std::string cut = wire(7).substr(0, 6);
    // waiting is what lies on the line when the request comes, later is what arrives afterwards.
    // With a good frame followed by a bad or cut one the good one still counts, and 300 bytes
    // without a start or without an end must not hide the frame behind them.
    struct {
        const char *name;
        std::string waiting, later;
        uint16_t serial;
    } cases[] = {
        {"good then bad", wire(1) + wire(2) + bad, "", 2},
        {"good then a frame cut short", wire(3) + cut + "\x55", "", 3},
        {"noise then good", std::string(300, '\x55') + wire(4), "", 4},
        {"overlong then good", std::string("\x00", 1) + std::string(300, '\x21') + wire(5), "", 5},
        {"half a frame", wire(6).substr(0, 5), wire(6).substr(5), 6},
        {"bad then half a frame", bad + wire(8).substr(0, 8), wire(8).substr(8), 8},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Scripts belong to a path, so a new path per case gives each one an empty script and its
        // own counters. The device is rebuilt for that path, while the driver context stays the
        // same and is opened again.
        const std::string path = "fake:k480-newest-" + std::to_string(++n);
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
        script_ = fake_channel_script(path);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        script_->answer(c.waiting).time_out();
        // Only the two half-frame cases get a later part. In the others the script ends with the
        // time-out, so the reading has to come from what waited.
        if (!c.later.empty()) script_->answer(c.later);
        ASSERT_EQ(0, open());
        k480_data_t out = k480t_reading(0);
        ASSERT_EQ(0, call(K480_REQ_READ, &out)) << c.name;
        EXPECT_EQ(out.k3.serial, c.serial) << c.name;
        EXPECT_EQ(out.k3.temperature, 2150 + c.serial) << c.name;
        EXPECT_TRUE(script_->done()) << c.name;
    }
}

TEST_F(K480DriverTest, BadFramesAreRetriedThenRefused) {
    k480_data_t r = k480t_reading(22);
    r.k22 = {42, 0, 0, 1013};
    const std::string good = k480t_wire(r);
    std::string bad_checksum = good;
    // This is the last checksum character, just before the closing 0x0D. The two flips together
    // keep the count of ones odd: 0x34 with three ones becomes 0x35 with four, then 0x75 with
    // five. The parity is right again and the checksum alone is wrong.
    bad_checksum[bad_checksum.size() - 2] ^= 0x01;
    bad_checksum[bad_checksum.size() - 2] ^= 0x40; // keep its parity right
    std::string bad_parity = good;
    bad_parity[6] ^= 0x40;
    // A kind 6 frame goes out in the legacy form, which carries no checksum, so parity is all that
    // can show the damage here.
    std::string legacy_bad_parity = k480t_wire([] {
        k480_data_t k = k480t_reading(6);
        k.k6 = {1, 0, 0, 1, 100, 200};
        return k;
    }());
    legacy_bad_parity[7] ^= 0x40;
    struct {
        const char *name;
        std::string frame;
    } cases[] = {{"checksum", bad_checksum}, {"parity", bad_parity}, {"legacy parity", legacy_bad_parity}};
    int n = 0;
    for (const auto &c : cases) {
        const std::string path = "fake:k480-" + std::to_string(++n);
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
        script_ = fake_channel_script(path);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        // Nothing waits when the request comes; the bad frames arrive one by one.
        script_->time_out();
        // One bad frame for each of the four attempts a request makes. Each attempt ends in a
        // flush, which the count of 4 below confirms, and the good frame queued behind them is
        // left for the next request.
        for (int i = 0; i < 4; ++i) script_->answer(c.frame);
        script_->answer(good); // a fifth frame is never read
        ASSERT_EQ(0, open());
        k480_data_t out = k480t_reading(0);
        EXPECT_EQ(13, call(K480_REQ_READ, &out)) << c.name;
        EXPECT_EQ(script_->flush_count(), 4) << c.name;
        k480_data_t last;
        // The context is shared by the cases and the case before ended with a good reading, so
        // that older reading must not show up here. Bad frames leave the kind at
        // K480_KIND_UNKNOWN, while pure silence leaves K480_KIND_NONE.
        EXPECT_FALSE(k480_last_reading(ctx(), &last));
        EXPECT_EQ(last.kind, K480_KIND_UNKNOWN) << c.name;
        // The next request reads the good frame.
        EXPECT_EQ(0, call(K480_REQ_READ, &out)) << c.name;
        EXPECT_EQ(out.k22.value, 1013) << c.name;
    }
}

TEST_F(K480DriverTest, RecoversFromOneBadFrame) {
    k480_data_t r = k480t_reading(3);
    r.k3 = {9, 0, 0, 2150};
    std::string bad = k480t_wire(r);
    bad[9] ^= 0x40;
    // One request meets both frames: the damaged one costs an attempt and the one behind it is
    // returned, so the caller sees a plain success.
    script_->answer(bad).answer(k480t_wire(r));
    ASSERT_EQ(0, open());
    k480_data_t out = k480t_reading(0);
    EXPECT_EQ(0, call(K480_REQ_READ, &out));
    EXPECT_EQ(out.k3.temperature, 2150);
}

TEST_F(K480DriverTest, SilenceTimesOutWithinTwicethePacketTimeout) {
    ASSERT_EQ(0, open());
    // The script holds enough time-outs for four waits, but the driver must give up after 12000
    // ms. Silence is answered with 1460, unlike damaged data, which gives 13.
    script_->time_out().time_out().time_out().time_out();
    const uint64_t start = sys_tick_ms();
    k480_data_t out = k480t_reading(0);
    EXPECT_EQ(1460, call(K480_REQ_READ, &out));
    EXPECT_EQ(sys_tick_ms() - start, 12000u) << "two attempts of 6000 ms";
    k480_data_t last;
    EXPECT_FALSE(k480_last_reading(ctx(), &last));
    EXPECT_EQ(last.kind, K480_KIND_NONE);
}

TEST_F(K480DriverTest, StalledFrameEndsOnTheCharacterTimeout) {
    ASSERT_EQ(0, open());
    // Shortened after open(), which would put 6000 back. With the two values far apart, the
    // elapsed time tells which one ended an attempt: four times 100 gives 400, and a single packet
    // time-out would already exceed that.
    ctx()->packet_timeout_ms = 1000;
    ctx()->char_timeout_ms = 100;
    // Frame begins, then the line falls silent: each attempt ends on the character timeout.
    script_->time_out(); // nothing waited before the request
    script_->answer(std::string("\x00\x01", 2)).time_out().answer(std::string("\x00\x01", 2)).time_out();
    script_->answer(std::string("\x00\x01", 2)).time_out().answer(std::string("\x00\x01", 2)).time_out();
    k480_data_t out = k480t_reading(0);
    const uint64_t start = sys_tick_ms();
    EXPECT_EQ(1460, call(K480_REQ_READ, &out));
    EXPECT_EQ(sys_tick_ms() - start, 400u) << "four attempts of one character timeout";
}

// A frame that begins just before the packet time-out is read to its end (its bytes each
// within the character time-out), not cut at the time-out and its rest taken for noise.
TEST_F(K480DriverTest, AFrameBegunLateInTheWaitIsReadToItsEnd) {
    k480_data_t r = k480t_reading(6);
    r.k6 = {4711, 0, 0, 1, 455, -12};
    const std::string wire = k480t_wire(r);
    ASSERT_EQ(0, open());
    ctx()->packet_timeout_ms = 1000;
    ctx()->char_timeout_ms = 100;
    script_->time_out(); // nothing waited before the request
    // The first bytes come at 950 ms, inside the 1000 ms packet time-out, and the last at 950 + 90
    // + 90 = 1130 ms, beyond it. Each gap of 90 ms is below the character time-out of 100, so the
    // frame must be accepted.
    script_->pause(950).answer(wire.substr(0, 3));
    script_->pause(90).answer(wire.substr(3, 3));
    script_->pause(90).answer(wire.substr(6));
    k480_data_t out = k480t_reading(0);
    ASSERT_EQ(0, call(K480_REQ_READ, &out)) << script_->report();
    EXPECT_EQ(out.kind, 6u);
    EXPECT_EQ(out.k6.serial, 4711);
    EXPECT_EQ(script_->flush_count(), 0);
}

TEST_F(K480DriverTest, NoiseWithoutAFrameIsRefused) {
    ASSERT_EQ(0, open());
    script_->time_out(); // nothing waited before the request
    // Each block is 256 bytes without a 0x00 and so holds no frame start. Every block uses up one
    // attempt and one flush, and the request ends with 13 as for damaged frames, because the line
    // was not silent.
    for (int i = 0; i < 4; ++i) script_->answer(std::string(256, '\x55'));
    k480_data_t out = k480t_reading(0);
    EXPECT_EQ(13, call(K480_REQ_READ, &out));
    EXPECT_EQ(script_->flush_count(), 4);
}

TEST_F(K480DriverTest, KindFourteenBadFrameRightAfterReturnsTheStoredReading) {
    k480_data_t r = k480t_reading(14);
    r.k14.serial = 14;
    r.k14.value4 = 2000;
    std::string bad = k480t_wire(r);
    bad[8] ^= 0x40;
    // The first request takes the good frame; at the second nothing waits, and bad frames
    // follow right after.
    script_->answer(k480t_wire(r)).time_out().time_out();
    // These frames would use up all four attempts and give 13 for the kinds tested above. For kind
    // 14 the request succeeds with the reading stored by the request before.
    for (int i = 0; i < 4; ++i) script_->answer(bad);
    ASSERT_EQ(0, open());
    k480_data_t out = k480t_reading(0);
    ASSERT_EQ(0, call(K480_REQ_READ, &out));
    // Cleared so that the kind and value checked below must have been written by the second call
    // and are not left over from the first.
    out = k480t_reading(0);
    EXPECT_EQ(0, call(K480_REQ_READ, &out));
    EXPECT_EQ(out.kind, 14u);
    EXPECT_EQ(out.k14.value4, 2000);
}

TEST_F(K480DriverTest, KindThirtyThreeRaisesThePacketTimeout) {
    k480_data_t r = k480t_reading(33);
    r.k33.serial = 33;
    r.k33.value = 366;
    r.k33.threshold1 = r.k33.threshold2 = 370;
    script_->answer(k480t_wire(r)).time_out().answer(k480t_wire(r));
    ASSERT_EQ(0, open());
    k480_data_t out = k480t_reading(0);
    ASSERT_EQ(0, call(K480_REQ_READ, &out));
    ASSERT_EQ(0, call(K480_REQ_READ, &out));
    EXPECT_EQ(out.kind, 33u);
    // Only a lower bound is checked, after two readings of kind 33. The raise lives in the context
    // and lasts until the next open().
    EXPECT_GE(ctx()->packet_timeout_ms, 15000u);
    ASSERT_EQ(0, open());
    EXPECT_EQ(ctx()->packet_timeout_ms, 6000u) << "open sets it back";
}

TEST_F(K480DriverTest, AbortedChannelEndsTheRead) {
    ASSERT_EQ(0, open());
    script_->abort();
    k480_data_t out = k480t_reading(0);
    // An abort has a result of its own, so a caller can tell it from silence (1460) and from
    // damaged frames (13).
    EXPECT_EQ(1117, call(K480_REQ_READ, &out));
}

TEST_F(K480DriverTest, CommandsAndUnknownRequests) {
    // Commands carry odd parity like frames do: '0' is 0x30 with two ones and goes out as 0x70,
    // while '1' is 0x31 with three ones and stays as it is.
    script_->expect(std::string("\x01\x70\x0D", 3)).expect(std::string("\x01\x31\x0D", 3));
    ASSERT_EQ(0, open());
    EXPECT_EQ(0, call(K480_REQ_CMD0));
    EXPECT_EQ(0, call(K480_REQ_CMD1));
    // A request code outside the known ones and a read without an output record are both refused
    // with 87, and neither may use up a step of the script.
    EXPECT_EQ(87, call(4));
    EXPECT_EQ(87, call(K480_REQ_READ, nullptr));
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_TRUE(script_->done());
}

// A request whose records are not those of its kind reaches neither the line nor the reading:
// the command waits unsent in the script, the frame waiting on the line stays unread.
TEST_F(K480DriverTest, RequestsOfOtherRecordSizesAreRefusedUnsent) {
    const std::string frame = k480t_wire(k480t_reading(3));
    script_->answer(frame);
    ASSERT_EQ(0, open());
    k480_data_t out = k480t_reading(0);
    uint32_t stray = 0;
    struct refused_case {
        const char *what;
        dev_driver_request_t request;
    };
    // Takes the request by value, so a well-formed request is built first and one detail of the
    // copy is then spoiled. Each case thus differs from an accepted request in one record only.
    auto with = [](dev_driver_request_t r, auto change) {
        change(r);
        return r;
    };
    const refused_case cases[] = {
        {"read into a short record",
         with(dev_request_make<k480_read_request>(&out),
              [](dev_driver_request_t &r) { r.size2 = sizeof(k480_data_t) - 1; })},
        {"read with a stray request record", with(dev_request_make<k480_read_request>(&out),
                                                  [&](dev_driver_request_t &r) {
                                                      r.param1 = &stray;
                                                      r.size1 = sizeof stray;
                                                  })},
        {"command with an answer record", with(dev_request_make<k480_cmd0_request>(),
                                               [&](dev_driver_request_t &r) {
                                                   r.param2 = &stray;
                                                   r.size2 = sizeof stray;
                                               })},
        {"command with a request record", with(dev_request_make<k480_cmd1_request>(),
                                               [&](dev_driver_request_t &r) {
                                                   r.param1 = &stray;
                                                   r.size1 = sizeof stray;
                                               })},
    };
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The call takes a pointer to a request it may change, and the table is const, so each
        // case runs on a copy.
        dev_driver_request_t request = c.request;
        EXPECT_EQ(87, dev_k480_driver.call(ctx_, &request));
    }
    EXPECT_EQ("", script_->written());
    EXPECT_EQ(0u, out.kind) << "nothing read";
    // The frame still waits for the first request that fits.
    EXPECT_EQ(0, dev_request_run<k480_read_request>(dev_k480_driver, ctx_, &out));
    EXPECT_EQ(3u, out.kind);
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

// ---- "demo:" simulator ----

TEST_F(K480DriverTest, SimulatorAnswersForEveryModel) {
    ASSERT_EQ(k480_sim_model_count(), 30u);
    for (size_t i = 0; i < k480_sim_model_count(); ++i) {
        const char *keyword = k480_sim_model_keyword(i);
        SCOPED_TRACE(keyword);
        ASSERT_EQ(0, open("demo:", keyword));
        k480_data_t out = k480t_reading(0);
        // Several reads per model, because the kind and the serial must stay the same from one
        // reading to the next and not just in the first.
        for (int n = 0; n < 5; ++n) {
            ASSERT_EQ(0, call(K480_REQ_READ, &out));
            EXPECT_EQ(out.kind, k480_sim_model_kind(keyword));
            // Holds for every model only because the loop closes the driver after each one, which
            // sets the serial counter back.
            EXPECT_EQ(out.serial, K480_SIM_FIRST_SERIAL);
        }
        // The simulated reading formats into a frame the codec reads back as the same kind.
        uint8_t frame[K480_FRAME_MAX];
        const size_t length = k480_data_to_frame(&out, frame);
        // The parser wants characters without their parity bit. Byte 0 is the 0x00 start byte and
        // needs no change.
        for (size_t b = 1; b < length; ++b) frame[b] &= 0x3F;
        k480_data_t back = k480t_reading(0);
        ASSERT_TRUE(k480_frame_to_data(frame, length, &back));
        EXPECT_EQ(back.kind, out.kind);
        EXPECT_EQ(0, dev_k480_driver.close(ctx_));
        comm_device_close(&dev_);
    }
}

TEST_F(K480DriverTest, SimulatedHumidityProbe) {
    ASSERT_EQ(0, open("demo:", "ZT652"));
    k480_data_t out = k480t_reading(0);
    // Fifty readings cover 50 s of fake time. The limits are in tenths: humidity 30.0 to 60.0 %
    // and temperature 10.0 to 30.0 °C.
    for (int n = 0; n < 50; ++n) {
        const uint64_t before = sys_tick_ms();
        ASSERT_EQ(0, call(K480_REQ_READ, &out));
        EXPECT_EQ(sys_tick_ms() - before, 1000u) << "one reading per second";
        EXPECT_EQ(out.kind, 6u);
        EXPECT_EQ(out.k6.serial, 12345);
        EXPECT_GE(out.k6.value1, 300);
        EXPECT_LE(out.k6.value1, 600);
        EXPECT_GE(out.k6.value2, 100);
        EXPECT_LE(out.k6.value2, 300);
    }
    // A second simulated device gets the next serial; closing the first sets the counter back.
    void *second = nullptr;
    // The second context is opened while the first is still open, which is what makes the counter
    // move on to 12346.
    ASSERT_EQ(0, driver_object_create(&second, &dev_k480_driver));
    dev_driver_open_t args{&dev_, "demo:", "ZT663"};
    ASSERT_EQ(0, dev_k480_driver.open(second, &args));
    EXPECT_EQ(static_cast<k480_ctx_t *>(second)->sim_serial, 12346);
    EXPECT_EQ(0, dev_k480_driver.close(second));
    driver_object_destroy(&second, &dev_k480_driver);
    ASSERT_EQ(0, dev_k480_driver.close(ctx_));
    ASSERT_EQ(0, open("demo:", "ZT652"));
    EXPECT_EQ(ctx()->sim_serial, 12345);
}

TEST_F(K480DriverTest, SimulatorRefusesUnknownModelsAndStopsOnAbort) {
    EXPECT_EQ(2, open("demo:", "ZT999"));
    EXPECT_EQ(2, open("demo:", "zt652")) << "keywords compare case-sensitively";
    EXPECT_EQ(2, open("demo:", nullptr));
    ASSERT_EQ(0, open("demo:", "ZT633"));
    k480_data_t out = k480t_reading(0);
    ASSERT_EQ(0, call(K480_REQ_READ, &out));
    // Two ways to stop give two results: comm_device_abort leads to SYS_E_CLOSING, and the abort
    // control sent afterwards changes the answer to 1117.
    comm_device_abort(&dev_);
    EXPECT_EQ(SYS_E_CLOSING, call(K480_REQ_READ, &out));
    comm_device_control(&dev_, COMM_CTL_ABORT, 0, nullptr);
    EXPECT_EQ(1117, call(K480_REQ_READ, &out));
}

// A stop ends the simulator's wait for its next reading: a read after the channel's abort or
// close (as a stopping group gives) answers the stop at once instead of waiting out the period.
TEST_F(K480DriverTest, StopEndsTheSimulatorsWaitAtOnce) {
    struct {
        const char *name;
        void (*stop)(comm_device_t *dev);
        int result;
    } cases[] = {
        {"abort", [](comm_device_t *d) { comm_device_abort(d); }, SYS_E_CLOSING},
        {"close", [](comm_device_t *d) { comm_device_close(d); }, SYS_E_CLOSING},
        {"abort control",
         [](comm_device_t *d) { comm_device_control(d, COMM_CTL_ABORT, 0, nullptr); }, 1117},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, open("demo:", "ZT652"));
        k480_data_t out = k480t_reading(0);
        uint64_t before = sys_tick_ms();
        ASSERT_EQ(0, call(K480_REQ_READ, &out));
        // The read before the stop takes the full 1000 ms. This proves that a wait was due, so
        // that no time passing after the stop means something.
        EXPECT_EQ(sys_tick_ms() - before, 1000u);
        c.stop(&dev_);
        before = sys_tick_ms();
        EXPECT_EQ(c.result, call(K480_REQ_READ, &out));
        EXPECT_EQ(sys_tick_ms(), before) << "the stop waited for the period";
        EXPECT_EQ(0, dev_k480_driver.close(ctx_));
        // Closing both the driver and the device lets open() start the next case afresh; its first
        // read must succeed again in spite of the stop given here.
        comm_device_close(&dev_);
    }
}

// Works on bare channel records without the fixture: the step function gets its state and the time
// as arguments, so no clock or device is needed.
TEST(K480Simulator, StepStaysInRangeAndChannelsAreIndependent) {
    k480_sim_channel_t a{};
    a.minimum = 10, a.maximum = 30, a.value = a.centre = 20, a.pull = 80, a.amplitude = 50;
    a.seed = 77;
    // b has the same state and seed as a and must repeat its sequence exactly; c differs in the
    // seed alone. Random state shared between channels would break the match between a and b.
    k480_sim_channel_t b = a;
    k480_sim_channel_t c = a;
    c.seed = 78;
    bool differs = false;
    for (uint32_t t = 1; t < 2000; ++t) {
        const float va = k480_sim_step(&a, t);
        EXPECT_GE(va, 10.0f);
        EXPECT_LE(va, 30.0f);
        // b steps interleaved with c: its sequence is a's, whatever c draws.
        k480_sim_step(&c, t);
        EXPECT_EQ(k480_sim_step(&b, t), va);
        differs = differs || c.value != va;
    }
    EXPECT_TRUE(differs);
    // A centre above the range is clamped by the first step.
    k480_sim_channel_t hi{};
    // The start value and the centre are both 85, above the maximum of 60. The pull is towards a
    // point out of range, so the result of exactly 60 comes from the limit.
    hi.minimum = 30, hi.maximum = 60, hi.value = hi.centre = 85, hi.pull = 80, hi.amplitude = 50;
    EXPECT_EQ(k480_sim_step(&hi, 1), 60.0f);
}

} // namespace
