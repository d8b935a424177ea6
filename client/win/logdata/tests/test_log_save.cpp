// Saving, appending and the SWAT export of a document's data into files the test reads from
// outside the process: the data files' records counted by isql-fb, the replacement of an old
// file only by a complete copy (a failed copy, a killed process), the append to a protected
// file, the question after a failed cache fill, the five weather files against a computation
// of their own in Python over the rows isql-fb reads, and the dialogs' rules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "controls/folder_dialog.h"
#include "controls/format.h"
#include "crash.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "isql.h"
#include "local_time.h"
#include "logdata/log_data_read.h"
#include "logdata/log_document.h"
#include "logdata/log_export_dialog.h"
#include "logdata/log_save.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata_test_files.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using namespace logdata_test;

namespace {

constexpr int logsave_samples = 400;
constexpr int32_t logsave_step = 600;
// The kill trials' child: it saves the source of its argument over the target.
constexpr int logsave_child_timeout_ms = 120000;

// The records of a table of that type and name in [from, to], as isql-fb counts them in the
// file; -1 when the file has no such table.
long logsave_count(const std::string &file, int type, const char *name, int32_t from, int32_t to,
                   const std::string &work)
{
    fs::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    const std::string ids = vqx_test::isql(file,
                                           "SELECT 'ID=' || id || '|' FROM tables WHERE type = " +
                                               std::to_string(type) + " AND name = '" + name + "';",
                                           work, password);
    std::smatch m;
    if (!std::regex_search(ids, m, std::regex("ID=([0-9]+)\\|"))) return -1;
    const std::string out = vqx_test::isql(
        file,
        "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() +
            " WHERE DATEDIFF(SECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO t) BETWEEN " +
            std::to_string(from) + " AND " + std::to_string(to) + ";",
        work, password);
    std::smatch n;
    if (!std::regex_search(out, n, std::regex("N=([0-9]+)\\|"))) return -1;
    return std::stol(n[1].str());
}

// The rows {t, stored value} of a history table as isql-fb reads them, one "t,v" line each.
std::string logsave_rows(const std::string &file, const char *name, const std::string &work)
{
    fs::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    const std::string ids = vqx_test::isql(
        file, std::string("SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '") + name + "';",
        work, password);
    std::smatch m;
    if (!std::regex_search(ids, m, std::regex("ID=([0-9]+)\\|"))) return std::string();
    const std::string out = vqx_test::isql(
        file,
        "SELECT 'R=' || DATEDIFF(SECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO t) || ',' || v || '|' FROM table" +
            m[1].str() + " ORDER BY t;",
        work, password);
    std::string rows;
    const std::regex row("R=(-?[0-9]+),(-?[0-9]+)\\|");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator(); ++it)
        rows += (*it)[1].str() + "," + (*it)[2].str() + "\n";
    return rows;
}

std::vector<std::vector<uint8_t>> logsave_history(int32_t t0, int count, int32_t step, int seed)
{
    std::vector<std::vector<uint8_t>> r;
    for (int i = 0; i < count; ++i)
        r.push_back(history_record(t0 + i * step, static_cast<int16_t>((i * 37 + seed * 11) % 400 - 50)));
    return r;
}

// A source file with two history tables and a text table, and the tables of an old target.
bool logsave_make_source(const std::string &file, int samples = logsave_samples)
{
    vqxdb_t db;
    if (!open_file(&db, file)) return false;
    bool ok = append(&db, VQXDB_TYPE_DATA, "Piec/T", kTempInfo, logsave_history(kT0, samples, logsave_step, 1));
    ok = ok && append(&db, VQXDB_TYPE_DATA, "Piec/RH", kTempInfo, logsave_history(kT0, samples, logsave_step, 2));
    ok = ok && append(&db, VQXDB_TYPE_TEXT, "Piec/T", nullptr, {text_record(kT0 + 60, "komentarz")});
    return vqxdb_close(&db) == 0 && ok;
}

bool logsave_make_old(const std::string &file, int records)
{
    vqxdb_t db;
    if (!open_file(&db, file)) return false;
    const bool ok = append(&db, VQXDB_TYPE_DATA, "Stary/T", kTempInfo, logsave_history(kT0 - 86400, records, 60, 3));
    return vqxdb_close(&db) == 0 && ok;
}

