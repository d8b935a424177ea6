// The maker's small models that need little more than a data view: the ZT548SER serial
// anemometer set, the ZT647GPRS recorder (with its alarm table), the ZT667 transmitter (its
// information from the current-data record), the ZT672 controller (its status view and its
// 112-byte configuration, functions 4 read and 2 write) and the ZT691 module. Each is a row of
// CDeviceModelBase (io_module_device.h): the data command opens its view, the logging settings
// run the generic routine, the generic logged-data commands open the site's cached data.
//
// The ZT667 information and the ZT672 configuration sheet are other folders' windows, reached
// through the slots below (empty: the command is disabled). The ZT672 configuration carries the
// controller's password: the record is wiped once the write has run or the sheet was left.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include "device/io_module_device.h"
#include "records/zt667_record.h"
#include "records/zt672_record.h"
#include "ui/slot.h"

enum : int {
    ZT548SER_CMD_DATA = 5802,
    ZT647GPRS_CMD_DATA = 4001,
    ZT667_CMD_DATA = 4801,
    ZT667_CMD_NOTHING = 4802,
    ZT667_CMD_LOGGING = 4803,
    ZT667_CMD_INFO = 4804,
    ZT672_CMD_DATA = 8601,
    ZT672_CMD_STATUS = 8602,
    ZT672_CMD_CONFIG = 8603,
    ZT672_CMD_LOGGING = 8604,
    ZT691_CMD_DATA = 3001,
    ZT691_CMD_LOGGING = 3002,
    ZT691_CMD_COMM = 3003,
};

struct zt667_info_form_t {
    QString title;
    QString model;   // "ZT-667E", "ZT-667", "ZT-667TE" or "ZT-667T"
    QString version; // "<model> v<a>.<b>.<c> "
    QString date;    // "yyyy-mm-dd "
    QString address, serial;
};
// The form of a ZT667 current-data record.
zt667_info_form_t Zt667InfoForm(const zt667_data_t &data);

extern vqxw::slot<bool(QWidget *parent, const zt667_info_form_t &form)> zt667_info_dialog;
// The configuration sheet on the device and the record it edits in place; true on OK.
extern vqxw::slot<bool(QWidget *parent, CDeviceGeneric &device, zt672_config_record_t &config)>
    zt672_config_dialog;

class CDeviceZT548Ser : public CDeviceModelBase {
public:
    CDeviceZT548Ser(vqxc::device *device, CSite *site);
};

class CDeviceZT647GPRS : public CDeviceModelBase {
public:
    CDeviceZT647GPRS(vqxc::device *device, CSite *site);
    const device_alarm_entry_t *GetAlarmTable() const override;
};

class CDeviceZT667 : public CDeviceModelBase {
public:
    CDeviceZT667(vqxc::device *device, CSite *site);
    int ShowInfo();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

class CDeviceZT672 : public CDeviceModelBase {
public:
    CDeviceZT672(vqxc::device *device, CSite *site);
    // Read, sheet, write; true also when the sheet was cancelled (nothing written).
    bool EditConfiguration();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

class CDeviceZT691 : public CDeviceModelBase {
public:
    CDeviceZT691(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};

// The rows of the classes of this file, by type code (null: none of them).
const device_model_row_t *DeviceSmallModelRow(int type);

void DeviceRegisterSmallModels();
void DeviceUnregisterSmallModels();
