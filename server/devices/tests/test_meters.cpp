// The small instrument classes on scripted lines: each class's poll turns its instrument's
// answer into the current-data record clients decode and into its variables (invalid once the
// instrument stops answering), keyword matching, descriptor rows and the refused queries.
#include "devices/meter_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channels.h"
#include "config_home.h"
#include "common/cfg.h"
#include "common/byteorder.h"
#include "common/sys/time.h"
#include "base/status.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "fake_channel.h"
#include "instruments/simple.h"
#include "modbus_instruments/ode2.h"
#include "camera/camera.h"
#include "base/config.h"
#include "support_line_device.h"

namespace meters_test {

// The variables the classes publish, by path.
struct published {
    // Holds the value as a signed 32-bit number whatever the variable's kind, since vars_set reads
    // four bytes.
    int32_t value = 0;
    bool valid = false;
    std::string description, info;
    uint16_t kind = 0;
    // Records only whether the class handed over a slot pointer, not the pointer itself.
    bool slot = false;
};
// Keyed by the full path, device name first, as in "Hala/CO2". A later update overwrites the
// entry, so the map shows the latest state and keeps no history. It outlives a test, which is why
// SetUp clears it.
std::map<std::string, published> g_vars;

// Stands in for the engine's variable update and records what a class publishes. The value is read
// as four little-endian bytes, so a class must pass at least that many; a null value is stored as
// 0, and a null description or info as an empty string, so the comparisons need no null checks.
int vars_set(vqxs_vars_t *, void **slot, uint32_t, const char *path, const char *description,
             uint16_t kind, const char *info, const void *value, bool valid) {
    published &p = g_vars[path];
    p.value = value != nullptr ? int32_t(vqx::get_le32(static_cast<const uint8_t *>(value))) : 0;
    p.valid = valid;
    p.description = description != nullptr ? description : "";
    p.info = info != nullptr ? info : "";
    p.kind = kind;
    p.slot = slot != nullptr;
    return 0;
}
int vars_group(vqxs_vars_t *, void *, const char *, const char *, uint16_t) {
    return 0;
}
// The last entry stays null here; it is the place the inverter's own table fills with
// limit_modify.
const vqxs_device_var_ops_t g_ops = {vars_set, nullptr, vars_group, nullptr};

std::string le32(int32_t v) {
    std::string s(4, '\0');
    vqx::put_le32(reinterpret_cast<uint8_t *>(s.data()), uint32_t(v));
    return s;
}

// Common ground of the instrument tests: a device on a scripted line whose variables land in
// g_vars. The operations are installed for the whole process, not for one device, so TearDown has
// to take them out again before another test runs.
class Meters : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        // A fatal assertion in the base class leaves only that function, so the failure has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        vqxs_device_set_var_ops(&g_ops);
        g_vars.clear();
    }
    void TearDown() override {
        line_device_test::TearDown();
        vqxs_device_set_var_ops(nullptr);
    }
    // Opens the line first and returns its error code before any device exists. The name "Hala"
    // becomes the first part of the variable paths. Keys belong in tree_ before this call, because
    // the wiring at the end hands that tree to the device.
    int make(vqxs_device_query_t query, const char *type, const char *path) {
        if (int rc = open_line(path); rc != 0) return rc;
        device_ = std::make_unique<vqxs::device>(query, 7, nullptr, nullptr, nullptr, "Hala", type);
        return vqx_test::device_wire(*device_, wiring(), type, &tree_, path);
    }
    // The current-data record as clients receive it, without its total length.
    std::string snapshot() {
        pbuf_t *snap = device_->snapshot();
        // The first four bytes are the total length, so a snapshot must hold at least that many.
        // The explicit size keeps zero bytes inside the record.
        return std::string(reinterpret_cast<const char *>(snap->data) + 4, snap->length - 4);
    }
};

