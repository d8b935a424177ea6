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

#include "base/status.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/calibration.h"
#include "devices/db_cache.h"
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
#include "memmert/memmert.h"
#include "records/device_records.h"
#include "support_instrument_row.h"
#include "support_line_device.h"

namespace {

// ---- the stand-in driver: answers the test's record, keeps what it was asked ----

struct instr_fake_t {
    std::string answer; // copied into param2 when the request has one
    int result = 0;
    std::vector<uint32_t> codes;
    std::string param1; // the last request's first param1_size bytes
    size_t param1_size = VQXS_INSTRUMENT_PARAM_MAX;
    bool param1_given = false;
    bool param2_given = false;
    const void *open_param = reinterpret_cast<const void *>(uintptr_t(0xDEAD));
    // How the case reads a parameter that points to a record (NULL: compared as a number).
    std::string (*describe_open)(const void *param) = nullptr;
    std::string open_described;
};

instr_fake_t g_instr_fake;

int instr_fake_open(void *, const dev_driver_open_t *open) {
    g_instr_fake.open_param = open->param;
    if (g_instr_fake.describe_open != nullptr)
        g_instr_fake.open_described = g_instr_fake.describe_open(open->param);
    return 0;
}

int instr_fake_call(void *, dev_driver_request_t *request) {
    g_instr_fake.codes.push_back(request->code);
    g_instr_fake.param1_given = request->param1 != nullptr;
    g_instr_fake.param1.assign(request->param1 != nullptr
                             ? static_cast<const char *>(request->param1)
                             : "",
                         request->param1 != nullptr ? g_instr_fake.param1_size : 0);
    g_instr_fake.param2_given = request->param2 != nullptr;
    if (g_instr_fake.result != 0) return g_instr_fake.result;
    if (request->param2 != nullptr)
        std::memcpy(request->param2, g_instr_fake.answer.data(), g_instr_fake.answer.size());
    return 0;
}

const dev_driver_t instr_fake_driver = {
    .context_size = 8, .open = instr_fake_open, .call = instr_fake_call};

// The class under test as the registry knows it, with the stand-in driver.
vqxs_device_query_t g_class_query = nullptr;

int instr_fake_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = g_class_query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &instr_fake_driver;
    return rc;
}

// ---- the variables table stand-in ----

struct instr_var_seen {
    uint32_t value;
    std::string info;
    uint16_t kind;
};
std::map<std::string, instr_var_seen> g_vars;

int instr_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t kind,
                  const char *info, const void *value, bool) {
    uint32_t v = 0;
    std::memcpy(&v, value, 4);
    g_vars[path] = {v, info, kind};
    return 0;
}

// "<path>@<device>:<first byte of the write context>" for every variable made writable.
std::vector<std::string> g_writable;
int instr_var_modify(vqxs_vars_t *, const char *path, const char *device, const void *data,
                     uint32_t size) {
    g_writable.push_back(std::string(path) + "@" + device + ":" +
                         std::to_string(size >= 1 ? *static_cast<const uint8_t *>(data) : -1));
    return 0;
}

const vqxs_device_var_ops_t instr_var_ops = {instr_var_set, nullptr, nullptr, instr_var_modify};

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
    // A parameter pointing to a record: how to read it and what it must say.
    std::string (*describe_open)(const void *param) = nullptr;
    const char *open_described = nullptr;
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

std::string open_text(const void *param) {
    return param != nullptr ? static_cast<const char *>(param) : "(none)";
}

// The appliance's comm path, user name and password as the driver is opened with them.
std::string open_memmert(const void *param) {
    if (param == nullptr) return "(none)";
    const auto *p = static_cast<const memmert_param_t *>(param);
    return std::string(p->path) + "|" + p->user + "|" + p->password;
}

flow_values_t flow_reading() {
    flow_values_t v{};
    v.flow = 12345;
    v.total = 678901;
    return v;
}

memmert_values_t memmert_reading() {
    memmert_values_t v{};
    v.measured = -52;
    v.set_point = 370;
    v.set_point_invalid = 1;
    std::snprintf(v.status, sizeof v.status, "%s", "Access denied");
    return v;
}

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
        {"flow",
         &flow_instrument_class,
         {{"meter_type", "MPW-1"}},
         bytes_of(flow_reading()),
         "",
         2000,
         0,
         {{"Inkubator/FLOW", 12345}, {"Inkubator/TOTAL", 678901}},
         open_text,
         "MPW-1"},
        // A set point the appliance does not give is invalid while the temperature stays valid.
        {"memmert without its set point",
         &memmert_instrument_class,
         {{"username", "operator"}, {"password", "s3cret"}},
         bytes_of(memmert_reading()),
         "",
         2000,
         0,
         {{"Inkubator/T", uint16_t(-52)}, {"Inkubator/TSet", 0x7FFF}},
         open_memmert,
         "fake:instr|operator|s3cret"},
    };
}

