// Info packs in a data file the database layer writes in the test, and in a cache the site
// serves ("fake:", a catalogue only) through a fake site that answers the server's queries from
// that file: the reads of packs and of their entries, and the chart of an info pack (its range,
// its variables' series, the time mode of a configuration, what stops it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "controls/graph_ctrl.h"
#include "logdata/graph_source.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "info_pack_records.h"
#include "logdata_test_files.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "controls/controls_string_ids.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

constexpr const char *kIpTable = "Zaklad/kursy";
constexpr uint32_t kIpRed = 0x0000FF, kIpGreen = 0x00FF00;

using clientwin_test::info_pack_entry_record;
using clientwin_test::info_pack_record;
using ip_records = clientwin_test::info_pack_records;

// The packs of the file: 1 closed with the temperatures (one named twice), the latitude (a
// position, never a series), a table that does not exist and the device's name; 2 still open,
// naming a configuration and one temperature; 3 without entries.
const std::vector<std::vector<uint8_t>> &ip_packs()
{
    static const std::vector<std::vector<uint8_t>> packs = {info_pack_record(1, 7, kT0, kT0 + 3000),
                                                             info_pack_record(2, 7, kT0 + 1000, 0),
                                                             info_pack_record(3, 8, kT0 + 2000, kT0 + 4000)};
    return packs;
}

const std::vector<std::vector<uint8_t>> &ip_entries()
{
    static const std::vector<std::vector<uint8_t>> entries = {
        info_pack_entry_record(kT0, 1, "config_id", "0"),
        info_pack_entry_record(kT0 + 1, 1, "input_var1", "temp"),
        info_pack_entry_record(kT0 + 2, 1, "input_var2", "temp2"),
        info_pack_entry_record(kT0 + 3, 1, "input_var3", "temp"),
        info_pack_entry_record(kT0 + 4, 1, "input_var4", "lat"),
        info_pack_entry_record(kT0 + 5, 1, "input_var5", "brak"),
        info_pack_entry_record(kT0 + 6, 1, "device_name", "Piec"),
        info_pack_entry_record(kT0 + 1000, 2, "config_id", "5"),
        info_pack_entry_record(kT0 + 1001, 2, "input_var1", "temp2")};
    return entries;
}

class InfoPackFile : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"infopack-"};
    std::string file = (dir.path() / "packs.fdb").string();
    vqxdb_t db{};

    void SetUp() override
    {
        std::vector<sample> samples;
        for (int i = 0; i < 10; ++i) samples.push_back({kT0 + i * 600, int16_t(200 + i)});
        ASSERT_TRUE(make_file(file, samples, {}, {}));
        ASSERT_TRUE(open_file(&db, file));
        std::vector<std::vector<uint8_t>> second;
        for (int i = 0; i < 10; ++i) second.push_back(history_record(kT0 + i * 600, int16_t(1000 + i)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "temp2", kTemp2Info, second));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_INFO_PACK, kIpTable, nullptr, ip_packs()));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_PACK, kIpTable, nullptr, ip_entries()));
    }
    void TearDown() override
    {
        db.update_pending = 0;
        EXPECT_EQ(vqxdb_close(&db), 0);
    }
    vqxdb_table_t *table(int type) { return vqxdb_table_find(&db, type, kIpTable); }
};

// A chart over a source, with the options fixed (black background) and no information line
// while it is drawn.
struct ip_chart {
    CLogDataGraphSource source;
    CGraphCtrl ctrl;
    ip_chart(CSite *site, vqxdb_t *db) : source(site, db)
    {
        source.colour_random = [] { return 12345u; };
        ctrl.options_source = [] { return graph_options{}; };
        ctrl.now_source = [] { return kT0 + 100000; };
        ctrl.m_site = site;
        ctrl.m_database = db;
        ctrl.m_source = &source;
        ctrl.resize(800, 400);
        ctrl.m_packTable = kIpTable;
        ctrl.m_legend = ctrl.m_infoLine = ctrl.m_minMax = 0;
        ctrl.m_timeMode = 7;
        ctrl.m_dataStart = 11;
        ctrl.m_dataEnd = 22;
        ctrl.m_series.AddSeries(site, db, "temp", VQXDB_TYPE_DATA, false, 0, 0x123456);
    }
    ~ip_chart()
    {
        ctrl.StopLoadThread();
        ctrl.StopLiveThread();
        ctrl.RemoveDatabaseCallback();
    }
    struct shown {
        int32_t start, end, mode, flags;
        std::vector<std::string> names;
        std::vector<uint32_t> colours;
        std::vector<int32_t> orders;
    };
    shown state() const
    {
        shown s{ctrl.m_dataStart, ctrl.m_dataEnd, ctrl.m_timeMode, ctrl.m_legend + ctrl.m_infoLine + ctrl.m_minMax, {}, {}, {}};
        for (const CGraphSeries *x : ctrl.m_series.Series()) {
            s.names.push_back(x->name);
            s.colours.push_back(x->owner_data);
            s.orders.push_back(x->order);
        }
        return s;
    }
};

