// The alarm-action index built from the server configuration.
#include "alarmcond/alarm_action_index.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/log.h"

namespace {

const char kIndexLog[] = "alarms";

// Parses the node into a fresh Condition and moves it into the entry only on success. The kind is
// set together with it, so each caller must pair the template argument with its matching
// ALARM_KIND value.
template <class Condition>
bool index_load(alarm_action_entry_t &entry, uint32_t kind, const cfg_node_t *tree,
                const cfg_node_t *node)
{
    Condition condition;
    if (!condition.Load(tree, node))
        return false;
    entry.kind = kind;
    entry.condition = std::move(condition);
    return true;
}

} // namespace

bool CAlarmActionIndex::Build(const cfg_node_t *config)
{
    // Emptied before the null check, so a call without a configuration leaves no entries of the
    // previous one.
    entries_.clear();
    if (config == nullptr)
        return false;
    bool all = true;
    cfg_iter_t it;
    cfg_children_begin(config, "alarm/action", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(item);
        const char *name = cfg_node_name(config, node);
        // Disabled actions, and below those without a type or name, are skipped silently and do
        // not turn the result to false.
        if (cfg_get_int(config, node, "valid", 1) != 1)
            continue;
        const char *type = cfg_get_value(config, node, "type");
        if (type == nullptr || *type == '\0' || name == nullptr)
            continue;
        char *end = nullptr;
        // strtoul sets errno on overflow but never resets it, so an old value has to be cleared
        // first.
        errno = 0;
        const unsigned long id = std::strtoul(name, &end, 10);
        alarm_action_entry_t entry;
        entry.id = static_cast<uint32_t>(id);
        bool known = true, loaded = false;
        if (std::strcmp(type, "device") == 0)
            loaded = index_load<CAlarmEventDevice>(entry, ALARM_KIND_DEVICE, config, node);
        else if (std::strcmp(type, "var") == 0)
            loaded = index_load<CAlarmEventVar>(entry, ALARM_KIND_VAR, config, node);
        else if (std::strcmp(type, "db") == 0)
            loaded = index_load<CAlarmEventDB>(entry, ALARM_KIND_DB, config, node);
        else if (std::strcmp(type, "general") == 0)
            loaded = index_load<CAlarmEventGeneral>(entry, ALARM_KIND_GENERAL, config, node);
        else if (std::strcmp(type, "log") == 0)
            loaded = index_load<CAlarmEventLog>(entry, ALARM_KIND_LOG, config, node);
        else if (std::strcmp(type, "periodical_report") == 0)
            loaded = index_load<CAlarmEventPeriodicalReport>(entry, ALARM_KIND_PERIODICAL_REPORT,
                                                             config, node);
        else
            known = false;
        // An unknown type is passed over without a log line and does not count as a failure.
        if (!known)
            continue;
        // The name must be a number to its last character: "12" gives 12, while "12a" and an empty
        // name are refused. Where unsigned long has 64 bits, the range test stops 4294967296 from
        // being stored as 0.
        if (!loaded || end == name || *end != '\0' || errno != 0 || id > UINT32_MAX) {
            sys_log_print(nullptr, SYS_LOG_WARNING, kIndexLog,
                          "alarm action <%.64s> of type <%.32s>: its condition does not load, "
                          "left out of the index",
                          name, type);
            all = false;
            continue;
        }
        // Names of equal value, such as "7" and "07", share one entry, and the later one replaces
        // the earlier.
        entries_[entry.id] = std::move(entry);
    }
    return all;
}

const alarm_action_entry_t *CAlarmActionIndex::Find(uint32_t id) const
{
    auto it = entries_.find(id);
    // The pointer leads into the map, so it must not be kept across the next Build or Clear.
    return it == entries_.end() ? nullptr : &it->second;
}
