// The engine services: device turns as scenarios on the fake clock, the site prefix of
// variable names, the measurement write into a real main database, the PostgreSQL export's
// start from the configuration, the accessors over an open engine, and user events (single
// writes, the holder's lines, configuration changes of a restart) in a real main database.
#include "core/services.h"
#include "core/site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <vector>

#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "base/gprs.h"
#include "core/server.h"
#include "base/status.h"
#include "db/buffered.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_manager.h"
#include "web/odbc_export.h"
#include "channels.h"
#include "engine_home.h"
#include "engine_log.h"
#include "vqx_test.h"

using namespace engine_test;

namespace {

// ---- device turns -------------------------------------------------------------------------------

// Stand-ins for device objects: the turn functions only compare the pointers.
char services_devices[4];
// Each index gives a distinct address inside the array, so only 0 to 3 are valid. The result must
// not be dereferenced, because the bytes behind it are no device.
vqxs_device_t *services_dev(int i) {
    return reinterpret_cast<vqxs_device_t *>(&services_devices[i]);
}

// The trailing underscore in try_ is needed because try is a C++ keyword.
enum class services_turn_op { reg, try_, set, request, holder, advance, reset };

// One flat record serves every operation, so a field changes its meaning with op. A row with four
// values leaves value at 0. For example {SO::advance, 0, 900, 0} moves the clock by 900 s, and
// {SO::set, 1, 0, 0, 1} marks device 1 active in role 0 and expects status 0.
struct services_turn_step {
    services_turn_op op;
    int device;    // index; -1 for none (holder's expectation)
    int role;      // role, or the key of a register, or the seconds to advance
    int expected;  // try: 1/0; set and request: status; holder: the expected device index or -1
    int value = 0; // set: the active byte
};

// The steps share one registry and one clock and run in order, so each expectation depends on all
// the steps before it.
struct services_turn_scenario {
    const char *name;
    std::vector<services_turn_step> steps;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the scenario's name
// instead of a dump of the struct's bytes.
void PrintTo(const services_turn_scenario &sc, std::ostream *os) {
    *os << sc.name;
}

using SO = services_turn_op;
// The time limit is strict: at 900 s the holder keeps the resource, at 901 s it can lose it. The
// request scenario traced: device 2 asks at 0 s and device 1 at 50 s, after device 0 let go.
// Device 2 is then refused, device 1 gets the turn, and device 2 follows only when device 1 has
// let go. Appending a scenario keeps the generated test names of the others; inserting one shifts
// them.
const services_turn_scenario services_turn_scenarios[] = {
    {"the first that tries gets the resource, the second after the first lets go",
     {{SO::reg, 0, 5, 0},
      {SO::reg, 1, 5, 0},
      {SO::try_, 0, 0, 1},
      {SO::try_, 1, 0, 0},
      {SO::holder, 1, 0, 0},
      {SO::try_, 0, 0, 1}, // the holder keeps it
      {SO::set, 0, 0, 0, 0},
      {SO::holder, 1, 0, -1},
      {SO::try_, 1, 0, 1},
      {SO::holder, 0, 0, 1},
      {SO::try_, 0, 0, 0}}},
    {"different keys do not share",
     {{SO::reg, 0, 1, 0},
      {SO::reg, 1, 2, 0},
      {SO::try_, 0, 0, 1},
      {SO::try_, 1, 0, 1},
      {SO::holder, 0, 0, 0},
      {SO::holder, 1, 0, 1}}},
    {"a holder of more than 900 s loses the resource to a device that keeps trying",
     {{SO::reg, 0, 7, 0},
      {SO::reg, 1, 7, 0},
      {SO::try_, 0, 0, 1},
      {SO::advance, 0, 900, 0},
      {SO::try_, 1, 0, 0}, // exactly 900 s: still held
      {SO::holder, 1, 0, 0},
      {SO::advance, 0, 1, 0},
      // This pass resets the holder; its old stamp still makes it the candidate once.
      {SO::try_, 1, 0, 0},
      {SO::holder, 1, 0, -1},
      {SO::try_, 1, 0, 1},
      {SO::holder, 0, 0, 1},
      {SO::try_, 0, 0, 0}}},
    {"a holder past 900 s that tries first takes it again with a new stamp",
     {{SO::reg, 0, 7, 0},
      {SO::reg, 1, 7, 0},
      {SO::try_, 0, 0, 1},
      {SO::advance, 0, 901, 0},
      {SO::try_, 0, 0, 1},
      {SO::try_, 1, 0, 0},
      {SO::advance, 0, 900, 0},
      {SO::try_, 1, 0, 0}}},
    {"a request makes the device the next candidate even when another waited longer",
     {{SO::reg, 0, 3, 0},
      {SO::reg, 1, 3, 0},
      {SO::reg, 2, 3, 0},
      {SO::try_, 0, 0, 1},
      {SO::request, 2, 0, 0}, // waits first
      {SO::advance, 0, 50, 0},
      {SO::set, 0, 0, 0, 0},
      {SO::request, 1, 0, 0}, // asks later, goes first
      {SO::try_, 2, 0, 0},
      {SO::try_, 1, 0, 1},
      {SO::try_, 2, 0, 0},
      {SO::set, 1, 0, 0, 0},
      {SO::try_, 2, 0, 1}}},
    {"a waiting second record takes the resource from the holder at its next try",
     {{SO::reg, 0, 9, 0},
      {SO::reg, 1, 9, 0},
      {SO::try_, 0, 0, 1},
      {SO::request, 1, 1, 0},
      {SO::try_, 1, 1, 0}, // the holder has not let go yet
      {SO::try_, 0, 0, 0}, // it does now
      {SO::try_, 1, 1, 1},
      {SO::holder, 0, 0, 1}, // any active record of the key is the holder
      {SO::try_, 0, 0, 0}}},
    {"set marks a holder without a try",
     {{SO::reg, 0, 4, 0},
      {SO::reg, 1, 4, 0},
      {SO::set, 1, 0, 0, 1},
      {SO::holder, 0, 0, 1},
      {SO::try_, 0, 0, 0},
      {SO::try_, 1, 0, 1}}},
    {"a device that never registered",
     {{SO::reg, 0, 4, 0},
      {SO::try_, 1, 0, 0},
      {SO::try_, 0, 2, 0}, // no third role
      {SO::set, 1, 0, VQXS_E_DEVICE_FAILURE, 1},
      {SO::request, 1, 0, VQXS_E_DEVICE_FAILURE},
      {SO::holder, 1, 0, -1}}},
    {"a second registration moves both records to the new key",
     {{SO::reg, 0, 4, 0},
      {SO::reg, 1, 4, 0},
      {SO::try_, 0, 0, 1},
      {SO::reg, 1, 8, 0},
      {SO::try_, 1, 0, 1},
      {SO::try_, 1, 1, 0}, // same key as its own role-0 record, which holds it
      {SO::holder, 0, 0, 0}}},
    {"the reset forgets every device",
     {{SO::reg, 0, 4, 0},
      {SO::try_, 0, 0, 1},
      {SO::reset, 0, 0, 0},
      {SO::try_, 0, 0, 0},
      {SO::reg, 0, 4, 0},
      {SO::try_, 0, 0, 1}}},
};

// The turn registry is state of the whole process, so it is emptied before and after each
// scenario. Otherwise a registration of one scenario could compete for the same key in the next.
class ServicesTurnTest : public ::testing::TestWithParam<services_turn_scenario> {
  protected:
    void SetUp() override {
        // The tick starts at 100000 s, given in milliseconds like the advance steps. The clock is
        // installed before the reset so that the whole scenario sees only fake time.
        sys_fake_clock_install(100000ull * 1000, 1700000000, 0);
        vqxs_turns_reset();
    }
    void TearDown() override {
        // The registry is emptied while the fake clock is still installed, so no stamp taken from
        // it is ever compared with the real clock.
        vqxs_turns_reset();
        sys_fake_clock_remove();
    }
};

// Replays the steps against the real turn functions. The checks are EXPECTs, so a scenario goes on
// after a mismatch, and later failures may only be consequences of the first one.
TEST_P(ServicesTurnTest, Scenario) {
    const services_turn_scenario &sc = GetParam();
    int index = 0;
    for (const services_turn_step &s : sc.steps) {
        // Numbers the steps from 0, so a failure inside the shared switch can be traced to its row
        // in the table.
        SCOPED_TRACE("step " + std::to_string(index++));
        // The pointer is formed for every step, also for advance and reset, which do not use it.
        // Their rows therefore carry a valid index too.
        vqxs_device_t *d = services_dev(s.device);
        switch (s.op) {
        case SO::reg:
            // A registration must succeed in every scenario; the row's expected value is not
            // looked at here.
            EXPECT_EQ(vqxs_turn_register(d, static_cast<uint32_t>(s.role)), 0);
            break;
        case SO::try_:
            // The function answers a truth value, so the row's 1 or 0 is turned into a bool before
            // the comparison.
            EXPECT_EQ(vqxs_turn_try(d, static_cast<uint8_t>(s.role)), s.expected != 0);
            break;
        case SO::set:
            EXPECT_EQ(vqxs_turn_set(d, static_cast<uint8_t>(s.role), static_cast<uint8_t>(s.value)),
                      s.expected);
            break;
        case SO::request:
            EXPECT_EQ(vqxs_turn_request(d, static_cast<uint8_t>(s.role)), s.expected);
            break;
        case SO::holder:
            // A negative expectation stands for "nobody holds the key". The device asked about
            // only selects the key; the answer may be another device that shares it.
            EXPECT_EQ(vqxs_turn_holder(d), s.expected < 0 ? nullptr : services_dev(s.expected));
            break;
        case SO::advance:
            // The row gives seconds and the clock takes milliseconds: 901 becomes 901000.
            sys_fake_clock_advance(static_cast<uint64_t>(s.role) * 1000);
            break;
        case SO::reset:
            vqxs_turns_reset();
            break;
        }
    }
}

// The scenario names contain spaces and commas, which GoogleTest does not accept in a test name,
// so the tests are named by position: scenario_0 is the first row of the table.
INSTANTIATE_TEST_SUITE_P(Turns, ServicesTurnTest, ::testing::ValuesIn(services_turn_scenarios),
                         [](const ::testing::TestParamInfo<services_turn_scenario> &info) {
                             return "scenario_" + std::to_string(info.index);
                         });

// Threads of devices that share a key: never two holders at once.
TEST(ServicesTurnThreads, OneHolderAtATime) {
    // This test has no fixture and runs on the real clock, so it clears the shared registry
    // itself, here and at its end.
    vqxs_turns_reset();
    // All four devices use key 11, so they compete for a single resource.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(vqxs_turn_register(services_dev(i), 11), 0);
    // Counts the threads that currently believe they hold the resource. The counters are atomic
    // because the check must work even if the turn functions let two threads in.
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> turns{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            vqxs_device_t *d = services_dev(i);
            // The bound counts attempts, not turns: a refused try uses up a round as well. Each
            // thread therefore ends after 2000 rounds even if it never gets a turn.
            for (int n = 0; n < 2000; ++n) {
                if (!vqxs_turn_try(d, 0)) {
                    // Some refused tries also queue a request, so that the waiting path runs
                    // concurrently with the plain tries. With n % 7 that is at rounds 0, 7, 14 and
                    // so on, if the try was refused there.
                    if (n % 7 == 0) vqxs_turn_request(d, 0);
                    continue;
                }
                // fetch_add answers the count before the addition: 0 means this thread is alone,
                // anything else means another one is inside as well.
                if (holders.fetch_add(1) != 0) ++overlaps;
                ++turns;
                // The count must go down before the turn is given back. In the other order the
                // next holder could enter between the two steps and be counted as an overlap
                // although the turns never overlapped.
                holders.fetch_sub(1);
                vqxs_turn_set(d, 0, 0);
            }
        });
    }
    // All threads must have ended before the counters are judged and the registry is cleared.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Without this check the test would also pass if no device ever got a turn.
    EXPECT_GT(turns.load(), 0);
    vqxs_turns_reset();
}

