// The Modbus master: Modbus RTU on serial lines, USB adapters and network tunnels, Modbus TCP,
// and Modbus over UDP (the TCP framing in datagrams).
//
// One request-answer exchange (a transaction) at a time on the channel the context was opened
// on, with framing, retries, time-outs and the answer checks. The device framework reaches it
// through the descriptor `modbus_driver`; drivers built on Modbus create their own context in
// their init (driver_object_create(&inner, &modbus_driver)), hand their open record on to
// modbus_open and send every exchange through modbus_call (or modbus_transact) directly.
//
// The context owns nothing: the channel belongs to the caller. No thread and no lock: one call
// at a time per context is the caller's duty (the channel's access queue, or the outer driver's
// own request). Sleeps (frame gap, error pause) go through sys_sleep_us / sys_sleep and block the
// caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

struct comm_device_t;

// Results besides the common ones (87 bad request, 13 invalid answer, 1460 no answer).
#define MODBUS_E_EXCEPTION 0x20000008 // the slave answered with an exception (request 1 tells it)

// Modes of a context.
#define MODBUS_MODE_RTU 1
#define MODBUS_MODE_TCP 3
#define MODBUS_MODE_UDP 4

// Sizes.
#define MODBUS_FRAME_SIZE 1440    // request and answer frame buffers of a context
#define MODBUS_RTU_DATA_MAX 252   // data bytes after the function code, RTU without large frames
#define MODBUS_DATA_MAX 1432      // the same in TCP and UDP mode and RTU with large frames
#define MODBUS_READ_REGISTERS_MAX 125
#define MODBUS_WRITE_REGISTERS_MAX 123
#define MODBUS_READ_COILS_MAX 1024
#define MODBUS_FILE_RECORD_MAX 124 // registers of one file record an RTU answer can carry
#define MODBUS_TCP_PORT 502

// Special values of a transaction.
#define MODBUS_LEN_LISTEN 0x8000        // request length: send nothing, only wait for an answer
#define MODBUS_EXPECT_NONE 0x8002       // expected length: no answer awaited
#define MODBUS_EXPECT_ANY 0x8004        // expected length: any answer data length
#define MODBUS_ANS_COUNT8 0x8000        // shape: a count byte, then that many bytes
#define MODBUS_ANS_UNTIL_SILENCE 0x8001 // shape: RTU answer ends when the line falls silent
#define MODBUS_ANS_COUNT16 0x8005       // shape: a two-byte count (high first), then the bytes
#define MODBUS_ANS_LEN_AT_2 0x8006      // shape: data byte 2 gives the bytes that follow it
// A shape below 0x8000 is an exact number of answer data bytes.

// Request codes of modbus_call; each is a kind below (common/driver_request.h) that names its
// records, and callers make the request with dev_request_make (or run it at once with
// dev_request_run<kind>(modbus_driver, context, records...)).
#define MODBUS_GET_EXCEPTION 1            // answer: the last exception code
#define MODBUS_SET_FRAME_GAP 2            // >= 0 ms, < 0 minus tenths of a character
#define MODBUS_SET_TIMEOUT 3              // answer time-out override in ms (0 = none)
#define MODBUS_SET_RTU_OVER_NETWORK 4     // RTU on a channel that is no serial line
#define MODBUS_TRANSACT 5
#define MODBUS_BROADCAST 6 // to unit 0, no answer
#define MODBUS_READ_DEVICE_ID 7
#define MODBUS_READ_DEVICE_ID_OBJECT 8 // the object id in, the object out
#define MODBUS_READ_HOLDING_VALUE 9
#define MODBUS_READ_INPUT_VALUE 10
#define MODBUS_READ_HOLDING_REGISTERS 11
#define MODBUS_READ_INPUT_REGISTERS 12
#define MODBUS_WRITE_VALUE 13
#define MODBUS_WRITE_REGISTERS 14
#define MODBUS_WRITE_COIL 15
#define MODBUS_READ_FILE_RECORD 16 // the first three fields in, the whole record out
#define MODBUS_SET_RETRY_ON_EXCEPTION 17
#define MODBUS_READ_COILS 18
#define MODBUS_SET_LARGE_FRAMES 19
#define MODBUS_SET_ATTEMPTS 20
#define MODBUS_SET_ERROR_PAUSE 21

// Value types of modbus_value_t.
#define MODBUS_TYPE_U8 1  // low byte of the register
#define MODBUS_TYPE_I8 2  // low byte of the register
#define MODBUS_TYPE_U16 3
#define MODBUS_TYPE_I16 4
#define MODBUS_TYPE_U32 5 // two registers
#define MODBUS_TYPE_I32 6 // two registers
#define MODBUS_TYPE_FLOAT 7 // IEEE single in two registers, held as a double

