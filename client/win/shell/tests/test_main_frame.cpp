// The main frame's logic without a display: message handling, rotation and inactivity timers
// stepped by id, the problem count in the status bar, preview mode, closing and the saved
// placement, the free place of a new child window.
#include "controls/status_bar.h"
#include "controls/child_frame.h"
#include "shell/main_frame.h"
#include "shell/panel.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/command.h"
#include "shell/shell_command_ids.h"
#include "ui/message_box.h"
#include "shell/shell_string_ids.h"
#include "ui/strings.h"
#include "main_frame_fakes.h"
#include "vqx_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mainfrm_fakes;

// Frame, host and sites write into one log, so a test can compare the order of calls across all of
// them. The members are declared so that they go in the right order: the frame first, then the
// host it points to, then the directory that holds the settings file.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<mainfrm_fake_host>(dir.path().string());
        frame = std::make_unique<CMainFrame>(host.get());
        ASSERT_TRUE(frame->Create());
        // Drops what Create itself logged, so each test starts from an empty log.
        host->log.clear();
    }
    void TearDown() override
    {
        // Closing the frame for real asks; let it go without the question.
        frame.reset();
    }
    // The host's list owns the site; the pointer returned is good as long as the site stays in
    // that list.
    mainfrm_fake_site *add_site(const std::string &name, bool connected, bool in_process = false)
    {
        host->sites.sites.push_back(std::make_unique<mainfrm_fake_site>(&host->log, name, connected, in_process));
        return host->sites.sites.back().get();
    }
    // Reads the settings file as raw text, so tests can compare bytes; a file that cannot be
    // opened reads as empty.
    std::string settings_text() const
    {
        QFile f(QString::fromStdString((dir.path() / "vqxcwin.ini").string()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().toStdString();
    }

    vqx_test::temp_dir dir{"vqx-mainfrm-"};
    std::unique_ptr<mainfrm_fake_host> host;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, DataChangeReachesEveryViewInTemplateOrderThenTheStatus)
{
    mainfrm_view a(&host->log, "a"), b(&host->log, "b"), c(&host->log, "c");
    // The views are listed out of alphabetical order, so the log shows that the frame follows the
    // host's order and not the names.
    host->views = {&b, &a, &c};
    host->revision = 1;
    host->errors = 2;
    EXPECT_EQ(vqxw::send_message(frame.get(), vqxw::WM_DATA_CHANGED), 0);
    EXPECT_EQ(host->log, (mainfrm_log{"b data-changed", "a data-changed", "c data-changed", "warning-level",
                                      "panel-refresh"}));
    EXPECT_TRUE(frame->StatusIsError());

    // While a progress dialog runs the views still hear of it, nothing else does.
    host->log.clear();
    // A new revision would normally lead to a new count. With the progress flag set neither the
    // warning level nor the panel is touched, and the error state stays as it was.
    host->revision = 2;
    frame->SetProgressFlag(true);
    frame->on_message(vqxw::WM_DATA_CHANGED, 0, 0);
    EXPECT_EQ(host->log, (mainfrm_log{"b data-changed", "a data-changed", "c data-changed"}));
    EXPECT_TRUE(frame->StatusIsError());
}

TEST_F(MainFrameTest, LostSiteIsDisconnectedThenItsErrorShown)
{
    mainfrm_fake_site *site = add_site("s1", true);
    // The pointer travels as an integer, so it is first turned into the base class pointer; the
    // address of a base part can differ from that of the whole object.
    frame->on_message(vqxw::WM_SITE_LOST, 0, reinterpret_cast<intptr_t>(static_cast<CSite *>(site)));
    EXPECT_EQ(host->log, (mainfrm_log{"s1 disconnect+refresh", "s1 error:Połączenie z serwerem zostało zerwane"}));

    host->log.clear();
    // A message without a site is answered with 0 and does nothing.
    EXPECT_EQ(frame->on_message(vqxw::WM_SITE_LOST, 0, 0), 0);
    EXPECT_TRUE(host->log.empty());
}

TEST_F(MainFrameTest, RotationPeriodAndFirstProfile)
{
    struct row {
        int profiles;
        int interval;
        bool timer;
        unsigned period_ms;
        mainfrm_log applied;
    };
    // The interval is in seconds and is held between 1 and 60: 0 and -5 give 1000 ms, 7 gives 7000
    // ms, 120 gives 60000 ms. A single profile is applied once with no timer, as there is nothing
    // to change to.
    const row rows[] = {
        {0, 10, false, 0, {}},
        {1, 10, false, 0, {"apply p0"}},
        {3, 0, true, 1000, {"apply p0"}},
        {3, -5, true, 1000, {"apply p0"}},
        {3, 7, true, 7000, {"apply p0"}},
        {3, 60, true, 60000, {"apply p0"}},
        {3, 120, true, 60000, {"apply p0"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.profiles << " profiles, interval " << r.interval);
        // A rotation still running from the row before would make the start message do nothing, so
        // it is stopped first.
        frame->StopRotation();
        host->log.clear();
        host->profiles.clear();
        for (int i = 0; i < r.profiles; ++i) host->profiles << QStringLiteral("p%1").arg(i);
        host->interval = r.interval;
        frame->on_message(vqxw::WM_START_ROTATION, 0, 0);
        EXPECT_EQ(frame->IsRotating(), r.timer);
        EXPECT_EQ(frame->timer_period(CMainFrame::kRotationTimer), r.period_ms);
        EXPECT_EQ(host->log, r.applied);
    }
}

TEST_F(MainFrameTest, RotationStepsByTimerAndStops)
{
    host->profiles = {"a", "b", "c"};
    frame->OnStartRotation();
    // The start applies a at index 0. The four steps then give b, c, a again after the end of the
    // list, and b, which leaves the index at 1.
    for (int i = 0; i < 4; ++i) frame->on_timer(CMainFrame::kRotationTimer);
    EXPECT_EQ(host->log, (mainfrm_log{"apply a", "apply b", "apply c", "apply a", "apply b"}));
    EXPECT_EQ(frame->RotationIndex(), 1);

    // A second start while it runs changes nothing.
    frame->OnCommand(32942);
    EXPECT_EQ(frame->RotationIndex(), 1);
    EXPECT_EQ(host->log.size(), 5u);

    frame->StopRotation();
    EXPECT_FALSE(frame->IsRotating());
    // An index of -1 means that no rotation runs.
    EXPECT_EQ(frame->RotationIndex(), -1);

    // Profiles gone while rotating: the next step stops.
    frame->OnStartRotation();
    // The list is read again at each step, so profiles deleted meanwhile are noticed by the timer
    // and not at the start alone.
    host->profiles.clear();
    frame->on_timer(CMainFrame::kRotationTimer);
    EXPECT_FALSE(frame->IsRotating());
}

TEST_F(MainFrameTest, InactivityChecksConnectedSitesActivityStampsAll)
{
    // The timer is already running after Create, without any command.
    EXPECT_EQ(frame->timer_period(CMainFrame::kInactivityTimer), CMainFrame::kInactivityPeriodMs);
    add_site("s1", true);
    add_site("s2", false);
    add_site("s3", true);
    frame->on_timer(CMainFrame::kInactivityTimer);
    // A disconnected site is left out of the inactivity check, yet it gets the activity stamp
    // below like the others.
    EXPECT_EQ(host->log, (mainfrm_log{"s1 inactivity", "s3 inactivity"}));
    host->log.clear();
    frame->NoteUserActivity();
    EXPECT_EQ(host->log, (mainfrm_log{"s1 activity", "s2 activity", "s3 activity"}));
}

TEST_F(MainFrameTest, StatusBarCountsProblems)
{
    struct row {
        int errors;
        const char *text;
        bool error;
    };
    // The 0 row stands between rows with problems, to show that the plain text, weight and colour
    // come back and that an error can follow again.
    const row rows[] = {
        {1, "Wykryto 1 problem, należy sprawdzić raport działania systemu", true},
        {2, "Wykryto 2 problemy, należy sprawdzić raport działania systemu", true},
        {4, "Wykryto 4 problemy, należy sprawdzić raport działania systemu", true},
        {5, "Wykryto 5 problemów, należy sprawdzić raport działania systemu", true},
        {0, "Pomoc - F1", false},
        {22, "Wykryto 22 problemów, należy sprawdzić raport działania systemu", true},
    };
    EXPECT_EQ(frame->StatusText().toStdString(), "Pomoc - F1");
    // The bar has one pane, and asking for another throws instead of answering an empty one.
    EXPECT_THROW(frame->StatusBar()->GetPane(1), std::out_of_range);
    for (const row &r : rows) {
        SCOPED_TRACE(r.errors);
        // The count is taken again for a new revision, so each row needs its own.
        host->revision++;
        host->errors = r.errors;
        frame->UpdateStatusWarnings();
        EXPECT_EQ(frame->StatusText().toStdString(), r.text);
        EXPECT_EQ(frame->StatusIsError(), r.error);
        const QFont font = frame->StatusBar()->GetPane(0).label()->font();
        EXPECT_EQ(font.bold(), r.error);
        // Painted in either look: the text in red or in the button text's colour, on the
        // bar's background (not a bar of the text's colour).
        const QColor face = QApplication::palette().color(QPalette::Button);
        const QColor ink = r.error ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::ButtonText);
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(enabled ? "enabled" : "disabled");
            // The image is wider than the text, so a pixel near the right edge shows the
            // background. It starts out white, so the button colour found there must have been
            // painted by the pane.
            QImage shot(1200, 24, QImage::Format_RGB32);
            shot.fill(Qt::white);
            {
                // The painter ends with this block, before the image's pixels are read.
                QPainter p(&shot);
                frame->StatusBar()->GetPane(0).Paint(p, shot.rect(), enabled);
            }
            EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() / 2), face);
            int inked = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    inked += shot.pixelColor(x, y) == ink ? 1 : 0;
            // Counts pixels of exactly the ink colour. Smoothed letter edges have mixed colours
            // and do not count, so the limit is low.
            EXPECT_GT(inked, 20);
        }
    }
    // The same revision is not counted again.
    const int calls = host->count_calls;
    // The number of problems changes here but the revision does not, so the host must not be asked
    // again.
    host->errors = 1;
    frame->UpdateStatusWarnings();
    EXPECT_EQ(host->count_calls, calls);
}

