// The histogram view (view_log_histogram.h).
#include "logdata/view_log_histogram.h"

#include "logdata/log_pane.h"
#include "logdata/log_pickers.h"

#include <QMdiArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/controls_command_ids.h"
#include "controls/controls_host.h"
#include "controls/format.h"
#include "controls/report_print.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_histogram_dialog.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/series_list.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/strings.h"

namespace {

// Tool bar 131: flat buttons with tips, at the top of the frame.
constexpr unsigned kHistoViewBarStyle = 0x0900;
constexpr unsigned kHistoViewFrameStyle = 0x0234;

// The buttons' images, drawn here: a bar chart with the axis the option concerns.
QIcon histoview_icon(unsigned id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    const bool wide = id == vqxw::ID_HISTOGRAM_X_FULL || id == vqxw::ID_HISTOGRAM_Y_FULL;
    switch (id) {
    case vqxw::ID_HISTOGRAM_X_DATA:
    case vqxw::ID_HISTOGRAM_X_FULL:
    case vqxw::ID_HISTOGRAM_Y_DATA:
    case vqxw::ID_HISTOGRAM_Y_FULL: {
        // Three bars; the whole range leaves room beside or above them.
        const bool x = id == vqxw::ID_HISTOGRAM_X_DATA || id == vqxw::ID_HISTOGRAM_X_FULL;
        const int left = x && wide ? 5 : 2, height = !x && wide ? 7 : 12;
        p.fillRect(QRect(left, 15 - height * 2 / 3, 3, height * 2 / 3), QColor(0, 160, 0));
        p.fillRect(QRect(left + 3, 15 - height, 3, height), QColor(0, 160, 0));
        p.fillRect(QRect(left + 6, 15 - height / 2, 3, height / 2), QColor(0, 160, 0));
        p.drawLine(0, 15, 15, 15);
        p.drawLine(0, 0, 0, 15);
        p.drawText(QRect(9, 0, 7, 9), Qt::AlignCenter, x ? QStringLiteral("X") : QStringLiteral("Y"));
        break;
    }
    case vqxw::ID_HISTOGRAM_Y_TIME:
        p.drawEllipse(QRect(2, 2, 11, 11));
        p.drawLine(7, 7, 7, 4);
        p.drawLine(7, 7, 10, 7);
        break;
    case vqxw::ID_HISTOGRAM_Y_PERCENT:
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("%"));
        break;
    case vqxw::ID_HISTOGRAM_LABELS:
    case vqxw::ID_HISTOGRAM_NO_LABELS:
        p.fillRect(QRect(4, 3, 8, 13), QColor(0, 160, 0));
        if (id == vqxw::ID_HISTOGRAM_LABELS) p.drawLine(8, 5, 8, 12);
        break;
    default: break;
    }
    return QIcon(pixmap);
}

// One device pixel in 0.01 mm, at least 1.
int histoview_pixel(int dpi)
{
    return std::max(1, static_cast<int>(std::lround(2540.0 / std::max(1, dpi))));
}

uint32_t histoview_cap()
{
    const CClientConfig *config = GetClientConfig();
    const int32_t minutes = config != nullptr ? config->m_drawPointInterval : 60;
    return static_cast<uint32_t>(std::max<int32_t>(0, minutes)) * 60u;
}

} // namespace

