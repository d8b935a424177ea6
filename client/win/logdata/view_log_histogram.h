// CViewLogDataHistogram: the histogram of one history table of a logged-data document in a child
// frame of its own (log_histogram.h computes and draws it): a one-pane status line, tool bar 131
// with the four display options, drawing in the page mapping on screen and on one printed page
// (print, direct print and preview through Qt Print Support), and the view-profile record of
// kind 4 it fills on WM_SAVE_VIEW_STATE.
//
// LogDataSetHistogramTemplate gives the template "CViewLogDataHistogram" its factories and the
// document's histogram opener its body: the settings dialog (CDialogLogDataHistogram) for the
// chosen table, then a new frame whose view takes the dialog's settings.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/profile_view.h"
#include "logdata/log_document.h"
#include "logdata/log_histogram.h"
#include "ui/message.h"

class CViewFrame;
class QPagedPaintDevice;
namespace vqxw {
class doc_template_registry;
}

class CViewLogDataHistogram : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataHistogram";
    static constexpr unsigned kToolBar = 131;

    explicit CViewLogDataHistogram(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataHistogram() override;

    // The settings; set before the initial update (the opener) or by ApplyViewState.
    histogram_settings_t m_settings;
    // The constants of the mean kinetic temperature (the site's replace them).
    series_mkt_t m_mkt{83.144621, 8.3144621};

    // The frame's status line and tool bar, the title, the computation when a table is set.
    void OnInitialUpdate();
    // Reads and classifies the table; the boxes of its failures.
    void ComputeHistogram();
    // Takes the settings of a view-profile record of kind 4, resolves its time range, brings the
    // table into the cache and computes.
    void ApplyViewState(const CProfileView::ProfileWnd &record);
    // The record of WM_SAVE_VIEW_STATE; without a site it is marked invalid (kind -1).
    void CaptureViewState(CProfileView::ProfileWnd &record) const;

    // Draws onto a paged device (one page).
    void PrintTo(QPagedPaintDevice &device);
    void OnFilePrint();
    void OnFilePrintPreview();

    histogram_options_t &Options() { return options_; }
    const CHistogramItem &Item() const { return item_; }
    const histogram_result_t &Result() const { return result_; }
    const QString &StatusText() const { return status_; }
    // The statistics line of the title (empty without valid statistics).
    std::string StatisticsText() const;
    uint32_t LargestClassTime() const { return largest_; }

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }
    CDocLogData &Document() const { return doc_; }

protected:
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void SetStatus(const QString &text);
    void Draw(QPainter &painter, QPaintDevice &device, bool printing);

    CDocLogData &doc_;
    CViewFrame *frame_ = nullptr;
    CHistogramItem item_;
    histogram_result_t result_;
    histogram_options_t options_;
    uint32_t largest_ = 0;
    bool drawing_ = false;
    QString status_;
};

void LogDataSetHistogramTemplate(vqxw::doc_template_registry &templates);
