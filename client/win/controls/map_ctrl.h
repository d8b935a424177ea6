// The map control of the logged-data viewer's map pane: CMapCtrl is the map view (map_view.h)
// with the routes and markers of its series list (a vehicle's or a shipment's positions and the
// values measured along the way), a legend box with the time range and the chosen series, the
// map data attribution (a click opens the provider's licence page) and a wait box while a reload
// runs. It loads its series from the logged-data database of a site's cache or a data file for
// a time range, keeps the site's cache current and reloads by itself on its load worker
// whenever the database reports new data. In info-pack mode the time range and the series (the
// pack's inputs with their alarm thresholds) come from one info pack.
//
// What it needs of the site or the data file behind it is a CMapDataSource, which the
// logged-data folder gives (over the site's cache, the map series loader and the info packs).
//
// Threads: the user-interface thread creates, draws, runs the commands and stops the worker; a
// reload runs on the progress dialog's worker (or directly without one), the load worker on its
// own thread. The control's drawing lock (the view's DrawLock) is held for the whole drawing and
// for a whole rebuild of positions, routes and markers; the database lock is taken only around
// table look-ups and reads, never together with the drawing lock; a series' lock comes after the
// drawing lock.
#pragma once

#include <QPixmap>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/client_config.h"
#include "controls/map_route.h"
#include "controls/map_series.h"
#include "controls/map_view.h"
#include "db/vqxdb.h"

// The time-span kinds of the map (0 "wszystko" ... 13 "wczoraj").
constexpr int32_t kMapSpanKinds = 14;
constexpr int32_t kMapSpanDefault = 7;

// The range of a time-span kind at a local time now, for the data's earliest and latest times;
// kinds 1 to 3 keep the from and to given where the table says "unchanged".
void map_time_span(int32_t kind, int32_t now, int32_t start, int32_t end, int32_t &from, int32_t &to);

// The legend's text: "Brak danych o trasie!" and a blank line without a route, the time range,
// then a line per series other than the coordinates (with its statistics when stats is on and
// they are valid), at most 21, then "...".
std::string map_legend_text(const CMapSeriesList &series, bool has_route, int32_t from, int32_t to, bool stats);

// What the map reads of a site's cache or a data file. Called on the map's workers and on the
// user-interface thread; each call takes the locks it needs.
class CMapDataSource {
public:
    virtual ~CMapDataSource();
    // Whether a site stands behind the data (a data file has none).
    virtual bool HasSite() const = 0;
    // Brings every series to [from, to] (LoadMapSeriesData); progress may be null.
    virtual int LoadSeries(CMapSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                           void *context) = 0;
    // One cache request to the site for a table; false when it failed.
    virtual bool UpdateCache(int32_t type, const std::string &name, int32_t from, int32_t to) = 0;
    // The site's cache brought up to date for one table of a type; false when it failed.
    virtual bool UpdateCacheForTable(int32_t type, const std::string &name, int32_t from, int32_t to) = 0;
    // The map tile-server settings: the site's when it has valid ones, else the client's.
    virtual ClientMapSettings MapSettings() = 0;
    // The site's mean kinetic temperature parameters; false without a site.
    virtual bool MktParameters(double &activation_energy, double &gas_constant) = 0;
    // A database error shown to the user (the logged-data document's box).
    virtual void ShowDatabaseError(int code) = 0;
    // The pack of that id in the info-pack table (type 23): its range; false unless exactly
    // one pack comes back (or the lock or the read failed).
    virtual bool ReadInfoPack(const std::string &table, uint32_t id, int32_t &from, int32_t &to) = 0;
    // The pack's entities (key, value) in the entity table of the same name (type 24).
    virtual bool ReadInfoPackEntities(const std::string &table, uint32_t id,
                                      std::vector<std::pair<std::string, std::string>> &entities) = 0;
    // Whether a history table (type 2) of that name exists (any quantity).
    virtual bool IsHistoryTable(const std::string &name) = 0;
    // The series of that name and type found or added from its table (null when missing).
    virtual CMapSeries *AddSeries(CMapSeriesList &list, const std::string &name, int32_t type, int32_t order) = 0;
};

class CMapCtrl : public CMapView {
    Q_OBJECT
public:
    explicit CMapCtrl(QWidget *parent = nullptr);
    ~CMapCtrl() override;

    // ---- set by the document and the pane before the first reload ----
    CMapDataSource *m_source = nullptr; // not owned
    vqxdb_t *m_database = nullptr;      // not owned
    // The client's data directory (the tile cache folders lie in its "map" folder).
    std::string m_dataDir;
    int32_t m_timeFrom = 0;
    int32_t m_timeTo = 0;
    int32_t m_spanKind = kMapSpanDefault;
    std::string m_profileName;
    int32_t m_infoPackMode = 0;
    CMapSeriesList m_series;
    std::string m_infoPackTable;
    uint32_t m_infoPackId = 0;
    int32_t m_legendShown = 1;
    int32_t m_legendStatistics = 1;
    std::atomic<int32_t> m_dataChanged{0};
    int32_t m_sampleInterval = 1800;
    int32_t m_zoomToFitPending = 1;
    int32_t m_hasRoute = 0;
    double m_activationEnergy = 83.144621;
    double m_gasConstant = 8.3144621;

