// The carbon-dioxide meters ZT820, ZT824 and ZT827 and the ZT821 relay module.
#include "device/co2_meter_device.h"

#include <cstring>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/single_view_devices.h"
#include "device/zt416_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Gives the carbon-dioxide meters and the relay module their command tables, the test whether a
// command is enabled and its execution. The three are tied by the command ids, so a new command
// needs a row, a case that enables it and one that runs it. Settings commands check that their
// dialog is there and that the device answers, read the settings, let the dialog edit a form and
// write the result back; a cancel writes nothing. ZT820 and ZT824 share one implementation, which
// picks ids, dialogs, views and function codes by IsZT824.
vqxw::slot<bool(QWidget *, zt820_settings_form_t &)> zt820_settings_dialog{
    "zt820_settings_dialog"};
vqxw::slot<bool(QWidget *, zt820_settings_form_t &)> zt824_settings_dialog{
    "zt824_settings_dialog"};
vqxw::slot<bool(QWidget *, const zt827_info_form_t &)> zt827_info_dialog{"zt827_info_dialog"};
vqxw::slot<bool(QWidget *, zt827_flash_form_t &)> zt827_flash_dialog{"zt827_flash_dialog"};
vqxw::slot<bool(QWidget *, zt827_calibration_form_t &)> zt827_calibration_dialog{
    "zt827_calibration_dialog"};

