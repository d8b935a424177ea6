// The long-range radio logger system's device class (zt516lr_device.h).
#include "loggers/zt516lr_device.h"

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_network_common.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "srvcfg/site_config_tree.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Implements the long-range logger system on the client: looking loggers up in the device's
// record, describing their state, building the alarm table and running the commands.
// ExecuteCommand leads to a dialog opener, a view or one of the request methods. Those for a
// single logger start from the selected address, which GetSelectedAddress settles on first use.
// Logger pointers lead into the record's list, so code that finds one holds Lock, copies out what
// it needs and releases the lock before it asks the user or sends. The methods that are handed a
// logger pointer take no lock themselves and rely on the caller.
int16_t Zt516LRI16(const uint8_t *logger, int offset) { return RadioLoggerI16(logger, offset); }
uint16_t Zt516LRU16(const uint8_t *logger, int offset) { return RadioLoggerU16(logger, offset); }
int32_t Zt516LRI32(const uint8_t *logger, int offset) { return RadioLoggerI32(logger, offset); }
QString Zt516LRName(const uint8_t *logger)
{
    return RadioLoggerName(logger, ZT529_L_NAME, ZT529_L_NAME_SIZE);
}

namespace {

// The most relays a route is followed through (a loop of relays stops there).
constexpr int kZt516LRRouteSteps = 17;

// A function-local static is built on first use, so Zt516LRSetDialogs may be called at any point
// of start-up. The one set serves all devices of this class.
zt516lr_dialogs_t &zt516lr_dialogs()
{
    static zt516lr_dialogs_t dialogs;
    return dialogs;
}

// The rows stand in menu order. The empty row at the end closes the table, because GetCommandTable
// returns a bare pointer without a count.
const site_command_row_t kZT516LRRows[] = {
    DeviceCommandRow(ZT516LR_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT516LR_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516LR_CMD_INTERFACE, vqxw::IDS_ZT516_CMD_INTERFACE_INFO, 267, 0, 0),
    DeviceCommandRow(ZT516LR_CMD_INTERFACE_CHANNEL, vqxw::IDS_ZT516_CMD_INTERFACE_CHANNEL, 267, 0, 0),
    DeviceSeparatorRow(0, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516LR_CMD_LOG_SETTINGS, vqxw::IDS_ZT516_CMD_LOG_SETTINGS, 267, 1, 0),
    DeviceCommandRow(ZT516LR_CMD_NAME, vqxw::IDS_ZT516LR_CMD_NAME, 314, 0, 0),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516LR_CMD_NOISE, vqxw::IDS_ZT516_CMD_NOISE, 267, 0, 0),
    DeviceCommandRow(ZT516LR_CMD_FINDER, vqxw::IDS_ZT516_CMD_FINDER, 267, 0, 0),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT516LR_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0),
    DeviceCommandRow(ZT516LR_CMD_CLEAR_ERRORS, vqxw::IDS_ZT516LR_CMD_CLEAR_ERRORS, 267, 0, 0),
    DeviceCommandRow(ZT516LR_CMD_POWER_LOSS_MEMORY, vqxw::IDS_ZT516_CMD_POWER_LOSS, 263, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT516LR_CMD_SET_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT516LR_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0),
    DeviceCommandRow(ZT516LR_CMD_SIMULATOR, vqxw::IDS_ZT516_CMD_SIMULATOR, 267, 0, 0),
    site_command_row_t{},
};

// The opener of a dialog command (null: the command has none).
const std::function<int(CDeviceZT516LR &)> *zt516lr_opener(int command)
{
    // The result tells three cases apart: null for a command that is not a dialog, a pointer to an
    // empty function for a dialog that has not been set, and a callable opener. Callers must test
    // both the pointer and the function.
    const zt516lr_dialogs_t &d = zt516lr_dialogs();
    switch (command) {
    case ZT516LR_CMD_FINDER: return &d.finder;
    case ZT516LR_CMD_CLOCK_COUNTER: return &d.clock_counter;
    case ZT516LR_CMD_SIMULATOR: return &d.simulator;
    case ZT516LR_CMD_NOISE: return &d.noise;
    case ZT516LR_CMD_NAME: return &d.settings;
    case ZT516LR_CMD_LOG_SETTINGS: return &d.log_settings;
    case ZT516LR_CMD_INTERFACE: return &d.interface_info;
    case ZT516LR_CMD_INTERFACE_CHANNEL: return &d.interface_channel;
    case ZT516LR_CMD_BROADCAST: return &d.broadcast;
    default: return nullptr;
    }
}

