// The map pane over a site's cache (a fake site of the logged-data host whose cache is a data
// file with a latitude, a longitude and a temperature): opened by the document's opener only
// with tiles and through the settings dialog, its frame's tool bar and title, the buttons'
// states, the info-pack mode (one pane per pack), and the saved view state of kind 12 and its
// restore.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QToolBar>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/log_map_dialog.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_data.h"
#include "logdata/log_info_pack_dialog.h"
#include "logdata/view_log_map.h"
#include "logdata_test_files.h"
#include "pane_site_host.h"
#include "picture_support.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

constexpr int kMapPaneSiteId = 9;
constexpr const char *kMapPaneLatInfo = "x3.4|deg|888.8888|42|4|80000000|7fffffff|7fffffff|7fffffff|7";
constexpr const char *kMapPaneLonInfo = "x3.4|deg|888.8888|43|4|80000000|7fffffff|7fffffff|7fffffff|7";
constexpr int32_t kMapPaneLast = kT0 + 3000;
// The route's first position in ten-thousandths of a degree, each sample 0.001 degree north
// and east of the one before.
constexpr int kMapPaneLat0 = 5210;
constexpr int kMapPaneLon0 = 2100;

CSite *map_pane_site() { return reinterpret_cast<CSite *>(static_cast<intptr_t>(kMapPaneSiteId)); }

// The fake site "Flota" (id 9) whose cache is the test's data file; its cache requests are kept.
struct map_pane_site_host : logdata_test::pane_site_host {
    map_pane_site_host()
    {
        LogDataSetHost(Hooks(kMapPaneSiteId, map_pane_site(), QStringLiteral("Flota"), QStringLiteral("Flota")));
    }
    ~map_pane_site_host() { LogDataSetHost({}); }
};

// The application's side: dynamic ids, the record of a profile being applied, the map check.
struct map_pane_app_host {
    const CProfileView::ProfileWnd *applying = nullptr;
    QWidget *current = nullptr;
    bool tiles = true;
    int checks = 0;
    QString data_dir;

    map_pane_app_host()
    {
        logdata_pane_host_t h;
        h.applying_record = [this] { return applying; };
        h.set_current_view = [this](QWidget *view) { current = view; };
        h.data_dir = [this] { return data_dir; };
        h.check_map = [this](CSite *) {
            ++checks;
            return tiles;
        };
        LogDataSetPaneHost(std::move(h));
    }
    ~map_pane_app_host() { LogDataSetPaneHost({}); }
};

