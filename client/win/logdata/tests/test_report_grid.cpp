// The variable report's rows built from series made here: the merged and equal-interval grids,
// the alignment in minutes with its limit, the filled and interpolated cells, finished and
// text series, invalid values, the row limit, cancelling, and the vertical list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "db/infostr.h"
#include "logdata/report_grid.h"

namespace {

// The last digit of the x3.1 format shows in the expected rows: a sample of 1 reads "1.0".
// rgt_series copies the invalid marker parsed from this text into the records.
constexpr const char *kRgtInfo = "x3.1|deg|888.8|43|4|f830|157c|7fff|7fff|7";
// 19676 * 86400 = 1700006400, so rgt_clock can subtract it and get the time of day, and whole
// hours of the day are also whole hours of the raw time.
constexpr uint32_t kRgtDay = 1700006400; // a midnight UTC (a multiple of a day)

// rgt_at(10, 5) is kRgtDay + 36300; rgt_clock turns it back into "10:05".
uint32_t rgt_at(int hour, int minute) { return kRgtDay + static_cast<uint32_t>(hour * 3600 + minute * 60); }

// A value of NaN stands for the invalid marker.
ReportSeriesCursor rgt_series(const std::vector<std::pair<uint32_t, double>> &samples)
{
    // The cursor is filled by hand, without a data file. A record is the 4-byte time followed by
    // VQXDB_VALUE_SIZE bytes of value.
    ReportSeriesCursor c;
    c.table_type = 2;
    c.table_found = true;
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns a cursor. The parse has to come before the loop, which
    // encodes each value with c.info.
    EXPECT_EQ(vqxdb_info_parse(&c.info, kRgtInfo), 0);
    for (const auto &[t, v] : samples) {
        std::vector<uint8_t> r(4 + VQXDB_VALUE_SIZE, 0);
        std::memcpy(r.data(), &t, 4);
        // Only NaN differs from itself, so this picks out the samples that are to carry the
        // invalid marker.
        if (v != v)
            std::memcpy(r.data() + 4, c.info.invalid, VQXDB_VALUE_SIZE);
        else
            EXPECT_TRUE(vqxdb_value_from_double(v, &c.info, r.data() + 4));
        c.records.push_back(r);
    }
    c.title = "s";
    c.Start();
    return c;
}

// Builds a text series: each record is the 4-byte time, the characters and a closing zero byte, so
// "pompa" takes 4 + 5 + 1 = 10 bytes. No info is parsed, as no value has to be decoded.
ReportSeriesCursor rgt_texts(const std::vector<std::pair<uint32_t, std::string>> &texts)
{
    ReportSeriesCursor c;
    c.table_type = 17;
    c.table_found = true;
    for (const auto &[t, s] : texts) {
        std::vector<uint8_t> r(4);
        std::memcpy(r.data(), &t, 4);
        r.insert(r.end(), s.begin(), s.end());
        r.push_back(0);
        c.records.push_back(r);
    }
    c.title = "comments";
    c.Start();
    return c;
}

// Formats times from kRgtDay on; seconds are dropped. The subtraction is unsigned, so an earlier
// time wraps to a large hour count instead of going negative.
std::string rgt_clock(uint32_t t)
{
    const uint32_t s = t - kRgtDay;
    // Large enough for a wrapped time too: the highest hour count is 1193046, which with the
    // colon, two digits of minutes and the closing zero takes 11 bytes.
    char b[16];
    std::snprintf(b, sizeof b, "%02u:%02u", s / 3600, s / 60 % 60);
    return b;
}

// Records what a build reports through its host and can stop it at a chosen progress call. The
// callbacks hold this object's address, so use it where it is declared: a copy's host would still
// count and record in the original.
struct rgt_run {
    std::vector<unsigned> boxes;
    int progress_calls = 0;
    // Zero-based number of the progress call that answers "stop": 0 stops at the first, 3 at the
    // fourth. The count starts at 0 and goes up, so -1 never matches.
    int cancel_at = -1;
    report_grid_host host;
    rgt_run()
    {
        host.progress = [this](int, unsigned) { return progress_calls++ == cancel_at; };
        host.box = [this](unsigned id, bool) { boxes.push_back(id); };
        host.format_time = rgt_clock;
    }
};

// The grid as text: one line per row, cells joined by "|", a moved cell marked " *".
std::vector<std::string> rgt_lines(const report_cells_t &cells, size_t columns, uint32_t rows)
{
    std::vector<std::string> out;
    for (uint32_t r = 0; r < rows; ++r) {
        std::string line;
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0) line += "|";
            // Cells lie row after row: with 3 columns, row 2 and column 2 is index 8.
            const size_t i = r * columns + c;
            // The vector need not be rows * columns long. A cell past its end and a null cell both
            // come out as nothing between the bars, so the expected lines cannot tell them apart.
            const ReportCell *cell = i < cells.size() ? cells[i] : nullptr;
            if (cell == nullptr) continue;
            line += cell->text;
            if (cell->moved) line += " *";
        }
        out.push_back(line);
    }
    return out;
}

