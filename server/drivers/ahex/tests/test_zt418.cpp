// The ZT418 regulator driver: its line decoders as tables, and the driver with its receive
// thread against the regulator emulator over a pty and loopback TCP, also while the regulator
// sends its own lines; the cache dropped on silence and on a changed configuration stamp; the
// cache copied whole while the receive thread writes it.
#include "ahex/zt418.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "pty_pair.h"
#include "request_case.h"

namespace {

ahex_answer_t zt418_line(const std::string &text) {
    ahex_answer_t a;
    a.length = uint32_t(text.size());
    text.copy(a.text, text.size());
    a.text[a.length] = '\0';
    return a;
}

TEST(Zt418Decode, RegisterAnswers) {
    struct row {
        const char *text;
        uint32_t last_requested;
        int result;
        int event;
        uint32_t reg;
        int32_t value;
    } rows[] = {
        // Two's complement of the field's width: -5000 in 2 bytes.
        {"028600:0020:00:82:EC78", 0x20, 0, ZT418_EV_REGISTER, 0x20, -5000},
        {"028600:0020:00:02:EC78", 0x20, 0, ZT418_EV_REGISTER, 0x20, 60536},
        {"028600:0006:00:84:FFFFFFFE", 6, 0, ZT418_EV_REGISTER, 6, -2},
        {"028600:0024:00:01:7F", 0x24, 0, ZT418_EV_REGISTER, 0x24, 127},
        // Another register than the one asked: stored, the request not completed.
        {"028600:0021:00:02:0005", 0x20, 0, -1, 0x21, 5},
        // More than 4 bytes announced, a short line, a status bit, bit 2 of index 15.
        {"028600:0020:00:85:0000000001", 0x20, 13, -1, 0, 0},
        {"028600:0020:00:02:00", 0x20, 13, -1, 0, 0},
        {"028600:0020:01:02:0005", 0x20, 13, -1, 0, 0},
        {"028600:0020:00:42:0005", 0x20, 13, -1, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        zt418_cache_t cache{};
        int event = 99;
        const ahex_answer_t a = zt418_line(r.text);
        EXPECT_EQ(r.result, zt418_decode_line(&cache, &a, r.last_requested, 77, &event));
        EXPECT_EQ(r.event, event);
        if (r.result == 0) {
            EXPECT_EQ(1, cache.reg_valid[r.reg]);
            EXPECT_EQ(r.value, cache.reg[r.reg]);
            EXPECT_EQ(77u, cache.last_line);
        } else {
            EXPECT_EQ(0u, cache.last_line);
        }
    }
}

TEST(Zt418Decode, OtherLines) {
    zt418_cache_t cache{};
    int event = 0;
    auto decode = [&](const std::string &text) {
        const ahex_answer_t a = zt418_line(text);
        return zt418_decode_line(&cache, &a, 0xFFFF, 5, &event);
    };
    // The identification: model 2 with firmware 1.05 is variant 1.
    ASSERT_EQ(0, decode("020A00:0418:020105:0000001:ABCD:8019"));
    EXPECT_EQ(ZT418_EV_IDENT, event);
    EXPECT_EQ(1, cache.ident.variant);
    EXPECT_EQ(105, cache.ident.firmware);
    EXPECT_EQ(0xABCD, cache.ident.stamp);
    EXPECT_EQ(13, decode("020A00:0645:020105:0000001:ABCD:8019"));
    // A 0502 line must hold its date bytes (index 53).
    EXPECT_EQ(13, decode("050200:00:" + std::string(39, '0') + "00:2"));
    ASSERT_EQ(0, decode("050200:00:" + std::string(39, '0') + "00:2B"));
    EXPECT_EQ(12, cache.status.month);
    EXPECT_EQ(2003, cache.status.year);
    // 0501 without data: no event, and not taken as a sign of life.
    cache.last_line = 0;
    EXPECT_EQ(0, decode("050100:01"));
    EXPECT_EQ(-1, event);
    EXPECT_EQ(0u, cache.last_line);
    EXPECT_EQ(1, cache.status.without_data);
    // Measurements: signed fields, the difference, the error bits.
    ASSERT_EQ(0, decode("020200:0023:000004D2:FFFFFF38:11D7:" + std::string(16, '0')));
    EXPECT_EQ(1234, cache.measure.t1);
    EXPECT_EQ(-200, cache.measure.t2);
    EXPECT_EQ(1434, cache.measure.diff);
    EXPECT_EQ(4567u, cache.measure.rh);
    EXPECT_EQ(1, cache.measure.error1);
    EXPECT_EQ(1, cache.measure.error2);
    EXPECT_EQ(1, cache.measure.error_rh);
    // Lines of a channel index other than 0 or 1 are ignored.
    EXPECT_EQ(13, decode("028B00:11:00:00000001:00"));
    ASSERT_EQ(0, decode("028B00:01:00:FFFFFFFF:00"));
    EXPECT_EQ(ZT418_EV_028B_2, event);
    EXPECT_EQ(-1, cache.b028b.setpoint[1]);
}

TEST(Zt418Registers, WidthsAndPaths) {
    struct width_row {
        uint32_t reg;
        unsigned width;
    } widths[] = {{1, 2}, {257, 2}, {39, 2}, {295, 2}, {296, 1}, {6, 4}, {264, 4}, {32, 2},
                  {36, 1}, {38, 1}, {106, 1}, {114, 2}, {127, 2}, {176, 1}, {0, 0}, {50, 0}};
    for (const width_row &w : widths) EXPECT_EQ(w.width, zt418_register_width(w.reg)) << w.reg;
    EXPECT_EQ("usb:ftd2xx/Regulator ZT-418A, TOVRAN/ZT-418A-00012:9600/8/N/1/N",
              zt418_usb_path("usb:12"));
    EXPECT_EQ("usb:ftd2xx/Regulator ZT-418A, TOVRAN/R1:9600/8/N/1/N", zt418_usb_path("usb:R1"));
    EXPECT_EQ("serial:COM1", zt418_usb_path("serial:COM1"));
    EXPECT_TRUE(zt418_usb_match_record("", "", "ZT-418A-00012"));
    EXPECT_TRUE(zt418_usb_match_record("TOVRAN", "Regulator ZT-418A, TOVRAN", "ZT-418A-1"));
    EXPECT_FALSE(zt418_usb_match_record("", "", "ZT-418-00012"));
    EXPECT_FALSE(zt418_usb_match_record("", "Panel ZT-645, TOVRAN", "ZT-418A-1"));
}

enum class zt418_link { pty, tcp };

class Zt418Emu : public ::testing::TestWithParam<zt418_link> {
  protected:
    void SetUp() override {
        // Pauses pass at once; the regulator's answers arrive in real time.
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        emu_.use_regulator();
        if (GetParam() == zt418_link::pty) {
            pair_ = std::make_unique<vqx_test::pty_pair>();
            ASSERT_TRUE(pair_->ok()) << pair_->error();
            ASSERT_TRUE(emu_.start_tty(pair_->first()));
            path_ = "serial:" + pair_->second();
        } else {
            ASSERT_TRUE(emu_.start_tcp());
            path_ = "inet:tcp/127.0.0.1/" + std::to_string(emu_.port());
        }
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt418_driver));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt418_driver.open(ctx_, &args));
    }
    void TearDown() override {
        if (ctx_ != nullptr) {
            dev_zt418_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_zt418_driver);
        }
        comm_device_destroy(&dev_);
        emu_.stop();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t request = dev_request_make<K>(records...);
        return dev_zt418_driver.call(ctx_, &request);
    }
    int call(dev_driver_request_t request) { return dev_zt418_driver.call(ctx_, &request); }
    std::vector<std::string> received() {
        std::vector<std::string> out;
        emu_.with_regulator([&](ahex_emu::emu_regulator &r) { out = r.received; });
        return out;
    }
    size_t count_sent(const std::string &prefix) {
        const auto r = received();
        return size_t(std::count_if(r.begin(), r.end(), [&](const std::string &l) {
            return l.rfind(prefix, 0) == 0;
        }));
    }
    zt418_ctx_t *ctx() { return static_cast<zt418_ctx_t *>(ctx_); }

    ahex_emu::emu_server emu_;
    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::string path_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_P(Zt418Emu, EveryRequest) {
    zt418_ident_t ident{};
    ASSERT_EQ(0, call<zt418_info_request>(&ident));
    EXPECT_EQ(1, ident.variant);
    EXPECT_EQ(0x0101, ident.stamp);

    zt418_measure_t m{};
    ASSERT_EQ(0, call<zt418_measure_request>(&m));
    // Only sent: the answer reaches the cache later, through the receive thread, which on a
    // quick link may already have taken it when the call copies the cache.
    if (m.valid != 0) {
        EXPECT_EQ(1234, m.t1);
    }

    zt418_status_t status{};
    ASSERT_EQ(0, call<zt418_status_request>(&status));
    EXPECT_EQ(1, status.valid0501);
    EXPECT_EQ(1, status.valid0502);
    EXPECT_EQ(9, status.month); // from 0502
    EXPECT_EQ(1, status.t1);
    EXPECT_EQ(1, status.t2);
    EXPECT_EQ(1, status.rh);

    // The 0202 answer came before the answers waited for since.
    ASSERT_EQ(0, call<zt418_measure_request>(&m));
    EXPECT_EQ(1, m.valid);
    EXPECT_EQ(1234, m.t1);
    EXPECT_EQ(-200, m.t2);
    EXPECT_EQ(1u, count_sent("0202"));

    zt418_regs_t regs{};
    ASSERT_EQ(0, call<zt418_regs_get_request>(&regs));
    for (int i = 0; i < ZT418_REGS; i++) EXPECT_EQ(1, regs.valid[i]) << i;
    for (int i = 0; i < ZT418_REGS; i++) regs.values[i] = i < 8 ? i + 1 : -(i * 100);
    ASSERT_EQ(0, call<zt418_regs_set_request>(&regs));
    zt418_regs_t regs_back{};
    ASSERT_EQ(0, call<zt418_regs_get_request>(&regs_back));
    for (int i = 0; i < ZT418_REGS; i++) EXPECT_EQ(regs.values[i], regs_back.values[i]) << i;

    zt418_channel_regs_t ch{};
    ASSERT_EQ(0, call<zt418_channel_get_request>(&ch));
    for (int c = 0; c < 2; c++) {
        // Registers 36-38 are unsigned on the regulator, the others signed.
        for (int i = 0; i < ZT418_CHANNEL_REGS; i++) {
            ch.values[i][c] = i >= 9 ? 200 + i : -7 * (i + 1) * (c + 1);
        }
        ch.r39_40[c][0] = -1;
        ch.r39_40[c][1] = 3;
    }
    ch.r39_40[1][0] = 0xFFFF; // register 295 is unsigned
    ASSERT_EQ(0, call<zt418_channel_set_request>(&ch));
    ASSERT_EQ(0, call<zt418_pid_set_request>(&ch));
    // Code, address "00", register, byte index, byte.
    EXPECT_EQ(2u, count_sent("0287000027")); // register 39: 2 bytes
    EXPECT_EQ(1u, count_sent("028700002700FF"));
    EXPECT_EQ(1u, count_sent("028700002701FF"));
    EXPECT_EQ(1u, count_sent("028700012701FF")); // register 295: 0xFFFF unsigned
    EXPECT_EQ(4u, count_sent("0287000006")); // register 6: 4 bytes, indexes 00-03
    EXPECT_EQ(1u, count_sent("028700000603EB")); // -21 in 4 bytes: FF FF FF EB
    zt418_setpoints_t setpoints = {2150, -300};
    ASSERT_EQ(0, call<zt418_setpoints_set_request>(&setpoints));
    EXPECT_EQ(1u, count_sent("028C00FFFFFED4"));
    zt418_channel_regs_t ch_back{};
    ASSERT_EQ(0, call<zt418_channel_get_request>(&ch_back));
    EXPECT_EQ(2150, ch_back.values[0][0]);
    EXPECT_EQ(-300, ch_back.values[0][1]);
    for (int c = 0; c < 2; c++) {
        for (int i = 1; i < ZT418_CHANNEL_REGS - 1; i++) {
            EXPECT_EQ(ch.values[i][c], ch_back.values[i][c]) << i << "/" << c;
        }
        EXPECT_EQ(ch.r39_40[c][0], ch_back.r39_40[c][0]) << c;
        EXPECT_EQ(3, ch_back.r39_40[c][1]);
    }

    zt418_outputs_t outputs{{5, 6}, {12.5, -3.25}};
    ASSERT_EQ(0, call<zt418_outputs_set_request>(&outputs));
    emu_.with_regulator([](ahex_emu::emu_regulator &r) {
        EXPECT_EQ(12.5, r.outputs[0]);
        EXPECT_EQ(-3.25, r.outputs[1]);
        EXPECT_EQ(5, r.registers[38]);
        EXPECT_EQ(6, r.registers[294]);
    });
    zt418_state_t state{};
    ASSERT_EQ(0, call<zt418_state_request>(&state));
    uint8_t on = 1;
    ASSERT_EQ(0, call<zt418_switch_request>(&on));
    emu_.with_regulator([](ahex_emu::emu_regulator &r) { EXPECT_TRUE(r.switched_on); });
    uint16_t hpa = 1013;
    ASSERT_EQ(0, call<zt418_pressure_set_request>(&hpa));
    hpa = 0;
    ASSERT_EQ(0, call<zt418_pressure_get_request>(&hpa));
    EXPECT_EQ(1012, hpa); // steps of 2 hPa from 690
    uint16_t r176 = 200;
    ASSERT_EQ(0, call<zt418_r176_set_request>(&r176));
    r176 = 0;
    ASSERT_EQ(0, call<zt418_r176_get_request>(&r176));
    EXPECT_EQ(200, r176);
    // Values a register cannot hold: refused, nothing sent.
    const size_t before = received().size();
    r176 = 256;
    EXPECT_EQ(87, call<zt418_r176_set_request>(&r176));
    EXPECT_EQ(before, received().size());
    EXPECT_EQ(87, call(vqx_test::request_case{"no row", 99, nullptr, 0, nullptr, 0}.request()));
}

