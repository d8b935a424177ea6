// The GPRS server: listening channels on which loggers send frames on their own initiative,
// as UDP datagrams or short TCP connections. A device model registers a descriptor (channel
// path, device type, serial number, callback); the first registration for a path opens a
// server on it; every frame that arrives there is matched by its serial number to a registered
// descriptor and handed to that descriptor's callback, which may answer with vqxs_gprs_write.
//
// A TCP server takes connections under the caps of the client access points' network
// connections (common/comm/server_common.h: at a time, per peer address, and never the
// descriptors kept for local clients); a connection that sends nothing within the access
// points' time-out (20 s; 10 s with the one-exchange flag), first or next, is closed. Every
// line a sender causes (the wait that follows its frame, the frame's dump, what is wrong with
// it, read errors) passes a limit per peer address (30 a minute: the connection's peer, or the
// datagram's sender); on a UDP server the lines of all senders together pass a second limit
// (VQXS_GPRS_DATAGRAM_LOG_LINES a minute), since a datagram's sender address can be forged.
// The counts of the lines held back are logged as the limits write them (common/peer_log.h).
//
// Frames (only these fields are read here; the rest belongs to the device model):
//   byte 0 = 2, bytes 7 and 8 = 7, bytes 9-10 the serial number (big-endian);
//   54 to 511 bytes long. A frame from a serial number no descriptor of type 64 carries is
//   logged and dropped, as is every frame that breaks these rules; lengths are checked
//   before any field is read.
//
// Ownership: the module owns the server list (one process-wide list, made empty by
// vqxs_gprs_init and emptied by vqxs_gprs_stop); each server owns its channel, its thread and
// owned copies of the descriptors registered on its path. Frame readers run on the server's
// thread (UDP) or on the channel layer's thread of each accepted connection (TCP); callbacks
// run there.
//
// Locks: the list mutex guards the server list and is held across a registration (including
// the open of a new server), never while a channel operation or a callback runs. Each server's
// descriptor mutex guards its descriptors and the last sender's address; it is taken inside
// the list mutex and released before a callback is called. Each server's dispatch mutex is
// held from the match of a frame to the return of its callback, and by an unregistration
// (taken without the list mutex, before the descriptor mutex). Each server's use lock is held
// shared by writes and exclusive by the stop before the channel is closed; writes to one
// server are serialised by its write mutex. Callbacks may call vqxs_gprs_write and
// vqxs_gprs_register.
#pragma once

#include <cstddef>
#include <cstdint>

#define VQXS_GPRS_PATH_SIZE 260
// The only device type frames are matched against: the ZT647GPRS logger's number in the
// device-type table (records/device_types.h, checked against it by the tests).
#define VQXS_GPRS_DEVICE_TYPE 64
#define VQXS_GPRS_FRAME_MIN 54
#define VQXS_GPRS_FRAME_MAX 511
// A read of this many bytes (or more) is no frame.
#define VQXS_GPRS_READ_SIZE 512
// Wait for the one frame of a connection when the server's one-exchange flag is set (ms).
#define VQXS_GPRS_ONE_EXCHANGE_TIMEOUT_MS 10000
// Lines a UDP server writes for all its senders together in a minute.
#define VQXS_GPRS_DATAGRAM_LOG_LINES 300u

// Called for every frame addressed to the device, on the thread that read it.
typedef void (*vqxs_gprs_callback_t)(void *user, uint32_t length, const uint8_t *frame);

// Registration descriptor, filled by the device model and copied by the server.
typedef struct vqxs_gprs_device_t {
    vqxs_gprs_callback_t callback;
    void *user; // the device
    uint16_t device_type;
    uint16_t serial_number;
    // Set when the device uses TCP: each accepted connection delivers one frame.
    uint8_t one_exchange;
    // Listening channel path, NUL-terminated (for example "inet:udp//4001" or
    // "inet:tcp/0.0.0.0/4001").
    char path[VQXS_GPRS_PATH_SIZE];
} vqxs_gprs_device_t;

// The server list (opaque), as the engine services hand it out.
struct vqxs_gprs_list_t;

// Makes the server list empty (the open sequence and a restart); servers left from before are
// stopped first. 0.
int vqxs_gprs_init(void);

// Adds a copy of the descriptor to the server of its path, opening that server when none
// exists; a descriptor with the same device type and serial number already there leaves
// everything as it was. 0; 0x20000002 for a descriptor without a callback or without a
// terminated non-empty path; 0x30000005 when the server cannot be opened (the system code is in the
// last-error record); 0x30000004 out of memory.
int vqxs_gprs_register(const vqxs_gprs_device_t *device);

// Removes the descriptor of that path, device type, serial number and user. The removal waits
// for a callback running on that server, and no callback of the descriptor is called once it
// returns: a device stops with it before its memory goes. The server stays open (the next
// registration on its path uses it). Never from a callback. 0; 0x20000002 for a descriptor
// without a terminated path.
int vqxs_gprs_unregister(const vqxs_gprs_device_t *device);

// Inside a callback: the address of the frame's sender (its datagram's, or its connection's
// peer). 0; 0x20000002 outside a callback or when the address is not known.
struct sock_addr_t;
int vqxs_gprs_sender(sock_addr_t *out);

// Sends bytes through the server of the descriptor's path, waiting without limit. Called from
// a callback, the answer goes to the sender of the frame being handled (its datagram's address,
// or its connection); otherwise a UDP server answers the last sender, and a TCP server, which
// has no connection outside a callback, records the failure. A failed write is recorded
// (0x30000003 with the system code, "cannot write gprs query") and still gives 0; 0x20000002
// when no server has that path (or the arguments are missing).
int vqxs_gprs_write(const vqxs_gprs_device_t *device, uint32_t length, const void *data);

// Stops and frees every server (the close sequence and a restart); the list is empty after.
void vqxs_gprs_stop(void);

// The server list while the module is in use.
vqxs_gprs_list_t *vqxs_gprs_server_list(void);
// Servers in the list, and descriptors registered on the server of a path (0 when none).
size_t vqxs_gprs_server_count(void);
size_t vqxs_gprs_device_count(const char *path);

// Checks a frame's length and markers: 0 with *serial set, or 0x30000013 with its log line.
int vqxs_gprs_frame_check(uint32_t length, const uint8_t *frame, uint16_t *serial);

// Checks a frame and hands it to the first of count descriptors of type 64 with its serial
// number: 0 when a callback was called; 0x30000013 for a malformed frame, 0x30000022 when no
// descriptor matches (each with its log line). What a server's frame reader does with the
// descriptors of its path.
int vqxs_gprs_frame_dispatch(const vqxs_gprs_device_t *devices, size_t count, uint32_t length,
                             const uint8_t *frame);

// The frame as "%02x " per byte without the last blank, as the receive log line shows it.
// Writes at most size - 1 characters and the terminator; returns buf.
char *vqxs_gprs_hex(const uint8_t *frame, uint32_t length, char *buf, size_t size);
