// The exported C functions of libvqxs.so. No exception leaves them: each is caught and
// turned into a status code, whose description the host reads with vqxs_get_error on the
// same thread.
#include <new>
#include <string>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/sys/error.h"
#include "core/server.h"

namespace {

// The handle is the server object's address itself, so it holds from a successful vqxs_open until
// vqxs_close deletes the object.
vqxs::main *server_of(vqxs_handle_t handle) {
    return reinterpret_cast<vqxs::main *>(handle);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const vqxs_version_t *vqxs_version(void) {
    return vqxs::main::version();
}

__attribute__((visibility("default"))) int vqxs_open(vqxs_handle_t *out,
                                                     const vqxs_host_sink_t *sink,
                                                     const vqxs_open_params_t *params,
                                                     uint8_t *rights) {
    if (out == nullptr) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "vqxs_open: no handle pointer");
    }
    vqxs::main *srv = nullptr;
    try {
        // Construction has its own try block: when it throws there is no object to close, while a
        // failure of open below leaves one that must be closed.
        srv = new vqxs::main();
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    } catch (...) {
        return vqxs_exception_to_status();
    }
    int status = 0;
    try {
        srv->open(sink, params, rights);
    } catch (...) {
        status = vqxs_exception_to_status();
    }
    if (status != 0) {
        // The close must not overwrite the description of the failure the host will read.
        int code, kind, system_code;
        const char *text;
        sys_error_get(&code, &kind, &system_code, &text);
        std::string saved = text ? text : "";
        // On failure *out is left unwritten and the host gets no handle, so the half-opened server
        // is closed and deleted here.
        vqxs_close(reinterpret_cast<vqxs_handle_t>(srv), sink);
        // The saved text goes through "%s" because a percent sign in it would otherwise be read as
        // a format.
        sys_error_set(code, kind, system_code, "%s", saved.c_str());
        return status;
    }
    *out = reinterpret_cast<vqxs_handle_t>(srv);
    return 0;
}

__attribute__((visibility("default"))) int vqxs_close(vqxs_handle_t handle,
                                                      const vqxs_host_sink_t *sink) {
    if (handle == nullptr) return 0;
    vqxs::main *srv = server_of(handle);
    try {
        srv->close(sink);
    } catch (...) {
    }
    // Separate from the close above, so that an exception thrown there does not skip the delete.
    // Failures of either step do not reach the host, which gets 0.
    try {
        delete srv;
    } catch (...) {
    }
    return 0;
}

__attribute__((visibility("default"))) int
vqxs_call(vqxs_handle_t handle, const vqxs_host_sink_t *sink, vqxs_call_t *call) {
    if (handle == nullptr) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "vqxs_call: no engine");
    }
    try {
        // A status that call returns, such as busy, passes through unchanged; a thrown failure is
        // turned into one below.
        return server_of(handle)->call(sink, call);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

// Unlike vqxs_close, which accepts a NULL handle, this reports a NULL pointer as an error.
__attribute__((visibility("default"))) int vqxs_free(pbuf_t *pb) {
    if (pb == nullptr) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER,
                                  "vqxs_free: no buffer");
    }
    pbuf_free(pb);
    return 0;
}

__attribute__((visibility("default"))) int vqxs_get_error(int *code, int *kind, int *system_code,
                                                          const char **text) {
    int c = 0, k = 0, s = 0;
    const char *t = nullptr;
    sys_error_get(&c, &k, &s, &t);
    if (code) *code = c;
    if (kind) *kind = k;
    if (system_code) *system_code = s;
    if (text) *text = t;
    // The code is also the result, and each out pointer may be NULL when the host does not need
    // that part.
    return c;
}

__attribute__((visibility("default"))) int DllRegisterServer(void) {
    return 0;
}

__attribute__((visibility("default"))) int DllUnregisterServer(void) {
    return 0;
}

} // extern "C"
