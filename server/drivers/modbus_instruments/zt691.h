// ZT691: the maker's transmitter with a 0-10 V interface that also answers Modbus RTU. The
// driver reads its model code and three blocks of input registers in one request. The class
// parameter carries the Modbus unit in its low byte and the connection mode above it; only
// mode 1 talks Modbus. The context embeds the Modbus context (made in init, ended in fini).
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define ZT691_READ 1

typedef struct zt691_values_t {
    uint16_t a; // input register 2
    uint8_t b;  // high byte of input register 42
    uint8_t c;  // low byte of input register 42
    uint16_t d; // input register 99 x 256 + input register 98, modulo 65536
    uint16_t e; // measured value, input register 100
} zt691_values_t;

// The one request as its kind (common/driver_request.h); another code, or a record of another
// size, is 87 before the transmitter is asked.
using zt691_read_request = dev_request<ZT691_READ, dev_none, zt691_values_t>;

struct comm_device_t;

typedef struct zt691_ctx_t {
    int32_t mode;
    comm_device_t *channel;
    void *modbus;
    uint8_t unit;
} zt691_ctx_t;

extern const dev_driver_t dev_zt691_driver;
