/*
 * Runs the property sheet for one server's basic settings on a private copy of the caller's
 * configuration tree. SrvCfgRunBasicSheet copies the tree into a CSiteConfig, shows the sheet and
 * copies the result back after OK. The pages defined here fill their controls from that shared
 * CSiteConfig in OnInitDialog, then check and store them in OnKillActive, where a false result
 * refuses the page. Work that needs the site itself, such as exclusive access, the write to the
 * server and the backup test, goes through the optional functions of SrvCfgSiteLink, which are
 * tested before use.
 */
#include "srvcfg/site_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <cstring>

#include "common/sys/file.h"
#include "controls/controls_string_ids.h"
#include "controls/folder_dialog.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/config_pages.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_server_page.h"
#include "srvcfg/site_users_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_site_archive_page.h"
#include "ui_site_name_page.h"
#include "ui_site_options_page.h"

namespace {

// The result is always false, so OnKillActive can show the message and refuse the page in one
// return statement. A null field leaves the focus where it is.
bool site_sheet_refuse(QWidget *page, unsigned id, QWidget *field, unsigned icon = vqxw::MB_ICONERROR)
{
    vqxw::message_box(page, vqxw::load_string(id), QString(), vqxw::MB_OK | icon);
    if (field != nullptr)
        field->setFocus();
    return false;
}

// The function-local static is built on first use, so the folder can be set at any time, even
// during static initialisation. SetDefaultArchiveDir writes through the reference and the archive
// page's disk check reads it; all sheets share the one value.
QString &site_sheet_default_archive_dir()
{
    static QString dir;
    return dir;
}

// The smallest number of days the current database keeps for each archiving period.
constexpr int site_sheet_min_days[] = {2, 8, 32};
constexpr int site_sheet_max_days = 999;
// A letter's position is also the button's index in Periods() and the index of its minimum days:
// "w" is 1, the second button, with at least 8 days. The three orders must change together.
constexpr const char *site_sheet_period_letters = "dwm";

} // namespace

// ---- Name page ----------------------------------------------------------------------------

CDialogConfigSiteName::CDialogConfigSiteName(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteName), config_(config),
      site_(site)
{
    form_->setupUi(this);
}

// Defined here, where the generated form class is complete: the header only forward-declares it,
// and unique_ptr needs the full type to delete the form. The other pages do the same.
CDialogConfigSiteName::~CDialogConfigSiteName() = default;

void CDialogConfigSiteName::OnInitDialog()
{
    for (QWidget *label : {form_->id3770, form_->id3772, form_->id3774})
        SrvCfgSetBold(label);
    const auto &link = SrvCfgSiteLink();
    form_->id3773->setText(site_ != nullptr && link.address_text ? link.address_text(site_) : QString());
    form_->id3771->setText(QString::fromUtf8(config_->Get(server_cfg::kSiteAlias)));
    // Cleared first, so that initialising twice does not list the languages twice. The item data,
    // 1 or 2, is the stored value and differs from the item's index.
    form_->id3775->clear();
    form_->id3775->addItem(vqxw::load_string(vqxw::IDS_SRVCFG_LANGUAGE_PL), 1);
    form_->id3775->addItem(vqxw::load_string(vqxw::IDS_SRVCFG_LANGUAGE_EN), 2);
    // findData gives -1 for a stored value other than 1 or 2. The box then shows no choice, and
    // OnKillActive asks for a language.
    form_->id3775->setCurrentIndex(form_->id3775->findData(config_->Get(server_cfg::kSiteLanguage)));
}

