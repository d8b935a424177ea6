// The application's side of the sites' host: the main window, warnings, refresh, the local
// service and the client's directories of the running application (GetApp). The site list
// answers the rest itself.
#pragma once

#include "site/site_host.h"

class CAppSiteHost : public CSiteHost {
public:
    QWidget *MainWindow() override;
    CAppWarning *Warnings() override;
    void RefreshAll() override;
    void UpdateWarningLevel(bool force) override;
    QList<QWidget *> AllViews() override;
    bool IsRotating() override;
    bool IsHostRunning() override;
    bool StartLocalService() override;
    // A screen package waiting in the folder "controls" is offered by the main frame.
    void CheckControlsFolder() override;
    std::vector<std::string> LocalPaths() override;
    std::string ProgramDir() override;
    bool ClientLogEnabled() override;
    // The list's own operations: nothing to do on the application's side.
    bool SaveSites() override { return false; }
    bool ConvertInternalToLocal() override { return false; }
    void LoadSites() override {}
    // The login dialog (CDialogLogin) over the main window.
    bool AskLogin(const QString &text, site_login_t *answer) override;
    // The default view profile of "vqxc.cfg", applied by the application.
    QString DefaultProfile() override;
    void ApplyProfile(const QString &name) override;
    // Through the main frame's help.
    void ShowHelp(unsigned long context) override;
    // Into the main frame's status bar.
    void ShowStatusText(const QString &text) override;
};
