// The radio logger system's device class (zt516_device.h).
#include "loggers/zt516_device.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "common/cfg.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "controls/format.h"
#include "controls/config_tree.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_network_common.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "site/site_reports.h"
#include "srvcfg/site_config_tree.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

int16_t Zt516I16(const uint8_t *logger, int offset) { return RadioLoggerI16(logger, offset); }
uint16_t Zt516U16(const uint8_t *logger, int offset) { return RadioLoggerU16(logger, offset); }
int32_t Zt516I32(const uint8_t *logger, int offset) { return RadioLoggerI32(logger, offset); }
QString Zt516Name(const uint8_t *logger)
{
    return RadioLoggerName(logger, ZT516_L_NAME, ZT516_L_NAME_SIZE);
}

namespace {

// Built on first use, so Zt516SetDialogs can run at any point of start-up. Until then each opener
// is an empty std::function, which counts as unset.
zt516_dialogs_t &zt516_dialogs()
{
    static zt516_dialogs_t dialogs;
    return dialogs;
}

// GetCommandTable hands this out as a bare pointer, so the value-initialised row at the end has to
// stay last. ZT516_CMD_BROADCAST has no row here although ExecuteCommand accepts it.
const site_command_row_t kZT516Rows[] = {
    DeviceCommandRow(ZT516_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516_CMD_INTERFACE, vqxw::IDS_ZT516_CMD_INTERFACE_INFO, 267, 0, 0),
    DeviceCommandRow(ZT516_CMD_INTERFACE_CHANNEL, vqxw::IDS_ZT516_CMD_INTERFACE_CHANNEL, 267, 0, 0),
    DeviceCommandRow(ZT516_CMD_INTERFACE_POWER, vqxw::IDS_ZT516_CMD_INTERFACE_SETTINGS, 267, 0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516_CMD_SETTINGS, vqxw::IDS_ZT516_CMD_LOGGER_CONFIG, 314, 1, 0),
    DeviceCommandRow(ZT516_CMD_LOG_SETTINGS, vqxw::IDS_ZT516_CMD_LOG_SETTINGS, 267, 1, 0),
    DeviceCommandRow(ZT516_CMD_VOLTAGE, vqxw::IDS_ZT516_CMD_VOLTAGE, 267, 0, 0),
    DeviceCommandRow(ZT516_CMD_NOISE, vqxw::IDS_ZT516_CMD_NOISE, 267, 0, 0),
    DeviceCommandRow(ZT516_CMD_FINDER, vqxw::IDS_ZT516_CMD_FINDER, 267, 0, 0),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516_CMD_ERASE, vqxw::IDS_ZT516_CMD_ERASE, 263, 0, 0),
    DeviceCommandRow(ZT516_CMD_CLEAR_ALARMS, vqxw::IDS_ZT516_CMD_CLEAR_ALARMS, 263, 0, 0),
    DeviceCommandRow(ZT516_CMD_POWER_LOSS_MEMORY, vqxw::IDS_ZT516_CMD_POWER_LOSS, 263, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT516_CMD_SET_CLOCK, vqxw::IDS_ZT516_CMD_SET_CLOCK, 269, 0, 0),
    DeviceCommandRow(ZT516_CMD_CLOCK_COUNTER, vqxw::IDS_ZT516_CMD_CLOCK_COUNTER, 267, 0, 0),
    DeviceCommandRow(ZT516_CMD_POWER, vqxw::IDS_ZT516_CMD_ADVANCED, 267, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT516_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0),
    DeviceCommandRow(ZT516_CMD_SIMULATOR, vqxw::IDS_ZT516_CMD_SIMULATOR, 267, 0, 0),
    site_command_row_t{},
};

