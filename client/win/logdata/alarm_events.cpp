// The rules of the alarm events pane (alarm_events.h).
#include "logdata/alarm_events.h"

#include <cstdlib>
#include <string>

#include "common/cfg.h"
#include "db/record.h"
#include "logdata/logdata_string_ids.h"
#include "sitedlg/text_filter.h"
#include "ui/strings.h"

namespace {

QString alev_text(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The stored forms of the two alarm phrases: without diacritics first, then with them.
const QString &alev_phrase(int which)
{
    static const QString phrases[] = {
        QStringLiteral("wlaczenie alarmu"),
        QStringLiteral("wylaczenie alarmu"),
        QString::fromUtf8(u8"włączenie alarmu"),
        QString::fromUtf8(u8"wyłączenie alarmu"),
    };
    return phrases[which];
}

} // namespace

bool AlarmEventFromRecord(const void *record, size_t size, log_alarm_event_t *out)
{
    vqxdb_alarm_event_record_t r;
    if (vqxdb_alarm_event_decode(record, size, &r) != 0) return false;
    out->time = r.time;
    out->status = r.status;
    out->name = alev_text(r.name);
    out->source = alev_text(r.source);
    out->description = alev_text(r.description);
    out->user = alev_text(r.user);
    out->id = r.id;
    return true;
}

QString TranslateEventText(const QString &stored)
{
    const QString on = vqxw::load_string(vqxw::IDS_LOG_EVENT_ALARM_ON);
    const QString off = vqxw::load_string(vqxw::IDS_LOG_EVENT_ALARM_OFF);
    if (stored == QLatin1String("zanik komunikacji"))
        return vqxw::load_string(vqxw::IDS_LOG_EVENT_COMM_LOST);
    if (stored == QLatin1String("wznowienie komunikacji"))
        return vqxw::load_string(vqxw::IDS_LOG_EVENT_COMM_BACK);
    if (stored == alev_phrase(0) || stored == alev_phrase(2)) return on;
    if (stored == alev_phrase(1) || stored == alev_phrase(3)) return off;
    // The first phrase the text holds, in this order, is replaced wherever it stands.
    const QString *replacement[] = {&on, &off, &on, &off};
    for (int i = 0; i < 4; ++i) {
        if (!stored.contains(alev_phrase(i))) continue;
        QString text = stored;
        text.replace(alev_phrase(i), *replacement[i]);
        return text;
    }
    return stored;
}

QString AlarmEventDescriptionText(const QString &stored)
{
    QString text = TranslateEventText(stored);
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString AlarmEventStatusText(int status)
{
    static const unsigned ids[] = {vqxw::IDS_LOG_EVENT_STATUS_ON, vqxw::IDS_LOG_EVENT_STATUS_OFF,
                                   vqxw::IDS_LOG_EVENT_STATUS_AVAILABLE,
                                   vqxw::IDS_LOG_EVENT_STATUS_UNAVAILABLE,
                                   vqxw::IDS_LOG_EVENT_STATUS_DEFERRED};
    if (status == 0) return QString();
    if (status < 1 || status > 5) return QStringLiteral("?");
    return vqxw::load_string(ids[status - 1]);
}

QString AlarmEventIdText(uint32_t id)
{
    return id >= 10 ? QString::number(id) : QString();
}

std::vector<log_alarm_group_t> LoadAlarmGroups(const cfg_node_t *config)
{
    std::vector<log_alarm_group_t> groups;
    if (config == nullptr) return groups;
    cfg_iter_t it;
    cfg_children_begin(config, "alarm/group", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(item);
        const char *id = cfg_get_value(config, node, "id");
        const char *name = cfg_get_value(config, node, "name");
        // An integer id as the tree reads one: '-' or a digit first.
        if (id == nullptr || !(id[0] == '-' || (id[0] >= '0' && id[0] <= '9'))) continue;
        if (name == nullptr || name[0] == '\0') continue;
        log_alarm_group_t g;
        g.id = static_cast<uint16_t>(cfg_get_int(config, node, "id", 0));
        g.name = QString::fromUtf8(name);
        groups.push_back(std::move(g));
    }
    cfg_children_begin(config, "alarm/action", &it);
    while (const char *section = cfg_iter_next(&it)) {
        const char *alarm = cfg_get_value_at(config, (std::string("alarm/action/") + section).c_str(),
                                             "alarm_name");
        if (alarm == nullptr || alarm[0] == '\0') continue;
        const std::string path = std::string("alarm/action/") + section + "/group";
        cfg_iter_t members;
        cfg_children_begin(config, path.c_str(), &members);
        while (void *item = cfg_iter_next_item(&members)) {
            const auto *member = static_cast<const cfg_node_t *>(item);
            const char *text = cfg_get_value(config, member, "group_id");
            if (text == nullptr) continue;
            const long id = std::strtol(text, nullptr, 10);
            for (log_alarm_group_t &g : groups)
                if (static_cast<long>(g.id) == id) g.alarms.insert(QString::fromUtf8(alarm));
        }
    }
    return groups;
}

bool MatchGroupFilter(const std::vector<log_alarm_group_t> &groups, const QString &alarm,
                      const QString &exact, const QString &search)
{
    if (!exact.isEmpty()) {
        for (const log_alarm_group_t &g : groups)
            if (g.name == exact) return g.alarms.count(alarm) != 0;
    }
    const QString text = search.trimmed().toUpper();
    if (text.isEmpty()) return true;
    for (const log_alarm_group_t &g : groups)
        if (g.name.toUpper().contains(text) && g.alarms.count(alarm) != 0) return true;
    return false;
}

// ---- the list ----

void CAlarmEventList::ChooseFilter(filter_t f, const QString &entry)
{
    filters_[f].exact = entry;
    filters_[f].search.clear();
}

void CAlarmEventList::TypeFilter(filter_t f, const QString &text)
{
    filters_[f].search = text;
    filters_[f].exact.clear();
}

bool CAlarmEventList::IsVisible(const log_alarm_event_t &e) const
{
    return !visible_ || visible_(e.name);
}

QString CAlarmEventList::ValueOf(const log_alarm_event_t &e, filter_t f)
{
    switch (f) {
    case kSource: return e.source;
    case kName: return e.name;
    case kId: return AlarmEventIdText(e.id);
    case kDescription: return AlarmEventDescriptionText(e.description);
    default: return QString();
    }
}

std::vector<CAlarmEventList::row_t> CAlarmEventList::Rows() const
{
    std::vector<row_t> rows;
    const auto passes = [this](filter_t f, const QString &value) {
        return MatchTextFilter(value, filters_[f].exact, filters_[f].search);
    };
    for (size_t i = 0; i < events_.size(); ++i) {
        const log_alarm_event_t &e = events_[i];
        const QString id = AlarmEventIdText(e.id);
        if (!passes(kSource, e.source) || !passes(kName, e.name) || !passes(kId, id)) continue;
        if (!MatchGroupFilter(groups_, e.name, filters_[kGroup].exact, filters_[kGroup].search))
            continue;
        const QString description = AlarmEventDescriptionText(e.description);
        if (!passes(kDescription, description) || !IsVisible(e)) continue;
        row_t row;
        row.event = i;
        row.texts = {QString(), e.name, AlarmEventStatusText(e.status), e.source, description,
                     e.user, id};
        rows.push_back(std::move(row));
    }
    return rows;
}

QStringList CAlarmEventList::FilterEntries(filter_t f) const
{
    QStringList entries{QString()};
    if (f == kGroup) {
        for (const log_alarm_group_t &g : groups_) entries << g.name;
        return entries;
    }
    std::set<QString> seen; // upper case
    for (const log_alarm_event_t &e : events_) {
        if (!IsVisible(e)) continue;
        const QString value = ValueOf(e, f);
        if (value.isEmpty() || !seen.insert(value.toUpper()).second) continue;
        entries << value;
    }
    return entries;
}
