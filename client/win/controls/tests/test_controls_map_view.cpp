// The map view and the map control: tiles fetched from a loopback tile server (python3's
// http.server on a free port, serving 256 x 256 PNG tiles made with PIL) into the cache folder
// and drawn from it, tiles that must not be stored, the local folder without map settings, the
// cache folder's name rule, the legend text, and what the mouse does (zoom, pan, zoom box,
// marker tips, the attribution box).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "controls/format.h"
#include "controls/map_ctrl.h"
#include "controls/map_view.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

const char *const kMaptPython = "/usr/bin/python3";

// Tiles of zoom 5 around the default region, each of one colour (x * 10, y * 10, 100); the tile
// 5/18/10 is a valid picture with 1.1 MB of trailing bytes, 5/17/11 is not a picture, 5/16/11 is
// 300 x 300 pixels.
const char *const kMaptMakeTiles = R"PY(
import os, sys
from PIL import Image
root = sys.argv[1]
for x in range(14, 22):
    for y in range(7, 15):
        d = os.path.join(root, '5', str(x))
        os.makedirs(d, exist_ok=True)
        Image.new('RGB', (256, 256), (x * 10, y * 10, 100)).save(os.path.join(d, '%d.png' % y))
with open(os.path.join(root, '5', '18', '10.png'), 'ab') as f:
    f.write(b'\0' * (1100 * 1024))
with open(os.path.join(root, '5', '17', '11.png'), 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + b'not a picture' * 50)
Image.new('RGB', (300, 300), (1, 2, 3)).save(os.path.join(root, '5', '16', '11.png'))
)PY";

QColor mapt_tile_colour(int x, int y) { return QColor(x * 10, y * 10, 100); }

bool mapt_make_tiles(const std::string &root)
{
    QProcess p;
    p.start(QString::fromLatin1(kMaptPython),
            {QStringLiteral("-c"), QString::fromLatin1(kMaptMakeTiles), QString::fromStdString(root)});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The tile server: python3 -m http.server on a port the system picks, its request log kept.
class mapt_server {
public:
    explicit mapt_server(const std::string &root)
    {
        proc_.setWorkingDirectory(QString::fromStdString(root));
        proc_.start(QString::fromLatin1(kMaptPython), {QStringLiteral("-u"), QStringLiteral("-m"),
                                                        QStringLiteral("http.server"), QStringLiteral("0"),
                                                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
        if (!proc_.waitForStarted(20000)) return;
        const QRegularExpression re(QStringLiteral("port (\\d+)"));
        vqx_test::wait_until([&] {
            proc_.waitForReadyRead(100);
            out_ += proc_.readAllStandardOutput();
            const auto m = re.match(QString::fromUtf8(out_));
            if (m.hasMatch()) port_ = static_cast<uint16_t>(m.captured(1).toUInt());
            return port_ != 0 || proc_.state() != QProcess::Running;
        });
    }
    ~mapt_server()
    {
        proc_.kill();
        proc_.waitForFinished(10000);
    }
    uint16_t port() const { return port_; }
    // The request lines logged so far ("GET /5/17/10.png").
    std::vector<std::string> requests()
    {
        log_ += proc_.readAllStandardError();
        std::vector<std::string> out;
        const QRegularExpression re(QStringLiteral("\"GET (\\S+) HTTP"));
        for (auto it = re.globalMatch(QString::fromUtf8(log_)); it.hasNext();) out.push_back(it.next().captured(1).toStdString());
        return out;
    }

private:
    QProcess proc_;
    QByteArray out_, log_;
    uint16_t port_ = 0;
};

// A source for the control's tile settings alone.
class mapt_source : public CMapDataSource {
public:
    ClientMapSettings map;
    bool update_ok = true;
    int updates = 0;
    bool HasSite() const override { return true; }
    int LoadSeries(CMapSeriesList &, int32_t, int32_t, vqxdb_progress_fn, void *) override { return 1; }
    bool UpdateCache(int32_t, const std::string &, int32_t, int32_t) override
    {
        ++updates;
        return update_ok;
    }
    bool UpdateCacheForTable(int32_t, const std::string &, int32_t, int32_t) override { return update_ok; }
    ClientMapSettings MapSettings() override { return map; }
    bool MktParameters(double &, double &) override { return false; }
    void ShowDatabaseError(int) override {}
    bool ReadInfoPack(const std::string &, uint32_t, int32_t &, int32_t &) override { return false; }
    bool ReadInfoPackEntities(const std::string &, uint32_t, std::vector<std::pair<std::string, std::string>> &) override
    {
        return false;
    }
    bool IsHistoryTable(const std::string &) override { return false; }
    CMapSeries *AddSeries(CMapSeriesList &, const std::string &, int32_t, int32_t) override { return nullptr; }
};

// Draws the view offscreen (which asks for its missing tiles) and waits until its tile worker
// is idle, handling the results.
bool mapt_draw_and_settle(CMapView &view)
{
    view.grab();
    const bool idle = vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return view.PendingTiles() == 0;
    });
    QCoreApplication::processEvents();
    return idle;
}

std::set<std::string> mapt_files(const std::string &root)
{
    std::set<std::string> out;
    QDirIterator it(QString::fromStdString(root), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out.insert(QDir(QString::fromStdString(root)).relativeFilePath(it.next()).toStdString());
    return out;
}

class MapTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mapt_make_tiles(served.path().string())) << "python3 with PIL (python3-pil) is needed";
        server = std::make_unique<mapt_server>(served.path().string());
        ASSERT_NE(server->port(), 0);
    }
    vqx_test::temp_dir served{"mapt-srv-"};
    vqx_test::temp_dir data{"mapt-data-"};
    std::unique_ptr<mapt_server> server;
};

} // namespace

