#include "client/server_channel.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "client/answer_bounds.h"
#include "client/connect.h"
#include "client/last_error.h"
#include "common/checksum.h"
#include "common/comm/tls.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"

namespace {

// Slice of one device read: a time-out of a slice is a normal outcome.
constexpr uint32_t chan_read_slice_ms = 500;
// The most bytes one read asks for on a transport that reads exactly what it is asked.
constexpr uint32_t chan_read_step = 4096;
// A reply buffer grows with the data that really arrives, in steps of at most this many bytes,
// so a header that announces more than the server sends costs no large allocation.
constexpr uint32_t chan_grow_step = 1u << 20;
// The largest answer the channel accepts into memory, and the largest it writes to a file.
constexpr uint32_t chan_reply_max = VQXC_REPLY_MAX;
constexpr uint32_t chan_stream_max = VQXC_STREAM_MAX;
// A status line of a text command holds at most 128 characters.
constexpr uint32_t chan_status_line = 129;
// Statuses of the server's final packet (its code - 0x30000000).
constexpr uint32_t chan_status_access = 14;
constexpr uint32_t chan_status_device = 22;
constexpr uint32_t chan_status_locked = 32; // the engine's "busy" while its lock is taken
constexpr uint32_t chan_status_busy = 41;
constexpr uint32_t chan_status_login = 42;
constexpr uint32_t chan_status_tls = 46;
// The engine's busy results in process.
constexpr int chan_engine_busy = 0x30000029;
constexpr int chan_engine_locked = 0x30000020;
constexpr int chan_engine_bye = 0x3000000d;

int chan_report(const vqxs_host_sink_t *host, int kind, int code, uint32_t size, const void *data) {
    if (!host || !host->callback) return 0;
    return host->callback(host->user_data, kind, code, size, data);
}

int chan_report_int(const vqxs_host_sink_t *host, int code, int32_t value) {
    return chan_report(host, VQXC_HOST_INFO, code, sizeof value, &value);
}

void chan_clear_buffers(vqxc_server_t *ch) {
    pbuf_init(&ch->request1);
    pbuf_init(&ch->reply1);
    pbuf_init(&ch->request2);
    pbuf_init(&ch->reply2);
}

std::mutex g_transports_mutex;
int g_transports_users = 0;

// The devices the stop shuts down (see server_channel.h).
struct chan_abort_entry {
    comm_device_t *device;
    std::atomic<uint8_t> *stopped;
};
struct chan_abort_registry {
    std::mutex mutex;
    std::vector<chan_abort_entry> entries;
};
chan_abort_registry &chan_aborts() {
    static chan_abort_registry *registry = new chan_abort_registry; // lives until the end
    return *registry;
}

// The pause before a re-open looks at the stop this often.
constexpr uint32_t chan_pause_step_ms = 20;

int chan_login_refused() {
    return vqxc_error(VQXC_E_LOGIN, 0, "login refused");
}

int chan_server_error(uint32_t status) {
    return vqxc_error(VQXC_E_SERVER, static_cast<int>(status), "server error");
}

int chan_busy(uint32_t status) {
    return vqxc_error(VQXC_E_BUSY, static_cast<int>(status), "server busy");
}

int chan_not_initialised() {
    return vqxc_error(VQXC_E_SYSTEM, SYS_E_INTERNAL, "channel not initialised");
}

int chan_lock_failed() {
    return vqxc_error(VQXC_E_SYSTEM, sys_last_error(), "cannot lock communication channel mutex");
}

int chan_unlock_failed(int rc) {
    return vqxc_error(VQXC_E_SYSTEM, rc, "cannot unlock communication channel mutex");
}

// A channel shut down by the stop: its connection is gone and nothing more is tried on it.
int chan_stopped() {
    return vqxc_error(VQXC_E_IO, SYS_E_CLOSING, "communication channel shut down");
}

int chan_bad_data_crc() {
    return vqxc_error(VQXC_E_INVALID_DATA, 0, "invalid data block control sum");
}

int chan_write_failed(int rc) {
    return vqxc_error(VQXC_E_IO, rc, "communication channel write failure");
}

// The status of a final answer as the client's code; the thread's record is written.
int chan_status_result(uint32_t status, uint32_t system_code) {
    switch (status) {
    case 0:
        return 0;
    case chan_status_access:
        return vqxc_error_access_denied();
    case chan_status_device:
        return vqxc_error(VQXC_E_DEVICE, static_cast<int>(system_code), "device error");
    case chan_status_busy:
    case chan_status_locked:
        return chan_busy(status);
    case chan_status_login:
        return chan_login_refused();
    default:
        return chan_server_error(status);
    }
}

// The engine's last error as client code `code`; `result` stands in when the engine has no
// record of it, so a failed call never reads as success.
int chan_engine_error(vqxc_server_t *ch, int code, int result) {
    int ecode = 0, kind = 0, sys = 0;
    const char *text = nullptr;
    if (ch->engine.get_error) ch->engine.get_error(&ecode, &kind, &sys, &text);
    if (ecode == 0) ecode = result;
    uint32_t diff = static_cast<uint32_t>(ecode) - 0x30000000u;
    if (diff == chan_status_device)
        return vqxc_error(VQXC_E_DEVICE, sys, "%.255s", text ? text : "");
    return vqxc_error(code, static_cast<int>(diff), "%.255s", text ? text : "");
}

bool chan_not_recorded(int rc) {
    return rc == VQXC_E_ACCESS || rc == VQXC_E_LOGIN || rc == VQXC_E_BUSY || rc == VQXC_E_CANCELLED;
}

// A final answer with a status other than 0 (see chan_status_result): the server refused the
// call and the session goes on, so it is neither repeated nor recorded.
bool chan_refused(int rc) {
    return rc == VQXC_E_SERVER || rc == VQXC_E_DEVICE || chan_not_recorded(rc);
}

} // namespace

