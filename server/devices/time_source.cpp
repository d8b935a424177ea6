// The engine's time source: the system clock or a GPS device's time.
#include "devices/time_source.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "devices/device.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"

namespace {

// Supplies the current time from the system clock or a GPS device, converts between tick seconds
// and that time, and decides when a device's clock should be set. This variable selects the source
// for the plain time calls, which fall back to the system clock when GPS gives no reading. The
// synchronisation calls take their source as an argument instead and give up without a reading.
// All GPS access goes through one cached device, found by the registered finder and dropped
// whenever the finder is replaced.
std::atomic<int32_t> g_time_source{0};

// The GPS device and where it is looked up. Written under the exclusive lock only.
struct time_source_gps_t {
    // Readers hold it shared for the whole reading, so the finder cannot be replaced while a
    // device is in use.
    std::shared_mutex lock;
    vqxs_time_find_fn find = nullptr;
    void *ctx = nullptr;
    vqxs_device_t *device = nullptr;
    // Tells a search that found nothing (true, device null) from one not made yet, so a missing
    // GPS is not searched for on each call.
    bool looked_up = false;
};

// A local static is built on first use, so the order of static initialisation does not matter.
time_source_gps_t &time_source_gps() {
    static time_source_gps_t g;
    return g;
}

// Takes the GPS reading: true with the time when the device's status is 0 (and, when asked,
// its valid flag is set). The lookup runs once per device manager.
bool time_source_gps_read(bool need_valid, uint32_t *out) {
    time_source_gps_t &g = time_source_gps();
    // A shared_mutex cannot be upgraded, so the first pass drops the shared lock to do the lookup
    // and the second reads its result.
    for (int pass = 0; pass < 2; ++pass) {
        {
            std::shared_lock<std::shared_mutex> shared(g.lock);
            if (g.looked_up) {
                vqxs_device_t *d = g.device;
                if (d == nullptr) return false;
                bool usable = false;
                vqxs_device_lock(d);
                if (d->status == 0 && d->private_data != nullptr) {
                    vqxs_time_gps_record_t r;
                    // The device's private data must begin with this record's layout; the copy is
                    // made under the device lock.
                    std::memcpy(&r, d->private_data, sizeof r);
                    if (!need_valid || r.valid != 0) {
                        *out = r.time;
                        usable = true;
                    }
                }
                vqxs_device_unlock(d);
                return usable;
            }
        }
        std::unique_lock<std::shared_mutex> exclusive(g.lock);
        // Another thread may have finished the lookup between the two locks.
        if (!g.looked_up) {
            if (g.find == nullptr) return false; // no site yet: nothing to remember
            // Runs under the exclusive lock, so the finder must not ask this module for GPS time.
            g.device = g.find(g.ctx, VQXS_TIME_GPS_TYPE);
            g.looked_up = true;
        }
    }
    return false;
}

} // namespace

void vqxs_time_set_source(int32_t source) {
    g_time_source.store(source);
}

int32_t vqxs_time_get_source(void) {
    return g_time_source.load();
}

void vqxs_time_set_finder(vqxs_time_find_fn find, void *ctx) {
    time_source_gps_t &g = time_source_gps();
    // Waits for running readings to end; after the return none still uses the old device.
    std::unique_lock<std::shared_mutex> exclusive(g.lock);
    g.find = find;
    g.ctx = ctx;
    g.device = nullptr;
    g.looked_up = false;
}

void vqxs_time_set_devices(vqxs::device_manager *manager) {
    if (manager == nullptr) {
        vqxs_time_set_finder(nullptr, nullptr);
        return;
    }
    // The lambda captures nothing and gets the manager through ctx, so the manager must stay alive
    // until another finder or null is set.
    vqxs_time_set_finder(
        [](void *ctx, const char *type) {
            return vqxs_device_find_by_type(static_cast<vqxs::device_manager *>(ctx), type);
        },
        manager);
}

