// Measurement database files for the shell's tests, made through the database layer as the
// engine makes its archives: one table of measurements (type 2) per file, a record a minute,
// and their count read back with isql-fb as a person checking the file would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "isql.h"

namespace shell_test {

// Writes count measurements of the table, one a minute from `from` (value: the minute's index
// plus seed), into the file at path (made when missing).
inline void write_archive(const std::string &path, const char *table, int32_t from, int count,
                          int seed = 0) {
    vqxdb_t db;
    vqxdb_init(&db);
    const std::string location = "fdb:" + path;
    ASSERT_EQ(vqxdb_open(&db, location.c_str(), 0, nullptr, 0), 0) << path;
    vqxdb_table_t *t = nullptr;
    const int rc = vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, table,
                                    "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7");
    if (rc != 0) vqxdb_close(&db);
    ASSERT_EQ(rc, 0);
    for (int i = 0; i < count; ++i) {
        uint8_t r[9] = {};
        const int32_t at = from + 60 * i;
        const int16_t v = static_cast<int16_t>(i + seed);
        memcpy(r, &at, 4);
        memcpy(r + 4, &v, 2);
        const int written = vqxdb_table_append(&db, t, r);
        if (written != 0) vqxdb_close(&db);
        ASSERT_EQ(written, 0);
    }
    ASSERT_EQ(vqxdb_close(&db), 0);
}

// The records of the named measurement table in [from, to] (seconds since 1970, UTC) by
// isql-fb; -1 when the table is not in the file.
inline long count_records(const std::string &path, const char *table, int32_t from, int32_t to,
                          const std::string &work) {
    std::string out = vqx_test::isql(
        path, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" +
                  std::string(table) + "';",
        work, vqxdb_fdb_default_password());
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) return -1;
    auto stamp = [](int32_t t) {
        time_t tt = t;
        struct tm g;
        gmtime_r(&tt, &g);
        char text[32];
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &g);
        return std::string(text);
    };
    out = vqx_test::isql(path,
                         "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() +
                             " WHERE t >= '" + stamp(from) + "' AND t <= '" + stamp(to) + "';",
                         work, vqxdb_fdb_default_password());
    if (!std::regex_search(out, m, std::regex("N=([0-9]+)\\|"))) return -1;
    return std::stol(m[1].str());
}

} // namespace shell_test