// The list's entries in order.
template <class F> void zt516lr_each(const vqxc_zt529_data_t *data, F f)
{
    // The callback returns true to go on and false to stop, as FindListed does at its match.
    RadioEachLogger<vqxc_zt529_logger_t>(data, f);
}

// A text into an alarm entry's 64 bytes, its zero included, cut on a character boundary.
void zt516lr_entry_text(device_alarm_entry_t &e, const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // At most 63 bytes of text, which leaves room for the zero.
    qsizetype n = std::min<qsizetype>(utf8.size(), sizeof e.text - 1);
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut in front of one would split
    // it. If a two-byte letter lies in bytes 62-63, n starts at 63, steps back to 62 and the
    // letter is dropped whole.
    while (n > 0 && n < utf8.size() && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(e.text, utf8.constData(), static_cast<size_t>(n));
    e.text[n] = '\0';
}

} // namespace

void Zt516LRSetDialogs(zt516lr_dialogs_t dialogs) { zt516lr_dialogs() = std::move(dialogs); }
const zt516lr_dialogs_t &Zt516LRDialogs() { return zt516lr_dialogs(); }

CDeviceZT516LR::CDeviceZT516LR(vqxc::device *device, CSite *site) : CDeviceGeneric(device, site)
{
    bool empty = false;
    Lock();
    if (vqxc_zt529_data_t *data = Record())
        empty = data->data_revision == 0 && list_count(&data->loggers) == 0;
    Unlock();
    // Called after Unlock because it reads the site configuration first and takes the lock itself.
    if (empty)
        LoadLoggersFromConfig();
}

CDeviceZT516LR::~CDeviceZT516LR() = default;

vqxc_zt529_data_t *CDeviceZT516LR::Record() const
{
    return RadioRecord<vqxc_zt529_data_t>(device_);
}

void CDeviceZT516LR::LoadLoggersFromConfig()
{
    if (site_ == nullptr || device_ == nullptr)
        return;
    const std::string name = device_->name();
    // The filter keeps addresses 1 to 65535: the record's field has 16 bits, and 0 means "the
    // selected logger" in FindLogger.
    const std::vector<std::pair<int, int>> loggers = // address, parent
        RadioConfiguredLoggers(*site_, name.c_str(),
                               [](int address) { return address > 0 && address <= 0xFFFF; });
    if (loggers.empty())
        return;
    Lock();
    // The revision is tested again because the lock was free since the constructor's test. If data
    // has come in meanwhile, the configured loggers are not added to it.
    if (vqxc_zt529_data_t *data = Record(); data != nullptr && data->data_revision == 0)
        RadioAppendConfiguredLoggers(&data->loggers, VQXC_ZT529_LOGGER_SIZE, loggers, ZT529_L_STATE,
                                     ZT529_L_ADDRESS, ZT529_L_PARENT);
    Unlock();
}

int CDeviceZT516LR::CountConfiguredLoggers() const
{
    if (site_ == nullptr || device_ == nullptr)
        return 0;
    const std::string name = device_->name();
    return RadioCountConfigured(*site_, name.c_str(), &CSiteConfig::CountZT529Sensors);
}

// --- alarms ---------------------------------------------------------------------------------