void vqxc_server_init(vqxc_server_t *ch, void *owner) {
    vqxc_abort_unregister(&ch->device);
    ch->owner = owner;
    ch->device_created = 0;
    ch->open.store(0);
    ch->in_process = 0;
    ch->via_relay = 0;
    ch->engine_library = nullptr;
    ch->engine_unload = nullptr;
    comm_device_init(&ch->device);
    sys_mutex_clear(&ch->channel_mutex);
    ch->mutexes_ready = 0;
    ch->transports_held = 0;
    ch->last_failure.store(0);
    ch->foreground_count = 0;
    chan_clear_buffers(ch);
    ch->engine = vqxc_engine_api_t{};
    ch->engine_handle = nullptr;
    ch->version_line.clear();
    ch->server_system.clear();
    ch->server_hardware.clear();
    ch->protocol_major = ch->protocol_minor = 0;
    ch->version_major = ch->version_minor = ch->version_build = ch->version_beta = 0;
    ch->version_year = ch->version_month = ch->version_day = 0;
    ch->bytes_sent.store(0);
    ch->bytes_received.store(0);
    ch->rights = 0xff;
    ch->packet_number = 0;
    ch->timeout_ms = VQXC_TIMEOUT_MS;
    ch->deadline_ms = 0;
    ch->ask_ms = 0;
    ch->reopen_first = 0;
    ch->quiet_failures = 0;
    ch->quiet_since = 0;
    ch->path.clear();
    ch->login.clear();
    ch->password.clear();
    ch->relay_target.clear();
    ch->keys_dir.clear();
    ch->site_name.clear();
    ch->tls_offered = 0;
    ch->tls_used = 0;
    ch->tls_context = nullptr;
    ch->tls_session = nullptr;
    ch->repeats = 0;
    ch->cache_piece_max = VQXC_CACHE_PIECE_MAX;
    ch->stopped.store(0);
    ch->stream = nullptr;
}

vqxc_server_t::~vqxc_server_t() {
    vqxc_abort_unregister(&device);
}

void vqxc_abort_register(comm_device_t *dev, std::atomic<uint8_t> *stopped) {
    if (!dev) return;
    chan_abort_registry &r = chan_aborts();
    std::lock_guard<std::mutex> g(r.mutex);
    for (const chan_abort_entry &e : r.entries)
        if (e.device == dev) return;
    r.entries.push_back({dev, stopped});
}

void vqxc_abort_unregister(comm_device_t *dev) {
    chan_abort_registry &r = chan_aborts();
    std::lock_guard<std::mutex> g(r.mutex);
    for (size_t i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i].device != dev) continue;
        r.entries[i] = r.entries.back();
        r.entries.pop_back();
        return;
    }
}

void vqxc_server_abort_all(void) {
    chan_abort_registry &r = chan_aborts();
    std::lock_guard<std::mutex> g(r.mutex);
    for (const chan_abort_entry &e : r.entries) {
        // The flag first: a reader woken by the shutdown sees why.
        if (e.stopped) e.stopped->store(1);
        // Under the device's state lock; only an open device has a connection to shut down
        // (one still connecting is caught by its channel's flag, or by the next call).
        comm_device_abort(e.device);
    }
}

void vqxc_server_pause(vqxc_server_t *ch, uint32_t ms) {
    for (uint32_t waited = 0; waited < ms && !ch->stopped.load(); waited += chan_pause_step_ms)
        sys_sleep(ms - waited < chan_pause_step_ms ? ms - waited : chan_pause_step_ms);
}

int vqxc_transports_init(void) {
    std::lock_guard<std::mutex> g(g_transports_mutex);
    if (g_transports_users > 0) {
        ++g_transports_users;
        return 0;
    }
    int rc = comm_device_library_init();
    const comm_transport_t *const rows[] = {&comm_transport_inet, &comm_transport_serial,
                                            &comm_transport_pipe, &comm_transport_shm};
    for (const comm_transport_t *row : rows) {
        if (rc == 0) rc = comm_device_register_transport(row);
    }
    if (rc != 0) {
        comm_device_library_cleanup();
        return vqxc_error(VQXC_E_INIT, rc, "cannot register transports");
    }
    g_transports_users = 1;
    return 0;
}

