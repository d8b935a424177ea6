#include "shell/config_wizard_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "controls/client_config.h"
#include "controls/config_tree.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "controls/folder_dialog.h"
#include "shell/app.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_config_wizard_export_data.h"
#include "ui_config_wizard_import.h"
#include "ui_config_wizard_import_dir.h"

namespace fs = std::filesystem;

namespace {

const char cfg_xfer_log[] = "client";
const char cfg_xfer_client_file[] = "vqxc.cfg";
const char cfg_xfer_server_file[] = "vqxs.cfg";
const char cfg_xfer_old_server_file[] = "vqxd.cfg";
const char cfg_xfer_database_file[] = "cache_fdb.dat";
const char cfg_xfer_screens[] = "user_screens";
// A configuration file larger than this is no configuration.
constexpr size_t cfg_xfer_max_file = 64u << 20;

std::function<config_wizard_transfer_host_t()> &cfg_xfer_host_source()
{
    static std::function<config_wizard_transfer_host_t()> source;
    return source;
}

std::string cfg_xfer_local(const QString &path)
{
    return path.toStdString();
}

// Whether two paths name one file or folder (on this file system letter case makes two names).
bool cfg_xfer_same(const QString &a, const QString &b)
{
    std::error_code ec;
    if (fs::equivalent(fs::path(cfg_xfer_local(a)), fs::path(cfg_xfer_local(b)), ec))
        return true;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// Whether path is folder or lies inside it.
bool cfg_xfer_inside(const QString &path, const QString &folder)
{
    const QString inner = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString outer = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// Whether the folder is a tree of its own, whose subfolders may go: an installation without its
// own data folder keeps everything in one folder (the program's), where they are the others.
bool cfg_xfer_own_tree(const QString &folder, const config_wizard_transfer_host_t &host)
{
    if (folder.isEmpty())
        return false;
    for (const QString &other : {host.data_dir, host.etc_dir, host.backup_dir, host.screens_dir, host.cache_dir})
        if (!other.isEmpty() && other != folder && cfg_xfer_inside(other, folder))
            return false;
    return !cfg_xfer_same(folder, host.data_dir);
}

void cfg_xfer_box(QWidget *parent, unsigned id, unsigned type = vqxw::MB_OK)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), type);
}

// The subfolders of folder ("." and ".." aside), deleted one by one; files stay.
void cfg_xfer_delete_subfolders(const QString &folder)
{
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(fs::path(cfg_xfer_local(folder)), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            doomed.push_back(it->path());
    }
    for (const fs::path &p : doomed)
        if (int rc = sys_delete_tree(p.c_str()); rc != 0)
            sys_log_print(nullptr, SYS_LOG_NOTICE, cfg_xfer_log, "import: %s not deleted (%d)", p.c_str(), rc);
}

// The file dialog's filter from the string table's "name|pattern|...||" form.
QString cfg_xfer_filter(const QString &table)
{
    const QStringList parts = table.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        filters << (parts[i].contains(QLatin1Char('('))
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString cfg_xfer_row_filter(int row)
{
    switch (row) {
    case 0:
        return cfg_xfer_filter(vqxw::format_text(vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_CLIENT_FILTER),
                                                 cfg_xfer_client_file, cfg_xfer_client_file));
    case 1:
        return cfg_xfer_filter(vqxw::format_text(vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_SERVER_FILTER),
                                                 cfg_xfer_server_file, cfg_xfer_server_file,
                                                 cfg_xfer_old_server_file, cfg_xfer_old_server_file));
    default:
        return cfg_xfer_filter(vqxw::format_text(vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_DATABASE_FILTER),
                                                 cfg_xfer_database_file, cfg_xfer_database_file));
    }
}