bool CDialogConfigSiteName::OnKillActive()
{
    const QString alias = form_->id3771->text();
    // The four backslashes in the source reach the expression as two, which match one backslash. A
    // name such as "Hall/2" is refused with the same message as an empty one.
    if (alias.isEmpty() || alias.contains(QRegularExpression(QStringLiteral("[:;/\\\\`'\"|]"))))
        return site_sheet_refuse(this, vqxw::IDS_SRVCFG_NO_SERVER_NAME, form_->id3771);
    if (form_->id3775->currentIndex() < 0)
        return site_sheet_refuse(this, vqxw::IDS_SRVCFG_NO_LANGUAGE, form_->id3775);
    return config_->Set(server_cfg::kSiteLanguage, form_->id3775->currentData().toInt()) == 0 &&
           config_->Set(server_cfg::kSiteAlias, SrvCfgUtf8(alias).c_str(), true) == 0;
}

// ---- Archive page -------------------------------------------------------------------------

CDialogConfigSiteArchive::CDialogConfigSiteArchive(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteArchive), config_(config),
      site_(site)
{
    form_->setupUi(this);
    // textChanged, and toggled below, also fire when code sets a value, so filling the page in
    // OnInitDialog reaches Changed() too. The initialised_ flag keeps those calls from marking the
    // page.
    for (QLineEdit *edit : {form_->id2272, form_->id2279, form_->id2281, form_->id2283})
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    for (QRadioButton *b : Periods())
        connect(b, &QRadioButton::clicked, this, [this] { Changed(); });
    connect(form_->id2282, &QCheckBox::toggled, this, [this] {
        UpdateBackup();
        Changed();
    });
    connect(form_->id2273, &QPushButton::clicked, this, [this] { Browse(form_->id2272); });
    connect(form_->id2284, &QPushButton::clicked, this, [this] {
        Changed();
        Browse(form_->id2283);
    });
    connect(form_->id2285, &QPushButton::clicked, this, [this] { OnTest(); });
}

CDialogConfigSiteArchive::~CDialogConfigSiteArchive() = default;

void CDialogConfigSiteArchive::SetDefaultArchiveDir(const QString &dir)
{
    site_sheet_default_archive_dir() = dir;
}

std::vector<QRadioButton *> CDialogConfigSiteArchive::Periods() const
{
    return {form_->id2275, form_->id2276, form_->id2277};
}

void CDialogConfigSiteArchive::OnInitDialog()
{
    initialised_ = false;
    SrvCfgSetBold(form_->id2270);
    local_ = SrvCfgSiteIsLocal(site_);
    if (!local_) {
        // The folders are the server machine's: shown, stored, not chosen here.
        form_->id2270->setText(vqxw::load_string(vqxw::IDS_SRVCFG_ARCHIVE_REMOTE));
        SrvCfgEnable({form_->id2272, form_->id2273, form_->id2282, form_->id2283, form_->id2284}, false);
    }
    form_->id2272->setText(QString::fromUtf8(config_->Get(server_cfg::kArchiveDir)));
    const char *period = cfg_get_value_at(config_->Tree(), server_cfg::kArchivePeriod.section,
                                          server_cfg::kArchivePeriod.key);
    // A missing or empty period selects index 2, monthly. Otherwise the value must be exactly one
    // known letter: "w" gives 1, while "x" or "dw" gives -1. Emptiness is tested first because
    // strchr would find the string's terminating zero and give index 3.
    int chosen = 2;
    if (period != nullptr && period[0] != '\0') {
        const char *at = strchr(site_sheet_period_letters, period[0]);
        chosen = at != nullptr && period[1] == '\0' ? static_cast<int>(at - site_sheet_period_letters) : -1;
    }
    SrvCfgSetRadio(Periods(), chosen);
    form_->id2279->setText(QString::fromUtf8(config_->Get(server_cfg::kArchivePurgeTime)));
    const int delay = config_->Get(server_cfg::kArchiveDelay);
    // The stored minutes are shown as whole hours, rounded up: 60 gives 1, 61 gives 2, and
    // anything below 1 gives 0. OnKillActive stores hours times 60, so a stored 90 is shown as 2
    // and goes back as 120.
    form_->id2281->setText(QString::number(delay < 1 ? 0 : (delay - 1) / 60 + 1));
    form_->id2282->setChecked(config_->Get(server_cfg::kArchiveBackupEnable) != 0);
    form_->id2283->setText(QString::fromUtf8(config_->Get(server_cfg::kArchiveBackupDir)));
    form_->id2285->setEnabled(site_ != nullptr && static_cast<bool>(SrvCfgSiteLink().test_archive_backup));
    // Called directly because toggled fires only when the box changes state. It needs local_ and
    // the box to be set already.
    UpdateBackup();
    initialised_ = true;
}

