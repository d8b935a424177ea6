// The ZT681 driver: the "inet:" path rewriting, status decoding and the memory block decoder as
// tables, and against the recorder emulator over a socat pty pair (one test over loopback TCP):
// identification by firmware, the clock and its year rule, settings and alarm requests, the
// alarm output by firmware, readings, memory records with the block checksum rules, the fill
// level both ways and the data-error loop.
#include "esc/zt681.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "k480/k480_frame.h"
#include "pty_pair.h"
#include "request_case.h"
#include "zt681_emu.h"

namespace {

TEST(Zt681Paths, InetRewriting) {
    const struct {
        const char *configured, *opened;
    } rows[] = {
        {"inet:recorder", "inet:tcp/recorder/51"},
        {"inet:tcp/recorder", "inet:tcp/recorder/51"},
        {"inet:recorder/4001", "inet:tcp/recorder/4001"},
        {"inet:tcp/recorder/4001", "inet:tcp/recorder/4001"},
        {"serial:/dev/ttyS0", "serial:/dev/ttyS0"},
    };
    for (const auto &r : rows) EXPECT_EQ(r.opened, zt681_inet_path(r.configured)) << r.configured;
}

TEST(Zt681Status, FlagsOfAStatusNumber) {
    const struct {
        unsigned s;
        zt681_input_status_t want;
    } rows[] = {
        // valid b6 nb5 b4 b3 b2 b1 b0 nb3 b2b
        {0x80, {1, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {0xFC, {1, 1, 0, 1, 1, 1, 0, 0, 0, 1}}, // bit 0 clear: b1 cleared
        {0x81, {1, 0, 1, 0, 0, 0, 0, 0, 1, 0}}, // bit 1 clear: b0 cleared
        {0x83, {0, 0, 1, 0, 0, 0, 1, 1, 1, 0}}, // both: not valid
    };
    for (const auto &r : rows) {
        zt681_input_status_t got;
        zt681_decode_status(r.s, &got);
        EXPECT_EQ(0, memcmp(&r.want, &got, sizeof got)) << std::hex << r.s;
    }
}

std::array<uint8_t, 135> block_at(unsigned year, unsigned month, unsigned day, unsigned hour,
                                  unsigned minute) {
    std::array<uint8_t, 135> b{};
    b[0] = uint8_t(hour);
    b[1] = uint8_t(minute);
    b[2] = uint8_t(day);
    b[3] = uint8_t(month);
    b[4] = uint8_t(year - 1950);
    for (unsigned j = 0; j < 16; j++) b[5 + 8 * j + 1] = 0x08; // bit 11: empty entries
    return b;
}

TEST(Zt681Block, ChecksumAndDateRules) {
    zt681_ctx_t ctx;
    ctx.identified = true;
    ctx.firmware = 1210;
    ctx.ident.input_kinds[1] = 1;
    auto good = block_at(2026, 12, 18, 9, 30);
    // Input 0: humidity 45.5 %, temperature -2.0; input 1: a value input.
    const uint8_t g0[8] = {0x65, 0x80, 0xC7, 0x00, 0x11, 0xEC, 0x00, 0x07};
    memcpy(&good[5], g0, 8);
    const uint8_t g1[8] = {0x02, 0x10, 0x34, 0x12, 0x00, 0x78, 0x56, 0x00};
    memcpy(&good[13], g1, 8);
    zt681_emu::seal_block(good);
    auto zero_stored = good;
    zero_stored[10] ^= 1;
    zero_stored[133] = zero_stored[134] = 0;
    auto bad_sum = good;
    bad_sum[10] ^= 1;
    auto no_header = good;
    memset(no_header.data(), 0, 5);
    zt681_emu::seal_block(no_header);
    auto year_2045 = block_at(2045, 1, 1, 0, 0);
    zt681_emu::seal_block(year_2045);
    auto bad_day = block_at(2026, 2, 32, 0, 0);
    zt681_emu::seal_block(bad_day);
    const struct {
        const char *name;
        std::array<uint8_t, 135> block;
        uint8_t valid;
    } rows[] = {
        {"sealed", good, 1},
        {"stored checksum 0", zero_stored, 1},
        {"wrong checksum", bad_sum, 0},
        {"header of zeros", no_header, 0},
        {"year the calendar cannot hold", year_2045, 0},
        {"day 32", bad_day, 0},
    };
    for (const auto &r : rows) {
        zt681_log_record_t rec;
        zt681_decode_block(&ctx, 7, r.block.data(), &rec);
        EXPECT_EQ(r.valid, rec.valid) << r.name;
        EXPECT_EQ(7, rec.number) << r.name;
        EXPECT_EQ(r.valid ? conv_date_to_time(2026, 12, 18, 9, 30, 0) : 0xFFFFFFFFu, rec.time) << r.name;
    }
    zt681_log_record_t rec;
    zt681_decode_block(&ctx, 0, good.data(), &rec);
    const zt681_log_entry_t &e0 = rec.entries[0];
    EXPECT_EQ(1, e0.valid);
    EXPECT_EQ(3, e0.kind);
    EXPECT_EQ(2, e0.state); // bits 14-15 of 0x8065
    EXPECT_EQ(0x65 + (0x10 << 6), e0.serial);
    EXPECT_EQ(0xC7 + (1 << 8), e0.humidity1); // 455
    EXPECT_EQ(-20, e0.temperature1); // ten bits, bit 2 of g[7] the sign
    const zt681_log_entry_t &e1 = rec.entries[1];
    EXPECT_EQ(1, e1.kind);
    EXPECT_EQ(1, e1.p_flag_b12);
    EXPECT_EQ(1, e1.p_flag_nb10);
    EXPECT_EQ(0x1234, e1.value1);
    EXPECT_EQ(0x5678, e1.value2);
    EXPECT_EQ(0, rec.entries[2].valid);
}

class Zt681Emu : public ::testing::Test {
  protected:
    void TearDown() override { finish(); }

    void start(const std::string &version, bool tcp = false) {
        finish();
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        emu_ = std::make_unique<zt681_emu::emu_server>();
        emu_->with_recorder([&](zt681_emu::emu_recorder &r) { r.version = version; });
        if (tcp) {
            ASSERT_TRUE(emu_->start_tcp());
            path_ = "inet:127.0.0.1/" + std::to_string(emu_->port());
        } else {
            pair_ = std::make_unique<vqx_test::pty_pair>();
            ASSERT_TRUE(pair_->ok()) << pair_->error();
            ASSERT_TRUE(emu_->start_tty(pair_->first()));
            path_ = "serial:" + pair_->second();
        }
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt681_driver));
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt681_driver.open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        started_ = true;
    }
    void finish() {
        if (!started_) return;
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt681_driver);
        comm_device_destroy(&dev_);
        emu_->stop();
        emu_.reset();
        pair_.reset();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
        started_ = false;
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        return run(dev_request_make<K>(records...));
    }
    int run(dev_driver_request_t r, dev_progress_callback_t callback = nullptr) {
        r.callback = callback;
        return dev_zt681_driver.call(ctx_, &r);
    }
    std::string last(char letter) {
        std::string out;
        emu_->with_recorder([&](zt681_emu::emu_recorder &r) {
            for (const std::string &q : r.received) {
                if (q[0] == letter) out = q;
            }
        });
        return out;
    }
    int count(char letter) {
        int n = 0;
        emu_->with_recorder([&](zt681_emu::emu_recorder &r) { n = r.count[letter]; });
        return n;
    }
    zt681_ctx_t *ctx() { return static_cast<zt681_ctx_t *>(ctx_); }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::unique_ptr<zt681_emu::emu_server> emu_;
    std::string path_;
    comm_device_t dev_{};
    void *ctx_ = nullptr;
    bool started_ = false;
};

