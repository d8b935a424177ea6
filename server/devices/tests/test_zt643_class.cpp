// The ZT643 and ZT674 panel recorder classes against the letter-command panel emulator on a pty
// pair: the poll's record as clients decode it with the shared codec, the published values, the
// clock kept in step, the automatic logging-memory reading over several polls, and the device
// functions read, written and read back, with the refusals that send nothing.
#include "devices/zt643.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "letter_emu.h"
#include "records/device_records.h"
#include "records/panel_records.h"
#include "records/zt643_record.h"
#include "support_class_calls.h"
#include "support_recorder_class.h"
#include "support_serial_class.h"

namespace {

constexpr uint32_t k_lp_now = 1700000000; // 2023-11-14 22:13:20 UTC

// The panel's "T:" and "D:" answers of a UTC time.
void lp_set_clock(letter_emu::emu_zt643 &p, uint32_t t) {
    const time_t tt = time_t(t);
    struct tm tm {};
    gmtime_r(&tt, &tm);
    char b[32];
    snprintf(b, sizeof b, "T: %02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    p.clock_time = b;
    snprintf(b, sizeof b, "D: %02d.%02d", tm.tm_mday, tm.tm_mon + 1);
    p.clock_date = b;
}

// A ZT643 memory of `count` samples every 3 minutes from 14.11 10:00 (the first at 10:01).
std::vector<uint8_t> lp_zt643_image(unsigned count) {
    letter_emu::log_builder b;
    b.header(0, 10, 14, 11, 3);
    for (unsigned i = 0; i < count; ++i)
        b.sample(int(200 + i % 50), 450 + i % 10);
    return b.image();
}

class LetterPanel : public vqx_test::recorder_class_test<letter_emu::emu_server> {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_recorder_engine(k_lp_now)); }
    void TearDown() override {
        finish();
        stop_recorder_engine();
    }
    bool zt674() const { return std::strcmp(type_, "ZT674") == 0; }
    void start(const char *type) {
        type_ = type;
        emu_ = std::make_unique<letter_emu::emu_server>();
        emu_->with_panel([&](letter_emu::emu_zt643 &p) {
            if (zt674()) {
                p.ident = "ZT-674 V2.28";
                p.block_length = 32; // the settings block with its mode byte last
            }
            lp_set_clock(p, k_lp_now);
        });
        ASSERT_NO_FATAL_FAILURE(open_line(*emu_));
        open_device();
    }
    void open_device() { serial_class_test::open_device(type_, 4, "Komora"); }
    // The snapshot decoded with the model table's codec; the bytes re-encoded must be equal.
    zt643_data_t record() { return round_trip_record<zt643_data_t>(type_); }
    vqxs_record_serializer_t memory_codec() const {
        return zt674() ? vqxs_zt674_memory_read_serialize : vqxs_zt643_memory_read_serialize;
    }

    const char *type_ = "ZT643";
};

constexpr uint8_t k_lp_reader = VQXS_RIGHT_READ;
constexpr uint8_t k_lp_configurer = VQXS_RIGHT_CONFIGURE;

