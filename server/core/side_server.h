// What the servers beside the engine (the Modbus/TCP slave, the remote-log receiver) share when
// they start: the wait for their listening thread.
#pragma once

#include <atomic>

struct comm_device_t;

// Waits in 1 ms rounds, at most rounds of them, until the server thread listens on its channel
// (true) or has ended (false; also when the rounds run out).
bool vqxs_side_server_wait_ready(comm_device_t *channel, const std::atomic<bool> &ended, int rounds);
