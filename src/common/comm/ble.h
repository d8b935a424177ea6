// Bluetooth LE scanning service: keeps a radio scan running while at least one user needs it,
// keeps the latest advertising report and scan response of every device address seen, and
// hands every report to the subscriber of its address (or to listeners waiting for a new
// device).
//
// The radio is driven by a back end, a table of four functions (sys_ble_backend_t) that scans
// on a thread of its own and calls a report callback for every advertising or scan-response
// report, and once with NULL when its scan has ended. Back ends:
//   "bluez"          the kernel's Bluetooth HCI socket family (first adapter, passive LE scan;
//                    needs CAP_NET_RAW/CAP_NET_ADMIN). Without an adapter its start gives 995
//                    and the service's state reads 2 (not available).
//   "replay:<file>"  feeds recorded reports from a text file, one per line:
//                      <time offset ms> <address AA:BB:CC:DD:EE:FF> <kind 0-4> <rssi> <hex data>
//                    ('#' starts a comment). The reports are played once, paced by their
//                    offsets from the start of the scan; then the scan stays idle until stopped.
//   "none"           no radio: the service stays unavailable (state 2).
// The back end is chosen, in this order, by sys_ble_select_backend (the engine's setting; the
// text forms above), by sys_ble_set_backend (a table given by the caller, used by tests), or by
// the environment variable VQX_BLE_BACKEND (the same text forms); the default is "bluez".
// The choice is read by the first user's start; choosing a back end that cannot be set up
// (unknown text, unreadable file) counts as a missing library: the error is logged and
// Bluetooth LE stays unavailable without failing the caller.
//
// Ownership: the service record (sys_ble_t; the process-wide one is sys_ble_default()) owns
// its table of device records, its list of waiting listeners and its scan thread.
// Locks: one recursive mutex guards the table, the listeners and the user count; starts and
// stops are ordered by a second one taken before it (a stop joins the scan thread, whose back
// end may be waiting for the first one inside a report callback). Subscribers'
// callbacks run on the back end's thread while that mutex is held: they may call
// sys_ble_subscribe / sys_ble_unsubscribe on the same thread, but must not wait for another
// thread that calls into this service.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/hashtab.h"
#include "common/list.h"
#include "common/sys/file.h"
#include "common/sys/sync.h"

#define SYS_BLE_REPORT_SIZE 60
#define SYS_BLE_ADDRESS_SIZE 6
#define SYS_BLE_DATA_MAX 32 // bytes of advertising data a report holds

// Report kinds: 0-3 advertising reports (connectable, directed, scannable, non-connectable),
// 4 scan response.
#define SYS_BLE_KIND_SCAN_RESPONSE 4

// Scan states.
#define SYS_BLE_STATE_RUNNING 0
#define SYS_BLE_STATE_UNAVAILABLE 2

// Offsets of the report record. Bytes 0-11 and 22-23 belong to the back end: here the
// back end's tick of the report in ms (u32 at 0), the address type (byte 4) and the RSSI in
// dBm (signed byte 5); the rest is zero.
#define SYS_BLE_REPORT_TICK 0
#define SYS_BLE_REPORT_ADDRESS_TYPE 4
#define SYS_BLE_REPORT_RSSI 5
#define SYS_BLE_REPORT_KIND 12
#define SYS_BLE_REPORT_ADDRESS 16
#define SYS_BLE_REPORT_DATA_LENGTH 24
#define SYS_BLE_REPORT_DATA 28

// One report as the back end hands it over: 60 bytes, 32-bit fields little-endian, the device
// address most significant byte first (the order it is written in, AA:BB:...).
typedef struct sys_ble_report_t {
    uint8_t bytes[SYS_BLE_REPORT_SIZE];
} sys_ble_report_t;
static_assert(sizeof(sys_ble_report_t) == SYS_BLE_REPORT_SIZE, "report record is 60 bytes");

// Builds a report; data beyond 32 bytes is cut.
void sys_ble_report_make(sys_ble_report_t *r, uint32_t kind, const uint8_t address[6],
                         uint8_t address_type, int8_t rssi, const uint8_t *data, uint32_t length,
                         uint32_t tick_ms);
uint32_t sys_ble_report_kind(const sys_ble_report_t *r);
const uint8_t *sys_ble_report_address(const sys_ble_report_t *r);
// The length field as stored (untrusted); sys_ble_report_data gives at most 32 usable bytes.
uint32_t sys_ble_report_data_length(const sys_ble_report_t *r);
const uint8_t *sys_ble_report_data(const sys_ble_report_t *r, uint32_t *usable_length);
int8_t sys_ble_report_rssi(const sys_ble_report_t *r);

// Report callback of a back end: a report, or NULL when the scan has ended.
typedef void (*sys_ble_report_func_t)(const sys_ble_report_t *report, void *user);

