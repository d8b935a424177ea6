// The engine's time source: "now" for measurement records, the engine's own log records and
// device clock synchronisation. Either the system clock (through the system layer, so tests run
// on the fake clock) or the time a GPS device of the site receives.
//
// The GPS device is the first device of type "GPS" of the device manager the site hands in
// (vqxs_time_set_devices); it is looked up on first use and remembered until the site hands in
// another manager or none, which it does before it clears its devices, so the time source never
// reads a destroyed device. The GPS class keeps the received time at the start of its private
// record (vqxs_time_gps_record_t), written and read under the device's lock.
//
// State is process-wide. Locks: the module's reader-writer lock (shared while a reading is
// taken, exclusive while the GPS device is looked up or forgotten), then the GPS device's lock.
// Nothing waits on another lock while holding the module's lock exclusively, so a class that
// asks for the time under its own device lock cannot deadlock with a lookup.
#pragma once

#include <cstdint>

#include "common/sys/time.h"

struct vqxs_device_t;
namespace vqxs {
class device_manager;
}

#define VQXS_TIME_SOURCE_SYSTEM 1
#define VQXS_TIME_SOURCE_GPS 2
#define VQXS_TIME_GPS_TYPE "GPS"

// The start of a GPS device's private record.
typedef struct vqxs_time_gps_record_t {
    uint32_t valid; // nonzero once the receiver has a fix
    uint32_t time;  // seconds since 1970, UTC
} vqxs_time_gps_record_t;

// 2: the GPS device; any other value: the system clock (0 until set).
void vqxs_time_set_source(int32_t source);
int32_t vqxs_time_get_source(void);
// The device manager to find the GPS device in (NULL: none). Forgets the remembered device.
void vqxs_time_set_devices(vqxs::device_manager *manager);
// The same with a lookup of one's own (find(ctx, "GPS")), as tests give; NULL: none.
typedef vqxs_device_t *(*vqxs_time_find_fn)(void *ctx, const char *type);
void vqxs_time_set_finder(vqxs_time_find_fn find, void *ctx);

// The GPS time when the source is 2 and the GPS device's status is 0, else the system clock.
uint32_t vqxs_time_now(void);
// The same with milliseconds (a GPS time has none).
void vqxs_time_now_ms(sys_timestamp_t *out);
// A monotonic tick (seconds, sys_tick_sec) as engine time, and back (0 when the time lies
// before the tick's start).
uint32_t vqxs_time_offset(uint32_t tick);
uint32_t vqxs_time_age(uint32_t time);

// The time to set a device's clock to, or -1 when it should not be set: the device's time (-1
// when the class has not read the clock) within the tolerance of the reference, a negative
// tolerance with a known device time, or no reference. Source 1 is the system clock (whatever
// the engine's source), 2 the GPS time (status 0 and valid flag set). A returned reference is
// recorded in the device's synchronisation history (source tag 0) when a device is given.
int64_t vqxs_time_get_for_sync(int32_t source, int64_t device_time, int32_t tolerance,
                               vqxs_device_t *device);
// The same in milliseconds: the device time's seconds are 0xFFFFFFFF (-1) when the clock was
// not read; the tolerance is in milliseconds. true with the reference in *out when the clock is
// to be set.
bool vqxs_time_get_for_sync_ms(int32_t source, sys_timestamp_t *out,
                               const sys_timestamp_t *device_time, int64_t tolerance_ms,
                               vqxs_device_t *device);
