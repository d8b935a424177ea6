// What the ZT512 and ZT527 Wi-Fi logger classes share.
#include "loggers/zt512_family.h"

#include <algorithm>
#include <cstring>

#include "common/cfg.h"
#include "controls/format.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"

using namespace vqxw;

// The unit changes only once two whole units fit, and the division drops the rest: 7199 s gives
// 119 min, 7200 s gives 2 h, 172799 s gives 47 h and 172800 s gives 2 d.
QString Zt512SpanText(int64_t s)
{
    if (s <= 7199)
        return format_text(QStringLiteral("%d min"), static_cast<int>(s / 60));
    if (s > 172799)
        return format_text(QStringLiteral("%d d"), static_cast<int>(s / 86400));
    return format_text(QStringLiteral("%d h"), static_cast<int>(s / 3600));
}

// Builds a row that carries its own text, so caption and argument stay 0 and param holds the
// logger number that GetAlarmDescriptor compares.
device_alarm_entry_t Zt512AlarmRow(uint16_t id, int32_t logger, const QString &text)
{
    device_alarm_entry_t e;
    e.id = id;
    e.caption = 0;
    e.param = logger;
    e.argument = 0;
    const QByteArray bytes = text.toUtf8();
    // Cut on a character boundary.
    size_t n = std::min<size_t>(static_cast<size_t>(bytes.size()), sizeof e.text - 1);
    // Byte n is the first one dropped. While it is a UTF-8 continuation byte the cut lies inside a
    // character, so n moves back to that character's lead byte. With an 8-byte field and a
    // two-byte character at bytes 6 and 7, n goes from 7 to 6 and the whole character is left out.
    // Text that fits skips the loop, since n then equals its size.
    while (n > 0 && n < static_cast<size_t>(bytes.size()) &&
           (static_cast<unsigned char>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
        --n;
    std::memcpy(e.text, bytes.constData(), n);
    e.text[n] = '\0';
    return e;
}

void Zt512AppendAbsentRows(std::vector<device_alarm_entry_t> &rows,
                           std::vector<zt512_absent_alarm_t> &absent, unsigned caption,
                           const std::function<bool(int32_t logger)> &present)
{
    // Returned loggers go first, because their rows come from the record again and a remembered
    // row would list the same alarm twice. The caller's list itself shrinks, so the pair stays
    // forgotten until it is asked for again.
    std::erase_if(absent, [&](const zt512_absent_alarm_t &a) { return present(a.logger); });
    for (const zt512_absent_alarm_t &a : absent) {
        device_alarm_entry_t e;
        e.id = a.id;
        e.caption = static_cast<int32_t>(caption);
        e.param = a.logger;
        e.argument = a.logger;
        rows.push_back(e);
    }
    // The end row must come last and must be there even with no other rows: readers get a bare
    // pointer and walk until DEVICE_ALARM_END.
    device_alarm_entry_t end;
    end.id = DEVICE_ALARM_END;
    end.caption = 0;
    end.param = 0;
    end.argument = -1;
    rows.push_back(end);
}

std::vector<site_command_row_t> Zt512JoinCommandRows(std::span<const site_command_row_t> view,
                                                     std::span<const site_command_row_t> logger,
                                                     std::span<const site_command_row_t> module,
                                                     int delete_command, bool direct)
{
    std::vector<site_command_row_t> rows(view.begin(), view.end());
    // On a direct link the deletion command is filtered out here, while the module's rows are
    // added below only in that case. The order view, logger, module is kept.
    for (const site_command_row_t &r : logger)
        if (!(direct && r.command == delete_command))
            rows.push_back(r);
    if (direct)
        rows.insert(rows.end(), module.begin(), module.end());
    // A value-initialized row closes the table, which is handed out as a pointer without a count.
    rows.push_back(site_command_row_t{});
    return rows;
}

doc_template *Zt512ViewTemplate(CSite *site, const char *view_class)
{
    doc_template_registry *docs =
        site != nullptr && site->Menu() != nullptr ? site->Menu()->Documents() : nullptr;
    doc_template *tpl = docs != nullptr ? docs->find_template(QString::fromLatin1(view_class)) : nullptr;
    // A template counts as usable only with its document, view and frame factories all set; one
    // that is registered but incomplete gives null, just like an unknown class.
    if (tpl == nullptr || !tpl->make_document || !tpl->make_view || !tpl->make_frame)
        return nullptr;
    return tpl;
}

std::string Zt512DevicePath(const cfg_node_t *tree, const std::string &name)
{
    cfg_iter_t it;
    if (tree == nullptr || !cfg_children_begin(tree, "device", &it))
        return {};
    // Sections without a name are skipped and the first one with a matching name decides, even if
    // it has no path; the result is then the same empty string as for no match.
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *n = cfg_get_value(tree, node, "name");
        if (n != nullptr && name == n) {
            const char *path = cfg_get_value(tree, node, "path");
            return path != nullptr ? path : "";
        }
    }
    return {};
}

// --- the class -----------------------------------------------------------------------------

CDeviceZt512Family::CDeviceZt512Family(vqxc::device *device, CSite *site)
    : CDeviceGeneric(device, site)
{
}

// The size is checked before the cast, so a record shorter than the structure counts as none. The
// pointer may be used only while the caller still holds the device lock.
const vqxc_zt512_data_t *CDeviceZt512Family::Data() const
{
    vqxc::device *d = device_;
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(vqxc_zt512_data_t))
        return nullptr;
    return static_cast<const vqxc_zt512_data_t *>(d->record());
}

