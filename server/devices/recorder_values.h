// What the panel recorder classes (zt645.*, zt643.*) share: their measurements as (time, series,
// value) lists written through the engine's one write path, either the records after the last
// stored one (a logging memory read into the data cache) or every value (a server-side log, a
// database image), and the panel clock kept in step.
//
// Runs on the caller's thread; takes the device lock only to read the clock tolerance the
// caller hands in.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/zt62x_controller.h"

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

// A current value as a device variable: its series, value and whether the record holds it.
struct variable {
    const series *of;
    int32_t value;
    bool valid;
};

// The current values as the device's variables, the i-th in the device's variable slot i; a
// value is valid where the record holds it and the device communicates (ok).
int publish(vqxs_device_t *device, vqxs_vars_t *vars, std::span<const variable> values, bool ok);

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

// A refused device-function request: the warning "<type> (<name>): <what>" set, its code.
int refuse(vqxs_device_t *device, const char *what);

// A copy of the device's kept record and whether the device communicates (*ok), both read under
// the device lock.
template <typename Record>
Record current(vqxs_device_t *device, const Record &kept, bool *ok) {
    zt62x::device_hold hold(device);
    *ok = device->status == VQXS_DEVICE_STATUS_OK;
    return kept;
}

// The steps of a recorder's poll over its current-data record type.
template <typename Record>
struct poll_steps {
    uint32_t poll_ms; // the interval when the device sets none
    int (*read_values)(vqxs_device_t *, const vqxs_device_request_t &, Record *);
    int (*sync_clock)(vqxs_device_t *, const vqxs_device_request_t &, Record *);
    int (*auto_read)(vqxs_device_t *, const vqxs_device_request_t &, Record *);
    int (*show)(vqxs_device_t *, const Record &); // the record published as the current data
    Record *(*kept)(vqxs_device_t *);             // the device's record (under the device lock)
};

// One poll: the values read and the clock kept in step, the record shown with the reading's
// state as it was, then one step of the automatic memory reading and the record shown again
// with its progress. *read tells that the values were read; answers the values' show.
template <typename Record>
int poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read,
         const poll_steps<Record> &steps) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : steps.poll_ms;
    Record record{};
    int rc = steps.read_values(device, poll->request, &record);
    if (rc == 0) rc = steps.sync_clock(device, poll->request, &record);
    if (rc != 0) return zt62x::poll_failure(device, rc);
    {
        // Until this poll's step of the reading, the reading's state stays as it was shown.
        zt62x::device_hold hold(device);
        const Record &shown = *steps.kept(device);
        record.read_progress = shown.read_progress;
        record.auto_read = shown.auto_read;
        record.log_position = shown.log_position;
        if constexpr (requires { record.memory_use; }) record.memory_use = shown.memory_use;
        *steps.kept(device) = record;
    }
    vqxs_device_set_comm_time(device, 0, false);
    rc = steps.show(device, record);
    *read = true;
    // The memory is read after the values are shown; its progress goes out with the record.
    int read_rc = steps.auto_read(device, poll->request, &record);
    if (read_rc != 0 && read_rc != VQXS_E_LOCKED) {
        vqxs_log(SYS_LOG_WARNING, "%s <%s> logging memory read failed: 0x%x", device->type,
                 device->name, unsigned(read_rc));
    }
    {
        zt62x::device_hold hold(device);
        *steps.kept(device) = record;
    }
    if (device->status == VQXS_DEVICE_STATUS_OK) steps.show(device, record);
    return rc;
}

} // namespace recorder
