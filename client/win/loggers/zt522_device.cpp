/*
 * Runs one logger model for the client: it offers the commands, asks the user, and sends settings,
 * name, clock, start, stop and erase requests. Decisions rest on a private copy of the device
 * record taken by CopyRecord, from which Zt522LoggingState derives running, empty or data. The
 * edit commands share one path: check communication, show a dialog from a slot, look at the state
 * again, then write. Changing settings, alarms or descriptions erases stored measurements first,
 * while name and clock changes are refused until the memory is empty. Logged data is read either
 * directly or through the server, depending on the record's auto_read flag.
 */
#include "loggers/zt522_device.h"

#include <QtEndian>

#include <cstring>
#include <ctime>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// The dialogs are filled in from elsewhere; while a slot is unset, available() is false and the
// matching command is disabled. Each dialog edits the passed record in place, and a false answer
// means that nothing is written.
vqxw::slot<bool(CDeviceZT522 &device, zt522_alarms_rec_t &record)> zt522_alarms_dialog{
    "zt522_alarms_dialog"};
vqxw::slot<bool(CDeviceZT522 &device, zt522_desc_t &record)> zt522_descriptions_dialog{
    "zt522_descriptions_dialog"};
vqxw::slot<bool(CDeviceZT522 &device, zt522_name_form_t &form)> zt522_name_dialog{
    "zt522_name_dialog"};
vqxw::slot<bool(CDeviceZT522 &device, zt522_settings_rec_t &record)> zt522_settings_dialog{
    "zt522_settings_dialog"};
vqxw::slot<bool(CDeviceZT522 &device, zt522_log_settings_t &record)> zt522_log_settings_dialog{
    "zt522_log_settings_dialog"};

