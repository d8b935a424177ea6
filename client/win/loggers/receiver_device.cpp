/*
 * Presents the units held by a radio receiver device to the user: it turns raw unit records into
 * names, values and remarks, and builds the alarm list and the command menu. One device class
 * serves two models, told apart by a constant table of limits, command ids and text ids. Records
 * live in a list guarded by the device lock, so methods read fields under that lock or copy the
 * bytes out first. A change of data or of the selected unit first builds a quick command table
 * without reports, then wakes a worker thread that reads the reports from the database and builds
 * the full one.
 */
#include "loggers/receiver_device.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "common/pbuf.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "db/vqxdb.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/zt416_device.h"
#include "logdata/logdata_host.h"
#include "loggers/logger_device_support.h"
#include "loggers/loggers_string_ids.h"
#include "records/radio_logger_records.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"
// The driver's headers use Qt's keyword "slots" as a field name.
#pragma push_macro("slots")
#undef slots
#include "ztdp/vqa_wire.h"
#pragma pop_macro("slots")

// The initialiser is positional, so the values must stay in the order in which the struct declares
// its fields; a field inserted there shifts the values after it. The braced list of kind texts is
// indexed by kind minus one, which is why kinds 1 and 2, and kinds 4 and 5, name the same text
// twice. The 0 that closes the command ids says that this model has no single view, and the
// command code tests for it.
const receiver_model_t receiver_model_vqa = {
    "VQA", 96, VQXC_VQA_UNIT_SIZE, &vqa_model_vqa, 10, 8, true, false, 10316, 5, 36,
    VQA_CMD_DATA, VQA_CMD_STATUS, VQA_CMD_DELETE, VQA_CMD_REPORTS_POPUP, VQA_CMD_PDF_POPUP, 0,
    vqxw::IDS_VQA_DEFAULT_NAME, vqxw::IDS_VQA_NO_UNIT, vqxw::IDS_VQA_THRESHOLD_LOW,
    vqxw::IDS_VQA_THRESHOLD_HIGH, vqxw::IDS_VQA_ABSENT_UNIT,
    {vqxw::IDS_VQA_KIND_T, vqxw::IDS_VQA_KIND_T, vqxw::IDS_VQA_KIND_RH, vqxw::IDS_VQA_KIND_P,
     vqxw::IDS_VQA_KIND_P, vqxw::IDS_VQA_KIND_LUX, vqxw::IDS_VQA_KIND_SUN,
     vqxw::IDS_VQA_KIND_SPEED, vqxw::IDS_VQA_KIND_DIR, vqxw::IDS_VQA_KIND_DOOR,
     vqxw::IDS_VQA_KIND_LAT, vqxw::IDS_VQA_KIND_LON},
    vqxw::IDS_VQA_INPUT, vqxw::IDS_VQA_BEFORE, vqxw::IDS_VQA_NEXT, vqxw::IDS_VQA_STOPPED,
    vqxw::IDS_VQA_NO_LINK, vqxw::IDS_VQA_READING, vqxw::IDS_VQA_READING_PCT,
    vqxw::IDS_VQA_READING_REPORTS, vqxw::IDS_VQA_ALARM_DOOR, vqxw::IDS_VQA_ALARM_LOW,
    vqxw::IDS_VQA_ALARM_HIGH, vqxw::IDS_VQA_ERROR, vqxw::IDS_VQA_UPDATE,
    vqxw::IDS_VQA_ASK_DELETE,
};

// Same field order as the model above. This one does have a command for the single view, and a
// nonzero id there is also what picks the VGB view names in ExecuteCommand.
const receiver_model_t receiver_model_vgb = {
    "VOYAGE-LOGGER-B", 102, VQXC_VGB_UNIT_SIZE, &vqa_model_vgb, 62, 60, false, true, 10203, 3,
    37, VGB_CMD_DATA, VGB_CMD_STATUS, VGB_CMD_DELETE, VGB_CMD_REPORTS_POPUP, VGB_CMD_PDF_POPUP,
    VGB_CMD_SINGLE, vqxw::IDS_VGB_DEFAULT_NAME, vqxw::IDS_VGB_NO_UNIT,
    vqxw::IDS_VGB_THRESHOLD_LOW, vqxw::IDS_VGB_THRESHOLD_HIGH, vqxw::IDS_VGB_ABSENT_UNIT,
    {vqxw::IDS_VGB_KIND_T, vqxw::IDS_VGB_KIND_T, vqxw::IDS_VGB_KIND_RH, vqxw::IDS_VGB_KIND_P,
     vqxw::IDS_VGB_KIND_P, vqxw::IDS_VGB_KIND_LUX, vqxw::IDS_VGB_KIND_SUN,
     vqxw::IDS_VGB_KIND_SPEED, vqxw::IDS_VGB_KIND_DIR, vqxw::IDS_VGB_KIND_DOOR,
     vqxw::IDS_VGB_KIND_LAT, vqxw::IDS_VGB_KIND_LON},
    vqxw::IDS_VGB_INPUT, vqxw::IDS_VGB_BEFORE, vqxw::IDS_VGB_NEXT, vqxw::IDS_VGB_STOPPED,
    vqxw::IDS_VGB_NO_LINK, vqxw::IDS_VGB_READING, vqxw::IDS_VGB_READING_PCT,
    vqxw::IDS_VGB_READING_REPORTS, vqxw::IDS_VGB_ALARM_DOOR, vqxw::IDS_VGB_ALARM_LOW,
    vqxw::IDS_VGB_ALARM_HIGH, vqxw::IDS_VGB_ERROR, vqxw::IDS_VGB_UPDATE,
    vqxw::IDS_VGB_ASK_DELETE,
};

