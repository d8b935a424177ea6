// The site's screens (site_screens.h): the views a site opens after a connect, and the writes
// of the server's variables its screens make.
#include "site/site_screens.h"

#include <mutex>

#include "client/commands.h"
#include "records/device_types.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_menu.h"

namespace {

// The controllers whose site views the pseudo device opens, each with its command there.
struct site_start_view_t {
    uint32_t type;
    int command;
};
constexpr site_start_view_t kStartViews[] = {
    {vqx_device_type_of("ZT620A"), 102},
    {vqx_device_type_of("ZT620B"), 103},
    {vqx_device_type_of("ZT620C"), 104},
    {vqx_device_type_of("ZT622"), 105},
};
// A controller code without views of its own: a site of only these opens nothing.
constexpr uint32_t kControllerWithoutViews = 56;
// A site with this many devices or more opens no default views.
constexpr size_t kStartViewDevicesMax = 3;

} // namespace

void CSiteScreens::OpenStartViews()
{
    if (site_.host_ != nullptr) {
        const QString profile = site_.host_->DefaultProfile();
        if (!profile.isEmpty()) {
            site_.host_->ApplyProfile(profile);
            return;
        }
    }
    if (site_.menu_ == nullptr) return;
    // The poll thread cannot change the list while it is walked and the views open.
    std::lock_guard<std::recursive_mutex> hold(site_.menu_->MenuLock());
    const auto &devices = site_.menu_->Devices();
    bool present[std::size(kStartViews)] = {};
    bool any_view = false;
    bool without_views = false;
    CSiteMenuDevice *common = nullptr;
    for (const auto &entry : devices) {
        CSiteMenuDevice *device = entry->device.get();
        if (device == nullptr) continue;
        // The site's pseudo device is the one without a device of the client library.
        if (!device->HasLibraryDevice()) common = device;
        const auto type = static_cast<uint32_t>(device->GetType());
        for (size_t i = 0; i < std::size(kStartViews); ++i)
            if (kStartViews[i].type == type) present[i] = any_view = true;
        if (type == kControllerWithoutViews) without_views = true;
    }
    if (common != nullptr && any_view) {
        for (size_t i = 0; i < std::size(kStartViews); ++i)
            if (present[i]) common->ExecuteCommand(kStartViews[i].command, 0, 0);
        return;
    }
    if (without_views || devices.size() >= kStartViewDevicesMax) return;
    for (const auto &entry : devices)
        if (entry->device) entry->device->OpenDefaultView();
}

int CSiteScreens::SetVariable(const char *name, const uint8_t value[5], bool flag)
{
    int rc = vqxc_cmd_set_variable(site_.channel(), nullptr, name, value, flag);
    if (rc == 0) site_.refresh_now();
    return rc;
}
