// The ZT620 controller bus: the acknowledged packet protocol that the ZT620A to ZT620E climate
// controllers answer on their shared RS-485 line, written once for every model driver.
//
// A packet is a 7-byte header and its data: 0x61, the BCD bus address (0 in every packet a
// controller sends), the command, the data size (16 bits, low byte first), a control byte that
// makes bytes 1-5 add up to 0 modulo 256, and the footer 0x62. The master sends bytes 0-5, waits
// for the addressed controller's acknowledge (command 99, size 0: 61 00 63 00 00 9D 62), and only
// then sends the footer and the data; after a missing or negative acknowledge it sends 0x9D (the
// complemented footer) so that the controller drops the half-received packet.
//
// A query (zt620_comm_query) is one complete exchange with attempts, in one of three data modes:
// plain, twice (the controller sends its data twice in a row) and sum (a check byte, the 8-bit
// sum, after the data in both directions; the answer may be a multi-packet transfer announced by
// a '#' packet).
//
// Every model driver's context starts with zt620_comm_t, and the six descriptors share the
// init, fini, open and close of this module; the common requests 1-6 (command 229, boot
// identification, clock read and set, firmware programming, identification) are dev_zt62x_call.
//
// Locks: a whole request holds the channel lock (comm_device_lock), so that exchanges with
// several controllers on one bus never interleave; it is recursive per thread. The context's
// own `lock` guards only what a model driver shares between its call and its sub-channels, and
// is never held while the channel lock is taken.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"

struct comm_device_t;

#define ZT620_START 0x61
#define ZT620_FOOTER 0x62
#define ZT620_FOOTER_REFUSED 0x9D // one's complement of the footer
#define ZT620_HEADER_SIZE 7
#define ZT620_CMD_ACK 0x63        // 99
#define ZT620_CMD_MULTI 0x23      // '#': multi-packet announcement
#define ZT620_INLINE_DATA 256

// Data modes of a query.
#define ZT620_MODE_PLAIN 0
#define ZT620_MODE_TWICE 1
#define ZT620_MODE_SUM 2

// Skipped chunks with a bad sum in a row, in a multi-packet answer; the next one ends the
// attempt, so that a babbling line cannot hold the bus for ever.
#define ZT620_BAD_CHUNKS_SKIPPED 3

// Common requests of every model (dev_zt62x_call, a table of typed rows: the kinds below).
#define ZT62X_REQ_CMD229 1     // header-only packet command 229, no answer awaited
#define ZT62X_REQ_BOOT_IDENT 2 // param2: zt62x_ident_t (ROM part)
#define ZT62X_REQ_CLOCK_GET 3  // param2: uint32_t seconds since 1970 (UTC fields, no zone)
#define ZT62X_REQ_CLOCK_SET 4  // param1: const uint32_t seconds since 1970
#define ZT62X_REQ_FIRMWARE 5   // param1: const zt62x_firmware_t, param2: zt62x_flash_error_t
#define ZT62X_REQ_IDENT 6      // param2: zt62x_ident_t

// Firmware events reported through the progress callback as its value (kind 1).
#define ZT62X_EV_START 7620
#define ZT62X_EV_ZERO_START 7621
#define ZT62X_EV_ZEROED 7622
#define ZT62X_EV_ZERO_FAILED 7623
#define ZT62X_EV_ERASE_START 7624
#define ZT62X_EV_ERASED 7625
#define ZT62X_EV_ERASE_FAILED 7626
#define ZT62X_EV_PROGRAM_START 7627
#define ZT62X_EV_PROGRESS 7628
#define ZT62X_EV_PROGRAM_FAILED_AT 7629
#define ZT62X_EV_PROGRAM_FAILED 7630
#define ZT62X_EV_VERIFY_START 7631
#define ZT62X_EV_PROGRAMMED 7632
#define ZT62X_EV_VERIFY_FAILED 7633
#define ZT62X_EV_RESTARTING 7634

