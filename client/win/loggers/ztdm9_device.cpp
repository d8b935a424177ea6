/*
 * Turns menu commands of two logger variants into views, dialogs and device requests. A constant
 * table of command ids defines each variant; the base class holds a reference to it, builds the
 * menu from it and compares incoming ids with it. A typical command checks communication, reads
 * settings or copies the current record, lets a dialog edit a form, then sends one request, and a
 * false at any step ends it. The record is reached only through CopyRecord, which locks, copies
 * and unlocks, so no dialog or request runs with the lock held. Log commands go through
 * ReadLogImage, which decides between a direct transfer and the cached data.
 */
#include "loggers/ztdm9_device.h"

#include <QFileInfo>

#include <cstring>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// The slots start empty and are filled from elsewhere. IsCommandEnabled asks available() on each,
// so an unfilled slot greys out its command, and the methods that open the setup, alarms and SMS
// dialogs ask again before any request.
vqxw::slot<bool(CDeviceZTDM9 &device, ztdm9_setup_form_t &form)> ztdm9_setup_dialog{
    "ztdm9_setup_dialog"};
vqxw::slot<bool(CDeviceZTDM9 &device, ztdm9_alarms_form_t &form)> ztdm9_alarms_dialog{
    "ztdm9_alarms_dialog"};
vqxw::slot<bool(CDeviceZTDM9 &device, ztdm9_sms_form_t &form)> ztdm9_sms_dialog{
    "ztdm9_sms_dialog"};
vqxw::slot<bool(CDeviceZTDM9 &device)> ztdm9_memory_card_import{"ztdm9_memory_card_import"};

// The initialisers are positional and must follow the member order of ztdm9_commands_t: here 5701
// is status, 5702 data, 5703 inputs and 5712 card. ExecuteCommand tells the variants apart by this
// object's address, so a device must be built on this object itself and not on a copy of it.
const ztdm9_commands_t kZt424Commands = {5701, 5702, 5703, 5704, 5705, 5706,
                                         5707, 5708, 5709, 5710, 5711, 5712};
// The 0 in third place says that this variant has no inputs view, which shifts the later ids:
// setup is 6503 here, against 5704 in the other table.
const ztdm9_commands_t kZt438Commands = {6501, 6502, 0,    6503, 6504, 6505,
                                         6506, 6507, 6508, 6509, 6510, 6511};

namespace {

// The command table of a variant: its own data, status and (ZT424) inputs rows, the settings
// commands, the logged data, the firmware.
std::vector<site_command_row_t> ztdm9_table(const ztdm9_commands_t &c)
{
    using namespace vqxw;
    std::vector<site_command_row_t> rows;
    rows.push_back(DeviceCommandRow(c.data, IDS_ZTDM9_CMD_DATA, 706, 0, 1, 1));
    rows.push_back(DeviceCommandRow(c.status, IDS_DEVICE_CMD_STATUS, 268, 0, 1));
    // An id of 0 means the variant lacks the command, so the row is left out rather than shown
    // disabled.
    if (c.inputs != 0)
        rows.push_back(DeviceCommandRow(c.inputs, IDS_ZTDM9_CMD_INPUTS, 266, 0, 1, 1));
    rows.push_back(DeviceSeparatorRow());
    rows.push_back(DeviceCommandRow(c.setup, IDS_DEVICE_CMD_CONFIGURATION, 314, 0, 1));
    rows.push_back(DeviceCommandRow(c.alarms, IDS_ZTP_CMD_ALARMS, 222, 1, 1));
    rows.push_back(DeviceCommandRow(c.clock, IDS_ZTP_CMD_CLOCK, 269, 0, 0));
    rows.push_back(DeviceCommandRow(c.sms, IDS_GSM_CMD_SEND_SMS, 348, 0, 0));
    rows.push_back(DeviceCommandRow(c.erase, IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0));
    rows.push_back(DeviceCommandRow(c.card, IDS_ZTDM9_CMD_CARD_IMPORT, 224, 0, 0));
    rows.push_back(DeviceSeparatorRow());
    // The macro expands to rows for an initialiser list, hence the braces around it.
    for (const site_command_row_t &r : {DEVICE_LOGGED_DATA_ROWS})
        rows.push_back(r);
    rows.push_back(DeviceSeparatorRow());
    rows.push_back(DeviceCommandRow(c.firmware, IDS_DEVICE_REQ_FIRMWARE, 0, 0, 0));
    // GetCommandTable hands out a bare pointer without a count, so this blank row has to stay last
    // to mark the end.
    rows.push_back(site_command_row_t{});
    return rows;
}

QString ztdm9_string(unsigned id) { return vqxw::load_string(id); }

} // namespace

