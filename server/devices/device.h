// The device object: one per configured instrument. The object knows no instrument; its
// behaviour comes from a device class and its bytes on the wire from a driver.
//
// A class is either a query function (a "function class", registered in the class registry,
// devices/registry.h) that answers the VQXS_QUERY_* codes below for a device view and an
// argument, or a subclass of vqxs::device that overrides the virtual operations. A driver is a
// constant dev_driver_t (common/driver_object.h) named by the class descriptor; the device makes
// its context, opens it once with the channel of its comm group and runs every driver request
// through that channel's access queue, so requests of all devices on one channel never overlap.
//
// vqxs_device_t is the flat view that function classes and the device services see; the object
// derives from it, so static_cast converts both ways (a null object gives a null view and back).
// The flat entries (vqxs_device_query, vqxs_device_call, vqxs_device_open, vqxs_device_command)
// never throw: they answer the engine code of the exception. The object's own operations throw
// vqxs::error (or a standard exception) on failure.
//
// Ownership: the device manager creates and destroys the objects; the object owns its strings,
// the driver context, the private and current-data records, the snapshot and its lists. The comm
// group owns the channel and the access queue the device refers to (attach record).
//
// Locks: a comm group's mutex before the device lock, which is innermost and recursive. The
// device lock guards the private and current data, the status, next_poll, poll_after_call and
// the snapshot. The configuration lock is taken before a device lock where both are needed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/driver_object.h"
#include "common/fifo.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "db/buffered.h"
#include "records/device_settings.h"

struct cfg_node_t;
struct comm_device_t;
struct vqxs_vars_t;

namespace vqxs {
class config;
class device_manager;
class device_comm_group;
} // namespace vqxs

// ---- query codes ------------------------------------------------------------------------------

#define VQXS_QUERY_MATCH 1         // vqxs_device_match_t*; nonzero = the class serves the keyword
#define VQXS_QUERY_DESCRIPTOR 2    // vqxs_device_class_info_t*
#define VQXS_QUERY_CONFIG 3        // vqxs_device_config_t*
#define VQXS_QUERY_STOP 4          // none: the device is being destroyed
#define VQXS_QUERY_CALL 5          // vqxs_device_request_t*; default: the driver call
#define VQXS_QUERY_COMMAND 6       // vqxs_device_command_t*; default: execute_command
#define VQXS_QUERY_POLL 7          // vqxs_device_poll_t*
#define VQXS_QUERY_VARS 8          // vqxs_vars_t* (the variables table)
#define VQXS_QUERY_EVENT_TEXT 9    // vqxs_device_event_text_t*
#define VQXS_QUERY_WRITE_VALUE 10  // vqxs_device_write_value_t*
#define VQXS_QUERY_COMM_STOP 11    // none: the comm group shuts down
#define VQXS_QUERY_SET_INPUT 12    // vqxs_device_set_input_t*
#define VQXS_QUERY_GET_INPUT 13    // vqxs_device_get_input_t*
#define VQXS_QUERY_USER_RIGHTS 14  // vqxs_device_user_rights_t*
#define VQXS_QUERY_USER_ACCESS 15  // vqxs_device_user_access_t*
#define VQXS_QUERY_BUS_ADDRESS 17  // uint8_t* (out)
#define VQXS_QUERY_GAS_DATA 18     // records of the climate collectives
#define VQXS_QUERY_GAS_TIME 19
#define VQXS_QUERY_HEAT_PUMP 22
#define VQXS_QUERY_FLOOR_HUM 23
#define VQXS_QUERY_WATER_LINK 24 // {device manager, three callbacks}

// ---- device status numbers (shared with the client) -----------------------------------------