// The firmware image is two halves of 32768 bytes.
#define ZT62X_FIRMWARE_SIZE 65536
#define ZT62X_FIRMWARE_HALF 32768

// One packet in memory. Data of up to 256 bytes lives in `inline_data`; larger data in `heap`
// (exactly `size` bytes), released with zt620_packet_free. `data` points into one of them or
// is null.
typedef struct zt620_packet_t {
    uint8_t start;
    uint8_t address;
    uint8_t command;
    uint16_t size;
    uint8_t control;
    uint8_t footer;
    uint8_t inline_data[ZT620_INLINE_DATA];
    uint8_t *heap;
    uint8_t *data;
} zt620_packet_t;

// Identification of a controller (requests 2 and 6), also the first part of every model's
// current-data record.
typedef struct zt62x_ident_t {
    uint8_t rom_major;
    uint8_t rom_minor;
    uint8_t rom_day;
    uint8_t rom_month;
    uint16_t rom_year;
    uint8_t app_state; // 0 valid application answered, 1 no application, 2 invalid answer
    uint8_t model;     // ASCII letter as the application reports it
    uint8_t flash_major;
    uint8_t flash_minor;
    uint8_t flash_day;
    uint8_t flash_month;
    uint16_t flash_year;
    uint8_t layout; // data layout version
} zt62x_ident_t;

// Result of firmware programming as the controller reported it (see the events).
typedef struct zt62x_flash_error_t {
    uint16_t value;
    uint8_t byte;
} zt62x_flash_error_t;

// The image handed to request 5, with its length (exactly 65536 bytes, else 87).
typedef struct zt62x_firmware_t {
    const uint8_t *image;
    uint32_t length;
} zt62x_firmware_t;

// The common requests as kinds (common/driver_request.h): their codes with their records.
using zt62x_cmd229_request = dev_request<ZT62X_REQ_CMD229>;
using zt62x_boot_ident_request = dev_request<ZT62X_REQ_BOOT_IDENT, dev_none, zt62x_ident_t>;
using zt62x_clock_get_request = dev_request<ZT62X_REQ_CLOCK_GET, dev_none, uint32_t>;
using zt62x_clock_set_request = dev_request<ZT62X_REQ_CLOCK_SET, uint32_t>;
using zt62x_firmware_request =
    dev_request<ZT62X_REQ_FIRMWARE, zt62x_firmware_t, zt62x_flash_error_t>;
using zt62x_ident_request = dev_request<ZT62X_REQ_IDENT, dev_none, zt62x_ident_t>;

// The shared first part of every ZT620-family driver context. A model driver derives its
// context from it (struct zt620a_ctx_t : zt620_comm_t) and names it with VQX_CONTEXT.
struct zt620_comm_t {
    comm_device_t *comm = nullptr;
    dev_progress_callback_t callback = nullptr; // copied from each request
    void *user = nullptr;
    uint32_t attempts = 5;
    uint32_t timeout = 4000; // ms: clock requests and most model requests
    uint32_t pause = 500;    // ms before the next attempt after an invalid answer
    uint8_t address = 0;     // BCD of the configured bus address
    uint8_t layout = 0;      // data layout version from request 6
    uint16_t flash_version = 0; // major * 256 + minor from request 6; 0 without an application
    uint8_t last_ok = 0;        // 1 when the last query succeeded
    sys_mutex_t lock{};         // made by init
};

// ---- packets -------------------------------------------------------------------------------

// The control byte of a header: the two's complement of address + command + size bytes.
uint8_t zt620_control(uint8_t address, uint8_t command, uint16_t size);
// The 8-bit sum of bytes (the check byte of the sum mode).
uint8_t zt620_sum(const uint8_t *data, uint32_t size);
// The BCD address byte of a decimal bus address 0-99.
uint8_t zt620_address_byte(unsigned address);