    // ---- hooks (the pane sets them; tests replace them) ----
    // Runs the reload behind a progress dialog: calls work(progress, context) on its worker and
    // answers its result. Unset: the reload runs directly without progress.
    std::function<bool(const std::function<bool(vqxdb_progress_fn, void *)> &work)> run_progress;
    // The settings dialogs (the map's and, in info-pack mode, the pack's): true on OK, with the
    // control's fields taken back.
    std::function<bool(CMapCtrl &ctrl)> run_settings;
    // Opens a web page (default: the desktop's browser).
    std::function<void(const std::string &url)> open_url;

    // ---- operations ----
    // Finishes the creation: the strings, the display options, the default region, the worker.
    void Create();
    bool IsCreated() const { return m_created; }
    // A full reload (behind the progress dialog when run_progress is set); false on failure or
    // cancel, after its box.
    bool ReloadData();
    bool Reload(vqxdb_progress_fn progress = nullptr, void *context = nullptr);
    void OnSettings();
    void ToggleLegend();
    void ToggleLegendStatistics();
    // The database's change notification removed, then added again; the first error.
    int RegisterDatabaseNotification();
    void RemoveDatabaseNotification();
    static void OnDatabaseChanged(void *context);
    // The earliest time of the position data (tables of type 2, or 17 when earlier): 0 or the
    // database error.
    static int GetPositionDataStartTime(vqxdb_t *database, int32_t *out);
    static int GetPositionDataEndTime(vqxdb_t *database, int32_t *out);
    // The range of the span kind from the position data and the clock (a saved state restored).
    void ApplyTimeSpan();
    // The tile source from the map settings; false (message 356 shown) when the cache folder
    // cannot be made.
    bool SetupTileSource();
    // Brings the site's cache up to date for the series; false when stopped or failed.
    bool UpdateSiteCache(bool progress);
    bool UpdateInfoPackCache();
    void LoadInfoPack();
    static void ReadInfoPackThresholds(CMapSeries &series, const std::string &key,
                                       const std::vector<std::pair<std::string, std::string>> &entities);
    int LoadData(bool progress);
    // Positions, routes and markers rebuilt from the series (under the drawing lock), the
    // view's polylines and markers made from them; with zoom to fit pending, the view shows
    // the routes' region (at most zoom 14). False when cancelled.
    bool BuildPositions(bool progress);
    const CMapRouteBuilder &Routes() const { return m_route; }
    void ComputeStatistics();
    void BuildLegendText();
    const std::string &LegendText() const { return m_legendText; }
    void ZoomToDefaultRegion();
    void StartLoadThread();
    void StopLoadThread();
    bool LoadThreadRunning() const { return m_workerRunning; }
    // The load worker's tick: cache update, the tables' newest times, the time span advanced.
    // False when the cache update failed.
    bool LoadTick();
    void AdvanceTimeSpan();
    // The waits of the load worker after failed ticks: 100 ms, doubling up to one minute.
    int RetryWaitMs() const { return m_retryWaitMs; }
    // The text of the worker's box (tests read it; the user sees the box).
    std::function<void(const std::string &)> show_worker_error;
    // The current time of the control (local clock; tests set a fake).
    std::function<int32_t()> now;

    // The attribution box's rectangle at the last drawing.
    QRect AttributionBox() const;
    // The legend's box for a text size in a client rectangle.
    static QRect LegendBox(const QRect &client, QSize text);
    bool IsReloading() const { return m_reloading; }

    void DrawMap(QPainter &painter, const QRect &client) override;
    void DrawLegend(QPainter &painter, const QRect &client);
    void DrawAttribution(QPainter &painter, const QRect &client);
    void DrawWaitMessage(QPainter &painter, const QRect &client);

    // The six icons (their indexes in the view's icon list).
    int m_iconIndex[6] = {-1, -1, -1, -1, -1, -1};
    std::string m_textMin, m_textMax;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int report_progress(int percent, const std::string &text);
    // Runs a task on the window's thread: at once there, else queued.
    void on_ui(std::function<void()> task);
    // A database error's box: at once on the window's thread, else queued to it.
    void show_database_error(int code);
    void load_worker();
    bool worker_wait(int ms);
    void setup_icons();

    vqxdb_progress_fn m_progress = nullptr;
    void *m_progressContext = nullptr;
    bool m_created = false;
    uint32_t m_lastRevision = 0;
    int32_t m_lastFrom = -1, m_lastTo = -1;
    bool m_revisionSeen = false;
    std::string m_legendText;
    QSize m_attribution;
    QRect m_client;
    std::atomic<bool> m_drawing{false}, m_drawnOnce{false}, m_rebuilding{false}, m_reloading{false};
    QPixmap m_lastPicture;

    std::thread m_worker;
    std::atomic<bool> m_workerRunning{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_workerLock;
    std::condition_variable m_workerWake;
    std::atomic<int> m_retryWaitMs{100};
    bool m_errorShown = false;
    bool m_notification = false;
    CMapRouteBuilder m_route;
};