// Runs two polls per instrument: one answered, one met with silence. The second shows that the
// variables stay published but lose their validity.
TEST_F(Meters, PollPublishesTheReadingAndLosesItWithTheInstrument) {
    struct var_case {
        const char *path;
        int32_t value;
        uint16_t kind;
        bool slot;
        const char *description;
    };
    struct poll_case {
        const char *type;
        vqxs_device_query_t query;
        const char *meter_type; // CO2A's "meter_type", or NULL
        // Empty for an instrument that sends unasked; the script then expects no request.
        std::string expect;     // what the driver sends
        std::string answer;     // what the instrument answers
        std::string wire;       // the current data clients decode
        std::vector<var_case> vars;
    };
    // The expected values come from the drivers' own conversions, so this test checks how a
    // reading travels to record and variable, not the conversion itself. The raw word 0x0456 goes
    // on the line low byte first, as 56 04.
    const uint16_t co2 = co2a_convert(co2a_type_index("ZT-62x"), 0x0456);
    uint16_t pressure = 0;
    // The same five digits end the PCC50 answer below, after its two leading bytes. Strings with
    // zero bytes are built with an explicit length, as a plain literal would stop at the first
    // one.
    const uint8_t digits[5] = {0, 1, 3, 2, 5};
    ASSERT_EQ(pcc50_decode(digits, &pressure), 0);
    const poll_case cases[] = {
        {"CO2A",
         co2a_device_query,
         "ZT-62x",
         "",
         std::string("\x56\x04", 2),
         std::string(1, char(co2a_type_index("ZT-62x"))) + std::string(1, char(co2 & 0xFF)) +
             std::string(1, char(co2 >> 8)),
         {{"Hala/CO2", co2, 0, true, "CO2"}}},
        {"PCC50",
         pcc50_device_query,
         nullptr,
         "\x23\x3F\x21",
         std::string("\x13\x10\x00\x01\x03\x02\x05", 7),
         std::string(1, char(pressure & 0xFF)) + std::string(1, char(pressure >> 8)),
         {{"Hala/P", pressure, 0, true, "P"}}},
    };
    for (const poll_case &c : cases) {
        SCOPED_TRACE(c.type);
        g_vars.clear();
        // A fresh tree per row keeps the "meter_type" of the CO2A row from reaching the PCC50
        // device.
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        if (c.meter_type != nullptr) {
            ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", "meter_type", c.meter_type), 0);
        }
        auto script = vqx_test::fake_channel_script("fake:instr");
        if (!c.expect.empty()) {
            script->expect(c.expect);
        }
        script->answer(c.answer);
        // The request is expected a second time because the failing poll also asks before it meets
        // the silence.
        if (!c.expect.empty()) {
            script->expect(c.expect);
        }
        script->time_out();
        ASSERT_EQ(make(c.query, c.type, "fake:instr"), 0);
        EXPECT_EQ(device_->data_version, 1);

        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(interval_ms_, 1000u);
        EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        EXPECT_EQ(snapshot(), c.wire);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        for (const var_case &v : c.vars) {
            // The count comes first: indexing the map with an unpublished path would insert a
            // default entry and hide the missing variable.
            ASSERT_EQ(g_vars.count(v.path), 1u) << v.path;
            const published &p = g_vars[v.path];
            EXPECT_EQ(p.value, v.value) << v.path;
            EXPECT_TRUE(p.valid) << v.path;
            EXPECT_EQ(p.kind, v.kind) << v.path;
            EXPECT_EQ(p.slot, v.slot) << v.path;
            EXPECT_EQ(p.description, v.description) << v.path;
        }

        // The instrument goes silent: a communication error, the variables invalid.
        EXPECT_NE(poll(), 0);
        EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        for (const var_case &v : c.vars)
            EXPECT_FALSE(g_vars[v.path].valid) << v.path;
        // Collects what the line itself noticed, such as a request that differs from the script,
        // which the polls' return codes need not show.
        EXPECT_TRUE(vqx_test::fake_channel_script("fake:instr")->failures().empty())
            << vqx_test::fake_channel_script("fake:instr")->report();
        // The driver is closed and the device destroyed before the line they work on goes away.
        // The reset then drops the script, so the next row starts with an empty one under the same
        // name.
        device_->close_driver();
        device_.reset();
        line_.reset();
        vqx_test::fake_channel_reset();
    }
}

