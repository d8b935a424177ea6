/*
 * Turns variable names and records into the texts a user sees, and keeps a link bound to one
 * variable while its site disconnects and returns. The server's aliases in the site's variables
 * table come first, then the built-in alias map; that map and the display-name cache are shared by
 * all callers and have no lock of their own. A CVarLink starts with SetName, after which its value
 * readers go through ResolveVariable and that through ResolveSite, so the link finds its record
 * again by itself. Records belong to the table, so a record pointer is good only while the table
 * stays locked.
 */
#include "site/var_link.h"

#include <cstring>
#include <unordered_map>

#include "client/site_tables.h"
#include "controls/error_box.h"
#include "controls/format.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"

namespace {

// The code of the error box for a variables table that cannot be locked.
constexpr uint32_t kVarLockError = 0x20000000;

// Null stands for the application's list, see VarNamesSiteList. The pointer is borrowed, so a list
// set here has to be replaced or reset to null before it is destroyed.
CSiteList *g_name_sites = nullptr;

// Well-known variable names and the string of their display text, in table order.
struct var_alias_row {
    unsigned id;
    const char *key;
};

const var_alias_row kAliasRows[] = {
    {vqxw::IDS_VAR_ALIAS_2450, "user_event"},
    {vqxw::IDS_VAR_ALIAS_2466, "db_event"},
    {vqxw::IDS_VAR_ALIAS_2693, "site_event"},
    {vqxw::IDS_VAR_ALIAS_191, "Wysłane e-maile"},
    {vqxw::IDS_VAR_ALIAS_4949, "Wyslane SMS"},
    {vqxw::IDS_VAR_ALIAS_4950, "Odebrane SMS"},
    {vqxw::IDS_VAR_ALIAS_130, "Dostęp lokalny"},
    {vqxw::IDS_VAR_ALIAS_192, "Zdalny dostęp"},
    {vqxw::IDS_VAR_ALIAS_4946, "Dostęp WWW"},
    {vqxw::IDS_VAR_ALIAS_131, "Alarm globalny"},
    {vqxw::IDS_VAR_ALIAS_135, "Progi dla zmiennych"},
    {vqxw::IDS_VAR_ALIAS_136, "Zdarzenia w urzadzeniu"},
    {vqxw::IDS_VAR_ALIAS_137, "Alarm zapisu do bazy danych"},
    {vqxw::IDS_VAR_ALIAS_551, "calibration"},
    {vqxw::IDS_VAR_ALIAS_4767, "Testy wyjsc alarmowych"},
    {vqxw::IDS_VAR_ALIAS_3755, "komentarz"},
    {vqxw::IDS_VAR_ALIAS_4550, "phase"},
    {vqxw::IDS_VAR_ALIAS_4930, "phase running time"},
    {vqxw::IDS_VAR_ALIAS_4931, "cycle running time"},
    {vqxw::IDS_VAR_ALIAS_4551, "out:humidifier"},
    {vqxw::IDS_VAR_ALIAS_4552, "out:drier"},
    {vqxw::IDS_VAR_ALIAS_4553, "out:heater"},
    {vqxw::IDS_VAR_ALIAS_4554, "out:cooler"},
    {vqxw::IDS_VAR_ALIAS_4555, "out:steam"},
    {vqxw::IDS_VAR_ALIAS_4556, "out:air flow"},
    {vqxw::IDS_VAR_ALIAS_4557, "out:air inlet"},
    {vqxw::IDS_VAR_ALIAS_4867, "out:recirc air inlet"},
    {vqxw::IDS_VAR_ALIAS_4558, "out:aux heat exch"},
    {vqxw::IDS_VAR_ALIAS_4559, "out:preheater"},
    {vqxw::IDS_VAR_ALIAS_4560, "out:exhaust vent."},
    {vqxw::IDS_VAR_ALIAS_4561, "out:floor hum."},
    {vqxw::IDS_VAR_ALIAS_4745, "out:steam hum."},
    {vqxw::IDS_VAR_ALIAS_4563, "room RH"},
    {vqxw::IDS_VAR_ALIAS_4564, "room RH set point"},
    {vqxw::IDS_VAR_ALIAS_4565, "room AH"},
    {vqxw::IDS_VAR_ALIAS_4566, "room AH set point"},
    {vqxw::IDS_VAR_ALIAS_4567, "water deficit"},
    {vqxw::IDS_VAR_ALIAS_4541, "water deficit set point"},
    {vqxw::IDS_VAR_ALIAS_4542, "evaporation"},
    {vqxw::IDS_VAR_ALIAS_4543, "evaporation set point"},
    {vqxw::IDS_VAR_ALIAS_4544, "inlet RH"},
    {vqxw::IDS_VAR_ALIAS_4545, "inlet RH set point"},
    {vqxw::IDS_VAR_ALIAS_4546, "room temp"},
    {vqxw::IDS_VAR_ALIAS_4547, "room temp set point"},
    {vqxw::IDS_VAR_ALIAS_4548, "inlet temp"},
    {vqxw::IDS_VAR_ALIAS_4549, "compost temp"},
    {vqxw::IDS_VAR_ALIAS_4533, "compost temp set point"},
    {vqxw::IDS_VAR_ALIAS_4534, "inlet temp set point"},
    {vqxw::IDS_VAR_ALIAS_4535, "heater temp"},
    {vqxw::IDS_VAR_ALIAS_4536, "cooler temp"},
    {vqxw::IDS_VAR_ALIAS_4537, "preheater temp"},
    {vqxw::IDS_VAR_ALIAS_4538, "precooler temp"},
    {vqxw::IDS_VAR_ALIAS_4539, "aux heat exch temp"},
    {vqxw::IDS_VAR_ALIAS_4540, "anemometer temp"},
    {vqxw::IDS_VAR_ALIAS_4525, "aux temp"},
    {vqxw::IDS_VAR_ALIAS_4526, "CO2"},
    {vqxw::IDS_VAR_ALIAS_4527, "CO2 set point"},
    {vqxw::IDS_VAR_ALIAS_4528, "O2"},
    {vqxw::IDS_VAR_ALIAS_4529, "O2 set point"},
    {vqxw::IDS_VAR_ALIAS_4530, "overpressure"},
    {vqxw::IDS_VAR_ALIAS_5270, "overpressure set point"},
    {vqxw::IDS_VAR_ALIAS_4531, "air speed"},
    {vqxw::IDS_VAR_ALIAS_4568, "RH PSYCH1"},
    {vqxw::IDS_VAR_ALIAS_4569, "RH PSYCH2"},
    {vqxw::IDS_VAR_ALIAS_4570, "RH PSYCH3"},
    {vqxw::IDS_VAR_ALIAS_4571, "RH PSYCH4"},
    {vqxw::IDS_VAR_ALIAS_4572, "air speed 1"},
    {vqxw::IDS_VAR_ALIAS_4573, "air speed 2"},
    {vqxw::IDS_VAR_ALIAS_4574, "air speed 3"},
    {vqxw::IDS_VAR_ALIAS_4575, "air speed 4"},
    {vqxw::IDS_VAR_ALIAS_5245, "PSYCH#1 dry"},
    {vqxw::IDS_VAR_ALIAS_5246, "PSYCH#2 dry"},
    {vqxw::IDS_VAR_ALIAS_5247, "PSYCH#3 dry"},
    {vqxw::IDS_VAR_ALIAS_5248, "PSYCH#4 dry"},
    {vqxw::IDS_VAR_ALIAS_5249, "PSYCH#1 wet"},
    {vqxw::IDS_VAR_ALIAS_5250, "PSYCH#2 wet"},
    {vqxw::IDS_VAR_ALIAS_5251, "PSYCH#3 wet"},
    {vqxw::IDS_VAR_ALIAS_5252, "PSYCH#4 wet"},
    {vqxw::IDS_VAR_ALIAS_5253, "T PSYCH#1 dry"},
    {vqxw::IDS_VAR_ALIAS_5254, "T PSYCH#2 dry"},
    {vqxw::IDS_VAR_ALIAS_5257, "T PSYCH#3 dry"},
    {vqxw::IDS_VAR_ALIAS_5258, "T PSYCH#4 dry"},
    {vqxw::IDS_VAR_ALIAS_5259, "T PSYCH#1 wet"},
    {vqxw::IDS_VAR_ALIAS_5260, "T PSYCH#2 wet"},
    {vqxw::IDS_VAR_ALIAS_5261, "T PSYCH#3 wet"},
    {vqxw::IDS_VAR_ALIAS_5262, "T PSYCH#4 wet"},
    {vqxw::IDS_VAR_ALIAS_4739, "compost temp COMP#1"},
    {vqxw::IDS_VAR_ALIAS_4740, "compost temp COMP#2"},
    {vqxw::IDS_VAR_ALIAS_4741, "compost temp COMP#3"},
    {vqxw::IDS_VAR_ALIAS_4742, "compost temp COMP#4"},
    {vqxw::IDS_VAR_ALIAS_4743, "compost temp COMP#5"},
    {vqxw::IDS_VAR_ALIAS_4744, "compost temp COMP#6"},
    {vqxw::IDS_VAR_ALIAS_4580, "ANEM#1 temp"},
    {vqxw::IDS_VAR_ALIAS_4581, "ANEM#2 temp"},
    {vqxw::IDS_VAR_ALIAS_4582, "ANEM#3 temp"},
    {vqxw::IDS_VAR_ALIAS_4583, "ANEM#4 temp"},
};

// The alias map (key or resolved name -> text) and the display-name cache (full name -> text
// with alias, without site). Both live for the whole run and only grow.
std::unordered_map<std::string, std::string> &alias_map() {
    // The texts are loaded at the first call, not at program start, so the string table has to be
    // ready by then. They are not loaded again: ResolveVariableAlias adds entries and removes
    // none, so the map is never empty after that.
    static std::unordered_map<std::string, std::string> map;
    if (map.empty())
        for (const auto &row : kAliasRows) map[row.key] = vqxw::load_string(row.id).toStdString();
    return map;
}

std::unordered_map<std::string, std::string> &display_cache() {
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}

// Counts the sites in the list whether they are connected or not, so a lost connection does not
// make the site prefix come and go. No list counts as 0.
size_t site_count() {
    CSiteList *list = VarNamesSiteList();
    return list != nullptr ? list->Sites().size() : 0;
}

bool many_sites() { return site_count() > 1; }

// The alias entry of the site's list for name: by its name, else by its alias.
const vqxc::var_alias *find_alias(const vqxc_vars_t *vars, const std::string &name) {
    // Two passes, so that a real name wins over an alias wherever the entries stand. With a first
    // entry aliased "T1" and a second one named "T1", looking up "T1" gives the second.
    for (const auto &a : vars->aliases)
        if (a->name == name) return a.get();
    for (const auto &a : vars->aliases)
        if (a->alias == name) return a.get();
    return nullptr;
}

// True when prefix is a whole leading part of text: "Kociol/Temp1" starts with "Kociol",
// "Kociol2/T" does not. An empty prefix never matches, and the size check comes first so that the
// character after the prefix exists when it is read.
bool starts_with_dir(const std::string &text, const std::string &prefix) {
    return !prefix.empty() && text.size() > prefix.size() &&
           text.compare(0, prefix.size(), prefix) == 0 && text[prefix.size()] == '/';
}

// The prefix a record's display name starts with, by its kind ("" for none).
std::string origin_prefix(const vqxc::var_entry *var, CSite *site) {
    switch (var->status) {
    case VAR_KIND_DEVICE: {
        if (site == nullptr) return std::string();
        const auto &devices = site->devices();
        // The device map has 16-bit keys, so the cast can wrap: def32 65541 would find device 5.
        // The range test below rejects such a record before the found device is used.
        auto it = devices.find(static_cast<uint16_t>(var->def32));
        if (var->def32 > UINT16_MAX || it == devices.end()) return std::string();
        return it->second.name;
    }
    case VAR_KIND_USER:
        return "user";
    case VAR_KIND_ALARM:
        return "alarm";
    case VAR_KIND_SERVER:
        return "server";
    // Other kinds, such as 2, have no prefix, and strip_origin then leaves their text whole.
    default:
        return std::string();
    }
}

// Removes the origin prefix; true when it was there.
bool strip_origin(const vqxc::var_entry *var, CSite *site, std::string &out) {
    // Works on the display text, not on the record's name, so an alias without the prefix is left
    // alone and gives false. For "Kociol/Temp1" with device "Kociol", 6 + 1 characters go and
    // "Temp1" remains.
    std::string prefix = origin_prefix(var, site);
    if (!starts_with_dir(out, prefix)) return false;
    out.erase(0, prefix.size() + 1);
    return true;
}

} // namespace

