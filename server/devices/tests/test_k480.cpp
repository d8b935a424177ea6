// The K480 family's device class on a scripted sensor line: family keywords, variables of the
// described channels, polls of good and bad answers, the set-up functions and a demo path
// without a simulated model.
#include "devices/k480.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "fake_channel.h"
#include "k480/k480_driver.h"
#include "k480_block.h"
#include "records/device_records.h"
#include "records/k480_record.h"
#include "support_class_calls.h"
#include "support_line_device.h"

namespace {

TEST(K480Class, FamilyKeywordsResolveToTheClass) {
    for (const char *type :
         {"K480", "ZT652", "ZT414_K480", "ZT691-K480", "ZT633", "ZT702", "ZT704", "ZT952-K480"}) {
        SCOPED_TRACE(type);
        vqxs_device_query_t query = nullptr;
        EXPECT_EQ(vqxs_device_class_resolve(type, &query), 0);
        EXPECT_EQ(query, &k480_device_query);
    }
    vqxs_device_query_t query = nullptr;
    // The serial transmitter is a class of its own, not a family member.
    EXPECT_EQ(vqxs_device_class_resolve("ZT702SER", &query), 0);
    EXPECT_NE(query, &k480_device_query);
    EXPECT_EQ(vqxs_device_class_resolve("ZT652X", &query), VQXS_E_CONFIG_INVALID);
    EXPECT_FALSE(k480_device_is_family("zt652"));

    // The model table and the device-type table agree on every member's number, but for the
    // one row the client maps onto ZT663's class.
    for (const vqxc_device_model_t *row = vqxc_device_models; row->name != nullptr; ++row) {
        if (std::strcmp(row->name, "ZT691-K480") == 0) continue;
        EXPECT_EQ(vqxs_device_type_by_keyword(row->name), row->type) << row->name;
    }
}

TEST(K480Class, ChannelsBecomeVariablesWithTheirUnits) {
    struct channel_case {
        uint16_t quantity;
        uint8_t unit;
        uint8_t decimals;
        int32_t value;
        const char *name;
        const char *shown;
    };
    const channel_case cases[] = {
        {K480_Q_TEMPERATURE, K480_U_CELSIUS, 1, 215, "T", "21.5"},
        {0x0204, K480_U_CELSIUS, 2, -1234, "T2", "-12.34"},
        {K480_Q_HUMIDITY, K480_U_PERCENT, 1, 655, "RH", "65.5"},
        {K480_Q_PRESSURE, K480_U_HPA, 1, 10132, "P", "1013.2"},
        {K480_Q_DIRECTION, K480_U_DEGREE, 0, 270, "DIR", "270"},
        {K480_Q_PM25, K480_U_UG_M3, 0, 17, "PM2.5", "17"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        k480_channel_t ch{};
        ch.state = K480_STATE_VALID;
        ch.quantity = c.quantity;
        ch.unit = c.unit;
        ch.decimals = c.decimals;
        ch.value = c.value;
        char name[16], info[96];
        uint16_t quantity = 0;
        k480_device_channel_var(&ch, name, sizeof name, info, sizeof info, &quantity);
        EXPECT_STREQ(name, c.name);
        vqxdb_info_t parsed;
        ASSERT_EQ(vqxdb_info_parse(&parsed, info), 0) << info;
        EXPECT_STREQ(parsed.unit, k480_unit_text(c.unit));
        uint8_t cell[5] = {};
        std::memcpy(cell, &c.value, 4);
        EXPECT_TRUE(vqxdb_value_is_valid(cell, &parsed)) << info;
        char text[32];
        vqxdb_value_format(cell, &parsed, text, sizeof text, '.', 0, 0);
        EXPECT_STREQ(text, c.shown) << info;
        const uint8_t invalid[5] = {0, 0, 0, 0x80, 0};
        EXPECT_FALSE(vqxdb_value_is_valid(invalid, &parsed)) << info;
    }
}

// A device of the class on the scripted line "fake:k480", attached to an access queue of its
// own; the configuration section "device/1" holds its keys.
// Short time-outs: a silent line gives up at once on the fake clock.
class K480Device : public vqx_test::line_device_test {
  protected:
    K480Device() { demo_transport_ = true; }

    int make(const char *type, const char *path) {
        if (int rc = open_line(path); rc != 0) return rc;
        device_ = std::make_unique<vqxs::device>(k480_device_query, 7, nullptr, nullptr, nullptr,
                                                 "Czujnik", type);
        return vqx_test::device_wire(*device_, wiring(), type, &tree_, path);
    }
    k480_ctx_t *ctx() { return static_cast<k480_ctx_t *>(device_->driver_ctx); }
    // A device function: the code, the request record's bytes (total length added), the
    // caller's rights; the answer's bytes in *out.
    int function(int32_t code, const std::string &record, uint8_t rights, std::string *out) {
        return vqx_test::run_command(*device_, code, record.empty() ? nullptr : &record, rights,
                                     out);
    }
    static std::string frame_of(const k480_data_t &reading) {
        uint8_t frame[K480_FRAME_MAX];
        size_t n = k480_data_to_frame(&reading, frame);
        return std::string(reinterpret_cast<char *>(frame), n);
    }
    static std::string le32(uint32_t a, uint32_t b) {
        std::string s(8, '\0');
        std::memcpy(s.data(), &a, 4);
        std::memcpy(s.data() + 4, &b, 4);
        return s;
    }
};

TEST_F(K480Device, PollTurnsAnswersIntoRecordAndStatus) {
    ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "packet_timeout", 50), 0);
    ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "char_timeout", 20), 0);
    k480_data_t sent{};
    sent.kind = 6;
    sent.k6.serial = 4321;
    sent.k6.value1 = 655;
    sent.k6.value2 = -52;
    std::string bad = frame_of(sent);
    bad[3] ^= 0x40; // a parity mark missing
    // The good frame waits at the first poll; at the second nothing waits and the bad frames
    // arrive after it began.
    vqx_test::fake_channel_script("fake:k480")
        ->answer(frame_of(sent))
        .time_out()
        .time_out()
        .answer(bad + bad + bad + bad);
    ASSERT_EQ(make("ZT652", "fake:k480"), 0);
    EXPECT_EQ(device_->data_version, VQXS_K480_RECORD_VERSION);
    EXPECT_EQ(ctx()->packet_timeout_ms, 50u);
    EXPECT_EQ(ctx()->char_timeout_ms, 20u);

    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(interval_ms_, 0u); // the sensor's frames pace the reads
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(device_->serial, 4321);
    const auto *record = static_cast<const k480_data_t *>(device_->data_record());
    EXPECT_EQ(record->kind, 6u);
    EXPECT_EQ(record->k6.value1, 655);
    EXPECT_EQ(record->k6.value2, -52);
    // The snapshot clients receive: the total length, then the record in the shared form.
    pbuf_t *snap = device_->snapshot();
    pbuf_rewind(snap);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(snap, &total), 0);
    EXPECT_EQ(total, snap->length);
    k480_data_t back;
    ASSERT_EQ(vqxs_k480_data_serialize(snap, PBUF_MODE_DECODE, &back, 3, nullptr), 0);
    EXPECT_EQ(back.k6.serial, 4321);
    EXPECT_EQ(back.k6.value2, -52);
    k480_data_t last;
    ASSERT_TRUE(k480_device_last_reading(device_.get(), &last));
    EXPECT_EQ(last.k6.value1, 655);

    // Frames with a bad parity mark on every attempt: transmission errors.
    EXPECT_EQ(poll(), VQXS_E_DEVICE_DATA);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_DATA_ERROR));
    EXPECT_EQ(interval_ms_, 1000u);
    // Nothing more on the line: no answer.
    EXPECT_EQ(poll(), VQXS_E_DEVICE_TIMEOUT);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
    EXPECT_EQ(device_->serial, -1); // forgotten with the communication
    EXPECT_FALSE(k480_device_last_reading(device_.get(), &last));
    EXPECT_EQ(last.kind, 0u);
}

