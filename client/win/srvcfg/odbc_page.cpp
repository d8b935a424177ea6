/*
 * Edits a server's ODBC export settings in a property page and, in a second dialog, the variables
 * exported; both work on one shared configuration copy. OnInitDialog loads the widgets from that
 * copy, and OnKillActive writes them back once Validate has accepted them. Validate also guards
 * TestSettings, which sends the values on screen to the server without storing them. The variable
 * dialog writes its choice straight into the copy on OK, so the page rereads the copy to refresh
 * its summary and its count. Which widgets are enabled is worked out by OnExport, then OnInterval,
 * then OnCloud, and that order matters because the first enables widgets that the other two may
 * disable again.
 */
#include "srvcfg/odbc_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <map>

#include "controls/config_tree.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_odbc_page.h"
#include "ui_odbc_vars_dialog.h"

namespace {

// The item data under this role is an index into names_, which still finds the right name after
// the list has been sorted.
constexpr int odbc_name_role = Qt::UserRole;
// Both limits are accepted: 10 and 21600 pass Validate, 9 and 21601 do not. The value 0 lies
// outside the range on purpose, as it is stored for "no interval".
constexpr int odbc_interval_min = 10;
constexpr int odbc_interval_max = 21600;

void odbc_warning(QWidget *parent, unsigned id)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
}

// The children of "odbc_var" that name a variable, in their order.
std::vector<std::string> odbc_chosen(const CSiteConfig &config)
{
    // A missing section gives an empty result, and a child without a name value is skipped, so the
    // result can be shorter than the number of children.
    std::vector<std::string> names;
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, server_cfg::kOdbcVarSection, &it))
        return names;
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
        if (const char *name = cfg_get_value(tree, node, server_cfg::kOdbcVarName))
            names.emplace_back(name);
    return names;
}

} // namespace

// ---- The page ------------------------------------------------------------------------------

CDialogConfigSiteODBC::CDialogConfigSiteODBC(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteODBC), config_(config),
      site_(site)
{
    form_->setupUi(this);
    form_->id6263->setEchoMode(QLineEdit::Password);
    // The validator only keeps non-digits out while typing. Empty text and numbers out of range
    // still get through, so Validate has to check the value again.
    form_->id6270->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // OnExport must run first: it enables every named widget when the export is on, and the next
    // two calls then disable those that the interval box or the cloud mode rules out.
    connect(form_->id6250, &QCheckBox::toggled, this, [this] {
        OnExport();
        OnInterval();
        OnCloud();
        SetModified();
    });
    connect(form_->id6269, &QCheckBox::toggled, this, [this] { OnInterval(); SetModified(); });
    connect(form_->id6256, &QCheckBox::toggled, this, [this] { OnCloud(); SetModified(); });
    connect(form_->id6253, &QPushButton::clicked, this, [this] { RefreshSources(); });
    connect(form_->id6252, &QPushButton::clicked, this, [this] { StartAdministrator(); });
    connect(form_->id6254, &QPushButton::clicked, this, [this] { ChooseVariables(); });
    connect(form_->id6272, &QPushButton::clicked, this, [this] { TestSettings(); });
    for (QCheckBox *c : {form_->id6267, form_->id6268})
        connect(c, &QCheckBox::toggled, this, [this] { SetModified(); });
    // textEdited fires for typing only, not for setText or clear, so filling the edits from code
    // does not mark the page as changed through this connection.
    for (QLineEdit *e : {form_->id6262, form_->id6263, form_->id6264, form_->id6265, form_->id6266, form_->id6270})
        connect(e, &QLineEdit::textEdited, this, [this] { SetModified(); });
}

CDialogConfigSiteODBC::~CDialogConfigSiteODBC() = default;

// The position in this vector is the number stored for the separator (0 to 2), so reordering the
// buttons would change the meaning of saved configurations.
std::vector<QRadioButton *> CDialogConfigSiteODBC::Separators() const
{
    return {form_->id6257, form_->id6258, form_->id6259};
}

