// The variable report view (view_report_var.h).
#include "logdata/view_report_var.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/view_frame.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_pane.h"
#include "logdata/log_report_dialog.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

constexpr int32_t kRvarTextType = 17;
constexpr size_t kRvarCommentTextMax = kReportCommentRecordSize - 4 - 1;
constexpr size_t kRvarItemTextMax = 1023;

// The length of text cut to at most max bytes, never inside a UTF-8 character.
size_t rvar_cut(const char *text, size_t length, size_t max)
{
    if (length <= max) return length;
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::vector<ReportSeries> rvar_series_of(const std::vector<SeriesChoice> &chosen)
{
    std::vector<ReportSeries> out;
    for (const SeriesChoice &c : chosen) out.push_back({c.name, c.type, c.pos});
    return out;
}

std::vector<SeriesChoice> rvar_choices_of(const std::vector<ReportSeries> &series)
{
    std::vector<SeriesChoice> out;
    for (const ReportSeries &s : series) out.push_back({s.name, s.type, s.position});
    return out;
}

report_align_t rvar_align_of(const ReportAlignOptions &a, int32_t vertically)
{
    report_align_t out;
    out.enable = a.align_enable;
    out.move = a.move;
    out.equal_enable = a.equal_enable;
    out.equal = a.equal;
    out.fill_enable = a.fill_enable;
    out.fill_average = a.fill_average;
    out.vertically = vertically;
    return out;
}

ReportAlignOptions rvar_options_of(const report_align_t &a)
{
    return {a.enable, a.move, a.equal_enable, a.equal, a.fill_enable, a.fill_average};
}

// The document's tables for the settings dialog, with the site's rights, names and cache.
void rvar_tables(CLogDataTablesOfDb &tables, CDocLogData &doc)
{
    CSite *site = doc.GetSite();
    tables.can_read = [site](const std::string &name) {
        return LogDataTableVisible(site, VQXDB_TYPE_DATA, name.c_str());
    };
    LogDataDocTables(tables, doc);
    tables.fill_requests = [&doc](const std::vector<log_cache_request_t> &requests, QWidget *parent) {
        return doc.UpdateCache(requests, true, true, parent, true) != 0;
    };
}

} // namespace

report_comment_record_t ReportCommentRecord(uint32_t time, const char *text)
{
    report_comment_record_t r{};
    for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(time >> (8 * i));
    if (text == nullptr) return r;
    const size_t length = rvar_cut(text, strnlen(text, kRvarCommentTextMax + 1), kRvarCommentTextMax);
    std::memcpy(r.data() + 4, text, length);
    return r;
}

std::string ReportCellDisplayText(const ReportCell *cell)
{
    if (cell == nullptr || cell->text == nullptr) return std::string();
    std::string out;
    for (const char *p = cell->text; *p != 0; ++p) {
        if (*p == '\n')
            out += "   ";
        else
            out += *p;
    }
    if (cell->moved != 0) out += " *";
    out.resize(rvar_cut(out.c_str(), out.size(), kRvarItemTextMax));
    return out;
}

CViewLogDataReportVar::CViewLogDataReportVar(CDocLogData &doc, QWidget *parent) : CTableView(parent), doc_(doc)
{
    setObjectName(QLatin1String(kViewClass));
    m_settlePause = [] { QThread::msleep(kSettlePauseMs); };
    const QPointer<CViewLogDataReportVar> self(this);
    GetReportCtrl().SetParent([self](CReportModel::notification &n) -> intptr_t {
        return self ? self->OnReportNotify(n) : 0;
    });
}

CViewLogDataReportVar::~CViewLogDataReportVar()
{
    GetReportCtrl().SetParent({});
    LogDataSetCurrentView(nullptr, this);
    FreeReportCells(cells_);
}

void CViewLogDataReportVar::SetVariables(const std::vector<ReportSeries> &series) { series_ = series; }