namespace {

// These three kinds need their own handling: door values are unsigned seconds, and the two
// positions are never formatted as channel values.
constexpr uint8_t kRcvKindDoor = 10;
constexpr uint8_t kRcvKindLat = 11;
constexpr uint8_t kRcvKindLon = 12;
// Seconds, used when a unit's record gives 0 as its interval.
constexpr uint32_t kRcvDefaultInterval = 600;
// Seven days in seconds (7 * 86400). It is signed because it is subtracted from a time held as
// int32_t.
constexpr int32_t kRcvReportWindow = 604800;
// Longest time in milliseconds that the worker sleeps before it looks at the stop flag again.
constexpr uint32_t kRcvWorkerWaitMs = 200;

// Builds the number byte by byte, so neither the alignment of the record nor the byte order of the
// host matters: bytes 34 12 (hex) give 0x1234.
uint16_t rcv_le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rcv_le32(const uint8_t *p)
{
    // Each byte is widened to uint32_t before the shift; a plain int would overflow for a top byte
    // of 0x80 or more.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
double rcv_double(const uint8_t *p)
{
    double d = 0;
    // Copied rather than read through a cast pointer, since a field inside a packed record need
    // not be aligned for a double. Unlike the integer readers, this takes the bytes in host order.
    std::memcpy(&d, p, sizeof d);
    return d;
}
QString rcv_text(const uint8_t *p, size_t size)
{
    // A text that fills its whole field carries no terminating zero, so the scan is bounded by the
    // field size as well as by the first zero byte.
    size_t n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(n)).trimmed();
}

// Per kind: short name, decimals, quantity, unit code (0: not shown), kind group.
struct rcv_kind_t {
    const char *short_name;
    uint8_t decimals;
    int quantity;
    int unit;
    int group;
};
// Indexed by the kind byte, with row 0 as a filler, so a kind above 12 must be rejected before the
// lookup. Channels with the same group are numbered together: kinds 1 and 2 share group 1, and
// kinds 4 and 5 share group 4, though the latter two differ in unit.
const rcv_kind_t kRcvKinds[13] = {
    {"", 0, 6, 0, 0},       {"T", 1, 0, 1, 1},       {"T", 1, 0, 1, 1},
    {"RH", 1, 2, 4, 3},     {"P", 1, 1, 6, 4},       {"P", 1, 1, 5, 4},
    {"R", 0, 6, 0, 6},      {"S", 1, 6, 21, 7},      {"SPEED", 1, 5, 24, 8},
    {"DIR", 0, 6, 26, 9},   {"D", 0, 6, 0, 10},      {"LAT", 0, 6, 0, 11},
    {"LON", 0, 6, 0, 12},
};
// Kinds whose value goes through the common number formatter. Every kind accepted here is also a
// valid index into kRcvKinds, so callers use this test as their range check too.
bool rcv_shown_kind(uint8_t k) { return (k >= 1 && k <= 5) || (k >= 7 && k <= 9); }

// The result points into the device's live list and is good only while the device lock is held, so
// callers copy what they need before letting go. Serial 0 stands for "no unit" and is never looked
// up. If a serial occurred twice, the first record would win.
const uint8_t *rcv_find(const vqxc_receiver_data_t *data, uint32_t serial)
{
    if (data == nullptr || serial == 0)
        return nullptr;
    for (list_node_t *n = data->units.head; n != nullptr; n = n->next)
        if (n->data != nullptr && rcv_le32(static_cast<const uint8_t *>(n->data)) == serial)
            return static_cast<const uint8_t *>(n->data);
    return nullptr;
}

site_command_row_t rcv_row(int command, int caption, int icon, int tool_bar, int panel,
                           int variant, int is_default, int argument)
{
    site_command_row_t r;
    r.command = command;
    r.caption_id = caption;
    r.icon = icon;
    r.on_tool_bar = tool_bar;
    r.in_panel = panel;
    r.variant = variant;
    r.is_default = is_default;
    r.argument = argument;
    return r;
}

// Switches unit at two hours and at two days, and divisions round down: 61 gives "1 min", 7199
// gives "119 min", 7200 gives "2 h", 172799 gives "47 h" and 172800 gives "2 d".
QString rcv_age(int64_t age)
{
    if (age <= 60)
        return QStringLiteral("<1 min");
    if (age <= 7199)
        return QStringLiteral("%1 min").arg(age / 60);
    if (age > 172799)
        return QStringLiteral("%1 d").arg(age / 86400);
    return QStringLiteral("%1 h").arg(age / 3600);
}

// Takes the seconds left until the next expected contact. A contact up to four seconds overdue
// still reads "<10 s", and from five seconds overdue the answer is "?". Below a minute the value
// is rounded up to the next ten: 25 gives 25 / 10 * 10 + 10, shown as "<30 s".
QString rcv_next(int64_t next)
{
    if (next <= -5)
        return QStringLiteral("?");
    if (next < 10)
        return QStringLiteral("<10 s");
    if (next < 60)
        return QStringLiteral("<%1 s").arg((next / 10) * 10 + 10);
    if (next < 7200)
        return QStringLiteral("%1 min").arg(next / 60);
    if (next >= 172800)
        return QStringLiteral("%1 d").arg(next / 86400);
    return QStringLiteral("%1 h").arg(next / 3600);
}

} // namespace

// ---- unit fields ---------------------------------------------------------------------------

uint32_t receiver_unit::serial() const { return rcv_le32(p_); }
// The unit object only views bytes owned by someone else, so it must not outlive them. Field
// offsets come from the model's wire layout, which lets one set of accessors read both record
// formats.
QString receiver_unit::own_name() const { return rcv_text(p_ + m_->wire->unit->dev_name, 16); }
bool receiver_unit::names_valid() const { return p_[m_->wire->unit->texts_valid] != 0; }
// Names lie in consecutive slots of VQA_TEXT_SIZE bytes. An index outside the slots gives an empty
// string, which callers treat the same as an unnamed probe.
QString receiver_unit::probe_name(int k) const
{
    const vqa_unit_layout_t &L = *m_->wire->unit;
    if (k < 0 || uint32_t(k) >= L.names_slots)
        return {};
    return rcv_text(p_ + L.names + size_t(k) * VQA_TEXT_SIZE, VQA_TEXT_SIZE);
}
bool receiver_unit::valid() const { return p_[m_->wire->unit->valid] != 0; }
bool receiver_unit::has_data() const { return p_[m_->wire->unit->data_valid] != 0; }
// Returns 0, meaning no sensor, for a channel out of range. Callers rely on this and pass channel
// numbers on without checking them first.
uint8_t receiver_unit::kind(int c) const
{
    return c >= 0 && c < m_->channels_named ? p_[m_->wire->unit->kind + size_t(c)] : 0;
}
// Limited to the channels that can raise alarms, so a channel that merely has a name and a kind is
// never reported as present. Models without an enable byte per channel count a nonzero kind as
// presence.
bool receiver_unit::present(int c) const
{
    if (c < 0 || c >= m_->channels_alarm || !valid() || kind(c) == 0)
        return false;
    return !m_->has_present || p_[m_->wire->unit->enabled + size_t(c)] != 0;
}
// Generates one accessor per flag array. Each array holds one byte per channel, any nonzero byte
// means set, and a channel out of range reads as false.
#define RCV_FLAG(name, field)                                                                      \
    bool receiver_unit::name(int c) const                                                          \
    {                                                                                              \
        return c >= 0 && c < m_->channels_named && p_[m_->wire->unit->field + size_t(c)] != 0;     \
    }
RCV_FLAG(low_alarm, flag_a)
RCV_FLAG(high_alarm, flag_b)
RCV_FLAG(error, flag_c)
RCV_FLAG(under_range, below)
RCV_FLAG(over_range, above)
#undef RCV_FLAG
int16_t receiver_unit::value(int c) const
{
    // The two bytes are reinterpreted as signed, so FFF6 (hex) becomes -10. Door channels need the
    // unsigned reading, and their callers cast the result back to uint16_t.
    return c >= 0 && c < m_->channels_named
               ? int16_t(rcv_le16(p_ + m_->wire->unit->values + 2 * size_t(c)))
               : 0;
}
int16_t receiver_unit::low_threshold(int c) const
{
    // Thresholds exist only for the alarm channels, so the bound here is tighter than the one used
    // for values.
    return c >= 0 && c < m_->channels_alarm
               ? int16_t(rcv_le16(p_ + m_->wire->unit->low + 2 * size_t(c)))
               : 0;
}
int16_t receiver_unit::high_threshold(int c) const
{
    return c >= 0 && c < m_->channels_alarm
               ? int16_t(rcv_le16(p_ + m_->wire->unit->high + 2 * size_t(c)))
               : 0;
}
uint32_t receiver_unit::firmware() const { return rcv_le32(p_ + m_->wire->unit->firmware); }
uint16_t receiver_unit::protocol_version() const { return rcv_le16(p_ + m_->wire->unit->level); }
// The engine's class block starts with the driver's reading positions (a 16-byte head and
// one u32 per input, latitude and longitude); the link state follows them.
uint8_t receiver_unit::link_state() const
{
    // For a record with 8 inputs this is byte 16 + 4 * 10 = 56 of the class block.
    return p_[m_->wire->unit->class_block + 16 + 4 * (m_->wire->inputs + 2)];
}
uint32_t receiver_unit::last_contact() const
{
    return rcv_le32(p_ + m_->wire->unit->last_activity);
}
uint32_t receiver_unit::interval() const
{
    // The stored interval is a 16-bit number of seconds. Zero is replaced by the default, so
    // callers can always subtract an age from a sensible interval.
    const uint32_t v = rcv_le16(p_ + m_->wire->unit->stored);
    return v != 0 ? v : kRcvDefaultInterval;
}
uint32_t receiver_unit::time() const { return rcv_le32(p_ + m_->wire->unit->time); }
bool receiver_unit::hidden() const { return p_[m_->wire->unit->hidden] != 0; }
bool receiver_unit::reading_data() const { return p_[m_->wire->unit->busy] != 0; }
bool receiver_unit::reading_reports() const { return p_[m_->wire->unit->reading] != 0; }
int32_t receiver_unit::reports_remaining() const
{
    return int32_t(rcv_le32(p_ + m_->wire->unit->progress));
}
int32_t receiver_unit::reports_total() const
{
    return int32_t(rcv_le32(p_ + m_->wire->unit->progress_total));
}
bool receiver_unit::clock_warning() const { return p_[m_->wire->unit->clock_off] != 0; }
bool receiver_unit::gps_valid() const { return p_[m_->wire->unit->position_valid] != 0; }
double receiver_unit::latitude() const { return rcv_double(p_ + m_->wire->unit->latitude); }
double receiver_unit::longitude() const { return rcv_double(p_ + m_->wire->unit->longitude); }

