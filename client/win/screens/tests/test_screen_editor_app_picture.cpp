// The screen editor in the real client on a virtual X display (picture.sh): an engine child holds
// a site with one user screen, "Ekran 1", on a colour no other window uses; the client, started
// beside a "vqxc.cfg" naming the engine with a saved password, connects. The screen's entry in
// the panel is found by selecting it from the keyboard (the row that changes in a grab), its
// context menu's "Edytuj" opens the editor, and the canvas is found by its colour in a grab. A
// knob is placed from the palette (the bar right below the canvas) and given the first variable
// of the choice that follows, dragged with the mouse, and the save button (the last of the edit
// bar below the palette) stores the screen: the file the engine keeps in its screens folder
// then holds the knob, bound, at the dragged place. Every wait is bounded;
// the screen is grabbed into "screen_editor_app.png" beside the test program.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "picture_support.h"
#include "screens/screen_model.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;
using vqxc_test::picture_count;
using vqxc_test::picture_geometry;
using vqxc_test::picture_xdotool;

namespace {

constexpr const char *scredapp_password = "ekran-haslo-3";
// The screen's colour: no style colour comes near it.
constexpr int kCanvasRed = 13, kCanvasGreen = 201, kCanvasBlue = 77;
constexpr int kScreenWidth = 800, kScreenHeight = 300;

bool scredapp_canvas_colour(QColor c)
{
    return c.red() == kCanvasRed && c.green() == kCanvasGreen && c.blue() == kCanvasBlue;
}

// Runs the run command's writer of the client configuration for the client's folder home.
bool scredapp_write_config(const char *writer, const fs::path &home, uint16_t port)
{
    QProcess w;
    w.setProcessChannelMode(QProcess::ForwardedChannels);
    w.start(QStringLiteral("bash"), {QString::fromUtf8(writer), QString::fromStdString(home.string()),
                                     QString::number(port)});
    return w.waitForFinished(20000) && w.exitStatus() == QProcess::NormalExit && w.exitCode() == 0;
}

// The client asked to end, killed when it does not; nothing when it has ended.
void scredapp_stop(QProcess &proc)
{
    if (proc.state() == QProcess::NotRunning || proc.processId() <= 0)
        return;
    ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
    if (!proc.waitForFinished(15000)) {
        proc.kill();
        proc.waitForFinished(10000);
    }
}

// The bounding box of the pixels of shot inside r that pass test (empty when none).
QRect scredapp_bounds(const QImage &shot, const QRect &r, const std::function<bool(QColor)> &test)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(QColor(shot.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The runs of indexes [from, to) where ink(i) holds, gaps of fewer than `gap` joined.
std::vector<std::pair<int, int>> scredapp_runs(int from, int to, int gap, const std::function<bool(int)> &ink)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = from; i < to; ++i) {
        if (!ink(i))
            continue;
        if (!runs.empty() && i - runs.back().second <= gap)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

bool scredapp_dark(QColor c)
{
    return c.lightness() < 90;
}

// The controls of the user screen's file as the engine stored it; false when it is not there yet.
bool scredapp_load(const fs::path &dir, std::vector<CCollectiveControlType> &records)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() != "screen.cfg" || it->path().parent_path().filename() != "Ekran 1")
            continue;
        CCollectiveScreen s;
        if (CCollectiveScreen::LoadConfig(it->path().string().c_str(), s, {}))
            return records = s.records, true;
    }
    return false;
}

} // namespace