QString cfg_xfer_choose_file_default(QWidget *parent, int row, const QString &start)
{
    QFileDialog dialog(parent, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_PROFILES_CHOOSE));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The folder must exist, the file need not.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(cfg_xfer_row_filter(row));
    dialog.setDefaultSuffix(QStringLiteral("cfg"));
    dialog.setSizeGripEnabled(true);
    if (!start.isEmpty())
        dialog.setDirectory(QFileInfo(start).absolutePath());
    for (;;) {
        if (vqxw::run_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString chosen = dialog.selectedFiles().front();
        if (QFileInfo(chosen).absoluteDir().exists())
            return QFileInfo(chosen).absoluteFilePath();
    }
}

// The folder chooser of the "..." buttons of 602 and 684: the field's folder, else the
// backup folder; the field shows the chosen folder on OK.
void cfg_xfer_choose_folder(QWidget *parent, QLineEdit *field)
{
    const QString start = field->text().isEmpty() ? ConfigWizardTransferHost().backup_dir : field->text();
    CPathDialog chooser(vqxw::load_string(vqxw::IDS_CHOOSE_FOLDER), vqxw::load_string(vqxw::IDS_CURRENT_FOLDER),
                        start, parent);
    if (chooser.DoModal() == 1)
        field->setText(chooser.GetPathName());
}

// While it lives the wizard window is disabled.
class cfg_xfer_disabled {
public:
    explicit cfg_xfer_disabled(QWidget *w) : w_(w) { w_->setEnabled(false); }
    ~cfg_xfer_disabled() { w_->setEnabled(true); }
    cfg_xfer_disabled(const cfg_xfer_disabled &) = delete;
    cfg_xfer_disabled &operator=(const cfg_xfer_disabled &) = delete;

private:
    QWidget *w_;
};

} // namespace

// ---- The host --------------------------------------------------------------------------------

config_wizard_transfer_host_t config_wizard_app_transfer_host()
{
    config_wizard_transfer_host_t h;
    if (CApp *app = GetApp()) {
        h.data_dir = app->DataDir();
        h.etc_dir = app->Path(APP_PATH_ETC);
        h.screens_dir = app->Path(APP_PATH_USER_SCREENS);
        h.cache_dir = app->Path(APP_PATH_CACHE);
        h.backup_dir = app->Path(APP_PATH_BACKUP);
    }
    h.close_local_sites = [] {
        if (CSiteList *sites = ::GetSiteList())
            sites->DropLocalSites();
    };
    h.backup = [](const QString &folder, bool config, bool database) {
        CApp *app = GetApp();
        return app != nullptr && app->BackupConfig(folder, config, database);
    };
    h.reload_app_config = [] {
        if (CClientConfig *config = GetClientConfig()) {
            const std::string path = config->Path();
            config->Load(path.c_str(), true);
        }
    };
    h.load_sites = [](const cfg_node_t *tree) {
        if (CSiteList *sites = ::GetSiteList())
            sites->LoadSites(tree, false);
        if (CApp *app = GetApp())
            app->RefreshAll();
    };
    h.local_server = []() -> std::optional<QString> {
        CSiteList *sites = ::GetSiteList();
        CSite *site = sites != nullptr ? sites->FindLocal(true) : nullptr;
        if (site == nullptr)
            return std::nullopt;
        return site->GetDisplayName();
    };
    return h;
}

void ConfigWizardSetTransferHost(std::function<config_wizard_transfer_host_t()> host)
{
    cfg_xfer_host_source() = std::move(host);
}

config_wizard_transfer_host_t ConfigWizardTransferHost()
{
    return cfg_xfer_host_source() ? cfg_xfer_host_source()() : config_wizard_app_transfer_host();
}

// ---- The readers -----------------------------------------------------------------------------

int ConfigWizardReadClientFile(const std::string &path, std::optional<std::string> *text)
{
    text->reset();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int rc = sys_errno_to_code(errno);
        return rc == SYS_ERROR_FILE_NOT_FOUND || rc == SYS_ERROR_PATH_NOT_FOUND ? 0 : rc;
    }
    std::string content;
    char buffer[65536];
    int rc = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            rc = sys_errno_to_code(errno);
            break;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > cfg_xfer_max_file) {
            rc = SYS_ERROR_FILE_INVALID;
            break;
        }
    }
    close(fd);
    if (rc != 0)
        return rc;
    // A configuration is text that the parser takes.
    if (content.find('\0') != std::string::npos)
        return SYS_ERROR_FILE_INVALID;
    cfg_node_t tree;
    cfg_init(&tree);
    const int parsed = cfg_parse_text(&tree, content.c_str());
    cfg_destroy(&tree);
    if (parsed != 0)
        return SYS_ERROR_FILE_INVALID;
    *text = std::move(content);
    return 0;
}

