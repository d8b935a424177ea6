// The ZT512 Wi-Fi logger driver: one device stands for one logger (direct mode: a "usb:",
// "inet:" or serial path) or for every logger reporting to its "udps:", "incoming:" or "proxy:"
// path (the logger server pattern, ztlog_server.h). Every request names the logger by its
// serial number; the driver keeps one client per logger with its live data, the snapshot the
// requests read, its records not yet taken by the model, and its pending orders, which the
// service carries out at the logger's next contact.
//
// Ownership: the context owns the logger server and, through it, the clients; records handed
// out by requests 1 and 9 are copies owned by the caller.
//
// Threads and locks: the model's poll thread calls zt512_call; in "udps:" and "proxy:" modes
// one client thread per logger runs the service, on "incoming:" the connection's thread does.
// Locks: a client's lock is held for a whole service; under it the clients lock
// (ztlog_server_t: addressing an answer, learning a serial) and the client's snapshot lock are
// taken briefly, and neither is ever held while waiting for a client's lock. Requests that only
// set pending flags take the client lock briefly and so wait at most for one running service;
// requests that read take only the snapshot lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "ztdp/wifly.h"
#include "ztdp/zt512_wire.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztlog_server.h"

// Request codes of zt512_call.
#define ZT512_REQ_POLL 1
#define ZT512_REQ_WIFI_READ 2
#define ZT512_REQ_WIFI_WRITE 3
#define ZT512_REQ_FIRMWARE 4
#define ZT512_REQ_SETTINGS 5
#define ZT512_REQ_CLOCK 6
#define ZT512_REQ_CLEAR_MEMORY 7
#define ZT512_REQ_RECORDS 9
#define ZT512_REQ_RECORDS_DONE 10
#define ZT512_REQ_RESTORE 11
#define ZT512_REQ_CLEAR_ALARMS 12
#define ZT512_REQ_CLEAR_ERRORS 13
#define ZT512_REQ_REMOVE 14
#define ZT512_REQ_AUTO_MEMORY 15
#define ZT512_REQ_CANCEL 16
#define ZT512_REQ_WAKEUP 17
#define ZT512_REQ_VERSION 18
#define ZT512_REQ_CLEAR_COUNTERS 19
#define ZT512_REQ_NET_TEST 20
#define ZT512_REQ_MODULE_RESTART 21
#define ZT512_REQ_SETTINGS_MANY 22
#define ZT512_REQ_MODULE_MODE5 23

#define ZT512_E_NO_CLIENT 0x20000002
#define ZT512_E_TIMEOUT 1460

// Shown instead of the relay account's password (the address's second part) in every record
// that leaves the driver; a settings write carrying it keeps the logger's password.
#define ZT512_PASSWORD_PLACEHOLDER "********"

// Size of the model's own block in each logger's record.
#define ZT512_MODEL_BLOCK 60

// One logger as the model receives it.
typedef struct zt512_data_t {
    uint16_t serial; // 0: no logger yet
    ztdp_version_t firmware;
    uint16_t feature_level;
    uint8_t feature_known;
    uint16_t firmware_number;
    uint32_t version_clock;
    zt512_status_t status;
    zt512_settings_t pending_settings;
    uint16_t pending_serial;
    uint8_t settings_pending;
    uint32_t clock_word;
    int32_t clock_offset; // the clock to set minus the monotonic seconds of the request
    uint8_t clock_pending;
    uint16_t wakeup_serial, wakeup_value;
    uint8_t wakeup_pending;
    uint8_t read_version, clear_memory, clear_alarms, clear_errors, clear_counters;
    uint8_t data_taken;
    uint32_t query_count, repeat_count;
    uint8_t removed;
    uint8_t model_block[ZT512_MODEL_BLOCK];
    uint8_t name_known;
    char name[ZT512_NAME_SIZE];
    uint8_t address_known, address_h2;
    char address1[ZT512_ADDRESS1_SIZE];
    char address2[ZT512_ADDRESS2_SIZE];
    uint32_t service_start, previous_service_start; // monotonic seconds
    uint16_t wakeup_answer;
    uint32_t service_end;
} zt512_data_t;

// Request 1's data set: the loggers in ascending serial order and two change counters.
typedef struct zt512_data_set_t {
    std::vector<zt512_data_t> loggers;
    uint32_t membership_changes = 0;
    uint32_t reserved = 0;
    uint32_t content_changes = 0;
} zt512_data_set_t;