class InstrumentDevice : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        if (HasFatalFailure()) return;
        g_instr_fake = instr_fake_t{};
        g_vars.clear();
        g_writable.clear();
        vqxs_device_set_var_ops(&instr_var_ops);
    }
    void TearDown() override {
        vqxs_device_set_var_ops(nullptr);
        line_device_test::TearDown();
    }
    // A device of the row (with the stand-in driver) configured as the manager does: the
    // class's configuration, then the framework's open when the class does not answer it.
    int make(const vqxs_instrument_class_t *row) {
        if (int rc = vqxs_device_class_resolve(row->keyword, &g_class_query); rc != 0) return rc;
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
    g_instr_fake.describe_open = t.describe_open;
    ASSERT_EQ(make(t.row), 0);
    if (t.describe_open != nullptr)
        EXPECT_EQ(g_instr_fake.open_described, t.open_described);
    else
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

    // A failed poll keeps the record and sets the status of the failure; the variables are
    // gone, or (the classes that keep them) shown with their invalid markers.
    g_instr_fake.result = 1460;
    g_vars.clear();
    EXPECT_NE(poll(), 0);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
    EXPECT_EQ(std::string(static_cast<const char *>(device_->data_record()), t.row->data_size),
              expected);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), vars_rc);
    std::map<std::string, uint32_t> down;
    if (t.row->vars_when_down)
        for (uint32_t i = 0; i < t.row->var_count; ++i)
            down[std::string("Inkubator/") + t.row->vars[i].key] = t.row->vars[i].invalid;
    seen.clear();
    for (const auto &[path, var] : g_vars)
        seen[path] = var.value;
    EXPECT_EQ(seen, down);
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
          &cs450_instrument_class, &flow_instrument_class, &memmert_instrument_class}) {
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

// The set temperature is made writable through the device; a write reaches the appliance as its
// set point with the variable's context as the selector, a context other than 0 or 1 is refused
// before the driver is asked, and a failed write is the device's communication error.
TEST_F(InstrumentDevice, MemmertSetPointWritesReachTheAppliance) {
    g_instr_fake.answer = bytes_of(memmert_values_t{});
    ASSERT_EQ(make(&memmert_instrument_class), 0);
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    EXPECT_EQ(g_writable, std::vector<std::string>{"Inkubator/TSet@Inkubator:1"});
    ASSERT_EQ(g_vars.count("Inkubator/TSet"), 1u);
    EXPECT_EQ(g_vars["Inkubator/TSet"].kind, 0); // a device variable: its writes reach the device

    struct write_case {
        int16_t value;
        uint8_t context;
        int driver_result;
        int expect;
        bool asked;
    };
    const write_case cases[] = {
        {375, 1, 0, 0, true},
        {-125, 1, 0, 0, true},
        {375, 2, 0, int(VQXS_E_INTERNAL), false},
        {375, 1, 1460, -1, true}, // the communication error of the failure
    };
    g_instr_fake.param1_size = sizeof(memmert_set_t);
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.value);
        g_instr_fake.codes.clear();
        g_instr_fake.result = c.driver_result;
        vqxs_device_write_value_t write{&c.value, &c.context};
        const int rc = device_->query(VQXS_QUERY_WRITE_VALUE, &write);
        if (c.expect >= 0) {
            EXPECT_EQ(rc, c.expect);
        } else {
            EXPECT_NE(rc, 0);
        }
        if (!c.asked) {
            EXPECT_TRUE(g_instr_fake.codes.empty());
            continue;
        }
        ASSERT_EQ(g_instr_fake.codes, std::vector<uint32_t>{MEMMERT_SET});
        memmert_set_t sent{};
        std::memcpy(&sent, g_instr_fake.param1.data(), sizeof sent);
        EXPECT_EQ(sent.value, c.value);
        EXPECT_EQ(sent.selector, c.context);
        if (c.driver_result != 0) {
            EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
        }
    }
}

// What the classes log, through the engine's measurement write: the table and the record.
struct instr_logged {
    std::string table;
    uint32_t time, value;
};
std::vector<instr_logged> g_logged;
int instr_data_write(vqxdb_t *, const char *name, const char *, const void *record) {
    const auto *r = static_cast<const uint8_t *>(record);
    uint32_t time = 0, value = 0;
    std::memcpy(&time, r, 4);
    std::memcpy(&value, r + 4, 4);
    g_logged.push_back({name, time, value});
    return 0;
}

