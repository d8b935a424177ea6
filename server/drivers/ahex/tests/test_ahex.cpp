// The ASCII-hex protocol: frames byte for byte, the receiver's line rules, and the query's
// attempts, pauses, flushes and progress on the scripted fake channel and the fake clock.
#include "ahex/ahex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ahex_test.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

namespace {

const ahex_kind_t k_kinds[] = {
    {"020A", false}, {"0286", true}, {"0300", false}, {"0310", true}, {"0411", true},
};
constexpr uint8_t k_ident = 1, k_register = 2, k_clock = 3, k_set_clock = 4;

ahex_link_t make_link(comm_device_t *channel = nullptr) {
    ahex_link_t link;
    ahex_link_open(&link, channel, k_kinds, sizeof k_kinds / sizeof k_kinds[0]);
    return link;
}

TEST(AhexFrame, FramesByteForByte) {
    const std::string max_data(AHEX_DATA_MAX, 'A');
    struct row {
        uint8_t kind;
        std::string data;
        int result;
        std::string frame;
    } rows[] = {
        {k_ident, "", 0, "020A00F4\r\n"},
        {k_register, "00B0", 0, "02860000B0C8\r\n"},
        // Lower-case digits are taken in the LRC and sent as given.
        {k_register, "00b0", 0, "02860000b0C8\r\n"},
        {k_set_clock, "12345678", 0, "03100012345678D9\r\n"},
        // An odd last character is sent but not covered by the LRC.
        {k_register, "00B", 0, "02860000B78\r\n"},
        // Command, address and data up to 252 characters fit the frame.
        {5, max_data, 0, ahex_test::request("0411", max_data)},
        {5, max_data + "A", 87, ""},
        {k_register, "00G0", 87, ""},
        {k_register, "0:B0", 87, ""},
        {k_ident, "00", 87, ""}, // a command without data
        {0, "", 87, ""},
        {6, "", 87, ""},
    };
    ahex_link_t link = make_link();
    for (const row &r : rows) {
        ahex_request_t request;
        request.kind = r.kind;
        const size_t n = std::min(r.data.size(), sizeof request.data - 1);
        r.data.copy(request.data, n);
        request.data[n] = '\0';
        char frame[AHEX_FRAME_MAX];
        size_t length = 0;
        EXPECT_EQ(r.result, ahex_frame(&link, &request, frame, &length)) << r.data;
        if (r.result == 0) {
            EXPECT_EQ(r.frame, std::string(frame, length)) << r.data;
        }
    }
    ahex_request_t request;
    EXPECT_EQ(87, ahex_request_set(&request, 5, (max_data + "A").c_str()));
    EXPECT_EQ(0, ahex_request_set(&request, 5, max_data.c_str()));
}

// Feeds bytes to a fresh receiver; the results of the completed lines in order.
struct rx_outcome {
    std::vector<int> results;
    ahex_answer_t last;
};

rx_outcome feed(ahex_link_t *link, const std::string &bytes) {
    rx_outcome out;
    for (char c : bytes) {
        const int r = ahex_rx_char(link, &out.last, uint8_t(c));
        if (r != AHEX_RX_MORE) out.results.push_back(r);
    }
    return out;
}

TEST(AhexReceiver, LineRules) {
    const std::string good = ahex_test::line("030000:00:12345678");
    std::string one_digit_changed = good;
    one_digit_changed[12] = '4';
    struct row {
        const char *name;
        std::string bytes;
        std::vector<int> results;
        uint8_t kind;
        std::string text;
    } rows[] = {
        {"colons skipped", good, {0}, k_clock, good.substr(0, good.size() - 2)},
        {"one digit changed", one_digit_changed, {2}, 0, ""},
        {"lower-case digits", "030000:abcdef:96\r\n", {0}, k_clock, "030000:abcdef:96"},
        {"the same line upper-case", "030000:ABCDEF:96\r\n", {0}, k_clock, "030000:ABCDEF:96"},
        // 03+00+00+AB+CD+EF = 0x26A: the LRC 96 makes 0x300.
        {"LRC digits wrong", "030000:ABCDEF:97\r\n", {2}, 0, ""},
        {"CR then not LF, next byte starts a line", "0300\rX" + good, {2, 0}, k_clock,
         good.substr(0, good.size() - 2)},
        {"fewer than 3 characters", "00\r\n", {2}, 0, ""},
        {"code not in the table", ahex_test::line("020B00:"), {2}, 0, ""},
        {"two lines in a row", ahex_test::line("020A00:0645:") + good, {0, 0}, k_clock,
         good.substr(0, good.size() - 2)},
        // A doubled CR rejects its line; the LF after it belongs to that line, not the next.
        {"CR CR LF, then a line", "0300\r\r\n" + good, {2, 0}, k_clock,
         good.substr(0, good.size() - 2)},
        {"a good line with CR CR LF, then a line", good.substr(0, good.size() - 1) + "\r\n" + good,
         {2, 0}, k_clock, good.substr(0, good.size() - 2)},
        {"LF alone between lines", ahex_test::line("020A00:0645:") + "\n\n" + good, {0, 0},
         k_clock, good.substr(0, good.size() - 2)},
        {"CR CR LF arriving alone", "\r\r\n", {2}, 0, ""},
    };
    for (const row &r : rows) {
        ahex_link_t link = make_link();
        const rx_outcome out = feed(&link, r.bytes);
        EXPECT_EQ(r.results, out.results) << r.name;
        if (!r.results.empty() && r.results.back() == 0) {
            EXPECT_EQ(r.kind, out.last.kind) << r.name;
            EXPECT_EQ(r.text, std::string(out.last.text, out.last.length)) << r.name;
        }
    }
}

// Characters after 1023 are dropped; the LRC runs over what was kept.
TEST(AhexReceiver, KeepsAtMost1023Characters) {
    // 0411 00 : then 1015 digits "0" and the LRC pair of 04+11 = 0x15 -> EB: 1023 characters.
    std::string text = "041100:" + std::string(1014, '0');
    text += "EB";
    ASSERT_EQ(1023u, text.size());
    struct row {
        std::string extra;
        int result;
    } rows[] = {{"", 0}, {"0000000", 0}, {"FF", 0}, {"1", 0}};
    for (const row &r : rows) {
        ahex_link_t link = make_link();
        const rx_outcome out = feed(&link, text + r.extra + "\r\n");
        ASSERT_EQ(std::vector<int>{r.result}, out.results) << r.extra;
        EXPECT_EQ(1023u, out.last.length);
        EXPECT_EQ(text, std::string(out.last.text));
    }
    // One character less, and a changed digit where the 1024th would be, is not the same.
    ahex_link_t link = make_link();
    EXPECT_EQ(std::vector<int>{2}, feed(&link, text.substr(0, 1022) + "\r\n").results);
}

TEST(AhexFields, ReadersStayInsideTheLine) {
    ahex_answer_t a;
    const std::string text = "020100:FFFFFF97:1F44:FF9C:7";
    text.copy(a.text, text.size());
    a.length = uint32_t(text.size());
    EXPECT_EQ(-105, ahex_signed(&a, 7, 8));
    EXPECT_EQ(0x1F44u, ahex_hex(&a, 16, 4));
    EXPECT_EQ(-100, ahex_signed(&a, 21, 4));
    EXPECT_EQ(0x70u, ahex_hex(&a, 26, 2)); // the digit past the end counts 0
    EXPECT_EQ(0u, ahex_digit(&a, 900));
    EXPECT_TRUE(ahex_echo_ok(&a, "0201"));
    EXPECT_FALSE(ahex_echo_ok(&a, "0200"));
    a.text[5] = '1';
    EXPECT_FALSE(ahex_echo_ok(&a, "0201"));
}

class AhexQuery : public ahex_test::channel_fixture {
  protected:
    void SetUp() override {
        channel_fixture::SetUp();
        link_ = make_link(&dev_);
        link_.callback = &AhexQuery::progress;
        link_.user = this;
    }
    static int progress(void *user, int kind, int value, int, int) {
        auto *self = static_cast<AhexQuery *>(user);
        EXPECT_EQ(DEV_PROGRESS_KIND, kind);
        self->progress_.push_back(value);
        return self->stop_at_ == value ? 1234 : 0;
    }
    int query(uint8_t kind, const char *data = "", uint8_t expected = 0, uint32_t attempts = 0) {
        ahex_request_t request;
        EXPECT_EQ(0, ahex_request_set(&request, kind, data));
        return ahex_query(&link_, &request, &answer_, expected == 0 ? kind : expected, 0,
                          attempts);
    }

