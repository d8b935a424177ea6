// A settings key declared once: where the value lives (its section and key), its type and its
// default. Every place that reads or writes the value names the one constant, so a key cannot
// be spelt, typed or defaulted differently at two places. Used for "vqxc.cfg" (CConfigTree's
// Get and Set), for the settings file "vqxcwin.ini" (controls/client_settings.h) and for the keys
// of a server's configuration (srvcfg/server_config_keys.h). No Qt here.
#pragma once

#include <cstdint>

namespace vqxw {

template <class T> struct setting_key {
    const char *section; // a path of sections ("options/graph"); for the keys of every child
                         // of a section (each site, each user), that section
    const char *key;
    T def;
};

using int_setting = setting_key<int32_t>;
using text_setting = setting_key<const char *>;

} // namespace vqxw
