// The server channel: the one object per site through which every request of the client goes
// to its server. It hides the three ways of reaching a server: a network connection (TCP, also
// through a relay), a pipe or shared-memory connection to a server on this machine, and the
// engine loaded into this process. For the first two it frames each call as one binary packet
// of the client-server protocol (common/vqxs_packet.h, both CRC-32s checked) and reads the
// answer packets; in process it calls the engine's call function (vqxc_engine_api_t) directly.
//
// One call at a time per site (the recursive channel mutex); foreground calls (priority 1)
// make background downloads (priority 2) give way between their requests; a failed exchange
// is repeated once after re-opening the connection, and otherwise recorded as the sticky last
// failure that every later binary exchange returns at once until the connection is re-opened.
//
// Ownership: the site embeds the channel; the channel owns its device, packet buffers, copies
// of the identity texts and credentials, and its TLS context. The host callback record
// (vqxs_host_sink_t of base/vqxs.h) is owned by the caller of each function; NULL records and
// NULL callbacks mean no reports.
//
// Locks: channel mutex (recursive; a repeat runs re-open, end of session and login under it),
// then the priority mutex, only briefly and never while waiting for the channel mutex.
//
// The stop of the program (vqxc_server_abort_all, from any thread) shuts down the connection
// of every channel that has a device, and of every short-lived relay connection, so that a
// read, write or connection that waits on the network returns at once. A registry of those
// devices (its own mutex, taken before a device's state lock and never while a device is
// waited on) keeps a device from being destroyed while the stop shuts it down.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/vqxs.h"
#include "base/vqxs.h"
#include "client/client_log.h"
#include "common/comm/comm.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "records/command_records.h"

struct ssl_ctx_st;
struct ssl_st;

// Progress codes the channel reports to the host (kind 1 unless noted).
#define VQXC_REPORT_CONNECTING 1001 // data: the channel path with its NUL
#define VQXC_REPORT_CLOSING 1002
#define VQXC_REPORT_SENDING 1003   // data: int32 -1; an answer of 0x20000006 cancels
#define VQXC_REPORT_RECEIVING 1004 // data: int32 -1 or the percentage received
#define VQXC_REPORT_IDENTITY 1005
#define VQXC_REPORT_TLS 1007
#define VQXC_REPORT_CERTIFICATE 1008 // kind 3: accept the server's (new) certificate?
#define VQXC_REPORT_LOGIN 1009
#define VQXC_REPORT_ENGINE_CLOSE 1018
#define VQXC_REPORT_WAITING 1023
#define VQXC_REPORT_RELAY 1024 // data: the relay host with its NUL
#define VQXC_REPORT_REPEAT 1029

#define VQXC_HOST_INFO 1
#define VQXC_HOST_PROGRESS 2
#define VQXC_HOST_QUESTION 3

// Access priorities of a call.
#define VQXC_PRIORITY_NEUTRAL 0
#define VQXC_PRIORITY_FOREGROUND 1
#define VQXC_PRIORITY_BACKGROUND 2

#define VQXC_TIMEOUT_MS 60000u
// The most intermediate packets one request may bring before its final answer.
#define VQXC_PROGRESS_PACKETS_MAX 10000u
// The largest answer the channel takes into memory; a larger declared size is refused before
// any of it is read. A command's own bound (client/answer_bounds.h) may be lower; the answers
// large by nature come in bounded pieces (file chunks, table ranges read piece by piece).
#define VQXC_REPLY_MAX (64u << 20)
// The most bytes the records of one answer of a table range may take
// (vqxc_cmd_get_cache_data): a longer range is read in pieces of at most this size.
#define VQXC_CACHE_PIECE_MAX (16u << 20)
// The largest file answer (the diagnostic archive, a report's PDF) the channel writes to its
// file as it arrives (vqxc_server_call_to_file); it never holds more than one grow step of it.
#define VQXC_STREAM_MAX (1u << 30)
#define VQXC_PROTOCOL_MAJOR 1u
#define VQXC_PROTOCOL_MINOR 111u

// Command numbers the channel itself sends.
#define VQXC_CMD_IDENTITY (vqx_cmd_identity.command)
#define VQXC_CMD_END_SESSION (vqx_cmd_end_session.command)
#define VQXC_CMD_LOGIN (vqx_cmd_login.command)
#define VQXC_CMD_DEVICE (vqx_cmd_device_command.command)

// The engine's five entry points when it runs in this process (filled by the in-process
// opening; all NULL otherwise). Same signatures as base/vqxs.h.
typedef struct vqxc_engine_api_t {
    int (*open)(vqxs_handle_t *out, const vqxs_host_sink_t *sink, const vqxs_open_params_t *params,
                uint8_t *rights) = nullptr;
    int (*close)(vqxs_handle_t handle, const vqxs_host_sink_t *sink) = nullptr;
    int (*call)(vqxs_handle_t handle, const vqxs_host_sink_t *sink, vqxs_call_t *call) = nullptr;
    int (*free)(pbuf_t *pb) = nullptr;
    int (*get_error)(int *code, int *kind, int *system_code, const char **text) = nullptr;
} vqxc_engine_api_t;

