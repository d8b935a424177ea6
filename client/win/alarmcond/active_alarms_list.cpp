// The rows of the active alarms window (active_alarms_list.h).
#include "alarmcond/active_alarms_list.h"

#include <cstdlib>
#include <string>
#include <unordered_set>

#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_sources.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/format.h"
#include "sitedlg/text_filter.h"
#include "ui/strings.h"

namespace {

// Times below 1 mean "not set" and give an empty cell rather than a formatted date.
QString aalist_time(int32_t t)
{
    if (t < 1) return QString();
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(t));
    return QString::fromStdString(out);
}

// %g keeps six significant digits and drops trailing zeros: 12.50 gives "12.5", 1234567 gives
// "1.23457e+06".
QString aalist_fmt_g(double v) { return QString::asprintf("%g", v); }

// States 1 and 5 are the ones counted as active and listed even without show_all.
bool aalist_shown_state(uint8_t state) { return state == 1 || state == 5; }
// State 3 (deferred) is added here: such an alarm is not shown as active, yet its row still stands
// for the alarm, so Build does not add a configured row of the same name.
bool aalist_current_state(uint8_t state) { return state == 1 || state == 3 || state == 5; }

// An active entry's image and origin kind: variable, database or logger memory, device, global.
int aalist_active_image(uint8_t type)
{
    switch (type) {
    case 1: return AA_IMAGE_VARIABLE;
    case 3:
    case 5: return AA_IMAGE_DATABASE;
    default: return AA_IMAGE_DEVICE;
    }
}

// The numbering differs from the active entries' types, so the two switches cannot be merged: a
// device is kind 0 here but type 2 there, a database condition is kind 2 here but type 5 there.
// Kind 3 and type 3 are both the database gap, kind 4 and type 4 both global.
int aalist_action_image(uint8_t kind)
{
    switch (kind) {
    case 1: return AA_IMAGE_VARIABLE;
    case 2:
    case 3: return AA_IMAGE_DATABASE;
    default: return AA_IMAGE_DEVICE;
    }
}

} // namespace

// Works in two passes, because an action refers to its groups by id: the groups must all be known
// before members can be attached. A null configuration gives an empty list.
std::vector<active_alarm_group_t> LoadActiveAlarmGroups(const cfg_node_t *config)
{
    std::vector<active_alarm_group_t> groups;
    if (config == nullptr) return groups;
    cfg_iter_t it;
    cfg_children_begin(config, "alarm/group", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(item);
        const int id = cfg_get_int(config, node, "id", 0);
        const char *name = cfg_get_value(config, node, "name");
        // A missing id reads as 0, so 0 cannot serve as a group id; a group without a name is
        // skipped too, since the filter works by name.
        if (id == 0 || name == nullptr || name[0] == '\0') continue;
        active_alarm_group_t g;
        g.id = static_cast<uint16_t>(id);
        g.name = QString::fromUtf8(name);
        groups.push_back(std::move(g));
    }
    cfg_children_begin(config, "alarm/action", &it);
    // This pass walks the section names, not the nodes, because the path is needed to reach both
    // alarm_name and the nested group list.
    while (const char *section = cfg_iter_next(&it)) {
        const std::string path = std::string("alarm/action/") + section;
        const char *alarm = cfg_get_value_at(config, path.c_str(), "alarm_name");
        if (alarm == nullptr || alarm[0] == '\0') continue;
        const std::string group_path = path + "/group";
        cfg_iter_t members;
        cfg_children_begin(config, group_path.c_str(), &members);
        while (void *item = cfg_iter_next_item(&members)) {
            const int gid = cfg_get_int(config, static_cast<const cfg_node_t *>(item), "group_id", 0);
            if (gid == 0) continue;
            // The first group with the id takes the alarm and the search stops; an id that no
            // group carries is dropped. Members are stored by alarm name, which is what MatchGroup
            // looks up.
            for (active_alarm_group_t &g : groups) {
                if (g.id == static_cast<uint16_t>(gid)) {
                    g.members.insert(QString::fromUtf8(alarm));
                    break;
                }
            }
        }
    }
    return groups;
}

