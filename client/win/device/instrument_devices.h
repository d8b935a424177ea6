// Other makers' instruments served by the server's drivers of their own: the MA500 air-velocity
// meter, the MEMMERT chamber, the MML16R letter board, the MPP04 flow meter, the ODE2 inverter,
// the PCC50 pressure meter, the PLANET_ICA102 camera, the SR50A distance sensor, the WSH wind
// and solar hybrid and the WXT520 weather transmitter. Each is a row of CDeviceModelBase
// (io_module_device.h): its data command opens its view, its logging-settings command runs the
// generic routine, the generic logged-data commands open the site's cached data where the class
// has them (the MPP04 and PCC50 answer them with failure), a command that has nothing to do
// answers done.
//
// Routines of their own: the MML16R's displayed list (1002 read, 1001 write, as the other text
// boards), the WXT520's measurement reset (2, after a question), and for the data views the
// ODE2's mode (2) and speed limit (1000, 1-600 tenths) and the WSH status text. The dialogs are
// other folders' windows, reached through the slots below (empty: the command is disabled).
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "device/io_module_device.h"
#include "records/instrument_records.h"
#include "records/meter_records.h"
#include "ui/slot.h"

enum : int {
    MA500_CMD_DATA = 6301,
    MEMMERT_CMD_DATA = 7601,
    MEMMERT_CMD_LOGGING = 7602,
    MML16R_CMD_DATA = 6601,
    MML16R_CMD_SETTINGS = 6602,
    MPP04_CMD_DATA = 2601,
    MPP04_CMD_LOGGING = 2602,
    MPP04_CMD_COMM = 2603,
    ODE2_CMD_DATA = 5501,
    ODE2_CMD_NOTHING = 5502,
    ODE2_CMD_LOGGING = 5503,
    PCC50_CMD_DATA = 2901,
    PCC50_CMD_LOGGING = 2902,
    PCC50_CMD_COMM = 2903,
    PLANET_CMD_STATUS = 2101,
    PLANET_CMD_PREVIEW = 2102,
    SR50A_CMD_DATA = 4601,
    SR50A_CMD_NOTHING = 4602,
    SR50A_CMD_LOGGING = 4603,
    WSH_CMD_DATA = 8201,
    WSH_CMD_LOGGING = 8202,
    WXT520_CMD_DATA = 5402,
    WXT520_CMD_LOGGING = 5403,
    WXT520_CMD_RESET = 5404,
};

// The ODE2 speed limit the value dialog edits: tenths, minimum..maximum.
constexpr int kODE2SpeedLimitMin = 1;
constexpr int kODE2SpeedLimitMax = 600;
struct ode2_speed_limit_form_t {
    QString title;
    int value = 0;
    int minimum = kODE2SpeedLimitMin, maximum = kODE2SpeedLimitMax;
    int decimals = 1;
};

extern vqxw::slot<bool(QWidget *parent, CSite *site, QByteArray &list)> mml16r_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, ode2_speed_limit_form_t &form)> ode2_speed_limit_dialog;

class CDeviceMA500 : public CDeviceModelBase {
public:
    CDeviceMA500(vqxc::device *device, CSite *site);
};
class CDeviceMemmert : public CDeviceModelBase {
public:
    CDeviceMemmert(vqxc::device *device, CSite *site);
};
class CDeviceMML16R : public CDeviceModelBase {
public:
    CDeviceMML16R(vqxc::device *device, CSite *site);
    bool EditSettings();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};
class CDeviceMPP04 : public CDeviceModelBase {
public:
    CDeviceMPP04(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};
class CDeviceODE2 : public CDeviceModelBase {
public:
    CDeviceODE2(vqxc::device *device, CSite *site);
    bool SetMode(uint8_t mode);
    // The value dialog from the present limit; a value outside 1-600 is not sent.
    bool EditSpeedLimit();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};
class CDevicePCC50 : public CDeviceModelBase {
public:
    CDevicePCC50(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};
// The camera's default view is command 1, which nothing handles: nothing opens.
class CDevicePlanetICA102 : public CDeviceModelBase {
public:
    CDevicePlanetICA102(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};
class CDeviceSR50A : public CDeviceModelBase {
public:
    CDeviceSR50A(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};
class CDeviceWSH : public CDeviceModelBase {
public:
    CDeviceWSH(vqxc::device *device, CSite *site);
    // The status lines of a 40-byte current-data record ("\r\n" between them, none while the
    // status-valid byte 38 is clear); the number of lines.
    static int GetStatusText(const uint8_t *record, QString &text);
};
class CDeviceWXT520 : public CDeviceModelBase {
public:
    CDeviceWXT520(vqxc::device *device, CSite *site);
    // After the question; false on No.
    bool ResetMeasurements();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

// The rows of the classes of this file, by type code (null: none of them).
const device_model_row_t *DeviceInstrumentRow(int type);

void DeviceRegisterInstruments();
void DeviceUnregisterInstruments();
