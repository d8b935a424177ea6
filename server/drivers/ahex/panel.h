// The ZT645 and ZT647 panels, and the ZT643v3 panel, which speaks a subset of the same
// registers: one implementation parameterised by a model row (answer-kind table, model code,
// request numbers, attempts rule, trace style, path rewriting, the ZT647's extra registers and
// the ZT643v3's log records). The drivers themselves are dev_zt645_driver (zt645.cpp),
// dev_zt647_driver (zt647.cpp) and dev_zt643v3_driver (zt643v3.cpp).
//
// Requests identify the panel (firmware, flags, and on the ZT647 its settings and name), read
// and set its clock, read the status and values of its two measuring interfaces and its
// pressure, read its logging memory into time-stamped records (panel_log.cpp) and read and write
// its settings (panel_settings.cpp). Every exchange is one query of the ASCII-hex protocol
// (ahex.h) with the model's answer-kind table.
//
// The context belongs to the device framework; the driver holds no locks (one request at a time
// per channel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ahex/ahex.h"
#include "common/driver_object.h"
#include "common/driver_request.h"

// Request codes 1-24 are the same on both panels.
enum : uint32_t {
    PANEL_REQ_INFO = 1,
    PANEL_REQ_CLOCK_GET = 2,
    PANEL_REQ_STATUS1 = 3,
    PANEL_REQ_VALUES1 = 4,
    PANEL_REQ_STATUS2 = 5,
    PANEL_REQ_VALUES2 = 6,
    PANEL_REQ_PRESSURE = 7,
    PANEL_REQ_LOG_READ = 8,
    PANEL_REQ_CLOCK_SET = 9,
    PANEL_REQ_LOG_SETTINGS_GET = 10,
    PANEL_REQ_LOG_SETTINGS_SET = 11,
    PANEL_REQ_LOG_WORD3_SET = 12,
    PANEL_REQ_LOG_INTERVAL_SET = 13,
    PANEL_REQ_LOG_CLEAR = 14,
    PANEL_REQ_0238_GET = 15,
    PANEL_REQ_0238_SET = 16,
    PANEL_REQ_PRESSURE_DEFAULT_GET = 17,
    PANEL_REQ_PRESSURE_DEFAULT_SET = 18,
    PANEL_REQ_SETTINGS_GET = 19,
    PANEL_REQ_SETTINGS_SET = 20,
    PANEL_REQ_ALARM_GET = 21,
    PANEL_REQ_ALARM_SET = 22,
    PANEL_REQ_ALARM2_GET = 23,
    PANEL_REQ_ALARM2_SET = 24,
};

// The further codes of the ZT645.
enum : uint32_t {
    ZT645_REQ_PIN = 25,
    ZT645_REQ_PAP = 26,
    ZT645_REQ_0244_GET = 27,
    ZT645_REQ_0244_SET = 28,
    ZT645_REQ_0234_GET = 29,
    ZT645_REQ_0234_SET = 30,
    ZT645_REQ_MODE_GET = 31,
    ZT645_REQ_MODE_SET = 32,
    ZT645_REQ_DISPLAY_GET = 33,
    ZT645_REQ_DISPLAY_SET = 34,
    ZT645_REQ_LOG_FREE = 35,
};

// The further codes of the ZT647.
enum : uint32_t {
    ZT647_REQ_0266_GET = 25,
    ZT647_REQ_0266_SET = 26,
    ZT647_REQ_0271_GET = 27,
    ZT647_REQ_0271_SET = 28,
    ZT647_REQ_PIN = 29,
    ZT647_REQ_PAP = 30,
    ZT647_REQ_0244_GET = 31,
    ZT647_REQ_0244_SET = 32,
    ZT647_REQ_0234_GET = 33,
    ZT647_REQ_0234_SET = 34,
    ZT647_REQ_MODE_GET = 35,
    ZT647_REQ_MODE_SET = 36,
    ZT647_REQ_DISPLAY_GET = 37,
    ZT647_REQ_DISPLAY_SET = 38,
    ZT647_REQ_LOG_FREE = 39,
};

// The panel's identification (request 1). The name is the ZT647's; the ZT645 leaves it empty.
typedef struct panel_ident_t {
    uint32_t firmware; // version x 100 (206 for 2.06)
    uint16_t model;
    uint8_t option;
    uint16_t config;
    uint8_t flag_a, flag_b, flag_c, flag_d;
    uint8_t flag_e;     // the panel has the first measuring interface ("0101")
    uint8_t interface2; // the panel has the second measuring interface ("0501")
    char name[15];
} panel_ident_t;

