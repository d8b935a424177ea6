// The DEPOT-LOGGER driver: the report words, the 493-byte configuration, catalogue and records
// answers, the quick reading from the recent samples, the catalogue merge, and services against
// a scripted logger: a full reading through the catalogue (ids 0, 5, then the end), a reading
// cut by its budget that goes on at the next contact, answers that announce records but carry
// none, and the switch to another logger refused while downloaded logs wait for the model.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "request_case.h"
#include "ztdp/depot_logger.h"
#include "ztdp/ztdp_packet.h"
#include "ztlog_test_logger.h"

namespace depot_logger_tests {

using ztlog_test::be16;
using ztlog_test::be32;
using ztlog_test::bytes;

constexpr uint32_t E = DEPOT_LOGGER_EPOCH;

uint16_t le16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}
// The words of a report: clock (logger seconds), versions, configuration version and recent
// samples {age, input, value}.
struct report_words {
    uint32_t clock = 100000;
    uint16_t version_a = 1, version_b = 1, config_version = 7;
    std::vector<std::array<uint16_t, 3>> samples;
    uint16_t count_override = 0xFFFF;
    std::vector<uint16_t> make() const {
        std::vector<uint16_t> w(115 + 3 * samples.size(), 0);
        w[109] = uint16_t(clock), w[110] = uint16_t(clock >> 16);
        w[111] = config_version, w[112] = version_a, w[113] = version_b;
        w[114] = count_override != 0xFFFF ? count_override : uint16_t(samples.size());
        for (size_t j = 0; j < samples.size(); ++j)
            for (int k = 0; k < 3; ++k) w[115 + 3 * j + k] = samples[j][k];
        return w;
    }
};

TEST(depot_report, words_fill_the_report_block_and_the_recent_count_is_bounded) {
    // A report of 10 words: flags A and B of inputs 0 to 79 only, nothing else.
    {
        std::vector<uint16_t> w(10, 0xFFFF);
        bytes p = ztlog_test::words_payload(w);
        uint8_t b[DEPOT_LOGGER_REPORT_SIZE];
        depot_logger_report_decode(p.data(), uint32_t(p.size()), b);
        for (int i = 0; i < 90; ++i) {
            EXPECT_EQ(i < 80 ? 1 : 0, b[DEPOT_R_FLAG_A + i]) << i;
            EXPECT_EQ(i < 80 ? 1 : 0, b[DEPOT_R_FLAG_B + i]) << i;
            EXPECT_EQ(0, b[DEPOT_R_FLAG_C + i]) << i;
        }
        EXPECT_EQ(0, b[DEPOT_R_RECENT_COUNT]);
        EXPECT_EQ(E, le32(b + DEPOT_R_CLOCK));
    }
    struct {
        const char *what;
        uint16_t count;  // word 114's low byte (0xFFFF: the samples given)
        size_t samples;  // samples carried
        uint8_t expected;
    } cases[] = {
        {"as announced", 0xFFFF, 3, 3},
        {"more than 90 announced", 200, 88, 88},
        // The 90th sample would need word 384: a report carries 89 at most.
        {"all 90 slots", 0xFFFF, 90, 89},
        {"more announced than carried", 5, 2, 2},
        {"high byte ignored", 0x0102, 4, 2},
    };
    for (const auto &c : cases) {
        report_words r;
        for (size_t j = 0; j < c.samples; ++j)
            r.samples.push_back({uint16_t(10 * (j + 1)), uint16_t(j % 90), uint16_t(500 + j)});
        r.count_override = c.count;
        bytes p = ztlog_test::words_payload(r.make());
        uint8_t b[DEPOT_LOGGER_REPORT_SIZE];
        depot_logger_report_decode(p.data(), uint32_t(p.size()), b);
        EXPECT_EQ(c.expected, b[DEPOT_R_RECENT_COUNT]) << c.what;
        EXPECT_EQ(E + 100000 - 10, le32(b + DEPOT_R_RECENT_TIME)) << c.what;
        EXPECT_EQ(500, le16(b + DEPOT_R_RECENT_VALUE)) << c.what;
        EXPECT_EQ(7, le16(b + DEPOT_R_CONFIG_VERSION)) << c.what;
        EXPECT_EQ(1, b[DEPOT_R_VALID]) << c.what;
    }
    // Words past 384 are ignored, flags C and values come from words 12 to 107.
    std::vector<uint16_t> w(400, 0);
    w[12] = 0x8001, w[17] = 0x03FF; // inputs 0, 15; 80 to 89
    w[18] = uint16_t(-25), w[107] = 1234;
    bytes p = ztlog_test::words_payload(w);
    uint8_t b[DEPOT_LOGGER_REPORT_SIZE];
    depot_logger_report_decode(p.data(), uint32_t(p.size()), b);
    EXPECT_EQ(1, b[DEPOT_R_FLAG_C + 0]);
    EXPECT_EQ(1, b[DEPOT_R_FLAG_C + 15]);
    EXPECT_EQ(0, b[DEPOT_R_FLAG_C + 16]);
    EXPECT_EQ(1, b[DEPOT_R_FLAG_C + 89]);
    EXPECT_EQ(-25, int16_t(le16(b + DEPOT_R_VALUE)));
    EXPECT_EQ(1234, le16(b + DEPOT_R_VALUE + 2 * 89));
}

