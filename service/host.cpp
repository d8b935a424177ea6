#include "host.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

// The directories of the engine in the order of VQXS_PATH_ETC .. VQXS_PATH_LOCALE.
const char *const k_dir_names[VQXS_PATH_COUNT - 1] = {
    "etc",    "lib",          "log",   "cache", "data",   "keys",   "sounds",
    "backup", "user_screens", "spool", "www",   "images", "camera", "locale",
};

// Process-wide state of the running service.
std::atomic<int> g_event_fd{-1};
std::atomic<bool> g_restart{false};
vqxs_handle_t g_engine = nullptr;

void restart_request() {
    g_restart.store(true);
    int fd = g_event_fd.load();
    if (fd >= 0) {
        uint64_t one = 1;
        ssize_t n = write(fd, &one, sizeof one);
        (void)n; // a full counter is already signalled
    }
}

// One error event in the system log under the service's name.
void report_event(int code) {
    sys_eventlog_t source{};
    if (sys_eventlog_open(&source, VQXDNT_SERVICE_NAME) != 0) return;
    std::string text = vqxdnt_error_text(code);
    if (text.size() > 255) text.resize(255);
    sys_eventlog_report(&source, 1 /* error */, text.c_str());
    sys_eventlog_close(&source);
}

void print_error(int code) {
    fprintf(stderr, "%s\n", vqxdnt_error_text(code).c_str());
}

std::string trim_dir(const char *dir) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    return d;
}

int engine_start(const vqxdnt_engine_t *engine, int layout, const char *base, bool restartable,
                 const vqxs_host_sink_t *sink = nullptr) {
    vqxdnt_paths_t paths;
    int rc = vqxdnt_paths_build(&paths, layout, base);
    if (rc != 0) return rc;
    // The console's web folders are its own (a run folder made before they were has neither):
    // made here, since the engine lists and serves them. A folder that cannot be made is the
    // engine's to report when it needs it (a run folder that does not exist fails the open).
    if (layout == VQXDNT_LAYOUT_CONSOLE)
        for (int i : {VQXS_PATH_WWW, VQXS_PATH_IMAGES})
            if (mkdir(paths.ptr[i], 0755) != 0 && errno != EEXIST && errno != ENOENT)
                fprintf(stderr, "vqxdnt: cannot make the folder %s: %s\n", paths.ptr[i],
                        strerror(errno));
    vqxs_open_params_t params{};
    params.restart_callback = restartable ? restart_request : nullptr;
    params.paths = paths.ptr;
    params.user = nullptr;
    params.password = nullptr;
    // Also in the console: the engine serves clients as a network server.
    params.service = 1;
    vqxs_handle_t handle = nullptr;
    if (engine->open(&handle, sink, &params, nullptr) != 0) return VQXDNT_E_NOT_ACTIVE;
    g_engine = handle;
    return 0;
}

void engine_stop(const vqxdnt_engine_t *engine) {
    if (g_engine == nullptr) return;
    vqxs_handle_t handle = g_engine;
    g_engine = nullptr;
    engine->close(handle, nullptr);
}

// Reads what made stop_fd readable: true for a stop, false for a control that only asks for
// the state again (SIGHUP through a signalfd).
bool read_stop(int stop_fd) {
    signalfd_siginfo info{};
    ssize_t n = read(stop_fd, &info, sizeof info);
    if (n == static_cast<ssize_t>(sizeof info) && info.ssi_signo == SIGHUP) return false;
    return true;
}

int report(const vqxdnt_reporter_t *reporter, int state, int code = 0) {
    if (reporter == nullptr || reporter->report == nullptr) return 0;
    return reporter->report(reporter->ctx, state, code);
}

