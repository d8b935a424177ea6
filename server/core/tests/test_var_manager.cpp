// The variable manager: the once-a-second refresh and the computed variables, the log pass and
// its periods, all on the fake clock with the manager's step called directly; the history
// functions and the stored log times against a real main database; the thread's start and stop.
#include "core/var_manager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "vqx_test.h"

namespace {

// 2023-11-14 22:13:20 UTC, a multiple of 10 s.
constexpr uint32_t kVarT0 = 1700000000;

// The fixture replaces the manager's surroundings with hooks that record what they are called
// with, and every hook gets the fixture itself as its context. The refresh and export hooks stay
// null here, so the step computes the variables itself unless a test puts its own hook in.
class VarManager : public ::testing::Test {
  protected:
    // One measurement record as the write hook received it, already split into its time and the
    // five bytes of its value cell.
    struct logged_t {
        std::string name;
        uint32_t time;
        std::vector<uint8_t> cell;
    };

    void SetUp() override {
        // The monotonic clock starts at 100000 ms, exactly on a second. The tests rely on this:
        // 999 ms later it is still the same second, and one more millisecond begins the next.
        sys_fake_clock_install(100000, kVarT0, 0);
        ASSERT_EQ(vqxs_vars_init(&t_, nullptr), 0);
        vqxs_var_manager_init(&m_);
        vqxs_var_manager_hooks_t h{};
        h.ctx = this;
        h.uptime = [](void *c) { return static_cast<VarManager *>(c)->uptime_; };
        h.site_name = [](void *) { return "site"; };
        h.db = [](void *c) { return static_cast<VarManager *>(c)->db_; };
        // A record is a little-endian 32-bit time followed by the 5-byte cell, so bytes 4 to 8 are
        // copied out; the copy is needed because the test reads them after the call has returned.
        // Without a database the write just reports success, which lets the plain fixture check
        // the log pass in memory.
        h.data_write = [](void *c, vqxdb_t *db, const char *name, const char *info,
                          const void *record) {
            auto *self = static_cast<VarManager *>(c);
            auto *r = static_cast<const uint8_t *>(record);
            self->logged_.push_back({name, vqx::get_le32(r), std::vector<uint8_t>(r + 4, r + 9)});
            if (self->db_ != nullptr) return vqxdb_data_append(db, name, info, record, true);
            return 0;
        };
        h.db_flush = [](void *c, vqxdb_t *db, const char *name, bool all) {
            auto *self = static_cast<VarManager *>(c);
            // A trailing '*' stands for the flag all, so one string shows both which name was
            // flushed and how.
            self->flushes_.push_back(name + std::string(all ? "*" : ""));
            if (db != nullptr) vqxdb_buffer_flush(db, nullptr);
            return 0;
        };
        // Plays the part of the devices: it gives a valid value to "dev/on" and to no other
        // variable, so any other device variable shows what happens when nobody publishes it.
        // Tests that do not create "dev/on" get success here.
        h.publish = [](void *c, vqxs_vars_t *t) {
            auto *self = static_cast<VarManager *>(c);
            self->publishes_++;
            uint8_t cell[5] = {1};
            vqxs_var_t *on = vqxs_var_find(t, "dev/on");
            return on != nullptr ? vqxs_var_set_value(t, on, nullptr, cell, true) : 0;
        };
        h.dde_advise = [](void *c) { static_cast<VarManager *>(c)->advises_++; };
        h.alive = [](void *) {};
        vqxs_var_manager_set_hooks(&m_, &h);
        // The tests call the step without starting the thread, so the table that the start would
        // otherwise be given has to be set by hand.
        m_.vars = &t_;
    }
    void TearDown() override {
        vqxs_vars_destroy(&t_);
        sys_fake_clock_remove();
    }