// As with the separators, the position is the stored value: 0 for the first button, 1 for the
// second.
std::vector<QRadioButton *> CDialogConfigSiteODBC::TimeFormats() const
{
    return {form_->id6260, form_->id6261};
}

// Loads the widgets from the configuration copy. Setting a check box here can already fire its
// toggled handler, so the enabling is worked out again and the modified flag cleared only after
// all values are in place.
void CDialogConfigSiteODBC::OnInitDialog()
{
    SrvCfgSetBold(form_->id6274);
    const CSiteConfig &c = *config_;
    form_->id6250->setChecked(c.Get(server_cfg::kOdbcEnable) != 0);
    form_->id6251->clear();
    // The stored source becomes the single entry of the list without the server being asked, so
    // the page opens with its choice intact; RefreshSources fetches the rest on request.
    const QString dsn = QString::fromUtf8(c.Get(server_cfg::kOdbcDsn));
    if (!dsn.isEmpty()) {
        form_->id6251->addItem(dsn, dsn);
        form_->id6251->setCurrentIndex(0);
    }
    form_->id6256->setChecked(c.Get(server_cfg::kOdbcCloudMode) != 0);
    // A stored number with no matching button is passed on as -1, not replaced by a default: 2
    // selects the third button, 5 becomes -1.
    const int sep = c.Get(server_cfg::kOdbcDecSep);
    SrvCfgSetRadio(Separators(), sep >= 0 && sep <= 2 ? sep : -1);
    const int time_format = c.Get(server_cfg::kOdbcTimeFormat);
    SrvCfgSetRadio(TimeFormats(), time_format == 0 || time_format == 1 ? time_format : -1);
    form_->id6262->setText(QString::fromUtf8(c.Get(server_cfg::kOdbcLogin)));
    form_->id6263->setText(QString::fromUtf8(c.Get(server_cfg::kOdbcPassword)));
    form_->id6264->setText(QString::fromUtf8(c.Get(server_cfg::kOdbcHost)));
    form_->id6265->setText(QString::fromUtf8(c.Get(server_cfg::kOdbcDb)));
    form_->id6266->setText(QString::fromUtf8(c.Get(server_cfg::kOdbcConnection)));
    form_->id6267->setChecked(c.Get(server_cfg::kOdbcSingleInsert) != 0);
    form_->id6268->setChecked(c.Get(server_cfg::kOdbcPrefixEnable) != 0);
    // One stored number drives two widgets: 0 or less unticks the box and empties the edit, while
    // 60 ticks the box and shows "60". Validate writes the same coding back.
    const int interval = c.Get(server_cfg::kOdbcCurrentInterval);
    form_->id6269->setChecked(interval > 0);
    form_->id6270->setText(interval > 0 ? QString::number(interval) : QString());
    ShowVariableSummary();
    // Called explicitly because setChecked emits toggled only when the state changes; a box that
    // already had the stored state would have run no handler.
    OnExport();
    OnInterval();
    OnCloud();
    // Must come last, since the toggled handlers fired during loading call SetModified().
    SetModified(false);
}

// Sets the label and var_count_ from the configuration. Validate relies on that count, so this has
// to run after each change of the selection.
void CDialogConfigSiteODBC::ShowVariableSummary()
{
    if (config_->Get(server_cfg::kOdbcAllVars) != 0) {
        // With all variables exported there is no list to count; 1 merely stands for "not empty",
        // which is all that Validate tests.
        var_count_ = 1;
        form_->id6255->setText(vqxw::load_string(vqxw::IDS_SRVCFG_ODBC_ALL_VARS));
        return;
    }
    var_count_ = static_cast<int>(odbc_chosen(*config_).size());
    form_->id6255->setText(var_count_ == 0
                               ? vqxw::load_string(vqxw::IDS_SRVCFG_ODBC_NO_VARS)
                               : vqxw::format_string(vqxw::IDS_SRVCFG_ODBC_VARS_COUNT, var_count_));
}

