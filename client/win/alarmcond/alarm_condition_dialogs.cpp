#include "alarmcond/alarm_condition_dialogs.h"

#include "alarmcond/alarm_db_dialogs.h"
#include "alarmcond/alarm_device_dialogs.h"
#include "alarmcond/alarm_event_kinds.h"
#include "alarmcond/alarm_general_dialog.h"
#include "alarmcond/alarm_log_dialog.h"
#include "alarmcond/alarm_report_dialog.h"
#include "site/site.h"

namespace {

// A kind's dialog: Dialog with the request's site and configuration and what fill takes from the
// request, run modal.
template <class Dialog, class Fill> alarm_event_dialog_fn alarmcond_dialog(Fill fill)
{
    return [fill](QWidget *parent, alarm_event_request_t &request) {
        Dialog d(parent);
        d.m_site = request.site;
        d.m_config = request.config;
        fill(d, request);
        return d.DoModal();
    };
}

// The dialog of one alarm: the request's alarm (null: a new one) as well.
template <class Dialog, class Fill> alarm_event_dialog_fn alarmcond_single(Fill fill)
{
    return alarmcond_dialog<Dialog>([fill](Dialog &d, alarm_event_request_t &request) {
        d.m_alarm = request.alarm;
        fill(d, request);
    });
}

// The dialog that changes or copies a set: the request's alarms and whether to copy them.
template <class Dialog> alarm_event_dialog_fn alarmcond_set_edit()
{
    return alarmcond_dialog<Dialog>([](Dialog &d, alarm_event_request_t &request) {
        d.m_alarms = request.alarms;
        d.m_copy = request.copy;
    });
}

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
    db.single = alarmcond_single<CDialogConfigAlarmEventDB>(alarmcond_history<CDialogConfigAlarmEventDB>);
    db.set = alarmcond_dialog<CDialogConfigAlarmEventDBSet>([](auto &d, alarm_event_request_t &request) {
        d.m_variables = AlarmEventHistoryVariables(request.site);
    });
    db.set_edit = alarmcond_set_edit<CDialogConfigAlarmEventDBSetEdit>();
    AlarmEventRegisterKind(db);

    alarm_event_kind_t device;
    device.kind = "device";
    device.single = alarmcond_single<CDialogConfigAlarmEventDevice>([](auto &d, alarm_event_request_t &request) {
        d.m_connected = request.site != nullptr && request.site->IsConnected();
        d.m_devices = AlarmEventSiteDevices(request.site, false);
    });
    device.set = alarmcond_dialog<CDialogConfigAlarmEventDeviceSet>([](auto &d, alarm_event_request_t &request) {
        d.m_devices = AlarmEventSiteDevices(request.site, false);
    });
    device.set_edit = alarmcond_set_edit<CDialogConfigAlarmEventDeviceSetEdit>();
    AlarmEventRegisterKind(device);

    alarm_event_kind_t general;
    general.kind = "general";
    general.single = alarmcond_single<CDialogConfigAlarmEventGeneral>([](auto &, alarm_event_request_t &) {});
    AlarmEventRegisterKind(general);

    alarm_event_kind_t log;
    log.kind = "log";
    log.single = alarmcond_single<CDialogConfigAlarmEventLog>(alarmcond_history<CDialogConfigAlarmEventLog>);
    AlarmEventRegisterKind(log);

    alarm_event_kind_t report;
    report.kind = "periodical_report";
    report.single =
        alarmcond_single<CDialogConfigAlarmEventPeriodicalReport>([](auto &d, alarm_event_request_t &request) {
            d.m_devices = AlarmEventSiteDevices(request.site, true);
        });
    AlarmEventRegisterKind(report);
}
