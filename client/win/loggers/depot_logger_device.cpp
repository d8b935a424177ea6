/*
 * Decodes the raw record block of a depot logger by byte offset and turns it into input names,
 * value texts, contact ages, remarks and alarm rows. The free functions work on whatever record
 * the caller passes and take no lock; the device reads its live record under the device lock,
 * either copying it out or building the alarm table in place. That table is cached by the record's
 * alarm revision and also lists remembered alarms whose input is gone. Opening logged data reads
 * the logger's memory first, then hands the image and the series names to the generic log views.
 */
#include "loggers/depot_logger_device.h"

#include <algorithm>
#include <cstring>

#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "records/radio_logger_records.h"
#include "site/site.h"
#include "ui/strings.h"

namespace {

const char kDepotDataView[] = "CViewDepotLoggerData";
const char kDepotStatusView[] = "CViewDepotLoggerStatus";

// Puts the value together byte by byte, lowest first, so the offset needs no alignment and the
// host's byte order does not matter: 10 27 00 00 gives 10000. The offset is not checked; callers
// pass field offsets inside the block.
uint32_t depot_u32(const vqxc_depot_data_t &r, int at)
{
    const uint8_t *p = r.block + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}
uint16_t depot_u16(const vqxc_depot_data_t &r, int at)
{
    return static_cast<uint16_t>(r.block[at] | (r.block[at + 1] << 8));
}
QString depot_text(const vqxc_depot_data_t &r, int at, size_t size)
{
    // The length is bounded by the field size because a name that fills its field has no
    // terminating zero.
    const char *p = reinterpret_cast<const char *>(r.block + at);
    return QString::fromUtf8(p, static_cast<qsizetype>(strnlen(p, size)));
}

// An input kind: its group (inputs are counted per group), long name, short name and value
// format (raw signed, decimals, quantity group, unit, unit name; no format: left out).
struct depot_kind_t {
    // Kinds that measure the same quantity share a group: 1 and 2 are both temperature, 4 and 5
    // both pressure in different units. DepotInputName numbers them together.
    int group;
    unsigned long_name;
    const char *short_name;
    // Without a format the value texts come back empty, yet the input still has its name, alarm
    // rows and remarks.
    bool has_format, is_signed;
    uint8_t decimals;
    int quantity, unit;
    bool unit_name;
};
const depot_kind_t *depot_kind(uint8_t kind)
{
    // The kind is the index, so the order of the rows must follow the kind numbers. Row 0 only
    // fills the place of "no input" and is never returned; a kind above 10 gives null as well,
    // which DepotInputName shows as a plain input.
    static const depot_kind_t kinds[11] = {
        {0, 0, "", false, false, 0, 0, 0, false},
        {1, vqxw::IDS_DEPOT_IN_TEMPERATURE, "T", true, true, 1, 0, 1, true},
        {1, vqxw::IDS_DEPOT_IN_TEMPERATURE, "T", true, true, 1, 0, 1, true},
        {3, vqxw::IDS_DEPOT_IN_HUMIDITY, "RH", true, false, 1, 2, 4, true},
        {4, vqxw::IDS_DEPOT_IN_PRESSURE, "P", true, true, 1, 1, 6, true},
        {4, vqxw::IDS_DEPOT_IN_PRESSURE, "P", true, true, 1, 1, 5, true},
        {6, vqxw::IDS_DEPOT_IN_ILLUMINANCE, "R", false, false, 0, 0, 0, false},
        {7, vqxw::IDS_DEPOT_IN_RADIATION, "S", false, false, 1, 6, 21, true},
        {8, vqxw::IDS_DEPOT_IN_WIND_SPEED, "SPEED", true, false, 1, 5, 24, true},
        {9, vqxw::IDS_DEPOT_IN_WIND_DIR, "DIR", true, false, 0, 6, 26, true},
        {10, vqxw::IDS_DEPOT_IN_DOOR, "D", true, false, 0, 6, 35, false},
    };
    return kind >= 1 && kind <= 10 ? &kinds[kind] : nullptr;
}

const site_command_row_t kDepotRows[] = {
    DeviceCommandRow(DEPOT_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(DEPOT_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    DeviceSeparatorRow(0, 1),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};

// The smaller unit is kept up to two of the larger one, so rounding down loses less: 7199 s gives
// "119 min", 7200 s "2 h", 172799 s "47 h" and 172800 s "2 d". Exactly 60 s still counts as "<1
// min".
QString depot_age_text(int64_t age)
{
    if (age < 61)
        return QStringLiteral("<1 min");
    if (age < 7200)
        return QStringLiteral("%1 min").arg(age / 60);
    if (age < 172800)
        return QStringLiteral("%1 h").arg(age / 3600);
    return QStringLiteral("%1 d").arg(age / 86400);
}

} // namespace

// ---- the record's fields --------------------------------------------------------------------

uint32_t DepotSerial(const vqxc_depot_data_t &r) { return depot_u32(r, VQXC_DEPOT_SERIAL); }
uint8_t DepotInputKind(const vqxc_depot_data_t &r, int input)
{
    // An index out of range answers 0, the same as an absent input, so depot_kind then gives null
    // and callers need no range check of their own.
    return input >= 0 && input < VQXC_DEPOT_INPUTS ? r.block[VQXC_DEPOT_KIND + input] : 0;
}
bool DepotInputEnabled(const vqxc_depot_data_t *r, int input)
{
    return r != nullptr && input >= 0 && input < VQXC_DEPOT_INPUTS &&
           r->block[VQXC_DEPOT_KIND + input] != 0 && r->block[VQXC_DEPOT_ENABLED + input] != 0;
}
bool DepotAlarmLow(const vqxc_depot_data_t &r, int input)
{
    // The index is used unchecked here and in the next three accessors; input must lie in 0 to
    // VQXC_DEPOT_INPUTS - 1.
    return r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_ALARM_LOW + input] != 0;
}
bool DepotAlarmHigh(const vqxc_depot_data_t &r, int input)
{
    return r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_ALARM_HIGH + input] != 0;
}
bool DepotMeasureError(const vqxc_depot_data_t &r, int input)
{
    return r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_MEASURE_ERROR + input] != 0;
}
uint16_t DepotRawValue(const vqxc_depot_data_t &r, int input)
{
    // Values lie two bytes apart. The raw word carries no sign of its own; the input's kind
    // decides how it is read.
    return depot_u16(r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_VALUE + 2 * input);
}
uint32_t DepotLastContact(const vqxc_depot_data_t &r)
{
    return depot_u32(r, VQXC_DEPOT_LAST_CONTACT);
}
uint32_t DepotNow(const vqxc_depot_data_t &r) { return depot_u32(r, VQXC_DEPOT_NOW); }
uint32_t DepotAlarmRevision(const vqxc_depot_data_t &r)
{
    return depot_u32(r, VQXC_DEPOT_ALARM_REVISION);
}
uint32_t DepotConfigRevision(const vqxc_depot_data_t &r)
{
    return depot_u32(r, VQXC_DEPOT_CONFIG_REVISION);
}
QString DepotSensorName(const vqxc_depot_data_t &r, int sensor)
{
    // Until the names have been read the name is empty whatever the block holds, so input names
    // fall back to a numbered logger and DataTables skips the sensor.
    if (sensor < 0 || sensor >= VQXC_DEPOT_SENSORS || r.block[VQXC_DEPOT_NAMES_READ] == 0)
        return {};
    return depot_text(r, VQXC_DEPOT_SENSOR_NAMES + VQXC_DEPOT_SENSOR_NAME_SIZE * sensor,
                      VQXC_DEPOT_SENSOR_NAME_SIZE);
}

