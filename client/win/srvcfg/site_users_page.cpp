/*
 * Shows a server's accounts as a filtered list and edits the login rules next to it. Account
 * changes and rule changes take different paths: deleting an account alters the shared CSiteConfig
 * tree at once, and the user dialog is handed that same CSiteConfig, while the rules stay in their
 * controls until OnKillActive checks and stores them. Refresh rebuilds the list and the rule
 * controls from the configuration, and runs at the start, after each accepted account change and
 * when the filter changes. Rows carry the name of their configuration section, which ties a shown
 * account to its node.
 */
#include "srvcfg/site_users_page.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include <cstring>

#include "controls/controls_string_ids.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/user_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_site_users_page.h"

namespace {

// The section name is kept on column 0 of each row. A row number could not stand for the account,
// because filtered accounts have no row.
constexpr int users_page_section_role = Qt::UserRole;

// The number field of a rule box: its value while the box is checked.
int users_page_number(const QLineEdit *edit)
{
    // Text that is no whole number, including an empty field, gives -1. That lies below the lower
    // limit of both rules, so OnKillActive needs only its range check.
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : -1;
}

} // namespace

QString SrvCfgRightsText(const char *rights)
{
    // Null is treated like an empty text and falls to the default case. Only the first character
    // is read.
    switch (rights != nullptr ? rights[0] : '\0') {
    case 'a': return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_ADMIN);
    case 's': return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_CONFIG);
    case 'w': return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_SETTINGS);
    case 'r': return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_VIEW);
    case 'n': return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_BLOCKED);
    case 'e': return vqxw::load_string(vqxw::IDS_SRVCFG_RIGHTS_WEB);
    default: return QString();
    }
}

CDialogConfigSiteUsers::CDialogConfigSiteUsers(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteUsers), config_(config),
      site_(site)
{
    form_->setupUi(this);
    QTreeWidget *list = form_->id3802;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SRVCFG_COLUMN_LOGIN),
                           vqxw::load_string(vqxw::IDS_SRVCFG_COLUMN_FULL_NAME),
                           vqxw::load_string(vqxw::IDS_SRVCFG_COLUMN_RIGHTS),
                           vqxw::load_string(vqxw::IDS_SRVCFG_COLUMN_IGNORE_ACTIVITY)});
    // An empty section name asks EditUser for a new account. The edit button therefore checks for
    // a selected row first, as RowSection gives an empty string when there is no such row.
    connect(form_->id3803, &QPushButton::clicked, this, [this] { EditUser(std::string()); });
    connect(form_->id3804, &QPushButton::clicked, this, [this] {
        const int row = SelectedRow();
        if (row >= 0)
            EditUser(RowSection(row));
    });
    connect(form_->id3805, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        EditUser(item->data(0, users_page_section_role).toString().toStdString());
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
        SrvCfgEnable({form_->id3804, form_->id3805}, SelectedRow() >= 0);
    });
    // With WidgetShortcut the Insert and Delete keys act only while the list itself has the focus.
    // Pressing Delete in the filter or a number field still edits the text there.
    auto *insert = new QShortcut(QKeySequence(Qt::Key_Insert), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(insert, &QShortcut::activated, this, [this] { EditUser(std::string()); });
    auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { DeleteSelected(); });
    connect(form_->id3801, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilter(t); });
    // toggled also fires on setChecked, so Refresh has to block these boxes while it fills them.
    // The number fields use textEdited, which only typing fires, so setting or clearing them from
    // code does not mark the page.
    connect(form_->id3806, &QCheckBox::toggled, this, [this] { UpdateFields(); SetModified(); });
    connect(form_->id3808, &QCheckBox::toggled, this, [this] { SetModified(); });
    connect(form_->id3809, &QCheckBox::toggled, this, [this] { UpdateFields(); SetModified(); });
    connect(form_->id3807, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(form_->id3810, &QLineEdit::textEdited, this, [this] { SetModified(); });
}

CDialogConfigSiteUsers::~CDialogConfigSiteUsers() = default;