// On the fake clock, every class with variables logs each of them once a log period (60 s from
// a clock 20 s past a multiple of 60), all at the time the log fell due, with the value it
// publishes.
TEST_F(InstrumentDevice, EveryMeasuringClassLogsItsValuesAtTheLogPeriod) {
    ASSERT_EQ(vqxdb_global_init(), 0);
    vqxs_db_reset(vqxs_db_main());
    ASSERT_EQ(vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0), 0);
    vqxs_device_set_data_writer(instr_data_write);
    for (const instr_case &t : instr_cases()) {
        if (t.row->var_count == 0) continue;
        SCOPED_TRACE(t.what);
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        for (const auto &[key, value] : t.keys)
            ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", key, value), 0);
        g_instr_fake = instr_fake_t{};
        g_instr_fake.answer = t.answer;
        g_logged.clear();
        ASSERT_EQ(make(t.row), 0);
        device_->log_run = 1;
        device_->log_period = 60;
        device_->log_boundary = sys_time_now() - sys_time_now() % 60;
        // The polls' times and the log records of each variable by then.
        const struct {
            uint32_t advance_s;
            size_t logged;
        } steps[] = {{0, 0}, {30, 0}, {10, 1}, {59, 1}, {1, 2}, {125, 3}};
        for (const auto &st : steps) {
            sys_fake_clock_advance(st.advance_s * 1000);
            ASSERT_EQ(poll(), 0);
            EXPECT_EQ(g_logged.size(), st.logged * t.row->var_count) << st.advance_s;
        }
        for (size_t i = 0; i < g_logged.size(); ++i) {
            const instr_logged &l = g_logged[i];
            const std::string key = l.table.substr(l.table.rfind('/') + 1);
            const auto v = t.vars.find("Inkubator/" + key);
            ASSERT_NE(v, t.vars.end()) << l.table;
            EXPECT_EQ(l.value, v->second) << l.table;
            EXPECT_EQ(l.table, std::string(device_->db_name) + "/" + key);
            // One time for the variables of one log, a period or more after the last log's.
            const instr_logged &first = g_logged[i - i % t.row->var_count];
            EXPECT_EQ(l.time, first.time) << l.table;
            if (i >= t.row->var_count && i % t.row->var_count == 0) {
                EXPECT_GE(l.time, g_logged[i - 1].time + 60) << l.table;
            }
        }
        device_->close_driver();
        device_.reset();
        sys_fake_clock_remove();
        sys_fake_clock_install(1000000, 1700000000, 0);
    }
    vqxs_device_set_data_writer(nullptr);
    vqxs_db_reset(vqxs_db_main());
    vqxdb_global_done();
}

// The classes that measure with calibration data mark it in use at every good poll: the
// incubator and the weather transmitter by the device id, the pressure transducer by its
// sensor's serial number (the device id when the answer carries none).
TEST_F(InstrumentDevice, GoodPollsMarkTheirCalibrationDataInUse) {
    cs450_values_t unnamed = cs450_reading(1);
    unnamed.serial_valid = 0;
    const struct {
        const vqxs_instrument_class_t *row;
        std::string answer;
        uint32_t type, serial;
    } cases[] = {
        {&heracell240_instrument_class, bytes_of(hc240_reading()), 114, 7},
        {&wxt520_instrument_class, bytes_of(wxt520_reading()), 84, 7},
        {&cs450_instrument_class, bytes_of(cs450_reading(1)), 82, 12345},
        {&cs450_instrument_class, bytes_of(unnamed), 82, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row->keyword << " " << c.serial);
        vqxs::calibration_manager manager(nullptr);
        g_instr_fake = instr_fake_t{};
        g_instr_fake.answer = c.answer;
        ASSERT_EQ(make(c.row), 0);
        device_->calibration = &manager;
        g_instr_fake.result = 1460; // a failed poll marks nothing
        EXPECT_NE(poll(), 0);
        EXPECT_TRUE(manager.lists().in_use.empty());
        g_instr_fake.result = 0;
        ASSERT_EQ(poll(), 0);
        const vqxs_calibration_lists_t lists = manager.lists();
        ASSERT_EQ(lists.in_use.size(), 1u);
        EXPECT_EQ(lists.in_use[0].device_id, 7u);
        EXPECT_EQ(lists.in_use[0].device_type, c.type);
        EXPECT_EQ(lists.in_use[0].serial, c.serial);
        device_->calibration = nullptr;
        device_->close_driver();
        device_.reset();
    }
}

} // namespace
