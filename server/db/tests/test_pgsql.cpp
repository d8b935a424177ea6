// PostgreSQL export backend.
#include <gtest/gtest.h>

#include "pg_cluster.h"

namespace {

TEST(PgsqlCluster, StartsQueriesRestarts) {
    if (!vqx_test::pg_cluster::available()) GTEST_SKIP() << "PostgreSQL 15 not installed";
    vqx_test::pg_cluster pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    EXPECT_EQ(pg.value("SELECT 1+1;"), "2");
    ASSERT_TRUE(pg.exec("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1,'x'),(2,'y');"));
    ASSERT_TRUE(pg.stop()) << pg.error();
    std::string out;
    EXPECT_FALSE(pg.exec("SELECT 1;", &out));
    ASSERT_TRUE(pg.start()) << pg.error();
    EXPECT_EQ(pg.rows("SELECT a,b FROM t ORDER BY a;"), (std::vector<std::string>{"1|x", "2|y"}));
}

} // namespace
