// The "odbc:" backend: the measurement data written into any database the ODBC driver manager
// (unixODBC) reaches, in one of two modes.
//
// Both modes keep a catalogue "tv" of exported variables and one table "tv<N>" of times and
// values per variable. Export mode adds "CURRENT_DATA" with the latest value of each. Cloud mode
// works instead on two tables that the cloud side provides and this backend never creates:
// "JSON_DATA" (documents the engine publishes, one row per document type) and
// "EXTERNAL_ORDER" (orders the cloud places for the engine). Every table name carries the configured prefix; "INFO" holds the
// layout version.
//
// The location after "odbc:" is not used: the connection comes from the open options'
// connection record (vqxdb_odbc_params_t). The handle's path is "odbc".
//
// Ownership: the backend context owns the ODBC handles (environment, connection, at most one
// statement) and the current-data cache; the caller's parameter record is copied at open.
// Records of types 19 and 32 are the packed byte layouts below; type 31 passes the caller's
// vqxdb_json_data_t, whose text stays the caller's.
//
// Locks: the context's recursive mutex is the handle's lock; the directory read, the appends,
// rename, reconnect and close take it too, so the statements of one handle never overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/call_data.h"
#include "common/list.h"
#include "db/vqxdb.h"

// A cloud table that does not exist (the cloud thread reports it).
#define VQXDB_ODBC_E_TABLE_MISSING 1237
// A statement failed, or the handle is not connected.
#define VQXDB_ODBC_E_STATEMENT 31

// Decimal separators of vqxdb_odbc_params_t.
#define VQXDB_ODBC_SEPARATOR_POINT 0
#define VQXDB_ODBC_SEPARATOR_COMMA 1
#define VQXDB_ODBC_SEPARATOR_SYSTEM 2

#define VQXDB_ODBC_PREFIX_SIZE 32

// Connection parameters, given as the open options' connection record. NULL texts are absent.
typedef struct vqxdb_odbc_params_t {
    const char *workstation_id;  // WSID, at most 63 characters
    const char *database;        // DATABASE, at most 63
    const char *user;            // UID, at most 63
    const char *password;        // PWD, at most 63
    const char *data_source;     // DSN, at most 255; NULL: "default"
    const char *connection_text; // appended to the connection string, at most 511
    int32_t separator;           // VQXDB_ODBC_SEPARATOR_*; any other value keeps the current one
    uint8_t datetime; // 1: DATETIME columns and plain quoted time literals; 0: TIMESTAMP and {ts}
    char prefix[VQXDB_ODBC_PREFIX_SIZE]; // of every table name: letters, digits and '_'
    uint8_t cloud_mode; // 1: JSON_DATA and EXTERNAL_ORDER instead of CURRENT_DATA
    uint8_t single_insert;               // 1: a list of measurements is one statement per record
} vqxdb_odbc_params_t;

extern const vqxdb_ops_t vqxdb_ops_odbc;

// ---- Records of the types only this backend stores ----

// Type 19, current data: t (0, 4), value cell (4, 5), name (9, 80), info (89, 81), valid
// (170, 1), existence time (171, 4; the backend's cache keeps it, callers pass 0).
typedef struct vqxdb_current_data_t {
    int32_t t;
    uint8_t v[5];
    char name[80];
    char info[81];
    uint8_t valid;
    uint32_t exist_time;
} vqxdb_current_data_t;
void vqxdb_current_data_decode(const uint8_t in[VQXDB_CURRENT_DATA_SIZE],
                               vqxdb_current_data_t *out);
void vqxdb_current_data_encode(const vqxdb_current_data_t *in,
                               uint8_t out[VQXDB_CURRENT_DATA_SIZE]);

// Type 32, external order: id (0, 4), t (4, 4), command (8, 33), param1 (41, 4), param2 (45, 4),
// param_str1 (49, 257), param_str2 (306, 257), username (563, 33), done (596, 1).
typedef struct vqxdb_external_order_t {
    uint32_t id;
    int32_t t;
    char command[33];
    uint32_t param1;
    uint32_t param2;
    char param_str1[257];
    char param_str2[257];
    char username[33];
    uint8_t done;
} vqxdb_external_order_t;
void vqxdb_external_order_decode(const uint8_t in[VQXDB_EXTERNAL_ORDER_SIZE],
                                 vqxdb_external_order_t *out);
void vqxdb_external_order_encode(const vqxdb_external_order_t *in,
                                 uint8_t out[VQXDB_EXTERNAL_ORDER_SIZE]);

// One row of "SELECT id,t,command,param1,param2,param_str1,param_str2,username,done" as the
// driver gave its columns in text form (NULL for SQL NULL) into an order: numbers as unsigned
// 32-bit (NULL or not a number: 0), t read as a UTC date and time "YYYY-MM-DD hh:mm:ss" with
// optional fraction (NULL or unreadable: 0), texts cut to their fields, done from "1", "t",
// "true", "y" (any case) or a nonzero number. 0, or 0x20000002 for a row with other than nine
// columns.
int vqxdb_odbc_order_from_row(const char *const *columns, size_t count,
                              vqxdb_external_order_t *out);

// ---- Helpers shared with the engine ----

// A connection text with the value of every PWD= and PASSWORD= attribute (any case, braced or
// not) replaced by "***", for log lines.
std::string vqxdb_odbc_mask_connection(const char *text);

// The data sources the driver manager knows (user and system), as call_data_string_pair_t
// items (name, description; each cut to 255 characters) appended to out. 0, or 0x20000002 when
// no ODBC environment or connection handle can be made.
int vqxdb_odbc_data_sources(list_t *out);
