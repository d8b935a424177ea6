// The logged-data documents over data files the database layer writes in the test: the open of
// a file (missing, protected, readable), the cache document's binding to its site, the table
// reads and data times, the pane openers and their templates, and the time-range presets.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "controls/report_ctrl.h"
#include "logdata/log_data_read.h"
#include "logdata/log_file_info.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata_test_files.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "local_time.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;


// The host of the tests: the sites are opaque numbers, site n's cache is the handle given.
struct logdoc_test_host {
    std::vector<std::pair<int, vqxdb_t *>> sites;
    int updates = 0;
    int update_answer = 1;
    vqxw::doc_template_registry *docs = nullptr;

    static CSite *site_of(int id) { return reinterpret_cast<CSite *>(static_cast<intptr_t>(id)); }

    logdoc_test_host()
    {
        logdata_host_t h;
        h.find_site = [this](const QString &path) -> CSite * {
            for (const auto &s : sites)
                if (path.startsWith(QStringLiteral("%1:").arg(s.first))) return site_of(s.first);
            return nullptr;
        };
        h.site_name = [](CSite *site) {
            return QStringLiteral("Serwer %1").arg(reinterpret_cast<intptr_t>(site));
        };
        h.site_cache = [this](CSite *site) -> vqxdb_t * {
            for (const auto &s : sites)
                if (site_of(s.first) == site) return s.second;
            return nullptr;
        };
        h.update_cache = [this](CSite *, const std::vector<log_cache_request_t> &, bool, bool,
                                QWidget *, bool) {
            ++updates;
            return update_answer;
        };
        h.documents = [this] { return docs; };
        LogDataSetHost(std::move(h));
    }
    ~logdoc_test_host() { LogDataSetHost({}); }
};

class LogDataFile : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"logdata-"};
    std::string file = (dir.path() / "data.fdb").string();

    void SetUp() override
    {
        std::vector<sample> samples;
        for (int i = 0; i < 10; ++i) samples.push_back({kT0 + i * 600, int16_t(200 + i)});
        ASSERT_TRUE(make_file(file, samples, {{kT0 + 600, kT0 + 1200, 1}}, {{kT0 - 300, 0}}));
    }
};

uint32_t read_count(CSite *site, vqxdb_t *db, int type, const char *name, int32_t from,
                    int32_t to, int *rc)
{
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    *rc = ReadTableData(site, db, type, name, from, to, &records, &days);
    const uint32_t n = list_count(&records);
    list_destroy(&records);
    list_destroy(&days);
    return n;
}

} // namespace

// A data file opens through "fdb:"; its tables read over a range, its data times come from the
// history, the alarm periods and the texts.
TEST_F(LogDataFile, OpensAndReadsItsTables)
{
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(file)));
    ASSERT_NE(doc.GetDatabase(), nullptr);
    EXPECT_EQ(doc.GetSite(), nullptr);
    EXPECT_EQ(doc.title(), QString::fromStdString(file));
    vqxdb_t *db = doc.GetDatabase();

    struct {
        int type;
        const char *name;
        int32_t from, to;
        uint32_t count;
    } const cases[] = {
        {VQXDB_TYPE_DATA, "temp", kT0, kT0 + 5400, 10},
        {VQXDB_TYPE_DATA, "temp", kT0 + 600, kT0 + 1800, 3},
        {VQXDB_TYPE_DATA, "none", kT0, kT0 + 5400, 0}, // a missing table is empty
        {VQXDB_TYPE_TEXT, "temp", kT0 - 600, kT0, 1},
    };
    for (const auto &c : cases) {
        int rc = -1;
        EXPECT_EQ(read_count(nullptr, db, c.type, c.name, c.from, c.to, &rc), c.count) << c.name;
        EXPECT_EQ(rc, 0);
    }
    int rc = 0;
    EXPECT_EQ(read_count(nullptr, nullptr, VQXDB_TYPE_DATA, "temp", 0, 1, &rc), 0u);
    EXPECT_EQ(rc, LOGDATA_E_INPUT);

    int32_t latest = 0, earliest = 0;
    // The alarm period is still open: the catalogue marks the periods' newest time 1, and the
    // data reach up to now.
    int32_t periods_newest = 0;
    ASSERT_EQ(vqxdb_type_get_time_max(db, VQXDB_TYPE_ALARM_PERIOD, &periods_newest), 0);
    ASSERT_EQ(periods_newest, 1);
    const int32_t before = static_cast<int32_t>(time(nullptr));
    ASSERT_EQ(GetLatestDataTime(db, 0, &latest), 0);
    EXPECT_GE(latest, before);
    EXPECT_LE(latest, static_cast<int32_t>(time(nullptr)));
    ASSERT_EQ(GetLatestDataTime(db, before + 99999, &latest), 0);
    EXPECT_EQ(latest, before + 99999);
    int32_t last_sample = 0, first_sample = 0;
    ASSERT_EQ(GetLastSampleTime(db, &last_sample), 0);
    EXPECT_EQ(last_sample, kT0 + 5400);
    ASSERT_EQ(GetFirstSampleTime(db, &first_sample), 0);
    EXPECT_EQ(first_sample, kT0 - 300);
    ASSERT_EQ(GetEarliestDataTime(db, 0, &earliest), 0);
    EXPECT_EQ(earliest, kT0 - 300);
    ASSERT_EQ(GetEarliestDataTime(db, kT0 - 1000, &earliest), 0);
    EXPECT_EQ(earliest, kT0 - 1000);

    EXPECT_TRUE(HasTextTable(db, "temp"));
    EXPECT_FALSE(HasTextTable(db, "lat"));
    EXPECT_TRUE(IsHistoryTableOfQuantity(db, "lat", 42));
    EXPECT_FALSE(IsHistoryTableOfQuantity(db, "temp", 42));
    EXPECT_TRUE(IsHistoryTableOfQuantity(db, "temp", -1));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The file information of a data file is the handle's own record, shown by the information