class MapPane : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"map-pane-"};
    std::string file = (dir.path() / "cache.fdb").string();
    vqxdb_t cache{};
    QMdiArea area;
    vqxw::doc_template_registry docs;
    map_pane_site_host site;
    map_pane_app_host app;
    vqxw::message_box_script boxes;

    void SetUp() override
    {
        ASSERT_TRUE(open_file(&cache, file));
        std::vector<std::vector<uint8_t>> lat, lon, temp;
        for (int32_t t = kT0; t <= kMapPaneLast; t += 600) {
            lat.push_back(history_record(t, static_cast<int16_t>(kMapPaneLat0 + 10 * (t - kT0) / 600)));
            lon.push_back(history_record(t, static_cast<int16_t>(kMapPaneLon0 + 10 * (t - kT0) / 600)));
            temp.push_back(history_record(t, 215));
        }
        ASSERT_TRUE(append(&cache, VQXDB_TYPE_DATA, "Flota/lat", kMapPaneLatInfo, lat));
        ASSERT_TRUE(append(&cache, VQXDB_TYPE_DATA, "Flota/lon", kMapPaneLonInfo, lon));
        ASSERT_TRUE(append(&cache, VQXDB_TYPE_DATA, "Flota/temp", kTempInfo, temp));
        ASSERT_TRUE(append(&cache, VQXDB_TYPE_INFO_PACK, "Flota/packs", nullptr, {}));
        site.cache = &cache;
        site.docs = &docs;
        app.data_dir = QString::fromStdString(dir.path().string());
        area.resize(900, 700);
        LogDataSetMdiArea([this] { return &area; });
        const auto row = [](unsigned id, const char *doc, const char *view) {
            vqxw::doc_template t;
            t.resource_id = id;
            t.document_class = doc;
            t.view_class = view;
            return t;
        };
        docs.add(row(212, CDocLogDataCache::kClassName, CViewLogData::kViewClass));
        docs.add(row(3508, CDocLogDataCache::kClassName, CViewLogDataMap::kViewClass));
        LogDataSetBrowserTemplates(docs);
        LogDataSetMapTemplate(docs);
    }
    void TearDown() override
    {
        docs.close_all_documents(false);
        LogDataSetPaneOpener(CViewLogDataMap::kViewClass, nullptr);
        LogDataSetMdiArea(nullptr);
        vqxdb_close(&cache);
    }

    CDocLogData *open_cache()
    {
        vqxw::document *doc = docs.open_document(docs.templates()[0].get(), QStringLiteral("%1:").arg(kMapPaneSiteId));
        return dynamic_cast<CDocLogData *>(doc);
    }
    // The map panes of the document.
    static std::vector<CViewLogDataMap *> maps_of(CDocLogData &doc)
    {
        std::vector<CViewLogDataMap *> out;
        for (QWidget *v : doc.views())
            if (auto *m = qobject_cast<CViewLogDataMap *>(v)) out.push_back(m);
        return out;
    }
    // A new map of the route through the settings dialog (OK at once) with the span kind
    // (-1: the dialog's choice).
    CViewLogDataMap *open_route(CDocLogData &doc, int span = -1)
    {
        const char *names[] = {"Flota/lat", "Flota/lon", nullptr};
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        if (!doc.OpenMap(names, span)) return nullptr;
        const std::vector<CViewLogDataMap *> maps = maps_of(doc);
        return maps.empty() ? nullptr : maps.back();
    }
    static CChildFrame *frame_of(QWidget &pane)
    {
        for (QWidget *p = pane.parentWidget(); p != nullptr; p = p->parentWidget())
            if (auto *f = qobject_cast<CChildFrame *>(p)) return f;
        return nullptr;
    }
    static QAction *action(CViewLogDataMap &pane, unsigned id)
    {
        if (pane.ToolBar() == nullptr) return nullptr;
        for (QAction *a : pane.ToolBar()->actions())
            if (vqxw::action_command(a) == id) return a;
        return nullptr;
    }
    static std::vector<std::string> series_of(const CMapCtrl &map)
    {
        std::vector<std::string> out;
        for (const CMapSeries *s : map.m_series.Series())
            out.push_back(s->name + ":" + std::to_string(s->table_type) + ":" + std::to_string(s->order));
        return out;
    }
};

class MapPanePicture : public MapPane {};

} // namespace

