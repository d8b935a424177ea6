// The alarm output pool: the outputs of the configuration ("alarm/out/<n>") and the delivery of
// the alarm manager's notices through them.
//
// Each output that is not switched off ("off" present) gets a worker fed by its own object fifo:
// the manager's notify only queues a copy of the notice, the worker composes and delivers it,
// keeps repeating an "on" notice every "repeat" minutes while the alarm stays on, retries a failed
// delivery and records every attempt. The delivery itself is the output kind's: one row per
// "type" (alarm_out_kind.h, one source out_<kind>.cpp each). Outputs of a type of no row are
// skipped with one log line at open; a notice for them is dropped (status 50).
//
// E-mail outputs: keys mode ("smtp" only), smtp_host, smtp_user, smtp_password, smtp_connection
// ("no_enctryption", "starttls", "ssl"), smtp_port (25), from_name, from_email (old name
// "sender"), default_recipient, default_subject ("vqx: alarm"), repeat (minutes, 0 = once).
// Per-alarm keys of the notice: email_recipient, email_subject, email_body, email_add_default_body
// and repeat override the output's defaults when present and not empty. Every send (first,
// repeat or retry) writes one "Wysłane e-maile" record (table type 10) through the record hook.
//
// Threads: with threads on (the default) every output runs its own thread, registered with the
// engine's watchdog as a non-persistent thread. With threads off (tests) nothing runs by itself:
// vqxs_alarm_out_pool_step does one step of every output on the caller's thread and returns the
// wait until the next step is due, so a test moves the fake clock instead of sleeping.
//
// Ownership: the caller of open owns the pool and closes it; the pool copies what it needs of the
// configuration (the tree may change or go away after open) and every notice.
//
// Locks: each output has a small mutex over its running notifications (notify, stop and the
// worker meet there); no lock is held while a message is sent or a hook runs. The pool's own
// table of outputs is fixed between open and close, so lookups take no lock. All functions are
// callable from any thread between open and close; close must not race with the others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cfg.h"
#include "common/driver_object.h"

// What a notice tells an output.
#define VQXS_ALARM_NOTICE_ON 1   // the alarm came on: deliver, then repeat while it stays on
#define VQXS_ALARM_NOTICE_OFF 2  // the alarm ended: stop its repeats, deliver the "off" message
#define VQXS_ALARM_NOTICE_TEST 3 // an operator's output test: deliver once
// A periodical report: deliver once; text holds the report's text (e-mail and SMS outputs).
#define VQXS_ALARM_NOTICE_REPORT 4

// The output kinds a device's class words an event's text for.
#define VQXS_ALARM_TEXT_DESCRIPTION 0
#define VQXS_ALARM_TEXT_EMAIL 1 // the e-mail body
#define VQXS_ALARM_TEXT_SMS 4
#define VQXS_ALARM_TEXT_SOUND 5 // sound and telephone: the event's sound file
#define VQXS_ALARM_TEXT_DISPLAY 13

// The general event of a relay output that the device's own alarm rules also drive.
#define VQXS_ALARM_OUT_GENERAL_COLLISION 12

// Host events of the pool (the engine's host event numbers).
#define VQXS_ALARM_OUT_EVENT_CREATE 207 // data: the output's name with its NUL
#define VQXS_ALARM_OUT_EVENT_STOP 208   // no data

// Field sizes of a notice, terminating NUL included.
#define VQXS_ALARM_NOTICE_NAME_SIZE 64
#define VQXS_ALARM_NOTICE_USER_SIZE 64
#define VQXS_ALARM_NOTICE_TEXT_SIZE 1024
#define VQXS_ALARM_NOTICE_EVENT_SIZE 256
#define VQXS_ALARM_NOTICE_KEY_SIZE 32
#define VQXS_ALARM_NOTICE_VALUE_SIZE 1024
#define VQXS_ALARM_NOTICE_KEYS_MAX 12

