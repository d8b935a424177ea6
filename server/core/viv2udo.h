// The "gprs_viv2udo:" transport: the server side of VIV2UDO gateways.
//
// A channel "gprs_viv2udo:tcp//5000" listens as "inet:tcp//5000". Gateway drivers register
// their modem records with control 4 and remove them with control 5 (by identity); control 6
// asks a modem's gateway to connect again. Every accepted connection runs the handshake
// (viv2udo/viv2udo_modem.h) on its own thread: a gateway names its identity, answers the
// challenge with the modem's password, may fetch the serial settings and send its intro, and
// with the start function its connection becomes the modem's data connection, which the driver
// then reads and writes directly. Read, write and flush on the channel itself answer 87.
// Connections are taken under the caps of the client access points' network connections
// (common/comm/server_common.h: at a time, per peer address, and never the descriptors kept
// for local clients); a handshake frame that does not come within 10 s, the first one too,
// ends the connection. The lines about a connection are limited per peer address.
//
// Ownership: the channel context owns the listening channel, its thread and the table of
// entries; the modem records stay the drivers'. A data connection belongs to its handler
// thread, which keeps it until removal, restart, the server's stop or its failure.
//
// Locks: the table mutex guards the table and the entry flags; a modem record's own mutex
// guards its data connection and authenticated flag and is taken inside the table mutex,
// never around it.
#pragma once

#include "common/comm/comm.h"

#define VQXS_VIV2UDO_PREFIX "gprs_viv2udo:"

extern const comm_transport_t vqxs_transport_viv2udo;

// Registers the row with the channel layer (the engine's open). 0 or the layer's error.
int vqxs_viv2udo_register(void);
