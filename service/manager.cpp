#include "manager.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"

namespace {

const char *env_or(const char *name, const char *fallback) {
    const char *v = getenv(name);
    return v != nullptr && v[0] != '\0' ? v : fallback;
}

std::string absolute(const std::string &path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

bool has_control_char(const char *s) {
    for (; *s != '\0'; ++s)
        if (static_cast<unsigned char>(*s) < 0x20 || *s == 0x7F) return true;
    return false;
}

// systemd unquotes and unescapes C-style inside double quotes, and expands '%' specifiers in
// both lines; ExecStart also expands '$'.
std::string unit_quote(const std::string &s, bool exec) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '%') out += '%';
        if (exec && c == '$') out += '$';
        out += c;
    }
    out += '"';
    return out;
}

// The system's texts of the service-manager codes, registered in the one code-to-text lookup
// of sys/error.
const sys_error_text_row_t k_service_texts[] = {
    {VQXDNT_E_REQUEST_TIMEOUT,
     "The service did not respond to the start or control request in a timely fashion."},
    {VQXDNT_E_ALREADY_RUNNING, "An instance of the service is already running."},
    {VQXDNT_E_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
    {VQXDNT_E_NOT_ACTIVE, "The service has not been started."},
    {VQXDNT_E_CONTROLLER_CONNECT,
     "The service process could not connect to the service controller."},
    {VQXDNT_E_SPECIFIC_ERROR, "The service has returned a service-specific error code."},
    {VQXDNT_E_PROCESS_ABORTED, "The process terminated unexpectedly."},
    {VQXDNT_E_MARKED_FOR_DELETE, "The specified service has been marked for deletion."},
    {VQXDNT_E_EXISTS, "The specified service already exists."},
};

[[maybe_unused]] const int k_service_texts_registered =
    sys_error_register_texts(k_service_texts, std::size(k_service_texts));

// The state of the installed service; 1060 when it is not installed.
int installed_state(vqxdnt_manager_t *m, int *state) {
    bool exists = false;
    int rc = m->ops->exists(m, &exists);
    if (rc != 0) return rc;
    if (!exists) return VQXDNT_E_DOES_NOT_EXIST;
    int exit_code = -1;
    return m->ops->query(m, state, &exit_code);
}

} // namespace

void vqxdnt_manager_init(vqxdnt_manager_t *m) {
    const bool systemd = sys_service_uses_systemd();
    m->ops = systemd ? &vqxdnt_manager_systemd : &vqxdnt_manager_fallback;
    m->poll_ms = systemd ? VQXDNT_SYSTEMD_POLL_MS : VQXDNT_FALLBACK_POLL_MS;
    m->unit_dir = absolute(env_or(VQXDNT_ENV_UNIT_DIR, VQXDNT_DEFAULT_UNIT_DIR));
    m->state_dir = sys_service_state_dir();
    m->systemctl = env_or(VQXDNT_ENV_SYSTEMCTL, "systemctl");
    m->lock_fd = -1;
}

void vqxdnt_manager_destroy(vqxdnt_manager_t *m) {
    if (m->lock_fd >= 0 && m->ops != nullptr) m->ops->unlock(m);
    if (m->lock_fd >= 0) {
        close(m->lock_fd);
        m->lock_fd = -1;
    }
}

int vqxdnt_service_wait(vqxdnt_manager_t *m, int wanted) {
    uint64_t start = sys_tick_ms();
    for (;;) {
        int state = 0, exit_code = -1;
        int rc = m->ops->query(m, &state, &exit_code);
        if (rc != 0) return rc;
        if (state == wanted) return 0;
        // A service that ended while it was being started will not come up by waiting.
        if (wanted == VQXDNT_RUNNING && state == VQXDNT_STOPPED && exit_code > 0) return exit_code;
        if (sys_tick_ms() - start > VQXDNT_WAIT_LIMIT_MS) return SYS_ERROR_TIMEOUT;
        sys_sleep(m->poll_ms);
    }
}

int vqxdnt_service_start(vqxdnt_manager_t *m) {
    int state = 0;
    int rc = installed_state(m, &state);
    if (rc != 0) return rc;
    if (state == VQXDNT_RUNNING) return 0;
    if (state == VQXDNT_STOP_PENDING) {
        rc = vqxdnt_service_wait(m, VQXDNT_STOPPED);
        if (rc != 0) return rc;
        state = VQXDNT_STOPPED;
    }
    if (state == VQXDNT_STOPPED) {
        rc = m->ops->start(m);
        if (rc != 0) return rc;
    }
    return vqxdnt_service_wait(m, VQXDNT_RUNNING);
}

int vqxdnt_service_stop(vqxdnt_manager_t *m) {
    int state = 0;
    int rc = installed_state(m, &state);
    if (rc != 0) return rc;
    if (state == VQXDNT_STOPPED) return 0;
    if (state != VQXDNT_STOP_PENDING) {
        rc = m->ops->stop(m);
        if (rc != 0) return rc;
    }
    return vqxdnt_service_wait(m, VQXDNT_STOPPED);
}

