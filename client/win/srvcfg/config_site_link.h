// What the server configuration windows need of the site whose configuration they edit. The
// site lives above this folder, so the windows reach it through these functions, which a folder
// that sees both sets in its registration (the shell's); tests set their own. A missing
// function answers as for no site: not connected, a local path, nothing to test, no inputs.
//
// Also the relay-address prompt, a dialog of the site dialogs built with another issue: while
// its slot is empty the server page's "Dodaj" stays disabled.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "ui/slot.h"

class CSite;
class QWidget;

// One variable of a site's variables table as the configuration pages list it: its name on the
// server, its display name without the site's name and its info string.
struct srvcfg_variable_t {
    std::string name;
    std::string display;
    std::string info;
};

struct srvcfg_site_link_t {
    // Connected (the configuration changes then need exclusive access).
    std::function<bool(CSite *site)> connected;
    // The site's connection path ("local:", "local_internal:", or a remote path).
    std::function<std::string(CSite *site)> path;
    // The readable text of the site's connection path.
    std::function<QString(CSite *site)> address_text;
    // The site is reached through a relay.
    std::function<bool(CSite *site)> via_proxy;
    // Before a change is written: true when this client may change the configuration now.
    std::function<bool(CSite *site, QWidget *parent)> request_exclusive;
    // Sends the configuration to the server (it restarts with it); false when not taken, the
    // error already shown.
    std::function<bool(CSite *site, const cfg_node_t *config, QWidget *parent)> write_config;
    // The server's test of the archive backup folder, reporting its result itself; empty while
    // the site has no such test (the page's button stays disabled).
    std::function<void(CSite *site, QWidget *parent)> test_archive_backup;
    // The inputs {number, name} of the site's device of that id that take alarm parameters;
    // empty when the site has no such device object.
    std::function<std::vector<std::pair<int, std::string>>(CSite *site, int device_id)>
        device_inputs;
    // The site's variables table, read under its lock; false when the site has none (not
    // connected).
    std::function<bool(CSite *site, std::vector<srvcfg_variable_t> *out)> variables;
    // The display name of a variable by its name on the server (without the site's name).
    std::function<std::string(CSite *site, const char *name)> var_display_name;
    // The server's ODBC data sources {name, description}; false when they cannot be read.
    std::function<bool(CSite *site, std::vector<std::pair<std::string, std::string>> *out)>
        odbc_sources;
    // The server's test of ODBC settings (data source, user, password, database, server
    // address, table prefix): 0 when it could open and close the database.
    std::function<int(CSite *site, const char *const settings[6])> test_odbc;
    // The variables that have measurement tables of the site in the local cache database (the
    // names after "<site>/" of its data tables, in the catalogue's order).
    std::function<std::vector<std::string>(CSite *site)> cached_variables;
    // The ODBC administrator program named in the client's settings file (empty: none); the
    // ODBC page starts it without a shell.
    std::function<QString()> odbc_admin_program;
};


void SrvCfgSetSiteLink(srvcfg_site_link_t link);
const srvcfg_site_link_t &SrvCfgSiteLink();

// The answers through the link for a site (null: no site, as the wizard's new installation).
bool SrvCfgSiteConnected(CSite *site);
std::string SrvCfgSitePath(CSite *site);
// A site counts as local when its path is exactly "local:" or "local_internal:"; no site is a
// local one (the configuration is made on this computer).
bool SrvCfgSiteIsLocal(CSite *site);
bool SrvCfgSiteViaProxy(CSite *site);
// The site's variables (false and none without a table); a variable's display name (its name
// while the site gives none).
bool SrvCfgSiteVariables(CSite *site, std::vector<srvcfg_variable_t> *out);
std::string SrvCfgVarDisplayName(CSite *site, const char *name);

// The relay-address prompt ("Dodaj serwer proxy"): true with the typed address on OK.
extern vqxw::slot<bool(QWidget *parent, QString *address)> srvcfg_proxy_add_dialog;
// The relay's list of registered servers: 0 with the list text (one server a line), else the
// client library's error code. Blocking; runs off the user-interface thread.
extern vqxw::slot<int(const std::string &relay, std::string *text)> srvcfg_proxy_list_read;
// The list dialog ("Lista serwerów") over a list text read by srvcfg_proxy_list_read.
extern vqxw::slot<void(QWidget *parent, const std::string &text)> srvcfg_proxy_site_list_dialog;
