// The dialogs of "var" alarms (a live variable of the server against a threshold):
// CDialogConfigAlarmEventVar (dialog 393) adds or edits one alarm; CDialogConfigAlarmEventVarSet
// (661) adds one alarm per ticked variable with the same condition and outputs;
// CDialogConfigAlarmEventVarSetEdit (843) changes the shared settings of several alarms, or in
// copy mode makes changed copies of them. The condition goes through CAlarmEventVar, the lower
// half (active box, signalling boxes, name, outputs) through CAlarmEventHelper of kind "var".
//
// All three answer IDOK when they changed the configuration copy. The user-interface thread;
// the site's variables table is walked under its lock.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_kinds.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"

class CReportCtrl;
class CSite;
class CSiteConfig;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class CDialogConfigAlarmEventVar;
class CDialogConfigAlarmEventVarSet;
class CDialogConfigAlarmEventVarSetEdit;
} // namespace Ui

// The condition controls the three dialogs share (found by id in the dialog): condition 2039,
// threshold 2040, hysteresis 2042, delay 2023, signalling boxes 2973 and 2974, database box
// 3128, description box 2975 with its edit 2680.
struct alarm_var_controls_t {
    QComboBox *cond = nullptr;
    QLineEdit *value = nullptr;
    QLineEdit *hysteresis = nullptr;
    QLineEdit *delay = nullptr;
    QCheckBox *state_on = nullptr;
    QCheckBox *state_off = nullptr;
    QCheckBox *write_db = nullptr;
    QCheckBox *desc_enable = nullptr;
    QLineEdit *desc = nullptr;

    void Find(vqxw::dialog &dialog);
    // Points the helper at the controls: the delay, the condition, threshold, hysteresis and
    // database box as further controls, the description box and edit as the pair.
    void Wire(CAlarmEventHelper &helper) const;
    // The description edit follows its box (enabled exactly while it is checked and the box
    // itself is).
    void ApplyDescription() const;
};

// Which settings are checked and taken over: all for the single and new-set dialogs; the
// set-edit dialog clears those on which its alarms differ.
struct alarm_var_flags_t {
    int states = 1, delay = 1, outputs = 1, active = 1, name = 1;
    int cond = 1, value = 1, hysteresis = 1, write_db = 1, desc = 1;
};

// The checks of OK in their order, each only under its flag, each refusal an error box (the
// focus then on the control): condition 1202, threshold 1203 (non-empty and wholly a finite
// number once each "," is "."), delay 1204 (non-empty decimal digits, at most 2147483647),
// hysteresis 1205 (non-empty and wholly a finite number, no comma accepted). false on the
// first refusal.
bool AlarmVarCheckCondition(QWidget *parent, const alarm_var_controls_t &c, const alarm_var_flags_t &flags);
// The controls' values into the record, each under its flag: condition text, threshold with
// ".", hysteresis as typed, delay (its leading number), the signalling boxes, the database
// box, the description box and its trimmed text (empty while unchecked).
void AlarmVarTakeControls(const alarm_var_controls_t &c, const alarm_var_flags_t &flags, CAlarmEventVar &record);
// The record into the controls (the condition entry that equals it, none when none does).
void AlarmVarShowRecord(const alarm_var_controls_t &c, const CAlarmEventVar &record);

// Points the helper of a variable alarm's dialog at its shared controls (the outputs placeholder
// outputs, the active box 2065, the buttons 3361-3363 and those of controls) for site and
// configuration; checks the signalling boxes and the active box.
void AlarmVarWire(vqxw::dialog &dialog, CAlarmEventHelper &helper, const alarm_var_controls_t &controls, CSite *site,
                  CSiteConfig *config, QWidget *outputs);
// The group's caption in bold, what it holds in the dialog's weight.
void AlarmVarBoldCaption(QWidget *group);
// An error box of string id; then the focus on control (may be null).
void AlarmVarRefuse(QWidget *parent, unsigned id, QWidget *control);

// One variable of the site's table as the dialogs offer it.
struct alarm_var_choice_t {
    std::string name;    // full name
    std::string display; // GetVarRecordDisplayName
    int kind = 0;
};
// The site's variables while it is connected (its table walked under the lock), else none.
std::vector<alarm_var_choice_t> AlarmVarSiteVariables(CSite *site);

class CDialogConfigAlarmEventVar : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 393;
    static constexpr unsigned IDC_ACTIVE = 2065;
    static constexpr unsigned IDC_NAME = 2679;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_VARIABLE = 2035;

    explicit CDialogConfigAlarmEventVar(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventVar() override;

    // Set before DoModal: the site, the configuration copy, the alarm (null: a new one) and
    // the variable a new alarm starts from (may be empty).
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    cfg_node_t *m_alarm = nullptr;
    QString m_initialVariable;
    // The variables offered in place of the site's table (null: the site's).
    const std::vector<alarm_var_choice_t> *m_choices = nullptr;

    CAlarmEventHelper &Helper() { return m_helper; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillVariables();

    std::unique_ptr<Ui::CDialogConfigAlarmEventVar> form_;
    alarm_var_controls_t controls_;
    CAlarmEventHelper m_helper;
    QString m_filter;
    std::vector<std::string> m_names; // parallel to the entries (item data = index)
};

class CDialogConfigAlarmEventVarSet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 661;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_VARIABLES = 3365;

    explicit CDialogConfigAlarmEventVarSet(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventVarSet() override;

    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    // The variables offered in place of the site's table (null: the site's).
    const std::vector<alarm_var_choice_t> *m_choices = nullptr;

    CReportCtrl *VariablesList() const { return list_; }
    // A click on the tick of a row: toggles it.
    void ToggleVariable(int item);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::vector<int> CheckedItems() const;

    std::unique_ptr<Ui::CDialogConfigAlarmEventVarSet> form_;
    alarm_var_controls_t controls_;
    CAlarmEventHelper m_helper;
    CReportCtrl *list_ = nullptr;
    QString m_filter;
    bool m_clicked = false;
    bool m_written = false; // alarms were added before a refusal
    std::vector<std::string> m_names; // parallel to the rows (item data = index)
};

class CDialogConfigAlarmEventVarSetEdit : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 843;
    static constexpr unsigned IDC_ALARMS = 3365;
    static constexpr unsigned IDC_DIFFERENT = 1876;

    explicit CDialogConfigAlarmEventVarSetEdit(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventVarSetEdit() override;

    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    std::vector<cfg_node_t *> m_alarms; // in the list's order
    bool m_copy = false;

    const alarm_var_flags_t &Flags() const { return flags_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The flags from the "var" sections, each after the first compared with it.
    void CompareAlarms();

    std::unique_ptr<Ui::CDialogConfigAlarmEventVarSetEdit> form_;
    vqxw::image_list images_{16, 16, "alarm-set"};
    bool m_written = false;
    alarm_var_controls_t controls_;
    alarm_var_flags_t flags_;
    CAlarmEventHelper m_helper;
    CReportCtrl *list_ = nullptr;
    const cfg_node_t *first_ = nullptr;
};

// The row of "var" for the table of alarm dialogs (alarm_event_kinds.h).
alarm_event_kind_t AlarmEventVarKind();
