// CViewLogDataReportVar: the variable report of a logged-data document, a table view whose
// report control runs in virtual mode (row count only, texts fetched from the view's cells) over
// the grid or the vertical list of report_grid.h. Its frame's tool bar 225 holds the report
// settings (the settings dialog in its "OK"/"Anuluj" mode, then a rebuild), the table view's
// export, copy and print, and the deletion of the comments of text tables (type 17) in the
// first selected row. The view-profile record of kind 3 saves and restores it.
//
// The build runs on the worker of the site's progress dialog under the database read lock; the
// worker touches no widget: it leaves the columns and the boxes for the user-interface thread,
// which lays them out once the worker is done. The cache is brought up to date before the build
// on the user-interface thread (its own dialogs and questions are that thread's).
//
// LogDataSetReportVarTemplate gives the template "CViewLogDataReportVar" its factories and the
// document's report opener its body: the settings dialog ("Pokaż"/"Zamknij") for the chosen
// tables, then a new frame whose view takes the dialog's choice.
//
// Threads: the user-interface thread (the build: see above).
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/profile_view.h"
#include "controls/table_view.h"
#include "logdata/log_document.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/report_grid.h"

namespace vqxw {
class doc_template_registry;
}

// The record that deletes a comment (table type 17): its time (uint32, little-endian) and its
// text, at most 254 bytes cut before an incomplete UTF-8 character, NUL-terminated and
// zero-filled to 259 bytes.
constexpr size_t kReportCommentRecordSize = 259;
using report_comment_record_t = std::array<uint8_t, kReportCommentRecordSize>;
report_comment_record_t ReportCommentRecord(uint32_t time, const char *text);

// A cell's text as the report shows it: each "\n" as three blanks, " *" after a moved cell's,
// cut to 1023 bytes before an incomplete UTF-8 character. Empty without a cell or a text.
std::string ReportCellDisplayText(const ReportCell *cell);

class CViewLogDataReportVar : public CTableView, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataReportVar";
    static constexpr unsigned kToolBar = 225;
    static constexpr unsigned kCmdSettings = vqxw::ID_LOG_REPORT_SETTINGS;
    static constexpr unsigned kCmdDeleteComment = vqxw::ID_LOG_REPORT_DELETE_COMMENT;
    // The report control's style: the virtual mode only.
    static constexpr uint32_t kReportStyle = 0x800;
    // The wait for the cache to take a deletion in: checks and the pause between them.
    static constexpr int kSettleChecks = 6;
    static constexpr int kSettlePauseMs = 500;

    explicit CViewLogDataReportVar(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataReportVar() override;

    // The report's range (seconds since 1970), range choice (0-13), profile name, alignment
    // and layout; the opener sets them before the initial update.
    uint32_t m_from = 0;
    uint32_t m_to = 0;
    int32_t m_timeMode = 0;
    QString m_profileName;
    ReportAlignOptions m_align{0, 0, 0, 0, 0, 1};
    int32_t m_vertically = 0;
    // The pause between two checks of the cache after a deletion (tests give their own).
    std::function<void()> m_settlePause;

    // Replaces the series by copies of the given entries.
    void SetVariables(const std::vector<ReportSeries> &series);
    const std::vector<ReportSeries> &Series() const { return series_; }

    // The control's virtual mode, the frame's commands, tool bar and title, a profile record of
    // kind 3 being applied, the first build.
    void OnInitialUpdate();
    // Takes the range, options and series of a profile record (kind 3): the range resolved by
    // its choice over the data's span, the series whose tables exist and may be read, their
    // ranges brought into the cache.
    void InitFromViewState(const CProfileView::ProfileWnd &record);
    // The record of WM_SAVE_VIEW_STATE; for a document without a site it is left unmarked.
    bool CaptureViewState(CProfileView::ProfileWnd &record) const;
    // Rebuilds everything: the cache, the build behind the progress dialog, the status line.
    void Reload();
    // The build itself (the user-interface thread's part around the worker's); false without a
    // document, after a lock failure or after a builder's error box.
    bool FillReport();
    // The cache requests of the series whose tables exist, brought up to date (asking above the
    // large-download limit); its result is not used.
    void UpdateTablesCache();

    // The report settings command: the dialog in its configuration mode, on OK a rebuild.
    void OnSettings();
    bool CanDeleteComment() const { return has_comments_ && m_vertically == 0; }
    void OnDeleteComment();

    // The control's callbacks: the text of a cell, a row's changed selection.
    std::string GetItemText(int row, int column) const;
    void OnItemStateChanged(int row, uint32_t state);

    bool HasComments() const { return has_comments_; }
    int Columns() const { return columns_; }
    uint32_t Rows() const { return rows_; }
    const report_cells_t &Cells() const { return cells_; }
    const std::vector<uint8_t> &SelectionBytes() const { return selection_; }
    const QString &StatusText() const { return status_; }

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }
    CDocLogData &Document() const { return doc_; }

protected:
    bool event(QEvent *event) override;

private:
    intptr_t OnReportNotify(CReportModel::notification &n);
    int32_t TableUpdateId(const std::string &name, bool *found) const;

    CDocLogData &doc_;
    std::vector<ReportSeries> series_;
    report_cells_t cells_;
    std::vector<uint8_t> selection_;
    int columns_ = 1;
    uint32_t rows_ = 0;
    bool has_comments_ = false;
    QString status_;
};

void LogDataSetReportVarTemplate(vqxw::doc_template_registry &templates);
