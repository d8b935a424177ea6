// The "udps:" transport: a UDP socket bound to a local address whose datagrams go to receivers.
//
// Path: "udps:" host "/" port (or host ":" port); an empty host binds every local address.
// Open starts a server thread that reads datagrams from an "inet:udp/" server channel, a burst
// at a time (up to 32 datagrams in one read), and offers each, in arrival order and in pieces
// of up to 1024 bytes, to the receivers in list order; the first receiver that claims it names
// the object fifo the datagram is put into, without waiting (a full fifo drops it). The fifos'
// consumers are woken once the whole burst is queued (object_fifo_put_quiet, then
// object_fifo_announce), so that waking them never holds the reading of the burst back. A
// datagram that no receiver claims is dropped. The thread discards what reached the socket
// before it started reading; open returns once it reads, so nothing sent later is lost. Write
// sends a datagram through the same socket: to the address of a comm_param of kind 3, else to
// the sender of the datagram offered last. There is no read (the channel layer answers 0x20000000) and flush always
// gives 120.
//
// Ownership: the context owns the server channel, its thread and the receiver records; the
// fifos belong to the receivers' owners and must outlive their receiver (until close).
//
// Locks: the receiver list has its own mutex, held while a datagram is dispatched (receiver
// callbacks run under it, on the server thread) and while control 301/302 change the list.
//
// Control codes (length, record):
//   301  sizeof(comm_udps_receiver_t): add a receiver at the front of the list
//   302  sizeof(comm_udps_receiver_t): add a receiver at the end of the list
//   304  sizeof(comm_server_limits_t) (common/comm/incoming.h): a field of 0 keeps its value.
//        A datagram is dropped instead of queued when the claiming receiver's fifo is
//        extendable and already holds max_client_bytes bytes' worth of records (default 1 MiB;
//        a fifo that is not extendable is bounded by its own slots). The first drop of a run
//        is logged as a warning with the sender's address. max_clients is not used here.
//   other lengths of these codes give 0x20000002 (8 when a record cannot be allocated); other
//   codes 0.
// The receiver list is emptied by close (receivers are added again after each open); the
// limits stay until destroy.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/comm/incoming.h"
#include "common/comm/socket.h"
#include "common/fifo.h"

// Offered a datagram: returns true to take it and sets *out to the fifo it goes into (NULL
// takes it without queueing it). from is the sender's address record.
typedef bool (*comm_udps_receive_func_t)(void *user, const sock_addr_t *from, const void *data,
                                         uint32_t size, object_fifo_t **out);

// Record of controls 301 and 302.
typedef struct comm_udps_receiver_t {
    comm_udps_receive_func_t func;
    void *user;
} comm_udps_receiver_t;

// Largest datagram handed to receivers; a longer one reaches them in pieces of this size.
#define COMM_UDPS_DATAGRAM_MAX 1024

extern const comm_transport_t comm_transport_udps;
