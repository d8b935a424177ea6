#include "srvcfg/config_vars_pages.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include "srvcfg/config_page_util.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/var_alias_dialog.h"
#include "srvcfg/var_binding_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_config_vars_alias_page.h"
#include "ui_config_vars_modified_page.h"
#include "ui_config_vars_user_page.h"

namespace {

QTreeWidgetItem *vars_item(const srvcfg_var_row_t &row)
{
    return new QTreeWidgetItem(
        QStringList{QString::fromStdString(row.text), QString::fromStdString(row.second)});
}

} // namespace

// ---- The common page ------------------------------------------------------------------------

CConfigVarsPage::CConfigVarsPage(unsigned template_id, CSiteConfig *config, CSite *site,
                                 QWidget *parent)
    : vqxw::property_page(template_id, parent), config_(config), site_(site)
{
}

void CConfigVarsPage::SetUp(unsigned column_id, int width, bool typing_both)
{
    typing_both_ = typing_both;
    QTreeWidget *list = List();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_SRVCFG_COLUMN_VARIABLE),
                           vqxw::load_string(column_id)});
    list->header()->setStretchLastSection(false);
    second_width_ = width;
    list->setColumnWidth(1, width);
    FitFirstColumn();
    SrvCfgSetBold(Control(IDC_DESCRIPTION));
    connect(Control<QPushButton>(IDC_ADD), &QPushButton::clicked, this, [this] {
        if (CanOpen())
            OnAdd();
    });
    connect(Control<QPushButton>(IDC_EDIT), &QPushButton::clicked, this, [this] {
        const int row = SelectedRow();
        if (row >= 0 && CanOpen())
            OnEdit(row);
    });
    connect(Control<QPushButton>(IDC_DELETE), &QPushButton::clicked, this, [this] {
        const int row = SelectedRow();
        if (row >= 0)
            OnDelete(row);
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const int row = List()->indexOfTopLevelItem(item);
        if (row >= 0 && CanOpen())
            OnEdit(row);
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(Control<QLineEdit>(IDC_FILTER), &QLineEdit::textChanged, this,
            [this](const QString &t) { OnFilter(t); });
}

QTreeWidget *CConfigVarsPage::List() const { return Control<QTreeWidget>(IDC_LIST); }

void CConfigVarsPage::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    UpdateButtons();
}

void CConfigVarsPage::FitFirstColumn()
{
    // The list's width less the second column and a vertical scroll bar.
    QTreeWidget *list = List();
    const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    list->setColumnWidth(0, std::max(40, list->width() - 2 * list->frameWidth() - second_width_ - scroll));
}

bool CConfigVarsPage::OnSetActive()
{
    FitFirstColumn();
    Refresh();
    return vqxw::property_page::OnSetActive();
}

void CConfigVarsPage::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    Control(IDC_ADD)->setEnabled(CanOpen());
    Control(IDC_EDIT)->setEnabled(one && CanOpen());
    Control(IDC_DELETE)->setEnabled(one);
}

int CConfigVarsPage::SelectedRow() const
{
    const QList<QTreeWidgetItem *> chosen = List()->selectedItems();
    return chosen.size() == 1 ? List()->indexOfTopLevelItem(chosen.front()) : -1;
}

bool CConfigVarsPage::RowHidden(int row) const
{
    const QTreeWidgetItem *item = List()->topLevelItem(row);
    return item == nullptr || item->isHidden();
}

void CConfigVarsPage::ShowRows(std::vector<srvcfg_var_row_t> rows, bool filter_first)
{
    rows_ = std::move(rows);
    QTreeWidget *list = List();
    list->setUpdatesEnabled(false);
    list->clear();
    for (const srvcfg_var_row_t &row : rows_)
        list->addTopLevelItem(vars_item(row));
    if (filter_first)
        ApplyFilter(false);
    list->setUpdatesEnabled(true);
    UpdateButtons();
}

void CConfigVarsPage::ApplyFilter(bool both)
{
    QTreeWidget *list = List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        const bool shown = filter_.isEmpty() || item->text(0).toUpper().contains(filter_) ||
                           (both && item->text(1).toUpper().contains(filter_));
        item->setHidden(!shown);
        if (!shown)
            item->setSelected(false);
    }
}

