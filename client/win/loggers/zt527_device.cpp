// The ZT527 Wi-Fi logger system's class, its tables and texts.
#include "loggers/zt527_device.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "controls/format.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt512_device.h"
#include "records/radio_logger_records.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// EditLoggerSettings calls this with the form filled in and takes false as a cancelled sheet, so
// nothing is written. Until a sheet is set, available() is false and the settings command stays
// disabled.
vqxw::slot<bool(CDeviceGeneric &, zt527_settings_form_t &)> zt527_settings_sheet{
    "zt527_settings_sheet"};
// Called by EditWifiConfig only after the module's record and the logger's settings have both been
// read. A false result ends the edit without a write.
vqxw::slot<bool(CDeviceGeneric &, zt527_wifi_form_t &)> zt527_wifi_config_sheet{"zt527_wifi_config_sheet"};
vqxw::slot<void(CDeviceGeneric &, int, const vqxc_zt512_wifi_t &)> zt527_firmware_dialog{"zt527_firmware_dialog"};

namespace {

using namespace vqxw;

// The callback returns true to go on to the next logger and false to stop, which is how the
// searches below end at their first match.
template <class F> void zt527_each(const vqxc_zt512_data_t *data, F &&f)
{
    Zt512EachLogger<vqxc_zt527_logger_t>(data, f);
}

// The stored name may fill its field with no NUL behind it, so the length is bounded by the field
// size instead of being left to the string constructor.
std::string zt527_name_field(const vqxc_zt527_logger_t &l)
{
    const char *name = reinterpret_cast<const char *>(l.block + ZT527_B_NAME);
    return std::string(name, strnlen(name, ZT527_B_NAME_SIZE));
}

// Four bytes, lowest first, assembled from the top one down. Bytes 10 27 00 00 (hex) give 0, 0,
// 0x27 and then 0x2710, which is 10000. The caller must keep at + 3 inside the block.
uint32_t zt527_u32(const vqxc_zt527_logger_t &l, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | l.block[at + i];
    return v;
}

// The kind group of an input kind (0: none) and its short and long names.
struct zt527_group_t {
    // Kinds that share a group are numbered together in channel names: kinds 1 and 2 are both
    // group 1, kinds 4 and 5 both group 3.
    int group;
    const char *short_name;
    unsigned long_name;
};
// A kind outside 1 to 12 gets group 0 and a null short name, so callers have to test the group
// before they use the short name. The kinds listed here must agree with the range test in
// Zt527InputUsed.
zt527_group_t zt527_group(uint8_t kind)
{
    switch (kind) {
    case 1: case 2: return {1, "T", IDS_ZT527_CH_TEMPERATURE};
    case 3: return {2, "RH", IDS_ZT527_CH_HUMIDITY};
    case 4: case 5: return {3, "P", IDS_ZT527_CH_PRESSURE};
    case 6: return {4, "R", IDS_ZT527_CH_ILLUMINANCE};
    case 7: return {5, "S", IDS_ZT527_CH_RADIATION};
    case 8: return {6, "UV", IDS_ZT527_CH_UV};
    case 9: return {7, "RAIN", IDS_ZT527_CH_RAIN};
    case 10: return {8, "SPEED", IDS_ZT527_CH_WIND_SPEED};
    case 11: return {9, "DIR", IDS_ZT527_CH_WIND_DIRECTION};
    case 12: return {10, "BIN", IDS_ZT527_CH_BINARY};
    default: return {0, nullptr, IDS_ZT527_CH_INPUT};
    }
}

// The rows are split into three parts because Zt527CommandRows passes them separately to
// Zt512JoinCommandRows, along with the delete command and the direct-connection flag.
const site_command_row_t kZt527PartA[] = {
    DeviceCommandRow(ZT527_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT527_CMD_STATUS, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
};
const site_command_row_t kZt527PartB[] = {
    DeviceCommandRow(ZT527_CMD_SETTINGS, IDS_DEVICE_CMD_SETTINGS, 267, 1, 0, 0),
    DeviceCommandRow(ZT527_CMD_CLEAR_MEMORY, IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0, 0),
    DeviceCommandRow(ZT527_CMD_CLEAR_ALARMS, IDS_ZT512_CMD_CLEAR_ALARMS, 0, 0, 0, 0),
    DeviceCommandRow(ZT527_CMD_CLEAR_ERRORS, IDS_ZT512_CMD_CLEAR_ERRORS, 0, 0, 0, 0),
    DeviceCommandRow(ZT527_CMD_CLEAR_COUNTERS, IDS_ZT512_CMD_CLEAR_COUNTERS, 0, 0, 0, 0),
    DeviceCommandRow(ZT527_CMD_SIGNAL, IDS_ZT512_CMD_SIGNAL, 0, 0, 0, 0),
    DeviceCommandRow(ZT527_CMD_READ_AFTER_FAILURE, IDS_ZT527_CMD_READ_AFTER_FAILURE, 0, 0, 0, 0),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT527_CMD_CANCEL_PENDING, IDS_ZT512_CMD_CANCEL_PENDING, 0, 0, 0, 0),
    DeviceCommandRow(ZT527_CMD_DELETE, IDS_ZT512_CMD_DELETE, 0, 0, 0, 0),
};
// IsCommandEnabled allows the three commands of this part only over a direct connection to the
// logger.
const site_command_row_t kZt527PartC[] = {
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT527_CMD_WIFI_CONFIG, IDS_ZT527_CMD_WIFI_CONFIG, 315, 1, 1, 0),
    DeviceCommandRow(ZT527_CMD_DIAGNOSTICS, IDS_ZT527_CMD_DIAGNOSTICS, 314, 1, 1, 1),
    DeviceCommandRow(ZT527_CMD_FIRMWARE, IDS_ZT512_CMD_FIRMWARE, 315, 0, 0, 0),
};

} // namespace

