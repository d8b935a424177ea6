// The panel recorders ZT645 and ZT647.
#include "device/zt645_device.h"

#include <string.h>

#include "device/device_factory.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Drives two recorder models with one class: CDevicePanel645 asks IsZT647 wherever they differ in
// dialog, function number, text or command table. IsCommandEnabled checks the state and, through
// DialogAvailable, the dialog slot; ExecuteCommand then runs the command or passes the settings
// numbers to EditSettings. That method hands typed records to PanelEditSettings and raw modem or
// printer blocks to EditBlock. The modem and printer commands first read an option byte from the
// device and stop with a message when it does not fit.
panel_info_dialog_t<zt645_data_t, zt645_log_settings_t> zt645_info_dialog{"zt645_info_dialog"};
panel_info_dialog_t<zt645_data_t, zt645_log_settings_t> zt647_info_dialog{"zt647_info_dialog"};
panel_settings_dialog_t<zt645_log_settings_t> zt645_log_settings_dialog{
    "zt645_log_settings_dialog"};
panel_settings_dialog_t<zt645_log_settings_t> zt647_log_settings_dialog{
    "zt647_log_settings_dialog"};
panel_settings_dialog_t<zt645_display_t> zt645_display_dialog{"zt645_display_dialog"};
panel_settings_dialog_t<zt645_display_t> zt647_display_dialog{"zt647_display_dialog"};
panel_settings_dialog_t<zt645_pressure_t> zt645_pressure_dialog{"zt645_pressure_dialog"};
panel_settings_dialog_t<zt645_pressure_t> zt647_pressure_dialog{"zt647_pressure_dialog"};
panel_settings_dialog_t<zt645_byte_t> zt645_switch_off_dialog{"zt645_switch_off_dialog"};
panel_settings_dialog_t<zt645_byte_t> zt647_switch_off_dialog{"zt647_switch_off_dialog"};
panel_block_dialog_t zt645_modem_dialog{"zt645_modem_dialog"};
panel_block_dialog_t zt647_modem_dialog{"zt647_modem_dialog"};
panel_settings_dialog_t<zt645_modem_alarm_t> zt645_modem_alarm_dialog{"zt645_modem_alarm_dialog"};
panel_settings_dialog_t<zt645_modem_alarm_t> zt647_modem_alarm_dialog{"zt647_modem_alarm_dialog"};
panel_settings_dialog_t<zt645_history_t> zt645_history_dialog{"zt645_history_dialog"};
panel_settings_dialog_t<zt645_history_t> zt647_history_dialog{"zt647_history_dialog"};
panel_settings_dialog_t<zt645_alarm_t> zt645_alarm_dialog{"zt645_alarm_dialog"};
panel_settings_dialog_t<zt645_alarm_t> zt647_alarm_dialog{"zt647_alarm_dialog"};
panel_settings_dialog_t<zt645_pin_t> zt645_pin_dialog{"zt645_pin_dialog"};
panel_settings_dialog_t<zt645_pin_t> zt647_pin_dialog{"zt647_pin_dialog"};
panel_settings_dialog_t<zt645_pap_t> zt645_pap_dialog{"zt645_pap_dialog"};
panel_settings_dialog_t<zt645_pap_t> zt647_pap_dialog{"zt647_pap_dialog"};
// From here on the slots have no twin on the other model: output devices and printer belong to the
// ZT645, battery and power to the ZT647.
panel_settings_dialog_t<zt645_byte_t> zt645_output_devices_dialog{"zt645_output_devices_dialog"};
panel_block_dialog_t zt645_printer_dialog{"zt645_printer_dialog"};
panel_settings_dialog_t<zt645_byte_t> zt647_battery_dialog{"zt647_battery_dialog"};
panel_settings_dialog_t<zt647_power_alarm_t> zt647_power_dialog{"zt647_power_dialog"};

