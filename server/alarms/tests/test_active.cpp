/*
 * Checks the list of active alarms from its numbering through its wire form to its state files and
 * display texts. Most tests run on a fixture that opens the list over a temporary home and a fake
 * clock, feed it alarms made by one helper, and then compare the list's counters, entries and
 * buffers with worked values. A restart is played by saving the state, destroying the list,
 * usually swapping the clock, and initialising the list again over the same home. The order
 * matters there, because loading compares saved postponements with the clock in force. Texts,
 * record decoding and a list without entries are tested without the fixture.
 */
#include "alarms/active.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "records/alarm_records.h"
#include "vqx_test.h"

namespace {

// The record is value-initialised, so whatever a test does not set is zero, the number included;
// the list gives that on adding. State and active are taken as passed and not matched to each
// other: state 6 with the default active 1 is possible, and some tests use that.
vqxs_alarm_active_t alarm_of(uint8_t type, uint8_t state, const char *name, uint8_t active = 1) {
    vqxs_alarm_active_t a{};
    a.type = type;
    a.state = state;
    a.active = active;
    a.begin = 1700000000;
    snprintf(a.name, sizeof a.name, "%s", name);
    return a;
}

// One operator action the note hook saw.
struct active_note_seen {
    // Owned strings, so the texts can be compared after the call that raised the hook has
    // returned.
    uint32_t id;
    std::string text, comment, user;
};

// ctx is the fixture's notes_ vector, handed over in SetUp. A hook set with another context type
// would break the cast.
void active_test_note(void *ctx, const vqxs_alarm_active_t *a, const char *text,
                      const char *comment, const char *user) {
    static_cast<std::vector<active_note_seen> *>(ctx)->push_back({a->id, text, comment, user});
}

class ActiveList : public ::testing::Test {
  protected:
    // The clock goes in before the list is initialised, because loading state files measures
    // postponements against it. Tests that initialise the list a second time do not set the hook
    // again, so they check no notes.
    void SetUp() override {
        // The first number is the monotonic clock in milliseconds, the second the wall clock in
        // seconds: the tick starts at 5000 s, which the postponement checks below build on.
        sys_fake_clock_install(5000000, 1700000000, 0);
        ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
        list_.action_note = active_test_note;
        list_.action_note_ctx = &notes_;
        pbuf_init(&buf_);
    }
    // The list goes before the fake clock, the reverse of SetUp.
    void TearDown() override {
        pbuf_free(&buf_);
        vqxs_alarm_active_list_destroy(&list_);
        sys_fake_clock_remove();
    }
    // Gives the new alarm's number, or 0 with a recorded failure when the add is refused. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    uint32_t add(const vqxs_alarm_active_t &a) {
        uint32_t n = 0;
        EXPECT_EQ(vqxs_alarm_active_add(&list_, &a, &n), 0);
        return n;
    }
    // The numbers in the container's own order, which the tests compare with ascending lists. It
    // reads entries directly and so needs an initialised list.
    std::vector<uint32_t> numbers() {
        std::vector<uint32_t> out;
        for (const auto &[id, a] : *list_.entries)
            out.push_back(id);
        return out;
    }

    // One home for the whole test body: a second init with the same cfg() finds the state files
    // the first list wrote.
    vqx_test::config_home home_;
    vqxs_alarm_active_list_t list_;
    std::vector<active_note_seen> notes_;
    pbuf_t buf_;
};

TEST_F(ActiveList, NumbersStartAboveTheReservedOnesAndAddCountsChanges) {
    // A fresh list's counter is not 0, so the test compares differences and not absolute values.
    uint32_t before = list_.changes;
    EXPECT_EQ(add(alarm_of(1, 1, "a")), VQXS_ALARM_ACTIVE_FIRST_NUMBER);
    EXPECT_EQ(add(alarm_of(2, 1, "b")), VQXS_ALARM_ACTIVE_FIRST_NUMBER + 1);
    EXPECT_EQ(list_.changes, before + 2);
    EXPECT_EQ(list_.new_alarms, 2u);
    // Types run from 1 to 5, so 6 is the first one refused above the range.
    vqxs_alarm_active_t bad = alarm_of(6, 1, "x");
    EXPECT_EQ(vqxs_alarm_active_add(&list_, &bad, nullptr), VQXS_E_INTERNAL);
}

