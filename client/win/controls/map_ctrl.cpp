// The map control (map_ctrl.h): loading, the load worker, the legend, attribution and wait
// boxes.
//
// The load worker ticks every 100 ms; after a database change it brings the site's cache up to
// date and reloads. A failed cache update is retried after 100 ms, then after waits doubling up
// to one minute, with one error box per run of failures (shown on the user-interface thread),
// as the graph's load worker does (graph_load.cpp).
#include "controls/map_ctrl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "common/sys/file.h"
#include "controls/client_settings.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "controls/format.h"
#include "controls/graph_series.h"
#include "db/tablelist.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

constexpr int kMapcPollMs = 100;
constexpr size_t kMapcLegendLines = 21;
// One day in seconds, the margin past the present used when the pack table gives no newest time.
constexpr int32_t kMapcPackCacheAhead = 86400;
constexpr int kMapcTextPixels = 12;

// The lock of the database for a scope; Lock() is false when it failed.
class mapc_db_lock {
public:
    explicit mapc_db_lock(vqxdb_t *db) : db_(db) {}
    ~mapc_db_lock() { Unlock(); }
    mapc_db_lock(const mapc_db_lock &) = delete;
    mapc_db_lock &operator=(const mapc_db_lock &) = delete;
    // Returns 0 when the lock is held and the database's error code otherwise, so callers test for
    // != 0.
    int Lock()
    {
        const int rc = vqxdb_lock(db_, false);
        locked_ = rc == 0;
        return rc;
    }
    // Callers unlock explicitly to see the result code. The flag is cleared first, so the
    // destructor does not unlock a second time after that; on early returns the destructor does
    // the work.
    int Unlock()
    {
        if (!locked_) return 0;
        locked_ = false;
        return vqxdb_unlock(db_);
    }

private:
    vqxdb_t *db_;
    bool locked_ = false;
};

QFont mapc_font()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kMapcTextPixels);
    font.setWeight(QFont::Normal);
    return font;
}

// Uses the font and the tab expansion of the drawing methods, so that a box sized from this result
// fits the text drawn into it.
QSize mapc_measure(const QString &text)
{
    const QFontMetrics m(mapc_font());
    return m.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextExpandTabs, text).size();
}

// mktime normalises a day outside the month, so a shift of -1 on 1 March gives the last day of
// February. With tm_isdst at -1 it works out daylight saving itself, and a shift across a clock
// change still lands on local midnight, which adding multiples of 86400 would not.
int32_t mapc_local_midnight(int32_t t, int day_shift)
{
    const time_t tt = t;
    struct tm lt;
    localtime_r(&tt, &lt);
    lt.tm_hour = 0;
    lt.tm_min = 0;
    lt.tm_sec = 0;
    lt.tm_mday += day_shift;
    lt.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&lt));
}

// The picture of a pin (21 x 25, its point at the bottom middle) or a dot (10 x 10).
QImage mapc_pin(QColor colour)
{
    QImage image(21, 25, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // The path starts and ends at the pin's point; setup_icons gives the matching pixel, 10, 24,
    // with this picture.
    path.moveTo(10.5, 24.5);
    path.cubicTo(4, 15, 0.5, 12, 0.5, 8.5);
    path.arcTo(0.5, 0.5, 20, 18, 180, -180);
    path.cubicTo(20.5, 12, 17, 15, 10.5, 24.5);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawPath(path);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(10.5, 9), 3.5, 3.5);
    return image;
}

QImage mapc_dot(QColor colour)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    return image;
}

} // namespace

CMapDataSource::~CMapDataSource() = default;

// from and to are both input and output: a kind that does not set a limit leaves the caller's
// value, as 1 does for both, 2 for to and 3 for from. Kinds 4 to 8 and 10 reach back from now,
// while 9 and 11 to 13 follow the local calendar.
void map_time_span(int32_t kind, int32_t now, int32_t start, int32_t end, int32_t &from, int32_t &to)
{
    constexpr int32_t hour = 3600, day = 86400;
    switch (kind) {
    case 0: from = start, to = end; break;
    case 1: break;
    case 2: from = start; break;
    case 3: to = end; break;
    case 4: from = now - hour, to = now; break;
    case 5: from = now - 6 * hour, to = now; break;
    case 6: from = now - 12 * hour, to = now; break;
    case 7: from = now - day, to = now; break;
    case 8: from = now - 7 * day, to = now; break;
    case 9: {
        // From today at noon back to Monday, at midnight; a week before that.
        const int32_t noon = mapc_local_midnight(now, 0) + 12 * hour;
        const time_t tt = noon;
        struct tm lt;
        localtime_r(&tt, &lt);
        // tm_wday counts from Sunday as 0, so this gives the days since Monday: Monday 0,
        // Wednesday 2, Sunday 6.
        const int back = (lt.tm_wday + 6) % 7;
        to = mapc_local_midnight(noon, -back);
        from = mapc_local_midnight(to + 12 * hour, -7);
        break;
    }
    case 10: from = now - 28 * day, to = now; break;
    case 11: {
        const time_t tt = now;
        struct tm lt;
        localtime_r(&tt, &lt);
        lt.tm_mday = 1;
        lt.tm_hour = lt.tm_min = lt.tm_sec = 0;
        lt.tm_isdst = -1;
        to = static_cast<int32_t>(mktime(&lt));
        // Fourteen days before the first of a month lies in the previous month, since no month is
        // shorter than 28 days. Setting the day to 1 then gives that month's start: 1 May goes to
        // 17 April, then to 1 April.
        const time_t prev = to - 14 * day;
        localtime_r(&prev, &lt);
        lt.tm_mday = 1;
        lt.tm_hour = lt.tm_min = lt.tm_sec = 0;
        lt.tm_isdst = -1;
        from = static_cast<int32_t>(mktime(&lt));
        break;
    }
    // The end is the coming midnight, so today's span reaches past now.
    case 12: from = mapc_local_midnight(now, 0), to = mapc_local_midnight(now, 1); break;
    case 13: from = mapc_local_midnight(now, -1), to = mapc_local_midnight(now, 0); break;
    default: break;
    }
}

