// The actions on active alarms: which buttons a selection enables, what each action sends
// after its dialog, the deferment's lengths, and the two dialogs' rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include <cstring>
#include <ctime>
#include <vector>

#include "sitedlg/alarm_active_actions.h"
#include "sitedlg/alarm_active_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Builds an alarm as the server would report it; the fields not named here stay zero.
vqx_alarm_active_rec_t aa_entry(uint32_t id, uint8_t state, bool terminable = false, const char *name = "A",
                                int32_t begin = 0)
{
    vqx_alarm_active_rec_t entry{};
    entry.id = id;
    entry.state = state;
    entry.terminable = terminable;
    entry.begin = begin;
    // Copies at most size - 1 bytes into the zeroed record, so the last byte stays 0 and a name
    // that is too long is cut but still terminated.
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    return entry;
}

// A row with a live entry. The id is set both in the row and in the entry, so code that reads
// either finds the same alarm.
active_alarm_row_t aa_row(uint32_t id, uint8_t state, bool terminable = false)
{
    active_alarm_row_t row;
    row.id = id;
    row.entry = aa_entry(id, state, terminable);
    return row;
}

// A row for an alarm that is only configured: it has neither an id nor an entry, so no action may
// pick it.
active_alarm_row_t aa_configured()
{
    active_alarm_row_t row;
    row.configured = true;
    return row;
}

// A row whose id is still known but whose entry is gone. Removing and switching off skip it for
// want of a state, while deferring still works by the id.
active_alarm_row_t aa_vanished(uint32_t id)
{
    active_alarm_row_t row;
    row.id = id;
    return row;
}

// What the actions sent.
struct aa_sent {
    char what;  // 'r' remove, 'd' defer, 's' switch off
    // Empty in a removal means all finished alarms, not none.
    std::vector<uint32_t> ids;
    // Stays 0 for removing and switching off. In a deferment 0 is a real value: it ends the
    // deferment.
    uint32_t seconds = 0;
    QString comment;
};

// Takes the place of the connection to the server: it records each call in order, so a test can
// check both what was sent and that nothing was.
class aa_sender : public CAlarmActionSender {
public:
    bool RemoveAlarms(const std::vector<uint32_t> &ids, const QString &comment) override
    {
        sent.push_back({'r', ids, 0, comment});
        return answer;
    }
    bool DeferAlarm(uint32_t id, uint32_t seconds, const QString &comment) override
    {
        // The single id is stored as a list of one, so all three actions are compared in the same
        // way.
        sent.push_back({'d', {id}, seconds, comment});
        return answer;
    }
    bool SwitchOffAlarms(const std::vector<uint32_t> &ids, const QString &comment) override
    {
        sent.push_back({'s', ids, 0, comment});
        return answer;
    }
    std::vector<aa_sent> sent;
    // What each call returns. The tests leave it true, so a false from an action means that the
    // action stopped before sending.
    bool answer = true;
};

// Builds a moment from local wall-clock parts, so the expected values hold in whatever time zone
// the tests run.
std::time_t aa_local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // tm counts years from 1900 and months from 0: 15 June 2026 becomes year 126, month 5.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether summer time applies; a fixed 0 would put a June time an hour
    // off in zones that have it.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// sendEvent delivers the key before it returns, so the caller can look at the effect on its next
// line. The event carries the text "\r", as a real Enter does.
void aa_press_enter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(widget, &press);
}

} // namespace