uint8_t receiver_unit::logger_type(int k) const
{
    // The negative test matters for clarity and the cast makes the comparison unsigned, matching
    // the type of the limit in the layout. An index past the end reads as 0.
    return k >= 0 && uint32_t(k) < m_->wire->config_bytes ? p_[m_->wire->unit->cfg_bytes + size_t(k)]
                                                           : 0;
}
uint32_t receiver_unit::logger_serial(int k) const
{
    return k >= 0 && uint32_t(k) < m_->wire->config_values
               ? rcv_le32(p_ + m_->wire->unit->cfg_values + 4 * size_t(k))
               : 0;
}
// Gives the same four bytes that firmware() decodes, as a pointer into the record; it is valid
// only as long as the record itself.
const uint8_t *receiver_unit::fw_version() const { return p_ + m_->wire->unit->firmware; }
uint32_t receiver_unit::distance() const { return rcv_le32(p_ + m_->wire->unit->extra); }
// The texts block is three consecutive slots of VQA_TEXT_SIZE bytes: car, route and network name,
// in that order.
QString receiver_unit::car() const { return rcv_text(p_ + m_->wire->unit->texts, VQA_TEXT_SIZE); }
QString receiver_unit::route() const
{
    return rcv_text(p_ + m_->wire->unit->texts + VQA_TEXT_SIZE, VQA_TEXT_SIZE);
}
QString receiver_unit::ssid() const
{
    return rcv_text(p_ + m_->wire->unit->texts + 2 * VQA_TEXT_SIZE, VQA_TEXT_SIZE);
}
uint32_t receiver_unit::report_id() const { return rcv_le32(p_ + m_->wire->unit->log_id); }
// The engine's class block keeps, after its two leading bytes and one u32 per input, latitude
// and longitude, the id of the last report read.
uint32_t receiver_unit::read_report_id() const
{
    return rcv_le32(p_ + m_->wire->unit->class_block + 2 + 4 * (m_->wire->inputs + 2));
}
int receiver_unit::history_count() const
{
    // The count comes from the record, so it is cut to the capacity of the history arrays. The
    // history accessors below use it as their bound and thereby stay inside those arrays.
    return int(std::min<uint32_t>(p_[m_->wire->unit->events], m_->wire->events_max));
}
uint32_t receiver_unit::history_time(int k) const
{
    // The history is stored as parallel arrays, not as an array of entries, so index k is scaled
    // by the width of each field: 4 bytes for the time, 1 for the channel, 2 for the value and 8
    // for each coordinate.
    return k >= 0 && k < history_count() ? rcv_le32(p_ + m_->wire->unit->event_time + 4 * size_t(k))
                                         : 0;
}
uint8_t receiver_unit::history_channel(int k) const
{
    return k >= 0 && k < history_count() ? p_[m_->wire->unit->event_input + size_t(k)] : 0;
}
int16_t receiver_unit::history_value(int k) const
{
    return k >= 0 && k < history_count()
               ? int16_t(rcv_le16(p_ + m_->wire->unit->event_value + 2 * size_t(k)))
               : 0;
}
double receiver_unit::history_lon(int k) const
{
    return k >= 0 && k < history_count()
               ? rcv_double(p_ + m_->wire->unit->event_longitude + 8 * size_t(k))
               : 0;
}
double receiver_unit::history_lat(int k) const
{
    return k >= 0 && k < history_count()
               ? rcv_double(p_ + m_->wire->unit->event_latitude + 8 * size_t(k))
               : 0;
}
uint32_t receiver_unit::commands_sent() const { return rcv_le32(p_ + m_->wire->unit->queries); }
uint32_t receiver_unit::comm_errors() const { return rcv_le32(p_ + m_->wire->unit->repeats); }
int16_t receiver_unit::config_version() const
{
    return int16_t(rcv_le16(p_ + m_->wire->unit->config_counter));
}

// ---- texts ---------------------------------------------------------------------------------

QString ReceiverUnitName(const receiver_unit &u)
{
    // A name set in the unit wins; otherwise the model's default text is filled in with the serial
    // number, so the result can still tell units apart.
    const QString own = u.own_name();
    if (!own.isEmpty())
        return own;
    return vqxw::format_string(u.model().ids_default_name, u.serial());
}

// Names a channel by its kind and adds a number only when several channels share a group. With
// kinds 1, 3, 2 on channels 0 to 2, the short names are "T1", "RH" and "T2", because kinds 1 and 2
// count together.
QString ReceiverChannelName(const receiver_unit &u, int channel, bool short_form, bool lower,
                            bool probe_prefix)
{
    const receiver_model_t &m = u.model();
    QString prefix;
    if (probe_prefix) {
        // Two channels belong to each probe: channels 4 and 5 both give index 2, and without a
        // stored name the prefix shows probe number 3.
        const QString probe = u.names_valid() ? u.probe_name(channel / 2) : QString();
        prefix = !probe.isEmpty() ? probe + QStringLiteral(" - ")
                                  : QStringLiteral("%1 %2 - ")
                                        .arg(vqxw::load_string(vqxw::IDS_VGB_PROBE))
                                        .arg(channel / 2 + 1);
    }
    const uint8_t k = u.kind(channel);
    // Catches a record that is not valid, a channel without a sensor, and a kind beyond the table,
    // which must not reach the lookups below. The channel is then called by its position, counted
    // from 1.
    if (!u.valid() || k < 1 || k > 12) {
        const QString input = vqxw::load_string(m.ids_input);
        return prefix + (short_form ? input + QString::number(channel + 1)
                                    : input + QLatin1Char(' ') + QString::number(channel + 1));
    }
    int rank = 0, count = 0;
    for (int i = 0; i < m.channels_named; ++i) {
        const uint8_t ki = u.kind(i);
        // The other channels are checked for range as well, since their kinds also index the
        // table.
        if (ki < 1 || ki > 12 || kRcvKinds[ki].group != kRcvKinds[k].group)
            continue;
        ++count;
        // Rank is the position within the group up to and including this channel, while count
        // covers the whole group; the loop therefore cannot stop at the channel itself.
        if (i <= channel)
            ++rank;
    }
    QString text = short_form ? QString::fromLatin1(kRcvKinds[k].short_name)
                              : vqxw::load_string(m.ids_kind_names[k - 1]);
    if (count > 1)
        text += short_form ? QString::number(rank) : QLatin1Char(' ') + QString::number(rank);
    // Short forms are symbols and keep their capitals, and so do the two position names.
    const bool lowerable = k != kRcvKindLat && k != kRcvKindLon && !short_form;
    // After a probe prefix the whole name becomes lower case; the lower flag on its own changes
    // just the first letter.
    if (probe_prefix && lowerable)
        text = text.toLower();
    else if (lower && lowerable && !text.isEmpty())
        text[0] = text[0].toLower();
    return prefix + text;
}

// The state flags are tested before the number, in the order error, under range, over range, so a
// raw value is shown only when none of them is set.
QString ReceiverChannelValue(const receiver_unit &u, int c)
{
    if (c < 0 || c >= u.model().channels_named)
        return QStringLiteral("?");
    if (u.error(c))
        return QStringLiteral("---");
    if (u.under_range(c))
        return QStringLiteral("Lo");
    if (u.over_range(c))
        return QStringLiteral("Hi");
    const uint8_t k = u.kind(c);
    if (k == kRcvKindDoor) {
        // Read as unsigned so that durations above 32767 do not turn negative. 64800 seconds is
        // exactly 18 hours and is still printed as a number; from 64801 the text is "> 18h".
        const uint16_t raw = uint16_t(u.value(c));
        return raw < 64801 ? QString::number(raw) : QStringLiteral("> 18h");
    }
    if (!rcv_shown_kind(k))
        return QStringLiteral("?");
    std::string out;
    CStaticTextDisplayState::FormatValue(out, u.value(c), kRcvKinds[k].decimals,
                                         kRcvKinds[k].quantity, kRcvKinds[k].unit, true);
    return QString::fromStdString(out).trimmed();
}

