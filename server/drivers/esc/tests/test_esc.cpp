// The ESC command protocol: request frames and checksums, the receiver's rules as a table (range,
// length, checksum, raw blocks), and the exchange's attempts, pauses, progress, flushes,
// time-out results and skipped answers on the scripted fake channel and the fake clock.
#include "esc/esc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fake_channel.h"

namespace {

const std::string k_esc(1, '\x1B');

// An answer frame: ESC, letter, argument (may hold a raw block), ";", checksum, CR LF.
std::string answer_frame(char letter, const std::string &argument) {
    char sum[3];
    snprintf(sum, sizeof sum, "%02X", unsigned(esc_checksum(letter, argument.data(), argument.size())));
    return k_esc + letter + argument + ";" + sum + "\r\n";
}

TEST(EscFrame, RequestsAndChecksums) {
    const struct {
        char letter;
        std::string argument;
        std::string frame;
    } rows[] = {
        {'Z', "", k_esc + "Z;96\r"},
        {'B', "3", k_esc + "B3;B1\r"},
        {'A', "1;2", k_esc + "A1;2;1B\r"},
        // Arguments longer than 160 characters are cut.
        {'A', std::string(170, '0'), k_esc + "A" + std::string(160, '0') + ";7D\r"},
    };
    for (const auto &r : rows) {
        char frame[ESC_ARG_MAX + 6];
        const size_t n = esc_frame(r.letter, r.argument.c_str(), frame);
        EXPECT_EQ(r.frame, std::string(frame, n)) << r.argument;
    }
}

// Feeds the bytes to a fresh receiver: the result of the last byte fed (feeding stops at the
// first complete or bad one) and the answer.
struct rx_result {
    int result = ESC_RX_MORE;
    size_t used = 0;
    std::string letter, argument;
};

rx_result feed(const std::string &bytes, bool raw) {
    esc_link_t link;
    link.raw_expected = raw;
    std::vector<char> answer(ESC_ANSWER_SIZE, '\x7F');
    rx_result out;
    for (char c : bytes) {
        out.used++;
        out.result = esc_rx_byte(&link, answer.data(), uint8_t(c));
        if (out.result != ESC_RX_MORE) break;
    }
    if (out.result == ESC_RX_COMPLETE) {
        out.letter = std::string(1, answer[0]);
        out.argument = std::string(answer.data() + 1);
    }
    return out;
}

TEST(EscReceiver, FrameRules) {
    // A raw block of 135 bytes holding ESC, CR, LF and zero bytes.
    std::string block;
    for (int i = 0; i < ESC_RAW_BLOCK; i++) block += char(i % 3 == 0 ? 0x1B : i % 3 == 1 ? '\r' : '\0');
    const std::string raw_arg = "12;" + block + ";";
    std::string bad_delimiter = answer_frame('U', "12;" + block + "X");
    std::string lower = answer_frame('B', "3");
    lower[4] = 'b'; // "B1" -> "b1"
    std::string wrong_sum = answer_frame('Z', "");
    wrong_sum[3] = '7';
    const struct {
        const char *name;
        std::string bytes;
        bool raw;
        int result;
        std::string argument; // of a complete frame
        char letter = 0;
    } rows[] = {
        {"empty argument", answer_frame('Z', ""), false, ESC_RX_COMPLETE, "", 'Z'},
        {"lower-case checksum digits", lower, false, ESC_RX_COMPLETE, "3", 'B'},
        {"wrong checksum", wrong_sum, false, ESC_RX_BAD, ""},
        {"noise before ESC", "xy" + answer_frame('D', "1;2"), false, ESC_RX_COMPLETE, "1;2", 'D'},
        {"ESC restarts a frame", k_esc + "Y;9" + answer_frame('Z', "5"), false, ESC_RX_COMPLETE, "5", 'Z'},
        {"159 bytes stored", answer_frame('A', std::string(156, 'a')), false, ESC_RX_COMPLETE,
         std::string(156, 'a'), 'A'},
        {"160 bytes stored", answer_frame('A', std::string(157, 'a')), false, ESC_RX_BAD, ""},
        {"letter outside A..[", k_esc + "\\;00\r\n", false, ESC_RX_BAD, ""},
        {"control character", answer_frame('A', std::string("1\x01", 2)), false, ESC_RX_BAD, ""},
        {"CR without LF", k_esc + "Z;96\rX", false, ESC_RX_BAD, ""},
        {"too short", k_esc + "Z96\r\n", false, ESC_RX_BAD, ""},
        {"no separator before the digits", k_esc + "Z1966\r\n", false, ESC_RX_BAD, ""},
        {"raw block with ESC, CR and zero bytes", answer_frame('U', raw_arg), true, ESC_RX_COMPLETE,
         "12", 'U'},
        {"raw block not closed by ;", bad_delimiter, true, ESC_RX_BAD, ""},
        {"raw bytes without the raw flag", answer_frame('U', raw_arg), false, ESC_RX_BAD, ""},
        // A raw block opened late would pass the answer's 159 bytes.
        {"raw block past the length limit", answer_frame('U', std::string(30, '1') + raw_arg), true,
         ESC_RX_BAD, ""},
    };
    for (const auto &r : rows) {
        const rx_result got = feed(r.bytes, r.raw);
        EXPECT_EQ(r.result, got.result) << r.name;
        if (r.result == ESC_RX_COMPLETE) {
            EXPECT_EQ(r.bytes.size(), got.used) << r.name;
            EXPECT_EQ(r.argument, got.argument.substr(0, r.argument.size())) << r.name;
            EXPECT_EQ(std::string(1, r.letter), got.letter) << r.name;
        }
    }
}

int g_forgotten = 0;
void count_forget(void *) { g_forgotten++; }

std::vector<int> g_progress;
int g_progress_result = 0;
int record_progress(void *, int, int value, int, int) {
    g_progress.push_back(value);
    return g_progress_result;
}

class EscExchange : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
    }
    void TearDown() override {
        close_channel();
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    void open_channel() {
        static int number = 0;
        close_channel();
        const std::string path = "fake:esc" + std::to_string(++number);
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        open_ = true;
        link_ = esc_link_t{};
        link_.channel = &dev_;
        link_.attempts = 2;
        link_.timeout_ms = 500;
        link_.pause_ms = 1000;
        link_.forget = count_forget;
        link_.callback = record_progress;
        g_forgotten = 0;
        g_progress.clear();
        g_progress_result = 0;
    }
    void close_channel() {
        if (open_) comm_device_destroy(&dev_);
        open_ = false;
    }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_{};
    bool open_ = false;
    esc_link_t link_;
};

