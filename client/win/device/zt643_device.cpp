// The panel recorders ZT643, ZT643v3 and ZT674, and the routines the panel recorders share.
#include "device/zt643_device.h"

#include <algorithm>

#include "common/pbuf.h"
#include "device/device_factory.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Turns menu commands into device requests for three related recorders and defines plain functions
// that other panel recorders call too. The command table offers a number, IsCommandEnabled decides
// whether it can run, and ExecuteCommand subtracts the model's base and calls the matching method,
// with foreign numbers going on to CDeviceGeneric. Those methods pair a function number, record
// type, codec and dialog and pass them to the shared routines. Models share record structs but not
// always codecs or function numbers, so the pairing in each method matters.
panel_info_dialog_t<zt643_data_t, zt643_interval_t> zt643_info_dialog{"zt643_info_dialog"};
panel_info_dialog_t<zt645_data_t, zt645_log_settings_t> zt643v3_info_dialog{
    "zt643v3_info_dialog"};
panel_info_dialog_t<zt643_data_t, zt643_interval_t> zt674_info_dialog{"zt674_info_dialog"};
panel_settings_dialog_t<zt643_interval_t> zt643_log_settings_dialog{"zt643_log_settings_dialog"};
panel_settings_dialog_t<zt645_log_settings_t> zt643v3_log_settings_dialog{
    "zt643v3_log_settings_dialog"};
panel_settings_dialog_t<zt643_interval_t> zt674_log_settings_dialog{"zt674_log_settings_dialog"};
panel_settings_dialog_t<zt674_control_t> zt674_control_dialog{"zt674_control_dialog"};

namespace {

// The rows of a ZT643-family table from its base: data, information, clock and logging
// settings; the generic data commands; erase, panel initialisation (with_init), the control
// thresholds after the logging settings (with_control), communication settings.
constexpr int kZt643RowsMax = 20;
struct zt643_rows_t {
    site_command_row_t rows[kZt643RowsMax];
};
zt643_rows_t zt643_rows(int base, bool with_init, bool with_control)
{
    zt643_rows_t t{};
    int n = 0;
    // Each call takes the next slot, and kZt643RowsMax must cover the longest table with its
    // closing row. The ZT674, with control and initialisation, has 12 rows besides the generic
    // data rows, plus the closing one, which leaves room for 7 generic rows.
    auto add = [&](const site_command_row_t &row) { t.rows[n++] = row; };
    add(DeviceCommandRow(base + PANEL_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1));
    add(DeviceCommandRow(base + PANEL_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1));
    add(DeviceSeparatorRow(0, 1));
    add(DeviceCommandRow(base + PANEL_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0));
    add(DeviceCommandRow(base + PANEL_CMD_LOG_SETTINGS, vqxw::IDS_ZTP_CMD_LOG_MEMORY_SETTINGS,
                         267, 0, 0));
    if (with_control)
        add(DeviceCommandRow(base + PANEL_CMD_CONTROL, vqxw::IDS_PANEL_CMD_CONTROL, 267, 0, 0));
    add(DeviceSeparatorRow(1, 1));
    for (const site_command_row_t &row : {DEVICE_LOGGED_DATA_ROWS})
        add(row);
    add(DeviceSeparatorRow(0, 0));
    add(DeviceCommandRow(base + PANEL_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0));
    if (with_init)
        add(DeviceCommandRow(base + PANEL_CMD_INIT, vqxw::IDS_PANEL_CMD_INIT, 267, 0, 0));
    add(DeviceSeparatorRow(0, 0));
    add(DeviceCommandRow(base + PANEL_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0));
    t.rows[n] = site_command_row_t{};
    return t;
}

// Built once and kept for the life of the program, so the row pointer that GetCommandTable returns
// stays valid.
const zt643_rows_t kZT643Rows = zt643_rows(ZT643_CMD_BASE, true, false);
const zt643_rows_t kZT643v3Rows = zt643_rows(ZT643V3_CMD_BASE, false, false);
const zt643_rows_t kZT674Rows = zt643_rows(ZT674_CMD_BASE, true, true);

// The memory read requests: the server's from the record's position, the direct one of the
// whole memory (the ZT643's has no direct byte; its 32-bit field is sent as 0).
QByteArray zt643_direct_request(bool zt674)
{
    // The second field is 1 for a direct read and 0 in the request that ReadLoggingMemoryNow
    // starts from. One struct serves both codecs, and the codec chosen below settles what is sent.
    zt643_memory_read_t read{1, 1, 0, 0, 0};
    return PanelRequestBytes(zt674 ? vqxs_zt674_memory_read_serialize
                                   : vqxs_zt643_memory_read_serialize,
                             &read);
}

// The first 16-bit field of the ZT674's current-data record (its firmware version).
int32_t zt674_version(const CDeviceGeneric &device)
{
    zt643_data_t data{};
    // The result is not tested because the copy is zeroed when there is no record, so the version
    // then comes out as 0.
    PanelRecordCopy(device, &data);
    return data.version;
}

// The common part of the three models' ExecuteCommand: 0 with *handled false when the number
// is none of these.
template <class Device>
int zt643_execute(Device &device, int base, const char *view_class, int command, int variant,
                  bool *handled)
{
    *handled = true;
    // The generic data numbers are matched before the base is taken off, since they are the same
    // for every model. They become OpenData kinds: 0 database, 1 graph, 2 report.
    switch (command) {
    case DEVICE_CMD_DATABASE: return device.OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return device.OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return device.OpenData(2, variant, 0);
    default: break;
    }
    // For the ZT643, command 2503 less base 2500 gives 3, the information; for the ZT643v3 the
    // same 3 comes from 7703.
    const int own = command - base;
    switch (own) {
    case PANEL_CMD_COMM: return device.EditCommSettings() ? 1 : 0;
    case PANEL_CMD_DATA:
        return ZtPanelOpenView(device, command, view_class);
    case PANEL_CMD_INFO: return device.ShowInfo();
    case PANEL_CMD_CLOCK: return device.SetClock() ? 1 : 0;
    case PANEL_CMD_ERASE: return device.EraseMemory() ? 1 : 0;
    case PANEL_CMD_LOG_SETTINGS: return device.EditLogSettings() ? 1 : 0;
    // Offsets 8 and 9 land here as well, so a model with control thresholds or panel
    // initialisation must catch those numbers before it calls this function; otherwise they would
    // go on to CDeviceGeneric.
    default: *handled = false; return 0;
    }
}

} // namespace