// --- the plain functions -------------------------------------------------------------------

uint8_t Zt527Byte(const vqxc_zt527_logger_t &l, int at) { return l.block[at]; }
// Low byte first: bytes 0F 02 (hex) give 0x020F, which is 527. The byte at + 1 is read too, so at
// may not be the last byte of the block.
uint16_t Zt527Word(const vqxc_zt527_logger_t &l, int at)
{
    return static_cast<uint16_t>(l.block[at] | (l.block[at + 1] << 8));
}
uint16_t Zt527Serial(const vqxc_zt527_logger_t &l) { return Zt527Word(l, ZT527_B_SERIAL); }

// The result points into data itself, not to a copy, so it may be used only as long as data stays
// in place; the class keeps its lock for that time. Null means no record has this serial number.
const vqxc_zt527_logger_t *Zt527FindLogger(const vqxc_zt512_data_t *data, int number)
{
    const vqxc_zt527_logger_t *found = nullptr;
    // Serial number 0 stands for no logger throughout this code. Without this test, a record whose
    // serial number is 0 would be found as a match.
    if (number == 0)
        return nullptr;
    zt527_each(data, [&](const vqxc_zt527_logger_t &l) {
        if (Zt527Serial(l) != number)
            return true;
        found = &l;
        return false;
    });
    return found;
}

// An unnamed logger is shown by its serial number, so the result is not empty. Code that needs the
// name as stored, such as FindNamedLogger, reads the field directly instead.
QString Zt527LoggerName(const vqxc_zt527_logger_t &l)
{
    const std::string name = zt527_name_field(l);
    if (!name.empty())
        return QString::fromStdString(name);
    return format_text(QStringLiteral("ZT-527 nr %d"), static_cast<int>(Zt527Serial(l)));
}

// Unlike Zt527LoggerName, this ignores the stored name, and it gives an empty text for a null
// record or serial number 0.
QString Zt527LoggerTypeText(const vqxc_zt527_logger_t *l)
{
    if (l == nullptr || Zt527Serial(*l) == 0)
        return {};
    return format_text(QStringLiteral("ZT-527 nr %d"), static_cast<int>(Zt527Serial(*l)));
}

// An input counts only when it is switched on and its kind is one that zt527_group knows. The
// index is not checked here, so callers must keep it within 0 to ZT527_INPUTS - 1.
bool Zt527InputUsed(const vqxc_zt527_logger_t &l, int i)
{
    const uint8_t kind = l.block[ZT527_B_KIND + i];
    return l.block[ZT527_B_CH_ON + i] != 0 && kind >= 1 && kind <= 12;
}

// Inputs of one group get an ordinal only when there are at least two of them. With kinds 1, 3 and
// 2 on the first three inputs and no others of those groups, the short names are T1, RH and T2.
QString Zt527ChannelName(const vqxc_zt527_logger_t &l, int i, bool short_form, bool lower)
{
    if (i < 0 || i >= ZT527_INPUTS)
        return {};
    const zt527_group_t group = zt527_group(l.block[ZT527_B_KIND + i]);
    // An input of unknown kind is named by its position counted from 1, in the short form as well,
    // since its group has no short name.
    if (group.group == 0)
        return format_text(QStringLiteral("%s %d"), load_string(IDS_ZT527_CH_INPUT), i + 1);
    int count = 0, ordinal = 0;
    // Switched-off inputs are counted too, because only the kind is looked at. Switching an input
    // on or off therefore does not renumber the others.
    for (int k = 0; k < ZT527_INPUTS; ++k)
        if (zt527_group(l.block[ZT527_B_KIND + k]).group == group.group) {
            ++count;
            if (k <= i)
                ++ordinal;
        }
    QString name = short_form ? QString::fromLatin1(group.short_name) : load_string(group.long_name);
    // Lower case applies to the long names only; short ones such as RH keep their capitals. The
    // empty test is needed because name[0] requires a first character.
    if (!short_form && lower && !name.isEmpty())
        name[0] = name[0].toLower();
    // The ordinal follows the short name directly and the long name after a space.
    if (count >= 2)
        name += short_form ? QString::number(ordinal) : QStringLiteral(" %1").arg(ordinal);
    return name;
}

bool Zt527HasRainChannel(const vqxc_zt527_logger_t &l)
{
    for (int i = 0; i < ZT527_INPUTS; ++i)
        if (l.block[ZT527_B_CH_ON + i] != 0 && l.block[ZT527_B_KIND + i] == 9)
            return true;
    return false;
}

// The flag byte selects a doubled count. When it is set, the result fits its 16 bits only for
// values up to 32767.
uint16_t Zt527ScaleRain(const vqxc_zt527_logger_t &l, uint32_t value)
{
    return static_cast<uint16_t>(l.block[ZT527_B_RAIN_DOUBLE] != 0 ? value * 2 : value);
}

// The reverse of Zt527ScaleRain. With the flag set the shift drops an odd unit: 7 becomes 3, which
// scales back to 6.
uint16_t Zt527UnscaleRain(const vqxc_zt527_logger_t &l, uint32_t value)
{
    return static_cast<uint16_t>(l.block[ZT527_B_RAIN_DOUBLE] != 0 ? value >> 1 : value);
}

// The state byte counts only while the device itself is in order. With device_ok false, no logger
// is connected, whatever its last record says.
bool Zt527LoggerConnected(const vqxc_zt527_logger_t *l, bool device_ok)
{
    return device_ok && l != nullptr && Zt527Serial(*l) != 0 && l->block[ZT527_B_STATE] == 2;
}