#define VQXS_DEVICE_STATUS_OK 0                // communication OK
#define VQXS_DEVICE_STATUS_INVALID_PATH 1      // invalid channel path
#define VQXS_DEVICE_STATUS_USB_MISSING 2       // USB device not connected
#define VQXS_DEVICE_STATUS_PORT_MISSING 3      // communication port does not exist
#define VQXS_DEVICE_STATUS_PORT_BUSY 4         // communication port busy (access denied)
#define VQXS_DEVICE_STATUS_OPENING 5           // opening the connection
#define VQXS_DEVICE_STATUS_RETRYING 6          // no connection, retrying
#define VQXS_DEVICE_STATUS_ESTABLISHING 7      // establishing communication
#define VQXS_DEVICE_STATUS_TIMEOUT 8           // no answer (timeout)
#define VQXS_DEVICE_STATUS_DATA_ERROR 9        // errors in data transmission
#define VQXS_DEVICE_STATUS_IO_ERROR 10         // I/O error of the communication port
#define VQXS_DEVICE_STATUS_FAILURE 11          // device failure
#define VQXS_DEVICE_STATUS_TUNNEL_NOT_READY 13 // intermediate device (tunnel) not ready
#define VQXS_DEVICE_STATUS_BROKEN 14           // connection broken
#define VQXS_DEVICE_STATUS_WRONG_TYPE 15       // wrong device type
#define VQXS_DEVICE_STATUS_EXCEPTION 16        // the device reported an exception
#define VQXS_DEVICE_STATUS_OUT_OF_RANGE 17     // device out of range
#define VQXS_DEVICE_STATUS_ACCESS_DENIED 20    // no authorization, access denied
#define VQXS_DEVICE_STATUS_OTHER 21            // any other error

// Problem flags a class sets (problem_flags).
#define VQXS_DEVICE_PROBLEM_CONFIG 0x4u  // configuration error
#define VQXS_DEVICE_PROBLEM_FAULTY 0x8u  // device not working properly

// Client flag bits 0..3 (client_flags) expire this long after their last request.
#define VQXS_DEVICE_CLIENT_FLAG_MS 10000u
#define VQXS_DEVICE_CLIENT_FLAG_COUNT 4

// Priority every request initializer sets.
#define VQXS_DEVICE_PRIORITY 100

// Record version of the built-in commands' records.
#define VQXS_DEVICE_BUILTIN_VERSION 8

// Built-in client commands of every device.
#define VQXS_DEVICE_CMD_COMM_READ 100
#define VQXS_DEVICE_CMD_COMM_WRITE 101
#define VQXS_DEVICE_CMD_LOG_READ 102
#define VQXS_DEVICE_CMD_LOG_WRITE 103
#define VQXS_DEVICE_CMD_DB_COPY 105

// True for the statuses that count as communicating (0, 5, 7).
bool vqxs_device_status_communicating(uint32_t status);
// The meaning of a status number ("communication OK", ...); "unknown status" for unlisted ones.
const char *vqxs_device_status_text(uint32_t status);

// Maps a driver's result to the engine code of the device layer's table; 0 stays 0; a result
// outside the table answers -1 (the caller decides). No report.
int vqxs_device_map_driver_result(int driver_result);

// ---- records ----------------------------------------------------------------------------------

// A record serializer: (buffer, mode 0 size / 1 encode / 2 decode, record, version, size
// accumulator) → 0 or a packet-buffer error. Mode 0 adds the record's encoded size to *size.
typedef int (*vqxs_record_serializer_t)(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);

typedef struct vqxs_device_t vqxs_device_t;

// The class query function: 0, an engine code, or 0x30000025 for a code it does not handle;
// VQXS_QUERY_MATCH answers nonzero for yes. MATCH and DESCRIPTOR may come with a null device.
typedef int (*vqxs_device_query_t)(vqxs_device_t *device, int32_t code, void *arg);

// Argument of VQXS_QUERY_MATCH.
typedef struct vqxs_device_match_t {
    const char *type; // the configured type keyword
} vqxs_device_match_t;

// Argument of VQXS_QUERY_DESCRIPTOR; zero when the class is asked, except first_input.
typedef struct vqxs_device_class_info_t {
    const dev_driver_t *driver;
    uint32_t private_size;
    uint32_t data_size;
    vqxs_record_serializer_t data_serializer;
    uint32_t input_count;
    uint32_t first_input; // filled by the framework with first_input_number before asking
    uint32_t var_count;
    // The current-data record is plain bytes (no pointers into lists or buffers): a record
    // byte-equal to the one the snapshot was encoded from encodes to the same snapshot.
    bool data_flat;
} vqxs_device_class_info_t;

