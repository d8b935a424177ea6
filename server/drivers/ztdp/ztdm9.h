// The ZTDM9 data-acquisition module driver: the code the ZT424 and ZT438 drivers share.
//
// A module is spoken to over a ztdp connection (ztdp_conn.h). The context keeps the module's
// state between requests: its protocol level and firmware version from the information
// exchange, the configuration blocks read (a cache checked against the block tags the status
// reports), the last values the status carried (shared, under the values lock, with the
// sub-channels that let other devices read the module's inputs and K480 sensors and use its
// serial ports), and the last crash ("SOS") report.
//
// Requests arrive one at a time through the module channel's access queue; the sub-channel
// operations of other devices only touch the values copy (values lock) and the connection's
// sub-channel buffers (their own locks).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztdp/ztdm9_status.h"
#include "ztdp/ztdp_conn.h"

#define ZTDM9_AREA 1200
#define ZTDM9_BLOCKS 7
#define ZTDM9_SOS_SIZE 4096
#define ZTDM9_LEVEL_MAX 32
#define ZTDM9_FIRMWARE_MAX 0x80000u
#define ZTDM9_DLOG_MAX 255
#define ZTDM9_MEMORY_ENTRIES 72

// Request codes.
#define ZTDM9_REQ_SWITCH 1
#define ZTDM9_REQ_INFO 2
#define ZTDM9_REQ_FIRMWARE 3
#define ZTDM9_REQ_STATUS 4
#define ZTDM9_REQ_CLOCK 5
#define ZTDM9_REQ_DLOG 6
#define ZTDM9_REQ_CLEAR_LOG 7
#define ZTDM9_REQ_GENERAL 8
#define ZTDM9_REQ_SLOTS 9
#define ZTDM9_REQ_CONFIG_READ 10
#define ZTDM9_REQ_CONFIG_WRITE 11
#define ZTDM9_REQ_VERSION_TEXT 12
#define ZTDM9_REQ_RELAY 13
#define ZTDM9_REQ_SMS_SEND 14
#define ZTDM9_REQ_SMS_POLL 15
#define ZTDM9_REQ_SOS 17
#define ZTDM9_REQ_COMMAND 19
#define ZTDM9_REQ_MEMORY 20
#define ZTDM9_REQ_CLEAR_CARD 21

// Packet types of the module.
#define ZTDM9_PT_FIRMWARE 6
#define ZTDM9_PT_STATUS 129
#define ZTDM9_PT_CLOCK 130
#define ZTDM9_PT_CFG_GET 131
#define ZTDM9_PT_CFG_SET 132
#define ZTDM9_PT_DLOG 133
#define ZTDM9_PT_CLEAR_LOG 134
#define ZTDM9_PT_VERSION_TEXT 135
#define ZTDM9_PT_RELAY 136
#define ZTDM9_PT_SMS_SEND 137
#define ZTDM9_PT_SOS 139
#define ZTDM9_PT_SMS_POLL 140
#define ZTDM9_PT_COMMAND 141
#define ZTDM9_PT_MEMORY 142
#define ZTDM9_PT_CLEAR_CARD 143

// Codes.
#define ZTDM9_E_DATA 13
#define ZTDM9_E_NOT_SUPPORTED 50
#define ZTDM9_E_BAD_NAME 67
#define ZTDM9_E_BAD_ARGUMENT 87
#define ZTDM9_E_IMAGE_TOO_LARGE 1006
#define ZTDM9_E_TIMEOUT 1460
#define ZTDM9_E_PROTOCOL 0x20000002
#define ZTDM9_E_WRONG_MODEL 0x20000007

// A configuration block's codec: wire length at a level (0 = not supported), wire → record
// (13 for a wire length other than the level's), record → wire (the length written).
typedef struct ztdm9_codec_t {
    uint32_t record_size;
    uint32_t (*wire_length)(uint32_t level);
    int (*decode)(uint32_t level, const uint8_t *wire, uint32_t length, void *record);
    int (*encode)(uint32_t level, const void *record, uint8_t *wire, uint32_t capacity,
                  uint32_t *length);
} ztdm9_codec_t;

// What a model gives the shared code.
typedef struct ztdm9_model_t {
    const char *name; // "ZT-424", "ZT-438"
    uint32_t product_code;
    const uint8_t *family; // 16 bytes
    uint32_t inputs, ports, tags, slots;
    ztdm9_model_shape_t shape;
    const ztdp_usb_id_t *usb;
    const ztdm9_codec_t *codecs[ZTDM9_BLOCKS]; // NULL: no such block
} ztdm9_model_t;

// Open parameter the device class passes.
typedef struct ztdm9_open_param_t {
    uint8_t address; // 0 means 255
    uint32_t timeout_ms;
    uint32_t attempts;
    uint32_t serial;
    const char *key;
    uint8_t log_switch;
    char log_directory[260];
    const char *user;
    const char *password;
    const ztdp_proxy_record_t *proxy;
} ztdm9_open_param_t;

