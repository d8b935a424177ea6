// The small instrument classes on a stand-in driver that answers a given record: per class the
// request and its parameter built from the keys, the poll interval, the variables with their
// invalid markers, the current-data record as the shared codec decodes it, and what a failed
// poll leaves. The GPS fix reaches the time source's record and the communication time.
#include "devices/instrument_class.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "channels.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "core/status.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "fake_channel.h"
#include "heracell/hc240.h"
#include "instruments/gps.h"
#include "instruments/simple.h"
#include "instruments/sr50a.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"
#include "records/device_records.h"
#include "support_instrument_row.h"
#include "support_line_device.h"

namespace {

// ---- the stand-in driver: answers the test's record, keeps what it was asked ----

struct instr_fake_t {
    std::string answer; // copied into param2 when the request has one
    int result = 0;
    std::vector<uint32_t> codes;
    std::string param1; // the last request's first VQXS_INSTRUMENT_PARAM_MAX bytes
    bool param1_given = false;
    bool param2_given = false;
    const void *open_param = reinterpret_cast<const void *>(uintptr_t(0xDEAD));
};

instr_fake_t g_instr_fake;

int instr_fake_open(void *, const dev_driver_open_t *open) {
    g_instr_fake.open_param = open->param;
    return 0;
}

int instr_fake_call(void *, dev_driver_request_t *request) {
    g_instr_fake.codes.push_back(request->code);
    g_instr_fake.param1_given = request->param1 != nullptr;
    g_instr_fake.param1.assign(request->param1 != nullptr
                             ? static_cast<const char *>(request->param1)
                             : "",
                         request->param1 != nullptr ? VQXS_INSTRUMENT_PARAM_MAX : 0);
    g_instr_fake.param2_given = request->param2 != nullptr;
    if (g_instr_fake.result != 0) return g_instr_fake.result;
    if (request->param2 != nullptr)
        std::memcpy(request->param2, g_instr_fake.answer.data(), g_instr_fake.answer.size());
    return 0;
}

const dev_driver_t instr_fake_driver = {
    .context_size = 8, .open = instr_fake_open, .call = instr_fake_call};

// The row under test with the stand-in driver.
vqxs_instrument_class_t g_row;

int instr_fake_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&g_row, device, code, arg);
}

// ---- the variables table stand-in ----

struct instr_var_seen {
    uint32_t value;
    std::string info;
};
std::map<std::string, instr_var_seen> g_vars;

int instr_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                  const char *info, const void *value, bool) {
    uint32_t v = 0;
    std::memcpy(&v, value, 4);
    g_vars[path] = {v, info};
    return 0;
}

const vqxs_device_var_ops_t instr_var_ops = {instr_var_set, nullptr, nullptr, nullptr};

template <typename T> std::string bytes_of(const T &record) {
    return std::string(reinterpret_cast<const char *>(&record), sizeof record);
}

// ---- one case per class ----

struct instr_case {
    const char *what;
    const vqxs_instrument_class_t *row;
    std::vector<std::pair<const char *, const char *>> keys;
    std::string answer;
    std::string param1; // expected request parameter ("" for none)
    uint32_t interval_ms; // with a poll period of 2000 ms
    uintptr_t open_param;
    std::map<std::string, uint32_t> vars; // "<device>/<key>" -> value word
};

void PrintTo(const instr_case &c, std::ostream *os) { *os << c.what; }

hc240_data_t hc240_reading() {
    hc240_data_t r{};
    r.temperature_set = 3700;
    r.temperature = 3650;
    r.temperature_reference = 3710;
    r.temperature_invalid[2] = 1; // the reference sensor out of range
    r.co2_set = 500;
    r.co2 = 480;
    r.co2_invalid[0] = 1; // the set value's flag (byte 152)
    r.o2_set = 2100;
    r.o2 = 2050;
    r.water_level = 80;
    return r;
}

wxt520_values_t wxt520_reading() {
    wxt520_values_t v{};
    v.ta = -34, v.ua = 456, v.pa = 10132, v.sm = 25, v.dm = 123, v.rc = 123, v.rd = 10, v.ri = 4;
    v.hc = 1, v.hd = 7, v.hi = 2;
    std::memset(v.valid, 1, sizeof v.valid);
    v.valid[0] = 0; // no temperature
    return v;
}

