// CViewLogDataGraph: the chart pane of the logged-data viewer. One CGraphCtrl (controls/
// graph_ctrl.h) fills the pane; the pane gives it the document's site and database (through
// CLogDataGraphSource), makes its frame's tool bar from the graph button set
// (kGraphToolBarButtons, controls/tool_bar_button_set.h) and status line, sets the title
// "<document> - wykres z historii pomiarów", prints the chart on one page, and saves its state
// into a view profile (kind 2, log_graph_state.h) and takes it back when a profile opens it.
//
// The pane opens from the document (CDocLogData::OpenGraph: the settings step, the slot
// logdata_graph_settings_dialog, fills the new chart first; while that slot is empty the graph
// cannot be opened and the browser's "Wykres" stays disabled) and from the site's window list
// (CSiteLogData::OpenLogDataGraph and the view profiles) through the template
// "CViewLogDataGraph" whose factories LogDataSetGraphTemplates gives.
//
// User-interface thread only; the chart's workers post to it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/graph_ctrl.h"
#include "controls/profile_view.h"
#include "controls/tool_bar_button_set.h"
#include "logdata/graph_source.h"
#include "logdata/log_document.h"
#include "ui/message.h"
#include "ui/slot.h"

class QPagedPaintDevice;
class QStatusBar;
class CViewFrame;
namespace vqxw {
class command_ui;
class doc_template_registry;
}

// The settings step of a new chart (the graph settings dialog): the document, the opener's
// request (series prefixes, profile) and the chart before its first load; on OK the chart holds
// the chosen series, time range, time axis, header and footer, and the answer is true. Empty:
// no graph opens.
extern vqxw::slot<bool(QWidget *parent, CDocLogData &doc, const log_pane_request_t &request,
                       CGraphModel &chart)>
    logdata_graph_settings_dialog;
// The chart's configuration (the tool bar's "Ustawienia"): the dialog over the open chart, which
// takes the new settings and reloads on OK. Empty: the button is disabled.
extern vqxw::slot<bool(QWidget *parent, CGraphModel &chart)> logdata_graph_config_dialog;

class CViewLogDataGraph : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataGraph";
    // The chart's control id (the view's own).
    static constexpr int kChartId = 59648;

    explicit CViewLogDataGraph(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataGraph() override;

    // After the view is in its frame: status line, tool bar (nothing more without one), title,
    // the frame's saved placement, the chart's site and database, the saved state of a view
    // profile being applied, the first load, the current view.
    void OnInitialUpdate();

    // The chart (made at once, so that the settings step can fill it before the first update).
    CGraphCtrl &Chart() const { return *chart_; }
    CToolBarButtonSet &Buttons() { return buttons_; }
    CDocLogData &Document() const { return doc_; }

    // The tool bar's commands by their row's action number (graph_tool_bar_action, -2 the
    // choice of buttons); false for an id the set does not know.
    bool OnToolCommand(unsigned id);
    bool OnToolUpdate(vqxw::command_ui &ui) const;
    void RunAction(int32_t action);
    // Whether an action is enabled and shows a check mark (-1 none).
    bool ActionEnabled(int32_t action) const;
    int ActionCheck(int32_t action) const;

    // The whole chart on one page of a printer or a PDF writer.
    void PrintTo(QPagedPaintDevice &device);
    void OnFilePrint();
    void OnFilePrintPreview();

    // The pane's state into a view-profile record (message 1031).
    void SaveState(CProfileView::ProfileWnd &record) const;
    // A saved state given to the chart before its first load; false when the cache could not
    // be brought up to date (the chart stays empty until the next reload).
    bool ApplyState(const CProfileView::ProfileWnd &record);

    const QString &StatusText() const { return status_; }

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CDocLogData &doc_;
    CGraphCtrl *chart_ = nullptr;
    CLogDataGraphSource source_;
    CToolBarButtonSet buttons_;
    CViewFrame *frame_ = nullptr;
    QStatusBar *status_bar_ = nullptr;
    QString status_;
    bool initialised_ = false;
};

// The graph template's factories: the cache document, this view, and a child frame in the
// application's MDI area whose view gets its initial update; and the document's opener body.
void LogDataSetGraphTemplates(vqxw::doc_template_registry &templates);
// The opener body of CDocLogData::OpenGraph (LogDataSetPaneOpener), which the folder's
// registration sets: the view made, the settings step on its chart, the frame, the first update.
bool LogDataOpenGraphPane(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request);
