/*
 * Works out which manager runs the service and what state it is in, and runs a command for its
 * output. The fallback's state comes from two files and /proc: the pid file counts only while its
 * process has the recorded start time, and the status file then gives the phase. For systemd, the
 * caller passes the command's word to the mapping function.
 */
#include "common/sys/service.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/sys/error.h"

extern char **environ;

namespace {

// A process that ended without reporting its end: it was killed or crashed.
constexpr int k_service_aborted = 1067;

// Leaves *out alone when the file cannot be opened; an empty file gives an empty text and true.
bool service_read_text(const std::string &path, std::string *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

} // namespace

bool sys_service_uses_systemd()
{
    const char *kind = getenv(SYS_SERVICE_ENV_MANAGER);
    if (kind != nullptr && strcmp(kind, "systemd") == 0)
        return true;
    if (kind != nullptr && strcmp(kind, "fallback") == 0)
        return false;
    // Reached when the variable is unset or holds another word, the empty one included.
    return access("/run/systemd/system", F_OK) == 0;
}

std::string sys_service_state_dir()
{
    const char *dir = getenv(SYS_SERVICE_ENV_STATE_DIR);
    const std::string path =
        dir != nullptr && dir[0] != '\0' ? dir : SYS_SERVICE_DEFAULT_STATE_DIR;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Words are compared exactly, so the newline that ends a command's output must be cut off first.
// An unknown word leaves *state unchanged.
int sys_service_systemd_state(const std::string &word, int *state)
{
    if (word == "active" || word == "reloading")
        *state = SYS_SERVICE_RUNNING;
    else if (word == "activating")
        *state = SYS_SERVICE_START_PENDING;
    else if (word == "deactivating")
        *state = SYS_SERVICE_STOP_PENDING;
    else if (word == "inactive" || word == "failed")
        *state = SYS_SERVICE_STOPPED;
    else
        return SYS_E_SYSTEM;
    return 0;
}

bool sys_process_start_time(long pid, unsigned long long *start)
{
    std::string stat;
    if (!service_read_text("/proc/" + std::to_string(pid) + "/stat", &stat))
        return false;
    // The name in parentheses may itself hold spaces and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    // Searching from the end copes with a name such as "a) b": in "12 (a) b) S 1 ..." the fields
    // start at " S".
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X")
        return false;
    std::string skip;
    // The state was field 3, so skipping 18 fields passes 4 to 21 and the next one read is 22.
    for (int i = 0; i < 18; ++i)
        fields >> skip;
    unsigned long long t = 0;
    if (!(fields >> t))
        return false;
    *start = t;
    return true;
}

long sys_service_fallback_pid(const std::string &state_dir)
{
    std::string text;
    if (!service_read_text(state_dir + "/" SYS_SERVICE_PID_FILE, &text))
        return 0;
    long pid = 0;
    unsigned long long recorded = 0;
    // Both numbers are required: a pid without its start time could not be told from a reused one.
    if (sscanf(text.c_str(), "%ld %llu", &pid, &recorded) != 2 || pid <= 0)
        return 0;
    unsigned long long now = 0;
    // With "812 50000" on file and a pid 812 that now started at 91000, the service is gone and
    // the answer is 0.
    if (!sys_process_start_time(pid, &now) || now != recorded)
        return 0;
    return pid;
}

int sys_service_fallback_state(const std::string &state_dir, int *state, int *exit_code)
{
    *exit_code = -1;
    std::string status;
    const bool has_status = service_read_text(state_dir + "/" SYS_SERVICE_STATUS_FILE, &status);
    int code = -1;
    const bool stopped = has_status && sscanf(status.c_str(), "STOPPED %d", &code) == 1;
    if (sys_service_fallback_pid(state_dir) == 0) {
        *state = SYS_SERVICE_STOPPED;
        if (has_status)
            *exit_code = stopped ? code : k_service_aborted;
        return 0;
    }
    // A live process without a status file has been started but has not reported yet.
    if (!has_status || status.rfind("START_PENDING", 0) == 0)
        *state = SYS_SERVICE_START_PENDING;
    else if (status.rfind("RUNNING", 0) == 0)
        *state = SYS_SERVICE_RUNNING;
    else
        *state = SYS_SERVICE_STOP_PENDING; // STOP_PENDING, or STOPPED while the process ends
    return 0;
}

int sys_service_query(const std::vector<std::string> &argv, bool quiet, std::string *out,
                      int *exit_code) {
    if (argv.empty() || out == nullptr || exit_code == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The spawn calls want writable strings. The copy must not change once its pointers are taken,
    // or cargs would dangle.
    std::vector<std::string> args = argv;
    std::vector<char *> cargs;
    for (auto &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    int fds[2] = {-1, -1};
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray write end
    // would hold back the end of the output.
    if (pipe2(fds, O_CLOEXEC) != 0) return sys_errno_to_code(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // The signal mask and ignored signals survive an exec, so both are set explicitly for the
    // child.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int err = std::strchr(cargs[0], '/') != nullptr
                  ? posix_spawn(&pid, cargs[0], &actions, &attr, cargs.data(), environ)
                  : posix_spawnp(&pid, cargs[0], &actions, &attr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // With this end still open here, the read loop below would never see the end of the output.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return sys_errno_to_code(err);
    }
    // The output is read to its end before the wait: a child blocked on a full pipe would never
    // exit.
    std::string text;
    char buf[512];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    // A child killed by signal 9 gives 128 + 9 = 137. A failed wait leaves both results unset.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return sys_errno_to_code(errno);
    }
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    *out = text;
    return 0;
}
