// Communication channels: the channel object, the table of transports and the shared bus locks.
//
// A channel (comm_device_t) is an endpoint opened by a path text whose prefix ("serial:",
// "inet:", ...) selects a transport row (comm_transport_t). The record is owned by its user and
// is initialised, created, opened, closed and destroyed in place; it owns its path copy, its
// transport context and, on a server channel, the records of its accepted clients. Rows are
// constant tables owned by the transport modules; the library keeps a non-owning list of them.
//
// Locks: the exchange lock serialises whole request/answer exchanges (recursive); the state
// lock guards the open/closing flags and the client list. A client thread takes its server's
// state lock while it removes itself. Bus locks (16 slots, mutexes owned by the engine) are
// taken by drivers around exchanges on a shared line; the order is exchange lock, then bus
// lock. The transport-list mutex is written only while the engine opens, before any channel
// exists; creating a channel reads the list without it.
//
// Results: 0, 1460 time-out, 1117 aborted, 0x20000000 closing (a normal end of loops), 995
// connection broken, 1226 peer closed, 67 no transport for the path, 87 or 120 unknown control
// code, 5 already open, 8 out of memory, 0x20000002 contract broken.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/context.h"
#include "common/list.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"

// Result codes in the channel's meaning.
#define COMM_E_NO_TRANSPORT SYS_ERROR_BAD_NET_NAME       // 67
#define COMM_E_ALREADY_OPEN SYS_ERROR_ACCESS_DENIED      // 5
#define COMM_E_ABORTED SYS_ERROR_IO_DEVICE               // 1117
#define COMM_E_CLOSING SYS_E_CLOSING                     // 0x20000000
#define COMM_E_BROKEN SYS_ERROR_OPERATION_ABORTED        // 995
#define COMM_E_PEER_CLOSED SYS_ERROR_GRACEFUL_DISCONNECT // 1226
#define COMM_E_TIMEOUT SYS_ERROR_TIMEOUT                 // 1460
#define COMM_E_UNKNOWN_CODE SYS_ERROR_INVALID_PARAMETER  // 87
#define COMM_E_NOT_IMPLEMENTED SYS_ERROR_INVALID_STATE   // 120
// A relay's tunnel, or the parent device of a "device:" channel, is not ready yet.
#define COMM_E_NOT_READY 0x2000000a

// Time-out of a read or write without limit (ms; the same value as -1).
#define COMM_TIMEOUT_INFINITE 0xFFFFFFFFu

#define COMM_BUS_LOCK_COUNT 16

// Control codes: the vocabulary shared by all transports. Several numbers have a second
// meaning on another transport (listed after the first).
#define COMM_CTL_ABORT 1
#define COMM_CTL_LOCAL_ADDRESS 2  // as text; transports without it give the path
#define COMM_CTL_REMOTE_ADDRESS 3 // as text; transports without it give the path
#define COMM_CTL_MODEM_ADD 4
#define COMM_CTL_MODEM_REMOVE 5
#define COMM_CTL_MODEM_RESTART 6
#define COMM_CTL_MODEM_ANNOUNCE 7
#define COMM_CTL_HOLD_ABORT 8 // one byte: non-zero holds, zero releases
#define COMM_CTL_SERIAL_DEFAULTS 100
#define COMM_CTL_SERIAL_APPLY 101
#define COMM_CTL_SERIAL_GET 102
#define COMM_CTL_DTR_CLEAR 103
#define COMM_CTL_DTR_SET 104
#define COMM_CTL_RTS_CLEAR 105
#define COMM_CTL_RTS_SET 106
#define COMM_CTL_BLE_ADD_LISTENER 100
#define COMM_CTL_BLE_REMOVE_LISTENER 101
#define COMM_CTL_LOCAL_HOST_PORT 200 // "%s:%s"
#define COMM_CTL_USB_INFO 200
#define COMM_CTL_REMOTE_HOST_PORT 201      // "%s:%s"
#define COMM_CTL_LOCAL_ADDRESS_RECORD 202  // 136-byte address record
#define COMM_CTL_REMOTE_ADDRESS_RECORD 203 // 136-byte address record
#define COMM_CTL_KEEPALIVE 204
#define COMM_CTL_LINGER 205
#define COMM_CTL_REUSE_ADDRESS 206
#define COMM_CTL_NODELAY 207
#define COMM_CTL_GET_SOCKET 208
#define COMM_CTL_FORGET_SOCKET 209
#define COMM_CTL_SEND_COUNT 210
#define COMM_CTL_TLS_CONTEXT_NEW 211  // on the row, no channel
#define COMM_CTL_TLS_CONTEXT_FREE 212 // on the row, no channel
#define COMM_CTL_TLS_START 213
#define COMM_CTL_IDENTIFY_CLIENT 301     // "incoming:"
#define COMM_CTL_ADD_RECEIVER_FIRST 301  // "udps:", "proxy:"
#define COMM_CTL_IDLE_LIMIT 302          // "incoming:"
#define COMM_CTL_ADD_RECEIVER_LAST 302   // "udps:", "proxy:"
#define COMM_CTL_NEW_CLIENT_CALLBACK 303 // "incoming:"
#define COMM_CTL_PROXY_RECORD 303        // "proxy:" (72 bytes, no effect)

