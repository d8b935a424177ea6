// The graph pane of the logged-data viewer (view_log_graph.h).
#include "logdata/view_log_graph.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>

#include <memory>

#include "controls/child_frame.h"
#include "controls/controls_command_ids.h"
#include "controls/controls_host.h"
#include "controls/error_box.h"
#include "controls/view_frame.h"
#include "logdata/log_graph_state.h"
#include "logdata/log_pane.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/command_ids.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

// Both dialogs are slots tested with available() before use. Without the first no graph pane
// opens, since it fills the chart beforehand; without the second the pane opens but its settings
// button is disabled.
vqxw::slot<bool(QWidget *, CDocLogData &, const log_pane_request_t &, CGraphModel &)>
    logdata_graph_settings_dialog{"logdata_graph_settings_dialog"};
vqxw::slot<bool(QWidget *, CGraphModel &)> logdata_graph_config_dialog{"logdata_graph_config_dialog"};

namespace {

// The time modes of the tool bar's range buttons 10-20, in their order.
constexpr int graph_pane_modes[GRAPH_TB_RANGE_LAST - GRAPH_TB_RANGE_FIRST + 1] = {0, 4, 5, 6, 7, 8,
                                                                                   9, 10, 11, 12, 13};

// The pane's frame ends its view first: the chart's workers are stopped while the frame is
// whole, since the stop handles the window's events meanwhile.
class graph_pane_child_frame : public CChildFrame {
public:
    // This body runs before the destructor of CChildFrame, so the frame's members still exist
    // while the view is being deleted.
    ~graph_pane_child_frame() override { delete View(); }
};

} // namespace

// Connects the chart to the document's site and database through callbacks and loads nothing. The
// chart stays hidden until OnInitialUpdate gives it a size and starts the load.
CViewLogDataGraph::CViewLogDataGraph(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc), source_(doc.GetSite(), doc.GetDatabase())
{
    setObjectName(QStringLiteral("CViewLogDataGraph"));
    // The window's background: the chart's "bk-color".
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // A COLORREF keeps red in its lowest byte and QColor::fromRgb expects blue there, so the value
    // is converted first. Unconverted, the red 0x0000FF would come out blue.
    palette.setColor(QPalette::Window, QColor::fromRgb(graph_colorref_to_rgb(graph_read_options().bk_color)));
    setPalette(palette);
    chart_ = new CGraphCtrl(this);
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setProperty("control_id", kChartId);
    chart_->installEventFilter(this);
    chart_->hide();
    CSite *site = doc.GetSite();
    // This callback and those below capture the site pointer and not the pane, so running them
    // does not touch the pane's members.
    source_.variable_value = [site](const std::string &name, std::string &info, uint8_t *cell) {
        return LogDataVariableValue(site, name, info, cell);
    };
    chart_->m_site = site;
    chart_->m_database = doc.GetDatabase();
    chart_->m_source = &source_;
    chart_->site_connected = [site] { return LogDataSiteConnected(site); };
    chart_->site_name_source = [site] { return LogDataSiteOwnName(site).toStdString(); };
    chart_->user_source = [] { return ControlsFirstLoggedUser().toStdString(); };
    chart_->mkt_source = [site](double &energy, double &gas) {
        // Without a site the result is false and both numbers are left as the caller set them.
        if (site == nullptr) return false;
        const series_mkt_t mkt = LogDataMktParameters(site);
        energy = mkt.activation_energy;
        gas = mkt.gas_constant;
        return true;
    };
    // Without a site the two comment callbacks stay empty, which is why RunAction tests
    // comment_adder before calling it.
    if (site != nullptr) {
        // The guarded pointer turns null when the chart is deleted. If the chart goes while a
        // comment is being added or changed, the reload flag is not written to freed memory.
        QPointer<CGraphCtrl> chart = chart_;
        chart_->comment_adder = [site, chart](int32_t time) {
            // The new comment comes with the next load.
            if (LogDataAddComment(site, time) && chart) chart->m_reloadRequested = 1;
        };
        // A changed comment, likewise.
        chart_->comment_modifier = [site, chart](const CGraphComment &comment) {
            if (LogDataModifyComment(site, comment.table, comment.time, comment.text) && chart)
                chart->m_reloadRequested = 1;
        };
    }
}

