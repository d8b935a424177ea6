/*
 * Keeps the connected clients and the one edit lease of a set, with the set's mutex held for the
 * length of each list, login-record and lease function. A connection is prepared by
 * vqxs_client_init, listed by vqxs_clients_add, given its user and rights by
 * vqxs_clients_set_login and taken out by vqxs_clients_remove. The lease goes from none or
 * released to running, and from there to released by its release or to none by its expiry. Expiry
 * closes nothing itself: it raises stop flags. Init, clear and destroy do not lock, so no other
 * thread may use the set meanwhile.
 */
#include "core/clients.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "base/status.h"
#include "common/sys/time.h"
#include "records/command_records.h"

namespace {

// The logout passes the entry's own name back in: a copy onto itself keeps it (snprintf from
// the buffer it writes would leave it empty).
void copy_name(char (&dst)[VQXS_USER_NAME_SIZE], const char *src) {
    if (src == dst) {
        dst[sizeof dst - 1] = '\0';
        return;
    }
    // A name that is too long is cut and still terminated; NULL gives an empty name.
    snprintf(dst, sizeof dst, "%s", src ? src : "");
}

// Holds the set's mutex for a scope.
class set_lock {
  public:
    explicit set_lock(vqxs_clients_t *set) : set_(set) { sys_mutex_lock(&set_->mutex); }
    ~set_lock() { sys_mutex_unlock(&set_->mutex); }
    set_lock(const set_lock &) = delete;
    set_lock &operator=(const set_lock &) = delete;

  private:
    vqxs_clients_t *set_;
};

void lease_clear(vqxs_lease_t *l) {
    memset(l, 0, sizeof *l);
    l->state = VQXS_LEASE_NONE;
    // Zeroing alone would leave 0, which the expiry check takes for a real deadline.
    l->deadline = -1;
}

void add_entry(vqx_client_list_answer_t *out, const char *user, const char *peer,
               uint32_t login_time) {
    vqx_session_entry_t e;
    e.user = user[0] ? user : "<admin>";
    e.host = peer;
    e.login_time = static_cast<int32_t>(login_time);
    out->sessions.push_back(std::move(e));
}

} // namespace

void vqxs_client_init(vqxs_client_t *c, const char *peer, bool relay, const vqxs_client_ops_t *ops,
                      void *owner) {
    memset(c->user, 0, sizeof c->user);
    snprintf(c->peer, sizeof c->peer, "%s", peer ? peer : "");
    c->login_time = 0xFFFFFFFFu;
    c->login_status = VQXS_LOGIN_NONE;
    c->rights = 0;
    c->relay = relay ? 1 : 0;
    c->stop.store(0);
    c->ops = ops;
    c->owner = owner;
}

uint32_t vqxs_client_login(vqxs_client_t *c, const char *user, uint8_t rights) {
    if (c == nullptr || c->ops == nullptr || c->ops->login == nullptr) return VQXS_LOGIN_NONE;
    // The set's mutex is not held here, so the carrier's login can call vqxs_clients_set_login,
    // which takes it.
    return c->ops->login(c, user, rights);
}

void vqxs_clients_clear(vqxs_clients_t *set) {
    sys_mutex_clear(&set->mutex);
    set->list.clear();
    lease_clear(&set->lease);
}

int vqxs_clients_init(vqxs_clients_t *set) {
    vqxs_clients_clear(set);
    // The list and the lease are in their empty state whatever code the mutex returns.
    return sys_mutex_init(&set->mutex);
}

void vqxs_clients_destroy(vqxs_clients_t *set) {
    set->list.clear();
    set->list.shrink_to_fit();
    lease_clear(&set->lease);
    sys_mutex_destroy(&set->mutex);
}