TEST_F(Zt681Emu, IdentificationByFirmware) {
    const struct {
        const char *version;
        const char *bracket; // "" made from the inputs
        int result;
        uint32_t firmware;
        uint8_t sub, has_extra;
        int brackets;
    } rows[] = {
        {"1.12", "", 0, 1120, 255, 0, 0},
        {"1.21", "", 0, 1210, 255, 0, 1},
        {"1.15", "", 0, 1150, 0, 0, 1},
        {"1.20", "3;1;2;V1.20.3", 0, 1203, 3, 0, 1},
        {"1.19", "4;1;0;V1.19.2;77", 0, 1192, 2, 1, 1},
        {"1.18", "4;1;0;V1.18.2;77", 13, 0, 0, 0, 3},
        {"1.21", "1;2", 13, 0, 0, 0, 3},
    };
    for (const auto &r : rows) {
        start(r.version);
        emu_->with_recorder([&](zt681_emu::emu_recorder &e) {
            e.bracket = r.bracket;
            e.input_count = 2;
            e.kinds[1] = 2;
        });
        zt681_ident_t id{};
        EXPECT_EQ(r.result, call<zt681_ident_request>(&id)) << r.version << " " << r.bracket;
        EXPECT_EQ(r.brackets, count('[')) << r.version;
        if (r.result != 0) continue;
        EXPECT_EQ(r.firmware, ctx()->firmware) << r.version;
        EXPECT_EQ(r.sub, id.fw_sub) << r.version;
        EXPECT_EQ(r.has_extra, id.has_extra) << r.version;
        if (r.has_extra) {
            EXPECT_EQ(77, id.extra);
        }
        if (r.brackets != 0 && r.bracket[0] == '\0') {
            EXPECT_EQ(2, id.input_count);
            EXPECT_EQ(1, id.input_kinds[0]);
            EXPECT_EQ(2, id.input_kinds[1]);
        }
        // Identified once: the next request asks nothing.
        ASSERT_EQ(0, call<zt681_ident_request>(&id));
        EXPECT_EQ(1, count('Z'));
    }
}

