// The alarm records of the main database: an alarm event (type 8) in the table of its action's
// source kind, or of the output tests, for every alarm that begins, ends, changes its
// availability or is postponed; and the alarm periods of a variable (type 15) for variable
// actions that write them ("var_write_db").
//
// Records are little-endian with texts in fixed zero-filled fields, cut at a character
// boundary and always terminated. Writes go through the data cache (buffered; db NULL is the
// main database).
//
// Locks: none of its own; the data cache takes its own.
#pragma once

#include <cstddef>
#include <cstdint>

struct vqxdb_t;

// Statuses of an alarm event.
#define VQXS_ALARM_DB_ON 1
#define VQXS_ALARM_DB_OFF 2
#define VQXS_ALARM_DB_AVAILABLE 3   // the action became available (switched on, enabled)
#define VQXS_ALARM_DB_UNAVAILABLE 4 // the action became unavailable
#define VQXS_ALARM_DB_DEFERRED 5    // postponed

// The table of the output tests (every source kind).
#define VQXS_ALARM_DB_TEST_TABLE "Testy wyjsc alarmowych"

// Type 8 record: t, status, name 128, source 128, description 700, user 33, id text 17,
// active-alarm number.
#define VQXS_ALARM_DB_EVENT_SIZE 1015u
#define VQXS_ALARM_DB_NAME_FIELD 128u
#define VQXS_ALARM_DB_SOURCE_FIELD 128u
#define VQXS_ALARM_DB_DESCRIPTION_FIELD 700u
#define VQXS_ALARM_DB_USER_FIELD 33u
#define VQXS_ALARM_DB_ID_FIELD 17u
// Type 15 record: start, end, status (1 open), condition, value cell (5), variable name 80.
#define VQXS_ALARM_DB_PERIOD_SIZE 95u
#define VQXS_ALARM_DB_PERIOD_NAME_FIELD 80u

struct vqxs_alarm_db_event_t {
    int32_t time;            // seconds since 1970
    uint8_t status;          // VQXS_ALARM_DB_*
    uint8_t kind;            // the action's source kind (VQXS_ALARM_SOURCE_*)
    bool test;               // an output test: the tests' table
    const char *name;        // the action's name
    const char *source;      // what it watches (variable, table, device, event)
    const char *description; // NULL: empty
    const char *user;        // NULL: empty
    uint32_t action_id;
    uint32_t active_number; // the active-alarm entry, 0 none
};

struct vqxs_alarm_db_period_t {
    int32_t start;
    int32_t end;       // 0 while open
    uint8_t open;      // 1 while the alarm is on
    uint8_t condition; // VQXS_ALARM_COND_*
    uint8_t value[5];  // the threshold in the variable's value cell
    const char *var_name;
};

// The table of a source kind ("Progi dla zmiennych", ...), NULL for another kind.
const char *vqxs_alarm_db_table(int kind);

// Builds the records. 0, or 0x30000002 for a kind without a table (events) or no name.
int vqxs_alarm_db_event_encode(const vqxs_alarm_db_event_t *event,
                               uint8_t out[VQXS_ALARM_DB_EVENT_SIZE]);
int vqxs_alarm_db_period_encode(const vqxs_alarm_db_period_t *period,
                                uint8_t out[VQXS_ALARM_DB_PERIOD_SIZE]);

// Writes one event record into its table (buffered). 0 or the failure (reported).
int vqxs_alarm_db_event_write(vqxdb_t *db, const vqxs_alarm_db_event_t *event);
// Writes one period record into the variable's table of periods (buffered), the value cell
// typed by the variable's info string. 0 or the failure (reported).
int vqxs_alarm_db_period_write(vqxdb_t *db, const vqxs_alarm_db_period_t *period, const char *info);
