// The CARGO-LOGGER shipment logger driver: any number of loggers per configured device, told
// apart by their 32-bit serials (a member of the logger server pattern, ztlog_server.h: one
// client and thread per logger), reporting to a "udps:" or "proxy:" path. A logger travels with
// a consignment and keeps one log per transport: temperature and humidity on two inputs, GPS
// fixes and comments. In a contact it either sends its current data, after which the driver
// downloads what is new in its logs (the way the storage logger's logs are read,
// ztlog_reading.h), or it asks the server for the comments or settings of its shipment, which
// the driver answers from the device model through two callbacks.
//
// The logger counts seconds from 2018-01-01 00:00:00 UTC; the driver converts at the wire.
// Numbers of requests and answers are big-endian, the words of the data notification
// little-endian.
//
// Threads and locks: the model's poll thread calls cargo_logger_call; one client thread per
// logger runs its services and the model's callbacks; the transport's receive thread runs the
// verify. The logger server's clients lock guards the client list; each client's lock its data,
// logs and download position (clients lock, when both, first). A service holds its client's
// lock only for short steps, never while it waits for the logger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztlog_reading.h"
#include "ztdp/ztlog_server.h"

// Unix time of 2018-01-01 00:00:00 UTC, the logger clock's base.
#define CARGO_LOGGER_EPOCH 1514764800u

// Packet types.
#define CARGO_TYPE_DATA 0x80
#define CARGO_TYPE_METADATA 0x81
#define CARGO_TYPE_REPORTS 0x82
#define CARGO_TYPE_COMMENTS 0x83
#define CARGO_TYPE_GPS 0x84
#define CARGO_TYPE_CLOSE 0x85
#define CARGO_TYPE_COMMENT_REQUEST 0x86
#define CARGO_TYPE_SETTINGS_REQUEST 0x87

// Request codes of cargo_logger_call.
#define CARGO_REQ_DATA 1
#define CARGO_REQ_LOGS 3
#define CARGO_REQ_LOGS_TAKEN 4
#define CARGO_REQ_RESTORE 5
#define CARGO_REQ_HIDE 6
#define CARGO_REQ_DOWNLOAD 7
#define CARGO_REQ_CALLBACKS 8

// Slots of a log's entries: the two inputs, the two GPS coordinates, the comments.
#define CARGO_SLOTS 5
#define CARGO_SLOT_GPS1 2
#define CARGO_SLOT_GPS2 3
#define CARGO_SLOT_COMMENT 4
// Entry kinds of the GPS coordinates and comments (the inputs' are their types).
#define CARGO_KIND_GPS1 3
#define CARGO_KIND_GPS2 4
#define CARGO_KIND_COMMENT 5

// Longest comment answer, bytes, and most comments in it.
#define CARGO_COMMENT_ANSWER_MAX 960
#define CARGO_COMMENTS_MAX 255
// Longest comment text kept, characters.
#define CARGO_TEXT_MAX 255
// GPS fixes closer than this to the last one kept are dropped, s.
#define CARGO_GPS_MIN_GAP_S 10
#define CARGO_MODEL_BLOCK 96

// Where a logger's download stands (the start of the model block of its data record).
typedef struct cargo_logger_position_t {
    int32_t last_entry[CARGO_SLOTS]; // time of the newest entry per slot
    int32_t start;                   // start of the log last downloaded
    uint32_t log_changes;            // the logger's log change counter at the last download
} cargo_logger_position_t;

// One logger as the model receives it.
typedef struct cargo_logger_data_t {
    uint32_t serial;
    ztdp_version_t firmware;
    uint16_t feature_level;
    uint8_t version_valid;
    double coordinate1, coordinate2;
    uint8_t position_valid;
    int32_t logger_time;
    uint32_t log_changes;
    uint32_t newest_log;
    uint16_t raw[31]; // data words 10 to 40
    uint8_t raw41;    // low byte of word 41
    uint8_t reserved;
    uint8_t data_valid;
    uint8_t raw42;  // high byte of word 42
    uint16_t raw43; // word 43
    uint32_t query_count, retry_count;
    // The model's: the download position (7 x 32-bit, little-endian) and the saved hidden mark.
    uint8_t model_block[CARGO_MODEL_BLOCK];
    int32_t last_service;
    uint8_t error;
    uint8_t clock_off;
    uint8_t hidden;
    uint8_t downloading;
    uint32_t progress, progress_max;
    uint32_t last_activity;
} cargo_logger_data_t;

typedef struct cargo_logger_entry_t {
    int32_t time = 0;
    uint8_t kind = 0;
    uint8_t slot = 0;
    int16_t value = 0;       // input reports
    double coordinate = 0;   // GPS
    std::string text;        // comments
} cargo_logger_entry_t;

// One log (one transport) as the logger's metadata describes it, with its downloaded entries.
typedef struct cargo_logger_log_t {
    uint32_t id = 0;
    uint32_t serial = 0;
    char cargo_name[8] = {};
    uint8_t kinds[CARGO_SLOTS] = {};
    uint8_t state = 0;
    uint16_t interval = 0;
    int16_t alarm_lo[2] = {}, alarm_hi[2] = {};
    uint16_t config_id = 0;
    int32_t last_change = 0, start = 0, end = 0; // end 0 while the log runs
    std::vector<cargo_logger_entry_t> entries;
} cargo_logger_log_t;

// The settings the model gives a logger that asks.
typedef struct cargo_logger_settings_t {
    uint8_t input_type[2];
    int16_t alarm_lo[2];
    int16_t alarm_hi[2];
} cargo_logger_settings_t;