const device_alarm_entry_t *CDeviceZT516LR::GetAlarmTable() const
{
    auto &self = const_cast<CDeviceZT516LR &>(*this);
    self.Lock();
    const vqxc_zt529_data_t *data = Record();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    // The table is rebuilt when the record's revision has moved. has_alarms_ is needed beside it
    // so that the first call builds a table even if the revision happens to equal the initial one.
    // The pointer returned leads into alarms_ and holds until the next rebuild.
    if (has_alarms_ && revision == alarm_revision_) {
        self.Unlock();
        return alarms_.data();
    }
    const QString missing = vqxw::load_string(vqxw::IDS_ZT516LR_NO_LOGGER);
    std::vector<device_alarm_entry_t> table;
    // Each listed logger gets one entry with id 1, its address as the parameter and a ready text
    // made of its name and the message.
    zt516lr_each(data, [&](const uint8_t *l) {
        device_alarm_entry_t e;
        e.id = 1;
        e.caption = 0;
        e.param = Zt516LRU16(l, ZT529_L_ADDRESS);
        e.argument = 0;
        zt516lr_entry_text(e, GetLoggerName(l) + QStringLiteral(": ") + missing);
        table.push_back(e);
        return true;
    });
    // A remembered pair whose logger is back leaves the arrays; one still absent keeps its own
    // entry.
    std::erase_if(remembered_, [&](const std::pair<int16_t, uint32_t> &pair) {
        // The range test must precede the cast: without it a parameter of 65537 would be cut to 1
        // and match the logger with address 1. A pair beyond 16 bits therefore stays remembered.
        return pair.second <= 0xFFFF && FindListed(static_cast<uint16_t>(pair.second)) != nullptr;
    });
    for (const auto &[id, param] : remembered_) {
        device_alarm_entry_t e;
        e.id = static_cast<uint16_t>(id);
        // An absent logger has no entry to take a name from, so this row carries a string id with
        // the parameter as its argument instead of a ready text.
        e.caption = static_cast<int32_t>(vqxw::IDS_ZT516LR_ABSENT_LOGGER);
        e.param = static_cast<int32_t>(param);
        e.argument = static_cast<int32_t>(param);
        table.push_back(e);
    }
    // Readers get a bare pointer, so the table needs this end mark even when it has no other
    // entry.
    device_alarm_entry_t end;
    end.id = DEVICE_ALARM_END;
    table.push_back(end);
    alarms_ = std::move(table);
    alarm_revision_ = revision;
    has_alarms_ = true;
    self.Unlock();
    return alarms_.data();
}

const device_alarm_entry_t *CDeviceZT516LR::GetAlarmDescriptor(int index, int param,
                                                               void *key) const
{
    // Fetched before the parameter is looked at, so the table is current for the search below.
    const device_alarm_entry_t *table = GetAlarmTable();
    if (param > 0) {
        // In this call param is the alarm's id and the int behind key is the entry's parameter,
        // the logger's address; a null key counts as 0. If no row matches, the pair is remembered
        // and the base class answers.
        const int wanted = key != nullptr ? *static_cast<const int *>(key) : 0;
        if (const device_alarm_entry_t *e = RadioFindAlarm(table, param, wanted))
            return e;
        // Remembered once: the arrays grow by the loggers asked about, not by the asks.
        const std::pair<int16_t, uint32_t> pair{static_cast<int16_t>(param),
                                                static_cast<uint32_t>(wanted)};
        // The id is stored in 16 signed bits, so one above 0x7FFF is not remembered: it would turn
        // negative. A new pair gets its row at the next rebuild of the table.
        if (param <= 0x7FFF && std::find(remembered_.begin(), remembered_.end(), pair) == remembered_.end())
            remembered_.push_back(pair);
    }
    return CDeviceGeneric::GetAlarmDescriptor(index, param, key);
}

// --- loggers --------------------------------------------------------------------------------

const uint8_t *CDeviceZT516LR::FindListed(uint16_t address) const
{
    // A linear search in which the first match wins. The pointer leads into the record's list, so
    // the caller holds the lock for as long as it uses it.
    const uint8_t *found = nullptr;
    zt516lr_each(Record(), [&](const uint8_t *l) {
        if (Zt516LRU16(l, ZT529_L_ADDRESS) != address)
            return true;
        found = l;
        return false;
    });
    return found;
}

