// The ZT620A and ZT620B drivers: the ZT620A's requests on the ZT620 bus (state, settings,
// clock, log, outside air, gas orders, initialisation, memory block, firmware update with the
// settings migration), the conversions of its state and settings blocks in its eight data
// layouts, its "0-10V" sub-channel, and the ZT620B driver, which answers only the common
// requests.
//
// The records here are the driver's in-memory forms; their client serializers are in
// server/records/. Blocks on the wire are big-endian; records are native.
//
// Locks: every exchange holds the channel lock (zt620_comm_query_locked); `last_analog_out` is
// read and written only under the context's `lock` (request 7 writes, the sub-channel reads).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byteorder.h"
#include "zt620/zt620_comm.h"

// Requests of the ZT620A driver (the common codes 1-6 as in zt620_comm.h; 6 adds the model check).
#define ZT620A_REQ_FIRMWARE 5
#define ZT620A_REQ_IDENT 6
#define ZT620A_REQ_STATE 7          // param2: zt620a_state_t
#define ZT620A_REQ_SETTINGS_READ 8  // param2: zt620a_settings_t
#define ZT620A_REQ_SETTINGS_WRITE 9 // param1: zt620a_settings_t
#define ZT620A_REQ_CLOCK_SET 10     // param1: uint32_t seconds since 1970
#define ZT620A_REQ_LOG_READ 11      // param1: zt620a_log_request_t, param2: zt620a_log_answer_t
#define ZT620A_REQ_LOG_ERASE 12
#define ZT620A_REQ_OUTSIDE_AIR 13   // param1: zt62x_outside_air_t
#define ZT620A_REQ_INIT 14
#define ZT620A_REQ_MEMORY 15        // param2: zt620a_memory_t
#define ZT620A_REQ_LOG_FREE 16      // param2: zt620a_log_answer_t
#define ZT620A_REQ_GAS_SET 100      // param1: vqxs_zt62x_gas_set_t

#define ZT620A_STATE_MAX 82
#define ZT620A_SETTINGS_MAX 239
#define ZT620A_PHASE_ITEMS 29
#define ZT620A_LOG_HEADER 14
#define ZT620A_LOG_RECORD 34
#define ZT620A_NO_VALUE 0x8000

// The state record (request 7).
typedef struct zt620a_state_t {
    uint32_t clock;
    int16_t log_first;
    int16_t log_last;
    uint32_t time_a;
    uint32_t log_newest;
    uint32_t byte_a;
    uint32_t byte_b;
    uint32_t elapsed;
    uint32_t count_a;
    uint32_t count_b;
    int16_t alarms;
    uint8_t byte_c;
    uint8_t gas_request;
    uint8_t valve_internal;
    uint8_t valve_external;
    uint8_t co2_source;
    uint8_t ext_inlet_source;
    int16_t measure_time;
    uint16_t gas_co2;
    int16_t gas_time_left; // the device class's, never the driver's
    uint8_t output_x;
    uint8_t output_y;
    uint8_t heating;
    uint8_t cooling;
    uint8_t humidifying;
    uint8_t drying;
    uint8_t steam;
    uint8_t ventilation;
    uint8_t fresh_air;
    // rh, t_air, t_wet, t_compost, t_compost1..4, t_heater, t_cooler, co2, value_11
    int16_t values[12];
    int16_t dew_point;
    float mixing_ratio;
    float enthalpy;
    int16_t analog_out;
    uint8_t valid[12];
    uint8_t derived_valid[3];
    int16_t extra[4];
    uint8_t extra_valid[4];
} zt620a_state_t;

// The head of the state block the ZT620A, ZT620C and ZT620D send alike: clock, first and last
// log positions, time A, newest log time (big-endian) and bytes A and B at 16 and 17.
template <typename State>
void zt620_state_head_from_wire(const uint8_t *w, State *s) {
    s->clock = vqx::get_be32(w);
    s->log_first = int16_t(vqx::get_be16(w + 4));
    s->log_last = int16_t(vqx::get_be16(w + 6));
    s->time_a = vqx::get_be32(w + 8);
    s->log_newest = vqx::get_be32(w + 12);
    s->byte_a = w[16];
    s->byte_b = w[17];
}

