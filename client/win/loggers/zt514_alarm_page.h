// CDialogZT514DevConfigAlarm: the "Alarmy" page of the ZT514 settings sheet: per input its
// alarm signalling and its low and high thresholds in the input's unit (coded by input type,
// zt514_settings.h), and for the logger the input and power-loss alarm delays, the power-loss
// signalling and the four alarm SMS targets (3 and 4 only above firmware 1.0.4).
//
// Thresholds are checked against their type's range whether the input is measured or not (a
// value out of range would wrap in its 16 bits), and both delays against 1..255 minutes when
// their box is ticked. An input of a type the client does not know keeps its stored thresholds,
// and so does a threshold whose text the user left as shown.
#pragma once

#include <QString>

#include <memory>

#include "loggers/zt514_config_sheet.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Ui {
class CDialogZT514DevConfigAlarm;
}

class CDialogZT514DevConfigAlarm : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 855;
    static constexpr unsigned IDC_INPUT_DELAY_ON = 3439;
    static constexpr unsigned IDC_INPUT_DELAY = 3440;
    static constexpr unsigned IDC_POWER_SIGNAL = 3288;
    static constexpr unsigned IDC_POWER_DELAY_ON = 3286;
    static constexpr unsigned IDC_POWER_DELAY = 3287;
    static constexpr unsigned IDC_SMS1 = 3289; // ... 3292
    // The controls of input 0..7.
    struct input_ids {
        unsigned check, high, low, unit;
    };
    static input_ids InputIds(int input);

    CDialogZT514DevConfigAlarm(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                               const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigAlarm() override;

protected:
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    void EnableDelays();
    std::unique_ptr<Ui::CDialogZT514DevConfigAlarm> form_;
    // The thresholds as shown (low, high per input): an edit left as it was keeps its stored
    // code, so that a code another one would show alike is not rewritten.
    QString shown_[8][2];
};
