// The slippy-map window and its tile worker (see map_view.h).
#include "controls/map_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

constexpr double kMapvPi = 3.14159265358979323846;
// At this latitude map_project gives y = 0 and at its negative y = the world's height, to within
// rounding, which makes the world a square that the tile grid divides evenly.
constexpr double kMapvMaxLat = 85.0511287798;
// Tiles kept decoded in memory.
constexpr size_t kMapvTileMemory = 600;

// Plain ASCII ranges keep the result independent of the locale. A byte of a multi-byte UTF-8
// character matches none of them, so a two-byte letter becomes "__" in the folder name.
bool mapv_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// State of one transfer, shared by both libcurl callbacks. It lives on FetchTile's stack and is
// used only while curl_easy_perform runs; stop may be null, meaning the transfer can't be
// cancelled.
struct mapv_transfer {
    std::string bytes;
    bool too_big = false;
    const std::atomic<bool> *stop = nullptr;
};

// Collects the answer for FetchTile. libcurl treats a return value other than the byte count as a
// write error and ends the transfer, so the limit also holds when the server doesn't announce a
// length. The check comes before the append, so bytes never grows past the limit.
size_t mapv_write(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<mapv_transfer *>(user);
    const size_t n = size * count;
    if (t->bytes.size() + n > kMapTileBytesLimit) {
        t->too_big = true;
        return 0;
    }
    t->bytes.append(data, n);
    return n;
}

// A non-zero return makes libcurl abort the transfer. This is how Stop() and SetSource() cut a
// download short instead of waiting for its time-out.
int mapv_progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<mapv_transfer *>(user);
    return t->stop != nullptr && t->stop->load() ? 1 : 0;
}

// Held as a function-local static in the fetcher's constructor, so the global set-up runs once per
// process, however many fetchers there are, and before the worker thread makes its first transfer.
struct mapv_curl_init {
    mapv_curl_init() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

bool map_tile_folder_name(const std::string &address, std::string &name)
{
    name.clear();
    size_t b = 0, e = address.size();
    while (b < e && std::isspace(static_cast<unsigned char>(address[b])) != 0) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(address[e - 1])) != 0) --e;
    // An address naming "." or ".." as a part of a path is refused whole ("../x", "a/.."), so
    // no name made of it can stand for a folder above or beside the map folder.
    size_t part = b;
    // The loop goes one step past the last character so that the final part is checked too: for
    // "a/.." the part ".." ends at i == e. Dots inside a longer part, as in "a..b", are accepted.
    for (size_t i = b; i <= e; ++i) {
        if (i < e && address[i] != '/' && address[i] != '\\') continue;
        const std::string_view piece(address.data() + part, i - part);
        if (piece == "." || piece == "..") return false;
        part = i + 1;
    }
    std::string out;
    out.reserve(e - b);
    // For example "host:8080/x" becomes "host_8080_x", a single folder level, because slashes are
    // replaced as well.
    for (size_t i = b; i < e; ++i) out.push_back(mapv_name_char(address[i]) ? address[i] : '_');
    if (out.empty() || out == "." || out == "..") return false;
    name = std::move(out);
    return true;
}

bool map_tile_cache_folder(const std::string &data_dir, const std::string &address, std::string &folder)
{
    folder.clear();
    std::string name;
    if (!map_tile_folder_name(address, name)) return false;
    const QString base = QDir::cleanPath(QString::fromStdString(data_dir) + QStringLiteral("/map"));
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + QString::fromStdString(name));
    // The slash after base belongs to the comparison: without it a sibling such as "/d/map2" would
    // pass as lying inside "/d/map". The next check also demands a direct child, not a deeper
    // folder.
    if (!joined.startsWith(base + QLatin1Char('/')) || joined.size() <= base.size() + 1) return false;
    if (joined.mid(base.size() + 1).contains(QLatin1Char('/'))) return false;
    folder = joined.toStdString();
    return true;
}

