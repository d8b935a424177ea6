// The application's commands of the menus "Plik", "Konfiguracja" and "Pomoc", the
// administrator check before the configuration commands, and the opening of the windows of
// user screens, screen editors and variables on behalf of the panel and the sites (one window
// per screen or variable: an open one comes to the front).
#include "shell/app.h"
#include "shell/app_commands.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QSettings>
#include <algorithm>

#include "common/cfg.h"
#include "common/log.h"
#include "controls/client_config.h"
#include "controls/settings_file.h"
#include "shell/about_dialog.h"
#include "shell/backup.h"
#include "shell/language_dialog.h"
#include "shell/main_frame.h"
#include "shell/many_files.h"
#include "shell/password_dialogs.h"
#include "shell/shell_command_ids.h"
#include "logdata/logdata_string_ids.h"
#include "shell/shell_string_ids.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"
#include "srvcfg/server_config_keys.h"
#include "ui/command.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

const char kCommandsLog[] = "client";

// The rows of the document templates the commands open (CApp::Template).
constexpr int kTemplateDataFile = 1;
constexpr int kTemplateVariable = 12;
constexpr int kTemplateVariables = 13;
constexpr int kTemplateScreen = 14;
constexpr int kTemplateScreenEditor = 15;
constexpr int kTemplateSystemReport = 17;

// The restart notice of a changed language, its English line after the table's text.
const char kRestartNoticeEnglish[] = "\nTo complete the changes please restart the program.";

// The command rows of the application: handler and, when it is not always enabled, its rule.
struct app_command_row {
    unsigned id;
    void (CApp::*run)();
    bool (*enabled)(CApp &app);
};

bool app_has_web_page(CApp &app)
{
    const QSettings settings(app.SettingsFilePath(), QSettings::IniFormat);
    return !settings_file_text(settings, client_ini::kWebAddress).trimmed().isEmpty();
}

bool app_has_wizard(CApp &)
{
    return app_config_wizard_dialog.available();
}

bool app_has_site_manager(CApp &)
{
    return app_site_manager_dialog.available();
}

const app_command_row app_command_rows[] = {
    {vqxw::ID_FILE_OPEN, &CApp::OnOpenDataFile, nullptr},
    {vqxw::ID_SYSTEM_REPORT, &CApp::OnSystemReport, nullptr},
    {vqxw::ID_CONFIG_WIZARD, &CApp::OnConfigWizard, &app_has_wizard},
    {vqxw::ID_CONFIG_SITES, &CApp::OnSites, &app_has_site_manager},
    {vqxw::ID_CONFIG_OPTIONS, &CApp::OnOptions, nullptr},
    {vqxw::ID_CONFIG_LANGUAGE, &CApp::OnLanguage, nullptr},
    {vqxw::ID_CONFIG_ADMIN_PASSWORD, &CApp::OnAdminPassword, nullptr},
    {vqxw::ID_HELP_INDEX, &CApp::OnHelpContents, nullptr},
    {vqxw::ID_HELP_WEB, &CApp::OnWebPage, &app_has_web_page},
    {vqxw::ID_HELP_REMOTE_SUPPORT_A, &CApp::OnRemoteSupportA, nullptr},
    {vqxw::ID_HELP_REMOTE_SUPPORT_B, &CApp::OnRemoteSupportB, nullptr},
    {vqxw::ID_APP_ABOUT, &CApp::OnAbout, nullptr},
    // archive clean-up, several data files and the diagnostic package
    {vqxw::ID_ARCHIVE_REMOVE_DUPLICATES, &CApp::OnRemoveArchivedDuplicates, nullptr},
    {vqxw::ID_FILE_OPEN_MANY, &CApp::OnOpenManyDataFiles, nullptr},
    {vqxw::ID_HELP_SEND_DIAGNOSTICS, &CApp::OnSendDiagnostics, nullptr},
};