void CDialogConfigSiteUsers::OnInitDialog()
{
    Refresh();
    // Filling the controls is not an edit, so the page starts unmarked.
    SetModified(false);
}

int CDialogConfigSiteUsers::SelectedRow() const
{
    const QList<QTreeWidgetItem *> chosen = form_->id3802->selectedItems();
    // Gives -1 unless exactly one row is selected; the callers take a negative row as nothing to
    // edit or delete.
    return chosen.size() == 1 ? form_->id3802->indexOfTopLevelItem(chosen.front()) : -1;
}

std::string CDialogConfigSiteUsers::RowSection(int row) const
{
    const QTreeWidgetItem *item = form_->id3802->topLevelItem(row);
    return item != nullptr ? item->data(0, users_page_section_role).toString().toStdString()
                           : std::string();
}

void CDialogConfigSiteUsers::Refresh()
{
    cfg_node_t *tree = config_->Tree();
    QTreeWidget *list = form_->id3802;
    const char *users = server_cfg::kUserLogin.section;
    // Deleting a node in the middle of a walk makes the iterator unfit for further use, so the
    // pass is given up and the list built afresh. With five accounts and the third incomplete, two
    // rows are added and cleared again, and the second pass shows four.
    for (bool again = true; again;) {
        again = false;
        list->clear();
        SrvCfgEnable({form_->id3804, form_->id3805}, false);
        cfg_iter_t it;
        if (!cfg_children_begin(tree, users, &it))
            break;
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *login = cfg_get_value(tree, node, server_cfg::kUserLogin.key);
            const char *name = cfg_get_value(tree, node, server_cfg::kUserName.key);
            const char *password = cfg_get_value(tree, node, server_cfg::kUserPassword.key);
            const char *rights = cfg_get_value(tree, node, server_cfg::kUserRights.key);
            // Only a missing value counts as incomplete; an empty one is kept. The test comes
            // before the filter, so accounts the filter would hide are checked as well.
            if (login == nullptr || name == nullptr || password == nullptr || rights == nullptr) {
                // An incomplete account cannot log in: it goes, and the list starts again.
                cfg_node_delete(tree, node);
                again = true;
                break;
            }
            const QString rights_text = SrvCfgRightsText(rights);
            const QString login_text = QString::fromUtf8(login);
            const QString name_text = QString::fromUtf8(name);
            // filter_ is already trimmed and in upper case, so the other side is raised too and
            // case does not matter. A match in the login, the name or the shown rights text is
            // enough.
            if (!filter_.isEmpty() && !login_text.toUpper().contains(filter_) &&
                !name_text.toUpper().contains(filter_) && !rights_text.toUpper().contains(filter_))
                continue;
            const bool ignore = cfg_get_int(tree, node, server_cfg::kUserIgnoreActivityInterval.key, 0) > 0;
            auto *item = new QTreeWidgetItem(
                list, QStringList{login_text, name_text, rights_text,
                                  ignore ? vqxw::load_string(vqxw::IDS_YES_TEXT) : QString()});
            item->setData(0, users_page_section_role,
                          QString::fromUtf8(cfg_node_name(tree, node)));
        }
    }
    // The rules show the stored values again.
    const int period = config_->Get(server_cfg::kChangePasswordPeriod);
    // Without the block, setChecked would run the toggled handlers and mark the page as changed by
    // a mere refresh. UpdateFields is called by hand at the end in their place.
    form_->id3806->blockSignals(true);
    form_->id3808->blockSignals(true);
    form_->id3809->blockSignals(true);
    // A stored value of 0 or less means the rule is off: the box is unticked and its field left
    // empty.
    form_->id3806->setChecked(period > 0);
    form_->id3807->setText(period > 0 ? QString::number(period) : QString());
    form_->id3808->setChecked(config_->Get(server_cfg::kSitePasswordLock) > 0);
    const int minutes = config_->Get(server_cfg::kUserActivityInterval);
    form_->id3809->setChecked(minutes > 0);
    form_->id3810->setText(minutes > 0 ? QString::number(minutes) : QString());
    form_->id3806->blockSignals(false);
    form_->id3808->blockSignals(false);
    form_->id3809->blockSignals(false);
    UpdateFields();
}

