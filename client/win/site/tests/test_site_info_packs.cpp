// The site's answers to the logged-data documents' info-pack reads of a cache the site serves,
// against a vqxdnt child whose cache file the test seeds with info packs and their entries while
// the engine is stopped: the server's queries (commands 48 and 47) give the records as the
// engine's database keeps them, with the arguments passed on unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "data_file_write.h"
#include "info_pack_records.h"
#include "logdata/logdata_host.h"
#include "site/site.h"
#include "site/site_logdata_host.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The single test seeds two packs and three entries, restarts the child, connects a site and reads
// everything back through the two LogDataReadSite calls. Expected results are written as indexes
// into the seeded vectors, so the answer's order is checked as well as its bytes. The fixture owns
// the host, the menu parts and the site, and takes them down again even when an assertion ends the
// test early.
constexpr const char *kSiteIpTable = "Zaklad/kursy";

// The second argument is fixed at 3, so the packs here differ only in id, from and to.
std::vector<uint8_t> site_ip_pack(int32_t id, int32_t from, int32_t to)
{
    return clientwin_test::info_pack_record(id, 3, from, to);
}

using clientwin_test::info_pack_entry_record;
using site_ip_records = clientwin_test::info_pack_records;

// The engine's cache file in the child's folder (empty: not found).
std::string site_ip_cache_file(const std::filesystem::path &dir)
{
    // With the error code, a folder that cannot be opened gives an end iterator instead of an
    // exception; the loop is skipped and the empty path is returned.
    std::error_code ec;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.path().filename() == "cache_fdb.dat") return e.path().string();
    return {};
}

// Gives false as soon as one step fails: ok short-circuits, so after a failed open no append is
// tried on a null table.
bool site_ip_seed(const std::string &file, const std::vector<std::vector<uint8_t>> &packs,
                  const std::vector<std::vector<uint8_t>> &entries)
{
    return clientwin_test::write_data_file(file, [&](vqxdb_t *db) {
        vqxdb_table_t *p = nullptr, *e = nullptr;
        // Both tables carry the same name; only the type separates the packs from their entries.
        bool ok = vqxdb_table_open(db, &p, VQXDB_TYPE_INFO_PACK, kSiteIpTable, nullptr) == 0;
        ok = ok && vqxdb_table_open(db, &e, VQXDB_TYPE_PACK, kSiteIpTable, nullptr) == 0;
        // The append gets a bare pointer without a length, so each vector must hold a whole record
        // of the table's type.
        for (const auto &r : packs) ok = ok && vqxdb_table_append(db, p, r.data()) == 0;
        for (const auto &r : entries) ok = ok && vqxdb_table_append(db, e, r.data()) == 0;
        return ok;
    });
}

class SiteInfoPackEngine : public vqxc_test::engine_suite<SiteInfoPackEngine> {
protected:
    SiteInfoPackEngine() { engine_site_use_window(host_); }
    ~SiteInfoPackEngine() override
    {
        // The host set by SiteSetLogDataHost is cleared before the site goes, so later log-data
        // calls cannot reach a released site through it.
        LogDataSetHost({});
        engine_site_release(site_, parts_);
    }

    engine_site_host host_{"siteinfopack-home-"};
    // Must stay declared before parts_, which is constructed from it.
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(SiteInfoPackEngine, TheServersQueriesGiveTheStoredRecords)
{
    const std::string cache = site_ip_cache_file(server_->dir());
    ASSERT_FALSE(cache.empty()) << server_->output();
    server_->stop();
    const std::vector<std::vector<uint8_t>> packs = {site_ip_pack(1, 1700000000, 1700003000),
                                                     site_ip_pack(2, 1700001000, 0)};
    // The second argument ties an entry to its pack: the first two belong to pack 1, the third to
    // pack 2. Only pack 2 therefore matches device_name equal to "Piec", which is why the filtered
    // case expects index 1.
    const std::vector<std::vector<uint8_t>> entries = {
        info_pack_entry_record(1700000000, 1, "config_id", "0"),
        info_pack_entry_record(1700000001, 1, "input_var1", "Zaklad/Piec/T"),
        info_pack_entry_record(1700001000, 2, "device_name", "Piec")};
    ASSERT_TRUE(site_ip_seed(cache, packs, entries));
    ASSERT_TRUE(server_->start()) << server_->output();
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    SiteSetLogDataHost();

    struct {
        const char *what;
        uint32_t id;
        bool filter;
        std::vector<size_t> packs; // indexes of packs, in the answer's order
    } const pack_cases[] = {
        {"all", 0, false, {0, 1}},
        {"one id", 2, false, {1}},
        {"filtered by an entry", 0, true, {1}},
    };
    for (const auto &c : pack_cases) {
        SCOPED_TRACE(c.what);
        std::vector<vqxdb_info_pack_filter_t> filters;
        if (c.filter) {
            vqxdb_info_pack_filter_t f{};
            std::strcpy(f.key, "device_name");
            std::strcpy(f.value, "Piec");
            f.mode = VQXDB_INFO_PACK_FILTER_EQUALS;
            filters.push_back(f);
        }
        site_ip_records out;
        // Starts at a value other than 0, so the check below proves that the call wrote it.
        uint8_t limited = 9;
        ASSERT_EQ(LogDataReadSiteInfoPacks(site_.get(), kSiteIpTable, c.id, 0, 0, filters, &out.list, &limited), 0)
            << server_->output();
        EXPECT_EQ(limited, 0);
        // Fatal on purpose: the loop below indexes the answer by the expected count.
        ASSERT_EQ(out.all().size(), c.packs.size());
        for (size_t i = 0; i < c.packs.size(); ++i)
            EXPECT_EQ(std::memcmp(out.all()[i], packs[c.packs[i]].data(), 14), 0) << i;
    }

    // For pack 1 a null key gives both entries, while "input_var1" narrows them to index 1. Id 3
    // was never seeded: the call still returns 0, with an empty list.
    struct {
        uint32_t id;
        const char *key;
        std::vector<size_t> entries;
    } const entry_cases[] = {{1, nullptr, {0, 1}}, {1, "input_var1", {1}}, {2, "", {2}}, {3, nullptr, {}}};
    for (const auto &c : entry_cases) {
        SCOPED_TRACE(c.id);
        site_ip_records out, days;
        ASSERT_EQ(LogDataReadSitePackEntities(site_.get(), kSiteIpTable, c.id, c.key, &out.list, &days.list), 0);
        EXPECT_EQ(list_count(&days.list), 0u);
        ASSERT_EQ(out.all().size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(std::memcmp(out.all()[i], entries[c.entries[i]].data(), 328), 0) << i;
    }

    // A table the server does not have: nothing, and no error.
    site_ip_records none;
    // Both calls fill the same list, so the one count below covers them together; the optional
    // last output is passed as null.
    EXPECT_EQ(LogDataReadSiteInfoPacks(site_.get(), "Zaklad/brak", 0, 0, 0, {}, &none.list, nullptr), 0);
    EXPECT_EQ(LogDataReadSitePackEntities(site_.get(), "Zaklad/brak", 1, nullptr, &none.list, nullptr), 0);
    EXPECT_EQ(list_count(&none.list), 0u);
}
