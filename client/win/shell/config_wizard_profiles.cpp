/*
 * Carries the four profile sections between the client configuration and a file of their own, and
 * supplies the wizard pages around that and at the end of its paths. On a profile page OnChoose
 * only fills the path field; OnWizardNext reads the field back and runs the export or the import.
 * Both go through a temporary tree: the export fills it from the configuration and saves it, the
 * import loads it, copies it into the configuration and saves that. The file chooser is one shared
 * function object, so setting another affects both pages.
 */
#include "shell/config_wizard_profiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "controls/config_tree.h"
#include "controls/controls_string_ids.h"
#include "shell/shell_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "site/site.h"
#include "site/site_config.h"

#include "ui_config_wizard_finish.h"
#include "ui_config_wizard_profiles.h"
#include "ui_config_wizard_summary.h"

// The size is repeated in the header's extern declaration, so a further section changes both
// places. cfg_prof_copy walks this array for the export and the import alike.
const char *const config_wizard_profile_sections[4] = {"profiles/graph", "profiles/report", "profiles/histogram",
                                                       "profiles/map"};

namespace {

// One chooser for the whole process, built at the first call. It is returned by reference because
// ConfigWizardSetProfileChooser assigns through it.
config_wizard_profile_chooser_t &cfg_prof_chooser()
{
    static config_wizard_profile_chooser_t chooser;
    return chooser;
}

void cfg_prof_warn(QWidget *parent, unsigned id, unsigned type = vqxw::MB_OK | vqxw::MB_ICONWARNING)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), type);
}

// The file name of the path: after its last backslash, else after its last slash; false
// when it has neither (reported).
bool cfg_prof_file_name(const QString &path, QString *name, QWidget *parent)
{
    // For example "C:/data/charts.cfg" has no backslash; its last slash is at index 7, so the name
    // starts at 8 and is "charts.cfg". A bare "charts.cfg" has neither separator and is refused.
    qsizetype at = path.lastIndexOf(QLatin1Char('\\'));
    if (at < 0)
        at = path.lastIndexOf(QLatin1Char('/'));
    if (at < 0) {
        cfg_prof_warn(parent, vqxw::IDS_CONFIG_WIZARD_PROFILES_BAD_PATH);
        return false;
    }
    *name = path.mid(at + 1);
    return true;
}

// Copies the sections of the profiles that source has into target (a missing one is skipped).
int cfg_prof_copy(const cfg_node_t *source, cfg_node_t *target)
{
    // Stops at the first error and returns its code; the sections copied before it stay in target.
    // A failure at "profiles/report" thus leaves "profiles/graph" copied and the last two
    // untouched. A source with none of the sections returns 0, the same as a full copy.
    for (const char *section : config_wizard_profile_sections) {
        if (cfg_find_node(source, nullptr, section) == nullptr)
            continue;
        if (int rc = cfg_copy_subtree(source, target, section, section); rc != 0)
            return rc;
    }
    return 0;
}

// The file dialog's filter from the string table's "name|pattern|...||" form.
QString cfg_prof_filter()
{
    const QStringList parts = vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_PROFILES_FILTER).split(QLatin1Char('|'));
    QStringList filters;
    // Takes the even parts, the names, and drops the patterns, because Qt reads the pattern from
    // the parentheses in the name. "A (*.a)|*.a|B (*.b)|*.b||" splits into six parts, the last two
    // empty; the names at 0 and 2 are kept, the empty one at 4 is skipped, and the result is "A
    // (*.a);;B (*.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

QString cfg_prof_choose_default(QWidget *parent, bool save)
{
    QFileDialog dialog(parent, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_PROFILES_CHOOSE));
    // Open mode in both directions, so the dialog itself does not ask about overwriting; OnChoose
    // turns down an existing export file afterwards.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The export names a new file in an existing folder; the import an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(cfg_prof_filter());
    // Completes a name typed without a suffix: "charts" becomes "charts.cfg".
    dialog.setDefaultSuffix(QStringLiteral("cfg"));
    dialog.setSizeGripEnabled(true);
    // A cancelled dialog and an empty selection give the same empty path, which OnChoose takes as
    // no choice.
    if (vqxw::run_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

} // namespace

