#include "base/gprs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "common/comm/server_common.h"
#include "common/comm/socket.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"

// One server: a listening channel and the descriptors registered on its path.
struct gprs_server_t {
    char path[VQXS_GPRS_PATH_SIZE] = {};
    comm_device_t channel;
    sys_thread_t thread;
    std::atomic<int> start_status{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> started{false}; // the open has returned success
    std::atomic<bool> closing{false};
    uint8_t one_exchange = 0;
    // The channel serves every sender itself (UDP): a read takes one whole datagram, and
    // answers go to an address.
    bool datagram = false;

    std::mutex dispatch_mutex; // from a frame's match to its callback's return
    std::mutex devices_mutex;
    std::vector<vqxs_gprs_device_t> devices;
    sock_addr_t last_sender{};

    std::shared_mutex use; // shared by writes, exclusive by the stop before the close
    bool gone = false;     // under use: the channel is closed
    std::mutex write_mutex;

    // The connections of a stream server by peer address, and the limit of the lines any
    // sender causes (by connection's or datagram's address).
    comm_peer_guard_t guard{"gprs server", vqxs_log};
    // A datagram server's lines of all senders together: forged sender addresses each get
    // the per-address share, and this bounds their sum.
    sys::peer_log datagram_log{VQXS_GPRS_DATAGRAM_LOG_LINES, SYS_PEER_LOG_PERIOD_MS, 1,
                               "gprs server", "datagram", vqxs_log};

    gprs_server_t() {
        comm_device_init(&channel);
        sys_thread_init(&thread);
    }
};

struct vqxs_gprs_list_t {
    std::mutex mutex;
    std::vector<std::shared_ptr<gprs_server_t>> servers;
};

namespace {

vqxs_gprs_list_t g_gprs_list;

// Rounds of 1 ms in which a new server must listen or end.
constexpr int gprs_ready_rounds = 10000;

// The frame being handled on this thread: where an answer from its callback goes.
struct gprs_exchange_t {
    const gprs_server_t *server;
    comm_device_t *channel;
    const sock_addr_t *from; // datagram servers: the frame's sender
};
thread_local const gprs_exchange_t *t_gprs_exchange = nullptr;

// The path's text up to its terminator; false when it has none within the field or is empty.
bool gprs_path_ok(const char *path) {
    size_t n = strnlen(path, VQXS_GPRS_PATH_SIZE);
    return n > 0 && n < VQXS_GPRS_PATH_SIZE;
}

bool gprs_is_datagram_path(const char *path) {
    if (strncmp(path, "inet:", 5) != 0) return false;
    return inet_path_kind(path + 5, nullptr) == INET_KIND_UDP;
}

const char *gprs_log_path(const char *path, char *buf, size_t size) {
    return comm_path_for_log(path, buf, size);
}

const vqxs_gprs_device_t *gprs_find(const vqxs_gprs_device_t *devices, size_t count,
                                    uint16_t serial) {
    for (size_t i = 0; i < count; ++i)
        if (devices[i].device_type == VQXS_GPRS_DEVICE_TYPE && devices[i].serial_number == serial)
            return &devices[i];
    return nullptr;
}

const char k_gprs_missing_format[] = "gprs server parse data: missing device type:%d, sn %d";

int gprs_missing(uint16_t serial) {
    vqxs_log(SYS_LOG_NOTICE, k_gprs_missing_format, VQXS_GPRS_DEVICE_TYPE,
             static_cast<int>(static_cast<int16_t>(serial)));
    return VQXS_E_INVALID_DEVICE;
}

// What is wrong with a frame's length or markers (the text of its log line), or NULL with
// *serial set.
const char *gprs_frame_fault(uint32_t length, const uint8_t *frame, uint16_t *serial) {
    if (frame == nullptr || length < VQXS_GPRS_FRAME_MIN)
        return "gprs server parse data: data error";
    if (frame[0] != 2) return "gprs server parse data: data error2";
    if (frame[7] != 7 || frame[8] != 7) return "gprs server parse data: invalid type";
    if (serial != nullptr) *serial = vqx::get_be16(frame + 9);
    return nullptr;
}

// A line the frame reader writes because of what a sender sent (peer: its address; NULL
// before anything came), through the limits of that address and, on a datagram server, of
// all senders together. A line with no sender is written as it is.
__attribute__((format(printf, 4, 5))) void gprs_note(gprs_server_t *s, const char *peer, int level,
                                                     const char *fmt, ...) {
    if (peer != nullptr && !s->guard.log.admit(peer)) return;
    if (peer != nullptr && s->datagram && !s->datagram_log.admit(s->path)) return;
    va_list ap;
    va_start(ap, fmt);
    vqxs_log_va(level, fmt, ap);
    va_end(ap);
}

// A frame read by a server from the peer: checked, matched against the server's descriptors
// (copied out under the lock), handed to the callback without any lock held.
void gprs_dispatch(gprs_server_t *s, comm_device_t *channel, const sock_addr_t *from,
                   const char *peer, uint32_t length, const uint8_t *frame) {
    uint16_t serial = 0;
    if (const char *fault = gprs_frame_fault(length, frame, &serial)) {
        gprs_note(s, peer, SYS_LOG_NOTICE, "%s", fault);
        return;
    }
    // An unregistration waits for this callback; none starts after it.
    std::lock_guard<std::mutex> dispatching(s->dispatch_mutex);
    vqxs_gprs_device_t target;
    {
        std::lock_guard<std::mutex> g(s->devices_mutex);
        const vqxs_gprs_device_t *d = gprs_find(s->devices.data(), s->devices.size(), serial);
        if (d == nullptr) {
            gprs_note(s, peer, SYS_LOG_NOTICE, k_gprs_missing_format, VQXS_GPRS_DEVICE_TYPE,
                      static_cast<int>(static_cast<int16_t>(serial)));
            return;
        }
        target = *d;
    }
    const gprs_exchange_t exchange{s, channel, from};
    const gprs_exchange_t *outer = t_gprs_exchange;
    t_gprs_exchange = &exchange;
    target.callback(target.user, length, frame);
    t_gprs_exchange = outer;
}

// The frames of a datagram channel (peer NULL: each datagram's sender is the peer of the
// lines it causes) or of one accepted connection (from peer).
void gprs_read_frames(gprs_server_t *s, comm_device_t *channel, const char *connection_peer) {
    // The sender of the last datagram: the wait that follows it is its line too.
    char sender[128] = {};
    const char *peer = connection_peer;
    // A datagram is taken whole, so that the tail of a long one is never read as a frame.
    std::vector<uint8_t> buf;
    try {
        buf.resize(s->datagram ? INET_DATAGRAM_MAX : VQXS_GPRS_READ_SIZE);
    } catch (const std::bad_alloc &) {
        vqxs_error_no_memory();
        return;
    }
    // A connection waits for its frames no longer than a client access point for a request.
    uint32_t timeout_ms = s->one_exchange ? VQXS_GPRS_ONE_EXCHANGE_TIMEOUT_MS
                          : s->datagram   ? COMM_TIMEOUT_INFINITE
                                          : comm_peer_caps_get().timeout_ms;
    std::string hex;
    uint32_t frames = 0;
    for (;;) {
        gprs_note(s, peer, SYS_LOG_NOTICE, "gprs: waiting for data");
        uint32_t n = static_cast<uint32_t>(buf.size());
        sock_addr_t from{};
        comm_param param{COMM_PARAM_ADDRESS, &from};
        int rc = comm_device_read_ex(channel, &n, buf.data(), timeout_ms,
                                     s->datagram ? &param : nullptr);
        bool closing = s->closing || channel->closing;
        if (s->datagram && n >= 1) {
            if (sock_address_text(&from, 0, sender, sizeof sender) != 0 || sender[0] == '\0')
                std::snprintf(sender, sizeof sender, "?");
            peer = sender;
        }
        if (!closing) {
            if (n >= 1 && n <= VQXS_GPRS_FRAME_MAX) {
                if (s->datagram) {
                    std::lock_guard<std::mutex> g(s->devices_mutex);
                    s->last_sender = from;
                }
                hex.resize(size_t(n) * 3 + 1);
                vqxs_gprs_hex(buf.data(), n, hex.data(), hex.size());
                gprs_note(s, peer, SYS_LOG_NOTICE, "gprs server rx data: %s", hex.c_str());
                ++frames;
                gprs_dispatch(s, channel, s->datagram ? &from : nullptr, peer, n, buf.data());
            } else if (n > VQXS_GPRS_FRAME_MAX) {
                gprs_note(s, peer, SYS_LOG_NOTICE, "gprs server rx data: %u bytes or more, dropped",
                          unsigned(VQXS_GPRS_READ_SIZE));
            } else if (rc == COMM_E_TIMEOUT && !s->datagram && !s->one_exchange) {
                gprs_note(s, peer, SYS_LOG_INFO,
                          "gprs server: no data from <%s> within %u s: closed", peer,
                          timeout_ms / 1000);
            } else if (rc != 0 && !(rc == COMM_E_PEER_CLOSED && frames != 0)) {
                // (A sender that closes its connection after its frames has just finished.)
                gprs_note(s, peer, SYS_LOG_WARNING, "cannot read gprs query, error: %d", rc);
            }
        }
        if (closing || s->one_exchange) break;
        // A connection the peer ended, that broke or that stayed silent gives nothing more.
        if (rc == COMM_E_PEER_CLOSED || rc == COMM_E_BROKEN || rc == COMM_E_CLOSING ||
            rc == COMM_E_ABORTED || (!s->datagram && rc == COMM_E_TIMEOUT && n == 0))
            break;
    }
}

// The frame reader: per accepted connection (admitted under the caps beside the client access
// points), or once on a datagram channel itself.
int gprs_reader(comm_device_t *channel, void *user) {
    auto *s = static_cast<gprs_server_t *>(user);
    if (s->datagram) {
        gprs_read_frames(s, channel, nullptr);
        return 0;
    }
    char peer[128];
    if (!comm_peer_guard_enter(&s->guard, channel, peer, sizeof peer)) return 0;
    gprs_read_frames(s, channel, peer);
    comm_peer_guard_leave(&s->guard, peer);
    return 0;
}

int gprs_server_thread(void *arg) {
    auto *s = static_cast<gprs_server_t *>(arg);
    sys_thread_set_name("vqxs::gprs_server");
    vqxs_log(SYS_LOG_NOTICE, "gprs server start");
    vqxs_set_thread_language();
    int rc = comm_device_server_run(&s->channel, nullptr, gprs_reader, s);
    if (rc != 0) {
        s->start_status = rc;
        // Once the open has returned, nobody else reports it.
        if (s->started && !s->closing) {
            char shown[VQXS_GPRS_PATH_SIZE];
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc, "gprs server <%s> ended",
                               gprs_log_path(s->path, shown, sizeof shown));
        }
    }
    s->ended = true;
    return rc;
}

// Stops one server: shut its channel down, join its thread, close and destroy the channel.
void gprs_server_stop(gprs_server_t *s) {
    s->closing = true;
    bool ran = sys_thread_is_joinable(&s->thread) != 0;
    if (ran) {
        comm_device_server_shutdown(&s->channel);
        sys_thread_join(&s->thread, nullptr);
        sys_thread_close(&s->thread);
    }
    {
        // A write from another thread finishes (its socket is aborted) before the close.
        std::unique_lock<std::shared_mutex> g(s->use);
        s->gone = true;
    }
    if (ran) comm_device_server_close(&s->channel);
    comm_device_destroy(&s->channel);
    comm_device_init(&s->channel);
    s->guard.log.flush();
    s->datagram_log.flush();
}

// Creates the channel, starts the thread and waits until the channel listens or the thread
// has ended. 0, or 0x30000005 with its report; the server is then stopped.
int gprs_server_open(gprs_server_t *s) {
    char shown[VQXS_GPRS_PATH_SIZE];
    gprs_log_path(s->path, shown, sizeof shown);
    int rc = comm_device_create(&s->channel, s->path);
    if (rc != 0) {
        comm_device_init(&s->channel);
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_ACCESS_POINT, rc,
                                  "cannot create gprs server channel <%s>", shown);
    }
    rc = sys_thread_create(&s->thread, gprs_server_thread, s, 1);
    if (rc == 0) {
        bool ready = false;
        for (int i = 0; i < gprs_ready_rounds; ++i) {
            if (comm_device_server_is_ready(&s->channel) != 0) {
                ready = true;
                break;
            }
            if (s->ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ready && s->ended && s->start_status == 0) ready = true; // served and finished
        if (ready) {
            s->started = true;
            return 0;
        }
        rc = s->ended ? s->start_status.load() : SYS_ERROR_TIMEOUT;
    }
    vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_ACCESS_POINT, rc, "cannot open gprs server <%s>",
                       shown);
    gprs_server_stop(s);
    return VQXS_E_ACCESS_POINT;
}

