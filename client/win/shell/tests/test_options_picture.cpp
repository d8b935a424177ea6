// The options sheet on a virtual X display (picture.sh): opened from a configuration with its
// own chart colours, it shows the chart page in front with the two colour buttons painted in
// those colours, and it fits the screen. The screen is grabbed into "options_picture.png"
// beside the test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>

#include "shell/client_config.h"
#include "shell/options_dialog.h"
#include "test_guards.h"

namespace {

// Shows each dialog on the screen, hands it to the look once it is there (a bounded wait),
// then cancels it.
class options_picture_runner : public vqxw::dialog_runner {
  public:
    explicit options_picture_runner(std::function<void(vqxw::dialog &)> look)
        : look_(std::move(look)), previous_(vqxw::dialog_runner_in_use()) {
        vqxw::set_dialog_runner(this);
    }
    ~options_picture_runner() override { vqxw::set_dialog_runner(previous_); }
    options_picture_runner(const options_picture_runner &) = delete;
    options_picture_runner &operator=(const options_picture_runner &) = delete;

    int run(vqxw::dialog &d) override {
        d.setModal(false);
        d.move(40, 40);
        d.show();
        QElapsedTimer t;
        t.start();
        while (!(d.windowHandle() != nullptr && d.windowHandle()->isExposed()) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        for (int i = 0; i < 5; ++i) {
            QGuiApplication::sync();
            QCoreApplication::processEvents();
        }
        shown_ = d.windowHandle() != nullptr && d.windowHandle()->isExposed();
        if (shown_) look_(d);
        d.reject();
        d.hide();
        return d.Result();
    }
    int run_qt(QDialog &d) override { return d.exec(); }
    bool shown() const { return shown_; }

  private:
    std::function<void(vqxw::dialog &)> look_;
    vqxw::dialog_runner *previous_;
    bool shown_ = false;
};

bool options_picture_near(QColor got, QColor want, int tolerance = 8) {
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

TEST(OptionsPicture, SheetShowsTheChartPageWithItsColours) {
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "the picture test runs under Xvfb (picture.sh)";
    clientwin_test::scripted_dialogs scripted; // the test answers the sheet itself
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    CClientConfig config;
    config.m_graphBkColor = 0x0000FF00; // green (0x00BBGGRR)
    config.m_graphFgColor = 0x000000FF; // red
    config.m_autoRangeMargin = 25;

    QRect frame, area;
    QColor bk, fg;
    QString margin;
    int tab = -1;
    options_picture_runner runner([&](vqxw::dialog &d) {
        frame = d.frameGeometry();
        area = d.screen()->availableGeometry();
        const QImage shot = d.screen()->grabWindow(0).toImage();
        shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/options_picture.png"));
        auto centre = [&](unsigned id) {
            QWidget *w = d.Control<QWidget>(id);
            return shot.pixelColor(w->mapToGlobal(w->rect().center()));
        };
        bk = centre(CDialogOptionsGraph::IDC_BK_COLOR);
        fg = centre(CDialogOptionsGraph::IDC_FG_COLOR);
        margin = d.Control<QLineEdit>(CDialogOptionsGraph::IDC_MARGIN)->text();
        tab = d.findChild<QTabWidget *>(QStringLiteral("pages"))->currentIndex();
    });
    EXPECT_FALSE(OptionsSheetRun(config, CDialogOptions::PAGE_GRAPH, nullptr));
    ASSERT_TRUE(runner.shown());
    EXPECT_EQ(tab, CDialogOptions::PAGE_GRAPH);
    EXPECT_EQ(margin, QStringLiteral("25"));
    EXPECT_TRUE(options_picture_near(bk, QColor(0, 255, 0))) << bk.name().toStdString();
    EXPECT_TRUE(options_picture_near(fg, QColor(255, 0, 0))) << fg.name().toStdString();
    EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();
}

} // namespace
