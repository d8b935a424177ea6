/*
 * Checks the MDI child frame inside a real main frame whose host is a fake that logs what it is
 * asked to do. The fixture builds the host and the main frame before a test, and open() puts a
 * frame with a scripted view into the main frame's area. Tests then drive the frame directly,
 * through Qt's own calls or through its tool bar actions, and read the result from the widgets,
 * the view's counter or the host's log. The log and the stored rectangle source outlive a single
 * step, so they are cleared where an earlier entry or source could decide a later check.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include "controls/status_bar.h"
#include "main_frame_fakes.h"
#include "controls/child_frame.h"
#include "ui/message.h"
#include "ui/resources.h"
#include "vqx_test.h"

namespace {

// A view that answers the close query as told and notes its commands.
class child_frame_view : public vqxw::window<QWidget> {
public:
    // A nonzero answer to the close query keeps the frame open. Other messages get 0 and are not
    // counted.
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t) override
    {
        if (msg == vqxw::WM_QUERY_CLOSE_VIEW) ++queries;
        return msg == vqxw::WM_QUERY_CLOSE_VIEW ? keep_open : 0;
    }
    intptr_t keep_open = 0;
    int queries = 0;
};

class ChildFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<mainfrm_fakes::mainfrm_fake_host>(dir.path().string());
        main = mainfrm_fakes::mainfrm_open_frame(host.get(), {});
        ASSERT_NE(main, nullptr);
        main->resize(900, 700);
    }
    void TearDown() override
    {
        // The source is static, shared by all frames, so one left installed by a test would place
        // the frames of the next test too.
        CChildFrame::SetStoredRectSource({});
        // Hidden while the whole frame is still there: its bars report the change to it.
        main->hide();
    }

    // A frame with a view in the main frame's area.
    CChildFrame *open(child_frame_view **view_out = nullptr, const QRect &rect = QRect(10, 10, 300, 200))
    {
        // The caller gets plain pointers. A test that closes the frame must watch it through a
        // QPointer, since closing deletes it.
        auto *view = new child_frame_view;
        auto *frame = new CChildFrame;
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(frame->Create(view, main->MdiArea(), rect));
        if (view_out != nullptr) *view_out = view;
        return frame;
    }
    // Matches a whole log entry, not a part of one, and finds it however long ago it was written.
    // Clear the log first when only new entries should count.
    bool logged(const std::string &what) const
    {
        return std::find(host->log.begin(), host->log.end(), what) != host->log.end();
    }

    // The order of these members matters: they are destroyed in reverse, so the main frame goes
    // before the host it holds a raw pointer to, and the directory under the host goes last.
    vqx_test::temp_dir dir{"vqx-childfrm-"};
    std::unique_ptr<mainfrm_fakes::mainfrm_fake_host> host;
    std::unique_ptr<CMainFrame> main;
};

constexpr unsigned child_frame_bar_resource = 990001;
constexpr unsigned child_frame_bitmap = 990002;

} // namespace

TEST_F(ChildFrameTest, ToolBarSlots)
{
    // Command 0 stands for a separator: the bar made from this list has three actions, the middle
    // one without a command.
    vqxw::register_tool_bar(child_frame_bar_resource, {40001, 0, 40002});
    QPixmap well(32, 15);
    {
        // The inner block ends the painter before the pixmap is handed on, as a pixmap should not
        // be copied while it is being painted. The result is two 16x15 cells, red at x 0 to 15 and
        // blue at x 16 to 31.
        well.fill(Qt::red);
        QPainter p(&well);
        p.fillRect(16, 0, 16, 15, Qt::blue);
    }
    vqxw::register_bitmap(child_frame_bitmap, well);

    CChildFrame *frame = open();
    struct row {
        unsigned resource;
        int index;
        bool made;
    };
    // The rows run in order on the same frame, so order counts: the fifth is refused only because
    // the fourth has filled slot 0. Slots 0 and 1 are the valid ones.
    const row rows[] = {
        {0, 2, false},                         // only two slots
        {0, -1, false},
        {990999, 1, false},                    // a resource nobody registered
        {child_frame_bar_resource, 0, true},
        {child_frame_bar_resource, 0, false},  // slot in use
        {0, 1, true},                          // an empty bar
    };
    for (const auto &r : rows) {
        // Counting the child tool bars around the call shows that a refused one leaves no
        // half-made bar behind.
        const int before = static_cast<int>(frame->findChildren<QToolBar *>().size());
        QToolBar *bar = frame->CreateToolBar(r.resource, CChildFrame::kTbStyleFlat, 0, r.index,
                                             r.made && r.resource != 0 ? child_frame_bitmap : 0);
        EXPECT_EQ(bar != nullptr, r.made) << r.resource << " " << r.index;
        EXPECT_EQ(static_cast<int>(frame->findChildren<QToolBar *>().size()), before + (r.made ? 1 : 0));
    }
    QToolBar *bar = frame->ToolBar(0);
    ASSERT_NE(bar, nullptr);
    const QList<QAction *> actions = bar->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(vqxw::action_command(actions[0]), 40001u);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(vqxw::action_command(actions[2]), 40002u);
    // The bitmap gives each button its own cell of the image well.
    const QImage first = actions[0]->icon().pixmap(16, 15).toImage();
    // The separator uses up no cell: 40002 is the third action but takes the second cell, so its
    // centre pixel at (8, 7) is blue.
    const QImage second = actions[2]->icon().pixmap(16, 15).toImage();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(8, 7), QColor(Qt::red));
    EXPECT_EQ(second.pixelColor(8, 7), QColor(Qt::blue));
}

TEST_F(ChildFrameTest, ButtonsRunTheViewsCommandsElseTheMainFrames)
{
    vqxw::register_tool_bar(child_frame_bar_resource, {40001, 0, 40002});
    CChildFrame *frame = open();
    int own = 0;
    // Only 40002 gets a handler on the frame. Its button must raise the counter to 1, while 40001,
    // unknown to the frame, has to travel on to the main frame and end up in the host's log.
    frame->Commands().commands().on(40002, [&](unsigned) { ++own; });
    QToolBar *bar = frame->CreateToolBar(child_frame_bar_resource, 0, 0, 0, 0);
    ASSERT_NE(bar, nullptr);
    bar->actions()[2]->trigger();
    EXPECT_EQ(own, 1);
    bar->actions()[0]->trigger(); // a dynamic site command: the main frame passes it to the sites
    EXPECT_TRUE(logged("site-command 40001"));
}

TEST_F(ChildFrameTest, CloseAsksTheView)
{
    struct row {
        intptr_t answer;
        bool closed;
    };
    // Answer 1 makes close() return false and the frame survives; answer 0 makes it return true
    // and the frame is deleted. The view must be asked exactly once in both cases.
    for (const row r : {row{1, false}, row{0, true}}) {
        child_frame_view *view = nullptr;
        QPointer<CChildFrame> frame = open(&view);
        view->keep_open = r.answer;
        EXPECT_EQ(frame->close(), r.closed);
        EXPECT_EQ(view->queries, 1);
        // Deletion after a close is deferred, and no event loop runs here to carry it out. Without
        // this flush the QPointer would still be set after an accepted close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frame.isNull(), r.closed) << r.answer;
    }
    // A view that is no window of ours answers 0: the frame closes.
    auto *plain = new QWidget;
    QPointer<CChildFrame> frame = new CChildFrame;
    ASSERT_TRUE(frame->Create(plain, main->MdiArea(), QRect(0, 0, 100, 100)));
    EXPECT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(ChildFrameTest, StatusLines)
{
    CChildFrame *frame = open();
    // Nothing to write into yet: no crash, no text.
    frame->SetStatusText("x");
    frame->SetStatusLine("y", true);
    EXPECT_TRUE(frame->StatusText().isEmpty());

    QStatusBar *plain = frame->CreateStatusBar();
    ASSERT_NE(plain, nullptr);
    // A second call returns the existing bar instead of stacking another one.
    EXPECT_EQ(frame->CreateStatusBar(), plain);
    frame->SetStatusText("Gotowy");
    EXPECT_EQ(frame->StatusText(), "Gotowy");

    XStatusBar *colour = frame->CreateColorStatusBar();
    ASSERT_NE(colour, nullptr);
    // The colour bar comes with its single pane ready; the check guards the GetPane(0) below.
    ASSERT_EQ(colour->PaneCount(), 1);
    QLabel *pane = colour->GetPane(0).label();
    EXPECT_TRUE(pane->font().bold());
    frame->SetStatusLine("Brak komunikacji", true);
    EXPECT_EQ(pane->text(), "Brak komunikacji");
    EXPECT_EQ(pane->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The text stands out from the pane's background.
    EXPECT_NE(pane->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The flag picks the colours: true gave red text, false gives black. The background has to
    // differ from the text colour in each case.
    frame->SetStatusLine("Praca", false);
    EXPECT_NE(pane->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(pane->text(), "Praca");
    EXPECT_EQ(pane->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

TEST_F(ChildFrameTest, RestoreOnActivateOnlyWithTheFlag)
{
    for (bool flag : {true, false}) {
        CChildFrame *frame = open();
        frame->SetRestoreOnActivate(flag);
        frame->showMaximized();
        // Without this the checks below could pass on a frame that was never maximized.
        ASSERT_TRUE(frame->isMaximized());
        frame->OnMDIActivate(false);
        EXPECT_TRUE(frame->isMaximized());
        frame->OnMDIActivate(true);
        // With the flag, activation brings the frame back to normal size; without it the frame
        // stays maximized. Deactivation above changes nothing in either case.
        EXPECT_EQ(frame->isMaximized(), !flag) << flag;
        frame->showNormal();
    }
}

TEST_F(ChildFrameTest, ActivationTakesTheMainMenuUnlessInPreview)
{
    CChildFrame *frame = open();
    // Setting up the frames may already have logged a menu build, which would satisfy the check
    // below on its own.
    host->log.clear();
    frame->OnMDIActivate(true);
    EXPECT_EQ(frame->SharedMenu(), CChildFrame::kMainMenu);
    EXPECT_TRUE(logged("build-menus"));

    vqxw::send_message(main.get(), vqxw::WM_ENTER_PREVIEW);
    ASSERT_TRUE(main->IsInPreviewMode());
    // Cleared again, so that the entry from the first activation cannot stand in for the second.
    // In preview the frame shares no menu (0), yet the menus are still rebuilt.
    host->log.clear();
    frame->OnMDIActivate(true);
    EXPECT_EQ(frame->SharedMenu(), 0u);
    EXPECT_TRUE(logged("build-menus"));
}

// Here the activation comes from the MDI area switching between two frames, not from a direct call
// to OnMDIActivate. Only the first frame has the restore flag.
TEST_F(ChildFrameTest, ActivationBySwitchingFrames)
{
    main->show();
    CChildFrame *a = open(nullptr, QRect(0, 0, 200, 150));
    CChildFrame *b = open(nullptr, QRect(50, 50, 200, 150));
    a->SetRestoreOnActivate(true);
    main->MdiArea()->setActiveSubWindow(a);
    a->showMaximized();
    main->MdiArea()->setActiveSubWindow(b);
    a->showMaximized();
    main->MdiArea()->setActiveSubWindow(a);
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), a);
    EXPECT_FALSE(a->isMaximized());
}

TEST_F(ChildFrameTest, MinimumSizeAndStoredRectangle)
{
    CChildFrame *frame = open();
    EXPECT_FALSE(frame->HasMinTrackSize());
    frame->SetMinTrackSize(320, 240);
    // Asks for less than the minimum: 100x100 must end up at 320x240 or more.
    frame->resize(100, 100);
    EXPECT_GE(frame->width(), 320);
    EXPECT_GE(frame->height(), 240);

    // A rectangle from the source wins over the one passed to Create, so the frame opens at
    // 250x180 and not at 500x400. An empty optional, as in the second source below, falls back to
    // the passed rectangle.
    CChildFrame::SetStoredRectSource([] { return std::optional<QRect>(QRect(40, 30, 250, 180)); });
    CChildFrame *stored = open(nullptr, QRect(0, 0, 500, 400));
    EXPECT_EQ(stored->geometry(), QRect(40, 30, 250, 180));
    CChildFrame::SetStoredRectSource([] { return std::optional<QRect>(); });
    CChildFrame *given = open(nullptr, QRect(5, 6, 210, 160));
    EXPECT_EQ(given->geometry(), QRect(5, 6, 210, 160));
}

TEST_F(ChildFrameTest, CaptionIsTheViewsOwn)
{
    auto *view = new QWidget;
    view->setWindowTitle("Serwer 1");
    auto *frame = new CChildFrame;
    ASSERT_TRUE(frame->Create(view, main->MdiArea(), QRect(0, 0, 200, 100)));
    EXPECT_EQ(frame->windowTitle(), "Serwer 1");
    // The title is not just copied in Create: a later change on the view must reach the frame as
    // well.
    view->setWindowTitle("Serwer 1: stan");
    EXPECT_EQ(frame->windowTitle(), "Serwer 1: stan");
}

// Create refuses a missing view and a missing area alike, and after both refusals the frame still
// has no main frame.
TEST_F(ChildFrameTest, CreateNeedsAViewAndAnArea)
{
    CChildFrame frame;
    EXPECT_FALSE(frame.Create(nullptr, main->MdiArea(), QRect()));
    QWidget view;
    EXPECT_FALSE(frame.Create(&view, nullptr, QRect()));
    EXPECT_EQ(frame.MainFrame(), nullptr);
}
