// The device services: the flat functions device classes call with their device view
// (vqxs_device_t): communication errors and times, driver access outside the queue, lookups of
// names, inputs and devices of the configuration, variables, the automatic-operation and
// server-side logging settings, writes of downloaded memory into the data cache, clock
// synchronisations and device-side alarms; and the configuration conversions the engine runs on
// an older configuration.
//
// None of them throws: each answers 0 or an engine code (recorded as the thread's last error).
//
// The variables table belongs to the engine proper, which this layer cannot call: the engine
// hands down its variable operations (vqxs_device_set_var_ops) and the site-prefix strip of
// variable names (vqxs_device_set_name_strip); without them the variable services answer
// 0x30000025 and the cumulative conversion leaves names as they are.
//
// Locks: the configuration lock before the device lock; the clock-sync and general-alarm lists
// under their own mutexes (taken alone); the data cache's lock (vqxs_db_cache_lock) around the
// copy of command 105, with no device lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/device.h"

struct cfg_node_t;
struct vqxdb_t;

namespace vqxs {
class device_manager;
}

// ---- status and errors ------------------------------------------------------------------------

// Logs the code's text and sets the status that belongs to it (table in the .cpp); answers the
// code unchanged, so a poll may end with `return vqxs_device_comm_error(device, rc);`.
int vqxs_device_comm_error(vqxs_device_t *device, int code);
// comm_time: 0 when clear, else the present time when time <= 0, else time; comm_time_valid = 1.
void vqxs_device_set_comm_time(vqxs_device_t *device, int32_t time, bool clear);

// ---- driver access ------------------------------------------------------------------------------

// The driver's own call with {code, param1, param2}, no callback, at once (outside the access
// queue): only from inside a request that already holds the channel. Answers the driver's result.
int vqxs_device_call_direct(vqxs_device_t *device, uint32_t code, void *param1, void *param2);
// The device's call with {code, param1, param2} through the access queue and access request of
// base (a poll's or a device function's request; NULL: a request made for the device).
int vqxs_device_call_code(vqxs_device_t *device, const vqxs_device_request_t *base, uint32_t code,
                          void *param1, void *param2);