// One build and its expected outcome. The numbers in opts stand, in order, for alignment on, the
// move in minutes, equal intervals, the interval in minutes, fill and average.
struct rgt_grid_case {
    const char *what;
    ReportAlignOptions opts;
    // Both ends belong to the range: a row at exactly "to" is expected.
    uint32_t from, to;
    std::vector<std::vector<std::pair<uint32_t, double>>> series;
    std::vector<std::string> lines;
    bool moved;
};

TEST(ReportGrid, RowsOfTheAlignmentModes)
{
    const double bad = std::numeric_limits<double>::quiet_NaN();
    // Worked values: with move 2 the 7.0 of 10:00 is carried to 10:01 and 10:02, but at 10:05 the
    // first series' last record is 3 minutes old and its cell stays blank. Averaging from 0 at
    // 10:00 to 6 at 11:00 adds 1 per 10 minutes, so 10:20 reads 2.0. In the fill without average,
    // 10:10 lies 10 minutes from both neighbours and takes the later, while 10:40 takes 3.0 from
    // 10:50, a record beyond the end of the range.
    const std::vector<rgt_grid_case> cases = {
        {"no records, merged", {}, rgt_at(10, 0), rgt_at(12, 0), {{}, {}}, {}, false},
        {"no records, equal hours from 10:05", {1, 0, 1, 60, 0, 0}, rgt_at(10, 5), rgt_at(12, 30), {{}},
         {"11:00|", "12:00|"}, false},
        {"no alignment: own instants only", {}, rgt_at(10, 0), rgt_at(11, 0),
         {{{rgt_at(10, 0), 1}, {rgt_at(10, 2), 2}}, {{rgt_at(10, 1), 5}}},
         {"10:00|1.0|", "10:01||5.0", "10:02|2.0|"}, false},
        {"merged, move 2", {1, 2, 0, 0, 0, 0}, rgt_at(10, 0), rgt_at(11, 0),
         {{{rgt_at(10, 0), 1}, {rgt_at(10, 1), 2}, {rgt_at(10, 2), 3}}, {{rgt_at(10, 0), 7}, {rgt_at(10, 5), 8}}},
         {"10:00|1.0|7.0", "10:01|2.0|7.0 *", "10:02|3.0|7.0 *", "10:05||8.0"}, true},
        {"equal 10, fill and average", {1, 2, 1, 10, 1, 1}, rgt_at(10, 0), rgt_at(11, 0),
         {{{rgt_at(10, 0), 0}, {rgt_at(11, 0), 6}}},
         {"10:00|0.0", "10:10|1.0 *", "10:20|2.0 *", "10:30|3.0 *", "10:40|4.0 *", "10:50|5.0 *", "11:00|6.0"}, true},
        {"fill without average: nearer record, a tie takes the later", {1, 0, 1, 10, 1, 0}, rgt_at(10, 0),
         rgt_at(10, 40), {{{rgt_at(10, 0), 1}, {rgt_at(10, 20), 2}, {rgt_at(10, 50), 3}}},
         {"10:00|1.0", "10:10|2.0 *", "10:20|2.0", "10:30|2.0 *", "10:40|3.0 *"}, true},
        {"a finished series with fill repeats its last value", {0, 0, 0, 0, 1, 0}, rgt_at(10, 0), rgt_at(11, 0),
         {{{rgt_at(10, 0), 1}}, {{rgt_at(10, 0), 4}, {rgt_at(10, 3), 5}, {rgt_at(10, 4), 6}}},
         {"10:00|1.0|4.0", "10:03|1.0 *|5.0", "10:04|1.0 *|6.0"}, true},
        {"an invalid value", {}, rgt_at(10, 0), rgt_at(11, 0), {{{rgt_at(10, 0), bad}, {rgt_at(10, 1), 2}}},
         {"10:00|-", "10:01|2.0"}, false},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.what);
        // Fresh cursors for each case, because a build uses them up and leaves the vector empty.
        std::vector<ReportSeriesCursor> cursors;
        for (const auto &s : tc.series) cursors.push_back(rgt_series(s));
        // A copy, since the build takes the options by reference and may change the move, while
        // the cases are const.
        ReportAlignOptions opts = tc.opts;
        report_cells_t cells;
        report_grid_result res;
        rgt_run run;
        ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, static_cast<int32_t>(tc.from),
                                      static_cast<int32_t>(tc.to), true, &run.host, &res),
                  0);
        // One column more than there are series: the first holds the row's time. The texts are
        // compared before FreeReportCells releases them.
        EXPECT_EQ(rgt_lines(cells, tc.series.size() + 1, res.rows), tc.lines);
        EXPECT_EQ(res.moved, tc.moved);
        EXPECT_TRUE(run.boxes.empty());
        FreeReportCells(cells);
    }
}

