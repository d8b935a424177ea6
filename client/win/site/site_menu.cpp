/*
 * Keeps the commands of one site's menus in a map from command id to item and fills Qt menus from
 * it on demand. The site's own commands, its screens and its devices each register through
 * AddCommand, and each action put into a menu carries its id. A click returns by that id to
 * OnCommand, which hands device items to the device and site items to run_site_command or the
 * host; OnUpdateCommand answers the enabled state the same way. The device list is guarded by a
 * recursive lock, since building one menu calls back into others. CSiteMenuParts holds one such
 * menu per site, and SiteListUseMenus connects them to the site list.
 */
#include "site/site_menu.h"
#include "site/site_logdata.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "common/convert.h"
#include "common/log.h"
#include "site/site.h"
#include "site/site_files.h"
#include "site/site_reports.h"
#include "site/site_list.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"

namespace {

const char kSiteMenuLog[] = "site-menu";

// The site menu: caption and command, in menu order (0/0: a separator).
struct sitemenu_entry {
    unsigned caption;
    int command;
};
constexpr sitemenu_entry sitemenu_entries[] = {
    {vqxw::IDS_SITEMENU_CONNECT, SITE_CMD_CONNECT},
    {vqxw::IDS_SITEMENU_DISCONNECT, SITE_CMD_DISCONNECT},
    {0, SITE_CMD_SEPARATOR},
    {vqxw::IDS_SITEMENU_CONFIG_BASIC, SITE_CMD_CONFIG_BASIC},
    {vqxw::IDS_SITEMENU_CONFIG_ADVANCED, SITE_CMD_CONFIG_ADVANCED},
    {vqxw::IDS_SITEMENU_ALARMS, SITE_CMD_ALARMS},
    {0, SITE_CMD_SEPARATOR},
    {vqxw::IDS_SITEMENU_INFO, SITE_CMD_INFO},
    {vqxw::IDS_SITEMENU_CALIBRATIONS, SITE_CMD_CALIBRATIONS},
    {vqxw::IDS_SITEMENU_ACTIVE_USERS, SITE_CMD_ACTIVE_USERS},
    {vqxw::IDS_SITEMENU_MESSAGES, SITE_CMD_MESSAGES},
    {0, SITE_CMD_SEPARATOR},
    {vqxw::IDS_SITEMENU_DATABASE, SITE_CMD_DATABASE},
    {vqxw::IDS_SITEMENU_ARCHIVE_TRANSFER, SITE_CMD_ARCHIVE_TRANSFER},
    {0, SITE_CMD_SEPARATOR},
    {vqxw::IDS_SITEMENU_ACTIVE_ALARMS, SITE_CMD_ACTIVE_ALARMS},
    {0, SITE_CMD_SEPARATOR},
    {vqxw::IDS_SITEMENU_PDF_REPORTS, SITE_CMD_PDF_REPORTS},
    {vqxw::IDS_SITEMENU_ADD_NOTE, SITE_CMD_ADD_NOTE},
    {0, SITE_CMD_SEPARATOR},
    {vqxw::IDS_SITEMENU_CONFIG_REPORT, SITE_CMD_CONFIG_REPORT},
};

// Documents of a site that close with it, by document class.
const char *const sitemenu_site_documents[] = {
    "CDocActiveAlarms", "CDocVars", "CDocLogDataCache", "CDocVar", "CDocNoteEditor",
};
// Documents of every site that close with any of them.
const char *const sitemenu_all_site_documents[] = {"CDocCollective", "CDocCollectiveEditor"};

// Binds the item's map id to the action, separators included, so that a chosen action can be
// traced back to its entry by number alone. Command 0 is what makes a separator.
QAction *sitemenu_add(QMenu *menu, int id, const CSiteMapItem &item)
{
    QAction *a = item.command == 0 ? menu->addSeparator() : menu->addAction(item.caption);
    return vqxw::bind_action(a, static_cast<unsigned>(id));
}

// A disabled line of plain text, bound to no command id; it stands in where a menu has nothing to
// list.
void sitemenu_add_grayed(QMenu *menu, unsigned text_id)
{
    menu->addAction(vqxw::load_string(text_id))->setEnabled(false);
}

// Device names that are listed after all others.
const char *const kSiteDeviceLastPrefixes[] = {"alarm/", nullptr};

} // namespace

// --- device defaults -----------------------------------------------------------------------

namespace {

// The devices let go while a wait held them (user-interface thread).
std::vector<std::unique_ptr<CSiteMenuDevice>> &retired_devices()
{
    // One list for the whole process, created at the first use, so a device outlives the menu that
    // let it go.
    static std::vector<std::unique_ptr<CSiteMenuDevice>> devices;
    return devices;
}

// Does nothing for a device that is not in the list.
void delete_retired(CSiteMenuDevice *device)
{
    auto &list = retired_devices();
    auto it = std::find_if(list.begin(), list.end(),
                           [device](const auto &d) { return d.get() == device; });
    if (it == list.end())
        return;
    // The device leaves the list before it is destroyed at the end of the function, so its
    // destructor runs with the list already consistent.
    std::unique_ptr<CSiteMenuDevice> gone = std::move(*it);
    list.erase(it);
}

} // namespace