int ConfigWizardReadServerFile(const std::string &path, cfg_node_t *tree)
{
    cfg_clear(tree);
    return cfg_load(tree, path.c_str());
}

QString ConfigWizardFileFolder(const QString &path)
{
    qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        at = path.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? path : path.left(at);
}

QString ConfigWizardImportFileIn(const QString &folder, int row)
{
    auto there = [&](const char *name) {
        const QString p = folder + QLatin1Char('/') + QLatin1String(name);
        std::error_code ec;
        // Any entry of that name counts.
        return fs::symlink_status(fs::path(cfg_xfer_local(p)), ec).type() != fs::file_type::not_found && !ec
                   ? p
                   : QString();
    };
    switch (row) {
    case 0:
        return there(cfg_xfer_client_file);
    case 1: {
        const QString server = there(cfg_xfer_server_file);
        return server.isEmpty() ? there(cfg_xfer_old_server_file) : server;
    }
    default:
        return there(cfg_xfer_database_file);
    }
}

// ---- The wizard's operations -----------------------------------------------------------------

void CDialogConfigWizard::SetImportSource(bool from_folder, const QString &folder)
{
    m_importFromFolder = from_folder ? 1 : 0;
    m_importFolder = folder;
}

void CDialogConfigWizard::SetUserScreensSource(const QString &folder)
{
    if (folder.isEmpty()) {
        m_importClient = 0;
        m_userScreensSource.clear();
        return;
    }
    m_importClient = 1;
    m_userScreensSource = folder + QLatin1Char('/') + QLatin1String(cfg_xfer_screens);
}

void CDialogConfigWizard::SetDatabaseSource(const QString &path)
{
    m_importDatabase = path.isEmpty() ? 0 : 1;
    m_databaseSource = path;
}

void CDialogConfigWizard::SetExportChoices(bool client, bool server, bool database)
{
    m_exportClient = client ? 1 : 0;
    m_exportServer = server ? 1 : 0;
    m_exportDatabase = database ? 1 : 0;
}

void CDialogConfigWizard::ClearUserScreens()
{
    const config_wizard_transfer_host_t host = ConfigWizardTransferHost();
    if (cfg_xfer_own_tree(host.screens_dir, host))
        cfg_xfer_delete_subfolders(host.screens_dir);
}

bool CDialogConfigWizard::CopyUserScreens()
{
    const QString target = ConfigWizardTransferHost().screens_dir;
    if (m_userScreensSource.isEmpty() || cfg_xfer_same(m_userScreensSource, target))
        return true;
    if (int rc = sys_mkdir_recursive(cfg_xfer_local(target).c_str()); rc != 0)
        return false;
    // What the source folder holds goes into the screens folder, whatever that one is named.
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(cfg_xfer_local(m_userScreensSource)), ec), end; it != end;
         it.increment(ec)) {
        if (ec)
            return false;
        if (sys_copy_tree(it->path().c_str(), cfg_xfer_local(target).c_str()) != 0)
            return false;
    }
    return !ec;
}