// Null brings back the application's list.
void VarNamesSetSiteList(CSiteList *list) { g_name_sites = list; }

CSiteList *VarNamesSiteList() { return g_name_sites != nullptr ? g_name_sites : SiteListApp(); }

bool LockSiteVariables(vqxc_vars_t *vars) {
    // A null table counts as a failure too and shows the same error box. Callers for whom a
    // missing table is normal test for it first, as GetVarDisplayName does.
    if (vars != nullptr && vqxc_vars_lock(vars) == 0) return true;
    ShowErrorMessage(kVarLockError, 0);
    return false;
}

bool UnlockSiteVariables(vqxc_vars_t *vars) {
    if (vars != nullptr && vqxc_vars_unlock(vars) == 0) return true;
    ShowErrorMessage(kVarLockError, 0);
    return false;
}

// Counts the table's rows, not the entries of the alias map, which grows with each new name
// resolved.
size_t VarAliasTableSize() { return sizeof kAliasRows / sizeof kAliasRows[0]; }

std::string ResolveVariableAlias(const std::string &name) {
    auto &map = alias_map();
    auto it = map.find(name);
    if (it != map.end()) return it->second;
    // Only the part after the last '/' is tried as a key: "Hala/Piec/CO2" keeps "Hala/Piec/" and
    // gets the text of "CO2" behind it. The result is stored under the whole name, so the next
    // call ends at the first look-up.
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        auto key = map.find(name.substr(slash + 1));
        if (key != map.end()) {
            std::string text = name.substr(0, slash + 1) + key->second;
            map[name] = text;
            return text;
        }
    }
    // Names without an alias are stored as their own text, which spares the search for the slash
    // next time.
    map[name] = name;
    return name;
}