// Status of a measuring interface (requests 3 and 5; read by 4 and 6).
typedef struct panel_status_t {
    uint8_t i1_absent, i2_absent;
    uint8_t i2_bit0, i2_bit1, i2_bit2;
    uint8_t resolution;
    uint8_t i2_humidity;
    uint8_t digit13_bit0;
    uint8_t i1_bit0, i1_bit1;
    uint8_t kind;
    uint16_t module;
    uint8_t month;
    uint16_t year;
    uint8_t t1_present, t2_present, rh_present, dp_present, fifth_present;
} panel_status_t;

// Current values (requests 4 and 6).
typedef struct panel_values_t {
    uint8_t hundredths; // T1 and T2 in hundredths, else rounded to whole tenths (x10)
    int32_t t1, t2;     // hundredths of a degree
    uint16_t rh;        // tenths of a per cent
    int32_t dp;         // tenths of a degree
    uint32_t fifth;
    uint8_t t1_error, t2_error, rh_error, dp_error, fifth_error;
} panel_values_t;

// Pressure (request 7).
typedef struct panel_pressure_t {
    uint8_t absent, error, flag;
    uint16_t pressure; // tenths of a hectopascal
} panel_pressure_t;

// Logging settings (requests 10, 11): page count, interval in minutes, third word.
typedef struct panel_log_settings_t {
    uint16_t pages, interval, word3;
} panel_log_settings_t;

// One record of the logging memory.
typedef struct panel_log_record_t {
    uint32_t time; // server time
    uint8_t t1_logged, t1_invalid;
    int32_t t1; // hundredths of a degree
    uint8_t t2_logged, t2_invalid;
    int32_t t2;
    uint8_t p_logged, p_invalid;
    int32_t p; // tenths of a hectopascal
    uint8_t fine;
    uint8_t rh_logged, rh_invalid;
    uint16_t rh; // tenths of a per cent
} panel_log_record_t;

// The ZT643v3's log records: value 1 the temperature (hundredths), value 2 the humidity
// (tenths of a per cent).
typedef struct zt643v3_log_record_t {
    uint32_t time;
    uint8_t v1_present, v1_error;
    int32_t v1;
    uint8_t v1_high_resolution;
    uint8_t v2_present, v2_error;
    int16_t v2;
} zt643v3_log_record_t;

// The ZT643v3's log read answer; the array is the driver's (malloc), freed by request 12.
typedef struct zt643v3_log_t {
    uint32_t count;
    zt643v3_log_record_t *records;
} zt643v3_log_t;

// Request 8 (ZT643v3: 5): what to read. The ZT647 and ZT643v3 write the next window's page
// into start_page.
typedef struct panel_log_read_t {
    uint8_t sweep; // 0: the three-page window from start_page
    uint8_t reset; // forget the image first
    uint16_t start_page;
    uint16_t page_count; // of a sweep; 0 = all pages
} panel_log_read_t;

// Request 8's answer; the array is the driver's (malloc), freed by the free-list request.
typedef struct panel_log_list_t {
    uint32_t count;
    panel_log_record_t *records;
    uint16_t next_page; // ZT645; the ZT647 writes the next page into the read record's start
} panel_log_list_t;

// Settings A (0250/0251, ZT647 also 0274/0275).
typedef struct panel_settings_a_t {
    uint8_t flag0, flag1, three_state, flag6, flag7, texts_present, extra;
} panel_settings_a_t;

#define PANEL_SHORT_TEXTS_MAX 6
// The settings block (requests 19, 20).
typedef struct panel_settings_t {
    panel_settings_a_t a;
    char short_texts[PANEL_SHORT_TEXTS_MAX][16]; // 14 characters and a NUL (ZT645: 4 slots)
    uint8_t values[4];
    uint16_t value_word;
    uint8_t values2[4]; // ZT647 from firmware 2.08, else 0
    uint16_t value_word2, value_word3;
    char text0[33], text1[33];
    char text2[15]; // the panel's name
} panel_settings_t;

// The alarm thresholds (requests 21, 22): slots of register indexes 0-7 and 64-67.
typedef struct panel_alarm_settings_t {
    int32_t thresholds[12]; // indexes 0-3 signed 24-bit, the others unsigned 24-bit
    uint8_t flags[8];       // bit values of the 0260 word
    uint16_t word;          // the 0252 word
} panel_alarm_settings_t;

