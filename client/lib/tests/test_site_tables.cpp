// The site tables and the site-data decoder on answers built in the engine's forms: the
// variables answer with its revision rule, the alarm sections, the lease and state of command 9,
// the device entries, and short or malformed answers refused without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/last_error.h"
#include "client/site_data.h"
#include "client/site_tables.h"
#include "common/sys/time.h"
#include "site_answer.h"

using site_test::answer;
using site_test::buffer;

namespace {

// Each test gets tables made empty in SetUp and destroyed in TearDown, so revisions learnt in one
// test never reach the next. Within a test the tables persist between decodes, and the revision
// checks depend on that.
struct SiteTablesTest : ::testing::Test {
    vqxc_site_tables_t t;
    void SetUp() override { ASSERT_EQ(vqxc_site_tables_create(&t), 0); }
    void TearDown() override { vqxc_site_tables_destroy(&t); }

    // Decodes the first n bytes of an answer as the variables of site "Zaklad", or all of them
    // when n is left out. The table's lock is held around the decode and released before the
    // result is returned, so a refused answer leaves it free for the next call.
    int vars(const answer &a, size_t n = SIZE_MAX) {
        buffer b(a.b, n);
        EXPECT_EQ(vqxc_vars_lock(&t.vars), 0);
        int rc = vqxc_vars_decode(&t.vars, &b.pb, "Zaklad");
        EXPECT_EQ(vqxc_vars_unlock(&t.vars), 0);
        return rc;
    }
};

// Revision 5: alias t1 -> Temp, group 7, variables t1 (r: 5 bytes, group 7), t10 (z: none) and
// t2 (b: 1 byte); the values follow in natural order t1, t2, t10.
answer site_tables_full_vars(uint32_t revision, uint32_t group_of_t1 = 7) {
    answer a;
    a.u32(revision);
    a.u32(1).str("t1").str("Temp");
    a.u32(1).str("g").str("x").u16(1).u32(2).u32(3).u8(4).u32(7);
    // The definitions come in the order t1, t10, t2, which differs from the order of the values. A
    // decoder that paired the two by position would give t2's byte to t10.
    a.u32(3);
    a.str("t1").str("r3|a").u16(1).u32(11).u32(group_of_t1);
    a.str("t10").str("z").u16(2).u32(12).u32(0);
    a.str("t2").str("b1").u16(3).u32(13).u32(0);
    return a;
}

// Appends the value block to a and returns the same object, so the call can be passed straight to
// vars(). Values carry no names and no lengths: each is a byte, the status, as many value bytes as
// the variable's width, the time and a last byte. One wrong width or a wrong order would shift
// everything behind it. The base tells rounds apart: 0x41 gives t1 the first byte 0x41 and the
// time 165.
answer &site_tables_values(answer &a, uint8_t base) {
    a.u8(1).u8(0).raw({base, 2, 3, 4, 5}).u32(100 + base).u8(1); // t1
    a.u8(0).u8(9).u8(base).u32(200).u8(0);                       // t2
    a.u8(1).u8(0).u32(300).u8(0);                                // t10
    return a;
}

TEST_F(SiteTablesTest, VariablesFullAnswerThenValuesOnly) {
    answer full = site_tables_full_vars(5);
    site_tables_values(full, 0x41);
    ASSERT_EQ(vars(full), 0);
    EXPECT_EQ(t.vars.revision, 5u);
    const vqxc::var_entry *t1 = vqxc_vars_find(&t.vars, "t1");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->full_name, "Zaklad/t1");
    EXPECT_EQ(t1->alias, "Temp");
    EXPECT_EQ(t1->full_alias, "Zaklad/Temp");
    EXPECT_EQ(t1->width, 5u);
    ASSERT_NE(t1->group, nullptr);
    EXPECT_EQ(t1->group->key, 7u);
    EXPECT_EQ(t1->value[0], 0x41);
    EXPECT_EQ(t1->time, 0x41u + 100);
    EXPECT_EQ(vqxc_vars_find(&t.vars, "t10")->width, 0u);
    EXPECT_EQ(vqxc_vars_find(&t.vars, "t2")->value[0], 0x41);
    // Copied out before the next decode, to show that an answer of the same revision keeps the
    // variable's number.
    const int number = t1->number;

