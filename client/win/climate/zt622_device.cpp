/*
 * Implements the ZT622 device object, the code it shares with its family, and the table that makes
 * the objects by type number. A command is tested in IsCommandEnabled and run by ExecuteCommand,
 * which offers it to the variant, then to the shared family code, then to its own switch and last
 * to CDeviceGeneric. Decisions about the controller's state work on a copy of the current data
 * that CopyData takes under the device lock. The family code finds functions and offsets through a
 * zt62x_model_t, so it holds no ZT622 numbers. The settings editors all pass through
 * EditSettingsRecord.
 */
#include "climate/zt622_device.h"

#include <fstream>
#include <memory>

#include "climate/climate_string_ids.h"
#include "climate/zt622_cond_dialog.h"
#include "climate/zt624_device.h"
#include "climate/zt62x_sheets.h"
#include "common/convert.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "records/zt622_record.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Rows of the command tables: T tool bar, P panel, V kept out of the views' list, the group
// word (-1 head, n item n).
site_command_row_t zt622_row(int command, unsigned caption, int icon, bool t, bool p, bool v = false,
                       int group = 0)
{
    return DeviceCommandRow(command, caption, icon, t ? 1 : 0, p ? 1 : 0, v ? 1 : 0, group);
}

// The order of the rows is the order shown, and the empty row at the end closes the table. In the
// graph and report groups a head (-1) is followed by items 1-4, which match the four lists of
// kZt622Lists by position: humidity and temperature, substrate, CO2, outputs. Reordering one means
// reordering the other.
const site_command_row_t kZt622Rows[] = {
    zt622_row(ZT622_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, false, true, true),
    zt622_row(ZT622_CMD_STATE, vqxw::IDS_ZT622_CMD_STATE, 222, true, true, true),
    zt622_row(ZT622_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, false, true, true),
    zt622_row(ZT622_CMD_IO, vqxw::IDS_ZT622_CMD_OUTPUTS, 433, false, true),
    DeviceSeparatorRow(),
    zt622_row(ZT622_CMD_SETTINGS, vqxw::IDS_ZT620A_CMD_SETTINGS, 267, true, true),
    zt622_row(ZT622_CMD_ADVANCED, vqxw::IDS_ZT620_CMD_ADVANCED, 315, true, true),
    zt622_row(ZT622_CMD_SETUP, vqxw::IDS_ZT620_CMD_SETUP, 314, true, true),
    zt622_row(ZT622_CMD_FLOOR_HUM, vqxw::IDS_ZT622_CMD_FLOOR_HUM, 267, false, false),
    DeviceSeparatorRow(),
    zt622_row(ZT622_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, false, false),
    DeviceSeparatorRow(),
    zt622_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, true, true, false, -1),
    zt622_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 275, false, true, false, 1),
    zt622_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_SUBSTRATE, 275, false, true, false, 2),
    zt622_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_CO2, 275, false, true, false, 3),
    zt622_row(DEVICE_CMD_GRAPH_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 275, false, true, false, 4),
    zt622_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, true, true, false, -1),
    zt622_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_RH_T, 313, false, true, false, 1),
    zt622_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_SUBSTRATE, 313, false, true, false, 2),
    zt622_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_CO2, 313, false, true, false, 3),
    zt622_row(DEVICE_CMD_REPORT_24H, vqxw::IDS_ZT620A_GROUP_OUTPUTS, 313, false, true, false, 4),
    zt622_row(DEVICE_CMD_WATERING, vqxw::IDS_DEVICE_CMD_WATERING, 313, false, true),
    zt622_row(DEVICE_CMD_CAMERA, vqxw::IDS_DEVICE_CMD_CAMERA, 3514, false, true),
    zt622_row(DEVICE_CMD_DATABASE, vqxw::IDS_DEVICE_CMD_LOG_MEMORY, 263, true, true),
    zt622_row(ZT622_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, false, false),
    DeviceSeparatorRow(),
    zt622_row(DEVICE_CMD_ADD_NOTE, vqxw::IDS_DEVICE_CMD_ADD_NOTE, 3516, true, false),
    zt622_row(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, true, false),
    zt622_row(DEVICE_CMD_END_CYCLE, vqxw::IDS_DEVICE_CMD_END_GROWING, 263, false, false),
    DeviceSeparatorRow(),
    zt622_row(ZT622_CMD_FIRMWARE, vqxw::IDS_DEVICE_REQ_FIRMWARE, 0, false, false),
    site_command_row_t{},
};