// A first poll (counter 0) gets the list even when it is empty; the current counter only the
// counter.
TEST_F(ActiveList, SerializeSendsTheListOnlyWhenTheCounterDiffers) {
    ASSERT_EQ(vqxs_alarm_active_serialize(&list_, &buf_, 0), 0);
    pbuf_rewind(&buf_);
    // news and count start at 9 so that the zeros expected below can only have come from the
    // buffer.
    uint32_t counter = 0, news = 9, count = 9;
    ASSERT_EQ(pbuf_get_u32(&buf_, &counter), 0);
    // A fresh list must not stand at 0: a client's first poll sends 0 and would be told that
    // nothing had changed.
    EXPECT_NE(counter, 0u);
    ASSERT_EQ(pbuf_get_u32(&buf_, &news), 0);
    ASSERT_EQ(pbuf_get_u32(&buf_, &count), 0);
    EXPECT_EQ(news, 0u);
    EXPECT_EQ(count, 0u);

    ASSERT_EQ(pbuf_reset(&buf_, 0), 0);
    ASSERT_EQ(vqxs_alarm_active_serialize(&list_, &buf_, counter), 0);
    // Four bytes are the counter alone; the number of new alarms and the entry count are left out
    // as well as the entries.
    EXPECT_EQ(buf_.length, 4u);
}

// A list without entries (never made) answers a client whose counter differs as an empty list,
// so the client's section reader stops where the next section of the site data begins.
TEST(ActiveListWithoutEntries, SerializeStillCarriesAnEmptyList) {
    // The list's counter is 0 here, so a client holding 7 differs and gets a list, while one
    // holding 0 is up to date.
    const struct {
        uint32_t held;
        bool changed;
    } cases[] = {{7, true}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        vqxs_alarm_active_list_t list;
        // Only zeroed, never initialised: no configuration, no state files and no entries behind
        // it.
        vqxs_alarm_active_list_zero(&list);
        pbuf_t buf;
        pbuf_init(&buf);
        ASSERT_EQ(vqxs_alarm_active_serialize(&list, &buf, c.held), 0);
        // A marker in place of the following section. If only the counter had been written for the
        // client holding 7, the decoder would take this marker for the number of new alarms, and
        // the read of the marker at the end would fail.
        const uint32_t next_section = 0xA5A5A5A5u;
        ASSERT_EQ(pbuf_put_u32(&buf, next_section), 0);
        pbuf_rewind(&buf);
        vqx_alarm_active_section_t section{};
        ASSERT_EQ(vqx_alarm_active_section_decode(&buf, c.held, &section), 0);
        EXPECT_EQ(section.changed, c.changed);
        EXPECT_EQ(section.revision, 0u);
        EXPECT_TRUE(section.entries.empty());
        uint32_t after = 0;
        ASSERT_EQ(pbuf_get_u32(&buf, &after), 0);
        EXPECT_EQ(after, next_section);
        pbuf_free(&buf);
    }
}

