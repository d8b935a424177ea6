// The carbon-dioxide meters ZT820 and ZT824, the ZT827 transmitter and the ZT821 relay module.
//
// The ZT820 and ZT824 read and write their settings record (functions 3 and 4, ten 16-bit
// words: the logging period and its on/off byte, the averaged samples, the alarm and meter
// flags, the four alarm thresholds, signed for alarm 2 when it follows the temperature), set
// the clock (5), erase the logging memory (ZT820 9, ZT824 8) and read it directly (ZT820 10,
// ZT824 9) unless the server reads it; the ZT820 also restores its factory calibration (6).
// The ZT827 shows its identity, edits its flash settings (3/4) and takes a new carbon-dioxide
// value as its calibration (5). The ZT821 switches its relays from its data view (2).
//
// The dialogs are other folders' windows, reached through the slots below; while one is empty
// its command is disabled and the routine refuses. The data views come with their templates'
// factories; until then the data commands are disabled.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>

#include "device/device_generic.h"
#include "records/zt667_record.h"
#include "records/zt820_record.h"
#include "records/zt821_record.h"
#include "ui/slot.h"

enum : int {
    ZT820_CMD_DATA = 3301,
    ZT820_CMD_SETTINGS = 3302,
    ZT820_CMD_CLOCK = 3303,
    ZT820_CMD_FACTORY_CAL = 3304,
    ZT820_CMD_ERASE = 3306,
    ZT824_CMD_DATA = 4701,
    ZT824_CMD_SETTINGS = 4702,
    ZT824_CMD_CLOCK = 4703,
    ZT824_CMD_ERASE = 4705,
    ZT827_CMD_DATA = 5901,
    ZT827_CMD_LOGGING = 5903,
    ZT827_CMD_INFO = 5904,
    ZT827_CMD_FLASH = 5905,
    ZT827_CMD_CALIBRATION = 5906,
    ZT821_CMD_DATA = 3501,
    ZT821_CMD_LOGGING = 3503,
};

// The settings of a ZT820 or ZT824 as its dialog shows them.
struct zt820_settings_form_t {
    QString title;
    bool zt824 = false;
    // ZT820 only: firmware 2.02.02 or newer, and bit 0 of the CO2 mode word (CO2 in hundredths
    // of a per cent instead of ppm).
    bool newer_firmware = false;
    bool co2_percent = false;
    bool logging_on = false;   // "Włączona"
    unsigned period = 1;       // minutes, 1-255
    unsigned samples = 1;      // averaged CO2 samples, 1-16
    bool temperature = false;  // "Pomiar temperatury"
    bool alarm2_temperature = false; // alarm 2 follows the temperature, else CO2
    bool buzzer_alarm1 = false, buzzer_alarm2 = false;
    bool overwrite = false;    // overwrite the oldest data when the memory is full
    bool buzzer_active = false;
    bool backlight = false;
    // Alarm 1 low and high, alarm 2 low and high; alarm 2's signed when it follows the
    // temperature.
    int32_t thresholds[4] = {};
};
// The form of a settings record with the logging-running state, and the record to write from
// the form (the bits the form does not show kept from the record as read).
void Zt820FormFromSettings(const zt820_settings_t &settings, bool logging_running,
                           zt820_settings_form_t *form);
zt820_settings_t Zt820SettingsFromForm(const zt820_settings_t &read,
                                       const zt820_settings_form_t &form);

struct zt827_info_form_t {
    QString title;
    QString type, serial, address;
};
struct zt827_flash_form_t {
    QString title;
    zt827_flash_record_t record{};
    uint16_t co2 = 0; // the present reading
};
struct zt827_calibration_form_t {
    QString title;
    uint16_t co2 = 0; // the present reading; on OK the new value
};

extern vqxw::slot<bool(QWidget *parent, zt820_settings_form_t &form)> zt820_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, zt820_settings_form_t &form)> zt824_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, const zt827_info_form_t &form)> zt827_info_dialog;
extern vqxw::slot<bool(QWidget *parent, zt827_flash_form_t &form)> zt827_flash_dialog;
extern vqxw::slot<bool(QWidget *parent, zt827_calibration_form_t &form)> zt827_calibration_dialog;

// "ZT-827 v%u.%u.%u " of a firmware number (major x 10000 + minor x 100 + patch).
QString Zt827TypeText(unsigned version);

// Firmware number from which the ZT820 lets the user read its memory directly while the server's
// automatic read runs (2.02.02).
constexpr unsigned kZT820DirectReadFirmware = 20202;

class CDeviceZT820 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(DataCommand(), 0, 0); }

    bool EditSettings();
    // The clock routine of both meters.
    bool SetClock();
    // Declining the question counts as done.
    int RestoreFactoryCalibration();
    int EraseMemory();
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory() const;

protected:
    virtual bool IsZT824() const { return false; }
    int DataCommand() const { return IsZT824() ? ZT824_CMD_DATA : ZT820_CMD_DATA; }
};

class CDeviceZT824 : public CDeviceZT820 {
public:
    using CDeviceZT820::CDeviceZT820;
    const site_command_row_t *GetCommandTable() const override;

protected:
    bool IsZT824() const override { return true; }
};

class CDeviceZT827 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT827_CMD_DATA, 0, 0); }

    int ShowInfo();
    bool EditFlashSettings();
    bool Calibrate();
};

class CDeviceZT821 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT821_CMD_DATA, 0, 0); }

    // Relay 0-7 switched on or off: true when it has that state now (a relay already in it is
    // left alone); false for another relay number, without communication or when the request
    // failed.
    bool SetRelay(int relay, bool state);
};

void DeviceRegisterCO2Meters();
void DeviceUnregisterCO2Meters();