void vqxc_transports_release(void) {
    std::lock_guard<std::mutex> g(g_transports_mutex);
    if (g_transports_users == 0) return;
    if (--g_transports_users == 0) comm_device_library_cleanup();
}

int vqxc_server_prepare(vqxc_server_t *ch) {
    if (!ch->mutexes_ready) {
        int rc = sys_mutex_init(&ch->channel_mutex);
        if (rc != 0) return vqxc_error(VQXC_E_INIT, rc, "cannot create channel mutex");
        ch->mutexes_ready = 1;
    }
    if (!ch->transports_held) {
        int rc = vqxc_transports_init();
        if (rc != 0) return rc;
        ch->transports_held = 1;
    }
    return 0;
}

// ---- priority ----

int vqxc_server_priority_add(vqxc_server_t *ch, int priority) {
    if (priority != VQXC_PRIORITY_FOREGROUND) return 0;
    std::lock_guard<std::mutex> g(ch->priority_mutex);
    ++ch->foreground_count;
    return 0;
}

int vqxc_server_priority_check(vqxc_server_t *ch, int priority, bool yield) {
    if (priority != VQXC_PRIORITY_BACKGROUND || !yield) return 0;
    std::lock_guard<std::mutex> g(ch->priority_mutex);
    if (ch->foreground_count != 0)
        return vqxc_error(VQXC_E_CANCELLED, 0, "background call gives way");
    return 0;
}

int vqxc_server_priority_remove(vqxc_server_t *ch, int priority) {
    if (priority != VQXC_PRIORITY_FOREGROUND) return 0;
    std::lock_guard<std::mutex> g(ch->priority_mutex);
    if (ch->foreground_count == 0) {
        vqxc_log_line(ch->log, "vqxc_server_priority_remove count error");
        return 0;
    }
    --ch->foreground_count;
    return 0;
}

// ---- device input and output ----

int vqxc_server_read(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t size, void *buffer,
                     bool report, uint32_t report_total, uint32_t report_done) {
    auto *p = static_cast<uint8_t *>(buffer);
    uint32_t got = 0;
    bool reporting = false;
    if (report_total == 0) report_total = size;
    uint64_t now = sys_tick_ms();
    const uint64_t deadline = ch->deadline_ms != 0 ? ch->deadline_ms : now + ch->timeout_ms;
    // Kept in the channel: a line is read a byte at a time.
    uint64_t &ask_at = ch->ask_ms;
    if (ask_at == 0 || ask_at > now + chan_read_slice_ms) ask_at = now + chan_read_slice_ms;
    while (got < size) {
        if (ch->stopped.load()) return chan_stopped();
        if (now >= deadline)
            return vqxc_error(VQXC_E_IO, COMM_E_TIMEOUT, "communication channel read timeout");
        uint64_t left = deadline - now;
        uint32_t slice =
            left < chan_read_slice_ms ? static_cast<uint32_t>(left) : chan_read_slice_ms;
        // Each receive takes what has come, so trickled bytes cannot hold one read past the
        // deadline; a transport that cannot tell reads in small steps.
        uint32_t n = size - got;
        int rc;
        if (ch->device.transport && ch->device.transport->read_some) {
            rc = comm_device_read_some(&ch->device, 1, &n, p + got, slice);
        } else {
            if (n > chan_read_step) n = chan_read_step;
            rc = comm_device_read(&ch->device, &n, p + got, slice);
        }
        if (n > size - got) n = size - got;
        got += n;
        if (ch->stopped.load()) return chan_stopped();
        if (rc != 0 && rc != COMM_E_TIMEOUT)
            return vqxc_error(VQXC_E_IO, rc, "communication channel read failure");
        if (rc == COMM_E_TIMEOUT) reporting = report;
        now = sys_tick_ms();
        // The host is asked while the answer is awaited (and while it trickles in), so its
        // cancel ends the wait whatever the server does.
        bool ask = now >= ask_at;
        if (ask) ask_at = now + chan_read_slice_ms;
        if ((reporting && report_total > 0) || ask) {
            int32_t pct =
                reporting && report_total > 0
                    ? static_cast<int32_t>((uint64_t(report_done) + got) * 100 / report_total)
                    : -1;
            if (chan_report_int(host, VQXC_REPORT_RECEIVING, pct) == VQXC_ANSWER_NO)
                return vqxc_error_cancelled();
        }
    }
    ch->bytes_received.fetch_add(size);
    return 0;
}

