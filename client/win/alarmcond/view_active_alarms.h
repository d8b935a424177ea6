// CViewActiveAlarms: the active alarms window of one site (form 245, document CDocActiveAlarms).
// Above the list stand the five filters (alarm name, origin, group, identifier, event: editable
// lists, an entry chosen is an exact value, a text typed a search text applied a second after the
// last key) and the two check boxes ("Pokaż tylko aktywne alarmy", "Pokaż alamy dostępne w
// konfiguracji"); the list shows the entries of the site's active-alarm table and, on request,
// its configured alarms (the rules: active_alarms_list.h); below it the "Aktualna konfiguracja:"
// panel describes the alarm of the selected row, and the buttons act on the selection through
// the actions of sitedlg/alarm_active_actions.h.
//
// The view lives in this folder because it needs the site (its tables, devices and cached
// configuration), the user's rights to active alarms and the device alarms' and outputs' texts,
// which are this folder's.
//
// The list is rebuilt when a table's revision changed since the last rebuild, or a filter or a
// check box changed; rows that stay keep their place and selection. The tables are copied under
// their locks and the rows made from the copies, so no table lock is held while the texts look
// at the site or a dialog runs.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "alarmcond/active_alarms_list.h"
#include "sitedlg/alarm_active_actions.h"
#include "sitedlg/alarm_config_panel.h"
#include "ui/message.h"

class CDocActiveAlarms;
class CReportCtrl;
class CSite;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
namespace Ui {
class CViewActiveAlarms;
}
namespace vqxw {
class doc_template_registry;
class image_list;
}

class CViewActiveAlarms : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewActiveAlarms";
    static constexpr unsigned IDD = 245;
    enum : unsigned {
        IDC_LIST = 1700,
        IDC_NAME = 1705,
        IDC_ORIGIN = 3817,
        IDC_GROUP = 1866,
        IDC_ID = 3818,
        IDC_EVENT = 1867,
        IDC_ONLY_ACTIVE = 2777,
        IDC_SHOW_CONFIGURED = 2778,
        IDC_CONFIG_LABEL = 2467,
        IDC_REMOVE = 2694,
        IDC_DEFER = 2695,
        IDC_SWITCH_OFF = 2696,
        IDC_REMOVE_FINISHED = 2697,
        IDC_HELP = 2789,
    };
    static constexpr unsigned kFilterTimer = 1025;
    static constexpr unsigned kFilterDelay = 1000;
    static constexpr int kMinWidth = 680;
    static constexpr int kMinHeight = 360;
    // The list's colour table.
    static constexpr QRgb kGrey = 0xFF808080;
    static constexpr QRgb kRed = 0xFFFF0000;
    static constexpr QRgb kBlue = 0xFF0080FF;

    explicit CViewActiveAlarms(CDocActiveAlarms &doc, QWidget *parent = nullptr);
    ~CViewActiveAlarms() override;

    // The frame's minimum size, the title, the columns, the groups, then the first refresh.
    void OnInitialUpdate();
    // Rebuilds the list when a revision, a filter or a check box changed.
    void OnUpdate();
    // The list from copies of the two tables (OnUpdate's rebuild; tests and measurements give
    // their own).
    void Rebuild(std::vector<vqx_alarm_active_rec_t> active, std::vector<vqx_alarm_action_rec_t> configured);
    // The configuration panel and the buttons for the selection.
    void UpdateSelection();

    // The buttons.
    void OnRemove();
    void OnRemoveFinished();
    void OnDefer();
    void OnSwitchOff();

    // What the filter boxes and check boxes do: an entry chosen (its index in the box), a text
    // typed (applied when the filter timer fires), a check box set.
    void ChooseFilter(int filter, int index);
    void TypeFilter(int filter, const QString &text);
    void SetOnlyActive(bool checked);
    void SetShowConfigured(bool checked);

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    void on_timer(unsigned id) override;

    CDocActiveAlarms &Document() const { return doc_; }
    CSite *Site() const;
    CReportCtrl &List() const { return *list_; }
    CReportCtrl &Panel() const { return *panel_; }
    const CAlarmConfigPanel &PanelCells() const { return panel_cells_; }
    CActiveAlarmsList &Rows() { return rows_; }
    QComboBox *FilterBox(int filter) const;
    QCheckBox *CheckBox(unsigned id) const;
    QPushButton *Button(unsigned id) const;
    QLabel *ConfigLabel() const;
    bool IsInitialised() const { return initialised_; }
    int RebuildCount() const { return rebuilds_; }
    // The row of a listed entry (active or configured) by its id; -1 when not listed.
    int RowOf(uint32_t id, bool active) const;
    // The selected rows as the actions take them.
    std::vector<active_alarm_row_t> SelectedRows();

    // The sender of the actions (tests give their own; default: the site's).
    void SetSender(CAlarmActionSender *sender) { sender_override_ = sender; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void InitColumns();
    void InitConfigPanel();
    void LoadGroups();
    void FillCombos();
    void Layout();
    void ResetRevisions();
    void Rebuild();
    void ShowRows(const std::vector<active_alarm_line_t> &lines);
    void AddConfigLine(unsigned label, const QString &value);
    void FillConfigPanel();
    CAlarmActionSender *Sender();
    void SetTexts();

    CDocActiveAlarms &doc_;
    std::unique_ptr<Ui::CViewActiveAlarms> form_;
    CReportCtrl *list_ = nullptr;
    CReportCtrl *panel_ = nullptr;
    std::unique_ptr<vqxw::image_list> images_;
    CActiveAlarmsList rows_;
    CAlarmConfigPanel panel_cells_;
    std::vector<vqx_alarm_active_rec_t> active_;
    std::vector<vqx_alarm_action_rec_t> configured_;
    bool initialised_ = false;
    bool applied_show_all_ = true;
    bool applied_show_configured_ = true;
    uint32_t active_revision_ = 0;
    uint32_t configured_revision_ = 0;
    bool forced_ = true;
    int rebuilds_ = 0;
    // The item of each listed entry, by (id, active).
    std::map<std::pair<uint32_t, bool>, int> items_;
    std::unique_ptr<CAlarmActionSender> sender_;
    CAlarmActionSender *sender_override_ = nullptr;
};

// The active alarms template's factories (the document, this view, a child frame in the
// application's MDI area).
void AlarmSetActiveAlarmsTemplate(vqxw::doc_template_registry &templates);
