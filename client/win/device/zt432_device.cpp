// The network concentrator ZT432 and the four-input converter ZT434.
#include "device/zt432_device.h"

#include <cstring>
#include <string.h>

#include "controls/controls_string_ids.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Carries a menu command of the two network devices from its number to the request sent:
// IsCommandEnabled decides whether it can run, ExecuteCommand picks the routine, and the routine
// reads settings, fills a form, shows it through a dialog slot and writes the edited record back.
// The ZtNet helpers turn record bytes into form values and back, and they clear typed passwords.
// Routines work on a copy of the current-data record, so no device lock is held while a dialog is
// open. DeviceRegisterZT432 has to run before the factory can make either class.
vqxw::slot<bool(QWidget *, zt432_config_form_t &)> zt432_config_dialog{"zt432_config_dialog"};
vqxw::slot<bool(QWidget *, zt432_alarms_form_t &)> zt432_alarms_dialog{"zt432_alarms_dialog"};
vqxw::slot<bool(QWidget *, CDeviceZT432 &, zt432_cal_form_t &)> zt432_cal_dialog{
    "zt432_cal_dialog"};
vqxw::slot<bool(QWidget *, zt434_config_form_t &)> zt434_config_dialog{"zt434_config_dialog"};
vqxw::slot<bool(QWidget *, CDeviceZT434 &, zt434_cal_form_t &)> zt434_cal_dialog{
    "zt434_cal_dialog"};

namespace {

// The empty row at the end closes the table: GetCommandTable returns a bare pointer without a
// count, so it must stay last.
const site_command_row_t kZT432Rows[] = {
    DeviceCommandRow(ZT432_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1),
    DeviceCommandRow(ZT432_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT432_CMD_CONFIG, vqxw::IDS_DEVICE_CMD_CONFIGURATION, 314, 1, 1),
    DeviceCommandRow(ZT432_CMD_ALARMS, vqxw::IDS_ZTP_CMD_ALARMS, 222, 1, 1),
    DeviceCommandRow(ZT432_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceCommandRow(ZT432_CMD_CALIBRATE, vqxw::IDS_DEVICE_CMD_CALIBRATION, 0, 0, 0),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT432_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0),
    DeviceCommandRow(ZT432_CMD_FIRMWARE, vqxw::IDS_DEVICE_REQ_FIRMWARE, 0, 0, 0),
    site_command_row_t{},
};

// Laid out like the ZT432 table and closed by an empty row too. There are no alarm, clock or erase
// rows here, and the logging settings are a command of their own.
const site_command_row_t kZT434Rows[] = {
    DeviceCommandRow(ZT434_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1),
    DeviceCommandRow(ZT434_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT434_CMD_CONFIG, vqxw::IDS_DEVICE_CMD_CONFIGURATION, 314, 1, 1),
    DeviceCommandRow(ZT434_CMD_LOGGING, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(ZT434_CMD_CALIBRATE, vqxw::IDS_DEVICE_CMD_CALIBRATION, 0, 0, 0),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT434_CMD_FIRMWARE, vqxw::IDS_DEVICE_REQ_FIRMWARE, 0, 0, 0),
    site_command_row_t{},
};

// The firmware the alarms need: a record format above 3.
const char kZT432AlarmsFirmware[] = "Wymagany jest firmware ZT-432 w wersji >= 1.3.x";

// The port code of a ZT432 as its list index (the low seven bits 3..18 give 1..16) and back.
int zt432_port_index(uint8_t code)
{
    // Bit 7 is masked off before the range test, so 0x85 and 0x05 both give index 3. Codes such as
    // 2 or 19 fall outside 3..18 and show as 0, off.
    const int low = code & 0x7F;
    return low >= 3 && low <= 18 ? low - 2 : 0;
}
uint8_t zt432_port_code(int index)
{
    // Index 1 becomes code 3 and index 16 becomes code 18. The range test comes before the cast,
    // so an index the list does not have is written as 0 and not as a wrapped byte.
    return index >= 1 && index <= 16 ? static_cast<uint8_t>(index + 2) : 0;
}

// The pages the ZT432's and ZT434's sheets share (password, network, ports, name) from the
// current-data record, the port codes as the model's list indexes.
template <class Form, class Data>
void zt432_net_form(Form &form, const Data &data, int (*port_index)(uint8_t))
{
    // ZtNetNetworkForm fills address[0] to address[2]; the peer is the fourth entry and is added
    // here. The port conversion is a parameter because the two models number their ports
    // differently.
    ZtNetNetworkForm(form, data);
    form.address[3] = ZtNetAddress(data.peer);
    form.modbus_address = data.modbus_address;
    form.port[0] = port_index(data.port1_mode);
    form.port[1] = port_index(data.port2_mode);
    form.name = ZtNetText(data.name, sizeof data.name);
}

// Those pages back into the configuration written (the passwords are the caller's). What the
// sheets do not show goes back as the record has it: the six bytes after the passwords are the
// module's MAC address, the byte after each port code its option; zeros there would change
// them.
template <class Form, class Data, class Config>
void zt432_net_config(const Form &form, const Data &data, Config &config,
                      uint8_t (*port_code)(int))
{
    // Form and record are matched by field name, so a new model can use this template only if its
    // structures have these same members. The config must already hold the passwords or get them
    // separately; no password field is touched here.
    ZtNetNetworkConfig(form, config);
    ZtNetPutAddress(form.address[3], config.peer);
    config.modbus_address = form.modbus_address;
    config.port1_mode = port_code(form.port[0]);
    config.port2_mode = port_code(form.port[1]);
    std::memcpy(config.mac, data.mac, sizeof config.mac);
    config.port1_option = data.port1_option;
    config.port2_option = data.port2_option;
    ZtNetPutText(config.name, sizeof config.name, form.name, 16);
}

// The texts as texts: bytes after a text's zero do not count.
bool zt432_same_names(const zt432_names_t &a, const zt432_names_t &b)
{
    // A difference in one input is enough for false, which makes EditConfig set the change flag
    // for the whole block of eight texts.
    for (unsigned i = 0; i < ZT432_INPUTS; ++i)
        if (std::strncmp(a.text[i], b.text[i], sizeof a.text[i]) != 0)
            return false;
    return true;
}

} // namespace