// ---- look-ups -------------------------------------------------------------------------------

QString GetZTDM9SensorName(uint32_t kind)
{
    // Kinds count from 1, so kind 4 reads names[3], "CO2". The order must agree with the ranges in
    // GetZTDM9SensorUnit, and a new entry also needs the upper bound below raised.
    static const char *const names[] = {"PM1.0", "PM2.5", "PM10", "CO2", "CH2O",
                                        "CO",    "H2S",   "SO2",  "NO2", "O3"};
    return kind >= 1 && kind <= 10 ? QString::fromLatin1(names[kind - 1]) : QStringLiteral("?");
}

// Units follow the order of the name table: kinds 1 to 3 are the particulates, 4 is CO2 and 5 to
// 10 are the other gases. Kind 0 and anything above 10 give "?", as for the name.
QString GetZTDM9SensorUnit(uint32_t kind)
{
    if (kind >= 1 && kind <= 3)
        return QStringLiteral("ug/m3");
    if (kind == 4)
        return QStringLiteral("ppm");
    if (kind >= 5 && kind <= 10)
        return QStringLiteral("ppb");
    return QStringLiteral("?");
}

unsigned GetZTDM9SmsStatusTextId(uint32_t status)
{
    // Statuses 0 to 10 map onto consecutive string ids, so status 3 gives the first id plus 3.
    // Those strings must stay contiguous and in status order.
    return status <= 10 ? vqxw::IDS_SMS_STATE_QUEUE_EMPTY + status : vqxw::IDS_SMS_STATE_UNKNOWN;
}

// Finds the lowest revision that offers the mode and compares. Mode 14, for example, is refused at
// revision 9 and accepted at 10.
bool IsZTDM9InputModeSupported(uint32_t revision, uint32_t mode)
{
    if (mode >= 18)
        return false;
    // Modes without a branch below need only revision 1, so revision 0 supports no mode at all.
    uint32_t minimum = 1;
    if (mode == 13)
        minimum = 7;
    else if (mode == 14 || mode == 15)
        minimum = 10;
    else if (mode == 16)
        minimum = 16;
    else if (mode == 17)
        minimum = 26;
    return revision >= minimum;
}

// ---- CDeviceZTDM9 ---------------------------------------------------------------------------

CDeviceZTDM9::CDeviceZTDM9(vqxc::device *device, CSite *site, const ztdm9_commands_t &commands)
    : CDeviceGeneric(device, site), commands_(commands), table_(ztdm9_table(commands))
{
}

// The table is built once in the constructor and not changed afterwards, so the pointer stays
// valid as long as the device object does.
const site_command_row_t *CDeviceZTDM9::GetCommandTable() const { return table_.data(); }

// On false the output is left untouched, so callers must not read it. A true result is a snapshot:
// later updates of the live record do not reach it.
bool CDeviceZTDM9::CopyRecord(vqxs_ztdm9_data_t *out) const
{
    vqxc::device *d = LibraryDevice();
    if (d == nullptr)
        return false;
    // The lock is held until the function returns, covering the null test, the size test and the
    // copy together, so the record cannot be replaced between them.
    logger_device_locked hold(*this);
    // A record shorter than the structure is refused, since the copy would otherwise read past its
    // end.
    if (d->record() == nullptr || d->record_size() < sizeof *out)
        return false;
    std::memcpy(out, d->record(), sizeof *out);
    return true;
}

bool CDeviceZTDM9::HasSmsPort() const
{
    vqxs_ztdm9_data_t r;
    if (!CopyRecord(&r))
        return false;
    // Only the first ZTDM9_SMS_PORTS ports are searched, and the kind comes from the port's status
    // in the current record, not from the settings. One modem of either kind is enough.
    for (uint32_t j = 0; j < ZTDM9_SMS_PORTS; ++j) {
        const uint32_t kind = ztdm9_rec_port_status_kind(&r, j);
        if (kind == ZTDM9_PORT_KIND_GSM || kind == ZTDM9_PORT_KIND_GSM2)
            return true;
    }
    return false;
}

