// The CARGO-LOGGER driver: the data notification, metadata, report, GPS and comment answers,
// the comment answer cut at 960 bytes, and services against a scripted logger: a shipment
// downloaded window by window, an old log skipped, a logger at another feature level, and the
// logger's own comment and settings requests answered only for its own serial.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/sys/time.h"
#include "request_case.h"
#include "ztdp/cargo_logger.h"
#include "ztdp/ztdp_packet.h"
#include "ztlog_test_logger.h"

namespace cargo_logger_tests {

using ztlog_test::be16;
using ztlog_test::be32;
using ztlog_test::bytes;
using ztlog_test::words_payload;

// Times the scripted logger sends are seconds from this base, and decoded times are expected as E
// + n. A logger time for the present is therefore k_now - E.
constexpr uint32_t E = CARGO_LOGGER_EPOCH;
// The server clock of the tests: 2026-12-18 10:00:00 UTC.
constexpr uint32_t k_now = 1797588000u;

// Notification words: logger time, log change counter, newest log id, two coordinates.
std::vector<uint16_t> notification_words(uint32_t time, uint32_t changes, uint32_t newest,
                                         uint32_t c1, uint32_t c2) {
    // The 44 words are indexed from 0 to 43, while pair() below numbers them from 1.
    std::vector<uint16_t> w(44, 0);
    // Puts the low half of v into word i, counted from 1, and the high half into the next: pair(9,
    // c2) fills w[8] and w[9]. The loop that follows can therefore begin at index 10 without
    // touching a coordinate.
    auto pair = [&](int i, uint32_t v) { w[i - 1] = uint16_t(v), w[i] = uint16_t(v >> 16); };
    pair(1, time), pair(3, changes), pair(5, newest), pair(7, c1), pair(9, c2);
    for (int i = 10; i <= 43; ++i) w[i] = uint16_t(0x100 + i);
    return w;
}

// The second and third cases lose only the first coordinate. It must read 0.0 and clear
// position_valid, while the second coordinate is still decoded to 21.0.
TEST(cargo_notification, words_fill_the_data_fields) {
    const uint32_t lat = conv_double_to_ieee_single(52.25), lon = conv_double_to_ieee_single(21.0);
    struct {
        const char *what;
        uint32_t c1, c2;
        double d1, d2;
        uint8_t position_valid;
    } cases[] = {
        {"a position", lat, lon, 52.25, 21.0, 1},
        {"no first coordinate", 0, lon, 0.0, 21.0, 0},
        {"the invalid pattern", 0x7FFFFFFF, lon, 0.0, 21.0, 0},
    };
    for (const auto &c : cases) {
        bytes p = words_payload(notification_words(1000, 7, 3, c.c1, c.c2));
        cargo_logger_data_t d{};
        cargo_logger_notification_decode(p.data(), uint32_t(p.size()), &d);
        EXPECT_EQ(int32_t(E + 1000), d.logger_time) << c.what;
        EXPECT_EQ(7u, d.log_changes) << c.what;
        EXPECT_EQ(3u, d.newest_log) << c.what;
        EXPECT_DOUBLE_EQ(c.d1, d.coordinate1) << c.what;
        EXPECT_DOUBLE_EQ(c.d2, d.coordinate2) << c.what;
        EXPECT_EQ(c.position_valid, d.position_valid) << c.what;
        // Words from index 10 on hold 0x100 plus their index, so a value names its source: 0x10A
        // in raw[0] is word 10, and 0x128 in raw[30] is word 40.
        EXPECT_EQ(0x10A, d.raw[0]) << c.what;
        EXPECT_EQ(0x128, d.raw[30]) << c.what;
        // Only the low byte of word 41 (0x129) arrives here, whereas raw43 below takes its word
        // whole.
        EXPECT_EQ(0x29, d.raw41) << c.what;
        EXPECT_EQ(0x01, d.raw42) << c.what;
        EXPECT_EQ(0x12B, d.raw43) << c.what;
        EXPECT_EQ(1, d.data_valid) << c.what;
    }
    // A short notification leaves the words it lacks 0.
    bytes p = words_payload({5, 0, 9});
    // With three words the time pair is complete but the change counter has only its low half. The
    // missing high half counts as 0, which gives 9.
    cargo_logger_data_t d{};
    cargo_logger_notification_decode(p.data(), uint32_t(p.size()), &d);
    EXPECT_EQ(int32_t(E + 5), d.logger_time);
    EXPECT_EQ(9u, d.log_changes);
    EXPECT_EQ(0, d.raw[0]);
}

// Builds the answer in wire order: id, name with its closing 0, then the fixed fields. The name is
// written at full length, so any shortening seen in a test is the decoder's. Times are logger
// times, and an end of 0 stands for a log still running.
bytes metadata_answer(uint32_t id, const std::string &name, uint8_t type0, uint8_t type1,
                      uint32_t last_change, uint32_t start, uint32_t end) {
    bytes b;
    be32(b, id);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.push_back(2);       // state
    be32(b, 777);         // device serial
    b.push_back(type0);
    b.push_back(type1);
    be16(b, 60);          // interval
    // The limits go low then high for each input: -50 and 300 for the first, 100 and 900 for the
    // second. The cast sends -50 as its two's complement, and the decoder has to bring the sign
    // back.
    be16(b, uint16_t(-50)), be16(b, 300), be16(b, 100), be16(b, 900);
    be16(b, 12);          // configuration id
    be32(b, last_change);
    be32(b, start);
    be32(b, end);
    return b;
}

// Length decides between the end and an error. 19 bytes without a terminator are too short for a
// log and mean the end, while 40 such bytes are a broken name and give 13. The cut answer has 41
// of its 42 bytes, so only the last byte of the end time is lacking.
TEST(cargo_metadata, answers_give_a_log_the_end_or_13) {
    bytes good = metadata_answer(4, "Apples", 1, 2, 5000, 1000, 0);
    bytes cut = good;
    cut.pop_back();
    struct {
        const char *what;
        bytes answer;
        int rc;
        bool end;
    } cases[] = {
        {"a log", good, 0, false},
        {"the single byte 0", {0}, 0, true},
        {"a short answer", bytes(19, 'a'), 0, true},
        {"a name that does not end", bytes(40, 'a'), 13, false},
        {"fields cut", cut, 13, false},
    };
    for (const auto &c : cases) {
        cargo_logger_log_t log;
        bool end = false;
        EXPECT_EQ(c.rc, cargo_logger_metadata_decode(c.answer.data(), uint32_t(c.answer.size()),
                                                     &log, &end))
            << c.what;
        EXPECT_EQ(c.end, end) << c.what;
    }
    cargo_logger_log_t log;
    bool end = false;
    // The record keeps seven characters of the name, but the decoder must still step over all
    // eleven to find the fields. The right end time shows that it did.
    bytes long_name = metadata_answer(4, "Blueberries", 1, 0, 5000, 1000, 2000);
    ASSERT_EQ(0, cargo_logger_metadata_decode(long_name.data(), uint32_t(long_name.size()), &log,
                                              &end));
    EXPECT_STREQ("Blueber", log.cargo_name);
    EXPECT_EQ(int32_t(E + 2000), log.end);
    // The log record is used again on purpose: its end still holds E + 2000, and an end of 0 on
    // the wire must replace that with 0, not with E.
    ASSERT_EQ(0, cargo_logger_metadata_decode(good.data(), uint32_t(good.size()), &log, &end));
    EXPECT_EQ(4u, log.id);
    EXPECT_EQ(777u, log.serial);
    EXPECT_EQ(1, log.kinds[0]);
    EXPECT_EQ(2, log.kinds[1]);
    EXPECT_EQ(60, log.interval);
    EXPECT_EQ(-50, log.alarm_lo[0]);
    EXPECT_EQ(300, log.alarm_hi[0]);
    EXPECT_EQ(100, log.alarm_lo[1]);
    EXPECT_EQ(900, log.alarm_hi[1]);
    EXPECT_EQ(12, log.config_id);
    EXPECT_EQ(int32_t(E + 5000), log.last_change);
    EXPECT_EQ(int32_t(E + 1000), log.start);
    EXPECT_EQ(0, log.end); // still running
}

// Two head bytes come first, then 12 bytes for each fix. The announced count is a separate
// argument, so it need not match the fixes carried. The second coordinate is the first plus 1,
// which shows up any mix-up of the two.
bytes gps_answer(const std::vector<std::pair<uint32_t, float>> &fixes, uint8_t announced) {
    bytes b{announced, 0};
    for (const auto &f : fixes) {
        be32(b, f.first);
        be32(b, conv_double_to_ieee_single(f.second));
        be32(b, conv_double_to_ieee_single(f.second + 1));
    }
    return b;
}

// The distance is measured from the last fix kept, not from the last one seen. 105 is 5 s after
// 100 and is dropped; 110 is 10 s after 100 and stays, although it is only 5 s after 105.
TEST(cargo_downloads, gps_fixes_closer_than_10_s_keep_the_first_and_empty_comments_are_dropped) {
    cargo_logger_log_t log;
    int32_t last_fix = 0;
    uint32_t announced = 0, taken = 0, newest = 0;
    bytes g = gps_answer({{100, 50.0f}, {105, 51.0f}, {110, 52.0f}}, 3);
    cargo_logger_gps_decode(g.data(), uint32_t(g.size()), &last_fix, &log, &announced, &taken,
                            &newest);
    // Fixes dropped for being too close still count as taken: three are read from the answer
    // although two are stored.
    EXPECT_EQ(3u, taken);
    EXPECT_EQ(E + 110, newest);
    ASSERT_EQ(4u, log.entries.size()); // fixes at 100 and 110, two coordinates each
    EXPECT_EQ(int32_t(E + 100), log.entries[0].time);
    EXPECT_EQ(CARGO_SLOT_GPS1, log.entries[0].slot);
    EXPECT_DOUBLE_EQ(50.0, log.entries[0].coordinate);
    EXPECT_EQ(CARGO_SLOT_GPS2, log.entries[1].slot);
    EXPECT_DOUBLE_EQ(51.0, log.entries[1].coordinate);
    EXPECT_EQ(int32_t(E + 110), log.entries[2].time);

    // The three comments part the counts: all are announced, the first two are taken because they
    // end inside the answer, and only the first is stored because the second has no text.
    bytes c{3};
    be32(c, 200), c.insert(c.end(), {'o', 'k', 0});
    be32(c, 201), c.push_back(0);
    be32(c, 202), c.insert(c.end(), {'c', 'u', 't'}); // no end inside the answer
    cargo_logger_log_t comments;
    cargo_logger_comments_decode(c.data(), uint32_t(c.size()), &comments, &announced, &taken,
                                 &newest);
    EXPECT_EQ(3u, announced);
    EXPECT_EQ(2u, taken);
    ASSERT_EQ(1u, comments.entries.size());
    EXPECT_EQ("ok", comments.entries[0].text);
    EXPECT_EQ(CARGO_SLOT_COMMENT, comments.entries[0].slot);
}

TEST(cargo_answers, comments_are_cut_at_960_bytes_at_the_last_whole_comment) {
    // Six comments of 137 bytes and the count byte make 823. The seventh takes 4 + 133 + 1 = 138
    // more and would reach 961, one byte past the limit, so it has to be left out whole.
    std::vector<cargo_logger_comment_t> one_over(6, {int32_t(E + 60), std::string(132, 'y')});
    one_over.push_back({int32_t(E + 60), std::string(133, 'y')});
    // The later rows follow the same sum. A text of 300 characters is cut to 255, giving 1 + 4 +
    // 255 + 1 = 261 bytes. Empty texts take 5 bytes each, so 191 of them make 956 and one more
    // would make 961. A time before E cannot be told in logger seconds, and that comment is left
    // out.
    struct {
        const char *what;
        std::vector<cargo_logger_comment_t> list;
        uint8_t count;
        size_t size;
    } cases[] = {
        // 1 + 9 x (4 + 99 + 1) = 937; a tenth would make 1041.
        {"cut", std::vector<cargo_logger_comment_t>(12, {int32_t(E + 60), std::string(99, 'x')}),
         9, 937},
        // 1 + 7 x (4 + 132 + 1) = 960: exactly within.
        {"exactly 960", std::vector<cargo_logger_comment_t>(7, {int32_t(E + 60), std::string(132, 'y')}),
         7, 960},
        {"one byte over", one_over, 6, 1 + 6 * 137},
        {"a text over 255 characters", {{int32_t(E + 60), std::string(300, 'z')}}, 1, 261},
        {"before 2018 left out", {{int32_t(E - 1), "old"}, {int32_t(E), "new"}}, 1, 9},
        {"empty texts", std::vector<cargo_logger_comment_t>(300, {int32_t(E + 1), ""}), 191,
         1 + 191 * 5},
    };
    for (const auto &c : cases) {
        bytes a = cargo_logger_comment_answer(c.list);
        EXPECT_EQ(c.count, a[0]) << c.what;
        EXPECT_EQ(c.size, a.size()) << c.what;
        EXPECT_LE(a.size(), size_t(CARGO_COMMENT_ANSWER_MAX)) << c.what;
    }
    cargo_logger_settings_t s{{1, 2}, {-5, 10}, {300, 900}};
    // Settings go out low byte first, unlike the times in the comment answer, and the limits are
    // paired by input: -5 is FB FF, 300 is 2C 01, 10 is 0A 00 and 900 is 84 03.
    EXPECT_EQ((bytes{1, 2, 0xFB, 0xFF, 0x2C, 0x01, 10, 0, 0x84, 0x03}),
              cargo_logger_settings_answer(s));
}

// ---- services against a scripted logger ----

struct scripted_cargo_log {
    uint32_t id;
    uint32_t last_change, start, end; // logger times
    // The index is the input number, which a reports request carries in byte 4 of its payload.
    std::vector<std::pair<uint32_t, int16_t>> reports[2];
    std::vector<std::pair<uint32_t, float>> fixes;
    std::vector<std::pair<uint32_t, std::string>> comments;
};

// Plays the logger's side. Packets the logger starts are put on the queue by send_data and ask;
// what the driver sends arrives in on_packet, which records it and, for a download request, queues
// one answer. Tests then judge the driver by the recorded requests.
class scripted_cargo : public ztlog_test::scripted_link {
  public:
    uint32_t serial = 31;
    uint8_t session[4] = {4, 3, 2, 1};
    // Part of the identity sent in each packet. At level 2 the driver closes the contact without
    // decoding the data.
    uint16_t level = 1;
    uint32_t log_changes = 1;
    std::vector<scripted_cargo_log> logs;
    // Limits the reports an answer carries but not the count it announces, so a smaller value
    // makes the driver ask again for the rest. The default leaves the tests' short answers whole.
    uint32_t carried_per_answer = 255;
    uint8_t announces_but_carries_none = 0; // answers of this type count entries, carry none
    // Grows in step with the recorded packets, so index n of both is the same packet. A test that
    // clears one must clear the other.
    std::vector<uint32_t> modes;
    // Runs before a metadata request is answered (the model's requests during a download).
    std::function<void(uint32_t from)> on_metadata;

