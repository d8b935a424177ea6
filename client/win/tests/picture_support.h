// What the picture tests share: the client's own folder, xdotool, the wait for the client
// while it runs, the counting of a grabbed screen's pixels, and for the tests that draw
// controls in-process the fixed look, the wait for events and the colour comparison.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace vqxc_test {

// The home folder of a client started by a picture test: <folder of client>/<name>-<pid>/,
// made afresh, holding the program "vqxcwin" (linked, or else copied); the client keeps its
// configuration beside the program.
inline std::filesystem::path picture_home(const char *client, const std::string &name) {
    namespace fs = std::filesystem;
    const fs::path build = fs::path(client).parent_path();
    const fs::path home = build / (name + "-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path program = home / "vqxcwin";
    std::error_code ec;
    fs::create_hard_link(client, program, ec);
    if (ec) fs::copy_file(client, program);
    return home;
}

// Runs xdotool with the arguments; its output, empty when it failed or took too long.
inline QString picture_xdotool(const QStringList &args) {
    QProcess x;
    x.start(QStringLiteral("xdotool"), args);
    if (!x.waitForFinished(20000)) {
        x.kill();
        x.waitForFinished(5000);
        return {};
    }
    return x.exitCode() == 0 ? QString::fromUtf8(x.readAllStandardOutput()) : QString();
}

// The geometry of a window by xdotool's shell output.
inline QRect picture_geometry(const QString &window) {
    const QStringList lines =
        picture_xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QRect r;
    for (const QString &line : lines) {
        const int v = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            r.moveLeft(v);
        else if (line.startsWith(QLatin1String("Y=")))
            r.moveTop(v);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            r.setWidth(v);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            r.setHeight(v);
    }
    return r;
}

// Pixels of a rectangle of the picture that pass the test.
inline int picture_count(const QImage &shot, const QRect &r,
                         const std::function<bool(QColor)> &test) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(QColor(shot.pixel(x, y)));
    return n;
}

// Waits until done() holds, serving this program's events meanwhile: false when the client
// proc ended first or a minute has gone since t started.
inline bool picture_wait(QProcess &proc, const QElapsedTimer &t,
                         const std::function<bool()> &done) {
    while (!done()) {
        if (t.elapsed() > 60000 || proc.state() == QProcess::NotRunning) return false;
        proc.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    return true;
}

// Why a picture test skips in the ordinary (offscreen) run, and what runs it.
inline constexpr const char *picture_skip_reason =
    "no X display: the picture tests run under xvfb-run with xdotool through their CTest "
    "entries *_picture (ctest -L picture; scripts/test runs them)";

// True when the in-process picture tests can run: under Xvfb as picture.sh starts them.
inline bool picture_in_process() {
    return std::getenv("VQX_PICTURE_TEST") != nullptr && QGuiApplication::platformName() == "xcb";
}

// The look those tests draw in, the same on every machine: the Fusion style with its own
// palette and DejaVu Sans at 9 points.
inline void picture_fixed_look() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// Serves this program's events until done() holds: false when ten seconds went first.
inline bool picture_serve(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The screen once this program's windows finished painting, saved as `name` in the tests'
// build folder for a person to look at; a null image when there is no screen to grab.
// A window shown a moment ago may not be mapped or painted yet (a loaded machine draws late):
// each visible window is awaited until the display server exposes it (at most five seconds),
// then painted at once, and the server is asked to finish before the grab.
inline QImage picture_grab_screen(const char *name) {
    QElapsedTimer t;
    t.start();
    const auto exposed = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowHandle() == nullptr || !w->windowHandle()->isExposed()))
                return false;
        return true;
    };
    while (!exposed() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    for (int i = 0; i < 5; ++i) {
        QGuiApplication::sync();
        QCoreApplication::processEvents();
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed())
            w->repaint();
    QGuiApplication::sync();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QImage shot = screen->grabWindow(0).toImage();
    if (shot.isNull()) return shot;
    const QString png =
        QString::fromUtf8(VQX_TEST_BINARY_DIR) + QLatin1Char('/') + QString::fromUtf8(name);
    EXPECT_TRUE(shot.save(png)) << png.toStdString();
    return shot;
}

// Whether each channel of got is within tolerance of want's.
inline bool picture_near(QColor got, QColor want, int tolerance = 8) {
    return std::abs(got.red() - want.red()) <= tolerance &&
           std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

// The grab of picture_grab_screen once two in a row agree (the events of a change served).
inline QImage picture_settled_grab(const char *name) {
    QImage shot, previous;
    picture_serve([&] {
        previous = shot;
        shot = picture_grab_screen(name);
        return !shot.isNull() && shot == previous;
    });
    return shot;
}

// `r` (in `w`'s coordinates), or the whole of `w`, on the screen.
inline QRect picture_global(QWidget *w, QRect r) {
    return QRect(w->mapToGlobal(r.topLeft()), r.size());
}
inline QRect picture_global(QWidget *w) { return picture_global(w, w->rect()); }

// A pixel of text drawn in black (each channel below `below`).
inline bool picture_dark(QColor c, int below = 100) {
    return c.red() < below && c.green() < below && c.blue() < below;
}

// Shows the window at `at` (of `size` when one is given), not modal, and serves events until the
// display server exposes it; whether it did within the bound.
inline bool picture_show_exposed(QWidget &w, QPoint at, QSize size = QSize()) {
    w.setWindowModality(Qt::NonModal);
    w.move(at);
    if (size.isValid()) w.resize(size);
    w.show();
    return picture_serve([&] {
        return w.isVisible() && w.windowHandle() != nullptr && w.windowHandle()->isExposed();
    });
}

// The fixture of an in-process picture suite: skipped outside the picture run, else drawing
// in the fixed look.
class picture_in_process_test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!picture_in_process()) GTEST_SKIP() << picture_skip_reason;
        picture_fixed_look();
    }
};

} // namespace vqxc_test
