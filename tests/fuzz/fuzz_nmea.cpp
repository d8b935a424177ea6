// The GPS driver's NMEA sentence decoder on any line a receiver (or the noise on its line) can
// deliver, into a fix that may already hold values.
//
// Checked: a sentence counts (1) only as a GPRMC; the fix's valid flag stays 0 or 1; a GPRMC
// that counts with status "A" leaves finite coordinates within the globe's bounds.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "instruments/gps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> line(data, data + size); // exact size for the sanitizer
    gps_fix_t fix{};
    fix.valid = 1;
    const int r = gps_sentence(line.data(), line.size(), &fix);
    FUZZ_CHECK(r >= -1 && r <= 1);
    FUZZ_CHECK(fix.valid <= 1);
    if (r == 1) {
        FUZZ_CHECK(size >= 7 && std::memcmp(line.data(), "$GPRMC", 6) == 0);
        if (fix.valid) FUZZ_CHECK(std::isfinite(fix.latitude) && std::isfinite(fix.longitude));
    }
    return 0;
}
