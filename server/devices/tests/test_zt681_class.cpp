// The ZT681 data concentrator class against the concentrator emulator on a pty pair: the
// poll's record as clients decode it with the shared codec (channel flags from the inputs'
// status numbers), the published values by input type, the clock, erase and alarm-output
// functions with their refusals, and the alarm outputs' relay order on the alarm output.
#include "devices/db_cache.h"
#include "devices/zt681.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/vqxs.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "devices/relay_order.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt681_record.h"
#include "support_class_calls.h"
#include "support_serial_class.h"
#include "zt681_emu.h"

namespace {

class Zt681Class : public vqx_test::serial_class_test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start_engine());
        emu_.with_recorder([](zt681_emu::emu_recorder &r) {
            r.input_count = 4;
            r.inputs[1].letter = 'W';
            r.inputs[1].value = 10132; // 1013.2 hPa: bits 5 and 3 clear
            r.inputs[2].status = 0x88; // temperature error
            r.inputs[3].status = 0x03; // bits 1 and 0: not valid, both flags
            for (unsigned i = 4; i < 16; ++i)
                r.inputs[i].status = 0x00; // nothing there
        });
        ASSERT_NO_FATAL_FAILURE(open_line(emu_));
        ASSERT_NO_FATAL_FAILURE(open_device("ZT681", 5, "Koncentrator"));
    }
    void TearDown() override {
        close_device();
        emu_.stop();
        stop_engine();
    }
    zt681_data_t record() { return model_record<zt681_data_t>("ZT681"); }
    int function(int32_t code, vqxc_record_codec_t codec, zt681_value_t *in, uint8_t rights) {
        return vqx_test::run_function(*device_, code, codec, in, rights);
    }
    size_t received() {
        size_t n = 0;
        emu_.with_recorder([&](zt681_emu::emu_recorder &r) { n = r.received.size(); });
        return n;
    }

    zt681_emu::emu_server emu_;
};

