// CViewLogData: the first view of every logged-data document. The tables of the document's
// database on tabs by kind (CLogDataBrowser, log_browser.h), one list per tab with the name,
// record count and first and last time of each table; the name filter ("Filtr:") read every
// second; the selected page's status text in the frame's status line. The database change
// callback only posts an event to the view, which refreshes on the user-interface thread.
//
// LogDataSetBrowserTemplates gives the two browser templates (of a data file and of a cache)
// their factories: the document of the template's class, this view, and a child frame in the
// application's MDI area (logdata_host.h).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <vector>

#include "logdata/log_browser.h"
#include "logdata/log_document.h"

class CReportCtrl;
namespace vqxw {
class doc_template_registry;
}

class CViewLogData : public QWidget, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogData";
    static constexpr int kFilterTimer = 1025;
    static constexpr int kFilterPeriodMs = 1000;

    explicit CViewLogData(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogData() override;

    // Fills the pages, selects the history page, starts the filter timer and registers the
    // database change callback.
    void OnInitialUpdate();
    // Refreshes the pages (a failure shows box 1632); 0 or the code.
    int Refresh();
    // Shows page `index` and its status text (box 1825 when it cannot be had).
    void SelectPage(int index);
    void SetFilterText(const QString &text);
    // Reads the filter box; a changed filter refreshes.
    void CheckFilter();

    // The commands: the file information (while its dialog is there) and the page commands.
    // Each page command is enabled on the kinds it applies to while its pane can be
    // opened (CDocLogData::CanOpenPane); the buttons show the same.
    // "Zapisz" and "Dopisz" always; "Usuń" on the history and notes pages, and on the reports
    // page while the serial-number row is selected.
    enum command_t {
        kCmdInfo, kCmdGraph, kCmdReport, kCmdHistogram, kCmdMap, kCmdCameras,
        kCmdSave, kCmdAppend, kCmdDelete, kCmdCount
    };
    bool CommandEnabled(command_t command) const;
    void RunCommand(command_t command);
    void UpdateCommands();
    QToolButton *CommandButton(command_t command) const { return buttons_[command]; }
    // The delete flow: question 3222, the page's tables, the range dialog, the server's delete
    // and message 305.
    void OnDelete();
    // The tables the current page deletes; false when there is nothing to delete (box 2465 when
    // no row is selected).
    bool GetTablesToDelete(std::vector<log_table_ref_t> *out) const;

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }

    CDocLogData &Document() const { return doc_; }
    const CLogDataBrowser &Browser() const { return browser_; }
    QTabWidget *Tabs() const { return tabs_; }
    CReportCtrl *PageList(int index) const;
    QLineEdit *FilterEdit() const { return filter_edit_; }
    const QString &StatusText() const { return status_; }
    bool FilterTimerRunning() const { return timer_ != 0; }

protected:
    void timerEvent(QTimerEvent *event) override;
    void customEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static void OnDatabaseChanged(void *user);
    void FillPage(size_t index);
    void LayoutColumns(CReportCtrl *list);
    void SetStatus(const QString &text);
    int CurrentKind() const;
    // The one row a command opens: the only row, else the one selected row; -1 after the
    // error box with message (or without rows, silently).
    int ChosenRow(unsigned message) const;
    std::vector<std::string> SelectedNames() const;

    CDocLogData &doc_;
    CLogDataBrowser browser_;
    QTabWidget *tabs_ = nullptr;
    std::vector<CReportCtrl *> lists_; // one per page, in tab order
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    QString status_;
    QToolButton *buttons_[kCmdCount] = {};
    int timer_ = 0;
    bool initialised_ = false;
    bool listening_ = false;
};

void LogDataSetBrowserTemplates(vqxw::doc_template_registry &templates);
