// The time-range presets (local calendar in Europe/Warsaw: weeks, months, daylight-saving
// days), the default preset of a data span, and the time-range dialog over a fake catalogue:
// the span of a table, of a type and of all event tables, the pickers, the cache fill on OK.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>

#include <cstdlib>
#include <ctime>
#include <string>

#include "log_tables_fake.h"
#include "logdata/log_time_range.h"
#include "logdata/log_time_range_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "vqx_test.h"

// Checks the presets that depend on the local calendar (9, 11, 12, 13) against fixed instants.
// Each row gives one moment and the bounds expected for it, so a row holds only for the zone set
// below.
TEST(LogTimeRange, CalendarPresetsInLocalTime)
{
    // The zone has to be in force before the first call, because the expected midnights are those
    // of Warsaw; with another local zone the same instants fall at other times of day.
    vqx_test::scoped_tz zone("Europe/Warsaw");
    struct calendar_case {
        const char *name;
        int64_t now;
        // The end is the midnight that follows the period, which is also the start of the next
        // one. In the Monday row week_end equals today, 1798412400.
        int64_t week_start, week_end;   // preset 9
        int64_t month_start, month_end; // preset 11
        int64_t today;                  // preset 12's start
        int64_t yesterday;              // preset 13's start
    };
    // Computed independently (Python's zoneinfo) for these instants.
    const calendar_case cases[] = {
        // 2026-12-27 15:30 (Sunday): the Mondays six and thirteen days before.
        {"Sunday", 1798381800, 1797202800, 1797807600, 1793487600, 1796079600, 1798326000, 1798239600},
        // 2026-12-28 09:00 (Monday): the week ends at today's midnight.
        {"Monday", 1798444800, 1797807600, 1798412400, 1793487600, 1796079600, 1798412400, 1798326000},
        // 2026-12-01 00:30: the whole of November.
        {"the 1st of a month", 1796081400, 1795388400, 1795993200, 1793487600, 1796079600, 1796079600, 1795993200},
        {"the 1st of March", 1772362800, 1771196400, 1771801200, 1769900400, 1772319600, 1772319600, 1772233200},
        // 2026-03-29 20:00 CEST, the day of 23 hours.
        {"spring change", 1774807200, 1773615600, 1774220400, 1769900400, 1772319600, 1774738800, 1774652400},
        // 2026-10-25 20:00 CET, the day of 25 hours.
        {"autumn change", 1792954800, 1791756000, 1792360800, 1788213600, 1790805600, 1792879200, 1792792800},
        // 2026-10-26 01:00 CET: the week from a CEST Monday to a CET one.
        {"after the autumn change", 1792972800, 1792360800, 1792969200, 1788213600, 1790805600, 1792969200, 1792879200},
    };
    // A week is counted from local midnight to local midnight, not as a fixed 604800 seconds. In
    // the last row it runs from 1792360800 to 1792969200, which is 608400 seconds, since it
    // contains the 25-hour Sunday.
    for (const calendar_case &c : cases) {
        SCOPED_TRACE(c.name);
        // 100 to 400 stand for the data's and the given times. They lie far from the calendar
        // bounds, so a calendar preset that fell back to one of them would fail.
        const auto range = [&](int preset) { return TimeRangePresetRange(preset, 100, 200, 300, 400, c.now); };
        EXPECT_EQ(range(9), (time_range_t{c.week_start, c.week_end}));
        EXPECT_EQ(range(11), (time_range_t{c.month_start, c.month_end}));
        // Today and yesterday last 24 hours, also on the days of a change.
        EXPECT_EQ(range(12), (time_range_t{c.today, c.today + 86400}));
        // With a fixed length, yesterday need not end where today starts. In the last row it ends
        // at 1792879200 + 86400 = 1792965600, an hour before today's 1792969200. On the 23-hour
        // day the range of today runs an hour past the next midnight instead.
        EXPECT_EQ(range(13), (time_range_t{c.yesterday, c.yesterday + 86400}));
        EXPECT_EQ(LocalMidnight(c.now), c.today);
    }
}