// The variable names of the logged-data lists 1-4 (list 0: all variables).
const char *const kZt622Lists[4][14] = {
    {"room RH set point", "room RH", "room temp set point", "room temp",
     "compost temp set point", "compost temp", "komentarz", nullptr},
    {"compost temp set point", "compost temp", "compost temp COMP#1", "compost temp COMP#2",
     "compost temp COMP#3", "compost temp COMP#4", "compost temp COMP#5", "compost temp COMP#6",
     "komentarz", nullptr},
    {"CO2 set point", "CO2", "komentarz", nullptr},
    {"out:humidifier", "out:drier", "out:heater", "out:cooler", "out:steam", "out:air flow",
     "out:air inlet", "out:aux heat exch", "out:preheater", "out:exhaust vent.", "out:floor hum.",
     "out:steam hum.", "komentarz", nullptr},
};

// Filled by position, so the order must follow zt62x_model_t. The 4 is the width in bytes of the
// program fault field; IsProgramRunning reads one byte for a width of 1 and 32 bits otherwise.
const zt62x_model_t kZt622Model{ZT622_FN_LOG,
                                ZT622_FN_ERASE,
                                ZT622_FN_CLOCK,
                                ZT622_D_SIZE,
                                ZT622_D_PROGRAM_FAULT,
                                4,
                                ZT622_D_LOGMEM_AUTO_READ,
                                ZT622_D_CLOCK_AUTO_SYNC,
                                ZT622_D_LOGMEM_READ_PROGRESS};

// Device type number against the function that makes its object. Types 55 and 56 are the two ZT622
// variants of this file, which differ in ExecuteVariant.
const device_maker_row_t kZt62xMakers[] = {
    {55, DeviceMake<CDeviceZT622M>},
    {56, DeviceMake<CDeviceZT622S>},
    {57, DeviceMake<CDeviceZT624>},
    {58, DeviceMake<CDeviceZT626>},
};

// The engine's framing of the 32-bit value of functions 6 and 23.
QByteArray zt622_value_request(int32_t value)
{
    // The cast keeps the bit pattern, so a negative value survives the unsigned serializer: -1
    // travels as 0xFFFFFFFF.
    uint32_t v = static_cast<uint32_t>(value);
    return DeviceFramedRecord(vqxs_zt622_value_serialize, v);
}

} // namespace

// --- pure helpers --------------------------------------------------------------------------

zt622_state_words_t Zt622StateWords(const uint8_t *data)
{
    zt622_state_words_t w;
    // The engine's record carries the inputs' alarm bits only.
    w.alarms = zt62x_u64(data, ZT622_D_ALARM_BITS);
    return w;
}

// An open valve wins over a pending request, so with both bytes at 1 the answer is running. Only
// the exact value 1 counts; any other value is treated as not set.
uint8_t Zt622FloorHumState(const uint8_t *data)
{
    if (zt62x_u8(data, ZT622_D_FLOOR_HUM_VALVE) == 1)
        return ZT622_FLOOR_HUM_RUNNING;
    if (zt62x_u8(data, ZT622_D_FLOOR_HUM_REQUEST) == 1)
        return ZT622_FLOOR_HUM_WAITING;
    return ZT622_FLOOR_HUM_OFF;
}

// Answers whether the state dialog would have a row to show. An exception that is masked does not
// count, because Zt622CondRows leaves it out.
bool Zt622HasState(const zt622_state_words_t &w)
{
    return w.alarms != 0 || w.actuators != 0 || (w.exceptions & ~ZT622_EXCEPTION_MASKED) != 0;
}

// Reads eight bytes at the given place: four single-byte version parts, a 16-bit year at offset 4,
// then month and day. The caller passes the address of the version inside the record, not the
// record's start.
QString Zt622VersionText(const uint8_t *record)
{
    ztdp_version_t v{};
    v.major = record[0];
    v.minor = record[1];
    v.patch = record[2];
    v.build = record[3];
    v.year = zt62x_u16(record, 4);
    v.month = record[6];
    v.day = record[7];
    char text[30] = {};
    ztdp_format_version(text, sizeof text, &v);
    return QString::fromLatin1(text);
}