bool CDeviceZt512Family::DeviceOk() const { return GetState().code == DEVICE_STATE_OK; }

// Takes the device lock itself and copies both counters in one hold, so they belong to the same
// state of the record. Without a record the outputs are left untouched, so callers set them
// beforehand.
bool CDeviceZt512Family::Counters(uint32_t *revision, uint32_t *changes) const
{
    auto &self = const_cast<CDeviceZt512Family &>(*this);
    if (device_ == nullptr)
        return false;
    self.Lock();
    const vqxc_zt512_data_t *data = Data();
    if (data != nullptr) {
        *revision = data->revision;
        *changes = data->changes;
    }
    self.Unlock();
    return data != nullptr;
}

const device_alarm_entry_t *CDeviceZt512Family::GetAlarmTable() const
{
    auto &self = const_cast<CDeviceZt512Family &>(*this);
    if (device_ == nullptr)
        return nullptr;
    self.Lock();
    const vqxc_zt512_data_t *data = Data();
    const uint32_t revision = data != nullptr ? data->revision : 0;
    // The table is rebuilt on first use, after a mark, or when the revision differs. The mark is
    // cleared before the build, so one set by the poll thread meanwhile survives and causes
    // another build on the next call.
    if (!alarms_built_ || alarms_stale_.exchange(false) || revision != alarm_revision_) {
        alarms_ = BuildAlarmRows(data, absent_);
        alarm_revision_ = revision;
        alarms_built_ = true;
    }
    self.Unlock();
    // The pointer outlives the lock because the rows are the device's own copy; it holds until a
    // later call rebuilds the table.
    return alarms_.data();
}

