// A data file written by the database layer itself, for the tests that seed one: opened (made
// when missing), locked for writing while the test's fill runs, then unlocked and closed.
#pragma once

#include <functional>
#include <string>

#include "db/vqxdb.h"

namespace clientwin_test {

// True when the open, the lock, the fill and the close all succeeded.
inline bool write_data_file(const std::string &file, const std::function<bool(vqxdb_t *db)> &fill)
{
    vqxdb_global_init();
    vqxdb_t db;
    vqxdb_init(&db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    if (vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &options, 0) != 0) return false;
    const bool ok = vqxdb_lock(&db, true) == 0 && fill(&db);
    vqxdb_unlock(&db);
    return vqxdb_close(&db) == 0 && ok;
}

} // namespace clientwin_test