    // Creates a variable with a zero cell, then stores the value through its info string, so 21.5
    // with "x3.1" becomes 215 in the cell. With valid false the value argument is ignored and the
    // cell stays zero.
    vqxs_var_t *make(const char *name, const char *info, double value, uint8_t kind,
                     bool valid = true) {
        vqxs_var_t *v = nullptr;
        uint8_t cell[5] = {};
        EXPECT_EQ(vqxs_var_set(&t_, &v, 0, name, nullptr, 0, info, cell, valid, kind), 0);
        if (v != nullptr && valid) {
            vqxs_var_set_double(v, value);
        }
        return v;
    }
    // The variable starts as not valid and has no result until a refresh evaluates its formula. A
    // test that finds it valid therefore knows that the refresh computed it. The default info "f"
    // keeps fractions, while a narrower type makes the range checks possible.
    vqxs_var_t *computed(const char *name, const char *formula,
                         std::vector<vqxs_var_symbol_t> symbols, const char *info = "f") {
        vqxs_var_t *v = make(name, info, 0, VQXS_VAR_KIND_COMPUTED, false);
        EXPECT_EQ(vqxs_var_set_formula(&t_, name, formula, symbols), 0);
        return v;
    }

    vqxs_vars_t t_;
    vqxs_var_manager_t m_;
    // Null in the plain fixture, so history functions have nothing to read; the derived fixture
    // points it at an open database.
    vqxdb_t *db_ = nullptr;
    // Above the 10 s start-up limit, so a variable that is not valid would be logged with the
    // invalid marker unless a test lowers this.
    uint32_t uptime_ = 100;
    int publishes_ = 0, advises_ = 0;
    std::vector<logged_t> logged_;
    std::vector<std::string> flushes_;
};

TEST_F(VarManager, RefreshRunsOncePerMonotonicSecond) {
    make("a", "x3.1", 21.5, VQXS_VAR_KIND_USER);
    make("dev/on", "b", 0, VQXS_VAR_KIND_DEVICE);
    // Created as valid on purpose: the step has to clear it, since the publish hook never sets it
    // again.
    vqxs_var_t *off = make("dev/off", "b", 1, VQXS_VAR_KIND_DEVICE);
    vqxs_var_t *c = computed("c", "A*2", {{"A", "a"}});

    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    EXPECT_EQ(publishes_, 1);
    EXPECT_EQ(advises_, 1);
    EXPECT_TRUE(c->valid);
    EXPECT_DOUBLE_EQ(vqxs_var_get_double(c), 43.0);
    EXPECT_FALSE(off->valid); // not published again
    EXPECT_TRUE(vqxs_var_find(&t_, "dev/on")->valid);
    // The test does not create this variable; the step does. The pointer is used again after later
    // steps, so the refresh must update the same object and not replace it.
    vqxs_var_t *clock = vqxs_var_find(&t_, VQXS_VAR_CLOCK_NAME);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->kind, VQXS_VAR_KIND_SERVER);
    EXPECT_EQ(clock->description, "Czas serwera");
    EXPECT_EQ(vqx::get_le32(clock->value), kVarT0);
    uint32_t counter = c->change_counter;

    sys_fake_clock_advance(999);
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0); // the same second: nothing
    EXPECT_EQ(publishes_, 1);
    EXPECT_EQ(c->change_counter, counter);
    sys_fake_clock_advance(1);
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    EXPECT_EQ(publishes_, 2);
    EXPECT_EQ(advises_, 2);
    // The counter goes up by one for the refresh even though A*2 gives 43 again, so it counts
    // updates and not changes of the value.
    EXPECT_EQ(c->change_counter, counter + 1);
    EXPECT_EQ(vqx::get_le32(clock->value), kVarT0 + 1);
    // Every lock taken during the steps has been released again.
    EXPECT_EQ(t_.mutex.count, 0u);
}