namespace {

using vqxw::IDS_DEVICE_CMD_DATA;

// The first table of four; each ends with an empty row because GetCommandTable hands out a pointer
// without a length.
const site_command_row_t kZT820Rows[] = {
    DeviceCommandRow(ZT820_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT820_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1),
    DeviceCommandRow(ZT820_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceCommandRow(ZT820_CMD_FACTORY_CAL, vqxw::IDS_CO2_CMD_FACTORY_CAL, 266, 0, 0),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceCommandRow(ZT820_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0),
    site_command_row_t{},
};
// Same layout as the ZT820 table but with ids of its own and no factory calibration row.
const site_command_row_t kZT824Rows[] = {
    DeviceCommandRow(ZT824_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT824_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1),
    DeviceCommandRow(ZT824_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceCommandRow(ZT824_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kZT827Rows[] = {
    DeviceCommandRow(ZT827_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT827_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT827_CMD_LOGGING, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(ZT827_CMD_FLASH, vqxw::IDS_DEVICE_CMD_CONFIGURATION, 314, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT827_CMD_CALIBRATION, vqxw::IDS_DEVICE_CMD_CALIBRATION, 0, 0, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kZT821Rows[] = {
    DeviceCommandRow(ZT821_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT821_CMD_LOGGING, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),
    site_command_row_t{},
};

// Registration and unregistration at the end of the file both take this array, so a class added
// here is covered by both.
const device_maker_row_t kCO2Makers[] = {
    {71, DeviceMake<CDeviceZT820>},
    {72, DeviceMake<CDeviceZT821>},
    {73, DeviceMake<CDeviceZT824>},
    {88, DeviceMake<CDeviceZT827>},
};

// Bits of the settings words the dialog edits.
constexpr uint16_t kCO2Alarm2Temperature = 1u << 12;
constexpr uint16_t kCO2BuzzerAlarm1 = 1u << 13;
constexpr uint16_t kCO2BuzzerAlarm2 = 1u << 14;
// The next three bits belong to meter_flags, while the alarm bits above belong to alarm_config.
constexpr uint16_t kCO2Overwrite = 1u << 0;
constexpr uint16_t kCO2BuzzerActive = 1u << 1;
constexpr uint16_t kCO2Backlight = 1u << 4;
// In the options word, directly above the low byte that holds the number of samples.
constexpr uint16_t kCO2Temperature = 1u << 8;
// Tested in log_flags of the current-data record, not in the settings. It has the same value as
// the buzzer bit of meter_flags, so the two must not be mixed up.
constexpr uint16_t kCO2LoggingRunning = 1u << 1;

// Sets or clears one bit and leaves the rest: clearing 0x0010 in 0x0013 gives 0x0003. The casts
// bring the result back to 16 bits after the promotion to int.
uint16_t co2_bit(uint16_t word, uint16_t bit, bool on)
{
    return on ? static_cast<uint16_t>(word | bit) : static_cast<uint16_t>(word & ~bit);
}

// A question of the meters (warning icon, Yes/No): true on Yes.
bool co2_ask(unsigned text)
{
    return vqxw::message_box(nullptr, vqxw::load_string(text), QString(),
                             vqxw::MB_YESNO | vqxw::MB_ICONWARNING) == vqxw::IDYES;
}

} // namespace

// Spreads the packed settings words over the form; Zt820SettingsFromForm is the way back. Whether
// logging runs is passed in by the caller from the current data, not taken from the high byte of
// log_period.
void Zt820FormFromSettings(const zt820_settings_t &s, bool logging_running,
                           zt820_settings_form_t *form)
{
    // Only the low byte is the period: 0xFF05 gives 5. A stored 0 is shown as 1.
    const unsigned period = s.log_period & 0xFFu;
    form->period = period == 0 ? 1 : period;
    form->logging_on = logging_running;
    form->samples = s.options & 0xFFu;
    form->temperature = (s.options & kCO2Temperature) != 0;
    form->alarm2_temperature = (s.alarm_config & kCO2Alarm2Temperature) != 0;
    form->buzzer_alarm1 = (s.alarm_config & kCO2BuzzerAlarm1) != 0;
    form->buzzer_alarm2 = (s.alarm_config & kCO2BuzzerAlarm2) != 0;
    form->overwrite = (s.meter_flags & kCO2Overwrite) != 0;
    form->buzzer_active = (s.meter_flags & kCO2BuzzerActive) != 0;
    form->backlight = (s.meter_flags & kCO2Backlight) != 0;
    // The record keeps the limits as signed 16-bit numbers, but a CO2 limit is read as unsigned: a
    // stored -25536 is 40000.
    form->thresholds[0] = static_cast<uint16_t>(s.alarm1_low);
    form->thresholds[1] = static_cast<uint16_t>(s.alarm1_high);
    // The second alarm watches either temperature or CO2. A temperature limit keeps its sign, so
    // -50 stays -50, where the unsigned reading below would make it 65486.
    if (form->alarm2_temperature) {
        form->thresholds[2] = s.alarm2_low;
        form->thresholds[3] = s.alarm2_high;
    } else {
        form->thresholds[2] = static_cast<uint16_t>(s.alarm2_low);
        form->thresholds[3] = static_cast<uint16_t>(s.alarm2_high);
    }
}

zt820_settings_t Zt820SettingsFromForm(const zt820_settings_t &read,
                                       const zt820_settings_form_t &form)
{
    // Starting from the record as read keeps the bits and fields the form does not show; a fresh
    // record would write them as zero.
    zt820_settings_t s = read;
    // The mask keeps the low 16 bits for either reading: 40000 is stored as -25536 and -50 as -50,
    // which the form reads back unchanged as long as the alarm's kind is the same.
    s.alarm1_low = static_cast<int16_t>(form.thresholds[0] & 0xFFFF);
    s.alarm1_high = static_cast<int16_t>(form.thresholds[1] & 0xFFFF);
    s.alarm2_low = static_cast<int16_t>(form.thresholds[2] & 0xFFFF);
    s.alarm2_high = static_cast<int16_t>(form.thresholds[3] & 0xFFFF);
    s.alarm_config = co2_bit(s.alarm_config, kCO2Alarm2Temperature, form.alarm2_temperature);
    s.alarm_config = co2_bit(s.alarm_config, kCO2BuzzerAlarm1, form.buzzer_alarm1);
    s.alarm_config = co2_bit(s.alarm_config, kCO2BuzzerAlarm2, form.buzzer_alarm2);
    s.meter_flags = co2_bit(s.meter_flags, kCO2Overwrite, form.overwrite);
    s.meter_flags = co2_bit(s.meter_flags, kCO2BuzzerActive, form.buzzer_active);
    s.meter_flags = co2_bit(s.meter_flags, kCO2Backlight, form.backlight);
    // The mask keeps bits 9 to 15 and clears the temperature bit and the samples byte, which are
    // then set anew. Options of 0x0205 with temperature on and 20 samples become 0x0200, 0x0300
    // and finally 0x0314.
    uint16_t options = static_cast<uint16_t>(s.options & 0xFE00u);
    options = co2_bit(options, kCO2Temperature, form.temperature);
    s.options = static_cast<uint16_t>(options | (form.samples & 0xFFu));
    // The high byte carries the logging switch: a period of 5 is written as 0xFF05 with logging on
    // and as 0x0005 with it off.
    s.log_period = static_cast<uint16_t>((form.period & 0xFFu) | (form.logging_on ? 0xFF00u : 0u));
    return s;
}

QString Zt827TypeText(unsigned version)
{
    // The version is packed in decimal pairs: 20304 gives 2, 3 and 4, so the text reads "ZT-827
    // v2.3.4 " with a space at the end. The parts are not padded with zeros.
    return QString::asprintf("ZT-827 v%u.%u.%u ", version / 10000, version / 100 % 100,
                             version % 100);
}

// --- ZT820 and ZT824 -----------------------------------------------------------------------

const site_command_row_t *CDeviceZT820::GetCommandTable() const { return kZT820Rows; }
const site_command_row_t *CDeviceZT824::GetCommandTable() const { return kZT824Rows; }

// Only the ids of the model at hand are matched; an id of the other model, like the database,
// graph and report commands, is left to the base class.
bool CDeviceZT820::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    const bool zt824 = IsZT824();
    if (command == DataCommand())
        return DeviceViewReady(*this, zt824 ? "CViewZT824Data" : "CViewZT820Data");
    if (command == (zt824 ? ZT824_CMD_SETTINGS : ZT820_CMD_SETTINGS))
        return ok && (zt824 ? zt824_settings_dialog : zt820_settings_dialog).available();
    // These commands use none of the dialog slots above, so the device state alone decides.
    if (command == (zt824 ? ZT824_CMD_CLOCK : ZT820_CMD_CLOCK) ||
        command == (zt824 ? ZT824_CMD_ERASE : ZT820_CMD_ERASE) ||
        (!zt824 && command == ZT820_CMD_FACTORY_CAL))
        return ok;
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

// Must pick the ids by model exactly as IsCommandEnabled does, or an enabled command would fall
// through to the base class.
int CDeviceZT820::ExecuteCommand(int command, int variant, int argument)
{
    const bool zt824 = IsZT824();
    if (command == DataCommand())
        return DeviceOpenViewOf(*this, command, zt824 ? "CViewZT824Data" : "CViewZT820Data");
    if (command == (zt824 ? ZT824_CMD_SETTINGS : ZT820_CMD_SETTINGS))
        return EditSettings() ? 1 : 0;
    if (command == (zt824 ? ZT824_CMD_CLOCK : ZT820_CMD_CLOCK))
        return SetClock() ? 1 : 0;
    if (command == (zt824 ? ZT824_CMD_ERASE : ZT820_CMD_ERASE))
        return EraseMemory();
    if (!zt824 && command == ZT820_CMD_FACTORY_CAL)
        return RestoreFactoryCalibration();
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT820::EditSettings()
{
    auto &dialog = IsZT824() ? zt824_settings_dialog : zt820_settings_dialog;
    // The dialog is looked for first, so that nothing is asked of the device when the settings
    // could not be edited anyway.
    if (!dialog.available() || !CheckCommunication())
        return false;
    zt820_settings_t read{};
    // The settings are read from the device each time, because the write below sends the whole
    // record and an old copy would undo changes made meanwhile.
    if (!ReadSettingsRecord(VQXC_ZT820_FUNC_GET_SETTINGS, vqxc_zt820_settings_serialize, &read))
        return false;
    zt820_settings_form_t form;
    form.title = GetDisplayName();
    form.zt824 = IsZT824();
    zt820_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    if (!form.zt824) {
        // For whole version numbers this is the same as at least kZT820DirectReadFirmware, the
        // condition LogMemory uses. These two form fields are filled for the ZT820 only.
        form.newer_firmware = data.version > kZT820DirectReadFirmware - 1;
        form.co2_percent = (data.co2_mode & 1u) != 0;
    }
    Zt820FormFromSettings(read, (data.log_flags & kCO2LoggingRunning) != 0, &form);
    if (!dialog(nullptr, form))
        return false;
    // The form is merged into the record just read, not into an empty one, so that the untouched
    // bits go back as they came.
    const zt820_settings_t write = Zt820SettingsFromForm(read, form);
    return WriteSettingsRecord(VQXC_ZT820_FUNC_SET_SETTINGS, vqxc_zt820_settings_serialize, write);
}

// The current record's clock_sync goes into the confirmation, which also supplies the time to
// write. Without a yes nothing is sent.
bool CDeviceZT820::SetClock()
{
    if (!CheckCommunication())
        return false;
    zt820_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    uint32_t now = 0;
    if (!ConfirmSetClock(data.clock_sync != 0, &now, nullptr))
        return false;
    const zt820_clock_t clock{now, 0};
    return WriteClockRecord(VQXC_ZT820_FUNC_CLOCK, vqxc_zt820_clock_serialize, clock);
}

// A No to the question answers 1, as a command that was dealt with; 0 is left for a failed
// communication check or request.
int CDeviceZT820::RestoreFactoryCalibration()
{
    if (!CheckCommunication())
        return 0;
    if (!co2_ask(vqxw::IDS_CO2_Q_FACTORY_CAL))
        return 1;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, VQXC_ZT820_FUNC_FACTORY_CAL,
                        QByteArray(), nullptr) == 1
               ? 1
               : 0;
}

// Answers like RestoreFactoryCalibration: 1 also when the user says No. The two models erase with
// different function codes.
int CDeviceZT820::EraseMemory()
{
    if (!CheckCommunication())
        return 0;
    if (!co2_ask(vqxw::IDS_CO2_Q_ERASE))
        return 1;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE,
                        IsZT824() ? VQXC_ZT824_FUNC_ERASE : VQXC_ZT820_FUNC_ERASE, QByteArray(),
                        nullptr) == 1
               ? 1
               : 0;
}

device_log_memory_t CDeviceZT820::LogMemory() const
{
    // The server's automatic read running: the memory marker reads 0xFFFF while it has the
    // memory; only then (and, on the ZT820, from firmware 2.02.02) may the user read it
    // directly instead, after the question.
    const bool zt824 = IsZT824();
    device_log_memory_t m;
    // The model flag is captured by value because the function object is used after this method
    // has returned. With auto_read at 0 the memory is read directly; with it on, a marker of
    // 0xFFFF leads to the question on a ZT824 or a recent ZT820, and the other cases are left to
    // the server, as is a missing or short record.
    m.mode = [zt824](const uint8_t *record, uint32_t size) {
        zt820_data_t data{};
        if (record == nullptr || size < sizeof data)
            return DEVICE_LOG_READ_BY_SERVER;
        // Copied rather than cast, since a plain byte pointer need not be aligned for the
        // structure.
        std::memcpy(&data, record, sizeof data);
        if (data.auto_read == 0)
            return DEVICE_LOG_READ_DIRECT;
        // The cast compares the 16 bits themselves: in a signed field 0xFFFF would read as -1 and
        // never match.
        const bool marker = static_cast<uint16_t>(data.log_count) == 0xFFFF;
        if (marker && (zt824 || data.version >= kZT820DirectReadFirmware))
            return DEVICE_LOG_READ_ASK;
        return DEVICE_LOG_READ_BY_SERVER;
    };
    m.function = zt824 ? VQXC_ZT824_FUNC_MEMORY : VQXC_ZT820_FUNC_MEMORY;
    return m;
}

// The kind is 0 for the database, 1 for the graph and 2 for the report, as ExecuteCommand passes
// it; the third argument is not used.
int CDeviceZT820::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

// --- ZT827 ---------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT827::GetCommandTable() const { return kZT827Rows; }

// The logging settings need only their dialog, whereas the information, configuration and
// calibration commands also need a device in the OK state.
bool CDeviceZT827::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT827_CMD_DATA: return DeviceViewReady(*this, "CViewZT827Data");
    case ZT827_CMD_LOGGING: return device_log_settings_dialog.available();
    case ZT827_CMD_INFO: return ok && zt827_info_dialog.available();
    case ZT827_CMD_FLASH: return ok && zt827_flash_dialog.available();
    case ZT827_CMD_CALIBRATION: return ok && zt827_calibration_dialog.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT827::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT827_CMD_DATA: return DeviceOpenViewOf(*this, command, "CViewZT827Data");
    case ZT827_CMD_LOGGING: return EditLoggingSettings() ? 1 : 0;
    case ZT827_CMD_INFO: return ShowInfo();
    case ZT827_CMD_FLASH: return EditFlashSettings() ? 1 : 0;
    case ZT827_CMD_CALIBRATION: return Calibrate() ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// The dialog only shows the values, so its answer is not looked at and 1 is returned once it has
// been opened.
int CDeviceZT827::ShowInfo()
{
    if (!zt827_info_dialog.available() || !CheckCommunication())
        return 0;
    zt827_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt827_info_form_t form;
    form.title = GetDisplayName() + QStringLiteral(" - ") +
                 vqxw::load_string(vqxw::IDS_DEVICE_CMD_INFO);
    form.type = Zt827TypeText(data.version);
    form.serial = QString::asprintf("%u", unsigned(data.serial));
    form.address = QString::asprintf("%u", unsigned(data.address));
    zt827_info_dialog(nullptr, form);
    return 1;
}

bool CDeviceZT827::EditFlashSettings()
{
    if (!zt827_flash_dialog.available() || !CheckCommunication())
        return false;
    zt827_flash_form_t form;
    // The record is read straight into the form and edited there, so whatever the dialog leaves
    // alone is written back as read.
    if (!ReadSettingsRecord(VQXC_ZT827_FUNC_GET_FLASH, vqxc_zt827_flash_serialize, &form.record))
        return false;
    zt827_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    form.title = GetDisplayName();
    // The first data word goes along with the form as its CO2 value; it is not part of the record
    // written back.
    form.co2 = data.words[0];
    if (!zt827_flash_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(VQXC_ZT827_FUNC_SET_FLASH, vqxc_zt827_flash_serialize, form.record);
}

// The form starts with the first data word as its CO2 value, and whatever it holds after OK is
// sent as the calibration value. Confirming without a change therefore sends that starting value.
bool CDeviceZT827::Calibrate()
{
    if (!zt827_calibration_dialog.available() || !CheckCommunication())
        return false;
    zt827_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt827_calibration_form_t form;
    form.title = GetDisplayName();
    form.co2 = data.words[0];
    if (!zt827_calibration_dialog(nullptr, form))
        return false;
    const uint16_t value = form.co2;
    return WriteSettingsRecord(VQXC_ZT827_FUNC_CALIBRATE, vqxc_zt827_calibration_serialize, value);
}

// --- ZT821 ---------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT821::GetCommandTable() const { return kZT821Rows; }

// Neither command handled here tests the device state itself; the logged-data commands go to the
// base class.
bool CDeviceZT821::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case ZT821_CMD_DATA: return DeviceViewReady(*this, "CViewZT821Data");
    case ZT821_CMD_LOGGING: return device_log_settings_dialog.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT821::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT821_CMD_DATA: return DeviceOpenViewOf(*this, command, "CViewZT821Data");
    case ZT821_CMD_LOGGING: return EditLoggingSettings() ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// Switches one relay, counted from 0. The range is checked first because the number indexes the
// arrays below. A relay already in the wanted state answers true without a request.
bool CDeviceZT821::SetRelay(int relay, bool state)
{
    if (relay < 0 || relay >= ZT821_RELAYS || !CheckCommunication())
        return false;
    zt821_status_t status{};
    // Without a record the relay's state is not known: it is sent.
    if (ZtPanelRecordCopy(*this, &status) && (status.state[relay] != 0) == state)
        return true;
    // The request starts all zero and only this relay gets its change mark, so the others are not
    // asked to switch. Turning relay 1 on sets change[1] and state[1] to 1; turning it off sets
    // change[1] to 1 and leaves state[1] at 0.
    zt821_relay_request_t request{};
    request.change[relay] = 1;
    request.state[relay] = state ? 1 : 0;
    return RequestRecords(true, vqxw::IDS_CO2_REQ_RELAY,
                          DeviceRequestIn<zt821_relay_request_t>(VQXC_ZT821_FUNC_RELAYS,
                                                                 vqxc_zt821_relays_serialize),
                          &request, sizeof request, nullptr, 0) == 1;
}

// Makes the four classes known to the device factory; the function below takes the same rows out
// again.
void DeviceRegisterCO2Meters() { DeviceFactoryRegisterRows(kCO2Makers); }

void DeviceUnregisterCO2Meters() { DeviceFactoryUnregisterRows(kCO2Makers); }