// Builds the text from the time range and one line per named series, leaving out the latitude and
// longitude series. Statistics are added just for data tables whose last calculation found a valid
// sample.
std::string map_legend_text(const CMapSeriesList &series, bool has_route, int32_t from, int32_t to, bool stats)
{
    std::string text;
    if (!has_route) text = vqxw::load_string(vqxw::IDS_MAP_NO_ROUTE).toStdString() + "\n\n";
    std::string a, b;
    FormatDateTime(a, static_cast<uint32_t>(from));
    FormatDateTime(b, static_cast<uint32_t>(to));
    text += vqxw::format_string(vqxw::IDS_MAP_TIME_RANGE, a, b).toStdString();
    size_t lines = 0;
    for (CMapSeries *s : series.Series()) {
        if (s->IsLatitude() || s->IsLongitude()) continue;
        std::string line;
        {
            // ComputeStatistics writes these cells under the same lock, so name, flag and values
            // are read as one consistent set.
            std::lock_guard<std::mutex> g(s->lock);
            const std::string name = s->display_name.toStdString();
            line = name;
            if (stats && s->stats_valid != 0 && s->table_type == VQXDB_TYPE_DATA) {
                std::string st;
                FormatStatistics(st, &s->info, s->base_unit, s->display_unit, s->unit_name.c_str(), s->average,
                                 s->minimum, s->maximum, s->mkt, s->with_mkt != 0);
                if (!st.empty()) line = name + " (" + st + ")";
            }
        }
        if (line.empty()) continue;
        text += "\n" + line;
        ++lines;
        if (lines == kMapcLegendLines) {
            text += "\n...";
            break;
        }
    }
    return text;
}

