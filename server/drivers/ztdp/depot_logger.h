// The DEPOT-LOGGER storage logger driver: one logger of up to 15 sensors of up to 6 inputs each
// (90 inputs) per configured device, reporting to a "udps:" or "proxy:" path whenever it has a
// connection (a member of the logger server pattern, ztlog_server.h, with one client made at
// open). In a contact the driver takes the logger's report, rereads its configuration and sensor
// names when they changed, and downloads what is new in its logs: in full through the logger's
// log catalogue, or quickly from the recent samples the report carries. The logs are read the
// way the shipment logger's are (ztlog_reading.h).
//
// The logger counts seconds from 2015-01-01 00:00:00 UTC; the driver converts at the wire.
// Numbers of the requests and answers are big-endian, the words of the report little-endian.
//
// The data record (4520 bytes, depot_logger_record offsets below) is handed to clients byte for
// byte by the model, so its layout is fixed. Bytes 1746 to 3511 belong to the model: the driver
// takes them from the model's record at every request 1 and never writes them.
//
// Threads and locks: the model's poll thread calls depot_logger_call; the client thread runs
// the service; the transport's receive thread runs the verify callback. The context lock guards
// the live record, the snapshot, the logs, the catalogue and the flags; the service holds it
// only for short steps, never while it waits for the logger.
//
// A datagram of another logger switches the driver to it only while no service runs and no
// downloaded logs wait for the model: switching forgets the logs not yet taken.
#pragma once

#include <cstdint>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "ztdp/ztlog_reading.h"
#include "ztdp/ztlog_server.h"

// Unix time of 2015-01-01 00:00:00 UTC, the logger clock's base.
#define DEPOT_LOGGER_EPOCH 1420070400u

#define DEPOT_LOGGER_INPUTS 90
#define DEPOT_LOGGER_SENSORS 15
#define DEPOT_LOGGER_DATA_SIZE 4520
#define DEPOT_LOGGER_REPORT_SIZE 1100
#define DEPOT_LOGGER_CONFIG_SIZE 493
// Words of a report beyond this are ignored.
#define DEPOT_LOGGER_REPORT_WORDS 384

// Offsets of the data record.
#define DEPOT_D_SERIAL 0
#define DEPOT_D_KIND 4
#define DEPOT_D_ENABLED 94
#define DEPOT_D_SENSOR_TAG 184
#define DEPOT_D_SENSOR_ID 200
#define DEPOT_D_LIMIT1 260
#define DEPOT_D_LIMIT2 440
#define DEPOT_D_ACTIVE 620
#define DEPOT_D_FIRMWARE 624
#define DEPOT_D_LEVEL 632
#define DEPOT_D_LEVEL_KNOWN 634
#define DEPOT_D_REPORT 636
#define DEPOT_D_QUERIES 1736
#define DEPOT_D_REPEATS 1740
#define DEPOT_D_CONFIG_VERSION 1744
#define DEPOT_D_MODEL_BLOCK 1746
#define DEPOT_D_MODEL_BLOCK_SIZE 1766
#define DEPOT_D_TEXT 3512
#define DEPOT_D_NAMES 3544
#define DEPOT_D_NAMES_READ 4504
#define DEPOT_D_RESULT 4505
#define DEPOT_D_CLOCK_OFF 4506
#define DEPOT_D_PROGRESS_ACTIVE 4512
#define DEPOT_D_SNAPSHOT_TIME 4516
// Offsets of the report block (within it).
#define DEPOT_R_FLAG_A 0
#define DEPOT_R_FLAG_B 90
#define DEPOT_R_FLAG_C 180
#define DEPOT_R_VALUE 270
#define DEPOT_R_WORD108 450
#define DEPOT_R_RECENT_COUNT 452
#define DEPOT_R_RECENT_TIME 456
#define DEPOT_R_RECENT_INPUT 816
#define DEPOT_R_RECENT_VALUE 906
#define DEPOT_R_VERSION_A 1086
#define DEPOT_R_VERSION_B 1088
#define DEPOT_R_CLOCK 1092
#define DEPOT_R_CONFIG_VERSION 1096
#define DEPOT_R_VALID 1098

