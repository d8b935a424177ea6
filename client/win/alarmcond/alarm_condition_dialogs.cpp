/*
 * Fills one record per alarm kind and passes it to AlarmEventRegisterKind. A record's callbacks
 * pair a dialog class with a small filler, which copies what the dialog offers from the request
 * into its public fields. The database and device kinds get callbacks for one alarm, a new set and
 * a set edit, while the other three get the one for a single alarm.
 */
#include "alarmcond/alarm_condition_dialogs.h"

#include "alarmcond/alarm_db_dialogs.h"
#include "alarmcond/alarm_device_dialogs.h"
#include "alarmcond/alarm_event_kinds.h"
#include "alarmcond/alarm_general_dialog.h"
#include "alarmcond/alarm_log_dialog.h"
#include "alarmcond/alarm_report_dialog.h"
#include "site/site.h"

namespace {

// The variables a database or logged-value alarm offers, and the one a new alarm starts on.
template <class Dialog> void alarmcond_history(Dialog &d, const alarm_event_request_t &request)
{
    d.m_initialVar = request.preset;
    d.m_variables = AlarmEventHistoryVariables(request.site);
}

} // namespace

void AlarmConditionDialogsRegister()
{
    alarm_event_kind_t db;
    db.kind = "db";
    db.single = AlarmEventKindSingle<CDialogConfigAlarmEventDB>(alarmcond_history<CDialogConfigAlarmEventDB>);
    // The set dialog has no starting variable, so request.preset is not used here and the list of
    // variables is enough.
    db.set = AlarmEventKindDialog<CDialogConfigAlarmEventDBSet>([](auto &d, alarm_event_request_t &request) {
        d.m_variables = AlarmEventHistoryVariables(request.site);
    });
    db.set_edit = AlarmEventKindSetEdit<CDialogConfigAlarmEventDBSetEdit>();
    AlarmEventRegisterKind(db);

    alarm_event_kind_t device;
    device.kind = "device";
    device.single = AlarmEventKindSingle<CDialogConfigAlarmEventDevice>([](auto &d, alarm_event_request_t &request) {
        // A null site counts as not connected. The dialog uses this flag when no device is
        // offered, to decide whether an existing alarm may still open.
        d.m_connected = request.site != nullptr && request.site->IsConnected();
        d.m_devices = AlarmEventSiteDevices(request.site, false);
    });
    device.set = AlarmEventKindDialog<CDialogConfigAlarmEventDeviceSet>([](auto &d, alarm_event_request_t &request) {
        d.m_devices = AlarmEventSiteDevices(request.site, false);
    });
    device.set_edit = AlarmEventKindSetEdit<CDialogConfigAlarmEventDeviceSetEdit>();
    AlarmEventRegisterKind(device);

    alarm_event_kind_t general;
    general.kind = "general";
    // The empty filler takes nothing from the request for this kind.
    general.single = AlarmEventKindSingle<CDialogConfigAlarmEventGeneral>([](auto &, alarm_event_request_t &) {});
    AlarmEventRegisterKind(general);

    alarm_event_kind_t log;
    log.kind = "log";
    log.single = AlarmEventKindSingle<CDialogConfigAlarmEventLog>(alarmcond_history<CDialogConfigAlarmEventLog>);
    AlarmEventRegisterKind(log);

    alarm_event_kind_t report;
    report.kind = "periodical_report";
    report.single =
        AlarmEventKindSingle<CDialogConfigAlarmEventPeriodicalReport>([](auto &d, alarm_event_request_t &request) {
            d.m_devices = AlarmEventSiteDevices(request.site, true);
        });
    AlarmEventRegisterKind(report);
}