void CViewLogDataReportVar::OnInitialUpdate()
{
    GetReportCtrl().SetStyle(kReportStyle);
    CTableView::OnInitialUpdate();
    CreateFrameToolBar(kToolBar);
    if (ToolBar() != nullptr) {
        for (QAction *action : ToolBar()->actions())
            if (vqxw::action_command(action) == kCmdDeleteComment)
                action->setToolTip(vqxw::load_string(kCmdDeleteComment).section(QLatin1Char('\n'), 1));
    }
    if (CViewFrame *frame = Frame()) {
        vqxw::command_map &commands = frame->Commands().commands();
        const QPointer<CViewLogDataReportVar> self(this);
        commands.on(kCmdSettings, [self](unsigned) { if (self) self->OnSettings(); });
        commands.on(
            kCmdDeleteComment, [self](unsigned) { if (self) self->OnDeleteComment(); },
            [self](vqxw::command_ui &ui) { ui.enable(self && self->CanDeleteComment()); });
        frame->Commands().update_tool_bars();
    }
    const QString title = vqxw::format_string(vqxw::IDS_LOG_REPORT_VAR_TITLE, doc_.title());
    doc_.set_title(title);
    setWindowTitle(title);
    if (QWidget *frame = doc_.frame_of(this)) frame->setWindowTitle(title);
    if (CViewFrame *frame = Frame())
        if (auto *w = dynamic_cast<QWidget *>(frame)) w->setWindowTitle(title);
    const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
    if (record != nullptr && record->kind == CProfileView::kReportVar) InitFromViewState(*record);
    Reload();
    LogDataSetCurrentView(this);
}

void CViewLogDataReportVar::InitFromViewState(const CProfileView::ProfileWnd &record)
{
    CSite *site = doc_.GetSite();
    vqxdb_t *db = doc_.GetDatabase();
    m_from = record.timeMin;
    m_to = record.timeMax;
    m_timeMode = record.timeSpan;
    // The stored ends stand in where the data's oldest or newest time cannot be read.
    int64_t oldest = m_from, newest = m_to;
    if (db != nullptr && vqxdb_lock(db, false) == 0) {
        int32_t t = 0;
        if (vqxdb_type_get_time_min(db, VQXDB_TYPE_DATA, &t) == 0) oldest = static_cast<uint32_t>(t);
        if (vqxdb_type_get_time_max(db, VQXDB_TYPE_DATA, &t) == 0) newest = static_cast<uint32_t>(t);
        vqxdb_unlock(db);
    }
    if (m_timeMode >= 0 && m_timeMode < kTimeRangePresetCount) {
        const time_range_t r = TimeRangePresetRange(m_timeMode, oldest, newest, m_from, m_to, sys_time_now());
        m_from = static_cast<uint32_t>(r.start);
        m_to = static_cast<uint32_t>(r.end);
    }
    m_align = {record.reportAlignEnable,      record.reportAlignMove,       record.reportAlignEqualEnable,
               record.reportAlignEqual,       record.reportAlignFillEnable, record.reportAlignFillAv};
    m_vertically = record.reportAlignVertically;
    series_.clear();
    std::vector<log_cache_request_t> requests;
    for (const CProfileView::Series &s : record.series) {
        bool exists = false;
        if (db != nullptr && vqxdb_lock(db, false) == 0) {
            exists = vqxdb_table_find(db, s.type, s.name.c_str()) != nullptr;
            vqxdb_unlock(db);
        }
        if (!exists || (site != nullptr && !LogDataTableVisible(site, s.type, s.name.c_str()))) continue;
        series_.push_back({s.name, s.type, s.position});
        requests.push_back({s.type, s.name, static_cast<int32_t>(m_from), static_cast<int32_t>(m_to)});
    }
    if (!requests.empty()) doc_.UpdateCache(requests, false, false, this, true);
}

bool CViewLogDataReportVar::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    CSite *site = doc_.GetSite();
    if (site == nullptr) return false;
    record.kind = CProfileView::kReportVar;
    record.site = LogDataSiteOwnName(site).toStdString();
    record.timeMin = m_from;
    record.timeMax = m_to;
    record.timeSpan = m_timeMode;
    record.reportAlignEnable = m_align.align_enable;
    record.reportAlignMove = m_align.move;
    record.reportAlignEqualEnable = m_align.equal_enable;
    record.reportAlignEqual = m_align.equal;
    record.reportAlignFillEnable = m_align.fill_enable;
    record.reportAlignFillAv = m_align.fill_average;
    record.reportAlignVertically = m_vertically;
    record.series.clear();
    for (const ReportSeries &s : series_) {
        CProfileView::Series e;
        e.name = s.name.substr(0, rvar_cut(s.name.c_str(), s.name.size(), 80));
        e.type = s.type;
        e.position = s.position;
        record.series.push_back(e);
    }
    record.keep = 1;
    return true;
}