using ip_names = std::vector<std::string>;

void ip_expect_unchanged(const ip_chart &c)
{
    const ip_chart::shown s = c.state();
    EXPECT_EQ(s.start, 11);
    EXPECT_EQ(s.end, 22);
    EXPECT_EQ(s.mode, 7);
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.names, ip_names{"temp"});
    EXPECT_EQ(s.colours, std::vector<uint32_t>{0x123456});
}

} // namespace

// The packs of a range, an id or a filter, newest end first (open packs last), and the entries
// of a pack in time order, all of a key or one key, as the database layer keeps them.
TEST_F(InfoPackFile, ReadsPacksAndEntries)
{
    vqxdb_info_pack_filter_t piec{};
    std::strcpy(piec.key, "device_name");
    std::strcpy(piec.value, "Piec");
    piec.mode = VQXDB_INFO_PACK_FILTER_EQUALS;
    struct {
        const char *what;
        uint32_t id;
        int32_t from, to;
        bool filter;
        std::vector<int32_t> ids;
    } const packs[] = {
        {"all", 0, 0, 0, false, {3, 1, 2}},
        {"one id", 1, 0, 0, false, {1}},
        {"no such id", 9, 0, 0, false, {}},
        {"ending before", 0, 0, kT0 + 1500, false, {1, 2}},
        {"filtered", 0, 0, 0, true, {1}},
    };
    for (const auto &c : packs) {
        SCOPED_TRACE(c.what);
        ip_records filters, out;
        if (c.filter) filters.add(&piec, sizeof piec);
        uint8_t limited = 9;
        ASSERT_EQ(ReadInfoPacks(nullptr, &db, table(VQXDB_TYPE_INFO_PACK), c.id, c.from, c.to, &filters.list,
                                &out.list, &limited),
                  0);
        EXPECT_EQ(out.ids(), c.ids);
        EXPECT_EQ(limited, 0);
    }
    ip_records one;
    ASSERT_EQ(ReadInfoPacks(nullptr, &db, table(VQXDB_TYPE_INFO_PACK), 2, 0, 0, nullptr, &one.list, nullptr), 0);
    ASSERT_EQ(one.all().size(), 1u);
    EXPECT_EQ(std::memcmp(one.all()[0], ip_packs()[1].data(), 14), 0);

    struct {
        uint32_t id;
        const char *key;
        ip_names values;
    } const entries[] = {
        {2, nullptr, {"5", "temp2"}},
        {2, "", {"5", "temp2"}},
        {1, "input_var2", {"temp2"}},
        {3, nullptr, {}},
    };
    for (const auto &c : entries) {
        SCOPED_TRACE(c.id);
        ip_records out, days;
        ASSERT_EQ(ReadInfoPackEntity(nullptr, &db, table(VQXDB_TYPE_PACK), c.id, c.key, &out.list, &days.list), 0);
        EXPECT_EQ(out.values(), c.values);
        EXPECT_EQ(list_count(&days.list), 0u);
    }

    ip_records out;
    EXPECT_EQ(ReadInfoPacks(nullptr, nullptr, table(VQXDB_TYPE_INFO_PACK), 0, 0, 0, nullptr, &out.list, nullptr),
              LOGDATA_E_INPUT);
    EXPECT_EQ(ReadInfoPacks(nullptr, &db, nullptr, 0, 0, 0, nullptr, &out.list, nullptr), LOGDATA_E_INPUT);
    EXPECT_EQ(ReadInfoPackEntity(nullptr, &db, nullptr, 1, nullptr, &out.list, nullptr), LOGDATA_E_INPUT);
    EXPECT_EQ(ReadInfoPackEntity(nullptr, &db, table(VQXDB_TYPE_PACK), 1, nullptr, nullptr, nullptr), LOGDATA_E_INPUT);
}

