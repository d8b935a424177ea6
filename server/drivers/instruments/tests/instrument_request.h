// The requests the family's tests hand a driver: the code and the records with their sizes
// (the drivers check them against their request tables): a record's size is its type's, a
// text's is its length with its end, none is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/driver_object.h"

namespace instrument_test {

inline uint32_t record_size(std::nullptr_t) { return 0; }
inline uint32_t record_size(const char *text) {
    return text != nullptr ? uint32_t(std::strlen(text) + 1) : 0;
}
template <class T> uint32_t record_size(const T *record) {
    return record != nullptr ? uint32_t(sizeof(T)) : 0;
}

inline void *record_of(std::nullptr_t) { return nullptr; }
template <class T> void *record_of(const T *record) { return const_cast<T *>(record); }

template <class P1, class P2> dev_driver_request_t request(uint32_t code, P1 param1, P2 param2) {
    dev_driver_request_t r{};
    r.code = code;
    r.param1 = record_of(param1);
    r.param2 = record_of(param2);
    r.size1 = record_size(param1);
    r.size2 = record_size(param2);
    return r;
}

} // namespace instrument_test