int vqxc_server_read_line(vqxc_server_t *ch, const vqxs_host_sink_t *host, char *buffer,
                          uint32_t capacity) {
    if (!buffer || capacity == 0)
        return vqxc_error(VQXC_E_SYSTEM, SYS_E_INTERNAL, "no line buffer");
    uint32_t n = 0;
    for (;;) {
        char c;
        int rc = vqxc_server_read(ch, host, 1, &c, false);
        if (rc != 0) {
            buffer[n] = '\0';
            return rc;
        }
        if (c == '\r') continue;
        if (c == '\n') break;
        if (n + 1 >= capacity) {
            buffer[n] = '\0';
            return vqxc_error(VQXC_E_INVALID_DATA, 0, "received unexpected data from server");
        }
        buffer[n++] = c;
    }
    buffer[n] = '\0';
    return 0;
}

int vqxc_server_write(vqxc_server_t *ch, const vqxs_host_sink_t *, uint32_t size,
                      const void *data) {
    if (size == 0) return 0;
    if (ch->stopped.load()) return chan_stopped();
    uint32_t n = size;
    int rc = comm_device_write(&ch->device, &n, data, ch->timeout_ms);
    if (rc != 0) return chan_write_failed(rc);
    ch->bytes_sent.fetch_add(size);
    return 0;
}

int vqxc_server_write_gather(vqxc_server_t *ch, const comm_piece_t *pieces, uint32_t count) {
    if (ch->stopped.load()) return chan_stopped();
    uint32_t sent = 0;
    int rc = comm_device_write_gather(&ch->device, pieces, count, &sent, ch->timeout_ms);
    if (rc != 0) return chan_write_failed(rc);
    ch->bytes_sent.fetch_add(sent);
    return 0;
}

// Reads `size` bytes of an answer into reply (which grows with what arrives). An answer
// longer than `bound`, what its command can carry, is refused before anything is taken.
static int chan_read_answer(vqxc_server_t *ch, const vqxs_host_sink_t *host, pbuf_t *reply,
                            uint32_t size, uint32_t command, uint32_t bound) {
    if (size > chan_reply_max)
        return vqxc_error(VQXC_E_MEMORY, 0, "server answer of %lu bytes is larger than %lu",
                          static_cast<unsigned long>(size),
                          static_cast<unsigned long>(chan_reply_max));
    if (size > bound && command == 0)
        return vqxc_error(VQXC_E_INVALID_DATA, 0,
                          "server text answer of %lu bytes is longer than %lu",
                          static_cast<unsigned long>(size), static_cast<unsigned long>(bound));
    if (size > bound)
        return vqxc_error(VQXC_E_INVALID_DATA, 0,
                          "server answer of %lu bytes to command %lu, which carries at most %lu",
                          static_cast<unsigned long>(size), static_cast<unsigned long>(command),
                          static_cast<unsigned long>(bound));
    uint32_t first = size < chan_grow_step ? size : chan_grow_step;
    if (pbuf_reset(reply, first) != 0 || (size > 0 && !reply->data))
        return vqxc_error_mem_size(VQXC_E_MEMORY, 0, size);
    uint32_t done = 0;
    while (done < size) {
        uint32_t step = size - done < chan_grow_step ? size - done : chan_grow_step;
        if (reply->capacity - done < step) {
            reply->length = done;
            if (pbuf_reserve(reply, step) != 0) return vqxc_error_mem_size(VQXC_E_MEMORY, 0, size);
        }
        int rc = vqxc_server_read(ch, host, step, reply->data + done, true, size, done);
        if (rc != 0) return rc;
        done += step;
    }
    reply->length = size;
    reply->cursor = 0;
    return 0;
}

// ---- answers written to a file ----

namespace {

int chan_stream_write_failed(vqxc_stream_t *st) {
    st->write_failed = 1;
    return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_FILE_INVALID, "cannot write the answer to its file");
}

int chan_stream_write(vqxc_stream_t *st, const uint8_t *p, uint32_t size) {
    while (size > 0) {
        ssize_t n = ::write(st->fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return chan_stream_write_failed(st);
        p += n;
        size -= static_cast<uint32_t>(n);
        st->written += static_cast<uint64_t>(n);
    }
    return 0;
}

// Takes the bytes of an earlier attempt off the file again; false when it cannot be done (a
// pipe, a file that refuses).
bool chan_stream_cut(vqxc_stream_t *st) {
    if (st->written == 0) return true;
    if (st->start < 0 || ftruncate(st->fd, st->start) != 0 ||
        lseek(st->fd, st->start, SEEK_SET) != st->start)
        return false;
    st->written = 0;
    return true;
}

// The data of a final answer of `size` bytes written to the stream's file as it arrives, one
// grow step at a time, its CRC taken along and compared with the header's at the end.
int chan_read_stream(vqxc_server_t *ch, const vqxs_host_sink_t *host, vqxc_stream_t *st,
                     const vqxs_packet_header_t &h) {
    const uint32_t size = h.data_size;
    if (size > chan_stream_max)
        return vqxc_error(VQXC_E_MEMORY, 0, "server file answer of %lu bytes is larger than %lu",
                          static_cast<unsigned long>(size),
                          static_cast<unsigned long>(chan_stream_max));
    if (size == 0) return h.data_crc == 0 ? 0 : chan_bad_data_crc();
    const uint32_t block = size < chan_grow_step ? size : chan_grow_step;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[block]);
    if (!buffer) return vqxc_error_mem_size(VQXC_E_MEMORY, 0, block);
    uint32_t crc = 0;
    for (uint32_t done = 0; done < size;) {
        const uint32_t step = size - done < block ? size - done : block;
        int rc = vqxc_server_read(ch, host, step, buffer.get(), true, size, done);
        if (rc != 0) return rc;
        crc = vqx::crc32_update(crc, buffer.get(), step);
        rc = chan_stream_write(st, buffer.get(), step);
        if (rc != 0) return rc;
        done += step;
    }
    if (crc != h.data_crc) return chan_bad_data_crc();
    return 0;
}

} // namespace

