// The rules of the alarm events pane without widgets: an alarm-event record of a type-8 table as
// the pane shows it (decoded by the database layer's codec), the translation of the stored
// descriptions into the client's language, the status texts, the alarm groups of the server
// configuration and the five filters (alarm source, alarm name, group, id, description), each an
// exact value chosen from its list and a search text typed into its box. CAlarmEventList holds
// the events read and answers the rows the filters let through and the entries of the filter
// lists. CViewLogDataAlarmEvent (view_alarm_events.h) shows them.
//
// Threads: the user-interface thread (the texts come from the string table).
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

struct cfg_node_t;

// One event as read from its table.
struct log_alarm_event_t {
    int32_t time = 0;
    uint8_t status = 0;
    QString name;
    QString source;
    QString description; // as stored
    QString user;
    uint32_t id = 0;
};

// Decodes a record of size bytes of a type-8 table (the layer's codec; texts as UTF-8); false
// for a record too short.
bool AlarmEventFromRecord(const void *record, size_t size, log_alarm_event_t *out);

// The stored description in the client's language (the engine stores a few fixed Polish texts,
// some without their diacritics).
QString TranslateEventText(const QString &stored);
// The description as the list shows it: translated, carriage returns deleted, line feeds blanks.
QString AlarmEventDescriptionText(const QString &stored);
// 0 empty, 1-5 their texts, any other "?".
QString AlarmEventStatusText(int status);
// The id in decimal from 10 up; a smaller one is no id (empty).
QString AlarmEventIdText(uint32_t id);

// An alarm group of the server configuration and the alarm names it holds.
struct log_alarm_group_t {
    uint16_t id = 0;
    QString name;
    std::set<QString> alarms;
};
// The groups of "alarm/group" (an integer "id", a non-empty "name") with the alarm names of the
// actions of "alarm/action" that name them in their "group/<n>/group_id"; none without a tree.
std::vector<log_alarm_group_t> LoadAlarmGroups(const cfg_node_t *config);
// With exact not empty the group of exactly that name decides (no such group: the search text
// decides); the search text trimmed and upper-cased passes everything when empty, else the
// alarms of every group whose upper-cased name holds it.
bool MatchGroupFilter(const std::vector<log_alarm_group_t> &groups, const QString &alarm,
                      const QString &exact, const QString &search);

// One filter: the entry chosen from the list, or the text typed.
struct log_event_filter_t {
    QString exact;
    QString search;
};

class CAlarmEventList {
public:
    enum filter_t { kSource, kName, kGroup, kId, kDescription, kFilterCount };
    static constexpr int kColumnCount = 7;

    // A row of the list: the event and the texts of its columns 1-6 (the time is column 0's,
    // formatted by the view).
    struct row_t {
        size_t event = 0;
        std::array<QString, kColumnCount> texts;
    };

    void SetEvents(std::vector<log_alarm_event_t> events) { events_ = std::move(events); }
    const std::vector<log_alarm_event_t> &Events() const { return events_; }
    void SetGroups(std::vector<log_alarm_group_t> groups) { groups_ = std::move(groups); }
    const std::vector<log_alarm_group_t> &Groups() const { return groups_; }
    // Whether the user may see the events of an alarm name (null: every event).
    void SetVisible(std::function<bool(const QString &alarm)> visible) { visible_ = std::move(visible); }

    log_event_filter_t &Filter(filter_t f) { return filters_[f]; }
    const log_event_filter_t &Filter(filter_t f) const { return filters_[f]; }
    // Choosing an entry: its text is the exact value, the search text goes.
    void ChooseFilter(filter_t f, const QString &entry);
    // Typing: the text is the search text, the exact value goes.
    void TypeFilter(filter_t f, const QString &text);

    // The events that pass every filter and that the user may see, in the order read.
    std::vector<row_t> Rows() const;
    // The entries of a filter's list: an empty one, then each non-empty value of the events the
    // user may see, once whatever its letter case, in the order met (the group list: the group
    // names).
    QStringList FilterEntries(filter_t f) const;

private:
    bool IsVisible(const log_alarm_event_t &e) const;
    static QString ValueOf(const log_alarm_event_t &e, filter_t f);

    std::vector<log_alarm_event_t> events_;
    std::vector<log_alarm_group_t> groups_;
    std::function<bool(const QString &)> visible_;
    std::array<log_event_filter_t, kFilterCount> filters_;
};
