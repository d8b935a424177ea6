// The state of the service "vqxd" of the service host vqxdnt, as its service manager keeps it.
// The host's own commands (install, start, stop) and the desktop client on the same machine
// read it through these functions, so that both ask the same place the same way.
//
// Two managers can run the service:
// - systemd: the unit "vqxd.service"; its state is the word "systemctl is-active" prints;
// - the host's fallback for machines without systemd: files in a state directory, the pid
//   file "<pid> <start time>" written by the start (the start time, clock ticks since boot
//   from /proc, tells the service from a later process that reuses its pid) and the status
//   file the running service writes ("START_PENDING", "RUNNING", "STOP_PENDING",
//   "STOPPED <code>").
// Which one runs the service and where the fallback keeps its files come from the environment:
//   VQXDNT_MANAGER    "systemd" or "fallback": that manager (else systemd when
//                     /run/systemd/system exists)
//   VQXDNT_STATE_DIR  the fallback's state directory (default /var/lib/vqx/service)
//
// Nothing here keeps state or takes a lock; which systemctl command to run is the caller's part.
#pragma once

#include <string>
#include <vector>

#define SYS_SERVICE_UNIT "vqxd.service"
#define SYS_SERVICE_ENV_MANAGER "VQXDNT_MANAGER"
#define SYS_SERVICE_ENV_STATE_DIR "VQXDNT_STATE_DIR"
#define SYS_SERVICE_DEFAULT_STATE_DIR "/var/lib/vqx/service"
#define SYS_SERVICE_PID_FILE "vqxd.pid"
#define SYS_SERVICE_STATUS_FILE "vqxd.status"

// Service states, numbered as the system's service status values.
enum {
    SYS_SERVICE_STOPPED = 1,
    SYS_SERVICE_START_PENDING = 2,
    SYS_SERVICE_STOP_PENDING = 3,
    SYS_SERVICE_RUNNING = 4,
};

// True when systemd runs the service, false when the fallback does.
bool sys_service_uses_systemd();
// The fallback's state directory, absolute.
std::string sys_service_state_dir();

// The state of the word "systemctl is-active" printed (its exit code says nothing more):
// 0, or SYS_E_SYSTEM for a word that names no state. A unit that is not installed is
// "inactive": stopped. "failed" is stopped too; its exit code is the caller's to read.
int sys_service_systemd_state(const std::string &word, int *state);

// The start time of a process (field 22 of /proc/<pid>/stat); false when the process does not
// exist or has already ended (a zombie whose parent has not reaped it yet).
bool sys_process_start_time(long pid, unsigned long long *start);
// The pid of the fallback's running service, 0 when none runs.
long sys_service_fallback_pid(const std::string &state_dir);
// The fallback's state of the service: stopped when no process of its pid file runs (then
// *exit_code is the code of its last report, 1067 when it ended without one, -1 when there was
// no report at all), else the state of its last report. Always 0.
int sys_service_fallback_state(const std::string &state_dir, int *state, int *exit_code);

// Runs argv[0] (searched in PATH when it holds no '/') with the arguments, never through a
// shell, with no blocked signals and the default SIGPIPE action, and waits for it: 0 with its
// standard output in *out and its exit code in *exit_code (128 + the signal that ended it),
// else the system error code. With quiet its standard input and error are /dev/null, else
// they are the caller's (so that, for systemctl, its reason reaches the user).
int sys_service_query(const std::vector<std::string> &argv, bool quiet, std::string *out,
                      int *exit_code);
