/*
 * Edits the list of servers and the choice of local server in the configuration tree of m_config.
 * The tree is the one source of truth: adding, editing or deleting changes it at once, and
 * FillList then rebuilds the rows from it. Remote servers appear as rows that carry their section
 * name, while a local server shows as the check box id1391 and the radio buttons id1392 and
 * id1393. The flag filling_ mutes the signals of those controls while code sets them, so that
 * showing the tree does not change it.
 */
#include "shell/site_manager_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>

#include <cstring>
#include <vector>

#include "controls/client_settings.h"
#include "controls/controls_string_ids.h"
#include "shell/shell_string_ids.h"
#include "site/site_list.h"
#include "site/site_texts.h"
#include "srvcfg/site_connection_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_site_manager_dialog.h"

namespace {

// A section is local when its path equals one of these two texts exactly; a longer path that
// merely begins with "local:" counts as remote and gets a row.
const char site_mgr_service[] = "local:";
const char site_mgr_in_client[] = "local_internal:";

std::string site_mgr_section_path(const cfg_node_t *tree, const cfg_node_t *node)
{
    // A node without a name yields the section prefix and a bare slash, as a std::string cannot be
    // built from null.
    const char *name = cfg_node_name(tree, node);
    return std::string(client_cfg::kSitePath.section) + "/" + (name != nullptr ? name : "");
}

QString site_mgr_value(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    const char *v = cfg_get_value(tree, node, key);
    return v != nullptr ? QString::fromUtf8(v) : QString();
}

bool site_mgr_is_local(const char *path)
{
    // The null test comes first because OnLocalSetup passes the looked-up value straight in, and
    // strcmp must not get null.
    return path != nullptr && (strcmp(path, site_mgr_service) == 0 || strcmp(path, site_mgr_in_client) == 0);
}

// The remembered login of a section: both keys present and not empty, else none.
bool site_mgr_login(const cfg_node_t *tree, const cfg_node_t *node, QString *login, std::string *digest)
{
    const char *l = cfg_get_value(tree, node, client_cfg::kSiteLogin.key);
    const char *p = cfg_get_value(tree, node, client_cfg::kSitePassword.key);
    // Half a pair counts as no login. Both outputs are cleared then, so a caller never shows a
    // login without its password text.
    if (l == nullptr || p == nullptr || *l == '\0' || *p == '\0') {
        login->clear();
        digest->clear();
        return false;
    }
    *login = QString::fromUtf8(l);
    *digest = p;
    return true;
}

void site_mgr_bold(QWidget *w)
{
    // font() gives a copy, so the change takes effect only through setFont.
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

} // namespace

CDialogConfigSiteManager::CDialogConfigSiteManager(CSiteList *sites, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigSiteManager), sites_(sites)
{
    form_->setupUi(this);
    ConnectButtons();
    // toggled also fires when code calls setChecked, which is why the handler tests filling_.
    connect(form_->id1391, &QCheckBox::toggled, this, [this] {
        if (!filling_)
            OnLocalCheck();
    });
    // Moving from one radio button to the other fires toggled twice, once with false and once with
    // true. Acting on true alone runs one conversion per choice.
    connect(form_->id1392, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_)
            OnLocalKind(false);
    });
    connect(form_->id1393, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !filling_)
            OnLocalKind(true);
    });
    connect(form_->id1394, &QPushButton::clicked, this, &CDialogConfigSiteManager::OnLocalSetup);
    connect(form_->id1397, &QPushButton::clicked, this, &CDialogConfigSiteManager::OnAdd);
    connect(form_->id1398, &QPushButton::clicked, this, &CDialogConfigSiteManager::OnEdit);
    connect(form_->id1399, &QPushButton::clicked, this, &CDialogConfigSiteManager::OnDelete);
    connect(form_->id1396, &QTreeWidget::itemSelectionChanged, this, &CDialogConfigSiteManager::UpdateButtons);
    connect(form_->id1396, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    // Key presses go to the list while it has the focus, so Insert and Delete are caught there by
    // eventFilter.
    form_->id1396->installEventFilter(this);
}

CDialogConfigSiteManager::~CDialogConfigSiteManager() = default;

QString CDialogConfigSiteManager::ConnectText(int connect)
{
    switch (connect) {
    case 0:
        return vqxw::load_string(vqxw::IDS_SITE_MANAGER_MANUAL);
    case 1:
        return vqxw::load_string(vqxw::IDS_SITE_MANAGER_AUTOMATIC);
    case 2:
        return vqxw::load_string(vqxw::IDS_SITE_MANAGER_TEMPORARY);
    // A value outside 0 to 2, for example 3, is shown as a question mark, so the row still appears
    // and can be edited.
    default:
        return QStringLiteral("?");
    }
}