void CConfigVarsPage::OnFilter(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_)
        return;
    filter_ = filter;
    ApplyFilter(typing_both_);
}

bool CConfigVarsPage::AskAboutRow(unsigned string_id, int row)
{
    QString text = vqxw::load_string(string_id);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, List()->topLevelItem(row)->text(0));
    return vqxw::message_box(this, text, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) ==
           vqxw::IDYES;
}

// ---- Aliases ----------------------------------------------------------------------------------

CConfigVarsAlias::CConfigVarsAlias(CSiteConfig *config, CSite *site, QWidget *parent)
    : CConfigVarsPage(IDD, config, site, parent)
{
    Ui::CConfigVarsAlias form;
    form.setupUi(this);
    SetUp(vqxw::IDS_SRVCFG_COLUMN_ALIAS, 200, true);
}

void CConfigVarsAlias::OnInitDialog()
{
    CConfigVarsPage::OnInitDialog();
    Refresh();
}

void CConfigVarsAlias::Refresh() { ShowRows(SrvCfgAliasRows(*config_), true); }

void CConfigVarsAlias::OnAdd()
{
    CDialogConfigVarAlias dialog(this);
    dialog.m_site = site_;
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    config_->SetVarAlias(dialog.m_name.c_str(), dialog.m_alias.c_str());
    SetModified();
    Refresh();
}

void CConfigVarsAlias::OnEdit(int row)
{
    const srvcfg_var_row_t chosen = rows_.at(static_cast<size_t>(row));
    CDialogConfigVarAlias dialog(this);
    dialog.m_site = site_;
    dialog.m_name = chosen.name;
    dialog.m_alias = chosen.second;
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    config_->SetVarAlias(chosen.name.c_str(), dialog.m_alias.c_str());
    SetModified();
    Refresh();
}

void CConfigVarsAlias::OnDelete(int row)
{
    const std::string name = rows_.at(static_cast<size_t>(row)).name;
    if (!AskAboutRow(vqxw::IDS_SRVCFG_ALIAS_DELETE_ASK, row))
        return;
    config_->DeleteVarAlias(name.c_str());
    SetModified();
    Refresh();
}

// ---- User variables ---------------------------------------------------------------------------

CConfigVarsUser::CConfigVarsUser(CSiteConfig *config, CSite *site, QWidget *parent)
    : CConfigVarsPage(IDD, config, site, parent)
{
    Ui::CConfigVarsUser form;
    form.setupUi(this);
    SetUp(vqxw::IDS_SRVCFG_COLUMN_VAR_TYPE, 150, false);
}

bool CConfigVarsUser::CanOpen() const { return srvcfg_user_var_wizard.available(); }

void CConfigVarsUser::Refresh() { ShowRows(SrvCfgUserVarRows(*config_, site_), true); }

void CConfigVarsUser::OnAdd()
{
    CUserVarDef def;
    if (!srvcfg_user_var_wizard(this, site_, config_, std::string(), &def) || def.m_name.empty())
        return;
    // A name another user variable has already is not saved (the existing one stays).
    config_->AddUserVar(&def);
    SetModified();
    Refresh();
}

void CConfigVarsUser::OnEdit(int row)
{
    const std::string old_name = rows_.at(static_cast<size_t>(row)).name;
    CUserVarDef def;
    if (!srvcfg_user_var_wizard(this, site_, config_, old_name, &def) || def.m_name.empty())
        return;
    if (def.m_name != old_name && SrvCfgUserVarExists(*config_, def.m_name)) {
        // Renamed onto another user variable: both stay as they were.
        SiteConfigShowErrorBox(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR);
        return;
    }
    CUserVarDef old;
    old.m_name = old_name;
    config_->LoadUserVar(&old);
    config_->DeleteUserVar(old_name.c_str());
    if (!config_->AddUserVar(&def)) {
        // A refused write (reported by the configuration) leaves the old definition in place
        // of the part written.
        config_->DeleteUserVar(def.m_name.c_str());
        config_->AddUserVar(&old);
    }
    SetModified();
    Refresh();
}

