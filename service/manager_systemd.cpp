// The systemd service manager: the unit file "vqxd.service" and systemctl. Starts and stops are
// queued with --no-block and then followed by polling "systemctl is-active", so that the wait
// and its limit are the host's own, as for the fallback.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/service.h"
#include "manager.h"

extern char **environ;

int vqxdnt_fallback_report(void *ctx, int state, int code);

namespace {

// Runs systemctl with the arguments (never through a shell); its standard output is returned
// in *out when out is given, its standard error goes to ours so its reason reaches the user.
int systemctl(const vqxdnt_manager_t *m, std::vector<std::string> args, std::string *out,
              int *exit_code) {
    args.insert(args.begin(), m->systemctl);
    std::string text;
    int rc = sys_service_query(args, false, &text, exit_code);
    if (rc != 0) return rc;
    if (out != nullptr) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        *out = text;
    }
    return 0;
}

// A systemctl command that must succeed.
int systemctl_ok(const vqxdnt_manager_t *m, std::vector<std::string> args) {
    int exit_code = 0;
    int rc = systemctl(m, std::move(args), nullptr, &exit_code);
    if (rc != 0) return rc;
    return exit_code == 0 ? 0 : SYS_E_SYSTEM;
}

std::string unit_path(const vqxdnt_manager_t *m) {
    return m->unit_dir + "/" VQXDNT_UNIT_FILE;
}

int sd_lock(vqxdnt_manager_t *) {
    return 0;
}

void sd_unlock(vqxdnt_manager_t *) {}

int sd_exists(vqxdnt_manager_t *m, bool *exists) {
    *exists = access(unit_path(m).c_str(), F_OK) == 0;
    return 0;
}

int sd_create(vqxdnt_manager_t *m, const char *program, const char *install_dir) {
    std::string text;
    int rc = vqxdnt_unit_text(program, install_dir, &text);
    if (rc != 0) return rc;
    rc = sys_mkdir_recursive(m->unit_dir.c_str());
    if (rc != 0) return rc;
    rc = vqxdnt_write_file(unit_path(m), text, 0644);
    if (rc != 0) return rc;
    rc = systemctl_ok(m, {"daemon-reload"});
    if (rc == 0) rc = systemctl_ok(m, {"enable", VQXDNT_UNIT_FILE});
    if (rc != 0) {
        // A unit that systemd would not take is not left behind half installed.
        unlink(unit_path(m).c_str());
        systemctl_ok(m, {"daemon-reload"});
    }
    return rc;
}

int sd_remove(vqxdnt_manager_t *m) {
    int rc = systemctl_ok(m, {"disable", VQXDNT_UNIT_FILE});
    if (rc != 0) return rc;
    if (unlink(unit_path(m).c_str()) != 0 && errno != ENOENT) return sys_errno_to_code(errno);
    return systemctl_ok(m, {"daemon-reload"});
}

int sd_query(vqxdnt_manager_t *m, int *state, int *exit_code) {
    *exit_code = -1;
    std::string word;
    int code = 0;
    // is-active answers non-zero for every state but "active"; its word is what counts.
    int rc = systemctl(m, {"is-active", VQXDNT_UNIT_FILE}, &word, &code);
    if (rc != 0) return rc;
    rc = sys_service_systemd_state(word, state);
    if (rc != 0) return rc;
    if (word == "failed") {
        std::string status;
        int c = 0;
        if (systemctl(m, {"show", "-p", "ExecMainStatus", "--value", VQXDNT_UNIT_FILE}, &status,
                      &c) == 0 &&
            c == 0)
            *exit_code = atoi(status.c_str());
        if (*exit_code <= 0) *exit_code = VQXDNT_E_SPECIFIC_ERROR;
    }
    return 0;
}

int sd_start(vqxdnt_manager_t *m) {
    // A failure of an earlier run must not read as the failure of this start.
    int ignored = 0;
    systemctl(m, {"reset-failed", VQXDNT_UNIT_FILE}, nullptr, &ignored);
    return systemctl_ok(m, {"start", "--no-block", VQXDNT_UNIT_FILE});
}

int sd_stop(vqxdnt_manager_t *m) {
    return systemctl_ok(m, {"stop", "--no-block", VQXDNT_UNIT_FILE});
}

// The notify protocol: one datagram of "KEY=value" lines to the socket systemd names.
int sd_notify_text(const std::string &socket_path, const char *text) {
    if (socket_path.empty()) return 0;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof addr.sun_path) return SYS_ERROR_INVALID_PARAMETER;
    memcpy(addr.sun_path, socket_path.data(), socket_path.size());
    socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_path.size());
    if (addr.sun_path[0] == '@')
        addr.sun_path[0] = '\0'; // an abstract socket
    else
        len += 1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return sys_errno_to_code(errno);
    int rc = 0;
    if (sendto(fd, text, strlen(text), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&addr), len) < 0)
        rc = sys_errno_to_code(errno);
    close(fd);
    return rc;
}

std::string g_notify_socket;
std::string g_fallback_dir;

int systemd_report(void *, int state, int code) {
    char text[64];
    switch (state) {
    case VQXDNT_RUNNING:
        return sd_notify_text(g_notify_socket, "READY=1\nSTATUS=running");
    case VQXDNT_STOP_PENDING:
        return sd_notify_text(g_notify_socket, "STOPPING=1");
    case VQXDNT_STOPPED:
        snprintf(text, sizeof text, "STATUS=stopped (%d)", code);
        return sd_notify_text(g_notify_socket, text);
    default:
        return 0;
    }
}

} // namespace

const vqxdnt_manager_ops_t vqxdnt_manager_systemd = {
    "systemd", sd_lock, sd_unlock, sd_exists, sd_create, sd_remove, sd_query, sd_start, sd_stop,
};

int vqxdnt_started_by_manager(vqxdnt_reporter_t *reporter) {
    const char *fallback = getenv(VQXDNT_ENV_FALLBACK);
    if (fallback != nullptr && fallback[0] == '/') {
        g_fallback_dir = fallback;
        unsetenv(VQXDNT_ENV_FALLBACK);
        reporter->report = vqxdnt_fallback_report;
        reporter->ctx = g_fallback_dir.data();
        return 2;
    }
    // A system unit's main process is a child of systemd itself; the variables alone could be
    // inherited from a service that started a shell.
    const char *notify = getenv("NOTIFY_SOCKET");
    const char *invocation = getenv("INVOCATION_ID");
    if ((notify != nullptr || invocation != nullptr) && getppid() == 1) {
        g_notify_socket = notify != nullptr ? notify : "";
        unsetenv("NOTIFY_SOCKET");
        reporter->report = systemd_report;
        reporter->ctx = nullptr;
        return 1;
    }
    return 0;
}