bool CDialogConfigWizard::ApplyImport()
{
    const cfg_xfer_disabled disabled(this);
    const config_wizard_transfer_host_t host = ConfigWizardTransferHost();
    if ((m_importServer != 0 || m_importDatabase != 0) && host.close_local_sites)
        host.close_local_sites();
    // Nothing is deleted or overwritten without the backup of what is there now.
    if (!host.backup || !host.backup(QString(), true, m_importDatabase != 0)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, cfg_xfer_log, "import: no backup, nothing imported");
        return false;
    }
    if (m_importDatabase != 0) {
        const QString target = host.cache_dir + QLatin1Char('/') + QLatin1String(cfg_xfer_database_file);
        if (!cfg_xfer_same(m_databaseSource, target)) {
            int rc = sys_mkdir_recursive(cfg_xfer_local(host.cache_dir).c_str());
            if (rc == 0)
                rc = sys_file_copy(cfg_xfer_local(m_databaseSource).c_str(), cfg_xfer_local(target).c_str());
            if (rc != 0) {
                ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_COPY_FILE_FAILED, target);
                return false;
            }
        }
        // The client's caches belong to the database that is gone.
        if (cfg_xfer_own_tree(host.cache_dir, host))
            cfg_xfer_delete_subfolders(host.cache_dir);
    }
    if (m_importServer != 0) {
        const std::string path = cfg_xfer_local(host.etc_dir) + "/" + cfg_xfer_server_file;
        int rc = sys_mkdir_recursive(cfg_xfer_local(host.etc_dir).c_str());
        if (rc == 0)
            rc = cfg_save(SiteConfig().Tree(), path.c_str());
        if (rc != 0) {
            ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_WRITE_ERROR, path.c_str());
            return false;
        }
    }
    // The screens come with the client configuration, and only when its folder has them; a
    // source inside the screens (or holding them) would be deleted by the clearing.
    if (m_importClient != 0 && QFileInfo(m_userScreensSource).isDir() &&
        !cfg_xfer_same(m_userScreensSource, host.screens_dir) && cfg_xfer_own_tree(host.screens_dir, host) &&
        !cfg_xfer_inside(m_userScreensSource, host.screens_dir) && !cfg_xfer_inside(host.screens_dir, m_userScreensSource)) {
        ClearUserScreens();
        if (!CopyUserScreens())
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_BACKUP_SCREENS_FAILED), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONERROR);
    }
    CClientConfig &client = ClientConfig();
    const std::string client_path = client.Path();
    if (m_importClient != 0 && ImportedClientText().has_value()) {
        const std::string &text = *ImportedClientText();
        const int rc = sys_file_write_atomic(client_path.c_str(), text.data(), text.size(), SYS_FILE_MODE_KEEP);
        if (rc != 0) {
            ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_WRITE_ERROR, client_path.c_str());
            return false;
        }
        client.Load(client_path.c_str(), true);
    } else if (client.Save(m_importClient != 0) != 0) {
        return false;
    }
    if (host.reload_app_config)
        host.reload_app_config();
    if (host.load_sites)
        host.load_sites(client.Tree());
    return true;
}

bool CDialogConfigWizard::ApplyExport()
{
    const cfg_xfer_disabled disabled(this);
    const config_wizard_transfer_host_t host = ConfigWizardTransferHost();
    return host.backup && host.backup(m_exportFolder, m_exportClient != 0 || m_exportServer != 0, m_exportDatabase != 0);
}

void ConfigWizardAddTransferPages()
{
    ConfigWizardAddPage<CDialogConfigWizardStepImport>();
    ConfigWizardAddPage<CDialogConfigWizardStepImportDir>();
    ConfigWizardAddPage<CDialogConfigWizardStepExportData>();
    ConfigWizardAddPage<CDialogConfigWizardStepExport>();
}

// ---- 602 -------------------------------------------------------------------------------------

CDialogConfigWizardStepImport::CDialogConfigWizardStepImport(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepImport)
{
    form_->setupUi(this);
    form_->id1958->setText(QStringLiteral("IMPORT KONFIGURACJI"));
    form_->folder_label->hide();
    form_->id2630->setChecked(true);
    ChooseWithButtonOnly(form_->id2641, form_->id2642);
    connect(form_->id2630, &QRadioButton::toggled, this, &CDialogConfigWizardStepImport::EnableFolder);
    connect(form_->id2642, &QPushButton::clicked, this, &CDialogConfigWizardStepImport::OnChoose);
    EnableFolder();
}

CDialogConfigWizardStepImport::~CDialogConfigWizardStepImport() = default;

