// The logged-data browser view (view_log_data.h).
#include "logdata/view_log_data.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <memory>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/view_frame.h"
#include "db/vqxdb.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "controls/error_box.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The event the database change callback posts (window message 1026).
const QEvent::Type kLogViewChanged = static_cast<QEvent::Type>(QEvent::User + 1026);
constexpr int kLogViewListId = 100;
// "Filtr:", the filter label of the controls' table views.
constexpr unsigned kLogViewFilterLabel = 439;

CViewFrame *logview_frame(QWidget *w)
{
    for (QWidget *p = w != nullptr ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget())
        if (auto *f = dynamic_cast<CViewFrame *>(p)) return f;
    return nullptr;
}

} // namespace

CViewLogData::CViewLogData(CDocLogData &doc, QWidget *parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("CViewLogData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    filter_label_ = new QLabel(vqxw::load_string(kLogViewFilterLabel), this);
    filter_edit_ = new QLineEdit(this);
    filter_edit_->setObjectName(QStringLiteral("filter"));
    filter_edit_->setFixedWidth(160);
    row->addWidget(filter_label_);
    row->addWidget(filter_edit_);
    row->addStretch(1);
    layout->addLayout(row);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs_, 1);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (initialised_) SelectPage(index);
    });
}

CViewLogData::~CViewLogData()
{
    if (timer_ != 0) killTimer(timer_);
    if (listening_ && doc_.GetDatabase() != nullptr)
        vqxdb_pair_list_remove(doc_.GetDatabase(), &CViewLogData::OnDatabaseChanged, this);
}

void CViewLogData::OnInitialUpdate()
{
    Refresh();
    const int history = browser_.PageIndex(VQXDB_TYPE_DATA);
    initialised_ = true;
    SelectPage(history >= 0 ? history : 0);
    if (doc_.GetDatabase() != nullptr) {
        const int rc = vqxdb_pair_list_add(doc_.GetDatabase(), &CViewLogData::OnDatabaseChanged, this);
        if (rc != 0)
            ShowErrorMessageText(static_cast<uint32_t>(rc), QString(), this);
        else
            listening_ = true;
    }
    timer_ = startTimer(kFilterPeriodMs);
}

void CViewLogData::OnDatabaseChanged(void *user)
{
    QCoreApplication::postEvent(static_cast<CViewLogData *>(user), new QEvent(kLogViewChanged));
}

void CViewLogData::customEvent(QEvent *event)
{
    if (event->type() == kLogViewChanged) {
        Refresh();
        return;
    }
    QWidget::customEvent(event);
}

void CViewLogData::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timer_) {
        CheckFilter();
        return;
    }
    QWidget::timerEvent(event);
}

void CViewLogData::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (CReportCtrl *list : lists_) LayoutColumns(list);
}

CReportCtrl *CViewLogData::PageList(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < lists_.size() ? lists_[static_cast<size_t>(index)]
                                                                    : nullptr;
}

void CViewLogData::LayoutColumns(CReportCtrl *list)
{
    const int w = std::max(200, tabs_->width());
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int records = w / 10, times = w * 18 / 100;
    list->SetColumnWidth(0, std::max(40, w - records - 2 * times - scroll));
    list->SetColumnWidth(1, records);
    list->SetColumnWidth(2, times);
    list->SetColumnWidth(3, times);
}