typedef struct panel_alarm2_settings_t {
    int32_t values[8];
    uint8_t flags[8];
    uint16_t word;
} panel_alarm2_settings_t;

typedef struct panel_display_settings_t {
    uint8_t bit7, bit1, bit3, bit0, bit2; // bit values
} panel_display_settings_t;

typedef struct panel_register_0238_t {
    uint8_t a, b, c, d;
} panel_register_0238_t;

typedef struct panel_register_0244_t {
    uint8_t bit0, bit3, bits12, bits45, bits67;
    uint8_t extension[49];
} panel_register_0244_t;

// Requests 17 and 18 carry the default pressure as a u32 of hectopascals (690-131760: the
// register holds (p - 690) / 2 in 16 bits).

// The PAP texts as the panel keeps them: user and password (16 bytes each) and the flag byte.
#define PANEL_PAP_SIZE 33
typedef char panel_pap_t[PANEL_PAP_SIZE];

typedef struct panel_register_0271_t {
    uint8_t byte;
    uint16_t word;
} panel_register_0271_t;

// The requests with their records (common/driver_request.h): each model's table refuses a code
// without a row and records of other sizes (87) before anything is sent. Codes 1-24 are the
// ZT645's and ZT647's; the ZT643v3 shares 1-4 and numbers its others itself (zt643v3.h).
using panel_info_request = dev_request<PANEL_REQ_INFO, dev_none, panel_ident_t>;
using panel_clock_get_request = dev_request<PANEL_REQ_CLOCK_GET, dev_none, uint32_t>;
using panel_status1_request = dev_request<PANEL_REQ_STATUS1, dev_none, panel_status_t>;
using panel_values1_request = dev_request<PANEL_REQ_VALUES1, panel_status_t, panel_values_t>;
using panel_status2_request = dev_request<PANEL_REQ_STATUS2, dev_none, panel_status_t>;
using panel_values2_request = dev_request<PANEL_REQ_VALUES2, panel_status_t, panel_values_t>;
using panel_pressure_request = dev_request<PANEL_REQ_PRESSURE, dev_none, panel_pressure_t>;
using panel_log_read_request =
    dev_request<PANEL_REQ_LOG_READ, dev_in_out<panel_log_read_t>, panel_log_list_t>;
using panel_clock_set_request = dev_request<PANEL_REQ_CLOCK_SET, uint32_t>;
using panel_log_settings_get_request =
    dev_request<PANEL_REQ_LOG_SETTINGS_GET, dev_none, panel_log_settings_t>;
using panel_log_settings_set_request = dev_request<PANEL_REQ_LOG_SETTINGS_SET, panel_log_settings_t>;
using panel_log_word3_set_request = dev_request<PANEL_REQ_LOG_WORD3_SET, uint16_t>;
using panel_log_interval_set_request = dev_request<PANEL_REQ_LOG_INTERVAL_SET, uint16_t>;
using panel_log_clear_request = dev_request<PANEL_REQ_LOG_CLEAR>;
using panel_0238_get_request = dev_request<PANEL_REQ_0238_GET, dev_none, panel_register_0238_t>;
using panel_0238_set_request = dev_request<PANEL_REQ_0238_SET, panel_register_0238_t>;
using panel_pressure_default_get_request =
    dev_request<PANEL_REQ_PRESSURE_DEFAULT_GET, dev_none, uint32_t>;
using panel_pressure_default_set_request = dev_request<PANEL_REQ_PRESSURE_DEFAULT_SET, uint32_t>;
using panel_settings_get_request = dev_request<PANEL_REQ_SETTINGS_GET, dev_none, panel_settings_t>;
using panel_settings_set_request = dev_request<PANEL_REQ_SETTINGS_SET, panel_settings_t>;
using panel_alarm_get_request = dev_request<PANEL_REQ_ALARM_GET, dev_none, panel_alarm_settings_t>;
using panel_alarm_set_request = dev_request<PANEL_REQ_ALARM_SET, panel_alarm_settings_t>;
using panel_alarm2_get_request =
    dev_request<PANEL_REQ_ALARM2_GET, dev_none, panel_alarm2_settings_t>;
