// The engine's DDE server over the common library's DDE window.
#include "core/dde_server.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/sys/dde.h"
#include "common/sys/error.h"
#include "core/status.h"
#include "db/infostr.h"

namespace {

struct dde_server_entry_t {
    std::string var; // the variable's own name (its identity across table rebuilds)
    std::string item;
    uint32_t count = 0;
};

struct dde_server_state_t {
    sys_dde_t window;
    sys_mutex_t advise_mutex; // guards advises and items
    std::list<dde_server_entry_t> advises;
    std::vector<std::string> items; // the entries' items in list order
    char separator = '.';
    // Set while the window runs; the window's thread only calls while it is set.
    std::atomic<bool> running{false};
};

dde_server_state_t g_dde_server;
// Start, close and the notifier exclude each other: the notifier runs on the site's thread
// while the close sequence may stop the server.
std::mutex g_dde_server_life;
// The table the requests read, and the holder that set_vars waits on.
std::mutex g_dde_server_vars_holder;
vqxs_vars_t *g_dde_server_vars = nullptr;

// The decimal separator of the user's locale (the environment's numeric category), or '.'.
char dde_server_locale_separator() {
    char sep = '.';
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (loc != locale_t(0)) {
        const char *radix = nl_langinfo_l(RADIXCHAR, loc);
        if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') sep = radix[0];
        freelocale(loc);
    }
    return sep;
}

// Copies the entries' items; a failure leaves the array empty.
bool vqxs_dde_advise_snapshot_rebuild(dde_server_state_t &s) {
    s.items.clear();
    try {
        s.items.reserve(s.advises.size());
        for (const dde_server_entry_t &e : s.advises)
            s.items.push_back(e.item);
    } catch (const std::bad_alloc &) {
        s.items.clear();
        return false;
    }
    return true;
}

void vqxs_dde_advise_snapshot_free(dde_server_state_t &s) {
    std::vector<std::string>().swap(s.items);
}

bool dde_server_lock_advises(dde_server_state_t &s) {
    int rc = sys_mutex_lock(&s.advise_mutex);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to lock DDE advise mutex");
        return false;
    }
    return true;
}

bool dde_server_unlock_advises(dde_server_state_t &s) {
    int rc = sys_mutex_unlock(&s.advise_mutex);
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to unlock DDE advise mutex");
        return false;
    }
    return true;
}