// Answer of request 2.
typedef struct ztdm9_info_t {
    char model[7];
    uint32_t item35;
    uint32_t serial;
    uint8_t item1[16];
    uint32_t item24_high;
    uint16_t item24_low;
    uint32_t item18;
    uint32_t item6;
    ztdm9_version_t version;
    ztdm9_version_t firmware;
    uint8_t item20, item21;
    uint8_t level;
    uint8_t level_highest; // 32
    uint32_t compatibility; // 0 usable, 1 the module gave level 0, 2 not supported
} ztdm9_info_t;

// Request 3: {image size (big-endian), image bytes}; the record is the head and then exactly
// that many bytes.
typedef struct ztdm9_firmware_t {
    uint8_t size[4];
} ztdm9_firmware_t;
// Request 5: the clock record callback fills {seconds, 16-bit value} right before each send.
typedef struct ztdm9_clock_t {
    uint32_t seconds;
    uint16_t value;
} ztdm9_clock_t;
typedef struct ztdm9_clock_request_t {
    void (*fill)(void *user, ztdm9_clock_t *clock);
    void *user;
    uint8_t flag;
} ztdm9_clock_request_t;

// Request 14.
typedef struct vqxs_ztdm9_sms_t {
    uint8_t state; // 255 = pending
    char recipient[21];
    char text[161];
    uint32_t timeout_s;
    uint32_t flag;
} vqxs_ztdm9_sms_t;
typedef struct ztdm9_sms_answer_t {
    uint32_t state;
    uint32_t number;
    uint32_t third; // request 15 from level 29
} ztdm9_sms_answer_t;

// Request 12.
typedef struct ztdm9_text_t {
    uint32_t length;
    char text[ZTDM9_AREA];
} ztdm9_text_t;

// Request 17: the SOS image decoded.
typedef struct ztdm9_sos_t {
    uint32_t first_word;
    uint32_t device;
    ztdm9_version_t firmware;
    uint32_t uptime;
    uint32_t time; // 0xFFFFFFFF: the module had no time
    uint32_t sp;
    uint32_t d[8];
    uint32_t a[8];
    uint32_t frame_word;
    uint32_t format, vector, fault_status, status_register;
    uint32_t pc;
    uint32_t stack[997];
} ztdm9_sos_t;

// Request 6 (param1) and its answer (param2).
typedef struct ztdm9_dlog_request_t {
    ztdm9_position_t start;
    uint32_t count;
} ztdm9_dlog_request_t;
typedef struct ztdm9_dlog_answer_t {
    ztdm9_dlog_entry_t *entries; // at least count (request 6) or 72 (request 20) elements
    uint32_t count;              // out
} ztdm9_dlog_answer_t;
// Request 20 (param1).
typedef struct ztdm9_memory_request_t {
    uint32_t address;
    uint16_t length;
} ztdm9_memory_request_t;

// Request 13: the two relay control bytes sent as they are.
typedef uint8_t ztdm9_relay_t[2];

// The requests with their records (common/driver_request.h); the drivers' table
// (ztdm9_model.cpp) refuses a code without a row and records of other sizes before anything is
// sent. The information and the SOS report may be asked without an answer record (the module's
// state is then only made known, the report only written to its file).
using ztdm9_switch_request = dev_request<ZTDM9_REQ_SWITCH, uint8_t>;
using ztdm9_info_request = dev_request<ZTDM9_REQ_INFO, dev_none, dev_optional<ztdm9_info_t>>;
using ztdm9_firmware_request = dev_request<ZTDM9_REQ_FIRMWARE, dev_at_least<ztdm9_firmware_t>>;
using ztdm9_clock_set_request = dev_request<ZTDM9_REQ_CLOCK, ztdm9_clock_request_t, uint32_t>;
using ztdm9_dlog_read_request =
    dev_request<ZTDM9_REQ_DLOG, ztdm9_dlog_request_t, ztdm9_dlog_answer_t>;
using ztdm9_clear_log_request = dev_request<ZTDM9_REQ_CLEAR_LOG>;
using ztdm9_version_text_request = dev_request<ZTDM9_REQ_VERSION_TEXT, dev_none, ztdm9_text_t>;
using ztdm9_relay_request = dev_request<ZTDM9_REQ_RELAY, ztdm9_relay_t>;
using ztdm9_sms_send_request =
    dev_request<ZTDM9_REQ_SMS_SEND, vqxs_ztdm9_sms_t, ztdm9_sms_answer_t>;
using ztdm9_sms_poll_request = dev_request<ZTDM9_REQ_SMS_POLL, uint32_t, ztdm9_sms_answer_t>;
using ztdm9_sos_request = dev_request<ZTDM9_REQ_SOS, dev_none, dev_optional<ztdm9_sos_t>>;
using ztdm9_command_request = dev_request<ZTDM9_REQ_COMMAND>;
using ztdm9_memory_read_request =
    dev_request<ZTDM9_REQ_MEMORY, ztdm9_memory_request_t, ztdm9_dlog_answer_t>;
