// The logger settings sheet of a ZT527 system (CDialogZT527DevConfig): as the ZT512's
// (logger_settings_sheet.h) with per-input pages: the active inputs, each input's alarm
// thresholds in its kind's unit and the rain gauge's resolution (shown for a logger with a rain
// input). The loggers, logging, name and connection pages are the shared ones with the ZT527's
// form and message ids. The device class reads the settings before the sheet and writes the
// group settings after OK (CDeviceZT527::EditLoggerSettings through zt527_settings_sheet).
//
// Thresholds are checked against their kind's range for every input with a kind, active or
// not, so that nothing wraps in the 16-bit words; the delay bytes are checked 0..255.
//
// The user-interface thread only.
#pragma once

#include <QPushButton>
#include <QString>

#include <memory>

#include "loggers/logger_settings_sheet.h"
#include "loggers/zt527_device.h"

namespace Ui {
class CDialogZT527DevConfigInput;
class CDialogZT527DevConfigAlarm;
class CDialogZT527DevConfigRain;
}

// The offsets of the ZT527's settings block the pages edit.
enum : size_t {
    Z527S_LO = 6,  // + 2 × input
    Z527S_HI = 22, // + 2 × input
    Z527S_DELAY = 38,
    Z527S_POSTPONE = 39,
    Z527S_POWER_SIGNAL = 40,
    Z527S_RAIN_RESOLUTION = 49,
    Z527S_SIGNAL = 50, // + input
    Z527S_ACTIVE = 58, // + input
};
// The ids of the shared pages on a ZT527 sheet.
logger_page_ids_t Zt527PageIds();

// The active inputs page.
class CDialogZT527DevConfigInput : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 929;
    static constexpr unsigned IDC_FIRST = 3510; // + input

    CDialogZT527DevConfigInput(vqxc_zt527_settings_t *settings, const vqxc_zt527_logger_t *logger,
                               QWidget *parent = nullptr);
    ~CDialogZT527DevConfigInput() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT527DevConfigInput> form_;
    vqxc_zt527_settings_t *settings_;
    const vqxc_zt527_logger_t *logger_;
};

// The alarms page: per input its box, high and low thresholds and unit, the inputs' delay and
// the power-loss alarm with its postponement.
class CDialogZT527DevConfigAlarm : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 923;
    static constexpr unsigned IDC_DELAY_ON = 3439;
    static constexpr unsigned IDC_DELAY = 3440;
    static constexpr unsigned IDC_POWER_ON = 3288;
    static constexpr unsigned IDC_POSTPONE_ON = 3286;
    static constexpr unsigned IDC_POSTPONE = 3287;
    // The controls of input i (0..7).
    static unsigned BoxId(int i) { return i == 0 ? 3407 : 3407 + 4 * i; }
    static unsigned HighId(int i) { return i == 0 ? 3408 : 3408 + 4 * i; }
    static unsigned UnitId(int i) { return i == 0 ? 3410 : 3409 + 4 * i; }
    static unsigned LowId(int i) { return i == 0 ? 3409 : 3410 + 4 * i; }

    CDialogZT527DevConfigAlarm(vqxc_zt527_settings_t *settings, const vqxc_zt527_logger_t *logger,
                               QWidget *parent = nullptr);
    ~CDialogZT527DevConfigAlarm() override;

    // The largest rain threshold the page takes, in tenths of a millimetre: every stored word
    // is shown as its scaled value and reads back to the same word.
    int RainMax() const;

protected:
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    void EnableInputs();
    void Enable();

    std::unique_ptr<Ui::CDialogZT527DevConfigAlarm> form_;
    vqxc_zt527_settings_t *settings_;
    const vqxc_zt527_logger_t *logger_;
};

// The rain gauge page: 0,1 mm or 0,2 mm.
class CDialogZT527DevConfigRain : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 928;
    static constexpr unsigned IDC_01 = 1022;
    static constexpr unsigned IDC_02 = 1023;

    explicit CDialogZT527DevConfigRain(vqxc_zt527_settings_t *settings, QWidget *parent = nullptr);
    ~CDialogZT527DevConfigRain() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT527DevConfigRain> form_;
    vqxc_zt527_settings_t *settings_;
};

std::vector<logger_choice_t> Zt527VisibleLoggers(CDeviceZT527 &device);
bool Zt527NameTaken(CDeviceZT527 &device, uint16_t number, const QByteArray &name);

class CDialogZT527DevConfig : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3392;

    CDialogZT527DevConfig(CDeviceZT527 &device, const zt527_settings_form_t &form, QWidget *parent = nullptr);
    ~CDialogZT527DevConfig() override;

    void TakeResult(zt527_settings_form_t &form) const;
    CDialogZT512DevConfigDevices *DevicesPage() const { return devices_; }

protected:
    void OnInitDialog() override;

private:
    vqxc_zt527_settings_t settings_;
    logger_common_settings_t common_;
    vqxc_zt527_logger_t logger_;
    CDialogZT512DevConfigDevices *devices_ = nullptr;
};

bool Zt527RunSettingsSheet(CDeviceGeneric &device, zt527_settings_form_t &form);
