// Control of the local server service: the service "vqxd" of the host program vqxdnt on this
// machine, which a site in the local-service mode connects to.
//
// Every launch goes through a runner (CServiceRunner): a program started with administrator
// rights and not waited for; the result says only whether the launch succeeded. The commands
// are fixed argument vectors made here; nothing read from a configuration or a server ever
// becomes a program or an argument. The host program is the "vqxdnt" beside the running
// client (the program directory), never a path from a file.
//
// With systemd (the host's own choice: /run/systemd/system exists, or VQXDNT_MANAGER says so)
// the service is the unit "vqxd.service": start enables it and starts it in one systemctl
// call, stop runs "vqxdnt stop" and then disables the unit. Without systemd the host's
// fallback manager runs the service: start is "vqxdnt start", stop "vqxdnt stop". The unit
// that "vqxdnt install" writes restarts a failed service itself (Restart=on-failure), so no
// launch sets a failure policy.
//
// Whether the service runs is asked of its manager, as the host's own commands ask it
// (common/sys/service.h): "systemctl is-active vqxd.service" with the client's own rights, or
// the fallback's state files. Processes are not counted by name: a console server started by
// hand, or a test's server child, is a "vqxdnt" process that is no service.
//
// The operations run on the user-interface thread; the stop blocks it for up to about 20 s
// while the host ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/sys/service.h"

#define LOCAL_SERVICE_UNIT SYS_SERVICE_UNIT
// The fixed path of systemctl: the elevated launches never search PATH.
#define LOCAL_SERVICE_SYSTEMCTL "/usr/bin/systemctl"
#define LOCAL_SERVICE_HOST "vqxdnt"
// Waiting for the host to end after a stop: the pause between tests and the tests after the
// first.
#define LOCAL_SERVICE_WAIT_MS 500u
#define LOCAL_SERVICE_WAIT_TRIES 40

// Starts programs with administrator rights and answers what the control needs of the
// system. The one in use is made by local_service_default_runner; tests give their own.
class CServiceRunner {
  public:
    virtual ~CServiceRunner() = default;
    // Starts argv[0] with the arguments in the working folder workdir (empty: the current
    // one) without waiting for it: 0 when launched, else the system error code (2 when the
    // program does not exist).
    virtual int Launch(const std::vector<std::string> &argv, const std::string &workdir) = 0;
    // Runs argv[0] with the arguments and the client's own rights and waits for it: 0 with its
    // standard output in *out and its exit code in *exit_code, else the system error code.
    virtual int Query(const std::vector<std::string> &argv, std::string *out,
                      int *exit_code) = 0;
    // True when the service manager is systemd.
    virtual bool UsesSystemd() = 0;
    // The fallback manager's state directory.
    virtual std::string FallbackStateDir() = 0;
    // Waits ms milliseconds.
    virtual void Sleep(unsigned ms) = 0;

    // The service manager's state of the service (SYS_SERVICE_STOPPED ... RUNNING); stopped
    // when the manager cannot be asked or answers nothing known.
    int ServiceState();
    // True while the service's process is there: running, starting or stopping.
    bool IsHostRunning();
};

// The runner in use: pkexec for the elevation, systemctl or the fallback's files for the
// service's state, sys_sleep for the waits (so the fake clock of the common library steers
// it). A test program puts a runner of its own in its place (null: the system's again) before
// it makes the application objects that take it.
CServiceRunner *local_service_default_runner();
void local_service_set_default_runner(CServiceRunner *runner);
// The system's own runner, whatever is in place.
CServiceRunner *local_service_system_runner();

class CLocalService {
  public:
    // host_dir: the folder of the host program (the client's program directory).
    // show_error(code, string id): the error box; by default ShowErrorMessage.
    CLocalService(CServiceRunner *runner, std::string host_dir);

    std::function<void(int code, unsigned string_id)> show_error;

    // True while the service's process is there (the runner's IsHostRunning).
    bool IsHostRunning();
    // True when the start was launched; false after the error box.
    bool StartLocalService();
    // True when the stop was launched (and the rest was done); false otherwise, with the
    // launch error in *launch_error (0 when there was none; 2 when the host program is
    // missing, and then callers offer no retry).
    bool StopLocalService(bool show_error_box, int *launch_error);

    // The commands, as the runner receives them.
    std::vector<std::string> StartCommand() const;
    std::vector<std::string> StopCommand() const;
    std::vector<std::string> DisableCommand() const;
    std::string HostProgram() const;

  private:
    CServiceRunner *runner_;
    std::string host_dir_;
};