// The opener of a dialog command (null: the command has none).
const std::function<int(CDeviceZT516 &)> *zt516_opener(int command)
{
    // Two kinds of "no" come out of here: a null pointer means the command is not a dialog
    // command, while a pointer to an empty function means its dialog has not been set yet. Callers
    // test both. The pointer leads into the shared set, so it sees later changes made by
    // Zt516SetDialogs.
    const zt516_dialogs_t &d = zt516_dialogs();
    switch (command) {
    case ZT516_CMD_FINDER: return &d.finder;
    case ZT516_CMD_CLOCK_COUNTER: return &d.clock_counter;
    case ZT516_CMD_SIMULATOR: return &d.simulator;
    case ZT516_CMD_POWER: return &d.power;
    case ZT516_CMD_NOISE: return &d.noise;
    case ZT516_CMD_SETTINGS: return &d.settings;
    case ZT516_CMD_LOG_SETTINGS: return &d.log_settings;
    case ZT516_CMD_INTERFACE: return &d.interface_info;
    case ZT516_CMD_INTERFACE_POWER: return &d.interface_power;
    case ZT516_CMD_INTERFACE_CHANNEL: return &d.interface_channel;
    case ZT516_CMD_BROADCAST: return &d.broadcast;
    case ZT516_CMD_VOLTAGE: return &d.voltage;
    default: return nullptr;
    }
}

// The list's entries in order.
template <class F> void zt516_each(const vqxc_zt516_data_t *data, F f)
{
    // The callback answers true to go on to the next logger and false to stop, as FindLogger does
    // once it has its match.
    RadioEachLogger<vqxc_zt516_logger_t>(data, f);
}

device_alarm_entry_t zt516_alarm(int address)
{
    device_alarm_entry_t e;
    // The alarm id is the logger's radio address; this is what lets GetAlarmDescriptor look an
    // alarm up by address.
    e.id = static_cast<uint16_t>(address);
    e.caption = static_cast<int32_t>(vqxw::IDS_ZT516_NO_LOGGER);
    e.param = 0;
    e.argument = address;
    return e;
}

} // namespace

// Replaces the whole set at once: an opener left empty in the new set disables its command, even
// if it was set before.
void Zt516SetDialogs(zt516_dialogs_t dialogs) { zt516_dialogs() = std::move(dialogs); }
const zt516_dialogs_t &Zt516Dialogs() { return zt516_dialogs(); }

CDeviceZT516::CDeviceZT516(vqxc::device *device, CSite *site) : CDeviceGeneric(device, site)
{
    bool empty = false;
    Lock();
    // Revision 0 means the server has not sent a record yet. The answer is only noted here and
    // acted on after Unlock, because LoadLoggersFromConfig reads the site configuration before it
    // takes the lock itself.
    if (vqxc_zt516_data_t *data = Record())
        empty = data->revision == 0;
    Unlock();
    if (empty)
        LoadLoggersFromConfig();
}

CDeviceZT516::~CDeviceZT516() = default;

vqxc_zt516_data_t *CDeviceZT516::Record() const
{
    return RadioRecord<vqxc_zt516_data_t>(device_);
}

void CDeviceZT516::LoadLoggersFromConfig()
{
    if (site_ == nullptr || device_ == nullptr)
        return;
    const std::string name = device_->name();
    // Address 0 is left out because it stands for "no logger" throughout the class:
    // GetSelectedAddress answers it when nothing is selected.
    const std::vector<std::pair<int, int>> loggers = // address, parent
        RadioConfiguredLoggers(*site_, name.c_str(), [](int address) { return address != 0; });
    if (loggers.empty())
        return;
    Lock();
    // The blocks are raw bytes, so the shared helper is told the block size and where state,
    // address and parent lie in it.
    if (vqxc_zt516_data_t *data = Record())
        RadioAppendConfiguredLoggers(&data->loggers, VQXC_ZT516_LOGGER_SIZE, loggers, ZT516_L_STATE,
                                     ZT516_L_ADDRESS, ZT516_L_PARENT);
    Unlock();
}

int CDeviceZT516::CountConfiguredLoggers() const
{
    if (site_ == nullptr || device_ == nullptr)
        return 0;
    const std::string name = device_->name();
    return RadioCountConfigured(*site_, name.c_str(), &CSiteConfig::CountZT516Sensors);
}

// --- alarms ---------------------------------------------------------------------------------

