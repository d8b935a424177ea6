// The site's operations on its user screens, run from the site menu: a new screen stored and
// opened in the editor, a screen deleted on the server and locally, and the site's entries of
// the screen menu made again. What they need of the application (the editor, the screen
// windows, the refresh of all windows) comes through screen_site_app_t.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CSite;
class QWidget;

struct screen_site_app_t {
    // Opens the screen editor on a screen just stored ("new:").
    std::function<void(CSite &site, const std::string &name)> open_new_editor;
    // Whether an editor of that screen is open; when it is, it is brought to the front.
    std::function<bool(CSite &site, const std::string &name)> activate_editor;
    // Closes the runtime windows of that screen.
    std::function<void(CSite &site, const std::string &name)> close_views;
    std::function<void()> refresh_all;
    QWidget *parent = nullptr;
};

// The application's side for the screens' operations and documents, set once at start-up (the
// site menu passes its own); empty until then.
void SetScreenSiteApp(const screen_site_app_t &app);
screen_site_app_t ScreenSiteApp();

// "Ekran %d" with the smallest n >= 1 not yet taken by a name of names.
std::string ScreenFreeName(const std::vector<std::string> &names);

// A new screen named by ScreenFreeName, with the logged user allowed (when he has an id),
// stored on the server and opened in the editor; false when it was not stored.
bool AddNewScreen(CSite &site, const screen_site_app_t &app);
// Refused (message 2272) while an editor of the screen is open; otherwise asked, then the
// screen's windows closed, the screen deleted locally and on the server (command 70), the
// configuration reloaded and the windows refreshed. True when deleted on the server.
bool DeleteScreenByName(CSite &site, const std::string &name, const screen_site_app_t &app);
// The site's screen menu entries made again from its list.
void RebuildScreenMenu(CSite &site);