TEST_F(MainFrameTest, StatusBarClickOpensReportOnlyWithProblems)
{
    frame->resize(800, 600);
    frame->show();
    QLabel *pane = frame->StatusBar()->GetPane(0).label();
    // Sends the press straight to the pane's label, so no real mouse is needed; the position is
    // the label's middle in its own and in screen coordinates.
    const auto click = [&] {
        const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(pane, &press);
    };
    click();
    EXPECT_TRUE(host->log.empty());
    host->revision = 1;
    host->errors = 3;
    // The click is decided by the state the bar shows, so the count has to be taken before the
    // second click.
    frame->UpdateStatusWarnings();
    click();
    EXPECT_EQ(host->log, (mainfrm_log{"system-report"}));
    frame->hide();
}

TEST_F(MainFrameTest, PreviewModeOnAndOff)
{
    frame->resize(700, 500);
    frame->show();
    // Answers the notice that the command shows on entering; without the script a window would
    // wait here.
    vqxw::message_box_script script;
    frame->OnCommand(33080);
    EXPECT_TRUE(frame->IsInPreviewMode());
    EXPECT_TRUE(frame->menuBar()->isHidden());
    EXPECT_TRUE(frame->ToolBar()->isHidden());
    EXPECT_TRUE(frame->PanelBar()->isHidden());
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text.toStdString(), "Włączono tryb podglądu.\nWyjście po naciśnięciu przycisku ESC");

    // Escape in the frame leaves it and brings back what was shown.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &esc);
    EXPECT_FALSE(frame->IsInPreviewMode());
    EXPECT_FALSE(frame->menuBar()->isHidden());
    EXPECT_FALSE(frame->ToolBar()->isHidden());
    EXPECT_FALSE(frame->PanelBar()->isHidden());
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Leaving preview mode rebuilds the menus as its last step.
    EXPECT_EQ(host->log.back(), "build-menus");

    // The message enters without the notice, and only once; a hidden panel stays hidden.
    frame->OnCommand(32917);
    // The panel is hidden before preview mode starts, so that leaving the mode can be seen to
    // restore the former state and not simply show everything.
    ASSERT_TRUE(frame->PanelBar()->isHidden());
    frame->on_message(vqxw::WM_ENTER_PREVIEW, 0, 0);
    // The message enters the mode and does not switch it, so a second one must not leave it.
    frame->on_message(vqxw::WM_ENTER_PREVIEW, 0, 0);
    EXPECT_TRUE(frame->IsInPreviewMode());
    EXPECT_EQ(script.boxes().size(), 1u);
    // Always on top holds after preview mode ends.
    frame->OnAlwaysOnTop();
    frame->TogglePreviewMode(true);
    EXPECT_FALSE(frame->IsInPreviewMode());
    EXPECT_TRUE(frame->PanelBar()->isHidden());
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(frame->CommandAction(33081)->isChecked());
    frame->OnAlwaysOnTop();
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    frame->hide();
}

