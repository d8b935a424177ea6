// The info-pack view (view_info_pack.h).
#include "logdata/view_info_pack.h"

#include "logdata/log_pane.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

#include "common/sys/time.h"
#include "controls/controls_string_ids.h"
#include "controls/report_ctrl.h"
#include "controls/report_model.h"
#include "controls/view_frame.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_info_pack_dialog.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/series_list.h"
#include "logdata/view_log_graph.h"
#include "ui/command.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Shows one info pack as a two-column tree and exports the same report to a text file. A key of
// table and pack number drives everything: the opener or a saved profile record sets it before
// OnInitialUpdate, and the settings dialog replaces it through LoadPack. Load then refreshes the
// cache, reads the pack and its entities under the database lock, and hands them to ShowPack,
// which turns report rows into tree items. ReportEnv supplies the report builder with database,
// cache, progress and clock callbacks, so the tree and the export share one formatter. The frame's
// commands reach the pane through a guarded reference, because they may outlive it.
vqxw::slot<bool(QWidget *, CSite &, const std::string &, uint32_t)> logdata_info_pack_sheet{
    "logdata_info_pack_sheet"};

namespace {

constexpr uint32_t ipview_report_style = RCS_TREE | RCS_TOOLTIPS | RCS_NOSORT;
// The tool bar's buttons are labelled (list style), at the top of the frame.
constexpr unsigned ipview_bar_style = 0x1800;
constexpr unsigned ipview_frame_style = 0x0234;
// The columns' titles ("Parametr", "Wartość") are the device reports' texts.
constexpr unsigned ipview_name_title = 490;
constexpr unsigned ipview_value_title = 491;
// The box of a missing map ("the map files are not installed ..."), the device folder's text.
constexpr unsigned ipview_no_map = 3891;
// The packs' table is brought into the cache up to a day ahead of now.
constexpr int32_t ipview_cache_ahead = 86400;

using ipview_self = LogDataPaneSelf<CViewLogDataInfoPack>;

// The report control on a white background.
class ipview_report_ctrl : public CReportCtrl {
public:
    explicit ipview_report_ctrl(QWidget *parent) : CReportCtrl(parent, ipview_report_style) {}
    // The base call comes first because it sets the whole palette; the white written before it
    // could be overwritten.
    void GetSysColors() override
    {
        CReportCtrl::GetSysColors();
        m_colors[CLR_BK] = qRgb(255, 255, 255);
    }
};

// The width left for the value column once the name column, a vertical scroll bar and 5 spare
// pixels are taken off. With a pane of 800, names of 450 and a scroll bar of 17 it gives 800 - 450
// - 17 - 5 = 328. A narrow pane can give a small or negative result, so both callers compare it
// with kMinValueWidth.
int ipview_value_width(const QWidget *w, int name_width)
{
    const int scroll = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return w->width() - name_width - scroll - 5;
}

} // namespace

// Builds the control without columns or data. The key is still empty here; columns and the first
// load wait for OnInitialUpdate.
CViewLogDataInfoPack::CViewLogDataInfoPack(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc)
{
    setObjectName(QStringLiteral("CViewLogDataInfoPack"));
    report_ = new ipview_report_ctrl(this);
    report_->setObjectName(QStringLiteral("id%1").arg(kReportId));
    QFont font(QStringLiteral("Courier New"));
    // If the named font is not installed, the hint steers Qt to another typewriter face, which
    // keeps the characters equally wide.
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    report_->setFont(font);
    // Called here because a virtual call made while the base class is being constructed cannot
    // reach the override with the white background.
    report_->GetSysColors();
}

CViewLogDataInfoPack::~CViewLogDataInfoPack()
{
    *alive_ = false;
    LogDataSetCurrentView(nullptr, this);
}

int64_t CViewLogDataInfoPack::Now() const
{
    return clock ? clock() : static_cast<int64_t>(sys_time_now());
}

// The text is kept in status_ even without a frame, so StatusText answers in both cases.
void CViewLogDataInfoPack::SetStatus(const QString &text)
{
    status_ = text;
    if (frame_ != nullptr) frame_->SetStatusText(text);
}

// An empty table name means that no pack is set: the answer is false and key is left untouched. A
// null key is allowed and merely asks whether there is one.
bool CViewLogDataInfoPack::GetInfoPackKey(log_info_pack_key_t *key) const
{
    if (key_.table.empty()) return false;
    if (key != nullptr) *key = key_;
    return true;
}

