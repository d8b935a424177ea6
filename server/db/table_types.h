// Table types: every fact of a table type in its row of one constant table.
//
// A table's type (VQXDB_TYPE_*, vqxdb.h) decides the layout of its fixed records, the SQL table
// that the SQL backends keep for it, which times a record spans and how a range selects it, the
// fields the per-day checksums cover, and the rules of the front end and of the writers, readers
// and deleters that differ by type. Code asks the type's row (vqxdb_type_row) for these facts
// instead of switching on type numbers: a new table type is one new row, plus a field list
// (its record codec) when its record has a layout of its own.
//
// The SQL table of a type is the same for every SQL backend: the field list names its columns
// in the order of the backend's statements, with the column types and keys; a backend renders
// them in its own dialect (fdb/fdb_types.cpp for Firebird).
//
// The table is constant: no lock, nothing allocated; callable from any thread.
#pragma once

#include <cstdint>
#include <span>

// How a record field is held (the letters of the layouts below).
enum vqxdb_field_kind : char {
    VQXDB_FIELD_TIME = 't',      // signed 32-bit Unix time, a TIMESTAMP column
    VQXDB_FIELD_TIME_END = 'e',  // as TIME; 0 (an open end) is stored as 2147483647
    VQXDB_FIELD_TIME_NULL = 'n', // as TIME; -1 is stored as NULL and read back as -1
    VQXDB_FIELD_U8 = 'b',
    VQXDB_FIELD_U16 = 'h',
    VQXDB_FIELD_I32 = 'i',
    VQXDB_FIELD_U32 = 'u',
    VQXDB_FIELD_TEXT = 's',  // zero-terminated text of the field's width
    VQXDB_FIELD_VALUE = 'v', // 5-byte value cell typed by the table's info string (infostr.h)
};

// SQL column types of the fields.
enum vqxdb_column_kind : uint8_t {
    VQXDB_COLUMN_TIMESTAMP,
    VQXDB_COLUMN_SMALLINT,
    VQXDB_COLUMN_INTEGER,
    VQXDB_COLUMN_VARCHAR, // of the field's sql_length
    VQXDB_COLUMN_VALUE,   // SMALLINT, INTEGER or FLOAT by the info string's format
};

// Column flags.
#define VQXDB_COLUMN_KEY 0x1      // part of the primary key
#define VQXDB_COLUMN_NOT_NULL 0x2 // declared NOT NULL

// One field of a fixed record and the SQL column that holds it. Records are packed and
// little-endian; a field is read and written through the record codec (record.h).
typedef struct vqxdb_field_t {
    uint16_t offset;
    uint16_t width;
    char kind;                // vqxdb_field_kind
    const char *column;       // the SQL column, also the field's name for the record codec
    uint8_t sql;              // vqxdb_column_kind
    uint16_t sql_length;      // VARCHAR: the declared length (texts are cut to it and to width - 1)
    uint8_t column_flags = 0; // VQXDB_COLUMN_KEY, VQXDB_COLUMN_NOT_NULL
} vqxdb_field_t;

// One field covered by the per-day checksum: a little-endian number of 1 to 4 bytes, or a
// text of at most width characters. The order of a type's list is part of every stored sum.
typedef struct vqxdb_checksum_field_t {
    uint16_t offset;
    uint16_t width;
    bool text;
} vqxdb_checksum_field_t;

// An index created after the SQL table: named "ix_table_<name><N>", on the given columns.
typedef struct vqxdb_index_t {
    const char *name;
    const char *columns;
} vqxdb_index_t;

// How a range [from, to] selects the records of a type (reads, counts and deletes).
enum vqxdb_range_rule : uint8_t {
    VQXDB_RANGE_POINT,        // start column inside the range
    VQXDB_RANGE_OVERLAP,      // the span [start, end] meets the range
    VQXDB_RANGE_OVERLAP_OPEN, // as OVERLAP; an end of 0 (not ended) meets every later range
    VQXDB_RANGE_INSIDE,       // the span lies inside the range
    VQXDB_RANGE_BY_END,       // end column inside the range
    VQXDB_RANGE_ALL,          // no time: every record
    VQXDB_RANGE_NONE,         // no range reader
};

