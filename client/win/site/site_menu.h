// The dynamic commands of a site: every menu entry, tool-bar button and panel node of a site
// or of one of its devices is a window command number from the site list's range
// (40000-45999) registered in the site's menu item map with a record of what it does. The
// site menu, the user-screen menu, the devices menu and the menu of one device are built from
// these records; a command of such a number comes back to the site that registered it.
//
// Ids: the site list hands them out and takes them back (CSiteMenuHost). Re-registering an
// equal record keeps its id, so tool bars and panel nodes that remember an id stay valid while
// a device's commands are refreshed.
//
// Threads: user-interface thread. The device list and the devices' id lists are read and
// changed under the menu lock, which every menu builder takes for its whole walk; the poll
// thread reaches the devices only through NotifyDevicesDataChanged, under the same lock.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "site/site_parts.h"

class CSite;
class CSiteList;
class QMenu;

namespace vqxw {
class command_ui;
class doc_template;
class doc_template_registry;
class document;
}

// Site command numbers (records without a device).
enum : int {
    SITE_CMD_SEPARATOR = 0,
    SITE_CMD_CONNECT = 1,
    SITE_CMD_DISCONNECT = 2,
    SITE_CMD_INFO = 3,
    SITE_CMD_CONFIG_BASIC = 5,
    SITE_CMD_CONFIG_ADVANCED = 6,
    SITE_CMD_CONFIG_OTHER = 7, // never registered
    SITE_CMD_ALARMS = 8,
    SITE_CMD_DATABASE = 9,
    SITE_CMD_ACTIVE_USERS = 10,
    SITE_CMD_ARCHIVE_TRANSFER = 11,
    SITE_CMD_MESSAGES = 12,
    SITE_CMD_ACTIVE_ALARMS = 13,
    SITE_CMD_CONFIG_REPORT = 14,
    SITE_CMD_CALIBRATIONS = 15,
    SITE_CMD_PDF_REPORTS = 16,
    SITE_CMD_ADD_NOTE = 17,
    SITE_CMD_ADD_SCREEN = 18,
    SITE_CMD_EDIT_SCREEN = 19,
    SITE_CMD_DELETE_SCREEN = 20,
};

// The device's command registered after its own table: the popup of its other commands.
constexpr int SITE_DEVICE_OTHER_COMMANDS = 9;
constexpr int SITE_DEVICE_OTHER_ICON = 312;
// Caption id 1: the device's own caption of the command and argument.
constexpr int SITE_CAPTION_DEVICE = 1;
// End mark of a device's command table.
constexpr int SITE_COMMAND_TABLE_END = -1;

class CSiteMenuDevice;

// One row of a device's command table. Words: 0 command (0 a separator, -1 the end),
// 1 caption id, 2 icon id, 3 on tool bar, 4 in panel, 6-9 the predicate (set: the row is
// registered only when it returns true for the device and command), 11 variant (0 plain, -1
// header of a group, n > 0 variant n of the group above), 12 default, 13 argument.
struct site_command_row_t {
    int command = SITE_COMMAND_TABLE_END;
    int caption_id = 0;
    int icon = 0;
    int on_tool_bar = 0;
    int in_panel = 0;
    bool (*predicate)(CSiteMenuDevice &device, int command) = nullptr;
    int variant = 0;
    int is_default = 0;
    int argument = 0;
};

// What the menus need of a client device object. The device classes fill the command table
// and the actions; a device without them has an empty table.
class CSiteMenuDevice {
public:
    virtual ~CSiteMenuDevice() = default;
    // The device number (0: the site's pseudo device) and its name.
    virtual int GetNumber() const = 0;
    virtual QString GetName() const = 0;
    // True when the device has a client library device (false for the site pseudo device).
    virtual bool HasLibraryDevice() const = 0;
    // The device has recent data the user may read (the report templates offer its own).
    virtual bool HasRecentData() { return false; }
    virtual void Lock() {}
    virtual void Unlock() {}
    // The table up to its end row (command -1); null for none.
    virtual const site_command_row_t *GetCommandTable() const { return nullptr; }
    virtual QString GetCommandCaption(int command, int argument) const;
    // The text of one of the device's functions (the server's warnings name them; empty: none).
    virtual QString FunctionText(int function) const
    {
        (void)function;
        return QString();
    }
    // The command's action: nonzero when it did something.
    virtual int ExecuteCommand(int command, int variant, int argument);
    virtual bool IsCommandEnabled(int command, int argument) const;
    // Fills the device's menu; by default the site's menu of the device.
    virtual void BuildMenu(CSite &site, QMenu *menu, bool other_only);
    // The poll thread's change notification, under the site's menu lock.
    virtual void OnDataChanged() {}
    // The device's type code (0: none), and the window it opens first after a connect.
    virtual int GetType() const { return 0; }
    virtual void OpenDefaultView() {}