// Covers the presets that need no calendar: those built from the data's span and the given range,
// and the windows that end at now. No zone is set, as the expected values are plain sums of
// seconds.
TEST(LogTimeRange, PresetsOfTheGivenAndTheDataTimes)
{
    // The times all differ, so a preset that takes the wrong bound or swaps two of them gives a
    // visibly wrong range.
    const int64_t earliest = 1000, latest = 9000, start = 3000, end = 4000, now = 1800000000;
    struct preset_case {
        int preset;
        time_range_t range;
    };
    // Presets 2 and 3 mix the sources: 2 runs from the data's first time to the given end (1000 to
    // 4000), 3 from the given start to the data's last time (3000 to 9000). Numbers with no range
    // of their own, here 15 and -1, give the data's span like preset 0.
    const preset_case cases[] = {
        {0, {earliest, latest}},         {1, {start, end}},
        {2, {earliest, end}},            {3, {start, latest}},
        {4, {now - 3600, now}},          {5, {now - 21600, now}},
        {6, {now - 43200, now}},         {7, {now - 86400, now}},
        {8, {now - 7 * 86400, now}},     {10, {now - 28 * 86400, now}},
        {14, {now - 1, now}},            {15, {earliest, latest}},
        {-1, {earliest, latest}},
    };
    for (const preset_case &c : cases)
        EXPECT_EQ(TimeRangePresetRange(c.preset, earliest, latest, start, end, now), c.range) << c.preset;
}

// The rows pin both limits of the choice between presets 8 and 0. Preset 8 is taken when the data
// ends less than 604800 seconds before now, or when it spans at least 5184000 seconds however old
// it is; otherwise 0.
TEST(LogTimeRange, DefaultPreset)
{
    const int64_t now = 1800000000;
    struct default_case {
        const char *name;
        int64_t begin, end;
        int preset;
    };
    const default_case cases[] = {
        {"data ending three days ago", now - 10 * 86400, now - 3 * 86400, 8},
        {"ten days ending a month ago", now - 40 * 86400, now - 30 * 86400, 0},
        {"ending exactly a week ago", now - 8 * 86400, now - 604800, 0},
        {"ending a second later", now - 8 * 86400, now - 604799, 8},
        {"60 days, long ago", now - 400 * 86400, now - 400 * 86400 + 5184000, 8},
        {"a second short of 60 days", now - 400 * 86400, now - 400 * 86400 + 5183999, 0},
    };
    for (const default_case &c : cases) {
        EXPECT_EQ(DefaultTimeRangePresetAt(c.begin, c.end, now), c.preset) << c.name;
        // A dialog given the data's own span starts with the default, any other with 1.
        EXPECT_EQ(TimeRangeStartPreset(c.begin, c.end, c.begin, c.end, now), c.preset) << c.name;
        // The given range must match the data's span to the second: a start one second later
        // already counts as a range of the caller's own.
        EXPECT_EQ(TimeRangeStartPreset(c.begin + 1, c.end, c.begin, c.end, now), 1) << c.name;
    }
    EXPECT_EQ(TimeRangePresetText(0), QStringLiteral("wszystko"));
    EXPECT_EQ(TimeRangePresetText(11), QStringLiteral("za ostatnii pełny miesiąc"));
    EXPECT_EQ(TimeRangePresetText(13), QStringLiteral("wczoraj"));
    EXPECT_EQ(TimeRangePresetText(14), QStringLiteral("od teraz"));
    // 15 has no text, although TimeRangePresetRange still answers it with the data's span.
    EXPECT_TRUE(TimeRangePresetText(15).isEmpty());
}