// A back end; every function is required.
typedef struct sys_ble_backend_t {
    const char *name;
    void *state; // the back end's own, handed to every call
    int (*create)(void *state);
    void (*destroy)(void *state);
    // Starts a scan (mode 1: the only one used) that reports on the back end's thread.
    int (*start)(void *state, int mode, sys_ble_report_func_t report, void *user);
    // Stops the scan; no report callback runs after it returns.
    void (*stop)(void *state);
    // Frees the state when the service unloads the back end (NULL: nothing to free).
    void (*unload)(void *state);
} sys_ble_backend_t;

// Device record: one per address seen or subscribed; owned by the service's table.
struct sys_ble_device_t;
// Subscriber / listener callback. A waiting listener returning 0 becomes the subscriber of
// the record's address; a subscriber's result is ignored.
typedef int (*sys_ble_callback_t)(void *user, struct sys_ble_device_t *device);

typedef struct sys_ble_device_t {
    uint8_t address[SYS_BLE_ADDRESS_SIZE]; // the table's key
    sys_ble_callback_t callback;           // the subscriber, or NULL
    void *user;
    sys_ble_report_t advertising;   // last advertising report (kinds 0-3)
    sys_ble_report_t scan_response; // last scan response
    uint32_t kind;                  // kind of the last report
    uint8_t have_advertising;
    uint8_t have_scan_response;
} sys_ble_device_t;

// The record of "ble:" control codes 100 (add a listener) and 101 (remove one).
typedef struct sys_ble_listener_t {
    const uint8_t *address; // 6 bytes, or NULL: wait for the next device without a subscriber
    sys_ble_callback_t callback;
    void *user;
} sys_ble_listener_t;

// The service; process-wide in use (sys_ble_default), but tests may make their own.
typedef struct sys_ble_t {
    uint8_t initialised;
    sys_mutex_t lock;    // table, listeners, user count
    sys_mutex_t control; // orders starts and stops; never taken by report callbacks
    hashtab_t devices;   // sys_ble_device_t by address, owning
    list_t listeners;    // waiting sys_ble_listener_record_t, owning
    uint32_t users;
    sys_thread_t thread;
    sys_semaphore_t stop_semaphore;
    std::atomic<uint8_t> stop_flag;
    std::atomic<int32_t> state;     // 0 running, 2 not available, else the back end's start result
    char *choice;                   // back end text chosen by sys_ble_select_backend, owned
    const sys_ble_backend_t *given; // back end given by sys_ble_set_backend
    sys_ble_backend_t backend;      // the loaded back end while used
    uint8_t loaded;
} sys_ble_t;

sys_ble_t *sys_ble_default(void);

// Creates the lock, the table (127 buckets) and the listener list. 0 or 8.
int sys_ble_init(sys_ble_t *ble);
// Stops a scan still running and frees everything; the record returns to its empty state.
void sys_ble_fini(sys_ble_t *ble);

// Chooses the back end by its text form (see above); NULL forgets the choice. Takes effect at
// the next first start. 0 or 8.
int sys_ble_select_backend(sys_ble_t *ble, const char *choice);
// Uses the given table (which must outlive its use); NULL forgets it. Takes precedence over
// the environment, not over sys_ble_select_backend.
void sys_ble_set_backend(sys_ble_t *ble, const sys_ble_backend_t *backend);

// Counts a user; the first one loads the back end and starts the scan thread.
int sys_ble_start(sys_ble_t *ble);
// Uncounts a user; the last one stops the scan thread and unloads the back end.
int sys_ble_stop(sys_ble_t *ble);
// The scan state while initialised and used, else 2.
int sys_ble_state(sys_ble_t *ble);
bool sys_ble_is_running(sys_ble_t *ble);

// With an address: the address's record gets the subscriber; 2 when the record was new, 0
// when the address had been seen. With NULL: appended to the waiting listeners; 0. 8 when
// memory runs out.
int sys_ble_subscribe(sys_ble_t *ble, const uint8_t *address, sys_ble_callback_t callback,
                      void *user);
// Removes the address's record; without one, removes the waiting listener with that callback
// and user. 0.
int sys_ble_unsubscribe(sys_ble_t *ble, const uint8_t *address, sys_ble_callback_t callback,
                        void *user);

// Finds the first AD structure of the given type in the advertising data of a report: of an
// advertising report for kinds 0-3, of a scan response for kind 4 (kinds above 4 find
// nothing). *data points after the type byte and *length is the structure's length less one;
// a structure that would run past the report's usable data ends the search.
bool ble_report_find_ad(const sys_ble_report_t *report, uint32_t kind, uint8_t ad_type,
                        const uint8_t **data, uint32_t *length);

// Finds the first AD structure of the given type in the scan response (kind 4) or the
// advertising report (kinds 0-3) of the record. *data points after the type byte and
// *length is the structure's length less one.
bool sys_ble_find_ad(const sys_ble_device_t *device, uint32_t kind, uint8_t ad_type,
                     const uint8_t **data, uint32_t *length);

// Loading the back ends of ble_bluez.cpp and ble_replay.cpp: each fills a table whose state
// it allocates; the table's unload frees it.
int sys_ble_bluez_backend(sys_ble_backend_t *out);
// 2 when the file cannot be read, 13 when a line is malformed (logged with its number).
int sys_ble_replay_backend(sys_ble_backend_t *out, const char *path);