// ---- exchanges ----

int vqxc_server_exchange(vqxc_server_t *ch, const vqxs_host_sink_t *host, vqxs_call_t *call) {
    int failed = ch->last_failure.load();
    if (failed != 0) return vqxc_error(failed, 0, "communication channel failed before");
    if (chan_report_int(host, VQXC_REPORT_SENDING, -1) == VQXC_ANSWER_NO)
        return vqxc_error_cancelled();
    // The file gets the answer of this attempt alone (and of this call alone: not of the
    // login a repeat runs first).
    vqxc_stream_t *stream = ch->stream && ch->stream->call == call ? ch->stream : nullptr;
    if (stream && !chan_stream_cut(stream)) return chan_stream_write_failed(stream);

    const void *data = call->request ? call->request->data : nullptr;
    uint32_t length = call->request ? call->request->length : 0;
    uint16_t id = ch->packet_number++;
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, id, call->command, call->parameter, 0, data, length);
    // Header and data in one write: the engine would otherwise get the data only after this
    // side's delayed acknowledgement.
    const comm_piece_t pieces[] = {{raw, sizeof raw}, {data, data != nullptr ? length : 0}};
    int rc = vqxc_server_write_gather(ch, pieces, 2);
    if (rc != 0) {
        ch->last_failure.store(rc);
        return rc;
    }

    // One deadline for the whole answer, from the moment the request went out.
    ch->deadline_ms = sys_tick_ms() + ch->timeout_ms;
    ch->ask_ms = 0;
    chan_report_int(host, VQXC_REPORT_RECEIVING, -1);
    pbuf_t scratch;
    pbuf_init(&scratch);
    uint32_t progress_packets = 0;
    for (;;) {
        rc = vqxc_server_read(ch, host, sizeof raw, raw, false);
        if (rc != 0) break;
        vqxs_packet_header_t h;
        if (vqxs_packet_check_header(raw, &h) != VQXS_PACKET_OK || h.request_id != id) {
            rc = vqxc_error(VQXC_E_INVALID_DATA, 0, "invalid packet header received");
            break;
        }
        if (!call->reply && h.data_size != 0) {
            rc = vqxc_error_mem_size(VQXC_E_MEMORY, 0, h.data_size);
            break;
        }
        if (h.command == VQXS_PACKET_PROGRESS && ++progress_packets > VQXC_PROGRESS_PACKETS_MAX) {
            rc = vqxc_error(VQXC_E_INVALID_DATA, 0,
                            "more than %u intermediate packets received for one request",
                            VQXC_PROGRESS_PACKETS_MAX);
            break;
        }
        // A successful final answer to a call that writes it to a file goes there as it comes.
        if (stream && h.command != VQXS_PACKET_PROGRESS && h.parameter == 0) {
            rc = chan_read_stream(ch, host, stream, h);
            if (rc == 0) chan_report_int(host, VQXC_REPORT_RECEIVING, -1);
            break;
        }
        pbuf_t *into = call->reply ? call->reply : &scratch;
        // An intermediate packet carries a report of the engine's own: the general cap alone.
        const uint32_t bound =
            h.command == VQXS_PACKET_PROGRESS ? chan_reply_max : vqxc_answer_bound(call->command);
        rc = chan_read_answer(ch, host, into, h.data_size, call->command, bound);
        if (rc != 0) break;
        if (vqxs_packet_check_data(&h, into->data) != VQXS_PACKET_OK) {
            rc = chan_bad_data_crc();
            break;
        }
        if (h.command == VQXS_PACKET_PROGRESS) {
            if (call->reply)
                chan_report(host, VQXC_HOST_INFO, static_cast<int>(h.parameter), into->length,
                            into->data);
            continue;
        }
        chan_report_int(host, VQXC_REPORT_RECEIVING, -1);
        rc = chan_status_result(h.parameter, h.system_error);
        break;
    }
    ch->deadline_ms = 0;
    pbuf_free(&scratch);
    // A broken, timed-out or abandoned answer leaves the connection out of step: it is dead
    // from now on, and nothing more is sent on it. A refusal is a complete answer.
    if (rc == VQXC_E_CANCELLED || (rc != 0 && !chan_refused(rc))) ch->last_failure.store(rc);
    return rc;
}

