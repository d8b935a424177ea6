// A scripted in-memory backend ("mem:") for testing the database front end without a store.
//
// Records live in a process-wide store keyed by the location, so that a reopen sees what an
// earlier handle wrote; the location is also a file path: when the file is missing at open the
// store of that location starts empty (and the file is created), so deleting the file deletes
// the database. Every operation is counted by name and can be made to fail with a chosen code.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/vqxdb.h"

namespace memdb {

using record = std::vector<uint8_t>;

struct table_data {
    int type = 0;
    std::string name;
    std::string info;
    uint32_t id = 0;
    int record_size = 0;
    std::vector<record> records; // in append order
};

struct store {
    std::map<uint32_t, table_data> tables; // by id
    uint32_t next_id = 1;
};

struct state {
    std::map<std::string, int> calls;    // operation name -> number of calls
    std::map<std::string, int> failures; // operation name -> code it answers
    std::function<void()> on_open;       // runs inside the backend's open
    std::function<void()> on_copy;       // runs inside copy (with the handle's lock held)
    std::function<void()> on_append;     // runs inside table_append_list (lock held)
    std::vector<size_t> appended_lists;  // sizes of the lists handed to table_append_list
    std::vector<int> appended_in;        // per list: the batch it went into (0: none)
    int batches = 0;                     // batches begun; the open one is number `batches`
    bool batch_open = false;
    bool tables_open = false;                 // a creation of tables together is open
    std::vector<std::string> made_together;   // tables made by a creation's commit, in order
    std::set<std::string> refused_tables;     // names table_open refuses (VQXDB_E_BROKEN)
    bool time_from_tables = true;        // table_get_time_min/max answer from the stored data
};

extern const vqxdb_ops_t ops;

// The batch operation: a snapshot of the store at its begin is put back when it is rolled back
// or its commit fails ("batch_commit" scripted to fail); calls counted as "batch_begin",
// "batch_commit" and "batch_rollback". Tables opened between the steps TABLES_BEGIN and
// TABLES_COMMIT ("tables_begin", "tables_commit") are made at the commit; a failing commit
// makes none of them.
// Registers the backend and clears the scripted state and every store.
void reset();
state &script();
store &store_of(const std::string &location);

// Records of a table as the backend holds them (by type and name), or empty.
std::vector<record> records(const std::string &location, int type, const std::string &name);

// Adds a table with records straight into the store and the open handle's list.
vqxdb_table_t *add_table(vqxdb_t *db, const std::string &location, int type,
                         const std::string &name, const std::string &info,
                         const std::vector<record> &records = {});

// The backend's mutex of an open handle (the handle's lock).
sys_mutex_t *lock_of(vqxdb_t *db);

// A 9-byte measurement record: time, then a 16-bit value in the cell.
record data_record(int32_t t, int16_t v);

} // namespace memdb
