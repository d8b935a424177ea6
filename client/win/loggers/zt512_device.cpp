// The ZT512 Wi-Fi logger panel's class, its tables and texts.
#include "loggers/zt512_device.h"

#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "common/convert.h"
#include "controls/format.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "records/radio_logger_records.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// EditLoggerSettings asks available() before it uses this slot. The form carries data both ways:
// the logger and its settings go in, the edited settings and the chosen loggers come back.
vqxw::slot<bool(CDeviceGeneric &, zt512_settings_form_t &)> zt512_settings_sheet{
    "zt512_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt512_wifi_form_t &)> zt512_wifi_config_sheet{
    "zt512_wifi_config_sheet"};
vqxw::slot<void(CDeviceGeneric &, int, const vqxc_zt512_wifi_t &)> zt512_firmware_dialog{
    "zt512_firmware_dialog"};

int Zt512WifiVersion(const vqxc_zt512_wifi_t &wifi)
{
    // The low byte comes first: 156 and 1 give 156 + 256 = 412, which the messages show as version
    // 4 and 12.
    return wifi.block[426] | (wifi.block[427] << 8);
}

namespace {

using namespace vqxw;

// The loggers of the record in list order.
template <class F> void zt512_each(const vqxc_zt512_data_t *data, F &&f)
{
    // f returns true to go on to the next logger and false to stop, so each callback must return
    // on every path.
    Zt512EachLogger<vqxc_zt512_logger_t>(data, f);
}

// One alarm row of a logger: "<name>: <what>" cut to the field.
device_alarm_entry_t zt512_alarm_row(uint16_t id, int32_t logger, const QString &name, unsigned what)
{
    return Zt512AlarmRow(id, logger, format_text(QStringLiteral("%s: %s"), name, load_string(what)));
}

// The logger's name as a C text (the record's field may lack its terminator).
std::string zt512_name_field(const vqxc_zt512_logger_t &l)
{
    // strnlen stops at the field's size, so a name that fills the field is taken whole and nothing
    // after it is read.
    return std::string(l.name, strnlen(l.name, sizeof l.name));
}

const site_command_row_t kZt512PartA[] = {
    DeviceCommandRow(ZT512_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT512_CMD_STATUS, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
};
const site_command_row_t kZt512PartB[] = {
    DeviceCommandRow(ZT512_CMD_SETTINGS, IDS_DEVICE_CMD_SETTINGS, 267, 1, 0, 0),
    DeviceCommandRow(ZT512_CMD_CLEAR_MEMORY, IDS_DEVICE_REQ_CLEAR_LOG, 0, 0, 0, 0),
    DeviceCommandRow(ZT512_CMD_CLEAR_ALARMS, IDS_ZT512_CMD_CLEAR_ALARMS, 0, 0, 0, 0),
    DeviceCommandRow(ZT512_CMD_CLEAR_ERRORS, IDS_ZT512_CMD_CLEAR_ERRORS, 0, 0, 0, 0),
    DeviceCommandRow(ZT512_CMD_CLEAR_COUNTERS, IDS_ZT512_CMD_CLEAR_COUNTERS, 0, 0, 0, 0),
    DeviceCommandRow(ZT512_CMD_SIGNAL, IDS_ZT512_CMD_SIGNAL, 0, 0, 0, 0),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT512_CMD_CANCEL_PENDING, IDS_ZT512_CMD_CANCEL_PENDING, 0, 0, 0, 0),
    DeviceCommandRow(ZT512_CMD_DELETE, IDS_ZT512_CMD_DELETE, 0, 0, 0, 0),
};
const site_command_row_t kZt512PartC[] = {
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT512_CMD_WIFI_CONFIG, IDS_ZT512_CMD_WIFI_CONFIG, 315, 1, 1, 0),
    DeviceCommandRow(ZT512_CMD_DIAGNOSTICS, IDS_ZT512_CMD_DIAGNOSTICS, 314, 1, 1, 1),
    DeviceCommandRow(ZT512_CMD_FACTORY, IDS_ZT512_CMD_FACTORY, 315, 0, 0, 0),
    DeviceCommandRow(ZT512_CMD_FIRMWARE, IDS_ZT512_CMD_FIRMWARE, 315, 0, 0, 0),
};

// --- icons ---

// One 16 x 16 part of a logger icon: 0 the antenna crossed out, 1 the antenna, 2 the antenna
// with a warning, 3 the battery with a question mark, 4..11 the battery with 0..7 segments.
QImage zt512_icon_part(int part)
{
    // Parts 12 and 13 exist as well, the mains plug and an empty square; Zt527LoggerIcons uses
    // them for its third column.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(254, 254, 254));
    QPainter p(&image);
    if (part <= 2) {
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.drawLine(8, 3, 8, 14);
        p.drawLine(4, 3, 8, 8);
        p.drawLine(12, 3, 8, 8);
        // Qt counts arc angles in sixteenths of a degree, so the arc starts at 30 degrees and
        // spans 120.
        p.drawArc(2, 1, 12, 8, 30 * 16, 120 * 16);
        if (part == 0) {
            p.setPen(QPen(QColor(220, 0, 0), 2));
            p.drawLine(2, 2, 14, 14);
            p.drawLine(14, 2, 2, 14);
        } else if (part == 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 200, 0));
            const QPoint tri[] = {{11, 8}, {15, 15}, {7, 15}};
            p.drawPolygon(tri, 3);
            p.setPen(QColor(0, 0, 0));
            p.drawLine(11, 10, 11, 12);
            p.drawPoint(11, 14);
        }
        return image;
    }
    if (part == 12) {
        // The mains plug: a body with two pins and its cable.
        p.fillRect(4, 6, 8, 6, QColor(60, 60, 60));
        p.fillRect(5, 2, 2, 4, QColor(60, 60, 60));
        p.fillRect(9, 2, 2, 4, QColor(60, 60, 60));
        p.fillRect(7, 12, 2, 4, QColor(60, 60, 60));
        return image;
    }
    // The empty part is the plain background, so an icon without mains power keeps its place for
    // the plug.
    if (part == 13)
        return image;
    // The battery: a frame 6..10 wide with a cap, seven segments from the bottom.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than its size each way, here 9 by 14,
    // which is why the text rectangle below is 9 wide.
    p.drawRect(4, 2, 8, 13);
    p.fillRect(6, 0, 4, 2, QColor(0, 0, 0));
    if (part == 3) {
        p.drawText(QRect(4, 2, 9, 13), Qt::AlignCenter, QStringLiteral("?"));
        return image;
    }
    // Parts 4 to 11 become 0 to 7 segments.
    const int segments = part - 4;
    // Up to two segments are red, the same limit at which Zt512LoggerProblems reports the battery.
    const QColor fill = segments <= 2 ? QColor(220, 0, 0) : QColor(0, 160, 0);
    for (int s = 0; s < segments; ++s)
        p.fillRect(6, 13 - s * 2 - 1, 5, 1, fill);
    return image;
}

} // namespace