TEST_F(LetterPanel, PollShowsTheRecordAndPublishesTheValues) {
    const struct {
        const char *type;
        uint16_t version;
        int32_t t, t_published; // record, published (hundredths)
    } models[] = {{"ZT643", 124, -1230, -1230}, {"ZT674", 228, -123, -1230}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.type);
        vqx_test::class_vars().clear();
        start(m.type);
        if (HasFatalFailure()) return;
        EXPECT_EQ(device_->data_version, VQXS_ZT643_RECORD_VERSION);
        EXPECT_EQ(device_->data_size(), vqxc_device_model_find(m.type)->size);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        const zt643_data_t r = record();
        EXPECT_EQ(r.version, m.version);
        EXPECT_EQ(r.memory_size, 640);
        EXPECT_EQ(r.no_probe, 1); // "C4:1357": digit 3 bit 0
        // With no probe the probe block stays empty and the values are absent.
        EXPECT_EQ(r.probe_serial, 0);
        EXPECT_EQ(r.t_absent, 1);
        EXPECT_EQ(r.panel_time, int32_t(k_lp_now));
        EXPECT_EQ(r.read_progress, VQXS_PANEL_NO_PROGRESS);
        EXPECT_EQ(r.log_position, VQXS_PANEL_NO_POSITION);
        EXPECT_EQ(r.memory_use, VQXS_ZT643_NO_MEMORY_USE);

        // A probe fitted: its block and the values.
        emu_->with_panel([](letter_emu::emu_zt643 &p) { p.c4 = "C4:0000"; });
        ASSERT_EQ(poll(), 0);
        const zt643_data_t s = record();
        EXPECT_EQ(s.no_probe, 0);
        EXPECT_EQ(s.probe_version, 4);
        EXPECT_EQ(s.probe_serial, 1234);
        EXPECT_EQ(s.calibration_month, 11);
        EXPECT_EQ(s.calibration_year, 1998);
        EXPECT_EQ(s.t_absent, 0);
        EXPECT_EQ(s.t, m.t);
        EXPECT_EQ(s.rh, 455);
        EXPECT_EQ(s.dp_absent, 1); // "EDP": the dew point in error
        EXPECT_EQ(s.water_vapour, 1234);
        if (zt674()) { // "IR:24"
            EXPECT_EQ(s.compressor_mode, 1);
            EXPECT_EQ(s.dehumidify_on, 1);
            EXPECT_EQ(s.cool_on, 0);
        }
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_EQ(vqx_test::class_vars()["Komora/T"].first, m.t_published);
        EXPECT_TRUE(vqx_test::class_vars()["Komora/T"].second);
        EXPECT_EQ(vqx_test::class_vars()["Komora/RH"].first, 455);
        EXPECT_FALSE(vqx_test::class_vars()["Komora/DP"].second);

        // The panel answers nonsense: a communication error, the values invalid.
        emu_->spoil_next(letter_emu::spoil::unknown, 100);
        EXPECT_NE(poll(), 0);
        EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_FALSE(vqx_test::class_vars()["Komora/T"].second);
        finish();
    }
}

// The panel clock is set only with synchronisation on and when it is off by more than the
// tolerance.
TEST_F(LetterPanel, ClockKeptInStep) {
    start("ZT643");
    if (HasFatalFailure()) return;
    const struct {
        int8_t sync;
        int32_t offset_s;
        bool set;
    } cases[] = {{1, 0, false}, {1, 25, false}, {1, -100, true}, {0, 500, false}, {1, 500, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset_s);
        device_->auto_sync_clock = c.sync;
        emu_->with_panel([&](letter_emu::emu_zt643 &p) {
            lp_set_clock(p, uint32_t(int64_t(sys_time_now()) + c.offset_s));
        });
        clear_received();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(sent_with("BM") > 0, c.set);
        if (c.set) {
            EXPECT_EQ(record().panel_time, int32_t(sys_time_now()));
        }
        EXPECT_EQ(record().auto_clock, c.sync);
    }
}

// The automatic reading spreads the memory over two polls, shows its progress, stores the
// records once and, a minute later, only the records written since.
TEST_F(LetterPanel, AutomaticReadingOverPolls) {
    // ZT643: 400 samples fill pages 0-4 (of 8); ZT674: records on pages 2 and 6 of its range
    // 2-7.
    struct first_record {
        uint32_t time;
        int32_t t;
    };
    const uint32_t day = k_lp_now - (22 * 3600 + 13 * 60 + 20); // 2023-11-14 00:00 UTC
    for (const char *type : {"ZT643", "ZT674"}) {
        SCOPED_TRACE(type);
        vqx_test::logged_values().clear();
        start(type);
        if (HasFatalFailure()) return;
        emu_->with_panel([&](letter_emu::emu_zt643 &p) {
            if (zt674()) {
                p.write_pointer = 0x0800;
                const auto a = letter_emu::zt674_record(14, 11, 10, 0, 215, 455);
                const auto b = letter_emu::zt674_record(14, 11, 11, 0, -50, 600);
                std::copy(a.begin(), a.end(), p.image.begin() + 2 * 256);
                std::copy(b.begin(), b.end(), p.image.begin() + 6 * 256);
            } else {
                p.image = lp_zt643_image(400);
            }
        });
        device_->auto_log_read = 1;
        ASSERT_EQ(poll(), 0);
        zt643_data_t r = record();
        EXPECT_EQ(r.auto_read, 1);
        EXPECT_EQ(r.read_progress, zt674() ? 75 : 50);
        EXPECT_EQ(r.log_position, zt674() ? 6 : 4);
        EXPECT_TRUE(vqx_test::logged_values().empty());

        ASSERT_EQ(poll(), 0);
        r = record();
        EXPECT_EQ(r.read_progress, 100);
        EXPECT_EQ(r.log_position, VQXS_PANEL_NO_POSITION);
        EXPECT_GE(r.memory_use, 0);
        const size_t records = zt674() ? 2 : 400;
        ASSERT_EQ(vqx_test::logged_values().size(), 2 * records);
        const std::string table = std::string(device_->db_name) + "/T";
        EXPECT_EQ(vqx_test::logged_values()[0].table, table);
        EXPECT_EQ(vqx_test::logged_values()[0].time,
                  zt674() ? day + 10 * 3600 : day + 10 * 3600 + 60);
        EXPECT_EQ(vqx_test::logged_values()[0].value, zt674() ? 2150 : 2000);
        EXPECT_EQ(vqx_test::logged_values()[1].table, std::string(device_->db_name) + "/RH");
        EXPECT_EQ(vqx_test::logged_values()[1].value, zt674() ? 455 : 450);
        if (zt674()) {
            EXPECT_EQ(vqx_test::logged_values()[2].value, -500);
        }
        const uint32_t stored = device_->last_log_time;
        EXPECT_EQ(stored, vqx_test::logged_values().back().time);

        // Within the pause between sweeps nothing is read.
        clear_received();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(sent_with("GS"), 0u);
        EXPECT_EQ(record().read_progress, VQXS_PANEL_NO_PROGRESS);

        // A new record; the next sweep stores it alone.
        emu_->with_panel([&](letter_emu::emu_zt643 &p) {
            if (zt674()) {
                const auto c = letter_emu::zt674_record(14, 11, 12, 0, 100, 500);
                std::copy(c.begin(), c.end(), p.image.begin() + 6 * 256 + 8);
            } else {
                p.image = lp_zt643_image(401);
            }
        });
        sys_fake_clock_advance(61000);
        vqx_test::logged_values().clear();
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(vqx_test::logged_values().size(), 2u);
        EXPECT_GT(vqx_test::logged_values()[0].time, stored);

        // A restarted device that stored up to there reads nothing twice.
        const uint32_t last = device_->last_log_time;
        device_->close_driver();
        device_.reset();
        open_device();
        device_->auto_log_read = 1;
        device_->raise_last_log_time(last);
        vqx_test::logged_values().clear();
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(poll(), 0);
        EXPECT_TRUE(vqx_test::logged_values().empty());
        finish();
        sys_fake_clock_remove();
        sys_fake_clock_install(1000000, k_lp_now, 0);
    }
}

