// The ZT428 bus converter with its rain gauge.
#include "device/zt428_device.h"

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, const zt_panel_info_form_t &)> zt428_info_dialog{"zt428_info_dialog"};
vqxw::slot<bool(QWidget *, zt428_settings_form_t &)> zt428_settings_dialog{
    "zt428_settings_dialog"};
vqxw::slot<bool(QWidget *, zt428_serial_form_t &)> zt428_serial_dialog{"zt428_serial_dialog"};
vqxw::slot<bool(QWidget *, zt428_address_form_t &)> zt428_address_dialog{"zt428_address_dialog"};

namespace {

const site_command_row_t kZT428Rows[] = {
    DeviceCommandRow(ZT428_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT428_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT428_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1),
    DeviceCommandRow(ZT428_CMD_RESET_RAIN, vqxw::IDS_ZTP_CMD_RESET_RAIN, 156, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceCommandRow(ZT428_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT428_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceCommandRow(ZT428_CMD_ADDRESS, vqxw::IDS_ZTP_CMD_ADDRESS, 267, 0, 0),
    DeviceCommandRow(ZT428_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0),
    // The service rows, registered as any other.
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT428_CMD_SERIAL, vqxw::IDS_ZTP_CMD_SERIAL, 267, 0, 0),
    site_command_row_t{},
};

const device_alarm_entry_t kZT428Alarms[] = {
    ZtPanelAlarm(0, vqxw::IDS_ZTP_ALARM_NO_SENSOR_0), ZtPanelAlarm(1, vqxw::IDS_ZTP_ALARM_NO_SENSOR_1),
    ZtPanelAlarm(2, vqxw::IDS_ZTP_ALARM_NO_SENSOR_2), ZtPanelAlarm(3, vqxw::IDS_ZTP_ALARM_NO_SENSOR_3),
    ZtPanelAlarm(4, vqxw::IDS_ZTP_ALARM_NO_SENSOR_4),
    device_alarm_entry_t{DEVICE_ALARM_END, 0, 0, -1, {}},
};

// Firmware versions of the commands that need them (major * 256 + minor).
constexpr int kZT428ResetRain = 261;  // 1.05
constexpr int kZT428Address = 265;    // 1.09
constexpr int kZT428Erase = 269;      // 1.13
constexpr int kZT428PeriodUnit = 258; // 1.02: the period in seconds from here on

enum : int {
    ZT428_FN_ADDRESS_READ = 1,
    ZT428_FN_SERIAL_READ = 5,
    ZT428_FN_SERIAL_WRITE = 6,
    ZT428_FN_CLOCK = 8,
    ZT428_FN_PERIOD_READ = 9,
    ZT428_FN_PERIOD_WRITE = 10,
    ZT428_FN_LOG_READ = 12,
    ZT428_FN_RESET_RAIN = 13,
    ZT428_FN_FACTOR_READ = 14,
    ZT428_FN_FACTOR_WRITE = 15,
    ZT428_FN_ERASE = 16,
    ZT428_FN_ADDRESS_WRITE = 1000,
};

} // namespace

const site_command_row_t *CDeviceZT428::GetCommandTable() const { return kZT428Rows; }

const device_alarm_entry_t *CDeviceZT428::GetAlarmTable() const { return kZT428Alarms; }

int CDeviceZT428::GetFirmwareVersion() const
{
    zt428_data_t data{};
    if (!ZtPanelRecordCopy(*this, &data))
        return 0;
    return data.version_major * 256 + data.version_minor;
}

bool CDeviceZT428::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT428_CMD_COMM: return device_comm_settings_dialog.available();
    case ZT428_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT428Data") != nullptr;
    case ZT428_CMD_INFO: return ok && zt428_info_dialog.available();
    case ZT428_CMD_SERIAL: return ok && zt428_serial_dialog.available();
    case ZT428_CMD_SETTINGS: return ok && zt428_settings_dialog.available();
    case ZT428_CMD_CLOCK: return ok;
    case ZT428_CMD_RESET_RAIN: return ok && GetFirmwareVersion() >= kZT428ResetRain;
    case ZT428_CMD_ADDRESS:
        return ok && GetFirmwareVersion() >= kZT428Address && zt428_address_dialog.available();
    case ZT428_CMD_ERASE: return ok && GetFirmwareVersion() >= kZT428Erase;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT428::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT428_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case ZT428_CMD_DATA:
        return ZtPanelOpenView(*this, ZT428_CMD_DATA, "CViewZT428Data");
    case ZT428_CMD_INFO: return ShowInfo();
    case ZT428_CMD_SERIAL: return EditSerialNumber() ? 1 : 0;
    case ZT428_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT428_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT428_CMD_RESET_RAIN: return ResetRainCounter() ? 1 : 0;
    case ZT428_CMD_ADDRESS: return ChangeAddress() ? 1 : 0;
    case ZT428_CMD_ERASE: return EraseMemory() ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceZT428::GetFunctionText(int function, QString &text) const
{
    unsigned id = 0;
    switch (function) {
    case 2: case 4: case 6: case 10: case 13: case 15: id = vqxw::IDS_DEVICE_FN_WRITE_DATA; break;
    case 7: id = vqxw::IDS_ZTP_FN_READ_TIME; break;
    case 8: id = vqxw::IDS_ZTP_FN_WRITE_TIME; break;
    case 12: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    case 16: id = vqxw::IDS_ZTP_FN_CLEAR_MEMORY; break;
    case 17: id = vqxw::IDS_ZTP_FN_CLEAN_DATA; break;
    default:
        if (function >= 1 && function <= 17)
            id = vqxw::IDS_DEVICE_FN_READ_DATA;
    }
    if (id != 0)
        text = vqxw::load_string(id);
}

int CDeviceZT428::ShowInfo()
{
    if (!zt428_info_dialog.available() || !CheckCommunication())
        return 0;
    zt428_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt_panel_info_form_t form;
    form.title = GetDisplayName();
    form.type = QStringLiteral("ZT-428");
    form.version = QString::asprintf("%u.%u / %04u.%02u.%02u", unsigned(data.version_major),
                                     unsigned(data.version_minor), unsigned(data.fw_year),
                                     unsigned(data.fw_month), unsigned(data.fw_day));
    form.serial = QString::number(data.serial);
    form.address = data.address != 0 ? QString::number(data.address)
                                     : vqxw::load_string(vqxw::IDS_ZTP_NO_ADDRESS);
    zt428_info_dialog(nullptr, form);
    return 1;
}

bool CDeviceZT428::EditSettings()
{
    if (!zt428_settings_dialog.available() || !CheckCommunication())
        return false;
    zt428_value_t period{}, factor{};
    if (RequestRecords(
            true, vqxw::IDS_ZTP_REQ_PERIOD_READ,
            DeviceRequestOut<zt428_value_t>(ZT428_FN_PERIOD_READ, vqxs_zt428_word_serialize),
            nullptr, 0, &period, sizeof period) != 1 ||
        RequestRecords(
            true, vqxw::IDS_ZTP_REQ_RAIN_CAL_READ,
            DeviceRequestOut<zt428_value_t>(ZT428_FN_FACTOR_READ, vqxs_zt428_dword_serialize),
            nullptr, 0, &factor, sizeof factor) != 1)
        return false;
    zt428_settings_form_t form;
    form.title = GetDisplayName();
    form.period = period.value;
    form.coefficient = factor.value;
    form.old_firmware = GetFirmwareVersion() < kZT428PeriodUnit;
    if (!zt428_settings_dialog(nullptr, form))
        return false;
    if (form.period != period.value) {
        const zt428_value_t value{form.period};
        if (RequestRecords(
                true, vqxw::IDS_ZTP_REQ_PERIOD_WRITE,
                DeviceRequestIn<zt428_value_t>(ZT428_FN_PERIOD_WRITE, vqxs_zt428_word_serialize),
                &value, sizeof value, nullptr, 0) != 1)
            return false;
    }
    if (form.coefficient != factor.value) {
        const zt428_value_t value{form.coefficient};
        return RequestRecords(true, vqxw::IDS_ZTP_REQ_RAIN_CAL_WRITE,
                              DeviceRequestIn<zt428_value_t>(ZT428_FN_FACTOR_WRITE,
                                                             vqxs_zt428_dword_serialize),
                              &value, sizeof value, nullptr, 0) == 1;
    }
    return true;
}

bool CDeviceZT428::EditSerialNumber()
{
    if (!zt428_serial_dialog.available() || !CheckCommunication())
        return false;
    zt428_value_t serial{};
    if (RequestRecords(
            true, vqxw::IDS_ZTP_REQ_SERIAL_READ,
            DeviceRequestOut<zt428_value_t>(ZT428_FN_SERIAL_READ, vqxs_zt428_word_serialize),
            nullptr, 0, &serial, sizeof serial) != 1)
        return false;
    zt428_serial_form_t form;
    form.title = GetDisplayName();
    form.serial = serial.value;
    if (!zt428_serial_dialog(nullptr, form))
        return false;
    serial.value = form.serial & 0xFFFF;
    return RequestRecords(
               true, vqxw::IDS_ZTP_REQ_SERIAL_WRITE,
               DeviceRequestIn<zt428_value_t>(ZT428_FN_SERIAL_WRITE, vqxs_zt428_word_serialize),
               &serial, sizeof serial, nullptr, 0) == 1;
}

bool CDeviceZT428::SetClock()
{
    if (!CheckCommunication())
        return false;
    // The record has no automatic-synchronisation flag: the plain question.
    uint32_t now = 0;
    if (!ConfirmSetClock(false, &now, nullptr))
        return false;
    const zt428_value_t value{now};
    return WriteClockRecord(ZT428_FN_CLOCK, vqxs_zt428_dword_serialize, value);
}

bool CDeviceZT428::ResetRainCounter()
{
    if (!CheckCommunication())
        return false;
    if (GetFirmwareVersion() <= 260) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZTP_NOT_SUPPORTED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZTP_Q_RESET_RAIN), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_RESET_RAIN, ZT428_FN_RESET_RAIN, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZT428::ChangeAddress()
{
    if (!zt428_address_dialog.available() || !CheckCommunication())
        return false;
    if (GetFirmwareVersion() <= 264) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZTP_NOT_SUPPORTED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    zt428_value_t address{};
    if (RequestRecords(
            true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
            DeviceRequestOut<zt428_value_t>(ZT428_FN_ADDRESS_READ, vqxs_zt428_byte_serialize),
            nullptr, 0, &address, sizeof address) != 1)
        return false;
    zt428_address_form_t form;
    form.title = GetDisplayName();
    form.old_address = static_cast<uint8_t>(address.value);
    form.new_address = form.old_address;
    if (!zt428_address_dialog(nullptr, form) || !Zt428AddressValid(form.new_address))
        return false;
    const zt428_address_t change{form.new_address, static_cast<uint8_t>(form.update_config)};
    return WriteSettingsRecord(ZT428_FN_ADDRESS_WRITE, vqxs_zt428_address_serialize, change);
}

bool CDeviceZT428::EraseMemory()
{
    if (!CheckCommunication())
        return false;
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZTP_Q_ERASE_ZT428), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZT428_FN_ERASE, QByteArray(), nullptr) ==
           1;
}

device_log_memory_t CDeviceZT428::LogMemory() const
{
    // The record has no memory-read-by-server byte: the memory is read directly.
    device_log_memory_t m;
    m.mode = [](const uint8_t *, uint32_t) { return DEVICE_LOG_READ_DIRECT; };
    m.function = ZT428_FN_LOG_READ;
    m.empty_ends = true;
    return m;
}

int CDeviceZT428::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

void DeviceRegisterZT428() { DeviceFactoryRegister(42, DeviceMake<CDeviceZT428>); }

void DeviceUnregisterZT428() { DeviceFactoryRegister(42, nullptr); }
