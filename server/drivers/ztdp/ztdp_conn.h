// The ztdp connection: one device spoken to in ztdp packets over a channel.
//
// A connection (ztdp_t) hooks itself into its channel's open and close (open hook, post-open
// callback, close hook), runs one receive thread per opening of the channel that reads packets
// and sorts them into answers, protocol log lines, presence announcements and sub-channel data,
// and offers a request-answer exchange with attempts and time-outs. Transports, chosen by the
// path's prefix: "inet:" UDP datagrams (and "inet:udps/<port>" as a UDP server), "usb:" bulk
// transfers, "proxy:" the relay proxy, and a framed serial line for "serial:" and every other
// path.
//
// Ownership: the driver context owns the connection (ztdp_create/ztdp_destroy); the channel
// belongs to the driver's owner and must outlive the connection's use of it (ztdp_close). The
// connection owns its queues, buffers, sub-channel buffers, receive thread and log file.
//
// Threads and locks: the driver's caller queries (one query at a time per connection: the
// access queue of the channel serialises the callers); the receive thread fills the answer
// queue, the sub-channel buffers and the log file; the relay proxy's thread calls the proxy
// filter and the status setter. The send lock is held for each packet sent and nothing is taken
// under it. Each sub-channel buffer has its own mutex, taken alone. The present flag, the
// status and the close signals are single values written by one thread and read by another.
//
// Answers are matched to their request by packet type and, when the answer carries the
// sequence option, by its sequence number: an answer of another type or sequence (a late
// answer to an earlier attempt, a stray packet) never completes a request.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "common/comm/comm.h"
#include "common/comm/socket.h"
#include "common/comm/udps.h"
#include "common/fifo.h"
#include "common/sys/sync.h"
#include "ztdp/ztdp_packet.h"

// Transports.
#define ZTDP_TRANSPORT_UDP 1
#define ZTDP_TRANSPORT_USB 2
#define ZTDP_TRANSPORT_SERIAL 3
#define ZTDP_TRANSPORT_PROXY 4

#define ZTDP_DEFAULT_PORT 19522
#define ZTDP_RX_BUFFER_SIZE 1216
#define ZTDP_SUBCHANNEL_SIZE 1024
#define ZTDP_PATH_SIZE 260
#define ZTDP_NAME_SIZE 80
#define ZTDP_PROXY_QUEUE_ITEMS 10

// Serial frame: 0x01, 0x64, big-endian packet length, packet, CRC-16/MODBUS low byte first.
#define ZTDP_FRAME_START 0x01
#define ZTDP_FRAME_MARK 0x64
#define ZTDP_FRAME_HEADER 4
#define ZTDP_FRAME_CRC 2

// Flags of ztdp_query: keep the present flag after a final time-out.
#define ZTDP_QUERY_KEEP_PRESENT 0x1u

// Codes of this module (Windows numbers and the library family).
#define ZTDP_E_ACCESS_DENIED 5
#define ZTDP_E_NO_MEMORY 8
#define ZTDP_E_DATA 13
#define ZTDP_E_BAD_ARGUMENT 87
#define ZTDP_E_TIMEOUT 1460
#define ZTDP_E_CLOSING 0x20000000
#define ZTDP_E_PROTOCOL 0x20000002
#define ZTDP_E_NEGATIVE 0x20000008

// USB identification of a "usb:" path.
typedef struct ztdp_usb_id_t {
    uint16_t vendor;
    uint16_t product;
    const char *manufacturer;
    const char *product_text;
    uint8_t transport[4]; // the four transport numbers of the libusb path
} ztdp_usb_id_t;

// Relay proxy record of a "proxy:" path: two numbers and two texts, as the relay's path takes
// them.
typedef struct ztdp_proxy_record_t {
    uint32_t number1;
    uint32_t number2;
    char text1[32];
    const char *text2; // NULL: empty
} ztdp_proxy_record_t;

// What the driver hands ztdp_open.
typedef struct ztdp_open_param_t {
    comm_device_t *channel;
    const char *path;
    const ztdp_usb_id_t *usb;          // "usb:" paths only, else NULL
    const char *type;                  // the device type the driver expects (e.g. its model)
    uint32_t serial;                   // serial number (relay proxy)
    const char *key;                   // access key or NULL
    uint32_t timeout_ms;               // 0: the transport's default
    uint32_t attempts;                 // 0: the transport's default
    uint8_t address;                   // kept for the caller
    uint8_t log_switch;                // kept for the caller
    char log_directory[ZTDP_PATH_SIZE];
    uint32_t level_lowest;             // feature levels the driver supports
    uint32_t level_highest;
    const char *user;                  // authentication, or NULL
    const char *password;
    const ztdp_proxy_record_t *proxy;  // "proxy:" paths only, else NULL
} ztdp_open_param_t;

// The information of ztdp_get_info: the answer's item list and its length.
typedef struct ztdp_info_t {
    uint8_t items[ZTDP_PACKET_MAX];
    uint32_t length;
} ztdp_info_t;

// Status setter of the relay proxy: stores the tunnel's state (0 while it is fine).
typedef void (*ztdp_status_func_t)(void *user, int code);

// Record of control 301 on a "proxy:" channel: the packet filter (called with no sender
// record, and with no packet when the tunnel closes), 0, the status setter, and their user.
typedef struct ztdp_proxy_receiver_t {
    comm_udps_receive_func_t filter;
    void *reserved;
    ztdp_status_func_t status;
    void *user;
} ztdp_proxy_receiver_t;

