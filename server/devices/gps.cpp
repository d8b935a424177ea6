// GPS: an NMEA receiver read through its serial driver. The driver waits for sentences (up to
// 2 s) and paces the polls, so the next poll follows at once. The fix (24 bytes: valid,
// quality and satellite count bytes and a pad byte, the fix's UTC time, position) is the
// current data; its valid byte and time go to the start of the private record, where the
// engine's time source reads them, and the fix time is the communication time. No keys, no
// variables.
#include <cstring>

#include "devices/device_services.h"
#include "devices/instrument_class.h"
#include "instruments/gps.h"
#include "records/instrument_records.h"

static_assert(sizeof(gps_fix_t) == VQXS_GPS_DATA_SIZE, "the fix is the record");

namespace {

// The fix's valid byte (not its first 32 bits: quality and satellites follow it).
void gpsdev_answered(vqxs_device_t *device, vqxs_instrument_state_t *state) {
    gps_fix_t fix;
    static_assert(sizeof fix <= sizeof state->data, "the fix fits");
    std::memcpy(&fix, state->data, sizeof fix);
    state->gps.valid = fix.valid != 0 ? 1u : 0u;
    state->gps.time = fix.time;
    if (fix.valid == 0)
        vqxs_device_set_comm_time(device, 0, true);
    else
        vqxs_device_set_comm_time(device, int32_t(fix.time), false); // not positive: the present
}

} // namespace

const vqxs_instrument_class_t gps_instrument_class = {
    "GPS",
    &dev_gps_driver,
    VQXS_GPS_DATA_SIZE,
    VQXS_GPS_DATA_SIZE,
    vqxs_sr50a_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    GPS_READ,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL),
    0,
    nullptr,
    0,
    nullptr,
    nullptr,
    gpsdev_answered,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int gps_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&gps_instrument_class, device, code, arg);
}