// An unknown condition gives an empty string, so the callers' text then starts with the separating
// space.
QString AlarmConditionOperator(uint8_t condition)
{
    switch (condition) {
    case 1: return QStringLiteral("<");
    case 2: return QStringLiteral("<=");
    case 3: return QStringLiteral(">=");
    case 4: return QStringLiteral(">");
    default: return QString();
    }
}

// A description replaces the whole condition, but only when the flag is set and the text is not
// empty. Otherwise condition 3 with threshold 12.5 gives ">= 12.5".
QString FormatAlarmCondition(uint8_t condition, double threshold, bool has_description, const char *description)
{
    if (has_description && description != nullptr && description[0] != '\0')
        return QString::fromUtf8(description);
    return AlarmConditionOperator(condition) + QLatin1Char(' ') + aalist_fmt_g(threshold);
}

int ActiveAlarmStateColor(uint8_t state)
{
    switch (state) {
    case 1:
    case 5: return AA_COLOR_RED;
    case 3: return AA_COLOR_BLUE;
    case 2:
    case 4:
    case 6: return AA_COLOR_GREY;
    // Build tests for this default value and then greys the ID and information cells of the row.
    default: return AA_COLOR_DEFAULT;
    }
}

QString ActiveAlarmGeneralEventText(const vqx_alarm_active_rec_t &entry, CSite *site)
{
    const alarm_general_detail_t detail{entry.device, entry.general_b, entry.general_c};
    return FormatAlarmEventText(entry.event, &detail, site);
}

QString ActiveAlarmInfoText(const vqx_alarm_active_rec_t &entry)
{
    using namespace vqxw;
    // The same limit as in aalist_time, so the "until" texts are never followed by an empty time.
    const bool until = entry.postpone_end >= 1;
    const QString at = aalist_time(entry.postpone_end);
    QString text;
    // Only the deferral states 3, 4 and 5 keep this set; the others clear it, so a comment or user
    // stored in the entry is not shown for them.
    bool extra = true;
    switch (entry.state) {
    case 1:
        text = load_string(IDS_AALIST_ACTIVE);
        extra = false;
        break;
    case 3:
        text = until ? load_string(IDS_AALIST_DEFERRED_UNTIL) + QLatin1Char(' ') + at
                     : load_string(IDS_AALIST_DEFERRED);
        break;
    case 4:
        text = until ? load_string(IDS_AALIST_DEFER_ENDED_AT) + QLatin1Char(' ') + at
                     : load_string(IDS_AALIST_DEFER_ENDED);
        break;
    case 5:
        text = until ? load_string(IDS_AALIST_ON_DEFERRED_UNTIL) + QLatin1Char(' ') + at
                     : load_string(IDS_AALIST_ON_DEFERRED);
        break;
    case 6:
        text = load_string(IDS_AALIST_SWITCHED_OFF);
        extra = false;
        break;
    default:
        text = load_string(IDS_AALIST_FINISHED);
        extra = false;
        break;
    }
    if (extra) {
        const QString comment = QString::fromUtf8(entry.comment);
        const QString user = QString::fromUtf8(entry.user);
        if (!comment.isEmpty()) text += QStringLiteral(", ") + format_string(IDS_AALIST_COMMENT, comment);
        if (!user.isEmpty()) text += QStringLiteral(", ") + format_string(IDS_AALIST_USER, user);
    }
    return text;
}

// Chosen and typed text exclude each other: setting one clears the other, here and in Type. f
// indexes filters_ directly, so it must be one of the AAF_ values.
void CActiveAlarmsList::Choose(int f, const QString &text)
{
    filters_[static_cast<size_t>(f)].typed.clear();
    filters_[static_cast<size_t>(f)].chosen = text;
}

void CActiveAlarmsList::Type(int f, const QString &text)
{
    filters_[static_cast<size_t>(f)].chosen.clear();
    filters_[static_cast<size_t>(f)].typed = text;
}

