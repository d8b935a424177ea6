#include "client/inprocess.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "client/last_error.h"
#include "common/sys/error.h"
#include "common/vqxs_packet.h"

namespace {

std::mutex inproc_mutex;
std::string inproc_library = VQXC_ENGINE_LIBRARY;

// The engine's login refusal and the other engine codes as the engine returns them.
constexpr int inproc_engine_login = 0x3000002a;

int inproc_report(const vqxs_host_sink_t *host, int code) {
    if (!host || !host->callback) return 0;
    return host->callback(host->user_data, VQXC_HOST_INFO, code, 0, nullptr);
}

// Nothing to unload: the library stays loaded for the process (see the header).
void inproc_unload(vqxc_server_t *ch) {
    ch->engine_library = nullptr;
    ch->engine = vqxc_engine_api_t{};
}

template <typename F> bool inproc_take(void *lib, const char *name, F &out) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    return out != nullptr;
}

// Clears what the opening set up; the failure stays in the thread's record.
int inproc_fail(vqxc_server_t *ch, const vqxs_host_sink_t *host, int rc) {
    int code = 0, sys = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &sys, &text);
    std::string saved = text ? text : "";
    ch->open.store(0);
    if (ch->engine_handle && ch->engine.close) ch->engine.close(ch->engine_handle, host);
    ch->engine_handle = nullptr;
    vqxc_server_destroy(ch, host);
    return vqxc_error(rc, sys, "%s", saved.c_str());
}

} // namespace

void vqxc_engine_library_set(const char *file) {
    std::lock_guard<std::mutex> hold(inproc_mutex);
    inproc_library = file && *file ? file : VQXC_ENGINE_LIBRARY;
}

std::string vqxc_engine_library(void) {
    std::lock_guard<std::mutex> hold(inproc_mutex);
    return inproc_library;
}

uint32_t vqxc_client_version_packed(void) {
    vqxs_version_t own{VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR, VQXS_VERSION_PATCH,
                       VQXS_VERSION_BETA,  VQXS_VERSION_YEAR,  VQXS_VERSION_MONTH,
                       VQXS_VERSION_DAY};
    return vqxs_version_pack(&own);
}

bool vqxc_engine_version_matches(const vqxs_version_t *v) {
    return v != nullptr && v->major < 1024 && v->minor < 1024 && v->patch < 4096 &&
           vqxs_version_pack(v) == vqxc_client_version_packed();
}

int vqxc_engine_load(const char *file, vqxc_engine_exports_t *out) {
    *out = vqxc_engine_exports_t{};
    std::lock_guard<std::mutex> hold(inproc_mutex);
    // RTLD_NODELETE: a later dlclose never unmaps the engine (its process-wide state).
    void *lib = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) {
        const char *why = dlerror();
        return vqxc_error(VQXC_E_ENGINE_LOAD, SYS_ERROR_FILE_NOT_FOUND,
                          "cannot open DLL: %.200s (%.40s)", file, why ? why : "");
    }
    vqxc_engine_exports_t e;
    bool ok = inproc_take(lib, "vqxs_version", e.version);
    const vqxs_version_t *v = ok ? e.version() : nullptr;
    ok = ok && vqxc_engine_version_matches(v);
    ok = ok && inproc_take(lib, "vqxs_open", e.api.open);
    ok = ok && inproc_take(lib, "vqxs_close", e.api.close);
    ok = ok && inproc_take(lib, "vqxs_call", e.api.call);
    ok = ok && inproc_take(lib, "vqxs_free", e.api.free);
    ok = ok && inproc_take(lib, "vqxs_get_error", e.api.get_error);
    if (!ok) {
        dlclose(lib);
        return vqxc_error(VQXC_E_ENGINE_VERSION, 0, "invalid DLL version: %.200s", file);
    }
    *out = e;
    // The handle itself is not kept: with RTLD_NODELETE the exports stay valid.
    dlclose(lib);
    return 0;
}