// Each type's part on the wire after the common fields.
TEST_F(ActiveList, SerializeWritesEachTypesPart) {
    // One alarm of each type, added in type order, so that an alarm's number is the first number
    // plus its type less 1. The loop below relies on this.
    vqxs_alarm_active_t v = alarm_of(1, 1, "Próg");
    snprintf(v.source, sizeof v.source, "Stacja/T1");
    v.condition = 4;
    v.value = 21.5;
    v.has_description = 1;
    snprintf(v.description, sizeof v.description, "za ciepło");
    vqxs_alarm_active_t d = alarm_of(2, 5, "Brak komunikacji");
    d.device = 7;
    d.event = -1;
    // Four different bytes, so a wrong width or byte order in the field shows up.
    d.parameter = 0x01020304;
    d.end = 1700000100;
    // The one alarm here that is not active; its running flag must come out false.
    vqxs_alarm_active_t b = alarm_of(3, 2, "Baza", 0);
    snprintf(b.source, sizeof b.source, "Stacja/T2");
    b.condition = 12;
    vqxs_alarm_active_t g = alarm_of(4, 1, "Dysk");
    g.event = 34;
    g.general_a = 1;
    g.general_b = 2;
    g.general_c = 3;
    vqxs_alarm_active_t l = alarm_of(5, 1, "Pamięć");
    snprintf(l.source, sizeof l.source, "Rejestrator/P");
    l.condition = 1;
    l.value = -3.25;
    for (const auto *a : {&v, &d, &b, &g, &l})
        add(*a);
    // Number 11 is the second alarm, d. Only the list's copy changes: the local d keeps state 5
    // and empty comment and user texts, which is why the loop below checks this alarm against
    // literals.
    ASSERT_EQ(vqxs_alarm_active_postpone(&list_, 11, 600, "później", "anna", 0), 0);

    ASSERT_EQ(vqxs_alarm_active_serialize(&list_, &buf_, 0), 0);
    pbuf_rewind(&buf_);
    uint32_t counter, news, count;
    ASSERT_EQ(pbuf_get_u32(&buf_, &counter), 0);
    ASSERT_EQ(pbuf_get_u32(&buf_, &news), 0);
    ASSERT_EQ(pbuf_get_u32(&buf_, &count), 0);
    EXPECT_EQ(counter, list_.changes);
    EXPECT_EQ(news, 5u);
    ASSERT_EQ(count, 5u);
    // Reads the next string and moves the cursor, so calls must follow the wire order. size is set
    // anew on each call because the reader takes it by pointer.
    auto str = [&] {
        char text[600];
        uint32_t size = sizeof text;
        EXPECT_EQ(pbuf_get_string_into(&buf_, text, &size), 0);
        return std::string(text);
    };
    // The order of the pointers is the order of the numbers, in which the entries are expected on
    // the wire.
    for (const vqxs_alarm_active_t *want : {&v, &d, &b, &g, &l}) {
        SCOPED_TRACE(want->name);
        uint8_t type, state;
        uint32_t id;
        int32_t begin, end, postponed;
        bool running;
        ASSERT_EQ(pbuf_get_u8(&buf_, &type), 0);
        ASSERT_EQ(pbuf_get_u32(&buf_, &id), 0);
        EXPECT_EQ(type, want->type);
        EXPECT_EQ(id, VQXS_ALARM_ACTIVE_FIRST_NUMBER + want->type - 1);
        EXPECT_EQ(str(), want->name);
        ASSERT_EQ(pbuf_get_u8(&buf_, &state), 0);
        ASSERT_EQ(pbuf_get_i32(&buf_, &begin), 0);
        ASSERT_EQ(pbuf_get_i32(&buf_, &end), 0);
        ASSERT_EQ(pbuf_get_i32(&buf_, &postponed), 0);
        EXPECT_EQ(begin, want->begin);
        EXPECT_EQ(end, want->end);
        // Declarators of one declaration are evaluated left to right, so the comment is read
        // before the user. As two arguments of one call their order would be open.
        std::string comment = str(), user = str();
        ASSERT_EQ(pbuf_get_bool(&buf_, &running), 0);
        EXPECT_EQ(running, want->active != 0);
        if (want == &d) {
            EXPECT_EQ(state, VQXS_ALARM_STATE_ACTIVE_DEFERRED);
            EXPECT_EQ(postponed, 1700000000 + 600); // absolute time
            EXPECT_EQ(comment, "później");
            EXPECT_EQ(user, "anna");
        } else {
            EXPECT_EQ(state, want->state);
            EXPECT_EQ(postponed, 0);
        }
        uint8_t u8;
        double dbl;
        bool flag;
        uint16_t u16;
        int16_t i16;
        uint32_t u32a, u32b;
        // The type's own part follows the common fields with no length in front. Reading a field
        // too few or too many here would shift the entries after it.
        switch (want->type) {
        case 1:
            EXPECT_EQ(str(), "Stacja/T1");
            ASSERT_EQ(pbuf_get_u8(&buf_, &u8), 0);
            EXPECT_EQ(u8, 4);
            ASSERT_EQ(pbuf_get_double(&buf_, &dbl), 0);
            EXPECT_EQ(dbl, 21.5);
            ASSERT_EQ(pbuf_get_bool(&buf_, &flag), 0);
            EXPECT_TRUE(flag);
            EXPECT_EQ(str(), "za ciepło");
            break;
        case 2:
            ASSERT_EQ(pbuf_get_u16(&buf_, &u16), 0);
            ASSERT_EQ(pbuf_get_i16(&buf_, &i16), 0);
            ASSERT_EQ(pbuf_get_u32(&buf_, &u32a), 0);
            EXPECT_EQ(u16, 7);
            EXPECT_EQ(i16, -1);
            EXPECT_EQ(u32a, 0x01020304u);
            break;
        case 3:
            EXPECT_EQ(str(), "Stacja/T2");
            ASSERT_EQ(pbuf_get_u8(&buf_, &u8), 0);
            EXPECT_EQ(u8, 12);
            break;
        case 4:
            // Signed event number first, then the three general numbers as one 16-bit and two
            // 32-bit values.
            ASSERT_EQ(pbuf_get_i16(&buf_, &i16), 0);
            ASSERT_EQ(pbuf_get_u16(&buf_, &u16), 0);
            ASSERT_EQ(pbuf_get_u32(&buf_, &u32a), 0);
            ASSERT_EQ(pbuf_get_u32(&buf_, &u32b), 0);
            EXPECT_EQ(i16, 34);
            EXPECT_EQ(u16, 1);
            EXPECT_EQ(u32a, 2u);
            EXPECT_EQ(u32b, 3u);
            break;
        case 5:
            EXPECT_EQ(str(), "Rejestrator/P");
            ASSERT_EQ(pbuf_get_u8(&buf_, &u8), 0);
            EXPECT_EQ(u8, 1);
            ASSERT_EQ(pbuf_get_double(&buf_, &dbl), 0);
            EXPECT_EQ(dbl, -3.25);
            break;
        }
    }
    // Nothing may be left over after the fifth entry; in the site data another section could
    // follow at once.
    EXPECT_EQ(pbuf_cursor(&buf_), buf_.length);
}