TEST(ReportGrid, OptionsAreNormalisedInPlace)
{
    struct row {
        ReportAlignOptions in;
        int32_t move;
    };
    const std::vector<row> rows = {
        {{0, 5, 1, 60, 0, 0}, 0},  // no alignment: no move
        {{1, 40, 1, 60, 0, 0}, 30}, // lowered to half the interval
        {{1, 40, 1, 59, 0, 0}, 30}, // (59 + 1) / 2
        {{1, 20, 1, 60, 0, 0}, 20},
        {{1, 40, 0, 60, 0, 0}, 40}, // merged: kept
    };
    for (const auto &r : rows) {
        std::vector<ReportSeriesCursor> cursors;
        report_cells_t cells;
        ReportAlignOptions opts = r.in;
        // No series, a range of a single instant, and neither host nor result: the build must cope
        // with null for both and still write the options back.
        ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, rgt_at(10, 0), rgt_at(10, 0), true, nullptr, nullptr), 0);
        EXPECT_EQ(opts.move, r.move);
        FreeReportCells(cells);
    }
}

TEST(ReportGrid, TextSeriesAndValueTimes)
{
    std::vector<ReportSeriesCursor> cursors;
    cursors.push_back(rgt_series({{rgt_at(10, 0), 1}, {rgt_at(10, 10), 2}}));
    cursors.push_back(rgt_texts({{rgt_at(10, 9), "pompa"}}));
    // The move only carries an earlier record forward. At 10:09 the value cell stays blank
    // although the 2 of 10:10 is one minute away, while at 10:10 the text of 10:09 is repeated.
    ReportAlignOptions opts{1, 2, 0, 0, 0, 0};
    report_cells_t cells;
    report_grid_result res;
    rgt_run run;
    ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, rgt_at(10, 0), rgt_at(11, 0), true, &run.host, &res), 0);
    EXPECT_EQ(rgt_lines(cells, 3, res.rows),
              (std::vector<std::string>{"10:00|1.0|", "10:09||pompa", "10:10|2.0|pompa *"}));
    EXPECT_TRUE(res.has_comments);
    // A moved text keeps the time of its own record.
    EXPECT_EQ(cells[2 * 3 + 2]->time, rgt_at(10, 9));
    FreeReportCells(cells);
}

TEST(ReportGrid, RowLimitCancelAndIntegrity)
{
    // The estimate is the sum of the record counts (merged) or the instants (equal).
    struct row {
        int32_t count;
        bool too_many;
    };
    // The limit itself is allowed: 2,000,000 rows pass and one more is refused. The build returns
    // 0 either way; the refusal shows in too_many and in a single message box.
    for (const row &r : {row{2000000, false}, row{2000001, true}}) {
        std::vector<ReportSeriesCursor> cursors(1);
        cursors[0].count = r.count; // no records read: the estimate alone
        ReportAlignOptions opts{};
        report_cells_t cells;
        report_grid_result res;
        rgt_run run;
        ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, rgt_at(0, 0), rgt_at(1, 0), true, &run.host, &res), 0);
        EXPECT_EQ(res.too_many, r.too_many);
        EXPECT_EQ(run.boxes, r.too_many ? std::vector<unsigned>{8} : std::vector<unsigned>{});
        FreeReportCells(cells);
    }
    {
        std::vector<ReportSeriesCursor> cursors;
        // An interval of one minute. 2,000,000 steps have 2,000,001 instants, as both ends count,
        // so the limit is passed without a single series.
        ReportAlignOptions opts{1, 0, 1, 1, 0, 0};
        report_cells_t cells;
        report_grid_result res;
        rgt_run run;
        // 2,000,001 minutes from the first instant on
        ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, 0, 2000000 * 60, true, &run.host, &res), 0);
        EXPECT_TRUE(res.too_many);
    }
    // Stops at the first, second and fourth progress call, so the cancel also comes after the
    // build is under way; the cells must be empty each time.
    for (int at : {0, 1, 3}) {
        SCOPED_TRACE(at);
        std::vector<ReportSeriesCursor> cursors;
        cursors.push_back(rgt_series({{rgt_at(10, 0), 1}, {rgt_at(10, 1), 2}, {rgt_at(10, 2), 3}}));
        ReportAlignOptions opts{};
        report_cells_t cells;
        rgt_run run;
        run.cancel_at = at;
        EXPECT_EQ(BuildReportGridRows(cursors, cells, opts, rgt_at(10, 0), rgt_at(11, 0), true, &run.host, nullptr),
                  REPORT_E_CANCELLED);
        EXPECT_TRUE(cells.empty());
    }
    {
        std::vector<ReportSeriesCursor> cursors;
        cursors.push_back(rgt_series({{rgt_at(10, 0), 1}}));
        ReportAlignOptions opts{};
        report_cells_t cells;
        report_grid_result res;
        rgt_run run;
        // The false says that the integrity check failed: the box is shown, yet the build goes on
        // and returns its row.
        ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, rgt_at(10, 0), rgt_at(11, 0), false, &run.host, &res), 0);
        EXPECT_EQ(res.rows, 1u); // the data are still shown
        EXPECT_EQ(run.boxes, std::vector<unsigned>{4688});
        FreeReportCells(cells);
    }
}

