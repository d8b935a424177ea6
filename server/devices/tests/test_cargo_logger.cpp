// The shipment terminal class's pieces: the terminal's 248-byte unit filled field by field, the
// shipment's info pack, the input series names and the registry row; and the class on a
// stand-in driver with a main database of its own: where a terminal's download stood is kept
// with the logs stored, whatever request 1 said of the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/config.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/cargo_logger.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "fake_channel.h"
#include "records/receiver_record.h"
#include "support_device_wiring.h"

namespace {

TEST(CargoLoggerClass, TerminalFillsItsUnitFieldByField) {
    cargo_logger_data_t d{};
    d.serial = 0x01020304;
    d.firmware.major = 1, d.firmware.minor = 3, d.firmware.patch = 16;
    d.data_valid = 1;
    d.error = 1;
    d.clock_off = 1;
    d.hidden = 1;
    d.downloading = 1;
    d.progress = 7, d.progress_max = 10;
    // Fields of the driver's record that the unit does not carry must not leak into it.
    std::memset(d.raw, 0xAB, sizeof d.raw);
    std::memset(d.model_block, 0xCD, sizeof d.model_block);
    uint8_t unit[VQXC_CARGO_UNIT_SIZE];
    std::memset(unit, 0xEE, sizeof unit);
    cargo_logger_device_unit(d, 1800000000u, unit);

    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_SERIAL), 0x01020304u);
    EXPECT_EQ(unit[VQXC_CARGO_U_FIRMWARE], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_FIRMWARE + 1], 3);
    EXPECT_EQ(unit[VQXC_CARGO_U_FIRMWARE + 2], 16);
    EXPECT_EQ(unit[VQXC_CARGO_U_CONTACT_VALID], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_UNSUPPORTED], 0);
    EXPECT_EQ(unit[VQXC_CARGO_U_NAME], 0); // no name: the client names it by its serial
    EXPECT_EQ(unit[VQXC_CARGO_U_ERROR], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_CLOCK_NOT_SET], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_HIDDEN], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_READING], 1);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_REMAINING), 7u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_TOTAL), 10u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_LAST_CONTACT), 1800000000u);
    // Everything else is zero.
    std::set<size_t> set_bytes = {0, 1, 2, 3, 4, 5, 6, 116, 228, 229, 230, 231, 232, 236,
                                  240, 241, 242, 243};
    for (size_t i = 0; i < VQXC_CARGO_UNIT_SIZE; ++i) {
        if (set_bytes.count(i) == 0) {
            EXPECT_EQ(unit[i], 0) << "byte " << i;
        }
    }

    // Not downloading: no progress shown, whatever the driver's counters hold.
    d.downloading = 0;
    cargo_logger_device_unit(d, 0, unit);
    EXPECT_EQ(unit[VQXC_CARGO_U_READING], 0);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_REMAINING), 0u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_TOTAL), 0u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_LAST_CONTACT), 0u);
}

TEST(CargoLoggerClass, ShipmentPackCarriesTheLogsKeys) {
    cargo_logger_log_t log;
    log.id = 4;
    log.serial = 555;
    std::memcpy(log.cargo_name, "Apples", 7);
    log.kinds[0] = 1, log.kinds[1] = 2;
    log.interval = 300;
    log.alarm_lo[0] = -50, log.alarm_lo[1] = 300;
    log.alarm_hi[0] = 100, log.alarm_hi[1] = 900;
    log.config_id = 9;
    log.start = 1800000000;
    log.last_change = 1800003600;
    log.end = 0; // running: the pack ends at the last change
    auto entries = cargo_logger_device_pack(31, log);
    std::string joined;
    for (const auto &e : entries) joined += e.key + "=" + e.value + ";";
    EXPECT_EQ(joined, "device_id=31;time_from=1800000000;time_to=1800003600;config_id=9;"
                      "interval=300;cargo_name=Apples;dev_sn=555;input_type=1,2;"
                      "input_alarm_lo=-50,300;input_alarm_hi=100,900;");
    log.end = 1800007200; // ended: the pack ends with the log
    entries = cargo_logger_device_pack(31, log);
    EXPECT_EQ(entries[2].value, "1800007200");
}