// Index of each measured value in zt620a_state_t::values.
enum zt620a_value {
    ZT620A_RH, ZT620A_T_AIR, ZT620A_T_WET, ZT620A_T_COMPOST, ZT620A_T_COMPOST1, ZT620A_T_COMPOST2,
    ZT620A_T_COMPOST3, ZT620A_T_COMPOST4, ZT620A_T_HEATER, ZT620A_T_COOLER, ZT620A_CO2, ZT620A_VALUE_11,
};

// The settings record (requests 8 and 9). The phase block keeps the items of the layout's
// arrangement (29, 19 or 27 items; 8-bit items hold a byte).
typedef struct zt620a_settings_t {
    uint8_t layout;
    uint8_t mark1;
    uint32_t hw_a;
    uint32_t hw_b;
    uint32_t hw_c;
    uint32_t hw_d;
    uint32_t hw_e;
    uint32_t hw_f; // 24 bits
    uint8_t gen_a;
    int16_t gen_b;
    uint8_t gen_c;
    uint8_t gen_d;
    uint32_t inputs[7];
    uint32_t relay_no[5];
    uint32_t relay_inv[5];
    uint16_t phase[ZT620A_PHASE_ITEMS];
    uint8_t mark2;
    uint8_t blk2_a[14];
    uint8_t blk2_b[4];
    uint8_t blk2_c[8];
    uint8_t blk2_d;
    int16_t blk2_e[7];
    uint16_t blk2_f[6];
    uint16_t blk2_g[2];
    uint8_t blk2_h[5];
    int16_t blk2_i[2];
    uint16_t blk2_j[10];
    uint16_t blk2_k[7]; // 8-bit items hold a byte
    int16_t blk2_l;
    uint8_t blk2_m;
    uint16_t blk2_n[2];
    uint8_t mark3;
    uint8_t blk3_a[3];
    uint16_t blk3_b[5];
    uint8_t blk3_c[2];
    uint16_t blk3_d;
    uint8_t blk3_e;
    uint16_t blk3_f[9];
    uint8_t blk3_g[4];
    uint16_t blk3_h[3];
    uint8_t blk3_i;
    uint16_t blk3_j[4];
    uint8_t blk3_k[2];
    uint16_t blk3_l[7];
    uint8_t blk3_m;
    uint16_t blk3_n[2];
    uint8_t blk3_o;
    uint8_t mark4;
} zt620a_settings_t;

typedef struct zt620a_log_request_t {
    uint32_t time_from;
    uint32_t time_to;
    uint16_t selector;
} zt620a_log_request_t;

typedef struct zt620a_log_record_t {
    uint32_t time;
    uint8_t skip;
    uint32_t phase;
    int16_t rh, t_air, t_wet, t_compost, t_compost1, t_compost2, t_compost3, t_compost4, t_heater,
        t_cooler, co2, rh_set, t_air_set, t_compost_set, co2_set;
    uint8_t humidifying, drying, heating, cooling, steam, ventilation, fresh_air;
} zt620a_log_record_t;

// Request 11's answer: header words 1, 2, 4, 5 and the record count as sent; `records` is
// owned by the caller after the request and given back with request 16.
typedef struct zt620a_log_answer_t {
    uint16_t header1;
    uint16_t header2;
    uint16_t record_count;
    uint16_t header4;
    uint16_t header5;
    zt620a_log_record_t *records;
} zt620a_log_answer_t;

// Request 15: the caller's buffer and its size; `length` receives the bytes copied. An answer
// longer than the buffer is 13.
typedef struct zt620a_memory_t {
    uint8_t *buffer;
    uint32_t size;
    uint32_t length;
} zt620a_memory_t;

// The gas group's order (request 100); the O2 results are not sent to a ZT620A.
typedef struct vqxs_zt62x_gas_set_t {
    uint32_t internal;
    int16_t int_co2;
    int16_t int_o2;
    uint32_t external;
    int16_t ext_co2;
    int16_t ext_o2;
} vqxs_zt62x_gas_set_t;

// The outside air a model takes (the ZT620A's and ZT620C's request 13): humidity and
// temperature in tenths, as a ZT652 reads them.
typedef struct zt62x_outside_air_t {
    int16_t rh;
    int16_t t;
} zt62x_outside_air_t;

// The ZT620A's requests as kinds (common/driver_request.h); 1-4 are the common ones
// (zt620_comm.h), 5 and 6 the common ones with the ZT620A's steps around them.
using zt620a_firmware_request =
    dev_request<ZT620A_REQ_FIRMWARE, zt62x_firmware_t, zt62x_flash_error_t>;