wsh_values_t wsh_reading(uint8_t valid) {
    wsh_values_t v{};
    v.battery_voltage = 1234, v.wind_voltage = 2000, v.pv_voltage = 60;
    v.wind_power = 2070, v.pv_power = 130, v.wind_current = 84, v.pv_current = 16;
    v.valid = valid;
    return v;
}

sr50a_values_t sr50a_reading() {
    sr50a_values_t v{};
    v.address[0] = '3', v.address[1] = '3';
    v.serial = 12345;
    v.depth = 500;
    v.quality = 180;
    v.unit = 3;
    return v;
}

std::string sr50a_param(const char *address, uint32_t zero) {
    sr50a_request_t r{};
    r.address[0] = address[0], r.address[1] = address[1];
    r.temperature = int16_t(-32768);
    r.distance_to_ground = zero;
    r.unit = 3;
    std::string s = bytes_of(r);
    s.resize(VQXS_INSTRUMENT_PARAM_MAX, '\0');
    return s;
}

std::string wsh_param(uint32_t power, uint32_t voltage) {
    std::string s = bytes_of(wsh_request_t{power, voltage});
    s.resize(VQXS_INSTRUMENT_PARAM_MAX, '\0');
    return s;
}

cs450_values_t cs450_reading(uint8_t depth_valid) {
    cs450_values_t v;
    std::memset(&v, 0, sizeof v);
    v.level = 153, v.level_zeroed = 53, v.temperature = -23, v.temperature_valid = 1;
    v.pressure = 150, v.pressure_valid = depth_valid, v.serial = 12345, v.serial_valid = 1;
    return v;
}

std::string padded(const char *text) {
    std::string s(text);
    s.resize(VQXS_INSTRUMENT_PARAM_MAX, '\0');
    return s;
}

const uint32_t k_bad32 = 0x7FFFFFFFu;

std::vector<instr_case> instr_cases() {
    return {
        {"heracell240",
         &heracell240_instrument_class,
         {},
         bytes_of(hc240_reading()),
         "",
         2000,
         0,
         {{"Inkubator/T set", 3700},
          {"Inkubator/T", 3650},
          {"Inkubator/T ref", k_bad32},
          {"Inkubator/CO2", 480},
          {"Inkubator/CO2 set", k_bad32},
          {"Inkubator/O2", 2050},
          {"Inkubator/O2 set", 2100},
          {"Inkubator/Water level", 80}}},
        {"wxt520 without temperature",
         &wxt520_instrument_class,
         {{"address", "65"}},
         bytes_of(wxt520_reading()),
         "",
         2000,
         'A',
         {{"Inkubator/T", 0x7FFF},
          {"Inkubator/RH", 456},
          {"Inkubator/P", 10132},
          {"Inkubator/V", 25},
          {"Inkubator/DIR", 123},
          {"Inkubator/R_ACC", 123},
          {"Inkubator/R_DUR", 10},
          {"Inkubator/R_INT", 4},
          {"Inkubator/H_ACC", 1},
          {"Inkubator/H_DUR", 7},
          {"Inkubator/H_INT", 2}}},
        {"wsh valid",
         &wsh_instrument_class,
         {{"power_level", "5000"}},
         bytes_of(wsh_reading(1)),
         wsh_param(5000, 12),
         10000,
         0,
         {{"Inkubator/Battery voltage", 1234},
          {"Inkubator/Wind voltage", 2000},
          {"Inkubator/PV voltage", 60},
          {"Inkubator/Wind power", 2070},
          {"Inkubator/PV power", 130},
          {"Inkubator/Wind current", 84},
          {"Inkubator/PV current", 16}}},
        {"wsh without the valid byte",
         &wsh_instrument_class,
         {{"voltage_level", "24"}},
         bytes_of(wsh_reading(0)),
         wsh_param(2000, 24),
         10000,
         0,
         {{"Inkubator/Battery voltage", 0xFFFFFFFFu},
          {"Inkubator/Wind voltage", 0xFFFFFFFFu},
          {"Inkubator/PV voltage", 0xFFFFFFFFu},
          {"Inkubator/Wind power", 0xFFFFFFFFu},
          {"Inkubator/PV power", 0xFFFFFFFFu},
          {"Inkubator/Wind current", 0xFFFFu},
          {"Inkubator/PV current", 0xFFFFu}}},
        {"sr50a one-character address",
         &sr50a_instrument_class,
         {{"address", "5"}, {"zero", "2000"}, {"period", "30"}},
         bytes_of(sr50a_reading()),
         sr50a_param("33", 2000),
         30000,
         0,
         {{"Inkubator/D", 500}}},
        {"sr50a defaults",
         &sr50a_instrument_class,
         {{"address", "01"}},
         bytes_of(sr50a_reading()),
         sr50a_param("01", 0),
         60000,
         0,
         {{"Inkubator/D", 500}}},
        {"semlda", &semlda_instrument_class, {}, "", padded("proba mikrofonu"), 2000, 0, {}},
        // Every 10 s whatever the poll period; the zero offset goes with the request.
        {"cs450",
         &cs450_instrument_class,
         {{"zero", "-100"}},
         bytes_of(cs450_reading(1)),
         bytes_of(int32_t(-100)) + std::string(VQXS_INSTRUMENT_PARAM_MAX - 4, '\0'),
         10000,
         0,
         {{"Inkubator/D2", 153}, {"Inkubator/D", 53}, {"Inkubator/T", uint32_t(-23)},
          {"Inkubator/P", 150}}},
        {"cs450 without depth",
         &cs450_instrument_class,
         {},
         bytes_of(cs450_reading(0)),
         bytes_of(int32_t(0)) + std::string(VQXS_INSTRUMENT_PARAM_MAX - 4, '\0'),
         10000,
         0,
         {{"Inkubator/D2", k_bad32}, {"Inkubator/D", k_bad32}, {"Inkubator/T", uint32_t(-23)},
          {"Inkubator/P", 0x7FFF}}},
    };
}