// One per-alarm output key ("email_recipient", "repeat", ...).
typedef struct vqxs_alarm_notice_key_t {
    char key[VQXS_ALARM_NOTICE_KEY_SIZE];
    char value[VQXS_ALARM_NOTICE_VALUE_SIZE];
} vqxs_alarm_notice_key_t;

// A notice from the alarm manager to one output. Plain data: the pool copies it.
typedef struct vqxs_alarm_notice_t {
    uint8_t kind;       // VQXS_ALARM_NOTICE_*
    uint8_t alarm_type; // active-alarm type (1 variable, 2 device, 3 database, 4 global, 5 log)
    uint32_t action_id; // the alarm action's id
    uint32_t alarm_id;  // the active alarm's number (0 for a test)
    // A device event's alarm: the device (0: the alarm is no device event), its event (-1
    // communication), the event's parameter and state (1 on, 0 ended). The outputs ask the
    // device's class for the event's text of their kind (the event_text hook).
    uint32_t device_id;
    int16_t device_event;
    int32_t device_param;
    int32_t device_state;
    int32_t time;       // wall seconds of the event
    // Wall seconds of the last delivery of this notification made before a restart: nonzero
    // resumes its repeats (next one at last_sent + repeat) without delivering it now.
    int32_t last_sent;
    // A periodical report: the sheet number of its PDF ("periodical_report_sheet_id"), 0 none.
    int32_t report_sheet_id;
    // The alarm manager's record of the notice in its pending-notice file, 0 none: handed back
    // through the settled and part_delivered hooks.
    uint32_t pending_id;
    // Messages of this notice delivered before a restart (bit i: the i-th number of an SMS
    // output): not sent again. 0 none.
    uint32_t delivered_mask;
    char action_name[VQXS_ALARM_NOTICE_NAME_SIZE];
    char user[VQXS_ALARM_NOTICE_USER_SIZE]; // a test's requesting user, else empty
    // The generated description of the event (the event text of output kind 1, e-mail body:
    // "Serwer: ...\nUrzadzenie: ...\nZdarzenie: ..."); may be empty.
    char text[VQXS_ALARM_NOTICE_TEXT_SIZE];
    // The active alarm's own text (its event, as the active-alarm list words it); empty for a
    // test. What short outputs (displays) show behind the action's name.
    char event[VQXS_ALARM_NOTICE_EVENT_SIZE];
    uint32_t key_count; // used entries of keys
    vqxs_alarm_notice_key_t keys[VQXS_ALARM_NOTICE_KEYS_MAX];
} vqxs_alarm_notice_t;