// The chart of a pack from the file: its range, the history series of its entries (each once,
// order -1, the palette's colours against the black background), time mode 3 for a pack naming
// a configuration; a missing pack or pack table changes nothing.
TEST_F(InfoPackFile, TheChartOfAPack)
{
    const int32_t now = kT0 + 100000;
    struct {
        const char *what;
        const char *table;
        int32_t id;
        bool replaced;
        int32_t start, end, mode;
        ip_names names;
        std::vector<uint32_t> colours;
    } const cases[] = {
        {"closed pack", kIpTable, 1, true, kT0, kT0 + 3000, 1, {"temp", "temp2"}, {kIpRed, kIpGreen}},
        {"open pack of a configuration", kIpTable, 2, true, kT0 + 1000, now, 3, {"temp2"}, {kIpRed}},
        {"pack without entries", kIpTable, 3, true, kT0 + 2000, kT0 + 4000, 1, {}, {}},
        {"no such pack", kIpTable, 9, false, 0, 0, 0, {}, {}},
        {"no such pack table", "Zaklad/inne", 1, false, 0, 0, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vqxw::message_box_script boxes;
        ip_chart chart(nullptr, &db);
        chart.ctrl.m_packTable = c.table;
        chart.ctrl.m_packId = c.id;
        EXPECT_EQ(chart.ctrl.LoadInfoPack(), c.replaced);
        EXPECT_TRUE(boxes.boxes().empty());
        if (!c.replaced) {
            ip_expect_unchanged(chart);
            continue;
        }
        const ip_chart::shown s = chart.state();
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.end, c.end);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.flags, 3);
        EXPECT_EQ(s.names, c.names);
        EXPECT_EQ(s.colours, c.colours);
        EXPECT_EQ(s.orders, std::vector<int32_t>(c.names.size(), -1));
    }

    // The reload takes the pack first and loads its series over the pack's range.
    ip_chart chart(nullptr, &db);
    chart.ctrl.m_packId = 1;
    ASSERT_TRUE(chart.ctrl.Reload());
    ASSERT_EQ(chart.ctrl.m_series.Series().size(), 2u);
    for (const CGraphSeries *s : chart.ctrl.m_series.Series()) {
        std::lock_guard<std::mutex> guard(const_cast<CGraphSeries *>(s)->lock);
        ASSERT_NE(s->data, nullptr) << s->name;
        EXPECT_EQ(list_count(s->data), 6u) << s->name; // kT0 .. kT0 + 3000
        EXPECT_EQ(s->integrity_ok, 1);
    }
}

// A database lock refused (the file is being updated) stops the chart of a pack: one error box,
// nothing changed.
TEST_F(InfoPackFile, ALockFailureStopsIt)
{
    vqxw::message_box_script boxes;
    ip_chart chart(nullptr, &db);
    chart.ctrl.m_packId = 1;
    db.update_pending = 1;
    EXPECT_FALSE(chart.ctrl.LoadInfoPack());
    db.update_pending = 0;
    EXPECT_EQ(boxes.boxes().size(), 1u);
    ip_expect_unchanged(chart);
}

namespace {

// The site of the tests serves its cache: the handle holds the file's catalogue only, and the
// server's queries are answered from the file (the records as they are), with what a test
// changes: the answer codes, a pack answered twice, altered days of the entries, a refused
// cache update. The queries and cache requests are recorded.
struct ip_site {
    vqxdb_t *server;
    vqxdb_t cache{};
    int packs_answer = 0, entities_answer = 0, update_answer = 1;
    bool pack_twice = false;
    std::vector<uint32_t> altered_days;
    uint8_t limited = 0;
    struct query {
        std::string table;
        uint32_t id;
        int32_t from, to;
        size_t filters;
        std::string key;
    };
    std::vector<query> pack_queries, entity_queries;
    std::vector<log_cache_request_t> updates;

    static CSite *site() { return reinterpret_cast<CSite *>(static_cast<intptr_t>(7)); }

    explicit ip_site(vqxdb_t *file) : server(file)
    {
        vqxdb_init(&cache);
        EXPECT_EQ(vqxdb_open(&cache, "fake:", 0, nullptr, 0), 0);
        // The server's table list of the file.
        pbuf_t pb;
        pbuf_init(&pb);
        std::vector<vqxdb_table_t *> tables;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(server, &it); t != nullptr; t = vqxdb_table_next(server, &it))
            tables.push_back(t);
        pbuf_put_bool(&pb, false);
        pbuf_put_u32(&pb, static_cast<uint32_t>(tables.size()));
        for (const vqxdb_table_t *t : tables) {
            pbuf_put_u32(&pb, static_cast<uint32_t>(t->type));
            const std::string info = t->info != nullptr ? t->info : "";
            pbuf_put_blob(&pb, t->name, static_cast<uint32_t>(std::strlen(t->name) + 1));
            pbuf_put_blob(&pb, info.c_str(), static_cast<uint32_t>(info.size() + 1));
            for (int32_t v : {t->rec_count, t->t_min, t->t_max, 0, 0}) pbuf_put_u32(&pb, static_cast<uint32_t>(v));
        }
        pbuf_rewind(&pb);
        EXPECT_EQ(vqxdb_reload(&cache, &pb), 0);
        pbuf_free(&pb);

