// A document's tables over a data file made by the database layer: the catalogue, the spans
// and counts, and the series picker and time-range dialog reading it.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/sys/error.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_time_range_dialog.h"
#include "logdata/log_vars_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

constexpr int32_t dbt_start = 1767225600; // 2026-01-01 00:00 UTC

// Fixture that writes a fresh data file for each test: ten "s/temp" samples from dbt_start, five
// "s/cisn" samples that begin an hour earlier, and two "s/komentarz" texts two hours apart. The
// spans, counts and dialog ranges expected below are worked out from these numbers, so a change
// here must be carried into them.
class LogDbTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's directory;
        // tests within one process share the name, so TearDown has to empty it between them.
        dir_ = std::filesystem::temp_directory_path() / ("logdbt-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "dane.fdb").string();
        vqxdb_init(&db_);
        ASSERT_EQ(vqxdb_open(&db_, ("fdb:" + path_).c_str(), 0, nullptr, 0), 0);
        // Set only once the open has passed: a failed ASSERT leaves SetUp early, yet gtest still
        // runs TearDown, which must then not close the handle.
        open_ = true;
        Measurements("s/temp", dbt_start, 10);
        Measurements("s/cisn", dbt_start - 3600, 5);
        vqxdb_table_t *text = nullptr;
        ASSERT_EQ(vqxdb_table_open(&db_, &text, VQXDB_TYPE_TEXT, "s/komentarz", ""), 0);
        for (int i = 0; i < 2; ++i) {
            // A text record is 259 bytes: the time in the first four, the text from offset 4. The
            // zeroed array supplies the terminator, as only the five letters of "uwaga" are
            // copied.
            uint8_t r[259] = {};
            const int32_t at = dbt_start + 7200 * i;
            std::memcpy(r, &at, 4);
            std::memcpy(r + 4, "uwaga", 5);
            ASSERT_EQ(vqxdb_table_append(&db_, text, r), 0);
        }
    }
    void TearDown() override
    {
        // The handle is closed before its directory goes. The error_code overload keeps a failed
        // removal from throwing out of TearDown.
        if (open_) vqxdb_close(&db_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Appends count samples one minute apart, so the last lies at from + 60 * (count - 1): ten
    // from dbt_start end at dbt_start + 540, five from dbt_start - 3600 end at dbt_start - 3360.
    // An ASSERT in here leaves only this helper, and SetUp carries on after it.
    void Measurements(const char *name, int32_t from, int count)
    {
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(&db_, &t, VQXDB_TYPE_DATA, name, "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7"), 0);
        for (int i = 0; i < count; ++i) {
            // Nine bytes: the time at offset 0, the 16-bit value at offset 4, and the last three
            // left zero. memcpy avoids unaligned writes into the byte array.
            uint8_t r[9] = {};
            const int32_t at = from + 60 * i;
            const int16_t v = static_cast<int16_t>(i);
            std::memcpy(r, &at, 4);
            std::memcpy(r + 4, &v, 2);
            ASSERT_EQ(vqxdb_table_append(&db_, t, r), 0);
        }
    }

    std::filesystem::path dir_;
    std::string path_;
    vqxdb_t db_;
    bool open_ = false;
};

} // namespace

TEST_F(LogDbTables, CatalogueAndSpansOfTheFile)
{
    CLogDataTablesOfDb tables(&db_);
    ASSERT_TRUE(tables.Lock());
    std::vector<log_table_item_t> items;
    ASSERT_EQ(tables.Tables(&items), 0);
    std::vector<std::pair<std::string, int32_t>> seen;
    for (const auto &t : items) seen.emplace_back(t.name, t.type);
    // (the file holds tables of its own beside these)
    for (const auto &want : std::vector<std::pair<std::string, int32_t>>{{"s/temp", 2}, {"s/cisn", 2}, {"s/komentarz", 17}})
        EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << want.first;
    struct span_case {
        int32_t type;
        const char *name; // null: the type
        int rc;
        log_table_span_t span;
    };
    // The span of a type joins its tables: type 2 starts with "s/cisn", ends with "s/temp" and
    // counts 10 + 5 = 15. "s/temp" asked for as type 17 is not found, since a table is looked up
    // by type and name together.
    const span_case cases[] = {
        {2, "s/temp", 0, {dbt_start, dbt_start + 540, 10}},
        {2, "s/cisn", 0, {dbt_start - 3600, dbt_start - 3360, 5}},
        {17, "s/komentarz", 0, {dbt_start, dbt_start + 7200, 2}},
        {2, nullptr, 0, {dbt_start - 3600, dbt_start + 540, 15}},
        {17, "s/temp", SYS_ERROR_NOT_FOUND, {}},
        {26, nullptr, SYS_ERROR_NOT_FOUND, {}},
    };
    for (const span_case &c : cases) {
        log_table_span_t span;
        const int rc = c.name != nullptr ? tables.TableSpan(c.type, c.name, &span) : tables.TypeSpan(c.type, &span);
        EXPECT_EQ(rc, c.rc) << c.type << " " << (c.name ? c.name : "");
        // After an error only the code is checked, not what the span holds.
        if (rc != 0) continue;
        EXPECT_EQ(span.first, c.span.first) << c.type << " " << (c.name ? c.name : "");
        EXPECT_EQ(span.last, c.span.last);
        EXPECT_EQ(span.count, c.span.count);
    }
    tables.Unlock();
}

