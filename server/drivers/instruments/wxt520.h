// dev_wxt520_driver: the Vaisala WXT520 weather transmitter on a 19200 baud line, ASCII
// protocol with the transmitter's three-character CRC.
//
// Request 1 (param2 = wxt520_values_t*) polls with "<a>rXXX" CR LF (XXX the CRC) and reads the
// values Ta, Ua, Pa, Dm, Sm, Rc, Rd, Ri, Hc, Hd, Hi from the answer, each line of which must
// carry its CRC; request 2 resets the precipitation counter and intensity ("<a>XZRU",
// "<a>XZRI", without CRC). Other codes give 87. <a> is the address character, the low byte of
// the class parameter. Two attempts per command, with a flush between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define WXT520_POLL 1
#define WXT520_RESET_RAIN 2

typedef struct wxt520_values_t {
    int16_t ta;  // 0.1 °C
    uint16_t ua; // 0.1 %RH
    uint16_t pa; // 0.1 hPa
    uint16_t sm; // 0.1 m/s
    uint32_t dm; // degrees
    uint32_t rc; // 0.01 mm
    uint32_t rd; // s
    uint16_t ri; // 0.1 mm/h
    uint16_t pad;
    uint32_t hc; // 0.1 hits/cm2
    uint32_t hd; // s
    uint16_t hi; // 0.1 hits/cm2h
    // Valid bytes in the order Ta, Ua, Sm, Dm, Pa, Rc, Rd, Ri, Hc, Hd, Hi.
    uint8_t valid[11];
    uint8_t pad2[3];
} wxt520_values_t;

using wxt520_poll_request = dev_request<WXT520_POLL, dev_none, wxt520_values_t>;
using wxt520_reset_rain_request = dev_request<WXT520_RESET_RAIN>;
static_assert(sizeof(wxt520_values_t) == 48, "WXT520 record");

extern const dev_driver_t dev_wxt520_driver;

// The three CRC characters of a text (CRC-16/ARC, six bits a character over 0x40).
std::string wxt520_crc(const std::string &text);
// 0 when every line of the answer ends with its CRC and CR LF, else 13.
int wxt520_check(const std::string &answer);
// A checked answer without each line's three CRC characters (before each CR), so that a line's
// last value ends at its unit letter instead of running into the CRC; what the driver parses.
std::string wxt520_without_crc(const std::string &answer);
// Reads every value the answer holds into the record (zeroed first); a value that does not
// read leaves its valid byte 0 and the others are still read.
void wxt520_parse(const std::string &answer, wxt520_values_t *values);
