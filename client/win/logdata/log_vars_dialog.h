// CDialogLogDataVars (dialog 3169, "Wybór zmiennych z bazy danych"): the series picker alone.
// The available list (3666) offers the history (2) and text (17) tables of the document the
// user may see, filtered by the "Filtr:" edit (3020); "->" (3662) and "<-" (3663) move the
// highlighted rows between it and the selected list (3667), "góra" (3664) and "dół" (3665)
// move the highlighted selected rows. The caller hands in its selection and receives after OK
// one SeriesChoice per selected row, in row order, with the row's index as its position.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataVars;
}
class CLogDataTables;
class CLogSeriesPicker;
class QTreeWidget;

// A row of a picker list and an element of a caller's selection: the table's name as stored,
// its type and a position (-1: none).
struct SeriesChoice {
    std::string name;
    int32_t type = 0;
    int32_t pos = -1;
    bool operator==(const SeriesChoice &) const = default;
};

// Whether a display name passes a picker's filter (upper-cased and trimmed; empty passes all).
bool SeriesPickerPasses(const QString &filter, const QString &display);
// The picker's moves of the highlighted rows of a list ("góra" up, "dół" down): a block that
// touches the edge in the direction of the move keeps everything in place. Returns the first
// row that moved, -1 when nothing moved.
int SeriesPickerMove(QTreeWidget *list, bool up);

class CDialogLogDataVars : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3169;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_ADD = 3662;
    static constexpr unsigned IDC_REMOVE = 3663;
    static constexpr unsigned IDC_UP = 3664;
    static constexpr unsigned IDC_DOWN = 3665;
    static constexpr unsigned IDC_AVAILABLE = 3666;
    static constexpr unsigned IDC_SELECTED = 3667;

    explicit CDialogLogDataVars(QWidget *parent = nullptr);
    ~CDialogLogDataVars() override;

    // Set before DoModal: the document's tables and the selection (in and out).
    CLogDataTables *m_tables = nullptr;
    std::vector<SeriesChoice> *m_selection = nullptr;

    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnFilterChange(const QString &text);
    void UpdateButtons();
    // Moves the available row of that name and type to the end of the selected list.
    void SelectSeries(const std::string &name, int32_t type, int32_t pos);
    // Moves the selected row of that name and type back to the available list (the rebuild
    // that follows replaces it); remove deletes the selected row.
    void DeselectSeries(const std::string &name, int32_t type, bool remove);
    bool FillAvailableList();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogLogDataVars> form_;
    std::unique_ptr<CLogSeriesPicker> picker_;
};
