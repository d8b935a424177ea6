// The DDE server's advise list and its notifier.
#include "core/dde_advise.h"

#include <list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/sys/sync.h"
#include "core/dde_server.h"

namespace {

struct dde_advise_entry_t {
    std::string var; // the variable's own name (its identity across table rebuilds)
    std::string item;
    uint32_t count = 0;
};

struct dde_advise_state_t {
    sys_mutex_t mutex; // guards entries and snapshot
    bool ready = false;
    std::list<dde_advise_entry_t> entries;
    std::vector<std::string> snapshot; // the entries' items in list order
    vqxs_dde_advise_post_fn post = nullptr;
    void *ctx = nullptr;
    // The running flag; its mutex is held by the notifier for its whole run.
    std::mutex life;
    bool running = false;
};

dde_advise_state_t &dde_advise_state() {
    static dde_advise_state_t s;
    return s;
}

int dde_advise_lock_failed(int rc) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to lock DDE advise mutex");
}

bool dde_advise_lock(dde_advise_state_t &s) {
    int rc = s.ready ? sys_mutex_lock(&s.mutex) : SYS_ERROR_INVALID_PARAMETER;
    if (rc != 0) {
        dde_advise_lock_failed(rc);
        return false;
    }
    return true;
}

bool dde_advise_unlock(dde_advise_state_t &s) {
    int rc = sys_mutex_unlock(&s.mutex);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to unlock DDE advise mutex");
        return false;
    }
    return true;
}

// Copies the entries' items; a failure leaves the snapshot empty.
bool dde_advise_snapshot_rebuild(dde_advise_state_t &s) {
    std::vector<std::string>().swap(s.snapshot);
    try {
        s.snapshot.reserve(s.entries.size());
        for (const dde_advise_entry_t &e : s.entries)
            s.snapshot.push_back(e.item);
    } catch (const std::bad_alloc &) {
        std::vector<std::string>().swap(s.snapshot);
        return false;
    }
    return true;
}

} // namespace

int vqxs_dde_advise_init(vqxs_dde_advise_post_fn post, void *ctx) {
    dde_advise_state_t &s = dde_advise_state();
    if (s.ready) vqxs_dde_advise_destroy();
    sys_mutex_clear(&s.mutex);
    int rc = sys_mutex_init(&s.mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot create DDE advise mutex");
    s.post = post;
    s.ctx = ctx;
    s.ready = true;
    return 0;
}

void vqxs_dde_advise_set_running(bool running) {
    dde_advise_state_t &s = dde_advise_state();
    std::lock_guard<std::mutex> life(s.life);
    s.running = running && s.ready;
}

void vqxs_dde_advise_destroy(void) {
    dde_advise_state_t &s = dde_advise_state();
    vqxs_dde_advise_set_running(false);
    if (!s.ready) return;
    vqxs_dde_advise_snapshot_free();
    s.entries.clear();
    sys_mutex_destroy(&s.mutex);
    s.ready = false;
    s.post = nullptr;
    s.ctx = nullptr;
}

void vqxs_dde_advise_snapshot_free(void) {
    dde_advise_state_t &s = dde_advise_state();
    if (!dde_advise_lock(s)) return;
    std::vector<std::string>().swap(s.snapshot);
    dde_advise_unlock(s);
}

bool vqxs_dde_advise_start(const vqxs_var_t *var, const char *item) {
    dde_advise_state_t &s = dde_advise_state();
    if (var == nullptr || item == nullptr || !dde_advise_lock(s)) return false;
    bool ok = true;
    try {
        dde_advise_entry_t *found = nullptr;
        for (dde_advise_entry_t &e : s.entries)
            if (e.var == var->name && e.item == item) {
                found = &e;
                break;
            }
        if (found != nullptr) {
            found->count++;
        } else {
            s.entries.push_back(dde_advise_entry_t{var->name, item, 1});
            if (!dde_advise_snapshot_rebuild(s)) {
                s.entries.pop_back();
                ok = false;
            }
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    return dde_advise_unlock(s) && ok;
}

// The entry of this variable and item: a client ends the loop it started, also when another
// client advises the same variable under another spelling.
bool vqxs_dde_advise_stop(const vqxs_var_t *var, const char *item) {
    dde_advise_state_t &s = dde_advise_state();
    if (var == nullptr || item == nullptr || !dde_advise_lock(s)) return false;
    bool found = false;
    for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
        if (it->var != var->name || it->item != item) continue;
        found = true;
        if (--it->count == 0) {
            s.entries.erase(it);
            dde_advise_snapshot_rebuild(s);
        }
        break;
    }
    return dde_advise_unlock(s) && found;
}

int vqxs_dde_advise_post_all(void) {
    dde_advise_state_t &s = dde_advise_state();
    std::lock_guard<std::mutex> life(s.life);
    if (!s.running || s.post == nullptr) return 0;
    int rc = sys_mutex_lock(&s.mutex);
    if (rc != 0) return dde_advise_lock_failed(rc);
    int result = 0;
    for (const std::string &item : s.snapshot) {
        rc = s.post(s.ctx, VQXS_DDE_TOPIC, item.c_str());
        if (rc != 0) {
            result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                        "cannot post DDE advise of \"%s\"", item.c_str());
            break;
        }
    }
    dde_advise_unlock(s);
    return result;
}