// A 493-byte configuration: sensor 0 tag 3 id 0x01020304, input 0 kind 1 and input 1 kind 2
// enabled, input 89 kind 15 not enabled.
bytes config_payload(size_t size = DEPOT_LOGGER_CONFIG_SIZE) {
    bytes c(DEPOT_LOGGER_CONFIG_SIZE, 0);
    c[0] = 3;
    c[15] = 1, c[16] = 2, c[17] = 3, c[18] = 4;
    c[75] = 0x00, c[76] = 0x21;            // word 0: input 0 kind 1, input 1 kind 2
    c[75 + 2 * 22] = 0x00, c[76 + 2 * 22] = 0xF0; // word 22: input 89 kind 15 (bits 4-7)
    c[121] = 0xFF, c[122] = 0x38;          // input 0 first limit -200
    c[123] = 0x01, c[124] = 0xF4;          // input 0 second limit 500
    c[481] = 0x03;
    c.resize(size, 0);
    return c;
}

TEST(depot_config, the_493_bytes_fill_kinds_limits_and_enabled_inputs) {
    uint8_t r[DEPOT_LOGGER_DATA_SIZE] = {};
    r[DEPOT_D_REPORT + DEPOT_R_CONFIG_VERSION] = 9;
    bytes c = config_payload();
    ASSERT_EQ(0, depot_logger_config_decode(c.data(), uint32_t(c.size()), r));
    EXPECT_EQ(3, r[DEPOT_D_SENSOR_TAG]);
    EXPECT_EQ(0x01020304u, le32(r + DEPOT_D_SENSOR_ID));
    EXPECT_EQ(1, r[DEPOT_D_KIND + 0]);
    EXPECT_EQ(2, r[DEPOT_D_KIND + 1]);
    EXPECT_EQ(15, r[DEPOT_D_KIND + 89]);
    EXPECT_EQ(-200, int16_t(le16(r + DEPOT_D_LIMIT1)));
    EXPECT_EQ(500, le16(r + DEPOT_D_LIMIT2));
    EXPECT_EQ(1, r[DEPOT_D_ENABLED + 1]);
    EXPECT_EQ(0, r[DEPOT_D_ENABLED + 89]);
    EXPECT_EQ(2, r[DEPOT_D_ACTIVE]);
    EXPECT_EQ(9, le16(r + DEPOT_D_CONFIG_VERSION));
    for (size_t size : {size_t(492), size_t(494), size_t(0)}) {
        bytes bad = config_payload(size);
        EXPECT_EQ(13, depot_logger_config_decode(bad.data(), uint32_t(bad.size()), r)) << size;
    }
}

// A catalogue answer of a log.
bytes catalogue_answer(uint32_t id, const std::string &name, uint8_t input, uint8_t tag,
                       uint32_t sensor_id, uint8_t kind, uint16_t version, uint32_t start,
                       uint32_t end) {
    bytes b;
    be32(b, id);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.push_back(input);
    b.push_back(tag);
    be32(b, sensor_id);
    b.push_back(kind);
    be16(b, version);
    be32(b, start);
    be32(b, end);
    return b;
}