void GetVarDisplayName(CSite *site, const char *name, std::string &out, bool use_alias,
                       bool with_site) {
    if (site == nullptr || name == nullptr) {
        out.clear();
        return;
    }
    const bool prefixed = with_site && many_sites();
    // This text is set before the table is touched, so it is what the caller gets when the site
    // has no table or the lock fails.
    out = prefixed ? site->GetDisplayName().toStdString() + "/" + ResolveVariableAlias(name)
                   : ResolveVariableAlias(name);
    vqxc_vars_t *vars = site->GetVariables();
    if (vars == nullptr) return;
    if (!LockSiteVariables(vars)) return;
    bool done = false;
    const vqxc::var_entry *var = vqxc_vars_find(vars, name);
    // A record with an empty name counts as not found, and the alias list is tried instead.
    if (var != nullptr && !var->name.empty()) {
        done = true;
        if (use_alias && with_site && !var->full_alias.empty() && !var->alias.empty())
            out = var->full_alias;
        else if (use_alias && !var->alias.empty())
            out = var->alias;
        else if (prefixed && !var->full_name.empty())
            out = ResolveVariableAlias(var->full_name);
        else
            out = ResolveVariableAlias(var->name);
    } else if (const vqxc::var_alias *a = find_alias(vars, name)) {
        // An alias entry may lack the text asked for. Then done stays false and out keeps the text
        // made before the lock, which the last step below may still shorten.
        if (use_alias && !a->alias.empty()) {
            out = a->alias;
            done = true;
        } else if (prefixed) {
            if (!a->full_alias.empty()) {
                out = a->full_alias;
                done = true;
            }
        } else if (!a->name.empty()) {
            out = ResolveVariableAlias(a->name);
            done = true;
        }
    }
    UnlockSiteVariables(vars);
    if (done) return;
    // A text that still begins with the site's own name: its display name, or nothing.
    std::string site_name = site->GetName().toStdString();
    // Example for site "Hala" without a prefix: "Hala/T1" loses 4 + 1 characters and becomes "T1".
    // With a prefix, the site's name is exchanged for its display name and the slash stays.
    if (starts_with_dir(out, site_name)) {
        if (prefixed)
            out = site->GetDisplayName().toStdString() + out.substr(site_name.size());
        else
            out.erase(0, site_name.size() + 1);
    }
}