// Takes ownership in every case. A device nobody waits on is destroyed on return; one with holds
// moves to the retired list and lives until its last EndWait.
void CSiteMenuDevice::Dispose(std::unique_ptr<CSiteMenuDevice> device)
{
    if (!device)
        return;
    if (device->wait_.holds.load() == 0)
        return; // deleted here
    device->wait_.retired = true;
    retired_devices().push_back(std::move(device));
}

// Drops one hold. With two holds the first call leaves 1 and returns; the second leaves 0 and goes
// on only if Dispose has retired the device meanwhile. A device that is not retired still belongs
// to its owner, so nothing is deleted.
void CSiteMenuDevice::EndWait()
{
    if (--wait_.holds > 0 || !wait_.retired.load())
        return;
    // Deleted once the operation that waited has returned to the event loop.
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to defer to, so the device is destroyed
    // here and no member may be touched afterwards.
    if (app == nullptr) {
        delete_retired(this);
        return;
    }
    // The holds are read again when the timer fires: a wait begun in between keeps the device, and
    // the end of that wait schedules the deletion anew.
    QTimer::singleShot(0, app, [this] {
        if (wait_.holds.load() == 0)
            delete_retired(this);
    });
}

size_t CSiteMenuDevice::RetiredCount() { return retired_devices().size(); }

// A device that overrides none of these has an empty caption and no enabled command, and executing
// a command on it does nothing.
QString CSiteMenuDevice::GetCommandCaption(int, int) const { return QString(); }
int CSiteMenuDevice::ExecuteCommand(int, int, int) { return 0; }
bool CSiteMenuDevice::IsCommandEnabled(int, int) const { return false; }
// Passes the work to the site's menu, which holds the device's command ids. A site without a menu
// leaves the given menu as it was.
void CSiteMenuDevice::BuildMenu(CSite &site, QMenu *menu, bool other_only)
{
    if (site.Menu() != nullptr)
        site.Menu()->BuildDeviceMenu(this, menu, other_only);
}

// --- host defaults -------------------------------------------------------------------------

int CSiteMenuHost::AddImage(int) { return -1; }
// By default no device is hidden and there are no screens, so BuildScreenMenu registers just its
// "add" entry.
bool CSiteMenuHost::CanSeeDevice(CSite &, int) { return true; }
std::vector<QString> CSiteMenuHost::ScreenNames(CSite &) { return {}; }
namespace {

// A template that can open its window: its document, view and frame factories are there.
bool sitemenu_can_open(const vqxw::doc_template *tpl)
{
    return tpl != nullptr && tpl->make_document && tpl->make_view && tpl->make_frame;
}

} // namespace

// Answers whether the window or dialog behind a command exists, not whether the site's state
// permits it; site_command_enabled joins the two. The default Documents() is null, so the database
// and active alarms commands need a host that supplies a registry.
bool CSiteMenuHost::HasSiteCommand(CSite &, int command)
{
    vqxw::doc_template_registry *docs = Documents();
    switch (command) {
    case SITE_CMD_INFO:
        return site_info_dialog.available();
    case SITE_CMD_CONFIG_BASIC:
        return static_cast<bool>(SiteConfigSheets().basic);
    case SITE_CMD_CONFIG_ADVANCED:
        return static_cast<bool>(SiteConfigSheets().advanced);
    case SITE_CMD_ALARMS:
        return static_cast<bool>(SiteConfigSheets().alarms);
    case SITE_CMD_CONFIG_REPORT:
        return SiteConfigReportAvailable();
    case SITE_CMD_DATABASE:
        return docs != nullptr && sitemenu_can_open(SiteCacheTemplate(docs, "CViewLogData"));
    case SITE_CMD_ACTIVE_ALARMS:
        // Several templates may share the document class; one that can open its window is enough.
        if (docs != nullptr)
            for (const auto &tpl : docs->templates())
                if (tpl->document_class == QLatin1String("CDocActiveAlarms") && sitemenu_can_open(tpl.get()))
                    return true;
        return false;
    case SITE_CMD_MESSAGES:
        return site_messages_dialog.available();
    case SITE_CMD_CALIBRATIONS:
        return site_calibrations_dialog.available();
    case SITE_CMD_PDF_REPORTS:
        return site_report_templates_dialog.available();
    case SITE_CMD_ARCHIVE_TRANSFER:
        return site_archive_copy_dialog.available();
    // The user-screen operations are not in the program yet.
    default:
        return false;
    }
}