namespace {

// These numbers serve both the maker rows and IsZT647, so an object made for type 63 is the one
// treated as a ZT647.
constexpr int kZT645Type = 62;
constexpr int kZT647Type = 63;

// The table of a model from its base, with its own rows between the power-off time and the
// generic data commands.
constexpr int kZt645RowsMax = 32;
struct zt645_rows_t {
    site_command_row_t rows[kZt645RowsMax];
};
zt645_rows_t zt645_rows(bool zt647)
{
    const int b = zt647 ? ZT647_CMD_BASE : ZT645_CMD_BASE;
    zt645_rows_t t{};
    int n = 0;
    // Slots are taken in turn up to kZt645RowsMax. Either model fills 21 rows besides the generic
    // data rows, and the closing row makes 22, which leaves room for 10 generic rows.
    auto add = [&](const site_command_row_t &row) { t.rows[n++] = row; };
    auto own = [&](int command, unsigned caption) {
        add(DeviceCommandRow(b + command, caption, 267, 0, 0));
    };
    add(DeviceCommandRow(b + PANEL_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1));
    add(DeviceCommandRow(b + PANEL_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1));
    add(DeviceSeparatorRow(0, 1));
    add(DeviceCommandRow(b + PANEL_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0));
    own(PANEL_CMD_LOG_SETTINGS, vqxw::IDS_ZTP_CMD_LOG_MEMORY_SETTINGS);
    own(PANEL_CMD_DISPLAY, vqxw::IDS_PANEL_CMD_DISPLAY);
    own(PANEL_CMD_PRESSURE, vqxw::IDS_ZTP_CMD_DEFAULT_PRESSURE);
    own(PANEL_CMD_MODEM, vqxw::IDS_PANEL_CMD_MODEM);
    own(PANEL_CMD_MODEM_ALARM, vqxw::IDS_PANEL_CMD_MODEM_ALARM);
    own(PANEL_CMD_SWITCH_OFF, vqxw::IDS_PANEL_CMD_SWITCH_OFF);
    if (!zt647)
        own(ZT645_CMD_OUTPUT_DEVICES, vqxw::IDS_PANEL_CMD_OUTPUT_DEVICES);
    own(PANEL_CMD_HISTORY, vqxw::IDS_PANEL_CMD_HISTORY);
    own(PANEL_CMD_ALARM, vqxw::IDS_PANEL_CMD_ALARM);
    own(PANEL_CMD_PIN, vqxw::IDS_PANEL_CMD_PIN);
    own(PANEL_CMD_PAP, vqxw::IDS_PANEL_CMD_PAP);
    if (zt647) {
        own(ZT647_CMD_BATTERY, vqxw::IDS_PANEL_CMD_BATTERY);
        own(ZT647_CMD_POWER, vqxw::IDS_PANEL_CMD_POWER);
    } else {
        own(ZT645_CMD_PRINTER, vqxw::IDS_PANEL_CMD_PRINTER);
    }
    add(DeviceSeparatorRow(1, 1));
    for (const site_command_row_t &row : {DEVICE_LOGGED_DATA_ROWS})
        add(row);
    add(DeviceSeparatorRow(0, 0));
    add(DeviceCommandRow(b + PANEL_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0));
    add(DeviceSeparatorRow(0, 0));
    add(DeviceCommandRow(b + PANEL_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0));
    t.rows[n] = site_command_row_t{};
    return t;
}

const zt645_rows_t kZT645Rows = zt645_rows(false);
const zt645_rows_t kZT647Rows = zt645_rows(true);

} // namespace

// Every model choice in this class rests on this test, not on the derived class; any type other
// than 63 is handled as a ZT645.
bool CDevicePanel645::IsZT647() const { return GetType() == kZT647Type; }

void CDevicePanel645::GetFunctionText(int function, QString &text) const
{
    // The lists are not interchangeable: 25 is a write on the ZT645 and a read on the ZT647, 29
    // the other way round, and 35 is cleaning on the ZT645 but a plain read on the ZT647.
    if (IsZT647())
        PanelFunctionText({39, 2, 8, 9, 14, 39,
                           {11, 12, 13, 16, 18, 20, 22, 24, 26, 28, 29, 30, 32, 34, 36, 38}},
                          function, text);
    else
        PanelFunctionText({35, 2, 8, 9, 14, 35,
                           {11, 12, 13, 16, 18, 20, 22, 24, 25, 26, 28, 30, 32, 34}},
                          function, text);
}

const site_command_row_t *CDevicePanel645::GetCommandTable() const
{
    return IsZT647() ? kZT647Rows.rows : kZT645Rows.rows;
}

