// The ZT684 weather station class against the station emulator on a pty pair: the poll's record
// as clients decode it with the shared codec (and encode it back byte-equal), the modules'
// values published, the clock and the local-time offset kept (one settings write per change of
// the offset across a daylight-saving change), the logging memory read over polls and not
// stored twice after a restart, the device functions with their refusals sending nothing, and
// the firmware's progress reaching the command's callback.
#include "devices/db_cache.h"
#include "devices/zt684.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "config_home.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "records/device_records.h"
#include "records/zt684_record.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"
#include "zt7e/zt684.h"
#include "zt7e_emu_fixture.h"

namespace {

using zt7e_emu::be16;
using zt7e_emu::be32;

// A rain gauge's statistics block with its counter (thousandths of a mm).
std::string rain_block(uint32_t counter) {
    return std::string(1, '\x01') + be32(counter);
}
// A ZT652's statistics block: serial, flags (bit 1 the temperature error), humidity samples
// (sample, average, minimum, maximum, two times) and temperature ones, tenths.
std::string zt652_block(uint16_t rh_avg, int16_t t_avg, bool t_error) {
    std::string b = std::string(1, '\x02') + be16(652) + std::string(1, char(t_error ? 2 : 0));
    b += be16(400) + be16(rh_avg) + be16(300) + be16(500) + be16(1) + be16(2);
    b += be16(uint16_t(200)) + be16(uint16_t(t_avg)) + be16(100) + be16(300) + be16(3) + be16(4);
    return b;
}
std::string station_data(uint32_t time, uint32_t rain, uint16_t rh, int16_t t, bool t_error) {
    return zt7e_emu::zt684_statistics(
        time, 600, zt7e_emu::zt684_nine({rain_block(rain), zt652_block(rh, t, t_error)}));
}

class Zt684Class : public zt7e_test::emu_fixture<zt7e_emu::zt684_station> {
  protected:
    void SetUp() override {
        emu_fixture::SetUp();
        vqx_test::class_logged().clear();
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0), 0);
        vqxs_device_set_data_writer(vqx_test::class_data_write);
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        vqxs_device_set_var_ops(vqx_test::class_var_ops());
        vqx_test::class_vars().clear();
        model_.current = station_data(1700000000, 1234, 455, -25, false);
        model_.station_time = 1700000000;
        start();
        make();
    }
    void TearDown() override {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        vqxs_device_set_var_ops(nullptr);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        emu_fixture::TearDown();
    }
    // The class made afresh (a restart of the engine's device); its driver answers quickly.
    void make(int auto_clock = 0) {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        vqxs_device_query_t query = nullptr;
        ASSERT_EQ(vqxs_device_class_resolve("ZT684", &query), 0);
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "name", "Meteo"), 0);
        ASSERT_EQ(cfg_set_int_at(tree, "device/1", "auto_sync_clock", auto_clock), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "input1", "Opad"), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "input2", "Klatka"), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        device_ =
            std::make_unique<vqxs::device>(query, 1, home_.cfg(), tree, node, "Meteo", "ZT684");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "ZT684", tree, path_.c_str()), 0);
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_, home_.cfg()}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    zt684_device_data_t record() {
        zt684_device_data_t r{};
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT684");
        EXPECT_NE(row, nullptr);
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, device_->data_version, &r),
                  0);
        return r;
    }
    int count(int command) {
        int n = 0;
        with([&](zt7e_emu::zt684_station &s) { n = s.count[command]; });
        return n;
    }
    int function(int32_t code, vqxs_record_serializer_t codec, void *in, uint8_t rights,
                 std::vector<uint8_t> *answer = nullptr) {
        return vqx_test::run_function(*device_, code, codec, in, rights, answer);
    }
    std::vector<vqx_test::class_logged_value> logged(const std::string &series) {
        return vqx_test::class_logged(*device_, series);
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(Zt684Class, PollShowsTheStationAndPublishesTheModules) {
    device_->auto_log_read = 0;
    ASSERT_EQ(poll(), 0);
    const zt684_device_data_t r = record();
    EXPECT_EQ(r.station_ok, 1);
    EXPECT_EQ(r.level, 31);
    EXPECT_EQ(r.serial, 6840);
    EXPECT_EQ(r.rom_major, 3);
    EXPECT_EQ(r.rom_minor, 7);
    EXPECT_EQ(r.rom_year, 2019);
    EXPECT_EQ(r.flash_major, 7);
    EXPECT_EQ(r.flash_minor, 8);
    EXPECT_EQ(r.flash_patch, 9);
    EXPECT_EQ(r.flash_year, 2022);
    EXPECT_STREQ(r.station_id, "STAC1");
    EXPECT_EQ(r.housing_open, 1);
    EXPECT_EQ(r.station_time, 1700000000u);
    EXPECT_EQ(r.next_log_time, 0x35353535u);
    EXPECT_EQ(r.mains_voltage, 0x3F);
    EXPECT_EQ(r.battery_t, 0x43);
    EXPECT_EQ(r.results_time, 1700000000u);
    EXPECT_EQ(r.module[0].type, 1u);
    EXPECT_EQ(r.module[1].type, 2u);
    EXPECT_EQ(r.module[2].type, 0u);
    EXPECT_EQ(r.auto_clock, 0);
    EXPECT_EQ(r.read_progress, VQXS_ZT684_MANUAL_READ);

    // The client's decoded record encodes back to the bytes the engine sent.
    pbuf_t pb;
    pbuf_init(&pb);
    zt684_device_data_t copy = r;
    ASSERT_EQ(vqxs_zt684_data_serialize(&pb, PBUF_MODE_ENCODE, &copy, VQXS_ZT684_RECORD_VERSION,
                                        nullptr),
              0);
    vqxs_device_lock(device_.get());
    const std::string sent(reinterpret_cast<const char *>(device_->snapshot()->data) + 4,
                           device_->snapshot()->length - 4);
    vqxs_device_unlock(device_.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pb.data), pb.length), sent);
    pbuf_free(&pb);

    ASSERT_EQ(device_->update_vars(nullptr), 0);
    auto &vars = vqx_test::class_vars();
    EXPECT_EQ(vars["Meteo/Opad/RAIN"], std::make_pair(1234, true));
    EXPECT_EQ(vars["Meteo/Klatka/RH AVG"], std::make_pair(455, true));
    EXPECT_EQ(vars["Meteo/Klatka/T AVG"], std::make_pair(-25, true));

    // A module's error flag makes its value invalid.
    with([](zt7e_emu::zt684_station &s) { s.current = station_data(1700000600, 1300, 460, 5, true); });
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(vars["Meteo/Klatka/RH AVG"], std::make_pair(460, true));
    EXPECT_FALSE(vars["Meteo/Klatka/T AVG"].second);

    // Without the second processor the station is not ready: no status, the flag clear.
    with([](zt7e_emu::zt684_station &s) { s.second_major = 0; });
    make();
    const int status_before = count(142);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(142), status_before);
    EXPECT_EQ(record().station_ok, 0);
}

