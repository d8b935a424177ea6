/*
 * Runs socat to make two joined pseudo-terminals, reachable through symbolic links in a temporary
 * folder. The constructor returns once both links exist, or sets an error when socat cannot start,
 * ends early or takes too long. The destructor ends and reaps the child, relying on the process id
 * being -1 whenever none is left to reap.
 */
#include "pty_pair.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vqx_test {

namespace {

// lstat looks at the link itself, so a link counts as soon as it is made.
bool exists(const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The monotonic clock keeps the deadline right when the system time is changed. 12 s and 345678901
// ns give 12345.
uint64_t now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

} // namespace

pty_pair::pty_pair(int timeout_ms) : dir_("vqx_pty") {
    first_ = (dir_.path() / "a").string();
    second_ = (dir_.path() / "b").string();
    std::string log = (dir_.path() / "socat.log").string();
    // Raw mode without echo passes bytes through unaltered and sends none back to the writer.
    std::string end_a = "pty,raw,echo=0,link=" + first_;
    std::string end_b = "pty,raw,echo=0,link=" + second_;

    // Watch the folder before the child starts so that no creation is missed.
    int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (in < 0 || inotify_add_watch(in, dir_.path().c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        error_ = std::string("inotify: ") + strerror(errno);
        if (in >= 0) close(in);
        return;
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> argv = {const_cast<char *>("socat"), const_cast<char *>("-d"),
                                const_cast<char *>("-d"), end_a.data(), end_b.data(), nullptr};
    int rc = posix_spawnp(&pid_, "socat", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number instead of setting errno.
    if (rc != 0) {
        pid_ = -1;
        error_ = std::string("cannot start socat: ") + strerror(rc);
        close(in);
        return;
    }

    uint64_t deadline = now_ms() + uint64_t(timeout_ms);
    while (!(exists(first_) && exists(second_))) {
        uint64_t now = now_ms();
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped here, so the destructor must not signal an id that may be in use
            // again.
            pid_ = -1;
            error_ = "socat ended early: " + read_file(log);
            break;
        }
        if (now >= deadline) {
            error_ = "socat made no terminals in time: " + read_file(log);
            break;
        }
        // Woken by each entry made in the folder; the bound also notices an early exit.
        struct pollfd p = {in, POLLIN, 0};
        // With 5000 ms left this waits 100, with 40 left it waits 40.
        int wait = int(std::min<uint64_t>(deadline - now, 100));
        if (poll(&p, 1, wait) > 0) {
            char buf[4096];
            // Unread events would make each later poll return at once. Their content is not
            // needed, as the loop checks the links itself.
            while (read(in, buf, sizeof buf) > 0) {
            }
        }
    }
    close(in);
    ok_ = error_.empty();
}

pty_pair::~pty_pair() {
    if (pid_ > 0) {
        // Members are destroyed after this body, so socat is gone before the folder object is.
        kill(pid_, SIGTERM);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Gives the path the link points to, or an empty string when it cannot be read.
std::string pty_pair::target(const std::string &link) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink(link, ec);
    return ec ? std::string() : p.string();
}

} // namespace vqx_test
