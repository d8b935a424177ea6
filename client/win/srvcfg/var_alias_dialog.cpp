/*
 * Lets the user pick a variable from a filtered, sorted list and type an alias for it. Fill
 * rebuilds the list when the dialog opens and when the filter changes, carrying the selection
 * over, and OnOK hands back both texts once a variable is chosen and the alias passes its check.
 * List rows and names_ are tied by index, so they must be refilled together.
 */
#include "srvcfg/var_alias_dialog.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <numeric>

#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_var_alias_dialog.h"

CDialogConfigVarAlias::CDialogConfigVarAlias(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigVarAlias)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id5201, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilter(t); });
}

CDialogConfigVarAlias::~CDialogConfigVarAlias() = default;

void CDialogConfigVarAlias::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    const bool editing = !m_name.empty();
    form_->id5201->setEnabled(!editing);
    form_->id5203->setEnabled(!editing);
    // With names_ empty, SelectedName returns an empty string, so the first Fill falls back to
    // m_name for its selection.
    names_.clear();
    Fill();
    form_->id5205->setText(QString::fromStdString(m_alias));
}

std::string CDialogConfigVarAlias::SelectedName() const
{
    const QVariant index = form_->id5203->currentData();
    if (!index.isValid() || form_->id5203->currentIndex() < 0)
        return std::string();
    const size_t i = index.toUInt();
    return i < names_.size() ? names_[i] : std::string();
}

void CDialogConfigVarAlias::Fill()
{
    // Must be read before names_ is cleared, because the row's index refers to the previous fill.
    std::string chosen = SelectedName();
    if (chosen.empty())
        chosen = m_name;
    const srvcfg_alias_choices_t choices = SrvCfgAliasChoices(m_site, chosen, filter_);
    names_.clear();
    for (const srvcfg_alias_choice_t &c : choices.items)
        names_.push_back(c.name);
    // The list is sorted by the items' texts; each item carries its name's index.
    std::vector<size_t> order(choices.items.size());
    // Sorts indexes and leaves names_ in its own order: texts "b", "a" give the order 1, 0, so the
    // first row carries 1 and leads to names_[1].
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return SrvCfgTextLess(choices.items[a].text, choices.items[b].text);
    });
    QComboBox *list = form_->id5203;
    list->blockSignals(true);
    list->clear();
    for (size_t i : order) {
        list->addItem(QString::fromStdString(choices.items[i].text), QVariant::fromValue(uint(i)));
        if (static_cast<int>(i) == choices.selected)
            list->setCurrentIndex(list->count() - 1);
    }
    // QComboBox selects the first item added to an empty list by itself; without this reset OnOK
    // could accept a variable nobody chose.
    if (choices.selected < 0)
        list->setCurrentIndex(-1);
    list->blockSignals(false);
}

void CDialogConfigVarAlias::OnFilter(const QString &text)
{
    // Typing "ab" and then "ab " gives the same filter "AB", so the list is not rebuilt.
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_)
        return;
    filter_ = filter;
    Fill();
}

void CDialogConfigVarAlias::OnOK()
{
    const std::string name = SelectedName();
    if (name.empty())
        return;
    QString alias;
    switch (SrvCfgCheckAlias(form_->id5205->text(), &alias)) {
    case kAliasEmpty:
        return;
    case kAliasForbidden:
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SRVCFG_NAME_CHARACTERS), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    default:
        break;
    }
    // Reached only after both checks, so a refused OK leaves the caller's values as they were.
    m_name = name;
    m_alias = alias.toStdString();
    EndDialog(vqxw::IDOK);
}
