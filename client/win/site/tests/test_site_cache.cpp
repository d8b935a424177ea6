// The site's queries of the server's logged data against a vqxdnt child whose demo sensor logs
// every 2 s: a table's records for a time range, the empty note and info-pack answers, the
// catalogue record, and the copy of the (still empty) cache into a new database.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "site/site.h"
#include "site/site_menu.h"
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
        return site_->GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600, now + 3600,
                                        VQXDB_DATA_RECORD_SIZE, &data) == 0 &&
               data.count > 0;
    })) << server_->output();
    EXPECT_EQ(data.records.size(), size_t{data.count} * data.record_size);

    vqxc_cache_result_t none;
    EXPECT_EQ(site_->GetCacheTableData(VQXDB_TYPE_DATA, (table + "X").c_str(), now - 3600,
                                       now + 3600, VQXDB_DATA_RECORD_SIZE, &none),
              0);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(site_->GetCacheInfoEntity((site_->name() + "/p").c_str(), 1, "k", &none), 0);
    EXPECT_EQ(none.count, 0u);
    uint8_t info[VQXC_TABLE_INFO_SIZE];
    EXPECT_EQ(site_->GetCacheTableInfo(info), 0);

    // Nothing has been downloaded into the cache: the copy with the range check copies nothing.
    vqxdb_t target;
    vqxdb_init(&target);
    const std::string file = "fdb:" + (host_.dir.path() / "kopia.fdb").string();
    ASSERT_EQ(vqxdb_open(&target, file.c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(site_->CopyCache(&target, now - 3600, now + 3600, true, nullptr), 0);
    EXPECT_EQ(vqxdb_close(&target), 0);
}
