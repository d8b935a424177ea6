#include "controls/table_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <ctime>

#include "controls/report_print.h"
#include "shell/app.h"
#include "shell/client_config.h"
#include "ui/draw_surface.h"
#include "ui/message_box.h"
#include "ui/strings.h"

CTableView::CTableView(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_report = new CReportCtrl(this);
    m_info = new QLabel(this);
    m_info->setFixedHeight(20);
    m_info->setContentsMargins(10, 0, 0, 0);
    m_info->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    m_info->hide();
    m_status = new QLabel(this);
    layout->addWidget(m_report, 1);
    layout->addWidget(m_info);
    layout->addWidget(m_status);
    setFocusProxy(m_report);
}

CTableView::~CTableView() {
    if (m_timer != 0) killTimer(m_timer);
}

void CTableView::OnInitialUpdate() {
    m_report->SetProperty(3, reinterpret_cast<intptr_t>(""));
    m_report->ModifyStyle(RCS_SINGLESELECT, RCS_HGRID | RCS_VGRID);
    QFont bold = m_report->GetHeaderCtrl()->font();
    bold.setBold(true);
    m_report->GetHeaderCtrl()->setFont(bold);
}

void CTableView::AddColumn(int column, const char *title, uint32_t format, int width) {
    CReportModel::structSUBITEM def;
    def.title = title != nullptr ? title : "";
    def.flags = (format & HDF_JUSTIFYMASK) | HDF_STRING;
    def.width = width;
    if (width == -1) {
        def.width = 0;
        def.flags |= RCCF_AUTOWIDTH;
    }
    const int definition = m_report->DefineColumn(column, def);
    m_report->ActivateColumn(definition, column);
    m_totalWidth += m_report->GetColumnWidth(definition);
}

int CTableView::GetFreeWidth() const { return m_report->viewport()->width() - m_totalWidth; }

int CTableView::AddRow(std::initializer_list<const char *> texts) {
    auto it = texts.begin();
    if (it == texts.end()) return -1;
    const int row = m_report->AddItem(*it);
    int column = 1;
    for (++it; it != texts.end() && *it != nullptr; ++it, ++column) m_report->SetItemText(row, column, *it);
    return row;
}

void CTableView::CreateFrameToolBar() {
    if (m_toolBar != nullptr) return;
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_toolBar);
    struct Button {
        unsigned id;
        void (CTableView::*run)();
    };
    const Button buttons[] = {
        {kCmdCopy, nullptr}, {kCmdExport, nullptr}, {kCmdPrint, &CTableView::OnFilePrint},
        {kCmdPreview, &CTableView::OnFilePrintPreview}};
    for (const Button &b : buttons) {
        // The label is the first line of the command's text.
        const QString label = vqxw::load_string(b.id).section(QLatin1Char('\n'), 0, 0);
        QAction *action = m_toolBar->addAction(label);
        action->setData(b.id);
        if (b.id == kCmdCopy)
            connect(action, &QAction::triggered, this, [this] { OnEditCopy(); });
        else if (b.id == kCmdExport)
            connect(action, &QAction::triggered, this, [this] { OnFileExport(); });
        else
            connect(action, &QAction::triggered, this, b.run);
    }
    m_toolBar->addSeparator();
}

void CTableView::CreateFilterBox() {
    if (m_toolBar == nullptr) return;
    auto *box = new QWidget(m_toolBar);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_filterLabel = new QLabel(vqxw::load_string(439), box);
    m_filterEdit = new QLineEdit(box);
    m_filterEdit->setFixedWidth(159);
    row->addWidget(m_filterLabel);
    row->addWidget(m_filterEdit);
    box->setFixedWidth(200);
    m_toolBar->addWidget(box);
    if (m_timer == 0) m_timer = startTimer(1000);
}

void CTableView::SetStatusText(const QString &text) { m_status->setText(text); }

void CTableView::SetInfoText(const QString &text) {
    m_info->setText(text);
    m_info->setVisible(!text.isEmpty());
}

int CTableView::GetRowLineCount(int row) const { return m_report->GetItemLineCount(row); }

void CTableView::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_timer) OnFilterTimer();
}

void CTableView::OnFilterTimer() {
    if (m_filterEdit == nullptr) return;
    const QString text = m_filterEdit->text().toUpper().trimmed();
    if (text == m_filter) return;
    m_filter = text;
    m_report->FilterItems(text.toStdString());
}

void CTableView::ShowError(unsigned id) {
    vqxw::message_box(this, vqxw::load_string(id), QApplication::applicationName(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
}

int CTableView::OnEditCopy() {
    // Every row in index order, the hidden ones too; no header line.
    std::string text;
    std::string line;
    for (int item = 0; item < m_report->GetItemCount(); ++item) {
        m_report->FormatItemLine(line, item, ';');
        text += line;
    }
    QClipboard *clipboard = QApplication::clipboard();
    if (clipboard == nullptr) {
        ShowError(1599);
        return 1599;
    }
    auto *data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
    return 0;
}

int CTableView::ExportTo(const std::string &path) {
    char separator = ';';
    if (CClientConfig *config = GetClientConfig(); config != nullptr && config->GetListSeparator() != 0)
        separator = config->GetListSeparator();
    const int message = report_export_file(
        path, m_report->ExportAllLines(report_export_is_csv(path), separator));
    if (message != 0) ShowError(static_cast<unsigned>(message));
    return message;
}

int CTableView::OnFileExport() {
    QString path;
    if (exportPath) {
        path = exportPath();
    } else {
        path = QFileDialog::getSaveFileName(this, vqxw::load_string(1714), QString(),
                                            QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    }
    if (path.isEmpty()) return 0;
    return ExportTo(path.toStdString());
}

void CTableView::PrintTo(QPagedPaintDevice &device) {
    QPainter painter(&device);
    vqxw::painter_surface surface(painter, device);
    const int extra = m_info->text().isEmpty() ? 0 : 1;
    const report_print_layout layout = report_print_begin(*m_report, surface, extra);
    CClientConfig *config = GetClientConfig();
    const bool show = config == nullptr || config->m_showSignature != 0;
    // The user named in the signature: the first one logged in over all sites.
    CApp *app = GetApp();
    const std::string user = app != nullptr ? app->GetFirstLoggedUser().toStdString() : std::string();
    const std::string signature =
        report_signature_line(show, static_cast<uint32_t>(std::time(nullptr)), user);
    const std::string title = window()->windowTitle().toStdString();
    for (int page = 1; page <= layout.MaxPage(); ++page) {
        if (page > 1) device.newPage();
        report_print_page(*m_report, layout, surface, page, title, signature,
                          m_info->text().toStdString());
    }
}

void CTableView::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintTo(printer);
}

void CTableView::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { PrintTo(*target); });
    preview.exec();
}
