// The ZT645 and ZT647 panel recorder classes against the panel emulator on a pty pair: the
// poll's record as clients decode it with the shared codec, the published values, the clock
// kept in step, the automatic logging-memory reading over several polls, and the device
// functions read, written and read back, with the refusals that send nothing.
#include "devices/zt645.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/panel_records.h"
#include "support_class_calls.h"
#include "support_recorder_class.h"
#include "support_serial_class.h"

namespace {

constexpr uint32_t k_panel_now = 1700000000;
constexpr uint32_t k_panel_epoch = 946684800;

class PanelRecorder : public vqx_test::recorder_class_test<ahex_emu::emu_server> {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_recorder_engine(k_panel_now)); }
    void TearDown() override {
        finish();
        stop_recorder_engine();
    }
    void start(const char *type) {
        type_ = type;
        emu_ = std::make_unique<ahex_emu::emu_server>();
        emu_->with_panel([&](ahex_emu::emu_panel &p) {
            p.model = std::strcmp(type, "ZT647") == 0     ? "0647"
                      : std::strcmp(type, "ZT643v3") == 0 ? "0643"
                                                          : "0645";
            p.clock = k_panel_now - k_panel_epoch;
            p.pages.assign(8, std::vector<uint8_t>(256, 0xFF));
            std::memcpy(p.name, "Hala 3", 6);
            // The ZT643v3 measures on its first interface: T1 and RH there.
            if (p.model == "0643") p.status1 = "00:0000:05:0102:00021";
        });
        ASSERT_NO_FATAL_FAILURE(open_line(*emu_));
        open_device();
    }
    void open_device() { serial_class_test::open_device(type_, 2, "Panel"); }
    // The snapshot decoded with the model table's codec; the bytes re-encoded must be equal.
    zt645_data_t record() { return round_trip_record<zt645_data_t>(type_); }
    // A record's bytes as its codec writes them.
    template <class T> static std::vector<uint8_t> record_bytes(vqxs_record_serializer_t codec, T *r) {
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, r, 1, nullptr), 0);
        std::vector<uint8_t> out(pb.data, pb.data + pb.length);
        pbuf_free(&pb);
        return out;
    }

    const char *type_ = "ZT645";
};

constexpr uint8_t k_panel_reader = VQXS_RIGHT_READ;
constexpr uint8_t k_panel_configurer = VQXS_RIGHT_CONFIGURE;

TEST_F(PanelRecorder, PollShowsTheRecordAndPublishesTheValues) {
    for (const char *type : {"ZT645", "ZT647", "ZT643v3"}) {
        SCOPED_TRACE(type);
        const bool v3 = std::strcmp(type, "ZT643v3") == 0; // one interface, no pressure
        vqx_test::class_vars().clear();
        start(type);
        if (HasFatalFailure()) return;
        EXPECT_EQ(device_->data_version, VQXS_PANEL_RECORD_VERSION);
        EXPECT_EQ(device_->data_size(), vqxc_device_model_find(type)->size);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        const zt645_data_t r = record();
        EXPECT_EQ(r.version, 208u);
        EXPECT_EQ(r.serial, 0x1234);
        EXPECT_STREQ(r.modem_name, std::strcmp(type, "ZT647") == 0 ? "Hala 3" : "");
        EXPECT_EQ(r.probe_absent_1, 0);
        if (!v3) { // the ZT643v3's record has no second probe and no pressure
            EXPECT_EQ(r.probe_absent_2, 0);
            EXPECT_EQ(r.pressure_absent, 0);
        }
        EXPECT_EQ(r.t1_present, 1);
        EXPECT_EQ(r.panel_time, int32_t(k_panel_now));
        EXPECT_EQ(r.read_progress, VQXS_PANEL_NO_PROGRESS);
        EXPECT_EQ(r.log_position, VQXS_PANEL_NO_POSITION);
        EXPECT_EQ(r.auto_read, 0);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_EQ(vqx_test::class_vars()["Panel/T1"].first, r.t1);
        EXPECT_TRUE(vqx_test::class_vars()["Panel/T1"].second);
        EXPECT_EQ(vqx_test::class_vars()["Panel/P"].first, int32_t(r.pressure));
        EXPECT_EQ(vqx_test::class_vars()["Panel/P"].second, !v3);
        EXPECT_EQ(vqx_test::class_vars()["Panel/RH"].second, r.rh_present != 0);

        // The panel goes silent: a communication error, the values invalid.
        emu_->spoil_next(ahex_emu::spoil::bad_lrc, 100);
        EXPECT_NE(poll(), 0);
        EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_FALSE(vqx_test::class_vars()["Panel/T1"].second);
        finish();
    }
}

