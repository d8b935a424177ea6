/*
 * Puts a report list into its frame window and carries out the frame's commands on it: copy,
 * export, print and preview, which all read the same report control. OnInitialUpdate comes first,
 * because it finds the frame that the status line and the tool bar depend on. CreateFrameToolBar
 * must follow before CreateFilterBox, which replaces one of that bar's buttons with an edit box.
 * From then on a timer compares the typed text with the filter in force and filters the rows when
 * it differs.
 */
#include "controls/table_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimerEvent>

#include "common/sys/time.h"
#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "controls/report_print.h"
#include "controls/view_frame.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

CTableView::CTableView(QWidget *parent) : CReportView(parent) {}

// The two members are set together, and the widget pointer decides: once it is null the frame is
// no longer handed out, so callers test the result each time.
CViewFrame *CTableView::Frame() const { return m_frameWidget != nullptr ? m_frameTarget : nullptr; }

CTableView::~CTableView() {
    if (m_timer != 0) killTimer(m_timer);
}

void CTableView::OnInitialUpdate() {
    CReportCtrl &report = GetReportCtrl();
    report.SetProperty(3, reinterpret_cast<intptr_t>(""));
    report.ModifyStyle(RCS_SINGLESELECT, RCS_HGRID | RCS_VGRID);
    QFont bold = report.GetHeaderCtrl()->font();
    bold.setBold(true);
    report.GetHeaderCtrl()->setFont(bold);
    // The child frame holding the view: its status line, and the view's commands in its map
    // so that its tool bar's buttons run them.
    for (QWidget *w = parentWidget(); w != nullptr && Frame() == nullptr; w = w->parentWidget()) {
        // The nearest enclosing frame wins, as the loop ends once Frame() answers one. The widget
        // is stored next to the frame because it also supplies the title for printing.
        if (auto *frame = dynamic_cast<CViewFrame *>(w)) {
            m_frameWidget = w;
            m_frameTarget = frame;
        }
    }
    CViewFrame *target = Frame();
    // Outside a frame the list still works, without commands and status line.
    if (target == nullptr) return;
    target->CreateStatusBar();
    vqxw::command_map &commands = target->Commands().commands();
    // The handlers are stored with the frame, so they hold a guarded pointer and do nothing once
    // the view is gone.
    const QPointer<CTableView> self(this);
    commands.on(kCmdCopy, [self](unsigned) { if (self) self->OnEditCopy(); });
    commands.on(kCmdExport, [self](unsigned) { if (self) self->OnFileExport(); });
    for (unsigned id : {kCmdPrint, kCmdPrintDirect})
        commands.on(id, [self](unsigned) { if (self) self->OnFilePrint(); });
    commands.on(kCmdPreview, [self](unsigned) { if (self) self->OnFilePrintPreview(); });
    target->Commands().update_tool_bars();
}

void CTableView::AddColumn(int column, const char *title, uint32_t format, int width) {
    CReportCtrl &report = GetReportCtrl();
    CReportModel::structSUBITEM def;
    // A std::string must not be built from a null pointer, so a missing title becomes an empty
    // one.
    def.title = title != nullptr ? title : "";
    // Of the caller's format only the justification bits are taken.
    def.flags = (format & HDF_JUSTIFYMASK) | HDF_STRING;
    def.width = width;
    if (width == -1) {
        def.width = 0;
        def.flags |= RCCF_AUTOWIDTH;
    }
    const int definition = report.DefineColumn(column, def);
    report.ActivateColumn(definition, column);
    // The width is read back from the control, not taken from the parameter, so that an automatic
    // column, defined with 0, counts with what the control reports.
    m_totalWidth += report.GetColumnWidth(definition);
}

// Negative when the columns are wider than the visible area: 600 - 750 gives -150.
int CTableView::GetFreeWidth() const { return GetReportCtrl().viewport()->width() - m_totalWidth; }

// The first text creates the row and fills column 0, the others follow from column 1. A null after
// the first text ends the row: {"a", "b", nullptr, "c"} fills two columns and drops "c". An empty
// list adds nothing and answers -1.
int CTableView::AddRow(std::initializer_list<const char *> texts) {
    CReportCtrl &report = GetReportCtrl();
    auto it = texts.begin();
    if (it == texts.end()) return -1;
    const int row = report.AddItem(*it);
    int column = 1;
    for (++it; it != texts.end() && *it != nullptr; ++it, ++column) report.SetItemText(row, column, *it);
    return row;
}

void CTableView::CreateFrameToolBar(unsigned resource) {
    CViewFrame *frame = Frame();
    // Without a frame nothing happens, and a second call keeps the first tool bar.
    if (frame == nullptr || m_toolBar != nullptr) return;
    m_toolBar = frame->CreateToolBar(resource, kToolBarStyle, kBarStyle, 0, 0);
    if (m_toolBar == nullptr) return;
    // Every button's label is the first line of its command's text.
    for (QAction *action : m_toolBar->actions()) {
        const unsigned id = vqxw::action_command(action);
        if (action->isSeparator() || id == 0) continue;
        // A text such as "Copy\nCopies the rows" gives the label "Copy".
        action->setText(vqxw::load_string(id).section(QLatin1Char('\n'), 0, 0));
    }
    frame->Commands().update_tool_bars();
}