// Switches every descendant widget whose object name starts with "id", so a new form widget named
// that way is covered without a change here. The export box itself is left out, since otherwise it
// could not be ticked again once cleared.
void CDialogConfigSiteODBC::OnExport()
{
    const bool on = form_->id6250->isChecked();
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w == form_->id6250 || w == form_->id6274 || w->objectName().isEmpty() || !w->objectName().startsWith(QLatin1String("id")))
            continue;
        w->setEnabled(on);
    }
    // The administrator button needs more than the export being on: the link must also offer a
    // program path that is not empty.
    const bool admin = SrvCfgSiteLink().odbc_admin_program && !SrvCfgSiteLink().odbc_admin_program().isEmpty();
    form_->id6252->setEnabled(on && admin);
}

// The interval can be edited only with the export on, its own box ticked and the cloud mode off,
// as the cloud mode fixes the value itself.
void CDialogConfigSiteODBC::OnInterval()
{
    form_->id6270->setEnabled(form_->id6250->isChecked() && form_->id6269->isChecked() &&
                              !form_->id6256->isChecked());
}

// Disables the area in cloud mode and also overwrites its values, so that Validate and
// OnKillActive later handle them like any others. Switching the mode off enables the widgets again
// but does not bring back the earlier entries.
void CDialogConfigSiteODBC::OnCloud()
{
    const bool cloud = form_->id6256->isChecked();
    const bool on = form_->id6250->isChecked();
    // The area the cloud sets itself: the login, the formats and the table options.
    const std::initializer_list<QWidget *> area = {
        form_->id6262, form_->id6263, form_->id6264, form_->id6265, form_->id6266, form_->id6267,
        form_->id6268, form_->id6269, form_->id6257, form_->id6258, form_->id6259, form_->id6260,
        form_->id6261, form_->id6271, form_->id6275, form_->id6276, form_->id6277, form_->id6278,
        form_->id6279, form_->id6280, form_->id6281, form_->id6282};
    SrvCfgEnable(area, on && !cloud);
    if (cloud) {
        SrvCfgSetRadio(Separators(), 0);
        SrvCfgSetRadio(TimeFormats(), 0);
        form_->id6269->setChecked(true);
        // The fixed 30 lies within the accepted 10 to 21600, so the range check in Validate lets
        // it pass.
        form_->id6270->setText(QStringLiteral("30"));
        form_->id6268->setChecked(false);
        form_->id6267->setChecked(false);
        for (QLineEdit *e : {form_->id6262, form_->id6263, form_->id6264, form_->id6265, form_->id6266})
            e->clear();
    }
    // The interval edit is not in the area above, and the branch may just have ticked its box, so
    // its state is worked out last.
    OnInterval();
}

// Checks the page and fills out, stopping at the first problem with a warning. With the export
// off, a missing source, separator or format is no error and the numbers fall back to 0, so a page
// that is switched off can be left without those choices. After false, out may be only partly
// filled.
bool CDialogConfigSiteODBC::Validate(values_t *out)
{
    const bool on = form_->id6250->isChecked();
    if (on && form_->id6251->currentIndex() < 0) {
        odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_NO_DSN);
        return false;
    }
    if (on && var_count_ <= 0) {
        odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_NO_VARS);
        return false;
    }
    out->dec_sep = SrvCfgRadio(Separators());
    if (out->dec_sep < 0) {
        if (on) {
            odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_NO_SEPARATOR);
            return false;
        }
        out->dec_sep = 0;
    }
    out->time_format = SrvCfgRadio(TimeFormats());
    if (out->time_format < 0) {
        if (on) {
            odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_NO_TIME_FORMAT);
            return false;
        }
        out->time_format = 0;
    }
    // The item data holds the bare source name; the visible text may carry the description as well
    // and must not be stored.
    out->dsn = form_->id6251->currentIndex() >= 0 ? SrvCfgUtf8(form_->id6251->currentData().toString())
                                                  : std::string();
    out->interval = 0;
    if (form_->id6269->isChecked()) {
        bool ok = false;
        // toInt also reports failure for empty text and for numbers too large for an int, so both
        // end in the same range warning.
        const int interval = form_->id6270->text().trimmed().toInt(&ok);
        if (!ok || interval < odbc_interval_min || interval > odbc_interval_max) {
            odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_INTERVAL_RANGE);
            form_->id6270->setFocus();
            return false;
        }
        out->interval = interval;
    }
    return true;
}

