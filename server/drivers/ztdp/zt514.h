// The ZT514 GSM logger driver: one device stands for one logger (direct mode: a "usb:",
// "inet:" or serial path, served at each poll) or for every logger reporting to its "udps:",
// "incoming:" or "proxy:" path (a member of the logger server pattern, ztlog_server.h). The
// model never waits for a logger: its orders are marked in the logger's record and carried out
// in a fixed order at the logger's next service; after each service the record is published
// and the model collects the published records, samples and received SMS.
//
// Secrets: the SIM PIN (user-data code), the APN password (user-data text 3) and the relay
// password (server text's second part) never leave the driver: every published record and
// pending-settings copy carries a placeholder instead, and a settings write whose field holds
// the placeholder keeps the logger's value.
//
// Ownership: the context owns the logger server and, through it, the clients; lists handed out
// by requests are copies owned by the caller.
//
// Threads and locks: the model's poll thread calls zt514_call; in "udps:" and "proxy:" modes
// one client thread per logger runs the service, on "incoming:" the connection's thread does,
// in direct mode the poll. A client's service lock is held for a whole service (one service at
// a time); its data lock guards the live record, lists, page image and published copies and is
// held while an answer is decoded or an order is set, never while a command waits for its
// answer. Lock order: service lock, then data lock, then the server's clients lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztdp/zt514_wire.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztlog_server.h"

// Request codes of zt514_call.
#define ZT514_REQ_UPDATE 1
#define ZT514_REQ_SETTINGS 2
#define ZT514_REQ_CLEAR_MEMORY 3
#define ZT514_REQ_SAMPLES 5
#define ZT514_REQ_SAMPLES_DONE 6
#define ZT514_REQ_RESTORE 7
#define ZT514_REQ_CLEAR_ALARMS 8
#define ZT514_REQ_CLEAR_ERRORS 9
#define ZT514_REQ_REMOVE 10
#define ZT514_REQ_DOWNLOAD 11
#define ZT514_REQ_CANCEL 12
#define ZT514_REQ_PARAMETER 13
#define ZT514_REQ_CLEAR_COUNTERS 14
#define ZT514_REQ_TAKE_SMS 15
#define ZT514_REQ_SMS_TAKEN 16
#define ZT514_REQ_READ_SMS 17
#define ZT514_REQ_SMS_TEST 18
#define ZT514_REQ_OPERATOR 19
#define ZT514_REQ_DELETE_SMS 20

// Shown instead of the SIM PIN, the APN password and the relay password.
#define ZT514_SECRET_PLACEHOLDER "****"

#define ZT514_IGNORED (-1)

#define ZT514_MODEL_BLOCK 96
#define ZT514_PATH_MAX ZTLOG_PATH_MAX

// Error stages of a service (the step that failed).
enum zt514_stage : uint8_t {
    zt514_stage_config = 1,
    zt514_stage_download = 2,
    zt514_stage_samples = 3,
    zt514_stage_clear = 4,
    zt514_stage_settings = 5,
    zt514_stage_clock = 6,
    zt514_stage_parameter = 7,
    zt514_stage_sms = 8,
    zt514_stage_modem_text = 9,
    zt514_stage_sms_test = 10,
    zt514_stage_operator = 11,
    zt514_stage_delete_sms = 12,
};

// Request 19's record (and the order's copy in the logger record).
typedef struct zt514_operator_t {
    uint16_t serial;
    char code[ZT514_OPERATOR_CODE_SIZE];
    uint16_t value;
} zt514_operator_t;

// Request 13's record.
typedef struct zt514_parameter_t {
    uint16_t serial;
    uint16_t value;
} zt514_parameter_t;

