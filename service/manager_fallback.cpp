// The fallback service manager for machines without systemd. The state directory holds:
//   vqxd.record  the service record written by "install" (program, installation directory)
//   vqxd.pid     "<pid> <start time>" of the running service, written by "start"; the start
//                time (clock ticks since boot, from /proc) tells the service from a later
//                process that reuses its pid
//   vqxd.status  the state the service process reported last: "START_PENDING", "RUNNING",
//                "STOP_PENDING" or "STOPPED <code>"
//   vqxd.lock    the lock file of install, remove and start
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "manager.h"

extern char **environ;

namespace {

std::string in_state(const vqxdnt_manager_t *m, const char *name) {
    return m->state_dir + "/" + name;
}

bool read_text(const std::string &path, std::string *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// The pid of the running service, 0 when none runs.
long running_pid(const vqxdnt_manager_t *m) {
    return sys_service_fallback_pid(m->state_dir);
}

int fb_lock(vqxdnt_manager_t *m) {
    if (m->lock_fd < 0) {
        int rc = sys_mkdir_recursive(m->state_dir.c_str());
        if (rc != 0) return rc;
        m->lock_fd =
            open(in_state(m, VQXDNT_LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m->lock_fd < 0) return sys_errno_to_code(errno);
    }
    while (flock(m->lock_fd, LOCK_EX) != 0) {
        if (errno != EINTR) return sys_errno_to_code(errno);
    }
    return 0;
}

void fb_unlock(vqxdnt_manager_t *m) {
    if (m->lock_fd >= 0) flock(m->lock_fd, LOCK_UN);
}

int fb_exists(vqxdnt_manager_t *m, bool *exists) {
    *exists = access(in_state(m, VQXDNT_RECORD_FILE).c_str(), F_OK) == 0;
    return 0;
}

int fb_create(vqxdnt_manager_t *m, const char *program, const char *install_dir) {
    std::string text;
    int rc = vqxdnt_record_text(program, install_dir, &text);
    if (rc != 0) return rc;
    rc = sys_mkdir_recursive(m->state_dir.c_str());
    if (rc != 0) return rc;
    return vqxdnt_write_file(in_state(m, VQXDNT_RECORD_FILE), text, 0644);
}

int fb_remove(vqxdnt_manager_t *m) {
    for (const char *name : {VQXDNT_PID_FILE, VQXDNT_STATUS_FILE, VQXDNT_RECORD_FILE}) {
        if (unlink(in_state(m, name).c_str()) != 0 && errno != ENOENT)
            return sys_errno_to_code(errno);
    }
    return 0;
}

int fb_query(vqxdnt_manager_t *m, int *state, int *exit_code) {
    return sys_service_fallback_state(m->state_dir, state, exit_code);
}

int fb_start(vqxdnt_manager_t *m) {
    int rc = fb_lock(m);
    if (rc != 0) return rc;
    struct unlock_at_end {
        vqxdnt_manager_t *m;
        ~unlock_at_end() { fb_unlock(m); }
    } unlock_guard{m};

    if (running_pid(m) != 0) return 0;
    std::string record, program, install_dir;
    if (!read_text(in_state(m, VQXDNT_RECORD_FILE), &record)) return VQXDNT_E_DOES_NOT_EXIST;
    rc = vqxdnt_record_parse(record, &program, &install_dir);
    if (rc != 0) return rc;
    unlink(in_state(m, VQXDNT_STATUS_FILE).c_str());

    // The service's environment: ours without the variables of another manager or an older
    // marker, plus the marker and the installation directory of the record.
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        for (const char *drop : {VQXDNT_ENV_FALLBACK "=", VQXDNT_ENV_INSTALL_DIR "=",
                                 "NOTIFY_SOCKET=", "INVOCATION_ID="}) {
            if (v.rfind(drop, 0) == 0) {
                v.clear();
                break;
            }
        }
        if (!v.empty()) env.push_back(v);
    }
    env.push_back(std::string(VQXDNT_ENV_FALLBACK "=") + m->state_dir);
    if (!install_dir.empty()) env.push_back(std::string(VQXDNT_ENV_INSTALL_DIR "=") + install_dir);
    std::vector<char *> envp;
    for (auto &v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char *argv[] = {program.data(), nullptr};

    // Its own session without a terminal, no inherited descriptors, blocked signals or
    // ignored signals, and "/" as its working directory, as a service manager starts it.
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) return sys_errno_to_code(err);

    unsigned long long started = 0;
    if (!sys_process_start_time(pid, &started)) {
        // Ended before we could look: its status file tells why, or nothing does.
        return 0;
    }
    char text[64];
    snprintf(text, sizeof text, "%ld %llu\n", static_cast<long>(pid), started);
    rc = vqxdnt_write_file(in_state(m, VQXDNT_PID_FILE), text, 0644);
    if (rc != 0) {
        kill(pid, SIGTERM);
        return rc;
    }
    return 0;
}

int fb_stop(vqxdnt_manager_t *m) {
    long pid = running_pid(m);
    if (pid == 0) return 0;
    if (kill(static_cast<pid_t>(pid), SIGTERM) != 0 && errno != ESRCH)
        return sys_errno_to_code(errno);
    return 0;
}

} // namespace

const vqxdnt_manager_ops_t vqxdnt_manager_fallback = {
    "fallback", fb_lock, fb_unlock, fb_exists, fb_create, fb_remove, fb_query, fb_start, fb_stop,
};

// The running service's side: its state goes into the status file of the state directory.
int vqxdnt_fallback_report(void *ctx, int state, int code) {
    const char *dir = static_cast<const char *>(ctx);
    char text[64];
    switch (state) {
    case VQXDNT_START_PENDING:
        snprintf(text, sizeof text, "START_PENDING\n");
        break;
    case VQXDNT_RUNNING:
        snprintf(text, sizeof text, "RUNNING\n");
        break;
    case VQXDNT_STOP_PENDING:
        snprintf(text, sizeof text, "STOP_PENDING\n");
        break;
    default:
        snprintf(text, sizeof text, "STOPPED %d\n", code);
        break;
    }
    return vqxdnt_write_file(std::string(dir) + "/" + VQXDNT_STATUS_FILE, text, 0644);
}