void CDialogConfigSiteManager::OnInitDialog()
{
    site_mgr_bold(form_->id1390);
    site_mgr_bold(form_->id1395);
    QTreeWidget *list = form_->id1396;
    site_mgr_bold(list->header());
    list->setIconSize(QSize(16, 16));
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SITE_MANAGER_COL_SERVER),
                           vqxw::load_string(vqxw::IDS_SITE_MANAGER_COL_ADDRESS),
                           vqxw::load_string(vqxw::IDS_SITE_MANAGER_COL_CONNECTION)});
    // Twenty eights in the list's font make the unit of the first two columns.
    const int w = QFontMetrics(list->font()).horizontalAdvance(QString(20, QLatin1Char('8')));
    // Multiplying before dividing keeps the factor of 1.2 in whole numbers: a width of 140 gives
    // 140 * 12 / 10 + 15 = 183, while 12 / 10 worked out first would be 1.
    list->setColumnWidth(0, w * 12 / 10 + 15);
    list->setColumnWidth(1, w * 12 / 10 + 15);
    list->header()->setStretchLastSection(true);
    // FillList has to run before OnLocalCheck. It ticks the local box from the tree with signals
    // muted, so the dependent buttons must be updated by hand afterwards. In the other order an
    // unticked box would make OnLocalCheck call RemoveLocalSites on a tree whose local section had
    // not been looked at yet.
    FillList();
    OnLocalCheck();
    vqxw::dialog::OnInitDialog();
}

void CDialogConfigSiteManager::FillList()
{
    filling_ = true;
    QTreeWidget *list = form_->id1396;
    list->clear();
    // No row is selected after the clear, so both buttons stay off until UpdateButtons finds
    // exactly one selected row.
    form_->id1398->setEnabled(false);
    form_->id1399->setEnabled(false);
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    cfg_node_t *tree = m_config.Tree();
    for (cfg_node_t *node : SiteListSections(tree)) {
        const char *path = cfg_get_value(tree, node, client_cfg::kSitePath.key);
        if (path == nullptr)
            continue;
        // Local sections set the check box and the radio buttons and get no row. Should the tree
        // hold both kinds, the one that comes later decides which button is on.
        if (strcmp(path, site_mgr_service) == 0) {
            form_->id1391->setChecked(true);
            SetLocalKind(1);
            continue;
        }
        if (strcmp(path, site_mgr_in_client) == 0) {
            form_->id1391->setChecked(true);
            SetLocalKind(2);
            continue;
        }
        // The substitute for a missing or empty alias is for display and is not written to the
        // tree.
        QString alias = site_mgr_value(tree, node, client_cfg::kSiteAlias.key);
        if (alias.isEmpty())
            alias = vqxw::load_string(vqxw::IDS_SITE_MANAGER_NO_NAME);
        auto *row = new QTreeWidgetItem(list, {alias, GetAddressText(path),
                                               ConnectText(cfg_get_int(tree, node, client_cfg::kSiteConnect.key,
                                                                       client_cfg::kSiteConnect.def))});
        row->setIcon(0, icon);
        // The row keeps the section's name, not the node pointer, so no row can point at a node
        // that has since been deleted.
        row->setData(0, Qt::UserRole, QString::fromUtf8(cfg_node_name(tree, node)));
    }
    filling_ = false;
}

void CDialogConfigSiteManager::UpdateButtons()
{
    const bool one = form_->id1396->selectedItems().size() == 1;
    form_->id1398->setEnabled(one);
    form_->id1399->setEnabled(one);
}

int CDialogConfigSiteManager::RowCount() const { return form_->id1396->topLevelItemCount(); }

QString CDialogConfigSiteManager::RowSection(int row) const
{
    const QTreeWidgetItem *item = form_->id1396->topLevelItem(row);
    return item != nullptr ? item->data(0, Qt::UserRole).toString() : QString();
}

QString CDialogConfigSiteManager::RowText(int row, int column) const
{
    const QTreeWidgetItem *item = form_->id1396->topLevelItem(row);
    return item != nullptr ? item->text(column) : QString();
}

void CDialogConfigSiteManager::SelectRow(int row)
{
    // An index out of range leaves nothing selected, and UpdateButtons then turns both buttons
    // off.
    form_->id1396->clearSelection();
    if (QTreeWidgetItem *item = form_->id1396->topLevelItem(row)) {
        item->setSelected(true);
        form_->id1396->setCurrentItem(item);
    }
    UpdateButtons();
}