// dialog the folder registers; without the dialog nothing is shown.
TEST_F(LogDataFile, FileInformationOfADataFile)
{
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(file)));
    uint8_t raw[VQXDB_FILE_INFO_SIZE];
    ASSERT_EQ(doc.GetFileInfo(raw), 0);
    vqxdb_file_info_t info;
    vqxdb_file_info_decode(raw, &info);
    EXPECT_NE(info.flags & VQXDB_FILE_INFO_VALID, 0u);
    EXPECT_EQ(std::string(info.path, strnlen(info.path, sizeof info.path)), file);
    // The folder's registration opens the information dialog on the record.
    ASSERT_TRUE(logdata_file_info_dialog.available());
    std::string name_row;
    int rows = 0;
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           CReportCtrl *list = static_cast<CDialogLogDataInfo &>(d).List();
                                           rows = list->GetRowCount();
                                           if (rows > 0) name_row = list->GetItemText(0, 1);
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_TRUE(doc.OnFileInfo(nullptr));
    }
    EXPECT_EQ(name_row, file);
    // Name, size, version, verification and the file's times as the file system keeps them.
    EXPECT_GE(rows, 4);
    // Without the dialog nothing is shown.
    const auto registered = logdata_file_info_dialog.get();
    logdata_file_info_dialog.clear();
    EXPECT_FALSE(doc.OnFileInfo(nullptr));
    std::string shown;
    logdata_file_info_dialog.set([&](QWidget *, const uint8_t *record) {
        vqxdb_file_info_t d;
        vqxdb_file_info_decode(record, &d);
        shown = std::string(d.path, strnlen(d.path, sizeof d.path));
    });
    EXPECT_TRUE(doc.OnFileInfo(nullptr));
    EXPECT_EQ(shown, file);
    logdata_file_info_dialog.set(registered);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A file that is not there shows the access box with the extension rule: 3747 only for
// ".fdb" and ".FDB", 1315 for any other spelling; the document does not open.
TEST(LogDataDocument, AMissingFileNamesItsBox)
{
    vqx_test::temp_dir dir("logdata-");
    struct {
        const char *name;
        unsigned id;
    } const cases[] = {
        {"a.fdb", vqxw::IDS_LOGDATA_FILE_ACCESS_FDB},
        {"b.FDB", vqxw::IDS_LOGDATA_FILE_ACCESS_FDB},
        {"c.Fdb", vqxw::IDS_LOGDATA_FILE_ACCESS},
        {"d.dat", vqxw::IDS_LOGDATA_FILE_ACCESS},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromStdString((dir.path() / c.name).string());
        vqxw::message_box_script boxes;
        CDocLogDataFDB doc;
        EXPECT_FALSE(doc.on_open_document(path)) << c.name;
        EXPECT_EQ(doc.GetDatabase(), nullptr);
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.name;
        const QString head = vqxw::format_text(vqxw::load_string(c.id), path);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(head)) << boxes.boxes()[0].text.toStdString();
    }
    EXPECT_EQ(CDocLogData::DatabaseErrorMessage(86, "x.fdb"), vqxw::IDS_LOGDATA_WRONG_PASSWORD);
    EXPECT_EQ(CDocLogData::DatabaseErrorMessage(VQXDB_E_CANCELLED, "x.fdb"), vqxw::IDS_LOGDATA_CANCELLED);
    EXPECT_EQ(CDocLogData::DatabaseErrorMessage(2, ".fdb"), vqxw::IDS_LOGDATA_FILE_ACCESS);
}