// The device lock held for a scope.
class vqxs_device_guard {
  public:
    explicit vqxs_device_guard(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~vqxs_device_guard() { vqxs_device_unlock(device_); }
    vqxs_device_guard(const vqxs_device_guard &) = delete;
    vqxs_device_guard &operator=(const vqxs_device_guard &) = delete;

  private:
    vqxs_device_t *device_;
};
// The memory-read mutex of the device: 0, or 0x30000003 with the system code.
int vqxs_device_log_read_lock(vqxs_device_t *device);
int vqxs_device_log_read_unlock(vqxs_device_t *device);

// ---- lookups ----------------------------------------------------------------------------------

const char *vqxs_device_name(const vqxs_device_t *device);
const char *vqxs_device_db_name(const vqxs_device_t *device);
// The channel path of the device's comm group ("" while unattached).
const char *vqxs_device_path(const vqxs_device_t *device);
// The comm group's path status (0 when the path is open or the device is unattached).
uint32_t vqxs_device_path_status(const vqxs_device_t *device);
vqxs::device_manager *vqxs_device_get_manager(const vqxs_device_t *device);
// Index from 0 over the class's inputs / variable slots. Out of range: debug line, 0x30000002
// recorded, and 0, "?" or NULL.
uint8_t vqxs_device_input_active(vqxs_device_t *device, int index);
const char *vqxs_device_input_name(vqxs_device_t *device, int index);
void **vqxs_device_var(vqxs_device_t *device, int index);
// The "id" of the "device" child whose "name" equals (0 if none); its "type" (NULL if none).
// The caller holds the configuration lock over tree.
uint32_t vqxs_device_id_by_name(cfg_node_t *tree, const char *name);
const char *vqxs_device_type_by_name(cfg_node_t *tree, const char *name);
// -1 for the types where one configured device stands for many loggers, else serial.
int32_t vqxs_device_serial(const vqxs_device_t *device);
// Types that raise device events of their own.
bool vqxs_device_type_has_events(const char *type);
bool vqxs_device_is_zt512_family(const vqxs_device_t *device);
// Device-side user names of the ZT512 family: site name, device name and user joined by '/'
// (the user text names the device first). false for other types or fewer than three parts.
bool vqxs_device_user_name(const vqxs_device_t *device, const char *user, char *out, size_t size);
// The rights of a device-side user: the number in the text of the newest record (from a year
// before now to a day after it) of the text table named by vqxs_device_user_name in the data
// cache. false when there is none.
bool vqxs_device_user_rights(const vqxs_device_t *device, const char *user, int32_t *rights);
// A name used by no "device" child (other than excluded_device) and no "alarm/out" child
// (other than excluded_output): base, then base_middle, base_middle_2, ... (middle given) or
// base_2, base_3, ... (none); written to out, cut to size. The caller holds the configuration
// lock over tree. 0, or 0x30000002 for bad arguments.
int vqxs_device_unique_name(cfg_node_t *tree, const char *base, const char *middle, char *out,
                            size_t size, uint32_t excluded_device, uint32_t excluded_output);

// ---- variables --------------------------------------------------------------------------------

// The engine's variable operations (the variables table is opaque here).
typedef struct vqxs_device_var_ops_t {
    // Creates or updates the variable path of the owner (slot: where the table keeps its
    // variable pointer for the device, may be NULL); value: 5 raw bytes or NULL. The
    // description and the kind are the variable's at its making.
    int (*set)(vqxs_vars_t *vars, void **slot, uint32_t owner, const char *path,
               const char *description, uint16_t kind, const char *info, const void *value,
               bool valid);
    // Stores the value of an existing variable of that path.
    int (*set_value)(vqxs_vars_t *vars, const char *path, const void *value, bool valid);
    // Attaches the variable (the slot's or the one of that path) to its display group and
    // position.
    int (*set_group)(vqxs_vars_t *vars, void *var, const char *path, const char *group,
                     uint16_t position);
    // Makes the variable of path writable: a write of it reaches the named device's
    // VQXS_QUERY_WRITE_VALUE with a copy of the size bytes of context. May be NULL.
    int (*modify)(vqxs_vars_t *vars, const char *path, const char *device, const void *context,
                  uint32_t size);
    // Stores into the variable a slot holds (set made it), as set does: the info replaced when
    // it differs, then the value. The update of every poll, which needs no path. May be NULL
    // (set is used).
    int (*store)(vqxs_vars_t *vars, void *var, const char *info, const void *value,
                 bool valid) = nullptr;
    // Whether the variable a slot holds is the device's variable of that name
    // ("<device>/<name>"): a class whose list of variables shifts between polls hands a slot
    // another name, which then takes the variable of its own name. May be NULL (the slot is
    // taken as it is).
    bool (*holds)(const void *var, const char *device, const char *name) = nullptr;
} vqxs_device_var_ops_t;
// NULL removes them. Set while no device runs.
void vqxs_device_set_var_ops(const vqxs_device_var_ops_t *ops);

// A variable's state as a device class reads it (for example the measuring variable a switched
// measurement takes its readings from): valid flag, the 5 raw bytes (value, then the status
// byte), the value's size in bytes and the info string (cut to 80 characters).
#define VQXS_DEVICE_VAR_INFO 81
typedef struct vqxs_device_var_reading_t {
    uint8_t valid;
    uint8_t value[5];
    uint32_t value_size;
    char info[VQXS_DEVICE_VAR_INFO];
} vqxs_device_var_reading_t;
// The engine's reader: takes the variables table lock itself unless the caller holds it
// (locked); 0, or VQXS_E_UNKNOWN when the table has no variable of that name.
typedef int (*vqxs_device_var_reader_t)(void *ctx, const char *name, bool locked,
                                        vqxs_device_var_reading_t *out);
// NULL removes it. Set while no device runs.
void vqxs_device_set_var_reader(vqxs_device_var_reader_t reader, void *ctx);
// Reads through the installed reader; VQXS_E_NOT_SUPPORTED without one.
int vqxs_device_read_var(const char *name, vqxs_device_var_reading_t *out);
// The same for a caller that already holds the variables table lock (the variables thread, a
// variable write the table hands to its device).
int vqxs_device_read_var_locked(const char *name, vqxs_device_var_reading_t *out);

// Positions that attach a variable to no group.
#define VQXS_DEVICE_VAR_POSITION_NONE 0xfffeu
#define VQXS_DEVICE_VAR_GROUP_DEFAULT "Pozostałe"
// Group numbers of a variable (its "kind" below), each with the name the variables table gives
// it: 0 and 1 "Pomiary", 2 "Dane wyliczone", 3 "Pozostałe", 4 "Wejścia binarne", 5 "Wyjścia";
// any other number has no name (a device page shows its variables under "?").
#define VQXS_VAR_GROUP_MEASUREMENTS 1
#define VQXS_VAR_GROUP_COMPUTED 2
#define VQXS_VAR_GROUP_OTHER 3

// Path "<device>/<name>" unless the slot already holds a variable; then the group unless the
// position is none, the group NULL or the default group.
int vqxs_device_add_var(vqxs_device_t *device, vqxs_vars_t *vars, void **slot, bool valid,
                        const void *value, const char *name, const char *description,
                        const char *group, uint16_t position, uint16_t kind, const char *info);
int vqxs_device_set_text_var(vqxs_device_t *device, vqxs_vars_t *vars, void **slot,
                             const char *name, bool valid, const void *value);
// Makes "<device>/<name>" writable with a copy of the write context (see modify above).
int vqxs_device_var_writable(vqxs_device_t *device, vqxs_vars_t *vars, const char *name,
                             const void *context, uint32_t size);
// The device-time variable "Time" (only once the device reported a communication time).
int vqxs_device_publish_time_var(vqxs_device_t *device, vqxs_vars_t *vars);

// ---- settings and logging -----------------------------------------------------------------------

// Reads the four automatic-operation keys of the device's section (configuration lock).
int vqxs_device_read_auto_config(vqxs_device_t *device);
// auto_log_read when not -1, else the site default.
bool vqxs_device_get_auto_log_read(vqxs_device_t *device);
// auto_log_archive when not -1, else the site default.
bool vqxs_device_get_auto_log_archive(vqxs_device_t *device);
// Reads "log_run" and "log_period" and sets log_boundary.
int vqxs_device_read_log_config(vqxs_device_t *device);
// Writes "log_run" and "log_period"; with a request, adds its user-event line.
int vqxs_device_write_log_config(vqxs_device_t *device, vqxs_device_request_t *request);
// The time of a due server-side log (the class then writes one record with it), or -1.
int64_t vqxs_device_log_due(vqxs_device_t *device);

// ---- data ------------------------------------------------------------------------------------

// Writes records into db and moves *time to the newest record written.
typedef int (*vqxs_device_log_writer_t)(vqxs_device_t *device, vqxdb_t *db, void *user,
                                        uint32_t *time);
// to_cache: the writer runs on the data cache from *time (NULL: last_log_time); a newer time
// becomes last_log_time and the cache's "log" entry, then the cache is flushed. path: the writer
// runs with time 0 on a new database file there (replacing what was there). The first error wins.
int vqxs_device_write_log_data(vqxs_device_t *device, vqxs_device_log_writer_t writer, void *user,
                               uint32_t *time, bool to_cache, const char *path);
// The engine's measurement write (vqxs_data_write): a class's measurement record (time and
// value cell) of the series name goes to the export databases, into db with the data cache's
// archive bookkeeping, to the heliograph and to the logged-value alarms. Every class writes
// its measurements through it (log writers included), never with the database layer's append.
// The engine hands it down (NULL removes it); without it the write answers 0x30000025.
typedef int (*vqxs_device_data_writer_t)(vqxdb_t *db, const char *name, const char *info,
                                         const void *record);
void vqxs_device_set_data_writer(vqxs_device_data_writer_t writer);
int vqxs_device_data_write(vqxdb_t *db, const char *name, const char *info, const void *record);
// The 5-byte value cell of a signed 32-bit measurement: the value little-endian, or 0x80000000
// when it is not valid, then a zero status byte.
void vqxs_device_value_cell(int32_t value, bool valid, uint8_t cell[5]);
// A text record (type 17) in "<site>/<device>/<table or komentarz>" of the data cache.
int vqxs_device_write_comment(vqxs_device_t *device, const char *table, uint32_t time,
                              const char *text, bool flush);
// Flushes the cache's buffered tables of the device (synchronously / by request).
int vqxs_device_flush_data(vqxs_device_t *device);
int vqxs_device_flush_data_async(vqxs_device_t *device);
// Records a clock synchronisation of the source tag; at most five per source are kept.
int vqxs_device_clock_sync_record(vqxs_device_t *device, uint32_t source);
// Sets or clears a device-side alarm (event 0 calibration error, 1 measurement error).
int vqxs_device_general_alarm_set(vqxs_device_t *device, uint32_t event, uint32_t param,
                                  bool active);

// vqxs_device_calibration_touch: the calibration module's (devices/calibration.h).

// ---- variable write requests
// ---------------------------------------------------------------------

typedef struct vqxs_var_request_t {
    char *name;
    char *text;
    void *value;
    uint32_t size;
} vqxs_var_request_t;

// Owned copies of name, text and size bytes of value (size 0: no value). 0, or 0x30000004.
int vqxs_var_request_init(vqxs_var_request_t *request, const char *name, const char *text,
                          const void *value, uint32_t size);
void vqxs_var_request_free(vqxs_var_request_t *request);
// Empties the record without freeing (its copies passed to a new owner).
void vqxs_var_request_clear(vqxs_var_request_t *request);

// ---- configuration conversions --------------------------------------------------------------

// Strips the site prefix off a variable name (the engine's vqxs_var_name_strip_site).
typedef int (*vqxs_device_name_strip_t)(const cfg_node_t *tree, const char *name, char *out,
                                        size_t size);
void vqxs_device_set_name_strip(vqxs_device_name_strip_t strip);

// Most registers or objects a device's list from the configuration may hold: the classes'
// current-data records and logging commands carry the count in 16 bits, and each item its
// index n in 16 bits.
#define VQXS_DEVICE_RECORD_COUNT_MAX 65535u

// The count of key in node (a list's "*_record_count"): 0 when the key is missing or empty,
// else its decimal text, which must be a whole number from 0 to limit. Anything else (a sign,
// a non-digit, more than limit) is refused with 0x30000009, reported with the key, the text,
// the limit and the section.
int vqxs_device_config_count(const cfg_node_t *tree, const cfg_node_t *node, const char *key,
                             uint32_t limit, uint32_t *count);

// Each over the "device" children; 0 or the first configuration write error.
int vqxs_device_assign_ids(cfg_node_t *tree);
int vqxs_device_config_convert_zt605(cfg_node_t *tree);
int vqxs_device_config_convert_cumulative(cfg_node_t *tree);
int vqxs_device_config_convert_modbus_universal(cfg_node_t *tree);

// ---- built-in command 105 ----------------------------------------------------------------------

// Copies the device's data tables of the data cache into a new file of the archive directory,
// then deletes them from the cache. request->callback (when set) is told kind 1 and the percentage
// after each table. The tables are deleted only after the file was written and closed.
int vqxs_device_db_copy(vqxs_device_t *device, vqxs_device_request_t *request);
