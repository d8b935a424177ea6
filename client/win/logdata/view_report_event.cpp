// The event report view (view_report_event.h).
#include "logdata/view_report_event.h"

#include <QPointer>
#include <QStringList>

#include "common/list.h"
#include "common/sys/time.h"
#include "controls/format.h"
#include "controls/view_frame.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/event_report.h"
#include "logdata/log_data_read.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_filter_dialog.h"
#include "logdata/log_pane.h"
#include "logdata/log_time_range_dialog.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

QString evview_time(int32_t t)
{
    std::string s;
    FormatDateTime(s, static_cast<uint32_t>(t));
    return QString::fromStdString(s);
}

// The tables of the document for the time-range dialog.
void evview_tables(CDocLogData &doc, CLogDataTablesOfDb &tables)
{
    LogDataDocTables(tables, doc);
}

// The time-range dialog over the document for the type and table; true on OK with the range.
bool evview_ask_range(CDocLogData &doc, QWidget *parent, int32_t type, const std::string &table, int32_t *from,
                      int32_t *to, int *range, bool given)
{
    CLogDataTablesOfDb tables(doc.GetDatabase());
    evview_tables(doc, tables);
    CDialogLogDataTimeRange dialog(parent);
    dialog.m_tables = &tables;
    dialog.m_type = type;
    dialog.m_table = table;
    if (given) {
        dialog.m_start = *from;
        dialog.m_end = *to;
        dialog.m_preset = *range;
    }
    if (dialog.DoModal() != vqxw::IDOK) return false;
    *from = static_cast<int32_t>(dialog.m_start);
    *to = static_cast<int32_t>(dialog.m_end);
    *range = dialog.m_preset;
    return true;
}

} // namespace

CViewLogDataReportEvent::CViewLogDataReportEvent(CDocLogData &doc, QWidget *parent)
    : vqxw::window<CTableView>(parent), doc_(doc)
{
    setObjectName(QString::fromLatin1(kViewClass));
}

CViewLogDataReportEvent::~CViewLogDataReportEvent() { LogDataSetCurrentView(nullptr, this); }

QString CViewLogDataReportEvent::TableDisplayName(const std::string &name) const
{
    return LogDataDisplayName(doc_.GetSite(), name.c_str());
}

void CViewLogDataReportEvent::OnInitialUpdate()
{
    CTableView::OnInitialUpdate();
    CreateFrameToolBar(kToolBar);
    CreateFilterBox();
    if (CViewFrame *frame = Frame()) {
        vqxw::command_map &commands = frame->Commands().commands();
        const QPointer<CViewLogDataReportEvent> self(this);
        commands.on(vqxw::ID_EVREP_TIME_RANGE, [self](unsigned) { if (self) self->OnTimeRange(); });
        commands.on(vqxw::ID_EVREP_KEY_FILTER, [self](unsigned) { if (self) self->OnKeyFilter(); });
        frame->Commands().update_tool_bars();
    }
    const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
    if (record != nullptr && record->kind == CProfileView::kReportEvent) ApplyViewState(*record);
    if (!m_table.empty() || m_type == VQXDB_TYPE_SN_LOCK) InitColumns();
}

void CViewLogDataReportEvent::InitColumns()
{
    if (columns_set_) return;
    columns_set_ = true;
    const QString name = m_type == VQXDB_TYPE_SN_LOCK ? vqxw::load_string(vqxw::IDS_LOGDATA_SN_LOCKS)
                                                      : TableDisplayName(m_table);
    // The frame's caption; the document's own title stays the source's, which other views of
    // the document show in theirs.
    const QString title = vqxw::format_string(vqxw::IDS_EVREP_TITLE, doc_.title(), name);
    setWindowTitle(title);
    if (CViewFrame *frame = Frame())
        if (auto *w = dynamic_cast<QWidget *>(frame)) w->setWindowTitle(title);
    const std::vector<event_report_column_t> columns = EventReportColumns(m_type);
    for (size_t c = 0; c < columns.size(); ++c) {
        // The last column takes what the others leave of the client width; a view not laid out
        // yet has no width to give, so it keeps room for its text.
        const int width = columns[c].width >= 0 ? columns[c].width : std::max(kMinFreeWidth, GetFreeWidth());
        AddColumn(static_cast<int>(c), columns[c].title, 0, width);
    }
    Reload(true);
    LogDataSetCurrentView(this);
}