// Which states an operator may delete, end by hand or postpone, and what a postponement makes
// of each.
TEST_F(ActiveList, StatesDecideDeletionTerminationAndPostponement) {
    // Starting state and active flag, then what the list must answer: finished, running, the
    // result of a postponement and the state after it.
    struct row {
        uint8_t state;
        uint8_t active;
        bool finished;
        bool running;
        int postpone_rc;
        uint8_t after_postpone;
    };
    // Finished depends on the state alone: 1 and 5 are not, the others here are. Running also
    // needs the active flag, as the second row shows with state 1 and active 0. A postponement
    // turns 1 into 5 and 4 into 3, leaves 5 and 3 as they are, and is refused for 2, 6 and 9.
    const row rows[] = {
        {1, 1, false, true, 0, 5},
        {1, 0, false, false, 0, 5},
        {2, 0, true, false, VQXS_E_INTERNAL, 2},
        {3, 1, true, false, 0, 3},
        {4, 0, true, false, 0, 3},
        {5, 1, false, true, 0, 5},
        {6, 1, true, false, VQXS_E_INTERNAL, 6},
        {9, 1, true, false, VQXS_E_INTERNAL, 9},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(static_cast<int>(r.state));
        uint32_t n = add(alarm_of(2, r.state, "x", r.active));
        vqxs_alarm_active_t *a = vqxs_alarm_active_find(&list_, n);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(vqxs_alarm_active_is_finished(a), r.finished);
        EXPECT_EQ(vqxs_alarm_active_is_running(a), r.running);
        // Taken after the add, which counts as a change itself.
        uint32_t changes = list_.changes;
        EXPECT_EQ(vqxs_alarm_active_postpone(&list_, n, 60, "c", "u", 1), r.postpone_rc);
        EXPECT_EQ(a->state, r.after_postpone);
        // A refused postponement must not move the counter, or clients would fetch an unchanged
        // list.
        EXPECT_EQ(list_.changes, changes + (r.postpone_rc == 0 ? 1 : 0));
        // The deadline is kept in seconds of the monotonic tick: 5000 + 60 = 5060. A refusal
        // leaves it at 0.
        EXPECT_EQ(a->postpone_tick, r.postpone_rc == 0 ? 5000u + 60u : 0u);
    }
    // The eight rows took the numbers 10 to 17, so 999 names no alarm.
    EXPECT_EQ(vqxs_alarm_active_postpone(&list_, 999, 60, "c", "u", 1), VQXS_E_INTERNAL);
}

TEST_F(ActiveList, CommentDeletesFinishedAlarmsOnlyAndRecordsEachOnItsAction) {
    // The states decide what may be deleted: 1 stays, while 2, 6 and 3 are finished. done2 keeps
    // active 1 and is deletable all the same.
    uint32_t running = add(alarm_of(1, 1, "on"));
    uint32_t done1 = add(alarm_of(2, 2, "done1", 0));
    uint32_t done2 = add(alarm_of(4, 6, "off"));
    uint32_t done3 = add(alarm_of(3, 3, "deferred"));

    // A running alarm named by its number is left alone and that is no failure.
    uint32_t changes = list_.changes;
    EXPECT_EQ(vqxs_alarm_active_comment(&list_, running, "x", "anna"), 0);
    EXPECT_EQ(list_.changes, changes);
    // Unlike a running alarm, a number that is not in the list is an error.
    EXPECT_EQ(vqxs_alarm_active_comment(&list_, 12345, "x", "anna"), VQXS_E_INTERNAL);

    EXPECT_EQ(vqxs_alarm_active_comment(&list_, done1, "sprawdzone", "anna"), 0);
    EXPECT_EQ(numbers(), (std::vector<uint32_t>{running, done2, done3}));
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_EQ(notes_[0].id, done1);
    EXPECT_EQ(notes_[0].text, VQXS_ALARM_TEXT_DELETION);
    EXPECT_EQ(notes_[0].comment, "sprawdzone");
    EXPECT_EQ(notes_[0].user, "anna");

    // 0: every finished alarm, one change each.
    changes = list_.changes;
    // done2 and done3 are left to delete, so the counter rises by 2 and the notes go from 1 to 3.
    // The empty comment does not stop the deletion.
    EXPECT_EQ(vqxs_alarm_active_comment(&list_, 0, "", "ewa"), 0);
    EXPECT_EQ(numbers(), std::vector<uint32_t>{running});
    EXPECT_EQ(list_.changes, changes + 2);
    EXPECT_EQ(notes_.size(), 3u);
}

