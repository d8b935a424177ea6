// The map pane of the logged-data viewer (view_log_map.h).
#include "logdata/view_log_map.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <memory>

#include "controls/error_box.h"
#include "controls/view_frame.h"
#include "logdata/log_data_read.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_map_dialog.h"
#include "logdata/log_pane.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_graph.h"
#include "ui/command.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, CDocLogData &, const std::string &, uint32_t &, int32_t &, int32_t &, int32_t &)>
    logdata_map_info_pack_dialog{"logdata_map_info_pack_dialog"};

namespace {

// The tool bar's list style and its frame's: flat list buttons, docked at the bottom with
// tips, fly-by and a dynamic size.
constexpr unsigned kMapBarStyle = 0x1800;
constexpr unsigned kMapFrameStyle = 0x8234;
// A table name of a saved state keeps at most 80 characters.
constexpr size_t kMapStateNameMax = 80;

// The pane's frame ends its view first: the control's workers are stopped while the frame is
// whole, since the stop handles the window's events meanwhile.
class map_pane_child_frame : public CChildFrame {
public:
    ~map_pane_child_frame() override { delete View(); }
};

// The frame's window made the active one of its area.
void map_pane_activate(QWidget *frame)
{
    for (QWidget *w = frame; w != nullptr; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            if (QMdiArea *area = sub->mdiArea()) area->setActiveSubWindow(sub);
            return;
        }
}

// The open view of the document of that class showing the pack, or null.
QWidget *map_pane_view_of_pack(CDocLogData &doc, const char *view_class, const log_info_pack_key_t &key)
{
    for (QWidget *view : doc.views()) {
        CLogDataView *v = CLogDataView::Of(view);
        log_info_pack_key_t shown;
        if (v == nullptr || std::string(v->LogViewClass()) != view_class || !v->GetInfoPackKey(&shown)) continue;
        if (shown.table == key.table && shown.pack == key.pack) return view;
    }
    return nullptr;
}

std::string map_pane_cut(const std::string &text, size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

} // namespace

CViewLogDataMap::CViewLogDataMap(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc), source_(doc.GetSite(), doc.GetDatabase())
{
    setObjectName(QStringLiteral("CViewLogDataMap"));
    map_ = new CMapCtrl(this);
    map_->setObjectName(QStringLiteral("map"));
    map_->installEventFilter(this);
    map_->hide();
    map_->m_source = &source_;
    map_->m_database = doc.GetDatabase();
    const logdata_pane_host_t host = LogDataPaneHost();
    if (host.data_dir) map_->m_dataDir = host.data_dir().toStdString();
    QPointer<CViewLogDataMap> self = this;
    map_->run_settings = [self](CMapCtrl &map) {
        if (!self) return false;
        if (map.m_infoPackMode == 0) return LogDataMapSettingsDialog(self, self->doc_, map, true, {}, -1);
        // An info pack: its pack, span kind and range; the pack gives the series again.
        if (!logdata_map_info_pack_dialog.available()) return false;
        uint32_t pack = map.m_infoPackId;
        int32_t span = map.m_spanKind, from = map.m_timeFrom, to = map.m_timeTo;
        if (!logdata_map_info_pack_dialog(self, self->doc_, map.m_infoPackTable, pack, span, from, to)) return false;
        map.m_series.RemoveAll();
        map.m_infoPackId = pack;
        map.m_spanKind = span;
        map.m_timeFrom = from;
        map.m_timeTo = to;
        return true;
    };
    // Its reloads run behind the site's wait dialog (the control goes with the pane).
    map_->run_progress = MapReloadBehindProgress(doc.GetSite(), this);
}

CViewLogDataMap::~CViewLogDataMap()
{
    LogDataSetCurrentView(nullptr, this);
    map_->removeEventFilter(this);
    // The control's workers stop while the pane is whole.
    delete map_;
    map_ = nullptr;
}

void CViewLogDataMap::CreateToolBar()
{
    tool_bar_ = frame_->CreateToolBar(kToolBar, kMapBarStyle, kMapFrameStyle, 0, 0);
    if (tool_bar_ == nullptr) return;
    struct button {
        unsigned id;
        unsigned text;
    };
    static const button buttons[] = {
        {vqxw::ID_MAP_SETTINGS, vqxw::IDS_LOG_MAP_SETTINGS},   {vqxw::ID_MAP_LEGEND, vqxw::IDS_LOG_MAP_LEGEND},
        {vqxw::ID_MAP_STATISTICS, vqxw::IDS_LOG_MAP_STATISTICS}, {vqxw::ID_MAP_GRAPH, vqxw::IDS_LOGDATA_CMD_GRAPH},
        {vqxw::ID_MAP_REPORT, vqxw::IDS_LOGDATA_CMD_REPORT},
    };
    for (QAction *action : tool_bar_->actions()) {
        const unsigned id = vqxw::action_command(action);
        if (action->isSeparator() || id == 0) continue;
        for (const button &b : buttons)
            if (b.id == id) {
                action->setText(vqxw::load_string(b.text));
                action->setToolTip(vqxw::load_string(b.text));
            }
        action->setCheckable(id == vqxw::ID_MAP_LEGEND || id == vqxw::ID_MAP_STATISTICS);
    }
    tool_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    vqxw::command_map &commands = frame_->Commands().commands();
    const QPointer<CViewLogDataMap> self(this);
    commands.on(vqxw::ID_MAP_SETTINGS, [self](unsigned) { if (self) self->OnSettings(); });
    commands.on(
        vqxw::ID_MAP_LEGEND, [self](unsigned) { if (self) self->OnToggleLegend(); },
        [self](vqxw::command_ui &ui) {
            ui.enable(static_cast<bool>(self));
            ui.set_check(self && self->map_->m_legendShown != 0 ? 1 : 0);
        });
    commands.on(
        vqxw::ID_MAP_STATISTICS, [self](unsigned) { if (self) self->OnToggleStatistics(); },
        [self](vqxw::command_ui &ui) {
            ui.enable(static_cast<bool>(self));
            ui.set_check(self && self->map_->m_legendStatistics != 0 ? 1 : 0);
        });
    commands.on(
        vqxw::ID_MAP_GRAPH, [self](unsigned) { if (self) self->OnPackGraph(); },
        [self](vqxw::command_ui &ui) { ui.enable(self && self->InInfoPackMode()); });
    commands.on(
        vqxw::ID_MAP_REPORT, [self](unsigned) { if (self) self->OnPackReport(); },
        [self](vqxw::command_ui &ui) { ui.enable(self && self->InInfoPackMode()); });
    const auto print = [self](unsigned) {
        // The pane draws nothing of its own: the printout is the map as shown.
        if (!self) return;
        LogDataPrint(self, true, [self](QPrinter &printer) {
            if (!self) return;
            QPainter painter(&printer);
            const QPixmap picture = self->map_->grab();
            const QRect page = painter.viewport();
            painter.drawPixmap(QRect(QPoint(0, 0), picture.size().scaled(page.size(), Qt::KeepAspectRatio)), picture);
        });
    };
    commands.on(vqxw::ID_FILE_PRINT, print);
    commands.on(vqxw::ID_FILE_PRINT_DIRECT, print);
    commands.on(vqxw::ID_FILE_PRINT_PREVIEW, [self](unsigned) {
        if (!self) return;
        LogDataPrintPreview(self, [self](QPrinter &printer) {
            if (!self) return;
            QPainter painter(&printer);
            const QPixmap picture = self->map_->grab();
            painter.drawPixmap(QRect(QPoint(0, 0), picture.size().scaled(painter.viewport().size(), Qt::KeepAspectRatio)),
                               picture);
        });
    });
    UpdateToolBar();
}

void CViewLogDataMap::UpdateToolBar()
{
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
}

void CViewLogDataMap::OnInitialUpdate()
{
    if (initialised_) return;
    initialised_ = true;
    frame_ = LogDataPaneFrame(this);
    if (frame_ == nullptr) return;
    status_bar_ = frame_->CreateStatusBar();
    CreateToolBar();
    if (tool_bar_ == nullptr) return;

    const QString title = vqxw::format_string(vqxw::IDS_LOG_MAP_TITLE, doc_.title());
    doc_.set_title(title);
    setWindowTitle(title);
    if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
    const logdata_pane_host_t host = LogDataPaneHost();
    if (host.restore_placement) host.restore_placement(this);

    map_->setGeometry(rect());
    map_->show();
    map_->Create();
    if (!map_->IsCreated()) return;
    if (const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
        record != nullptr && record->kind == CProfileView::kMap)
        RestoreViewState(*record);
    map_->ReloadData();
    UpdateToolBar();
    LogDataSetCurrentView(this);
}

void CViewLogDataMap::SetInfoPack(const log_info_pack_key_t &key)
{
    map_->m_infoPackMode = 1;
    map_->m_timeFrom = 0;
    map_->m_timeTo = 0;
    map_->m_spanKind = 0;
    map_->m_database = doc_.GetDatabase();
    map_->m_infoPackTable = key.table;
    map_->m_infoPackId = key.pack;
}

void CViewLogDataMap::ShowInfoPack(const log_info_pack_key_t &key)
{
    SetInfoPack(key);
    map_->ReloadData();
    UpdateToolBar();
}

bool CViewLogDataMap::GetInfoPackKey(log_info_pack_key_t *key) const
{
    if (map_->m_infoPackMode == 0) return false;
    if (key != nullptr) {
        key->table = map_->m_infoPackTable;
        key->pack = map_->m_infoPackId;
    }
    return true;
}

void CViewLogDataMap::OnSettings()
{
    map_->OnSettings();
    UpdateToolBar();
}

void CViewLogDataMap::OnToggleLegend()
{
    map_->ToggleLegend();
    UpdateToolBar();
}

void CViewLogDataMap::OnToggleStatistics()
{
    map_->ToggleLegendStatistics();
    UpdateToolBar();
}

void CViewLogDataMap::OnPackGraph()
{
    log_info_pack_key_t key;
    if (!GetInfoPackKey(&key)) return;
    vqxw::doc_template_registry *docs = LogDataDocuments();
    vqxw::doc_template *tpl = docs != nullptr ? docs->find_template(QLatin1String(CViewLogDataGraph::kViewClass)) : nullptr;
    if (tpl == nullptr) return;
    // The chart of the pack: its series and range come from the pack at the first reload.
    LogDataAddPane<CViewLogDataGraph>(doc_, *tpl, [&key](CViewLogDataGraph &view) {
        view.Chart().m_packTable = key.table;
        view.Chart().m_packId = static_cast<int32_t>(key.pack);
    });
}

void CViewLogDataMap::OnPackReport()
{
    log_info_pack_key_t key;
    if (!GetInfoPackKey(&key)) return;
    if (QWidget *open = map_pane_view_of_pack(doc_, "CViewLogDataInfoPack", key)) {
        map_pane_activate(doc_.frame_of(open));
        return;
    }
    doc_.OpenInfoPackList(key.table, key.pack);
}

void CViewLogDataMap::SaveState(CProfileView::ProfileWnd &record) const
{
    record.keep = 0;
    CSite *site = doc_.GetSite();
    if (site == nullptr || doc_.GetDatabase() == nullptr) return;
    record.kind = CProfileView::kMap;
    record.site = LogDataSiteOwnName(site).toStdString();
    record.showLegend = map_->m_legendShown;
    record.showMinMax = map_->m_legendStatistics;
    record.series.clear();
    for (const CMapSeries *s : map_->m_series.Series()) {
        CProfileView::Series e;
        e.name = map_pane_cut(s->name, kMapStateNameMax);
        e.type = s->table_type;
        e.position = s->order;
        record.series.push_back(std::move(e));
    }
    record.timeMin = static_cast<uint32_t>(map_->m_timeFrom);
    record.timeMax = static_cast<uint32_t>(map_->m_timeTo);
    record.timeSpan = map_->m_spanKind;
    record.profileName = map_->m_profileName;
    record.infoPack = map_->m_infoPackMode;
    record.infoPackTableName = map_->m_infoPackTable;
    record.infoPackId = map_->m_infoPackId;
    record.keep = 1;
}

void CViewLogDataMap::RestoreViewState(const CProfileView::ProfileWnd &record)
{
    CMapCtrl &m = *map_;
    m.m_legendShown = record.showLegend;
    m.m_legendStatistics = record.showMinMax;
    m.m_timeFrom = static_cast<int32_t>(record.timeMin);
    m.m_timeTo = static_cast<int32_t>(record.timeMax);
    m.m_spanKind = record.timeSpan;
    m.m_profileName = record.profileName;
    m.m_infoPackMode = record.infoPack;
    m.m_infoPackTable = record.infoPackTableName;
    m.m_infoPackId = record.infoPackId;
    m.ApplyTimeSpan();
    CSite *site = doc_.GetSite();
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr || record.series.empty()) return;
    std::vector<log_cache_request_t> requests;
    requests.reserve(record.series.size());
    for (const CProfileView::Series &v : record.series) {
        bool exists = false;
        {
            CLogDataLock lock(db);
            if (!lock.Lock()) continue;
            exists = vqxdb_table_find(db, v.type, v.name.c_str()) != nullptr;
        }
        if (exists && site != nullptr && !LogDataTableVisible(site, v.type, v.name.c_str())) continue;
        if (exists) m.m_series.AddSeries(site, db, v.name.c_str(), v.type, v.position);
        log_cache_request_t r;
        r.type = v.type;
        r.name = v.name;
        r.from = m.m_timeFrom;
        r.to = m.m_timeTo;
        requests.push_back(std::move(r));
    }
    doc_.UpdateCache(requests, false, false, nullptr, true);
    // The newest time of a series: the range's end, or its table's newest sample before it.
    CLogDataLock lock(db);
    if (!lock.Lock()) return;
    for (CMapSeries *s : m.m_series.Series()) {
        s->newest_time = static_cast<uint32_t>(m.m_timeTo);
        vqxdb_table_t *t = vqxdb_table_find(db, s->table_type, s->name.c_str());
        if (t == nullptr) continue;
        int32_t newest = 0;
        if (const int rc = vqxdb_table_get_time_max(db, t, &newest); rc != 0) {
            CDocLogData::ShowDatabaseError(db, rc, QString());
            continue;
        }
        if (newest > 0 && newest < m.m_timeTo) s->newest_time = static_cast<uint32_t>(newest);
    }
}

