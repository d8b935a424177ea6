/*
 * Creates and deletes a site's user screens and keeps the site's menu in step. Both operations
 * change the screen list and the server first, then reload the server configuration, and only then
 * rebuild the menu. Editor and window actions arrive as optional callbacks in screen_site_app_t,
 * tested before each call. One application-wide set of them is kept here behind a mutex, while
 * AddNewScreen and DeleteScreenByName use the set passed to them.
 */
#include "screens/screen_site_ops.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>

#include "screens/screen_list.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// A local static is built on first use, so the lock and the stored callbacks are ready even for a
// caller running during static initialisation.
std::mutex &sso_lock()
{
    static std::mutex lock;
    return lock;
}

screen_site_app_t &sso_app()
{
    static screen_site_app_t app;
    return app;
}

} // namespace

void SetScreenSiteApp(const screen_site_app_t &app)
{
    std::lock_guard<std::mutex> hold(sso_lock());
    sso_app() = app;
}

// Returns a copy taken under the lock, so callbacks are run without holding it, and a callback may
// itself call SetScreenSiteApp.
screen_site_app_t ScreenSiteApp()
{
    std::lock_guard<std::mutex> hold(sso_lock());
    return sso_app();
}

// With "Ekran 1" and "Ekran 3" taken, n = 1 is rejected and n = 2 gives "Ekran 2". The comparison
// is exact, case included.
std::string ScreenFreeName(const std::vector<std::string> &names)
{
    // Bounded: one of the first names.size() + 1 numbers is free.
    for (size_t n = 1; n <= names.size() + 1; ++n) {
        const std::string name = vqxw::format_string(vqxw::IDS_SCREEN_DEFAULT_NAME, static_cast<int>(n)).toStdString();
        if (std::find(names.begin(), names.end(), name) == names.end())
            return name;
    }
    return std::string();
}

bool AddNewScreen(CSite &site, const screen_site_app_t &app)
{
    CCollectiveScreenList &list = ScreenListOf(site);
    // The transfer is set before SaveScreen, so that saving uses this site and this parent window.
    list.SetTransfer(ScreenListSiteTransfer(&site, app.parent));
    std::vector<std::string> names;
    list.GetNames(names);
    auto screen = CreateCollectiveScreen();
    screen->name = ScreenFreeName(names);
    const std::string id = site.GetLoggedUserId().toStdString();
    if (!id.empty())
        screen->users.push_back(id);
    // Copied out before saving, so the editor call below does not depend on screen.
    const std::string name = screen->name;
    if (!list.SaveScreen(screen))
        return false;
    // The server's configuration names the new screen now: the menus follow it.
    site.Config().LoadServerConfig(true);
    RebuildScreenMenu(site);
    if (app.open_new_editor)
        app.open_new_editor(site, name);
    return true;
}

bool DeleteScreenByName(CSite &site, const std::string &name, const screen_site_app_t &app)
{
    // activate_editor does two jobs: it reports an open editor and brings it to the front, so the
    // user sees the warning beside the screen concerned. Without the callback the deletion goes on
    // to the question.
    if (app.activate_editor && app.activate_editor(site, name)) {
        vqxw::message_box(app.parent, vqxw::load_string(vqxw::IDS_SCREEN_DELETE_IN_EDIT), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return false;
    }
    // The two-argument arg() replaces both markers in one pass, so a screen name that contains %1
    // is shown as it is.
    const QString question = QStringLiteral("%1 %2?")
                                 .arg(vqxw::load_string(vqxw::IDS_SCREEN_DELETE_QUESTION), QString::fromStdString(name));
    if (vqxw::message_box(app.parent, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    // Views are closed only after the user agreed, and before the screen leaves the list.
    if (app.close_views)
        app.close_views(site, name);
    CCollectiveScreenList &list = ScreenListOf(site);
    list.DeleteScreen(name);
    const screen_list_transfer_t transfer = ScreenListSiteTransfer(&site, app.parent);
    // Zero means success. The local entry is already gone at this point, whatever the server
    // answers.
    const bool deleted = transfer.remove(name) == 0;
    if (!deleted)
        transfer.show_error();
    // Runs after a failed removal as well, so the menu is rebuilt from freshly loaded
    // configuration in both cases.
    site.Config().LoadServerConfig(true);
    RebuildScreenMenu(site);
    if (app.refresh_all)
        app.refresh_all();
    return deleted;
}

void RebuildScreenMenu(CSite &site)
{
    if (CSiteMenu *menu = site.Menu())
        menu->RebuildScreenMenu();
}