namespace {

// The dialogs take their time from this fixed clock through m_clock, so ranges that end at now can
// be compared with exact numbers.
constexpr int64_t range_now = 1800000000;
int64_t range_clock() { return range_now; }

// A copy of what the dialog's controls show at one moment. The script takes it while the dialog is
// open, and the test compares it after DoModal has returned.
struct range_seen {
    int presets = 0;
    QString preset_text;
    // start and end are whole instants in epoch seconds; start_time and end_time are only the
    // seconds since midnight held by the time pickers, so 01:46:40 gives 6400.
    int64_t start = 0, end = 0, start_time = 0, end_time = 0;
    bool start_on = false, end_on = false;
    QString earliest, latest;
};

range_seen range_look(vqxw::dialog &d)
{
    range_seen s;
    auto *combo = d.Control<QComboBox>(CDialogLogDataTimeRange::IDC_PRESET);
    s.presets = combo->count();
    s.preset_text = combo->currentText();
    const auto &range = static_cast<CDialogLogDataTimeRange &>(d);
    s.start = range.Picked(false);
    s.end = range.Picked(true);
    s.start_time = d.Control<QDateTimeEdit>(CDialogLogDataTimeRange::IDC_START_TIME)->time().msecsSinceStartOfDay() / 1000;
    s.end_time = d.Control<QDateTimeEdit>(CDialogLogDataTimeRange::IDC_END_TIME)->time().msecsSinceStartOfDay() / 1000;
    s.start_on = d.Control<QDateTimeEdit>(CDialogLogDataTimeRange::IDC_START_DATE)->isEnabled();
    s.end_on = d.Control<QDateTimeEdit>(CDialogLogDataTimeRange::IDC_END_DATE)->isEnabled();
    s.earliest = d.Control<QLabel>(CDialogLogDataTimeRange::IDC_EARLIEST)->text();
    s.latest = d.Control<QLabel>(CDialogLogDataTimeRange::IDC_LATEST)->text();
    return s;
}

// Does what a user's choice in the preset list does. The handler is called directly after the
// index is set, because QComboBox emits its activated signal for a user's choice and not for
// setCurrentIndex.
void range_choose(vqxw::dialog &d, int preset)
{
    auto *combo = d.Control<QComboBox>(CDialogLogDataTimeRange::IDC_PRESET);
    // The preset's number serves as the row, so the list has to hold the presets in numeric order
    // from 0.
    combo->setCurrentIndex(preset);
    static_cast<CDialogLogDataTimeRange &>(d).OnTimeRangeChanged(preset);
}

} // namespace

