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

struct vqxdb_t;

// The one-time migration of a controller's old series names in the measurement database: every
// table whose name is `prefix` (site name, "/", device name, "/") followed by an old name (its
// short or long form, in UTF-8 or in the Windows-1250 bytes of databases carried over from
// older installations) is renamed to the prefix and the new name. A table whose new name is
// taken already keeps its name. 0, or the first rename's error.
int vqxs_zt622_rename_vars(vqxdb_t *db, const char *prefix);