// State 3 is tested without the serial number, so callers that care about an empty record have to
// check that themselves, as Zt527LoggerProblems does first.
bool Zt527LoggerUnsupported(const vqxc_zt527_logger_t *l, bool device_ok)
{
    return device_ok && l != nullptr && l->block[ZT527_B_STATE] == 3;
}

// One nonzero byte among these is enough. This is wider than the test in LoadLoggerSettings, which
// looks at ZT527_B_PENDING alone before it offers the pending copy.
bool Zt527SettingsPending(const vqxc_zt527_logger_t *l)
{
    if (l == nullptr)
        return false;
    // The cast gives the braced list a single element type, which the range loop needs.
    for (int at : {int(ZT527_B_PENDING), 435, 436, 437, 438, 439, 441})
        if (l->block[at] != 0)
            return true;
    return false;
}

// Returns the number of problem lines and, if text is not null, the lines themselves.
// Zt527LoggerIconIndex passes null because it only needs to know whether there are any.
int Zt527LoggerProblems(const vqxc_zt527_logger_t *logger, bool device_ok, QString *text)
{
    QStringList lines;
    // Each exit goes through this, so the caller's text is overwritten even when there is nothing
    // to report and no earlier text is left standing.
    const auto done = [&] {
        if (text != nullptr)
            *text = lines.join(QStringLiteral("\r\n"));
        return static_cast<int>(lines.size());
    };
    if (logger == nullptr || Zt527Serial(*logger) == 0)
        return done();
    const vqxc_zt527_logger_t &l = *logger;
    const auto b = [&](int at) { return l.block[at] != 0; };
    // For an unsupported logger this is the only line; the rest of its record is not interpreted.
    if (Zt527LoggerUnsupported(logger, device_ok)) {
        lines << load_string(IDS_ZT512_PROBLEM_UNSUPPORTED);
        return done();
    }
    // Lost contact does not end the list. The flags below are still reported from the last record
    // held.
    if (!Zt527LoggerConnected(logger, device_ok)) {
        QString line = load_string(IDS_ZT527_PROBLEM_NO_CONTACT);
        const uint32_t lost = zt527_u32(l, ZT527_B_LOST_TIME);
        // The time of the loss goes in front of the closing full stop: "X." becomes "X (time).". A
        // translated text that does not end in a full stop is left as it is.
        if (b(ZT527_B_LOST_VALID) && lost != 0 && line.endsWith(QLatin1Char('.'))) {
            std::string when;
            FormatDateTime(when, lost);
            line.chop(1);
            line += QStringLiteral(" (") + QString::fromStdString(when) + QStringLiteral(").");
        }
        lines << line;
    }
    const uint8_t op = l.block[ZT527_B_OP_ERROR];
    // The seven texts must have consecutive identifiers, because code 3 loads the first identifier
    // plus 2. Codes outside 1 to 7 add no line.
    if (op >= 1 && op <= 7)
        lines << load_string(IDS_ZT527_OP_ERROR_1 + op - 1);
    // Levels 0, 1 and 2 count as a problem, so the icon for these levels also comes from its
    // problem group.
    if (l.block[ZT527_B_BATTERY] <= 2)
        lines << load_string(IDS_ZT527_PROBLEM_BATTERY);
    if (b(ZT527_B_ERR_MIS))
        lines << load_string(IDS_ZT527_PROBLEM_REC_ERROR);
    if (b(ZT527_B_ALARM_POWER))
        lines << load_string(IDS_ZT527_PROBLEM_POWER);
    for (int i = 0; i < ZT527_INPUTS; ++i) {
        if (!Zt527InputUsed(l, i))
            continue;
        const QString input = Zt527ChannelName(l, i, false, false);
        const auto line = [&](unsigned id) {
            lines << format_text(QStringLiteral("%s - %s"), input, load_string(id));
        };
        if (b(ZT527_B_CH_LO + i))
            line(IDS_ZT527_PROBLEM_LO);
        if (b(ZT527_B_CH_HI + i))
            line(IDS_ZT527_PROBLEM_HI);
        // A latched alarm is listed as a past one only while the live alarm of the same limit is
        // off; otherwise one limit would give two lines and count twice.
        if (b(ZT527_B_CH_LATCH_LO + i) && !b(ZT527_B_CH_LO + i))
            line(IDS_ZT527_PROBLEM_PAST_LO);
        if (b(ZT527_B_CH_LATCH_HI + i) && !b(ZT527_B_CH_HI + i))
            line(IDS_ZT527_PROBLEM_PAST_HI);
        if (b(ZT527_B_CH_ERR + i))
            line(IDS_ZT527_PROBLEM_MEAS);
    }
    // The order of the rows is the order of the lines. Rows with two tests are past conditions
    // that give way to the live one: byte 60 is reported only while byte 59 is zero.
    const struct {
        bool on;
        unsigned text;
    } rows[] = {
        {b(52) && !b(51), IDS_ZT527_PROBLEM_PAST_POWER},
        {b(53), IDS_ZT527_PROBLEM_FLASH0},
        {b(54), IDS_ZT527_PROBLEM_FLASH1},
        {b(55), IDS_ZT527_PROBLEM_FLASH2},
        {b(56), IDS_ZT527_PROBLEM_FLASH3},
        {b(57), IDS_ZT527_PROBLEM_CLOCK},
        {b(58), IDS_ZT527_PROBLEM_IIC},
        {b(59), IDS_ZT527_PROBLEM_WIFI_VOLTAGE},
        {b(60) && !b(59), IDS_ZT527_PROBLEM_PAST_WIFI_VOLTAGE},
        {b(61), IDS_ZT527_PROBLEM_REC_VOLTAGE},
        {b(62) && !b(61), IDS_ZT527_PROBLEM_PAST_REC_VOLTAGE},
    };
    for (const auto &row : rows)
        if (row.on)
            lines << load_string(row.text);
    return done();
}

