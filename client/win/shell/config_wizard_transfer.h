// The configuration wizard's import and export of a whole installation:
// - 602 CDialogConfigWizardStepImport: import from a backup folder, or files pointed to;
// - 626 CDialogConfigWizardStepImportDir: the three files (client configuration with its user
//   screens, server configuration, database), read when "Dalej >" is pressed, then applied;
// - 700 CDialogConfigWizardStepExportData: what the export writes;
// - 684 CDialogConfigWizardStepExport: the folder it writes into, then the export itself.
// The summaries that end both paths are the profile pages' (config_wizard_profiles.h).
//
// On disk the installation is the client configuration file and the data folder:
// etc/vqxs.cfg, user_screens/, cache/cache_fdb.dat (the local server's database; the other
// entries of cache/ are the client's caches) and backup/. The import first stops the local
// servers, then makes a dated backup of the current state (CApp::BackupConfig); only once
// that backup succeeded is anything deleted or overwritten. The user screens are replaced
// only when a client configuration is imported with them.
//
// What the pages ask of the application goes through config_wizard_transfer_host_t, the
// application's by default; tests set their own data folder and services.
//
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/cfg.h"
#include "shell/config_wizard.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class CDialogConfigWizardStepImport;
class CDialogConfigWizardStepImportDir;
class CDialogConfigWizardStepExportData;
}

// The installation the import and export work on, and the application's services.
struct config_wizard_transfer_host_t {
    QString data_dir;    // <data>, the folder the configuration check proposes folders in
    QString etc_dir;     // holds "vqxs.cfg"
    QString screens_dir; // the user screens
    QString cache_dir;   // holds "cache_fdb.dat" and the client's caches
    QString backup_dir;  // where a folder chooser starts without a folder
    // Disconnects and removes the in-process and local-service servers, stops the service.
    std::function<void()> close_local_sites;
    // The backup (CApp::BackupConfig): into folder, or a new dated folder when it is empty;
    // false after its error box.
    std::function<bool(const QString &folder, bool config, bool database)> backup;
    // The application's own client configuration loaded again from its file, with conversion.
    std::function<void()> reload_app_config;
    // Rebuilds the application's server list from the tree (reconnecting), then refreshes
    // every view.
    std::function<void(const cfg_node_t *tree)> load_sites;
    // The display name of the local server of the application's list (in-process or the
    // local service); none when there is no such server.
    std::function<std::optional<QString>()> local_server;
    // The files page's file choice (row 0 client, 1 server, 2 database; start: the field's
    // path). Empty: cancelled. Unset: the file dialog.
    std::function<QString(QWidget *parent, int row, const QString &start)> choose_file;
};
config_wizard_transfer_host_t config_wizard_app_transfer_host();
// The host the pages use: the application's unless a test set one (an empty one restores it).
void ConfigWizardSetTransferHost(std::function<config_wizard_transfer_host_t()> host);
config_wizard_transfer_host_t ConfigWizardTransferHost();

// The readers of the chosen files. A client configuration file: its text, validated as a
// configuration (no NUL byte, parsed); a missing file is none, no error. Returns 0 or the
// error code. A server configuration file: loaded into tree (cleared first). Neither changes
// the file.
int ConfigWizardReadClientFile(const std::string &path, std::optional<std::string> *text);
int ConfigWizardReadServerFile(const std::string &path, cfg_node_t *tree);
// The folder of a chosen file: up to its last "/" (a "\\" when it has no "/"); the whole path
// when it has neither.
QString ConfigWizardFileFolder(const QString &path);
// The name the files page looks for in a backup folder for each row: the server row takes
// "vqxs.cfg", else "vqxd.cfg". Empty when the folder holds none of them.
QString ConfigWizardImportFileIn(const QString &folder, int row);

// Registers the four pages into the wizard.
void ConfigWizardAddTransferPages();


// 602.
class CDialogConfigWizardStepImport : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_IMPORT;
    static constexpr unsigned IDC_TITLE = 1958, IDC_FROM_FOLDER = 2630, IDC_MANUAL = 2631, IDC_FOLDER = 2641,
                              IDC_CHOOSE = 2642;

    explicit CDialogConfigWizardStepImport(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepImport() override;

    int OnWizardNext() override;
    void OnChoose();

private:
    void EnableFolder();

    std::unique_ptr<Ui::CDialogConfigWizardStepImport> form_;
};

// 626.
class CDialogConfigWizardStepImportDir : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_IMPORT_DIR;
    static constexpr unsigned IDC_TITLE = 1958;
    // The rows in the order client, server, database: check box, path, "...".
    static constexpr unsigned kCheck[3] = {2632, 2634, 2638};
    static constexpr unsigned kPath[3] = {2633, 2636, 2639};
    static constexpr unsigned kChoose[3] = {2635, 2637, 2640};

    explicit CDialogConfigWizardStepImportDir(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepImportDir() override;

    void OnSetActive() override;
    int OnWizardNext() override;
    void OnChoose(int row);

private:
    void EnableRows();
    QCheckBox *Check(int row) const;
    QLineEdit *Path(int row) const;
    QPushButton *Choose(int row) const;

    std::unique_ptr<Ui::CDialogConfigWizardStepImportDir> form_;
};

// 700.
class CDialogConfigWizardStepExportData : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_EXPORT_DATA;
    static constexpr unsigned IDC_TITLE = 1958, IDC_CLIENT = 2632, IDC_SERVER = 2634, IDC_DATABASE = 2638,
                              IDC_INFO = 2921;

    explicit CDialogConfigWizardStepExportData(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepExportData() override;

    void OnSetActive() override;
    int OnWizardNext() override;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepExportData> form_;
};

// 684 (the form of 602 without the radios).
class CDialogConfigWizardStepExport : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_EXPORT;
    static constexpr unsigned IDC_TITLE = 1958, IDC_FOLDER = 2641, IDC_CHOOSE = 2642;

    explicit CDialogConfigWizardStepExport(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepExport() override;

    int OnWizardNext() override;
    void OnChoose();

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepImport> form_;
};
