// The air-flow calibration stand (CAL_AERO): a virtual device without a driver of its own. Each
// poll it reads the transmitter under calibration (a ZT548SER, ZT702SER or ZT704SER device,
// request 1 with stale values allowed) and the stand's fan (an ODE2 inverter device, request
// 3) through their devices, snapshots up to four pressure variables, and computes the reference
// air velocity of the Pitot tube, the orifice and the nozzle, beside a manually entered one.
// Client commands 1001-1021 collect comparison points, record zero and flow references and
// calibration entries, set the defaults, drive fan and transmitter, and write a one-point or a
// multi-point calibration into the transmitter.
//
// A reference whose pressure difference is negative or whose result is not a finite number
// sets its mode's error byte (the velocity would be the square root of a negative number). A
// calibration whose coefficients would not be finite numbers (an entry whose raw reading is not
// above the zero reading, a zero reference velocity) is refused with 0x30000002 before anything
// is written into the transmitter.
//
// Locks: the device lock guards the record and the working state; the requests to the
// transmitter and the fan run without it; the configuration lock is taken before the device
// lock when a default is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/device.h"
#include "flow/flow.h"
#include "records/cal_aero_record.h"

int cal_aero_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The multi-point fit of the calibration entries (entry 0 the zero entry) into the transmitter's
// calibration factor: x = zero raw / 1000 (times 0.96 when scaled); each further entry gives
// X = log10(reference / 100) and Y = log10((raw / 1000)^2 - x^2); least squares Y = A + B X;
// factor1 = x^2, factor2 = 10^A, factor4 = B with has_factor4 and extended set, factor3 the
// mean temperature (°C) and value_b the mean pressure (0.1 hPa) of all entries. The date is
// not touched. 0x30000002 for fewer than 3 or more than 50 entries, an invalid entry, a
// point whose logarithms are not finite, a singular system or coefficients that are not
// finite; the record is then unchanged.
int cal_aero_fit(const cal_aero_entry_t *entries, size_t count, bool scale,
                 flow_cal_factor_t *record);

// Finds the transmitter and fan devices by name; installed by tests (NULL: the device manager).
typedef vqxs_device_t *(*cal_aero_finder_t)(vqxs_device_t *stand, const char *name);
void cal_aero_set_finder(cal_aero_finder_t finder);