// Word orders of a 32-bit value in registers R0 (lower address) and R1; swap() exchanges the
// two bytes of a register.
#define MODBUS_ORDER_HIGH_LOW 0      // R0 high half, R1 low half
#define MODBUS_ORDER_HIGH_LOW_SWAP 1 // swap(R0) high, swap(R1) low
#define MODBUS_ORDER_LOW_HIGH 2      // R1 high, R0 low
#define MODBUS_ORDER_LOW_HIGH_SWAP 3 // swap(R1) high, swap(R0) low

// The driver context. Zeroed by driver_object_create; modbus_open sets it up.
typedef struct modbus_ctx_t {
    comm_device_t *channel;
    uint8_t unit;            // slave address of every request but broadcasts
    uint32_t last_exception; // cleared each time an answer is awaited
    bool gap_computed;       // gap is valid for the current gap setting
    int32_t gap_setting;     // >= 0: ms; < 0: minus the gap in tenths of a character time
    int32_t gap;             // ms: the set ms, or 1 + the whole ms of the gap in characters
    uint32_t gap_us;         // the wait after each frame in force, in microseconds
    uint32_t attempts;
    uint32_t timeout;          // ms
    uint32_t timeout_override; // ms; used instead of timeout when not 0
    uint32_t error_pause;      // ms slept before the next attempt after an invalid answer
    uint32_t mode;             // MODBUS_MODE_*
    uint8_t request[MODBUS_FRAME_SIZE];
    uint8_t answer[MODBUS_FRAME_SIZE];
    uint16_t transaction_id; // last MBAP transaction identifier used
    bool large_frames;
    bool network_rtu;
    bool retry_on_exception;
} modbus_ctx_t;

// Requests 5 and 6.
typedef struct modbus_raw_t {
    uint8_t function;
    const uint8_t *data; // request data after the function code
    uint32_t length;     // request data length or MODBUS_LEN_LISTEN
    // Answer data after the function code, or NULL; room for the expected length, or for
    // MODBUS_DATA_MAX bytes with MODBUS_EXPECT_ANY.
    uint8_t *answer;
    uint32_t *answer_length; // in: the answer shape; out: the answer data length
    uint32_t expected;   // exact data length, MODBUS_EXPECT_NONE or MODBUS_EXPECT_ANY
    uint32_t attempts;   // 0: the context's
    uint32_t timeout;    // ms, 0: the context's
} modbus_raw_t;

// One typed value (requests 9, 10, 13). The value is read as the type says.
typedef struct modbus_value_t {
    uint16_t reg;
    uint32_t order; // MODBUS_ORDER_*
    uint32_t type;  // MODBUS_TYPE_*
    union {
        uint8_t u8;
        int8_t i8;
        uint16_t u16;
        int16_t i16;
        uint32_t u32;
        int32_t i32;
        double d;
    } value;
} modbus_value_t;

// Start and count: param1 of requests 11, 12 and 18 (a modbus_block_t begins the same way).
typedef struct modbus_range_t {
    uint16_t start;
    uint16_t count;
} modbus_range_t;

// A register block (requests 11, 12 answer; 14 parameter).
typedef struct modbus_block_t {
    uint16_t start;
    uint16_t count;
    uint16_t values[MODBUS_READ_REGISTERS_MAX];
} modbus_block_t;

// Answer of request 18.
typedef struct modbus_coils_t {
    uint16_t start;
    uint16_t count; // number of coil states given: 8 x the answer's byte count
    uint8_t states[MODBUS_READ_COILS_MAX]; // 0 or 1 each
} modbus_coils_t;

// Parameter of request 15.
typedef struct modbus_coil_t {
    uint16_t address;
    uint8_t state; // not 0 = on
} modbus_coil_t;

// Parameter (first three fields) and answer of request 16.
typedef struct modbus_file_record_t {
    uint16_t file;
    uint16_t record;
    uint16_t length; // registers, 1..MODBUS_FILE_RECORD_MAX
    uint8_t bytes[2 * MODBUS_FILE_RECORD_MAX]; // as received, each register high byte first
} modbus_file_record_t;

// Answer of request 7: NUL-terminated texts.
typedef struct modbus_device_id_t {
    char vendor[253];
    char product[253];
    char revision[253];
} modbus_device_id_t;

// Answer of request 8.
typedef struct modbus_device_id_object_t {
    uint8_t id;
    uint8_t length;
    uint8_t value[255]; // length bytes, no NUL
} modbus_device_id_object_t;