    ahex_link_t link_;
    ahex_answer_t answer_;
    std::vector<int> progress_;
    int stop_at_ = 1;
};

TEST_F(AhexQuery, AnswerSplitAcrossReads) {
    const std::string ans = ahex_test::line("028600:00B0:0012");
    script_->expect("02860000B0C8\r\n").answer(ans, {3, 5, 1, 100});
    link_.identified = true;
    const uint64_t start = sys_tick_ms();
    ASSERT_EQ(0, query(k_register, "00B0"));
    EXPECT_EQ(k_register, answer_.kind);
    EXPECT_EQ(ans.substr(0, ans.size() - 2), answer_.text);
    EXPECT_TRUE(link_.identified);
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(start, sys_tick_ms());
    EXPECT_TRUE(script_->done()) << script_->report();
}

// Each failure: what the attempt costs on the fake clock, and whether the next attempt pauses.
TEST_F(AhexQuery, FailuresRetryWithWaitsFlushesAndPauses) {
    const std::string ok = ahex_test::line("030000:00:12345678");
    const std::string bad_lrc = "030000:00:1234567800\r\n";
    const std::string wrong_kind = ahex_test::line("020A00:0645:");
    struct row {
        const char *name;
        std::string first_answer; // empty: silence
        uint64_t elapsed_ms;      // from the first write to the success
        int flushes;
    } rows[] = {
        // 4000 ms silence, 1000 ms settle, then the answer at once.
        {"silence", "", 5000, 1},
        // Rejected line: 1000 ms settle, then the 3000 ms pause before the next attempt.
        {"bad LRC", bad_lrc, 4000, 1},
        {"answer of another kind", wrong_kind, 4000, 1},
        {"CR without LF", "030000:00\rX", 4000, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh_channel();
        progress_.clear();
        script_->expect("030000FD\r\n");
        if (r.first_answer.empty()) {
            script_->time_out();
        } else {
            script_->answer(r.first_answer);
        }
        script_->expect("030000FD\r\n").answer(ok);
        link_.identified = true;
        const uint64_t start = sys_tick_ms();
        ASSERT_EQ(0, query(k_clock));
        EXPECT_EQ(r.elapsed_ms, sys_tick_ms() - start);
        EXPECT_EQ(r.flushes, script_->flush_count());
        EXPECT_EQ(std::vector<int>{-25}, progress_);
        EXPECT_FALSE(link_.identified);
        EXPECT_TRUE(script_->done()) << script_->report();
    }
}

TEST_F(AhexQuery, ProgressOfTheRepetitionsAndTheLastError) {
    struct row {
        uint32_t attempts;
        bool rejected; // every answer a bad line, else silence
        std::vector<int> progress;
        int result;
        uint64_t elapsed_ms;
    } rows[] = {
        {4, false, {-25, -50, -75}, 1460, 4 * 5000},
        {3, false, {-33, -67}, 1460, 3 * 5000},
        {2, false, {-50}, 1460, 2 * 5000},
        // Three pauses of 3000 ms between four rejected lines.
        {4, true, {-25, -50, -75}, 13, 4 * 1000 + 3 * 3000},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.attempts);
        fresh_channel();
        progress_.clear();
        for (uint32_t i = 0; i < r.attempts; i++) {
            script_->expect("030000FD\r\n");
            if (r.rejected) {
                script_->answer("030000:00:00\r\n");
            } else {
                script_->time_out();
            }
        }
        const uint64_t start = sys_tick_ms();
        EXPECT_EQ(r.result, query(k_clock, "", 0, r.attempts));
        EXPECT_EQ(r.progress, progress_);
        EXPECT_EQ(r.elapsed_ms, sys_tick_ms() - start);
        EXPECT_EQ(int(r.attempts), script_->flush_count());
        EXPECT_TRUE(script_->done()) << script_->report();
    }
}

TEST_F(AhexQuery, ProgressCallbackEndsTheQuery) {
    stop_at_ = -50;
    script_->expect("030000FD\r\n").time_out().expect("030000FD\r\n").time_out();
    EXPECT_EQ(1234, query(k_clock));
    EXPECT_EQ((std::vector<int>{-25, -50}), progress_);
    EXPECT_TRUE(script_->done()) << script_->report();
}

TEST_F(AhexQuery, ChannelErrorsAndUnbuildableRequests) {
    // A write error: the next attempt follows without the settle wait.
    script_->fail(1226).expect("030000FD\r\n").answer(ahex_test::line("030000:00:12345678"));
    const uint64_t start = sys_tick_ms();
    EXPECT_EQ(0, query(k_clock));
    EXPECT_EQ(start, sys_tick_ms());
    EXPECT_EQ(0, script_->flush_count());
    // Aborted reads: returned after the last attempt.
    fresh_channel();
    script_->expect("030000FD\r\n").abort();
    EXPECT_EQ(1117, query(k_clock, "", 0, 2));
    // Not buildable: 87 at once, nothing written.
    fresh_channel();
    progress_.clear();
    EXPECT_EQ(87, query(k_register, "0X"));
    EXPECT_EQ("", script_->written());
    EXPECT_TRUE(progress_.empty());
}

// The asynchronous form sends and waits for the answer's event (set by a receive thread; here
// by the progress callback before the third attempt). No wait: the time-out is 0.
TEST_F(AhexQuery, AsynchronousAttemptsAndProgress) {
    sys_event_t event;
    sys_event_init(&event);
    ASSERT_EQ(0, sys_event_create(&event, 0, 1, nullptr)); // set: the query resets it first
    link_.attempts = 3;
    link_.timeout_ms = 0;
    static sys_event_t *answer_event = nullptr;
    answer_event = &event;
    struct row {
        bool answered_at_third;
        int result;
    } rows[] = {{false, 1460}, {true, 0}};
    for (const row &r : rows) {
        fresh_channel();
        progress_.clear();
        for (int i = 0; i < 3; i++) script_->expect("030000FD\r\n");
        link_.callback = r.answered_at_third
                             ? [](void *user, int kind, int value, int a, int b) {
                                   if (value == -67) sys_event_set(answer_event);
                                   return AhexQuery::progress(user, kind, value, a, b);
                               }
                             : &AhexQuery::progress;
        ahex_request_t request;
        ASSERT_EQ(0, ahex_request_set(&request, k_clock, ""));
        EXPECT_EQ(r.result, ahex_query_async(&link_, &request, &event));
        EXPECT_EQ((std::vector<int>{-33, -67}), progress_);
        EXPECT_TRUE(script_->done()) << script_->report();
    }
    // Without an event the request goes out once.
    fresh_channel();
    script_->expect("030000FD\r\n");
    ahex_request_t request;
    ASSERT_EQ(0, ahex_request_set(&request, k_clock, ""));
    EXPECT_EQ(0, ahex_query_async(&link_, &request, nullptr));
    EXPECT_TRUE(script_->done()) << script_->report();
    sys_event_destroy(&event);
}

} // namespace
