// The dialogs of "db" alarms, which fire when a variable's history table has had no new record
// for longer than a number of hours (1 to 24):
// - CDialogConfigAlarmEventDB (645): one alarm, new or existing: the variable (chosen through a
//   filter among the site's history tables), the interval, signalling, active, name, outputs;
// - CDialogConfigAlarmEventDBSet (646): one new alarm per checked variable, all with the same
//   interval, signalling, active state and outputs, each with its generated name;
// - CDialogConfigAlarmEventDBSetEdit (844): the settings the given alarms share changed on all
//   of them, or (copy) on new copies that get generated names. A setting in which the alarms
//   differ stays disabled and each alarm keeps its own.
// The lower half of each is the shared CAlarmEventHelper of kind "db".
//
// IDOK: the configuration copy changed. A refused OK of the single dialog leaves no new
// section; the set dialogs keep the alarms written before a stop (and say so by the box).
//
// The user-interface thread, modal.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarm_set_common.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"

namespace Ui {
class CDialogConfigAlarmEventDB;
class CDialogConfigAlarmEventDBSet;
class CDialogConfigAlarmEventDBSetEdit;
} // namespace Ui
class CReportCtrl;

class CDialogConfigAlarmEventDB : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 645;

    explicit CDialogConfigAlarmEventDB(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventDB() override;

    // Set before DoModal: the site (may be null), the configuration copy, the alarm (null: a
    // new one), the variable a new alarm starts on, the variables offered.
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

    std::unique_ptr<Ui::CDialogConfigAlarmEventDB> form_;
    CAlarmEventHelper helper_;
    QString filter_;
};

class CDialogConfigAlarmEventDBSet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 646;
    static constexpr unsigned IDC_VARIABLES = 3365;

    explicit CDialogConfigAlarmEventDBSet(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventDBSet() override;

    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    std::vector<alarm_event_var_t> m_variables;

    // The check box of the variable's row turned over (a click on it); false without a row.
    bool ToggleVariable(const QString &name);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void ToggleRow(int item);

    std::unique_ptr<Ui::CDialogConfigAlarmEventDBSet> form_;
    CAlarmEventHelper helper_;
    CReportCtrl *list_ = nullptr;
    std::vector<int> checked_; // per offered variable
    bool clicked_ = false;
    QString filter_;
};

class CDialogConfigAlarmEventDBSetEdit : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 844;
    static constexpr unsigned IDC_ALARMS = 3365;

    explicit CDialogConfigAlarmEventDBSetEdit(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventDBSetEdit() override;

    // The alarms (sections of the configuration copy, in the list's order) and whether the
    // changes go to copies of them.
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    std::vector<cfg_node_t *> m_alarms;
    bool m_copy = false;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillAlarmList();
    bool ApplyToAlarms();

    std::unique_ptr<Ui::CDialogConfigAlarmEventDBSetEdit> form_;
    CAlarmEventHelper helper_;
    CReportCtrl *list_ = nullptr;
    vqxw::image_list images_{16, 16, "alarm-set"};
    // Whether the alarms agree in each setting (the helper's enable flags).
    alarm_set_agree_t agree_;
    int interval_ = 1;
};
