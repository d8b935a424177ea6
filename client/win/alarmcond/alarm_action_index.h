// The alarm-action index of a site: the parsed condition of every valid alarm of the server
// configuration ("alarm/action/<id>" with "valid" 1, the default, and a "type" of one of the
// six kinds), by the action's id. The rights checks look the conditions up here.
//
// An action whose condition does not load is left out with a log line; the others are still
// indexed (Build then answers false), so one faulty action never lets the alarms of the
// actions after it through the rights checks unchecked.
//
// Threads: built and read on the user-interface thread; Build reads the tree under the
// caller's configuration lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <variant>

#include "alarmcond/alarm_event.h"
#include "common/cfg.h"

enum : uint32_t {
    ALARM_KIND_DEVICE = 0,
    ALARM_KIND_VAR = 1,
    ALARM_KIND_DB = 2,
    ALARM_KIND_GENERAL = 3,
    ALARM_KIND_LOG = 4,
    ALARM_KIND_PERIODICAL_REPORT = 5,
};

struct alarm_action_entry_t {
    uint32_t id = 0;
    uint32_t kind = 0;
    std::variant<CAlarmEventDevice, CAlarmEventVar, CAlarmEventDB, CAlarmEventGeneral,
                 CAlarmEventLog, CAlarmEventPeriodicalReport>
        condition;
};

class CAlarmActionIndex {
public:
    // Replaces the index by the actions of config; false when an action's condition did not
    // load (that action is left out) or config is null.
    bool Build(const cfg_node_t *config);
    void Clear() { entries_.clear(); }
    // The entry of an action id; null when it has none.
    const alarm_action_entry_t *Find(uint32_t id) const;
    size_t Size() const { return entries_.size(); }

private:
    std::map<uint32_t, alarm_action_entry_t> entries_;
};
