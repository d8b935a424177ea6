// The site's queries of the server's logged data against a vqxdnt child whose demo sensor logs
// every 2 s: a table's records for a time range, the empty note and info-pack answers, the
// catalogue record, the copy of the (still empty) cache into a new database, and the site-wide
// windows on the logged data; the look-up of the open document that shows an info pack.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/time.h"
#include "db/fdb/fdb.h"
#include "isql.h"
#include "logdata/log_document.h"
#include "log_document_fakes.h"
#include "controls/app_warning.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class SiteCacheEngine : public vqxc_test::engine_suite<SiteCacheEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                  {"device/1", "log_run", "1"},  {"device/1", "log_period", "2"}};
        return o;
    }

protected:
    SiteCacheEngine() { engine_site_use_window(host_); }
    ~SiteCacheEngine() override { engine_site_release(site_, parts_); }

    engine_site_host host_{"sitecache-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(SiteCacheEngine, QueriesOfTheLoggedData)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    const auto now = static_cast<int32_t>(sys_time_now());
    const std::string table = site_->name() + "/Piec/T";
    vqxc_cache_result_t data;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600,
                                                  now + 3600, VQXDB_DATA_RECORD_SIZE, &data) == 0 &&
               data.count > 0;
    })) << server_->output();
    EXPECT_EQ(data.records.size(), size_t{data.count} * data.record_size);

    vqxc_cache_result_t none;
    EXPECT_EQ(site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, (table + "X").c_str(), now - 3600,
                                                 now + 3600, VQXDB_DATA_RECORD_SIZE, &none),
              0);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(site_->LogData().GetCacheInfoEntity((site_->name() + "/p").c_str(), 1, "k", &none),
              0);
    EXPECT_EQ(none.count, 0u);
    uint8_t info[VQXC_TABLE_INFO_SIZE];
    EXPECT_EQ(site_->LogData().GetCacheTableInfo(info), 0);

    // Nothing has been downloaded into the cache: the copy with the range check copies nothing.
    vqxdb_t target;
    vqxdb_init(&target);
    const std::string file = "fdb:" + (host_.dir.path() / "kopia.fdb").string();
    ASSERT_EQ(vqxdb_open(&target, file.c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(site_->LogData().CopyCache(&target, now - 3600, now + 3600, true, nullptr), 0);
    EXPECT_EQ(vqxdb_close(&target), 0);
}

// The size question of an interactive update: above 200000 records over all ranges it asks,
// and only OK goes on.
TEST(SiteCacheSize, AboveTwoHundredThousandRecordsIsAsked)
{
    struct row {
        std::vector<uint32_t> counts;
        int answer;
        bool asked;
        bool go_on;
    };
    const row rows[] = {
        {{}, vqxw::IDOK, false, true},
        {{200000}, vqxw::IDCANCEL, false, true},
        {{150000, 50000}, vqxw::IDCANCEL, false, true},
        {{150000, 50001}, vqxw::IDCANCEL, true, false},
        {{200001}, vqxw::IDOK, true, true},
        {{0xffffffffu, 0xffffffffu}, vqxw::IDCANCEL, true, false},
    };
    for (const row &r : rows) {
        vqxw::message_box_script boxes{r.answer};
        EXPECT_EQ(CSiteLogData::ConfirmCacheDownload(r.counts, nullptr), r.go_on)
            << r.counts.size();
        ASSERT_EQ(boxes.boxes().size(), r.asked ? 1u : 0u);
        if (r.asked) {
            EXPECT_EQ(boxes.boxes()[0].text,
                      vqxw::load_string(vqxw::IDS_SITE_CACHE_LARGE_DOWNLOAD));
        }
    }
}

// The cache update against the engine: nothing to do answers 1 without a call; the interactive
// update counts and downloads what the cache lacks, after which nothing is missing; the
// batches of a large count are announced one by one; the rows of every range downloaded are
// in the client's cache file.
TEST_F(SiteCacheEngine, UpdateFillsTheCacheFile)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    const std::string table = site_->name() + "/Piec/T";
    const QStringList names{QString::fromStdString(table)};
    // A range that ends after the first record; it is complete on the server once a later
    // record exists, and the cache asks for all of it once its catalogue has a later newest
    // time (the cache takes nothing beyond the newest time it knows).
    const auto some_record = [&](int32_t a, int32_t b) {
        vqxc_cache_result_t got;
        return site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), a, b,
                                                  VQXDB_DATA_RECORD_SIZE, &got) == 0 &&
               got.count > 0;
    };
    const auto begun = static_cast<int32_t>(sys_time_now());
    ASSERT_TRUE(vqx_test::wait_until([&] { return some_record(begun - 3600, begun + 3600); }))
        << server_->output();
    const auto start = static_cast<int32_t>(sys_time_now());
    const int32_t from = start - 3600, to = start;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_cache_result_t later;
        return site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), to + 1, to + 3600,
                                                  VQXDB_DATA_RECORD_SIZE, &later) == 0 &&
               later.count > 0 && site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, table) > to;
    })) << server_->output();
    vqxc_cache_result_t server_rows;
    ASSERT_EQ(site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), from - 7200, to,
                                                 VQXDB_DATA_RECORD_SIZE, &server_rows),
              0);
    ASSERT_GT(server_rows.count, 0u);

    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site_->exchange());
    ASSERT_NE(tables, nullptr);
    vqxc_site_data_t *data = &tables->data();
    const auto missing = [&](int32_t a, int32_t b) {
        vqxc_cache_range_t r;
        r.type = VQXDB_TYPE_DATA;
        r.name = table;
        r.from = a;
        r.to = b;
        std::vector<vqxc_cache_range_t> out;
        EXPECT_EQ(vqxc_site_cache_missing_ranges(data, {r}, &out), 0);
        return out;
    };
    ASSERT_FALSE(missing(from, to).empty());

    vqxw::message_box_script boxes;
    EXPECT_EQ(site_->LogData().UpdateCacheForTables(VQXDB_TYPE_DATA, {}, from, to, true, true,
                                                    nullptr, true),
              1);
    EXPECT_EQ(site_->LogData().UpdateCacheForTables(VQXDB_TYPE_DATA, names, from, to, true, true,
                                                    nullptr, true),
              1);
    EXPECT_TRUE(missing(from, to).empty());
    // Held already: 1 again.
    EXPECT_EQ(site_->LogData().UpdateCacheForTables(VQXDB_TYPE_DATA, names, from, to, true, true,
                                                    nullptr, true),
              1);
    // The background form for the hour before.
    EXPECT_EQ(site_->LogData().UpdateCacheForTables(VQXDB_TYPE_DATA, names, from - 3600, from - 1,
                                                    false, false, nullptr, false),
              1);
    EXPECT_TRUE(missing(from - 3600, to).empty());
    EXPECT_TRUE(boxes.boxes().empty());

    // A count of 12000 records makes three batches, each announced with the share done.
    struct reports {
        std::vector<int> percent;
        static int on(void *user, int kind, int code, uint32_t length, const void *bytes)
        {
            if (kind == VQXC_HOST_PROGRESS && code == VQXC_REPORT_CACHE_BATCH && length == 1)
                static_cast<reports *>(user)->percent.push_back(
                    *static_cast<const uint8_t *>(bytes));
            return 0;
        }
    } seen;
    const vqxs_host_sink_t host{reports::on, &seen};
    vqxc_cache_range_t earlier;
    earlier.type = VQXDB_TYPE_DATA;
    earlier.name = table;
    earlier.from = from - 7200;
    earlier.to = from - 3601;
    const std::vector<uint32_t> counts{12000};
    EXPECT_EQ(vqxc_site_update_cache(data, site_->channel(), &host, {earlier}, &counts), 0);
    EXPECT_EQ(seen.percent, (std::vector<int>{0, 33, 66}));
    EXPECT_TRUE(missing(from - 7200, to).empty());
    // A host that answers non-zero stops before the first batch.
    const vqxs_host_sink_t stop{[](void *, int, int, uint32_t, const void *) { return 1; },
                                nullptr};
    EXPECT_EQ(vqxc_site_update_cache(data, site_->channel(), &stop, {earlier}, nullptr),
              VQXC_E_CANCELLED);

    // The rows are in the cache file, as a person checking it sees them.
    const std::string file = data->cache_path.substr(std::strlen("fdb:"));
    engine_site_release(site_, parts_);
    const std::string work = host_.dir.path().string();
    std::string out = vqx_test::isql(
        file, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + table + "';",
        work, vqxdb_fdb_default_password());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) << out;
    out = vqx_test::isql(file,
                         "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() + ";",
                         work, vqxdb_fdb_default_password());
    EXPECT_NE(out.find("N=" + std::to_string(server_rows.count) + "|"), std::string::npos) << out;
}

