// The ZT-684 weather station and the wait dialog of its firmware upload.
#include "device/zt684_device.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string.h>

#include "common/pbuf.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, zt684_serial_form_t &)> zt684_serial_dialog{"zt684_serial_dialog"};
vqxw::slot<bool(QWidget *, zt684_settings_form_t &)> zt684_settings_dialog{
    "zt684_settings_dialog"};
vqxw::slot<bool(QWidget *, zt684_st62_form_t &)> zt684_calibration_dialog{
    "zt684_calibration_dialog"};
vqxw::slot<bool(QWidget *, const zt684_st62_form_t &)> zt684_st62_info_dialog{
    "zt684_st62_info_dialog"};

namespace {

const site_command_row_t kZT684Rows[] = {
    DeviceCommandRow(ZT684_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    DeviceCommandRow(ZT684_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT684_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1),
    DeviceCommandRow(ZT684_CMD_RESET_RAIN, vqxw::IDS_ZTP_CMD_RESET_RAIN, 156, 1, 1),
    DeviceCommandRow(ZT684_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 0, 0, 0),
    DeviceCommandRow(ZT684_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 0, 0, 0),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceCommandRow(ZT684_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT684_CMD_FIRMWARE, vqxw::IDS_ZT684_CMD_FIRMWARE, 0, 0, 0),
    DeviceCommandRow(ZT684_CMD_RESTART, vqxw::IDS_ZT684_CMD_RESTART, 0, 0, 0),
    DeviceCommandRow(ZT684_CMD_ST62_STATUS, vqxw::IDS_ZT684_CMD_ST62_STATUS, 0, 0, 0),
    // The service rows, registered as any other.
    DeviceCommandRow(ZT684_CMD_ST62_CALIBRATION, vqxw::IDS_ZT684_CMD_ST62_CALIBRATION, 0, 0, 0),
    DeviceCommandRow(ZT684_CMD_SERIAL, vqxw::IDS_ZTP_CMD_SERIAL, 0, 0, 0),
    site_command_row_t{},
};

const device_alarm_entry_t kZT684Alarms[] = {
    ZtPanelAlarm(10, vqxw::IDS_ZT684_ALARM_DOOR),
    device_alarm_entry_t{DEVICE_ALARM_END, 0, 0, -1, {}},
};

enum : int {
    ZT684_FN_SERIAL_READ = 2,
    ZT684_FN_SERIAL_WRITE = 3,
    ZT684_FN_RESTART = 8,
    ZT684_FN_FIRMWARE = 9,
    ZT684_FN_CLOCK = 11,
    ZT684_FN_RESET_RAIN = 12,
    ZT684_FN_SETTINGS_READ = 13,
    ZT684_FN_SETTINGS_WRITE = 14,
    ZT684_FN_ST62_READ = 15,
    ZT684_FN_ST62_CALIBRATION = 16,
    ZT684_FN_MEMORY_READ = 19,
    ZT684_FN_ERASE = 21,
};

// The firmware steps' codes; 7418 carries the percentage.
constexpr int kZT684StepFirst = 7410;
constexpr int kZT684StepPercent = 7418;
constexpr int kZT684StepLast = 7422;

// The settings' fields at the positions the sheet moves.
static_assert(offsetof(zt684_settings_t, log_period) == 10 &&
                  offsetof(zt684_settings_t, flag) == 12 &&
                  offsetof(zt684_settings_t, gsm_pin) == 13 &&
                  offsetof(zt684_settings_t, rain_calibration) == 108 &&
                  offsetof(zt684_settings_t, option108) == 112 &&
                  offsetof(zt684_settings_t, option112) == 116 &&
                  offsetof(zt684_settings_t, registration_mode) == 118 &&
                  offsetof(zt684_settings_t, snow_height) == 120 &&
                  offsetof(zt684_settings_t, option117) == 122 &&
                  offsetof(zt684_settings_t, gprs_apn) == 123 &&
                  offsetof(zt684_settings_t, target_port) == 187 &&
                  offsetof(zt684_settings_t, modem_port_mode) == 193,
              "the settings' fields sit where the sheet takes them");

// A text field of the settings: its position and width.
struct zt684_text_field {
    size_t offset;
    size_t width;
};
#define ZT684_TEXT(member)                                                                       \
    zt684_text_field { offsetof(zt684_settings_t, member), sizeof(zt684_settings_t::member) }
const zt684_text_field kZT684Name = ZT684_TEXT(station_id);
// The sheet's twelve texts in order: the PIN's field comes twice, the seventh is written last.
const zt684_text_field kZT684Texts[ZT684_SETTINGS_TEXTS] = {
    ZT684_TEXT(gsm_pin),       ZT684_TEXT(smsc),          ZT684_TEXT(base_number),
    ZT684_TEXT(service_number), ZT684_TEXT(data_password), ZT684_TEXT(settings_password),
    ZT684_TEXT(gsm_pin),       ZT684_TEXT(gprs_apn),      ZT684_TEXT(gprs_user),
    ZT684_TEXT(gprs_password), ZT684_TEXT(target_ip),     ZT684_TEXT(target_port),
};
#undef ZT684_TEXT

QString zt684_text_get(const zt684_settings_t &record, const zt684_text_field &f)
{
    const char *p = reinterpret_cast<const char *>(&record) + f.offset;
    const size_t n = strnlen(p, f.width);
    return QString::fromLatin1(p, static_cast<qsizetype>(n));
}

void zt684_text_put(zt684_settings_t &record, const zt684_text_field &f, const QString &text)
{
    char *p = reinterpret_cast<char *>(&record) + f.offset;
    std::memset(p, 0, f.width);
    QByteArray bytes = text.toLatin1();
    std::memcpy(p, bytes.constData(), std::min<size_t>(size_t(bytes.size()), f.width - 1));
    explicit_bzero(bytes.data(), size_t(bytes.size()));
}

void zt684_wipe(QString &text)
{
    text.detach();
    std::fill(text.begin(), text.end(), QChar(u'\0'));
    text.clear();
}

// A request the engine reads as a record: its total length (u32, its own four bytes included),
// then the bytes.
QByteArray zt684_framed(const QByteArray &bytes)
{
    const uint32_t total = static_cast<uint32_t>(bytes.size()) + 4;
    QByteArray framed(4, '\0');
    qToLittleEndian(total, framed.data());
    return framed + bytes;
}

// The memory-read requests: the direct one answers the memory's image, the other reads it into
// the server's database and answers nothing.
QByteArray zt684_memory_request(const zt684_memory_read_t &read)
{
    zt684_memory_read_t copy = read;
    pbuf_t pb;
    pbuf_init(&pb);
    QByteArray bytes;
    if (vqxs_zt684_memory_read_serialize(&pb, PBUF_MODE_ENCODE, &copy, VQXS_ZT684_RECORD_VERSION,
                                         nullptr) == 0)
        bytes = QByteArray(reinterpret_cast<const char *>(pb.data),
                           static_cast<qsizetype>(pb.length));
    pbuf_free(&pb);
    return zt684_framed(bytes);
}
const zt684_memory_read_t kZT684DirectRead{{0, 0, 0, 2147483647u, 0}};
const zt684_memory_read_t kZT684DatabaseRead{{1, 0, 1, 0, 0}};

std::unique_ptr<CSiteProgress> zt684_firmware_dialog(QWidget *parent)
{
    return std::make_unique<CProgressZT684>(parent);
}

} // namespace

// --- the settings sheet's values -----------------------------------------------------------

void Zt684SettingsToForm(const zt684_settings_t &record, zt684_settings_form_t &form)
{
    form.name = zt684_text_get(record, kZT684Name);
    form.log_period = record.log_period;
    form.rain_calibration = record.rain_calibration;
    const uint8_t options[6] = {record.option108,  record.switch_on_advance,
                                record.switch_off_delay, record.option111,
                                record.registration_mode, record.snow_present};
    std::copy(std::begin(options), std::end(options), std::begin(form.option));
    form.snow_height = record.snow_height;
    form.mode = record.modem_port_mode;
    for (int i = 0; i < ZT684_SETTINGS_TEXTS; ++i)
        form.text[i] = zt684_text_get(record, kZT684Texts[i]);
}

void Zt684SettingsFromForm(const zt684_settings_form_t &form, zt684_settings_t &record)
{
    zt684_text_put(record, kZT684Name, form.name);
    record.log_period = form.log_period;
    record.rain_calibration = form.rain_calibration;
    uint8_t *const options[6] = {&record.option108,  &record.switch_on_advance,
                                 &record.switch_off_delay, &record.option111,
                                 &record.registration_mode, &record.snow_present};
    for (int i = 0; i < 6; ++i)
        *options[i] = form.option[i];
    record.snow_height = form.snow_height;
    record.modem_port_mode = form.mode;
    for (int i = 0; i < ZT684_SETTINGS_TEXTS; ++i)
        zt684_text_put(record, kZT684Texts[i], form.text[i]);
    // The mode's flags: 1 the GSM modem (byte 12), 2 byte 116, 3 and 4 the GPRS link (122).
    record.option112 = form.mode == 2 ? 1 : 0;
    record.flag = form.mode == 1 ? 1 : 0;
    record.option117 = form.mode == 3 || form.mode == 4 ? 1 : 0;
}

void Zt684SettingsFormWipe(zt684_settings_form_t &form)
{
    for (QString &t : form.text)
        zt684_wipe(t);
}

// --- the series ------------------------------------------------------------------------------

std::vector<std::string> Zt684VariablePaths(const std::string &site, const std::string &device,
                                            const zt684_device_data_t &data,
                                            const std::vector<std::string> &inputs)
{
    static const std::vector<const char *> kSuffixes[13] = {
        {},
        {"RAIN"},
        {"RH AVG", "T AVG"},
        {}, // eight temperatures, below
        {"RH AVG", "T AVG", "P AVG"},
        {"P0 AVG", "P1 AVG"},
        {"V AVG", "DIR AVG"},
        {"S AVG", "TS"},
        {"S1 AVG", "S2 AVG"},
        {"P AVG"},
        {"V AVG"},
        {"P AVG", "C AVG", "RH AVG", "T AVG"},
        {"SNOW"},
    };
    std::vector<std::string> paths;
    for (int i = 0; i < VQXS_ZT684_MODULES; ++i) {
        const uint32_t type = data.module[i].type;
        const std::string input = size_t(i) < inputs.size() ? inputs[size_t(i)] : std::string("?");
        const std::string prefix = site + "/" + device + "/" + input + "/";
        if (type == 3) {
            for (int n = 0; n < 8; ++n)
                paths.push_back(prefix + "T" + std::to_string(n) + " AVG");
        } else if (type < 13) {
            for (const char *suffix : kSuffixes[type])
                paths.push_back(prefix + suffix);
        }
    }
    return paths;
}

// --- the firmware dialog ---------------------------------------------------------------------

progress_show_t Zt684FirmwareStep(const progress_record_t &record)
{
    progress_show_t s;
    if (record.kind != PROGRESS_KIND_STATUS || record.value < kZT684StepFirst ||
        record.value > kZT684StepLast)
        return s;
    if (record.value == kZT684StepPercent) {
        // The percentage as the station counts it; a record without its four bytes moves
        // nothing, a value out of range is kept inside the bar.
        if (!record.has_text || record.length < 4)
            return s;
        int32_t n = 0;
        std::memcpy(&n, record.text, sizeof n);
        s.what = PROGRESS_SHOW_BAR;
        s.position = std::clamp<int32_t>(n, 0, 100);
        return s;
    }
    s.what = PROGRESS_SHOW_STATUS;
    const int step = record.value < kZT684StepPercent ? record.value - kZT684StepFirst
                                                      : record.value - kZT684StepFirst - 1;
    s.string_id = vqxw::IDS_ZT684_FW_STEP_FIRST + unsigned(step);
    return s;
}

CProgressZT684::CProgressZT684(QWidget *parent) : CSiteProgress(parent) {}

void CProgressZT684::OnProgressUpdate()
{
    const progress_record_t r = held_record();
    const progress_show_t step = Zt684FirmwareStep(r);
    if (step.what == PROGRESS_SHOW_NOTHING) {
        CSiteProgress::OnProgressUpdate();
        return;
    }
    apply_step(step, r);
}

// --- the device ------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT684::GetCommandTable() const { return kZT684Rows; }

const device_alarm_entry_t *CDeviceZT684::GetAlarmTable() const { return kZT684Alarms; }

zt684_device_data_t CDeviceZT684::Record() const
{
    zt684_device_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    return data;
}

bool CDeviceZT684::IsStationReady() const
{
    if (GetState().code != DEVICE_STATE_OK || device_ == nullptr)
        return false;
    auto &self = const_cast<CDeviceZT684 &>(*this);
    self.Lock();
    const bool ready = device_->record() != nullptr && device_->record_size() >= 1 &&
                       static_cast<const uint8_t *>(device_->record())[0] != 0;
    self.Unlock();
    return ready;
}

bool CDeviceZT684::CheckStation()
{
    if (!CheckCommunication())
        return false;
    if (IsStationReady())
        return true;
    vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT684_NO_STATION), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    return false;
}

