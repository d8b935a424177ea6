#include "controls/controls_host.h"

#include <utility>

namespace {

controls_host_t &controls_host()
{
    static controls_host_t host;
    return host;
}

} // namespace

void ControlsSetHost(controls_host_t host) { controls_host() = std::move(host); }

bool ControlsLatinUnitNames()
{
    const controls_host_t &host = controls_host();
    return !host.latin_unit_names || host.latin_unit_names();
}

QString ControlsFirstLoggedUser()
{
    const controls_host_t &host = controls_host();
    return host.first_logged_user ? host.first_logged_user() : QString();
}