    // An answer repeats the sequence number of its request. With a null seq the packet is one the
    // logger starts itself and gets a fixed number of its own.
    bytes packet(uint32_t mode, uint8_t type, const bytes &payload, const uint8_t *seq) {
        const uint8_t own_seq[2] = {0x12, 0x34};
        const ztlog_test::logger_identity id{"CL", serial, {1, 0, 2, 0, 0x07, 0xEA, 1, 1}, level};
        return ztlog_test::logger_packet(mode, type, session, seq ? seq : own_seq, &id, payload);
    }
    // The clock is a logger time. The newest id is that of the last log in the list, or 0 without
    // logs, and both coordinates are 0, so these notifications give no valid position.
    void send_data(uint32_t clock) {
        queue.push_back(packet(ZTDP_MODE_NOTIFY, CARGO_TYPE_DATA,
                               words_payload(notification_words(clock, log_changes,
                                                                logs.empty() ? 0 : logs.back().id,
                                                                0, 0)),
                               nullptr));
    }
    // The serial asked about is in the payload, apart from the logger's own serial in the packet's
    // identity. That lets a test ask on behalf of another logger. Only the comment request carries
    // a third number.
    void ask(uint8_t type, uint32_t asked_serial) {
        bytes p;
        be32(p, asked_serial);
        be32(p, 0);
        if (type == CARGO_TYPE_COMMENT_REQUEST) be32(p, 0xFFFFFF);
        queue.push_back(packet(ZTDP_MODE_REQUEST, type, p, nullptr));
    }
    // Gathers one number from each recorded request of a type, in the order sent. The argument at
    // is its byte offset in the payload: 0 for the start time of a metadata request, 5 for that of
    // a reports request, behind the id and the input.
    std::vector<uint32_t> froms(uint8_t type, size_t at) const {
        std::vector<uint32_t> out;
        for (const auto &s : sent)
            if (s.first == type) out.push_back(ztlog_be32(s.second.data() + at));
        return out;
    }