CViewLogDataGraph::~CViewLogDataGraph()
{
    // Undoes the registration made at the end of OnInitialUpdate, before any part of the pane is
    // taken down.
    LogDataSetCurrentView(nullptr, this);
    // Stopping the workers handles window events. With the filter still in place, a mouse press
    // among them would try to activate a frame that is being closed.
    chart_->removeEventFilter(this);
    // The chart's workers stop while the pane is whole.
    delete chart_;
    chart_ = nullptr;
}

// Runs once; a second call returns at the flag, so the buttons and command handlers are not added
// twice. The tool bar and title come first, then the chart is shown, then a saved state is
// applied, and the load starts last.
void CViewLogDataGraph::OnInitialUpdate()
{
    if (initialised_) return;
    initialised_ = true;
    frame_ = LogDataPaneFrame(this);
    if (frame_ != nullptr) status_bar_ = frame_->CreateStatusBar();
    const logdata_pane_host_t host = LogDataPaneHost();
    CToolBarButtonSet::id_pool pool;
    pool.alloc = host.alloc_command_id ? host.alloc_command_id : std::function<unsigned()>([] { return 0u; });
    pool.release = host.release_command_id ? host.release_command_id : std::function<void(unsigned)>([](unsigned) {});
    // The tests run from left to right, so Create gets a valid frame and an allocator. Leaving
    // here skips the rest: the chart stays hidden and nothing is loaded.
    if (frame_ == nullptr || !host.alloc_command_id || !buttons_.Create(kGraphToolBarButtons, frame_, pool))
        return;
    // The handlers stay in the frame's command table after the view is deleted, as the frame
    // deletes its view first. The guarded pointer makes them do nothing from then on.
    QPointer<CViewLogDataGraph> self = this;
    // The buttons' ids are allocated at run time, so the whole dynamic range is routed here; ids
    // that buttons_ does not know come back as false.
    frame_->Commands().commands().on_range(
        vqxw::ID_DYNAMIC_FIRST, vqxw::ID_DYNAMIC_LAST,
        [self](unsigned id) { return self && self->OnToolCommand(id); },
        [self](vqxw::command_ui &ui) { return self && self->OnToolUpdate(ui); });
    const auto print = [self](unsigned) { if (self) self->OnFilePrint(); };
    frame_->Commands().commands().on(vqxw::ID_FILE_PRINT, print);
    frame_->Commands().commands().on(vqxw::ID_FILE_PRINT_DIRECT, print);
    frame_->Commands().commands().on(vqxw::ID_FILE_PRINT_PREVIEW,
                                     [self](unsigned) { if (self) self->OnFilePrintPreview(); });
    buttons_.UpdateButtons();

    const QString title = vqxw::format_string(vqxw::IDS_LOG_GRAPH_TITLE, doc_.title());
    doc_.set_title(title);
    setWindowTitle(title);
    if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
    if (host.restore_placement) host.restore_placement(this);

    chart_->setGeometry(rect());
    chart_->show();
    chart_->m_shortMenu = 1;
    // Turns false in one case: a saved graph state was found but ApplyState could not bring the
    // cache up to date. Without a record, or with one of another kind, the chart loads as it
    // stands.
    bool load = true;
    if (host.applying_record)
        if (const CProfileView::ProfileWnd *record = host.applying_record();
            record != nullptr && record->kind == CProfileView::kGraph)
            load = ApplyState(*record);
    if (load) chart_->Reload();
    LogDataSetCurrentView(this);
}

// Lookup turns the allocated command id into the button's row, whose id is the fixed action number
// that RunAction understands.
bool CViewLogDataGraph::OnToolCommand(unsigned id)
{
    customize_item_t row{};
    if (!buttons_.Lookup(id, &row)) return false;
    RunAction(row.id);
    return true;
}

bool CViewLogDataGraph::OnToolUpdate(vqxw::command_ui &ui) const
{
    customize_item_t row{};
    if (!buttons_.Lookup(ui.id(), &row)) return false;
    ui.enable(ActionEnabled(row.id));
    // -1 marks an action that is not a toggle, and its check mark is left alone; 0 and 1 are
    // passed on.
    const int check = ActionCheck(row.id);
    if (check >= 0) ui.set_check(check);
    return true;
}

