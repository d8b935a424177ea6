// The device services on a device of the test class with a configuration store and a main
// database of its own: communication errors and events, the log timing on the fake clock,
// clock syncs and device alarms, lookups, the log-data writer into the main database and a file,
// the built-in commands 101 and 105 over the device command path, and the configuration
// conversions.
#include "devices/device_services.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "support_test_class.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Both paths that append data, write_data and devsvc_writer, pass this same text, so tables made
// by either carry the same description.
const char *const kDevsvcInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
// The log tests lean on this: with a period of 600 or 300 seconds the start itself is a boundary,
// so the expected boundaries are plain offsets such as +600 or +1200. Another start value would
// shift them.
constexpr uint32_t kDevsvcStart = 1700000400; // a multiple of 600

// What the event sink keeps of a call; the device and the third argument are dropped.
struct devsvc_event {
    int32_t event;
    int32_t state;
};
// Global because the sink is a plain function without a user pointer. SetUp empties it, so a test
// sees its own events, but those of its first make_device would count as well.
std::vector<devsvc_event> g_devsvc_events;
int devsvc_event_sink(vqxs_device_t *, int32_t event, int32_t, int32_t state) {
    g_devsvc_events.push_back({event, state});
    return 0;
}

std::vector<std::string> g_devsvc_user_events;
// The text is copied into a std::string, so a test can compare it after the event structure is
// gone. The order of calls is kept, and the communication settings test compares it.
int devsvc_user_event(vqxs_device_user_event_t *event) {
    g_devsvc_user_events.emplace_back(event->text);
    return 0;
}

// Builds a 9-byte record: the time in bytes 0 to 3 in the machine's own byte order, the value in
// bytes 4 and 5 with the low byte first, the rest zero. A value of 5 gives 5 and 0; -1 gives 0xff
// twice.
std::vector<uint8_t> devsvc_data_record(int32_t t, int16_t v) {
    std::vector<uint8_t> r(9, 0);
    std::memcpy(r.data(), &t, 4);
    r[4] = uint8_t(v & 0xff);
    r[5] = uint8_t((v >> 8) & 0xff);
    return r;
}

// sys_error_get fills four outputs and just the code is handed on. Ask right after the call under
// test, as a later failing call may record its own error.
int devsvc_last_error_code() {
    int code = 0, kind = 0, sys = 0;
    const char *text = nullptr;
    sys_error_get(&code, &kind, &sys, &text);
    return code;
}

// Each test gets a fresh configuration home, an opened main database and one attached device, with
// time standing still until the test advances it. The sinks, the clock and the main database are
// process-wide, so TearDown has to undo what SetUp installed.
class DeviceServices : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first number is a running clock in milliseconds, the second the wall clock in
        // seconds. Alarms and clock syncs are stamped from the first, so they read back as 5000;
        // log boundaries follow the second.
        sys_fake_clock_install(5000000, kDevsvcStart, 0);
        vqx_test::device_test_classes_register();
        g_devsvc_events.clear();
        g_devsvc_user_events.clear();
        vqxs_device_set_event_sink(devsvc_event_sink);
        vqxs_device_set_user_event_writer(devsvc_user_event);
        ASSERT_EQ(vqxdb_global_init(), 0);
        // The main database without the cache's maintenance thread: a plain file.
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        std::string location = "fdb:" + home_.data("cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
        // Comes last so that the device finds the clock, the sinks and the database in place. A
        // test that needs another name or type calls make_device again.
        make_device("Hall", "GROUP_TEST");
    }
    void TearDown() override {
        // The device goes first, while the database, the sinks and the fake clock still stand, so
        // that nothing it does on destruction meets a closed one. The database is then reset
        // before the global shutdown.
        dev_.reset();
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        vqxs_device_set_event_sink(nullptr);
        vqxs_device_set_user_event_writer(nullptr);
        sys_fake_clock_remove();
    }

    // Replaces the fixture's device by one on the node device/d1, so pointers from an earlier
    // view() are dead afterwards. An ASSERT that fails in here ends this helper, not the calling
    // test.
    void make_device(const char *name, const char *type) {
        dev_.reset();
        vqxs_device_query_t query = nullptr;
        // The class is the test class whatever the type argument says. A device made as "ZT512"
        // therefore runs the test class's code and differs just in its type text, which is what
        // the family checks look at.
        ASSERT_EQ(vqxs_device_class_resolve("GROUP_TEST", &query), 0);
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        cfg_set_string_at(tree, "site", "name", "SITE");
        cfg_node_t *node = cfg_add_node(tree, nullptr, "device/d1");
        cfg_set_string(tree, node, "name", name);
        cfg_set_string(tree, node, "type", type);
        // The constructor reads the tree, so the lock is held around it. If it throws, the lock
        // has to be released before the exception goes on, or the next vqxs_config_lock would find
        // it still held.
        try {
            dev_ = std::make_unique<vqxs::device>(query, 3, home_.cfg(), tree, node, name, type);
        } catch (...) {
            vqxs_config_unlock(home_.cfg());
            throw;
        }
        vqxs_config_unlock(home_.cfg());
        // Attaching happens after the unlock and gets the configuration store itself, not the
        // locked tree.
        vqxs_device_attach_t att{};
        att.config = home_.cfg();
        dev_->attach(&att);
    }

    vqxs_device_t *view() { return dev_->view(); }

    // Changes the stored configuration and leaves the device's own fields alone. The log test
    // calls vqxs_device_read_log_config afterwards to make the device take the values.
    void set_config(const char *key, int value) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        cfg_set_int_at(tree, "device/d1", key, value);
        vqxs_config_unlock(home_.cfg());
    }
    // The default comes back when the key is missing, so a default that no test stores, such as
    // 99, tells "not written" from any written value.
    int config_int(const char *key, int def) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        int v = cfg_get_int_at(tree, "device/d1", key, def);
        vqxs_config_unlock(home_.cfg());
        return v;
    }

    void write_data(const char *table, int32_t t, int16_t v) {
        auto r = devsvc_data_record(t, v);
        ASSERT_EQ(vqxdb_data_append(vqxs_db_main(), table, kDevsvcInfo, r.data(), false), 0);
    }
    // A missing table answers -1 and an existing empty one 0, which lets the archive test see that
    // a table was removed and not just emptied. The range runs from 0 to the largest signed 32-bit
    // time. The database is a parameter because files opened by a test are counted too.
    static int32_t count(vqxdb_t *db, const char *table) {
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, table);
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(db, t, 0, 0x7FFFFFFF, &n), 0);
        return int32_t(n);
    }

    // Sends the command through the device's query entry, as a caller outside would, with the
    // given rights. The input may be null for a command without parameters; otherwise its cursor
    // must stand at the start, since the command reads from there.
    int run_command(int32_t code, uint8_t rights, pbuf_t *input) {
        vqxs_device_command_t command{};
        command.priority = VQXS_DEVICE_PRIORITY;
        command.code = code;
        command.input = input;
        command.rights = rights;
        command.user_name = "ola";
        return vqxs_device_query(view(), VQXS_QUERY_COMMAND, &command);
    }

    // Declared before dev_ so that it is destroyed after it: the device was built on this home's
    // configuration.
    vqx_test::config_home home_{"vqx_devsvc_"};
    std::unique_ptr<vqxs::device> dev_;
};

