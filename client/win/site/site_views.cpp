// What a site opens of itself: the views after a connect, the site-wide views of its cache,
// the disconnection notice and the site dialogs (server information, messages, calibration
// certificates, report templates) through the dialogs the parts that build them register.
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

site_dialogs_t &site_dialogs()
{
    static site_dialogs_t dialogs;
    return dialogs;
}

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

void SiteSetDialogs(site_dialogs_t dialogs) { site_dialogs() = std::move(dialogs); }
const site_dialogs_t &SiteDialogs() { return site_dialogs(); }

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
    const site_dialogs_t &dialogs = SiteDialogs();
    if (!IsConnected() || !dialogs.disconnect_state || !dialogs.disconnect_notice)
        return;
    if (dialogs.disconnect_state(*this) != 1)
        return;
    dialogs.disconnect_notice(main_window(), *this);
}

void CSiteMenuParts::OfferDisconnect(CSite &site) { site.ShowDisconnectNotice(); }

// --- the site dialogs ------------------------------------------------------------------------

site_info_form_t CSite::ServerInfoForm()
{
    site_info_form_t form;
    form.address = GetAddressText();
    form.name = GetCaption(false);
    const vqxc_server_t *ch = channel();
    form.hide_counters = ch != nullptr && ch->in_process != 0;
    form.certificate_subject = QStringLiteral("-");
    form.connected = IsConnected(true) && ch != nullptr;
    if (!form.connected)
        return form;
    form.server = QString::fromStdString(ch->version_line);
    form.system = QString::fromStdString(ch->server_system);
    form.computer = QString::fromStdString(ch->server_hardware);
    form.login = GetLoggedLogin();
    form.rights = vqxw::load_string(SiteRightsTextId(GetRights()));
    form.connection_time = connection_time();
    form.sent = &ch->bytes_sent;
    form.received = &ch->bytes_received;
    vqxc::certificate cert(ch);
    if (!cert.empty()) {
        form.certificate_subject = QString::fromStdString(cert.subject());
        try {
            form.certificate = QString::fromStdString(cert.text());
        } catch (const std::ios_base::failure &) {
            sys_log_print(nullptr, SYS_LOG_WARNING, kSiteViewsLog,
                          "the certificate of site %u cannot be printed", GetId());
        }
    }
    return form;
}

bool CSite::ShowServerInfo()
{
    const site_dialogs_t &dialogs = SiteDialogs();
    if (!dialogs.info)
        return false;
    dialogs.info(main_window(), ServerInfoForm());
    return true;
}

bool CSite::ShowServerMessages()
{
    const site_dialogs_t &dialogs = SiteDialogs();
    if (!dialogs.messages)
        return false;
    dialogs.messages(main_window(), *this);
    return true;
}

bool CSite::EditCalibrationCertificates()
{
    const site_dialogs_t &dialogs = SiteDialogs();
    if (!dialogs.calibrations)
        return false;
    QWidget *parent = main_window();
    cfg_node_t copy;
    cfg_init(&copy);
    bool result = false;
    if (ReadServerConfig(&copy, true, false, parent)) {
        using server_cfg::kCalibrationEnable;
        int enable = cfg_get_int_at(&copy, kCalibrationEnable.section, kCalibrationEnable.key,
                                    kCalibrationEnable.def);
        bool changed = false;
        result = true;
        if (dialogs.calibrations(parent, *this, &enable, &changed) && changed) {
            result = cfg_set_int_at(&copy, kCalibrationEnable.section, kCalibrationEnable.key,
                                    enable) == 0 &&
                     WriteServerConfig(&copy, true, false, parent);
        }
    }
    cfg_destroy(&copy);
    return result;
}