// The site-wide logged-data windows: the logged-data document is opened once and activated
// afterwards, the alarm-and-event log and the camera pictures open anew each time; a template
// not registered opens nothing, and a site without its cache says so when asked to.
TEST_F(SiteCacheEngine, LoggedDataWindows)
{
    vqxw::doc_template_registry docs;
    engine_site_documents<> menu_host;
    menu_host.docs = &docs;
    CSiteMenuParts parts{menu_host};
    auto tpl = [&](const char *view_class) {
        vqxw::doc_template t;
        t.document_class = QStringLiteral("CDocLogDataCache");
        t.view_class = QString::fromLatin1(view_class);
        t.make_document = [] { return std::make_unique<vqxw::document>(); };
        t.make_view = [](vqxw::document &) { return new QWidget; };
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        return docs.add(std::move(t));
    };
    vqxw::doc_template *log_tpl = tpl("CViewLogData");
    vqxw::doc_template *events_tpl = tpl("CViewLogDataAlarmEvent");

    std::unique_ptr<CSite> site = engine_site_connect(*server_, host_, parts, "adm");
    ASSERT_TRUE(site->IsConnected());
    const QString path = QStringLiteral("%1:").arg(site->GetId());
    int created = -1;
    vqxw::document *first = site->LogData().OpenLogData(&created, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(first->path_name(), path);
    EXPECT_EQ(site->LogData().OpenLogData(&created, true), first);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(log_tpl->documents().size(), 1u);

    EXPECT_NE(site->LogData().OpenAlarmEventLog(true), nullptr);
    EXPECT_NE(site->LogData().OpenAlarmEventLog(true), nullptr);
    EXPECT_EQ(events_tpl->documents().size(), 2u);
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(site->LogData().OpenCameraImages(true), nullptr); // no camera template yet
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The active alarms: without their template nothing opens; with it one window, activated
    // when asked again, and the site's new-alarm warning goes.
    EXPECT_EQ(site->Alarms().OpenActiveAlarms(), nullptr);
    vqxw::doc_template *alarms_tpl = tpl("CViewActiveAlarms");
    alarms_tpl->document_class = QStringLiteral("CDocActiveAlarms");
    host_.warnings.Set(site.get(), APP_WARNING_WARNING, APP_WARNING_ALARMS, 1, "", false);
    host_.warnings.Set(site.get(), APP_WARNING_WARNING, APP_WARNING_ALARMS, 2, "", false);
    vqxw::document *alarms = site->Alarms().OpenActiveAlarms();
    ASSERT_NE(alarms, nullptr);
    EXPECT_EQ(alarms->path_name(), path);
    EXPECT_EQ(site->Alarms().OpenActiveAlarms(), alarms);
    EXPECT_EQ(alarms_tpl->documents().size(), 1u);
    size_t alarm_warnings = 0, new_alarm_warnings = 0;
    for (const auto &w : host_.warnings.Snapshot()) {
        if (w.site == site.get() && w.category == APP_WARNING_ALARMS) {
            ++alarm_warnings;
            new_alarm_warnings += w.subType == 1 ? 1 : 0;
        }
    }
    EXPECT_GE(alarm_warnings, 1u);
    EXPECT_EQ(new_alarm_warnings, 0u);
    docs.close_all_documents(false);
    engine_site_release(site, parts);

    // Not connected: no cache yet.
    CSite offline;
    offline.SetHost(&host_);
    ASSERT_TRUE(offline.Init("Zaklad", "Hala", server_->local_path().c_str(), "", "",
                             SITE_CONNECT_MANUAL, false));
    struct row {
        bool report;
        size_t boxes;
    };
    for (const row r : {row{true, 1}, row{false, 0}}) {
        vqxw::message_box_script boxes{vqxw::IDOK};
        EXPECT_EQ(offline.LogData().OpenLogData(&created, r.report), nullptr);
        EXPECT_EQ(created, 0);
        ASSERT_EQ(boxes.boxes().size(), r.boxes);
        if (r.boxes > 0) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_NO_CACHE_YET));
        }
    }
}