// ---- status and errors ---------------------------------------------------------------------

TEST_F(DeviceServices, CommErrorSetsItsStatusAndAnswersTheCode) {
    struct comm_case {
        int code;
        uint32_t status;
    };
    // Two codes may share a status, as RETRY and LOCKED do with 7. The last two rows have no
    // status of their own, and both end in 21.
    const comm_case cases[] = {
        {VQXS_E_ACCESS_DENIED, 20},
        {VQXS_E_DEVICE_TIMEOUT, 8},
        {VQXS_E_DEVICE_DATA, 9},
        {VQXS_E_DEVICE_FAILURE, 11},
        {VQXS_E_RETRY, 7},
        {VQXS_E_LOCKED, 7},
        {VQXS_E_ABORTED, 14},
        {VQXS_E_IO, 10},
        {VQXS_E_INVALID_DEVICE, 15},
        {VQXS_E_DEVICE_EXCEPTION, 16},
        {0x30000099, 21},
        {87, 21},
    };
    // The device is not reset between rows, so each status must replace the one before it.
    for (const auto &c : cases) {
        // The code comes back unchanged, which lets a caller record the error and return it in one
        // statement.
        EXPECT_EQ(vqxs_device_comm_error(view(), c.code), c.code);
        EXPECT_EQ(view()->status, c.status) << std::hex << c.code;
    }
}

TEST_F(DeviceServices, StatusChangesRaiseOneEventEach) {
    // 7 -> 0 restored, 0 -> 8 lost, 8 -> 9 nothing, 9 -> 0 restored.
    vqxs_device_set_status(view(), 0, nullptr);
    vqxs_device_comm_error(view(), VQXS_E_DEVICE_TIMEOUT);
    EXPECT_EQ(view()->serial, -1);
    vqxs_device_comm_error(view(), VQXS_E_DEVICE_DATA);
    vqxs_device_set_status(view(), 0, nullptr);
    // Three entries for four calls: state 0 goes with reaching status 0 and state 1 with leaving
    // it, while the step between two error statuses adds none. The first entry exists because a
    // new device starts with status 7, not 0.
    ASSERT_EQ(g_devsvc_events.size(), 3u);
    EXPECT_EQ(g_devsvc_events[0].state, 0);
    EXPECT_EQ(g_devsvc_events[1].state, 1);
    EXPECT_EQ(g_devsvc_events[2].state, 0);
    for (const auto &e : g_devsvc_events)
        EXPECT_EQ(e.event, -1);
}

TEST_F(DeviceServices, CommTime) {
    // A time of 0 stands for the present wall clock, here the start value.
    vqxs_device_set_comm_time(view(), 0, false);
    EXPECT_EQ(view()->comm_time, kDevsvcStart);
    EXPECT_EQ(view()->comm_time_valid, 1);
    vqxs_device_set_comm_time(view(), 1234, false);
    EXPECT_EQ(view()->comm_time, 1234u);
    // With the last argument true the time given is ignored and 0 is stored, yet the time still
    // counts as valid. So comm_time 0 alone does not mean that the device never reported.
    vqxs_device_set_comm_time(view(), 1234, true);
    EXPECT_EQ(view()->comm_time, 0u);
    EXPECT_EQ(view()->comm_time_valid, 1);
}

// ---- logging on the fake clock ----------------------------------------------------------------

