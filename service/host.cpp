#include "host.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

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

int engine_start(const vqxdnt_engine_t *engine, int layout, const char *base, bool restartable) {
    vqxdnt_paths_t paths;
    int rc = vqxdnt_paths_build(&paths, layout, base);
    if (rc != 0) return rc;
    vqxs_open_params_t params{};
    params.restart_callback = restartable ? restart_request : nullptr;
    params.paths = paths.ptr;
    params.user = nullptr;
    params.password = nullptr;
    // Also in the console: the engine serves clients as a network server.
    params.service = 1;
    vqxs_handle_t handle = nullptr;
    if (engine->open(&handle, nullptr, &params, nullptr) != 0) return VQXDNT_E_NOT_ACTIVE;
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

} // namespace

int vqxdnt_paths_build(vqxdnt_paths_t *p, int layout, const char *base) {
    bool has_base = base != nullptr && base[0] != '\0';
    if (layout == VQXDNT_LAYOUT_CONSOLE || has_base) {
        std::string b = has_base ? trim_dir(base) : std::string();
        if (layout == VQXDNT_LAYOUT_CONSOLE) {
            p->text[VQXS_PATH_CONFIG] = b + "/vqxs.cfg";
            for (int i = 1; i < VQXS_PATH_COUNT; ++i)
                p->text[i] = b;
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
    fprintf(out, "vqxd - usluga systemowa WinNT, VQX %s\n\n", version);
    fprintf(out,
            "Wywolanie: %s [opcje]\n\nWywolanie bez opcji zarezerwowane jest dla menedzera "
            "uslug.\nDostepne opcje:\n\n  install [<dir>] - zainstaluj jako usluge systemowa,\n"
            "          opcjonalnie uzyj <dir> jako katalog instalacyjny\n  remove - usun z "
            "systemu usluge systemowa\n  start - wystartuj usluge systemowa\n  stop - zatrzymaj "
            "usluge systemowa\n  console - uruchom bezposrednio w oknie konsoli\n  help - pokaz "
            "informacje o opcjach wywolania\n",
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
    int rc = engine_start(engine, VQXDNT_LAYOUT_CONSOLE, program_dir, false);
    if (rc != 0) {
        const char *text = nullptr;
        if (rc == VQXDNT_E_NOT_ACTIVE && engine->get_error != nullptr)
            engine->get_error(nullptr, nullptr, nullptr, &text);
        if (text != nullptr && text[0] != '\0')
            fprintf(stderr, "%s\n", text);
        else
            print_error(rc);
        return rc;
    }
    for (;;) {
        pollfd fd = {stop_fd, POLLIN, 0};
        int n = poll(&fd, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 0) break;
    }
    read_stop(stop_fd);
    engine_stop(engine);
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
    if (argc != 2 && !install) {
        vqxdnt_usage(stderr, name);
        return 1;
    }
    if (command_is(cmd, "help")) {
        vqxdnt_usage(stderr, name);
        return 0;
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
