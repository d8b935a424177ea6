/*
 * Fills tables of callbacks through which the configuration windows reach a site, then hands each
 * table over. The callbacks capture nothing: a site comes in as an argument and the application is
 * looked up when needed, so the tables can outlive the call that builds them. Both variable
 * readers go through one walk that locks the site's table, and they copy what they need before it
 * is unlocked. The sheet table is handled differently: the current one is fetched, two entries are
 * replaced and it is set again.
 */
#include "shell/server_config_link.h"

#include <QSettings>

#include <string>
#include <utility>
#include <vector>

#include "client/site_tables.h"
#include "controls/client_settings.h"
#include "controls/settings_file.h"
#include "db/vqxdb.h"
#include "device/device_factory.h"
#include "client/site_tables.h"
#include "device/device_generic.h"
#include "shell/app.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_logdata.h"
#include "site/var_link.h"
#include "srvcfg/advanced_sheet.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/config_vars.h"
#include "srvcfg/site_sheet.h"

namespace {

// Pairs each alarm parameter's number with its name, in the device's order. A device that is not
// found and one whose GetAlarmParamList answers false both give an empty list, so the caller
// cannot tell the two apart.
std::vector<std::pair<int, std::string>> shell_device_inputs(CSite *site, int device_id)
{
    std::vector<std::pair<int, std::string>> inputs;
    CDeviceGeneric *device = FindDevice(*site, device_id, false);
    std::vector<device_alarm_param_t> params;
    if (device != nullptr && device->GetAlarmParamList(&params))
        for (const device_alarm_param_t &p : params)
            inputs.emplace_back(p.param, p.name);
    return inputs;
}

// Walks the site's variables table in table order under its lock, handing each entry and its
// display name to each; false when the site has no table or it cannot be locked.
template <typename Each>
bool shell_walk_site_variables(vqxc_vars_t *vars, Each each)
{
    // A null table is turned away before the lock is tried, and a failed lock returns here too, so
    // the unlock below runs only for a lock that was taken.
    if (vars == nullptr || !LockSiteVariables(vars))
        return false;
    vqxc_vars_iter_t it;
    // v points into the locked table, so each must copy whatever it keeps. A table without entries
    // still gives true, with no call of each.
    for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it)) {
        std::string display;
        GetVarRecordDisplayName(v, display, false);
        each(*v, std::move(display));
    }
    UnlockSiteVariables(vars);
    return true;
}

// The site's variables table as the variable pages read it, copied under its lock.
bool shell_site_variables(CSite *site, std::vector<srvcfg_site_var_t> *out)
{
    // A site that is not connected is passed on as a null table: the result is false and *out
    // stays as it was. Otherwise the entries are appended, without clearing *out first.
    return shell_walk_site_variables(site->IsConnected() ? site->GetVariables() : nullptr,
                                     [out](const vqxc::var_entry &v, std::string display) {
                                         srvcfg_site_var_t copy;
                                         copy.name = v.name;
                                         copy.display = std::move(display);
                                         copy.kind = v.kind();
                                         copy.writable = v.flag;
                                         out->push_back(std::move(copy));
                                     });
}

// The site's variables table with each variable's information string, read under its lock.
bool shell_site_variable_infos(CSite *site, std::vector<srvcfg_variable_t> *out)
{
    // Unlike shell_site_variables, this does not ask IsConnected(); whatever table GetVariables()
    // gives is walked.
    return shell_walk_site_variables(site->GetVariables(), [out](const vqxc::var_entry &v, std::string display) {
        srvcfg_variable_t entry;
        entry.name = v.name;
        entry.display = std::move(display);
        entry.info = v.info;
        out->push_back(std::move(entry));
    });
}