// What the state files keep comes back into a new list, numbering goes on after it, and the
// postponement keeps its end in wall-clock time.
TEST_F(ActiveList, StateFilesCarryTheListAcrossARestart) {
    // The three alarms get the numbers 10, 11 and 12; types 3 and 5 have none, which the file
    // checks below use.
    vqxs_alarm_active_t v = alarm_of(1, 1, "Próg");
    snprintf(v.source, sizeof v.source, "Stacja/T1");
    v.value = 1.5;
    add(v);
    add(alarm_of(4, 2, "Dysk", 0));
    uint32_t deferred = add(alarm_of(2, 1, "Urządzenie"));
    // 300 s from wall time 1700000000, so the postponement ends at 1700000300 whichever tick the
    // next run starts from.
    ASSERT_EQ(vqxs_alarm_active_postpone(&list_, deferred, 300, "serwis", "jan", 0), 0);
    ASSERT_EQ(vqxs_alarm_state_save_all(), 0);
    for (const char *name : {"pvar.dat", "pdevent.dat", "pdb.dat", "pgen.dat", "plog.dat"})
        EXPECT_TRUE(std::filesystem::exists(home_.data(name))) << name;
    // A file is a 2-byte header and then records of one fixed size. No alarm of type 3 was added,
    // so its file is the header alone; the type 1 file holds one record.
    EXPECT_EQ(std::filesystem::file_size(home_.data("pdb.dat")), 2u);
    EXPECT_EQ(std::filesystem::file_size(home_.data("pvar.dat")),
              2u + VQXS_ALARM_STATE_RECORD_SIZE);

    // The engine restarts 100 s later; the monotonic clock of the new run starts elsewhere.
    vqxs_alarm_active_list_destroy(&list_);
    sys_fake_clock_remove();
    // The tick falls from 5000 s to 1 s while the wall clock moves on by 100 s. A deadline saved
    // as a tick would now lie far in the future.
    sys_fake_clock_install(1000, 1700000100, 0);
    ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
    EXPECT_EQ(numbers(), (std::vector<uint32_t>{10, 11, 12}));
    const vqxs_alarm_active_t *a = vqxs_alarm_active_find(&list_, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->source, "Stacja/T1");
    EXPECT_EQ(a->value, 1.5);
    const vqxs_alarm_active_t *d = vqxs_alarm_active_find(&list_, deferred);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->state, VQXS_ALARM_STATE_ACTIVE_DEFERRED);
    // 300 s less the 100 s of downtime leaves 200 s, counted from the new tick of 1 s.
    EXPECT_EQ(d->postpone_tick, 1u + 200u);
    EXPECT_STREQ(d->user, "jan");
    // Numbering goes on after the highest number loaded, 12, so a new alarm cannot take the number
    // of a restored one.
    EXPECT_EQ(add(alarm_of(5, 1, "next")), 13u);
}

