#include "client/last_error.h"

#include <cstdarg>

#include "common/sys/error.h"

namespace {

struct last_error_name {
    int code;
    const char *text;
};

// The library's codes and what each of them says.
constexpr last_error_name last_error_names[] = {
    {VQXC_E_SERVER, "server error"},
    {VQXC_E_VERSION, "server protocol version not supported"},
    {VQXC_E_INIT, "cannot initialise connection or site"},
    {VQXC_E_CLOSE, "cannot close connection or site"},
    {VQXC_E_COPY_MEMORY, "memory exhausted while copying"},
    {VQXC_E_SYSTEM, "client system error"},
    {VQXC_E_ENGINE_LOAD, "cannot load the engine library"},
    {VQXC_E_ENGINE_VERSION, "engine library version mismatch"},
    {VQXC_E_OPEN, "cannot open connection"},
    {VQXC_E_INVALID_DATA, "invalid data from server"},
    {VQXC_E_IO, "connection read or write failed"},
    {VQXC_E_ACCESS, "access denied"},
    {VQXC_E_DATA_CHANGED, "data change handling failed"},
    {VQXC_E_DEVICE, "device error"},
    {VQXC_E_SHUTDOWN, "server shutting down or restarted"},
    {VQXC_E_CACHE_OPEN, "cannot open the cache database"},
    {VQXC_E_CACHE, "cache database access error"},
    {VQXC_E_RELAY_NOT_FOUND, "relay not found"},
    {VQXC_E_RELAY_NOT_REGISTERED, "server not registered at the relay"},
    {VQXC_E_RELAY_AUTH, "no authorisation at the relay"},
    {VQXC_E_RELAY_COMM, "relay communication error"},
    {VQXC_E_CONN_LIMIT, "server connection limit reached"},
    {VQXC_E_CANCELLED, "cancelled"},
    {VQXC_E_OTHER_CLIENTS, "other clients are logged in"},
    {VQXC_E_BUSY, "server busy"},
    {VQXC_E_NET_OPEN, "cannot open network connection"},
    {VQXC_E_LOGIN, "login refused"},
    {VQXC_E_TLS, "TLS failure"},
    {VQXC_E_NO_CREDENTIALS, "login or password missing"},
    {VQXC_E_MEMORY, "not enough memory for the answer"},
    {VQXC_E_LIST_MEMORY, "not enough memory for the list"},
    {VQXC_E_RELAY_PROTOCOL, "relay protocol error"},
};

} // namespace

int vqxc_error(int code, int system_code, const char *fmt, ...) {
    if (!fmt) {
        sys_error_set(code, 0, system_code, "%s", "");
        return code;
    }
    va_list ap;
    va_start(ap, fmt);
    sys_error_vset(code, 0, system_code, fmt, ap);
    va_end(ap);
    return code;
}

int vqxc_error_access_denied(void) {
    return vqxc_error(VQXC_E_ACCESS, 0, "access denied");
}

int vqxc_error_cancelled(void) {
    return vqxc_error(VQXC_E_CANCELLED, 0, "cancelled");
}

int vqxc_error_mem_size(int code, int system_code, unsigned long size) {
    return vqxc_error(code, system_code, "mem size: %lu", size);
}

int vqxc_error_buffer_size(int code) {
    return vqxc_error(code, SYS_E_INTERNAL, "invalid buffer size");
}

void vqxc_error_get(int *code, int *system_code, const char **text) {
    sys_error_get(code, nullptr, system_code, text);
}

const char *vqxc_error_name(int code) {
    for (const last_error_name &n : last_error_names)
        if (n.code == code) return n.text;
    return nullptr;
}