const device_alarm_entry_t *CDeviceZT516::GetAlarmTable() const
{
    // The table is a cache in mutable members, so the method stays const for callers; only the
    // lock needs the cast.
    auto &self = const_cast<CDeviceZT516 &>(*this);
    self.Lock();
    const vqxc_zt516_data_t *data = Record();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    // has_alarms_ is needed beside the revision: alarm_revision_ starts at 0, so with a record
    // still at revision 0 the empty cache would otherwise pass for a finished table.
    if (has_alarms_ && revision == alarm_revision_) {
        self.Unlock();
        return alarms_.data();
    }
    // The new table is built aside and moved in at the end. With loggers 5 and 9 in the list and 7
    // and 9 remembered, 9 is dropped from remembered_, and the table becomes 5, 9, 7 and the end
    // entry.
    std::vector<device_alarm_entry_t> table;
    zt516_each(data, [&](const uint8_t *l) {
        table.push_back(zt516_alarm(Zt516U16(l, ZT516_L_ADDRESS)));
        return true;
    });
    // A remembered logger that is back has its entry from the list; one still absent keeps
    // its own.
    std::erase_if(remembered_, [&](int id) {
        return FindLogger(static_cast<uint16_t>(id)) != nullptr;
    });
    for (int id : remembered_)
        table.push_back(zt516_alarm(id));
    // The table leaves as a pointer without a length, so readers depend on this closing entry; it
    // is there even when there are no loggers.
    device_alarm_entry_t end;
    end.id = DEVICE_ALARM_END;
    table.push_back(end);
    alarms_ = std::move(table);
    alarm_revision_ = revision;
    has_alarms_ = true;
    self.Unlock();
    // The pointer stays good only until the next rebuild, which replaces the vector's storage.
    // Callers should fetch it again rather than keep it.
    return alarms_.data();
}

const device_alarm_entry_t *CDeviceZT516::GetAlarmDescriptor(int index, int param, void *key) const
{
    const device_alarm_entry_t *table = GetAlarmTable();
    // Only a positive id starts the look-up by address; otherwise index alone decides, through the
    // base class. An id that is not found is also answered by index this time. Remembering it does
    // not touch the cached table, so its own entry appears only after the record's revision has
    // changed.
    if (param > 0) {
        const int wanted = key != nullptr ? *static_cast<const int *>(key) : 0;
        if (const device_alarm_entry_t *e = RadioFindAlarm(table, param, wanted))
            return e;
        // Remembered once: the table grows by the loggers asked about, not by the asks.
        if (std::find(remembered_.begin(), remembered_.end(), param) == remembered_.end())
            remembered_.push_back(param);
    }
    return CDeviceGeneric::GetAlarmDescriptor(index, param, key);
}

// --- commands -------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT516::GetCommandTable() const { return kZT516Rows; }

const uint8_t *CDeviceZT516::FindLogger(uint16_t address) const
{
    const uint8_t *found = nullptr;
    // Stops at the first match, so if an address were listed twice the earlier entry would win.
    zt516_each(Record(), [&](const uint8_t *l) {
        if (Zt516U16(l, ZT516_L_ADDRESS) != address)
            return true;
        found = l;
        return false;
    });
    return found;
}

uint16_t CDeviceZT516::GetSelectedAddress()
{
    // A selection is returned without checking that the logger is still in the list;
    // FindSelectedLogger answers null for one that has left it.
    if (selected_ != 0)
        return static_cast<uint16_t>(selected_);
    Lock();
    const vqxc_zt516_data_t *data = Record();
    // The first logger becomes a lasting selection, so a later change in the list's order does not
    // move it. With an empty list selected_ stays 0 and the next call tries again.
    if (data != nullptr && list_count(&data->loggers) > 0)
        selected_ = Zt516U16(
            static_cast<const vqxc_zt516_logger_t *>(list_first_data(&data->loggers))->bytes,
            ZT516_L_ADDRESS);
    Unlock();
    return static_cast<uint16_t>(selected_);
}

const uint8_t *CDeviceZT516::FindSelectedLogger()
{
    const uint16_t address = GetSelectedAddress();
    // Address 0 is never searched for, so "nothing selected" cannot match an entry whose address
    // field is 0.
    return address != 0 ? FindLogger(address) : nullptr;
}