// Asks HasSiteCommand first, so a command without its window is refused even when called directly.
bool CSiteMenuHost::RunSiteCommand(CSite &site, int command, const QString &)
{
    if (!HasSiteCommand(site, command))
        return false;
    switch (command) {
    case SITE_CMD_INFO:
        return site.Config().ShowServerInfo();
    case SITE_CMD_CONFIG_BASIC:
        // The comma drops the call's own result: true here means that the command was taken, not
        // that the user changed anything. The cases without the comma return what their call
        // reports.
        return site.Config().ConfigureBasic(0), true;
    case SITE_CMD_CONFIG_ADVANCED:
        return site.Config().ConfigureAdvanced(0), true;
    case SITE_CMD_ALARMS:
        return site.Config().ConfigureAlarms(0), true;
    case SITE_CMD_CONFIG_REPORT:
        return site.Config().ConfigReport(), true;
    case SITE_CMD_DATABASE:
        return site.LogData().OpenLogData(nullptr, true), true;
    case SITE_CMD_ACTIVE_ALARMS:
        return site.Alarms().OpenActiveAlarms(), true;
    case SITE_CMD_MESSAGES:
        return site.Config().ShowServerMessages();
    case SITE_CMD_CALIBRATIONS:
        return site.Config().EditCalibrationCertificates(), true;
    case SITE_CMD_PDF_REPORTS:
        return site.Reports().EditReportTemplates();
    case SITE_CMD_ARCHIVE_TRANSFER:
        return site.Files().ArchiveFileTransfer(), true;
    default:
        return false;
    }
}
vqxw::doc_template_registry *CSiteMenuHost::Documents() { return nullptr; }

// One plain entry device for each device the site knows, with its number and name. The caller owns
// them until CreateDevices hands them to the menu's list.
std::vector<std::unique_ptr<CSiteMenuDevice>> CSiteMenuHost::MakeDevices(CSite &site)
{
    std::vector<std::unique_ptr<CSiteMenuDevice>> out;
    for (const auto &[number, entry] : site.devices())
        out.push_back(std::make_unique<CSiteEntryDevice>(number, QString::fromStdString(entry.name)));
    return out;
}

// --- CSite's side ----------------------------------------------------------------------------

bool CSite::OnCommand(int id) { return menu_ != nullptr && menu_->OnCommand(id); }

// False tells the caller that the id is not one of this site's, which is also the answer while the
// site has no menu.
bool CSite::OnUpdateCommand(int id, vqxw::command_ui &ui)
{
    return menu_ != nullptr && menu_->OnUpdateCommand(id, ui);
}

// --- CSiteMenu -----------------------------------------------------------------------------

CSiteMenu::CSiteMenu(CSite &site, CSiteMenuHost &host) : site_(site), host_(host) {}

// Gives all ids back to the host, which therefore must outlive the menu, as must the site.
CSiteMenu::~CSiteMenu()
{
    for (const auto &[id, item] : map_)
        host_.ReleaseCommandId(id);
    // The site's pointer is cleared only while it still names this menu, so a menu set later in
    // its place stays.
    if (site_.Menu() == this)
        site_.SetMenu(nullptr);
}

// Registers one command and returns its id, or 0 when the host has none free, in which case
// nothing is stored. A command registered before with the same properties keeps its id and has its
// caption and image refreshed, so what is already bound to that id goes on working.
int CSiteMenu::AddCommand(std::vector<int> *list, CSiteMenuDevice *device, int caption_id,
                          int icon_id, int on_tool_bar, int in_panel, int command, int variant,
                          int other_commands, int is_default, int argument, const QString &text)
{
    int id = 0;
    // Separators skip the search: they all look alike and would otherwise collapse into a single
    // id.
    if (command != 0) {
        for (const auto &[key, r] : map_) {
            // Every property but caption and icon takes part. The edit commands of two screens,
            // for instance, differ in text alone, and without that comparison the second screen
            // would take over the id of the first.
            if (r.device == device && r.on_tool_bar == on_tool_bar &&
                r.other_commands == other_commands && r.is_default == is_default &&
                r.argument == argument && r.in_panel == in_panel && r.command == command &&
                r.variant == variant && r.text == text) {
                id = key;
                break;
            }
        }
    }
    if (id == 0) {
        id = host_.AllocateCommandId();
        if (id == 0) {
            sys_log_print(nullptr, SYS_LOG_WARNING, kSiteMenuLog, "no free command id for command %d", command);
            return 0;
        }
    }

    CSiteMapItem item;
    item.device = device;
    item.caption_id = caption_id;
    // The caption comes from the device itself, from the string table, or, for caption id 0, stays
    // empty as separators need.
    if (caption_id == SITE_CAPTION_DEVICE && device != nullptr)
        item.caption = device->GetCommandCaption(command, argument);
    else if (caption_id != 0 && caption_id != SITE_CAPTION_DEVICE)
        item.caption = vqxw::load_string(static_cast<unsigned>(caption_id));
    item.image = icon_id != 0 ? host_.AddImage(icon_id) : -1;
    item.on_tool_bar = on_tool_bar;
    item.other_commands = other_commands;
    item.is_default = is_default;
    item.in_panel = in_panel;
    item.command = command;
    item.variant = variant;
    item.argument = argument;
    item.text = text;
    // The entry is about to be overwritten by a newly built one, so the open window is carried
    // over; otherwise OpenDeviceWindow would forget it and open another.
    auto old = map_.find(id);
    if (old != map_.end() && old->second.device == device)
        item.window = old->second.window;
    map_[id] = item;
    // A refreshed command keeps its place in the list, and so in the menu; a new id goes to the
    // end.
    if (list != nullptr && std::find(list->begin(), list->end(), id) == list->end())
        list->push_back(id);
    return id;
}

