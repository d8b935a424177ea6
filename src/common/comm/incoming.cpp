#include "common/comm/incoming.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <new>

#include "common/comm/server_common.h"
#include "common/log.h"
#include "common/sys/time.h"

namespace {

const char *const k_log_name = "incoming server";

#define INCOMING_TRACE(...) SYS_LOG_TRACE(0, k_log_name, __VA_ARGS__)

// A client whose busy count does not fall within this time has its channel aborted, which
// ends the operation that holds it.
constexpr auto k_busy_wait = std::chrono::seconds(100);
constexpr auto k_stop_poll = std::chrono::milliseconds(500);
// Flushes closer together than this form a series; a series of more than 7 drops the client.
constexpr uint32_t k_flush_series_sec = 60;
constexpr uint16_t k_flush_series_max = 6;
constexpr uint32_t k_flush_pause_ms = 1000;

struct incoming_context {
    comm_server_host_t host;                     // the "inet:tcp/" server channel and its thread
    std::list<comm_incoming_client_t *> clients; // owned; freed by each client's thread
    size_t arriving = 0;             // clients past the limit check, not yet listed or refused
    std::mutex mutex;                // guards clients, arriving and every listed record
    std::condition_variable changed; // a client stopped or a busy count fell
    int32_t idle_limit = COMM_INCOMING_DEFAULT_IDLE_LIMIT;
    comm_incoming_callback_t callback{nullptr, nullptr};
    comm_server_limits_t limits{COMM_INCOMING_DEFAULT_MAX_CLIENTS,
                                COMM_SERVER_DEFAULT_MAX_CLIENT_BYTES};
    // The lines about connections, limited per peer address: a peer that connects and hangs
    // up in a loop writes no more than its share.
    sys::peer_log peer_log{SYS_PEER_LOG_LINES, SYS_PEER_LOG_PERIOD_MS, SYS_PEER_LOG_TABLE,
                           k_log_name, "connection", nullptr};
};

incoming_context *context_of(void *ctx) {
    return static_cast<incoming_context *>(ctx);
}

uint32_t now_sec() {
    return static_cast<uint32_t>(sys_tick_sec());
}

const char *description_of(const comm_incoming_client_t *c) {
    return c->description[0] ? c->description : "?";
}

// Under the context's mutex.
void stop_client(incoming_context *ic, comm_incoming_client_t *c, const char *why) {
    if (!c->stopped) INCOMING_TRACE("%s <%s>", why, description_of(c));
    c->stopped = 1;
    ic->changed.notify_all();
}

// Under the context's mutex. Ages are computed in 64 bits so that no limit overflows.
void check_idle(incoming_context *ic, comm_incoming_client_t *c, uint32_t now) {
    if (c->stopped) return;
    int64_t age = static_cast<int64_t>(now) - c->last_read;
    int64_t limit = c->idle_limit;
    if (age > limit && ic->clients.size() > 1)
        stop_client(ic, c, "check client short stop");
    else if (age > 2 * limit)
        stop_client(ic, c, "check client long stop");
}

void peer_text(comm_device_t *channel, char *text, size_t size) {
    std::memset(text, 0, size);
    if (comm_device_control(channel, COMM_CTL_REMOTE_HOST_PORT, static_cast<uint32_t>(size - 1),
                            text) != 0 ||
        text[0] == '\0')
        std::snprintf(text, size, "?");
}

// The client handler of the server channel: runs on the accepted connection's own thread and
// keeps the client listed until it is stopped or the server stops.
int client_loop(comm_device_t *channel, void *user) {
    incoming_context *ic = context_of(user);
    char address[64] = {};
    if (comm_device_control(channel, COMM_CTL_REMOTE_ADDRESS, sizeof address - 1, address) != 0 ||
        address[0] == '\0')
        std::snprintf(address, sizeof address, "?");
    if (ic->peer_log.admit(address))
        sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "loop start, <%s>",
                      ic->host.path.c_str());

    comm_incoming_callback_t callback;
    int32_t idle_limit;
    {
        std::lock_guard<std::mutex> g(ic->mutex);
        uint32_t now = now_sec();
        for (comm_incoming_client_t *c : ic->clients)
            check_idle(ic, c, now);
        // A stopped client is on its way out (its thread removes it at once), so only the
        // clients still served count against the limit; so do those let in but still in the
        // new-client callback, or two that connect together could both pass the check.
        size_t served = ic->arriving;
        for (const comm_incoming_client_t *c : ic->clients)
            if (!c->stopped) served++;
        if (served >= ic->limits.max_clients) {
            if (ic->peer_log.admit(address)) {
                char peer[64];
                peer_text(channel, peer, sizeof(peer));
                sys_log_print(nullptr, SYS_LOG_WARNING, k_log_name,
                              "client refused, %u clients listed, <%s>",
                              static_cast<unsigned>(served), peer);
            }
            return 0;
        }
        callback = ic->callback;
        idle_limit = ic->idle_limit;
        ic->arriving++;
    }
    auto arrived = [ic] {
        std::lock_guard<std::mutex> g(ic->mutex);
        ic->arriving--;
    };