bool CDeviceZT516::IsLoggerReady() const
{
    auto &self = const_cast<CDeviceZT516 &>(*this);
    if (self.GetSelectedAddress() == 0)
        return false;
    self.Lock();
    const uint8_t *l = self.FindSelectedLogger();
    // Only state 1 counts: a logger that is configured but not heard (2), has unsupported firmware
    // (3) or is a relay without power (4) is not ready. The answer holds for this moment only,
    // since the lock is released before it is returned.
    const bool ready = l != nullptr && Zt516I16(l, ZT516_L_STATE) == 1;
    self.Unlock();
    return ready;
}

bool CDeviceZT516::IsLoggerVersionAtMost(const uint8_t *logger, uint8_t version) const
{
    // False also covers a device that is not in the OK state and a null entry, so it does not
    // prove a newer version. The block is read here, so the caller holds the device lock.
    return GetState().code == DEVICE_STATE_OK && logger != nullptr &&
           Zt516U8(logger, ZT516_L_VERSION) <= version;
}

bool CDeviceZT516::IsLoggingOn()
{
    // While nothing is selected, FindSelectedLogger reaches GetSelectedAddress, which locks again,
    // so this nesting relies on a lock that one thread can take twice.
    Lock();
    const uint8_t *l = FindSelectedLogger();
    const bool on = l != nullptr && l[ZT516_L_VALID] != 0 &&
                    (l[ZT516_L_LOG_ON] != 0 || l[ZT516_L_LOG_ON2] != 0);
    Unlock();
    return on;
}

bool CDeviceZT516::IsLoggerMemoryEmpty()
{
    Lock();
    const uint8_t *l = FindSelectedLogger();
    // False also means "not known": no entry, or an entry whose valid flag is clear. Callers
    // cannot take it as proof that the memory holds data.
    const bool empty = l != nullptr && l[ZT516_L_VALID] != 0 && l[ZT516_L_EMPTY] != 0;
    Unlock();
    return empty;
}

