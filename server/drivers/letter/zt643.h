// The ZT643 display panel driver on the letter-command protocol (letter.h): identification,
// device data, clock, the four current values, the logging interval and the 32 KB logging memory
// read page by page and decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "letter/letter.h"

struct comm_device_t;

// Request codes.
enum : uint32_t {
    ZT643_REQ_INFO = 1,          // param2 zt643_info_t
    ZT643_REQ_CLOCK_GET = 2,     // param2 uint32_t time
    ZT643_REQ_DEVICE = 3,        // param2 zt643_device_t
    ZT643_REQ_VALUES = 4,        // param2 zt643_values_t
    ZT643_REQ_LOG_READ = 5,      // param1 zt643_log_options_t (read and updated), param2 zt643_log_t
    ZT643_REQ_CLOCK_SET = 6,     // param1 uint32_t time
    ZT643_REQ_INTERVAL_GET = 7,  // param2 uint16_t minutes
    ZT643_REQ_INTERVAL_SET = 8,  // param1 uint16_t minutes
    ZT643_REQ_LOG_CLEAR = 9,
    ZT643_REQ_COMMIT = 10,       // "DC"
    ZT643_REQ_LOG_FREE = 11,     // param2 zt643_log_t
};

#define ZT643_IMAGE_SIZE 32768
#define ZT643_PAGE_SIZE 256

typedef struct zt643_info_t {
    uint16_t firmware; // 123 for 1.23
    uint16_t capacity; // 80, 640, 4000 or 0
    uint8_t flags[10];
} zt643_info_t;

typedef struct zt643_device_t {
    uint8_t ab_bit1, ab_bit0, a9_bit3;
    uint8_t kind;
    uint16_t number;
    uint8_t month;
    uint16_t year;
} zt643_device_t;

typedef struct zt643_values_t {
    int32_t temperature; // hundredths of a degree
    uint16_t humidity;   // tenths of %
    int32_t dew_point;   // tenths of a degree
    int32_t fourth;      // ppm
    uint8_t errors[4];   // temperature, humidity, dew point, fourth value
} zt643_values_t;

typedef struct zt643_log_options_t {
    uint8_t full_read;
    uint16_t position; // page, read and updated
    uint16_t pages;    // pages to read, 0: all
    uint16_t fill;     // per mille, written
} zt643_log_options_t;

typedef struct zt643_log_record_t {
    uint32_t time;
    int32_t value1;
    int16_t value2;
} zt643_log_record_t;

typedef struct zt643_log_t {
    uint32_t count;
    zt643_log_record_t *records; // released with ZT643_REQ_LOG_FREE
} zt643_log_t;

typedef struct zt643_ctx_t {
    letter_link_t link;
    const char *ident_prefix = "ZT-643"; // the identification answer's beginning
    uint16_t firmware = 0;
    uint16_t capacity = 0;
    uint8_t image[ZT643_IMAGE_SIZE] = {};
} zt643_ctx_t;

// The requests with their records (common/driver_request.h); the driver's table refuses a code
// without a row and records of other sizes (87) before anything is sent.
using zt643_info_request = dev_request<ZT643_REQ_INFO, dev_none, zt643_info_t>;
using zt643_clock_get_request = dev_request<ZT643_REQ_CLOCK_GET, dev_none, uint32_t>;
using zt643_device_request = dev_request<ZT643_REQ_DEVICE, dev_none, zt643_device_t>;
using zt643_values_request = dev_request<ZT643_REQ_VALUES, dev_none, zt643_values_t>;
using zt643_log_read_request =
    dev_request<ZT643_REQ_LOG_READ, dev_in_out<zt643_log_options_t>, zt643_log_t>;
using zt643_clock_set_request = dev_request<ZT643_REQ_CLOCK_SET, uint32_t>;
using zt643_interval_get_request = dev_request<ZT643_REQ_INTERVAL_GET, dev_none, uint16_t>;
using zt643_interval_set_request = dev_request<ZT643_REQ_INTERVAL_SET, uint16_t>;
using zt643_log_clear_request = dev_request<ZT643_REQ_LOG_CLEAR>;
using zt643_commit_request = dev_request<ZT643_REQ_COMMIT>;
using zt643_log_free_request = dev_request<ZT643_REQ_LOG_FREE, dev_none, zt643_log_t>;

extern const dev_driver_t dev_zt643_driver;

// What the ZT674 driver shares with the ZT643's (the same context, its own tables): opening,
// identification with the context's prefix and "GT" capacity, the "C4" flags, clock read and set,
// device data (with "A9" only when the table has it), the four values ("F9" only when the table
// has it), a page read ("GS" + page), "DC" and the log's release; the info, clock and commit
// functions are the rows both drivers' tables name, and zt643_panel_call is both drivers' call
// (the request's progress callback handed to the link, then the table).
void zt643_panel_open(zt643_ctx_t *ctx, comm_device_t *channel, const letter_command_t *commands,
                      uint32_t command_count, const letter_answer_rule_t *rules, uint32_t rule_count,
                      int trace, const char *trace_name, const char *ident_prefix);
int zt643_panel_info(zt643_ctx_t *ctx, zt643_info_t &out);
int zt643_panel_clock_get(zt643_ctx_t *ctx, uint32_t &out);
int zt643_panel_clock_set(zt643_ctx_t *ctx, const uint32_t &t);
int zt643_panel_device(zt643_ctx_t *ctx, zt643_device_t *out);
int zt643_panel_values(zt643_ctx_t *ctx, zt643_values_t *out);
int zt643_panel_read_page(zt643_ctx_t *ctx, unsigned page, uint8_t *out);
int zt643_panel_commit(zt643_ctx_t *ctx);
int zt643_panel_log_free(zt643_ctx_t *ctx, zt643_log_t &log);
int zt643_panel_call(const dev_request_table_t *table, void *context, dev_driver_request_t *request);
int zt643_panel_query(zt643_ctx_t *ctx, const char *command, const char *data, letter_answer_t *a,
                      uint32_t timeout_ms);
extern const letter_answer_rule_t zt643_answer_rules[];
extern const uint32_t zt643_answer_rule_count;

// Interval code <-> minutes by firmware version.
unsigned zt643_interval_minutes(unsigned code, unsigned firmware);
unsigned zt643_interval_code(unsigned minutes, unsigned firmware);
// Walks a log image: the number of samples, written to out (room for `room`) when not NULL.
// Samples under a header whose date the calendar rejects are skipped.
size_t zt643_log_decode(const uint8_t *image, size_t size, unsigned firmware,
                        zt643_log_record_t *out, size_t room);
// Value decoding of a "TA", "TX", "RH", "DP" or "PM" answer (by its kind): the value, and the
// error flag when the first character is not 'N'.
int32_t zt643_value(const letter_answer_t *answer, uint8_t *error);
