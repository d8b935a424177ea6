// The slippy-map window: map tiles of 256 x 256 pixels in the XYZ numbering of the Web Mercator
// projection at whole zoom levels 4 to 15, panned by dragging, zoomed by the wheel, by a double
// click, by the zoom control (the "+" and "-" boxes at the top left) and to a rectangle dragged
// with Shift held; polylines, markers (icons with their anchor points, shown in a zoom range,
// with tool tips) and a scale bar at the bottom left.
//
// Tiles come from the cache folder as "<folder>/<z>/<x>/<y>.png". With downloads on, a missing
// tile is fetched by the view's tile worker (CMapTileFetcher) over plain HTTP from the tile
// provider's host and port: each transfer has time-outs and a size limit, the answer must decode
// (under an allocation limit) to a 256 x 256 picture, and it is written to a temporary file in
// its folder and renamed into place, so a broken or partial tile never stays in the cache. A
// tile that failed is not asked for again until the tile source changes.
//
// Threads: the view lives on the user-interface thread; the tile worker fetches and stores
// tiles and hands the results back through the view's event queue. DrawLock() guards the
// polylines and markers: hold it while changing them from another thread; painting takes it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

class QPainter;

// Zoom levels of the map.
constexpr int kMapZoomMin = 4;
constexpr int kMapZoomMax = 15;
// The side of a tile in pixels.
constexpr int kMapTileSize = 256;
// The largest tile answer taken, in bytes.
constexpr size_t kMapTileBytesLimit = 1024 * 1024;
// The allocation limit of a decoded tile in megabytes (the image loader's limit).
constexpr int kMapTileDecodeLimitMb = 256;
// Time-outs of a tile transfer: connecting, and the whole transfer (seconds).
constexpr long kMapTileConnectTimeout = 5;
constexpr long kMapTileTransferTimeout = 20;

// The tile cache folder's name made from a map server address: the address trimmed, every
// character other than a letter or digit of ASCII, ".", "_" or "-" replaced by "_"; false (name
// emptied) for an empty result, "." and "..", and for an address with "." or ".." as a part
// between slashes or backslashes.
bool map_tile_folder_name(const std::string &address, std::string &name);
// The cache folder of a map server address under the data directory: "<data_dir>/map/<name>",
// false when the name is refused or the folder would not lie inside "<data_dir>/map".
bool map_tile_cache_folder(const std::string &data_dir, const std::string &address,
                           std::string &folder);

// A point of the map: longitude and latitude in degrees.
struct map_lonlat {
    double lon = 0;
    double lat = 0;
    bool operator==(const map_lonlat &) const = default;
};

// Web Mercator world pixels at a zoom level (256 x 2^zoom pixels around) and back; latitudes
// are clamped to the projection's +-85.0511 degrees.
QPointF map_project(const map_lonlat &p, int zoom);
map_lonlat map_unproject(const QPointF &world, int zoom);
// The tile holding a point at a zoom level.
QPoint map_tile_of(const map_lonlat &p, int zoom);

// A line of points drawn over the tiles.
struct map_polyline {
    std::vector<map_lonlat> points;
    QRgb colour = qRgb(255, 0, 0);
    int width = 3;
    // Drawn while the zoom level lies in [min_zoom, max_zoom].
    double min_zoom = 0;
    double max_zoom = 20;
};

// An icon of the view's icon list: the picture and the point of it placed on the marker.
struct map_icon {
    QImage image;
    int anchor_x = 0;
    int anchor_y = 0;
};

// A marker: an icon (index in the icon list) at a point, shown while the zoom level lies in
// [min_zoom, max_zoom], with a tool tip (empty: none). Markers of a higher priority are drawn
// over those of a lower one (and win the tool tip).
struct map_marker {
    map_lonlat pos;
    int icon = 0;
    double min_zoom = kMapZoomMin;
    double max_zoom = kMapZoomMax;
    int priority = 0;
    std::string tip;
};

// Where tiles come from: the cache folder, whether missing tiles are downloaded, and the
// provider's host and port.
struct map_tile_source {
    bool download = false;
    std::string cache_folder;
    std::string host;
    uint16_t port = 80;
};

// The tile worker: one thread that fetches queued tiles (z, x, y) into the cache folder of its
// source. done(z, x, y, stored) runs on the worker after each attempt.
class CMapTileFetcher {
public:
    using tile_key = std::tuple<int, int, int>;
    explicit CMapTileFetcher(std::function<void(int, int, int, bool)> done);
    ~CMapTileFetcher();
    CMapTileFetcher(const CMapTileFetcher &) = delete;
    CMapTileFetcher &operator=(const CMapTileFetcher &) = delete;

    // A new source: the queue is dropped (a transfer under way is stopped).
    void SetSource(const map_tile_source &source);
    // Queues a tile once (a queued one is not queued again).
    void Request(int z, int x, int y);
    // Tiles queued or in transfer.
    size_t Pending() const;
    // Stops the worker (the destructor does it too).
    void Stop();

