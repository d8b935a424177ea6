// The ZT620C composting controller on the ZT620 bus: its records (state, settings, log) and the
// pure conversions between them and the controller's big-endian wire blocks; then the driver's
// call operation (every exchange through zt620_comm_query_locked, in sum mode) and its "ZT944"
// sub-channel, which hands out the controller's ZT944 sensor reading as a K480 answer frame.
//
// The settings conversions are driven by a table of rows (zt620_setting_row_t) that names each
// field once: its place in the record, its bytes on the wire and its scaling. The ZT620D uses
// the same rows engine for its own table, and the record codec (records/zt620c_record.h) walks
// the same rows for the client form.
//
// The conversions are pure: no allocation except the log-record array, which its answer owns
// (zt620c_log_free). Locks: the call operation holds the channel lock for each exchange and
// takes the context's lock only to store the ZT944 reading; the sub-channel takes the context's
// lock only at the start of a frame and never the channel lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "k480/k480_frame.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt62x_request.h"

// ---- the settings rows engine (ZT620C and ZT620D) ----

// How one record field sits on the wire.
enum {
    ZT620_ROW_PLAIN = 0, // the wire bytes as they are (width 1, 2 or 4, big-endian)
    ZT620_ROW_SCALED,   // read: wire x factor; written: (unsigned 16-bit value) / factor, truncated
    ZT620_ROW_RELAY_NO, // the wire byte's low seven bits (written: the byte becomes the number)
    ZT620_ROW_RELAY_INV, // bit 7 of the same byte (written: bit 7 set when nonzero)
};

typedef struct zt620_setting_row_t {
    uint16_t offset; // of the field in the record
    uint8_t bits;    // 8, 16 or 32: the field's width in the record
    uint8_t byte32;  // a 32-bit field holding a byte: one byte in the client form
    uint8_t wire;    // its first wire byte
    uint8_t width;   // wire bytes
    uint8_t conv;    // ZT620_ROW_*
    uint8_t factor;  // for ZT620_ROW_SCALED
} zt620_setting_row_t;

// Fills the record's fields from a wire block (rows whose bytes lie at or beyond `size` are
// left alone).
void zt620_rows_read(const zt620_setting_row_t *rows, size_t count, const uint8_t *wire,
                     size_t size, void *record);
// Writes the record's fields into a wire block of `size` bytes (rows beyond it are not sent).
void zt620_rows_write(const zt620_setting_row_t *rows, size_t count, const void *record,
                      uint8_t *wire, size_t size);

// ---- ZT620C records ----

#define ZT620C_STATE_SIZE 70
#define ZT620C_SETTINGS_SIZE_1 68
#define ZT620C_SETTINGS_SIZE_2 73
#define ZT620C_LOG_HEADER 10
#define ZT620C_LOG_RECORD 27
#define ZT620C_VALUES 13

// The controller state (request 7). The ZT944 reading is kept as the K480 reading of its
// sensor kind: serial = value A, a..d = flags 1..4, range = the digit, value = value B (0x8000:
// the sensor has no value); the record's layout is the controller's ten bytes.
typedef struct zt620c_state_t {
    uint32_t clock; // controller clock, seconds since 1970
    int16_t log_first;
    int16_t log_last;
    uint32_t time_a;
    uint32_t log_newest; // time of the newest log record
    uint32_t byte_a;     // a byte, widened
    uint8_t byte_b, byte_c;
    uint8_t gas_request, valve_internal, valve_external;
    uint8_t co2_source, ext_inlet_source; // bus addresses
    int16_t measure_time;                 // s
    uint16_t gas_o2;                      // 0.1 %
    int16_t gas_time_left;                // s, written by the device class
    uint8_t ventilation, air;             // %
    // 0.1 degC (o2: 0.1 %), 0x8000 no value
    int16_t t_outlet1, t_outlet2, t_outlet;
    int16_t t_inlet1, t_inlet2, t_inlet;
    int16_t t_compost1, t_compost2, t_compost3, t_compost4, t_compost;
    int16_t o2;
    int16_t value_13;
    uint8_t valid[ZT620C_VALUES]; // t_outlet1 .. value_13
    int16_t t_set, o2_set;
    uint8_t set_valid[2];
    int16_t alarms;
    uint32_t elapsed; // s
    k480_kind20_t zt944;
    uint8_t byte_d;
} zt620c_state_t;

// The settings (requests 8 and 9): 48 fields numbered as the controller's manual numbers them.
typedef struct zt620c_settings_t {
    uint8_t f1;
    int16_t f2;
    uint8_t f3, f4;
    int16_t f5, f6, f7, f8, f9, f10, f11, f12;
    uint8_t f13, f14, f15, f16, f17, f18;
    int16_t f19;
    uint16_t f20, f21, f22, f23, f24, f25;
    uint8_t f26, f27, f28;
    int16_t f29, f30;
    uint8_t f31;
    uint32_t f32;
    uint8_t f33, f34, f35;
    uint16_t f36;
    uint8_t f37, f38;
    uint16_t f39, f40, f41, f42;
    uint8_t f43, f44, f45, f46;
    uint16_t f47, f48;
} zt620c_settings_t;

extern const zt620_setting_row_t zt620c_settings_rows[];
extern const size_t zt620c_settings_row_count; // 48

