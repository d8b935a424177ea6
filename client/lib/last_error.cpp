#include "client/last_error.h"

#include <cstdarg>

#include "common/sys/error.h"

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