std::vector<std::string> logsave_parts(const fs::path &folder)
{
    std::vector<std::string> parts;
    for (const auto &e : fs::directory_iterator(folder))
        if (e.path().extension() == ".part") parts.push_back(e.path().filename().string());
    return parts;
}

class LogSave : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"logsave-"};
    std::string source = (dir.path() / "zrodlo.fdb").string();
    std::string work = (dir.path() / "isql").string();

    void SetUp() override { ASSERT_TRUE(logsave_make_source(source)); }
    void TearDown() override
    {
        LogDataSetHost({});
        LogDataSetFileOpener(nullptr);
        logdata_password_dialog.clear();
    }
};

} // namespace

// A range of every table into a new file and over an old one: the new file holds exactly the
// range's records (isql-fb), the old file's tables are gone, no temporary file stays beside.
TEST_F(LogSave, SavesTheRangeIntoANewFileOrInPlaceOfAnOldOne)
{
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(source)));
    doc.SetModified(true);
    const int32_t from = kT0 + 100 * logsave_step, to = kT0 + 250 * logsave_step - 1;
    struct {
        const char *name;
        bool old;
    } const cases[] = {{"nowy.fdb", false}, {"stary.fdb", true}};
    for (const auto &c : cases) {
        const std::string target = (dir.path() / c.name).string();
        if (c.old) {
            ASSERT_TRUE(logsave_make_old(target, 50));
        }
        ASSERT_EQ(doc.SaveToFile(QString::fromStdString(target), from, to, false, nullptr), 0) << c.name;
        EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Piec/T", 0, INT_MAX, work), 150) << c.name;
        EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Piec/RH", from, to, work), 150) << c.name;
        // The text lies before the range.
        EXPECT_LE(logsave_count(target, VQXDB_TYPE_TEXT, "Piec/T", 0, INT_MAX, work), 0) << c.name;
        EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Stary/T", 0, INT_MAX, work), -1) << c.name;
    }
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(logsave_parts(dir.path()).empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

// A copy that fails (here cancelled at its second table) leaves the old file as it was and
// removes its own; the box says why.
TEST_F(LogSave, AFailedCopyKeepsTheOldFile)
{
    const std::string target = (dir.path() / "stary.fdb").string();
    ASSERT_TRUE(logsave_make_old(target, 50));
    int calls = 0;
    logdata_host_t host;
    host.run_progress = [&](CSite *, QWidget *, unsigned status, const log_progress_body_t &body) {
        EXPECT_EQ(status, vqxw::IDS_LOGDATA_COPYING);
        return body([&](int) { return ++calls >= 2 ? VQXDB_E_CANCELLED : 0; });
    };
    LogDataSetHost(std::move(host));
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(source)));
    EXPECT_EQ(doc.SaveToFile(QString::fromStdString(target), 0, INT_MAX, false, nullptr), VQXDB_E_CANCELLED);
    EXPECT_GE(calls, 2);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_CANCELLED));
    EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Stary/T", 0, INT_MAX, work), 50);
    EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Piec/T", 0, INT_MAX, work), -1);
    EXPECT_TRUE(logsave_parts(dir.path()).empty());
}

// The writer of the kill trials: saves the source over the target ("source|target").
TEST(LogSaveKillChild, DISABLED_Saves)
{
    if (!vqx_test::crash::in_child()) GTEST_SKIP();
    const std::string arg = vqx_test::crash::child_arg();
    const size_t bar = arg.find('|');
    ASSERT_NE(bar, std::string::npos);
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(arg.substr(0, bar))));
    vqx_test::crash::ready();
    ASSERT_EQ(doc.SaveToFile(QString::fromStdString(arg.substr(bar + 1)), 0, INT_MAX, false, nullptr), 0);
    vqx_test::crash::done();
}