QString CActiveAlarmsList::VarName(const char *name) const
{
    return texts_.var_name ? texts_.var_name(name) : QString::fromUtf8(name);
}

std::optional<QString> CActiveAlarmsList::DeviceName(uint16_t device) const
{
    if (!texts_.device_name) return std::nullopt;
    return texts_.device_name(device);
}

QString CActiveAlarmsList::IdText(uint32_t id)
{
    // Ids below 10 are shown as blank: 9 gives "", 10 gives "10".
    return id >= 10 ? QString::number(id) : QString();
}

QString CActiveAlarmsList::OriginText(const vqx_alarm_active_rec_t &entry) const
{
    switch (entry.type) {
    case 1:
    case 3:
    case 5: return VarName(entry.source);
    case 2: return DeviceName(entry.device).value_or(QString());
    case 4: return vqxw::load_string(vqxw::IDS_AALIST_GLOBAL);
    default: return QString();
    }
}

QString CActiveAlarmsList::OriginText(const vqx_alarm_action_rec_t &entry) const
{
    switch (entry.kind) {
    case 1:
    case 2:
    case 3: return VarName(entry.source);
    case 0: return DeviceName(entry.device).value_or(QString());
    case 4: return vqxw::load_string(vqxw::IDS_AALIST_GLOBAL);
    default: return QString();
    }
}

QString CActiveAlarmsList::EventText(const vqx_alarm_active_rec_t &entry) const
{
    switch (entry.type) {
    case 1: return FormatAlarmCondition(entry.condition, entry.value, entry.has_description, entry.description);
    case 2:
        return texts_.device_alarm ? texts_.device_alarm(entry.device, entry.event, entry.parameter) : QString();
    // For a database gap, condition holds a number for the message, not a comparison operator.
    case 3: return vqxw::format_string(vqxw::IDS_AALIST_DB_GAP, static_cast<int>(entry.condition));
    case 4: return texts_.general_event ? texts_.general_event(entry) : QString();
    // Global events are formatted by the supplied callback; without it the text is empty.
    case 5: return AlarmConditionOperator(entry.condition) + QLatin1Char(' ') + aalist_fmt_g(entry.value);
    default: return QString();
    }
}

QString CActiveAlarmsList::EventText(const vqx_alarm_action_rec_t &entry) const
{
    switch (entry.kind) {
    case 0:
        return texts_.device_alarm ? texts_.device_alarm(entry.device, entry.event, entry.parameter) : QString();
    case 1:
        return FormatAlarmCondition(entry.condition, entry.threshold, entry.has_description, entry.description);
    // Unlike kind 1, a database condition ignores the description and always shows operator and
    // threshold.
    case 2: return AlarmConditionOperator(entry.condition) + QLatin1Char(' ') + aalist_fmt_g(entry.threshold);
    case 3: return vqxw::format_string(vqxw::IDS_AALIST_DB_GAP, static_cast<int>(entry.condition));
    default: return QString();
    }
}

bool CActiveAlarmsList::MatchGroup(const QString &name) const
{
    const active_alarm_filter_t &f = filters_[AAF_GROUP];
    if (!f.chosen.isEmpty()) {
        // A chosen name must match exactly, and the first group of that name decides. If no group
        // has it, control falls through to the typed text, which Choose has cleared, so the name
        // passes.
        for (const active_alarm_group_t &g : groups_)
            if (g.name == f.chosen) return g.members.count(name) != 0;
    }
    // Typed text is a case-insensitive part of a group name, and one matching group with the alarm
    // is enough: " pump " accepts members of "Pumps" and of "Main pump". Blanks alone filter
    // nothing.
    const QString typed = f.typed.trimmed().toUpper();
    if (typed.isEmpty()) return true;
    for (const active_alarm_group_t &g : groups_)
        if (g.name.toUpper().contains(typed) && g.members.count(name) != 0) return true;
    return false;
}

