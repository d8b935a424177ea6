// CSite as the main frame and the shell see it: one configured server of the client.
//
// Only the calls the shell makes are here; the site object itself (connection life cycle,
// poll thread, menus, rights) fills them in. Every call runs on the user-interface thread.
#pragma once

#include <QString>

class CSite {
public:
    virtual ~CSite() = default;

    // Connected, logged in and every post-connect step done.
    virtual bool IsConnected() const = 0;
    // The engine runs inside the client's own process for this site.
    virtual bool IsInProcess() const = 0;
    // Ends the connection; with refresh the windows and menus follow.
    virtual void Disconnect(bool refresh) = 0;
    // The site's error box for its last error, with an extra text before it.
    virtual void ShowError(const QString &extra_text) = 0;
    // Disconnects the site when its user-activity interval has passed.
    virtual void CheckInactivity() = 0;
    // Stamps the site's user-activity time with now.
    virtual void NoteUserActivity() = 0;
    // Opens the site's active-alarm window (which also clears the site's alarm warning).
    virtual void ShowActiveAlarms() = 0;
    // Offers the site's disconnect action to the user.
    virtual void OfferDisconnect() = 0;
};