TEST(depot_catalogue, answers_give_a_log_the_end_or_13) {
    bytes good = catalogue_answer(5, "T1", 1, 3, 0x01020304, 2, 4, 1000, 2000);
    bytes long_name = catalogue_answer(6, std::string(40, 'n'), 0, 0, 0, 1, 1, 1, 2);
    bytes unended = good;
    unended.resize(23); // the name's zero is there but the fields are cut
    bytes no_zero(30, 'x');
    struct {
        const char *what;
        bytes answer;
        int rc;
        bool end;
    } cases[] = {
        {"a log", good, 0, false},
        {"the single byte 0", {0}, 0, true},
        {"a short answer", bytes(19, 1), 0, true},
        {"a name without its end", no_zero, 13, false},
        {"fields cut", unended, 13, false},
        {"a long name", long_name, 0, false},
    };
    for (const auto &c : cases) {
        depot_logger_log_info_t info{};
        bool end = false;
        EXPECT_EQ(c.rc, depot_logger_catalogue_decode(c.answer.data(), uint32_t(c.answer.size()),
                                                      &info, &end))
            << c.what;
        EXPECT_EQ(c.end, end) << c.what;
    }
    depot_logger_log_info_t info{};
    bool end = false;
    ASSERT_EQ(0, depot_logger_catalogue_decode(good.data(), uint32_t(good.size()), &info, &end));
    EXPECT_EQ(5u, info.id);
    EXPECT_STREQ("T1", info.name);
    EXPECT_EQ(1, info.input);
    EXPECT_EQ(3, info.sensor_tag);
    EXPECT_EQ(0x01020304u, info.sensor_id);
    EXPECT_EQ(2, info.kind);
    EXPECT_EQ(4, info.version);
    EXPECT_EQ(E + 1000, info.start);
    EXPECT_EQ(E + 2000, info.end);
    ASSERT_EQ(0, depot_logger_catalogue_decode(long_name.data(), uint32_t(long_name.size()),
                                               &info, &end));
    EXPECT_EQ(31u, std::strlen(info.name));
}

TEST(depot_records, an_answer_gives_at_most_the_records_it_announces) {
    auto answer = [](uint8_t n, int carried) {
        bytes b{n};
        for (int i = 0; i < carried; ++i) {
            be32(b, uint32_t(100 + i));
            be16(b, uint16_t(-i));
        }
        return b;
    };
    struct {
        bytes answer;
        uint32_t announced;
        size_t taken;
    } cases[] = {{answer(10, 4), 10, 4}, {answer(2, 4), 2, 2}, {{}, 0, 0}, {answer(3, 0), 3, 0}};
    for (const auto &c : cases) {
        uint32_t announced = 0;
        std::vector<depot_logger_record_t> out;
        depot_logger_records_decode(c.answer.data(), uint32_t(c.answer.size()), &announced, &out);
        EXPECT_EQ(c.announced, announced);
        ASSERT_EQ(c.taken, out.size());
        if (!out.empty()) {
            EXPECT_EQ(E + 100, out[0].time);
        }
    }
}

// A logger state whose sensor 1 (tag 3, id 77) has input 7 (sensor 1's input 1) of kind 2.
depot_logger_state_t state_with_input7() {
    depot_logger_state_t s;
    s.live[DEPOT_D_KIND + 7] = 2;
    s.live[DEPOT_D_ENABLED + 7] = 1;
    s.live[DEPOT_D_SENSOR_TAG + 1] = 3;
    s.live[DEPOT_D_SENSOR_ID + 4] = 77;
    return s;
}

depot_logger_log_info_t log_of_input7(uint32_t end) {
    depot_logger_log_info_t i{};
    i.id = 12;
    std::strcpy(i.name, "T7");
    i.input = 1, i.sensor_tag = 3, i.sensor_id = 77, i.kind = 2, i.version = 1;
    i.start = E + 10, i.end = end;
    return i;
}