void CDialogConfigWizardStepImport::EnableFolder()
{
    const bool on = form_->id2630->isChecked();
    form_->id2641->setEnabled(on);
    form_->id2642->setEnabled(on);
}

void CDialogConfigWizardStepImport::OnChoose()
{
    cfg_xfer_choose_folder(this, form_->id2641);
}

int CDialogConfigWizardStepImport::OnWizardNext()
{
    const bool from_folder = form_->id2630->isChecked();
    const QString folder = form_->id2641->text();
    if (from_folder && folder.isEmpty()) {
        cfg_xfer_box(this, vqxw::IDS_CONFIG_WIZARD_EMPTY_FOLDER);
        return -1;
    }
    wizard_.SetImportSource(from_folder, from_folder ? folder : QString());
    return wizard_.GetNextPage(IDD);
}

// ---- 626 -------------------------------------------------------------------------------------

CDialogConfigWizardStepImportDir::CDialogConfigWizardStepImportDir(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepImportDir)
{
    form_->setupUi(this);
    form_->id1958->setText(QStringLiteral("IMPORT KONFIGURACJI"));
    for (int row = 0; row < 3; ++row) {
        ChooseWithButtonOnly(Path(row), Choose(row));
        connect(Check(row), &QCheckBox::toggled, this, &CDialogConfigWizardStepImportDir::EnableRows);
        connect(Choose(row), &QPushButton::clicked, this, [this, row] { OnChoose(row); });
    }
}

CDialogConfigWizardStepImportDir::~CDialogConfigWizardStepImportDir() = default;

QCheckBox *CDialogConfigWizardStepImportDir::Check(int row) const
{
    return Control<QCheckBox>(kCheck[row]);
}

QLineEdit *CDialogConfigWizardStepImportDir::Path(int row) const
{
    return Control<QLineEdit>(kPath[row]);
}

QPushButton *CDialogConfigWizardStepImportDir::Choose(int row) const
{
    return Control<QPushButton>(kChoose[row]);
}

void CDialogConfigWizardStepImportDir::EnableRows()
{
    for (int row = 0; row < 3; ++row) {
        const bool on = Check(row)->isChecked();
        Path(row)->setEnabled(on);
        Choose(row)->setEnabled(on);
    }
}

void CDialogConfigWizardStepImportDir::OnSetActive()
{
    for (int row = 0; row < 3; ++row) {
        if (wizard_.IsImportFromFolder()) {
            const QString path = ConfigWizardImportFileIn(wizard_.GetImportFolder(), row);
            Path(row)->setText(path);
            Check(row)->setChecked(!path.isEmpty());
        } else {
            Check(row)->setChecked(true);
        }
    }
    EnableRows();
}

void CDialogConfigWizardStepImportDir::OnChoose(int row)
{
    const config_wizard_transfer_host_t host = ConfigWizardTransferHost();
    const QString path = host.choose_file ? host.choose_file(this, row, Path(row)->text())
                                          : cfg_xfer_choose_file_default(this, row, Path(row)->text());
    if (!path.isEmpty())
        Path(row)->setText(path);
}

int CDialogConfigWizardStepImportDir::OnWizardNext()
{
    bool on[3];
    QString path[3];
    for (int row = 0; row < 3; ++row) {
        on[row] = Check(row)->isChecked();
        path[row] = Path(row)->text();
        if (on[row] && path[row].isEmpty()) {
            cfg_xfer_box(this, vqxw::IDS_CONFIG_WIZARD_EMPTY_FOLDER);
            return -1;
        }
    }
    if (on[0]) {
        std::optional<std::string> text;
        const std::string file = cfg_xfer_local(path[0]);
        if (int rc = ConfigWizardReadClientFile(file, &text); rc != 0) {
            ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_READ_ERROR, file.c_str());
            return -1;
        }
        wizard_.SetImportedClientText(std::move(text));
        wizard_.SetUserScreensSource(ConfigWizardFileFolder(path[0]));
    } else {
        wizard_.SetImportedClientText(std::nullopt);
        wizard_.SetUserScreensSource(QString());
    }
    if (on[1]) {
        const std::string file = cfg_xfer_local(path[1]);
        cfg_node_t loaded;
        cfg_init(&loaded);
        int rc = ConfigWizardReadServerFile(file, &loaded);
        if (rc == 0)
            rc = cfg_copy(wizard_.SiteConfig().Tree(), &loaded);
        cfg_destroy(&loaded);
        if (rc != 0) {
            ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_READ_ERROR, file.c_str());
            return -1;
        }
        if (!wizard_.SiteConfig().CheckDirectories(cfg_xfer_local(ConfigWizardTransferHost().data_dir)))
            return -1;
    }
    wizard_.SetImportServer(on[1]);
    wizard_.SetDatabaseSource(on[2] ? path[2] : QString());
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_IMPORT_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return -1;
    if (!wizard_.ApplyImport())
        return -1;
    return wizard_.GetNextPage(IDD);
}

