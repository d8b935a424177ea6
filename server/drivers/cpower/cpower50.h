// dev_cpower50_driver: a road-weather LED board behind a C-Power controller, over TCP (port
// 5200 unless the path names another) or any channel path.
//
// Packets: FF FF FF FF, length 11 + P, 00 00, 68 32 FF 7B 01, P, 00 00, the payload, and the
// 16-bit sum of the bytes from 0x68 through the payload (numbers little-endian). The board
// answers each packet; byte 12 of the answer is 0 when it took it.
//
// Request 1 (param1 = cpower50_display_t*): without warnings the board shows the temperatures
// program (1) with the air and road temperatures in windows 1/2 and 5/6 (integer part and
// tenths); with warnings it shows their programs (3 wind, 4 snow, 5 slipperiness). A program
// selection is sent again only after 300 s or when the state changed. Request 2 resets the board
// to program 1 with windows 3 and 7 blank. Other codes, and records of other sizes, give 87.
// Requests come one at a time (the comm group's access queue); all state is in the context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define CPOWER50_SHOW 1
#define CPOWER50_RESET 2
#define CPOWER50_PORT 5200

typedef struct cpower50_display_t {
    double air;
    uint8_t air_valid;
    double road;
    uint8_t road_valid;
    uint8_t wind, wind_valid;
    uint8_t snow, snow_valid;
    uint8_t slippery, slippery_valid;
} cpower50_display_t;

using cpower50_show_request = dev_request<CPOWER50_SHOW, cpower50_display_t>;
using cpower50_reset_request = dev_request<CPOWER50_RESET>;

typedef struct cpower50_ctx_t {
    struct comm_device_t *comm = nullptr;
    dev_progress_callback_t callback = nullptr; // copied at each call, not used
    void *user = nullptr;
    uint32_t attempts = 3;
    uint32_t timeout_ms = 3000;
    uint32_t pause_ms = 3000;
    bool selected_once = false;
    uint64_t selection_time = 0; // monotonic seconds
    uint8_t state = 0;           // bit 2 wind, bit 1 snow, bit 0 slippery; 0 temperatures
} cpower50_ctx_t;

extern const dev_driver_t dev_cpower50_driver;

int dev_cpower50_open(void *ctx, const dev_driver_open_t *open);
int dev_cpower50_close(void *ctx);
int dev_cpower50_call(void *ctx, dev_driver_request_t *request);
int cpower50_open_hook(struct comm_device_t *channel, const char *path, void *user);

// The packet around a payload.
std::vector<uint8_t> cpower50_packet(const std::vector<uint8_t> &payload);
// The payload that shows text in window w.
std::vector<uint8_t> cpower50_window_payload(uint8_t window, const std::string &text);
// The two window texts of a temperature: "%d," (with "-" when negative) and "%d".
void cpower50_temperature_texts(double value, bool valid, std::string *integer, std::string *tenths);
// An answer as read: true when the board took the packet (byte 12 is 0).
bool cpower50_answer_ok(const uint8_t *answer, size_t length);
