// What the panel recorder classes (zt645.*, zt643.*) share: their measurements as (time, series,
// value) lists written through the engine's one write path, either the records after the last
// stored one (a logging memory read into the data cache) or every value (a server-side log, a
// database image), and the panel clock kept in step.
//
// Runs on the caller's thread; takes the device lock only to read the clock tolerance the
// caller hands in.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/device.h"
#include "devices/device_services.h"

namespace recorder {

// A series of a recorder: its table name under the device and its info text.
struct series {
    const char *name;
    const char *info;
};

// One measurement to write.
struct value {
    uint32_t time;
    const series *of;
    int32_t value;
};

// What a writer writes: the values, all of them or only those after the last stored time.
struct job {
    const std::vector<value> *values;
    bool all;
};

// The log-data writer of a job (vqxs_device_write_log_data's).
int writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time);

// The values after the last stored one into the data cache (nothing to do for none).
int store(vqxs_device_t *device, const std::vector<value> &values);

// A server-side log of the current values at `time`.
int log_now(vqxs_device_t *device, const std::vector<value> &values, uint32_t time);

// With automatic clock synchronisation (the device's, else the site's) the panel clock is set
// with driver request `clock_set` when it is more than `tolerance` seconds off; a panel time of
// 0 or less (no valid clock) is always set. *auto_clock tells whether synchronisation is on,
// *panel_time follows a set clock.
int sync_clock(vqxs_device_t *device, const vqxs_device_request_t &base, uint32_t clock_set,
               uint32_t tolerance, int32_t *panel_time, uint8_t *auto_clock);

} // namespace recorder