TEST_F(DeviceServices, LogDueAtEveryPeriodBoundaryAndAfterTheClockWentBack) {
    // An answer of -1 means nothing is due; otherwise the answer is a time.
    EXPECT_EQ(vqxs_device_log_due(view()), -1); // logging off
    set_config("log_run", 1);
    set_config("log_period", 600);
    // 1000 s past a multiple of 600.
    sys_fake_clock_install(5000000, kDevsvcStart + 1000, 0);
    ASSERT_EQ(vqxs_device_read_log_config(view()), 0);
    // The boundary is the last multiple of the period not after now: 1000 rounds down to 600. The
    // next log is due at +1200, 200 seconds ahead.
    EXPECT_EQ(view()->log_boundary, kDevsvcStart + 600);
    EXPECT_EQ(vqxs_device_log_due(view()), -1);
    // Now +1199, one second short of the boundary.
    sys_fake_clock_advance(199 * 1000);
    EXPECT_EQ(vqxs_device_log_due(view()), -1);
    sys_fake_clock_advance(1000); // the next multiple
    EXPECT_EQ(vqxs_device_log_due(view()), int64_t(kDevsvcStart + 1200));
    EXPECT_EQ(view()->log_boundary, kDevsvcStart + 1200);
    // The call before moved the boundary, so a second look at the same moment finds nothing due.
    // This keeps it at one log per period however often it is polled.
    EXPECT_EQ(vqxs_device_log_due(view()), -1);
    // A late look still lands on the boundary.
    sys_fake_clock_advance(650 * 1000);
    // 650 seconds after +1200 it is +1850. The answer is the present time, while the stored
    // boundary is rounded down to +1800, so a late look does not shift the following ones.
    EXPECT_EQ(vqxs_device_log_due(view()), int64_t(kDevsvcStart + 1850));
    EXPECT_EQ(view()->log_boundary, kDevsvcStart + 1800);
    // The clock set back before the boundary: recomputed from the configuration.
    sys_fake_clock_install(6000000, kDevsvcStart + 100, 0);
    // The wall clock is now +100, before the stored boundary +1800. Without the recomputation no
    // log would be due until the old boundary had passed again. The new boundary is the start, and
    // the jump itself triggers no log.
    EXPECT_EQ(vqxs_device_log_due(view()), -1);
    EXPECT_EQ(view()->log_boundary, kDevsvcStart);
}

TEST_F(DeviceServices, LogSettingsCommandWritesTheConfigurationAndItsLine) {
    pbuf_t in{};
    pbuf_init(&in);
    vqxs_device_log_settings_t rec{true, 300};
    // The input is a 32-bit length followed by the record. The size starts at 4 to count the
    // length field itself, the size pass adds the record, and the buffer is then reset to that
    // total before anything is encoded.
    uint32_t size = 4;
    vqxs_device_log_settings_serialize(nullptr, PBUF_MODE_SIZE, &rec, 8, &size);
    ASSERT_EQ(pbuf_reset(&in, size), 0);
    pbuf_field_u32(&in, PBUF_MODE_ENCODE, &size, nullptr);
    vqxs_device_log_settings_serialize(&in, PBUF_MODE_ENCODE, &rec, 8, nullptr);
    // Encoding left the cursor at the end; the command decodes from the cursor, so it has to go
    // back to the start.
    in.cursor = 0;
    EXPECT_EQ(run_command(VQXS_DEVICE_CMD_LOG_WRITE, VQXS_RIGHT_CONFIGURE, &in), 0);
    pbuf_free(&in);
    EXPECT_EQ(config_int("log_run", 0), 1);
    EXPECT_EQ(config_int("log_period", 0), 300);
    // The command also updates the running device: 300 divides the start value, so the boundary is
    // the start itself, with no separate call to read the configuration.
    EXPECT_EQ(view()->log_boundary, kDevsvcStart);
    ASSERT_EQ(g_devsvc_user_events.size(), 1u);
    EXPECT_EQ(g_devsvc_user_events[0], "Rejestracja włączona, interwał 300 s");
}

// ---- lists ------------------------------------------------------------------------------------

TEST_F(DeviceServices, SixSyncsOfOneSourceKeepTheNewestFive) {
    // Records come at seconds 5000 to 5005, one per source each time. The limit of five holds per
    // source, so both keep five and neither pushes out entries of the other.
    for (uint32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(vqxs_device_clock_sync_record(view(), 0), 0);
        ASSERT_EQ(vqxs_device_clock_sync_record(view(), 9), 0);
        sys_fake_clock_advance(1000);
    }
    uint32_t source0 = 0, source9 = 0;
    uint32_t first_time = 0;
    for (list_node_t *n = list_first(&view()->clock_sync); n != nullptr;
         n = list_node_next(&view()->clock_sync, n)) {
        auto *e = static_cast<vqxs_device_clock_sync_t *>(n->data);
        // The increment counts the entry and its old value marks the first one found, so
        // first_time is the head of the list for source 0. With 5000 dropped, that is 5001.
        if (e->source == 0 && source0++ == 0) first_time = e->time;
        if (e->source == 9) ++source9;
    }
    EXPECT_EQ(source0, 5u);
    EXPECT_EQ(source9, 5u);
    EXPECT_EQ(first_time, 5000u + 1u); // the one of the first second went
}

TEST_F(DeviceServices, GeneralAlarmKeepsOneEntryAndItsActivationTime) {
    ASSERT_EQ(vqxs_device_general_alarm_set(view(), 1, 4, false), 0);
    EXPECT_EQ(list_count(&view()->general_alarms), 0u); // inactive and unknown: nothing
    ASSERT_EQ(vqxs_device_general_alarm_set(view(), 1, 4, true), 0);
    sys_fake_clock_advance(10000);
    // Setting an alarm that is already active changes nothing: ten seconds later there is still
    // one entry, and it keeps 5000.
    ASSERT_EQ(vqxs_device_general_alarm_set(view(), 1, 4, true), 0);
    ASSERT_EQ(list_count(&view()->general_alarms), 1u);
    // The pointer stays in use over the following calls, which works because an alarm going off
    // and on again reuses its entry.
    auto *e = static_cast<vqxs_device_general_alarm_t *>(list_first_data(&view()->general_alarms));
    EXPECT_EQ(e->first_time, 5000u);
    // Switching off keeps the entry and clears its flag. The next activation then counts as a new
    // one and takes the present time, 5010.
    ASSERT_EQ(vqxs_device_general_alarm_set(view(), 1, 4, false), 0);
    EXPECT_EQ(e->active, 0u);
    ASSERT_EQ(vqxs_device_general_alarm_set(view(), 1, 4, true), 0);
    EXPECT_EQ(e->first_time, 5010u);
    // The same second number with another first number is a different alarm, so it gets an entry
    // of its own.
    ASSERT_EQ(vqxs_device_general_alarm_set(view(), 0, 4, true), 0);
    EXPECT_EQ(list_count(&view()->general_alarms), 2u);
}

// ---- lookups ----------------------------------------------------------------------------------

