// The maker's small models: ZT548SER, ZT647GPRS, ZT667, ZT672 and ZT691.
#include "device/small_model_devices.h"

#include <cstring>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/single_view_devices.h"
#include "device/zt416_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, const zt667_info_form_t &)> zt667_info_dialog{"zt667_info_dialog"};
vqxw::slot<bool(QWidget *, CDeviceGeneric &, zt672_config_record_t &)> zt672_config_dialog{
    "zt672_config_dialog"};

namespace {

using vqxw::IDS_DEVICE_CMD_DATA;
using vqxw::IDS_K480_CMD_LOGGING;
using vqxw::IDS_K480_CMD_SETUP;

const site_command_row_t kZT548SerRows[] = {
    DeviceCommandRow(ZT548SER_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    site_command_row_t{},
};
const site_command_row_t kZT647GPRSRows[] = {
    DeviceCommandRow(ZT647GPRS_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kZT667Rows[] = {
    DeviceCommandRow(ZT667_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT667_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT667_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kZT672Rows[] = {
    DeviceCommandRow(ZT672_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT672_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT672_CMD_CONFIG, vqxw::IDS_DEVICE_CMD_CONFIGURATION, 314, 1, 1),
    DeviceCommandRow(ZT672_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kZT691Rows[] = {
    DeviceCommandRow(ZT691_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT691_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(ZT691_CMD_COMM, IDS_K480_CMD_SETUP, 267, 0, 0),
    site_command_row_t{},
};

const int kZT691Always[] = {ZT691_CMD_COMM, 0};

const device_model_row_t kSmallModelRows[] = {
    {87, kZT548SerRows, ZT548SER_CMD_DATA, "CViewZT548SerData", 0, false, true, nullptr},
    {64, kZT647GPRSRows, ZT647GPRS_CMD_DATA, "CViewZT647GPRSData", 0, true, true, nullptr},
    {80, kZT667Rows, ZT667_CMD_DATA, "CViewZT667Data", ZT667_CMD_LOGGING, true, true, nullptr},
    {121, kZT672Rows, ZT672_CMD_DATA, "CViewZT672Data", ZT672_CMD_LOGGING, true, true, nullptr},
    {49, kZT691Rows, ZT691_CMD_DATA, "CViewZT691Data", ZT691_CMD_LOGGING, true, true,
     kZT691Always},
};

const device_model_row_t &small_row(int type) { return *DeviceSmallModelRow(type); }

device_alarm_entry_t small_alarm(uint16_t id, unsigned caption)
{
    device_alarm_entry_t e;
    e.id = id;
    e.caption = static_cast<int32_t>(caption);
    return e;
}

const device_alarm_entry_t kZT647GPRSAlarms[] = {
    small_alarm(1, vqxw::IDS_SMALL_ZT647GPRS_T1_LOW),
    small_alarm(2, vqxw::IDS_SMALL_ZT647GPRS_T1_HIGH),
    small_alarm(3, vqxw::IDS_SMALL_ZT647GPRS_T2_LOW),
    small_alarm(4, vqxw::IDS_SMALL_ZT647GPRS_T2_HIGH),
    small_alarm(5, vqxw::IDS_SMALL_ZT647GPRS_RH_LOW),
    small_alarm(6, vqxw::IDS_SMALL_ZT647GPRS_RH_HIGH),
    small_alarm(7, vqxw::IDS_SMALL_ZT647GPRS_P_LOW),
    small_alarm(8, vqxw::IDS_SMALL_ZT647GPRS_P_HIGH),
    small_alarm(9, vqxw::IDS_SMALL_ZT647GPRS_T1_ERROR),
    small_alarm(10, vqxw::IDS_SMALL_ZT647GPRS_T2_ERROR),
    small_alarm(11, vqxw::IDS_SMALL_ZT647GPRS_RH_ERROR),
    small_alarm(12, vqxw::IDS_SMALL_ZT647GPRS_P_ERROR),
    small_alarm(13, vqxw::IDS_SMALL_ZT647GPRS_LOW_BATTERY),
    small_alarm(14, vqxw::IDS_SMALL_ZT647GPRS_FLAT_BATTERY),
    small_alarm(15, vqxw::IDS_SMALL_ZT647GPRS_NO_POWER),
    small_alarm(16, vqxw::IDS_SMALL_ZT647GPRS_HARDWARE),
    device_alarm_entry_t{DEVICE_ALARM_END, 0, 0, -1, {}},
};

const device_maker_row_t kSmallModelMakers[] = {
    {87, DeviceMake<CDeviceZT548Ser>}, {64, DeviceMake<CDeviceZT647GPRS>},
    {80, DeviceMake<CDeviceZT667>},    {121, DeviceMake<CDeviceZT672>},
    {49, DeviceMake<CDeviceZT691>},
};

device_request_row_t small_zt672_row(int function, bool write)
{
    if (write)
        return {function, sizeof(zt672_config_record_t), vqxc_zt672_config_serialize, 0, nullptr};
    return {function, 0, nullptr, sizeof(zt672_config_record_t), vqxc_zt672_config_serialize};
}

void small_error(unsigned text)
{
    vqxw::message_box(nullptr, vqxw::load_string(text), QString(), vqxw::MB_OK);
}

} // namespace

const device_model_row_t *DeviceSmallModelRow(int type)
{
    return DeviceModelRowOf(kSmallModelRows, type);
}

zt667_info_form_t Zt667InfoForm(const zt667_data_t &data)
{
    zt667_info_form_t form;
    const bool humidity = data.humidity_present != 0, e = data.e_variant != 0;
    form.model = humidity ? (e ? QStringLiteral("ZT-667E") : QStringLiteral("ZT-667"))
                          : (e ? QStringLiteral("ZT-667TE") : QStringLiteral("ZT-667T"));
    const unsigned v = data.version;
    form.version = QString::asprintf("%s v%u.%u.%u ", form.model.toUtf8().constData(), v / 10000,
                                     v / 100 % 100, v % 100);
    form.date = QString::asprintf("%04u-%02u-%02u ", unsigned(data.year), unsigned(data.month),
                                  unsigned(data.day));
    form.address = QString::asprintf("%u", unsigned(data.address));
    form.serial = QString::asprintf("%u", unsigned(data.serial));
    return form;
}

CDeviceZT548Ser::CDeviceZT548Ser(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, small_row(87))
{
}

CDeviceZT647GPRS::CDeviceZT647GPRS(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, small_row(64))
{
}

const device_alarm_entry_t *CDeviceZT647GPRS::GetAlarmTable() const { return kZT647GPRSAlarms; }

CDeviceZT667::CDeviceZT667(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, small_row(80))
{
}

bool CDeviceZT667::RunOwnCommand(int command, int, int, int *result)
{
    switch (command) {
    case ZT667_CMD_NOTHING: *result = 1; return true;
    case ZT667_CMD_INFO: *result = ShowInfo(); return true;
    default: return false;
    }
}

bool CDeviceZT667::OwnCommandEnabled(int command, bool *enabled) const
{
    switch (command) {
    case ZT667_CMD_NOTHING: *enabled = true; return true;
    case ZT667_CMD_INFO:
        *enabled = GetState().code == DEVICE_STATE_OK && zt667_info_dialog.available();
        return true;
    default: return false;
    }
}

int CDeviceZT667::ShowInfo()
{
    if (!zt667_info_dialog.available() || !CheckCommunication())
        return 0;
    zt667_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt667_info_form_t form = Zt667InfoForm(data);
    form.title = GetDisplayName();
    zt667_info_dialog(nullptr, form);
    return 1;
}

CDeviceZT672::CDeviceZT672(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, small_row(121))
{
}

bool CDeviceZT672::RunOwnCommand(int command, int, int, int *result)
{
    switch (command) {
    case ZT672_CMD_STATUS:
        *result = DeviceOpenViewOf(*this, command, "CViewZT672Status");
        return true;
    case ZT672_CMD_CONFIG: *result = EditConfiguration() ? 1 : 0; return true;
    default: return false;
    }
}

bool CDeviceZT672::OwnCommandEnabled(int command, bool *enabled) const
{
    switch (command) {
    case ZT672_CMD_STATUS: *enabled = DeviceViewReady(*this, "CViewZT672Status"); return true;
    case ZT672_CMD_CONFIG: *enabled = zt672_config_dialog.available(); return true;
    default: return false;
    }
}

bool CDeviceZT672::EditConfiguration()
{
    if (!zt672_config_dialog.available() || !CheckCommunication())
        return false;
    zt672_config_record_t config{};
    bool done = false;
    if (SendRecords(vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                    small_zt672_row(VQXC_ZT672_FUNC_GET_CONFIG, false), nullptr, 0, &config,
                    sizeof config) != 1) {
        small_error(vqxw::IDS_SMALL_CONFIG_READ_ERROR);
    } else if (!zt672_config_dialog(nullptr, *this, config)) {
        done = true;
    } else if (SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                           small_zt672_row(VQXC_ZT672_FUNC_SET_CONFIG, true), &config,
                           sizeof config, nullptr, 0) != 1) {
        small_error(vqxw::IDS_SMALL_CONFIG_WRITE_ERROR);
    } else {
        done = true;
    }
    // The record holds the controller's password.
    explicit_bzero(&config, sizeof config);
    return done;
}

CDeviceZT691::CDeviceZT691(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, small_row(49))
{
}

// "Ustawienia komunikacyjne" has nothing to do for this module: it answers done.
bool CDeviceZT691::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, ZT691_CMD_COMM, result);
}

void DeviceRegisterSmallModels() { DeviceFactoryRegisterRows(kSmallModelMakers); }

void DeviceUnregisterSmallModels() { DeviceFactoryUnregisterRows(kSmallModelMakers); }
