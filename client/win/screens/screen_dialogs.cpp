/*
 * Runs the modal dialogs that name, size, share and import a user screen. A dialog gets its input
 * through public members set before the run, fills its controls from them in OnInitDialog and ends
 * with IDOK once its values pass. The functions registered at the end copy the results to the
 * caller on IDOK alone, so a cancelled dialog changes nothing there. The import must read its
 * folder before it is run; it then stores the screen on the server, sends the picture and moves
 * the folder to the backup, in that order.
 */
#include "screens/screen_dialogs.h"
#include "screens/screen_editor_hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include <algorithm>

#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/log.h"
#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "screens/screen_docs.h"
#include "screens/screen_file.h"
#include "screens/screens_string_ids.h"
#include "screens/var_choice_dialogs.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/user_var_wizard.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_screen_import_dialog.h"
#include "ui_screen_name_dialog.h"
#include "ui_screen_size_dialog.h"
#include "ui_screen_users_dialog.h"

namespace {

QString scd_qs(const std::string &text) { return QString::fromStdString(text); }

void scd_box(QWidget *parent, unsigned id, unsigned type = vqxw::MB_OK)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), type);
}

// The decimal value of a digits-only edit: 0 when it is not a number.
int scd_number(const QLineEdit *edit)
{
    // Empty text and a number too large for an int, such as 99999999999, both fail the conversion
    // and give 0, which the size dialog does not accept.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The site of that name among the list's sites (in their order).
CSite *scd_site_named(CSiteList *sites, const QString &name)
{
    if (sites == nullptr)
        return nullptr;
    for (CSite *site : sites->Sites())
        if (site->GetName() == name)
            return site;
    return nullptr;
}

// The site named before the first slash of a control's first variable, the first found.
CSite *scd_screen_site(const CCollectiveScreen &screen, CSiteList *sites)
{
    for (const CCollectiveControlType &r : screen.records) {
        // Just the first variable counts: "Plant/Temp" asks for the site "Plant". A name without a
        // slash, or with a prefix that matches no site, leaves the search to the next control.
        const std::string first = r.GetVarName(0);
        const size_t slash = first.find('/');
        if (slash == std::string::npos)
            continue;
        if (CSite *site = scd_site_named(sites, QString::fromStdString(first.substr(0, slash))))
            return site;
    }
    return nullptr;
}

bool scd_contains(const std::vector<std::string> &list, const std::string &id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

// ---- names ---------------------------------------------------------------------------------

unsigned ScreenNameRefusal(const QString &typed, std::string *out)
{
    const std::string name = typed.trimmed().toStdString();
    if (out != nullptr)
        *out = name;
    // The trimmed text has been handed out by now, so the caller gets it for a refused name too.
    if (name.empty())
        return vqxw::IDS_SCREEN_NAME_EMPTY;
    // The nine characters and whatever cannot be one plain folder name of the client and server.
    if (name.find_first_of("/\\:\"|?*<>") != std::string::npos || !ScreenNameUsable(name))
        return vqxw::IDS_SCREEN_NAME_CHARACTERS;
    return 0;
}

// ---- the name ------------------------------------------------------------------------------

CDialogCollectiveScreenAdd::CDialogCollectiveScreenAdd(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveScreenAdd)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogCollectiveScreenAdd::~CDialogCollectiveScreenAdd() = default;

void CDialogCollectiveScreenAdd::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    if (!m_new)
        setWindowTitle(vqxw::load_string(vqxw::IDS_SCREEN_RENAME_CAPTION));
    form_->id1861->setText(scd_qs(m_name));
}

void CDialogCollectiveScreenAdd::OnOK()
{
    std::string name;
    const unsigned refusal = ScreenNameRefusal(form_->id1861->text(), &name);
    if (refusal != 0) {
        scd_box(this, refusal, refusal == vqxw::IDS_SCREEN_NAME_EMPTY ? vqxw::MB_OK : vqxw::MB_OK | vqxw::MB_ICONERROR);
        // Without EndDialog the dialog stays open with the typed text, ready to be corrected.
        return;
    }
    m_name = name;
    EndDialog(vqxw::IDOK);
}

// ---- the size ------------------------------------------------------------------------------

CDialogCollectiveScreenSize::CDialogCollectiveScreenSize(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveScreenSize)
{
    form_->setupUi(this);
    ConnectButtons();
    // The pattern also accepts an empty edit and puts no limit on the length, so OnOK still has to
    // check the values.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    form_->id1966->setValidator(new QRegularExpressionValidator(digits, form_->id1966));
    form_->id1964->setValidator(new QRegularExpressionValidator(digits, form_->id1964));
}

CDialogCollectiveScreenSize::~CDialogCollectiveScreenSize() = default;

void CDialogCollectiveScreenSize::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id1966->setText(QString::number(m_width));
    form_->id1964->setText(QString::number(m_height));
}