// A request whose records are not those of its code's row is refused before a line is sent.
TEST_P(Zt418Emu, RequestsOfOtherSizesAreRefusedUnsent) {
    zt418_ident_t ident{};
    zt418_regs_t regs{};
    zt418_channel_regs_t channel{};
    zt418_setpoints_t setpoints = {100, 200};
    zt418_poll_t poll{};
    uint16_t word = 1013;
    uint8_t on = 1;
    const vqx_test::request_case cases[] = {
        {"identification into a smaller record", ZT418_REQ_INFO, nullptr, 0, &ident,
         sizeof ident - 1},
        {"registers written without their block", ZT418_REQ_REGS_SET, nullptr, 0, nullptr, 0},
        {"registers written one byte short", ZT418_REQ_REGS_SET, &regs, sizeof regs - 1, nullptr,
         0},
        {"channel block as the register block", ZT418_REQ_CHANNEL_SET, &regs, sizeof regs,
         nullptr, 0},
        {"one set point", ZT418_REQ_SETPOINTS_SET, setpoints, sizeof(int32_t), nullptr, 0},
        {"PID with an answer record", ZT418_REQ_PID_SET, &channel, sizeof channel, &regs,
         sizeof regs},
        {"switch as a word", ZT418_REQ_SWITCH, &on, 2, nullptr, 0},
        {"poll into nothing", ZT418_REQ_POLL, nullptr, 0, nullptr, 0},
        {"poll answer one byte short", ZT418_REQ_POLL, nullptr, 0, &poll, sizeof poll - 1},
        {"pressure as one byte", ZT418_REQ_PRESSURE_SET, &word, 1, nullptr, 0},
        {"register 176 read as four bytes", ZT418_REQ_R176_GET, nullptr, 0, &word, 4},
    };
    const size_t before = received().size();
    for (const auto &c : cases) {
        EXPECT_EQ(87, call(c.request())) << c.what;
        EXPECT_EQ(before, received().size()) << c.what;
    }
}