    // Same revision: only the values.
    answer again;
    // After the revision the values follow at once, without aliases, groups or definitions. The
    // widths needed to read them are those the table kept from the full answer.
    again.u32(5);
    site_tables_values(again, 0x42);
    ASSERT_EQ(vars(again), 0);
    t1 = vqxc_vars_find(&t.vars, "t1");
    EXPECT_EQ(t1->value[0], 0x42);
    EXPECT_EQ(t1->number, number);
    EXPECT_EQ(vqxc_vars_find(&t.vars, "t2")->status, 9);

    // Walk in name order and by prefix.
    vqxc_vars_iter_t it;
    std::vector<std::string> names;
    // The walk uses natural order, with digits compared as numbers: t2 comes before t10, where a
    // plain string comparison would put t10 first.
    for (auto *v = vqxc_vars_first(&t.vars, &it); v; v = vqxc_vars_next(&t.vars, &it))
        names.push_back(v->name);
    EXPECT_EQ(names, (std::vector<std::string>{"t1", "t2", "t10"}));
    EXPECT_EQ(vqxc_vars_find_prefix(&t.vars, "t1", &it)->name, "t1");
    EXPECT_EQ(vqxc_vars_find_prefix(&t.vars, "q", &it), nullptr);
}

TEST_F(SiteTablesTest, VariablesGoneFromTheServerLeaveTheTable) {
    answer full = site_tables_full_vars(5);
    ASSERT_EQ(vars(site_tables_values(full, 1)), 0);
    answer fewer;
    // Revision 6 with no aliases, no groups and t2 as the only variable. As the revision differs
    // from the 5 held, the lists replace the old ones: t1, t10 and group 7 must all go.
    fewer.u32(6).u32(0).u32(0).u32(1).str("t2").str("b1").u16(3).u32(13).u32(0);
    fewer.u8(1).u8(0).u8(7).u32(1).u8(0);
    ASSERT_EQ(vars(fewer), 0);
    EXPECT_EQ(t.vars.vars.size(), 1u);
    EXPECT_EQ(vqxc_vars_find(&t.vars, "t2")->value[0], 7);
    EXPECT_TRUE(t.vars.groups.empty());
}

TEST_F(SiteTablesTest, MalformedVariablesAnswersAreRefused) {
    answer full = site_tables_full_vars(5);
    site_tables_values(full, 1);
    // Each proper prefix of a good answer is tried, so the cut falls once inside every field. The
    // tables are cleared before each pass, so that nothing a previous cut left behind, such as a
    // revision, changes how the next one is read.
    for (size_t n = 0; n < full.b.size(); ++n) {
        vqxc_site_tables_clear(&t);
        EXPECT_EQ(vars(full, n), VQXC_E_INVALID_DATA) << "cut at " << n;
    }
    vqxc_site_tables_clear(&t);
    // t1 refers to group 99 while the answer lists only group 7, so the bytes are complete but the
    // reference leads nowhere.
    answer unknown_group = site_tables_full_vars(5, 99);
    EXPECT_EQ(vars(site_tables_values(unknown_group, 1)), VQXC_E_INVALID_DATA);
    vqxc_site_tables_clear(&t);
    answer huge;
    // An alias count of 4294967295 with no bytes behind it must end in an error, not in an attempt
    // to make room for that many entries.
    huge.u32(1).u32(0xffffffffu);
    EXPECT_EQ(vars(huge), VQXC_E_INVALID_DATA);
}

vqx_alarm_active_rec_t site_tables_alarm(uint8_t type, uint32_t id, const char *name,
                                         uint8_t state) {
    vqx_alarm_active_rec_t r{};
    r.type = type;
    r.id = id;
    snprintf(r.name, sizeof r.name, "%s", name);
    snprintf(r.source, sizeof r.source, "%s", name);
    r.state = state;
    return r;
}