intptr_t CViewLogDataMap::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_PROGRESS_UPDATE: // new data
        map_->m_dataChanged = 1;
        return 0;
    case vqxw::WM_RENEW_DB_CALLBACK:
        if (const int rc = map_->RegisterDatabaseNotification(); rc != 0)
            ShowErrorMessageText(static_cast<uint32_t>(rc), QString(), this);
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE:
        if (lparam != 0) SaveState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_QUERY_CLOSE_VIEW: return 0;
    default: return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewLogDataMap::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    if (map_ != nullptr && map_->IsCreated()) map_->setGeometry(rect());
}

bool CViewLogDataMap::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the map activates the pane's frame first.
    if (watched == map_ && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton) map_pane_activate(parentWidget());
    }
    return vqxw::window<QWidget>::eventFilter(watched, event);
}

bool LogDataMapSettingsDialog(QWidget *parent, CDocLogData &doc, CMapCtrl &map, bool from_pane,
                              const std::vector<std::string> &preselection, int initial_span)
{
    vqxdb_t *db = doc.GetDatabase();
    if (db == nullptr) return false;
    CSite *site = doc.GetSite();
    CLogDataTablesOfDb tables(db);
    LogDataDocTables(tables, doc);
    tables.can_read = [site](const std::string &name) {
        return LogDataTableVisible(site, VQXDB_TYPE_DATA, name.c_str());
    };
    tables.fill_requests = [&doc](const std::vector<log_cache_request_t> &requests, QWidget *owner) {
        return doc.UpdateCache(requests, true, true, owner, true) != 0;
    };
    CDialogLogDataMap dialog(parent);
    dialog.m_tables = &tables;
    dialog.m_site = site;
    dialog.m_database = db;
    dialog.m_site_name = site != nullptr ? LogDataSiteOwnName(site).toStdString() : std::string();
    dialog.m_preselection = preselection;
    dialog.m_from_pane = from_pane;
    dialog.m_series.Copy(map.m_series);
    dialog.m_span = from_pane ? map.m_spanKind : initial_span;
    dialog.m_from = from_pane ? map.m_timeFrom : -1;
    dialog.m_to = from_pane ? map.m_timeTo : -1;
    dialog.m_profile = QString::fromStdString(map.m_profileName);
    if (dialog.DoModal() != vqxw::IDOK) return false;
    map.m_series.RemoveAll();
    map.m_series.Copy(dialog.m_series);
    map.m_timeFrom = dialog.m_from;
    map.m_timeTo = dialog.m_to;
    map.m_spanKind = dialog.m_span;
    map.m_profileName = dialog.m_profile.toStdString();
    return true;
}

