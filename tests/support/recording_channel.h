// Recording transport for framing tests: every read and write call a channel makes, as it came.
//
// Two rows: "rec:" has the gathered write and the read of what has come (write_gather,
// read_some), "recx:" only the plain read_ex and write_ex, so that the channel layer's
// stand-ins for them are seen too. Reads are served from the bytes a test queued with
// recording_feed; when they run out a read gives what is left and 0x20000000 (the channel is
// closing), which ends a server's connection loop quietly. Writes always succeed.
//
// One process-wide record behind a mutex; recording_reset() empties it (call it between tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/comm/comm.h"

namespace vqx_test {

extern const comm_transport_t recording_transport;
extern const comm_transport_t recording_transport_plain;

// Registers both rows (after comm_device_library_init).
int recording_register();

struct recording_call {
    enum kind_t { read_exact, read_some, write_one, write_gather } kind;
    uint32_t asked = 0; // read: the most asked for; write: bytes given
    uint32_t least = 0; // read_some: the fewest asked for
    std::string bytes;  // what the call moved (the joined pieces of a gathered write)
};

void recording_reset();
// Bytes for the channels' reads, after those already queued.
void recording_feed(const std::string &bytes);
std::vector<recording_call> recording_calls();
// The calls of the reads, or of the writes, only.
std::vector<recording_call> recording_reads();
std::vector<recording_call> recording_writes();

} // namespace vqx_test