void CDialogConfigSiteArchive::UpdateBackup()
{
    // local_ takes part so that ticking or filling the box cannot enable the folder controls for a
    // remote site.
    const bool on = local_ && form_->id2282->isChecked();
    SrvCfgEnable({form_->id2283, form_->id2284}, on);
}

void CDialogConfigSiteArchive::Changed()
{
    if (initialised_)
        SetModified(true);
}

void CDialogConfigSiteArchive::Browse(QLineEdit *edit)
{
    CPathDialog chooser(vqxw::load_string(vqxw::IDS_CHOOSE_FOLDER),
                        vqxw::load_string(vqxw::IDS_CURRENT_FOLDER), edit->text(), this);
    // Any result but 1 leaves the field as it was. A new path fires textChanged, which marks the
    // page as changed.
    if (chooser.DoModal() == 1)
        edit->setText(chooser.GetPathName());
}

void CDialogConfigSiteArchive::OnTest()
{
    // The test is given the site but not the edited CSiteConfig, so it does not run while a page
    // holds changes that were not applied.
    if (Sheet() != nullptr && Sheet()->AnyModified()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_APPLY_FIRST), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    if (site_ != nullptr && SrvCfgSiteLink().test_archive_backup)
        SrvCfgSiteLink().test_archive_backup(site_, this);
}