// x is linear in longitude and y grows southwards. At zoom 4 the world is 256 * 16 = 4096 pixels
// wide, so longitude 0, latitude 0 lands on (2048, 2048). Longitude isn't clamped here.
QPointF map_project(const map_lonlat &p, int zoom)
{
    const double world = kMapTileSize * std::ldexp(1.0, zoom);
    // Mercator's y runs to infinity at the poles, so the latitude is limited before tan and cos
    // see it.
    const double lat = std::clamp(p.lat, -kMapvMaxLat, kMapvMaxLat) * kMapvPi / 180.0;
    const double x = (p.lon + 180.0) / 360.0 * world;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kMapvPi) / 2.0 * world;
    return {x, y};
}

// Inverse of map_project at the same zoom level. Nothing is clamped: a world point outside the
// square gives a longitude beyond 180 degrees or a latitude beyond the projection's limit, which
// callers such as the pan code pass through SetCenter.
map_lonlat map_unproject(const QPointF &world_point, int zoom)
{
    const double world = kMapTileSize * std::ldexp(1.0, zoom);
    const double lon = world_point.x() / world * 360.0 - 180.0;
    const double n = kMapvPi * (1.0 - 2.0 * world_point.y() / world);
    const double lat = std::atan(std::sinh(n)) * 180.0 / kMapvPi;
    return {lon, lat};
}

QPoint map_tile_of(const map_lonlat &p, int zoom)
{
    const QPointF w = map_project(p, zoom);
    const int n = 1 << zoom;
    // The clamp matters at the east and south edges: at zoom 4 longitude 180 gives x = 4096, tile
    // 16, while the last tile is 15.
    return {std::clamp(static_cast<int>(std::floor(w.x() / kMapTileSize)), 0, n - 1),
            std::clamp(static_cast<int>(std::floor(w.y() / kMapTileSize)), 0, n - 1)};
}

// ---- tile worker ----

CMapTileFetcher::CMapTileFetcher(std::function<void(int, int, int, bool)> done) : m_done(std::move(done))
{
    static mapv_curl_init once;
    // The thread starts in the constructor's body, when the members run() uses are all
    // constructed.
    m_thread = std::thread([this] { run(); });
}

CMapTileFetcher::~CMapTileFetcher() { Stop(); }

// m_stop is set under the lock so that the worker can't miss it between testing its wait condition
// and going to sleep; m_abort ends a running transfer. A second call finds the thread no longer
// joinable and does nothing more. It must not be called from the done callback, since the worker
// would then join itself.
void CMapTileFetcher::Stop()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        m_abort = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CMapTileFetcher::SetSource(const map_tile_source &source)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_source = source;
    // The new number tells run() that a transfer begun before this call belongs to an old source,
    // so its result isn't reported.
    ++m_generation;
    m_queue.clear();
    m_queued.clear();
    // run() sets m_busy and clears m_abort in one locked step, so an abort raised here can't be
    // wiped out by the job it is meant for.
    if (m_busy != 0) m_abort = true;
}

void CMapTileFetcher::Request(int z, int x, int y)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_stop || !m_source.download) return;
        const tile_key k{z, x, y};
        // m_queued also holds the tile in transfer, because run() erases a key only after
        // FetchTile returns. Repainting while a tile loads therefore doesn't queue it a second
        // time.
        if (!m_queued.insert(k).second) return;
        m_queue.push_back(k);
    }
    m_wake.notify_one();
}

size_t CMapTileFetcher::Pending() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_queue.size() + m_busy;
}

