#include "core/side_server.h"

#include <chrono>
#include <thread>

#include "common/comm/comm.h"

bool vqxs_side_server_wait_ready(comm_device_t *channel, const std::atomic<bool> &ended,
                                 int rounds) {
    for (int i = 0; i < rounds; ++i) {
        if (comm_device_server_is_ready(channel) != 0) return !ended;
        if (ended) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
