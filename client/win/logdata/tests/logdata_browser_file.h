// The data file of the browser's tests: a table of every kind the browser shows (and one it
// does not), written by the database layer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/table_types.h"
#include "logdata_test_files.h"
#include "vqx_test.h"

namespace logdata_test {

// A record of a type: zeros with the type's first time set.
inline std::vector<uint8_t> browser_record(int type, int32_t t)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    std::vector<uint8_t> r(static_cast<size_t>(row->size), 0);
    if (row->time_first >= 0) std::memcpy(r.data() + row->time_first, &t, 4);
    if (row->time_last > 0) std::memcpy(r.data() + row->time_last, &t, 4);
    return r;
}

class LogBrowserFile : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"browser-"};
    std::string file = (dir.path() / "all.fdb").string();

    void SetUp() override
    {
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, file));
        const auto some = [&](int type, int n) {
            std::vector<std::vector<uint8_t>> r;
            for (int i = 0; i < n; ++i) {
                r.push_back(browser_record(type, kT0 + i * 60));
                // Info packs are told apart by their id, the record's first field.
                if (type == VQXDB_TYPE_INFO_PACK) {
                    const int32_t id = i + 1;
                    std::memcpy(r.back().data(), &id, 4);
                }
            }
            return r;
        };
        // In the catalogue's order (by type, then name) the alarm events come first.
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Piec/T", kTempInfo,
                           {history_record(kT0, 200), history_record(kT0 + 600, 210)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Auto/lat", kLatInfo, {history_record(kT0, 500)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Auto/lon",
                           "x3.1|deg|888.8|43|4|f830|157c|7fff|7fff|7", {history_record(kT0, 190)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_ALARM_PERIOD, "Piec/T", kTempInfo,
                           {period_record(kT0 + 60, kT0 + 120, 2)}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_TEXT, "Piec/T", nullptr, {text_record(kT0 + 30, "x")}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_ALARM, "alarmy", nullptr, some(VQXDB_TYPE_ALARM, 3)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_USER_EVENT, "zdarzenia", nullptr, some(VQXDB_TYPE_USER_EVENT, 2)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_SN_LOCK, "sn/a", nullptr, some(VQXDB_TYPE_SN_LOCK, 2)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_SN_LOCK, "sn/b", nullptr, some(VQXDB_TYPE_SN_LOCK, 3)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_INFO, "info_only", nullptr, some(VQXDB_TYPE_INFO, 1)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_INFO_PACK, "Trasy", nullptr, some(VQXDB_TYPE_INFO_PACK, 2)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_IMAGE, "Brama", nullptr, some(VQXDB_TYPE_IMAGE, 4)));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_NOTE, "Notatki", nullptr, some(VQXDB_TYPE_NOTE, 1)));
        ASSERT_TRUE(vqxdb_close(&db) == 0);
    }
};


} // namespace logdata_test