// Result codes of the last service (data record byte 4505).
#define DEPOT_RESULT_LOGS 1
#define DEPOT_RESULT_NAMES 3
#define DEPOT_RESULT_CONFIG 4

// Packet types of the logger's commands.
#define DEPOT_TYPE_REPORT 128
#define DEPOT_TYPE_CATALOGUE 129
#define DEPOT_TYPE_RECORDS 130
#define DEPOT_TYPE_NAME 131
#define DEPOT_TYPE_CLOSE 132
#define DEPOT_TYPE_CONFIG 133
#define DEPOT_TYPE_TEXT 134

// Request codes of depot_logger_call.
#define DEPOT_REQ_DATA 1
#define DEPOT_REQ_LOGS 3
#define DEPOT_REQ_LOGS_TAKEN 4
#define DEPOT_REQ_RESTORE 5
#define DEPOT_REQ_AUTO_SWITCH 6
#define DEPOT_REQ_CATALOGUE 7

// One log of the logger as its catalogue describes it (times in Unix seconds; the end time is
// that of the newest record the driver knows of).
typedef struct depot_logger_log_info_t {
    uint32_t id;
    char name[32];
    uint8_t input;      // input number within its sensor, 0 to 5
    uint8_t sensor_tag;
    uint32_t sensor_id;
    uint8_t kind;       // input kind
    uint16_t version;
    uint32_t start;
    uint32_t end;
} depot_logger_log_info_t;

typedef struct depot_logger_record_t {
    uint32_t time; // Unix seconds
    int16_t value;
} depot_logger_record_t;

// One downloaded log.
typedef struct depot_logger_log_t {
    depot_logger_log_info_t info{};
    std::vector<depot_logger_record_t> records;
    uint8_t complete = 0; // all its new records are read
} depot_logger_log_t;

// Request 1's data set.
typedef struct depot_logger_data_set_t {
    uint8_t record[DEPOT_LOGGER_DATA_SIZE] = {};
    uint32_t membership_changes = 0;
    uint32_t reserved = 0;
    uint32_t content_changes = 0;
} depot_logger_data_set_t;

// Request 3's log set (and request 4's acknowledgement).
typedef struct depot_logger_log_set_t {
    std::vector<depot_logger_log_t> logs;
    uint16_t batch = 0;
    uint16_t nothing_new = 0;
    uint16_t versions[2] = {}; // the saved log versions A and B
} depot_logger_log_set_t;

// The open parameter (dev_driver_open_t.param), optional: the relay parameters of a "proxy:"
// path and the accepted sender networks.
typedef struct depot_logger_open_param_t {
    uint32_t proxy_numbers[2];
    char proxy_texts[2][32];
    const char *networks; // NULL: any sender
} depot_logger_open_param_t;

// What the driver knows of its logger (the context's logger part; the lock of the context
// guards it). Kept apart so that the decoders and the log reading can be driven alone.
typedef struct depot_logger_state_t {
    uint8_t live[DEPOT_LOGGER_DATA_SIZE] = {};
    uint8_t snapshot[DEPOT_LOGGER_DATA_SIZE] = {};
    std::vector<depot_logger_log_t> logs;           // downloaded, not yet taken by the model
    std::vector<depot_logger_log_info_t> catalogue; // every log known of the logger
    uint16_t batch = 0;
    uint16_t saved_versions[2] = {};
    uint8_t saved_config[620] = {};
    uint16_t saved_config_version = 0;
    uint8_t full_needed = 1;
    uint32_t next_log_id = 0; // where a full reading cut by its budget goes on
    uint8_t service_running = 0;
    uint8_t switch_refusal_logged = 0;
} depot_logger_state_t;

// ---- decoders (the logger's answers into the record; no locks) ----

// The report's payload into a zeroed report block: words as many as the payload holds (at most
// 384); the recent-sample count at most 90 and at most the samples the report carried.
void depot_logger_report_decode(const uint8_t *payload, uint32_t length,
                                uint8_t block[DEPOT_LOGGER_REPORT_SIZE]);