  private:
    void on_packet(const uint8_t *p, uint32_t n) override {
        const uint8_t *payload = nullptr, *seq = nullptr;
        uint32_t pn = 0, sn = 0;
        // A failed ASSERT leaves only this function: the test goes on, and the driver gets no
        // answer to the request.
        ASSERT_TRUE(ztdp_check_packet(p, n, &payload, &pn));
        ASSERT_TRUE(ztdp_find_option(p, n, ZTDP_OPT_SEQUENCE, &seq, &sn));
        const uint8_t type = ztdp_packet_type(p);
        bytes in(payload, payload + pn);
        sent.emplace_back(type, in);
        modes.push_back(ztdp_packet_mode(p));
        // This rests on the order of the type numbers: the four download types lie below the close
        // type. The packet is recorded first, so closes and the driver's own answers can still be
        // counted.
        if (type >= CARGO_TYPE_CLOSE) return; // no answer awaited
        bytes out;
        if (type == CARGO_TYPE_METADATA) {
            const uint32_t from = ztlog_be32(in.data());
            // Called before the answer is built, while the service is still in its download.
            // Requests made from here therefore meet a driver in the middle of its work.
            if (on_metadata) on_metadata(from);
            out = {0};
            // The first log changed at or after the asked time is the answer, so the list must be
            // in rising order of last_change. The driver steps on by asking from last_change + 1,
            // and when no log is left the single byte 0 ends the list.
            for (const auto &l : logs)
                if (l.last_change >= from) {
                    out = metadata_answer(l.id, "Fish", 1, 2, l.last_change, l.start, l.end);
                    break;
                }
        } else {
            const uint32_t id = ztlog_be32(in.data());
            // A reports request has the input number between the log id and the window, which
            // moves its times one byte further than in the GPS and comment requests.
            const size_t at = type == CARGO_TYPE_REPORTS ? 5 : 4;
            const uint32_t from = ztlog_be32(in.data() + at), to = ztlog_be32(in.data() + at + 4);
            const scripted_cargo_log *log = nullptr;
            for (const auto &l : logs)
                if (l.id == id) log = &l;
            // Asking for a log the logger does not have is an error of the driver and fails the
            // test.
            ASSERT_NE(nullptr, log);
            uint8_t count = 0;
            bytes entries;
            // Both ends belong to the window. A continued download must therefore ask from one
            // second after the last entry it got, or it would get that entry twice.
            auto in_window = [&](uint32_t t) { return t >= from && t <= to; };
            if (type == CARGO_TYPE_REPORTS) {
                for (const auto &r : log->reports[in[4]])
                    if (in_window(r.first)) {
                        // The count goes up for every report in the window, even those not
                        // carried. With a limit of 3 and five reports, the answer announces 5 and
                        // holds the first 3.
                        if (count++ < carried_per_answer) be32(entries, r.first), be16(entries, uint16_t(r.second));
                    }
                out = {count};
            } else if (type == CARGO_TYPE_GPS) {
                for (const auto &f : log->fixes)
                    if (in_window(f.first)) {
                        count++;
                        be32(entries, f.first);
                        be32(entries, conv_double_to_ieee_single(f.second));
                        be32(entries, conv_double_to_ieee_single(f.second));
                    }
                out = {count, 0};
            } else {
                for (const auto &c : log->comments)
                    if (in_window(c.first)) {
                        count++;
                        be32(entries, c.first);
                        entries.insert(entries.end(), c.second.begin(), c.second.end());
                        entries.push_back(0);
                    }
                out = {count};
            }
            out[0] = count;
            // For the chosen type the head goes out alone, with its count still above 0 when
            // entries lie in the window.
            if (type != announces_but_carries_none)
                out.insert(out.end(), entries.begin(), entries.end());
        }
        queue.push_back(packet(ZTDP_MODE_ANSWER, type, out, seq));
    }
};

class cargo_service : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fake clock is in place before the driver is created and stays until it is destroyed,
        // so the driver sees the same fixed time throughout.
        sys_fake_clock_install(1000000, k_now, 0);
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_cargo_logger_driver));
        scripted_cargo_log log;
        log.id = 1;
        // The log began 3000 s before the server's clock and last changed 100 s before it. All its
        // entries lie between, and the end of 0 marks it as still running.
        log.start = k_now - E - 3000;
        log.last_change = k_now - E - 100;
        log.end = 0;
        log.reports[0] = {{log.start + 60, 215}, {log.start + 120, 216}, {log.start + 180, 217},
                          {log.start + 240, 218}, {log.start + 300, 219}};
        log.reports[1] = {{log.start + 60, 650}};
        log.fixes = {{log.start + 100, 52.5f}, {log.start + 105, 52.6f}};
        log.comments = {{log.start + 200, "Loaded"}};
        logger_.logs.push_back(log);
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_cargo_logger_driver);
        sys_fake_clock_remove();
    }
    cargo_logger_ctx_t *ctx() { return static_cast<cargo_logger_ctx_t *>(ctx_); }
    cargo_logger_client_t *client() {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A null
        // client is reported here but still passed on.
        cargo_logger_client_t *c = cargo_logger_test_client(ctx(), logger_.serial);
        EXPECT_NE(nullptr, c);
        return c;
    }
    // Runs one contact with what is already queued, so a test must call send_data or ask first.
    int service() {
        ztlog_io_t io = logger_.io();
        return cargo_logger_service(ctx(), client(), &io);
    }
    // A request of kind K with its record, made with its size.
    template <class K, class R> int call(R *record) {
        // The code and the sizes both come from K, so this helper makes only well-formed requests.
        // Malformed ones go through run() below.
        dev_driver_request_t r = dev_request_make<K>(record);
        return dev_cargo_logger_driver.call(ctx_, &r);
    }
    int run(dev_driver_request_t r) { return dev_cargo_logger_driver.call(ctx_, &r); }
    // The one terminal request 1 lists.
    cargo_logger_data_t listed() {
        cargo_logger_data_list_t list;
        EXPECT_EQ(0, call<cargo_data_request>(&list));
        EXPECT_EQ(1u, list.loggers.size());
        // An empty list has already failed the check above; returning an empty record keeps the
        // test from reading past the end.
        return list.loggers.empty() ? cargo_logger_data_t{} : list.loggers[0];
    }

    void *ctx_ = nullptr;
    scripted_cargo logger_;
};