int vqxc_server_text_command(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *line,
                             pbuf_t *reply) {
    chan_report(host, VQXC_HOST_INFO, VQXC_REPORT_WAITING, 0, nullptr);
    if (!ch->mutexes_ready || !line || !reply)
        return vqxc_error(VQXC_E_SYSTEM, SYS_E_INTERNAL, "text command without channel");
    if (sys_mutex_lock(&ch->channel_mutex) != 0) return chan_lock_failed();
    int rc = vqxc_server_write(ch, host, static_cast<uint32_t>(strlen(line)), line);
    char status[chan_status_line];
    unsigned code = 0, length = 0;
    // The status line and the data that follows share one deadline.
    if (rc == 0) ch->deadline_ms = sys_tick_ms() + ch->timeout_ms;
    ch->ask_ms = 0;
    if (rc == 0) rc = vqxc_server_read_line(ch, host, status, sizeof status);
    if (rc == 0 && sscanf(status, "%u %u ", &code, &length) != 2)
        rc = vqxc_error(VQXC_E_INVALID_DATA, 0, "received unexpected status answer: %s", status);
    if (rc == 0) rc = chan_read_answer(ch, host, reply, length, 0, VQXC_REPLY_TEXT_MAX);
    ch->deadline_ms = 0;
    if (rc == 0) {
        switch (code) {
        case 0:
            break;
        case chan_status_access:
            rc = vqxc_error_access_denied();
            break;
        case chan_status_login:
            rc = chan_login_refused();
            break;
        case chan_status_tls:
            rc = vqxc_error(VQXC_E_TLS, 0, "the server cannot start TLS");
            break;
        default:
            rc = chan_server_error(code);
            break;
        }
    }
    if (rc != 0) ch->last_failure.store(rc);
    sys_mutex_unlock(&ch->channel_mutex);
    return rc;
}

// ---- calls ----

int vqxc_server_call(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                     pbuf_t *request, pbuf_t *reply, int priority) {
    vqxs_call_t call{};
    call.command = command;
    call.parameter = 0;
    call.request = request;
    call.reply = reply;
    call.connection = nullptr;
    call.rights = ch->rights;
    return vqxc_server_call_internal(ch, host, &call, priority);
}

int vqxc_server_device_call(vqxc_server_t *ch, const vqxs_host_sink_t *host, pbuf_t *request,
                            pbuf_t *reply, uint32_t device_number, uint32_t function_number) {
    vqxs_call_t call{};
    call.command = VQXC_CMD_DEVICE;
    call.parameter = device_number + function_number * 65536u;
    call.request = request;
    call.reply = reply;
    call.rights = ch->rights;
    return vqxc_server_call_internal(ch, host, &call, VQXC_PRIORITY_FOREGROUND);
}

static int chan_call_in_process(vqxc_server_t *ch, const vqxs_host_sink_t *host, vqxs_call_t *call,
                                int priority) {
    if (!ch->mutexes_ready) {
        vqxc_log_line(ch->log, "vqxc_server_call_internal handler_call is empty");
        return chan_not_initialised();
    }
    if (sys_mutex_lock(&ch->channel_mutex) != 0) {
        vqxc_log_line(ch->log, "vqxc_server_call_internal access error");
        return chan_lock_failed();
    }
    int rc = vqxc_server_priority_check(ch, priority, true);
    if (rc != 0) {
        sys_mutex_unlock(&ch->channel_mutex);
        return rc;
    }
    call->connection = nullptr;
    if (!ch->engine.call || !ch->engine_handle) {
        sys_mutex_unlock(&ch->channel_mutex);
        vqxc_log_line(ch->log, "vqxc_server_call_internal handler_call is empty");
        return vqxc_error(VQXC_E_SYSTEM, SYS_E_INTERNAL, "engine call function missing");
    }
    rc = ch->engine.call(ch->engine_handle, host, call);
    if (sys_mutex_unlock(&ch->channel_mutex) != 0 && rc == 0)
        return chan_unlock_failed(sys_last_error());
    // End of session is the only non-zero result that is a success.
    if (rc == 0 || rc == chan_engine_bye) {
        if (call->reply) pbuf_rewind(call->reply);
        return 0;
    }
    if (rc == chan_engine_busy || rc == chan_engine_locked) {
        vqxc_log_line(ch->log, "vqxc_server_call_internal server busy");
        return chan_busy(vqxs_packet_status(rc));
    }
    vqxc_log_line(ch->log, "vqxc_server_call_internal error: %d", rc);
    return chan_engine_error(ch, VQXC_E_SERVER, rc);
}

