// The ZT645, ZT647 and ZT643v3 panel recorders: one class parameterised by model, as their drivers
// are (ahex/panel.h). Each poll identifies the panel, reads the status and values of its measuring
// interfaces, its pressure and its clock into the current-data record (records/panel_records.h)
// and publishes "T1", "T2", "RH", "DP" and "P" (logged at the device's log period when a
// server-side log runs). With automatic clock synchronisation (the device's setting, else the
// site's) the panel clock is set when it is more than "clock_sync_diff" seconds (30) off. With
// automatic reading (the device's setting, else the site's) the logging memory is read a few
// pages a poll; once the sweep reaches the last page the records after the last stored one go
// into the data cache ("T1", "T2", "RH", "P" of the device), the progress shown in the record
// meanwhile. A sweep starts again a minute after the last one ended.
//
// Device functions (number, rights): 8 memory read (mode 1, direct byte: 1 the memory's records
// as the image of a database file, empty when the memory holds none; 0 the records after the
// last stored one into the data cache, no answer), 9 clock set, 10 / 11 logging settings
// read / write, 14 erase, 15 / 16 panel display, 17 / 18 default pressure read / write, 21 / 22
// modem alarm thresholds, 23 / 24 exceedance signalling; the
// history shown on the panel (ZT645 33 / 34, ZT647 37 / 38); the ZT645's 25 modem PIN and
// 26 PAP texts (write only, never echoed nor logged), 29 / 30 power-off time, 31 / 32
// external-device option (0-2); the ZT647's 25 / 26 battery byte, 27 / 28 power-failure
// signalling, 29 PIN, 30 PAP, 33 / 34
// power-off time and 35 its option byte (0: modem on). Requests outside the panel's ranges (a
// PIN above 9999, a PAP text not ending inside its field) are refused with 87 before anything
// is sent.
//
// Locks: the device lock guards the private record; the memory-read mutex serialises the
// automatic and the manual reads; driver requests run without the device lock.
#pragma once

#include <cstdint>

#include "devices/device.h"

int zt645_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt647_device_query(vqxs_device_t *device, int32_t code, void *arg);
// The ZT643v3 on the same class: one measuring interface, no pressure; its memory's records
// of T1 and RH; functions 5 memory read, 6 clock, 7 / 8 logging settings (raw order memory
// size, interval, flags), 11 erase.
int zt643v3_device_query(vqxs_device_t *device, int32_t code, void *arg);