CMapCtrl::CMapCtrl(QWidget *parent) : CMapView(parent)
{
    m_legendStatistics = GetClientConfig()->m_graphMinMax;
    open_url = [](const std::string &url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    show_worker_error = [this](const std::string &text) {
        vqxw::message_box(this, QString::fromStdString(text), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    };
    // The time spans and the pack cache's fallback limit take the present from this hook, so
    // replacing it moves them all.
    now = [] { return static_cast<int32_t>(std::time(nullptr)); };
}

CMapCtrl::~CMapCtrl()
{
    // The worker uses the database and the members, so it ends first. The notification must go
    // too, because it holds a plain pointer to this object.
    StopLoadThread();
    RemoveDatabaseNotification();
}

void CMapCtrl::setup_icons()
{
    // The position in this array is the icon number the route's markers carry; BuildPositions
    // translates it through m_iconIndex, so the order must not change.
    const map_icon icons[6] = {
        {mapc_pin(QColor(0, 170, 0)), 10, 24},   {mapc_pin(QColor(220, 0, 0)), 10, 24},
        {mapc_dot(QColor(128, 128, 128)), 5, 5}, {mapc_dot(QColor(230, 0, 0)), 6, 6},
        {mapc_dot(QColor(0, 60, 230)), 6, 6},    {mapc_dot(QColor(0, 190, 0)), 5, 5},
    };
    for (int i = 0; i < 6; ++i) m_iconIndex[i] = AddIcon(icons[i]);
}

// A second call does nothing, so icons are added once. ReloadData and Reload refuse to run until
// m_created is set here.
void CMapCtrl::Create()
{
    if (m_created) return;
    m_textMin = vqxw::load_string(vqxw::IDS_MAP_MIN).toStdString();
    m_textMax = vqxw::load_string(vqxw::IDS_MAP_MAX).toStdString();
    setup_icons();
    SetShowZoomControl(true);
    SetShowScale(true);
    ZoomToDefaultRegion();
    StartLoadThread();
    m_created = true;
}

// Acts once per request: the pending flag is cleared before the zoom is handed to the window's
// thread. Reload calls it after LoadData, so the default region is shown when BuildPositions found
// no route to zoom to and left the flag set.
void CMapCtrl::ZoomToDefaultRegion()
{
    if (!m_zoomToFitPending || m_drawing) return;
    m_zoomToFitPending = 0;
    on_ui([this] {
        ZoomToBounds({kMapDefaultRegion.south_west.lon, kMapDefaultRegion.north_east.lat},
                     {kMapDefaultRegion.north_east.lon, kMapDefaultRegion.south_west.lat});
        if (Zoom() > 14.5) SetZoom(14);
    });
}

// A non-zero result means cancel, and callers give up the step they are in. Without a callback the
// result is 0, so the work runs through.
int CMapCtrl::report_progress(int percent, const std::string &)
{
    if (m_progress == nullptr) return 0;
    return m_progress(m_progressContext, 1, percent, 0, nullptr);
}

// The run_progress hook may run Reload on another thread, which Reload allows for. A cancelled
// reload also returns false and so shows the same box as a failure.
bool CMapCtrl::ReloadData()
{
    if (!m_created) return false;
    bool ok;
    if (run_progress) {
        ok = run_progress([this](vqxdb_progress_fn progress, void *context) { return Reload(progress, context); });
    } else {
        ok = Reload();
    }
    if (!ok)
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_GRAPH_UPDATE_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    return ok;
}

bool CMapCtrl::Reload(vqxdb_progress_fn progress, void *context)
{
    // StopLoadThread handles window events while it waits, so a second request can arrive in the
    // middle of a reload; m_reloading turns it away. paintEvent reads the same flag to keep the
    // old picture.
    if (!m_created || m_database == nullptr || m_source == nullptr || m_reloading) return false;
    m_reloading = true;
    m_progress = progress;
    m_progressContext = context;
    const auto redraw = [this] { QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection); };
    bool result = false;
    if (report_progress(0, vqxw::load_string(vqxw::IDS_MAP_PROCESSING).toStdString()) == 0) {
        redraw();
        // The worker walks and loads the same series, so it must be gone before they are changed
        // here.
        StopLoadThread();
        m_zoomToFitPending = 1;
        // In pack mode this first pass sets the time range and adds the series that
        // UpdateSiteCache then walks.
        if (m_infoPackMode) LoadInfoPack();
        const bool cache = UpdateSiteCache(true);
        if (m_infoPackMode) LoadInfoPack();
        if (cache) {
            // The tile source and the notification belong to the window's thread.
            const auto ui = [this] {
                SetupTileSource();
                RegisterDatabaseNotification();
            };
            // A blocking queued call to the thread's own event loop would deadlock, so the
            // window's thread runs the step directly. From another thread the call waits, so the
            // tile source is set before loading starts, and the window's thread must be handling
            // events meanwhile.
            if (QThread::currentThread() == thread())
                ui();
            else
                QMetaObject::invokeMethod(this, ui, Qt::BlockingQueuedConnection);
            if (LoadData(true) != 0) {
                ZoomToDefaultRegion();
                m_dataChanged = 1;
                StartLoadThread();
                result = true;
            }
        }
    }
    m_progress = nullptr;
    m_progressContext = nullptr;
    m_reloading = false;
    redraw();
    return result;
}

// With valid, enabled settings the tiles are downloaded into a folder chosen by the address;
// otherwise a local folder is used without download. The view is changed after the folder exists,
// so a failure leaves the previous source in place.
bool CMapCtrl::SetupTileSource()
{
    const ClientMapSettings map = m_source != nullptr ? m_source->MapSettings() : GetClientConfig()->GetMapSettings();
    std::string folder, host;
    uint16_t port = 80;
    bool download = false;
    if (map.valid != 0 && map.enabled != 0) {
        if (!map_tile_cache_folder(m_dataDir, map.address, folder)) {
            ShowErrorMessage(0, vqxw::IDS_MKDIR_FAILED, m_dataDir + "/map/" + map.address);
            return false;
        }
        // The server is the address's host part (trimmed, up to a ":" or "/"); the port is the
        // configured one, the tile paths start at the server's root.
        host = map.address;
        // For an address of blanks alone the search gives npos, and erase then empties the string.
        // An address such as "host:8080/tiles" is cut to "host", and its 8080 is not used.
        host.erase(0, host.find_first_not_of(" \t"));
        const size_t cut = host.find_first_of(":/ \t");
        if (cut != std::string::npos) host.resize(cut);
        port = map.port;
        download = true;
    } else {
        folder = m_dataDir + "/map/local";
        host = "127.0.0.1";
    }
    const int rc = sys_mkdir_recursive(folder.c_str());
    if (rc != 0) {
        ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_MKDIR_FAILED, folder);
        return false;
    }
    SetDownload(download);
    SetCacheFolder(folder);
    SetTileProvider(host, port);
    return true;
}

namespace {
void mapc_database_changed(void *context) { CMapCtrl::OnDatabaseChanged(context); }
} // namespace

// Does no more than raise the flag, so the notifier is not held up; the worker takes it at its
// next tick.
void CMapCtrl::OnDatabaseChanged(void *context) { static_cast<CMapCtrl *>(context)->m_dataChanged = 1; }

// The pair is removed before it is added, so that calling this at each Reload does not register
// the control twice. m_notification follows the add alone, while a removal error takes precedence
// in the result.
int CMapCtrl::RegisterDatabaseNotification()
{
    if (m_database == nullptr) return 0;
    const int removed = vqxdb_pair_list_remove(m_database, mapc_database_changed, this);
    const int added = vqxdb_pair_list_add(m_database, mapc_database_changed, this);
    m_notification = added == 0;
    return removed != 0 ? removed : added;
}

void CMapCtrl::RemoveDatabaseNotification()
{
    if (m_database != nullptr && m_notification) vqxdb_pair_list_remove(m_database, mapc_database_changed, this);
    m_notification = false;
}