const uint8_t *CDeviceZT516LR::FindLogger(uint16_t address)
{
    // Zero stands for the selected logger. GetSelectedAddress may take Lock while the caller
    // already holds it, as in IsLoggerMemoryEmpty, so the lock has to allow nesting on one thread.
    if (address == 0)
        address = GetSelectedAddress();
    return address != 0 ? FindListed(address) : nullptr;
}

uint16_t CDeviceZT516LR::GetSelectedAddress()
{
    // A selection once made is returned without a look at the list, and the logger may have left
    // it since. Callers that need the entry look it up and handle null.
    if (selected_ != 0)
        return static_cast<uint16_t>(selected_);
    Lock();
    const vqxc_zt529_data_t *data = Record();
    // With nothing selected, the first listed logger becomes the selection and stays so. An empty
    // list leaves 0, and the next call tries again.
    if (data != nullptr && list_count(&data->loggers) > 0)
        selected_ = Zt516LRU16(
            static_cast<const vqxc_zt529_logger_t *>(list_first_data(&data->loggers))->bytes,
            ZT529_L_ADDRESS);
    Unlock();
    return static_cast<uint16_t>(selected_);
}

bool CDeviceZT516LR::SelectLogger(uint16_t address)
{
    uint16_t chosen = address;
    Lock();
    // A list of exactly one logger overrides the address asked for: if just logger 12 is listed,
    // SelectLogger(40) selects 12.
    if (const vqxc_zt529_data_t *data = Record(); data != nullptr && list_count(&data->loggers) == 1)
        chosen = Zt516LRU16(
            static_cast<const vqxc_zt529_logger_t *>(list_first_data(&data->loggers))->bytes,
            ZT529_L_ADDRESS);
    Unlock();
    // A zero address leaves the former selection in place, and the result is still true.
    if (chosen != 0)
        selected_ = chosen;
    return true;
}

QString CDeviceZT516LR::GetLoggerName(const uint8_t *logger) const
{
    if (logger == nullptr)
        return QStringLiteral("???");
    const QString name = Zt516LRName(logger);
    if (!name.isEmpty())
        return name;
    return vqxw::format_string(vqxw::IDS_ZT516LR_DEFAULT_NAME, int(Zt516LRU16(logger, ZT529_L_ADDRESS)));
}

std::string CDeviceZT516LR::SeriesName(const uint8_t *logger)
{
    const char *name = reinterpret_cast<const char *>(logger + ZT529_L_NAME);
    // strnlen because a name that fills the field has no zero after it. An unnamed logger gives
    // its bare address digits, not the loaded default text of GetLoggerName, so the series name
    // does not depend on the interface language.
    const size_t n = strnlen(name, ZT529_L_NAME_SIZE);
    return n != 0 ? std::string(name, n) : std::to_string(Zt516LRU16(logger, ZT529_L_ADDRESS));
}

QString CDeviceZT516LR::FormatRoute(const uint8_t *logger) const
{
    return RadioFormatRoute(logger, ZT529_L_ADDRESS, ZT529_L_PARENT, kZt516LRRouteSteps,
                            [this](uint16_t parent) { return FindListed(parent); });
}

bool CDeviceZT516LR::IsRouteBroken(const uint8_t *logger) const
{
    if (logger == nullptr)
        return false;
    const uint8_t *current = logger;
    // Follows the parents upward and reports the first relay whose state is not 1; the logger's
    // own state is not looked at. For 12 with parent 5 in state 1, whose parent 3 is in state 0,
    // the second step returns true. A parent of 0 or one not in the list ends the route as not
    // broken.
    for (int steps = 0; steps < kZt516LRRouteSteps; ++steps) {
        const uint16_t parent = Zt516LRU16(current, ZT529_L_PARENT);
        const uint8_t *next = parent != 0 ? FindListed(parent) : nullptr;
        if (next == nullptr)
            return false;
        if (Zt516LRI16(next, ZT529_L_STATE) != 1)
            return true;
        current = next;
    }
    // Reached when the step limit runs out with no bad relay met, as in a loop of working relays.
    return false;
}