    // One transfer: the tile's bytes from the source into its cache file; false (nothing
    // stored) for a failed transfer, an answer above the size limit or one that is not a
    // 256 x 256 picture. stop: polled during the transfer.
    static bool FetchTile(const map_tile_source &source, int z, int x, int y,
                          const std::atomic<bool> *stop = nullptr);
    // The cache file of a tile.
    static std::string TilePath(const std::string &folder, int z, int x, int y);
    // Writes a tile's bytes as its cache file through a temporary file renamed into place.
    static bool StoreTile(const std::string &folder, int z, int x, int y, const std::string &bytes);
    // Whether bytes decode (under the allocation limit) to a 256 x 256 picture.
    static bool IsTilePicture(const std::string &bytes);

private:
    void run();

    std::function<void(int, int, int, bool)> m_done;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    map_tile_source m_source;
    uint64_t m_generation = 0;
    std::deque<tile_key> m_queue;
    std::set<tile_key> m_queued;
    size_t m_busy = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};

class CMapView : public QWidget {
    Q_OBJECT
public:
    explicit CMapView(QWidget *parent = nullptr);
    ~CMapView() override;

    // ---- tile source ----
    void SetDownload(bool on);
    bool Download() const { return m_source.download; }
    // Sets the cache folder (the tiles there are kept).
    void SetCacheFolder(const std::string &folder);
    const std::string &CacheFolder() const { return m_source.cache_folder; }
    void SetTileProvider(const std::string &host, uint16_t port);
    const map_tile_source &TileSource() const { return m_source; }
    // The tile address of the provider: "http://<host>:<port>/<z>/<x>/<y>.png".
    std::string TileAddress(int z, int x, int y) const;
    // Tiles queued or being fetched.
    size_t PendingTiles() const;
    // Runs after each fetched or failed tile on the user-interface thread (tests wait on it).
    std::function<void(int z, int x, int y, bool stored)> tile_done;

    // ---- view ----
    double Zoom() const { return m_zoom; }
    // Sets the zoom level (rounded down to a whole level, limited to 4..15) about the centre.
    void SetZoom(double zoom);
    map_lonlat Center() const { return m_center; }
    void SetCenter(const map_lonlat &center);
    // The largest zoom level at which the rectangle of the two corners fits the window, centred
    // on it.
    void ZoomToBounds(const map_lonlat &a, const map_lonlat &b);
    // The zoom level ZoomToBounds would choose (not limited), for a window size.
    static double FitZoom(const map_lonlat &a, const map_lonlat &b, QSize size);
    // A point of the map in window pixels and back, at the current view.
    QPointF ToWindow(const map_lonlat &p) const;
    map_lonlat ToMap(const QPointF &window) const;

    // ---- drawn things (guarded by DrawLock()) ----
    // Adds an icon; its index.
    int AddIcon(const map_icon &icon);
    const std::vector<map_icon> &Icons() const { return m_icons; }
    std::vector<map_polyline> &Polylines() { return m_polylines; }
    std::vector<map_marker> &Markers() { return m_markers; }
    std::recursive_mutex &DrawLock() { return m_drawLock; }
    // The marker whose icon lies under a window point (the last drawn wins); -1 none.
    int MarkerAt(const QPoint &at) const;

    // ---- display aids ----
    void SetShowZoomControl(bool on) { m_showZoomControl = on; }
    void SetShowScale(bool on) { m_showScale = on; }
    // The boxes of the zoom control.
    QRect ZoomInBox() const;
    QRect ZoomOutBox() const;

    // Draws the map into a rectangle of the window: tiles, polylines, markers and the display
    // aids. A derived control draws more around it.
    virtual void DrawMap(QPainter &painter, const QRect &client);
    // The tiles of the view only.
    void DrawTiles(QPainter &painter, const QRect &client);

    // The scale bar's length in pixels and its text for the current view (100 m, 2 km, ...).
    void ScaleBar(int &pixels, std::string &text) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A tile's picture: from the memory cache, else from the cache file (null when missing; a
    // missing tile is queued when downloads are on).
    QImage tile_image(int z, int x, int y);
    void on_tile_done(int z, int x, int y, bool stored);
    void zoom_about(int zoom, const QPointF &window);
    void draw_aids(QPainter &painter, const QRect &client);
    // The markers in drawing order: by priority, in list order within one.
    std::vector<size_t> marker_order() const;

    map_tile_source m_source;
    CMapTileFetcher m_fetcher;
    std::map<CMapTileFetcher::tile_key, QImage> m_tiles;
    std::list<CMapTileFetcher::tile_key> m_tileOrder;
    std::set<CMapTileFetcher::tile_key> m_failed;

    int m_zoom = kMapZoomMin;
    map_lonlat m_center{21.0, 52.0};
    std::vector<map_icon> m_icons;
    std::vector<map_polyline> m_polylines;
    std::vector<map_marker> m_markers;
    std::recursive_mutex m_drawLock;

    bool m_showZoomControl = true;
    bool m_showScale = true;
    enum class drag { none, pan, zoom_box } m_drag = drag::none;
    QPoint m_dragFrom, m_dragTo;
    map_lonlat m_dragCenter;
};
