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
#include <vector>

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
    // Set at load when the postponement ran out while the engine was down (the state was moved
    // on as the deadline pass moves it); the next deadline pass reports it and clears it. Not
    // kept in the state files.
    uint8_t ran_out_at_load;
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

// What the alarm manager keeps of one alarm action across restarts, in the state file of the
// action's source kind: the fingerprint (CRC-32 of the action's keys) tells whether the
// action is still the one it was written for; a mismatch drops it.
struct vqxs_alarm_runtime_t {
    uint32_t action;        // the action's id
    uint32_t fingerprint;   // CRC-32 of the action's configuration keys
    uint8_t kind;           // the action's source kind, 0 to 5
    uint8_t on;             // the action's condition is on
    uint32_t pending_since; // seconds since 1970 the condition holds, waiting for the delay; 0
    uint32_t last_note;     // seconds since 1970 of the last notification; 0 none
    uint32_t repeats;       // notifications sent while on
    uint32_t alarm;         // the active alarm the action opened; 0 none
};

struct vqxs_alarm_active_list_t {
    sys_mutex_t mutex;
    std::map<uint32_t, vqxs_alarm_active_t> *entries; // by number; NULL until init
    std::map<uint32_t, vqxs_alarm_runtime_t> *runtimes; // by action id; NULL until init
    uint32_t changes;    // change counter: anything a client sees changed
    // The change counter the state files were last written from (at load: the one the files
    // were read into); the alarm manager's round writes them again while the two differ.
    uint32_t saved_changes;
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
// first poll (counter 0) gets the list, and counts one more for each postponement the load
// ended (the files then hold an older state than the list). 0, the mutex's failure, or
// 0x30000004.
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

// Ends the condition of a running alarm at time (seconds since 1970): "active" becomes
// "finished", "on and postponed" becomes "deferred"; the termination flag goes. True when
// the state changed (an "off" notice is due); a switched-off, finished or missing alarm
// changes nothing.
bool vqxs_alarm_active_condition_end(vqxs_alarm_active_list_t *list, uint32_t number,
                                     int32_t time);
// Postponements whose end (monotonic seconds) has come by tick: "on and postponed" becomes
// "active" again, "deferred" becomes "deferment ended". Counts a change for each. The
// numbers of the alarms that became active again go to *resumed (may be NULL), and so do
// those the load made active again (their postponement ran out while the engine was down).
void vqxs_alarm_active_deadlines(vqxs_alarm_active_list_t *list, uint64_t tick,
                                 std::vector<uint32_t> *resumed);
// Ends a running alarm by hand: state "switched off", termination flag cleared, the end
// stamped now, the comment and the user stored. 0; 0x30000002 for a number not in the list
// or an alarm that is not running.
int vqxs_alarm_active_terminate(vqxs_alarm_active_list_t *list, uint32_t number,
                                const char *comment, const char *user);
// Numbers given from now on are above number (ids stay unique across restarts).
void vqxs_alarm_active_reserve_ids(vqxs_alarm_active_list_t *list, uint32_t number);

// Iteration in number order: the first entry, the one after alarm; NULL at the end. Valid
// while the lock is held.
vqxs_alarm_active_t *vqxs_alarm_active_first(vqxs_alarm_active_list_t *list);
vqxs_alarm_active_t *vqxs_alarm_active_next(vqxs_alarm_active_list_t *list,
                                            const vqxs_alarm_active_t *alarm);
// A copy the caller keeps after the lock is released; free clears it. 0, or 0x30000002.
int vqxs_alarm_active_copy(const vqxs_alarm_active_t *alarm, vqxs_alarm_active_t *out);
void vqxs_alarm_active_free(vqxs_alarm_active_t *copy);
// The description of the alarm's event (size 256 is enough) and its source (128), in the users'
// Polish words ("Zanik komunikacji", a general event's name, "Serwer"...): always terminated,
// cut to size.
void vqxs_alarm_active_text(const vqxs_alarm_active_t *alarm, char *out, size_t size);
void vqxs_alarm_active_source_text(const vqxs_alarm_active_t *alarm, char *out, size_t size);
// Number of the variable of a name, installed by the engine (0 when there is none).
typedef uint32_t (*vqxs_alarm_var_number_fn)(const char *name);
void vqxs_alarm_active_set_var_number(vqxs_alarm_var_number_fn fn);
// Types 1, 3, 5: the number of the variable of its source name (0 when none); type 2: the
// device number; else 0. Answers 0 (0x30000002 for NULL arguments).
int vqxs_alarm_active_var_id(const vqxs_alarm_active_t *alarm, uint32_t *out);

// The runtime record of an action id, or NULL. Valid while the lock is held.
vqxs_alarm_runtime_t *vqxs_alarm_runtime_find(vqxs_alarm_active_list_t *list, uint32_t action);
// Stores a copy (replacing the one of that action). 0 or 0x30000004.
int vqxs_alarm_runtime_set(vqxs_alarm_active_list_t *list, const vqxs_alarm_runtime_t *rt);
void vqxs_alarm_runtime_drop(vqxs_alarm_active_list_t *list, uint32_t action);

// Monotonic seconds as seconds since 1970 (0 stays 0).
uint32_t vqxs_alarm_tick_to_time(uint64_t tick);

// Rewrites every alarm state file of every initialised list (each file atomically) and
// records in each list the change counter its files were made from. 0 or the first failure
// (reported); the other files are still written.
int vqxs_alarm_state_save_all(void);

// The alarm state file of an active alarm's type ("pvar.dat", ...), or NULL for another type.
const char *vqxs_alarm_state_file_name(uint8_t type);
// The alarm state file of an action's source kind 0 to 5 ("pdevent.dat" ... "preport.dat"),
// or NULL.
const char *vqxs_alarm_state_kind_file_name(uint8_t kind);

// One record of an alarm state file, encoded field by field (little-endian, texts in fixed
// zero-filled fields).
#define VQXS_ALARM_STATE_RECORD_SIZE 1012u
#define VQXS_ALARM_STATE_VERSION 1u
// Encodes alarm; the postponement end is stored as seconds since 1970.
void vqxs_alarm_state_encode(const vqxs_alarm_active_t *alarm,
                             uint8_t out[VQXS_ALARM_STATE_RECORD_SIZE]);
// Decodes one record: texts are cut at their field and always terminated. A postponement
// that already ran out (or has no end) is ended as the deadline pass ends one: "on and
// postponed" becomes "active", "deferred" becomes "deferment ended", the end is dropped and
// ran_out_at_load is set. 0, or 13 for a type outside 1 to 5.
int vqxs_alarm_state_decode(const uint8_t in[VQXS_ALARM_STATE_RECORD_SIZE],
                            vqxs_alarm_active_t *alarm);
// An action's runtime in a record of the same size: the first byte is this marker, then
// action id, fingerprint, kind, on, pending since, last notification, repeats and alarm
// number (little-endian), the rest zero.
#define VQXS_ALARM_STATE_RUNTIME_MARK 0x80u
void vqxs_alarm_state_encode_runtime(const vqxs_alarm_runtime_t *rt,
                                     uint8_t out[VQXS_ALARM_STATE_RECORD_SIZE]);
// 0, or 13 when the record is no runtime or its kind is outside 0 to 5.
int vqxs_alarm_state_decode_runtime(const uint8_t in[VQXS_ALARM_STATE_RECORD_SIZE],
                                    vqxs_alarm_runtime_t *rt);