TEST(InstrumentClasses, RowsMatchTheirKeywordsOnly) {
    struct row_case {
        const char *keyword;
        vqxs_device_query_t query;
        uint32_t data_size;
        uint32_t var_slots;
    };
    const row_case rows[] = {
        {"CO2A", co2a_device_query, 8, 1},
        {"MA500", ma500_device_query, 12, 0},
        {"PCC50", pcc50_device_query, 2, 1},
        {"PLANET_ICA102", planet_ica102_device_query, 76, 0},
    };
    for (const row_case &r : rows) {
        SCOPED_TRACE(r.keyword);
        vqxs_device_query_t query = nullptr;
        ASSERT_EQ(vqxs_device_class_resolve(r.keyword, &query), 0);
        EXPECT_EQ(query, r.query);
        // The lower-case spelling gets 0 from all four classes, CO2A's own included, so 0 means no
        // match here and case counts. In the resolve call above, 0 means success instead.
        vqxs_device_match_t lower{"co2a"};
        EXPECT_EQ(r.query(nullptr, VQXS_QUERY_MATCH, &lower), 0);
        vqxs_device_class_info_t info{};
        // Descriptor and match queries are answered without a device, hence the null first
        // argument.
        ASSERT_EQ(r.query(nullptr, VQXS_QUERY_DESCRIPTOR, &info), 0);
        EXPECT_EQ(info.data_size, r.data_size);
        EXPECT_EQ(info.var_count, r.var_slots);
        // The class and the client's model table must name the same serializer, or clients would
        // decode the record wrongly. The keyword has to be in that table, as the result is used
        // without a null check.
        EXPECT_EQ(info.data_serializer, vqxc_device_model_find(r.keyword)->codec);
        EXPECT_EQ(r.query(nullptr, VQXS_QUERY_SET_INPUT, nullptr), VQXS_E_NOT_SUPPORTED);
    }
}

// ---- the frequency inverter ----

namespace ode2_test {

// A scripted inverter behind the class: what the class sent, and what the inverter reports.
struct inverter {
    std::vector<std::pair<uint32_t, ode2_speed_t>> sent;
    ode2_speed_t present{};
    int fail = 0;
} g_inverter;

int fake_open(void *, const dev_driver_open_t *) {
    return 0;
}
int fake_close(void *) {
    return 0;
}
// Plays the inverter's side: param1 carries what the class sends, param2 receives what it asks
// for. A speed request is logged and also becomes the reported state, so a later poll reads back
// what was sent unless the test changes it.
int fake_call(void *, dev_driver_request_t *r) {
    if (g_inverter.fail != 0) return g_inverter.fail;
    if (r->code == ODE2_SET_SPEED) {
        ode2_speed_t s = *static_cast<const ode2_speed_t *>(r->param1);
        g_inverter.sent.push_back({r->code, s});
        g_inverter.present.speed = s.speed;
        // Mode 0 asks to leave the mode alone, so the reported one survives a write that carries
        // only a speed.
        if (s.mode != 0) g_inverter.present.mode = s.mode;
        return 0;
    }
    if (r->code == ODE2_REPORT) {
        *static_cast<ode2_speed_t *>(r->param2) = g_inverter.present;
        return 0;
    }
    // Logged with speed 0 and without touching the reported state; sent_speeds filters such
    // entries out by their code.
    if (r->code == ODE2_SET_MODE) {
        ode2_speed_t s{0, *static_cast<const uint8_t *>(r->param1)};
        g_inverter.sent.push_back({r->code, s});
        return 0;
    }
    return 87;
}
// Needs static storage, because its address is a template argument of the class query below.
const dev_driver_t fake_driver = vqx_test::stand_in_driver(fake_open, fake_close, fake_call);

// The class with the scripted inverter as its driver.
const vqxs_device_query_t query = vqx_test::class_on_driver<ode2_device_query, &fake_driver>;

// The limit variable as the engine would show it.
struct limit_var {
    // While false, limit_read answers as if the variable did not exist, whatever the other fields
    // hold.
    bool present = false;
    std::string info = "x3.1|Pa|888.8|0|4|||||0";
    int32_t value = 0;
    bool valid = true;
    std::vector<bool> locked; // the lock flag of each read
} g_limit;

int limit_read(void *, const char *name, bool locked, vqxs_device_var_reading_t *out) {
    // Noted before the name is checked, so reads of a missing variable are recorded too.
    g_limit.locked.push_back(locked);
    if (!g_limit.present || std::strcmp(name, "Sala/dP") != 0) return VQXS_E_UNKNOWN;
    *out = vqxs_device_var_reading_t{};
    std::snprintf(out->info, sizeof out->info, "%s", g_limit.info.c_str());
    vqx::put_le32(out->value, uint32_t(g_limit.value));
    out->value_size = 4;
    out->valid = g_limit.valid ? 1 : 0;
    return 0;
}
std::vector<std::string> g_registered;
// Flattens a registration to "path@device:datum". A datum of a size other than one byte shows up
// as -1, so a wrong size fails the comparison instead of being read as a byte.
int limit_modify(vqxs_vars_t *, const char *path, const char *device, const void *data,
                 uint32_t size) {
    g_registered.push_back(std::string(path) + "@" + device + ":" +
                           std::to_string(size == 1 ? *static_cast<const uint8_t *>(data) : -1));
    return 0;
}
const vqxs_device_var_ops_t g_ops = {vars_set, nullptr, vars_group, limit_modify};

} // namespace ode2_test