TEST_F(LogDbTables, DialogsReadTheFile)
{
    CLogDataTablesOfDb tables(&db_);
    std::vector<int> errors;
    tables.show_error = [&](int code) { errors.push_back(code); };
    // Refusing "s/cisn" must keep it out of the picker's list, although the file has it.
    tables.can_read = [](const std::string &name) { return name != "s/cisn"; };

    // The picker offers the readable history and text tables.
    std::vector<SeriesChoice> selection;
    CDialogLogDataVars vars;
    vars.m_tables = &tables;
    vars.m_selection = &selection;
    QStringList offered;
    vqxw::dialog_script::run pick;
    // The steps run in this order inside DoModal: read the list and select its first row, add it,
    // then confirm. Only the size of the selection is checked later, so the test does not depend
    // on which table comes first.
    pick.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogLogDataVars::IDC_AVAILABLE);
            for (int i = 0; i < list->topLevelItemCount(); ++i) offered << list->topLevelItem(i)->text(0);
            list->topLevelItem(0)->setSelected(true);
        })
        .press(CDialogLogDataVars::IDC_ADD)
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{pick};
        ASSERT_EQ(vars.DoModal(), vqxw::IDOK);
    }
    // Sorted so that the order of the rows in the tree does not matter.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"s/komentarz", "s/temp"}));
    ASSERT_EQ(selection.size(), 1u);

    // The time range of one table, of its type, and of a type the file does not have.
    struct range_case {
        int32_t type;
        const char *table;
        int result;
        int64_t earliest, latest;
    };
    // The row with an empty table name takes the whole type, and its start at dbt_start - 3600
    // comes from "s/cisn": can_read does not narrow the span of a type. Type 26 has no table, so
    // the dialog ends with IDCANCEL although the script would press OK.
    const range_case cases[] = {
        {2, "s/temp", vqxw::IDOK, dbt_start, dbt_start + 540},
        {2, "", vqxw::IDOK, dbt_start - 3600, dbt_start + 540},
        {26, "", vqxw::IDCANCEL, 0, 0},
    };
    for (const range_case &c : cases) {
        CDialogLogDataTimeRange range;
        range.m_tables = &tables;
        range.m_type = c.type;
        range.m_table = c.table;
        // Preset 0 takes the full span of the data, which lets the result be compared with the
        // file's own times.
        range.m_preset = 0;
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(range.DoModal(), c.result) << c.type << c.table;
        if (c.result != vqxw::IDOK) continue;
        EXPECT_EQ(range.m_start, c.earliest);
        EXPECT_EQ(range.m_end, c.latest);
    }
    // One error in all: the missing type 26 reports its code once, and the picker and the two good
    // ranges report nothing.
    EXPECT_EQ(errors, std::vector<int>{SYS_ERROR_NOT_FOUND});
}

TEST_F(LogDbTables, RequestListsFillTheCacheByTheDocumentsFillerOrOncePerType)
{
    CLogDataTablesOfDb tables(&db_);
    std::vector<std::string> calls;
    // Writes each call down as one line, for example "2 100-200: s/temp s/cisn", and fails for
    // type 99 alone.
    tables.fill_cache = [&](int32_t type, const std::vector<std::string> &names, int64_t from, int64_t to, QWidget *) {
        std::string line = std::to_string(type) + " " + std::to_string(from) + "-" + std::to_string(to) + ":";
        for (const std::string &n : names) line += " " + n;
        calls.push_back(line);
        return type != 99;
    };
    // The two requests of type 2 stand on either side of type 17, so grouping only neighbours
    // would give three calls instead of two.
    const std::vector<log_cache_request_t> requests = {
        {2, "s/temp", 100, 200}, {17, "s/komentarz", 100, 200}, {2, "s/cisn", 100, 200}};
    // Without the document's list filler: one fill per type, in the order the types first come.
    EXPECT_TRUE(tables.FillCacheRequests(requests, nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"2 100-200: s/temp s/cisn", "17 100-200: s/komentarz"}));
    // A failed fill ends the run.
    calls.clear();
    // Type 99 is recorded and then fails; a second line in calls would mean that type 2 was still
    // tried.
    EXPECT_FALSE(tables.FillCacheRequests({{99, "x", 1, 2}, {2, "s/temp", 1, 2}}, nullptr));
    EXPECT_EQ(calls.size(), 1u);
    // With it: the whole list in one call.
    calls.clear();
    size_t listed = 0;
    // fill_cache stays set, so the empty calls below show that the list filler takes precedence
    // over it.
    tables.fill_requests = [&](const std::vector<log_cache_request_t> &r, QWidget *) {
        listed = r.size();
        return true;
    };
    EXPECT_TRUE(tables.FillCacheRequests(requests, nullptr));
    EXPECT_EQ(listed, 3u);
    EXPECT_TRUE(calls.empty());
}
