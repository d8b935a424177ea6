// The end of an engine test that started an engine: closing it on every way out, and waiting
// for the polls that log what its devices published.
#pragma once

#include <cstdint>

#include "core/server.h"
#include "engine_site.h"
#include "vqx_test.h"

namespace engine_test {

// The engine closed at the end of a test unless the test closed it first (closed set).
struct close_at_end {
    vqxs::main &srv;
    bool closed = false;
    ~close_at_end() {
        if (!closed) srv.close(nullptr);
    }
    void close() {
        srv.close(nullptr);
        closed = true;
    }
};

// Waits (bounded) until device id has been polled twice more than now, so that the values it
// published have been logged at least once.
inline bool two_more_polls(vqxs::main &srv, uint32_t id) {
    const uint32_t polls = site_device(srv, id)->poll_count;
    return vqx_test::wait_until([&] { return site_device(srv, id)->poll_count >= polls + 2; });
}

} // namespace engine_test