// Returns the number of activity lines, of which there are at most two. A null or unsupported
// logger gives none, and text is then set to empty.
int Zt527LoggerActivity(const vqxc_zt527_logger_t *l, bool device_ok, bool direct, QString *text)
{
    QStringList lines;
    if (l != nullptr && !Zt527LoggerUnsupported(l, device_ok)) {
        // The progress of reading is left out over a direct connection; pending settings are
        // reported in both cases.
        if (l->block[ZT527_B_READING] != 0 && !direct) {
            // The total may be zero, and then the text without a percentage is used, which avoids
            // dividing by zero. Otherwise 150 of 600 gives 150 * 100 / 600 = 25; the largest
            // product, 65535 * 100, fits an unsigned int.
            const uint16_t all = Zt527Word(*l, ZT527_B_READ_ALL);
            lines << (all != 0 ? format_string(IDS_ZT527_READING_PERCENT,
                                               static_cast<int>(Zt527Word(*l, ZT527_B_READ_DONE) *
                                                                100u / all))
                               : load_string(IDS_ZT527_READING));
        }
        if (Zt527SettingsPending(l))
            lines << load_string(IDS_ZT527_SETTINGS_PENDING);
    }
    if (text != nullptr)
        *text = lines.join(QStringLiteral("\r\n"));
    return static_cast<int>(lines.size());
}

// With now 1000, last contact 990 and an interval of 60 (correction smaller), age is 11 and shows
// as "<1 min", while next is 60 - 11 = 49 and shows as "<50 s". The text is empty when there has
// been no contact yet.
QString Zt527ContactText(uint32_t now, const vqxc_zt527_logger_t *l)
{
    if (l == nullptr || Zt527Serial(*l) == 0)
        return {};
    const uint32_t last = zt527_u32(*l, ZT527_B_LAST_CONTACT);
    if (last == 0)
        return {};
    // A contact after the record's time counts as now.
    const int64_t age = std::max<int64_t>(0, int64_t(now) - int64_t(last) + 1);
    QString text = load_string(IDS_ZT527_CONTACT_PREV);
    text += age <= 60 ? QStringLiteral("<1 min") : Zt512SpanText(age);
    text += QStringLiteral(", ") + load_string(IDS_ZT527_CONTACT_NEXT);
    // The longer of the two periods sets the expected contact. The sum is signed because a late
    // logger makes it negative.
    const int64_t next =
        int64_t(std::max(Zt527Word(*l, ZT527_B_INTERVAL), Zt527Word(*l, ZT527_B_CORRECTION))) - age;
    // A contact up to 4 seconds late still shows as "<10 s"; later than that, a question mark says
    // the time is unknown. From 10 to 59 seconds the value is raised to the next ten: 10 gives
    // "<20 s" and 59 gives "<60 s".
    if (next < -4)
        text += QStringLiteral("?");
    else if (next <= 9)
        text += QStringLiteral("<10 s");
    else if (next < 60)
        text += format_text(QStringLiteral("<%d s"), static_cast<int>(next / 10 * 10 + 10));
    else
        text += Zt512SpanText(next);
    return text;
}

// Index 0 is the icon for a logger that is missing, unsupported or out of contact. Otherwise the
// index is the battery level plus 1, plus 8 with problems, plus 16 on external power, so 1 to 32.
// Level 5 with a problem and no external power gives 14.
int Zt527LoggerIconIndex(const vqxc_zt527_logger_t *l, bool device_ok)
{
    if (l == nullptr || Zt527Serial(*l) == 0 || Zt527LoggerUnsupported(l, device_ok) ||
        !Zt527LoggerConnected(l, device_ok))
        return 0;
    const int level = l->block[ZT527_B_BATTERY];
    // A level above 7 would run into the next group of eight icons and show a state the logger
    // does not have.
    if (level > 7)
        return 0;
    int index = level + 1;
    if (Zt527LoggerProblems(l, device_ok, nullptr) > 0)
        index += 8;
    if (l->block[ZT527_B_EXT_POWER] != 0)
        index += 16;
    return index;
}

// Builds the editable settings from one of two sources: the pending copy, which already has the
// layout of the settings block, or the logger's own record, whose fields lie elsewhere and are
// moved one by one.
vqxc_zt527_settings_t Zt527ExtractSettings(const vqxc_zt527_logger_t &l, bool use_pending)
{
    vqxc_zt527_settings_t s{};
    uint8_t *o = s.block;
    const uint8_t *b = l.block;
    if (use_pending) {
        std::memcpy(o, b + ZT527_B_PENDING_COPY, VQXC_ZT527_SETTINGS_SIZE);
        // Bytes 131 to 133 are the change flags that Zt527CompareSettings sets. Flags left from
        // the earlier edit would mark sections as changed in this one.
        o[131] = o[132] = o[133] = 0;
        return s;
    }
    // Arguments are the offset in the settings, the offset in the logger's record and the length.
    // Bytes not filled below, among them the change flags, keep the zero from the initialisation.
    const auto copy = [&](int to, int from, int n) { std::memcpy(o + to, b + from, size_t(n)); };
    // Bytes 134 and 135 hold the logger number; EditLoggerSettings sets the same two bytes again
    // in the group record.
    copy(134, 0, 2);
    copy(0, 122, 4);
    copy(4, 126, 2);
    copy(6, 240, 32);
    copy(38, 272, 4);
    o[42] = b[176];
    o[43] = b[177];
    o[44] = b[276];
    o[45] = b[234];
    o[46] = b[235];
    o[47] = b[236];
    o[49] = b[105];
    copy(50, 106, 16);
    copy(66, 544, 32);
    o[98] = b[576];
    copy(99, 577, 32);
    return s;
}

