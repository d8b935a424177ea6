#include "shell/app.h"

#include "site/progress_dialog.h"
#include "site/site_menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "client/server_channel.h"
#include "client/site_exchange.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/sync.h"
#include "controls/app_warning.h"
#include "device/device_host.h"
#include "controls/client_config.h"
#include "controls/config_tree.h"
#include "controls/controls_host.h"
#include "controls/settings_file.h"
#include "db/vqxdb.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "shell/app_commands.h"
#include "shell/log_comments.h"
#include "shell/main_frame.h"
#include "shell/panel.h"
#include "shell/shell_device_host.h"
#include "shell/shell_string_ids.h"
#include "shell/single_instance.h"
#include "shell/site_app_host.h"
#include "shell/splash_screen.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_reports.h"
#include "sitedlg/warning_helper.h"
#include "alarmcond/device_site_parts.h"
#include "screens/screen_dialogs.h"
#include "screens/screen_list.h"
#include "screens/screen_site_ops.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"


namespace {

#define APP_DIR_CFG "dir.cfg"
#define APP_CLIENT_CONFIG "vqxc.cfg"
#define APP_SERVER_CONFIG "vqxs.cfg"
#define APP_SETTINGS_FILE "vqxcwin.ini"
#define APP_LINE_MAX 260
// One year: the time start-up must still be able to count ahead.
#define APP_DATE_MARGIN 31536000
#define APP_LOG "vqxcwin"

// The stop signals' pipe: the handler writes one byte into [1], the event loop reads [0].
int app_stop_pipe[2] = {-1, -1};

// Only what is safe in a handler: one write, errno kept for the code it interrupted.
extern "C" void app_stop_handler(int) {
    const int saved = errno;
    const char byte = 1;
    ssize_t n = write(app_stop_pipe[1], &byte, 1);
    (void)n; // a full pipe already holds a stop request
    errno = saved;
}

// How often, and how long apart, the stop asks open dialogs to end and waits for start-up:
// 3000 rounds of 20 ms, a minute. A question or the login dialog ends at once; a wait dialog
// ends when its operation has seen the cancel.
constexpr int app_stop_rounds = 3000;
constexpr int app_stop_round_ms = 20;

const char *const app_path_names[APP_PATH_COUNT] = {
    "etc",    "lib",   "log", "cache",  "data",   "keys",         "sounds",
    "backup", "spool", "www", "images", "camera", "user_screens", "locale"};

// The document strings of the resources (name parts; the two log-data templates carry the
// file type of ".fdb" files).
QString app_document_string(unsigned resource_id) {
    switch (resource_id) {
    case 668:
        return QStringLiteral("\nLogDataFDB\nLogDataFDB\nPamięć rejestracji (*.fdb)\n.fdb\n"
                              "LogDataFDB.Document\nLog Data FDB Document");
    case 212:
        return QStringLiteral("\nLogData\nLogData\nPamięć rejestracji (*.fdb)\n.fdb\n"
                              "LogData.Document\nLog Data Document");
    case 225:
        return QStringLiteral("\nDeviceDataResults");
    case 132:
        return QStringLiteral("\nDeviceDataStatus");
    case 558:
        return QStringLiteral("\nCycle");
    case 422:
        return QStringLiteral("\nDeviceDataPreview");
    default:
        return {};
    }
}

CSiteList *app_site_list();

// What the sites' menus need of the application: the site list's dynamic command ids and the
// document templates.
class app_site_menu_host : public CSiteMenuHost {
  public:
    int AllocateCommandId() override { return app_site_list()->AllocateCommandId(); }
    void ReleaseCommandId(int id) override { app_site_list()->ReleaseCommandId(id); }
    vqxw::doc_template_registry *Documents() override {
        return GetApp() != nullptr ? &GetApp()->Templates() : nullptr;
    }
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override {
        return DeviceFactoryMakeDevices(site);
    }
    bool CanSeeDevice(CSite &site, int device_number) override {
        return parts == nullptr ||
               parts->Rights(site).CheckDeviceRights(static_cast<uint32_t>(device_number), 0,
                                                     RIGHTS_KIND_VISIBLE);
    }
    // The user screens of the site's list that the logged user may open.
    std::vector<QString> ScreenNames(CSite &site) override {
        CCollectiveScreenList &list = ScreenListOf(site);
        std::vector<std::string> names;
        list.GetNames(names);
        std::vector<QString> out;
        for (const std::string &name : names)
            if (list.IsScreenAllowed(name)) out.push_back(QString::fromStdString(name));
        return out;
    }
    // Adding and deleting a user screen (editing opens the editor's window).
    bool HasSiteCommand(CSite &site, int command) override {
        if (command == SITE_CMD_ADD_SCREEN || command == SITE_CMD_DELETE_SCREEN)
            return site.IsConnected();
        if (command == SITE_CMD_EDIT_SCREEN) return site.IsConnected() && GetApp() != nullptr;
        return CSiteMenuHost::HasSiteCommand(site, command);
    }
    bool RunSiteCommand(CSite &site, int command, const QString &text) override {
        if (command == SITE_CMD_ADD_SCREEN && HasSiteCommand(site, command))
            return AddNewScreen(site, screen_app()), true;
        if (command == SITE_CMD_DELETE_SCREEN && HasSiteCommand(site, command))
            return DeleteScreenByName(site, text.toStdString(), screen_app()), true;
        if (command == SITE_CMD_EDIT_SCREEN && HasSiteCommand(site, command))
            return GetApp()->OpenScreenEditor(&site, text, false), true;
        return CSiteMenuHost::RunSiteCommand(site, command, text);
    }
    CDeviceSiteParts *parts = nullptr;