// Matches by the device's address, not its name or number. The callers hold lock_ and use the
// result under it.
CSiteDeviceListItem *CSiteMenu::find_item(CSiteMenuDevice *device)
{
    for (auto &item : devices_)
        if (item->device.get() == device)
            return item.get();
    return nullptr;
}

// Registers a device's commands, or refreshes them if the device is already listed. A new device
// becomes the property of the menu's list, so the caller must not delete it. The returned entry
// belongs to the list too; null comes back only for a null device.
CSiteDeviceListItem *CSiteMenu::RegisterDeviceCommands(CSiteMenuDevice *device)
{
    if (device == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    CSiteDeviceListItem *item = find_item(device);
    std::unique_ptr<CSiteDeviceListItem> fresh;
    if (item == nullptr) {
        fresh = std::make_unique<CSiteDeviceListItem>();
        fresh->device.reset(device);
        item = fresh.get();
    }
    // Asked once and remembered, so that Lock and Unlock stay paired whatever the device would
    // answer later.
    const bool locked = device->HasLibraryDevice();
    if (locked)
        device->Lock();
    if (const site_command_row_t *row = device->GetCommandTable()) {
        for (; row->command != SITE_COMMAND_TABLE_END; ++row) {
            // A row without a predicate is always taken; otherwise the device's present state
            // decides whether the command is registered.
            if (row->predicate != nullptr && !row->predicate(*device, row->command))
                continue;
            AddCommand(&item->ids, device, row->caption_id, row->icon, row->on_tool_bar,
                       row->in_panel, row->command, row->variant, 0, row->is_default,
                       row->argument, QString());
        }
    }
    if (locked)
        device->Unlock();
    // Every device gets this entry after its table, even one without a table. It is marked as a
    // tool bar command, so BuildDeviceMenu leaves it out when only the other commands are wanted,
    // and RemoveDeviceMenu keeps its id.
    AddCommand(&item->ids, device, static_cast<int>(vqxw::IDS_SITEMENU_OTHER_COMMANDS),
               SITE_DEVICE_OTHER_ICON, 1, 0, SITE_DEVICE_OTHER_COMMANDS, 0, 1, 0, 0, QString());
    // A new entry joins the list only with its ids filled in. AddDeviceListItem takes the same
    // lock again, which the recursive mutex allows.
    if (fresh)
        AddDeviceListItem(std::move(fresh));
    return item;
}

// Inserts the entry in name order and takes ownership; an entry whose device is already listed is
// dropped.
void CSiteMenu::AddDeviceListItem(std::unique_ptr<CSiteDeviceListItem> item)
{
    if (!item)
        return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto &e : devices_)
        if (e.get() == item.get() || (item->device && e->device == item->device))
            return;
    // The site's pseudo device has no device of the client library: it stays last.
    const auto pseudo = [](const CSiteDeviceListItem &e) {
        return !e.device || !e.device->HasLibraryDevice();
    };
    if (pseudo(*item)) {
        devices_.push_back(std::move(item));
        return;
    }
    const QByteArray name = item->device->GetName().toUtf8();
    // Goes before the first entry that is a pseudo device or whose name does not sort lower. With
    // B, D and the pseudo device listed, C lands before D and Z before the pseudo device. The
    // pseudo test comes first, which also keeps an entry without a device from being asked its
    // name.
    auto pos = std::find_if(devices_.begin(), devices_.end(), [&](const auto &e) {
        return pseudo(*e) ||
               string_compare_natural(e->device->GetName().toUtf8().constData(),
                                      name.constData(), kSiteDeviceLastPrefixes) >= 0;
    });
    devices_.insert(pos, std::move(item));
}

// Ownership passes with release() to the list. Devices already listed stay; ClearMenus is what
// empties the list.
bool CSiteMenu::CreateDevices()
{
    for (auto &device : host_.MakeDevices(site_))
        RegisterDeviceCommands(device.release());
    return true;
}

// Expects an empty site_ids_, as ClearMenus leaves it: on a repeat the commands would be found
// again, but each separator would get a new id and be appended once more.
void CSiteMenu::BuildSiteMenu()
{
    for (const auto &e : sitemenu_entries)
        AddCommand(&site_ids_, nullptr, static_cast<int>(e.caption), 0, 0, 1, e.command, 0, 0, 0,
                   0, QString());
}

// A user without the screen right gets no screen commands, which still counts as success. The
// "add" command carries no text, while each screen's edit and delete commands carry the screen's
// name; AppendScreenMenu tells them apart by this.
bool CSiteMenu::BuildScreenMenu()
{
    if ((site_.GetRights() & SITE_RIGHT_SCREENS) == 0)
        return true;
    AddCommand(&screen_ids_, nullptr, static_cast<int>(vqxw::IDS_SITEMENU_ADD_SCREEN), 0, 0, 0,
               SITE_CMD_ADD_SCREEN, 0, 0, 0, 0, QString());
    for (const QString &name : host_.ScreenNames(site_)) {
        AddCommand(&screen_ids_, nullptr, static_cast<int>(vqxw::IDS_SITEMENU_EDIT_SCREEN), 0, 0,
                   0, SITE_CMD_EDIT_SCREEN, 0, 0, 0, 0, name);
        AddCommand(&screen_ids_, nullptr, static_cast<int>(vqxw::IDS_SITEMENU_DELETE_SCREEN), 0,
                   0, 0, SITE_CMD_DELETE_SCREEN, 0, 0, 0, 0, name);
    }
    return true;
}

