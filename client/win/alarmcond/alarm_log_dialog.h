// CDialogConfigAlarmEventLog (dialog 404, "Alarm dla zmiennej z pamięci rejestracji"): one
// alarm of kind "log", new or existing, on the values a variable's history table receives from
// the logger memory: the variable (a history table of the site, chosen through a filter), the
// condition ("<", "<=", ">", ">="), the threshold, whether the alarm is active, its name and
// its outputs (the shared lower half, CAlarmEventHelper). It has no signalling boxes.
//
// IDOK: the configuration copy holds the alarm. A refused OK (its box shown) leaves the
// configuration as it was when the alarm is new; a new section is never left behind.
//
// The user-interface thread, modal.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_sources.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogConfigAlarmEventLog;
}

class CDialogConfigAlarmEventLog : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 404;

    explicit CDialogConfigAlarmEventLog(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventLog() override;

    // Set before DoModal: the site (may be null), the configuration copy, the alarm (null: a
    // new one), the variable a new alarm starts on, and the variables offered (the site's
    // history tables; AlarmEventHistoryVariables).
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    cfg_node_t *m_alarm = nullptr;
    QString m_initialVar;
    std::vector<alarm_event_var_t> m_variables;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillVariableCombo();

    std::unique_ptr<Ui::CDialogConfigAlarmEventLog> form_;
    CAlarmEventHelper helper_;
    QString filter_;
};