TEST(ScreenEditorAppPicture, AKnobPlacedFromThePaletteAndDraggedIsStoredAtItsNewPlace)
{
    const char *client = std::getenv("VQX_SCREDIT_CLIENT");
    const char *writer = std::getenv("VQX_DEMO_CLIENT_CONFIG");
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || client == nullptr || writer == nullptr ||
        QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;

    vqx_test::temp_dir screens("scredapp-screens-");
    // The engine's copy of "Ekran 1": empty, on its own colour.
    {
        CCollectiveScreen screen;
        screen.name = "Ekran 1";
        screen.version = 7;
        screen.background_mode = 1;
        screen.color = ScreenRgb(kCanvasRed, kCanvasGreen, kCanvasBlue);
        screen.width = kScreenWidth;
        screen.height = kScreenHeight;
        const fs::path file = screens.path() / "1" / "Ekran 1" / "screen.cfg";
        fs::create_directories(file.parent_path());
        CConfigTree tree;
        ASSERT_TRUE(CCollectiveScreen::SaveConfig(screen, tree));
        ASSERT_EQ(cfg_save(tree.Tree(), file.string().c_str()), 0);
    }
    vqxc_test::server_options options;
    options.rows = {{"site", "name", "Demo"},
                    {"site", "dir_collective", screens.path().string()},
                    {"collective_screen/1", "name", "Ekran 1"},
                    {"collective_screen/1", "version", "7"},
                    {"user/3", "id", "3"},
                    {"user/3", "login", "demo"},
                    {"user/3", "password", vqxc_test::password_digest(scredapp_password)},
                    {"user/3", "rights", "s"},
                    {"user/3", "name", "Demo operator"},
                    // A configured device: the client offers no first-configuration wizard.
                    {"device/1", "id", "1"},
                    {"device/1", "name", "Czujnik"},
                    {"device/1", "type", "ZT652"},
                    {"device/1", "path", "demo:k480"}};
    vqxc_test::server_child server(options);
    ASSERT_TRUE(server.running()) << server.output();

    const fs::path build = fs::path(client).parent_path();
    const fs::path home = vqxc_test::picture_home(client, "screen-editor-app");
    const fs::path file = home / "vqxc.cfg";
    ASSERT_TRUE(scredapp_write_config(writer, home, server.tcp_port()));
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file.string().c_str(), false), 0);
        const std::string digest = vqxc_test::password_digest(scredapp_password);
        ASSERT_EQ(cfg_set_string_at(c.Tree(), "site/1", "password", digest.c_str()), 0);
        ASSERT_EQ(c.Save(true), 0);
    }

    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.setWorkingDirectory(QString::fromStdString(home.string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VQXDNT_MANAGER"), QStringLiteral("fallback"));
    env.insert(QStringLiteral("VQXDNT_STATE_DIR"), QString::fromStdString((home / "service-state").string()));
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(home.string()));
    proc.setProcessEnvironment(env);
    proc.start(QString::fromStdString((home / "vqxcwin").string()), {QStringLiteral("-nologo")});
    ASSERT_TRUE(proc.waitForStarted(10000));
    struct stopper {
        QProcess &p;
        ~stopper() { scredapp_stop(p); }
    } stop_client{proc};

    QElapsedTimer t;
    t.start();
    // Each step has its own minute.
    const auto wait = [&](const std::function<bool()> &done) {
        t.restart();
        return vqxc_test::picture_wait(proc, t, done);
    };
    const QString pid = QString::number(proc.processId());
    const auto windows = [&] {
        return picture_xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), pid})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QScreen *display = QGuiApplication::primaryScreen();
    ASSERT_NE(display, nullptr);
    const auto grab = [&] { return display->grabWindow(0).toImage(); };
    const auto xdo = [](const QStringList &args) { picture_xdotool(args); };
    const auto move = [&](QPoint p) {
        xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    };
    const auto click = [&](QPoint p, int button) {
        move(p);
        xdo({QStringLiteral("click"), QString::number(button)});
    };
    // A moment for the windows to finish painting (a bounded count of short waits).
    const auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            proc.waitForFinished(50);
            QCoreApplication::processEvents();
        }
    };
    const auto save_shot = [&](const QImage &shot) {
        EXPECT_TRUE(shot.save(QString::fromStdString((build / "screen_editor_app.png").string())));
    };

    // Connected (the site saved itself with its display name), the main window the only window.
    ASSERT_TRUE(wait([&] {
        CClientConfig c;
        return c.Load(file.string().c_str(), false) == 0 && c.GetStringF("alias", "site", "1", nullptr) != nullptr;
    })) << server.output();
    QStringList shown;
    ASSERT_TRUE(wait([&] {
        shown = windows();
        return shown.size() == 1;
    })) << "windows: " << shown.join(QLatin1Char(' ')).toStdString() << " " << [&] {
        save_shot(grab());
        std::string names;
        for (const QString &w : shown)
            names += picture_xdotool({QStringLiteral("getwindowname"), w}).trimmed().toStdString() + "|";
        return names;
    }();
    const QString main_window = shown.front();
    // The main window over the whole screen, so that the editor fits in it.
    xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), main_window, QStringLiteral("1270"),
         QStringLiteral("1000")});
    settle();
    const QRect box = picture_geometry(main_window);
    ASSERT_FALSE(box.isEmpty());

    // The panel's tree: a white block in the left third of the main window, below its rows.
    QImage shot = grab();
    const QRect inner = box & shot.rect();
    QPoint tree_spot;
    for (int y = inner.bottom() - 40; y > inner.top() + inner.height() / 2 && tree_spot.isNull(); y -= 8)
        for (int x = inner.left() + 20; x < inner.left() + inner.width() / 3 && tree_spot.isNull(); x += 8)
            if (picture_count(shot, QRect(x - 6, y - 6, 13, 13), [](QColor c) {
                    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
                }) == 13 * 13)
                tree_spot = QPoint(x, y);
    ASSERT_FALSE(tree_spot.isNull()) << "no white panel";
    const QString root = picture_xdotool({QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("0"),
                                          QString()})
                             .section(QLatin1Char('\n'), 0, 0);
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), root});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_window});
    click(tree_spot, 1);
    // The click's own repaint over, the screen's row is selected from the keyboard: the row
    // that changes is the entry.
    settle();
    const QImage before = grab();
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Ekran 1")});
    QRect row;
    ASSERT_TRUE(wait([&] {
        const QImage now = grab();
        row = QRect();
        const QRect panel(inner.left(), inner.top(), inner.width() / 3, inner.height());
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                if (now.pixel(x, y) != before.pixel(x, y))
                    row |= QRect(x, y, 1, 1);
        return row.height() >= 8 && row.width() >= 30;
    })) << "the screen's entry was not selected" << (save_shot(grab()), "");

    // Its context menu: a popup of three rows ("Dodaj ekran", "Edytuj", "Usuń"), the middle one
    // clicked.
    click(row.center(), 3);
    QString menu;
    ASSERT_TRUE(wait([&] {
        for (const QString &w : windows())
            if (w != main_window)
                menu = w;
        return !menu.isEmpty();
    })) << "no context menu";
    const QRect menu_box = picture_geometry(menu);
    ASSERT_FALSE(menu_box.isEmpty());
    // Where the mouse rests after a move inside the menu.
    move(QPoint(menu_box.center().x(), menu_box.center().y() + 1));
    click(menu_box.center(), 1);

    // The editor: the canvas found by its colour.
    QRect canvas;
    ASSERT_TRUE(wait([&] {
        shot = grab();
        canvas = scredapp_bounds(shot, shot.rect(), scredapp_canvas_colour);
        return canvas.width() >= 200 && canvas.height() >= 100;
    })) << "the editor's canvas did not come up";
    settle();
    shot = grab();
    canvas = scredapp_bounds(shot, shot.rect(), scredapp_canvas_colour);
    save_shot(shot);

    // The bars below the canvas: rows with text, in bands; the first the palette, the second
    // the edit bar.
    const int below = canvas.bottom() + 3;
    const int left = canvas.left(), right = std::min(shot.width() - 1, canvas.left() + 1000);
    const auto bands = scredapp_runs(below, std::min(shot.height(), below + 160), 3, [&](int y) {
        return picture_count(shot, QRect(left, y, right - left + 1, 1), scredapp_dark) > 0;
    });
    ASSERT_GE(bands.size(), 2u) << "tool bars not found below the canvas";
    const auto buttons = [&](std::pair<int, int> band) {
        return scredapp_runs(left, right + 1, 8, [&](int x) {
            return picture_count(shot, QRect(x, band.first, 1, band.second - band.first + 1), scredapp_dark) > 0;
        });
    };
    const auto palette = buttons(bands[0]);
    const auto edit = buttons(bands[1]);
    ASSERT_GE(palette.size(), 5u);
    ASSERT_GE(edit.size(), 5u);
    const QPoint knob_button((palette[0].first + palette[0].second) / 2, (bands[0].first + bands[0].second) / 2);
    const QPoint save_button((edit.back().first + edit.back().second) / 2, (bands[1].first + bands[1].second) / 2);

    // The knob placed at a point of the canvas: the screen's colour goes from around it.
    click(knob_button, 1);
    const QPoint place(canvas.left() + 200, canvas.top() + 150);
    const int canvas_pixels = picture_count(shot, canvas, scredapp_canvas_colour);
    click(place, 1);
    QRect knob;
    ASSERT_TRUE(wait([&] {
        shot = grab();
        if (picture_count(shot, canvas, scredapp_canvas_colour) > canvas_pixels - 400)
            return false;
        knob = scredapp_bounds(shot, canvas, [](QColor c) { return !scredapp_canvas_colour(c); });
        return !knob.isEmpty();
    })) << "no control was placed";
    // The new control asks for its variable (a new control without one is dropped): the first
    // of the list, from the keyboard (the filter field has the focus, the list is next).
    QString choice;
    ASSERT_TRUE(wait([&] {
        for (const QString &w : windows())
            if (w != main_window)
                choice = w;
        return !choice.isEmpty();
    })) << "no variable choice";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), root});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), choice});
    xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Tab"),
         QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(wait([&] { return windows() == QStringList{main_window}; })) << "the variable choice stayed";
    settle();

    // Dragged 240 to the right and 80 down, in steps.
    const QPoint delta(240, 80);
    move(place);
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= 8; ++i)
        move(place + delta * i / 8);
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(wait([&] {
        shot = grab();
        // The place left shows the screen's colour again.
        return scredapp_canvas_colour(QColor(shot.pixel(place)));
    })) << "the control did not move" << (save_shot(grab()), "");

    // Saved: the engine's file holds one knob, its centre where the drag left it (within a
    // grid step of the editor's snapping).
    click(save_button, 1);
    std::vector<CCollectiveControlType> stored;
    const bool saved = wait([&] { return scredapp_load(screens.path(), stored) && stored.size() == 1; });
    save_shot(grab());
    ASSERT_TRUE(saved) << server.output();
    const CCollectiveControlType &r = stored[0];
    EXPECT_EQ(r.control_type, COLLECTIVE_CONTROL_TYPE_KNOB);
    // Bound to the variable chosen for it (the first of the site's list).
    ASSERT_EQ(r.var_names.size(), 1u);
    EXPECT_NE(r.var_names[0].find('/'), std::string::npos) << r.var_names[0];
    const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const QPoint want = place + delta - canvas.topLeft();
    EXPECT_LE(std::abs(centre.x() - want.x()), 12) << centre.x() << " " << want.x();
    EXPECT_LE(std::abs(centre.y() - want.y()), 12) << centre.y() << " " << want.y();

    scredapp_stop(proc);
    fs::remove_all(home);
}