TEST_F(Zt681Emu, ClockAndItsYearRule) {
    const struct {
        const char *version;
        bool identify;
        unsigned year;
        int result;
        unsigned want_year;
    } rows[] = {
        // Not identified yet: no year rule, and 1968 is before the calendar's first year.
        {"1.12", false, 1968, 13, 0},
        {"1.12", true, 1968, 0, 2016},
        {"1.21", true, 2016, 0, 2016},
        // Years the calendar cannot hold are no time (1970-2038).
        {"1.21", true, 2045, 13, 0},
        {"1.21", true, 1960, 13, 0},
    };
    for (const auto &r : rows) {
        start(r.version);
        zt681_ident_t id{};
        if (r.identify) {
            ASSERT_EQ(0, call<zt681_ident_request>(&id));
        }
        emu_->with_recorder([&](zt681_emu::emu_recorder &e) { e.clock = {{r.year, 3, 4, 5, 6}}; });
        uint32_t t = 0;
        EXPECT_EQ(r.result, call<zt681_clock_get_request>(&t)) << r.version << " " << r.year;
        if (r.result == 0) {
            EXPECT_EQ(conv_date_to_time(r.want_year, 3, 4, 5, 6, 0), t) << r.year;
        }
    }
    // Setting the clock: whole minutes rounded, years stored early by old firmware.
    start("1.12");
    zt681_ident_t id{};
    ASSERT_EQ(0, call<zt681_ident_request>(&id));
    uint32_t t = conv_date_to_time(2026, 12, 18, 10, 15, 45);
    ASSERT_EQ(0, call<zt681_clock_set_request>(&t));
    EXPECT_EQ("C1978;12;18;10;16", last('C'));
    start("1.21");
    ASSERT_EQ(0, call<zt681_ident_request>(&id));
    t = conv_date_to_time(2026, 12, 18, 10, 15, 29);
    ASSERT_EQ(0, call<zt681_clock_set_request>(&t));
    EXPECT_EQ("C2026;12;18;10;15", last('C'));
}

