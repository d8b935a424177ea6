// The engine's DDE server over the common library's DDE window.
#include "core/dde_server.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <mutex>
#include <string>

#include "base/status.h"
#include "common/sys/dde.h"
#include "common/sys/error.h"
#include "core/dde_advise.h"
#include "db/infostr.h"

namespace {

struct dde_server_state_t {
    sys_dde_t window;
    char separator = '.';
    // Set while the window runs; the window's thread only calls while it is set.
    std::atomic<bool> running{false};
};

dde_server_state_t g_dde_server;
// Start and close exclude each other.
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

int dde_server_post(void *ctx, const char *topic, const char *item) {
    return sys_dde_post_advise(static_cast<sys_dde_t *>(ctx), topic, item);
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
    int rc = vqxs_dde_advise_init(dde_server_post, &s.window);
    if (rc != 0) return rc;
    sys_dde_init(&s.window);
    s.running.store(true); // before the first client can ask
    rc = sys_dde_open(&s.window, VQXS_DDE_SERVICE, vqxs_dde_request, nullptr);
    if (rc != 0) {
        s.running.store(false);
        vqxs_dde_advise_destroy();
    }
    if (rc == SYS_ERROR_ALREADY_EXISTS) {
        // DDE lets several servers register a name while clients reach the first; here the
        // first keeps the endpoint and this engine's server has nobody to answer.
        vqxs_log(SYS_LOG_WARNING,
                 "DDE service \"%s\" is served by another process: this engine's DDE server "
                 "stays idle",
                 VQXS_DDE_SERVICE);
        return 0;
    }
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc,
                                  "unable to start DDE server");
    vqxs_dde_advise_set_running(true);
    return 0;
}

int vqxs_dde_close(void) {
    std::lock_guard<std::mutex> life(g_dde_server_life);
    dde_server_state_t &s = g_dde_server;
    if (!s.running) return 0;
    // No notifier posts to a window that closes.
    vqxs_dde_advise_set_running(false);
    int rc = sys_dde_close(&s.window);
    if (rc != 0) {
        vqxs_dde_advise_set_running(true);
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, rc,
                                  "unable to close DDE server");
    }
    // The window's thread has ended: no request runs any more.
    vqxs_dde_advise_destroy();
    s.running.store(false);
    return 0;
}

void vqxs_dde_set_vars(vqxs_vars_t *vars) {
    std::lock_guard<std::mutex> holder(g_dde_server_vars_holder);
    g_dde_server_vars = vars;
}