bool CDeviceZT516::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    const std::function<int(CDeviceZT516 &)> *opener = zt516_opener(command);
    // A dialog command waits for its dialog.
    if (opener != nullptr && !*opener)
        return false;
    switch (command) {
    // The data view can be opened without a connection or a ready logger.
    case ZT516_CMD_DATA: return true;
    case DEVICE_CMD_ADD_COMMENT: return site_ != nullptr && site_add_comment_dialog.available();
    case ZT516_CMD_FINDER:
    case ZT516_CMD_NOISE:
    case ZT516_CMD_INTERFACE:
    case ZT516_CMD_INTERFACE_POWER:
    case ZT516_CMD_INTERFACE_CHANNEL:
    case ZT516_CMD_BROADCAST: return ok;
    case ZT516_CMD_COMM: return ok && device_comm_settings_dialog.available();
    case ZT516_CMD_SIMULATOR: {
        if (!IsLoggerReady())
            return false;
        auto &self = const_cast<CDeviceZT516 &>(*this);
        self.Lock();
        // With the device in the OK state, a logger of version 10 makes this true and disables the
        // simulator, while version 11 leaves it enabled.
        const bool old = IsLoggerVersionAtMost(self.FindSelectedLogger(), 10);
        self.Unlock();
        return !(ok && old);
    }
    case ZT516_CMD_VOLTAGE: {
        if (!IsLoggerReady())
            return false;
        auto &self = const_cast<CDeviceZT516 &>(*this);
        self.Lock();
        const uint8_t *l = self.FindSelectedLogger();
        // IsLoggerReady has released the lock by now and the entry may have gone, so it is looked
        // up again and tested for null. The command makes sense only for a logger that has the
        // input.
        const bool input = l != nullptr && l[ZT516_L_HAS_IN] != 0;
        self.Unlock();
        return input;
    }
    case ZT516_CMD_CLOCK_COUNTER:
    case ZT516_CMD_RESERVED:
    case ZT516_CMD_POWER:
    case ZT516_CMD_SET_CLOCK:
    case ZT516_CMD_SETTINGS:
    case ZT516_CMD_LOG_SETTINGS:
    case ZT516_CMD_ERASE:
    case ZT516_CMD_CLEAR_ALARMS:
    // Only the logger's state is tested here. The clock, erase, alarm and power-loss methods call
    // CheckCommunication themselves before they send anything.
    case ZT516_CMD_POWER_LOSS_MEMORY: return IsLoggerReady();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT516::ExecuteCommand(int command, int variant, int argument)
{
    if (const std::function<int(CDeviceZT516 &)> *opener = zt516_opener(command)) {
        // A command with an opener is tested again with IsCommandEnabled before it runs; the
        // commands in the switch below get no such test here.
        if (!*opener || !IsCommandEnabled(command, argument))
            return 0;
        // The dialogs that take the selected logger's data need its entry.
        return (*opener)(*this);
    }
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant);
    case DEVICE_CMD_ADD_COMMENT: return AddLoggerComment();
    case ZT516_CMD_DATA: {
        // Site, menu and document registry can each be absent; any gap leaves tpl null and the
        // command answers 0.
        vqxw::doc_template_registry *docs =
            site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
        vqxw::doc_template *tpl =
            docs != nullptr ? docs->find_template(QStringLiteral("CViewZT516Data")) : nullptr;
        if (tpl == nullptr || !tpl->make_view)
            return 0;
        return OpenView(ZT516_CMD_DATA, tpl, 0);
    }
    case ZT516_CMD_SET_CLOCK: return SetLoggerClock(true) ? 1 : 0;
    case ZT516_CMD_ERASE: return EraseLoggerMemory() ? 1 : 0;
    case ZT516_CMD_CLEAR_ALARMS: return ClearLoggerAlarms() ? 1 : 0;
    case ZT516_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case ZT516_CMD_POWER_LOSS_MEMORY: return ReadPowerLossMemory() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// --- requests -------------------------------------------------------------------------------

bool CDeviceZT516::SendAddress(int function, unsigned title, uint16_t address)
{
    return RadioSendAddress(*this, function, title, address);
}

bool CDeviceZT516::SelectLogger(uint16_t address, bool force, bool notify)
{
    // A lone logger wins over the address asked for. If the list holds only logger 12,
    // SelectLogger(0, false, false) selects 12. With two loggers the same call leaves the
    // selection alone, while force stores 0, and the next GetSelectedAddress then falls back to
    // the first logger.
    uint16_t chosen = address;
    Lock();
    if (const vqxc_zt516_data_t *data = Record(); data != nullptr && list_count(&data->loggers) == 1)
        chosen = Zt516U16(
            static_cast<const vqxc_zt516_logger_t *>(list_first_data(&data->loggers))->bytes,
            ZT516_L_ADDRESS);
    Unlock();
    // The request runs after Unlock and carries the address as given, not the chosen one. It comes
    // before selected_ is written, so a failure leaves the selection as it was.
    if (notify && !SendAddress(ZT516_FN_CURRENT, vqxw::IDS_ZT516_REQ_SET_ADDRESS, address))
        return false;
    if (force || chosen != 0)
        selected_ = chosen;
    return true;
}

bool CDeviceZT516::ReadInterfaceSettings(vqxc_radio_interface_settings_t *settings,
                                         QWidget *parent)
{
    return RadioReadInterfaceSettings(*this, ZT516_FN_INTERFACE, vqxc_zt516_interface_settings_serialize,
                                      settings, parent);
}

bool CDeviceZT516::RefreshLoggerList()
{
    return RadioPollNow(*this, ZT516_FN_POLL_NOW);
}

bool CDeviceZT516::RefreshSelectedLogger()
{
    if (!CheckCommunication())
        return false;
    return SendAddress(ZT516_FN_READ_NOW, vqxw::IDS_ZT516_REQ_REFRESH_SELECTED, GetSelectedAddress());
}

bool CDeviceZT516::ConfirmAndSend(unsigned question, int function, unsigned title)
{
    if (!CheckCommunication())
        return false;
    // Taken once, before the question: the logger named in the question is the one the function is
    // sent to, even if the selection changes while the question is open.
    const uint16_t address = GetSelectedAddress();
    return RadioAskAndSendAddress(*this, question, function, title, address);
}

bool CDeviceZT516::EraseLoggerMemory()
{
    return ConfirmAndSend(vqxw::IDS_ZT516_ASK_ERASE, ZT516_FN_ERASE, vqxw::IDS_ZT516_REQ_ERASE);
}

bool CDeviceZT516::ClearLoggerAlarms()
{
    return ConfirmAndSend(vqxw::IDS_ZT516_ASK_CLEAR_ALARMS, ZT516_FN_CLEAR_ALARMS,
                          vqxw::IDS_ZT516_REQ_CLEAR_ALARMS);
}

bool CDeviceZT516::SetLoggerClock(bool ask)
{
    if (!CheckCommunication())
        return false;
    Lock();
    const uint8_t *l = FindSelectedLogger();
    const bool found = l != nullptr;
    // The clock is copied out under the lock because the entry may be replaced once the lock is
    // released, and the question and the request run without it.
    const int32_t clock = found ? Zt516I32(l, ZT516_L_CLOCK) : 0;
    Unlock();
    if (!found)
        return false;
    const uint16_t address = GetSelectedAddress();
    // The empty-memory test is passed as a function, so it reads the record when the helper calls
    // it and takes the lock itself.
    return RadioSetClock(*this, ZT516_FN_SET_TIME, address, clock,
                         [this] { return IsLoggerMemoryEmpty(); }, ask, vqxw::IDS_ZT516_CLOCK_BACK,
                         vqxw::IDS_ZT516_ASK_SET_CLOCK);
}

bool CDeviceZT516::ReadLoggerMemory(int *size, QByteArray *image)
{
    device_log_memory_t memory;
    memory.mode = [this](const uint8_t *, uint32_t) {
        const vqxc_zt516_data_t *data = Record();
        return data != nullptr && data->reading != 0 ? DEVICE_LOG_READ_BY_SERVER
                                                     : DEVICE_LOG_READ_DIRECT;
    };
    memory.function = ZT516_FN_MEMORY;
    // The address is fixed when the request is built, so the read stays with one logger even if
    // the selection changes meanwhile. GetSelectedAddress may also set selected_ here, which
    // OpenData uses afterwards.
    memory.request = RadioCodedRecord(vqxc_zt516_memory_request_serialize,
                                 vqxc_zt516_memory_request_t{GetSelectedAddress(), 0, 0xFFFFFFFFu, 0});
    memory.empty_ends = true;
    return ReadLogMemoryImage(memory, size, image);
}

bool CDeviceZT516::ReadPowerLossMemory()
{
    if (!CheckCommunication())
        return false;
    QByteArray reply, image;
    // The order of the two conditions matters: TakeLogImage gets the reply only after RequestBytes
    // has answered 1.
    if (RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_LOG, ZT516_FN_WHOLE_MEMORY,
                     RadioCodedRecord(vqxc_radio_address_serialize,
                                 vqxc_radio_address_t{GetSelectedAddress()}),
                     &reply) != 1 ||
        !TakeLogImage(ZT516_FN_WHOLE_MEMORY, reply, &image))
        return false;
    // The read itself worked but there is nothing to show, so the user is told and the command
    // still counts as not done.
    if (image.isEmpty()) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return false;
    }
    return OpenLogData(static_cast<int>(image.size()), image.constData(), 0, nullptr, -1);
}

