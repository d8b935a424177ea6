// Other makers' instruments: MA500, MEMMERT, MML16R, MPP04, ODE2, PCC50, PLANET_ICA102, SR50A,
// WSH and WXT520.
#include "device/instrument_devices.h"

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/display_device.h"
#include "device/single_view_devices.h"
#include "device/zt416_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, CSite *, QByteArray &)> mml16r_settings_dialog{
    "mml16r_settings_dialog"};
vqxw::slot<bool(QWidget *, ode2_speed_limit_form_t &)> ode2_speed_limit_dialog{
    "ode2_speed_limit_dialog"};

namespace {

using vqxw::IDS_DEVICE_CMD_DATA;
using vqxw::IDS_K480_CMD_LOGGING;
using vqxw::IDS_K480_CMD_SETUP;

const site_command_row_t kMA500Rows[] = {
    DeviceCommandRow(MA500_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kMemmertRows[] = {
    DeviceCommandRow(MEMMERT_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(MEMMERT_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kMML16RRows[] = {
    DeviceCommandRow(MML16R_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(MML16R_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kMPP04Rows[] = {
    DeviceCommandRow(MPP04_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(MPP04_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(MPP04_CMD_COMM, IDS_K480_CMD_SETUP, 267, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kODE2Rows[] = {
    DeviceCommandRow(ODE2_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ODE2_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kPCC50Rows[] = {
    DeviceCommandRow(PCC50_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(PCC50_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(PCC50_CMD_COMM, IDS_K480_CMD_SETUP, 267, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kPlanetRows[] = {
    DeviceCommandRow(PLANET_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1),
    DeviceCommandRow(PLANET_CMD_PREVIEW, vqxw::IDS_INSTR_CMD_PREVIEW, 422, 0, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kSR50ARows[] = {
    DeviceCommandRow(SR50A_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(SR50A_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kWSHRows[] = {
    DeviceCommandRow(WSH_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(WSH_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kWXT520Rows[] = {
    DeviceCommandRow(WXT520_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(WXT520_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(WXT520_CMD_RESET, vqxw::IDS_INSTR_CMD_RESET, 314, 0, 1),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};

const int kMPP04Always[] = {MPP04_CMD_COMM, 0};
const int kPCC50Always[] = {PCC50_CMD_COMM, 0};
const int kODE2Always[] = {ODE2_CMD_NOTHING, 0};
const int kSR50AAlways[] = {SR50A_CMD_NOTHING, 0};

// {type, rows, data command, its view, logging command, logged data opens, default view,
// further commands always enabled}
const device_model_row_t kInstrumentRows[] = {
    {91, kMA500Rows, MA500_CMD_DATA, "CViewMA500Data", 0, false, true, nullptr},
    {103, kMemmertRows, MEMMERT_CMD_DATA, "CViewMemmertData", MEMMERT_CMD_LOGGING, true, true,
     nullptr},
    {92, kMML16RRows, MML16R_CMD_DATA, "CViewMML16RData", 0, false, true, nullptr},
    {67, kMPP04Rows, MPP04_CMD_DATA, "CViewMPP04Data", MPP04_CMD_LOGGING, false, true,
     kMPP04Always},
    {85, kODE2Rows, ODE2_CMD_DATA, "CViewODE2Data", ODE2_CMD_LOGGING, true, true, kODE2Always},
    {69, kPCC50Rows, PCC50_CMD_DATA, "CViewPCC50Data", PCC50_CMD_LOGGING, false, true,
     kPCC50Always},
    {61, kPlanetRows, PLANET_CMD_PREVIEW, "CViewPlanetICA102Data", 0, false, false, nullptr},
    {79, kSR50ARows, SR50A_CMD_DATA, "CViewSR50AData", SR50A_CMD_LOGGING, true, true,
     kSR50AAlways},
    {115, kWSHRows, WSH_CMD_DATA, "CViewWSHData", WSH_CMD_LOGGING, true, true, nullptr},
    {84, kWXT520Rows, WXT520_CMD_DATA, "CViewWXT520Data", WXT520_CMD_LOGGING, true, true,
     nullptr},
};

const device_model_row_t &instr_row(int type) { return *DeviceInstrumentRow(type); }

const device_maker_row_t kInstrumentMakers[] = {
    {91, DeviceMake<CDeviceMA500>},  {103, DeviceMake<CDeviceMemmert>},
    {92, DeviceMake<CDeviceMML16R>}, {67, DeviceMake<CDeviceMPP04>},
    {85, DeviceMake<CDeviceODE2>},   {69, DeviceMake<CDevicePCC50>},
    {61, DeviceMake<CDevicePlanetICA102>}, {79, DeviceMake<CDeviceSR50A>},
    {115, DeviceMake<CDeviceWSH>},   {84, DeviceMake<CDeviceWXT520>},
};

// The WSH status flags: the byte of each line, in the order shown.
struct instr_wsh_flag_t {
    int byte;
    unsigned text;
};
const instr_wsh_flag_t kWSHFlags[] = {
    {0, vqxw::IDS_INSTR_WSH_HIGH_VOLTAGE}, {1, vqxw::IDS_INSTR_WSH_LOW_VOLTAGE},
    {3, vqxw::IDS_INSTR_WSH_SHORT},        {5, vqxw::IDS_INSTR_WSH_OVERSPEED},
    {6, vqxw::IDS_INSTR_WSH_MANUAL_LIMIT},
};
constexpr int kWSHStatusValid = 38;

} // namespace

const device_model_row_t *DeviceInstrumentRow(int type)
{
    return DeviceModelRowOf(kInstrumentRows, type);
}

CDeviceMA500::CDeviceMA500(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(91))
{
}

CDeviceMemmert::CDeviceMemmert(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(103))
{
}

CDeviceMML16R::CDeviceMML16R(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(92))
{
}

bool CDeviceMML16R::EditSettings() { return DeviceEditDisplayList(*this, mml16r_settings_dialog); }

bool CDeviceMML16R::RunOwnCommand(int command, int, int, int *result)
{
    if (command != MML16R_CMD_SETTINGS)
        return false;
    *result = EditSettings() ? 1 : 0;
    return true;
}

bool CDeviceMML16R::OwnCommandEnabled(int command, bool *enabled) const
{
    if (command != MML16R_CMD_SETTINGS)
        return false;
    *enabled = mml16r_settings_dialog.available();
    return true;
}

CDeviceMPP04::CDeviceMPP04(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(67))
{
}

bool CDeviceMPP04::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, MPP04_CMD_COMM, result);
}

CDeviceODE2::CDeviceODE2(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(85))
{
}

bool CDeviceODE2::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, ODE2_CMD_NOTHING, result);
}

bool CDeviceODE2::SetMode(uint8_t mode)
{
    if (!CheckCommunication())
        return false;
    ode2_setting_t setting{};
    setting.mode = mode;
    return SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                       {VQXS_ODE2_FUNC_MODE, sizeof setting, vqxs_ode2_mode_serialize, 0, nullptr},
                       &setting, sizeof setting, nullptr, 0) == 1;
}

bool CDeviceODE2::EditSpeedLimit()
{
    if (!ode2_speed_limit_dialog.available() || !CheckCommunication())
        return false;
    ode2_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    ode2_speed_limit_form_t form;
    form.title = GetDisplayName();
    form.value = data.frequency;
    if (!ode2_speed_limit_dialog(nullptr, form))
        return false;
    // The dialog keeps to the range; what it may not have kept to is not sent.
    if (form.value < kODE2SpeedLimitMin || form.value > kODE2SpeedLimitMax)
        return false;
    ode2_setting_t setting{};
    setting.speed = static_cast<uint16_t>(form.value);
    setting.mode = 0; // the mode stays
    return SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                       {VQXS_ODE2_FUNC_SPEED_LIMIT, sizeof setting, vqxs_ode2_speed_serialize, 0,
                        nullptr},
                       &setting, sizeof setting, nullptr, 0) == 1;
}

CDevicePCC50::CDevicePCC50(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(69))
{
}

bool CDevicePCC50::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, PCC50_CMD_COMM, result);
}

CDevicePlanetICA102::CDevicePlanetICA102(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(61))
{
}

bool CDevicePlanetICA102::RunOwnCommand(int command, int, int, int *result)
{
    if (command != PLANET_CMD_STATUS)
        return false;
    *result = DeviceOpenViewOf(*this, command, "CViewPlanetICA102Status");
    return true;
}

bool CDevicePlanetICA102::OwnCommandEnabled(int command, bool *enabled) const
{
    if (command != PLANET_CMD_STATUS)
        return false;
    *enabled = DeviceViewReady(*this, "CViewPlanetICA102Status");
    return true;
}

CDeviceSR50A::CDeviceSR50A(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(79))
{
}

bool CDeviceSR50A::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, SR50A_CMD_NOTHING, result);
}

CDeviceWSH::CDeviceWSH(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(115))
{
}

int CDeviceWSH::GetStatusText(const uint8_t *record, QString &text)
{
    text.clear();
    if (record == nullptr || record[kWSHStatusValid] == 0)
        return 0;
    int lines = 0;
    for (const instr_wsh_flag_t &flag : kWSHFlags) {
        if (record[flag.byte] == 0)
            continue;
        if (lines++ > 0)
            text += QStringLiteral("\r\n");
        text += vqxw::load_string(flag.text);
    }
    return lines;
}

CDeviceWXT520::CDeviceWXT520(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, instr_row(84))
{
}

bool CDeviceWXT520::RunOwnCommand(int command, int, int, int *result)
{
    if (command != WXT520_CMD_RESET)
        return false;
    *result = ResetMeasurements() ? 1 : 0;
    return true;
}

bool CDeviceWXT520::OwnCommandEnabled(int command, bool *enabled) const
{
    if (command != WXT520_CMD_RESET)
        return false;
    *enabled = GetState().code == DEVICE_STATE_OK;
    return true;
}

bool CDeviceWXT520::ResetMeasurements()
{
    if (!CheckCommunication())
        return false;
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_INSTR_Q_RESET), QString(),
                          vqxw::MB_YESNO) != vqxw::IDYES)
        return false;
    return SendBytes(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, 2, QByteArray(), nullptr) == 1;
}

void DeviceRegisterInstruments() { DeviceFactoryRegisterRows(kInstrumentMakers); }

void DeviceUnregisterInstruments() { DeviceFactoryUnregisterRows(kInstrumentMakers); }
