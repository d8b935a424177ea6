// The ZT420 eight-input logger.
#include "device/zt420_device.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "records/zt432_record.h"
#include "site/site_config.h"
#include "site/site_files.h"
#include "ui/app_version.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, const zt_panel_info_form_t &)> zt420_info_dialog{"zt420_info_dialog"};
vqxw::slot<bool(QWidget *, zt420_alarms_form_t &)> zt420_alarms_dialog{"zt420_alarms_dialog"};
vqxw::slot<bool(QWidget *, zt420_input_types_form_t &)> zt420_input_types_dialog{
    "zt420_input_types_dialog"};
vqxw::slot<bool(QWidget *, zt420_log_settings_form_t &)> zt420_log_settings_dialog{
    "zt420_log_settings_dialog"};

namespace {

const site_command_row_t kZT420Rows[] = {
    DeviceCommandRow(ZT420_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT420_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT420_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceCommandRow(ZT420_CMD_ALARMS, vqxw::IDS_ZTP_CMD_ALARMS, 222, 1, 1),
    DeviceCommandRow(ZT420_CMD_INPUT_TYPES, vqxw::IDS_ZTP_CMD_INPUT_TYPES, 0, 0, 0),
    DeviceCommandRow(ZT420_CMD_LOG_SETTINGS, vqxw::IDS_ZTP_CMD_LOG_MEMORY_SETTINGS, 267, 0, 0),
    DeviceCommandRow(ZT420_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT420_CMD_STATE_FILE, vqxw::IDS_ZTP_CMD_STATE_FILE, 0, 0, 0),
    DeviceCommandRow(ZT420_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0),
    site_command_row_t{},
};

constexpr int kZT420FnReadLog = 10;
constexpr uint32_t kZT420Block = 4096;

void append_words(std::string &out, const uint16_t *words, size_t count)
{
    char cell[16];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof cell, "0x%02X 0x%02X", unsigned(words[i] >> 8),
                      unsigned(words[i] & 0xFF));
        if (i % 4 != 0)
            out += ' ';
        out += cell;
        if (i % 4 == 3 || i + 1 == count)
            out += '\n';
    }
}

} // namespace

QByteArray Zt420LogReadRequest(uint16_t first, uint16_t second)
{
    const char bytes[5] = {1, static_cast<char>(first & 0xFF), static_cast<char>(first >> 8),
                           static_cast<char>(second & 0xFF), static_cast<char>(second >> 8)};
    return QByteArray(bytes, sizeof bytes);
}

std::string Zt420ClientVersionText(unsigned major, unsigned minor, unsigned build, unsigned beta)
{
    char text[64];
    if (beta != 0)
        std::snprintf(text, sizeof text, "vqx/%u.%u.%ub%u", major, minor, build, beta);
    else
        std::snprintf(text, sizeof text, "vqx/%u.%u.%u", major, minor, build);
    return text;
}

std::string Zt420StateFileText(const zt420_diagnostic_t &diagnostic, unsigned major,
                               unsigned minor, unsigned serial, const std::string &version)
{
    std::string out;
    // 124 headers, 62 thousand lines of 39 characters, the two sections.
    out.reserve(size_t(VQXC_ZT420_IMAGE_BYTES) / 8 * 40 + 16384);
    static const char kHex[] = "0123456789ABCDEF";
    char head[128];
    const uint8_t *image = diagnostic.image.get();
    for (uint32_t block = 0; block < VQXC_ZT420_IMAGE_BYTES / kZT420Block; ++block) {
        std::snprintf(head, sizeof head, "# ZT-420/%u.%u/%u File #%d\n", major, minor, serial,
                      int(block));
        out += head;
        for (uint32_t at = block * kZT420Block; at < (block + 1) * kZT420Block; at += 8) {
            char line[8 * 5];
            char *p = line;
            for (uint32_t i = 0; i < 8; ++i) {
                const uint8_t b = image != nullptr ? image[at + i] : 0;
                *p++ = '0';
                *p++ = 'x';
                *p++ = kHex[b >> 4];
                *p++ = kHex[b & 15];
                *p++ = i == 7 ? '\n' : ' ';
            }
            out.append(line, sizeof line);
        }
    }
    std::snprintf(head, sizeof head, "# ZT-420/%u.%u/%u Almconf (%s)\n", major, minor, serial,
                  version.c_str());
    out += head;
    append_words(out, diagnostic.alarm_words, VQXC_ZT420_DIAG_ALARM_WORDS);
    std::snprintf(head, sizeof head, "# ZT-420/%u.%u/%u Regconf (%s)\n", major, minor, serial,
                  version.c_str());
    out += head;
    append_words(out, diagnostic.regulation_words, VQXC_ZT420_DIAG_REGULATION_WORDS);
    return out;
}