using panel_alarm2_set_request = dev_request<PANEL_REQ_ALARM2_SET, panel_alarm2_settings_t>;
// The ZT645's and ZT647's own codes over the same registers.
template <uint32_t Code> using panel_pin_request = dev_request<Code, uint32_t>;
template <uint32_t Code> using panel_pap_request = dev_request<Code, panel_pap_t>;
template <uint32_t Code>
using panel_0244_get_request = dev_request<Code, dev_none, panel_register_0244_t>;
template <uint32_t Code> using panel_0244_set_request = dev_request<Code, panel_register_0244_t>;
template <uint32_t Code> using panel_byte_get_request = dev_request<Code, dev_none, uint8_t>;
template <uint32_t Code> using panel_byte_set_request = dev_request<Code, uint8_t>;
template <uint32_t Code>
using panel_display_get_request = dev_request<Code, dev_none, panel_display_settings_t>;
template <uint32_t Code>
using panel_display_set_request = dev_request<Code, panel_display_settings_t>;
// The release of a log read (a log left out is nothing to release).
template <uint32_t Code>
using panel_log_free_request = dev_request<Code, dev_none, dev_optional<panel_log_list_t>>;
using zt647_0271_get_request = dev_request<ZT647_REQ_0271_GET, dev_none, panel_register_0271_t>;
using zt647_0271_set_request = dev_request<ZT647_REQ_0271_SET, panel_register_0271_t>;

// What a request does, whatever its number on the model (the tools and tests find a model's
// code of an operation with panel_op_code).
enum class panel_op : uint8_t {
    none,
    info, clock_get, status1, values1, status2, values2, pressure, log_read, clock_set,
    log_settings_get, log_settings_set, log_word3_set, log_interval_set, log_clear,
    r0238_get, r0238_set, pressure_default_get, pressure_default_set, settings_get,
    settings_set, alarm_get, alarm_set, alarm2_get, alarm2_set, r0266_get, r0266_set, r0271_get,
    r0271_set, pin, pap, r0244_get, r0244_set, r0234_get, r0234_set, mode_get, mode_set,
    display_get, display_set, log_free,
};

// How a model's logging memory is laid out and handed out.
enum class panel_log_variant : uint8_t {
    zt645,  // a page start holding neither 0 nor 1 is skipped
    zt647,  // a page start holding neither 0 nor 1 is read as a record
    zt643v3 // as the ZT645, records of T1 and RH only, handed out as zt643v3_log_record_t
};

// What tells the models apart.
typedef struct panel_model_t {
    const char *name;        // "zt645"
    const char *model_code;  // "0645": the identification answer begins "020A00:0645:"
    const ahex_kind_t *kinds;
    uint32_t kind_count;
    const dev_request_table_t *requests; // the model's request rows
    const panel_op *ops;                 // the operation of each code, by code - 1
    uint32_t op_count;
    bool two_attempts_until_identified;
    bool zt647; // name, settings cache, extra registers
    panel_log_variant log;
    uint32_t short_texts;
    // The open hook's rewriting of configured paths, and the prefixes it is installed for
    // (NULL: the serial line settings are given at open, no hook).
    std::string (*rewrite_path)(const char *configured);
    bool hook_usb, hook_inet;
    int *trace; // the model's debug trace category
    ahex_trace_style trace_style;
} panel_model_t;

typedef struct panel_ctx_t {
    const panel_model_t *model = nullptr;
    ahex_link_t link;
    uint8_t local_time = 0; // the panel keeps local standard time (the device's "time_utc")
    panel_ident_t ident{};
    uint16_t page_count = 0;
    std::vector<uint8_t> image; // the logging memory, page_count x 256 bytes once read
    panel_settings_t settings{}; // ZT647: settings A and the long texts, read at identification
} panel_ctx_t;

// The driver operations, given the model row.
int panel_open(panel_ctx_t *ctx, const panel_model_t *model, const dev_driver_open_t *open);
int panel_close(panel_ctx_t *ctx);
// The request through the model's table: the request's progress callback handed to the link,
// then the row of its code (87 before the panel is opened).
int panel_call(panel_ctx_t *ctx, dev_driver_request_t *request);
// The model's code of an operation (0: the model has none).
uint32_t panel_op_code(const panel_model_t *model, panel_op op);
// The descriptor's close and call, the same for every model (the open names the model row).
int panel_driver_close(void *context);
int panel_driver_call(void *context, dev_driver_request_t *request);