void GetFullVarDisplayName(const char *full_name, std::string &out, bool use_alias,
                           bool with_site) {
    if (full_name == nullptr) {
        out.clear();
        return;
    }
    // Just this combination is cached. Texts asked for with the site depend on how many sites
    // there are, so they are worked out at each call.
    const bool cached = use_alias && !with_site;
    if (cached) {
        auto it = display_cache().find(full_name);
        if (it != display_cache().end()) {
            out = it->second;
            return;
        }
    }
    CSiteList *list = VarNamesSiteList();
    std::string full = full_name;
    if (list != nullptr) {
        for (CSite *site : list->Sites()) {
            std::string name = site->GetName().toStdString();
            if (!starts_with_dir(full, name)) continue;
            out = full;
            // The name is passed as a pointer into full, a copy of its own, so writing to out
            // cannot disturb it. For "Hala/T1" the offset is 4 + 1, which leaves "T1".
            GetVarDisplayName(site, full.c_str() + name.size() + 1, out, use_alias, with_site);
            if (cached) display_cache()[full] = out;
            return;
        }
    }
    // No site matched. This text is not cached, so that a site added to the list later can still
    // supply its alias.
    out = ResolveVariableAlias(full);
}

// Takes no lock, unlike the functions that start from a name: the caller holds the table's lock
// for as long as it uses var. The same goes for the short and local names below, which build on
// this one.
void GetVarRecordDisplayName(const vqxc::var_entry *var, std::string &out, bool with_site) {
    if (var == nullptr) {
        out.clear();
        return;
    }
    if (with_site && many_sites()) {
        if (!var->full_alias.empty() && !var->alias.empty()) {
            out = var->full_alias;
            return;
        }
        if (!var->full_name.empty()) {
            out = ResolveVariableAlias(var->full_name);
            return;
        }
    }
    out = !var->alias.empty() ? var->alias : ResolveVariableAlias(var->name);
}