// Prepares the frame first, then the columns, then the key, and loads last, since Load puts its
// rows into those columns. Without a frame the tool bar and commands are skipped, but the report
// is still built and loaded.
void CViewLogDataInfoPack::OnInitialUpdate()
{
    frame_ = LogDataPaneFrame(this);
    const QString title = vqxw::load_string(vqxw::IDS_INFOPACK_FRAME_TITLE);
    setWindowTitle(title);
    if (frame_ != nullptr) {
        frame_->CreateStatusBar();
        if (QToolBar *bar = frame_->CreateToolBar(kToolBar, ipview_bar_style, ipview_frame_style, 0, 0)) {
            for (QAction *action : bar->actions()) {
                const unsigned id = vqxw::action_command(action);
                // Separators and actions without a command number have no text to look up and stay
                // as they are.
                if (action->isSeparator() || id == 0) continue;
                // Each button's label is the first line of its command's text, its tip the last
                // (the export's tip is the view's own).
                action->setText(vqxw::load_string(id).section(QLatin1Char('\n'), 0, 0));
                // For a text "A\nB" the label is "A" and the tip "B"; a text of a single line
                // serves as both.
                action->setToolTip(vqxw::load_string(id == kCmdExport ? vqxw::IDS_INFOPACK_EXPORT_TIP : id)
                                       .section(QLatin1Char('\n'), -1));
            }
        }
        if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
        vqxw::command_map &commands = frame_->Commands().commands();
        // Each handler holds a copy of this guard and tests it before touching the pane. The flag
        // behind alive_ is shared, so it still exists after the destructor has set it to false,
        // and a late command then does nothing.
        const ipview_self self{this, alive_};
        commands.on(kCmdSettings, [self](unsigned) { if (self) self->OnSettings(); });
        commands.on(kCmdShowMap, [self](unsigned) { if (self) self->OnShowMap(); });
        commands.on(kCmdShowGraph, [self](unsigned) { if (self) self->OnShowGraph(); });
        commands.on(kCmdExport, [self](unsigned) { if (self) self->OnExport(); });
        // The second function sets the command's state: it is enabled while the pane lives and the
        // report-sheet slot has been filled.
        commands.on(
            kCmdPdf, [self](unsigned) { if (self) self->OnPdf(); },
            [self](vqxw::command_ui &ui) { ui.enable(self && self->CanMakePdf()); });
        // Must follow the registrations above, so that the buttons take their state from handlers
        // that are already there.
        frame_->Commands().update_tool_bars();
        const logdata_pane_host_t host = LogDataPaneHost();
        if (host.restore_placement) host.restore_placement(this);
    }
    // The report: a tree of names and values with a header, on white.
    CReportModel::structSUBITEM name;
    name.title = vqxw::load_string(ipview_name_title).toStdString();
    name.width = kNameWidth;
    CReportModel::structSUBITEM value;
    value.title = vqxw::load_string(ipview_value_title).toStdString();
    // In a pane too narrow for both columns the value column still gets kMinValueWidth: a computed
    // 128 becomes 200.
    value.width = std::max(kMinValueWidth, ipview_value_width(this, kNameWidth));
    report_->ActivateColumn(report_->DefineColumn(0, name), 0);
    report_->ActivateColumn(report_->DefineColumn(1, value), 1);
    report_->setGeometry(rect());
    report_->show();
    // A profile record of this kind replaces the key given through SetKey, so it has to be read
    // before Load.
    const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
    if (record != nullptr && record->kind == CProfileView::kInfoPack)
        key_ = {record->infoPackTableName, record->infoPackId};
    Load();
    update();
    LogDataSetCurrentView(this);
    // Set last: resizeEvent leaves the report alone until its columns exist and the first load is
    // over.
    initialised_ = true;
}

// Keeps the name column as the user left it and gives the rest to the values. A computed width of
// 200 or less is not applied, so the value column then keeps its former width.
void CViewLogDataInfoPack::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    if (!initialised_) return;
    report_->setGeometry(rect());
    const int name = report_->GetColumnWidth(0);
    if (name <= 0) return;
    const int value = ipview_value_width(this, name);
    if (value > kMinValueWidth) report_->SetColumnWidth(1, value);
}

