// What the variable pages of the advanced sheet and their dialogs work on: the site's variables
// as they read them (through srvcfg_vars_link_t, which the shell sets over the site's variables
// table, its cache catalogue and the display names), and the rows and choices they show, built
// here without widgets from the configuration and that view of the site:
//   - the aliases (var/<n> "name", "alias"), the user variables (user_var/<n>) and the bindings
//     of writable variables (modified_var/<n> "modified_name", "buddy") as page rows;
//   - the two lists of the binding dialog and the name list of the alias dialog;
//   - the alias rule and the checks that keep an edit from dropping an entry whose new name
//     another entry already has.
//
// Threads: the user-interface thread. The link's variables function copies the table under
// the table's lock and releases it before returning, so no lock is held across a box.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ui/slot.h"

class CSite;
class CSiteConfig;
class CUserVarDef;
class QWidget;

// One record of a site's variables table: its plain name ("<device>/<input>", "user/<name>"),
// its display name without the site (the server's alias when it has one), its kind (0 device,
// 1 user, 2 function, 3 alarm, 4 timer, 5 server) and whether the server takes writes of it.
struct srvcfg_site_var_t {
    std::string name;
    std::string display;
    int kind = 0;
    bool writable = false;
};

struct srvcfg_vars_link_t {
    // The site's variables table in table order; false when the site has none (not connected).
    std::function<bool(CSite *site, std::vector<srvcfg_site_var_t> *out)> variables;
    // The site's name.
    std::function<std::string(CSite *site)> site_name;
    // The names of the variables' history tables of the site's local cache database that
    // begin with prefix, in the catalogue's order (whole names, prefix included).
    std::function<std::vector<std::string>(CSite *site, const std::string &prefix)> history_tables;
    // The display name of a variable of the site, without the site's name, with or without its
    // alias.
    std::function<std::string(CSite *site, const std::string &name, bool use_alias)> display_name;
    // A name through the client's map of well-known variable names.
    std::function<std::string(const std::string &name)> resolve_alias;
};

// Registration (start-up, user-interface thread); tests set their own. A missing function
// answers as for a site that is not connected: no table, no name, no tables, names as given;
// so does every function for no site.
void SrvCfgSetVarsLink(srvcfg_vars_link_t link);
bool SrvCfgSiteVariables(CSite *site, std::vector<srvcfg_site_var_t> *out);
std::string SrvCfgSiteName(CSite *site);
std::vector<std::string> SrvCfgHistoryTables(CSite *site, const std::string &prefix);
std::string SrvCfgVarDisplayName(CSite *site, const std::string &name, bool use_alias);
std::string SrvCfgResolveAlias(const std::string &name);

// The user-variable wizard, built with another issue: true when it ended with "Zakończ", *def
// holding the definition. name: the user variable edited (empty for a new one). While the slot
// is empty the user variables page cannot add or edit.
extern vqxw::slot<bool(QWidget *parent, CSite *site, CSiteConfig *config,
                       const std::string &name, CUserVarDef *def)>
    srvcfg_user_var_wizard;

// ---- Page rows ------------------------------------------------------------------------------

// The order of the sorted lists: the texts without regard to letter case, then byte by byte.
bool SrvCfgTextLess(const std::string &a, const std::string &b);

// One row of a variable page: its first and second column and the full variable name behind it.
struct srvcfg_var_row_t {
    std::string text;
    std::string second;
    std::string name;
    bool operator==(const srvcfg_var_row_t &) const = default;
};

// The aliases: every var/<n> with both a name and an alias, the name through the map of
// well-known names; sorted by the first column.
std::vector<srvcfg_var_row_t> SrvCfgAliasRows(const CSiteConfig &config);
// The user variables: the display name (with aliases, without the site) and the type text;
// sorted by the first column.
std::vector<srvcfg_var_row_t> SrvCfgUserVarRows(const CSiteConfig &config, CSite *site);
// The type text of a user variable's type: 1, 2, 3 their texts, any other empty.
std::string SrvCfgUserVarTypeText(int type);
// The bindings: every writable variable of the table, in table order, that the configuration
// binds (with a buddy); first column its name, second the buddy.
std::vector<srvcfg_var_row_t> SrvCfgModifiedRows(const CSiteConfig &config,
                                                 const std::vector<srvcfg_site_var_t> &vars);

// Whether a user variable of that name exists; whether a binding of that variable exists
// (with a buddy or not).
bool SrvCfgUserVarExists(const CSiteConfig &config, const std::string &name);
bool SrvCfgBindingExists(const CSiteConfig &config, const std::string &name);

// ---- The binding dialog's lists -------------------------------------------------------------

struct srvcfg_binding_choices_t {
    std::vector<std::string> controlled; // sorted
    std::vector<std::string> feeding;    // sorted
    int controlled_selected = -1;
    int feeding_selected = -1;
};
// vars null: the site has no variables table. In add mode a writable variable bound with a
// non-empty buddy is not offered. The feeding list: the configuration's user variables and the
// table's variables other than kinds 1 and 2. Nothing to offer when controlled is empty.
srvcfg_binding_choices_t SrvCfgBindingChoices(const CSiteConfig &config,
                                              const std::vector<srvcfg_site_var_t> *vars,
                                              bool add_mode, const std::string &name,
                                              const std::string &buddy);

// ---- The alias dialog's list ----------------------------------------------------------------

struct srvcfg_alias_choice_t {
    std::string name; // the full name behind the item
    std::string text; // the item's text
};
struct srvcfg_alias_choices_t {
    std::vector<srvcfg_alias_choice_t> items; // in the order they were added
    int selected = -1;                        // an index of items
};
// chosen: the name to select (kept whatever the filter); filter: upper case, trimmed.
srvcfg_alias_choices_t SrvCfgAliasChoices(CSite *site, const std::string &chosen,
                                          const QString &filter);

// The alias rule of the dialog's OK: the text trimmed; 0 when it may be taken, 1 when it is
// empty, 2 when it holds one of : ; / \ ` ' " |.
enum { kAliasOk = 0, kAliasEmpty = 1, kAliasForbidden = 2 };
int SrvCfgCheckAlias(const QString &text, QString *trimmed);