TEST_F(cargo_service, a_data_contact_downloads_the_shipment_window_by_window) {
    logger_.carried_per_answer = 3; // 5 reports of input 0: asked again after the third
    logger_.send_data(k_now - E);
    ASSERT_EQ(0, service());
    const uint32_t start = logger_.logs[0].start;
    // Reports are asked from 7200 s before the log's start. The first answer carries those at 60,
    // 120 and 180 s, so the second request starts at 181. The third is input 1, which begins again
    // at the early start.
    EXPECT_EQ((std::vector<uint32_t>{start - 7200, start + 181, start - 7200}),
              logger_.froms(CARGO_TYPE_REPORTS, 5));
    // One request finds the log, and a second, from just after its last change, learns that there
    // are no more.
    EXPECT_EQ(2u, logger_.count(CARGO_TYPE_METADATA));
    EXPECT_EQ(1u, logger_.count(CARGO_TYPE_CLOSE));
    EXPECT_EQ(CARGO_TYPE_CLOSE, logger_.sent.back().first);

    std::vector<cargo_logger_taken_t> taken;
    ASSERT_EQ(0, call<cargo_logs_request>(&taken));
    ASSERT_EQ(1u, taken.size());
    ASSERT_EQ(1u, taken[0].logs.size());
    const cargo_logger_log_t &log = taken[0].logs[0];
    EXPECT_STREQ("Fish", log.cargo_name);
    size_t reports0 = 0, reports1 = 0, fixes = 0, comments = 0;
    for (const cargo_logger_entry_t &e : log.entries) {
        reports0 += e.slot == 0, reports1 += e.slot == 1;
        fixes += e.slot == CARGO_SLOT_GPS1, comments += e.slot == CARGO_SLOT_COMMENT;
    }
    EXPECT_EQ(5u, reports0);
    EXPECT_EQ(1u, reports1);
    EXPECT_EQ(1u, fixes); // the second fix came 5 s after the first
    EXPECT_EQ(1u, comments);
    EXPECT_EQ(int32_t(E + start + 300), taken[0].position.last_entry[0]);

    cargo_logger_data_list_t list;
    ASSERT_EQ(0, call<cargo_data_request>(&list));
    ASSERT_EQ(1u, list.loggers.size());
    EXPECT_EQ(31u, list.loggers[0].serial);
    EXPECT_EQ(0, list.loggers[0].error);
    EXPECT_EQ(1, list.loggers[0].data_valid);

    // A new log appended after request 3: its acknowledgement frees the log taken only.
    logger_.log_changes = 2;
    // The log changes 50 s later than before, which lets a metadata request from after the old
    // change find it again. Its one new report lies 10 s before that change.
    logger_.logs[0].last_change += 50;
    logger_.logs[0].reports[0].push_back({logger_.logs[0].last_change - 10, 220});
    logger_.sent.clear();
    logger_.send_data(k_now - E);
    ASSERT_EQ(0, service());
    // This acknowledges the set taken before the second download. The entries read since then are
    // not part of it and must remain for the next request 3.
    ASSERT_EQ(0, call<cargo_logs_taken_request>(&taken));
    std::vector<cargo_logger_taken_t> again;
    ASSERT_EQ(0, call<cargo_logs_request>(&again));
    ASSERT_EQ(1u, again.size());
    ASSERT_EQ(1u, again[0].logs.size());
    // The same log again, only from after its newest entries.
    size_t second = 0;
    for (const cargo_logger_entry_t &e : again[0].logs[0].entries) second += e.slot == 0;
    // Only the new report of input 0 comes back; the five already taken are not read again.
    EXPECT_EQ(1u, second);
    ASSERT_EQ(0, call<cargo_logs_taken_request>(&again));
    std::vector<cargo_logger_taken_t> none;
    ASSERT_EQ(0, call<cargo_logs_request>(&none));
    EXPECT_TRUE(none.empty());
}

