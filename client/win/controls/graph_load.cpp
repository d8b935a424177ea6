// The graph control's loading and workers (graph_model.h): the full reload (first the chart of
// its info pack, when it has one), the load worker that follows the database and the live
// worker that samples site variables once a second.
//
// The workers change series data only under each series' lock and re-scale under the drawing
// lock; what moves the view (the data range, the layout, the scroll bar, the redraw) and every
// error box they cause runs on the user-interface thread (PostToUi). A failing pass of the load
// worker is retried after 100 ms, then after waits doubling up to one minute, and shows one error
// box per run of failures, not one per retry (CWorkerRetry, worker_retry.h).
#include <algorithm>
#include <chrono>
#include <cstring>

#include "controls/graph_model.h"

namespace {

constexpr int kGraphPollMs = 100;
constexpr size_t kGraphLiveRecord = 4 + VQXDB_VALUE_SIZE;

// The database's change callback: the load worker reloads at its next pass.
void graph_database_changed(void *user)
{
    static_cast<CGraphModel *>(user)->m_reloadRequested = 1;
}

} // namespace

CGraphDataSource::~CGraphDataSource() = default;

void CGraphDataSource::LoadInfoPack(const std::string &, uint32_t, uint32_t, int32_t, graph_info_pack &) {}

bool CGraphModel::LoadInfoPack()
{
    if (m_source == nullptr || m_packId == 0 || m_packTable.empty()) return false;
    graph_info_pack pack;
    m_source->LoadInfoPack(m_packTable, static_cast<uint32_t>(m_packId), Options().bk_color, Now(), pack);
    std::lock_guard<std::recursive_mutex> guard(m_drawLock);
    if (pack.found) {
        m_dataStart = pack.from;
        m_dataEnd = pack.to;
    }
    if (!pack.complete) return false;
    m_timeMode = pack.config ? 3 : 1;
    m_legend = 1;
    m_infoLine = 1;
    m_minMax = 1;
    m_series.CopyFrom(pack.series);
    return true;
}

int CGraphModel::RenewDatabaseCallback()
{
    if (m_database == nullptr) return 0;
    const int removed = vqxdb_pair_list_remove(m_database, graph_database_changed, this);
    const int added = vqxdb_pair_list_add(m_database, graph_database_changed, this);
    return removed != 0 ? removed : added;
}

void CGraphModel::RemoveDatabaseCallback()
{
    if (m_database != nullptr) vqxdb_pair_list_remove(m_database, graph_database_changed, this);
}

bool CGraphModel::LoadSeries(vqxdb_progress_fn progress, void *context)
{
    if (m_source == nullptr) return false;
    int32_t from, to;
    {
        std::lock_guard<std::recursive_mutex> guard(m_drawLock);
        from = m_dataStart;
        to = m_dataEnd;
    }
    const bool ok = m_source->LoadSeries(m_series, from, to, progress, context);
    AutoRange();
    CalcStatistics();
    CheckIntegrity();
    return ok;
}

bool CGraphModel::Reload(vqxdb_progress_fn progress, void *context)
{
    if (!m_created || m_source == nullptr || m_loading) return false;
    m_loading = 1;
    StopLiveThread();
    StopLoadThread();
    RenewDatabaseCallback();
    if (m_packId != 0 && !m_packTable.empty()) LoadInfoPack();
    int32_t earliest = m_earliest, latest = m_latest;
    if (m_source->DataTimes(m_lowerBound, m_upperBound, earliest, latest)) {
        m_earliest = earliest;
        m_latest = latest;
    }
    const bool result = LoadSeries(progress, context);
    m_loading = 0;
    RecalcLayoutNow();
    if (result && !m_dataIntegrity) ShowIntegrityWarning();
    if (m_series.HasVariableSeries()) StartLiveThread();
    StartLoadThread();
    Invalidate();
    return result;
}

void CGraphModel::apply_range(int32_t start, int32_t end, bool follow)
{
    m_dataStart = start;
    m_dataEnd = end;
    RecalcLayoutNow();
    if (follow) OnHScroll(SB_RIGHT);
    Invalidate();
}

void CGraphModel::RefreshTimeRange()
{
    if (m_source == nullptr) return;
    int32_t earliest, latest, start, end, mode, lower, upper;
    {
        std::lock_guard<std::recursive_mutex> guard(m_drawLock);
        earliest = m_earliest, latest = m_latest, start = m_dataStart, end = m_dataEnd;
        mode = m_timeMode, lower = m_lowerBound, upper = m_upperBound;
    }
    if (m_source->DataTimes(lower, upper, earliest, latest)) {
        std::lock_guard<std::recursive_mutex> guard(m_drawLock);
        m_earliest = earliest;
        m_latest = latest;
    }
    // Modes 1 and 2 keep their range; mode 14 keeps its start.
    if (mode != 1 && mode != 2) graph_time_range(mode, Now(), earliest, latest, false, start, end);
    m_source->LoadSeries(m_series, start, end, nullptr, nullptr);
    AutoRange();
    CalcStatistics();
    CheckIntegrity();
    PostToUi([this, start, end] {
        const bool follow = m_viewStart >= m_scrollMax;
        apply_range(start, end, follow);
    });
}

