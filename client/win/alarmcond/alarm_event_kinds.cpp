/*
 * Keeps a table with one row of dialog functions per alarm kind and routes the shared dialog slots
 * through it. Registering a row fills the slots; a call through a slot looks up the row by the
 * request's kind and runs the function the slot stands for.
 */
#include "alarmcond/alarm_event_kinds.h"

#include <cstring>
#include <string>

#include "ui/dialog.h"

namespace {

std::vector<alarm_event_kind_t> &alarmkinds_rows()
{
    // Built on first use, so a registration that runs during static initialisation finds it ready.
    static std::vector<alarm_event_kind_t> rows;
    return rows;
}

// The dialog of the request's kind chosen by which.
int alarmkinds_run(alarm_event_dialog_fn alarm_event_kind_t::*which, QWidget *parent,
                   alarm_event_request_t &request)
{
    const alarm_event_kind_t *row = AlarmEventFindKind(request.kind);
    // An unknown kind or a missing function changes nothing, hence the answer of a cancelled
    // dialog.
    if (row == nullptr || !(row->*which))
        return vqxw::IDCANCEL;
    return (row->*which)(parent, request);
}

} // namespace

const alarm_event_kind_t *AlarmEventFindKind(const char *kind)
{
    if (kind == nullptr)
        return nullptr;
    for (const alarm_event_kind_t &row : alarmkinds_rows())
        if (row.kind != nullptr && std::strcmp(row.kind, kind) == 0)
            return &row;
    return nullptr;
}

void AlarmEventRegisterKind(alarm_event_kind_t row)
{
    std::vector<alarm_event_kind_t> &rows = alarmkinds_rows();
    bool replaced = false;
    for (alarm_event_kind_t &r : rows)
        if (r.kind != nullptr && row.kind != nullptr && std::strcmp(r.kind, row.kind) == 0) {
            // The whole row is replaced: functions missing from the new one are not kept from the
            // old.
            r = row;
            replaced = true;
        }
    if (!replaced)
        rows.push_back(row);
    bool sets = false, set_edits = false;
    for (const alarm_event_kind_t &r : rows) {
        sets = sets || static_cast<bool>(r.set);
        set_edits = set_edits || static_cast<bool>(r.set_edit);
    }
    alarm_event_dialog.set([](QWidget *parent, alarm_event_request_t &request) {
        return alarmkinds_run(&alarm_event_kind_t::single, parent, request);
    });
    // Set only when some kind has such a dialog, because a filled slot enables its buttons.
    if (sets)
        alarm_event_set_dialog.set([](QWidget *parent, alarm_event_request_t &request) {
            return alarmkinds_run(&alarm_event_kind_t::set, parent, request);
        });
    if (set_edits)
        alarm_event_set_edit_dialog.set([](QWidget *parent, alarm_event_request_t &request) {
            return alarmkinds_run(&alarm_event_kind_t::set_edit, parent, request);
        });
}