// Argument of VQXS_QUERY_CONFIG. The caller holds the configuration lock.
typedef struct vqxs_device_config_t {
    const char *type;
    cfg_node_t *tree;
    const char *section; // "device/" and the node name
    comm_device_t *comm; // the comm group's channel
    const char *path;    // the group's channel path
} vqxs_device_config_t;

// A driver request (twelve words, then the sizes of the two records).
typedef struct vqxs_device_request_t {
    access_queue_t *queue;            // NULL: the device's access_queue
    access_request_t *node;           // the caller's access request in that queue
    dev_progress_callback_t callback; // may be NULL
    void *user;
    uint32_t reserved; // callers set 0
    int32_t priority;  // VQXS_DEVICE_PRIORITY; passed on unchanged
    uint32_t code;     // the driver's request code
    void *param1;
    void *param2;
    void *param3;
    void *param4;
    void *param5; // handed to the driver as `extra` (the user-event record of a command)
    // Bytes at param1 and param2, handed to the driver as size1 and size2: set with
    // vqxs_device_request_set from a request made for the driver's kind (a driver with a table
    // of typed requests refuses records of other sizes).
    uint32_t size1;
    uint32_t size2;
} vqxs_device_request_t;

// Argument of VQXS_QUERY_POLL: one per comm group, reused for every member.
typedef struct vqxs_device_poll_t {
    access_queue_t *queue;
    access_request_t *node;
    uint32_t interval_ms;    // 1000 when asked; the class sets the delay until its next poll
    uint8_t poll_after_call; // 0 when asked; 1: poll again once a driver call went through
    comm_device_t *comm;
    vqxs_device_request_t request; // prefilled with queue, node, priority 100, zeros
    void *site;                    // the engine context the device manager was given
} vqxs_device_poll_t;

// Argument of VQXS_QUERY_COMMAND. `rights` are the caller's rights bits as its session holds
// them (the command handler fills them from the session, never from the client's bytes).
typedef struct vqxs_device_command_t {
    access_queue_t *queue;
    access_request_t *node; // NULL: the device's own access request
    dev_progress_callback_t callback;
    void *user;
    uint32_t reserved;
    int32_t priority;
    int32_t code;
    pbuf_t *input;  // the client's parameters (a u32 total length, then the record)
    pbuf_t *output; // the answer (a u32 total length, then the record)
    uint8_t rights;
    const char *user_name; // "" when none
} vqxs_device_command_t;

// Argument of VQXS_QUERY_EVENT_TEXT.
typedef struct vqxs_device_event_text_t {
    int32_t kind;  // the alarm output kind asking
    int16_t event; // -1: communication lost/restored; other negatives: generic event words
    int16_t zero;
    int32_t param;
    int32_t state; // nonzero: the event starts / communication lost
    char *buffer;
    int32_t size;
} vqxs_device_event_text_t;

// Argument of VQXS_QUERY_WRITE_VALUE.
typedef struct vqxs_device_write_value_t {
    const void *value;   // the new value in the variable's stored form
    const void *context; // copy of the record the class registered with the variable
} vqxs_device_write_value_t;

// Argument of VQXS_QUERY_SET_INPUT.
typedef struct vqxs_device_set_input_t {
    uint8_t output;   // output to switch on (8 or more: 0)
    uint8_t switched; // out: the output switched on
    uint8_t count;    // number of outputs
} vqxs_device_set_input_t;

// Argument of VQXS_QUERY_GET_INPUT.
typedef struct vqxs_device_get_input_t {
    uint8_t count; // in, at most 8
    uint8_t on;    // out: the output that is on
    uint8_t valid; // out: 1 when exactly one is on
} vqxs_device_get_input_t;

// Argument of VQXS_QUERY_USER_RIGHTS.
typedef struct vqxs_device_user_rights_t {
    const char *var_name; // begins with the device name and "/"
    int32_t rights;       // out
    uint8_t found;        // out
} vqxs_device_user_rights_t;

// Argument of VQXS_QUERY_USER_ACCESS.
typedef struct vqxs_device_user_access_t {
    uint16_t value;
    int32_t requested;
    int32_t granted; // out
    uint8_t allowed; // out
} vqxs_device_user_access_t;

