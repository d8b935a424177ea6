// The SQL tables of the Firebird backend by table type: their CREATE statements, the fixed
// binary record of each type and how its fields map to columns, and the statements that
// write one record and read a time range.
//
// Records are packed little-endian structures read and written field by field. The module is
// stateless; its functions are called with the backend's lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/fdb/fdb.h"

// How a record field is held.
enum vqxdb_fdb_field_kind {
    VQXDB_FDB_F_TIME = 't',      // signed 32-bit Unix time, TIMESTAMP column
    VQXDB_FDB_F_TIME_END = 'e',  // as TIME; 0 (open end) is stored as 2147483647
    VQXDB_FDB_F_TIME_NULL = 'n', // as TIME; -1 is stored as NULL and read back as -1
    VQXDB_FDB_F_U8 = 'b',
    VQXDB_FDB_F_U16 = 'h',
    VQXDB_FDB_F_I32 = 'i',
    VQXDB_FDB_F_U32 = 'u',
    VQXDB_FDB_F_TEXT = 's',  // zero-terminated text of the field's width
    VQXDB_FDB_F_VALUE = 'v', // 5-byte value cell typed by the info string
};

typedef struct vqxdb_fdb_field_t {
    uint16_t offset;
    uint16_t width;
    char kind;
    const char *column;
    int sql_type;   // reading: the column's SQL type (the value cell's comes from the info)
    int sql_length; // VARYING: declared length
} vqxdb_fdb_field_t;

typedef struct vqxdb_fdb_type_t {
    int type;
    int record_size;
    std::vector<vqxdb_fdb_field_t> fields; // in column order
} vqxdb_fdb_type_t;

// The description of a type that has an SQL table, or NULL.
const vqxdb_fdb_type_t *vqxdb_fdb_type_find(int type);
// The CREATE TABLE statement and its index statements for catalogue id n. 87 for a type
// without an SQL table; 0x20000002 for a type 2 or 15 without info string.
int vqxdb_fdb_type_create_sql(int type, uint32_t n, const char *name, const char *info,
                              std::vector<std::string> *out);
// The value cell as an SQL literal by the info letter; false for an unknown letter.
bool vqxdb_fdb_value_text(const char *info, const uint8_t *cell, std::string *out);
const char *vqxdb_fdb_value_sql_type_text(const char *info);
int vqxdb_fdb_value_sql_type(const char *info);
// The first and last time a record spans (0 and 0 for the types without time).
void vqxdb_fdb_record_times(int type, const void *record, int32_t *first, int32_t *last);
// The statement that writes one record into the SQL table sql_name. t_max is the table's
// newest time (type 17 chooses a plain INSERT after it).
int vqxdb_fdb_write_sql(int type, const char *sql_name, const char *info, int32_t t_max,
                        const void *record, std::string *out);
// The columns that identify a row of the type for UPDATE OR INSERT: "*" every column, "" the
// primary key, NULL none (a plain INSERT).
const char *vqxdb_fdb_matching(int type);
// The select of a range, and the decoding of one fetched row into a zeroed record.
int vqxdb_fdb_read_sql(int type, const char *sql_name, int32_t from, int32_t to, std::string *out);
std::vector<vqxdb_fdb_column_t> vqxdb_fdb_read_columns(int type, const char *info);
void vqxdb_fdb_read_row(int type, const char *info, const vqxdb_fdb_sqlda_t *d, void *record);

// Types whose list writer and range reader pass whole rows (vqxdb_fdb_sqlda_set_row/get_row):
// 9, 29 and 30, where a time of -1 is stored as NULL.
bool vqxdb_fdb_row_type(int type);
// The parameters of one record in column order; texts are copied into texts, cut to the
// field's width - 1 and to the column's length. row has one slot per field.
void vqxdb_fdb_record_slots(int type, const void *record, std::vector<std::string> *texts,
                            vqxdb_fdb_slot_t *row);
// One fetched row into a zeroed record.
void vqxdb_fdb_slots_record(int type, const vqxdb_fdb_slot_t *row, void *record);