// ---- texts ----------------------------------------------------------------------------------

QString DepotInputName(const vqxc_depot_data_t &r, int input, bool with_logger, bool short_form,
                       bool lower_first)
{
    if (input < 0 || input >= VQXC_DEPOT_INPUTS)
        return {};
    // Each sensor owns six inputs in a row: input 8 belongs to sensor 1, whose inputs are 6 to 11.
    const int sensor = input / 6;
    QString text;
    if (with_logger) {
        const QString name = DepotSensorName(r, sensor).trimmed();
        text = !name.isEmpty() ? name + QStringLiteral(" - ")
                               : QStringLiteral("%1 %2 - ")
                                     .arg(vqxw::load_string(vqxw::IDS_DEPOT_LOGGER))
                                     .arg(sensor);
    }
    const depot_kind_t *kind = depot_kind(DepotInputKind(r, input));
    QString kind_name;
    // These starting values serve an unknown kind: a count of 2 forces a number, and the number is
    // the input's place among all inputs, so input 8 ends in 9.
    int ordinal = input + 1, count = 2;
    if (kind == nullptr) {
        kind_name = vqxw::load_string(vqxw::IDS_DEPOT_IN_INPUT);
    } else {
        kind_name = short_form ? QString::fromLatin1(kind->short_name)
                               : vqxw::load_string(kind->long_name);
        count = ordinal = 0;
        // Counts the sensor's inputs of the same group and this one's place among them. Kinds 1, 2
        // and 3 in a row give the short names T1, T2 and RH, the last without a number as it is
        // alone. Disabled inputs count too, so switching one off does not renumber the others.
        for (int i = sensor * 6; i < sensor * 6 + 6; ++i) {
            const depot_kind_t *k = depot_kind(DepotInputKind(r, i));
            if (k == nullptr || k->group != kind->group)
                continue;
            ++count;
            if (i <= input)
                ++ordinal;
        }
    }
    text += text.isEmpty() ? kind_name : kind_name.toLower();
    if (count > 1)
        text += QString::number(ordinal);
    // A text whose second character is not a small letter, such as an abbreviation in capitals,
    // keeps its first letter.
    if (lower_first && !short_form && text.size() > 1 && text[1].isLower())
        text[0] = text[0].toLower();
    return text;
}