bool CViewLogDataInfoPack::LoadPack(const log_info_pack_key_t &key)
{
    key_ = key;
    return Load();
}

// Without a callback the answer is 0, which means go on. That is the case outside the first read
// in Load, because progress_ is set there and cleared right after it.
int CViewLogDataInfoPack::ReportProgress(int percent, const QString &)
{
    return progress_ ? progress_(percent) : 0;
}

// Works in steps: cache of the pack table, the pack, cache of its entities, the entities, the
// tree. The old contents are dropped first, so a load that fails or is cancelled does not leave
// the previous pack on show. True is also returned with an empty tree when no table is set or the
// pack table is not found; each false comes after a message box.
bool CViewLogDataInfoPack::Load()
{
    report_->DeleteAllItems();
    packs_.clear();
    entities_.clear();
    if (key_.table.empty()) return true;
    CSite *site = doc_.GetSite();
    vqxdb_t *db = doc_.GetDatabase();
    const auto failed = [this] {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_GRAPH_UPDATE_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    };
    // Shows two boxes, the database error and then the general failure, and leaves the first text
    // in the status line.
    const auto database_error = [this, &failed] {
        const QString text = vqxw::load_string(vqxw::IDS_LOGDATA_PAGE_ERROR);
        vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        SetStatus(text);
        return failed();
    };
    if (site != nullptr) {
        // The range runs from 0 to one day past the clock: at 1000000 it ends at 1086400. A result
        // of 0 from the update counts as failure.
        const std::vector<log_cache_request_t> packs = {
            {VQXDB_TYPE_INFO_PACK, key_.table, 0, static_cast<int32_t>(Now() + ipview_cache_ahead)}};
        if (LogDataUpdateCache(site, packs, true, true, this, true) == 0) return failed();
    }
    // The reads run on the progress dialog's worker; the callback is the view's for that time.
    const std::string table = key_.table;
    const uint32_t id = key_.pack;
    enum { read_ok = 0, read_missing = 1, read_failed = 2, read_cancelled = 3 };
    std::vector<info_pack_t> packs;
    const int packs_rc = LogDataRunProgress(site, this, vqxw::IDS_INFOPACK_LOADING, [&](const log_progress_fn &p) {
        progress_ = p;
        if (ReportProgress(1, {}) != 0 || ReportProgress(2, {}) != 0) return int(read_cancelled);
        // From here on each way out has to release the lock, including the missing table and a
        // cancel.
        if (db == nullptr || vqxdb_lock(db, 0) != 0) return int(read_failed);
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_INFO_PACK, table.c_str());
        if (t == nullptr) {
            vqxdb_unlock(db);
            return int(read_missing);
        }
        if (ReportProgress(3, {}) != 0) {
            vqxdb_unlock(db);
            return int(read_cancelled);
        }
        // Fills the local vector; packs_ receives it on the user-interface thread, and only after
        // a complete read.
        const int rc = InfoPackRead(site, db, t, id, 0, 0, {}, &packs, nullptr);
        // The unlock stands first in the condition so that it runs even when the read failed; with
        // the operands swapped, an error in rc would leave the database locked.
        if (vqxdb_unlock(db) != 0 || rc != 0) return int(read_failed);
        return ReportProgress(4, {}) != 0 ? int(read_cancelled) : int(read_ok);
    });
    // The callback belongs to the progress run that has just ended and must not be called after
    // it.
    progress_ = {};
    // A missing table is not an error: the tree stays empty and no box appears. Anything else that
    // is neither success nor a database failure, such as a cancel, ends with the general box.
    if (packs_rc == read_missing) return true;
    if (packs_rc == read_failed) return database_error();
    if (packs_rc != read_ok) return failed();
    packs_ = std::move(packs);
    if (!packs_.empty()) {
        // The first pack read is the one used, here and in the report. The reference stays valid
        // for the worker below because packs_ is not changed until the next load.
        const info_pack_t &pack = packs_.front();
        // An end of 0 marks a pack still open, so its entities are fetched up to the current time:
        // start 5000 and end 0 ask for 5000 to now, end 9000 for 5000 to 9000. The database lock
        // is not held here; the first read has released it.
        if (doc_.UpdateCacheForTables(VQXDB_TYPE_PACK, QStringList{QString::fromStdString(table)}, pack.start,
                                      pack.end != 0 ? pack.end : static_cast<int32_t>(Now()), true, true, this,
                                      true) == 0)
            return database_error();
        std::vector<info_pack_entity_t> entities;
        const int rc = LogDataRunProgress(site, this, vqxw::IDS_INFOPACK_LOADING, [&](const log_progress_fn &) {
            // A null database needs no test here, since the first read would have failed and
            // packs_ would be empty. Unlike in the first read, a missing table is an error at this
            // point: a pack was found, so its entities are expected.
            if (vqxdb_lock(db, 0) != 0) return int(read_failed);
            vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_PACK, table.c_str());
            const int read = t != nullptr ? InfoPackReadEntities(site, db, t, pack.id, &entities) : LOGDATA_E_INPUT;
            if (vqxdb_unlock(db) != 0 || read != 0) return int(read_failed);
            return int(read_ok);
        });
        if (rc != read_ok) return database_error();
        entities_ = std::move(entities);
    }
    update();
    return ShowPack() || failed();
}

