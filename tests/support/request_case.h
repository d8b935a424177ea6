// A driver request spelt out in a test's table of cases: a name for the failure message, the
// code and each record with the size the request claims for it (a size the driver's table must
// refuse, a record left out). No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// The case's request run on a driver's context: the driver's result.
inline int run_case(const dev_driver_t &driver, void *context, const request_case &c) {
    dev_driver_request_t r = c.request();
    return driver.call(context, &r);
}

// A request whose records' sizes are those of the types its pointers point to (none for a null
// pointer): for a test that hands records to a driver with a request table by their code.
template <class T> uint32_t record_size(T *record) {
    return record != nullptr ? uint32_t(sizeof(T)) : 0;
}
inline uint32_t record_size(std::nullptr_t) {
    return 0;
}
template <class A, class B> dev_driver_request_t sized_request(uint32_t code, A param1, B param2) {
    dev_driver_request_t r{};
    r.code = code;
    r.param1 = const_cast<void *>(static_cast<const void *>(param1));
    r.param2 = const_cast<void *>(static_cast<const void *>(param2));
    r.size1 = record_size(param1);
    r.size2 = record_size(param2);
    return r;
}

} // namespace vqx_test
