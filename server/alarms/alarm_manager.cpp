#include "alarms/alarm_manager.h"

#include <cstdio>
#include <cstring>

#include "core/status.h"

namespace vqxs {

alarm_manager::alarm_manager() {
    sys_mutex_clear(&mutex);
    int rc = sys_mutex_init(&mutex);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "alarm manager: cannot make mutex");
}

alarm_manager::~alarm_manager() {
    sys_mutex_destroy(&mutex);
}

} // namespace vqxs

int vqxs_alarm_manager_lock(vqxs::alarm_manager *manager) {
    int rc = sys_mutex_lock(&manager->mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to lock mutex");
    return 0;
}

int vqxs_alarm_manager_unlock(vqxs::alarm_manager *manager) {
    int rc = sys_mutex_unlock(&manager->mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to unlock mutex");
    return 0;
}

vqxs_alarm_action_t *vqxs_alarm_action_find_by_name(vqxs::alarm_manager *manager, int kind,
                                                    const char *name) {
    if (kind < 0 || kind >= VQXS_ALARM_SOURCE_COUNT || name == nullptr) return nullptr;
    for (vqxs_alarm_action_t &a : manager->actions[kind]) {
        if (strcmp(a.name, name) == 0) return &a;
    }
    return nullptr;
}

int vqxs_alarm_manager_request_test(vqxs::alarm_manager *manager, int kind, const char *name,
                                    const char *user, bool all, uint32_t *marked) {
    if (marked != nullptr) *marked = 0;
    if (kind < 0 || kind >= VQXS_ALARM_SOURCE_COUNT || name == nullptr) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL,
                              "alarm test: invalid source kind %d or no name", kind);
    }
    uint32_t count = 0;
    for (vqxs_alarm_action_t &a : manager->actions[kind]) {
        if (strcmp(a.name, name) != 0) continue;
        a.test_request = 1;
        snprintf(a.test_user, sizeof a.test_user, "%s", user != nullptr ? user : "");
        ++count;
        if (!all) break;
    }
    if (marked != nullptr) *marked = count;
    return 0;
}