// A process saving over a file killed at random moments: the target always opens and is
// either the old file or the complete new one.
TEST(LogSaveKill, AKilledSaveLeavesTheOldOrTheCompleteNewFile)
{
    vqx_test::temp_dir dir("logsavekill-");
    const std::string source = (dir.path() / "zrodlo.fdb").string();
    const std::string target = (dir.path() / "cel.fdb").string();
    const std::string log = (dir.path() / "child.log").string();
    const std::string work = (dir.path() / "isql").string();
    ASSERT_TRUE(logsave_make_source(source, 3000));
    ASSERT_TRUE(logsave_make_old(target, 40));
    // A save to its end measures how long the copy takes: the kills fall within it.
    const std::string first = (dir.path() / "pomiar.fdb").string();
    vqx_test::crash::trial cal = vqx_test::crash::run("LogSaveKillChild.DISABLED_Saves", source + "|" + first,
                                                      UINT64_MAX, logsave_child_timeout_ms, log);
    ASSERT_TRUE(cal.finished) << cal.log;
    ASSERT_EQ(logsave_count(first, VQXDB_TYPE_DATA, "Piec/T", 0, INT_MAX, work), 3000);

    vqx_test::crash::plan plan = vqx_test::crash::make_plan(20);
    unsigned killed = 0, old_left = 0, new_left = 0;
    for (unsigned k = 0; k < plan.kills; ++k) {
        const std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        vqx_test::crash::trial t = vqx_test::crash::run("LogSaveKillChild.DISABLED_Saves", source + "|" + target,
                                                        plan.delay_us(cal.work_us),
                                                        logsave_child_timeout_ms, log);
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed;
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, target)) << where;
        vqxdb_table_t *old_table = vqxdb_table_find(&db, VQXDB_TYPE_DATA, "Stary/T");
        vqxdb_table_t *new_table = vqxdb_table_find(&db, VQXDB_TYPE_DATA, "Piec/RH");
        uint32_t old_count = 0, new_count = 0;
        if (old_table != nullptr) vqxdb_table_count_range(&db, old_table, 0, INT_MAX, &old_count);
        if (new_table != nullptr) vqxdb_table_count_range(&db, new_table, 0, INT_MAX, &new_count);
        vqxdb_close(&db);
        const bool is_old = old_count == 40 && new_table == nullptr;
        const bool is_new = old_table == nullptr && new_count == 3000;
        ASSERT_TRUE(is_old || is_new) << where << "old " << old_count << ", new " << new_count;
        old_left += is_old;
        new_left += is_new;
        // The next trial starts from the old file again.
        if (is_new) {
            fs::remove(target);
            ASSERT_TRUE(logsave_make_old(target, 40));
        }
    }
    EXPECT_GT(killed, 0u);
    printf("%s: %u kills, old file left %u times, new file %u times\n", plan.describe().c_str(), killed,
           old_left, new_left);
    // The next save removes what the killed ones left beside the target.
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(source)));
    ASSERT_EQ(doc.SaveToFile(QString::fromStdString(target), 0, INT_MAX, false, nullptr), 0);
    EXPECT_TRUE(logsave_parts(dir.path()).empty());
}

// The append adds the range to what the file holds; a protected file asks its password once,
// and a wrong one is box 2017 with nothing written.
TEST_F(LogSave, AppendAddsTheRangeAndAsksAProtectedFilesPasswordOnce)
{
    const std::string target = (dir.path() / "cel.fdb").string();
    const std::string location = "fdb:" + target;
    struct {
        bool is_protected;
        const char *typed;
        int result;
        long added;
    } const cases[] = {
        {false, nullptr, 0, 150},
        {true, "zle", 86, 0},
        {true, "tajne", 0, 150},
    };
    for (const auto &c : cases) {
        fs::remove(target);
        ASSERT_TRUE(logsave_make_old(target, 30));
        int asked = 0;
        LogDataSetFileOpener([&](vqxdb_t *db, const char *where, const vqxdb_open_options_t *options,
                                 uint32_t flags, const char *password) {
            if (c.is_protected && location == where &&
                (password == nullptr || std::string(password) != "tajne"))
                return 86;
            return vqxdb_open(db, where, 0, options, flags);
        });
        logdata_password_dialog.set([&](QWidget *, const QString &path, std::string *password) {
            ++asked;
            EXPECT_EQ(path.toStdString(), target);
            *password = c.typed;
            return true;
        });
        vqxw::message_box_script boxes;
        CDocLogDataFDB doc;
        ASSERT_TRUE(doc.on_open_document(QString::fromStdString(source)));
        EXPECT_EQ(doc.SaveToFile(QString::fromStdString(target), kT0, kT0 + 150 * logsave_step - 1, true, nullptr),
                  c.result);
        EXPECT_EQ(asked, c.is_protected ? 1 : 0);
        ASSERT_EQ(boxes.boxes().size(), c.result != 0 ? 1u : 0u);
        if (c.result != 0) {
            EXPECT_EQ(boxes.boxes()[0].text,
                      vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_WRONG_PASSWORD), QString::fromStdString(target)));
        }
        EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Stary/T", 0, INT_MAX, work), 30);
        EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Piec/T", 0, INT_MAX, work), c.added ? c.added : -1);
    }
}

