/*
 * Serves the ZT-514 loggers behind one device connection: turns their polled records into names,
 * value texts, alarm entries, problem lists and command states, and sends the requests of the
 * commands. The live record list is shared with the polling side, so the device methods search it
 * under logger_device_locked and copy out what they need. Commands act on the logger in selected_,
 * which gets the first visible logger while it is 0. The alarm table and the choice of command
 * table are cached and renewed when the record's counters move. Logged data is read first and then
 * opened with the logger's series names.
 */
#include "loggers/zt514_device.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <functional>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/io_module_device.h"
#include "device/zt416_device.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt512_device.h"
#include "records/radio_logger_records.h"
#include "records/zt512_record.h"
#include "site/site.h"
#include "ui/draw_surface.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// ExecuteCommand and IsCommandEnabled ask available() before they use one of these slots, so an
// unset slot gives 0 or a disabled command.
vqxw::slot<int(CDeviceZT514 &device, uint16_t logger)> zt514_settings_window{
    "zt514_settings_window"};
vqxw::slot<int(CDeviceZT514 &device, uint16_t logger)> zt514_operator_code_window{
    "zt514_operator_code_window"};
vqxw::slot<int(CDeviceZT514 &device)> zt514_status_window{"zt514_status_window"};

namespace {

const char kZt514DataView[] = "CViewZT514Data";

// Places of the record's flag blocks.
constexpr int kZt514SwLogging = 13;    // switches1: logging on
constexpr int kZt514Sw2Rain = 3;       // switches2: rain 0.2 mm
// First of eight flags in a row: input i has its flag at 4 + i, so input 7 uses switches2[11].
constexpr int kZt514Sw2Inputs = 4;     // switches2: inputs 1-8 on
constexpr int kZt514StSupplyAlarm = 6; // status: external-power alarm
constexpr int kZt514StSupplyLatch = 7;
constexpr int kZt514ActUsb = 0;        // activity: USB communication
constexpr int kZt514ActErased = 2;     // activity: memory erased
constexpr int kZt514WakeSmsOnSim = 5;  // wake: SMS on the SIM
// Indexes into the record's errors array. Those ending in Latch are paired with their current flag
// in GetLoggerProblems, which shows at most one line for each pair.
enum : int {
    kZt514ErrFlash0 = 0,
    kZt514ErrFlash1 = 1,
    kZt514ErrLoggingEnded = 2,
    kZt514ErrClock = 3,
    kZt514ErrIic = 4,
    kZt514ErrGsmVoltage = 5,
    kZt514ErrGsmVoltageLatch = 6,
    kZt514ErrLogVoltage = 7,
    kZt514ErrLogVoltageLatch = 8,
    kZt514ErrBackup = 9,
    kZt514ErrFlash2 = 10,
    kZt514ErrFlash3 = 11,
    kZt514ErrBackupLatch = 12,
    kZt514ErrSimPin = 13,
};

// One input type: its long name, short name and how its value is shown.
struct zt514_input_type_t {
    unsigned long_name;
    const char *short_name;
    int decimals, group, unit;
};
// Finds the table row of an input type; 0 and anything above 11 give nullptr, which callers take
// as an unknown input. Row 0 is not handed out: it keeps each type at the index of its own number.
const zt514_input_type_t *zt514_input_type(uint8_t type)
{
    static const zt514_input_type_t types[12] = {
        {vqxw::IDS_ZT514_IN_INPUT, "", 0, 6, 35},
        {vqxw::IDS_ZT514_IN_TEMPERATURE, "T", 1, 0, 1},
        {vqxw::IDS_ZT514_IN_TEMPERATURE, "T", 1, 0, 1},
        {vqxw::IDS_ZT514_IN_HUMIDITY, "RH", 1, 2, 4},
        {vqxw::IDS_ZT514_IN_PRESSURE, "P", 1, 1, 6},
        {vqxw::IDS_ZT514_IN_PRESSURE, "P", 1, 1, 5},
        {vqxw::IDS_ZT514_IN_ILLUMINANCE, "R", 3, 6, 33},
        {vqxw::IDS_ZT514_IN_RADIATION, "S", 1, 6, 21},
        {vqxw::IDS_ZT514_IN_UV, "UV", 1, 6, 21},
        {vqxw::IDS_ZT514_IN_RAIN, "RAIN", 1, 3, 18},
        {vqxw::IDS_ZT514_IN_WIND_SPEED, "SPEED", 1, 5, 24},
        {vqxw::IDS_ZT514_IN_WIND_DIR, "DIR", 0, 6, 26},
    };
    return type >= 1 && type <= 11 ? &types[type] : nullptr;
}

// The kind an input's rank counts in: temperatures together, pressures together.
int zt514_kind_of(uint8_t type)
{
    // Type 2 joins 1 and type 5 joins 4, matching the table rows that share both a long and a
    // short name.
    if (type == 2)
        return 1;
    if (type == 5)
        return 4;
    return type;
}

QString zt514_lines(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); }

// Searches the list by serial number; null data is accepted and gives nullptr. The result points
// into the live list, so the callers in this file hold the device lock while they use it.
const vqxc_zt514_logger_t *zt514_find(const vqxc_zt514_data_t *data, uint16_t number)
{
    if (data == nullptr)
        return nullptr;
    for (list_node_t *n = data->loggers.head; n != nullptr; n = n->next) {
        const auto *r = static_cast<const vqxc_zt514_logger_t *>(n->data);
        if (r != nullptr && r->serial == number)
            return r;
    }
    return nullptr;
}

