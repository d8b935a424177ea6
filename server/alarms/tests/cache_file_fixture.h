// A data cache file of the test's own in a temporary folder, opened for each test and reset
// after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "vqx_test.h"

class cache_file_test : public ::testing::Test {
  protected:
    explicit cache_file_test(const char *prefix) : dir_(prefix) {}
    void SetUp() override {
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_cache_init(&cache_);
        file_ = (dir_.path() / "data" / "cache_fdb.dat").string();
        ASSERT_EQ(vqxs_db_cache_open(&cache_, nullptr, file_.c_str(), true), 0);
    }
    void TearDown() override {
        vqxs_db_reset(&cache_.db);
        vqxdb_global_done();
    }

    vqx_test::temp_dir dir_;
    std::string file_;
    vqxs_db_cache_t cache_;
};