// The user-event record of a running client command, passed to drivers and execute functions
// as the request's param5. It begins with the text list, so vqxdb_text_list_printf takes a
// pointer to it: a filler that adds lines marks it changed and each line becomes one user event.
#define VQXS_DEVICE_EVENT_USER 33
#define VQXS_DEVICE_EVENT_TITLE 65
#define VQXS_DEVICE_EVENT_TEXT 257
typedef struct vqxs_device_user_event_t {
    vqxdb_text_list_t list; // first: see above
    uint32_t time;
    char user[VQXS_DEVICE_EVENT_USER];
    char title[VQXS_DEVICE_EVENT_TITLE];
    char text[VQXS_DEVICE_EVENT_TEXT];
} vqxs_device_user_event_t;

// Writes one user event (user, title and text of the record; the writer sets the time). The
// engine installs it (the user-event service of the server core); without one the framework
// only logs the event. Answers 0 or an engine code.
typedef int (*vqxs_device_user_event_writer_t)(vqxs_device_user_event_t *event);
void vqxs_device_set_user_event_writer(vqxs_device_user_event_writer_t writer);

// An execute function of a command table row: (device view, request) → 0 or an error. The
// request's param1/param2 are the input/output records, param3/param4 the input/output
// buffers, param5 the user-event record.
typedef int (*vqxs_device_execute_t)(vqxs_device_t *device, vqxs_device_request_t *request);

// One row of a class's command table; a table ends with code -1. The rows of a class's own
// functions are made typed (devices/device_class.h: vqxs_device_function and
// vqxs_device_driver_function): those make their own records, of the sizes below, and need
// none from the class.
typedef struct vqxs_device_command_entry_t vqxs_device_command_entry_t;
struct vqxs_device_command_entry_t {
    int32_t code;
    uint8_t rights; // rights bits that allow the command
    vqxs_record_serializer_t input_serializer;
    vqxs_record_serializer_t output_serializer;
    vqxs_device_execute_t execute; // NULL: a plain driver call
    const char *event_text;        // NULL: "Wywołanie komendy: %d"
    uint8_t no_event;              // 1: write no user event
    // Typed rows: bytes of the request and answer records (the driver's sizes of a plain call),
    // and the function that makes the two records and runs the row with them
    // (vqxs_device_function_run). NULL: the records the class hands to vqxs_device_command.
    uint32_t input_size = 0;
    uint32_t output_size = 0;
    int (*records)(vqxs_device_t *device, vqxs_device_command_t *command,
                   const vqxs_device_command_entry_t *entry) = nullptr;
};

// Records of the built-in commands 100/101 and 102/103: records/device_settings.h.

// The built-in command table (ends with code -1).
extern const vqxs_device_command_entry_t vqxs_device_builtin_commands[];

// Entries of the device's lists (clock_sync and general_alarms).
typedef struct vqxs_device_clock_sync_t {
    uint32_t time; // monotonic seconds
    uint32_t source;
} vqxs_device_clock_sync_t;

typedef struct vqxs_device_general_alarm_t {
    uint32_t first_time; // monotonic seconds when it last became active
    uint32_t active;
    uint32_t event; // 0 calibration error, 1 measurement error
    uint32_t param;
} vqxs_device_general_alarm_t;

// One entry of the poll snapshot of client command 9.
typedef struct vqxs_device_poll_data_t {
    uint32_t id;
    uint32_t data_version;
    uint32_t status;
    uint32_t flags;
    pbuf_t data; // the snapshot (its own u32 total length first), empty unless status 0
} vqxs_device_poll_data_t;

// What the device manager attaches a device to.
typedef struct vqxs_device_attach_t {
    vqxs::config *config;
    vqxs::device_manager *manager;
    vqxs::device_comm_group *group;
    void *calibration; // the site's calibration manager, or NULL
    // Channel and access queue of the group (the group owns them).
    comm_device_t *comm;
    access_queue_t *queue;
    access_request_t *node; // the group's own access request (used on the group's thread)
    // Set by the group while it closes: unmapped driver results then end quietly (0x30000020).
    const std::atomic<bool> *closing;
} vqxs_device_attach_t;