// "Dopisz" through its dialogs: the range dialog, the file dialog titled "Dopisz do pliku"
// that does not ask about an existing file, and a missing file made by the append.
TEST_F(LogSave, AppendCommandAsksTheRangeAndTheFile)
{
    const std::string target = (dir.path() / "nowy.fdb").string();
    QString title;
    bool overwrite = true;
    LogDataSetFileChooser([&](QWidget *, const QString &t, bool o) {
        title = t;
        overwrite = o;
        return QString::fromStdString(target);
    });
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(source)));
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([](vqxw::dialog &d) {
                                       auto &range = static_cast<CDialogLogDataExport &>(d);
                                       EXPECT_EQ(range.m_preset, 0) << "old data of a short span";
                                       EXPECT_EQ(range.m_from, kT0);
                                   })
                                   .press(vqxw::IDOK)};
    doc.OnAppendToFile(nullptr);
    LogDataSetFileChooser(nullptr);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataExport::IDD);
    EXPECT_EQ(title, vqxw::load_string(vqxw::IDS_LOGDATA_APPEND_TITLE));
    EXPECT_FALSE(overwrite);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Piec/T", 0, INT_MAX, work), logsave_samples);
}

// A cache whose fill failed: the save asks first (No by default) and writes nothing after No.
TEST_F(LogSave, AFailedCacheFillAsksWhetherToSaveWhatTheCacheHolds)
{
    vqxdb_t cache;
    ASSERT_TRUE(open_file(&cache, source));
    std::vector<log_cache_request_t> asked;
    logdata_host_t host;
    CSite *site = reinterpret_cast<CSite *>(static_cast<intptr_t>(5));
    host.find_site = [site](const QString &path) { return path.startsWith(QStringLiteral("5:")) ? site : nullptr; };
    host.site_cache = [&](CSite *) { return &cache; };
    host.update_cache = [&](CSite *, const std::vector<log_cache_request_t> &r, bool, bool check_size, QWidget *,
                            bool) {
        asked = r;
        EXPECT_TRUE(check_size);
        return 0;
    };
    LogDataSetHost(std::move(host));
    CDocLogDataCache doc;
    ASSERT_TRUE(doc.on_open_document(QStringLiteral("5:")));
    for (const int answer : {vqxw::IDNO, vqxw::IDYES}) {
        const std::string target = (dir.path() / (answer == vqxw::IDYES ? "tak.fdb" : "nie.fdb")).string();
        vqxw::message_box_script boxes{answer};
        EXPECT_EQ(doc.SaveToFile(QString::fromStdString(target), kT0, kT0 + 9 * logsave_step, false, nullptr),
                  answer == vqxw::IDYES ? 0 : -1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_CACHE_FILL_FAILED));
        EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_DEFBUTTON2, 0u);
        EXPECT_EQ(fs::exists(target), answer == vqxw::IDYES);
        if (answer == vqxw::IDYES) {
            EXPECT_EQ(logsave_count(target, VQXDB_TYPE_DATA, "Piec/T", 0, INT_MAX, work), 10);
        }
        // Every table of the range is asked for.
        std::string names;
        for (const auto &r : asked) names += std::to_string(r.type) + ":" + r.name + " ";
        ASSERT_EQ(asked.size(), 3u) << names;
        EXPECT_EQ(asked[0].from, kT0);
    }
    EXPECT_TRUE(logsave_parts(dir.path()).empty());
    vqxdb_close(&cache);
}

// ---- SWAT ----