// Checks the buttons for a whole selection, not only for one alarm. Each case names its expected
// values in the order of the fields: remove, switch off, defer.
TEST(AlarmActiveActions, ButtonsFollowTheSelectedStates)
{
    struct button_case {
        const char *name;
        std::vector<active_alarm_row_t> selection;
        bool remove, switch_off, defer;
    };
    // One fitting alarm is enough for switching off, so two active alarms with one that allows it
    // give true, but deferring two alarms gives false. The place of a configured row matters for
    // deferring: before the active alarm it leaves the button on, after it the button is off.
    const button_case cases[] = {
        {"nothing selected", {}, false, false, false},
        {"one finished alarm", {aa_row(1, ALARM_ACTIVE_FINISHED)}, true, false, false},
        {"one active alarm without switch-off", {aa_row(1, ALARM_ACTIVE_ON)}, false, false, true},
        {"one active alarm with switch-off", {aa_row(1, ALARM_ACTIVE_ON, true)}, false, true, true},
        {"deferred after its end", {aa_row(1, ALARM_ACTIVE_DEFERRED, true)}, true, true, true},
        {"on and deferred", {aa_row(1, ALARM_ACTIVE_ON_DEFERRED)}, false, false, true},
        {"deferment ended", {aa_row(1, ALARM_ACTIVE_DEFER_ENDED, true)}, true, false, false},
        {"switched off", {aa_row(1, ALARM_ACTIVE_SWITCHED_OFF, true)}, true, false, false},
        {"two active, one with switch-off",
         {aa_row(1, ALARM_ACTIVE_ON), aa_row(2, ALARM_ACTIVE_ON, true)},
         false,
         true,
         false},
        {"only configured alarms", {aa_configured(), aa_configured()}, false, false, false},
        {"an active alarm after a configured one", {aa_configured(), aa_row(1, ALARM_ACTIVE_ON)}, false, false, true},
        {"an active alarm before a configured one", {aa_row(1, ALARM_ACTIVE_ON), aa_configured()}, false, false, false},
        {"a vanished entry", {aa_vanished(4)}, false, false, false},
    };
    for (const button_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two numbers affect remove_finished alone: with 3 and 3 it is off in every case,
        // while the check after the loop passes 4 and 3 and expects it on even with nothing
        // selected.
        const alarm_action_buttons_t b = AlarmActionButtons(c.selection, 3, 3);
        EXPECT_EQ(b.remove, c.remove);
        EXPECT_EQ(b.switch_off, c.switch_off);
        EXPECT_EQ(b.defer, c.defer);
        EXPECT_FALSE(b.remove_finished);
    }
    EXPECT_TRUE(AlarmActionButtons({}, 4, 3).remove_finished);
}

// Covers the calculation without a dialog: DefermentSeconds gives the length to send,
// DefermentUntil the end that the pickers show.
TEST(AlarmActiveActions, DefermentLengthsAndEnds)
{
    const std::time_t now = aa_local(2026, 6, 15, 10, 20, 30);
    const std::time_t midnight = aa_local(2026, 6, 16, 0, 0, 0);
    EXPECT_EQ(NextLocalMidnight(now), midnight);
    // Given midnight itself, the function returns the next one a day later, so a deferment until
    // the end of the day never has length 0.
    EXPECT_EQ(NextLocalMidnight(midnight), aa_local(2026, 6, 17, 0, 0, 0));
    struct length_case {
        int duration;
        std::time_t target;
        uint32_t seconds;
        std::time_t until; // what the pickers show for it
    };
    // A chosen end gives target - now, and 0 if it is not in the future. Without that floor an end
    // one hour ago, -3600, would turn into 4294963696 unsigned seconds. From 10:20:30 to midnight
    // is 49170 seconds. The lengths 8 and -1 are expected to fall back to one hour.
    const length_case cases[] = {
        {DEFER_UNTIL, now + 125, 125, now + 77},
        {DEFER_UNTIL, now, 0, now + 77},
        {DEFER_UNTIL, now - 3600, 0, now + 77},
        {DEFER_10_MIN, 0, 600, now + 600},
        {DEFER_30_MIN, 0, 1800, now + 1800},
        {DEFER_1_HOUR, 0, 3600, now + 3600},
        {DEFER_6_HOURS, 0, 21600, now + 21600},
        {DEFER_12_HOURS, 0, 43200, now + 43200},
        {DEFER_24_HOURS, 0, 86400, now + 86400},
        {DEFER_TODAY, 0, static_cast<uint32_t>(midnight - now), midnight},
        {8, 0, 3600, now + 3600},
        {-1, 0, 3600, now + 3600},
    };
    for (const length_case &c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(DefermentSeconds(c.duration, c.target, now), c.seconds);
        // The third argument is the end already in the pickers. It comes back only for
        // DEFER_UNTIL; 77 differs from the target's 125, so a mix-up of the two would show.
        EXPECT_EQ(DefermentUntil(c.duration, now, now + 77), c.until);
    }
}

