// The service-manager layer of the service host: registers, removes, starts, stops and queries
// the service "vqxd", and reports the running service's state back to its manager.
//
// Two managers sit behind one table of operations (vqxdnt_manager_ops_t):
// - systemd: a unit file "vqxd.service" in the unit directory, driven with systemctl; the
//   running service reports its state with the notify protocol (Type=notify);
// - the fallback, for machines without systemd: a service record file, a pid file and a status
//   file in the state directory; "start" spawns the program detached (its own session, no
//   terminal) with the marker variable VQXDNT_FALLBACK naming the state directory, "stop" sends
//   SIGTERM, and the running service writes its state into the status file.
// systemd is chosen when /run/systemd/system exists.
//
// Environment variables read here (all optional; tests use them to stay inside a temporary
// folder):
//   VQXDNT_MANAGER    "systemd" or "fallback": forces that manager instead of the detection
//   VQXDNT_UNIT_DIR   the unit directory (default /etc/systemd/system)
//   VQXDNT_STATE_DIR  the fallback's state directory (default /var/lib/vqx/service)
//   VQXDNT_SYSTEMCTL  the systemctl program (default "systemctl", searched in PATH)
// and, inside the running service, VQXD_INSTALL_DIR (the installation directory given to
// "install") and VQXDNT_FALLBACK (the fallback's marker).
//
// Ownership: a vqxdnt_manager_t owns its texts and its lock descriptor. Locks: the fallback
// serialises install, remove and the start decision with an flock on "vqxd.lock" in its state
// directory; systemd serialises its own jobs, so its lock does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "common/sys/service.h"

#define VQXDNT_SERVICE_NAME "vqxd"
#define VQXDNT_UNIT_FILE SYS_SERVICE_UNIT
#define VQXDNT_DISPLAY_NAME "TOVRAN VQX serwer"
#define VQXDNT_DESCRIPTION "Komunikacja z urządzeniami firmy TOVRAN, obsługa zdalnego dostępu"

#define VQXDNT_ENV_INSTALL_DIR "VQXD_INSTALL_DIR"
#define VQXDNT_ENV_FALLBACK "VQXDNT_FALLBACK"
#define VQXDNT_ENV_MANAGER SYS_SERVICE_ENV_MANAGER
#define VQXDNT_ENV_UNIT_DIR "VQXDNT_UNIT_DIR"
#define VQXDNT_ENV_STATE_DIR SYS_SERVICE_ENV_STATE_DIR
#define VQXDNT_ENV_SYSTEMCTL "VQXDNT_SYSTEMCTL"

#define VQXDNT_DEFAULT_UNIT_DIR "/etc/systemd/system"
#define VQXDNT_DEFAULT_STATE_DIR SYS_SERVICE_DEFAULT_STATE_DIR

// Files of the fallback's state directory.
#define VQXDNT_RECORD_FILE "vqxd.record"
#define VQXDNT_PID_FILE SYS_SERVICE_PID_FILE
#define VQXDNT_STATUS_FILE SYS_SERVICE_STATUS_FILE
#define VQXDNT_LOCK_FILE "vqxd.lock"

// Service-manager codes, numbered as the system's service errors.
#define VQXDNT_E_REQUEST_TIMEOUT 1053
#define VQXDNT_E_ALREADY_RUNNING 1056
#define VQXDNT_E_DOES_NOT_EXIST 1060
#define VQXDNT_E_NOT_ACTIVE 1062
#define VQXDNT_E_CONTROLLER_CONNECT 1063
#define VQXDNT_E_SPECIFIC_ERROR 1066
#define VQXDNT_E_PROCESS_ABORTED 1067
#define VQXDNT_E_MARKED_FOR_DELETE 1072
#define VQXDNT_E_EXISTS 1073

// Service states (common/sys/service.h, which the client reads too).
enum {
    VQXDNT_STOPPED = SYS_SERVICE_STOPPED,
    VQXDNT_START_PENDING = SYS_SERVICE_START_PENDING,
    VQXDNT_STOP_PENDING = SYS_SERVICE_STOP_PENDING,
    VQXDNT_RUNNING = SYS_SERVICE_RUNNING,
};

