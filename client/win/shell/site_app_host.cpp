/*
 * Answers the sites' questions by passing them to the running application, its main frame or the
 * client configuration. The object keeps no state here: the methods look their target up again on
 * each call, so they follow an application that appears later or goes away. Where that lookup
 * gives null, the answer is neutral: null, false, an empty value or no action.
 */
#include "shell/site_app_host.h"

#include "base/vqxs.h"
#include "common/log.h"
#include "controls/client_config.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "sitedlg/login_dialog.h"
#include "ui/message_box.h"

QWidget *CAppSiteHost::MainWindow()
{
    CApp *app = GetApp();
    return app != nullptr ? app->MainFrame() : nullptr;
}

CAppWarning *CAppSiteHost::Warnings() { return GetAppWarning(); }

void CAppSiteHost::RefreshAll()
{
    if (CApp *app = GetApp())
        app->RefreshAll();
}

void CAppSiteHost::UpdateWarningLevel(bool force)
{
    if (CApp *app = GetApp())
        app->UpdateWarningLevel(force);
}

QList<QWidget *> CAppSiteHost::AllViews()
{
    CApp *app = GetApp();
    return app != nullptr ? app->AllViews() : QList<QWidget *>();
}

bool CAppSiteHost::IsRotating()
{
    CApp *app = GetApp();
    // The frame is tested apart from the application, because the application can exist while its
    // main frame does not.
    return app != nullptr && app->MainFrame() != nullptr && app->MainFrame()->IsRotating();
}

QString CAppSiteHost::DefaultProfile()
{
    CClientConfig *config = GetClientConfig();
    return config != nullptr ? QString::fromStdString(config->m_defaultProfile) : QString();
}

void CAppSiteHost::ApplyProfile(const QString &name)
{
    if (CApp *app = GetApp())
        app->ApplyProfile(name);
}

bool CAppSiteHost::IsHostRunning()
{
    CApp *app = GetApp();
    return app != nullptr && app->IsHostRunning();
}

bool CAppSiteHost::StartLocalService()
{
    CApp *app = GetApp();
    return app != nullptr && app->StartLocalService();
}

void CAppSiteHost::CheckControlsFolder()
{
    if (CApp *app = GetApp())
        app->CheckControlsFolder();
}

std::vector<std::string> CAppSiteHost::LocalPaths()
{
    CApp *app = GetApp();
    if (app == nullptr)
        return {};
    // The engine's order: the configuration file first, then the folders.
    static const int order[VQXS_PATH_COUNT - 1] = {
        APP_PATH_ETC,    APP_PATH_LIB,          APP_PATH_LOG,   APP_PATH_CACHE,  APP_PATH_DATA,
        APP_PATH_KEYS,   APP_PATH_SOUNDS,       APP_PATH_BACKUP, APP_PATH_USER_SCREENS,
        APP_PATH_SPOOL,  APP_PATH_WWW,          APP_PATH_IMAGES, APP_PATH_CAMERA, APP_PATH_LOCALE};
    // The configuration file plus the entries of order make VQXS_PATH_COUNT strings, and a reader
    // finds each one by its position. If that count grows without a new entry in order, the array
    // is padded with zeros and the loop asks for Path(0).
    std::vector<std::string> out;
    out.push_back(app->ServerConfigPath().toStdString());
    for (int p : order)
        out.push_back(app->Path(p).toStdString());
    return out;
}

std::string CAppSiteHost::ProgramDir()
{
    CApp *app = GetApp();
    return app != nullptr ? app->ProgramDirectory().toStdString() : std::string();
}

bool CAppSiteHost::ClientLogEnabled()
{
    CClientConfig *cfg = GetClientConfig();
    return cfg != nullptr && cfg->m_clientLog != 0;
}

bool CAppSiteHost::AskLogin(const QString &text, site_login_t *answer)
{
    CDialogLogin dialog(MainWindow());
    dialog.SetServerText(text);
    dialog.SetLogin(answer->login);
    // Any result but IDOK leaves answer as the caller filled it, including the login that was
    // offered.
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    answer->login = dialog.Login();
    answer->password = dialog.Password();
    answer->remember = dialog.Remember();
    // Comes after the password has been copied out; from here on the copy in answer is the
    // caller's to clear.
    dialog.ClearPassword();
    return true;
}

// The site's help contexts are the main frame's.
static_assert(kSiteHelpBase == CMainFrame::kHelpBase);

void CAppSiteHost::ShowHelp(unsigned long context)
{
    // The cast also gives null for a null window, so this one test covers a missing frame and a
    // window of another type.
    if (auto *frame = dynamic_cast<CMainFrame *>(MainWindow()))
        frame->WinHelp(context, CMainFrame::kHelpContext);
}

void CAppSiteHost::ShowStatusText(const QString &text)
{
    CApp *app = GetApp();
    if (app != nullptr && app->MainFrame() != nullptr)
        app->MainFrame()->SetStatusText(text, true);
}