int CDeviceZT516::OpenData(int kind, int variant)
{
    // Variant -1 counts as handled: it answers 1 and nothing is read from the logger.
    if (variant == -1)
        return 1;
    int size = -1;
    QByteArray image;
    if (!ReadLoggerMemory(&size, &image))
        return 0;
    std::vector<std::string> names;
    std::vector<const char *> series;
    // selected_ is read directly because ReadLoggerMemory has already made the first logger the
    // selection if there was none.
    if (selected_ > 0 && site_ != nullptr) {
        const std::string prefix =
            site_->GetName().toStdString() + "/" + std::string(GetDeviceName()) + "/";
        // For site "S", device "D" and logger 12 this gives "S/D/T12", "S/D/In12", "S/D/RH12" and
        // "S/D/komentarz12".
        for (const char *kindName : {"T", "In", "RH", "komentarz"})
            names.push_back(prefix + kindName + std::to_string(selected_));
        // The pointers are collected only once names is complete, since a push_back can move the
        // strings and leave earlier pointers dangling. names must also outlive the OpenLogData
        // call.
        for (const std::string &n : names)
            series.push_back(n.c_str());
        // No count is passed along with the series, so the null pointer marks their end.
        series.push_back(nullptr);
    }
    const char *const *list = series.empty() ? nullptr : series.data();
    // Without a selection the whole device's data (the framework's own prefix).
    return OpenLogData(size, size > 0 ? image.constData() : nullptr, kind, list, 7) ? 1 : 0;
}