    // What the screens' operations and documents need of the application.
    static screen_site_app_t screen_app() {
        screen_site_app_t app;
        app.open_new_editor = [](CSite &site, const std::string &name) {
            if (GetApp() != nullptr) GetApp()->OpenScreenEditor(&site, QString::fromStdString(name), true);
        };
        app.activate_editor = [](CSite &site, const std::string &name) {
            return GetApp() != nullptr && GetApp()->ActivateScreenEditor(&site, QString::fromStdString(name));
        };
        app.close_views = [](CSite &site, const std::string &name) {
            if (GetApp() != nullptr) GetApp()->CloseScreens(&site, QString::fromStdString(name));
        };
        app.refresh_all = [] {
            if (GetApp() != nullptr) GetApp()->RefreshAll();
        };
        app.parent = GetApp() != nullptr && GetApp()->MainFrame() != nullptr
                         ? static_cast<QWidget *>(GetApp()->MainFrame())
                         : nullptr;
        return app;
    }
};

// The sites' parts of the application: a site that goes takes its screen list along.
class app_site_parts : public CDeviceSiteParts {
  public:
    using CDeviceSiteParts::CDeviceSiteParts;
    void Forget(CSite &site) override {
        ForgetScreenList(site);
        CDeviceSiteParts::Forget(site);
    }
};

// The one site list; it lives until the program ends, with its sites' menus.
CSiteList *app_site_list() {
    static CSiteList *list = [] {
        auto *l = new CSiteList;
        SiteListSetApp(l);
        l->SetHost(new CAppSiteHost);
        static app_site_menu_host menu_host;
        static app_site_parts menu_parts(menu_host);
        menu_host.parts = &menu_parts;
        l->stop_service = [](bool show_error, int *launch_error) {
            return GetApp() != nullptr && GetApp()->StopLocalService(show_error, launch_error);
        };
        SiteListUseMenus(*l, menu_parts);
        SetScreenSiteApp(app_site_menu_host::screen_app());
        site_add_comment_dialog.set(CommentAddDialogFor(&menu_parts));
        return l;
    }();
    return list;
}

} // namespace

const char *app_path_name(int path) {
    return path >= 0 && path < APP_PATH_COUNT ? app_path_names[path] : "";
}

int app_language_code(const QString &value) {
    // The codes' order is that of the language numbers.
    const int index = app_language_index(value);
    return index < 0 ? APP_LANG_PL : index;
}

bool app_dir_cfg_line(const std::string &text, std::string *line) {
    std::string first =
        text.substr(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    if (first.size() > APP_LINE_MAX) first.resize(APP_LINE_MAX);
    if (!first.empty() && first.back() == '\n') {
        first.pop_back();
        // A file written on another system may end its line with a carriage return too.
        if (!first.empty() && first.back() == '\r') first.pop_back();
    }
    // An empty first line names no folder: it counts as an empty file.
    if (first.empty()) return false;
    *line = first;
    return true;
}

app_command_line_t app_parse_command_line(const QStringList &arguments) {
    app_command_line_t cl;
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("-nologo")) {
            cl.show_splash = false;
        } else if (cl.file_name.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            cl.file_name = arg;
            cl.shell_command = APP_SHELL_OPEN;
        }
    }
    return cl;
}