std::vector<CDeviceComponentVersion> Zt622ComponentVersions(const uint8_t *data, int state_code)
{
    std::vector<CDeviceComponentVersion> out;
    // With the state not OK or a program fault set, the version fields are not used and the list
    // is empty. The state is tested first, so the data are not even read when it is bad.
    if (state_code != DEVICE_STATE_OK || zt62x_u32(data, ZT622_D_PROGRAM_FAULT) != 0)
        return out;
    const auto add = [&](const char *name, uint32_t at) {
        CDeviceComponentVersion c;
        c.name = QString::fromLatin1(name);
        c.version = Zt622VersionText(data + at);
        c.flags = 1;
        out.push_back(std::move(c));
    };
    add("Firmware", ZT622_D_FIRMWARE_VERSION);
    // The display and the XIO module are listed only when the controller reports them present.
    if (zt62x_u8(data, ZT622_D_LCD_PRESENT) != 0)
        add("LCD", ZT622_D_LCD_VERSION);
    if (zt62x_u8(data, ZT622_D_XIO_PRESENT) != 0)
        add("XIO", ZT622_D_XIO_VERSION);
    return out;
}

// Picks the page the settings sheet opens on. Variant 0 has a page per phase after two others, so
// phase 3 opens page 5; other variants open page 2 in phase 6 and page 1 in any other phase. The
// phase is not limited here, so the caller must keep the result within the sheet's pages.
int Zt622SettingsFirstPage(int variant, uint32_t phase)
{
    if (variant == 0)
        return static_cast<int>(phase) + 2;
    return phase == 6 ? 2 : 1;
}

// Lets the user choose a firmware file and reads it whole. Cancelling returns false silently,
// every other failure shows a message first. The bytes may be used only after true: a short read
// leaves a buffer already resized and partly filled.
bool Zt62xReadFirmwareFile(QByteArray *bytes, QString *path_out)
{
    const QString path = DeviceChooseFile(
        nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FIRMWARE_CHOOSE),
        QStringLiteral("Plik firmware (*.fw);;Wszystkie pliki (*.*)"));
    if (path.isEmpty())
        return false;
    // Returning false from here lets each failing check below report and leave in one statement.
    const auto tell = [](unsigned text) {
        vqxw::message_box(nullptr, vqxw::load_string(text), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    };
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file)
        return tell(vqxw::IDS_DEVICE_FILE_OPEN_READ);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg answers -1 on failure, so this test must come before the size is compared or used for
    // the buffer.
    if (size < 0)
        return tell(vqxw::IDS_DEVICE_FILE_READ);
    // An empty file holds no program: nothing is sent.
    if (size == 0)
        return tell(vqxw::IDS_ZT620_FILE_NO_PROGRAM);
    // A request larger than the server takes is refused before the file is read.
    if (size > ZT62X_FIRMWARE_FILE_MAX)
        return tell(vqxw::IDS_DEVICE_FILE_READ);
    file.seekg(0, std::ios::beg);
    bytes->resize(static_cast<qsizetype>(size));
    file.read(bytes->data(), size);
    // A file that shrank or failed while being read gives fewer bytes than measured; a partial
    // program must not be sent.
    if (file.gcount() != size)
        return tell(vqxw::IDS_DEVICE_FILE_READ);
    // Written only on success, so the caller's path keeps its old value otherwise.
    if (path_out != nullptr)
        *path_out = path;
    return true;
}

// --- the family's shared roads -------------------------------------------------------------

CDeviceZT62x::CDeviceZT62x(vqxc::device *device, CSite *site, const zt62x_model_t &model)
    : CDeviceClimate(device, site), model_(model)
{
}

// Copies the current data of the model's size; the callers then read their fields without holding
// the lock. A missing or shorter record returns false and leaves the output as it was, a longer
// one is cut to the model's size. After true, every offset within data_size may be read.
bool CDeviceZT62x::CopyData(std::vector<uint8_t> *out) const
{
    // Taking the lock changes the object, so the const is cast away for that.
    auto &self = const_cast<CDeviceZT62x &>(*this);
    vqxc::device *d = self.LibraryDevice();
    if (d == nullptr)
        return false;
    // The record is checked and copied under one lock, so its size and contents belong together.
    self.Lock();
    const bool ok = d->record() != nullptr && d->record_size() >= model_.data_size;
    if (ok) {
        const auto *bytes = static_cast<const uint8_t *>(d->record());
        out->assign(bytes, bytes + model_.data_size);
    }
    self.Unlock();
    return ok;
}