// A postponement of 60 s whose end passed while the engine was down (the restart comes 120 s
// later) ends at load as the deadline pass would have ended it, and the next deadline pass
// reports an alarm that is on again once, for its outputs; one that has not run out (a
// restart 30 s later) goes on. The list then differs from its files until they are written.
TEST_F(ActiveList, PostponementThatRanOutWhileTheEngineWasDownEndsAtLoad) {
    // tick is the expected deadline after the restart, 0 once the postponement is over. With 30 s
    // of downtime, 60 - 30 = 30 s remain on a tick of 1 s. resumed tells whether the first
    // deadline pass must report the alarm; one whose condition has ended is not reported.
    const struct {
        const char *what;
        bool condition_ended; // the alarm's event ended while it was postponed
        uint32_t down_sec;
        uint8_t state;
        uint64_t tick;
        bool resumed;
    } cases[] = {
        {"on, ran out", false, 120, VQXS_ALARM_STATE_ACTIVE, 0, true},
        {"on, still postponed", false, 30, VQXS_ALARM_STATE_ACTIVE_DEFERRED, 1 + 30, false},
        {"ended, ran out", true, 120, VQXS_ALARM_STATE_DEFERMENT_ENDED, 0, false},
        {"ended, still postponed", true, 30, VQXS_ALARM_STATE_DEFERRED, 1 + 30, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A data directory of this case alone.
        vqxs_alarm_active_list_destroy(&list_);
        // Removed between the destroy and the next init, or the list would load the alarm of the
        // case before.
        for (uint8_t type = 1; type <= VQXS_ALARM_TYPE_COUNT; ++type)
            std::filesystem::remove(home_.data(vqxs_alarm_state_file_name(type)));
        sys_fake_clock_remove();
        sys_fake_clock_install(5000000, 1700000000, 0);
        ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
        uint32_t n = add(alarm_of(1, 1, "Próg"));
        ASSERT_EQ(vqxs_alarm_active_postpone(&list_, n, 60, "serwis", "jan", 0), 0);
        // The condition ends 10 s into the 60 s postponement, which takes the alarm from state 5
        // to 3 before the save.
        if (c.condition_ended) vqxs_alarm_active_condition_end(&list_, n, 1700000010);
        ASSERT_EQ(vqxs_alarm_state_save_all(), 0);

        vqxs_alarm_active_list_destroy(&list_);
        sys_fake_clock_remove();
        sys_fake_clock_install(1000, 1700000000 + c.down_sec, 0);
        ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
        const vqxs_alarm_active_t *a = vqxs_alarm_active_find(&list_, n);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->state, c.state);
        EXPECT_EQ(a->postpone_tick, c.tick);
        EXPECT_STREQ(a->user, "jan");
        bool ran_out = c.tick == 0;
        // Ending a postponement at load counts as a change that is not yet saved; a load that
        // alters nothing leaves the two counters equal.
        EXPECT_EQ(list_.changes != list_.saved_changes, ran_out);

        std::vector<uint32_t> resumed;
        // The pass runs at the tick of the load, so no further time has passed: a number reported
        // here comes from the postponement that ended during init.
        vqxs_alarm_active_deadlines(&list_, sys_tick_sec(), &resumed);
        EXPECT_EQ(resumed, c.resumed ? std::vector<uint32_t>{n} : std::vector<uint32_t>{});
        EXPECT_EQ(a->state, c.state);
        // Emptied so that the second pass is judged by what it adds itself. A repeated report
        // would set off the outputs twice.
        resumed.clear();
        vqxs_alarm_active_deadlines(&list_, sys_tick_sec(), &resumed);
        EXPECT_TRUE(resumed.empty());
    }
}

// A file of another version is deleted and read as empty; one of a wrong size is deleted.
TEST_F(ActiveList, DamagedStateFilesAreDroppedAndTheListStartsAfresh) {
    add(alarm_of(1, 1, "a"));
    ASSERT_EQ(vqxs_alarm_state_save_all(), 0);
    {
        // Opened for reading and writing, because output mode alone would truncate the file. Only
        // the second header byte is changed, and the size stays right. The block closes the file
        // before init reads it.
        std::fstream f(home_.data("pvar.dat"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1);
        f.put(static_cast<char>(VQXS_ALARM_STATE_VERSION + 1));
    }
    {
        // This file has no records, so the extra byte makes it 3 bytes long, which is no header
        // plus whole records.
        std::ofstream f(home_.data("pdevent.dat"), std::ios::binary | std::ios::app);
        f.put('x');
    }
    vqxs_alarm_active_list_destroy(&list_);
    ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
    // The type 1 alarm was in the dropped file and is gone with it; init itself still succeeds.
    EXPECT_TRUE(list_.entries->empty());
    EXPECT_FALSE(std::filesystem::exists(home_.data("pvar.dat")));
    EXPECT_FALSE(std::filesystem::exists(home_.data("pdevent.dat")));
}

// Texts that fill their whole field come back cut and terminated; records of another type are
// refused.
TEST(ActiveStateRecord, DecodeCutsUnterminatedTextsAndRefusesUnknownTypes) {
    uint8_t rec[VQXS_ALARM_STATE_RECORD_SIZE];
    // No zero byte anywhere, so no text field has an end of its own and the decoder has to supply
    // one.
    memset(rec, 'A', sizeof rec);
    rec[0] = 3;
    vqxs_alarm_active_t a;
    ASSERT_EQ(vqxs_alarm_state_decode(rec, &a), 0);
    EXPECT_EQ(strlen(a.name), sizeof a.name - 1);
    EXPECT_EQ(strlen(a.comment), sizeof a.comment - 1);
    EXPECT_EQ(strlen(a.description), sizeof a.description - 1);
    // The nearest values on both sides of the valid 1 to 5, and the largest a byte holds.
    for (uint8_t type : {0, 6, 255}) {
        rec[0] = type;
        EXPECT_NE(vqxs_alarm_state_decode(rec, &a), 0) << int(type);
    }
}

} // namespace