TEST(depot_recent, the_quick_reading_takes_newer_samples_of_each_logs_input) {
    depot_logger_state_t s = state_with_input7();
    ASSERT_EQ(0, depot_logger_catalogue_merge(&s, log_of_input7(E + 99900)));
    report_words r;
    r.samples = {{50, 7, 11},  // time 99950: newer
                 {95, 95, 99}, // input 95: ignored
                 {200, 7, 22}, // time 99800: older than the log's end
                 {20, 7, 33},  // time 99980: newer
                 {10, 8, 44}}; // another input
    bytes p = ztlog_test::words_payload(r.make());
    depot_logger_report_decode(p.data(), uint32_t(p.size()), s.live + DEPOT_D_REPORT);
    ASSERT_EQ(0, depot_logger_read_recent(&s));
    ASSERT_EQ(1u, s.logs.size());
    const depot_logger_log_t &l = s.logs[0];
    EXPECT_EQ(1, l.complete);
    ASSERT_EQ(2u, l.records.size());
    EXPECT_EQ(E + 99950, l.records[0].time);
    EXPECT_EQ(11, l.records[0].value);
    EXPECT_EQ(E + 99980, l.records[1].time);
    EXPECT_EQ(33, l.records[1].value);
    // The catalogue entry moves on with the log: the same report gives nothing more.
    ASSERT_EQ(1u, s.catalogue.size());
    EXPECT_EQ(E + 99980, s.catalogue[0].end);
    s.logs.clear();
    ASSERT_EQ(0, depot_logger_read_recent(&s));
    EXPECT_TRUE(s.logs.empty());
    // Without a valid report there is no quick reading.
    depot_logger_state_t none;
    EXPECT_EQ(0x20000002, depot_logger_read_recent(&none));
}

TEST(depot_recent, a_gap_before_the_oldest_recent_sample_needs_a_full_reading) {
    struct {
        uint32_t end;
        bool needed;
    } cases[] = {{E + 99800, true}, {E + 99900, false}, {E + 99990, false}};
    for (const auto &c : cases) {
        depot_logger_state_t s = state_with_input7();
        s.full_needed = 0;
        s.saved_versions[0] = s.saved_versions[1] = 1;
        ASSERT_EQ(0, depot_logger_catalogue_merge(&s, log_of_input7(c.end)));
        report_words r;
        r.samples = {{40, 7, 1}, {30, 7, 2}}; // oldest at 99960
        bytes p = ztlog_test::words_payload(r.make());
        depot_logger_report_decode(p.data(), uint32_t(p.size()), s.live + DEPOT_D_REPORT);
        EXPECT_EQ(c.needed, depot_logger_full_needed(&s)) << c.end - E;
    }
}

TEST(depot_catalogue, a_merge_replaces_the_entry_of_its_id_and_appends_a_new_one) {
    depot_logger_state_t s;
    depot_logger_log_info_t a = log_of_input7(E + 5), b = log_of_input7(E + 6);
    b.id = 13;
    ASSERT_EQ(0, depot_logger_catalogue_merge(&s, a));
    ASSERT_EQ(0, depot_logger_catalogue_merge(&s, b));
    a.end = E + 50;
    a.version = 2;
    ASSERT_EQ(0, depot_logger_catalogue_merge(&s, a));
    ASSERT_EQ(2u, s.catalogue.size());
    EXPECT_EQ(E + 50, s.catalogue[0].end);
    EXPECT_EQ(2, s.catalogue[0].version);
    EXPECT_EQ(13u, s.catalogue[1].id);
}

// ---- services against a scripted logger ----

struct scripted_log {
    uint32_t id;
    uint16_t version;
    std::vector<std::pair<uint32_t, int16_t>> records; // logger times
};

// A DEPOT-LOGGER answering the driver's commands from its logs; every command it got is kept.
class scripted_depot : public ztlog_test::scripted_link {
  public:
    uint32_t serial = 4242;
    uint8_t session[4] = {9, 8, 7, 6};
    report_words report;
    std::vector<scripted_log> logs;
    size_t config_size = DEPOT_LOGGER_CONFIG_SIZE;
    uint32_t carried_per_answer = 255; // records an answer carries at most
    bool records_announced_but_none = false;
    uint64_t advance_ms_per_catalogue = 0; // the fake clock moves on with each catalogue answer