TEST_F(SiteTablesTest, ActiveAlarmsFollowTheirRevision) {
    answer a;
    // Revision 3 with two alarms, "b" sent before the one without a name, so the order checked
    // below comes from the table and not from the answer.
    a.u32(3).u32(1).u32(2).active(site_tables_alarm(5, 9, "b", 5)).active(
        site_tables_alarm(4, 2, "", 2));
    {
        buffer b(a.b);
        ASSERT_EQ(vqxc_alarms_decode(&t.alarms, &b.pb), 0);
    }
    EXPECT_EQ(t.alarms.entries.size(), 2u);
    EXPECT_EQ(t.alarms.entries.begin()->second.type, 4); // the missing name first
    EXPECT_TRUE(vqxc_alarms_any_on(&t.alarms));
    EXPECT_FALSE(vqxc_alarms_general_on(&t.alarms));

    answer same;
    same.u32(3);
    {
        buffer b(same.b);
        ASSERT_EQ(vqxc_alarms_decode(&t.alarms, &b.pb), 0);
        // Only the four bytes of the revision may be consumed. In a site-data answer the next
        // section starts right there, and reading further would take its bytes for alarms.
        EXPECT_EQ(pbuf_cursor(&b.pb), 4u);
    }
    EXPECT_EQ(t.alarms.entries.size(), 2u);

    answer empty;
    // A new revision with a count of zero empties the table, unlike a repeated revision, which
    // leaves it alone.
    empty.u32(4).u32(0).u32(0);
    {
        buffer b(empty.b);
        ASSERT_EQ(vqxc_alarms_decode(&t.alarms, &b.pb), 0);
    }
    EXPECT_TRUE(t.alarms.entries.empty());
    EXPECT_FALSE(vqxc_alarms_any_on(&t.alarms));

    answer lying;
    lying.u32(5).u32(0).u32(1000);
    buffer b(lying.b);
    EXPECT_EQ(vqxc_alarms_decode(&t.alarms, &b.pb), VQXC_E_INVALID_DATA);
}

// The watering section: a running watering with its state block and the plan of another
// revision; the same revision again leaves the plan; a count beyond the bytes is refused.
TEST_F(SiteTablesTest, WateringFollowsItsPlanRevision) {
    // One watering entry takes 18 bytes, and the running watering and the planned ones share this
    // form.
    auto entry = [](answer &a, uint32_t id, uint8_t section, uint8_t status) {
        a.u32(id).u32(1700000000).u32(3).u8(section).u8(0).u16(60).u8(status).u8(0);
    };
    answer a;
    a.u8(1).u8(1);
    entry(a, 5, 1, 2);
    // The state block of 36 bytes is sent only with a running watering. Its last byte is checked
    // below as block[35], which shows that the whole block was copied.
    a.raw(std::vector<uint8_t>(36, 7));
    a.u32(9).u32(2);
    entry(a, 6, 2, 0);
    entry(a, 7, 3, 0);
    {
        buffer b(a.b);
        ASSERT_EQ(vqxc_col_water_decode(&t.water, &b.pb), 0);
        // The answer is 100 bytes: 2 for state and count, 18 for the running entry, 36 for its
        // block, 8 for revision and plan count, and 36 for two planned entries. The cursor at the
        // end proves that each part was read at its full size.
        EXPECT_EQ(pbuf_cursor(&b.pb), a.b.size());
    }
    EXPECT_EQ(t.water.state, 1);
    EXPECT_EQ(t.water.current_count, 1u);
    EXPECT_EQ(t.water.running.id, 5u);
    EXPECT_EQ(t.water.block[35], 7);
    EXPECT_EQ(t.water.revision, 9u);
    ASSERT_EQ(t.water.planned.size(), 2u);
    EXPECT_EQ(t.water.planned[1].section_nr, 3);

    answer same;
    same.u8(0).u8(0).u32(9);
    {
        buffer b(same.b);
        ASSERT_EQ(vqxc_col_water_decode(&t.water, &b.pb), 0);
    }
    EXPECT_EQ(t.water.current_count, 0u);
    EXPECT_EQ(t.water.planned.size(), 2u);

    answer lying;
    lying.u8(0).u8(0).u32(10).u32(1000);
    buffer b(lying.b);
    EXPECT_EQ(vqxc_col_water_decode(&t.water, &b.pb), VQXC_E_INVALID_DATA);
    // The refused answer named revision 10, but 9 must stay. If 10 were stored without its plan,
    // the next answer at revision 10 would be taken as already held and the plan would never be
    // read.
    EXPECT_EQ(t.water.revision, 9u);
}