// Hooks the engine hands the pool. Every member may be NULL (that duty is then skipped).
typedef struct vqxs_alarm_out_hooks_t {
    void *user;
    // Stores one record of the table type in the site's table of that name ("Wysłane e-maile"
    // for type 10); size is the type's record size. Returns a status (logged when nonzero).
    int (*write_record)(void *user, int type, const char *table, const void *record, size_t size);
    // A host event (207 output created, 208 pool stopped) with its data.
    void (*host_event)(void *user, int event, uint32_t length, const void *data);
    // Told after every delivery attempt of a notification: the output, action and alarm, the
    // wall time of the attempt and its status (0 delivered). For the manager's state files.
    void (*sent)(void *user, uint32_t output_id, uint32_t action_id, uint32_t alarm_id,
                 int32_t when, int status);
    // Told of each message an attempt tried (a number called or sent an SMS, a file played, a
    // program run): the output, the notice, the wall time, its status (0 done) and what it was
    // (the number, file or program). For the logs and the records of output tests.
    void (*outcome)(void *user, uint32_t output_id, const vqxs_alarm_notice_t *notice,
                    int32_t when, int status, const char *what);
    // Told after every attempt of an output test (a notice of kind VQXS_ALARM_NOTICE_TEST):
    // the output's id and name, the notice (its action and requesting user), the wall time of
    // the attempt and its status (0 done). For the records of output tests.
    void (*tested)(void *user, uint32_t output_id, const char *output_name,
                   const vqxs_alarm_notice_t *notice, int32_t when, int status);
    // A driver call (VQXS_QUERY_CALL) on the device of device_id, made only when the device is
    // of the type the output drives: the request code and its two records with their sizes.
    // Returns the call's status; 0x30000002 when no device has that id, SYS_E_INVALID_DEVICE
    // when the device is of another type. NULL: device outputs fail with 0x30000002.
    // progress(progress_user, ...) is the output's stop check, to be handed to the device as
    // the request's progress callback: a class that waits on the device (a module's SMS
    // followed to its final state) asks it between its polls, and it answers SYS_E_CANCELLED
    // once the pool is closing, which ends the call.
    int (*device_call)(void *user, int32_t device_id, const char *type, uint32_t code,
                       void *param1, uint32_t size1, void *param2, uint32_t size2,
                       dev_progress_callback_t progress, void *progress_user);
    // The text of a device event's alarm for an output kind (VQXS_ALARM_TEXT_*), as the
    // device's class words it (VQXS_QUERY_EVENT_TEXT), into buffer of size bytes. 0 with the
    // text; nonzero when the device is gone or its class has no text (the output then uses
    // the notice's own texts).
    int (*event_text)(void *user, const vqxs_alarm_notice_t *notice, int kind, char *buffer,
                      size_t size);
    // Raises (active 1) or clears (0) a general event of a device for the alarm manager: event
    // 12 when a relay output is also driven by the device's own alarm rules.
    void (*general_event)(void *user, int32_t event, uint32_t device_id, int active);
    // The PDF of a periodical report's sheet number written to path (vqxs_report_pdf): 0 with
    // *made set when it was written, clear when there is nothing to attach; else its failure.
    // NULL: reports go without PDF.
    int (*report_pdf)(void *user, int32_t sheet_id, const char *path, bool *made);
    // Told once per notice queued by notify, on the output's worker, as soon as its first
    // delivery is settled: delivered (status 0, the moment the peer confirmed it: an e-mail
    // before its "Wysłane e-maile" record is written), failed for good (no retry left, a
    // configuration error), or given up (its alarm's repeats stopped, an "off" notice taking
    // its place, a kind of notice the pool does not know). Called before the worker does
    // anything else, so a delivered notice is forgotten before anything could send it again.
    // Not told for a notice still queued, under way or waiting for a retry when the pool
    // closes: that one is still to be delivered.
    void (*settled)(void *user, uint32_t output_id, const vqxs_alarm_notice_t *notice,
                    int status);
    // Told, on the worker, as each message of an attempt of several (an SMS output's numbers)
    // is confirmed by its device (the modem's answer, before its "Wyslane SMS" row is written;
    // also for a repeat): index is the message's bit in delivered_mask.
    void (*part_delivered)(void *user, uint32_t output_id, const vqxs_alarm_notice_t *notice,
                           uint32_t index);
} vqxs_alarm_out_hooks_t;

// Options of a pool. Zero them with vqxs_alarm_out_options_init, then change what differs.
typedef struct vqxs_alarm_out_options_t {
    uint8_t threads;           // 1 (default): one thread per output; 0: stepped by the caller
    uint32_t retry_count;      // further attempts after a failed delivery (default 2)
    uint32_t retry_delay_sec;  // wait before each further attempt (default 60)
    uint32_t send_timeout_sec; // connect and transfer time-out of one delivery (default 60)
    // The longest a program run, a sound played or a call waits (default 120,000 ms); a program
    // still running then is killed.
    uint32_t run_timeout_ms;
    // The server's sounds directory ("site"/"dir_sounds"); sound outputs play files of it only.
    // Copied at open; NULL or empty: no sound file can be played.
    const char *sounds_dir;
} vqxs_alarm_out_options_t;

typedef struct vqxs_alarm_out_pool_t vqxs_alarm_out_pool_t;