// No tiles: the check says so and nothing opens, no dialog. A cancelled dialog opens nothing;
// OK opens the pane in its frame with the dialog's series, range and span kind, the title
// 3889, the tool bar's texts, and "Wykres"/"Raport" disabled outside an info pack.
TEST_F(MapPane, OpensWithTilesThroughTheSettingsDialog)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    const char *names[] = {"Flota/lat", "Flota/lon", nullptr};
    app.tiles = false;
    {
        vqxw::dialog_script script;
        EXPECT_FALSE(doc->OpenMap(names, -1));
        EXPECT_TRUE(script.dialogs().empty());
    }
    EXPECT_EQ(app.checks, 1);
    app.tiles = true;
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
        EXPECT_FALSE(doc->OpenMap(names, -1));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataMap::IDD);
    }
    EXPECT_TRUE(maps_of(*doc).empty());

    const QString browser_title = doc->title();
    CViewLogDataMap *pane = open_route(*doc);
    ASSERT_NE(pane, nullptr);
    CChildFrame *frame = frame_of(*pane);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), browser_title + QStringLiteral(" - mapa"));
    EXPECT_EQ(doc->title(), frame->windowTitle());
    EXPECT_NE(frame->StatusBar(), nullptr);
    EXPECT_EQ(app.current, pane);
    const CMapCtrl &map = pane->Map();
    EXPECT_TRUE(map.IsCreated());
    EXPECT_EQ(series_of(map), (std::vector<std::string>{"Flota/lat:2:0", "Flota/lon:2:1"}));
    EXPECT_EQ(map.m_infoPackMode, 0);
    // The whole data asked for: the last seven days before now.
    EXPECT_EQ(map.m_spanKind, CDialogLogDataMap::kDefaultSpan);
    ASSERT_FALSE(site.updates.empty());

    struct button_case {
        unsigned id;
        const char *text;
        bool enabled;
        bool checkable;
    };
    const button_case buttons[] = {
        {vqxw::ID_MAP_SETTINGS, "Ustawienia", true, false}, {vqxw::ID_MAP_LEGEND, "Informacje", true, true},
        {vqxw::ID_MAP_STATISTICS, "Min/Max/Śr", true, true}, {vqxw::ID_MAP_GRAPH, "Wykres", false, false},
        {vqxw::ID_MAP_REPORT, "Raport", false, false},
    };
    vqxw::command_target &target = frame->Commands();
    target.update_tool_bars();
    for (const button_case &b : buttons) {
        SCOPED_TRACE(b.text);
        QAction *a = action(*pane, b.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(a->isEnabled(), b.enabled);
        EXPECT_EQ(a->isCheckable(), b.checkable);
    }
    // The toggles and their pressed state.
    struct toggle_case {
        unsigned id;
        int32_t CMapCtrl::*flag;
    };
    const toggle_case toggles[] = {{vqxw::ID_MAP_LEGEND, &CMapCtrl::m_legendShown},
                                   {vqxw::ID_MAP_STATISTICS, &CMapCtrl::m_legendStatistics}};
    for (const toggle_case &t : toggles) {
        const int32_t before = map.*t.flag;
        ASSERT_TRUE(target.run_command(t.id));
        target.update_tool_bars();
        EXPECT_NE(map.*t.flag, before);
        EXPECT_EQ(action(*pane, t.id)->isChecked(), map.*t.flag != 0);
        ASSERT_TRUE(target.run_command(t.id));
        target.update_tool_bars();
        EXPECT_EQ(map.*t.flag, before);
        EXPECT_EQ(action(*pane, t.id)->isChecked(), before != 0);
    }
    // The settings command runs the dialog from the pane ("OK"/"Anuluj"); Cancel keeps the
    // series.
    QString ok_text;
    {
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { ok_text = d.Control<QWidget>(1u)->property("text").toString(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        ASSERT_TRUE(target.run_command(vqxw::ID_MAP_SETTINGS));
        EXPECT_EQ(script.dialogs().size(), 1u);
    }
    EXPECT_EQ(ok_text, QStringLiteral("OK"));
    EXPECT_EQ(series_of(map), (std::vector<std::string>{"Flota/lat:2:0", "Flota/lon:2:1"}));
    // OK with the temperature added and a range of its own: the map takes both back.
    {
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                auto *available = d.Control<QTreeWidget>(CDialogLogDataMap::IDC_AVAILABLE);
                for (int i = 0; i < available->topLevelItemCount(); ++i)
                    available->topLevelItem(i)->setSelected(available->topLevelItem(i)->text(0).endsWith(QStringLiteral("temp")));
                static_cast<CDialogLogDataMap &>(d).OnAdd();
                static_cast<CDialogLogDataMap &>(d).OnSpanChanged(0);
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        ASSERT_TRUE(target.run_command(vqxw::ID_MAP_SETTINGS));
        EXPECT_EQ(script.dialogs().size(), 1u);
    }
    EXPECT_EQ(series_of(map), (std::vector<std::string>{"Flota/lat:2:0", "Flota/lon:2:1", "Flota/temp:2:2"}));
    EXPECT_EQ(map.m_spanKind, 0);
    EXPECT_EQ(map.m_timeFrom, kT0);
    EXPECT_EQ(map.m_timeTo, kMapPaneLast);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

// An info pack's map: no pack or no pack table opens nothing; a pack opens one pane in
// info-pack mode with "Wykres" and "Raport" enabled, and asking for the same pack again
// activates it instead of opening another.
TEST_F(MapPane, OneMapPerInfoPack)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->OpenInfoPackMap("Flota/none", 5));
    // No pack: without the info-pack dialog nothing opens; a cancelled one opens nothing. The
    // folder's registration gave the real dialog: it is taken away here and given back at the end.
    const auto registered = logdata_map_info_pack_dialog.get();
    ASSERT_TRUE(registered);
    logdata_map_info_pack_dialog.clear();
    EXPECT_FALSE(doc->OpenInfoPackMap("Flota/packs", 0));
    std::vector<std::string> asked;
    uint32_t chosen = 0;
    logdata_map_info_pack_dialog.set([&](QWidget *, CDocLogData &, const std::string &table, uint32_t &pack,
                                         int32_t &span, int32_t &from, int32_t &to) {
        asked.push_back(table + ":" + std::to_string(pack));
        pack = chosen;
        span = 1;
        from = kT0;
        to = kT0 + 600;
        return chosen != 0;
    });
    EXPECT_FALSE(doc->OpenInfoPackMap("Flota/packs", 0));
    EXPECT_TRUE(maps_of(*doc).empty());
    ASSERT_TRUE(doc->OpenInfoPackMap("Flota/packs", 5));
    ASSERT_EQ(maps_of(*doc).size(), 1u);
    CViewLogDataMap *pane = maps_of(*doc).front();
    log_info_pack_key_t key;
    ASSERT_TRUE(pane->GetInfoPackKey(&key));
    EXPECT_EQ(key.table, "Flota/packs");
    EXPECT_EQ(key.pack, 5u);
    frame_of(*pane)->Commands().update_tool_bars();
    EXPECT_TRUE(action(*pane, vqxw::ID_MAP_GRAPH)->isEnabled());
    EXPECT_TRUE(action(*pane, vqxw::ID_MAP_REPORT)->isEnabled());
    ASSERT_TRUE(doc->OpenInfoPackMap("Flota/packs", 5));
    EXPECT_EQ(maps_of(*doc).size(), 1u);
    ASSERT_TRUE(doc->OpenInfoPackMap("Flota/packs", 6));
    EXPECT_EQ(maps_of(*doc).size(), 2u);
    // The dialog's pack when none is given; then the settings command of an info pack's map
    // runs the same dialog and takes its pack and range.
    chosen = 8;
    ASSERT_TRUE(doc->OpenInfoPackMap("Flota/packs", 0));
    ASSERT_EQ(maps_of(*doc).size(), 3u);
    CViewLogDataMap *third = maps_of(*doc).back();
    ASSERT_TRUE(third->GetInfoPackKey(&key));
    EXPECT_EQ(key.pack, 8u);
    chosen = 9;
    ASSERT_TRUE(frame_of(*third)->Commands().run_command(vqxw::ID_MAP_SETTINGS));
    ASSERT_TRUE(third->GetInfoPackKey(&key));
    EXPECT_EQ(key.pack, 9u);
    EXPECT_EQ(asked, (std::vector<std::string>{"Flota/packs:0", "Flota/packs:0", "Flota/packs:8"}));
    logdata_map_info_pack_dialog.set(registered);
}

// The registered info-pack choice of a map is the info-pack dialog, which a map without its pack
// runs on the pack table; its cancel opens nothing.
TEST_F(MapPane, AMapWithoutItsPackAsksTheInfoPackDialog)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    EXPECT_FALSE(doc->OpenInfoPackMap("Flota/packs", 0));
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataInfoPackSettings::IDD);
    EXPECT_TRUE(maps_of(*doc).empty());
}

