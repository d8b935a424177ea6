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
// The operations run on the user-interface thread; the stop blocks it for up to about 20 s
// while the host ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#define LOCAL_SERVICE_UNIT "vqxd.service"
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
    // True when at least one process of the host program runs, for any user.
    virtual bool IsHostRunning() = 0;
    // True when the service manager is systemd.
    virtual bool UsesSystemd() = 0;
    // Waits ms milliseconds.
    virtual void Sleep(unsigned ms) = 0;
};

// The runner in use: pkexec for the elevation, /proc for the processes, sys_sleep for the
// waits (so the fake clock of the common library steers it).
CServiceRunner *local_service_default_runner();

// True when a process named exactly name runs, for any user: the name is the one the kernel
// keeps for the process (/proc/<pid>/comm), read for every process under proc_dir.
bool local_service_process_running(const char *proc_dir, const char *name);

class CLocalService {
public:
    // host_dir: the folder of the host program (the client's program directory).
    // show_error(code, string id): the error box; by default ShowErrorMessage.
    CLocalService(CServiceRunner *runner, std::string host_dir);

    std::function<void(int code, unsigned string_id)> show_error;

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