int vqxc_server_call_internal(vqxc_server_t *ch, const vqxs_host_sink_t *host, vqxs_call_t *call,
                              int priority) {
    if (!call) return vqxc_error(VQXC_E_SYSTEM, SYS_E_INTERNAL, "server call with null call_param");
    vqxc_log_line(ch->log, "vqxc_server_call_internal: %lu", (unsigned long)call->command);
    call->rights = ch->rights;
    vqxc_server_priority_add(ch, priority);

    if (ch->in_process) {
        int rc = chan_call_in_process(ch, host, call, priority);
        vqxc_server_priority_remove(ch, priority);
        return rc;
    }

    chan_report(host, VQXC_HOST_INFO, VQXC_REPORT_WAITING, 0, nullptr);
    if (!ch->mutexes_ready) {
        vqxc_server_priority_remove(ch, priority);
        return chan_not_initialised();
    }
    if (sys_mutex_lock(&ch->channel_mutex) != 0) {
        vqxc_log_line(ch->log, "vqxc_server_call_internal access error");
        vqxc_server_priority_remove(ch, priority);
        return chan_lock_failed();
    }
    uint32_t request_cursor = call->request ? call->request->cursor : 0;
    int rc = vqxc_server_priority_check(ch, priority, true);
    if (rc == 0 && !ch->open.load()) {
        // Not an exchange failure: nothing is recorded.
        sys_mutex_unlock(&ch->channel_mutex);
        vqxc_server_priority_remove(ch, priority);
        return vqxc_error(VQXC_E_SYSTEM, SYS_E_CLOSING, "session not open");
    }
    // An answer abandoned by a cancel (or a failure left without the repeat) left the connection
    // out of step: it is opened again before anything more is sent.
    if (rc == 0 && ch->reopen_first && call->command != VQXC_CMD_END_SESSION) {
        ch->reopen_first = 0;
        vqxc_log_line(ch->log, "vqxc_server_call_internal re-open of a failed connection");
        rc = vqxc_server_remote_restart(ch, host);
    }
    bool repeated = false;
    while (rc == 0) {
        bool failed_before = ch->last_failure.load() != 0;
        rc = vqxc_server_exchange(ch, host, call);
        if (rc == 0) break;
        // The file refused the answer: another attempt would meet the same file. The connection
        // is out of step and is opened again by the next call.
        if (ch->stream && ch->stream->call == call && ch->stream->write_failed) {
            if (ch->last_failure.load() != 0) ch->reopen_first = 1;
            sys_mutex_unlock(&ch->channel_mutex);
            vqxc_server_priority_remove(ch, priority);
            return rc;
        }
        if (call->command == VQXC_CMD_LOGIN || call->command == VQXC_CMD_END_SESSION ||
            failed_before || chan_not_recorded(rc) || repeated || ch->stopped.load())
            break;
        // A refusal is the server's answer: it comes back at once with its code and the
        // session is kept. Only a broken or timed-out connection is opened again.
        if (chan_refused(rc) || (rc == VQXC_E_IO && ch->quiet_failures)) {
            // Returned at once, not recorded; a dead connection is opened again by the next
            // call.
            if (!chan_refused(rc)) ch->reopen_first = 1;
            sys_mutex_unlock(&ch->channel_mutex);
            vqxc_server_priority_remove(ch, priority);
            return rc;
        }
        vqxc_log_line(ch->log, "vqxc_server_call_internal error: %d, call repeat", rc);
        chan_report(host, VQXC_HOST_INFO, VQXC_REPORT_REPEAT, 0, nullptr);
        ++ch->repeats;
        repeated = true;
        sys_error_t first{};
        sys_error_get(&first.code, &first.kind, &first.system_code, nullptr);
        const char *first_text = nullptr;
        sys_error_get(nullptr, nullptr, nullptr, &first_text);
        snprintf(first.text, sizeof first.text, "%s", first_text ? first_text : "");
        int first_rc = rc;
        if (vqxc_server_remote_restart(ch, host) != 0) {
            rc = first_rc;
            sys_error_set(first.code, first.kind, first.system_code, "%s", first.text);
            break;
        }
        if (call->reply) pbuf_rewind(call->reply);
        if (call->request) call->request->cursor = request_cursor;
        rc = vqxc_server_priority_check(ch, priority, true);
    }
    if (rc == VQXC_E_CANCELLED && ch->last_failure.load() == VQXC_E_CANCELLED) ch->reopen_first = 1;
    if (rc != 0) {
        vqxc_log_line(ch->log, "vqxc_server_call_internal error: %d, cmd: %lu", rc,
                      (unsigned long)call->command);
        if (!chan_refused(rc)) ch->last_failure.store(rc);
        sys_mutex_unlock(&ch->channel_mutex);
        vqxc_server_priority_remove(ch, priority);
        return rc;
    }
    int unlock = sys_mutex_unlock(&ch->channel_mutex);
    vqxc_server_priority_remove(ch, priority);
    if (unlock != 0) return chan_unlock_failed(unlock);
    if (call->reply) pbuf_rewind(call->reply);
    return 0;
}

