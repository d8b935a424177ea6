// The alarm manager, vqxs::alarm_manager: the site's keeper of the alarm actions, six lists by
// source kind (device, variable, logger memory, database, general, periodical report), and of
// the database-check stamp. So far it holds what operators reach through their commands: an
// output test asked for an action by name (the manager runs it at its next evaluation) and
// the manual-termination note on an action. Loading the actions from the configuration, the
// evaluation thread and the outputs are not in this build: the lists stay empty on a running
// engine, so a test asked by name finds nothing and changes nothing.
//
// Ownership: the site creates the manager with itself and destroys it; the manager owns its
// actions.
//
// Locks: one recursive mutex (vqxs_alarm_manager_lock/unlock) guards the lists and the stamp;
// every function below except create, destroy, lock and unlock expects the caller to hold it.
// Nothing else is taken inside it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/sys/sync.h"

// Source kinds of an alarm action: the index of its list.
#define VQXS_ALARM_SOURCE_DEVICE 0
#define VQXS_ALARM_SOURCE_VARIABLE 1
#define VQXS_ALARM_SOURCE_LOG 2 // a logger's memory
#define VQXS_ALARM_SOURCE_DATABASE 3
#define VQXS_ALARM_SOURCE_GENERAL 4
#define VQXS_ALARM_SOURCE_REPORT 5 // a periodical report
#define VQXS_ALARM_SOURCE_COUNT 6

// Text fields of an action, terminating NUL included.
#define VQXS_ALARM_ACTION_NAME_SIZE 64
#define VQXS_ALARM_ACTION_USER_SIZE 64
#define VQXS_ALARM_ACTION_TEXT_SIZE 700

// The database-check stamp that makes the next evaluation check every table at once.
#define VQXS_ALARM_DB_CHECK_NOW (-1)

struct vqxs_alarm_action_t {
    char name[VQXS_ALARM_ACTION_NAME_SIZE];
    // An output test is asked for: the next evaluation runs the outputs once and clears it.
    uint8_t test_request;
    char test_user[VQXS_ALARM_ACTION_USER_SIZE]; // who asked; empty for nobody
    // Manual termination by an operator: when (monotonic seconds), the note and who.
    uint64_t manual_end_tick;
    char manual_text[VQXS_ALARM_ACTION_TEXT_SIZE];
    char manual_user[VQXS_ALARM_ACTION_USER_SIZE];
};

namespace vqxs {

class alarm_manager {
  public:
    // Makes the mutex and empty lists; throws vqxs::error when the mutex cannot be made.
    alarm_manager();
    ~alarm_manager();
    alarm_manager(const alarm_manager &) = delete;
    alarm_manager &operator=(const alarm_manager &) = delete;

    // The members are public for the module's functions below; other modules use those.
    sys_mutex_t mutex;
    std::vector<vqxs_alarm_action_t> actions[VQXS_ALARM_SOURCE_COUNT];
    // Seconds since 1970 of the last database check; VQXS_ALARM_DB_CHECK_NOW asks for one.
    int32_t db_check_stamp = 0;
};

} // namespace vqxs

// 0, or 0x30000003 with the mutex's code (reported at level 3).
int vqxs_alarm_manager_lock(vqxs::alarm_manager *manager);
int vqxs_alarm_manager_unlock(vqxs::alarm_manager *manager);

// The first action of the kind's list whose name equals name (exact, case-sensitive), or NULL
// (also for a kind outside 0 to 5 or a NULL name). Valid while the lock is held.
vqxs_alarm_action_t *vqxs_alarm_action_find_by_name(vqxs::alarm_manager *manager, int kind,
                                                    const char *name);

// Asks for an output test of the first action of that name in the kind's list (every action
// of that name when all is set): sets its test request and stores user (NULL: empty, cut to
// the field) as who asked. The number of actions marked goes to *marked (may be NULL); none
// is not an error. 0, or 0x30000002 for a kind outside 0 to 5 or a NULL name (reported).
int vqxs_alarm_manager_request_test(vqxs::alarm_manager *manager, int kind, const char *name,
                                    const char *user, bool all, uint32_t *marked);