    auto *rec = new (std::nothrow) comm_incoming_client_t(); // every field zero
    if (!rec) {
        arrived();
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    rec->channel = channel;
    rec->last_read = now_sec();
    rec->idle_limit = idle_limit;
    if (callback.func && callback.user) {
        callback.func(callback.user, rec);
        rec->description[sizeof(rec->description) - 1] = '\0';
        if (rec->stopped) {
            INCOMING_TRACE("loop client stop <%s>", description_of(rec));
            delete rec;
            arrived();
            return 0;
        }
    }

    std::unique_lock<std::mutex> lock(ic->mutex);
    ic->arriving--;
    ic->clients.push_back(rec);
    for (;;) {
        if (rec->stopped) {
            INCOMING_TRACE("loop client stop <%s>", description_of(rec));
            break;
        }
        if (channel->closing) {
            INCOMING_TRACE("loop comm stop <%s>", description_of(rec));
            break;
        }
        // The server's shutdown marks the channel closing without a signal; the poll finds it.
        ic->changed.wait_for(lock, k_stop_poll);
    }

    rec->stopped = 1;
    INCOMING_TRACE("remove client, stop <%s>", description_of(rec));
    // The driver's thread may still be inside an operation on this channel: the record and the
    // channel live until it has left.
    if (!ic->changed.wait_for(lock, k_busy_wait, [rec] { return rec->busy == 0; })) {
        lock.unlock();
        comm_device_abort(channel);
        lock.lock();
        ic->changed.wait(lock, [rec] { return rec->busy == 0; });
    }
    ic->clients.remove(rec);
    lock.unlock();
    delete rec;
    if (ic->peer_log.admit(address))
        sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "loop end, <%s>",
                      ic->host.path.c_str());
    return 0;
}

// The current client (first listed, not stopped), marked busy; NULL when none.
comm_incoming_client_t *acquire_current(incoming_context *ic) {
    std::lock_guard<std::mutex> g(ic->mutex);
    for (comm_incoming_client_t *c : ic->clients) {
        if (!c->stopped) {
            c->busy++;
            return c;
        }
    }
    return nullptr;
}

// Under the context's mutex.
void release(incoming_context *ic, comm_incoming_client_t *c) {
    c->busy--;
    ic->changed.notify_all();
}

bool is_broken(int rc) {
    // A connection that was reset or that the peer closed will not carry data again.
    return rc == COMM_E_BROKEN || rc == COMM_E_PEER_CLOSED;
}

void release_lists(incoming_context *ic) {
    std::lock_guard<std::mutex> g(ic->mutex);
    // Client threads have all ended once the server channel is closed; nothing is listed.
    for (comm_incoming_client_t *c : ic->clients)
        delete c;
    ic->clients.clear();
    ic->idle_limit = COMM_INCOMING_DEFAULT_IDLE_LIMIT;
    ic->callback = {nullptr, nullptr};
}

void stop_server(incoming_context *ic) {
    {
        std::lock_guard<std::mutex> g(ic->mutex);
        for (comm_incoming_client_t *c : ic->clients)
            stop_client(ic, c, "close, stop");
    }
    comm_server_host_stop(&ic->host);
}

// ---- transport operations ----

int op_close(void *ctx);

int op_destroy(void *ctx) {
    incoming_context *ic = context_of(ctx);
    if (sys_thread_is_joinable(&ic->host.thread)) op_close(ctx);
    return 0;
}

int op_open(void *ctx, const char *remainder) {
    incoming_context *ic = context_of(ctx);
    int r = comm_server_host_create(&ic->host, "tcp/", remainder);
    if (r != 0) return r;
    r = comm_server_host_start(&ic->host, "incoming", k_log_name, client_loop, ic, nullptr);
    if (r == 0) return 0;
    stop_server(ic);
    release_lists(ic);
    return r;
}

int op_close(void *ctx) {
    incoming_context *ic = context_of(ctx);
    sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "stop, <%s>", ic->host.path.c_str());
    stop_server(ic);
    release_lists(ic);
    ic->peer_log.flush();
    sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "stopped");
    return 0;
}

