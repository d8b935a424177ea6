// The ZT-684 weather station: CDeviceZT684, and CProgressZT684, the wait dialog of its
// firmware upload that words the station's programming steps (progress codes 7410-7422).
//
// Besides its status and results views, the station's serial number (2/3), restart (8), the
// settings sheet (13/14), the clock (11), the firmware (9: the file's bytes and one zero
// byte), erasing the logging memory (21), resetting the rain gauge (12) and its ST62 module's
// status and calibration (15/16). The commands that talk to the station itself need it ready:
// communicating and the station flag of the current-data record set (message 5082 otherwise).
//
// The logged data: with the automatic reading off the memory is read directly (function 19,
// the direct request); with it on the server's database is brought up to date first (the
// database request, unless nothing is left to read), then the site's cached data opens. The
// series are the modules' variables by type: up to 72 of them (nine modules of type 3).
//
// The settings record carries the GSM PIN, the data and settings passwords and the GPRS
// password: the copies the routine makes are wiped once the request is done, and none of it
// is logged.
//
// Dialogs of other folders through the slots below (empty: the command is disabled).
//
// Threads: user-interface thread (as CDeviceGeneric); CProgressZT684 as CSiteProgress.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_generic.h"
// The station's driver records name a member "slots", which Qt's keyword macro would eat.
#pragma push_macro("slots")
#undef slots
#include "records/zt684_record.h"
#pragma pop_macro("slots")
#include "site/progress_dialog.h"

struct zt684_serial_form_t {
    QString title;
    uint16_t serial = 0;
};

// The settings sheet's values. The twelve texts are, in order, the record's texts at bytes 13,
// 22, 43, 64, 85, 94, 13 (again: the seventh is the one written), 123, 139, 155, 171 and 187.
constexpr int ZT684_SETTINGS_TEXTS = 12;
struct zt684_settings_form_t {
    QString title;
    QString name; // the station identifier (byte 0)
    uint16_t log_period = 0; // byte 10
    uint32_t rain_calibration = 0; // byte 108
    uint8_t option[6] = {}; // bytes 112, 113, 114, 115, 118, 119
    uint16_t snow_height = 0; // byte 120
    uint8_t mode = 0; // the transmission mode (byte 193)
    QString text[ZT684_SETTINGS_TEXTS];
};

// The ST62 record for the calibration dialog (edited in place: its bytes 20-25 are written)
// and for the status dialog.
struct zt684_st62_form_t {
    QString title;
    zt684_calibration_t record{};
};

extern vqxw::slot<bool(QWidget *parent, zt684_serial_form_t &form)> zt684_serial_dialog;
extern vqxw::slot<bool(QWidget *parent, zt684_settings_form_t &form)> zt684_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, zt684_st62_form_t &form)> zt684_calibration_dialog;
extern vqxw::slot<bool(QWidget *parent, const zt684_st62_form_t &form)> zt684_st62_info_dialog;

enum : int {
    ZT684_CMD_STATUS = 1201,
    ZT684_CMD_DATA = 1202,
    ZT684_CMD_SERIAL = 1203,
    ZT684_CMD_RESTART = 1204,
    ZT684_CMD_SETTINGS = 1205,
    ZT684_CMD_CLOCK = 1206,
    ZT684_CMD_FIRMWARE = 1207,
    ZT684_CMD_ERASE = 1209,
    ZT684_CMD_RESET_RAIN = 1210,
    ZT684_CMD_ST62_CALIBRATION = 1211,
    ZT684_CMD_ST62_STATUS = 1212,
    ZT684_CMD_COMM = 1213,
};

// The settings sheet's values of a record, and the record from them: every number and byte the
// sheet edits to its place, each text cut to its field (its terminating zero included), the
// bytes 12, 116 and 122 from the transmission mode (1, 2, 3 or 4), every other byte as it was.
// A text is its field's bytes up to the first zero (a field without one: all its bytes), one
// character per byte.
void Zt684SettingsToForm(const zt684_settings_t &record, zt684_settings_form_t &form);
void Zt684SettingsFromForm(const zt684_settings_form_t &form, zt684_settings_t &record);
// The form's texts overwritten and emptied (its secrets go with the request).
void Zt684SettingsFormWipe(zt684_settings_form_t &form);

// The series of the station's modules, in module order, for the site and device names and the
// input name of each module (input i + 1 of the device names module i).
std::vector<std::string> Zt684VariablePaths(const std::string &site, const std::string &device,
                                            const zt684_device_data_t &data,
                                            const std::vector<std::string> &inputs);

// What the firmware dialog shows for a progress record: the status text of a programming step,
// the bar at the percentage 7418 carries, or nothing (PROGRESS_SHOW_NOTHING) for every other
// code, which the site dialog words.
progress_show_t Zt684FirmwareStep(const progress_record_t &record);

class CProgressZT684 : public CSiteProgress {
public:
    explicit CProgressZT684(QWidget *parent);

protected:
    void OnProgressUpdate() override;
};

class CDeviceZT684 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    const device_alarm_entry_t *GetAlarmTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void GetFunctionText(int function, QString &text) const override;
    void OpenDefaultView() override { ExecuteCommand(ZT684_CMD_DATA, 0, 0); }

    // Communicating with the station flag of the current-data record set.
    bool IsStationReady() const;
    // CheckCommunication, then message 5082 when the station is not ready.
    bool CheckStation();

    bool EditSerialNumber();
    bool Restart();
    bool EditSettings();
    bool SetClock();
    bool LoadFirmware();
    bool EraseMemory();
    bool ResetRainGauge();
    bool CalibrateST62();
    bool ShowST62Status();
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory() const;
    // The server's database brought up to date before its data opens: nothing when the
    // automatic reading is off, the memory is empty or all of it has been read.
    bool UpdateServerDatabase();

private:
    zt684_device_data_t Record() const;
};

void DeviceRegisterZT684();
void DeviceUnregisterZT684();
