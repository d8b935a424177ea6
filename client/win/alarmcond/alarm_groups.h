// The alarm groups: the Groups page of the alarm sheet (CDialogConfigAlarmsGroup, dialog 4606)
// and the group dialog (CDialogConfigAlarmGroupAdd, dialog 4602) that creates and edits one
// group with its member alarms.
//
// A group is a child of "alarm/group" named by a decimal number, with "id" (the smallest
// positive id no group has, given when it is made), "name", "active" (1 or 0) and, while a
// variable switches it on, "var_name". An alarm's membership is a child of its "group"
// subsection holding "group_id". The dialog's OK rewrites the group's memberships whole: the
// group's id is removed from every alarm, then given to every alarm whose member flag is set
// (listed or hidden by the filter). Alarms of the kinds "general" and "periodical_report" are
// never offered.
//
// A refused OK of a new group leaves no section: the section the dialog made for it is deleted
// before the dialog returns.
//
// The user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "alarmcond/alarm_list_page.h"
#include "common/cfg.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"

namespace Ui {
class CDialogConfigAlarmGroupAdd;
}
class CSite;
class CSiteConfig;

class CDialogConfigAlarmsGroup : public CDialogConfigAlarmsList {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4606;

    explicit CDialogConfigAlarmsGroup(QWidget *parent = nullptr);

    void DefineColumns() override;
    void FillList() override;
    bool AddAlarm() override;
    bool EditAlarm() override;
    bool DeleteAlarms() override;

protected:
    bool CanAdd() const override { return true; }
    bool CanEdit() const override { return true; }

private:
    // Runs the group dialog on `group` (a new group when null); true when the user confirmed it.
    bool RunGroupDialog(cfg_node_t *group);
};

class CDialogConfigAlarmGroupAdd : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4602;
    static constexpr unsigned IDC_NAME = 1861;
    static constexpr unsigned IDC_ACTIVE = 2777;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_SELECT_ALL = 3479;
    static constexpr unsigned IDC_CLEAR_ALL = 3480;
    static constexpr unsigned IDC_MEMBERS = 3365;
    static constexpr unsigned IDC_BY_VARIABLE = 3815;
    static constexpr unsigned IDC_VARIABLE = 2692;
    static constexpr unsigned IDC_VARIABLE_FILTER = 3816;

    explicit CDialogConfigAlarmGroupAdd(QWidget *parent = nullptr);
    ~CDialogConfigAlarmGroupAdd() override;

    // Set before the run: the group's section (null for a new group), the site, the copy.
    cfg_node_t *m_group = nullptr;
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;

    CReportCtrl *Members() const { return members_; }
    // The member flag of every alarm section, shown or not.
    std::map<const cfg_node_t *, int> m_members;
    // The member row's check (a click on its "Aktywne" cell) and the two buttons.
    void ToggleMember(int row);
    void SetAllListed(bool on);
    // The variable combo box's names (parallel to its entries).
    const QStringList &VariableNames() const { return var_names_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillMembers();
    void FillVariables();
    void EnableVariable();
    void OnMemberFilter(const QString &text);
    void OnVariableFilter(const QString &text);
    // The OK steps after the checks; false when a write was refused.
    bool Store(cfg_node_t *group, const QString &name, const QString &variable);

    std::unique_ptr<Ui::CDialogConfigAlarmGroupAdd> form_;
    CReportCtrl *members_ = nullptr;
    vqxw::image_list images_{16, 16, "alarm-group"};
    QString member_filter_;
    QString var_filter_;
    QString stored_var_;
    QStringList var_names_;
};