// The model takes the logs (request 3) and acknowledges them (request 4) while the terminal's
// download still runs: what it takes is the logs read whole with the position just after the
// newest of them, so that the position it keeps never runs ahead of the logs it stored, and
// every log reaches it once.
TEST_F(cargo_service, logs_taken_while_a_download_runs_come_with_their_own_position) {
    // The second log is a copy whose times all lie after the first one's last change, which keeps
    // the list in the order the scripted logger needs. Just one report of input 0 is left in it,
    // so the two logs are easy to tell apart.
    scripted_cargo_log second = logger_.logs[0];
    second.id = 2;
    second.start = logger_.logs[0].last_change + 10;
    second.last_change = second.start + 50;
    second.reports[0] = {{second.start + 20, 230}};
    second.reports[1].clear();
    second.fixes.clear();
    second.comments.clear();
    logger_.logs.push_back(second);
    logger_.log_changes = 2;

    std::vector<std::vector<cargo_logger_taken_t>> takes;
    // A failed ASSERT ends only this lambda, so the number of takes is checked again after the
    // service.
    auto take_and_acknowledge = [&] {
        std::vector<cargo_logger_taken_t> taken;
        ASSERT_EQ(0, call<cargo_logs_request>(&taken));
        takes.push_back(taken);
        ASSERT_EQ(0, call<cargo_logs_taken_request>(&taken));
    };
    // The model's poll comes when the first log has been read and the second is asked.
    const uint32_t first_start = E + logger_.logs[0].start - 7200;
    logger_.on_metadata = [&](uint32_t from) {
        // The driver asks from this time once it has finished the first log. Taking at this moment
        // finds log 1 complete and log 2 not yet known.
        if (from == logger_.logs[0].last_change + 1) take_and_acknowledge();
    };
    logger_.send_data(k_now - E);
    ASSERT_EQ(0, service());
    // The hook refers to local variables of this test, while the scripted logger outlives them, so
    // it is removed before they go.
    logger_.on_metadata = nullptr;
    take_and_acknowledge(); // after the download
    take_and_acknowledge(); // nothing new

    ASSERT_EQ(3u, takes.size());
    ASSERT_EQ(1u, takes[0].size());
    ASSERT_EQ(1u, takes[0][0].logs.size());
    EXPECT_EQ(1u, takes[0][0].logs[0].id);
    EXPECT_EQ(int32_t(first_start), takes[0][0].position.start);
    EXPECT_EQ(int32_t(E + logger_.logs[0].reports[0].back().first),
              takes[0][0].position.last_entry[0]);
    EXPECT_NE(2u, takes[0][0].position.log_changes); // the download has not ended
    ASSERT_EQ(1u, takes[1].size());
    ASSERT_EQ(1u, takes[1][0].logs.size());
    EXPECT_EQ(2u, takes[1][0].logs[0].id);
    EXPECT_EQ(int32_t(E + second.start - 7200), takes[1][0].position.start);
    // Counter 2 comes only with the last log. Given out with the first take, it could be saved and
    // restored, and a contact with an equal counter downloads nothing: log 2 would be lost.
    EXPECT_EQ(2u, takes[1][0].position.log_changes);
    EXPECT_TRUE(takes[2].empty());
}

