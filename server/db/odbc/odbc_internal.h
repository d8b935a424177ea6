// The ODBC backend's own parts, shared by its files: the context, the execution of statements
// with their expected-error classes, the text helpers of the statements and the record writers.
// Not for the backend's users (they see db/odbc/odbc.h).
//
// Every function here runs with the context's mutex held by its caller, except where a
// comment says it takes it.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/sys/sync.h"
#include "db/infostr.h"
#include "db/odbc/odbc.h"
#include "db/vqxdb.h"

// Debug and log category of the backend.
inline constexpr const char *vqxdb_odbc_tag = "odbc";

// Classes of SQLSTATEs, combined into the masks of the expected failures.
#define VQXDB_ODBC_CLASS_EXISTS 1    // the table exists
#define VQXDB_ODBC_CLASS_DUPLICATE 2 // duplicate key, or a warning
#define VQXDB_ODBC_CLASS_MISSING 4   // the table does not exist
#define VQXDB_ODBC_CLASS_COLUMN 8    // the column exists
#define VQXDB_ODBC_CLASS_SYNTAX 16   // syntax error or access violation
#define VQXDB_ODBC_MASK_PROBE 20     // probing SELECTs: table missing or syntax
#define VQXDB_ODBC_MASK_CREATE 1     // CREATE TABLE
#define VQXDB_ODBC_MASK_INSERT 2     // data inserts
#define VQXDB_ODBC_MASK_ALTER 12     // ALTER TABLE ... ADD
#define VQXDB_ODBC_MASK_NONE 0

// The class of one diagnostic record. The general states ("S1000", "HY000") of drivers that
// report every failure so (SQLite's) are told apart by the driver's message.
int vqxdb_odbc_state_class(const char *state, const char *message);

// The backend state. The context block of the handle holds only a pointer to it, so that the
// standard containers live in an object made with new.
struct vqxdb_odbc_state_t {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT; // at most one open statement
    bool connected = false;
    // Connect modes: use the driver connect, first attempt (both set when cleared).
    uint8_t use_driver_connect = 1;
    uint8_t first_attempt = 1;
    bool connect_options = false;   // the driver can set connection options
    bool statement_options = false; // the driver can set statement options
    uint32_t next_id = 0;           // one above the highest id in tv
    char separator = '.';
    uint8_t datetime = 0;
    uint8_t cloud_mode = 0;
    uint8_t single_insert = 0;
    std::string prefix;
    // The parameters of the last connect.
    std::string data_source = "default";
    std::string user, password, database, workstation_id, connection_text;
    // CURRENT_DATA rows by name: the record last written, its exist_time when its row was last
    // known to exist.
    std::map<std::string, vqxdb_current_data_t> current;
};

struct vqxdb_odbc_ctx_t {
    sys_mutex_t mutex;
    vqxdb_odbc_state_t *s;
};

inline vqxdb_odbc_ctx_t *vqxdb_odbc_ctx(vqxdb_t *db) {
    return static_cast<vqxdb_odbc_ctx_t *>(db->context);
}

inline bool vqxdb_odbc_ok(SQLRETURN r) {
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// Rows of a query, every column in text form; NULL columns are empty optionals.
using vqxdb_odbc_row_t = std::vector<std::optional<std::string>>;

// Runs one statement (prepare and execute). Not connected: 31 and *failed set. A failure whose
// every diagnostic record falls in the expected classes answers 0 with *failed set; any other
// is logged with the statement and answers 31. With close_after the statement is freed at the
// end; otherwise it stays open for the caller to fetch from and free (vqxdb_odbc_free_stmt).
int vqxdb_odbc_exec(vqxdb_t *db, const std::string &sql, bool close_after, int expected,
                    bool *failed);
void vqxdb_odbc_free_stmt(vqxdb_odbc_state_t *s);
// Runs a query and fetches every row (texts lose trailing blanks). *failed as vqxdb_odbc_exec.
int vqxdb_odbc_query(vqxdb_t *db, const std::string &sql, int expected,
                     std::vector<vqxdb_odbc_row_t> *rows, bool *failed);
// "SELECT COUNT(*) ..." answered as a number (*failed as above; -1 when no row came).
int vqxdb_odbc_count(vqxdb_t *db, const std::string &sql, int expected, int64_t *count,
                     bool *failed);

// Text helpers of the statements.
// Every single quote doubled.
std::string vqxdb_odbc_quote(const char *text);
// The time literal of the datetime byte, UTC; false for a time that does not convert (-1).
bool vqxdb_odbc_time_literal(const vqxdb_odbc_state_t *s, int32_t t, std::string *out);
// The SQL type of a time column: "DATETIME" or "TIMESTAMP".
const char *vqxdb_odbc_time_type(const vqxdb_odbc_state_t *s);
// The prefixed name of a table.
std::string vqxdb_odbc_table(const vqxdb_odbc_state_t *s, const char *name);
// A name that may stand in a statement as (part of) a table name: letters, digits, '_', at
// most max characters, not empty unless allow_empty.
bool vqxdb_odbc_name_ok(const char *name, size_t max, bool allow_empty);
// The type of v in a variable's table for the info string's format.
std::string vqxdb_odbc_value_type(const vqxdb_odbc_state_t *s, const char *format);
// The descriptive columns of tv and CURRENT_DATA from an info string: format, mode,
// quantity, unit, min and max.
struct vqxdb_odbc_info_cols_t {
    std::string format, mode, quantity, unit, min, max;
};
void vqxdb_odbc_info_columns(const vqxdb_odbc_state_t *s, const vqxdb_info_t *info,
                             vqxdb_odbc_info_cols_t *out);
// The value of a measurement as an SQL literal (numbers with the point, T as a time literal);
// false for an invalid value or one that has no literal.
bool vqxdb_odbc_value_literal(const vqxdb_odbc_state_t *s, const vqxdb_info_t *info,
                              const uint8_t *cell, std::string *out);

// The directory: every type 2 table from tv (with creating: their missing tables made), then
// the fixed tables of the mode. Takes the mutex.
int vqxdb_odbc_read_dir(vqxdb_t *db, bool create);

// Record writers and readers (odbc_records.cpp).
int vqxdb_odbc_append_data(vqxdb_t *db, vqxdb_table_t *table, const uint8_t *record);
int vqxdb_odbc_append_data_list(vqxdb_t *db, vqxdb_table_t *table, list_t *records);
int vqxdb_odbc_append_current(vqxdb_t *db, vqxdb_table_t *table, const uint8_t *record);
int vqxdb_odbc_append_json(vqxdb_t *db, vqxdb_table_t *table, const vqxdb_json_data_t *rec);
int vqxdb_odbc_read_orders(vqxdb_t *db, vqxdb_table_t *table, list_t *out);
int vqxdb_odbc_update_order(vqxdb_t *db, const char *table_name, const uint8_t *record);
int vqxdb_odbc_delete_order(vqxdb_t *db, const char *table_name, const uint8_t *record);
int vqxdb_odbc_delete_json(vqxdb_t *db, const char *table_name, const vqxdb_json_data_t *rec);
