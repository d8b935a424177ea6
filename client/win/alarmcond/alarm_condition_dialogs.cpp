#include "alarmcond/alarm_condition_dialogs.h"

#include "alarmcond/alarm_db_dialogs.h"
#include "alarmcond/alarm_device_dialogs.h"
#include "alarmcond/alarm_event_kinds.h"
#include "alarmcond/alarm_general_dialog.h"
#include "alarmcond/alarm_log_dialog.h"
#include "alarmcond/alarm_report_dialog.h"
#include "site/site.h"

namespace {

template <class Dialog> void alarmcond_common(Dialog &d, const alarm_event_request_t &request)
{
    d.m_site = request.site;
    d.m_config = request.config;
}

} // namespace

void AlarmConditionDialogsRegister()
{
    alarm_event_kind_t db;
    db.kind = "db";
    db.single = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventDB d(parent);
        alarmcond_common(d, request);
        d.m_alarm = request.alarm;
        d.m_initialVar = request.preset;
        d.m_variables = AlarmEventHistoryVariables(request.site);
        return d.DoModal();
    };
    db.set = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventDBSet d(parent);
        alarmcond_common(d, request);
        d.m_variables = AlarmEventHistoryVariables(request.site);
        return d.DoModal();
    };
    db.set_edit = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventDBSetEdit d(parent);
        alarmcond_common(d, request);
        d.m_alarms = request.alarms;
        d.m_copy = request.copy;
        return d.DoModal();
    };
    AlarmEventRegisterKind(db);

    alarm_event_kind_t device;
    device.kind = "device";
    device.single = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventDevice d(parent);
        alarmcond_common(d, request);
        d.m_alarm = request.alarm;
        d.m_connected = request.site != nullptr && request.site->IsConnected();
        d.m_devices = AlarmEventSiteDevices(request.site, false);
        return d.DoModal();
    };
    device.set = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventDeviceSet d(parent);
        alarmcond_common(d, request);
        d.m_devices = AlarmEventSiteDevices(request.site, false);
        return d.DoModal();
    };
    device.set_edit = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventDeviceSetEdit d(parent);
        alarmcond_common(d, request);
        d.m_alarms = request.alarms;
        d.m_copy = request.copy;
        return d.DoModal();
    };
    AlarmEventRegisterKind(device);

    alarm_event_kind_t general;
    general.kind = "general";
    general.single = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventGeneral d(parent);
        alarmcond_common(d, request);
        d.m_alarm = request.alarm;
        return d.DoModal();
    };
    AlarmEventRegisterKind(general);

    alarm_event_kind_t log;
    log.kind = "log";
    log.single = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventLog d(parent);
        alarmcond_common(d, request);
        d.m_alarm = request.alarm;
        d.m_initialVar = request.preset;
        d.m_variables = AlarmEventHistoryVariables(request.site);
        return d.DoModal();
    };
    AlarmEventRegisterKind(log);

    alarm_event_kind_t report;
    report.kind = "periodical_report";
    report.single = [](QWidget *parent, alarm_event_request_t &request) {
        CDialogConfigAlarmEventPeriodicalReport d(parent);
        alarmcond_common(d, request);
        d.m_alarm = request.alarm;
        d.m_devices = AlarmEventSiteDevices(request.site, true);
        return d.DoModal();
    };
    AlarmEventRegisterKind(report);
}