TEST_F(Zt681Emu, SettingsAndAlarms) {
    start("1.21");
    emu_->with_recorder([](zt681_emu::emu_recorder &e) { e.input_count = 2; });
    zt681_ident_t id{};
    ASSERT_EQ(0, call<zt681_ident_request>(&id));
    // Thresholds: the short form for inputs with sensors on firmware 1.20 and up.
    const struct {
        zt681_alarm_t alarm;
        int result;
        const char *sent;
    } alarms[] = {
        {{1, 1, 0, -50, 0, 0}, 0, "A1;T;-50"},
        {{5, 3, 4, 800, 200, 0}, 0, "A5;H;800;h;200"},
        {{5, 7, 0, 0, 0, 0}, 87, ""},
        {{5, 1, 5, 0, 0, 0}, 87, ""},
    };
    for (const auto &a : alarms) {
        const int before = count('A');
        EXPECT_EQ(a.result, call<zt681_alarm_set_request>(&a.alarm));
        if (a.result == 0) {
            EXPECT_EQ(a.sent, last('A'));
            uint8_t input = a.alarm.input;
            zt681_alarm_t back{};
            ASSERT_EQ(0, call<zt681_alarm_get_request>(&input, &back));
            EXPECT_EQ(a.alarm.kind1, back.kind1);
            EXPECT_EQ(a.alarm.value1, back.value1);
            EXPECT_EQ(a.alarm.kind2, back.kind2);
            EXPECT_EQ(a.alarm.value2, back.value2);
        } else {
            EXPECT_EQ(before, count('A'));
        }
    }
    uint8_t flag = 0, period = 0;
    uint8_t one = 1, zero = 0, minutes = 15;
    ASSERT_EQ(0, call<zt681_alarm_flag_set_request>(&zero));
    ASSERT_EQ(0, call<zt681_alarm_flag_get_request>(&flag));
    EXPECT_EQ(0, flag);
    ASSERT_EQ(0, call<zt681_record_flag_set_request>(&one));
    ASSERT_EQ(0, call<zt681_record_flag_get_request>(&flag));
    EXPECT_EQ(1, flag);
    ASSERT_EQ(0, call<zt681_period_set_request>(&minutes));
    ASSERT_EQ(0, call<zt681_period_get_request>(&period));
    EXPECT_EQ(15, period);
    zt681_mode_t mode{3, 2};
    ASSERT_EQ(0, call<zt681_mode_set_request>(&mode));
    EXPECT_EQ("M3;A", last('M'));
    uint8_t input = 3;
    zt681_mode_t back{};
    ASSERT_EQ(0, call<zt681_mode_get_request>(&input, &back));
    EXPECT_EQ(2, back.mode);
    zt681_mode_t bad{3, 3};
    EXPECT_EQ(87, call<zt681_mode_set_request>(&bad));
    for (const dev_driver_request_t &order :
         {dev_request_make<zt681_memory_erase_request>(), dev_request_make<zt681_main_menu_request>(),
          dev_request_make<zt681_save_config_request>()}) {
        EXPECT_EQ(0, run(order)) << order.code;
    }
    EXPECT_EQ("S3", last('S'));
    EXPECT_EQ(120, call<zt681_none_request>());
    EXPECT_EQ(50, run(vqx_test::request_case{"no row", 26, nullptr, 0, nullptr, 0}.request()));
}

// A request whose records are not those of its code's row is refused before a query is sent,
// the exchanges and the alarm output alike.
TEST_F(Zt681Emu, RequestsOfOtherSizesAreRefusedUnsent) {
    start("1.21");
    zt681_ident_t id{};
    ASSERT_EQ(0, call<zt681_ident_request>(&id));
    uint8_t input = 1, state = 0;
    uint32_t time = 0;
    zt681_alarm_t alarm{};
    zt681_mode_t mode{};
    zt681_reading_t reading{};
    zt681_status_block_t status{};
    const vqx_test::request_case cases[] = {
        {"identification into a smaller record", ZT681_REQ_IDENT, nullptr, 0, &id, sizeof id - 1},
        {"alarm read without the input", ZT681_REQ_ALARM_GET, nullptr, 0, &alarm, sizeof alarm},
        {"clock as two bytes", ZT681_REQ_CLOCK_SET, &time, 2, nullptr, 0},
        {"clock read into nothing", ZT681_REQ_CLOCK_GET, nullptr, 0, nullptr, 0},
        {"mode read as the mode", ZT681_REQ_MODE_GET, &mode, sizeof mode, &mode, sizeof mode},
        {"reading into a smaller record", ZT681_REQ_READING, &input, 1, &reading,
         sizeof reading - 1},
        {"status of one input", ZT681_REQ_STATUS, nullptr, 0, status, sizeof status[0]},
        {"erase with a record", ZT681_REQ_MEMORY_ERASE, &input, 1, nullptr, 0},
        {"conversion without its answer", ZT681_REQ_TO_K480, &reading, sizeof reading, nullptr, 0},
        {"alarm output as a word", ZT681_REQ_ALARM_OUT_SET, &state, 2, nullptr, 0},
        {"alarm output read into nothing", ZT681_REQ_ALARM_OUT_GET, nullptr, 0, nullptr, 0},
    };
    size_t before = 0;
    emu_->with_recorder([&](zt681_emu::emu_recorder &r) { before = r.received.size(); });
    for (const auto &c : cases) {
        EXPECT_EQ(87, run(c.request())) << c.what;
        size_t now = 0;
        emu_->with_recorder([&](zt681_emu::emu_recorder &r) { now = r.received.size(); });
        EXPECT_EQ(before, now) << c.what;
    }
}