void CDialogConfigSiteUsers::UpdateFields()
{
    const bool expiry = form_->id3806->isChecked();
    form_->id3807->setEnabled(expiry);
    // Switching a rule off drops its number. Ticking the box again shows an empty field, and the
    // page cannot be left until a valid number is typed.
    if (!expiry)
        form_->id3807->clear();
    const bool inactivity = form_->id3809->isChecked();
    SrvCfgEnable({form_->id3810, form_->id3811}, inactivity);
    if (!inactivity)
        form_->id3810->clear();
}

void CDialogConfigSiteUsers::OnFilter(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    // Typing only spaces around the filter, or changing its case, leaves the list and its
    // selection alone.
    if (filter == filter_)
        return;
    filter_ = filter;
    Refresh();
}

void CDialogConfigSiteUsers::EditUser(const std::string &section)
{
    // Taken before Refresh, which clears the list and its selection. Afterwards it only scrolls
    // the list back near the old place; the bounds check covers a list that has become shorter.
    const int row = SelectedRow();
    CDialogConfigUser dialog(this);
    dialog.SetConfig(config_, site_, section);
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    SetModified();
    Refresh();
    if (!section.empty() && row >= 0 && row < form_->id3802->topLevelItemCount())
        form_->id3802->scrollToItem(form_->id3802->topLevelItem(row));
}

void CDialogConfigSiteUsers::DeleteSelected()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_USER_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // The path is the accounts' section, a slash and the row's section name. It must be built
    // before Refresh, while the row still exists.
    const std::string path = std::string(server_cfg::kUserLogin.section) + "/" + RowSection(row);
    cfg_delete_section(config_->Tree(), path.c_str());
    SetModified();
    Refresh();
}

bool CDialogConfigSiteUsers::OnKillActive()
{
    // At least one administrator among accounts that are not web-only.
    cfg_node_t *tree = config_->Tree();
    bool any = false, admin = false;
    cfg_iter_t it;
    // The check walks the tree and not the list, so accounts hidden by the filter count too.
    // Rights "w" and "e" together are refused, "a" and "w" pass, and so does a server with only
    // "e" accounts or none.
    if (cfg_children_begin(tree, server_cfg::kUserRights.section, &it))
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *rights = cfg_get_value(tree, node, server_cfg::kUserRights.key);
            if (rights == nullptr)
                continue;
            if (strcmp(rights, "e") != 0)
                any = true;
            if (strcmp(rights, "a") == 0)
                admin = true;
        }
    if (any && !admin) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_NO_ADMIN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // Stays 0 while the box is unticked, which Refresh reads back as the rule being off. A ticked
    // box needs 1 to 365.
    int period = 0;
    if (form_->id3806->isChecked()) {
        period = users_page_number(form_->id3807);
        if (period < 1 || period > 365) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_PASSWORD_PERIOD), QString(), vqxw::MB_OK);
            form_->id3807->setFocus();
            return false;
        }
    }
    int minutes = 0;
    if (form_->id3809->isChecked()) {
        minutes = users_page_number(form_->id3810);
        // The upper limit is 15 days in minutes (15 * 1440 = 21600).
        if (minutes < 1 || minutes > 21600) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_INACTIVITY_RANGE), QString(), vqxw::MB_OK);
            form_->id3810->setFocus();
            return false;
        }
    }
    // Reached only after all checks have passed, so a refused page has stored none of the three
    // rules. A value that cannot be set ends the chain and also keeps the page from being left.
    return config_->Set(server_cfg::kChangePasswordPeriod, period) == 0 &&
           config_->Set(server_cfg::kSitePasswordLock, form_->id3808->isChecked() ? 1 : 0) == 0 &&
           config_->Set(server_cfg::kUserActivityInterval, minutes) == 0;
}

#include "moc_site_users_page.cpp"
