// What a site opens of itself: the views after a connect and the disconnection notice.
#include <QWidget>

#include <ios>
#include <mutex>

#include "client/connect.h"
#include "client/server_channel.h"
#include "common/cfg.h"
#include "common/log.h"
#include "records/device_types.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "srvcfg/server_config_keys.h"
#include "ui/doc_template.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

const char kSiteViewsLog[] = "site";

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

vqxw::slot<int(CSite &)> site_disconnect_state{"site_disconnect_state"};
vqxw::slot<void(QWidget *, CSite &)> site_disconnect_notice{"site_disconnect_notice"};

unsigned SiteRightsTextId(uint8_t rights)
{
    if (rights & 8)
        return vqxw::IDS_SITE_RIGHTS_ADMIN;
    if (rights & 4)
        return vqxw::IDS_SITE_RIGHTS_CONFIG;
    if (rights & 2)
        return vqxw::IDS_SITE_RIGHTS_SETTINGS;
    if (rights & 1)
        return vqxw::IDS_SITE_RIGHTS_VIEW;
    return vqxw::IDS_SITE_RIGHTS_BLOCKED;
}

// --- the views after a connect -------------------------------------------------------------

void CSite::OpenStartViews()
{
    if (host_ != nullptr) {
        const QString profile = host_->DefaultProfile();
        if (!profile.isEmpty()) {
            host_->ApplyProfile(profile);
            return;
        }
    }
    if (menu_ == nullptr)
        return;
    // The poll thread cannot change the list while it is walked and the views open.
    std::lock_guard<std::recursive_mutex> hold(menu_->MenuLock());
    const auto &devices = menu_->Devices();
    bool present[std::size(kStartViews)] = {};
    bool any_view = false;
    bool without_views = false;
    CSiteMenuDevice *common = nullptr;
    for (const auto &entry : devices) {
        CSiteMenuDevice *device = entry->device.get();
        if (device == nullptr)
            continue;
        // The site's pseudo device is the one without a device of the client library.
        if (!device->HasLibraryDevice())
            common = device;
        const auto type = static_cast<uint32_t>(device->GetType());
        for (size_t i = 0; i < std::size(kStartViews); ++i)
            if (kStartViews[i].type == type)
                present[i] = any_view = true;
        if (type == kControllerWithoutViews)
            without_views = true;
    }
    if (common != nullptr && any_view) {
        for (size_t i = 0; i < std::size(kStartViews); ++i)
            if (present[i])
                common->ExecuteCommand(kStartViews[i].command, 0, 0);
        return;
    }
    if (without_views || devices.size() >= kStartViewDevicesMax)
        return;
    for (const auto &entry : devices)
        if (entry->device)
            entry->device->OpenDefaultView();
}

void CSiteMenuParts::OpenStartViews(CSite &site) { site.OpenStartViews(); }

// --- the disconnection notice ----------------------------------------------------------------

void CSite::ShowDisconnectNotice()
{
    const auto state = site_disconnect_state.get();
    const auto notice = site_disconnect_notice.get();
    if (!IsConnected() || !state || !notice) return;
    if (state(*this) != 1) return;
    notice(main_window(), *this);
}

void CSiteMenuParts::OfferDisconnect(CSite &site) { site.ShowDisconnectNotice(); }

// --- the site dialogs ------------------------------------------------------------------------