TEST(CargoLoggerClass, PackIdsAreStablePerLogAndDifferBetweenTerminals) {
    const int32_t a = cargo_logger_device_pack_id(31, 4, 1800000000);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, cargo_logger_device_pack_id(31, 4, 1800000000));
    EXPECT_NE(a, cargo_logger_device_pack_id(32, 4, 1800000000));
    EXPECT_NE(a, cargo_logger_device_pack_id(31, 5, 1800000000));
}

TEST(CargoLoggerClass, InputSeriesFollowTheirKinds) {
    struct row {
        uint8_t k0, k1;
        const char *s0, *s1;
    } rows[] = {
        {1, 2, "T", "RH"}, {2, 1, "RH", "T"}, {1, 1, "T", "T1"}, {0, 2, "", "RH"}, {3, 0, "", ""},
    };
    for (const row &r : rows) {
        cargo_logger_log_t log;
        log.kinds[0] = r.k0, log.kinds[1] = r.k1;
        EXPECT_EQ(cargo_logger_device_series(log, 0), r.s0) << int(r.k0) << "," << int(r.k1);
        EXPECT_EQ(cargo_logger_device_series(log, 1), r.s1) << int(r.k0) << "," << int(r.k1);
    }
}

TEST(CargoLoggerClass, AlarmsFollowTheNewestReportOfEachInput) {
    struct row {
        int16_t older0, newest0, newest1;
        uint8_t kind1;
        uint32_t bits;
    } rows[] = {
        {500, 0, 500, 2, 0},                       // inside both limits; an old excursion
        {0, -60, 500, 2, 1u << 1},                 // input 1 below: id 2
        {0, 0, 950, 2, 1u << 10},                  // input 2 above: id 11
        {0, 150, 250, 2, (1u << 9) | (1u << 2)},   // input 1 above (10), input 2 below (3)
        {0, 0, 250, 0, 0},                         // an input without a kind raises nothing
    };
    for (const row &r : rows) {
        cargo_logger_log_t log;
        log.kinds[0] = 1, log.kinds[1] = r.kind1;
        log.alarm_lo[0] = -50, log.alarm_hi[0] = 100;
        log.alarm_lo[1] = 300, log.alarm_hi[1] = 900;
        log.entries.push_back({100, 1, 0, r.older0, 0, ""});
        log.entries.push_back({200, 1, 0, r.newest0, 0, ""});
        log.entries.push_back({150, 2, 1, r.newest1, 0, ""});
        log.entries.push_back({210, CARGO_KIND_COMMENT, CARGO_SLOT_COMMENT, 0, 0, "x"});
        EXPECT_EQ(cargo_logger_device_alarms(log), r.bits)
            << r.newest0 << " " << r.newest1 << " " << int(r.kind1);
    }
}

TEST(CargoLoggerClass, TheKeywordResolvesToItsClass) {
    vqxs_device_query_t query = nullptr;
    EXPECT_EQ(vqxs_device_class_resolve("CARGO-LOGGER", &query), 0);
    EXPECT_EQ(query, &cargo_logger_device_query);
}

// ---- the class on a stand-in driver ----

// The driver's side: the terminals request 1 lists, the logs request 3 gives, what request 4
// and the restore at configuration got.
struct cargo_stand_in {
    std::vector<cargo_logger_data_t> listed;
    std::vector<cargo_logger_taken_t> to_take;
    int acknowledged = 0;
    std::vector<cargo_logger_data_t> restored;
} g_cargo;

// The variables and events the class gives the engine.
struct cargo_var {
    int32_t value;
    bool valid;
};
std::map<std::string, cargo_var> g_cargo_vars;
std::vector<std::array<int32_t, 3>> g_cargo_events; // alarm, parameter, state

int cargo_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                  const char *, const void *value, bool valid) {
    int32_t v = 0;
    std::memcpy(&v, value, 4);
    g_cargo_vars[path] = {v, valid};
    return 0;
}
const vqxs_device_var_ops_t cargo_var_ops = {cargo_var_set, nullptr, nullptr, nullptr};

