// CDialogConfigAlarmEventGeneral (dialog 682, "Alarm globalny"): one alarm of kind "general",
// the server's global alarm on its own events, new or existing: which global events count (the
// event list with its check boxes, or all of them with box 2066), when it is signalled, whether
// it is active, its name and its outputs (the shared lower half, CAlarmEventHelper).
//
// IDOK: the configuration copy holds the alarm; a refused OK leaves no new section behind.
//
// The user-interface thread, modal.
#pragma once

#include <memory>
#include <vector>

#include "alarmcond/alarm_event_helper.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogConfigAlarmEventGeneral;
}
class CReportCtrl;

class CDialogConfigAlarmEventGeneral : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 682;
    static constexpr unsigned IDC_EVENTS = 3366;

    explicit CDialogConfigAlarmEventGeneral(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventGeneral() override;

    // Set before DoModal: the site (may be null), the configuration copy, the alarm (null: new).
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    cfg_node_t *m_alarm = nullptr;

    // The check box of the event kind's row turned over (a click on it); false without a row.
    bool ToggleEvent(int kind);
    // Whether the event kind's row is checked (counts); false without a row.
    bool IsEventChecked(int kind) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void ToggleRow(int item);
    void ApplyAllBox();

    std::unique_ptr<Ui::CDialogConfigAlarmEventGeneral> form_;
    CAlarmEventHelper helper_;
    CReportCtrl *events_ = nullptr;
    // Per row of the event table (the item data): checked.
    std::vector<int> checked_;
};