void GetVarRecordShortName(const vqxc::var_entry *var, std::string &out, CSite *site) {
    GetVarRecordDisplayName(var, out, false);
    if (var == nullptr) return;
    // The group is looked for only after the device prefix was removed, since it comes second:
    // "Kociol/Obieg/Temp1" becomes "Obieg/Temp1", then "Temp1". A text that did not start with the
    // device keeps its group.
    if (strip_origin(var, site, out) && var->status == VAR_KIND_DEVICE) {
        const char *group = GetVarGroupName(var);
        if (group != nullptr && starts_with_dir(out, group)) out.erase(0, strlen(group) + 1);
    }
}

void GetVarRecordLocalName(const vqxc::var_entry *var, std::string &out, CSite *site) {
    GetVarRecordDisplayName(var, out, false);
    if (var != nullptr) strip_origin(var, site, out);
}

const char *GetVarGroupName(const vqxc::var_entry *var) {
    if (var == nullptr || var->group == nullptr || var->group->name.empty()) return nullptr;
    // Points into the group's own string, not to a copy, so use it or copy it before the table is
    // unlocked.
    return var->group->name.c_str();
}

bool IsVarKind1Or2(const vqxc::var_entry *var) {
    return var != nullptr && (var->status == 1 || var->status == 2);
}

