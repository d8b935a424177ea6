// The active-alarm list: every alarm that is on, postponed or finished and not yet deleted by
// an operator, numbered, with where it came from (a variable threshold, a device event, a
// database check, a general event, a logger's memory). Clients get it in the site data by
// change counter; operators delete finished alarms (comment), postpone them and end them by
// hand. The list survives restarts in the alarm state files of the data directory, one cache
// data file per source kind.
//
// Ownership: the site owns the list (zero, init with the configuration store, destroy); the
// list owns its entries. The alarm manager adds entries and changes their states.
//
// Locks: the list's own recursive mutex (vqxs_alarm_active_lock/unlock) guards the entries and
// the counters; every function below except init, destroy, lock, unlock and the state-file
// writer expects the caller to hold it. Nothing else is taken inside it. The state-file writer
// takes a process-wide registry mutex, then each list's mutex; the configuration mutex is
// taken inside that for the data directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "common/pbuf.h"
#include "common/sys/sync.h"

namespace vqxs {
class config;
}

// Source kinds of an active alarm (its type).
#define VQXS_ALARM_TYPE_VARIABLE 1 // a variable's threshold
#define VQXS_ALARM_TYPE_DEVICE 2   // a device event
#define VQXS_ALARM_TYPE_DATABASE 3 // a table without new records
#define VQXS_ALARM_TYPE_GENERAL 4  // a general event of the engine
#define VQXS_ALARM_TYPE_LOG 5      // a logger memory threshold
#define VQXS_ALARM_TYPE_COUNT 5

// States; any other value reads as finished.
#define VQXS_ALARM_STATE_ACTIVE 1
#define VQXS_ALARM_STATE_FINISHED 2
#define VQXS_ALARM_STATE_DEFERRED 3        // postponed, its condition ended
#define VQXS_ALARM_STATE_DEFERMENT_ENDED 4 // the postponement ran out after it ended
#define VQXS_ALARM_STATE_ACTIVE_DEFERRED 5 // on and postponed
#define VQXS_ALARM_STATE_OFF 6             // its action was switched off

// Numbers 0 to 9 are reserved; the list numbers from here on.
#define VQXS_ALARM_ACTIVE_FIRST_NUMBER 10u

// Text fields, terminating NUL included.
#define VQXS_ALARM_NAME_SIZE 64
#define VQXS_ALARM_USER_SIZE 64
#define VQXS_ALARM_COMMENT_SIZE 500
#define VQXS_ALARM_SOURCE_SIZE 81 // a variable or table name
#define VQXS_ALARM_DESCRIPTION_SIZE 256

// The text recorded on the alarm action when an operator deletes a finished alarm.
#define VQXS_ALARM_TEXT_DELETION "Deletion of a finished alarm"

struct vqxs_alarm_active_t {
    uint8_t type;  // VQXS_ALARM_TYPE_*
    uint32_t id;   // the list's number
    uint8_t state; // VQXS_ALARM_STATE_*
    // The event behind the alarm is still on, so an operator may end it by hand.
    uint8_t active;
    int32_t begin; // seconds since 1970
    int32_t end;   // 0 while running
    // Monotonic seconds when the postponement ends; 0 when not postponed.
    uint64_t postpone_tick;
    char name[VQXS_ALARM_NAME_SIZE]; // the alarm action's name
    char user[VQXS_ALARM_USER_SIZE]; // who postponed it
    char comment[VQXS_ALARM_COMMENT_SIZE];

    // Source data, by type.
    char source[VQXS_ALARM_SOURCE_SIZE]; // 1, 5: the variable; 3: the table
    uint8_t condition;                   // 1, 5: the comparison (1 <, 2 <=, 3 >=, 4 >); 3: hours
    double value;                        // 1, 5: the threshold
    uint8_t has_description;             // 1: the condition's own description is used
    char description[VQXS_ALARM_DESCRIPTION_SIZE];
    uint16_t device;    // 2: the device number
    int16_t event;      // 2: the device's event (-1 communication lost); 4: the event number
    uint32_t parameter; // 2: the event's parameter
    uint16_t general_a; // 4: the general event's parameter record
    uint32_t general_b;
    uint32_t general_c;
};

// Called for what an operator does with an alarm so that its alarm action can record it (the
// alarm manager sets it); text is untranslated.
typedef void (*vqxs_alarm_action_note_fn)(void *ctx, const vqxs_alarm_active_t *alarm,
                                          const char *text, const char *comment, const char *user);