// Fills the header (start, address, command, size, control, footer). With allocate = 1 also
// points data at the inline buffer (size <= 256) or a new heap buffer and copies size bytes of
// `data` when given. 0, or 8 when memory runs out.
int zt620_packet_create(zt620_comm_t *c, zt620_packet_t *p, uint8_t address, uint8_t command,
                        uint16_t size, const void *data, int allocate);
// Releases the heap buffer and clears the data pointer (the size stays).
void zt620_packet_free(zt620_packet_t *p);
// Resets size, heap buffer and data pointer before reuse (does not free).
void zt620_packet_clear(zt620_packet_t *p);
// The header fields of a received packet from its ZT620_HEADER_SIZE bytes (size little-endian);
// nothing is checked here.
void zt620_packet_header(zt620_packet_t *p, const uint8_t *h);

// ---- channel -------------------------------------------------------------------------------

int zt620_comm_tx_byte(zt620_comm_t *c, uint8_t byte);
int zt620_comm_tx_bytes(zt620_comm_t *c, const void *bytes, uint32_t count);
// Reads exactly count bytes; the channel's error (1460 on timeout) unchanged.
int zt620_comm_rx_bytes(zt620_comm_t *c, void *buffer, uint32_t count, uint32_t timeout_ms);
// Sends a packet with the acknowledge handshake (and its data with with_data). 0, 13 for an
// invalid or negative acknowledge, 1460 when none came, or the write's error.
int zt620_comm_tx(zt620_comm_t *c, zt620_packet_t *p, int with_data);
// Receives one packet into the record (cleared first; timeout 0 = 4000 ms). 13 for a header
// that fails its checks, 8, or the read's error. The caller frees the record.
int zt620_comm_rx(zt620_comm_t *c, zt620_packet_t *p, uint32_t timeout_ms);

// ---- query ---------------------------------------------------------------------------------

// One exchange with the context's attempts. reply_size is the answer's data size once the mode
// is undone, -1 for any; reply receives the answer (null: dropped) and is freed by the caller
// on success; timeout 0 = 4000 ms. Sets last_ok.
int zt620_comm_query(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                     uint8_t reply_command, int32_t reply_size, zt620_packet_t *reply,
                     uint32_t timeout_ms, int mode);
// zt620_comm_query in sum mode with the channel locked; the exchange of every model request.
int zt620_comm_query_locked(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                            uint8_t reply_command, int32_t reply_size, zt620_packet_t *reply,
                            uint32_t timeout_ms);

// The percentage of a position in low..high mapped to percent_low..percent_high (integer).
int zt620_progress(zt620_comm_t *c, int position, int low, int high, int percent_low,
                   int percent_high);
// Calls callback(user, 1, value, size, word) when a callback is set: its result, else 0. The
// 32-bit value that travels with an event (the percentage, or the result record packed as
// value + byte * 65536) is passed as the last argument, size giving its length (0: none).
int zt620_notify(zt620_comm_t *c, int value, int size, uint32_t word);

// ---- descriptor operations shared by all six descriptors -----------------------------------

int dev_zt620_init(void *context);
int dev_zt620_fini(void *context);
// open->param points to the decimal bus address 0-99 as a uint32_t (null: 0).
int dev_zt620_open(void *context, const dev_driver_open_t *open);
int dev_zt620_close(void *context);
// The common requests 1-6 from their table (zt62x_requests), with the channel locked for the
// whole request: a code without a row and records of other sizes are 87 before anything is
// sent. The request's callback becomes the context's.
int dev_zt62x_call(void *context, dev_driver_request_t *request);
// The table of the common requests, made once for the family: a model's call answers the codes
// of its own table and hands every other code to dev_zt62x_call.
extern const dev_request_table_t zt62x_requests;

// Debug trace category "zt620".
int zt620_trace_category();

extern const dev_driver_t dev_zt62x_driver;