// The state saved on message 1031 (kind 12 with the site, legend flags, series, range, span
// kind, profile and pack) comes back into a map the site's window list opens while the profile
// is applied: a table the user may not read is left out, a table that is gone gets its cache
// request but no series. Another kind's record is ignored.
TEST_F(MapPane, TheSavedStateIsRestored)
{
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    CViewLogDataMap *pane = open_route(*doc);
    ASSERT_NE(pane, nullptr);
    pane->Map().m_profileName = "Trasa";
    pane->OnToggleStatistics();
    CProfileView::ProfileWnd saved;
    pane->on_message(vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&saved));
    EXPECT_EQ(saved.kind, CProfileView::kMap);
    EXPECT_EQ(saved.keep, 1);
    EXPECT_EQ(saved.site, "Flota");
    EXPECT_EQ(saved.showLegend, 1);
    EXPECT_EQ(saved.showMinMax, 0);
    ASSERT_EQ(saved.series.size(), 2u);
    EXPECT_EQ(saved.series[1].name, "Flota/lon");
    EXPECT_EQ(saved.series[1].position, 1);
    EXPECT_EQ(saved.timeSpan, CDialogLogDataMap::kDefaultSpan);
    EXPECT_EQ(saved.profileName, "Trasa");
    EXPECT_EQ(saved.infoPack, 0);

    // The record as a view profile brings it back, with two more series and a fixed range.
    CProfileView::ProfileWnd record = saved;
    record.timeSpan = 1;
    record.timeMin = static_cast<uint32_t>(kT0 + 600);
    record.timeMax = static_cast<uint32_t>(kT0 + 1800);
    CProfileView::Series gone, hidden;
    gone.name = "Flota/gone";
    hidden.name = "Flota/temp";
    hidden.position = 2;
    record.series.push_back(gone);
    record.series.push_back(hidden);
    site.hidden_tables = {"Flota/temp"};
    site.updates.clear();
    app.applying = &record;
    vqxw::document *opened = docs.open_document(docs.templates()[1].get(), QStringLiteral("%1:").arg(kMapPaneSiteId));
    app.applying = nullptr;
    auto *restored_doc = dynamic_cast<CDocLogData *>(opened);
    ASSERT_NE(restored_doc, nullptr);
    ASSERT_FALSE(maps_of(*restored_doc).empty());
    const CMapCtrl &map = maps_of(*restored_doc).back()->Map();
    EXPECT_EQ(series_of(map), (std::vector<std::string>{"Flota/lat:2:0", "Flota/lon:2:1"}));
    EXPECT_EQ(map.m_legendShown, 1);
    EXPECT_EQ(map.m_legendStatistics, 0);
    EXPECT_EQ(map.m_spanKind, 1);
    EXPECT_EQ(map.m_timeFrom, kT0 + 600);
    EXPECT_EQ(map.m_timeTo, kT0 + 1800);
    EXPECT_EQ(map.m_profileName, "Trasa");
    ASSERT_FALSE(site.updates.empty());
    std::vector<std::string> asked;
    for (const log_cache_request_t &r : site.updates.front()) asked.push_back(r.name);
    EXPECT_EQ(asked, (std::vector<std::string>{"Flota/lat", "Flota/lon", "Flota/gone"}));
    // The newest time of a series is the range's end where the table goes on.
    for (const CMapSeries *s : map.m_series.Series()) EXPECT_EQ(s->newest_time, static_cast<uint32_t>(kT0 + 1800));

    // A graph's record leaves the new map empty.
    CProfileView::ProfileWnd other = record;
    other.kind = CProfileView::kGraph;
    app.applying = &other;
    opened = docs.open_document(docs.templates()[1].get(), QStringLiteral("%1:").arg(kMapPaneSiteId));
    app.applying = nullptr;
    auto *plain_doc = dynamic_cast<CDocLogData *>(opened);
    ASSERT_NE(plain_doc, nullptr);
    ASSERT_FALSE(maps_of(*plain_doc).empty());
    EXPECT_TRUE(maps_of(*plain_doc).back()->Map().m_series.IsEmpty());
    EXPECT_EQ(maps_of(*plain_doc).back()->Map().m_profileName, "");
}

