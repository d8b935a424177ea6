// CDialogZT514DevConfig: the settings sheet of one ZT514 logger (command "Ustawienia"), and
// its pages. The sheet owns a copy of the logger's 540-byte settings and of its logger record
// taken when the command started; every page edits the sheet's settings copy when it is left
// and reads the record copy for the input types and the firmware. A page that refuses to be
// left shows one box and keeps the sheet on it; nothing is written unless the sheet ends with
// OK (CDeviceZT514::EditLoggerSettings sends the copy with the flags of its changed sections).
//
// Pages, in their order (each its own form): "Wejścia" (unless the firmware is 1.0.2 or lower,
// or not known), "Rejestracja danych", "Nazwa rejestratora", "Alarmy" (zt514_alarm_page.h),
// "Deszczomierz" (with a measured rain input), "GSM" and "Serwer" (zt514_gsm_pages.h),
// "Połączenie".
//
// Everything here runs on the user-interface thread; the device lock is taken only to compare
// a new name with the other loggers' names.
#pragma once

#include <QPushButton>
#include <QString>

#include <memory>

#include "records/zt514_record.h"
#include "ui/property_sheet.h"

class CDeviceZT514;

namespace Ui {
class CDialogZT514DevConfigInput;
class CDialogZT514DevConfigLog;
class CDialogZT514DevConfigUserData;
class CDialogZT514DevConfigAdvanced;
class CDialogZT514DevConfigRain;
} // namespace Ui

// What every page of the sheet is given.
class CDialogZT514DevConfigPage : public vqxw::property_page {
    Q_OBJECT
public:
    CDialogZT514DevConfigPage(unsigned template_id, CDeviceZT514 &device,
                              vqxc_zt514_settings_t *settings, const vqxc_zt514_logger_t *record,
                              QWidget *parent = nullptr);

protected:
    // The page's refusal: one box, the page kept.
    bool Refuse(const QString &text, bool error_icon = false);
    // A text refused when it does not fit its field of that width (the edit then focused).
    bool FitsOrRefuse(const QString &text, int width, QWidget *edit);
    // Whether the logger's firmware is 1.0.4 or lower (or not known).
    bool UpToSmsTest() const;

    CDeviceZT514 &device_;
    vqxc_zt514_settings_t *settings_;
    const vqxc_zt514_logger_t *record_;
};

class CDialogZT514DevConfigInput : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 915;
    static constexpr unsigned IDC_INPUT1 = 3510; // ... 3517
    CDialogZT514DevConfigInput(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                               const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigInput() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT514DevConfigInput> form_;
};

class CDialogZT514DevConfigLog : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 857;
    static constexpr unsigned IDC_LOGGING = 3276;
    static constexpr unsigned IDC_LOG_PERIOD = 3275;
    static constexpr unsigned IDC_MEAS_PERIOD = 3269;
    static constexpr unsigned IDC_STORE_GROUP = 3454;
    static constexpr unsigned IDC_STORE_DP = 3308; // WM 3309, ENT 3310
    CDialogZT514DevConfigLog(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                             const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigLog() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void EnableRule();
    std::unique_ptr<Ui::CDialogZT514DevConfigLog> form_;
};

class CDialogZT514DevConfigUserData : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 858;
    static constexpr unsigned IDC_RENAME = 3304;
    static constexpr unsigned IDC_NAME = 1861;
    CDialogZT514DevConfigUserData(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                                  const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigUserData() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT514DevConfigUserData> form_;
};

class CDialogZT514DevConfigAdvanced : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 856;
    static constexpr unsigned IDC_WAKE = 3284;
    static constexpr unsigned IDC_ENERGY = 2928;
    CDialogZT514DevConfigAdvanced(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                                  const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigAdvanced() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT514DevConfigAdvanced> form_;
    QString shown_; // the minutes as shown: left so, the interval keeps its seconds
};

class CDialogZT514DevConfigRain : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 865;
    static constexpr unsigned IDC_RES_01 = 1022;
    static constexpr unsigned IDC_RES_02 = 1023;
    CDialogZT514DevConfigRain(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                              const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigRain() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT514DevConfigRain> form_;
};

class CDialogZT514DevConfig : public vqxw::property_sheet {
    Q_OBJECT
public:
    CDialogZT514DevConfig(CDeviceZT514 &device, const vqxc_zt514_settings_t &settings,
                          const vqxc_zt514_logger_t &record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfig() override;

    const vqxc_zt514_settings_t &Settings() const { return settings_; }

protected:
    void OnInitDialog() override;

private:
    CDeviceZT514 &device_;
    vqxc_zt514_settings_t settings_;
    vqxc_zt514_logger_t record_;
    QString name_;
};

// Sets the device's settings sheet and operator-code dialog (loggers_register.cpp).
void LoggersRegisterZT514Settings();