int vqxc_server_call_to_file(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                             pbuf_t *request, int fd, int priority) {
    if (fd < 0) return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, "no file");
    vqxs_call_t call{};
    vqxc_stream_t st;
    st.call = &call;
    st.fd = fd;
    const off_t start = lseek(fd, 0, SEEK_CUR);
    st.start = start >= 0 ? static_cast<int64_t>(start) : -1;
    pbuf_t reply;
    pbuf_init(&reply);
    call.command = command;
    call.request = request;
    call.reply = &reply;
    int rc = 0;
    if (ch->in_process) {
        // Nothing crosses a socket: the engine's answer is written whole.
        rc = vqxc_server_call_internal(ch, host, &call, priority);
        if (rc == 0 && reply.length > 0) rc = chan_stream_write(&st, reply.data, reply.length);
    } else {
        // The channel mutex is recursive: held here, the stream is this call's alone. The
        // priority is taken first so that a background download gives way meanwhile.
        vqxc_server_priority_add(ch, priority);
        if (!ch->mutexes_ready) {
            rc = chan_not_initialised();
        } else if (sys_mutex_lock(&ch->channel_mutex) != 0) {
            rc = chan_lock_failed();
        } else {
            ch->stream = &st;
            rc = vqxc_server_call_internal(ch, host, &call, priority);
            ch->stream = nullptr;
            sys_mutex_unlock(&ch->channel_mutex);
        }
        vqxc_server_priority_remove(ch, priority);
    }
    vqxc_server_free_reply(ch, &reply);
    if (rc != 0 && !chan_stream_cut(&st))
        vqxc_log_line(ch->log, "vqxc_server_call_to_file: the incomplete file is left as it is");
    return rc;
}

// ---- end ----

int vqxc_server_close(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    if (ch->in_process) {
        if (ch->engine.close && ch->engine_handle) {
            int rc = ch->engine.close(ch->engine_handle, host);
            if (rc != 0) chan_engine_error(ch, VQXC_E_SERVER, rc);
        }
        ch->engine_handle = nullptr;
    } else {
        chan_report(host, VQXC_HOST_INFO, VQXC_REPORT_CLOSING, 0, nullptr);
        if (ch->device_created) comm_device_abort(&ch->device);
    }
    ch->open.store(0);
    return 0;
}

int vqxc_server_free_reply(vqxc_server_t *ch, pbuf_t *buffer) {
    if (!buffer) return 0;
    if (ch->in_process && ch->engine.free) {
        int rc = ch->engine.free(buffer);
        pbuf_init(buffer);
        if (rc != 0) return chan_engine_error(ch, VQXC_E_SYSTEM, rc);
        return 0;
    }
    pbuf_free(buffer);
    return 0;
}

int vqxc_server_engine_error(vqxc_server_t *ch, int code) {
    return chan_engine_error(ch, code, code);
}

int vqxc_server_destroy(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    void *owner = ch->owner;
    vqxc_log_t *log = ch->log;
    if (ch->mutexes_ready && sys_mutex_lock(&ch->channel_mutex) != 0) {
        vqxc_log_line(log, "vqxc_server_destroy access error");
        return chan_lock_failed();
    }
    vqxc_server_free_reply(ch, &ch->reply1);
    vqxc_server_free_reply(ch, &ch->reply2);
    pbuf_free(&ch->request1);
    pbuf_free(&ch->request2);
    if (ch->in_process) {
        chan_report(host, VQXC_HOST_INFO, VQXC_REPORT_ENGINE_CLOSE, 0, nullptr);
        if (ch->engine_unload) ch->engine_unload(ch);
    } else if (ch->device_created) {
        vqxc_abort_unregister(&ch->device);
        comm_device_close(&ch->device);
        comm_device_destroy(&ch->device);
        ch->device_created = 0;
    }
    if (ch->tls_context) tls_context_free(ch->tls_context);
    ch->tls_context = nullptr;
    if (ch->transports_held) vqxc_transports_release();
    ch->transports_held = 0;
    if (ch->mutexes_ready) {
        sys_mutex_unlock(&ch->channel_mutex);
        sys_mutex_destroy(&ch->channel_mutex);
    }
    vqxc_server_init(ch, owner);
    ch->log = log;
    return 0;
}

void vqxc_reply_t::release() {
    if (engine_free) {
        engine_free(&buffer);
        pbuf_init(&buffer);
    } else {
        pbuf_free(&buffer);
    }
}

const char *vqxc_buf_get_string(pbuf_t *buffer) {
    const char *s = nullptr;
    if (!buffer || pbuf_get_string_ref(buffer, &s, nullptr) != 0)
        throw std::system_error(13, std::system_category(), "invalid string in server answer");
    return s;
}
