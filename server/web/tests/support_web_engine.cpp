/*
 * Runs the web engine in a second process and drives it by one-line texts over two pipes.
 * engine_child starts the test binary again with a home folder in its environment; the disabled
 * test at the end then calls run_engine_child, which opens the server, reports its ports and
 * answers each command with one line. The parent reads that answer before it sends the next
 * command. The child's clock stands still until a command moves it. The remaining helpers run
 * outside programs, fetch pages with curl, log in and make a certificate.
 */
#include "support_web_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/sys/fault.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "web/www2.h"
#include "web/www2_internal.h"

extern char **environ;

namespace web_test {

namespace {

// Does two jobs: its presence tells the started binary that it is the child, and its value is the
// root folder the child builds its paths from.
const char *const k_env_home = "VQX_WEB_ENGINE_HOME";
// The child's ends of the pipes.
const int k_child_in = 3;
const int k_child_out = 4;
// Longest wait for one answer of the child (an engine open included).
const int k_answer_ms = 60000;

// Indexed by path number. Entry 0 is null, so the loops over this table start at 1; building a
// path from a null pointer would be undefined.
const char *const k_dirs[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                             "data",  "keys", "sounds", "backup", "screens",
                                             "spool", "www",  "images", "camera", "locale"};

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads one line from fd into line (without "\n"); pending keeps what followed. False at the
// end of the stream or after timeout_ms.
bool read_line(int fd, std::string *pending, std::string *line, int timeout_ms) {
    // Fixed once, so that a line arriving in many small pieces shares one timeout instead of
    // starting it anew with each piece.
    int64_t deadline = now_ms() + timeout_ms;
    for (int round = 0; round < 100000; ++round) {
        // Looked at before the poll, because one read may bring more than one line. With pending
        // "ok\npo" the call returns "ok" at once and leaves "po" for the next call.
        size_t nl = pending->find('\n');
        if (nl != std::string::npos) {
            *line = pending->substr(0, nl);
            pending->erase(0, nl + 1);
            return true;
        }
        int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        struct pollfd p {
            fd, POLLIN, 0
        };
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        pending->append(buf, static_cast<size_t>(n));
    }
    return false;
}

// A pipe may take only part of the text, so the rest is sent from done onwards. An error ends the
// writing silently; the parent notices it by the answer that does not come.
void write_all(int fd, const std::string &text) {
    size_t done = 0;
    for (int round = 0; round < 1000 && done < text.size(); ++round) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Port 0 stands for "not served": without a context the line is "ports 0 0", and a server on 8080
// without SSL gives "ports 8080 0".
std::string ports_line() {
    vqxs_www2_t *www = vqxs_www2_object();
    bool up = www->context != nullptr;
    return "ports " + std::to_string(up ? www->port : 0) + " " +
           std::to_string(up && www->ssl ? www->ssl_port : 0) + "\n";
}

// The child's clock, through the system layer's replaceable clock: the monotonic tick and the
// wall time stand still until the parent moves them ("advance" both, "advance_wall" the wall
// time alone). Pauses of the engine's threads (sys_sleep) wait really and move nothing: under
// the fake clock each thread's pause would move the time for all of them.
std::atomic<uint64_t> g_tick_ms{10000000};
// Unsigned also for steps back: a negative advance_wall is cast and added modulo 2^64, so that
// -1000 lowers the value by 1000.
std::atomic<uint64_t> g_wall_ms{static_cast<uint64_t>(k_child_start_sec) * 1000};

uint64_t held_tick_ms() {
    return g_tick_ms.load();
}
// Splits one atomic load, so seconds and milliseconds always belong together: 1500 gives sec 1 and
// ms 500. Two loads could straddle an "advance".
void held_wall(sys_timestamp_t *out) {
    uint64_t ms = g_wall_ms.load();
    out->sec = static_cast<uint32_t>(ms / 1000);
    out->ms = static_cast<uint32_t>(ms % 1000);
}
void held_sleep(uint32_t ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
}
const sys_clock_t k_held_clock = {held_tick_ms, held_wall, held_sleep};

// A file that cannot be opened reads as an empty string, which the callers take as "nothing
// written".
std::string read_file(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// ---- child ----

bool in_engine_child() {
    return getenv(k_env_home) != nullptr;
}

void run_engine_child() {
    std::filesystem::path root = getenv(k_env_home);
    std::string texts[VQXS_PATH_COUNT];
    const char *ptrs[VQXS_PATH_COUNT];
    texts[VQXS_PATH_CONFIG] = (root / "etc" / "vqxs.cfg").string();
    for (int i = 1; i < VQXS_PATH_COUNT; ++i)
        texts[i] = (root / k_dirs[i]).string();
    // The pointers are taken in a loop of their own, after the last text is set: assigning to a
    // string may move its buffer and leave an earlier pointer dangling.
    for (int i = 0; i < VQXS_PATH_COUNT; ++i)
        ptrs[i] = texts[i].c_str();

    // Set before the server opens and, on the normal way out, removed only after it has closed, so
    // that no engine thread sees the time jump between the real and the held clock.
    sys_clock_set(&k_held_clock);
    vqxs::main srv;
    vqxs_open_params_t p{};
    p.paths = ptrs;
    p.service = 1;
    try {
        srv.open(nullptr, &p, nullptr);
    } catch (...) {
        int rc = vqxs_exception_to_status();
        // The parent's read_ports does not match this text, so the start counts as failed, while
        // start_answer_ keeps the status for log().
        write_all(k_child_out, "error " + std::to_string(rc) + "\n");
        return;
    }
    write_all(k_child_out, ports_line());
    std::string pending;
    std::string line;
    // Bounded: the parent sends a few hundred commands at most.
    for (int round = 0; round < 100000; ++round) {
        // The end of the pipe, or ten minutes without a command, ends the loop just as "stop"
        // does. A child whose parent died therefore still closes its server and exits.
        if (!read_line(k_child_in, &pending, &line, 600000)) break;
        if (line == "stop") break;
        // The blank belongs to the prefix: it keeps "advance_wall ..." out of this branch, and the
        // number starts at offset 8. "advance 1500" adds 1500 to both clocks.
        if (line.rfind("advance ", 0) == 0) {
            uint64_t ms = strtoull(line.c_str() + 8, nullptr, 10);
            g_tick_ms += ms;
            g_wall_ms += ms;
            write_all(k_child_out, "ok\n");
        } else if (line.rfind("advance_wall ", 0) == 0) {
            // Signed: a wall clock may also be set back.
            g_wall_ms += static_cast<uint64_t>(strtoll(line.c_str() + 13, nullptr, 10));
            write_all(k_child_out, "ok\n");
        } else if (line == "restart") {
            // Only the web server object is destroyed and created again; srv stays open. The ports
            // are reported anew because the parent must reread them, and "error" makes read_ports
            // fail and keep the old numbers.
            vqxs_www2_destroy(vqxs_www2_object());
            int rc = vqxs_www2_create(vqxs_www2_object(), &srv);
            write_all(k_child_out, rc == 0 ? ports_line() : "error\n");
        } else if (line == "fail_writes 1" || line == "fail_writes 0") {
            if (line.back() == '1')
                sys_fault_arm(SYS_FAULT_WRITE, 0, true);
            else
                sys_fault_disarm(SYS_FAULT_WRITE);
            write_all(k_child_out, "ok\n");
        } else if (line == "purge") {
            vqxs_www2_t *www = vqxs_www2_object();
            // Without a web server there is nothing to purge and the answer is "ok" all the same,
            // so that answer alone does not prove that a round ran.
            if (www->context != nullptr) {
                sys_mutex_lock(&www->lock);
                // The maintenance thread's round.
                vqxs_www2_purge_sessions(www);
                sys_mutex_unlock(&www->lock);
            }
            write_all(k_child_out, "ok\n");
        } else {
            write_all(k_child_out, "unknown\n");
        }
    }
    // The server is closed before the last line is sent, so a parent that reads "closed" knows
    // that the engine's shutdown has returned.
    srv.close(nullptr);
    write_all(k_child_out, "closed\n");
    sys_clock_set(nullptr);
}

// ---- parent ----

home::home() {
    // mkdtemp replaces the X's in place, so it needs this writable buffer, and the pattern holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vqx_web_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    for (int i = 1; i < VQXS_PATH_COUNT; ++i)
        std::filesystem::create_directories(root_ / k_dirs[i]);
}

home::~home() {
    // The error_code form does not throw for file system errors, which matters in a destructor; a
    // folder that cannot be removed is left behind.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

engine_child::engine_child(const home &h) {
    log_ = h.root() / "child.log";
    int down[2];
    int up[2];
    // All four ends close on exec; the child keeps only the copies made as descriptors 3 and 4. If
    // it also held the writing end of its own input, it would never see that stream end.
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return;
    char exe[4096];
    // readlink writes no terminating NUL, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    exe[n] = '\0';
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, down[0], k_child_in);
    posix_spawn_file_actions_adddup2(&fa, up[1], k_child_out);
    // The actions run in the order they were added: descriptor 1 is opened on the log first and
    // then copied to 2, so both streams write to one open file and do not overwrite each other.
    posix_spawn_file_actions_addopen(&fa, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<std::string> env_texts;
    // An inherited home is left out, so that the environment has just one entry of that name and
    // getenv cannot find the wrong one.
    for (char **e = environ; *e != nullptr; ++e)
        if (strncmp(*e, k_env_home, strlen(k_env_home)) != 0) env_texts.emplace_back(*e);
    env_texts.push_back(std::string(k_env_home) + "=" + h.root().string());
    // Filled only when env_texts is complete: another push_back could move the strings and leave
    // these pointers dangling.
    std::vector<char *> envp;
    for (auto &t : env_texts)
        envp.push_back(t.data());
    envp.push_back(nullptr);
    std::string a0 = exe;
    // Selects just the one test that runs the child. Its DISABLED_ prefix keeps it out of ordinary
    // runs, so the second argument is needed as well.
    std::string a1 = "--gtest_filter=WebEngineChild.DISABLED_Run";
    std::string a2 = "--gtest_also_run_disabled_tests";
    char *argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    int rc = posix_spawn(&pid_, exe, &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop the child's ends. With up[1] still open here, a child that died early
    // would not show as the end of the stream, and the read below would wait its full timeout.
    close(down[0]);
    close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    std::string line;
    if (!read_line(from_child_, &pending_, &line, k_answer_ms)) return;
    start_answer_ = line;
    ok_ = read_ports(line);
}

// The pipes are closed after stop(), which still talks over them. If the test has already called
// stop(), pid_ is -1 and this call returns at once.
engine_child::~engine_child() {
    stop();
    if (to_child_ >= 0) close(to_child_);
    if (from_child_ >= 0) close(from_child_);
}

bool engine_child::read_ports(const std::string &answer) {
    unsigned a = 0;
    unsigned b = 0;
    if (sscanf(answer.c_str(), "ports %u %u", &a, &b) != 2) return false;
    http_ = static_cast<uint16_t>(a);
    https_ = static_cast<uint16_t>(b);
    return true;
}

// The answer is simply the next line in the pipe and carries no mark of its command, so calls from
// several threads must not overlap.
bool engine_child::command(const std::string &line, std::string *answer) {
    if (pid_ < 0) return false;
    write_all(to_child_, line + "\n");
    return read_line(from_child_, &pending_, answer, k_answer_ms);
}

bool engine_child::advance(uint64_t ms) {
    std::string a;
    return command("advance " + std::to_string(ms), &a) && a == "ok";
}

bool engine_child::advance_wall(int64_t ms) {
    std::string a;
    return command("advance_wall " + std::to_string(ms), &a) && a == "ok";
}

bool engine_child::restart() {
    std::string a;
    return command("restart", &a) && read_ports(a);
}

bool engine_child::fail_writes(bool on) {
    std::string a;
    return command(on ? "fail_writes 1" : "fail_writes 0", &a) && a == "ok";
}

bool engine_child::purge() {
    std::string a;
    return command("purge", &a) && a == "ok";
}

bool engine_child::stop() {
    if (pid_ < 0) return false;
    std::string a;
    // The result is ignored on purpose: a child that crashed gives no answer but must still be
    // reaped below.
    command("stop", &a);
    int status = 0;
    bool ended = false;
    int64_t deadline = now_ms() + k_answer_ms;
    for (int round = 0; round < 100000 && now_ms() < deadline; ++round) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ended = true;
            break;
        }
        struct pollfd p {
            from_child_, POLLIN, 0
        };
        poll(&p, 1, 50); // waits for the child's output or its end, not for time itself
        // A hangup counts too, since a child that exits closes its end. Output still in the pipe
        // is read and dropped; only when read finds the end does the code risk a waitpid that
        // blocks.
        if (p.revents & (POLLIN | POLLHUP)) {
            char buf[256];
            if (read(from_child_, buf, sizeof buf) <= 0) {
                // The pipe is closed: the child is ending; wait for it.
                waitpid(pid_, &status, 0);
                ended = true;
                break;
            }
        }
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // The number is free for reuse once the child is reaped, so it is forgotten here and later
    // commands fail instead of reaching for it.
    pid_ = -1;
    // True only for a child that ended by itself with code 0; a failed assertion in it, a signal
    // or the kill above gives false.
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string engine_child::log() const {
    // A child that did not start says why in its first line, and its engine in its log files.
    std::string text = read_file(log_) + "\n--- first answer: " + start_answer_ + "\n";
    std::error_code ec;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(log_.parent_path(), ec))
        if (entry.path().extension() == ".log" && entry.path() != log_)
            text += "--- " + entry.path().string() + "\n" + read_file(entry.path());
    return text;
}

std::string curl_result::header(const std::string &name) const {
    // The last response's head: after the last blank line that ends a head before the end.
    size_t start = 0;
    // curl writes the heads of all responses one after another when it follows redirects. For a
    // 302 followed by a 200, pos is first 0, then the blank line before the second "HTTP/", and
    // start moves 4 bytes past it, to the 200's head.
    for (size_t pos = headers.find("HTTP/"); pos != std::string::npos;
         pos = headers.find("\r\n\r\nHTTP/", pos + 1)) {
        start = pos;
        if (headers.compare(pos, 4, "\r\n\r\n") == 0) start = pos + 4;
    }
    std::istringstream in(headers.substr(start));
    std::string line;
    std::string want = name + ":";
    // Header names are case-insensitive, so name and line are both lowered for the comparison; the
    // value is cut from the unchanged line.
    for (auto &c : want)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string low = line;
        for (auto &c : low)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (low.rfind(want, 0) == 0) {
            std::string v = line.substr(want.size());
            size_t s = v.find_first_not_of(' ');
            return s == std::string::npos ? std::string() : v.substr(s);
        }
    }
    return std::string();
}

// Takes the last status line, so after redirects it is the final response's: "HTTP/1.1 200 OK"
// gives 200. Without any response it is 0.
int curl_result::status() const {
    size_t pos = headers.rfind("HTTP/");
    if (pos == std::string::npos) return 0;
    size_t sp = headers.find(' ', pos);
    return sp == std::string::npos ? 0 : atoi(headers.c_str() + sp + 1);
}

int run_program(const std::vector<std::string> &args, const std::string &input, std::string *output,
                int timeout_ms) {
    output->clear();
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // Both output streams share one pipe, so a tool's error messages stand in the output too,
    // where a failing assertion can print them.
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (auto &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    // Needed for the loop below to end: read reports the end of the output only when no writing
    // end is left open.
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    write_all(in[1], input);
    // Tells the program that its input is complete; one that reads to the end, as iconv does here,
    // would otherwise not finish.
    close(in[1]);
    int64_t deadline = now_ms() + timeout_ms;
    bool killed = false;
    for (int round = 0; round < 1000000; ++round) {
        int64_t left = deadline - now_ms();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        struct pollfd p {
            out[0], POLLIN, 0
        };
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // A timeout is not handled here: the next round finds no time left and kills the program.
        if (r <= 0) continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        output->append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Also done after the kill, so that no zombie remains.
    waitpid(pid, &status, 0);
    if (killed || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Returns without waiting, with the program's output thrown away. The caller owns the process and
// has to reap it, which wait_program does.
pid_t start_program(const std::vector<std::string> &args) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (auto &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

bool program_running(pid_t pid) {
    // Looks without reaping, so that wait_program still finds the program.
    siginfo_t info{};
    // With WNOHANG, waitid returns 0 whether or not the program has ended; si_pid still 0 is what
    // says that it is running.
    return pid > 0 &&
           waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

int wait_program(pid_t pid, int timeout_ms) {
    if (pid <= 0) return -1;
    // Waits for the program's end itself (its process descriptor becomes readable).
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return -1;
    int status = 0;
    struct pollfd p {
        fd, POLLIN, 0
    };
    bool ended = poll(&p, 1, timeout_ms) == 1;
    // Killed through its descriptor: never another process that took its number.
    if (!ended) syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    close(fd);
    // Reaps in both cases. After a timeout the result is -1, whatever status the killed program
    // left.
    waitpid(pid, &status, 0);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t wait_first(pid_t a, pid_t b, int timeout_ms) {
    int fa = static_cast<int>(syscall(SYS_pidfd_open, a, 0));
    int fb = static_cast<int>(syscall(SYS_pidfd_open, b, 0));
    pid_t first = -1;
    if (fa >= 0 && fb >= 0) {
        struct pollfd p[2] = {{fa, POLLIN, 0}, {fb, POLLIN, 0}};
        // When both have ended by the time poll returns, a is named. Neither is reaped, so each
        // still needs its wait_program; a timeout gives -1.
        if (poll(p, 2, timeout_ms) > 0) first = (p[0].revents & POLLIN) ? a : b;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return first;
}

curl_result curl(const std::filesystem::path &work, const std::vector<std::string> &args) {
    // Gives each request its own pair of files, so one that fails before writing them reads as
    // empty and not as an earlier response.
    static int counter = 0;
    ++counter;
    std::filesystem::path head = work / ("curl_head_" + std::to_string(counter));
    std::filesystem::path body = work / ("curl_body_" + std::to_string(counter));
    // The bound of one request, not its expected time: every request of the engine's database
    // waits for the database's lock, which its maintenance (a backup the tests' clock steps
    // start) holds through page writes that take seconds when the scratch folder's disk is busy.
    std::vector<std::string> all = {"curl", "-sS",         "--max-time", "60",
                                    "-D",   head.string(), "-o",         body.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::string out;
    curl_result r;
    r.exit_code = run_program(all, "", &out, 30000);
    r.headers = read_file(head);
    r.body = read_file(body);
    std::error_code ec;
    std::filesystem::remove(head, ec);
    std::filesystem::remove(body, ec);
    return r;
}

curl_result page_get(const std::filesystem::path &work, uint16_t port, const std::string &path,
                     const std::string &jar, bool follow, const std::vector<std::string> &extra) {
    const std::string j = (work / jar).string();
    // The same file is read and written as the cookie jar, so calls that name the same jar act as
    // one browser session.
    std::vector<std::string> args = {"-b", j, "-c", j};
    if (follow) args.push_back("-L");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("http://127.0.0.1:" + std::to_string(port) + path);
    curl_result r = curl(work, args);
    std::string utf8;
    // The body is converted from windows-1250, so that tests can compare it with UTF-8 literals;
    // exit_code and headers stay those of curl.
    run_program({"iconv", "-f", "windows-1250", "-t", "utf-8"}, r.body, &utf8);
    r.body = utf8;
    return r;
}

bool page_login(const std::filesystem::path &work, uint16_t port, const std::string &user,
                const std::string &password, const std::string &jar) {
    std::smatch m;
    // Kept in a named variable because the match m holds iterators into it; a temporary would be
    // gone before m[1] is read.
    const std::string page = page_get(work, port, "/login.html", jar).body;
    if (!std::regex_search(page, m, std::regex("([0-9]{6,20}-[0-9a-f]{16})"))) return false;
    // The token from the page goes back with the form, in the same jar. URL encoding keeps
    // characters such as "&" or "+" in a password from changing the form's fields.
    page_get(work, port, "/authorize", jar, false,
             {"--data-urlencode", "data1=" + user, "--data-urlencode", "data2=" + password,
              "--data-urlencode", "token=" + m[1].str()});
    // Says that the form was sent, not that the login was accepted; a caller learns that from a
    // page fetched with this jar.
    return true;
}

void make_certificate(const home &h) {
    std::string out;
    const std::filesystem::path key = h.root() / "key.pem";
    const std::filesystem::path cert = h.root() / "cert.pem";
    // A failed ASSERT returns from this function only, so the caller goes on unless it checks for
    // a fatal failure itself.
    ASSERT_EQ(
        web_test::run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                               "-keyout", key.string(), "-out", cert.string(), "-days", "30",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                              "", &out),
        0)
        << out;
    std::ofstream pem(h.dir("www") / "vqx_www.pem");
    // Certificate and key go into one PEM file, the certificate first.
    pem << std::ifstream(cert).rdbuf() << std::ifstream(key).rdbuf();
}

} // namespace web_test

// The engine's child: does its work only when started by engine_child.
TEST(WebEngineChild, DISABLED_Run) {
    // A run that includes disabled tests without the home variable ends here as skipped and opens
    // no engine.
    if (!web_test::in_engine_child()) GTEST_SKIP();
    web_test::run_engine_child();
}