// Formats a value that comes without a unit record, such as one from a history, so no error or
// range flags apply. Door times are printed without the 18-hour cap, and a kind that cannot be
// shown gives an empty string instead of a question mark.
QString ReceiverKindValue(uint8_t k, int16_t raw)
{
    if (k == kRcvKindDoor)
        return QString::number(uint16_t(raw));
    if (!rcv_shown_kind(k))
        return {};
    std::string out;
    CStaticTextDisplayState::FormatValue(out, raw, kRcvKinds[k].decimals, kRcvKinds[k].quantity,
                                         kRcvKinds[k].unit, true);
    return QString::fromStdString(out).trimmed();
}

// Returns the low and the high limit as texts. A door has a single limit, its open time in
// seconds, kept in the low field, so the second text stays empty. A channel without alarms gives
// two empty texts.
std::pair<QString, QString> ReceiverChannelThresholds(const receiver_unit &u, int c)
{
    if (!u.valid() || c < 0 || c >= u.model().channels_alarm)
        return {};
    const uint8_t k = u.kind(c);
    if (k == kRcvKindDoor)
        return {QStringLiteral("%1 s").arg(uint16_t(u.low_threshold(c))), QString()};
    if (!rcv_shown_kind(k))
        return {};
    auto text = [&](int16_t v) {
        std::string out;
        CStaticTextDisplayState::FormatValue(out, v, kRcvKinds[k].decimals, kRcvKinds[k].quantity,
                                             kRcvKinds[k].unit, true);
        return QString::fromStdString(out).trimmed();
    };
    return {text(u.low_threshold(c)), text(u.high_threshold(c))};
}

QString ReceiverContactTimes(uint32_t now, const receiver_unit &u)
{
    // A unit never heard from has contact time 0 and gets no text, since an age counted from 0
    // would mean nothing.
    const uint32_t contact = u.last_contact();
    if (u.serial() == 0 || contact == 0)
        return {};
    // A contact later than the server's time (a clock ahead) counts as age 0.
    const int64_t age = std::max<int64_t>(0, int64_t(now) - int64_t(contact)) + 1;
    // The age starts at 1, not 0. With now 1000, contact 900 and interval 600 the age is 101,
    // which reads "1 min", and the next contact is due in 499 seconds, which reads "8 min".
    QString text = vqxw::load_string(u.model().ids_before) + rcv_age(age);
    text += QStringLiteral(", ") + vqxw::load_string(u.model().ids_next) +
            rcv_next(int64_t(u.interval()) - age);
    return text;
}

bool ReceiverUnitConnected(const receiver_unit &u, bool state_ok)
{
    // Link state 2 is the connected one. It counts only while the receiver itself is in order,
    // because the stored state may be left from before the receiver failed.
    return state_ok && u.serial() != 0 && u.link_state() == 2;
}
bool ReceiverUnsupportedFirmware(const receiver_unit &u, bool state_ok)
{
    return state_ok && u.link_state() == 3;
}
bool ReceiverNeedsUpdate(const receiver_unit &u, bool state_ok)
{
    // Serial 0 is excluded because an empty record would read as firmware 0 and always ask for an
    // update.
    return state_ok && u.serial() != 0 && u.firmware() < u.model().firmware_limit;
}
bool ReceiverHasDistance(const receiver_unit &u)
{
    // Before any data has arrived the protocol version is not known, and the distance is then
    // assumed to be supported.
    return !u.has_data() || u.protocol_version() >= u.model().distance_level;
}

// Collects the remarks in a fixed order and returns how many lines there are. Any of the three
// output pointers may be null, which lets a caller ask only for the alarm and warning states.
int ReceiverUnitRemarks(const receiver_unit &u, bool state_ok, QString *text, bool *alarm,
                        bool *warning)
{
    const receiver_model_t &m = u.model();
    QStringList lines;
    bool a = false, w = false;
    // Unsupported firmware is reported alone: the other branch interprets fields of the record,
    // and none of that is done for such a unit.
    if (ReceiverUnsupportedFirmware(u, state_ok)) {
        lines << vqxw::load_string(vqxw::IDS_ZT512_PROBLEM_UNSUPPORTED);
        w = true;
    } else {
        // A lost link adds a line but sets neither alarm nor warning. ReceiverUnitImage shows that
        // state through a separate image.
        if (!ReceiverUnitConnected(u, state_ok)) {
            QString line = vqxw::load_string(m.ids_no_link);
            if (u.has_data() && u.time() != 0) {
                std::string when;
                FormatDateTime(when, u.time());
                // Removes the last character of the translated sentence, which has to be its full
                // stop, and puts one back after the bracketed time. A translation ending in
                // anything else would lose a character.
                line.chop(1);
                line += QStringLiteral(" (") + QString::fromStdString(when) + QStringLiteral(").");
            }
            lines << line;
        }
        // Reading data takes precedence, so at most one of the two progress remarks appears.
        if (u.reading_data()) {
            lines << vqxw::load_string(m.ids_reading);
        } else if (u.reading_reports()) {
            const int64_t total = u.reports_total();
            if (total > 0) {
                // Works in tenths of a percent: with 8 reports in total and 3 remaining, 5 * 1000
                // / 8 is 625, shown as 62.5. The clamp covers a remaining count that is negative
                // or larger than the total, and 64-bit arithmetic keeps the product from
                // overflowing.
                const int64_t p =
                    std::clamp<int64_t>((total - u.reports_remaining()) * 1000 / total, 0, 1000);
                lines << vqxw::format_string(m.ids_reading_pct, int(p / 10), FormatDecimalSeparator(),
                                             int(p % 10));
            } else {
                lines << vqxw::load_string(m.ids_reading_reports);
            }
        }
        if (ReceiverNeedsUpdate(u, state_ok)) {
            lines << vqxw::load_string(m.ids_update);
            w = true;
        }
        if (u.clock_warning()) {
            lines << vqxw::load_string(vqxw::IDS_RCV_CLOCK);
            w = true;
        }
        bool any = false;
        for (int c = 0; c < m.channels_alarm; ++c)
            any = any || u.present(c);
        // A unit without a single present channel measures nothing, which is treated as an alarm
        // and not as a mere warning.
        if (!any) {
            lines << vqxw::load_string(vqxw::IDS_RCV_NO_SENSORS);
            a = true;
        }
        for (int c = 0; c < m.channels_alarm; ++c) {
            if (!u.present(c))
                continue;
            const QString name = ReceiverChannelName(u, c, false, false, m.probe_prefix);
            // For a door the low flag means that the open time was exceeded, so it gets its own
            // text, and the high flag is ignored.
            const bool door = u.kind(c) == kRcvKindDoor;
            if (u.low_alarm(c)) {
                lines << name + QStringLiteral(" - ") +
                             vqxw::load_string(door ? m.ids_alarm_door : m.ids_alarm_low);
                a = true;
            }
            if (u.high_alarm(c) && !door) {
                lines << name + QStringLiteral(" - ") + vqxw::load_string(m.ids_alarm_high);
                a = true;
            }
        }
        // A second pass, so that all sensor errors are listed after all limit alarms instead of
        // being mixed with them channel by channel.
        for (int c = 0; c < m.channels_alarm; ++c) {
            if (!u.present(c) || !u.error(c))
                continue;
            lines << ReceiverChannelName(u, c, false, false, m.probe_prefix) +
                         QStringLiteral(" - ") + vqxw::load_string(m.ids_error);
            a = true;
        }
    }
    if (text != nullptr)
        *text = lines.join(QStringLiteral("\r\n"));
    if (alarm != nullptr)
        *alarm = a;
    if (warning != nullptr)
        *warning = w;
    return int(lines.size());
}