bool IsVarKind1OrFlagged(const vqxc::var_entry *var) {
    return var != nullptr && (var->status == 1 || var->flag);
}

// ---- CVarLink ------------------------------------------------------------------------------

void CVarLink::SetName(CSiteList *sites, const char *full_name) {
    sites_ = sites;
    std::string full = full_name != nullptr ? full_name : "";
    // Splitting at the first slash leaves later ones in the variable's name: "Hala/Piec/T1" gives
    // site "Hala" and variable "Piec/T1". Without a slash the site name is empty and the link
    // stays unbound.
    size_t slash = full.find('/');
    site_name_ = slash == std::string::npos ? std::string() : full.substr(0, slash);
    var_name_ = slash == std::string::npos ? full : full.substr(slash + 1);
    // Both texts are fixed here and not renewed by later look-ups; a changed alias shows after the
    // next SetName. They are built from VarNamesSiteList, while the link itself resolves through
    // sites.
    GetFullVarDisplayName(full.c_str(), display_, false, true);
    GetFullVarDisplayName(full.c_str(), display_alias_, true, true);
    site_ = nullptr;
    var_ = nullptr;
    revision_ = -1;
    ResolveSite();
    ResolveVariable();
}

bool CVarLink::SiteConnected() const { return site_ != nullptr && site_->IsConnected(); }

void CVarLink::ResolveSite() {
    // The old site is compared by address alone and not dereferenced, since it may have been
    // deleted after leaving the list. A site still listed is kept even when disconnected;
    // SiteConnected covers that case.
    if (site_ != nullptr && sites_ != nullptr) {
        for (CSite *s : sites_->Sites())
            if (s == site_) return;
    }
    site_ = nullptr;
    var_ = nullptr;
    if (sites_ == nullptr || site_name_.empty()) return;
    for (CSite *s : sites_->Sites()) {
        // A new binding needs a connected site, so until then each call searches again.
        if (s->IsConnected() && s->GetName().toStdString() == site_name_) {
            site_ = s;
            return;
        }
    }
}

void CVarLink::ResolveVariable() {
    ResolveSite();
    vqxc_vars_t *vars = SiteConnected() ? site_->GetVariables() : nullptr;
    if (vars == nullptr) {
        // Clearing var_ also forces a fresh parse after a reconnect, because the record found then
        // differs from null even at an unchanged revision.
        var_ = nullptr;
        return;
    }
    // The record is looked up by name every time: a table emptied by a disconnect and filled
    // again after a reconnect may come back at the same revision, and a pointer kept across
    // that would point at a freed record. The info is parsed again only when the record or
    // the table's revision changed.
    const vqxc::var_entry *found = vqxc_vars_find(vars, var_name_.c_str());
    bool same = found != nullptr && found == var_ && revision_ == static_cast<int64_t>(vars->revision);
    revision_ = vars->revision;
    var_ = found;
    if (var_ != nullptr && !same) vqxdb_info_parse(&info_, var_->info.c_str());
}

std::string CVarLink::GetDisplayName(bool with_site) {
    ResolveVariable();
    return with_site ? display_ : var_name_;
}

bool CVarLink::IsAvailable() const { return var_ != nullptr && SiteConnected(); }

bool CVarLink::IsUpToDate() {
    ResolveVariable();
    // Before the first write expected_count_ is 0, so any bound variable of a connected site
    // passes. After a write at counter 41 it is 42, and the link is behind until the record shows
    // 42 or more.
    return var_ != nullptr && SiteConnected() && var_->time >= expected_count_;
}

uint32_t CVarLink::GetChangeCount() {
    ResolveVariable();
    // 0 also stands for an unbound link, so it does not tell that apart from a counter of 0.
    return var_ != nullptr ? var_->time : 0;
}