// The request kinds: code, request record, answer record.
using modbus_get_exception_request = dev_request<MODBUS_GET_EXCEPTION, dev_none, uint32_t>;
using modbus_set_frame_gap_request = dev_request<MODBUS_SET_FRAME_GAP, int32_t>;
using modbus_set_timeout_request = dev_request<MODBUS_SET_TIMEOUT, uint32_t>;
using modbus_set_rtu_over_network_request = dev_request<MODBUS_SET_RTU_OVER_NETWORK>;
using modbus_transact_request = dev_request<MODBUS_TRANSACT, modbus_raw_t>;
using modbus_broadcast_request = dev_request<MODBUS_BROADCAST, modbus_raw_t>;
using modbus_read_device_id_request =
    dev_request<MODBUS_READ_DEVICE_ID, dev_none, modbus_device_id_t>;
using modbus_read_device_id_object_request =
    dev_request<MODBUS_READ_DEVICE_ID_OBJECT, uint8_t, modbus_device_id_object_t>;
using modbus_read_holding_value_request =
    dev_request<MODBUS_READ_HOLDING_VALUE, modbus_value_t, modbus_value_t>;
using modbus_read_input_value_request =
    dev_request<MODBUS_READ_INPUT_VALUE, modbus_value_t, modbus_value_t>;
using modbus_read_holding_registers_request =
    dev_request<MODBUS_READ_HOLDING_REGISTERS, modbus_range_t, modbus_block_t>;
using modbus_read_input_registers_request =
    dev_request<MODBUS_READ_INPUT_REGISTERS, modbus_range_t, modbus_block_t>;
using modbus_write_value_request = dev_request<MODBUS_WRITE_VALUE, modbus_value_t>;
using modbus_write_registers_request = dev_request<MODBUS_WRITE_REGISTERS, modbus_block_t>;
using modbus_write_coil_request = dev_request<MODBUS_WRITE_COIL, modbus_coil_t>;
using modbus_read_file_record_request =
    dev_request<MODBUS_READ_FILE_RECORD, modbus_file_record_t, modbus_file_record_t>;
using modbus_set_retry_on_exception_request = dev_request<MODBUS_SET_RETRY_ON_EXCEPTION, uint8_t>;
using modbus_read_coils_request = dev_request<MODBUS_READ_COILS, modbus_range_t, modbus_coils_t>;
using modbus_set_large_frames_request = dev_request<MODBUS_SET_LARGE_FRAMES, uint8_t>;
using modbus_set_attempts_request = dev_request<MODBUS_SET_ATTEMPTS, uint32_t>;
using modbus_set_error_pause_request = dev_request<MODBUS_SET_ERROR_PAUSE, uint32_t>;

// The descriptor: no init or fini (the zeroed context is ready), open, close, call.
extern const dev_driver_t modbus_driver;

// The class parameter of the open record carries the unit address as an integer (its low
// byte); device classes and outer drivers make it with this.
inline const void *modbus_open_param(uint8_t unit) {
    return reinterpret_cast<const void *>(static_cast<uintptr_t>(unit));
}

// Sets the context up for the path's prefix ("serial:", "usb:" RTU; "inet:"/"tcp:" TCP,
// installing modbus_tcp_path as the channel's open handler; "udp:" UDP; others RTU). 0.
int modbus_open(void *context, const dev_driver_open_t *open);
// Does nothing: 0.
int modbus_close(void *context);
// Runs one request (the kinds above). 0 or an error; 87 for a code outside 1..21 and for
// records that are not the kind's (nothing sent).
int modbus_call(void *context, dev_driver_request_t *request);

// One transaction to `unit` (what requests 5 and 6 expose). answer_length: in the shape, out
// the answer data length.
int modbus_transact(modbus_ctx_t *ctx, uint8_t unit, uint8_t function, const uint8_t *data,
                    uint32_t length, uint8_t *answer, uint32_t *answer_length, uint32_t expected,
                    uint32_t attempts, uint32_t timeout);

// The open handler of TCP contexts: "inet:[tcp/|udp/]host[/port]" opens as
// "inet:tcp/host/port" (port 502 when none), other paths unchanged.
int modbus_tcp_path(comm_device_t *channel, const char *path, void *user);

// Computes the RTU inter-frame gap from the gap setting and the line's baud rate. 0, or the
// channel's error (120 leaves the gap uncomputed and is no error). A gap in characters is
// waited to the microsecond (11 bits a character, rounded up: 3.5 characters are 335 us at
// 115200 baud); gap keeps the whole milliseconds (1 + the truncated figure).
int modbus_rtu_timing(modbus_ctx_t *ctx);

// CRC of Modbus RTU over the bytes, with the byte sent first in the high 8 bits ("abc" from
// 0xFFFF gives 0x4957). Start with 0xFFFF; pass a result as start to continue.
uint16_t modbus_crc16(uint16_t start, const void *bytes, size_t length);
