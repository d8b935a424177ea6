// The ZT-681 sixteen-input data concentrator.
#include "device/zt681_device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, const zt681_info_form_t &)> zt681_info_dialog{"zt681_info_dialog"};
vqxw::slot<bool(QWidget *, zt681_log_mode_form_t &)> zt681_log_mode_dialog{
    "zt681_log_mode_dialog"};
vqxw::slot<bool(QWidget *, zt681_alarm_form_t &)> zt681_alarm_dialog{"zt681_alarm_dialog"};

namespace {

const site_command_row_t kZT681Rows[] = {
    DeviceCommandRow(ZT681_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT681_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT681_CMD_ALARMS, vqxw::IDS_ZTP_CMD_ALARMS, 222, 1, 1),
    DeviceCommandRow(ZT681_CMD_LOG_MODE, vqxw::IDS_ZT681_CMD_LOG_MODE, 267, 1, 1),
    DeviceCommandRow(ZT681_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT681_CMD_DIRECT_READ, vqxw::IDS_ZT681_CMD_DIRECT_READ, 263, 0, 0),
    DeviceCommandRow(ZT681_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0),
    DeviceCommandRow(ZT681_CMD_ACK_OUTPUT, vqxw::IDS_ZT681_CMD_ACK_OUTPUT, 267, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT681_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0),
    site_command_row_t{},
};

// Ids 17-32: no sensor on input 1-16; ids 1-16: the alarm threshold of input 1-16.
const std::array<device_alarm_entry_t, 33> kZT681Alarms = [] {
    std::array<device_alarm_entry_t, 33> t{};
    for (int n = 1; n <= VQXS_ZT681_CHANNELS; ++n) {
        const unsigned no_sensor = n <= 8 ? vqxw::IDS_ZTP_ALARM_NO_SENSOR_1 + unsigned(n - 1)
                                          : vqxw::IDS_ZT681_ALARM_NO_SENSOR_9 + unsigned(n - 9);
        t[size_t(n - 1)] = ZtPanelAlarm(uint16_t(16 + n), no_sensor);
        t[size_t(15 + n)] =
            ZtPanelAlarm(uint16_t(n), vqxw::IDS_ZT681_ALARM_THRESHOLD_1 + unsigned(n - 1));
    }
    t[32] = device_alarm_entry_t{DEVICE_ALARM_END, 0, 0, -1, {}};
    return t;
}();

enum : int {
    ZT681_FN_CLOCK = 3,
    ZT681_FN_ERASE = 5,
    ZT681_FN_ACK = 25,
    ZT681_FN_ALARMS_READ = 1000,
    ZT681_FN_ALARMS_WRITE = 1001,
    ZT681_FN_LOG_MODE_READ = 1002,
    ZT681_FN_LOG_MODE_WRITE = 1003,
    ZT681_FN_MEMORY_DIRECT = 1005,
};

// The alarm output is switched off with 2 where its mode byte is set, else with 0.
constexpr uint32_t kZT681AckRelay = 2;

bool zt681_extension_input(int n, bool extension, int extension_count)
{
    return extension && n < extension_count;
}

} // namespace

uint8_t Zt681OutputShown(uint8_t selection, int n, bool extension, int extension_count)
{
    if (zt681_extension_input(n, extension, extension_count) && selection > 4)
        return uint8_t(selection - 4);
    return selection;
}

uint8_t Zt681OutputWritten(uint8_t selection, int n, bool extension, int extension_count)
{
    if (zt681_extension_input(n, extension, extension_count) && selection != 0)
        return uint8_t(std::min(selection + 4, 255));
    return selection;
}

const site_command_row_t *CDeviceZT681::GetCommandTable() const { return kZT681Rows; }

const device_alarm_entry_t *CDeviceZT681::GetAlarmTable() const { return kZT681Alarms.data(); }