// ---- site prefix --------------------------------------------------------------------------------

TEST(ServicesStripSite, NamesWithAndWithoutPrefix) {
    // Two kinds of prefix are accepted: the configured alias and a run of digits, each followed by
    // "/". The digit form works beside a configured alias, as the row "12/dev/in" shows.
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(cfg_set_string_at(&tree, "site", "alias", "Farm"), 0);
    struct row {
        const char *name;
        const char *rest;
    } const rows[] = {
        {"Farm/dev/in", "dev/in"},
        {"Farm/x", "x"},
        {"Farm/", ""},    // nothing behind the prefix
        {"Farm", ""},     // not even the "/"
        {"Farmer/x", ""}, // the prefix ends with the "/"
        {"farm/x", ""},   // case counts
        {"12/dev/in", "dev/in"},
        {"0/a", "a"},
        {"12/", ""},
        {"/x", ""}, // no digits
        {"12a/x", ""},
        {"dev/in", ""},
        {"x", ""},
    };
    for (const row &r : rows) {
        char out[64];
        // The fill makes sure that an empty rest was really written: a buffer left untouched would
        // hold z characters instead of "".
        memset(out, 'z', sizeof out);
        // A name without a valid prefix is no error. The status is 0 as well, and only the empty
        // rest tells the caller that nothing was found.
        EXPECT_EQ(vqxs_var_name_strip_site(&tree, r.name, out, sizeof out), 0) << r.name;
        EXPECT_STREQ(out, r.rest) << r.name;
    }
    // A rest longer than the buffer is cut, still terminated.
    char small[4];
    // Four bytes hold three characters and the terminator, so "abcdef" becomes "abc". The status
    // stays 0, so a caller cannot tell from it that the rest was cut.
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, "Farm/abcdef", small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
    cfg_destroy(&tree);
}