TEST_F(SiteTablesTest, AlarmActionFoundByNameWhateverItsId) {
    vqx_alarm_action_rec_t r{};
    r.id = 77;
    r.kind = 3;
    snprintf(r.name, sizeof r.name, "Piec");
    snprintf(r.source, sizeof r.source, "tab");
    answer a;
    a.u32(2).u32(1).action(r);
    buffer b(a.b);
    ASSERT_EQ(vqxc_actions_decode(&t.actions, &b.pb), 0);
    vqx_alarm_action_rec_t out{};
    ASSERT_TRUE(vqxc_actions_find(&t.actions, "Piec", &out));
    EXPECT_EQ(out.id, 77u);
    // The name has to match as a whole; a prefix of it finds nothing.
    EXPECT_FALSE(vqxc_actions_find(&t.actions, "Pie", &out));
}

// ---- command 9 -------------------------------------------------------------------------------

struct SiteDataTest : SiteTablesTest {
    vqxc_site_data_t d;
    std::vector<uint32_t> seen;
    void SetUp() override {
        SiteTablesTest::SetUp();
        ASSERT_EQ(vqxc_site_data_create(&d), 0);
        sys_fake_clock_install(1000000, 1700000000, 0);
    }
    void TearDown() override {
        sys_fake_clock_remove();
        vqxc_site_data_destroy(&d);
        SiteTablesTest::TearDown();
    }
    int decode(const answer &a, size_t n = SIZE_MAX) {
        buffer b(a.b, n);
        return vqxc_site_data_decode(&d, &t, &b.pb);
    }
    // Stands in for a device: notes the number and takes the entry's two-byte record from the
    // shared buffer. It must consume exactly its own record, because the next entry starts right
    // behind it. A record cut short is reported as an error.
    static int device(void *user, uint32_t number, uint32_t, uint32_t, uint32_t, pbuf_t *reply) {
        static_cast<SiteDataTest *>(user)->seen.push_back(number);
        uint16_t record = 0;
        return pbuf_get_u16(reply, &record) == 0 ? 0 : VQXC_E_INVALID_DATA;
    }
};

vqx_alarm_active_rec_t site_data_alarm() { return site_tables_alarm(3, 4, "tab", 1); }

// Status, state, lease (taken by "ola"), an active alarm, no actions, a warning, watering.
// With tables false the reader already holds the revisions: the sections are revisions only.
answer site_data_answer(uint8_t status, int32_t start, int32_t change, bool tables = true) {
    answer a;
    // The change mark closes the fixed part, and the lease follows. The actions' revision sent
    // further down is 0, which a fresh reader already holds, so no action list comes after it.
    a.u8(status).i32(500).i32(start).u32(3).u8(1).u8(0).u8(0).i32(change);
    a.u8(1).str("ola-with-a-very-long-login-name-over-33").str("").i32(-1).u8(1);
    a.u32(1);
    if (tables) a.u32(1).u32(1).active(site_data_alarm());
    a.u32(0);
    a.u32(2);
    if (tables) a.u32(1).u32(10).u16(1).u16(2).u32(3).u32(4).u8(1);
    a.u8(0).u8(0).u32(0);
    return a;
}

TEST_F(SiteDataTest, FullAnswerFillsStateLeaseAndTables) {
    ASSERT_EQ(decode(site_data_answer(255, 40, 7)), 0);
    EXPECT_EQ(d.server_time, 500);
    EXPECT_EQ(d.start_mark, 40);
    EXPECT_EQ(d.config_revision, 3u);
    EXPECT_EQ(d.new_cache_data, 1);
    EXPECT_EQ(d.cache_change, 7);
    EXPECT_EQ(d.forced_index, 1);
    EXPECT_EQ(d.lease.state, 1);
    // The login sent has 39 characters; the holder field keeps the first 33 and is still
    // terminated.
    EXPECT_EQ(strlen(d.lease.holder), 33u);
    EXPECT_EQ(d.lease.remaining, -1);
    EXPECT_EQ(d.lease.own, 1);
    EXPECT_EQ(t.alarms.revision, 1u);
    EXPECT_EQ(t.alarms.entries.size(), 1u);
    ASSERT_EQ(t.warnings.entries.size(), 1u);
    EXPECT_EQ(t.warnings.entries[0].sequence, 10u);

    // The next request sends the revisions back.
    pbuf_t req;
    pbuf_init(&req);
    d.devices = {{3, 1}, {4, 0}};
    ASSERT_EQ(vqxc_site_data_request(&d, &t, &req), 0);
    EXPECT_EQ(req.length, 16u + 12u);
    pbuf_free(&req);
}