int CDeviceZT516::AddLoggerComment()
{
    if (site_ == nullptr)
        return 0;
    QString target;
    // Unlike GetSelectedAddress this does not fall back to the first logger: with nothing selected
    // the target stays empty. For device "D" and logger 12 it is "D/komentarz12", without the
    // site's name that OpenData puts in front.
    if (selected_ > 0)
        target = QString::fromUtf8(GetDeviceName()) + QStringLiteral("/komentarz") +
                 QString::number(selected_);
    return site_->Reports().AddComment(static_cast<uint32_t>(GetId()), &target, 0) ? 1 : 0;
}

// --- texts ----------------------------------------------------------------------------------

int CDeviceZT516::FormatLoggerRemarks(const uint8_t *l, QString *text) const
{
    text->clear();
    // Counts remarks, not lines, because a time gets a line of its own. A log error plus a low
    // temperature with its time gives three lines and a count of 2.
    int count = 0;
    const auto line = [&](const QString &s) {
        if (!text->isEmpty())
            text->append(QStringLiteral("\r\n"));
        text->append(s);
    };
    const auto flag = [&](int offset, unsigned id, int time_offset = -1) {
        if (l[offset] == 0)
            return;
        line(vqxw::load_string(id));
        ++count;
        // The default offset -1 marks a flag that has no time field; a stored time of 0 is left
        // out as not set.
        if (time_offset >= 0 && Zt516I32(l, time_offset) != 0) {
            std::string when;
            FormatDateTimeNoSeconds(when, static_cast<uint32_t>(Zt516I32(l, time_offset)));
            line(QString::fromStdString(when));
        }
    };
    flag(ZT516_L_LOG_ERROR, vqxw::IDS_ZT516_REMARK_LOG_ERROR);
    flag(ZT516_L_T_ALARM, vqxw::IDS_ZT516_REMARK_T_ALARM);
    flag(ZT516_L_RH_ALARM, vqxw::IDS_ZT516_REMARK_RH_ALARM);
    flag(ZT516_L_CLOCK_ERROR, vqxw::IDS_ZT516_REMARK_CLOCK);
    flag(ZT516_L_T_LOW, vqxw::IDS_ZT516_REMARK_T_LOW, ZT516_L_T_LOW_TIME);
    flag(ZT516_L_T_HIGH, vqxw::IDS_ZT516_REMARK_T_HIGH, ZT516_L_T_HIGH_TIME);
    flag(ZT516_L_RH_LOW, vqxw::IDS_ZT516_REMARK_RH_LOW, ZT516_L_RH_LOW_TIME);
    flag(ZT516_L_RH_HIGH, vqxw::IDS_ZT516_REMARK_RH_HIGH, ZT516_L_RH_HIGH_TIME);
    flag(ZT516_L_T_ERROR, vqxw::IDS_ZT516_REMARK_T_ERROR);
    flag(ZT516_L_IN_ERROR, vqxw::IDS_ZT516_REMARK_IN_ERROR);
    flag(ZT516_L_RH_ERROR, vqxw::IDS_ZT516_REMARK_RH_ERROR);
    flag(ZT516_L_FLASH0_ERROR, vqxw::IDS_ZT516_REMARK_FLASH0);
    flag(ZT516_L_FLASH1_ERROR, vqxw::IDS_ZT516_REMARK_FLASH1);
    flag(ZT516_L_EEPROM_ERROR, vqxw::IDS_ZT516_REMARK_EEPROM);
    flag(ZT516_L_BATTERY_WEAK, vqxw::IDS_ZT516_REMARK_BATTERY_WEAK);
    flag(ZT516_L_BATTERY_OVERLOAD, vqxw::IDS_ZT516_REMARK_BATTERY_OVERLOAD);
    flag(ZT516_L_BATTERY_BAD, vqxw::IDS_ZT516_REMARK_BATTERY_BAD);
    flag(ZT516_L_RESET, vqxw::IDS_ZT516_REMARK_RESET);
    // This remark depends on two bytes, a relay that lacks external power, so it cannot go through
    // flag, which tests only one.
    if (l[ZT516_L_RELAY] != 0 && l[ZT516_L_EXT_POWER] == 0) {
        line(vqxw::load_string(vqxw::IDS_ZT516_REMARK_RELAY_POWER));
        ++count;
    }
    return count;
}