TEST_F(MainFrameTest, WarningActionsByCategory)
{
    mainfrm_fake_site *site = add_site("s1", true);
    struct row {
        int category;
        int subtype;
        const char *text;
        mainfrm_log log;
        size_t boxes;
    };
    // The category picks the action and the subtype refines it: 4/1 asks for the administrator's
    // password, 4/2 and 4/3 open the sites, and the unknown 4/9 does nothing. Category 1 shows the
    // warning's text, and an empty text shows no box.
    const row rows[] = {
        {2, 1, "", {"s1 alarms"}, 0},
        {3, 0, "", {"s1 offer-disconnect"}, 0},
        {4, 1, "", {"admin-password"}, 0},
        {4, 2, "", {"sites"}, 0},
        {4, 3, "", {"sites"}, 0},
        {4, 9, "", {}, 0},
        {1, 0, "Uwaga", {}, 1},
        {1, 0, "", {}, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.category << "/" << r.subtype);
        vqxw::message_box_script script;
        host->log.clear();
        // The message's first parameter is the warning's id. The host has just number 7, so the
        // message with 8 below finds nothing.
        host->warning_id = 7;
        host->warning = {r.category, r.subtype, site, QString::fromUtf8(r.text)};
        frame->on_message(vqxw::WM_SHOW_WARNING, 7, 0);
        EXPECT_EQ(host->log, r.log);
        EXPECT_EQ(script.boxes().size(), r.boxes);
    }
    // An id no warning has does nothing.
    host->log.clear();
    frame->on_message(vqxw::WM_SHOW_WARNING, 8, 0);
    EXPECT_TRUE(host->log.empty());
}