void CTableView::CreateFilterBox() {
    if (m_toolBar == nullptr || m_filterEdit != nullptr) return;
    QAction *place = nullptr;
    for (QAction *action : m_toolBar->actions())
        if (!action->isSeparator() && vqxw::action_command(action) == kCmdFilter) place = action;
    // A tool bar without the filter command gets no box, and then no timer is started either.
    if (place == nullptr) return;
    // The button gives its place to a 200-pixel box: the label, then a 159-pixel edit.
    auto *box = new QWidget(m_toolBar);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    m_filterLabel = new QLabel(vqxw::load_string(439), box);
    m_filterLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filterEdit = new QLineEdit(box);
    m_filterEdit->setFixedWidth(159);
    m_filterLabel->setFont(m_toolBar->font());
    m_filterEdit->setFont(m_toolBar->font());
    row->addWidget(m_filterLabel, 1);
    row->addWidget(m_filterEdit);
    // The edit's 159 pixels and the spacing of 1 leave 40 for the label.
    box->setFixedWidth(200);
    // The box is inserted before the button while that is still in the bar; the button is then
    // hidden, not removed.
    m_toolBar->insertWidget(place, box);
    place->setVisible(false);
    if (m_timer == 0) m_timer = startTimer(1000);
}

void CTableView::SetStatusText(const QString &text) {
    if (CViewFrame *frame = Frame()) frame->SetStatusText(text);
}

int CTableView::GetRowLineCount(int row) const { return GetReportCtrl().GetItemLineCount(row); }

void CTableView::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_timer) OnFilterTimer();
}

void CTableView::OnFilterTimer() {
    if (m_filterEdit == nullptr) return;
    // Case and outer spaces do not count: " ab " and "AB" are the same filter, so a trailing space
    // typed by the user does not filter the rows again.
    const QString text = m_filterEdit->text().toUpper().trimmed();
    if (text == m_filter) return;
    m_filter = text;
    GetReportCtrl().FilterItems(text.toStdString());
}

int CTableView::OnEditCopy() {
    // Every row in index order, the hidden ones too; no header line.
    CReportCtrl &report = GetReportCtrl();
    std::string text;
    std::string line;
    for (int item = 0; item < report.GetItemCount(); ++item) {
        report.FormatItemLine(line, item, ';');
        text += line;
    }
    QClipboard *clipboard = QApplication::clipboard();
    if (clipboard == nullptr) {
        report_show_error(this, 1599);
        return 1599;
    }
    // The clipboard takes ownership of the data object, so it is not deleted here; it is created
    // only after the clipboard is known to exist.
    auto *data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
    return 0;
}

int CTableView::ExportTo(const std::string &path) {
    // The path alone decides between CSV and plain text. The result is 0 or the number of a
    // message that has already been shown.
    const int message = report_export_file(
        path, GetReportCtrl().ExportAllLines(report_export_is_csv(path), report_list_separator()));
    if (message != 0) report_show_error(this, static_cast<unsigned>(message));
    return message;
}

int CTableView::OnFileExport() {
    QString path;
    // A set exportPath takes the place of the dialog, and its path is used as it stands, with no
    // ending added.
    if (exportPath) {
        path = exportPath();
    } else {
        path = QFileDialog::getSaveFileName(this, vqxw::load_string(1714), QString(),
                                            QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
        // "list" becomes "list.csv", while "list.txt" keeps its ending.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    }
    // A cancelled dialog answers 0, the same as a finished export.
    if (path.isEmpty()) return 0;
    return ExportTo(path.toStdString());
}

void CTableView::PrintTo(QPagedPaintDevice &device) {
    const CReportCtrl &report = GetReportCtrl();
    QPainter painter(&device);
    vqxw::painter_surface surface(painter, device);
    // The line reserved here is the one the message fills on the pages, so both must depend on the
    // same text.
    const int extra = InfoText().isEmpty() ? 0 : 1;
    const report_print_layout layout = report_print_begin(report, surface, extra);
    CClientConfig *config = GetClientConfig();
    // Without a configuration the signature is printed.
    const bool show = config == nullptr || config->m_showSignature != 0;
    // The user named in the signature: the first one logged in over all sites.
    const std::string user = ControlsFirstLoggedUser().toStdString();
    const std::string signature =
        report_signature_line(show, sys_time_now(), user);
    const QWidget *titled = m_frameWidget != nullptr ? m_frameWidget.data() : window();
    const std::string title = titled->windowTitle().toStdString();
    for (int page = 1; page <= layout.MaxPage(); ++page) {
        // The device starts on its first page, so a new one is begun only from page 2 on;
        // otherwise the printout would open with an empty sheet.
        if (page > 1) device.newPage();
        report_print_page(report, layout, surface, page, title, signature, InfoText().toStdString());
    }
}

void CTableView::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (vqxw::run_modal(dialog) != QDialog::Accepted) return;
    PrintTo(printer);
}

void CTableView::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // Qt emits paintRequested for the first display and again when the page setup changes, so each
    // run has to measure the layout afresh for the printer it is given.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { PrintTo(*target); });
    vqxw::run_modal(preview);
}

#include "moc_table_view.cpp"