// True only when the device answers and its program reports no fault. Data that cannot be copied
// count as not running, which disables the commands that depend on it.
bool CDeviceZT62x::IsProgramRunning() const
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    std::vector<uint8_t> d;
    if (!CopyData(&d))
        return false;
    // The fault field differs in width between models. Reading four bytes where the model has one
    // would take in its neighbours and could report a fault that is not there.
    const uint32_t fault = model_.program_fault_width == 1
                               ? zt62x_u8(d.data(), model_.program_fault_at)
                               : zt62x_u32(d.data(), model_.program_fault_at);
    return fault == 0;
}

// Asks the controller for its log when automatic reading is on. True also covers the cases with
// nothing to do: automatic reading switched off, or a progress of 1000. False means a bad state,
// data switched on but not requested successfully.
bool CDeviceZT62x::SyncLoggingMemory()
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    std::vector<uint8_t> d;
    if (!CopyData(&d) || zt62x_u8(d.data(), model_.auto_read_at) == 0)
        return true;
    if (zt62x_u16(d.data(), model_.progress_at) == 1000)
        return true;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, model_.log_function, QByteArray(),
                        nullptr) == 1;
}

// The result and the size must be read together. True with a size of -1 means there is no image
// for the caller to process, as when the controller check fails or automatic reading is on. True
// with a positive size comes with the image. False means that the request failed or the log was
// empty.
bool CDeviceZT62x::ReadLoggingMemory(int *size, QByteArray *image)
{
    *size = -1;
    image->clear();
    if (!CheckController())
        return true;
    std::vector<uint8_t> d;
    // With automatic reading on, the log is left to SyncLoggingMemory and no image is returned. If
    // the data cannot be copied, the log is requested directly.
    if (CopyData(&d) && zt62x_u8(d.data(), model_.auto_read_at) != 0)
        return SyncLoggingMemory();
    QByteArray reply;
    if (RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, model_.log_function, QByteArray(),
                     &reply) != 1)
        return false;
    // The engine answers the image itself, of any length.
    *image = reply;
    if (image->isEmpty()) {
        Tell(vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), vqxw::MB_ICONINFORMATION);
        return false;
    }
    *size = static_cast<int>(image->size());
    return true;
}

bool CDeviceZT62x::OpenLoggedData(int kind, int list)
{
    // List 0 stands for all variables, so no names are collected and the empty vector is passed
    // on. Lists 1-4 fill it with their names.
    std::vector<const char *> names;
    if (!ListVariables(list, list != 0 ? &names : nullptr))
        return false;
    return OpenLoggedSeries(kind, names);
}

bool CDeviceZT62x::EraseLoggingMemory() { return EraseLoggingWith(model_.erase_function, 0); }

bool CDeviceZT62x::EndCycle() { return EndCycle(vqxw::IDS_ZT620A_Q_END_CYCLE); }

bool CDeviceZT62x::SetClock()
{
    // The function given last tells whether the controller's automatic clock setting is on. It
    // takes a new copy of the data whenever it is called, and a failed copy counts as off.
    return SetClockWith(model_.clock_function, vqxs_zt622_value_serialize, [this] {
        std::vector<uint8_t> d;
        return CopyData(&d) && zt62x_u8(d.data(), model_.auto_sync_at) != 0;
    });
}

// The return value says whether the command was handled here, *result how it went. A database
// command that fails gives true with 0, so ExecuteCommand stops there and does not try other
// handlers.
bool CDeviceZT62x::ExecuteShared(int command, int variant, int *result)
{
    switch (command) {
    case DEVICE_CMD_DATABASE: *result = OpenLoggedData(0, 0) ? 1 : 0; return true;
    case DEVICE_CMD_END_CYCLE: *result = EndCycle() ? 1 : 0; return true;
    default: return ExecuteLogCommand(command, variant, result);
    }
}

// --- ZT622 ---------------------------------------------------------------------------------

CDeviceZT622::CDeviceZT622(vqxc::device *device, CSite *site, int variant)
    : CDeviceZT62x(device, site, kZt622Model), variant_(variant)
{
}

const site_command_row_t *CDeviceZT622::GetCommandTable() const { return kZt622Rows; }

bool CDeviceZT622::ListVariables(int list, std::vector<const char *> *names) const
{
    // Each list ends at its nullptr. The outputs list fills all 14 places, terminator included, so
    // a further name needs a larger array bound.
    return ClimateListNames(kZt622Lists, list, names);
}