        logdata_host_t h;
        h.read_table = [this](CSite *, int32_t type, const char *name, int32_t from, int32_t to, list_t *records,
                              list_t *days) {
            vqxdb_table_t *t = vqxdb_table_find(server, type, name);
            return t == nullptr ? 0 : vqxdb_table_read(server, t, from, to, records, days);
        };
        h.read_info_packs = [this](CSite *, const char *table, uint32_t id, int32_t from, int32_t to,
                                   const std::vector<vqxdb_info_pack_filter_t> &filters, list_t *out,
                                   uint8_t *more) {
            pack_queries.push_back({table, id, from, to, filters.size(), {}});
            if (packs_answer != 0) return packs_answer;
            ip_records f;
            for (const auto &x : filters) f.add(&x, sizeof x);
            vqxdb_table_t *t = vqxdb_table_find(server, VQXDB_TYPE_INFO_PACK, table);
            int rc = vqxdb_table_get_info_pack(server, t, id, from, to, &f.list, out, nullptr, 0);
            if (rc == 0 && pack_twice && list_count(out) == 1) {
                void *copy = std::malloc(14);
                std::memcpy(copy, list_node_data(out, list_first(out)), 14);
                list_append(out, copy);
            }
            if (more != nullptr) *more = limited;
            return rc;
        };
        h.read_pack_entities = [this](CSite *, const char *table, uint32_t id, const char *key, list_t *out,
                                      list_t *days) {
            entity_queries.push_back({table, id, 0, 0, 0, key != nullptr ? key : ""});
            if (entities_answer != 0) return entities_answer;
            vqxdb_table_t *t = vqxdb_table_find(server, VQXDB_TYPE_PACK, table);
            for (uint32_t d : altered_days) {
                auto *item = static_cast<uint32_t *>(std::malloc(sizeof d));
                *item = d;
                list_append(days, item);
            }
            return vqxdb_table_get_pack(server, t, id, key, out, 0);
        };
        h.update_cache = [this](CSite *, const std::vector<log_cache_request_t> &requests, bool, bool, QWidget *,
                                bool) {
            updates.insert(updates.end(), requests.begin(), requests.end());
            return update_answer;
        };
        LogDataSetHost(std::move(h));
    }
    ~ip_site()
    {
        LogDataSetHost({});
        vqxdb_close(&cache);
    }
};

} // namespace

// The reads of a cache the site serves go to the server's queries with the arguments unchanged
// and give its records as they are, the entries' altered days as a table read gives them, the
// limited flag and the error codes; without a site they are refused.
TEST_F(InfoPackFile, TheReadsOfACacheTheSiteServes)
{
    ip_site site(&db);
    ASSERT_TRUE(LogDataServedBySite(&site.cache));
    vqxdb_table_t *packs = vqxdb_table_find(&site.cache, VQXDB_TYPE_INFO_PACK, kIpTable);
    vqxdb_table_t *entities = vqxdb_table_find(&site.cache, VQXDB_TYPE_PACK, kIpTable);
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(entities, nullptr);

    vqxdb_info_pack_filter_t piec{};
    std::strcpy(piec.key, "device_name");
    std::strcpy(piec.value, "Piec");
    piec.mode = VQXDB_INFO_PACK_FILTER_EQUALS;
    ip_records filters, out;
    filters.add(&piec, sizeof piec);
    site.limited = 1;
    uint8_t limited = 0;
    ASSERT_EQ(ReadInfoPacks(site.site(), &site.cache, packs, 0, kT0 - 5, kT0 + 5000, &filters.list, &out.list,
                            &limited),
              0);
    EXPECT_EQ(out.ids(), std::vector<int32_t>{1});
    EXPECT_EQ(std::memcmp(out.all()[0], ip_packs()[0].data(), 14), 0);
    EXPECT_EQ(limited, 1);
    ASSERT_EQ(site.pack_queries.size(), 1u);
    EXPECT_EQ(site.pack_queries[0].table, kIpTable);
    EXPECT_EQ(site.pack_queries[0].from, kT0 - 5);
    EXPECT_EQ(site.pack_queries[0].to, kT0 + 5000);
    EXPECT_EQ(site.pack_queries[0].filters, 1u);

    site.altered_days = {19675, 19676};
    ip_records entries, days;
    ASSERT_EQ(ReadInfoPackEntity(site.site(), &site.cache, entities, 2, "config_id", &entries.list, &days.list), 0);
    EXPECT_EQ(entries.values(), ip_names{"5"});
    EXPECT_EQ(std::memcmp(entries.all()[0], ip_entries()[7].data(), 328), 0);
    ASSERT_EQ(list_count(&days.list), 2u);
    EXPECT_EQ(*static_cast<uint32_t *>(list_node_data(&days.list, list_first(&days.list))), 19675u);
    ASSERT_EQ(site.entity_queries.size(), 1u);
    EXPECT_EQ(site.entity_queries[0].id, 2u);
    EXPECT_EQ(site.entity_queries[0].key, "config_id");

    site.packs_answer = 0x30000011;
    site.entities_answer = 0x30000011;
    ip_records none;
    EXPECT_EQ(ReadInfoPacks(site.site(), &site.cache, packs, 0, 0, 0, nullptr, &none.list, nullptr), 0x30000011);
    EXPECT_EQ(ReadInfoPackEntity(site.site(), &site.cache, entities, 1, nullptr, &none.list, nullptr), 0x30000011);
    EXPECT_EQ(ReadInfoPacks(nullptr, &site.cache, packs, 0, 0, 0, nullptr, &none.list, nullptr), LOGDATA_E_INPUT);
    EXPECT_EQ(ReadInfoPackEntity(nullptr, &site.cache, entities, 1, nullptr, &none.list, nullptr), LOGDATA_E_INPUT);
}