    void send_report() {
        const ztlog_test::logger_identity id{"DL", serial, {1, 2, 3, 0, 0x07, 0xE9, 5, 6}, 3};
        queue.push_back(ztlog_test::logger_packet(ZTDP_MODE_NOTIFY, DEPOT_TYPE_REPORT, session,
                                                  nullptr, &id,
                                                  ztlog_test::words_payload(report.make())));
    }

    std::vector<uint32_t> asked_ids(uint8_t type) const {
        std::vector<uint32_t> ids;
        for (const auto &a : sent)
            if (a.first == type && a.second.size() >= 4)
                ids.push_back(ztlog_be32(a.second.data()));
        return ids;
    }
  private:
    void on_packet(const uint8_t *p, uint32_t n) override {
        const uint8_t *payload = nullptr, *seq = nullptr, *ses = nullptr;
        uint32_t pn = 0, sn = 0, sesn = 0;
        ASSERT_TRUE(ztdp_check_packet(p, n, &payload, &pn));
        ASSERT_TRUE(ztdp_find_option(p, n, ZTDP_OPT_SEQUENCE, &seq, &sn));
        ASSERT_TRUE(ztdp_find_option(p, n, ZTDP_OPT_SESSION, &ses, &sesn));
        ASSERT_EQ(0, std::memcmp(ses, session, 4));
        const uint8_t type = ztdp_packet_type(p);
        bytes in(payload, payload + pn);
        sent.emplace_back(type, in);
        bytes out;
        switch (type) {
        case DEPOT_TYPE_CLOSE:
            return;
        case DEPOT_TYPE_CONFIG:
            out = config_payload(config_size);
            break;
        case DEPOT_TYPE_TEXT:
            out = {'D', 'e', 'p', 'o', 't', 0};
            break;
        case DEPOT_TYPE_NAME:
            out = {'S', uint8_t('A' + in[0]), ' ', ' ', 0};
            break;
        case DEPOT_TYPE_CATALOGUE: {
            if (advance_ms_per_catalogue) sys_fake_clock_advance(advance_ms_per_catalogue);
            out = {0};
            for (const scripted_log &l : logs)
                if (l.id >= ztlog_be32(in.data())) {
                    out = catalogue_answer(l.id, "L" + std::to_string(l.id), 0, 3, 0x01020304,
                                           1, l.version, l.records.front().first,
                                           l.records.back().first);
                    break;
                }
            break;
        }
        case DEPOT_TYPE_RECORDS: {
            const uint32_t id = ztlog_be32(in.data()), from = ztlog_be32(in.data() + 4),
                           to = ztlog_be32(in.data() + 8);
            std::vector<std::pair<uint32_t, int16_t>> window;
            for (const scripted_log &l : logs)
                if (l.id == id)
                    for (const auto &r : l.records)
                        if (r.first >= from && r.first <= to) window.push_back(r);
            out.push_back(uint8_t(window.size()));
            if (!records_announced_but_none)
                for (size_t i = 0; i < window.size() && i < carried_per_answer; ++i) {
                    be32(out, window[i].first);
                    be16(out, uint16_t(window[i].second));
                }
            break;
        }
        default:
            FAIL() << "command " << unsigned(type);
        }
        queue.push_back(
            ztlog_test::logger_packet(ZTDP_MODE_ANSWER, type, session, seq, nullptr, out));
    }
};