QString DepotContactText(const vqxc_depot_data_t *r)
{
    // The cast makes a contact time above 0x7FFFFFFF negative, so it is treated like no contact at
    // all.
    if (r == nullptr || DepotSerial(*r) == 0 || static_cast<int32_t>(DepotLastContact(*r)) <= 0)
        return {};
    // A contact after the server's time (a clock ahead) is as recent as can be.
    const int64_t age =
        std::max<int64_t>(0, int64_t(DepotNow(*r)) - int64_t(DepotLastContact(*r))) + 1;
    // The report interval is in seconds, and what is left of it is the time to the next contact.
    // With an interval of 600 and a contact 179 s ago, age is 180 ("3 min") and remaining is 420
    // ("7 min").
    const int64_t remaining =
        int64_t(depot_u16(*r, VQXC_DEPOT_REPORT + VQXC_DEPOT_R_INTERVAL)) - age;
    QString next;
    // A report up to 4 s overdue still counts as due within 10 s; later than that the next contact
    // is unknown. Below a minute the time is rounded up to the next ten: 34 gives "<40 s", and 30
    // gives "<40 s" too.
    if (remaining < -4)
        next = QStringLiteral("?");
    else if (remaining < 10)
        next = QStringLiteral("<10 s");
    else if (remaining < 60)
        next = QStringLiteral("<%1 s").arg((remaining / 10 + 1) * 10);
    else
        next = depot_age_text(remaining);
    return vqxw::load_string(vqxw::IDS_DEPOT_PREVIOUS) + QStringLiteral(" ") +
           depot_age_text(age) + QStringLiteral(", ") + vqxw::load_string(vqxw::IDS_DEPOT_NEXT) +
           QStringLiteral(" ") + next;
}