// View commands depend on the view being registered, not on the controller, so they stay enabled
// without a connection. Requests and editors need a running program, and an editor also needs its
// sheet to be available.
bool CDeviceZT622::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    case ZT622_CMD_STATUS: return HasView("CViewZT622Status");
    case ZT622_CMD_DATA: return HasView(variant_ == 0 ? "CViewZT622Data" : "CViewZT622SData");
    case ZT622_CMD_IO: return HasView("CViewZT622IO");
    case ZT622_CMD_SCREEN: return variant_ == 0 && HasView("CViewZT622Screen");
    // Needs only a device that answers, not a running program, so firmware can still be loaded
    // into a controller whose program reports a fault.
    case ZT622_CMD_FIRMWARE: return GetState().code == DEVICE_STATE_OK;
    case DEVICE_CMD_READ_LOG:
    case ZT622_CMD_CLOCK:
    case ZT622_CMD_ERASE:
    case ZT622_CMD_STATE: return IsProgramRunning();
    case ZT622_CMD_SETTINGS: return IsProgramRunning() && zt622_settings_sheet.available();
    case ZT622_CMD_ADVANCED: return IsProgramRunning() && zt622_advanced_sheet.available();
    case ZT622_CMD_SETUP: return IsProgramRunning() && zt622_setup_sheet.available();
    case ZT622_CMD_FLOOR_HUM: return IsProgramRunning() && zt622_floor_hum_dialog.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

// The order of the calls matters: the variant comes first, so it can take a command before the
// family or the base does. Both helpers leave the outcome in result and return true once they have
// handled the command.
int CDeviceZT622::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    if (ExecuteVariant(command, &result))
        return result;
    if (ExecuteShared(command, variant, &result))
        return result;
    switch (command) {
    case ZT622_CMD_STATUS: return OpenNamedView(command, "CViewZT622Status");
    case ZT622_CMD_IO: return OpenNamedView(command, "CViewZT622IO");
    case ZT622_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
    case ZT622_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT622_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT622_CMD_ADVANCED: return EditAdvancedSettings() ? 1 : 0;
    case ZT622_CMD_SETUP: return EditSetup() ? 1 : 0;
    case ZT622_CMD_ERASE: return EraseLoggingMemory() ? 1 : 0;
    case ZT622_CMD_FLOOR_HUM: return EditFloorHumidification() ? 1 : 0;
    case ZT622_CMD_STATE: return ShowControllerState() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT622M::ExecuteVariant(int command, int *result)
{
    switch (command) {
    case ZT622_CMD_DATA: *result = OpenNamedView(command, "CViewZT622Data"); return true;
    case ZT622_CMD_SCREEN: {
        // The picture view has no row in the menu table, so the site menu keeps no window of
        // it: the document opens here, or the one open for this device comes to the front.
        vqxw::doc_template *tpl = ZtPanelViewTemplate(Site(), "CViewZT622Screen");
        vqxw::doc_template_registry *docs =
            Site() != nullptr && Site()->Menu() != nullptr ? Site()->Menu()->Documents() : nullptr;
        *result = 0;
        // The command counts as handled even if the view cannot be opened; *result stays 0 and no
        // other handler is tried.
        if (tpl == nullptr || docs == nullptr)
            return true;
        // The site's id and the device's number form the document's key, for example "3:12". The
        // same text is compared with the open documents and used to open a new one, so a device
        // gets one picture window. A non-null registry implies a non-null site here.
        const QString path = QStringLiteral("%1:%2").arg(Site()->GetId()).arg(GetNumber());
        for (vqxw::document *doc : tpl->documents())
            if (doc->path_name() == path) {
                SiteActivateDocument(doc);
                *result = 1;
                return true;
            }
        *result = docs->open_document(tpl, path) != nullptr ? 1 : 0;
        return true;
    }
    default: return false;
    }
}

bool CDeviceZT622S::ExecuteVariant(int command, int *result)
{
    // Only the data view differs for this variant. Other commands, the screen command included, go
    // on to the common handlers.
    if (command != ZT622_CMD_DATA)
        return false;
    *result = OpenNamedView(command, "CViewZT622SData");
    return true;
}

// Supplies the texts of two ZT622 error codes. For any other code it returns false and leaves the
// text unchanged.
bool CDeviceZT622::GetErrorText(int code, QString &text) const
{
    if (code == ZT622_ERR_BAD_FIRMWARE) {
        text = vqxw::load_string(vqxw::IDS_ZT622_ERR_BAD_FIRMWARE);
        return true;
    }
    if (code == ZT622_ERR_NO_MODULE) {
        text = vqxw::load_string(vqxw::IDS_ZT622_ERR_NO_MODULE);
        return true;
    }
    return false;
}

std::vector<CDeviceComponentVersion> CDeviceZT622::GetComponentVersions() const
{
    // The state is passed along because a copied record alone does not show whether the device is
    // answering now.
    const int state = GetState().code;
    std::vector<uint8_t> d;
    if (!CopyData(&d))
        return {};
    return Zt622ComponentVersions(d.data(), state);
}

bool CDeviceZT622::UploadFirmware()
{
    // Checked before the file is chosen, so the user does not pick a file for a device that cannot
    // be reached.
    if (!CheckCommunication())
        return false;
    QByteArray file;
    if (!Zt62xReadFirmwareFile(&file, nullptr))
        return false;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_FIRMWARE, ZT622_FN_FIRMWARE, file, nullptr) ==
           1;
}

