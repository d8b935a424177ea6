// What the device framework, the rights checks and the alarm conditions add to every site:
// the site's menus and device objects (CSiteMenuParts, whose host's MakeDevices is the device
// factory), the logged user's rights table and the alarm-action index, each kept per site and
// built at the points of the site's life cycle (site_parts.h).
//
// Threads: user-interface thread; the table and index are built under the site's
// configuration lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "alarmcond/alarm_action_index.h"
#include "site/site_menu.h"
#include "alarmcond/site_rights.h"

class CDeviceSiteParts : public CSiteMenuParts {
public:
    explicit CDeviceSiteParts(CSiteMenuHost &host) : CSiteMenuParts(host) {}

    bool BuildRightsTable(CSite &site) override;
    void FreeRightsTable(CSite &site) override;
    bool CheckDeviceRights(CSite &site, uint32_t device, uint32_t input, uint8_t kind) override;
    bool CheckSheetRights(CSite &site, uint32_t sheet) override;
    bool CheckVariableRights(CSite &site, const char *name, int kind, uint32_t owner) override;
    bool IsRightsFilterActive(CSite &site) override;
    bool CheckEventRights(CSite &site, const vqx_alarm_action_rec_t *entry) override;
    bool CheckActiveAlarmRights(CSite &site, const vqx_alarm_active_rec_t &entry) override;
    bool CheckTableRights(CSite &site, int32_t type, const char *name) override;
    bool BuildAlarmActionIndex(CSite &site) override;
    void FreeAlarmActionIndex(CSite &site) override;
    void Forget(CSite &site) override;
    // By the cached server configuration: the logged user's password is older than the site's
    // change period.
    bool IsPasswordExpired(CSite &site) override;
    // The change dialog over the digest the site logged in with, the server's reuse check
    // (command 42) and the new password set (43); the site's own digest follows the change.
    // false (the site is then disconnected) when the user gave up or the server refused.
    bool ChangePassword(CSite &site) override;

    // The site's rights and index (made empty on first use: everything allowed, no actions).
    CSiteRights &Rights(CSite &site);
    CAlarmActionIndex &AlarmActions(CSite &site);

private:
    struct site_state {
        CSiteRights rights;
        CAlarmActionIndex actions;
    };
    site_state &state(CSite &site);

    std::mutex states_lock_;
    std::map<const CSite *, std::unique_ptr<site_state>> states_;
};
