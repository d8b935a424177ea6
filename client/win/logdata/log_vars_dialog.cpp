/*
 * Passes the dialog's events on to a CLogSeriesPicker, which works on the two lists and the four
 * buttons of the form; the dialog itself keeps no copy of the choice. The caller's selection is
 * read once in OnInitDialog and written back in OnOK alone, so a cancelled dialog leaves it as it
 * was. Adding, removing or changing the filter rebuilds the available list and then refreshes the
 * buttons, in that order. The two free functions hold the filter test and the row moves apart from
 * the dialog.
 */
#include "logdata/log_vars_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "logdata/log_series_picker.h"
#include "logdata/log_tables.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_vars_dialog.h"

bool SeriesPickerPasses(const QString &filter, const QString &display)
{
    // Trimming affects the ends only: "  temp " becomes "TEMP" and passes "Outdoor temperature",
    // while a space inside the filter must be matched. A filter of blanks alone counts as empty.
    const QString f = filter.toUpper().trimmed();
    return f.isEmpty() || display.toUpper().contains(f);
}

int SeriesPickerMove(QTreeWidget *list, bool up)
{
    const int count = list->topLevelItemCount();
    if (count == 0) return -1;
    // Tested before anything is touched, so a selection with one row at the edge stays put as a
    // whole, even when its other rows have room to move.
    if (up ? list->topLevelItem(0)->isSelected() : count < 2 || list->topLevelItem(count - 1)->isSelected())
        return -1;
    int first_moved = -1;
    const auto move = [&](int row, int to) {
        QTreeWidgetItem *item = list->takeTopLevelItem(row);
        list->insertTopLevelItem(to, item);
        // Taking an item out of the tree loses its selection, so it is set again; the user can
        // then press the button repeatedly on the same rows.
        item->setSelected(true);
        // Keeps the moved row nearest the edge moved towards: the smallest target going up, the
        // largest going down.
        if (first_moved < 0 || (up ? to < first_moved : to > first_moved)) first_moved = to;
    };
    // The walk starts at the edge moved towards, so each row steps into a place already visited
    // and is not moved twice. With B and C selected in A B C D, up gives B A C D, then B C A D,
    // and returns 0. Walking the other way would carry C over B and leave B behind.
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

// setupUi must come first, as the picker is given the widgets it creates. The signals are
// connected before m_tables is set, so a slot can run without tables.
CDialogLogDataVars::CDialogLogDataVars(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataVars)
{
    form_->setupUi(this);
    picker_ = std::make_unique<CLogSeriesPicker>(form_->id3666, form_->id3667, form_->id3662, form_->id3663,
                                                 form_->id3664, form_->id3665);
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

// Defaulted here because the header only declares the types that form_ and picker_ own; deleting
// them needs the full definitions.
CDialogLogDataVars::~CDialogLogDataVars() = default;

void CDialogLogDataVars::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    picker_->tables = m_tables;
    picker_->SetUpLists();
    // The list has to be filled before the selection is restored, because SelectSeries takes its
    // rows from there. Without tables, or when filling fails, the dialog closes as cancelled and
    // the selection is not touched.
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
    picker_->tables = m_tables;
    const int rc = picker_->FillAvailableList();
    // A result of -1 fails without a box; other non-zero codes are shown through the tables. Both
    // return false.
    if (rc != 0 && rc != -1) m_tables->ShowDatabaseError(rc);
    return rc == 0;
}

void CDialogLogDataVars::SelectSeries(const std::string &name, int32_t type, int32_t pos)
{
    picker_->SelectSeries(name, type, pos);
}

void CDialogLogDataVars::DeselectSeries(const std::string &name, int32_t type, bool remove)
{
    picker_->DeselectSeries(name, type, remove);
}

void CDialogLogDataVars::OnAdd()
{
    picker_->AddHighlighted();
    FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataVars::OnRemove()
{
    picker_->RemoveHighlighted();
    FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataVars::OnMoveUp() { picker_->MoveUp(); }

void CDialogLogDataVars::OnMoveDown() { picker_->MoveDown(); }

void CDialogLogDataVars::OnFilterChange(const QString &text)
{
    // The null test covers a text change that comes before the caller has set m_tables.
    if (picker_->SetFilter(text) && m_tables != nullptr) FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataVars::UpdateButtons() { picker_->UpdateButtons(); }

void CDialogLogDataVars::OnOK()
{
    // Returning without EndDialog keeps the dialog open, with the caller's selection unchanged.
    if (form_->id3667->topLevelItemCount() == 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_VARS_NONE_CHOSEN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    if (m_selection != nullptr) {
        m_selection->clear();
        std::vector<SeriesChoice> rows = picker_->Chosen();
        for (size_t i = 0; i < rows.size(); ++i) {
            // Positions are numbered afresh from the row order: rows carrying 4, -1 and 2 leave as
            // 0, 1 and 2.
            rows[i].pos = static_cast<int32_t>(i);
            m_selection->push_back(rows[i]);
        }
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_log_vars_dialog.cpp"