// The file the final answer of the current call goes to (vqxc_server_call_to_file).
struct vqxc_stream_t {
    const vqxs_call_t *call = nullptr; // the call whose final answer it takes
    int fd = -1;
    int64_t start = -1;       // the file's offset when the call began; -1: it cannot be rewound
    uint64_t written = 0;     // bytes the current attempt wrote
    uint8_t write_failed = 0; // the file refused bytes (not the connection's fault)
};

typedef struct vqxc_server_t {
    void *owner = nullptr;          // the vqxc::site that embeds the channel
    vqxc_log_t *log = nullptr;      // the owner's client log (may be NULL)
    uint8_t device_created = 0;     // the device must be closed and destroyed
    std::atomic<uint8_t> open{0};   // session open; calls are refused while 0
    uint8_t in_process = 0;         // the engine runs in this process
    uint8_t via_relay = 0;          // attach again through the relay after a re-open
    void *engine_library = nullptr; // the loaded engine library (in process; owned by its opener)
    // In process: called by vqxc_server_destroy after the engine was closed, to unload the
    // library (the in-process opening sets it; NULL: nothing to unload).
    void (*engine_unload)(struct vqxc_server_t *ch) = nullptr;
    comm_device_t device{};
    sys_mutex_t channel_mutex{}; // "communication channel mutex"
    uint8_t mutexes_ready = 0;
    uint8_t transports_held = 0; // vqxc_transports_init ran for this channel
    std::atomic<int32_t> last_failure{0};
    std::mutex priority_mutex;
    int32_t foreground_count = 0;
    pbuf_t request1{}, reply1{}; // site data (9), "id", "tls", in-process identity (4)
    pbuf_t request2{}, reply2{}; // variables (10)
    vqxc_engine_api_t engine{};
    vqxs_handle_t engine_handle = nullptr;
    std::string version_line, server_system, server_hardware;
    uint32_t protocol_major = 0, protocol_minor = 0;
    uint32_t version_major = 0, version_minor = 0, version_build = 0, version_beta = 0;
    uint32_t version_year = 0, version_month = 0, version_day = 0;
    std::atomic<uint32_t> bytes_sent{0}, bytes_received{0};
    uint8_t rights = 0xff;
    uint16_t packet_number = 0;
    // The time one request may take from the moment it is sent until its final answer is in
    // (trickled bytes and intermediate packets do not extend it).
    uint32_t timeout_ms = VQXC_TIMEOUT_MS;
    // The moment (sys_tick_ms) the current request's answer must be in; 0 outside a request.
    uint64_t deadline_ms = 0;
    uint64_t ask_ms = 0; // when the host is next asked whether to go on waiting
    // The connection failed and was left without its repeat (a cancelled answer, a quiet
    // failure): the next call opens it again before it sends anything.
    uint8_t reopen_first = 0;
    uint8_t quiet_failures = 0;
    uint32_t quiet_since = 0;
    std::string path; // the channel path in use (after mapping and relay resolution)
    std::string login, password;
    std::string relay_target; // argument of the relay's "attach" line
    std::string keys_dir;     // where "ca.pem" and the pinned fingerprint files lie
    std::string site_name;    // names the pin file "vqxs-<site>.hash"
    uint8_t tls_offered = 0;
    uint8_t tls_used = 0; // this connection runs TLS (a re-open must start it again)
    ssl_ctx_st *tls_context = nullptr;
    ssl_st *tls_session = nullptr;    // owned by the device's transport
    uint32_t restart_wait_ms = 10000; // pause between closing and re-opening (sys_sleep)
    uint32_t repeats = 0;             // calls repeated after a re-open (for tests and statistics)
    uint32_t cache_piece_max = VQXC_CACHE_PIECE_MAX; // see VQXC_CACHE_PIECE_MAX
    // Set by the stop: the channel no longer opens, re-opens or repeats, and every read fails
    // at once, until the channel is made again.
    std::atomic<uint8_t> stopped{0};
    // A channel that goes without its destroy leaves nothing behind for the stop to touch.
    ~vqxc_server_t();
    // Set (under the channel mutex) for a call whose final answer goes to a file.
    vqxc_stream_t *stream = nullptr;
} vqxc_server_t;