TEST_F(MainFrameTest, HandOverOpensNamesOfFiveTo260Bytes)
{
    struct row {
        int size;
        bool opened;
    };
    for (const row &r : {row{4, false}, row{5, true}, row{260, true}, row{261, false}}) {
        SCOPED_TRACE(r.size);
        host->log.clear();
        // The size counts the closing zero byte: a record of 5 is four letters and the zero, the
        // shortest accepted, and 260 is the longest.
        QByteArray record(r.size - 1, 'x');
        record.append('\0');
        frame->OnCopyData(record);
        EXPECT_EQ(host->log.size(), r.opened ? 1u : 0u);
        EXPECT_FALSE(frame->isMinimized());
    }
}

TEST_F(MainFrameTest, ClosingAsksClosesEditorsThenSavesEverything)
{
    add_site("s1", true);
    {
        // With No the close is refused before anything else is done, so the log stays empty.
        vqxw::message_box_script script{vqxw::IDNO};
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_TRUE(script.boxes()[0].text.startsWith("Czy na pewno chcesz zakończyć działanie programu?\nZostanie"));
        EXPECT_TRUE(host->log.empty());
    }
    {
        // An in-process site asks the other question; an editor kept open keeps the window.
        add_site("local", true, true);
        // The answer is Yes this time, but the editors refuse to close. That must stop the closing
        // before any document or site is touched, and the inactivity timer keeps running.
        host->editors_close = false;
        vqxw::message_box_script script{vqxw::IDYES};
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].text.toStdString(),
                  "Czy na pewno chcesz zakończyć działanie programu?\nZamknięcie programu wyłączy obsługę "
                  "podłączonych urządzeń.");
        EXPECT_EQ(host->log, (mainfrm_log{"close-editors"}));
        EXPECT_TRUE(frame->has_timer(CMainFrame::kInactivityTimer));
    }
    host->log.clear();
    host->editors_close = true;
    host->profiles = {"a", "b"};
    // A rotation is started so that the end of the test can show closing stops it; the log is
    // cleared after this, because the start applied a profile.
    frame->OnStartRotation();
    host->log.clear();
    vqxw::message_box_script script{vqxw::IDYES};
    EXPECT_TRUE(frame->close());
    // The order matters: the editors can still refuse, so they come first. Documents and sites
    // follow, and the configuration is saved at the end.
    EXPECT_EQ(host->log, (mainfrm_log{"close-editors", "close-documents", "remove-all", "build-menus",
                                      "panel-refresh", "save-config"}));
    EXPECT_FALSE(frame->IsRotating());
    EXPECT_FALSE(frame->has_timer(CMainFrame::kInactivityTimer));
}

TEST_F(MainFrameTest, PlacementSavedAndRestored)
{
    frame->setGeometry(40, 50, 640, 480);
    frame->SavePlacement();
    const std::string text = settings_text();
    // The file keeps edges and not sizes: Right is 40 + 640 = 680 and Bottom is 50 + 480 = 530.
    const std::string frame_section = "[Frame]\nBottom=530\nLeft=40\nRight=680\nStatus=1\nTop=50\n";
    EXPECT_NE(text.find(frame_section), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[BarState]\nState=", 0), 0u) << text;

    // A new frame opens there, with the bars as they were, and saves the same bytes.
    frame->OnCommand(32917);
    frame->SavePlacement();
    const std::string hidden_panel = settings_text();
    EXPECT_NE(hidden_panel, text);
    // Built on the same host, so it reads the file the first frame has just written.
    CMainFrame again(host.get());
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.geometry(), QRect(40, 50, 640, 480));
    EXPECT_EQ(again.SavedShowCommand(), CMainFrame::kShowNormal);
    EXPECT_TRUE(again.PanelBar()->isHidden());
    again.SavePlacement();
    // Saving what was restored must give the same bytes; a difference would mean that part of the
    // state is lost or changed on reading.
    EXPECT_EQ(settings_text(), hidden_panel);
}

