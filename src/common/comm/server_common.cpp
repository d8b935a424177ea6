/*
 * Runs a transport's server channel on a thread of its own and decides whether a network
 * connection may be served. The host calls go create, start, stop; stop also clears up after a
 * failed start, because the channel and perhaps an ended thread remain. The guard part is
 * separate: a handler calls enter, serves only on true, and then calls leave with the same peer
 * text. Enter combines the process-wide caps, the descriptor count and the guard's own counters,
 * and the rule itself is a function without state.
 */
#include "common/comm/server_common.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <thread>

#include "common/log.h"

namespace {

// Stores the result before the end flag, so a starter that sees the flag set reads the final
// result and not the 0 that stands for running.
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
    // Both fields are reset before the thread exists; a reset after its creation could wipe out
    // the result of a thread that ended at once.
    h->thread_result = SYS_E_CLOSING;
    h->thread_ended = false;
    int r = sys_thread_create(&h->thread, server_thread, h, 1);
    if (r == 0) {
        // The listener is up within moments, or its thread has ended with the reason.
        while (!h->thread_ended &&
               !(ready ? ready(user) : comm_device_server_is_ready(&h->server) != 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The end flag is looked at again because the loop also leaves on ready: a thread that has
        // ended by now counts as a failed start, even with result 0.
        if (!h->thread_ended) return 0;
        r = h->thread_result;
        if (r == 0) r = SYS_ERROR_GEN_FAILURE;
    }
    sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, "incoming server",
                       "cannot open incoming server, <%s>", h->path.c_str());
    return r;
}

// The shutdown comes before the join because the thread stays in its accept loop until then, and
// the close comes after it because the loop uses the channel to its end. Without a joinable thread
// only the channel is destroyed.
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
    // The record is copied out first, so buf needs no alignment. A record with max_clients 0 and
    // max_client_bytes 4096 changes only the byte limit.
    comm_server_limits_t v;
    std::memcpy(&v, buf, sizeof(v));
    std::lock_guard<std::mutex> g(*mutex);
    if (v.max_clients) limits->max_clients = v.max_clients;
    if (v.max_client_bytes) limits->max_client_bytes = v.max_client_bytes;
    return 0;
}

// ---- the guard of the servers beside the client access points ----

namespace {

std::mutex g_peer_caps_mutex;
comm_peer_caps_t g_peer_caps;

} // namespace

// NULL brings back the defaults, with 16 + 32 = 48 descriptors kept.
void comm_peer_caps_set(const comm_peer_caps_t *caps) {
    std::lock_guard<std::mutex> g(g_peer_caps_mutex);
    g_peer_caps = caps != nullptr ? *caps : comm_peer_caps_t{};
}

comm_peer_caps_t comm_peer_caps_get(void) {
    std::lock_guard<std::mutex> g(g_peer_caps_mutex);
    return g_peer_caps;
}

int comm_peer_admit(const comm_peer_caps_t *caps, uint32_t total, uint32_t same_peer,
                    uint32_t open, uint32_t limit) {
    // With a cap of 256, a total of 255 still admits and 256 refuses. A cap of 0 refuses everyone
    // here, whereas 0 in the per-address cap turns that check off.
    if (total >= caps->max_connections) return COMM_PEER_FULL;
    if (caps->max_peer_connections != 0 && same_peer >= caps->max_peer_connections)
        return COMM_PEER_ADDRESS;
    // The new connection's own descriptor is counted already.
    if (limit != 0 && uint64_t(open) + caps->kept_descriptors > limit) return COMM_PEER_DESCRIPTORS;
    return COMM_PEER_ADMITTED;
}

// Counts the entries of /proc/self/fd against the soft limit. Both outputs are zeroed first, so a
// failure leaves the limit at 0, which the admission rule skips. A limit too large for 32 bits
// becomes UINT32_MAX.
int comm_descriptor_count(uint32_t *open, uint32_t *limit) {
    *open = 0;
    *limit = 0;
    struct rlimit rl {};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return sys_errno_to_code(errno);
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) return sys_errno_to_code(errno);
    uint32_t n = 0;
    while (const struct dirent *e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    *open = n != 0 ? n - 1 : 0; // the listing's own descriptor
    *limit = rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > UINT32_MAX
                 ? UINT32_MAX
                 : static_cast<uint32_t>(rl.rlim_cur);
    return 0;
}

