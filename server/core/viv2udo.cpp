/*
 * Accepts connections from gateways, runs a handshake on each and then lends the connection to a
 * modem record that a driver has registered. The operations at the end start and stop one listener
 * thread, and the control operation maintains the table of registered modems. An accepted
 * connection goes through viv2udo_gateway to viv2udo_serve, which reads frames, has the session
 * code answer them and, on a start, parks in viv2udo_start while the driver uses the connection.
 * Handlers and drivers meet in the shared table: flags changed under its mutex and signalled
 * through the condition variable tell a handler to let go.
 */
#include "core/viv2udo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "base/status.h"
#include "common/comm/server_common.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "viv2udo/viv2udo_modem.h"

namespace {

constexpr uint32_t viv2udo_io_timeout_ms = 10000;
constexpr int viv2udo_ready_rounds = 10000; // rounds of 1 ms for the listener to start
// Longest sleep between two looks at the flags in viv2udo_start, so a change that comes without a
// notification is still seen within about 500 ms.
constexpr auto viv2udo_wait_step = std::chrono::milliseconds(500);

// One registered modem. Handlers hold it through a shared_ptr, so the entry outlives its removal
// from the table for as long as a handler still points to it. The flags and the count are used
// under the server's mutex.
struct viv2udo_entry_t {
    // Belongs to the driver that added it; the table points to it and never frees it.
    viv2udo_modem_t *modem = nullptr;
    // Set once a handshake has ended in a start. A restart request aborts the connection only when
    // this is set.
    bool connected = false;
    // Not taken back once set: the entry leaves the table at the end of the same control call.
    bool removal = false;
    // Stays set until a gateway names this identity again; viv2udo_find then clears it, so the new
    // connection is not ended by the old request.
    bool restart = false;
    comm_device_t *connection = nullptr; // the handler's connection that accepted this modem
    int handlers = 0;                    // handlers holding this entry
};

struct viv2udo_server_t {
    char path[260] = {};
    comm_device_t listener;
    sys_thread_t thread;
    // Written by the listener thread before it sets ended, so viv2udo_op_open can rely on the
    // status once it sees ended.
    std::atomic<int> start_status{0};
    std::atomic<bool> ended{false};
    // Tells viv2udo_op_destroy whether the listener was created and still has to be destroyed.
    bool channel_made = false;
    std::mutex mutex;
    // Signalled when an entry's flags or handler count change. Waiters test their conditions again
    // after each wake-up and also limit each wait.
    std::condition_variable changed;
    std::list<std::shared_ptr<viv2udo_entry_t>> modems;
    std::atomic<bool> closing{false};
    // The gateway connections by peer address, and the limit of their lines.
    comm_peer_guard_t guard{"viv2udo server", vqxs_log};

