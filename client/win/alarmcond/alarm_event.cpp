// The alarm condition records: Load and Save of each kind, the flag lists, the texts.
#include "alarmcond/alarm_event.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/controls_string_ids.h"
#include "device/device_factory.h"
#include "site/site.h"
#include "site/site_config.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Keys and values of 512 characters or more do not fit the configuration's text form.
constexpr int kAlarmTextLimit = 512;
constexpr int kAlarmInvalid = 87;

// The value of key; null when missing or empty.
const char *alarm_required(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    const char *v = cfg_get_value(tree, node, key);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

bool alarm_is_kind(const cfg_node_t *tree, const cfg_node_t *node, const char *kind)
{
    if (node == nullptr)
        return false;
    const char *type = cfg_get_value(tree, node, "type");
    return type != nullptr && std::strcmp(type, kind) == 0;
}

QString alarm_text(const char *v) { return QString::fromUtf8(v != nullptr ? v : ""); }

bool alarm_too_long(const QString &value)
{
    if (value.toUtf8().size() < kAlarmTextLimit)
        return false;
    vqxw::message_box(nullptr, vqxw::format_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value),
                      QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return true;
}

// The writes of one Save: each step only while the ones before succeeded.
struct alarm_writer {
    cfg_node_t *tree;
    cfg_node_t *node;
    bool ok = true;
    void text(const char *key, const QString &value, bool checked = true)
    {
        if (ok)
            ok = checked ? SetNodeString(tree, node, key, value, true) == 0
                         : cfg_set_string(tree, node, key, value.toUtf8().constData()) == 0;
    }
    void integer(const char *key, int value)
    {
        if (ok)
            ok = cfg_set_int(tree, node, key, value) == 0;
    }
    void unsigned_integer(const char *key, unsigned value)
    {
        if (ok)
            ok = cfg_set_uint(tree, node, key, value) == 0;
    }
};

} // namespace

int SetNodeString(cfg_node_t *tree, cfg_node_t *node, const char *key, const QString &value,
                  bool show)
{
    if (key == nullptr)
        return kAlarmInvalid;
    if (std::strlen(key) >= static_cast<size_t>(kAlarmTextLimit)) {
        if (show)
            vqxw::message_box(nullptr,
                              vqxw::format_string(vqxw::IDS_CONFIG_KEY_TOO_LONG, QString::fromUtf8(key)),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return kAlarmInvalid;
    }
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() >= kAlarmTextLimit) {
        if (show)
            vqxw::message_box(nullptr, vqxw::format_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return kAlarmInvalid;
    }
    return cfg_set_string(tree, node, key, bytes.constData());
}

// The list is read from a copy of at most 255 characters: tokens up to each ':' as base-10
// numbers; an empty token or one with trailing characters ends the parse; numbers outside
// 0..count-1 (negatives included) are skipped.
void ParseAlarmFlagList(const char *text, bool *flags, int count)
{
    for (int i = 0; i < count; ++i)
        flags[i] = false;
    if (text == nullptr)
        return;
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "%s", text);
    char *cursor = buffer;
    for (;;) {
        char *colon = std::strchr(cursor, ':');
        if (colon != nullptr)
            *colon = '\0';
        if (*cursor == '\0')
            return;
        char *end = nullptr;
        errno = 0;
        const long value = std::strtol(cursor, &end, 10);
        if (end == cursor || *end != '\0')
            return;
        if (errno == 0 && static_cast<unsigned long>(value) < static_cast<unsigned long>(count))
            flags[value] = true;
        if (colon == nullptr || colon[1] == '\0')
            return;
        cursor = colon + 1;
    }
}

QString FormatAlarmFlagList(const bool *flags, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        if (flags[i])
            out += QStringLiteral("%1:").arg(i);
    return out;
}

// --- db ------------------------------------------------------------------------------------

