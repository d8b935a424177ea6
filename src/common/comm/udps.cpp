#include "common/comm/udps.h"

#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "common/comm/server_common.h"
#include "common/log.h"

namespace {

const char *const k_log_name = "udp server";
const char *const k_trace_name = "udp_server";

#define UDPS_TRACE(...) SYS_LOG_TRACE(0, k_trace_name, __VA_ARGS__)

constexpr uint32_t k_read_timeout_ms = 2000;
// Datagrams taken by one read, and the room of each (the largest UDP datagram).
constexpr uint32_t k_batch = 32;
constexpr uint32_t k_datagram_room = 65536;
// Bytes of a datagram shown in a trace line.
constexpr uint32_t k_dump_max = 202;

struct udps_context {
    comm_server_host_t host;            // the "inet:udp/" server channel and its thread
    std::atomic<bool> receiving{false}; // the receive loop has flushed and reads
    std::list<comm_udps_receiver_t> receivers;
    std::mutex mutex; // guards receivers, limits and dropping
    std::atomic<bool> alive{true};
    comm_server_limits_t limits{COMM_INCOMING_DEFAULT_MAX_CLIENTS,
                                COMM_SERVER_DEFAULT_MAX_CLIENT_BYTES};
    std::set<object_fifo_t *> dropping; // fifos whose last datagram was dropped at the cap
    sock_addr_t last_sender{};          // of the datagram offered last (guarded by mutex)
};

udps_context *context_of(void *ctx) {
    return static_cast<udps_context *>(ctx);
}

void sender_text(const sock_addr_t *from, char *buf, size_t size) {
    if (!from || from->length == 0 || sock_address_text(from, 1, buf, size) != 0)
        std::snprintf(buf, size, "?");
}

void trace_datagram(const char *what, const uint8_t *data, uint32_t size, const char *sender) {
    if (!sys_debug_trace_on(0)) return;
    if (size <= 9) {
        sys_log_debug(nullptr, k_trace_name, "%s, data size: %u, <%s>", what, size, sender);
        return;
    }
    static const char digits[] = "0123456789abcdef";
    char dump[2 * k_dump_max + 1];
    uint32_t n = size < k_dump_max ? size : k_dump_max;
    for (uint32_t i = 0; i < n; i++) {
        dump[2 * i] = digits[data[i] >> 4];
        dump[2 * i + 1] = digits[data[i] & 15];
    }
    dump[2 * n] = '\0';
    sys_log_debug(nullptr, k_trace_name, "%s, data size: %u, <%s>, data: %s", what, size, sender,
                  dump);
}

// Offers one datagram to the receivers, in list order; the first that claims it gets it. The
// datagram is queued without waking the fifo's consumer: the fifo is returned (NULL when
// nothing was queued) for the announcement after the burst.
object_fifo_t *dispatch(udps_context *uc, const sock_addr_t *from, const uint8_t *data,
                        uint32_t size) {
    std::lock_guard<std::mutex> g(uc->mutex);
    uc->last_sender = *from;
    for (const comm_udps_receiver_t &r : uc->receivers) {
        object_fifo_t *out = nullptr;
        if (!r.func || !r.func(r.user, from, data, size, &out)) continue;
        UDPS_TRACE("add rx data");
        if (!out) return nullptr;
        // An extendable fifo would grow without bound behind a slow reader.
        sys_mutex_lock(&out->lock);
        uint64_t held = static_cast<uint64_t>(out->queued) * out->item_size;
        sys_mutex_unlock(&out->lock);
        if (object_fifo_is_extendable(out) && held + size > uc->limits.max_client_bytes) {
            if (uc->dropping.insert(out).second) {
                char sender[64];
                sender_text(from, sender, sizeof(sender));
                sys_log_print(nullptr, SYS_LOG_WARNING, k_log_name,
                              "receiver queue full (%llu bytes), datagram dropped, <%s>",
                              static_cast<unsigned long long>(held), sender);
            }
            return nullptr;
        }
        if (object_fifo_put_quiet(out, data, size) != 0) return nullptr;
        uc->dropping.erase(out);
        return out;
    }
    return nullptr;
}

// The handler of the server channel: runs on the server thread, on the bound socket itself.
// Each read takes the burst that has come (up to k_batch datagrams, each whole); the datagrams
// are then offered in arrival order, a longer one in pieces of COMM_UDPS_DATAGRAM_MAX bytes,
// and the consumers of the fifos they went into are woken once the whole burst is queued (a
// woken client thread never holds the receive of the rest of the burst back).
int receive_loop(comm_device_t *server, void *user) {
    udps_context *uc = context_of(user);
    std::unique_ptr<uint8_t[]> room(new (std::nothrow) uint8_t[size_t(k_batch) * k_datagram_room]);
    std::unique_ptr<sock_addr_t[]> senders(new (std::nothrow) sock_addr_t[k_batch]);
    if (!room || !senders) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    std::vector<object_fifo_t *> queued;
    try {
        queued.reserve(k_batch);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    sys_log_print(nullptr, SYS_LOG_INFO, k_log_name, "callback start, <%s>", uc->host.path.c_str());
    comm_device_flush(server);
    uc->receiving = true;
    comm_datagram_t items[k_batch];
    // Announces what was queued (the list never grows beyond its reserved room).
    auto announce = [&queued] {
        for (object_fifo_t *fifo : queued)
            object_fifo_announce(fifo);
        queued.clear();
    };
    for (;;) {
        for (uint32_t i = 0; i < k_batch; ++i)
            items[i] = {room.get() + size_t(i) * k_datagram_room, k_datagram_room, &senders[i]};
        uint32_t got = 0;
        int rc = comm_device_read_datagrams(server, items, k_batch, &got, k_read_timeout_ms);
        if (rc == SYS_E_CLOSING) break;
        if (rc != 0) continue;
        for (uint32_t i = 0; i < got; ++i) {
            const uint8_t *data = static_cast<const uint8_t *>(items[i].data);
            for (uint32_t at = 0; at < items[i].size; at += COMM_UDPS_DATAGRAM_MAX) {
                uint32_t length = items[i].size - at;
                if (length > COMM_UDPS_DATAGRAM_MAX) length = COMM_UDPS_DATAGRAM_MAX;
                if (sys_debug_trace_on(0)) {
                    char sender[64];
                    sender_text(&senders[i], sender, sizeof(sender));
                    trace_datagram("read_ex", data + at, length, sender);
                }
                object_fifo_t *fifo = dispatch(uc, &senders[i], data + at, length);
                if (!fifo) continue;
                if (queued.size() == queued.capacity()) announce();
                queued.push_back(fifo);
            }
        }
        announce();
    }
    sys_log_print(nullptr, SYS_LOG_INFO, k_log_name, "callback end, <%s>", uc->host.path.c_str());
    return 0;
}

// The receive loop has flushed what came before it and reads.
bool is_receiving(void *user) {
    return context_of(user)->receiving;
}

void stop_server(udps_context *uc) {
    comm_server_host_stop(&uc->host);
    uc->receiving = false;
    std::lock_guard<std::mutex> g(uc->mutex);
    uc->receivers.clear();
    uc->dropping.clear();
    uc->last_sender = sock_addr_t{};
}

// ---- transport operations ----

int op_close(void *ctx) {
    udps_context *uc = context_of(ctx);
    sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "stop, <%s>", uc->host.path.c_str());
    stop_server(uc);
    return 0;
}

int op_destroy(void *ctx) {
    udps_context *uc = context_of(ctx);
    uc->alive = false;
    if (sys_thread_is_joinable(&uc->host.thread)) op_close(ctx);
    return 0;
}

int op_open(void *ctx, const char *remainder) {
    udps_context *uc = context_of(ctx);
    int r = comm_server_host_create(&uc->host, "udp/", remainder);
    if (r != 0) return r;
    uc->receiving = false;
    // Open returns only once the receive loop has flushed what came before it: a datagram sent
    // after open must not fall to that flush.
    r = comm_server_host_start(&uc->host, "udps", k_log_name, receive_loop, uc, is_receiving);
    if (r == 0) return 0;
    stop_server(uc);
    return r;
}

int op_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *param) {
    udps_context *uc = context_of(ctx);
    if (!uc->alive || !uc->host.server.open) {
        if (length) *length = 0;
        return COMM_E_BROKEN;
    }
    if (sys_debug_trace_on(0)) {
        char target[64] = "?";
        if (param && param->kind == COMM_PARAM_ADDRESS && param->data)
            sender_text(static_cast<const sock_addr_t *>(param->data), target, sizeof(target));
        UDPS_TRACE("write_ex, data size: %u, <%s>", length ? *length : 0u, target);
    }
    if (param && param->kind == COMM_PARAM_ADDRESS && param->data)
        return comm_device_write_ex(&uc->host.server, length, buf, timeout_ms, param);
    // The last sender is the one of the datagram offered last (a read takes a whole burst).
    sock_addr_t last;
    {
        std::lock_guard<std::mutex> g(uc->mutex);
        last = uc->last_sender;
    }
    if (last.length == 0) return comm_device_write_ex(&uc->host.server, length, buf, timeout_ms, param);
    comm_param to{COMM_PARAM_ADDRESS, &last};
    return comm_device_write_ex(&uc->host.server, length, buf, timeout_ms, &to);
}

int op_flush(void *, comm_param *) {
    return COMM_E_NOT_IMPLEMENTED;
}

int op_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    udps_context *uc = context_of(ctx);
    switch (code) {
    case COMM_CTL_ADD_RECEIVER_FIRST:
    case COMM_CTL_ADD_RECEIVER_LAST: {
        if (length != sizeof(comm_udps_receiver_t) || !buf) return SYS_E_INTERNAL;
        comm_udps_receiver_t r;
        std::memcpy(&r, buf, sizeof(r));
        std::lock_guard<std::mutex> g(uc->mutex);
        try {
            if (code == COMM_CTL_ADD_RECEIVER_FIRST)
                uc->receivers.push_front(r);
            else
                uc->receivers.push_back(r);
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        return 0;
    }
    case COMM_CTL_SERVER_LIMITS:
        return comm_server_limits_control(&uc->limits, &uc->mutex, length, buf);
    default:
        return 0;
    }
}

} // namespace

extern const comm_transport_t comm_transport_udps = {
    .prefix = "udps:",
    VQX_CONTEXT(udps_context),
    .destroy = op_destroy,
    .open = op_open,
    .close = op_close,
    .write_ex = op_write,
    .flush = op_flush,
    .control = op_control,
};
