/*
 * Keeps which series are available and which are chosen in two tree lists, with no separate copy
 * of either. A row carries its series' name, type and position in hidden data roles, so a move
 * only has to hand over the row. The available side is rebuilt from the catalogue less what the
 * chosen side holds, while moves edit both lists directly and then refresh the buttons. The fill
 * needs the tables pointer, which Open sets before it calls it.
 */
#include "logdata/log_series_picker.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

#include "logdata/log_tables.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace {

// MakeRow writes these roles and SeriesPickerRowChoice reads them, all in column 0. Rows are
// matched by the name and type kept here, not by the text shown.
constexpr int picker_name_role = Qt::UserRole;
constexpr int picker_type_role = Qt::UserRole + 1;
constexpr int picker_pos_role = Qt::UserRole + 2;

void picker_set_up_list(QTreeWidget *list, int width)
{
    list->setColumnCount(1);
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_VARS_COLUMN)});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnWidth(0, width);
}

} // namespace

SeriesChoice SeriesPickerRowChoice(const QTreeWidgetItem *row)
{
    return {row->data(0, picker_name_role).toString().toStdString(), row->data(0, picker_type_role).toInt(),
            row->data(0, picker_pos_role).toInt()};
}

CLogSeriesPicker::CLogSeriesPicker(QTreeWidget *available, QTreeWidget *selected, QPushButton *add,
                                   QPushButton *remove, QPushButton *up, QPushButton *down)
    : available_(available), selected_(selected), add_(add), remove_(remove), up_(up), down_(down)
{
}

void CLogSeriesPicker::SetUpLists()
{
    for (QPushButton *b : {add_, remove_, up_, down_}) b->setEnabled(false);
    // A viewport 250 pixels wide gives a column of 230; one of 90 gets the floor of 100.
    picker_set_up_list(available_, std::max(available_->viewport()->width() - 20, 100));
    picker_set_up_list(selected_, std::max(selected_->viewport()->width(), 100));
    // A filter kept from an earlier opening would hide rows from the fill that follows in Open.
    filter_.clear();
}

QTreeWidgetItem *CLogSeriesPicker::MakeRow(const SeriesChoice &choice) const
{
    auto *row = new QTreeWidgetItem;
    row->setText(0, tables != nullptr ? tables->DisplayName(choice.name) : QString::fromStdString(choice.name));
    row->setData(0, picker_name_role, QString::fromStdString(choice.name));
    row->setData(0, picker_type_role, choice.type);
    row->setData(0, picker_pos_role, choice.pos);
    return row;
}

std::vector<SeriesChoice> CLogSeriesPicker::Chosen() const
{
    std::vector<SeriesChoice> out;
    for (int i = 0; i < selected_->topLevelItemCount(); ++i) out.push_back(SeriesPickerRowChoice(selected_->topLevelItem(i)));
    return out;
}

std::vector<SeriesChoice> CLogSeriesPicker::Available() const
{
    std::vector<SeriesChoice> out;
    for (int i = 0; i < available_->topLevelItemCount(); ++i)
        out.push_back(SeriesPickerRowChoice(available_->topLevelItem(i)));
    return out;
}

bool CLogSeriesPicker::Open(CLogDataTables *on, const std::function<bool()> &read_times)
{
    constexpr int catalogue_error = 0x20000002;
    tables = on;
    SetUpLists();
    if (tables == nullptr) return false;
    // Held across both the fill and read_times. FillAvailableList locks again while this lock is
    // held, so Lock has to allow nested calls.
    CLogDataTablesLock lock(*tables);
    if (!lock.locked()) return false;
    if (FillAvailableList() != 0) {
        tables->ShowDatabaseError(catalogue_error);
        return false;
    }
    return read_times();
}

int CLogSeriesPicker::FillAvailableList()
{
    // Cleared before the checks, so a failure below leaves the list empty rather than stale.
    available_->clear();
    if (tables == nullptr) return -1;
    CLogDataTablesLock lock(*tables);
    if (!lock.locked()) return -1;
    std::vector<log_table_item_t> catalogue;
    if (const int rc = tables->Tables(&catalogue); rc != 0) return rc;
    const std::vector<SeriesChoice> chosen = Chosen();
    for (const log_table_item_t &t : catalogue) {
        if (std::find(types.begin(), types.end(), t.type) == types.end()) continue;
        if (!tables->CanRead(t.name)) continue;
        bool taken = false;
        // With match_type off, a chosen X of type 2 also hides the X of type 17; with it on, only
        // the type 2 table is hidden.
        for (const SeriesChoice &s : chosen) taken = taken || (s.name == t.name && (!match_type || s.type == t.type));
        if (taken) continue;
        // Built before the filter test because the filter looks at the display text. The position
        // stays -1 until SelectSeries writes another.
        QTreeWidgetItem *row = MakeRow({t.name, t.type, -1});
        if (!SeriesPickerPasses(filter_, row->text(0))) {
            // The row is in no tree yet, so nothing else would delete it.
            delete row;
            continue;
        }
        available_->addTopLevelItem(row);
    }
    return 0;
}