TEST_F(DeviceServices, OutOfRangeIndexesAnswerTheirDefaultAndRecordAnInternalError) {
    // This device has no input 0, so even the first index is out of range. The answer 0 looks like
    // an inactive input; the recorded error is what tells them apart.
    EXPECT_EQ(vqxs_device_input_active(view(), 0), 0);
    EXPECT_EQ(devsvc_last_error_code(), VQXS_E_INTERNAL);
    EXPECT_STREQ(vqxs_device_input_name(view(), -1), "?");
    EXPECT_EQ(vqxs_device_var(view(), 3), nullptr);
}

TEST_F(DeviceServices, SerialsAndTypesWithEvents) {
    view()->serial = 77;
    EXPECT_EQ(vqxs_device_serial(view()), 77);
    // Builds a new device, so the serial has to be set again. The field holds 77 both times, but a
    // device of this type answers -1.
    make_device("Logger", "ZT527");
    view()->serial = 77;
    EXPECT_EQ(vqxs_device_serial(view()), -1);
    EXPECT_TRUE(vqxs_device_is_zt512_family(view()));
    struct type_case {
        const char *type;
        bool events;
    };
    const type_case cases[] = {{"ZT416", true},
                               {"ZT826", true},
                               {"VQA", true},
                               {"VOYAGE-LOGGER", false},
                               {"ZT605", false},
                               {"MODBUS_UNIVERSAL", false},
                               {nullptr, false}};
    // A null type is allowed and counts as one without events.
    for (const auto &c : cases)
        EXPECT_EQ(vqxs_device_type_has_events(c.type), c.events) << (c.type ? c.type : "NULL");
}

TEST_F(DeviceServices, UserNameOfTheZt512Family) {
    char out[64];
    EXPECT_FALSE(vqxs_device_user_name(view(), "Hall/jan", out, sizeof out)); // not the family
    make_device("Logger", "ZT512");
    // The result is the site plus the first two parts of the name; the third part is cut off. A
    // name without a slash is refused below.
    ASSERT_TRUE(vqxs_device_user_name(view(), "Logger/jan/x", out, sizeof out));
    EXPECT_STREQ(out, "SITE/Logger/jan");
    EXPECT_FALSE(vqxs_device_user_name(view(), "jan", out, sizeof out));

    // The rights: the newest text of the user's table within a year.
    int32_t rights = -1;
    // No table exists for the user yet, so the answer is false.
    EXPECT_FALSE(vqxs_device_user_rights(view(), "Logger/jan", &rights));
    // The first text is 40000000 seconds old, about 463 days, and so outside the year. Of the two
    // inside it, the one 60 seconds old wins over the one an hour old, which gives 12.
    for (auto [t, text] : {std::pair<uint32_t, const char *>{kDevsvcStart - 40000000, "9"},
                           {kDevsvcStart - 3600, "3"},
                           {kDevsvcStart - 60, "12"}}) {
        // A text record is 4 bytes of time and 255 bytes of text; the zero fill pads the text
        // after its end.
        uint8_t record[259] = {};
        std::memcpy(record, &t, 4);
        std::snprintf(reinterpret_cast<char *>(record + 4), 255, "%s", text);
        ASSERT_EQ(vqxs_db_write(nullptr, VQXDB_TYPE_TEXT, "SITE/Logger/jan", int(sizeof record),
                                record, false, false),
                  0);
    }
    ASSERT_TRUE(vqxs_device_user_rights(view(), "Logger/jan", &rights));
    EXPECT_EQ(rights, 12);
    EXPECT_FALSE(vqxs_device_user_rights(view(), "Logger/ola", &rights));
}

TEST_F(DeviceServices, UniqueNamesAndDeviceLookups) {
    // The lookups work on the tree, so the lock is held to the end of the test. Keep to EXPECT in
    // this stretch: a failing ASSERT would return with the configuration still locked.
    cfg_node_t *tree = vqxs_config_lock(home_.cfg());
    cfg_node_t *a = cfg_add_node(tree, nullptr, "device/a");
    cfg_set_string(tree, a, "name", "pump");
    cfg_set_int(tree, a, "id", 5);
    cfg_set_string(tree, a, "type", "ZT605");
    cfg_node_t *b = cfg_add_node(tree, nullptr, "device/b");
    cfg_set_string(tree, b, "name", "pump_2");
    cfg_set_int(tree, b, "id", 6);
    cfg_node_t *o = cfg_add_node(tree, nullptr, "alarm/out/o1");
    cfg_set_string(tree, o, "name", "pump_x");
    cfg_set_int(tree, o, "id", 2);

    struct unique_case {
        const char *base;
        const char *middle;
        uint32_t excluded_device, excluded_output;
        const char *expected;
    };
    // Device and alarm output names share one name space. "pump" and "pump_2" are taken, so the
    // next free one is "pump_3"; with the middle "x" the output's "pump_x" is in the way and "_2"
    // is added. Excluding an id lets an object keep its own name, and an empty middle counts as
    // none.
    const unique_case cases[] = {
        {"fan", nullptr, 0, 0, "fan"},   {"pump", nullptr, 0, 0, "pump_3"},
        {"pump", nullptr, 5, 0, "pump"}, {"pump", "x", 0, 0, "pump_x_2"},
        {"pump", "x", 0, 2, "pump_x"},   {"pump", "", 0, 0, "pump_3"},
    };
    for (const auto &c : cases) {
        char out[32] = "";
        EXPECT_EQ(vqxs_device_unique_name(tree, c.base, c.middle, out, sizeof out,
                                          c.excluded_device, c.excluded_output),
                  0);
        EXPECT_STREQ(out, c.expected) << c.base << " " << (c.middle ? c.middle : "-");
    }
    EXPECT_EQ(vqxs_device_id_by_name(tree, "pump_2"), 6u);
    // 0 is the answer for an unknown name, so it cannot serve as a real device id.
    EXPECT_EQ(vqxs_device_id_by_name(tree, "none"), 0u);
    EXPECT_STREQ(vqxs_device_type_by_name(tree, "pump"), "ZT605");
    EXPECT_EQ(vqxs_device_type_by_name(tree, "none"), nullptr);
    vqxs_config_unlock(home_.cfg());
}

