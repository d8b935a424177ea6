// CViewLoggerList: what the list windows of the loggers' radio networks share: the list of
// loggers or units (one row each, the row's data its serial), the text display of the selected
// one, the name filter below the list (its text upper case and trimmed) with an optional display
// between filter and selection, the list's five colours, and the list's column widths kept with
// the window's saved state.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/view_device_data.h"

class CReportCtrl;
class CStaticTextDisplay;
class QLabel;
class QLineEdit;
namespace vqxw {
class image_list;
}

// The colour indexes that AddListColors defines.
enum : int {
    LOGGER_LIST_RED = 0,
    LOGGER_LIST_WHITE = 1,
    LOGGER_LIST_ORANGE = 2,
    LOGGER_LIST_BLACK = 3,
    LOGGER_LIST_GREY = 4,
};

class CViewLoggerList : public CViewDeviceData {
    Q_OBJECT
public:
    CViewLoggerList(CDocDevice &document, unsigned dialog_id);
    ~CViewLoggerList() override;

    CReportCtrl *List() const { return list_; }
    CStaticTextDisplay *SelectedDisplay() const { return selected_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }

    // The filter's text changed (upper case, trimmed); the next refresh builds the list anew.
    void OnFilterChange();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    // The margin around the list and the filter row (5 x 5 dialog units at the form's font).
    static constexpr int kMargin = 8;

    // Text with its line breaks as spaces, for a single-line cell.
    static QString OneLine(QString text);

    // The list's colours red, white, orange, black and light grey (LOGGER_LIST_*).
    void AddListColors();
    // A text display of the window (default colours, not bold), shown.
    CStaticTextDisplay *NewTextDisplay(const char *name);
    // The filter's label (text of that id) and edit, shown; a change of the text calls
    // OnFilterChange.
    void NewFilterRow(unsigned label_id);
    // The window sized for the list's rows (at least 1080 pixels wide), its frame with it
    // unless maximised, and the controls laid out.
    void SizeForRows(int rows);
    // The list above the filter row; the row: label, edit, the display between (null: none;
    // as wide as label and edit) and the selected display in what is left.
    void LayOut(CStaticTextDisplay *between);
    // The row whose data is the serial, or -1.
    int RowOf(uint32_t serial) const;
    // A cell's text and colours.
    void SetCell(int item, int column, const QString &text, int fg, int bg);
    // The first row selected when the selected one was not among the rows (OnSelectionChanged
    // follows), and the list repainted.
    void FinishRows(bool selected_met);

    virtual void OnSelectionChanged() = 0;

    CReportCtrl *list_ = nullptr;
    CStaticTextDisplay *selected_ = nullptr;
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    std::unique_ptr<vqxw::image_list> images_;
    QString filter_;
    bool layout_ready_ = false;
};