bool CDevicePanel645::DialogAvailable(int command) const
{
    const bool z7 = IsZT647();
    switch (command - Base()) {
    // Both slots have one type, so the conditional picks the object itself and nothing is copied
    // before available() is asked.
    case PANEL_CMD_INFO: return (z7 ? zt647_info_dialog : zt645_info_dialog).available();
    case PANEL_CMD_LOG_SETTINGS:
        return (z7 ? zt647_log_settings_dialog : zt645_log_settings_dialog).available();
    case PANEL_CMD_DISPLAY: return (z7 ? zt647_display_dialog : zt645_display_dialog).available();
    case PANEL_CMD_PRESSURE:
        return (z7 ? zt647_pressure_dialog : zt645_pressure_dialog).available();
    case PANEL_CMD_SWITCH_OFF:
        return (z7 ? zt647_switch_off_dialog : zt645_switch_off_dialog).available();
    case PANEL_CMD_MODEM: return (z7 ? zt647_modem_dialog : zt645_modem_dialog).available();
    case PANEL_CMD_MODEM_ALARM:
        return (z7 ? zt647_modem_alarm_dialog : zt645_modem_alarm_dialog).available();
    case PANEL_CMD_PIN: return (z7 ? zt647_pin_dialog : zt645_pin_dialog).available();
    case PANEL_CMD_PAP: return (z7 ? zt647_pap_dialog : zt645_pap_dialog).available();
    case PANEL_CMD_HISTORY: return (z7 ? zt647_history_dialog : zt645_history_dialog).available();
    case PANEL_CMD_ALARM: return (z7 ? zt647_alarm_dialog : zt645_alarm_dialog).available();
    // Offsets 15 and 16 mean different commands on the two models. Their slots differ in type, so
    // available() has to be called inside each branch instead of on the chosen slot.
    case 15: return z7 ? zt647_battery_dialog.available() : zt645_printer_dialog.available();
    case 16: return z7 ? zt647_power_dialog.available() : zt645_output_devices_dialog.available();
    // Clock and erasing have no dialog and must not be held back here; the device state decides
    // for them. Foreign numbers get true as well, which has no effect because PanelCommandEnabled
    // does not handle them.
    default: return true;
    }
}