int cargo_stand_in_open(void *, const dev_driver_open_t *) {
    return 0;
}
int cargo_stand_in_close(void *) {
    return 0;
}
int cargo_stand_in_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case CARGO_REQ_CALLBACKS: return 0;
    case CARGO_REQ_RESTORE:
        g_cargo.restored = *static_cast<const std::vector<cargo_logger_data_t> *>(r->param1);
        return 0;
    case CARGO_REQ_DATA: {
        // As the driver: a listed terminal replaces the list's entry but keeps its model block.
        auto *list = static_cast<cargo_logger_data_list_t *>(r->param1);
        for (cargo_logger_data_t d : g_cargo.listed) {
            auto it = std::find_if(list->loggers.begin(), list->loggers.end(),
                                   [&](const cargo_logger_data_t &e) { return e.serial == d.serial; });
            if (it == list->loggers.end()) {
                list->loggers.push_back(d);
            } else {
                std::memcpy(d.model_block, it->model_block, CARGO_MODEL_BLOCK);
                *it = d;
            }
            list->changes++;
        }
        return 0;
    }
    case CARGO_REQ_LOGS:
        *static_cast<std::vector<cargo_logger_taken_t> *>(r->param1) = g_cargo.to_take;
        return 0;
    case CARGO_REQ_LOGS_TAKEN: g_cargo.acknowledged++; return 0;
    default: return 87;
    }
}
const dev_driver_t cargo_stand_in_driver =
    vqx_test::stand_in_driver(cargo_stand_in_open, cargo_stand_in_close, cargo_stand_in_call);
const vqxs_device_query_t cargo_on_stand_in =
    vqx_test::class_on_driver<cargo_logger_device_query, &cargo_stand_in_driver>;

// The start of the test terminal's log: 3000 s before the fake clock's wall time.
constexpr int32_t k_cargo_log_start = 1797588000 - 3000;

class CargoLoggerDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&vqx_test::fake_transport}));
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        sys_fake_clock_install(1000000, 1797588000, 0);
        g_cargo = {};
        g_cargo_vars.clear();
        g_cargo_events.clear();
        vqxs_device_set_var_ops(&cargo_var_ops);
        vqxs_device_set_event_sink([](vqxs_device_t *, int32_t event, int32_t param, int32_t state) {
            if (event > 0) g_cargo_events.push_back({event, param, state}); // not the link's
            return 0;
        });
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        std::string location = "fdb:" + home_.data("cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
        // The engine's measurement writer: a buffered append.
        vqxs_device_set_data_writer(
            [](vqxdb_t *db, const char *name, const char *info, const void *record) {
                return vqxdb_data_append(db, name, info, record, true);
            });
        line_ = std::make_unique<vqx_test::channel>();
        ASSERT_EQ(line_->open("fake:cargo"), 0);
    }
    void TearDown() override {
        drop();
        vqxs_device_set_event_sink(nullptr);
        vqxs_device_set_var_ops(nullptr);
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        sys_fake_clock_remove();
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        line_.reset();
        vqx_test::fake_channel_reset();
        comm_device_library_cleanup();
    }
    // Terminal 31 listed with one log of two inputs (1: temperature, alarms below -10.0 and
    // above 30.0 °C; 2: humidity, below 70.0 and above 90.0 %) from k_cargo_log_start, whose
    // reports the next poll takes; the device made. The log and the terminal's record, for the
    // test to serve again changed.
    struct served {
        cargo_logger_log_t log;
        cargo_logger_data_t terminal;
    };
    served serve_terminal_31(const std::vector<cargo_logger_entry_t> &entries) {
        const int32_t start = k_cargo_log_start;
        cargo_logger_log_t log;
        log.id = 1;
        log.serial = 31;
        log.kinds[0] = 1, log.kinds[1] = 2;
        log.alarm_lo[0] = -100, log.alarm_hi[0] = 300;
        log.alarm_lo[1] = 700, log.alarm_hi[1] = 900;
        log.start = start;
        log.last_change = start + 120;
        log.entries = entries;
        cargo_logger_taken_t taken;
        taken.serial = 31;
        taken.logs = {log};
        cargo_logger_data_t terminal{};
        terminal.serial = 31;
        terminal.data_valid = 1;
        terminal.last_service = 5;
        g_cargo.listed = {terminal};
        g_cargo.to_take = {taken};
        make();
        return {log, terminal};
    }
    void make() {
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        ASSERT_EQ(cfg_set_string_at(tree, "site", "name", "Lab"), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "name", "Cargo"), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        ASSERT_NE(node, nullptr);
        device_ = std::make_unique<vqxs::device>(cargo_on_stand_in, 7, home_.cfg(), tree, node,
                                                 "Cargo", "CARGO-LOGGER");
        vqx_test::device_wiring w{&line_->dev, &queue_, &node_, home_.cfg()};
        ASSERT_EQ(vqx_test::device_wire(*device_, w, "CARGO-LOGGER", tree, "fake:cargo"), 0);
    }
    void drop() {
        if (device_ == nullptr) return;
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
    }
    int poll() {
        return vqx_test::device_poll(*device_, {&line_->dev, &queue_, &node_, home_.cfg()});
    }
    static int rows(const char *table) {
        vqxdb_table_t *t = vqxdb_table_find(vqxs_db_main(), VQXDB_TYPE_DATA, table);
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(vqxs_db_main(), t, 0, 0x7FFFFFFF, &n), 0);
        return int(n);
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqx_test::channel> line_;
    std::unique_ptr<vqxs::device> device_;
};