int no_client(uint32_t *length) {
    INCOMING_TRACE("waiting for client");
    if (length) *length = 0;
    return COMM_E_TIMEOUT;
}

int op_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *param) {
    incoming_context *ic = context_of(ctx);
    comm_incoming_client_t *c = acquire_current(ic);
    if (!c) return no_client(length);
    int rc = comm_device_read_ex(c->channel, length, buf, timeout_ms, param);
    std::lock_guard<std::mutex> g(ic->mutex);
    if (rc == 0)
        c->last_read = now_sec();
    else if (is_broken(rc))
        stop_client(ic, c, "read abort, stop");
    else
        check_idle(ic, c, now_sec());
    release(ic, c);
    return rc;
}

int op_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *param) {
    incoming_context *ic = context_of(ctx);
    comm_incoming_client_t *c = acquire_current(ic);
    if (!c) return no_client(length);
    int rc = comm_device_write_ex(c->channel, length, buf, timeout_ms, param);
    std::lock_guard<std::mutex> g(ic->mutex);
    if (rc == 0) {
        // A read answered by a write ends a series of flushes.
        if (c->last_flush < c->last_read) {
            c->last_flush = 0;
            c->flush_count = 0;
        }
    } else if (is_broken(rc)) {
        stop_client(ic, c, "write abort, stop");
    } else {
        check_idle(ic, c, now_sec());
    }
    release(ic, c);
    return rc;
}

// A device that keeps sending what the driver cannot understand makes it flush again and
// again; a long series of flushes drops the client so that another one can be served.
int op_flush(void *ctx, comm_param *param) {
    incoming_context *ic = context_of(ctx);
    comm_incoming_client_t *c = acquire_current(ic);
    if (!c) return no_client(nullptr);
    uint32_t now = now_sec();
    {
        std::lock_guard<std::mutex> g(ic->mutex);
        c->flush_count++;
    }
    sys_sleep(k_flush_pause_ms);
    int rc = comm_device_flush_ex(c->channel, param);
    std::lock_guard<std::mutex> g(ic->mutex);
    if (c->last_flush == 0 || now - c->last_flush >= k_flush_series_sec)
        c->flush_count = 0;
    else if (c->flush_count > k_flush_series_max)
        stop_client(ic, c, "flush stop");
    c->last_flush = now;
    release(ic, c);
    return rc;
}

int op_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    incoming_context *ic = context_of(ctx);
    switch (code) {
    case COMM_CTL_IDENTIFY_CLIENT: {
        if (length != COMM_INCOMING_IDENTIFY_SIZE || !buf) return SYS_E_INTERNAL;
        auto *text = static_cast<char *>(buf);
        uint8_t *flag = static_cast<uint8_t *>(buf) + 64;
        comm_incoming_client_t *c = acquire_current(ic);
        if (!c) {
            *flag = 0;
            return COMM_E_TIMEOUT;
        }
        char peer[64];
        peer_text(c->channel, peer, sizeof(peer));
        std::memcpy(text, peer, sizeof(peer));
        *flag = 1;
        std::lock_guard<std::mutex> g(ic->mutex);
        std::memcpy(c->description, peer, sizeof(c->description));
        c->identified = 1;
        release(ic, c);
        return 0;
    }
    case COMM_CTL_IDLE_LIMIT: {
        if (length != sizeof(int32_t) || !buf) return SYS_E_INTERNAL;
        int32_t v;
        std::memcpy(&v, buf, sizeof(v));
        std::lock_guard<std::mutex> g(ic->mutex);
        ic->idle_limit = v;
        return 0;
    }
    case COMM_CTL_NEW_CLIENT_CALLBACK: {
        if (length != sizeof(comm_incoming_callback_t) || !buf) return SYS_E_INTERNAL;
        std::lock_guard<std::mutex> g(ic->mutex);
        std::memcpy(&ic->callback, buf, sizeof(ic->callback));
        return 0;
    }
    case COMM_CTL_SERVER_LIMITS:
        return comm_server_limits_control(&ic->limits, &ic->mutex, length, buf);
    default:
        return 0;
    }
}

} // namespace

extern const comm_transport_t comm_transport_incoming = {
    .prefix = "incoming:",
    VQX_CONTEXT(incoming_context),
    .destroy = op_destroy,
    .open = op_open,
    .close = op_close,
    .read_ex = op_read,
    .write_ex = op_write,
    .flush = op_flush,
    .control = op_control,
};