// The ZT645's "usb:" rewriting: the FTDI path its open hook opens for a configured path
// (configured paths that do not begin "usb:" are returned unchanged).
std::string zt645_usb_path(const char *configured);
bool zt645_usb_match_record(const char *manufacturer, const char *product, const char *serial);

// Panel clock: seconds since 2000-01-01 00:00:00 (UTC, or local standard time when the panel
// keeps local time) to server time and back. 0 or the time conversion's error.
int panel_time_to_server(uint32_t panel_seconds, bool local_time, uint32_t *server_time);
int panel_time_from_server(uint32_t server_time, bool local_time, uint32_t *panel_seconds);

// One query of the panel: the command's request with data, expected kind = its own kind.
int panel_query(panel_ctx_t *ctx, const char *code, const char *data, ahex_answer_t *answer,
                uint32_t timeout_ms = 0);
// The query plus the checks every answer of this family gets: echo and length.
int panel_query_checked(panel_ctx_t *ctx, const char *code, const char *data, size_t min_length,
                        ahex_answer_t *answer, uint32_t timeout_ms = 0);
int panel_identify(panel_ctx_t *ctx);
// The status bit 0 of a digit of an answer: 13 when set, or when the line does not reach it.
int panel_status_ok(const ahex_answer_t *a, size_t digit);

// Decoders of answer lines (each checks the line's length first; 13 when short).
int panel_decode_ident(const ahex_answer_t *a, panel_ident_t *ident);
int panel_decode_status(const ahex_answer_t *a, bool second, panel_status_t *status);
int panel_decode_status_date(const ahex_answer_t *a, bool second, panel_status_t *status);
int panel_decode_values(const ahex_answer_t *a, bool second, const panel_status_t *status,
                        panel_values_t *values);
int panel_decode_pressure(const ahex_answer_t *a, panel_pressure_t *pressure);

// The request rows' handlers, each taking its kind's records (panel.cpp, panel_log.cpp,
// panel_settings.cpp).
int panel_row_info(panel_ctx_t *ctx, panel_ident_t &out);
int panel_row_clock_get(panel_ctx_t *ctx, uint32_t &out);
int panel_row_clock_set(panel_ctx_t *ctx, const uint32_t &time);
int panel_row_status1(panel_ctx_t *ctx, panel_status_t &out);
int panel_row_status2(panel_ctx_t *ctx, panel_status_t &out);
int panel_row_values1(panel_ctx_t *ctx, const panel_status_t &status, panel_values_t &out);
int panel_row_values2(panel_ctx_t *ctx, const panel_status_t &status, panel_values_t &out);
int panel_row_pressure(panel_ctx_t *ctx, panel_pressure_t &out);
int panel_row_log_read(panel_ctx_t *ctx, panel_log_read_t &in, panel_log_list_t &out);
int panel_row_zt643v3_log_read(panel_ctx_t *ctx, panel_log_read_t &in, zt643v3_log_t &out);
int panel_row_log_free(panel_ctx_t *ctx, panel_log_list_t *list);
int panel_row_zt643v3_log_free(panel_ctx_t *ctx, zt643v3_log_t *list);
int panel_row_log_settings_get(panel_ctx_t *ctx, panel_log_settings_t &out);
int panel_row_log_settings_set(panel_ctx_t *ctx, const panel_log_settings_t &in);
int panel_row_log_word3_set(panel_ctx_t *ctx, const uint16_t &word);
int panel_row_log_interval_set(panel_ctx_t *ctx, const uint16_t &minutes);
int panel_row_log_clear(panel_ctx_t *ctx);
int panel_row_0238_get(panel_ctx_t *ctx, panel_register_0238_t &out);
int panel_row_0238_set(panel_ctx_t *ctx, const panel_register_0238_t &in);
int panel_row_pressure_default_get(panel_ctx_t *ctx, uint32_t &hpa);
int panel_row_pressure_default_set(panel_ctx_t *ctx, const uint32_t &hpa);
int panel_row_settings_get(panel_ctx_t *ctx, panel_settings_t &out);
int panel_row_settings_set(panel_ctx_t *ctx, const panel_settings_t &in);
int panel_row_alarm_get(panel_ctx_t *ctx, panel_alarm_settings_t &out);
int panel_row_alarm_set(panel_ctx_t *ctx, const panel_alarm_settings_t &in);
int panel_row_alarm2_get(panel_ctx_t *ctx, panel_alarm2_settings_t &out);
int panel_row_alarm2_set(panel_ctx_t *ctx, const panel_alarm2_settings_t &in);
int panel_row_0266_get(panel_ctx_t *ctx, uint8_t &out);
int panel_row_0266_set(panel_ctx_t *ctx, const uint8_t &value);
int panel_row_0271_get(panel_ctx_t *ctx, panel_register_0271_t &out);
int panel_row_0271_set(panel_ctx_t *ctx, const panel_register_0271_t &in);
int panel_row_pin(panel_ctx_t *ctx, const uint32_t &pin);
int panel_row_pap(panel_ctx_t *ctx, const panel_pap_t &texts);
int panel_row_0244_get(panel_ctx_t *ctx, panel_register_0244_t &out);
int panel_row_0244_set(panel_ctx_t *ctx, const panel_register_0244_t &in);
int panel_row_0234_get(panel_ctx_t *ctx, uint8_t &out);
int panel_row_0234_set(panel_ctx_t *ctx, const uint8_t &value);
int panel_row_mode_get(panel_ctx_t *ctx, uint8_t &out);
int panel_row_mode_set(panel_ctx_t *ctx, const uint8_t &mode);
int panel_row_display_get(panel_ctx_t *ctx, panel_display_settings_t &out);
int panel_row_display_set(panel_ctx_t *ctx, const panel_display_settings_t &in);

