// Record codec: the fields of the fixed records of the table types, read and written by the
// layouts of the type table (table_types.h). Records are packed and little-endian whatever the
// host; they are never copied to or from structs.
//
// Every function works on caller-owned memory only; nothing is allocated, no lock is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "db/table_types.h"

// The 32-bit time at the start of a record (bytes 0-3).
int32_t vqxdb_record_time(const void *record);
void vqxdb_record_set_time(void *record, int32_t t);

// The first and last time a record of the type spans, by its row's time fields: 0 and 0 for a
// type without time; the last equals the first for a point record; an open end ('e' field of
// 0) is 2147483647; a day record (VQXDB_TYPE_F_DAY) ends 86399 seconds after its time.
void vqxdb_record_times(int type, const void *record, int32_t *first, int32_t *last);

// Whether a store can hold the record (0) or refuses it (87, SYS_ERROR_INVALID_PARAMETER). Every
// time field must lie in [0, 2^31): a negative time has no meaning, except -1 in a time field
// stored as NULL ('n') whose column may be NULL (a message not sent yet). The value cell of a
// type with an info string must have a stored form (vqxdb_value_stored_form: a float that is
// NaN or infinite needs the table's invalid marker). Types without a record layout: 0.
int vqxdb_record_check(int type, const void *record, const char *info);

// A number field (every kind but text and value cell): times, 'i' and 'e' sign-extended, 'b',
// 'h' and 'u' zero-extended.
int64_t vqxdb_field_get(const vqxdb_field_t *field, const void *record);
// Stores the low bits of v at the field's width.
void vqxdb_field_put(const vqxdb_field_t *field, void *record, int64_t v);
// Copies a text into a text field: cleared, at most width - 1 characters, terminated.
void vqxdb_field_put_text(const vqxdb_field_t *field, void *record, const char *text);

// One field of vqxdb_record_encode: a column name and a number or a text.
struct vqxdb_field_value_t {
    const char *column;
    const char *text; // NULL for a number
    int64_t number;
    bool is_text;
    vqxdb_field_value_t(const char *c, int64_t v)
        : column(c), text(nullptr), number(v), is_text(false) {}
    vqxdb_field_value_t(const char *c, const char *t)
        : column(c), text(t), number(0), is_text(true) {}
};

// Builds one record of the type in out (size bytes, at least the type's record size): zeroed,
// then every named field set (a NULL text sets an empty one). 0, or 0x20000002 for an unknown
// type, a short buffer, a column the layout does not have or a value of the wrong kind.
int vqxdb_record_encode(int type, void *out, size_t size,
                        std::initializer_list<vqxdb_field_value_t> values);

// A text field: the bytes up to its terminator or its width, whichever comes first (a field
// that fills its width without a terminator gives all of it).
std::string vqxdb_field_get_text(const vqxdb_field_t *field, const void *record);

// An alarm event (type 8) as its fields hold it: time, status (0 none, 1 alarm on, 2 alarm off,
// 3 availability on, 4 availability off, 5 deferment), alarm name, alarm source, description,
// user, the alarm action's id (stored as its decimal text; 0 when the text is no number of 32
// bits) and the number of the active alarm. Texts are as stored (the engine writes UTF-8).
struct vqxdb_alarm_event_record_t {
    int32_t time = 0;
    uint8_t status = 0;
    std::string name;
    std::string source;
    std::string description;
    std::string user;
    std::string id_text;
    uint32_t id = 0;
    uint32_t active_id = 0;
};
// Decodes one record of size bytes by the type's row; 0x20000002 for a record shorter than
// the type's.
int vqxdb_alarm_event_decode(const void *record, size_t size, vqxdb_alarm_event_record_t *out);
