/*
 * Runs one server channel on a thread of its own. The starting side creates the channel, starts
 * the thread and polls until the channel is ready or the thread's loop has ended; the thread's
 * body is vqxs_side_server_run, and release takes everything down again. The two threads talk
 * through the atomics start_status and ended, while started and created stay with the starting
 * side and tell release what to close.
 */
#include "core/side_server.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/sys/error.h"

vqxs_side_server_t::vqxs_side_server_t() {
    comm_device_init(&channel);
    sys_thread_init(&thread);
}

bool vqxs_side_server_path(const char *protocol, const char *address, int port,
                           std::string *path) {
    if (port < 0 || port > 0xFFFF) return false;
    // An empty host ("inet:tcp//502") is every interface.
    std::string p = "inet:";
    // "tcp", "localhost" and 502 give "inet:tcp/localhost/502".
    p.append(protocol).append("/");
    if (address != nullptr && address[0] != '\0') {
        const size_t n = std::strlen(address);
        if (n > 255 || std::strspn(address, "abcdefghijklmnopqrstuvwxyz"
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:-") != n)
            return false;
        p.append(address);
    }
    p.append("/").append(std::to_string(port));
    *path = std::move(p);
    return true;
}

int vqxs_side_server_create(vqxs_side_server_t *s, const char *path) {
    int rc = comm_device_create(&s->channel, path);
    if (rc != 0) {
        comm_device_init(&s->channel);
        return rc;
    }
    s->created = true;
    return 0;
}

int vqxs_side_server_listen(vqxs_side_server_t *s, int (*thread)(void *), void *arg, int rounds) {
    int rc = sys_thread_create(&s->thread, thread, arg, 1);
    if (rc != 0) return rc;
    for (int i = 0; i < rounds; ++i) {
        if (comm_device_server_is_ready(&s->channel) != 0 && !s->ended) {
            s->started = true;
            return 0;
        }
        if (s->ended) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A loop that ended early without an error code still counts as a failed start and gives
    // SYS_ERROR_INVALID_STATE.
    rc = s->ended ? s->start_status.load() : SYS_ERROR_TIMEOUT;
    return rc != 0 ? rc : SYS_ERROR_INVALID_STATE;
}

int vqxs_side_server_run(vqxs_side_server_t *s, comm_client_handler_t handler, void *ctx) {
    int rc = comm_device_server_run(&s->channel, nullptr, handler, ctx);
    // Stored before ended, so that a starter which sees ended also finds the code.
    if (rc != 0) s->start_status = rc;
    s->ended = true;
    return rc;
}

void vqxs_side_server_release(vqxs_side_server_t *s) {
    if (sys_thread_is_joinable(&s->thread) != 0) {
        // Also a server that never listened: its thread may still be on its way there.
        comm_device_server_shutdown(&s->channel);
        // The shutdown must come first: the join waits for the serving loop to end.
        sys_thread_join(&s->thread, nullptr);
        sys_thread_close(&s->thread);
    }
    if (s->started) comm_device_server_close(&s->channel);
    if (s->created) comm_device_destroy(&s->channel);
    s->started = s->created = false;
}
