// The "pgsql:" backend: a write-only export of measurements to a PostgreSQL server.
//
// The server keeps one catalogue table "tv" (a row per exported variable: id, name, info string,
// value format, mode, quantity, unit, limits) and one table "tv<id>" of time and value per
// variable. Tables are made on demand by table_open; table_append inserts one measurement.
// Nothing is read back but the catalogue.
//
// The client library "libpq.so.5" is loaded at open; without it the open fails and the engine
// runs without the export. Values reach the server as statement parameters or as quoted
// literals, never spliced in raw; the password never appears in a log line.
//
// The engine's export does not insert measurement by measurement: it queues them per table
// (pgsql_export.cpp) and its worker writes what is queued, at least every second, as multi-row
// INSERTs of many tables in one transaction (vqxdb_pgsql_append_rows). A batch the connection
// loses stays queued and is written again once the connection is back.
//
// Files: pgsql.cpp (library, connection, statements, the operations, batches of rows),
// pgsql_text.cpp (the catalogue's texts from an info string, catalogue rows, literals),
// pgsql_export.cpp (the export's queue and worker).
//
// Locks: the handle's lock is the context's recursive mutex; every operation runs under it (a
// libpq connection must not be used by two threads at once).
#pragma once

#include <cstdint>
#include <string>

#include "db/infostr.h"
#include "db/vqxdb.h"

// Tag of the backend's log lines.
inline constexpr const char *vqxdb_pgsql_log_tag = "pgsql";

// The connection parameters the open options point at (options->connection). All five are
// required; port 0 is refused.
typedef struct vqxdb_pgsql_connection_t {
    const char *host;
    uint32_t port;
    const char *db;
    const char *user;
    const char *password;
} vqxdb_pgsql_connection_t;

extern const vqxdb_ops_t vqxdb_ops_pgsql;

// Client library file name loaded by the next open (default "libpq.so.5"; NULL restores it).
void vqxdb_pgsql_set_library(const char *path);

// The catalogue's description of a variable, derived from its info string.
typedef struct vqxdb_pgsql_describe_t {
    char format[VQXDB_INFO_TEXT_SIZE + 1]; // normalised letter and the digits ("s3.1")
    char mode[4];                          // "CNT" ... "AVG", or empty
    char quantity[32];                     // the quantity's short name
    char unit[VQXDB_INFO_TEXT_SIZE + 1];
    char min[20]; // limits formatted like values, '.' as separator
    char max[20];
    const char *column_type; // SQL type of the value column (a constant text)
} vqxdb_pgsql_describe_t;

// Fills *out from the info string; 0, or 0x20000002 when the text does not parse.
int vqxdb_pgsql_describe(const char *info, vqxdb_pgsql_describe_t *out);

// The table number of a catalogue row: a decimal id of 0 to 4294967294 and a non-empty name.
// 0, or 0x20000002 for a row that does not qualify.
int vqxdb_pgsql_catalogue_row(const char *id_text, const char *name, uint32_t *id);

// text as an SQL string literal whose meaning does not depend on the server's settings
// (E'...' with quotes and backslashes escaped).
std::string vqxdb_pgsql_literal(const char *text);

// The measurements of one table for vqxdb_pgsql_append_rows: count type 2 records of
// VQXDB_DATA_RECORD_SIZE bytes each at records, oldest first.
typedef struct vqxdb_pgsql_rows_t {
    const char *name;
    const char *info;
    const uint8_t *records;
    size_t count;
    int done; // set once the rows are settled: stored, or refused by the server one by one
} vqxdb_pgsql_rows_t;

// Writes the rows of n tables (made on demand as table_open makes them) in one transaction of
// multi-row INSERTs. When the server refuses the transaction for a row of its own (a time
// already stored), each table is written alone and a table the server still refuses row by
// row, each refused row logged as a single insert's is. Answers 0 when every table is settled;
// 31 when the connection was lost (after the one reset and retry): the tables not marked done
// are to be written again later, and a row the lost transaction may have stored then meets
// itself as a duplicate and is refused alone.
int vqxdb_pgsql_append_rows(vqxdb_t *db, vqxdb_pgsql_rows_t *rows, size_t n);

// The export's queue in front of an open "pgsql:" handle (pgsql_export.cpp). Pushing copies
// the record into its table's queue; the worker (when period_ms is not 0) writes the queues
// every period_ms milliseconds, and as soon as kVqxdbPgsqlExportWakeRows rows wait. Rows a
// lost connection kept queued are written in a later round, in their order.
typedef struct vqxdb_pgsql_export_t vqxdb_pgsql_export_t;

inline constexpr uint32_t kVqxdbPgsqlExportWakeRows = 10000;
// Rows one transaction carries at most.
inline constexpr size_t kVqxdbPgsqlExportBatchRows = 10000;

// Starts the queue (and its worker) for db, which stays open until the queue is stopped.
int vqxdb_pgsql_export_start(vqxdb_t *db, uint32_t period_ms, vqxdb_pgsql_export_t **out);
// Queues one type 2 record of the table name (info as table_open takes it). 0; 8 when the
// queue holds its cap of rows already (VQXDB_BUFFER_CAP_DEFAULT; logged once until it drains).
int vqxdb_pgsql_export_push(vqxdb_pgsql_export_t *x, const char *name, const char *info,
                            const void *record);
// Writes every row queued when called; 0, or the error of the round that stopped (the rows it
// could not write stay queued).
int vqxdb_pgsql_export_flush(vqxdb_pgsql_export_t *x);
// Rows waiting.
uint64_t vqxdb_pgsql_export_queued(vqxdb_pgsql_export_t *x);
// Stops the worker, writes what is queued (what cannot be written is logged and dropped) and
// frees the queue; the handle stays open. NULL is ignored.
void vqxdb_pgsql_export_stop(vqxdb_pgsql_export_t *x);