namespace {

int remove_once(vqxdnt_manager_t *m) {
    int rc = m->ops->lock(m);
    if (rc != 0) return rc;
    bool exists = false;
    rc = m->ops->exists(m, &exists);
    if (rc == 0 && exists) {
        rc = vqxdnt_service_stop(m);
        if (rc == 0) rc = m->ops->remove(m);
    }
    m->ops->unlock(m);
    return rc;
}

} // namespace

int vqxdnt_service_remove(vqxdnt_manager_t *m) {
    uint64_t first = sys_tick_ms();
    for (;;) {
        int rc = remove_once(m);
        if (rc != VQXDNT_E_MARKED_FOR_DELETE || sys_tick_ms() - first >= VQXDNT_REMOVE_RETRY_MS)
            return rc;
        sys_sleep(m->poll_ms);
    }
}

int vqxdnt_service_install(vqxdnt_manager_t *m, const char *program, const char *install_dir) {
    std::string dir;
    if (install_dir != nullptr && install_dir[0] != '\0') {
        // The service runs with "/" as its working directory: a relative folder would name
        // another place there.
        dir = absolute(install_dir);
    }
    // An existing service is removed and the installation begins again; one round is enough
    // unless another installer recreates it meanwhile.
    for (int round = 0; round < 10; ++round) {
        int rc = m->ops->lock(m);
        if (rc != 0) return rc;
        bool exists = false;
        rc = m->ops->exists(m, &exists);
        if (rc != 0) {
            m->ops->unlock(m);
            return rc;
        }
        if (!exists) {
            rc = m->ops->create(m, program, dir.empty() ? nullptr : dir.c_str());
            m->ops->unlock(m);
            return rc;
        }
        m->ops->unlock(m);
        rc = vqxdnt_service_remove(m);
        if (rc != 0) return rc;
    }
    return VQXDNT_E_EXISTS;
}

int vqxdnt_unit_text(const char *program, const char *install_dir, std::string *out) {
    bool has_dir = install_dir != nullptr && install_dir[0] != '\0';
    if (program == nullptr || has_control_char(program) ||
        (has_dir && has_control_char(install_dir)))
        return SYS_ERROR_INVALID_PARAMETER;
    std::string t;
    t += "# " VQXDNT_DISPLAY_NAME "\n";
    t += "[Unit]\n";
    t += "Description=" VQXDNT_DESCRIPTION "\n";
    t += "After=network.target\n\n";
    t += "[Service]\n";
    // The host tells systemd when the engine runs (READY=1) and when it stops.
    t += "Type=notify\n";
    t += "ExecStart=" + unit_quote(program, true) + "\n";
    if (has_dir)
        t += "Environment=" +
             unit_quote(std::string(VQXDNT_ENV_INSTALL_DIR "=") + install_dir, false) + "\n";
    t += "Restart=on-failure\n";
    // Opening the engine may take long (a large database); the engine's watchdog ends a hung
    // start, and its close is guarded for 300 s.
    t += "TimeoutStartSec=infinity\n";
    t += "TimeoutStopSec=300\n";
    // Servers of the engine listen on ports below 1024 by default (the Modbus/TCP slave on
    // 502, the remote-log receiver on 514).
    t += "AmbientCapabilities=CAP_NET_BIND_SERVICE\n\n";
    t += "[Install]\n";
    t += "WantedBy=multi-user.target\n";
    *out = t;
    return 0;
}

int vqxdnt_record_text(const char *program, const char *install_dir, std::string *out) {
    bool has_dir = install_dir != nullptr && install_dir[0] != '\0';
    if (program == nullptr || has_control_char(program) ||
        (has_dir && has_control_char(install_dir)))
        return SYS_ERROR_INVALID_PARAMETER;
    std::string t;
    t += "# service record of " VQXDNT_SERVICE_NAME "\n";
    t += "name=" VQXDNT_SERVICE_NAME "\n";
    t += "display_name=" VQXDNT_DISPLAY_NAME "\n";
    t += "description=" VQXDNT_DESCRIPTION "\n";
    t += std::string("program=") + program + "\n";
    if (has_dir) t += std::string("install_dir=") + install_dir + "\n";
    *out = t;
    return 0;
}

int vqxdnt_record_parse(const std::string &text, std::string *program, std::string *install_dir) {
    program->clear();
    install_dir->clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("program=", 0) == 0) *program = line.substr(8);
        if (line.rfind("install_dir=", 0) == 0) *install_dir = line.substr(12);
    }
    return program->empty() ? SYS_ERROR_INVALID_DATA : 0;
}

int vqxdnt_write_file(const std::string &path, const std::string &text, unsigned mode) {
    return sys_file_write_atomic(path.c_str(), text.data(), text.size(), mode);
}

std::string vqxdnt_error_text(int code) {
    char buf[SYS_ERROR_TEXT_SIZE];
    sys_error_text(SYS_ERROR_KIND_SYSTEM, code, buf, sizeof buf);
    if (buf[0] != '\0') return buf;
    snprintf(buf, sizeof buf, "unknown error code %u", static_cast<unsigned>(code));
    return buf;
}

int vqxdnt_exit_status(int code) {
    if (code == 0) return 0;
    return code > 0 && code <= 255 ? code : 1;
}