class Inverter : public Meters {
  protected:
    void SetUp() override {
        // The base installs the plain table first; the one with limit_modify has to be set after
        // it, or the registrations would not be recorded.
        Meters::SetUp();
        ode2_test::g_inverter = {};
        ode2_test::g_limit = {};
        ode2_test::g_registered.clear();
        vqxs_device_set_var_ops(&ode2_test::g_ops);
        vqxs_device_set_var_reader(ode2_test::limit_read, nullptr);
    }
    void TearDown() override {
        vqxs_device_set_var_reader(nullptr, nullptr);
        Meters::TearDown();
    }
    int make_inverter(std::initializer_list<std::pair<const char *, int>> keys,
                      const char *limit_var = nullptr) {
        // The keys must be in the tree before make builds the device. EXPECT is used because the
        // ASSERT macros return without a value and cannot stand in a function that returns int.
        for (const auto &k : keys) {
            EXPECT_EQ(cfg_set_int_at(&tree_, "device/1", k.first, k.second), 0);
        }
        if (limit_var != nullptr) {
            EXPECT_EQ(cfg_set_string_at(&tree_, "device/1", "ode2_speed_limit_var", limit_var), 0);
        }
        return make(ode2_test::query, "ODE2", "fake:ode2");
    }
    // Empties the log as it reads it, so a call returns only the speeds sent since the previous
    // one. Mode requests are dropped along with them.
    std::vector<uint16_t> sent_speeds() {
        std::vector<uint16_t> out;
        for (const auto &s : ode2_test::g_inverter.sent)
            if (s.first == ODE2_SET_SPEED) out.push_back(s.second.speed);
        ode2_test::g_inverter.sent.clear();
        return out;
    }
};

TEST_F(Inverter, TheLimitLowersTheSetpointUnlessTheLimitVariableLiftsIt) {
    struct limit_case {
        const char *what;
        int speed;
        bool var_present;
        int32_t var_value;
        bool var_valid;
        std::vector<uint16_t> first, later; // speeds sent by the first and the second poll
    };
    // No row sets "ode2_speed_limit", so the 200 is the limit the class applies without that key.
    // A setpoint of 300 goes out as 200, while 150 passes unchanged. The variable lifts the limit
    // only when it exists, is valid and is above 0.
    const limit_case cases[] = {
        {"no limit variable", 300, false, 0, true, {200}, {200}},
        {"below the limit: sent once", 150, false, 0, true, {150}, {}},
        {"variable above 0 lifts it", 300, true, 12, true, {300}, {}},
        {"variable at 0", 300, true, 0, true, {200}, {200}},
        {"variable invalid", 300, true, 12, false, {200}, {200}},
    };
    for (const limit_case &c : cases) {
        SCOPED_TRACE(c.what);
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        ode2_test::g_inverter = {};
        ode2_test::g_limit = {};
        ode2_test::g_limit.present = c.var_present;
        ode2_test::g_limit.value = c.var_value;
        ode2_test::g_limit.valid = c.var_valid;
        ASSERT_EQ(make_inverter({{"ode2_speed", c.speed}, {"ode2_mode", 1}}, "Sala/dP"), 0);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(sent_speeds(), c.first);
        // The inverter keeps what it was sent, so nothing counts as changed at it.
        ode2_test::g_inverter.present = {uint16_t(c.speed), 1};
        // The report now equals the configured setpoint in mode 1, so it is not taken for a change
        // made by hand. With 300 reported and a limit of 200 in force, 200 is sent again; with 150
        // reported, or 300 with the limit lifted, nothing is left to send.
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(sent_speeds(), c.later);
        device_->close_driver();
        device_.reset();
    }
}