bool CViewLogDataReportVar::event(QEvent *e)
{
    if (e->type() == vqxw::message_event::type()) {
        auto *m = static_cast<vqxw::message_event *>(e);
        if (m->msg() == vqxw::WM_SAVE_VIEW_STATE && m->lparam() != 0) {
            const bool handled =
                CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(m->lparam()));
            m->set_result(handled ? 1 : 0);
        }
        return true;
    }
    return CTableView::event(e);
}

void CViewLogDataReportVar::Reload()
{
    FillReport();
    std::string from, to;
    FormatDateTime(from, m_from);
    FormatDateTime(to, m_to);
    status_ = vqxw::format_string(vqxw::IDS_LOG_REPORT_VAR_STATUS, from.c_str(), to.c_str());
    SetStatusText(status_);
    update();
    GetReportCtrl().viewport()->update();
}

void CViewLogDataReportVar::UpdateTablesCache()
{
    vqxdb_t *db = doc_.GetDatabase();
    if (series_.empty() || db == nullptr) return;
    std::vector<log_cache_request_t> requests;
    for (const ReportSeries &s : series_) {
        CLogDataLock lock(db);
        if (lock.Lock() == 0) return;
        const bool missing = vqxdb_table_find(db, s.type, s.name.c_str()) == nullptr;
        if (lock.Unlock() == 0) return;
        if (missing) continue;
        requests.push_back({s.type, s.name, static_cast<int32_t>(m_from), static_cast<int32_t>(m_to)});
    }
    if (!requests.empty()) doc_.UpdateCache(requests, true, true, this, false);
}

bool CViewLogDataReportVar::FillReport()
{
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr) return false;
    has_comments_ = false;
    CReportCtrl &report = GetReportCtrl();
    report.SetRedraw(false);
    report.SetItemCount(0);
    report.DeleteAllItems();
    report.DeleteAllColumns();
    FreeReportCells(cells_);
    selection_.clear();
    rows_ = 0;
    UpdateTablesCache();

    // What the worker leaves for this thread.
    struct rvar_column {
        unsigned id;
        std::string title;
        int width;
    };
    std::vector<rvar_column> columns;
    std::vector<std::pair<unsigned, bool>> boxes;
    report_grid_result result;
    report_cells_t cells;
    int32_t rc = 0;
    bool ran = false;
    bool locked = false;
    const bool vertical = m_vertically != 0;
    columns_ = vertical ? 3 : static_cast<int>(series_.size()) + 1;
    ReportAlignOptions opts = m_align;
    const std::vector<ReportSeries> series = series_;
    CSite *site = doc_.GetSite();
    // The column titles' display names, taken here (they read the site's variables).
    std::map<std::string, std::string> names;
    for (const ReportSeries &s : series) names[s.name] = LogDataDisplayName(site, s.name.c_str()).toStdString();
    const char separator = FormatDecimalSeparator();
    const int32_t from = static_cast<int32_t>(m_from), to = static_cast<int32_t>(m_to);

    const log_progress_body_t body = [&](const log_progress_fn &progress) -> int {
        ran = true;
        CLogDataLock lock(db);
        if (lock.Lock() == 0) return 0;
        locked = true;
        report_grid_host host;
        host.progress = [&progress](int percent, unsigned) { return progress(percent) != 0; };
        host.box = [&boxes](unsigned id, bool error) { boxes.emplace_back(id, error); };
        host.display_name = [&names](const std::string &name) {
            const auto it = names.find(name);
            return it != names.end() ? it->second : name;
        };
        host.add_column = [&columns](unsigned id, const std::string &title, int width) {
            columns.push_back({id, title, width});
        };
        host.decimal_separator = separator;
        rc = vertical ? BuildVerticalList(site, db, cells, series, from, to, &host, &result)
                      : BuildReportGrid(site, db, cells, opts, series, from, to, &host, &result);
        lock.Unlock();
        return 0;
    };
    LogDataRunProgress(site, this, vqxw::IDS_LOG_REPORT_PROCESSING, body);
    if (!ran || !locked) {
        report.SetRedraw(true);
        return false;
    }
    if (!vertical) m_align = opts;
    cells_ = std::move(cells);
    rows_ = rc == 0 ? result.rows : 0;
    int position = 0;
    const QFontMetrics metrics(report.font());
    const QFontMetrics header(report.GetHeaderCtrl()->font());
    for (const rvar_column &c : columns) {
        const std::string title = c.id != 0 ? vqxw::load_string(c.id).toStdString() : c.title;
        int width = c.width;
        if (width == REPORT_COLUMN_REST) {
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            width = std::max(100, report.viewport()->width() - bar - 435);
        } else if (width == REPORT_COLUMN_AUTO) {
            // The control cannot measure texts it does not hold: the title and the first rows'.
            width = header.horizontalAdvance(QString::fromStdString(title));
            for (uint32_t r = 0; r < std::min<uint32_t>(rows_, 200); ++r)
                width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(GetItemText(static_cast<int>(r), position))));
            width += 16;
        }
        AddColumn(position++, title.c_str(), 0, width);
    }
    has_comments_ = result.has_comments;
    selection_.assign(rows_, 0);
    report.SetItemCount(static_cast<int>(rows_));
    QString footer;
    if (!vertical && result.moved) footer = vqxw::load_string(vqxw::IDS_LOG_REPORT_MOVED_NOTE);
    if (!result.integrity_ok) footer = vqxw::load_string(vqxw::IDS_LOGDATA_INTEGRITY);
    SetInfoText(rc == 0 ? footer : QString());
    report.SetRedraw(true);
    for (const auto &[id, error] : boxes)
        vqxw::message_box(this, vqxw::load_string(id), QString(),
                          vqxw::MB_OK | (error ? vqxw::MB_ICONERROR : vqxw::MB_ICONWARNING));
    if (CViewFrame *frame = Frame()) frame->Commands().update_tool_bars();
    if (rc != 0) {
        CDocLogData::ShowDatabaseError(db, rc, QString());
        return false;
    }
    return true;
}