TEST(MainFramePlacement, SavedRectangleMustBeWholeAndOnTheDesktop)
{
    const QRect desktop(0, 0, 1920, 1080);
    const QRect work(0, 0, 1920, 1040);
    struct row {
        main_frame_placement_t saved;
        bool taken;
        QRect expected;
    };
    // The saved values are in the order show command, top, left, bottom, right, and -1 stands for
    // a missing one. An edge may lie up to 10 pixels outside the desktop: -10 and 1090 are taken,
    // -11 and 1091 are not. A left edge of 1900 is moved to 1920 - 32 = 1888 with the width kept.
    // A bottom above the top is refused.
    const row rows[] = {
        {{1, 50, 40, 530, 680}, true, QRect(40, 50, 640, 480)},
        {{-1, 50, 40, 530, 680}, false, {}},
        {{1, 50, 40, 530, -1}, false, {}},
        {{1, -10, -10, 500, 600}, true, QRect(-10, -10, 610, 510)},
        {{3, -11, 0, 500, 600}, false, {}},
        {{1, 0, 0, 1090, 1930}, true, QRect(0, 0, 1930, 1090)},
        {{1, 0, 0, 1091, 800}, false, {}},
        {{1, 0, 1900, 300, 1930}, true, QRect(1888, 0, 30, 300)},
        {{1, 200, 100, 100, 300}, false, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.saved.left << "," << r.saved.top << "," << r.saved.right << ","
                                        << r.saved.bottom);
        QRect got;
        EXPECT_EQ(main_frame_placement_geometry(r.saved, desktop, work, QSize(32, 32), &got), r.taken);
        if (r.taken) {
            EXPECT_EQ(got, r.expected);
        }
    }
    // The work area's origin moves the window.
    QRect got;
    // The saved position counts from the work area's corner: with the area starting at 30, a top
    // of 10 becomes 40.
    ASSERT_TRUE(main_frame_placement_geometry({1, 10, 10, 110, 110}, desktop, QRect(0, 30, 1920, 1010), QSize(32, 32),
                                              &got));
    EXPECT_EQ(got.topLeft(), QPoint(10, 40));
}

TEST(MainFramePlacement, DpiScaleFromDotsThenFromTheDialogSize)
{
    struct row {
        int dpi_x, dpi_y, base_x, base_y;
        double h, v;
    };
    // Dots are divided by 96, so 144 gives 1.5. Where a dialog size is measured, the rows fit
    // base_x / 6 across and base_y / 16 / 0.813 down: 20 / 16 = 1.25, and 1.25 / 0.813 is 1250 /
    // 813. In the last row both dots are 0, and the measure still decides.
    const row rows[] = {
        {96, 96, 7, 16, 1.0, 1.0},      // both exactly 1.0: nothing measured
        {144, 144, 9, 20, 1.5, 1250.0 / 813.0},
        {120, 96, 0, 0, 1.25, 1.0},     // no measure: the dots stand
        {0, 192, 0, 0, 1.0, 2.0},       // 0 counts as 1.0
        {0, 0, 12, 26, 2.0, 1625.0 / 813.0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.dpi_x << "x" << r.dpi_y);
        double h = 0, v = 0;
        main_frame_dpi_scale(r.dpi_x, r.dpi_y, r.base_x, r.base_y, &h, &v);
        EXPECT_DOUBLE_EQ(h, r.h);
        EXPECT_DOUBLE_EQ(v, r.v);
    }
}

TEST(MainFramePlacement, FreePlaceBesideOthersThenScanThenInside)
{
    const QSize client(800, 600);
    struct row {
        const char *what;
        QList<QRect> others;
        QRect wanted;
        QRect expected;
    };
    // Corners beside the other windows are tried first. In the second row the place at 300 is
    // taken and the next one to the right would end at 900 of 800, so the window goes below, to a
    // top of 200. In the third, 500 + 310 = 810 is too wide for the right side, but 100 rows are
    // left under the big window.
    const row rows[] = {
        {"right of the only one", {QRect(0, 0, 300, 200)}, QRect(0, 0, 300, 200), QRect(300, 0, 300, 200)},
        {"right-top taken, lowest top wins",
         {QRect(0, 0, 300, 200), QRect(300, 0, 300, 200)},
         QRect(0, 0, 300, 200),
         QRect(0, 200, 300, 200)},
        {"nothing beside fits, scan finds a gap",
         {QRect(0, 0, 500, 500)},
         QRect(0, 0, 310, 100),
         QRect(0, 500, 310, 100)},
        {"no room at all: moved inside", {QRect(0, 0, 800, 600)}, QRect(-30, 700, 200, 100), QRect(0, 0, 200, 100)},
        {"no others: first scan position", {}, QRect(55, 66, 100, 100), QRect(0, 0, 100, 100)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(main_frame_find_free_place(client, r.others, r.wanted), r.expected);
    }
}

TEST(MainFramePlacement, VisibleWhenACornerAndItsNeighbourAreInside)
{
    const QSize client(800, 600);
    struct row {
        int l, t, r, b;
        bool visible;
    };
    // The four numbers are edges, not sizes. A window may reach past the client area, as 10,10 to
    // 900,700 does, and still count as visible. A strip of 40 pixels at the right edge, from 760
    // to 800, is not enough.
    const row rows[] = {
        {10, 10, 200, 200, true},   {10, 10, 900, 700, true},   {-100, 10, 200, 200, true},
        {-100, -20, 100, 300, true}, {790, 10, 1200, 200, false}, {-500, 580, -100, 900, false},
        {0, 0, 800, 600, true},      {760, 0, 900, 100, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.l << "," << r.t << "," << r.r << "," << r.b);
        EXPECT_EQ(main_frame_placement_visible(client, r.l, r.t, r.r, r.b), r.visible);
    }
}

} // namespace