TEST_F(Zt681Emu, AlarmOutputByFirmware) {
    const struct {
        const char *version;
        bool identify;
        int result;
        int queries;
    } rows[] = {
        {"1.21", false, 1237, 0},
        {"1.20", true, 50, 0}, // no alarm output: never a write that looks done
        {"1.21", true, 0, 2},
    };
    for (const auto &r : rows) {
        start(r.version);
        zt681_ident_t id{};
        if (r.identify) {
            ASSERT_EQ(0, call<zt681_ident_request>(&id));
        }
        uint8_t state = 2, got = 9;
        EXPECT_EQ(r.result, call<zt681_alarm_out_set_request>(&state)) << r.version;
        EXPECT_EQ(r.result, call<zt681_alarm_out_get_request>(&got)) << r.version;
        EXPECT_EQ(r.queries, count('Q')) << r.version;
        if (r.result == 0) {
            EXPECT_EQ(2, got);
            EXPECT_EQ("Q2;-", last('Q'));
        }
    }
}

TEST_F(Zt681Emu, ReadingsAndTheirK480Form) {
    start("1.21");
    // Input 0 carries a value sensor (reported kind 2: 'W'); inputs 1 and 2 are read with 'Y'.
    emu_->with_recorder([](zt681_emu::emu_recorder &e) {
        e.input_count = 1;
        e.kinds[0] = 2;
        e.inputs[0] = zt681_emu::emu_input{'W', 0x84, 321, 0, 0, 1234};
        e.inputs[1] = zt681_emu::emu_input{'Y', 0x80, 322, 455, -5, 0};
        e.inputs[2] = zt681_emu::emu_input{'Y', 0x80, 323, 0, 213, 0};
    });
    const struct {
        uint8_t input;
        char letter;
        uint8_t kind;
        int16_t value, temperature;
        uint16_t humidity;
        bool dew;
    } rows[] = {
        {0, 'W', 1, 0, 0, 0, false}, // valid with bit 2: the value reads 0
        {1, 'Y', 3, 0, -5, 455, true},
        {2, 'Y', 4, 0, 213, 0, false},
    };
    for (const auto &r : rows) {
        uint8_t input = r.input;
        zt681_reading_t got{};
        ASSERT_EQ(0, call<zt681_reading_request>(&input, &got)) << int(r.input);
        EXPECT_EQ(r.letter, last(r.letter)[0]);
        EXPECT_EQ(r.kind, got.kind) << int(r.input);
        EXPECT_EQ(r.value, got.value) << int(r.input);
        EXPECT_EQ(r.temperature, got.temperature) << int(r.input);
        EXPECT_EQ(r.humidity, got.humidity) << int(r.input);
        EXPECT_EQ(r.dew, got.dew_point != 0) << int(r.input);
        EXPECT_TRUE(ctx()->present[r.input]);
        k480_data_t k{};
        ASSERT_EQ(0, call<zt681_to_k480_request>(&got, &k));
        EXPECT_EQ(r.kind == 1 ? 11u : 6u, k.kind);
        EXPECT_EQ(321 + r.input, k.serial);
    }
    zt681_status_block_t st;
    ASSERT_EQ(0, call<zt681_status_request>(&st));
    EXPECT_EQ(1, st[0].flag_b2b);
}