// A protected file asks its password: Cancel ends silently, a wrong one shows 2017, the right
// one opens. The password goes to the opener once and is not kept.
TEST_F(LogDataFile, AProtectedFileAsksItsPassword)
{
    std::vector<std::string> passwords;
    LogDataSetFileOpener([&](vqxdb_t *db, const char *location,
                             const vqxdb_open_options_t *options, uint32_t flags,
                             const char *password) {
        passwords.push_back(password != nullptr ? password : "<none>");
        if (password == nullptr || std::string(password) != "tajne") return 86;
        return vqxdb_open(db, location, 0, options, flags);
    });
    struct {
        bool answer;
        const char *typed;
        bool opens;
        bool box;
    } const cases[] = {
        {false, "", false, false},
        {true, "zle", false, true},
        {true, "tajne", true, false},
    };
    for (const auto &c : cases) {
        passwords.clear();
        logdata_password_dialog.set([&](QWidget *, const QString &path, std::string *password) {
            EXPECT_EQ(path.toStdString(), file);
            *password = c.typed;
            return c.answer;
        });
        vqxw::message_box_script boxes;
        CDocLogDataFDB doc;
        EXPECT_EQ(doc.on_open_document(QString::fromStdString(file)), c.opens) << c.typed;
        EXPECT_EQ(doc.GetDatabase() != nullptr, c.opens);
        ASSERT_EQ(boxes.boxes().size(), c.box ? 1u : 0u) << c.typed;
        if (c.box) {
            EXPECT_EQ(boxes.boxes()[0].text,
                      vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_WRONG_PASSWORD),
                                        QString::fromStdString(file)));
        }
        EXPECT_EQ(passwords.front(), "<none>");
        EXPECT_EQ(passwords.size(), c.answer ? 2u : 1u);
    }
    logdata_password_dialog.clear();
    LogDataSetFileOpener(nullptr);
}

// A cache document binds to the site whose "<id>:" begins its path, borrows its cache and
// titles itself by it; site 12's path never binds to site 1; no site, no document. Its reads
// bring the cache up to date first, and a refused update is the cache code.
TEST_F(LogDataFile, ACacheDocumentBindsToItsSite)
{
    vqxdb_t cache;
    ASSERT_TRUE(open_file(&cache, file));
    logdoc_test_host host;
    host.sites = {{1, nullptr}, {12, &cache}};
    {
        CDocLogDataCache doc;
        ASSERT_TRUE(doc.on_open_document("12:"));
        EXPECT_EQ(doc.GetSite(), logdoc_test_host::site_of(12));
        EXPECT_EQ(doc.GetDatabase(), &cache);
        EXPECT_EQ(doc.title(), vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DB_TITLE),
                                                 QStringLiteral("Serwer 12")));
        int rc = -1;
        EXPECT_EQ(read_count(doc.GetSite(), doc.GetDatabase(), VQXDB_TYPE_DATA, "temp", kT0,
                             kT0 + 5400, &rc), 10u);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(host.updates, 1);
        host.update_answer = 0;
        read_count(doc.GetSite(), doc.GetDatabase(), VQXDB_TYPE_DATA, "temp", kT0, kT0, &rc);
        EXPECT_EQ(rc, LOGDATA_E_CACHE);
        EXPECT_EQ(doc.UpdateCacheForTables(VQXDB_TYPE_DATA, {}, 0, 1, false, false, nullptr, false), 1);
        EXPECT_EQ(doc.UpdateCacheForTables(VQXDB_TYPE_DATA, {"temp"}, 0, 1, false, false, nullptr, false), 0);
    }
    CDocLogDataCache none;
    EXPECT_FALSE(none.on_open_document("7:"));
    EXPECT_EQ(none.GetSite(), nullptr);
    // A data file has no cache to update.
    CDocLogDataFDB data;
    EXPECT_EQ(data.UpdateCache({}, false, false, nullptr, false), 1);
    EXPECT_EQ(vqxdb_close(&cache), 0);
}