bool CDeviceZTDM9::IsCommandEnabled(int command, int argument) const
{
    const ztdm9_commands_t &c = commands_;
    // This test has to come first. The variant without an inputs view stores 0 in c.inputs, so
    // command 0 would otherwise match the next line and be reported as enabled.
    if (command == 0)
        return CDeviceGeneric::IsCommandEnabled(command, argument);
    // The views stay available when the device does not communicate; the state is looked at only
    // further down.
    if (command == c.status || command == c.data || command == c.inputs)
        return true;
    // The import depends here only on its slot being filled, not on the device state, which is why
    // it is answered before the state is read.
    if (command == c.card)
        return ztdm9_memory_card_import.available();
    const bool ok = GetState().code == DEVICE_STATE_OK;
    if (command == c.setup)
        return ok && ztdm9_setup_dialog.available();
    if (command == c.alarms)
        return ok && ztdm9_alarms_dialog.available();
    if (command == c.firmware || command == c.clock || command == c.erase || command == c.spare ||
        command == c.direct)
        return ok;
    // HasSmsPort goes last because it takes the device lock and copies the whole record; the
    // short-circuit skips that when the device is down or there is no dialog.
    if (command == c.sms)
        return ok && ztdm9_sms_dialog.available() && HasSmsPort();
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceZTDM9::ExecuteCommand(int command, int variant, int argument)
{
    const ztdm9_commands_t &c = commands_;
    // These three ids are the same for both variants, so they can be case labels; the others come
    // from the table at run time and need the chain of comparisons below. The first argument of
    // OpenData is 0 for the database, 1 for the graph and 2 for the report.
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0) ? 1 : 0;
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, argument) ? 1 : 0;
    case DEVICE_CMD_REPORT_24H: return OpenData(2, argument) ? 1 : 0;
    default: break;
    }
    // An address comparison, not one of contents; it works because commands_ is a reference to the
    // constant table passed by the derived constructor.
    const bool zt424 = &c == &kZt424Commands;
    if (command == c.status)
        return ZtPanelOpenView(*this, command, zt424 ? "CViewZT424Status" : "CViewZT438Status");
    if (command == c.data)
        return ZtPanelOpenView(*this, command, zt424 ? "CViewZT424Data" : "CViewZT438Data");
    // The zero test keeps a variant without inputs from opening this view for command 0.
    if (c.inputs != 0 && command == c.inputs)
        return ZtPanelOpenView(*this, command, "CViewZT424Inputs");
    if (command == c.setup)
        return EditSetup() ? 1 : 0;
    if (command == c.alarms)
        return EditAlarms() ? 1 : 0;
    if (command == c.firmware)
        return LoadFirmware() ? 1 : 0;
    if (command == c.clock)
        return SetClock() ? 1 : 0;
    if (command == c.sms)
        return SendSms() ? 1 : 0;
    if (command == c.erase)
        return EraseLoggingMemory() ? 1 : 0;
    if (command == c.direct) {
        int size = -1;
        QByteArray image;
        // ReadLogImage can succeed with size still -1 and an empty image; that pair is passed on
        // as it is and stands for the site's cached data.
        if (!CheckCommunication() || !ReadLogImage(&size, &image))
            return 0;
        return OpenLogData(size, image.constData(), 0, nullptr, 7) ? 1 : 0;
    }
    if (command == c.card)
        return ztdm9_memory_card_import(*this) ? 1 : 0;
    return CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