QString CDeviceZT516::FormatRoute(const uint8_t *logger) const
{
    return RadioFormatRoute(logger, ZT516_L_ADDRESS, ZT516_L_PARENT, 17,
                            [this](uint16_t parent) { return FindLogger(parent); });
}

// --- the input's scale -------------------------------------------------------------------

namespace {

bool zt516_scaled(const vqxc_zt516_settings_t &s, int32_t *lo, int32_t *hi)
{
    // Both bytes must be non-zero for the scale to count. On false, lo and hi are left untouched,
    // so callers must not use them. On true, lo is the value at raw 0 and hi the value at raw
    // 1000.
    if (s.bytes[30] == 0 || s.bytes[21] == 0)
        return false;
    *lo = qFromLittleEndian<int32_t>(s.bytes + 12);
    *hi = qFromLittleEndian<int32_t>(s.bytes + 16);
    return true;
}

// Half away from zero, within the 64-bit range.
int64_t zt516_round(double x)
{
    // Just under the largest int64_t, about 9.22e18, so that the cast below is always defined.
    constexpr double kLimit = 9.0e18;
    x = std::clamp(x, -kLimit, kLimit);
    // The cast cuts towards zero, so the half is added on the side of the sign: 2.5 becomes 3,
    // -2.5 becomes -3 and -2.4 becomes -2.
    return static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5);
}

} // namespace

int32_t CDeviceZT516::ScaleInput(const vqxc_zt516_settings_t &settings, int raw)
{
    int32_t lo = 0, hi = 0;
    if (!zt516_scaled(settings, &lo, &hi))
        return raw;
    // The ends are subtracted as doubles because their difference can exceed 32 bits. With lo 400
    // and hi 2000, raw 250 gives 1600 * 0.25 + 400 = 800. A raw value above 1000 is not cut but
    // continues the line: 1200 gives 2320.
    const double x = (double(hi) - double(lo)) * (raw / 1000.0) + lo;
    return static_cast<int32_t>(std::clamp<int64_t>(zt516_round(x), INT32_MIN, INT32_MAX));
}

int64_t CDeviceZT516::UnscaleInputWide(const vqxc_zt516_settings_t &settings, int32_t value)
{
    int32_t lo = 0, hi = 0;
    // Equal ends would divide by zero below, so the value passes through as if there were no
    // scaling.
    if (!zt516_scaled(settings, &lo, &hi) || hi == lo)
        return value;
    // The reverse of ScaleInput: with lo 400 and hi 2000, 800 gives 400 / 1600 * 1000 = 250. A
    // narrow scale can push the result far past 32 bits: ends 0 and 1 turn 2147483647 into
    // 2147483647000, hence the 64-bit return.
    return zt516_round((double(value) - lo) / (double(hi) - double(lo)) * 1000.0);
}

int16_t CDeviceZT516::UnscaleInput(const vqxc_zt516_settings_t &settings, int32_t value)
{
    // Wraps instead of saturating: a wide result of 40000 comes back as -25536, which looks like a
    // valid reading. A range check therefore has to be made on UnscaleInputWide first.
    return static_cast<int16_t>(static_cast<uint16_t>(UnscaleInputWide(settings, value) & 0xFFFF));
}

// --- registration ---------------------------------------------------------------------------

void LoggersRegisterZT516() { DeviceFactoryRegister(10, DeviceMake<CDeviceZT516>); }
// Uses the same type number, 10, as LoggersRegisterZT516; the two must change together.
void LoggersUnregisterZT516() { DeviceFactoryRegister(10, nullptr); }