// The chart of a pack of a site: the pack table brought into the cache up to a day after now,
// the entities for the pack's range; altered days clear the series' integrity (warned after the
// reload); a pack id giving two packs or a refused cache update changes nothing; a read error
// is shown once and stops it (the range already taken when the entries fail).
TEST_F(InfoPackFile, TheChartOfAPackOfASite)
{
    const int32_t now = kT0 + 100000;
    {
        ip_site site(&db);
        vqxw::message_box_script boxes;
        ip_chart chart(site.site(), &site.cache);
        chart.ctrl.m_packId = 1;
        site.altered_days = {19675};
        ASSERT_TRUE(chart.ctrl.Reload());
        // The pack table, then its entries (the series' own follow with their load).
        ASSERT_GE(site.updates.size(), 2u);
        EXPECT_EQ(site.updates[0].type, VQXDB_TYPE_INFO_PACK);
        EXPECT_EQ(site.updates[0].name, kIpTable);
        EXPECT_EQ(site.updates[0].to, now + 86400);
        EXPECT_EQ(site.updates[1].type, VQXDB_TYPE_PACK);
        EXPECT_EQ(site.updates[1].from, kT0);
        EXPECT_EQ(site.updates[1].to, kT0 + 3000);
        EXPECT_EQ(chart.state().names, (ip_names{"temp", "temp2"}));
        for (const CGraphSeries *s : chart.ctrl.m_series.Series()) EXPECT_EQ(s->integrity_ok, 0) << s->name;
        EXPECT_EQ(chart.ctrl.m_dataIntegrity, 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_GRAPH_INTEGRITY));
    }
    struct {
        const char *what;
        bool pack_twice;
        int packs_answer, entities_answer, update_answer;
        size_t boxes;
        bool range_taken;
    } const stops[] = {
        {"two packs of the id", true, 0, 0, 1, 0, false},
        {"the packs' read fails", false, 0x30000011, 0, 1, 1, false},
        {"the entries' read fails", false, 0, 0x30000011, 1, 1, true},
        {"the cache update is refused", false, 0, 0, 0, 0, false},
    };
    for (const auto &c : stops) {
        SCOPED_TRACE(c.what);
        ip_site site(&db);
        site.pack_twice = c.pack_twice;
        site.packs_answer = c.packs_answer;
        site.entities_answer = c.entities_answer;
        site.update_answer = c.update_answer;
        vqxw::message_box_script boxes;
        ip_chart chart(site.site(), &site.cache);
        chart.ctrl.m_packId = 1;
        EXPECT_FALSE(chart.ctrl.LoadInfoPack());
        EXPECT_EQ(boxes.boxes().size(), c.boxes);
        if (!c.range_taken) {
            ip_expect_unchanged(chart);
            continue;
        }
        const ip_chart::shown s = chart.state();
        EXPECT_EQ(s.start, kT0);
        EXPECT_EQ(s.end, kT0 + 3000);
        EXPECT_EQ(s.mode, 7);
        EXPECT_EQ(s.names, ip_names{"temp"});
    }
}
