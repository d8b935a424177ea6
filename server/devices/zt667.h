// The ZT667 temperature and humidity transmitter's device class (type keyword "ZT667") and the
// ZT827 carbon-dioxide transmitter's ("ZT827"), on the Modbus-module skeleton
// (devices/ztmod_class.h).
//
// Configuration ("device" section): modbus_address (1). Each poll reads the identity (cached
// by the driver, read again after any failure) and the status (driver request 2) into the
// model's current-data record (records/zt667_record.h, version 1; the bus address is the
// configured unit). A module that speaks a newer protocol answers its identity alone: the
// record then carries it with no reading, and nothing is published.
//
// ZT667: "T" (tenths, or hundredths on a module that says so; invalid on a temperature or
// sensor error) and, on a humidity model, "RH", "DP" (dew point), "MR" (mixing ratio, g/kg)
// and "H" (enthalpy, kJ/kg) as the transmitter computed them; no device functions of its own.
// ZT827: "CO2" (%, four, three or two decimals for the measuring range 1, 10 or another;
// invalid on a CO2 error) and the relay states "K1", "K2". Its device functions: 3 reads and 4
// writes flash block 1 (seven words: relay thresholds, hysteresis, output values; configure
// right), 5 calibrates with the present CO2 value in the scale (configure right).
// All values are logged by the server-side log.
#pragma once

#include <cstdint>

#include "devices/device.h"

// The class query functions (registry rows "ZT667", "ZT827").
int zt667_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt827_device_query(vqxs_device_t *device, int32_t code, void *arg);
