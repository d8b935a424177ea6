// The heliograph and the time source in an open engine: the open reads the heliograph's
// configuration and the site's time source, and the engine's measurement write feeds the
// heliograph, whose day sums land in the main database.
#include <gtest/gtest.h>

#include <string>

#include "common/cfg.h"
#include "common/list.h"
#include "core/server.h"
#include "core/services.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/heliograph.h"
#include "devices/time_source.h"
#include "engine_home.h"

namespace {

constexpr const char *k_helio_engine_info = "x4.0|W/m2|8888|0|4|8000|7ffe|7fff|7fff|7";

TEST(HeliographEngine, MeasurementWritesOfTheVariableCloseItsDays) {
    engine_test::engine_home home;
    {
        cfg_node_t tree;
        cfg_init(&tree);
        std::string file = home.path(VQXS_PATH_CONFIG).string();
        ASSERT_EQ(cfg_set_string_at(&tree, "site", "name", "Farm"), 0);
        ASSERT_EQ(cfg_set_int_at(&tree, "site", "auto_sync_clock", VQXS_TIME_SOURCE_GPS), 0);
        ASSERT_EQ(cfg_set_int_at(&tree, "heliograph", "enable", 1), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, "heliograph", "var_name", "rad"), 0);
        ASSERT_EQ(cfg_save(&tree, file.c_str()), 0);
        cfg_destroy(&tree);
    }
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr), 0);
    // The site set the time source; without a GPS device "now" is the system clock's.
    EXPECT_EQ(vqxs_time_get_source(), VQXS_TIME_SOURCE_GPS);
    EXPECT_NEAR(double(vqxs_time_now()), double(sys_time_now()), 2.0);

    const int32_t day = vqxs_heliograph_period_start(0);
    ASSERT_GT(day, 0);
    vqxdb_info_t info;
    vqxdb_info_parse(&info, k_helio_engine_info);
    auto write = [&](const char *name, int64_t t, int value) {
        uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
        vqxdb_record_set_time(record, static_cast<int32_t>(t));
        vqxdb_value_set_int(value, &info, record + 4);
        return vqxs_data_write(nullptr, name, k_helio_engine_info, record);
    };
    ASSERT_EQ(write("Farm/rad", day + 43200, 300), 0);
    ASSERT_EQ(write("Farm/rad", day + 43800, 300), 0);
    ASSERT_EQ(write("Farm/other", day + 3 * 86400, 300), 0); // not the heliograph's
    EXPECT_EQ(vqxs_heliograph_period_start(0), day);
    ASSERT_EQ(write("Farm/rad", day + 86400 + 7200, 0), 0); // the next day's first reading
    EXPECT_GT(vqxs_heliograph_period_start(0), day);

    vqxdb_t *db = vqxs_db_main();
    ASSERT_EQ(vqxdb_buffer_flush(db, "Farm/rad"), 0);
    for (const char *name : {"Farm/rad_24h", "Farm/rad_24h_time"}) {
        SCOPED_TRACE(name);
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, name);
        ASSERT_NE(t, nullptr);
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(db, t, 0, 0x7FFFFFFF, &n), 0);
        EXPECT_EQ(n, 1u);
    }
    srv.close(nullptr);
}

} // namespace