namespace {

// The state machine of an active alarm: condition end, postponement, its deadline, manual
// termination, and postponing by 0 seconds.
TEST_F(ActiveList, TransitionsFollowConditionPostponementAndTermination) {
    enum op { cond_end, postpone_60, postpone_0, deadline, terminate };
    // The steps applied in turn to a new alarm in state 1, and where they must leave it. In "3 ->
    // 4 at the deadline" the postponement gives 5, the end of the condition 3 and the deadline 4.
    struct {
        const char *what;
        std::vector<op> ops;
        uint8_t state;
        uint8_t active;
    } cases[] = {
        {"1 -> 2", {cond_end}, 2, 0},
        {"1 -> 5", {postpone_60}, 5, 1},
        {"5 -> 1 at the deadline", {postpone_60, deadline}, 1, 1},
        {"5 -> 3", {postpone_60, cond_end}, 3, 0},
        {"3 -> 4 at the deadline", {postpone_60, cond_end, deadline}, 4, 0},
        {"0 s cancels 5", {postpone_60, postpone_0}, 1, 1},
        {"0 s cancels 3", {postpone_60, cond_end, postpone_0}, 4, 0},
        {"1 -> 6", {terminate}, 6, 0},
        {"5 -> 6", {postpone_60, terminate}, 6, 0},
        {"6 stays at condition end", {terminate, cond_end}, 6, 0},
        {"2 cannot be terminated", {cond_end, terminate}, 2, 0},
    };
    // The cases share one list and one clock. Alarms of earlier cases stay in the list, and a
    // later deadline step may end their postponements too; this does no harm, as a case looks only
    // at its own number, once its steps are done.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t n = add(alarm_of(1, 1, "a"));
        for (op o : c.ops) {
            switch (o) {
            case cond_end:
                vqxs_alarm_active_condition_end(&list_, n, 1700000100);
                break;
            case postpone_60:
                EXPECT_EQ(vqxs_alarm_active_postpone(&list_, n, 60, "c", "u", 0), 0);
                break;
            case postpone_0:
                // Zero seconds is accepted and acts like a deadline reached at once: 5 goes back
                // to 1, and 3 becomes 4.
                EXPECT_EQ(vqxs_alarm_active_postpone(&list_, n, 0, "c", "u", 0), 0);
                break;
            case deadline:
                // 60000 ms is exactly the postponement, so the tick equals the deadline and not
                // more: a deadline counts as reached on its own second.
                sys_fake_clock_advance(60000);
                // Without a list for the resumed numbers the states still change; only the report
                // is left out.
                vqxs_alarm_active_deadlines(&list_, sys_tick_sec(), nullptr);
                break;
            case terminate:
                // Judged by the final state alone, since one case terminates an alarm already in
                // state 2, which must stay 2.
                vqxs_alarm_active_terminate(&list_, n, "koniec", "jan");
                break;
            }
        }
        const vqxs_alarm_active_t *a = vqxs_alarm_active_find(&list_, n);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->state, c.state);
        EXPECT_EQ(a->active, c.active);
    }
}

// Runtimes of actions share the state files with the entries and come back by action.
TEST_F(ActiveList, RuntimesTravelInTheStateFileOfTheirKind) {
    // The values all differ and none is 0, so a field lost or swapped in the file shows in the
    // comparison below.
    vqxs_alarm_runtime_t rt{7, 0xdeadbeef, 5, 1, 1699999990, 1700000000, 3, 12};
    ASSERT_EQ(vqxs_alarm_runtime_set(&list_, &rt), 0);
    add(alarm_of(1, 1, "a"));
    ASSERT_EQ(vqxs_alarm_state_save_all(), 0);
    // A runtime takes a record of the same size as an alarm's: the header and one record.
    EXPECT_EQ(std::filesystem::file_size(home_.data("preport.dat")),
              2u + VQXS_ALARM_STATE_RECORD_SIZE);
    vqxs_alarm_active_list_destroy(&list_);
    ASSERT_EQ(vqxs_alarm_active_list_init(&list_, home_.cfg()), 0);
    const vqxs_alarm_runtime_t *back = vqxs_alarm_runtime_find(&list_, 7);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::make_tuple(back->action, back->fingerprint, back->kind, back->on,
                              back->pending_since, back->last_note, back->repeats, back->alarm),
              std::make_tuple(rt.action, rt.fingerprint, rt.kind, rt.on, rt.pending_since,
                              rt.last_note, rt.repeats, rt.alarm));
    // The runtime came from a state file too but is no alarm, so the list holds only number 10.
    EXPECT_EQ(numbers(), std::vector<uint32_t>{10});
    // Numbers up to 99 are now taken, so the next alarm gets 100 although the highest entry is 10.
    vqxs_alarm_active_reserve_ids(&list_, 99);
    EXPECT_EQ(add(alarm_of(1, 1, "b")), 100u);
}

} // namespace