using zt620a_ident_request = dev_request<ZT620A_REQ_IDENT, dev_none, zt62x_ident_t>;
using zt620a_state_request = dev_request<ZT620A_REQ_STATE, dev_none, zt620a_state_t>;
using zt620a_settings_read_request =
    dev_request<ZT620A_REQ_SETTINGS_READ, dev_none, zt620a_settings_t>;
using zt620a_settings_write_request = dev_request<ZT620A_REQ_SETTINGS_WRITE, zt620a_settings_t>;
using zt620a_clock_set_request = dev_request<ZT620A_REQ_CLOCK_SET, uint32_t>;
using zt620a_log_read_request =
    dev_request<ZT620A_REQ_LOG_READ, zt620a_log_request_t, zt620a_log_answer_t>;
using zt620a_log_erase_request = dev_request<ZT620A_REQ_LOG_ERASE>;
using zt620a_outside_air_request = dev_request<ZT620A_REQ_OUTSIDE_AIR, zt62x_outside_air_t>;
using zt620a_init_request = dev_request<ZT620A_REQ_INIT>;
using zt620a_memory_request = dev_request<ZT620A_REQ_MEMORY, dev_none, zt620a_memory_t>;
using zt620a_log_free_request = dev_request<ZT620A_REQ_LOG_FREE, dev_none, zt620a_log_answer_t>;
using zt620a_gas_set_request = dev_request<ZT620A_REQ_GAS_SET, vqxs_zt62x_gas_set_t>;

// The ZT620A driver context.
struct zt620a_ctx_t : zt620_comm_t {
    int16_t last_analog_out = 0; // under `lock`
};

// Block sizes of a layout 1-8; 0 outside.
unsigned zt620a_state_size(unsigned layout);
unsigned zt620a_settings_size(unsigned layout);

// Converts a state block of the layout (exactly zt620a_state_size bytes) into the record;
// gas_time_left is left as it was. 0x20000002 for a layout outside 1-8.
int zt620a_state_from_block(unsigned layout, const uint8_t *block, zt620a_state_t *out);
// Settings block of the layout (zt620a_settings_size bytes) into the record: 13 when the marks
// do not match (the record then holds only its layout), 0x20000002 for a layout outside 1-8.
int zt620a_settings_from_block(unsigned layout, const uint8_t *block, zt620a_settings_t *out);
// The record into the block of the layout: 13 when the record's marks do not match,
// 0x20000002 for a layout outside 1-8; block holds ZT620A_SETTINGS_MAX bytes.
int zt620a_settings_to_block(unsigned layout, const zt620a_settings_t *in, uint8_t *block);
// The migration rules after a firmware update; true when at least one applied.
bool zt620a_settings_migrate(zt620a_settings_t *s, unsigned old_layout, unsigned new_layout,
                             uint16_t old_flash_version);

// The log answer (header and records) into the answer record. 13 when the data is shorter than
// its header and count say; 8 when the records cannot be allocated. Progress to the context.
int zt620a_log_parse(zt620_comm_t *c, const uint8_t *data, uint32_t size, zt620a_log_answer_t *out);
// One 34-byte wire record with the base time.
void zt620a_log_record_decode(const uint8_t *wire, uint32_t base_time, zt620a_log_record_t *out);

// Bytes as big-endian numbers.
uint32_t zt620_be32_get(const uint8_t *p);
void zt620_be32_put(uint8_t *p, uint32_t v);
// Four 10-bit fields packed least significant bit first in five bytes (the ZT620A's and ZT620C's
// log records). Field k is bits 10k..10k+9 of the group read as a little-endian 40-bit number,
// so no byte past the group is read; the value 0x3FF means no value and becomes 0x8000.
uint16_t zt620_packed10(const uint8_t *group, unsigned k);

// The "0-10V" sub-channel's read: request code 2 gives last_analog_out.
int dev_zt620a_analog_read(void *module, void *sub, uint32_t *code, void *value, int32_t timeout_ms);

// The ZT620A's requests from its table of typed rows, the other codes from the common one:
// records of other sizes and codes without a row are 87 before anything is sent. The ZT620B
// answers the common requests only.
int dev_zt620a_call(void *context, dev_driver_request_t *request);
int dev_zt620b_call(void *context, dev_driver_request_t *request);

extern const dev_driver_t dev_zt620a_driver;
extern const dev_driver_t dev_zt620b_driver;
