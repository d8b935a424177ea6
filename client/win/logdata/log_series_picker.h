// CLogSeriesPicker: the series picker the viewer's dialogs share (the variable dialog, the
// report settings): two lists of a dialog's form, the available series of a document and the
// chosen ones in their order, with the buttons "->", "<-", "góra", "dół" and the "Filtr:" text.
// The available list offers the history (2) and text (17) tables the user may see (the map's
// dialog adds the alarm periods, 15), in catalogue order, without the names already chosen
// (whatever their type, or of the same type for the map) and passing the filter; each row
// carries its SeriesChoice. The dialog connects its controls to the
// operations below and adds what it does around them (a rebuild, its profile's mark).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "logdata/log_vars_dialog.h"

class CLogDataTables;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CLogSeriesPicker {
public:
    CLogSeriesPicker(QTreeWidget *available, QTreeWidget *selected, QPushButton *add,
                     QPushButton *remove, QPushButton *up, QPushButton *down);

    CLogDataTables *tables = nullptr;
    // The table types the available list offers, and whether a chosen series hides only the
    // available table of its own type (the map's lists) rather than every table of its name.
    std::vector<int32_t> types{2, 17};
    bool match_type = false;

    // Both lists: whole-row, extended selection and their one column "Zmienna" (the available
    // one as wide as its area less 20 pixels); the four buttons disabled.
    void SetUpLists();
    // A dialog's opening: tables set and the lists readied, then under the tables' lock the
    // available list filled and read_times run. False (the dialog is to end as cancelled)
    // without tables, when the lock fails, after the box of code 0x20000002 when the catalogue
    // cannot be read, or when read_times answers false.
    bool Open(CLogDataTables *on, const std::function<bool()> &read_times);
    // Rebuilds the available list under the document's lock: 0, -1 when the lock failed (the
    // lock showed it), else the catalogue's code (not shown: the dialog says how).
    int FillAvailableList();
    // Moves the available row of that name and type to the end of the chosen list with pos.
    bool SelectSeries(const std::string &name, int32_t type, int32_t pos);
    // Moves the chosen row of that name and type back before the first available row that
    // sorts after it (the rebuild that follows orders the list as the catalogue does); remove
    // deletes the chosen row.
    void DeselectSeries(const std::string &name, int32_t type, bool remove);
    // "->": each highlighted available row, its position kept; "<-": each highlighted chosen
    // row deselected and deleted. Neither rebuilds.
    void AddHighlighted();
    void RemoveHighlighted();
    // Every chosen row deleted.
    void RemoveAllSelected();
    void MoveUp();
    void MoveDown();
    // A change of the filter text: true when the upper-cased, trimmed text differs from the
    // stored one (stored then; the dialog rebuilds).
    bool SetFilter(const QString &text);
    void UpdateButtons();

    std::vector<SeriesChoice> Chosen() const;
    std::vector<SeriesChoice> Available() const;
    QTreeWidget *AvailableList() const { return available_; }
    QTreeWidget *ChosenList() const { return selected_; }

private:
    QTreeWidgetItem *MakeRow(const SeriesChoice &choice) const;

    QTreeWidget *available_;
    QTreeWidget *selected_;
    QPushButton *add_;
    QPushButton *remove_;
    QPushButton *up_;
    QPushButton *down_;
    QString filter_;
};

// The SeriesChoice a picker row carries.
SeriesChoice SeriesPickerRowChoice(const QTreeWidgetItem *row);