const site_command_row_t *CDeviceZT420::GetCommandTable() const { return kZT420Rows; }

const device_alarm_entry_t *CDeviceZT420::GetAlarmTable() const { return ZtPanelSensorAlarms(); }

bool CDeviceZT420::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT420_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT420Data") != nullptr;
    case ZT420_CMD_COMM: return ok && device_comm_settings_dialog.available();
    case ZT420_CMD_INFO: return ok && zt420_info_dialog.available();
    case ZT420_CMD_ALARMS: return ok && zt420_alarms_dialog.available();
    case ZT420_CMD_LOG_SETTINGS: return ok && zt420_log_settings_dialog.available();
    case ZT420_CMD_INPUT_TYPES: return ok && zt420_input_types_dialog.available();
    case ZT420_CMD_CLOCK:
    case ZT420_CMD_STATE_FILE:
    case ZT420_CMD_ERASE: return ok;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT420::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT420_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case ZT420_CMD_DATA:
        return ZtPanelOpenView(*this, ZT420_CMD_DATA, "CViewZT420Data");
    case ZT420_CMD_INFO: return ShowInfo();
    case ZT420_CMD_ALARMS: return EditAlarms() ? 1 : 0;
    case ZT420_CMD_LOG_SETTINGS: return EditLogSettings() ? 1 : 0;
    case ZT420_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT420_CMD_INPUT_TYPES: return EditInputTypes() ? 1 : 0;
    case ZT420_CMD_STATE_FILE: return SaveStateFile() ? 1 : 0;
    case ZT420_CMD_ERASE: return EraseMemory() ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceZT420::GetFunctionText(int function, QString &text) const
{
    unsigned id = 0;
    switch (function) {
    case 5: case 7: case 14: case 16: case 17: case 21: id = vqxw::IDS_DEVICE_FN_WRITE_DATA; break;
    case 8: id = vqxw::IDS_ZTP_FN_READ_TIME; break;
    case 9: id = vqxw::IDS_ZTP_FN_WRITE_TIME; break;
    case 10: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    case 15: id = vqxw::IDS_ZTP_FN_CLEAR_MEMORY; break;
    case 19: id = vqxw::IDS_ZTP_FN_CLEAN_DATA; break;
    default:
        if (function >= 1 && function <= 21)
            id = vqxw::IDS_DEVICE_FN_READ_DATA;
    }
    if (id != 0)
        text = vqxw::load_string(id);
}

int CDeviceZT420::ShowInfo()
{
    if (!zt420_info_dialog.available() || !CheckCommunication())
        return 0;
    zt420_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt_panel_info_form_t form =
        ZtPanelInfo(QStringLiteral("ZT-420"), data.address, data.version_letter, data.major,
                    data.minor, data.compat_major, data.compat_minor, data.serial);
    form.title = GetDisplayName();
    zt420_info_dialog(nullptr, form);
    return 1;
}

bool CDeviceZT420::EditAlarms()
{
    if (!zt420_alarms_dialog.available() || !CheckCommunication())
        return false;
    zt420_alarms_form_t form;
    if (!ReadSettingsRecord(VQXC_ZT420_FUNC_GET_ALARMS, vqxc_zt420_alarm_mode_serialize,
                            &form.alarms))
        return false;
    zt420_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n) {
        form.input_type[n] = data.input[n].reading.kind;
        form.leading[n] = data.input[n].is_binary;
        form.special[n] = data.input[n].reading.kind == 11 && data.input[n].has_counter != 0;
    }
    form.title = GetDisplayName();
    if (!zt420_alarms_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(VQXC_ZT420_FUNC_SET_ALARMS, vqxc_zt420_alarm_mode_serialize,
                               form.alarms);
}

