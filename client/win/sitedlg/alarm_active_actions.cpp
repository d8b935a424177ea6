/*
 * Decides which actions a selection of active alarms allows, and runs them. The state tests feed
 * both the button flags and the filter in AlarmActionList, so removal and switch-off send just the
 * rows that would have enabled their button. An action first gets the operator's answer from a
 * modal dialog, then makes one call on the sender; a false result covers a cancelled dialog,
 * nothing to send and a failed operation alike. The deferment functions at the end take the clock
 * as an argument and keep no state, so the dialog can recompute them at every tick.
 */
#include "sitedlg/alarm_active_actions.h"

#include "sitedlg/alarm_active_dialogs.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// The states in which the alarm's condition no longer holds it on. ON and ON_DEFERRED fall to the
// default, as does a state value outside the enum, so an unknown state is refused.
bool IsRemovable(const vqx_alarm_active_rec_t &entry)
{
    switch (entry.state) {
    case ALARM_ACTIVE_FINISHED:
    case ALARM_ACTIVE_DEFERRED:
    case ALARM_ACTIVE_DEFER_ENDED:
    case ALARM_ACTIVE_SWITCHED_OFF:
        return true;
    default:
        return false;
    }
}

// An alarm that is deferred already passes too, so its deferment can be set anew. State 3 is both
// removable and deferrable; state 5 is deferrable but not removable.
bool IsDeferrable(const vqx_alarm_active_rec_t &entry)
{
    return entry.state == ALARM_ACTIVE_ON || entry.state == ALARM_ACTIVE_DEFERRED ||
           entry.state == ALARM_ACTIVE_ON_DEFERRED;
}

bool IsSwitchable(const vqx_alarm_active_rec_t &entry)
{
    return IsDeferrable(entry) && entry.terminable;
}

alarm_action_buttons_t AlarmActionButtons(std::span<const active_alarm_row_t> selection, size_t filtered,
                                          size_t active)
{
    alarm_action_buttons_t buttons;
    // The active count covers states 1 and 5, so a larger listed count means at least one entry in
    // another state: with 5 listed and 3 active, two can be removed.
    buttons.remove_finished = filtered > active;
    bool deferrable = false;
    bool followed = false;
    for (size_t i = 0; i < selection.size(); ++i) {
        const active_alarm_row_t &row = selection[i];
        if (row.configured)
            continue;
        // Only one alarm is deferred at a time: an active alarm's row with another selected
        // row after it keeps "Odraczaj" off.
        if (i + 1 < selection.size())
            followed = true;
        if (!row.entry)
            continue;
        // One fitting row is enough to enable a button; AlarmActionList later leaves out the rows
        // that do not fit.
        buttons.remove = buttons.remove || IsRemovable(*row.entry);
        buttons.switch_off = buttons.switch_off || IsSwitchable(*row.entry);
        deferrable = deferrable || IsDeferrable(*row.entry);
    }
    buttons.defer = deferrable && !followed;
    return buttons;
}

bool AlarmCommentFits(const QString &comment)
{
    // The request's field holds bytes: a comment of Polish letters is longer there than on
    // the screen, and one cut at the field's end would lose its last letters or split one.
    return comment.toUtf8().size() < ALARM_COMMENT_LIMIT;
}

namespace {

using alarm_test_t = bool (*)(const vqx_alarm_active_rec_t &);
using alarm_send_t = bool (CAlarmActionSender::*)(const std::vector<uint32_t> &, const QString &);

bool AlarmActionList(QWidget *parent, CAlarmActionSender *sender, std::span<const active_alarm_row_t> selection,
                     alarm_test_t test, alarm_send_t send)
{
    if (selection.empty() || sender == nullptr)
        return false;
    std::vector<uint32_t> ids;
    std::vector<vqx_alarm_active_rec_t> entries;
    for (const active_alarm_row_t &row : selection) {
        // The same test as for the buttons, applied row by row. ids and entries grow together, so
        // the dialog lists exactly the alarms whose ids are sent, in the same order.
        if (row.configured || !row.entry || !test(*row.entry))
            continue;
        ids.push_back(row.id);
        entries.push_back(*row.entry);
    }
    // This check must stay: an empty list means every finished alarm to RemoveAlarms, so a
    // selection with no fitting row would otherwise remove far more than was selected.
    if (ids.empty())
        return false;
    CDialogAlarmActiveComment dialog(parent);
    dialog.SetAlarms(std::move(entries));
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    return (sender->*send)(ids, dialog.Comment());
}

} // namespace