// ---- variables ------------------------------------------------------------------------------

struct devsvc_var_seen {
    std::string path, description, group;
    uint16_t kind = 0, position = 0;
    bool valid = false;
    uint32_t value = 0;
    int groups = 0;
};
devsvc_var_seen g_devsvc_var;

// Stands in for the variable store's set operation. Path and description are copied, as the
// caller's buffers need not outlive the call. Four bytes of the value are read whatever the kind,
// so a test that gets here must pass at least that many.
int devsvc_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *description,
                   uint16_t kind, const char *, const void *value, bool valid) {
    g_devsvc_var.path = path;
    g_devsvc_var.description = description;
    g_devsvc_var.kind = kind;
    g_devsvc_var.valid = valid;
    std::memcpy(&g_devsvc_var.value, value, 4);
    return 0;
}
int devsvc_var_set_group(vqxs_vars_t *, void *, const char *, const char *group,
                         uint16_t position) {
    g_devsvc_var.group = group;
    g_devsvc_var.position = position;
    ++g_devsvc_var.groups;
    return 0;
}
// The two operations left null are not needed by the calls made while this table is installed.
const vqxs_device_var_ops_t g_devsvc_var_ops = {devsvc_var_set, nullptr, devsvc_var_set_group,
                                                 nullptr};

TEST_F(DeviceServices, DeviceTimeVariableOnceTheDeviceReportedItsTime) {
    vqxs_device_set_var_ops(&g_devsvc_var_ops);
    g_devsvc_var = {};
    // The update succeeds without setting a variable, so the empty path is the sign that nothing
    // was reported.
    EXPECT_EQ(dev_->update_vars(nullptr), 0);
    EXPECT_TRUE(g_devsvc_var.path.empty()); // no communication time yet
    vqxs_device_set_comm_time(view(), 1234, false);
    EXPECT_EQ(dev_->update_vars(nullptr), 0);
    EXPECT_EQ(g_devsvc_var.path, "Hall/Time");
    EXPECT_EQ(g_devsvc_var.description, "Czas urządzenia");
    EXPECT_EQ(g_devsvc_var.value, 1234u);
    EXPECT_FALSE(g_devsvc_var.valid);  // status 7
    EXPECT_EQ(g_devsvc_var.groups, 0); // no position: no group
    // Validity follows the device status: the same time becomes valid once the status is 0.
    vqxs_device_set_status(view(), 0, nullptr);
    EXPECT_EQ(dev_->update_vars(nullptr), 0);
    EXPECT_TRUE(g_devsvc_var.valid);

    // A variable with a group and position of its own is attached to it.
    EXPECT_EQ(vqxs_device_add_var(view(), nullptr, nullptr, true, "\x01\0\0\0\0", "in1", "d",
                                  "Dane", 3, 0, "x3.1"),
              0);
    EXPECT_EQ(g_devsvc_var.path, "Hall/in1");
    EXPECT_EQ(g_devsvc_var.group, "Dane");
    EXPECT_EQ(g_devsvc_var.position, 3u);
    // A name whose path is longer than most keeps every character.
    const std::string long_name(300, 'x');
    EXPECT_EQ(vqxs_device_add_var(view(), nullptr, nullptr, true, "\x01\0\0\0\0",
                                  long_name.c_str(), "d", nullptr, 0, 0, "x3.1"),
              0);
    EXPECT_EQ(g_devsvc_var.path, "Hall/" + long_name);
    // Clears the process-wide table for later tests too. Without it, adding a variable answers an
    // error instead of silently doing nothing.
    vqxs_device_set_var_ops(nullptr);
    EXPECT_EQ(vqxs_device_add_var(view(), nullptr, nullptr, true, nullptr, "in1", "d", nullptr, 0,
                                  0, "x3.1"),
              VQXS_E_NOT_SUPPORTED);
}

TEST_F(DeviceServices, CommentGoesToTheDeviceTextTable) {
    // Without a name the comment goes to the table "komentarz"; a given name replaces that last
    // part. One record in each table shows that the two calls did not mix.
    ASSERT_EQ(vqxs_device_write_comment(view(), nullptr, kDevsvcStart, "filter changed", true), 0);
    ASSERT_EQ(vqxs_device_write_comment(view(), "service", kDevsvcStart, "visit", true), 0);
    for (const char *name : {"SITE/Hall/komentarz", "SITE/Hall/service"}) {
        vqxdb_table_t *t = vqxdb_table_find(vqxs_db_main(), VQXDB_TYPE_TEXT, name);
        ASSERT_NE(t, nullptr) << name;
        list_t out;
        list_init(&out, true);
        ASSERT_EQ(vqxdb_table_read(vqxs_db_main(), t, 0, 0x7FFFFFFF, &out, nullptr), 0);
        ASSERT_EQ(list_count(&out), 1u) << name;
        list_destroy(&out);
    }
}

// ---- log data -----------------------------------------------------------------------------------

struct devsvc_writer_state {
    int result = 0;
    std::vector<vqxdb_t *> dbs;
    std::vector<uint32_t> times_given;
};

// Writes two records after the time given and moves it to the newer one.
int devsvc_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *state = static_cast<devsvc_writer_state *>(user);
    state->dbs.push_back(db);
    state->times_given.push_back(*time);
    // Fails before anything is written and leaves the time alone, but the call has already been
    // recorded.
    if (state->result != 0) return state->result;
    std::string name = std::string(device->db_name) + "/t";
    // Oldest first, and the time moves after each append that worked. If the second append fails,
    // the time stays at the first record, -120.
    for (uint32_t t : {kDevsvcStart - 120, kDevsvcStart - 60}) {
        auto r = devsvc_data_record(int32_t(t), 5);
        int rc = vqxdb_data_append(db, name.c_str(), kDevsvcInfo, r.data(), true);
        if (rc != 0) return rc;
        *time = t;
    }
    return 0;
}

