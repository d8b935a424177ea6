/*
 * Turns an alarm's group and output references into display text, and checks the length of a value
 * before it is written. GetAlarmOutputsText asks HasOutputParams about each output it can name;
 * that function finds the output's kind through the site configuration and looks the kind up in a
 * table of keys. AcceptsOutputParams does not use the table but works by exclusion, so a kind
 * found in neither list accepts parameters yet is never reported as having them.
 */
#include "alarmcond/alarm_config_texts.h"

#include <cstring>
#include <string_view>

#include "alarmcond/alarmcond_string_ids.h"
#include "common/sys/error.h"
#include "controls/config_tree.h"
#include "srvcfg/site_config_tree.h"
#include "ui/strings.h"

namespace {

// The per-alarm keys of the output kinds that have a parameter dialog.
struct alarmtexts_param_keys {
    // Slots a row leaves out are null, and the loops over both arrays skip them. A row with more
    // than three kinds or five keys needs larger arrays here.
    const char *kinds[3];
    const char *keys[5];
};

const alarmtexts_param_keys alarmtexts_param_table[] = {
    {{"sound"}, {"sound", "repeat"}},
    {{"phone"}, {"number", "sound", "repeat"}},
    {{"email"},
     {"email_recipient", "email_subject", "email_body", "email_add_default_body", "repeat"}},
    {{"GSM", "ZT424SMS", "ZT438SMS"}, {"action", "text", "add_default_text", "repeat"}},
    {{"exec"}, {"cmd"}},
};

const alarmtexts_param_keys *alarmtexts_params_of(const char *kind)
{
    // strcmp must not get a null, and an id without an output leads here with no kind.
    if (kind == nullptr)
        return nullptr;
    for (const alarmtexts_param_keys &row : alarmtexts_param_table)
        for (const char *k : row.kinds)
            if (k != nullptr && std::strcmp(k, kind) == 0)
                return &row;
    return nullptr;
}

unsigned alarmtexts_cfg_id(const cfg_node_t *tree, const cfg_node_t *reference)
{
    // A reference without "cfg_id" reads as 0, which HasOutputParams treats as no output.
    return static_cast<unsigned>(cfg_get_int(tree, reference, "cfg_id", 0));
}

} // namespace

std::string GetAlarmGroupsText(const CSiteConfig *config, const cfg_node_t *alarm)
{
    std::string text;
    if (config == nullptr || alarm == nullptr)
        return text;
    const cfg_node_t *tree = config->Tree();
    const cfg_node_t *memberships = cfg_find_node(tree, alarm, "group");
    cfg_iter_t members;
    if (memberships == nullptr || !cfg_node_children_begin(tree, memberships, &members))
        return text;
    while (auto *member = static_cast<const cfg_node_t *>(cfg_iter_next_item(&members))) {
        const int id = cfg_get_int(tree, member, "group_id", 0);
        // 0 is also what a membership without "group_id" reads as, so it never names a group.
        if (id == 0)
            continue;
        cfg_iter_t groups;
        // The groups are walked again for each membership, so the names follow the order of the
        // memberships, not that of the groups.
        if (!cfg_children_begin(tree, "alarm/group", &groups))
            continue;
        while (auto *group = static_cast<const cfg_node_t *>(cfg_iter_next_item(&groups))) {
            const char *name = cfg_get_value(tree, group, "name");
            // A group without a name or an id is passed over. The walk goes on after a match, so
            // groups sharing an id are all named.
            if (name == nullptr || cfg_get_value(tree, group, "id") == nullptr ||
                cfg_get_int(tree, group, "id", 0) != id)
                continue;
            if (!text.empty())
                text += ", ";
            text += name;
        }
    }
    return text;
}

std::string GetAlarmOutputsText(const CSiteConfig *config, const cfg_node_t *alarm)
{
    if (config == nullptr || alarm == nullptr)
        return std::string();
    const cfg_node_t *tree = config->Tree();
    std::string list;
    int count = 0;
    const cfg_node_t *references = cfg_find_node(tree, alarm, "out_cfg");
    cfg_iter_t it;
    if (references != nullptr && cfg_node_children_begin(tree, references, &it)) {
        while (auto *reference = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *name = config->GetAlarmOutputName(alarmtexts_cfg_id(tree, reference));
            // Each reference without an output brings up its own box. It is skipped before count
            // goes up, so the total matches the names listed.
            if (name == nullptr) {
                CSiteConfig::ShowConfigError();
                continue;
            }
            if (count++ > 0)
                list += ", ";
            list += name;
            if (HasOutputParams(config, reference))
                list += " " + vqxw::load_string(vqxw::IDS_ALARM_OUTPUTS_OTHER).toStdString();
        }
    }
    // One name stands alone and an empty list stays empty; the count is put in front from two
    // names on.
    if (count < 2)
        return list;
    // With outputs A and B, where B's reference has its own "repeat", the list is "A, B inne" and
    // the result "2 szt: A, B inne".
    return vqxw::format_string(vqxw::IDS_ALARM_OUTPUTS_COUNT, count).toStdString() + " " + list;
}

bool HasOutputParams(const CSiteConfig *config, const cfg_node_t *reference)
{
    if (config == nullptr || reference == nullptr)
        return false;
    const cfg_node_t *tree = config->Tree();
    const unsigned id = alarmtexts_cfg_id(tree, reference);
    // The low half of the id decides: 0x20000 is refused although it is not zero, while 0x20001
    // goes on to the lookup.
    if ((id & 0xffffu) == 0)
        return false;
    const alarmtexts_param_keys *row = alarmtexts_params_of(config->GetAlarmOutputType(id));
    if (row == nullptr)
        return false;
    // Presence is what counts, so a key stored with an empty value still makes the reference one
    // with parameters.
    for (const char *key : row->keys)
        if (key != nullptr && cfg_get_value(tree, reference, key) != nullptr)
            return true;
    return false;
}

bool AcceptsOutputParams(const char *kind)
{
    // Comparing a string_view with a null pointer would be undefined, so null is answered first.
    if (kind == nullptr)
        return false;
    static constexpr std::string_view device_kinds[] = {"ZT681",  "ZT420", "ZT821",
                                                        "ASC105", "ZT416", "ZT432",
                                                        "DWK",    "ZT424DOUT", "ZT438DOUT"};
    for (std::string_view k : device_kinds)
        if (k == kind)
            return false;
    return true;
}

int SetNodeStringChecked(cfg_node_t *tree, cfg_node_t *node, const char *key, const char *value,
                         bool warn)
{
    if (tree == nullptr || key == nullptr || value == nullptr)
        return SYS_ERROR_INVALID_PARAMETER;
    // strlen counts bytes without the terminator, so with the limit of 512 a key of 511 bytes
    // passes and one of 512 is refused. Letters outside ASCII take several bytes in UTF-8 and
    // reach the limit sooner.
    if (std::strlen(key) >= kConfigTextLimit) {
        if (warn)
            ConfigShowWarningBox(vqxw::IDS_CONFIG_KEY_TOO_LONG, key);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (std::strlen(value) >= kConfigTextLimit) {
        if (warn)
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    // Nothing has been written up to this point, so a refusal above leaves the node as it was. The
    // tree's own result goes back to the caller unchanged.
    return cfg_set_string(tree, node, key, value);
}
