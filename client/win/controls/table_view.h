// The read-only table view: a report view (report_view.h) whose control is filled row by row
// from texts, in a child frame (controls/child_frame.h) whose tool bar 0 it makes from a tool-bar
// resource with text buttons, with an optional filter box on the bar's button 33001 (read again
// every second), the frame's status line, copying every row to the clipboard (cells joined by
// ';', a ';' in a text replaced by a blank, CR LF after each row), export of every row to a CSV
// or TXT file, and printing over as many pages as it needs. The commands (copy, export, print,
// preview) are the frame's, so its bar's buttons run them.
//
// Threads: the user-interface thread.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <functional>
#include <initializer_list>

#include "controls/controls_command_ids.h"
#include "controls/report_ctrl.h"
#include "controls/report_view.h"

class CViewFrame;
class QPagedPaintDevice;

class CTableView : public CReportView {
    Q_OBJECT
public:
    static constexpr unsigned kCmdCopy = vqxw::ID_EDIT_COPY;
    static constexpr unsigned kCmdExport = vqxw::ID_FILE_EXPORT;
    static constexpr unsigned kCmdPrint = vqxw::ID_FILE_PRINT;
    static constexpr unsigned kCmdPrintDirect = vqxw::ID_FILE_PRINT_DIRECT;
    static constexpr unsigned kCmdPreview = vqxw::ID_FILE_PRINT_PREVIEW;
    static constexpr unsigned kCmdFilter = vqxw::ID_TABLE_FILTER;
    static constexpr int kFilterTimer = 1025;
    // Tool-bar control styles (tips, flat, list) and bar styles of the frame's bar.
    static constexpr unsigned kToolBarStyle = 0x1900;
    static constexpr unsigned kBarStyle = 0x8234;

    explicit CTableView(QWidget *parent = nullptr);
    ~CTableView() override;

    // The view's set-up once it is in its frame: no empty-view text, multiple selection, both
    // grids, a bold header font; the frame gets its status line and the view's commands.
    void OnInitialUpdate();
    void AddColumn(int column, const char *title, uint32_t format, int width);
    int GetFreeWidth() const;
    int AddRow(std::initializer_list<const char *> texts);
    // The frame's tool bar 0 from a tool-bar resource; each button labelled with the first line
    // of its command's text. Nothing without a frame or when the bar cannot be made.
    void CreateFrameToolBar(unsigned resource);
    // The filter box on the tool bar's button 33001; without that button, no box and no timer.
    void CreateFilterBox();
    void SetStatusText(const QString &text);
    int GetRowLineCount(int row) const;

    // The commands. Each returns 0 or the message id it showed.
    int OnEditCopy();
    int ExportTo(const std::string &path);
    int OnFileExport();
    // Prints every page on a paged device (a printer or a PDF writer); the frame's title heads
    // each page.
    void PrintTo(QPagedPaintDevice &device);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The filter timer's step: the box's text, upper case and trimmed, filters the rows.
    void OnFilterTimer();

    // The frame the view found among its parents at OnInitialUpdate (null: none, or gone).
    CViewFrame *Frame() const;
    QToolBar *ToolBar() const { return m_toolBar; }
    QLineEdit *FilterEdit() const { return m_filterEdit; }
    bool FilterTimerRunning() const { return m_timer != 0; }
    const QString &FilterText() const { return m_filter; }

    // The path the export asks for (tests give their own instead of the save dialog).
    std::function<QString()> exportPath;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // The frame as a widget (so that its end is seen) and as a frame.
    QPointer<QWidget> m_frameWidget;
    CViewFrame *m_frameTarget = nullptr;
    QPointer<QToolBar> m_toolBar;
    QLabel *m_filterLabel = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    int m_timer = 0;
    QString m_filter;
    int m_totalWidth = 0;
};