TEST_F(Zt681Emu, MemoryRecordsAndFillLevel) {
    start("1.21");
    auto block = block_at(2026, 12, 18, 9, 30);
    block[13] = 0x1B; // the raw block holds ESC, CR and zero bytes
    block[14] = '\r';
    block[15] = 0;
    block[16] = 0x08;
    zt681_emu::seal_block(block);
    emu_->with_recorder([&](zt681_emu::emu_recorder &e) {
        e.memory[906] = block;
        e.memory[0] = block;
        e.memory[0][20] ^= 1; // its sealed sum no longer fits
    });
    uint16_t number = 906;
    zt681_log_record_t rec{};
    ASSERT_EQ(0, call<zt681_record_request>(&number, &rec));
    EXPECT_EQ(1, rec.valid);
    EXPECT_EQ(conv_date_to_time(2026, 12, 18, 9, 30, 0), rec.time);
    EXPECT_EQ("U907", last('U'));
    number = 0;
    ASSERT_EQ(0, call<zt681_record_request>(&number, &rec));
    EXPECT_EQ(0, rec.valid);
    EXPECT_EQ(0xFFFFFFFFu, rec.time);

    // Fill level with 'L' from firmware 1.14.
    zt681_fill_t fill{};
    emu_->with_recorder([](zt681_emu::emu_recorder &e) { e.position = 909; });
    ASSERT_EQ(0, call<zt681_fill_request>(&fill));
    EXPECT_EQ(42, fill.percent);
    EXPECT_EQ(0, fill.position);
    EXPECT_EQ(0, count('K'));
}

TEST_F(Zt681Emu, FillLevelOfOldRecorders) {
    const struct {
        const char *name;
        std::vector<unsigned> positions;
        unsigned wrapped;
        int result;
        uint8_t percent;
        uint16_t position;
    } rows[] = {
        {"still", {455}, 0, 0, 50, 454},
        {"wrapped", {455}, 1, 0, 100, 454},
        {"moved once", {100, 101, 101}, 0, 0, 11, 100},
        // The position never stands still: no fill level.
        {"always moving", {}, 0, 13, 0, 0},
    };
    for (const auto &r : rows) {
        start("1.12");
        std::vector<unsigned> positions = r.positions;
        if (positions.empty()) {
            // Enough for the three passes of the data-error loop.
            for (unsigned i = 0; i < 3 * 910; i++) positions.push_back(1 + i % 900);
        }
        emu_->with_recorder([&](zt681_emu::emu_recorder &e) {
            e.positions = positions;
            e.wrapped = r.wrapped;
        });
        zt681_fill_t fill{};
        EXPECT_EQ(r.result, call<zt681_fill_request>(&fill)) << r.name;
        EXPECT_EQ(0, count('L')) << r.name;
        if (r.result != 0) continue;
        EXPECT_EQ(r.percent, fill.percent) << r.name;
        EXPECT_EQ(r.position, fill.position) << r.name;
    }
}

std::vector<int> g_zt681_progress;
int zt681_progress(void *, int, int value, int, int) {
    g_zt681_progress.push_back(value);
    return 0;
}

TEST_F(Zt681Emu, DataErrorLoop) {
    const struct {
        int garbled;
        int result;
        std::vector<int> progress;
        uint64_t slept;
    } rows[] = {
        {0, 0, {}, 0},
        {2, 0, {-33, -67}, 6000},
        {3, 13, {-33, -67}, 6000},
    };
    for (const auto &r : rows) {
        start("1.21");
        emu_->spoil_next(zt681_emu::spoil::garbled, r.garbled);
        g_zt681_progress.clear();
        const uint64_t t0 = sys_tick_ms();
        uint8_t period = 0;
        EXPECT_EQ(r.result, run(dev_request_make<zt681_period_get_request>(&period), zt681_progress)) << r.garbled;
        EXPECT_EQ(r.progress, g_zt681_progress) << r.garbled;
        EXPECT_EQ(r.slept, sys_tick_ms() - t0) << r.garbled;
        EXPECT_EQ(r.garbled == 3 ? 3 : r.garbled + 1, count('P')) << r.garbled;
    }
    // Exchange errors (a bad checksum) are repeated inside the exchange.
    start("1.21");
    emu_->spoil_next(zt681_emu::spoil::bad_checksum, 1);
    uint8_t flag = 0;
    EXPECT_EQ(0, call<zt681_alarm_flag_get_request>(&flag));
    EXPECT_EQ(2, count('G'));
}