TEST(ServicesStripSite, WithoutAliasTheHostNameIsThePrefix) {
    char host[256];
    ASSERT_EQ(sys_host_name(host, sizeof host), 0);
    // An empty host name would turn the test name into "/dev/t1", which has no prefix to strip, so
    // the test stops here in that case.
    ASSERT_NE(host[0], '\0');
    cfg_node_t tree;
    cfg_init(&tree);
    // The alias is set but empty, and it must count as no alias. If it were used as it stands, the
    // prefix would be a bare "/".
    ASSERT_EQ(cfg_set_string_at(&tree, "site", "alias", ""), 0);
    char out[64];
    std::string name = std::string(host) + "/dev/t1";
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, name.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "dev/t1");
    // Without the alias in the configuration "Farm/" is an ordinary first part of a name and no
    // longer matches.
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, "Farm/dev/t1", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    cfg_destroy(&tree);
}

// Bad arguments are told apart from names that do not match: a null or empty name, a null buffer
// or a size of 0 gives VQXS_E_INTERNAL, while a name without a prefix gives 0 and an empty rest.
TEST(ServicesStripSite, MissingNameOrBufferIsRefused) {
    cfg_node_t tree;
    cfg_init(&tree);
    char out[8];
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, nullptr, out, sizeof out), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, "", out, sizeof out), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, "1/a", nullptr, sizeof out), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_var_name_strip_site(&tree, "1/a", out, 0), VQXS_E_INTERNAL);
    cfg_destroy(&tree);
}

// Null counts as an empty string, but it equals nothing, not even another null. Code that compares
// two optional texts must handle the case where both are missing itself.
TEST(ServicesStrings, EmptyAndEqual) {
    EXPECT_FALSE(vqxs_string_not_empty(nullptr));
    EXPECT_FALSE(vqxs_string_not_empty(""));
    EXPECT_TRUE(vqxs_string_not_empty("a"));
    EXPECT_TRUE(vqxs_string_equal("abc", "abc"));
    EXPECT_FALSE(vqxs_string_equal("abc", "abd"));
    EXPECT_FALSE(vqxs_string_equal("abc", "ab"));
    EXPECT_FALSE(vqxs_string_equal("abc", nullptr));
    EXPECT_FALSE(vqxs_string_equal(nullptr, nullptr));
}

// ---- logs
// -----------------------------------------------------------------------------------------

// ---- measurement write
// ----------------------------------------------------------------------------

const char *const services_info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// The tests use the engine's own main database object, which lives on between tests. Each test
// therefore opens it over a fresh file and resets it afterwards.
class ServicesDataWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        file_ = (dir_.path() / "cache_fdb.dat").string();
        // The database is opened through the cache object, while the tests look at it through db_;
        // both lead to the same main database.
        ASSERT_EQ(vqxs_db_cache_open(vqxs_db_cache_main(), nullptr, file_.c_str(), true), 0);
    }
    void TearDown() override {
        // The reset comes before the global shutdown because it still works on the database. The
        // temporary directory is a member and is destroyed only after TearDown, so the file's
        // directory exists until the database is done with it.
        vqxs_db_reset(db_);
        vqxdb_global_done();
    }
    // Counts stored records only, not those still waiting in the buffer. An answer of -1 means
    // that the table does not exist, which differs from 0 for an empty table. The range covers
    // every non-negative 32-bit time.
    int32_t count(const std::string &name) {
        vqxdb_table_t *t = vqxdb_table_find(db_, VQXDB_TYPE_DATA, name.c_str());
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(db_, t, 0, 0x7FFFFFFF, &n), 0);
        return static_cast<int32_t>(n);
    }

    vqx_test::temp_dir dir_{"vqxs_services_db_"};
    std::string file_;
    // The main database, as the engine opens it.
    vqxdb_t *db_ = vqxs_db_main();
};

TEST_F(ServicesDataWriteTest, RecordsAreBufferedThenStoredAndLongNamesRefused) {
    // "Farm/" has 5 characters, and with 74 more the name has 79, the longest length accepted
    // here. One more character makes the 80 that must be refused.
    const std::string name79 = "Farm/" + std::string(74, 'n');
    const std::string name80 = name79 + "x";
    ASSERT_EQ(name79.size(), 79u);

    auto r1 = engine_test::measurement(1700000000, 215);
    auto r2 = engine_test::measurement(1700000060, 216);
    ASSERT_EQ(vqxs_data_write(db_, name79.c_str(), services_info, r1.data()), 0);
    ASSERT_EQ(vqxs_data_write(db_, name79.c_str(), services_info, r2.data()), 0);
    // The buffer is looked up by type, name and info text together, so the same info string must
    // be passed here as in the writes.
    EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, name79.c_str(), services_info), 2u);

    {
        // The capture lasts only for this block and is set to debug level, because the event line
        // would not be seen at a higher level.
        engine_test::log_capture log(SYS_LOG_DEBUG, true);
        // The record and the info text are the ones accepted above, so only the name can be the
        // reason for the refusal.
        EXPECT_EQ(vqxs_data_write(db_, name80.c_str(), services_info, r1.data()),
                  static_cast<int>(0x30000021));
        std::string text = log.text();
        // General event 43, raised; without an alarm manager it is a debug line.
        EXPECT_NE(text.find("general event 43 (state 1"), std::string::npos) << text;
        EXPECT_NE(text.find("One of variable names is too long (>80): <" + name80 + ">"),
                  std::string::npos)
            << text;
    }
    // The refusal must come before anything is buffered, or the next flush would meet the overlong
    // name.
    EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, name80.c_str(), services_info), 0u);

    // A prefix flush writes them out.
    EXPECT_EQ(vqxs_db_flush(db_, "Farm/", false), 0);
    EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, name79.c_str(), services_info), 0u);
    EXPECT_EQ(count(name79), 2);
    // The refused name did not leave an empty table behind either.
    EXPECT_EQ(count(name80), -1);

    // Read back: the times and values as written.
    vqxdb_table_t *t = vqxdb_table_find(db_, VQXDB_TYPE_DATA, name79.c_str());
    ASSERT_NE(t, nullptr);
    // The info text given with the writes is kept in the table itself and can be read back after
    // the flush.
    EXPECT_STREQ(t->info, services_info);
    list_t rows;
    list_init(&rows, true);
    ASSERT_EQ(vqxdb_table_read(db_, t, 0, 0x7FFFFFFF, &rows, nullptr), 0);
    std::vector<int32_t> times;
    for (list_node_t *n = list_first(&rows); n != nullptr; n = n->next)
        times.push_back(vqxdb_record_time(n->data));
    list_destroy(&rows);
    // The list holds the records in ascending time, in the order in which they were written.
    EXPECT_EQ(times, (std::vector<int32_t>{1700000000, 1700000060}));
}