// Returns 0 for a unit without a link, 1 for one in order and 2 for one with an alarm or a
// warning. The link is tested first, so alarms of a disconnected unit do not change its image.
int ReceiverUnitImage(const receiver_unit &u, bool state_ok)
{
    if (u.serial() == 0 || !ReceiverUnitConnected(u, state_ok))
        return 0;
    bool a = false, w = false;
    ReceiverUnitRemarks(u, state_ok, nullptr, &a, &w);
    return a || w ? 2 : 1;
}

QString ReceiverValuesText(uint32_t now, const receiver_unit &u)
{
    // Values older than two hours are not shown at all. A contact time ahead of now gives a
    // negative difference and passes the test, as in the contact text.
    if (!u.valid() || int64_t(now) - int64_t(u.last_contact()) > 7200)
        return {};
    const receiver_model_t &m = u.model();
    QStringList pieces;
    for (int c = 0; c < m.channels_alarm; ++c) {
        if (!u.present(c))
            continue;
        QString piece = ReceiverChannelName(u, c, true, false) + QStringLiteral(": ") +
                        ReceiverChannelValue(u, c);
        // Just the first channel of each pair carries the probe number: channel 4 gets the prefix
        // "3: " and channel 5 none.
        if (m.probe_prefix && c % 2 == 0)
            piece = QStringLiteral("%1: ").arg(c / 2 + 1) + piece;
        pieces << piece;
    }
    return pieces.join(QStringLiteral("  "));
}

std::string ReceiverUnitPath(const std::string &site, const std::string &device, uint32_t serial)
{
    char full[400];
    vqxc_radio_series_name(site.c_str(), device.c_str(), std::to_string(serial).c_str(), "", full,
                           sizeof full);
    std::string path(full);
    // The path is returned without a closing slash; a caller that needs a prefix for the unit's
    // variables adds it again.
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// ---- the device ----------------------------------------------------------------------------

CDeviceReceiver::CDeviceReceiver(const receiver_model_t &model, vqxc::device *device, CSite *site)
    : CDeviceGeneric(device, site), model_(&model)
{
    sys_event_init(&wake_);
    // The event has to exist before the thread starts, since waiting on it is the first thing the
    // worker does.
    if (sys_event_create(&wake_, 0, 0, nullptr) != 0)
        throw std::bad_alloc();
    // An initial table without reports is put in place so that the shared pointer is never null,
    // which CommandTable and GetCommandTable rely on.
    table_ = MakeTable({});
    // Started last, because the worker uses the other members as soon as it is woken.
    worker_ = std::thread([this] { Worker(); });
}

CDeviceReceiver::~CDeviceReceiver()
{
    // Order matters: calls still queued for the user-interface thread must find the flag cleared,
    // and the worker must have ended before the event it waits on is destroyed.
    alive_->store(false);
    StopWorker();
    sys_event_destroy(&wake_);
}

void CDeviceReceiver::StopWorker()
{
    // The flag is set before the event, so that a worker woken by it sees the request to stop. The
    // joinable test lets the method be called when the thread has already been joined.
    stop_.store(true);
    sys_event_set(&wake_);
    if (worker_.joinable())
        worker_.join();
}

void CDeviceReceiver::Worker()
{
    while (!stop_.load()) {
        int signalled = 0;
        // A timeout or a failed wait only leads back to the stop test, which bounds the shutdown
        // delay even if a wake-up were missed.
        if (sys_event_wait_with_timeout(&wake_, kRcvWorkerWaitMs, &signalled) != 0 || !signalled)
            continue;
        // The same event announces both work and shutdown, so the flag is tested again before a
        // build with its database reads begins.
        if (stop_.load())
            break;
        RequestReportRefresh(selected_.load());
        BuildCommandTable(true, true);
        worker_builds_.fetch_add(1);
    }
}

bool CDeviceReceiver::StateOk() const { return GetState().code == DEVICE_STATE_OK; }

// A function number not listed here leaves the caller's text as it was.
void CDeviceReceiver::GetFunctionText(int function, QString &text) const
{
    unsigned id = 0;
    switch (function) {
    case 1:
    case 7: id = vqxw::IDS_DEVICE_FN_READ_DATA; break;
    case 2:
    case 3:
    case 4: id = vqxw::IDS_ZTP_FN_READ_MEMORY; break;
    case 5:
    case 8: id = vqxw::IDS_DEVICE_FN_WRITE_DATA; break;
    case 6: id = vqxw::IDS_ZT512_EV_DELETE; break;
    default: break;
    }
    if (id != 0)
        text = vqxw::load_string(id);
}

void CDeviceReceiver::GetAlarmParamText(int param, QString &text) const
{
    // The alarm parameter is the serial number of a unit. A unit no longer in the list yields an
    // empty text.
    logger_device_locked lock(*this);
    const uint8_t *p = rcv_find(LoggerRecordOf<vqxc_receiver_data_t>(device_), uint32_t(param));
    text = p != nullptr ? receiver_unit(*model_, p).own_name() : QString();
}

bool CDeviceReceiver::Snapshot(snapshot_t *out) const
{
    // The state is taken before the device lock, so it may be slightly older or newer than the
    // records copied below.
    const bool ok = StateOk();
    logger_device_locked lock(*this);
    const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_);
    if (data == nullptr)
        return false;
    out->now = data->now;
    out->list_revision = data->list_revision;
    out->revision2 = data->revision2;
    out->state_ok = ok;
    out->units.clear();
    // The full bytes of each record are copied, so the caller can read the units after the lock is
    // released. List order is kept.
    for (list_node_t *n = data->units.head; n != nullptr; n = n->next)
        if (n->data != nullptr) {
            const auto *b = static_cast<const uint8_t *>(n->data);
            out->units.emplace_back(b, b + model_->unit_size);
        }
    return true;
}

// When the unit is missing the output is still filled, with a zeroed record of full size, so field
// accessors can be used on it without reading past the end. The return value tells the two cases
// apart.
bool CDeviceReceiver::CopyUnit(uint32_t serial, std::vector<uint8_t> *out) const
{
    logger_device_locked lock(*this);
    const uint8_t *p = rcv_find(LoggerRecordOf<vqxc_receiver_data_t>(device_), serial);
    if (p == nullptr) {
        out->assign(model_->unit_size, 0);
        return false;
    }
    out->assign(p, p + model_->unit_size);
    return true;
}

QString CDeviceReceiver::GetUnitName(uint32_t serial) const
{
    logger_device_locked lock(*this);
    const uint8_t *p = rcv_find(LoggerRecordOf<vqxc_receiver_data_t>(device_), serial);
    return p != nullptr ? ReceiverUnitName(receiver_unit(*model_, p)) : QStringLiteral("???");
}

// Takes the first unit in list order that is not hidden, or 0 when there is none; Build uses it as
// the default selection.
uint32_t CDeviceReceiver::FindFirstVisibleUnit() const
{
    logger_device_locked lock(*this);
    const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_);
    if (data == nullptr)
        return 0;
    for (list_node_t *n = data->units.head; n != nullptr; n = n->next)
        if (n->data != nullptr) {
            const receiver_unit u(*model_, static_cast<const uint8_t *>(n->data));
            if (!u.hidden())
                return u.serial();
        }
    return 0;
}

void CDeviceReceiver::SelectUnit(uint32_t serial, bool rebuild)
{
    // The exchange stores the new serial and compares the old one in a single step, so two threads
    // selecting the same unit cause one rebuild. Choosing the unit that is already selected
    // rebuilds nothing.
    if (serial != 0 && selected_.exchange(serial) != serial) {
        if (rebuild) {
            // The quick table appears at once without touching the database; the worker woken next
            // replaces it with the one holding the reports.
            BuildCommandTable(false, true);
            sys_event_set(&wake_);
        }
        return;
    }
    selected_.store(serial);
}

// ---- alarms --------------------------------------------------------------------------------

