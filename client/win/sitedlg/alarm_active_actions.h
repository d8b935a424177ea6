// The actions on the active alarms a view has selected: which of "Usuń", "Usuń zakończone",
// "Wyłącz" and "Odraczaj" are enabled, and the four actions themselves, each asking the
// operator in its dialog (alarm_active_dialogs.h) and sending the request through a sender.
//
// The caller copies the selected rows' entries from the site's active-alarm table under the
// table's lock (site/site_alarm_actions.h does it for a CSite) and releases the lock before it
// calls an action: the actions run dialogs and site operations, which must not hold it.
// The deferment's end and length: pure functions of the clock, in local time by the C library.
//
// User-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <vector>

#include "records/alarm_records.h"

class QWidget;

// The states of an active alarm (the engine's), as the actions look at them.
enum : uint8_t {
    ALARM_ACTIVE_ON = 1,
    ALARM_ACTIVE_FINISHED = 2,
    ALARM_ACTIVE_DEFERRED = 3,       // postponed, its condition ended
    ALARM_ACTIVE_DEFER_ENDED = 4,    // the postponement ran out after it ended
    ALARM_ACTIVE_ON_DEFERRED = 5,    // on and postponed
    ALARM_ACTIVE_SWITCHED_OFF = 6,
};

// One selected row of the active alarms view, in selection order: a configured alarm's row, or
// an active alarm's row with its id and its entry as the table held it (none: it vanished).
struct active_alarm_row_t {
    bool configured = false;
    uint32_t id = 0;
    std::optional<vqx_alarm_active_rec_t> entry;
};

// The site's three operations on active alarms; each shows its own error box and returns
// false on failure. An empty list of ids in a removal means every finished alarm.
class CAlarmActionSender {
public:
    virtual ~CAlarmActionSender() = default;
    virtual bool RemoveAlarms(const std::vector<uint32_t> &ids, const QString &comment) = 0;
    virtual bool DeferAlarm(uint32_t id, uint32_t seconds, const QString &comment) = 0;
    virtual bool SwitchOffAlarms(const std::vector<uint32_t> &ids, const QString &comment) = 0;
};

bool IsRemovable(const vqx_alarm_active_rec_t &entry);
bool IsSwitchable(const vqx_alarm_active_rec_t &entry);
bool IsDeferrable(const vqx_alarm_active_rec_t &entry);

struct alarm_action_buttons_t {
    bool remove_finished = false;
    bool remove = false;
    bool switch_off = false;
    bool defer = false;
};

// The buttons for a selection; filtered and active: the view's counts of listed entries and of
// listed entries in state 1 or 5.
alarm_action_buttons_t AlarmActionButtons(std::span<const active_alarm_row_t> selection, size_t filtered,
                                          size_t active);

// The comment field of a request holds less than this many bytes of UTF-8.
constexpr int ALARM_COMMENT_LIMIT = VQX_ALARM_REC_COMMENT_SIZE;
// Whether a comment fits the request's field; an operator's comment that does not is refused
// with the box of "Komentarz musi być krótszy niż 500 znaków".
bool AlarmCommentFits(const QString &comment);

// "Usuń" and "Wyłącz": the selected removable (switchable) alarms, after the comment dialog.
// False when nothing was sent or the operation failed.
bool AlarmActionRemove(QWidget *parent, CAlarmActionSender *sender, std::span<const active_alarm_row_t> selection);
bool AlarmActionSwitchOff(QWidget *parent, CAlarmActionSender *sender,
                          std::span<const active_alarm_row_t> selection);
// "Usuń zakończone": asks, then the comment dialog for all alarms, then a removal with no ids.
bool AlarmActionRemoveFinished(QWidget *parent, CAlarmActionSender *sender);
// "Odraczaj": the first selected row, after the deferment dialog.
bool AlarmActionDefer(QWidget *parent, CAlarmActionSender *sender, std::span<const active_alarm_row_t> selection);

// The deferment's lengths of the duration combo: 0 "do ...", 1 "10 minut", 2 "30 minut",
// 3 "1 godzina", 4 "6 godzin", 5 "12 godzin", 6 "24 godziny", 7 "dziś".
enum : int {
    DEFER_UNTIL = 0,
    DEFER_10_MIN,
    DEFER_30_MIN,
    DEFER_1_HOUR,
    DEFER_6_HOURS,
    DEFER_12_HOURS,
    DEFER_24_HOURS,
    DEFER_TODAY,
};
// The next local midnight after now.
std::time_t NextLocalMidnight(std::time_t now);
// The end of the deferment the pickers show for a duration; "do ..." keeps shown.
std::time_t DefermentUntil(int duration, std::time_t now, std::time_t shown);
// The seconds sent for a duration: "do ..." the time to target, 0 when it is not later.
uint32_t DefermentSeconds(int duration, std::time_t target, std::time_t now);