// Follows a setpoint both ways: from the configuration to the inverter, and from the inverter back
// into the configuration store. The limit key 0 switches limiting off, so 300 goes out whole.
TEST_F(Inverter, PublishesZeroWhenStoppedAndKeepsAChangeMadeAtTheInverter) {
    vqx_test::config_home home;
    ASSERT_EQ(make_inverter({{"ode2_speed", 300}, {"ode2_mode", 2}, {"ode2_speed_limit", 0}}), 0);
    // The device writes its changed setpoints into the store it was made with.
    device_->close_driver();
    // The first device served to fill tree_ with the keys. It is destroyed before its line is
    // replaced.
    device_.reset();
    line_ = std::make_unique<vqx_test::channel>();
    ASSERT_EQ(line_->open("fake:ode2"), 0);
    {
        // The node must exist in the store first, since the device takes its section name from it
        // and later writes its setpoints there. The hold ends with the block, before the polls
        // that store them.
        vqxs::config_hold hold(home.cfg());
        cfg_node_t *node = cfg_add_node(hold.tree(), nullptr, "device/1");
        ASSERT_NE(node, nullptr);
        device_ = std::make_unique<vqxs::device>(ode2_test::query, 7, home.cfg(), hold.tree(), node,
                                                 "Wentylator", "ODE2");
    }
    EXPECT_STREQ(device_->section, "device/1");
    vqx_test::device_wiring wired = wiring();
    wired.config = home.cfg();
    ASSERT_EQ(vqx_test::device_wire(*device_, wired, "ODE2", &tree_, "fake:ode2"), 0);

    ode2_test::g_inverter.present = {0, 0};
    ASSERT_EQ(poll(), 0); // sends 300 in mode 2 (stopped)
    EXPECT_EQ(sent_speeds(), std::vector<uint16_t>{300});
    // 300 is 0x012C, stored as 2C 01, followed by mode 2. The record keeps the setpoint although
    // the published "V" is 0.
    EXPECT_EQ(snapshot(), std::string("\x2C\x01\x02", 3));
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(g_vars["Wentylator/V"].value, 0); // stopped: 0
    EXPECT_TRUE(g_vars["Wentylator/V"].valid);
    EXPECT_EQ(ode2_test::g_registered, std::vector<std::string>{"Wentylator/V@Wentylator:1"});

    // Someone runs the inverter at 45.0 Hz by hand: the next poll keeps it.
    ode2_test::g_inverter.present = {450, 1};
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(sent_speeds().empty());
    {
        // The hand-made change replaced 300 and mode 2 in the store as well, so it would outlast
        // this device object.
        vqxs::config_hold hold(home.cfg());
        EXPECT_EQ(cfg_get_int_at(hold.tree(), device_->section, "ode2_speed", 0), 450);
        EXPECT_EQ(cfg_get_int_at(hold.tree(), device_->section, "ode2_mode", 0), 1);
    }
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(g_vars["Wentylator/V"].value, 450);

    // A user's write of "V" goes out at once with mode 0 (leave the mode); without the
    // registration's datum it is refused.
    const uint16_t speed = 380;
    const uint8_t datum = 1, other = 2;
    vqxs_device_write_value_t write{&speed, &datum};
    ASSERT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &write), 0);
    // The log was emptied by sent_speeds above, so the one entry is the write itself, sent without
    // waiting for a poll.
    ASSERT_EQ(ode2_test::g_inverter.sent.size(), 1u);
    EXPECT_EQ(ode2_test::g_inverter.sent[0].second.speed, 380);
    EXPECT_EQ(ode2_test::g_inverter.sent[0].second.mode, 0);
    ode2_test::g_inverter.sent.clear();
    for (const void *context :
         {static_cast<const void *>(nullptr), static_cast<const void *>(&other)}) {
        vqxs_device_write_value_t bad{&speed, context};
        EXPECT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &bad), int(VQXS_E_INTERNAL));
    }
    EXPECT_TRUE(ode2_test::g_inverter.sent.empty());
}