// Clears every field (rights 0xff, time-out 60000 ms, empty buffers) and sets the owner.
void vqxc_server_init(vqxc_server_t *ch, void *owner);
int vqxc_server_call(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                     pbuf_t *request, pbuf_t *reply, int priority);
// Command 8: device number + function number x 65536, priority 1.
int vqxc_server_device_call(vqxc_server_t *ch, const vqxs_host_sink_t *host, pbuf_t *request,
                            pbuf_t *reply, uint32_t device_number, uint32_t function_number);
// A call whose final answer is a file's bytes (the bare record vqx_file_bytes), written to fd.
// Over a connection the answer goes to the file as it arrives, in steps of at most 1 MiB with
// its data CRC taken along, so any size up to VQXC_STREAM_MAX costs no more memory than one
// step; in process the engine's answer is written at the end. A repeat after a broken answer
// writes the file again from the offset it had when the call began. On failure the bytes
// written are cut off again where the file can be (a regular file); the caller still treats
// the file as incomplete (see SiteWriteFileWhole). A local write failure is not repeated: the
// connection is opened again by the next call.
int vqxc_server_call_to_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                             pbuf_t *request, int fd, int priority);
// The call with locking, priority and one repeat. On success the reply's cursor is at its
// start. In process, the channel's engine.call runs instead of the exchange.
int vqxc_server_call_internal(vqxc_server_t *ch, const vqxs_host_sink_t *host, vqxs_call_t *call,
                              int priority);
// One binary request and its answers over the device.
int vqxc_server_exchange(vqxc_server_t *ch, const vqxs_host_sink_t *host, vqxs_call_t *call);
// One text command ("id\r\n", "tls\r\n") and its answer's data in reply.
int vqxc_server_text_command(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *line,
                             pbuf_t *reply);
// Reads exactly `size` bytes before the current request's deadline (or, outside a request,
// within the time-out from now). The host is asked about every half second while waiting; an
// answer of VQXC_ANSWER_NO cancels.
int vqxc_server_read(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t size, void *buffer,
                     bool report, uint32_t report_total = 0, uint32_t report_done = 0);
int vqxc_server_read_line(vqxc_server_t *ch, const vqxs_host_sink_t *host, char *buffer,
                          uint32_t capacity);
int vqxc_server_write(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t size,
                      const void *data);
// The pieces (a packet's header and data) as one write.
int vqxc_server_write_gather(vqxc_server_t *ch, const comm_piece_t *pieces, uint32_t count);
int vqxc_server_priority_add(vqxc_server_t *ch, int priority);
// 0, VQXC_E_CANCELLED when a background call must yield, or a lock failure.
int vqxc_server_priority_check(vqxc_server_t *ch, int priority, bool yield);
int vqxc_server_priority_remove(vqxc_server_t *ch, int priority);
// Ends the session (in process: the engine's close); clears the open flag. Always 0.
int vqxc_server_close(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// Frees everything and re-initialises the channel (the owner and log are kept).
int vqxc_server_destroy(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// Releases a reply filled by a call (in process through the engine's free).
int vqxc_server_free_reply(vqxc_server_t *ch, pbuf_t *buffer);
// The engine's last error turned into the client error `code` (in process).
int vqxc_server_engine_error(vqxc_server_t *ch, int code);
// Process-wide: the first init starts the channel library and registers "inet:", "serial:",
// "pipe:" and "shm:"; release stops it with the last user.
int vqxc_transports_init(void);
void vqxc_transports_release(void);
// Initialises the two mutexes and registers the transports (the first steps of every opening).
int vqxc_server_prepare(vqxc_server_t *ch);

// The stop: every registered device is shut down (shutdown(2) of its socket; a blocked read,
// write or accept returns at once) and every registered channel is marked stopped. Safe from
// any thread while others use the channels; may be called again (what was registered since is
// shut down too). Channels made afterwards work as usual.
void vqxc_server_abort_all(void);
// Registers a created device for the stop; `stopped` (may be NULL) is set when it is shut
// down. Unregistered before the device is closed for good or destroyed.
void vqxc_abort_register(comm_device_t *dev, std::atomic<uint8_t> *stopped);
void vqxc_abort_unregister(comm_device_t *dev);
// Waits ms, or less when the channel is stopped meanwhile (the pause before a re-open).
void vqxc_server_pause(vqxc_server_t *ch, uint32_t ms);

// An answer kept for a while: the packet buffer and the engine's free function (in process).
struct vqxc_reply_t {
    pbuf_t buffer{};
    int (*engine_free)(pbuf_t *pb) = nullptr;
    vqxc_reply_t() = default;
    vqxc_reply_t(const vqxc_reply_t &) = delete;
    vqxc_reply_t &operator=(const vqxc_reply_t &) = delete;
    ~vqxc_reply_t() { release(); }
    void release();
};

// The next length-prefixed string of a reply, as a pointer into the buffer. Throws
// std::system_error (code 13) when the reply does not hold one.
const char *vqxc_buf_get_string(pbuf_t *buffer);