TEST_F(K480Device, SetupFunctionsReadAndWriteTheTimeouts) {
    ASSERT_EQ(make("K480", "fake:k480"), 0);
    std::string out;
    ASSERT_EQ(function(K480_FUNC_READ_SETUP, "", VQXS_RIGHT_CONFIGURE, &out), 0);
    EXPECT_EQ(out,
              std::string("\x0c\0\0\0", 4) + le32(K480_CHAR_TIMEOUT_MS, K480_PACKET_TIMEOUT_MS));

    ASSERT_EQ(function(K480_FUNC_WRITE_SETUP, le32(300, 9000), VQXS_RIGHT_CONFIGURE, nullptr), 0);
    ASSERT_EQ(function(K480_FUNC_READ_SETUP, "", VQXS_RIGHT_CONFIGURE, &out), 0);
    EXPECT_EQ(out.substr(4), le32(300, 9000));
    // The driver gets them before its next read (the poll thread's).
    EXPECT_EQ(ctx()->packet_timeout_ms, uint32_t(K480_PACKET_TIMEOUT_MS));
    vqx_test::fake_channel_script("fake:k480")->fail(1117);
    poll();
    EXPECT_EQ(ctx()->char_timeout_ms, 300u);
    EXPECT_EQ(ctx()->packet_timeout_ms, 9000u);

    struct refused_case {
        const char *what;
        std::string record;
        uint8_t rights;
        int rc;
    };
    const refused_case refused[] = {
        {"packet time-out 0", le32(300, 0), VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"char time-out too long", le32(600001, 100), VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"record too short", le32(300, 9000).substr(0, 6), VQXS_RIGHT_CONFIGURE, VQXS_E_SYSTEM},
        {"no right to configure", le32(300, 9000), VQXS_RIGHT_OPERATE, VQXS_E_ACCESS_DENIED},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(function(K480_FUNC_WRITE_SETUP, r.record, r.rights, nullptr), r.rc);
    }
    ASSERT_EQ(function(K480_FUNC_READ_SETUP, "", VQXS_RIGHT_CONFIGURE, &out), 0);
    EXPECT_EQ(out.substr(4), le32(300, 9000)); // nothing refused was stored
    EXPECT_EQ(function(K480_FUNC_READ_SETUP, "", VQXS_RIGHT_READ, &out), VQXS_E_ACCESS_DENIED);
}