TEST_F(VarManager, FormulasSymbolsAndFailures) {
    make("a", "x3.1", 2.0, VQXS_VAR_KIND_USER);
    make("a1", "s", 10, VQXS_VAR_KIND_USER);
    make("neg", "x3.1", -1.5, VQXS_VAR_KIND_USER);
    make("dead", "b", 0, VQXS_VAR_KIND_USER, false);
    struct {
        const char *name, *formula;
        std::vector<vqxs_var_symbol_t> symbols;
        bool valid;
        double value;
    } cases[] = {
        // A symbol that begins another symbol followed by a digit is replaced only alone.
        {"c01", "A+A1", {{"A", "a"}, {"A1", "a1"}}, true, 12},
        {"c02", "A1+A", {{"A1", "a1"}, {"A", "a"}}, true, 12},
        // A symbol inside a function name stays: MAX keeps its A.
        {"c03", "MAX(A;3)", {{"A", "a"}}, true, 3},
        {"c04", "(21.5)*2+MAX((3.1);(4))", {}, true, 47},
        {"c05", "N*2", {{"N", "neg"}}, true, -3},
        {"c06", "A/0", {{"A", "a"}}, false, 0},
        {"c07", "D+1", {{"D", "dead"}}, false, 0},
        {"c08", "X+1", {{"X", "missing"}}, false, 0},
        {"c09", "A+", {{"A", "a"}}, false, 0},
        // A history function without data stays in the text: the evaluation fails.
        {"c10", "HMAX(A;10)", {{"A", "a"}}, false, 0},
        // Blanks around the operators, as users write formulas.
        {"c13", "A * 2 + A1", {{"A", "a"}, {"A1", "a1"}}, true, 14},
        {"c14", " ( A + 1 ) * 2 ", {{"A", "a"}}, true, 6},
    };
    for (auto &c : cases)
        computed(c.name, c.formula, c.symbols);
    computed("c11", "A*1000000", {{"A", "a"}}, "b"); // does not fit into a byte
    ASSERT_EQ(vqxs_var_lock(&t_), 0);
    ASSERT_EQ(vqxs_var(&t_, &m_), 0);
    ASSERT_EQ(vqxs_var_unlock(&t_), 0);
    for (auto &c : cases) {
        vqxs_var_t *v = vqxs_var_find(&t_, c.name);
        EXPECT_EQ(v->valid, c.valid) << c.formula;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(vqxs_var_get_double(v), c.value) << c.formula;
        }
    }
    EXPECT_FALSE(vqxs_var_find(&t_, "c11")->valid); // 2000000 is no value of a byte
    // The product exceeds even the range of a double, so the check must also refuse an infinite
    // result, not just one too large for the type.
    vqxs_var_t *big = computed("c12", "A*1e300*1e300", {{"A", "a"}}, "s");
    ASSERT_EQ(vqxs_var(&t_, &m_), 0);
    EXPECT_FALSE(big->valid);
}

TEST_F(VarManager, LoggedVariablesAreWrittenWhenTheirPeriodIsDue) {
    vqxs_var_t *u = make("u", "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", 21.5, VQXS_VAR_KIND_USER);
    vqxs_var_t *c = computed("calc", "U+1", {{"U", "u"}}, "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7");
    make("plain", "b", 1, VQXS_VAR_KIND_USER);
    // Both variables are due at the first step because neither has been logged before. The time is
    // a multiple of 10 but not of 60 s, so "calc" does not have to wait for its own multiple; its
    // next one is at +40 s, after the last step of this test.
    ASSERT_EQ(vqxs_var_set_log_period(&t_, "u", 10), 0);
    ASSERT_EQ(vqxs_var_set_log_period(&t_, "calc", 60), 0);

    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    ASSERT_EQ(logged_.size(), 2u);
    // "calc" comes first although "u" was created first. Its cell holds 225, that is 21.5 + 1 in
    // tenths, so the refresh ran before the log pass.
    EXPECT_EQ(logged_[0].name, "site/calc");
    EXPECT_EQ(logged_[0].time, kVarT0);
    EXPECT_EQ(vqx::get_le16(logged_[0].cell.data()), 225);
    EXPECT_EQ(logged_[1].name, "site/u");
    EXPECT_EQ(vqx::get_le16(logged_[1].cell.data()), 215);
    EXPECT_EQ(u->last_log_time, kVarT0);
    // Two records were written but there is one flush, made after the pass for the whole group.
    EXPECT_EQ(flushes_, std::vector<std::string>{"site/user*"});

    // Every second up to the next multiple of the period: the next record at +10 s.
    for (int i = 1; i <= 9; i++) {
        sys_fake_clock_advance(1000);
        vqxs_var_manager_step(&m_);
    }
    EXPECT_EQ(logged_.size(), 2u);
    // The clock is now at +10.5 s; the record carries the whole second, +10.
    sys_fake_clock_advance(1500);
    vqxs_var_manager_step(&m_);
    ASSERT_EQ(logged_.size(), 3u);
    EXPECT_EQ(logged_[2].time, kVarT0 + 10);
    EXPECT_EQ(u->last_log_time, kVarT0 + 10);
    EXPECT_EQ(flushes_.size(), 2u);

    // Not valid in the engine's first 10 s: nothing; later: the invalid marker.
    u->valid = false;
    uptime_ = 5;
    sys_fake_clock_advance(10000);
    vqxs_var_manager_step(&m_);
    EXPECT_EQ(logged_.size(), 3u);
    // The skipped record leaves the last log time alone, so the variable stays due and the next
    // step can still write it.
    EXPECT_EQ(u->last_log_time, kVarT0 + 10);
    uptime_ = 30;
    sys_fake_clock_advance(1000);
    vqxs_var_manager_step(&m_);
    ASSERT_EQ(logged_.size(), 4u);
    EXPECT_EQ(logged_[3].name, "site/u");
    EXPECT_EQ(vqx::get_le16(logged_[3].cell.data()), 0x7fff);
    // The step ran at +21 s, but the stored time is the multiple of the period, +20. This keeps
    // later records on the 10 s grid instead of letting them drift.
    EXPECT_EQ(u->last_log_time, kVarT0 + 20);
    EXPECT_FALSE(c->valid); // its symbol is not valid

    // The clock went back: the last log time follows it.
    u->last_log_time = kVarT0 + 1000;
    // A last log time in the future would otherwise block logging until the clock caught up, here
    // for over 16 minutes. It is set to the current second, +21, without rounding to the period.
    ASSERT_EQ(vqxs_var_manager_log_pass(&m_), 0);
    EXPECT_EQ(u->last_log_time, kVarT0 + 21);
}