// The earlier of the oldest data and text records. A text time of -1 or a failed text query is
// passed over: data 1000 with text 900 gives 900, with text -1 it gives 1000. Early returns leave
// the unlocking to the scope's lock object.
int CMapCtrl::GetPositionDataStartTime(vqxdb_t *database, int32_t *out)
{
    mapc_db_lock lock(database);
    if (const int rc = lock.Lock(); rc != 0) return rc;
    int32_t t = 0, text = -1;
    if (const int rc = vqxdb_type_get_time_min(database, VQXDB_TYPE_DATA, &t); rc != 0) return rc;
    if (vqxdb_type_get_time_min(database, VQXDB_TYPE_TEXT, &text) == 0 && text != -1 && text < t) t = text;
    *out = t;
    return lock.Unlock();
}

// The later of the newest data and text records. Unlike the start time, a failed text query is an
// error here.
int CMapCtrl::GetPositionDataEndTime(vqxdb_t *database, int32_t *out)
{
    mapc_db_lock lock(database);
    if (const int rc = lock.Lock(); rc != 0) return rc;
    int32_t data = 0, text = 0;
    if (const int rc = vqxdb_type_get_time_max(database, VQXDB_TYPE_DATA, &data); rc != 0) return rc;
    if (const int rc = vqxdb_type_get_time_max(database, VQXDB_TYPE_TEXT, &text); rc != 0) return rc;
    *out = std::max(data, text);
    return lock.Unlock();
}

void CMapCtrl::ApplyTimeSpan()
{
    int32_t start = m_timeFrom, end = m_timeTo;
    if (m_database != nullptr) {
        // The query can fail at its closing unlock after the output was written, so the current
        // limit is put back explicitly.
        if (GetPositionDataStartTime(m_database, &start) != 0) start = m_timeFrom;
        if (GetPositionDataEndTime(m_database, &end) != 0) end = m_timeTo;
    }
    map_time_span(m_spanKind, now(), start, end, m_timeFrom, m_timeTo);
}

// Compares each series with its table's newest time and record count, and asks the source to fill
// the cache where they differ. True means there is nothing left to fetch, which includes having no
// site; false means an error, a cancel or a stop.
bool CMapCtrl::UpdateSiteCache(bool progress)
{
    if (m_source == nullptr || !m_source->HasSite()) return true;
    if (m_database == nullptr) return false;
    const std::string text = vqxw::load_string(vqxw::IDS_MAP_CACHE_UPDATE).toStdString();
    const std::vector<CMapSeries *> &all = m_series.Series();
    const int count = static_cast<int>(all.size());
    int c = 0;
    for (int i = count - 1; i >= 0; --i) {
        // Reload calls this after StopLoadThread, which leaves m_stop set, so a pass with progress
        // must ignore the flag. The worker's pass heeds it.
        if (m_stop && !progress) return false;
        CMapSeries *s = all[static_cast<size_t>(i)];
        // Grows by 100 per series so that c / count is a percentage: with four series 25, 50, 75,
        // 100.
        c += 100;
        if (progress && count > 0 && report_progress(c / count, text) != 0) return false;
        int32_t newest = 0, records = 0;
        {
            mapc_db_lock lock(m_database);
            if (lock.Lock() != 0) return false;
            vqxdb_table_t *t = vqxdb_table_find(m_database, s->table_type, s->name.c_str());
            // A series whose table does not exist is skipped and does not fail the update.
            if (t == nullptr) {
                if (lock.Unlock() != 0) return false;
                continue;
            }
            if (const int rc = vqxdb_table_get_time_max(m_database, t, &newest); rc != 0) show_database_error(rc);
            records = static_cast<int32_t>(t->rec_count);
            if (lock.Unlock() != 0) return false;
        }
        int32_t from;
        {
            std::lock_guard<std::mutex> g(s->lock);
            // Neither a later record nor a different count: the cache already holds what the table
            // has.
            if (static_cast<int64_t>(s->newest_time) >= newest && s->record_count == records) continue;
            // The newest time moved on but the count did not, so the records from the last known
            // time are fetched, or the whole range if no time is known yet.
            if (s->record_count == records) {
                from = s->newest_time >= 1 ? static_cast<int32_t>(s->newest_time) : m_timeFrom;
            } else if (s->loaded != 0 && s->data != nullptr && s->newest_time >= 1 &&
                       static_cast<int64_t>(newest) > static_cast<int64_t>(s->newest_time) &&
                       records > s->record_count) {
                // Grown after the newest record the series has: live data arriving. Reading the
                // whole range again each time would cost a full read a second per series; the
                // loader reads on and reads it all only when the growth was not all appended.
                from = static_cast<int32_t>(s->newest_time);
                // The loader gets the count from before the growth to check against. With 100
                // records up to time 5000 and a table now at 103 up to 5180, the cache is filled
                // from 5000 and growth_base is 100.
                s->growth_check = 1;
                s->growth_base = s->record_count;
            } else {
                // The other changes, such as a count fallen from 100 to 90 or more records with no
                // later time, cannot be read on from the end. Clearing loaded marks the series for
                // a complete read.
                from = m_timeFrom;
                s->loaded = 0;
                s->last_loaded = 0;
            }
        }
        // Both the database lock and the series' lock have been released by now, so neither is
        // held while the cache is filled.
        if (!m_source->UpdateCache(s->table_type, s->name, from, newest)) return false;
    }
    return true;
}