cfg_node_t *CDialogConfigSiteManager::SelectedSection()
{
    // Gives null unless exactly one row is selected and its section is still in the tree. The
    // handlers depend on this, since the double click and the Delete key reach them without going
    // through the buttons.
    const QList<QTreeWidgetItem *> rows = form_->id1396->selectedItems();
    if (rows.size() != 1)
        return nullptr;
    const std::string path = std::string(client_cfg::kSitePath.section) + "/" +
                             rows.front()->data(0, Qt::UserRole).toString().toStdString();
    return cfg_find_node(m_config.Tree(), nullptr, path.c_str());
}

bool CDialogConfigSiteManager::WriteLogin(const std::string &section, bool remember, const QString &login,
                                          const std::string &digest)
{
    // Not remembering means removing both keys, so a login stored earlier does not survive an edit
    // that turns the option off.
    if (!remember) {
        cfg_delete_value_at(m_config.Tree(), section.c_str(), client_cfg::kSiteLogin.key);
        cfg_delete_value_at(m_config.Tree(), section.c_str(), client_cfg::kSitePassword.key);
        return true;
    }
    return m_config.SetString(section.c_str(), client_cfg::kSiteLogin.key, login.toUtf8().constData(), true) == 0 &&
           m_config.SetString(section.c_str(), client_cfg::kSitePassword.key, digest.c_str(), true) == 0;
}

void CDialogConfigSiteManager::OnAdd()
{
    CDialogConfigSiteConnection dialog(this);
    dialog.m_connect = SITE_MODE_MANUAL;
    dialog.m_remember = 0;
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    // The length is compared in UTF-8 bytes, so a letter such as "ł" counts as two towards the
    // limit.
    const QByteArray path = dialog.m_path.toUtf8();
    // A path too long for the file is refused before a section is made for it.
    if (static_cast<size_t>(path.size()) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, path.constData());
        return;
    }
    cfg_node_t *parent = cfg_add_node(m_config.Tree(), nullptr, client_cfg::kSitePath.section);
    // Named by the time in seconds, lowered until free: two servers added in one second get
    // two sections.
    cfg_node_t *node = parent != nullptr ? m_config.AddNumberedSection(parent) : nullptr;
    if (node == nullptr)
        return;
    const std::string section = site_mgr_section_path(m_config.Tree(), node);
    // Each step runs only if the one before returned 0. WriteLogin is skipped when nothing is to
    // be remembered, because a new section has no old login to remove.
    if (m_config.SetString(section.c_str(), client_cfg::kSitePath.key, path.constData(), true) == 0 &&
        m_config.SetInt(section.c_str(), client_cfg::kSiteConnect.key, dialog.m_connect) == 0 && dialog.m_remember != 0)
        WriteLogin(section, true, dialog.m_login, dialog.m_password);
    // Has to follow WriteLogin, which still reads this text; the value stored in the tree is not
    // touched.
    std::fill(dialog.m_password.begin(), dialog.m_password.end(), '\0');
    FillList();
}

void CDialogConfigSiteManager::OnEdit()
{
    cfg_node_t *node = SelectedSection();
    if (node == nullptr)
        return;
    cfg_node_t *tree = m_config.Tree();
    // The writes after the dialog address the section by this path, not by the node pointer.
    const std::string section = site_mgr_section_path(tree, node);
    CDialogConfigSiteConnection dialog(this);
    dialog.m_path = site_mgr_value(tree, node, client_cfg::kSitePath.key);
    dialog.m_connect = cfg_get_int(tree, node, client_cfg::kSiteConnect.key, client_cfg::kSiteConnect.def);
    dialog.m_remember = site_mgr_login(tree, node, &dialog.m_login, &dialog.m_password) ? 1 : 0;
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    // Unlike in OnAdd, WriteLogin is also called when the login is not to be remembered, as the
    // section may hold an old one that must go.
    if (m_config.SetString(section.c_str(), client_cfg::kSitePath.key, dialog.m_path.toUtf8().constData(), true) == 0 &&
        m_config.SetInt(section.c_str(), client_cfg::kSiteConnect.key, dialog.m_connect) == 0)
        WriteLogin(section, dialog.m_remember != 0, dialog.m_login, dialog.m_password);
    std::fill(dialog.m_password.begin(), dialog.m_password.end(), '\0');
    FillList();
}

