// The network devices that follow the ZT432's pattern (zt432_device.h): CDeviceZT436 (a
// four-input network module with a logging memory), CDeviceZT826 (a gas and temperature
// monitor with five inputs and a logging memory) and CDeviceZT952 (a particulate-matter meter
// with analogue, relay and K480 outputs). Each has a status and a data view, one configuration
// routine written with a password (the ZT952's settings have none), the logging settings,
// firmware loading and the database, graph, report and comment rows.
//
// The ZT436's configuration is the 148-byte block of function 6, filled from the current-data
// record; the ZT826's the 856-byte block read (6) and written back (7) whole, the bytes the
// sheet does not edit as read; the ZT952's the 80-byte settings (4/5). The ZT952 also runs its
// test dialog (the 24-byte record of function 6) and corrects its two outputs against a
// measured level. Every block is read and written through the named fields of its record
// (records/zt436_record.h, zt826_record.h, zt952_record.h).
//
// The dialogs are other folders' windows reached through the slots below; while one is empty
// its command is disabled and the routine refuses. Passwords are cleared from the forms and the
// blocks once the request is made.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>

#include "device/zt432_device.h"
#include "records/zt436_record.h"
#include "records/zt826_record.h"
#include "records/zt952_record.h"

// --- ZT436 ---------------------------------------------------------------------------------

// The configuration sheet (caption 2240; "Hasło", "Ogólne", "Sieć", "Wejścia").
struct zt436_config_form_t {
    QString title;
    uint8_t protocol = 0; // the current-data byte at 32
    zt_net_password_form_t password;
    int ethernet = 0;
    int ip_config = 0;
    uint32_t address[3] = {}; // address, mask, gateway
    uint8_t input_type[ZT436_INPUTS] = {};
    QString input_name[ZT436_INPUTS];
    QString name;
};
extern vqxw::slot<bool(QWidget *parent, zt436_config_form_t &form)> zt436_config_dialog;

enum : int {
    ZT436_CMD_DATA = 4101,
    ZT436_CMD_STATUS = 4102,
    ZT436_CMD_CONFIG = 4103,
    ZT436_CMD_FIRMWARE = 4105,
    ZT436_CMD_LOGGING = 4106,
};

// The 148-byte block of the sheet's values (passwords included; the caller clears it).
zt436_config_write_t Zt436ConfigBlock(const zt436_config_form_t &form);

class CDeviceZT436 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT436_CMD_DATA, 0, 0); }

    bool EditConfig();
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory() const;
};

// --- ZT826 ---------------------------------------------------------------------------------

// The configuration sheet (caption 2240; "Hasło", "Ogólne", "Sieć", "Wejścia"). The inputs are
// "CO2:", "O2:", "Temperatura:", "0-10V:", "K480:".
struct zt826_config_form_t {
    QString title;
    uint8_t target = 0; // the current-data byte at 42
    zt_net_password_form_t password;
    int ethernet = 0;
    int ip_config = 0;
    uint32_t address[4] = {};
    QString input_name[VQXC_ZT826_INPUTS];
    bool input_active[VQXC_ZT826_INPUTS] = {}; // "Aktywne"
    uint32_t sensor_type = 0;                  // "TK" / "TN"
    QString name;
};
extern vqxw::slot<bool(QWidget *parent, zt826_config_form_t &form)> zt826_config_dialog;

enum : int {
    ZT826_CMD_DATA = 4501,
    ZT826_CMD_STATUS = 4502,
    ZT826_CMD_CONFIG = 4503,
    ZT826_CMD_FIRMWARE = 4505,
    ZT826_CMD_LOGGING = 4506,
};

// The sheet's values put back into the block as read (passwords included; the caller clears
// it); the bytes the sheet does not edit stay.
void Zt826PutConfig(const zt826_config_form_t &form, zt826_settings_t *block);

class CDeviceZT826 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT826_CMD_DATA, 0, 0); }

    bool EditConfig();
    int OpenData(int kind, int variant, int argument);
    device_log_memory_t LogMemory() const;
};

// --- ZT952 ---------------------------------------------------------------------------------

// The settings dialog (3198 "ZT-952 - ustawienia"): the current-data values at 56 and 28 and
// the settings it edits.
struct zt952_settings_form_t {
    QString title;
    uint32_t value56 = 0, value28 = 0;
    vqxs_zt952_settings_t settings{};
};
// The test dialog (4594 "ZT-952 - test"): the test record's first 16 bytes and its value at 16.
// Its calibration groups call CalibrateCurrentOutput / CalibrateVoltageOutput.
struct zt952_test_form_t {
    QString title;
    uint8_t outputs[16] = {};
    uint32_t value16 = 0;
};
extern vqxw::slot<bool(QWidget *parent, zt952_settings_form_t &form)> zt952_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, class CDeviceZT952 &device, zt952_test_form_t &form)>
    zt952_test_dialog;

enum : int {
    ZT952_CMD_DATA = 7901,
    ZT952_CMD_STATUS = 7902,
    ZT952_CMD_SETTINGS = 7903,
    ZT952_CMD_FIRMWARE = 7905,
    ZT952_CMD_LOGGING = 7906,
    ZT952_CMD_TEST = 7911,
};

// The correction of an output whose present level is present when the measured level is
// measured: ((present - measured) * 100000 + present / 2) / present, truncated, computed in 64
// bits (16-bit levels overflow 32). False when present is below the output's least (9000 for
// the current output, 4500 for the voltage output) or the correction exceeds 5000 (5 %).
bool Zt952OutputCorrection(uint16_t present, uint16_t measured, uint16_t least,
                           int16_t *correction);

class CDeviceZT952 : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(ZT952_CMD_DATA, 0, 0); }

    // The named fields of the current-data record under the device lock (zero without one).
    vqxs_zt952_fields_t Fields() const;

    bool EditSettings();
    int RunTest();
    // Measured 0xFFFF clears the correction; the correction written in *correction. False
    // (silently) when the level is too low or the correction too large; a failed read or write
    // has shown its error.
    bool CalibrateCurrentOutput(uint16_t measured, int16_t *correction);
    bool CalibrateVoltageOutput(uint16_t measured, int16_t *correction);

private:
    bool CalibrateOutput(bool current, uint16_t measured, int16_t *correction);
};

// The factory rows of the ZT436, ZT826 and ZT952 (types 45, 74, 112) and takes them back.
void DeviceRegisterZT436();
void DeviceUnregisterZT436();