class depot_service : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, E + 100000, 0);
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_depot_logger_driver));
        logger_.logs = {{0, 1, {{1000, 10}, {1060, 11}, {1120, 12}}},
                        {5, 1, {{2000, 20}, {2060, 21}}}};
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_depot_logger_driver);
        sys_fake_clock_remove();
    }
    depot_logger_ctx_t *ctx() { return static_cast<depot_logger_ctx_t *>(ctx_); }
    // One contact: the report, the service, "set close".
    int contact() {
        // What the verify does for a datagram of another serial.
        if (le32(ctx()->state.live) != logger_.serial &&
            !ctx()->server.hooks->adopt(ctx()->server.driver, nullptr, logger_.serial))
            return -1;
        logger_.send_report();
        ztlog_io_t io = logger_.io();
        int rc = depot_logger_service(ctx(), &io);
        depot_logger_close_contact(ctx(), &io);
        return rc;
    }
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{code, p1, p2, nullptr, nullptr, nullptr};
        return dev_depot_logger_driver.call(ctx_, &r);
    }
    // A request made for its kind, with its records' sizes.
    int call(dev_driver_request_t r) { return dev_depot_logger_driver.call(ctx_, &r); }
    depot_logger_data_set_t data() {
        depot_logger_data_set_t set;
        EXPECT_EQ(0, call(dev_request_make<depot_data_request>(&set)));
        return set;
    }
    void take_logs() {
        depot_logger_log_set_t set;
        ASSERT_EQ(0, call(dev_request_make<depot_logs_request>(&set)));
        ASSERT_EQ(0, call(dev_request_make<depot_logs_taken_request>(&set)));
    }

    void *ctx_ = nullptr;
    scripted_depot logger_;
};

TEST_F(depot_service, a_full_reading_asks_ids_0_1_6_and_then_reads_from_the_recent_samples) {
    logger_.carried_per_answer = 2; // 3 records in log 0: asked again after the second
    ASSERT_EQ(0, contact());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 6}), logger_.asked_ids(DEPOT_TYPE_CATALOGUE));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 5}), logger_.asked_ids(DEPOT_TYPE_RECORDS));
    // The second records request of log 0 starts after the second record's time.
    ASSERT_GE(logger_.sent.size(), 3u);
    std::vector<uint32_t> froms;
    for (const auto &a : logger_.sent)
        if (a.first == DEPOT_TYPE_RECORDS) froms.push_back(ztlog_be32(a.second.data() + 4));
    EXPECT_EQ((std::vector<uint32_t>{1000, 1061, 2000}), froms);
    EXPECT_EQ(DEPOT_TYPE_CLOSE, logger_.sent.back().first);

    depot_logger_data_set_t set = data();
    const uint8_t *r = set.record;
    EXPECT_EQ(4242u, le32(r));
    EXPECT_EQ(0, r[DEPOT_D_RESULT]);
    EXPECT_EQ(3, le16(r + DEPOT_D_LEVEL));
    EXPECT_EQ(2, r[DEPOT_D_ACTIVE]);
    EXPECT_STREQ("Depot", reinterpret_cast<const char *>(r + DEPOT_D_TEXT));
    EXPECT_STREQ("SB", reinterpret_cast<const char *>(r + DEPOT_D_NAMES + 64));
    EXPECT_EQ(1, r[DEPOT_D_NAMES_READ]);

    depot_logger_log_set_t logs;
    ASSERT_EQ(0, call(dev_request_make<depot_logs_request>(&logs)));
    ASSERT_EQ(2u, logs.logs.size());
    EXPECT_EQ(3u, logs.logs[0].records.size());
    EXPECT_EQ(E + 1120, logs.logs[0].records.back().time);
    EXPECT_EQ(2u, logs.logs[1].records.size());
    EXPECT_EQ(1, logs.versions[0]);

    // While the logs wait for the model, a contact reads no logs.
    logger_.sent.clear();
    ASSERT_EQ(0, contact());
    EXPECT_EQ(0u, logger_.count(DEPOT_TYPE_CATALOGUE));
    EXPECT_EQ(0u, logger_.count(DEPOT_TYPE_RECORDS));
    EXPECT_EQ(0u, logger_.count(DEPOT_TYPE_NAME)); // same configuration: names not asked again
    ASSERT_EQ(0, call(dev_request_make<depot_logs_taken_request>(&logs)));

    // Same log versions: the next contact takes the new sample of log 0's input from the report.
    logger_.sent.clear();
    logger_.report.clock = 1200;
    logger_.report.samples = {{20, 0, 13}}; // input 0 at 1180
    ASSERT_EQ(0, contact());
    EXPECT_EQ(0u, logger_.count(DEPOT_TYPE_CATALOGUE));
    depot_logger_log_set_t quick;
    ASSERT_EQ(0, call(dev_request_make<depot_logs_request>(&quick)));
    ASSERT_EQ(1u, quick.logs.size());
    EXPECT_EQ(0u, quick.logs[0].info.id);
    ASSERT_EQ(1u, quick.logs[0].records.size());
    EXPECT_EQ(E + 1180, quick.logs[0].records[0].time);
    EXPECT_EQ(13, quick.logs[0].records[0].value);
}

