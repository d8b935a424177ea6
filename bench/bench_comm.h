// The channel layer for the benchmarks of one program: initialised once, however many
// benchmarks ask, so that a later benchmark's set-up does not drop the transports an earlier
// one registered.
#pragma once

#include <mutex>

#include "common/comm/comm.h"

namespace bench_comm {

inline void library_once() {
    static std::once_flag once;
    std::call_once(once, [] { (void)comm_device_library_init(); });
}

} // namespace bench_comm
