/*
 * Moves a device from one status to another, reports the loss or return of communication to an
 * installed sink, and keeps the encoded snapshot in step with the current-data record. A status
 * change that loses communication takes a short path: it raises the event, stores the status and
 * leaves record and snapshot alone. Every other change may raise the restored event first, then
 * updates record, snapshot and status in one locked section. Flat records are also remembered as
 * raw bytes, so unchanged data costs a comparison instead of an encoding. The two sinks are
 * process-wide pointers read without a lock.
 */
#include "devices/device_status.h"

#include <cstring>
#include <vector>

#include "base/status.h"
#include "common/log.h"

namespace {

vqxs_device_event_sink_t g_status_event_sink = nullptr;
vqxs_device_ready_sink_t g_ready_sink = nullptr;

int status_raise_event(vqxs_device_t *device, int32_t state) {
    if (g_status_event_sink != nullptr) return g_status_event_sink(device, -1, 0, state);
    sys_log_debug(nullptr, "device", "device <%s> communication event (state %d): no alarm manager",
                  device->name, state);
    return 0;
}

// Encodes the current-data record into `into`: a u32 total length, then the record at the
// device's data version. On failure `into` is left empty (nonzero).
int status_encode_snapshot(vqxs::device *object, pbuf_t *into) {
    vqxs_record_serializer_t serializer = object->data_serializer();
    void *record = object->data_record();
    // Starts at 4 to count the length prefix itself; the sizing pass adds the record. A record
    // that encodes to 2 bytes gives a total of 6, which is also the value written into the prefix.
    uint32_t size = 4;
    if (serializer(into, PBUF_MODE_SIZE, record, object->data_version, &size) != 0 ||
        pbuf_reset(into, size) != 0) {
        pbuf_reset(into, 0);
        return 1;
    }
    if (pbuf_field_u32(into, PBUF_MODE_ENCODE, &size, nullptr) != 0 ||
        serializer(into, PBUF_MODE_ENCODE, record, object->data_version, nullptr) != 0) {
        pbuf_reset(into, 0);
        return 1;
    }
    return 0;
}

// Rebuilds the snapshot from the current-data record; on failure it is left empty.
void status_rebuild_snapshot(vqxs::device *object) {
    status_encode_snapshot(object, object->snapshot());
}

// A plain-bytes record equal to the one the snapshot encodes, at the same version: the
// snapshot stays as it is.
bool status_snapshot_current(vqxs::device *object, const void *data) {
    // The sizes are compared before memcmp, so it reads no more than data_size bytes of `data`. A
    // class without flat data gets false here and is encoded on each update.
    const std::vector<uint8_t> &source = object->snapshot_source();
    return object->data_flat() && object->snapshot()->length > 0 &&
           source.size() == object->data_size() &&
           object->snapshot_version == object->data_version &&
           std::memcmp(source.data(), data, source.size()) == 0;
}

// Remembers what the snapshot now encodes (nothing when it is empty).
void status_snapshot_encoded(vqxs::device *object) {
    if (!object->data_flat()) return;
    std::vector<uint8_t> &source = object->snapshot_source();
    // An empty snapshot means the encoding failed; forgetting the source as well keeps it from
    // being taken for current.
    if (object->snapshot()->length == 0) {
        source.clear();
        return;
    }
    const auto *record = static_cast<const uint8_t *>(object->data_record());
    try {
        source.assign(record, record + object->data_size());
    } catch (...) {
        source.clear(); // encoded again next time
    }
    object->snapshot_version = object->data_version;
}

} // namespace

void vqxs_device_set_event_sink(vqxs_device_event_sink_t sink) {
    g_status_event_sink = sink;
}

void vqxs_device_set_ready_sink(vqxs_device_ready_sink_t sink) {
    g_ready_sink = sink;
}

void vqxs_device_raise_ready(vqxs_device_t *device) {
    if (device != nullptr && g_ready_sink != nullptr) g_ready_sink(device);
}

int vqxs_device_raise_event(vqxs_device_t *device, int32_t event, int32_t param, int32_t state) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    if (g_status_event_sink != nullptr) return g_status_event_sink(device, event, param, state);
    sys_log_debug(nullptr, "device",
                  "device <%s> event %d (parameter %d, state %d): no alarm manager", device->name,
                  event, param, state);
    return 0;
}

int vqxs_device_snapshot_encode(vqxs_device_t *device, pbuf_t *into) {
    if (device == nullptr || into == nullptr) return VQXS_E_INTERNAL;
    vqxs::device *object = vqxs::device::from_view(device);
    // status_encode_snapshot calls the serializer on the record without checking either, so both
    // must be present here.
    if (object->data_serializer() == nullptr || object->data_record() == nullptr)
        return VQXS_E_INTERNAL;
    return status_encode_snapshot(object, into);
}

int vqxs_device_set_status(vqxs_device_t *device, uint32_t status, const void *data) {
    return vqxs_device_set_status_patch(device, status, data, nullptr, nullptr);
}

int vqxs_device_set_status_patch(vqxs_device_t *device, uint32_t status, const void *data,
                                 vqxs_device_snapshot_patch_t patch, void *user) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    uint32_t old = device->status;
    bool old_communicating = vqxs_device_status_communicating(old);
    // A change from 5 to 7 is neither lost nor restored and raises nothing. On a loss `data` is
    // ignored, so the last good record and snapshot stay readable.
    if (old_communicating && !vqxs_device_status_communicating(status)) {
        vqxs_log(5, "device <%s> communication lost", device->name);
        device->serial = -1;
        // The sink runs before the new status is stored and without the device lock held here, so
        // it still finds the old status in the device.
        int r = status_raise_event(device, 1);
        vqxs_device_lock(device);
        device->status = status;
        vqxs_device_unlock(device);
        return r;
    }
    int r = 0;
    if (old != 0 && status == 0) {
        vqxs_log(5, "device <%s> communication restored", device->name);
        r = status_raise_event(device, 0);
    }
    vqxs_device_lock(device);
    vqxs::device *object = vqxs::device::from_view(device);
    if (status == 0 && data != nullptr && object->data_serializer() != nullptr &&
        object->data_record() != nullptr) {
        const bool current = status_snapshot_current(object, data);
        // A caller may have edited the record in place and pass the record itself; memcpy must not
        // be given overlapping ranges.
        if (data != object->data_record())
            std::memcpy(object->data_record(), data, object->data_size());
        if (!current) {
            pbuf_t *snapshot = object->snapshot();
            // A patch needs existing bytes to work on, so an empty snapshot goes straight to the
            // rebuild. The patch sees the record after the copy above.
            if (patch == nullptr || snapshot->length == 0 ||
                patch(snapshot, object->data_record(), object->data_version, user) != 0)
                status_rebuild_snapshot(object);
            status_snapshot_encoded(object);
        }
    }
    // Stored in the same locked section as the data, so a reader holding the lock never sees the
    // new status with the old record.
    device->status = status;
    vqxs_device_unlock(device);
    return r;
}