namespace {

using test_log_document = fake_log_document<CDocLogDataCache>;

// A view of the tests: its class and the pack it shows (none when shows is false).
struct pack_view_spec {
    const char *view_class;
    bool shows;
    const char *table;
    uint32_t pack;
};
class test_pack_view : public QWidget, public CLogDataView {
public:
    explicit test_pack_view(const pack_view_spec &spec) : spec_(spec) {}
    const char *LogViewClass() const override { return spec_.view_class; }
    bool GetInfoPackKey(log_info_pack_key_t *key) const override
    {
        if (!spec_.shows)
            return false;
        key->table = spec_.table;
        key->pack = spec_.pack;
        return true;
    }

private:
    pack_view_spec spec_;
};

} // namespace

// The open document of an info pack is a logged-data document of this site with a view of the
// wanted class that shows the pack of that number under a name equal byte for byte; any other
// document, view or key is passed over.
TEST(SiteLogDocuments, InfoPackAndMapDocumentsByClassNameAndNumber)
{
    engine_site_host host("sitefind-home-");
    CSite site, other;
    site.SetHost(&host);
    other.SetHost(&host);
    site.SetId(1);
    other.SetId(2);
    engine_site_documents<> menu_host;
    CSiteMenuParts parts{menu_host};
    parts.MenuOf(site);
    parts.MenuOf(other);
    // The documents of "<id>:" bind to these two sites.
    static CSite *sites[2];
    sites[0] = &site;
    sites[1] = &other;
    SiteDocumentsSetSites([] { return std::vector<CSite *>{sites[0], sites[1]}; });
    struct sites_reset {
        ~sites_reset() { SiteDocumentsSetSites(nullptr); }
    } reset_sites;

    const char *kMap = "CViewLogDataMap";
    const char *kPack = "CViewLogDataInfoPack";
    struct row {
        const char *what;
        bool other_site;
        bool log_document;
        std::vector<pack_view_spec> views;
        bool map_found;
        bool pack_found;
    };
    const row rows[] = {
        {"match", false, true, {{kMap, true, "Trasy", 7}}, true, false},
        {"info-pack view", false, true, {{kPack, true, "Trasy", 7}}, false, true},
        {"second view matches", false, true, {{kPack, true, "Inne", 1}, {kMap, true, "Trasy", 7}},
         true, false},
        {"other site", true, true, {{kMap, true, "Trasy", 7}}, false, false},
        {"other class", false, true, {{"CViewLogDataGraph", true, "Trasy", 7}}, false, false},
        {"other number", false, true, {{kMap, true, "Trasy", 8}}, false, false},
        {"name in other case", false, true, {{kMap, true, "trasy", 7}}, false, false},
        {"longer name", false, true, {{kMap, true, "Trasy ", 7}}, false, false},
        {"no pack shown", false, true, {{kMap, false, "Trasy", 7}}, false, false},
        {"not a logged-data document", false, false, {{kMap, true, "Trasy", 7}}, false, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vqxw::doc_template_registry docs;
        menu_host.docs = &docs;
        // A template of another class first, holding nothing, then the document's.
        vqxw::doc_template empty;
        empty.view_class = QStringLiteral("CViewLogData");
        docs.add(std::move(empty));
        size_t next_view = 0;
        vqxw::doc_template t;
        t.document_class = QString::fromLatin1(CDocLogDataCache::kClassName);
        t.view_class = QString::fromLatin1(r.views.front().view_class);
        const bool log_document = r.log_document;
        t.make_document = [log_document]() -> std::unique_ptr<vqxw::document> {
            if (log_document)
                return std::make_unique<test_log_document>();
            return std::make_unique<vqxw::document>();
        };
        t.make_view = [&](vqxw::document &) {
            return new test_pack_view(r.views[next_view++]);
        };
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        vqxw::doc_template *tpl = docs.add(std::move(t));
        CSite &owner = r.other_site ? other : site;
        vqxw::document *doc = docs.open_document(tpl, QStringLiteral("%1:").arg(owner.GetId()));
        ASSERT_NE(doc, nullptr);
        while (next_view < r.views.size())
            ASSERT_NE(docs.add_view(doc), nullptr);
        if (auto *log = dynamic_cast<CDocLogData *>(doc))
            log->SetSite(&owner);

        EXPECT_EQ(site.LogData().FindMapDocument("Trasy", 7), r.map_found ? doc : nullptr);
        EXPECT_EQ(site.LogData().FindInfoPackDocument("Trasy", 7), r.pack_found ? doc : nullptr);
        docs.close_all_documents(false);
        menu_host.docs = nullptr;
    }
    parts.Forget(site);
    parts.Forget(other);
}

namespace {

// A host that keeps what the site puts into the main window's status bar.
class status_site_host : public engine_site_host {
public:
    using engine_site_host::engine_site_host;
    void ShowStatusText(const QString &text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

} // namespace

// A cache the database layer cannot open any more (here random bytes): the next connect sets it
// aside, starts with a new cache and says so in the status bar, naming the file it was kept as.
TEST_F(SiteCacheEngine, ADamagedCacheIsSetAsideAndNamedInTheStatusBar)
{
    status_site_host host("sitecache-status-");
    engine_site_use_window(host);
    std::unique_ptr<CSite> site = engine_site_connect(*server_, host, parts_, "adm");
    ASSERT_TRUE(site->IsConnected());
    EXPECT_TRUE(host.texts.empty());
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site->exchange());
    ASSERT_NE(tables, nullptr);
    const std::string file = tables->data().cache_path.substr(std::strlen("fdb:"));
    engine_site_release(site, parts_);

    std::string bytes(32 * 1024, '\0');
    uint32_t x = 92;
    for (char &c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    {
        FILE *f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    engine_site_use_window(host);
    site = engine_site_connect(*server_, host, parts_, "adm");
    ASSERT_TRUE(site->IsConnected());
    tables = dynamic_cast<vqxc::table_exchange *>(&site->exchange());
    ASSERT_NE(tables, nullptr);
    const std::string aside = tables->data().cache_set_aside;
    EXPECT_EQ(aside.rfind(file + ".damaged-", 0), 0u) << aside;
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0], vqxw::format_string(vqxw::IDS_SITE_CACHE_SET_ASIDE,
                                                 site->GetDisplayName().toStdString().c_str(),
                                                 aside.c_str()));
    EXPECT_TRUE(vqxc_site_cache_is_open(&tables->data()));
    engine_site_release(site, parts_);
}