using ztdm9_clear_card_request = dev_request<ZTDM9_REQ_CLEAR_CARD>;

const char *ztdm9_sms_state_name(uint32_t state);

struct ztdm9_cache_entry {
    bool valid = false;
    std::vector<uint8_t> data;
    uint32_t tag_read = 0;
    uint32_t tag_status = 0;
};

// The driver context (one per opened module device).
struct ztdm9_ctx_t {
    const ztdm9_model_t *model = nullptr;
    char path[260] = {0};
    comm_device_t *channel = nullptr;
    ztdp_t *conn = nullptr;
    char log_directory[260] = {0};
    dev_driver_request_t *request = nullptr; // the request in progress (progress callback)
    uint8_t area[ZTDM9_AREA] = {0};
    uint8_t answer[ZTDM9_AREA + 64] = {0};
    uint8_t level = 0;
    uint8_t info_valid = 0;
    ztdm9_version_t firmware = {};
    ztdm9_cache_entry cache[ZTDM9_BLOCKS];
    uint8_t tags_seen = 0;
    std::mutex values_lock;
    ztdm9_values_t values = {};
    uint8_t values_valid = 0;
    uint8_t sos[ZTDM9_SOS_SIZE] = {0};
    ztdm9_sos_t sos_record = {};
};

// Shared operations; the model's descriptor wraps them.
int ztdm9_init(ztdm9_ctx_t *ctx, const ztdm9_model_t *model);
int ztdm9_fini(ztdm9_ctx_t *ctx);
int ztdm9_open(ztdm9_ctx_t *ctx, const dev_driver_open_t *open);
int ztdm9_close(ztdm9_ctx_t *ctx);

// The handlers of the shared requests, records typed (rows of the drivers' table).
int ztdm9_req_switch(ztdm9_ctx_t *ctx, const uint8_t &value);
int ztdm9_req_info(ztdm9_ctx_t *ctx, ztdm9_info_t *out);
int ztdm9_req_firmware(ztdm9_ctx_t *ctx, const ztdm9_firmware_t &head, dev_driver_request_t *r);
int ztdm9_req_clock(ztdm9_ctx_t *ctx, const ztdm9_clock_request_t &in, uint32_t &out);
int ztdm9_req_clear_log(ztdm9_ctx_t *ctx);
int ztdm9_req_version_text(ztdm9_ctx_t *ctx, ztdm9_text_t &out);
int ztdm9_req_relay(ztdm9_ctx_t *ctx, const ztdm9_relay_t &in);
int ztdm9_req_sms_send(ztdm9_ctx_t *ctx, const vqxs_ztdm9_sms_t &in, ztdm9_sms_answer_t &out);
int ztdm9_req_sms_poll(ztdm9_ctx_t *ctx, const uint32_t &number, ztdm9_sms_answer_t &out);
int ztdm9_req_sos(ztdm9_ctx_t *ctx, ztdm9_sos_t *out);
int ztdm9_req_command(ztdm9_ctx_t *ctx);
int ztdm9_req_clear_card(ztdm9_ctx_t *ctx);

// Pieces the models' own requests use.
int ztdm9_ensure_info(ztdm9_ctx_t *ctx);
int ztdm9_get_info(ztdm9_ctx_t *ctx, ztdm9_info_t *out);
void ztdm9_forget(ztdm9_ctx_t *ctx);
int ztdm9_read_config(ztdm9_ctx_t *ctx, uint32_t block, void *record, uint32_t size);
int ztdm9_write_config(ztdm9_ctx_t *ctx, uint32_t block, const void *record, uint32_t size);
// One status exchange: the answer (mask, continuation, blocks) decoded into out, the values
// block into values; *next the continuation.
int ztdm9_get_status(ztdm9_ctx_t *ctx, uint32_t continuation, uint32_t *mask, uint32_t *next,
                     ztdm9_status_blocks_t *out, ztdm9_values_t *values);
int ztdm9_read_dlog(ztdm9_ctx_t *ctx, const ztdm9_dlog_request_t *request,
                    ztdm9_dlog_answer_t *answer);
int ztdm9_read_memory(ztdm9_ctx_t *ctx, const ztdm9_memory_request_t *request,
                      ztdm9_dlog_answer_t *answer);
int ztdm9_read_sos(ztdm9_ctx_t *ctx, ztdm9_sos_t *out);
// The SOS image checked (sum, marker) and decoded; 13 when it fails.
int ztdm9_decode_sos(const uint8_t *image, ztdm9_sos_t *out);
// The report file of a decoded image in the directory; 0 or the file's error.
int ztdm9_write_sos_file(const char *directory, const char *model, const ztdm9_sos_t *sos,
                         char *path_out, size_t path_size);
// Firmware image check: size and the model's identity (the model name inside the image).
int ztdm9_check_image(const ztdm9_model_t *model, const uint8_t *record);

// The sub-channel table shared by both models: "IN-", "K480-", "PORT-".
extern const dev_subdriver_t ztdm9_channels[3];