uint32_t vqxs_time_now(void) {
    uint32_t t = 0;
    if (g_time_source.load() == VQXS_TIME_SOURCE_GPS && time_source_gps_read(false, &t)) return t;
    return sys_time_now();
}

void vqxs_time_now_ms(sys_timestamp_t *out) {
    uint32_t t = 0;
    if (g_time_source.load() == VQXS_TIME_SOURCE_GPS && time_source_gps_read(false, &t)) {
        out->sec = t;
        out->ms = 0;
        return;
    }
    sys_time_get(out);
}

uint32_t vqxs_time_offset(uint32_t tick) {
    uint32_t current = static_cast<uint32_t>(sys_tick_sec());
    // With the tick at 10000 and the time at 1700000000, tick 9940 gives 1699999940. Unsigned
    // wrap-around in between cancels out.
    return tick + vqxs_time_now() - current;
}

uint32_t vqxs_time_age(uint32_t time) {
    // The result is the tick at which the given time occurred, not a duration: with tick 10000, a
    // time 60 s ago gives 9940. One 20000 s ago would be negative, hence the signed 64-bit
    // arithmetic and the clamp to 0.
    int64_t tick = static_cast<int64_t>(sys_tick_sec()) -
                   (static_cast<int64_t>(vqxs_time_now()) - static_cast<int64_t>(time));
    return tick > 0 ? static_cast<uint32_t>(tick) : 0;
}

namespace {

// The reference of a synchronisation: source 1 the system clock, 2 the GPS time.
bool time_source_reference(int32_t source, sys_timestamp_t *ref) {
    if (source == VQXS_TIME_SOURCE_SYSTEM) {
        sys_time_get(ref);
        return true;
    }
    if (source == VQXS_TIME_SOURCE_GPS) {
        uint32_t t = 0;
        // Unlike the plain time calls, setting another clock requires the reading's valid flag.
        if (!time_source_gps_read(true, &t)) return false;
        ref->sec = t;
        ref->ms = 0;
        return true;
    }
    return false;
}

} // namespace

// Returns the seconds to set, or -1 to leave the clock alone. A device time of -1 (unknown) or 0
// skips the tolerance test.
int64_t vqxs_time_get_for_sync(int32_t source, int64_t device_time, int32_t tolerance,
                               vqxs_device_t *device) {
    const bool known = device_time != -1;
    if (known && tolerance < 0) return -1;
    sys_timestamp_t ref{};
    if (!time_source_reference(source, &ref)) return -1;
    const int64_t diff = static_cast<int64_t>(ref.sec) - device_time;
    // With tolerance 5 and reference 1000, a device at 996 is left alone and one at 994 is set.
    if (known && device_time > 0 && (diff < 0 ? -diff : diff) <= tolerance) return -1;
    if (device != nullptr) vqxs_device_clock_sync_record(device, 0);
    return ref.sec;
}

bool vqxs_time_get_for_sync_ms(int32_t source, sys_timestamp_t *out,
                               const sys_timestamp_t *device_time, int64_t tolerance_ms,
                               vqxs_device_t *device) {
    if (out == nullptr || device_time == nullptr) return false;
    const bool known = device_time->sec != 0xFFFFFFFFu;
    if (known && tolerance_ms < 0) return false;
    sys_timestamp_t ref{};
    if (!time_source_reference(source, &ref)) return false;
    if (known && device_time->sec > 0) {
        // Widened before subtracting, since the difference may be negative: 100 s 100 ms against
        // 99 s 900 ms is 1000 - 800 = 200 ms.
        const int64_t diff =
            (static_cast<int64_t>(ref.sec) - static_cast<int64_t>(device_time->sec)) * 1000 +
            (static_cast<int64_t>(ref.ms) - static_cast<int64_t>(device_time->ms));
        if ((diff < 0 ? -diff : diff) <= tolerance_ms) return false;
    }
    if (device != nullptr) vqxs_device_clock_sync_record(device, 0);
    *out = ref;
    return true;
}
