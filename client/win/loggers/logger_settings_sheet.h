// The logger settings sheet of the Wi-Fi logger panels: CDialogZT512DevConfig edits the
// measurement, alarm, logging, naming and connection settings of the logger selected in a ZT512
// panel and lets the user send the same changes to further loggers of the panel. Its pages:
// the loggers (shown when more than one logger is visible), logging, name, alarms and
// connection. The device class reads the settings before the sheet and writes the group
// settings after OK (CDeviceZT512::EditLoggerSettings through the slot zt512_settings_sheet);
// Cancel leaves the caller's settings as they were.
//
// The loggers, logging, name and connection pages are the same for the ZT527 sheet (their
// form ids and message ids given by the model: logger_page_ids_t); they edit the fields both
// models share (logger_common_settings_t), which each sheet moves in and out of its record.
// What they check is in logger_settings_checks.h.
//
// The user-interface thread only. Every read of the panel's record happens under the device
// lock when the sheet is made (the rows of the loggers page, the names of the other loggers).
#pragma once

#include <QByteArray>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "loggers/logger_settings_checks.h"
#include "loggers/zt512_device.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"

class CReportCtrl;

namespace Ui {
class CDialogZT512DevConfigDevices;
class CDialogZT512DevConfigLog;
class CDialogZT512DevConfigUserData;
class CDialogZT512DevConfigAlarm;
class CDialogZT512DevConfigAdvanced;
}

// The form and message ids of the shared pages for one model.
struct logger_page_ids_t {
    unsigned devices = 908, log = 827, name = 839, advanced = 829;
    unsigned devices_column = 3169, no_option = 3170, none_ticked = 3168;
    unsigned log_group = 3489, meas_period = 791, rec_period = 792;
    unsigned name_long = 793, name_taken = 801;
    unsigned interval = 786, server_timeout = 787, router_timeout = 61219;
};

// The loggers page: the visible loggers with their ticks, "Zaznacz wszystko", "Zaznacz tylko
// aktualny" and the three apply options.
class CDialogZT512DevConfigDevices : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDC_PLACE = 2685;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_ALL = 3479;
    static constexpr unsigned IDC_CURRENT = 3480;
    static constexpr unsigned IDC_LOGGING = 2469;
    static constexpr unsigned IDC_ALARMS = 2470;
    static constexpr unsigned IDC_CONNECTION = 2471;

    CDialogZT512DevConfigDevices(const logger_page_ids_t &ids, std::vector<logger_choice_t> loggers,
                                 uint16_t current, QWidget *parent = nullptr);
    ~CDialogZT512DevConfigDevices() override;

    CReportCtrl *List() const { return list_; }
    // After the page was left: the ticked loggers in row order and the apply options.
    const std::vector<uint16_t> &Chosen() const { return chosen_; }
    bool ApplyLogging() const { return logging_; }
    bool ApplyAlarms() const { return alarms_; }
    bool ApplyConnection() const { return connection_; }
    // The row's tick turned, as a click on its box does.
    void ToggleRow(int item);

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void TickAll(bool only_current);
    std::vector<uint16_t> Ticked() const;

    std::unique_ptr<Ui::CDialogZT512DevConfigDevices> form_;
    logger_page_ids_t ids_;
    std::vector<logger_choice_t> loggers_;
    uint16_t current_;
    CReportCtrl *list_ = nullptr;
    std::vector<uint16_t> chosen_;
    bool logging_ = false, alarms_ = false, connection_ = false;
};

// A sheet's result after IDOK: the edited settings with the shared fields put back, and the
// loggers page's choice with its apply options (none of them when the sheet had no such page).
template <class Settings, class Form>
void LoggerSheetResult(const Settings &settings, const logger_common_settings_t &common,
                       const CDialogZT512DevConfigDevices *devices, Form &form)
{
    Settings s = settings;
    LoggerCommonTo(common, s);
    form.settings = s;
    form.chosen.clear();
    form.apply_logging = form.apply_alarms = form.apply_connection = false;
    if (devices != nullptr) {
        form.chosen = devices->Chosen();
        form.apply_logging = devices->ApplyLogging();
        form.apply_alarms = devices->ApplyAlarms();
        form.apply_connection = devices->ApplyConnection();
    }
}

// A settings slot's sheet: runs Sheet for a device of class Device on the form; true on OK
// (false for another kind of device).
template <class Device, class Sheet, class Form>
bool LoggerRunSheet(CDeviceGeneric &device, Form &form)
{
    auto *own = dynamic_cast<Device *>(&device);
    if (own == nullptr)
        return false;
    Sheet sheet(*own, form);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.TakeResult(form);
    return true;
}

// The logging page: logging on and its period, the measurement period, the derived values
// stored (shown only for a logger that measures humidity).
class CDialogZT512DevConfigLog : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDC_REC_ON = 3276;
    static constexpr unsigned IDC_REC_PERIOD = 3275;
    static constexpr unsigned IDC_MEAS_PERIOD = 3269;
    static constexpr unsigned IDC_DP = 3308;
    static constexpr unsigned IDC_WM = 3309;
    static constexpr unsigned IDC_ENT = 3310;

    CDialogZT512DevConfigLog(const logger_page_ids_t &ids, logger_common_settings_t *settings,
                             bool humidity, QWidget *parent = nullptr);
    ~CDialogZT512DevConfigLog() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void Enable();

    std::unique_ptr<Ui::CDialogZT512DevConfigLog> form_;
    logger_page_ids_t ids_;
    logger_common_settings_t *settings_;
    bool humidity_;
};