namespace {

// GetCommandTable hands this out as a bare pointer without a count, so the zeroed last row has to
// stay as the end mark.
const site_command_row_t kZt522Rows[] = {
    DeviceCommandRow(ZT522_CMD_DATA, vqxw::IDS_DEVICE_CMD_STATUS, 266, 0, 1, 1),
    DeviceCommandRow(ZT522_CMD_SERVICE, vqxw::IDS_ZTP_CMD_SERVICE, 268, 0, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT522_CMD_START, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(ZT522_CMD_STOP, vqxw::IDS_ZT522_CMD_STOP, 220, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT522_CMD_ERASE, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 263, 0, 0),
    DeviceSeparatorRow(),
    DeviceCommandRow(ZT522_CMD_NAME, vqxw::IDS_ZT522_CMD_NAME, 267, 0, 0),
    DeviceCommandRow(ZT522_CMD_CLOCK, vqxw::IDS_ZTP_CMD_CLOCK, 269, 0, 0),
    DeviceCommandRow(ZT522_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 0, 0),
    DeviceCommandRow(ZT522_CMD_DESCRIPTIONS, vqxw::IDS_ZT522_CMD_DESCRIPTIONS, 267, 0, 0),
    DeviceCommandRow(ZT522_CMD_ALARMS, vqxw::IDS_ZT522_CMD_ALARMS, 267, 0, 0),
    DeviceSeparatorRow(),
    DeviceCommandRow(ZT522_CMD_ERASE_NAME, vqxw::IDS_ZT522_CMD_ERASE_NAME, 267, 0, 0),
    site_command_row_t{},
};

// Both ways of reading the log, ReadLoggingMemoryNow and ReadLogImage, send this same request, so
// a change here affects both.
QByteArray zt522_log_request()
{
    const zt522_log_request_t request{1, 0, 0};
    return DeviceFramedRecord(zt522_log_request_serialize, request);
}

uint32_t zt522_system_now() { return static_cast<uint32_t>(std::time(nullptr)); }

} // namespace

// Running wins over everything else. Empty needs both an empty memory and no pending start: with
// logging_running 0, memory_empty 1 and logging_pending 1 the result is ZT522_LOG_DATA, although
// nothing is stored yet.
int Zt522LoggingState(const zt522_data_t &r)
{
    if (r.logging_running != 0)
        return ZT522_LOG_RUNNING;
    return r.memory_empty != 0 && r.logging_pending == 0 ? ZT522_LOG_EMPTY : ZT522_LOG_DATA;
}

// Picks the writable settings out of the full record, so that a dialog starts from the device's
// present values. Each copy takes the size of the destination array, so the record's array must be
// at least as long.
zt522_settings_rec_t Zt522SettingsOf(const zt522_data_t &r)
{
    zt522_settings_rec_t s{};
    s.measure_period = r.measure_period;
    s.overwrite = r.overwrite;
    s.buzzer = r.buzzer;
    s.synchronised_start = r.synchronised_start;
    s.keypad_locked = r.keypad_locked;
    std::memcpy(s.printer_flags, r.printer_flags, sizeof s.printer_flags);
    std::memcpy(s.bold_flags, r.bold_flags, sizeof s.bold_flags);
    std::memcpy(s.temperature_enabled, r.temperature_enabled, sizeof s.temperature_enabled);
    std::memcpy(s.input_enabled, r.input_enabled, sizeof s.input_enabled);
    std::memcpy(s.input_active_open, r.input_active_open, sizeof s.input_active_open);
    return s;
}

zt522_alarms_rec_t Zt522AlarmsOf(const zt522_data_t &r)
{
    zt522_alarms_rec_t a{};
    std::memcpy(a.temperature_alarm_enabled, r.temperature_alarm_enabled,
                sizeof a.temperature_alarm_enabled);
    std::memcpy(a.input_alarm_enabled, r.input_alarm_enabled, sizeof a.input_alarm_enabled);
    std::memcpy(a.low, r.low, sizeof a.low);
    std::memcpy(a.high, r.high, sizeof a.high);
    return a;
}

zt522_log_settings_t Zt522LogSettingsOf(const zt522_data_t &r)
{
    // The values are matched by position, so their order must follow the field order of
    // zt522_log_settings_t.
    return zt522_log_settings_t{r.log_interval, r.overwrite, r.buzzer, r.synchronised_start};
}

// The clock is a replaceable member. SetClock and StartLogging take the time through it, and it
// starts out as the system clock.
CDeviceZT522::CDeviceZT522(vqxc::device *device, CSite *site)
    : CDeviceGeneric(device, site), now(zt522_system_now)
{
}

// A function number not listed here leaves the text as the caller passed it.
void CDeviceZT522::GetFunctionText(int function, QString &text) const
{
    switch (function) {
    case 1: case 2: case 8: case 9: text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA); break;
    case 4: text = vqxw::load_string(vqxw::IDS_ZTP_FN_WRITE_TIME); break;
    case 10: text = vqxw::load_string(vqxw::IDS_ZTP_FN_READ_MEMORY); break;
    case 11: text = vqxw::load_string(vqxw::IDS_ZTP_FN_CLEAR_MEMORY); break;
    case 3: case 5: case 6: case 7: case 12: case 13:
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_WRITE_DATA);
        break;
    default: break;
    }
}

const site_command_row_t *CDeviceZT522::GetCommandTable() const { return kZt522Rows; }

// Copies the record under the device lock, so that callers can show dialogs and send requests
// without holding it. On false, out is left unwritten and must not be read. A record shorter than
// zt522_data_t counts as absent.
bool CDeviceZT522::CopyRecord(zt522_data_t *out) const
{
    vqxc::device *d = LibraryDevice();
    if (d == nullptr)
        return false;
    // Lock and Unlock are not callable on a const object, hence the cast; nothing between them may
    // return early, or the lock would stay held.
    auto &self = const_cast<CDeviceZT522 &>(*this);
    self.Lock();
    const bool ok = d->record() != nullptr && d->record_size() >= sizeof *out;
    if (ok)
        std::memcpy(out, d->record(), sizeof *out);
    self.Unlock();
    return ok;
}