// The pane on the tiles of the data folder's "map/local" (one colour, written around the route
// at every zoom level): a tile's colour away from the route and the boxes, and the green start
// pin standing on the route's first position.
TEST_F(MapPanePicture, RouteWithItsPinsOnTheTiles)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    const QColor water(180, 220, 240);
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(water);
    const auto tile_of = [](double lon, double lat, int z, int &x, int &y) {
        const double n = std::ldexp(1.0, z);
        const double r = lat * M_PI / 180.0;
        x = static_cast<int>((lon + 180.0) / 360.0 * n);
        y = static_cast<int>((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * n);
    };
    const map_lonlat first{kMapPaneLon0 / 10000.0, kMapPaneLat0 / 10000.0};
    const map_lonlat last{first.lon + 0.005, first.lat + 0.005};
    for (int z = 4; z <= 15; ++z) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        tile_of(first.lon, first.lat, z, x0, y0);
        tile_of(last.lon, last.lat, z, x1, y1);
        for (int x = x0 - 2; x <= x1 + 2; ++x)
            for (int y = y1 - 2; y <= y0 + 2; ++y) {
                const std::filesystem::path folder = dir.path() / "map" / "local" / std::to_string(z) / std::to_string(x);
                std::filesystem::create_directories(folder);
                ASSERT_TRUE(tile.save(QString::fromStdString((folder / (std::to_string(y) + ".png")).string())));
            }
    }
    area.setGeometry(0, 0, 900, 640);
    area.show();
    CDocLogData *doc = open_cache();
    ASSERT_NE(doc, nullptr);
    // The whole data: the first load has the route, which the view is fitted to.
    CViewLogDataMap *pane = open_route(*doc, 0);
    ASSERT_NE(pane, nullptr);
    CChildFrame *frame = frame_of(*pane);
    area.setActiveSubWindow(frame);
    frame->setGeometry(10, 10, 820, 560);
    CMapCtrl &map = pane->Map();
    // The view on the route at the frame's size (the first load fitted it to the size the pane
    // had when it was made).
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return map.isVisible() && map.width() > 700; }));
    map.ZoomToBounds({first.lon, last.lat}, {last.lon, first.lat});
    const auto drawn = [&] {
        std::lock_guard<std::recursive_mutex> guard(map.DrawLock());
        return map.isVisible() && map.PendingTiles() == 0 && !map.Markers().empty() && !map.Polylines().empty();
    };
    ASSERT_TRUE(vqxc_test::picture_serve(drawn));
    const QImage shot = vqxc_test::picture_grab_screen("map_pane_picture.png");
    ASSERT_FALSE(shot.isNull());
    const QPoint origin = map.mapToGlobal(QPoint(0, 0));
    // A tile away from the route (south-east of it), the legend, the zoom control and the scale.
    const QPoint open_water = origin + QPoint(map.width() * 3 / 4, map.height() * 3 / 4);
    EXPECT_TRUE(vqxc_test::picture_near(shot.pixelColor(open_water), water)) << shot.pixelColor(open_water).name().toStdString();
    // The start pin's tip stands on the first position: green above it.
    const QPoint start = origin + map.ToWindow(first).toPoint();
    const QRect pin(start + QPoint(-20, -48), QSize(40, 50));
    const auto green = [](QColor c) { return c.green() > 120 && c.red() < 110 && c.blue() < 110; };
    EXPECT_GT(vqxc_test::picture_count(shot, pin.intersected(shot.rect()), green), 30);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}