TEST_F(Zt681Emu, K480SubChannels) {
    ASSERT_EQ(1u, dev_zt681_driver.channel_count);
    const dev_subdriver_t &row = dev_zt681_driver.channels[0];
    // The sub-address is the input number, digits only.
    const struct {
        const char *text;
        int result;
    } addresses[] = {{"3", 0}, {"16", 0}, {"17", 67}, {"0", 67}, {"3x", 67}, {"", 67}, {"-3", 67}, {" 3", 67}};
    for (const auto &a : addresses) {
        ztmod_gateway_sub_t sub;
        EXPECT_EQ(a.result, row.attach(ctx_, &sub, a.text)) << a.text;
    }
    start("1.21");
    emu_->with_recorder([](zt681_emu::emu_recorder &e) {
        e.input_count = 0;
        e.inputs[2] = zt681_emu::emu_input{'Y', 0x80, 4321, 455, 213, 0};
        e.inputs[3] = zt681_emu::emu_input{'Y', 0x00, 4322, 455, 213, 0}; // not valid
    });
    ztmod_gateway_sub_t sub3, sub4;
    ASSERT_EQ(0, row.attach(ctx_, &sub3, "3"));
    ASSERT_EQ(0, row.attach(ctx_, &sub4, "4"));
    // Nothing read yet: 1460 after the pause.
    uint8_t b = 0;
    uint32_t one = 1;
    uint64_t t0 = sys_tick_ms();
    EXPECT_EQ(1460, row.read(ctx_, &sub3, &one, &b, 1000));
    EXPECT_EQ(500u, sys_tick_ms() - t0);
    for (uint8_t input : {2, 3}) {
        zt681_reading_t r{};
        ASSERT_EQ(0, call<zt681_reading_request>(&input, &r));
    }
    // Input 3's frame: the K480 form of its reading, one byte per read up to CR.
    zt681_reading_t r = ctx()->cache[2];
    k480_data_t k{};
    ASSERT_EQ(0, call<zt681_to_k480_request>(&r, &k));
    uint8_t want[64];
    const size_t n = k480_data_to_frame(&k, want);
    ASSERT_GT(n, 0u);
    std::vector<uint8_t> got;
    t0 = sys_tick_ms();
    for (size_t i = 0; i < n; i++) {
        one = 1;
        ASSERT_EQ(0, row.read(ctx_, &sub3, &one, &b, 1000));
        got.push_back(b);
    }
    EXPECT_EQ(std::vector<uint8_t>(want, want + n), got);
    EXPECT_EQ(500u, sys_tick_ms() - t0); // the pause before the frame only
    one = 2;
    EXPECT_EQ(87, row.read(ctx_, &sub3, &one, &b, 1000));
    one = 1;
    EXPECT_EQ(1460, row.read(ctx_, &sub4, &one, &b, 1000)); // its reading is not valid
    // A failed exchange forgets the identification and the cache: no frame any more.
    emu_->spoil_next(zt681_emu::spoil::bad_checksum, 12); // 3 passes of 4 attempts
    uint8_t flag = 0;
    EXPECT_EQ(13, call<zt681_alarm_flag_get_request>(&flag));
    one = 1;
    EXPECT_EQ(1460, row.read(ctx_, &sub3, &one, &b, 1000));
}

TEST_F(Zt681Emu, OverLoopbackTcp) {
    start("1.21", true);
    zt681_ident_t id{};
    ASSERT_EQ(0, call<zt681_ident_request>(&id));
    EXPECT_EQ(1210u, ctx()->firmware);
    EXPECT_TRUE(ctx()->link.network);
    EXPECT_EQ(20000u, ctx()->link.timeout_ms);
}

} // namespace
