// CSiteList: the client's one list of configured sites. It loads them from the "site" sections
// of the client configuration ("vqxc.cfg"), reconciling the local site with the local service
// (only one local site, in process or through the service, is loaded), connects them, and
// writes them back. It hands out the dynamic menu command ids (40000-45999) and offers
// commands to the sites in list order until one handles them.
//
// Each site gets the list's own CSiteHost: the list answers saving, converting and reloading
// the sites and passes everything else on to the application's host given by SetHost.
//
// The list owns its CSite objects; the pointers it hands out stay valid until the site is
// removed. In-process sites stand at the head of the list. User-interface thread only.
#pragma once

#include <QString>

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "site/site_host.h"
#include "ui/command.h"
#include "ui/command_ids.h"

class CClientConfig;
class CSite;
class CSiteParts;
class QAction;
class QMenu;

// The dynamic command ids the list hands out.
constexpr int SITE_LIST_FIRST_COMMAND = vqxw::ID_DYNAMIC_FIRST;
constexpr int SITE_LIST_COMMAND_COUNT = vqxw::ID_DYNAMIC_LAST - vqxw::ID_DYNAMIC_FIRST + 1;
// The view-profile entries of the main menu: a separator, then at most 50 profile names.
constexpr int SITE_LIST_PROFILE_SEPARATOR = vqxw::ID_PROFILE_ITEMS_FIRST;
constexpr int SITE_LIST_PROFILE_LAST = vqxw::ID_PROFILE_ITEMS_LAST;
constexpr size_t SITE_LIST_PROFILE_ITEMS = 50;

class CSiteList {
public:
    CSiteList();
    virtual ~CSiteList();
    CSiteList(const CSiteList &) = delete;
    CSiteList &operator=(const CSiteList &) = delete;

    // Wiring before Init: the application's side of the sites' host, the client configuration
    // (the global one when not given) and the sites' parts (may stay null).
    void SetHost(CSiteHost *app_host) { app_host_ = app_host; }
    void SetConfig(CClientConfig *config) { config_ = config; }
    void SetParts(CSiteParts *parts) { parts_ = parts; }
    // Stops the local service (show_error: its error box); false with the launch error.
    std::function<bool(bool show_error, int *launch_error)> stop_service;
    // A site's own handling of a dynamic command and of its user-interface state.
    std::function<bool(CSite &site, int id)> site_command;
    std::function<bool(CSite &site, vqxw::command_ui &ui)> site_update_command;
    // Fills a menu with a site's own items, or with its devices; whether a site has devices.
    std::function<void(CSite &site, QMenu *menu)> fill_site_menu;
    std::function<void(CSite &site, QMenu *menu)> fill_devices_menu;
    std::function<bool(CSite &site)> site_has_devices;

    // Loads the configured sites and connects them; false when loading failed.
    bool Init();
    // Without a tree: from the client configuration. With one: the current list is reconciled
    // with it (sites it no longer names are removed) and the list is saved.
    bool LoadSites(const cfg_node_t *tree, bool stop_on_failure);
    // Writes the sites into the client configuration and saves the file (left as it was when
    // nothing changed).
    bool SaveSites();
    // An existing site of the same name and path, or a new one.
    bool AddSite(const char *name, const char *alias, const char *path, const char *login,
                 const char *password, int connect, bool empty_login, CSite **out);
    void RemoveSite(CSite *site);
    void DisconnectAll();
    void DropLocalSites();

    // Configuration tree conversions between the in-process site and the local service site.
    bool ConvertLocalToInternal(cfg_node_t *tree);
    bool ConvertInternalToLocal(cfg_node_t *tree);
    void RemoveLocalSites(cfg_node_t *tree);

    CSite *FindByName(const QString &name) const;
    CSite *FindLocal(bool also_service) const;
    bool HasInProcessSite() const;
    bool HasServiceSite() const;
    bool HasSites() const { return !sites_.empty(); }
    bool IsInUse() const;

    // The lowest free id of 40000-45999, marked used; 0 when none is free.
    int AllocateCommandId();
    void ReleaseCommandId(int id);

    // The sites in list order.
    virtual std::vector<CSite *> Sites() const;
    // Offers a dynamic command to the sites in order; true when one handled it.
    virtual bool OnCommand(int id);
    // The state of a dynamic command as the site that knows it sets it; false when no site
    // does (ui unchanged).
    virtual bool UpdateCommand(vqxw::command_ui &ui);
    // The same given to the action of the command.
    virtual void OnUpdateCommand(int id, QAction *action);
    // Rebuilds the main menu's site menu (each site's own items), devices menu (each site's
    // devices) and the view-profile names at the end of the profile menu; any may be null.
    virtual void BuildMenus(QMenu *site_menu, QMenu *devices_menu, QMenu *profile_menu);
    // Disconnects and removes every site.
    virtual void RemoveAll() { DisconnectAll(); }

private:
    class host;
    CClientConfig *config() const;
    bool stop_service_asking();
    void build_profile_menu(QMenu *menu);

    std::vector<std::unique_ptr<CSite>> sites_;
    uint32_t next_number_ = 1;
    std::bitset<SITE_LIST_COMMAND_COUNT> used_ids_;
    CSiteHost *app_host_ = nullptr;
    CClientConfig *config_ = nullptr;
    CSiteParts *parts_ = nullptr;
    std::unique_ptr<host> host_;
};

// The site sections of a client configuration tree in its order.
std::vector<cfg_node_t *> SiteListSections(cfg_node_t *tree);

// The application's site list, for the parts that walk every site (the display names of
// variables and devices); the application sets it when it makes its list, null before.
void SiteListSetApp(CSiteList *list);
CSiteList *SiteListApp();