// --- the shared routines ---

QByteArray PanelRequestBytes(CDeviceCodec codec, void *record)
{
    // The size pass runs without a buffer and only adds up lengths: the four bytes of the length
    // field, then the coded record. A record coded in 8 bytes gives a total of 12, and that 12 is
    // the first value encoded.
    uint32_t total = 0;
    if (codec == nullptr || pbuf_field_u32(nullptr, PBUF_MODE_SIZE, &total, &total) != 0 ||
        codec(nullptr, PBUF_MODE_SIZE, record, 1, &total) != 0)
        return {};
    pbuf_t pb;
    pbuf_init(&pb);
    QByteArray out;
    // The length field is written first, then the record. Output is taken only if both steps
    // succeed and the written length equals the computed one, so a caller gets either a complete
    // request or an empty array.
    if (pbuf_field_u32(&pb, PBUF_MODE_ENCODE, &total, nullptr) == 0 &&
        codec(&pb, PBUF_MODE_ENCODE, record, 1, nullptr) == 0 && pb.length == total)
        out = QByteArray(reinterpret_cast<const char *>(pb.data), static_cast<qsizetype>(pb.length));
    pbuf_free(&pb);
    return out;
}

void PanelFunctionText(const panel_function_texts_t &texts, int function, QString &text)
{
    if (function < 1 || function > texts.last)
        return;
    // Reading data is the fallback, so a read function needs no entry in the texts, but a new
    // write function missing from write_data would be shown as a read.
    unsigned id = vqxw::IDS_DEVICE_FN_READ_DATA;
    if (function == texts.read_time)
        id = vqxw::IDS_ZTP_FN_READ_TIME;
    else if (function == texts.read_memory)
        id = vqxw::IDS_ZTP_FN_READ_MEMORY;
    else if (function == texts.write_time)
        id = vqxw::IDS_ZTP_FN_WRITE_TIME;
    else if (function == texts.clear_memory)
        id = vqxw::IDS_ZTP_FN_CLEAR_MEMORY;
    else if (function == texts.clean_data)
        id = vqxw::IDS_ZTP_FN_CLEAN_DATA;
    else if (std::find(texts.write_data.begin(), texts.write_data.end(), function) !=
             texts.write_data.end())
        id = vqxw::IDS_DEVICE_FN_WRITE_DATA;
    text = vqxw::load_string(id);
}