// Request 9's entry (and request 10's acknowledgement).
typedef struct zt512_taken_t {
    uint16_t serial = 0;
    std::vector<zt512_record_t> records;
    uint32_t record_count = 0;
    uint32_t last_record_time = 0;
    uint16_t last_page = 0;
    uint8_t page_cycle = 0;
} zt512_taken_t;

// Request 22's parameter: settings written to several loggers. The logger of serial gets them
// as they stand; every other listed logger whose status is valid gets a copy whose groups with
// a clear apply switch keep that logger's current values (apply[0] group 3: G1, G2, H1, H3..H5;
// apply[1] group 2: E1..E5, F1, F2, K1..K4; apply[2] group 1: A, B, C, D), with the
// configuration written and the name not.
typedef struct zt512_group_settings_t {
    zt512_settings_t settings;
    uint16_t serial;
    std::vector<uint16_t> serials;
    uint8_t apply[3];
} zt512_group_settings_t;

// The open parameter (dev_driver_open_t.param), all optional.
typedef struct zt512_open_param_t {
    uint32_t proxy_numbers[2];
    char proxy_texts[2][32];
    uint32_t max_clients;   // 0: the default
    const char *networks;   // accepted sender networks, NULL: any
    // The module maker's update server and FTP account (NULL: the defaults).
    const char *update_server;
    const char *ftp_user;
    const char *ftp_password;
} zt512_open_param_t;

// Request 20's answer: each step's answer, empty when the step failed or did not run.
typedef struct zt512_net_test_t {
    std::string ping_g, ping_h, get_ip, join, get_wlan, show_net, scan, system_ping;
} zt512_net_test_t;

// Request 4's answer: the update log and whether the update succeeded.
typedef struct zt512_fw_update_t {
    std::string log;
    uint8_t success = 0;
} zt512_fw_update_t;

// Request 5's record: the settings and the logger they are for.
typedef struct zt512_settings_order_t {
    zt512_settings_t settings;
    uint16_t serial;
} zt512_settings_order_t;
// Request 6's record: the logger (the low 16 bits of word) and its clock order: the word as the
// logger takes it and the clock to set minus the monotonic seconds of the request.
typedef struct zt512_clock_order_t {
    uint32_t word;
    int32_t offset;
} zt512_clock_order_t;
// Request 17's record: the logger and the value of its wake-up.
typedef struct zt512_wakeup_order_t {
    uint16_t serial;
    uint16_t value;
} zt512_wakeup_order_t;

// The requests both models take with the same records (common/driver_request.h); the orders on
// one logger carry its number. The driver's tables refuse a code without a row and records of
// other sizes (87) before anything is sent or set.
using zt512_wifi_read_request = dev_request<ZT512_REQ_WIFI_READ, dev_none, wifly_config_t>;
using zt512_wifi_write_request = dev_request<ZT512_REQ_WIFI_WRITE, wifly_config_t>;
using zt512_firmware_request = dev_request<ZT512_REQ_FIRMWARE, dev_none, zt512_fw_update_t>;
using zt512_clock_request = dev_request<ZT512_REQ_CLOCK, zt512_clock_order_t>;
using zt512_clear_memory_request = dev_request<ZT512_REQ_CLEAR_MEMORY, uint16_t>;
using zt512_clear_alarms_request = dev_request<ZT512_REQ_CLEAR_ALARMS, uint16_t>;
using zt512_clear_errors_request = dev_request<ZT512_REQ_CLEAR_ERRORS, uint16_t>;
using zt512_remove_request = dev_request<ZT512_REQ_REMOVE, uint16_t>;
using zt512_auto_memory_request = dev_request<ZT512_REQ_AUTO_MEMORY, uint8_t>;
using zt512_cancel_request = dev_request<ZT512_REQ_CANCEL, uint16_t>;
using zt512_wakeup_request = dev_request<ZT512_REQ_WAKEUP, zt512_wakeup_order_t>;
using zt512_version_request = dev_request<ZT512_REQ_VERSION, uint16_t>;
using zt512_clear_counters_request = dev_request<ZT512_REQ_CLEAR_COUNTERS, uint16_t>;
using zt512_net_test_request = dev_request<ZT512_REQ_NET_TEST, dev_none, zt512_net_test_t>;
using zt512_module_restart_request = dev_request<ZT512_REQ_MODULE_RESTART>;
// The ZT512's own records.
using zt512_poll_request = dev_request<ZT512_REQ_POLL, dev_none, zt512_data_set_t>;
using zt512_settings_request = dev_request<ZT512_REQ_SETTINGS, zt512_settings_order_t>;
using zt512_records_request = dev_request<ZT512_REQ_RECORDS, dev_none, std::vector<zt512_taken_t>>;
using zt512_records_done_request = dev_request<ZT512_REQ_RECORDS_DONE, std::vector<zt512_taken_t>>;
using zt512_restore_request = dev_request<ZT512_REQ_RESTORE, std::vector<zt512_data_t>>;
using zt512_settings_many_request = dev_request<ZT512_REQ_SETTINGS_MANY, zt512_group_settings_t>;
using zt512_module_mode5_request = dev_request<ZT512_REQ_MODULE_MODE5>;