bool CActiveAlarmsList::Passes(const vqx_alarm_active_rec_t &entry) const
{
    if (texts_.active_visible && !texts_.active_visible(entry)) return false;
    const auto match = [this](int f, const QString &text) {
        return MatchTextFilter(text, filters_[static_cast<size_t>(f)].chosen, filters_[static_cast<size_t>(f)].typed);
    };
    const QString origin = OriginText(entry);
    // An entry with no origin text skips the origin filter instead of being tested against it; the
    // event text below is treated the same way.
    if (!origin.isEmpty() && !match(AAF_ORIGIN, origin)) return false;
    const QString name = QString::fromUtf8(entry.name);
    if (!match(AAF_NAME, name)) return false;
    if (!match(AAF_ID, IdText(entry.id))) return false;
    if (!MatchGroup(name)) return false;
    const QString event = EventText(entry);
    return event.isEmpty() || match(AAF_EVENT, event);
}

// There is no ID test here, because Build leaves out the configured rows whenever an ID filter is
// set.
bool CActiveAlarmsList::Passes(const vqx_alarm_action_rec_t &entry) const
{
    if (texts_.action_visible && !texts_.action_visible(entry)) return false;
    const auto match = [this](int f, const QString &text) {
        return MatchTextFilter(text, filters_[static_cast<size_t>(f)].chosen, filters_[static_cast<size_t>(f)].typed);
    };
    const QString origin = OriginText(entry);
    if (!origin.isEmpty() && !match(AAF_ORIGIN, origin)) return false;
    const QString name = QString::fromUtf8(entry.name);
    if (!match(AAF_NAME, name)) return false;
    if (!MatchGroup(name)) return false;
    // An empty event text, as for kind 4, is still handed to the filter, unlike in the overload
    // for active entries.
    return match(AAF_EVENT, EventText(entry));
}

