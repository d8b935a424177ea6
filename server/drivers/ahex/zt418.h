// The ZT418 two-channel regulator driver. The regulator answers the ASCII-hex protocol's
// requests and also sends lines on its own, so the driver uses the protocol's asynchronous form:
// a receive thread per context reads every line, decodes it into the cache and sets the event
// of the answer a request waits for. Requests either wait for their event or are only sent, the
// answer reaching the cache for a later call.
//
// Locks: the cache (zt418_cache_t) is written by the receive thread and read and partly cleared
// by the calls, always under the context's cache mutex, and a call copies a block whole under
// it. The calls themselves are serialised by the device framework; the events hand the answers
// over.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "ahex/ahex.h"
#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"

enum : uint32_t {
    ZT418_REQ_INFO = 1,            // param2 zt418_ident_t
    ZT418_REQ_STATUS = 2,          // param2 zt418_status_t
    ZT418_REQ_MEASURE = 3,         // param2 zt418_measure_t
    ZT418_REQ_REGS_GET = 4,        // param2 zt418_regs_t
    ZT418_REQ_REGS_SET = 5,        // param1 zt418_regs_t
    ZT418_REQ_CHANNEL_GET = 6,     // param2 zt418_channel_regs_t
    ZT418_REQ_CHANNEL_SET = 7,     // param1 zt418_channel_regs_t (32-37, 39, 40)
    ZT418_REQ_SETPOINTS_SET = 8,   // param1 int32_t[2]
    ZT418_REQ_OUTPUTS_SET = 9,     // param1 zt418_outputs_t
    ZT418_REQ_PID_SET = 10,        // param1 zt418_channel_regs_t (1, 6, 7, 8)
    ZT418_REQ_STATE = 11,          // param2 zt418_state_t
    ZT418_REQ_SWITCH = 12,         // param1 uint8_t on/off
    ZT418_REQ_POLL = 13,           // param2 zt418_poll_t
    ZT418_REQ_PRESSURE_GET = 14,   // param2 uint16_t hPa
    ZT418_REQ_PRESSURE_SET = 15,   // param1 uint16_t hPa
    ZT418_REQ_R176_GET = 16,       // param2 uint16_t
    ZT418_REQ_R176_SET = 17,       // param1 uint16_t
};

// Events, one per awaited answer.
enum : uint32_t {
    ZT418_EV_REGISTER = 0, ZT418_EV_WRITE = 1, ZT418_EV_WRITE3 = 2, ZT418_EV_IDENT = 3,
    ZT418_EV_0501 = 4, ZT418_EV_0502 = 5, ZT418_EV_SETPOINT1 = 6, ZT418_EV_SETPOINT2 = 7,
    ZT418_EV_028B_1 = 8, ZT418_EV_028B_2 = 9, ZT418_EV_SWITCH = 10, ZT418_EV_OUTPUT1 = 11,
    ZT418_EV_OUTPUT2 = 12, ZT418_EV_PRESSURE_GET = 13, ZT418_EV_PRESSURE_SET = 14,
    ZT418_EV_STOP = 15, ZT418_EV_COUNT = 16
};

typedef struct zt418_ident_t {
    uint8_t option, flag32_3, flag35[3], flag35_3, flag34_0;
    uint16_t stamp, model;
    uint8_t variant;
    int32_t firmware;
    uint8_t no_flag35_3, no_flag34_0;
    uint32_t time; // monotonic seconds of the identification
    uint8_t identified;
} zt418_ident_t;

typedef struct zt418_status_t {
    uint8_t t1, t2, diff, rh, sp1, sp2; // inputs present
    uint8_t with_data, without_data;    // how 0501 answered
    uint8_t bits10[4], bit13_2, bit13_0;
    uint16_t kind, module;
    uint16_t month;
    int16_t year;
    uint8_t valid0501, valid0502;
} zt418_status_t;

typedef struct zt418_measure_t {
    int32_t t1, t2, diff; // hundredths of a degree
    uint32_t rh;          // hundredths of a per cent
    uint8_t error1, error2, error_diff, error_rh;
    uint8_t valid;
} zt418_measure_t;

// Registers 106-127 in the order 106-114, 121, 115, 122, ..., 120, 127.
#define ZT418_REGS 22
typedef struct zt418_regs_t {
    int32_t values[ZT418_REGS];
    uint8_t valid[ZT418_REGS];
} zt418_regs_t;

// Per-channel registers: pairs (channel 1, channel 2) of 0, 1, 6, 7, 8, 32-38, then 39 and 40
// of each channel. Registers 0 and 256 are the set points, 1, 6, 7, 8 the PID parameters.
#define ZT418_CHANNEL_REGS 12
typedef struct zt418_channel_regs_t {
    int32_t values[ZT418_CHANNEL_REGS][2];
    int32_t r39_40[2][2]; // [channel][0: 39, 1: 40]
    uint8_t valid[ZT418_CHANNEL_REGS][2];
    uint8_t valid39_40[2][2];
} zt418_channel_regs_t;

typedef struct zt418_state_t {
    uint8_t bits[4], bit7_0, valid;
} zt418_state_t;

typedef struct zt418_0288_t {
    uint8_t flag[2];
    double values[8][2];
    uint32_t word[2];
    uint8_t valid[2];
} zt418_0288_t;

typedef struct zt418_0289_t {
    double value[2];
    uint32_t a[2], b[2];
    uint8_t f0[2], f1[2];
    uint32_t digit38[2], word[2];
    uint8_t valid[2];
} zt418_0289_t;