// The writes and flushes pass no handle, while the checks look at db_, so they pass only if null
// really leads to the main database.
TEST_F(ServicesDataWriteTest, NoHandleMeansTheMainDatabaseAndAPrefixFlushesItsTables) {
    auto r = engine_test::measurement(1700000000, 7);
    ASSERT_EQ(vqxs_data_write(nullptr, "1/a", services_info, r.data()), 0);
    ASSERT_EQ(vqxs_data_write(nullptr, "1/ab", services_info, r.data()), 0);
    EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, "1/a", services_info), 1u);
    // The prefix is compared as plain text: "1/ab" matches the second table but not "1/a", whose
    // record stays buffered. The shorter "1/" then takes the rest.
    EXPECT_EQ(vqxs_db_flush(nullptr, "1/ab", false), 0);
    EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, "1/ab", services_info), 0u);
    EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, "1/a", services_info), 1u);
    EXPECT_EQ(count("1/ab"), 1);
    EXPECT_EQ(vqxs_db_flush(nullptr, "1/", false), 0);
    EXPECT_EQ(count("1/a"), 1);
}

// The variable manager flushes what its log pass wrote with the text "<site>/user" and the all
// flag; the logged variables' tables are named after the variables, and none waits for the
// automatic flush. The all flag means the main database whatever handle is given.
TEST_F(ServicesDataWriteTest, TheLoggedVariablesFlushWritesEveryTableTheyWrite) {
    // Only "Farm/user_b" begins with the text "Farm/user". A flush by prefix alone would leave the
    // other two tables in the buffer, so these names show that the all flag overrides the text.
    const char *const tables[] = {"Farm/temperatura", "Farm/user_b", "Farm/Piec/input 1"};
    auto r = engine_test::measurement(1700000000, 7);
    for (const char *t : tables)
        ASSERT_EQ(vqxs_data_write(nullptr, t, services_info, r.data()), 0) << t;
    vqxdb_t other{};
    // This handle is initialised but never opened and holds no data. If the flush worked on it,
    // the records of the main database would stay in the buffer.
    vqxdb_init(&other);
    EXPECT_EQ(vqxs_db_flush(&other, "Farm/user", true), 0);
    for (const char *t : tables) {
        EXPECT_EQ(vqxdb_buffer_count(db_, VQXDB_TYPE_DATA, t, services_info), 0u) << t;
        EXPECT_EQ(count(t), 1) << t;
    }
}

TEST_F(ServicesDataWriteTest, AClosedDatabaseIsAWriteFailure) {
    // The database is closed behind the back of the writer. The record is not buffered for later:
    // the write itself reports the failure.
    vqxs_db_close(db_);
    auto r = engine_test::measurement(1700000000, 1);
    engine_test::log_capture log(SYS_LOG_INFO);
    EXPECT_EQ(vqxs_data_write(db_, "1/t", services_info, r.data()), VQXS_E_WRITE_DATA_FILE);
    EXPECT_NE(log.text().find("cannot write data file"), std::string::npos);
}

// Both calls are refused with VQXS_E_INTERNAL on an open database, so a missing argument is not
// mistaken for a write failure.
TEST_F(ServicesDataWriteTest, MissingNameOrRecordIsRefused) {
    auto r = engine_test::measurement(1700000000, 1);
    EXPECT_EQ(vqxs_data_write(db_, nullptr, services_info, r.data()), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_data_write(db_, "1/t", services_info, nullptr), VQXS_E_INTERNAL);
}

// ---- PostgreSQL export start
// ----------------------------------------------------------------------

class ServicesPgsqlTest : public ::testing::Test {
  protected:
    // Builds a configuration over a temporary directory. Entry 0 of the path table is the
    // configuration file, and all the others point to the same directory.
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        dir_ = tmp_.path().string();
        cfg_path_ = (tmp_.path() / "vqxs.cfg").string();
        // The table keeps raw pointers into cfg_path_ and dir_, so these strings must not be
        // changed once the pointers are taken.
        paths_[0] = cfg_path_.c_str();
        for (int i = 1; i < VQXS_PATH_COUNT; i++)
            paths_[i] = dir_.c_str();
        cfg_ =
            std::make_unique<vqxs::config>(vqxs_config_create_t{paths_, nullptr, nullptr, nullptr});
    }
    void TearDown() override {
        // The export is stopped first because it was started from this configuration; only then
        // may the configuration go, and the database layer last.
        vqxs_pgsql_stop();
        cfg_.reset();
        vqxdb_global_done();
    }
    // Changes one value of the "sql" section under the configuration lock. The lock is released
    // before the export starts, since vqxs_pgsql_start is given the same configuration object.
    void set(const char *key, const char *value) {
        cfg_node_t *tree = vqxs_config_lock(cfg_.get());
        EXPECT_EQ(cfg_set_string_at(tree, "sql", key, value), 0);
        vqxs_config_unlock(cfg_.get());
    }

    vqx_test::temp_dir tmp_{"vqxs_services_pg_"};
    std::string cfg_path_;
    std::string dir_;
    const char *paths_[VQXS_PATH_COUNT] = {};
    std::unique_ptr<vqxs::config> cfg_;
};