bool CGraphModel::worker_wait(std::atomic<int32_t> &stop, int ms)
{
    std::unique_lock<std::mutex> hold(m_workerLock);
    m_workerWake.wait_for(hold, std::chrono::milliseconds(ms), [&] { return stop.load() != 0; });
    return stop.load() == 0;
}

void CGraphModel::load_worker()
{
    int wait = kGraphPollMs;
    while (worker_wait(m_stopLoad, wait)) {
        if (!m_reloadRequested.exchange(0)) {
            wait = kGraphPollMs;
            continue;
        }
        if (m_series.Series().empty()) continue;
        std::string error;
        int32_t start, end;
        {
            std::lock_guard<std::recursive_mutex> guard(m_drawLock);
            start = m_dataStart;
            end = m_dataEnd;
        }
        if (!m_source->UpdateCache(m_series, start, end, error)) {
            // Again after a growing wait; one box for the whole run of failures.
            m_reloadRequested = 1;
            if (m_retry.Failed(wait)) PostToUi([this, error] { ShowWorkerError(error); });
            continue;
        }
        m_retry.Succeeded();
        wait = kGraphPollMs;
        RefreshTimeRange();
    }
    m_loadRunning = false;
}

void CGraphModel::SampleLiveSeries(int32_t now)
{
    for (CGraphSeries *s : m_series.Series()) {
        if (!s->variable) continue;
        vqxdb_info_t info = s->info;
        uint8_t cell[VQXDB_VALUE_SIZE] = {};
        if (!m_source->SampleVariable(s->name, info, cell)) continue;
        if (s->info.format[0] == 0) {
            std::lock_guard<std::recursive_mutex> guard(m_drawLock);
            s->info = info;
            m_series.AssignAxis(s);
        }
        if (!vqxdb_value_is_valid(cell, &s->info)) continue;
        {
            std::lock_guard<std::mutex> guard(s->lock);
            if (s->data == nullptr) {
                s->data = new list_t;
                list_init(s->data, true);
                s->loaded = 1;
                s->first_loaded = now;
                s->record_count = 0;
                s->table_type = VQXDB_TYPE_DATA;
            }
            auto *r = static_cast<uint8_t *>(std::malloc(kGraphLiveRecord));
            std::memcpy(r, &now, 4);
            std::memcpy(r + 4, cell, VQXDB_VALUE_SIZE);
            list_append(s->data, r);
            s->last_loaded = now;
        }
        std::lock_guard<std::recursive_mutex> guard(m_drawLock);
        if (m_lowerBound == 0) m_lowerBound = now;
        if (now > m_upperBound) m_upperBound = now;
    }
}

void CGraphModel::live_worker()
{
    while (worker_wait(m_stopLive, kGraphPollMs)) {
        if (m_site == nullptr) continue;
        const int32_t now = Now();
        if (now == m_lastLiveSecond) continue;
        m_lastLiveSecond = now;
        SampleLiveSeries(now);
        RefreshTimeRange();
    }
    m_liveRunning = false;
}

void CGraphModel::StartLoadThread()
{
    StopLoadThread();
    if (m_source == nullptr) return;
    m_stopLoad = 0;
    m_loadRunning = true;
    m_loadThread = std::thread([this] { load_worker(); });
}

void CGraphModel::StartLiveThread()
{
    StopLiveThread();
    if (m_source == nullptr || m_site == nullptr) return;
    m_stopLive = 0;
    m_liveRunning = true;
    m_liveThread = std::thread([this] { live_worker(); });
}

void CGraphModel::StopLoadThread()
{
    if (!m_loadThread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(m_workerLock);
        m_stopLoad = 1;
    }
    m_workerWake.notify_all();
    // A worker may wait for the window (a task posted to it): keep handling its events.
    while (m_loadRunning) {
        PumpMessages();
        std::unique_lock<std::mutex> hold(m_workerLock);
        m_workerWake.wait_for(hold, std::chrono::milliseconds(10));
    }
    m_loadThread.join();
}

void CGraphModel::StopLiveThread()
{
    if (!m_liveThread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(m_workerLock);
        m_stopLive = 1;
    }
    m_workerWake.notify_all();
    while (m_liveRunning) {
        PumpMessages();
        std::unique_lock<std::mutex> hold(m_workerLock);
        m_workerWake.wait_for(hold, std::chrono::milliseconds(10));
    }
    m_liveThread.join();
}