// Returns true only when the page is valid and every value has been written. Nothing is written
// before Validate and the length check have passed.
bool CDialogConfigSiteODBC::OnKillActive()
{
    values_t v;
    if (!Validate(&v))
        return false;
    const std::string host = SrvCfgUtf8(form_->id6264->text());
    // The order matters, as the writes below pick these texts by index: source, host, database,
    // login, password, connection. The limit counts bytes, so accented letters in UTF-8 use it up
    // faster, and a text of exactly kConfigTextLimit bytes is already refused.
    const std::string texts[] = {v.dsn, host,
                                 SrvCfgUtf8(form_->id6265->text()), SrvCfgUtf8(form_->id6262->text()),
                                 SrvCfgUtf8(form_->id6263->text()), SrvCfgUtf8(form_->id6266->text())};
    // Every text is checked before anything is written: a refused one leaves the section whole.
    for (const std::string &t : texts)
        if (t.size() >= kConfigTextLimit) {
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, t.c_str());
            return false;
        }
    CSiteConfig &c = *config_;
    // The chain stops at the first Set that does not return 0; values written before it stay in
    // the configuration copy, and the false result reports the failure.
    return c.Set(server_cfg::kOdbcEnable, form_->id6250->isChecked() ? 1 : 0) == 0 &&
           c.Set(server_cfg::kOdbcPrefixEnable, form_->id6268->isChecked() ? 1 : 0) == 0 &&
           c.Set(server_cfg::kOdbcCloudMode, form_->id6256->isChecked() ? 1 : 0) == 0 &&
           c.Set(server_cfg::kOdbcSingleInsert, form_->id6267->isChecked() ? 1 : 0) == 0 &&
           c.Set(server_cfg::kOdbcDecSep, v.dec_sep) == 0 &&
           c.Set(server_cfg::kOdbcTimeFormat, v.time_format) == 0 &&
           c.Set(server_cfg::kOdbcCurrentInterval, v.interval) == 0 &&
           c.Set(server_cfg::kOdbcDsn, texts[0].c_str(), true) == 0 &&
           c.Set(server_cfg::kOdbcHost, texts[1].c_str(), true) == 0 &&
           c.Set(server_cfg::kOdbcDb, texts[2].c_str(), true) == 0 &&
           c.Set(server_cfg::kOdbcLogin, texts[3].c_str(), true) == 0 &&
           c.Set(server_cfg::kOdbcPassword, texts[4].c_str(), true) == 0 &&
           c.Set(server_cfg::kOdbcConnection, texts[5].c_str(), true) == 0;
}

// Rebuilds the list from the server's answer while keeping the current choice. That choice is read
// before clear(), which would lose it.
void CDialogConfigSiteODBC::RefreshSources()
{
    QComboBox *list = form_->id6251;
    const QString current = list->currentIndex() >= 0 ? list->currentData().toString() : QString();
    list->clear();
    std::vector<std::pair<std::string, std::string>> sources;
    const srvcfg_site_link_t &link = SrvCfgSiteLink();
    const bool read = site_ != nullptr && link.odbc_sources && link.odbc_sources(site_, &sources);
    bool found = false;
    if (read) {
        for (const auto &[name, description] : sources) {
            const QString n = QString::fromStdString(name);
            // The user sees "name (description)" while the item data keeps the name alone. Passing
            // both texts in one arg call keeps a "%1" or "%2" inside a name from being replaced.
            list->addItem(QStringLiteral("%1 (%2)").arg(n, QString::fromStdString(description)), n);
            if (n == current) {
                list->setCurrentIndex(list->count() - 1);
                found = true;
            }
        }
    }
    // Also reached when the server could not be asked, so a failed refresh or a source that is no
    // longer listed does not drop the configured name.
    if (!found && !current.isEmpty()) {
        list->addItem(current, current);
        list->setCurrentIndex(list->count() - 1);
    }
    SetModified();
}

