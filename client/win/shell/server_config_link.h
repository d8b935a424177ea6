// What the server configuration windows (srvcfg/) need of the sites, given by the shell, which
// sees both: the site link of srvcfg/config_site_link.h over CSite (its connection, path,
// exclusive access, the write of a configuration with restart and its devices' inputs) and the
// basic sheet as the site's sheet (site_config_sheets_t::basic); and what the variable pages
// read of a site (srvcfg/config_vars.h: its variables table, cache tables and display names).
// Run by the folder's registration.
#pragma once

void ShellSetServerConfigWindows();