// --- shared ------------------------------------------------------------------------------

int ZtNetEthernetIndex(uint8_t mode)
{
    // Bit 0 decides first: mode 6 gives 0 although bits 1 and 2 are set. Mode 5 has bits 0 and 2,
    // so 1 + 0 + 1 = 2; mode 7 gives 1 + 2 + 1 = 4.
    if ((mode & 1) == 0)
        return 0;
    return 1 + ((mode & 2) != 0 ? 2 : 0) + ((mode & 4) != 0 ? 1 : 0);
}

uint8_t ZtNetEthernetByte(int index)
{
    // The position in this table is the list index, so the order must match ZtNetEthernetIndex:
    // index 2 gives byte 5, which reads back as 2. The bounds test keeps a list without a
    // selection (-1) from reading before the table.
    static const uint8_t bytes[] = {0, 1, 5, 3, 7};
    return index >= 0 && index <= 4 ? bytes[index] : 0;
}

uint32_t ZtNetAddress(const uint8_t bytes[4])
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

void ZtNetPutAddress(uint32_t address, uint8_t bytes[4])
{
    // The casts keep the low eight bits of each shifted value, so 0xC0A8010A is stored as 192,
    // 168, 1, 10 whatever the byte order of the machine.
    bytes[0] = uint8_t(address >> 24);
    bytes[1] = uint8_t(address >> 16);
    bytes[2] = uint8_t(address >> 8);
    bytes[3] = uint8_t(address);
}