void vqxs_alarm_out_options_init(vqxs_alarm_out_options_t *options);

// Copies key=value into the notice's per-alarm keys (replacing an entry of the same key);
// 87 for a NULL or over-long key, 8 when the table is full. Values are cut to the field.
int vqxs_alarm_notice_set_key(vqxs_alarm_notice_t *notice, const char *key, const char *value);
// Copies every value of a configuration section (an action's "out_cfg/<n>") into the notice's
// keys, except "cfg_id". 0, or the first failure of vqxs_alarm_notice_set_key.
int vqxs_alarm_notice_take_keys(vqxs_alarm_notice_t *notice, const cfg_node_t *tree,
                                const cfg_node_t *node);
// The value of a per-alarm key, or NULL.
const char *vqxs_alarm_notice_key(const vqxs_alarm_notice_t *notice, const char *key);

// Creates the pool from the "alarm/out" sections of the main tree and starts its outputs.
// hooks and options may be NULL (no hooks; defaults). 0 and *pool, or 87 for a NULL argument,
// 8 when memory runs out, 0x30000003 when a lock, fifo or thread cannot be made (nothing is
// left behind). Outputs with errors in their keys are kept and record every notice as failed.
int vqxs_alarm_out_pool_open(vqxs_alarm_out_pool_t **pool, const cfg_node_t *tree,
                             const vqxs_alarm_out_hooks_t *hooks,
                             const vqxs_alarm_out_options_t *options);
// Stops every output (a delivery under way finishes first; queued notices are dropped), sends
// host event 208 and frees the pool. NULL is accepted.
void vqxs_alarm_out_pool_close(vqxs_alarm_out_pool_t *pool);
// Threads on: waits up to timeout_ms for the outputs to take every notice queued so far and
// make its first attempt (retries and repeats due later are not waited for). The number of
// notices still queued or under way at the end (0: all taken). Threads off or NULL: 0 at once.
uint32_t vqxs_alarm_out_pool_drain(vqxs_alarm_out_pool_t *pool, uint32_t timeout_ms);

// Queues a notice for the output with that id. 0; 0x30000002 when no output has that id; 50
// when the output is of a kind this build does not deliver; 1 when it is switched off ("off").
int vqxs_alarm_out_notify(vqxs_alarm_out_pool_t *pool, uint32_t output_id,
                          const vqxs_alarm_notice_t *notice);
// Ends the repeats (and pending retries) of a running notification without an "off" message:
// of output_id (0: every output) for that action and alarm (alarm_id 0: every alarm of the
// action). For a postponed or terminated alarm. Outputs that hold a state for an alarm (a
// display's message, a relay) are also told to give it back for that alarm_id (not for 0).
// 0, or 0x30000002 for an unknown output id.
int vqxs_alarm_out_stop(vqxs_alarm_out_pool_t *pool, uint32_t output_id, uint32_t action_id,
                        uint32_t alarm_id);

// The device of device_id became ready to take requests (a modem set up): the pending retries
// of the outputs that drive it become due at once, and an attempt under way that fails is
// retried at once too. Outputs of other devices keep their waits. 0, or 87 for a NULL pool.
int vqxs_alarm_out_device_ready(vqxs_alarm_out_pool_t *pool, int32_t device_id);

// Threads off: one step of every output (queued notices, due repeats and retries) on the
// caller's thread. *wait_ms (may be NULL) receives the wait until the next step is due
// (UINT32_MAX: nothing scheduled). Returns the number of delivery attempts made.
int vqxs_alarm_out_pool_step(vqxs_alarm_out_pool_t *pool, uint32_t *wait_ms);

// Number of outputs in the pool (all kinds) and whether one with the id is delivering (1), of
// an unsupported kind (0) or missing (-1). For diagnostics and tests.
uint32_t vqxs_alarm_out_count(const vqxs_alarm_out_pool_t *pool);
int vqxs_alarm_out_is_supported(const vqxs_alarm_out_pool_t *pool, uint32_t output_id);
