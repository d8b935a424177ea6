#include "common/comm/udps.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>

#include "common/log.h"

namespace {

const char *const k_log_name = "udp server";
const char *const k_trace_name = "udp_server";

#define UDPS_TRACE(...) SYS_LOG_TRACE(0, k_trace_name, __VA_ARGS__)

constexpr uint32_t k_read_timeout_ms = 2000;
// Bytes of a datagram shown in a trace line.
constexpr uint32_t k_dump_max = 202;

struct udps_context {
    std::string server_path; // "inet:udp/" and the path after the prefix
    comm_device_t server;
    sys_thread_t thread;
    std::atomic<int> thread_result{SYS_E_CLOSING}; // 0x20000000 until started, 0 while running
    std::atomic<bool> thread_ended{false};
    std::atomic<bool> receiving{false}; // the receive loop has flushed and reads
    std::list<comm_udps_receiver_t> receivers;
    std::mutex mutex; // guards receivers, limits and dropping
    std::atomic<bool> alive{true};
    comm_server_limits_t limits{COMM_INCOMING_DEFAULT_MAX_CLIENTS,
                                COMM_SERVER_DEFAULT_MAX_CLIENT_BYTES};
    std::set<object_fifo_t *> dropping; // fifos whose last datagram was dropped at the cap

    udps_context() {
        comm_device_init(&server);
        sys_thread_init(&thread);
    }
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

// Offers one datagram to the receivers, in list order; the first that claims it gets it.
void dispatch(udps_context *uc, const sock_addr_t *from, const uint8_t *data, uint32_t size) {
    std::lock_guard<std::mutex> g(uc->mutex);
    for (const comm_udps_receiver_t &r : uc->receivers) {
        object_fifo_t *out = nullptr;
        if (!r.func || !r.func(r.user, from, data, size, &out)) continue;
        UDPS_TRACE("add rx data");
        if (!out) return;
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
            return;
        }
        if (object_fifo_put(out, data, size, 0) == 0) uc->dropping.erase(out);
        return;
    }
}

// The handler of the server channel: runs on the server thread, on the bound socket itself.
int receive_loop(comm_device_t *server, void *user) {
    udps_context *uc = context_of(user);
    sys_log_print(nullptr, SYS_LOG_INFO, k_log_name, "callback start, <%s>",
                  uc->server_path.c_str());
    comm_device_flush(server);
    uc->receiving = true;
    uint8_t buf[COMM_UDPS_DATAGRAM_MAX];
    // Kept across reads: the rest of a datagram longer than the buffer comes from the same
    // sender, and the transport only fills the record when a new datagram arrives.
    sock_addr_t from;
    std::memset(&from, 0, sizeof(from));
    for (;;) {
        uint32_t length = sizeof(buf);
        comm_param param{COMM_PARAM_ADDRESS, &from};
        int rc = comm_device_read_ex(server, &length, buf, k_read_timeout_ms, &param);
        if (rc == SYS_E_CLOSING) break;
        if (rc != 0 && (rc != COMM_E_TIMEOUT || length == 0)) continue;
        if (sys_debug_trace_on(0)) {
            char sender[64];
            sender_text(&from, sender, sizeof(sender));
            trace_datagram("read_ex", buf, length, sender);
        }
        dispatch(uc, &from, buf, length);
    }
    sys_log_print(nullptr, SYS_LOG_INFO, k_log_name, "callback end, <%s>", uc->server_path.c_str());
    return 0;
}

int server_thread(void *arg) {
    udps_context *uc = context_of(arg);
    sys_thread_set_name("udps");
    uc->thread_result = 0;
    sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "start, <%s>", uc->server_path.c_str());
    int r = comm_device_server_run(&uc->server, uc->server_path.c_str(), receive_loop, uc);
    uc->thread_result = r;
    uc->thread_ended = true;
    return r;
}