int CViewLogData::Refresh()
{
    doc_.set_title(doc_.title());
    if (auto *frame = dynamic_cast<QWidget *>(logview_frame(this))) frame->setWindowTitle(doc_.title());
    const int rc = browser_.Refresh(doc_.GetSite(), doc_.GetDatabase());
    if (rc != 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_REFRESH_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return rc;
    }
    // New pages get their tab at the end.
    const auto &pages = browser_.Pages();
    for (size_t i = lists_.size(); i < pages.size(); ++i) {
        auto *list = new CReportCtrl(tabs_);
        list->setObjectName(QStringLiteral("list%1").arg(kLogViewListId));
        const unsigned titles[] = {vqxw::IDS_LOGDATA_COL_NAME, vqxw::IDS_LOGDATA_COL_RECORDS,
                                   vqxw::IDS_LOGDATA_COL_FROM, vqxw::IDS_LOGDATA_COL_TO};
        for (int c = 0; c < 4; ++c) {
            CReportModel::structSUBITEM def;
            def.title = vqxw::load_string(titles[c]).toStdString();
            def.width = 100;
            const int d = list->DefineColumn(c, def);
            list->ActivateColumn(d, c);
        }
        lists_.push_back(list);
        const bool block = tabs_->blockSignals(true);
        tabs_->addTab(list, vqxw::load_string(LogBrowserTabCaption(pages[i].kind)));
        tabs_->blockSignals(block);
        LayoutColumns(list);
    }
    for (size_t i = 0; i < pages.size(); ++i) FillPage(i);
    if (initialised_) {
        QString text;
        if (browser_.StatusText(static_cast<size_t>(std::max(0, tabs_->currentIndex())),
                                doc_.GetDatabase(), &text) == 0)
            SetStatus(text);
    }
    return 0;
}

void CViewLogData::FillPage(size_t index)
{
    CReportCtrl *list = lists_[index];
    const log_browser_page_t &page = browser_.Pages()[index];
    list->DeleteAllItems();
    for (const log_browser_row_t &row : page.rows) {
        const int item = list->InsertItem(list->GetItemCount(), row.display.toUtf8().constData());
        list->SetItemText(item, 1, LogBrowserCountText(row.type, row.count).toStdString());
        list->SetItemTextEx(item, 2, LogBrowserTimeText(row.count, row.first, false).toStdString(),
                            row.first, true);
        list->SetItemTextEx(item, 3, LogBrowserTimeText(row.count, row.last, true).toStdString(),
                            row.last, true);
        list->SetItemData(item, row.type);
    }
}

void CViewLogData::SelectPage(int index)
{
    if (index < 0 || index >= tabs_->count()) return;
    if (tabs_->currentIndex() != index) {
        const bool block = tabs_->blockSignals(true);
        tabs_->setCurrentIndex(index);
        tabs_->blockSignals(block);
    }
    QString text;
    if (browser_.StatusText(static_cast<size_t>(index), doc_.GetDatabase(), &text) != 0) {
        text = vqxw::load_string(vqxw::IDS_LOGDATA_PAGE_ERROR);
        vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    }
    SetStatus(text);
}

void CViewLogData::SetStatus(const QString &text)
{
    status_ = text;
    if (CViewFrame *frame = logview_frame(this)) frame->SetStatusText(text);
}

void CViewLogData::SetFilterText(const QString &text)
{
    filter_edit_->setText(text);
    CheckFilter();
}

void CViewLogData::CheckFilter()
{
    if (browser_.SetFilter(filter_edit_->text())) Refresh();
}

// ---- the templates ----

void LogDataSetBrowserTemplates(vqxw::doc_template_registry &templates)
{
    for (const auto &tpl : templates.templates()) {
        if (tpl->view_class != QLatin1String(CViewLogData::kViewClass)) continue;
        const bool file = tpl->document_class == QLatin1String(CDocLogDataFDB::kClassName);
        if (file)
            tpl->make_document = [] { return std::make_unique<CDocLogDataFDB>(); };
        else
            tpl->make_document = [] { return std::make_unique<CDocLogDataCache>(); };
        tpl->make_view = [](vqxw::document &doc) -> QWidget * {
            auto *log_doc = dynamic_cast<CDocLogData *>(&doc);
            return log_doc != nullptr ? new CViewLogData(*log_doc) : nullptr;
        };
        tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
            QMdiArea *mdi = LogDataMdiArea();
            if (mdi == nullptr) return nullptr;
            auto *frame = new CChildFrame;
            if (!frame->Create(view, mdi, QRect())) {
                delete frame;
                return nullptr;
            }
            frame->CreateStatusBar();
            if (auto *browser = qobject_cast<CViewLogData *>(view)) browser->OnInitialUpdate();
            return frame;
        };
    }
}

#include "moc_view_log_data.cpp"