bool CMapCtrl::UpdateInfoPackCache()
{
    if (m_source == nullptr || !m_source->HasSite() || m_database == nullptr) return true;
    int32_t to = 0;
    {
        mapc_db_lock lock(m_database);
        if (lock.Lock() != 0) return false;
        vqxdb_table_t *t = vqxdb_table_find(m_database, VQXDB_TYPE_INFO_PACK, m_infoPackTable.c_str());
        if (t != nullptr && vqxdb_table_get_time_max(m_database, t, &to) != 0) to = 0;
        if (lock.Unlock() != 0) return false;
    }
    // A missing or empty table gives no end time, so the range runs to one day past the present.
    if (to <= 0) to = now() + kMapcPackCacheAhead;
    return m_source->UpdateCacheForTable(VQXDB_TYPE_INFO_PACK, m_infoPackTable, m_timeFrom, to);
}

// Takes the time range and the series from the pack's own records. Each step needs the one before:
// the range comes first, the cache is filled for that range, and then the entities are read. A
// failed step ends the method and keeps what was already set.
void CMapCtrl::LoadInfoPack()
{
    if (m_source == nullptr || m_database == nullptr || m_infoPackTable.empty()) return;
    // The result is not checked; whether the pack can be used is decided by ReadInfoPack.
    UpdateInfoPackCache();
    int32_t from = 0, to = 0;
    if (!m_source->ReadInfoPack(m_infoPackTable, m_infoPackId, from, to)) return;
    m_timeFrom = from;
    m_timeTo = to;
    if (m_source->HasSite() && !m_source->UpdateCacheForTable(VQXDB_TYPE_PACK, m_infoPackTable, from, to)) return;
    std::vector<std::pair<std::string, std::string>> entities;
    if (!m_source->ReadInfoPackEntities(m_infoPackTable, m_infoPackId, entities)) return;
    static const std::string prefix = "input_var";
    for (const auto &[key, value] : entities) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        if (!m_source->IsHistoryTable(value)) continue;
        // This also runs on each successful worker tick in pack mode, so AddSeries is called again
        // with names already in the list.
        CMapSeries *s = m_source->AddSeries(m_series, value, VQXDB_TYPE_DATA, -1);
        if (s != nullptr) ReadInfoPackThresholds(*s, key, entities);
    }
}

void CMapCtrl::ReadInfoPackThresholds(CMapSeries &series, const std::string &key,
                                      const std::vector<std::pair<std::string, std::string>> &entities)
{
    // "input_var" has 9 characters, so the key "input_var3" gives "3" and its limits are looked up
    // as "input_alarm_lo3" and so on. The bare key gives an empty suffix.
    const std::string suffix = key.size() > 9 ? key.substr(9) : std::string();
    const auto find = [&](const std::string &name) -> const std::string * {
        for (const auto &[k, v] : entities)
            if (k == name) return &v;
        return nullptr;
    };
    // A decimal comma is turned into a point, so "7,5" is converted as "7.5". Text that does not
    // begin with a number gives 0, and the threshold still counts as present.
    const auto number = [](std::string text) {
        std::replace(text.begin(), text.end(), ',', '.');
        return std::atof(text.c_str());
    };
    if (const std::string *v = find("input_alarm_lo" + suffix)) {
        series.low_threshold = number(*v);
        series.has_low = 1;
        series.low_text = *v;
    }
    if (const std::string *v = find("input_alarm_hi" + suffix)) {
        series.high_threshold = number(*v);
        series.has_high = 1;
        series.high_text = *v;
    }
    if (const std::string *v = find("input_alarm_door" + suffix)) {
        series.door_threshold = number(*v);
        series.has_door = 1;
        series.door_text = *v;
    }
}

// Returns 1 when the series are loaded and the picture matches them, 0 on failure or cancel. The
// costly rebuild is skipped when neither the series' revision nor the time range has changed since
// the last one.
int CMapCtrl::LoadData(bool progress)
{
    if (m_source == nullptr) return 0;
    if (progress && report_progress(0, vqxw::load_string(vqxw::IDS_MAP_DB_PROCESSING).toStdString()) != 0) return 0;
    // Copies, so that the limits loaded, compared and remembered are the same ones throughout.
    const int32_t from = m_timeFrom, to = m_timeTo;
    if (m_source->LoadSeries(m_series, from, to, progress ? m_progress : nullptr, progress ? m_progressContext : nullptr) ==
        0)
        return 0;
    if (!m_revisionSeen || m_series.Revision() != m_lastRevision || from != m_lastFrom || to != m_lastTo) {
        m_revisionSeen = true;
        m_lastRevision = m_series.Revision();
        m_lastFrom = from;
        m_lastTo = to;
        // Held for the whole rebuild, so that painting waits and does not show new lines with an
        // old legend. The mutex is recursive because BuildPositions takes it again.
        std::lock_guard<std::recursive_mutex> g(DrawLock());
        m_rebuilding = true;
        m_route.ComputeSampleInterval(m_series);
        m_sampleInterval = static_cast<int32_t>(m_route.SampleInterval());
        ComputeStatistics();
        const bool built = BuildPositions(progress);
        // Comes after the statistics and the positions because the text uses both, the latter
        // through m_hasRoute.
        BuildLegendText();
        if (!built) {
            m_rebuilding = false;
            // A cancelled build is made again at the next load.
            m_revisionSeen = false;
            return 0;
        }
        m_rebuilding = false;
    }
    return 1;
}

