// Runs this test program again as the peer process of a two-process test: the same binary,
// filtered to one disabled peer test, with extra environment variables telling it its part.
// Waits are bounded: a peer that does not end in time is killed.
#pragma once

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace peer_process {

// Starts the disabled test `test` ("Suite.DISABLED_Name") as a peer; -1 on failure.
inline pid_t spawn(const std::string &test,
                   const std::vector<std::pair<std::string, std::string>> &env) {
    std::vector<std::string> vars;
    for (char **e = environ; *e; e++)
        vars.emplace_back(*e);
    for (const auto &[k, v] : env)
        vars.push_back(k + "=" + v);
    std::vector<char *> envp;
    for (auto &s : vars)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    std::string exe = "/proc/self/exe";
    char also[] = "--gtest_also_run_disabled_tests";
    char *argv[] = {exe.data(), filter.data(), also, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

// The peer's exit code, or -1 when it did not end within timeout_ms (it is then killed) or
// ended by a signal.
inline int wait(pid_t pid, int timeout_ms) {
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, timeout_ms);
        close(fd);
        if (r <= 0) kill(pid, SIGKILL);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline const char *env(const char *name) {
    return getenv(name);
}

} // namespace peer_process