TEST_F(EscExchange, AttemptsPausesAndResults) {
    const std::string request = k_esc + "D1;B1\r";
    const std::string good = answer_frame('D', "42");
    std::string bad = good;
    bad[bad.size() - 3] ^= 1;
    enum step { ok, data_error, silent, other_then_ok, write_fails_50 };
    const struct {
        const char *name;
        bool network;
        int stop_progress;
        step first, second;
        int result;
        int sends, forgotten;
        uint64_t slept;
        std::vector<int> progress;
    } rows[] = {
        {"good", false, 0, ok, ok, 0, 1, 0, 0, {}},
        {"another letter is skipped", false, 0, other_then_ok, ok, 0, 1, 0, 0, {}},
        {"data error, then good", false, 0, data_error, ok, 0, 2, 0, 1000, {-50}},
        {"silent twice on a serial path", false, 0, silent, silent, 1460, 2, 1, 1000, {-50}},
        {"silent twice on a network path", true, 0, silent, silent, 995, 2, 1, 1000, {-50}},
        {"progress stops the repetition", false, 9, data_error, ok, 9, 1, 1, 1000, {-50}},
        {"50 stops at once", false, 0, write_fails_50, ok, 50, 0, 1, 0, {}},
    };
    for (const auto &r : rows) {
        open_channel();
        link_.network = r.network;
        g_progress_result = r.stop_progress;
        for (step s : {r.first, r.second}) {
            if (s == write_fails_50) {
                script_->fail(50);
                break;
            }
            script_->expect(request);
            if (s == ok) script_->answer(good);
            if (s == other_then_ok) script_->answer(answer_frame('Z', "") + good);
            if (s == data_error) script_->answer(bad);
            if (s == silent) script_->time_out();
            if (s == ok || s == other_then_ok || r.stop_progress != 0) break;
        }
        const uint64_t t0 = sys_tick_ms();
        char answer[ESC_ANSWER_SIZE];
        EXPECT_EQ(r.result, esc_exchange(&link_, "D1", false, answer, 'D', 0)) << r.name;
        if (r.result == 0) {
            EXPECT_STREQ("42", answer + 1) << r.name;
        }
        EXPECT_EQ(r.forgotten, g_forgotten) << r.name;
        EXPECT_EQ(r.progress, g_progress) << r.name;
        EXPECT_EQ(r.sends, int(script_->written().size() / request.size())) << r.name;
        EXPECT_EQ(r.stop_progress != 0 ? 0 : r.progress.size(), size_t(script_->flush_count()))
            << r.name;
        // The pause after a data error (1000 ms) and the time-outs' waits (500 ms a byte).
        EXPECT_EQ(r.slept, sys_tick_ms() - t0) << r.name;
        EXPECT_TRUE(script_->failures().empty()) << r.name << script_->report();
    }
}

TEST_F(EscExchange, NoAttemptsDoNothing) {
    open_channel();
    link_.attempts = 0;
    char answer[ESC_ANSWER_SIZE];
    EXPECT_EQ(0, esc_exchange(&link_, "Z", false, answer, 'Z', 0));
    EXPECT_EQ("", script_->written());
    EXPECT_EQ(0, g_forgotten);
}

} // namespace