// The poll while the regulator sends its own lines; then silence and a changed stamp.
TEST_P(Zt418Emu, PollWithOwnLinesSilenceAndStamp) {
    // A regulator at 9600 baud sends a line about every 60 ms: this one is faster.
    emu_.set_pace(10);
    zt418_poll_t poll{};
    for (int i = 0; i < 20; i++) ASSERT_EQ(0, call<zt418_poll_request>(&poll)) << i;
    EXPECT_EQ(1, poll.ident.identified);
    EXPECT_EQ(1, poll.status.valid0501);
    EXPECT_EQ(1, poll.regs.valid[0]);
    EXPECT_EQ(1u, count_sent("020A"));

    // A changed stamp, seen when the identification is renewed after 60 s: the cached
    // measurements, status and state are asked again.
    emu_.with_regulator([](ahex_emu::emu_regulator &r) { r.stamp = 0x0202; });
    const size_t measured = count_sent("0202"), stated = count_sent("0501");
    sys_fake_clock_advance(61000);
    ASSERT_EQ(0, call<zt418_poll_request>(&poll));
    EXPECT_EQ(0x0202, poll.ident.stamp);
    // A waited answer: the regulator has handled every request sent before it.
    uint16_t hpa = 0;
    ASSERT_EQ(0, call<zt418_pressure_get_request>(&hpa));
    EXPECT_EQ(2u, count_sent("020A"));
    EXPECT_EQ(measured + 1, count_sent("0202"));
    EXPECT_EQ(stated + 1, count_sent("0501"));

    // Silence of more than 20 s: the cache is dropped and the poll fails.
    emu_.set_pace(0);
    // The answer comes after the last line the regulator sent on its own.
    ASSERT_EQ(0, call<zt418_pressure_get_request>(&hpa));
    sys_fake_clock_advance(21000);
    EXPECT_EQ(1460, call<zt418_poll_request>(&poll));
    std::lock_guard<std::mutex> g(ctx()->cache_mutex);
    EXPECT_EQ(0, ctx()->cache.ident.identified);
    EXPECT_EQ(0, ctx()->cache.measure.valid);
}

