// The configuration wizard's host of the tests without sites: nothing to connect or read, the
// exclusive access granted and the write accepted; a test replaces what it follows.
#pragma once

#include "common/cfg.h"
#include "shell/config_wizard.h"

namespace clientwin_test {

inline config_wizard_host_t wizard_host_without_sites()
{
    config_wizard_host_t h;
    h.save_app_config = [] {};
    h.load_sites = [](const cfg_node_t *) {};
    h.find_site = [](int) -> CSite * { return nullptr; };
    h.is_connected = [](CSite *) { return false; };
    h.connect = [](CSite *, bool) { return false; };
    h.read_config = [](CSite *, cfg_node_t *, QWidget *) { return false; };
    h.request_exclusive_access = [](CSite *, QWidget *) { return true; };
    h.write_config = [](CSite *, const cfg_node_t *, QWidget *) { return true; };
    return h;
}

} // namespace clientwin_test