// Collects the callbacks through which the report builder reaches the document. Several of them
// capture this, so the result must not outlive the view; FormatReport uses it within a single
// call.
info_pack_report_env CViewLogDataInfoPack::ReportEnv()
{
    info_pack_report_env env;
    vqxdb_t *db = doc_.GetDatabase();
    CSite *site = doc_.GetSite();
    // Asks one question under the lock and answers false when there is no database or the lock
    // fails, so a caller cannot tell that from a real no. The callbacks below copy this helper,
    // because they are still called after this function has returned.
    const auto locked = [db](const std::function<bool()> &ask) {
        if (db == nullptr || vqxdb_lock(db, 0) != 0) return false;
        const bool answer = ask();
        vqxdb_unlock(db);
        return answer;
    };
    env.is_history_of = [db, locked](const std::string &name, int quantity) {
        return locked([&] { return IsHistoryTableOfQuantity(db, name.c_str(), quantity); });
    };
    env.has_text_table = [db, locked](const std::string &name) {
        return locked([&] { return HasTextTable(db, name.c_str()); });
    };
    // Returns an empty unit when the database cannot be locked. The text is copied into a string
    // before the unlock.
    env.unit = [db](const std::string &name) {
        if (db == nullptr || vqxdb_lock(db, 0) != 0) return std::string();
        std::string unit = GetHistoryTableUnit(db, name.c_str());
        vqxdb_unlock(db);
        return unit;
    };
    // True tells the builder to stop.
    env.progress = [this](int percent, const QString &text) { return ReportProgress(percent, text) != 0; };
    env.update_cache = [this](const std::vector<log_cache_request_t> &requests) {
        return doc_.UpdateCache(requests, true, true, this, true) != 0;
    };
    // The history through the report's grid, every alignment off.
    env.build_grid = [db, site](const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                                report_cells_t &cells, uint32_t *rows) -> int32_t {
        if (db == nullptr) return LOGDATA_E_INPUT;
        // A scoped lock object here rather than paired calls. When the lock is refused, cells and
        // rows are left untouched.
        CLogDataLock lock(db);
        if (lock.Lock() == 0) return LOGDATA_E_CACHE;
        ReportAlignOptions off{0, 0, 0, 0, 0, 0};
        report_grid_result result;
        const int32_t rc = BuildReportGrid(site, db, cells, off, series, from, to, nullptr, &result);
        *rows = result.rows;
        return rc;
    };
    env.now = [this] { return Now(); };
    return env;
}

// With no pack loaded this succeeds and leaves out as it was. The caller sets the fields of out
// first: ExportTo asks for file output, ShowPack keeps the defaults.
bool CViewLogDataInfoPack::FormatReport(info_pack_output &out)
{
    if (packs_.empty()) return true;
    CInfoPackReport report(ReportEnv());
    return report.FormatReport(&packs_.front(), entities_, out);
}