// The old ids leave the map and the list before the new ones are requested. The host may hand out
// a released id again, so a stale one in the list could point at another command's entry.
bool CSiteMenu::RebuildScreenMenu()
{
    for (int id : screen_ids_) {
        map_.erase(id);
        host_.ReleaseCommandId(id);
    }
    screen_ids_.clear();
    return BuildScreenMenu();
}

const CSiteMapItem *CSiteMenu::FindMenuItem(int id) const
{
    auto it = map_.find(id);
    return it == map_.end() ? nullptr : &it->second;
}

// The first switch settles the commands this class runs itself, by the connection alone. The rest
// need both their rule and a window that the host has; separators and unknown commands are never
// enabled.
bool CSiteMenu::site_command_enabled(const CSiteMapItem &item) const
{
    const bool connected = site_.IsConnected();
    switch (item.command) {
    case SITE_CMD_CONNECT:
        return !connected;
    case SITE_CMD_DISCONNECT:
    case SITE_CMD_ACTIVE_USERS:
    case SITE_CMD_ADD_NOTE:
        return connected;
    default:
        break;
    }
    // The commands of other parts' windows: by their rule, and only while the window is there.
    bool rule = false;
    switch (item.command) {
    case SITE_CMD_INFO:
        rule = true;
        break;
    case SITE_CMD_CONFIG_BASIC:
    case SITE_CMD_CONFIG_ADVANCED:
    case SITE_CMD_ALARMS:
        // The site at the path "local_internal:" can be configured without a connection, any other
        // only while connected.
        rule = site_.path() == "local_internal:" || connected;
        break;
    case SITE_CMD_ARCHIVE_TRANSFER:
        rule = connected && site_.kind() == VQXC_SITE_REMOTE;
        break;
    case SITE_CMD_DATABASE:
    case SITE_CMD_MESSAGES:
    case SITE_CMD_ACTIVE_ALARMS:
    case SITE_CMD_CONFIG_REPORT:
    case SITE_CMD_CALIBRATIONS:
    case SITE_CMD_PDF_REPORTS:
    case SITE_CMD_ADD_SCREEN:
    case SITE_CMD_EDIT_SCREEN:
    case SITE_CMD_DELETE_SCREEN:
        rule = connected;
        break;
    default:
        return false;
    }
    // The host is asked only when the rule holds. Its default answer for the screen commands is
    // no, so they stay disabled until a host provides them.
    return rule && host_.HasSiteCommand(site_, item.command);
}

// Runs a command that OnCommand has found enabled. What the host does not recognise is dropped
// silently, since its result is not used.
void CSiteMenu::run_site_command(const CSiteMapItem &item)
{
    switch (item.command) {
    case SITE_CMD_CONNECT:
        site_.Connect(true);
        return;
    case SITE_CMD_DISCONNECT:
        site_.Disconnect(true);
        return;
    case SITE_CMD_ACTIVE_USERS:
        site_.Config().ShowUserList(QApplication::activeWindow());
        return;
    case SITE_CMD_ADD_NOTE:
        // Device number 0 makes the note's path "<site id>:0".
        if (!OpenNote(0))
            sys_log_print(nullptr, SYS_LOG_NOTICE, kSiteMenuLog, "no note editor for site %u",
                          site_.GetId());
        return;
    default:
        host_.RunSiteCommand(site_, item.command, item.text);
        return;
    }
}

// True means that the id belongs to this menu, even if the command was disabled and nothing ran;
// false lets the caller try elsewhere.
bool CSiteMenu::OnCommand(int id)
{
    auto it = map_.find(id);
    if (it == map_.end())
        return false;
    // A copy: the action may clear the map (disconnect) or register again (connect).
    const CSiteMapItem item = it->second;
    if (item.device != nullptr)
        item.device->ExecuteCommand(item.command, item.variant, item.argument);
    else if (site_command_enabled(item))
        run_site_command(item);
    return true;
}

// Uses the same rule as OnCommand for the site's commands, so what is shown enabled is what would
// run. Device commands are judged by the device.
bool CSiteMenu::OnUpdateCommand(int id, vqxw::command_ui &ui)
{
    auto it = map_.find(id);
    if (it == map_.end())
        return false;
    const CSiteMapItem &item = it->second;
    if (item.device != nullptr)
        ui.enable(item.device->IsCommandEnabled(item.command, item.argument));
    else
        ui.enable(site_command_enabled(item));
    return true;
}

void CSiteMenu::AppendSiteMenu(QMenu *menu)
{
    for (int id : site_ids_)
        if (const CSiteMapItem *item = FindMenuItem(id))
            sitemenu_add(menu, id, *item);
}

// For screen A of A and B this adds the common "add" entry and then A's edit and delete entries;
// those of B are passed over.
void CSiteMenu::AppendScreenMenu(const QString &screen, QMenu *menu)
{
    for (int id : screen_ids_) {
        const CSiteMapItem *item = FindMenuItem(id);
        if (item != nullptr && (item->text.isEmpty() || item->text == screen))
            sitemenu_add(menu, id, *item);
    }
}