bool AlarmActionRemove(QWidget *parent, CAlarmActionSender *sender, std::span<const active_alarm_row_t> selection)
{
    return AlarmActionList(parent, sender, selection, IsRemovable, &CAlarmActionSender::RemoveAlarms);
}

bool AlarmActionSwitchOff(QWidget *parent, CAlarmActionSender *sender,
                          std::span<const active_alarm_row_t> selection)
{
    return AlarmActionList(parent, sender, selection, IsSwitchable, &CAlarmActionSender::SwitchOffAlarms);
}

bool AlarmActionRemoveFinished(QWidget *parent, CAlarmActionSender *sender)
{
    if (vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_ALARM_ACTIVE_REMOVE_FINISHED), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES ||
        sender == nullptr)
        return false;
    CDialogAlarmActiveComment dialog(parent);
    dialog.SetAllAlarms(true);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    // The empty list of ids is deliberate here: it asks for the removal of every finished alarm,
    // not just of those the view lists.
    return sender->RemoveAlarms({}, dialog.Comment());
}

bool AlarmActionDefer(QWidget *parent, CAlarmActionSender *sender, std::span<const active_alarm_row_t> selection)
{
    if (selection.empty() || selection.front().configured)
        return false;
    const active_alarm_row_t &row = selection.front();
    CDialogAlarmActiveDeferment dialog(parent);
    dialog.SetChecked(row.entry && row.entry->state == ALARM_ACTIVE_DEFERRED);
    if (dialog.DoModal() != vqxw::IDOK || sender == nullptr)
        return false;
    // With the deferment switched off in the dialog, Seconds() is 0 and the request is still sent
    // with that 0.
    return sender->DeferAlarm(row.id, dialog.Seconds(), dialog.Comment());
}

std::time_t NextLocalMidnight(std::time_t now)
{
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return now + 86400;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // May give a day past the month's end, which mktime carries over: 31 January becomes day 32,
    // then 1 February at 0:00.
    local.tm_mday += 1;
    // Leaves daylight saving for mktime to work out, as it can differ between now and midnight. On
    // a day when the clocks change, the result is therefore right where adding up a 24-hour day
    // would not be.
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    return midnight == static_cast<std::time_t>(-1) ? now + 86400 : midnight;
}

// Keep the lengths here equal to those in DefermentSeconds: this one gives the end shown, the
// other the seconds sent. A value outside the enum, such as a combo's -1 for no choice, counts as
// one hour in both.
std::time_t DefermentUntil(int duration, std::time_t now, std::time_t shown)
{
    switch (duration) {
    case DEFER_UNTIL:
        return shown;
    case DEFER_10_MIN:
        return now + 600;
    case DEFER_30_MIN:
        return now + 1800;
    case DEFER_1_HOUR:
        return now + 3600;
    case DEFER_6_HOURS:
        return now + 21600;
    case DEFER_12_HOURS:
        return now + 43200;
    case DEFER_24_HOURS:
        return now + 86400;
    case DEFER_TODAY:
        return NextLocalMidnight(now);
    default:
        return now + 3600;
    }
}

uint32_t DefermentSeconds(int duration, std::time_t target, std::time_t now)
{
    switch (duration) {
    case DEFER_UNTIL:
        // The comparison comes first so that a past target gives 0 and not a huge unsigned number;
        // a very distant one is capped at the largest uint32_t. With now 1000, a target of 1600
        // gives 600 and one of 900 gives 0.
        return target > now ? static_cast<uint32_t>(std::min<std::time_t>(target - now, UINT32_MAX)) : 0;
    case DEFER_10_MIN:
        return 600;
    case DEFER_30_MIN:
        return 1800;
    case DEFER_6_HOURS:
        return 21600;
    case DEFER_12_HOURS:
        return 43200;
    case DEFER_24_HOURS:
        return 86400;
    case DEFER_TODAY: {
        // Worked out from now and not from target, so the time between the last tick and the OK
        // does not count.
        const std::time_t midnight = NextLocalMidnight(now);
        return midnight > now ? static_cast<uint32_t>(midnight - now) : 0;
    }
    // DEFER_1_HOUR has no case of its own and lands here.
    default:
        return 3600;
    }
}