// RunAction relies on this test: it calls the host's customize and global_options functions
// without checking them again. A new action that needs something from outside must be tested here,
// since the default is enabled.
bool CViewLogDataGraph::ActionEnabled(int32_t action) const
{
    switch (action) {
    case CUSTOMIZE_SELF: return static_cast<bool>(LogDataPaneHost().customize);
    case GRAPH_TB_SETTINGS: return logdata_graph_config_dialog.available();
    case GRAPH_TB_GLOBAL_OPTIONS: return static_cast<bool>(LogDataPaneHost().global_options);
    case GRAPH_TB_COMMENT: return doc_.GetSite() != nullptr && LogDataSiteConnected(doc_.GetSite());
    default: return true;
    }
}

int CViewLogDataGraph::ActionCheck(int32_t action) const
{
    const CGraphCtrl &c = *chart_;
    switch (action) {
    case GRAPH_TB_INFO: return c.m_infoLine != 0;
    case GRAPH_TB_LEGEND: return c.m_legend != 0;
    case GRAPH_TB_DESCRIPTION: return c.m_headerFooter != 0;
    case GRAPH_TB_MIN_MAX: return c.m_minMax != 0;
    // The button shows as pressed when either field holds its number, 1 for zooming in and 2 for
    // zooming out.
    case GRAPH_TB_ZOOM_IN: return c.m_mouseMode == 1 || c.m_tool == 1;
    case GRAPH_TB_ZOOM_OUT: return c.m_mouseMode == 2 || c.m_tool == 2;
    default: return -1;
    }
}

void CViewLogDataGraph::RunAction(int32_t action)
{
    if (!ActionEnabled(action)) return;
    CGraphCtrl &c = *chart_;
    const logdata_pane_host_t host = LogDataPaneHost();
    switch (action) {
    case CUSTOMIZE_SELF:
        // The buttons are rebuilt when the customize step reports a change; a false result leaves
        // them as they are.
        if (host.customize(this, kGraphToolBarButtons, CUSTOMIZE_KIND_GRAPH)) buttons_.UpdateButtons();
        break;
    case GRAPH_TB_SETTINGS: logdata_graph_config_dialog(this, c); break;
    case GRAPH_TB_GLOBAL_OPTIONS: host.global_options(); break;
    case GRAPH_TB_COMMENT:
        if (c.comment_adder) c.comment_adder(0);
        break;
    case GRAPH_TB_INFO: c.ToggleInfoLine(); break;
    case GRAPH_TB_LEGEND: c.ToggleLegend(); break;
    case GRAPH_TB_DESCRIPTION:
        // The field is flipped directly, so the repaint has to be asked for here; the other
        // toggles go through methods of the chart.
        c.m_headerFooter = !c.m_headerFooter;
        c.Invalidate();
        break;
    case GRAPH_TB_ZOOM_IN: c.ToggleZoomIn(); break;
    case GRAPH_TB_ZOOM_OUT: c.ToggleZoomOut(); break;
    case GRAPH_TB_PRINT: OnFilePrint(); break;
    case GRAPH_TB_MIN_MAX: c.ToggleMinMax(); break;
    default:
        // The range check keeps the table index valid and lets unknown actions fall through
        // without effect. The third range button, GRAPH_TB_RANGE_FIRST + 2, reads entry 2 and sets
        // time mode 5.
        if (action >= GRAPH_TB_RANGE_FIRST && action <= GRAPH_TB_RANGE_LAST)
            c.SetTimeMode(graph_pane_modes[action - GRAPH_TB_RANGE_FIRST]);
        break;
    }
    // Makes the tool bars ask for their states again, so that a toggle just changed shows its new
    // check mark.
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
}

// Draws one page over the whole device, for printing and preview alike. The device must have no
// other painter active, as Qt allows one at a time.
void CViewLogDataGraph::PrintTo(QPagedPaintDevice &device)
{
    QPainter painter(&device);
    vqxw::painter_surface dc(painter, device);
    const int dpi = device.logicalDpiX();
    // BeginPrinting and EndPrinting enclose the drawing, and BeginPrinting and Draw must get the
    // same resolution.
    chart_->BeginPrinting(dpi);
    chart_->Draw(dc, {0, 0, device.width(), device.height()}, true, dpi);
    chart_->EndPrinting();
}