// Functions 102/103: the ZT633's second field is its record's validity (1), so a write takes
// only the logging switch and keeps the period; another value is refused. The other models
// keep the generic record (switch and period).
TEST_F(K480Device, LoggingSettingsOfTheZT633KeepThePeriod) {
    auto record = [](bool run, uint32_t second) {
        std::string r(1, char(run ? 1 : 0));
        r.append(reinterpret_cast<const char *>(&second), 4);
        return r;
    };
    struct row {
        const char *type;
        std::string write;
        int rc;
        uint8_t log_run;
        uint32_t log_period;
        std::string read; // the record 102 answers afterwards
    };
    const row rows[] = {
        {"ZT633", record(true, 1), 0, 1, 600, record(true, 1)},
        {"ZT633", record(true, 60), VQXS_E_VQXC_DATA, 0, 600, record(false, 1)},
        {"ZT652", record(true, 60), 0, 1, 60, record(true, 60)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + std::to_string(r.rc));
        device_.reset();
        ASSERT_EQ(make(r.type, "fake:k480"), 0);
        EXPECT_EQ(function(VQXS_DEVICE_CMD_LOG_WRITE, r.write, VQXS_RIGHT_CONFIGURE, nullptr), r.rc);
        EXPECT_EQ(device_->log_run, r.log_run);
        EXPECT_EQ(device_->log_period, r.log_period);
        std::string out;
        ASSERT_EQ(function(VQXS_DEVICE_CMD_LOG_READ, "", VQXS_RIGHT_CONFIGURE, &out), 0);
        EXPECT_EQ(out.substr(4), r.read);
    }
}

