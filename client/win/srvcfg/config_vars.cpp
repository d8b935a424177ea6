#include "srvcfg/config_vars.h"

#include <algorithm>
#include <utility>

#include "srvcfg/server_config_keys.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"

vqxw::slot<bool(QWidget *, CSite *, CSiteConfig *, const std::string &, CUserVarDef *)>
    srvcfg_user_var_wizard{"srvcfg_user_var_wizard"};

namespace {

srvcfg_vars_link_t &vars_link()
{
    static srvcfg_vars_link_t link;
    return link;
}

void sort_rows(std::vector<srvcfg_var_row_t> &rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const srvcfg_var_row_t &a, const srvcfg_var_row_t &b) {
                         return SrvCfgTextLess(a.text, b.text);
                     });
}

// The list sorted, and the index of the entry equal to wanted (-1 when none).
int sort_and_find(std::vector<std::string> &list, const std::string &wanted)
{
    std::stable_sort(list.begin(), list.end(), SrvCfgTextLess);
    const auto it = std::find(list.begin(), list.end(), wanted);
    return it != list.end() ? static_cast<int>(it - list.begin()) : -1;
}

bool contains_upper(const std::string &text, const QString &filter)
{
    return QString::fromStdString(text).toUpper().contains(filter);
}

} // namespace

void SrvCfgSetVarsLink(srvcfg_vars_link_t link) { vars_link() = std::move(link); }

bool SrvCfgSiteVariables(CSite *site, std::vector<srvcfg_site_var_t> *out)
{
    out->clear();
    return site != nullptr && vars_link().variables && vars_link().variables(site, out);
}

std::string SrvCfgSiteName(CSite *site)
{
    return site != nullptr && vars_link().site_name ? vars_link().site_name(site) : std::string();
}

std::vector<std::string> SrvCfgHistoryTables(CSite *site, const std::string &prefix)
{
    if (site == nullptr || !vars_link().history_tables)
        return {};
    return vars_link().history_tables(site, prefix);
}

std::string SrvCfgVarDisplayName(CSite *site, const std::string &name, bool use_alias)
{
    // Without a site there are no display names to look up: the name as it is.
    return site != nullptr && vars_link().display_name ? vars_link().display_name(site, name, use_alias) : name;
}

std::string SrvCfgResolveAlias(const std::string &name)
{
    return vars_link().resolve_alias ? vars_link().resolve_alias(name) : name;
}

// ---- Page rows ------------------------------------------------------------------------------

bool SrvCfgTextLess(const std::string &a, const std::string &b)
{
    const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::vector<srvcfg_var_row_t> SrvCfgAliasRows(const CSiteConfig &config)
{
    std::vector<srvcfg_var_row_t> rows;
    cfg_iter_t it;
    if (config.BeginVarAliases(&it)) {
        const char *name = nullptr, *alias = nullptr;
        while (config.NextVarAlias(&it, &name, &alias))
            if (name != nullptr && alias != nullptr)
                rows.push_back({SrvCfgResolveAlias(name), alias, name});
    }
    sort_rows(rows);
    return rows;
}

std::string SrvCfgUserVarTypeText(int type)
{
    switch (type) {
    case 1: return SiteConfigLoadString(vqxw::IDS_SRVCFG_USER_VAR_TYPE_USER);
    case 2: return SiteConfigLoadString(vqxw::IDS_SRVCFG_USER_VAR_TYPE_FUNCTION);
    case 3: return SiteConfigLoadString(vqxw::IDS_SRVCFG_USER_VAR_TYPE_ALARM);
    default: return std::string();
    }
}

std::vector<srvcfg_var_row_t> SrvCfgUserVarRows(const CSiteConfig &config, CSite *site)
{
    std::vector<srvcfg_var_row_t> rows;
    cfg_iter_t it;
    if (config.BeginUserVars(&it))
        while (const char *name = config.NextUserVarName(&it)) {
            CUserVarDef def;
            def.m_name = name;
            config.LoadUserVar(&def);
            rows.push_back({SrvCfgVarDisplayName(site, name, true),
                            SrvCfgUserVarTypeText(def.GetType()), name});
        }
    sort_rows(rows);
    return rows;
}

std::vector<srvcfg_var_row_t> SrvCfgModifiedRows(const CSiteConfig &config,
                                                 const std::vector<srvcfg_site_var_t> &vars)
{
    std::vector<srvcfg_var_row_t> rows;
    for (const srvcfg_site_var_t &var : vars) {
        if (!var.writable)
            continue;
        CModifiedVarPair pair{var.name, std::string()};
        if (config.GetModifiedVarBuddy(pair))
            rows.push_back({var.name, pair.second, var.name});
    }
    return rows;
}

bool SrvCfgUserVarExists(const CSiteConfig &config, const std::string &name)
{
    cfg_iter_t it;
    if (config.BeginUserVars(&it))
        while (const char *n = config.NextUserVarName(&it))
            if (name == n)
                return true;
    return false;
}

bool SrvCfgBindingExists(const CSiteConfig &config, const std::string &name)
{
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, server_cfg::kModifiedVarName.section, &it))
        while (const auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *n = cfg_get_value(tree, node, server_cfg::kModifiedVarName.key);
            if (n != nullptr && name == n)
                return true;
        }
    return false;
}