TEST(ReportGrid, VerticalListInTimeThenSeriesOrder)
{
    const double bad = std::numeric_limits<double>::quiet_NaN();
    std::vector<ReportSeriesCursor> cursors;
    cursors.push_back(rgt_series({{rgt_at(10, 0), 1}, {rgt_at(10, 5), 2}}));
    // Keeps its place in the cursor vector but gives no rows, so the series titled "b" stays at
    // index 2.
    cursors.push_back(ReportSeriesCursor{}); // a missing table
    cursors.back().title = "missing";
    cursors.push_back(rgt_series({{rgt_at(10, 0), 3}, {rgt_at(10, 2), bad}}));
    cursors[2].title = "b";
    report_cells_t cells;
    report_grid_result res;
    rgt_run run;
    // Takes neither options nor a range: each record becomes one row of time, title and value.
    // Both series have a record at 10:00, and "s" comes first as its index is lower.
    ASSERT_EQ(BuildVerticalListRows(cursors, cells, true, &run.host, &res), 0);
    EXPECT_EQ(rgt_lines(cells, 3, res.rows),
              (std::vector<std::string>{"10:00|s|1.0", "10:00|b|3.0", "10:02|b|-", "10:05|s|2.0"}));
    // Row 2, column 2: the "-" of 10:02.
    EXPECT_EQ(cells[2 * 3 + 2]->time, 0u); // an invalid value has no time
    EXPECT_FALSE(res.moved);
    FreeReportCells(cells);
}

TEST(ReportCells, SetGrowsByHalfAgainAndReplaces)
{
    report_cells_t cells;
    SetReportCell(cells, 9, "a", 1, 0);
    // Index 9, half of it rounded down (4) and one more make 14, so the next few cells need no new
    // growth.
    EXPECT_EQ(cells.size(), 14u);
    SetReportCell(cells, 9, "b", 2, 1);
    EXPECT_STREQ(cells[9]->text, "b");
    // Growing by hand gives exactly the size asked for, with null in the new places.
    GrowReportCells(cells, 20);
    EXPECT_EQ(cells.size(), 20u);
    EXPECT_EQ(cells[19], nullptr);
    FreeReportCells(cells);
    EXPECT_TRUE(cells.empty());
}

} // namespace

#include "logdata/log_data_read.h"
#include "logdata_test_files.h"
#include "vqx_test.h"