void CDialogCollectiveScreenSize::OnOK()
{
    const int width = scd_number(form_->id1966);
    if (width <= 0)
        return;
    // Both numbers are checked before either member is set, so a bad height does not leave a new
    // width behind.
    const int height = scd_number(form_->id1964);
    if (height <= 0)
        return;
    m_width = width;
    m_height = height;
    EndDialog(vqxw::IDOK);
}

// ---- the users -----------------------------------------------------------------------------

std::vector<screen_user_row_t> ScreenConfigUsers(const cfg_node_t *config)
{
    std::vector<screen_user_row_t> out;
    if (config == nullptr)
        return out;
    cfg_iter_t it;
    // A configuration without a "user" branch gives an empty list, as does a null one.
    if (!cfg_children_begin(config, "user", &it))
        return out;
    while (const char *child = cfg_iter_next(&it)) {
        // The path is relative to the configuration: for a child "7" the four values are read at
        // "user/7".
        const std::string path = std::string("user/") + child;
        const char *login = cfg_get_value_at(config, path.c_str(), "login");
        const char *id = cfg_get_value_at(config, path.c_str(), "id");
        const char *name = cfg_get_value_at(config, path.c_str(), "name");
        const char *rights = cfg_get_value_at(config, path.c_str(), "rights");
        // The null tests come before rights[0] is read. Empty rights are not null and do not begin
        // with "e", so such a user is listed, with a blank rights text.
        if (login == nullptr || id == nullptr || name == nullptr || rights == nullptr || rights[0] == 'e')
            continue;
        out.push_back(screen_user_row_t{login, id, name, rights});
    }
    return out;
}

QString ScreenRightsText(const std::string &rights)
{
    // front() must not be called on an empty string; the zero character stands in and falls to the
    // default case.
    switch (rights.empty() ? '\0' : rights.front()) {
    case 'a':
        return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_ADMIN);
    case 'n':
        return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_BLOCKED);
    case 'r':
        return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_VIEW);
    case 'w':
        return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_SETTINGS);
    case 's':
        return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_CONFIG);
    default:
        return QString();
    }
}

CDialogCollectiveScreenUsers::CDialogCollectiveScreenUsers(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveScreenUsers)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id3479, &QPushButton::clicked, this, [this] { OnSelectAll(true); });
    connect(form_->id3480, &QPushButton::clicked, this, [this] { OnSelectAll(false); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this] { OnFilterChanged(); });
    connect(form_->id3859, &QCheckBox::toggled, this, [this] { ApplyAllUsers(); });
}

CDialogCollectiveScreenUsers::~CDialogCollectiveScreenUsers() = default;