// Kinds of the parameter record of read_ex, write_ex and flush.
#define COMM_PARAM_GATEWAY 1 // passed by the gateway driver, ignored by transports
#define COMM_PARAM_ADDRESS 3 // 136-byte address record {u32 length, u32 reserved, 128 bytes}
#define COMM_PARAM_TARGET 4  // relay target of the "proxy:" transport

typedef struct comm_param {
    uint32_t kind;
    void *data;
} comm_param;

struct comm_device_t;
struct comm_wait_t;

// One piece of a gathered write: the pieces go out in order as one write.
typedef struct comm_piece_t {
    const void *data;
    uint32_t length;
} comm_piece_t;

// One datagram of a batched read: data and size (the room) are given, size then receives the
// bytes taken; address (NULL: not wanted) receives the sender's 136-byte address record.
typedef struct comm_datagram_t {
    void *data;
    uint32_t size;
    void *address;
} comm_datagram_t;

// Transport operations; every one is optional (NULL = none). ctx is the channel's context
// (NULL for size 0, and for controls called on the row itself): an object of the type the row
// names with VQX_CONTEXT(T), constructed before create and destroyed after destroy (context.h),
// or a zeroed block of context_size bytes for a row without a type. Lengths are in/out: the
// size asked, then the count transferred. Every field has a default, so rows are written with
// designated initializers naming only what they provide.
typedef struct comm_transport_t {
    const char *prefix = nullptr; // including the colon
    size_t context_size = 0;
    const vqx_context_type_t *context_type = nullptr;
    int (*create)(void *ctx, const char *remainder) = nullptr;
    int (*destroy)(void *ctx) = nullptr;
    int (*lock)(void *ctx) = nullptr;
    int (*unlock)(void *ctx) = nullptr;
    int (*open)(void *ctx, const char *remainder) = nullptr;
    int (*close)(void *ctx) = nullptr;
    int (*server_open)(void *ctx, const char *remainder, int *accepted) = nullptr;
    int (*server_close)(void *ctx) = nullptr;
    int (*client_attach)(void *client_ctx, void *server_ctx) = nullptr;
    int (*client_close)(void *ctx) = nullptr;
    int (*server_is_ready)(void *ctx) = nullptr; // non-zero once listening
    int (*read_ex)(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms,
                   comm_param *param) = nullptr;
    int (*write_ex)(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms,
                    comm_param *param) = nullptr;
    int (*flush)(void *ctx, comm_param *param) = nullptr;
    // Writes the pieces in order as one write of their joined bytes (one send on a socket, one
    // record write on TLS); *length receives the count transferred. A row without it has the
    // pieces joined into one buffer for its write_ex.
    int (*write_gather)(void *ctx, const comm_piece_t *pieces, uint32_t count, uint32_t *length,
                        uint32_t timeout_ms) = nullptr;
    // Reads at least `least` bytes and at most *length: each receive takes what has come, so
    // bytes that are there arrive in one receive. *length receives the count read. A row
    // without it has exactly `least` bytes read through its read_ex.
    int (*read_some)(void *ctx, uint32_t least, uint32_t *length, void *buf,
                     uint32_t timeout_ms) = nullptr;
    // Reads the datagrams that have come, up to count, each whole (cut to its room); waits up
    // to timeout_ms only when none is there. *got receives how many were read. A row without
    // it has one datagram read through its read_ex (with the address parameter).
    int (*read_datagrams)(void *ctx, comm_datagram_t *items, uint32_t count, uint32_t *got,
                          uint32_t timeout_ms) = nullptr;
    int (*control)(void *ctx, uint32_t code, uint32_t length, void *buf) = nullptr;
    int (*abort)(void *ctx) = nullptr;
} comm_transport_t;