TEST_F(ServicesPgsqlTest, DisabledByDefault) {
    // The start value 7 shows that the function really writes 0 to the flag instead of leaving it
    // alone.
    uint8_t error = 7;
    EXPECT_EQ(vqxs_pgsql_start(cfg_.get(), &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(vqxs_pgsql_is_open());
    set("enable", "0");
    set("host", "db.example");
    // A host alone does not switch the export on: with enable at "0" the start does nothing and
    // reports no error.
    EXPECT_EQ(vqxs_pgsql_start(cfg_.get(), &error), 0);
    EXPECT_EQ(error, 0);
}

TEST_F(ServicesPgsqlTest, AMissingValueIsAWarningAndTheErrorFlag) {
    set("enable", "1");
    set("host", "127.0.0.1");
    set("db", "vqx");
    set("login", "vqx");
    set("password", ""); // empty counts as missing
    engine_test::log_capture log(SYS_LOG_INFO);
    uint8_t error = 0;
    // The status is 0 although the export did not start. The problem is told only through the flag
    // and the log, so a caller that looks at the status alone will miss it.
    EXPECT_EQ(vqxs_pgsql_start(cfg_.get(), &error), 0);
    EXPECT_EQ(error, 1);
    EXPECT_FALSE(vqxs_pgsql_is_open());
    std::string text = log.text();
    EXPECT_NE(text.find("SQL database host/db/login/password missing"), std::string::npos) << text;
    // The missing value ends the start before any attempt to open, so the line of a failed open
    // must not appear.
    EXPECT_EQ(text.find("SQL database open failed"), std::string::npos) << text;
}

TEST_F(ServicesPgsqlTest, AnUnreachableServerFailsTheOpen) {
    set("enable", "1");
    set("host", "127.0.0.1");
    set("port", std::to_string(vqx_test::free_loopback_port(SOCK_STREAM)).c_str());
    set("db", "vqx");
    set("login", "vqx");
    set("password", "secret-pg");
    engine_test::log_capture log(SYS_LOG_INFO);
    uint8_t error = 0;
    EXPECT_EQ(vqxs_pgsql_start(cfg_.get(), &error), 0);
    EXPECT_EQ(error, 1);
    EXPECT_FALSE(vqxs_pgsql_is_open());
    std::string text = log.text();
    EXPECT_NE(text.find("SQL database open failed"), std::string::npos) << text;
    // The failure is logged without the password. A change to the message or to the connection
    // text must keep it out of the log.
    EXPECT_EQ(text.find("secret-pg"), std::string::npos) << text;
    // Nothing listens there: the backend's connect fails.
    int code = 0;
    int system_code = 0;
    // The flag says only that the start failed; the reason is read from the stored error, which
    // has the program's own code and a system code. Null is passed for the parts that are not
    // wanted.
    sys_error_get(&code, nullptr, &system_code, nullptr);
    EXPECT_EQ(code, VQXS_E_SQL);
    EXPECT_EQ(system_code, SYS_ERROR_GEN_FAILURE);
}

// ---- accessors over an open engine
// ----------------------------------------------------------------

TEST(ServicesAccessors, AnswerTheOpenServerAndItsSite) {
    // Before an engine is open, the accessors answer null, an empty text, 0 or false. This holds
    // only if no earlier test of the process left a server open.
    EXPECT_EQ(vqxs_get_watchdog(), nullptr);
    EXPECT_STREQ(vqxs_get_banner(), "");
    EXPECT_EQ(vqxs_get_uptime(), 0u);
    EXPECT_FALSE(vqxs_is_stopping());

    // A registration of an earlier engine does not survive the open.
    vqxs_turns_reset();
    // Registers a device before the open, so that the refused try after it proves the registry was
    // emptied. With the registration still there the free key would be granted.
    ASSERT_EQ(vqxs_turn_register(services_dev(3), 1), 0);

    // The home is declared before the server and is therefore destroyed after it, so the engine's
    // directory outlives the engine.
    engine_home home;
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr), 0);
    EXPECT_FALSE(vqxs_turn_try(services_dev(3), 0));

    // The free functions must hand out the open server's own objects and texts, so each answer is
    // compared with the member function of srv.
    EXPECT_EQ(vqxs_get_watchdog(), srv.wdog());
    EXPECT_EQ(vqxs_get_main_log(), srv.main_log());
    EXPECT_EQ(vqxs_get_db(), srv.db());
    EXPECT_EQ(vqxs_get_open_tick(), srv.open_tick_sec());
    EXPECT_EQ(vqxs_get_site_start_tick(), srv.site_start_tick_sec());
    EXPECT_LT(vqxs_get_uptime(), 3600u);
    EXPECT_STREQ(vqxs_get_banner(), srv.banner().c_str());
    EXPECT_STREQ(vqxs_get_full_version(), srv.full_version().c_str());
    EXPECT_STREQ(vqxs_get_short_version(), srv.short_version().c_str());
    EXPECT_STREQ(vqxs_get_system_name(), srv.system_name().c_str());
    EXPECT_STREQ(vqxs_get_hardware_text(), "PC");
    EXPECT_EQ(vqxs_get_fast_cycle(), 0);
    EXPECT_EQ(vqxs_get_odbc_export(), vqxs_odbc_engine());
    EXPECT_EQ(vqxs_get_www(), nullptr);
    EXPECT_EQ(vqxs_get_gprs_server(), vqxs_gprs_server_list());

    // The open registered the site and its device manager.
    ASSERT_NE(srv.site(), nullptr);
    EXPECT_EQ(vqxs_get_site(), srv.site());
    EXPECT_EQ(vqxs_get_device_manager(), srv.site()->device_manager());
    EXPECT_EQ(vqxs_get_users(), srv.site()->users());
    EXPECT_STREQ(vqxs_get_site_alias(), srv.site()->alias().c_str());

    // The site link is replaced by a made-up one. Its pointers refer to local variables and may
    // only be compared, never used as the objects their types promise.
    int users_stand_in = 0;
    int warnings_stand_in = 0;
    vqxs_site_link_t link{};
    link.site = reinterpret_cast<vqxs::site *>(&link);
    link.name = "0042";
    link.alias = "A site alias well over thirty-one characters long";
    link.users = reinterpret_cast<vqxs_users_t *>(&users_stand_in);
    link.warnings = reinterpret_cast<vqxs_warnings_t *>(&warnings_stand_in);
    vqxs_services_set_site(&link);
    link.alias = "changed after the call"; // the texts were copied
    EXPECT_EQ(vqxs_get_site(), reinterpret_cast<vqxs::site *>(&link));
    EXPECT_STREQ(vqxs_get_site_name(), "0042");
    EXPECT_STREQ(vqxs_get_site_alias(), "A site alias well over thirty-one characters long");
    EXPECT_EQ(vqxs_get_users(), reinterpret_cast<vqxs_users_t *>(&users_stand_in));
    EXPECT_EQ(vqxs_get_warnings(), reinterpret_cast<vqxs_warnings_t *>(&warnings_stand_in));
    // The new link replaces the whole set of parts. Its device manager is null, and the one
    // registered by the open must not shine through.
    EXPECT_EQ(vqxs_get_device_manager(), nullptr);
    EXPECT_EQ(vqxs_get_alarm_manager(), nullptr);

    vqxs_server_info_t info;
    // The fill of 0x55 bytes exposes fields that the function does not set and texts that it does
    // not terminate.
    memset(&info, 0x55, sizeof info);
    uint32_t before = sys_time_now();
    vqxs_server_info(&info);
    // The field of the structure is shorter than the alias: 31 characters and the terminator fit.
    // The accessor above still answers the full text.
    EXPECT_STREQ(info.site_alias, "A site alias well over thirty-o");
    EXPECT_STREQ(info.full_version, srv.full_version().c_str());
    // The start time must lie between an hour before the call and one second after it. The hour is
    // added on the left in the next check instead of subtracted on the right, because an unsigned
    // subtraction could wrap around.
    EXPECT_LE(info.start_time, before + 1);
    EXPECT_GE(info.start_time + 3600, before);

    vqxs_services_set_site(nullptr);
    EXPECT_EQ(vqxs_get_site(), nullptr);
    EXPECT_EQ(vqxs_get_users(), nullptr);

    // The link is registered again so that the close has a site to hide. The accessors must answer
    // empty values although nobody took the link back.
    vqxs_services_set_site(&link);
    srv.close(nullptr);
    // Without an open server every accessor answers its empty value.
    EXPECT_EQ(vqxs_get_site(), nullptr);
    EXPECT_STREQ(vqxs_get_site_alias(), "");
    EXPECT_EQ(vqxs_get_watchdog(), nullptr);
    EXPECT_EQ(vqxs_get_db(), nullptr);
    EXPECT_EQ(vqxs_get_gprs_server(), nullptr);
    // Takes the link back before the test returns, since it refers to local variables that end
    // with this function.
    vqxs_services_set_site(nullptr);
}