bool CDeviceZT684::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case ZT684_CMD_STATUS: return ZtPanelViewTemplate(site_, "CViewZT684Status") != nullptr;
    case ZT684_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT684Results") != nullptr;
    case ZT684_CMD_COMM: return device_comm_settings_dialog.available();
    case ZT684_CMD_SERIAL:
        return GetState().code == DEVICE_STATE_OK && zt684_serial_dialog.available();
    case ZT684_CMD_RESTART:
    case ZT684_CMD_FIRMWARE: return GetState().code == DEVICE_STATE_OK;
    case ZT684_CMD_SETTINGS: return IsStationReady() && zt684_settings_dialog.available();
    case ZT684_CMD_ST62_CALIBRATION:
        return IsStationReady() && zt684_calibration_dialog.available();
    case ZT684_CMD_ST62_STATUS: return IsStationReady() && zt684_st62_info_dialog.available();
    case ZT684_CMD_CLOCK:
    case 1208:
    case ZT684_CMD_ERASE:
    case ZT684_CMD_RESET_RAIN: return IsStationReady();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT684::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    case ZT684_CMD_STATUS:
        return ZtPanelOpenView(*this, ZT684_CMD_STATUS, "CViewZT684Status");
    case ZT684_CMD_DATA:
        return ZtPanelOpenView(*this, ZT684_CMD_DATA, "CViewZT684Results");
    case ZT684_CMD_SERIAL: return EditSerialNumber() ? 1 : 0;
    case ZT684_CMD_RESTART: return Restart() ? 1 : 0;
    case ZT684_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT684_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT684_CMD_FIRMWARE: return LoadFirmware() ? 1 : 0;
    case ZT684_CMD_ERASE: return EraseMemory() ? 1 : 0;
    case ZT684_CMD_RESET_RAIN: return ResetRainGauge() ? 1 : 0;
    case ZT684_CMD_ST62_CALIBRATION: return CalibrateST62() ? 1 : 0;
    case ZT684_CMD_ST62_STATUS: return ShowST62Status() ? 1 : 0;
    case ZT684_CMD_COMM: return EditCommSettings() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceZT684::GetFunctionText(int function, QString &text) const
{
    if (function < 1 || function > 23)
        return;
    unsigned id = vqxw::IDS_DEVICE_FN_READ_DATA;
    switch (function) {
    case 3: case 5: case 7: case 8: case 9: case 12: case 14: case 16: case 23:
        id = vqxw::IDS_DEVICE_FN_WRITE_DATA;
        break;
    case 10: id = vqxw::IDS_ZTP_FN_READ_TIME; break;
    case 11: id = vqxw::IDS_ZTP_FN_WRITE_TIME; break;
    case 21: id = vqxw::IDS_ZTP_FN_CLEAR_MEMORY; break;
    case 22: id = vqxw::IDS_ZTP_FN_CLEAN_DATA; break;
    default: break;
    }
    text = vqxw::load_string(id);
}

