/*
 * Turns the alarm actions' calls into site_alarm_request_t values for CSiteAlarms, whose methods
 * ask the server and report a failure. Apart from that it fills the selected rows from the site's
 * active-alarm table. That walk runs entirely between locking and unlocking the table, and the
 * rows keep copies, so they stay readable after the unlock.
 */
#include "site/site_alarm_actions.h"

#include <unordered_map>

#include "site/site_alarms.h"

bool CSiteAlarmSender::RemoveAlarms(const std::vector<uint32_t> &ids, const QString &comment)
{
    site_alarm_request_t request;
    request.alarms = ids;
    request.comment = comment;
    return alarms_.AlarmRemove(request);
}

bool CSiteAlarmSender::DeferAlarm(uint32_t id, uint32_t seconds, const QString &comment)
{
    site_alarm_request_t request;
    request.alarms = {id};
    request.seconds = seconds;
    request.comment = comment;
    return alarms_.AlarmDefer(request);
}

bool CSiteAlarmSender::SwitchOffAlarms(const std::vector<uint32_t> &ids, const QString &comment)
{
    site_alarm_request_t request;
    request.alarms = ids;
    request.comment = comment;
    return alarms_.AlarmDisable(request);
}

std::vector<active_alarm_row_t> SiteActiveAlarmRows(CSiteAlarms &alarms, const std::vector<uint32_t> &ids)
{
    std::vector<active_alarm_row_t> rows(ids.size());
    // Maps an id to its positions in rows, so one walk of the table is enough; ids {7, 9, 7} give
    // 7 the positions 0 and 2.
    std::unordered_map<uint32_t, std::vector<size_t>> wanted;
    for (size_t i = 0; i < ids.size(); ++i) {
        rows[i].id = ids[i];
        wanted[ids[i]].push_back(i);
    }
    if (alarms.LockActiveAlarms() != 0)
        return rows;
    site_active_alarm_iter_t it;
    for (const vqx_alarm_active_rec_t *entry = alarms.FirstActiveAlarm(it); entry != nullptr;
         entry = alarms.NextActiveAlarm(it)) {
        const auto found = wanted.find(entry->id);
        if (found == wanted.end())
            continue;
        // If a later entry carries the same id, the first one met in the walk stays.
        for (size_t i : found->second)
            if (!rows[i].entry)
                rows[i].entry = *entry;
    }
    alarms.UnlockActiveAlarms();
    return rows;
}
