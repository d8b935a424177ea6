// Text display boards: one line of text on a serial character board, written one way (only
// the DWK and MML16R boards acknowledge). The records the display devices fill, the context
// the four serial drivers share, and the send they share (display_send).
//
// Drivers, one file each: dev_asc105_driver (asc105.cpp), dev_dwk_driver (dwk.cpp),
// dev_mml16r_driver (mml16r.cpp), dev_zt140_driver (zt140.cpp). Requests (code, param1):
//
//   code  ASC105             DWK                MML16R            ZT140
//   1     show value         show value         show value        show value
//   2     show alarm         show alarm         clear the sign    show the notice
//   3     show the notice    show the notice    show the notice   87
//   other 87                 87                 87                87
//
// The notice says the server lost contact with the board's data; once it was shown, every
// further frame is refused with 0x20000000 until the next open. A value equal to the last one
// sent is not sent again within a window (ASC105 30 s, DWK 5 s, MML16R always suppressed,
// ZT140 never); an alarm equal to the last one shown is not sent again within 30 s.
//
// Times are the sys layer's monotonic seconds and waits its sys_sleep, so tests run them on
// the fake clock. Requests come one at a time (the comm group's access queue); no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define DISPLAY_SHOW_VALUE 1
#define DISPLAY_SHOW_ALARM 2 // ASC105, DWK
#define DISPLAY_CLEAR 2      // MML16R
#define DISPLAY_NOTICE 3     // ASC105, DWK, MML16R (ZT140: 2)
#define ZT140_NOTICE 2

#define DISPLAY_CHUNK 200
#define DISPLAY_ATTEMPTS 4
#define DISPLAY_PAUSE_MS 3000

// Value records, as the display devices fill them.
typedef struct asc105_value_t {
    char shown[256]; // only tested for being non-empty
    uint32_t attributes[3]; // sent as single bytes
    char label[256];
    char unit[8];
    char value[40];
} asc105_value_t;
static_assert(sizeof(asc105_value_t) == 572, "ASC105 value record");

typedef struct dwk_value_t {
    char shown[256];
    uint8_t font;
    uint8_t effect;
    char label[256];
    char unit[8];
    char value[38];
} dwk_value_t;
static_assert(sizeof(dwk_value_t) == 560, "DWK value record");

// MML16R and ZT140.
typedef struct display_value_t {
    char shown[256];
    char label[256];
    char unit[8];
    char value[36];
    uint16_t reserved; // kept with the copy, not used
} display_value_t;
static_assert(sizeof(display_value_t) == 558, "display value record");

typedef struct display_alarm_t {
    uint8_t marker;
    char text[259];
    uint32_t id;
} display_alarm_t;
static_assert(sizeof(display_alarm_t) == 264, "display alarm record");

// What the DWK device hands to open: the first word is the variant (0 one board, 1 two).
typedef struct dwk_param_t {
    uint32_t variant;
} dwk_param_t;

#define DISPLAY_MODE_VALUE 0
#define DISPLAY_MODE_ALARM 1
#define DISPLAY_MODE_NOTICE 2
#define DISPLAY_MODE_NONE 255

typedef struct display_ctx_t {
    struct comm_device_t *comm = nullptr;
    dev_progress_callback_t callback = nullptr; // DWK: from each request
    void *user = nullptr;
    uint32_t attempts = DISPLAY_ATTEMPTS;
    uint32_t answer_timeout_ms = 0;
    uint32_t pause_ms = DISPLAY_PAUSE_MS;
    uint8_t closed = 0;
    uint8_t mode = DISPLAY_MODE_NONE;
    uint8_t last[572] = {}; // the last value or alarm record shown
    bool sent_once = false;
    uint64_t last_send = 0; // monotonic seconds
    bool clock_set = false; // ASC105
    uint64_t clock_time = 0;
    uint32_t variant = 0; // DWK
    uint64_t init_time = 0;
    uint64_t last_value_ok = 0; // DWK: the last value request that reached every board
    bool value_ok_once = false;
} display_ctx_t;

