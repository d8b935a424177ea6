// The site-wide pseudo device of sites with climate controllers.
#include "device/device_common.h"

#include <vector>

#include "device/device_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

namespace {

// Offers one site-wide set of commands and turns a command into an overview window by way of the
// view class name ViewClassOf gives. The rows in kCommonRows share this predicate, so a row shows
// only when HasCommand finds a matching device in the site's menu list. IsCommandEnabled then asks
// whether the view's document template is complete, and ExecuteCommand opens the window through
// the site's menu or, failing that, straight through the document registry. The site, its menu and
// its documents may each be null, and the methods test them in that order.
bool common_predicate(CSiteMenuDevice &device, int command)
{
    auto *common = dynamic_cast<CDeviceCommon *>(&device);
    return common != nullptr && common->HasCommand(command);
}

site_command_row_t common_row(int command, unsigned caption, int icon)
{
    site_command_row_t r;
    r.command = command;
    r.caption_id = static_cast<int>(caption);
    r.icon = icon;
    r.in_panel = 1;
    r.is_default = 1;
    r.predicate = common_predicate;
    return r;
}

constexpr int kVersionsIcon = 268;
constexpr int kOverviewIcon = 266;

// GetCommandTable hands out a bare pointer without a length, so the value-initialised row has to
// stay last.
const site_command_row_t kCommonRows[] = {
    common_row(DEVICE_COMMON_VERSIONS, vqxw::IDS_DEVICE_COMMON_VERSIONS, kVersionsIcon),
    common_row(DEVICE_COMMON_ZT620A, vqxw::IDS_DEVICE_COMMON_ZT620A, kOverviewIcon),
    common_row(DEVICE_COMMON_ZT620B, vqxw::IDS_DEVICE_COMMON_ZT620B, kOverviewIcon),
    common_row(DEVICE_COMMON_ZT620C, vqxw::IDS_DEVICE_COMMON_ZT620C, kOverviewIcon),
    common_row(DEVICE_COMMON_ZT622, vqxw::IDS_DEVICE_COMMON_ZT622, kOverviewIcon),
    common_row(DEVICE_COMMON_ZT622S, vqxw::IDS_DEVICE_COMMON_ZT622S, kOverviewIcon),
    common_row(DEVICE_COMMON_CO2, vqxw::IDS_DEVICE_COMMON_CO2, kOverviewIcon),
    common_row(DEVICE_COMMON_FLOOR, vqxw::IDS_DEVICE_COMMON_FLOOR, kOverviewIcon),
    common_row(DEVICE_COMMON_WATERING, vqxw::IDS_DEVICE_COMMON_WATERING, kOverviewIcon),
    site_command_row_t{},
};

// The controller types whose presence registers a command.
std::vector<int> common_types(int command)
{
    // These numbers are type codes of the factory's table. One match is enough: a site with codes
    // 51 and 57 gets the CO2 row through 57, though 51 alone would show none of the overviews. A
    // command without a case gives an empty list, which HasCommand takes as "not registered".
    switch (command) {
    case DEVICE_COMMON_ZT620A: return {50};
    case DEVICE_COMMON_ZT620C: return {52};
    case DEVICE_COMMON_ZT622: return {55};
    case DEVICE_COMMON_ZT622S: return {56};
    case DEVICE_COMMON_CO2: return {50, 52, 55, 56, 57};
    case DEVICE_COMMON_FLOOR:
    case DEVICE_COMMON_WATERING_PLAN:
    case DEVICE_COMMON_WATERING: return {55, 56};
    default: return {};
    }
}

} // namespace

CDeviceCommon::CDeviceCommon(CSite *site)
    : CDeviceGeneric(nullptr, site), name_(vqxw::load_string(vqxw::IDS_DEVICE_COMMON_NAME))
{
}

const site_command_row_t *CDeviceCommon::GetCommandTable() const { return kCommonRows; }

const char *CDeviceCommon::ViewClassOf(int command)
{
    switch (command) {
    case DEVICE_COMMON_VERSIONS: return "CViewUpdateReport";
    case DEVICE_COMMON_ZT620A: return "CViewZT620ASite";
    case DEVICE_COMMON_ZT620C: return "CViewZT620CSite";
    case DEVICE_COMMON_ZT622: return "CViewZT622Site";
    case DEVICE_COMMON_ZT622S: return "CViewZT622SSite";
    case DEVICE_COMMON_CO2: return "CViewCO2Site";
    case DEVICE_COMMON_FLOOR: return "CViewColFloorHum";
    case DEVICE_COMMON_WATERING_PLAN: return "CViewColWatering";
    case DEVICE_COMMON_WATERING: return "CViewColWateringSchedule";
    default: return nullptr;
    }
}

bool CDeviceCommon::HasCommand(int command) const
{
    // Answered before the site and menu are looked at, so the versions row registers even without
    // a menu.
    if (command == DEVICE_COMMON_VERSIONS)
        return true;
    const std::vector<int> types = common_types(command);
    if (types.empty() || site_ == nullptr || site_->Menu() == nullptr)
        return false;
    CSiteMenu *menu = site_->Menu();
    // Held for the whole walk, because the loop uses plain pointers into the menu's device list.
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
        // Skips entries without a library device, this pseudo device among them, and those hidden
        // from the user, so a hidden controller does not reveal its overview.
        if (device == nullptr || !device->HasLibraryDevice() || !menu->CanSeeDevice(device->GetId()))
            continue;
        for (int type : types)
            if (device->GetType() == type)
                return true;
    }
    return false;
}

bool CDeviceCommon::IsCommandEnabled(int command, int argument) const
{
    // Codes outside 101 to 110 belong to the base class. Inside the range the answer rests on the
    // template alone; a code without a view class, such as 103, comes out disabled.
    if (command < DEVICE_COMMON_VERSIONS || command > DEVICE_COMMON_WATERING)
        return CDeviceGeneric::IsCommandEnabled(command, argument);
    const char *view = ViewClassOf(command);
    vqxw::doc_template_registry *docs =
        site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
    const vqxw::doc_template *tpl =
        view != nullptr && docs != nullptr ? docs->find_template(QString::fromLatin1(view)) : nullptr;
    // All three factories are needed; a template that lacks one of them leaves the command greyed.
    return tpl != nullptr && tpl->make_document && tpl->make_view && tpl->make_frame;
}

int CDeviceCommon::ExecuteCommand(int command, int variant, int argument)
{
    const char *view = ViewClassOf(command);
    if (view == nullptr)
        return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    if (site_ == nullptr || site_->Menu() == nullptr || site_->Menu()->Documents() == nullptr)
        return 0;
    vqxw::doc_template *tpl = site_->Menu()->Documents()->find_template(QString::fromLatin1(view));
    // A command without an entry of the menu's map (the watering overview's) opens its window
    // directly.
    if (tpl != nullptr && !site_->Menu()->OpenDeviceWindow(this, command, tpl, false) &&
        HasCommand(command))
        site_->Menu()->Documents()->open_document(
            tpl, QStringLiteral("%1:%2").arg(site_->GetId()).arg(GetNumber()));
    return 0;
}