TEST_F(Zt681Class, PollShowsTheChannelsAndPublishesThemByType) {
    EXPECT_EQ(device_->data_version, VQXS_ZT681_RECORD_VERSION);
    EXPECT_EQ(device_->data_size(), uint32_t(VQXS_ZT681_DATA_SIZE));
    ASSERT_EQ(poll(), 0);
    const zt681_data_t r = record();
    EXPECT_EQ(r.input_count, 4);
    EXPECT_EQ(r.fw_major, 1);
    EXPECT_EQ(r.fw_minor, 21);
    EXPECT_EQ(r.read_count, VQXS_ZT681_NO_READ);
    EXPECT_EQ(r.configured[3], 1);
    EXPECT_EQ(r.configured[4], 0);
    const struct {
        int input;
        uint8_t type, present, t_error, short_circuit, missing, hpa, one_decimal;
        int16_t t, pressure;
        uint16_t rh;
    } channels[] = {
        {0, 3, 1, 0, 0, 0, 1, 1, 213, 0, 455}, {1, 1, 1, 0, 0, 0, 1, 1, 0, 10132, 0},
        {2, 3, 1, 1, 0, 0, 0, 1, 213, 0, 455}, {3, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : channels) {
        SCOPED_TRACE(c.input);
        const zt681_channel_t &ch = r.channel[c.input];
        EXPECT_EQ(ch.input, c.input);
        EXPECT_EQ(ch.type, c.type);
        EXPECT_EQ(ch.present, c.present);
        EXPECT_EQ(ch.t_error, c.t_error);
        EXPECT_EQ(ch.short_circuit, c.short_circuit);
        EXPECT_EQ(ch.missing, c.missing);
        if (c.present) {
            EXPECT_EQ(ch.pressure_hpa, c.hpa);
            EXPECT_EQ(ch.pressure_one_decimal, c.one_decimal);
            EXPECT_EQ(ch.serial, 100 + c.input);
        }
        EXPECT_EQ(ch.t, c.t);
        EXPECT_EQ(ch.pressure, c.pressure);
        EXPECT_EQ(ch.rh, c.rh);
    }
    EXPECT_NE(r.channel[0].dew_point, 0); // derived by the driver for a valid RH and T reading
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(vqx_test::class_vars()["Koncentrator/T1"], std::make_pair(213, true));
    EXPECT_EQ(vqx_test::class_vars()["Koncentrator/RH1"], std::make_pair(455, true));
    EXPECT_EQ(vqx_test::class_vars()["Koncentrator/P2"], std::make_pair(10132, true));
    EXPECT_EQ(vqx_test::class_vars().count("Koncentrator/T2"), 0u);
    EXPECT_FALSE(vqx_test::class_vars()["Koncentrator/T3"].second); // its temperature error
    EXPECT_EQ(vqx_test::class_vars().count("Koncentrator/T4"), 0u);
}

TEST_F(Zt681Class, ClockEraseAndAlarmOutput) {
    ASSERT_EQ(poll(), 0);
    zt681_value_t clock{1700003600};
    ASSERT_EQ(function(3, vqxs_zt681_clock_serialize, &clock, VQXS_RIGHT_CONFIGURE), 0);
    std::array<unsigned, 5> stored{};
    emu_.with_recorder([&](zt681_emu::emu_recorder &r) { stored = r.clock; });
    EXPECT_EQ(stored[0], 2023u);
    EXPECT_EQ(stored[1], 11u);
    EXPECT_EQ(stored[2], 14u);
    ASSERT_EQ(function(5, nullptr, nullptr, VQXS_RIGHT_CONFIGURE), 0);
    zt681_value_t ack{2};
    ASSERT_EQ(function(25, vqxs_zt681_ack_serialize, &ack, VQXS_RIGHT_OPERATE), 0);
    unsigned state = 1;
    emu_.with_recorder([&](zt681_emu::emu_recorder &r) { state = r.alarm_state; });
    EXPECT_EQ(state, 2u);

    // Refused before anything is sent: an alarm-output state other than 2 or 0, a reader's
    // clock or erase.
    const size_t before = received();
    zt681_value_t bad{1};
    EXPECT_NE(function(25, vqxs_zt681_ack_serialize, &bad, VQXS_RIGHT_OPERATE), 0);
    EXPECT_NE(function(3, vqxs_zt681_clock_serialize, &clock, VQXS_RIGHT_READ), 0);
    EXPECT_NE(function(5, nullptr, nullptr, VQXS_RIGHT_OPERATE), 0);
    EXPECT_EQ(received(), before);
}

// The alarm outputs' relay order "relay" switches the alarm output (state 1 on, 0 off); another
// keyword is refused before anything is sent.
TEST_F(Zt681Class, RelayOrderSwitchesTheAlarmOutput) {
    ASSERT_EQ(poll(), 0);
    auto order = [&](const char *keyword, uint8_t on) {
        return vqx_test::relay_order(*device_, keyword, on);
    };
    auto state = [&] {
        unsigned s = 9;
        emu_.with_recorder([&](zt681_emu::emu_recorder &r) { s = r.alarm_state; });
        return s;
    };
    ASSERT_EQ(order("relay", 0), 0);
    EXPECT_EQ(state(), 0u);
    ASSERT_EQ(order("relay", 1), 0);
    EXPECT_EQ(state(), 1u);
    const size_t before = received();
    EXPECT_EQ(order("r1a", 0), VQXS_E_VQXC_DATA);
    EXPECT_EQ(order("buzzer", 0), VQXS_E_VQXC_DATA);
    EXPECT_EQ(received(), before);
    EXPECT_EQ(state(), 1u);
}

std::vector<std::tuple<int32_t, int32_t, int32_t>> g_zt681_events;
int zt681_event_sink(vqxs_device_t *, int32_t event, int32_t param, int32_t state) {
    if (event > 0) g_zt681_events.emplace_back(event, param, state); // the class's own events
    return 0;
}

// Events from the channels' alarm flags and missing sensors: none at the first good poll, then
// on each change.
TEST_F(Zt681Class, ChannelAlarmsRaiseEventsOnChanges) {
    g_zt681_events.clear();
    vqxs_device_set_event_sink(zt681_event_sink);
    emu_.with_recorder([](zt681_emu::emu_recorder &r) { r.inputs[0].status = 0xC0; });
    ASSERT_EQ(poll(), 0); // input 1 in alarm, input 4 configured without its sensor: taken in
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(g_zt681_events.empty());
    emu_.with_recorder([](zt681_emu::emu_recorder &r) {
        r.inputs[0].status = 0x80;
        r.inputs[2].status = 0xC0;
        r.inputs[3].status = 0x80;
    });
    ASSERT_EQ(poll(), 0);
    using ev = std::tuple<int32_t, int32_t, int32_t>;
    EXPECT_EQ(g_zt681_events, (std::vector<ev>{ev{1, 0, 0}, ev{3, 0, 1}, ev{20, 0, 0}}));
    vqxs_device_set_event_sink(nullptr);
}

// Functions 1002 and 1003: the recording mode read, written and read back equal; a record with
// an input, mode, period or memory-full mode out of range, and a reader's write, refused with
// nothing sent.
TEST_F(Zt681Class, RecordingModeWrittenAndReadBack) {
    ASSERT_EQ(poll(), 0);
    auto read = [&](zt681_log_mode_t *out) {
        return vqx_test::read_function(*device_, 1002, nullptr, nullptr, VQXS_RIGHT_READ,
                                       vqxs_zt681_log_mode_serialize, out, 34);
    };
    zt681_log_mode_t shown{};
    ASSERT_EQ(read(&shown), 0);
    EXPECT_EQ(shown.input[15], 15);
    EXPECT_EQ(shown.mode[15], 0); // 'S'
    EXPECT_EQ(shown.period, 10);
    EXPECT_EQ(shown.full_mode, 0);

    zt681_log_mode_t written{};
    for (uint8_t i = 0; i < 16; ++i) {
        written.input[i] = i;
        written.mode[i] = i % 3;
    }
    written.period = 15;
    written.full_mode = 1;
    auto write = [&](const zt681_log_mode_t &r, uint8_t rights) {
        zt681_log_mode_t copy = r;
        return vqx_test::run_function(*device_, 1003, vqxs_zt681_log_mode_serialize, &copy,
                                      rights);
    };
    ASSERT_EQ(write(written, VQXS_RIGHT_CONFIGURE), 0);
    emu_.with_recorder([](zt681_emu::emu_recorder &r) {
        EXPECT_EQ(std::string(r.modes.begin(), r.modes.begin() + 4), "SRAS");
        EXPECT_EQ(r.period, 15u);
        EXPECT_EQ(r.record_flag, 1u);
    });
    zt681_log_mode_t back{};
    ASSERT_EQ(read(&back), 0);
    EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);

    const struct {
        const char *what;
        void (*spoil)(zt681_log_mode_t *);
    } bad[] = {
        {"input 17", [](zt681_log_mode_t *r) { r->input[3] = 16; }},
        {"mode 3", [](zt681_log_mode_t *r) { r->mode[0] = 3; }},
        {"period 0", [](zt681_log_mode_t *r) { r->period = 0; }},
        {"period 121", [](zt681_log_mode_t *r) { r->period = 121; }},
        {"memory-full mode 2", [](zt681_log_mode_t *r) { r->full_mode = 2; }},
    };
    const size_t before = received();
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        zt681_log_mode_t r = written;
        b.spoil(&r);
        EXPECT_NE(write(r, VQXS_RIGHT_CONFIGURE), 0);
    }
    EXPECT_NE(write(written, VQXS_RIGHT_READ), 0);
    EXPECT_EQ(received(), before);
}

} // namespace

