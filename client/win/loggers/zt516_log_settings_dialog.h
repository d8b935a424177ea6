// CDialogZT516LogSettings: a radio logger's logging switch and logging period (form 611); the
// period (1..255 minutes) is checked also while logging is off.
//
// Zt516RunLogSettings is the whole command of the selected logger: first its clock (a logger
// that reports a clock error is offered the setting of its clock; otherwise its clock is read
// and, when it is more than kZt516ClockWindow seconds off the computer's, the setting is
// offered, as the question's five minutes say), then the dialog and on OK function 6.
//
// User-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "ui/dialog.h"

class CDeviceZT516;

namespace Ui {
class CDialogZT516LogSettings;
}

// How far a logger's clock may be off the computer's before the setting is offered (s).
constexpr int64_t kZt516ClockWindow = 300;
// Whether a logger's clock is off by more than the window.
bool Zt516ClockDiffers(int64_t logger, int64_t now);

class CDialogZT516LogSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 611;
    static constexpr unsigned IDC_LOGGING = 2403;
    static constexpr unsigned IDC_PERIOD = 1364;

    explicit CDialogZT516LogSettings(QWidget *parent = nullptr);
    ~CDialogZT516LogSettings() override;

    bool m_loggingOn = false;
    int m_period = 0;
    uint16_t m_address = 0;
    QString m_deviceName;

    void OnLoggingCheck();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT516LogSettings> form_;
};

// The log-settings command of the selected logger: the result of function 6 (0 when ended
// before, cancelled or failed). now: the computer's time (null: the system's).
int Zt516RunLogSettings(CDeviceZT516 &device, int64_t (*now)() = nullptr);
