// The read-only table view: a report control filled row by row from texts, with a tool bar of
// text buttons (copy, export, print, preview), an optional filter box in the tool bar that is
// read again every second, a status line, copying every row to the clipboard (cells joined by
// ';', a ';' in a text replaced by a blank, CR LF after each row), export of every row to a CSV
// or TXT file, and printing over as many pages as it needs.
//
// Threads: the user-interface thread.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "controls/report_ctrl.h"

class QPagedPaintDevice;

class CTableView : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kCmdCopy = 32862;
    static constexpr unsigned kCmdExport = 32885;
    static constexpr unsigned kCmdPrint = 57607;
    static constexpr unsigned kCmdPreview = 57609;
    static constexpr unsigned kCmdFilter = 33001;
    static constexpr int kFilterTimer = 1025;

    explicit CTableView(QWidget *parent = nullptr);
    ~CTableView() override;

    CReportCtrl &GetReportCtrl() { return *m_report; }
    // The view's set-up: no empty-view text, multiple selection, both grids.
    void OnInitialUpdate();
    void AddColumn(int column, const char *title, uint32_t format, int width);
    int GetFreeWidth() const;
    int AddRow(std::initializer_list<const char *> texts);
    // A tool bar with the copy, export, print and preview buttons and the filter place.
    void CreateFrameToolBar();
    void CreateFilterBox();
    void SetStatusText(const QString &text);
    // The view's message line (printed under the header block); empty hides it.
    void SetInfoText(const QString &text);
    int GetRowLineCount(int row) const;

    // The commands. Each returns 0 or the message id it showed.
    int OnEditCopy();
    int ExportTo(const std::string &path);
    int OnFileExport();
    // Prints every page on a paged device (a printer or a PDF writer); the window title heads
    // each page.
    void PrintTo(QPagedPaintDevice &device);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The filter timer's step: the box's text, upper case and trimmed, filters the rows.
    void OnFilterTimer();

    QToolBar *ToolBar() const { return m_toolBar; }
    QLineEdit *FilterEdit() const { return m_filterEdit; }
    QLabel *StatusLabel() const { return m_status; }
    const QString &FilterText() const { return m_filter; }

    // The path the export asks for (tests give their own instead of the save dialog).
    std::function<QString()> exportPath;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void ShowError(unsigned id);

    CReportCtrl *m_report;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_filterLabel = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QLabel *m_status;
    QLabel *m_info;
    int m_timer = 0;
    QString m_filter;
    int m_totalWidth = 0;
};