// Blocks the termination signals in this thread (and so in every engine thread started from
// it) and answers a signalfd for them.
int stop_signals(std::initializer_list<int> signals, int *fd) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals)
        sigaddset(&set, s);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return SYS_E_SYSTEM;
    *fd = signalfd(-1, &set, SFD_CLOEXEC);
    if (*fd < 0) return sys_errno_to_code(errno);
    // Writes to a peer that went away fail with their error instead of ending the engine.
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

bool command_is(const char *arg, const char *word) {
    return strcmp(arg, word) == 0;
}

// ---- Listening sockets ---------------------------------------------------------------------

struct listener {
    int kind; // 0 TCP, 1 Unix
    unsigned port;
    std::string text;
};

// The inodes of the sockets among the process's descriptors.
std::set<unsigned long> socket_inodes(const std::string &proc) {
    std::set<unsigned long> inodes;
    std::string dir = proc + "/fd";
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return inodes;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string fd_path = dir + "/" + e->d_name;
        char link[64];
        ssize_t n = readlink(fd_path.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = '\0';
        unsigned long inode = 0;
        if (sscanf(link, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
    }
    closedir(d);
    return inodes;
}

// Rows of /proc/net/tcp and tcp6 in the LISTEN state (0A) whose inode is one of ours. The
// address is written as 32-bit words in the machine's byte order.
void tcp_listeners(const std::string &table, bool v6, const std::set<unsigned long> &inodes,
                   std::vector<listener> *out) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        if (!(f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        if (state != "0A" || inodes.count(inode) == 0) continue;
        size_t colon = local.find(':');
        size_t words = v6 ? 4 : 1;
        if (colon != words * 8) continue;
        unsigned char address[16];
        for (size_t i = 0; i < words; ++i) {
            uint32_t word =
                static_cast<uint32_t>(strtoul(local.substr(i * 8, 8).c_str(), nullptr, 16));
            memcpy(address + 4 * i, &word, sizeof word);
        }
        char text[INET6_ADDRSTRLEN];
        if (inet_ntop(v6 ? AF_INET6 : AF_INET, address, text, sizeof text) == nullptr) continue;
        unsigned port = static_cast<unsigned>(strtoul(local.c_str() + colon + 1, nullptr, 16));
        std::string host = v6 ? "[" + std::string(text) + "]" : std::string(text);
        out->push_back({0, port, host + ":" + std::to_string(port)});
    }
}

// Rows of /proc/net/unix that accept connections (__SO_ACCEPTCON) on a stream socket with a
// name; an abstract name starts with '@'.
void unix_listeners(const std::string &table, const std::set<unsigned long> &inodes,
                    std::vector<listener> *out) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, refs, protocol, flags, type, state, path;
        unsigned long inode = 0;
        if (!(f >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
        if ((strtoul(flags.c_str(), nullptr, 16) & 0x10000ul) == 0 || type != "0001") continue;
        if (inodes.count(inode) == 0) continue;
        out->push_back({1, 0, "unix:" + path});
    }
}

// ---- Console -------------------------------------------------------------------------------

// One line on standard output, at once: the output may be a pipe.
__attribute__((format(printf, 1, 2))) void say(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("vqxdnt: ", stdout);
    vfprintf(stdout, fmt, ap);
    fputc('\n', stdout);
    fflush(stdout);
    va_end(ap);
}

std::string joined(const std::vector<std::string> &items, const char *separator) {
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

// The files the engine names while it opens; the first log is its main log.
struct console_files {
    std::string log;
};

std::string event_text(uint32_t length, const void *data) {
    if (data == nullptr || length == 0) return std::string();
    const char *text = static_cast<const char *>(data);
    return std::string(text, strnlen(text, length));
}

int console_event(void *user_data, int kind, int event, uint32_t length, const void *data) {
    auto *files = static_cast<console_files *>(user_data);
    if (kind != VQXS_HOST_EVENT_KIND) return 0;
    switch (event) {
    case VQXS_EVENT_CONFIG_READ:
        say("configuration %s", event_text(length, data).c_str());
        break;
    case VQXS_EVENT_LOG_OPEN: {
        std::string path = event_text(length, data);
        if (files->log.empty()) {
            files->log = path;
            say("log %s (the full record of the run)", path.c_str());
        } else {
            say("debug log %s", path.c_str());
        }
        break;
    }
    case VQXS_EVENT_DB_OPEN:
        say("main database %s", event_text(length, data).c_str());
        break;
    default:
        break;
    }
    return 0;
}

// Reads the whole lock file through its descriptor.
std::string read_lock(int fd) {
    std::string text;
    char buf[512];
    off_t at = 0;
    for (int i = 0; i < 16; ++i) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

void write_lock(int fd, const std::string &text) {
    if (ftruncate(fd, 0) != 0) return;
    ssize_t n = pwrite(fd, text.data(), text.size(), 0);
    (void)n; // the file only informs; the lock itself is the flock
}

// Takes the folder's console lock: 0 with the descriptor in *fd (-1 when the file cannot be
// made, as in a folder without write access: the engine then reports what it cannot write);
// VQXDNT_E_ALREADY_RUNNING with the holder's pid and addresses.
int console_lock(const std::string &dir, int *fd, std::string *pid, std::string *addresses) {
    *fd = -1;
    std::string path = dir + "/" VQXDNT_CONSOLE_LOCK;
    int lock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return 0;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::istringstream text(read_lock(lock));
        std::getline(text, *pid);
        std::getline(text, *addresses);
        close(lock);
        return VQXDNT_E_ALREADY_RUNNING;
    }
    write_lock(lock, std::to_string(getpid()) + "\n");
    *fd = lock;
    return 0;
}

// The engine's last error, its line breaks as indented lines.
void print_start_failure(const vqxdnt_engine_t *engine, int rc, const console_files &files) {
    const char *text = nullptr;
    if (rc == VQXDNT_E_NOT_ACTIVE && engine->get_error != nullptr)
        engine->get_error(nullptr, nullptr, nullptr, &text);
    std::string reason = text != nullptr && text[0] != '\0' ? text : vqxdnt_error_text(rc);
    std::string shown;
    for (char c : reason) {
        if (c == '\r') continue;
        shown += c;
        if (c == '\n') shown += "  ";
    }
    fprintf(stderr, "vqxdnt: the server did not start: %s\n", shown.c_str());
    if (!files.log.empty()) fprintf(stderr, "vqxdnt: more in the log %s\n", files.log.c_str());
}

} // namespace

int vqxdnt_listening(pid_t pid, std::vector<std::string> *out) {
    if (out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    out->clear();
    std::string proc = pid == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(pid);
    try {
        std::set<unsigned long> inodes = socket_inodes(proc);
        std::vector<listener> found;
        if (!inodes.empty()) {
            tcp_listeners(proc + "/net/tcp", false, inodes, &found);
            tcp_listeners(proc + "/net/tcp6", true, inodes, &found);
            unix_listeners(proc + "/net/unix", inodes, &found);
        }
        std::stable_sort(found.begin(), found.end(), [](const listener &a, const listener &b) {
            return a.kind != b.kind ? a.kind < b.kind : a.port < b.port;
        });
        for (const listener &l : found)
            out->push_back(l.text);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

std::string vqxdnt_state_root() {
    const char *dir = getenv(VQXDNT_ENV_STATE_DIR);
    return dir != nullptr && dir[0] != '\0' ? trim_dir(dir) : std::string(VQXDNT_DEFAULT_DATA_ROOT);
}

int vqxdnt_paths_build(vqxdnt_paths_t *p, int layout, const char *base, const char *state_dir) {
    bool has_base = base != nullptr && base[0] != '\0';
    if (layout == VQXDNT_LAYOUT_CONSOLE || has_base) {
        std::string b = has_base ? trim_dir(base) : std::string();
        if (layout == VQXDNT_LAYOUT_CONSOLE) {
            p->text[VQXS_PATH_CONFIG] = b + "/vqxs.cfg";
            for (int i = 1; i < VQXS_PATH_COUNT; ++i)
                p->text[i] = b;
            // The web server's folders are folders of their own: its static files (the images
            // folder, whose name prefixes the pages' icons) and its user screens and
            // certificate (the www folder, whose every folder is a screen) never hold the
            // engine's files.
            for (int i : {VQXS_PATH_WWW, VQXS_PATH_IMAGES})
                p->text[i] = b + "/" + k_dir_names[i - 1];
        } else {
            p->text[VQXS_PATH_CONFIG] = b + "/etc/vqxs.cfg";
            for (int i = 1; i < VQXS_PATH_COUNT; ++i)
                p->text[i] = b + "/" + k_dir_names[i - 1];
        }
    } else {
        p->text[VQXS_PATH_CONFIG] = VQXDNT_DEFAULT_CONFIG;
        for (int i = 1; i < VQXS_PATH_COUNT; ++i)
            p->text[i] = std::string(VQXDNT_DEFAULT_DATA_ROOT "/") + k_dir_names[i - 1];
        p->text[VQXS_PATH_ETC] = VQXDNT_DEFAULT_ETC_DIR;
        p->text[VQXS_PATH_LOG] = VQXDNT_DEFAULT_LOG_DIR;
    }
    if (layout == VQXDNT_LAYOUT_SERVICE) {
        // The engine's working data (cache), the archives (data) and the backups lie in the
        // service's state folder: an installation folder holds programs, not their state.
        std::string root = state_dir != nullptr && state_dir[0] != '\0' ? trim_dir(state_dir)
                                                                        : vqxdnt_state_root();
        for (int i : {VQXS_PATH_CACHE, VQXS_PATH_DATA, VQXS_PATH_BACKUP})
            p->text[i] = root + "/" + k_dir_names[i - 1];
    }
    for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
        // A cut path would name another file.
        if (p->text[i].size() > VQXDNT_PATH_MAX) return SYS_ERROR_FILENAME_EXCED_RANGE;
        p->ptr[i] = p->text[i].c_str();
    }
    return 0;
}

int vqxdnt_program_path(std::string *out) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n < 0) return sys_errno_to_code(errno);
    if (n >= static_cast<ssize_t>(sizeof buf - 1)) return SYS_ERROR_FILENAME_EXCED_RANGE;
    buf[n] = '\0';
    *out = buf;
    return 0;
}

void vqxdnt_usage(FILE *out, const char *program_name) {
    char version[64];
    if (VQXS_VERSION_BETA != 0)
        snprintf(version, sizeof version, "%u.%u.%u-b%u", VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR,
                 VQXS_VERSION_PATCH, VQXS_VERSION_BETA);
    else
        snprintf(version, sizeof version, "%u.%u.%u", VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR,
                 VQXS_VERSION_PATCH);
    fprintf(out, "vqxdnt - host of the VQX server, VQX %s\n\n", version);
    fprintf(out,
            "Usage: %s [command]\n\n"
            "Without a command the program is the system service \"" VQXDNT_SERVICE_NAME "\" and "
            "expects to be\nstarted by its service manager: systemd, or where systemd is not "
            "running the\nhost's own fallback manager (the start command below).\n\n"
            "Commands:\n"
            "  install [<dir>]  install the service: a systemd unit, or the fallback manager's\n"
            "                   record (which does not start it when the machine boots); with\n"
            "                   <dir> the service keeps its files in etc/, log/, lib/, ... of\n"
            "                   <dir>, otherwise in " VQXDNT_DEFAULT_ETC_DIR
            ", " VQXDNT_DEFAULT_LOG_DIR " and " VQXDNT_DEFAULT_DATA_ROOT ";\n"
            "                   its database, archives and backups (cache/, data/, backup/)\n"
            "                   in its state folder, " VQXDNT_DEFAULT_DATA_ROOT
            " or $" VQXDNT_ENV_STATE_DIR "\n"
            "  remove           stop the service and remove it\n"
            "  start            start the service and wait until it runs\n"
            "  stop             stop the service and wait until it has stopped\n"
            "  console          run the server in this terminal until Ctrl+C, with its\n"
            "                   configuration (vqxs.cfg), data and log (vqxs.log) in the\n"
            "                   program's folder\n"
            "  help, --help     show this text\n",
            program_name);
}

int vqxdnt_service_main(const vqxdnt_engine_t *engine, const vqxdnt_reporter_t *reporter,
                        int stop_fd, const char *install_dir) {
    int code = 0;
    report(reporter, VQXDNT_START_PENDING);
    g_restart.store(false);
    int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (event < 0) {
        code = sys_errno_to_code(errno);
    } else {
        g_event_fd.store(event);
        for (bool running = true; running;) {
            code = engine_start(engine, VQXDNT_LAYOUT_SERVICE, install_dir, true);
            if (code != 0) {
                // The engine logged its own reason for a failed open.
                if (code != VQXDNT_E_NOT_ACTIVE) report_event(code);
                break;
            }
            code = report(reporter, VQXDNT_RUNNING);
            if (code != 0) {
                report_event(code);
                break;
            }
            bool restart = false;
            while (!restart) {
                pollfd fds[2] = {{stop_fd, POLLIN, 0}, {event, POLLIN, 0}};
                if (poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    code = sys_errno_to_code(errno);
                    report_event(code);
                    running = false;
                    break;
                }
                if (fds[0].revents != 0) {
                    if (read_stop(stop_fd)) {
                        code = 0;
                        running = false;
                        break;
                    }
                    report(reporter, VQXDNT_RUNNING);
                }
                if (fds[1].revents != 0) {
                    uint64_t count = 0;
                    ssize_t n = read(event, &count, sizeof count);
                    (void)n;
                    restart = g_restart.exchange(false);
                }
            }
            // The service stays RUNNING while the engine is closed and opened again.
            if (restart) engine_stop(engine);
        }
    }
    report(reporter, VQXDNT_STOP_PENDING);
    engine_stop(engine);
    if (event >= 0) {
        g_event_fd.store(-1);
        close(event);
    }
    report(reporter, VQXDNT_STOPPED, code);
    return code;
}

int vqxdnt_console(const vqxdnt_engine_t *engine, const char *program_dir, int stop_fd) {
    std::string dir = trim_dir(program_dir);
    int lock = -1;
    std::string holder, addresses;
    if (console_lock(dir, &lock, &holder, &addresses) != 0) {
        std::istringstream words(addresses);
        std::vector<std::string> list;
        for (std::string w; words >> w;)
            list.push_back(w);
        std::string state =
            list.empty() ? std::string("still starting") : "listening on " + joined(list, ", ");
        fprintf(stderr, "vqxdnt: a server already runs in %s (pid %s, %s); it was left alone\n",
                dir.c_str(), holder.empty() ? "unknown" : holder.c_str(), state.c_str());
        return VQXDNT_E_ALREADY_RUNNING;
    }

    say("starting the server in %s (pid %ld)", dir.c_str(), static_cast<long>(getpid()));
    console_files files;
    vqxs_host_sink_t sink{console_event, &files};
    int rc = engine_start(engine, VQXDNT_LAYOUT_CONSOLE, program_dir, false, &sink);
    if (rc != 0) {
        print_start_failure(engine, rc, files);
        if (lock >= 0) {
            write_lock(lock, "");
            close(lock);
        }
        return rc;
    }
    // The engine has opened every access point when its open returns.
    std::vector<std::string> listening;
    vqxdnt_listening(0, &listening);
    if (lock >= 0)
        write_lock(lock, std::to_string(getpid()) + "\n" + joined(listening, " ") + "\n");
    if (listening.empty())
        say("running, on no network address; Ctrl+C stops it");
    else
        say("running, listening on %s; Ctrl+C stops it", joined(listening, ", ").c_str());

    for (;;) {
        pollfd fd = {stop_fd, POLLIN, 0};
        int n = poll(&fd, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 0) break;
    }
    read_stop(stop_fd);
    say("stopping");
    engine_stop(engine);
    say("stopped");
    if (lock >= 0) {
        write_lock(lock, "");
        close(lock);
    }
    return 0;
}

int vqxdnt_main(int argc, char **argv, const vqxdnt_engine_t *engine) {
    // An exception nobody caught ends the process at once, without a core dump dialogue.
    std::set_terminate([] { _exit(1); });
    const char *name = argc > 0 && argv[0] != nullptr ? argv[0] : "vqxdnt";

    if (argc == 1) {
        vqxdnt_reporter_t reporter{};
        if (vqxdnt_started_by_manager(&reporter) == 0) {
            report_event(VQXDNT_E_CONTROLLER_CONNECT);
            vqxdnt_usage(stderr, name);
            return 1;
        }
        std::string install_dir;
        if (const char *d = getenv(VQXDNT_ENV_INSTALL_DIR)) install_dir = d;
        unsetenv(VQXDNT_ENV_INSTALL_DIR);
        int stop_fd = -1;
        int rc = stop_signals({SIGTERM, SIGINT, SIGHUP}, &stop_fd);
        if (rc != 0) {
            report_event(rc);
            report(&reporter, VQXDNT_STOPPED, rc);
            return vqxdnt_exit_status(rc);
        }
        rc = vqxdnt_service_main(engine, &reporter, stop_fd, install_dir.c_str());
        close(stop_fd);
        return vqxdnt_exit_status(rc);
    }

    const char *cmd = argv[1];
    bool install = command_is(cmd, "install") && (argc == 2 || argc == 3);
    if (argc == 2 && (command_is(cmd, "help") || command_is(cmd, "--help"))) {
        vqxdnt_usage(stdout, name);
        return 0;
    }
    if (argc != 2 && !install) {
        vqxdnt_usage(stderr, name);
        return 1;
    }
    if (command_is(cmd, "console")) {
        std::string program;
        int rc = vqxdnt_program_path(&program);
        if (rc != 0) {
            print_error(rc);
            return vqxdnt_exit_status(rc);
        }
        std::string dir = program.substr(0, program.rfind('/'));
        if (dir.empty()) dir = "/";
        int stop_fd = -1;
        rc = stop_signals({SIGINT, SIGTERM, SIGHUP}, &stop_fd);
        if (rc == 0) {
            rc = vqxdnt_console(engine, dir.c_str(), stop_fd);
            close(stop_fd);
        } else {
            print_error(rc);
        }
        return vqxdnt_exit_status(rc);
    }
    if (!install && !command_is(cmd, "remove") && !command_is(cmd, "start") &&
        !command_is(cmd, "stop")) {
        vqxdnt_usage(stderr, name);
        return 1;
    }

    vqxdnt_manager_t manager;
    vqxdnt_manager_init(&manager);
    int rc;
    if (install) {
        std::string program;
        rc = vqxdnt_program_path(&program);
        if (rc == 0)
            rc = vqxdnt_service_install(&manager, program.c_str(), argc == 3 ? argv[2] : nullptr);
    } else if (command_is(cmd, "remove")) {
        rc = vqxdnt_service_remove(&manager);
    } else if (command_is(cmd, "start")) {
        rc = vqxdnt_service_start(&manager);
    } else {
        rc = vqxdnt_service_stop(&manager);
    }
    vqxdnt_manager_destroy(&manager);
    if (rc != 0) print_error(rc);
    return vqxdnt_exit_status(rc);
}
