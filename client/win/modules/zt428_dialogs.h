// The ZT428 converter's dialogs, opened by CDeviceZT428's commands through the slots of
// device/zt428_device.h (set by ModulesSetZT428Dialogs): the logging period and the rain
// gauge's calibration (150, command 705), the converter's information (288, command 703) and a
// new bus address (290, command 708). The device object reads what they show and writes after
// OK; the dialogs never talk to the server. Captions are "<display name> - <caption>"; group
// boxes and labels named below are bold (CWndAttr).
//
// The logging period is checked on the whole typed value (1..255 minutes on firmware below 1.2,
// else 1..65535 seconds) before it is narrowed to the converter's 16 bits.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/zt428_device.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT428Settings;
class CDialogZT428Info;
class CDialogZT428Address;
} // namespace Ui

// Whether a logging period is accepted: 1..255 with the period in minutes, else 1..65535.
constexpr bool Zt428PeriodValid(uint64_t period, bool minutes)
{
    return period >= 1 && period <= (minutes ? 255u : 65535u);
}

class CDialogZT428Settings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 150;
    static constexpr unsigned IDC_PERIOD = 1075, IDC_RANGE = 1076, IDC_UNIT = 1077,
                              IDC_CALIBRATION = 1078, IDC_GROUP_LOGGING = 1113,
                              IDC_GROUP_RAIN = 1114;
    explicit CDialogZT428Settings(QWidget *parent = nullptr);
    ~CDialogZT428Settings() override;
    QString m_prefix;
    unsigned m_period = 0;
    unsigned m_calibration = 0;
    bool m_minutes = false;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT428Settings> form_;
};

class CDialogZT428Info : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 288;
    static constexpr unsigned IDC_TYPE = 1813, IDC_VERSION = 1814, IDC_SERIAL = 1815,
                              IDC_ADDRESS = 1803;
    static constexpr unsigned IDC_LABELS[4] = {1817, 1818, 1819, 1806};
    explicit CDialogZT428Info(QWidget *parent = nullptr);
    ~CDialogZT428Info() override;
    QString m_prefix;
    QString m_type, m_version, m_serial, m_address;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT428Info> form_;
};

class CDialogZT428Address : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 290;
    static constexpr unsigned IDC_CURRENT = 1822, IDC_NEW = 1823, IDC_UPDATE_SERVER = 1824;
    explicit CDialogZT428Address(QWidget *parent = nullptr);
    ~CDialogZT428Address() override;
    QString m_prefix;
    uint8_t m_current = 0;
    int m_new = 0;
    bool m_update_server = true;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT428Address> form_;
};

// Sets the ZT428's dialog slots (the folder's registration).
void ModulesSetZT428Dialogs();