TEST_F(SiteDataTest, NoDataShutdownAndRestart) {
    ASSERT_EQ(decode(site_data_answer(255, 40, 7)), 0);
    answer progress;
    // A status below 0x80 comes alone, without any sections. It counts as success and leaves the
    // tables as they were.
    progress.u8(0x10);
    EXPECT_EQ(decode(progress), 0);
    EXPECT_EQ(t.alarms.entries.size(), 1u);
    answer bye;
    bye.u8(254);
    EXPECT_EQ(decode(bye), VQXC_E_SHUTDOWN);
    // The start mark goes from 40 to 41, which means the server was started again. This is
    // reported like a shutdown even though the status is 255 and the answer is complete.
    EXPECT_EQ(decode(site_data_answer(255, 41, 7, false)), VQXC_E_SHUTDOWN);
}

// Every state from 0x80 on but the shutdown's carries the whole answer; the watering section
// is read by the revision the reader holds.
TEST_F(SiteDataTest, StatesFrom0x80AreFullDataAndTheWateringPlanIsReadByRevision) {
    ASSERT_EQ(decode(site_data_answer(0x80, 40, 7)), 0);
    EXPECT_EQ(d.status, 0x80);
    EXPECT_EQ(d.config_revision, 3u);
    EXPECT_EQ(t.warnings.entries.size(), 1u);

    // The watering at revision 6 with its plan's count (the reader held 0): taken.
    answer a = site_data_answer(253, 40, 7, false);
    // The watering section is the last 6 bytes: state, count and a four-byte revision. Cutting
    // them off lets the test append a section of its own.
    a.b.resize(a.b.size() - 6);
    a.u8(1).u8(0).u32(6).u32(0);
    ASSERT_EQ(decode(a), 0);
    EXPECT_EQ(t.water.state, 1);
    EXPECT_EQ(t.water.revision, 6u);
    // The same revision again carries no count.
    answer same = site_data_answer(255, 40, 7, false);
    same.b.resize(same.b.size() - 6);
    same.u8(2).u8(0).u32(6);
    ASSERT_EQ(decode(same), 0);
    EXPECT_EQ(t.water.state, 2);
    // A planned watering cannot be stepped over.
    answer planned = site_data_answer(255, 40, 7, false);
    planned.b.resize(planned.b.size() - 6);
    planned.u8(0).u8(0).u32(7).u32(1);
    EXPECT_EQ(decode(planned), VQXC_E_INVALID_DATA);
    EXPECT_EQ(t.water.revision, 6u);
}

TEST_F(SiteDataTest, SameCacheChangeForcesTheIndexAgainAfterThirtySeconds) {
    ASSERT_EQ(decode(site_data_answer(255, 40, 7)), 0);
    // Clears the request as if the index had been fetched, so that a later 1 can only come from a
    // new decode.
    d.forced_index = 0;
    sys_fake_clock_advance(29000);
    ASSERT_EQ(decode(site_data_answer(255, 40, 7, false)), 0);
    EXPECT_EQ(d.forced_index, 0);
    // Now exactly 30 seconds have passed since the first answer, and the limit is inclusive. The
    // decode at 29 seconds did not start the wait again, or only one second would count here.
    sys_fake_clock_advance(1000);
    ASSERT_EQ(decode(site_data_answer(255, 40, 7, false)), 0);
    EXPECT_EQ(d.forced_index, 1);
    d.forced_index = 0;
    // A different change mark, 8 instead of 7, forces the index at once, with no time passed on
    // the clock.
    ASSERT_EQ(decode(site_data_answer(255, 40, 8, false)), 0);
    EXPECT_EQ(d.forced_index, 1);
}