// A download that ends between the poll's request 1 and request 3: request 1 still saw the
// terminal downloading, or did not know it yet (its first contact). The logs request 3 gives
// are stored and acknowledged, so the position given with them must be kept too: a restart
// gives it back, and the next contact neither reads those logs again nor skips any.
TEST_F(CargoLoggerDevice, ThePositionStoredWithTheLogsIsKeptWhateverRequestOneSaw) {
    const int32_t start = 1797588000 - 3000;
    cargo_logger_log_t log;
    log.id = 1;
    log.serial = 31;
    log.kinds[0] = 1;
    log.start = start;
    log.last_change = start + 120;
    log.entries.push_back({start + 60, 1, 0, 215, 0, ""});
    log.entries.push_back({start + 120, 1, 0, 216, 0, ""});
    cargo_logger_taken_t taken;
    taken.serial = 31;
    taken.logs = {log};
    taken.counter = 4;
    taken.position = cargo_logger_position_t{{start + 120, 0, 0, 0, 0}, start - 7200, 9};

    cargo_logger_data_t downloading{};
    downloading.serial = 31;
    downloading.data_valid = 1;
    downloading.downloading = 1;
    const struct {
        const char *what;
        std::vector<cargo_logger_data_t> listed;
    } cases[] = {
        {"downloading at request 1", {downloading}},
        {"not listed at request 1", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        drop();
        vqxs_db_reset(vqxs_db_main());
        std::filesystem::remove(home_.data("cache_fdb.dat"));
        std::filesystem::remove(home_.data("cargo_logger_7.dat"));
        ASSERT_EQ(vqxdb_open(vqxs_db_main(),
                             ("fdb:" + home_.data("cache_fdb.dat").string()).c_str(), 0, nullptr,
                             0),
                  0);
        g_cargo = {};
        g_cargo.listed = c.listed;
        g_cargo.to_take = {taken};
        make();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(rows("Lab/Cargo/31/T"), 2);
        EXPECT_EQ(g_cargo.acknowledged, 1);

        // The restart gives the terminal back with the position stored with its logs.
        drop();
        g_cargo = {};
        make();
        ASSERT_EQ(g_cargo.restored.size(), 1u);
        EXPECT_EQ(g_cargo.restored[0].serial, 31u);
        cargo_logger_position_t kept{};
        uint8_t hidden = 1;
        cargo_logger_position_get(g_cargo.restored[0].model_block, &kept, &hidden);
        EXPECT_EQ(kept.start, taken.position.start);
        EXPECT_EQ(kept.last_entry[0], taken.position.last_entry[0]);
        EXPECT_EQ(kept.log_changes, taken.position.log_changes);
        EXPECT_EQ(hidden, 0);
    }
}

// A terminal's inputs are variables with the newest report stored: a further download of the
// same log that brings only input 1's reports keeps input 2's newest report and its alarm; a
// hidden terminal's variables are invalid and its alarms end. The record's server_keeps_data
// follows the device's automatic memory reading.
TEST_F(CargoLoggerDevice, InputsAreVariablesWithTheNewestStoredReports) {
    const int32_t start = k_cargo_log_start;
    auto [log, terminal] = serve_terminal_31({{start + 60, 1, 0, 215, 0, ""}, {start + 120, 1, 0, 216, 0, ""}, {start + 60, 2, 1, 650, 0, ""}});
    ASSERT_EQ(poll(), 0);
    auto *record = static_cast<vqxc_receiver_data_t *>(device_->data_record());
    EXPECT_EQ(record->server_keeps_data, 1); // the site's default
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    ASSERT_EQ(g_cargo_vars.size(), 2u);
    EXPECT_EQ(g_cargo_vars["Cargo/31/T"].value, 216);
    EXPECT_TRUE(g_cargo_vars["Cargo/31/T"].valid);
    EXPECT_EQ(g_cargo_vars["Cargo/31/RH"].value, 650);
    EXPECT_TRUE(g_cargo_vars["Cargo/31/RH"].valid);
    const std::vector<std::array<int32_t, 3>> raised = {{3, 31, 1}};
    EXPECT_EQ(g_cargo_events, raised); // humidity below its low limit

    // The same log again with a newer temperature only.
    log.entries = {{start + 180, 1, 0, 230, 0, ""}};
    log.last_change = start + 180;
    g_cargo.to_take[0].logs = {log};
    terminal.last_service = 6;
    g_cargo.listed = {terminal};
    device_->auto_log_read = 0;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(record->server_keeps_data, 0);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    EXPECT_EQ(g_cargo_vars["Cargo/31/T"].value, 230);
    EXPECT_EQ(g_cargo_vars["Cargo/31/RH"].value, 650);
    EXPECT_TRUE(g_cargo_vars["Cargo/31/RH"].valid);
    EXPECT_EQ(g_cargo_events, raised); // the humidity alarm stays

    // Hidden: invalid variables, the alarm ends.
    terminal.hidden = 1;
    g_cargo.listed = {terminal};
    g_cargo.to_take.clear();
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    EXPECT_FALSE(g_cargo_vars["Cargo/31/T"].valid);
    EXPECT_FALSE(g_cargo_vars["Cargo/31/RH"].valid);
    const std::vector<std::array<int32_t, 3>> ended = {{3, 31, 1}, {3, 31, 0}};
    EXPECT_EQ(g_cargo_events, ended);
}

// A restart keeps what the stored reports gave: the first poll after it, before the terminal
// brings anything new, shows the inputs' variables with their newest reports and raises no
// alarm again; a newer report then ends the kept alarm.
TEST_F(CargoLoggerDevice, InputsAndAlarmsOutliveARestart) {
    const int32_t start = k_cargo_log_start;
    auto [log, terminal] = serve_terminal_31({{start + 60, 1, 0, 216, 0, ""}, {start + 60, 2, 1, 650, 0, ""}});
    ASSERT_EQ(poll(), 0);
    const std::vector<std::array<int32_t, 3>> raised = {{3, 31, 1}};
    ASSERT_EQ(g_cargo_events, raised);

    drop();
    g_cargo_vars.clear();
    g_cargo_events.clear();
    g_cargo = {};
    g_cargo.listed = {terminal};
    make();
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    const struct {
        const char *var;
        int32_t value;
    } kept[] = {{"Cargo/31/T", 216}, {"Cargo/31/RH", 650}};
    for (const auto &k : kept) {
        ASSERT_EQ(g_cargo_vars.count(k.var), 1u) << k.var;
        EXPECT_EQ(g_cargo_vars[k.var].value, k.value) << k.var;
        EXPECT_TRUE(g_cargo_vars[k.var].valid) << k.var;
    }
    EXPECT_TRUE(g_cargo_events.empty()) << "the alarm raised before the restart stays raised";

    log.entries = {{start + 180, 2, 1, 720, 0, ""}};
    log.last_change = start + 180;
    g_cargo.to_take = {cargo_logger_taken_t{}};
    g_cargo.to_take[0].serial = 31;
    g_cargo.to_take[0].logs = {log};
    terminal.last_service = 6;
    g_cargo.listed = {terminal};
    ASSERT_EQ(poll(), 0);
    const std::vector<std::array<int32_t, 3>> ended = {{3, 31, 0}};
    EXPECT_EQ(g_cargo_events, ended);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    EXPECT_EQ(g_cargo_vars["Cargo/31/T"].value, 216);
    EXPECT_EQ(g_cargo_vars["Cargo/31/RH"].value, 720);
}

} // namespace