std::shared_ptr<gprs_server_t> gprs_lookup(const char *path) {
    for (const auto &s : g_gprs_list.servers)
        if (strncmp(s->path, path, VQXS_GPRS_PATH_SIZE) == 0) return s;
    return nullptr;
}

int gprs_register(const vqxs_gprs_device_t *device) {
    std::lock_guard<std::mutex> g(g_gprs_list.mutex);
    if (auto s = gprs_lookup(device->path)) {
        std::lock_guard<std::mutex> dg(s->devices_mutex);
        for (const auto &d : s->devices)
            if (d.device_type == device->device_type && d.serial_number == device->serial_number)
                return 0;
        s->devices.push_back(*device);
        return 0;
    }
    auto s = std::make_shared<gprs_server_t>();
    std::memcpy(s->path, device->path, VQXS_GPRS_PATH_SIZE);
    s->one_exchange = device->one_exchange;
    s->datagram = gprs_is_datagram_path(s->path);
    s->devices.push_back(*device);
    g_gprs_list.servers.reserve(g_gprs_list.servers.size() + 1);
    // Only the server that failed to open is dropped: the others keep serving their devices.
    int rc = gprs_server_open(s.get());
    if (rc != 0) return rc;
    g_gprs_list.servers.push_back(std::move(s));
    return 0;
}

} // namespace