void CDialogCollectiveScreenUsers::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // The form's own title is kept behind the screen's name, as in "Boiler - title".
    setWindowTitle(scd_qs(m_screen_name) + QStringLiteral(" - ") + windowTitle());
    QLabel *frame = form_->id2685;
    m_list = new CReportCtrl(this, RCS_SINGLESELECT | RCS_SHOWSELALWAYS);
    m_list->setObjectName(ControlName(IDC_LIST));
    m_list->setFrameShape(QFrame::StyledPanel);
    m_list->setFrameShadow(QFrame::Sunken);
    m_list->setMinimumSize(frame->minimumSize());
    // The list takes over the place of the form's label. replaceWidget hands back the old layout
    // item, which the caller must delete; the label itself lives on and is hidden below.
    delete layout()->replaceWidget(frame, m_list);
    frame->hide();
    m_list->SetItemHeight(m_list->fontMetrics().height() + 2);
    m_list->SetProperty(3, reinterpret_cast<intptr_t>(""));
    // The rights column gets what the frame leaves beside the scroll bar and 405 pixels, 400 of
    // them the two columns before it. With a frame of 640 and a scroll bar of 17 that is 218; in a
    // narrow frame it stays at 60.
    const int rights_width =
        std::max(60, frame->minimumWidth() - m_list->verticalScrollBar()->sizeHint().width() - 405);
    const unsigned titles[3] = {vqxw::IDS_SRVCFG_COLUMN_LOGIN, vqxw::IDS_SRVCFG_COLUMN_FULL_NAME,
                                vqxw::IDS_SRVCFG_COLUMN_RIGHTS};
    const int widths[3] = {200, 200, rights_width};
    for (int c = 0; c < 3; ++c) {
        CReportModel::structSUBITEM column;
        column.title = vqxw::load_string(titles[c]).toStdString();
        column.width = widths[c];
        column.flags = HDF_LEFT | HDF_STRING;
        m_list->DefineColumn(c, column);
        m_list->ActivateColumn(c, c);
    }
    // Clicks without a row or a column are ignored. Whether the box itself was hit is passed on,
    // because OnMarkClicked flips the mark in that case alone.
    m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_CLICK && n.item >= 0 && n.subItem >= 0)
            OnMarkClicked(n.item, (n.hitFlags & RCHT_ONCHECK) != 0);
        return 0;
    });
    {
        // An empty list stands for all users, so it ticks the box. This has to happen before the
        // logged-in user is added below, which would make the list non-empty. The blocker keeps
        // setChecked from running ApplyAllUsers early; it is called once the list is filled.
        const QSignalBlocker hold(form_->id3859);
        form_->id3859->setChecked(m_users.empty());
    }
    // Without a site the id stays empty, and the rules that keep the logged-in user on the list do
    // not apply.
    m_current_id = m_site != nullptr ? m_site->GetLoggedUserId().toStdString() : std::string();
    if (!m_current_id.empty())
        AddUser(m_current_id);
    Fill();
    ApplyAllUsers();
}

void CDialogCollectiveScreenUsers::AddUser(const std::string &id)
{
    // The test keeps repeated ticks and "select all" from entering an id twice.
    if (!scd_contains(m_users, id))
        m_users.push_back(id);
}

void CDialogCollectiveScreenUsers::RemoveUser(const std::string &id)
{
    // Removes all copies of the id, so a duplicate in the list handed in by the caller cannot keep
    // a user on it.
    m_users.erase(std::remove(m_users.begin(), m_users.end(), id), m_users.end());
}

// Rebuilds the rows from the server configuration and the filter. The marks come from m_users and
// not from the old rows, so users hidden by the filter keep theirs.
void CDialogCollectiveScreenUsers::Fill()
{
    // The list control does not exist until OnInitDialog has created it.
    if (m_list == nullptr)
        return;
    m_list->DeleteAllItems();
    m_row_ids.clear();
    std::vector<screen_user_row_t> users;
    // The rows are copied as strings inside the callback, so nothing points into the configuration
    // once it returns.
    if (m_site != nullptr)
        m_site->Config().WithServerConfig([&users](const cfg_node_t *config) { users = ScreenConfigUsers(config); });
    const QString current = vqxw::load_string(vqxw::IDS_SCREEN_USERS_CURRENT);
    for (const screen_user_row_t &user : users) {
        const QString rights = ScreenRightsText(user.rights);
        // m_filter is upper case already, so upper-casing the texts makes the match ignore case.
        // The rights are matched by their displayed text and not by the stored letter.
        if (!m_filter.isEmpty() && !scd_qs(user.login).toUpper().contains(m_filter) &&
            !scd_qs(user.name).toUpper().contains(m_filter) && !rights.toUpper().contains(m_filter))
            continue;
        const QString login = user.id == m_current_id ? QStringLiteral("%1 (%2)").arg(scd_qs(user.login), current)
                                                      : scd_qs(user.login);
        const int item = m_list->AddItem(login.toStdString().c_str());
        m_list->SetItemCheck(item, 0, scd_contains(m_users, user.id) ? 1 : 0);
        m_list->SetItemText(item, 1, user.name);
        m_list->SetItemText(item, 2, rights.toStdString());
        // Added once per shown row and in the same order, so that a row number is also an index
        // into m_row_ids. A row skipped by the filter adds to neither.
        m_row_ids.push_back(user.id);
    }
}