namespace {

// The quantities of the five kinds, one table each; every 9th reading is the invalid marker.
struct logsave_swat_table {
    const char *name;
    const char *info;
};
const logsave_swat_table logsave_swat_tables[] = {
    {"Stacja/T", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7"},
    {"Stacja/RH", "x3.1|%|888.8|5|4|0000|03e8|7fff|7fff|7"},
    {"Stacja/V", "x3.1|m/s|888.8|8|4|0000|03e8|7fff|7fff|7"},
    {"Stacja/S", "x3.1|W/m2|888.8|19|4|0000|2710|7fff|7fff|7"},
    {"Stacja/P", "x3.1|mm|888.8|4|3|0000|03e8|7fff|7fff|7"},
    // Not offered: a pressure.
    {"Stacja/Ps", "x4.1|hPa|8888.8|3|4|0000|2710|7fff|7fff|7"},
};

// The weather of 2024-03-30 12:00 to 2024-04-01 12:00 local time (the change to summer time on
// 31 March), a reading every 47 minutes.
bool logsave_make_weather(const std::string &file, size_t tables)
{
    vqxdb_t db;
    if (!open_file(&db, file)) return false;
    const int32_t t0 = static_cast<int32_t>(vqx_test::local_time(2024, 3, 30, 12, 0));
    bool ok = true;
    for (size_t k = 0; k < tables; ++k) {
        std::vector<std::vector<uint8_t>> r;
        for (int i = 0; t0 + i * 2820 < t0 + 48 * 3600; ++i) {
            const int16_t v = i % 9 == 4 ? kInvalid : static_cast<int16_t>((i * 53 + static_cast<int>(k) * 17) % 300 - 40);
            r.push_back(history_record(t0 + i * 2820, v));
        }
        ok = ok && append(&db, VQXDB_TYPE_DATA, logsave_swat_tables[k].name, logsave_swat_tables[k].info, r);
    }
    return vqxdb_close(&db) == 0 && ok;
}

// The Python side: the day lines of the rows (t,v) of a kind, by the same rules written
// independently with zoneinfo (invalid 32767 left out, one decimal, a day's first reading
// weighted from its local midnight, the export's first reading not weighted).
const char *const logsave_python = R"PY(
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo
zone = ZoneInfo("Europe/Warsaw")
kind = int(sys.argv[1])
words = {1: "Temperature", 2: "Humidity", 3: "Wind", 4: "Solar radiation", 5: "Precipitation"}
files = {1: "swat.tmp", 2: "swat.hmd", 3: "swat.wnd", 4: "swat.slr", 5: "swat.pcp"}
out = "%s Input File %s created by TOVRAN vqx\r\nLati    0\r\nLong    0\r\nElev    0\r\n" % (words[kind], files[kind])
days = []
prev = None
for line in open(sys.argv[2]):
    t, v = (int(x) for x in line.split(","))
    if v == 32767:
        continue
    value = v / 10.0
    local = datetime.fromtimestamp(t, timezone.utc).astimezone(zone)
    key = (local.year, local.timetuple().tm_yday)
    if not days or days[-1]["key"] != key:
        midnight = int(datetime(local.year, local.month, local.day, tzinfo=zone).timestamp())
        since = t - midnight
        days.append({"key": key, "min": value, "max": value, "sum": 0.0, "n": 0, "int": 0.0})
    else:
        since = t - prev
    d = days[-1]
    d["sum"] += value; d["n"] += 1
    d["min"] = min(d["min"], value); d["max"] = max(d["max"], value)
    if prev is not None:
        d["int"] += value * since
    prev = t
for d in days:
    y, j = d["key"]
    if kind == 1: out += "%04u%03u%05.1f%05.1f\r\n" % (y, j, d["max"], d["min"])
    elif kind in (2, 3): out += "%04u%03u%08.3f\r\n" % (y, j, d["sum"] / d["n"])
    elif kind == 4: out += "%04u%03u%08.3f\r\n" % (y, j, d["int"] / 1000000.0)
    else: out += "%04u%03u%05.1f\r\n" % (y, j, d["sum"])
sys.stdout.write(out)
)PY";

// The SWAT dialog answered with OK (the question before it with `answer` when a kind is
// missing), the folder dialog with the folder.
void logsave_run_swat(CDocLogData &doc, const fs::path &folder, std::vector<int> answers,
                      vqxw::message_box_script *boxes, int *combo_counts)
{
    for (int a : answers) boxes->push(a);
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                auto &swat = static_cast<CDialogLogDataExportSWAT &>(d);
                for (int k = 1; k <= 5; ++k) combo_counts[k - 1] = swat.Combo(k)->count();
            })
            .press(vqxw::IDOK)
            .press(vqxw::IDOK),
        vqxw::dialog_script::run().fill(QString::fromLatin1(CPathDialog::kPathEdit), QString::fromStdString(folder.string())).press(vqxw::IDOK),
    };
    doc.OnExportSwat(nullptr);
}

} // namespace