TEST_F(SiteDataTest, DeviceEntriesGoToTheirDevices) {
    answer a = site_data_answer(255, 40, 7);
    a.u32(3).u32(1).u32(0).u32(0).u16(0xabcd);
    a.u32(4).u32(1).u32(0).u32(0).u16(0x1234);
    EXPECT_EQ(decode(a), VQXC_E_INVALID_DATA); // no device can read them
    d.device_update = &SiteDataTest::device;
    d.device_user = this;
    // The answer carries its tables in full, which is the right form only for a reader that does
    // not hold their revisions. Without the clear, the alarm list would be read as the next
    // section.
    vqxc_site_tables_clear(&t);
    ASSERT_EQ(decode(a), 0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{3, 4}));
    seen.clear();
    vqxc_site_tables_clear(&t);
    answer cut = a;
    // One byte less leaves device 4 half of its record, so the callback fails and its error
    // becomes the result of the whole decode.
    cut.b.resize(a.b.size() - 1);
    EXPECT_EQ(decode(cut), VQXC_E_INVALID_DATA);
}

TEST_F(SiteDataTest, ShortAnswersAreRefused) {
    const answer a = site_data_answer(255, 40, 7);
    for (size_t n = 0; n < a.b.size(); ++n) {
        vqxc_site_tables_clear(&t);
        // Together with the cleared tables, a start mark of 0 lets each cut be read as the first
        // answer of a session.
        d.start_mark = 0;
        EXPECT_NE(decode(a, n), 0) << "cut at " << n;
    }
}

} // namespace

namespace {

TEST(SiteCachePlan, LargeRangesAreSplitAndBatched) {
    vqxc_cache_range_t big;
    big.type = 2;
    big.name = "pomiar";
    big.from = 0;
    big.to = 2999;
    vqxc_cache_range_t small = big;
    small.name = "licznik";
    const std::vector<vqxc_cache_range_t> ranges = {big, small, small};
    // The counts belong to the ranges by position. The 12000 records of the first range are too
    // many for one request, so its 3000 seconds become three parts: 0 to 999, 1000 to 1999 and
    // 2000 to 2999. Both ends are inclusive, so no second is asked for twice or left out.
    const std::vector<uint32_t> counts = {12000, 3000, 2500};
    auto batches = vqxc_cache_plan_batches(ranges, &counts);
    ASSERT_EQ(batches.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(batches[i].size(), 1u);
        EXPECT_EQ(batches[i][0].name, "pomiar");
        EXPECT_EQ(batches[i][0].from, 1000 * i);
        EXPECT_EQ(batches[i][0].to, 1000 * i + 999);
    }
    EXPECT_EQ(batches[3].size(), 2u); // 3000 + 2500 records close the last batch
    // Without counts, one batch of everything.
    batches = vqxc_cache_plan_batches(ranges, nullptr);
    ASSERT_EQ(batches.size(), 1u);
    // The two equal ranges both stay; planning does not merge duplicates.
    EXPECT_EQ(batches[0].size(), 3u);
    EXPECT_TRUE(vqxc_cache_plan_batches({}, &counts).empty());
}

TEST(SiteCachePlan, CachePathsOfUsersAndLocalKinds) {
    EXPECT_EQ(vqxc_site_safe_name("a.b c"), "a_b_c");
    EXPECT_EQ(vqxc_site_safe_name(""), "User");
    // Dots and slashes each become an underscore, so a user name cannot lead out of the cache
    // directory.
    EXPECT_EQ(vqxc_site_safe_name("../x"), "___x");
    vqxc_site_data_t d;
    d.local_kind = true;
    vqxc_site_cache_path(&d);
    EXPECT_EQ(d.cache_path, "fake:");
    d.local_kind = false;
    d.site_name = "Zaklad";
    vqxc_site_cache_path(&d);
    // The record still held "fake:" from the call above, so the path has to be emptied here and
    // not merely left unset.
    EXPECT_EQ(d.cache_path, ""); // no cache directory: no cache
}

} // namespace