QString DepotValueText(const vqxc_depot_data_t &r, int input)
{
    const depot_kind_t *kind = depot_kind(DepotInputKind(r, input));
    if (kind == nullptr || !kind->has_format)
        return {};
    const uint16_t raw = DepotRawValue(r, input);
    // Going through int16_t extends the sign: raw 0xFF9C is -100 for a temperature, which with its
    // one decimal means -10.0, while for an unsigned kind it stays 65436.
    const int32_t value = kind->is_signed ? int32_t(int16_t(raw)) : int32_t(raw);
    std::string shown;
    CStaticTextDisplayState::FormatValue(shown, value, kind->decimals, kind->quantity, kind->unit,
                                         kind->unit_name);
    return QString::fromUtf8(shown).trimmed();
}

// Formats a raw word given by the caller by the kind of the input, where DepotValueText takes the
// input's current value from the record.
QString DepotFormatValue(const vqxc_depot_data_t &r, int input, uint16_t raw, bool threshold)
{
    const uint8_t k = DepotInputKind(r, input);
    const depot_kind_t *kind = depot_kind(k);
    if (kind == nullptr || !kind->has_format)
        return {};
    std::string shown;
    if (threshold && k == 10) {
        // A door's threshold is its time in seconds.
        CStaticTextDisplayState::FormatValue(shown, int32_t(raw), 0, 6, 27, true);
    } else {
        const int32_t value = kind->is_signed ? int32_t(int16_t(raw)) : int32_t(raw);
        CStaticTextDisplayState::FormatValue(shown, value, kind->decimals, kind->quantity,
                                             kind->unit, kind->unit_name);
    }
    return QString::fromUtf8(shown).trimmed();
}

QString DepotRowValuesText(const vqxc_depot_data_t &r, int sensor)
{
    QStringList items;
    for (int i = sensor * 6; i < sensor * 6 + 6 && i < VQXC_DEPOT_INPUTS; ++i) {
        if (!DepotInputEnabled(&r, i))
            continue;
        QString value;
        // The error is tested before the value, so a failed input shows "-" even when its kind has
        // no format; without an error such an input is left out of the row.
        if (DepotMeasureError(r, i)) {
            value = QStringLiteral("-");
        } else {
            value = DepotValueText(r, i);
            if (value.isEmpty())
                continue;
        }
        items.push_back(DepotInputName(r, i, false, true, false) + QStringLiteral(": ") + value);
    }
    return items.join(QStringLiteral("  "));
}

bool DepotSensorShown(const vqxc_depot_data_t &r, int sensor)
{
    for (int i = sensor * 6; i < sensor * 6 + 6; ++i)
        if (DepotInputEnabled(&r, i))
            return true;
    return false;
}

bool DepotSensorInAlarm(const vqxc_depot_data_t &r, int sensor)
{
    // The alarm flags are read without a range check, so all six inputs of the sensor must exist.
    // DepotSensorShown is not bound by this, since DepotInputEnabled checks the index.
    for (int i = sensor * 6; i < sensor * 6 + 6; ++i)
        if (DepotAlarmLow(r, i) || DepotAlarmHigh(r, i))
            return true;
    return false;
}

// ---- the device -----------------------------------------------------------------------------

CDeviceDepotLogger::CDeviceDepotLogger(vqxc::device *device, CSite *site)
    : CDeviceGeneric(device, site)
{
}

CDeviceDepotLogger::~CDeviceDepotLogger() = default;

void CDeviceDepotLogger::GetFunctionText(int function, QString &text) const
{
    // For a function not listed here id stays 0 and text keeps what the caller put in it.
    unsigned id = 0;
    switch (function) {
    case 1:
    case 6: id = vqxw::IDS_DEVICE_FN_READ_DATA; break;
    case 2:
    case 3:
    case 4: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    case 5:
    case 7: id = vqxw::IDS_DEVICE_FN_WRITE_DATA; break;
    default: break;
    }
    if (id != 0)
        text = vqxw::load_string(id);
}

