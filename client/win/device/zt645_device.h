// The larger panel recorders ZT645 and ZT647: CDeviceZT645 and CDeviceZT647. They follow the
// panel recorders' mechanism of zt643_device.h (information, clock, erasing, logging settings,
// the logged data read directly or by the server) and add one settings command per block of the
// device's configuration, each editing one record of records/panel_records.h in one dialog: the
// panel display, the default pressure, the automatic power-off time, the modem settings and
// alarm thresholds, the history shown on the panel, the exceedance signalling, and the
// write-only modem PIN and PAP texts; the ZT645 also its external-device option and printer
// options, the ZT647 its battery and power-failure signalling.
//
// The modem commands first read the external-device option byte (ZT645 function 31, ZT647 35)
// and go on only when it is 0 (the modem on), else "Brak włączonej obsługi modemu"; the
// printer options go on only when the ZT645's byte is 1, else "Brak włączonej obsługi
// drukarki". The modem settings (functions 19/20) and the printer options (27/28) have no
// layout the client knows: their blocks are handed to the dialog as the bytes that came, and
// the engine, which does not serve them, answers with its refusal in the site's error box.
//
// The PIN and the PAP texts are never read from the device, never logged, and wiped from the
// form once written (or the dialog cancelled).
//
// The dialogs are other folders' windows, reached through the slots below; while one is empty
// its command is disabled and the routine refuses.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "device/zt643_device.h"
#include "records/panel_records.h"

// A block without a known layout: the bytes the device's read answered, edited in place.
struct panel_block_form_t {
    QString title;
    QByteArray block;
    int32_t first_word = 0;
};
using panel_block_dialog_t = vqxw::slot<bool(QWidget *parent, panel_block_form_t &form)>;

using zt645_info_form_t = panel_info_form_t<zt645_data_t, zt645_log_settings_t>;

// CDialogZT645Info / CDialogZT647Info, CDialogZT645LogDataSettings /
// CDialogZT647LogDataSettings (given the firmware version as first_word), CDialogZT645DisplayInfo
// / CDialogZT647DisplayInfo, CDialogZT645PressDefault / CDialogZT647PressDefault,
// CDialogZT645SwitchOffTime / CDialogZT647SwitchOffTime, CDialogZT645ModemInfo /
// CDialogZT647ModemInfo (the ZT647's given the firmware version), CDialogZT645ModemAlarm /
// CDialogZT647ModemAlarm, CDialogZT645History / CDialogZT647History, CDialogZT645Alarm /
// CDialogZT647Alarm, CDialogZT645Pin / CDialogZT647Pin, CDialogZT645PAP / CDialogZT647PAP;
// CDialogZT645OutputDevices, CDialogZT645PrinterFlags (given the firmware version);
// CDialogZT647Battery, CDialogZT647PowerInfo.
extern panel_info_dialog_t<zt645_data_t, zt645_log_settings_t> zt645_info_dialog;
extern panel_info_dialog_t<zt645_data_t, zt645_log_settings_t> zt647_info_dialog;
extern panel_settings_dialog_t<zt645_log_settings_t> zt645_log_settings_dialog;
extern panel_settings_dialog_t<zt645_log_settings_t> zt647_log_settings_dialog;
extern panel_settings_dialog_t<zt645_display_t> zt645_display_dialog;
extern panel_settings_dialog_t<zt645_display_t> zt647_display_dialog;
extern panel_settings_dialog_t<zt645_pressure_t> zt645_pressure_dialog;
extern panel_settings_dialog_t<zt645_pressure_t> zt647_pressure_dialog;
extern panel_settings_dialog_t<zt645_byte_t> zt645_switch_off_dialog;
extern panel_settings_dialog_t<zt645_byte_t> zt647_switch_off_dialog;
extern panel_block_dialog_t zt645_modem_dialog;
extern panel_block_dialog_t zt647_modem_dialog;
extern panel_settings_dialog_t<zt645_modem_alarm_t> zt645_modem_alarm_dialog;
extern panel_settings_dialog_t<zt645_modem_alarm_t> zt647_modem_alarm_dialog;
extern panel_settings_dialog_t<zt645_history_t> zt645_history_dialog;
extern panel_settings_dialog_t<zt645_history_t> zt647_history_dialog;
extern panel_settings_dialog_t<zt645_alarm_t> zt645_alarm_dialog;
extern panel_settings_dialog_t<zt645_alarm_t> zt647_alarm_dialog;
extern panel_settings_dialog_t<zt645_pin_t> zt645_pin_dialog;
extern panel_settings_dialog_t<zt645_pin_t> zt647_pin_dialog;
extern panel_settings_dialog_t<zt645_pap_t> zt645_pap_dialog;
extern panel_settings_dialog_t<zt645_pap_t> zt647_pap_dialog;
extern panel_settings_dialog_t<zt645_byte_t> zt645_output_devices_dialog;
extern panel_block_dialog_t zt645_printer_dialog;
extern panel_settings_dialog_t<zt645_byte_t> zt647_battery_dialog;
extern panel_settings_dialog_t<zt647_power_alarm_t> zt647_power_dialog;

