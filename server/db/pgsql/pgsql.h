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
// Files: pgsql.cpp (library, connection, statements, the operations), pgsql_text.cpp (the
// catalogue's texts from an info string, catalogue rows, literals).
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