// Copies the whole record under the device lock, so the caller can work on it afterwards without
// holding the lock. On false nothing has been written to out.
bool CDeviceDepotLogger::CopyRecord(vqxc_depot_data_t *out) const
{
    logger_device_locked lock(*this);
    const vqxc_depot_data_t *r = LoggerRecordOf<vqxc_depot_data_t>(device_);
    if (r == nullptr)
        return false;
    std::memcpy(out, r, sizeof *out);
    return true;
}

const device_alarm_entry_t *CDeviceDepotLogger::GetAlarmTable() const
{
    // The device lock is taken before alarm_lock_; any new code that needs both must keep this
    // order, or two threads could block each other.
    logger_device_locked lock(*this);
    std::lock_guard<std::mutex> guard(alarm_lock_);
    const vqxc_depot_data_t *r = LoggerRecordOf<vqxc_depot_data_t>(device_);
    // Without a record the revision is 0 and the table holds just the remembered alarms and the
    // end row.
    const uint32_t revision = r != nullptr ? DepotAlarmRevision(*r) : 0;
    if (alarms_built_ && alarms_ && revision == alarm_revision_)
        return alarms_->data();
    auto table = std::make_shared<std::vector<device_alarm_entry_t>>();
    const uint32_t serial = r != nullptr ? DepotSerial(*r) : 0;
    // Every enabled input has its two rows (not only as many as the record's input count).
    for (int i = 0; r != nullptr && i < VQXC_DEPOT_INPUTS; ++i) {
        if (!DepotInputEnabled(r, i))
            continue;
        const QString name = DepotInputName(*r, i, true, false, false);
        table->push_back(LoggerAlarmEntry(
            static_cast<uint16_t>(DEPOT_ALARM_LOW + i), 0, static_cast<int32_t>(serial), 0,
            QStringLiteral("%1: %2").arg(name,
                                         vqxw::load_string(vqxw::IDS_DEPOT_THRESHOLD_LOW))));
        table->push_back(LoggerAlarmEntry(
            static_cast<uint16_t>(DEPOT_ALARM_HIGH + i), 0, static_cast<int32_t>(serial), 0,
            QStringLiteral("%1: %2").arg(name,
                                         vqxw::load_string(vqxw::IDS_DEPOT_THRESHOLD_HIGH))));
    }
    // A remembered pair whose input is back has its own row again: dropped.
    std::erase_if(remembered_, [&](const std::pair<uint16_t, int32_t> &pair) {
        return std::any_of(table->begin(), table->end(), [&](const device_alarm_entry_t &e) {
            return e.id == pair.first && e.param == pair.second;
        });
    });
    // These rows must come after the clean-up above: were they in the table already, each
    // remembered pair would match its own row and be dropped.
    for (const auto &[id, key] : remembered_)
        table->push_back(LoggerAlarmEntry(id, vqxw::IDS_DEPOT_ABSENT, key, key, {}));
    // The table is handed out as a bare pointer without a length, so this row is what tells a
    // reader where to stop.
    device_alarm_entry_t end;
    end.id = DEVICE_ALARM_END;
    table->push_back(end);
    // Keeps the replaced table alive for one more build. A pointer from an earlier call therefore
    // survives one rebuild but not a second, and must not be held for long.
    alarms_before_ = std::move(alarms_);
    alarms_ = std::move(table);
    alarm_revision_ = revision;
    alarms_built_ = true;
    return alarms_->data();
}