// The settings are read fresh from the device on each call, so the dialog edits the device's
// present values. Cancelling returns false with nothing written.
bool CDeviceZTDM9::EditSetup()
{
    if (!CheckCommunication() || !ztdm9_setup_dialog.available())
        return false;
    ztdm9_setup_form_t form;
    if (!ReadSettingsRecord(ZTDM9_FN_SETUP_READ, ztdm9_setup_serialize, &form.setup))
        return false;
    vqxs_ztdm9_data_t r;
    if (!CopyRecord(&r))
        return false;
    form.level = ztdm9_rec_u8(&r, ZTDM9_R_LEVEL_IN_USE);
    form.serial = ztdm9_rec_u32(&r, ZTDM9_R_SERIAL);
    // Isolates bit 4 of the state word: 0x10 gives true, 0x0F gives false.
    form.state_flag = (ztdm9_rec_u32(&r, ZTDM9_R_STATE) & (1u << 4)) != 0;
    if (!ztdm9_setup_dialog(*this, form))
        return false;
    return WriteSettingsRecord(ZTDM9_FN_SETUP_WRITE, ztdm9_setup_serialize, form.setup);
}

// Works on the same setup record as EditSetup, so the write at the end sends the whole setup back
// and not just the alarm part. The aux record is fetched for the dialog and never written.
bool CDeviceZTDM9::EditAlarms()
{
    if (!CheckCommunication() || !ztdm9_alarms_dialog.available())
        return false;
    ztdm9_alarms_form_t form;
    if (!ReadSettingsRecord(ZTDM9_FN_SETUP_READ, ztdm9_setup_serialize, &form.setup) ||
        !ReadSettingsRecord(ZTDM9_FN_AUX_READ, ztdm9_vstr_serialize, &form.aux))
        return false;
    vqxs_ztdm9_data_t r;
    if (!CopyRecord(&r))
        return false;
    form.level = ztdm9_rec_u8(&r, ZTDM9_R_LEVEL_IN_USE);
    if (!ztdm9_alarms_dialog(*this, form))
        return false;
    return WriteSettingsRecord(ZTDM9_FN_SETUP_WRITE, ztdm9_setup_serialize, form.setup);
}