// The station clock is set when synchronisation is on and it is off by more than 30 s.
TEST_F(Zt684Class, ClockKeptInStep) {
    const struct {
        const char *what;
        int auto_clock;
        uint32_t station_time;
        int sets;
    } rows[] = {
        {"synchronisation off", 0, 1700000000 - 600, 0},
        {"on, in step", 1, 1700000000 - 10, 0},
        {"on, ten minutes behind", 1, 1700000000 - 600, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        with([&](zt7e_emu::zt684_station &s) { s.station_time = row.station_time; });
        make(row.auto_clock);
        const int before = count(129);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(count(129) - before, row.sets);
        EXPECT_EQ(record().auto_clock, row.auto_clock);
    }
}

// The local-time offset in the settings' byte 113: one write for the winter offset, none while
// it holds, one more after the change to summer time (Europe/Warsaw, 31.03.2024 01:00 UTC).
TEST_F(Zt684Class, LocalOffsetWrittenOncePerChange) {
    const char *tz = std::getenv("TZ");
    const std::string saved = tz != nullptr ? tz : "";
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    uint8_t offset = 0;
    auto settings_offset = [&] {
        with([&](zt7e_emu::zt684_station &s) { offset = uint8_t(s.settings[113]); });
        return offset;
    };
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(138), 1);
    EXPECT_EQ(settings_offset(), 1);
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(138), 1);
    sys_fake_clock_advance(uint64_t(1711846800u - 1700000000u - 60) * 1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(138), 1);
    sys_fake_clock_advance(120 * 1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(138), 2);
    EXPECT_EQ(settings_offset(), 2);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(138), 2);
    // After a restart a station already at the offset is not written again.
    make();
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(138), 2);
    if (tz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Twelve records in the memory: five a poll into the data cache, the progress in the record;
// after a restart nothing is written twice.
TEST_F(Zt684Class, AutomaticReadingOverPollsAndRestart) {
    with([](zt7e_emu::zt684_station &s) {
        for (uint32_t k = 0; k < 12; ++k)
            s.log.push_back({100 + k, station_data(1699990000 + 600 * k, 1000 + k, 450, 20, false)});
        s.newest_record = 111;
    });
    device_->auto_log_read = 1;
    const uint16_t progress[] = {416, 833, 1000};
    const size_t stored[] = {5, 10, 12};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(record().read_progress, progress[step]);
        EXPECT_EQ(logged("Opad/RAIN").size(), stored[step]);
    }
    const auto rain = logged("Opad/RAIN");
    EXPECT_EQ(rain.front().value, 1000);
    EXPECT_EQ(rain.back().value, 1011);
    EXPECT_EQ(rain.back().time, 1699990000u + 600 * 11);
    EXPECT_EQ(logged("Klatka/RH AVG").size(), 12u);
    // All read: no more log requests.
    const int reads = count(131);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(131), reads);

    // A restart: the position file names the newest record stored, so nothing is asked again.
    const uint32_t last = device_->last_log_time;
    make();
    device_->auto_log_read = 1;
    device_->last_log_time = last;
    vqx_test::class_logged().clear();
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(count(131), reads);
    EXPECT_EQ(record().read_progress, VQXS_ZT684_ALL_READ);

    // Without the file (or of another station) the memory is read again from its oldest
    // record, and the last stored time keeps anything from being written twice.
    ASSERT_TRUE(std::filesystem::remove(home_.data("zt684_position_1.dat")));
    make();
    device_->auto_log_read = 1;
    device_->last_log_time = last;
    for (int step = 0; step < 3; ++step)
        ASSERT_EQ(poll(), 0);
    EXPECT_GT(count(131), reads);
    EXPECT_TRUE(logged("Opad/RAIN").empty());
    EXPECT_EQ(record().read_progress, VQXS_ZT684_ALL_READ);
    // A new record is stored alone.
    with([](zt7e_emu::zt684_station &s) {
        s.log.push_back({112, station_data(1699990000 + 600 * 12, 2000, 450, 20, false)});
        s.newest_record = 112;
    });
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(logged("Opad/RAIN").size(), 1u);
    EXPECT_EQ(logged("Opad/RAIN")[0].value, 2000);

    // The station's numbers begin again: its newer records are read from its oldest one.
    vqx_test::class_logged().clear();
    with([](zt7e_emu::zt684_station &s) {
        s.log = {{1, station_data(1699990000 + 600 * 13, 3000, 450, 20, false)},
                 {2, station_data(1699990000 + 600 * 14, 3001, 450, 20, false)}};
        s.newest_record = 2;
    });
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(logged("Opad/RAIN").size(), 2u);
    EXPECT_EQ(logged("Opad/RAIN")[1].value, 3001);
}