TEST_P(Zt418Emu, NewerFirmwareIsRefusedByThePoll) {
    emu_.with_regulator([](ahex_emu::emu_regulator &r) { r.fw_minor = 6; }); // 1.06, variant 1
    zt418_poll_t poll{};
    EXPECT_EQ(0x20000007, call<zt418_poll_request>(&poll));
}

// Firmware 2.xx is variant 3: a register goes out in one request of its width.
TEST_P(Zt418Emu, Variant3WritesARegisterInOneRequest) {
    emu_.with_regulator([](ahex_emu::emu_regulator &r) {
        r.fw_major = 2;
        r.fw_minor = 0;
    });
    zt418_ident_t ident{};
    ASSERT_EQ(0, call<zt418_info_request>(&ident));
    ASSERT_EQ(3, ident.variant);
    uint16_t r176 = 200;
    ASSERT_EQ(0, call<zt418_r176_set_request>(&r176));
    EXPECT_EQ(1u, count_sent("029A0000B0C8"));
    zt418_channel_regs_t ch{};
    ch.values[2][0] = -2; // register 6: 4 bytes
    ASSERT_EQ(0, call<zt418_pid_set_request>(&ch));
    EXPECT_EQ(1u, count_sent("029C000006FFFFFFFE"));
    EXPECT_EQ(0u, count_sent("0287"));
    r176 = 0;
    ASSERT_EQ(0, call<zt418_r176_get_request>(&r176));
    EXPECT_EQ(200, r176);
}