// Fills the tree from the loaded pack and returns whether the report was built. Rows gathered
// before a failure are still shown. Load has emptied the control beforehand; a call without that
// would add the rows a second time.
bool CViewLogDataInfoPack::ShowPack()
{
    if (packs_.empty()) return true;
    const info_pack_t &pack = packs_.front();
    info_pack_output out;
    bool ok = true;
    // Types 1 to 3 have a report layout. Any other type is listed raw: row 0 is an expanded group
    // and each entity a child of it, so two entities give rows 1 and 2 with parent 0.
    if (pack.type >= 1 && pack.type <= 3) {
        ok = FormatReport(out);
    } else {
        out.rows.push_back({-1, true, true, vqxw::load_string(vqxw::IDS_INFOPACK_RAW_DATA), QString()});
        for (const info_pack_entity_t &e : entities_)
            out.rows.push_back({0, false, false, QString::fromStdString(e.key), QString::fromStdString(e.value)});
    }
    // The rows into the control, each group expanded once its rows are in.
    report_->setUpdatesEnabled(false);
    // Holds the tree node of each row under the row's own index, which lets later rows find their
    // parent and the second loop expand the groups.
    std::vector<report_tree_node *> nodes(out.rows.size(), nullptr);
    for (size_t i = 0; i < out.rows.size(); ++i) {
        const info_pack_row_t &row = out.rows[i];
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXT;
        info.iSubItem = 0;
        // Plain captions get a colon, "Start" becoming "Start:"; groups and empty captions do not.
        info.text = (row.group || row.caption.isEmpty() ? row.caption : row.caption + QLatin1Char(':')).toStdString();
        // A parent must come before its children. Row 3 with parent 1 hangs under nodes[1]; a
        // parent of -1, or one not inserted yet such as 5, puts the row at the root.
        report_tree_node *parent = row.parent >= 0 && static_cast<size_t>(row.parent) < i ? nodes[row.parent] : nullptr;
        nodes[i] = report_->InsertTreeItem(info, parent != nullptr ? parent : RCTI_ROOT, RCTI_LAST);
        if (nodes[i] != nullptr && !row.group) report_->SetItemText(nodes[i]->item, 1, row.value.toStdString());
    }
    for (size_t i = 0; i < out.rows.size(); ++i)
        if (out.rows[i].group && out.rows[i].expanded && nodes[i] != nullptr) report_->ExpandTree(nodes[i], 1, -1);
    // Brings the visible rows in line with the new items and expansions while painting is still
    // off, so the control does not redraw for each row.
    report_->RebuildTreeRows();
    report_->setUpdatesEnabled(true);
    report_->update();
    return ok;
}

// Reads the lines back from the control rather than from packs_, so they show what the tree holds.
// Depth 1 is the top level: it gets no indent, depth 2 gets two blanks and depth 3 four.
QStringList CViewLogDataInfoPack::ReportLines() const
{
    QStringList lines;
    for (int row = 0; row < report_->GetRowCount(); ++row) {
        const int item = report_->GetItemFromRow(row);
        report_tree_node *node = report_->GetTreeItem(item);
        const int depth = node != nullptr && node->depth > 0 ? node->depth - 1 : 0;
        lines << QString(2 * depth, QLatin1Char(' ')) + QString::fromStdString(report_->GetItemText(item, 0)) +
                     QLatin1Char('\t') + QString::fromStdString(report_->GetItemText(item, 1));
    }
    return lines;
}

// The dialog starts from the current pack and changes the pack number alone; the table is kept.
// The result of LoadPack can be ignored because Load reports its own failures.
void CViewLogDataInfoPack::OnSettings()
{
    CDialogLogDataInfoPackSettings dialog(this);
    dialog.m_site = doc_.GetSite();
    dialog.m_database = doc_.GetDatabase();
    dialog.m_table = key_.table;
    dialog.m_pack = key_.pack;
    if (dialog.DoModal() != vqxw::IDOK) return;
    LoadPack({key_.table, dialog.m_pack});
}