const device_alarm_entry_t *CDeviceDepotLogger::FindAlarm(int index, int alarm_id,
                                                          int param) const
{
    // Must run before alarm_lock_ is taken below: GetAlarmTable locks the same mutex, which cannot
    // be locked twice by one thread.
    const device_alarm_entry_t *table = GetAlarmTable();
    if (alarm_id > 0) {
        std::lock_guard<std::mutex> guard(alarm_lock_);
        // Tells that the lookup put a new pair into remembered_. Clearing alarms_built_ then
        // forces a rebuild, which the unchanged alarm revision alone would not cause.
        bool added = false;
        if (const device_alarm_entry_t *e =
                LoggerFindAlarmOrRemember(table, alarm_id, param, remembered_, &added))
            return e;
        // Listed from the next build; the table is built again at once for it.
        if (added)
            alarms_built_ = false;
    }
    return CDeviceGeneric::GetAlarmDescriptor(index, param, nullptr);
}

const device_alarm_entry_t *CDeviceDepotLogger::GetAlarmDescriptor(int index, int param,
                                                                   void *key) const
{
    // The key, when given, points to an int with the alarm's id. Null counts as id 0, which skips
    // the search by id and leaves the generic lookup by index.
    return FindAlarm(index, key != nullptr ? *static_cast<const int *>(key) : 0, param);
}

std::vector<std::pair<uint16_t, int32_t>> CDeviceDepotLogger::RememberedAlarms() const
{
    // Returned as a copy made under the lock, because FindAlarm and GetAlarmTable change the list.
    std::lock_guard<std::mutex> guard(alarm_lock_);
    return remembered_;
}

const site_command_row_t *CDeviceDepotLogger::GetCommandTable() const { return kDepotRows; }

