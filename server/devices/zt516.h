// The ZT516 radio logger system's device class (type keyword "ZT516", type 10; zt516.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/device.h"
#include "radio/zt516.h"
#include "records/radio_logger_records.h"

int zt516_device_query(vqxs_device_t *device, int32_t code, void *arg);

// A logger's 452-byte list entry from its status and READ_ALL answers (state 1, record valid),
// the link quality in tenths of % (0xFFFF none). The derived values (dew point, mixing ratio,
// enthalpy) of an entry this function made of the same temperature and humidity are kept, not
// computed again. Pure.
void zt516_device_fill_logger(uint16_t address, const zt516_status_t &status,
                              const radio_read_all_t &values, uint16_t link_quality,
                              vqxc_zt516_logger_t *out);

// The logger addresses of a radio system's device: the values of its keys beginning with
// "address" (decimal or 0x hex, 1..65535), each once, at most `most`; others are logged and
// left out.
std::vector<uint16_t> radio_device_addresses(vqxs_device_t *device, vqxs_device_config_t *config,
                                             size_t most);