// The flat view.
struct vqxs_device_t {
    uint32_t id;
    int32_t data_version; // 1 after construction; classes set it on VQXS_QUERY_CONFIG
    const char *name;
    const char *type;
    vqxs::config *config;
    const char *section; // "device/" and the node name
    const char *db_name; // site name, "/", device name
    vqxs_device_query_t query; // NULL for a subclass
    const dev_driver_t *driver;
    void *driver_ctx;
    uint8_t driver_opened;
    uint8_t lock_enabled;
    sys_critical_section_t lock;
    sys_mutex_t log_read_mutex;
    uint32_t status; // VQXS_DEVICE_STATUS_*; 7 after construction
    uint32_t problem_flags;
    void *private_data;
    access_queue_t *access_queue;
    access_request_t access_node;
    uint32_t poll_count;
    uint32_t last_log_time;
    uint32_t log_boundary;
    int8_t auto_log_read; // -1: site default
    int8_t auto_log_archive;
    int8_t auto_sync_clock;
    uint32_t poll_period; // ms, 0: the class default
    uint8_t log_run;
    uint32_t log_period; // s, 600 after construction
    int32_t serial;      // -1 until known
    uint32_t first_status;
    uint8_t firmware_ok;
    sys_mutex_t clock_sync_mutex;
    list_t clock_sync; // owning list of vqxs_device_clock_sync_t
    sys_mutex_t general_alarm_mutex;
    list_t general_alarms; // owning list of vqxs_device_general_alarm_t
    uint32_t client_flags;
    uint64_t client_flag_times[VQXS_DEVICE_CLIENT_FLAG_COUNT]; // ms tick of the last request
    uint8_t comm_time_valid;
    uint32_t comm_time;
    void *calibration;
};

// The site alias the default event texts name (the engine sets it at site start; the host
// name until then). The alias is copied; reading it gives a copy valid on the calling thread
// until its next call.
void vqxs_device_set_site_alias(const char *alias);
const char *vqxs_device_site_alias(void);

// The monotonic clock of next_poll: nanoseconds of the system layer's tick (the fake clock in
// tests).
uint64_t vqxs_device_now_ns(void);

namespace vqxs {

class device : public vqxs_device_t {
  public:
    struct input {
        uint8_t active = 1;
        std::string name;
    };

    // Constructs for a function class (query given: its descriptor is loaded now) or for a
    // subclass (query NULL: the manager calls load_class_descriptor after construction).
    // node: the device's node in the configuration tree (the caller holds the configuration
    // lock). Throws on failure.
    device(vqxs_device_query_t query, uint32_t id, vqxs::config *config, cfg_node_t *tree,
           cfg_node_t *node, const char *name, const char *type);
    virtual ~device();
    device(const device &) = delete;
    device &operator=(const device &) = delete;

    static device *from_view(vqxs_device_t *view) { return static_cast<device *>(view); }
    vqxs_device_t *view() { return this; }

    // The dispatch: watchdog guard, defaults and poll bookkeeping. Throws.
    int query(int32_t code, void *arg);
    // Asks the descriptor and builds the driver context, records, inputs and variable slots.
    void load_class_descriptor(cfg_node_t *tree, cfg_node_t *node);
    // Opens the driver once; 0 or 50 from the driver are success, anything else is thrown as
    // 0x30000006 with the driver's code.
    int open_driver(const void *param);
    // Closes the driver (when opened) with its context.
    void close_driver();
    // The default command execution with a class's own table (NULL: the built-in one only).
    int execute_command(vqxs_device_command_t *command, const vqxs_device_command_entry_t *table,
                        void *input_record, void *output_record);
    // One command of a row found and allowed: the records read from the client, the execute
    // function (or the plain driver call, with the record sizes), the user events, the answer.
    int run_command(vqxs_device_command_t *command, const vqxs_device_command_entry_t *entry,
                    int32_t version, void *input_record, void *output_record);
    void attach(const vqxs_device_attach_t *record);
    const vqxs_device_attach_t &attached() const { return attach_; }
    // path_status: the group's path status (0 when the path is open).
    void get_poll_data(vqxs_device_poll_data_t *entry, uint32_t path_status);
    // VQXS_QUERY_VARS (the device-time variable is the services' part).
    int update_vars(vqxs_vars_t *vars);
    void raise_last_log_time(uint32_t t);
    // A client asked for flag bits (bits 0..3) now.
    void request_client_flags(uint32_t bits);