// Client handler of a server channel: runs on the client's own thread.
typedef int (*comm_client_handler_t)(comm_device_t *client, void *user);
// Open and close handlers: called instead of the transport's open/close.
typedef int (*comm_handler_t)(comm_device_t *dev, const char *path, void *user);
// Open callbacks: called after a successful handled open; result ignored.
typedef void (*comm_open_callback_t)(comm_device_t *dev, const char *path, void *user);

typedef struct comm_device_t {
    char *path;            // owned copy of the path given at creation
    const char *remainder; // into path, just after the transport prefix
    sys_mutex_t exchange_lock;
    sys_mutex_t state_lock;
    void *context; // owned, the row's context size
    const comm_transport_t *transport;
    // Flags read by other threads (an abort or close wakes a blocked read, write or accept).
    std::atomic<uint8_t> created;
    std::atomic<uint8_t> server;
    std::atomic<uint8_t> open;
    std::atomic<uint8_t> shared_open;
    std::atomic<uint8_t> closing;
    std::atomic<uint8_t> aborted;
    std::atomic<uint8_t> abort_held;
    list_t clients; // server: comm_client_t records (not list-owned)
    // Server: comm_client_t records whose threads have ended their work and are exiting (not
    // list-owned); the accept loop and the close join their threads and free them, so that no
    // client thread outlives the server's close.
    list_t ended;
    comm_handler_t open_handler;
    void *open_handler_user;
    std::atomic<uint8_t> open_handler_busy;
    comm_handler_t close_handler;
    void *close_handler_user;
    std::atomic<uint8_t> close_handler_busy;
    list_t open_callbacks; // owned comm_open_callback_record_t
    // Made by the first comm_device_wait, owned; an abort or close wakes its waiters.
    std::atomic<comm_wait_t *> waiter;
} comm_device_t;

typedef struct comm_open_callback_record_t {
    comm_open_callback_t func;
    void *user;
} comm_open_callback_record_t;

// One accepted client of a server channel; made by the accept loop, moved to the server's ended
// list by its thread, joined and freed by the accept loop or the server's close.
typedef struct comm_client_t {
    comm_device_t *server;
    comm_device_t client;
    sys_thread_t thread;
    comm_client_handler_t handler;
    void *user;
} comm_client_t;

// Library state.
int comm_device_library_init(void);
void comm_device_library_cleanup(void);
int comm_device_register_transport(const comm_transport_t *row);
void comm_device_set_bus_mutex(sys_mutex_t *mutex, int index);
void comm_device_global_lock(void);
void comm_device_global_unlock(void);
// Registers the standard rows that are linked in, in their fixed order.
int comm_register_standard_transports(void);

// Channel.
void comm_device_init(comm_device_t *dev);
int comm_device_create(comm_device_t *dev, const char *path);
int comm_device_destroy(comm_device_t *dev);
int comm_device_open(comm_device_t *dev, const char *path, int shared);
int comm_device_close(comm_device_t *dev);
int comm_device_read(comm_device_t *dev, uint32_t *length, void *buf, uint32_t timeout_ms);
int comm_device_read_ex(comm_device_t *dev, uint32_t *length, void *buf, uint32_t timeout_ms,
                        comm_param *param);