// Lays out a device's commands by their variant: 0 goes into the menu itself, -1 opens a submenu
// under its caption, and any other value goes into the submenu opened last, or is left out when
// none is open. With other_only set, tool bar and default commands are skipped.
void CSiteMenu::BuildDeviceMenu(CSiteMenuDevice *device, QMenu *menu, bool other_only)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    CSiteDeviceListItem *entry = find_item(device);
    if (entry == nullptr)
        return;
    // True until a command is added after the start or after a separator. It keeps a menu from
    // beginning with a separator and a run of separators from showing more than one.
    bool fresh = true;
    bool pending = false;
    int pending_variant = 0, pending_id = 0;
    QMenu *open = nullptr;
    for (int id : entry->ids) {
        const CSiteMapItem *item = FindMenuItem(id);
        if (item == nullptr)
            continue;
        if (other_only && (item->on_tool_bar != 0 || item->is_default != 0)) {
            // Skipping a command also closes the current submenu, so that the children of a
            // skipped heading do not end up in the submenu before it.
            if (item->command != 0)
                open = nullptr;
            continue;
        }
        if (item->command == 0) {
            if (!fresh) {
                // A separator is only noted here and drawn when a further command follows, so none
                // is left at the end of the menu.
                pending = true;
                pending_variant = item->variant;
                pending_id = id;
            }
            fresh = true;
            continue;
        }
        if (pending) {
            // The separator's own variant picks its place: 0 draws it in the menu, -1 draws
            // nothing, and other values draw it in the open submenu.
            if (pending_variant == 0) {
                vqxw::bind_action(menu->addSeparator(), static_cast<unsigned>(pending_id));
            } else if (pending_variant > 0 || pending_variant < -1) {
                if (open == nullptr)
                    continue; // the separator stays pending
                vqxw::bind_action(open->addSeparator(), static_cast<unsigned>(pending_id));
            }
            pending = false;
        }
        bool added = false;
        if (item->variant == 0) {
            sitemenu_add(menu, id, *item);
            added = true;
        } else if (item->variant == -1) {
            open = menu->addMenu(item->caption);
            added = true;
        } else if (open != nullptr) {
            sitemenu_add(open, id, *item);
            added = true;
        }
        if (added)
            fresh = false;
    }
}

// Offers the variants of one command as a flat list: entries with the same command and a variant
// above 0. False means there were none and the menu is unchanged.
bool CSiteMenu::BuildDevicePopup(CSiteMenuDevice *device, int command, QMenu *menu)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    CSiteDeviceListItem *entry = find_item(device);
    if (entry == nullptr)
        return false;
    bool any = false;
    for (int id : entry->ids) {
        const CSiteMapItem *item = FindMenuItem(id);
        if (item != nullptr && item->command == command && item->variant > 0) {
            sitemenu_add(menu, id, *item);
            any = true;
        }
    }
    return any;
}

// The lock is held only while the popup is filled, not while it waits for the user. True means
// that the popup was shown, whether or not something was chosen.
bool CSiteMenu::ShowDevicePopup(CSiteMenuDevice *device, int command)
{
    QMenu popup(QApplication::activeWindow());
    if (!BuildDevicePopup(device, command, &popup))
        return false;
    QAction *chosen = popup.exec(QCursor::pos());
    const unsigned id = vqxw::action_command(chosen);
    if (id != 0)
        OnCommand(static_cast<int>(id));
    return true;
}

// Adds one device's submenu, either at the end or, when sorted, before the first entry whose text
// does not sort lower. A pseudo device is appended even then.
void CSiteMenu::add_device_popup(QMenu *menu, CSiteDeviceListItem &item, bool sorted,
                                 bool empty_entry)
{
    const QString name = item.device->GetName();
    auto *popup = new QMenu(name, menu);
    // Comes back to BuildDeviceMenu, which locks the list again; the callers already hold that
    // lock.
    item.device->BuildMenu(site_, popup, false);
    if (empty_entry && item.ids.empty())
        sitemenu_add_grayed(popup, vqxw::IDS_SITEMENU_EMPTY);
    QAction *before = nullptr;
    if (sorted && item.device->HasLibraryDevice()) {
        const QByteArray key = name.toUtf8();
        for (QAction *a : menu->actions()) {
            const QString text = a->text().left(1024);
            // Separators have no text and take no part in the order.
            if (text.isEmpty())
                continue;
            if (string_compare_natural(text.toUtf8().constData(), key.constData(), nullptr) >= 0) {
                before = a;
                break;
            }
        }
    }
    if (before != nullptr)
        menu->insertMenu(before, popup);
    else
        menu->addMenu(popup);
}

