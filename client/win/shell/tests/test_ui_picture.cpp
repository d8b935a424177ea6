// The picture test: the main window with two overlapping child frames at their saved
// rectangles and a wait dialog, on a real X display (Xvfb), grabbed from the screen into
// "ui_picture.png" beside the test program, with chosen pixels checked.
//
// It runs only when started by the picture script (picture.sh through ctest), which sets
// VQX_PICTURE_TEST; in the ordinary offscreen run it is skipped.
#include <QStyle>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QWindow>
#include <cstdlib>

#include "main_frame_fakes.h"
#include "controls/text_progress.h"
#include "controls/child_frame.h"
#include "site/progress_dialog.h"
#include "vqx_test.h"
#include "picture_support.h"

namespace {

// A view painted in one colour, so that the frame on top shows in the overlap.
class ui_picture_view : public vqxw::window<QWidget> {
public:
    explicit ui_picture_view(QColor colour)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
    }
};

// Runs the event loop until `done` or a bound of time; false when the bound passed.
template <class F>
bool ui_picture_wait(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

bool ui_picture_near(QColor got, QColor want, int tolerance = 8)
{
    return std::abs(got.red() - want.red()) <= tolerance &&
           std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

} // namespace

TEST(UiPicture, MainWindowWithOverlappingFramesAndWaitDialog)
{
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;

    // One pinned look: style, font, and the highlight that colours an active title bar.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QPalette palette = QApplication::style()->standardPalette();
    const QColor highlight(0x30, 0x60, 0xC0);
    palette.setColor(QPalette::Highlight, highlight);
    QApplication::setPalette(palette);

    vqx_test::temp_dir dir{"vqx-picture-"};
    mainfrm_fakes::mainfrm_fake_host host(dir.path().string());
    auto main = mainfrm_fakes::mainfrm_open_frame(&host, {});
    ASSERT_NE(main, nullptr);
    main->setGeometry(0, 0, 1000, 720);

    // The saved rectangles of the two frames, in the MDI area; the second overlaps the first.
    const QRect saved_a(20, 20, 360, 260);
    const QRect saved_b(220, 150, 360, 260);
    const QColor colour_a(0x20, 0xA0, 0x40);
    const QColor colour_b(0xC0, 0x40, 0x20);
    auto *view_a = new ui_picture_view(colour_a);
    auto *view_b = new ui_picture_view(colour_b);
    auto *frame_a = new CChildFrame;
    auto *frame_b = new CChildFrame;
    ASSERT_TRUE(frame_a->Create(view_a, main->MdiArea(), saved_a));
    frame_a->setWindowTitle(QStringLiteral("Serwer 1: dane"));
    frame_a->CreateColorStatusBar();
    frame_a->SetStatusLine(QStringLiteral("Brak komunikacji"), true);
    ASSERT_TRUE(frame_b->Create(view_b, main->MdiArea(), saved_b));
    frame_b->setWindowTitle(QStringLiteral("Serwer 1: stan"));
    frame_b->CreateStatusBar();
    frame_b->SetStatusText(QStringLiteral("Gotowy"));
    main->show();
    main->MdiArea()->setActiveSubWindow(frame_b);

    SetProgressFrameLink({[&main] { return static_cast<QWidget *>(main.get()); }, [](bool) {}, {}});
    CDialogProgress progress(main.get());
    progress.SetTitle(QStringLiteral("Serwer: lokalny"));
    progress.SetStatusText(QStringLiteral("Odczyt danych ..."));
    progress.InitWindow();
    progress.SetProgress(40);
    progress.setModal(false);
    progress.move(620, 460);
    progress.show();

    ASSERT_TRUE(ui_picture_wait([&] {
        return main->windowHandle() != nullptr && main->windowHandle()->isExposed() &&
               progress.windowHandle() != nullptr && progress.windowHandle()->isExposed();
    }));
    // Let every window finish painting, then read the screen.
    for (int i = 0; i < 5; ++i) {
        QGuiApplication::sync();
        QCoreApplication::processEvents();
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    const QString png = QString::fromUtf8(VQX_TEST_BINARY_DIR) + QStringLiteral("/ui_picture.png");
    EXPECT_TRUE(shot.save(png)) << png.toStdString();

    const QPoint area = main->MdiArea()->viewport()->mapToGlobal(QPoint(0, 0));
    auto at = [&](QPoint p) { return shot.pixelColor(p); };

    // The frames stand at their saved rectangles.
    EXPECT_EQ(frame_a->geometry(), saved_a);
    EXPECT_EQ(frame_b->geometry(), saved_b);
    // Each view shows its own colour where nothing covers it.
    const QPoint in_a = view_a->mapToGlobal(QPoint(20, 20));
    EXPECT_TRUE(ui_picture_near(at(in_a), colour_a)) << at(in_a).name().toStdString();
    const QPoint in_b = view_b->mapToGlobal(view_b->rect().bottomRight() - QPoint(20, 20));
    EXPECT_TRUE(ui_picture_near(at(in_b), colour_b)) << at(in_b).name().toStdString();
    // Where they overlap the active frame is on top: its view's colour, not the other's.
    const QRect overlap = QRect(view_a->mapToGlobal(QPoint(0, 0)), view_a->size())
                              .intersected(QRect(view_b->mapToGlobal(QPoint(0, 0)), view_b->size()));
    ASSERT_FALSE(overlap.isEmpty());
    EXPECT_TRUE(ui_picture_near(at(overlap.center()), colour_b)) << at(overlap.center()).name().toStdString();

    // Title bars at the saved rectangles' top-left corners: the active frame's is coloured by
    // the highlight (blue stronger than red), the inactive one's is not.
    const int title = frame_b->widget()->mapTo(frame_b, QPoint(0, 0)).y();
    ASSERT_GT(title, 4);
    const QColor title_b = at(area + saved_b.topLeft() + QPoint(40, title / 2));
    const QColor title_a = at(area + saved_a.topLeft() + QPoint(40, title / 2));
    EXPECT_GT(title_b.blue(), title_b.red() + 40) << title_b.name().toStdString();
    EXPECT_LT(std::abs(title_a.blue() - title_a.red()), 40) << title_a.name().toStdString();

    // The wait dialog is on top of the main window, its bar filled blue up to 40 %.
    CTextProgressCtrl *bar = progress.ProgressBar();
    ASSERT_NE(bar, nullptr);
    const QPoint filled = bar->mapToGlobal(QPoint(bar->width() / 10, bar->height() / 2));
    const QPoint empty = bar->mapToGlobal(QPoint(bar->width() * 9 / 10, bar->height() / 2));
    EXPECT_TRUE(ui_picture_near(at(filled), QColor(0, 0, 255), 40)) << at(filled).name().toStdString();
    EXPECT_FALSE(ui_picture_near(at(empty), QColor(0, 0, 255), 40)) << at(empty).name().toStdString();

    progress.hide();
    main->hide();
}