// What the inverter logs through the engine's measurement write: the table and the value.
std::vector<std::pair<std::string, int32_t>> g_ode2_logged;
int ode2_data_write(vqxdb_t *, const char *name, const char *, const void *record) {
    int32_t value = 0;
    // The value starts at byte 4 of the record; memcpy avoids reading it through a possibly
    // misaligned pointer.
    std::memcpy(&value, static_cast<const uint8_t *>(record) + 4, 4);
    g_ode2_logged.push_back({name, value});
    return 0;
}

// On the fake clock the inverter logs "V" once a log period: the frequency it reads, 0 while
// it reports the stop mode.
TEST_F(Inverter, LogsItsFrequencyOnceALogPeriodAndZeroWhileStopped) {
    ASSERT_EQ(vqxdb_global_init(), 0);
    vqxs_db_reset(vqxs_db_main());
    ASSERT_EQ(vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0), 0);
    vqxs_device_set_data_writer(ode2_data_write);
    g_ode2_logged.clear();
    ASSERT_EQ(make_inverter({{"ode2_speed", 150}, {"ode2_mode", 1}}), 0);
    device_->log_run = 1;
    device_->log_period = 60;
    // Puts the last boundary on the whole minute at or before now, so logging is due on minute
    // marks rather than a minute after the start.
    device_->log_boundary = sys_time_now() - sys_time_now() % 60;
    const std::string table = std::string(device_->db_name) + "/V";
    // The expected lists are cumulative, as the log is not cleared between steps. The advances add
    // up to 0, 30, 40, 99 and 100 s, and entries appear at 40 and 100 s, exactly one period apart;
    // this fits a clock that starts 20 s past a minute.
    const struct {
        uint32_t advance_s;
        uint8_t mode;
        std::vector<std::pair<std::string, int32_t>> logged;
    } steps[] = {
        {0, 1, {}},
        {30, 1, {}},
        {10, 1, {{table, 150}}},
        {59, 1, {{table, 150}}},
        {1, ODE2_MODE_STOP, {{table, 150}, {table, 0}}},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(st.advance_s);
        sys_fake_clock_advance(st.advance_s * 1000);
        // Only the mode changes; the reported speed stays 150, so the final 0 comes from the stop
        // mode and not from the speed.
        ode2_test::g_inverter.present.mode = st.mode;
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(g_ode2_logged, st.logged);
    }
    vqxs_device_set_data_writer(nullptr);
    vqxs_db_reset(vqxs_db_main());
    vqxdb_global_done();
}

// A write of "V" arrives from the variables table, which holds its lock: the limit variable is
// then read without taking the lock again (a second take would deadlock), a poll's read takes it.
TEST_F(Inverter, AWriteOfVReadsTheLimitVariableUnderTheTableLockItHolds) {
    ode2_test::g_limit.present = true;
    // A value above 0 lifts the limit, so 380 goes out whole; had the write failed to read the
    // variable, the limit would have applied.
    ode2_test::g_limit.value = 12;
    ASSERT_EQ(make_inverter({{"ode2_speed", 300}, {"ode2_mode", 1}}, "Sala/dP"), 0);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(sent_speeds(), std::vector<uint16_t>{300}); // lifted
    const uint16_t speed = 380;
    const uint8_t datum = 1;
    vqxs_device_write_value_t write{&speed, &datum};
    ASSERT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &write), 0);
    EXPECT_EQ(sent_speeds(), std::vector<uint16_t>{380});
    // The first read is the poll's, the second the write's; true tells the reader that the caller
    // already holds the lock.
    EXPECT_EQ(ode2_test::g_limit.locked, (std::vector<bool>{false, true}));
}

// ---- the network camera ----