TEST_F(DeviceServices, LogDataGoesIntoTheCacheAndMovesTheLastLogTime) {
    devsvc_writer_state state;
    uint32_t t = 0;
    ASSERT_EQ(vqxs_device_write_log_data(view(), devsvc_writer, &state, &t, true, nullptr), 0);
    EXPECT_EQ(t, kDevsvcStart - 60);
    EXPECT_EQ(view()->last_log_time, kDevsvcStart - 60);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hall/t"), 2); // flushed
    int32_t stored = 0;
    // The last log time is also stored in the database under the device's name, not just in the
    // device's field.
    ASSERT_EQ(vqxdb_name_time_get(vqxs_db_main(), "log", "SITE/Hall", &stored, true), 0);
    EXPECT_EQ(stored, int32_t(kDevsvcStart - 60));

    // A failing writer leaves the last log time as it was.
    state.result = VQXS_E_DEVICE_DATA;
    // With a null time the writer starts from the device's last log time, which is -60 from the
    // successful call before.
    EXPECT_EQ(vqxs_device_write_log_data(view(), devsvc_writer, &state, nullptr, true, nullptr),
              VQXS_E_DEVICE_DATA);
    EXPECT_EQ(state.times_given.back(), kDevsvcStart - 60); // the device's last log time
    EXPECT_EQ(view()->last_log_time, kDevsvcStart - 60);
}

