#include "crash.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/byteorder.h"
#include "vqx_test.h"

extern char **environ;

namespace vqx_test::crash {

namespace {

// The child's end of the report pipe is this descriptor.
constexpr int kChildFd = 100;
constexpr char kFdVar[] = "VQX_CRASH_FD";
constexpr char kArgVar[] = "VQX_CRASH_ARG";

// A report: its kind, then a 32-bit little-endian number.
constexpr size_t kMessage = 5;
constexpr char kReady = 'R', kAck = 'A', kDone = 'D';

using steady = std::chrono::steady_clock;

uint64_t us_since(steady::time_point from) {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - from).count());
}

void report(char kind, uint32_t id) {
    const char *fd_text = getenv(kFdVar);
    if (!fd_text) return;
    uint8_t msg[kMessage];
    msg[0] = static_cast<uint8_t>(kind);
    vqx::put_le32(msg + 1, id);
    // One write below PIPE_BUF is atomic: a kill never leaves half a report.
    ssize_t w;
    do {
        w = write(atoi(fd_text), msg, sizeof msg);
    } while (w < 0 && errno == EINTR);
}

// A fresh folder for one child's database engine files (lock and tmp), under the run's
// scratch folder; empty when it cannot be made.
std::string child_engine_dir() {
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqx-crash-engine.XXXXXX";
    if (!mkdtemp(dir.data())) return {};
    for (const char *sub : {"/lock", "/tmp"})
        if (mkdir((dir + sub).c_str(), 0700) != 0) return {};
    return dir;
}

} // namespace

bool in_child() {
    return getenv(kFdVar) != nullptr;
}

std::string child_arg() {
    const char *a = getenv(kArgVar);
    return a ? a : "";
}

void ready() {
    report(kReady, 0);
}

void ack(uint32_t id) {
    report(kAck, id);
}

void done() {
    report(kDone, 0);
}

uint64_t plan::delay_us(uint64_t max_us) {
    return std::uniform_int_distribution<uint64_t>(0, max_us)(rng);
}

std::string plan::describe() const {
    return "seed " + std::to_string(seed) + " (VQX_CRASH_SEED)";
}

plan make_plan(unsigned default_kills) {
    plan p;
    p.kills = default_kills;
    if (const char *k = getenv("VQX_CRASH_KILLS"); k && atoi(k) > 0)
        p.kills = static_cast<unsigned>(atoi(k));
    if (const char *s = getenv("VQX_CRASH_SEED"); s && *s)
        p.seed = strtoull(s, nullptr, 10);
    else
        p.seed = static_cast<uint64_t>(steady::now().time_since_epoch().count());
    p.rng.seed(p.seed);
    return p;
}

trial run(const std::string &test, const std::string &arg, uint64_t kill_after_us, int timeout_ms,
          const std::string &log_path) {
    trial t;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return t;

    // The child's embedded database engine keeps its lock files in a folder of its own: a kill
    // inside the engine can leave a shared mutex held there, and every later open through that
    // folder (the parent's check, the other tests of the run) would wait on it for ever.
    // Separate folders are sound here: the engine takes the database file itself for the one
    // process that has it open (a second one is refused whatever its lock folder), so the
    // child, the parent and isql-fb never use a file at the same time, and a transaction the
    // kill left open finds no holder in the next process's lock tables: it is rolled back.
    std::string engine_dir = child_engine_dir();
    if (engine_dir.empty()) {
        close(fds[0]);
        close(fds[1]);
        return t;
    }
    std::vector<std::string> vars;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "VQX_CRASH_FD=", 13) != 0 && strncmp(*e, "VQX_CRASH_ARG=", 14) != 0 &&
            strncmp(*e, "FIREBIRD_LOCK=", 14) != 0 && strncmp(*e, "FIREBIRD_TMP=", 13) != 0)
            vars.emplace_back(*e);
    vars.push_back(std::string(kFdVar) + "=" + std::to_string(kChildFd));
    vars.push_back(std::string(kArgVar) + "=" + arg);
    vars.push_back("FIREBIRD_LOCK=" + engine_dir + "/lock");
    vars.push_back("FIREBIRD_TMP=" + engine_dir + "/tmp");
    std::vector<char *> envp;
    for (auto &s : vars)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    char also[] = "--gtest_also_run_disabled_tests";
    char *argv[] = {exe.data(), filter.data(), also, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kChildFd);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    auto start = steady::now();
    int err = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        std::error_code ignored;
        std::filesystem::remove_all(engine_dir, ignored);
        return t;
    }

    const uint64_t limit_us = static_cast<uint64_t>(timeout_ms) * 1000;
    uint64_t ready_at = 0;
    bool sent_kill = false;
    std::string pending;
    // Reads reports until the pipe ends (the child is gone), killing the child when its time
    // has come; bounded by the trial's time-out (the loop's count by one pass per report or
    // per wake-up).
    for (long pass = 0; pass < 100000000L; pass++) {
        uint64_t now = us_since(start);
        uint64_t wake = limit_us;
        if (!sent_kill && t.started && kill_after_us != UINT64_MAX) {
            uint64_t kill_at = ready_at + kill_after_us;
            if (now >= kill_at) {
                kill(pid, SIGKILL);
                sent_kill = true;
                t.work_us = now - ready_at;
            } else {
                wake = std::min(wake, kill_at);
            }
        }
        if (now >= limit_us) {
            if (!sent_kill) kill(pid, SIGKILL);
            sent_kill = true;
            break;
        }
        uint64_t wait_us = wake > now ? wake - now : 0;
        struct timespec ts = {static_cast<time_t>(wait_us / 1000000),
                              static_cast<long>(wait_us % 1000000) * 1000};
        pollfd p = {fds[0], POLLIN, 0};
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // every writer of the pipe is gone
        pending.append(buf, static_cast<size_t>(n));
        size_t used = 0;
        for (; pending.size() - used >= kMessage; used += kMessage) {
            const uint8_t *m = reinterpret_cast<const uint8_t *>(pending.data()) + used;
            uint32_t id = vqx::get_le32(m + 1);
            if (m[0] == kAck) {
                t.acked.push_back(id);
            } else if (m[0] == kReady && !t.started) {
                t.started = true;
                ready_at = us_since(start);
                t.ready_us = ready_at;
            } else if (m[0] == kDone) {
                t.finished = true;
                if (t.started && !sent_kill) t.work_us = us_since(start) - ready_at;
            }
        }
        pending.erase(0, used);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    t.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    t.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    t.log = read_file(log_path);
    std::error_code ignored;
    std::filesystem::remove_all(engine_dir, ignored);
    return t;
}

} // namespace vqx_test::crash