struct zt512_ctx_t;
struct zt512_client_t;

// What a logger model served by this driver does its own way (the ZT527 reuses the ZT512's
// queries, receive, service frame, orders and Wi-Fi module through a row of its own). The
// ZT512's row has no hooks.
typedef struct zt512_model_t {
    const ztlog_member_t *member;  // type text, serial, sizes, greeting
    const char *usb_product;       // "TOVRAN ZT-512"
    const char *usb_serial_prefix; // "ZT-512-"
    uint16_t full_level;           // the feature level at which a logger gets a full service
    size_t argument_max;           // longest module argument a client's configuration gives
    // The model's state of a new client (client->model_state); 0 or 8.
    int (*create)(zt512_client_t *client);
    // An answer by type, after the identity and options were taken: 0 or 13.
    int (*decode)(zt512_ctx_t *ctx, zt512_client_t *client, uint8_t type, const uint8_t *payload,
                  uint32_t length, const uint8_t *sent, uint32_t sent_length);
    // The service once the logger is reached (its report taken, or '>' answered).
    int (*service)(zt512_ctx_t *ctx, zt512_client_t *client);
    // The table of its own requests (zt512_ctx_t rows); a code without a row there is one of
    // the requests both models share. NULL: none of its own.
    const dev_request_table_t *requests;
    // Renews the model's part of the snapshot (under the snapshot lock).
    void (*snapshot)(zt512_client_t *client);
} zt512_model_t;

extern const zt512_model_t zt512_model;

// One logger's client (the driver's part of a ztlog_client_t).
struct zt512_client_t {
    ztlog_client_t *link = nullptr;
    sys_mutex_t lock{};         // live data, lists, memory image: held for a whole service
    std::mutex snapshot_lock;   // snapshot and taken-records snapshot
    uint8_t contact_open = 0;
    uint8_t session[4] = {};
    uint16_t sequence = 0;
    uint16_t service_queries = 0;
    uint8_t memory_reading = 0;
    uint8_t replace_char = '$';
    zt512_data_t data{};
    zt512_data_t snapshot{};
    uint16_t registers[ZT512_REGISTERS] = {};
    std::vector<uint8_t> image; // 512 pages, made at the first page answer
    std::vector<zt512_record_t> records;
    uint16_t record_count = 0;
    uint32_t last_record_time = 0;
    uint16_t last_page = 0;
    uint8_t last_cycle = 0;
    uint8_t position_valid = 0;
    uint8_t page_flags[ZT512_PAGES] = {};
    uint8_t last_page_flag = 0;
    zt512_taken_t taken;
    uint8_t module_answered_cmd = 0, module_put_cmd = 0;
    uint32_t services = 0;
    wifly_config_t wifi{};
    char ftp_address[32] = {};
    const zt512_model_t *model = &zt512_model;
    std::shared_ptr<void> model_state; // the model's own part of the client
};

// The driver's context.
struct zt512_ctx_t {
    const zt512_model_t *model = &zt512_model;
    ztlog_server_t server;
    comm_device_t *comm = nullptr;
    dev_driver_request_t *request = nullptr; // the running request (progress), or NULL
    uint32_t attempts = 3;
    uint32_t pause_ms = 500;
    uint32_t mode = ZTLOG_MODE_DIRECT;
    uint8_t auto_memory = 1;
    zt512_open_param_t proxy{};
    // The update server and FTP account, from the open parameter (the defaults otherwise).
    std::string update_server, ftp_user, ftp_password;
    wifly_accounts_t accounts = wifly_default_accounts;
};