// The variables whose measurement tables the site's local cache catalogue holds: the names
// after "<site>/" of its data tables, in the catalogue's order.
std::vector<std::string> shell_cached_variables(CSite *site)
{
    // The slash belongs to the prefix, so that one site's name does not match the start of a
    // longer one. For a site "Hall" the prefix is "Hall/": the table "Hall/t1" gives "t1", and a
    // table named just "Hall/" is dropped because no name would be left.
    const std::string prefix = site->GetName().toStdString() + "/";
    std::vector<std::string> names;
    for (std::string &table : site->LogData().GetTableNames(VQXDB_TYPE_DATA, prefix))
        if (table.size() > prefix.size())
            names.push_back(table.substr(prefix.size()));
    return names;
}

} // namespace

void ShellSetServerConfigWindows()
{
    srvcfg_site_link_t link;
    link.connected = [](CSite *site) { return site->IsConnected(); };
    link.path = [](CSite *site) { return site->path(); };
    link.address_text = [](CSite *site) { return site->GetOwnAddressText(); };
    // rfind from position 0 can match only at the start: "proxy:x" gives 0 and so true, "x proxy:"
    // gives npos and so false.
    link.via_proxy = [](CSite *site) { return site->path().rfind("proxy:", 0) == 0; };
    link.request_exclusive = [](CSite *site, QWidget *parent) {
        return site->Config().RequestExclusiveAccess(parent);
    };
    link.write_config = [](CSite *site, const cfg_node_t *config, QWidget *parent) {
        return site->Config().WriteServerConfig(config, true, false, parent);
    };
    link.device_inputs = shell_device_inputs;
    link.variables = shell_site_variable_infos;
    // Asks for the alias unconditionally, where vars.display_name below leaves that choice to its
    // caller.
    link.var_display_name = [](CSite *site, const char *name) {
        std::string shown;
        GetVarDisplayName(site, name, shown, true, false);
        return shown;
    };
    // GetOdbcSources reports success as 0, which the link turns into true.
    link.odbc_sources = [](CSite *site, std::vector<std::pair<std::string, std::string>> *out) {
        return site->Config().GetOdbcSources(*out) == 0;
    };
    link.test_odbc = [](CSite *site, const char *const settings[6]) { return site->Config().TestOdbc(settings); };
    link.cached_variables = shell_cached_variables;
    // The settings file is opened anew on each call, so a changed entry is seen without
    // registering again. Before the application object exists the answer is an empty string.
    link.odbc_admin_program = [] {
        CApp *app = GetApp();
        if (app == nullptr)
            return QString();
        const QSettings settings(app->SettingsFilePath(), QSettings::IniFormat);
        return settings_file_text(settings, client_ini::kOdbcAdminProgram);
    };
    SrvCfgSetSiteLink(std::move(link));
    // What the variable pages of the advanced sheet read of the site.
    srvcfg_vars_link_t vars;
    vars.variables = shell_site_variables;
    vars.site_name = [](CSite *site) { return site->GetName().toStdString(); };
    vars.history_tables = [](CSite *site, const std::string &prefix) {
        return site->LogData().GetTableNames(VQXDB_TYPE_DATA, prefix);
    };
    vars.display_name = [](CSite *site, const std::string &name, bool use_alias) {
        std::string out;
        GetVarDisplayName(site, name.c_str(), out, use_alias, false);
        return out;
    };
    vars.resolve_alias = [](const std::string &name) { return ResolveVariableAlias(name); };
    SrvCfgSetVarsLink(std::move(vars));
    // The basic sheet, beside the sheets other folders give.
    site_config_sheets_t sheets = SiteConfigSheets();
    // The sheet table passes the site by reference while the sheet functions take a pointer, hence
    // the adapter. The sheet works on the configuration copy it is given, and its result goes back
    // unchanged.
    sheets.basic = [](QWidget *parent, CSite &site, cfg_node_t *copy, int mode) {
        return SrvCfgRunBasicSheet(parent, &site, copy, mode);
    };
    sheets.advanced = [](QWidget *parent, CSite &site, cfg_node_t *copy, int mode) {
        return SrvCfgRunAdvancedSheet(parent, &site, copy, mode);
    };
    // Setting the whole table replaces the earlier one, which is why it started from
    // SiteConfigSheets(): a fresh table would lose the sheets registered by others.
    SiteSetConfigSheets(std::move(sheets));
}