namespace {

// The document's openers: a new map after its settings dialog, or the map of one info pack
// (an open one of the same pack activated).
bool map_pane_open(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request)
{
    if (doc.GetDatabase() == nullptr || !tpl.make_view || !tpl.make_frame) return false;
    const logdata_pane_host_t host = LogDataPaneHost();
    if (host.check_map && !host.check_map(doc.GetSite())) return false;
    if (request.table_type == VQXDB_TYPE_INFO_PACK) {
        // Without a pack the info-pack settings dialog chooses it (Cancel: no map).
        uint32_t pack = request.pack;
        if (pack == 0) {
            int32_t span = -1, from = -1, to = -1;
            if (!logdata_map_info_pack_dialog.available() ||
                !logdata_map_info_pack_dialog(LogDataMdiArea(), doc, request.table, pack, span, from, to) || pack == 0)
                return false;
        }
        const log_info_pack_key_t key{request.table, pack};
        if (QWidget *open = map_pane_view_of_pack(doc, CViewLogDataMap::kViewClass, key)) {
            map_pane_activate(doc.frame_of(open));
            return true;
        }
        // The pack is set before the frame's first update, whose reload reads it.
        return LogDataAddPane<CViewLogDataMap>(doc, tpl, [&key](CViewLogDataMap &view) { view.SetInfoPack(key); });
    }
    std::unique_ptr<QWidget> widget(tpl.make_view(doc));
    auto *pane = qobject_cast<CViewLogDataMap *>(widget.get());
    if (pane == nullptr) return false;
    CMapCtrl &map = pane->Map();
    map.m_infoPackMode = 0;
    if (!LogDataMapSettingsDialog(LogDataMdiArea(), doc, map, false, request.series, request.option)) return false;
    QWidget *frame = tpl.make_frame(doc, widget.get());
    if (frame == nullptr) return false;
    doc.add_view(widget.release(), frame);
    return true;
}

} // namespace

void LogDataSetMapTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataMap, map_pane_child_frame>(templates);
    LogDataSetPaneOpener(CViewLogDataMap::kViewClass, map_pane_open);
}

#include "moc_view_log_map.cpp"
