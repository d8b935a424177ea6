// The service host vqxdnt: its command line, the 15 paths it opens the engine with, the run
// as a service (until the manager's stop, reopening the engine when the engine asks for it)
// and the run in a console (until Ctrl+C). The console tells on standard output what the
// engine's log records in full: the start with its files, the addresses it listens on, and
// the stop; a failure goes to standard error. One console runs per folder: it holds an flock
// on VQXDNT_CONSOLE_LOCK there, and the file names its pid and addresses.
//
// Ownership: the engine is opened and closed only by the thread that runs the service or the
// console; the handle and the restart request are process-wide (the engine's restart callback
// takes no argument). The engine's functions come in a table, so the host logic runs without
// the engine library in tests.
//
// Locks: none. The restart callback, called on the engine's main thread, only sets a flag and
// signals an eventfd; the stop control arrives as a readable descriptor (a signalfd of the
// blocked termination signals).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/vqxs.h"
#include "manager.h"

// The engine's functions the host calls.
struct vqxdnt_engine_t {
    int (*open)(vqxs_handle_t *out, const vqxs_host_sink_t *sink, const vqxs_open_params_t *params,
                uint8_t *rights);
    int (*close)(vqxs_handle_t handle, const vqxs_host_sink_t *sink);
    int (*get_error)(int *code, int *kind, int *system_code, const char **text);
};

// Longest path handed to the engine, in characters.
#define VQXDNT_PATH_MAX 259

// Default places of a service installed without an installation directory.
#define VQXDNT_DEFAULT_CONFIG "/etc/vqx/vqxs.cfg"
#define VQXDNT_DEFAULT_ETC_DIR "/etc/vqx"
#define VQXDNT_DEFAULT_LOG_DIR "/var/log/vqx"
#define VQXDNT_DEFAULT_DATA_ROOT "/var/lib/vqx"

enum {
    VQXDNT_LAYOUT_CONSOLE = 0, // the program's directory, its "www" and "images" for the web
    VQXDNT_LAYOUT_SERVICE = 1, // the installation directory, or the system's default places
};

struct vqxdnt_paths_t {
    std::string text[VQXS_PATH_COUNT];
    const char *ptr[VQXS_PATH_COUNT];
};

// Builds the engine's paths: base is the program's directory (console: its run folder, which
// holds everything) or the installation directory (service; NULL or empty for the default
// places). A service keeps its working data, archives and backups (the cache, data and backup
// folders) in its state folder, state_dir, whether or not it has an installation directory:
// never beside the program. state_dir NULL or empty is vqxdnt_state_root(). 206 when a path is
// too long.
int vqxdnt_paths_build(vqxdnt_paths_t *p, int layout, const char *base,
                       const char *state_dir = nullptr);
// The service's state folder: VQXDNT_STATE_DIR when set, else VQXDNT_DEFAULT_DATA_ROOT.
std::string vqxdnt_state_root();
// The full path of the running program.
int vqxdnt_program_path(std::string *out);

// The console's lock file in its folder: the pid on the first line and, once the server
// listens, its addresses separated by blanks on the second.
#define VQXDNT_CONSOLE_LOCK "vqxdnt.lock"

void vqxdnt_usage(FILE *out, const char *program_name);
// The addresses on which process pid (0: this one) listens: TCP as "127.0.0.1:9060" or
// "[::1]:9060", in the order of their ports, then Unix stream sockets as "unix:<path>".
// Reads /proc; a missing table counts as empty.
int vqxdnt_listening(pid_t pid, std::vector<std::string> *out);
// The whole program: answers the process exit status.
int vqxdnt_main(int argc, char **argv, const vqxdnt_engine_t *engine);

// Runs the service until stop_fd becomes readable (a signalfd: SIGHUP is a control that only
// reports the state again; any other readable descriptor stops). Answers the service's exit
// code: 0, or the code that stopped it (1062 when the engine cannot be opened).
int vqxdnt_service_main(const vqxdnt_engine_t *engine, const vqxdnt_reporter_t *reporter,
                        int stop_fd, const char *install_dir);
// Runs the engine in the console layout until stop_fd becomes readable. 0; 1062 when the
// engine cannot be opened (its text is printed); 1056 when another console runs in
// program_dir (its pid and addresses are printed, and it is left alone).
int vqxdnt_console(const vqxdnt_engine_t *engine, const char *program_dir, int stop_fd);