TEST_F(cargo_service, a_log_that_ended_200_days_ago_is_skipped) {
    // The old log goes in front because its last change is earlier. Its end is not 0, so it counts
    // as finished, 200 days before the server's clock.
    scripted_cargo_log old = logger_.logs[0];
    old.id = 1;
    old.start = k_now - E - 210 * 86400;
    old.last_change = old.end = k_now - E - 200 * 86400;
    logger_.logs[0].id = 2;
    logger_.logs.insert(logger_.logs.begin(), old);
    logger_.send_data(k_now - E);
    ASSERT_EQ(0, service());
    // A skipped log still moves the search on: the second request starts one second after the old
    // log's last change, and this is how the current log is found.
    EXPECT_EQ((std::vector<uint32_t>{0, old.last_change + 1, logger_.logs[1].last_change + 1}),
              logger_.froms(CARGO_TYPE_METADATA, 0));
    std::vector<cargo_logger_taken_t> taken;
    ASSERT_EQ(0, call<cargo_logs_request>(&taken));
    ASSERT_EQ(1u, taken.size());
    ASSERT_EQ(1u, taken[0].logs.size());
    EXPECT_EQ(2u, taken[0].logs[0].id);
}

// An answer that announces entries but carries none would be asked again for ever: it ends
// the download with 13 after one request, the terminal's error flag set, and the contact is
// still closed.
TEST_F(cargo_service, answers_that_announce_entries_but_carry_none_end_the_download) {
    for (uint8_t type : {CARGO_TYPE_REPORTS, CARGO_TYPE_GPS, CARGO_TYPE_COMMENTS}) {
        SCOPED_TRACE(int(type));
        logger_.sent.clear();
        logger_.announces_but_carries_none = type;
        // The counter must differ from the one the driver knows, or the contact would bring no
        // download. The three types run one after another against the same driver.
        logger_.log_changes++;
        logger_.send_data(k_now - E);
        EXPECT_EQ(13, service());
        // For reports this also shows that the failure stops the whole download, since input 1
        // would have been a second request of the same type.
        EXPECT_EQ(1u, logger_.count(type));
        EXPECT_EQ(1u, logger_.count(CARGO_TYPE_CLOSE));
        const cargo_logger_data_t d = listed();
        EXPECT_EQ(1, d.error);
        // The flag of a running download must be cleared on the failing path too, or the terminal
        // would appear busy after the contact has ended.
        EXPECT_EQ(0, d.downloading);
    }
}