TEST_F(depot_service, a_configuration_change_rereads_the_names_and_a_bad_configuration_does_not) {
    ASSERT_EQ(0, contact());
    take_logs();
    EXPECT_EQ(15u, logger_.count(DEPOT_TYPE_NAME));
    struct {
        const char *what;
        uint16_t config_version;
        size_t config_size;
        uint8_t result;
        size_t names;
    } steps[] = {
        {"unchanged", 7, DEPOT_LOGGER_CONFIG_SIZE, 0, 0},
        {"changed, 492 bytes", 8, 492, DEPOT_RESULT_CONFIG, 0},
        {"changed, good", 8, DEPOT_LOGGER_CONFIG_SIZE, 0, 15},
    };
    for (const auto &s : steps) {
        logger_.sent.clear();
        logger_.report.config_version = s.config_version;
        logger_.config_size = s.config_size;
        ASSERT_EQ(0, contact()) << s.what;
        EXPECT_EQ(s.result, data().record[DEPOT_D_RESULT]) << s.what;
        EXPECT_EQ(s.names, logger_.count(DEPOT_TYPE_NAME)) << s.what;
    }
}

TEST_F(depot_service, a_full_reading_cut_by_its_budget_goes_on_at_the_next_contact) {
    // Each catalogue answer takes 100 s: the budget ends after the second log.
    logger_.logs.push_back({9, 1, {{3000, 30}}});
    logger_.advance_ms_per_catalogue = 100000;
    ASSERT_EQ(0, contact());
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), logger_.asked_ids(DEPOT_TYPE_CATALOGUE));
    take_logs();
    logger_.sent.clear();
    ASSERT_EQ(0, contact());
    // Not the recent samples: the reading goes on with the logs it had not reached.
    EXPECT_EQ((std::vector<uint32_t>{6, 10}), logger_.asked_ids(DEPOT_TYPE_CATALOGUE));
    depot_logger_log_set_t logs;
    ASSERT_EQ(0, call(dev_request_make<depot_logs_request>(&logs)));
    ASSERT_EQ(1u, logs.logs.size());
    EXPECT_EQ(9u, logs.logs[0].info.id);
    ASSERT_EQ(0, call(dev_request_make<depot_logs_taken_request>(&logs)));
    // Completed now: the next contact with the same versions asks the catalogue nothing.
    logger_.sent.clear();
    ASSERT_EQ(0, contact());
    EXPECT_EQ(0u, logger_.count(DEPOT_TYPE_CATALOGUE));
}

TEST_F(depot_service, records_announced_but_not_carried_end_the_reading) {
    logger_.records_announced_but_none = true;
    ASSERT_EQ(0, contact());
    EXPECT_EQ(1u, logger_.count(DEPOT_TYPE_RECORDS));
    EXPECT_EQ(DEPOT_RESULT_LOGS, data().record[DEPOT_D_RESULT]);
}

