// The wait dialog's operations on the operations on the active alarms (progress_alarms.h).
#include "site/progress_alarms.h"

#include <cstdlib>

#include "client/commands.h"
#include "client/site.h"
#include "site/progress_dialog.h"

int CSiteProgressAlarms::AlarmDisable(const char *comment, const std::vector<uint32_t> &alarms) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_alarm_disable(s->channel(), p, comment, alarms);
    });
}

int CSiteProgressAlarms::AlarmDefer(uint32_t alarm, uint32_t seconds, const char *comment) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_alarm_defer(s->channel(), p, alarm, seconds, comment);
    });
}

int CSiteProgressAlarms::AlarmRemove(const char *comment, const std::vector<uint32_t> &alarms) {
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_alarm_remove(s->channel(), p, comment, alarms);
    });
}