namespace mainfrm_test {

// A device view keeps the id of its form template.
class CViewDeviceData : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
// Needs Q_OBJECT to have a class name of its own at run time; without it the meta-object would be
// that of QWidget. The moc file included at the end of this source supplies the code the macro
// asks for.
class CViewVar : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace mainfrm_test

namespace {

using mainfrm_test::CViewDeviceData;
using mainfrm_test::CViewVar;

TEST_F(MainFrameTest, HelpShowsWindowIdWithF2OrOpensTheFile)
{
    QStringList opened;
    // Stands in for opening the file, so the test notes the path and no viewer is started. It
    // answers true, which means opened.
    frame->SetHelpViewer([&](const QString &path) {
        opened << path;
        return true;
    });
    auto *device = new CViewDeviceData;
    // The id is carried as a property of the view, and the box below shows this number.
    device->setProperty("formTemplateId", 3001);
    auto *child = new CChildFrame;
    ASSERT_TRUE(child->Create(device, frame->MdiArea(), QRect(0, 0, 200, 100)));
    // The help command looks at the active child, so the child is made active before the command.
    frame->MdiArea()->setActiveSubWindow(child);

    {
        vqxw::message_box_script script;
        // Sets the state of the key directly, as no keyboard is used here; it stays set until it
        // is changed, so the next block switches it off.
        frame->SetHelpIdKeyHeld(true);
        frame->OnCommand(57670);
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].text.toStdString(), "Window ID: 3001");
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        // Without the help file there is a message, with it the file opens.
        vqxw::message_box_script script;
        frame->SetHelpIdKeyHeld(false);
        frame->OnCommand(57670);
        EXPECT_EQ(script.boxes().size(), 1u);
        EXPECT_TRUE(opened.isEmpty());
        // An empty file is enough, since the frame checks that it is there and the viewer does the
        // reading.
        QFile chm(host->HelpFilePath());
        ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
        chm.close();
        frame->OnCommand(57670);
        EXPECT_EQ(opened, QStringList{host->HelpFilePath()});
        EXPECT_EQ(script.boxes().size(), 1u);
    }
    {
        // Another view class takes its context from the table.
        auto *var = new CViewVar;
        frame->AddChildFrame(var, QRect(300, 0, 200, 100));
        // The view has been put into a child window, which is now its parent; that window is what
        // can be made active.
        frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(var->parentWidget()));
        vqxw::message_box_script script;
        frame->SetHelpIdKeyHeld(true);
        frame->OnCommand(57670);
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].text.toStdString(), "Window ID: 147");
    }
}

TEST_F(MainFrameTest, ProfileCommandsUseThePanelSelection)
{
    // With nothing selected in the panel, deleting and renaming have no profile to work on, so the
    // host hears nothing.
    frame->OnCommand(32972);
    frame->OnCommand(32997);
    EXPECT_TRUE(host->log.empty());
    host->panel->selected = QStringLiteral("Hala");
    // Four of these commands take the selected name. The replace command 32979 passes an empty
    // name although one is selected, and adding and clearing the default need none.
    for (const int id : {32972, 32977, 32992, 32997, 32979, 32971, 32994}) frame->OnCommand(id);
    EXPECT_EQ(host->log, (mainfrm_log{"delete Hala", "replace Hala", "default Hala", "rename Hala", "replace ",
                                      "add-profile", "clear-default"}));

    // A profile item of the menu applies the profile of its text; dynamic items go to the sites.
    host->log.clear();
    // Found by its place in the menu bar, so this line has to follow when a menu is added before
    // it.
    QMenu *profiles = frame->menuBar()->actions().at(4)->menu();
    QAction *item = profiles->addAction(QStringLiteral("Hala"));
    item->setData(46001);
    QAction *empty = profiles->addAction(QString());
    empty->setData(46002);
    frame->OnCommand(46001);
    // This item has no text and so names no profile, and nothing is applied.
    frame->OnCommand(46002);
    // The numbers are shared out: 40010 goes to the sites, and 57601, which the frame has no
    // action for itself, to the application.
    frame->OnCommand(40010);
    frame->OnCommand(57601);
    EXPECT_EQ(host->log, (mainfrm_log{"apply Hala", "site-command 40010", "app-command 57601"}));
}