// The panel clock is set only with synchronisation on and when it is off by more than the
// tolerance.
TEST_F(PanelRecorder, ClockKeptInStep) {
    start("ZT645");
    if (HasFatalFailure()) return;
    const struct {
        int8_t sync;
        int32_t offset_s;
        bool set;
    } cases[] = {{1, 0, false}, {1, 25, false}, {1, -100, true}, {0, 500, false}, {1, 500, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset_s);
        device_->auto_sync_clock = c.sync;
        emu_->with_panel([&](ahex_emu::emu_panel &p) {
            p.clock = uint32_t(int64_t(sys_time_now()) - k_panel_epoch + c.offset_s);
        });
        clear_received();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(sent_with("0310") > 0, c.set);
        uint32_t clock = 0;
        emu_->with_panel([&](ahex_emu::emu_panel &p) { clock = p.clock; });
        if (c.set) {
            EXPECT_EQ(clock + k_panel_epoch, sys_time_now());
            EXPECT_EQ(record().panel_time, int32_t(sys_time_now()));
        }
        EXPECT_EQ(record().auto_clock, c.sync);
    }
}

// The automatic reading spreads the memory's eight pages over two polls, shows its progress,
// stores the records once and, a minute later, only the records written since.
TEST_F(PanelRecorder, AutomaticReadingOverPolls) {
    for (const char *type : {"ZT645", "ZT643v3"}) {
        SCOPED_TRACE(type);
        vqx_test::logged_values().clear();
        start(type);
        if (HasFatalFailure()) return;
        emu_->with_panel([&](ahex_emu::emu_panel &p) {
            p.pages[0] = ahex_emu::log_page(3600, 10, {215, -50});
            p.pages[5] = ahex_emu::log_page(7200, 10, {100});
        });
        device_->auto_log_read = 1;
        ASSERT_EQ(poll(), 0);
        zt645_data_t r = record();
        EXPECT_EQ(r.auto_read, 1);
        EXPECT_EQ(r.read_progress, 50);
        EXPECT_EQ(r.log_position, 4);
        EXPECT_TRUE(vqx_test::logged_values().empty());

        ASSERT_EQ(poll(), 0);
        r = record();
        EXPECT_EQ(r.read_progress, 100);
        EXPECT_EQ(r.log_position, VQXS_PANEL_NO_POSITION);
        ASSERT_EQ(vqx_test::logged_values().size(), 3u);
        const std::string table = std::string(device_->db_name) + "/T1";
        EXPECT_EQ(vqx_test::logged_values()[0].table, table);
        EXPECT_EQ(vqx_test::logged_values()[0].time, k_panel_epoch + 3600);
        EXPECT_EQ(vqx_test::logged_values()[0].value, 2150);
        EXPECT_EQ(vqx_test::logged_values()[1].value, -500);
        EXPECT_EQ(vqx_test::logged_values()[2].time, k_panel_epoch + 7200);
        EXPECT_EQ(device_->last_log_time, k_panel_epoch + 7200);

        // Within the pause between sweeps nothing is read.
        clear_received();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(sent_with("0410"), 0u);
        EXPECT_EQ(record().read_progress, VQXS_PANEL_NO_PROGRESS);

        // A new record; the next sweep stores it alone.
        emu_->with_panel([&](ahex_emu::emu_panel &p) {
            p.pages[5] = ahex_emu::log_page(7200, 10, {100, 120});
        });
        sys_fake_clock_advance(61000);
        vqx_test::logged_values().clear();
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(vqx_test::logged_values().size(), 1u);
        EXPECT_EQ(vqx_test::logged_values()[0].time, k_panel_epoch + 7800);
        EXPECT_EQ(vqx_test::logged_values()[0].value, 1200);

        // A restarted device that stored up to there reads nothing twice.
        const uint32_t stored = device_->last_log_time;
        device_->close_driver();
        device_.reset();
        open_device();
        device_->auto_log_read = 1;
        device_->raise_last_log_time(stored);
        vqx_test::logged_values().clear();
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(poll(), 0);
        EXPECT_TRUE(vqx_test::logged_values().empty());
        finish();
        sys_fake_clock_remove();
        sys_fake_clock_install(1000000, k_panel_now, 0);
    }
}