class InstrumentDevice : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        if (HasFatalFailure()) return;
        g_instr_fake = instr_fake_t{};
        g_vars.clear();
        vqxs_device_set_var_ops(&instr_var_ops);
    }
    void TearDown() override {
        vqxs_device_set_var_ops(nullptr);
        line_device_test::TearDown();
    }
    // A device of the row (with the stand-in driver) configured as the manager does: the
    // class's configuration, then the framework's open when the class does not answer it.
    int make(const vqxs_instrument_class_t *row) {
        g_row = *row;
        g_row.driver = &instr_fake_driver;
        if (int rc = open_line("fake:instr"); rc != 0) return rc;
        device_ = std::make_unique<vqxs::device>(instr_fake_query, 7, nullptr, nullptr, nullptr,
                                                 "Inkubator", row->keyword);
        // The classes with an interval of their own poll at it whatever the poll period says.
        device_->poll_period = 2000;
        int rc = vqx_test::device_wire(*device_, wiring(), row->keyword, &tree_, "fake:instr");
        if (rc == VQXS_E_NOT_SUPPORTED) rc = device_->open_driver(nullptr);
        return rc;
    }
    int poll() { return line_device_test::poll(1000); }
    vqxs_instrument_state_t *state() {
        return static_cast<vqxs_instrument_state_t *>(device_->private_data);
    }
};

class InstrumentClass : public InstrumentDevice, public ::testing::WithParamInterface<instr_case> {};