TEST_F(MainFrameTest, EachRowOfTheFrameRunsItsCommandAndShowsItEnabled)
{
    host->panel->selected = QStringLiteral("Hala");
    host->profiles = {"a", "b"};
    // The help file does not exist in this test's directory, so each help command must end in this
    // message with the file's path in it.
    const QString no_help = vqxw::format_string(vqxw::IDS_MAINFRM_NO_HELP_FILE, host->HelpFilePath());
    struct row {
        unsigned id;
        mainfrm_log log;  // what the host hears
        QStringList boxes; // what the frame asks
    };
    const row rows[] = {
        {vqxw::ID_PROFILE_ADD, {"add-profile"}, {}},
        {vqxw::ID_PROFILE_ADD_PANEL, {"add-profile"}, {}},
        {vqxw::ID_PROFILE_DELETE, {"delete Hala"}, {}},
        {vqxw::ID_PROFILE_REPLACE_SELECTED, {"replace Hala"}, {}},
        {vqxw::ID_PROFILE_REPLACE, {"replace "}, {}},
        {vqxw::ID_PROFILE_SET_DEFAULT, {"default Hala"}, {}},
        {vqxw::ID_PROFILE_CLEAR_DEFAULT, {"clear-default"}, {}},
        {vqxw::ID_PROFILE_RENAME, {"rename Hala"}, {}},
        {vqxw::ID_PROFILE_ROTATION, {"apply a"}, {}},
        {vqxw::ID_PROFILE_ROTATION_2, {"apply a"}, {}},
        {vqxw::ID_PROFILE_ROTATION_3, {"apply a"}, {}},
        {vqxw::ID_PROFILE_ROTATION_PANEL, {"apply a"}, {}},
        {vqxw::ID_HELP, {}, {no_help}},
        {vqxw::ID_CONTEXT_HELP, {}, {no_help}},
        {vqxw::ID_HELP_FINDER, {}, {no_help}},
        {vqxw::ID_DEFAULT_HELP, {}, {no_help}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.id);
        // The rotation commands are four ids for one action. Without the stop, the second would
        // find the rotation running and apply nothing.
        frame->StopRotation();
        host->log.clear();
        vqxw::message_box_script script;
        EXPECT_TRUE(frame->OnCommand(static_cast<int>(r.id)));
        EXPECT_EQ(host->log, r.log);
        QStringList boxes;
        for (const auto &b : script.boxes())
            boxes << b.text;
        EXPECT_EQ(boxes, r.boxes);
    }
    // The toggles.
    {
        vqxw::message_box_script script;
        // The state before is read and not assumed, so the check is that the command turns it
        // round.
        const bool status_hidden = frame->StatusBar()->isHidden();
        frame->OnCommand(vqxw::ID_VIEW_STATUS_BAR);
        EXPECT_NE(frame->StatusBar()->isHidden(), status_hidden);
        const bool panel_hidden = frame->PanelBar()->isHidden();
        frame->OnCommand(vqxw::ID_VIEW_PANEL);
        EXPECT_NE(frame->PanelBar()->isHidden(), panel_hidden);
        frame->OnCommand(vqxw::ID_VIEW_ALWAYS_ON_TOP);
        EXPECT_TRUE(frame->IsAlwaysOnTop());
        EXPECT_TRUE(frame->CommandAction(vqxw::ID_VIEW_ALWAYS_ON_TOP)->isChecked());
        frame->OnCommand(vqxw::ID_VIEW_PREVIEW);
        EXPECT_TRUE(frame->IsInPreviewMode());
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].text, vqxw::load_string(vqxw::IDS_MAINFRM_PREVIEW_ON));
        // The same command leaves the mode again, so the rows below start with the bars as before.
        frame->OnCommand(vqxw::ID_VIEW_PREVIEW);
        EXPECT_FALSE(frame->IsInPreviewMode());
    }

    // The application shows what it does not handle disabled; the frame's own commands stay
    // enabled, the clearing of the default profile while there is one.
    host->app_commands_disabled = true;
    frame->OnCommand(vqxw::ID_VIEW_STATUS_BAR); // any command refreshes the states
    for (unsigned id : {vqxw::ID_VIEW_PREVIEW, vqxw::ID_PROFILE_ADD, vqxw::ID_PROFILE_REPLACE,
                        vqxw::ID_PROFILE_ROTATION, vqxw::ID_VIEW_STATUS_BAR, vqxw::ID_VIEW_PANEL})
        EXPECT_TRUE(frame->CommandAction(static_cast<int>(id))->isEnabled()) << id;
    for (unsigned id : {vqxw::ID_FILE_OPEN, vqxw::ID_CONFIG_OPTIONS, vqxw::ID_APP_ABOUT, vqxw::ID_HELP_INDEX})
        EXPECT_FALSE(frame->CommandAction(static_cast<int>(id))->isEnabled()) << id;
    EXPECT_FALSE(frame->CommandAction(vqxw::ID_PROFILE_CLEAR_DEFAULT)->isEnabled());
    // The default profile appears without any message to the frame, so a command has to run before
    // the item can change.
    host->has_default = true;
    frame->OnCommand(vqxw::ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(frame->CommandAction(vqxw::ID_PROFILE_CLEAR_DEFAULT)->isEnabled());
}

