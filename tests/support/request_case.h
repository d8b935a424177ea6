// A driver request spelt out in a test's table of cases: a name for the failure message, the
// code and each record with the size the request claims for it (a size the driver's table must
// refuse, a record left out). No state.
#pragma once

#include <cstdint>

#include "common/driver_object.h"

namespace vqx_test {

struct request_case {
    const char *what;
    uint32_t code;
    void *param1;
    uint32_t size1;
    void *param2;
    uint32_t size2;

    dev_driver_request_t request() const {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = param1;
        r.size1 = size1;
        r.param2 = param2;
        r.size2 = size2;
        return r;
    }
};

} // namespace vqx_test