bool CDialogConfigSiteArchive::OnKillActive()
{
    // The trimmed texts go back into the fields, so the page shows exactly what will be stored.
    const QString dir = form_->id2272->text().trimmed();
    const QString backup_dir = form_->id2283->text().trimmed();
    form_->id2272->setText(dir);
    form_->id2283->setText(backup_dir);
    const bool backup = form_->id2282->isChecked();
    // The default folder stands in for an empty archive field, so a second copy on the default
    // folder's own disk is caught as well.
    if (local_ && backup) {
        // Two folders of this computer on one disk are no second copy (an unknown disk, -1,
        // never matches).
        const QString archive = dir.isEmpty() ? site_sheet_default_archive_dir() : dir;
        if (archive.startsWith(QLatin1Char('/')) && backup_dir.startsWith(QLatin1Char('/'))) {
            const long long a = sys_drive_disk_number(SrvCfgUtf8(archive).c_str());
            const long long b = sys_drive_disk_number(SrvCfgUtf8(backup_dir).c_str());
            if (a >= 0 && a == b)
                return site_sheet_refuse(this, vqxw::IDS_SRVCFG_ARCHIVE_SAME_DISK, form_->id2283);
        }
    }
    const QString hours_text = form_->id2281->text().trimmed();
    if (hours_text.isEmpty())
        return site_sheet_refuse(this, vqxw::IDS_SRVCFG_ARCHIVE_NO_DELAY, form_->id2281);
    bool ok = false;
    const int hours = hours_text.toInt(&ok);
    // The range is one hour to 14 days (14 * 24 = 336). The 0 shown for an unset delay is
    // therefore refused until the operator enters a value.
    if (!ok || hours < 1 || hours > 336)
        return site_sheet_refuse(this, vqxw::IDS_SRVCFG_ARCHIVE_DELAY_RANGE, form_->id2281);
    const int period = SrvCfgRadio(Periods());
    const QString days_text = form_->id2279->text().trimmed();
    const int days = days_text.toInt(&ok);
    // With the weekly period (index 1) 7 days are refused, 8 and 999 pass and 1000 is refused. The
    // minimum is looked up only for a chosen period, since -1 is no valid index. The message is
    // given 1000, the first value that is too large.
    if (!ok || days > site_sheet_max_days || (period >= 0 && days < site_sheet_min_days[period])) {
        vqxw::message_box(this, vqxw::format_string(vqxw::IDS_SRVCFG_ARCHIVE_PURGE_RANGE, site_sheet_max_days + 1),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        form_->id2279->setFocus();
        return false;
    }
    if (config_->Set(server_cfg::kArchiveDir, SrvCfgUtf8(dir).c_str(), true) != 0)
        return false;
    if (period < 0)
        return site_sheet_refuse(this, vqxw::IDS_SRVCFG_ARCHIVE_NO_PERIOD, form_->id2275);
    const char letter[2] = {site_sheet_period_letters[period], '\0'};
    // The hours go back to minutes here: 24 is stored as 1440. The chain stops at the first value
    // that cannot be set and the page is refused; values set before it stay in the working
    // configuration.
    return config_->Set(server_cfg::kArchivePeriod, letter, true) == 0 &&
           config_->Set(server_cfg::kArchiveDelay, hours * 60) == 0 &&
           config_->Set(server_cfg::kArchivePurgeTime, SrvCfgUtf8(days_text).c_str(), true) == 0 &&
           config_->Set(server_cfg::kArchiveBackupEnable, backup ? 1 : 0) == 0 &&
           config_->Set(server_cfg::kArchiveBackupDir, SrvCfgUtf8(backup_dir).c_str(), true) == 0;
}

// ---- Options page -------------------------------------------------------------------------

CDialogConfigSiteOptions::CDialogConfigSiteOptions(CSiteConfig *config, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteOptions), config_(config)
{
    form_->setupUi(this);
}

CDialogConfigSiteOptions::~CDialogConfigSiteOptions() = default;

void CDialogConfigSiteOptions::OnInitDialog()
{
    SrvCfgSetBold(form_->id2260);
    SrvCfgSetBold(form_->id2263);
    form_->id2261->setChecked(config_->Get(server_cfg::kSiteAutoLogRead) != 0);
    form_->id2262->setChecked(config_->Get(server_cfg::kSiteAutoLogArchive) != 0);
    // The stored number is the button's position in this list, 0 to 2. OnKillActive reads the
    // choice back through the same list, so both must keep one order.
    SrvCfgSetRadio({form_->id2264, form_->id2265, form_->id2266}, config_->Get(server_cfg::kSiteAutoSyncClock));
}

bool CDialogConfigSiteOptions::OnKillActive()
{
    return config_->Set(server_cfg::kSiteAutoLogRead, form_->id2261->isChecked() ? 1 : 0) == 0 &&
           config_->Set(server_cfg::kSiteAutoLogArchive, form_->id2262->isChecked() ? 1 : 0) == 0 &&
           config_->Set(server_cfg::kSiteAutoSyncClock,
                        SrvCfgRadio({form_->id2264, form_->id2265, form_->id2266})) == 0;
}

// ---- The sheet ----------------------------------------------------------------------------

CDialogConfigSite::CDialogConfigSite(CSite *site, CSiteConfig *config, int mode, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_SRVCFG_BASIC_TITLE), parent), site_(site),
      config_(config), mode_(mode)
{
    const srvcfg_page_context_t context{config, site};
    // Adds a page made by another module. A maker that returns null adds nothing, just like an id
    // without a maker.
    auto other = [&](unsigned id) {
        if (const srvcfg_page_maker_t maker = SrvCfgPageMaker(id))
            if (vqxw::property_page *page = maker(context))
                AddPage(page);
    };
    // Any mode other than 1, 2 or 3 gets the full sheet. The order of the calls is the order of
    // the pages; LeaveOrder sets the order of the checks separately.
    switch (mode) {
    case 1:
        AddPage(new CDialogConfigSiteName(config, site));
        break;
    case 2:
        AddPage(new CDialogConfigSiteUsers(config, site));
        break;
    case 3:
        other(IDD_DEVICES);
        break;
    default:
        AddPage(new CDialogConfigSiteName(config, site));
        other(IDD_DEVICES);
        other(IDD_ALARM_OUTPUTS);
        AddPage(new CDialogConfigSiteArchive(config, site));
        AddPage(new CDialogConfigSiteOptions(config));
        AddPage(new CDialogConfigSiteServer(config, site));
        AddPage(new CDialogConfigSiteUsers(config, site));
        break;
    }
    SetApplyButton(true);
}