// The limit counts UTF-8 bytes, not characters, and must stay below 500: 499 letters x pass and
// 500 do not, while 250 letters ż are already 500 bytes.
TEST(AlarmActiveActions, CommentDialogListsTheAlarmsAndRefusesALongComment)
{
    const QString polish_249 = QString(249, QChar(u'ż')); // 498 bytes
    const QString polish_250 = QString(250, QChar(u'ż')); // 500 bytes
    struct comment_case {
        const char *name;
        QString comment;
        bool accepted;
    };
    const comment_case cases[] = {
        {"empty", QString(), true},
        {"499 characters", QString(499, QChar(u'x')), true},
        {"500 characters", QString(500, QChar(u'x')), false},
        {"Polish letters that fit", polish_249, true},
        {"Polish letters that do not fit", polish_250, false},
    };
    for (const comment_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogAlarmActiveComment dialog;
        // The first alarm begins at 0, which must give the label without a time; the second has a
        // real time after it.
        dialog.SetAlarms({aa_entry(1, ALARM_ACTIVE_FINISHED, false, "Kocioł", 0),
                          aa_entry(2, ALARM_ACTIVE_FINISHED, false, "Pompa", 1'700'000'000)});
        QString list;
        // The user first looks at the list, then fills in the comment and presses OK. A refused
        // comment keeps the dialog open, and the Cancel after it is what ends it.
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                list = d.Control<QPlainTextEdit>(CDialogAlarmActiveComment::IDC_ALARMS)->toPlainText();
            })
            .fill(CDialogAlarmActiveComment::IDC_COMMENT, c.comment)
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes{vqxw::IDOK};
        // IDCANCEL here proves that OK did not close the dialog with a comment that is too long.
        EXPECT_EQ(dialog.DoModal(), c.accepted ? vqxw::IDOK : vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Komentarz musi być krótszy niż 500 znaków"));
            EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OKCANCEL);
        } else {
            EXPECT_EQ(dialog.Comment(), c.comment);
        }
        // The edit returns its lines parted by "\n" alone, although the text was built with
        // "\r\n", so one character is enough to split on.
        const QStringList lines = list.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("Kocioł,  czas rozpoczęcia:"));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Pompa,  czas rozpoczęcia:"))) << lines[1].toStdString();
        // "Pompa" is one letter shorter than "Kocioł", so lines[0].size() - 1 is the length of the
        // second line without a time. The line must be more than 5 characters longer than that: 26
        // - 1 + 5 is 30, so at least 31.
        EXPECT_GT(lines[1].size(), lines[0].size() - 1 + 5);
    }
    // The text between the lines is "\r\n".
    EXPECT_EQ(CDialogAlarmActiveComment::AlarmListText({aa_entry(1, 2, false, "a"), aa_entry(2, 2, false, "b")}),
              QStringLiteral("a,  czas rozpoczęcia:\r\nb,  czas rozpoczęcia:"));
}