// ---- 700 -------------------------------------------------------------------------------------

CDialogConfigWizardStepExportData::CDialogConfigWizardStepExportData(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepExportData)
{
    form_->setupUi(this);
    form_->id1958->setText(QStringLiteral("EXPORT KONFIGURACJI"));
}

CDialogConfigWizardStepExportData::~CDialogConfigWizardStepExportData() = default;

void CDialogConfigWizardStepExportData::OnSetActive()
{
    form_->id2632->setChecked(wizard_.m_exportClient != 0);
    form_->id2634->setChecked(wizard_.m_exportServer != 0);
    form_->id2638->setChecked(wizard_.m_exportDatabase != 0);
    const config_wizard_transfer_host_t host = ConfigWizardTransferHost();
    const std::optional<QString> local = host.local_server ? host.local_server() : std::nullopt;
    form_->id2634->setEnabled(local.has_value());
    form_->id2638->setEnabled(local.has_value());
    form_->id2921->setText(
        local ? vqxw::format_text(vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_EXPORT_SERVER), *local)
              : vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_EXPORT_CLIENT_ONLY));
}

int CDialogConfigWizardStepExportData::OnWizardNext()
{
    // A box that is off offers nothing, whatever its tick.
    const bool client = form_->id2632->isChecked();
    const bool server = form_->id2634->isEnabled() && form_->id2634->isChecked();
    const bool database = form_->id2638->isEnabled() && form_->id2638->isChecked();
    if (!client && !server && !database) {
        cfg_xfer_box(this, vqxw::IDS_CONFIG_WIZARD_EXPORT_NO_CHOICE);
        return -1;
    }
    wizard_.SetExportChoices(client, server, database);
    return wizard_.GetNextPage(IDD);
}

// ---- 684 -------------------------------------------------------------------------------------

CDialogConfigWizardStepExport::CDialogConfigWizardStepExport(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepImport)
{
    form_->setupUi(this);
    form_->id1958->setText(QStringLiteral("EXPORT KONFIGURACJI"));
    // The import's form: its radios are not this page's.
    delete form_->id2630;
    form_->id2630 = nullptr;
    delete form_->id2631;
    form_->id2631 = nullptr;
    ChooseWithButtonOnly(form_->id2641, form_->id2642);
    connect(form_->id2642, &QPushButton::clicked, this, &CDialogConfigWizardStepExport::OnChoose);
}

CDialogConfigWizardStepExport::~CDialogConfigWizardStepExport() = default;

void CDialogConfigWizardStepExport::OnChoose()
{
    cfg_xfer_choose_folder(this, form_->id2641);
}

int CDialogConfigWizardStepExport::OnWizardNext()
{
    const QString folder = form_->id2641->text();
    if (folder.isEmpty()) {
        cfg_xfer_box(this, vqxw::IDS_CONFIG_WIZARD_EMPTY_FOLDER);
        return -1;
    }
    wizard_.SetExportFolder(folder);
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_EXPORT_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return -1;
    if (!wizard_.ApplyExport())
        return -1;
    return wizard_.GetNextPage(IDD);
}

#include "moc_config_wizard_transfer.cpp"
