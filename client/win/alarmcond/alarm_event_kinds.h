// The alarm dialogs by kind: each kind's dialog file offers its dialogs (of one alarm, of a
// new set, of a set being changed or copied; any may be missing) as a row of this table, and
// the folder's registration adds the rows. The first row added sets the three slots the alarm
// lists open (alarmcond/alarm_event_dialogs.h); each call then goes to the row of the
// request's kind, and a kind without a row or without that dialog answers IDCANCEL.
//
// The user-interface thread (the registration before the first window).
#pragma once

#include <functional>
#include <vector>

#include "alarmcond/alarm_event_dialogs.h"

using alarm_event_dialog_fn = std::function<int(QWidget *parent, alarm_event_request_t &request)>;

struct alarm_event_kind_t {
    const char *kind = nullptr; // "db", "device", "general", "log", "periodical_report", "var"
    alarm_event_dialog_fn single;
    alarm_event_dialog_fn set;
    alarm_event_dialog_fn set_edit;
};

// Adds (or replaces) the row of its kind and sets the slots.
void AlarmEventRegisterKind(alarm_event_kind_t row);
// The row of kind; null when none was added.
const alarm_event_kind_t *AlarmEventFindKind(const char *kind);

// A kind's dialog: Dialog with the request's site and configuration and what fill takes from the
// request (fill(Dialog &, alarm_event_request_t &)), run modal.
template <class Dialog, class Fill> alarm_event_dialog_fn AlarmEventKindDialog(Fill fill)
{
    return [fill](QWidget *parent, alarm_event_request_t &request) {
        Dialog d(parent);
        d.m_site = request.site;
        d.m_config = request.config;
        fill(d, request);
        return d.DoModal();
    };
}
template <class Dialog> alarm_event_dialog_fn AlarmEventKindDialog()
{
    return AlarmEventKindDialog<Dialog>([](Dialog &, alarm_event_request_t &) {});
}

// The dialog of one alarm: the request's alarm (null: a new one) as well.
template <class Dialog, class Fill> alarm_event_dialog_fn AlarmEventKindSingle(Fill fill)
{
    return AlarmEventKindDialog<Dialog>([fill](Dialog &d, alarm_event_request_t &request) {
        d.m_alarm = request.alarm;
        fill(d, request);
    });
}

// The dialog that changes or copies a set: the request's alarms and whether to copy them.
template <class Dialog> alarm_event_dialog_fn AlarmEventKindSetEdit()
{
    return AlarmEventKindDialog<Dialog>([](Dialog &d, alarm_event_request_t &request) {
        d.m_alarms = request.alarms;
        d.m_copy = request.copy;
    });
}