bool CDeviceZT684::EditSerialNumber()
{
    if (!zt684_serial_dialog.available() || !CheckCommunication())
        return false;
    zt684_value_t serial{};
    if (RequestRecords(
            true, vqxw::IDS_ZTP_REQ_SERIAL_READ,
            DeviceRequestOut<zt684_value_t>(ZT684_FN_SERIAL_READ, vqxs_zt684_serial_serialize),
            nullptr, 0, &serial, sizeof serial) != 1)
        return false;
    zt684_serial_form_t form;
    form.title = GetDisplayName();
    form.serial = static_cast<uint16_t>(serial.value);
    if (!zt684_serial_dialog(nullptr, form))
        return false;
    serial.value = form.serial;
    return RequestRecords(
               true, vqxw::IDS_ZTP_REQ_SERIAL_WRITE,
               DeviceRequestIn<zt684_value_t>(ZT684_FN_SERIAL_WRITE, vqxs_zt684_serial_serialize),
               &serial, sizeof serial, nullptr, 0) == 1;
}

bool CDeviceZT684::Restart()
{
    if (!CheckCommunication())
        return false;
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT684_Q_RESTART), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    return RequestBytes(true, vqxw::IDS_ZT684_REQ_RESTART, ZT684_FN_RESTART, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZT684::EditSettings()
{
    if (!zt684_settings_dialog.available() || !CheckStation())
        return false;
    // The record and the sheet's texts hold the PIN and the passwords: wiped on every way out.
    struct wiped {
        zt684_settings_t record{};
        zt684_settings_form_t form;
        ~wiped()
        {
            explicit_bzero(&record, sizeof record);
            Zt684SettingsFormWipe(form);
        }
    } s;
    if (!ReadSettingsRecord(ZT684_FN_SETTINGS_READ, vqxs_zt684_settings_serialize, &s.record))
        return false;
    s.form.title = GetDisplayName();
    Zt684SettingsToForm(s.record, s.form);
    if (!zt684_settings_dialog(nullptr, s.form))
        return false;
    Zt684SettingsFromForm(s.form, s.record);
    return WriteSettingsRecord(ZT684_FN_SETTINGS_WRITE, vqxs_zt684_settings_serialize, s.record);
}

bool CDeviceZT684::SetClock()
{
    if (!CheckStation())
        return false;
    const bool auto_sync = Record().auto_clock != 0;
    uint32_t now = 0;
    if (!ConfirmSetClock(auto_sync, &now, nullptr))
        return false;
    const zt684_value_t clock{now};
    return WriteClockRecord(ZT684_FN_CLOCK, vqxs_zt684_clock_serialize, clock);
}

bool CDeviceZT684::LoadFirmware()
{
    QByteArray file;
    if (!CheckCommunication() || !ReadFirmwareFile(&file))
        return false;
    // The station takes the file's text ended by one zero byte.
    file.append('\0');
    return RequestBytesShownBy(zt684_firmware_dialog, false, vqxw::IDS_DEVICE_REQ_FIRMWARE,
                               ZT684_FN_FIRMWARE, zt684_framed(file), nullptr) == 1;
}

bool CDeviceZT684::EraseMemory()
{
    if (!CheckStation())
        return false;
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT684_Q_ERASE), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZT684_FN_ERASE, QByteArray(), nullptr) ==
           1;
}