std::string CViewLogDataReportVar::GetItemText(int row, int column) const
{
    if (row < 0 || column < 0 || column >= columns_) return std::string();
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
    return ReportCellDisplayText(index < cells_.size() ? cells_[index] : nullptr);
}

void CViewLogDataReportVar::OnItemStateChanged(int row, uint32_t state)
{
    if (row < 0 || static_cast<size_t>(row) >= selection_.size()) return;
    selection_[static_cast<size_t>(row)] = (state & RCIS_SELECTED) != 0 ? 1 : 0;
    // The control's copy of the row holds the state it fetched: fetch it again.
    GetReportCtrl().InvalidateCachedItem(row);
}

intptr_t CViewLogDataReportVar::OnReportNotify(CReportModel::notification &n)
{
    switch (n.code) {
    case RCN_GETDISPINFO:
        if (n.info == nullptr) return 0;
        if (n.subItem >= 0) n.info->text = GetItemText(n.item, n.subItem);
        if (n.item >= 0 && static_cast<size_t>(n.item) < selection_.size() &&
            selection_[static_cast<size_t>(n.item)] == 1) {
            n.info->nMask |= RCIF_STATE;
            n.info->nState |= RCIS_SELECTED;
        }
        return 1;
    case RCN_ITEMCHANGED:
        OnItemStateChanged(n.item, n.state);
        return 0;
    default:
        return 0;
    }
}

void CViewLogDataReportVar::OnSettings()
{
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr) return;
    CLogDataTablesOfDb tables(db);
    rvar_tables(tables, doc_);
    std::vector<SeriesChoice> chosen = rvar_choices_of(series_);
    CDialogLogDataReport dialog(this);
    dialog.m_tables = &tables;
    dialog.m_site_name = doc_.GetSite() != nullptr ? LogDataSiteOwnName(doc_.GetSite()).toStdString() : std::string();
    dialog.m_configuration = true;
    dialog.m_selection = &chosen;
    dialog.m_preset = m_timeMode;
    dialog.m_start = m_from;
    dialog.m_end = m_to;
    dialog.m_profile = m_profileName;
    dialog.m_align = rvar_align_of(m_align, m_vertically);
    if (dialog.DoModal() != vqxw::IDOK) return;
    series_ = rvar_series_of(chosen);
    m_align = rvar_options_of(dialog.m_align);
    m_vertically = dialog.m_align.vertically;
    m_from = static_cast<uint32_t>(std::max<int64_t>(dialog.m_start, 0));
    m_to = static_cast<uint32_t>(std::max<int64_t>(dialog.m_end, 0));
    m_timeMode = dialog.m_preset;
    m_profileName = dialog.m_profile;
    Reload();
}

