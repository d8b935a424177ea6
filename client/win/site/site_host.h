// What a site object needs of the rest of the client: the application (main window, refresh,
// warnings, the local service, the client's directories), the site list that owns it (saving
// the sites, switching the in-process site to the local service) and the login dialog. The site
// list gives every CSite its host; tests give a scripted one.
//
// Threads: MainWindow and Warnings are read from the poll thread too (the host's answers must
// not change while sites live); everything else runs on the user-interface thread.
#pragma once

#include <QList>
#include <QString>
#include <string>
#include <vector>

class CAppWarning;
class QWidget;

// The login dialog's answer.
struct site_login_t {
    QString login;
    QString password;      // as typed; the site keeps only its digest
    bool remember = false; // the user asked to store the password with the site
};

class CSiteHost {
public:
    virtual ~CSiteHost() = default;

    // The application's main window (null before it exists or after it is gone).
    virtual QWidget *MainWindow() = 0;
    // The client's warnings list.
    virtual CAppWarning *Warnings() = 0;
    // The refresh after a change of sites, configuration or warnings.
    virtual void RefreshAll() = 0;
    virtual void UpdateWarningLevel(bool force) = 0;
    // Every view of every document (each gets the renew message after a connect).
    virtual QList<QWidget *> AllViews() = 0;
    // The main frame rotates its views (messages that would stop it stay silent).
    virtual bool IsRotating() = 0;

    // The local server service.
    virtual bool IsHostRunning() = 0;
    virtual bool StartLocalService() = 0;
    // Checks the user-screen controls folder (a user with the screens right logged in).
    virtual void CheckControlsFolder() = 0;

    // The client's directories in the engine's path order (the server configuration file
    // first), the program folder and whether the per-site client log is on.
    virtual std::vector<std::string> LocalPaths() = 0;
    virtual std::string ProgramDir() = 0;
    virtual bool ClientLogEnabled() = 0;

    // The site list: writes the sites back to the client configuration; moves the in-process
    // site to the local service; loads the sites again.
    virtual bool SaveSites() = 0;
    virtual bool ConvertInternalToLocal() = 0;
    virtual void LoadSites() = 0;

    // The login dialog with its text; false when cancelled.
    virtual bool AskLogin(const QString &text, site_login_t *answer) = 0;

    // The client configuration's default view profile (empty: none), and opening a profile by
    // its name.
    virtual QString DefaultProfile() { return QString(); }
    virtual void ApplyProfile(const QString &) {}

    // The help topic of a context (kSiteHelpBase plus a window's id, or a warning's topic);
    // without a main window there is none.
    virtual void ShowHelp(unsigned long context) { (void)context; }

    // A text for the main window's status bar, shown as a problem (without a main window it
    // goes nowhere).
    virtual void ShowStatusText(const QString &text) { (void)text; }
};

// The base of the help contexts of windows: a window's topic is this base plus its id.
constexpr unsigned long kSiteHelpBase = 0x20000;
