// What the devices, menus, rights, alarm conditions, start views and alarm window of a site
// add to it. The site calls them at the points of its life cycle; the site list
// gives each site the object that holds them. Without one (a site made before these additions
// exist) the site runs its life cycle without devices, menus, rights limits or start views.
//
// Threads: NotifyDevicesDataChanged runs on the site's poll thread under the site's refresh
// lock; everything else on the user-interface thread.
#pragma once

#include <cstdint>

class CSite;
struct vqx_alarm_action_rec_t;
struct vqx_alarm_active_rec_t;

class CSiteParts {
public:
    virtual ~CSiteParts() = default;

    // Menus: the site menu (at Init), the user-screen menu (after a connect), clearing both
    // and closing the site's windows (at a disconnect).
    virtual void BuildSiteMenu(CSite &site) = 0;
    virtual bool BuildScreenMenu(CSite &site) = 0;
    virtual void ClearMenus(CSite &site) = 0;
    virtual void CloseSiteWindows(CSite &site) = 0;

    // Devices: the client device objects of the server's device list, and their change
    // notification.
    virtual bool CreateDevices(CSite &site) = 0;
    virtual void NotifyDevicesDataChanged(CSite &site) = 0;

    // The logged user's device rights table, and its release.
    virtual bool BuildRightsTable(CSite &site) = 0;
    virtual void FreeRightsTable(CSite &site) = 0;
    // Whether the logged user may see {device, input, kind} by that table (no table: yes).
    virtual bool CheckDeviceRights(CSite &, uint32_t /*device*/, uint32_t /*input*/,
                                   uint8_t /*kind*/)
    {
        return true;
    }
    // Whether the logged user may see the report sheet of that id (no table: yes).
    virtual bool CheckSheetRights(CSite &, uint32_t /*sheet*/) { return true; }
    // Whether the logged user may see a variable of the site's table (its name, kind and
    // owner as the table holds them; no table: yes).
    virtual bool CheckVariableRights(CSite &, const char * /*name*/, int /*kind*/,
                                     uint32_t /*owner*/)
    {
        return true;
    }

    // Whether the logged user's rights restrict which alarms and events he may see (no table:
    // no), and whether he may see those of an entry of the site's alarm-action table (null: no;
    // no table: yes).
    virtual bool IsRightsFilterActive(CSite &) { return false; }
    virtual bool CheckEventRights(CSite &, const vqx_alarm_action_rec_t *entry)
    {
        return entry != nullptr;
    }
    // Whether he may see an entry of the site's active-alarm table (no table: yes).
    virtual bool CheckActiveAlarmRights(CSite &, const vqx_alarm_active_rec_t &) { return true; }
    // Whether he may see a table of the site's logged data by its type and name (yes).
    virtual bool CheckTableRights(CSite &, int32_t, const char *) { return true; }

    // The alarm conditions of the server configuration keyed by alarm-action id.
    virtual bool BuildAlarmActionIndex(CSite &site) = 0;
    virtual void FreeAlarmActionIndex(CSite &site) = 0;

    // The start-up views after a connect.
    virtual void OpenStartViews(CSite &site) = 0;

    // The logged user's password has expired (by the cached server configuration), and the
    // change of his password; false when it was not changed.
    virtual bool IsPasswordExpired(CSite &site) = 0;
    virtual bool ChangePassword(CSite &site) = 0;

    // The site's active-alarm window and its disconnect offer.
    virtual void ShowActiveAlarms(CSite &site) = 0;
    virtual void OfferDisconnect(CSite &site) = 0;

    // The site is about to be deleted: whatever was kept for it goes.
    virtual void Forget(CSite &) {}
};