int CDeviceZT516LR::GetLoggerImage(const uint8_t *logger) const
{
    if (logger == nullptr)
        return 1;
    const vqxc_zt529_data_t *data = Record();
    // Tested before the state, so the logger being read shows image 4 whatever its state, even
    // while the device's own state is not OK.
    if (data != nullptr && Zt516LRU16(logger, ZT529_L_ADDRESS) == data->reading_address)
        return 4;
    const int state = Zt516LRI16(logger, ZT529_L_STATE);
    // A device that is not OK makes the stored states stale, so its loggers get the same image as
    // state 0 or a null logger.
    if (state == 0 || GetState().code != DEVICE_STATE_OK)
        return 1;
    switch (state) {
    case 1: return 0;
    case 3: return 2;
    case 4: return 5;
    default: return 3;
    }
}

bool CDeviceZT516LR::IsFirmwareUnsupported(const uint8_t *logger) const
{
    // State 3 is the one that GetLoggerImage shows as 2 and that adds the firmware remark in
    // FormatLoggerRemarks. It counts here only while the device itself is OK.
    return GetState().code == DEVICE_STATE_OK && logger != nullptr &&
           Zt516LRI16(logger, ZT529_L_STATE) == 3;
}

bool CDeviceZT516LR::IsLoggerMemoryEmpty()
{
    Lock();
    const uint8_t *l = FindLogger(0);
    // The empty flag counts only in an entry marked valid. An unknown logger or one without valid
    // data is reported as not empty, which is the cautious answer for SetLoggerClock.
    const bool empty = l != nullptr && l[ZT529_L_VALID] != 0 && l[ZT516LR_L_EMPTY] != 0;
    Unlock();
    return empty;
}

bool CDeviceZT516LR::IsLoggerReady() const
{
    // The cast is needed because asking for the selected address can store a selection, so it is
    // not a const operation.
    auto &self = const_cast<CDeviceZT516LR &>(*this);
    if (self.GetSelectedAddress() == 0)
        return false;
    self.Lock();
    const uint8_t *l = self.FindLogger(0);
    // Ready means listed and in state 1. IsCommandEnabled uses this for the commands that address
    // a single logger.
    const bool ready = l != nullptr && Zt516LRI16(l, ZT529_L_STATE) == 1;
    self.Unlock();
    return ready;
}

int CDeviceZT516LR::FormatLoggerRemarks(const uint8_t *l, QString *text) const
{
    // Cleared before the null test, so the caller gets an empty text and 0 for a null logger, not
    // what the string held before.
    text->clear();
    int count = 0;
    const auto line = [&](unsigned id) {
        // The break goes in front of each remark but the first, so the text never ends with an
        // empty line.
        if (!text->isEmpty())
            text->append(QStringLiteral("\r\n"));
        text->append(vqxw::load_string(id));
        ++count;
    };
    if (l == nullptr)
        return 0;
    // The order of this table is the order of the lines in the text. A new flag byte needs just a
    // row here; a remark that depends on more than one byte, or on the state, is tested after the
    // loop.
    const struct {
        int offset;
        unsigned id;
    } flags[] = {
        {ZT516LR_L_LOG_ERROR, vqxw::IDS_ZT516LR_REMARK_LOG_ERROR},
        {ZT516LR_L_T_ERROR, vqxw::IDS_ZT516LR_REMARK_T_ERROR},
        {ZT516LR_L_RH_ERROR, vqxw::IDS_ZT516LR_REMARK_RH_ERROR},
        {ZT516LR_L_FLASH0_ERROR, vqxw::IDS_ZT516LR_REMARK_FLASH0},
        {ZT516LR_L_FLASH1_ERROR, vqxw::IDS_ZT516LR_REMARK_FLASH1},
        {ZT516LR_L_EEPROM_ERROR, vqxw::IDS_ZT516LR_REMARK_EEPROM},
        {ZT516LR_L_BATTERY_WEAK, vqxw::IDS_ZT516LR_REMARK_BATTERY_WEAK},
        {ZT516LR_L_BATTERY_TX, vqxw::IDS_ZT516LR_REMARK_BATTERY_OVERLOAD},
        {ZT516LR_L_BATTERY_BAD, vqxw::IDS_ZT516LR_REMARK_BATTERY_BAD},
        {ZT516LR_L_CLOCK_ERROR, vqxw::IDS_ZT516LR_REMARK_RESET},
        {ZT516LR_L_PYROMETER_ERROR, vqxw::IDS_ZT516LR_REMARK_PYROMETER},
    };
    for (const auto &f : flags)
        if (l[f.offset] != 0)
            line(f.id);
    // Derived from two bytes: being a relay is no remark by itself, but a relay without external
    // power is.
    if (l[ZT516LR_L_RELAY] != 0 && l[ZT516LR_L_EXT_POWER] == 0)
        line(vqxw::IDS_ZT516LR_REMARK_RELAY_POWER);
    if (Zt516LRI16(l, ZT529_L_STATE) == 3)
        line(vqxw::IDS_ZT516LR_REMARK_FIRMWARE);
    return count;
}

