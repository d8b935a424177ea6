// dev_gps_driver: a GPS receiver's NMEA 0183 stream (4800 baud, 8N1): the GPGGA and GPRMC
// sentences make the fix.
//
// Request 1 (param2 = gps_fix_t*) reads what has come (up to 2000 ms), handles one sentence
// from its "$" to CR LF (a "*hh" check must match the XOR of the characters between "$" and
// "*", else the sentence is dropped) and copies the fix out; 1460 when no valid GPRMC came
// within the last 2000 ms. A GPRMC with status "V" clears the fix's valid flag and still counts
// as heard. Other codes give 87. Times are the sys layer's monotonic milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define GPS_READ 1
#define GPS_LINE_MAX 82

// The fix: its first four bytes are valid, quality, satellites and a pad byte.
typedef struct gps_fix_t {
    uint8_t valid;      // GPRMC status "A"
    uint8_t quality;    // GPGGA field 6
    uint8_t satellites; // GPGGA field 7
    uint8_t pad;
    uint32_t time; // UTC seconds since 1970
    float latitude;  // degrees, south negative
    float longitude; // degrees, west negative
    float speed;     // knots
    float altitude;  // metres
} gps_fix_t;

// The last fix heard, while it is fresh.
using gps_read_request = dev_request<GPS_READ, dev_none, gps_fix_t>;
static_assert(sizeof(gps_fix_t) == 24, "GPS fix record");

typedef struct gps_ctx_t {
    struct comm_device_t *comm = nullptr;
    char line[GPS_LINE_MAX] = {};
    size_t fill = 0;
    gps_fix_t fix{};
    bool heard = false;
    uint64_t heard_ms = 0; // the last GPRMC that decoded (or stopped at "V")
} gps_ctx_t;

extern const dev_driver_t dev_gps_driver;

// One sentence without its CR LF ("$GPRMC,...*hh"): 1 a GPRMC that counts (valid, or "V"),
// 0 another sentence taken, -1 dropped or not decodable. The fix is updated in place.
int gps_sentence(const char *sentence, size_t length, gps_fix_t *fix);