// --- the plain functions -------------------------------------------------------------------

const vqxc_zt512_logger_t *Zt512FindLogger(const vqxc_zt512_data_t *data, int number)
{
    const vqxc_zt512_logger_t *found = nullptr;
    // A serial of 0 marks a logger that is not there, so it must not be looked up: it could match
    // an unused entry.
    if (number == 0)
        return nullptr;
    zt512_each(data, [&](const vqxc_zt512_logger_t &l) {
        if (l.serial == number) {
            found = &l;
            return false;
        }
        return true;
    });
    // The pointer leads into the record itself. A caller working on the device's data keeps the
    // lock until it has finished with it or has copied what it needs.
    return found;
}

QString Zt512LoggerName(const vqxc_zt512_logger_t &logger)
{
    // An unnamed logger gets a name made from its serial, such as "ZT-512 nr 1234".
    // FindNamedLogger does not match such a made-up name.
    if (logger.name[0] != '\0')
        return QString::fromStdString(zt512_name_field(logger));
    return format_text(QStringLiteral("ZT-512 nr %d"), static_cast<int>(logger.serial));
}

QString Zt512LoggerTypeText(const vqxc_zt512_logger_t *logger)
{
    if (logger == nullptr || logger->serial == 0)
        return {};
    // The DT type is a logger with a door input and no humidity sensor; one with both keeps the
    // plain type.
    const bool door = logger->has_door != 0 && logger->has_humidity == 0;
    return format_text(door ? QStringLiteral("ZT-512DT nr %d") : QStringLiteral("ZT-512 nr %d"),
                       static_cast<int>(logger->serial));
}

