/*
 * Validates its arguments, keeps line records tidy and refuses whatever would need a line. Open,
 * call and the wave output look-up end in one helper that sets the error record and returns its
 * code, while the listing succeeds with nothing in it. A record must go through init before open
 * or close, because both free its buffer pointer.
 */
#include "common/sys/phone.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

// Every refusal records the reason for its caller; the log hears it once per process.
int phone_unavailable() {
    static std::once_flag once;
    std::call_once(once, [] {
        sys_log_print(nullptr, SYS_LOG_WARNING, "TAPI",
                      SYS_TAPI_UNAVAILABLE_TEXT ": phone-call alarm outputs cannot dial");
    });
    sys_error_set(SYS_E_TAPI, SYS_ERROR_KIND_SYSTEM, 0, "%s", SYS_TAPI_UNAVAILABLE_TEXT);
    return SYS_E_TAPI;
}

} // namespace

void sys_tapi_line_init(sys_tapi_line_t *line) {
    if (line == nullptr) return;
    memset(line, 0, sizeof *line);
    line->device = -1;
}

int sys_tapi_line_open(sys_tapi_line_t *line, const char *name) {
    if (line == nullptr || name == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Runs although the open is then refused, so a record that still held a buffer comes back
    // empty with device -1.
    sys_tapi_line_close(line);
    return phone_unavailable();
}

void sys_tapi_line_close(sys_tapi_line_t *line) {
    if (line == nullptr) return;
    free(line->capabilities);
    sys_tapi_line_init(line);
}

int sys_tapi_call(sys_tapi_line_t *line, const char *number, sys_tapi_connected_fn, void *) {
    if (line == nullptr || number == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return phone_unavailable();
}

int sys_tapi_wave_out_name(sys_tapi_line_t *line, char **name) {
    // Cleared before the checks, so a caller may free the name after a failure too.
    if (name != nullptr) *name = nullptr;
    if (line == nullptr || name == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return phone_unavailable();
}

bool sys_tapi_line_has_wave_out(const char *name) {
    if (name == nullptr) return false;
    sys_tapi_line_t line;
    sys_tapi_line_init(&line);
    char *wave = nullptr;
    bool found = sys_tapi_line_open(&line, name) == 0 &&
                 sys_tapi_wave_out_name(&line, &wave) == 0 && wave != nullptr && *wave != '\0';
    // Still NULL when the open failed, as && then skips the look-up.
    free(wave);
    sys_tapi_line_close(&line);
    return found;
}

int sys_tapi_list_lines(uint32_t *count, char **text) {
    if (count == nullptr || text == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *count = 0;
    *text = nullptr;
    return 0;
}