TEST_F(VarManager, FailedRefreshSkipsTheLogPass) {
    make("u", "b", 1, VQXS_VAR_KIND_USER);
    ASSERT_EQ(vqxs_var_set_log_period(&t_, "u", 10), 0);
    // The variable is due at this time, so an empty log can only come from the failed refresh,
    // whose code the step passes on.
    m_.hooks.refresh = [](void *, vqxs_vars_t *) { return int(VQXS_E_INTERNAL); };
    EXPECT_EQ(vqxs_var_manager_step(&m_), VQXS_E_INTERNAL);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(VarManager, CurrentDataGoesToTheExportPerInterval) {
    struct fake_export {
        std::vector<std::vector<uint8_t>> records;
        int flushes = 0;
        bool failed = false;
    } fx;
    // The members are filled by position: context, interval and whether exporting is on, the
    // filter by full name, the time of the last export, one record, the flush, and the failure
    // notice that turns exporting off.
    const vqxs_var_odbc_export_t ops = {
        &fx,
        [](void *c, uint32_t *interval) {
            *interval = 30;
            return !static_cast<fake_export *>(c)->failed;
        },
        [](void *, const char *name) { return std::strcmp(name, "site/skip") != 0; },
        [](void *) { return kVarT0 - 100; },
        [](void *c, const uint8_t *rec) {
            static_cast<fake_export *>(c)->records.emplace_back(rec, rec + VQXS_VAR_CURRENT_DATA_SIZE);
            return 0;
        },
        [](void *c) {
            static_cast<fake_export *>(c)->flushes++;
            return 0;
        },
        [](void *c) { static_cast<fake_export *>(c)->failed = true; },
    };
    m_.hooks.odbc = &ops;
    make("a", "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", 21.5, VQXS_VAR_KIND_USER);
    make("skip", "b", 1, VQXS_VAR_KIND_USER);
    // The last export was 100 s ago, more than the interval of 30 s, so the first step exports at
    // once.
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    // "a" and the server clock; "skip" is not exported.
    ASSERT_EQ(fx.records.size(), 2u);
    EXPECT_EQ(fx.flushes, 1);
    const auto &r = fx.records[0];
    // The record starts with the time and the cell, laid out as in a measurement record; the name
    // begins at byte 9 and the info string 80 bytes later, at 89.
    EXPECT_EQ(vqx::get_le32(r.data()), kVarT0);
    EXPECT_EQ(vqx::get_le16(r.data() + 4), 215);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.data() + 9), "site/a");
    EXPECT_STREQ(reinterpret_cast<const char *>(r.data() + 89), "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7");
    EXPECT_EQ(r[170], 1);
    sys_fake_clock_advance(1000);
    vqxs_var_manager_step(&m_);
    // The hook still answers with the old export time, so the manager has to remember its own last
    // export to stay quiet here.
    EXPECT_EQ(fx.records.size(), 2u); // the next ones at the next multiple of 30 s
}