// An opener asks for its pane's template: without the template, its factories or the pane's
// opener body nothing opens (and CanOpenPane says so); with them the body gets the request.
TEST_F(LogDataFile, OpenersAskForTheirPanesTemplates)
{
    vqxw::doc_template_registry docs;
    logdoc_test_host host;
    host.docs = &docs;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(file)));
    const char *series[] = {"temp", nullptr};

    EXPECT_FALSE(CDocLogData::CanOpenPane("CViewLogDataGraph"));
    EXPECT_FALSE(doc.OpenGraph(series, 3));
    vqxw::doc_template bare;
    bare.view_class = "CViewLogDataGraph";
    vqxw::doc_template *tpl = docs.add(std::move(bare));
    std::vector<log_pane_request_t> seen;
    LogDataSetPaneOpener("CViewLogDataGraph",
                         [&](CDocLogData &d, vqxw::doc_template &t, const log_pane_request_t &r) {
                             EXPECT_EQ(&d, &doc);
                             EXPECT_EQ(&t, tpl);
                             seen.push_back(r);
                             return true;
                         });
    EXPECT_FALSE(CDocLogData::CanOpenPane("CViewLogDataGraph")); // no factories yet
    EXPECT_FALSE(doc.OpenGraph(series, 3));
    tpl->make_document = [] { return std::unique_ptr<vqxw::document>(); };
    tpl->make_view = [](vqxw::document &) { return static_cast<QWidget *>(nullptr); };
    tpl->make_frame = [](vqxw::document &, QWidget *) { return static_cast<QWidget *>(nullptr); };
    // A condition the pane needs besides (the graph's settings step) keeps it closed.
    bool ready = false;
    LogDataSetPaneReady("CViewLogDataGraph", [&] { return ready; });
    EXPECT_FALSE(CDocLogData::CanOpenPane("CViewLogDataGraph"));
    EXPECT_FALSE(doc.OpenGraph(series, 3));
    ready = true;
    EXPECT_TRUE(CDocLogData::CanOpenPane("CViewLogDataGraph"));
    EXPECT_TRUE(doc.OpenGraph(series, 3));
    LogDataSetPaneReady("CViewLogDataGraph", nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].series, std::vector<std::string>{"temp"});
    EXPECT_EQ(seen[0].option, 3);
    // The other openers still have no pane.
    EXPECT_FALSE(doc.OpenReport(series, -1));
    EXPECT_FALSE(doc.OpenAlarmEvents("alarmy"));
    EXPECT_FALSE(doc.OpenHistogram("temp", VQXDB_TYPE_DATA));
    LogDataSetPaneOpener("CViewLogDataGraph", nullptr);
    EXPECT_FALSE(CDocLogData::CanOpenPane("CViewLogDataGraph"));
}

// A modified temporary file asks before it closes (No by default); any other closes at once.
TEST(LogDataDocument, AModifiedTemporaryFileAsksBeforeClosing)
{
    struct {
        bool temporary, modified;
        int answer;
        bool closes;
        size_t boxes;
    } const cases[] = {
        {true, true, vqxw::IDYES, true, 1},
        {true, true, vqxw::IDNO, false, 1},
        {true, false, 0, true, 0},
        {false, true, 0, true, 0},
    };
    for (const auto &c : cases) {
        vqxw::message_box_script boxes{c.answer};
        CDocLogDataFDB doc;
        doc.SetTemporary(c.temporary);
        doc.SetModified(c.modified);
        EXPECT_EQ(doc.can_close_frame(), c.closes);
        ASSERT_EQ(boxes.boxes().size(), c.boxes);
        if (c.boxes != 0) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_NOT_SAVED));
            EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_DEFBUTTON2, 0u);
        }
    }
}