const device_alarm_entry_t *CDeviceReceiver::GetAlarmTable() const
{
    // The device lock is taken before alarm_lock_, and nested use elsewhere must keep that order
    // or two threads could block each other.
    logger_device_locked lock(*this);
    std::lock_guard<std::mutex> guard(alarm_lock_);
    const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_);
    const uint32_t revision = data != nullptr ? data->list_revision : 0;
    // The table is rebuilt only when the list revision moves, so repeated lookups cost no more
    // than the two locks.
    if (alarms_built_ && alarms_ && revision == alarm_revision_)
        return alarms_->data();
    const vqxc_receiver_alarms_t *ids = vqxc_receiver_alarms(model_->keyword);
    auto table = std::make_shared<std::vector<device_alarm_entry_t>>();
    if (data != nullptr && ids != nullptr) {
        for (list_node_t *n = data->units.head; n != nullptr; n = n->next) {
            if (n->data == nullptr)
                continue;
            const receiver_unit u(*model_, static_cast<const uint8_t *>(n->data));
            const QString name = ReceiverUnitName(u);
            const int32_t serial = int32_t(u.serial());
            // Each unit gives one row for its absence plus two for each present channel, low and
            // high: three present channels make 1 + 3 * 2 = 7 rows. The serial number is the
            // parameter that tells apart units sharing the same alarm id.
            table->push_back(LoggerAlarmEntry(
                uint16_t(vqxc_receiver_alarm_id(ids, VQXC_RECEIVER_ALARM_MISSING, 0)), 0, serial,
                0, QStringLiteral("%1: %2").arg(name, vqxw::load_string(model_->ids_no_unit))));
            for (int c = 0; c < model_->channels_alarm && uint32_t(c) < ids->channels; ++c) {
                if (!u.present(c))
                    continue;
                const QString channel = ReceiverChannelName(u, c, false, false, model_->probe_prefix);
                for (int kind : {VQXC_RECEIVER_ALARM_LOW, VQXC_RECEIVER_ALARM_HIGH}) {
                    const unsigned limit =
                        kind == VQXC_RECEIVER_ALARM_LOW ? model_->ids_low : model_->ids_high;
                    table->push_back(LoggerAlarmEntry(
                        uint16_t(vqxc_receiver_alarm_id(ids, kind, uint32_t(c))), 0, serial, 0,
                        QStringLiteral("%1: %2 - %3").arg(name, channel, vqxw::load_string(limit))));
                }
            }
        }
    }
    // Units asked about that have left: dropped once they are back.
    std::erase_if(absent_, [&](const std::pair<uint16_t, int32_t> &pair) {
        // Without a data record the lookup finds nothing, so all remembered pairs are kept.
        return rcv_find(data, uint32_t(pair.second)) != nullptr;
    });
    for (const auto &[id, serial] : absent_)
        table->push_back(LoggerAlarmEntry(id, int32_t(model_->ids_absent), serial, serial, {}));
    // Readers get a bare pointer without a count, so the table must end with this marker, even
    // when it has no other rows.
    device_alarm_entry_t end;
    end.id = DEVICE_ALARM_END;
    table->push_back(end);
    // The table just replaced is held for one more generation, since a caller may still be reading
    // rows through the pointer it got from the last call.
    alarms_before_ = std::move(alarms_);
    alarms_ = std::move(table);
    alarm_revision_ = revision;
    alarms_built_ = true;
    return alarms_->data();
}

const device_alarm_entry_t *CDeviceReceiver::FindAlarm(int index, int alarm_id, int param) const
{
    const device_alarm_entry_t *table = GetAlarmTable();
    // The id is cut to 16 bits, the width used in the table. Zero or a negative result means that
    // no particular alarm was asked for, and the base class answers by index.
    if (int16_t(alarm_id) > 0) {
        // GetAlarmTable has released this lock by now; it is taken again because the search may
        // add to the list of absent units.
        std::lock_guard<std::mutex> guard(alarm_lock_);
        if (const device_alarm_entry_t *e =
                LoggerFindAlarmOrRemember(table, alarm_id, param, absent_))
            return e;
    }
    return CDeviceGeneric::GetAlarmDescriptor(index, param, nullptr);
}

const device_alarm_entry_t *CDeviceReceiver::GetAlarmDescriptor(int index, int param,
                                                                 void *key) const
{
    // The key, when given, points to an int holding the alarm id. A null key becomes id 0 and so
    // leads to the base class.
    return FindAlarm(index, key != nullptr ? *static_cast<const int *>(key) : 0, param);
}

std::vector<std::pair<uint16_t, int32_t>> CDeviceReceiver::AbsentUnits() const
{
    // Returns a copy, so the caller does not need the lock.
    std::lock_guard<std::mutex> guard(alarm_lock_);
    return absent_;
}

// ---- commands ------------------------------------------------------------------------------

std::shared_ptr<std::vector<site_command_row_t>> CDeviceReceiver::MakeTable(
    const std::vector<receiver_report_t> &reports) const
{
    const receiver_model_t &m = *model_;
    auto t = std::make_shared<std::vector<site_command_row_t>>();
    // Reserving only avoids reallocations; a table with more rows than this still grows as needed.
    t->reserve(m.table_capacity);
    t->push_back(rcv_row(m.cmd_data, int(vqxw::IDS_DEVICE_CMD_DATA), 266, 0, 1, 0, 1, 0));
    t->push_back(rcv_row(m.cmd_status, int(vqxw::IDS_DEVICE_CMD_STATUS), 268, 0, 1, 0, 1, 0));
    if (m.cmd_single != 0)
        t->push_back(rcv_row(m.cmd_single, int(vqxw::IDS_VGB_CMD_SINGLE), 266, 0, 0, 0, 0, 0));
    t->push_back(rcv_row(DEVICE_CMD_DATABASE, int(vqxw::IDS_DEVICE_CMD_DATABASE), 263, 1, 1, 0, 0, 0));
    t->push_back(rcv_row(DEVICE_CMD_GRAPH_24H, int(vqxw::IDS_DEVICE_CMD_GRAPH_24H), 275, 1, 1, 0, 0, 0));
    t->push_back(rcv_row(DEVICE_CMD_REPORT_24H, int(vqxw::IDS_DEVICE_CMD_REPORT_24H), 313, 1, 1, 0, 0, 0));
    t->push_back(rcv_row(RECEIVER_CMD_ROUTE_MAP, int(vqxw::IDS_RCV_CMD_ROUTE_MAP), 3509, 1, 1, 0, 0, 0));
    t->push_back(rcv_row(DEVICE_CMD_ADD_COMMENT, int(vqxw::IDS_DEVICE_CMD_ADD_COMMENT), 317, 1, 0, 0, 0, 0));
    // The two popups and their separator are left out when there are no reports, which is also how
    // the quick table looks.
    if (!reports.empty()) {
        const size_t n = std::min<size_t>(reports.size(), RECEIVER_POPUP_REPORTS);
        t->push_back(DeviceSeparatorRow());
        // Variant -1 marks the heading of a popup and the rows after it are its entries. An entry
        // carries the pack id as its argument, from which GetCommandCaption later finds the text.
        t->push_back(rcv_row(m.cmd_reports, int(vqxw::IDS_RCV_POPUP_REPORTS), 0, 0, 0, -1, 0, 0));
        for (size_t i = 0; i < n; ++i)
            t->push_back(rcv_row(RECEIVER_CMD_REPORT_DATA, 1, 0, 0, 0, 1, 0, int(reports[i].pack)));
        t->push_back(rcv_row(m.cmd_pdf, int(vqxw::IDS_RCV_POPUP_PDF), 0, 0, 0, -1, 0, 0));
        for (size_t i = 0; i < n; ++i)
            t->push_back(rcv_row(RECEIVER_CMD_REPORT_PDF, 1, 0, 0, 0, 1, 0, int(reports[i].pack)));
    }
    t->push_back(DeviceSeparatorRow());
    t->push_back(rcv_row(m.cmd_delete, int(vqxw::IDS_ZT512_CMD_DELETE), 0, 0, 0, 0, 0, 0));
    // An empty row ends the table; GetCommandTable hands out a bare pointer, so its reader depends
    // on it.
    t->push_back(site_command_row_t{});
    return t;
}