bool CDeviceZTDM9::LoadFirmware()
{
    QByteArray file;
    if (!CheckCommunication() || !ReadFirmwareFile(&file))
        return false;
    // The module's driver takes at most its firmware area; an empty file is no program.
    if (file.isEmpty() || static_cast<uint64_t>(file.size()) > ZTDM9_FIRMWARE_MAX) {
        const QString text =
            file.isEmpty() ? ztdm9_string(vqxw::IDS_ZTDM9_FIRMWARE_EMPTY)
                           : vqxw::format_string(vqxw::IDS_ZTDM9_FIRMWARE_TOO_LARGE,
                                                 QString::number(file.size()),
                                                 static_cast<unsigned>(ZTDM9_FIRMWARE_MAX));
        vqxw::message_box(nullptr, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // The request is a 4-byte big-endian length followed by the file. A file of 70000 bytes
    // (0x00011170) starts with 00 01 11 70. The size limit checked above has to come before the
    // narrowing to 32 bits.
    QByteArray request(4, '\0');
    const auto length = static_cast<uint32_t>(file.size());
    request[0] = static_cast<char>(length >> 24);
    request[1] = static_cast<char>(length >> 16);
    request[2] = static_cast<char>(length >> 8);
    request[3] = static_cast<char>(length);
    request += file;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_FIRMWARE, ZTDM9_FN_FIRMWARE, request,
                        nullptr) == 1;
}

bool CDeviceZTDM9::SetClock()
{
    if (!CheckCommunication())
        return false;
    vqxs_ztdm9_data_t r;
    // Without a record the flag is simply false, and the command carries on to the confirmation
    // instead of failing.
    const bool auto_sync = CopyRecord(&r) && ztdm9_rec_u8(&r, ZTDM9_R_AUTO_CLOCK) != 0;
    if (!ConfirmSetClock(auto_sync, nullptr, nullptr))
        return false;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_SET_CLOCK, ZTDM9_FN_CLOCK, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZTDM9::SendSms()
{
    if (!CheckCommunication() || !ztdm9_sms_dialog.available())
        return false;
    ztdm9_sms_form_t form;
    if (!ztdm9_sms_dialog(*this, form))
        return false;
    vqxs_ztdm9_sms_t sms;
    vqxs_ztdm9_sms_init(&sms, form.recipient.toUtf8().constData(), form.text.toUtf8().constData(),
                        1);
    ztdm9_sms_reply_t reply{};
    // The row describes the serialised form of request and reply, each size beside its serialiser,
    // while the call below passes the sizes of the structures in memory. The two kinds of size
    // must not be swapped.
    const device_request_row_t row{ZTDM9_FN_SMS, VQXS_ZTDM9_SMS_SIZE, vqxs_ztdm9_sms_serialize,
                                   VQXS_ZTDM9_SMS_REPLY_SIZE, ztdm9_sms_reply_serialize};
    if (RequestRecords(true, vqxw::IDS_GSM_REQ_SEND_SMS, row, &sms, sizeof sms, &reply,
                       sizeof reply) != 1)
        return false;
    // A completed request only means that the module answered; whether the message went out is in
    // reply.status. Any status but ZTDM9_SMS_SENT is shown as text and counts as failure.
    if (reply.status == ZTDM9_SMS_SENT)
        return true;
    vqxw::message_box(nullptr, ztdm9_string(GetZTDM9SmsStatusTextId(reply.status)), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

bool CDeviceZTDM9::EraseLoggingMemory()
{
    if (!CheckCommunication())
        return false;
    // The question comes before the request, and answering No returns with nothing sent.
    if (vqxw::message_box(nullptr,
                          vqxw::format_string(vqxw::IDS_DEVICE_Q_ERASE_CONCENTRATOR, GetName()),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING) == vqxw::IDNO)
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZTDM9_FN_ERASE, QByteArray(), nullptr) == 1;
}

// False means that a request failed. True with size -1 tells the caller to use the cached data,
// and true with size 0 or more means that image holds the log.
bool CDeviceZTDM9::ReadLogImage(int *size, QByteArray *image)
{
    *size = -1;
    image->clear();
    // A device that is not communicating, or has no record yet, is no error here: the log can
    // still be opened from what is cached.
    if (GetState().code != DEVICE_STATE_OK)
        return true;
    vqxs_ztdm9_data_t r;
    if (!CopyRecord(&r))
        return true;
    const bool server_reads = ztdm9_rec_u8(&r, ZTDM9_R_AUTO_READ) != 0;
    const uint16_t progress = ztdm9_rec_u16(&r, ZTDM9_R_PROGRESS);
    // When the server does not read the log by itself, the whole memory is fetched now and the
    // reply is the image.
    if (!server_reads) {
        QByteArray reply;
        if (RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, ZTDM9_FN_DIRECT_READ, QByteArray(),
                         &reply) != 1)
            return false;
        *image = reply;
        *size = static_cast<int>(reply.size());
        return true;
    }
    // At 1000 the cached log counts as complete and no request is needed. At a lower value, say
    // 640, the request below has the server finish reading first; size stays -1 either way, since
    // the data is then taken from the cache.
    if (progress == 1000)
        return true;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, ZTDM9_FN_COMPLETE_READ, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZTDM9::OpenData(int kind, int argument)
{
    // The reader is handed over as a callback that captures this, so the device must outlive the
    // opening.
    return LoggerOpenLogImage(*this, kind, argument, [this](int *size, QByteArray *image) {
        return ReadLogImage(size, image);
    });
}

std::vector<CDeviceComponentVersion> CDeviceZTDM9::GetComponentVersions() const
{
    vqxs_ztdm9_data_t r;
    // The version is reported only while the device communicates and the program word of its
    // record is 0; otherwise the list is empty.
    if (GetState().code != DEVICE_STATE_OK || !CopyRecord(&r) ||
        ztdm9_rec_u32(&r, ZTDM9_R_PROGRAM) != 0)
        return {};
    const ztdp_version_t v = ztdm9_rec_version(&r, ZTDM9_R_FIRMWARE);
    char text[30] = {};
    ztdp_format_version(text, sizeof text, &v);
    CDeviceComponentVersion c;
    c.name = QStringLiteral("Firmware");
    c.version = QString::fromLatin1(text);
    c.flags = 1;
    return {c};
}

// The offset must be that of a name field, as returned by ztdm9_rec_input_name or
// ztdm9_rec_port_channel.
QString CDeviceZTDM9::RecordName(const vqxs_ztdm9_data_t &r, uint32_t at)
{
    char text[ZTDM9_R_NAME_SIZE] = {};
    ztdm9_rec_text(&r, at, ZTDM9_R_NAME_SIZE, text);
    return QString::fromUtf8(text);
}

std::optional<QString> CDeviceZTDM9::PortChannelName(const vqxs_ztdm9_data_t &r, int b) const
{
    // Each port has three channels, numbered in one run: b = 4 gives port 1, channel 1. Callers
    // subtract the first port index beforehand, so b is not negative. A port whose kind carries no
    // names yields none.
    const auto k = static_cast<uint32_t>(b / 3), c = static_cast<uint32_t>(b % 3);
    if (k >= ZTDM9_MAX_RECORD_PORTS || !ztdm9_port_kind_named(ztdm9_rec_port_kind(&r, k)))
        return std::nullopt;
    return RecordName(r, ztdm9_rec_port_channel(k, c));
}

// ---- the variants ---------------------------------------------------------------------------

CDeviceZT424::CDeviceZT424(vqxc::device *device, CSite *site)
    : CDeviceZTDM9(device, site, kZt424Commands),
      internal_(ztdm9_string(vqxw::IDS_ZT424_INTERNAL_SENSOR))
{
}

QString CDeviceZT424::GetFaultBitText(int index) const
{
    // Index 0 is the text for no fault, so 22 consecutive strings cover it and 21 fault bits;
    // index 5 describes bit 4.
    if (index < 0 || index > 21)
        return {};
    return ztdm9_string(vqxw::IDS_ZT424_FAULT_FIRST + static_cast<unsigned>(index));
}

// Indices 0 to 7 are inputs, 11 the internal sensor and 13 to 21 the channels of ports 0 to 2; the
// gaps name nothing. Index 17 becomes b = 4. Even the fixed sensor name is withheld when the
// device does not communicate.
std::optional<QString> CDeviceZT424::GetChannelName(int index)
{
    if (!CheckCommunication())
        return std::nullopt;
    vqxs_ztdm9_data_t r;
    if (!CopyRecord(&r))
        return std::nullopt;
    if (index >= 0 && index <= 7)
        return RecordName(r, ztdm9_rec_input_name(static_cast<uint32_t>(index)));
    if (index == 11)
        return internal_;
    if (index >= 13 && index <= 21)
        return PortChannelName(r, index - 13);
    return std::nullopt;
}

CDeviceZT438::CDeviceZT438(vqxc::device *device, CSite *site)
    : CDeviceZTDM9(device, site, kZt438Commands),
      internal_(ztdm9_string(vqxw::IDS_ZT438_INTERNAL_SENSOR)),
      battery_(ztdm9_string(vqxw::IDS_ZT438_BATTERY))
{
}

QString CDeviceZT438::GetFaultBitText(int index) const
{
    // One more fault bit than the other variant: indices 0 to 22 cover the no-fault text and 22
    // bits.
    if (index < 0 || index > 22)
        return {};
    return ztdm9_string(vqxw::IDS_ZT438_FAULT_FIRST + static_cast<unsigned>(index));
}

// Same scheme with other ranges: 0 to 15 inputs, 23 internal sensor, 24 battery, 26 to 43 the
// channels of ports 0 to 5. Index 43 becomes b = 17, which is port 5, channel 2.
std::optional<QString> CDeviceZT438::GetChannelName(int index)
{
    if (!CheckCommunication())
        return std::nullopt;
    vqxs_ztdm9_data_t r;
    if (!CopyRecord(&r))
        return std::nullopt;
    if (index >= 0 && index <= 15)
        return RecordName(r, ztdm9_rec_input_name(static_cast<uint32_t>(index)));
    if (index == 23)
        return internal_;
    if (index == 24)
        return battery_;
    if (index >= 26 && index <= 43)
        return PortChannelName(r, index - 26);
    return std::nullopt;
}

namespace {
// Pairs each device type number with the function that creates its object. Registering and
// unregistering pass the same array, so the rows taken back are the rows that were added.
const device_maker_row_t kZtdm9Makers[] = {{40, DeviceMake<CDeviceZT424>},
                                           {46, DeviceMake<CDeviceZT438>}};
}

void LoggersRegisterZTDM9() { DeviceFactoryRegisterRows(kZtdm9Makers); }
void LoggersUnregisterZTDM9() { DeviceFactoryUnregisterRows(kZtdm9Makers); }