// An unsupported level is not an error of the service: it returns 0, and the notification's fields
// stay undecoded.
TEST_F(cargo_service, a_logger_at_feature_level_2_is_not_decoded_but_closed) {
    logger_.level = 2;
    logger_.send_data(k_now - E);
    ASSERT_EQ(0, service());
    EXPECT_EQ(0u, logger_.count(CARGO_TYPE_METADATA));
    EXPECT_EQ(1u, logger_.count(CARGO_TYPE_CLOSE));
    EXPECT_EQ(0, listed().data_valid);
}

// The two functions are static because the driver calls them through plain pointers. The comment
// function gets its object back through the user pointer and notes each serial it is asked for.
struct model_answers {
    std::vector<uint32_t> comment_serials;
    static void comments(void *u, uint32_t serial, uint32_t, uint32_t,
                         std::vector<cargo_logger_comment_t> *out) {
        static_cast<model_answers *>(u)->comment_serials.push_back(serial);
        out->push_back({int32_t(E + 500), "Fragile"});
    }
    static void settings(void *, uint32_t, uint32_t, cargo_logger_settings_t *out) {
        *out = cargo_logger_settings_t{{1, 2}, {-10, 200}, {300, 800}};
    }
};

TEST_F(cargo_service, the_loggers_requests_are_answered_only_for_its_own_serial) {
    model_answers model;
    // The driver is given the address of model, which must therefore live through every service
    // call below.
    cargo_logger_callbacks_t cb{model_answers::comments, &model, model_answers::settings, &model};
    ASSERT_EQ(0, call<cargo_callbacks_request>(&cb));
    struct {
        const char *what;
        uint8_t type;
        uint32_t serial;
        bytes answer; // empty: none
    } cases[] = {
        {"comments of its own", CARGO_TYPE_COMMENT_REQUEST, 31,
         {1, 0, 0, 1, 0xF4, 'F', 'r', 'a', 'g', 'i', 'l', 'e', 0}},
        {"settings of its own", CARGO_TYPE_SETTINGS_REQUEST, 31,
         {1, 2, 0xF6, 0xFF, 0x2C, 0x01, 200, 0, 0x20, 0x03}},
        {"comments of another", CARGO_TYPE_COMMENT_REQUEST, 32, {}},
        {"settings of another", CARGO_TYPE_SETTINGS_REQUEST, 32, {}},
    };
    for (const auto &c : cases) {
        logger_.sent.clear();
        logger_.modes.clear();
        logger_.ask(c.type, c.serial);
        ASSERT_EQ(0, service()) << c.what;
        // A request for another serial gets no packet at all, neither an answer nor a close, and
        // the service still returns 0.
        if (c.answer.empty()) {
            EXPECT_TRUE(logger_.sent.empty()) << c.what;
            continue;
        }
        // One answer in mode 1, and the contact stays open: no "set close".
        ASSERT_EQ(1u, logger_.sent.size()) << c.what;
        EXPECT_EQ(c.type, logger_.sent[0].first) << c.what;
        EXPECT_EQ(uint32_t(ZTDP_MODE_ANSWER), logger_.modes[0]) << c.what;
        EXPECT_EQ(c.answer, logger_.sent[0].second) << c.what;
    }
    // The serial is checked before the model is asked: 32 does not reach the callback.
    EXPECT_EQ((std::vector<uint32_t>{31}), model.comment_serials);
}