bool CDeviceZT681::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT681_CMD_COMM: return device_comm_settings_dialog.available();
    case ZT681_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT681Data") != nullptr;
    case ZT681_CMD_INFO: return ok && zt681_info_dialog.available();
    case ZT681_CMD_LOG_MODE: return ok && zt681_log_mode_dialog.available();
    case ZT681_CMD_ALARMS: return ok && zt681_alarm_dialog.available();
    case ZT681_CMD_CLOCK:
    case ZT681_CMD_DIRECT_READ:
    case ZT681_CMD_ERASE:
    case ZT681_CMD_ACK_OUTPUT: return ok;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT681::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    case ZT681_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case ZT681_CMD_DATA:
        return ZtPanelOpenView(*this, ZT681_CMD_DATA, "CViewZT681Data");
    case ZT681_CMD_INFO: return ShowInfo() ? 1 : 0;
    case ZT681_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT681_CMD_LOG_MODE: return EditLogMode() ? 1 : 0;
    case ZT681_CMD_ALARMS: return EditAlarms() ? 1 : 0;
    case ZT681_CMD_DIRECT_READ: return ReadMemoryDirect() ? 1 : 0;
    case ZT681_CMD_ERASE: return EraseMemory() ? 1 : 0;
    case ZT681_CMD_ACK_OUTPUT: return AcknowledgeOutput() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceZT681::GetFunctionText(int function, QString &text) const
{
    if (function < 1 || function > 25)
        return;
    unsigned id = vqxw::IDS_DEVICE_FN_READ_DATA;
    switch (function) {
    case 1: case 6: case 8: case 10: case 13: case 15: case 17: case 25:
        id = vqxw::IDS_DEVICE_FN_WRITE_DATA;
        break;
    case 3: id = vqxw::IDS_ZTP_FN_WRITE_TIME; break;
    case 4: id = vqxw::IDS_ZTP_FN_READ_TIME; break;
    case 5: id = vqxw::IDS_ZTP_FN_CLEAR_MEMORY; break;
    case 11: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    default: break;
    }
    text = vqxw::load_string(id);
}

bool CDeviceZT681::ShowInfo()
{
    if (!zt681_info_dialog.available() || !CheckCommunication())
        return false;
    zt681_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt681_info_form_t form;
    form.title = GetDisplayName();
    form.input_count = data.input_count;
    form.fw_major = data.fw_major;
    form.fw_minor = data.fw_minor;
    form.fw_sub = data.fw_sub;
    form.has_extra = data.has_extra != 0;
    form.extra = data.extra;
    form.current_time = data.current_time;
    zt681_info_dialog(nullptr, form);
    return true;
}

bool CDeviceZT681::SetClock()
{
    if (!CheckCommunication())
        return false;
    const vqxs_device_comm_ask_t ask{1};
    vqxs_device_comm_settings_t comm{};
    if (Request<vqxs_device_comm_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, ask,
                                                comm) != 1)
        return false;
    uint32_t now = 0;
    if (!ConfirmSetClock(comm.auto_sync_clock != 0, &now, nullptr))
        return false;
    const zt681_value_t clock{now};
    return WriteClockRecord(ZT681_FN_CLOCK, vqxs_zt681_clock_serialize, clock);
}

bool CDeviceZT681::EditLogMode()
{
    if (!zt681_log_mode_dialog.available() || !CheckCommunication())
        return false;
    zt681_log_mode_t record{};
    if (!ReadSettingsRecord(ZT681_FN_LOG_MODE_READ, vqxs_zt681_log_mode_serialize, &record))
        return false;
    zt681_log_mode_form_t form;
    form.title = GetDisplayName();
    std::copy(std::begin(record.mode), std::end(record.mode), std::begin(form.mode));
    form.period = record.period;
    form.full_mode = record.full_mode;
    if (!zt681_log_mode_dialog(nullptr, form))
        return false;
    for (int n = 0; n < VQXS_ZT681_CHANNELS; ++n) {
        record.input[n] = uint8_t(n);
        record.mode[n] = form.mode[n];
    }
    record.period = form.period;
    record.full_mode = form.full_mode;
    return WriteSettingsRecord(ZT681_FN_LOG_MODE_WRITE, vqxs_zt681_log_mode_serialize, record);
}

bool CDeviceZT681::EditAlarms()
{
    if (!zt681_alarm_dialog.available() || !CheckCommunication())
        return false;
    zt681_alarm_settings_t record{};
    if (!ReadSettingsRecord(ZT681_FN_ALARMS_READ, vqxs_zt681_alarm_settings_serialize, &record))
        return false;
    const bool extension = record.extension != 0;
    const int count = record.extension_count;
    zt681_alarm_form_t form;
    form.title = GetDisplayName();
    for (int n = 0; n < VQXS_ZT681_CHANNELS; ++n) {
        const zt681_alarm_entry_t &e = record.entry[n];
        for (int k = 0; k < 2; ++k) {
            form.input[n].output[k] = Zt681OutputShown(e.output[k], n, extension, count);
            form.input[n].threshold[k] = e.threshold[k];
        }
        form.input[n].value = e.value;
    }
    form.setting = record.setting;
    form.output_mode = record.output_mode;
    form.ack_supported = record.ack_supported;
    std::copy(std::begin(record.field), std::end(record.field), std::begin(form.field));
    form.extension = extension;
    form.extension_count = record.extension_count;
    if (!zt681_alarm_dialog(nullptr, form))
        return false;
    // What the dialog edits goes back; every other byte stays as read.
    record.setting = form.setting;
    record.output_mode = form.output_mode;
    for (int n = 0; n < VQXS_ZT681_CHANNELS; ++n) {
        zt681_alarm_entry_t &e = record.entry[n];
        e.input = uint8_t(n);
        for (int k = 0; k < 2; ++k) {
            e.output[k] = Zt681OutputWritten(form.input[n].output[k], n, extension, count);
            e.threshold[k] = form.input[n].threshold[k];
        }
    }
    return WriteSettingsRecord(ZT681_FN_ALARMS_WRITE, vqxs_zt681_alarm_settings_serialize, record);
}