// Settings written, read back equal; clock set and read; erase; the memory read into the data
// cache; refusals (ranges, record length, rights) that send nothing.
TEST_F(PanelRecorder, DeviceFunctions) {
    const struct {
        const char *type;
        int32_t memory, clock, log_get, log_set, erase;
        vqxs_record_serializer_t log_codec;
        std::vector<uint8_t> log_bytes; // {8 pages, 15 min, flags 1} as the model's record
        bool pressure;
    } models[] = {
        {"ZT645", 8, 9, 10, 11, 14, vqxs_zt645_log_settings_serialize, {15, 0, 1, 0, 8, 0}, true},
        {"ZT647", 8, 9, 10, 11, 14, vqxs_zt645_log_settings_serialize, {15, 0, 1, 0, 8, 0}, true},
        {"ZT643v3",
         5,
         6,
         7,
         8,
         11,
         vqxs_zt643v3_log_settings_serialize,
         {8, 0, 15, 0, 1, 0},
         false},
    };
    for (const auto &m : models) {
        const char *type = m.type;
        SCOPED_TRACE(type);
        start(type);
        if (HasFatalFailure()) return;
        ASSERT_EQ(poll(), 0);

        zt645_log_settings_t log{8, 15, 0x0001};
        EXPECT_EQ(function(m.log_set, m.log_codec, &log, k_panel_configurer), 0);
        std::vector<uint8_t> answer;
        EXPECT_EQ(
            function<zt645_log_settings_t>(m.log_get, nullptr, nullptr, k_panel_reader, &answer),
            0);
        EXPECT_EQ(answer, m.log_bytes);

        if (m.pressure) {
            zt645_pressure_t pressure{1000};
            EXPECT_EQ(function(18, vqxs_zt645_pressure_serialize, &pressure, k_panel_configurer),
                      0);
            EXPECT_EQ(function<zt645_pressure_t>(17, nullptr, nullptr, k_panel_reader, &answer), 0);
            EXPECT_EQ(answer, (std::vector<uint8_t>{0xE8, 0x03}));
        }

        zt645_clock_t clock{k_panel_now + 3600};
        EXPECT_EQ(function(m.clock, vqxs_zt645_clock_serialize, &clock, k_panel_configurer), 0);
        uint32_t panel_clock = 0;
        emu_->with_panel([&](ahex_emu::emu_panel &p) { panel_clock = p.clock; });
        EXPECT_EQ(panel_clock + k_panel_epoch, k_panel_now + 3600);

        // Into the data cache: the records after the last stored one, no answer.
        emu_->with_panel([&](ahex_emu::emu_panel &p) {
            p.pages[0] = ahex_emu::log_page(3600, 10, {215, -50});
        });
        vqx_test::logged_values().clear();
        zt645_memory_read_t read{1, 0, 0, 0};
        EXPECT_EQ(
            function(m.memory, vqxs_zt645_memory_read_serialize, &read, k_panel_reader, &answer),
            0);
        EXPECT_TRUE(answer.empty());
        EXPECT_EQ(vqx_test::logged_values().size(), 2u);

        EXPECT_EQ(function<zt645_memory_read_t>(m.erase, nullptr, nullptr, k_panel_configurer), 0);
        int cleared = 0;
        emu_->with_panel([&](ahex_emu::emu_panel &p) { cleared = p.cleared; });
        EXPECT_EQ(cleared, 1);

        // Refused before anything is sent.
        clear_received();
        const struct {
            const char *what;
            int32_t code;
            zt645_memory_read_t read;
            uint8_t rights;
            int cut;
        } refusals[] = {
            {"position past the memory", m.memory, {1, 1, 8, 0}, k_panel_reader, 0},
            {"mode other than 1", m.memory, {2, 1, 0, 0}, k_panel_reader, 0},
            {"direct byte other than 0/1", m.memory, {1, 2, 0, 0}, k_panel_reader, 0},
            {"a record one byte short", m.memory, {1, 1, 0, 0}, k_panel_reader, 1},
        };
        for (const auto &c : refusals) {
            SCOPED_TRACE(c.what);
            zt645_memory_read_t in = c.read;
            EXPECT_NE(function(c.code, vqxs_zt645_memory_read_serialize, &in, c.rights, nullptr,
                               uint32_t(c.cut)),
                      0);
        }
        zt645_clock_t early{k_panel_epoch - 1};
        EXPECT_NE(function(m.clock, vqxs_zt645_clock_serialize, &early, k_panel_configurer), 0);
        EXPECT_NE(function(m.clock, vqxs_zt645_clock_serialize, &clock, k_panel_reader), 0);
        EXPECT_NE(function(m.log_set, m.log_codec, &log, k_panel_reader), 0);
        EXPECT_NE(function<zt645_memory_read_t>(m.erase, nullptr, nullptr, k_panel_reader), 0);
        EXPECT_TRUE(received().empty());
        finish();
    }
}

