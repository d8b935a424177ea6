// The request the K480 tests hand the driver: a code and, for a read, the reading record with
// its size (none for the two commands).
#pragma once

#include <cstdint>

#include "k480/k480_driver.h"

inline int k480_test_call(void *ctx, uint32_t code, k480_data_t *out) {
    dev_driver_request_t request{};
    request.code = code;
    request.param2 = out;
    request.size2 = out != nullptr ? sizeof *out : 0;
    return dev_k480_driver.call(ctx, &request);
}