TEST(AlarmActiveActions, EnterNeitherEndsADialogNorStartsALine)
{
    CDialogAlarmActiveComment comment;
    CDialogAlarmActiveDeferment deferment;
    // The casts give both dialogs the one type that the braced list needs.
    for (vqxw::dialog *dialog : {static_cast<vqxw::dialog *>(&comment), static_cast<vqxw::dialog *>(&deferment)}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // Starts with the value that fails, so the test cannot pass if the look step never runs.
        bool ended = true;
        QString text;
        vqxw::dialog_script::run user;
        // Both dialogs have their comment edit under the number 2014, so one script serves for
        // both.
        user.fill(2014, QStringLiteral("ab"))
            .look([&](vqxw::dialog &d) {
                auto *edit = d.Control<QPlainTextEdit>(2014);
                // The cursor goes to the end so that a line break, if one got in, would follow
                // "ab" and show in the text.
                edit->moveCursor(QTextCursor::End);
                // Enter goes to the edit first and then to the dialog itself, since either could
                // act on it: the edit by starting a line, the dialog by pressing a default button.
                aa_press_enter(edit);
                aa_press_enter(&d);
                // Has to be read here, while the dialog is still open; after the Cancel below it
                // has ended in any case.
                ended = d.Ended();
                text = edit->toPlainText();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog->DoModal(), vqxw::IDCANCEL);
        EXPECT_FALSE(ended);
        EXPECT_EQ(text, QStringLiteral("ab"));
    }
}

TEST(AlarmActiveActions, RemoveAndSwitchOffSendTheFittingAlarmsAfterTheComment)
{
    // Mixes rows that fit with rows that do not. Removing takes the finished 7 and the deferred 5;
    // switching off takes 3 and 5, while 6 is active but does not allow it. The rows without an
    // entry fit neither.
    const std::vector<active_alarm_row_t> selection = {
        aa_row(7, ALARM_ACTIVE_FINISHED),     aa_configured(),
        aa_row(3, ALARM_ACTIVE_ON, true),     aa_vanished(9),
        aa_row(5, ALARM_ACTIVE_DEFERRED, true), aa_row(6, ALARM_ACTIVE_ON),
    };
    struct action_case {
        const char *name;
        // Both actions have the same signature, so one loop can check them through a pointer.
        bool (*action)(QWidget *, CAlarmActionSender *, std::span<const active_alarm_row_t>);
        char what;
        std::vector<uint32_t> ids;
    };
    // The ids are expected in the order of the selection, not sorted: 7 comes before 5.
    const action_case cases[] = {
        {"remove", AlarmActionRemove, 'r', {7, 5}},
        {"switch off", AlarmActionSwitchOff, 's', {3, 5}},
    };
    for (const action_case &c : cases) {
        SCOPED_TRACE(c.name);
        aa_sender sender;
        {
            // Two runs for two dialogs: the first call gets a comment and OK, the second gets
            // Cancel.
            vqxw::dialog_script script{vqxw::dialog_script::run().fill(CDialogAlarmActiveComment::IDC_COMMENT,
                                                                       QStringLiteral("serwis"))
                                           .press(vqxw::IDOK),
                                       vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
            EXPECT_TRUE(c.action(nullptr, &sender, selection));
            // Cancelled: nothing is sent.
            EXPECT_FALSE(c.action(nullptr, &sender, selection));
            ASSERT_EQ(script.dialogs().size(), 2u);
            EXPECT_EQ(script.dialogs()[0].template_id, CDialogAlarmActiveComment::IDD);
        }
        // Only one record after two calls: the cancelled one left nothing behind.
        ASSERT_EQ(sender.sent.size(), 1u);
        EXPECT_EQ(sender.sent[0].what, c.what);
        EXPECT_EQ(sender.sent[0].ids, c.ids);
        EXPECT_EQ(sender.sent[0].comment, QStringLiteral("serwis"));
        // A selection with nothing that fits opens no dialog.
        vqxw::dialog_script none;
        EXPECT_FALSE(c.action(nullptr, &sender, std::vector<active_alarm_row_t>{aa_configured(), aa_vanished(7)}));
        EXPECT_TRUE(none.dialogs().empty());
    }
}

// This action has two steps, a question and then the comment dialog. Answering No must stop it
// before the dialog opens.
TEST(AlarmActiveActions, RemoveFinishedAsksThenRemovesAllWithNoIds)
{
    aa_sender sender;
    {
        vqxw::message_box_script boxes{vqxw::IDNO};
        // An empty script: it has no answers to give and is there to show that no dialog was
        // opened.
        vqxw::dialog_script script;
        EXPECT_FALSE(AlarmActionRemoveFinished(nullptr, &sender));
        EXPECT_TRUE(script.dialogs().empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Skwitować wszystkie nieaktywne alarmy?"));
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
    }
    EXPECT_TRUE(sender.sent.empty());
    QString list;
    vqxw::message_box_script boxes{vqxw::IDYES};
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       list = d.Control<QPlainTextEdit>(CDialogAlarmActiveComment::IDC_ALARMS)
                                                  ->toPlainText();
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(AlarmActionRemoveFinished(nullptr, &sender));
    // There is no selection to list, so the dialog shows one general line instead of names.
    EXPECT_EQ(list, QStringLiteral("Wszystkie alarmy"));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].what, 'r');
    // The ids are left empty for the receiver to take as all finished alarms; the action does not
    // collect them itself.
    EXPECT_TRUE(sender.sent[0].ids.empty());
    EXPECT_TRUE(sender.sent[0].comment.isEmpty());
}

// Follows a deferment from the selected row through the dialog to the sender, including how the
// switch stands when the dialog opens.
TEST(AlarmActiveActions, DeferSendsTheChosenLength)
{
    struct defer_case {
        const char *name;
        active_alarm_row_t row;
        bool shown_checked; // the dialog's switch as it opens
        bool check;         // the switch as OK is pressed
        int duration;
        uint32_t seconds;
    };
    // The switch starts on only for ALARM_ACTIVE_DEFERRED, not for ALARM_ACTIVE_ON_DEFERRED. When
    // it is off at OK, the length sent is 0 even though 24 hours are chosen.
    const defer_case cases[] = {
        {"24 hours", aa_row(4, ALARM_ACTIVE_ON), false, true, DEFER_24_HOURS, 86400},
        {"deferred alarm, switched off", aa_row(4, ALARM_ACTIVE_DEFERRED), true, false, DEFER_24_HOURS, 0},
        {"on and deferred starts off", aa_row(4, ALARM_ACTIVE_ON_DEFERRED), false, true, DEFER_30_MIN, 1800},
        {"vanished entry", aa_vanished(4), false, true, DEFER_10_MIN, 600},
    };
    for (const defer_case &c : cases) {
        SCOPED_TRACE(c.name);
        aa_sender sender;
        // Starts as the opposite of what is expected, so the check fails if the dialog never
        // opens.
        bool shown = !c.shown_checked;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           shown = d.Control<QCheckBox>(CDialogAlarmActiveDeferment::IDC_ENABLED)
                                                       ->isChecked();
                                       })
                                       .check(CDialogAlarmActiveDeferment::IDC_ENABLED, c.check)
                                       .look([&](vqxw::dialog &d) {
                                           // The DEFER_ value is used directly as the row of the
                                           // combo box, so the box's rows must keep the order of
                                           // those values.
                                           d.Control<QComboBox>(CDialogAlarmActiveDeferment::IDC_DURATION)
                                               ->setCurrentIndex(c.duration);
                                       })
                                       .fill(CDialogAlarmActiveDeferment::IDC_COMMENT, QStringLiteral("później"))
                                       .press(vqxw::IDOK)};
        const std::vector<active_alarm_row_t> selection = {c.row};
        EXPECT_TRUE(AlarmActionDefer(nullptr, &sender, selection));
        EXPECT_EQ(shown, c.shown_checked);
        ASSERT_EQ(sender.sent.size(), 1u);
        EXPECT_EQ(sender.sent[0].what, 'd');
        EXPECT_EQ(sender.sent[0].ids, std::vector<uint32_t>{4});
        EXPECT_EQ(sender.sent[0].seconds, c.seconds);
        EXPECT_EQ(sender.sent[0].comment, QStringLiteral("później"));
    }
    // A configured alarm's row opens nothing.
    aa_sender sender;
    vqxw::dialog_script none;
    EXPECT_FALSE(AlarmActionDefer(nullptr, &sender, std::vector<active_alarm_row_t>{aa_configured()}));
    EXPECT_TRUE(none.dialogs().empty());
}