// The settings bytes, the display and the history of the ZT645 and ZT647 written, read back
// and held by the panel; the PIN and the PAP texts written only; values out of range, a PIN above 9999, a PAP text not ending
// inside its field and a reader's write refused with nothing sent.
TEST_F(PanelRecorder, SettingsBytesAndModemSecrets) {
    const struct {
        const char *type;
        int32_t off_get, off_set, pin, pap;
        int32_t byte_get, byte_set; // ZT645 external-device option, ZT647 battery
        uint8_t byte_value, byte_bad;
        int32_t option_get; // the option byte (0: modem on) as the modem check reads it
        int32_t history_get, history_set;
    } models[] = {
        {"ZT645", 29, 30, 25, 26, 31, 32, 1, 3, 31, 33, 34},
        {"ZT647", 33, 34, 29, 30, 25, 26, 7, 0, 35, 37, 38},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(m.type);
        start(m.type);
        if (HasFatalFailure()) return;
        ASSERT_EQ(poll(), 0);
        std::vector<uint8_t> answer;

        zt645_byte_t off{30};
        EXPECT_EQ(function(m.off_set, vqxs_zt645_byte_serialize, &off, k_panel_configurer), 0);
        EXPECT_EQ(function<zt645_byte_t>(m.off_get, nullptr, nullptr, k_panel_reader, &answer), 0);
        EXPECT_EQ(answer, std::vector<uint8_t>{30});

        zt645_byte_t value{m.byte_value};
        EXPECT_EQ(function(m.byte_set, vqxs_zt645_byte_serialize, &value, k_panel_configurer), 0);
        EXPECT_EQ(function<zt645_byte_t>(m.byte_get, nullptr, nullptr, k_panel_reader, &answer), 0);
        EXPECT_EQ(answer, std::vector<uint8_t>{m.byte_value});
        EXPECT_EQ(function<zt645_byte_t>(m.option_get, nullptr, nullptr, k_panel_reader, &answer),
                  0);
        ASSERT_EQ(answer.size(), 1u);

        // The display and the history, each a table of records written and read back.
        for (const zt645_display_t &d : {zt645_display_t{1, 2, 0, 3}, zt645_display_t{0, 0, 1, 1}}) {
            zt645_display_t in = d;
            EXPECT_EQ(function(16, vqxs_zt645_display_serialize, &in, k_panel_configurer), 0);
            EXPECT_EQ(function<zt645_display_t>(15, nullptr, nullptr, k_panel_reader, &answer), 0);
            EXPECT_EQ(answer, (std::vector<uint8_t>{d.pressure_hpa, d.temp_resolution,
                                                    d.field3_mode, d.field4_mode}));
        }
        for (const zt645_history_t &h :
             {zt645_history_t{1, 0, 1, 0, 1}, zt645_history_t{0, 1, 0, 1, 0}}) {
            zt645_history_t in = h;
            EXPECT_EQ(function(m.history_set, vqxs_zt645_history_serialize, &in,
                               k_panel_configurer),
                      0);
            EXPECT_EQ(function<zt645_history_t>(m.history_get, nullptr, nullptr, k_panel_reader,
                                                &answer),
                      0);
            EXPECT_EQ(answer, (std::vector<uint8_t>{h.automatic, h.show_pressure, h.show_rh,
                                                    h.show_t1, h.show_t2}));
        }

        zt645_pin_t pin{1234};
        EXPECT_EQ(function(m.pin, vqxs_zt645_pin_serialize, &pin, k_panel_configurer), 0);
        zt645_pap_t pap{"operator", "Tajne-7", 1};
        EXPECT_EQ(function(m.pap, vqxs_zt645_pap_serialize, &pap, k_panel_configurer), 0);
        emu_->with_panel([&](ahex_emu::emu_panel &p) {
            EXPECT_EQ(p.r0234, 6); // steps of 5 seconds
            EXPECT_EQ(p.pin, 1234u);
            EXPECT_EQ(std::memcmp(p.pap, "operator", 9), 0);
            EXPECT_EQ(std::memcmp(p.pap + 16, "Tajne-7", 8), 0);
            EXPECT_EQ(p.pap[32], 1);
        });

        if (std::strcmp(m.type, "ZT647") == 0) {
            // The power-failure signalling, its delay read back with its flag.
            zt647_power_alarm_t power{1, 45};
            EXPECT_EQ(function(28, vqxs_zt647_power_alarm_serialize, &power, k_panel_configurer),
                      0);
            EXPECT_EQ(
                function<zt647_power_alarm_t>(27, nullptr, nullptr, k_panel_reader, &answer), 0);
            EXPECT_EQ(answer, (std::vector<uint8_t>{1, 45, 0}));
        }

        clear_received();
        zt645_pin_t long_pin{10000};
        EXPECT_NE(function(m.pin, vqxs_zt645_pin_serialize, &long_pin, k_panel_configurer), 0);
        zt645_pap_t open_text{};
        std::memset(open_text.password, 'x', sizeof open_text.password);
        EXPECT_NE(function(m.pap, vqxs_zt645_pap_serialize, &open_text, k_panel_configurer), 0);
        EXPECT_NE(function(m.pin, vqxs_zt645_pin_serialize, &pin, k_panel_reader), 0);
        EXPECT_NE(function(m.pap, vqxs_zt645_pap_serialize, &pap, k_panel_reader), 0);
        EXPECT_NE(function(m.off_set, vqxs_zt645_byte_serialize, &off, k_panel_reader), 0);
        for (const zt645_display_t &d : {zt645_display_t{0, 3, 0, 0}, zt645_display_t{0, 0, 2, 0},
                                         zt645_display_t{0, 0, 0, 4}}) {
            zt645_display_t in = d;
            EXPECT_NE(function(16, vqxs_zt645_display_serialize, &in, k_panel_configurer), 0);
        }
        if (m.byte_bad != 0) {
            zt645_byte_t bad{m.byte_bad};
            EXPECT_NE(function(m.byte_set, vqxs_zt645_byte_serialize, &bad, k_panel_configurer),
                      0);
        }
        EXPECT_TRUE(received().empty());
        finish();
    }
}

