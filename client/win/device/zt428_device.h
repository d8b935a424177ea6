// The ZT428 bus converter with its rain gauge: CDeviceZT428. Besides the identity, the
// communication settings and the logged data (the logging memory read directly, function 12),
// it edits the logging period (9/10) and the rain gauge's calibration (14/15), the serial
// number (5/6, a service command), sets the clock (8), resets the rain counter (13, firmware
// 1.05 on), changes its bus address (1 then 1000, firmware 1.09 on) and erases the memory
// (16, firmware 1.13 on). The firmware version is major * 256 + minor of the record.
//
// Dialogs of other folders through the slots below (empty: the command is disabled).
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>

#include "device/zt416_device.h"
#include "records/zt428_record.h"

struct zt428_settings_form_t {
    QString title;
    uint32_t period = 0;
    uint32_t coefficient = 0; // 0.001 mm a pulse
    bool old_firmware = false; // below 1.02
};
struct zt428_serial_form_t {
    QString title;
    uint32_t serial = 0;
};
struct zt428_address_form_t {
    QString title;
    uint8_t old_address = 0;
    uint8_t new_address = 0; // 1-99
    bool update_config = false;
};

extern vqxw::slot<bool(QWidget *parent, const zt_panel_info_form_t &form)> zt428_info_dialog;
extern vqxw::slot<bool(QWidget *parent, zt428_settings_form_t &form)> zt428_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, zt428_serial_form_t &form)> zt428_serial_dialog;
extern vqxw::slot<bool(QWidget *parent, zt428_address_form_t &form)> zt428_address_dialog;

enum : int {
    ZT428_CMD_COMM = 701,
    ZT428_CMD_DATA = 702,
    ZT428_CMD_INFO = 703,
    ZT428_CMD_SERIAL = 704,
    ZT428_CMD_SETTINGS = 705,
    ZT428_CMD_CLOCK = 706,
    ZT428_CMD_RESET_RAIN = 707,
    ZT428_CMD_ADDRESS = 708,
    ZT428_CMD_ERASE = 709,
};

// The address the address dialog accepts.
constexpr bool Zt428AddressValid(int address) { return address >= 1 && address <= 99; }

class CDeviceZT428 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    const device_alarm_entry_t *GetAlarmTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void GetFunctionText(int function, QString &text) const override;
    void OpenDefaultView() override { ExecuteCommand(ZT428_CMD_DATA, 0, 0); }

    // major * 256 + minor of the record, under the device lock (0 without one).
    int GetFirmwareVersion() const;

    int ShowInfo();
    bool EditSettings();
    bool EditSerialNumber();
    bool SetClock();
    bool ResetRainCounter();
    bool ChangeAddress();
    bool EraseMemory();
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory() const;
};

void DeviceRegisterZT428();
void DeviceUnregisterZT428();