const app_command_row *app_find_command(unsigned id)
{
    for (const app_command_row &row : app_command_rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Overwrites a typed password in memory.
void app_wipe(std::string &text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

app_desktop_t app_default_desktop()
{
    app_desktop_t d;
    d.choose_file = [](QWidget *parent, const QString &filter, const QString &folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };
    d.open_url = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    d.start_program = [](const QString &program, const QString &folder) {
        return QProcess::startDetached(program, {}, folder);
    };
    return d;
}

} // namespace

app_desktop_t &AppDesktop()
{
    static app_desktop_t desktop = app_default_desktop();
    return desktop;
}

vqxw::slot<int(QWidget *)> app_config_wizard_dialog{"app_config_wizard_dialog"};
vqxw::slot<bool(QWidget *, cfg_node_t *)> app_site_manager_dialog{"app_site_manager_dialog"};

namespace {

// The language codes by the language dialog's index.
const char *const app_language_codes[] = {"pl", "en", "ru", "cn"};

} // namespace

int app_language_index(const QString &code)
{
    for (int i = 0; i < 4; ++i)
        if (code == QLatin1String(app_language_codes[i]))
            return i;
    return -1;
}

QString app_language_value(int index)
{
    return QLatin1String(app_language_codes[index >= 1 && index <= 3 ? index : 0]);
}

app_remote_tool_t app_remote_tool(const QString &settings_file, int tool)
{
    const QSettings settings(settings_file, QSettings::IniFormat);
    app_remote_tool_t t;
    t.program = settings_file_text(settings, tool == 0 ? client_ini::kRemoteSupportProgramA
                                                       : client_ini::kRemoteSupportProgramB).trimmed();
    t.name = settings_file_text(settings, tool == 0 ? client_ini::kRemoteSupportNameA
                                                    : client_ini::kRemoteSupportNameB).trimmed();
    t.set = !t.program.isEmpty();
    // Only a program named by its full path is started: never one looked up in the search
    // path or relative to whatever folder is current.
    if (!QDir::isAbsolutePath(t.program))
        t.program.clear();
    return t;
}

bool app_remote_tool_shown(const QString &settings_file, int tool)
{
    if (app_remote_tool(settings_file, tool).set)
        return true;
    // The first tool's item stays while neither is set, to say so when chosen.
    return tool == 0 && !app_remote_tool(settings_file, 1).set;
}

QString app_remote_tool_caption(const app_remote_tool_t &tool)
{
    QString caption = QStringLiteral("Zdalna pomoc");
    if (!tool.name.isEmpty())
        caption += QLatin1Char(' ') + tool.name;
    return caption;
}

QString app_data_file_folder(const QString &last, const QString &program_dir,
                             const QString &archive_dir, const QString &data_dir)
{
    if (!last.isEmpty() && QDir::cleanPath(last) != QDir::cleanPath(program_dir))
        return last;
    if (!archive_dir.isEmpty())
        return archive_dir;
    return data_dir;
}

QString app_local_archive_folder(CSite *local)
{
    if (local == nullptr || !local->IsConnected())
        return {};
    return QString::fromStdString(local->Config().GetConfigValue(server_cfg::kArchiveDir.section,
                                                                 server_cfg::kArchiveDir.key));
}

QString app_dialog_filter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

// ---- Commands ------------------------------------------------------------------------------

bool CApp::OnAppCommand(int id)
{
    const app_command_row *row = app_find_command(static_cast<unsigned>(id));
    if (row == nullptr || (row->enabled != nullptr && !row->enabled(*this)))
        return false;
    (this->*row->run)();
    return true;
}

void CApp::OnUpdateAppCommand(vqxw::command_ui &ui)
{
    const app_command_row *row = app_find_command(ui.id());
    ui.enable(row != nullptr && (row->enabled == nullptr || row->enabled(*this)));
    if (ui.id() == vqxw::ID_HELP_REMOTE_SUPPORT_A || ui.id() == vqxw::ID_HELP_REMOTE_SUPPORT_B) {
        const int tool = ui.id() == vqxw::ID_HELP_REMOTE_SUPPORT_A ? 0 : 1;
        ui.set_text(app_remote_tool_caption(app_remote_tool(SettingsFilePath(), tool)));
        ui.set_visible(app_remote_tool_shown(SettingsFilePath(), tool));
    }
}

bool CApp::CheckAdministrator()
{
    CClientConfig *config = GetClientConfig();
    if (!config->IsAdminPasswordActive())
        return true;
    CDialogPasswordAdmin prompt(main_frame_);
    if (prompt.DoModal() != vqxw::IDOK)
        return false;
    std::string typed = prompt.Password().toUtf8().toStdString();
    prompt.ClearPassword();
    const bool right = config->VerifyAdminPassword(typed);
    app_wipe(typed);
    if (!right) {
        vqxw::message_box(main_frame_, vqxw::load_string(vqxw::IDS_ADMIN_PASSWORD_WRONG), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // An older plain entry has just been replaced by its salted form: keep it so.
    config->Save(false);
    return true;
}

void CApp::OnAdminPassword()
{
    if (!CheckAdministrator())
        return;
    CDialogPasswordSet dialog(GetClientConfig(), main_frame_);
    dialog.DoModal();
    ShowStartupWarnings();
    UpdateWarningLevel(false);
}

void CApp::OnConfigWizard()
{
    if (!app_config_wizard_dialog.available() || !CheckAdministrator())
        return;
    if (app_config_wizard_dialog(main_frame_) != kAppWizardFinished)
        return;
    ShowStartupWarnings();
    RefreshAll();
}

void CApp::OnSites()
{
    if (!app_site_manager_dialog.available() || !CheckAdministrator())
        return;
    cfg_node_t copy;
    cfg_init(&copy);
    if (cfg_copy(&copy, GetClientConfig()->Tree()) == 0 && app_site_manager_dialog(main_frame_, &copy)) {
        // The configuration as it was goes into a new dated backup folder first; a failed
        // backup has shown its box and does not undo the user's edits.
        BackupConfig(QString(), true, false);
        if (CSiteList *sites = ::GetSiteList())
            sites->LoadSites(&copy, false);
    }
    cfg_destroy(&copy);
    ShowStartupWarnings();
    RefreshAll();
}

void CApp::OnOpenDataFile()
{
    CSiteList *sites = ::GetSiteList();
    const QString archive = app_local_archive_folder(sites != nullptr ? sites->FindLocal(true) : nullptr);
    const QString folder =
        app_data_file_folder(last_data_folder_, program_dir_, archive, paths_[APP_PATH_DATA]);
    const QString path = AppDesktop().choose_file(
        main_frame_, app_dialog_filter(vqxw::load_string(vqxw::IDS_LOGDATA_DATA_FILE_FILTER)), folder);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (const qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0)
        last_data_folder_ = path.left(slash);
    OpenDataFileDocument(path);
}

vqxw::document *CApp::OpenDataFileDocument(const QString &path)
{
    int code = 0;
    QString error;
    vqxw::document *doc = templates_.open_document(Template(kTemplateDataFile), path, &code, &error);
    if (doc == nullptr) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kCommandsLog, "%s cannot be opened (%d)",
                      path.toLocal8Bit().constData(), code);
        if (!error.isEmpty())
            vqxw::message_box(main_frame_, error, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    }
    return doc;
}

void CApp::OnOpenManyDataFiles()
{
    CDialogDBOpen dialog(main_frame_);
    dialog.m_folder = Path(APP_PATH_DATA);
    dialog.DoModal();
    if (dialog.m_done == 0 || dialog.m_output.isEmpty())
        return;
    const QString merged = dialog.m_output;
    multi_file_ = true;
    multi_file_title_ = vqxw::load_string(vqxw::IDS_APP_MULTI_FILE_TITLE);
    vqxw::document *doc = OpenDataFileDocument(merged);
    multi_file_ = false;
    // The merged file is the document's alone: it goes when the document closes (at the
    // latest when the client ends), or at once when no document took it.
    if (doc != nullptr)
        doc->on_closed([merged] { DBOpenRemoveOutput(merged); });
    else
        DBOpenRemoveOutput(merged);
}

void CApp::OnRemoveArchivedDuplicates()
{
    CSiteList *sites = ::GetSiteList();
    if (sites == nullptr || sites->FindLocal(true) == nullptr) {
        vqxw::message_box(main_frame_, vqxw::load_string(vqxw::IDS_APP_NO_LOCAL_SITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return;
    }
    if (!CheckAdministrator())
        return;
    if (vqxw::message_box(main_frame_, vqxw::load_string(vqxw::IDS_APP_DUPLICATES_ASK), QString(),
                          vqxw::MB_YESNOCANCEL | vqxw::MB_ICONERROR) != vqxw::IDYES)
        return;
    // The record is made here, on the user-interface thread; the wait dialog is modal, so the
    // local site whose log it writes stays while the worker runs.
    archive_cleanup_t cleanup = ArchiveCleanupFor(sites, Path(APP_PATH_DATA));
    CDialogProgress progress(main_frame_);
    progress.SetTitleId(vqxw::IDS_APP_DUPLICATES_TITLE);
    if (progress.Execute(&RemoveArchivedDuplicates, &cleanup, 0, false) < 0)
        sys_log_print(nullptr, SYS_LOG_WARNING, kCommandsLog, "archive clean-up not started");
}

void CApp::OnLanguage()
{
    if (!CheckAdministrator())
        return;
    const QString before = ReadLanguageSetting();
    const int index = app_language_index(before);
    CDialogLanguage dialog(main_frame_);
    dialog.SetIndex(index < 0 ? 0 : index);
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    WriteLanguageSetting(app_language_value(dialog.Index()));
    // The new language shows at the next start; the first choice needs no notice.
    if (index >= 0)
        vqxw::message_box(main_frame_,
                          vqxw::load_string(vqxw::IDS_APP_RESTART_NOTICE) +
                              QString::fromLatin1(kRestartNoticeEnglish),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
}

void CApp::OnHelpContents()
{
    if (main_frame_ != nullptr)
        main_frame_->HtmlHelp(0, 0);
}

void CApp::OnWebPage()
{
    const QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    const QString address = settings_file_text(settings, client_ini::kWebAddress).trimmed();
    if (!address.isEmpty())
        AppDesktop().open_url(QUrl(address));
}

void CApp::OnRemoteSupportA()
{
    RunRemoteSupport(0);
}

void CApp::OnRemoteSupportB()
{
    RunRemoteSupport(1);
}

void CApp::RunRemoteSupport(int tool)
{
    const app_remote_tool_t t = app_remote_tool(SettingsFilePath(), tool);
    const QFileInfo program(t.program);
    if (!t.program.isEmpty() && program.isFile() && program.isExecutable() &&
        AppDesktop().start_program(program.absoluteFilePath(), program.absolutePath()))
        return;
    sys_log_print(nullptr, SYS_LOG_WARNING, kCommandsLog, "remote-support tool %d not started (%s)",
                  tool + 1, t.program.isEmpty() ? "not configured" : t.program.toLocal8Bit().constData());
    if (!t.set) {
        // Nothing to start: say which setting names the program, not that a start failed.
        const vqxw::text_setting &key =
            tool == 0 ? client_ini::kRemoteSupportProgramA : client_ini::kRemoteSupportProgramB;
        vqxw::message_box(main_frame_,
                          vqxw::format_string(vqxw::IDS_APP_REMOTE_SUPPORT_NOT_SET,
                                              QString::fromLatin1(key.key), SettingsFilePath()),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return;
    }
    vqxw::message_box(main_frame_,
                      vqxw::load_string(tool == 0 ? vqxw::IDS_APP_REMOTE_SUPPORT_A_ERROR
                                                  : vqxw::IDS_APP_REMOTE_SUPPORT_B_ERROR) +
                          program.fileName(),
                      QString(), vqxw::MB_OK);
}

void CApp::OnAbout()
{
    CDialogAbout dialog(main_frame_);
    dialog.DoModal();
}

void CApp::OnSystemReport()
{
    vqxw::doc_template *tpl = Template(kTemplateSystemReport);
    if (tpl == nullptr)
        return;
    for (vqxw::document *doc : tpl->documents()) {
        if (!doc->views().empty()) {
            SiteActivateDocument(doc);
            return;
        }
    }
    int code = 0;
    QString error;
    if (templates_.open_document(tpl, QStringLiteral("1:"), &code, &error) == nullptr)
        sys_log_print(nullptr, SYS_LOG_NOTICE, kCommandsLog, "system report not opened (%d)", code);
}

// ---- Windows of screens and variables ------------------------------------------------------

bool CApp::ActivateOrOpen(int template_row, const QString &path)
{
    vqxw::doc_template *tpl = Template(template_row);
    if (tpl == nullptr)
        return false;
    if (vqxw::document *doc = templates_.find_document(tpl, path); doc != nullptr && !doc->views().empty()) {
        SiteActivateDocument(doc);
        return true;
    }
    int code = 0;
    QString error;
    if (templates_.open_document(tpl, path, &code, &error) != nullptr)
        return true;
    sys_log_print(nullptr, SYS_LOG_NOTICE, kCommandsLog, "window %s not opened (%d)",
                  path.toLocal8Bit().constData(), code);
    return false;
}

namespace {

// A connected site whose screen list holds the name (its configuration read again first
// when the server's revision changed).
bool app_screen_accepted(CSite *site, const QString &screen)
{
    if (site == nullptr || !site->IsConnected())
        return false;
    site->Config().LoadServerConfig(false);
    CSiteMenu *menu = site->Menu();
    if (menu == nullptr)
        return false;
    const std::vector<QString> names = menu->ScreenNames();
    return std::find(names.begin(), names.end(), screen) != names.end();
}

} // namespace

bool CApp::OpenScreen(CSite *site, const QString &screen)
{
    if (!app_screen_accepted(site, screen))
        return false;
    return ActivateOrOpen(kTemplateScreen, QStringLiteral("%1:%2").arg(site->GetId()).arg(screen));
}

bool CApp::OpenScreenEditor(CSite *site, const QString &screen, bool new_screen)
{
    if (site == nullptr || (site->GetRights() & SITE_RIGHT_SCREENS) == 0 || !app_screen_accepted(site, screen))
        return false;
    return ActivateOrOpen(kTemplateScreenEditor,
                          QStringLiteral("%1%2:%3")
                              .arg(new_screen ? QStringLiteral("new:") : QStringLiteral("old:"))
                              .arg(site->GetId())
                              .arg(screen));
}

bool CApp::OpenVariable(CSite *site, const QString &variable)
{
    if (site == nullptr)
        return false;
    return ActivateOrOpen(kTemplateVariable, site->GetName() + QLatin1Char('/') + variable);
}

bool CApp::OpenVariableList(CSite *site, const QString &text)
{
    vqxw::doc_template *tpl = Template(kTemplateVariables);
    if (site == nullptr || tpl == nullptr)
        return false;
    return templates_.open_document(tpl, site->GetName() + QLatin1Char('/') + text) != nullptr;
}

void CApp::CloseScreens(CSite *site, const QString &screen)
{
    vqxw::doc_template *tpl = Template(kTemplateScreen);
    if (tpl != nullptr) {
        if (screen.isEmpty()) {
            for (vqxw::document *doc : tpl->documents())
                templates_.close_document(doc);
        } else if (site != nullptr) {
            const QString path = QStringLiteral("%1:%2").arg(site->GetId()).arg(screen);
            for (vqxw::document *doc : tpl->documents()) {
                if (doc->path_name() != path)
                    continue;
                // Each frame closes from the event loop, as its own close button would.
                for (QWidget *view : doc->views()) {
                    QWidget *frame = doc->frame_of(view);
                    QMetaObject::invokeMethod(frame != nullptr ? frame : view, "close",
                                              Qt::QueuedConnection);
                }
            }
        }
    }
    RefreshAll();
}

bool CApp::ActivateScreenEditor(CSite *site, const QString &screen)
{
    vqxw::doc_template *tpl = Template(kTemplateScreenEditor);
    if (tpl == nullptr || site == nullptr)
        return false;
    const QString path = QStringLiteral("%1:%2").arg(site->GetId()).arg(screen);
    for (vqxw::document *doc : tpl->documents()) {
        const QString name = doc->path_name();
        if (name == QStringLiteral("new:") + path || name == QStringLiteral("old:") + path) {
            SiteActivateDocument(doc);
            return true;
        }
    }
    return false;
}

void CApp::CheckControlsFolder()
{
    const QDir controls(data_dir_ + QStringLiteral("/controls"));
    for (const QString &name : controls.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = controls.filePath(name) + QStringLiteral("/screen.cfg");
        bool usable = !QFileInfo::exists(file);
        if (!usable) {
            cfg_node_t tree;
            cfg_init(&tree);
            usable = cfg_load(&tree, QFile::encodeName(file).constData()) == 0;
            cfg_destroy(&tree);
        }
        if (usable) {
            if (main_frame_ != nullptr)
                vqxw::post_message(main_frame_, vqxw::WM_RUN_CONTROLS, 0);
            return;
        }
    }
}