// Starts the program the link names, with no arguments and its own folder as working directory. A
// missing path, a relative one, a file that cannot be executed and a failed start all end in the
// same warning.
void CDialogConfigSiteODBC::StartAdministrator()
{
    const srvcfg_site_link_t &link = SrvCfgSiteLink();
    const QString program = link.odbc_admin_program ? link.odbc_admin_program().trimmed() : QString();
    // Only a program named by its full path, started directly (no shell, no search path).
    const QFileInfo file(program);
    if (!program.isEmpty() && QDir::isAbsolutePath(program) && file.isFile() && file.isExecutable() &&
        QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath()))
        return;
    odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_ADMIN_FAILED);
}

void CDialogConfigSiteODBC::ChooseVariables()
{
    CDialogConfigODBCVars dialog(config_, site_, this);
    if (dialog.DoModal() == vqxw::IDOK)
        SetModified();
    // Done after Cancel as well, so that the label and var_count_ follow what the configuration
    // holds, whatever the dialog returned.
    ShowVariableSummary();
}

// Tests what the widgets show now, including edits not yet stored. Values that Validate refuses
// are not sent.
void CDialogConfigSiteODBC::TestSettings()
{
    if (!form_->id6250->isChecked())
        return;
    values_t v;
    if (!Validate(&v))
        return;
    // These strings need names of their own because the settings array holds only pointers into
    // them, which must stay valid until the test call returns. Its order (source, login, password,
    // database, host) differs from the one used in OnKillActive.
    const std::string login = SrvCfgUtf8(form_->id6262->text());
    const std::string password = SrvCfgUtf8(form_->id6263->text());
    const std::string db = SrvCfgUtf8(form_->id6265->text());
    const std::string host = SrvCfgUtf8(form_->id6264->text());
    // The server's test takes no connection parameters and no table prefix.
    const char *const settings[6] = {v.dsn.c_str(), login.c_str(), password.c_str(),
                                     db.c_str(),    host.c_str(),  ""};
    const srvcfg_site_link_t &link = SrvCfgSiteLink();
    // Without a site or a test function the result is -1, which is shown as a failed test; only 0
    // counts as success.
    const int rc = site_ != nullptr && link.test_odbc ? link.test_odbc(site_, settings) : -1;
    vqxw::message_box(this,
                      vqxw::load_string(rc == 0 ? vqxw::IDS_SRVCFG_ODBC_TEST_OK : vqxw::IDS_SRVCFG_ODBC_TEST_FAILED),
                      QString(), vqxw::MB_OK | (rc == 0 ? vqxw::MB_ICONINFORMATION : vqxw::MB_ICONERROR));
}

// ---- The variable choice -------------------------------------------------------------------

CDialogConfigODBCVars::CDialogConfigODBCVars(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigODBCVars), config_(config), site_(site)
{
    form_->setupUi(this);
    ConnectButtons();
    QTreeWidget *list = form_->id7801;
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SRVCFG_ODBC_COLUMN_VARIABLES),
                           vqxw::load_string(vqxw::IDS_SRVCFG_ODBC_COLUMN_WRITE)});
    // Switched off so that the first column, with the variable names, takes the spare width
    // instead of the narrow tick column.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(form_->id7800, &QCheckBox::toggled, list, [list](bool all) { list->setEnabled(!all); });
}

CDialogConfigODBCVars::~CDialogConfigODBCVars() = default;

