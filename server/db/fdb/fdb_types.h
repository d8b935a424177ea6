// The type table (db/table_types.h) rendered for Firebird: the CREATE statements of a type's
// SQL table, the statements that write, replace, delete and update one record and that read,
// count and delete a range, and the mapping of a record's fields to the columns and parameters
// of prepared statements.
//
// Every fact of a type comes from its row; nothing here switches on a type number. The module
// is stateless; its functions are called with the backend's lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/fdb/fdb.h"
#include "db/table_types.h"

// The row of a type this backend keeps in an SQL table (its row has a record layout), or NULL.
const vqxdb_type_row_t *vqxdb_fdb_type_find(int type);
// The Firebird SQL type of a field's column (a value cell's by the info string).
int vqxdb_fdb_column_type(const vqxdb_field_t *field, const char *info);
// The CREATE TABLE statement and its index statements for catalogue id n. 87 for a type
// without an SQL table; 0x20000002 for a type that carries an info string, without one.
int vqxdb_fdb_type_create_sql(int type, uint32_t n, const char *name, const char *info,
                              std::vector<std::string> *out);
// The checksum table's index of a table's days (its id, then the day), and that index's name:
// the table holds a row per table and day, and the reads and writes of one table's days would
// otherwise walk the rows of every table (the key leads with the day).
std::string vqxdb_fdb_checksum_index_name(uint32_t n);
std::string vqxdb_fdb_checksum_index_sql(uint32_t n);
const char *vqxdb_fdb_value_sql_type_text(const char *info);
// Whether the value cells of a table of this info string can be kept in its value column: not
// for an unknown letter.
bool vqxdb_fdb_value_column(const char *info);
int vqxdb_fdb_value_sql_type(const char *info);

// A record statement: its text, in which every value cell stands as a parameter ("?"), and the
// parameters in order. A value is bound rather than written into the text so that it is stored
// exactly: a float keeps its bits, however large or small.
struct vqxdb_fdb_statement_t {
    std::string text;
    std::vector<vqxdb_fdb_column_t> types;
    std::vector<vqxdb_fdb_slot_t> values;
};
// The parameter of a value cell by the info letter, from the cell's stored form
// (vqxdb_value_stored_form: a NaN or infinite float becomes the invalid marker where the table
// has one): a float as FLOAT, every other letter as LONG with the letter's sign. 87 for a cell
// without a stored form; 0x20000002 for an unknown letter.
int vqxdb_fdb_value_param(const char *info, const uint8_t *cell, vqxdb_fdb_column_t *type,
                          vqxdb_fdb_slot_t *value);

// The statement that writes one record into the SQL table sql_name. t_max is the table's
// newest time (a text after it is a plain INSERT).
int vqxdb_fdb_write_sql(int type, const char *sql_name, const char *info, int32_t t_max,
                        const void *record, vqxdb_fdb_statement_t *out);
// The UPDATE that makes the stored row with the record's primary key equal to the record
// (types that replace on a duplicate); 0x20000002 for a type without a primary key.
int vqxdb_fdb_replace_sql(int type, const char *sql_name, const void *record,
                          vqxdb_fdb_statement_t *out);
// The DELETE of the rows equal to the record in the columns of the row's delete_match, and the
// UPDATE that sets every other column of the rows equal in update_match. 0x20000002 for a type
// without them; 87 for a time of -1 or a value without a stored form.
int vqxdb_fdb_record_delete_sql(int type, const char *sql_name, const char *info,
                                const void *record, vqxdb_fdb_statement_t *out);
int vqxdb_fdb_record_update_sql(int type, const char *sql_name, const void *record,
                                vqxdb_fdb_statement_t *out);
// The columns that identify a row of the type for UPDATE OR INSERT: "*" every column, "" the
// primary key, NULL none (a plain INSERT).
const char *vqxdb_fdb_matching(int type);

// The select of a range (87 for a bound of -1; 50 for a type without a range reader), and the
// decoding of one fetched row into a zeroed record.
int vqxdb_fdb_read_sql(int type, const char *sql_name, int32_t from, int32_t to, std::string *out);
std::vector<vqxdb_fdb_column_t> vqxdb_fdb_read_columns(int type, const char *info);
// What the decoding of every fetched row of one read shares (the type's row, the value cells'
// letter and width), worked out once before the rows are fetched.
struct vqxdb_fdb_row_decoder_t {
    const vqxdb_type_row_t *row = nullptr;
    char letter = 0;
    size_t value_width = 4;
};
vqxdb_fdb_row_decoder_t vqxdb_fdb_row_decoder(int type, const char *info);
void vqxdb_fdb_read_row(const vqxdb_fdb_row_decoder_t &decoder, const vqxdb_fdb_sqlda_t *d,
                        void *record);
// The condition of a range by a rule of the type's row (vqxdb_range_rule), a and b being the
// quoted-free time texts of its bounds. Without a row (a type number the catalogue holds but no
// row describes) the column is t.
std::string vqxdb_fdb_range_where(const vqxdb_type_row_t *row, uint8_t rule, const std::string &a,
                                  const std::string &b);
// The select of a table's record count with its oldest and newest time (NULL for the types
// whose catalogue row keeps no time range).
std::string vqxdb_fdb_recount_sql(const vqxdb_type_row_t *row, const char *sql_name);

// Sets the parameters of one record in a prepared statement of the type's columns (as many as
// the statement takes); 87 for a time of -1 where a time is required or a value without a
// stored form.
int vqxdb_fdb_bind_record(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, const vqxdb_type_row_t *row,
                          const char *info, const uint8_t *record);
// Types whose list writer and range reader pass whole rows (vqxdb_fdb_sqlda_set_row/get_row),
// where a time of -1 is stored as NULL.
bool vqxdb_fdb_row_type(int type);
// The parameters of one record in column order; texts are copied into texts, cut to the
// field's width - 1 and to the column's length. row has one slot per field.
void vqxdb_fdb_record_slots(int type, const void *record, std::vector<std::string> *texts,
                            vqxdb_fdb_slot_t *row);
// One fetched row into a zeroed record.
void vqxdb_fdb_slots_record(int type, const vqxdb_fdb_slot_t *row, void *record);