bool CAlarmEventDB::Load(const cfg_node_t *tree, const cfg_node_t *node)
{
    if (!alarm_is_kind(tree, node, "db"))
        return false;
    const char *name = alarm_required(tree, node, "db_name");
    const char *interval = alarm_required(tree, node, "db_interval");
    if (name == nullptr || interval == nullptr)
        return false;
    db_name = alarm_text(name);
    db_interval = alarm_text(interval);
    state_on = cfg_get_int(tree, node, "state_on", 1);
    state_off = cfg_get_int(tree, node, "state_off", 1);
    return true;
}

bool CAlarmEventDB::Save(cfg_node_t *tree, cfg_node_t *node) const
{
    alarm_writer w{tree, node};
    w.text("type", QStringLiteral("db"), false);
    if (w.ok && alarm_too_long(db_name))
        return false;
    w.text("db_name", db_name, false);
    w.text("db_interval", db_interval);
    w.integer("state_on", state_on);
    w.integer("state_off", state_off);
    return w.ok;
}

// --- device --------------------------------------------------------------------------------

bool CAlarmEventDevice::Load(const cfg_node_t *tree, const cfg_node_t *node)
{
    if (!alarm_is_kind(tree, node, "device"))
        return false;
    dev_id = cfg_get_int(tree, node, "dev_id", -1);
    if (dev_id < 0)
        return false;
    dev_alarm_id = static_cast<int16_t>(cfg_get_int(tree, node, "dev_alarm_id", -1));
    const char *param = cfg_get_value(tree, node, "dev_alarm_id_param");
    dev_alarm_id_param =
        param != nullptr && *param != '\0' ? static_cast<uint32_t>(std::strtoul(param, nullptr, 10)) : 0;
    delay = cfg_get_int(tree, node, "delay", 0);
    state_on = cfg_get_int(tree, node, "state_on", 1);
    state_off = cfg_get_int(tree, node, "state_off", 1);
    return true;
}

bool CAlarmEventDevice::Save(cfg_node_t *tree, cfg_node_t *node) const
{
    alarm_writer w{tree, node};
    w.text("type", QStringLiteral("device"), false);
    w.integer("dev_id", dev_id);
    w.integer("dev_alarm_id", dev_alarm_id);
    w.unsigned_integer("dev_alarm_id_param", dev_alarm_id_param);
    w.integer("delay", delay);
    w.integer("state_on", state_on);
    w.integer("state_off", state_off);
    return w.ok;
}

QString CAlarmEventDevice::GetAlarmText(CSite &site) const
{
    CDeviceGeneric *device = FindDevice(site, dev_id, false);
    if (device == nullptr)
        return QStringLiteral("?");
    if (dev_alarm_id == -1)
        return vqxw::load_string(vqxw::IDS_ALARM_NO_COMMUNICATION);
    for (int i = 0;; ++i) {
        const device_alarm_entry_t *entry = device->GetAlarmDescriptor(i, 0, nullptr);
        if (entry == nullptr)
            break;
        if (static_cast<int16_t>(entry->id) == dev_alarm_id &&
            static_cast<uint32_t>(entry->param) == dev_alarm_id_param)
            return CDeviceGeneric::GetAlarmEntryText(entry);
    }
    return QStringLiteral("?");
}

namespace {

// The number text of an event: the device's own text for the number, else its address, input
// (with_input) or plain number by the device's type.
QString alarm_event_number_text(CDeviceGeneric *device, int type, uint32_t number, bool with_input)
{
    using namespace vqxw;
    QString text;
    if (device != nullptr)
        device->GetAlarmParamText(static_cast<int>(number), text);
    if (!text.isEmpty())
        return text;
    if (type == 10 || type == 99)
        return format_string(IDS_ALARM_EVENT_ADDRESS, number);
    static constexpr int kInputTypes[] = {37, 39, 42, 43, 45, 47, 48, 74};
    if (with_input && std::find(std::begin(kInputTypes), std::end(kInputTypes), type) != std::end(kInputTypes))
        return format_string(IDS_ALARM_EVENT_INPUT, number);
    return format_string(IDS_ALARM_EVENT_NUMBER, number);
}

} // namespace