// Events may be raised before or without an alarm manager; they are answered with 0, so callers
// need no check of their own.
TEST(ServicesAlarmEvents, AnsweredWithoutAnAlarmManager) {
    EXPECT_EQ(vqxs_alarm_general_event(VQXS_GENERAL_EVENT_NAME_TOO_LONG, nullptr, 1, 0), 0);
    EXPECT_EQ(vqxs_alarm_device_event(services_dev(0), -1, 0, 1), 0);
}

// ---- user events --------------------------------------------------------------------------------

struct services_event_row {
    // The time is signed as in vqxdb_record_time, while the event structure is compared with
    // unsigned times elsewhere, hence the cast in the comparison below.
    int32_t t;
    std::string user, subject, text;
};

// The stored user events of a table of db, in order; none when the table does not exist.
std::vector<services_event_row> services_event_rows(vqxdb_t *db, const char *table) {
    // A missing table and an empty one give the same empty result here; a test that must tell them
    // apart has to look the table up itself.
    std::vector<services_event_row> out;
    vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_USER_EVENT, table);
    if (t == nullptr) return out;
    list_t rows;
    list_init(&rows, true);
    EXPECT_EQ(vqxdb_table_read(db, t, 0, 0x7FFFFFFF, &rows, nullptr), 0);
    for (list_node_t *n = list_first(&rows); n != nullptr; n = n->next) {
        const auto *e = static_cast<const vqxdb_user_event_t *>(n->data);
        // The lengths are bounded so that a field without a terminator is not read beyond its end.
        // Such a field would come back one character too long, for example 65 instead of 64 in the
        // subject, and fail the comparison.
        out.push_back({vqxdb_record_time(e), std::string(e->username, strnlen(e->username, 33)),
                       std::string(e->subject, strnlen(e->subject, 65)),
                       std::string(e->event, strnlen(e->event, 257))});
    }
    // The rows were copied into strings before this, so nothing in the result refers to the list
    // any more.
    list_destroy(&rows);
    return out;
}

// Builds an event whose time is 0, because the write sets it. Texts that are too long are cut by
// snprintf and stay terminated, and the unused bytes are zero.
vqxdb_user_event_t services_event(const char *user, const char *subject, const char *text) {
    vqxdb_user_event_t e;
    memset(&e, 0, sizeof e);
    snprintf(e.username, sizeof e.username, "%s", user);
    snprintf(e.subject, sizeof e.subject, "%s", subject);
    snprintf(e.event, sizeof e.event, "%s", text);
    return e;
}

// The search goes on one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t services_count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class ServicesUserEventTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        file_ = (dir_.path() / "cache_fdb.dat").string();
        ASSERT_EQ(vqxs_db_cache_open(vqxs_db_cache_main(), nullptr, file_.c_str(), true), 0);
    }
    void TearDown() override {
        // A pending update keeps the database busy. The flag is cleared here so that the reset
        // never meets one that a test has set.
        db_->update_pending = 0;
        vqxs_db_reset(db_);
        vqxdb_global_done();
    }
    // User events are buffered without an info text, so null is passed where the measurements have
    // theirs.
    uint32_t buffered(const char *table) {
        return vqxdb_buffer_count(db_, VQXDB_TYPE_USER_EVENT, table, nullptr);
    }

    vqx_test::temp_dir dir_{"vqxs_services_events_"};
    std::string file_;
    vqxdb_t *db_ = vqxs_db_main();
};

TEST_F(ServicesUserEventTest, UserAndDatabaseEventsLandInTheirTablesAndTheLog) {
    engine_test::log_capture log(SYS_LOG_INFO);
    // The three flags of the write used below are, in order: the database event table instead of
    // the user's, buffered instead of direct, and a flush after the write.
    const uint32_t before = sys_time_now();

    // Buffered and flushed, into "user_event"; the time is set by the write.
    vqxdb_user_event_t user_event =
        services_event("adam", "Usunięcie danych", "Tabela: T1, wszystkie dane");
    ASSERT_EQ(vqxs_user_event_write(db_, &user_event, false, true, true), 0);
    // The event was built with time 0, so a value between the two clock readings can only come
    // from the write, which changes the caller's structure.
    EXPECT_GE(user_event.t, before);
    EXPECT_LE(user_event.t, sys_time_now());

    // Direct, into "db_event" of the main database (no handle given), with no user; fields
    // filled to their last byte are stored terminated.
    vqxdb_user_event_t db_event = services_event("", "Baza danych", "kopia");
    // Overwrites the terminator too, so the subject is no longer a valid C string. The write must
    // bound it itself; 64 characters are stored and logged.
    memset(db_event.subject, 's', sizeof db_event.subject);
    ASSERT_EQ(vqxs_user_event_write(nullptr, &db_event, true, false, false), 0);

    // Buffered without a flush: not in the table yet.
    vqxdb_user_event_t pending = services_event("ewa", "Konfiguracja", "later");
    ASSERT_EQ(vqxs_user_event_write(db_, &pending, false, true, false), 0);
    // Exactly one is waiting: the first event was flushed and the second went past the buffer.
    EXPECT_EQ(buffered(VQXS_USER_EVENT_TABLE), 1u);

    auto users = services_event_rows(db_, VQXS_USER_EVENT_TABLE);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].t, static_cast<int32_t>(user_event.t));
    EXPECT_EQ(users[0].user, "adam");
    EXPECT_EQ(users[0].subject, "Usunięcie danych");
    EXPECT_EQ(users[0].text, "Tabela: T1, wszystkie dane");
    auto dbs = services_event_rows(db_, VQXS_DB_EVENT_TABLE);
    ASSERT_EQ(dbs.size(), 1u);
    // An event without a user is stored with an empty name; the text <default> appears only in the
    // log line.
    EXPECT_EQ(dbs[0].user, "");
    EXPECT_EQ(dbs[0].subject, std::string(64, 's'));
    EXPECT_EQ(dbs[0].text, "kopia");

    std::string text = log.text();
    EXPECT_NE(text.find("użytkownik: adam, Usunięcie danych, czynność: Tabela: T1, wszystkie dane"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("użytkownik: <default>, " + std::string(64, 's') + ", czynność: kopia"),
              std::string::npos)
        << text;
    // The log line is written with the event, not with its flush, so the waiting event is already
    // in the log.
    EXPECT_NE(text.find("użytkownik: ewa, Konfiguracja, czynność: later"), std::string::npos);

    // A null prefix selects everything, and the waiting event joins the first one in the table.
    EXPECT_EQ(vqxs_db_flush(db_, nullptr, false), 0);
    EXPECT_EQ(services_event_rows(db_, VQXS_USER_EVENT_TABLE).size(), 2u);
}