// The five files of a daylight-saving weekend with invalid readings, against Python.
TEST_F(LogSave, SwatFilesMatchAnIndependentComputation)
{
    vqx_test::scoped_tz tz("Europe/Warsaw");
    const std::string weather = (dir.path() / "pogoda.fdb").string();
    ASSERT_TRUE(logsave_make_weather(weather, std::size(logsave_swat_tables)));
    const fs::path out = dir.path() / "swat";
    fs::create_directories(out);
    // The rows as isql-fb reads them, before the document holds the file.
    std::string rows[5];
    for (int kind = 1; kind <= 5; ++kind) rows[kind - 1] = logsave_rows(weather, logsave_swat_tables[kind - 1].name, work);
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(weather)));
    vqxw::message_box_script boxes;
    int counts[5] = {};
    logsave_run_swat(doc, out, {}, &boxes, counts);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    // Each combo offers only its kind's table; the pressure is in none.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(counts[k], 1) << k;
    const std::string script = (dir.path() / "swat.py").string();
    std::ofstream(script) << logsave_python;
    // The tables are in the kinds' order: T, RH, V, S, P.
    for (int kind = 1; kind <= 5; ++kind) {
        const char *name = logsave_swat_tables[kind - 1].name;
        const std::string rows_file = (dir.path() / ("rows" + std::to_string(kind))).string();
        ASSERT_FALSE(rows[kind - 1].empty()) << name;
        std::ofstream(rows_file) << rows[kind - 1];
        const std::string expected = vqx_test::command_output("/usr/bin/python3 '" + script + "' " +
                                                              std::to_string(kind) + " '" + rows_file + "'");
        const std::string written = vqx_test::read_file(out / SwatFileName(kind));
        EXPECT_EQ(written, expected) << SwatFileName(kind);
        // Three local days, the middle one 23 hours long.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4 + 3) << SwatFileName(kind);
    }
}

// Only a temperature in the file: the question, No keeps the dialog, Yes writes "swat.tmp"
// alone.
TEST_F(LogSave, OnlyATemperatureChosenWritesSwatTmpAlone)
{
    vqx_test::scoped_tz tz("Europe/Warsaw");
    const std::string weather = (dir.path() / "pogoda.fdb").string();
    ASSERT_TRUE(logsave_make_weather(weather, 1));
    const fs::path out = dir.path() / "swat";
    fs::create_directories(out);
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(weather)));
    vqxw::message_box_script boxes;
    int counts[5] = {};
    logsave_run_swat(doc, out, {vqxw::IDNO, vqxw::IDYES}, &boxes, counts);
    for (const auto &b : boxes.boxes()) EXPECT_EQ(b.text, vqxw::load_string(vqxw::IDS_LOGDATA_SWAT_NOT_ALL));
    EXPECT_EQ(boxes.boxes().size(), 2u);
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(out)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"swat.tmp"});
}

// A file that cannot be opened (a folder of its name is there) or written (it leads to a full
// device) is reported, and nothing of a partial file stays.
TEST_F(LogSave, SwatWriteFailuresAreReportedAndLeaveNoFile)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string weather = (dir.path() / "pogoda.fdb").string();
    ASSERT_TRUE(logsave_make_weather(weather, 1));
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(weather)));
    vqxdb_table_t *table = vqxdb_table_find(doc.GetDatabase(), VQXDB_TYPE_DATA, "Stacja/T");
    ASSERT_NE(table, nullptr);
    struct {
        const char *folder;
        bool full;
        unsigned message;
    } const cases[] = {
        {"katalog", false, vqxw::IDS_LOGDATA_SWAT_OPEN_ERROR},
        {"pelny", true, vqxw::IDS_LOGDATA_SWAT_WRITE_ERROR},
    };
    for (const auto &c : cases) {
        const fs::path folder = dir.path() / c.folder;
        fs::create_directories(folder);
        if (c.full)
            fs::create_symlink("/dev/full", folder / "swat.tmp");
        else
            fs::create_directories(folder / "swat.tmp");
        vqxw::message_box_script boxes;
        EXPECT_EQ(doc.ExportSwatFile(1, QString::fromStdString(folder.string()), table, 0, INT_MAX, nullptr), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.folder;
        EXPECT_EQ(boxes.boxes()[0].text,
                  vqxw::format_text(vqxw::load_string(c.message), QString::fromStdString((folder / "swat.tmp").string())));
        // The folder stays; the written part is gone.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / "swat.tmp")), !c.full) << c.folder;
    }
}

