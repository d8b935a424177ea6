#include "logdata/log_vars_dialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "logdata/log_tables.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_vars_dialog.h"

namespace {

constexpr int vars_name_role = Qt::UserRole;
constexpr int vars_type_role = Qt::UserRole + 1;
constexpr int vars_pos_role = Qt::UserRole + 2;

void vars_set_up_list(QTreeWidget *list, int width)
{
    list->setColumnCount(1);
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_VARS_COLUMN)});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnWidth(0, width);
}

} // namespace

bool SeriesPickerPasses(const QString &filter, const QString &display)
{
    const QString f = filter.toUpper().trimmed();
    return f.isEmpty() || display.toUpper().contains(f);
}

int SeriesPickerMove(QTreeWidget *list, bool up)
{
    const int count = list->topLevelItemCount();
    if (count == 0) return -1;
    if (up ? list->topLevelItem(0)->isSelected() : count < 2 || list->topLevelItem(count - 1)->isSelected())
        return -1;
    int first_moved = -1;
    const auto move = [&](int row, int to) {
        QTreeWidgetItem *item = list->takeTopLevelItem(row);
        list->insertTopLevelItem(to, item);
        item->setSelected(true);
        if (first_moved < 0 || (up ? to < first_moved : to > first_moved)) first_moved = to;
    };
    if (up) {
        for (int row = 1; row < count; ++row)
            if (list->topLevelItem(row)->isSelected()) move(row, row - 1);
    } else {
        for (int row = count - 2; row >= 0; --row)
            if (list->topLevelItem(row)->isSelected()) move(row, row + 1);
    }
    if (first_moved >= 0) list->scrollToItem(list->topLevelItem(first_moved));
    return first_moved;
}