void CViewLogDataInfoPack::OnShowMap()
{
    const logdata_pane_host_t host = LogDataPaneHost();
    // A host without a map check counts as having no map.
    if (!host.map_available || !host.map_available(doc_.GetSite())) {
        vqxw::message_box(this, vqxw::load_string(ipview_no_map), QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return;
    }
    doc_.OpenInfoPackMap(key_.table, key_.pack);
}

void CViewLogDataInfoPack::OnShowGraph()
{
    // The graph pane of the pack: its chart reads the pack's range and series itself.
    vqxw::doc_template_registry *docs = LogDataDocuments();
    vqxw::doc_template *tpl = docs != nullptr ? docs->find_template(QString::fromLatin1(CViewLogDataGraph::kViewClass))
                                              : nullptr;
    if (tpl == nullptr || !tpl->make_view || !tpl->make_frame || key_.table.empty()) return;
    // The view is owned here until add_view takes it, so each early return destroys it. The chart
    // needs its table and pack number before the view joins the document.
    std::unique_ptr<QWidget> view(tpl->make_view(doc_));
    auto *pane = qobject_cast<CViewLogDataGraph *>(view.get());
    if (pane == nullptr) return;
    pane->Chart().m_packTable = key_.table;
    pane->Chart().m_packId = static_cast<int32_t>(key_.pack);
    QWidget *frame = tpl->make_frame(doc_, view.get());
    if (frame == nullptr) return;
    doc_.add_view(view.release(), frame);
}

// The exportPath function, when set, replaces the dialog. An empty path means cancelled and
// returns 0, the same value as a successful export.
int CViewLogDataInfoPack::OnExport()
{
    QString path;
    if (exportPath) {
        path = exportPath();
    } else {
        QFileDialog dialog(this, vqxw::load_string(1714), QString(),
                           QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets ".csv".
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        if (vqxw::run_modal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    if (path.isEmpty()) return 0;
    return ExportTo(path);
}

// With file set, the report's text goes into out.lines, divided by the list separator, instead of
// being taken from the tree. A nonzero result is the number of the message already shown, so the
// caller need not show it again.
int CViewLogDataInfoPack::ExportTo(const QString &path)
{
    info_pack_output out;
    out.file = true;
    out.separator = report_list_separator();
    if (!packs_.empty() && packs_.front().type >= 1 && packs_.front().type <= 3) FormatReport(out);
    const int message = report_export_file(path.toStdString(), out.lines);
    if (message != 0) report_show_error(this, static_cast<unsigned>(message));
    return message;
}

bool CViewLogDataInfoPack::CanMakePdf() const
{
    return logdata_info_pack_sheet.available();
}

void CViewLogDataInfoPack::OnPdf()
{
    CSite *site = doc_.GetSite();
    // The sheet takes the site by reference, so a missing site has to be turned away before the
    // call.
    if (site == nullptr) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_INFOPACK_PDF_NO_SITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    if (!logdata_info_pack_sheet.available()) return;
    logdata_info_pack_sheet(this, *site, key_.table, key_.pack);
}

// Kind -1 tells the caller that there is nothing to save; the other fields of the record are then
// left alone. Otherwise the table and pack number are stored, the two values OnInitialUpdate reads
// back.
void CViewLogDataInfoPack::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    CSite *site = doc_.GetSite();
    if (site == nullptr) {
        record.kind = -1;
        return;
    }
    record.kind = CProfileView::kInfoPack;
    record.site = LogDataSiteOwnName(site).toStdString();
    record.infoPackTableName = key_.table;
    record.infoPackId = key_.pack;
    record.keep = 1;
}

intptr_t CViewLogDataInfoPack::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_SAVE_VIEW_STATE:
        // The message carries the address of the caller's record in lparam, and it is filled
        // before the call returns. Zero is ignored.
        if (lparam != 0) CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    // Changed data does not reload the report; it stays as read until the next LoadPack.
    case vqxw::WM_DATA_CHANGED:
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void LogDataSetInfoPackTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataInfoPack>(templates);
    // A pack given opens at once; without one the selection dialog picks it.
    LogDataSetPaneOpener(CViewLogDataInfoPack::kViewClass,
                         [](CDocLogData &doc, vqxw::doc_template &t, const log_pane_request_t &r) {
                             uint32_t pack = r.pack;
                             // Pack number 0 stands for no choice yet. Cancelling the dialog
                             // returns false before any pane is created.
                             if (pack == 0) {
                                 CDialogLogDataInfoPackSettings dialog(LogDataMdiArea());
                                 dialog.m_site = doc.GetSite();
                                 dialog.m_database = doc.GetDatabase();
                                 dialog.m_table = r.table;
                                 if (dialog.DoModal() != vqxw::IDOK) return false;
                                 pack = dialog.m_pack;
                             }
                             // The key has to be set before OnInitialUpdate, whose load would
                             // otherwise find an empty table name and show nothing. The function
                             // borrows r, so it must run before this opener returns.
                             return LogDataAddPane<CViewLogDataInfoPack>(
                                 doc, t, [&r, pack](CViewLogDataInfoPack &pane) { pane.SetKey({r.table, pack}); });
                         });
}

#include "moc_view_info_pack.cpp"