namespace {

// A memory block of 14.11.2023 at 10:mm whose input 1 holds humidity 45.5 % and the temperature
// t (tenths), the other inputs empty.
std::array<uint8_t, 135> zt681_block(unsigned minute, int t) {
    return zt681_emu::rh_t_block(2023, 11, 14, 10, minute, 455, t);
}

class Zt681Memory : public Zt681Class {
  protected:
    void SetUp() override {
        Zt681Class::SetUp();
        vqx_test::class_logged().clear();
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0), 0);
        vqxs_device_set_data_writer(vqx_test::class_data_write);
        // Records 0 to 19 of 10:00 to 10:19, the write position after them; no input kinds
        // reported, so the records' entries are humidity and temperature.
        emu_.with_recorder([](zt681_emu::emu_recorder &r) {
            r.bracket = "1;0";
            for (unsigned i = 0; i < 20; ++i)
                r.memory[i] = zt681_block(i, 200 + int(i));
            r.position = 21;
        });
    }
    void TearDown() override {
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        Zt681Class::TearDown();
    }
    std::vector<vqx_test::class_logged_value> logged(const std::string &series) {
        return vqx_test::class_logged(*device_, series);
    }
};

// The automatic reading walks the memory back over two polls (16 records a poll), its count in
// the record, then stores the records oldest first; a minute later only the new one.
TEST_F(Zt681Memory, AutomaticReadingOverPolls) {
    device_->auto_log_read = 1;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(record().read_count, 16);
    EXPECT_TRUE(vqx_test::class_logged().empty());
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(record().read_count, VQXS_ZT681_NO_READ);
    const auto t = logged("T1");
    ASSERT_EQ(t.size(), 20u);
    EXPECT_EQ(t.front().value, 200);
    EXPECT_EQ(t.back().value, 219);
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_EQ(t[i].time, t[i - 1].time + 60);
    EXPECT_EQ(logged("RH1").size(), 20u);
    EXPECT_EQ(logged("RH1").front().value, 455);
    EXPECT_EQ(device_->last_log_time, t.back().time);

    // Within the pause nothing is read; after it the new record alone.
    size_t before = 0;
    emu_.with_recorder([&](zt681_emu::emu_recorder &r) { before = size_t(r.count['U']); });
    ASSERT_EQ(poll(), 0);
    emu_.with_recorder([&](zt681_emu::emu_recorder &r) {
        EXPECT_EQ(size_t(r.count['U']), before);
        r.memory[20] = zt681_block(20, -15);
        r.position = 22;
    });
    sys_fake_clock_advance(61000);
    vqx_test::class_logged().clear();
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(logged("T1").size(), 1u);
    EXPECT_EQ(logged("T1")[0].value, -15);
}