TEST_F(depot_service, another_logger_is_refused_while_downloaded_logs_wait_and_taken_after) {
    ASSERT_EQ(0, contact());
    const ztlog_hooks_t *hooks = ctx()->server.hooks;
    ASSERT_NE(nullptr, hooks->adopt);
    // The logs of 4242 wait for the model: logger 5151 is refused and nothing is forgotten.
    EXPECT_FALSE(hooks->adopt(ctx()->server.driver, nullptr, 5151));
    EXPECT_EQ(4242u, le32(data().record));
    depot_logger_log_set_t logs;
    ASSERT_EQ(0, call(dev_request_make<depot_logs_request>(&logs)));
    EXPECT_EQ(2u, logs.logs.size());
    ASSERT_EQ(0, call(dev_request_make<depot_logs_taken_request>(&logs)));
    // Taken: the new logger replaces the first, whose catalogue is forgotten.
    EXPECT_TRUE(hooks->adopt(ctx()->server.driver, nullptr, 5151));
    EXPECT_EQ(5151u, le32(data().record));
    logger_.serial = 5151;
    logger_.sent.clear();
    ASSERT_EQ(0, contact());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 6}), logger_.asked_ids(DEPOT_TYPE_CATALOGUE));
}

// A request whose records are not those of its code's row is refused before the driver looks
// at them: a saved record of another size names no logger, the automatic switch stays as it was.
TEST_F(depot_service, requests_of_other_sizes_are_refused_untouched) {
    depot_logger_saved_record_t record = {};
    record[0] = 4242 & 0xFF, record[1] = 4242 >> 8;
    depot_logger_catalogue_t catalogue{};
    depot_logger_log_set_t set;
    depot_logger_data_set_t data;
    uint8_t off = 0;
    const uint8_t switched = ctx()->auto_switch;
    const vqx_test::request_case cases[] = {
        {"saved record one byte short", DEPOT_REQ_RESTORE, record, sizeof record - 1, nullptr, 0},
        {"catalogue of one entry", DEPOT_REQ_CATALOGUE, catalogue, sizeof catalogue[0], nullptr, 0},
        {"switch as a word", DEPOT_REQ_AUTO_SWITCH, &off, 2, nullptr, 0},
        {"logs taken as the answer", DEPOT_REQ_LOGS_TAKEN, nullptr, 0, &set, sizeof set},
        {"data with a request record", DEPOT_REQ_DATA, &data, sizeof data, &data, sizeof data},
    };
    for (const auto &c : cases) EXPECT_EQ(87, call(c.request())) << c.what;
    EXPECT_EQ(switched, ctx()->auto_switch);
    depot_logger_data_set_t now;
    ASSERT_EQ(0, call(dev_request_make<depot_data_request>(&now)));
    EXPECT_NE(4242u, uint32_t(now.record[0] | now.record[1] << 8 | now.record[2] << 16 |
                              uint32_t(now.record[3]) << 24));
}

TEST_F(depot_service, requests_check_their_records_and_other_codes_are_refused) {
    EXPECT_EQ(87, call(2, nullptr, nullptr));
    EXPECT_EQ(87, call(DEPOT_REQ_DATA, nullptr, nullptr));
    // Code 3 without a complete log says nothing is new.
    depot_logger_log_set_t set;
    ASSERT_EQ(0, call(dev_request_make<depot_logs_request>(&set)));
    EXPECT_EQ(1, set.nothing_new);
    EXPECT_TRUE(set.logs.empty());
    // The model's saved record and catalogue are given back (code 5 names the logger): the
    // catalogue's logs are not read again (an entry of id 0 is an empty slot of the array).
    depot_logger_saved_record_t record = {};
    record[0] = 4242 & 0xFF, record[1] = 4242 >> 8;
    record[DEPOT_D_MODEL_BLOCK] = 0xAB;
    ASSERT_EQ(0, call(dev_request_make<depot_restore_request>(&record)));
    EXPECT_EQ(0xAB, data().record[DEPOT_D_MODEL_BLOCK]);
    depot_logger_catalogue_t saved{};
    depot_logger_log_info_t a{}, b{};
    a.id = 0, a.version = 1, a.start = E + 1000, a.end = E + 1120, a.kind = 1;
    b.id = 5, b.version = 1, b.start = E + 2000, b.end = E + 2060, b.kind = 1;
    saved[0] = a, saved[1] = b;
    ASSERT_EQ(0, call(dev_request_make<depot_catalogue_request>(&saved)));
    ASSERT_EQ(0, contact());
    EXPECT_EQ((std::vector<uint32_t>{0}), logger_.asked_ids(DEPOT_TYPE_RECORDS));
}

} // namespace depot_logger_tests