// The name is kept as a pointer, so its text must outlive the guard.
comm_peer_guard_t::comm_peer_guard_t(const char *name, sys_peer_log_sink_t sink)
    : name(name), sink(sink),
      log(SYS_PEER_LOG_LINES, SYS_PEER_LOG_PERIOD_MS, SYS_PEER_LOG_TABLE, name, "connection",
          sink) {}

namespace {

void peer_guard_vnote(comm_peer_guard_t *g, const char *peer, int level, const char *fmt,
                      va_list ap) {
    // Asked before formatting, so a suppressed line costs no formatting. Text beyond 511
    // characters is cut, and it is passed on through "%s" so that a percent sign in it is not read
    // as a format.
    if (!g->log.admit(peer)) return;
    char text[512];
    vsnprintf(text, sizeof text, fmt, ap);
    if (g->sink != nullptr)
        g->sink(level, "%s", text);
    else
        sys_log_print(nullptr, level, nullptr, "%s", text);
}

} // namespace

void comm_peer_guard_note(comm_peer_guard_t *g, const char *peer, int level, const char *fmt,
                          ...) {
    va_list ap;
    va_start(ap, fmt);
    peer_guard_vnote(g, peer, level, fmt, ap);
    va_end(ap);
}

bool comm_peer_guard_enter(comm_peer_guard_t *g, comm_device_t *channel, char *peer,
                           size_t size) {
    if (comm_device_control(channel, COMM_CTL_REMOTE_ADDRESS, static_cast<uint32_t>(size), peer) !=
            0 ||
        peer[0] == '\0')
        snprintf(peer, size, "?");
    // Ends the text whatever the control call wrote; size must be at least 1. Peers without a
    // known address all share the "?" entry and its cap.
    peer[size - 1] = '\0';
    comm_peer_caps_t caps = comm_peer_caps_get();
    uint32_t open = 0, limit = 0;
    comm_descriptor_count(&open, &limit); // unknown counts (0) are not checked
    int why;
    uint32_t total, same;
    {
        // Check and count happen under one lock, so two connections cannot both take the last
        // place. The lookup uses find, so a refused address leaves no entry behind, and the log
        // lines are written after the lock is released.
        std::lock_guard<std::mutex> l(g->mutex);
        total = g->total;
        auto it = g->peers.find(peer);
        same = it != g->peers.end() ? it->second : 0;
        why = comm_peer_admit(&caps, total, same, open, limit);
        if (why == COMM_PEER_ADMITTED) {
            ++g->total;
            ++g->peers[peer];
        }
    }
    switch (why) {
    case COMM_PEER_ADMITTED:
        return true;
    case COMM_PEER_FULL:
        comm_peer_guard_note(g, peer, SYS_LOG_WARNING,
                             "%s: connection refused <%s>: %u connections", g->name, peer, total);
        return false;
    case COMM_PEER_ADDRESS:
        comm_peer_guard_note(g, peer, SYS_LOG_WARNING,
                             "%s: connection refused <%s>: %u connections from this address",
                             g->name, peer, same);
        return false;
    default:
        comm_peer_guard_note(g, peer, SYS_LOG_WARNING,
                             "%s: connection refused <%s>: %u of %u descriptors open, the rest "
                             "kept for local clients",
                             g->name, peer, open, limit);
        return false;
    }
}

// Only for a connection that enter admitted; a call after a refusal would take away another
// connection's count.
void comm_peer_guard_leave(comm_peer_guard_t *g, const char *peer) {
    std::lock_guard<std::mutex> l(g->mutex);
    if (g->total != 0) --g->total;
    auto it = g->peers.find(peer);
    if (it == g->peers.end()) return;
    // The entry goes with the address's last connection, so the map holds only addresses now
    // connected and does not grow with every peer ever seen.
    if (--it->second == 0) g->peers.erase(it);
}
