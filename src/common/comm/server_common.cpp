#include "common/comm/server_common.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/log.h"

namespace {

int server_thread(void *arg) {
    auto *h = static_cast<comm_server_host_t *>(arg);
    sys_thread_set_name(h->thread_name);
    h->thread_result = 0;
    sys_log_print(nullptr, SYS_LOG_NOTICE, h->log_name, "start, <%s>", h->path.c_str());
    int r = comm_device_server_run(&h->server, h->path.c_str(), h->handler, h->user);
    h->thread_result = r;
    h->thread_ended = true;
    return r;
}

} // namespace

int comm_server_host_create(comm_server_host_t *h, const char *kind, const char *remainder) {
    h->path = std::string("inet:") + kind + (remainder ? remainder : "");
    comm_device_init(&h->server);
    if (comm_device_create(&h->server, h->path.c_str()) != 0) {
        comm_device_init(&h->server);
        return SYS_ERROR_GEN_FAILURE;
    }
    return 0;
}

int comm_server_host_start(comm_server_host_t *h, const char *thread_name, const char *log_name,
                           comm_client_handler_t handler, void *user, bool (*ready)(void *user)) {
    h->thread_name = thread_name;
    h->log_name = log_name;
    h->handler = handler;
    h->user = user;
    h->thread_result = SYS_E_CLOSING;
    h->thread_ended = false;
    int r = sys_thread_create(&h->thread, server_thread, h, 1);
    if (r == 0) {
        // The listener is up within moments, or its thread has ended with the reason.
        while (!h->thread_ended &&
               !(ready ? ready(user) : comm_device_server_is_ready(&h->server) != 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!h->thread_ended) return 0;
        r = h->thread_result;
        if (r == 0) r = SYS_ERROR_GEN_FAILURE;
    }
    sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, "incoming server",
                       "cannot open incoming server, <%s>", h->path.c_str());
    return r;
}

void comm_server_host_stop(comm_server_host_t *h) {
    if (sys_thread_is_joinable(&h->thread)) {
        comm_device_server_shutdown(&h->server);
        sys_thread_join(&h->thread, nullptr);
        sys_thread_close(&h->thread);
        comm_device_server_close(&h->server);
    }
    comm_device_destroy(&h->server);
    comm_device_init(&h->server);
    h->thread_result = SYS_E_CLOSING;
    h->thread_ended = false;
}

int comm_server_limits_control(comm_server_limits_t *limits, std::mutex *mutex, uint32_t length,
                               const void *buf) {
    if (length != sizeof(comm_server_limits_t) || !buf) return SYS_E_INTERNAL;
    comm_server_limits_t v;
    std::memcpy(&v, buf, sizeof(v));
    std::lock_guard<std::mutex> g(*mutex);
    if (v.max_clients) limits->max_clients = v.max_clients;
    if (v.max_client_bytes) limits->max_client_bytes = v.max_client_bytes;
    return 0;
}