// --- commands -------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT516LR::GetCommandTable() const { return kZT516LRRows; }

bool CDeviceZT516LR::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    // A dialog command waits for its dialog.
    if (const std::function<int(CDeviceZT516LR &)> *opener = zt516lr_opener(command);
        opener != nullptr && !*opener)
        return false;
    switch (command) {
    case ZT516LR_CMD_DATA:
    // The data and status views open in any state, so the last known values can be looked at while
    // the device does not answer.
    case ZT516LR_CMD_STATUS: return true;
    case ZT516LR_CMD_FINDER:
    case ZT516LR_CMD_NOISE:
    case ZT516LR_CMD_INTERFACE:
    case ZT516LR_CMD_INTERFACE_CHANNEL:
    // These work through the interface or on the whole network, so the device's state is enough
    // and no logger has to be selected.
    case ZT516LR_CMD_BROADCAST: return ok;
    // The communication dialog comes through a slot of its own, not through the opener set, so its
    // presence is tested separately.
    case ZT516LR_CMD_COMM: return ok && device_comm_settings_dialog.available();
    case ZT516LR_CMD_CLOCK_COUNTER:
    case ZT516LR_CMD_RESERVED:
    case ZT516LR_CMD_SIMULATOR:
    case ZT516LR_CMD_SET_CLOCK:
    case ZT516LR_CMD_NAME:
    case ZT516LR_CMD_LOG_SETTINGS:
    case ZT516LR_CMD_ERASE:
    case ZT516LR_CMD_CLEAR_ERRORS:
    // These go to the selected logger, which must be listed and in state 1.
    case ZT516LR_CMD_POWER_LOSS_MEMORY: return IsLoggerReady();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT516LR::ExecuteCommand(int command, int variant, int argument)
{
    if (const std::function<int(CDeviceZT516LR &)> *opener = zt516lr_opener(command)) {
        // The enabled test is repeated because the state may have changed since the menu was
        // shown, or the command may not come from a menu. The opener is tested first, as calling
        // an empty function would throw.
        if (!*opener || !IsCommandEnabled(command, argument))
            return 0;
        return (*opener)(*this);
    }
    // Finds the view by its class name through the site's menu. A missing site, menu, document
    // registry or template, or a template that cannot make a view, gives 0 instead of an error.
    const auto open_view = [&](const char *view_class) {
        vqxw::doc_template_registry *docs =
            site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
        vqxw::doc_template *tpl =
            docs != nullptr ? docs->find_template(QString::fromLatin1(view_class)) : nullptr;
        if (tpl == nullptr || !tpl->make_view)
            return 0;
        return OpenView(command, tpl, 0);
    };
    switch (command) {
    // The first argument picks what is opened: 0 the database, 1 the graph, 2 the report. All
    // three read the selected logger's memory first.
    case DEVICE_CMD_DATABASE: return OpenData(0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant);
    case ZT516LR_CMD_DATA: return open_view("CViewZT516LRData");
    case ZT516LR_CMD_STATUS: return open_view("CViewZT516LRStatus");
    case ZT516LR_CMD_SET_CLOCK: return SetLoggerClock(true) ? 1 : 0;
    case ZT516LR_CMD_ERASE: return EraseLoggerMemory() ? 1 : 0;
    case ZT516LR_CMD_CLEAR_ERRORS: return ClearLoggerErrors() ? 1 : 0;
    case ZT516LR_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case ZT516LR_CMD_POWER_LOSS_MEMORY: return ReadPowerLossMemory() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// --- requests -------------------------------------------------------------------------------

bool CDeviceZT516LR::SendAddress(int function, unsigned title, uint16_t address)
{
    return RadioSendAddress(*this, function, title, address);
}

bool CDeviceZT516LR::ReadInterfaceSettings(vqxc_radio_interface_settings_t *settings,
                                           QWidget *parent)
{
    return RadioReadInterfaceSettings(*this, ZT516LR_FN_INTERFACE, vqxc_zt529_interface_settings_serialize,
                                      settings, parent);
}

bool CDeviceZT516LR::RefreshLoggerList()
{
    return RadioPollNow(*this, ZT516LR_FN_POLL_NOW);
}

bool CDeviceZT516LR::RefreshSelectedLogger()
{
    if (!CheckCommunication())
        return false;
    const uint16_t address = GetSelectedAddress();
    // Still 0 here means that nothing was selected and the list is empty.
    if (address == 0)
        return false;
    return SendAddress(ZT516LR_FN_READ_NOW, vqxw::IDS_ZT516LR_REQ_REFRESH_SELECTED, address);
}

bool CDeviceZT516LR::ConfirmAndSend(unsigned question, int function, unsigned title)
{
    if (!CheckCommunication())
        return false;
    // Fixed before the question, so the order goes to the logger that was selected when the
    // command began, even if the selection moves while the question is open.
    const uint16_t address = GetSelectedAddress();
    Lock();
    // Looked up before asking, so the user is not asked to confirm an action on a logger that is
    // no longer listed. The lock is released before the question appears.
    const bool listed = FindLogger(address) != nullptr;
    Unlock();
    if (!listed)
        return false;
    return RadioAskAndSendAddress(*this, question, function, title, address);
}

bool CDeviceZT516LR::EraseLoggerMemory()
{
    return ConfirmAndSend(vqxw::IDS_ZT516LR_ASK_ERASE, ZT516LR_FN_ERASE,
                          vqxw::IDS_DEVICE_REQ_CLEAR_LOG);
}

bool CDeviceZT516LR::ClearLoggerErrors()
{
    return ConfirmAndSend(vqxw::IDS_ZT516LR_ASK_CLEAR_ERRORS, ZT516LR_FN_CLEAR_ERRORS,
                          vqxw::IDS_ZT516LR_REQ_CLEAR_ERRORS);
}

bool CDeviceZT516LR::SetLoggerClock(bool ask)
{
    if (!CheckCommunication())
        return false;
    Lock();
    const uint8_t *l = FindLogger(0);
    const bool found = l != nullptr;
    // The clock is copied out under the lock because the pointer may not be used after Unlock.
    const int32_t clock = found ? Zt516LRI32(l, ZT529_L_CLOCK) : 0;
    Unlock();
    if (!found)
        return false;
    const uint16_t address = GetSelectedAddress();
    // The memory test is passed as a callable, not as a value, so its answer is as fresh as the
    // moment RadioSetClock asks for it.
    return RadioSetClock(*this, ZT516LR_FN_SET_TIME, address, clock,
                         [this] { return IsLoggerMemoryEmpty(); }, ask, vqxw::IDS_ZT516LR_CLOCK_BACK,
                         vqxw::IDS_ZT516LR_ASK_SET_CLOCK);
}

bool CDeviceZT516LR::ReadLoggerMemory(int *size, QByteArray *image)
{
    const uint16_t address = GetSelectedAddress();
    Lock();
    const bool listed = address != 0 && FindLogger(address) != nullptr;
    Unlock();
    if (!listed)
        return false;
    device_log_memory_t memory;
    // Chooses how the memory is read: when the record shows a reading under way, the data is taken
    // through the server, otherwise this client reads the logger directly.
    memory.mode = [this](const uint8_t *, uint32_t) {
        const vqxc_zt529_data_t *data = Record();
        return data != nullptr && data->reading != 0 ? DEVICE_LOG_READ_BY_SERVER
                                                     : DEVICE_LOG_READ_DIRECT;
    };
    memory.function = ZT516LR_FN_MEMORY;
    memory.request = RadioCodedRecord(vqxc_zt529_memory_request_serialize,
                                   vqxc_zt529_memory_request_t{address, 0, 0xFFFFFFFFu});
    memory.empty_ends = true;
    return ReadLogMemoryImage(memory, size, image);
}

bool CDeviceZT516LR::ReadPowerLossMemory()
{
    if (!CheckCommunication())
        return false;
    const uint16_t address = GetSelectedAddress();
    Lock();
    const bool listed = address != 0 && FindLogger(address) != nullptr;
    Unlock();
    if (!listed)
        return false;
    QByteArray reply, image;
    // Two steps that must both succeed: the request has to return 1 before its reply is handed to
    // TakeLogImage, which extracts the image.
    if (RequestBytes(false, vqxw::IDS_DEVICE_REQ_READ_LOG, ZT516LR_FN_POWER_LOSS_MEMORY,
                     RadioCodedRecord(vqxc_radio_address_serialize, vqxc_radio_address_t{address}),
                     &reply) != 1 ||
        !TakeLogImage(ZT516LR_FN_POWER_LOSS_MEMORY, reply, &image))
        return false;
    // An empty memory is a valid answer, so it gets a message of its own. The result is false all
    // the same, because nothing was opened.
    if (image.isEmpty()) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return false;
    }
    return OpenLogData(static_cast<int>(image.size()), image.constData(), 0, nullptr, -1);
}

int CDeviceZT516LR::OpenData(int kind, int variant)
{
    // A variant of -1 counts as done, and nothing is read from the logger.
    if (variant == -1)
        return 1;
    int size = -1;
    QByteArray image;
    if (!ReadLoggerMemory(&size, &image))
        return 0;
    // The selected logger's series as the server names them: its own name (made safe for a
    // series name), else its address.
    std::vector<std::string> names;
    // The names are built as strings of their own under the lock, so OpenLogData below does not
    // depend on the logger's entry.
    Lock();
    if (const uint8_t *l = FindLogger(0); l != nullptr && site_ != nullptr) {
        const std::string site = site_->GetName().toStdString();
        const std::string logger = SeriesName(l);
        // One series for each measured value, so a logger gives two names that differ in the
        // suffix.
        for (const char *suffix : {"T", "RH"}) {
            char name[512];
            vqxc_radio_series_name(site.c_str(), GetDeviceName(), logger.c_str(), suffix, name,
                                   sizeof name);
            names.emplace_back(name);
        }
    }
    Unlock();
    std::vector<const char *> series;
    // Collected only after names is complete: c_str() points into the strings, and a vector that
    // grows would move them and leave the earlier pointers dangling. For the same reason names
    // must live until OpenLogData returns.
    for (const std::string &n : names)
        series.push_back(n.c_str());
    // The null closes the list, which is passed on without a count.
    series.push_back(nullptr);
    // Without a logger or a site, null is passed instead of a list holding just the end mark.
    const char *const *list = names.empty() ? nullptr : series.data();
    // A size of 0 or less goes along with a null image, so the bytes are passed on only when there
    // are some.
    return OpenLogData(size, size > 0 ? image.constData() : nullptr, kind, list, 7) ? 1 : 0;
}

// --- registration ---------------------------------------------------------------------------

void LoggersRegisterZT516LR() { DeviceFactoryRegister(99, DeviceMake<CDeviceZT516LR>); }