typedef struct zt418_028b_t {
    int32_t setpoint[2];
    uint8_t unavailable[2], f0[2], f1[2], zero[2], valid[2];
} zt418_028b_t;

// Request 9: register 38 of each channel, then the output value of each channel.
typedef struct zt418_outputs_t {
    uint8_t r38[2];
    double output[2];
} zt418_outputs_t;

typedef struct zt418_poll_t {
    zt418_ident_t ident;
    zt418_status_t status;
    zt418_measure_t measure;
    zt418_state_t state;
    zt418_channel_regs_t channel;
    zt418_regs_t regs;
    zt418_0289_t b0289;
    zt418_0288_t b0288;
    zt418_028b_t b028b;
} zt418_poll_t;

// The set points of both channels (request 8).
typedef int32_t zt418_setpoints_t[2];

// The requests with their records; a code without a row, or records of other sizes, give 87
// with nothing sent.
using zt418_info_request = dev_request<ZT418_REQ_INFO, dev_none, zt418_ident_t>;
using zt418_status_request = dev_request<ZT418_REQ_STATUS, dev_none, zt418_status_t>;
using zt418_measure_request = dev_request<ZT418_REQ_MEASURE, dev_none, zt418_measure_t>;
using zt418_regs_get_request = dev_request<ZT418_REQ_REGS_GET, dev_none, zt418_regs_t>;
using zt418_regs_set_request = dev_request<ZT418_REQ_REGS_SET, zt418_regs_t>;
using zt418_channel_get_request =
    dev_request<ZT418_REQ_CHANNEL_GET, dev_none, zt418_channel_regs_t>;
using zt418_channel_set_request = dev_request<ZT418_REQ_CHANNEL_SET, zt418_channel_regs_t>;
using zt418_setpoints_set_request = dev_request<ZT418_REQ_SETPOINTS_SET, zt418_setpoints_t>;
using zt418_outputs_set_request = dev_request<ZT418_REQ_OUTPUTS_SET, zt418_outputs_t>;
using zt418_pid_set_request = dev_request<ZT418_REQ_PID_SET, zt418_channel_regs_t>;
using zt418_state_request = dev_request<ZT418_REQ_STATE, dev_none, zt418_state_t>;
using zt418_switch_request = dev_request<ZT418_REQ_SWITCH, uint8_t>;
using zt418_poll_request = dev_request<ZT418_REQ_POLL, dev_none, zt418_poll_t>;
using zt418_pressure_get_request = dev_request<ZT418_REQ_PRESSURE_GET, dev_none, uint16_t>;
using zt418_pressure_set_request = dev_request<ZT418_REQ_PRESSURE_SET, uint16_t>;
using zt418_r176_get_request = dev_request<ZT418_REQ_R176_GET, dev_none, uint16_t>;
using zt418_r176_set_request = dev_request<ZT418_REQ_R176_SET, uint16_t>;

// Registers the cache keeps: 0-40, 106-127, 176 and the channel-2 numbers 256-296.
#define ZT418_REG_SLOTS 300

// Everything the receive thread learns.
typedef struct zt418_cache_t {
    zt418_ident_t ident;
    zt418_status_t status;
    zt418_measure_t measure;
    zt418_state_t state;
    zt418_0288_t b0288;
    zt418_0289_t b0289;
    zt418_028b_t b028b;
    uint32_t b028a[4];
    uint8_t valid028a;
    uint32_t b0293[4];
    uint8_t valid0293;
    int32_t reg[ZT418_REG_SLOTS];
    uint8_t reg_valid[ZT418_REG_SLOTS];
    uint16_t pressure; // hPa
    uint32_t last_line; // monotonic seconds of the last accepted line
} zt418_cache_t;

typedef struct zt418_ctx_t {
    ahex_link_t link;
    uint8_t local_time = 0; // written by the device model; the regulator's clock is not used
    std::mutex cache_mutex;
    zt418_cache_t cache{};
    uint32_t last_requested = 0xFFFFFFFF; // register of the last read
    uint32_t rx_timeout_ms = 100;         // one read of the receive thread
    sys_event_t events[ZT418_EV_COUNT]{};
    bool events_made = false;
    sys_thread_t thread{};
    bool thread_running = false;

    zt418_ctx_t() = default;
    zt418_ctx_t(const zt418_ctx_t &) = delete;
    zt418_ctx_t &operator=(const zt418_ctx_t &) = delete;
    // A context ended without close still stops its receive thread first.
    ~zt418_ctx_t();
} zt418_ctx_t;

extern const dev_driver_t dev_zt418_driver;

// Decodes one received line into the cache (the caller holds the cache mutex); 0 with *event
// the event to set (-1: none), or 13 when the line is ignored. `now` stamps accepted lines.
int zt418_decode_line(zt418_cache_t *cache, const ahex_answer_t *answer, uint32_t last_requested,
                      uint32_t now, int *event);
// The open hook's rewriting of "usb:N".
std::string zt418_usb_path(const char *configured);
bool zt418_usb_match_record(const char *manufacturer, const char *product, const char *serial);
// The width in bytes of a register (channel-2 numbers included), 0 for a register that cannot
// be written.
unsigned zt418_register_width(uint32_t reg);
// The highest firmware the poll accepts for a variant.
int32_t zt418_firmware_limit(uint8_t variant);