namespace {

// The cursors of a data file: a measurement table, a missing one and a text table, then the
// grid over them; a cancel during the reads leaves no cursors.
TEST(ReportTables, CursorsOfADataFile)
{
    using namespace logdata_test;
    vqx_test::temp_dir dir{"report-grid-"};
    const std::string file = (dir.path() / "report.fdb").string();
    ASSERT_TRUE(make_file(file, {{kT0, 215}, {kT0 + 600, kInvalid}, {kT0 + 1200, 230}}, {}, {{kT0 + 600, 0}}));
    vqxdb_t db{};
    ASSERT_TRUE(open_file(&db, file));
    {
        // The inner block ends the lock's life before the database is closed below.
        CLogDataLock lock(&db);
        ASSERT_NE(lock.Lock(), 0);
        // "temp" is asked for twice: the table type, 2 or 17, tells the measurements from the
        // texts of the same name.
        const std::vector<ReportSeries> series = {{"temp", 2, 0}, {"none", 2, 1}, {"temp", 17, 2}};
        std::vector<ReportSeriesCursor> cursors;
        bool integrity = false;
        rgt_run run;
        run.host.display_name = [](const std::string &name) { return "D:" + name; };
        ASSERT_EQ(ReadReportTables(nullptr, &db, series, kT0, kT0 + 3600, cursors, integrity, &run.host), 0);
        ASSERT_EQ(cursors.size(), 3u);
        EXPECT_TRUE(integrity);
        EXPECT_EQ(cursors[0].count, 3);
        EXPECT_EQ(cursors[0].unit, 1u); // a temperature
        // rfind from position 0 can only match at the start, so this tests the prefix; the unit
        // text after the bracket is left open.
        EXPECT_EQ(cursors[0].title.rfind("D:temp [", 0), 0u) << cursors[0].title;
        // A missing table is no error: its cursor stays, already finished, so the series keep
        // their order and the grid keeps a column for it.
        EXPECT_TRUE(cursors[1].finished);
        EXPECT_FALSE(cursors[1].table_found);
        EXPECT_EQ(cursors[2].count, 1);
        EXPECT_EQ(cursors[2].title, "D:temp"); // no unit text

        ReportAlignOptions opts{};
        report_cells_t cells;
        report_grid_result res;
        const int32_t from = kT0;
        // Replaces rgt_clock, which counts from kRgtDay, with the seconds since the start of the
        // range.
        run.host.format_time = [from](uint32_t t) { return std::to_string(static_cast<int32_t>(t) - from); };
        ASSERT_EQ(BuildReportGridRows(cursors, cells, opts, kT0, kT0 + 3600, integrity, &run.host, &res), 0);
        // The stored 215 is in tenths and reads 21.5. The invalid sample and the comment have the
        // same time and so share the row at 600.
        EXPECT_EQ(rgt_lines(cells, 4, res.rows),
                  (std::vector<std::string>{"0|21.5||", "600|-||komentarz", "1200|23.0||"}));
        EXPECT_TRUE(res.has_comments);
        EXPECT_TRUE(cursors.empty());
        FreeReportCells(cells);

        // The whole builds define the columns first.
        std::vector<std::string> columns;
        run.host.add_column = [&columns](unsigned id, const std::string &title, int width) {
            columns.push_back(std::to_string(id) + ":" + title + ":" + std::to_string(width));
        };
        // Reads the tables again from the file, as the build above emptied the cursors. The list
        // has a row per record, 3 samples and 1 comment; the grid below has 3 rows for the same
        // data.
        ASSERT_EQ(BuildVerticalList(nullptr, &db, cells, series, kT0, kT0 + 3600, &run.host, &res), 0);
        EXPECT_EQ(columns, (std::vector<std::string>{"5079::130", "4730::300", "4731::-2"}));
        EXPECT_EQ(res.rows, 4u);
        EXPECT_TRUE(res.has_comments);
        columns.clear();
        ASSERT_EQ(BuildReportGrid(nullptr, &db, cells, opts, series, kT0, kT0 + 3600, &run.host, &res), 0);
        ASSERT_EQ(columns.size(), 4u);
        EXPECT_EQ(columns[0], "5079::130");
        EXPECT_EQ(columns[2], "0::-1"); // a missing table: an empty, untitled column
        EXPECT_EQ(res.rows, 3u);
        FreeReportCells(cells);

        for (int at : {0, 2}) {
            // A new run for each pass, so that the progress count starts at 0 again.
            rgt_run cancel;
            cancel.cancel_at = at;
            std::vector<ReportSeriesCursor> none;
            EXPECT_EQ(ReadReportTables(nullptr, &db, series, kT0, kT0 + 3600, none, integrity, &cancel.host),
                      REPORT_E_CANCELLED);
            // Stopping at the third call must also drop what was read before it.
            EXPECT_TRUE(none.empty());
        }
    }
    EXPECT_EQ(vqxdb_close(&db), 0);
}

TEST(ReportTables, UnitOfEachQuantity)
{
    // Pairs of quantity and expected unit. Quantity 42 has no unit and gives 0.
    const std::vector<std::pair<int32_t, uint32_t>> rows = {{6, 1},   {7, 6},   {17, 5},  {18, 7}, {8, 24},
                                                            {48, 34}, {33, 18}, {34, 19}, {35, 17}, {42, 0}};
    for (const auto &[quantity, unit] : rows) EXPECT_EQ(ReportUnitForQuantity(quantity).unit, unit) << quantity;
    EXPECT_STREQ(ReportUnitForQuantity(42).option, "");
}

} // namespace