// The pressure compensation of the ZT702 (kind 15) and ZT704 (kind 28): the trailing block
// and the speed, from the keys and the pressure variable, as a table.
int k480cls_pressure_reader(void *, const char *name, bool, vqxs_device_var_reading_t *out) {
    if (std::strcmp(name, "Baro/P") == 0 || std::strcmp(name, "Baro/Bad") == 0) {
        *out = {};
        out->valid = std::strcmp(name, "Baro/P") == 0 ? 1 : 0;
        const int32_t tenths = 9000; // 900.0 hPa
        std::memcpy(out->value, &tenths, 4);
        out->value_size = 4;
        std::snprintf(out->info, sizeof out->info, "%s",
                      "s4.1|hPa|8888.8|7|4|0|7fffffff|80000000|80000000|7");
        return 0;
    }
    return VQXS_E_UNKNOWN;
}

TEST_F(K480Device, PressureCompensationOfTheAirSpeedTransmitters) {
    vqxs_device_set_var_reader(k480cls_pressure_reader, nullptr);
    struct key {
        const char *name;
        const char *value;
    };
    struct row {
        const char *what;
        uint32_t kind;
        std::vector<key> keys;
        uint32_t value3; // kind 28: the calibration pressure the transmitter reports
        uint8_t on, valid, speed_error;
        uint32_t current;
        uint16_t speed; // from 500
    };
    const row rows[] = {
        {"no key", 15, {}, 0, 0, 0, 0, 0, 500},
        {"default pressure", 15,
         {{"compensation", "1"}, {"calibration_var_enable", "0"}, {"calibration_pressure", "10132"},
          {"default_pressure", "9000"}, {"settings_done", "1"}},
         0, 1, 1, 0, 9000, 530}, // 500 x sqrt(10132 / 9000) = 530.5
        {"variable valid", 15,
         {{"compensation", "1"}, {"calibration_var", "Baro/P"}, {"settings_done", "1"}}, 0, 1, 1, 0,
         9000, 530},
        {"variable invalid", 15,
         {{"compensation", "1"}, {"calibration_var", "Baro/Bad"}, {"settings_done", "1"}}, 0, 1, 0,
         1, 0, 500},
        {"variable missing", 15,
         {{"compensation", "1"}, {"calibration_var", "Baro/None"}, {"settings_done", "1"}}, 0, 1,
         0, 1, 0, 500},
        {"settings not done", 15, {{"compensation", "1"}, {"calibration_var_enable", "0"}}, 0, 1, 1,
         1, 10132, 500},
        {"kind 28", 28,
         {{"compensation", "1"}, {"calibration_var_enable", "0"}, {"default_pressure", "9000"},
          {"settings_done", "1"}},
         10132, 1, 1, 0, 9000, 530},
        {"kind 28, zero calibration pressure", 28,
         {{"compensation", "1"}, {"calibration_var_enable", "0"}, {"settings_done", "1"}}, 0, 1, 1,
         1, 10132, 500},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        device_.reset();
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        for (const auto &k : r.keys)
            ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", k.name, k.value), 0);
        k480_data_t sent{};
        sent.kind = r.kind;
        if (r.kind == 15) {
            sent.k15.serial = 702;
            sent.k15.value1 = 215;
            sent.k15.value2 = 500;
        } else {
            sent.k28.serial = 704;
            sent.k28.value1 = 215;
            sent.k28.value2 = 500;
            sent.k28.value3 = r.value3;
        }
        vqx_test::fake_channel_script("fake:k480")->answer(frame_of(sent));
        ASSERT_EQ(make(r.kind == 15 ? "ZT702" : "ZT704", "fake:k480"), 0);
        ASSERT_EQ(poll(), 0);
        k480_data_t got{};
        ASSERT_TRUE(k480_device_last_reading(device_.get(), &got));
        const k480_trailer_t &t = r.kind == 15 ? got.k15.trailer : got.k28.trailer;
        EXPECT_EQ(t.state, r.on);
        EXPECT_EQ(t.byte1, r.valid);
        EXPECT_EQ(t.word2, r.current);
        EXPECT_EQ(r.kind == 15 ? got.k15.d : got.k28.d, r.speed_error);
        EXPECT_EQ(r.kind == 15 ? got.k15.value2 : got.k28.value2, r.speed);
    }
    vqxs_device_set_var_reader(nullptr, nullptr);
}