// Shows a single grayed line when the site is not connected or has no devices. When devices exist
// but the host hides them all, the menu gets nothing.
void CSiteMenu::FillDevicesMenu(QMenu *menu)
{
    if (!site_.IsConnected()) {
        sitemenu_add_grayed(menu, vqxw::IDS_SITEMENU_NOT_CONNECTED);
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (devices_.empty()) {
        sitemenu_add_grayed(menu, vqxw::IDS_SITEMENU_NO_DEVICES);
        return;
    }
    for (auto &item : devices_)
        if (host_.CanSeeDevice(site_, item->device->GetNumber()))
            add_device_popup(menu, *item, true, true);
}

// Fills the submenu of the action at the given index. An index out of range, or an action without
// a submenu, is ignored. The devices come in list order, with no line for an empty one.
void CSiteMenu::FillDevicesSubmenu(QMenu *menu, int position)
{
    const QList<QAction *> actions = menu->actions();
    if (position < 0 || position >= actions.size() || actions[position]->menu() == nullptr)
        return;
    QMenu *sub = actions[position]->menu();
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto &item : devices_)
        if (item->device && host_.CanSeeDevice(site_, item->device->GetNumber()))
            add_device_popup(sub, *item, false, false);
}

// Opens the window of a device's command, or brings forward the one that its entry remembers. The
// result tells whether the command is registered, not whether a window opened: it is true even
// without a document registry.
bool CSiteMenu::OpenDeviceWindow(CSiteMenuDevice *device, int command, vqxw::doc_template *tpl,
                                 bool new_window)
{
    auto it = std::find_if(map_.begin(), map_.end(), [&](const auto &e) {
        return e.second.device == device && e.second.command == command;
    });
    if (it == map_.end())
        return false;
    vqxw::doc_template_registry *docs = host_.Documents();
    if (docs == nullptr)
        return true;
    CSiteMapItem &item = it->second;
    if (item.window == nullptr || new_window) {
        // Site 3 and device 12 give "3:12". CloseSiteWindows recognises a site's documents by the
        // part up to the colon.
        const QString path = QStringLiteral("%1:%2").arg(site_.GetId()).arg(device->GetNumber());
        // A failed open leaves the remembered window as it was; a further window replaces it as
        // the one to activate next time.
        if (vqxw::document *doc = docs->open_document(tpl, path))
            item.window = doc;
    } else {
        SiteActivateDocument(item.window);
    }
    return true;
}

// Brings the frame of the document's first view to the front, or the view itself if it has no
// frame. A document without views is left alone.
void SiteActivateDocument(vqxw::document *doc)
{
    const auto views = doc->views();
    if (views.empty())
        return;
    QWidget *frame = doc->frame_of(views.front());
    if (frame == nullptr)
        frame = views.front();
    // A minimized window has to be restored first: show() alone would leave it minimized.
    if (frame->isMinimized())
        frame->showNormal();
    frame->show();
    frame->activateWindow();
    frame->raise();
}

// Has to be told of a document that goes away, or OpenDeviceWindow would later activate a pointer
// to a destroyed one. Returns whether an entry held it.
bool CSiteMenu::ForgetDocument(vqxw::document *document)
{
    for (auto &[id, item] : map_) {
        if (item.window == document) {
            item.window = nullptr;
            return true;
        }
    }
    return false;
}

// Opens a note for the device in the first template of the note editor's class. False covers a
// site not connected, no registry, no such template and a failed open alike.
bool CSiteMenu::OpenNote(int device_number)
{
    if (!site_.IsConnected())
        return false;
    vqxw::doc_template_registry *docs = host_.Documents();
    if (docs == nullptr)
        return false;
    for (const auto &tpl : docs->templates()) {
        if (tpl->document_class != QLatin1String("CDocNoteEditor"))
            continue;
        const QString path = QStringLiteral("%1:%2").arg(site_.GetId()).arg(device_number);
        return docs->open_document(tpl.get(), path) != nullptr;
    }
    return false;
}

// Closes in two rounds: first the windows remembered by the commands, then the site's remaining
// documents, found by class and path.
void CSiteMenu::CloseSiteWindows()
{
    vqxw::doc_template_registry *docs = host_.Documents();
    std::vector<vqxw::document *> held;
    for (auto &[id, item] : map_) {
        if (item.window != nullptr)
            held.push_back(item.window);
        // The pointers are cleared before any document closes, and also when there is no registry,
        // so no entry keeps a window that is going away.
        item.window = nullptr;
    }
    if (docs == nullptr)
        return;
    for (vqxw::document *d : held)
        docs->close_document(d);
    // The colon belongs to the prefix: for site 3 it is "3:", which does not match a document of
    // site 31 such as "31:4".
    const QString prefix = QStringLiteral("%1:").arg(site_.GetId());
    std::vector<vqxw::document *> close;
    for (const auto &tpl : docs->templates()) {
        const QString &cls = tpl->document_class;
        const bool own = std::any_of(std::begin(sitemenu_site_documents),
                                     std::end(sitemenu_site_documents),
                                     [&](const char *c) { return cls == QLatin1String(c); });
        const bool all = std::any_of(std::begin(sitemenu_all_site_documents),
                                     std::end(sitemenu_all_site_documents),
                                     [&](const char *c) { return cls == QLatin1String(c); });
        if (!own && !all)
            continue;
        // The documents are collected first and closed after the walk, so that closing cannot
        // disturb the lists being walked.
        for (vqxw::document *d : tpl->documents())
            if (all || d->path_name().startsWith(prefix))
                close.push_back(d);
    }
    for (vqxw::document *d : close)
        docs->close_document(d);
}