// Runs the dialog on a clock the test controls, first with a fixed length, where the pickers only
// show the end, and then with an end chosen in them.
TEST(AlarmActiveActions, DefermentDialogPickersFollowTheClockAndGiveTheTimeToTheEnd)
{
    // Not const: the dialog reads it through the lambda below, and the script moves it to play the
    // passing of time.
    std::time_t now = aa_local(2026, 6, 15, 10, 20, 30);
    struct until_case {
        const char *name;
        QDate date;
        QTime time;
        uint32_t seconds;
    };
    // Measured from 10:20:30: 12:20:30 is two hours or 7200 seconds, and 10:20:31 the next day is
    // one second more than a day, 86401. Ends in the past give 0.
    const until_case cases[] = {
        {"later today", QDate(2026, 6, 15), QTime(12, 20, 30), 7200},
        {"tomorrow", QDate(2026, 6, 16), QTime(10, 20, 31), 86401},
        {"in the past", QDate(2026, 6, 14), QTime(10, 0, 0), 0},
        {"the earliest date", QDate(1900, 1, 1), QTime(0, 0, 0), 0},
    };
    for (const until_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogAlarmActiveDeferment dialog;
        dialog.SetChecked(true);
        // Captured by reference, so each later change of now is what the dialog sees at its next
        // reading.
        dialog.SetClock([&] { return now; });
        bool pickers_on_first = true;
        bool pickers_on_until = false;
        QDateTime followed;
        QDate earliest;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                auto *date = d.Control<QDateEdit>(CDialogAlarmActiveDeferment::IDC_UNTIL_DATE);
                auto *time = d.Control<QTimeEdit>(CDialogAlarmActiveDeferment::IDC_UNTIL_TIME);
                // Read before the length is changed: with a fixed length neither picker may be
                // open to the user.
                pickers_on_first = date->isEnabled() || time->isEnabled();
                // "10 minut": the end follows the clock's tick.
                now += 5;
                // Calls the tick directly instead of waiting for a real timer, so the test does
                // not depend on the machine's speed.
                dialog.OnTimer();
                followed = QDateTime(date->date(), time->time());
                // Has to come before the date and time are set: under a fixed length the pickers
                // follow the clock and are not the user's choice.
                d.Control<QComboBox>(CDialogAlarmActiveDeferment::IDC_DURATION)->setCurrentIndex(DEFER_UNTIL);
                pickers_on_until = date->isEnabled() && time->isEnabled();
                date->setDate(c.date);
                // Read back from the picker rather than taken from the case, because the picker
                // may hold a later day than the 1900 it was given.
                earliest = date->date();
                time->setTime(c.time);
                // Puts the clock back before OK, so the seconds count from 10:20:30 again and the
                // next case starts from the same moment.
                now -= 5;
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_FALSE(pickers_on_first);
        EXPECT_TRUE(pickers_on_until);
        // now has been put back by this point, so the 5 seconds of the tick are added again to the
        // 600 of ten minutes.
        EXPECT_EQ(followed.toSecsSinceEpoch(), now + 5 + 600);
        // The earliest day must not begin before second 0 of the epoch. Local time matters here:
        // at UTC+1 midnight of 1 January 1970 is -3600, so the first day that passes there is 2
        // January.
        EXPECT_GE(QDateTime(earliest, QTime(0, 0)).toSecsSinceEpoch(), 0);
        EXPECT_TRUE(dialog.Enabled());
        EXPECT_EQ(dialog.Seconds(), c.seconds);
    }
}