QString FormatAlarmEventText(int kind, const alarm_general_detail_t *detail, CSite *site)
{
    using namespace vqxw;
    QString text = AlarmGeneralEventText(kind);
    CDeviceGeneric *device = nullptr;
    int type = 0;
    QString device_part;
    if (site != nullptr && detail != nullptr && detail->device != 0) {
        device = FindDevice(*site, detail->device, false);
        if (device != nullptr) {
            device_part = format_string(IDS_ALARM_EVENT_DEVICE, device->GetName());
            type = device->GetType();
        }
    }
    QString part, second, advice;
    if (detail != nullptr) {
        switch (kind) {
        case 5:
        case 6:
        case 21:
            if (detail->first != 0)
                part = alarm_event_number_text(device, type, detail->first, true);
            break;
        case 13:
            if (site != nullptr) {
                site->Config().WithServerConfig([&](const cfg_node_t *config) {
                    if (const char *name = SiteConfigAlarmName(config, detail->first))
                        part = format_string(IDS_ALARM_EVENT_ALARM_NAME, name);
                });
            }
            break;
        case 15:
        case 39:
            if (detail->first != 0)
                part = format_string(IDS_ALARM_EVENT_TYPE,
                                     QString::fromUtf8(DeviceFactoryRow(static_cast<int>(detail->first)).model).left(31));
            if (detail->second != 0)
                second = format_string(IDS_ALARM_EVENT_SECOND_NUMBER, detail->second);
            break;
        case 30:
        case 38:
        case 41:
        case 42:
        case 31:
        case 32:
        case 33:
            if (detail->first != 0)
                part = alarm_event_number_text(device, type, detail->first, false);
            if (kind == 31)
                advice = load_string(IDS_ALARM_EVENT_ADVICE_BATTERY);
            else if (kind == 32)
                advice = load_string(IDS_ALARM_EVENT_ADVICE_BATTERY_COMM);
            else if (kind == 33)
                advice = load_string(IDS_ALARM_EVENT_ADVICE_NAME);
            break;
        case 35:
            part = format_string(IDS_ALARM_EVENT_DIFFERENCE, static_cast<int32_t>(detail->first));
            break;
        default: break;
        }
    }
    for (const QString *piece : {&device_part, &part, &second})
        if (!piece->isEmpty())
            text += QStringLiteral(", ") + *piece;
    if (!advice.isEmpty()) {
        if (text.endsWith(QLatin1Char(',')))
            text.back() = QLatin1Char('.');
        else if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        text += QLatin1Char(' ') + advice;
    }
    if (text.endsWith(QLatin1Char(',')) || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// --- general -------------------------------------------------------------------------------

bool CAlarmEventGeneral::Load(const cfg_node_t *tree, const cfg_node_t *node)
{
    if (!alarm_is_kind(tree, node, "general"))
        return false;
    ParseAlarmFlagList(cfg_get_value(tree, node, "general_exceptions"), exceptions,
                       ALARM_GENERAL_KINDS);
    state_on = cfg_get_int(tree, node, "state_on", 1);
    state_off = cfg_get_int(tree, node, "state_off", 1);
    return true;
}

bool CAlarmEventGeneral::Save(cfg_node_t *tree, cfg_node_t *node) const
{
    alarm_writer w{tree, node};
    w.text("type", QStringLiteral("general"), false);
    const QString list = FormatAlarmFlagList(exceptions, ALARM_GENERAL_KINDS);
    if (w.ok && alarm_too_long(list))
        return false;
    w.text("general_exceptions", list, false);
    w.integer("state_on", state_on);
    w.integer("state_off", state_off);
    return w.ok;
}

// --- periodical report ---------------------------------------------------------------------

bool CAlarmEventPeriodicalReport::Load(const cfg_node_t *tree, const cfg_node_t *node)
{
    if (!alarm_is_kind(tree, node, "periodical_report"))
        return false;
    interval = static_cast<uint8_t>(cfg_get_int(tree, node, "periodical_report_interval", 0));
    time_hour = static_cast<uint8_t>(cfg_get_int(tree, node, "periodical_report_time_hour", 9));
    time_min = static_cast<uint8_t>(cfg_get_int(tree, node, "periodical_report_time_min", 0));
    time_mode = static_cast<uint8_t>(cfg_get_int(tree, node, "periodical_report_time_mode", 0));
    sheet_id = cfg_get_int(tree, node, "periodical_report_sheet_id", 0);
    ParseAlarmFlagList(cfg_get_value(tree, node, "periodical_report_parts"), parts, 2);
    return true;
}

bool CAlarmEventPeriodicalReport::Save(cfg_node_t *tree, cfg_node_t *node) const
{
    alarm_writer w{tree, node};
    w.text("type", QStringLiteral("periodical_report"), false);
    w.integer("periodical_report_interval", interval);
    w.integer("periodical_report_time_hour", time_hour);
    w.integer("periodical_report_time_min", time_min);
    w.integer("periodical_report_time_mode", time_mode);
    w.integer("periodical_report_sheet_id", sheet_id);
    w.text("periodical_report_parts", FormatAlarmFlagList(parts, 2));
    return w.ok;
}

// --- var -----------------------------------------------------------------------------------

bool CAlarmEventVar::Load(const cfg_node_t *tree, const cfg_node_t *node)
{
    if (!alarm_is_kind(tree, node, "var"))
        return false;
    const char *name = alarm_required(tree, node, "var_name");
    const char *cond = alarm_required(tree, node, "var_cond");
    const char *value = alarm_required(tree, node, "var_value");
    const char *hysteresis = alarm_required(tree, node, "var_hysteresis");
    if (name == nullptr || cond == nullptr || value == nullptr || hysteresis == nullptr)
        return false;
    var_name = alarm_text(name);
    var_cond = alarm_text(cond);
    var_value = alarm_text(value);
    var_hysteresis = alarm_text(hysteresis);
    var_cond_desc_enable = cfg_get_int(tree, node, "var_cond_desc_enable", 0) != 0;
    var_cond_desc = alarm_text(cfg_get_value(tree, node, "var_cond_desc"));
    var_write_db = cfg_get_int(tree, node, "var_write_db", 0) != 0;
    delay = cfg_get_int(tree, node, "delay", 0);
    state_on = cfg_get_int(tree, node, "state_on", 1) != 0;
    state_off = cfg_get_int(tree, node, "state_off", 1) != 0;
    return true;
}

bool CAlarmEventVar::Save(cfg_node_t *tree, cfg_node_t *node) const
{
    alarm_writer w{tree, node};
    w.text("type", QStringLiteral("var"), false);
    w.integer("var_write_db", var_write_db ? 1 : 0);
    w.text("var_name", var_name);
    w.text("var_cond", var_cond);
    w.integer("var_cond_desc_enable", var_cond_desc_enable ? 1 : 0);
    w.text("var_cond_desc", var_cond_desc);
    w.text("var_value", var_value);
    w.text("var_hysteresis", var_hysteresis);
    w.integer("delay", delay);
    w.integer("state_on", state_on ? 1 : 0);
    w.integer("state_off", state_off ? 1 : 0);
    return w.ok;
}

// --- log -----------------------------------------------------------------------------------

bool CAlarmEventLog::Load(const cfg_node_t *tree, const cfg_node_t *node)
{
    if (!alarm_is_kind(tree, node, "log"))
        return false;
    const char *name = alarm_required(tree, node, "log_name");
    const char *cond = alarm_required(tree, node, "log_cond");
    const char *value = alarm_required(tree, node, "log_value");
    if (name == nullptr || cond == nullptr || value == nullptr)
        return false;
    log_name = alarm_text(name);
    log_cond = alarm_text(cond);
    log_value = alarm_text(value);
    state_on = cfg_get_int(tree, node, "state_on", 1);
    return true;
}

bool CAlarmEventLog::Save(cfg_node_t *tree, cfg_node_t *node) const
{
    alarm_writer w{tree, node};
    w.text("type", QStringLiteral("log"), false);
    if (w.ok && alarm_too_long(log_name))
        return false;
    w.text("log_name", log_name, false);
    w.text("log_cond", log_cond);
    w.text("log_value", log_value);
    w.integer("state_on", state_on);
    w.integer("state_off", 0);
    return w.ok;
}
