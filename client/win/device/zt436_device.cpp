// The network devices ZT436, ZT826 and ZT952.
#include "device/zt436_device.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Runs the commands of three network devices: it enables and executes them, edits their settings
// through dialogs and opens their views and logged data. Command numbers are a device base plus a
// small offset, so two shared helpers serve all three classes, and whatever neither class nor
// helper handles goes to CDeviceGeneric. The dialogs are reached through the slots defined here,
// which are tested before use. An edit reads the present values into a form, shows the dialog, and
// sends a block back only if the user accepts. The ZT436 and ZT826 also describe a logging memory
// from their current-data record.
vqxw::slot<bool(QWidget *, zt436_config_form_t &)> zt436_config_dialog{"zt436_config_dialog"};
vqxw::slot<bool(QWidget *, zt826_config_form_t &)> zt826_config_dialog{"zt826_config_dialog"};
vqxw::slot<bool(QWidget *, zt952_settings_form_t &)> zt952_settings_dialog{
    "zt952_settings_dialog"};
vqxw::slot<bool(QWidget *, CDeviceZT952 &, zt952_test_form_t &)> zt952_test_dialog{
    "zt952_test_dialog"};

namespace {

// The table the three share, by their command base (4100, 4500, 7900); the ZT952's has the
// test row at the end.
#define ZT436_NET_ROWS(base)                                                                       \
    DeviceCommandRow((base) + 2, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1),                          \
        DeviceCommandRow((base) + 1, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),                     \
        DeviceSeparatorRow(0, 0),                                                                  \
        DeviceCommandRow((base) + 3, vqxw::IDS_DEVICE_CMD_CONFIGURATION, 314, 1, 1),               \
        DeviceCommandRow((base) + 6, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),                       \
        DeviceSeparatorRow(0, 0),                                                                  \
        DEVICE_LOGGED_DATA_ROWS,                                                                   \
        DeviceSeparatorRow(0, 0),                                                                  \
        DeviceCommandRow((base) + 5, vqxw::IDS_DEVICE_REQ_FIRMWARE, 0, 0, 0)

// The offsets added to the base must agree with the command enums in the header and with the
// literal base passed to the two helpers below. With 4100 the rows become 4102, 4101, 4103, 4106
// and 4105, which are ZT436_CMD_STATUS, DATA, CONFIG, LOGGING and FIRMWARE. Each table closes with
// a value-initialised row.
const site_command_row_t kZT436NetRows436[] = {ZT436_NET_ROWS(4100), site_command_row_t{}};
const site_command_row_t kZT436NetRows826[] = {ZT436_NET_ROWS(4500), site_command_row_t{}};
const site_command_row_t kZT436NetRows952[] = {
    ZT436_NET_ROWS(7900), DeviceCommandRow(ZT952_CMD_TEST, vqxw::IDS_ZTNET_CMD_TEST, 314, 0, 0),
    site_command_row_t{}};

#undef ZT436_NET_ROWS

// The view and the routine commands of one of the three by its base.
bool zt436_net_enabled(const CDeviceGeneric &device, CSite *site, int base, int command,
                       const char *data_view, const char *status_view, bool config_available,
                       bool *handled)
{
    *handled = true;
    // Only the configuration and firmware commands depend on this state. The views and the logging
    // settings can be enabled while the device is not OK.
    const bool ok = device.GetState().code == DEVICE_STATE_OK;
    if (command == base + 1)
        return ZtPanelViewTemplate(site, data_view) != nullptr;
    if (command == base + 2)
        return ZtPanelViewTemplate(site, status_view) != nullptr;
    if (command == base + 3)
        return ok && config_available;
    if (command == base + 5)
        return ok;
    if (command == base + 6)
        return device_log_settings_dialog.available();
    *handled = false;
    // This false is no verdict on the command: with *handled false the callers ignore it and ask
    // CDeviceGeneric.
    return false;
}

// The commands the three run alike by their base (the views, the logging settings and the
// logged data): 0 with *handled false when the number is none of these.
template <class Device>
int zt436_net_execute(Device &device, int base, const char *data_view, const char *status_view,
                      int command, int variant, bool *handled)
{
    *handled = true;
    if (command == base + 1)
        return ZtPanelOpenView(device, command, data_view);
    if (command == base + 2)
        return ZtPanelOpenView(device, command, status_view);
    if (command == base + 6)
        return device.EditLoggingSettings() ? 1 : 0;
    // The logged-data commands have fixed numbers rather than offsets. The first argument selects
    // database (0), graph (1) or report (2), and the database ignores the variant. Because this is
    // a template, OpenData is looked up in the concrete class: the ZT436 and ZT826 use their own,
    // which adds the logging memory, while the ZT952 declares none and uses the inherited one.
    switch (command) {
    case DEVICE_CMD_DATABASE: return device.OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return device.OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return device.OpenData(2, variant, 0);
    default: *handled = false; return 0;
    }
}

// Views the raw record as T only when it is present and at least as long as T; a missing or short
// record yields 0 instead of a read past its end. T must be the record layout of the device that
// passes this function on.
template <class T> uint8_t zt436_log_mode(const uint8_t *record, uint32_t size)
{
    return record != nullptr && size >= sizeof(T) ? reinterpret_cast<const T *>(record)->log_auto
                                                  : 0;
}
// Same length rule as zt436_log_mode, for the read progress: 0 also stands for a missing or short
// record.
template <class T> uint16_t zt436_log_state(const uint8_t *record, uint32_t size)
{
    return record != nullptr && size >= sizeof(T)
               ? reinterpret_cast<const T *>(record)->log_read_progress
               : 0;
}

} // namespace