// The command tables: the server link's (with the logger's removal) and the direct link's
// (with the SMS read instead).
#define ZT514_COMMON_ROWS                                                                          \
    DeviceCommandRow(ZT514_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),                     \
        DeviceCommandRow(ZT514_CMD_STATUS, vqxw::IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),             \
        DeviceCommandRow(ZT514_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 0),            \
        DeviceCommandRow(ZT514_CMD_CLEAR_MEMORY, vqxw::IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0),         \
        DeviceCommandRow(ZT514_CMD_CLEAR_ALARMS, vqxw::IDS_ZT514_CMD_CLEAR_ALARMS, 0, 0, 0),       \
        DeviceCommandRow(ZT514_CMD_CLEAR_ERRORS, vqxw::IDS_ZT514_CMD_CLEAR_ERRORS, 0, 0, 0),       \
        DeviceCommandRow(ZT514_CMD_CLEAR_COUNTERS, vqxw::IDS_ZT514_CMD_CLEAR_COUNTERS, 0, 0, 0),   \
        DeviceSeparatorRow(),                                                                      \
        DeviceCommandRow(ZT514_CMD_SMS_SEEN, vqxw::IDS_ZT514_CMD_SMS_SEEN, 0, 0, 0),               \
        DeviceCommandRow(ZT514_CMD_DELETE_SMS, vqxw::IDS_ZT514_CMD_DELETE_SMS, 0, 0, 0),           \
        DeviceCommandRow(ZT514_CMD_SMS_TEST, vqxw::IDS_ZT514_CMD_SMS_TEST, 0, 0, 0),               \
        DeviceCommandRow(ZT514_CMD_OPERATOR_CODE, vqxw::IDS_ZT514_CMD_OPERATOR_CODE, 0, 0, 0),     \
        DeviceSeparatorRow(), DEVICE_LOGGED_DATA_ROWS, DeviceSeparatorRow(),                       \
        DeviceCommandRow(ZT514_CMD_CANCEL_PENDING, vqxw::IDS_ZT514_CMD_CANCEL_PENDING, 0, 0, 0)