const device_alarm_entry_t *CDeviceZt512Family::GetAlarmDescriptor(int index, int alarm_id,
                                                                   void *key) const
{
    const device_alarm_entry_t *table = GetAlarmTable();
    if (table == nullptr)
        return nullptr;
    // Only a real alarm id with a key naming the logger is searched here; other requests go
    // straight to the base class by index.
    if (alarm_id > 0 && key != nullptr) {
        const int32_t logger = *static_cast<const int32_t *>(key);
        for (const device_alarm_entry_t *e = table; e->id != DEVICE_ALARM_END; ++e)
            if (e->id == alarm_id && e->param == logger)
                return e;
        const zt512_absent_alarm_t pair{static_cast<uint16_t>(alarm_id), logger};
        // Remembered once; the row comes with the next build.
        if (std::find(absent_.begin(), absent_.end(), pair) == absent_.end()) {
            absent_.push_back(pair);
            // Only the mark is set, not a rebuild, so the table pointer obtained above stays valid
            // for the rest of this call.
            alarms_stale_ = true;
        }
    }
    return CDeviceGeneric::GetAlarmDescriptor(index, alarm_id, key);
}

const site_command_row_t *CDeviceZt512Family::GetCommandTable() const
{
    // With nothing selected yet, the first visible logger becomes the selection, so the per-logger
    // commands have a target. If none is visible the number stays below 1 and the next call tries
    // again.
    if (selected_.load() < 1)
        const_cast<CDeviceZt512Family &>(*this).selected_.store(FirstVisibleLogger());
    uint32_t revision = 0, changes = 0;
    Counters(&revision, &changes);
    const bool direct = IsDirectConnection();
    // The direct flag is compared apart from the counters because it can also follow from the
    // device state and the configured path, which may change while the record does not.
    if (!commands_built_ || revision != command_revision_ || changes != command_changes_ ||
        direct != commands_direct_) {
        commands_ = BuildCommandRows(direct);
        command_revision_ = revision;
        command_changes_ = changes;
        commands_direct_ = direct;
        commands_built_ = true;
    }
    return commands_.data();
}

void CDeviceZt512Family::OnDataChanged()
{
    // The poll thread: the alarm table is marked when counter B moved, never freed here.
    uint32_t revision = 0, changes = 0;
    // The exchange stores the new counter and returns the old one in one step, so each change
    // marks the table once. A first value of 0 sets no mark, but the first build does not depend
    // on it.
    if (Counters(&revision, &changes) && seen_changes_.exchange(changes) != changes)
        alarms_stale_ = true;
}