// The worker's loop: wait, take a job, fetch without the lock, report. The lock is held everywhere
// except during the transfer and the callback, so the view's thread is never blocked for the
// length of a download.
void CMapTileFetcher::run()
{
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        m_wake.wait(g, [this] { return m_stop.load() || !m_queue.empty(); });
        if (m_stop) return;
        // The newest request first: the view just asked for it.
        const tile_key k = m_queue.back();
        m_queue.pop_back();
        // Source and generation are copied under the lock, since SetSource may replace both while
        // the transfer runs unlocked.
        const map_tile_source source = m_source;
        const uint64_t generation = m_generation;
        m_busy = 1;
        m_abort = false;
        g.unlock();
        const bool stored = FetchTile(source, std::get<0>(k), std::get<1>(k), std::get<2>(k), &m_abort);
        g.lock();
        m_busy = 0;
        m_queued.erase(k);
        if (m_stop) return;
        // A result from a replaced source is dropped. Without this test a transfer aborted by
        // SetSource would be reported as failed, and the view would stop asking for that tile
        // under the new source.
        if (generation == m_generation && m_done) {
            // m_lock isn't recursive, so a callback that called Request() or Pending() would
            // deadlock if it were still held.
            g.unlock();
            m_done(std::get<0>(k), std::get<1>(k), std::get<2>(k), stored);
            g.lock();
        }
    }
}

std::string CMapTileFetcher::TilePath(const std::string &folder, int z, int x, int y)
{
    return folder + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
}

bool CMapTileFetcher::IsTilePicture(const std::string &bytes)
{
    // fromRawData doesn't copy, so bytes must outlive the buffer and the reader, as it does within
    // this function.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMapTileDecodeLimitMb);
    reader.setAutoTransform(false);
    // The size in the picture's header is tested first, so an oversized picture is refused before
    // its pixels are decoded. Some formats can't tell their size in advance; for those the decoded
    // image is checked at the end.
    const QSize size = reader.size();
    if (size.isValid() && size != QSize(kMapTileSize, kMapTileSize)) return false;
    const QImage image = reader.read();
    return !image.isNull() && image.size() == QSize(kMapTileSize, kMapTileSize);
}