TEST_F(VarManager, ThreadStartsAndStops) {
    // Set before the start, because from then on the thread reads the hooks; with this one it
    // leaves the table alone.
    m_.hooks.refresh = [](void *, vqxs_vars_t *) { return 0; };
    ASSERT_EQ(vqxs_var_manager_start(&m_, &t_), 0);
    EXPECT_EQ(vqxs_var_manager_stop(&m_), 0);
    EXPECT_EQ(vqxs_var_manager_stop(&m_), 0); // a second stop does nothing
}

// The main measurement database: stored log times, their alignment at the start, the
// history functions over logged records and the records the log pass writes.
class VarManagerDb : public VarManager {
  protected:
    void SetUp() override {
        VarManager::SetUp();
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_rec_);
        file_ = (dir_.path() / "cache_fdb.dat").string();
        ASSERT_EQ(vqxs_db_cache_open(&cache_rec_, nullptr, file_.c_str(), true), 0);
        // Done last, so the db hook hands out the database only after it has been opened.
        db_ = &db_rec_;
    }
    void TearDown() override {
        // The database is closed before the library's global state goes and before the members,
        // the temporary directory among them, are destroyed.
        vqxs_db_reset(&db_rec_);
        vqxdb_global_done();
        VarManager::TearDown();
    }
    // Stores a float measurement directly, past the manager. The name needs the "site/" prefix,
    // since a history function looks up variable "src" under "site/src".
    void write(const char *name, const char *info, uint32_t time, float value) {
        uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
        vqx::put_le32(rec, time);
        uint32_t bits;
        // The bits are copied with memcpy, as reading a float through an integer pointer is
        // undefined in C++.
        std::memcpy(&bits, &value, 4);
        vqx::put_le32(rec + 4, bits);
        ASSERT_EQ(vqxdb_data_append(&db_rec_, name, info, rec, false), 0);
    }

    vqx_test::temp_dir dir_{"vqxs_var_manager_"};
    std::string file_;
    vqxs_db_cache_t cache_rec_;
    vqxdb_t &db_rec_ = cache_rec_.db;
};