// One logger as the model receives it.
typedef struct zt514_data_t {
    uint16_t serial; // 0: no logger yet
    ztdp_version_t firmware;
    uint16_t feature_level;
    uint8_t version_valid;
    zt514_status_t status;
    zt514_settings_t settings; // the pending write
    uint8_t write_settings;
    zt514_operator_t operator_code;
    uint8_t operator_order;
    zt514_parameter_t parameter;
    uint8_t parameter_order;
    uint8_t clear_memory, clear_alarms, clear_errors, clear_counters, clear_fifo, sms_test,
        delete_sms;
    uint32_t query_count, retry_count;
    uint8_t removed;
    // The model's own block: it begins with the saved last sample time (signed 32-bit), last
    // read page (16-bit), wrap counter and removed mark, which request 7 gives back.
    uint8_t model_block[ZT514_MODEL_BLOCK];
    uint8_t name_valid;
    char name[ZT514_NAME_SIZE];
    zt514_user_data_t user;
    char modem_text[ZT514_MODEM_TEXT_SIZE];
    uint8_t modem_text_valid;
    int32_t sms_test_time;
    uint8_t sms_test_results[4];
    uint8_t sms_test_valid;
    int32_t operator_time;
    char operator_sent[32];
    char operator_answer[128];
    uint8_t operator_answer_valid;
    uint8_t server_valid;
    char server1[ZT514_SERVER1_SIZE];
    char server2[ZT514_SERVER2_SIZE];
    int32_t last_service, previous_service; // monotonic seconds
    uint16_t parameter_answer;
    uint8_t error_stage;
    uint16_t sms_counter;
    uint8_t new_sms;
    uint16_t progress_done, progress_total;
    uint8_t busy;
    int32_t last_answer; // monotonic seconds
} zt514_data_t;

// Request 1's list: the loggers in ascending serial order and two change counters.
typedef struct zt514_data_set_t {
    std::vector<zt514_data_t> loggers;
    uint32_t changes = 0;
    uint32_t visible_changes = 0;
} zt514_data_set_t;

// Request 5's entry (and request 6's acknowledgement).
typedef struct zt514_taken_t {
    uint16_t serial = 0;
    std::vector<zt514_record_t> samples;
    uint32_t generation = 0;
    int32_t last_time = 0;
    uint16_t last_page = 0;
    uint8_t wrap = 0;
} zt514_taken_t;

// Request 15's list entry is a zt514_sms_t; requests naming a logger give {16-bit serial}.
typedef struct zt514_serial_t {
    uint16_t serial;
} zt514_serial_t;

// Request 1's record, which the caller may leave out: the server's clock, the monotonic seconds
// it was read at and whether the loggers' clocks are set from it.
typedef struct zt514_clock_t {
    int32_t server;
    int32_t tick;
    int32_t sync;
} zt514_clock_t;

// The requests with their records (common/driver_request.h): the driver's table refuses a code
// without a row and records of other sizes (87) before anything is sent or set for a logger.
using zt514_update_request =
    dev_request<ZT514_REQ_UPDATE, dev_optional<zt514_clock_t>, zt514_data_set_t>;
using zt514_settings_request = dev_request<ZT514_REQ_SETTINGS, zt514_settings_t>;
using zt514_clear_memory_request = dev_request<ZT514_REQ_CLEAR_MEMORY, zt514_serial_t>;
using zt514_samples_request = dev_request<ZT514_REQ_SAMPLES, dev_none, std::vector<zt514_taken_t>>;
using zt514_samples_done_request =
    dev_request<ZT514_REQ_SAMPLES_DONE, dev_in_out<std::vector<zt514_taken_t>>>;
using zt514_restore_request = dev_request<ZT514_REQ_RESTORE, std::vector<zt514_data_t>>;
using zt514_clear_alarms_request = dev_request<ZT514_REQ_CLEAR_ALARMS, zt514_serial_t>;
using zt514_clear_errors_request = dev_request<ZT514_REQ_CLEAR_ERRORS, zt514_serial_t>;
using zt514_remove_request = dev_request<ZT514_REQ_REMOVE, zt514_serial_t>;
using zt514_download_request = dev_request<ZT514_REQ_DOWNLOAD, uint8_t>;
using zt514_cancel_request = dev_request<ZT514_REQ_CANCEL, zt514_serial_t>;
using zt514_parameter_request = dev_request<ZT514_REQ_PARAMETER, zt514_parameter_t>;
using zt514_clear_counters_request = dev_request<ZT514_REQ_CLEAR_COUNTERS, zt514_serial_t>;
using zt514_take_sms_request =
    dev_request<ZT514_REQ_TAKE_SMS, zt514_serial_t, std::vector<zt514_sms_t>>;