    // Gives the thread handle its initial state, so that viv2udo_server_stop can ask whether it is
    // joinable even if the channel was never opened.
    viv2udo_server_t() {
        comm_device_init(&listener);
        sys_thread_init(&thread);
    }
};

viv2udo_server_t *viv2udo_of(void *ctx) { return static_cast<viv2udo_server_t *>(ctx); }

// The caller must hold the table mutex. Identities are compared as raw bytes over their full size,
// not as text; null means that no entry matches.
std::shared_ptr<viv2udo_entry_t> viv2udo_lookup(viv2udo_server_t *s, const void *identity) {
    for (const auto &e : s->modems)
        if (memcmp(e->modem->identity, identity, VIV2UDO_IDENTITY_SIZE) == 0) return e;
    return nullptr;
}

// One accepted gateway connection.
struct viv2udo_handler_t {
    viv2udo_server_t *server;
    comm_device_t *client;
    const char *peer;
    std::shared_ptr<viv2udo_entry_t> entry;
    uint32_t bytes_read = 0;
    uint32_t bytes_written = 0;
};

// Session callback that turns the identity a gateway names into a modem record and binds the
// calling handler to its entry. Null means the identity is not registered.
viv2udo_modem_t *viv2udo_find(void *user, const uint8_t identity[VIV2UDO_IDENTITY_SIZE],
                              bool *removing) {
    auto *h = static_cast<viv2udo_handler_t *>(user);
    viv2udo_server_t *s = h->server;
    std::lock_guard<std::mutex> g(s->mutex);
    std::shared_ptr<viv2udo_entry_t> found;
    for (const auto &e : s->modems) {
        if (memcmp(e->modem->identity, identity, VIV2UDO_IDENTITY_SIZE) == 0) {
            found = e;
            break;
        }
        comm_peer_guard_note(&s->guard, h->peer, SYS_LOG_WARNING, "viv2udo: invalid authorization");
    }
    if (found == nullptr) return nullptr;
    if (found->modem == nullptr) {
        vqxs_log(SYS_LOG_WARNING, "viv2udo: modem callback missing");
        return nullptr;
    }
    *removing = found->removal;
    // An entry on its way out is reported through removing but not bound, so the removal does not
    // have to wait for one more handler.
    if (found->removal) return found->modem;
    if (h->entry != found) {
        // A connection that names a second identity gives up the first, so a handler is counted in
        // one entry at a time. Naming the same identity again skips this block and leaves the
        // count unchanged.
        if (h->entry != nullptr) {
            --h->entry->handlers;
            if (h->entry->connection == h->client) h->entry->connection = nullptr;
        }
        h->entry = found;
        ++found->handlers;
    }
    found->restart = false;
    // The latest connection to name the identity takes the place of an earlier one. An older
    // handler therefore compares this pointer with its own client before clearing it.
    found->connection = h->client;
    return found->modem;
}

void viv2udo_accepted(void *user, viv2udo_modem_t *modem) {
    auto *h = static_cast<viv2udo_handler_t *>(user);
    // The addresses are fetched into local buffers first, so the modem's lock covers only the two
    // copies. Passing one byte less than the size to zeroed buffers keeps a terminating zero.
    char local[VIV2UDO_ADDRESS_SIZE] = {};
    char remote[VIV2UDO_ADDRESS_SIZE] = {};
    comm_device_control(h->client, COMM_CTL_LOCAL_HOST_PORT, sizeof local - 1, local);
    comm_device_control(h->client, COMM_CTL_REMOTE_HOST_PORT, sizeof remote - 1, remote);
    std::lock_guard<std::mutex> g(modem->mutex);
    memcpy(modem->local_address, local, sizeof local);
    memcpy(modem->remote_address, remote, sizeof remote);
}

// The handler goes on while its modem is neither removed nor restarted.
bool viv2udo_handler_goes_on(viv2udo_handler_t *h) {
    if (h->server->closing) return false;
    std::lock_guard<std::mutex> g(h->server->mutex);
    // Before an identity has been named there is no entry, and only the server's stop can end the
    // loop here.
    return h->entry == nullptr || (!h->entry->removal && !h->entry->restart);
}

// Reads exactly `size` bytes; 0 or the channel's error.
int viv2udo_read(viv2udo_handler_t *h, uint8_t *buf, uint32_t size) {
    // The length goes in as the wanted size and comes back as the size received. It is counted
    // before the result is judged, so a partial read still shows in the statistics; 5 bytes of a
    // wanted 7 without an error count as 5 and become COMM_E_PEER_CLOSED.
    uint32_t length = size;
    int rc = comm_device_read(h->client, &length, buf, viv2udo_io_timeout_ms);
    h->bytes_read += length;
    if (rc == 0 && length != size) rc = COMM_E_PEER_CLOSED;
    return rc;
}

// Hands the connection to the modem and waits until it is released.
void viv2udo_start(viv2udo_handler_t *h) {
    viv2udo_modem_t *m = h->entry->modem;
    uint64_t now = sys_tick_sec();
    uint32_t sends = 0;
    comm_device_control(h->client, COMM_CTL_SEND_COUNT, sizeof sends, &sends);
    {
        // This lock is released before the table mutex is taken below, which keeps to the lock
        // order of never taking the table mutex inside a modem's.
        std::lock_guard<std::mutex> g(m->mutex);
        m->starts_hour.push_back(now);
        m->starts_day.push_back(now);
        m->last_start = now;
        // The handshake's traffic was counted in the handler because the modem was not known at
        // first; it is added to the record now.
        m->bytes_read += h->bytes_read;
        m->bytes_written += h->bytes_written;
        m->write_calls += sends;
        // Marks the write count at the moment of the handover, with the handshake's sends already
        // included.
        m->send_base = m->write_calls;
        // From here on the driver can use the connection, so this handler must neither read nor
        // write it any more.
        m->data = h->client;
    }
    viv2udo_server_t *s = h->server;
    std::unique_lock<std::mutex> g(s->mutex);
    h->entry->connected = true;
    s->changed.notify_all();
    // The driver reports a broken connection with a restart; the steps only bound the wait.
    while (!s->closing && !h->entry->removal && !h->entry->restart && !h->client->closing)
        s->changed.wait_for(g, viv2udo_wait_step);
}

// The handshake and data connection of one gateway: every frame of the handshake is awaited
// for at most viv2udo_io_timeout_ms, the first one too.
int viv2udo_serve(viv2udo_server_t *s, comm_device_t *client, const char *peer) {
    // Lives on this stack for the whole session, since the session callbacks get its address as
    // their user pointer. The two byte counters start from their default of 0.
    viv2udo_handler_t h{s, client, peer, nullptr};
    viv2udo_session_t session;
    session.ops.find = viv2udo_find;
    session.ops.accepted = viv2udo_accepted;
    session.ops.user = &h;
    vqxs_set_thread_language();
    comm_peer_guard_note(&s->guard, peer, SYS_LOG_INFO, "viv2udo: waiting for data");
    // One pair of frame buffers per handler thread, kept off its stack; concurrent connections do
    // not share them.
    static thread_local uint8_t frame[VIV2UDO_FRAME_MAX];
    static thread_local uint8_t answer[VIV2UDO_FRAME_MAX];
    while (viv2udo_handler_goes_on(&h)) {
        int rc = viv2udo_read(&h, frame, VIV2UDO_HEADER_SIZE);
        uint32_t rest = 0;
        if (rc == 0) {
            rest = viv2udo_frame_rest(frame);
            if (rest == 0) break; // the gateway's end, or a frame no gateway sends
            rc = viv2udo_read(&h, frame + VIV2UDO_HEADER_SIZE, rest);
        }
        if (rc != 0) {
            // A stop or a hang-up by the peer is an ordinary end and is not logged. Other errors,
            // a time-out among them, pass through the peer's log limit.
            if (rc != COMM_E_CLOSING && rc != COMM_E_PEER_CLOSED && s->guard.log.admit(peer)) {
                vqxs_log(SYS_LOG_WARNING, "viv2udo: read error <%s>", peer);
                vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, rc, "cannot read viv2udo query");
            }
            break;
        }
        size_t answer_size = 0;
        const char *error = nullptr;
        int outcome = viv2udo_session_handle(&session, frame, VIV2UDO_HEADER_SIZE + rest, answer,
                                             &answer_size, &error);
        // Reported before the outcome is looked at, so the reason is logged even when the session
        // ends without an answer.
        if (error != nullptr) comm_peer_guard_note(&s->guard, peer, SYS_LOG_WARNING, "%s", error);
        if (outcome == VIV2UDO_SESSION_END) break;
        uint32_t length = uint32_t(answer_size);
        rc = comm_device_write(client, &length, answer, viv2udo_io_timeout_ms);
        h.bytes_written += length;
        if (rc != 0) {
            // A peer that hangs up before its answer causes it: through its address's limit.
            if (s->guard.log.admit(peer)) {
                vqxs_log(SYS_LOG_WARNING, "viv2udo: write error");
                vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, rc,
                                   "cannot write viv2udo answer");
            }
            break;
        }
        // Tested only after the answer has been written: the gateway gets its reply to the start
        // before the driver can send anything on the connection.
        if (outcome == VIV2UDO_SESSION_START) {
            viv2udo_start(&h);
            break;
        }
    }
    if (h.entry != nullptr) {
        viv2udo_modem_t *m = h.entry->modem;
        {
            // The modem is detached before the handler count drops below. A removal waits for that
            // count, and after it the driver may take its record back, so the record must not be
            // touched later.
            std::lock_guard<std::mutex> g(m->mutex);
            m->authenticated = 0;
            // A newer connection may already have put its own channel here; that one has to stay.
            if (m->data == client) m->data = nullptr;
        }
        std::lock_guard<std::mutex> g(s->mutex);
        if (h.entry->connection == client) {
            h.entry->connection = nullptr;
            h.entry->connected = false;
        }
        // Gives back the hold taken in viv2udo_find; the notification wakes a removal that waits
        // for the count to reach 0.
        --h.entry->handlers;
        s->changed.notify_all();
    }
    comm_peer_guard_note(&s->guard, peer, SYS_LOG_INFO, "viv2udo: loop end");
    return 0;
}