TEST_F(ServicesUserEventTest, ABusyDatabaseCountsAsWrittenAndTheEventFollowsLater) {
    // An update pending holds the database: the flush finds it busy (170).
    db_->update_pending = 1;
    vqxdb_user_event_t e = services_event("adam", "Konfiguracja", "busy");
    // The status is 0 although the flush could not run. The event is kept in the buffer, so the
    // caller must not write it again, or it would be stored twice.
    EXPECT_EQ(vqxs_user_event_write(db_, &e, false, true, true), 0);
    EXPECT_EQ(buffered(VQXS_USER_EVENT_TABLE), 1u);
    EXPECT_TRUE(services_event_rows(db_, VQXS_USER_EVENT_TABLE).empty());

    db_->update_pending = 0;
    EXPECT_EQ(vqxs_db_flush(db_, nullptr, false), 0);
    auto rows = services_event_rows(db_, VQXS_USER_EVENT_TABLE);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "busy");
}

TEST_F(ServicesUserEventTest, AFailedWriteIsAnsweredAndStillLogged) {
    vqxs_db_close(db_);
    engine_test::log_capture log(SYS_LOG_INFO);
    vqxdb_user_event_t e = services_event("adam", "Usunięcie danych", "gone");
    // Both ways of writing fail on a closed database: the buffered one does not accept an event
    // that it could not store later.
    for (bool buffered : {false, true})
        EXPECT_EQ(vqxs_user_event_write(db_, &e, false, buffered, false), VQXS_E_WRITE_DATA_FILE);
    EXPECT_EQ(vqxs_user_event_write(db_, nullptr, false, true, false), VQXS_E_INTERNAL);
    std::string text = log.text();
    // One line for each of the two failed writes, so the log keeps the user's action even when the
    // table cannot. The call without an event adds none.
    EXPECT_EQ(services_count_of(text, "użytkownik: adam, Usunięcie danych, czynność: gone"), 2u)
        << text;
}

TEST_F(ServicesUserEventTest, TheHoldersLinesBecomeOneEventEachWithItsUserAndSubject) {
    vqxs_user_event_holder_t holder;
    vqxs_user_event_holder_init(&holder);
    // A fresh holder has an empty list, not a null one, and is not marked as changed; the first
    // line added sets the mark.
    EXPECT_EQ(holder.text.changed, 0);
    EXPECT_EQ(list_count(holder.text.lines), 0u);
    // Nothing to write yet.
    EXPECT_EQ(vqxs_user_events_write_list(&holder, true), 0);
    EXPECT_TRUE(services_event_rows(db_, VQXS_USER_EVENT_TABLE).empty());

    snprintf(holder.user, sizeof holder.user, "ewa");
    snprintf(holder.subject, sizeof holder.subject, "%s(%s)", "Kocioł", "ZT-514");
    ASSERT_EQ(vqxdb_text_list_printf(&holder.text, "Rejestracja włączona, interwał %u s", 60u), 0);
    ASSERT_EQ(vqxdb_text_list_printf(&holder.text, "Zapis wartości '%s': %g", "T1", 21.5), 0);
    // A line longer than the event's text is cut before the character that does not fit.
    std::string longest = "a";
    // The text has 1 + 150 * 2 = 301 bytes, since "ą" takes two bytes in UTF-8. The expected cut
    // is at 255 = 1 + 127 * 2: a cut at 256 would split the next character in half.
    for (int i = 0; i < 150; ++i)
        longest += "ą";
    ASSERT_EQ(vqxdb_text_list_printf(&holder.text, "%s", longest.c_str()), 0);
    EXPECT_EQ(holder.text.changed, 1);

    ASSERT_EQ(vqxs_user_events_write_list(&holder, true), 0);
    // The flush of the last line wrote them all out.
    EXPECT_EQ(buffered(VQXS_USER_EVENT_TABLE), 0u);
    auto rows = services_event_rows(db_, VQXS_USER_EVENT_TABLE);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> texts;
    for (const auto &r : rows) {
        EXPECT_EQ(r.user, "ewa");
        EXPECT_EQ(r.subject, "Kocioł(ZT-514)");
        texts.push_back(r.text);
    }
    // Sorted, so that the test checks which lines were stored and does not depend on the order of
    // events with the same time.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Rejestracja włączona, interwał 60 s",
                                        "Zapis wartości 'T1': 21.5", longest.substr(0, 255)}));

    // Without a flush the lines wait in the buffer.
    ASSERT_EQ(vqxdb_text_list_printf(&holder.text, "one more"), 0);
    ASSERT_EQ(vqxs_user_events_write_list(&holder, false), 0);
    // Four, not one: writing does not empty the holder, so the three earlier lines are written
    // again with the new one. A caller that reuses a holder must expect this.
    EXPECT_EQ(buffered(VQXS_USER_EVENT_TABLE), 4u);

    // Destroying twice must be harmless, which works because the first call leaves the list
    // pointer null. A destroyed holder then counts as one with nothing to write, while a null
    // holder is an error.
    vqxs_user_event_holder_destroy(&holder);
    vqxs_user_event_holder_destroy(&holder);
    EXPECT_EQ(holder.text.lines, nullptr);
    EXPECT_EQ(vqxs_user_events_write_list(&holder, true), 0);
    EXPECT_EQ(vqxs_user_events_write_list(nullptr, true), VQXS_E_INTERNAL);
}