// ---- The binding dialog's lists -------------------------------------------------------------

srvcfg_binding_choices_t SrvCfgBindingChoices(const CSiteConfig &config,
                                              const std::vector<srvcfg_site_var_t> *vars,
                                              bool add_mode, const std::string &name,
                                              const std::string &buddy)
{
    srvcfg_binding_choices_t choices;
    cfg_iter_t it;
    if (config.BeginUserVars(&it))
        while (const char *n = config.NextUserVarName(&it))
            choices.feeding.emplace_back(n);
    if (vars != nullptr)
        for (const srvcfg_site_var_t &var : *vars) {
            if (var.writable) {
                CModifiedVarPair pair{var.name, std::string()};
                const bool bound = config.GetModifiedVarBuddy(pair) && !pair.second.empty();
                if (!add_mode || !bound)
                    choices.controlled.push_back(var.name);
            }
            if (var.kind != 1 && var.kind != 2)
                choices.feeding.push_back(var.name);
        }
    choices.controlled_selected = sort_and_find(choices.controlled, name);
    choices.feeding_selected = sort_and_find(choices.feeding, buddy);
    return choices;
}

// ---- The alias dialog's list ----------------------------------------------------------------

srvcfg_alias_choices_t SrvCfgAliasChoices(CSite *site, const std::string &chosen,
                                          const QString &filter)
{
    srvcfg_alias_choices_t out;
    auto add = [&](const std::string &name, const std::string &text) {
        if (name == chosen && out.selected < 0)
            out.selected = static_cast<int>(out.items.size());
        out.items.push_back({name, text});
    };
    std::vector<srvcfg_site_var_t> vars;
    if (SrvCfgSiteVariables(site, &vars))
        for (const srvcfg_site_var_t &var : vars) {
            const bool is_chosen = var.name == chosen;
            if (var.display != var.name && !is_chosen)
                continue; // it has an alias already
            if (!is_chosen && !filter.isEmpty() && !contains_upper(var.name, filter))
                continue;
            add(var.name, SrvCfgResolveAlias(var.name));
        }
    const std::string prefix = SrvCfgSiteName(site) + "/";
    for (const std::string &table : SrvCfgHistoryTables(site, prefix)) {
        if (table.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string name = table.substr(prefix.size());
        const bool is_chosen = name == chosen;
        const std::string plain = SrvCfgVarDisplayName(site, name, false);
        if (plain != SrvCfgVarDisplayName(site, name, true) && !is_chosen)
            continue;
        if (!is_chosen && !filter.isEmpty() && !contains_upper(plain, filter))
            continue;
        if (std::any_of(out.items.begin(), out.items.end(),
                        [&](const srvcfg_alias_choice_t &c) { return c.name == name; }))
            continue;
        add(name, plain);
    }
    if (out.selected < 0 && !chosen.empty())
        add(chosen, chosen);
    return out;
}

int SrvCfgCheckAlias(const QString &text, QString *trimmed)
{
    *trimmed = text.trimmed();
    if (trimmed->isEmpty())
        return kAliasEmpty;
    for (const QChar c : *trimmed)
        if (QStringLiteral(":;/\\`'\"|").contains(c))
            return kAliasForbidden;
    return kAliasOk;
}