TEST_F(DeviceServices, LogDataIntoAFileStartsFromTimeZero) {
    devsvc_writer_state state;
    std::string path = (home_.root() / "download.fdb").string();
    ASSERT_EQ(
        vqxs_device_write_log_data(view(), devsvc_writer, &state, nullptr, false, path.c_str()), 0);
    // With a file name given, the result stays apart from the device's own log: the last log time
    // does not move and the main database gets no table, hence the count of -1.
    ASSERT_EQ(state.times_given.size(), 1u);
    EXPECT_EQ(state.times_given[0], 0u);
    EXPECT_EQ(view()->last_log_time, 0u);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hall/t"), -1);
    vqxdb_t file;
    vqxdb_init(&file);
    // The service takes a bare path, while opening a database needs the "fdb:" prefix in front of
    // it.
    ASSERT_EQ(vqxdb_open(&file, ("fdb:" + path).c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(count(&file, "SITE/Hall/t"), 2);
    vqxdb_close(&file);
}

// ---- built-in commands -----------------------------------------------------------------------

TEST_F(DeviceServices, CommandCopyMovesTheDeviceTablesIntoAnArchiveFile) {
    write_data("SITE/Hall/t1", 1700000000, 1);
    write_data("SITE/Hall/t1", 1700000100, 2);
    write_data("SITE/Hall/t2", 1700000050, 3);
    // Starts with the same characters as "SITE/Hall" but belongs to another device. The match has
    // to end at the slash, or this table would be moved away as well.
    write_data("SITE/Hallway/t1", 1700000000, 4);
    write_data("SITE/Other/t1", 1700000000, 4);

    // Reading rights are not enough, and the refusal comes before any table is touched.
    EXPECT_EQ(run_command(VQXS_DEVICE_CMD_DB_COPY, VQXS_RIGHT_READ, nullptr), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hall/t1"), 2);

    ASSERT_EQ(run_command(VQXS_DEVICE_CMD_DB_COPY, VQXS_RIGHT_OPERATE, nullptr), 0);
    // The file name holds the device path with '-' for '/' and the earliest and latest record over
    // the device's tables: 1700000000 is 22:13:20 UTC and 1700000100 is 22:15:00. The record of
    // the second table lies between them.
    fs::path file = fs::path(home_.archive_dir()) / "SITE-Hall-20231114221320-20231114221500.fdb";
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hall/t1"), -1);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hall/t2"), -1);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hallway/t1"), 1);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Other/t1"), 1);

    vqxdb_t copy;
    vqxdb_init(&copy);
    ASSERT_EQ(vqxdb_open(&copy, ("fdb:" + file.string()).c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(count(&copy, "SITE/Hall/t1"), 2);
    EXPECT_EQ(count(&copy, "SITE/Hall/t2"), 1);
    EXPECT_EQ(count(&copy, "SITE/Other/t1"), -1);
    vqxdb_close(&copy);
    ASSERT_EQ(g_devsvc_user_events.size(), 1u);
    EXPECT_EQ(g_devsvc_user_events[0], "Zapis do bazy danych");
}

TEST_F(DeviceServices, CommandCopyKeepsTheTablesWhenTheFileCannotBeWritten) {
    write_data("SITE/Hall/t1", 1700000000, 1);
    // The archive directory is a plain file: no database can be made inside it.
    fs::remove_all(home_.archive_dir());
    {
        std::FILE *f = std::fopen(home_.archive_dir().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Any error will do here. What matters is that the records are still in the main database and
    // that no event claims a copy.
    EXPECT_NE(run_command(VQXS_DEVICE_CMD_DB_COPY, VQXS_RIGHT_OPERATE, nullptr), 0);
    EXPECT_EQ(count(vqxs_db_main(), "SITE/Hall/t1"), 1);
    EXPECT_TRUE(g_devsvc_user_events.empty());
}

TEST_F(DeviceServices, CommandCommSettingsValidatesBeforeItStores) {
    struct comm_case {
        int8_t read, archive, clock;
        uint32_t poll;
        bool ok;
    };
    // Each refused row has one field out of range: read 5, archive 2, clock 3, read -2. The
    // accepted row has to stay last, because the checks for a refused row expect the configuration
    // keys to be missing still.
    const comm_case cases[] = {
        {5, 0, 0, 100, false},  {0, 2, 0, 100, false},  {0, 0, 3, 100, false},
        {-2, 0, 0, 100, false}, {1, -1, 2, 2500, true},
    };
    for (const auto &c : cases) {
        g_devsvc_user_events.clear();
        // Filled by position, so the order read, archive, clock, poll has to match the structure.
        vqxs_device_comm_settings_t rec{c.read, c.archive, c.clock, c.poll};
        pbuf_t in{};
        pbuf_init(&in);
        uint32_t size = 4;
        vqxs_device_comm_settings_serialize(nullptr, PBUF_MODE_SIZE, &rec, 8, &size);
        ASSERT_EQ(pbuf_reset(&in, size), 0);
        pbuf_field_u32(&in, PBUF_MODE_ENCODE, &size, nullptr);
        vqxs_device_comm_settings_serialize(&in, PBUF_MODE_ENCODE, &rec, 8, nullptr);
        in.cursor = 0;
        int rc = run_command(VQXS_DEVICE_CMD_COMM_WRITE, VQXS_RIGHT_CONFIGURE, &in);
        pbuf_free(&in);
        if (!c.ok) {
            EXPECT_NE(rc, 0) << int(c.read) << int(c.archive) << int(c.clock);
            // -1 is the value the device started with. Together with the missing keys it shows
            // that a bad field stops the whole record, including a poll period that was fine by
            // itself.
            EXPECT_EQ(view()->auto_log_read, -1);
            EXPECT_EQ(config_int("auto_log_read", 99), 99);
            EXPECT_EQ(config_int("poll_period", 99), 99);
            EXPECT_TRUE(g_devsvc_user_events.empty());
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(view()->auto_log_read, 1);
        EXPECT_EQ(view()->poll_period, 2500u);
        EXPECT_EQ(config_int("auto_sync_clock", 99), 2);
        EXPECT_EQ(config_int("poll_period", 99), 2500);
        // One line per setting, in the order read, clock, archive, which is not the order of the
        // record. Read 1 is shown as switched on, clock 2 as GPS time and archive -1 as the
        // default; the poll period has no line.
        const std::vector<std::string> lines = {
            "Automatyczny odczyt pamięci: włączony", "Automatyczna synchronizacja zegara: czas GPS",
            "Automatyczny zapis pamięci przy odczycie ręcznym: domyślnie"};
        EXPECT_EQ(g_devsvc_user_events, lines);
    }
}

// ---- configuration conversions --------------------------------------------------------------

int devsvc_fake_strip(const cfg_node_t *, const char *name, char *out, size_t size) {
    const char *slash = std::strchr(name, '/');
    std::snprintf(out, size, "%s", slash != nullptr ? slash + 1 : "");
    return 0;
}

struct devsvc_kv {
    const char *key;
    const char *value; // NULL: the key is missing
};

// The list before is the whole node; the list after names just the keys to check, so a key that is
// not listed may have any value.
struct devsvc_convert_case {
    const char *what;
    int (*convert)(cfg_node_t *);
    std::vector<devsvc_kv> before;
    std::vector<devsvc_kv> after;
};

TEST(DeviceServicesConvert, ConversionsOfOlderConfigurations) {
    vqxs_device_set_name_strip(devsvc_fake_strip);
    // The factor is output span over input span, and the offset makes the range starts meet: for
    // 4..20 to 0..100 that is 100 / 16 = 6.25 and 0 - 4 * 6.25 = -25. Equal ranges need no
    // scaling, and 3..3 has no span to divide by, so both switch it off and store no factors. The
    // ZT605 conversion adds one to a register (4 to 5, a missing one becomes 1); the universal one
    // takes one off (5 to 4) but leaves 0 at 0.
    const devsvc_convert_case cases[] = {
        {"ZT605 equal ranges",
         vqxs_device_config_convert_zt605,
         {{"type", "ZT605"},
          {"modbus_record_count", "1"},
          {"modbus_reg0", "4"},
          {"modbus_in_from0", "0"},
          {"modbus_in_to0", "10"},
          {"modbus_out_from0", "0"},
          {"modbus_out_to0", "10"}},
         {{"type", "MODBUS_UNIVERSAL"},
          {"modbus_address", "1"},
          {"modbus_reg0", "5"},
          {"scale_enable0", "0"},
          {"scale_a0", nullptr},
          {"scale_b0", nullptr}}},
        {"ZT605 scaled",
         vqxs_device_config_convert_zt605,
         {{"type", "ZT605"},
          {"modbus_address0", "7"},
          {"modbus_record_count", "2"},
          {"modbus_in_from0", "0"},
          {"modbus_in_to0", "10"},
          {"modbus_out_from0", "0"},
          {"modbus_out_to0", "100"},
          {"modbus_in_from1", "4"},
          {"modbus_in_to1", "20"},
          {"modbus_out_from1", "0"},
          {"modbus_out_to1", "100"}},
         {{"modbus_address", "7"},
          {"scale_a0", "10.000000000"},
          {"scale_b0", "0.000000000"},
          {"scale_enable0", "1"},
          {"modbus_reg1", "1"},
          {"scale_a1", "6.250000000"},
          {"scale_b1", "-25.000000000"},
          {"scale_enable1", "1"}}},
        {"ZT605 empty input range",
         vqxs_device_config_convert_zt605,
         {{"type", "ZT605"},
          {"modbus_record_count", "1"},
          {"modbus_in_from0", "3"},
          {"modbus_in_to0", "3"},
          {"modbus_out_from0", "0"},
          {"modbus_out_to0", "100"}},
         {{"scale_enable0", "0"}, {"scale_a0", nullptr}}},
        {"other types untouched",
         vqxs_device_config_convert_zt605,
         {{"type", "ZT604"}, {"modbus_record_count", "1"}, {"modbus_reg0", "4"}},
         {{"type", "ZT604"}, {"modbus_reg0", "4"}, {"scale_enable0", nullptr}}},
        {"MODBUS_UNIVERSAL registers",
         vqxs_device_config_convert_modbus_universal,
         {{"type", "MODBUS_UNIVERSAL"},
          {"modbus_record_count", "3"},
          {"modbus_reg0", "5"},
          {"modbus_coil0", "1"},
          {"modbus_reg1", "0"},
          {"modbus_reg2", "9"},
          {"modbus_read_only2", "0"}},
         {{"modbus_reg0", "4"},
          {"modbus_read_code0", "2"},
          {"modbus_coil0", nullptr},
          {"modbus_data_number0", "1"},
          {"modbus_reg1", "0"},
          {"modbus_read_code1", "0"},
          {"modbus_reg2", "8"},
          {"modbus_read_code2", "1"}}},
        {"MODBUS_UNIVERSAL without records",
         vqxs_device_config_convert_modbus_universal,
         {{"type", "MODBUS_UNIVERSAL"}, {"modbus_reg0", "5"}},
         {{"modbus_reg0", "5"}, {"modbus_read_code0", nullptr}}},
        {"cumulative names",
         vqxs_device_config_convert_cumulative,
         {{"type", "CUMULATIVE"}, {"cumulative_var_name", "SITE/dev/in"}},
         {{"cumulative_var_name", "dev/in"}}},
        {"cumulative name without prefix",
         vqxs_device_config_convert_cumulative,
         {{"type", "CUMULATIVE"}, {"cumulative_var_name", "in"}},
         {{"cumulative_var_name", "in"}}},
    };
    for (const auto &c : cases) {
        // A tree of its own for each case, so no key is carried over into the next.
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_node_t *dev = cfg_add_node(&tree, nullptr, "device/x");
        for (const auto &kv : c.before)
            cfg_set_string(&tree, dev, kv.key, kv.value);
        EXPECT_EQ(c.convert(&tree), 0) << c.what;
        for (const auto &kv : c.after) {
            const char *v = cfg_get_value(&tree, dev, kv.key);
            if (kv.value == nullptr)
                EXPECT_EQ(v, nullptr) << c.what << ": " << kv.key;
            else
                EXPECT_STREQ(v, kv.value) << c.what << ": " << kv.key;
        }
        cfg_destroy(&tree);
    }
    // The hook is process-wide, so it is removed for the tests that follow.
    vqxs_device_set_name_strip(nullptr);
}

// The engine converts on its own threads, whose locale writes a decimal comma; the factors are
// stored with '.' so that they read back whole.
TEST(DeviceServicesConvert, ScaleFactorsKeepTheirPointUnderACommaLocale) {
    // GTEST_SKIP and a failing ASSERT leave the function early. The destructor puts this thread
    // back on the global locale on each of these ways out, so later tests do not run with the
    // decimal comma.
    struct thread_locale {
        ~thread_locale() { uselocale(LC_GLOBAL_LOCALE); }
    } restore;
    if (sys_thread_set_language(1) != 0)
        GTEST_SKIP() << "locale pl_PL.UTF-8 is missing (scripts/install-deps generates it)";
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_node_t *dev = cfg_add_node(&tree, nullptr, "device/x");
    const devsvc_kv before[] = {{"type", "ZT605"},          {"modbus_record_count", "1"},
                                {"modbus_in_from0", "4"},   {"modbus_in_to0", "20"},
                                {"modbus_out_from0", "0"},  {"modbus_out_to0", "100"}};
    for (const auto &kv : before) cfg_set_string(&tree, dev, kv.key, kv.value);
    EXPECT_EQ(vqxs_device_config_convert_zt605(&tree), 0);
    // Formatting with the thread's locale would give "6,250000000", and a reader expecting a point
    // would stop at the 6.
    EXPECT_STREQ(cfg_get_value(&tree, dev, "scale_a0"), "6.250000000");
    EXPECT_STREQ(cfg_get_value(&tree, dev, "scale_b0"), "-25.000000000");
    cfg_destroy(&tree);
}

TEST(DeviceServicesConvert, IdsFollowTheLargest) {
    cfg_node_t tree;
    cfg_init(&tree);
    // The largest id is 4. A missing id and an id of 0 both count as not assigned, so b gets 5 and
    // c gets 6, in the order of the tree.
    cfg_set_int_at(&tree, "device/a", "id", 4);
    cfg_set_string_at(&tree, "device/b", "name", "b");
    cfg_set_int_at(&tree, "device/c", "id", 0);
    EXPECT_EQ(vqxs_device_assign_ids(&tree), 0);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/a", "id", -1), 4);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/b", "id", -1), 5);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/c", "id", -1), 6);
    cfg_destroy(&tree);
}

TEST(DeviceServicesRequest, CopiesAreOwnedAndReleased) {
    vqxs_var_request_t r{};
    const uint8_t value[3] = {1, 2, 3};
    ASSERT_EQ(vqxs_var_request_init(&r, "dev/in", "text", value, sizeof value), 0);
    EXPECT_STREQ(r.name, "dev/in");
    EXPECT_STREQ(r.text, "text");
    // An ASSERT, because the comparison below reads three bytes from the copy.
    ASSERT_EQ(r.size, 3u);
    EXPECT_EQ(std::memcmp(r.value, value, 3), 0);
    // Equal bytes at another address: the request owns a copy, so the caller may reuse its buffer.
    EXPECT_NE(r.value, static_cast<const void *>(value));
    vqxs_var_request_free(&r);
    // Freeing also clears the fields, which is what lets the same structure be initialised again
    // below.
    EXPECT_EQ(r.name, nullptr);
    EXPECT_EQ(r.size, 0u);
    // With size 0 the value stays null although a pointer was passed, so a reader must go by the
    // size. The text may be left out as well.
    ASSERT_EQ(vqxs_var_request_init(&r, "n", nullptr, value, 0), 0);
    EXPECT_EQ(r.value, nullptr);
    vqxs_var_request_free(&r);
}

} // namespace
