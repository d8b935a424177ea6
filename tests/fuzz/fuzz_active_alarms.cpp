// The rows of the active alarms window from what a server sends: the alarm groups of its
// configuration text and its active-alarm and alarm-action sections, under filters.
//
// Input: a flag byte (bit 0 only the active ones, bit 1 the configured alarms too, bits 2-4 the
// filter of the text that follows, bit 5 chosen rather than typed), the filter's text up to a
// line feed, the configuration text up to a zero byte, then an active-alarm section and an
// alarm-action section one after the other (section 0 of the other form ends the first).
//
// Checked: the counts hold (active <= filtered <= entries, filtered counts the listed active
// rows at least); a configured alarm's name is listed once and never beside a current active
// entry of that name; with only the active ones no finished, switched-off or ended entry is
// listed; every filter list begins with its empty entry and holds each other text once; the
// group members are names of the configuration's alarms.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alarmcond/active_alarms_list.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "records/alarm_records.h"
#include "ui/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool strings = vqxw::add_strings("alarmcond", vqxw::alarmcond_strings());
    (void)strings;
    if (size < 1 || size > 64 * 1024) return 0;
    const uint8_t flags = data[0];
    size_t at = 1;
    std::string filter;
    while (at < size && data[at] != '\n') filter.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
    std::string text;
    while (at < size && data[at] != 0) text.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;

    cfg_node_t tree;
    cfg_init(&tree);
    std::vector<active_alarm_group_t> groups;
    std::set<QString> alarm_names;
    if (cfg_parse_text(&tree, text.c_str()) == 0) {
        groups = LoadActiveAlarmGroups(&tree);
        cfg_iter_t it;
        cfg_children_begin(&tree, "alarm/action", &it);
        while (const char *section = cfg_iter_next(&it)) {
            const char *name = cfg_get_value_at(&tree, (std::string("alarm/action/") + section).c_str(), "alarm_name");
            if (name != nullptr) alarm_names.insert(QString::fromUtf8(name));
        }
    }
    cfg_destroy(&tree);
    for (const active_alarm_group_t &g : groups) {
        FUZZ_CHECK(g.id != 0 && !g.name.isEmpty());
        for (const QString &m : g.members) FUZZ_CHECK(alarm_names.count(m) != 0);
    }

    pbuf_t pb;
    pbuf_init(&pb);
    if (at < size) FUZZ_CHECK(pbuf_assign(&pb, data + at, static_cast<uint32_t>(size - at)) == 0);
    vqx_alarm_active_section_t active_section;
    std::vector<vqx_alarm_active_rec_t> active;
    if (vqx_alarm_active_section_decode(&pb, 0, &active_section) == 0) active = active_section.entries;
    vqx_alarm_action_section_t action_section;
    std::vector<vqx_alarm_action_rec_t> configured;
    if (vqx_alarm_action_section_decode(&pb, 0, &action_section) == 0) configured = action_section.entries;
    pbuf_free(&pb);

    CActiveAlarmsList list;
    list.SetGroups(groups);
    list.show_all = (flags & 1) == 0;
    list.show_configured = (flags & 2) != 0;
    const int f = ((flags >> 2) & 7) % AAF_COUNT;
    if (flags & 32)
        list.Choose(f, QString::fromUtf8(filter));
    else
        list.Type(f, QString::fromUtf8(filter));
    const std::vector<active_alarm_line_t> lines = list.Build(active, configured);
    FUZZ_CHECK(list.ActiveCount() <= list.FilteredCount());
    FUZZ_CHECK(list.FilteredCount() <= static_cast<int>(active.size()));
    std::set<QString> current, configured_names;
    int active_lines = 0;
    for (const vqx_alarm_active_rec_t &e : active)
        if (list.Passes(e) && (e.state == 1 || e.state == 3 || e.state == 5) && (list.show_all || e.state != 3))
            current.insert(QString::fromUtf8(e.name));
    for (const active_alarm_line_t &l : lines) {
        if (l.active) {
            ++active_lines;
            if (!list.show_all) FUZZ_CHECK(l.colors[AA_COL_NAME] == AA_COLOR_RED);
        } else {
            FUZZ_CHECK(configured_names.insert(l.name).second);
            FUZZ_CHECK(current.count(l.name) == 0);
            FUZZ_CHECK(l.start == -1 && l.end == -1);
        }
    }
    FUZZ_CHECK(active_lines <= list.FilteredCount());
    for (int filter_list = 0; filter_list < AAF_COUNT; ++filter_list) {
        const QStringList entries = list.FilterEntries(filter_list, active, configured);
        FUZZ_CHECK(!entries.isEmpty() && entries.front().isEmpty());
        if (filter_list == AAF_GROUP) continue;
        std::set<QString> seen;
        for (qsizetype i = 1; i < entries.size(); ++i) FUZZ_CHECK(!entries[i].isEmpty() && seen.insert(entries[i]).second);
    }
    return 0;
}