// The command numbers beyond those of zt643_device.h: base + 8 panel display, 9 default
// pressure, 10 power-off time, 11 modem settings, 12 modem alarm thresholds, 13 PIN, 14 PAP;
// the ZT645's 15 printer options, 16 external-device option, 17 history, 18 exceedance
// signalling; the ZT647's 15 battery, 16 power-failure signalling, 17 history, 18 exceedance
// signalling.
enum : int {
    ZT645_CMD_BASE = 2200,
    ZT647_CMD_BASE = 2300,
    PANEL_CMD_DISPLAY = 8,
    PANEL_CMD_PRESSURE = 9,
    PANEL_CMD_SWITCH_OFF = 10,
    PANEL_CMD_MODEM = 11,
    PANEL_CMD_MODEM_ALARM = 12,
    PANEL_CMD_PIN = 13,
    PANEL_CMD_PAP = 14,
    ZT645_CMD_PRINTER = 15,
    ZT645_CMD_OUTPUT_DEVICES = 16,
    ZT647_CMD_BATTERY = 15,
    ZT647_CMD_POWER = 16,
    PANEL_CMD_HISTORY = 17,
    PANEL_CMD_ALARM = 18,
};

// The device functions of the two models.
enum : int {
    ZT645_FN_MEMORY = 8,
    ZT645_FN_CLOCK = 9,
    ZT645_FN_LOG_READ = 10,
    ZT645_FN_LOG_WRITE = 11,
    ZT645_FN_ERASE = 14,
    ZT645_FN_DISPLAY_READ = 15,
    ZT645_FN_DISPLAY_WRITE = 16,
    ZT645_FN_PRESSURE_READ = 17,
    ZT645_FN_PRESSURE_WRITE = 18,
    ZT645_FN_MODEM_READ = 19,
    ZT645_FN_MODEM_WRITE = 20,
    ZT645_FN_MODEM_ALARM_READ = 21,
    ZT645_FN_MODEM_ALARM_WRITE = 22,
    ZT645_FN_ALARM_READ = 23,
    ZT645_FN_ALARM_WRITE = 24,
    ZT645_FN_PIN = 25,
    ZT645_FN_PAP = 26,
    ZT645_FN_PRINTER_READ = 27,
    ZT645_FN_PRINTER_WRITE = 28,
    ZT645_FN_SWITCH_OFF_READ = 29,
    ZT645_FN_SWITCH_OFF_WRITE = 30,
    ZT645_FN_OPTION_READ = 31,
    ZT645_FN_OPTION_WRITE = 32,
    ZT645_FN_HISTORY_READ = 33,
    ZT645_FN_HISTORY_WRITE = 34,
    ZT647_FN_BATTERY_READ = 25,
    ZT647_FN_BATTERY_WRITE = 26,
    ZT647_FN_POWER_READ = 27,
    ZT647_FN_POWER_WRITE = 28,
    ZT647_FN_PIN = 29,
    ZT647_FN_PAP = 30,
    ZT647_FN_SWITCH_OFF_READ = 33,
    ZT647_FN_SWITCH_OFF_WRITE = 34,
    ZT647_FN_OPTION_READ = 35,
    ZT647_FN_HISTORY_READ = 37,
    ZT647_FN_HISTORY_WRITE = 38,
};

// What the two models share, told apart by their rows.
class CDevicePanel645 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    void GetFunctionText(int function, QString &text) const override;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(Base() + PANEL_CMD_DATA, 0, 0); }
    bool ReadLoggingMemoryNow();
    void ReadLoggingMemory() override { ReadLoggingMemoryNow(); }
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory();

    bool IsZT647() const;
    int Base() const { return IsZT647() ? ZT647_CMD_BASE : ZT645_CMD_BASE; }

    int ShowInfo();
    bool SetClock();
    bool EraseMemory();
    // The settings command of a number (base + n); false when it is none or did not write.
    bool EditSettings(int command);
    // The external-device option byte read and compared: true only when it is wanted; a
    // read answering another value shows message (with icon).
    bool CheckOption(uint8_t wanted, unsigned message, unsigned icon);
    bool CheckModem();
    bool CheckPrinter();

private:
    bool EditBlock(panel_block_dialog_t &dialog, int read_function, int write_function,
                   bool with_first_word, bool modem_check);
    // Whether a settings command's dialog is there (false for a number without one).
    bool DialogAvailable(int command) const;
};

class CDeviceZT645 : public CDevicePanel645 {
public:
    using CDevicePanel645::CDevicePanel645;
};

class CDeviceZT647 : public CDevicePanel645 {
public:
    using CDevicePanel645::CDevicePanel645;
};

// The factory rows' constructors of the two models (types 62, 63) and takes them back.
void DeviceRegisterZT645();
void DeviceUnregisterZT645();