// --- ZT436 -------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT436::GetCommandTable() const { return kZT436NetRows436; }

// The argument plays no part in the shared commands; it matters only when the question falls
// through to the base class.
bool CDeviceZT436::IsCommandEnabled(int command, int argument) const
{
    bool handled = false;
    const bool enabled =
        zt436_net_enabled(*this, site_, 4100, command, "CViewZT436Data", "CViewZT436Status",
                          zt436_config_dialog.available(), &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

// Configuration and firmware are taken first because zt436_net_execute does not run base + 3 or
// base + 5; without these cases they would fall through to CDeviceGeneric. The bool results become
// 1 or 0.
int CDeviceZT436::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT436_CMD_CONFIG: return EditConfig() ? 1 : 0;
    case ZT436_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    default: break;
    }
    bool handled = false;
    const int result = zt436_net_execute(*this, 4100, "CViewZT436Data", "CViewZT436Status", command,
                                         variant, &handled);
    return handled ? result : CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

zt436_config_write_t Zt436ConfigBlock(const zt436_config_form_t &form)
{
    // Value-initialised, so whatever the calls below leave unfilled is sent as zero.
    zt436_config_write_t block{};
    // The password limit here is 15, while the ZT826 block passes 31; the two are not
    // interchangeable.
    ZtNetPutPasswords(block.password, block.new_password, sizeof block.password, 15,
                      form.password.password, form.password.new_password,
                      form.password.set_new_password);
    ZtNetPutText(block.name, sizeof block.name, form.name, 31);
    // The length comes from the block, so form.input_type must hold at least as many bytes as
    // block.kinds.
    std::memcpy(block.kinds, form.input_type, sizeof block.kinds);
    for (unsigned i = 0; i < ZT436_INPUTS; ++i)
        ZtNetPutText(block.input_name[i], sizeof block.input_name[i], form.input_name[i], 15);
    ZtNetNetworkConfig(form, block);
    return block;
}

// There is no separate settings read: the form is filled from the current-data record already
// held, and a new block is built from the form alone. Returns false if the dialog is unavailable,
// communication fails, the user cancels or the write fails.
bool CDeviceZT436::EditConfig()
{
    if (!zt436_config_dialog.available() || !CheckCommunication())
        return false;
    zt436_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt436_config_form_t form;
    form.title = GetDisplayName();
    form.protocol = data.protocol;
    ZtNetNetworkForm(form, data);
    // An input the module has no name for shows the server's name (or "?"); that stand-in
    // goes back as the empty name it was unless the user changed it.
    QString stand_in[ZT436_INPUTS];
    for (unsigned i = 0; i < ZT436_INPUTS; ++i) {
        form.input_type[i] = data.inputs[i].kind;
        form.input_name[i] = ZtNetText(data.input_name[i], sizeof data.input_name[i]);
        if (form.input_name[i].isEmpty()) {
            // The server counts inputs from 1, so array index 0 asks for input 1.
            stand_in[i] = QString::fromStdString(device_->get_input_name(i + 1));
            if (stand_in[i].isEmpty())
                stand_in[i] = QStringLiteral("?");
            form.input_name[i] = stand_in[i];
        }
    }
    form.name = ZtNetText(data.name, sizeof data.name);

    const bool ok = zt436_config_dialog(nullptr, form);
    zt436_config_write_t block{};
    if (ok) {
        for (unsigned i = 0; i < ZT436_INPUTS; ++i)
            if (!stand_in[i].isEmpty() && form.input_name[i] == stand_in[i])
                form.input_name[i].clear();
        block = Zt436ConfigBlock(form);
    }
    // Has to follow Zt436ConfigBlock, which takes the passwords from the form, and comes before
    // the cancel return so that both outcomes clear them.
    ZtNetWipe(form.password);
    if (!ok)
        return false;
    return ZtNetWriteConfig(*this, VQXC_ZT436_FUNC_CONFIG, vqxc_zt436_config_serialize, &block,
                            sizeof block);
}

// Passes the two readers instantiated for this device's record layout, so the mode and progress
// are taken from the right fields.
device_log_memory_t CDeviceZT436::LogMemory() const
{
    return ZtNetLogMemory(zt436_log_mode<zt436_data_t>, zt436_log_state<zt436_data_t>);
}

int CDeviceZT436::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

// --- ZT826 -------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT826::GetCommandTable() const { return kZT436NetRows826; }

bool CDeviceZT826::IsCommandEnabled(int command, int argument) const
{
    bool handled = false;
    const bool enabled =
        zt436_net_enabled(*this, site_, 4500, command, "CViewZT826Data", "CViewZT826Status",
                          zt826_config_dialog.available(), &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceZT826::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT826_CMD_CONFIG: return EditConfig() ? 1 : 0;
    case ZT826_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    default: break;
    }
    bool handled = false;
    const int result = zt436_net_execute(*this, 4500, "CViewZT826Data", "CViewZT826Status", command,
                                         variant, &handled);
    return handled ? result : CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

// Overwrites the edited fields in place, so the block must already hold the settings read from the
// device; starting from a cleared block would send zeros for everything the form lacks.
void Zt826PutConfig(const zt826_config_form_t &form, zt826_settings_t *block)
{
    ZtNetPutPasswords(block->password, block->new_password, sizeof block->password, 31,
                      form.password.password, form.password.new_password,
                      form.password.set_new_password);
    ZtNetPutText(block->name, sizeof block->name, form.name, 31);
    // The Ethernet mode is converted here and converted back by ZtNetEthernetIndex when the form
    // is filled, whereas ip_mode is passed through as the same number in both directions.
    block->eth_mode = ZtNetEthernetByte(form.ethernet);
    block->ip_mode = static_cast<uint8_t>(form.ip_config);
    for (unsigned i = 0; i < 4; ++i)
        ZtNetPutAddress(form.address[i], block->address[i]);
    for (unsigned i = 0; i < VQXC_ZT826_INPUTS; ++i) {
        ZtNetPutText(block->input_name[i], sizeof block->input_name[i], form.input_name[i], 15);
        // An active input stores its own 1-based number, not a plain 1: index 2 active gives 3,
        // inactive gives 0. Reading back only tests for non-zero.
        block->enable[i] = form.input_active[i] ? static_cast<uint8_t>(i + 1) : 0;
    }
    block->sensor_type = form.sensor_type;
}

bool CDeviceZT826::EditConfig()
{
    if (!zt826_config_dialog.available() || !CheckCommunication())
        return false;
    // The read's request is the cleared block (it names the settings with no password).
    zt826_settings_t request{}, block{};
    // Request and reply share one layout and serializer. Any result other than 1 ends the edit
    // before the dialog opens, so an unread block can never be written back.
    if (RequestRecords(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                       {VQXC_ZT826_FUNC_READ_SETTINGS, sizeof request,
                        vqxc_zt826_settings_serialize, sizeof block,
                        vqxc_zt826_settings_serialize},
                       &request, sizeof request, &block, sizeof block) != 1)
        return false;
    // The target and the password flag come from the current-data record; the values to edit come
    // from the settings block just read.
    zt826_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt826_config_form_t form;
    form.title = GetDisplayName();
    form.target = data.target;
    form.password.protected_by_password = data.password_set != 0;
    form.ethernet = ZtNetEthernetIndex(block.eth_mode);
    form.ip_config = block.ip_mode;
    for (unsigned i = 0; i < 4; ++i)
        form.address[i] = ZtNetAddress(block.address[i]);
    for (unsigned i = 0; i < VQXC_ZT826_INPUTS; ++i) {
        form.input_name[i] = ZtNetText(block.input_name[i], sizeof block.input_name[i]);
        form.input_active[i] = block.enable[i] != 0;
    }
    form.sensor_type = block.sensor_type;
    form.name = ZtNetText(block.name, sizeof block.name);

    const bool ok = zt826_config_dialog(nullptr, form);
    // The block changes only on acceptance, and this must run before the form's passwords are
    // wiped on the next step.
    if (ok)
        Zt826PutConfig(form, &block);
    ZtNetWipe(form.password);
    if (!ok) {
        // The block has password fields of its own, so a cancelled edit clears it as well as the
        // form.
        ZtNetWipe(&block, sizeof block);
        return false;
    }
    return ZtNetWriteConfig(*this, VQXC_ZT826_FUNC_WRITE_SETTINGS, vqxc_zt826_settings_serialize,
                            &block, sizeof block);
}

device_log_memory_t CDeviceZT826::LogMemory() const
{
    return ZtNetLogMemory(zt436_log_mode<zt826_data_t>, zt436_log_state<zt826_data_t>);
}

// The last parameter is unused; it keeps the three-argument call in zt436_net_execute valid.
int CDeviceZT826::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

// --- ZT952 -------------------------------------------------------------------------------

namespace {

enum : int {
    ZT952_FN_SETTINGS_READ = 4,
    ZT952_FN_SETTINGS_WRITE = 5,
    ZT952_FN_TEST_READ = 6,
};

// A marker passed in place of a measurement, so 65535 cannot be used as a real measured level.
constexpr uint16_t kZT952ClearCorrection = 0xFFFF;
// The least present levels at which a correction is accepted; the limits themselves pass, so a
// current level of 9000 is accepted and 8999 is refused.
constexpr uint16_t kZT952LeastCurrent = 9000;
constexpr uint16_t kZT952LeastVoltage = 4500;

} // namespace

// The result is in thousandths of a percent of the present level. Present 10000 and measured 9900
// give (100 * 100000 + 5000) / 10000 = 1000, that is 1 %. On false, *correction is left untouched.
bool Zt952OutputCorrection(uint16_t present, uint16_t measured, uint16_t least,
                           int16_t *correction)
{
    // The zero test protects the division below when a caller passes a least of 0.
    if (present < least || present == 0)
        return false;
    const int64_t c = present, m = measured;
    const int64_t d = ((c - m) * 100000 + c / 2) / c;
    // The limit applies in both directions and is inclusive: present 10000 with measured 9500
    // gives exactly 5000 and passes, while 9499 gives 5010 and is refused. It also guarantees that
    // the cast to 16 bits loses nothing.
    if (std::llabs(d) > 5000)
        return false;
    *correction = static_cast<int16_t>(d);
    return true;
}

const site_command_row_t *CDeviceZT952::GetCommandTable() const { return kZT436NetRows952; }

// Returns a fresh copy on each call, so values that must belong together should come from one
// call, as in EditSettings.
vqxs_zt952_fields_t CDeviceZT952::Fields() const
{
    vqxs_zt952_fields_t fields{};
    ZtPanelRecordCopy(*this, &fields);
    return fields;
}

bool CDeviceZT952::IsCommandEnabled(int command, int argument) const
{
    // The test command, base + 11, is unknown to the shared helper and must be answered first.
    // RunTest repeats the value56 condition, since the record can change between enabling and
    // running.
    if (command == ZT952_CMD_TEST)
        return GetState().code == DEVICE_STATE_OK && zt952_test_dialog.available() &&
               Fields().value56 >= 2;
    bool handled = false;
    const bool enabled =
        zt436_net_enabled(*this, site_, 7900, command, "CViewZT952Data", "CViewZT952Status",
                          zt952_settings_dialog.available(), &handled);
    return handled ? enabled : CDeviceGeneric::IsCommandEnabled(command, argument);
}

// Firmware goes through UploadFirmwareSized with an explicit function number, unlike the other two
// devices. RunTest already returns 0 or 1, so its result is passed on as it is.
int CDeviceZT952::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT952_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT952_CMD_FIRMWARE: return UploadFirmwareSized(DEVICE_FN_FIRMWARE) ? 1 : 0;
    case ZT952_CMD_TEST: return RunTest();
    default: break;
    }
    // The logged data is the site's cached data (no logging memory to read).
    bool handled = false;
    const int result = zt436_net_execute(*this, 7900, "CViewZT952Data", "CViewZT952Status",
                                         command, variant, &handled);
    return handled ? result : CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

// The settings are read straight into the form, edited there by the dialog and written back as a
// whole record, so fields the dialog leaves alone keep the values read.
bool CDeviceZT952::EditSettings()
{
    if (!zt952_settings_dialog.available() || !CheckCommunication())
        return false;
    zt952_settings_form_t form;
    if (!ReadSettingsRecord(ZT952_FN_SETTINGS_READ, vqxs_zt952_settings_serialize,
                            &form.settings))
        return false;
    const vqxs_zt952_fields_t fields = Fields();
    form.value56 = fields.value56;
    form.value28 = fields.value28;
    form.title = GetDisplayName();
    if (!zt952_settings_dialog(nullptr, form))
        return false;
    // Asked only after the dialog is accepted and only while no production time is set. Yes stores
    // this computer's current time in seconds since 1970; any other answer writes the not-set
    // value back, so the question returns at the next edit.
    if (form.settings.production_time == VQXS_ZT952_PRODUCTION_NOT_SET &&
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ZTNET_Q_PRODUCTION_TIME),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) == vqxw::IDYES)
        form.settings.production_time = static_cast<int32_t>(std::time(nullptr));
    return WriteSettingsRecord(ZT952_FN_SETTINGS_WRITE, vqxs_zt952_settings_serialize,
                               form.settings);
}

