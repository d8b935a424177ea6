// The variable pages of the advanced sheet over whatever configuration text a server sends: the
// aliases (var/<n>), user variables (user_var/<n>) and bindings (modified_var/<n>) become page
// rows, the binding dialog's lists and the alias dialog's names, with a variables table made
// from the names the text holds (every second one writable). None may crash, and what they
// promise holds: a row's name is the configuration's, a binding row's variable is writable, an
// add-mode list offers no variable bound to a buddy, a selection points into its list, an alias
// the rule takes holds none of the forbidden characters.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "common/cfg.h"
#include "fuzz.h"
#include "srvcfg/config_vars.h"
#include "srvcfg/site_config_tree.h"

namespace {

std::vector<std::string> fuzz_vars_values(CSiteConfig &config, const char *section, const char *key)
{
    std::vector<std::string> out;
    cfg_iter_t it;
    if (!cfg_children_begin(config.Tree(), section, &it))
        return out;
    while (void *item = cfg_iter_next_item(&it)) {
        const char *v = cfg_get_value(config.Tree(), static_cast<cfg_node_t *>(item), key);
        if (v != nullptr)
            out.emplace_back(v);
    }
    return out;
}

std::vector<srvcfg_site_var_t> g_vars;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(std::strlen(text.c_str()));
    CSiteConfig config;
    cfg_parse_text(config.Tree(), text.c_str());

    // The table: every name of the three sections once, kinds by turns, every second writable.
    std::set<std::string> names;
    g_vars.clear();
    for (const auto &[section, key] : {std::pair{"var", "name"}, {"user_var", "name"},
                                       {"modified_var", "modified_name"}, {"modified_var", "buddy"}})
        for (const std::string &n : fuzz_vars_values(config, section, key))
            if (names.insert(n).second)
                g_vars.push_back({n, g_vars.size() % 3 == 0 ? n + "*" : n,
                                  static_cast<int>(g_vars.size() % 6), g_vars.size() % 2 == 0});
    // The first text looked up runs the folders' registrations, which set the shell's link:
    // this one goes in after them.
    (void)SiteConfigLoadString(0);
    srvcfg_vars_link_t link;
    link.variables = [](CSite *, std::vector<srvcfg_site_var_t> *out) {
        *out = g_vars;
        return true;
    };
    link.site_name = [](CSite *) { return std::string("S"); };
    link.history_tables = [](CSite *, const std::string &prefix) {
        std::vector<std::string> out;
        for (const srvcfg_site_var_t &v : g_vars)
            out.push_back(prefix + v.name);
        return out;
    };
    SrvCfgSetVarsLink(link);
    CSite *site = reinterpret_cast<CSite *>(&link);

    const std::set<std::string> aliased(names.begin(), names.end());
    for (const srvcfg_var_row_t &row : SrvCfgAliasRows(config))
        FUZZ_CHECK(aliased.count(row.name) == 1);
    for (const srvcfg_var_row_t &row : SrvCfgUserVarRows(config, site))
        FUZZ_CHECK(SrvCfgUserVarExists(config, row.name));
    for (const srvcfg_var_row_t &row : SrvCfgModifiedRows(config, g_vars)) {
        bool writable = false;
        for (const srvcfg_site_var_t &v : g_vars)
            writable = writable || (v.name == row.name && v.writable);
        FUZZ_CHECK(writable);
        FUZZ_CHECK(SrvCfgBindingExists(config, row.name));
    }
    for (bool add : {true, false}) {
        const std::string name = g_vars.empty() ? std::string() : g_vars.front().name;
        const srvcfg_binding_choices_t choices =
            SrvCfgBindingChoices(config, &g_vars, add, name, name);
        FUZZ_CHECK(choices.controlled_selected < static_cast<int>(choices.controlled.size()));
        FUZZ_CHECK(choices.feeding_selected < static_cast<int>(choices.feeding.size()));
        if (add)
            for (const std::string &c : choices.controlled) {
                CModifiedVarPair pair{c, std::string()};
                FUZZ_CHECK(!config.GetModifiedVarBuddy(pair) || pair.second.empty());
            }
        const srvcfg_alias_choices_t aliases =
            SrvCfgAliasChoices(site, name, add ? QString() : QStringLiteral("A"));
        FUZZ_CHECK(aliases.selected < static_cast<int>(aliases.items.size()));
        FUZZ_CHECK(name.empty() || aliases.selected >= 0);
    }
    for (const std::string &alias : fuzz_vars_values(config, "var", "alias")) {
        QString trimmed;
        if (SrvCfgCheckAlias(QString::fromUtf8(alias.c_str()), &trimmed) == kAliasOk)
            for (const char c : std::string(":;/\\`'\"|"))
                FUZZ_CHECK(!trimmed.contains(QLatin1Char(c)));
    }
    SrvCfgSetVarsLink({});
    return 0;
}