// Has the route builder work out the positions and copies its lines and markers into the view's
// own lists. When the build is cancelled it returns before clearing those lists, so the previous
// route stays on the map.
bool CMapCtrl::BuildPositions(bool progress)
{
    CMapRouteBuilder::progress_fn report;
    // The builder's callback returns true to cancel, which is report_progress giving non-zero.
    if (progress && m_progress != nullptr)
        report = [this](int percent, const QString &text) { return report_progress(percent, text.toStdString()) != 0; };
    std::lock_guard<std::recursive_mutex> g(DrawLock());
    if (m_route.BuildPositions(m_series, report) == 0) return false;
    m_hasRoute = m_route.HasRoute() ? 1 : 0;
    std::vector<map_polyline> &lines = Polylines();
    lines.clear();
    for (const CMapRouteLine &r : m_route.Routes()) {
        map_polyline line;
        line.points.reserve(r.nodes.size());
        for (const CMapLonLat &p : r.nodes) line.points.push_back({p.lon, p.lat});
        line.colour = r.color;
        line.width = r.width;
        line.min_zoom = r.min_zoom;
        line.max_zoom = r.max_zoom;
        lines.push_back(std::move(line));
    }
    std::vector<map_marker> &markers = Markers();
    markers.clear();
    markers.reserve(m_route.Markers().size());
    for (const CMapMarker &m : m_route.Markers()) {
        map_marker marker;
        marker.pos = {m.position.lon, m.position.lat};
        // The range check keeps a marker's number from reading outside the six entries of
        // m_iconIndex.
        marker.icon = m.icon >= 0 && m.icon < 6 ? m_iconIndex[m.icon] : -1;
        marker.min_zoom = m.min_zoom;
        marker.max_zoom = m.max_zoom;
        marker.priority = m.priority;
        marker.tip = m.tip.toStdString();
        markers.push_back(std::move(marker));
    }
    // Zooms to the route once per request, so that later live updates leave the user's view alone.
    if (m_zoomToFitPending && m_route.RoutesBuilt()) {
        m_zoomToFitPending = 0;
        const CMapBounds b = m_route.Bounds();
        // The bounds are captured by value because the task may run on the window's thread after
        // this method has returned.
        on_ui([this, b] {
            ZoomToBounds({b.south_west.lon, b.north_east.lat}, {b.north_east.lon, b.south_west.lat});
            if (Zoom() > 14.5) SetZoom(14);
        });
    }
    return true;
}

void CMapCtrl::show_database_error(int code)
{
    // A worker never waits for a box: the window shows it when it gets to it.
    CMapDataSource *source = m_source;
    if (source == nullptr) return;
    // The posted call uses the source when the window gets to it, so the source must still exist
    // then.
    if (QThread::currentThread() == thread())
        source->ShowDatabaseError(code);
    else
        QMetaObject::invokeMethod(this, [source, code] { source->ShowDatabaseError(code); }, Qt::QueuedConnection);
}