// With the map settings pointing at the server, the control downloads the tiles of its view
// into "<data>/map/<address>" and draws them; a second control on the same data directory draws
// them from the cache without asking the server.
TEST_F(MapTiles, DownloadedOnceThenDrawnFromTheCache)
{
    mapt_source source;
    source.map = {1, "127.0.0.1", server->port(), 1};
    const std::string cache = data.path().string() + "/map/127.0.0.1";
    // The view shows tiles 17 and 18 of rows 9 and 10; 5/18/10 is oversized and never stored,
    // so each open asks for it again, and only the first asks for the others.
    const std::multiset<std::string> first = {"/5/17/9.png", "/5/18/9.png", "/5/17/10.png", "/5/18/10.png"};
    const std::multiset<std::string> second = {"/5/18/10.png"};
    size_t seen = 0;
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        CMapCtrl ctrl;
        ctrl.m_source = &source;
        ctrl.m_dataDir = data.path().string();
        ctrl.m_legendShown = 0;
        ctrl.resize(400, 200);
        ctrl.SetShowScale(false);
        ctrl.SetShowZoomControl(false);
        ASSERT_TRUE(ctrl.SetupTileSource());
        EXPECT_TRUE(ctrl.Download());
        EXPECT_EQ(ctrl.CacheFolder(), cache);
        EXPECT_EQ(ctrl.TileSource().host, "127.0.0.1");
        EXPECT_EQ(ctrl.TileSource().port, server->port());
        ctrl.SetZoom(5);
        ctrl.SetCenter(map_unproject(QPointF(18 * 256, 10 * 256 + 50), 5));
        ASSERT_TRUE(mapt_draw_and_settle(ctrl));
        const std::vector<std::string> asked = server->requests();
        const std::multiset<std::string> now(asked.begin() + static_cast<std::ptrdiff_t>(seen), asked.end());
        seen = asked.size();
        EXPECT_EQ(now, open == 0 ? first : second);
        const std::set<std::string> files = mapt_files(cache);
        EXPECT_EQ(files, (std::set<std::string>{"5/17/9.png", "5/18/9.png", "5/17/10.png"}));
        const QImage shot = ctrl.grab().toImage();
        EXPECT_EQ(shot.pixelColor(100, 150), mapt_tile_colour(17, 10));
        EXPECT_EQ(shot.pixelColor(300, 10), mapt_tile_colour(18, 9));
        // The refused tile's place shows the background.
        EXPECT_EQ(shot.pixelColor(300, 150), QColor(224, 224, 224));
    }
}

