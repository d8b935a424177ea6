// ODE2 frequency inverter (a fan or pump drive) on Modbus RTU: the speed set point (register 1,
// 1..600) and the control word (register 0: 1 run, 0 stop, 4 reset), with the speed written
// again while the drive runs so that the drive's own watchdog never stops it. The context embeds
// the Modbus context (made in init, ended in fini); times are seconds of the monotonic clock.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define ODE2_SET_SPEED 1
#define ODE2_SET_MODE 2
#define ODE2_REPORT 3

#define ODE2_MODE_NONE 0
#define ODE2_MODE_RUN 1
#define ODE2_MODE_STOP 2
#define ODE2_MODE_RESET 3

#define ODE2_SPEED_MIN 1
#define ODE2_SPEED_MAX 600
#define ODE2_KEEP_ALIVE_S 1500

typedef struct ode2_speed_t {
    uint16_t speed;
    uint8_t mode; // 0: leave the mode
} ode2_speed_t;

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the drive is asked. The report's keep-alive flag may be left out (as 0).
using ode2_set_speed_request = dev_request<ODE2_SET_SPEED, ode2_speed_t>;
using ode2_set_mode_request = dev_request<ODE2_SET_MODE, uint8_t>;
using ode2_report_request = dev_request<ODE2_REPORT, dev_optional<uint8_t>, ode2_speed_t>;

struct comm_device_t;

typedef struct ode2_ctx_t {
    comm_device_t *channel;
    void *modbus;
    uint64_t written; // monotonic s of the last successful speed write
    uint16_t speed;
    uint8_t mode;
} ode2_ctx_t;

extern const dev_driver_t dev_ode2_driver;