// Fills the list from three sources: the stored selection, the link's cached variables and the
// site's variables. The first entry for a name wins, so the stored selection has to be added first
// to keep its ticks: with A stored and A, B cached, A stays ticked and B is added unticked. A
// stored name that neither other source knows still appears.
void CDialogConfigODBCVars::OnInitDialog()
{
    QTreeWidget *list = form_->id7801;
    list->clear();
    names_.clear();
    std::map<std::string, int> rows;
    auto add = [&](const std::string &name, const std::string &shown, bool ticked) {
        if (!rows.emplace(name, static_cast<int>(names_.size())).second)
            return;
        auto *item = new QTreeWidgetItem(list, QStringList{QString::fromStdString(shown), QString()});
        item->setCheckState(1, ticked ? Qt::Checked : Qt::Unchecked);
        // The index is taken before the name is appended, so it points at the new entry: with two
        // names present, the third gets 2. It must be set before the sort, after which rows and
        // names_ no longer run in the same order.
        item->setData(0, odbc_name_role, static_cast<int>(names_.size()));
        names_.push_back(name);
    };
    for (const std::string &name : odbc_chosen(*config_))
        add(name, SrvCfgVarDisplayName(site_, name.c_str()), true);
    const srvcfg_site_link_t &link = SrvCfgSiteLink();
    if (site_ != nullptr && link.cached_variables)
        for (const std::string &name : link.cached_variables(site_))
            add(name, SrvCfgVarDisplayName(site_, name.c_str()), false);
    std::vector<srvcfg_variable_t> vars;
    SrvCfgSiteVariables(site_, &vars);
    for (const srvcfg_variable_t &v : vars)
        add(v.name, v.display, false);
    list->sortItems(0, Qt::AscendingOrder);
    const bool all = config_->Get(server_cfg::kOdbcAllVars) != 0;
    form_->id7800->setChecked(all);
    // Set here too, because setChecked emits no signal when the box already has that state.
    list->setEnabled(!all);
    vqxw::dialog::OnInitDialog();
}

// Writes the selection into the configuration copy and closes the dialog only if every write
// succeeded; otherwise the dialog stays open.
void CDialogConfigODBCVars::OnOK()
{
    cfg_node_t *tree = config_->Tree();
    if (form_->id7800->isChecked()) {
        // The single names are dropped when all variables are exported, so turning that option off
        // later starts with no stored selection.
        cfg_delete_section(tree, server_cfg::kOdbcVarSection);
        if (config_->Set(server_cfg::kOdbcAllVars, 1) == 0)
            EndDialog(vqxw::IDOK);
        return;
    }
    QTreeWidget *list = form_->id7801;
    std::vector<std::string> ticked;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        // The names are collected in the sorted order shown, and the stored index leads from each
        // row back to the variable's real name, which can differ from the text displayed.
        if (item->checkState(1) == Qt::Checked)
            ticked.push_back(names_.at(static_cast<size_t>(item->data(0, odbc_name_role).toInt())));
    }
    if (ticked.empty()) {
        odbc_warning(this, vqxw::IDS_SRVCFG_ODBC_NONE_TICKED);
        return;
    }
    // Every name is checked first: a refused one leaves the selection as it was.
    for (const std::string &name : ticked)
        if (name.size() >= kConfigTextLimit) {
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, name.c_str());
            return;
        }
    // The old children must go first. If five were stored and two are ticked now, children 2 to 4
    // would otherwise remain and be read back as chosen.
    cfg_delete_section(tree, server_cfg::kOdbcVarSection);
    if (config_->Set(server_cfg::kOdbcAllVars, 0) != 0)
        return;
    for (size_t k = 0; k < ticked.size(); ++k) {
        // Children are numbered from 0 without gaps, so two ticked variables go to "/0" and "/1"
        // under the section.
        const std::string section = std::string(server_cfg::kOdbcVarSection) + "/" + std::to_string(k);
        if (config_->SetString(section.c_str(), server_cfg::kOdbcVarName, ticked[k].c_str(), true) != 0)
            return;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_odbc_page.cpp"