namespace {

// The event and source texts are the users' Polish ones, on any thread (this one has set no
// language), for every type and the general events' numbers and advice.
TEST(ActiveText, EventsAndSourcesInTheUsersWords) {
    // One alarm's input and its two expected texts. The numbers in the field notes are the alarm
    // types that use the field.
    struct Case {
        uint8_t type;
        int16_t event;
        uint32_t parameter; // 2: the event's; 4: the record's first number
        uint32_t second;    // 4: the record's second number
        uint8_t hours;      // 3
        const char *text;
        const char *source;
    };
    // For general events the number shown depends on the event: event 30 shows the first number
    // and drops the ", nr:" part when it is 0, while event 15 with 48 and 2 shows the second.
    // Event 4 falls back to the common text.
    const Case cases[] = {
        {VQXS_ALARM_TYPE_DEVICE, -1, 0, 0, 0, "Zanik komunikacji", "Urządzenie 7"},
        {VQXS_ALARM_TYPE_DEVICE, 1, 0, 0, 0, "Zdarzenie urządzenia 1 (0)", "Urządzenie 7"},
        {VQXS_ALARM_TYPE_DATABASE, 0, 0, 0, 24, "Przerwa w rejestracji > 24 h", "Demo_Chlodnia"},
        {VQXS_ALARM_TYPE_GENERAL, 13, 0, 0, 0,
         "Błąd wartości lub brak wartości zmiennej dla alarmu", "Serwer"},
        {VQXS_ALARM_TYPE_GENERAL, 0, 0, 0, 0, "Błąd uruchomienia bazy danych ODBC", "Serwer"},
        {VQXS_ALARM_TYPE_GENERAL, 4, 0, 0, 0, "Alarm globalny", "Serwer"}, // no name of its own
        {VQXS_ALARM_TYPE_GENERAL, 30, 5, 0, 0, "Błąd synchronizacji zegara, nr: 5", "Serwer"},
        {VQXS_ALARM_TYPE_GENERAL, 30, 0, 0, 0, "Błąd synchronizacji zegara", "Serwer"},
        {VQXS_ALARM_TYPE_GENERAL, 35, 3600, 0, 0,
         "Na serwerze został przestawiony zegar, możliwy jest brak zarejestrowanych danych z tego "
         "okresu, różnica: 3600 s",
         "Serwer"},
        {VQXS_ALARM_TYPE_GENERAL, 15, 48, 2, 0,
         "Zalecane jest wykonanie wzorcowania (serwer->wzorcowania), nr: 2", "Serwer"},
        {VQXS_ALARM_TYPE_GENERAL, 32, 3, 0, 0,
         "Słaba bateria, nr: 3. Należy pilnie wymienić baterię. Możliwa jest utrata komunikacji i "
         "przerwanie rejestracji",
         "Serwer"},
    };
    for (const Case &c : cases) {
        vqxs_alarm_active_t a = alarm_of(c.type, VQXS_ALARM_STATE_ACTIVE, "alarm");
        a.event = c.event;
        // Set for every case on purpose: the device and general rows expect other sources, which
        // shows that their source text does not come from this field.
        snprintf(a.source, sizeof a.source, "Demo_Chlodnia");
        if (c.type == VQXS_ALARM_TYPE_DEVICE) {
            a.device = 7;
            a.parameter = c.parameter;
        }
        a.general_b = c.parameter;
        a.general_c = c.second;
        // For a database alarm the condition field holds the hours, so 24 gives "> 24 h".
        a.condition = c.hours;
        char text[256], source[128];
        vqxs_alarm_active_text(&a, text, sizeof text);
        vqxs_alarm_active_source_text(&a, source, sizeof source);
        EXPECT_STREQ(text, c.text) << int(c.type) << "/" << c.event;
        EXPECT_STREQ(source, c.source) << int(c.type) << "/" << c.event;
    }
}

} // namespace