// Active entries come first, then the configured alarms not already represented. Both counters
// start again on each call and cover active entries only.
std::vector<active_alarm_line_t> CActiveAlarmsList::Build(const std::vector<vqx_alarm_active_rec_t> &active,
                                                          const std::vector<vqx_alarm_action_rec_t> &configured)
{
    std::vector<active_alarm_line_t> lines;
    active_count_ = 0;
    filtered_count_ = 0;
    std::unordered_set<QString> current;
    for (const vqx_alarm_active_rec_t &e : active) {
        if (!Passes(e)) continue;
        // Counted before the show_all test, so hidden entries are included. With states 1, 3 and 2
        // passing the filters and show_all off, filtered_count_ is 3, active_count_ is 1 and one
        // row is listed.
        ++filtered_count_;
        if (aalist_shown_state(e.state)) ++active_count_;
        if (!show_all && !aalist_shown_state(e.state)) continue;
        active_alarm_line_t line;
        line.id = e.id;
        line.active = true;
        line.image = aalist_active_image(e.type);
        line.name = QString::fromUtf8(e.name);
        const int color = ActiveAlarmStateColor(e.state);
        line.colors.fill(color);
        if (color == AA_COLOR_DEFAULT) {
            line.colors[AA_COL_ID] = AA_COLOR_GREY;
            line.colors[AA_COL_INFO] = AA_COLOR_GREY;
        }
        line.cells[AA_COL_NAME] = line.name;
        // Only device entries can get the placeholder; other types keep whatever OriginText
        // returns.
        if (e.type == 2 && !DeviceName(e.device))
            line.cells[AA_COL_ORIGIN] = QStringLiteral("???");
        else
            line.cells[AA_COL_ORIGIN] = OriginText(e);
        line.cells[AA_COL_EVENT] = EventText(e);
        line.cells[AA_COL_START] = aalist_time(e.begin);
        // The raw times are kept beside the formatted cells.
        line.start = e.begin;
        line.cells[AA_COL_END] = aalist_time(e.end);
        line.end = e.end;
        line.cells[AA_COL_INFO] = ActiveAlarmInfoText(e);
        line.cells[AA_COL_ID] = IdText(e.id);
        // Reached only for listed rows, so a deferred alarm (state 3) hides its configured row
        // only when show_all is on. Finished entries never do, and their alarm can appear again
        // below.
        if (aalist_current_state(e.state)) current.insert(line.name);
        lines.push_back(std::move(line));
    }
    const active_alarm_filter_t &id_filter = filters_[AAF_ID];
    // Any ID filter, chosen or typed, ends the list here with active rows only.
    if (!show_configured || !id_filter.chosen.isEmpty() || !id_filter.typed.isEmpty()) return lines;
    for (const vqx_alarm_action_rec_t &a : configured) {
        const QString name = QString::fromUtf8(a.name);
        if (current.count(name) != 0 || !Passes(a)) continue;
        // Configured alarms sharing a name give one row, that of the first to pass the filters.
        current.insert(name);
        active_alarm_line_t line;
        line.id = a.id;
        line.active = false;
        line.image = aalist_action_image(a.kind);
        line.name = name;
        QString state;
        int color = AA_COLOR_DEFAULT;
        // The alarm's own switch is tested before its group: a disabled alarm reads as off even
        // when its group is active.
        if (!a.enabled) {
            state = vqxw::load_string(vqxw::IDS_AALIST_CONFIG_OFF);
            color = AA_COLOR_BLUE;
        } else if (a.group_active) {
            state = vqxw::load_string(vqxw::IDS_AALIST_CONFIG_AVAILABLE);
        } else {
            state = vqxw::load_string(vqxw::IDS_AALIST_CONFIG_GROUP_OFF);
            color = AA_COLOR_BLUE;
        }
        line.colors.fill(color);
        line.cells[AA_COL_NAME] = name;
        if (a.kind == 0 && !DeviceName(a.device))
            line.cells[AA_COL_ORIGIN] = QStringLiteral("???");
        else
            line.cells[AA_COL_ORIGIN] = OriginText(a);
        line.cells[AA_COL_EVENT] = EventText(a);
        // The information cell carries the configuration state; start, end and ID cells are not
        // filled for a configured row.
        line.cells[AA_COL_INFO] = state;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Offers the values of all visible entries without applying the current filters or show_all, so
// choosing one value does not shrink the lists.
QStringList CActiveAlarmsList::FilterEntries(int f, const std::vector<vqx_alarm_active_rec_t> &active,
                                             const std::vector<vqx_alarm_action_rec_t> &configured) const
{
    // The leading empty entry corresponds to no choice.
    QStringList out{QString()};
    std::unordered_set<QString> seen;
    const auto add = [&](const QString &text) {
        // The set drops repeats while out keeps the order of first appearance; empty texts are not
        // offered.
        if (!text.isEmpty() && seen.insert(text).second) out.push_back(text);
    };
    if (f == AAF_GROUP) {
        // Groups come from the configuration in its order, including those without members, and
        // bypass the duplicate check.
        for (const active_alarm_group_t &g : groups_) out.push_back(g.name);
        return out;
    }
    for (const vqx_alarm_active_rec_t &e : active) {
        if (texts_.active_visible && !texts_.active_visible(e)) continue;
        switch (f) {
        case AAF_NAME: add(QString::fromUtf8(e.name)); break;
        case AAF_ORIGIN: add(OriginText(e)); break;
        case AAF_ID: add(IdText(e.id)); break;
        case AAF_EVENT: add(EventText(e)); break;
        default: break;
        }
    }
    // Configured alarms are offered only while they are listed, and never for the ID filter, which
    // would remove their rows.
    if (show_configured && f != AAF_ID) {
        for (const vqx_alarm_action_rec_t &a : configured) {
            if (texts_.action_visible && !texts_.action_visible(a)) continue;
            switch (f) {
            case AAF_NAME: add(QString::fromUtf8(a.name)); break;
            case AAF_ORIGIN: add(OriginText(a)); break;
            case AAF_EVENT: add(EventText(a)); break;
            default: break;
            }
        }
    }
    return out;
}