struct vqxs_alarm_active_list_t {
    sys_mutex_t mutex;
    std::map<uint32_t, vqxs_alarm_active_t> *entries; // by number; NULL until init
    uint32_t changes;    // change counter: anything a client sees changed
    uint32_t new_alarms; // counts the alarms added
    uint32_t next_id;
    vqxs::config *config;                  // for the data directory of the state files
    vqxs_alarm_action_note_fn action_note; // NULL: the note goes to the log
    void *action_note_ctx;
    uint8_t ready;
};

// The empty record; destroying it does nothing.
void vqxs_alarm_active_list_zero(vqxs_alarm_active_list_t *list);
// Makes the mutex and reads the alarm state files of the data directory (a file that cannot
// be read is reported and left out). The change counter starts at 1, so that a client's
// first poll (counter 0) gets the list. 0, the mutex's failure, or 0x30000004.
int vqxs_alarm_active_list_init(vqxs_alarm_active_list_t *list, vqxs::config *cfg);
void vqxs_alarm_active_list_destroy(vqxs_alarm_active_list_t *list);

// 0, or 0x30000003 with the mutex's code (reported at level 3).
int vqxs_alarm_active_lock(vqxs_alarm_active_list_t *list);
int vqxs_alarm_active_unlock(vqxs_alarm_active_list_t *list);

// The entry of that number, or NULL. Valid while the lock is held.
vqxs_alarm_active_t *vqxs_alarm_active_find(vqxs_alarm_active_list_t *list, uint32_t number);
// Adds a copy of alarm with the list's next number (given back through *number, may be NULL);
// counts a change and a new alarm. 0, 0x30000002 for a type outside 1 to 5, 0x30000004.
int vqxs_alarm_active_add(vqxs_alarm_active_list_t *list, const vqxs_alarm_active_t *alarm,
                          uint32_t *number);
// True when the alarm may be ended by hand: its event is still on and its state is neither
// finished, deferred, deferment ended nor switched off.
bool vqxs_alarm_active_is_running(const vqxs_alarm_active_t *alarm);
// True for the states an operator may delete: finished, deferred, deferment ended, switched
// off, and every unknown state (read as finished).
bool vqxs_alarm_active_is_finished(const vqxs_alarm_active_t *alarm);

// Deletes the finished alarm of that number (0: every finished alarm), recording
// VQXS_ALARM_TEXT_DELETION with the comment and the user on its action; running alarms are
// left alone. Counts a change per deletion. 0, or 0x30000002 for a number not in the list.
int vqxs_alarm_active_comment(vqxs_alarm_active_list_t *list, uint32_t number, const char *comment,
                              const char *user);
// Postpones the alarm for seconds from now with the comment and the user: a running one
// becomes "on and postponed", a deferred or run-out one "deferred". With record set the
// postponement is recorded on its action. 0; 0x30000002 for a number not in the list or an
// alarm that is finished or switched off.
int vqxs_alarm_active_postpone(vqxs_alarm_active_list_t *list, uint32_t number, uint32_t seconds,
                               const char *comment, const char *user, int record);

// The active-alarm part of the site data: u32 change counter; when it differs from the
// client's, u32 new-alarm counter, u32 count and every entry in number order. 0 or the
// buffer's code.
int vqxs_alarm_active_serialize(vqxs_alarm_active_list_t *list, pbuf_t *reply,
                                uint32_t client_counter);

// Monotonic seconds as seconds since 1970 (0 stays 0).
uint32_t vqxs_alarm_tick_to_time(uint64_t tick);

// Rewrites every alarm state file of every initialised list (each file atomically). 0 or the
// first failure (reported); the other files are still written.
int vqxs_alarm_state_save_all(void);

// The alarm state file of a source kind ("pvar.dat", ...), or NULL for another type.
const char *vqxs_alarm_state_file_name(uint8_t type);

// One record of an alarm state file, encoded field by field (little-endian, texts in fixed
// zero-filled fields).
#define VQXS_ALARM_STATE_RECORD_SIZE 1012u
#define VQXS_ALARM_STATE_VERSION 1u
// Encodes alarm; the postponement end is stored as seconds since 1970.
void vqxs_alarm_state_encode(const vqxs_alarm_active_t *alarm,
                             uint8_t out[VQXS_ALARM_STATE_RECORD_SIZE]);
// Decodes one record: texts are cut at their field and always terminated; a postponement
// that already ran out is dropped. 0, or 13 for a type outside 1 to 5.
int vqxs_alarm_state_decode(const uint8_t in[VQXS_ALARM_STATE_RECORD_SIZE],
                            vqxs_alarm_active_t *alarm);