bool CDeviceDepotLogger::IsCommandEnabled(int command, int argument) const
{
    switch (command) {
    // The two view commands are offered only when the site has a template for their view;
    // ExecuteCommand opens the same view names.
    case DEPOT_CMD_DATA: return ZtPanelViewTemplate(site_, kDepotDataView) != nullptr;
    case DEPOT_CMD_STATUS: return ZtPanelViewTemplate(site_, kDepotStatusView) != nullptr;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceDepotLogger::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    // The first argument picks the view: 0 database, 1 graph, 2 report. The database command
    // passes 0 instead of its own argument, so it cannot meet the -1 shortcut in OpenData.
    case DEVICE_CMD_DATABASE: return OpenData(0, 0) ? 1 : 0;
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, argument) ? 1 : 0;
    case DEVICE_CMD_REPORT_24H: return OpenData(2, argument) ? 1 : 0;
    case DEPOT_CMD_DATA: return ZtPanelOpenView(*this, DEPOT_CMD_DATA, kDepotDataView);
    case DEPOT_CMD_STATUS: return ZtPanelOpenView(*this, DEPOT_CMD_STATUS, kDepotStatusView);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

QString CDeviceDepotLogger::GetDepotName(const vqxc_depot_data_t *r) const
{
    // Declared outside the branch because r points to it until the end of the method.
    vqxc_depot_data_t copy;
    if (r == nullptr) {
        if (!CopyRecord(&copy))
            return QStringLiteral("???");
        r = &copy;
    }
    const QString name = depot_text(*r, VQXC_DEPOT_NAME, VQXC_DEPOT_NAME_SIZE);
    if (!name.isEmpty())
        return name;
    return QStringLiteral("DEPOT-LOGGER nr %1").arg(DepotSerial(*r));
}

bool CDeviceDepotLogger::IsCommunicating(const vqxc_depot_data_t *r) const
{
    // The link state alone is not enough: a record with serial 0 describes no logger and never
    // counts as communicating.
    return GetState().code == DEVICE_STATE_OK && r != nullptr && DepotSerial(*r) != 0 &&
           r->block[VQXC_DEPOT_LINK_STATE] == DEPOT_LINK_COMMUNICATING;
}

bool CDeviceDepotLogger::IsUnsupported(const vqxc_depot_data_t *r) const
{
    return GetState().code == DEVICE_STATE_OK && r != nullptr &&
           r->block[VQXC_DEPOT_LINK_STATE] == DEPOT_LINK_UNSUPPORTED;
}

// Returns the number of remarks and writes their text only when text is given, so HasDepotRemarks
// can pass null just to count. A null record clears the text and gives 0; an unsupported logger
// gives its single remark and nothing else.
int CDeviceDepotLogger::GetDepotRemarks(const vqxc_depot_data_t *r, QString *text,
                                        bool compact) const
{
    QString out;
    int count = 0;
    const QString crlf = QStringLiteral("\r\n");
    const QString between = compact ? QStringLiteral(" ") : crlf;
    const auto add = [&](const QString &line, bool reading = false) {
        // The separator goes before a line, never after the last one. The reading remark starts a
        // new line even in the compact form, where the others are joined by a space.
        if (!out.isEmpty())
            out += reading ? crlf : between;
        out += line;
        ++count;
    };
    if (r == nullptr) {
        if (text != nullptr)
            text->clear();
        return 0;
    }
    if (IsUnsupported(r)) {
        if (text != nullptr)
            *text = vqxw::load_string(vqxw::IDS_DEPOT_UNSUPPORTED);
        return 1;
    }
    if (!IsCommunicating(r)) {
        QString line = vqxw::load_string(vqxw::IDS_DEPOT_NO_COMM);
        if (const uint32_t last = DepotLastContact(*r); last != 0) {
            // The full stop moves behind the bracketed time of the last contact, so the line still
            // ends in just one.
            if (line.endsWith(QLatin1Char('.')))
                line.chop(1);
            std::string when;
            FormatDateTime(when, last);
            line += QStringLiteral(" (") + QString::fromUtf8(when) + QStringLiteral(").");
        }
        add(line);
    }
    switch (r->block[VQXC_DEPOT_ERROR]) {
    case 1: add(vqxw::load_string(vqxw::IDS_DEPOT_ERROR_LOGS)); break;
    case 2: add(vqxw::load_string(vqxw::IDS_DEPOT_ERROR_SERVER)); break;
    case 3: add(vqxw::load_string(vqxw::IDS_DEPOT_ERROR_NAMES)); break;
    case 4: add(vqxw::load_string(vqxw::IDS_DEPOT_ERROR_CONFIG)); break;
    default: break;
    }
    if (r->block[VQXC_DEPOT_CLOCK_NOT_SET] != 0)
        add(vqxw::load_string(vqxw::IDS_DEPOT_CLOCK));
    const QString item_break = compact ? QStringLiteral(" ") : QStringLiteral("\r\n- ");
    for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
        if (!DepotInputEnabled(r, i))
            continue;
        const QString name = DepotInputName(*r, i, true, false, false) + QStringLiteral(":");
        // For a door, kind 10, the low flag has its own text. An input with both flags set adds
        // two remarks, each with the input's name.
        if (DepotAlarmLow(*r, i))
            add(name + item_break +
                vqxw::load_string(DepotInputKind(*r, i) == 10 ? vqxw::IDS_DEPOT_ALARM_DOOR
                                                              : vqxw::IDS_DEPOT_ALARM_LOW));
        if (DepotAlarmHigh(*r, i))
            add(name + item_break + vqxw::load_string(vqxw::IDS_DEPOT_ALARM_HIGH));
    }
    // A second pass over the inputs, so that measuring errors are listed after the alarms of all
    // inputs.
    for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i)
        if (DepotInputEnabled(r, i) && DepotMeasureError(*r, i))
            add(DepotInputName(*r, i, true, false, false) + QStringLiteral(":") + item_break +
                vqxw::load_string(vqxw::IDS_DEPOT_MEASURE_ERROR));
    // The record carries no download counts: the line without a percentage.
    if (r->block[VQXC_DEPOT_READING] != 0)
        add(vqxw::load_string(vqxw::IDS_DEPOT_READING), true);
    if (text != nullptr)
        *text = out;
    return count;
}