// The rows are handed out as a bare pointer without a count, so the empty last row has to stay.
const site_command_row_t kZt514ServerRows[] = {
    ZT514_COMMON_ROWS,
    DeviceCommandRow(ZT514_CMD_REMOVE, vqxw::IDS_ZT514_CMD_REMOVE, 0, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kZt514DirectRows[] = {
    ZT514_COMMON_ROWS,
    DeviceCommandRow(ZT514_CMD_READ_SMS, vqxw::IDS_ZT514_CMD_READ_SMS, 0, 0, 0),
    site_command_row_t{},
};

} // namespace

// ---- texts and codings ----------------------------------------------------------------------

uint32_t Zt514FirmwareNumber(const vqxc_zt514_logger_t &r)
{
    // Version 1.0.4 becomes 10004 and 1.2.0 becomes 10200, so versions compare as plain numbers as
    // long as minor and build stay below 100.
    return r.fw_major * 10000u + r.fw_minor * 100u + r.fw_build;
}

bool Zt514InputEnabled(const vqxc_zt514_logger_t &r, int input)
{
    return input >= 0 && input < 8 && r.switches2[kZt514Sw2Inputs + input] != 0;
}
bool Zt514LoggingOn(const vqxc_zt514_logger_t &r) { return r.switches1[kZt514SwLogging] != 0; }
bool Zt514RainResolution(const vqxc_zt514_logger_t &r) { return r.switches2[kZt514Sw2Rain] != 0; }

// Needs an input that is both of type 9 and switched on; a rain input that is off does not count.
bool Zt514HasRainGauge(const vqxc_zt514_logger_t &r)
{
    for (int i = 0; i < 8; ++i)
        if (Zt514InputEnabled(r, i) && r.kinds[i] == 9)
            return true;
    return false;
}

bool Zt514PendingWrite(const vqxc_zt514_logger_t &r)
{
    // The order flags follow directly on the waiting settings bytes, so the VQXC_ZT514_P_ places
    // count from there. One flag set is enough.
    const uint8_t *orders = r.pending + VQXC_ZT514_SETTINGS_SIZE;
    for (int at : {VQXC_ZT514_P_SETTINGS, VQXC_ZT514_P_CLEAR_MEMORY, VQXC_ZT514_P_CLEAR_ALARMS,
                   VQXC_ZT514_P_CLEAR_ERRORS, VQXC_ZT514_P_CLEAR_COUNTERS, VQXC_ZT514_P_SMS_TEST,
                   VQXC_ZT514_P_OPERATOR, VQXC_ZT514_P_DELETE_SMS})
        if (orders[at] != 0)
            return true;
    return false;
}

QString Zt514LoggerName(const vqxc_zt514_logger_t &r)
{
    // A name may fill its array without a terminating zero, hence the bounded length. An empty
    // name falls back on the serial number, as in "ZT-514 nr 12".
    const size_t n = strnlen(r.name, sizeof r.name);
    if (n != 0)
        return QString::fromUtf8(r.name, static_cast<qsizetype>(n));
    return QStringLiteral("ZT-514 nr %1").arg(r.serial);
}

QString Zt514LoggerTypeText(const vqxc_zt514_logger_t &r)
{
    return r.serial != 0 ? QStringLiteral("ZT-514 nr %1").arg(r.serial) : QString();
}

// Builds the name from the input's type and, if the logger has several of that kind, from its rank
// among them. With kinds 1, 3, 2 in the first three places and 0 in the rest, the short names are
// T1, RH and T2, because types 1 and 2 are counted together. Inputs count whether they are
// switched on or not, so switching one off renames nothing. An unknown type is named by its
// position instead.
QString Zt514InputName(const vqxc_zt514_logger_t &r, int input, bool short_form, bool lower)
{
    if (input < 0 || input > 7)
        return {};
    const zt514_input_type_t *type = zt514_input_type(r.kinds[input]);
    QString text;
    if (type == nullptr) {
        text = vqxw::load_string(vqxw::IDS_ZT514_IN_INPUT) +
               (short_form ? QStringLiteral("%1") : QStringLiteral(" %1")).arg(input + 1);
    } else {
        const int kind = zt514_kind_of(r.kinds[input]);
        int count = 0, rank = 0;
        for (int i = 0; i < 8; ++i) {
            if (zt514_kind_of(r.kinds[i]) != kind)
                continue;
            ++count;
            if (i <= input)
                ++rank;
        }
        text = short_form ? QString::fromLatin1(type->short_name)
                          : vqxw::load_string(type->long_name);
        if (count >= 2)
            text += (short_form ? QStringLiteral("%1") : QStringLiteral(" %1")).arg(rank);
    }
    // lower affects the long form only; short forms such as RH keep their capitals.
    if (lower && !short_form && !text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Each unit runs on to just below two of the next: 7199 s is still 119 min and 7200 s is 2 h,
// 172799 s is 47 h and 172800 s is 2 d. The divisions round down.
QString Zt514AgeText(int64_t seconds)
{
    if (seconds <= 60)
        return QStringLiteral("<1 min");
    if (seconds <= 7199)
        return QStringLiteral("%1 min").arg(seconds / 60);
    if (seconds <= 172799)
        return QStringLiteral("%1 h").arg(seconds / 3600);
    return QStringLiteral("%1 d").arg(seconds / 86400);
}

// Tells how long ago the last contact was and how soon the next is due. The next one is the larger
// of the two intervals less the age: with interval 600, interval2 0 and a contact 562 s ago, the
// age is 563, next is 37 and the text says "<40 s". A missing serial number or contact time gives
// an empty text.
QString Zt514ContactText(uint32_t now, const vqxc_zt514_logger_t &r)
{
    if (r.serial == 0 || r.last_contact == 0)
        return {};
    // A contact after the server's time (a logger's clock ahead) is as recent as can be.
    const int64_t age = std::max<int64_t>(0, int64_t(now) - int64_t(r.last_contact)) + 1;
    const int64_t w = r.interval, v = r.interval2;
    int64_t next = w - age;
    if (w < v)
        next += v - w;
    QString text = QStringLiteral("poprz.") + Zt514AgeText(age) + QStringLiteral(", nast.");
    // A contact up to 4 s late still reads "<10 s"; later than that it is shown as "?". Exactly 60
    // s goes on to Zt514AgeText and reads "<1 min".
    if (next < -4)
        text += QStringLiteral("?");
    else if (next <= 9)
        text += QStringLiteral("<10 s");
    else if (next < 60)
        text += QStringLiteral("<%1 s").arg((next / 10) * 10 + 10);
    else
        text += Zt514AgeText(next);
    return text + QStringLiteral(" (-%1 dBm)").arg(r.link_level);
}

int16_t Zt514RainCountToTenths(const vqxc_zt514_logger_t &r, int count)
{
    // At 0.2 mm per count 125 counts are 250 tenths; without that setting they are 125.
    return static_cast<int16_t>(static_cast<uint16_t>(count * (Zt514RainResolution(r) ? 2 : 1)));
}

int Zt514RainTenthsToCount(const vqxc_zt514_logger_t &r, int value)
{
    // The way back, rounding down odd tenths at 0.2 mm: 251 gives 125 counts, which read back as
    // 250.
    return Zt514RainResolution(r) ? value >> 1 : value;
}

// The top four bits are an exponent, and an 8-bit mantissa is split between bits 8..11 and bits
// 0..3; bits 4..7 are ignored. Code 0x1203 has exponent 1 and mantissa 2 * 16 + 3 = 35, so it
// gives 35 * 2 * 45 = 3150 thousandths of a lux.
uint32_t Zt514DecodeIlluminance(uint16_t code)
{
    const uint32_t m = ((code >> 8) & 0x0F) * 16u + (code & 0x0F);
    const unsigned e = code >> 12;
    return (uint64_t(m) << e) * 45u > UINT32_MAX ? UINT32_MAX : uint32_t((uint64_t(m) << e) * 45u);
}

// Finds the code whose decoded value lies nearest among exponents 0 to 14. For each exponent it
// tries the mantissas just below and just above the quotient, returns at once on an exact hit and
// otherwise keeps the best so far. For 3150, exponent 0 gives 70 * 45 exactly, so the code is
// 0x0406, although 0x1203 decodes to the same value. An argument of 188743680 or more finds no
// mantissa within 255 and gives code 0.
uint16_t Zt514EncodeIlluminance(uint32_t milli_lux)
{
    uint16_t best = 0;
    uint64_t best_value = 0;
    const auto distance = [milli_lux](uint64_t v) {
        return v > milli_lux ? v - milli_lux : milli_lux - v;
    };
    for (unsigned e = 0; e <= 14; ++e) {
        const uint64_t k = (uint64_t(milli_lux) >> e) / 45u;
        for (uint64_t m : {k, k + 1}) {
            if (m > 255)
                continue;
            const uint16_t code =
                static_cast<uint16_t>((e << 12) | ((m / 16) << 8) | (m % 16));
            const uint64_t value = (m << e) * 45u;
            if (value == milli_lux)
                return code;
            // Strictly smaller, so among equally near values the lower exponent wins: 100 gives
            // mantissa 2 at exponent 0, worth 90, and the same 90 at exponent 1 does not replace
            // it.
            if (distance(value) < distance(best_value)) {
                best = code;
                best_value = value;
            }
        }
    }
    return best;
}

// Values of types 6 and 9 are stored as codes and counts, so they are converted first; the others
// are formatted as stored. The text begins with the short input name, which carries the rank when
// a kind occurs more than once. A missing or unknown type gives an empty text.
QString Zt514InputValueText(const vqxc_zt514_logger_t &r, int input)
{
    if (input < 0 || input > 7)
        return {};
    const uint8_t kind = r.kinds[input];
    const zt514_input_type_t *type = zt514_input_type(kind);
    if (type == nullptr)
        return {};
    int32_t value = r.values[input];
    if (kind == 6)
        value = static_cast<int32_t>(
            std::min<uint32_t>(Zt514DecodeIlluminance(static_cast<uint16_t>(r.values[input])),
                               INT32_MAX));
    else if (kind == 9)
        value = Zt514RainCountToTenths(r, static_cast<uint16_t>(r.values[input]));
    std::string shown;
    CStaticTextDisplayState::FormatValue(shown, value, static_cast<uint8_t>(type->decimals),
                                         type->group, type->unit, true);
    return Zt514InputName(r, input, true, false) + QStringLiteral(": ") +
           QString::fromUtf8(shown).trimmed();
}

QString Zt514InputValues(const vqxc_zt514_logger_t &r)
{
    QString text;
    for (int i = 0; i < 8; ++i) {
        if (!Zt514InputEnabled(r, i) || r.kinds[i] == 0)
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("  ");
        text += Zt514InputValueText(r, i);
    }
    return text;
}

void Zt514AddLoggerIcons(vqxw::image_list &images)
{
    // The same 17 pictures as the Wi-Fi loggers' (the same index meaning).
    for (const QImage &icon : Zt512LoggerIcons())
        images.add(icon);
}

// ---- the device -----------------------------------------------------------------------------

CDeviceZT514::CDeviceZT514(vqxc::device *device, CSite *site) : CDeviceGeneric(device, site) {}

CDeviceZT514::~CDeviceZT514() = default;

// Leaves text as it was for a number outside 1..20. Within that range the numbers without a text
// of their own are named as a plain data write.
void CDeviceZT514::GetFunctionText(int function, QString &text) const
{
    unsigned id = 0;
    switch (function) {
    case 1: id = vqxw::IDS_DEVICE_FN_READ_DATA; break;
    case 3: id = vqxw::IDS_ZTP_FN_CLEAR_MEMORY; break;
    case 4:
    case 5: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    case 8: id = vqxw::IDS_ZT514_FN_CLEAR_ALARMS; break;
    case 9: id = vqxw::IDS_ZT514_FN_CLEAR_ERRORS; break;
    case 10: id = vqxw::IDS_ZT514_FN_REMOVE; break;
    case 12: id = vqxw::IDS_ZT514_FN_CANCEL; break;
    case 17: id = vqxw::IDS_ZT514_FN_READ_SMS; break;
    case 18: id = vqxw::IDS_ZT514_FN_SMS_TEST; break;
    case 20: id = vqxw::IDS_ZT514_FN_DELETE_SMS; break;
    default:
        if (function >= 1 && function <= 20)
            id = vqxw::IDS_DEVICE_FN_WRITE_DATA;
        break;
    }
    if (id != 0)
        text = vqxw::load_string(id);
}

// Copies the record with all its loggers under the device lock, so the caller can work on the
// result without it. The list is cleared first, which lets the same snapshot be filled again. With
// no record false is returned and out stays untouched.
bool CDeviceZT514::Snapshot(snapshot_t *out) const
{
    logger_device_locked lock(*this);
    const vqxc_zt514_data_t *data = LoggerRecordOf<vqxc_zt514_data_t>(device_);
    if (data == nullptr)
        return false;
    out->now = data->now;
    out->revision = data->revision;
    out->changes = data->changes;
    out->direct = data->direct != 0;
    out->memory_blocked = data->memory_blocked != 0;
    out->loggers.clear();
    for (list_node_t *n = data->loggers.head; n != nullptr; n = n->next)
        if (n->data != nullptr)
            out->loggers.push_back(*static_cast<const vqxc_zt514_logger_t *>(n->data));
    return true;
}

bool CDeviceZT514::CopyLogger(uint16_t number, vqxc_zt514_logger_t *out) const
{
    logger_device_locked lock(*this);
    const vqxc_zt514_logger_t *r = zt514_find(LoggerRecordOf<vqxc_zt514_data_t>(device_), number);
    if (r == nullptr)
        return false;
    *out = *r;
    return true;
}

// Returns the alarm entries of all loggers, rebuilt when the record's revision differs from the
// one the table was built for. A logger gives one entry for absence, two for each measured input
// and one for its supply, so one with three inputs gives eight; the pairs in absent_ follow, then
// the end mark. The device lock is taken before alarm_lock_, an order that other code taking both
// must keep.
const device_alarm_entry_t *CDeviceZT514::GetAlarmTable() const
{
    logger_device_locked lock(*this);
    std::lock_guard<std::mutex> guard(alarm_lock_);
    const vqxc_zt514_data_t *data = LoggerRecordOf<vqxc_zt514_data_t>(device_);
    const uint32_t counter = data != nullptr ? data->revision : 0;
    if (alarms_built_ && alarms_ && counter == alarm_counter_)
        return alarms_->data();
    auto table = std::make_shared<std::vector<device_alarm_entry_t>>();
    if (data != nullptr) {
        for (list_node_t *n = data->loggers.head; n != nullptr; n = n->next) {
            const auto *r = static_cast<const vqxc_zt514_logger_t *>(n->data);
            if (r == nullptr)
                continue;
            const QString name = GetLoggerName(r, r->serial);
            table->push_back(LoggerAlarmEntry(
                ZT514_ALARM_ABSENT, 0, r->serial, 0,
                QStringLiteral("%1: %2").arg(name, vqxw::load_string(vqxw::IDS_ZT514_NO_LOGGER))));
            for (int i = 0; i < 8; ++i) {
                if (!Zt514InputEnabled(*r, i) || r->kinds[i] == 0)
                    continue;
                const QString input = Zt514InputName(*r, i, false, false);
                table->push_back(LoggerAlarmEntry(
                    static_cast<uint16_t>(ZT514_ALARM_LOW + i), 0, r->serial, 0,
                    QStringLiteral("%1: %2 - %3")
                        .arg(name, input, vqxw::load_string(vqxw::IDS_ZT514_THRESHOLD_LOW))));
                table->push_back(LoggerAlarmEntry(
                    static_cast<uint16_t>(ZT514_ALARM_HIGH + i), 0, r->serial, 0,
                    QStringLiteral("%1: %2 - %3")
                        .arg(name, input, vqxw::load_string(vqxw::IDS_ZT514_THRESHOLD_HIGH))));
            }
            table->push_back(LoggerAlarmEntry(
                ZT514_ALARM_SUPPLY, 0, r->serial, 0,
                QStringLiteral("%1: %2").arg(name,
                                             vqxw::load_string(vqxw::IDS_ZT514_SUPPLY_ALARM))));
        }
    }
    // The loggers asked about that have left: dropped once they are back.
    std::erase_if(absent_, [&](const std::pair<uint16_t, int32_t> &pair) {
        // Without a record nothing is found, so no pair is dropped until a logger list has come.
        return zt514_find(data, static_cast<uint16_t>(pair.second)) != nullptr;
    });
    for (const auto &[id, number] : absent_)
        table->push_back(LoggerAlarmEntry(id, vqxw::IDS_ZT514_ABSENT_LOGGER, number, number, {}));
    device_alarm_entry_t end;
    end.id = DEVICE_ALARM_END;
    table->push_back(end);
    // The table handed out before stays valid until the next build.
    alarms_before_ = std::move(alarms_);
    alarms_ = std::move(table);
    alarm_counter_ = counter;
    alarms_built_ = true;
    return alarms_->data();
}

// Looks an alarm up by id and parameter if alarm_id is above 0, and through the base class by
// index otherwise or when the pair is not in the table.
const device_alarm_entry_t *CDeviceZT514::FindAlarm(int index, int alarm_id, int param) const
{
    // Must be called before alarm_lock_ is taken: GetAlarmTable locks it too, and one thread
    // cannot lock a std::mutex twice.
    const device_alarm_entry_t *table = GetAlarmTable();
    if (alarm_id > 0) {
        std::lock_guard<std::mutex> guard(alarm_lock_);
        // A pair not in the table is remembered; its entry comes with the next build (the
        // record's list changes).
        if (const device_alarm_entry_t *e =
                LoggerFindAlarmOrRemember(table, alarm_id, param, absent_))
            return e;
    }
    return CDeviceGeneric::GetAlarmDescriptor(index, param, nullptr);
}

const device_alarm_entry_t *CDeviceZT514::GetAlarmDescriptor(int index, int param,
                                                             void *key) const
{
    return FindAlarm(index, key != nullptr ? *static_cast<const int *>(key) : 0, param);
}

std::vector<std::pair<uint16_t, int32_t>> CDeviceZT514::AbsentLoggers() const
{
    std::lock_guard<std::mutex> guard(alarm_lock_);
    return absent_;
}

// Chooses the command table again when the record's revision or changes counter has moved, or when
// OnDataChanged has cleared commands_built_. The counters are copied under the device lock, and
// that block ends before IsDirectConnection, which may read the configuration.
void CDeviceZT514::RebuildCommandTableIfChanged()
{
    uint32_t a = 0, b = 0;
    {
        logger_device_locked lock(*this);
        if (const vqxc_zt514_data_t *data = LoggerRecordOf<vqxc_zt514_data_t>(device_)) {
            a = data->revision;
            b = data->changes;
        }
    }
    if (commands_built_.load() && a == command_a_.load() && b == command_b_.load())
        return;
    // A selected logger is kept; only 0, meaning none, is replaced by the first visible one.
    if (selected_.load() == 0)
        selected_.store(FirstVisibleLogger());
    direct_table_.store(IsDirectConnection());
    command_a_.store(a);
    command_b_.store(b);
    commands_built_.store(true);
}

const site_command_row_t *CDeviceZT514::GetCommandTable() const
{
    const_cast<CDeviceZT514 *>(this)->RebuildCommandTableIfChanged();
    return direct_table_.load() ? kZt514DirectRows : kZt514ServerRows;
}

// On the poll thread: the table is chosen again by the next GetCommandTable on the user-interface
// thread (the link's test may read the configuration, which the poll thread must not wait for).
void CDeviceZT514::OnDataChanged() { commands_built_.store(false); }

bool CDeviceZT514::IsLoggerConnected(const vqxc_zt514_logger_t *r) const
{
    return GetState().code == DEVICE_STATE_OK && r != nullptr && r->serial != 0 && r->state == 2;
}

bool CDeviceZT514::IsLoggerUnsupported(const vqxc_zt514_logger_t *r) const
{
    return GetState().code == DEVICE_STATE_OK && r != nullptr && r->state == 3;
}

// Combines the device's own link with the logger's state. Number 0 and a number that is not in the
// list give false.
bool CDeviceZT514::IsLoggerReady(uint16_t number) const
{
    if (GetState().code != DEVICE_STATE_OK)
        return false;
    logger_device_locked lock(*this);
    return IsLoggerConnected(zt514_find(LoggerRecordOf<vqxc_zt514_data_t>(device_), number));
}

// Takes the first logger in list order that is not hidden; 0 means that there is none, the same
// value selected_ has for no selection.
uint16_t CDeviceZT514::FirstVisibleLogger() const
{
    logger_device_locked lock(*this);
    const vqxc_zt514_data_t *data = LoggerRecordOf<vqxc_zt514_data_t>(device_);
    if (data == nullptr)
        return 0;
    for (list_node_t *n = data->loggers.head; n != nullptr; n = n->next) {
        const auto *r = static_cast<const vqxc_zt514_logger_t *>(n->data);
        if (r != nullptr && r->hidden == 0)
            return r->serial;
    }
    return 0;
}

// Tells whether the device hangs on a local port. The record's flag is believed first, and a
// working link without that flag counts as a server link. Only while there is no working link is
// the configured path looked up, where "usb:" or "serial:" at its start decides.
bool CDeviceZT514::IsDirectConnection() const
{
    {
        logger_device_locked lock(*this);
        const vqxc_zt514_data_t *data = LoggerRecordOf<vqxc_zt514_data_t>(device_);
        if (data != nullptr && data->direct != 0)
            return true;
    }
    if (GetState().code == DEVICE_STATE_OK || site_ == nullptr)
        return false;
    // The block that held the device lock has ended above, so this method does not keep the
    // polling side waiting while it reads the configuration.
    const std::string name = GetDeviceName();
    std::string path;
    site_->Config().WithServerConfig([&](const cfg_node_t *tree) {
        cfg_iter_t it;
        if (!cfg_children_begin(tree, "device", &it))
            return;
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *n = cfg_get_value(tree, node, "name");
            // The first device of that name decides; if there is none, path stays empty and the
            // answer is false.
            if (n != nullptr && name == n) {
                path = cfg_get_string(tree, node, "path", "");
                return;
            }
        }
    });
    return path.starts_with("usb:") || path.starts_with("serial:");
}

bool CDeviceZT514::IsSettingsWritePending(const vqxc_zt514_logger_t *r, uint16_t number) const
{
    logger_device_locked lock(*this);
    if (r == nullptr)
        r = zt514_find(LoggerRecordOf<vqxc_zt514_data_t>(device_), number);
    return r != nullptr && Zt514PendingWrite(*r);
}

bool CDeviceZT514::IsFirmwareAtMost(const vqxc_zt514_logger_t *r, uint32_t version) const
{
    return r != nullptr && r->fw_valid != 0 && Zt514FirmwareNumber(*r) <= version;
}

// A logger that is not found or has no valid firmware number counts as version 0, which makes the
// answer true for any version. The SMS test and the operator code, which need newer firmware, are
// therefore disabled for it.
bool CDeviceZT514::IsLoggerFirmwareAtMost(uint16_t number, uint32_t version) const
{
    logger_device_locked lock(*this);
    const vqxc_zt514_logger_t *r = zt514_find(LoggerRecordOf<vqxc_zt514_data_t>(device_), number);
    const uint32_t own = r != nullptr && r->fw_valid != 0 ? Zt514FirmwareNumber(*r) : 0;
    return version >= own;
}

QString CDeviceZT514::GetLoggerName(const vqxc_zt514_logger_t *r, uint16_t number) const
{
    if (r != nullptr)
        return Zt514LoggerName(*r);
    logger_device_locked lock(*this);
    const vqxc_zt514_logger_t *found =
        zt514_find(LoggerRecordOf<vqxc_zt514_data_t>(device_), number);
    return found != nullptr ? Zt514LoggerName(*found) : QStringLiteral("???");
}

int CDeviceZT514::GetLoggerIconIndex(const vqxc_zt514_logger_t *r) const
{
    if (r == nullptr || r->serial == 0 || IsLoggerUnsupported(r) || !IsLoggerConnected(r))
        return 0;
    // Index 0 is the picture for a logger out of reach. Otherwise battery states 0 to 7 take 1 to
    // 8 without problems and 9 to 16 with them: state 3 gives 4 or 12. The cap at 7 keeps the
    // index inside the 17 pictures.
    const int battery = std::min<int>(r->battery_state, 7);
    return HasLoggerProblems(r) ? battery + 9 : battery + 1;
}

// Collects one line per problem and returns their number, so a call with a null text is a plain
// test for trouble, as HasLoggerProblems makes it. An unsupported logger gives that single line
// and nothing else, and a null record gives 0 with the text cleared. A present alarm hides its own
// past form: an input still below its low threshold gets no latched line for it.
int CDeviceZT514::GetLoggerProblems(const vqxc_zt514_logger_t *r, QString *text) const
{
    QStringList lines;
    const auto add = [&lines](unsigned id) { lines.push_back(vqxw::load_string(id)); };
    if (r == nullptr) {
        if (text != nullptr)
            text->clear();
        return 0;
    }
    if (IsLoggerUnsupported(r)) {
        add(vqxw::IDS_ZT514_UNSUPPORTED);
    } else {
        if (!IsLoggerConnected(r)) {
            QString line = vqxw::load_string(vqxw::IDS_ZT514_NO_CONTACT);
            // The time of the last record goes inside the sentence: its full stop is cut off and
            // put back behind the bracket.
            if (r->valid != 0 && r->last_rec_time != 0) {
                if (line.endsWith(QLatin1Char('.')))
                    line.chop(1);
                std::string when;
                FormatDateTime(when, r->last_rec_time);
                line += QStringLiteral(" (") + QString::fromUtf8(when) + QStringLiteral(").");
            }
            lines.push_back(line);
        }
        // The texts of codes 1..12 must have consecutive string ids, since code 5 is fetched as
        // IDS_ZT514_OP_ERROR_1 + 4. Other codes add no line.
        if (r->last_error >= 1 && r->last_error <= 12)
            add(vqxw::IDS_ZT514_OP_ERROR_1 + r->last_error - 1u);
        if (r->battery_state <= 2)
            add(vqxw::IDS_ZT514_LOW_BATTERY);
        if (r->errors[kZt514ErrLoggingEnded] != 0)
            add(vqxw::IDS_ZT514_LOGGING_ENDED);
        if (r->status[kZt514StSupplyAlarm] != 0)
            add(vqxw::IDS_ZT514_SUPPLY_LOST);
        else if (r->status[kZt514StSupplyLatch] != 0)
            add(vqxw::IDS_ZT514_SUPPLY_LOST_PAST);
        for (int i = 0; i < 8; ++i) {
            if (!Zt514InputEnabled(*r, i) || r->kinds[i] == 0)
                continue;
            const QString n = Zt514InputName(*r, i, false, false);
            const auto input_line = [&](unsigned id) {
                lines.push_back(QStringLiteral("%1 - %2").arg(n, vqxw::load_string(id)));
            };
            if (r->alarm_lo[i] != 0)
                input_line(vqxw::IDS_ZT514_ALARM_LOW);
            if (r->alarm_hi[i] != 0)
                input_line(vqxw::IDS_ZT514_ALARM_HIGH);
            if (r->latch_lo[i] != 0 && r->alarm_lo[i] == 0)
                input_line(vqxw::IDS_ZT514_ALARM_LOW_PAST);
            if (r->latch_hi[i] != 0 && r->alarm_hi[i] == 0)
                input_line(vqxw::IDS_ZT514_ALARM_HIGH_PAST);
        }
        const struct {
            int flag;
            unsigned id;
        } errors[] = {{kZt514ErrSimPin, vqxw::IDS_ZT514_SIM_PIN},
                      {kZt514ErrFlash0, vqxw::IDS_ZT514_FLASH0},
                      {kZt514ErrFlash1, vqxw::IDS_ZT514_FLASH1},
                      {kZt514ErrFlash2, vqxw::IDS_ZT514_FLASH2},
                      {kZt514ErrFlash3, vqxw::IDS_ZT514_FLASH3}};
        for (const auto &e : errors)
            if (r->errors[e.flag] != 0)
                add(e.id);
        for (int i = 0; i < 8; ++i)
            if (Zt514InputEnabled(*r, i) && r->kinds[i] != 0 && r->err_meas[i] != 0)
                lines.push_back(QStringLiteral("%1 - %2").arg(
                    Zt514InputName(*r, i, false, false),
                    vqxw::load_string(vqxw::IDS_ZT514_MEASUREMENT_ERROR)));
        if (r->errors[kZt514ErrClock] != 0)
            add(vqxw::IDS_ZT514_CLOCK_ERROR);
        if (r->errors[kZt514ErrIic] != 0)
            add(vqxw::IDS_ZT514_IIC_ERROR);
        // A latched flag is shown only while its current one is clear.
        const struct {
            int now, latched;
            unsigned now_id, latched_id;
        } pairs[] = {
            {kZt514ErrGsmVoltage, kZt514ErrGsmVoltageLatch, vqxw::IDS_ZT514_GSM_VOLTAGE,
             vqxw::IDS_ZT514_GSM_VOLTAGE_PAST},
            {kZt514ErrLogVoltage, kZt514ErrLogVoltageLatch, vqxw::IDS_ZT514_LOG_VOLTAGE,
             vqxw::IDS_ZT514_LOG_VOLTAGE_PAST},
            {kZt514ErrBackup, kZt514ErrBackupLatch, vqxw::IDS_ZT514_BACKUP_BATTERY,
             vqxw::IDS_ZT514_BACKUP_BATTERY_PAST},
        };
        for (const auto &p : pairs) {
            if (r->errors[p.now] != 0)
                add(p.now_id);
            else if (r->errors[p.latched] != 0)
                add(p.latched_id);
        }
        if (r->new_sms != 0)
            add(vqxw::IDS_ZT514_READ_SMS_IN_DB);
    }
    if (text != nullptr)
        *text = zt514_lines(lines);
    return static_cast<int>(lines.size());
}

bool CDeviceZT514::HasLoggerProblems(const vqxc_zt514_logger_t *r) const
{
    return r != nullptr && r->serial != 0 && GetLoggerProblems(r, nullptr) > 0;
}

// Lists states worth telling that are not counted as problems, such as a read in progress or a
// waiting write; HasLoggerProblems does not see them, so they leave the logger's icon alone.
int CDeviceZT514::GetLoggerNotes(const vqxc_zt514_logger_t *r, QString *text) const
{
    QStringList lines;
    if (r != nullptr && !IsLoggerUnsupported(r)) {
        if (r->reading != 0) {
            // A percentage needs a known total, and the test also avoids a division by zero: 37 of
            // 150 gives 24, rounded down.
            if (r->reading_total != 0)
                lines.push_back(vqxw::format_string(
                    vqxw::IDS_ZT514_READING_PERCENT,
                    static_cast<int>(uint32_t(r->reading_done) * 100u / r->reading_total)));
            else
                lines.push_back(vqxw::load_string(vqxw::IDS_ZT514_READING));
        }
        if (r->activity[kZt514ActUsb] != 0 && !IsDirectConnection())
            lines.push_back(vqxw::load_string(vqxw::IDS_ZT514_USB_PAUSED));
        if (r->wake[kZt514WakeSmsOnSim] != 0)
            lines.push_back(vqxw::load_string(vqxw::IDS_ZT514_SMS_ON_SIM));
        if (IsSettingsWritePending(r, r->serial))
            lines.push_back(vqxw::load_string(vqxw::IDS_ZT514_SETTINGS_PENDING));
    }
    if (text != nullptr)
        *text = zt514_lines(lines);
    return static_cast<int>(lines.size());
}

// ---- commands -------------------------------------------------------------------------------

bool CDeviceZT514::IsCommandEnabled(int command, int argument) const
{
    // Copied once, so the tests of one call all concern the same logger even if selected_ changes
    // meanwhile.
    const uint16_t n = selected_.load();
    const auto with_logger = [&](const std::function<bool(const vqxc_zt514_logger_t &)> &test) {
        // Runs a test on the live record under the device lock; a number that is not in the list
        // disables the command.
        logger_device_locked lock(*this);
        const vqxc_zt514_logger_t *r = zt514_find(LoggerRecordOf<vqxc_zt514_data_t>(device_), n);
        return r != nullptr && test(*r);
    };
    switch (command) {
    case ZT514_CMD_DATA: return ZtPanelViewTemplate(site_, kZt514DataView) != nullptr;
    case ZT514_CMD_STATUS: return zt514_status_window.available();
    case ZT514_CMD_SETTINGS: return zt514_settings_window.available() && IsLoggerReady(n);
    case ZT514_CMD_CLEAR_MEMORY:
        return IsLoggerReady(n) &&
               with_logger([](const auto &r) { return r.activity[kZt514ActErased] == 0; });
    case ZT514_CMD_CLEAR_ALARMS:
        // The latched flags decide: a current alarm without its latch does not enable the command.
        return IsLoggerReady(n) && with_logger([](const auto &r) {
                   for (int i = 0; i < 8; ++i)
                       if (r.kinds[i] != 0 && (r.latch_lo[i] != 0 || r.latch_hi[i] != 0))
                           return true;
                   return r.status[kZt514StSupplyLatch] != 0;
               });
    case ZT514_CMD_CLEAR_ERRORS:
        // The flash, clock and logging-ended flags are not in this list, so they alone leave the
        // command disabled, though GetLoggerProblems shows them.
        return IsLoggerReady(n) && with_logger([](const auto &r) {
                   for (int f : {int(kZt514ErrIic), int(kZt514ErrGsmVoltage),
                                 int(kZt514ErrGsmVoltageLatch), int(kZt514ErrLogVoltage),
                                 int(kZt514ErrLogVoltageLatch), int(kZt514ErrBackupLatch),
                                 int(kZt514ErrSimPin)})
                       if (r.errors[f] != 0)
                           return true;
                   return false;
               });
    case ZT514_CMD_REMOVE: return n > 0;
    case ZT514_CMD_CANCEL_PENDING: return IsSettingsWritePending(nullptr, n);
    case ZT514_CMD_SMS_SEEN: return with_logger([](const auto &r) { return r.new_sms != 0; });
    case ZT514_CMD_CLEAR_COUNTERS:
        // The counters are joined with a bitwise or, which is non-zero as soon as one of them is.
        return IsLoggerReady(n) && with_logger([](const auto &r) {
                   return (r.failed_gsm | r.failed_gprs | r.failed_server | r.failed_sms) != 0;
               });
    case ZT514_CMD_READ_SMS: return IsDirectConnection();
    case ZT514_CMD_SMS_TEST:
        return IsLoggerReady(n) && !IsLoggerFirmwareAtMost(n, ZT514_FW_SMS_TEST);
    case ZT514_CMD_OPERATOR_CODE:
        return zt514_operator_code_window.available() && IsLoggerReady(n) &&
               !IsLoggerFirmwareAtMost(n, ZT514_FW_SMS_TEST);
    case ZT514_CMD_DELETE_SMS:
        return IsLoggerReady(n) &&
               with_logger([](const auto &r) { return r.wake[kZt514WakeSmsOnSim] != 0; });
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

// Sends a request whose whole content is the logger's number, which serves the simple commands;
// function says what is to be done with that logger. The encoding is the one of the ZT-512
// request. True only when RequestRecords gives 1.
bool CDeviceZT514::SendLoggerRequest(int function, unsigned title, uint16_t number)
{
    uint16_t request = number;
    return RequestRecords(true, title,
                          DeviceRequestIn<uint16_t>(function, vqxc_zt512_logger_request_serialize),
                          &request, sizeof request, nullptr, 0) == 1;
}

// The common test before a command is sent: number 0 is refused, the communication check must
// pass, and with ready set the logger itself must be connected.
bool CDeviceZT514::Guarded(uint16_t number, bool ready)
{
    if (number == 0 || !CheckCommunication())
        return false;
    return !ready || IsLoggerReady(number);
}

int CDeviceZT514::ExecuteCommand(int command, int variant, int argument)
{
    const uint16_t n = selected_.load();
    const unsigned write = vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS;
    // The request goes out only if Guarded agrees; a refusal and a failed request both end as 0.
    const auto send = [&](int function, unsigned title, bool ready) {
        return Guarded(n, ready) && SendLoggerRequest(function, title, n) ? 1 : 0;
    };
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0) ? 1 : 0;
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, argument) ? 1 : 0;
    case DEVICE_CMD_REPORT_24H: return OpenData(2, argument) ? 1 : 0;
    case ZT514_CMD_DATA: return ZtPanelOpenView(*this, ZT514_CMD_DATA, kZt514DataView);
    case ZT514_CMD_STATUS: return zt514_status_window.available() ? zt514_status_window(*this) : 0;
    case ZT514_CMD_SETTINGS:
        return zt514_settings_window.available() && n != 0 ? zt514_settings_window(*this, n) : 0;
    case ZT514_CMD_CLEAR_MEMORY: return send(ZT514_FN_CLEAR_MEMORY, vqxw::IDS_ZTP_REQ_ERASE, true);
    case ZT514_CMD_CLEAR_ALARMS: return send(ZT514_FN_CLEAR_ALARMS, write, true);
    case ZT514_CMD_CLEAR_ERRORS: return send(ZT514_FN_CLEAR_ERRORS, write, true);
    case ZT514_CMD_REMOVE: return RemoveLogger(n) ? 1 : 0;
    case ZT514_CMD_CANCEL_PENDING:
        return n != 0 && SendLoggerRequest(ZT514_FN_CANCEL_PENDING, write, n) ? 1 : 0;
    case ZT514_CMD_SMS_SEEN: return send(ZT514_FN_SMS_SEEN, write, false);
    case ZT514_CMD_CLEAR_COUNTERS: return send(ZT514_FN_CLEAR_COUNTERS, write, true);
    case ZT514_CMD_READ_SMS: return send(ZT514_FN_READ_SMS, write, false);
    case ZT514_CMD_SMS_TEST: return send(ZT514_FN_SMS_TEST, write, false);
    case ZT514_CMD_OPERATOR_CODE:
        return zt514_operator_code_window.available() && n != 0
                   ? zt514_operator_code_window(*this, n)
                   : 0;
    case ZT514_CMD_DELETE_SMS: return send(ZT514_FN_DELETE_SMS, write, true);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

bool CDeviceZT514::RemoveLogger(uint16_t number)
{
    if (number == 0)
        return false;
    if (vqxw::message_box(nullptr,
                          vqxw::format_string(vqxw::IDS_ZT514_ASK_REMOVE,
                                              GetLoggerName(nullptr, number)),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    // Access to the configuration is asked for before the request, so a refusal stops the removal
    // while nothing has been changed.
    if (site_ != nullptr && !site_->Config().RequestExclusiveAccess(nullptr))
        return false;
    if (!SendLoggerRequest(ZT514_FN_REMOVE, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, number))
        return false;
    // The changed logger list reaches the server's configuration (the server has taken the
    // removal by the time the request answered: no wait is needed).
    if (site_ != nullptr)
        site_->Config().ResendServerConfig();
    return true;
}

// ---- logged data ----------------------------------------------------------------------------

bool CDeviceZT514::ReadLoggerMemory(int *size, QByteArray *image, uint16_t number)
{
    *size = -1;
    // Size -1 and an empty image are what the caller finds after an early return.
    image->clear();
    if (GetState().code == DEVICE_STATE_OK && number == 0) {
        // Without a logger only the server's data can open; the flag decides as below.
        logger_device_locked lock(*this);
        const vqxc_zt514_data_t *data = LoggerRecordOf<vqxc_zt514_data_t>(device_);
        if (data == nullptr || data->memory_blocked == 0)
            return false;
    }
    device_log_memory_t memory;
    // Decides from the device record who reads the memory: if it is blocked the server does,
    // otherwise it is read directly. The size is tested before the cast, so a missing or short
    // record also falls to the server.
    memory.mode = [](const uint8_t *record, uint32_t size) {
        if (record == nullptr || size < sizeof(vqxc_zt514_data_t))
            return DEVICE_LOG_READ_BY_SERVER;
        return reinterpret_cast<const vqxc_zt514_data_t *>(record)->memory_blocked != 0
                   ? DEVICE_LOG_READ_BY_SERVER
                   : DEVICE_LOG_READ_DIRECT;
    };
    memory.function = ZT514_FN_READ_MEMORY;
    uint16_t request = number;
    pbuf_t pb;
    pbuf_init(&pb);
    // QByteArray copies the bytes, so the buffer can be freed right after. If the encoding fails,
    // memory.request is left unset.
    if (vqxc_zt512_logger_request_serialize(&pb, PBUF_MODE_ENCODE, &request, 1, nullptr) == 0)
        memory.request = DeviceRecordBytes(
            QByteArray(reinterpret_cast<const char *>(pb.data), static_cast<qsizetype>(pb.length)));
    pbuf_free(&pb);
    memory.empty_ends = true;
    return ReadLogMemoryImage(memory, size, image);
}

// Builds the series names under which the logger's values may be stored, from site, device, logger
// name and a suffix. A suffix is listed whether or not the logger has such an input, so a name in
// the list need not have data. Number 0 gives an empty list.
std::vector<std::string> CDeviceZT514::LoggerSeries(uint16_t number) const
{
    std::vector<std::string> out;
    if (number == 0)
        return out;
    const std::string site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    const std::string device = GetDeviceName();
    const std::string name = GetLoggerName(nullptr, number).toStdString();
    for (const char *suffix :
         {"T", "T1", "T2", "T3", "T4", "RH", "P", "R", "UV", "RAIN", "SPEED", "DIR"}) {
        char full[400];
        vqxc_radio_series_name(site.c_str(), device.c_str(), name.c_str(), suffix, full,
                               sizeof full);
        out.emplace_back(full);
    }
    return out;
}

// Reads the selected logger's memory and then opens it; ExecuteCommand passes kind 0 for the
// database, 1 for the graph and 2 for the report. An argument of -1 is taken as nothing to do and
// reported as done.
bool CDeviceZT514::OpenData(int kind, int argument)
{
    if (argument == -1)
        return true;
    const uint16_t n = selected_.load();
    int size = -1;
    QByteArray image;
    if (!ReadLoggerMemory(&size, &image, n))
        return false;
    const std::vector<std::string> series = LoggerSeries(n);
    // The pointers lead into the strings of series, which must therefore outlive the OpenLogData
    // call and stay unchanged; nullptr ends the list.
    std::vector<const char *> list;
    for (const std::string &s : series)
        list.push_back(s.c_str());
    list.push_back(nullptr);
    // Without a selected logger the whole device's data.
    return OpenLogData(size, image.isEmpty() ? nullptr : image.constData(), kind,
                       series.empty() ? nullptr : list.data(), 7);
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// Both functions below use this one array, so what was registered is taken back row for row.
const device_maker_row_t kZt514Makers[] = {{93, DeviceMake<CDeviceZT514>}};
}

void LoggersRegisterZT514() { DeviceFactoryRegisterRows(kZt514Makers); }
void LoggersUnregisterZT514() { DeviceFactoryUnregisterRows(kZt514Makers); }