void CViewLogDataGraph::OnFilePrint()
{
    LogDataPrint(this, true, [this](QPrinter &printer) { PrintTo(printer); });
}

void CViewLogDataGraph::OnFilePrintPreview()
{
    LogDataPrintPreview(this, [this](QPrinter &printer) { PrintTo(printer); });
}

void CViewLogDataGraph::SaveState(CProfileView::ProfileWnd &record) const
{
    CSite *site = doc_.GetSite();
    GraphPaneSaveState(*chart_, site != nullptr, LogDataSiteOwnName(site).toStdString(), record);
}

// Puts a saved state into the chart and fetches the data it needs. The result tells
// OnInitialUpdate whether to load: false means the cache update returned 0.
bool CViewLogDataGraph::ApplyState(const CProfileView::ProfileWnd &record)
{
    CSite *site = doc_.GetSite();
    graph_state_rights_t rights;
    // The rights let the restore ask, for each variable or table named in the record, whether this
    // site shows it.
    rights.variable = [site](const std::string &name) { return LogDataVariableVisible(site, name.c_str()); };
    rights.table = [site](int32_t type, const std::string &name) {
        return LogDataTableVisible(site, type, name.c_str());
    };
    const std::vector<log_cache_request_t> requests =
        GraphPaneApplyState(record, *chart_, site, doc_.GetDatabase(), rights);
    // With no requests the update is skipped and counts as success. The newest times are set after
    // it, so that they are taken from the updated database.
    if (!requests.empty() && doc_.UpdateCache(requests, false, false, this, true) == 0) return false;
    GraphPaneSetNewestTimes(*chart_, doc_.GetDatabase());
    return true;
}

intptr_t CViewLogDataGraph::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_PROGRESS_UPDATE: // a general refresh
        // Just sets the flag; no load runs inside the message.
        chart_->m_reloadRequested = 1;
        return 0;
    case vqxw::WM_RENEW_DB_CALLBACK:
        if (const int rc = chart_->RenewDatabaseCallback(); rc != 0)
            ShowErrorMessageText(static_cast<uint32_t>(rc), QString(), this);
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE:
        // lparam carries the address of the sender's record, which is filled before the call
        // returns; zero is ignored.
        if (lparam != 0) SaveState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_QUERY_CLOSE_VIEW:
        if (frame_ != nullptr) frame_->SetStatusText(status_);
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewLogDataGraph::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    // The chart is in no layout, so it has to follow the pane's size here.
    if (chart_ != nullptr) chart_->setGeometry(rect());
}

bool CViewLogDataGraph::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the chart activates the pane's frame first.
    if (watched == chart_ && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            for (QWidget *p = parentWidget(); p != nullptr; p = p->parentWidget())
                if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
                    // The climb stops at the nearest MDI window. The press is not consumed, so
                    // after the activation the chart still gets it.
                    if (QMdiArea *area = sub->mdiArea()) area->setActiveSubWindow(sub);
                    break;
                }
    }
    return vqxw::window<QWidget>::eventFilter(watched, event);
}

// The view belongs to the unique_ptr until add_view, so a cancelled settings step or a missing
// frame deletes it on return. The frame is built after the settings are accepted, and a cancelled
// request therefore shows no empty window.
bool LogDataOpenGraphPane(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request)
{
    if (!logdata_graph_settings_dialog.available() || !tpl.make_view || !tpl.make_frame) return false;
    std::unique_ptr<QWidget> view(tpl.make_view(doc));
    auto *pane = qobject_cast<CViewLogDataGraph *>(view.get());
    if (pane == nullptr) return false;
    // The settings step fills the chart before the pane's first update.
    if (!logdata_graph_settings_dialog(LogDataMdiArea(), doc, request, pane->Chart())) return false;
    QWidget *frame = tpl.make_frame(doc, view.get());
    if (frame == nullptr) return false;
    // release gives up ownership at the point where the document takes the view and its frame.
    doc.add_view(view.release(), frame);
    return true;
}

void LogDataSetGraphTemplates(vqxw::doc_template_registry &templates)
{
    // The pane gets graph_pane_child_frame instead of the plain child frame, because its
    // destructor ends the chart's workers in time.
    LogDataSetPaneFactories<CViewLogDataGraph, graph_pane_child_frame>(templates);
}

#include "moc_view_log_graph.cpp"