// Functions 1004-1007: the settings stored and used by the next poll; out-of-range and
// malformed records refused before anything is stored, and a function of the other model.
TEST_F(K480Device, CompensationFunctionsStoreAndTheNextPollUsesThem) {
    auto le = [](int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    auto zt702 = [&](uint8_t use, int32_t calibration, int32_t current, const std::string &name) {
        std::string r(1, char(use));
        r += le(calibration) + le(current);
        std::string field(256, '\0');
        field.replace(0, name.size(), name);
        return r + field;
    };
    k480_data_t sent{};
    sent.kind = 15;
    sent.k15.serial = 702;
    sent.k15.value2 = 500;
    vqx_test::fake_channel_script("fake:k480")->answer(frame_of(sent));
    ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "compensation", 1), 0);
    ASSERT_EQ(make("ZT702", "fake:k480"), 0);
    ASSERT_EQ(poll(), 0);
    k480_data_t got{};
    ASSERT_TRUE(k480_device_last_reading(device_.get(), &got));
    EXPECT_EQ(got.k15.d, 1); // settings not stored yet
    const uint8_t w = VQXS_RIGHT_CONFIGURE;
    struct refused {
        const char *what;
        int32_t code;
        std::string record;
    };
    const refused rows[] = {
        {"pressure below 7000", K480_FUNC_ZT702_PRESSURE, le(6999)},
        {"pressure above 11000", K480_FUNC_ZT702_PRESSURE, le(11001)},
        {"the ZT704's function", K480_FUNC_ZT704_PRESSURE, le(9000)},
        {"name without its end", K480_FUNC_ZT702_COMPENSATION,
         zt702(0, 10132, 9000, std::string(256, 'x'))},
        {"zero calibration pressure", K480_FUNC_ZT702_COMPENSATION, zt702(0, 0, 9000, "")},
        {"negative current pressure", K480_FUNC_ZT702_COMPENSATION, zt702(0, 10132, -1, "")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(function(r.code, r.record, w, nullptr), VQXS_E_VQXC_DATA);
    }
    ASSERT_EQ(function(K480_FUNC_ZT702_COMPENSATION, zt702(0, 10132, 8000, "Baro/P"), w, nullptr),
              0);
    ASSERT_EQ(function(K480_FUNC_ZT702_PRESSURE, le(9000), w, nullptr), 0);
    vqx_test::fake_channel_script("fake:k480")->answer(frame_of(sent));
    ASSERT_EQ(poll(), 0);
    ASSERT_TRUE(k480_device_last_reading(device_.get(), &got));
    EXPECT_EQ(got.k15.d, 0);
    EXPECT_EQ(got.k15.trailer.word2, 9000u); // the pressure of 1004, no variable in use
    EXPECT_EQ(got.k15.trailer.word1, 10132u);
    EXPECT_EQ(got.k15.value2, 530);
}