TEST_P(InstrumentClass, PollPublishesTheAnswer) {
    const instr_case &t = GetParam();
    for (const auto &[key, value] : t.keys)
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", key, value), 0);
    g_instr_fake.answer = t.answer;
    ASSERT_EQ(make(t.row), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_instr_fake.open_param), t.open_param);

    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(g_instr_fake.codes.size(), 1u);
    EXPECT_EQ(g_instr_fake.codes[0], t.row->request);
    EXPECT_EQ(g_instr_fake.param1_given, !t.param1.empty());
    if (!t.param1.empty()) {
        EXPECT_EQ(g_instr_fake.param1, t.param1);
    }
    EXPECT_EQ(g_instr_fake.param2_given, t.row->answer_size != 0);
    EXPECT_EQ(interval_ms_, t.interval_ms);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(device_->data_version, 1);

    // The record clients receive decodes with the model table's codec to the answer.
    const vqxc_device_model_t *model = vqxc_device_model_find(t.row->keyword);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->size, t.row->data_size);
    // Classes without variables leave the query to the framework.
    const int vars_rc =
        (t.row->queries & VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS)) != 0 ? 0 : VQXS_E_NOT_SUPPORTED;
    std::string expected = t.answer;
    expected.resize(t.row->data_size, '\0');
    EXPECT_EQ(std::string(static_cast<const char *>(device_->data_record()), t.row->data_size),
              expected);
    pbuf_t *snap = device_->snapshot();
    pbuf_rewind(snap);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(snap, &total), 0);
    EXPECT_EQ(total, snap->length);
    std::vector<uint8_t> back(model->size, 0xA5);
    ASSERT_EQ(model->codec(snap, PBUF_MODE_DECODE, back.data(), model->version, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.data()), back.size()), expected);

    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), vars_rc);
    std::map<std::string, uint32_t> seen;
    for (const auto &[path, var] : g_vars)
        seen[path] = var.value;
    EXPECT_EQ(seen, t.vars);

    // A failed poll keeps the record, sets the status of the failure and publishes nothing.
    g_instr_fake.result = 1460;
    g_vars.clear();
    EXPECT_NE(poll(), 0);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
    EXPECT_EQ(std::string(static_cast<const char *>(device_->data_record()), t.row->data_size),
              expected);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), vars_rc);
    EXPECT_TRUE(g_vars.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, InstrumentClass, ::testing::ValuesIn(instr_cases()),
                         [](const ::testing::TestParamInfo<instr_case> &info) {
                             std::string name;
                             for (const char *c = info.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(InstrumentDevice, EveryClassHasItsRegistryAndModelRow) {
    for (const vqxs_instrument_class_t *row :
         {&heracell240_instrument_class, &wxt520_instrument_class, &wsh_instrument_class,
          &sr50a_instrument_class, &gps_instrument_class, &semlda_instrument_class,
          &cs450_instrument_class}) {
        ASSERT_NO_FATAL_FAILURE(vqx_test::expect_instrument_registered(row));
        EXPECT_LE(row->data_size, uint32_t(VQXS_INSTRUMENT_DATA_MAX)) << row->keyword;
    }
}

// The GPS fix's valid byte decides, not its first 32 bits; the fix time becomes the
// communication time; a driver that fails at once is not polled again at once.
TEST_F(InstrumentDevice, GpsFixReachesTheTimeSourceRecord) {
    struct fix_case {
        uint8_t valid;
        uint32_t time;
        uint32_t record_valid;
        uint32_t comm_time;
    };
    const uint32_t now = sys_time_now();
    const fix_case cases[] = {
        {1, 1700000100, 1, 1700000100},
        {0, 1700000100, 0, 0}, // quality and satellites still set: not a fix
        {1, 0, 1, now},        // no time in the fix: the present
    };
    ASSERT_EQ(make(&gps_instrument_class), 0);
    for (const fix_case &c : cases) {
        SCOPED_TRACE(c.time);
        gps_fix_t fix{};
        fix.valid = c.valid;
        fix.quality = 2;
        fix.satellites = 7;
        fix.time = c.time;
        fix.latitude = 52.2f;
        g_instr_fake.answer = bytes_of(fix);
        g_instr_fake.result = 0;
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(interval_ms_, 0u); // the driver's wait paces the polls
        EXPECT_EQ(state()->gps.valid, c.record_valid);
        EXPECT_EQ(state()->gps.time, c.time);
        EXPECT_EQ(device_->comm_time, c.comm_time);
        EXPECT_EQ(std::memcmp(device_->data_record(), &fix, sizeof fix), 0);
    }
    g_instr_fake.result = 1460;
    EXPECT_NE(poll(), 0);
    EXPECT_EQ(interval_ms_, uint32_t(VQXS_INSTRUMENT_RETRY_MS));
    EXPECT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), VQXS_E_NOT_SUPPORTED);
}

} // namespace
