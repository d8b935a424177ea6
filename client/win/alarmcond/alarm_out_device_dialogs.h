// The output dialogs bound to a device of the server: a relay or buzzer (ZT416, ZT420, ZT432,
// ZT681, ZT821), a digital output or relay of a ZT424 or ZT438, a character display (ASC105,
// DWK). Each offers the devices of its model (CConfigAlarmOutHelper) and writes "type",
// "device_id", "name" and its own keys on the frame of CDialogConfigAlarmOut.
#pragma once

#include <QRadioButton>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "alarmcond/alarm_out_dialog.h"

namespace Ui {
class CDialogConfigAlarmOutDevice;
class CDialogConfigAlarmOutAction;
class CDialogConfigAlarmOutZT420;
} // namespace Ui

// What sets one device dialog apart: its caption, the device model and output type, the
// message of a configuration without such a device and that of no device chosen.
struct alarm_out_device_form_t {
    unsigned template_id;
    const char *caption;
    const char *model;
    const char *type;
    unsigned no_device;
    unsigned choose_device;
};

// The dialogs with the device choice alone (ZT681, ASC105, DWK) and, with the relay list
// 2020, the ZT821.
class CDialogConfigAlarmOutDevice : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    CDialogConfigAlarmOutDevice(const alarm_out_device_form_t &form, QWidget *parent);
    ~CDialogConfigAlarmOutDevice() override;

protected:
    bool CanStart() override;
    void OnInitDialog() override;
    bool CheckKind() override;
    bool WriteKeys() override;
    // Whether the dialog has the relay list (the ZT821).
    virtual bool HasRelay() const { return false; }

    std::unique_ptr<Ui::CDialogConfigAlarmOutDevice> form_;
    alarm_out_device_form_t m_form;
};

class CDialogConfigAlarmOutZT681 : public CDialogConfigAlarmOutDevice {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 569;
    explicit CDialogConfigAlarmOutZT681(QWidget *parent = nullptr);
};

class CDialogConfigAlarmOutASC105 : public CDialogConfigAlarmOutDevice {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 622;
    explicit CDialogConfigAlarmOutASC105(QWidget *parent = nullptr);
};

class CDialogConfigAlarmOutDWK : public CDialogConfigAlarmOutDevice {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 734;
    explicit CDialogConfigAlarmOutDWK(QWidget *parent = nullptr);
};

class CDialogConfigAlarmOutZT821 : public CDialogConfigAlarmOutDevice {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 597;
    static constexpr unsigned IDC_RELAY = 2020;
    explicit CDialogConfigAlarmOutZT821(QWidget *parent = nullptr);

protected:
    bool HasRelay() const override { return true; }
};

// The dialogs with a choice of action (ZT416, ZT432, the digital outputs of ZT424 and ZT438);
// the ZT432 and the digital outputs also pulse (3125, 3124). The action buttons are
// "action<i>" in the order of the kind's table (the ZT416's are 2012 to 2017).
class CDialogConfigAlarmOutAction : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    static constexpr unsigned IDC_PULSE = 3125;
    static constexpr unsigned IDC_PULSE_INTERVAL = 3124;
    struct action_t {
        const char *keyword;
        const char *text;
    };
    CDialogConfigAlarmOutAction(const alarm_out_device_form_t &form, std::span<const action_t> actions,
                                bool pulse, QWidget *parent);
    ~CDialogConfigAlarmOutAction() override;

    // The action buttons in table order.
    const std::vector<QRadioButton *> &ActionButtons() const { return buttons_; }

protected:
    bool CanStart() override;
    void OnInitDialog() override;
    bool CheckKind() override;
    bool WriteKeys() override;
    // The device-selection messages (the digital outputs name their model in them).
    virtual void ShowNoDevice();
    virtual void ShowChooseDevice();

    std::unique_ptr<Ui::CDialogConfigAlarmOutAction> form_;
    alarm_out_device_form_t m_form;
    std::span<const action_t> m_actions;
    bool m_pulse;
    std::vector<QRadioButton *> buttons_;
};

class CDialogConfigAlarmOutZT416 : public CDialogConfigAlarmOutAction {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 407;
    explicit CDialogConfigAlarmOutZT416(QWidget *parent = nullptr);
};

class CDialogConfigAlarmOutZT432 : public CDialogConfigAlarmOutAction {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 578;
    explicit CDialogConfigAlarmOutZT432(QWidget *parent = nullptr);
};

// The digital outputs and relays of a ZT424 ("ZT424", 16 actions) or ZT438 ("ZT438", 28).
// The model is "ZT424" or "ZT438", the type written "ZT424DOUT" or "ZT438DOUT".
class CDialogConfigAlarmOutZT424 : public CDialogConfigAlarmOutAction, public CAlarmOutDeviceKind {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 823;
    explicit CDialogConfigAlarmOutZT424(QWidget *parent = nullptr);

protected:
    void OnInitDialog() override;
    void ShowNoDevice() override;
    void ShowChooseDevice() override;
    void DeviceKindChanged() override;
};

class CDialogConfigAlarmOutZT420 : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 571;
    explicit CDialogConfigAlarmOutZT420(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutZT420() override;

protected:
    bool CanStart() override;
    void OnInitDialog() override;
    bool CheckKind() override;
    bool WriteKeys() override;

private:
    void UpdateSwitches();
    std::unique_ptr<Ui::CDialogConfigAlarmOutZT420> form_;
    int buzzer_ = 0, buzzer_postpone_ = 0, relay_ = 0, relay_postpone_ = 0;
};

// The ZT420's postponement: the typed seconds to the stored units of 10 seconds (1 to 9 s give
// one unit, others round to the nearest ten); -1 outside 0 to 2550 seconds.
int AlarmOutPostponeUnits(int seconds);
