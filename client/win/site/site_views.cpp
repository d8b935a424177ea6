// The site's disconnection notice, the texts of the rights, and what the site list's menu parts
// ask of a site after a connect and before a disconnect.
#include <QWidget>

#include <cstring>
#include <ios>
#include <mutex>

#include "client/connect.h"
#include "client/server_channel.h"
#include "client/site_exchange.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/sync.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/site_string_ids.h"
#include "sitedlg/site_disconnect_dialog.h"
#include "srvcfg/server_config_keys.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

// Both slots are filled from elsewhere. ShowDisconnectNotice needs the pair and does nothing while
// either is empty.
vqxw::slot<int(CSite &)> site_disconnect_state{"site_disconnect_state"};
vqxw::slot<void(QWidget *, CSite &)> site_disconnect_notice{"site_disconnect_notice"};

// The highest right decides, so the bits are tested from 8 down: rights 5 (4 and 1) gives the
// configuration text. A value with none of the four low bits, such as 0 or 16, reads as blocked.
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

void CSiteMenuParts::OpenStartViews(CSite &site) { site.Screens().OpenStartViews(); }

// --- the disconnection notice ----------------------------------------------------------------

site_disconnect_snapshot_t SiteDisconnectSnapshot(CSite &site)
{
    site_disconnect_snapshot_t notice;
    notice.connected = site.IsConnected();
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site.exchange());
    // Without a connection or a table exchange there is no lease to read, and the notice goes back
    // with just connected filled in.
    if (!notice.connected || exchange == nullptr)
        return notice;
    vqxc_lease_t lease;
    {
        // The lease is copied under the lock and read after it is released, so the mutex is not
        // held during the string conversions.
        sys::mutex_guard hold(&exchange->data().mutex);
        lease = exchange->data().lease;
    }
    notice.state = lease.state;
    notice.seconds = lease.remaining > 0 ? lease.remaining : 0;
    notice.others = lease.own != 0;
    // strnlen stops at the array's size, so a name that fills the whole field without a terminator
    // is still read within bounds.
    notice.holder = QString::fromUtf8(lease.holder, static_cast<qsizetype>(strnlen(lease.holder, sizeof lease.holder)));
    notice.releaser =
        QString::fromUtf8(lease.releaser, static_cast<qsizetype>(strnlen(lease.releaser, sizeof lease.releaser)));
    return notice;
}

void CSite::ShowDisconnectNotice()
{
    const auto state = site_disconnect_state.get();
    const auto notice = site_disconnect_notice.get();
    if (!IsConnected() || !state || !notice)
        return;
    // Only state 1 brings up the notice; any other answer ends here silently.
    if (state(*this) != 1)
        return;
    notice(main_window(), *this);
}

void CSiteMenuParts::OfferDisconnect(CSite &site) { site.ShowDisconnectNotice(); }
