/*
 * Builds the per-site log path, opens the common log there and writes lines while it is open. The
 * open flag ties the functions together: vqxc_log_open sets it only after its steps have
 * succeeded, and the writers and vqxc_log_close do nothing while it is 0. vqxc_log_init must run
 * before the first vqxc_log_open, which reads that flag.
 */
#include "client/client_log.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"

void vqxc_safe_name(const char *name, char *out, unsigned size) {
    if (!out || size == 0) return;
    unsigned n = 0;
    for (const char *p = name ? name : ""; *p && n + 1 < size; ++p, ++n) {
        unsigned char c = static_cast<unsigned char>(*p);
        // A '.' passes only after the first character, so ".." gives "_." and cannot name the
        // parent folder.
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == ' ' || c == '_' || c == '-' || (c == '.' && n > 0);
        out[n] = ok ? static_cast<char>(c) : '_';
    }
    if (n == 0 && size > 1) out[n++] = '_';
    out[n] = '\0';
}

void vqxc_log_init(vqxc_log_t *l) {
    if (!l) return;
    sys_log_init(&l->log);
    l->open = 0;
}

int vqxc_log_open(vqxc_log_t *l, const char *program_dir, const char *site_name, uint64_t limit) {
    if (!l || !program_dir) return SYS_ERROR_INVALID_PARAMETER;
    if (l->open) vqxc_log_close(l);
    char safe[256];
    vqxc_safe_name(site_name && *site_name ? site_name : VQXC_LOG_NO_SITE, safe, sizeof safe);
    std::string dir = std::string(program_dir) + "/log/" + safe;
    int rc = sys_mkdir_recursive(dir.c_str());
    if (rc != 0) return rc;
    std::string file = dir + "/" VQXC_LOG_FILE;
    // The log is set up anew here, which is why an open one was closed above.
    sys_log_init(&l->log);
    rc = sys_log_open(&l->log, file.c_str(), nullptr);
    if (rc != 0) return rc;
    sys_log_set_level(&l->log, VQXC_LOG_LEVEL);
    sys_log_set_limit(&l->log, 0, limit ? limit : VQXC_LOG_LIMIT);
    l->open = 1;
    return 0;
}

void vqxc_log_close(vqxc_log_t *l) {
    if (!l || !l->open) return;
    sys_log_close(&l->log);
    l->open = 0;
}

void vqxc_log_vline(vqxc_log_t *l, const char *fmt, va_list ap) {
    if (!l || !l->open || !fmt) return;
    sys_log_vprint(&l->log, VQXC_LOG_LEVEL, "vqxc", fmt, ap);
}

void vqxc_log_line(vqxc_log_t *l, const char *fmt, ...) {
    if (!l || !l->open) return;
    va_list ap;
    va_start(ap, fmt);
    vqxc_log_vline(l, fmt, ap);
    va_end(ap);
}

uint64_t vqxc_steady_time_ns(void) {
    // The value moves in whole milliseconds: 5 ms gives 5000000.
    return sys_tick_ms() * 1000000ull;
}