int CDialogCollectiveScreenUsers::RowCount() const { return static_cast<int>(m_row_ids.size()); }

std::string CDialogCollectiveScreenUsers::RowId(int row) const
{
    // A row outside the list gives an empty id instead of reading past the vector.
    return row >= 0 && row < RowCount() ? m_row_ids[static_cast<size_t>(row)] : std::string();
}

bool CDialogCollectiveScreenUsers::RowChecked(int row) const
{
    // Asks the control for nothing but the check mark of the first column. A missing list or a
    // failed query counts as not ticked.
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = row;
    info.iSubItem = 0;
    return m_list != nullptr && m_list->GetItem(info) != 0 && info.iCheck > 0;
}

QString CDialogCollectiveScreenUsers::RowText(int row, int column) const
{
    return m_list != nullptr ? QString::fromStdString(m_list->GetItemText(row, column)) : QString();
}

void CDialogCollectiveScreenUsers::OnMarkClicked(int row, bool on_check)
{
    // While the box for all users is ticked the list is disabled, and a click must not change
    // m_users.
    if (m_list == nullptr || !m_list->isEnabled() || row < 0 || row >= RowCount())
        return;
    // A click on the box flips the present mark; a click elsewhere in the row writes it back as it
    // was. m_users then follows the mark.
    bool checked = RowChecked(row);
    if (on_check)
        checked = !checked;
    const std::string &id = m_row_ids[static_cast<size_t>(row)];
    // The logged-in user cannot take himself off: a click on his ticked box gives false here and
    // is turned back to true.
    if (id == m_current_id)
        checked = true;
    m_list->SetItemCheck(row, 0, checked ? 1 : 0);
    if (checked)
        AddUser(id);
    else
        RemoveUser(id);
}

void CDialogCollectiveScreenUsers::OnSelectAll(bool add)
{
    // Goes over the shown rows, so with a filter set the hidden users keep their state. m_row_ids
    // must not change during the loop; Fill, which rebuilds it, runs afterwards.
    for (const std::string &id : m_row_ids) {
        if (add)
            AddUser(id);
        else
            RemoveUser(id);
    }
    // Puts the logged-in user back after the removal, whether or not his row is shown.
    if (!add && !m_current_id.empty())
        AddUser(m_current_id);
    Fill();
}

void CDialogCollectiveScreenUsers::OnFilterChanged()
{
    // Trimmed and in upper case, so typing a blank at the end or changing the case gives the same
    // filter and no refill.
    const QString filter = form_->id3020->text().toUpper().trimmed();
    if (filter == m_filter)
        return;
    m_filter = filter;
    Fill();
}

void CDialogCollectiveScreenUsers::ApplyAllUsers()
{
    if (m_list != nullptr)
        m_list->setEnabled(!form_->id3859->isChecked());
}

void CDialogCollectiveScreenUsers::OnOK()
{
    // With the box ticked the marks are dropped, since an empty list is what admits all users.
    // Otherwise the logged-in user is added once more, so that the saved list includes him
    // whenever his id is known.
    if (form_->id3859->isChecked())
        m_users.clear();
    else if (!m_current_id.empty())
        AddUser(m_current_id);
    EndDialog(vqxw::IDOK);
}

// ---- the import ----------------------------------------------------------------------------

