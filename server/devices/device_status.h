// The status service of the device framework: a device's status number changes here, and the
// change from a communicating status (0, 5, 7) to any other one, or to 0 from any other one,
// becomes the device's communication event for the alarm manager.
//
// The alarm manager belongs to the engine proper, which this layer cannot call: the engine
// installs its device-event entry (vqxs_alarm_device_event) with vqxs_device_set_event_sink.
// Without one the event is only written to the debug log.
//
// Locks: the status, the current-data record and the snapshot change under the device lock;
// the event is raised outside it.
#pragma once

#include <cstdint>

#include "devices/device.h"

// A device event: (device, event -1 communication, 0, active 1 lost / 0 restored) → code.
typedef int (*vqxs_device_event_sink_t)(vqxs_device_t *device, int32_t event, int32_t param,
                                        int32_t state);
// Installs the engine's device-event entry; NULL removes it. Set while no device runs.
void vqxs_device_set_event_sink(vqxs_device_event_sink_t sink);

// A device event of a class's own (event and parameter as the clients' alarm tables name them;
// state 1 active, 0 ended) to the installed entry; 0 and a debug line when none is installed.
int vqxs_device_raise_event(vqxs_device_t *device, int32_t event, int32_t param, int32_t state);

// A device that others send requests through (a modem) says it became ready to take them: a
// (device) → nothing entry the engine installs (the alarm outputs retry what waits for it). Set
// while no device runs; NULL removes it.
typedef void (*vqxs_device_ready_sink_t)(vqxs_device_t *device);
void vqxs_device_set_ready_sink(vqxs_device_ready_sink_t sink);
// Tells the installed entry that the device became ready; nothing without one.
void vqxs_device_raise_ready(vqxs_device_t *device);

// Sets the device's status. Lost (from 0, 5 or 7 to another status): logs "device <%s>
// communication lost", sets serial to -1 and raises the event active. Restored (to 0 from any
// other status): logs "device <%s> communication restored" and raises it inactive. With status
// 0 and data, the class's current-data record takes data_size bytes of data and the snapshot
// is rebuilt; for a class whose record is plain bytes (data_flat), not when the record equals
// the one the snapshot was last encoded from at the same data version (the snapshot is the
// same bytes). Answers the event's result (0 when none was raised).
int vqxs_device_set_status(vqxs_device_t *device, uint32_t status, const void *data);

// A class's update of the snapshot in place, for a record of which it knows what changed since
// the snapshot was built: (the snapshot: its u32 total length, then the record as the class's
// serializer encoded it at version; the current-data record; version; user) → 0 when the
// snapshot now encodes the record, nonzero to have it rebuilt whole. Runs under the device
// lock; it takes no lock.
typedef int (*vqxs_device_snapshot_patch_t)(pbuf_t *snapshot, void *record, int32_t version,
                                            void *user);
// Under the device lock (for a patch that makes the snapshot anew apart from the old one): the
// device's current-data record encoded into `into` as the snapshot holds it (its u32 total
// length, then the record at the data version). 0; nonzero with `into` empty.
int vqxs_device_snapshot_encode(vqxs_device_t *device, pbuf_t *into);
// vqxs_device_set_status, the snapshot patched when there is one (with status 0 and data);
// rebuilt when it is empty or patch declines.
int vqxs_device_set_status_patch(vqxs_device_t *device, uint32_t status, const void *data,
                                 vqxs_device_snapshot_patch_t patch, void *user);
