// The ZT426 module's packet receiver. The module speaks the acknowledged packet of the ZT620
// bus (zt620/zt620_comm.h: the packet record, control byte, data sum and writes are that
// module's), but its answers are taken one byte at a time through a state machine that hunts
// for the start byte across line noise and reads a packet with a bad header to its end before
// refusing it, so that the next packet starts clean.
//
// Limits: more than 255 bytes before a start byte, or more than 65535 bytes in one receive,
// end it with 13. Used under the module's channel lock only.
#pragma once

#include <cstdint>

#include "zt620/zt620_comm.h"

constexpr uint32_t ZT426_NOISE_MAX = 255;
constexpr uint32_t ZT426_RECEIVE_MAX = 65535;

// Receives one packet into the record (cleared first), each byte within timeout_ms. 0; 13 for a
// bad header (after its data) or a limit; 8 when its data cannot be held; else the read's
// error, unless an error was already noted for the packet, which is returned instead. The
// caller frees the record after 0.
int zt426_comm_rx(zt620_comm_t *c, zt620_packet_t *p, uint32_t timeout_ms);