// The requests with their records (common/driver_request.h): a value or alarm record may be left
// out (a value shown as "***", an alarm without its text); any other size, and a record on a
// request that has none, is refused (87) before anything is written to the board.
using asc105_value_request = dev_request<DISPLAY_SHOW_VALUE, dev_optional<asc105_value_t>>;
using dwk_value_request = dev_request<DISPLAY_SHOW_VALUE, dev_optional<dwk_value_t>>;
// MML16R, ZT140 and ZT145.
using display_value_request = dev_request<DISPLAY_SHOW_VALUE, dev_optional<display_value_t>>;
using display_alarm_request = dev_request<DISPLAY_SHOW_ALARM, dev_optional<display_alarm_t>>;
using display_clear_request = dev_request<DISPLAY_CLEAR>;
using display_notice_request = dev_request<DISPLAY_NOTICE>;
using zt140_notice_request = dev_request<ZT140_NOTICE>; // ZT140 and ZT145

extern const dev_driver_t dev_asc105_driver;
extern const dev_driver_t dev_dwk_driver;
extern const dev_driver_t dev_mml16r_driver;
extern const dev_driver_t dev_zt140_driver;

// Shared by the four drivers.
int display_init(void *ctx);
// Keeps the channel, sets 8N1 at baud (the result ignored) and clears the closed flag.
int display_open_serial(display_ctx_t *c, const dev_driver_open_t *open, uint32_t baud);
// Writes frame in chunks of DISPLAY_CHUNK bytes, each with up to c->attempts writes (progress
// reported before a repeated attempt; a pause before one that follows an invalid answer), and
// waits 20 ms after each written chunk. 0x20000000 once the notice was shown. category is the
// driver's debug category number, name its text.
int display_send(display_ctx_t *c, const std::string &frame, uint32_t write_timeout_ms,
                 int category, const char *name);
// True when a value request with this record is suppressed (equal to the last value sent
// within window seconds; window < 0: at any time).
bool display_value_suppressed(const display_ctx_t *c, const void *record, size_t size,
                              int window);
// The end of a notice's send r: once it went out, it is remembered as shown and every further
// frame is refused until the next open. Returns r.
int display_notice_sent(display_ctx_t *c, int r);
// Remembers a record as shown in the mode.
void display_remember(display_ctx_t *c, uint8_t mode, const void *record, size_t size);
// Polish letters and other non-ASCII characters to ASCII (string_to_ascii) for a board.
std::string display_ascii(const std::string &text);
// An acknowledgement as read (n bytes of got) against the expected text: it must be complete
// (length bytes) and begin with expected.
bool display_ack_ok(const char *got, uint32_t n, uint32_t length, const char *expected);
// The XOR of the bytes as two upper-case hexadecimal digits.
std::string display_xor_hex(const std::string &text);
// A field of a record as text (up to its size, without the NUL).
std::string display_field(const char *field, size_t size);

// ZT145 LED board, driven through its LED controller's shared library (zt145.cpp).
//   1  show value (display_value_t; the same value within 10 s is not sent again)
//   2  show the notice (a later value is always sent)
//   3  set the luminance from the first byte of param1 (the next value is sent)
//   other 87
// The library's file name is a setting (zt145_set_library; default "libzt145.so"); without the
// library, or without one of its twelve functions, init fails and logs why.
#define ZT145_LIBRARY_DEFAULT "libzt145.so"
#define ZT145_SET_LUMINANCE 3

// What the ZT145 device hands to open.
typedef struct zt145_param_t {
    char path[260]; // "inet:" and the board's address
    uint8_t luminance; // 1..49 (0 is 1, above 49 is 49)
} zt145_param_t;

using zt145_luminance_request = dev_request<ZT145_SET_LUMINANCE, uint8_t>;

extern const dev_driver_t dev_zt145_driver;
void zt145_set_library(const char *file_name);