// The 493-byte configuration into the data record (kinds, enabled, sensors, limits, the active
// count); 13 for another length.
int depot_logger_config_decode(const uint8_t *payload, uint32_t length, uint8_t *record);
// A catalogue answer: 0 with *end set when there is no further log (the single byte 0 or a
// short answer), 0 with the log's description, or 13 when its name does not end inside the
// answer or the answer is too short for its fields.
int depot_logger_catalogue_decode(const uint8_t *payload, uint32_t length,
                                  depot_logger_log_info_t *info, bool *end);
// A records answer: the count it announces and the records it carries (at most that many),
// appended with Unix times.
void depot_logger_records_decode(const uint8_t *payload, uint32_t length, uint32_t *announced,
                                 std::vector<depot_logger_record_t> *out);

// ---- the log lists (state only; the caller holds the lock) ----

// True when a catalogue entry is the log of input i of the record.
bool depot_logger_log_of_input(const uint8_t *record, const depot_logger_log_info_t &info,
                               uint32_t input);
// The catalogue entry of the same id takes the description; a new id is appended.
int depot_logger_catalogue_merge(depot_logger_state_t *s, const depot_logger_log_info_t &info);
// The log of the description's id in the logs list, found (a changed version or time replaces
// the stored one) or appended; the batch number counts up for every change.
depot_logger_log_t *depot_logger_log_find_or_add(depot_logger_state_t *s,
                                                 const depot_logger_log_info_t &info);
// The quick reading: every catalogue entry takes the recent samples of its input newer than its
// end time. 0, 0x20000002 without a valid report, 8 without memory.
int depot_logger_read_recent(depot_logger_state_t *s);
// True when a full reading is needed (first contact, log versions changed, a cut reading to go
// on, or an input's catalogue entry ends more than 60 s before its oldest recent sample).
bool depot_logger_full_needed(const depot_logger_state_t *s);

// ---- the service (tests drive it with a scripted logger) ----

struct depot_logger_ctx_t;
// One service of the logger through the given I/O: its report, configuration, names and logs.
int depot_logger_service(depot_logger_ctx_t *ctx, const ztlog_io_t *io);
// "set close" when the contact is open.
void depot_logger_close_contact(depot_logger_ctx_t *ctx, const ztlog_io_t *io);

// The driver's context.
struct depot_logger_ctx_t {
    ztlog_server_t server;
    ztlog_client_t *client = nullptr; // the one client, made at open
    comm_device_t *comm = nullptr;
    uint32_t mode = 0;
    uint32_t attempts = 2;
    const dev_driver_request_t *request = nullptr; // the running request (progress)
    sys_mutex_t lock{};
    ztlog_session_t session;
    depot_logger_state_t state;
    uint64_t snapshot_moment = 0; // monotonic seconds of the last snapshot made by a query
    uint8_t auto_switch = 1;
    depot_logger_open_param_t proxy{};
};

// The requests with their records (a code without a row, or records of other sizes: 87).
typedef uint8_t depot_logger_saved_record_t[DEPOT_LOGGER_DATA_SIZE];
typedef depot_logger_log_info_t depot_logger_catalogue_t[DEPOT_LOGGER_INPUTS];
using depot_data_request = dev_request<DEPOT_REQ_DATA, dev_none, depot_logger_data_set_t>;
using depot_logs_request = dev_request<DEPOT_REQ_LOGS, dev_none, depot_logger_log_set_t>;
// The set of request 3 the class stored: its logs are acknowledged and the set emptied.
using depot_logs_taken_request =
    dev_request<DEPOT_REQ_LOGS_TAKEN, dev_in_out<depot_logger_log_set_t>>;
// The class's saved record (it names the logger) and catalogue (an id of 0: an empty slot).
using depot_restore_request = dev_request<DEPOT_REQ_RESTORE, depot_logger_saved_record_t>;
using depot_auto_switch_request = dev_request<DEPOT_REQ_AUTO_SWITCH, uint8_t>;
using depot_catalogue_request = dev_request<DEPOT_REQ_CATALOGUE, depot_logger_catalogue_t>;

extern const dev_driver_t dev_depot_logger_driver;
extern const ztlog_member_t depot_logger_member;
