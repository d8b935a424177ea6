#include "shell/local_service.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/service.h"
#include "common/sys/time.h"
#include "controls/error_box.h"
#include "shell/shell_string_ids.h"

extern char **environ;

namespace {

#define LOCAL_SERVICE_PKEXEC "pkexec"

class pkexec_runner : public CServiceRunner {
  public:
    int Launch(const std::vector<std::string> &argv, const std::string &workdir) override {
        if (argv.empty()) return SYS_ERROR_INVALID_PARAMETER;
        // pkexec itself would only fail later, after the password prompt: a missing program
        // is told at once.
        if (argv[0].front() == '/' && access(argv[0].c_str(), X_OK) != 0)
            return sys_errno_to_code(errno);
        std::vector<std::string> args;
        args.reserve(argv.size() + 1);
        args.emplace_back(LOCAL_SERVICE_PKEXEC);
        args.insert(args.end(), argv.begin(), argv.end());
        std::vector<char *> cargs;
        for (auto &a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workdir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        int err = posix_spawnp(&pid, cargs[0], &actions, &attr, cargs.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (err != 0) {
            sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin",
                          "local service: %s cannot be started (%s)", LOCAL_SERVICE_PKEXEC,
                          strerror(err));
            return sys_errno_to_code(err);
        }
        // Not waited for; the reaper only keeps the ended program from staying a zombie.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }

    int Query(const std::vector<std::string> &argv, std::string *out, int *exit_code) override {
        return sys_service_query(argv, true, out, exit_code);
    }

    bool UsesSystemd() override { return sys_service_uses_systemd(); }

    std::string FallbackStateDir() override { return sys_service_state_dir(); }

    void Sleep(unsigned ms) override { sys_sleep(ms); }
};

// The runner a test program put in place of the system's, null for none.
CServiceRunner *&local_service_replacement() {
    static CServiceRunner *runner = nullptr;
    return runner;
}

} // namespace

CServiceRunner *local_service_system_runner() {
    static pkexec_runner runner;
    return &runner;
}

CServiceRunner *local_service_default_runner() {
    CServiceRunner *r = local_service_replacement();
    return r != nullptr ? r : local_service_system_runner();
}

void local_service_set_default_runner(CServiceRunner *runner) {
    local_service_replacement() = runner;
}

int CServiceRunner::ServiceState() {
    int state = SYS_SERVICE_STOPPED;
    if (UsesSystemd()) {
        std::string word;
        int exit_code = 0;
        // is-active answers non-zero for every state but "active"; its word is what counts.
        int rc = Query({LOCAL_SERVICE_SYSTEMCTL, "is-active", LOCAL_SERVICE_UNIT}, &word,
                       &exit_code);
        while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' '))
            word.pop_back();
        if (rc == 0) rc = sys_service_systemd_state(word, &state);
        if (rc != 0) {
            sys_log_print(nullptr, SYS_LOG_WARNING, "vqxcwin",
                          "local service: systemd gives no state of %s (%d)", LOCAL_SERVICE_UNIT,
                          rc);
            return SYS_SERVICE_STOPPED;
        }
        return state;
    }
    int exit_code = -1;
    sys_service_fallback_state(FallbackStateDir(), &state, &exit_code);
    return state;
}

bool CServiceRunner::IsHostRunning() {
    return ServiceState() != SYS_SERVICE_STOPPED;
}

CLocalService::CLocalService(CServiceRunner *runner, std::string host_dir)
    : runner_(runner), host_dir_(std::move(host_dir)) {
    show_error = [](int code, unsigned string_id) { ShowErrorMessage(code, string_id); };
}

std::string CLocalService::HostProgram() const {
    return host_dir_ + "/" LOCAL_SERVICE_HOST;
}

std::vector<std::string> CLocalService::StartCommand() const {
    if (runner_->UsesSystemd())
        return {LOCAL_SERVICE_SYSTEMCTL, "enable", "--now", LOCAL_SERVICE_UNIT};
    return {HostProgram(), "start"};
}

std::vector<std::string> CLocalService::StopCommand() const {
    return {HostProgram(), "stop"};
}

std::vector<std::string> CLocalService::DisableCommand() const {
    if (runner_->UsesSystemd()) return {LOCAL_SERVICE_SYSTEMCTL, "disable", LOCAL_SERVICE_UNIT};
    return {};
}

bool CLocalService::IsHostRunning() {
    return runner_->IsHostRunning();
}

bool CLocalService::StartLocalService() {
    int rc = runner_->Launch(StartCommand(), host_dir_);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "local service: start not launched (%d)",
                      rc);
        sys_set_system_error(rc);
        show_error(rc, vqxw::IDS_SERVICE_START_ERROR);
        return false;
    }
    return true;
}

bool CLocalService::StopLocalService(bool show_error_box, int *launch_error) {
    if (launch_error != nullptr) *launch_error = 0;
    int rc = runner_->Launch(StopCommand(), host_dir_);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "local service: stop not launched (%d)",
                      rc);
        if (show_error_box) show_error(rc, vqxw::IDS_SERVICE_STOP_ERROR);
        if (launch_error != nullptr) *launch_error = rc;
        return false;
    }
    for (int tries = 0; tries < LOCAL_SERVICE_WAIT_TRIES && runner_->IsHostRunning(); ++tries)
        runner_->Sleep(LOCAL_SERVICE_WAIT_MS);
    std::vector<std::string> disable = DisableCommand();
    // Whether the service really ended shows at the next connection.
    if (!disable.empty()) runner_->Launch(disable, host_dir_);
    return true;
}
