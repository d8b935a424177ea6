// CSiteAlarms: the site's part for its alarms — the operations on the active alarms, the alarm
// output tests, the walks of the alarm tables the poll thread rewrites, the server's count of
// new alarms and the site's active-alarm window. Owned by the site (CSite::Alarms()).
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/site_tables.h"

class CSite;
namespace vqxw {
class document;
}

// What the caller of an alarm operation asks: the active alarms' identifiers (deferral: the
// first), the deferral in seconds and the comment.
struct site_alarm_request_t {
    std::vector<uint32_t> alarms;
    uint32_t seconds = 0;
    QString comment;
};

// Iterators of the site's alarm tables (FirstActiveAlarm, FirstAlarmAction).
using site_active_alarm_iter_t =
    std::map<std::pair<std::string, uint32_t>, vqx_alarm_active_rec_t>::const_iterator;
using site_alarm_action_iter_t =
    std::map<std::pair<std::string, uint32_t>, vqx_alarm_action_rec_t>::const_iterator;

class CSiteAlarms {
  public:
    explicit CSiteAlarms(CSite &site) : site_(site) {}
    CSiteAlarms(const CSiteAlarms &) = delete;
    CSiteAlarms &operator=(const CSiteAlarms &) = delete;

    // Active alarms (commands 34, 31, 30): true on success, else the error box and false.
    bool AlarmDisable(const site_alarm_request_t &request);
    bool AlarmDefer(const site_alarm_request_t &request);
    bool AlarmRemove(const site_alarm_request_t &request);
    // The alarm output tests (commands 16, 24, 33, 39, 46, 63), without dialog or message:
    // the client library's result code.
    int TestAlarmDevice(const char *alarm);
    int TestAlarmVariable(const char *alarm);
    int TestAlarmDatabase(const char *alarm);
    int TestAlarmList(const char *alarm, bool flag);
    int TestAlarmPeriodicalReport(const char *alarm);
    int TestAlarmLog(const char *alarm);

    // The site's alarm tables, which the poll thread rewrites: the caller holds the table's
    // lock around every walk and reads no entry after unlocking (lock and unlock: 0, or
    // 0x30000006 when there is no table or the lock fails). A walk ends at null.
    int LockActiveAlarms();
    int UnlockActiveAlarms();
    const vqx_alarm_active_rec_t *FirstActiveAlarm(site_active_alarm_iter_t &it);
    const vqx_alarm_active_rec_t *NextActiveAlarm(site_active_alarm_iter_t &it);
    uint32_t GetActiveAlarmsRevision();
    bool AnyAlarmOn();
    bool GeneralAlarmOn();
    int LockAlarmActions();
    int UnlockAlarmActions();
    const vqx_alarm_action_rec_t *FirstAlarmAction(site_alarm_action_iter_t &it);
    const vqx_alarm_action_rec_t *NextAlarmAction(site_alarm_action_iter_t &it);
    uint32_t GetAlarmActionsRevision();
    // The alarm action of that name copied into *out under the table's lock (false: none).
    bool FindAlarmAction(const char *name, vqx_alarm_action_rec_t *out);
    // The server's count of new alarms differs from the one the site acknowledged; the
    // acknowledgement takes the server's count.
    bool HasNewAlarms();
    void AcknowledgeNewAlarms();

    // The site's active-alarm window ("CDocActiveAlarms"): its new-alarm warning removed, the
    // open one activated, else a new one of "<id>:" (null when the template is not registered).
    vqxw::document *OpenActiveAlarms();

  private:
    CSite &site_;
    std::atomic<uint32_t> acknowledged_new_{0};
};