int ScreenRecycleFolder(const QString &folder, const QString &backup_dir, const QString &name, const QString &date)
{
    if (backup_dir.isEmpty())
        return SYS_ERROR_PATH_NOT_FOUND;
    // For the name "Boiler" and the date 2024-05-01 this is "deleted-2024-05-01-Boiler". If that
    // is taken, "-2", "-3" and so on up to "-999" are tried. Passing both texts to one arg call
    // keeps a "%1" inside the name from being replaced.
    const QString base = QDir(backup_dir).filePath(QStringLiteral("deleted-%1-%2").arg(date, name));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = base + QStringLiteral("-%1").arg(n);
    // All the numbered names are taken too: giving up here keeps an older backup from being mixed
    // with this one.
    if (QFileInfo::exists(target))
        return SYS_ERROR_ALREADY_EXISTS;
    const QByteArray to = QFile::encodeName(target);
    int rc = sys_mkdir_recursive(to.constData());
    if (rc == 0)
        rc = sys_copy_tree(QFile::encodeName(folder).constData(), to.constData());
    if (rc != 0) {
        // Nothing of the folder is lost: the partial copy goes, the folder stays.
        (void)sys_delete_tree(to.constData());
        return rc;
    }
    // Reached after a complete copy. If the deletion fails its code is returned, and the backup
    // copy stays.
    return sys_delete_tree(QFile::encodeName(folder).constData());
}

CDialogCollectiveImport::CDialogCollectiveImport(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveImport)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogCollectiveImport::~CDialogCollectiveImport() = default;

CSiteList *CDialogCollectiveImport::Sites() const { return m_sites != nullptr ? m_sites : VarNamesSiteList(); }

bool CDialogCollectiveImport::ReadScreenFolder()
{
    // Set first, so that the early returns below leave the folder marked unreadable. The outcome
    // is told by m_state, not by the result.
    m_state = kUnreadable;
    m_site = nullptr;
    const QString file = m_folder_path + QStringLiteral("/") + QString::fromLatin1(kScreenConfigFileName);
    const QByteArray path = QFile::encodeName(file);
    // A trial load whose content is thrown away: it stops at a file that exists but cannot be
    // loaded. A file that is not found passes and is left to LoadConfig.
    cfg_node_t scratch;
    cfg_init(&scratch);
    const int rc = cfg_load(&scratch, path.constData());
    cfg_destroy(&scratch);
    if (rc != 0 && rc != SYS_ERROR_FILE_NOT_FOUND)
        return true;
    m_screen.name = m_folder_name.toStdString();
    if (!CCollectiveScreen::LoadConfig(path.constData(), m_screen, screen_upload_fn()))
        return true;
    // Only a picture inside the folder itself is ever read.
    if (!m_screen.picture_file.empty() && !ScreenPictureNameUsable(m_screen.picture_file)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "screens", "import of %s: picture name refused",
                      m_folder_name.toUtf8().constData());
        // With the name cleared the screen can still be imported; Import then skips the picture
        // step.
        m_screen.picture_file.clear();
    }
    // The screen is readable from here on; finding its site just decides whether the server has to
    // be chosen by hand.
    m_state = kNoSite;
    m_site = scd_screen_site(m_screen, Sites());
    if (m_site != nullptr)
        m_state = kSiteFound;
    return true;
}

void CDialogCollectiveImport::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id3505->setText(vqxw::format_string(vqxw::IDS_SCREEN_IMPORT_FOUND, m_folder_name));
    form_->id1862->setText(m_folder_name);
    // A found site fixes the server, so its combo box is disabled; without one the user chooses
    // there. An unreadable folder can just be deleted, so saving is disabled as well.
    switch (m_state) {
    case kSiteFound:
        form_->id3857->setChecked(true);
        form_->id3597->setEnabled(false);
        form_->id2638->setText(vqxw::load_string(vqxw::IDS_SCREEN_IMPORT_SITE_FOUND));
        break;
    case kNoSite:
        form_->id3857->setChecked(true);
        form_->id2638->setText(vqxw::load_string(vqxw::IDS_SCREEN_IMPORT_NO_SITE));
        break;
    default:
        form_->id3858->setChecked(true);
        form_->id3857->setEnabled(false);
        form_->id3597->setEnabled(false);
        form_->id2638->setText(vqxw::load_string(vqxw::IDS_SCREEN_IMPORT_UNREADABLE));
        break;
    }
    QComboBox *servers = form_->id3597;
    servers->clear();
    m_site_names.clear();
    int chosen = -1;
    if (CSiteList *sites = Sites()) {
        for (CSite *site : sites->Sites()) {
            servers->addItem(site->GetCaption(false));
            // Kept parallel to the combo box: entry n there is name n here. Import looks the site
            // up again by this name, which lets it notice a site that has since gone.
            m_site_names.push_back(site->GetName());
            if (site == m_site)
                chosen = servers->count() - 1;
        }
    }
    // A single server is chosen even when the screen names no known site. With several and no
    // match the index stays -1, and Import asks for a server.
    if (servers->count() == 1)
        chosen = 0;
    servers->setCurrentIndex(chosen);
}