void CConfigVarsUser::OnDelete(int row)
{
    const std::string name = rows_.at(static_cast<size_t>(row)).name;
    if (!AskAboutRow(vqxw::IDS_SRVCFG_USER_VAR_DELETE_ASK, row))
        return;
    config_->DeleteUserVar(name.c_str());
    SetModified();
    Refresh();
}

// ---- Modified variables -----------------------------------------------------------------------

CConfigVarsModified::CConfigVarsModified(CSiteConfig *config, CSite *site, QWidget *parent)
    : CConfigVarsPage(IDD, config, site, parent)
{
    Ui::CConfigVarsModified form;
    form.setupUi(this);
    SetUp(vqxw::IDS_SRVCFG_COLUMN_BUDDY, 280, true);
}

void CConfigVarsModified::Refresh()
{
    std::vector<srvcfg_site_var_t> vars;
    SrvCfgSiteVariables(site_, &vars);
    ShowRows(SrvCfgModifiedRows(*config_, vars), false);
}

void CConfigVarsModified::OnAdd()
{
    CDialogConfigModifiedVarsEdit dialog(this);
    dialog.m_site = site_;
    dialog.m_config = config_;
    dialog.m_addMode = true;
    if (dialog.Run() != vqxw::IDOK || dialog.m_pair.first.empty())
        return;
    CModifiedVarPair bound{dialog.m_pair.first, std::string()};
    if (config_->GetModifiedVarBuddy(bound) && !bound.second.empty()) {
        // A typed name that is bound already: its binding stays.
        SiteConfigShowErrorBox(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR);
        return;
    }
    // A binding without a buddy is offered again; the new one takes its place.
    config_->DeleteModifiedVar(dialog.m_pair.first.c_str());
    config_->AddModifiedVar(dialog.m_pair);
    const srvcfg_var_row_t row{dialog.m_pair.first, dialog.m_pair.second, dialog.m_pair.first};
    const auto listed = std::find_if(rows_.begin(), rows_.end(),
                                     [&](const srvcfg_var_row_t &r) { return r.name == row.name; });
    if (listed != rows_.end()) {
        *listed = row;
        QTreeWidgetItem *item = List()->topLevelItem(static_cast<int>(listed - rows_.begin()));
        item->setText(1, QString::fromStdString(row.second));
    } else {
        rows_.push_back(row);
        List()->addTopLevelItem(vars_item(row));
    }
    SetModified();
}

void CConfigVarsModified::OnEdit(int row)
{
    const srvcfg_var_row_t old = rows_.at(static_cast<size_t>(row));
    CDialogConfigModifiedVarsEdit dialog(this);
    dialog.m_site = site_;
    dialog.m_config = config_;
    dialog.m_addMode = false;
    dialog.m_pair = {old.name, old.second};
    if (dialog.Run() != vqxw::IDOK || dialog.m_pair.first.empty())
        return;
    if (dialog.m_pair.first != old.name && SrvCfgBindingExists(*config_, dialog.m_pair.first)) {
        // Moved onto a variable that has a binding: both stay as they were.
        SiteConfigShowErrorBox(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR);
        return;
    }
    config_->DeleteModifiedVar(old.name.c_str());
    if (!config_->AddModifiedVar(dialog.m_pair)) {
        config_->DeleteModifiedVar(dialog.m_pair.first.c_str());
        config_->AddModifiedVar({old.name, old.second});
        return;
    }
    srvcfg_var_row_t &changed = rows_.at(static_cast<size_t>(row));
    changed = {dialog.m_pair.first, dialog.m_pair.second, dialog.m_pair.first};
    QTreeWidgetItem *item = List()->topLevelItem(row);
    item->setText(0, QString::fromStdString(changed.text));
    item->setText(1, QString::fromStdString(changed.second));
    SetModified();
}

void CConfigVarsModified::OnDelete(int row)
{
    const std::string name = rows_.at(static_cast<size_t>(row)).name;
    if (!AskAboutRow(vqxw::IDS_SRVCFG_BINDING_DELETE_ASK, row))
        return;
    config_->DeleteModifiedVar(name.c_str());
    rows_.erase(rows_.begin() + row);
    delete List()->takeTopLevelItem(row);
    SetModified();
}