bool CDeviceDepotLogger::HasDepotRemarks(const vqxc_depot_data_t *r) const
{
    // The serial is checked first because a record without a logger is also not communicating, and
    // that alone would count as a remark.
    return r != nullptr && DepotSerial(*r) != 0 && GetDepotRemarks(r, nullptr, false) > 0;
}

int CDeviceDepotLogger::GetStateImage(const vqxc_depot_data_t *r) const
{
    if (r == nullptr || DepotSerial(*r) == 0)
        return 0;
    // Must precede the communication test: an unsupported logger has another link state than a
    // communicating one and would otherwise get image 0 instead of 2.
    if (IsUnsupported(r))
        return 2;
    if (!IsCommunicating(r))
        return 0;
    return HasDepotRemarks(r) ? 2 : 1;
}

std::vector<std::string> CDeviceDepotLogger::DataTables() const
{
    const std::string site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    const std::string device = GetDeviceName();
    std::vector<std::string> out;
    vqxc_depot_data_t r;
    if (CopyRecord(&r)) {
        // Each named sensor has its own series, built from the site, device and sensor names.
        // Sensors without a name are skipped.
        for (int s = 0; s < VQXC_DEPOT_SENSORS; ++s) {
            const QByteArray name = DepotSensorName(r, s).trimmed().toUtf8();
            if (name.isEmpty())
                continue;
            char full[400];
            vqxc_radio_series_name(site.c_str(), device.c_str(), name.constData(), "", full,
                                   sizeof full);
            out.emplace_back(full);
        }
    }
    // Reached with no record, with names not yet read or with all of them blank; the list is thus
    // never empty, and site "A" with device "B" gives "A/B/".
    if (out.empty())
        out.push_back(site + "/" + device + "/");
    return out;
}

bool CDeviceDepotLogger::ReadDepotMemory(int *size, QByteArray *image)
{
    device_log_memory_t memory;
    memory.mode = [](const uint8_t *record, uint32_t record_size) {
        // The size is checked before the cast, since a shorter record would not reach
        // server_keeps_data. With no usable record the reading is left to the server.
        if (record == nullptr || record_size < sizeof(vqxc_depot_data_t))
            return DEVICE_LOG_READ_BY_SERVER;
        return reinterpret_cast<const vqxc_depot_data_t *>(record)->server_keeps_data != 0
                   ? DEVICE_LOG_READ_BY_SERVER
                   : DEVICE_LOG_READ_DIRECT;
    };
    memory.function = 2;
    memory.empty_ends = true;
    return ReadLogMemoryImage(memory, size, image);
}

bool CDeviceDepotLogger::OpenData(int kind, int argument)
{
    // An argument of -1 counts as done: nothing is read or opened, and the command reports
    // success.
    if (argument == -1)
        return true;
    int size = -1;
    QByteArray image;
    if (!ReadDepotMemory(&size, &image))
        return false;
    const std::vector<std::string> tables = DataTables();
    // Holds pointers into the strings of tables, so tables must stay alive and unchanged until
    // OpenLogData returns. The null added last ends the list.
    std::vector<const char *> list;
    for (const std::string &t : tables)
        list.push_back(t.c_str());
    list.push_back(nullptr);
    return OpenLogData(size, image.isEmpty() ? nullptr : image.constData(), kind, list.data(), 7);
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// Ties device type 98 to this class. Registering and unregistering pass the same static rows, so
// the two always cover the same types.
const device_maker_row_t kDepotMakers[] = {{98, DeviceMake<CDeviceDepotLogger>}};
}

void LoggersRegisterDepot() { DeviceFactoryRegisterRows(kDepotMakers); }
void LoggersUnregisterDepot() { DeviceFactoryUnregisterRows(kDepotMakers); }