bool CDevicePanel645::IsCommandEnabled(int command, int argument) const
{
    const int b = Base();
    bool handled = false;
    // Offsets 3 to 18 need the OK state and an available dialog, while the communication settings
    // and the data view have tests of their own. The view class named here must match the one that
    // ExecuteCommand opens.
    const bool enabled =
        PanelCommandEnabled(*this, b, command, b + 3, b + 18, 0,
                            IsZT647() ? "CViewZT647Data" : "CViewZT645Data",
                            DialogAvailable(command), &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDevicePanel645::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: break;
    }
    const int own = command - Base();
    switch (own) {
    case PANEL_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case PANEL_CMD_DATA:
        if (vqxw::doc_template *tpl =
                ZtPanelViewTemplate(site_, IsZT647() ? "CViewZT647Data" : "CViewZT645Data"))
            return OpenView(command, tpl, 0);
        return 0;
    case PANEL_CMD_INFO: return ShowInfo();
    case PANEL_CMD_CLOCK: return SetClock() ? 1 : 0;
    case PANEL_CMD_ERASE: return EraseMemory() ? 1 : 0;
    default:
        // Settings numbers form one range, and EditSettings gets the whole command and subtracts
        // the base itself. An offset in the range that it does not know gives 0 and does not reach
        // CDeviceGeneric; a setting numbered outside the range would not reach EditSettings.
        if (own >= PANEL_CMD_LOG_SETTINGS && own <= PANEL_CMD_ALARM)
            return EditSettings(command) ? 1 : 0;
        return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDevicePanel645::ReadLoggingMemoryNow()
{
    // The template fills in the position from the record's log_position. With automatic reading
    // off or the position 0xFFFF nothing is sent and the result is still true.
    return PanelServerRead<zt645_data_t>(*this, ZT645_FN_MEMORY, vqxs_zt645_memory_read_serialize,
                                         zt645_memory_read_t{1, 0, 0, 0},
                                         &zt645_memory_read_t::position);
}

device_log_memory_t CDevicePanel645::LogMemory()
{
    // The second field is 1 for the direct read, against 0 in ReadLoggingMemoryNow. The request is
    // encoded at once, so the descriptor does not refer to this local.
    zt645_memory_read_t read{1, 1, 0, 0};
    return PanelLogMemory<zt645_data_t>(
        ZT645_FN_MEMORY, PanelRequestBytes(vqxs_zt645_memory_read_serialize, &read),
        [](CDeviceGeneric &device) {
            return static_cast<CDevicePanel645 &>(device).ReadLoggingMemoryNow();
        });
}

int CDevicePanel645::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

int CDevicePanel645::ShowInfo()
{
    // Both models share the read function and codec, so only the dialog depends on the type.
    return PanelShowInfo(*this, IsZT647() ? zt647_info_dialog : zt645_info_dialog,
                         ZT645_FN_LOG_READ, vqxs_zt645_log_settings_serialize);
}

bool CDevicePanel645::SetClock() { return PanelSetClock<zt645_data_t>(*this, ZT645_FN_CLOCK); }

bool CDevicePanel645::EraseMemory()
{
    return PanelAskAndCall(*this,
                           IsZT647() ? vqxw::IDS_PANEL_Q_ERASE_ZT647 : vqxw::IDS_PANEL_Q_ERASE_ZT645,
                           vqxw::IDS_ZTP_REQ_ERASE, ZT645_FN_ERASE);
}

bool CDevicePanel645::CheckOption(uint8_t wanted, unsigned message, unsigned icon)
{
    // A failed read and an unwanted value both give false, but only the second shows the caller's
    // message.
    zt645_byte_t option{};
    // The result has to be tested before the value: option starts at 0, which is just what
    // CheckModem wants, so a failed read would otherwise pass as a modem.
    if (RequestRecords(
            true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
            DeviceRequestOut<zt645_byte_t>(IsZT647() ? ZT647_FN_OPTION_READ : ZT645_FN_OPTION_READ,
                                           vqxs_zt645_byte_serialize),
            nullptr, 0, &option, sizeof option) != 1)
        return false;
    if (option.value == wanted)
        return true;
    vqxw::message_box(nullptr, vqxw::load_string(message), QString(), vqxw::MB_OK | icon);
    return false;
}

bool CDevicePanel645::CheckModem()
{
    // Option 0 lets the modem commands run and 1 the printer command, so the two checks never pass
    // with the same value. With 1 stored, CheckModem shows its message and the dialog stays
    // closed.
    return CheckOption(0, IsZT647() ? vqxw::IDS_PANEL_NO_MODEM_ZT647 : vqxw::IDS_PANEL_NO_MODEM_ZT645,
                       vqxw::MB_ICONINFORMATION);
}

bool CDevicePanel645::CheckPrinter()
{
    return CheckOption(1, vqxw::IDS_PANEL_NO_PRINTER, vqxw::MB_ICONERROR);
}

bool CDevicePanel645::EditBlock(panel_block_dialog_t &dialog, int read_function,
                                int write_function, bool with_first_word, bool modem_check)
{
    if (!dialog.available() || !CheckCommunication())
        return false;
    // Exactly one check is made; false for modem_check means the printer check, not no check. It
    // is itself a device request, hence the communication check before it.
    if (modem_check ? !CheckModem() : !CheckPrinter())
        return false;
    panel_block_form_t form;
    // The block is read before the dialog opens, so the user starts from the device's own values
    // and a failed read ends the command with nothing changed.
    if (RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, read_function, QByteArray(),
                     &form.block) != 1)
        return false;
    if (with_first_word)
        form.first_word = GetFirstDataWord();
    form.title = GetDisplayName();
    if (!dialog(nullptr, form))
        return false;
    // The bytes go back without a codec, so the dialog has to keep the block in the form in which
    // the device sent it.
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, write_function, form.block,
                        nullptr) == 1;
}