// A failure is logged and shown here, so callers need no message of their own. OnOK keeps the
// dialog open on false, while Import goes on.
bool CDialogCollectiveImport::Recycle()
{
    const int rc = ScreenRecycleFolder(m_folder_path, m_backup_dir, m_folder_name,
                                       QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (rc == 0)
        return true;
    char text[SYS_ERROR_TEXT_SIZE];
    sys_error_text(SYS_ERROR_KIND_SYSTEM, rc, text, sizeof text);
    sys_log_print(nullptr, SYS_LOG_WARNING, "screens", "import folder %s kept: copy failed (%d)",
                  m_folder_name.toUtf8().constData(), rc);
    vqxw::message_box(this, QString::fromUtf8(text), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

void CDialogCollectiveImport::OnOK()
{
    if (form_->id3858->isChecked()) {
        if (Recycle())
            EndDialog(vqxw::IDOK);
        return;
    }
    // Neither choice is ticked, so there is nothing to carry out.
    if (!form_->id3857->isChecked()) {
        scd_box(this, vqxw::IDS_SCREEN_IMPORT_NO_ACTION);
        return;
    }
    Import();
}

// Checks everything that can be checked before the first transfer; each refusal returns with the
// dialog open and the folder untouched. Storing comes before the picture, and the folder is
// recycled last, so a failed transfer does not cost the source.
void CDialogCollectiveImport::Import()
{
    const int row = form_->id3597->currentIndex();
    // The index is -1 while no server is chosen, and must be tested before it is cast to an
    // unsigned type.
    if (row < 0 || static_cast<size_t>(row) >= m_site_names.size() || m_site_names[static_cast<size_t>(row)].isEmpty()) {
        scd_box(this, vqxw::IDS_SCREEN_IMPORT_NO_SERVER);
        return;
    }
    CSite *site = scd_site_named(Sites(), m_site_names[static_cast<size_t>(row)]);
    if (site == nullptr) {
        scd_box(this, vqxw::IDS_SCREEN_IMPORT_SERVER_MISSING);
        return;
    }
    if (!site->IsConnected()) {
        scd_box(this, vqxw::IDS_SCREEN_IMPORT_NOT_CONNECTED);
        return;
    }
    std::string name;
    const unsigned refusal = ScreenNameRefusal(form_->id1862->text(), &name);
    // A blank name gets the import's own message; the other refusals show the text that
    // ScreenNameRefusal chose.
    if (refusal == vqxw::IDS_SCREEN_NAME_EMPTY) {
        scd_box(this, vqxw::IDS_SCREEN_IMPORT_NO_NAME);
        return;
    }
    if (refusal != 0) {
        scd_box(this, refusal, vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    m_screen.name = name;
    const std::string user = site->GetLoggedUserId().toStdString();
    if (!user.empty() && !scd_contains(m_screen.users, user))
        m_screen.users.push_back(user);
    CCollectiveScreenList &list = ScreenListOf(*site);
    // The list is updated before its names are read, because the check for a taken name relies on
    // them. The comparison is exact, so names that differ in case count as different.
    list.Update();
    std::vector<std::string> names;
    list.GetNames(names);
    if (scd_contains(names, name)) {
        scd_box(this, vqxw::IDS_SCREEN_IMPORT_NAME_TAKEN);
        return;
    }
    CConfigTree tree;
    if (!CCollectiveScreen::SaveConfig(m_screen, tree)) {
        scd_box(this, vqxw::IDS_SCREEN_SAVE_FAILED);
        return;
    }
    const screen_list_transfer_t transfer = m_transfer ? m_transfer(site) : ScreenListSiteTransfer(site, this);
    // An unset store function counts as a failure and is tested first, since calling an empty
    // std::function throws.
    if (!transfer.store || transfer.store(name, m_screen.users, tree.Tree()) != 0) {
        if (transfer.show_error)
            transfer.show_error();
        return;
    }
    if (!m_screen.picture_file.empty()) {
        // The local path uses the folder as it was found, the remote one the name just typed: for
        // "Boiler" and "bg.png" the server gets "Boiler\bg.png".
        const std::string local = (m_folder_path + QStringLiteral("/")).toStdString() + m_screen.picture_file;
        const std::string remote = name + "\\" + m_screen.picture_file;
        // The screen itself is stored by now. A failed picture ends the import before Recycle, so
        // the folder with the picture is kept.
        if (!transfer.send_file || transfer.send_file(kScreenFileKindPicture, remote, local) != 0) {
            if (transfer.show_error)
                transfer.show_error();
            scd_box(this, vqxw::IDS_SCREEN_PICTURE_COPY_FAILED, vqxw::MB_OK | vqxw::MB_ICONWARNING);
            return;
        }
    }
    // The screen is on the server now: a folder whose copy into the backup failed is kept (its
    // box shown) and offered again after the next connection, where its name is then taken.
    (void)Recycle();
    site->Config().LoadServerConfig(true);
    list.Update();
    EndDialog(vqxw::IDOK);
}

void ScreenImportFolder(QWidget *parent, const QString &folder, const QString &name, const QString &backup_dir)
{
    CDialogCollectiveImport dialog(parent);
    dialog.m_folder_path = folder;
    dialog.m_folder_name = name;
    dialog.m_backup_dir = backup_dir;
    // Must come before DoModal, because OnInitDialog sets up the choices from m_state and m_site.
    // The result needs no test: an unreadable folder is still shown, to be deleted.
    dialog.ReadScreenFolder();
    dialog.DoModal();
}

// ---- registration --------------------------------------------------------------------------

void ScreenDialogsRegister()
{
    // The screen editor's name, size and users commands.
    screen_name_dialog.set([](QWidget *parent, std::string &name, bool new_screen) {
        CDialogCollectiveScreenAdd dialog(parent);
        dialog.m_name = name;
        dialog.m_new = new_screen;
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        // Copied on IDOK, when OnOK has trimmed and checked the name.
        name = dialog.m_name;
        return true;
    });
    screen_size_dialog.set([](QWidget *parent, int &width, int &height) {
        CDialogCollectiveScreenSize dialog(parent);
        dialog.m_width = width;
        dialog.m_height = height;
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        width = dialog.m_width;
        height = dialog.m_height;
        return true;
    });
    screen_users_dialog.set(
        [](QWidget *parent, CSite *site, const std::string &screen_name, std::vector<std::string> &users) {
            CDialogCollectiveScreenUsers dialog(parent);
            dialog.m_site = site;
            dialog.m_screen_name = screen_name;
            // The dialog works on a copy. It changes m_users while it is open, even adding the
            // logged-in user at the start, and a cancelled run must not pass that on.
            dialog.m_users = users;
            if (dialog.DoModal() != vqxw::IDOK)
                return false;
            users = dialog.m_users;
            return true;
        });
    screen_choose_variable.set([](CCollectiveControl &control, QWidget *parent) {
        return ScreenChooseControlVariable(control, parent);
    });
    srvcfg_function_arg_dialog.set([](QWidget *parent, CSite *site, CSiteConfig *config, const std::string &own_name,
                                      std::string *arg_name, std::string *var_name) {
        CDialogCollectiveFunctionAdd dialog(parent);
        dialog.m_site = site;
        dialog.m_config = config;
        dialog.m_own_name = own_name;
        // Either pointer may be null: the dialog then starts with an empty text, and that result
        // is not handed back.
        dialog.m_parameter = arg_name != nullptr ? *arg_name : std::string();
        dialog.m_variable = var_name != nullptr ? *var_name : std::string();
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        if (arg_name != nullptr)
            *arg_name = dialog.m_parameter;
        if (var_name != nullptr)
            *var_name = dialog.m_variable;
        return true;
    });
}

#include "moc_screen_dialogs.cpp"