CDialogConfigSite::~CDialogConfigSite() = default;

void CDialogConfigSite::OnInitDialog()
{
    property_sheet::OnInitDialog();
    // Every page is made now, so each is checked when the sheet is left.
    for (int i = 0; i < GetPageCount(); ++i)
        MakePage(i);
}

bool CDialogConfigSite::MayChange()
{
    const auto &link = SrvCfgSiteLink();
    // The terms are tried from left to right, so access is requested only for a connected site
    // with a registered function. Without a connection or a function the change is allowed.
    return !SrvCfgSiteConnected(site_) || !link.request_exclusive || link.request_exclusive(site_, this);
}

void CDialogConfigSite::OnOK()
{
    // When access is refused the base handler is not reached, so the sheet stays open with its
    // edits.
    if (MayChange())
        property_sheet::OnOK();
}

std::vector<int> CDialogConfigSite::LeaveOrder() const
{
    // With all seven pages present, the page indexes come out as 0, 4, 3, 1, 2, 6, 5. In mode 2
    // only the users page is found and the result is just 0.
    const unsigned ids[] = {CDialogConfigSiteName::IDD,  CDialogConfigSiteOptions::IDD,
                            CDialogConfigSiteArchive::IDD, IDD_DEVICES,
                            IDD_ALARM_OUTPUTS,            CDialogConfigSiteUsers::IDD,
                            CDialogConfigSiteServer::IDD};
    std::vector<int> order;
    for (unsigned id : ids)
        if (const int index = FindPage(id); index >= 0)
            order.push_back(index);
    return order;
}

void CDialogConfigSite::OnApplyNow()
{
    if (!MayChange())
        return;
    // The marks are noted before ApplyAll, so that they can be put back if the later write to the
    // server fails.
    std::vector<bool> marks;
    for (int i = 0; i < GetPageCount(); ++i)
        marks.push_back(GetPage(i) != nullptr && GetPage(i)->IsModified());
    // A failed ApplyAll ends here, before anything is sent to the server.
    if (!ApplyAll())
        return;
    const auto &link = SrvCfgSiteLink();
    // A null site or an unregistered write function counts as not written, so the marks return in
    // those cases too.
    const bool written = site_ != nullptr && link.write_config && link.write_config(site_, config_->Tree(), this);
    if (!written) {
        // Not sent: the pages stay marked changed.
        for (int i = 0; i < GetPageCount(); ++i)
            if (marks[static_cast<size_t>(i)])
                GetPage(i)->SetModified(true);
    }
}

bool SrvCfgRunBasicSheet(QWidget *parent, CSite *site, cfg_node_t *copy, int mode)
{
    // Declared before the sheet and so destroyed after it: the sheet and its pages keep plain
    // pointers to this object.
    CSiteConfig config;
    if (cfg_copy(config.Tree(), copy) != 0)
        return false;
    // Runs once cfg_copy has filled the tree directly, and before the sheet's pages read their
    // values.
    config.LoadCachedValues();
    CDialogConfigSite sheet(site, &config, mode, parent);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    // False can mean a cancelled sheet or a failed copy; the caller gets true only when its tree
    // has taken the edits.
    return cfg_copy(copy, config.Tree()) == 0;
}

#include "moc_site_sheet.cpp"