CApp::CApp() {
    hooks_.program_path = [] { return QCoreApplication::applicationFilePath(); };
    hooks_.current_time = [](int64_t *now) {
        time_t t = time(nullptr);
        if (t == static_cast<time_t>(-1)) return false;
        *now = static_cast<int64_t>(t);
        return true;
    };
    hooks_.user_name = [] { return CSingleInstance::CurrentUserName(); };
    hooks_.mark_dir = [] { return QDir::tempPath(); };
    hooks_.set_working_dir = [](const QString &dir) { return QDir::setCurrent(dir); };
    hooks_.ask_language = [] { return QString(); };
    hooks_.create_main_frame = [](CMainFrameHost *host) -> CMainFrame * {
        auto *frame = new CMainFrame(host);
        if (!frame->Create()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
    hooks_.load_sites = [] { return app_site_list()->Init() ? 0 : 1; };
    hooks_.any_site_disconnected = [] {
        for (CSite *site : app_site_list()->Sites())
            if (!site->IsConnected()) return true;
        return false;
    };
    hooks_.any_site_devices = [] {
        for (CSite *site : app_site_list()->Sites())
            if (!site->devices().empty()) return true;
        return false;
    };
    hooks_.local_site_mode = [] {
        const CSite *local = app_site_list()->FindLocal(true);
        return local == nullptr ? 0 : local->IsInProcess() ? 1 : 2;
    };
    hooks_.run_wizard = [this] { OnConfigWizard(); };
    hooks_.remove_sites = [] { app_site_list()->RemoveAll(); };
    hooks_.service_runner = local_service_default_runner();
}

CApp::~CApp() {
    if (filter_installed_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    if (main_frame_ != nullptr) main_frame_->hide();
    delete main_frame_;
    if (translator_ != nullptr) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
}

bool CApp::InstallStopSignals() {
    if (app_stop_pipe[0] >= 0) return true;
    if (pipe2(app_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        sys_log_print(nullptr, SYS_LOG_WARNING, APP_LOG, "the stop signals cannot be watched");
        return false;
    }
    auto *notifier = new QSocketNotifier(app_stop_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &CApp::OnStopSignal);
    struct sigaction action {};
    action.sa_handler = app_stop_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void CApp::OnStopSignal() {
    char bytes[64];
    while (read(app_stop_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (stop_requested_) return;
    stop_requested_ = true;
    sys_log_print(nullptr, SYS_LOG_NOTICE, APP_LOG, "stop signal: the client closes");
    // Whatever waits on the network (a site connecting behind its wait dialog, a site's own
    // thread) returns at once, and nobody is asked about a configuration that cannot be saved.
    vqxc_server_abort_all();
    ConfigSetBoxesQuiet(true);
    CloseOnStop();
}

void CApp::CloseOnStop() {
    // The close runs only from the event loop itself, never inside code that waits in a loop
    // of its own, so that nothing that code still uses is torn down beneath it: a dialog (a
    // login, a question) is cancelled and the close tried again once it has returned; start-up
    // (sites connecting) and a wait dialog (its operation sees the cancel) are waited for.
    QWidget *modal = QApplication::activeModalWidget();
    const bool busy = modal != nullptr || !started_ || main_frame_ == nullptr ||
                      main_frame_->IsProgressRunning();
    if (busy) {
        if (stop_rounds_++ >= app_stop_rounds) {
            sys_log_print(nullptr, SYS_LOG_WARNING, APP_LOG,
                          "the stop signal waited too long for the open dialogs; the client runs on");
            stop_requested_ = false;
            stop_rounds_ = 0;
            return;
        }
        // A connection begun since the last round is shut down too.
        vqxc_server_abort_all();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else if (modal != nullptr)
            modal->close();
        QTimer::singleShot(app_stop_round_ms, this, &CApp::CloseOnStop);
        return;
    }
    if (!main_frame_->CloseWithoutAsking())
        sys_log_print(nullptr, SYS_LOG_WARNING, APP_LOG, "the window did not close on the stop signal");
    QCoreApplication::exit(0);
}

void CApp::Trace(const char *step) {
    if (hooks_.trace) hooks_.trace(step);
}

bool CApp::InitInstance(const QStringList &arguments) {
    // 1. The common library and the database layer.
    Trace("libraries");
    sys_init();
    vqxdb_global_init();
    libraries_ = true;

    // 2. What every folder of the windows registers (ui/registration.h); 3. the command line.
    Trace("registrations");
    vqxw::run_registrations();
    Trace("command_line");
    command_line_ = app_parse_command_line(arguments);
    QGuiApplication::setApplicationDisplayName(vqxw::load_string(vqxw::IDS_APP_TITLE));

    // 4. A running client of this user takes the file argument; this start ends silently.
    Trace("hand_over");
    instance_ = std::make_unique<CSingleInstance>(hooks_.mark_dir(), hooks_.user_name());
    if (instance_->HandOver(command_line_.file_name)) {
        handed_over_ = true;
        return false;
    }

    // 5. The splash flag waits for the main frame to ask for it (ShowSplash).
    Trace("splash");
    CSplashScreen::Enable(command_line_.show_splash);
    CSplashScreen::SplashRegisterPicture();

    // 6. Directories, settings and language.
    Trace("directories");
    LoadDirectories();

    // 7. The client configuration.
    Trace("configuration");
    CClientConfig::SetAppPaths(client_config_path_.toStdString(), data_dir_.toStdString());
    if (GetClientConfig()->Load(client_config_path_.toLocal8Bit().constData(), true) != 0)
        return false;
    format_set_decimal_separator(GetClientConfig()->GetDecimalSeparator());
    service_ = std::make_unique<CLocalService>(hooks_.service_runner, program_dir_.toStdString());

    // 8. The device framework's side of the application, then the document templates.
    Trace("templates");
    ShellSetDeviceHost();
    RegisterTemplates();

    // 9. The main frame.
    Trace("main_frame");
    main_frame_ = hooks_.create_main_frame(this);
    if (main_frame_ == nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, APP_LOG, "the main window cannot be made");
        return false;
    }
    main_frame_->setAcceptDrops(true);
    switch (main_frame_->SavedShowCommand()) {
    case CMainFrame::kShowMaximized:
        main_frame_->showMaximized();
        break;
    case CMainFrame::kShowMinimized:
        main_frame_->showMinimized();
        break;
    default:
        main_frame_->show();
        break;
    }
    main_frame_->UpdateTitle();
    // Wait dialogs open over the main window, tell it while they run and give their workers
    // the application's thread locale.
    SetProgressFrameLink({[this]() -> QWidget * { return main_frame_; },
                          [this](bool on) {
                              if (main_frame_ != nullptr) main_frame_->SetProgressFlag(on);
                          },
                          [this]() { ApplyThreadLocale(); }});
    // Warnings ask the main window to show them and open their help topics through it.
    GetAppWarning()->SetShowPoster([this](unsigned message, uint32_t id) {
        if (main_frame_ == nullptr) return false;
        vqxw::post_message(main_frame_, message, id);
        return true;
    });
    GetAppWarning()->SetHelpOpener([this](uint32_t topic) {
        if (main_frame_ != nullptr) main_frame_->HtmlHelp(topic, CMainFrame::kHelpContext);
    });
    if (QCoreApplication::instance() != nullptr && !filter_installed_) {
        QCoreApplication::instance()->installEventFilter(this);
        filter_installed_ = true;
    }
    sys_log_print(nullptr, SYS_LOG_NOTICE, APP_LOG, "main window shown");

    // 10. The system date.
    Trace("system_date");
    if (!CheckSystemDate()) return false;

    // 11. One client per user (or per machine).
    Trace("single_instance");
    if (IsAnotherInstanceRunning()) {
        vqxw::message_box(main_frame_, vqxw::load_string(vqxw::IDS_APP_RUNNING), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return false;
    }
    connect(instance_.get(), &CSingleInstance::fileReceived, this, &CApp::OnHandOver);

    // 12. The help file.
    Trace("help");
    InitHelpFile();

    // 13. The working directory.
    Trace("working_directory");
    if (!hooks_.set_working_dir(WorkingDirectory()))
        sys_log_print(nullptr, SYS_LOG_WARNING, APP_LOG, "the folder %s cannot be made current",
                      WorkingDirectory().toLocal8Bit().constData());

    // 14. The sites.
    Trace("sites");
    if (hooks_.load_sites() != 0) return false;

    // 15. Nothing connected to work with: the configuration wizard.
    if (!stop_requested_ && !hooks_.any_site_disconnected() && !hooks_.any_site_devices()) {
        Trace("wizard");
        RefreshAll();
        hooks_.run_wizard();
    }

    // 16. The start-up warnings.
    Trace("warnings");
    ShowStartupWarnings();
    RefreshAll();

    // 17. Preview mode and view rotation.
    Trace("preview");
    if (GetClientConfig()->m_showModeStart != 0)
        vqxw::post_message(main_frame_, vqxw::WM_ENTER_PREVIEW);
    if (GetClientConfig()->m_profileViewStart != 0)
        vqxw::post_message(main_frame_, vqxw::WM_START_ROTATION);

    // 18. The file of the command line.
    Trace("open_file");
    if (command_line_.shell_command == APP_SHELL_OPEN && !command_line_.file_name.isEmpty())
        OpenFileArgument(command_line_.file_name);

    Trace("started");
    started_ = true;
    return true;
}

int CApp::ExitInstance(int framework_result) {
    // The sites first, while the database layer and the engine are whole: a close of the
    // window that did not run (a stop that found it refusing) leaves them connected, and their
    // local caches must write what they hold before the process ends.
    Trace("exit_sites");
    if (libraries_ && hooks_.remove_sites) hooks_.remove_sites();
    Trace("exit_language");
    if (translator_ != nullptr) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
        translator_ = nullptr;
    }
    Trace("exit_mark");
    if (instance_) instance_->Release();
    Trace("exit_libraries");
    if (libraries_) {
        sys_thread_release();
        vqxdb_global_done();
        libraries_ = false;
    }
    Trace("exit_framework");
    // Hidden first: its bars report their last change while the frame is still whole.
    SetProgressFrameLink({});
    GetAppWarning()->SetShowPoster({});
    GetAppWarning()->SetHelpOpener({});
    if (main_frame_ != nullptr) main_frame_->hide();
    delete main_frame_;
    main_frame_ = nullptr;
    if (filter_installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
        filter_installed_ = false;
    }
    // The local service's control goes with the instance that made it from the hooks' runner:
    // asked afterwards, the application asks the hooks' runner of that time.
    service_.reset();
    return framework_result;
}

void CApp::LoadDirectories() {
    // The program directory.
    QString program = hooks_.program_path();
    program_dir_ = QFileInfo(program).absolutePath();

    std::string line;
    bool have_line = false;
    QFile dir_cfg(program_dir_ + QStringLiteral("/" APP_DIR_CFG));
    if (dir_cfg.open(QIODevice::ReadOnly)) {
        QByteArray head = dir_cfg.read(APP_LINE_MAX + 1);
        have_line = app_dir_cfg_line(head.toStdString(), &line);
    }
    if (have_line) {
        data_dir_ = QString::fromLocal8Bit(line.c_str());
        separate_data_ = false;
        client_config_path_ = data_dir_ + QStringLiteral("/etc/" APP_CLIENT_CONFIG);
    } else {
        data_dir_ = program_dir_;
        separate_data_ = true;
        client_config_path_ = program_dir_ + QStringLiteral("/" APP_CLIENT_CONFIG);
    }
    InitDataPaths();

    // The language.
    QString value = ReadLanguageSetting();
    if (value.isEmpty()) {
        QString chosen = hooks_.ask_language();
        if (!chosen.isEmpty()) WriteLanguageSetting(chosen);
        value = ReadLanguageSetting();
    }
    if (!value.isEmpty()) {
        // Only a plain code names a file; anything else keeps the Polish texts.
        bool plain = value.size() <= 16;
        for (QChar c : value)
            plain = plain && (c.isLetterOrNumber() && c.unicode() < 128);
        QString file =
            paths_[APP_PATH_LOCALE] + QStringLiteral("/vqxcwin_") + value + QStringLiteral(".qm");
        auto translator = std::make_unique<QTranslator>();
        if (plain && QFileInfo::exists(file) && translator->load(file)) {
            QCoreApplication::installTranslator(translator.get());
            translator_ = translator.release();
        } else if (!plain) {
            sys_log_print(nullptr, SYS_LOG_WARNING, APP_LOG, "language \"%s\" is not a code",
                          value.toLocal8Bit().constData());
        }
    }
    language_ = app_language_code(value);
    ApplyThreadLocale();
}

void CApp::InitDataPaths() {
    for (int i = 0; i < APP_PATH_COUNT; ++i)
        paths_[i] = separate_data_
                        ? program_dir_
                        : data_dir_ + QLatin1Char('/') + QLatin1String(app_path_names[i]);
    server_config_path_ = paths_[APP_PATH_ETC] + QStringLiteral("/" APP_SERVER_CONFIG);
    last_data_folder_ = data_dir_;
}

void CApp::InitHelpFile() {
    QString folder = data_dir_;
    if (!separate_data_) folder += QStringLiteral("/doc");
    const char *name = "vqx_pl.chm";
    if (language_ == APP_LANG_EN || language_ == APP_LANG_CN)
        name = "vqx_en.chm";
    else if (language_ == APP_LANG_RU)
        name = "vqx_ru.chm";
    help_file_ = folder + QLatin1Char('/') + QLatin1String(name);
}

bool CApp::IsMapAvailable(CSite *site) const { return DeviceMapAvailable(site, data_dir_); }

QString CApp::WorkingDirectory() const {
    return separate_data_ ? data_dir_ : data_dir_ + QStringLiteral("/data");
}

QString CApp::SettingsFilePath() {
    return QFileInfo(client_config_path_).absolutePath() + QStringLiteral("/" APP_SETTINGS_FILE);
}

QString CApp::ReadLanguageSetting() {
    const QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    return settings_file_text(settings, client_ini::kLanguage);
}

void CApp::WriteLanguageSetting(const QString &value) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings_file_set(settings, client_ini::kLanguage, value);
    settings.sync();
}

void CApp::ApplyThreadLocale() {
    if (language_ == APP_LANG_CN) {
        thread_locale_ = 2052;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    } else if (language_ == APP_LANG_RU) {
        thread_locale_ = 1049;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
}

bool CApp::CheckSystemDate() {
    int64_t now = 0;
    if (!hooks_.current_time(&now)) {
        vqxw::message_box(main_frame_, vqxw::load_string(vqxw::IDS_APP_DATE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (now + APP_DATE_MARGIN > INT32_MAX)
        vqxw::message_box(main_frame_, vqxw::load_string(vqxw::IDS_APP_DATE_2038), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    return true;
}

bool CApp::IsAnotherInstanceRunning() {
    if (!instance_)
        instance_ = std::make_unique<CSingleInstance>(hooks_.mark_dir(), hooks_.user_name());
    bool machine_wide = GetClientConfig()->HasLocalSite(false, true);
    return instance_->IsAnotherInstanceRunning(machine_wide);
}

void CApp::OnHandOver(const QString &file) {
    if (main_frame_ != nullptr) {
        // The frame opens the file (an ".fdb" one) and comes to the front.
        QByteArray record = file.toUtf8();
        record.append('\0');
        main_frame_->OnCopyData(record);
    } else {
        OpenFileArgument(file);
    }
}

QString CApp::BuildTitle() {
    if (GetClientConfig()->m_showVersion == 0)
        return vqxw::format_string(vqxw::IDS_APP_TITLE_YEAR, g_app_version.year);
    return vqxw::format_string(vqxw::IDS_APP_TITLE_VERSION, g_app_version.year, FormatVersion());
}

void CApp::ShowStartupWarnings() {
    CClientConfig *cfg = GetClientConfig();
    CAppWarning *w = GetAppWarning();
    bool no_admin = cfg->m_passwordEnable != 0 && cfg->m_adminDigest.empty();
    w->Set(nullptr, no_admin ? APP_WARNING_WARNING : APP_WARNING_FINE, APP_WARNING_SETUP, 1,
           nullptr, false);
    bool no_sites = app_site_list()->Sites().empty();
    w->Set(nullptr, no_sites ? APP_WARNING_WARNING : APP_WARNING_FINE, APP_WARNING_SETUP, 2,
           nullptr, false);
    int local = hooks_.local_site_mode();
    if (local == 0)
        w->Remove(nullptr, APP_WARNING_SETUP, 3);
    else
        w->Set(nullptr, local == 2 ? APP_WARNING_FINE : APP_WARNING_NOTICE, APP_WARNING_SETUP, 3,
               nullptr, false);
}

void CApp::PostRefreshToViews() {
    templates_.for_each_view([](vqxw::document &, QWidget *view) {
        vqxw::post_message(view, vqxw::WM_DATA_CHANGED);
        vqxw::post_message(view, vqxw::WM_PROGRESS_UPDATE);
    });
}

void CApp::RefreshAll() {
    PostRefreshToViews();
    UpdateWarningLevel(false);
    if (main_frame_ != nullptr) {
        main_frame_->RefreshStatusAndMenus();
        if (main_frame_->Panel() != nullptr) main_frame_->Panel()->Refresh();
        main_frame_->UpdateTitle();
    }
}

void CApp::UpdateWarningLevel(bool force) {
    Warnings().CheckAndNotify(force);
}

CWarningHelper &CApp::Warnings() {
    if (warning_helper_ != nullptr) return *warning_helper_;
    CWarningHelper::sources_t src;
    src.sites = [] { return app_site_list()->Sites(); };
    src.table = [](CSite *site) -> vqxc_warnings_t * {
        auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site->exchange());
        return exchange != nullptr ? &exchange->tables().warnings : nullptr;
    };
    src.with_config = [](CSite *site, const std::function<void(const cfg_node_t *)> &walk) {
        site->Config().WithServerConfig(walk);
    };
    src.devices = [](CSite *site) {
        std::vector<warning_device_t> out;
        CSiteMenu *menu = site->Menu();
        if (menu == nullptr) return out;
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices()) {
            auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
            if (device == nullptr) continue;
            const CDeviceState state = device->GetState();
            out.push_back({device->GetName(), state.code, state.flags});
        }
        return out;
    };
    src.long_operation_text = [](CSite *site, const vqxc::warning_entry &warning) {
        QString text;
        site->GetLongOperationText(warning, text);
        return text;
    };
    src.fix = [](CSite *site, const vqxc::warning_entry &warning, bool query) {
        return site->RunWarningAction(&warning, query);
    };
    src.help = [](CSite *site, const vqxc::warning_entry &warning) {
        site->ShowWarningHelp(&warning);
    };
    src.show_text = [this](const QString &text) {
        vqxw::message_box(main_frame_, text, QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    };
    src.report_enabled = [] { return GetClientConfig()->m_systemReportShow != 0; };
    src.open_report = [this] { OnSystemReport(); };
    src.site_name = [](CSite *site) { return site->GetDisplayName(); };
    warning_helper_ = std::make_unique<CWarningHelper>(GetAppWarning(), std::move(src));
    return *warning_helper_;
}

void CApp::OpenFileArgument(const QString &path) {
    if (!path.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive)) return;
    int code = 0;
    QString error;
    if (templates_.open_document(Template(1), path, &code, &error) == nullptr)
        sys_log_print(nullptr, SYS_LOG_WARNING, APP_LOG, "%s cannot be opened (%d)",
                      path.toLocal8Bit().constData(), code);
}

QString CApp::GetFirstLoggedUser() {
    // The sites' logged-in user names come with the site object.
    return {};
}

QString CApp::GetCameraFolder(const QString &site_name, bool local_mode) const {
    QString folder = data_dir_ + QStringLiteral("/camera");
    if (!local_mode) folder += QLatin1Char('/') + site_name;
    return folder;
}

QWidget *CApp::SetCurrentView(QWidget *view) {
    current_view_ = view;
    return view;
}

bool CApp::IsHostRunning() {
    return service_ ? service_->IsHostRunning() : hooks_.service_runner->IsHostRunning();
}

bool CApp::StartLocalService() {
    if (!service_)
        service_ =
            std::make_unique<CLocalService>(hooks_.service_runner, program_dir_.toStdString());
    return service_->StartLocalService();
}

bool CApp::StopLocalService(bool show_error, int *launch_error) {
    if (!service_)
        service_ =
            std::make_unique<CLocalService>(hooks_.service_runner, program_dir_.toStdString());
    return service_->StopLocalService(show_error, launch_error);
}

void CApp::RegisterTemplates() {
    if (!template_rows_.empty()) return;
    // The rows the folders registered (ui/template_rows.h), made in row-number order, which is
    // the order refreshes visit documents in; a number no folder of this program gave stays
    // empty.
    for (const vqxw::template_row_t &row : vqxw::template_rows()) {
        vqxw::doc_template tpl;
        tpl.resource_id = row.resource_id;
        tpl.document_class = QLatin1String(row.document_class);
        tpl.view_class = QLatin1String(row.view_class);
        tpl.document_string = app_document_string(row.resource_id);
        template_rows_.resize(static_cast<size_t>(row.row), nullptr);
        template_rows_[static_cast<size_t>(row.row - 1)] = templates_.add(std::move(tpl));
    }
    // The factories come with the windows of each folder.
    vqxw::apply_template_factories(templates_);
}

vqxw::doc_template *CApp::Template(int row) const {
    if (row < 1 || row > static_cast<int>(template_rows_.size())) return nullptr;
    return template_rows_[static_cast<size_t>(row - 1)];
}

bool CApp::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    const bool input = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                       type == QEvent::MouseButtonDblClick;
    if (main_frame_ != nullptr && input) {
        // One input event passes the filter once for every object it is offered to (the
        // window, the widget and its parents): it is acted on once.
        const auto *ie = static_cast<QInputEvent *>(event);
        if (ie->timestamp() == last_input_time_ && type == last_input_type_)
            return QObject::eventFilter(watched, event);
        last_input_time_ = ie->timestamp();
        last_input_type_ = type;
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_F5) vqxw::post_message(main_frame_, vqxw::WM_START_ROTATION);
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                key == Qt::Key_Space)
                main_frame_->StopRotation();
            main_frame_->NoteUserActivity();
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            const Qt::MouseButton b = static_cast<QMouseEvent *>(event)->button();
            if (b == Qt::LeftButton || b == Qt::RightButton) {
                main_frame_->StopRotation();
                main_frame_->NoteUserActivity();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// What the main frame asks of the application.

CSiteList *CApp::GetSiteList() {
    return app_site_list();
}

void CApp::ShowSplash() { CSplashScreen::Show(main_frame_); }

QList<QWidget *> CApp::AllViews() {
    QList<QWidget *> views;
    templates_.for_each_view([&views](vqxw::document &, QWidget *view) { views.append(view); });
    return views;
}

bool CApp::CloseScreenEditors() {
    return true;
}

void CApp::CloseAllDocuments() {
    templates_.close_all_documents(false);
}

void CApp::ImportScreenPackage(const QString &folder, const QString &name) {
    ScreenImportFolder(main_frame_, folder, name, Path(APP_PATH_BACKUP));
}

int CApp::ProfileViewInterval() {
    return GetClientConfig()->m_profileViewInterval;
}

bool CApp::HasDefaultProfile() {
    return !GetClientConfig()->m_defaultProfile.empty();
}

void CApp::SaveClientConfig() {
    GetClientConfig()->Save(false);
}

unsigned CApp::WarningRevision() {
    return static_cast<unsigned>(Warnings().GetRevision());
}

int CApp::CountErrors() {
    return Warnings().CountErrors();
}

bool CApp::FindWarning(unsigned id, main_frame_warning_t *out) {
    CAppWarning *w = GetAppWarning();
    w->Lock();
    const CAppWarning::Entry *e = w->FindById(id);
    if (e != nullptr) {
        out->category = e->category;
        out->subtype = e->subType;
        out->site = e->site;
        out->text = QString::fromUtf8(e->text);
    }
    w->Unlock();
    return e != nullptr;
}

// The process-wide objects: made at static initialisation, alive until the process ends.

CApp *GetApp() {
    static CApp *app = [] {
        auto *made = new CApp;
        // The controls' questions go to the application from now on.
        ControlsSetHost({[] { return GetApp()->IsNotChinese(); },
                         [] { return GetApp()->GetFirstLoggedUser(); }});
        return made;
    }();
    return app;
}

CSiteList *GetSiteList() {
    return app_site_list();
}

CAppWarning *GetAppWarning() {
    static CAppWarning *warnings = new CAppWarning;
    return warnings;
}

#include "moc_app.cpp"