bool vqxs_dde_advise_start(const vqxs_var_t *var, const char *item) {
    dde_server_state_t &s = g_dde_server;
    if (!dde_server_lock_advises(s)) return false;
    bool ok = true;
    try {
        dde_server_entry_t *found = nullptr;
        for (dde_server_entry_t &e : s.advises)
            if (e.var == var->name && e.item == item) {
                found = &e;
                break;
            }
        if (found) {
            found->count++;
        } else {
            s.advises.push_back(dde_server_entry_t{var->name, item, 1});
            if (!vqxs_dde_advise_snapshot_rebuild(s)) {
                s.advises.pop_back();
                ok = false;
            }
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    return dde_server_unlock_advises(s) && ok;
}

// The entry of this variable and item: a client stops the advise it started (with two items
// naming one variable, the first entry of the variable may be the other client's).
bool vqxs_dde_advise_stop(const vqxs_var_t *var, const char *item) {
    dde_server_state_t &s = g_dde_server;
    if (!dde_server_lock_advises(s)) return false;
    bool found = false;
    for (auto it = s.advises.begin(); it != s.advises.end(); ++it) {
        if (it->var != var->name || it->item != item) continue;
        found = true;
        if (--it->count == 0) {
            s.advises.erase(it);
            vqxs_dde_advise_snapshot_rebuild(s);
        }
        break;
    }
    return dde_server_unlock_advises(s) && found;
}

// The value as text, or "---" without a valid one.
void dde_server_value_text(const vqxs_var_t *var, char *text, size_t size) {
    vqxdb_info_t info;
    bool valid = var->valid && vqxdb_info_parse(&info, var->info.c_str()) == 0 &&
                 vqxdb_value_is_valid(var->value, &info);
    if (valid) {
        vqxdb_value_format(var->value, &info, text, size, g_dde_server.separator, 0, 0);
    } else {
        snprintf(text, size, "%s", VQXS_DDE_NO_VALUE);
    }
}

} // namespace

bool vqxs_dde_request(void *, int kind, const char *topic, const char *item, char *text,
                      size_t size) {
    if (!g_dde_server.running.load() || topic == nullptr || item == nullptr ||
        strcmp(topic, VQXS_DDE_TOPIC) != 0)
        return false;
    std::lock_guard<std::mutex> holder(g_dde_server_vars_holder);
    vqxs_vars_t *vars = g_dde_server_vars;
    if (vars == nullptr || vqxs_var_lock(vars) != 0) return false;
    bool served = false;
    const vqxs_var_t *var = vqxs_var_find_external(vars, item);
    if (var != nullptr) {
        switch (kind) {
        case SYS_DDE_ADVISE_START:
            served = vqxs_dde_advise_start(var, item);
            break;
        case SYS_DDE_ADVISE_STOP:
            served = vqxs_dde_advise_stop(var, item);
            break;
        case SYS_DDE_VALUE:
            if (text != nullptr && size > 0) {
                dde_server_value_text(var, text, size);
                served = true;
            }
            break;
        default:
            break;
        }
    }
    if (vqxs_var_unlock(vars) != 0) return false;
    return served;
}

int vqxs_dde_start(void) {
    std::lock_guard<std::mutex> life(g_dde_server_life);
    dde_server_state_t &s = g_dde_server;
    if (s.running) return 0;
    s.separator = dde_server_locale_separator();
    sys_mutex_clear(&s.advise_mutex);
    int rc = sys_mutex_init(&s.advise_mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot create DDE advise mutex");
    sys_dde_init(&s.window);
    s.running.store(true); // before the first client can ask
    rc = sys_dde_open(&s.window, VQXS_DDE_SERVICE, vqxs_dde_request, nullptr);
    if (rc != 0) s.running.store(false);
    if (rc == SYS_ERROR_ALREADY_EXISTS) {
        // DDE lets several servers register a name while clients reach the first; here the
        // first keeps the endpoint and this engine's server has nobody to answer.
        vqxs_log(SYS_LOG_WARNING,
                 "DDE service \"%s\" is served by another process: this engine's DDE server "
                 "stays idle",
                 VQXS_DDE_SERVICE);
        sys_mutex_destroy(&s.advise_mutex);
        return 0;
    }
    if (rc != 0) {
        sys_mutex_destroy(&s.advise_mutex);
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc,
                                  "unable to start DDE server");
    }
    return 0;
}

int vqxs_dde_close(void) {
    std::lock_guard<std::mutex> life(g_dde_server_life);
    dde_server_state_t &s = g_dde_server;
    if (!s.running) return 0;
    int rc = sys_dde_close(&s.window);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc,
                                  "unable to close DDE server");
    // The window's thread has ended: no request runs any more.
    vqxs_dde_advise_snapshot_free(s);
    s.advises.clear();
    sys_mutex_destroy(&s.advise_mutex);
    s.running.store(false);
    return 0;
}

int vqxs_dde_advise_post_all(void) {
    std::lock_guard<std::mutex> life(g_dde_server_life);
    dde_server_state_t &s = g_dde_server;
    if (!s.running) return 0;
    int rc = sys_mutex_lock(&s.advise_mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "unable to lock DDE advise mutex");
    int result = 0;
    for (const std::string &item : s.items) {
        rc = sys_dde_post_advise(&s.window, VQXS_DDE_TOPIC, item.c_str());
        if (rc != 0) {
            result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                        "cannot post DDE advise of \"%s\"", item.c_str());
            break;
        }
    }
    sys_mutex_unlock(&s.advise_mutex);
    return result;
}

void vqxs_dde_set_vars(vqxs_vars_t *vars) {
    std::lock_guard<std::mutex> holder(g_dde_server_vars_holder);
    g_dde_server_vars = vars;
}