// The day lines of the Part's kinds and the header, byte by byte; a reading at 23:30 and one at
// 00:30 local time are two days, the second weighted from its local midnight.
TEST(LogSwatLines, DayLinesAndHeader)
{
    vqx_test::scoped_tz tz("CET-1");
    EXPECT_EQ(SwatHeader(1), "Temperature Input File swat.tmp created by TOVRAN vqx\r\nLati    0\r\nLong    0\r\nElev    0\r\n");
    EXPECT_EQ(SwatHeader(6), "");
    struct {
        int kind;
        const char *line;
    } const cases[] = {
        {1, "2024020012.5-03.0\r\n"}, {2, "20240200004.750\r\n"}, {3, "20240200004.750\r\n"},
        {4, "20240200001.234\r\n"},  {5, "2024020019.0\r\n"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(WriteSwatLine(out, c.kind, 2024, 20, -3.0, 12.5, 19.0, 4, 1234000.0), 1);
        EXPECT_EQ(out, c.line) << c.kind;
    }
    std::string none;
    EXPECT_EQ(WriteSwatLine(none, 0, 2024, 20, 0, 0, 0, 1, 0), 0);
    EXPECT_TRUE(none.empty());
    const int32_t late = static_cast<int32_t>(vqx_test::local_time(2024, 1, 20, 23, 30));
    const int32_t early = static_cast<int32_t>(vqx_test::local_time(2024, 1, 21, 0, 30));
    const std::string lines = SwatDayLines(4, {{late - 3600, 1.0}, {late, 2.0}, {early, 4.0}});
    // 2.0 x 3600 s on the 20th; 4.0 x 1800 s (from the local midnight) on the 21st.
    EXPECT_EQ(lines, "20240200000.007\r\n20240210000.007\r\n");
    EXPECT_EQ(SwatDayLines(1, {{late, 2.0}, {early, 4.0}}), "2024020002.0002.0\r\n2024021004.0004.0\r\n");
}

// ---- the dialogs ----

namespace {

int64_t logsave_now() { return 1720000000; }

} // namespace

// The presets of the save's range: which pickers they enable and the range they show; OK
// with an invalid instant is box 3223 and the dialog stays.
TEST(LogExportDialog, PresetsEnablePickersAndSetTheRange)
{
    const int32_t begin = 1719000000, end = 1719900000;
    struct {
        int preset;
        bool from_on, to_on;
        int64_t from, to;
    } const cases[] = {
        {0, false, false, begin, end},
        {1, true, true, begin + 1000, end - 1000},
        {2, false, true, begin, end - 1000},
        {3, true, false, begin + 1000, end},
        {8, false, false, logsave_now() - 604800, logsave_now()},
    };
    for (const auto &c : cases) {
        CDialogLogDataExport d;
        d.m_dataBegin = begin;
        d.m_dataEnd = end;
        d.m_clock = logsave_now;
        bool from_on = false, to_on = false;
        int preset0 = -1;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &) {
                                           preset0 = d.m_preset;
                                           d.SetPicked(false, begin + 1000);
                                           d.SetPicked(true, end - 1000);
                                           d.OnPresetChanged(c.preset);
                                           from_on = d.Control<QDateTimeEdit>(CDialogLogDataExport::IDC_START_TIME)->isEnabled();
                                           to_on = d.Control<QDateTimeEdit>(CDialogLogDataExport::IDC_END_DATE)->isEnabled();
                                       })
                                       .press(vqxw::IDOK)};
        ASSERT_EQ(d.DoModal(), vqxw::IDOK) << c.preset;
        EXPECT_EQ(preset0, 8) << "the data end lies within the last week";
        EXPECT_EQ(from_on, c.from_on) << c.preset;
        EXPECT_EQ(to_on, c.to_on) << c.preset;
        EXPECT_EQ(d.m_from, c.from) << c.preset;
        EXPECT_EQ(d.m_to, c.to) << c.preset;
    }
    // The date picker and the time picker of an end show the same instant.
    CDialogLogDataExport d;
    d.m_dataBegin = begin;
    d.m_dataEnd = end;
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &) {
                                       d.Control<QDateTimeEdit>(CDialogLogDataExport::IDC_START_DATE)
                                           ->setDateTime(QDateTime::fromSecsSinceEpoch(begin + 7200));
                                       EXPECT_EQ(d.Control<QDateTimeEdit>(CDialogLogDataExport::IDC_START_TIME)
                                                     ->dateTime()
                                                     .toSecsSinceEpoch(),
                                                 begin + 7200);
                                       d.SetPicked(true, -100000);
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_EXPORT_RANGE_ERROR));
}

