// CDialogConfigAlarms: the alarm configuration sheet ("Alarmy") over the client's copy of a
// server's configuration: the Options page (the activity of the alarm outputs and the extra
// alarm variables), the alarm groups (alarm_groups.h) and the six lists of alarms by kind:
// periodical reports, the global alarm, device alarms, variable alarms, database alarms and
// logger threshold alarms. The pages edit the copy at once; "Zastosuj" sends it to the server
// (after the exclusive access the server asks for), OK leaves the sending to the caller, who
// sends the copy when AnyPageModified says so. The sheet's image list (the alarms' on, off and
// error marks and the output kinds' icons) is shared by every page.
//
// The site's alarm-configuration command opens it through site_config_sheets_t::alarms
// (AlarmSheetRun, set by the folder's registration).
//
// The user-interface thread.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "alarmcond/alarm_event_dialogs.h"
#include "alarmcond/alarm_list_page.h"
#include "common/cfg.h"
#include "ui/draw_surface.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogConfigAlarmsOptions;
}
class CDialogConfigAlarmsGroup;
class CSite;
class CSiteConfig;

// The sheet's image index for an output "type" (-1: none): see the source's table.
int GetAlarmOutputIcon(const char *type);
// The sheet's image list: 21 icons of 16x16 pixels (index 9 an alarm that is on, 10 one
// switched off, 20 one with a configuration error; the output kinds' between).
constexpr int kAlarmImageOn = 9;
constexpr int kAlarmImageOff = 10;
constexpr int kAlarmImageError = 20;
QImage AlarmSheetImage(int index);

// The list page of one alarm kind; the kinds differ by the row of their table (keyword,
// columns, dialogs, test command) and their row texts.
class CDialogConfigAlarmsKind : public CDialogConfigAlarmsList {
    Q_OBJECT
public:
    struct kind_row;
    CDialogConfigAlarmsKind(const kind_row &row, QWidget *parent = nullptr);
    ~CDialogConfigAlarmsKind() override;

    const kind_row &Kind() const { return kind_; }
    const char *Keyword() const;

    void DefineColumns() override;
    void FillList() override;
    bool AddAlarm() override;
    bool AddAlarmSet() override;
    bool EditAlarm() override;
    bool CopyAlarmSet() override;
    void TestAlarm() override;
    void TestAlarmOne() override;
    // DB, Device and Var: the set-edit dialog on the selected alarms.
    virtual bool EditAlarmsAsSet();

protected:
    bool CanAdd() const override;
    bool CanEdit() const override;
    bool CanAddSet() const override;
    bool CanCopySet() const override;
    // The row's texts after the name column, and the texts the filter also looks at.
    virtual std::vector<QString> RowTexts(const cfg_node_t *alarm, std::vector<QString> *extra) const;
    // The test request of the kind (the site's commands 33, 16, 39, 63, 24, 46).
    void RunTest(bool flag);

private:
    // Runs a dialog of the event dialogs' slots on the request of this kind; IDOK marks the
    // page modified and answers true.
    bool RunDialog(const vqxw::slot<int(QWidget *, alarm_event_request_t &)> &dialog,
                   alarm_event_request_t &request);
    const kind_row &kind_;
};

class CDialogConfigAlarmsPeriodicalReport : public CDialogConfigAlarmsKind {
    Q_OBJECT
public:
    explicit CDialogConfigAlarmsPeriodicalReport(QWidget *parent = nullptr);
};
class CDialogConfigAlarmsGeneral : public CDialogConfigAlarmsKind {
    Q_OBJECT
public:
    explicit CDialogConfigAlarmsGeneral(QWidget *parent = nullptr);
};
class CDialogConfigAlarmsDevice : public CDialogConfigAlarmsKind {
    Q_OBJECT
public:
    explicit CDialogConfigAlarmsDevice(QWidget *parent = nullptr);
};
class CDialogConfigAlarmsVar : public CDialogConfigAlarmsKind {
    Q_OBJECT
public:
    explicit CDialogConfigAlarmsVar(QWidget *parent = nullptr);
};
class CDialogConfigAlarmsDB : public CDialogConfigAlarmsKind {
    Q_OBJECT
public:
    explicit CDialogConfigAlarmsDB(QWidget *parent = nullptr);
};
class CDialogConfigAlarmsLog : public CDialogConfigAlarmsKind {
    Q_OBJECT
public:
    explicit CDialogConfigAlarmsLog(QWidget *parent = nullptr);
};

// The Options page (dialog 406): one row per output of "alarm/out" with its kind's icon and
// its "Aktywne" check (checked: no "off" key; unchecked: "off" with an empty value), and the
// box 2691 of "alarm/options" "create_vars".
class CDialogConfigAlarmsOptions : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 406;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_CREATE_VARS = 2691;

    explicit CDialogConfigAlarmsOptions(QWidget *parent = nullptr);
    ~CDialogConfigAlarmsOptions() override;

    CSiteConfig *m_config = nullptr;
    int m_modified = 0;

    CReportCtrl *List() const { return list_; }
    // The check of the output row (a click on its "Aktywne" cell).
    void ToggleOutput(int row);
    void ClearModified();

protected:
    void OnInitDialog() override;
    bool OnApply() override { return true; }

private:
    void FillList();
    void OnCreateVars(bool on);

    std::unique_ptr<Ui::CDialogConfigAlarmsOptions> form_;
    CReportCtrl *list_ = nullptr;
};

class CDialogConfigAlarms : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1008;
    // The initial pages of the site's warnings (any other value: the page is chosen).
    enum : int {
        PAGE_VAR = 1,
        PAGE_DEVICE = 2,
        PAGE_DB = 3,
        PAGE_LOG = 4,
        PAGE_GENERAL = 5,
        PAGE_PERIODICAL_REPORT = 6,
        PAGE_GROUPS = 7,
    };

    explicit CDialogConfigAlarms(QWidget *parent = nullptr);
    ~CDialogConfigAlarms() override;

    // Set before the run: the copy (not owned), the site (not owned), the initial page.
    CSiteConfig *m_config = nullptr;
    CSite *m_site = nullptr;
    int m_initialPage = 0;

    const vqxw::image_list &Images() const { return images_; }
    // The pages, in tab order.
    CDialogConfigAlarmsOptions *OptionsPage() const { return options_; }
    CDialogConfigAlarmsGroup *GroupsPage() const { return groups_; }
    CDialogConfigAlarmsKind *KindPage(const char *keyword) const;
    // Whether a page's modified flag is set (the caller then sends the copy).
    bool AnyPageModified() const;
    // The options page's or a list page's flag: the tests refuse to run until Apply.
    bool OptionsModified() const;

    // "Zastosuj": the exclusive access, then the copy to the server; on success every page's
    // flag and mark is cleared.
    void OnApplyAlarms();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    bool AskExclusiveAccess();

    vqxw::image_list images_{16, 16, "alarms"};
    CDialogConfigAlarmsOptions *options_ = nullptr;
    CDialogConfigAlarmsGroup *groups_ = nullptr;
    std::vector<CDialogConfigAlarmsList *> lists_; // groups and the six kinds, in tab order
};

// The site's alarm sheet (site_config_sheets_t::alarms): the sheet over a CSiteConfig made from
// the copy, at page; OK writes the edited tree back into copy and tells whether a page changed
// it. true for OK.
bool AlarmSheetRun(QWidget *parent, CSite &site, cfg_node_t *copy, int page, bool *changed);