void CViewLogDataReportEvent::ApplyViewState(const CProfileView::ProfileWnd &record)
{
    m_type = record.reportType;
    m_table = record.name;
    m_from = static_cast<int32_t>(record.timeMin);
    m_to = static_cast<int32_t>(record.timeMax);
    m_range = record.timeSpan;
    vqxdb_t *db = doc_.GetDatabase();
    int32_t oldest = m_from, newest = m_to;
    if (db != nullptr && vqxdb_lock(db, false) == 0) {
        int32_t t = 0;
        if (vqxdb_type_get_time_min(db, m_type, &t) == 0) oldest = t;
        if (vqxdb_type_get_time_max(db, m_type, &t) == 0) newest = t;
        vqxdb_unlock(db);
    }
    const time_range_t r =
        EventReportRestoredRange(m_range, oldest, newest, m_from, m_to, clock ? clock() : sys_time_now());
    m_from = static_cast<int32_t>(r.start);
    m_to = static_cast<int32_t>(r.end);
    QStringList names;
    if (!m_table.empty()) names << QString::fromStdString(m_table);
    doc_.UpdateCacheForTables(m_type, names, m_from, m_to, false, false, this, false);
}

void CViewLogDataReportEvent::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    CSite *site = doc_.GetSite();
    if (site == nullptr) {
        record.kind = -1;
        return;
    }
    record.kind = CProfileView::kReportEvent;
    record.site = LogDataSiteOwnName(site).toStdString();
    record.name = m_table;
    record.reportType = m_type;
    record.timeMin = static_cast<uint32_t>(m_from);
    record.timeMax = static_cast<uint32_t>(m_to);
    record.timeSpan = m_range;
    record.keep = 1;
}

bool CViewLogDataReportEvent::FillRows(vqxdb_table_t *table, bool first)
{
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    vqxdb_t *db = doc_.GetDatabase();
    const int rc = ReadLogDataTable(doc_.GetSite(), db, table, m_from, m_to, &records, &days);
    if (list_count(&days) != 0) intact_ = false;
    if (rc != 0) {
        list_destroy(&records);
        list_destroy(&days);
        GetReportCtrl().SetRedraw(true);
        CDocLogData::ShowDatabaseError(db, rc, QString());
        return false;
    }
    const vqxdb_type_row_t *row = vqxdb_type_row(m_type);
    const size_t size = row != nullptr ? static_cast<size_t>(row->size) : 0;
    const QString display = m_type == VQXDB_TYPE_SN_LOCK ? TableDisplayName(table->name) : QString();
    const bool keyed = EventReportTypeHasKeys(m_type);
    CReportCtrl &report = GetReportCtrl();
    list_node_t *it = list_first(&records);
    while (const void *record = list_next(&records, &it)) {
        event_report_row_t r;
        if (!EventReportRowFromRecord(m_type, record, size, display, &r)) continue;
        if (keyed) {
            const auto found = m_keys.find(r.key);
            if (first) {
                int shown = 1;
                if (m_type == VQXDB_TYPE_WATERING_DONE && !m_filter.isEmpty()) shown = r.key == m_filter ? 1 : 0;
                m_keys[r.key] = shown;
                if (shown == 0) continue;
            } else if (found == m_keys.end()) {
                m_keys.emplace(r.key, 1);
            } else if (found->second == 0) {
                continue;
            }
        }
        const std::string head = r.texts.isEmpty() ? std::string() : r.texts.front().toStdString();
        const int item = report.AddItem(head.c_str());
        for (qsizetype c = 1; c < r.texts.size(); ++c)
            report.SetItemText(item, static_cast<int>(c), r.texts[c].toStdString());
        for (const auto &[column, time] : r.times)
            report.SetItemTextEx(item, column, r.texts.value(column).toStdString(), time, true);
    }
    list_destroy(&records);
    list_destroy(&days);
    return true;
}