int CDeviceZT522::GetLoggingState() const
{
    zt522_data_t r;
    return CopyRecord(&r) ? Zt522LoggingState(r) : 0;
}

// Wider than the running state: a start that is still pending counts as active too.
bool CDeviceZT522::IsLoggingActive() const
{
    zt522_data_t r;
    return CopyRecord(&r) && (r.logging_running != 0 || r.logging_pending != 0);
}

bool CDeviceZT522::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    // The state is looked up only for a device in the OK state; otherwise it stays 0, and each
    // state-dependent case is also guarded by ok.
    const int state = ok ? GetLoggingState() : 0;
    switch (command) {
    case ZT522_CMD_DATA: return true;
    case ZT522_CMD_SERVICE:
    case ZT522_CMD_CLOCK: return ok;
    case ZT522_CMD_ALARMS: return ok && zt522_alarms_dialog.available();
    case ZT522_CMD_NAME: return ok && zt522_name_dialog.available();
    case ZT522_CMD_SETTINGS: return ok && zt522_settings_dialog.available();
    case ZT522_CMD_DESCRIPTIONS: return ok && zt522_descriptions_dialog.available();
    case ZT522_CMD_START:
        return ok && (state == ZT522_LOG_EMPTY || state == ZT522_LOG_DATA) &&
               zt522_log_settings_dialog.available();
    case ZT522_CMD_ERASE_NAME: return ok && (state == ZT522_LOG_EMPTY || state == ZT522_LOG_DATA);
    case ZT522_CMD_STOP: return ok && state == ZT522_LOG_RUNNING;
    // Erase stays enabled while logging runs; EraseLoggingMemory then refuses with a message
    // telling the user why.
    case ZT522_CMD_ERASE: return ok && state != ZT522_LOG_EMPTY;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT522::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0) ? 1 : 0;
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, argument) ? 1 : 0;
    case DEVICE_CMD_REPORT_24H: return OpenData(2, argument) ? 1 : 0;
    case ZT522_CMD_DATA: return ZtPanelOpenView(*this, command, "CViewZT522Data");
    case ZT522_CMD_SERVICE: return ZtPanelOpenView(*this, command, "CViewZT522Service");
    case ZT522_CMD_ALARMS: return EditAlarms() ? 1 : 0;
    case ZT522_CMD_NAME: return EditName() ? 1 : 0;
    case ZT522_CMD_CLOCK: return SetClock() ? 1 : 0;
    case ZT522_CMD_SETTINGS: return EditSettings() ? 1 : 0;
    case ZT522_CMD_START: return StartLogging() ? 1 : 0;
    case ZT522_CMD_STOP: return StopLogging() ? 1 : 0;
    case ZT522_CMD_ERASE: return EraseLoggingMemory() ? 1 : 0;
    case ZT522_CMD_ERASE_NAME: return EraseName() ? 1 : 0;
    case ZT522_CMD_DESCRIPTIONS: return EditDescriptions() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// Only an explicit Yes gives true. The second parameter carries the icon and, where wanted, the
// default button, which is how the destructive questions make No the default.
bool CDeviceZT522::Ask(unsigned text, unsigned icon_and_default)
{
    return vqxw::message_box(nullptr, vqxw::load_string(text), QString(),
                             vqxw::MB_YESNO | icon_and_default) == vqxw::IDYES;
}

void CDeviceZT522::Refuse(unsigned text, unsigned icon)
{
    vqxw::message_box(nullptr, vqxw::load_string(text), QString(), vqxw::MB_OK | icon);
}

// Asks only when the state is neither empty nor data. A Yes merely lets the dialog open, because
// the callers check the state again after it closes.
bool CDeviceZT522::ConfirmSettingsChange()
{
    const int state = GetLoggingState();
    if (state == ZT522_LOG_EMPTY || state == ZT522_LOG_DATA)
        return true;
    return Ask(vqxw::IDS_ZT522_Q_LOGGING_RUNS, vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2);
}

