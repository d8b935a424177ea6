// ADAM4017: the calibration lines of the 8-input analog module, read from the file
// "<data directory>/<device name>.cal" (the name made safe as a file name) at every
// configuration. Each line "<channel 1..8> <a> <b>" sets that channel's line value = a x e + b
// over the reading e; "#" lines and empty lines are skipped, lines that do not scan (or whose a
// or b is no finite number) and other channel numbers are ignored, and a later line of a channel
// replaces an earlier one. Numbers are read with '.' as the decimal separator whatever the
// thread's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/instrument_records.h"

typedef struct adam4017_calibration_t {
    double a[VQXS_ADAM4017_CHANNELS];
    double b[VQXS_ADAM4017_CHANNELS];
    uint8_t calibrated[VQXS_ADAM4017_CHANNELS];
} adam4017_calibration_t;

// Every channel a = 1, b = 0, not calibrated.
void adam4017_calibration_reset(adam4017_calibration_t *cal);

// Applies the file's text (size bytes, any bytes) to cal; the number of lines accepted.
uint32_t adam4017_calibration_parse(const char *text, size_t size, adam4017_calibration_t *cal);

// The calibration file of a device: dir, '/', the device name as a file name, ".cal".
std::string adam4017_calibration_path(const char *dir, const char *device_name);

// The reading of a 16-bit input register in the unit of the channel's range code:
// (register - 32768) / 32768, times 20 for codes 7 and 13, 10 for 8, 5 for 9, 500 for 11 and
// 150 for 12.
float adam4017_reading(uint16_t reg, uint8_t range);