int32_t CViewLogDataReportVar::TableUpdateId(const std::string &name, bool *found) const
{
    *found = false;
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr || vqxdb_lock(db, false) != 0) return 0;
    int32_t id = 0;
    if (const vqxdb_table_t *t = vqxdb_table_find(db, kRvarTextType, name.c_str())) {
        *found = true;
        id = t->update_id;
    }
    vqxdb_unlock(db);
    return id;
}

void CViewLogDataReportVar::OnDeleteComment()
{
    CSite *site = doc_.GetSite();
    if (site == nullptr || !CanDeleteComment()) return;
    const auto cannot = [this] {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_REPORT_VAR_CANNOT_DELETE), QString(), vqxw::MB_OK);
    };
    const int row = GetReportCtrl().GetFirstSelectedItem();
    if (row < 0 || static_cast<uint32_t>(row) >= rows_) {
        cannot();
        return;
    }
    // The tables whose comment went, with the cache's change counter noted before.
    std::vector<std::pair<std::string, int32_t>> noted;
    bool deleted = false;
    bool refused = false;
    const std::vector<ReportSeries> series = series_;
    for (size_t i = 0; i < series.size() && !refused; ++i) {
        if (series[i].type != kRvarTextType) continue;
        const size_t index = static_cast<size_t>(row) * static_cast<size_t>(columns_) + 1 + i;
        const ReportCell *cell = index < cells_.size() ? cells_[index] : nullptr;
        if (cell == nullptr || cell->moved != 0 || cell->text == nullptr || cell->text[0] == 0) continue;
        const report_comment_record_t record = ReportCommentRecord(cell->time, cell->text);
        const QString question = vqxw::format_string(vqxw::IDS_LOG_REPORT_VAR_DELETE_QUESTION, cell->text);
        if (vqxw::message_box(this, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES) {
            refused = true;
            break;
        }
        bool found = false;
        const int32_t update = TableUpdateId(series[i].name, &found);
        if (!LogDataDeleteComment(site, series[i].name, record.data(), record.size())) {
            Reload();
            return;
        }
        deleted = true;
        if (found && update != 0) noted.emplace_back(series[i].name, update);
    }
    if (!deleted) {
        if (!refused) cannot();
        return;
    }
    // A comment already deleted leaves the screen even when a later question was refused.
    for (int check = 0; check < kSettleChecks && !noted.empty(); ++check) {
        std::erase_if(noted, [this](const std::pair<std::string, int32_t> &n) {
            bool found = false;
            const int32_t now = TableUpdateId(n.first, &found);
            return !found || now > n.second;
        });
        if (noted.empty() || check + 1 == kSettleChecks) break;
        if (m_settlePause) m_settlePause();
    }
    Reload();
}

// ---- the template and the opener ----

namespace {

// The settings dialog for the chosen tables, then the new frame whose view takes its choice.
bool rvar_open(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request)
{
    vqxdb_t *db = doc.GetDatabase();
    if (db == nullptr || !tpl.make_view || !tpl.make_frame) return false;
    CLogDataTablesOfDb tables(db);
    rvar_tables(tables, doc);
    std::vector<SeriesChoice> chosen;
    CDialogLogDataReport dialog(LogDataMdiArea());
    dialog.m_tables = &tables;
    dialog.m_site_name = doc.GetSite() != nullptr ? LogDataSiteOwnName(doc.GetSite()).toStdString() : std::string();
    dialog.m_initial_names = request.series;
    dialog.m_selection = &chosen;
    if (dialog.DoModal() != vqxw::IDOK) return false;
    return LogDataAddPane<CViewLogDataReportVar>(doc, tpl, [&](CViewLogDataReportVar &view) {
        view.m_from = static_cast<uint32_t>(std::max<int64_t>(dialog.m_start, 0));
        view.m_to = static_cast<uint32_t>(std::max<int64_t>(dialog.m_end, 0));
        view.m_timeMode = dialog.m_preset;
        view.m_profileName = dialog.m_profile;
        view.m_align = rvar_options_of(dialog.m_align);
        view.m_vertically = dialog.m_align.vertically;
        view.SetVariables(rvar_series_of(chosen));
    });
}

} // namespace

void LogDataSetReportVarTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataReportVar>(templates);
    LogDataSetPaneOpener(CViewLogDataReportVar::kViewClass, rvar_open);
}

#include "moc_view_report_var.cpp"
