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

void vqxc_error_get(int *code, int *system_code, const char **text) {
    sys_error_get(code, nullptr, system_code, text);
}