bool ConfigWizardExportProfiles(const CClientConfig &config, const QString &path, QWidget *parent)
{
    QString name;
    if (!cfg_prof_file_name(path, &name, parent))
        return false;
    if (name == QLatin1String("vqxs.cfg") || name == QLatin1String("vqxc.cfg")) {
        cfg_prof_warn(parent, vqxw::IDS_CONFIG_WIZARD_PROFILES_EXPORT_NAME);
        return false;
    }
    const std::string file = path.toStdString();
    cfg_node_t tree;
    cfg_init(&tree);
    int rc = cfg_prof_copy(config.Tree(), &tree);
    // The file is written only after every section was copied, so a failed copy does not touch the
    // disk. One rc carries either failure to the error box below.
    if (rc == 0)
        rc = cfg_save(&tree, file.c_str());
    // Released before rc is looked at, so the success and the failure path share this one call.
    cfg_destroy(&tree);
    if (rc != 0) {
        ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_WRITE_ERROR, file.c_str());
        return false;
    }
    return true;
}

bool ConfigWizardImportProfiles(CClientConfig &config, const QString &path, QWidget *parent)
{
    QString name;
    if (!cfg_prof_file_name(path, &name, parent))
        return false;
    // The name "vqxc.cfg" is accepted here although the export refuses it, since the import only
    // reads the file.
    if (name == QLatin1String("vqxs.cfg")) {
        cfg_prof_warn(parent, vqxw::IDS_CONFIG_WIZARD_PROFILES_IMPORT_NAME);
        return false;
    }
    const std::string file = path.toStdString();
    cfg_node_t tree;
    cfg_init(&tree);
    // Loaded into a tree of its own first: a file that cannot be read leaves config as it was.
    int rc = cfg_load(&tree, file.c_str());
    if (rc != 0) {
        cfg_destroy(&tree);
        ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_READ_ERROR, file.c_str());
        return false;
    }
    // From here on the live configuration changes in memory. If a section fails, the function
    // returns without saving, and the sections merged before it remain in config's tree.
    rc = cfg_prof_copy(&tree, config.Tree());
    cfg_destroy(&tree);
    if (rc != 0) {
        ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_WRITE_ERROR, config.Path().c_str());
        return false;
    }
    // The save shows its own error box.
    return config.Save(true) == 0;
}

void ConfigWizardSetProfileChooser(config_wizard_profile_chooser_t chooser)
{
    cfg_prof_chooser() = std::move(chooser);
}

void ConfigWizardAddProfilePages()
{
    ConfigWizardAddPage<CDialogConfigWizardStepProfilesExport>();
    ConfigWizardAddPage<CDialogConfigWizardStepProfilesImport>();
    ConfigWizardAddPage<CDialogConfigWizardStepImportSummary>();
    ConfigWizardAddPage<CDialogConfigWizardStepExportSummary>();
    ConfigWizardAddPage<CDialogConfigWizardStepFinish>();
}

// ---- The profile pages -----------------------------------------------------------------------

CDialogConfigWizardStepProfiles::CDialogConfigWizardStepProfiles(CDialogConfigWizard &wizard, int id, bool exporting)
    : config_wizard_page(wizard, id), exporting_(exporting), form_(new Ui::CDialogConfigWizardStepProfiles)
{
    form_->setupUi(this);
    form_->id1958->setText(exporting ? QStringLiteral("EKSPORT SCHEMATÓW\nWYKRESÓW, RAPORTÓW, MAP, ITP.")
                                     : QStringLiteral("IMPORT SCHEMATÓW\nWYKRESÓW, RAPORTÓW, MAP, ITP."));
    ChooseWithButtonOnly(form_->id3712, form_->id3713);
    connect(form_->id3713, &QPushButton::clicked, this, &CDialogConfigWizardStepProfiles::OnChoose);
}

// Defined here and not in the header, where the form's class is only declared: unique_ptr needs
// the complete type to delete it. The other pages' destructors are here for the same reason.
CDialogConfigWizardStepProfiles::~CDialogConfigWizardStepProfiles() = default;

void CDialogConfigWizardStepProfiles::OnChoose()
{
    // A copy is called, so a chooser that sets another one while it runs does not destroy itself
    // in mid-call. An empty one selects the file dialog.
    const config_wizard_profile_chooser_t chooser = cfg_prof_chooser();
    const QString path = chooser ? chooser(this, exporting_) : cfg_prof_choose_default(this, exporting_);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The checks mirror each other: the export needs an existing folder and a file that is not
    // there yet, the import an existing file. A path that fails them leaves the field's earlier
    // text in place; only the existing export file gets a message.
    if (exporting_) {
        if (!info.absoluteDir().exists())
            return;
        if (info.exists()) {
            cfg_prof_warn(this, vqxw::IDS_CONFIG_WIZARD_PROFILES_EXISTS);
            return;
        }
    } else if (!info.isFile()) {
        return;
    }
    form_->id3712->setText(path);
}

