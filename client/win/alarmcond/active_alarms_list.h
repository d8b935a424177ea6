// The rows of the active alarms window: which entries of the site's active-alarm table and of
// its alarm-action table (the configured alarms) are listed under the five filters and the two
// check boxes, with each row's texts, colours and image, the counts of the check box's caption
// and the entries of the filter lists. What needs the site (rights, display names of variables
// and devices, a device alarm's text) comes through active_alarms_texts_t, so that the rules
// are tested without a site.
//
// Plain values; the caller copies the tables under their locks and hands the copies in.
// User-interface thread (the texts may look at the site).
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "common/cfg.h"
#include "records/alarm_records.h"

class CSite;

// The filters in the order of the window's boxes.
enum active_alarm_filter_e : int {
    AAF_NAME = 0,
    AAF_ORIGIN,
    AAF_GROUP,
    AAF_ID,
    AAF_EVENT,
    AAF_COUNT,
};

// A filter's chosen entry (an exact, case-sensitive value) and typed text (a search text); at
// most one is set.
struct active_alarm_filter_t {
    QString chosen;
    QString typed;
};

// An alarm group of the server configuration and the names of its member alarms.
struct active_alarm_group_t {
    uint16_t id = 0;
    QString name;
    std::set<QString> members;
};

// The groups of a configuration: the children of "alarm/group" with a nonzero "id" and a
// name, each with the "alarm_name" of every child of "alarm/action" whose "group" holds a
// child of its "group_id" (the first group of that id takes it). None without a tree.
std::vector<active_alarm_group_t> LoadActiveAlarmGroups(const cfg_node_t *config);

// What the rows need of the site; an empty function answers yes, the name as given, no device.
struct active_alarms_texts_t {
    std::function<bool(const vqx_alarm_active_rec_t &)> active_visible;
    std::function<bool(const vqx_alarm_action_rec_t &)> action_visible;
    // The display name of a variable, logger variable or database name.
    std::function<QString(const char *name)> var_name;
    // The name of the device of that number; none without such a device.
    std::function<std::optional<QString>(uint16_t device)> device_name;
    // The text of a device's alarm.
    std::function<QString(uint16_t device, int16_t alarm, uint32_t parameter)> device_alarm;
    // The text of the event of a global alarm's active entry.
    std::function<QString(const vqx_alarm_active_rec_t &)> general_event;
};

// The colours of the list's colour table.
enum : int {
    AA_COLOR_DEFAULT = -1,
    AA_COLOR_GREY = 0,
    AA_COLOR_RED = 1,
    AA_COLOR_BLUE = 2,
};
// The images of the list: device and global, variable, database and logger memory.
enum : int {
    AA_IMAGE_DEVICE = 0,
    AA_IMAGE_VARIABLE = 1,
    AA_IMAGE_DATABASE = 2,
};

// The columns.
enum : int {
    AA_COL_NAME = 0,
    AA_COL_ORIGIN,
    AA_COL_EVENT,
    AA_COL_START,
    AA_COL_END,
    AA_COL_ID,
    AA_COL_INFO,
    AA_COLUMNS,
};

struct active_alarm_line_t {
    uint32_t id = 0;
    bool active = true; // an active-alarm entry; false: a configured alarm
    int image = AA_IMAGE_DEVICE;
    std::array<QString, AA_COLUMNS> cells;
    std::array<int, AA_COLUMNS> colors{};
    // The sort values of the start and end columns (configured alarms: -1).
    int64_t start = -1;
    int64_t end = -1;
    QString name;
};

// The operator of a condition code (1 "<", 2 "<=", 3 ">=", 4 ">", else empty).
QString AlarmConditionOperator(uint8_t condition);
// The description when wanted and there is one, else "<operator> <threshold>" ("%g").
QString FormatAlarmCondition(uint8_t condition, double threshold, bool has_description, const char *description);
// The event text of a global alarm's active entry (FormatAlarmEventText with the entry's event
// kind and numbers; the device parts only with a site).
QString ActiveAlarmGeneralEventText(const vqx_alarm_active_rec_t &entry, CSite *site = nullptr);
// The "Informacje" text of an active entry (times by FormatDateTime).
QString ActiveAlarmInfoText(const vqx_alarm_active_rec_t &entry);
// The colour of an active entry's row by its state.
int ActiveAlarmStateColor(uint8_t state);

class CActiveAlarmsList {
public:
    CActiveAlarmsList() = default;

    void SetTexts(active_alarms_texts_t texts) { texts_ = std::move(texts); }
    void SetGroups(std::vector<active_alarm_group_t> groups) { groups_ = std::move(groups); }
    const std::vector<active_alarm_group_t> &Groups() const { return groups_; }

    active_alarm_filter_t &Filter(int f) { return filters_[static_cast<size_t>(f)]; }
    const active_alarm_filter_t &Filter(int f) const { return filters_[static_cast<size_t>(f)]; }
    // Choosing an entry clears the typed text; typing clears the chosen entry.
    void Choose(int f, const QString &text);
    void Type(int f, const QString &text);

    bool show_all = true;
    bool show_configured = false;

    // The rows for the tables: the listed active entries in table order, then the listed
    // configured alarms; the counts of the caption are set.
    std::vector<active_alarm_line_t> Build(const std::vector<vqx_alarm_active_rec_t> &active,
                                           const std::vector<vqx_alarm_action_rec_t> &configured);
    int ActiveCount() const { return active_count_; }
    int FilteredCount() const { return filtered_count_; }

    // The entries of a filter's list (its empty entry first), from the entries the user may see.
    QStringList FilterEntries(int f, const std::vector<vqx_alarm_active_rec_t> &active,
                              const std::vector<vqx_alarm_action_rec_t> &configured) const;

    // The texts of an entry.
    QString OriginText(const vqx_alarm_active_rec_t &entry) const;
    QString OriginText(const vqx_alarm_action_rec_t &entry) const;
    QString EventText(const vqx_alarm_active_rec_t &entry) const;
    QString EventText(const vqx_alarm_action_rec_t &entry) const;
    static QString IdText(uint32_t id);

    bool MatchGroup(const QString &name) const;
    bool Passes(const vqx_alarm_active_rec_t &entry) const;
    bool Passes(const vqx_alarm_action_rec_t &entry) const;

private:
    QString VarName(const char *name) const;
    std::optional<QString> DeviceName(uint16_t device) const;

    active_alarms_texts_t texts_;
    std::vector<active_alarm_group_t> groups_;
    std::array<active_alarm_filter_t, AAF_COUNT> filters_;
    int active_count_ = 0;
    int filtered_count_ = 0;
};