// Marks in b which of three sections differ from a: bytes 0 to 65 in flag 131, 66 to 98 in 132 and
// 99 to 130 in 133. A change in byte 98 alone sets only 132. Flags are set but not cleared, so b
// must come in with zeros there, as Zt527ExtractSettings leaves them.
void Zt527CompareSettings(const vqxc_zt527_settings_t &a, vqxc_zt527_settings_t &b)
{
    if (std::memcmp(a.block, b.block, 66) != 0)
        b.block[131] = 1;
    if (std::memcmp(a.block + 66, b.block + 66, 33) != 0)
        b.block[132] = 1;
    if (std::memcmp(a.block + 99, b.block + 99, 32) != 0)
        b.block[133] = 1;
}

// Each logger gives its no-contact row first, then a low and a high row for each used input, then
// the power row. The names are built from the record as it is now, so data must not change during
// the call.
std::vector<device_alarm_entry_t> Zt527AlarmRows(const vqxc_zt512_data_t *data,
                                                 std::vector<zt512_absent_alarm_t> &absent)
{
    std::vector<device_alarm_entry_t> rows;
    zt527_each(data, [&](const vqxc_zt527_logger_t &l) {
        const QString name = Zt527LoggerName(l);
        const int32_t n = Zt527Serial(l);
        rows.push_back(Zt512AlarmRow(
            ZT527_ALARM_NO_LOGGER, n,
            format_text(QStringLiteral("%s: %s"), name, load_string(IDS_ZT527_ALARM_NO_LOGGER))));
        for (int i = 0; i < ZT527_INPUTS; ++i) {
            if (!Zt527InputUsed(l, i))
                continue;
            const QString input = Zt527ChannelName(l, i, false, false);
            // The alarm code carries the input index: the third input's low alarm is
            // ZT527_ALARM_LO + 2. The low and high code ranges must therefore each leave room for
            // ZT527_INPUTS codes.
            rows.push_back(Zt512AlarmRow(
                static_cast<uint16_t>(ZT527_ALARM_LO + i), n,
                format_text(QStringLiteral("%s: %s - %s"), name, input, load_string(IDS_ZT527_ALARM_LO))));
            rows.push_back(Zt512AlarmRow(
                static_cast<uint16_t>(ZT527_ALARM_HI + i), n,
                format_text(QStringLiteral("%s: %s - %s"), name, input, load_string(IDS_ZT527_ALARM_HI))));
        }
        rows.push_back(Zt512AlarmRow(
            ZT527_ALARM_POWER, n,
            format_text(QStringLiteral("%s: %s"), name, load_string(IDS_ZT527_ALARM_POWER))));
        return true;
    });
    // The callback tells whether a logger number is present in data, so that alarms belonging to
    // absent loggers can be told apart from the rows built above.
    Zt512AppendAbsentRows(rows, absent, IDS_ZT527_ALARM_ABSENT, [&](int32_t logger) {
        return Zt527FindLogger(data, logger) != nullptr;
    });
    return rows;
}

std::vector<site_command_row_t> Zt527CommandRows(bool direct)
{
    return Zt512JoinCommandRows(kZt527PartA, kZt527PartB, kZt527PartC, ZT527_CMD_DELETE, direct);
}

// --- the class -----------------------------------------------------------------------------

CDeviceZT527::CDeviceZT527(vqxc::device *device, CSite *site) : CDeviceZt512Family(device, site) {}

std::vector<device_alarm_entry_t> CDeviceZT527::BuildAlarmRows(
    const vqxc_zt512_data_t *data, std::vector<zt512_absent_alarm_t> &absent) const
{
    return Zt527AlarmRows(data, absent);
}

std::vector<site_command_row_t> CDeviceZT527::BuildCommandRows(bool direct) const
{
    return Zt527CommandRows(direct);
}

// Runs the test on the record while the lock is held. The record must not be kept after that, so
// callers copy what they need inside the test. False means either that the logger was not found or
// that the test failed.
template <class F> bool CDeviceZT527::WithLogger(int number, F &&test) const
{
    if (device_ == nullptr)
        return false;
    // Locking is not a const operation, but the queries that use this are; hence the cast.
    auto &self = const_cast<CDeviceZT527 &>(*this);
    self.Lock();
    const vqxc_zt527_logger_t *l = FindLogger(number);
    const bool on = l != nullptr && test(*l);
    self.Unlock();
    return on;
}

void CDeviceZT527::GetFunctionText(int code, QString &text) const
{
    FunctionText(code, IDS_ZT527_EV_READ_AFTER_FAILURE, text);
}

// The parameter is a logger number. Only the stored name is given, so an unnamed or unknown logger
// leaves the text empty, without the serial number text of GetLoggerName.
void CDeviceZT527::GetAlarmParamText(int param, QString &text) const
{
    text.clear();
    WithLogger(param, [&](const vqxc_zt527_logger_t &l) {
        text = QString::fromStdString(zt527_name_field(l));
        return true;
    });
}

// Takes no lock. The caller must hold it from before this call until it has finished with the
// returned pointer.
const vqxc_zt527_logger_t *CDeviceZT527::FindLogger(int number) const
{
    return Zt527FindLogger(Data(), number);
}