// Opens the dialog once per row over one shared catalogue and presses OK. The rows differ in how
// the span is found and in which tables the accepted range brings into the cache.
TEST(LogTimeRangeDialog, SpanOfATableATypeOrTheEventTables)
{
    fake_log_tables tables;
    tables.tables = {
        {"s/t1", 2, 1700000000, 1790000000, 50},
        {"s/empty", 2, 0, 0, 0},
        {"s/r1", 25, 1600000000, 1700000000, 4},
        {"s/r2", 25, 1650000000, 2147483647, 9}, // still open
        {"s/cam1", 26, 1750000000, 1760000000, 3},
        {"s/cam2", 26, 1740000000, 1770000000, 3},
    };
    struct span_case {
        const char *name;
        int32_t type;
        const char *table;
        int64_t start, end;
        // -1 leaves the choice of preset to the dialog; 0 or more is used as given.
        int preset;
        int result;
        int64_t earliest, latest; // the span found
        // An empty list means that no cache fill is expected.
        std::vector<std::string> filled;
    };
    // The span joins the first start and the last end of the tables concerned. For the two camera
    // tables that is 1740000000 and 1770000000, both from s/cam2, which encloses s/cam1.
    const span_case cases[] = {
        {"a table, default preset", 2, "s/t1", -1, -1, -1, vqxw::IDOK, 1700000000, 1790000000, {"s/t1"}},
        // Type 25: all event tables, an open end standing for now, all of them into the cache.
        {"event tables", 25, "", -1, -1, 0, vqxw::IDOK, 1600000000, range_now, {"s/r1", "s/r2"}},
        // Type 26 with no name: the type's span, nothing brought into the cache.
        {"camera tables", 26, "", -1, -1, 0, vqxw::IDOK, 1740000000, 1770000000, {}},
        {"an empty table", 2, "s/empty", -1, -1, -1, vqxw::IDCANCEL, 0, 0, {}},
        {"no name and no type", 0, "", -1, -1, -1, vqxw::IDCANCEL, 0, 0, {}},
    };
    for (const span_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake keeps its record between rows, so the fills of the row before must go before
        // the count is checked.
        tables.fills.clear();
        CDialogLogDataTimeRange dialog;
        dialog.m_tables = &tables;
        dialog.m_type = c.type;
        dialog.m_table = c.table;
        dialog.m_preset = c.preset;
        dialog.m_clock = range_clock;
        range_seen seen;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { seen = range_look(d); }).press(vqxw::IDOK);
        // The script has to exist before DoModal, which returns only when the dialog has ended;
        // the script's steps run meanwhile.
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(tables.locks, tables.unlocks);
        // With no span to offer the dialog ends as cancelled although the script would press OK,
        // and nothing may reach the cache. The checks further down hold only for an accepted
        // range.
        if (c.result != vqxw::IDOK) {
            EXPECT_TRUE(tables.fills.empty());
            continue;
        }
        EXPECT_EQ(dialog.Earliest(), c.earliest);
        EXPECT_EQ(dialog.Latest(), c.latest);
        EXPECT_EQ(seen.presets, kTimeRangePresetCount);
        EXPECT_FALSE(seen.earliest.isEmpty());
        // For s/t1 the default is 8: the data ended 10000000 seconds before now, more than a week,
        // but it spans 90000000 seconds, more than 60 days. The range is then 1799395200 to
        // 1800000000, entirely after the data's end.
        const int expected_preset = c.preset >= 0 ? c.preset : DefaultTimeRangePresetAt(c.earliest, c.latest, range_now);
        EXPECT_EQ(dialog.m_preset, expected_preset);
        // The span also fills the places of the given start and end; presets 0 and 8, the ones
        // that occur here, do not use those two.
        const time_range_t r = TimeRangePresetRange(expected_preset, c.earliest, c.latest, c.earliest, c.latest, range_now);
        EXPECT_EQ(dialog.m_start, r.start);
        EXPECT_EQ(dialog.m_end, r.end);
        // The time pickers hold the time of day of the range.
        EXPECT_EQ(seen.start_time, QDateTime::fromSecsSinceEpoch(r.start).time().msecsSinceStartOfDay() / 1000);
        EXPECT_EQ(seen.end_time, QDateTime::fromSecsSinceEpoch(r.end).time().msecsSinceStartOfDay() / 1000);
        // All tables of a row go into one fill call. The assertion also guards the index used
        // below.
        ASSERT_EQ(tables.fills.size(), c.filled.empty() ? 0u : 1u);
        if (!c.filled.empty()) {
            EXPECT_EQ(tables.fills[0].names, c.filled);
            EXPECT_EQ(tables.fills[0].type, c.type);
            EXPECT_EQ(tables.fills[0].start, r.start);
            EXPECT_EQ(tables.fills[0].end, r.end);
        }
    }
}