// The one road for the four editors below. They change the same settings record, so they share its
// read and write functions and serializer, and differ only in the callback that edits it. The
// callback returns false when the user gives up.
bool CDeviceZT622::EditSettingsRecord(const std::function<bool(zt622_settings_t &record)> &edit)
{
    return EditRecord<zt622_settings_t>(ZT622_FN_SETTINGS_READ, ZT622_FN_SETTINGS_WRITE,
                                        vqxs_zt622_settings_serialize, true, edit);
}

bool CDeviceZT622::EditSettings()
{
    if (!zt622_settings_sheet.available())
        return false;
    // Filled by the sheet through the reference and read after the edit, so it must outlive the
    // callback.
    zt622_forced_start start;
    if (!EditSettingsRecord([&](zt622_settings_t &r) {
            return zt622_settings_sheet(*this, r, variant_ != 0, start);
        }))
        return false;
    // The new growing cycle starts only after the settings were written.
    if (!start.requested)
        return true;
    // A failure here returns false although the settings have already been written; only the start
    // of the cycle is missing then.
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, ZT622_FN_NEW_CYCLE,
                        zt622_value_request(start.time), nullptr) == 1;
}

bool CDeviceZT622::EditAdvancedSettings()
{
    if (!zt622_advanced_sheet.available())
        return false;
    return EditSettingsRecord([&](zt622_settings_t &r) { return zt622_advanced_sheet(*this, r); });
}

bool CDeviceZT622::EditSetup()
{
    if (!zt622_setup_sheet.available())
        return false;
    return EditSettingsRecord([&](zt622_settings_t &r) {
        std::vector<uint8_t> d;
        // Bit 2 of the hardware options is handed to the set-up sheet: 0x05 gives true, 0x03 gives
        // false. Data that cannot be copied also give false.
        const bool io = CopyData(&d) && (zt62x_u8(d.data(), ZT622_D_HW_OPTIONS) & 0x04) != 0;
        return zt622_setup_sheet(*this, r, io);
    });
}

bool CDeviceZT622::EditFloorHumidification()
{
    if (!zt622_floor_hum_dialog.available())
        return false;
    return EditSettingsRecord([&](zt622_settings_t &r) {
        std::vector<uint8_t> d;
        // Taken inside the callback, so the dialog gets the state of the moment it opens rather
        // than of the moment the command was chosen. Without data it shows humidification as off.
        const uint8_t state = CopyData(&d) ? Zt622FloorHumState(d.data()) : ZT622_FLOOR_HUM_OFF;
        return zt622_floor_hum_dialog(*this, r, state);
    });
}

// False only when communication fails. Having nothing to report is a normal outcome: the user gets
// a message and the command still succeeds.
bool CDeviceZT622::ShowControllerState()
{
    if (!CheckCommunication())
        return false;
    std::vector<uint8_t> d;
    if (!CopyData(&d) || !Zt622HasState(Zt622StateWords(d.data()))) {
        Tell(vqxw::load_string(vqxw::IDS_ZT622_NO_STATE), vqxw::MB_ICONINFORMATION);
        return true;
    }
    // When this function is set it replaces the modal dialog; the checks above have already been
    // made for it.
    if (open_state_dialog) {
        open_state_dialog(*this);
        return true;
    }
    CDialogZT622Cond dialog;
    // Must be set before DoModal, since the dialog copies the data through it while opening. That
    // is a second copy, so the rows may be newer than the data tested above.
    dialog.m_device = this;
    dialog.DoModal();
    return true;
}

// Registering and unregistering use the same table, so a type added to it is covered by both.
void ClimateRegisterZT62x() { DeviceFactoryRegisterRows(kZt62xMakers); }
void ClimateUnregisterZT62x() { DeviceFactoryUnregisterRows(kZt62xMakers); }