void CViewLogDataReportEvent::Reload(bool first)
{
    intact_ = true;
    records_ = 0;
    CReportCtrl &report = GetReportCtrl();
    report.DeleteAllItems();
    report.SetRedraw(false);
    vqxdb_t *db = doc_.GetDatabase();
    CLogDataLock lock(db);
    if (db == nullptr || lock.Lock() == 0) {
        report.SetRedraw(true);
        return;
    }
    if (m_type == VQXDB_TYPE_SN_LOCK) {
        vqxdb_iter_t iter{};
        for (vqxdb_table_t *t = vqxdb_table_first(db, &iter); t != nullptr; t = vqxdb_table_next(db, &iter)) {
            if (t->type != VQXDB_TYPE_SN_LOCK) continue;
            records_ += static_cast<uint32_t>(std::max<int32_t>(0, t->rec_count));
            if (!FillRows(t, first)) return;
        }
    } else {
        vqxdb_table_t *t = vqxdb_table_find(db, m_type, m_table.c_str());
        if (t == nullptr) {
            report.SetRedraw(true);
            return;
        }
        records_ = static_cast<uint32_t>(std::max<int32_t>(0, t->rec_count));
        if (!FillRows(t, first)) return;
    }
    if (lock.Unlock() == 0) {
        report.SetRedraw(true);
        return;
    }
    if (!m_filter.isEmpty()) report.FilterItems(m_filter.toUpper().toStdString());
    status_ = vqxw::format_string(vqxw::IDS_EVREP_STATUS, static_cast<unsigned>(ShownRowCount()), records_,
                                  evview_time(m_from), evview_time(m_to));
    SetStatusText(status_);
    if (report.GetItemCount() == 0) report.AddItem(vqxw::load_string(vqxw::IDS_EVREP_NO_DATA).toStdString().c_str());
    report.SetRedraw(true);
    if (!intact_)
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_INTEGRITY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
}

int CViewLogDataReportEvent::ShownRowCount() const
{
    const CReportCtrl &report = GetReportCtrl();
    int shown = 0;
    for (int item = 0; item < report.GetItemCount(); ++item) {
        const CReportModel::structITEM *it = report.GetItemStruct(item);
        if (it != nullptr && (it->state & RCIS_FILTERED) == 0) ++shown;
    }
    return shown;
}

bool CViewLogDataReportEvent::OnTimeRange()
{
    int32_t from = m_from, to = m_to;
    int range = m_range;
    if (!evview_ask_range(doc_, this, m_type, m_type == VQXDB_TYPE_SN_LOCK ? std::string() : m_table, &from, &to,
                          &range, true))
        return false;
    m_from = from;
    m_to = to;
    m_range = range;
    Reload(false);
    return true;
}

bool CViewLogDataReportEvent::OnKeyFilter()
{
    CDialogLogDataFilter dialog(this);
    dialog.m_map = &m_keys;
    dialog.m_title = EventReportKeyCaption(m_type);
    if (dialog.DoModal() != vqxw::IDOK) return false;
    Reload(false);
    return true;
}

intptr_t CViewLogDataReportEvent::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        if (lparam != 0) CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    }
    return vqxw::window<CTableView>::on_message(msg, wparam, lparam);
}

// ---- the template and the opener ----

namespace {

bool evview_open(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request)
{
    if (doc.GetDatabase() == nullptr || !tpl.make_view || !tpl.make_frame) return false;
    int32_t from = 0, to = 0;
    int range = -1;
    const std::string table = request.table_type == VQXDB_TYPE_SN_LOCK ? std::string() : request.table;
    if (!evview_ask_range(doc, LogDataMdiArea(), request.table_type, table, &from, &to, &range, false))
        return false;
    return LogDataAddPane<CViewLogDataReportEvent>(doc, tpl, [&](CViewLogDataReportEvent &view) {
        view.m_table = request.table;
        view.m_type = request.table_type;
        view.m_from = from;
        view.m_to = to;
        view.m_range = range;
        view.m_filter = request.extra_text;
    });
}

} // namespace

void LogDataSetReportEventTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataReportEvent>(templates);
    LogDataSetPaneOpener(CViewLogDataReportEvent::kViewClass, evview_open);
}

#include "moc_view_report_event.cpp"