TEST_F(cargo_service, requests_name_their_logger_and_restore_gives_back_the_position) {
    uint32_t unknown = 99;
    // A serial no client has gives 13, while a code without a row gives 87, so the two refusals
    // can be told apart.
    EXPECT_EQ(13, call<cargo_hide_request>(&unknown));
    EXPECT_EQ(87, run(vqx_test::request_case{"no row", 2, &unknown, sizeof unknown, nullptr, 0}.request()));
    cargo_logger_data_t saved{};
    saved.serial = 31;
    // The last number is the log change counter. It equals the scripted logger's starting value of
    // 1, and that is why the later contact finds nothing to download.
    cargo_logger_position_t pos{{int32_t(E + 10), 0, 0, 0, 0}, int32_t(E + 5), 1};
    // The position travels inside the model's block of the saved record, and restoring has to read
    // it back from there.
    cargo_logger_position_put(pos, 1, saved.model_block);
    std::vector<cargo_logger_data_t> list{saved};
    ASSERT_EQ(0, call<cargo_restore_request>(&list));
    cargo_logger_data_list_t out;
    ASSERT_EQ(0, call<cargo_data_request>(&out));
    ASSERT_EQ(1u, out.loggers.size());
    EXPECT_EQ(1, out.loggers[0].hidden);
    // The same log change counter as saved: a data contact downloads nothing.
    logger_.send_data(k_now - E);
    ASSERT_EQ(0, service());
    EXPECT_EQ(0u, logger_.count(CARGO_TYPE_METADATA));
    ASSERT_EQ(0, call<cargo_data_request>(&out));
    EXPECT_EQ(0, out.loggers[0].hidden); // cleared by the data contact
}

// A request whose records are not those of its code's row is refused before the driver looks
// at them: the terminal restored by a record of another size is not listed, the download stays
// on.
TEST_F(cargo_service, requests_of_other_sizes_are_refused_untouched) {
    cargo_logger_data_t saved{};
    saved.serial = 31;
    std::vector<cargo_logger_data_t> list{saved};
    // Were the malformed download request obeyed, this 0 would switch downloads off, which the
    // check of download_enabled would show.
    uint8_t off = 0;
    cargo_logger_data_list_t data;
    cargo_logger_callbacks_t cb{};
    const vqx_test::request_case cases[] = {
        {"restore of another size", CARGO_REQ_RESTORE, &list, sizeof list - 1, nullptr, 0},
        {"download switch as a word", CARGO_REQ_DOWNLOAD, &off, 2, nullptr, 0},
        {"data in the answer's place", CARGO_REQ_DATA, nullptr, 0, &data, sizeof data},
        {"logs without their list", CARGO_REQ_LOGS, nullptr, 0, nullptr, 0},
        {"callbacks one byte short", CARGO_REQ_CALLBACKS, &cb, sizeof cb - 1, nullptr, 0},
        {"hide of two bytes", CARGO_REQ_HIDE, &saved.serial, 2, nullptr, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(87, run(c.request())) << c.what;
    EXPECT_EQ(1, ctx()->download_enabled);
    ASSERT_EQ(0, call<cargo_data_request>(&data));
    // The restore that was one byte short named serial 31, so an empty list proves that its record
    // was not used.
    EXPECT_TRUE(data.loggers.empty());
}

} // namespace cargo_logger_tests