int vqxs_gprs_init(void) {
    bool left;
    {
        std::lock_guard<std::mutex> g(g_gprs_list.mutex);
        left = !g_gprs_list.servers.empty();
    }
    if (left) vqxs_gprs_stop();
    return 0;
}

int vqxs_gprs_register(const vqxs_gprs_device_t *device) {
    if (device == nullptr || device->callback == nullptr || !gprs_path_ok(device->path))
        return vqxs_error_set(SYS_LOG_ERROR, SYS_E_INTERNAL,
                              "gprs register: no callback or no channel path");
    try {
        return gprs_register(device);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

int vqxs_gprs_sender(sock_addr_t *out) {
    const gprs_exchange_t *ex = t_gprs_exchange;
    if (out == nullptr || ex == nullptr) return SYS_E_INTERNAL;
    if (ex->from != nullptr) {
        *out = *ex->from;
        return 0;
    }
    if (ex->channel == nullptr ||
        comm_device_control(ex->channel, COMM_CTL_REMOTE_ADDRESS_RECORD, sizeof *out, out) != 0)
        return SYS_E_INTERNAL;
    return 0;
}

int vqxs_gprs_unregister(const vqxs_gprs_device_t *device) {
    if (device == nullptr || !gprs_path_ok(device->path))
        return vqxs_error_set(SYS_LOG_ERROR, SYS_E_INTERNAL, "gprs unregister: no channel path");
    std::shared_ptr<gprs_server_t> s;
    {
        std::lock_guard<std::mutex> g(g_gprs_list.mutex);
        s = gprs_lookup(device->path);
    }
    if (!s) return 0;
    std::lock_guard<std::mutex> dispatching(s->dispatch_mutex);
    std::lock_guard<std::mutex> dg(s->devices_mutex);
    auto &list = s->devices;
    for (auto it = list.begin(); it != list.end();) {
        if (it->device_type == device->device_type && it->serial_number == device->serial_number &&
            it->user == device->user)
            it = list.erase(it);
        else
            ++it;
    }
    return 0;
}

int vqxs_gprs_write(const vqxs_gprs_device_t *device, uint32_t length, const void *data) {
    vqxs_log(SYS_LOG_NOTICE, "gprs: writing data");
    if (device == nullptr || (data == nullptr && length != 0) || !gprs_path_ok(device->path))
        return vqxs_error_set(SYS_LOG_ERROR, SYS_E_INTERNAL, "gprs write: no data or no path");
    std::shared_ptr<gprs_server_t> s;
    {
        std::lock_guard<std::mutex> g(g_gprs_list.mutex);
        s = gprs_lookup(device->path);
    }
    std::shared_lock<std::shared_mutex> use;
    if (s) use = std::shared_lock<std::shared_mutex>(s->use);
    if (!s || s->gone) {
        vqxs_log(SYS_LOG_NOTICE, "gprs error: server doesn't exist");
        return SYS_E_INTERNAL;
    }

    comm_device_t *channel = &s->channel;
    sock_addr_t to{};
    bool addressed = false;
    int rc = 0;
    const gprs_exchange_t *ex = t_gprs_exchange;
    if (ex != nullptr && ex->server == s.get()) {
        // An answer to the frame being handled: its connection, or its sender's address.
        channel = ex->channel;
        if (ex->from != nullptr) {
            to = *ex->from;
            addressed = true;
        }
    } else if (s->datagram) {
        std::lock_guard<std::mutex> g(s->devices_mutex);
        to = s->last_sender;
        addressed = to.length != 0;
        if (!addressed) rc = SYS_ERROR_INVALID_STATE; // nobody has sent anything yet
    } else {
        // A connection lives only while its frame is handled; the listener has none.
        rc = SYS_ERROR_INVALID_STATE;
    }
    if (rc == 0) {
        std::lock_guard<std::mutex> g(s->write_mutex);
        uint32_t n = length;
        comm_param param{COMM_PARAM_ADDRESS, &to};
        rc = comm_device_write_ex(channel, &n, data, COMM_TIMEOUT_INFINITE,
                                  addressed ? &param : nullptr);
    }
    if (rc != 0) vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write gprs query");
    return 0;
}

void vqxs_gprs_stop(void) {
    vqxs_log(SYS_LOG_NOTICE, "gprs stop");
    std::vector<std::shared_ptr<gprs_server_t>> servers;
    {
        std::lock_guard<std::mutex> g(g_gprs_list.mutex);
        servers.swap(g_gprs_list.servers);
    }
    // Outside the list mutex: callbacks still running may write or register.
    for (const auto &s : servers)
        gprs_server_stop(s.get());
}

vqxs_gprs_list_t *vqxs_gprs_server_list(void) {
    return &g_gprs_list;
}

size_t vqxs_gprs_server_count(void) {
    std::lock_guard<std::mutex> g(g_gprs_list.mutex);
    return g_gprs_list.servers.size();
}

size_t vqxs_gprs_device_count(const char *path) {
    if (path == nullptr) return 0;
    std::lock_guard<std::mutex> g(g_gprs_list.mutex);
    auto s = gprs_lookup(path);
    if (!s) return 0;
    std::lock_guard<std::mutex> dg(s->devices_mutex);
    return s->devices.size();
}

int vqxs_gprs_frame_check(uint32_t length, const uint8_t *frame, uint16_t *serial) {
    if (const char *fault = gprs_frame_fault(length, frame, serial)) {
        vqxs_log(SYS_LOG_NOTICE, "%s", fault);
        return VQXS_E_DEVICE_DATA;
    }
    return 0;
}

int vqxs_gprs_frame_dispatch(const vqxs_gprs_device_t *devices, size_t count, uint32_t length,
                             const uint8_t *frame) {
    uint16_t serial = 0;
    int rc = vqxs_gprs_frame_check(length, frame, &serial);
    if (rc != 0) return rc;
    const vqxs_gprs_device_t *d = devices != nullptr ? gprs_find(devices, count, serial) : nullptr;
    if (d == nullptr || d->callback == nullptr) return gprs_missing(serial);
    d->callback(d->user, length, frame);
    return 0;
}

char *vqxs_gprs_hex(const uint8_t *frame, uint32_t length, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return buf;
    static const char digits[] = "0123456789abcdef";
    size_t at = 0;
    for (uint32_t i = 0; i < length && frame != nullptr; ++i) {
        size_t need = i == 0 ? 2 : 3;
        if (at + need > size - 1) break;
        if (i != 0) buf[at++] = ' ';
        buf[at++] = digits[frame[i] >> 4];
        buf[at++] = digits[frame[i] & 0x0F];
    }
    buf[at] = '\0';
    return buf;
}