TEST_F(K480Device, DemoPathNeedsASimulatedModel) {
    // "K480" itself has no simulated model: the open fails, the device cannot be made.
    EXPECT_EQ(make("K480", "demo:k480x"), VQXS_E_DEVICE_CONNECTION);
    device_.reset();
    line_.reset();
    // The "_K480" keywords find their simulated model under its hyphenated name.
    ASSERT_EQ(make("ZT414_K480", "demo:k480y"), 0);
    EXPECT_EQ(ctx()->sim_kind, 3u);
}

} // namespace

namespace {

// The ZT652's logging settings (1002/1003): the generic record and the three switches, read
// back as written; with a switch on, the dew point, mixing ratio or enthalpy of the reading is
// published beside its channels. Other models and periods outside 10..60000 s are refused.
TEST_F(K480Device, Zt652LoggingSettingsPublishTheDerivedValues) {
    auto record = [](bool run, uint32_t period, uint8_t dp, uint8_t mr, uint8_t h) {
        zt652_settings_t s{};
        s.log = {run, period};
        s.dew_point = dp;
        s.mixing_ratio = mr;
        s.enthalpy = h;
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(zt652_settings_serialize(&pb, PBUF_MODE_ENCODE, &s, 1, nullptr), 0);
        std::string bytes(reinterpret_cast<char *>(pb.data), pb.length);
        pbuf_free(&pb);
        return bytes;
    };
    vqxs_device_set_var_ops(vqx_test::class_var_ops());
    vqx_test::class_vars().clear();
    k480_data_t sent = vqx_test::k480_zt652(77, 500, 200); // 50.0 %, 20.0 degrees
    vqx_test::fake_channel_script("fake:k480")->answer(frame_of(sent));
    ASSERT_EQ(make("ZT652", "fake:k480"), 0);
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(vqx_test::class_vars().count("Czujnik/DP"), 0u);

    const uint8_t w = VQXS_RIGHT_CONFIGURE;
    EXPECT_EQ(function(K480_FUNC_ZT652_WRITE_LOGGING, record(true, 9, 1, 1, 1), w, nullptr),
              VQXS_E_VQXC_DATA);
    EXPECT_EQ(function(K480_FUNC_ZT652_WRITE_LOGGING, record(true, 60001, 1, 1, 1), w, nullptr),
              VQXS_E_VQXC_DATA);
    ASSERT_EQ(function(K480_FUNC_ZT652_WRITE_LOGGING, record(true, 60, 1, 0, 1), w, nullptr), 0);
    EXPECT_EQ(device_->log_run, 1);
    EXPECT_EQ(device_->log_period, 60u);
    std::string out;
    ASSERT_EQ(function(K480_FUNC_ZT652_READ_LOGGING, "", VQXS_RIGHT_READ, &out), 0);
    EXPECT_EQ(out.substr(4), record(true, 60, 1, 0, 1));

    vqx_test::fake_channel_script("fake:k480")->answer(frame_of(sent));
    ASSERT_EQ(poll(), 0);
    vqx_test::class_vars().clear();
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    const auto dp = vqx_test::class_vars()["Czujnik/DP"];
    EXPECT_TRUE(dp.second);
    EXPECT_NEAR(dp.first, 93, 2); // 9.3 degrees
    EXPECT_EQ(vqx_test::class_vars().count("Czujnik/MR"), 0u);
    const auto h = vqx_test::class_vars()["Czujnik/H"];
    EXPECT_TRUE(h.second);
    EXPECT_NEAR(h.first, 386, 10); // 38.6 kJ/kg
    EXPECT_EQ(vqx_test::class_vars()["Czujnik/RH"], std::make_pair(500, true));
    vqxs_device_set_var_ops(nullptr);

    // Another member of the family has no such functions.
    device_.reset();
    ASSERT_EQ(make("ZT661", "fake:k480"), 0);
    EXPECT_EQ(function(K480_FUNC_ZT652_READ_LOGGING, "", VQXS_RIGHT_READ, &out), VQXS_E_VQXC_DATA);
}

} // namespace