bool CDeviceZT684::ResetRainGauge()
{
    if (!CheckStation())
        return false;
    if (vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZT684_Q_RESET_RAIN), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    return RequestBytes(true, vqxw::IDS_ZT684_REQ_RESET_RAIN, ZT684_FN_RESET_RAIN, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZT684::CalibrateST62()
{
    if (!zt684_calibration_dialog.available() || !CheckStation())
        return false;
    zt684_st62_form_t form;
    if (RequestRecords(
            true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
            DeviceRequestOut<zt684_calibration_t>(ZT684_FN_ST62_READ, vqxs_zt684_st62_serialize),
            nullptr, 0, &form.record, sizeof form.record) != 1)
        return false;
    form.title = GetDisplayName();
    if (!zt684_calibration_dialog(nullptr, form))
        return false;
    // The calibration is the record's last six bytes (of its twenty-byte tail).
    zt684_st62_calibration_t calibration{};
    std::memcpy(calibration.bytes, form.record.tail + sizeof form.record.tail - 6, 6);
    return WriteSettingsRecord(ZT684_FN_ST62_CALIBRATION, vqxs_zt684_st62_calibration_serialize,
                               calibration);
}

bool CDeviceZT684::ShowST62Status()
{
    if (!zt684_st62_info_dialog.available() || !CheckStation())
        return false;
    zt684_st62_form_t form;
    if (RequestRecords(
            true, vqxw::IDS_ZT684_REQ_READ_DATA,
            DeviceRequestOut<zt684_calibration_t>(ZT684_FN_ST62_READ, vqxs_zt684_st62_serialize),
            nullptr, 0, &form.record, sizeof form.record) != 1)
        return false;
    form.title = GetDisplayName();
    zt684_st62_info_dialog(nullptr, form);
    return true;
}

device_log_memory_t CDeviceZT684::LogMemory() const
{
    device_log_memory_t m;
    m.mode = [](const uint8_t *record, uint32_t size) {
        const bool auto_read = record != nullptr &&
                               size >= sizeof(zt684_device_data_t) &&
                               record[offsetof(zt684_device_data_t, auto_read)] != 0;
        return auto_read ? DEVICE_LOG_READ_BY_SERVER : DEVICE_LOG_READ_DIRECT;
    };
    m.function = ZT684_FN_MEMORY_READ;
    m.request = zt684_memory_request(kZT684DirectRead);
    m.empty_ends = true;
    m.when_server_reads = [](CDeviceGeneric &device) {
        return static_cast<CDeviceZT684 &>(device).UpdateServerDatabase();
    };
    return m;
}

bool CDeviceZT684::UpdateServerDatabase()
{
    if (!CheckStation())
        return false;
    const zt684_device_data_t data = Record();
    if (data.auto_read == 0 || data.log_count == 0 || data.read_progress == VQXS_ZT684_ALL_READ)
        return true;
    return RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_LOG, ZT684_FN_MEMORY_READ,
                        zt684_memory_request(kZT684DatabaseRead), nullptr) == 1;
}

int CDeviceZT684::OpenData(int kind, int variant, int)
{
    if (variant == -1)
        return 1;
    int size = -1;
    QByteArray image;
    if (GetState().code == DEVICE_STATE_OK) {
        if (!CheckStation() || !ReadLogMemoryImage(LogMemory(), &size, &image))
            return 0;
    }
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < VQXS_ZT684_MODULES; ++i)
        inputs.push_back(device_ != nullptr ? device_->get_input_name(i + 1) : std::string("?"));
    const std::string site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    const std::vector<std::string> paths =
        Zt684VariablePaths(site, GetName().toStdString(), Record(), inputs);
    std::vector<const char *> series;
    for (const std::string &p : paths)
        series.push_back(p.c_str());
    series.push_back(nullptr);
    OpenLogData(size, size > 0 ? image.constData() : nullptr, kind, series.data(), 7);
    return 1;
}

void DeviceRegisterZT684() { DeviceFactoryRegister(48, DeviceMake<CDeviceZT684>); }

void DeviceUnregisterZT684() { DeviceFactoryRegister(48, nullptr); }