typedef struct cargo_logger_comment_t {
    int32_t time = 0;
    std::string text;
} cargo_logger_comment_t;

typedef void (*cargo_logger_comment_cb_t)(void *user, uint32_t serial, uint32_t from,
                                          uint32_t to, std::vector<cargo_logger_comment_t> *out);
typedef void (*cargo_logger_settings_cb_t)(void *user, uint32_t serial, uint32_t time,
                                           cargo_logger_settings_t *out);

// Request 8's record.
typedef struct cargo_logger_callbacks_t {
    cargo_logger_comment_cb_t comment;
    void *comment_user;
    cargo_logger_settings_cb_t settings;
    void *settings_user;
} cargo_logger_callbacks_t;

// Request 1's list: the loggers sorted by serial and two change counters.
typedef struct cargo_logger_data_list_t {
    std::vector<cargo_logger_data_t> loggers;
    uint32_t changes = 0;
    uint32_t visible_changes = 0;
} cargo_logger_data_list_t;

// Request 3's entry (and request 4's acknowledgement).
typedef struct cargo_logger_taken_t {
    uint32_t serial = 0;
    std::vector<cargo_logger_log_t> logs;
    uint16_t counter = 0;
    cargo_logger_position_t position{};
} cargo_logger_taken_t;

// The requests with their records (a code without a row, or records of other sizes: 87). The
// data list and the logs are request records the driver writes into (the class's list is
// brought up to date in place, the logs appended).
using cargo_logger_takens_t = std::vector<cargo_logger_taken_t>;
using cargo_logger_saved_t = std::vector<cargo_logger_data_t>;
using cargo_data_request = dev_request<CARGO_REQ_DATA, dev_in_out<cargo_logger_data_list_t>>;
using cargo_logs_request = dev_request<CARGO_REQ_LOGS, dev_in_out<cargo_logger_takens_t>>;
using cargo_logs_taken_request = dev_request<CARGO_REQ_LOGS_TAKEN, cargo_logger_takens_t>;
using cargo_restore_request = dev_request<CARGO_REQ_RESTORE, cargo_logger_saved_t>;
using cargo_hide_request = dev_request<CARGO_REQ_HIDE, uint32_t>;
using cargo_download_request = dev_request<CARGO_REQ_DOWNLOAD, uint8_t>;
using cargo_callbacks_request = dev_request<CARGO_REQ_CALLBACKS, cargo_logger_callbacks_t>;

// The open parameter (dev_driver_open_t.param), optional: the logger server's.
typedef ztlog_open_param_t cargo_logger_open_param_t;

// ---- decoders and builders (no locks) ----

// The data notification's words into the record's data fields.
void cargo_logger_notification_decode(const uint8_t *payload, uint32_t length,
                                      cargo_logger_data_t *data);
// A metadata answer: 0 with *end set when there is no further log (the single byte 0 or an
// answer under 20 bytes), 0 with the log, or 13 when its name does not end inside the answer
// or the answer is too short for its fields.
int cargo_logger_metadata_decode(const uint8_t *payload, uint32_t length, cargo_logger_log_t *log,
                                 bool *end);
// Answers of the three log downloads: the count announced, the entries appended to the log
// (at most that many), the newest time taken. The GPS answer drops a fix closer than 10 s to
// *last_fix (the newest first-coordinate entry, updated); the comments answer drops empty texts.
void cargo_logger_reports_decode(const uint8_t *payload, uint32_t length, uint8_t input,
                                 cargo_logger_log_t *log, uint32_t *announced, uint32_t *taken,
                                 uint32_t *newest);
void cargo_logger_gps_decode(const uint8_t *payload, uint32_t length, int32_t *last_fix,
                             cargo_logger_log_t *log, uint32_t *announced, uint32_t *taken,
                             uint32_t *newest);
void cargo_logger_comments_decode(const uint8_t *payload, uint32_t length,
                                  cargo_logger_log_t *log, uint32_t *announced, uint32_t *taken,
                                  uint32_t *newest);
// The answer to a comment request: the count, then each comment from 2018 on (time, text with
// its zero) while the answer stays within 960 bytes, at most 255 comments.
std::vector<uint8_t> cargo_logger_comment_answer(const std::vector<cargo_logger_comment_t> &list);
// The answer to a settings request (10 bytes, the alarm limits little-endian).
std::vector<uint8_t> cargo_logger_settings_answer(const cargo_logger_settings_t &settings);
// The download position kept in a model block, and back.
void cargo_logger_position_put(const cargo_logger_position_t &p, uint8_t hidden,
                               uint8_t *model_block);
void cargo_logger_position_get(const uint8_t *model_block, cargo_logger_position_t *p,
                               uint8_t *hidden);

// ---- the service (tests drive it with a scripted logger) ----

struct cargo_logger_ctx_t;
struct cargo_logger_client_t;
// The client of a serial, made without a thread (tests), or NULL.
cargo_logger_client_t *cargo_logger_test_client(cargo_logger_ctx_t *ctx, uint32_t serial);
// One service of a logger through the given I/O; "set close" after a data contact.
int cargo_logger_service(cargo_logger_ctx_t *ctx, cargo_logger_client_t *client,
                         const ztlog_io_t *io);

struct cargo_logger_ctx_t {
    ztlog_server_t server;
    comm_device_t *comm = nullptr;
    uint32_t mode = 0;
    uint32_t attempts = 2;
    const dev_driver_request_t *request = nullptr;
    uint8_t download_enabled = 1;
    sys_mutex_t callbacks_lock{};
    cargo_logger_callbacks_t callbacks{};
};

extern const dev_driver_t dev_cargo_logger_driver;
extern const ztlog_member_t cargo_logger_member;