    // A wait of the device's own (a modal wait dialog, user-interface thread) holds it for its
    // time: a device let go while held is kept aside, marked retired, and deleted from the
    // event loop once the last hold ended, so the operation that waited returns into a live
    // object (and stops, seeing Retired).
    void HoldForWait() { ++wait_.holds; }
    void EndWait();
    bool Retired() const { return wait_.retired.load(); }
    // How the menus let a device go: deleted now, or kept aside while a wait holds it.
    static void Dispose(std::unique_ptr<CSiteMenuDevice> device);
    // The devices kept aside now (tests).
    static size_t RetiredCount();

private:
    // A line of its own: the caller of a device request writes it while the request's worker
    // reads the device's other members.
    struct alignas(64) wait_state {
        std::atomic<int> holds{0};
        std::atomic<bool> retired{false};
    } wait_;
};

// A hold of a device for one wait (HoldForWait to EndWait).
class CSiteDeviceWaitHold {
public:
    explicit CSiteDeviceWaitHold(CSiteMenuDevice *device) : device_(device) { device_->HoldForWait(); }
    ~CSiteDeviceWaitHold() { device_->EndWait(); }
    CSiteDeviceWaitHold(const CSiteDeviceWaitHold &) = delete;
    CSiteDeviceWaitHold &operator=(const CSiteDeviceWaitHold &) = delete;

private:
    CSiteMenuDevice *device_;
};

// A record of the menu item map.
struct CSiteMapItem {
    CSiteMenuDevice *device = nullptr; // null: a command of the site
    int caption_id = 0;
    QString caption;
    int image = -1;
    int on_tool_bar = 0;
    int other_commands = 0;
    int is_default = 0;
    int in_panel = 0;
    int command = 0;
    int variant = 0;
    vqxw::document *window = nullptr; // the device document opened through this command
    int argument = 0;
    QString text; // the user screen's name of site commands 19 and 20
};

// One client device object with the ids registered for it, in registration order.
struct CSiteDeviceListItem {
    std::unique_ptr<CSiteMenuDevice> device;
    std::vector<int> ids;
    CSiteDeviceListItem() = default;
    ~CSiteDeviceListItem() { CSiteMenuDevice::Dispose(std::move(device)); }
    CSiteDeviceListItem(const CSiteDeviceListItem &) = delete;
    CSiteDeviceListItem &operator=(const CSiteDeviceListItem &) = delete;
};

// What the site's menus take from the site list and from the parts that come later.
class CSiteMenuHost {
public:
    virtual ~CSiteMenuHost() = default;
    // A free id of 40000-45999, or 0 when none is free; and its release.
    virtual int AllocateCommandId() = 0;
    virtual void ReleaseCommandId(int id) = 0;
    // Loads an icon resource into the site list's image list: its new index, or -1.
    virtual int AddImage(int icon_id);
    // The user may see the device (the logged user's device rights).
    virtual bool CanSeeDevice(CSite &site, int device_number);
    // The client device objects of the site's device entries, in device-list order.
    virtual std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site);
    // The site's user screens by name, in their list's order.
    virtual std::vector<QString> ScreenNames(CSite &site);
    // The actions of site commands that open the windows and dialogs of other parts
    // (information, configuration, log data, alarms, messages, calibrations, reports,
    // screens): true when the command ran. HasSiteCommand: whether the command's window or
    // dialog is there (registered); a command without it is disabled.
    virtual bool RunSiteCommand(CSite &site, int command, const QString &text);
    virtual bool HasSiteCommand(CSite &site, int command);
    // The application's documents (null: none yet).
    virtual vqxw::doc_template_registry *Documents();
};

// Shows the frame of a document's first view in front (restored when minimised).
void SiteActivateDocument(vqxw::document *doc);

class CSiteMenu {
public:
    CSiteMenu(CSite &site, CSiteMenuHost &host);
    ~CSiteMenu();
    CSiteMenu(const CSiteMenu &) = delete;
    CSiteMenu &operator=(const CSiteMenu &) = delete;

    // Registration. list: where the id goes (null: none). Returns the id, 0 when none was free.
    int AddCommand(std::vector<int> *list, CSiteMenuDevice *device, int caption_id, int icon_id,
                   int on_tool_bar, int in_panel, int command, int variant, int other_commands,
                   int is_default, int argument, const QString &text);
    CSiteDeviceListItem *RegisterDeviceCommands(CSiteMenuDevice *device);
    // Inserts an item before the first one whose device name is not smaller in natural order
    // (names beginning with "alarm/" after all others); an item without a client library
    // device (the site's pseudo device) goes last, one already listed is not inserted again.
    void AddDeviceListItem(std::unique_ptr<CSiteDeviceListItem> item);
    // Takes the device objects of the site's device entries and registers their commands.
    bool CreateDevices();
    void BuildSiteMenu();
    bool BuildScreenMenu();
    // The screen menu's entries dropped and made again (after a screen was added or deleted).
    bool RebuildScreenMenu();
    const CSiteMapItem *FindMenuItem(int id) const;