bool PanelCommandEnabled(const CDeviceGeneric &device, int base, int command, int first, int last,
                         int extra, const char *view_class, bool dialog, bool *handled)
{
    *handled = true;
    // Neither this command nor the data view looks at the device state, so both can stay enabled
    // while the device does not communicate, and the dialog argument plays no part in them.
    if (command == base + PANEL_CMD_COMM)
        return device_comm_settings_dialog.available();
    if (command == base + PANEL_CMD_DATA)
        return ZtPanelViewTemplate(device.Site(), view_class) != nullptr;
    // With the ZT643 first is 2503, last 2507 and extra 2509, so initialisation is covered while
    // 2508, which this model lacks, is not. The dialog argument can only switch a command off: a
    // true value still needs the OK state.
    if ((command >= first && command <= last) || (extra != 0 && command == extra))
        return dialog && device.GetState().code == DEVICE_STATE_OK;
    *handled = false;
    return false;
}

bool PanelAskAndCall(CDeviceGeneric &device, unsigned question, unsigned title, int function)
{
    // The check comes first so that the user is not asked to confirm something that cannot be
    // sent.
    if (!device.CheckCommunication())
        return false;
    if (vqxw::message_box(nullptr, vqxw::format_string(question, device.GetName()), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return false;
    // Empty request bytes and a null answer mean that the function number alone tells the panel
    // what to do.
    return device.RequestBytes(true, title, function, QByteArray(), nullptr) == 1;
}

// --- ZT643 ---

void CDeviceZT643::GetFunctionText(int function, QString &text) const
{
    // The values follow the field order of panel_function_texts_t: last, read time, read memory,
    // write time, clear memory, clean data, write list. Function 7 is in none of them and shows as
    // reading data; 10, the initialisation, shows as writing.
    PanelFunctionText({11, 2, 5, 6, 9, 11, {8, 10}}, function, text);
}

const site_command_row_t *CDeviceZT643::GetCommandTable() const { return kZT643Rows.rows; }

bool CDeviceZT643::IsCommandEnabled(int command, int argument) const
{
    constexpr int b = ZT643_CMD_BASE;
    // Stays true for commands without a dialog, such as the clock and erasing, which then depend
    // on the device state alone.
    bool dialog = true;
    switch (command - b) {
    case PANEL_CMD_INFO: dialog = zt643_info_dialog.available(); break;
    case PANEL_CMD_LOG_SETTINGS: dialog = zt643_log_settings_dialog.available(); break;
    default: break;
    }
    bool handled = false;
    const bool enabled = PanelCommandEnabled(*this, b, command, b + 3, b + 7, b + PANEL_CMD_INIT,
                                             "CViewZT643Data", dialog, &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceZT643::ExecuteCommand(int command, int variant, int argument)
{
    if (command == ZT643_CMD_BASE + PANEL_CMD_INIT)
        return InitialisePanel() ? 1 : 0;
    bool handled = false;
    const int result =
        zt643_execute(*this, ZT643_CMD_BASE, "CViewZT643Data", command, variant, &handled);
    return handled ? result : CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

bool CDeviceZT643::ReadLoggingMemoryNow()
{
    // The member pointer tells the template where to store the start position. True also means
    // there was nothing to read; false means the device is not working normally or the request
    // failed.
    return PanelServerRead<zt643_data_t>(*this, ZT643_FN_MEMORY, vqxs_zt643_memory_read_serialize,
                                         zt643_memory_read_t{1, 0, 0, 0, 0},
                                         &zt643_memory_read_t::position);
}

device_log_memory_t CDeviceZT643::LogMemory()
{
    return PanelLogMemory<zt643_data_t>(ZT643_FN_MEMORY, zt643_direct_request(false),
                                        [](CDeviceGeneric &device) {
                                            // The cast relies on the hook being called with a
                                            // CDeviceZT643; OpenData meets this by passing the
                                            // descriptor to its own object's OpenDataFromMemory.
                                            return static_cast<CDeviceZT643 &>(device)
                                                .ReadLoggingMemoryNow();
                                        });
}

int CDeviceZT643::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

int CDeviceZT643::ShowInfo()
{
    return PanelShowInfo(*this, zt643_info_dialog, ZT643_FN_SETTINGS_READ,
                         vqxs_zt643_interval_serialize);
}

bool CDeviceZT643::SetClock() { return PanelSetClock<zt643_data_t>(*this, ZT643_FN_CLOCK); }

bool CDeviceZT643::EraseMemory()
{
    return PanelAskAndCall(*this, vqxw::IDS_PANEL_Q_ERASE_ZT643, vqxw::IDS_ZTP_REQ_ERASE,
                           ZT643_FN_ERASE);
}

bool CDeviceZT643::EditLogSettings()
{
    // One codec serves both the read with function 7 and the write with function 8, and the write
    // is reached only when the dialog returns true.
    return PanelEditSettings(*this, zt643_log_settings_dialog, ZT643_FN_SETTINGS_READ,
                             ZT643_FN_SETTINGS_WRITE, vqxs_zt643_interval_serialize);
}

bool CDeviceZT643::InitialisePanel()
{
    return PanelAskAndCall(*this, vqxw::IDS_PANEL_Q_INIT_ZT643, vqxw::IDS_PANEL_REQ_INIT,
                           ZT643_FN_INIT);
}

// --- ZT643v3 ---

void CDeviceZT643v3::GetFunctionText(int function, QString &text) const
{
    // The numbers part from the ZT643's after 8: here 9 and 10 are writes as well, memory is
    // cleared by 11 and cleaning moves to 12.
    PanelFunctionText({12, 2, 5, 6, 11, 12, {8, 9, 10}}, function, text);
}

const site_command_row_t *CDeviceZT643v3::GetCommandTable() const { return kZT643v3Rows.rows; }

bool CDeviceZT643v3::IsCommandEnabled(int command, int argument) const
{
    constexpr int b = ZT643V3_CMD_BASE;
    bool dialog = true;
    switch (command - b) {
    case PANEL_CMD_INFO: dialog = zt643v3_info_dialog.available(); break;
    case PANEL_CMD_LOG_SETTINGS: dialog = zt643v3_log_settings_dialog.available(); break;
    default: break;
    }
    bool handled = false;
    // extra is 0, which turns that test off: this model has no initialisation, and 7709 is left to
    // CDeviceGeneric.
    const bool enabled = PanelCommandEnabled(*this, b, command, b + 3, b + 7, 0,
                                             "CViewZT643v3Data", dialog, &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceZT643v3::ExecuteCommand(int command, int variant, int argument)
{
    bool handled = false;
    const int result =
        zt643_execute(*this, ZT643V3_CMD_BASE, "CViewZT643v3Data", command, variant, &handled);
    return handled ? result : CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

bool CDeviceZT643v3::ReadLoggingMemoryNow()
{
    return PanelServerRead<zt645_data_t>(*this, ZT643_FN_MEMORY, vqxs_zt645_memory_read_serialize,
                                         zt645_memory_read_t{1, 0, 0, 0},
                                         &zt645_memory_read_t::position);
}

device_log_memory_t CDeviceZT643v3::LogMemory()
{
    // Encoded into bytes right here, so the descriptor keeps no pointer to this local.
    zt645_memory_read_t read{1, 1, 0, 0};
    return PanelLogMemory<zt645_data_t>(
        ZT643_FN_MEMORY, PanelRequestBytes(vqxs_zt645_memory_read_serialize, &read),
        [](CDeviceGeneric &device) {
            return static_cast<CDeviceZT643v3 &>(device).ReadLoggingMemoryNow();
        });
}

int CDeviceZT643v3::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

int CDeviceZT643v3::ShowInfo()
{
    // The settings struct is the ZT645's but the codec is this model's own. Codecs take an untyped
    // pointer, so the compiler would not notice a mix-up here or in EditLogSettings.
    return PanelShowInfo(*this, zt643v3_info_dialog, ZT643_FN_SETTINGS_READ,
                         vqxs_zt643v3_log_settings_serialize);
}

bool CDeviceZT643v3::SetClock() { return PanelSetClock<zt645_data_t>(*this, ZT643_FN_CLOCK); }

bool CDeviceZT643v3::EraseMemory()
{
    // Erasing is function 11 here. The ZT643's 9 is a write function on this model, as
    // GetFunctionText shows, so ZT643_FN_ERASE does not fit.
    return PanelAskAndCall(*this, vqxw::IDS_PANEL_Q_ERASE_ZT643V3, vqxw::IDS_ZTP_REQ_ERASE,
                           ZT643V3_FN_ERASE);
}

bool CDeviceZT643v3::EditLogSettings()
{
    return PanelEditSettings(*this, zt643v3_log_settings_dialog, ZT643_FN_SETTINGS_READ,
                             ZT643_FN_SETTINGS_WRITE, vqxs_zt643v3_log_settings_serialize);
}

// --- ZT674 ---

void CDeviceZT674::GetFunctionText(int function, QString &text) const
{
    // Numbers 8, 10 and 12 write: logging settings, initialisation and control thresholds. The
    // control read, 11, falls through to reading data.
    PanelFunctionText({13, 2, 5, 6, 9, 13, {8, 10, 12}}, function, text);
}

const site_command_row_t *CDeviceZT674::GetCommandTable() const { return kZT674Rows.rows; }

bool CDeviceZT674::IsCommandEnabled(int command, int argument) const
{
    constexpr int b = ZT674_CMD_BASE;
    bool dialog = true;
    switch (command - b) {
    case PANEL_CMD_INFO: dialog = zt674_info_dialog.available(); break;
    case PANEL_CMD_LOG_SETTINGS: dialog = zt674_log_settings_dialog.available(); break;
    case PANEL_CMD_CONTROL: dialog = zt674_control_dialog.available(); break;
    default: break;
    }
    bool handled = false;
    // The range runs to b + 9 because this model has both control and initialisation, so 2403 to
    // 2409 need no extra number.
    const bool enabled = PanelCommandEnabled(*this, b, command, b + 3, b + 9, 0, "CViewZT674Data",
                                             dialog, &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceZT674::ExecuteCommand(int command, int variant, int argument)
{
    if (command == ZT674_CMD_BASE + PANEL_CMD_CONTROL)
        return EditControl() ? 1 : 0;
    if (command == ZT674_CMD_BASE + PANEL_CMD_INIT)
        return InitialisePanel() ? 1 : 0;
    bool handled = false;
    const int result =
        zt643_execute(*this, ZT674_CMD_BASE, "CViewZT674Data", command, variant, &handled);
    return handled ? result : CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

bool CDeviceZT674::ReadLoggingMemoryNow()
{
    // Same structs and starting values as the ZT643, but the ZT674's codec; LogMemory has to use
    // the same one, which the true passed to zt643_direct_request selects.
    return PanelServerRead<zt643_data_t>(*this, ZT643_FN_MEMORY, vqxs_zt674_memory_read_serialize,
                                         zt643_memory_read_t{1, 0, 0, 0, 0},
                                         &zt643_memory_read_t::position);
}

device_log_memory_t CDeviceZT674::LogMemory()
{
    return PanelLogMemory<zt643_data_t>(ZT643_FN_MEMORY, zt643_direct_request(true),
                                        [](CDeviceGeneric &device) {
                                            return static_cast<CDeviceZT674 &>(device)
                                                .ReadLoggingMemoryNow();
                                        });
}

int CDeviceZT674::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

int CDeviceZT674::ShowInfo()
{
    return PanelShowInfo(*this, zt674_info_dialog, ZT643_FN_SETTINGS_READ,
                         vqxs_zt643_interval_serialize);
}

bool CDeviceZT674::SetClock() { return PanelSetClock<zt643_data_t>(*this, ZT643_FN_CLOCK); }

bool CDeviceZT674::EraseMemory()
{
    return PanelAskAndCall(*this, vqxw::IDS_PANEL_Q_ERASE_ZT674, vqxw::IDS_ZTP_REQ_ERASE,
                           ZT643_FN_ERASE);
}

bool CDeviceZT674::EditLogSettings()
{
    return PanelEditSettings(*this, zt674_log_settings_dialog, ZT643_FN_SETTINGS_READ,
                             ZT643_FN_SETTINGS_WRITE, vqxs_zt643_interval_serialize);
}

bool CDeviceZT674::EditControl()
{
    // The version is fetched after the thresholds are read and just before the dialog opens, and
    // reaches it as first_word; without a record it is 0.
    return PanelEditSettings(*this, zt674_control_dialog, ZT674_FN_CONTROL_READ,
                             ZT674_FN_CONTROL_WRITE, vqxs_zt674_control_serialize,
                             [this] { return zt674_version(*this); });
}

bool CDeviceZT674::InitialisePanel()
{
    return PanelAskAndCall(*this, vqxw::IDS_PANEL_Q_INIT_ZT674, vqxw::IDS_PANEL_REQ_INIT,
                           ZT643_FN_INIT);
}

// --- registration ---

namespace {

// Each row ties a device type number to the class made for it. Registration and removal use this
// same array, so a model added here is covered by both.
const device_maker_row_t kZT643Makers[] = {
    {13, DeviceMake<CDeviceZT643>},
    {104, DeviceMake<CDeviceZT643v3>},
    {65, DeviceMake<CDeviceZT674>},
};

} // namespace

void DeviceRegisterZT643() { DeviceFactoryRegisterRows(kZT643Makers); }

void DeviceUnregisterZT643() { DeviceFactoryUnregisterRows(kZT643Makers); }