QString ZtNetText(const char *field, size_t width)
{
    // strnlen stops at the field's width, so a text that fills the field completely, with no zero
    // after it, is read whole and not beyond its end.
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, width)));
}

void ZtNetPutText(char *field, size_t width, const QString &text, size_t max_bytes)
{
    // The whole field is zeroed first, which gives the text its terminator and keeps old bytes out
    // of the request. The limit is then held to width - 1 so that at least one zero remains; width
    // must therefore be at least 1.
    std::memset(field, 0, width);
    if (max_bytes >= width)
        max_bytes = width - 1;
    QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters. Seven ASCII letters and then "ł" take 9 bytes;
    // with a limit of 8, byte 8 is the second half of "ł", so n drops to 7 and the letter is left
    // out whole.
    size_t n = std::min<size_t>(static_cast<size_t>(bytes.size()), max_bytes);
    // Never the first bytes of a character without its continuation.
    if (n < static_cast<size_t>(bytes.size()))
        while (n > 0 && (static_cast<uint8_t>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field, bytes.constData(), n);
    // The text may be a password, since ZtNetPutPasswords comes through here, so the temporary
    // UTF-8 copy is overwritten before it is freed.
    ZtNetWipe(bytes.data(), static_cast<size_t>(bytes.size()));
}

void ZtNetPutPasswords(char *password, char *new_password, size_t width, size_t max_bytes,
                       const QString &typed, const QString &typed_new, bool set_new)
{
    // One width serves both fields, so they must be equally long. Without set_new the typed
    // password goes into both, and whatever was left in the new-password box is not sent.
    ZtNetPutText(password, width, typed, max_bytes);
    ZtNetPutText(new_password, width, set_new ? typed_new : typed, max_bytes);
}

void ZtNetWipe(void *bytes, size_t size)
{
    if (bytes != nullptr && size != 0)
        explicit_bzero(bytes, size);
}

void ZtNetWipe(QString &text)
{
    // data() first copies a buffer shared with another QString, and then just that copy is
    // overwritten; a password should have a single owner when it gets here. The size is in
    // characters of two bytes, so 8 characters clear 16 bytes.
    if (!text.isEmpty()) {
        QChar *data = text.data(); // detached: the form's own characters
        ZtNetWipe(data, static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void ZtNetPasswordReply(uint8_t reply)
{
    // A nonzero reply shows nothing. Call this only after a request that succeeded, because a
    // reply byte still at its initial 0 would look like a refusal.
    if (reply == 0)
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_ERR_BAD_PASSWORD), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
}

void ZtNetWipe(zt_net_password_form_t &password)
{
    ZtNetWipe(password.password);
    ZtNetWipe(password.new_password);
}

bool ZtNetWriteConfig(CDeviceGeneric &device, int function, CDeviceCodec codec, void *block,
                      uint32_t size)
{
    uint8_t reply = 0;
    const int rc =
        device.RequestRecords(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                              {function, size, codec, sizeof reply, vqxc_zt432_reply_serialize},
                              block, size, &reply, sizeof reply);
    // Cleared before the result is looked at, so a failed request leaves no passwords behind
    // either. The caller's block is all zeros afterwards and cannot be sent a second time.
    ZtNetWipe(block, size);
    if (rc != 1)
        return false;
    // A refused password shows its message and the function still returns true. A caller that must
    // act on the refusal uses ZtNetWriteConfigAnswer.
    ZtNetPasswordReply(reply);
    return true;
}

bool ZtNetWriteConfigAnswer(CDeviceGeneric &device, int function, CDeviceCodec codec, void *block,
                            uint32_t size, uint8_t *reply)
{
    *reply = 0;
    // The reply was set to 0 beforehand and may still be 0 when the request fails, so the caller
    // must test the returned bool before taking 0 as a refused password.
    const int rc =
        device.RequestRecords(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                              {function, size, codec, sizeof *reply, vqxc_zt432_reply_serialize},
                              block, size, reply, sizeof *reply);
    ZtNetWipe(block, size);
    return rc == 1;
}

device_log_memory_t ZtNetLogMemory(uint8_t (*mode)(const uint8_t *, uint32_t),
                                   uint16_t (*state)(const uint8_t *, uint32_t))
{
    // The two readers are plain function pointers captured by value, so the lambdas stay usable
    // after this function has returned. Both readers have to cope with a null or short record.
    device_log_memory_t m;
    m.mode = [mode](const uint8_t *record, uint32_t size) {
        return mode(record, size) == 0 ? DEVICE_LOG_READ_DIRECT : DEVICE_LOG_READ_BY_SERVER;
    };
    m.function = ZT_NET_FN_LOG_DIRECT_READ;
    m.when_server_reads = [state](CDeviceGeneric &device) {
        // The record pointer is used only between Lock and Unlock. The state word is copied out
        // and the lock released before the request below, which may wait for the device.
        device.Lock();
        vqxc::device *d = device.LibraryDevice();
        const uint16_t word =
            state(static_cast<const uint8_t *>(d->record()), d->record_size());
        device.Unlock();
        // At 1000 nothing is sent and the read counts as successful. With any other word the
        // request goes out without data, and its result decides.
        if (word == 1000)
            return true;
        return device.RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG,
                                   ZT_NET_FN_LOG_SERVER_READ, QByteArray(), nullptr) == 1;
    };
    return m;
}

// --- ZT432 -------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT432::GetCommandTable() const { return kZT432Rows; }

int CDeviceZT432::GetVersion() const
{
    // Without a record the result is 0, which fails the version tests in EditConfig, so names,
    // units and scaling are not requested, and EditAlarms answers with its firmware message.
    zt432_data_t data{};
    return ZtPanelRecordCopy(*this, &data) ? data.head.version : 0;
}

bool CDeviceZT432::IsCommandEnabled(int command, int argument) const
{
    // The two views depend on their template and not on the device's state, so they can be opened
    // while it is not working. The commands that talk to the device need the OK state, and those
    // with a dialog also need its slot filled.
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT432_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT432Data") != nullptr;
    case ZT432_CMD_STATUS: return ZtPanelViewTemplate(site_, "CViewZT432Status") != nullptr;
    case ZT432_CMD_CONFIG: return ok && zt432_config_dialog.available();
    case ZT432_CMD_ALARMS: return ok && zt432_alarms_dialog.available();
    case ZT432_CMD_CALIBRATE: return ok && zt432_cal_dialog.available();
    case ZT432_CMD_CLOCK:
    case ZT432_CMD_FIRMWARE:
    case ZT432_CMD_ERASE: return ok;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT432::ExecuteCommand(int command, int variant, int argument)
{
    // The routines' bool becomes 1 or 0. For the logged data the first argument of OpenData is the
    // kind: 0 database, 1 graph, 2 report; the database passes no variant.
    switch (command) {
    case ZT432_CMD_DATA:
    case ZT432_CMD_STATUS:
        return ZtPanelOpenView(*this, command,
                               command == ZT432_CMD_DATA ? "CViewZT432Data" : "CViewZT432Status");
    case ZT432_CMD_CONFIG: return EditConfig() ? 1 : 0;
    case ZT432_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT432_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    case ZT432_CMD_ERASE: return EraseMemory() ? 1 : 0;
    case ZT432_CMD_CALIBRATE: return Calibrate() ? 1 : 0;
    case ZT432_CMD_ALARMS: return EditAlarms() ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT432::EditConfig()
{
    // Tested again although the menu disables the command, since ExecuteCommand does not ask
    // IsCommandEnabled.
    if (!zt432_config_dialog.available() || !CheckCommunication())
        return false;
    const int version = GetVersion();
    zt432_config_form_t form;
    form.title = GetDisplayName();
    form.version = version;
    form.scaling_page = version > 3;

    // The names and units (version 6 on) and the scaling (version 4 on), kept to compare.
    zt432_names_t names{}, units{};
    // The names the device had empty show the site's input name; they go back empty unless
    // the user changed them.
    bool stand_in[ZT432_INPUTS] = {};
    // Names and units are both read before the dialog opens. If either read fails the command
    // ends, so the user never edits a sheet with half of its texts missing.
    if (version >= 6) {
        if (RequestRecords(
                true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                DeviceRequestOut<zt432_names_t>(VQXC_ZT432_FUNC_NAMES, vqxc_zt432_names_serialize),
                nullptr, 0, &names, sizeof names) != 1 ||
            RequestRecords(
                true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                DeviceRequestOut<zt432_names_t>(VQXC_ZT432_FUNC_UNITS, vqxc_zt432_names_serialize),
                nullptr, 0, &units, sizeof units) != 1)
            return false;
        for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
            form.input_name[i] = ZtNetText(names.text[i], sizeof names.text[i]);
            if (form.input_name[i].isEmpty()) {
                // The library numbers inputs from 1 and the arrays here from 0, hence i + 1.
                form.input_name[i] = QString::fromStdString(device_->get_input_name(i + 1));
                stand_in[i] = true;
            }
            form.input_unit[i] = ZtNetText(units.text[i], sizeof units.text[i]);
        }
    }
    zt432_scaling_record_t scaling{};
    // The record as read stays in scaling while the dialog edits the form's copy; the comparison
    // at the end needs both.
    if (version >= 4) {
        if (!ReadSettingsRecord(VQXC_ZT432_FUNC_GET_SCALING, vqxc_zt432_scaling_serialize,
                                &scaling))
            return false;
        form.scaling = scaling;
    }

    // This one copy fills the form and, after the dialog, supplies the fields the sheet does not
    // show: the MAC address, the port options and reserved16. They go back as they were when the
    // dialog opened.
    zt432_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt432_net_form(form, data, zt432_port_index);
    for (unsigned i = 0; i < ZT432_INPUTS; ++i)
        form.input_type[i] = data.inputs[i].kind;
    form.above_1 = version > 1;
    form.above_3 = version > 3;
    form.log_period = data.log_period;
    form.log_mode = data.log_mode;

    // The dialog edits the form in place, so the names as shown are kept aside to tell later
    // whether the user changed them.
    QString shown_name[ZT432_INPUTS];
    for (unsigned i = 0; i < ZT432_INPUTS; ++i)
        shown_name[i] = form.input_name[i];
    const bool ok = zt432_config_dialog(nullptr, form);
    zt432_config_write_t config{};
    if (ok) {
        // Passwords are copied into the record only after OK, then wiped from the form on both
        // paths. From here to the write there must be no return, because it is the write that
        // clears the config.
        ZtNetPutPasswords(config.current_password, config.new_password,
                          sizeof config.current_password, 8, form.password.password,
                          form.password.new_password, form.password.set_new_password);
    }
    ZtNetWipe(form.password);
    if (!ok)
        return false;

    zt432_net_config(form, data, config, zt432_port_code);
    std::memcpy(config.input_type, form.input_type, sizeof config.input_type);
    config.log_period = form.log_period;
    config.reserved16 = data.reserved16;
    zt432_names_t new_names{}, new_units{};
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        // Suppose the device's name is empty and the site's "Temp" was shown. Left alone,
        // new_names stays empty and matches the device; changed to "T1", it is written. Without
        // this test, pressing OK would store the site's names in the device.
        if (!stand_in[i] || form.input_name[i] != shown_name[i])
            ZtNetPutText(new_names.text[i], sizeof new_names.text[i], form.input_name[i], 8);
        ZtNetPutText(new_units.text[i], sizeof new_units.text[i], form.input_unit[i], 8);
    }
    std::memcpy(config.input_name, new_names.text, sizeof config.input_name);
    std::memcpy(config.input_unit, new_units.text, sizeof config.input_unit);
    config.log_mode = form.log_mode;
    // Bit 0 is set in every write; 2 marks changed names and 4 changed units, so a change of units
    // alone sends 1 + 4 = 5. Below version 6 the texts were not read, there is nothing to compare
    // with, and the value stays 1.
    config.change_flags = 1;
    if (version > 5) {
        if (!zt432_same_names(new_names, names))
            config.change_flags |= 2;
        if (!zt432_same_names(new_units, units))
            config.change_flags |= 4;
    }

    // The configuration first: its answer tells whether the module took the password. The
    // scaling, which the module takes without one, follows only once it did (when it changed);
    // a refused password writes nothing else and the command fails.
    uint8_t reply = 0;
    // This call clears config whether it succeeds or not, so nothing after it may read the record.
    if (!ZtNetWriteConfigAnswer(*this, VQXC_ZT432_FUNC_CONFIG, vqxc_zt432_config_serialize,
                                &config, sizeof config, &reply))
        return false;
    ZtNetPasswordReply(reply);
    if (reply == 0)
        return false;
    // A byte comparison with the record as read: unchanged scaling sends nothing and the command
    // succeeds. If this second write fails the command returns false, although the configuration
    // is already in the module.
    if (version >= 4 && std::memcmp(&form.scaling, &scaling, sizeof scaling) != 0)
        return WriteSettingsRecord(VQXC_ZT432_FUNC_SET_SCALING, vqxc_zt432_scaling_serialize,
                                   form.scaling);
    return true;
}

bool CDeviceZT432::EditAlarms()
{
    if (!zt432_alarms_dialog.available() || !CheckCommunication())
        return false;
    // The message counts as a completed command, so ExecuteCommand returns 1. It comes before the
    // read, so a module with an older format is not asked for alarms.
    if (GetVersion() <= 3) {
        vqxw::message_box(nullptr, QString::fromUtf8(kZT432AlarmsFirmware), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return true;
    }
    zt432_alarms_form_t form;
    if (RequestRecords(
            true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
            DeviceRequestOut<zt432_alarm_t>(VQXC_ZT432_FUNC_GET_ALARMS, vqxc_zt432_alarm_serialize),
            nullptr, 0, &form.alarms, sizeof form.alarms) != 1)
        return false;
    zt432_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    // The inputs go along for display; only form.alarms is written back. Cancelling the dialog
    // leaves the device's rules untouched.
    std::memcpy(form.inputs, data.inputs, sizeof form.inputs);
    form.title = GetDisplayName();
    if (!zt432_alarms_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(VQXC_ZT432_FUNC_SET_ALARMS, vqxc_zt432_alarm_serialize, form.alarms);
}

bool CDeviceZT432::Calibrate()
{
    if (!zt432_cal_dialog.available() || !CheckCommunication())
        return false;
    zt432_cal_form_t form;
    if (RequestRecords(
            true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
            DeviceRequestOut<zt432_cal_t>(VQXC_ZT432_FUNC_GET_CAL, vqxc_zt432_cal_serialize),
            nullptr, 0, &form.cal, sizeof form.cal) != 1)
        return false;
    zt432_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    // The flag comes from the input's type code in the current-data record, as the calibration
    // record is not asked for it.
    for (unsigned i = 0; i < ZT432_INPUTS; ++i)
        form.voltage_input[i] = data.inputs[i].kind == 1;
    form.title = GetDisplayName();
    // The dialog gets the device itself because it sends requests of its own, ReadInputLevels and
    // ComputeCalibration, while it is open. The edited record is written below only after OK.
    if (!zt432_cal_dialog(nullptr, *this, form))
        return false;
    return RequestRecords(
               true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
               DeviceRequestIn<zt432_cal_t>(VQXC_ZT432_FUNC_SET_CAL, vqxc_zt432_cal_serialize),
               &form.cal, sizeof form.cal, nullptr, 0) == 1;
}

bool CDeviceZT432::ReadInputLevels(zt432_readings_t *readings)
{
    return ReadSettingsRecord(VQXC_ZT432_FUNC_READINGS, vqxc_zt432_readings_serialize, readings);
}

bool CDeviceZT432::ComputeCalibration(const zt432_calibration_t &entry,
                                      zt432_cal_factors_t *factors)
{
    // One request with data both ways: the entry goes out in its own codec and the factors come
    // back in another. The factors are to be used only when this returns true.
    return RequestRecords(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                          {VQXC_ZT432_FUNC_CAL_COMPUTE, sizeof entry,
                           vqxc_zt432_cal_entry_serialize, sizeof *factors,
                           vqxc_zt432_cal_factors_serialize},
                          &entry, sizeof entry, factors, sizeof *factors) == 1;
}

bool CDeviceZT432::SetClock()
{
    if (!CheckCommunication())
        return false;
    zt432_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    uint32_t now = 0;
    // ConfirmSetClock supplies the time through now; when it returns false nothing is written to
    // the device.
    if (!ConfirmSetClock(data.head.clock_sync != 0, &now, nullptr))
        return false;
    return WriteClockRecord(VQXC_ZT432_FUNC_CLOCK, vqxc_zt432_clock_serialize, now);
}

bool CDeviceZT432::EraseMemory()
{
    if (!CheckCommunication())
        return false;
    // The question names the device and comes after the communication check, so nobody confirms an
    // erase that could not be sent.
    if (vqxw::message_box(nullptr, vqxw::format_string(vqxw::IDS_DEVICE_Q_ERASE_CONCENTRATOR, GetName()),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING) == vqxw::IDNO)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, VQXC_ZT432_FUNC_ERASE, QByteArray(),
                        nullptr) == 1;
}

device_log_memory_t CDeviceZT432::LogMemory() const
{
    // A missing or short record gives 0 from both readers. As the mode, 0 selects the direct read;
    // as the state it differs from 1000, so the server would be asked to read.
    return ZtNetLogMemory(
        [](const uint8_t *record, uint32_t size) -> uint8_t {
            return record != nullptr && size >= sizeof(zt432_data_t)
                       ? reinterpret_cast<const zt432_data_t *>(record)->head.log_auto
                       : 0;
        },
        [](const uint8_t *record, uint32_t size) -> uint16_t {
            return record != nullptr && size >= sizeof(zt432_data_t)
                       ? reinterpret_cast<const zt432_data_t *>(record)->head.log_read_progress
                       : 0;
        });
}

int CDeviceZT432::OpenData(int kind, int variant, int)
{
    return OpenDataFromMemory(kind, variant, LogMemory());
}

// --- ZT434 -------------------------------------------------------------------------------

int Zt434PortIndex(uint8_t code) { return code == 3 ? 1 : code == 4 ? 2 : 0; }

// The reverse of Zt434PortIndex: code 4 gives index 2 and index 2 gives 4 again. An index other
// than 1 or 2 is written as 0, off.
uint8_t Zt434PortCode(int index) { return index == 1 ? 3 : index == 2 ? 4 : 0; }

const site_command_row_t *CDeviceZT434::GetCommandTable() const { return kZT434Rows; }

bool CDeviceZT434::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT434_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT434Data") != nullptr;
    case ZT434_CMD_STATUS: return ZtPanelViewTemplate(site_, "CViewZT434Status") != nullptr;
    // Logging depends only on its dialog slot, not on the device's state, unlike the
    // configuration, calibration and firmware commands below.
    case ZT434_CMD_LOGGING: return device_log_settings_dialog.available();
    case ZT434_CMD_CONFIG: return ok && zt434_config_dialog.available();
    case ZT434_CMD_CALIBRATE: return ok && zt434_cal_dialog.available();
    case ZT434_CMD_FIRMWARE: return ok;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT434::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT434_CMD_DATA:
    case ZT434_CMD_STATUS:
        return ZtPanelOpenView(*this, command,
                               command == ZT434_CMD_DATA ? "CViewZT434Data" : "CViewZT434Status");
    case ZT434_CMD_CONFIG: return EditConfig() ? 1 : 0;
    case ZT434_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    case ZT434_CMD_LOGGING: return EditLoggingSettings() ? 1 : 0;
    case ZT434_CMD_CALIBRATE: return Calibrate() ? 1 : 0;
    // The logged data: the site's cached data (no logging memory to read).
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT434::EditConfig()
{
    // The routine makes no communication check of its own; the command is enabled only while
    // the device works.
    if (!zt434_config_dialog.available())
        return false;
    zt434_config_form_t form;
    form.title = GetDisplayName();
    zt434_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt432_net_form(form, data, Zt434PortIndex);
    form.above_1 = data.head.version > 1;

    const bool ok = zt434_config_dialog(nullptr, form);
    zt434_config_write_t config{};
    // Same order as on the ZT432: copy the passwords on OK, wipe the form either way, then leave
    // on Cancel. Wiping after the return would keep typed passwords in a cancelled form.
    if (ok)
        ZtNetPutPasswords(config.current_password, config.new_password,
                          sizeof config.current_password, 8, form.password.password,
                          form.password.new_password, form.password.set_new_password);
    ZtNetWipe(form.password);
    if (!ok)
        return false;
    zt432_net_config(form, data, config, Zt434PortCode);
    // A refused password shows its message and still gives true, so the command returns 1; the
    // ZT432's EditConfig returns false there. Nothing follows this write that would depend on the
    // answer.
    return ZtNetWriteConfig(*this, VQXC_ZT434_FUNC_CONFIG, vqxc_zt434_config_serialize, &config,
                            sizeof config);
}

bool CDeviceZT434::Calibrate()
{
    if (!zt434_cal_dialog.available() || !CheckCommunication())
        return false;
    zt434_cal_form_t form;
    if (RequestRecords(
            true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
            DeviceRequestOut<zt434_cal_t>(VQXC_ZT434_FUNC_GET_CAL, vqxc_zt434_cal_serialize),
            nullptr, 0, &form.cal, sizeof form.cal) != 1)
        return false;
    form.title = GetDisplayName();
    // The dialog works on form.cal and uses the device for readings and computed entries while it
    // is open. Cancel returns before the write.
    if (!zt434_cal_dialog(nullptr, *this, form))
        return false;
    return RequestRecords(
               true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
               DeviceRequestIn<zt434_cal_t>(VQXC_ZT434_FUNC_SET_CAL, vqxc_zt434_cal_serialize),
               &form.cal, sizeof form.cal, nullptr, 0) == 1;
}

bool CDeviceZT434::ReadInputLevels(zt434_readings_t *readings)
{
    return ReadSettingsRecord(VQXC_ZT434_FUNC_READINGS, vqxc_zt434_readings_serialize, readings);
}

bool CDeviceZT434::ComputeCalibration(const zt434_cal_input_t &input, zt434_calibration_t *entry)
{
    // Unlike the ZT432, which gets back factors for an entry it sent, this request sends the
    // measured input and receives a complete calibration entry.
    return RequestRecords(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                          {VQXC_ZT434_FUNC_CAL_COMPUTE, sizeof input,
                           vqxc_zt434_cal_input_serialize, sizeof *entry,
                           vqxc_zt434_cal_entry_serialize},
                          &input, sizeof input, entry, sizeof *entry) == 1;
}

void DeviceRegisterZT432()
{
    // The numbers are the device types the factory looks up. They must match those in
    // DeviceUnregisterZT432, which takes the rows back by registering null for the same types.
    DeviceFactoryRegister(43, DeviceMake<CDeviceZT432>);
    DeviceFactoryRegister(44, DeviceMake<CDeviceZT434>);
}

void DeviceUnregisterZT432()
{
    DeviceFactoryRegister(43, nullptr);
    DeviceFactoryRegister(44, nullptr);
}
