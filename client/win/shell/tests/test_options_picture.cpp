// The options windows on a virtual X display (picture.sh): the options sheet, opened from a
// configuration with its own chart colours, shows the chart page in front with the two colour
// buttons painted in those colours and fits the screen ("options_picture.png" beside the test
// program), its tallest page, the units, with every radio inside ("options_units_picture.png");
// the tool-bar choice shows its list in the place of its marker with a tick drawn in
// the box of a chosen item only ("toolbar_choice_picture.png").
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

#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "shell/options_dialog.h"
#include "shell/tool_bar_customize.h"
#include "shell/shell_string_ids.h"
#include "test_guards.h"
#include "picture_support.h"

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
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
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
    int units_outside = 0;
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
        // The tallest page, the units, shows all its radios inside the sheet.
        static_cast<CDialogOptions &>(d).SetActivePage(CDialogOptions::PAGE_UNITS);
        for (int i = 0; i < 5; ++i) {
            QGuiApplication::sync();
            QCoreApplication::processEvents();
        }
        d.screen()->grabWindow(0).toImage().save(QCoreApplication::applicationDirPath() +
                                                 QStringLiteral("/options_units_picture.png"));
        for (unsigned id : {2284u, 2296u, 2300u, 2309u}) {
            QWidget *radio = d.Control<QWidget>(id);
            if (!radio->isVisible() || !d.frameGeometry().contains(QRect(radio->mapToGlobal(QPoint(0, 0)), radio->size())))
                units_outside++;
        }
    });
    EXPECT_FALSE(OptionsSheetRun(config, CDialogOptions::PAGE_GRAPH, nullptr));
    ASSERT_TRUE(runner.shown());
    EXPECT_EQ(tab, CDialogOptions::PAGE_GRAPH);
    EXPECT_EQ(margin, QStringLiteral("25"));
    EXPECT_TRUE(options_picture_near(bk, QColor(0, 255, 0))) << bk.name().toStdString();
    EXPECT_TRUE(options_picture_near(fg, QColor(255, 0, 0))) << fg.name().toStdString();
    EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();
    EXPECT_EQ(units_outside, 0);
    // Its tallest page still fits a screen of 768 lines with a panel.
    EXPECT_LT(frame.height(), 700) << frame.height();
}

TEST(OptionsPicture, ToolBarChoiceTicksOnlyChosenItems) {
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    clientwin_test::scripted_dialogs scripted;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    const customize_item_t table[] = {
        {11, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_MAINFRM_TB_OPEN, 0, 1},
        {12, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_MAINFRM_TB_SAVE, 0, 0},
        {CUSTOMIZE_END, 0, 0, 0, 0},
    };
    CClientConfig config;
    bool list_in_place = false;
    int dark_ticked = -1, dark_unticked = -1;
    options_picture_runner runner([&](vqxw::dialog &d) {
        auto &dialog = static_cast<CDialogCustomizeOptions &>(d);
        CReportCtrl *list = dialog.List();
        QWidget *place = d.Control<QWidget>(CDialogCustomizeOptions::IDC_PLACE);
        list_in_place = list != nullptr && list->isVisible() && !place->isVisible() &&
                        d.Control<QWidget>(CDialogCustomizeOptions::IDC_LIST) == list && list->width() > 200;
        const QImage shot = d.screen()->grabWindow(0).toImage();
        shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/toolbar_choice_picture.png"));
        // The dark pixels in an item's box: items 1 (ticked) and 2 (not), after the group row 0.
        auto dark_in_box = [&](int item) {
            const QRect box = list->GetSubItemRect(item, 0, 2);
            const QPoint origin = list->viewport()->mapToGlobal(box.topLeft());
            int dark = 0;
            for (int y = 0; y < box.height(); y++)
                for (int x = 0; x < box.width(); x++)
                    if (shot.pixelColor(origin + QPoint(x, y)).lightness() < 100) dark++;
            return dark;
        };
        if (list == nullptr) return;
        dark_ticked = dark_in_box(1);
        dark_unticked = dark_in_box(2);
    });
    CDialogCustomizeOptions dialog(table, nullptr, &config);
    dialog.DoModal();
    ASSERT_TRUE(runner.shown());
    EXPECT_TRUE(list_in_place);
    EXPECT_GT(dark_unticked, 0); // the box's frame
    EXPECT_GT(dark_ticked, dark_unticked + 3) << dark_ticked << " " << dark_unticked;
}

} // namespace