TEST(LogTimeRangeDialog, PresetsPickersAndRefusals)
{
    fake_log_tables tables;
    tables.tables = {{"s/t1", 2, 1700000000, 1790000000, 50}};
    // Sets what the blocks have in common. Preset and range stay at the dialog's initial values
    // unless a block sets them.
    const auto make = [&](CDialogLogDataTimeRange &dialog) {
        dialog.m_tables = &tables;
        dialog.m_type = 2;
        dialog.m_table = "s/t1";
        dialog.m_clock = range_clock;
    };
    // A range that is not the data's span starts as "od ... do ..."; another preset, then 1
    // again, shows the range of the preset chosen before it. Each preset enables its pickers.
    {
        CDialogLogDataTimeRange dialog;
        make(dialog);
        dialog.m_start = 1710000000;
        dialog.m_end = 1720000000;
        // Each look adds one entry, so the index in seen is the number of the step: 0 as opened,
        // then presets 7, 1, 2 and 3, and last the edited start.
        std::vector<range_seen> seen;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { seen.push_back(range_look(d)); })
            .look([&](vqxw::dialog &d) { range_choose(d, 7); seen.push_back(range_look(d)); })
            .look([&](vqxw::dialog &d) { range_choose(d, 1); seen.push_back(range_look(d)); })
            .look([&](vqxw::dialog &d) { range_choose(d, 2); seen.push_back(range_look(d)); })
            .look([&](vqxw::dialog &d) { range_choose(d, 3); seen.push_back(range_look(d)); })
            .look([&](vqxw::dialog &d) {
                // The user's date and time of day make the start.
                const QDateTime v = QDateTime::fromSecsSinceEpoch(1730000000);
                d.Control<QDateTimeEdit>(CDialogLogDataTimeRange::IDC_START_DATE)->setDate(v.date());
                d.Control<QDateTimeEdit>(CDialogLogDataTimeRange::IDC_START_TIME)->setTime(v.time());
                seen.push_back(range_look(d));
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_EQ(seen[0].preset_text, QStringLiteral("od ... do ..."));
        EXPECT_EQ(seen[0].start, 1710000000);
        EXPECT_EQ(seen[0].end, 1720000000);
        EXPECT_TRUE(seen[0].start_on && seen[0].end_on);
        EXPECT_EQ(seen[1].start, range_now - 86400);
        EXPECT_FALSE(seen[1].start_on || seen[1].end_on);
        // The start is still 1799913600 from preset 7, not the 1710000000 the caller passed in.
        EXPECT_EQ(seen[2].start, range_now - 86400);
        EXPECT_EQ(seen[2].end, range_now);
        // Preset 2 ties the start to the data's first time and leaves the end to the user; preset
        // 3 does the reverse.
        EXPECT_EQ(seen[3].start, 1700000000);
        EXPECT_FALSE(seen[3].start_on);
        EXPECT_TRUE(seen[3].end_on);
        EXPECT_EQ(seen[4].end, 1790000000);
        EXPECT_TRUE(seen[4].start_on);
        EXPECT_FALSE(seen[4].end_on);
        EXPECT_EQ(seen[5].start, 1730000000);
        // Editing the free start does not change the preset. On OK the edited start is kept and
        // the end remains the data's last time.
        EXPECT_EQ(dialog.m_preset, 3);
        EXPECT_EQ(dialog.m_start, 1730000000);
        EXPECT_EQ(dialog.m_end, 1790000000);
    }
    // A start before 1970 is refused with 3227 and the dialog stays; a refused cache fill
    // ends it as cancelled.
    {
        CDialogLogDataTimeRange dialog;
        make(dialog);
        dialog.m_preset = 1;
        // The fake is shared by the blocks, so this answer is set back at the end of the block.
        tables.fill_answer = false;
        tables.fills.clear();
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                // One day before the epoch. The first OK is refused for it; the second look then
                // sets a valid start, so the second OK gets as far as the cache fill.
                static_cast<CDialogLogDataTimeRange &>(d).SetPicked(false, -86400);
            })
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &d) {
                static_cast<CDialogLogDataTimeRange &>(d).SetPicked(false, 1750000000);
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Błąd zakresu daty"));
        // Only the second OK reached the cache, as its start of 1750000000 shows. The fake records
        // a fill even when it answers false.
        ASSERT_EQ(tables.fills.size(), 1u);
        EXPECT_EQ(tables.fills[0].start, 1750000000);
        tables.fill_answer = true;
    }
    // A missing table is the database's error, shown; a refused lock ends it at once.
    {
        CDialogLogDataTimeRange dialog;
        make(dialog);
        dialog.m_table = "s/none";
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        // The list of errors is not cleared between blocks, so a count of one also shows that the
        // earlier blocks reported none.
        EXPECT_EQ(tables.errors.size(), 1u);
    }
    {
        CDialogLogDataTimeRange dialog;
        make(dialog);
        tables.lock_fails = true;
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        tables.lock_fails = false;
    }
}