bool CMapTileFetcher::StoreTile(const std::string &folder, int z, int x, int y, const std::string &bytes)
{
    const QString path = QString::fromStdString(TilePath(folder, z, x, y));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    // The temporary file lies in the tile's own folder, so the rename stays within one file
    // system. The process id keeps two programs sharing the cache from writing to the same
    // temporary file.
    const QString temp = path + QStringLiteral(".part%1").arg(static_cast<qlonglong>(::getpid()));
    {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const qint64 n = out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // QFile buffers its output, so a full disk may show only at the flush or on closing. Both
        // are checked before the file gets its final name.
        const bool ok = n == static_cast<qint64>(bytes.size()) && out.flush();
        out.close();
        if (!ok || out.error() != QFileDevice::NoError) {
            QFile::remove(temp);
            return false;
        }
    }
    // rename replaces an existing tile in one step, so a reader finds either the old file or the
    // complete new one.
    if (std::rename(temp.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// Blocks until the transfer ends, then checks and stores the answer. It touches no member, so the
// worker can run it without the lock.
bool CMapTileFetcher::FetchTile(const map_tile_source &source, int z, int x, int y,
                                const std::atomic<bool> *stop)
{
    if (!source.download || source.host.empty() || source.cache_folder.empty()) return false;
    // The bound of 30 keeps 1 << z within an int. At zoom z, x and y run from 0 to 2^z - 1.
    if (z < 0 || z > 30 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) return false;
    CURL *curl = curl_easy_init();
    if (curl == nullptr) return false;
    const std::string url = "http://" + source.host + ":" + std::to_string(source.port) + "/" + std::to_string(z) +
                            "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    mapv_transfer t;
    t.stop = stop;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // With redirects off, a 301 answer keeps its own status and fails the test for 200 below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which isn't safe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // "*" matches every host, so proxy settings from the environment are ignored.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kMapTileConnectTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kMapTileTransferTimeout);
    // This refuses an answer whose announced length is above the limit; mapv_write enforces the
    // same limit on the bytes that really arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMapTileBytesLimit));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, mapv_write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, mapv_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress reports are off by default, and without this line mapv_progress would never be
    // called and stop would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // curl_easy_perform also returns CURLE_OK for an error page such as a 404, so the status needs
    // its own test.
    if (rc != CURLE_OK || status != 200 || t.too_big || t.bytes.empty()) return false;
    if (!IsTilePicture(t.bytes)) return false;
    return StoreTile(source.cache_folder, z, x, y, t.bytes);
}

// ---- view ----

CMapView::CMapView(QWidget *parent)
    : QWidget(parent), m_fetcher([this](int z, int x, int y, bool stored) {
          // The fetcher calls this on its worker thread. The queued call moves the result to the
          // view's thread, so m_failed and the tile cache need no lock.
          QMetaObject::invokeMethod(this, [this, z, x, y, stored] { on_tile_done(z, x, y, stored); },
                                    Qt::QueuedConnection);
      })
{
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so DrawTiles has to cover the whole client
    // rectangle with tiles or background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// Joins the worker before the members are destroyed, because its callback holds a pointer to this
// view.
CMapView::~CMapView() { m_fetcher.Stop(); }

void CMapView::SetDownload(bool on)
{
    m_source.download = on;
    // Forgetting the failures lets the next paint ask for those tiles again. Changing the cache
    // folder or the provider does the same.
    m_failed.clear();
    m_fetcher.SetSource(m_source);
    update();
}

void CMapView::SetCacheFolder(const std::string &folder)
{
    // Tiles in memory are keyed by z, x and y alone, so those of the previous folder would be
    // shown as tiles of the new one.
    if (folder != m_source.cache_folder) {
        m_tiles.clear();
        m_tileOrder.clear();
    }
    m_source.cache_folder = folder;
    m_failed.clear();
    m_fetcher.SetSource(m_source);
    update();
}

void CMapView::SetTileProvider(const std::string &host, uint16_t port)
{
    m_source.host = host;
    m_source.port = port;
    m_failed.clear();
    m_fetcher.SetSource(m_source);
    update();
}

std::string CMapView::TileAddress(int z, int x, int y) const
{
    return "http://" + m_source.host + ":" + std::to_string(m_source.port) + "/" + std::to_string(z) + "/" +
           std::to_string(x) + "/" + std::to_string(y) + ".png";
}

size_t CMapView::PendingTiles() const { return m_fetcher.Pending(); }

// A stored tile isn't passed along as a picture: the repaint reaches tile_image, which reads the
// new file. A tile of another zoom level isn't on screen and needs no repaint.
void CMapView::on_tile_done(int z, int x, int y, bool stored)
{
    const CMapTileFetcher::tile_key k{z, x, y};
    if (!stored) m_failed.insert(k);
    if (tile_done) tile_done(z, x, y, stored);
    if (stored && z == m_zoom) update();
}

// Runs for each visible tile on each paint, so a hit in memory returns before the disk is touched.
// A null result tells DrawTiles to paint background; if the tile was queued, on_tile_done brings
// the repaint.
QImage CMapView::tile_image(int z, int x, int y)
{
    const CMapTileFetcher::tile_key k{z, x, y};
    const auto it = m_tiles.find(k);
    if (it != m_tiles.end()) return it->second;
    if (m_source.cache_folder.empty()) return QImage();
    const QString path = QString::fromStdString(CMapTileFetcher::TilePath(m_source.cache_folder, z, x, y));
    QImage image;
    if (QFileInfo::exists(path)) {
        QImageReader reader(path);
        reader.setAllocationLimit(kMapTileDecodeLimitMb);
        reader.setAutoTransform(false);
        image = reader.read();
        // QPainter draws this format quickly, so the conversion is paid once per load and not on
        // each paint.
        if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // A cache file that exists but can't be decoded counts as missing and is fetched again. The
    // m_failed test keeps each repaint from repeating a request that has already failed.
    if (image.isNull()) {
        if (m_source.download && m_failed.count(k) == 0) m_fetcher.Request(z, x, y);
        return image;
    }
    m_tiles.emplace(k, image);
    m_tileOrder.push_back(k);
    // The oldest loaded tile goes first, whether or not it was used since: loading tile 601 drops
    // the first one. A key enters the list only after missing in m_tiles, so the list and the map
    // hold the same keys.
    while (m_tileOrder.size() > kMapvTileMemory) {
        m_tiles.erase(m_tileOrder.front());
        m_tileOrder.pop_front();
    }
    return image;
}

void CMapView::SetZoom(double zoom)
{
    // The small addend keeps a value like 11.9999999999, left by rounding in a logarithm, at level
    // 12; 9.7 still becomes 9.
    const int z = std::clamp(static_cast<int>(std::floor(zoom + 1e-9)), kMapZoomMin, kMapZoomMax);
    if (z == m_zoom) return;
    m_zoom = z;
    update();
}

void CMapView::SetCenter(const map_lonlat &center)
{
    m_center = {std::clamp(center.lon, -180.0, 180.0), std::clamp(center.lat, -kMapvMaxLat, kMapvMaxLat)};
    update();
}

// Measures the rectangle at zoom 0, where the world is 256 pixels wide, and each further level
// doubles it. Longitudes 0 and 90 on the equator are 64 pixels apart; in a window 1024 wide the
// ratio is 16, so the result is 4. The tighter of width and height decides.
double CMapView::FitZoom(const map_lonlat &a, const map_lonlat &b, QSize size)
{
    const double w = std::max(1, size.width()), h = std::max(1, size.height());
    const QPointF pa = map_project(a, 0), pb = map_project(b, 0);
    // The floor of 1e-9 avoids a division by zero when the corners share a longitude or latitude;
    // that direction then no longer limits the zoom.
    const double dx = std::max(std::abs(pa.x() - pb.x()), 1e-9), dy = std::max(std::abs(pa.y() - pb.y()), 1e-9);
    return std::log2(std::min(w / dx, h / dy));
}

void CMapView::ZoomToBounds(const map_lonlat &a, const map_lonlat &b)
{
    const QPointF pa = map_project(a, 0), pb = map_project(b, 0);
    // The middle is taken in projected pixels, not degrees, so that the north and south edges end
    // up equally far from the window's centre.
    m_center = map_unproject((pa + pb) / 2.0, 0);
    const double fit = FitZoom(a, b, size());
    m_zoom = std::clamp(static_cast<int>(std::floor(fit + 1e-9)), kMapZoomMin, kMapZoomMax);
    update();
}

// Measures the point's distance from the view's centre in world pixels and places it about the
// middle of the widget. ToMap undoes exactly these steps.
QPointF CMapView::ToWindow(const map_lonlat &p) const
{
    const QPointF c = map_project(m_center, m_zoom);
    return map_project(p, m_zoom) - c + QPointF(width() / 2.0, height() / 2.0);
}

map_lonlat CMapView::ToMap(const QPointF &window) const
{
    const QPointF c = map_project(m_center, m_zoom);
    return map_unproject(window - QPointF(width() / 2.0, height() / 2.0) + c, m_zoom);
}

int CMapView::AddIcon(const map_icon &icon)
{
    // The lock is recursive, so a caller already holding DrawLock() can add icons. Icons are only
    // appended, which keeps the indexes stored in markers valid.
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    m_icons.push_back(icon);
    return static_cast<int>(m_icons.size()) - 1;
}

std::vector<size_t> CMapView::marker_order() const
{
    std::vector<size_t> order(m_markers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting is skipped when the priorities are all equal. With no markers the test function
    // never runs, so front() isn't called on an empty list.
    const bool mixed = std::any_of(m_markers.begin(), m_markers.end(),
                                   [&](const map_marker &m) { return m.priority != m_markers.front().priority; });
    if (mixed)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return m_markers[a].priority < m_markers[b].priority; });
    return order;
}

// Walks the drawing order backwards, so the icon painted on top is found first. It takes no lock
// itself; callers on a thread that may race with changes hold DrawLock(), as event() does.
int CMapView::MarkerAt(const QPoint &at) const
{
    const std::vector<size_t> order = marker_order();
    for (size_t n = order.size(); n-- > 0;) {
        const size_t i = order[n];
        const map_marker &m = m_markers[i];
        if (m.icon < 0 || static_cast<size_t>(m.icon) >= m_icons.size()) continue;
        if (m_zoom < m.min_zoom || m_zoom > m.max_zoom) continue;
        const map_icon &icon = m_icons[static_cast<size_t>(m.icon)];
        const QPointF p = ToWindow(m.pos);
        // Position, rounding and the filters above match DrawMap, so the box covers the icon as
        // painted, transparent pixels included.
        const QRect box(static_cast<int>(std::lround(p.x())) - icon.anchor_x,
                        static_cast<int>(std::lround(p.y())) - icon.anchor_y, icon.image.width(), icon.image.height());
        if (box.contains(at)) return static_cast<int>(i);
    }
    return -1;
}

QRect CMapView::ZoomInBox() const { return {10, 10, 26, 26}; }
QRect CMapView::ZoomOutBox() const { return {10, 40, 26, 26}; }

void CMapView::DrawTiles(QPainter &painter, const QRect &client)
{
    const QColor background(224, 224, 224);
    const QPointF c = map_project(m_center, m_zoom);
    // The world pixel at the client's top left corner; tile numbers and drawing positions below
    // are both derived from it.
    const QPointF origin = c - QPointF(client.width() / 2.0, client.height() / 2.0);
    const int n = 1 << m_zoom;
    // The background only where no tile lies: beside the world's edges and in missing tiles.
    const QRectF world(client.left() - origin.x(), client.top() - origin.y(), double(n) * kMapTileSize,
                       double(n) * kMapTileSize);
    if (!world.contains(QRectF(client))) painter.fillRect(client, background);
    // With origin x = 1900 and a client 800 wide, the columns run from floor(7.42) = 7 to
    // floor(10.55) = 10, and tile 7 is drawn at 1792 - 1900 = -108. The loops then limit the range
    // to tiles that exist, so the map doesn't repeat past its edges.
    const int x0 = static_cast<int>(std::floor(origin.x() / kMapTileSize));
    const int y0 = static_cast<int>(std::floor(origin.y() / kMapTileSize));
    const int x1 = static_cast<int>(std::floor((origin.x() + client.width()) / kMapTileSize));
    const int y1 = static_cast<int>(std::floor((origin.y() + client.height()) / kMapTileSize));
    for (int ty = std::max(0, y0); ty <= std::min(n - 1, y1); ++ty)
        for (int tx = std::max(0, x0); tx <= std::min(n - 1, x1); ++tx) {
            const QImage image = tile_image(m_zoom, tx, ty);
            const int px = client.left() + static_cast<int>(std::lround(tx * kMapTileSize - origin.x()));
            const int py = client.top() + static_cast<int>(std::lround(ty * kMapTileSize - origin.y()));
            if (image.isNull())
                painter.fillRect(QRect(px, py, kMapTileSize, kMapTileSize) & client, background);
            else
                painter.drawImage(px, py, image);
        }
}

void CMapView::DrawMap(QPainter &painter, const QRect &client)
{
    // Held for the whole paint, because the loops below keep references into the lists. Being
    // recursive, it can already be held by the caller.
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    DrawTiles(painter, client);
    painter.save();
    painter.setClipRect(client);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c = map_project(m_center, m_zoom);
    // Does the work of ToWindow for a client rectangle that needn't fill the widget, with the
    // centre projected once instead of for each point.
    const QPointF shift = QPointF(client.left() + client.width() / 2.0, client.top() + client.height() / 2.0) - c;
    std::vector<QPointF> points;
    for (const map_polyline &line : m_polylines) {
        if (line.points.size() < 2 || m_zoom < line.min_zoom || m_zoom > line.max_zoom) continue;
        points.clear();
        points.reserve(line.points.size());
        for (const map_lonlat &p : line.points) points.push_back(map_project(p, m_zoom) + shift);
        QPen pen{QColor::fromRgb(line.colour)};
        pen.setWidth(line.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The anchor may lie outside the client while part of the icon still reaches in, so markers up
    // to 64 pixels beyond the edge are drawn.
    const QRectF visible = QRectF(client).adjusted(-64, -64, 64, 64);
    for (size_t i : marker_order()) {
        const map_marker &m = m_markers[i];
        if (m.icon < 0 || static_cast<size_t>(m.icon) >= m_icons.size()) continue;
        if (m_zoom < m.min_zoom || m_zoom > m.max_zoom) continue;
        const QPointF p = map_project(m.pos, m_zoom) + shift;
        if (!visible.contains(p)) continue;
        const map_icon &icon = m_icons[static_cast<size_t>(m.icon)];
        painter.drawImage(static_cast<int>(std::lround(p.x())) - icon.anchor_x,
                          static_cast<int>(std::lround(p.y())) - icon.anchor_y, icon.image);
    }
    painter.restore();
    draw_aids(painter, client);
}

// Picks the longest round distance whose bar is at most 120 pixels. On the equator at zoom 4 a
// pixel covers about 9784 m, so 1000 km takes 102 pixels and 2000 km would take 204: the result is
// 102 and "1000 km".
void CMapView::ScaleBar(int &pixels, std::string &text) const
{
    // Metres per pixel at the centre's latitude.
    const double lat = std::clamp(m_center.lat, -kMapvMaxLat, kMapvMaxLat) * kMapvPi / 180.0;
    // The equator's length over the world's width in pixels; the cosine accounts for Mercator
    // stretching distances away from the equator.
    const double mpp = 40075016.686 * std::cos(lat) / (kMapTileSize * std::ldexp(1.0, m_zoom));
    static const int steps[] = {10,    20,    50,     100,    200,    500,     1000,   2000,   5000,
                                10000, 20000, 50000,  100000, 200000, 500000, 1000000, 2000000};
    int metres = steps[0];
    // The steps ascend, so the last one that fits wins. If none fits, the first step stays.
    for (int s : steps)
        if (s / mpp <= 120) metres = s;
    pixels = static_cast<int>(std::lround(metres / mpp));
    text = metres >= 1000 ? std::to_string(metres / 1000) + " km" : std::to_string(metres) + " m";
}

void CMapView::draw_aids(QPainter &painter, const QRect &client)
{
    painter.save();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    if (m_showZoomControl) {
        for (const QRect &r0 : {ZoomInBox(), ZoomOutBox()}) {
            const QRect r = r0.translated(client.topLeft());
            painter.setPen(QColor(0, 0, 0));
            painter.setBrush(QColor(255, 255, 255, 220));
            painter.drawRect(r);
            const bool plus = r0 == ZoomInBox();
            // The sign is grey at the end of the zoom range, where zoom_about would change
            // nothing.
            const bool active = plus ? m_zoom < kMapZoomMax : m_zoom > kMapZoomMin;
            painter.setPen(QPen(active ? QColor(0, 0, 0) : QColor(160, 160, 160), 2));
            const QPoint mid = r.center();
            painter.drawLine(mid.x() - 6, mid.y(), mid.x() + 6, mid.y());
            if (plus) painter.drawLine(mid.x(), mid.y() - 6, mid.x(), mid.y() + 6);
        }
    }
    if (m_showScale) {
        int pixels = 0;
        std::string text;
        ScaleBar(pixels, text);
        const int x = client.left() + 10, y = client.bottom() - 12;
        painter.setPen(QPen(QColor(0, 0, 0), 2));
        painter.drawLine(x, y, x + pixels, y);
        painter.drawLine(x, y - 5, x, y);
        painter.drawLine(x + pixels, y - 5, x + pixels, y);
        painter.drawText(QPoint(x + 2, y - 4), QString::fromStdString(text));
    }
    if (m_drag == drag::zoom_box) {
        painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 255, 40));
        // Normalizing handles a drag up or to the left, which gives a rectangle of negative size.
        painter.drawRect(QRect(m_dragFrom, m_dragTo).normalized());
    }
    painter.restore();
}

void CMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawMap(painter, rect());
}

void CMapView::zoom_about(int zoom, const QPointF &window)
{
    zoom = std::clamp(zoom, kMapZoomMin, kMapZoomMax);
    if (zoom == m_zoom) return;
    // The point under the cursor stays where it is.
    const map_lonlat under = ToMap(window);
    m_zoom = zoom;
    // In a window 800 wide with the cursor at x = 500, one level in moves the point from 100 to
    // 200 pixels right of the middle, to x = 600. The centre shifts by 600 - 500 = 100 pixels,
    // which puts the point back at 500.
    const QPointF moved = ToWindow(under);
    m_center = ToMap(QPointF(width() / 2.0, height() / 2.0) + (moved - window));
    update();
}

void CMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // A click on a zoom box returns before any drag state is set, so moving the mouse afterwards
    // doesn't pan.
    if (m_showZoomControl && ZoomInBox().contains(at)) return zoom_about(m_zoom + 1, rect().center());
    if (m_showZoomControl && ZoomOutBox().contains(at)) return zoom_about(m_zoom - 1, rect().center());
    m_dragFrom = m_dragTo = at;
    m_dragCenter = m_center;
    m_drag = (event->modifiers() & Qt::ShiftModifier) ? drag::zoom_box : drag::pan;
    if (m_drag == drag::pan) setCursor(Qt::ClosedHandCursor);
}

void CMapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_drag == drag::pan) {
        m_dragTo = at;
        // The centre is worked out from where it was at the press and the whole distance moved, so
        // rounding and clamping don't add up from one move to the next. Dragging 50 pixels right
        // moves the centre 50 pixels left.
        const QPointF c = map_project(m_dragCenter, m_zoom) - QPointF(at - m_dragFrom);
        SetCenter(map_unproject(c, m_zoom));
    } else if (m_drag == drag::zoom_box) {
        m_dragTo = at;
        update();
    }
}

void CMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (m_drag == drag::zoom_box) {
        // Cleared first, so that the repaint no longer draws the selection rectangle.
        m_drag = drag::none;
        const QRect box = QRect(m_dragFrom, event->position().toPoint()).normalized();
        // A box of 4 pixels or less in either direction is taken as a click and ignored. Both
        // corners are converted with the old view before ZoomToBounds changes it.
        if (box.width() > 4 && box.height() > 4) ZoomToBounds(ToMap(box.topLeft()), ToMap(box.bottomRight()));
        update();
    }
    m_drag = drag::none;
    unsetCursor();
}

// Qt delivers the second press of a double click here. The base handler, which would pass it on to
// mousePressEvent, isn't called, so no drag starts.
void CMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) zoom_about(m_zoom + 1, event->position());
}

void CMapView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120 units, so 240 gives two levels in and -120 one level out.
    // The division drops the remainder, and a smaller turn leaves the zoom as it is.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) zoom_about(m_zoom + steps, event->position());
    event->accept();
}

bool CMapView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The text is copied while the lock is held, so the tool tip is shown without blocking a
        // thread that is changing the markers.
        std::string tip;
        {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            const int i = MarkerAt(help->pos());
            if (i >= 0) tip = m_markers[static_cast<size_t>(i)].tip;
        }
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        return true;
    }
    return QWidget::event(event);
}