// Function 1004 stores what is not stored yet and answers nothing; 1005 answers nothing for an
// erased memory; a reader may not erase.
TEST_F(Zt681Memory, MemoryReadFunctions) {
    ASSERT_EQ(poll(), 0);
    std::vector<uint8_t> answer;
    ASSERT_EQ(vqx_test::run_function(*device_, 1004, nullptr, nullptr, VQXS_RIGHT_READ, &answer), 0);
    EXPECT_TRUE(answer.empty());
    EXPECT_EQ(logged("T1").size(), 20u);
    vqx_test::class_logged().clear();
    ASSERT_EQ(vqx_test::run_function(*device_, 1004, nullptr, nullptr, VQXS_RIGHT_READ, &answer), 0);
    EXPECT_TRUE(vqx_test::class_logged().empty());
    EXPECT_NE(vqx_test::run_function(*device_, 5, nullptr, nullptr, VQXS_RIGHT_READ), 0);
    emu_.with_recorder([](zt681_emu::emu_recorder &r) {
        for (auto &b : r.memory)
            b = {};
    });
    ASSERT_EQ(vqx_test::run_function(*device_, 1005, nullptr, nullptr, VQXS_RIGHT_READ, &answer), 0);
    EXPECT_TRUE(answer.empty());
}

} // namespace