// The modem alarm thresholds (21 / 22) and the exceedance signalling (23 / 24) of both models
// written and read back equal; a threshold the panel's register cannot hold and a reader's
// write refused with nothing sent.
TEST_F(PanelRecorder, AlarmThresholdsWrittenAndReadBack) {
    for (const char *type : {"ZT645", "ZT647"}) {
        SCOPED_TRACE(type);
        start(type);
        if (HasFatalFailure()) return;
        ASSERT_EQ(poll(), 0);
        std::vector<uint8_t> answer;

        zt645_modem_alarm_t modem{{-50, 300, -100, 250, 200, 900, 9500, 10500},
                                  {5, 10, 20, 30},
                                  {1, 0, 1, 0, 0, 1, 1, 0},
                                  3};
        ASSERT_EQ(function(22, vqxs_zt645_modem_alarm_serialize, &modem, k_panel_configurer), 0);
        ASSERT_EQ(function<zt645_modem_alarm_t>(21, nullptr, nullptr, k_panel_reader, &answer), 0);
        EXPECT_EQ(answer, record_bytes(vqxs_zt645_modem_alarm_serialize, &modem));

        zt645_alarm_t alarm{{-25, 350, -5, 400, 150, 950, 9000, 11000}, {0, 1, 1, 0, 1, 0, 0, 1}, 15};
        ASSERT_EQ(function(24, vqxs_zt645_alarm_serialize, &alarm, k_panel_configurer), 0);
        ASSERT_EQ(function<zt645_alarm_t>(23, nullptr, nullptr, k_panel_reader, &answer), 0);
        EXPECT_EQ(answer, record_bytes(vqxs_zt645_alarm_serialize, &alarm));

        clear_received();
        zt645_modem_alarm_t low_rh = modem;
        low_rh.threshold[4] = -1; // the humidity registers hold no sign
        EXPECT_NE(function(22, vqxs_zt645_modem_alarm_serialize, &low_rh, k_panel_configurer), 0);
        zt645_alarm_t huge = alarm;
        huge.threshold[0] = 1 << 24;
        EXPECT_NE(function(24, vqxs_zt645_alarm_serialize, &huge, k_panel_configurer), 0);
        EXPECT_NE(function(22, vqxs_zt645_modem_alarm_serialize, &modem, k_panel_reader), 0);
        EXPECT_NE(function(24, vqxs_zt645_alarm_serialize, &alarm, k_panel_reader), 0);
        EXPECT_TRUE(received().empty());
        finish();
    }
}

} // namespace