// A record passed in is used as it is and the number is then ignored; with null, the number is
// looked up. The text is built before unlocking, because it is read from the shared record.
QString CDeviceZT527::GetLoggerName(const vqxc_zt527_logger_t *logger, int number) const
{
    if (device_ == nullptr)
        return QStringLiteral("???");
    auto &self = const_cast<CDeviceZT527 &>(*this);
    self.Lock();
    if (logger == nullptr)
        logger = FindLogger(number);
    const QString name = logger != nullptr ? Zt527LoggerName(*logger) : QStringLiteral("???");
    self.Unlock();
    return name;
}

bool CDeviceZT527::IsLoggerReady(int number) const
{
    const bool ok = DeviceOk();
    return ok && WithLogger(number, [&](const vqxc_zt527_logger_t &l) {
               return Zt527LoggerConnected(&l, ok);
           });
}

// The checks run in order: the record's hidden byte, then a right for the whole device (logger 0),
// then a right for this logger. A device-wide right shows every logger not marked hidden, and
// without a site there are no rights to check.
bool CDeviceZT527::IsLoggerHidden(const vqxc_zt527_logger_t *logger) const
{
    if (logger == nullptr || logger->block[ZT527_B_HIDDEN] != 0)
        return true;
    if (site_ == nullptr)
        return false;
    auto &config = site_->Config();
    const auto id = static_cast<uint32_t>(GetId());
    if (config.CheckDeviceRights(id, 0, 0))
        return false;
    return !config.CheckDeviceRights(id, Zt527Serial(*logger), 1);
}

// Gives 0 when no logger is visible, the same value that the commands take as no selection.
int CDeviceZT527::FirstVisibleLogger() const
{
    if (device_ == nullptr)
        return 0;
    auto &self = const_cast<CDeviceZT527 &>(*this);
    int first = 0;
    self.Lock();
    zt527_each(Data(), [&](const vqxc_zt527_logger_t &l) {
        if (IsLoggerHidden(&l))
            return true;
        first = Zt527Serial(l);
        return false;
    });
    self.Unlock();
    return first;
}

bool CDeviceZT527::IsSettingsWritePending(int number) const
{
    return WithLogger(number, [](const vqxc_zt527_logger_t &l) { return Zt527SettingsPending(&l); });
}