void CDeviceReceiver::BuildCommandTable(bool full, bool force) { Build(full, force, true); }

// full adds the reports, which means database reads; force skips the test for unchanged data;
// register_menu tells the site's menu about the new table. A caller that is itself reading the
// menu must leave the last one off.
void CDeviceReceiver::Build(bool full, bool force, bool register_menu)
{
    // Selecting without a rebuild matters here, since a rebuild would come back into this method.
    if (selected_.load() == 0)
        SelectUnit(FindFirstVisibleUnit(), false);
    // Read once, so that the reports and the recorded menu unit refer to the same unit even if the
    // selection changes meanwhile.
    const uint32_t selected = selected_.load();
    uint32_t rev = 0, rev2 = 0;
    {
        logger_device_locked lock(*this);
        if (const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_)) {
            rev = data->list_revision;
            rev2 = data->revision2;
        }
    }
    if (!force) {
        std::lock_guard<std::mutex> guard(table_lock_);
        if (menu_unit_ == selected && table_revision_ == rev && table_revision2_ == rev2)
            return;
    }
    // Reports are read with neither lock held, so a slow database does not block threads that want
    // the current table.
    std::vector<receiver_report_t> reports;
    if (full)
        reports = ReadUnitReports(selected);
    auto table = MakeTable(reports);
    {
        std::lock_guard<std::mutex> guard(table_lock_);
        table_ = std::move(table);
        table_revision_ = rev;
        table_revision2_ = rev2;
        table_full_ = full;
        // A quick build leaves the former reports and menu unit in place, so captions of rows
        // already handed out can still be found.
        if (full) {
            menu_unit_ = selected;
            reports_ = std::move(reports);
        }
    }
    // Called after table_lock_ is released: the menu may read the table from inside this call, and
    // the mutex cannot be locked twice by one thread.
    if (register_menu)
        RegisterMenu();
}

void CDeviceReceiver::RegisterMenu()
{
    if (site_ == nullptr || QCoreApplication::instance() == nullptr)
        return;
    // The site's menus belong to the user-interface thread: read there only.
    const auto run = [this] {
        CSiteMenu *menu = site_->Menu();
        if (menu == nullptr)
            return;
        // Without this flag GetCommandTable would see the quick table as stale and start a full
        // build, with its database reads, on the user-interface thread.
        registering_.store(true);
        menu->RemoveDeviceMenu(this);
        registering_.store(false);
    };
    // On the user-interface thread the menu is updated before this returns; from the worker the
    // same work is queued.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        run();
        return;
    }
    // The flag is shared rather than a plain member because the queued call can outlast the
    // device, and it has to be testable without touching the device.
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, run] {
            if (alive->load())
                run();
        },
        Qt::QueuedConnection);
}

// The caller shares ownership, so its rows stay in place when a later build swaps the table.
std::shared_ptr<const std::vector<site_command_row_t>> CDeviceReceiver::CommandTable() const
{
    std::lock_guard<std::mutex> guard(table_lock_);
    return table_;
}

const site_command_row_t *CDeviceReceiver::GetCommandTable() const
{
    bool stale = false;
    {
        uint32_t rev = 0, rev2 = 0;
        {
            logger_device_locked lock(*this);
            if (const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_)) {
                rev = data->list_revision;
                rev2 = data->revision2;
            }
        }
        std::lock_guard<std::mutex> guard(table_lock_);
        // While the device registers its own table the menus take it as it is.
        stale = !registering_.load() &&
                (!table_full_ || table_revision_ != rev || table_revision2_ != rev2 ||
                 menu_unit_ != selected_.load());
    }
    // The caller is reading the menus: built without registering them again.
    if (stale)
        const_cast<CDeviceReceiver *>(this)->Build(true, true, false);
    // The lock is taken anew because Build needs it for itself; another thread may have put in a
    // newer table by now, and that one is returned.
    std::lock_guard<std::mutex> guard(table_lock_);
    // The caller reads the rows after this returns: the table stays with the device.
    if (std::find(handed_.begin(), handed_.end(), table_) == handed_.end())
        handed_.push_back(table_);
    return table_->data();
}

void CDeviceReceiver::OnDataChanged()
{
    uint32_t rev = 0, rev2 = 0;
    {
        logger_device_locked lock(*this);
        if (const vqxc_receiver_data_t *data = LoggerRecordOf<vqxc_receiver_data_t>(device_)) {
            rev = data->list_revision;
            rev2 = data->revision2;
        }
    }
    // Only the two revisions are compared, so new readings that move neither of them cause no menu
    // work.
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(table_lock_);
        changed = table_revision_ != rev || table_revision2_ != rev2;
    }
    if (!changed)
        return;
    // This also stores the new revisions, so a further call with the same data stops at the test
    // above.
    BuildCommandTable(false, true);
    // The worker builds the full table with the reports.
    sys_event_set(&wake_);
}

bool CDeviceReceiver::IsCommandEnabled(int command, int argument) const
{
    const receiver_model_t &m = *model_;
    // The model's own commands are enabled without regard to the selected unit. The test of
    // cmd_single against 0 keeps command 0 from matching on the model that lacks a single view.
    if (command == m.cmd_data || command == m.cmd_status || command == m.cmd_delete ||
        (m.cmd_single != 0 && command == m.cmd_single))
        return true;
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceReceiver::ExecuteCommand(int command, int variant, int argument)
{
    const receiver_model_t &m = *model_;
    // Command ids that depend on the model are fields, not constants, so they cannot be case
    // labels and are compared one by one before the switch.
    if (command == m.cmd_delete)
        return DeleteUnit(selected_.load()) ? 1 : 0;
    if (command == m.cmd_data)
        return ZtPanelOpenView(*this, command, m.cmd_single != 0 ? "CViewVGBData" : "CViewVQAData");
    if (m.cmd_single != 0 && command == m.cmd_single)
        return OpenSingleView(selected_.load()) ? 1 : 0;
    if (command == m.cmd_status)
        return ZtPanelOpenView(*this, command,
                               m.cmd_single != 0 ? "CViewVGBStatus" : "CViewVQAStatus");
    switch (command) {
    case RECEIVER_CMD_ROUTE_MAP: return OpenPackView(DEVICE_INFO_PACK_MAP, argument, 0) ? 1 : 0;
    case RECEIVER_CMD_REPORT_DATA:
        return OpenPackView(DEVICE_INFO_PACK_LIST, 0, uint32_t(argument)) ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0) ? 1 : 0;
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, argument) ? 1 : 0;
    case DEVICE_CMD_REPORT_24H: return OpenData(2, argument) ? 1 : 0;
    default: break;
    }
    return CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

bool CDeviceReceiver::OpenData(int kind, int argument)
{
    // An argument of -1 is answered with true and opens nothing.
    if (argument == -1)
        return true;
    const uint32_t serial = selected_.load();
    // The unit's variables: its path as a prefix (the database view takes the path itself).
    std::string filter;
    // The closing slash keeps a prefix to one unit: without it, the path of serial 12 would also
    // match serial 123.
    if (serial != 0)
        filter = UnitPath(serial) + (kind == 4 ? "" : "/");
    // The list ends with a null pointer and points into filter, which therefore has to live until
    // the call returns. With no unit selected no list is passed.
    const char *list[2] = {filter.c_str(), nullptr};
    return OpenLogData(-1, nullptr, kind, serial != 0 ? list : nullptr, 7);
}

bool CDeviceReceiver::OpenPackView(int kind, int argument, uint32_t pack)
{
    if (argument == -1)
        return true;
    const uint32_t serial = selected_.load();
    // A pack view needs a unit, unlike OpenData, which also works without one.
    if (serial == 0)
        return false;
    if (pack == 0) {
        // The unit's newest report.
        const std::vector<receiver_report_t> reports = ReadUnitReports(serial);
        if (reports.empty())
            return false;
        pack = reports.back().pack;
    }
    const std::string path = UnitPath(serial);
    return OpenInfoPackData(-1, nullptr, kind, path.c_str(), pack);
}