// Longest wait for a state after a start or a stop, and the poll period of each manager.
#define VQXDNT_WAIT_LIMIT_MS 60000u
#define VQXDNT_SYSTEMD_POLL_MS 1000u
// The fallback's state is a local file: reading it often costs nothing and keeps the
// commands quick.
#define VQXDNT_FALLBACK_POLL_MS 100u
// Longest time a removal is retried while the service is marked for deletion.
#define VQXDNT_REMOVE_RETRY_MS 5000u

struct vqxdnt_manager_t;

// One service manager. Every operation answers 0 or a code.
struct vqxdnt_manager_ops_t {
    const char *name;
    int (*lock)(vqxdnt_manager_t *m);
    void (*unlock)(vqxdnt_manager_t *m);
    int (*exists)(vqxdnt_manager_t *m, bool *exists);
    // Registers the service (not started); install_dir NULL or empty: none.
    int (*create)(vqxdnt_manager_t *m, const char *program, const char *install_dir);
    // Unregisters a stopped service.
    int (*remove)(vqxdnt_manager_t *m);
    // *exit_code: the code the service stopped with, -1 when unknown or still running.
    int (*query)(vqxdnt_manager_t *m, int *state, int *exit_code);
    int (*start)(vqxdnt_manager_t *m);
    int (*stop)(vqxdnt_manager_t *m);
};

extern const vqxdnt_manager_ops_t vqxdnt_manager_systemd;
extern const vqxdnt_manager_ops_t vqxdnt_manager_fallback;

struct vqxdnt_manager_t {
    const vqxdnt_manager_ops_t *ops = nullptr;
    std::string unit_dir;  // absolute
    std::string state_dir; // absolute
    std::string systemctl;
    uint32_t poll_ms = VQXDNT_SYSTEMD_POLL_MS;
    int lock_fd = -1;
    // A test's own operations may keep their state here.
    void *user = nullptr;
};

// Chooses the manager and its directories from the environment.
void vqxdnt_manager_init(vqxdnt_manager_t *m);
// Releases the lock when held.
void vqxdnt_manager_destroy(vqxdnt_manager_t *m);

// The host's commands. They print nothing; the caller prints the text of a failure.
int vqxdnt_service_install(vqxdnt_manager_t *m, const char *program, const char *install_dir);
int vqxdnt_service_remove(vqxdnt_manager_t *m);
int vqxdnt_service_start(vqxdnt_manager_t *m);
int vqxdnt_service_stop(vqxdnt_manager_t *m);
// Polls the state every m->poll_ms until it is wanted; 1460 after more than 60000 ms. While
// waiting for RUNNING, a service that stopped with a known code answers that code.
int vqxdnt_service_wait(vqxdnt_manager_t *m, int wanted);

// The unit file of the service: program (absolute), install_dir NULL or empty for none.
// Answers 87 for a text that a unit file cannot carry (a control character).
int vqxdnt_unit_text(const char *program, const char *install_dir, std::string *out);
// The fallback's service record: the same two settings, one "key=value" per line.
int vqxdnt_record_text(const char *program, const char *install_dir, std::string *out);
// Reads a record back; *install_dir is empty when none was given.
int vqxdnt_record_parse(const std::string &text, std::string *program, std::string *install_dir);

// Reports the running service's state to the manager that started it; a no-op when the
// process was not started by one. code: the exit code with VQXDNT_STOPPED.
struct vqxdnt_reporter_t {
    int (*report)(void *ctx, int state, int code);
    void *ctx;
};
// Which manager started this process: 1 systemd, 2 the fallback, 0 none. Reads (and then
// removes from the environment, so that programs the engine runs do not inherit them) the
// notify socket and the fallback marker; *reporter is set for 1 and 2.
int vqxdnt_started_by_manager(vqxdnt_reporter_t *reporter);

// Writes text to path through a temporary file in the same folder, synced and renamed, with
// the folder synced after; the file gets exactly the permissions mode.
int vqxdnt_write_file(const std::string &path, const std::string &text, unsigned mode);
// The system's text of a code, or "unknown error code %u".
std::string vqxdnt_error_text(int code);
// A process exit status for a code: the code itself when it fits 1-255, else 1.
int vqxdnt_exit_status(int code);