// On the window's thread the task is finished on return; from another thread it is merely queued,
// so callers must not count on its effect yet.
void CMapCtrl::on_ui(std::function<void()> task)
{
    if (QThread::currentThread() == thread())
        task();
    else
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void CMapCtrl::ComputeStatistics()
{
    const bool site = m_source != nullptr && m_source->HasSite();
    if (site) m_source->MktParameters(m_activationEnergy, m_gasConstant);
    // Without a site the two parameters keep their last values, and the MKT is not requested
    // below.
    const series_mkt_t mkt{m_activationEnergy, m_gasConstant};
    for (CMapSeries *s : m_series.Series()) {
        if (s->table_type != VQXDB_TYPE_DATA) continue;
        std::lock_guard<std::mutex> g(s->lock);
        if (s->data == nullptr) continue;
        // First the request, made for quantity 6 with a site; it is cleared again below when no
        // valid sample was found, so the legend does not show an empty value.
        s->with_mkt = s->info.quantity == 6 && site ? 1 : 0;
        s->stats_valid =
            CalcSeriesStatistics(&mkt, s->data, &s->info, s->average, s->minimum, s->maximum, s->mkt, s->with_mkt != 0);
        if (!s->stats_valid) s->with_mkt = 0;
    }
}

// Callers hold the draw lock, because painting reads m_legendText under it.
void CMapCtrl::BuildLegendText()
{
    m_legendText = map_legend_text(m_series, m_hasRoute != 0, m_timeFrom, m_timeTo, m_legendStatistics != 0);
}

void CMapCtrl::OnSettings()
{
    if (m_database == nullptr || !run_settings) return;
    // The worker must not run while the settings hook may change the control; if the hook returns
    // false it is started again with nothing else altered.
    StopLoadThread();
    if (!run_settings(*this)) {
        StartLoadThread();
        return;
    }
    {
        // Every position goes: the series are new.
        std::lock_guard<std::recursive_mutex> g(DrawLock());
        m_route.Clear();
        Polylines().clear();
        Markers().clear();
        // Forces the next LoadData to rebuild, even if the new revision and range happen to equal
        // the remembered ones.
        m_revisionSeen = false;
    }
    ReloadData();
}

void CMapCtrl::ToggleLegend()
{
    m_legendShown = m_legendShown ? 0 : 1;
    update();
}

void CMapCtrl::ToggleLegendStatistics()
{
    m_legendStatistics = m_legendStatistics ? 0 : 1;
    {
        std::lock_guard<std::recursive_mutex> g(DrawLock());
        // The statistics are calculated whatever this setting is, so rebuilding the text is
        // enough.
        BuildLegendText();
    }
    update();
}

// ---- load worker ----

bool CMapCtrl::worker_wait(int ms)
{
    std::unique_lock<std::mutex> hold(m_workerLock);
    // With the predicate a stop ends the wait at once, even one of a minute, and a spurious wake
    // does not shorten it.
    m_workerWake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

// The flags are set before the thread exists: m_stop is still raised from the stop above and would
// end the worker immediately, and m_workerRunning must already be true if StopLoadThread follows
// at once. m_dataChanged makes the first tick load.
void CMapCtrl::StartLoadThread()
{
    StopLoadThread();
    m_stop = false;
    m_dataChanged = 1;
    m_workerRunning = true;
    m_worker = std::thread([this] { load_worker(); });
}

void CMapCtrl::StopLoadThread()
{
    {
        // Setting the flag under the lock keeps the worker from missing the wake between testing
        // m_stop and going to sleep.
        std::lock_guard<std::mutex> hold(m_workerLock);
        m_stop = true;
    }
    m_workerWake.notify_all();
    if (!m_worker.joinable()) return;
    // The worker's own boxes are posted, but a box of the data source (a failed database lock)
    // waits for the window: on the window's thread its events go on meanwhile.
    const bool ui = QThread::currentThread() == thread();
    while (m_workerRunning) {
        // Handlers run from here can call back into the control, so callers must be ready for
        // that.
        if (ui) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::unique_lock<std::mutex> hold(m_workerLock);
        m_workerWake.wait_for(hold, std::chrono::milliseconds(10), [this] { return !m_workerRunning.load(); });
    }
    // m_workerRunning is false only at the very end of the worker, so this join does not block for
    // long.
    m_worker.join();
}

// Returns false for a failure that should be retried. Having no series, no source or no database
// counts as success, since a retry would not help.
bool CMapCtrl::LoadTick()
{
    if (m_series.IsEmpty() || m_source == nullptr || m_database == nullptr) return true;
    // Must come before newest_time is refreshed below: the update finds new records by comparing
    // the table with the old value.
    if (!UpdateSiteCache(false)) return false;
    {
        mapc_db_lock lock(m_database);
        if (lock.Lock() != 0) return false;
        const std::vector<CMapSeries *> &all = m_series.Series();
        for (size_t i = all.size(); i-- > 0 && !m_stop;) {
            CMapSeries *s = all[i];
            vqxdb_table_t *t = vqxdb_table_find(m_database, s->table_type, s->name.c_str());
            if (t == nullptr) continue;
            int32_t newest = 0;
            if (const int rc = vqxdb_table_get_time_max(m_database, t, &newest); rc != 0) {
                show_database_error(rc);
                continue;
            }
            std::lock_guard<std::mutex> g(s->lock);
            // newest_time is unsigned, so a negative time is raised to 0 to keep it from turning
            // into a huge one.
            s->newest_time = static_cast<uint32_t>(std::max(newest, 0));
        }
        lock.Unlock();
    }
    if (m_stop) return true;
    AdvanceTimeSpan();
    return true;
}

void CMapCtrl::load_worker()
{
    int wait = kMapcPollMs;
    while (worker_wait(wait)) {
        wait = kMapcPollMs;
        // The flag is cleared before the work, so a change that arrives during a load raises it
        // again and gets a tick of its own.
        if (!m_dataChanged.exchange(0)) continue;
        if (LoadTick()) {
            m_retry.Succeeded();
            continue;
        }
        // Again after a growing wait; one box for the whole run of failures.
        m_dataChanged = 1;
        // Failed sets the next wait and tells whether this failure is the one to report.
        if (m_retry.Failed(wait)) {
            const std::string text = vqxw::load_string(vqxw::IDS_GRAPH_UPDATE_FAILED).toStdString();
            QMetaObject::invokeMethod(
                this, [this, text] { if (show_worker_error) show_worker_error(text); }, Qt::QueuedConnection);
        }
    }
    {
        // Changed under the lock so that StopLoadThread, waiting on the same condition, does not
        // miss the wake.
        std::lock_guard<std::mutex> hold(m_workerLock);
        m_workerRunning = false;
    }
    m_workerWake.notify_all();
}

// Moves the end of a live span to the newest record and keeps its length, then reloads. Spans
// follow the data here and not the clock: for kind 5 an end of 100000 gives a start of 78400. The
// fixed and calendar kinds keep their limits, as do all kinds when the query fails.
void CMapCtrl::AdvanceTimeSpan()
{
    int32_t end = 0;
    if (const int rc = GetPositionDataEndTime(m_database, &end); rc != 0) {
        show_database_error(rc);
    } else {
        switch (m_spanKind) {
        case 0:
        case 3: m_timeTo = end; break;
        case 4: m_timeTo = end, m_timeFrom = end - 3600; break;
        case 5: m_timeTo = end, m_timeFrom = end - 6 * 3600; break;
        case 6: m_timeTo = end, m_timeFrom = end - 12 * 3600; break;
        case 7: m_timeTo = end, m_timeFrom = end - 86400; break;
        case 8: m_timeTo = end, m_timeFrom = end - 7 * 86400; break;
        case 10: m_timeTo = end, m_timeFrom = end - 28 * 86400; break;
        default: break;
        }
    }
    // Comes after the switch because the pack's own range replaces the one set there.
    if (m_infoPackMode) LoadInfoPack();
    LoadData(false);
    // The worker must not touch the widget directly, so the repaint is queued to the window's
    // thread.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

// ---- drawing ----

QRect CMapCtrl::LegendBox(const QRect &client, QSize text)
{
    // QRect::right() is the last pixel inside, hence the + 1. In a client 800 wide starting at 0,
    // a text of 200 x 190 gives a box from 570 to 799 and 212 high, which then moves 5 left and 5
    // down.
    const int right = client.right() + 1;
    int left = right - text.width() - 30;
    const int top = client.top();
    const int bottom = top + static_cast<int>((text.height() + 10) * 1.06);
    QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
    box.translate(-5, 5);
    // In a narrow window the box stops 45 pixels from the left and keeps its width, so it can run
    // past the right edge.
    if (box.left() < 45) box.moveLeft(45);
    return box;
}

QRect CMapCtrl::AttributionBox() const
{
    // Rebuilds the box from the client area and size remembered at the last drawing, so that
    // clicks are tested against what is on the screen.
    const QRect c = m_client.isValid() ? m_client : rect();
    return QRect(QPoint(c.right() + 1 - m_attribution.width(), c.bottom() + 1 - m_attribution.height()),
                 c.bottomRight());
}

void CMapCtrl::DrawLegend(QPainter &painter, const QRect &client)
{
    if (!m_legendShown || m_legendText.empty()) return;
    const QString text = QString::fromStdString(m_legendText);
    const QRect box = LegendBox(client, mapc_measure(text));
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(box);
    painter.setFont(mapc_font());
    painter.drawText(box.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs, text);
    painter.restore();
}

void CMapCtrl::DrawAttribution(QPainter &painter, const QRect &client)
{
    const QString text = vqxw::load_string(vqxw::IDS_MAP_ATTRIBUTION);
    const QSize size = mapc_measure(text);
    const QRect box(QPoint(client.right() + 1 - size.width() - 20, client.bottom() + 1 - size.height() - 5),
                    client.bottomRight());
    // Remembered for AttributionBox, margins included.
    m_attribution = QSize(client.right() + 1 - box.left(), client.bottom() + 1 - box.top());
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.setFont(mapc_font());
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void CMapCtrl::DrawWaitMessage(QPainter &painter, const QRect &client)
{
    painter.save();
    painter.fillRect(client, Qt::white);
    painter.setFont(mapc_font());
    painter.setPen(Qt::black);
    painter.drawText(client, Qt::AlignCenter, vqxw::load_string(vqxw::IDS_MAP_WAIT));
    painter.restore();
}

void CMapCtrl::DrawMap(QPainter &painter, const QRect &client)
{
    m_client = client;
    // The wait text stands in for the map during a reload, while the attribution is still drawn
    // and stays clickable.
    if (m_reloading) {
        DrawWaitMessage(painter, client);
        DrawAttribution(painter, client);
        return;
    }
    CMapView::DrawMap(painter, client);
    DrawLegend(painter, client);
    DrawAttribution(painter, client);
}

void CMapCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // While reloading the last picture stays, once there is one.
    if (m_reloading && m_drawnOnce && !m_lastPicture.isNull()) {
        // This path does not take the draw lock, so the window keeps repainting while a reload
        // holds it.
        painter.drawPixmap(0, 0, m_lastPicture);
        return;
    }
    QPixmap picture(size());
    {
        // The inner scope ends this painter before the pixmap is drawn and kept; a pixmap must not
        // be used while it is still being painted on.
        QPainter p(&picture);
        std::lock_guard<std::recursive_mutex> g(DrawLock());
        // While this is set ZoomToDefaultRegion does nothing, so the view does not move in the
        // middle of a picture.
        m_drawing = true;
        DrawMap(p, rect());
        m_drawing = false;
    }
    painter.drawPixmap(0, 0, picture);
    m_lastPicture = picture;
    m_drawnOnce = true;
}

void CMapCtrl::mousePressEvent(QMouseEvent *event)
{
    // A click on the attribution is used up here and does not reach the map view.
    if (event->button() == Qt::LeftButton && AttributionBox().contains(event->position().toPoint())) {
        const char *url = GetClientConfig()->Get(client_cfg::kMapAttributionUrl);
        // A missing setting comes back as null, which must not be turned into a std::string, so an
        // empty text is passed.
        if (open_url) open_url(url != nullptr ? url : "");
        event->accept();
        return;
    }
    CMapView::mousePressEvent(event);
}