namespace camera_test {

struct camera {
    int info_calls = 0;
    std::vector<std::string> pictures; // paths handed back
    std::string folder;
    std::string next_path; // empty: a path inside the folder
    int fail_picture = 0;
} g_camera;

int open(void *, const dev_driver_open_t *o) {
    g_camera.folder = static_cast<const camera_param_t *>(o->param)->folder;
    return 0;
}
int close(void *) {
    return 0;
}
int call(void *, dev_driver_request_t *r) {
    if (r->code == CAMERA_GET_INFO) {
        auto *info = static_cast<camera_info_t *>(r->param2);
        std::memset(info, 0, sizeof *info);
        std::snprintf(info->maker, sizeof info->maker, "Maker");
        ++g_camera.info_calls;
        return 0;
    }
    // Hands back a path without creating a file. A failure returns before the path is recorded, so
    // the picture count covers successes only, and that count also numbers the names: img0, img1
    // and so on.
    if (r->code == CAMERA_TAKE_PICTURE) {
        if (g_camera.fail_picture != 0) return g_camera.fail_picture;
        std::string path = g_camera.next_path.empty()
                               ? g_camera.folder + "/img" + std::to_string(g_camera.pictures.size())
                               : g_camera.next_path;
        std::snprintf(static_cast<char *>(r->param2), CAMERA_PATH_SIZE, "%s", path.c_str());
        g_camera.pictures.push_back(path);
        return 0;
    }
    return 87;
}
const dev_driver_t driver = vqx_test::stand_in_driver(open, close, call);

const vqxs_device_query_t query = vqx_test::class_on_driver<camera_device_query, &driver>;

} // namespace camera_test

TEST_F(Meters, CameraTakesAnImagePerPeriodAndCatchesUpMissedOnes) {
    camera_test::g_camera = {};
    vqx_test::config_home home;
    ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", "name", "Brama"), 0);
    ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "image_period", 0), 0); // every minute
    line_ = std::make_unique<vqx_test::channel>();
    ASSERT_EQ(line_->open("fake:cam"), 0);
    device_ = std::make_unique<vqxs::device>(camera_test::query, 7, home.cfg(), nullptr, nullptr,
                                             "Brama", "CAMERA");
    vqx_test::device_wiring wired = wiring();
    wired.config = home.cfg();
    ASSERT_EQ(vqx_test::device_wire(*device_, wired, "CAMERA", &tree_, "fake:cam"), 0);
    {
        // The settings may be read only between lock and unlock, so the comparison sits inside the
        // pair.
        const vqxs_config_settings_t *settings = vqxs_config_lock_paths(home.cfg());
        EXPECT_EQ(camera_test::g_camera.folder, settings->dir_camera);
        vqxs_config_unlock_paths(home.cfg());
    }

    // The first poll takes an image; polls within the minute take none.
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(camera_test::g_camera.pictures.size(), 1u);
    EXPECT_EQ(snapshot().substr(0, 5), "Maker");
    sys_fake_clock_advance(30000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(camera_test::g_camera.pictures.size(), 1u);

    // Three and a half minutes without polls: the next polls take one image each until the
    // image time has caught up (three missed periods), then one a minute again.
    sys_fake_clock_advance(180000);
    // By now 210 s have passed since the first image, which holds three whole minutes. Three polls
    // therefore take one image each, and the fourth finds none due.
    for (size_t expected : {2u, 3u, 4u, 4u}) {
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(camera_test::g_camera.pictures.size(), expected);
    }
    sys_fake_clock_advance(60000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(camera_test::g_camera.pictures.size(), 5u);

    // A failed image is a communication error; a path outside the camera directory is refused.
    sys_fake_clock_advance(60000);
    camera_test::g_camera.fail_picture = 1460;
    EXPECT_NE(poll(), 0);
    EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    camera_test::g_camera.fail_picture = 0;
    // The path begins with the camera folder but climbs out of it through "..", so comparing the
    // beginning alone would let it pass.
    camera_test::g_camera.next_path = camera_test::g_camera.folder + "/../etc/x.jpg";
    // Another minute makes an image due again; without one the poll would not ask the camera and
    // the path would go unchecked.
    sys_fake_clock_advance(60000);
    EXPECT_EQ(poll(), VQXS_E_DEVICE_DATA);
}

} // namespace meters_test