// A transfer stores nothing unless its answer is a 256 x 256 picture within the size limit.
TEST_F(MapTiles, OnlyWholeTilesAreStored)
{
    const std::string cache = data.path().string() + "/cache";
    const map_tile_source source{true, cache, "127.0.0.1", server->port()};
    struct row {
        int x, y;
        bool stored;
        const char *what;
    } const rows[] = {
        {17, 10, true, "a good tile"},        {18, 10, false, "above the size limit"},
        {17, 11, false, "not a picture"},     {16, 11, false, "300 x 300 pixels"},
        {40, 40, false, "missing (404)"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(CMapTileFetcher::FetchTile(source, 5, r.x, r.y), r.stored);
        EXPECT_EQ(QFile::exists(QString::fromStdString(CMapTileFetcher::TilePath(cache, 5, r.x, r.y))), r.stored);
    }
    // Downloads off, or a tile outside the zoom level's grid: nothing asked.
    const size_t before = server->requests().size();
    EXPECT_FALSE(CMapTileFetcher::FetchTile({false, cache, "127.0.0.1", server->port()}, 5, 17, 9));
    EXPECT_FALSE(CMapTileFetcher::FetchTile(source, 5, 32, 0));
    EXPECT_EQ(server->requests().size(), before);
    for (const std::string &f : mapt_files(cache)) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
}

// Without valid and enabled map settings the tiles come from "<data>/map/local" only: they are
// drawn from there and nothing is asked of any server.
TEST_F(MapTiles, WithoutMapSettingsOnlyTheLocalFolder)
{
    const std::string local = data.path().string() + "/map/local";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(local + "/5/17")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(served.path().string() + "/5/17/10.png"),
                            QString::fromStdString(local + "/5/17/10.png")));
    const ClientMapSettings settings[] = {
        {0, "", 80, 0},                          // none read
        {1, "127.0.0.1", server->port(), 0},     // not valid
        {0, "127.0.0.1", server->port(), 1},     // valid but disabled
    };
    for (const ClientMapSettings &map : settings) {
        SCOPED_TRACE(map.valid * 10 + map.enabled);
        mapt_source source;
        source.map = map;
        CMapCtrl ctrl;
        ctrl.m_source = &source;
        ctrl.m_dataDir = data.path().string();
        ctrl.resize(300, 200);
        int done = 0;
        ctrl.tile_done = [&](int, int, int, bool) { ++done; };
        ASSERT_TRUE(ctrl.SetupTileSource());
        EXPECT_FALSE(ctrl.Download());
        EXPECT_EQ(ctrl.CacheFolder(), local);
        EXPECT_EQ(ctrl.TileSource().host, "127.0.0.1");
        EXPECT_EQ(ctrl.TileSource().port, 80);
        ctrl.SetZoom(5);
        ctrl.SetCenter(map_unproject(QPointF(17 * 256 + 128, 10 * 256 + 128), 5));
        ASSERT_TRUE(mapt_draw_and_settle(ctrl));
        EXPECT_EQ(done, 0);
        EXPECT_EQ(ctrl.grab().toImage().pixelColor(150, 100), mapt_tile_colour(17, 10));
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST(MapTileFolder, NameRule)
{
    struct row {
        const char *address;
        const char *name; // null: refused
    } const rows[] = {
        {"tiles:8080/osm", "tiles_8080_osm"},
        {"  tiles.example.org  ", "tiles.example.org"},
        {"a\\b;c`d'e\"f|g", "a_b_c_d_e_f_g"},
        {"host name/ą", "host_name___"},
        {"..", nullptr},
        {".", nullptr},
        {"../x", nullptr},
        {"x/../y", nullptr},
        {"x\\..", nullptr},
        {"   ", nullptr},
        {"", nullptr},
        {"...", "..."},
        {"..x", "..x"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.address);
        std::string name = "old";
        EXPECT_EQ(map_tile_folder_name(r.address, name), r.name != nullptr);
        EXPECT_EQ(name, r.name != nullptr ? r.name : "");
        std::string folder = "old";
        EXPECT_EQ(map_tile_cache_folder("/data/dir", r.address, folder), r.name != nullptr);
        EXPECT_EQ(folder, r.name != nullptr ? std::string("/data/dir/map/") + r.name : "");
    }
}

// A map address that the folder rule refuses leaves the control's tile source as it was.
TEST(MapTileFolder, RefusedAddressKeepsTheTileSource)
{
    vqx_test::temp_dir data{"mapt-refused-"};
    mapt_source source;
    CMapCtrl ctrl;
    ctrl.m_source = &source;
    ctrl.m_dataDir = data.path().string();
    ASSERT_TRUE(ctrl.SetupTileSource());
    const map_tile_source before = ctrl.TileSource();
    source.map = {1, "../x", 8080, 1};
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_FALSE(ctrl.SetupTileSource());
    EXPECT_EQ(ctrl.CacheFolder(), before.cache_folder);
    EXPECT_FALSE(ctrl.Download());
    EXPECT_FALSE(QDir(QString::fromStdString(data.path().string() + "/x")).exists());
}

namespace {

struct mapt_series_row {
    const char *name;
    int32_t quantity;
    bool stats;
};

// A list of history series of those names (display names the same), with valid statistics
// (average 20.0, minimum 10.0, maximum 30.0 of a temperature) where asked.
void mapt_fill(CMapSeriesList &list, const std::vector<mapt_series_row> &rows)
{
    int32_t order = 0;
    for (const mapt_series_row &r : rows) {
        auto *s = new CMapSeries;
        s->name = r.name;
        s->display_name = QString::fromUtf8(r.name);
        s->table_type = VQXDB_TYPE_DATA;
        vqxdb_info_parse(&s->info, "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7");
        s->info.quantity = r.quantity;
        s->order = order++;
        if (r.stats) {
            vqxdb_value_set_int(200, &s->info, s->average);
            vqxdb_value_set_int(100, &s->info, s->minimum);
            vqxdb_value_set_int(300, &s->info, s->maximum);
            s->stats_valid = 1;
        }
        list.Insert(s);
    }
}

std::vector<mapt_series_row> mapt_numbered(int n)
{
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < n; ++i) names.push_back("s" + std::to_string(100 + i));
    std::vector<mapt_series_row> rows;
    for (const std::string &name : names) rows.push_back({name.c_str(), 6, false});
    return rows;
}

int mapt_lines(const std::string &text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST(MapLegend, TextCases)
{
    std::string a, b;
    FormatDateTime(a, 1700000000);
    FormatDateTime(b, 1700086400);
    const std::string range = "Czas od: " + a + " do " + b;
    {
        // No route: the notice, a blank line, the range, then the series but not the coordinates.
        CMapSeriesList list;
        mapt_fill(list, {{"lat", kMapLatitudeQuantity, false}, {"t1", 6, false}, {"lon", kMapLongitudeQuantity, false}});
        EXPECT_EQ(map_legend_text(list, false, 1700000000, 1700086400, true),
                  "Brak danych o trasie!\n\n" + range + "\nt1");
        EXPECT_EQ(map_legend_text(list, true, 1700000000, 1700086400, true), range + "\nt1");
    }
    {
        // Statistics only when switched on and valid.
        CMapSeriesList list;
        mapt_fill(list, {{"t1", 6, true}, {"t2", 6, false}});
        const std::string with = map_legend_text(list, true, 1700000000, 1700086400, true);
        EXPECT_EQ(with.rfind(range + "\nt1 (Min:10", 0), 0u) << with;
        EXPECT_NE(with.find("Maks:30"), std::string::npos) << with;
        EXPECT_EQ(with.substr(with.size() - 3), "\nt2");
        EXPECT_EQ(map_legend_text(list, true, 1700000000, 1700086400, false), range + "\nt1\nt2");
    }
    struct row {
        int series;
        int lines; // after the range line
        bool more;
    } const rows[] = {{20, 20, false}, {21, 22, true}, {22, 22, true}, {25, 22, true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.series);
        CMapSeriesList list;
        mapt_fill(list, mapt_numbered(r.series));
        const std::string text = map_legend_text(list, true, 1700000000, 1700086400, false);
        EXPECT_EQ(mapt_lines(text), r.lines);
        EXPECT_EQ(text.size() >= 4 && text.substr(text.size() - 4) == "\n...", r.more) << text;
        EXPECT_EQ(text.find("s121"), std::string::npos);
        if (r.series >= 21) {
            EXPECT_NE(text.find("\ns120\n..."), std::string::npos) << text;
        }
    }
}

namespace {

// A left-button press, move and release of the mouse at window points (Shift held: the zoom
// box).
void mapt_press(QWidget &w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, keys);
    QApplication::sendEvent(&w, &e);
}

void mapt_wheel(QWidget &w, QPoint at, int steps)
{
    QWheelEvent e(QPointF(at), QPointF(w.mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

} // namespace

// The mouse moves the view: the wheel zooms about the cursor (the map point under it stays),
// within zoom levels 4 to 15; the zoom control's boxes step the zoom; a drag pans by the mouse's
// way; a Shift drag zooms to the dragged rectangle.
TEST(MapViewMouse, ZoomAndPan)
{
    CMapView view;
    view.resize(400, 300);
    view.SetZoom(8);
    view.SetCenter({21.0, 52.0});
    const QPoint cursor(100, 80);
    const map_lonlat under = view.ToMap(cursor);
    struct row {
        int steps, zoom;
    } const rows[] = {{1, 9}, {3, 12}, {5, 15}, {-2, 13}, {-20, 4}, {-1, 4}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.steps);
        mapt_wheel(view, cursor, r.steps);
        EXPECT_EQ(view.Zoom(), r.zoom);
        const QPointF back = view.ToWindow(under);
        EXPECT_NEAR(back.x(), cursor.x(), 1.0);
        EXPECT_NEAR(back.y(), cursor.y(), 1.0);
    }
    mapt_press(view, QEvent::MouseButtonPress, view.ZoomInBox().center());
    EXPECT_EQ(view.Zoom(), 5);
    mapt_press(view, QEvent::MouseButtonPress, view.ZoomOutBox().center());
    mapt_press(view, QEvent::MouseButtonPress, view.ZoomOutBox().center());
    EXPECT_EQ(view.Zoom(), 4);

    view.SetZoom(10);
    view.SetCenter({21.0, 52.0});
    const map_lonlat grabbed = view.ToMap(QPointF(200, 150));
    mapt_press(view, QEvent::MouseButtonPress, {200, 150});
    mapt_press(view, QEvent::MouseMove, {260, 110});
    mapt_press(view, QEvent::MouseButtonRelease, {260, 110});
    const QPointF moved = view.ToWindow(grabbed);
    EXPECT_NEAR(moved.x(), 260, 1.0);
    EXPECT_NEAR(moved.y(), 110, 1.0);
    EXPECT_EQ(view.Zoom(), 10);

    // A box a quarter of the window's width: two levels closer, centred on the box.
    const map_lonlat box_centre = view.ToMap(QPointF(150, 112.5));
    mapt_press(view, QEvent::MouseButtonPress, {100, 75}, Qt::ShiftModifier);
    mapt_press(view, QEvent::MouseMove, {200, 150}, Qt::ShiftModifier);
    mapt_press(view, QEvent::MouseButtonRelease, {200, 150}, Qt::ShiftModifier);
    EXPECT_EQ(view.Zoom(), 12);
    EXPECT_NEAR(view.Center().lon, box_centre.lon, 1e-3);
    EXPECT_NEAR(view.Center().lat, box_centre.lat, 1e-3);
}

// Marker tips and the drawing order: the marker of the higher priority is the one under the
// mouse where two overlap; a marker outside its zoom range is not there.
TEST(MapViewMouse, MarkerUnderTheMouse)
{
    CMapView view;
    view.resize(300, 200);
    view.SetZoom(10);
    view.SetCenter({21.0, 52.0});
    QImage dot(10, 10, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    const int icon = view.AddIcon({dot, 5, 5});
    view.Markers() = {{{21.0, 52.0}, icon, 4, 15, 1, "alarm"},
                      {{21.0, 52.0}, icon, 4, 15, 0, "normal"},
                      {{21.01, 52.0}, icon, 12, 15, 0, "close only"}};
    const QPoint middle(150, 100);
    ASSERT_EQ(view.MarkerAt(middle), 0);
    EXPECT_EQ(view.MarkerAt(middle + QPoint(4, 4)), 0);
    EXPECT_EQ(view.MarkerAt(middle + QPoint(6, 6)), -1);
    view.Markers()[0].priority = 0;
    EXPECT_EQ(view.MarkerAt(middle), 1);
    const QPoint close = view.ToWindow({21.01, 52.0}).toPoint();
    EXPECT_EQ(view.MarkerAt(close), -1);
    view.SetZoom(12);
    EXPECT_EQ(view.MarkerAt(view.ToWindow({21.01, 52.0}).toPoint()), 2);
}

// A click on the attribution box opens the provider's licence page and does not reach the map
// (no drag starts); a click elsewhere opens nothing.
TEST(MapViewMouse, AttributionClick)
{
    CMapCtrl ctrl;
    ctrl.resize(500, 300);
    std::vector<std::string> opened;
    ctrl.open_url = [&](const std::string &url) { opened.push_back(url); };
    ctrl.grab();
    const QRect box = ctrl.AttributionBox();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.bottomRight(), ctrl.rect().bottomRight());
    const map_lonlat centre = ctrl.Center();
    mapt_press(ctrl, QEvent::MouseButtonPress, box.center());
    mapt_press(ctrl, QEvent::MouseMove, box.center() - QPoint(80, 80));
    mapt_press(ctrl, QEvent::MouseButtonRelease, box.center() - QPoint(80, 80));
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.openstreetmap.org/copyright"});
    EXPECT_EQ(ctrl.Center(), centre);
    mapt_press(ctrl, QEvent::MouseButtonPress, {100, 100});
    mapt_press(ctrl, QEvent::MouseButtonRelease, {100, 100});
    EXPECT_EQ(opened.size(), 1u);
}

// The time spans of a restored pane at a fixed now: the kinds of a length end now, the full
// week, the full month, today and yesterday by local midnights, and the kinds that keep or take
// the data's bounds.
TEST(MapTimeSpan, Kinds)
{
    const int32_t now = 1700000000 + 5 * 3600, start = 1600000000, end = 1700000500;
    const auto local = [](int32_t t) {
        const time_t tt = t;
        struct tm lt;
        localtime_r(&tt, &lt);
        return lt;
    };
    struct row {
        int32_t kind, from, to; // 0 for a value checked below
    } const rows[] = {
        {0, start, end},        {1, 111, 222},           {2, start, 222},          {3, 111, end},
        {4, now - 3600, now},   {5, now - 6 * 3600, now}, {6, now - 12 * 3600, now}, {7, now - 86400, now},
        {8, now - 7 * 86400, now}, {10, now - 28 * 86400, now},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.kind);
        int32_t from = 111, to = 222;
        map_time_span(r.kind, now, start, end, from, to);
        EXPECT_EQ(from, r.from);
        EXPECT_EQ(to, r.to);
    }
    int32_t from = 0, to = 0;
    const auto midnight = [&](int32_t t) {
        const struct tm lt = local(t);
        return lt.tm_hour == 0 && lt.tm_min == 0 && lt.tm_sec == 0;
    };
    // The last full week: Monday to Monday, the second before now's week.
    map_time_span(9, now, start, end, from, to);
    EXPECT_TRUE(midnight(from) && midnight(to));
    EXPECT_EQ(local(from).tm_wday, 1);
    EXPECT_EQ(local(to).tm_wday, 1);
    EXPECT_LE(to, now);
    EXPECT_GT(to + 7 * 86400 + 3600, now);
    EXPECT_NEAR(to - from, 7 * 86400, 3600);
    // The last full month: from the 1st of the month before to the 1st of this one.
    map_time_span(11, now, start, end, from, to);
    EXPECT_TRUE(midnight(from) && midnight(to));
    EXPECT_EQ(local(from).tm_mday, 1);
    EXPECT_EQ(local(to).tm_mday, 1);
    EXPECT_EQ(local(to).tm_mon, local(now).tm_mon);
    EXPECT_EQ((local(from).tm_mon + 1) % 12, local(to).tm_mon);
    // Today and yesterday.
    map_time_span(12, now, start, end, from, to);
    EXPECT_TRUE(midnight(from) && midnight(to));
    EXPECT_LE(from, now);
    EXPECT_GT(to, now);
    EXPECT_NEAR(to - from, 86400, 3600);
    int32_t y_from = 0, y_to = 0;
    map_time_span(13, now, start, end, y_from, y_to);
    EXPECT_EQ(y_to, from);
    EXPECT_NEAR(y_to - y_from, 86400, 3600);
}

// The alarm thresholds of an info pack's input: the entities of the input's suffix, a decimal
// comma read as a point, the text kept as stored; a threshold without its entity stays unset.
TEST(MapInfoPack, Thresholds)
{
    const std::vector<std::pair<std::string, std::string>> entities = {
        {"input_var2", "car/t2"},        {"input_alarm_lo2", "-12,5"}, {"input_alarm_hi2", "8.25"},
        {"input_alarm_door", "1"},       {"input_alarm_lo", "2"},      {"input_alarm_hi20", "99"},
    };
    struct row {
        const char *key;
        int has_low, has_high, has_door;
        double low, high, door;
        const char *low_text;
    } const rows[] = {
        {"input_var2", 1, 1, 0, -12.5, 8.25, 0, "-12,5"},
        {"input_var", 1, 0, 1, 2, 0, 1, "2"},
        {"input_var3", 0, 0, 0, 0, 0, 0, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.key);
        CMapSeries s;
        CMapCtrl::ReadInfoPackThresholds(s, r.key, entities);
        EXPECT_EQ(s.has_low, r.has_low);
        EXPECT_EQ(s.has_high, r.has_high);
        EXPECT_EQ(s.has_door, r.has_door);
        EXPECT_DOUBLE_EQ(s.low_threshold, r.low);
        EXPECT_DOUBLE_EQ(s.high_threshold, r.high);
        EXPECT_DOUBLE_EQ(s.door_threshold, r.door);
        EXPECT_EQ(s.low_text, r.low_text);
    }
}