// The rows of codes 1-24, which the ZT645 and ZT647 share, for a model's table.
using panel_rows = dev_requests<panel_ctx_t>;
#define PANEL_SHARED_ROWS                                                                          \
    panel_rows::row<panel_info_request, panel_row_info>(),                                         \
        panel_rows::row<panel_clock_get_request, panel_row_clock_get>(),                           \
        panel_rows::row<panel_status1_request, panel_row_status1>(),                               \
        panel_rows::row<panel_values1_request, panel_row_values1>(),                               \
        panel_rows::row<panel_status2_request, panel_row_status2>(),                               \
        panel_rows::row<panel_values2_request, panel_row_values2>(),                               \
        panel_rows::row<panel_pressure_request, panel_row_pressure>(),                             \
        panel_rows::row<panel_log_read_request, panel_row_log_read>(),                             \
        panel_rows::row<panel_clock_set_request, panel_row_clock_set>(),                           \
        panel_rows::row<panel_log_settings_get_request, panel_row_log_settings_get>(),             \
        panel_rows::row<panel_log_settings_set_request, panel_row_log_settings_set>(),             \
        panel_rows::row<panel_log_word3_set_request, panel_row_log_word3_set>(),                   \
        panel_rows::row<panel_log_interval_set_request, panel_row_log_interval_set>(),             \
        panel_rows::row<panel_log_clear_request, panel_row_log_clear>(),                           \
        panel_rows::row<panel_0238_get_request, panel_row_0238_get>(),                             \
        panel_rows::row<panel_0238_set_request, panel_row_0238_set>(),                             \
        panel_rows::row<panel_pressure_default_get_request, panel_row_pressure_default_get>(),     \
        panel_rows::row<panel_pressure_default_set_request, panel_row_pressure_default_set>(),     \
        panel_rows::row<panel_settings_get_request, panel_row_settings_get>(),                     \
        panel_rows::row<panel_settings_set_request, panel_row_settings_set>(),                     \
        panel_rows::row<panel_alarm_get_request, panel_row_alarm_get>(),                           \
        panel_rows::row<panel_alarm_set_request, panel_row_alarm_set>(),                           \
        panel_rows::row<panel_alarm2_get_request, panel_row_alarm2_get>(),                         \
        panel_rows::row<panel_alarm2_set_request, panel_row_alarm2_set>()

// Logging memory (panel_log.cpp).
// Parses an image of whole pages into records (count only when out is NULL); next_page, when
// given, is set to the page being written that the last record lies in. Records more than
// 30 min after `now` are dropped. Returns the count.
uint32_t panel_log_parse(const uint8_t *image, size_t size, panel_log_variant variant,
                         bool local_time,
                         uint32_t now, panel_log_record_t *out, uint16_t *next_page);

// Page numbers travel as two hex digits: a larger page count is capped at 256 (with a warning).
uint16_t panel_page_count_capped(uint16_t pages, const char *name);

// Settings (panel_settings.cpp).
int panel_read_settings_a(panel_ctx_t *ctx, panel_settings_a_t *a);
int panel_read_long_texts(panel_ctx_t *ctx, panel_settings_t *s);
