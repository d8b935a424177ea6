// The actions on active alarms (sitedlg/alarm_active_actions.h) for a site: its operations as
// their sender, and the selected rows copied from its active-alarm table under the lock.
#pragma once

#include <cstdint>
#include <vector>

#include "sitedlg/alarm_active_actions.h"

class CSiteAlarms;

// Sends the actions' requests through the site's commands 30, 31 and 34.
class CSiteAlarmSender : public CAlarmActionSender {
public:
    explicit CSiteAlarmSender(CSiteAlarms &alarms) : alarms_(alarms) {}
    bool RemoveAlarms(const std::vector<uint32_t> &ids, const QString &comment) override;
    bool DeferAlarm(uint32_t id, uint32_t seconds, const QString &comment) override;
    bool SwitchOffAlarms(const std::vector<uint32_t> &ids, const QString &comment) override;

private:
    CSiteAlarms &alarms_;
};

// The active-alarm rows of those ids, in that order, each with its entry copied under the
// table's lock (none when the table has no entry of the id, or cannot be locked).
std::vector<active_alarm_row_t> SiteActiveAlarmRows(CSiteAlarms &alarms, const std::vector<uint32_t> &ids);