QString Zt512ContactText(uint32_t now, const vqxc_zt512_logger_t *logger)
{
    // Without a first contact there is nothing to count from, so the text stays empty.
    if (logger == nullptr || logger->serial == 0 || logger->last_contact == 0)
        return {};
    // A contact after the record's time (clocks apart) counts as now.
    const int64_t age = std::max<int64_t>(0, int64_t(now) - int64_t(logger->last_contact) + 1);
    // The text has two halves, the time since the last contact and the time to the next one. With
    // a record time of 1000 and a contact at 956 the age is 45, which shows as "<1 min".
    QString text = load_string(IDS_ZT512_CONTACT_PREV);
    text += age <= 60 ? QStringLiteral("<1 min") : Zt512SpanText(age);
    text += QStringLiteral(", ") + load_string(IDS_ZT512_CONTACT_NEXT);
    // The longer of the two times counts as the period. A period of 60 and an age of 45 leave 15
    // seconds.
    const int64_t next =
        int64_t(std::max(logger->server_interval, logger->contact_correction)) - age;
    // Up to four seconds of delay still show as "<10 s"; from five on the next contact is unknown.
    // Between 10 and 59 the time is rounded up past the next ten: 15 gives "<20 s" and 20 gives
    // "<30 s".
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

bool Zt512LoggerConnected(const vqxc_zt512_logger_t *logger, bool device_ok)
{
    // A link_state of 2 is the connected state. It counts only while the device itself answers,
    // since otherwise the record holds an old state.
    return device_ok && logger != nullptr && logger->serial != 0 && logger->link_state == 2;
}

bool Zt512LoggerUnsupported(const vqxc_zt512_logger_t *logger, bool device_ok)
{
    // A link_state of 3 is the unsupported state, which Zt512LoggerProblems reports on its own and
    // Zt512LoggerIconIndex shows as no contact.
    return device_ok && logger != nullptr && logger->link_state == 3;
}

int Zt512LoggerProblems(const vqxc_zt512_logger_t *logger, bool device_ok, QString *text)
{
    QStringList lines;
    // The common exit: the result is the number of lines, and text is set even when there are
    // none, so a caller's old text does not remain. A null text asks for the number alone.
    const auto done = [&] {
        if (text != nullptr)
            *text = lines.join(QStringLiteral("\r\n"));
        return static_cast<int>(lines.size());
    };
    if (logger == nullptr || logger->serial == 0)
        return done();
    const vqxc_zt512_logger_t &l = *logger;
    // Nothing else is reported for an unsupported logger, and its other fields are not looked at.
    if (Zt512LoggerUnsupported(logger, device_ok)) {
        lines << load_string(IDS_ZT512_PROBLEM_UNSUPPORTED);
        return done();
    }
    // A lost contact does not end the list: the rows below still report what the logger's last
    // data showed.
    if (!Zt512LoggerConnected(logger, device_ok)) {
        QString line = load_string(IDS_ZT512_PROBLEM_NO_CONTACT);
        // The time goes in front of the closing full stop: "text." becomes "text (time).". A
        // string without that full stop is left as it is, because chop would cut a letter.
        if (l.valid != 0 && l.time != 0 && line.endsWith(QLatin1Char('.'))) {
            std::string when;
            FormatDateTime(when, l.time);
            line.chop(1);
            line += QStringLiteral(" (") + QString::fromStdString(when) + QStringLiteral(").");
        }
        lines << line;
    }
    // The humidity and door rows count only when the logger's status reports that sensor, so flags
    // left without one show nothing.
    const bool rh = l.st_thermohygrometer != 0;
    const bool door = l.st_door_sensor != 0;
    // The order of the rows is the order of the lines. A past alarm needs its latch set and the
    // alarm itself clear, so one cause is not listed as present and past at once: latch_t_lo with
    // alarm_t_lo gives the present line only.
    const struct {
        bool on;
        unsigned text;
    } rows[] = {
        {l.battery_state <= 2, IDS_ZT512_PROBLEM_BATTERY},
        {l.err_mis != 0, IDS_ZT512_PROBLEM_REC_ERROR},
        {l.alarm_power != 0, IDS_ZT512_PROBLEM_POWER},
        {l.alarm_t_lo != 0, IDS_ZT512_PROBLEM_T_LO},
        {l.alarm_t_hi != 0, IDS_ZT512_PROBLEM_T_HI},
        {rh && l.alarm_rh_lo != 0, IDS_ZT512_PROBLEM_RH_LO},
        {rh && l.alarm_rh_hi != 0, IDS_ZT512_PROBLEM_RH_HI},
        {door && l.alarm_door != 0, IDS_ZT512_PROBLEM_DOOR},
        {l.latch_t_lo != 0 && l.alarm_t_lo == 0, IDS_ZT512_PROBLEM_PAST_T_LO},
        {l.latch_t_hi != 0 && l.alarm_t_hi == 0, IDS_ZT512_PROBLEM_PAST_T_HI},
        {rh && l.latch_rh_lo != 0 && l.alarm_rh_lo == 0, IDS_ZT512_PROBLEM_PAST_RH_LO},
        {rh && l.latch_rh_hi != 0 && l.alarm_rh_hi == 0, IDS_ZT512_PROBLEM_PAST_RH_HI},
        {door && l.latch_door != 0 && l.alarm_door == 0, IDS_ZT512_PROBLEM_PAST_DOOR},
        {l.latch_power != 0 && l.alarm_power == 0, IDS_ZT512_PROBLEM_PAST_POWER},
        {l.err_flash0 != 0, IDS_ZT512_PROBLEM_FLASH0},
        {l.err_flash1 != 0, IDS_ZT512_PROBLEM_FLASH1},
        {l.err_t_meas != 0, IDS_ZT512_PROBLEM_T_MEAS},
        {l.err_rh_meas != 0, IDS_ZT512_PROBLEM_RH_MEAS},
        {l.err_clock != 0, IDS_ZT512_PROBLEM_CLOCK},
        {l.err_iic != 0, IDS_ZT512_PROBLEM_IIC},
        {l.low_wifi_voltage != 0, IDS_ZT512_PROBLEM_WIFI_VOLTAGE},
        {l.latch_low_wifi_voltage != 0 && l.low_wifi_voltage == 0,
         IDS_ZT512_PROBLEM_PAST_WIFI_VOLTAGE},
        {l.low_rec_voltage != 0, IDS_ZT512_PROBLEM_REC_VOLTAGE},
        {l.latch_low_rec_voltage != 0 && l.low_rec_voltage == 0,
         IDS_ZT512_PROBLEM_PAST_REC_VOLTAGE},
    };
    for (const auto &row : rows)
        if (row.on)
            lines << load_string(row.text);
    return done();
}

int Zt512LoggerIconIndex(const vqxc_zt512_logger_t *logger, bool device_ok)
{
    // Icon 0 stands for every logger that gives no current state: none, an empty entry, an
    // unsupported one or one without contact.
    if (logger == nullptr || logger->serial == 0 || Zt512LoggerUnsupported(logger, device_ok) ||
        !Zt512LoggerConnected(logger, device_ok))
        return 0;
    // The state may exceed the seven segments drawn, and a larger number would run into the icons
    // of the next group.
    const int level = std::min<int>(logger->battery_state, 7);
    // The numbers follow the order of Zt512LoggerIcons: 1 to 8 without problems, 9 to 16 with
    // them. A battery state of 5 gives 6 or 14. States 0 to 2 are problems themselves and so give
    // 9 to 11.
    return (Zt512LoggerProblems(logger, device_ok, nullptr) > 0 ? 9 : 1) + level;
}

bool Zt512SettingsPending(const vqxc_zt512_logger_t *logger)
{
    // No logger means nothing pending. Waiting settings, a waiting version and each of the four
    // clear requests count alike, as any of them can still be cancelled.
    return logger != nullptr &&
           (logger->settings_pending != 0 || logger->pending_version != 0 ||
            logger->pending_clear_memory != 0 || logger->pending_clear_alarms != 0 ||
            logger->pending_clear_errors != 0 || logger->pending_clear_counters != 0);
}

vqxc_zt512_settings_t Zt512ExtractSettings(const vqxc_zt512_logger_t &l, bool use_pending)
{
    // Zeroed first, so the change flags start at 0 and fields without a source in the logger hold
    // no chance values.
    vqxc_zt512_settings_t s{};
    if (use_pending) {
        s = l.pending;
        // The waiting copy may still carry the flags of the earlier edit. Zt512CompareSettings
        // only sets flags, so old ones would mark groups that the user has not touched now.
        s.change_config = s.change_name = s.change_relay = 0;
        return s;
    }
    s.serial = l.serial;
    s.interval = l.server_interval;
    s.server_timeout = l.server_timeout;
    s.router_timeout = l.router_timeout;
    s.back_off = l.energy_saving;
    s.t_lo = l.t_lo;
    s.t_hi = l.t_hi;
    s.rh_lo = l.rh_lo;
    s.rh_hi = l.rh_hi;
    s.door_time = l.door_min_time;
    s.alarm_delay = l.alarm_delay;
    s.power_alarm_delay = l.power_alarm_delay;
    s.signal_t = l.t_alarm_on;
    s.signal_rh = l.rh_alarm_on;
    s.signal_door = l.door_alarm_on;
    s.signal_power = l.power_alarm_on;
    s.rec_period = l.rec_period;
    s.meas_period = l.meas_period;
    s.rec_on = l.rec_on;
    s.rec_dew_point = l.rec_dew_point;
    s.rec_moisture = l.rec_moisture;
    s.rec_enthalpy = l.rec_enthalpy;
    s.rename = l.name_rename;
    // Copies the whole field from current_name, the name in the logger's settings, and not from
    // the name that the lists show. The size is that of the target, so the source must be at least
    // as large.
    std::memcpy(s.name, l.current_name, sizeof s.name);
    s.relay_present = l.relay_present;
    s.relay_on = l.relay_on;
    std::memcpy(s.relay_account, l.relay_account, sizeof s.relay_account);
    std::memcpy(s.relay_password, l.relay_password, sizeof s.relay_password);
    return s;
}

// Marks in b which groups differ from a. The flags are set and not cleared, so b must come in with
// them at 0; Zt512ExtractSettings sees to that.
void Zt512CompareSettings(const vqxc_zt512_settings_t &a, vqxc_zt512_settings_t &b)
{
    // The configuration: intervals, thresholds, switches and logging.
    const bool config =
        a.interval != b.interval || a.server_timeout != b.server_timeout ||
        a.router_timeout != b.router_timeout || a.back_off != b.back_off || a.t_lo != b.t_lo ||
        a.t_hi != b.t_hi || a.rh_lo != b.rh_lo || a.rh_hi != b.rh_hi ||
        a.door_time != b.door_time || a.alarm_delay != b.alarm_delay ||
        a.power_alarm_delay != b.power_alarm_delay || a.signal_t != b.signal_t ||
        a.signal_rh != b.signal_rh || a.signal_door != b.signal_door ||
        a.signal_power != b.signal_power || a.rec_period != b.rec_period ||
        a.meas_period != b.meas_period || a.rec_on != b.rec_on ||
        a.rec_dew_point != b.rec_dew_point || a.rec_moisture != b.rec_moisture ||
        a.rec_enthalpy != b.rec_enthalpy;
    // The whole field is compared, so a difference behind the terminator also counts as a new
    // name.
    const bool name = a.rename != b.rename || std::memcmp(a.name, b.name, sizeof a.name) != 0;
    // The relay's account and password are compared as whole fields too and are sent as a group of
    // their own.
    const bool relay = a.relay_present != b.relay_present || a.relay_on != b.relay_on ||
                       std::memcmp(a.relay_account, b.relay_account, sizeof a.relay_account) != 0 ||
                       std::memcmp(a.relay_password, b.relay_password, sizeof a.relay_password) != 0;
    if (config)
        b.change_config = 1;
    if (name)
        b.change_name = 1;
    if (relay)
        b.change_relay = 1;
}

std::vector<device_alarm_entry_t> Zt512AlarmRows(const vqxc_zt512_data_t *data,
                                                 std::vector<zt512_absent_alarm_t> &absent)
{
    // A logger gives one row for each alarm it can raise, whether or not the alarm is on: four
    // without humidity and door, seven with both.
    std::vector<device_alarm_entry_t> rows;
    zt512_each(data, [&](const vqxc_zt512_logger_t &l) {
        const QString name = Zt512LoggerName(l);
        const int32_t n = l.serial;
        rows.push_back(zt512_alarm_row(ZT512_ALARM_NO_LOGGER, n, name, IDS_ZT512_ALARM_NO_LOGGER));
        rows.push_back(zt512_alarm_row(ZT512_ALARM_T_LO, n, name, IDS_ZT512_ALARM_T_LO));
        rows.push_back(zt512_alarm_row(ZT512_ALARM_T_HI, n, name, IDS_ZT512_ALARM_T_HI));
        // has_humidity and has_door decide here, so no alarm can be chosen for a sensor that the
        // logger lacks.
        if (l.has_humidity != 0) {
            rows.push_back(zt512_alarm_row(ZT512_ALARM_RH_LO, n, name, IDS_ZT512_ALARM_RH_LO));
            rows.push_back(zt512_alarm_row(ZT512_ALARM_RH_HI, n, name, IDS_ZT512_ALARM_RH_HI));
        }
        rows.push_back(zt512_alarm_row(ZT512_ALARM_POWER, n, name, IDS_ZT512_ALARM_POWER));
        if (l.has_door != 0)
            rows.push_back(zt512_alarm_row(ZT512_ALARM_DOOR, n, name, IDS_ZT512_ALARM_DOOR));
        return true;
    });
    // The callback tells whether a logger is still in the record, so that alarms set for one that
    // has gone can be told from the rows above.
    Zt512AppendAbsentRows(rows, absent, IDS_ZT512_ALARM_ABSENT, [&](int32_t logger) {
        return Zt512FindLogger(data, logger) != nullptr;
    });
    return rows;
}

std::vector<site_command_row_t> Zt512CommandRows(bool direct)
{
    return Zt512JoinCommandRows(kZt512PartA, kZt512PartB, kZt512PartC, ZT512_CMD_DELETE, direct);
}

std::vector<QImage> Zt512LoggerIcons()
{
    // Each part is drawn once and then copied into all the icons that use it.
    std::vector<QImage> parts;
    for (int p = 0; p < 12; ++p)
        parts.push_back(zt512_icon_part(p));
    const auto compose = [&](int antenna, int battery) {
        // Two parts of 16 pixels with a gap of two between them; the second starts at 18.
        QImage icon(36, 16, QImage::Format_RGB32);
        icon.fill(Qt::white);
        QPainter painter(&icon);
        painter.drawImage(0, 0, parts[static_cast<size_t>(antenna)]);
        painter.drawImage(18, 0, parts[static_cast<size_t>(battery)]);
        return icon;
    };
    // The order here is the contract with Zt512LoggerIconIndex. First comes the crossed-out
    // antenna with the unknown battery, then eight battery levels with the plain antenna and eight
    // with the warning, 17 icons in all.
    std::vector<QImage> icons{compose(0, 3)};
    for (int level = 0; level <= 7; ++level)
        icons.push_back(compose(1, 4 + level));
    for (int level = 0; level <= 7; ++level)
        icons.push_back(compose(2, 4 + level));
    return icons;
}

std::vector<QImage> Zt527LoggerIcons(bool three_parts)
{
    std::vector<QImage> parts;
    for (int p = 0; p < 14; ++p)
        parts.push_back(zt512_icon_part(p));
    const auto compose = [&](int antenna, int battery, int third) {
        // Each further part takes 18 pixels, so three need 54 and two need 36.
        QImage icon(three_parts ? 54 : 36, 16, QImage::Format_RGB32);
        icon.fill(Qt::white);
        QPainter painter(&icon);
        painter.drawImage(0, 0, parts[static_cast<size_t>(antenna)]);
        painter.drawImage(18, 0, parts[static_cast<size_t>(battery)]);
        if (three_parts)
            painter.drawImage(36, 0, parts[static_cast<size_t>(third)]);
        return icon;
    };
    std::vector<QImage> icons{compose(0, 3, 13)};
    // The loops give 1 + 2 * 2 * 8 = 33 icons. The number is 1 + 16 with the plug + 8 with the
    // warning + the level, so level 5 with both is 30. With two parts the numbers stay the same
    // and the plug is merely not drawn.
    for (int plug : {13, 12})
        for (int antenna : {1, 2})
            for (int level = 0; level <= 7; ++level)
                icons.push_back(compose(antenna, 4 + level, plug));
    return icons;
}

// --- the class -----------------------------------------------------------------------------

CDeviceZT512::CDeviceZT512(vqxc::device *device, CSite *site) : CDeviceZt512Family(device, site) {}

std::vector<device_alarm_entry_t> CDeviceZT512::BuildAlarmRows(
    const vqxc_zt512_data_t *data, std::vector<zt512_absent_alarm_t> &absent) const
{
    return Zt512AlarmRows(data, absent);
}

std::vector<site_command_row_t> CDeviceZT512::BuildCommandRows(bool direct) const
{
    return Zt512CommandRows(direct);
}

void CDeviceZT512::GetFunctionText(int code, QString &text) const
{
    FunctionText(code, IDS_ZT512_CMD_FACTORY, text);
}

void CDeviceZT512::GetAlarmParamText(int param, QString &text) const
{
    // Cleared first, so a number without a logger, or no device at all, gives an empty text and
    // not the caller's old one.
    text.clear();
    auto &self = const_cast<CDeviceZT512 &>(*this);
    if (device_ == nullptr)
        return;
    self.Lock();
    // The name is copied into text before Unlock, since l leads into the shared record. An unnamed
    // logger gives an empty text here, without the name made from its serial.
    if (const vqxc_zt512_logger_t *l = FindLogger(param))
        text = QString::fromStdString(zt512_name_field(*l));
    self.Unlock();
}

const vqxc_zt512_logger_t *CDeviceZT512::FindLogger(int number) const
{
    // Takes no lock. The methods that call it lock first and hold the lock while they use the
    // pointer.
    return Zt512FindLogger(Data(), number);
}

QString CDeviceZT512::GetLoggerName(const vqxc_zt512_logger_t *logger, int number) const
{
    auto &self = const_cast<CDeviceZT512 &>(*this);
    if (device_ == nullptr)
        return QStringLiteral("???");
    // The name is built under the lock, as even a logger handed in by the caller may lie in the
    // shared record.
    self.Lock();
    // A logger handed in wins over the number, which is looked up only without one.
    if (logger == nullptr)
        logger = FindLogger(number);
    const QString name = logger != nullptr ? Zt512LoggerName(*logger) : QStringLiteral("???");
    self.Unlock();
    return name;
}

QString CDeviceZT512::GetLoggerContactText(const vqxc_zt512_data_t *data,
                                           const vqxc_zt512_logger_t *logger) const
{
    // Counts from the time in the record and not from this computer's clock, so the two times
    // compared have the same source.
    return data != nullptr ? Zt512ContactText(data->now, logger) : QString();
}

int CDeviceZT512::GetLoggerIconIndex(const vqxc_zt512_logger_t *logger) const
{
    return Zt512LoggerIconIndex(logger, DeviceOk());
}

int CDeviceZT512::GetLoggerProblems(const vqxc_zt512_logger_t *logger, QString *text) const
{
    return Zt512LoggerProblems(logger, DeviceOk(), text);
}

bool CDeviceZT512::IsLoggerConnected(const vqxc_zt512_logger_t *logger) const
{
    return Zt512LoggerConnected(logger, DeviceOk());
}

bool CDeviceZT512::IsLoggerUnsupported(const vqxc_zt512_logger_t *logger) const
{
    return Zt512LoggerUnsupported(logger, DeviceOk());
}

bool CDeviceZT512::IsLoggerReady(int number) const
{
    if (!DeviceOk() || device_ == nullptr)
        return false;
    auto &self = const_cast<CDeviceZT512 &>(*this);
    self.Lock();
    // The lookup and the test of the state belong under one lock; only the result leaves it. An
    // unknown number gives null, which counts as not connected.
    const bool ready = IsLoggerConnected(FindLogger(number));
    self.Unlock();
    return ready;
}

bool CDeviceZT512::IsLoggerHidden(const vqxc_zt512_logger_t *logger) const
{
    if (logger == nullptr)
        return true;
    // A removed logger is hidden whatever the user's rights are.
    if (logger->removed != 0)
        return true;
    // Without a site there are no rights to ask about, so the logger is shown.
    if (site_ == nullptr)
        return false;
    auto &config = site_->Config();
    const auto id = static_cast<uint32_t>(GetId());
    // A right granted for number 0 shows all the device's loggers. Otherwise the right for the
    // logger's own serial decides.
    if (config.CheckDeviceRights(id, 0, 0))
        return false;
    return !config.CheckDeviceRights(id, logger->serial, 1);
}

int CDeviceZT512::CountVisibleLoggers() const
{
    if (device_ == nullptr)
        return 0;
    auto &self = const_cast<CDeviceZT512 &>(*this);
    int count = 0;
    self.Lock();
    // Counts under the lock, as IsLoggerHidden reads the entry in place.
    zt512_each(Data(), [&](const vqxc_zt512_logger_t &l) {
        count += IsLoggerHidden(&l) ? 0 : 1;
        return true;
    });
    self.Unlock();
    return count;
}

int CDeviceZT512::FirstVisibleLogger() const
{
    if (device_ == nullptr)
        return 0;
    auto &self = const_cast<CDeviceZT512 &>(*this);
    int first = 0;
    self.Lock();
    // Stops at the first logger that is not hidden. The result stays 0 when there is none, and 0
    // is no valid serial.
    zt512_each(Data(), [&](const vqxc_zt512_logger_t &l) {
        if (IsLoggerHidden(&l))
            return true;
        first = l.serial;
        return false;
    });
    self.Unlock();
    return first;
}

bool CDeviceZT512::IsSettingsWritePending(const vqxc_zt512_logger_t *logger, int number) const
{
    if (device_ == nullptr)
        return false;
    auto &self = const_cast<CDeviceZT512 &>(*this);
    self.Lock();
    // The lookup comes after Lock, so that the entry found cannot change before it is tested. An
    // unknown number counts as nothing pending.
    if (logger == nullptr)
        logger = FindLogger(number);
    const bool pending = Zt512SettingsPending(logger);
    self.Unlock();
    return pending;
}

bool CDeviceZT512::FirmwareAbove(const vqxc_zt512_logger_t *logger, int version) const
{
    // The version is packed two digits to a part: 2.5.7 gives 20507. The test is strict, so a
    // logger with 2.5.7 is not above 20507. This holds as long as minor and build stay below 100.
    return DeviceOk() && logger != nullptr &&
           logger->fw_major * 10000 + logger->fw_minor * 100 + logger->fw_build > version;
}

double CDeviceZT512::GetSuccessRate(const vqxc_zt512_logger_t *logger, bool second) const
{
    if (!DeviceOk() || logger == nullptr)
        return 0;
    // Maps -120 to 0, 0 to 50 and 120 to 100 percent. second picks the server's counter instead of
    // the router's.
    return ((second ? logger->server_fail : logger->router_fail) + 120) / 2.4;
}

bool CDeviceZT512::IsCommandEnabled(int command, int argument) const
{
    // Read once, so the whole check concerns one logger even if the selection changes meanwhile.
    const int s = selected_.load();
    // For commands that depend on the logger's data. IsLoggerReady takes the lock itself and is
    // asked before it is taken here; the logger may go in between, so the lookup is tested for
    // null again.
    const auto with_logger = [&](auto &&test) {
        if (!IsLoggerReady(s))
            return false;
        auto &self = const_cast<CDeviceZT512 &>(*this);
        self.Lock();
        const vqxc_zt512_logger_t *l = FindLogger(s);
        const bool on = l != nullptr && test(*l);
        self.Unlock();
        return on;
    };
    switch (command) {
    // The views of data and status need no logger in contact, only a template to open.
    case ZT512_CMD_DATA: return Zt512ViewTemplate(site_, "CViewZT512Data") != nullptr;
    case ZT512_CMD_STATUS: return Zt512ViewTemplate(site_, "CViewZT512Status") != nullptr;
    case ZT512_CMD_DIAGNOSTICS:
        return Zt512ViewTemplate(site_, "CViewZT512WifiDebug") != nullptr && IsLoggerReady(s) &&
               IsDirectConnection();
    // The module's configuration sheet and firmware dialog come from their folder.
    case ZT512_CMD_WIFI_CONFIG:
        return IsLoggerReady(s) && IsDirectConnection() && zt512_wifi_config_sheet.available();
    case ZT512_CMD_FIRMWARE:
        return IsLoggerReady(s) && IsDirectConnection() && zt512_firmware_dialog.available();
    case ZT512_CMD_FACTORY: return IsLoggerReady(s) && IsDirectConnection();
    case ZT512_CMD_SETTINGS: return IsLoggerReady(s) && zt512_settings_sheet.available();
    case ZT512_CMD_SIGNAL: return IsLoggerReady(s);
    case ZT512_CMD_CLEAR_MEMORY:
        // Nothing to clear once the memory is already erased.
        return with_logger([](const vqxc_zt512_logger_t &l) { return l.mem_erased == 0; });
    case ZT512_CMD_CLEAR_ALARMS:
        // A latch is enough: past alarms are cleared, and one that is on now need not be.
        return with_logger([](const vqxc_zt512_logger_t &l) {
            return l.latch_t_lo || l.latch_t_hi || l.latch_rh_lo || l.latch_rh_hi ||
                   l.latch_door || l.latch_power;
        });
    case ZT512_CMD_CLEAR_ERRORS:
        // Only these five flags count. The flash, measurement and clock errors in the list of
        // problems do not enable the command.
        return with_logger([](const vqxc_zt512_logger_t &l) {
            return l.err_iic || l.low_wifi_voltage || l.latch_low_wifi_voltage ||
                   l.low_rec_voltage || l.latch_low_rec_voltage;
        });
    // Offered only when the connection is not direct, since deleting changes the server's
    // configuration.
    case ZT512_CMD_DELETE: return !IsDirectConnection();
    // Needs no contact with the logger, so waiting settings can be withdrawn while it is away.
    case ZT512_CMD_CANCEL_PENDING: return IsSettingsWritePending(nullptr, s);
    case ZT512_CMD_CLEAR_COUNTERS:
        return with_logger(
            [](const vqxc_zt512_logger_t &l) { return l.router_fail != 0 || l.server_fail != 0; });
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT512::ExecuteCommand(int command, int variant, int argument)
{
    // Read once, so the check and the request that follows it name the same logger.
    const int s = selected_.load();
    // The conditions of the requests that must reach the logger itself. With nothing selected it
    // ends before the communication is checked.
    const auto checked = [&] { return s != 0 && CheckCommunication() && IsLoggerReady(s); };
    switch (command) {
    // The first number picks what OpenLoggerData shows: 0 the database, 1 the graph and 2 the
    // report.
    case DEVICE_CMD_DATABASE: return OpenLoggerData(0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenLoggerData(1, variant);
    case DEVICE_CMD_REPORT_24H: return OpenLoggerData(2, variant);
    case ZT512_CMD_DATA:
    case ZT512_CMD_STATUS:
    case ZT512_CMD_DIAGNOSTICS: {
        const char *view = command == ZT512_CMD_DATA     ? "CViewZT512Data"
                           : command == ZT512_CMD_STATUS ? "CViewZT512Status"
                                                         : "CViewZT512WifiDebug";
        // A view without a template opens nothing and gives 0, as a command that was not carried
        // out.
        if (doc_template *tpl = Zt512ViewTemplate(site_, view))
            return OpenView(command, tpl, 0);
        return 0;
    }
    case ZT512_CMD_SETTINGS: return EditLoggerSettings(s) ? 1 : 0;
    case ZT512_CMD_CLEAR_MEMORY:
        return checked() && LoggerRequest(ZT512_FN_CLEAR_MEMORY, IDS_ZTP_REQ_ERASE, s) ? 1 : 0;
    case ZT512_CMD_CLEAR_ALARMS:
        return checked() && LoggerRequest(ZT512_FN_CLEAR_ALARMS, IDS_DEVICE_REQ_WRITE_SETTINGS, s)
                   ? 1
                   : 0;
    case ZT512_CMD_CLEAR_ERRORS:
        return checked() && LoggerRequest(ZT512_FN_CLEAR_ERRORS, IDS_DEVICE_REQ_WRITE_SETTINGS, s)
                   ? 1
                   : 0;
    case ZT512_CMD_CLEAR_COUNTERS:
        return checked() &&
                       LoggerRequest(ZT512_FN_CLEAR_COUNTERS, IDS_DEVICE_REQ_WRITE_SETTINGS, s)
                   ? 1
                   : 0;
    case ZT512_CMD_SIGNAL:
        return checked() && LoggerRequest(ZT512_FN_SIGNAL, IDS_DEVICE_REQ_READ_SETTINGS, s) ? 1
                                                                                         : 0;
    case ZT512_CMD_CANCEL_PENDING:
        // Checks only that a logger is selected and not that it is in contact, in line with
        // IsCommandEnabled.
        return s != 0 && LoggerRequest(ZT512_FN_CANCEL_PENDING, IDS_DEVICE_REQ_WRITE_SETTINGS, s)
                   ? 1
                   : 0;
    case ZT512_CMD_DELETE: return DeleteLogger(s) ? 1 : 0;
    case ZT512_CMD_FACTORY:
        // Concerns the directly connected device, so no logger is selected or named. The question
        // comes only once the request could be sent.
        if (!CheckCommunication() || !IsDirectConnection())
            return 0;
        if (message_box(nullptr, load_string(IDS_ZT512_ASK_FACTORY), QString(),
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        // A result of exactly 1 is success; any other value, a negative one included, must not
        // count as true.
        return RequestBytes(false, IDS_DEVICE_REQ_WRITE_SETTINGS, ZT512_FN_FACTORY, {}, nullptr) ==
                       1
                   ? 1
                   : 0;
    case ZT512_CMD_WIFI_CONFIG: return EditWifiConfig(s) ? 1 : 0;
    case ZT512_CMD_FIRMWARE: return UpdateWifiFirmware() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void Zt512WarnWifiVersion(int version)
{
    const int want = ZT512_WIFI_FIRMWARE;
    // Any difference counts, so a module newer than ZT512_WIFI_FIRMWARE gives the message as well.
    // It only informs and stops nothing.
    if (version != want)
        message_box(nullptr,
                    format_string(IDS_ZT512_WIFI_VERSION_OLD, version / 100, version % 100,
                                  want / 100, want % 100),
                    QString(), MB_OK | MB_ICONERROR);
}

bool Zt512AskWifiUpdate(int version)
{
    const int want = ZT512_WIFI_FIRMWARE;
    // The question appears only for a different version; with the same one the result is false
    // without asking.
    return version != want &&
           message_box(nullptr, format_string(IDS_ZT512_WIFI_ASK_UPDATE, want / 100, want % 100),
                       QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool Zt512OpenWifiFirmware(
    CDeviceZt512Family &device,
    const vqxw::slot<void(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi)>
        &dialog)
{
    // False means only that the block could not be read. A module that is up to date and a dialog
    // that was closed both give true.
    vqxc_zt512_wifi_t wifi{};
    if (!device.ReadSettingsRecord(ZT512_FN_WIFI_READ, vqxc_zt512_wifi_serialize, &wifi))
        return false;
    if (Zt512WifiVersion(wifi) == ZT512_WIFI_FIRMWARE) {
        message_box(nullptr, load_string(IDS_ZT512_WIFI_CURRENT), QString(),
                    MB_OK | MB_ICONINFORMATION);
        return true;
    }
    // The dialog gets the block as read just now and uses it as the state to restore after the
    // update.
    dialog(device, device.GetSelectedLogger(), wifi);
    return true;
}

bool Zt512StartServerFirmwareUpdate(CDeviceZt512Family &device, QWidget *parent,
                                    vqxc_zt512_fw_reply_t *reply)
{
    if (!device.CheckCommunication() || !device.IsDirectConnection())
        return false;
    // Declining gives true, so that false is left for real failures; the firmware dialog then goes
    // on to read the block without an update.
    if (message_box(parent, load_string(IDS_ZT512_WIFI_ASK_SERVER_UPDATE), QString(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    return device.RequestRecords(
               false, IDS_DEVICE_REQ_WRITE_SETTINGS,
               DeviceRequestOut<vqxc_zt512_fw_reply_t>(ZT512_FN_FIRMWARE,
                                                       vqxc_zt512_fw_reply_serialize),
               nullptr, 0, reply, sizeof *reply, parent) == 1;
}

bool CDeviceZT512::EditWifiConfig(int number)
{
    // The sheet is looked for first, so nothing is read from the device when there is no way to
    // show it.
    if (!zt512_wifi_config_sheet.available() || !CheckCommunication() ||
        !(IsLoggerReady(number) || IsDirectConnection()))
        return false;
    zt512_wifi_form_t form;
    if (!ReadSettingsRecord(ZT512_FN_WIFI_READ, vqxc_zt512_wifi_serialize, &form.wifi))
        return false;
    // Kept for the question at the end, as the sheet edits form.wifi.
    const int version = Zt512WifiVersion(form.wifi);
    Zt512WarnWifiVersion(version);
    // Stays as loaded while the sheet works on a copy; the comparison below needs both.
    vqxc_zt512_settings_t unedited{};
    if (!LoadLoggerSettings(number, &unedited, &form.logger))
        return false;
    form.settings = unedited;
    // A cancelled sheet is no failure, and nothing has been written yet.
    if (!zt512_wifi_config_sheet(*this, form))
        return true;
    Zt512CompareSettings(unedited, form.settings);
    // The logger's settings go first and only when a group has changed. If that write fails, the
    // module's block is not written either.
    if ((form.settings.change_config || form.settings.change_name || form.settings.change_relay) &&
        !WriteSettingsRecord(ZT512_FN_SETTINGS, vqxc_zt512_settings_serialize, form.settings))
        return false;
    // Written after every accepted sheet, without a comparison.
    if (!WriteSettingsRecord(ZT512_FN_WIFI_WRITE, vqxc_zt512_wifi_serialize, form.wifi))
        return false;
    // UpdateWifiFirmware reads the block anew, so the dialog keeps the settings just written and
    // not the earlier ones.
    if (Zt512AskWifiUpdate(version))
        return UpdateWifiFirmware();
    return true;
}

bool CDeviceZT512::UpdateWifiFirmware()
{
    return Zt512OpenWifiFirmware(*this, zt512_firmware_dialog);
}

bool CDeviceZT512::StartServerFirmwareUpdate(QWidget *parent, vqxc_zt512_fw_reply_t *reply)
{
    return Zt512StartServerFirmwareUpdate(*this, parent, reply);
}

bool CDeviceZT512::DeleteLogger(int number)
{
    if (number == 0)
        return false;
    if (message_box(nullptr, format_string(IDS_ZT512_ASK_DELETE, GetLoggerName(nullptr, number)),
                    QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The exclusive access comes before the request, so that a refusal leaves the logger in place.
    if (site_ == nullptr || !site_->Config().RequestExclusiveAccess(nullptr))
        return false;
    if (!LoggerRequest(ZT512_FN_DELETE, IDS_DEVICE_REQ_WRITE_SETTINGS, number))
        return false;
    // The server drops the logger from its configuration; the copy goes back with it.
    QThread::msleep(1000);
    // The logger is already deleted at this point, so false here tells only that the configuration
    // was not sent back.
    return site_->Config().ResendServerConfig();
}

bool CDeviceZT512::LoadLoggerSettings(int number, vqxc_zt512_settings_t *settings,
                                      vqxc_zt512_logger_t *copy)
{
    *settings = vqxc_zt512_settings_t{};
    *copy = vqxc_zt512_logger_t{};
    // Both results were emptied above, so after a failure the caller holds zeros and no part of a
    // logger.
    if (!CheckCommunication() || !IsLoggerReady(number))
        return false;
    // The logger is copied under the lock and the rest works on the copy. After Unlock, l is only
    // compared with null and no longer read.
    Lock();
    const vqxc_zt512_logger_t *l = FindLogger(number);
    if (l != nullptr)
        *copy = *l;
    Unlock();
    if (l == nullptr)
        return false;
    bool use_pending = false;
    // Asked after Unlock, so an open question does not hold up the threads that need the record.
    // Giving up the question gives up the edit.
    if (copy->settings_pending != 0 && !AskPendingCopy(IDS_ZT512_ASK_PENDING, &use_pending))
        return false;
    *settings = Zt512ExtractSettings(*copy, use_pending);
    return true;
}

bool CDeviceZT512::EditLoggerSettings(int number)
{
    // Checked before anything is loaded, so the user is not asked about waiting settings without a
    // sheet to show them.
    if (!zt512_settings_sheet.available())
        return false;
    zt512_settings_form_t form;
    vqxc_zt512_settings_t unedited{};
    if (!LoadLoggerSettings(number, &unedited, &form.logger))
        return false;
    form.settings = unedited;
    // Cancelling counts as done, as in EditWifiConfig.
    if (!zt512_settings_sheet(*this, form))
        return true;
    // A sheet that returns no choice means the edited logger alone.
    if (form.chosen.empty())
        form.chosen.push_back(static_cast<uint16_t>(number));
    Zt512CompareSettings(unedited, form.settings);
    const bool changed = form.settings.change_config || form.settings.change_name ||
                         form.settings.change_relay;
    // Unchanged settings are skipped only for the edited logger alone. With others chosen they are
    // written all the same, since those loggers may hold different settings.
    if (form.chosen.size() == 1 && form.chosen[0] == number && !changed)
        return true;
    auto group = std::make_unique<vqxc_zt512_group_settings_t>();
    group->settings = form.settings;
    // Set again from number, so the record names the edited logger whatever the form carries.
    group->settings.serial = static_cast<uint16_t>(number);
    return WriteGroupSettings(*group, form, ZT512_FN_GROUP_SETTINGS,
                              vqxc_zt512_group_settings_serialize);
}

int CDeviceZT512::OpenLoggerData(int kind, int variant)
{
    // A variant of -1 counts as done without reading the logger's memory.
    if (variant == -1)
        return 1;
    const int s = selected_.load();
    int size = -1;
    QByteArray image;
    if (!ReadLoggerMemory(s, &size, &image))
        return 0;
    std::vector<std::string> names;
    // The names tie the data to the series of this logger: one each for temperature, humidity and
    // door. Without a selected logger or a site there are none.
    if (s != 0 && site_ != nullptr) {
        // A variable of its own, because constData is used in the loop and would not outlive a
        // temporary.
        const QByteArray logger = GetLoggerName(nullptr, s).toUtf8();
        for (const char *suffix : {"T", "RH", "DOOR"}) {
            char name[512];
            vqxc_radio_series_name(site_->name().c_str(), GetDeviceName(), logger.constData(),
                                   suffix, name, sizeof name);
            names.emplace_back(name);
        }
    }
    // The pointers lead into names, which must not change any more: a new entry could move the
    // strings.
    std::vector<const char *> list;
    for (const std::string &n : names)
        list.push_back(n.c_str());
    // The null entry ends the list, since the call below gets no count.
    list.push_back(nullptr);
    // Without data or names the call gets null, not a pointer to something empty.
    return OpenLogData(size, size > 0 ? image.constData() : nullptr, kind,
                       names.empty() ? nullptr : list.data(), 7)
               ? 1
               : 0;
}

bool CDeviceZT512::FindNamedLogger(const std::string &name, int *param) const
{
    bool found = false;
    zt512_each(Data(), [&](const vqxc_zt512_logger_t &l) {
        // Unnamed loggers are passed over, so an empty name matches nothing. Of several loggers
        // with the same name the first one counts, and param stays untouched when none matches.
        if (l.name[0] != '\0' && zt512_name_field(l) == name) {
            *param = l.serial;
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool CDeviceZT512::GetAlarmParamList(std::vector<device_alarm_param_t> *list)
{
    if (list == nullptr || device_ == nullptr)
        return false;
    Lock();
    zt512_each(Data(), [&](const vqxc_zt512_logger_t &l) {
        // Removed loggers are left out, but their entries do not end the walk.
        if (l.removed != 0)
            return true;
        device_alarm_param_t p;
        p.param = l.serial;
        // An unnamed logger is listed under the name made from its serial, so it can be told apart
        // in the list.
        const QByteArray name = Zt512LoggerName(l).toUtf8();
        std::strncpy(p.name, name.constData(), sizeof p.name - 1);
        list->push_back(p);
        return true;
    });
    Unlock();
    return true;
}

// --- registration --------------------------------------------------------------------------

void DeviceRegisterZT512() { DeviceFactoryRegister(90, &DeviceMake<CDeviceZT512>); }
// Must use the same number as the registration above, or the maker would stay in place.
void DeviceUnregisterZT512() { DeviceFactoryRegister(90, nullptr); }