CDialogLogDataVars::CDialogLogDataVars(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataVars)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id3662, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id3663, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(form_->id3664, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(form_->id3665, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilterChange(t); });
    connect(form_->id3666, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(form_->id3667, &QTreeWidget::itemDoubleClicked, this, [this] { OnRemove(); });
    connect(form_->id3666, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(form_->id3667, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

CDialogLogDataVars::~CDialogLogDataVars() = default;

QTreeWidgetItem *CDialogLogDataVars::MakeRow(const SeriesChoice &choice)
{
    auto *row = new QTreeWidgetItem;
    row->setText(0, m_tables != nullptr ? m_tables->DisplayName(choice.name) : QString::fromStdString(choice.name));
    row->setData(0, vars_name_role, QString::fromStdString(choice.name));
    row->setData(0, vars_type_role, choice.type);
    row->setData(0, vars_pos_role, choice.pos);
    return row;
}

SeriesChoice CDialogLogDataVars::RowChoice(const QTreeWidgetItem *row)
{
    return {row->data(0, vars_name_role).toString().toStdString(), row->data(0, vars_type_role).toInt(),
            row->data(0, vars_pos_role).toInt()};
}

std::vector<SeriesChoice> CDialogLogDataVars::SelectedChoices() const
{
    std::vector<SeriesChoice> out;
    for (int i = 0; i < form_->id3667->topLevelItemCount(); ++i) out.push_back(RowChoice(form_->id3667->topLevelItem(i)));
    return out;
}

void CDialogLogDataVars::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    for (QPushButton *b : {form_->id3662, form_->id3663, form_->id3664, form_->id3665}) b->setEnabled(false);
    vars_set_up_list(form_->id3666, std::max(form_->id3666->viewport()->width() - 20, 100));
    vars_set_up_list(form_->id3667, std::max(form_->id3667->viewport()->width(), 100));
    filter_.clear();
    if (m_tables == nullptr || !FillAvailableList()) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    if (m_selection == nullptr || m_selection->empty()) return;
    for (const SeriesChoice &c : *m_selection) SelectSeries(c.name, c.type, c.pos);
    // Once rebuilt, a table of a selected name is not offered under another type either.
    FillAvailableList();
}

bool CDialogLogDataVars::FillAvailableList()
{
    form_->id3666->clear();
    CLogDataTablesLock lock(*m_tables);
    if (!lock.locked()) return false;
    std::vector<log_table_item_t> tables;
    if (const int rc = m_tables->Tables(&tables); rc != 0) {
        m_tables->ShowDatabaseError(rc);
        return false;
    }
    const std::vector<SeriesChoice> selected = SelectedChoices();
    for (const log_table_item_t &t : tables) {
        if (t.type != 2 && t.type != 17) continue;
        if (!m_tables->CanRead(t.name)) continue;
        bool taken = false;
        for (const SeriesChoice &s : selected) taken = taken || s.name == t.name;
        if (taken) continue;
        QTreeWidgetItem *row = MakeRow({t.name, t.type, -1});
        if (!SeriesPickerPasses(filter_, row->text(0))) {
            delete row;
            continue;
        }
        form_->id3666->addTopLevelItem(row);
    }
    return true;
}

void CDialogLogDataVars::SelectSeries(const std::string &name, int32_t type, int32_t pos)
{
    QTreeWidget *available = form_->id3666;
    for (int i = 0; i < available->topLevelItemCount(); ++i) {
        const SeriesChoice c = RowChoice(available->topLevelItem(i));
        if (c.name != name || c.type != type) continue;
        QTreeWidgetItem *row = available->takeTopLevelItem(i);
        row->setData(0, vars_pos_role, pos);
        row->setSelected(false);
        form_->id3667->addTopLevelItem(row);
        break;
    }
    UpdateButtons();
}

void CDialogLogDataVars::DeselectSeries(const std::string &name, int32_t type, bool remove)
{
    QTreeWidget *selected = form_->id3667;
    for (int i = 0; i < selected->topLevelItemCount(); ++i) {
        const SeriesChoice c = RowChoice(selected->topLevelItem(i));
        if (c.name != name || c.type != type) continue;
        QTreeWidgetItem *row = remove ? selected->takeTopLevelItem(i) : selected->topLevelItem(i)->clone();
        row->setSelected(false);
        // Before the first available row that sorts after it; the rebuild that follows orders
        // the list as the catalogue does.
        QTreeWidget *available = form_->id3666;
        int at = 0;
        while (at < available->topLevelItemCount() &&
               QString::compare(available->topLevelItem(at)->text(0), row->text(0), Qt::CaseInsensitive) <= 0)
            ++at;
        available->insertTopLevelItem(at, row);
        break;
    }
    UpdateButtons();
}

void CDialogLogDataVars::OnAdd()
{
    QTreeWidget *available = form_->id3666;
    for (;;) {
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < available->topLevelItemCount() && first == nullptr; ++i)
            if (available->topLevelItem(i)->isSelected()) first = available->topLevelItem(i);
        if (first == nullptr) break;
        const SeriesChoice c = RowChoice(first);
        SelectSeries(c.name, c.type, c.pos);
    }
    FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataVars::OnRemove()
{
    QTreeWidget *selected = form_->id3667;
    std::vector<SeriesChoice> chosen;
    for (int i = 0; i < selected->topLevelItemCount(); ++i)
        if (selected->topLevelItem(i)->isSelected()) chosen.push_back(RowChoice(selected->topLevelItem(i)));
    for (const SeriesChoice &c : chosen) DeselectSeries(c.name, c.type, true);
    FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataVars::OnMoveUp()
{
    SeriesPickerMove(form_->id3667, true);
    UpdateButtons();
}

void CDialogLogDataVars::OnMoveDown()
{
    SeriesPickerMove(form_->id3667, false);
    UpdateButtons();
}

void CDialogLogDataVars::OnFilterChange(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_) return;
    filter_ = filter;
    if (m_tables != nullptr) FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataVars::UpdateButtons()
{
    const bool from = !form_->id3666->selectedItems().isEmpty();
    const bool to = !form_->id3667->selectedItems().isEmpty();
    form_->id3662->setEnabled(from);
    form_->id3663->setEnabled(to);
    form_->id3664->setEnabled(to);
    form_->id3665->setEnabled(to);
}

void CDialogLogDataVars::OnOK()
{
    if (form_->id3667->topLevelItemCount() == 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_VARS_NONE_CHOSEN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    if (m_selection != nullptr) {
        m_selection->clear();
        std::vector<SeriesChoice> rows = SelectedChoices();
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].pos = static_cast<int32_t>(i);
            m_selection->push_back(rows[i]);
        }
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_log_vars_dialog.cpp"