int vqxs_clients_add(vqxs_clients_t *set, vqxs_client_t *c) {
    set_lock lock(set);
    try {
        // A push_back that throws leaves the list as it was, so a failed add needs no undoing.
        set->list.push_back(c);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    return 0;
}

void vqxs_clients_remove(vqxs_clients_t *set, vqxs_client_t *c) {
    set_lock lock(set);
    // An unlisted connection is no error: the list stays as it is and only the lease is checked.
    auto it = std::find(set->list.begin(), set->list.end(), c);
    if (it != set->list.end()) set->list.erase(it);
    // The lease keeps its owner's name; only the pointer to a gone connection is dropped, so a
    // later connection at the same address is never taken for the owner.
    if (set->lease.owner_client == c) set->lease.owner_client = nullptr;
}

uint32_t vqxs_clients_count(vqxs_clients_t *set) {
    set_lock lock(set);
    return static_cast<uint32_t>(set->list.size());
}

void vqxs_clients_set_login(vqxs_clients_t *set, vqxs_client_t *c, const char *user, uint8_t rights,
                            uint32_t status, uint32_t login_time) {
    set_lock lock(set);
    // All four fields change under one lock, so a listing never pairs a new user with old rights.
    copy_name(c->user, user);
    c->rights = rights;
    c->login_status = status;
    c->login_time = login_time;
}

int vqxs_clients_list(vqxs_clients_t *set, pbuf_t *out, const vqxs_session_t *in_process) {
    vqx_client_list_answer_t answer;
    try {
        // The lock ends with the try block, also when an entry throws; the encoding below runs
        // without it.
        set_lock lock(set);
        if (in_process)
            add_entry(&answer, in_process->user, in_process->host, in_process->login_time);
        for (const vqxs_client_t *c : set->list) {
            if (c->rights != 0) add_entry(&answer, c->user, c->peer, c->login_time);
        }
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return vqx_record_encode<vqx_client_list_answer>(out, &answer);
}

void vqxs_lease_take(vqxs_clients_t *set, const vqxs_client_t *client, const char *in_process_name,
                     uint32_t seconds) {
    set_lock lock(set);
    vqxs_lease_t &l = set->lease;
    if (l.state == VQXS_LEASE_RUNNING) return;
    // Taken at tick 1000 for 60 seconds, the deadline is 1060; the lease still runs at 1060 and
    // expires at 1061.
    l.deadline = static_cast<int32_t>(sys_tick_sec() + seconds);
    l.owner_client = client;
    l.in_process = client ? 0 : 1;
    // The name is copied because the lease may outlive the connection that took it.
    copy_name(l.owner, client ? client->user : in_process_name);
    l.releaser[0] = '\0';
    l.state = VQXS_LEASE_RUNNING;
}

void vqxs_lease_release(vqxs_clients_t *set, const vqxs_client_t *client,
                        const char *in_process_name) {
    set_lock lock(set);
    vqxs_lease_t &l = set->lease;
    if (l.state != VQXS_LEASE_RUNNING) return;
    l.deadline = -1;
    l.owner_client = nullptr;
    copy_name(l.releaser, client ? client->user : in_process_name);
    l.state = VQXS_LEASE_RELEASED;
}

uint32_t vqxs_lease_expire(vqxs_clients_t *set, uint64_t now) {
    set_lock lock(set);
    vqxs_lease_t &l = set->lease;
    if (l.state != VQXS_LEASE_RUNNING || l.deadline < 0 ||
        static_cast<uint64_t>(l.deadline) >= now) {
        return 0;
    }
    uint32_t marked = 0;
    for (vqxs_client_t *c : set->list) {
        // An in-process lease spares no connection. Neither does one whose owner has disconnected,
        // as owner_client is then NULL and matches nothing.
        if (!l.in_process && c == l.owner_client) continue;
        c->stop.store(1);
        ++marked;
    }
    l.state = VQXS_LEASE_NONE;
    l.deadline = -1;
    return marked;
}

int vqxs_lease_write(vqxs_clients_t *set, pbuf_t *out, const vqxs_client_t *client) {
    set_lock lock(set);
    const vqxs_lease_t &l = set->lease;
    // With no lease this byte is the whole record; the fields below follow only for a running or
    // released one.
    int rc = pbuf_put_u8(out, static_cast<uint8_t>(l.state));
    if (rc != 0 || l.state == VQXS_LEASE_NONE) return rc;
    int32_t remaining;
    if (l.deadline == -1) {
        remaining = -1;
    } else {
        // Deadline 1060 at tick 1045 gives 15. At tick 1063 it gives 0, not -3, since negative
        // values are kept for "no deadline".
        int64_t left = static_cast<int64_t>(l.deadline) - static_cast<int64_t>(sys_tick_sec());
        remaining = left >= 0 ? static_cast<int32_t>(left) : 0;
    }
    // The in-process caller has no connection and counts as the connection "none".
    uint8_t owner = (client == l.owner_client || (l.in_process && client == nullptr)) ? 1 : 0;
    rc = pbuf_put_string(out, l.owner);
    if (rc == 0) rc = pbuf_put_string(out, l.releaser);
    if (rc == 0) rc = pbuf_put_i32(out, remaining);
    if (rc == 0) rc = pbuf_put_u8(out, owner);
    return rc;
}

vqxs_lease_t vqxs_lease_get(vqxs_clients_t *set) {
    set_lock lock(set);
    return set->lease;
}
