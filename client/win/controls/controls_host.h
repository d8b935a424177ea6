// What the controls ask of the running application, which sets it at start-up: whether unit
// names take their Latin form (in every language but Chinese) and the first user logged in over
// all sites (the signature line of printouts). Unset, the answers are those of an application
// that has not started yet: Latin names and no user.
//
// Threads: set before the windows open; read on the user-interface thread.
#pragma once

#include <QString>

#include <functional>

struct controls_host_t {
    std::function<bool()> latin_unit_names;
    std::function<QString()> first_logged_user;
};

void ControlsSetHost(controls_host_t host);
bool ControlsLatinUnitNames();
QString ControlsFirstLoggedUser();