    // Dispatch: true when the id is this site's.
    bool OnCommand(int id);
    bool OnUpdateCommand(int id, vqxw::command_ui &ui);

    // Menus.
    void AppendSiteMenu(QMenu *menu);
    void AppendScreenMenu(const QString &screen, QMenu *menu);
    void FillDevicesMenu(QMenu *menu);
    void FillDevicesSubmenu(QMenu *menu, int position);
    void BuildDeviceMenu(CSiteMenuDevice *device, QMenu *menu, bool other_only);
    // The variants of one command group: filled into `menu` (false: none), or shown as a popup
    // at the cursor.
    bool BuildDevicePopup(CSiteMenuDevice *device, int command, QMenu *menu);
    bool ShowDevicePopup(CSiteMenuDevice *device, int command);

    // Windows. The pseudo-path of a device document is "<site id>:<device number>".
    bool OpenDeviceWindow(CSiteMenuDevice *device, int command, vqxw::doc_template *tpl,
                          bool new_window);
    bool ForgetDocument(vqxw::document *document);
    // A new note document of the site (device number 0) or of one device; only when connected.
    bool OpenNote(int device_number);

    // What the host says: the user may see the device; the application's documents.
    bool CanSeeDevice(int device_number) { return host_.CanSeeDevice(site_, device_number); }
    vqxw::doc_template_registry *Documents() { return host_.Documents(); }
    // The site's user screens by name, as the host lists them.
    std::vector<QString> ScreenNames() { return host_.ScreenNames(site_); }

    void RemoveDeviceMenu(CSiteMenuDevice *device);
    void ClearMenus();
    void CloseSiteWindows();
    void NotifyDevicesDataChanged();

    // The records' ids in registration order.
    const std::vector<int> &SiteMenuIds() const { return site_ids_; }
    const std::vector<int> &ScreenMenuIds() const { return screen_ids_; }
    // The device list (read under the menu lock).
    std::recursive_mutex &MenuLock() { return lock_; }
    const std::vector<std::unique_ptr<CSiteDeviceListItem>> &Devices() const { return devices_; }
    size_t ItemCount() const { return map_.size(); }

private:
    bool site_command_enabled(const CSiteMapItem &item) const;
    void run_site_command(const CSiteMapItem &item);
    CSiteDeviceListItem *find_item(CSiteMenuDevice *device);
    void add_device_popup(QMenu *menu, CSiteDeviceListItem &item, bool sorted, bool empty_entry);

    CSite &site_;
    CSiteMenuHost &host_;
    std::map<int, CSiteMapItem> map_;
    std::vector<std::unique_ptr<CSiteDeviceListItem>> devices_;
    std::vector<int> site_ids_;
    std::vector<int> screen_ids_;
    std::recursive_mutex lock_;
};

// The menus and devices of every site given to it; the site list hands this object to its
// sites as their parts. The rest of the parts (rights, alarm conditions, start views,
// password expiry, the active-alarm window) are left as a site without them runs.
class CSiteMenuParts : public CSiteParts {
public:
    explicit CSiteMenuParts(CSiteMenuHost &host) : host_(host) {}
    // The site's menus, made on first use; null for a site never seen.
    CSiteMenu *MenuOf(CSite &site);
    CSiteMenu *FindMenu(const CSite &site) const;
    void Forget(CSite &site) override;

    void BuildSiteMenu(CSite &site) override;
    bool BuildScreenMenu(CSite &site) override;
    void ClearMenus(CSite &site) override;
    void CloseSiteWindows(CSite &site) override;
    bool CreateDevices(CSite &site) override;
    void NotifyDevicesDataChanged(CSite &site) override;
    bool BuildRightsTable(CSite &) override { return true; }
    void FreeRightsTable(CSite &) override {}
    bool BuildAlarmActionIndex(CSite &) override { return true; }
    void FreeAlarmActionIndex(CSite &) override {}
    void OpenStartViews(CSite &site) override;
    bool IsPasswordExpired(CSite &) override { return false; }
    bool ChangePassword(CSite &) override { return true; }
    // The site's active-alarm window (its registered template), opened or activated.
    void ShowActiveAlarms(CSite &site) override;
    // The site's disconnection notice.
    void OfferDisconnect(CSite &site) override;

private:
    CSiteMenuHost &host_;
    mutable std::mutex lock_;
    std::map<const CSite *, std::unique_ptr<CSiteMenu>> menus_;
};

// A device of the site's device entries without device classes: number, name, no table.
class CSiteEntryDevice : public CSiteMenuDevice {
public:
    CSiteEntryDevice(int number, QString name) : number_(number), name_(std::move(name)) {}
    int GetNumber() const override { return number_; }
    QString GetName() const override { return name_; }
    bool HasLibraryDevice() const override { return true; }

private:
    int number_;
    QString name_;
};

// Gives the list these parts for its sites, and its hooks into them: the dynamic commands with
// their enable and check state, and the main menu's site and devices menus.
void SiteListUseMenus(CSiteList &list, CSiteMenuParts &parts);
