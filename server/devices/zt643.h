// The ZT643 and ZT674 panel recorders on the letter-command protocol: one class parameterised
// by model, as their drivers share one context (letter/zt643.h, letter/zt674.h). Each poll
// reads the panel's identification and status flags, its probe (when one is fitted), the
// temperature, humidity, dew point and water vapour (the ZT674 also its regulation state) and
// its clock into the current-data record (records/zt643_record.h), and publishes "T"
// (hundredths of a degree), "RH" and "DP" (logged at the device's log period when a server-side
// log runs). With automatic clock synchronisation (the device's setting, else the site's) the
// panel clock is set when it is more than "clock_sync_diff" seconds (30) off. With automatic
// reading (the device's setting, else the site's) the logging memory is read four pages a
// poll; once the sweep reaches the memory's end the records after the last stored one go into
// the data cache ("T", "RH" of the device), the progress and position shown in the record
// meanwhile. A sweep starts again a minute after the last one ended.
//
// Device functions (number, rights): 5 memory read (read; the ZT674's direct byte: 1 the
// memory's records as the image of a database file, empty when the memory holds none, 0 into
// the data cache with no answer; the ZT643's request has no direct byte: with the automatic
// reading on it reads into the data cache, else it answers the image), 6 clock set, 7 / 8
// logging interval (minutes, 0 off; a value the panel cannot hold is refused), 9 erase, 10
// panel initialisation; the ZT674's 11 / 12 control thresholds (mode 0-2, temperatures strictly
// between -40 and 85 degrees, humidities strictly between 0 and 100 %, hystereses 0 to 85,
// the stabilised temperature -40 to 85). Every request is checked before anything is sent.
//
// Locks: the device lock guards the private record; the memory-read lock serialises the
// automatic and the manual reads; driver requests run without the device lock.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt643_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt674_device_query(vqxs_device_t *device, int32_t code, void *arg);
