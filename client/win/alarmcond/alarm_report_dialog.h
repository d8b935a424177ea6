// CDialogConfigAlarmEventPeriodicalReport (dialog 912, "Raport okresowy"): one report the
// server sends at regular times through alarm outputs (kind "periodical_report"), new or
// existing: the parts it holds (the server's remarks, the active alarms), an optional PDF
// attachment (a report sheet the user may read, or a device with recent data), the period
// (every so many hours, or at a fixed time of day with a sending mode), whether it is active,
// its name and its outputs (the shared lower half, CAlarmEventHelper; e-mail and SMS outputs
// only). The fixed time is an "HH:mm" time edit.
//
// IDOK: the configuration copy holds the report; a refused OK leaves no new section behind.
//
// The user-interface thread, modal.
#pragma once

#include <memory>
#include <vector>

#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_sources.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogConfigAlarmEventPeriodicalReport;
}
class CReportCtrl;

class CDialogConfigAlarmEventPeriodicalReport : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 912;
    static constexpr unsigned IDC_PARTS = 3366;

    explicit CDialogConfigAlarmEventPeriodicalReport(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventPeriodicalReport() override;

    // Set before DoModal: the site (may be null; it answers the sheet rights), the configuration
    // copy, the report (null: new), and the site's devices with their recent_data flags
    // (AlarmEventSiteDevices), of which those with recent data are offered as PDF sources.
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    cfg_node_t *m_alarm = nullptr;
    std::vector<alarm_event_device_t> m_devices;

    // The check box of a report part's row (0 alarms, 1 remarks) turned over; false without it.
    bool TogglePart(int part);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void ToggleRow(int item);
    void ApplyAllBox();
    void ApplyPeriod();
    void FillPdfList();

    std::unique_ptr<Ui::CDialogConfigAlarmEventPeriodicalReport> form_;
    CAlarmEventHelper helper_;
    CReportCtrl *parts_ = nullptr;
    // Per row (the item data; row 0 is part 1, row 1 part 0): checked (included).
    int checked_[2] = {1, 1};
};
