// The dialogs of "device" alarms, which react to an event a device reports (an entry of its
// model's alarm table) or to the loss of communication with it, after a minimum duration:
// - CDialogConfigAlarmEventDevice (402): one alarm, new or existing: the device, its event,
//   the delay in seconds, signalling, active, name, outputs;
// - CDialogConfigAlarmEventDeviceSet (408): one new alarm per checked event of the device tree
//   (each device with its events), all with the same delay, signalling, active state and
//   outputs, each with its generated name;
// - CDialogConfigAlarmEventDeviceSetEdit (841): the settings the given alarms share changed
//   on all of them, or (copy) on new copies that get generated names.
// The lower half of each is the shared CAlarmEventHelper of kind "device".
//
// IDOK: the configuration copy changed. The single dialog ends at once with IDCANCEL, after
// box 1196, when there is no device to choose.
//
// The user-interface thread, modal.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarm_set_common.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"

namespace Ui {
class CDialogConfigAlarmEventDevice;
class CDialogConfigAlarmEventDeviceSet;
class CDialogConfigAlarmEventDeviceSetEdit;
} // namespace Ui
class CReportCtrl;

class CDialogConfigAlarmEventDevice : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 402;

    explicit CDialogConfigAlarmEventDevice(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventDevice() override;

    // Set before DoModal: the site (may be null), whether it is connected, the configuration
    // copy, the alarm (null: new), the site's devices with their events.
    CSite *m_site = nullptr;
    bool m_connected = false;
    CSiteConfig *m_config = nullptr;
    cfg_node_t *m_alarm = nullptr;
    std::vector<alarm_event_device_t> m_devices;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnDeviceChanged();

    std::unique_ptr<Ui::CDialogConfigAlarmEventDevice> form_;
    CAlarmEventHelper helper_;
    // Parallel to the event combo.
    std::vector<alarm_event_entry_t> events_;
};

class CDialogConfigAlarmEventDeviceSet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 408;
    static constexpr unsigned IDC_EVENTS = 3364;

    explicit CDialogConfigAlarmEventDeviceSet(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventDeviceSet() override;

    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    std::vector<alarm_event_device_t> m_devices;

    // The check box of the event's row (device id, event index in its list) turned over (a
    // click on it); false without that row.
    bool ToggleEvent(int device_id, size_t event);
    // The checked events (children of every device row with a checked box).
    int CountCheckedEvents() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    struct event_row {
        size_t device;
        size_t event;
        int checked = 0;
    };
    void FillEventTree();
    void ToggleItem(int item);

    std::unique_ptr<Ui::CDialogConfigAlarmEventDeviceSet> form_;
    CAlarmEventHelper helper_;
    CReportCtrl *tree_ = nullptr;
    vqxw::image_list images_{16, 16, "alarm-device-set"};
    // By the event row's item.
    std::map<int, event_row> rows_;
    QString filter_;
};

class CDialogConfigAlarmEventDeviceSetEdit : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 841;
    static constexpr unsigned IDC_ALARMS = 3364;

    explicit CDialogConfigAlarmEventDeviceSetEdit(QWidget *parent = nullptr);
    ~CDialogConfigAlarmEventDeviceSetEdit() override;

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

    std::unique_ptr<Ui::CDialogConfigAlarmEventDeviceSetEdit> form_;
    CAlarmEventHelper helper_;
    CReportCtrl *list_ = nullptr;
    vqxw::image_list images_{16, 16, "alarm-set"};
    // Whether the alarms agree in each setting (the helper's enable flags).
    alarm_set_agree_t agree_;
    int delay_ = 1;
};