// Returns 1 once the dialog has been shown, whatever it answers; 0 means it was never opened.
int CDeviceZT952::RunTest()
{
    if (!zt952_test_dialog.available() || !CheckCommunication() || Fields().value56 < 2)
        return 0;
    vqxs_zt952_test_t test{};
    if (!ReadSettingsRecord(ZT952_FN_TEST_READ, vqxs_zt952_test_serialize, &test))
        return 0;
    zt952_test_form_t form;
    form.title = GetDisplayName();
    std::memcpy(form.outputs, test.outputs, sizeof form.outputs);
    form.value16 = test.value16;
    // The dialog receives the device itself because its calibration calls go back through
    // CalibrateCurrentOutput and CalibrateVoltageOutput while it is open.
    zt952_test_dialog(nullptr, *this, form);
    return 1;
}

// The correction is worked out before any settings are requested, so a refused measurement leaves
// the device's settings alone. The clear marker skips that step and the level check, leaving d at
// 0.
bool CDeviceZT952::CalibrateOutput(bool current, uint16_t measured, int16_t *correction)
{
    int16_t d = 0;
    if (measured != kZT952ClearCorrection) {
        const vqxs_zt952_fields_t fields = Fields();
        if (!Zt952OutputCorrection(current ? fields.current_level : fields.voltage_level,
                                   measured, current ? kZT952LeastCurrent : kZT952LeastVoltage,
                                   &d))
            return false;
    }
    // The settings are read afresh and only one correction is replaced, because the write sends
    // the whole record and would otherwise overwrite the other settings.
    vqxs_zt952_settings_t settings{};
    if (!ReadSettingsRecord(ZT952_FN_SETTINGS_READ, vqxs_zt952_settings_serialize, &settings))
        return false;
    if (current)
        settings.current_correction = d;
    else
        settings.voltage_correction = d;
    if (!WriteSettingsRecord(ZT952_FN_SETTINGS_WRITE, vqxs_zt952_settings_serialize, settings))
        return false;
    // Reported only after a successful write, so the caller never sees a correction that was not
    // written. A null pointer is allowed.
    if (correction != nullptr)
        *correction = d;
    return true;
}

// The flag selects the present level, the least level and the correction field together; true
// stands for the current output.
bool CDeviceZT952::CalibrateCurrentOutput(uint16_t measured, int16_t *correction)
{
    return CalibrateOutput(true, measured, correction);
}

bool CDeviceZT952::CalibrateVoltageOutput(uint16_t measured, int16_t *correction)
{
    return CalibrateOutput(false, measured, correction);
}

void DeviceRegisterZT436()
{
    DeviceFactoryRegister(45, DeviceMake<CDeviceZT436>);
    DeviceFactoryRegister(74, DeviceMake<CDeviceZT826>);
    DeviceFactoryRegister(112, DeviceMake<CDeviceZT952>);
}

// Replaces each maker with null under the same type numbers that DeviceRegisterZT436 uses, so a
// type added there needs its line here too.
void DeviceUnregisterZT436()
{
    DeviceFactoryRegister(45, nullptr);
    DeviceFactoryRegister(74, nullptr);
    DeviceFactoryRegister(112, nullptr);
}