// Judges by the caller's copy of the record, so that copy should be fresh. An already empty memory
// succeeds without a request; otherwise only a request result of 1 counts as erased.
bool CDeviceZT522::EraseFirst(const zt522_data_t &r)
{
    if (r.memory_empty != 0)
        return true;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZT522_FN_ERASE, QByteArray(), nullptr) == 1;
}

// Common path for alarms, descriptions and settings. With an empty memory and no pending start the
// record is written at once; with stored data the user gets the given question, then the memory is
// erased, then the record is written. The record is taken by value, so the dialog edits a private
// copy.
template <class T>
bool CDeviceZT522::WriteWithDialog(const vqxw::slot<bool(CDeviceZT522 &, T &)> &dialog, T record,
                                   unsigned question, int function, CDeviceCodec codec)
{
    if (!CheckCommunication() || !dialog.available() || !ConfirmSettingsChange())
        return false;
    if (!dialog(*this, record))
        return false;
    // The dialog may stay open for a long time, so the state is taken from a new copy rather than
    // from the one the caller used to fill the dialog.
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    const int state = Zt522LoggingState(r);
    if (state == ZT522_LOG_RUNNING) {
        Refuse(vqxw::IDS_ZT522_NO_WRITE_WHILE_LOGGING);
        return false;
    }
    // A pending start with an empty memory also lands here: the question is asked, but EraseFirst
    // then has nothing to send.
    if (state == ZT522_LOG_DATA &&
        !Ask(question, vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2))
        return false;
    if (!EraseFirst(r))
        return false;
    return WriteSettingsRecord(function, codec, record);
}

bool CDeviceZT522::EditAlarms()
{
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    return WriteWithDialog(zt522_alarms_dialog, Zt522AlarmsOf(r), vqxw::IDS_ZT522_Q_ALARMS,
                           ZT522_FN_ALARMS, zt522_alarms_serialize);
}

bool CDeviceZT522::EditDescriptions()
{
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    return WriteWithDialog(zt522_descriptions_dialog, r.descriptions,
                           vqxw::IDS_ZT522_Q_DESCRIPTIONS, ZT522_FN_DESCRIPTIONS,
                           zt522_desc_serialize);
}

bool CDeviceZT522::EditSettings()
{
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    return WriteWithDialog(zt522_settings_dialog, Zt522SettingsOf(r), vqxw::IDS_ZT522_Q_SETTINGS,
                           ZT522_FN_SETTINGS, zt522_settings_serialize);
}

// Unlike the other editors, this one starts from a block read from the device, not from the
// record. It also never erases: after the dialog the memory must already be empty, or the name is
// refused.
bool CDeviceZT522::EditName()
{
    if (!CheckCommunication() || !zt522_name_dialog.available() || !ConfirmSettingsChange())
        return false;
    zt522_name_t block{};
    if (!ReadSettingsRecord(ZT522_FN_NAME_READ, zt522_name_serialize, &block))
        return false;
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    zt522_name_form_t form;
    form.type = QStringLiteral("ZT522");
    form.serial = r.serial;
    // The buffer is zeroed and filled to one byte less than its size, so the text is terminated
    // even when the block holds no zero byte.
    char name[ZT522_NAME_SIZE - 1] = {};
    std::memcpy(name, block.bytes + 2, sizeof name - 1);
    form.name = QString::fromUtf8(name);
    form.limit = 254;
    if (!zt522_name_dialog(*this, form))
        return false;
    if (GetLoggingState() != ZT522_LOG_EMPTY) {
        Refuse(vqxw::IDS_ZT522_NAME_NEEDS_EMPTY);
        return false;
    }
    // The name from byte 2, at most 257 bytes cut on a character boundary, the block's last
    // byte left zero so that the name stays terminated.
    std::memset(block.bytes + 2, 0, 257);
    const QByteArray utf8 = form.name.toUtf8();
    int n = std::min<int>(static_cast<int>(utf8.size()), 257);
    // A byte of the form 10xxxxxx at the cut means the cut falls inside a character, so it moves
    // back to that character's first byte. With 256 ASCII bytes followed by a two-byte letter, n
    // starts at 257, byte 257 is a continuation byte, and n becomes 256, dropping the whole
    // letter.
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(block.bytes + 2, utf8.constData(), static_cast<size_t>(n));
    // The first two bytes go back exactly as they were read, since only the bytes from 2 on were
    // changed.
    return WriteSettingsRecord(ZT522_FN_NAME_WRITE, zt522_name_serialize, block);
}