TEST_F(Zt684Class, DeviceFunctions) {
    ASSERT_EQ(poll(), 0);
    // Serial number read, written and read back.
    zt684_value_t serial{};
    ASSERT_EQ(vqx_test::read_function(*device_, 2, nullptr, nullptr, VQXS_RIGHT_READ,
                                      vqxs_zt684_serial_serialize, &serial, 2),
              0);
    EXPECT_EQ(serial.value, 6840u);
    zt684_value_t next{6841};
    EXPECT_NE(function(3, vqxs_zt684_serial_serialize, &next, VQXS_RIGHT_READ), 0);
    ASSERT_EQ(function(3, vqxs_zt684_serial_serialize, &next, VQXS_RIGHT_CONFIGURE), 0);
    ASSERT_EQ(vqx_test::read_function(*device_, 2, nullptr, nullptr, VQXS_RIGHT_READ,
                                      vqxs_zt684_serial_serialize, &serial, 2),
              0);
    EXPECT_EQ(serial.value, 6841u);

    // Settings: the reader may not read them (secrets); written and read back equal.
    zt684_settings_t s{};
    uint32_t size = 0;
    vqxs_zt684_settings_serialize(nullptr, PBUF_MODE_SIZE, &s, 1, &size);
    EXPECT_NE(vqx_test::read_function(*device_, 13, nullptr, nullptr, VQXS_RIGHT_READ,
                                      vqxs_zt684_settings_serialize, &s, size),
              0);
    ASSERT_EQ(vqx_test::read_function(*device_, 13, nullptr, nullptr, VQXS_RIGHT_CONFIGURE,
                                      vqxs_zt684_settings_serialize, &s, size),
              0);
    std::snprintf(s.station_id, sizeof s.station_id, "%s", "METEO-2");
    std::snprintf(s.gsm_pin, sizeof s.gsm_pin, "%s", "1234");
    std::snprintf(s.gprs_apn, sizeof s.gprs_apn, "%s", "internet");
    s.log_period = 600;
    s.rain_calibration = 200;
    ASSERT_EQ(function(14, vqxs_zt684_settings_serialize, &s, VQXS_RIGHT_CONFIGURE), 0);
    zt684_settings_t back{};
    ASSERT_EQ(vqx_test::read_function(*device_, 13, nullptr, nullptr, VQXS_RIGHT_CONFIGURE,
                                      vqxs_zt684_settings_serialize, &back, size),
              0);
    EXPECT_STREQ(back.station_id, "METEO-2");
    EXPECT_STREQ(back.gsm_pin, "1234");
    EXPECT_STREQ(back.gprs_apn, "internet");
    EXPECT_EQ(back.log_period, 600);
    EXPECT_EQ(back.rain_calibration, 200u);
    // A text without its end, or a reader's write: refused, nothing sent.
    const int writes = count(138);
    zt684_settings_t bad = back;
    std::memset(bad.smsc, '9', sizeof bad.smsc);
    EXPECT_NE(function(14, vqxs_zt684_settings_serialize, &bad, VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_NE(function(14, vqxs_zt684_settings_serialize, &back, VQXS_RIGHT_READ), 0);
    EXPECT_EQ(count(138), writes);

    // ST62: the record read, its calibration written into the last six bytes.
    with([](zt7e_emu::zt684_station &st) {
        for (size_t i = 0; i < st.calibration.size(); ++i)
            st.calibration[i] = char(i + 1);
    });
    zt684_calibration_t st62{};
    ASSERT_EQ(vqx_test::read_function(*device_, 15, nullptr, nullptr, VQXS_RIGHT_READ,
                                      vqxs_zt684_st62_serialize, &st62, 26),
              0);
    EXPECT_EQ(st62.head[0], 1);
    EXPECT_EQ(st62.value, 0x0506);
    EXPECT_EQ(st62.tail[19], 26);
    zt684_st62_calibration_t cal{{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}};
    ASSERT_EQ(function(16, vqxs_zt684_st62_calibration_serialize, &cal, VQXS_RIGHT_CONFIGURE), 0);
    with([](zt7e_emu::zt684_station &st) {
        EXPECT_EQ(st.calibration.substr(20), std::string("\xA1\xA2\xA3\xA4\xA5\xA6", 6));
    });

    // Clock, restart, rain reset and erase reach the station.
    zt684_value_t clock{1700000000};
    ASSERT_EQ(function(11, vqxs_zt684_clock_serialize, &clock, VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_EQ(count(129), 1);
    const struct {
        int32_t code;
        int command;
    } plain[] = {{8, 6}, {12, 136}, {21, 133}};
    for (const auto &p : plain) {
        SCOPED_TRACE(p.code);
        EXPECT_NE(function(p.code, nullptr, nullptr, VQXS_RIGHT_READ), 0);
        EXPECT_EQ(count(p.command), 0);
        ASSERT_EQ(function(p.code, nullptr, nullptr, VQXS_RIGHT_CONFIGURE), 0);
        EXPECT_EQ(count(p.command), 1);
    }

    // Memory reads: an erased memory answers an empty image, a read into the database nothing;
    // any other request is refused unsent.
    std::vector<uint8_t> answer{1};
    zt684_memory_read_t direct{{0, 0, 0, 2147483647u, 0}};
    ASSERT_EQ(function(19, vqxs_zt684_memory_read_serialize, &direct, VQXS_RIGHT_READ, &answer), 0);
    EXPECT_TRUE(answer.empty());
    zt684_memory_read_t into_db{{1, 0, 1, 0, 0}};
    ASSERT_EQ(function(19, vqxs_zt684_memory_read_serialize, &into_db, VQXS_RIGHT_READ, &answer),
              0);
    EXPECT_TRUE(answer.empty());
    const int reads = count(131);
    zt684_memory_read_t other{{1, 5, 1, 9, 2}};
    EXPECT_NE(function(19, vqxs_zt684_memory_read_serialize, &other, VQXS_RIGHT_READ), 0);
    EXPECT_EQ(count(131), reads);
}

// Function 19 into the database stores what the automatic reading has not stored yet.
TEST_F(Zt684Class, MemoryReadIntoTheDatabase) {
    with([](zt7e_emu::zt684_station &s) {
        for (uint32_t k = 0; k < 7; ++k)
            s.log.push_back({10 + k, station_data(1699990000 + 600 * k, 500 + k, 450, 20, false)});
        s.newest_record = 16;
    });
    ASSERT_EQ(poll(), 0);
    zt684_memory_read_t into_db{{1, 0, 1, 0, 0}};
    ASSERT_EQ(function(19, vqxs_zt684_memory_read_serialize, &into_db, VQXS_RIGHT_READ), 0);
    ASSERT_EQ(logged("Opad/RAIN").size(), 7u);
    vqx_test::class_logged().clear();
    ASSERT_EQ(function(19, vqxs_zt684_memory_read_serialize, &into_db, VQXS_RIGHT_READ), 0);
    EXPECT_TRUE(logged("Opad/RAIN").empty());
}

struct zt684_progress {
    std::vector<int> codes;
};
int zt684_progress_record(void *user, int, int value, int, int) {
    static_cast<zt684_progress *>(user)->codes.push_back(value);
    return 0;
}

// Firmware: a reader may not load it; the steps reach the command's callback as 7410-7422.
TEST_F(Zt684Class, FirmwareProgressReachesTheCaller) {
    ASSERT_EQ(poll(), 0);
    std::string file = zt7e_emu::zt684_firmware_file("\x12\x34\x56\x78");
    file.push_back('\0');
    auto run = [&](uint8_t rights, zt684_progress *progress) {
        pbuf_t input, output;
        pbuf_init(&input);
        pbuf_init(&output);
        pbuf_put_u32(&input, uint32_t(4 + file.size()));
        pbuf_put_bytes(&input, file.data(), uint32_t(file.size()));
        pbuf_rewind(&input);
        vqxs_device_command_t cmd{};
        cmd.code = 9;
        cmd.input = &input;
        cmd.output = &output;
        cmd.rights = rights;
        cmd.user_name = "anna";
        cmd.callback = zt684_progress_record;
        cmd.user = progress;
        const int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        pbuf_free(&input);
        pbuf_free(&output);
        return rc;
    };
    zt684_progress progress;
    EXPECT_NE(run(VQXS_RIGHT_READ, &progress), 0);
    // A file without its zero byte, or an empty one: refused before the station is touched.
    const std::string whole = file;
    for (const std::string &bad : {whole.substr(0, whole.size() - 1), std::string(1, '\0')}) {
        file = bad;
        EXPECT_NE(run(VQXS_RIGHT_CONFIGURE, &progress), 0);
    }
    file = whole;
    EXPECT_EQ(count(7), 0);
    EXPECT_TRUE(progress.codes.empty());
    ASSERT_EQ(run(VQXS_RIGHT_CONFIGURE, &progress), 0);
    auto has = [&](int code) {
        return std::find(progress.codes.begin(), progress.codes.end(), code) !=
               progress.codes.end();
    };
    for (int code : {7410, 7411, 7412, 7414, 7415, 7417, 7420, 7421})
        EXPECT_TRUE(has(code)) << code;
    for (int code : {7413, 7416, 7419, 7422})
        EXPECT_FALSE(has(code)) << code;
    with([](zt7e_emu::zt684_station &s) {
        EXPECT_EQ(s.image.substr(0x100, 4), std::string("\x12\x34\x56\x78", 4));
    });
}

// ---- the variables' names kept per slot, against a stand-in station ----

// The modules the stand-in station answers (no second processor: info and current data only).
zt684_slot_t g_standin_slots[ZT684_SLOTS];
int g_standin_fail = 0; // requests answered with an error from now on

int standin_call(void *, dev_driver_request_t *r) {
    if (g_standin_fail > 0) {
        --g_standin_fail;
        return 87;
    }
    switch (r->code) {
    case ZT684_REQ_INFO:
        *static_cast<zt684_info_t *>(r->param2) = {};
        static_cast<zt684_info_t *>(r->param2)->serial = 6840;
        return 0;
    case ZT684_REQ_GET_DATA: {
        auto *d = static_cast<zt684_data_t *>(r->param2);
        *d = {};
        d->time = 1700000000;
        std::memcpy(d->slots, g_standin_slots, sizeof d->slots);
        return 0;
    }
    default: return 87;
    }
}
int standin_open(void *, const dev_driver_open_t *) { return 0; }
const dev_driver_t k_standin_driver = {.open = standin_open, .call = standin_call};

// A variables table that keeps each variable where the class's slot points, as the engine's
// does: a slot that still points at a variable must be handed in with that variable's path.
struct standin_var {
    std::string info;
    int32_t value = 0;
    bool valid = false;
    int updates = 0;
    int taken = 0; // times an empty slot was given this variable
};
std::map<std::string, standin_var> g_standin_vars;
int g_standin_wrong_slot = 0;

int standin_set(vqxs_vars_t *, void **slot, uint32_t, const char *path, const char *, uint16_t,
                const char *info, const void *value, bool valid) {
    standin_var *var = slot != nullptr ? static_cast<standin_var *>(*slot) : nullptr;
    if (var != nullptr && var != &g_standin_vars[path]) ++g_standin_wrong_slot;
    if (var == nullptr) {
        var = &g_standin_vars[path];
        ++var->taken;
        if (slot != nullptr) *slot = var;
    }
    var->info = info;
    var->value = int32_t(vqx::get_le32(static_cast<const uint8_t *>(value)));
    var->valid = valid;
    ++var->updates;
    return 0;
}
const vqxs_device_var_ops_t k_standin_ops = {standin_set, nullptr, vqx_test::class_vars_group, nullptr};

template <typename T>
void standin_put(int module, unsigned at, T value) {
    std::memcpy(g_standin_slots[module].field + (at - 4), &value, sizeof value);
}

// One ZT684 device "St" on the stand-in station, its variables in the stand-in table.
class Zt684Standin : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(g_standin_slots, 0, sizeof g_standin_slots);
        g_standin_vars.clear();
        g_standin_wrong_slot = 0;
        g_standin_fail = 0;
        cfg_init(&tree_);
        ASSERT_EQ(cfg_add_section(&tree_, "device/1"), 0);
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        vqxs_device_set_var_ops(&k_standin_ops);
        device_ = std::make_unique<vqxs::device>(
            vqx_test::class_on_driver<zt684_device_query, &k_standin_driver>, 1, nullptr, nullptr,
            nullptr, "St", "ZT684");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "ZT684", &tree_, ""), 0);
    }
    void TearDown() override {
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
        vqxs_device_set_var_ops(nullptr);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        cfg_destroy(&tree_);
    }
    vqx_test::device_wiring wiring() { return {nullptr, &queue_, &node_}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    void cycle() {
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
    }
    standin_var var(const char *path) { return g_standin_vars[path]; }
    zt684_device_data_t record() {
        zt684_device_data_t r{};
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, vqxs_zt684_data_serialize,
                                                   device_->data_version, &r),
                  0);
        return r;
    }

    cfg_node_t tree_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqxs::device> device_;
};

