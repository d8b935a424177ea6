#include "alarms/out_exec.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alarms/alarm_out_kind.h"
#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

int vqxs_alarm_exec_split(const char *cmd, std::vector<std::string> *args) {
    if (!cmd || !args) return SYS_ERROR_INVALID_PARAMETER;
    args->clear();
    if (strlen(cmd) > VQXS_ALARM_EXEC_COMMAND_MAX) return SYS_ERROR_FILENAME_EXCED_RANGE;
    std::string arg;
    bool in_arg = false, quoted = false;
    for (const char *p = cmd; *p; ++p) {
        char c = *p;
        if (c == '"') {
            quoted = !quoted;
            in_arg = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (in_arg) args->push_back(arg);
            arg.clear();
            in_arg = false;
        } else {
            arg += c;
            in_arg = true;
        }
    }
    if (quoted) {
        args->clear();
        return SYS_ERROR_INVALID_DATA;
    }
    if (in_arg) args->push_back(arg);
    if (args->empty()) return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

namespace {

struct alarm_out_exec : alarm_out_settings {
    std::string cmd;
};

std::unique_ptr<alarm_out_settings> alarm_out_read_exec(const cfg_node_t *tree,
                                                        const cfg_node_t *node, std::string *) {
    auto settings = std::make_unique<alarm_out_exec>();
    // A missing command is no error here: the alarms may each give their own.
    settings->cmd = alarm_out_value(tree, node, "cmd");
    return settings;
}

int alarm_out_deliver_exec(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    const char *own = alarm_out_own(n, "cmd");
    std::string cmd = own ? own : o->as<alarm_out_exec>().cmd;
    std::vector<std::string> args;
    int rc = vqxs_alarm_exec_split(cmd.c_str(), &args);
    if (rc != 0) {
        const char *why = rc == SYS_ERROR_FILENAME_EXCED_RANGE ? "longer than 259 characters"
                          : rc == SYS_ERROR_INVALID_DATA       ? "a quote is left open"
                                                               : "no command";
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: command of <%s> not run: %s", o->id,
                 o->name.c_str(), n->action_name, why);
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    alarm_out_watch watch(code, o->id, o->name.c_str());
    int exit_code = -1;
    rc = sys_run_program_bounded(argv.data(), o->pool->options.run_timeout_ms, &exit_code);
    if (rc == SYS_ERROR_TIMEOUT) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s still running after %u ms, killed",
                 o->id, o->name.c_str(), args[0].c_str(), o->pool->options.run_timeout_ms);
        return rc;
    }
    if (rc != 0) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s not started (%d)", o->id,
                 o->name.c_str(), args[0].c_str(), rc);
        return rc;
    }
    if (exit_code != 0) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s ended with exit code %d", o->id,
                 o->name.c_str(), args[0].c_str(), exit_code);
        return SYS_ERROR_GEN_FAILURE;
    }
    vqxs_log(SYS_LOG_INFO, "alarm output %u <%s>: %s ended with exit code 0", o->id,
             o->name.c_str(), args[0].c_str());
    return 0;
}

} // namespace

const alarm_out_kind_t alarm_out_kind_exec = {"exec", alarm_out_read_exec, alarm_out_deliver_exec};