bool CDeviceZT420::EditInputTypes()
{
    if (!zt420_input_types_dialog.available() || !CheckCommunication())
        return false;
    zt420_input_types_form_t form;
    if (!ReadSettingsRecord(VQXC_ZT420_FUNC_GET_TYPES, vqxc_zt420_input_types_serialize,
                            &form.types))
        return false;
    form.title = GetDisplayName();
    if (!zt420_input_types_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(VQXC_ZT420_FUNC_SET_TYPES, vqxc_zt420_input_types_serialize,
                               form.types);
}

bool CDeviceZT420::EditLogSettings()
{
    if (!zt420_log_settings_dialog.available() || !CheckCommunication())
        return false;
    zt420_log_settings_form_t form;
    if (!ReadSettingsRecord(VQXC_ZT420_FUNC_GET_LOGGING, vqxc_zt420_log_settings_serialize,
                            &form.settings))
        return false;
    form.title = GetDisplayName();
    if (!zt420_log_settings_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(VQXC_ZT420_FUNC_SET_LOGGING, vqxc_zt420_log_settings_serialize,
                               form.settings);
}

bool CDeviceZT420::SetClock()
{
    if (!CheckCommunication())
        return false;
    zt420_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    uint32_t now = 0;
    if (!ConfirmSetClock(data.clock_sync != 0, &now, nullptr))
        return false;
    // The time as seconds since 1970, in the clock record the ZT432 has too.
    return WriteClockRecord(VQXC_ZT420_FUNC_SET_CLOCK, vqxc_zt432_clock_serialize, now);
}

bool CDeviceZT420::EraseMemory()
{
    if (!CheckCommunication())
        return false;
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZTP_Q_ERASE_ZT420), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) == vqxw::IDNO)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, VQXC_ZT420_FUNC_ERASE, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZT420::ReadLoggingMemoryNow()
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    zt420_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    if (data.log_auto == 0 || data.log_position == VQXC_ZT420_NO_LOG_POSITION)
        return true;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, kZT420FnReadLog,
                        Zt420LogReadRequest(data.log_position, 0), nullptr) == 1;
}

device_log_memory_t CDeviceZT420::LogMemory()
{
    device_log_memory_t m;
    m.mode = [](const uint8_t *record, uint32_t size) {
        if (record == nullptr || size < sizeof(zt420_data_t))
            return DEVICE_LOG_READ_DIRECT;
        return reinterpret_cast<const zt420_data_t *>(record)->log_auto != 0
                   ? DEVICE_LOG_READ_BY_SERVER
                   : DEVICE_LOG_READ_DIRECT;
    };
    m.function = kZT420FnReadLog;
    m.request = Zt420LogReadRequest(0, 0);
    m.empty_ends = true;
    m.when_server_reads = [](CDeviceGeneric &device) {
        return static_cast<CDeviceZT420 &>(device).ReadLoggingMemoryNow();
    };
    return m;
}

int CDeviceZT420::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

bool CDeviceZT420::SaveStateFile()
{
    if (!CheckCommunication())
        return false;
    const QString path = SiteChooseSaveFile(
        nullptr, QStringLiteral("Plik hex (*.hex);;Wszystkie pliki (*.*)"), QStringLiteral("hex"));
    if (path.isEmpty())
        return false;
    zt420_diagnostic_t diagnostic{};
    diagnostic.image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
    if (!ReadSettingsRecord(VQXC_ZT420_FUNC_DIAGNOSTIC, vqxc_zt420_diagnostic_serialize,
                            &diagnostic))
        return false;
    zt420_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    const std::string text = Zt420StateFileText(
        diagnostic, data.major, data.minor, data.serial,
        Zt420ClientVersionText(g_app_version.major, g_app_version.minor, g_app_version.build,
                               g_app_version.beta));
    int code = 0;
    const site_file_write_t written = SiteWriteFileWhole(
        path.toStdString(),
        [&](int fd) {
            size_t at = 0;
            while (at < text.size()) {
                const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    return errno != 0 ? errno : EIO;
                }
                at += static_cast<size_t>(n);
            }
            return 0;
        },
        &code);
    if (written != SITE_FILE_WRITTEN) {
        vqxw::message_box(nullptr,
                          QStringLiteral("%1 %2").arg(
                              vqxw::load_string(vqxw::IDS_ZTP_FILE_CREATE_ERROR), path),
                          QString(), vqxw::MB_OK);
        return false;
    }
    return true;
}

bool CDeviceZT420::ClearAllAlarms()
{
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, VQXC_ZT420_FUNC_ACK_ALL,
                        QByteArray(), nullptr) == 1;
}

bool CDeviceZT420::ClearAlarm(int alarm)
{
    if (alarm < 0 || alarm >= 1000)
        return false;
    zt420_alarm_ack_t ack{static_cast<uint8_t>(alarm / 8), static_cast<uint8_t>(alarm % 8)};
    return WriteSettingsRecord(VQXC_ZT420_FUNC_ACK_ONE, vqxc_zt420_alarm_ack_serialize, ack);
}

void DeviceRegisterZT420() { DeviceFactoryRegister(39, DeviceMake<CDeviceZT420>); }

void DeviceUnregisterZT420() { DeviceFactoryRegister(39, nullptr); }