bool CDevicePanel645::EditSettings(int command)
{
    const bool z7 = IsZT647();
    // Both lambdas are called only while PanelEditSettings runs, so capturing this is sufficient.
    const auto first_word = [this] { return static_cast<int32_t>(GetFirstDataWord()); };
    const auto modem = [this] { return CheckModem(); };
    switch (command - Base()) {
    case PANEL_CMD_LOG_SETTINGS:
        return PanelEditSettings(*this, z7 ? zt647_log_settings_dialog : zt645_log_settings_dialog,
                                 ZT645_FN_LOG_READ, ZT645_FN_LOG_WRITE,
                                 vqxs_zt645_log_settings_serialize, first_word);
    case PANEL_CMD_DISPLAY:
        return PanelEditSettings(*this, z7 ? zt647_display_dialog : zt645_display_dialog,
                                 ZT645_FN_DISPLAY_READ, ZT645_FN_DISPLAY_WRITE,
                                 vqxs_zt645_display_serialize);
    case PANEL_CMD_PRESSURE:
        return PanelEditSettings(*this, z7 ? zt647_pressure_dialog : zt645_pressure_dialog,
                                 ZT645_FN_PRESSURE_READ, ZT645_FN_PRESSURE_WRITE,
                                 vqxs_zt645_pressure_serialize);
    case PANEL_CMD_SWITCH_OFF:
        return PanelEditSettings(*this, z7 ? zt647_switch_off_dialog : zt645_switch_off_dialog,
                                 z7 ? ZT647_FN_SWITCH_OFF_READ : ZT645_FN_SWITCH_OFF_READ,
                                 z7 ? ZT647_FN_SWITCH_OFF_WRITE : ZT645_FN_SWITCH_OFF_WRITE,
                                 vqxs_zt645_byte_serialize);
    case PANEL_CMD_MODEM:
        // Only the ZT647's dialog is given the first data word; on the ZT645 first_word keeps its
        // default.
        return EditBlock(z7 ? zt647_modem_dialog : zt645_modem_dialog, ZT645_FN_MODEM_READ,
                         ZT645_FN_MODEM_WRITE, z7, true);
    case PANEL_CMD_MODEM_ALARM:
        // The empty braces leave first_word at 0 and hold the place, so that modem arrives as the
        // check argument.
        return PanelEditSettings(*this, z7 ? zt647_modem_alarm_dialog : zt645_modem_alarm_dialog,
                                 ZT645_FN_MODEM_ALARM_READ, ZT645_FN_MODEM_ALARM_WRITE,
                                 vqxs_zt645_modem_alarm_serialize, {}, modem);
    case PANEL_CMD_PIN:
        // Read function 0 means the stored PIN is never fetched: the dialog starts with an empty
        // record, and what was entered is wiped when PanelEditSettings returns. PAP below works
        // the same way.
        return PanelEditSettings(*this, z7 ? zt647_pin_dialog : zt645_pin_dialog, 0,
                                 z7 ? ZT647_FN_PIN : ZT645_FN_PIN, vqxs_zt645_pin_serialize, {},
                                 modem);
    case PANEL_CMD_PAP:
        return PanelEditSettings(*this, z7 ? zt647_pap_dialog : zt645_pap_dialog, 0,
                                 z7 ? ZT647_FN_PAP : ZT645_FN_PAP, vqxs_zt645_pap_serialize, {},
                                 modem);
    case PANEL_CMD_HISTORY:
        return PanelEditSettings(*this, z7 ? zt647_history_dialog : zt645_history_dialog,
                                 z7 ? ZT647_FN_HISTORY_READ : ZT645_FN_HISTORY_READ,
                                 z7 ? ZT647_FN_HISTORY_WRITE : ZT645_FN_HISTORY_WRITE,
                                 vqxs_zt645_history_serialize);
    case PANEL_CMD_ALARM:
        return PanelEditSettings(*this, z7 ? zt647_alarm_dialog : zt645_alarm_dialog,
                                 ZT645_FN_ALARM_READ, ZT645_FN_ALARM_WRITE,
                                 vqxs_zt645_alarm_serialize);
    case 15:
        if (z7)
            return PanelEditSettings(*this, zt647_battery_dialog, ZT647_FN_BATTERY_READ,
                                     ZT647_FN_BATTERY_WRITE, vqxs_zt645_byte_serialize);
        // The last argument selects the printer check, so the block is read only while the option
        // byte is 1.
        return EditBlock(zt645_printer_dialog, ZT645_FN_PRINTER_READ, ZT645_FN_PRINTER_WRITE, true,
                         false);
    case 16:
        if (z7)
            return PanelEditSettings(*this, zt647_power_dialog, ZT647_FN_POWER_READ,
                                     ZT647_FN_POWER_WRITE, vqxs_zt647_power_alarm_serialize);
        // This edits the same option byte that CheckOption reads, so on a ZT645 the value saved
        // here decides whether the modem or the printer commands go through next time.
        return PanelEditSettings(*this, zt645_output_devices_dialog, ZT645_FN_OPTION_READ,
                                 ZT645_FN_OPTION_WRITE, vqxs_zt645_byte_serialize);
    default: return false;
    }
}

namespace {

// The rows are taken back from the same array that registered them, so both functions below stay
// in step when a model is added.
const device_maker_row_t kZT645Makers[] = {
    {kZT645Type, DeviceMake<CDeviceZT645>},
    {kZT647Type, DeviceMake<CDeviceZT647>},
};

} // namespace

void DeviceRegisterZT645() { DeviceFactoryRegisterRows(kZT645Makers); }

void DeviceUnregisterZT645() { DeviceFactoryUnregisterRows(kZT645Makers); }