// One accepted gateway connection, admitted under the caps beside the client access points.
int viv2udo_gateway(comm_device_t *client, void *user) {
    viv2udo_server_t *s = viv2udo_of(user);
    char peer[128];
    // A refused connection returns without comm_peer_guard_leave, which pairs only with a
    // successful enter.
    if (!comm_peer_guard_enter(&s->guard, client, peer, sizeof peer)) return 0;
    int rc = viv2udo_serve(s, client, peer);
    comm_peer_guard_leave(&s->guard, peer);
    return rc;
}

int viv2udo_server_thread(void *arg) {
    viv2udo_server_t *s = viv2udo_of(arg);
    sys_thread_set_name("vqxs::viv2udo");
    vqxs_log(SYS_LOG_INFO, "viv2udo server thread start");
    vqxs_set_thread_language();
    int rc = comm_device_server_run(&s->listener, nullptr, viv2udo_gateway, s);
    // The status has to be stored before ended is set, because the opener reads it as soon as it
    // sees ended.
    if (rc != 0) s->start_status = rc;
    s->ended = true;
    return rc;
}

// Does nothing when no listener thread exists, so close, destroy and a failed open may each call
// it, in any order.
void viv2udo_server_stop(viv2udo_server_t *s) {
    if (!sys_thread_is_joinable(&s->thread)) return;
    vqxs_log(SYS_LOG_NOTICE, "viv2udo server stop <%s>", s->path);
    {
        std::lock_guard<std::mutex> g(s->mutex);
        // Changed under the mutex so that a handler cannot test the flag, miss the notification
        // and then go to sleep.
        s->closing = true;
        s->changed.notify_all();
    }
    // The listener has to be told to end before the join, or the join would wait for a loop that
    // is still accepting.
    comm_device_server_shutdown(&s->listener);
    sys_thread_join(&s->thread, nullptr);
    sys_thread_close(&s->thread);
    sys_thread_init(&s->thread);
    // Waits until the gateway connections are gone.
    comm_device_server_close(&s->listener);
    s->guard.log.flush();
}