TEST(MainFrameChildren, OpenAtTheirRectanglesAndNewOnesFindAFreePlace)
{
    vqx_test::temp_dir dir("vqx-mainfrm-");
    mainfrm_fake_host host(dir.path().string());
    // Two children are opened at overlapping rectangles, and both must keep them: the search for a
    // free place is for views added later.
    auto frame = mainfrm_open_frame(&host, {QRect(0, 0, 300, 200), QRect(150, 100, 300, 200)});
    ASSERT_NE(frame, nullptr);
    // The frame is made large enough for the free place to fit, and shown so that the children get
    // their geometry.
    frame->resize(1000, 800);
    frame->show();
    const QList<QMdiSubWindow *> subs = frame->MdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(subs[1]->geometry(), QRect(150, 100, 300, 200));

    // A new view over the others moves beside them: the free corner with the smallest top,
    // the first one's right-top.
    auto *view = new QWidget;
    QMdiSubWindow *third = frame->AddChildFrame(view, QRect(0, 0, 100, 100));
    frame->RestoreViewPlacement(view);
    // The place at 300,0 ends at a height of 100, exactly where the second child begins, so
    // windows that touch do not count as overlapping.
    EXPECT_EQ(third->geometry(), QRect(300, 0, 100, 100));

    // Restoring a maximised child: only the show command it has counts.
    third->showMaximized();
    frame->ShowChildFrame(view, CMainFrame::kShowMinimized);
    EXPECT_TRUE(third->isMaximized());
    frame->ShowChildFrame(view, CMainFrame::kShowMaximized);
    EXPECT_FALSE(third->isMaximized());
    EXPECT_TRUE(third->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    frame->hide();
}

// A view with commands of its own (print, save).
class mainfrm_command_view : public QWidget, public vqxw::command_target {
public:
    // Handles a single command and reports it as disabled, so tests can tell the view's answer
    // from the frame's and the application's. It keeps a pointer to the log, which has to outlive
    // the view.
    explicit mainfrm_command_view(mainfrm_log *log)
    {
        commands().on(57607, [log](unsigned) { log->push_back("view print"); },
                      [](vqxw::command_ui &ui) { ui.enable(false); });
    }
};

TEST_F(MainFrameTest, ActiveViewTakesItsCommandsFirst)
{
    auto *view = new mainfrm_command_view(&host->log);
    frame->AddChildFrame(view, QRect(0, 0, 200, 100));
    frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(view->parentWidget()));
    frame->OnCommand(57607);
    // The view has no handler for this command, so it goes on to the application.
    frame->OnCommand(32869);
    EXPECT_EQ(host->log, (mainfrm_log{"view print", "app-command 32869"}));
    QAction *print = frame->CommandAction(57607);
    ASSERT_NE(print, nullptr);
    // Enabled by hand first, so the disabled state found below must come from the view during the
    // refresh.
    print->setEnabled(true);
    frame->OnCommand(59393); // any command refreshes the states
    EXPECT_FALSE(print->isEnabled());

    // A child frame carries its view's commands.
    host->log.clear();
    auto *child = new CChildFrame;
    ASSERT_TRUE(child->Create(new QWidget, frame->MdiArea(), QRect(10, 10, 200, 100)));
    // Registered on the child frame and not on the plain widget inside it, which has no commands
    // of its own.
    child->Commands().commands().on(32869, [this](unsigned) { host->log.push_back("child save"); });
    frame->MdiArea()->setActiveSubWindow(child);
    EXPECT_EQ(host->log, (mainfrm_log{"build-menus"})); // activation rebuilt the site menus
    host->log.clear();
    frame->OnCommand(32869);
    // The view with the print command is still open but no longer active, so the command now ends
    // at the application.
    frame->OnCommand(57607);
    EXPECT_EQ(host->log, (mainfrm_log{"child save", "app-command 57607"}));
}

TEST_F(MainFrameTest, ScreenPackagesImportedFolderByFolder)
{
    // Folder b is made before a, so the log shows that the import goes by name. The readme file
    // beside them is not a folder and must be passed over.
    std::filesystem::create_directories(dir.path() / "controls" / "b");
    std::filesystem::create_directories(dir.path() / "controls" / "a");
    QFile f(QString::fromStdString((dir.path() / "controls" / "readme.txt").string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    frame->on_message(vqxw::WM_RUN_CONTROLS, 0, 0);
    // Everything is refreshed after each package and not once at the end.
    EXPECT_EQ(host->log, (mainfrm_log{"import a", "refresh-all", "import b", "refresh-all"}));
}

} // namespace

TEST_F(MainFrameTest, EndedWhileShownWithItsPanel)
{
    // The panel dock reports its hiding while the window's children end; the frame must not hear it.
    frame->show();
    ASSERT_NE(frame->PanelBar(), nullptr);
    frame->PanelBar()->show();
    // Ends the frame while it and the panel are visible, which is when the dock sends its signal.
    // There is nothing to compare afterwards: the test passes if the program gets past this line.
    frame.reset();
    SUCCEED();
}

#include "test_main_frame.moc"