// The receive thread writes the 0288 blocks while calls copy them: every copy is whole (all
// values of a channel from one line).
TEST_P(Zt418Emu, CacheCopiesAreWholeWhileTheReceiveThreadWrites) {
    emu_.set_pace(1);
    zt418_poll_t poll{};
    ASSERT_EQ(0, call<zt418_poll_request>(&poll));
    int whole = 0;
    for (int i = 0; i < 3000; i++) {
        std::memset(&poll, 0, sizeof poll);
        ASSERT_EQ(0, call<zt418_poll_request>(&poll));
        for (int c = 0; c < 2; c++) {
            if (poll.b0288.valid[c] == 0) continue;
            const double v = poll.b0288.values[0][c];
            for (int k = 1; k < 8; k++) {
                if (k != 2) {
                    ASSERT_EQ(v, poll.b0288.values[k][c]) << i;
                }
            }
            ASSERT_EQ(uint32_t(v) & 0xFFFF, poll.b0288.word[c]) << i;
            whole++;
        }
    }
    EXPECT_GT(whole, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, Zt418Emu, ::testing::Values(zt418_link::pty, zt418_link::tcp),
                         [](const ::testing::TestParamInfo<zt418_link> &info) {
                             return std::string(info.param == zt418_link::pty ? "pty" : "tcp");
                         });

} // namespace