// The name page: "Zmień nazwę" and the new name.
class CDialogZT512DevConfigUserData : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDC_RENAME = 3304;
    static constexpr unsigned IDC_NAME = 1861;

    // taken: whether another visible logger of the panel has that name.
    CDialogZT512DevConfigUserData(const logger_page_ids_t &ids, logger_common_settings_t *settings,
                                  std::function<bool(const QByteArray &)> taken,
                                  QWidget *parent = nullptr);
    ~CDialogZT512DevConfigUserData() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT512DevConfigUserData> form_;
    logger_page_ids_t ids_;
    logger_common_settings_t *settings_;
    std::function<bool(const QByteArray &)> taken_;
};

// The ZT512's alarms page: temperature and humidity thresholds (or, on a door logger, the
// minimum door-open time), the alarm delay, the power-loss alarm and its postponement.
class CDialogZT512DevConfigAlarm : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 828;
    static constexpr unsigned IDC_T_ON = 3278;
    static constexpr unsigned IDC_T_HI = 3281;
    static constexpr unsigned IDC_T_LO = 3280;
    static constexpr unsigned IDC_RH_ON = 3279;
    static constexpr unsigned IDC_RH_HI = 3283;
    static constexpr unsigned IDC_RH_LO = 3282;
    static constexpr unsigned IDC_HI_LABEL = 3487;
    static constexpr unsigned IDC_LO_LABEL = 3481;
    static constexpr unsigned IDC_HI_UNIT = 3488;
    static constexpr unsigned IDC_LO_UNIT = 3482;
    static constexpr unsigned IDC_DELAY_ON = 3284;
    static constexpr unsigned IDC_DELAY = 3285;
    static constexpr unsigned IDC_POWER_ON = 3288;
    static constexpr unsigned IDC_POSTPONE_ON = 3286;
    static constexpr unsigned IDC_POSTPONE = 3287;

    CDialogZT512DevConfigAlarm(vqxc_zt512_settings_t *settings, bool humidity, bool door,
                               QWidget *parent = nullptr);
    ~CDialogZT512DevConfigAlarm() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void Enable();
    bool Refuse(unsigned message, QWidget *field);

    std::unique_ptr<Ui::CDialogZT512DevConfigAlarm> form_;
    vqxc_zt512_settings_t *settings_;
    bool humidity_, door_;
};

// The connection page: the contact interval (minutes), the two timeouts (ms) and the back-off.
class CDialogZT512DevConfigAdvanced : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDC_INTERVAL = 3284;
    static constexpr unsigned IDC_SERVER_TIMEOUT = 3285;
    static constexpr unsigned IDC_ROUTER_TIMEOUT = 3286;
    static constexpr unsigned IDC_BACK_OFF = 3477;
    static constexpr unsigned IDC_STANDARD = 3478;
    static constexpr unsigned IDC_DEFAULTS = 3479;

    CDialogZT512DevConfigAdvanced(const logger_page_ids_t &ids, logger_common_settings_t *settings,
                                  QWidget *parent = nullptr);
    ~CDialogZT512DevConfigAdvanced() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT512DevConfigAdvanced> form_;
    logger_page_ids_t ids_;
    logger_common_settings_t *settings_;
};

// Shared by both models' sheets: a refusal's box over the page, the focus on the field; false.
bool LoggerPageRefuse(QWidget *page, unsigned message, QWidget *field);
// The visible loggers of a panel as the loggers page lists them, and whether a name is that of
// another visible logger (not number), both read under the device lock.
std::vector<logger_choice_t> Zt512VisibleLoggers(CDeviceZT512 &device);
bool Zt512NameTaken(CDeviceZT512 &device, uint16_t number, const QByteArray &name);

class CDialogZT512DevConfig : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 645;

    // The settings and record of the form are copied; the pages edit the sheet's copy.
    CDialogZT512DevConfig(CDeviceZT512 &device, const zt512_settings_form_t &form,
                          QWidget *parent = nullptr);
    ~CDialogZT512DevConfig() override;

    // After IDOK: the edited settings, the chosen loggers and the apply options into the form.
    void TakeResult(zt512_settings_form_t &form) const;
    CDialogZT512DevConfigDevices *DevicesPage() const { return devices_; }

protected:
    void OnInitDialog() override;

private:
    vqxc_zt512_settings_t settings_;
    logger_common_settings_t common_;
    vqxc_zt512_logger_t logger_;
    CDialogZT512DevConfigDevices *devices_ = nullptr;
};

// The slot's sheet: runs CDialogZT512DevConfig on the form; true on OK.
bool Zt512RunSettingsSheet(CDeviceGeneric &device, zt512_settings_form_t &form);