// Interval written, read back equal; clock set; erase; initialisation; the memory read into the
// data cache and as an image; the ZT674's control thresholds; refusals that send nothing.
TEST_F(LetterPanel, DeviceFunctions) {
    for (const char *type : {"ZT643", "ZT674"}) {
        SCOPED_TRACE(type);
        start(type);
        if (HasFatalFailure()) return;
        ASSERT_EQ(poll(), 0);
        std::vector<uint8_t> answer;

        zt643_interval_t interval{zt674() ? uint16_t(30) : uint16_t(15)};
        EXPECT_EQ(function(8, vqxs_zt643_interval_serialize, &interval, k_lp_configurer), 0);
        EXPECT_EQ(function<zt643_interval_t>(7, nullptr, nullptr, k_lp_reader, &answer), 0);
        EXPECT_EQ(answer, (std::vector<uint8_t>{uint8_t(interval.minutes), 0}));

        zt645_clock_t clock{k_lp_now + 3600}; // 23:13 UTC
        clear_received();
        EXPECT_EQ(function(6, vqxs_zt645_clock_serialize, &clock, k_lp_configurer), 0);
        EXPECT_EQ(received(), (std::vector<std::string>{"BM13", "BH23", "BY14", "BO11", "DC"}));

        // Into the data cache: the records after the last stored one, no answer; as an image:
        // the records' database file, an empty memory an empty answer.
        emu_->with_panel([&](letter_emu::emu_zt643 &p) {
            if (zt674()) {
                const auto a = letter_emu::zt674_record(14, 11, 10, 0, 215, 455);
                std::copy(a.begin(), a.end(), p.image.begin() + 2 * 256);
            } else {
                p.image = lp_zt643_image(3);
            }
        });
        vqx_test::logged_values().clear();
        device_->auto_log_read = 1; // the ZT643 reads into the cache with its reading on
        zt643_memory_read_t read{1, 0, 0, 0, 0xDEADBEEF};
        EXPECT_EQ(function(5, memory_codec(), &read, k_lp_reader, &answer), 0);
        EXPECT_TRUE(answer.empty());
        EXPECT_EQ(vqx_test::logged_values().size(), zt674() ? 2u : 6u);

        EXPECT_EQ(function<zt643_memory_read_t>(9, nullptr, nullptr, k_lp_configurer), 0);
        EXPECT_EQ(sent_with("GC"), 1u);
        EXPECT_EQ(function<zt643_memory_read_t>(10, nullptr, nullptr, k_lp_configurer), 0);

        device_->auto_log_read = 0; // the ZT643 answers the image with its reading off
        zt643_memory_read_t direct{1, 1, 0, 0, 0};
        EXPECT_EQ(function(5, memory_codec(), &direct, k_lp_reader, &answer), 0);
        EXPECT_TRUE(answer.empty()); // erased

        if (zt674()) {
            zt674_control_t control{2, {100, 140, 200, 120, 10, 20, 180}, {400, 300, 700, 800}};
            EXPECT_EQ(function(12, vqxs_zt674_control_serialize, &control, k_lp_configurer), 0);
            emu_->with_panel([&](letter_emu::emu_zt643 &p) {
                ASSERT_EQ(p.written_block.size(), 32u);
                EXPECT_EQ(p.written_block[31], 2); // the mode at block byte n - 1
                EXPECT_EQ(p.written_block[4], 0);
                EXPECT_EQ(p.written_block[5], 100);
            });
            std::vector<uint8_t> expected;
            {
                pbuf_t pb;
                pbuf_init(&pb);
                ASSERT_EQ(vqxs_zt674_control_serialize(&pb, PBUF_MODE_ENCODE, &control, 1, nullptr), 0);
                expected.assign(pb.data, pb.data + pb.length);
                pbuf_free(&pb);
            }
            EXPECT_EQ(expected.size(), 24u);
            EXPECT_EQ(function<zt674_control_t>(11, nullptr, nullptr, k_lp_reader, &answer), 0);
            EXPECT_EQ(answer, expected);
        }

        // Refused before anything is sent.
        clear_received();
        const struct {
            const char *what;
            zt643_memory_read_t read;
            int cut;
        } refusals[] = {
            {"position past the memory", {1, 0, 8, 0, 0}, 0},
            {"mode other than 1", {2, 0, 0, 0, 0}, 0},
            {"a record one byte short", {1, 0, 0, 0, 0}, 1},
            {"the 0 field not 0", {1, 0, 0, 1, 0}, 0},
        };
        for (const auto &c : refusals) {
            SCOPED_TRACE(c.what);
            zt643_memory_read_t in = c.read;
            EXPECT_NE(function(5, memory_codec(), &in, k_lp_reader, nullptr, uint32_t(c.cut)), 0);
        }
        if (zt674()) {
            zt643_memory_read_t bad_direct{1, 2, 0, 0, 0};
            EXPECT_NE(function(5, memory_codec(), &bad_direct, k_lp_reader), 0);
            const zt674_control_t good{0, {100, 140, 200, 120, 10, 20, 180}, {400, 300, 700, 800}};
            const struct {
                const char *what;
                int index; // temperature index, 7 + n humidity n, -1 the mode
                int value;
            } controls[] = {{"mode 3", -1, 3},          {"heater on at 85.0", 0, 850},
                            {"cooler off at -40.0", 3, -400}, {"hysteresis above the valve's", 4, 30},
                            {"stabilised 85.1", 6, 851}, {"humidity 0", 7, 0},
                            {"humidity 100.0", 10, 1000}};
            for (const auto &c : controls) {
                SCOPED_TRACE(c.what);
                zt674_control_t in = good;
                if (c.index < 0) in.mode = uint8_t(c.value);
                else if (c.index < 7) in.temperature[c.index] = int16_t(c.value);
                else in.humidity[c.index - 7] = uint16_t(c.value);
                EXPECT_NE(function(12, vqxs_zt674_control_serialize, &in, k_lp_configurer), 0);
            }
            zt674_control_t in = good;
            EXPECT_NE(function(12, vqxs_zt674_control_serialize, &in, k_lp_reader), 0);
        }
        zt643_interval_t long_interval{zt674() ? uint16_t(2400) : uint16_t(2000)};
        EXPECT_NE(function(8, vqxs_zt643_interval_serialize, &long_interval, k_lp_configurer), 0);
        zt645_clock_t early{946684799};
        EXPECT_NE(function(6, vqxs_zt645_clock_serialize, &early, k_lp_configurer), 0);
        EXPECT_NE(function(6, vqxs_zt645_clock_serialize, &clock, k_lp_reader), 0);
        EXPECT_NE(function(8, vqxs_zt643_interval_serialize, &interval, k_lp_reader), 0);
        EXPECT_NE(function<zt643_memory_read_t>(9, nullptr, nullptr, k_lp_reader), 0);
        EXPECT_NE(function<zt643_memory_read_t>(10, nullptr, nullptr, k_lp_reader), 0);
        EXPECT_TRUE(received().empty());
        finish();
    }
}

} // namespace