    // The default driver call (virtual slot 12).
    virtual int call(vqxs_device_request_t *request);

    const std::vector<input> &inputs() const { return inputs_; }
    std::vector<void *> &vars() { return vars_; }
    // Where the variables table keeps the device's "Time" variable.
    void **time_var() { return &time_var_; }
    uint32_t data_size() const { return data_size_; }
    vqxs_record_serializer_t data_serializer() const { return data_serializer_; }
    void *data_record() { return data_buffer_.empty() ? nullptr : data_buffer_.data(); }
    pbuf_t *snapshot() { return &snapshot_; }
    // Of a class whose record is plain bytes: the record the snapshot was last encoded from and
    // the data version it was encoded at (empty when none); under the device lock.
    bool data_flat() const { return data_flat_; }
    std::vector<uint8_t> &snapshot_source() { return snapshot_source_; }
    int32_t snapshot_version = 0;
    // Monotonic ns (vqxs_device_now_ns) of the next poll, 0 = at once; under the device lock.
    uint64_t next_poll = 0;
    uint8_t poll_after_call = 0;

  protected:
    virtual void get_descriptor(vqxs_device_class_info_t *info);
    virtual uint32_t first_input_number();
    virtual int read_config(vqxs_device_config_t *config);
    virtual int stop();
    virtual int poll(vqxs_device_poll_t *poll);
    virtual int command(vqxs_device_command_t *command);
    virtual int publish_vars(vqxs_vars_t *vars);
    virtual int write_value(vqxs_device_write_value_t *value);
    virtual int event_text(vqxs_device_event_text_t *text);
    virtual int comm_stop();
    virtual int extended_query(int32_t code, void *arg);

  private:
    int dispatch(int32_t code, void *arg);
    void default_event_text(vqxs_device_event_text_t *text) const;
    bool group_closing() const;
    void release();

    std::string name_text_;
    std::string type_text_;
    std::string section_text_;
    std::string db_name_text_;
    std::vector<uint8_t> private_buffer_;
    std::vector<uint8_t> data_buffer_;
    std::vector<input> inputs_;
    std::vector<void *> vars_;
    void *time_var_ = nullptr;
    vqxs_device_attach_t attach_{};
    pbuf_t snapshot_{};
    uint32_t data_size_ = 0;
    vqxs_record_serializer_t data_serializer_ = nullptr;
    std::vector<uint8_t> snapshot_source_;
    bool data_flat_ = false;
    bool critical_ready_ = false;
    bool released_ = false;
};

} // namespace vqxs

// ---- flat entries (never throw) --------------------------------------------------------------

int vqxs_device_query(vqxs_device_t *device, int32_t code, void *arg);
// The device's call: a subclass's override or the default driver call.
int vqxs_device_call(vqxs_device_t *device, vqxs_device_request_t *request);
int vqxs_device_open(vqxs_device_t *device, const void *param);
int vqxs_device_command(vqxs_device_t *device, vqxs_device_command_t *command,
                        const vqxs_device_command_entry_t *table, void *input_record,
                        void *output_record);
// Fills a request with the group's access queue and the group's access request (the attach
// record's; the device's own queue and request while unattached), priority 100, the code and
// the two parameters, every other word 0.
void vqxs_device_request_init(vqxs_device_request_t *request, vqxs_device_t *device,
                              uint32_t code, void *param1, void *param2);
// Sets the request's code, records and their sizes from a request made for the driver's kind
// (dev_request_make, common/driver_request.h); queue, access request, callback and priority
// stay as they were.
inline void vqxs_device_request_set(vqxs_device_request_t *request,
                                    const dev_driver_request_t &made) {
    request->code = made.code;
    request->param1 = made.param1;
    request->param2 = made.param2;
    request->size1 = made.size1;
    request->size2 = made.size2;
}
// Enter and leave the device lock (when enabled); 0.
int vqxs_device_lock(vqxs_device_t *device);
int vqxs_device_unlock(vqxs_device_t *device);
