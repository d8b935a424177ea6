// The two-letter CRC-8 protocol: request CRCs, the answer check, framing limits, field readers,
// the query's attempts, cache resets, flushes, pauses and spacing on the scripted fake channel
// and the fake clock, and the write status flags.
#include "flow/flow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "flow_emu.h"

namespace {

using flow_emu::answer_frame;

std::string framed(const char *text) {
    char buffer[FLOW_REQUEST_MAX];
    const size_t n = strlen(text);
    memcpy(buffer, text, n + 1);
    flow_link_t link;
    if (flow_frame(&link, buffer, n, sizeof buffer) != 0) return "error";
    return std::string(buffer, n);
}

TEST(FlowCrc, RequestsCarryTheDeviceCrc) {
    const struct {
        const char *request;
        const char *frame;
    } rows[] = {
        {"FR:SS\r\n", "FR:14\r\n"},
        {"VS:SS\r\n", "VS:9A\r\n"},
        {"TE:SS\r\n", "TE:93\r\n"},
        {"M0:SS\r\n", "M0:1E\r\n"},
        // The placeholder's colon is written whatever stood there.
        {"FRxSS\r\n", "FR:14\r\n"},
    };
    for (const auto &r : rows) EXPECT_EQ(r.frame, framed(r.request)) << r.request;
}

TEST(FlowCrc, AnswerCheck) {
    // An answer whose CRC has a letter digit, to write it in lower case.
    std::string lettered;
    for (unsigned v = 0; v < 256 && lettered.empty(); v++) {
        char fields[16];
        snprintf(fields, sizeof fields, "FR%04X", v);
        const std::string a = answer_frame(fields);
        if (isalpha(static_cast<unsigned char>(a[a.size() - 4])) ||
            isalpha(static_cast<unsigned char>(a[a.size() - 3]))) {
            lettered = a;
        }
    }
    ASSERT_FALSE(lettered.empty());
    std::string lower_crc = lettered;
    for (size_t i = lower_crc.size() - 4; i < lower_crc.size() - 2; i++) {
        lower_crc[i] = char(tolower(static_cast<unsigned char>(lower_crc[i])));
    }
    std::string bad_crc = answer_frame("FR04D2");
    bad_crc[bad_crc.size() - 3] ^= 1;
    std::string no_lf = answer_frame("FR04D2");
    no_lf.back() = 'x';
    const struct {
        std::string answer;
        int result;
    } rows[] = {
        {answer_frame("FR04D2"), 0},
        // Lower-case digits inside the fields are covered by the CRC like any byte.
        {answer_frame("FRff9c"), 0},
        {lower_crc, 13},
        {bad_crc, 13},
        {no_lf, 13},
        {"#:F\r\n", 0x20000002},
        {"", 0x20000002},
    };
    flow_link_t link;
    for (const auto &r : rows) {
        EXPECT_EQ(r.result, flow_check_answer(&link, r.answer.data(), r.answer.size()))
            << flow_emu::request_frame(r.answer);
    }
}

TEST(FlowFrame, BufferMustHoldTheWholeRequest) {
    const struct {
        const char *text;
        size_t size;
        int result;
    } rows[] = {
        {"FR:SS\r\n", 8, 0},
        // The CRC digits, CR LF and the terminating zero need length + 1 bytes.
        {"FR:SS\r\n", 7, 0x20000002},
        {"FR:SS\r\n", 4, 0x20000002},
        {"F:SS\r\n", 7, 0},
        {":SS\r\n", 16, 0x20000002},
    };
    flow_link_t link;
    for (const auto &r : rows) {
        char buffer[32] = {};
        const size_t n = strlen(r.text);
        memcpy(buffer, r.text, n);
        buffer[r.size] = '#'; // the byte just past the buffer must stay
        EXPECT_EQ(r.result, flow_frame(&link, buffer, n, r.size)) << r.text << " in " << r.size;
        EXPECT_EQ('#', buffer[r.size]) << r.text << " in " << r.size;
    }
}

TEST(FlowFields, Readers) {
    const char *answer = "#XXff9cG12F3FA000002101";
    EXPECT_EQ(-100, flow_signed16(answer, 3));
    EXPECT_EQ(0xFF9Cu, flow_hex(answer, 3, 4));
    // A character that is no hex digit counts 0.
    EXPECT_EQ(0x012Fu, flow_hex(answer, 7, 4));
    EXPECT_FLOAT_EQ(1.25f, flow_float(answer, 11));
    EXPECT_EQ(21, flow_decimal_pair(answer, 19));
    EXPECT_EQ(1, flow_decimal_pair(answer, 21));

    const struct {
        uint16_t word;
        uint8_t flags[6];
    } rows[] = {
        {0x0000, {0, 0, 0, 0, 0, 0}},
        {0x0008, {0, 0, 0, 0, 0, 0}}, // bit 3 is not reported
        {0x0077, {1, 1, 1, 1, 1, 1}},
        {0x0051, {1, 0, 0, 1, 0, 1}},
        {0xFF80, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        flow_write_status_t s;
        flow_decode_write_status(r.word, &s);
        EXPECT_EQ(0, memcmp(r.flags, s.flag, 6)) << std::hex << r.word;
    }
}

int g_resets = 0;
void count_reset(void *) { g_resets++; }

const flow_variant_t k_spaced = {
    .trace_name = "flowtest",
    .trace = nullptr,
    .spacing_ms = 15,
    .repeat_pause_ms = 0,
    .write_timeout_ms = 1000,
    .read_timeout_ms = 8000,
    .clear_answer = false,
    .trace_steps = true,
};
const flow_variant_t k_paused = {
    .trace_name = "flowtest",
    .trace = nullptr,
    .spacing_ms = 0,
    .repeat_pause_ms = 200,
    .write_timeout_ms = 1500,
    .read_timeout_ms = 6000,
    .clear_answer = true,
    .trace_steps = false,
};

class FlowQuery : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        g_resets = 0;
    }
    void TearDown() override {
        close_channel();
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    void open_channel(const flow_variant_t *variant) {
        static int number = 0;
        close_channel();
        const std::string path = "fake:flow" + std::to_string(++number);
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        open_ = true;
        link_ = flow_link_t{};
        link_.channel = &dev_;
        link_.variant = variant;
        link_.reset_cache = count_reset;
        g_resets = 0;
    }
    void close_channel() {
        if (open_) comm_device_destroy(&dev_);
        open_ = false;
    }
    int query_fr(char *answer) {
        return flow_send(&link_, answer, FLOW_LEN_FR, "get_air_flow", "FR:SS\r\n");
    }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_{};
    bool open_ = false;
    flow_link_t link_;
};

TEST_F(FlowQuery, AttemptsResetsAndFlushes) {
    const std::string good = answer_frame("FR04D2");
    std::string bad_crc = good;
    bad_crc[bad_crc.size() - 3] ^= 1;
    const std::string other = answer_frame("FV04D2");
    enum step { ok, crc, letters, silent, closed };
    const struct {
        const char *name;
        const flow_variant_t *variant;
        step first, second;
        int result;
        int flushes;   // = cache resets
        uint64_t slept; // fake clock moved by pauses and time-outs
    } rows[] = {
        {"good", &k_spaced, ok, ok, 0, 0, 0},
        {"bad CRC, then good", &k_spaced, crc, ok, 0, 1, 0},
        {"bad CRC, then good, paused", &k_paused, crc, ok, 0, 1, 200},
        {"other letters twice", &k_spaced, letters, letters, 13, 2, 0},
        {"other letters twice, paused", &k_paused, letters, letters, 13, 2, 400},
        {"silent, then good", &k_spaced, silent, ok, 0, 1, 8000},
        {"silent twice", &k_paused, silent, silent, 1460, 2, 6000 + 200 + 6000 + 200},
        {"closed twice", &k_spaced, closed, closed, 1226, 2, 0},
    };
    for (const auto &r : rows) {
        open_channel(r.variant);
        for (step s : {r.first, r.second}) {
            script_->expect("FR:14\r\n");
            switch (s) {
            case ok: script_->answer(good); break;
            case crc: script_->answer(bad_crc); break;
            case letters: script_->answer(other); break;
            case silent: script_->time_out(); break;
            case closed: script_->peer_closed(); break;
            }
            if (s == ok) break;
        }
        const uint64_t t0 = sys_tick_ms();
        char answer[FLOW_ANSWER_MAX];
        EXPECT_EQ(r.result, query_fr(answer)) << r.name;
        EXPECT_EQ(r.flushes, script_->flush_count()) << r.name;
        EXPECT_EQ(r.flushes, g_resets) << r.name;
        EXPECT_EQ(r.slept, sys_tick_ms() - t0) << r.name;
        EXPECT_TRUE(script_->failures().empty()) << r.name << script_->report();
        EXPECT_TRUE(script_->done()) << r.name;
        if (r.result == 0) {
            EXPECT_EQ(good, std::string(answer, good.size())) << r.name;
        }
    }
}

TEST_F(FlowQuery, SpacingAfterASuccess) {
    open_channel(&k_spaced);
    const std::string good = answer_frame("FR04D2");
    char answer[FLOW_ANSWER_MAX];
    // The first query has no predecessor; one 5 ms after a success waits 15 ms; one 20 ms after
    // does not wait; a failed query leaves the time of the last success.
    const struct {
        uint64_t after;
        bool answer;
        uint64_t waited;
    } rows[] = {{0, true, 0}, {5, true, 15}, {20, true, 0}, {1, false, 15}, {3, true, 0}};
    for (const auto &r : rows) {
        sys_fake_clock_advance(r.after);
        script_->expect("FR:14\r\n");
        if (r.answer) {
            script_->answer(good);
        } else {
            script_->fail(1117).expect("FR:14\r\n").fail(1117);
        }
        const uint64_t t0 = sys_tick_ms();
        EXPECT_EQ(r.answer ? 0 : 1117, query_fr(answer)) << r.after;
        EXPECT_EQ(r.waited, sys_tick_ms() - t0) << r.after;
    }
    EXPECT_TRUE(script_->done());
}

TEST_F(FlowQuery, FramingErrorSendsNothing) {
    open_channel(&k_spaced);
    char answer[FLOW_ANSWER_MAX];
    char request[8] = "FR:SS\r\n";
    EXPECT_EQ(0x20000002, flow_query(&link_, request, 7, 7, answer, FLOW_LEN_FR, "x"));
    const std::string long_args(FLOW_REQUEST_MAX, 'A');
    EXPECT_EQ(0x20000002, flow_send(&link_, answer, FLOW_LEN_FR, "x", "FR%s:SS\r\n",
                                    long_args.c_str()));
    EXPECT_EQ("", script_->written());
}

TEST_F(FlowQuery, ClearedAnswerBuffer) {
    // A variant that clears the answer: bytes of an earlier answer never survive a short read.
    open_channel(&k_paused);
    char answer[FLOW_ANSWER_MAX];
    memset(answer, 'Z', sizeof answer);
    script_->expect("FR:14\r\n").answer(answer_frame("FR04D2").substr(0, 5));
    script_->expect("FR:14\r\n").time_out();
    EXPECT_NE(0, query_fr(answer));
    for (size_t i = 0; i < FLOW_LEN_FR; i++) EXPECT_EQ('\0', answer[i]) << i;
}

} // namespace
