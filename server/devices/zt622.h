// The ZT622 climate controller's device class (type keywords "ZT622" and "ZT622S").
//
// A poll identifies the controller (and reconciles two bit pairs of its setup after older
// firmware), reads its state blocks, keeps its name and clock in step with the configuration
// and the server, passes the heat-pump group's value, the floor pre-humidification group's
// valve request and the site ZT652's outside air to it, rebuilds the gas state the gas group
// reads, checks the bus address against the site's other controllers and publishes the
// current-data record (server/records/zt622_record.*) and 32 variables. Controllers that are not
// supported (no level, or a level above 34) are polled for their identity only.
//
// The groups' queries (bus address, gas state and time, heat pump, floor pre-humidification)
// are answered under the device lock. Clients run the commands of the class's table (clock,
// log clear, function 112).
//
// Locks: the device lock guards the private record (stored current data, gas state, the
// groups' values); a poll works on copies and stores them at its end. Driver requests run
// through the comm path's access queue, never under the device lock.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt622_device_query(vqxs_device_t *device, int32_t code, void *arg);

namespace vqxs {
class device;
}

// What the site's loops (floor pre-humidification, heat pump, watering pump) read of a ZT622
// device: its status and, from its current data, the controller's protocol level, second status
// flags, floor share set point, heat-pump flags, demand (the air-flow output), target address
// and held value, and the watering and pump outputs. Copied under the device lock; false for a
// device whose current data is no ZT622 record.
typedef struct zt622_loop_view_t {
    uint32_t status;
    uint32_t level;
    uint32_t second_flags;
    uint8_t floor_share;
    uint8_t heat_pump_flags;
    uint8_t heat_pump_demand;
    uint8_t heat_pump_target;
    uint8_t heat_pump_held;
    uint8_t watering_output;
    uint8_t pump_output;
} zt622_loop_view_t;
bool vqxs_zt622_loop_view(vqxs::device *device, zt622_loop_view_t *out);
#define ZT622_FLOOR_HUM_BIT 0x200u // second status flags: the controller takes part

struct vqxdb_t;

// The one-time migration of a controller's old series names in the measurement database: every
// table whose name is `prefix` (site name, "/", device name, "/") followed by an old name (its
// short or long form, in UTF-8 or in the Windows-1250 bytes of databases carried over from
// older installations) is renamed to the prefix and the new name. A table whose new name is
// taken already keeps its name. 0, or the first rename's error.
int vqxs_zt622_rename_vars(vqxdb_t *db, const char *prefix);