bool CDeviceZt512Family::IsDirectConnection() const
{
    if (device_ == nullptr)
        return false;
    auto &self = const_cast<CDeviceZt512Family &>(*this);
    self.Lock();
    const vqxc_zt512_data_t *data = Data();
    const bool flag = data != nullptr && data->direct != 0;
    self.Unlock();
    if (flag)
        return true;
    // The configured path is consulted only when the device is not working; while it works, the
    // record's flag alone decides.
    if (DeviceOk() || site_ == nullptr)
        return false;
    std::string path;
    const std::string name = GetDeviceName();
    site_->Config().WithServerConfig(
        [&](const cfg_node_t *config) { path = Zt512DevicePath(config, name); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "usb:1" passes and "x/usb:1" does not.
    return path.rfind("usb:", 0) == 0 || path.rfind("serial:", 0) == 0;
}

// A code without a case returns early and leaves text as the caller passed it.
void CDeviceZt512Family::FunctionText(int code, unsigned last_function, QString &text) const
{
    unsigned id = 0;
    switch (code) {
    case 1: case 2: case 18: case 20: id = IDS_DEVICE_FN_READ_DATA; break;
    case 6: id = IDS_ZTP_FN_WRITE_TIME; break;
    case 7: id = IDS_ZTP_FN_CLEAR_MEMORY; break;
    case 8: case 9: id = IDS_ZTP_FN_READ_MEMORY; break;
    case 12: id = IDS_ZT512_EV_CLEAR_ALARMS; break;
    case 13: id = IDS_ZT512_EV_CLEAR_ERRORS; break;
    case 14: id = IDS_ZT512_EV_DELETE; break;
    case 16: id = IDS_ZT512_EV_CANCEL_PENDING; break;
    case 23: id = last_function; break;
    case 3: case 4: case 5: case 10: case 11: case 15: case 17: case 19: case 21:
        id = IDS_DEVICE_FN_WRITE_DATA;
        break;
    default: return;
    }
    text = load_string(id);
}

bool CDeviceZt512Family::LoggerRequest(int function, unsigned title, int number)
{
    // The request carries the logger number as 16 bits, and word stays alive for the whole call
    // because only its address is passed.
    const uint16_t word = static_cast<uint16_t>(number);
    return RequestRecords(false, title,
                          DeviceRequestIn<uint16_t>(function, vqxc_zt512_logger_request_serialize),
                          &word, sizeof word, nullptr, 0) == 1;
}

// There are three outcomes: true with size -1 sends the caller to the cached data, true with a
// positive size delivers the image, and false means there is nothing to open. Both outputs are
// reset first, so no earlier result remains after a failure.
bool CDeviceZt512Family::ReadLoggerMemory(int number, int *size, QByteArray *image)
{
    *size = -1;
    image->clear();
    if (!DeviceOk())
        return true;
    if (!CheckCommunication())
        return false;
    // The flag is copied under the lock and the lock released before the request, which must not
    // run while it is held. A missing record counts as blocked.
    Lock();
    const vqxc_zt512_data_t *data = Data();
    const bool blocked = data == nullptr || data->memory_blocked != 0;
    Unlock();
    if (blocked)
        return true;
    if (number == 0)
        return false;
    // The number is packed low byte first: logger 300 (0x012C) is sent as 2C 01.
    QByteArray word(2, '\0');
    word[0] = static_cast<char>(number & 0xFF);
    word[1] = static_cast<char>((number >> 8) & 0xFF);
    QByteArray reply;
    if (RequestBytes(false, IDS_DEVICE_REQ_READ_LOG, ZT512_FN_READ_MEMORY, word, &reply) != 1)
        return false;
    if (reply.isEmpty()) {
        message_box(nullptr, load_string(IDS_DEVICE_LOG_EMPTY), QString(),
                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    *size = static_cast<int>(reply.size());
    *image = reply;
    return true;
}

// Yes picks the settings the logger has now and No the pending copy. On Cancel use_pending is not
// written, so the caller must stop on false.
bool CDeviceZt512Family::AskPendingCopy(unsigned question, bool *use_pending)
{
    const int answer =
        message_box(nullptr, load_string(question), QString(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    *use_pending = answer == IDNO;
    return true;
}

// With device "Hall", the text "Hall/Cold 1/T" gives the logger name "Cold 1". The slash right
// after the device name keeps "Hall2/..." from matching, and the second slash is required, so
// "Hall/Cold 1" alone is refused.
bool CDeviceZt512Family::ParseAlarmParam(const char *text, int *param)
{
    if (text == nullptr || param == nullptr || device_ == nullptr)
        return false;
    const std::string device = GetDeviceName();
    const std::string t = text;
    // The length test comes first so that the character after the device name exists when it is
    // compared.
    if (t.size() <= device.size() || t.compare(0, device.size(), device) != 0 ||
        t[device.size()] != '/')
        return false;
    const size_t start = device.size() + 1;
    const size_t slash = t.find('/', start);
    if (slash == std::string::npos || slash - start > 80)
        return false;
    const std::string name = t.substr(start, slash - start);
    // FindNamedLogger expects the lock to be held, so it is taken around the lookup alone, after
    // the text has been split.
    Lock();
    const bool found = FindNamedLogger(name, param);
    Unlock();
    return found;
}

bool CDeviceZt512Family::FindAlarmParam(const char *name, int *param)
{
    // The path form is tried first; the second lookup runs only when that fails.
    return ParseAlarmParam(name, param) || FindLoggerAlarmParam(name, param);
}

// The value is passed through unchanged whatever the kind, and a null param still counts as
// success.
bool CDeviceZt512Family::MapAlarmParam(int, int value, int *param)
{
    if (param != nullptr)
        *param = value;
    return true;
}