// ---- reports -------------------------------------------------------------------------------

std::string CDeviceReceiver::UnitPath(uint32_t serial) const
{
    // A device without a site gets a path with an empty site name.
    const std::string site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    return ReceiverUnitPath(site, GetDeviceName(), serial);
}

void CDeviceReceiver::RequestReportRefresh(uint32_t serial)
{
    if (site_ == nullptr || serial == 0)
        return;
    uint32_t time = 0;
    {
        logger_device_locked lock(*this);
        const uint8_t *p = rcv_find(LoggerRecordOf<vqxc_receiver_data_t>(device_), serial);
        if (p == nullptr)
            return;
        // The window ends at the unit's own time, not at the server's, so a unit that has been
        // silent for weeks still shows its last reports. The lock is dropped before the request is
        // made.
        time = receiver_unit(*model_, p).time();
    }
    const std::string path = UnitPath(serial);
    std::vector<log_cache_request_t> requests(2);
    requests[0].type = VQXDB_TYPE_INFO_PACK;
    requests[1].type = VQXDB_TYPE_PACK;
    for (log_cache_request_t &r : requests) {
        r.name = path;
        // For a unit time of 1000000 the range is 395200 to 1000000.
        r.from = int32_t(time) - kRcvReportWindow;
        r.to = int32_t(time);
    }
    LogDataUpdateCacheQuiet(site_, requests);
}

std::vector<receiver_report_t> CDeviceReceiver::ReadUnitReports(uint32_t serial)
{
    std::vector<receiver_report_t> out;
    if (site_ == nullptr || serial == 0)
        return out;
    uint32_t time = 0;
    {
        logger_device_locked lock(*this);
        const uint8_t *p = rcv_find(LoggerRecordOf<vqxc_receiver_data_t>(device_), serial);
        if (p == nullptr)
            return out;
        time = receiver_unit(*model_, p).time();
    }
    // Asks for fresh data, then reads what is available. A failed read simply leaves the result
    // empty.
    RequestReportRefresh(serial);
    vqxdb_info_pack_filter_t filter{};
    std::snprintf(filter.key, sizeof filter.key, "device_id");
    // The value is compared as text, so the serial is written in plain decimal.
    std::snprintf(filter.value, sizeof filter.value, "%lu", static_cast<unsigned long>(serial));
    filter.mode = VQXDB_INFO_PACK_FILTER_EQUALS;
    list_t packs;
    list_init(&packs, true);
    const std::string path = UnitPath(serial);
    if (LogDataReadSiteInfoPacks(site_, path.c_str(), 0, int32_t(time) - kRcvReportWindow,
                                 int32_t(time), {filter}, &packs, nullptr) == 0) {
        for (list_node_t *n = packs.head; n != nullptr; n = n->next) {
            const auto *r = static_cast<const uint8_t *>(n->data);
            if (r == nullptr)
                continue;
            receiver_report_t report;
            // The pack id is the first four bytes of each record.
            report.pack = rcv_le32(r);
            out.push_back(report);
        }
    }
    // Cleared whether or not the read succeeded. Captions are made afterwards, because each needs
    // a database read of its own.
    list_clear(&packs);
    for (receiver_report_t &report : out)
        report.caption = FormatReportCaption(serial, report.pack);
    return out;
}

QString CDeviceReceiver::FormatReportCaption(uint32_t serial, uint32_t pack)
{
    if (site_ == nullptr)
        return QStringLiteral("?");
    list_t entries;
    list_init(&entries, true);
    const std::string path = UnitPath(serial);
    // The list is cleared on this path as well, since a failed read may have left entries in it.
    if (LogDataReadSitePackEntities(site_, path.c_str(), pack, nullptr, &entries, nullptr) != 0) {
        list_clear(&entries);
        return QStringLiteral("?");
    }
    QString start, car, route, device;
    const auto labelled = [](unsigned id, const QString &value) {
        return vqxw::load_string(id) + QStringLiteral(": ") + value;
    };
    for (list_node_t *n = entries.head; n != nullptr; n = n->next) {
        const auto *e = static_cast<const uint8_t *>(n->data);
        if (e == nullptr)
            continue;
        // An entry holds its key in 64 bytes from offset 8 and its value in 256 bytes from offset
        // 72, directly after the key. When a key occurs twice, the later entry replaces the
        // earlier.
        const QString key = rcv_text(e + 8, 64);
        const QString value = rcv_text(e + 72, 256);
        if (key == QLatin1String("car"))
            car = labelled(vqxw::IDS_RCV_REPORT_CAR, value).trimmed();
        else if (key == QLatin1String("route"))
            route = labelled(vqxw::IDS_RCV_REPORT_ROUTE, value).trimmed();
        else if (key == QLatin1String("device_name"))
            device = labelled(vqxw::IDS_RCV_REPORT_DEVICE, value).trimmed();
        else if (key == QLatin1String("time_from") && value.toLongLong() > 0) {
            std::string when;
            FormatDateTimeNoSeconds(when, uint32_t(value.toLongLong()));
            start = QString::fromStdString(when);
        }
    }
    list_clear(&entries);
    QString caption = start;
    if (!caption.isEmpty())
        caption += QLatin1Char(' ');
    caption += car;
    // Commas go only between parts that exist: with start S, car C, no route and device D the
    // caption is "S C, D".
    for (const QString &part : {route, device}) {
        if (!caption.isEmpty() && !part.isEmpty())
            caption += QStringLiteral(", ");
        caption += part;
    }
    return caption;
}

QString CDeviceReceiver::GetCommandCaption(int command, int argument) const
{
    if (command == RECEIVER_CMD_REPORT_DATA || command == RECEIVER_CMD_REPORT_PDF) {
        std::lock_guard<std::mutex> guard(table_lock_);
        // Searches the reports of the last full build. A pack that is no longer among them gets a
        // question mark.
        for (const receiver_report_t &r : reports_)
            if (int(r.pack) == argument)
                return r.caption;
        return QStringLiteral("?");
    }
    return CDeviceGeneric::GetCommandCaption(command, argument);
}

bool CDeviceReceiver::SendUnitRequest(int function, unsigned title, uint32_t serial)
{
    // The request consists of the serial number alone and expects no data back; a result of 1 is
    // the success case.
    uint32_t request = serial;
    return RequestRecords(true, title,
                          DeviceRequestIn<uint32_t>(function, [](pbuf_t *pb, int mode, void *record,
                                                                 int32_t, uint32_t *size) {
                              return pbuf_field_u32(pb, mode, static_cast<uint32_t *>(record), size);
                          }),
                          &request, sizeof request, nullptr, 0) == 1;
}

bool CDeviceReceiver::DeleteUnit(uint32_t serial)
{
    if (serial == 0)
        return false;
    // The question comes first, then exclusive access, then the request, so a user who declines
    // causes no traffic. GetUnitName returns a copy, so the device lock is not held while the box
    // is open.
    if (vqxw::message_box(nullptr, vqxw::format_string(model_->ids_ask_delete, GetUnitName(serial)),
                          QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    if (site_ != nullptr && !site_->Config().RequestExclusiveAccess(nullptr))
        return false;
    if (!SendUnitRequest(RECEIVER_FN_DELETE_UNIT, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, serial))
        return false;
    // Done only after the deletion has been accepted; each earlier failure returns without it.
    if (site_ != nullptr)
        site_->Config().ResendServerConfig();
    return true;
}

// ---- registration --------------------------------------------------------------------------

namespace {
// The numbers 96 and 102 repeat the ones in the two model tables above, and both places must
// agree. The array is static, so it stays in place from registration to removal.
const device_maker_row_t kRcvMakers[] = {{96, DeviceMake<CDeviceVQA>},
                                         {102, DeviceMake<CDeviceVGB>}};
}

void LoggersRegisterReceivers() { DeviceFactoryRegisterRows(kRcvMakers); }
void LoggersUnregisterReceivers() { DeviceFactoryUnregisterRows(kRcvMakers); }