int viv2udo_op_create(void *ctx, const char *remainder) {
    viv2udo_server_t *s = viv2udo_of(ctx);
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_create(path = %s)", remainder);
    snprintf(s->path, sizeof s->path, "inet:%s", remainder);
    int rc = comm_device_create(&s->listener, s->path);
    if (rc != 0) {
        // Brings the listener back to its initial state. channel_made stays false, so
        // viv2udo_op_destroy does not destroy it a second time.
        comm_device_destroy(&s->listener);
        comm_device_init(&s->listener);
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_ACCESS_POINT, rc,
                                  "cannot create viv2udo server <%s>", s->path);
    }
    s->channel_made = true;
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_create(): OK, path = %s", remainder);
    return 0;
}

int viv2udo_op_destroy(void *ctx) {
    viv2udo_server_t *s = viv2udo_of(ctx);
    vqxs_log(SYS_LOG_INFO, "viv2udo destroy");
    // Handlers use both the listener's connections and the table, so they have to be gone before
    // either is taken down.
    viv2udo_server_stop(s);
    if (s->channel_made) comm_device_destroy(&s->listener);
    s->channel_made = false;
    std::lock_guard<std::mutex> g(s->mutex);
    s->modems.clear();
    return 0;
}

int viv2udo_op_open(void *ctx, const char *remainder) {
    viv2udo_server_t *s = viv2udo_of(ctx);
    s->closing = false;
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_open(path = %s)", remainder);
    vqxs_log(SYS_LOG_NOTICE, "viv2udo server start <%s>", s->path);
    // Both values are reset before the thread starts; a leftover ended from an earlier run would
    // make the loop below give up at once.
    s->start_status = 0;
    s->ended = false;
    int rc = sys_thread_create(&s->thread, viv2udo_server_thread, s, 1);
    if (rc == 0) {
        // Polls once per millisecond, for about 10 s or somewhat more, until the listener accepts
        // connections or its thread has ended.
        for (int i = 0; i < viv2udo_ready_rounds; ++i) {
            if (comm_device_server_is_ready(&s->listener) != 0) return 0;
            if (s->ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rc = s->ended ? s->start_status.load() : int(COMM_E_TIMEOUT);
        // A thread that ended with status 0 without having become ready is still a failed open, so
        // 0 is not passed on as the cause.
        if (rc == 0) rc = COMM_E_TIMEOUT;
    }
    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc, "cannot open viv2udo server");
    viv2udo_server_stop(s);
    return VQXS_E_ACCESS_POINT;
}

int viv2udo_op_close(void *ctx) {
    viv2udo_server_t *s = viv2udo_of(ctx);
    viv2udo_server_stop(s);
    // Set here as well because viv2udo_server_stop returns early without a thread. From now on the
    // control operation refuses everything except a removal.
    s->closing = true;
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_close(id = %s)", s->path);
    return 0;
}

int viv2udo_op_io(void *, uint32_t *length, const void *, uint32_t, comm_param *) {
    // Zeroed so that a caller who looks only at the length sees that nothing was transferred.
    if (length != nullptr) *length = 0;
    return COMM_E_UNKNOWN_CODE;
}

int viv2udo_op_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms,
                    comm_param *param) {
    return viv2udo_op_io(ctx, length, buf, timeout_ms, param);
}