bool CDeviceZT522::EraseName()
{
    if (!CheckCommunication())
        return false;
    if (GetLoggingState() != ZT522_LOG_EMPTY) {
        Refuse(vqxw::IDS_ZT522_NAME_NEEDS_EMPTY);
        return false;
    }
    if (!Ask(vqxw::IDS_ZT522_Q_ERASE_NAME, vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2))
        return false;
    // Erasing is a write of an all-zero block with the same function EditName uses; here the first
    // two bytes are zeroed as well.
    const zt522_name_t block{};
    return WriteSettingsRecord(ZT522_FN_NAME_WRITE, zt522_name_serialize, block);
}

bool CDeviceZT522::SetClock()
{
    if (!CheckCommunication())
        return false;
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    uint32_t time = 0;
    if (!ConfirmSetClock(r.auto_clock != 0, &time, nullptr))
        return false;
    if (GetLoggingState() != ZT522_LOG_EMPTY) {
        Refuse(vqxw::IDS_ZT522_CLOCK_NEEDS_EMPTY, 0);
        return false;
    }
    if (!Ask(vqxw::IDS_ZT522_Q_CLOCK, vqxw::MB_ICONQUESTION))
        return false;
    // The time is taken again after the last question, so that the seconds the user spent
    // answering are not lost. The value from ConfirmSetClock is used only when no clock function
    // is set.
    if (now)
        time = now();
    return WriteClockRecord(ZT522_FN_CLOCK, zt522_time_serialize, zt522_time_t{time});
}

// The steps run in a fixed order: stored data is erased after a question, the clock is compared,
// the settings are chosen, and only then is the start sent. Any refused or failed step ends the
// sequence, except a No to the clock question.
bool CDeviceZT522::StartLogging()
{
    if (!CheckCommunication() || !zt522_log_settings_dialog.available())
        return false;
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    const int state = Zt522LoggingState(r);
    if ((state != ZT522_LOG_EMPTY && state != ZT522_LOG_DATA) || r.logging_running != 0) {
        Refuse(vqxw::IDS_ZT522_START_NEEDS_STOP);
        return false;
    }
    if (r.memory_empty == 0) {
        if (!Ask(vqxw::IDS_ZT522_Q_START, vqxw::MB_ICONQUESTION | vqxw::MB_DEFBUTTON2))
            return false;
        if (RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZT522_FN_ERASE, QByteArray(), nullptr) !=
            1)
            return false;
    }
    const uint32_t computer = now ? now() : zt522_system_now();
    // The subtraction is done in 64 bits so that a device clock running ahead gives a negative
    // number instead of a huge unsigned one: computer 1000 and device 1060 give -60, which asks,
    // while a difference of 59 seconds does not.
    const int64_t difference = static_cast<int64_t>(computer) - r.device_time;
    // Answering No keeps the device's clock and goes on with the start; only a clock write that
    // was wanted and failed stops it. The time is fetched once more for the write, because the
    // question may have waited.
    if ((difference >= 60 || difference <= -60) &&
        Ask(vqxw::IDS_ZT522_Q_CLOCK_DIFFERS, vqxw::MB_ICONQUESTION) &&
        !WriteClockRecord(ZT522_FN_CLOCK, zt522_time_serialize,
                          zt522_time_t{now ? now() : zt522_system_now()}))
        return false;
    zt522_log_settings_t settings = Zt522LogSettingsOf(r);
    // Cancelling here sends no start, but an erase or clock write made above stands.
    if (!zt522_log_settings_dialog(*this, settings))
        return false;
    return WriteSettingsRecord(ZT522_FN_START, zt522_log_settings_serialize, settings);
}