bool CLogSeriesPicker::SelectSeries(const std::string &name, int32_t type, int32_t pos)
{
    bool moved = false;
    for (int i = 0; i < available_->topLevelItemCount(); ++i) {
        const SeriesChoice c = SeriesPickerRowChoice(available_->topLevelItem(i));
        if (c.name != name || c.type != type) continue;
        // Taking the row hands over its ownership without deleting it, and it shifts the later
        // indices; the loop ends after this one move.
        QTreeWidgetItem *row = available_->takeTopLevelItem(i);
        row->setData(0, picker_pos_role, pos);
        row->setSelected(false);
        selected_->addTopLevelItem(row);
        moved = true;
        break;
    }
    UpdateButtons();
    return moved;
}

void CLogSeriesPicker::DeselectSeries(const std::string &name, int32_t type, bool remove)
{
    for (int i = 0; i < selected_->topLevelItemCount(); ++i) {
        const SeriesChoice c = SeriesPickerRowChoice(selected_->topLevelItem(i));
        if (c.name != name || c.type != type) continue;
        // With remove false the chosen row stays where it is and a copy, data roles included, goes
        // to the available list.
        QTreeWidgetItem *row = remove ? selected_->takeTopLevelItem(i) : selected_->topLevelItem(i)->clone();
        row->setSelected(false);
        int at = 0;
        // Case is ignored and equal texts go after the existing ones: "Beta" returned to Alfa,
        // beta, Gamma is inserted at index 2.
        while (at < available_->topLevelItemCount() &&
               QString::compare(available_->topLevelItem(at)->text(0), row->text(0), Qt::CaseInsensitive) <= 0)
            ++at;
        available_->insertTopLevelItem(at, row);
        break;
    }
    UpdateButtons();
}

void CLogSeriesPicker::AddHighlighted()
{
    // Each move shifts the indices, so the search restarts from the top. A row that could not be
    // moved loses its highlight, or the loop would find it again forever.
    for (;;) {
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < available_->topLevelItemCount() && first == nullptr; ++i)
            if (available_->topLevelItem(i)->isSelected()) first = available_->topLevelItem(i);
        if (first == nullptr) break;
        const SeriesChoice c = SeriesPickerRowChoice(first);
        if (!SelectSeries(c.name, c.type, c.pos)) first->setSelected(false);
    }
}

void CLogSeriesPicker::RemoveHighlighted()
{
    // The choices are copied first because DeselectSeries takes rows out, which would make a
    // running index skip the row after each.
    std::vector<SeriesChoice> chosen;
    for (int i = 0; i < selected_->topLevelItemCount(); ++i)
        if (selected_->topLevelItem(i)->isSelected()) chosen.push_back(SeriesPickerRowChoice(selected_->topLevelItem(i)));
    for (const SeriesChoice &c : chosen) DeselectSeries(c.name, c.type, true);
}

void CLogSeriesPicker::RemoveAllSelected()
{
    selected_->clear();
    UpdateButtons();
}

void CLogSeriesPicker::MoveUp()
{
    SeriesPickerMove(selected_, true);
    UpdateButtons();
}

void CLogSeriesPicker::MoveDown()
{
    SeriesPickerMove(selected_, false);
    UpdateButtons();
}

bool CLogSeriesPicker::SetFilter(const QString &text)
{
    // Once "temp" is stored as "TEMP", the text " Temp " gives the same filter and answers false,
    // which spares a rebuild.
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_) return false;
    filter_ = filter;
    return true;
}

void CLogSeriesPicker::UpdateButtons()
{
    // Only the highlight counts: up and down stay enabled even when the highlighted row is already
    // first or last.
    const bool from = !available_->selectedItems().isEmpty();
    const bool to = !selected_->selectedItems().isEmpty();
    add_->setEnabled(from);
    remove_->setEnabled(to);
    up_->setEnabled(to);
    down_->setEnabled(to);
}