int viv2udo_op_flush(void *, comm_param *) { return COMM_E_UNKNOWN_CODE; }

int viv2udo_op_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    viv2udo_server_t *s = viv2udo_of(ctx);
    if (s == nullptr) return COMM_E_UNKNOWN_CODE;
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_control(path = %s)", s->path);
    // A closed channel still lets a driver take its record back.
    if (s->closing && code != COMM_CTL_MODEM_REMOVE) return COMM_E_CLOSING;
    switch (code) {
    case COMM_CTL_MODEM_ADD: {
        if (buf == nullptr) return COMM_E_UNKNOWN_CODE;
        auto *modem = static_cast<viv2udo_modem_t *>(buf);
        std::lock_guard<std::mutex> g(s->mutex);
        // Adding a known identity again counts as success and leaves the first record in the
        // table.
        if (viv2udo_lookup(s, modem->identity) != nullptr) return 0;
        try {
            auto e = std::make_shared<viv2udo_entry_t>();
            e->modem = modem;
            s->modems.push_back(std::move(e));
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        return 0;
    }
    case COMM_CTL_MODEM_REMOVE: {
        if (buf == nullptr || length < VIV2UDO_IDENTITY_SIZE) return COMM_E_UNKNOWN_CODE;
        std::unique_lock<std::mutex> g(s->mutex);
        auto e = viv2udo_lookup(s, buf);
        if (e == nullptr) return 0;
        e->removal = true;
        s->changed.notify_all();
        // A handler still holding the modem lets it go once woken (bounded by its time-outs).
        for (int round = 0; e->handlers > 0 && round < 2400; ++round) {
            // Repeated in each round while the entry names a connection, so a connection bound in
            // the meantime is aborted too. With at most 50 ms per round, 2400 rounds limit the
            // wait to about 120 s.
            if (e->connection != nullptr) comm_device_abort(e->connection);
            s->changed.wait_for(g, std::chrono::milliseconds(50));
        }
        s->modems.remove(e);
        return 0;
    }
    case COMM_CTL_MODEM_RESTART: {
        if (buf == nullptr || length < VIV2UDO_IDENTITY_SIZE) return COMM_E_UNKNOWN_CODE;
        vqxs_log(SYS_LOG_NOTICE, "viv2udo: server restart");
        std::lock_guard<std::mutex> g(s->mutex);
        auto e = viv2udo_lookup(s, buf);
        if (e == nullptr) return 0;
        e->restart = true;
        // During a handshake nothing is aborted; the handler sees the flag when it next asks
        // whether to go on.
        if (e->connected && e->connection != nullptr) comm_device_abort(e->connection);
        s->changed.notify_all();
        return 0;
    }
    // Accepted without any work, as gateways connect to this side by themselves; the proxy
    // transport is the one that acts on this code.
    case COMM_CTL_MODEM_ANNOUNCE:
        return 0;
    default:
        return COMM_E_UNKNOWN_CODE;
    }
}

int viv2udo_op_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms,
                     comm_param *param) {
    return viv2udo_op_io(ctx, length, buf, timeout_ms, param);
}

} // namespace

extern const comm_transport_t vqxs_transport_viv2udo = {
    .prefix = VQXS_VIV2UDO_PREFIX,
    VQX_CONTEXT(viv2udo_server_t),
    .create = viv2udo_op_create,
    .destroy = viv2udo_op_destroy,
    .open = viv2udo_op_open,
    .close = viv2udo_op_close,
    .read_ex = viv2udo_op_read,
    .write_ex = viv2udo_op_write,
    .flush = viv2udo_op_flush,
    .control = viv2udo_op_control,
};

int vqxs_viv2udo_register(void) { return comm_device_register_transport(&vqxs_transport_viv2udo); }