using zt514_sms_taken_request = dev_request<ZT514_REQ_SMS_TAKEN, zt514_serial_t>;
using zt514_read_sms_request = dev_request<ZT514_REQ_READ_SMS, zt514_serial_t>;
using zt514_sms_test_request = dev_request<ZT514_REQ_SMS_TEST, zt514_serial_t>;
using zt514_operator_request = dev_request<ZT514_REQ_OPERATOR, zt514_operator_t>;
using zt514_delete_sms_request = dev_request<ZT514_REQ_DELETE_SMS, zt514_serial_t>;

// The open parameter (dev_driver_open_t.param), all optional.
typedef struct zt514_open_param_t {
    uint32_t proxy_numbers[2];
    char proxy_texts[2][32];
    uint32_t max_clients;  // 0: the default
    const char *networks;  // accepted sender networks, NULL: any
} zt514_open_param_t;

struct zt514_ctx_t;

// One logger's client (the driver's part of a ztlog_client_t).
struct zt514_client_t {
    ztlog_client_t *link = nullptr;
    zt514_ctx_t *ctx = nullptr;
    std::mutex service_lock; // one service at a time
    std::mutex lock;         // everything below
    uint8_t contact_open = 0;
    uint8_t session[4] = {};
    uint16_t sequence = 0;
    uint16_t service_queries = 0;
    uint8_t config_counter_seen = 0;
    uint16_t first_serial = 0;
    zt514_data_t data{};
    int64_t page_cache_time = 0; // monotonic s
    std::vector<uint8_t> image;  // 256 pages, made at the first page answer
    std::vector<zt514_record_t> samples;
    uint16_t generation = 0;
    int32_t last_sample_time = 0;
    uint16_t last_page = 0;
    uint8_t wrap_seen = 0;
    uint8_t pages_read = 0;
    uint8_t page_valid[ZT514_PAGES] = {};
    std::vector<zt514_sms_t> sms;
    uint8_t sms_complete = 0;
    zt514_data_t published{};
    zt514_taken_t taken; // the published samples
    uint8_t last_answer_marker = 0;
};

// The driver's context.
struct zt514_ctx_t {
    ztlog_server_t server;
    comm_device_t *comm = nullptr;
    dev_driver_request_t *request = nullptr; // the running request (progress), or NULL
    uint32_t attempts = 3;
    uint32_t pause_ms = 500;
    uint32_t mode = ZTLOG_MODE_DIRECT;
    uint8_t download = 1;
    zt514_open_param_t proxy{};
    // Clock reference of the last update: server time, tick at that time, sync enabled.
    int32_t clock_server = 0, clock_tick = 0, clock_sync = 0;
};

extern const dev_driver_t dev_zt514_driver;
extern const ztlog_member_t zt514_member;

// One service of a client (also used by the tests with a scripted channel).
int zt514_service(zt514_ctx_t *ctx, zt514_client_t *client);
// The closing GSM-mode command of the server modes (when the contact is open).
int zt514_close_contact(zt514_ctx_t *ctx, zt514_client_t *client);
// A logger's packet decoded into its client (the client's data lock held); sent_type 0 for
// a packet with no command waiting. ZT514_IGNORED for a direct-mode packet without the
// logger's type and serial items (not an answer: the receive goes on waiting).
int zt514_decode_packet(zt514_ctx_t *ctx, zt514_client_t *client, const uint8_t *packet,
                        uint32_t length, uint8_t sent_type, const uint8_t *sent,
                        uint32_t sent_length);
// The path the channel really opens: "usb:" paths name the logger's FTDI adapter (a bare
// number as "ZT-514-nnnnn") at 115200 8N1, "udps:"/"incoming:" get a slash after the prefix,
// "proxy:" the relay parameters. 87 when longer than 260 characters.
int zt514_real_path(const zt514_ctx_t *ctx, const char *path, char *out, size_t size);
// The published copy of a record: the secrets replaced by the placeholder.
void zt514_hide_secrets(zt514_data_t *d);
// The single client of direct mode, made on first need.
int zt514_single_client(zt514_ctx_t *ctx, zt514_client_t **out);
