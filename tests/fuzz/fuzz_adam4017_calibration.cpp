// The ADAM4017 calibration file ("<channel> <a> <b>" lines) as the device's configuration reads
// it from the data directory.
//
// Input: the file's bytes. A channel the file calibrates has a finite line; every other keeps
// a = 1, b = 0; no more lines are accepted than the text has.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "devices/adam4017.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    adam4017_calibration_t cal;
    adam4017_calibration_reset(&cal);
    const char *text = reinterpret_cast<const char *>(data);
    const uint32_t accepted = adam4017_calibration_parse(text, size, &cal);
    size_t lines = size == 0 ? 0 : 1;
    for (size_t i = 0; i < size; ++i)
        if (text[i] == '\n') ++lines;
    FUZZ_CHECK(accepted <= lines);
    uint32_t calibrated = 0;
    for (unsigned i = 0; i < VQXS_ADAM4017_CHANNELS; ++i) {
        FUZZ_CHECK(cal.calibrated[i] == 0 || cal.calibrated[i] == 1);
        if (cal.calibrated[i]) {
            ++calibrated;
            FUZZ_CHECK(std::isfinite(float(cal.a[i])) && std::isfinite(float(cal.b[i])));
        } else {
            FUZZ_CHECK(cal.a[i] == 1.0 && cal.b[i] == 0.0);
        }
    }
    FUZZ_CHECK(calibrated <= accepted);
    return 0;
}
