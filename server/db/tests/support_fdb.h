// Shared fixture of the Firebird backend tests: a database file in a temporary folder, opened
// through the front end, and isql-fb run on that file from outside the process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/vqxdb.h"
#include "vqx_test.h"

namespace fdb_test {

// Runs isql-fb with a script on a database file (or, with an empty file, a script that makes
// its own connection, e.g. CREATE DATABASE). Returns the output text; fails the test on an
// exit code other than 0.
std::string isql_file(const std::string &file, const std::string &script,
                      const std::string &work_dir);

} // namespace fdb_test

class FdbFile : public ::testing::Test {
  protected:
    vqx_test::temp_dir dir{"vqxfdb"};
    vqxdb_t db{};
    std::string file;

    void SetUp() override;
    void TearDown() override;
    int open(uint32_t flags = 0, uint8_t checksum_default = 0);
    // The value of a key of the "info" table, "<none>" when missing.
    std::string info(const char *key);
    // Runs isql-fb on the file with one statement (or a script); its output text.
    std::string isql(const std::string &sql);
};