void stop_server(udps_context *uc) {
    if (sys_thread_is_joinable(&uc->thread)) {
        comm_device_server_shutdown(&uc->server);
        sys_thread_join(&uc->thread, nullptr);
        sys_thread_close(&uc->thread);
        comm_device_server_close(&uc->server);
    }
    comm_device_destroy(&uc->server);
    comm_device_init(&uc->server);
    uc->thread_result = SYS_E_CLOSING;
    uc->thread_ended = false;
    uc->receiving = false;
    std::lock_guard<std::mutex> g(uc->mutex);
    uc->receivers.clear();
    uc->dropping.clear();
}

// ---- transport operations ----

int op_create(void *ctx, const char *) {
    new (ctx) udps_context();
    return 0;
}

int op_close(void *ctx) {
    udps_context *uc = context_of(ctx);
    sys_log_print(nullptr, SYS_LOG_NOTICE, k_log_name, "stop, <%s>", uc->server_path.c_str());
    stop_server(uc);
    return 0;
}

int op_destroy(void *ctx) {
    udps_context *uc = context_of(ctx);
    uc->alive = false;
    if (sys_thread_is_joinable(&uc->thread)) op_close(ctx);
    uc->~udps_context();
    return 0;
}

int op_open(void *ctx, const char *remainder) {
    udps_context *uc = context_of(ctx);
    uc->server_path = std::string("inet:") + "udp/" + (remainder ? remainder : "");
    comm_device_init(&uc->server);
    if (comm_device_create(&uc->server, uc->server_path.c_str()) != 0) {
        comm_device_init(&uc->server);
        return SYS_ERROR_GEN_FAILURE;
    }
    uc->thread_result = SYS_E_CLOSING;
    uc->thread_ended = false;
    uc->receiving = false;
    int r = sys_thread_create(&uc->thread, server_thread, uc, 1);
    if (r == 0) {
        // The socket is bound within moments, or the thread has ended with the reason. Open
        // returns only once the receive loop has flushed what came before it: a datagram sent
        // after open must not fall to that flush.
        while (!uc->thread_ended && !uc->receiving)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!uc->thread_ended) return 0;
        r = uc->thread_result;
        if (r == 0) r = SYS_ERROR_GEN_FAILURE;
    }
    sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, "incoming server",
                       "cannot open incoming server, <%s>", uc->server_path.c_str());
    stop_server(uc);
    return r;
}

int op_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *param) {
    udps_context *uc = context_of(ctx);
    if (!uc->alive || !uc->server.open) {
        if (length) *length = 0;
        return COMM_E_BROKEN;
    }
    if (sys_debug_trace_on(0)) {
        char target[64] = "?";
        if (param && param->kind == COMM_PARAM_ADDRESS && param->data)
            sender_text(static_cast<const sock_addr_t *>(param->data), target, sizeof(target));
        UDPS_TRACE("write_ex, data size: %u, <%s>", length ? *length : 0u, target);
    }
    return comm_device_write_ex(&uc->server, length, buf, timeout_ms, param);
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
    case COMM_CTL_SERVER_LIMITS: {
        if (length != sizeof(comm_server_limits_t) || !buf) return SYS_E_INTERNAL;
        comm_server_limits_t v;
        std::memcpy(&v, buf, sizeof(v));
        std::lock_guard<std::mutex> g(uc->mutex);
        if (v.max_clients) uc->limits.max_clients = v.max_clients;
        if (v.max_client_bytes) uc->limits.max_client_bytes = v.max_client_bytes;
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

extern const comm_transport_t comm_transport_udps = {
    "udps:",    sizeof(udps_context),
    op_create,  op_destroy,
    nullptr, // lock
    nullptr, // unlock
    op_open,    op_close,
    nullptr, // server_open
    nullptr, // server_close
    nullptr, // client_attach
    nullptr, // client_close
    nullptr, // server_is_ready
    nullptr, // read_ex
    op_write,   op_flush,
    op_control,
    nullptr, // abort
};
