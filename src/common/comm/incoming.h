// The "incoming:" transport: a TCP listener whose connected devices a driver talks to.
//
// Path: "incoming:" host "/" port (or host ":" port); an empty host listens on every local
// address. Open starts a server thread that runs an "inet:tcp/" server channel; every accepted
// connection gets its own client thread (the accept loop of the channel layer), which lists a
// client record and keeps it until the client is stopped (refused by the new-client callback,
// connection broken, idle too long, flushed too often, or the server stopping). Read, write,
// flush and control 301 act on the current client: the first listed client not stopped. With
// none, they return 1460 at once with length 0.
//
// Ownership: the context owns the server channel, its thread and the client records; each
// client's channel belongs to its client thread. A client record handed to the new-client
// callback stays valid until that callback returns; later use must go through the channel.
//
// Locks: the client list has its own mutex, held for a few instructions, never while a channel
// operation runs. The driver's thread marks the current client busy around each operation on its
// channel; the client thread waits for the busy count to fall before it frees the record.
//
// Control codes (length, record):
//   301  65  {char text[64], uint8 flag}: identify the current client; its peer address
//            "host:port" is copied into text ("?" when unknown), flag set to 1, and it becomes
//            the client's description. No current client: flag 0 and 1460.
//   302  4   int32: idle limit in seconds of clients that arrive later (default 60). A client
//            not read for longer than the limit is dropped when other clients are listed, and
//            after twice the limit in any case.
//   303  sizeof(comm_incoming_callback_t): new-client callback, called on the client's thread
//            with (user, client record) when user is not NULL; it may fill the description or
//            set the stopped flag to refuse the client.
//   304  sizeof(comm_server_limits_t): limits of the server; a field of 0 keeps its value. At
//            most max_clients clients are served: a new connection that finds that many listed
//            and not stopped (or still in the new-client callback) is closed at once and logged
//            as a warning with the peer's address (default 201: with 200 listed one more is
//            taken, with 201 the next is refused). A stopped client no longer counts, even
//            before its thread has unlisted it. This transport buffers no data of its own
//            (bytes wait in the connection's socket), so max_client_bytes is not used here.
//   other lengths of these codes give 0x20000002; other codes 0.
// Settings given by 302, 303 and the client list are reset by close; the limits stay until
// destroy.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/comm/comm.h"

#define COMM_CTL_SERVER_LIMITS 304

#define COMM_INCOMING_DEFAULT_IDLE_LIMIT 60
#define COMM_INCOMING_DEFAULT_MAX_CLIENTS 201
#define COMM_SERVER_DEFAULT_MAX_CLIENT_BYTES (1024u * 1024u)

// One connected device, as the new-client callback sees it.
typedef struct comm_incoming_client_t {
    comm_device_t *channel;       // the accepted connection
    uint32_t last_read;           // monotonic seconds of the last successful read
    uint32_t last_flush;          // monotonic seconds of the last flush, 0 for none
    uint16_t flush_count;         // flushes of the current series
    std::atomic<uint8_t> stopped; // set to refuse or drop the client
    uint16_t busy;                // operations in progress on the channel
    char description[64];         // empty until identified (or filled by the callback)
    uint8_t identified;
    int32_t idle_limit; // seconds, copied from the context when the client arrived
} comm_incoming_client_t;

typedef void (*comm_incoming_client_func_t)(void *user, comm_incoming_client_t *client);

// Record of control 303.
typedef struct comm_incoming_callback_t {
    comm_incoming_client_func_t func;
    void *user;
} comm_incoming_callback_t;

// Record of control 304 (also answered by "udps:").
typedef struct comm_server_limits_t {
    uint32_t max_clients;      // "incoming:": most clients listed at once
    uint32_t max_client_bytes; // "udps:": bytes a receiver's extendable queue may hold
} comm_server_limits_t;

// Record of control 301.
#define COMM_INCOMING_IDENTIFY_SIZE 65

extern const comm_transport_t comm_transport_incoming;