// Renews a device's commands while the device itself stays listed. Commands on neither the tool
// bar nor the panel lose their ids and are registered afresh; the others keep theirs, because
// AddCommand finds them again.
void CSiteMenu::RemoveDeviceMenu(CSiteMenuDevice *device)
{
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        CSiteDeviceListItem *item = find_item(device);
        if (item == nullptr)
            return;
        std::vector<int> kept;
        for (int id : item->ids) {
            const CSiteMapItem *r = FindMenuItem(id);
            if (r == nullptr || (r->on_tool_bar == 0 && r->in_panel == 0)) {
                host_.ReleaseCommandId(id);
                map_.erase(id);
            } else {
                kept.push_back(id);
            }
        }
        item->ids = std::move(kept);
    }
    RegisterDeviceCommands(device);
}

// Returns the menu to its state before connecting: just the site's own commands, with devices and
// screens empty until CreateDevices and BuildScreenMenu run again. Windows close first, while the
// entries that remember them still exist.
void CSiteMenu::ClearMenus()
{
    CloseSiteWindows();
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        devices_.clear();
    }
    // The entries hold plain pointers to the devices just let go, so they must be dropped before
    // any command is looked up again.
    for (const auto &[id, item] : map_)
        host_.ReleaseCommandId(id);
    map_.clear();
    site_ids_.clear();
    screen_ids_.clear();
    BuildSiteMenu();
}

// The lock is held for the whole round, so a device's OnDataChanged may call back into the menu on
// this thread, while other threads wait for the list.
void CSiteMenu::NotifyDevicesDataChanged()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto &item : devices_)
        item->device->OnDataChanged();
}

// --- CSiteMenuParts --------------------------------------------------------------------------

CSiteMenu *CSiteMenuParts::MenuOf(CSite &site)
{
    std::lock_guard<std::mutex> hold(lock_);
    auto &slot = menus_[&site];
    if (!slot) {
        slot = std::make_unique<CSiteMenu>(site, host_);
        site.SetMenu(slot.get());
    }
    return slot.get();
}

// Looks up without creating, so null means that no menu was ever requested for the site or that it
// was forgotten.
CSiteMenu *CSiteMenuParts::FindMenu(const CSite &site) const
{
    std::lock_guard<std::mutex> hold(lock_);
    auto it = menus_.find(&site);
    return it == menus_.end() ? nullptr : it->second.get();
}

void CSiteMenuParts::Forget(CSite &site)
{
    // Declared outside the locked block so that the menu is destroyed after the lock is released:
    // its destructor calls the host and the site, which must both still exist.
    std::unique_ptr<CSiteMenu> gone;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = menus_.find(&site);
        if (it == menus_.end())
            return;
        gone = std::move(it->second);
        menus_.erase(it);
    }
}

// These calls go through MenuOf, so the first of them for a site also creates its menu.
void CSiteMenuParts::BuildSiteMenu(CSite &site) { MenuOf(site)->BuildSiteMenu(); }
bool CSiteMenuParts::BuildScreenMenu(CSite &site) { return MenuOf(site)->BuildScreenMenu(); }
void CSiteMenuParts::ClearMenus(CSite &site) { MenuOf(site)->ClearMenus(); }
void CSiteMenuParts::CloseSiteWindows(CSite &site) { MenuOf(site)->CloseSiteWindows(); }
bool CSiteMenuParts::CreateDevices(CSite &site) { return MenuOf(site)->CreateDevices(); }

void CSiteMenuParts::NotifyDevicesDataChanged(CSite &site)
{
    // A change of data is no reason to create a menu: a site without one has no listed devices to
    // tell.
    if (CSiteMenu *m = FindMenu(site))
        m->NotifyDevicesDataChanged();
}

// Connects the site list to the menus. Several callbacks keep a reference to parts, so parts must
// outlive their use by the list. Commands and their enabled state go through the site, which knows
// its menu; the filling of menus goes through parts.
void SiteListUseMenus(CSiteList &list, CSiteMenuParts &parts)
{
    list.SetParts(&parts);
    list.site_command = [](CSite &site, int id) { return site.OnCommand(id); };
    list.site_update_command = [](CSite &site, vqxw::command_ui &ui) {
        return site.OnUpdateCommand(static_cast<int>(ui.id()), ui);
    };
    list.fill_site_menu = [&parts](CSite &site, QMenu *menu) {
        if (CSiteMenu *m = parts.MenuOf(site))
            m->AppendSiteMenu(menu);
    };
    list.fill_devices_menu = [&parts](CSite &site, QMenu *menu) {
        if (CSiteMenu *m = parts.MenuOf(site))
            m->FillDevicesMenu(menu);
    };
    list.site_has_devices = [&parts](CSite &site) {
        CSiteMenu *m = parts.MenuOf(site);
        if (m == nullptr)
            return false;
        // The device list may be changed from elsewhere, so even the test for emptiness is made
        // under its lock.
        std::lock_guard<std::recursive_mutex> hold(m->MenuLock());
        return !m->Devices().empty();
    };
}