extern const dev_driver_t dev_zt512_driver;
extern const ztlog_member_t zt512_member;

// The descriptor operations a model's own descriptor hands on to (the model row set first).
int zt512_driver_init(zt512_ctx_t *ctx, const zt512_model_t *model);
int zt512_driver_fini(void *context);
int zt512_driver_open(void *context, const dev_driver_open_t *open);
int zt512_driver_close(void *context);
int zt512_driver_call(void *context, dev_driver_request_t *request);
bool zt512_driver_usb_match(const zt512_model_t *model, const void *device);
// The client of a serial named at the start of a request's record, or NULL.
zt512_client_t *zt512_find_client(zt512_ctx_t *ctx, uint16_t serial);
// Copies the live data into the snapshot (and the model's part).
void zt512_renew_snapshot(zt512_client_t *client);
// A logger command with its payload and time-out (attempts 0: the context's).
int zt512_command(zt512_ctx_t *ctx, zt512_client_t *client, uint8_t type, const uint8_t *payload,
                  uint32_t length, uint32_t timeout_ms, uint32_t attempts, uint16_t expected);
// The service frame shared by the models: the logger reached (report or '>'), the service's
// counters reset; 0 when it goes on, else its result (a logger below the model's full level
// ends here with 0 and *done set).
int zt512_service_start(zt512_ctx_t *ctx, zt512_client_t *client, bool *done);

// One service of a client (also used by the tests with a scripted channel): in the server modes
// it waits up to 500 ms for the logger's report first.
int zt512_service(zt512_ctx_t *ctx, zt512_client_t *client);
// Longest path the driver opens.
#define ZT512_PATH_MAX ZTLOG_PATH_MAX
// The path the channel really opens for a configured one: "usb:" paths name the logger's FTDI
// adapter (a bare number as its serial-number string "ZT-512-nnnnn") at 115200 8N1, a bare
// port of "udps:"/"incoming:" listens on every address, "proxy:" gets the relay parameters. 87
// when the result would be longer than 260 characters.
int zt512_real_path(const zt512_ctx_t *ctx, const char *path, char *out, size_t size);

// The single client of direct mode, made on first need.
int zt512_single_client(zt512_ctx_t *ctx, zt512_client_t **out);
// The logger command '9': the module's mode and the clear flags.
int zt512_module_mode(zt512_ctx_t *ctx, zt512_client_t *client, uint8_t mode, uint8_t clear);

// The Wi-Fi module (zt512_wifi.cpp), each under the single client's lock.
// A module command and its answer (kept in *answer when given); 0, 13 or 1460.
int zt512_module_query(zt512_ctx_t *ctx, zt512_client_t *client, uint32_t number,
                       const char *argument, uint32_t timeout_ms, uint32_t attempts,
                       bool collect, const char *end_text, std::string *answer);
int zt512_enter_cmd_mode(zt512_ctx_t *ctx, zt512_client_t *client);
int zt512_read_wifi_config(zt512_ctx_t *ctx, zt512_client_t *client, wifly_config_t *out,
                           bool with_mode_switch);
int zt512_write_wifi_config(zt512_ctx_t *ctx, zt512_client_t *client,
                            const wifly_config_t *config, uint32_t *step, uint32_t steps);
int zt512_network_test(zt512_ctx_t *ctx, zt512_client_t *client, zt512_net_test_t *out);
int zt512_update_firmware(zt512_ctx_t *ctx, zt512_client_t *client, zt512_fw_update_t *out);
// Progress of a long request: step of count as a percentage; the callback's result.
int zt512_progress(zt512_ctx_t *ctx, uint32_t step, uint32_t count);

// The closing command when the contact is open.
int zt512_close_contact(zt512_ctx_t *ctx, zt512_client_t *client);
// A logger's packet decoded into its client (what the receive does with a complete answer);
// sent_type 0 for a notification with no command waiting.
int zt512_decode_packet(zt512_ctx_t *ctx, zt512_client_t *client, const uint8_t *packet,
                        uint32_t length, uint8_t sent_type, const uint8_t *sent_payload,
                        uint32_t sent_length);
