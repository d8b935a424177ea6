// The configuration wizard's profile pages and the summaries that end the import and export
// paths:
// - 3184 CDialogConfigWizardStepProfilesExport: the client's chart, report, histogram and map
//   profiles written to a profile file of the user's choice;
// - 3185 CDialogConfigWizardStepProfilesImport: a profile file (a client configuration file
//   is one) merged into the client configuration, which is saved;
// - 489 CDialogConfigWizardStepFinish: the set-up path's last page, where the basic and the
//   advanced sheet of the server being set up open on the wizard's configuration copy;
// - 603 / 685 CDialogConfigWizardStepImportSummary / ...ExportSummary: the closing pages.
// Both profile operations work on the application's own client configuration, not on the
// wizard's copy; only the four profile sections are read or written. The pages are registered
// into the wizard by the shell's start-up (ConfigWizardAddProfilePages).
//
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "shell/config_wizard.h"

class CClientConfig;

namespace Ui {
class CDialogConfigWizardStepFinish;
class CDialogConfigWizardStepProfiles;
class CDialogConfigWizardStepSummary;
}

// The four sections a profile file holds, in the order they are copied.
extern const char *const config_wizard_profile_sections[4];

// Writes the profiles of config to path. Refuses a path without a folder (4073) and the names
// "vqxs.cfg" and "vqxc.cfg" (4074); a copy or write failure shows the write error with the path.
bool ConfigWizardExportProfiles(const CClientConfig &config, const QString &path, QWidget *parent);
// Merges the profiles of the file at path into config and saves config (forced). Refuses a path
// without a folder (4073) and the name "vqxs.cfg" (4075); a read failure shows the read error
// with the path, a merge failure the write error with config's file (the save reports its own).
bool ConfigWizardImportProfiles(CClientConfig &config, const QString &path, QWidget *parent);

// The file choice of the "..." button: save true for the export page. Returns the chosen path,
// empty when cancelled. The default is the file dialog; tests set their own (empty restores).
using config_wizard_profile_chooser_t = std::function<QString(QWidget *parent, bool save)>;
void ConfigWizardSetProfileChooser(config_wizard_profile_chooser_t chooser);

// Registers the profile pages, the two summaries and the finish page into the wizard.
void ConfigWizardAddProfilePages();

// The two profile pages: one form, the direction fixed by the class.
class CDialogConfigWizardStepProfiles : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr unsigned IDC_TITLE = 1958, IDC_PATH = 3712, IDC_CHOOSE = 3713;

    CDialogConfigWizardStepProfiles(CDialogConfigWizard &wizard, int id, bool exporting);
    ~CDialogConfigWizardStepProfiles() override;

    int OnWizardNext() override;

    // "...".
    void OnChoose();

private:
    bool exporting_;
    std::unique_ptr<Ui::CDialogConfigWizardStepProfiles> form_;
};

class CDialogConfigWizardStepProfilesExport : public CDialogConfigWizardStepProfiles {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_PROFILES_EXPORT;
    explicit CDialogConfigWizardStepProfilesExport(CDialogConfigWizard &wizard);
};

class CDialogConfigWizardStepProfilesImport : public CDialogConfigWizardStepProfiles {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_PROFILES_IMPORT;
    explicit CDialogConfigWizardStepProfilesImport(CDialogConfigWizard &wizard);
};

// The summaries: "Anuluj" off and "Zakończ" on while shown (the frame then turns the other two
// off); "Zakończ" closes the wizard.
class CDialogConfigWizardStepSummary : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr unsigned IDC_TITLE = 1958, IDC_TEXT = 2266;

    CDialogConfigWizardStepSummary(CDialogConfigWizard &wizard, int id, bool exporting);
    ~CDialogConfigWizardStepSummary() override;

    void OnSetActive() override;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepSummary> form_;
};

class CDialogConfigWizardStepImportSummary : public CDialogConfigWizardStepSummary {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_IMPORT_SUMMARY;
    explicit CDialogConfigWizardStepImportSummary(CDialogConfigWizard &wizard);
};

class CDialogConfigWizardStepExportSummary : public CDialogConfigWizardStepSummary {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_EXPORT_SUMMARY;
    explicit CDialogConfigWizardStepExportSummary(CDialogConfigWizard &wizard);
};

// The finish page: no next page; the sheets change the wizard's configuration copy only, and
// are off while no server is being set up or no sheet is registered.
class CDialogConfigWizardStepFinish : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_FINISH;
    static constexpr unsigned IDC_TITLE = 1958;

    explicit CDialogConfigWizardStepFinish(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepFinish() override;

    void OnSetActive() override;

    // "Konfiguracja podstawowa" (all pages) and "Konfiguracja zaawansowana".
    void OnBasic();
    void OnAdvanced();

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepFinish> form_;
};