int comm_device_write(comm_device_t *dev, uint32_t *length, const void *buf, uint32_t timeout_ms);
int comm_device_write_ex(comm_device_t *dev, uint32_t *length, const void *buf, uint32_t timeout_ms,
                         comm_param *param);
// A packet's pieces (a header and its data) written as one: a peer that acknowledges late
// never holds the second piece back. *length receives the count written.
int comm_device_write_gather(comm_device_t *dev, const comm_piece_t *pieces, uint32_t count,
                             uint32_t *length, uint32_t timeout_ms);
// At least `least` bytes (1 or more) and at most *length: what has come beyond the bytes needed
// is taken in the same receive (the time-out applies to each wait). Transports that cannot
// tell what has come read exactly `least` bytes. *length receives the count read.
int comm_device_read_some(comm_device_t *dev, uint32_t least, uint32_t *length, void *buf,
                          uint32_t timeout_ms);
// The datagrams that have come, up to count, in one read where the transport can (see
// read_datagrams of the row); at least one, waiting up to timeout_ms for it. *got receives
// how many were read.
int comm_device_read_datagrams(comm_device_t *dev, comm_datagram_t *items, uint32_t count,
                               uint32_t *got, uint32_t timeout_ms);
// The bytes of the pieces as one block: *one is the only piece with bytes, or *joined, made
// here, holding them all in order. *total receives their count. 0, 8 out of memory, or 87 for
// more than 4 GiB.
int comm_pieces_join(const comm_piece_t *pieces, uint32_t count,
                     std::unique_ptr<uint8_t[]> *joined, const void **one, uint32_t *total);
int comm_device_flush(comm_device_t *dev);
int comm_device_flush_ex(comm_device_t *dev, comm_param *param);
int comm_device_control(comm_device_t *dev, uint32_t code, uint32_t length, void *buf);
int comm_device_lock(comm_device_t *dev);
int comm_device_unlock(comm_device_t *dev);
int comm_device_bus_lock(comm_device_t *dev, int index);
int comm_device_bus_unlock(comm_device_t *dev, int index);
int comm_device_state_lock(comm_device_t *dev, int on);
int comm_device_abort(comm_device_t *dev);
// Waits ms (COMM_TIMEOUT_INFINITE: without limit) or until the channel is aborted or closed
// (comm_device_abort, comm_device_close, COMM_CTL_ABORT), whichever comes first: 0 when the
// time passed, else 1117 aborted or 0x20000000 closing, at once when that came before. On a
// clock other than the real one a limited wait lets its time pass through the clock at once.
int comm_device_wait(comm_device_t *dev, uint32_t ms);

// Server channels: run by one thread, shut down from another, then closed and destroyed. Each
// accepted client is served on a thread of its own; the close returns once every one of them has
// ended (joined).
int comm_device_server_run(comm_device_t *dev, const char *path, comm_client_handler_t handler,
                           void *user);
int comm_device_server_thread(void *client_record);
int comm_device_server_is_ready(comm_device_t *dev);
int comm_device_server_shutdown(comm_device_t *dev);
int comm_device_server_close(comm_device_t *dev);

int comm_device_set_open_handler(comm_device_t *dev, comm_handler_t func, void *user);
int comm_device_set_close_handler(comm_device_t *dev, comm_handler_t func, void *user);
int comm_device_add_open_callback(comm_device_t *dev, comm_open_callback_t func, void *user);

// The path as it may appear in a log: the password field of a "proxy:" path is shown as
// "***". Returns buf (always terminated).
const char *comm_path_for_log(const char *path, char *buf, size_t size);

// Standard transport rows, defined by their modules. The references are strong on purpose:
// a weak reference does not pull a module out of the static library, so its row would be
// missing from every program that does not name one of its functions.
extern const comm_transport_t comm_transport_serial;
extern const comm_transport_t comm_transport_usb;
extern const comm_transport_t comm_transport_inet;
extern const comm_transport_t comm_transport_pipe;
extern const comm_transport_t comm_transport_shm;
extern const comm_transport_t comm_transport_incoming;
extern const comm_transport_t comm_transport_udps;
extern const comm_transport_t comm_transport_demo;
extern const comm_transport_t comm_transport_ble;