TEST_F(ServicesUserEventTest, TheListStopsAtTheFirstFailure) {
    vqxs_user_event_holder_t holder;
    vqxs_user_event_holder_init(&holder);
    snprintf(holder.user, sizeof holder.user, "ewa");
    snprintf(holder.subject, sizeof holder.subject, "Urządzenie");
    // The lines are collected while the database is still open; collecting needs no database, only
    // writing does.
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(vqxdb_text_list_printf(&holder.text, "line %d", i), 0);
    vqxs_db_close(db_);
    engine_test::log_capture log(SYS_LOG_INFO);
    EXPECT_EQ(vqxs_user_events_write_list(&holder, false), VQXS_E_WRITE_DATA_FILE);
    std::string text = log.text();
    EXPECT_NE(text.find("czynność: line 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("czynność: line 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("czynność: line 3"), std::string::npos) << text;
    vqxs_user_event_holder_destroy(&holder);
}

TEST(ServicesUserEventConfig, ChangesOfARestartWithANewConfigurationBecomeUserEvents) {
    engine_home home;
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(), nullptr), 0);

    engine_test::restart_with_config r(srv, "adam");
    // The helper carries the new configuration and the restart request with the user's name. The
    // references only shorten the lines below; the tree is destroyed by the test after the
    // restart.
    cfg_node_t &next = r.next;
    vqxs_restart_t &req = r.request;
    ASSERT_EQ(cfg_set_string_at(&next, "events_test", "colour", "green"), 0);
    ASSERT_EQ(cfg_set_string_at(&next, "events_test", "shape", "round"), 0);
    // The restart exchanges the site under the exclusive server lock, which the caller takes and
    // releases around it.
    srv.lock_exclusive();
    EXPECT_NO_THROW(srv.restart(req));
    srv.unlock_exclusive();
    cfg_destroy(&next);

    // Written out by the sink's one flush: nothing waits in the buffer.
    vqxdb_t *db = srv.db();
    EXPECT_EQ(vqxdb_buffer_count(db, VQXDB_TYPE_USER_EVENT, VQXS_USER_EVENT_TABLE, nullptr), 0u);
    auto rows = services_event_rows(db, VQXS_USER_EVENT_TABLE);
    std::vector<std::string> texts;
    for (const auto &r : rows) {
        EXPECT_EQ(r.user, "adam");
        EXPECT_EQ(r.subject, VQXS_CONFIG_EVENT_SUBJECT);
        texts.push_back(r.text);
    }
    std::sort(texts.begin(), texts.end());
    // Only the two added keys give events, so the rest of the new tree must equal the running
    // configuration. Each event names the full path and the value.
    EXPECT_EQ(texts, (std::vector<std::string>{"Dodano: /events_test/colour = green",
                                               "Dodano: /events_test/shape = round"}));
    srv.close(nullptr);
}

// ---- services used across restarts --------------------------------------------------------------

// Engine threads that outlive a restart (the data cache's maintenance, the side servers, the
// relay and GPRS links) call the services without the server lock while the restart destroys
// the site and builds a new one. What the services hand out stays valid for as long as it is
// used: here one thread raises general events, another reads the site's texts and the server
// information and uses site parts under a hold, while the main thread restarts the engine a
// dozen times, each restart with a longer alias so that the old texts' memory is given back.
TEST(ServicesAcrossRestarts, ThreadsUsingTheSiteServicesOutliveADozenRestarts) {
    engine_home home;
    // Every alias of this test starts with "Szklarnia-", the first one and those of the restarts.
    // The reader thread relies on this to recognise a damaged text.
    const char *const rows[][3] = {{"site", "alias", "Szklarnia-"}};
    engine_test::write_config(home, rows);
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(), nullptr), 0);

    // The flag and the counters are shared by three threads and are therefore atomic. They are
    // declared before the threads so that they outlive them.
    std::atomic<bool> done{false};
    std::atomic<long> rounds[2] = {0, 0};
    std::atomic<long> foreign_texts{0};
    // Each thread runs until the restarts are over, within a bound of rounds and time.
    auto run = [&done](std::atomic<long> &count, auto &&round) {
        // The deadline keeps the thread from running forever if the main thread hangs in a
        // restart. It uses the steady clock, which does not jump when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (long i = 0; i < 100000000L && !done.load(); ++i) {
            if (std::chrono::steady_clock::now() > deadline) break;
            round(i);
            // Counted after the round, so a count above 0 proves that at least one round was
            // completed.
            count.fetch_add(1);
        }
    };
    // Raises events without taking the server lock, which is the situation the test is about. The
    // value i & 1 alternates between 0 and 1 from round to round.
    std::thread events([&] {
        run(rounds[0],
            [](long i) { vqxs_alarm_general_event(11, nullptr, static_cast<int32_t>(i & 1), 0); });
    });
    std::thread readers([&] {
        run(rounds[1], [&foreign_texts](long) {
            // Either no site ("") or the whole alias of one of the sites.
            std::string alias = vqxs_get_site_alias();
            std::string name = vqxs_get_site_name();
            // rfind with position 0 looks only at the start of the text, so this is a prefix
            // check. Memory that was given back and reused would most likely not begin with the
            // alias, and each such text is counted.
            if (!alias.empty() && alias.rfind("Szklarnia-", 0) != 0) foreign_texts.fetch_add(1);
            vqxs_server_info_t info;
            vqxs_server_info(&info);
            // Parts taken under a hold stay until the hold ends.
            vqxs::site_hold hold;
            // The pointers are fetched after the hold has begun and are used before it ends with
            // the round. Fetched earlier, they could belong to a site that a restart destroys in
            // between.
            if (vqxs::device_manager *dm = vqxs_get_device_manager()) (void)dm->running();
            if (vqxs::site *site = vqxs_get_site()) (void)site->alias().size();
        });
    });

    // Only EXPECT checks may stand between the start of the threads and their joins. An ASSERT
    // would return from the test while they are joinable, and the destructor of std::thread would
    // then end the whole process.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        engine_test::restart_with_config r(srv, "adam");
        r.request.mode = 0;
        // The prefix has 10 characters and the tail grows by 16 each time, so the alias goes from
        // 34 characters at i = 0 to 210 at i = 11.
        const std::string alias = "Szklarnia-" + std::string(static_cast<size_t>(24 + 16 * i), 'x');
        EXPECT_EQ(cfg_set_string_at(&r.next, "site", "alias", alias.c_str()), 0);
        srv.lock_exclusive();
        EXPECT_NO_THROW(srv.restart(r.request));
        srv.unlock_exclusive();
        cfg_destroy(&r.next);
        // Once the restart has returned, the new alias must be visible at once, also without the
        // lock.
        EXPECT_STREQ(vqxs_get_site_alias(), alias.c_str());
    }
    // The threads are told to stop and are joined before the server is closed, so the close never
    // runs against their calls.
    done.store(true);
    events.join();
    readers.join();
    // Both threads must have done real work, or the zero below would prove nothing.
    EXPECT_GT(rounds[0].load(), 0);
    EXPECT_GT(rounds[1].load(), 0);
    EXPECT_EQ(foreign_texts.load(), 0);
    srv.close(nullptr);
}

} // namespace