bool CDeviceZT681::ReadMemoryDirect()
{
    if (!CheckCommunication())
        return false;
    QByteArray reply, image;
    if (RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, ZT681_FN_MEMORY_DIRECT, QByteArray(),
                     &reply) != 1)
        return false;
    if (!TakeLogImage(ZT681_FN_MEMORY_DIRECT, reply, &image))
        return false;
    return OpenLogData(static_cast<int>(image.size()), image.constData(), 0, nullptr, -1);
}

bool CDeviceZT681::EraseMemory()
{
    if (!CheckCommunication())
        return false;
    if (vqxw::message_box(nullptr, vqxw::format_string(vqxw::IDS_DEVICE_Q_ERASE_CONCENTRATOR, GetName()),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZT681_FN_ERASE, QByteArray(), nullptr) ==
           1;
}

bool CDeviceZT681::AcknowledgeOutput()
{
    if (!CheckCommunication())
        return false;
    zt681_alarm_settings_t record{};
    if (!ReadSettingsRecord(ZT681_FN_ALARMS_READ, vqxs_zt681_alarm_settings_serialize, &record))
        return false;
    if (record.ack_supported == 0) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT681_ACK_NOT_SUPPORTED),
                          QString(), vqxw::MB_OK);
        return false;
    }
    const zt681_value_t state{record.output_mode != 0 ? kZT681AckRelay : 0u};
    if (vqxw::message_box(nullptr, vqxw::format_string(vqxw::IDS_ZT681_Q_ACK_OUTPUT, GetName()),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return false;
    return WriteSettingsRecord(ZT681_FN_ACK, vqxs_zt681_ack_serialize, state);
}

device_log_memory_t CDeviceZT681::LogMemory(bool auto_read) const
{
    device_log_memory_t m;
    m.mode = [auto_read](const uint8_t *record, uint32_t size) {
        if (!auto_read)
            return DEVICE_LOG_READ_DIRECT;
        zt681_data_t data{};
        if (record != nullptr && size >= sizeof data)
            std::memcpy(static_cast<void *>(&data), record, sizeof data);
        else
            data.read_count = VQXS_ZT681_NO_READ;
        // The server reads the memory itself; while it is at it the user may read it directly.
        return data.read_count == VQXS_ZT681_NO_READ ? DEVICE_LOG_READ_BY_SERVER
                                                     : DEVICE_LOG_READ_ASK;
    };
    m.function = ZT681_FN_MEMORY_DIRECT;
    m.question = vqxw::IDS_ZT681_Q_DIRECT_READ;
    m.show_cancel = true;
    return m;
}

int CDeviceZT681::OpenData(int kind, int variant, int)
{
    if (variant == -1)
        return 1;
    bool auto_read = false;
    if (GetState().code == DEVICE_STATE_OK) {
        if (!CheckCommunication())
            return 0;
        const vqxs_device_comm_ask_t ask{0};
        vqxs_device_comm_settings_t comm{};
        if (Request<vqxs_device_comm_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, ask,
                                                    comm) != 1)
            return 0;
        auto_read = comm.auto_log_read != 0;
    }
    int size = -1;
    QByteArray image;
    if (!ReadLogMemoryImage(LogMemory(auto_read), &size, &image))
        return 0;
    OpenLogData(size, size > 0 ? image.constData() : nullptr, kind, nullptr, 7);
    return 1;
}

void DeviceRegisterZT681() { DeviceFactoryRegister(47, DeviceMake<CDeviceZT681>); }

void DeviceUnregisterZT681() { DeviceFactoryRegister(47, nullptr); }