// Row flags.
// Front end.
#define VQXDB_TYPE_F_KEY 0x1  // key table: time queries over all tables pass over its open range
#define VQXDB_TYPE_F_INFO 0x2 // carries an info string typing its value cell; required to open
#define VQXDB_TYPE_F_SIZED_BY_VALUE 0x4       // the record ends after the value cell's own bytes
#define VQXDB_TYPE_F_BUFFER_DROPS_REPEATS 0x8 // buffering drops a record equal to a recent one
#define VQXDB_TYPE_F_BUFFER_ONE_PER_NAME 0x10 // buffering keeps one record per name (bytes 4-83)
#define VQXDB_TYPE_F_NOT_COPIED 0x20          // a copy of a store passes it over
// Stores.
#define VQXDB_TYPE_F_UNTIMED 0x100  // the catalogue keeps no time range and no record count
#define VQXDB_TYPE_F_NAMED 0x200    // the SQL table carries the table's name (an identifier)
#define VQXDB_TYPE_F_REPLACES 0x400 // a write that meets a stored key replaces that row
#define VQXDB_TYPE_F_ROWS 0x800     // list writer and reader pass whole rows; a time of -1 is NULL
#define VQXDB_TYPE_F_DROP_REPEATED_ROWS 0x1000 // readers drop a row equal to the one before
#define VQXDB_TYPE_F_TRIM 0x2000               // readers trim the blanks around texts
#define VQXDB_TYPE_F_DISTINCT 0x4000           // readers return distinct rows only
#define VQXDB_TYPE_F_CELL_BY_COLUMN 0x8000     // a value read back takes its column's width
#define VQXDB_TYPE_F_DAY 0x10000               // a record covers the whole UTC day of its time
#define VQXDB_TYPE_F_KEPT 0x20000              // never dropped by a table delete; a cache keeps it
#define VQXDB_TYPE_F_NO_RANGE_DELETE 0x40000   // range deletes leave its records alone
#define VQXDB_TYPE_F_NO_PURGE 0x80000          // a range delete of the whole store passes it over
#define VQXDB_TYPE_F_MOVES_START                                                                   \
    0x100000 // a range delete makes a span that begins in the
             // range and ends after it begin after it
#define VQXDB_TYPE_F_OPEN_MARKER                                                                   \
    0x200000 // the newest time 1 in the catalogue marks a record still open (an alarm period
             // that has not ended) until the next recount
// Per-day checksums.
#define VQXDB_TYPE_F_FIRST_DAY 0x1000000      // a record counts in the day of its first time only
#define VQXDB_TYPE_F_NO_RUNNING_SUM 0x2000000 // a day's sum is always computed afresh
#define VQXDB_TYPE_F_DELETE_SPANS                                                                  \
    0x4000000 // a range delete reaches records counted on days
              // other than its edges

typedef struct vqxdb_type_row_t {
    int type;
    int size;           // bytes vqxdb_get_data_size reports
    int record_size;    // bytes of the record layout
    uint32_t flags = 0; // VQXDB_TYPE_F_*
    // The record layout in SQL column order; empty for a type without an SQL table.
    std::span<const vqxdb_field_t> fields = {};
    // Offsets of the record's first and last time; -1: no time (first) or the first (last).
    int16_t time_first = 0;
    int16_t time_last = -1;
    // The SQL table.
    std::span<const vqxdb_index_t> indexes = {};
    // UPDATE OR INSERT matches on these columns: "*" every column, "" the primary key, NULL
    // none (a plain INSERT).
    const char *matching = "*";
    const char *start_column = "t";   // the time column ranges select and order by; NULL: none
    const char *end_column = nullptr; // the end of a span; NULL for point records
    uint8_t read = VQXDB_RANGE_POINT; // vqxdb_range_rule of the range readers
    const char *read_order = nullptr; // ORDER BY of the range readers; NULL: start_column
    uint8_t range_delete = VQXDB_RANGE_POINT; // vqxdb_range_rule of the range deletes
    // The list writer that binds every record to one prepared statement, by its name in trace
    // lines (list_trace, when set, names its first line); NULL: records are written one by one.
    const char *list_writer = nullptr;
    const char *list_trace = nullptr;
    // Deleting and updating one given record: the columns that identify it (comma-separated;
    // an update sets every other column); NULL: refused.
    const char *delete_match = nullptr;
    const char *update_match = nullptr;
    // The fields the per-day checksum sums, in sum order; empty: no checksums.
    std::span<const vqxdb_checksum_field_t> checksum = {};
    int child_type = 0; // the type of the table holding its entries under the same name
} vqxdb_type_row_t;

// The row of a type, NULL for a type number that names no table type.
const vqxdb_type_row_t *vqxdb_type_row(int type);
// Every row, in type order.
std::span<const vqxdb_type_row_t> vqxdb_type_rows(void);
// Whether the type's row has the flag; false for an unknown type.
bool vqxdb_type_has(int type, uint32_t flag);
// True for the key types whose time range may stay undetermined (7, 12, 16, 20, 21).
bool vqxdb_type_is_key(int type);
// The field of a row named by its column, NULL when the layout has none.
const vqxdb_field_t *vqxdb_type_field(const vqxdb_type_row_t *row, const char *column);