// The delete's range: the tables listed, the three presets, the question of each with the
// from and to sent (0 for an open end), No keeping the dialog, 3226 for an invalid instant.
TEST_F(LogSave, RemoveDialogAsksAndSendsTheRange)
{
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(source)));
    const int32_t oldest = kT0, newest = kT0 + (logsave_samples - 1) * logsave_step;
    const int32_t mid = kT0 + 200 * logsave_step;
    const auto when = [](int64_t t) {
        std::string s;
        FormatDateTime(s, static_cast<uint32_t>(t));
        return QString::fromStdString(s);
    };
    struct {
        int preset;
        int64_t from_picked, to_picked;
        QString question;
        int32_t from, to;
    } const cases[] = {
        {0, 0, 0, vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ALL_ASK), 0, 0},
        {1, 0, mid, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_UNTIL_ASK), when(mid)), 0, mid},
        {1, 0, oldest, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_UNTIL_ASK), when(oldest)), 0, oldest},
        {2, mid, 0, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_SINCE_ASK), when(mid)), mid, 0},
    };
    for (const auto &c : cases) {
        CDialogLogDataRemove d;
        d.m_database = doc.GetDatabase();
        d.m_tables = {{VQXDB_TYPE_DATA, "Piec/T"}, {VQXDB_TYPE_TEXT, "Piec/T"}, {VQXDB_TYPE_DATA, "Brak"}};
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
        QString listed;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &) {
                                           listed = d.Control<QPlainTextEdit>(CDialogLogDataRemove::IDC_TABLES)->toPlainText();
                                           EXPECT_EQ(d.Oldest(), oldest);
                                           EXPECT_EQ(d.Newest(), newest);
                                           d.m_preset = c.preset;
                                           d.ApplyPreset();
                                           if (c.preset == 1) d.SetPicked(true, c.to_picked);
                                           if (c.preset == 2) d.SetPicked(false, c.from_picked);
                                           EXPECT_EQ(d.Control<QDateTimeEdit>(1050u)->isEnabled(), c.preset == 2);
                                           EXPECT_EQ(d.Control<QDateTimeEdit>(1054u)->isEnabled(), c.preset == 1);
                                       })
                                       .press(vqxw::IDOK)
                                       .press(vqxw::IDOK)};
        ASSERT_EQ(d.DoModal(), vqxw::IDOK) << c.preset;
        EXPECT_EQ(script.dialogs()[0].refused, 1) << "No keeps the dialog";
        EXPECT_EQ(listed.count(QStringLiteral("Piec/T")), 2);
        EXPECT_FALSE(listed.contains(QStringLiteral("Brak")));
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[1].text, c.question) << c.preset;
        EXPECT_EQ(d.m_from, c.from) << c.preset;
        EXPECT_EQ(d.m_to, c.to) << c.preset;
    }
    CDialogLogDataRemove d;
    d.m_database = doc.GetDatabase();
    d.m_tables = {{VQXDB_TYPE_DATA, "Piec/T"}};
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &) {
                                       d.m_preset = 1;
                                       d.ApplyPreset();
                                       d.SetPicked(true, -5000);
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_REMOVE_RANGE_ERROR));
}

// The password dialog gives the typed text and clears its control.
TEST(LogPasswordDialog, GivesTheTypedPasswordOnce)
{
    for (const bool ok : {false, true}) {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogLogDataPassword::IDC_PASSWORD, QStringLiteral("tajne"))
                                       .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        std::string password;
        EXPECT_EQ(LogDataAskPassword(nullptr, QStringLiteral("/x.fdb"), &password), ok);
        EXPECT_EQ(password, ok ? "tajne" : "");
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataPassword::IDD);
    }
}