int vqxc_site_create_local(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           const vqxs_open_params_t *params) {
    vqxc_log_line(ch->log, "vqxc_site_create_local");
    void *owner = ch->owner;
    vqxc_log_t *log = ch->log;
    vqxc_server_init(ch, owner);
    ch->log = log;
    ch->in_process = 1;
    ch->rights = 0xff;
    if (params) {
        ch->login = params->user ? params->user : "";
        ch->password = params->password ? params->password : "";
    }
    int rc = vqxc_server_prepare(ch);
    if (rc != 0) return inproc_fail(ch, host, rc);
    if (!params || !params->paths)
        return inproc_fail(
            ch, host, vqxc_error(VQXC_E_INIT, SYS_ERROR_INVALID_PARAMETER, "no open parameters"));

    inproc_report(host, VQXC_REPORT_OPEN_LIBRARIES);
    std::string file = vqxc_engine_library();
    vqxc_engine_exports_t e;
    rc = vqxc_engine_load(file.c_str(), &e);
    if (rc != 0) return inproc_fail(ch, host, rc);
    const vqxs_version_t *v = e.version();
    ch->version_major = v->major;
    ch->version_minor = v->minor;
    ch->version_build = v->patch;
    ch->version_beta = v->beta;
    ch->version_year = v->year;
    ch->version_month = v->month;
    ch->version_day = v->day;
    ch->engine = e.api;
    ch->engine_library = reinterpret_cast<void *>(e.version);
    ch->engine_unload = inproc_unload;

    vqxs_open_params_t p = *params;
    p.service = 0;
    p.restart_callback = nullptr;
    uint8_t rights = 0;
    vqxs_handle_t handle = nullptr;
    rc = ch->engine.open(&handle, host, &p, &rights);
    if (rc != 0) {
        if (rc == inproc_engine_login) {
            vqxc_error(VQXC_E_LOGIN, 0, "%.120s@" VQXC_LOCAL_INTERNAL, ch->login.c_str());
            return inproc_fail(ch, host, VQXC_E_LOGIN);
        }
        vqxc_server_engine_error(ch, VQXC_E_SERVER);
        return inproc_fail(ch, host, VQXC_E_SERVER);
    }
    if (!handle) {
        // An engine that says success without a handle is not open.
        vqxc_error(VQXC_E_SERVER, SYS_E_INTERNAL, "engine open gave no handle");
        return inproc_fail(ch, host, VQXC_E_SERVER);
    }
    ch->engine_handle = handle;
    ch->open.store(1);

    inproc_report(host, VQXC_REPORT_IDENTITY);
    rc = vqxc_server_call(ch, host, VQXC_CMD_IDENTITY, nullptr, &ch->reply1,
                          VQXC_PRIORITY_FOREGROUND);
    if (rc != 0) return inproc_fail(ch, host, rc);
    vqx_identity_answer_t identity;
    if (vqx_record_decode<vqx_identity_answer>(&ch->reply1, &identity) != 0) {
        vqxc_server_free_reply(ch, &ch->reply1);
        vqxc_error(VQXC_E_INVALID_DATA, SYS_ERROR_INVALID_DATA, "identity answer too short");
        return inproc_fail(ch, host, VQXC_E_INVALID_DATA);
    }
    try {
        ch->version_line = identity.banner;
        ch->server_system = identity.system;
        ch->server_hardware = identity.hardware;
    } catch (const std::bad_alloc &) {
        vqxc_server_free_reply(ch, &ch->reply1);
        vqxc_error(VQXC_E_MEMORY, SYS_ERROR_NOT_ENOUGH_MEMORY, "mem size: identity");
        return inproc_fail(ch, host, VQXC_E_MEMORY);
    }
    vqxc_server_free_reply(ch, &ch->reply1);
    ch->rights = rights;
    ch->protocol_major = VQXC_PROTOCOL_MAJOR;
    ch->protocol_minor = VQXC_PROTOCOL_MINOR;
    ch->path = VQXC_LOCAL_INTERNAL;
    return 0;
}