// One sub-channel of the device (e.g. a serial port of a module): a ring of 1024 bytes.
typedef struct ztdp_subchannel_t {
    sys_mutex_t lock;
    sys_semaphore_t data; // posted when bytes arrive into an empty buffer
    uint32_t write_index;
    uint32_t read_index;
    uint32_t count;
    uint8_t ring[ZTDP_SUBCHANNEL_SIZE];
} ztdp_subchannel_t;

typedef struct ztdp_t {
    comm_device_t *channel; // not owned
    std::atomic<int> status;
    char channel_path[ZTDP_PATH_SIZE]; // the path opened for "usb:" and "proxy:" paths
    const char *type;
    uint32_t type_length;
    uint32_t serial;
    const char *key; // never NULL
    uint8_t server_mode;
    std::atomic<uint8_t> present;
    uint32_t server_port;
    sys_thread_t rx_thread;
    std::atomic<uint8_t> rx_running;
    sys_mutex_t send_lock;
    uint8_t rx_buffer[ZTDP_RX_BUFFER_SIZE];
    uint8_t proxy_buffer[ZTDP_PACKET_MAX];
    uint32_t proxy_pending;  // bytes of the current proxy packet not handed out yet
    uint32_t proxy_length;   // bytes of the current proxy packet
    uint32_t proxy_consumed; // bytes handed out
    uint8_t request[ZTDP_PACKET_MAX];
    uint8_t answer[ZTDP_PACKET_MAX];
    uint8_t address;
    uint8_t log_switch;
    uint32_t attempts;
    uint32_t timeout_ms;
    uint32_t error_pause_ms;
    int transport;
    object_fifo_t answer_queue; // answers and negative answers (4 items), then the close signal
    object_fifo_t proxy_queue;  // 10 items
    char log_directory[ZTDP_PATH_SIZE];
    FILE *log_file;
    sys_mutex_t log_lock; // the log file: opened by the caller, written by the receive thread
    uint32_t level_lowest;
    uint32_t level_highest;
    uint32_t feature_level;
    uint32_t counter; // request counter, sent as option 13
    char device_type[ZTDP_NAME_SIZE];
    char device_name[ZTDP_NAME_SIZE];
    uint8_t auth;
    uint8_t auth_digest[16];
    uint32_t subchannel_count;
    ztdp_subchannel_t *subchannels;
} ztdp_t;

// 0, 8 without memory, or the code of a failed lock, queue or semaphore (nothing is left).
int ztdp_create(ztdp_t **out, uint32_t subchannel_count);
// The connection must be closed first. NULL does nothing.
void ztdp_destroy(ztdp_t *connection);
// Stores the parameters and the transport's defaults and installs the hooks on the channel; the
// channel is opened later by its owner. 87 without a channel or path.
int ztdp_open(ztdp_t *connection, const ztdp_open_param_t *param);
// Ends the driver's use: stops the receive thread (when it runs) and closes the log file.
int ztdp_close(ztdp_t *connection);

// One request-answer exchange. attempts and timeout_ms 0 take the connection's; the answer
// payload points into the connection's answer buffer until the next query.
int ztdp_query(ztdp_t *connection, uint8_t type, const void *payload, uint32_t length,
               const uint8_t **answer, uint32_t *answer_length, uint32_t attempts,
               uint32_t timeout_ms, uint32_t flags);
// ztdp_query, then the answer payload copied; 87 when the caller's buffer is smaller.
int ztdp_query_copy(ztdp_t *connection, uint8_t type, const void *payload, uint32_t length,
                    void *answer, uint32_t *answer_length, uint32_t attempts, uint32_t timeout_ms,
                    uint32_t flags);
// The information exchange: device type, name and feature level; opens the protocol log.
int ztdp_get_info(ztdp_t *connection, ztdp_info_t *out);
// A type-2 request with an entry {index 1 or 2, state, 0} for each state that is 0 or 1; on
// success both given states are copied to out (may be NULL).
int ztdp_set_switches(ztdp_t *connection, uint32_t state1, uint32_t state2, uint32_t out[2]);

// Sub-channels. Write sends a type-17 request once, without waiting for an answer.
int ztdp_subchannel_write(ztdp_t *connection, uint32_t index, const void *data, uint32_t length,
                          uint32_t timeout_ms);
// 0 when all requested bytes arrived, 1460 with the count read so far otherwise.
int ztdp_subchannel_read(ztdp_t *connection, uint32_t index, void *buffer, uint32_t *length,
                         uint32_t timeout_ms);
int ztdp_subchannel_reset(ztdp_t *connection, uint32_t index);

// The pieces the receive thread and the relay proxy use, open for tests and for the drivers
// that work on these layers directly.
// One packet from the channel into rx_buffer; *length its size.
int ztdp_read_packet(ztdp_t *connection, uint32_t *length);
// Sorts one received packet (answers, log lines, presence, sub-channel data).
void ztdp_process_packet(ztdp_t *connection, const uint8_t *packet, uint32_t length);
// Sends one packet over the connection's transport, under the send lock.
int ztdp_send(ztdp_t *connection, const uint8_t *packet, uint32_t length, uint32_t timeout_ms);
// The relay proxy's packet filter: takes this device's packets into the proxy queue (a call
// with no packet queues the close signal).
bool ztdp_proxy_filter(void *user, const sock_addr_t *from, const void *packet, uint32_t length,
                       object_fifo_t **out);
// The serial frame's CRC bytes in their wire order (low byte of the CRC first).
void ztdp_frame_crc(const uint8_t *header, const uint8_t *packet, uint32_t length,
                    uint8_t crc[ZTDP_FRAME_CRC]);