int CDialogConfigWizardStepProfiles::OnWizardNext()
{
    const QString path = form_->id3712->text();
    if (path.isEmpty()) {
        cfg_prof_warn(this, vqxw::IDS_CONFIG_WIZARD_PROFILES_NO_FILE, vqxw::MB_OK);
        return -1;
    }
    CClientConfig *config = GetClientConfig();
    // Runs the operation before the next page is asked for. Both functions report their failures
    // themselves, so a false result only has to become -1 here.
    const bool done = exporting_ ? ConfigWizardExportProfiles(*config, path, this)
                                 : ConfigWizardImportProfiles(*config, path, this);
    return done ? wizard_.GetNextPage(Id()) : -1;
}

CDialogConfigWizardStepProfilesExport::CDialogConfigWizardStepProfilesExport(CDialogConfigWizard &wizard)
    : CDialogConfigWizardStepProfiles(wizard, IDD, true)
{
}

CDialogConfigWizardStepProfilesImport::CDialogConfigWizardStepProfilesImport(CDialogConfigWizard &wizard)
    : CDialogConfigWizardStepProfiles(wizard, IDD, false)
{
}

// ---- The summaries ---------------------------------------------------------------------------

CDialogConfigWizardStepSummary::CDialogConfigWizardStepSummary(CDialogConfigWizard &wizard, int id, bool exporting)
    : config_wizard_page(wizard, id), form_(new Ui::CDialogConfigWizardStepSummary)
{
    form_->setupUi(this);
    form_->id1958->setText(exporting ? QStringLiteral("EXPORT KONFIGURACJI\nPodsumowanie konfiguracji")
                                     : QStringLiteral("IMPORT KONFIGURACJI\nPodsumowanie konfiguracji"));
    // The success text is fixed because a profile page hands out its next page only after its
    // operation returned true.
    form_->id2266->setText(exporting ? QStringLiteral("Export konfiguracji przebiegł pomyślnie.")
                                     : QStringLiteral("Import konfiguracji przebiegł pomyślnie."));
}

CDialogConfigWizardStepSummary::~CDialogConfigWizardStepSummary() = default;

void CDialogConfigWizardStepSummary::OnSetActive()
{
    wizard_.EnableCancel(false);
    wizard_.EnableFinish(true);
}

CDialogConfigWizardStepImportSummary::CDialogConfigWizardStepImportSummary(CDialogConfigWizard &wizard)
    : CDialogConfigWizardStepSummary(wizard, IDD, false)
{
}

CDialogConfigWizardStepExportSummary::CDialogConfigWizardStepExportSummary(CDialogConfigWizard &wizard)
    : CDialogConfigWizardStepSummary(wizard, IDD, true)
{
}

// ---- The finish page -------------------------------------------------------------------------

CDialogConfigWizardStepFinish::CDialogConfigWizardStepFinish(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepFinish)
{
    form_->setupUi(this);
    connect(form_->basic_button, &QPushButton::clicked, this, &CDialogConfigWizardStepFinish::OnBasic);
    connect(form_->advanced_button, &QPushButton::clicked, this, &CDialogConfigWizardStepFinish::OnAdvanced);
}

CDialogConfigWizardStepFinish::~CDialogConfigWizardStepFinish() = default;

void CDialogConfigWizardStepFinish::OnSetActive()
{
    // Worked out each time the page is shown, since the site can be set after the page was built.
    // Both a site and a registered sheet are needed for a button to be on.
    const bool site = wizard_.GetSite() != nullptr;
    form_->basic_button->setEnabled(site && static_cast<bool>(SiteConfigSheets().basic));
    form_->advanced_button->setEnabled(site && static_cast<bool>(SiteConfigSheets().advanced));
}

void CDialogConfigWizardStepFinish::OnBasic()
{
    // Mode 0 opens the sheet with all its pages; the set-up pages pass other modes for single
    // parts.
    RunBasicSheet(0);
}

void CDialogConfigWizardStepFinish::OnAdvanced()
{
    // Tests the site and the sheet again, because the button's state dates from the page's last
    // activation and an empty std::function throws when called.
    if (CSite *site = wizard_.GetSite(); site != nullptr && SiteConfigSheets().advanced)
        SiteConfigSheets().advanced(this, *site, wizard_.SiteConfig().Tree(), 0);
}

#include "moc_config_wizard_profiles.cpp"