const char *CVarLink::GetUnit() {
    ResolveVariable();
    if (var_ == nullptr) return nullptr;
    // Kept in a member so that the returned pointer outlives this call; the next GetUnit replaces
    // the text.
    unit_ = GetDisplayUnitName(&info_);
    return unit_.c_str();
}

const char *CVarLink::GetRawUnit() {
    ResolveVariable();
    return var_ != nullptr ? info_.unit : nullptr;
}

bool CVarLink::GetValue(double *value, int *decimals) {
    ResolveVariable();
    return var_ != nullptr && GetVarValueConverted(var_, &info_, value, decimals) != 0;
}

bool CVarLink::GetFormatCode(char *type, int *decimals) {
    if (type == nullptr || decimals == nullptr) return false;
    ResolveVariable();
    return var_ != nullptr && ParseFormatCode(&info_, type, decimals) != 0;
}

bool CVarLink::FormatValue(bool converted, bool with_unit, char *buffer) {
    ResolveVariable();
    if (var_ == nullptr || !var_->valid || !vqxdb_value_is_valid(var_->value, &info_))
        return false;
    char value[FORMAT_BUFFER_SIZE];
    std::string unit;
    // When conversion is asked for but the info needs none, the other branch runs, and the number
    // and the unit both stay the info's own.
    if (converted && NeedsUnitConversion(&info_) != 0) {
        vqxdb_value_format(var_->value, &info_, value, sizeof value, FormatDecimalSeparator(),
                           GetUnitCodeForFormat(&info_), GetPreferredUnitForQuantity(&info_));
        if (with_unit) unit = GetDisplayUnitName(&info_);
    } else {
        vqxdb_value_format(var_->value, &info_, value, sizeof value, FormatDecimalSeparator(), 0,
                           0);
        if (with_unit) unit = info_.unit;
    }
    FormatValueWithUnit(buffer, value, unit.c_str());
    return true;
}

bool CVarLink::GetValueText(bool converted, bool with_unit, std::string &out) {
    char buffer[FORMAT_BUFFER_SIZE];
    // On failure out keeps its old text.
    if (!FormatValue(converted, with_unit, buffer)) return false;
    out = buffer;
    return true;
}

bool CVarLink::SetValue(const uint8_t *value, bool flag) {
    if (value == nullptr) return false;
    if (!LockVariables()) return false;
    ResolveVariable();
    if (var_ == nullptr) {
        UnlockVariables();
        return false;
    }
    uint8_t cell[VQXDB_VALUE_SIZE];
    memcpy(cell, value, sizeof cell);
    // Works on a copy, as the caller's bytes are const. With limits 10 and 50, 5 becomes 10 and 60
    // becomes 50. The maximum is tested last, on the already raised value.
    if (vqxdb_value_below_min(cell, &info_)) memcpy(cell, info_.min, sizeof cell);
    if (vqxdb_value_above_max(cell, &info_)) memcpy(cell, info_.max, sizeof cell);
    // Copied while the lock is held, because var_ must not be read once the table is unlocked.
    std::string name = var_->name;
    uint32_t count = var_->time;
    // The write goes out with the table unlocked: the poll thread decodes the variables
    // answer under this lock while it may hold the channel the write needs.
    UnlockVariables();
    int rc = site_->Screens().SetVariable(name.c_str(), cell, flag);
    // Set only after a successful write, so a failed one leaves IsUpToDate as it was. The count
    // was read before the write, so an answer polled in between already counts.
    if (rc == 0) expected_count_ = count + 1;
    return rc == 0;
}

bool CVarLink::LockVariables() {
    // A missing or disconnected site gives false without an error box; the box is for a lock that
    // fails. Call UnlockVariables only after this returned true.
    ResolveSite();
    if (!SiteConnected()) return false;
    return LockSiteVariables(site_->GetVariables());
}

void CVarLink::UnlockVariables() {
    ResolveSite();
    if (SiteConnected()) UnlockSiteVariables(site_->GetVariables());
}