TEST_F(VarManagerDb, LogTimesHistoryFunctionsAndLoggedRows) {
    // A variable logged every 600 s, last logged at 12:07:13 of some day: it starts at 12:00:00.
    const uint32_t noon = kVarT0 - kVarT0 % 86400 + 12 * 3600;
    ASSERT_EQ(vqxdb_name_time_set(&db_rec_, VQXS_VAR_LOG_TABLE, "var_log:u1",
                                  int32_t(noon + 7 * 60 + 13)),
              0);
    ASSERT_EQ(vqxdb_buffer_flush(&db_rec_, nullptr), 0);
    // The engine's own measurement write and flush.
    m_.hooks.data_write = nullptr;
    m_.hooks.db_flush = nullptr;
    vqxs_var_t *u = make("u", "f||||4|0|0|0|0|0", 1.25, VQXS_VAR_KIND_USER);
    ASSERT_EQ(vqxs_var_set_log_period(&t_, "u", 600), 0);
    ASSERT_EQ(vqxs_var_manager_load_log_times(&m_), 0);
    EXPECT_EQ(u->last_log_time, noon);
    // ... and logs again at 12:10:00.
    sys_fake_clock_install(200000, noon + 599, 0);
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    EXPECT_EQ(u->last_log_time, noon);
    sys_fake_clock_advance(1000);
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    EXPECT_EQ(u->last_log_time, noon + 600);
    sys_fake_clock_install(300000, kVarT0, 0);

    // Records of a source variable 1.5 and 2.5 within the last 10 minutes, one older.
    const char *info = "f||||4|0|0|0|0|0";
    write("site/src", info, kVarT0 - 1200, 9.0f);
    write("site/src", info, kVarT0 - 300, 1.5f);
    write("site/src", info, kVarT0 - 120, 2.5f);
    make("src", info, 2.5, VQXS_VAR_KIND_USER);
    // Ten minutes cover 1.5 and 2.5 but not the 9.0 from 20 minutes ago. So the maximum is 2.5 and
    // the average 2.0, doubled to 4; the 30-minute minimum is 1.5. No record lies within the last
    // minute, and "1x" is no number, so the last two fail.
    vqxs_var_t *hmax = computed("hmax", "HMAX(S;10)", {{"S", "src"}});
    vqxs_var_t *hav = computed("hav", "HAV( S ;10)*2", {{"S", "src"}});
    vqxs_var_t *hmin = computed("hmin", "HMIN(S;30)", {{"S", "src"}});
    vqxs_var_t *none = computed("none", "HMAX(S;1)", {{"S", "src"}});
    vqxs_var_t *bad = computed("bad", "HMAX(S;1x)", {{"S", "src"}});
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    EXPECT_TRUE(hmax->valid);
    EXPECT_FLOAT_EQ(float(vqxs_var_get_double(hmax)), 2.5f);
    EXPECT_FLOAT_EQ(float(vqxs_var_get_double(hav)), 4.0f);
    EXPECT_FLOAT_EQ(float(vqxs_var_get_double(hmin)), 1.5f);
    // The whole call is replaced by its result in parentheses, with five decimals.
    EXPECT_EQ(hmax->formula_expansion, "(2.50000)");
    EXPECT_FALSE(none->valid);
    EXPECT_FALSE(bad->valid);

    // The expansion is kept for 60 s: a newer record counts only after that.
    write("site/src", info, kVarT0 + 1, 7.0f);
    sys_fake_clock_advance(2000);
    vqxs_var_manager_step(&m_);
    EXPECT_FLOAT_EQ(float(vqxs_var_get_double(hmax)), 2.5f);
    // Now 62 s after the first expansion, so the history is read again and the 7.0 is found.
    sys_fake_clock_advance(60000);
    vqxs_var_manager_step(&m_);
    EXPECT_FLOAT_EQ(float(vqxs_var_get_double(hmax)), 7.0f);

    // The logged variable's row is in the database; its last log time is stored at the end.
    ASSERT_EQ(vqxdb_buffer_flush(&db_rec_, nullptr), 0);
    vqxdb_table_t *table = vqxdb_table_find(&db_rec_, VQXDB_TYPE_DATA, "site/u");
    ASSERT_NE(table, nullptr);
    uint32_t rows = 0;
    ASSERT_EQ(vqxdb_table_count_range(&db_rec_, table, 0, 0x7FFFFFFF, &rows), 0);
    EXPECT_EQ(rows, 2u); // 12:10:00 and now
    ASSERT_EQ(vqxs_var_manager_store_log_times(&m_), 0);
    int32_t stored = 0;
    ASSERT_EQ(vqxdb_name_time_get(&db_rec_, VQXS_VAR_LOG_TABLE, "var_log:u1", &stored, true), 0);
    EXPECT_EQ(uint32_t(stored), u->last_log_time);
    // 22:13:20 rounded down to the period is 22:10:00. The later steps, up to 62 s on, stay in the
    // same period and add no row.
    EXPECT_EQ(u->last_log_time, kVarT0 - kVarT0 % 600);
}

// The manager's thread runs with the user's language, whose numbers may have a decimal comma;
// the values put into a formula keep the formula's '.', so the formula still computes.
TEST_F(VarManagerDb, FormulasComputeUnderALanguageWithADecimalComma) {
    // Restores the thread's locale on every way out, including the skip and a failed assertion, so
    // that the tests after this one do not inherit the comma.
    struct thread_locale {
        ~thread_locale() { uselocale(LC_GLOBAL_LOCALE); }
    } restore;
    if (sys_thread_set_language(1) != 0)
        GTEST_SKIP() << "locale pl_PL.UTF-8 is missing (scripts/install-deps generates it)";
    const char *info = "f||||4|0|0|0|0|0";
    write("site/src", info, kVarT0 - 120, 2.5f);
    make("t", "x3.1", 15.5, VQXS_VAR_KIND_USER);
    make("src", info, 1.25, VQXS_VAR_KIND_USER);
    struct {
        const char *formula;
        std::vector<vqxs_var_symbol_t> symbols;
        double value;
    } const cases[] = {
        {"X1*1.8+32", {{"X1", "t"}}, 59.9},
        {"F*2", {{"F", "src"}}, 2.5},
        {"HAV(F;10)*2", {{"F", "src"}}, 5.0},
    };
    for (const auto &c : cases)
        computed(c.formula, c.formula, c.symbols);
    ASSERT_EQ(vqxs_var_manager_step(&m_), 0);
    for (const auto &c : cases) {
        vqxs_var_t *v = vqxs_var_find(&t_, c.formula);
        ASSERT_TRUE(v->valid) << c.formula << " " << v->formula_expansion;
        EXPECT_NEAR(vqxs_var_get_double(v), c.value, 1e-4) << c.formula;
    }
}

} // namespace