typedef struct zt620c_log_record_t {
    uint32_t time; // seconds since 1970, controller time
    uint8_t skip;  // nonzero: no data
    uint32_t phase;
    int16_t t_outlet1, t_outlet2, t_outlet;
    int16_t t_inlet1, t_inlet2, t_inlet;
    int16_t t_compost1, t_compost2, t_compost3, t_compost4;
    int16_t t_compost;
    int16_t o2;
    int16_t t_set;
    int16_t o2_set;
    uint8_t ventilation, air; // %
} zt620c_log_record_t;

// A log-read answer: the five header words, then the records (heap array, owned by the answer).
typedef struct zt620c_log_answer_t {
    uint16_t header1, header2, record_count, header4, header5;
    zt620c_log_record_t *records;
} zt620c_log_answer_t;

// The state block of 70 bytes into the record (gas_time_left is not touched).
void zt620c_state_from_wire(const uint8_t *wire, zt620c_state_t *state);
// Block size of a data layout: 68 (layout 1), 73 (layout 2), 0 for any other.
size_t zt620c_settings_size(uint8_t layout);
// Layout 1 has no fields 46-48: reading sets them to 0, 1000 and 0.
void zt620c_settings_from_wire(const uint8_t *wire, size_t size, zt620c_settings_t *settings);
void zt620c_settings_to_wire(const zt620c_settings_t *settings, uint8_t *wire, size_t size);
// The log answer: header words, then ZT620C_LOG_RECORD bytes per record. 13 when the answer is
// shorter than its header and the announced records (the answer is then not touched), 8 when
// the records cannot be allocated (header words stored, records NULL), else 0.
int zt620c_log_parse(const uint8_t *data, size_t size, zt620c_log_answer_t *answer,
                     zt620_log_progress_t progress, void *arg);
void zt620c_log_free(zt620c_log_answer_t *answer);

// ---- the ZT620C driver ----

// Request codes of dev_zt620c_call (others go to the common requests of dev_zt62x_call).
#define ZT620C_REQ_STATE 7          // param2: zt620c_state_t
#define ZT620C_REQ_SETTINGS_READ 8  // param2: zt620c_settings_t
#define ZT620C_REQ_SETTINGS_WRITE 9 // param1: const zt620c_settings_t
#define ZT620C_REQ_CLOCK_SET 10     // param1: const uint32_t, seconds since 1970
#define ZT620C_REQ_LOG_READ 11 // param1: const zt620a_log_request_t, param2: zt620c_log_answer_t
#define ZT620C_REQ_LOG_ERASE 12
#define ZT620C_REQ_OUTSIDE_AIR 13 // param1: const zt62x_outside_air_t
#define ZT620C_REQ_DEVICE_INIT 14 // nothing to do on this model
#define ZT620C_REQ_LOG_FREE 15    // param2: zt620c_log_answer_t
#define ZT620C_REQ_GAS_SET 100    // param1: const vqxs_zt62x_gas_set_t

// The ZT620C's requests as kinds (common/driver_request.h); 1-6 are the common ones
// (zt620_comm.h), 6 with the model check.
using zt620c_state_request = dev_request<ZT620C_REQ_STATE, dev_none, zt620c_state_t>;
using zt620c_settings_read_request =
    dev_request<ZT620C_REQ_SETTINGS_READ, dev_none, zt620c_settings_t>;
using zt620c_settings_write_request = dev_request<ZT620C_REQ_SETTINGS_WRITE, zt620c_settings_t>;
using zt620c_clock_set_request = dev_request<ZT620C_REQ_CLOCK_SET, uint32_t>;
using zt620c_log_read_request =
    dev_request<ZT620C_REQ_LOG_READ, zt620a_log_request_t, zt620c_log_answer_t>;
using zt620c_log_erase_request = dev_request<ZT620C_REQ_LOG_ERASE>;
using zt620c_outside_air_request = dev_request<ZT620C_REQ_OUTSIDE_AIR, zt62x_outside_air_t>;
using zt620c_device_init_request = dev_request<ZT620C_REQ_DEVICE_INIT>;
using zt620c_log_free_request = dev_request<ZT620C_REQ_LOG_FREE, dev_none, zt620c_log_answer_t>;
using zt620c_gas_set_request = dev_request<ZT620C_REQ_GAS_SET, vqxs_zt62x_gas_set_t>;

// The bus protocol's context and the controller's latest ZT944 reading, which request 7 stores
// and the "ZT944" sub-channel reads, both under the context's lock.
struct zt620c_ctx_t : zt620_comm_t {
    k480_kind20_t zt944_reading{};
    uint8_t zt944_valid = 0; // cleared at the next request after a failed exchange
};

// The "ZT944" sub-channel: one byte of the sensor's K480 answer frame per read.
using zt944_subchannel_t = k480_frame_feed_t;

int dev_zt620c_call(void *context, dev_driver_request_t *request);
int dev_zt620c_zt944_init(void *context, void *sub, const char *text);
// count must be 1 (87 otherwise). The first byte of a frame comes after a pause of 500 ms, as
// the sensor answers; without a stored reading (or with value B 0x8000) the read pauses 500 ms
// and gives 1460, as a silent sensor would.
int dev_zt620c_zt944_read(void *context, void *sub, uint32_t *count, void *buffer,
                          int32_t timeout_ms);

extern const dev_driver_t dev_zt620c_driver;