// A module whose type changes in its place gets variables of the new names (the old ones keep
// what they last had); a unit flag changes the info of the same name; the names go back to
// their variables when the type comes back.
TEST_F(Zt684Standin, SlotsFollowTheModulesTypes) {
    g_standin_slots[0].type = 2;
    standin_put<uint16_t>(0, 16, 455);
    standin_put<int16_t>(0, 32, 213);
    cycle();
    cycle();
    // The slots keep their variables from one publish to the next.
    EXPECT_EQ(var("St/input 1/RH AVG").taken, 1);
    EXPECT_EQ(var("St/input 1/T AVG").taken, 1);
    EXPECT_EQ(var("St/input 1/RH AVG").value, 455);
    EXPECT_EQ(var("St/input 1/RH AVG").updates, 2);
    EXPECT_EQ(var("St/input 1/T AVG").value, 213);
    EXPECT_EQ(var("St/input 1/T AVG").info,
              "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7");

    // Type 6 in the same place: wind speed and direction, the humidity's variables untouched.
    g_standin_slots[0].type = 6;
    standin_put<uint16_t>(0, 28, 35);
    standin_put<uint16_t>(0, 14, 270);
    cycle();
    EXPECT_EQ(var("St/input 1/V AVG").value, 35);
    EXPECT_EQ(var("St/input 1/DIR AVG").value, 270);
    EXPECT_EQ(var("St/input 1/DIR AVG").info,
              "s9.0|°|88888888|0|4|80000001|7fffffff|80000000|80000000|7");
    EXPECT_EQ(var("St/input 1/RH AVG").value, 455);
    EXPECT_EQ(var("St/input 1/RH AVG").updates, 2);

    // Type 7: the sunshine's unit and decimals follow its flags under the same name.
    std::memset(g_standin_slots[0].field, 0, sizeof g_standin_slots[0].field);
    g_standin_slots[0].type = 7;
    standin_put<uint16_t>(0, 12, 120);
    cycle();
    EXPECT_EQ(var("St/input 1/S AVG").info,
              "s9.0|W/m^2|88888888|0|4|80000001|7fffffff|80000000|80000000|7");
    g_standin_slots[0].field[9 - 4] = 1;
    g_standin_slots[0].field[6 - 4] = 1;
    cycle();
    EXPECT_EQ(var("St/input 1/S AVG").info,
              "s9.1|klx|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7");
    EXPECT_EQ(var("St/input 1/S AVG").value, 120);

    // Back to type 2: the names find their variables again, with the new readings.
    std::memset(g_standin_slots[0].field, 0, sizeof g_standin_slots[0].field);
    g_standin_slots[0].type = 2;
    standin_put<uint16_t>(0, 16, 610);
    standin_put<int16_t>(0, 32, -40);
    cycle();
    EXPECT_EQ(var("St/input 1/RH AVG").value, 610);
    EXPECT_EQ(var("St/input 1/T AVG").value, -40);
    EXPECT_EQ(var("St/input 1/V AVG").value, 35);
    EXPECT_EQ(g_standin_wrong_slot, 0);
}

// The current-data snapshot follows the station over polls that change nothing, a failed poll
// and the poll that restores the communication with the same answers, and a changed reading.
TEST_F(Zt684Standin, SnapshotFollowsTheStation) {
    g_standin_slots[0].type = 1;
    standin_put<uint32_t>(0, 4, 1234);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(poll(), 0);
        const zt684_device_data_t r = record();
        EXPECT_EQ(r.serial, 6840);
        EXPECT_EQ(r.results_time, 1700000000u);
        EXPECT_EQ(r.module[0].type, 1u);
        EXPECT_EQ(r.read_progress, VQXS_ZT684_MANUAL_READ);
    }
    g_standin_fail = 1;
    EXPECT_NE(poll(), 0);
    EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(record().module[0].type, 1u);
    standin_put<uint32_t>(0, 4, 1300);
    ASSERT_EQ(poll(), 0);
    uint32_t rain = 0;
    std::memcpy(&rain, record().module[0].field, sizeof rain);
    EXPECT_EQ(rain, 1300u);
    g_standin_slots[1].type = 2;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(record().module[1].type, 2u);
}

} // namespace