// The selection is loaded once, so all tests of one call refer to the same logger even if the
// selection changes meanwhile.
bool CDeviceZT527::IsCommandEnabled(int command, int argument) const
{
    const int s = selected_.load();
    // Readiness and the test take the lock one after the other, so the record may change in
    // between. This only decides whether a command is offered; ExecuteCommand checks readiness
    // again before it sends an order.
    const auto ready_and = [&](auto &&test) { return IsLoggerReady(s) && WithLogger(s, test); };
    switch (command) {
    // The data and status views need only their template, so they can be opened while the logger
    // is out of contact.
    case ZT527_CMD_DATA: return Zt512ViewTemplate(site_, "CViewZT527Data") != nullptr;
    case ZT527_CMD_STATUS: return Zt512ViewTemplate(site_, "CViewZT527Status") != nullptr;
    case ZT527_CMD_DIAGNOSTICS:
        return Zt512ViewTemplate(site_, "CViewZT527WifiDebug") != nullptr && IsLoggerReady(s) &&
               IsDirectConnection();
    // The module's configuration sheet and firmware dialog come from their folder.
    case ZT527_CMD_WIFI_CONFIG:
        return IsLoggerReady(s) && IsDirectConnection() && zt527_wifi_config_sheet.available();
    case ZT527_CMD_FIRMWARE:
        return IsLoggerReady(s) && IsDirectConnection() && zt527_firmware_dialog.available();
    case ZT527_CMD_SETTINGS: return IsLoggerReady(s) && zt527_settings_sheet.available();
    case ZT527_CMD_SIGNAL:
    case ZT527_CMD_READ_AFTER_FAILURE: return IsLoggerReady(s);
    case ZT527_CMD_CLEAR_MEMORY:
        // Clearing is offered only while the memory is not already marked as erased.
        return ready_and([](const vqxc_zt527_logger_t &l) { return l.block[ZT527_B_MEM_ERASED] == 0; });
    case ZT527_CMD_CLEAR_ALARMS:
        return ready_and([](const vqxc_zt527_logger_t &l) {
            if (l.block[ZT527_B_LATCH_POWER] != 0)
                return true;
            // Inputs are taken by kind and not by their on switch, so an alarm latched on an input
            // that was switched off later can still be cleared.
            for (int i = 0; i < ZT527_INPUTS; ++i)
                if (l.block[ZT527_B_KIND + i] != 0 &&
                    (l.block[ZT527_B_CH_LATCH_LO + i] != 0 || l.block[ZT527_B_CH_LATCH_HI + i] != 0))
                    return true;
            return false;
        });
    case ZT527_CMD_CLEAR_ERRORS:
        return ready_and([](const vqxc_zt527_logger_t &l) {
            for (int at = 58; at <= 62; ++at)
                if (l.block[at] != 0)
                    return true;
            return false;
        });
    // IsLoggerReady is not required here, so a logger that no longer reports can still be deleted.
    case ZT527_CMD_DELETE: return !IsDirectConnection();
    // Settings can wait for a logger that is out of contact, so cancelling them does not ask for a
    // ready logger either.
    case ZT527_CMD_CANCEL_PENDING: return IsSettingsWritePending(s);
    case ZT527_CMD_CLEAR_COUNTERS:
        return ready_and([](const vqxc_zt527_logger_t &l) {
            return l.block[ZT527_B_ROUTER_FAIL] != 0 || l.block[ZT527_B_SERVER_FAIL] != 0;
        });
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

// Returns 1 when the command was carried out or its edit was cancelled in the sheet, and 0 when it
// was refused or failed, for the commands handled here.
int CDeviceZT527::ExecuteCommand(int command, int variant, int argument)
{
    const int s = selected_.load();
    // The selection is tested first, so that without one there is no communication check at all.
    const auto checked = [&] { return s != 0 && CheckCommunication() && IsLoggerReady(s); };
    const auto order = [&](int function, unsigned title) {
        return checked() && LoggerRequest(function, title, s) ? 1 : 0;
    };
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenLoggerData(0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenLoggerData(1, variant);
    case DEVICE_CMD_REPORT_24H: return OpenLoggerData(2, variant);
    case ZT527_CMD_DATA:
    case ZT527_CMD_STATUS:
    case ZT527_CMD_DIAGNOSTICS: {
        // These names must match those tested in IsCommandEnabled, or a command would be enabled
        // and then find no template.
        const char *view = command == ZT527_CMD_DATA     ? "CViewZT527Data"
                           : command == ZT527_CMD_STATUS ? "CViewZT527Status"
                                                         : "CViewZT527WifiDebug";
        if (doc_template *tpl = Zt512ViewTemplate(site_, view))
            return OpenView(command, tpl, 0);
        return 0;
    }
    case ZT527_CMD_SETTINGS: return EditLoggerSettings(s) ? 1 : 0;
    case ZT527_CMD_CLEAR_MEMORY: return order(ZT512_FN_CLEAR_MEMORY, IDS_ZTP_REQ_ERASE);
    case ZT527_CMD_CLEAR_ALARMS: return order(ZT512_FN_CLEAR_ALARMS, IDS_DEVICE_REQ_WRITE_SETTINGS);
    case ZT527_CMD_CLEAR_ERRORS: return order(ZT512_FN_CLEAR_ERRORS, IDS_DEVICE_REQ_WRITE_SETTINGS);
    case ZT527_CMD_CLEAR_COUNTERS:
        return order(ZT512_FN_CLEAR_COUNTERS, IDS_DEVICE_REQ_WRITE_SETTINGS);
    case ZT527_CMD_SIGNAL: return order(ZT512_FN_SIGNAL, IDS_DEVICE_REQ_READ_SETTINGS);
    case ZT527_CMD_READ_AFTER_FAILURE:
        return order(ZT527_FN_READ_AFTER_FAILURE, IDS_DEVICE_REQ_WRITE_SETTINGS);
    case ZT527_CMD_CANCEL_PENDING:
        // This bypasses the checks of order() on purpose of the command itself: the settings to
        // cancel may belong to a logger that is not in contact.
        return s != 0 && LoggerRequest(ZT512_FN_CANCEL_PENDING, IDS_DEVICE_REQ_WRITE_SETTINGS, s)
                   ? 1
                   : 0;
    case ZT527_CMD_DELETE: {
        if (s == 0)
            return 0;
        if (message_box(nullptr, format_string(IDS_ZT527_ASK_DELETE, GetLoggerName(nullptr, s)),
                        QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        // The order matters: the delete request is sent only once exclusive access to the
        // configuration has been granted, and a refusal at either step leaves the configuration
        // copy unsent.
        if (site_ == nullptr || !site_->Config().RequestExclusiveAccess(nullptr) ||
            !LoggerRequest(ZT512_FN_DELETE, IDS_DEVICE_REQ_WRITE_SETTINGS, s))
            return 0;
        // The server drops the logger from its configuration; the copy goes back with it.
        QThread::msleep(1000);
        return site_->Config().ResendServerConfig() ? 1 : 0;
    }
    case ZT527_CMD_WIFI_CONFIG: return EditWifiConfig(s) ? 1 : 0;
    case ZT527_CMD_FIRMWARE: return UpdateWifiFirmware() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

// Reads the module's record and the logger's settings, opens the sheet on both, then writes what
// is needed. A cancelled sheet returns true, since nothing failed; false means a check, a read or
// a write did not succeed.
bool CDeviceZT527::EditWifiConfig(int number)
{
    if (!zt527_wifi_config_sheet.available() || !CheckCommunication() ||
        !(IsLoggerReady(number) || IsDirectConnection()))
        return false;
    zt527_wifi_form_t form;
    if (!ReadSettingsRecord(ZT512_FN_WIFI_READ, vqxc_zt512_wifi_serialize, &form.wifi))
        return false;
    // The version is taken before the sheet opens, because the sheet works on the same record; the
    // update question at the end uses this value.
    const int version = Zt512WifiVersion(form.wifi);
    Zt512WarnWifiVersion(version);
    vqxc_zt527_settings_t unedited{};
    if (!LoadLoggerSettings(number, &unedited, &form.logger))
        return false;
    form.settings = unedited;
    if (!zt527_wifi_config_sheet(*this, form))
        return true;
    Zt527CompareSettings(unedited, form.settings);
    const uint8_t *flags = form.settings.block + 131;
    // The logger's settings are written only if a section changed, and before the module's record.
    // If that write fails, the module's record is not written.
    if ((flags[0] || flags[1] || flags[2]) &&
        !WriteSettingsRecord(ZT512_FN_SETTINGS, vqxc_zt527_settings_serialize, form.settings))
        return false;
    if (!WriteSettingsRecord(ZT512_FN_WIFI_WRITE, vqxc_zt512_wifi_serialize, form.wifi))
        return false;
    if (Zt512AskWifiUpdate(version))
        return UpdateWifiFirmware();
    return true;
}

bool CDeviceZT527::UpdateWifiFirmware()
{
    return Zt512OpenWifiFirmware(*this, zt527_firmware_dialog);
}

bool CDeviceZT527::StartServerFirmwareUpdate(QWidget *parent, vqxc_zt512_fw_reply_t *reply)
{
    return Zt512StartServerFirmwareUpdate(*this, parent, reply);
}

// On false the settings are all zero, but the copy may already be filled, for instance when the
// question about pending settings is cancelled.
bool CDeviceZT527::LoadLoggerSettings(int number, vqxc_zt527_settings_t *settings,
                                      vqxc_zt527_logger_t *copy)
{
    *settings = vqxc_zt527_settings_t{};
    *copy = vqxc_zt527_logger_t{};
    if (!CheckCommunication() || !IsLoggerReady(number))
        return false;
    // The record is copied under the lock and everything after works on the copy, so the lock is
    // not held while the user answers a question or edits.
    if (!WithLogger(number, [&](const vqxc_zt527_logger_t &l) {
            *copy = l;
            return true;
        }))
        return false;
    bool use_pending = false;
    if (copy->block[ZT527_B_PENDING] != 0 && !AskPendingCopy(IDS_ZT527_ASK_PENDING, &use_pending))
        return false;
    *settings = Zt527ExtractSettings(*copy, use_pending);
    return true;
}

bool CDeviceZT527::EditLoggerSettings(int number)
{
    if (!zt527_settings_sheet.available())
        return false;
    zt527_settings_form_t form;
    vqxc_zt527_settings_t unedited{};
    if (!LoadLoggerSettings(number, &unedited, &form.logger))
        return false;
    form.settings = unedited;
    if (!zt527_settings_sheet(*this, form))
        return true;
    // A sheet that chose no loggers means the edited one alone.
    if (form.chosen.empty())
        form.chosen.push_back(static_cast<uint16_t>(number));
    Zt527CompareSettings(unedited, form.settings);
    const uint8_t *f = form.settings.block;
    // The write is skipped only when the edited logger is the sole target and no section changed.
    // With other loggers chosen the settings are sent even unchanged, because those loggers may
    // hold different ones.
    if (form.chosen.size() == 1 && form.chosen[0] == number && f[131] == 0 && f[132] == 0 &&
        f[133] == 0)
        return true;
    auto group = std::make_unique<vqxc_zt527_group_settings_t>();
    // The length is that of the group block, so it must not exceed the settings block it is copied
    // from. The change flags in bytes 131 to 133 go along with it.
    std::memcpy(group->block, form.settings.block, sizeof group->block);
    // The edited logger's number, low byte first: 527 is stored as 0F 02 (hex).
    group->block[134] = static_cast<uint8_t>(number & 0xFF);
    group->block[135] = static_cast<uint8_t>((number >> 8) & 0xFF);
    return WriteGroupSettings(*group, form, ZT512_FN_GROUP_SETTINGS,
                              vqxc_zt527_group_settings_serialize);
}

// Kind is 0 for the database, 1 for the graph and 2 for the report. A variant of -1 counts as done
// without reading the memory.
int CDeviceZT527::OpenLoggerData(int kind, int variant)
{
    if (variant == -1)
        return 1;
    const int s = selected_.load();
    int size = -1;
    QByteArray image;
    if (!ReadLoggerMemory(s, &size, &image))
        return 0;
    std::string prefix;
    // Without a selected logger or a site the prefix stays empty, and no list is then passed on at
    // all.
    if (s != 0 && site_ != nullptr) {
        char name[512];
        vqxc_radio_series_name(site_->name().c_str(), GetDeviceName(),
                               GetLoggerName(nullptr, s).toUtf8().constData(), "", name, sizeof name);
        prefix = name;
    }
    // The list ends with a null pointer and points into prefix, which therefore has to outlive the
    // OpenLogData call.
    const char *list[] = {prefix.c_str(), nullptr};
    return OpenLogData(size, size > 0 ? image.constData() : nullptr, kind,
                       prefix.empty() ? nullptr : list, 7)
               ? 1
               : 0;
}

// Only stored names are compared, so the serial number text shown for an unnamed logger does not
// match. If two loggers share a name, the first one is taken; with no match, param is left
// untouched.
bool CDeviceZT527::FindNamedLogger(const std::string &name, int *param) const
{
    bool found = false;
    zt527_each(Data(), [&](const vqxc_zt527_logger_t &l) {
        const std::string own = zt527_name_field(l);
        if (own.empty() || own != name)
            return true;
        *param = Zt527Serial(l);
        found = true;
        return false;
    });
    return found;
}

// Entries are appended to whatever the list already holds. Loggers marked hidden in their record
// are left out, while user rights, which IsLoggerHidden also checks, play no part here.
bool CDeviceZT527::GetAlarmParamList(std::vector<device_alarm_param_t> *list)
{
    if (list == nullptr || device_ == nullptr)
        return false;
    Lock();
    zt527_each(Data(), [&](const vqxc_zt527_logger_t &l) {
        if (l.block[ZT527_B_HIDDEN] != 0)
            return true;
        device_alarm_param_t p;
        p.param = Zt527Serial(l);
        const QByteArray name = Zt527LoggerName(l).toUtf8();
        std::strncpy(p.name, name.constData(), sizeof p.name - 1);
        list->push_back(p);
        return true;
    });
    Unlock();
    return true;
}

// Device type 97 is tied to this class here; unregistering sets the same entry to null, so both
// functions must use the same number.
void DeviceRegisterZT527() { DeviceFactoryRegister(97, &DeviceMake<CDeviceZT527>); }
void DeviceUnregisterZT527() { DeviceFactoryRegister(97, nullptr); }
