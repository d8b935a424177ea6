// The two dialogs of the actions on active alarms (alarm_active_actions.h):
// - CDialogAlarmActiveComment ("Komentarz", form alarm_active_comment.ui): the chosen alarms
//   (read-only, 2015) and the operator's comment (2014) for a removal or a switch-off;
// - CDialogAlarmActiveDeferment ("Odraczanie", form alarm_active_deferment.ui): the
//   deferment's switch (2697), its length (combo 2432) or its end (date 2696, time 2024, for
//   "do ..."), and the comment (2014). While the deferment is on, the end the pickers show
//   follows the clock every second.
// The Enter key does nothing anywhere in either dialog: it neither ends it nor starts a line.
// A comment that does not fit the request's field is refused with a box and the dialog stays
// open.
#pragma once

#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "records/alarm_records.h"
#include "ui/dialog.h"

class QTimer;

namespace Ui {
class CDialogAlarmActiveComment;
class CDialogAlarmActiveDeferment;
}

class CDialogAlarmActiveComment : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4616;
    static constexpr unsigned IDC_ALARMS = 2015;
    static constexpr unsigned IDC_COMMENT = 2014;

    explicit CDialogAlarmActiveComment(QWidget *parent = nullptr);
    ~CDialogAlarmActiveComment() override;

    // The chosen alarms' entries, in the request's order; or every finished alarm.
    void SetAlarms(std::vector<vqx_alarm_active_rec_t> alarms) { m_alarms = std::move(alarms); }
    void SetAllAlarms(bool all) { m_all = all; }
    // The answer after IDOK.
    const QString &Comment() const { return m_comment; }

    // The text of the alarm list: one line per alarm, separated by "\r\n".
    static QString AlarmListText(const std::vector<vqx_alarm_active_rec_t> &alarms);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogAlarmActiveComment> form_;
    std::vector<vqx_alarm_active_rec_t> m_alarms;
    bool m_all = false;
    QString m_comment;
};

class CDialogAlarmActiveDeferment : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 631;
    static constexpr unsigned IDC_COMMENT = 2014;
    static constexpr unsigned IDC_UNTIL_DATE = 2696;
    static constexpr unsigned IDC_UNTIL_TIME = 2024;
    static constexpr unsigned IDC_DURATION = 2432;
    static constexpr unsigned IDC_ENABLED = 2697;
    // The earliest end the pickers give: a day after the start of 1970.
    static constexpr std::time_t kEarliest = 86400;

    explicit CDialogAlarmActiveDeferment(QWidget *parent = nullptr);
    ~CDialogAlarmActiveDeferment() override;

    // Whether the deferment starts switched on.
    void SetChecked(bool checked) { m_checked = checked; }
    // The clock the dialog reads (tests); the system's by default.
    void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    // The answer after IDOK: the deferment in seconds (0 when it was switched off), whether
    // it was on, the comment.
    uint32_t Seconds() const { return m_seconds; }
    bool Enabled() const { return m_enabled; }
    const QString &Comment() const { return m_comment; }

    // The clock's tick: the shown end follows the clock while the deferment is on.
    void OnTimer();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void OnEnableChanged(bool checked);
    void UpdateUntil();
    std::time_t Now() const { return clock_ ? clock_() : std::time(nullptr); }
    std::time_t PickersTime() const;
    void SetPickers(std::time_t until);

    std::unique_ptr<Ui::CDialogAlarmActiveDeferment> form_;
    QTimer *timer_ = nullptr;
    std::function<std::time_t()> clock_;
    uint32_t m_seconds = 600;
    bool m_enabled = false;
    QString m_comment;
    int m_duration = 1;
    bool m_checked = false;
};