void CDialogConfigSiteManager::OnDelete()
{
    cfg_node_t *node = SelectedSection();
    if (node == nullptr)
        return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SITE_MANAGER_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // The node pointer is dead after this call, and FillList then drops the row that named it.
    cfg_node_delete(m_config.Tree(), node);
    FillList();
}

void CDialogConfigSiteManager::SetLocalKind(int kind)
{
    // Saves the old state because calls nest: from FillList the flag is already true and must stay
    // true afterwards, while from OnLocalKind it goes back to false.
    const bool was = filling_;
    filling_ = true;
    for (QRadioButton *b : {form_->id1392, form_->id1393}) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked by itself, so
        // exclusivity is off while both are cleared. Kind 0 depends on this, as it leaves neither
        // button on.
        b->setAutoExclusive(false);
        b->setChecked(false);
    }
    if (kind == 1)
        form_->id1392->setChecked(true);
    else if (kind == 2)
        form_->id1393->setChecked(true);
    for (QRadioButton *b : {form_->id1392, form_->id1393})
        b->setAutoExclusive(true);
    filling_ = was;
}

void CDialogConfigSiteManager::OnLocalCheck()
{
    if (!form_->id1391->isChecked()) {
        // Unticking the box acts on the tree at once, without waiting for OK. With no site list
        // the controls still change but the tree is left alone.
        if (sites_ != nullptr)
            sites_->RemoveLocalSites(m_config.Tree());
        SetLocalKind(0);
        form_->id1392->setEnabled(false);
        form_->id1393->setEnabled(false);
        form_->id1394->setEnabled(false);
        return;
    }
    form_->id1392->setEnabled(true);
    form_->id1393->setEnabled(true);
    // A kind that is already chosen is applied again, which also sets the state of the set-up
    // button; with no kind chosen that button stays off.
    if (form_->id1393->isChecked())
        OnLocalKind(true);
    else if (form_->id1392->isChecked())
        OnLocalKind(false);
    else
        form_->id1394->setEnabled(false);
}

void CDialogConfigSiteManager::OnLocalKind(bool in_client)
{
    const bool done = sites_ != nullptr && (in_client ? sites_->ConvertLocalToInternal(m_config.Tree())
                                                      : sites_->ConvertInternalToLocal(m_config.Tree()));
    // Sets the buttons with signals muted. A click on id1393 arrives here as in_client true, the
    // tree is converted, and SetLocalKind(2) switches the button off and on again; unmuted, that
    // would call this method once more.
    SetLocalKind(in_client ? 2 : 1);
    form_->id1394->setEnabled(done);
}

void CDialogConfigSiteManager::OnLocalSetup()
{
    cfg_node_t *tree = m_config.Tree();
    cfg_node_t *node = nullptr;
    // Takes the first local section of either kind; without one there is nothing to set up.
    for (cfg_node_t *n : SiteListSections(tree))
        if (site_mgr_is_local(cfg_get_value(tree, n, client_cfg::kSitePath.key))) {
            node = n;
            break;
        }
    if (node == nullptr)
        return;
    const std::string section = site_mgr_section_path(tree, node);
    CDialogConfigSiteConnectionSetup dialog(this);
    dialog.m_connect = cfg_get_int(tree, node, client_cfg::kSiteConnect.key, client_cfg::kSiteConnect.def);
    dialog.m_remember = site_mgr_login(tree, node, &dialog.m_login, &dialog.m_password) ? 1 : 0;
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    // The path is left as it is, since the radio buttons decide it. No FillList follows, because a
    // local section has no row to refresh.
    if (m_config.SetInt(section.c_str(), client_cfg::kSiteConnect.key, dialog.m_connect) == 0)
        WriteLogin(section, dialog.m_remember != 0, dialog.m_login, dialog.m_password);
    std::fill(dialog.m_password.begin(), dialog.m_password.end(), '\0');
}

void CDialogConfigSiteManager::OnOK()
{
    // A ticked local box with neither kind chosen keeps the dialog open after the warning.
    if (form_->id1391->isChecked() && !form_->id1392->isChecked() && !form_->id1393->isChecked()) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SITE_MANAGER_NO_LOCAL_KIND), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    EndDialog(vqxw::IDOK);
}

bool CDialogConfigSiteManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form_->id1396 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert) {
            OnAdd();
            // Returning true ends the handling of the key, so the list does not see it; other
            // events go on to the base class. Delete with no single row selected is used up too,
            // but changes nothing.
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnDelete();
            return true;
        }
    }
    return vqxw::dialog::eventFilter(watched, event);
}

#include "moc_site_manager_dialog.cpp"