CViewLogDataHistogram::CViewLogDataHistogram(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc)
{
    setObjectName(QStringLiteral("CViewLogDataHistogram"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    if (doc_.GetSite() != nullptr) m_mkt = LogDataMktParameters(doc_.GetSite());
}

CViewLogDataHistogram::~CViewLogDataHistogram()
{
    LogDataSetCurrentView(nullptr, this);
}

void CViewLogDataHistogram::SetStatus(const QString &text)
{
    status_ = text;
    if (frame_ != nullptr) frame_->SetStatusText(text);
}

void CViewLogDataHistogram::OnInitialUpdate()
{
    frame_ = LogDataPaneFrame(this);
    const QString title = vqxw::load_string(vqxw::IDS_HISTOGRAM_FRAME_TITLE);
    setWindowTitle(title);
    if (frame_ != nullptr) {
        frame_->CreateStatusBar();
        if (QToolBar *bar = frame_->CreateToolBar(kToolBar, kHistoViewBarStyle, kHistoViewFrameStyle, 0, 0)) {
            for (QAction *action : bar->actions()) {
                const unsigned id = vqxw::action_command(action);
                if (action->isSeparator() || id == 0) continue;
                action->setText(vqxw::load_string(id));
                action->setToolTip(vqxw::load_string(id));
                action->setIcon(histoview_icon(id));
            }
        }
        if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
        vqxw::command_map &commands = frame_->Commands().commands();
        const QPointer<CViewLogDataHistogram> self(this);
        struct option_command {
            unsigned id;
            bool histogram_options_t::*field;
            bool on;
        };
        static const option_command options[] = {
            {vqxw::ID_HISTOGRAM_X_DATA, &histogram_options_t::full_x, false},
            {vqxw::ID_HISTOGRAM_X_FULL, &histogram_options_t::full_x, true},
            {vqxw::ID_HISTOGRAM_Y_DATA, &histogram_options_t::full_y, false},
            {vqxw::ID_HISTOGRAM_Y_FULL, &histogram_options_t::full_y, true},
            {vqxw::ID_HISTOGRAM_Y_TIME, &histogram_options_t::permille, false},
            {vqxw::ID_HISTOGRAM_Y_PERCENT, &histogram_options_t::permille, true},
            {vqxw::ID_HISTOGRAM_NO_LABELS, &histogram_options_t::labels, false},
            {vqxw::ID_HISTOGRAM_LABELS, &histogram_options_t::labels, true},
        };
        for (const option_command &o : options) {
            commands.on(
                o.id,
                [self, o](unsigned) {
                    if (!self) return;
                    self->options_.*o.field = o.on;
                    self->update();
                    if (self->frame_ != nullptr) self->frame_->Commands().update_tool_bars();
                },
                [self, o](vqxw::command_ui &ui) {
                    ui.enable(true);
                    if (self) ui.set_check(self->options_.*o.field == o.on ? 1 : 0);
                });
        }
        for (unsigned id : {vqxw::ID_FILE_PRINT, vqxw::ID_FILE_PRINT_DIRECT})
            commands.on(id, [self](unsigned) { if (self) self->OnFilePrint(); });
        commands.on(vqxw::ID_FILE_PRINT_PREVIEW, [self](unsigned) { if (self) self->OnFilePrintPreview(); });
        frame_->Commands().update_tool_bars();
    }
    // A view profile being applied gives the settings of its record.
    const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
    if (record != nullptr && record->kind == CProfileView::kHistogram)
        ApplyViewState(*record);
    else if (!m_settings.table.empty())
        ComputeHistogram();
    drawing_ = true;
    update();
    LogDataSetCurrentView(this);
}

void CViewLogDataHistogram::ComputeHistogram()
{
    CSite *site = doc_.GetSite();
    m_settings.display = LogDataDisplayName(site, m_settings.table.c_str()).toStdString();
    ComputeHistogramData(site, doc_.GetDatabase(), m_settings, histoview_cap(), m_mkt, &item_, &result_);
    const auto error_box = [this](const QString &text) {
        vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    };
    switch (result_.status) {
    case histogram_status::lock_failed: {
        const QString text = vqxw::load_string(vqxw::IDS_LOGDATA_PAGE_ERROR);
        error_box(text);
        SetStatus(text);
        item_.Reset();
        update();
        return;
    }
    case histogram_status::no_table:
    case histogram_status::not_history:
        return;
    case histogram_status::too_large:
        error_box(vqxw::load_string(vqxw::IDS_HISTOGRAM_TOO_LARGE));
        update();
        return;
    case histogram_status::no_memory:
        error_box(QString::fromLocal8Bit(std::strerror(ENOMEM)));
        update();
        return;
    case histogram_status::ok:
        break;
    }
    SetStatus(vqxw::format_string(vqxw::IDS_HISTOGRAM_STATUS, LogTimeText(item_.from),
                                  LogTimeText(item_.to)));
    drawing_ = true;
    update();
    if (result_.damaged) error_box(vqxw::load_string(vqxw::IDS_LOGDATA_INTEGRITY));
}

std::string CViewLogDataHistogram::StatisticsText() const
{
    if (!result_.stats_valid) return std::string();
    std::string out;
    const uint32_t unit = GetSeriesBaseUnit(&result_.info);
    FormatStatistics(out, &result_.info, unit, unit, result_.info.unit, result_.average,
                     result_.minimum, result_.maximum, result_.mkt, result_.mkt_valid);
    return out;
}

void CViewLogDataHistogram::ApplyViewState(const CProfileView::ProfileWnd &record)
{
    CSite *site = doc_.GetSite();
    vqxdb_t *db = doc_.GetDatabase();
    m_settings.table = record.histogramName;
    if (db != nullptr && vqxdb_table_find(db, record.histogramType, record.histogramName.c_str()) != nullptr &&
        !LogDataTableVisible(site, record.histogramType, record.histogramName.c_str()))
        m_settings.table.clear();
    m_settings.type = record.histogramType;
    m_settings.class_min = record.histogramXMin;
    m_settings.class_max = record.histogramXMax;
    m_settings.class_width = record.histogramXStep;
    m_settings.from = static_cast<int32_t>(record.histogramMinTime);
    m_settings.to = static_cast<int32_t>(record.histogramMaxTime);
    m_settings.kind = record.histogramTimeSpan;
    // The stored times stay where the oldest or newest time cannot be read.
    int32_t oldest = m_settings.from, newest = m_settings.to;
    if (db != nullptr && vqxdb_lock(db, false) == 0) {
        int32_t t = 0;
        if (vqxdb_type_get_time_min(db, m_settings.type, &t) == 0) oldest = t;
        if (vqxdb_type_get_time_max(db, m_settings.type, &t) == 0) newest = t;
        vqxdb_unlock(db);
    }
    if (m_settings.kind != 1 && m_settings.kind >= 0 && m_settings.kind < kTimeRangePresetCount) {
        const time_range_t r = TimeRangePresetRange(m_settings.kind, oldest, newest, m_settings.from,
                                                    m_settings.to, sys_time_now());
        m_settings.from = static_cast<int32_t>(r.start);
        m_settings.to = static_cast<int32_t>(r.end);
    }
    if (!m_settings.table.empty())
        doc_.UpdateCacheForTables(m_settings.type, QStringList{QString::fromStdString(m_settings.table)},
                                  m_settings.from, m_settings.to, false, false, this, false);
    ComputeHistogram();
}

void CViewLogDataHistogram::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    CSite *site = doc_.GetSite();
    if (site == nullptr) {
        record.kind = -1;
        return;
    }
    record.kind = CProfileView::kHistogram;
    record.site = LogDataSiteOwnName(site).toStdString();
    record.histogramName = m_settings.table;
    record.histogramType = m_settings.type;
    record.histogramXMin = m_settings.class_min;
    record.histogramXMax = m_settings.class_max;
    record.histogramXStep = m_settings.class_width;
    record.histogramMinTime = static_cast<uint32_t>(m_settings.from);
    record.histogramMaxTime = static_cast<uint32_t>(m_settings.to);
    record.histogramTimeSpan = m_settings.kind;
    record.keep = 1;
}

intptr_t CViewLogDataHistogram::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_SAVE_VIEW_STATE:
        if (lparam != 0) CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_DATA_CHANGED:
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewLogDataHistogram::Draw(QPainter &painter, QPaintDevice &device, bool printing)
{
    vqxw::painter_surface surface(painter, device);
    surface.set_mapping(vqxw::MM_HIMETRIC);
    histogram_page_t page;
    int width, height;
    if (printing) {
        width = 100 * surface.horz_size_mm();
        height = 100 * surface.vert_size_mm();
    } else {
        width = static_cast<int>(std::lround(device.width() * 2540.0 / std::max(1, device.logicalDpiX())));
        height = static_cast<int>(std::lround(device.height() * 2540.0 / std::max(1, device.logicalDpiY())));
    }
    page.client = vqxw::draw_rect{0, height, width, 0};
    page.pixel_x = histoview_pixel(device.logicalDpiX());
    page.pixel_y = histoview_pixel(device.logicalDpiY());
    page.printing = printing;
    page.separator = FormatDecimalSeparator();
    const CClientConfig *config = GetClientConfig();
    page.signature = printing && (config == nullptr || config->m_showSignature != 0);
    if (page.signature) {
        // The user of the document's site, else the first one logged in.
        page.signature_text =
            report_signature_line(true, sys_time_now(), ControlsFirstLoggedUser().toStdString());
    }
    histogram_texts_t texts;
    texts.display = m_settings.display;
    texts.statistics = StatisticsText();
    largest_ = DrawHistogram(surface, item_, options_, texts, page, -height);
}

void CViewLogDataHistogram::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!drawing_) return;
    Draw(painter, *this, false);
}