bool CDeviceZT522::StopLogging()
{
    if (!CheckCommunication())
        return false;
    if (GetLoggingState() != ZT522_LOG_RUNNING) {
        Refuse(vqxw::IDS_ZT522_NOTHING_TO_STOP);
        return false;
    }
    // The record is copied afresh, so if logging has ended since the check above, no question is
    // shown and nothing is sent.
    if (!IsLoggingActive() ||
        !Ask(vqxw::IDS_ZT522_Q_STOP, vqxw::MB_ICONQUESTION | vqxw::MB_DEFBUTTON2))
        return false;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, ZT522_FN_STOP, QByteArray(),
                        nullptr) == 1;
}

bool CDeviceZT522::EraseLoggingMemory()
{
    if (!CheckCommunication())
        return false;
    if (GetLoggingState() == ZT522_LOG_RUNNING) {
        Refuse(vqxw::IDS_ZT522_ERASE_NEEDS_STOP);
        return false;
    }
    // Running was refused above, so active here normally means a pending start, which gets its own
    // question with a warning icon.
    const bool active = IsLoggingActive();
    if (!Ask(active ? vqxw::IDS_ZT522_Q_ERASE_ACTIVE : vqxw::IDS_ZT522_Q_ERASE,
             (active ? vqxw::MB_ICONWARNING : vqxw::MB_ICONQUESTION) | vqxw::MB_DEFBUTTON2))
        return false;
    return RequestBytes(true, vqxw::IDS_ZTP_REQ_ERASE, ZT522_FN_ERASE, QByteArray(), nullptr) == 1;
}

// True means that the caller may go on, not that a read took place: with auto_read 0 or read_state
// 65535 it returns true without sending anything.
bool CDeviceZT522::ReadLoggingMemoryNow()
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    zt522_data_t r;
    if (!CopyRecord(&r))
        return false;
    if (r.auto_read == 0 || r.read_state == 65535)
        return true;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_READ_LOG, ZT522_FN_READ_LOG, zt522_log_request(),
                        nullptr) == 1;
}

bool CDeviceZT522::ReadLogImage(int *size, QByteArray *image)
{
    device_log_memory_t memory;
    // Works on the raw record it is handed, which may be null or too short; r then stays zeroed,
    // auto_read is 0 and the direct read is chosen.
    memory.mode = [](const uint8_t *record, uint32_t length) {
        zt522_data_t r{};
        if (record != nullptr && length >= sizeof r)
            std::memcpy(&r, record, sizeof r);
        return r.auto_read == 0 ? DEVICE_LOG_READ_DIRECT : DEVICE_LOG_READ_BY_SERVER;
    };
    memory.function = ZT522_FN_READ_LOG;
    memory.request = zt522_log_request();
    memory.empty_ends = true;
    memory.when_server_reads = [](CDeviceGeneric &device) {
        // The cast requires the device handed in to be a CDeviceZT522.
        return static_cast<CDeviceZT522 &>(device).ReadLoggingMemoryNow();
    };
    return ReadLogMemoryImage(memory, size, image);
}

// The read is passed on as a callback that captures this, so the device must still exist whenever
// the callback runs. ExecuteCommand calls this with kind 0 for the database, 1 for the graph and 2
// for the report.
bool CDeviceZT522::OpenData(int kind, int argument)
{
    return LoggerOpenLogImage(*this, kind, argument, [this](int *size, QByteArray *image) {
        return ReadLogImage(size, image);
    });
}

namespace {
// Ties device type 11 to this class. Registering and unregistering must pass this same table.
const device_maker_row_t kZt522Makers[] = {{11, DeviceMake<CDeviceZT522>}};
}

void LoggersRegisterZT522() { DeviceFactoryRegisterRows(kZt522Makers); }
void LoggersUnregisterZT522() { DeviceFactoryUnregisterRows(kZt522Makers); }
