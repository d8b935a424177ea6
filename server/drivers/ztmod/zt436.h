// The ZT436 module driver: four inputs, a protected configuration and a set of log counters,
// spoken to over Modbus (in UDP datagrams on its network port, RTU otherwise) in one of its
// two command sets: protocol 1, where each user function carries its data alone, and
// protocols 2 and 3, where each request begins with a command byte and the protocol number.
// The identification (object 0x80) tells which.
//
// Sub-channel "K480-n" (1..4): the K480 frame of the reading the last status read brought.
// The configuration's access text is never written to a log.
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/firmware.h"
#include "ztmod/module_channels.h"
#include "ztmod/zt436_codec.h"

#define ZT436_REQ_IDENTIFY 1 // - / zt436_ident_t* or NULL
#define ZT436_REQ_FIRMWARE 2 // ztmod_firmware_t* / -
#define ZT436_REQ_STATUS 3   // - / zt436_status_t* or NULL
#define ZT436_REQ_READ_CONFIG 5 // char[16] access text / zt436_config_t*
#define ZT436_REQ_WRITE_CONFIG                                                                     \
    6                           // zt436_config_t* / uint8_t* (1 accepted, 0 access refused) or NULL
#define ZT436_REQ_CLOCK 7       // uint32_t[2] {clock, second value} / -

#define ZT436_E_OTHER_MODEL 0x20000007
#define ZT436_E_NO_PROTOCOL 0x20000002 // the module names no command set the driver knows
#define ZT436_E_ACCESS 5               // the module refused the access text

// The requests as kinds (common/driver_request.h): a code without a row is 50, records of other
// sizes 87, before anything is sent. The identity, status and the write's answer may be left out.
using zt436_identify_request =
    dev_request<ZT436_REQ_IDENTIFY, dev_none, dev_optional<zt436_ident_t>>;
using zt436_firmware_request = dev_request<ZT436_REQ_FIRMWARE, ztmod_firmware_t>;
using zt436_status_request = dev_request<ZT436_REQ_STATUS, dev_none, dev_optional<zt436_status_t>>;
using zt436_read_config_request = dev_request<ZT436_REQ_READ_CONFIG, char[16], zt436_config_t>;
using zt436_write_config_request =
    dev_request<ZT436_REQ_WRITE_CONFIG, zt436_config_t, dev_optional<uint8_t>>;
using zt436_clock_request = dev_request<ZT436_REQ_CLOCK, uint32_t[2]>;

struct zt436_ctx_t : ztmod_module_t {
    void *modbus = nullptr;
    uint8_t protocol = 0;
    zt432_input_t inputs[ZT436_INPUTS]{}; // under the mutex, with readings_valid
};

extern const dev_driver_t dev_zt436_driver;