void CViewLogDataHistogram::PrintTo(QPagedPaintDevice &device)
{
    QPainter painter(&device);
    Draw(painter, device, true);
}

void CViewLogDataHistogram::OnFilePrint()
{
    LogDataPrint(this, true, [this](QPrinter &printer) { PrintTo(printer); });
}

void CViewLogDataHistogram::OnFilePrintPreview()
{
    LogDataPrintPreview(this, [this](QPrinter &printer) { PrintTo(printer); });
}

// ---- the template and the opener ----

namespace {

// The dialog for the chosen table, then the new frame whose view takes its settings.
bool histoview_open(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request)
{
    vqxdb_t *db = doc.GetDatabase();
    if (db == nullptr || !tpl.make_view || !tpl.make_frame) return false;
    CLogDataTablesOfDb tables(db);
    CSite *site = doc.GetSite();
    tables.can_read = [site](const std::string &name) {
        return LogDataTableVisible(site, VQXDB_TYPE_DATA, name.c_str());
    };
    LogDataDocTables(tables, doc);
    CDialogLogDataHistogram dialog(LogDataMdiArea());
    dialog.m_tables = &tables;
    dialog.m_table = request.table;
    dialog.m_display = LogDataDisplayName(site, request.table.c_str());
    {
        // The unit, the decimals and the class range of the table's info string.
        CLogDataLock lock(db);
        if (lock.Lock() == 0) return false;
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, request.table.c_str());
        if (t == nullptr) return false;
        vqxdb_info_t info{};
        vqxdb_info_parse(&info, t->info);
        dialog.m_unit = QString::fromUtf8(info.unit);
        dialog.m_decimals = HistogramDecimals(info.format);
        int32_t lower = 0, upper = 0;
        vqxdb_value_to_int(info.min, &info, &lower);
        vqxdb_value_to_int(info.max, &info, &upper);
        dialog.m_class_min = lower < -536870911 ? -100000 : lower;
        dialog.m_class_max = upper >= 536870911 ? 100000 : upper;
        dialog.m_class_width = 10;
    }
    if (dialog.DoModal() != vqxw::IDOK) return false;

    return LogDataAddPane<CViewLogDataHistogram>(doc, tpl, [&](CViewLogDataHistogram &view) {
        view.m_settings.table = request.table;
        view.m_settings.type = VQXDB_TYPE_DATA;
        view.m_settings.class_min = dialog.m_class_min;
        view.m_settings.class_max = dialog.m_class_max;
        view.m_settings.class_width = dialog.m_class_width;
        view.m_settings.from = static_cast<int32_t>(dialog.m_from);
        view.m_settings.to = static_cast<int32_t>(dialog.m_to);
        view.m_settings.kind = dialog.m_kind;
    });
}

} // namespace

void LogDataSetHistogramTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataHistogram>(templates);
    LogDataSetPaneOpener(CViewLogDataHistogram::kViewClass, histoview_open);
}

#include "moc_view_log_histogram.cpp"