// The presets over the calendar of Europe/Warsaw: the full week from a Sunday and a Monday,
// the full month from the 1st, today and yesterday across the changes of summer time.
TEST(LogDataPresets, CalendarPresetsInLocalTime)
{
    vqx_test::scoped_tz tz("Europe/Warsaw");
    struct {
        const char *what;
        int preset;
        int64_t now, from, to;
    } const cases[] = {
        {"week from a Sunday", 9, vqx_test::local_time(2026, 3, 15, 18, 0), vqx_test::local_time(2026, 3, 2, 0, 0),
         vqx_test::local_time(2026, 3, 9, 0, 0)},
        {"week from a Monday", 9, vqx_test::local_time(2026, 3, 16, 0, 30), vqx_test::local_time(2026, 3, 9, 0, 0),
         vqx_test::local_time(2026, 3, 16, 0, 0)},
        {"week over summer time", 9, vqx_test::local_time(2026, 4, 1, 12, 0), vqx_test::local_time(2026, 3, 23, 0, 0),
         vqx_test::local_time(2026, 3, 30, 0, 0)},
        {"month from the 1st", 11, vqx_test::local_time(2026, 3, 1, 0, 10), vqx_test::local_time(2026, 2, 1, 0, 0),
         vqx_test::local_time(2026, 3, 1, 0, 0)},
        {"month in January", 11, vqx_test::local_time(2026, 1, 20, 9, 0), vqx_test::local_time(2025, 12, 1, 0, 0),
         vqx_test::local_time(2026, 1, 1, 0, 0)},
        {"today of 23 hours", 12, vqx_test::local_time(2026, 3, 29, 15, 0), vqx_test::local_time(2026, 3, 29, 0, 0),
         vqx_test::local_time(2026, 3, 30, 0, 0)},
        {"today of 25 hours", 12, vqx_test::local_time(2026, 10, 25, 1, 0), vqx_test::local_time(2026, 10, 25, 0, 0),
         vqx_test::local_time(2026, 10, 26, 0, 0)},
        {"yesterday of 23 hours", 13, vqx_test::local_time(2026, 3, 30, 8, 0), vqx_test::local_time(2026, 3, 29, 0, 0),
         vqx_test::local_time(2026, 3, 30, 0, 0)},
        {"yesterday of 25 hours", 13, vqx_test::local_time(2026, 10, 26, 8, 0), vqx_test::local_time(2026, 10, 25, 0, 0),
         vqx_test::local_time(2026, 10, 26, 0, 0)},
    };
    for (const auto &c : cases) {
        int32_t from = 0, to = 0;
        ASSERT_EQ(ComputeTimeRangePresetAt(c.preset, 5, 6, 7, 8, c.now, &from, &to), 0) << c.what;
        EXPECT_EQ(from, c.from) << c.what;
        EXPECT_EQ(to, c.to) << c.what;
    }
    EXPECT_EQ(vqx_test::local_time(2026, 3, 30, 0, 0) - vqx_test::local_time(2026, 3, 29, 0, 0), 82800);
}

// The presets that do not look at the calendar, and the default preset of a data span.
TEST(LogDataPresets, RangePresetsAndTheDefault)
{
    const int64_t now = 1800000000;
    struct {
        int preset;
        int32_t from, to;
    } const cases[] = {
        {0, 100, 200},           {1, 10, 20},            {2, 100, 20},
        {3, 10, int32_t(now)},   {4, int32_t(now - 3600), int32_t(now)},
        {5, int32_t(now - 21600), int32_t(now)},         {6, int32_t(now - 43200), int32_t(now)},
        {7, int32_t(now - 86400), int32_t(now)},         {8, int32_t(now - 604800), int32_t(now)},
        {10, int32_t(now - 2419200), int32_t(now)},      {99, 10, 20},
    };
    for (const auto &c : cases) {
        int32_t from = 0, to = 0;
        ASSERT_EQ(ComputeTimeRangePresetAt(c.preset, 10, 20, 100, 200, now, &from, &to), 0);
        EXPECT_EQ(from, c.from) << c.preset;
        EXPECT_EQ(to, c.to) << c.preset;
    }
    // "od ... do końca" keeps an end later than now.
    int32_t from = 0, to = 0;
    ComputeTimeRangePresetAt(3, 10, int32_t(now + 50), 0, 0, now, &from, &to);
    EXPECT_EQ(to, int32_t(now + 50));

    struct {
        int64_t begin, end;
        int preset;
    } const defaults[] = {
        {now - 10 * 86400, now - 3 * 86400, 8},   // ends three days ago
        {now - 40 * 86400, now - 30 * 86400, 0},  // ten days ending a month ago
        {now - 200 * 86400, now - 100 * 86400, 8}, // a span of 100 days
        {now - 70 * 86400, now - 10 * 86400, 8},  // exactly 60 days
    };
    for (const auto &d : defaults)
        EXPECT_EQ(DefaultTimeRangePresetAt(int32_t(d.begin), int32_t(d.end), now), d.preset)
            << d.begin << ".." << d.end;
    EXPECT_EQ(kTimeRangePresetStrings[8], vqxw::IDS_LOG_RANGE_7_DAYS);
    EXPECT_EQ(vqxw::load_string(kTimeRangePresetStrings[13]), QString::fromUtf8("wczoraj"));
}

// The lock answers once it holds the handle, and gives it back at the end of its scope.
TEST_F(LogDataFile, TheLockIsTakenOnceAndGivenBack)
{
    vqxdb_t db;
    ASSERT_TRUE(open_file(&db, file));
    {
        CLogDataLock lock(&db);
        EXPECT_EQ(lock.Lock(), 1);
        EXPECT_EQ(lock.Lock(), 1);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_EQ(lock.Unlock(), 1);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_EQ(lock.Unlock(), 1);
        EXPECT_EQ(lock.Lock(), 1);
    }
    EXPECT_EQ(vqxdb_close(&db), 0);
}
