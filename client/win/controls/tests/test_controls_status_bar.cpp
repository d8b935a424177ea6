#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QWidget>
#include <vector>

#include "controls/status_bar.h"

namespace {

// A bar of two panes in a window.
struct CtlStatusBarFixture {
    CtlStatusBarFixture()
    {
        window.resize(400, 60);
        const unsigned ids[] = {1, 2};
        EXPECT_TRUE(bar->CreateBar(&window, ids, 2, 1));
    }
    QWidget window;
    XStatusBar *bar = new XStatusBar(&window);
};

// An owner window that records the mouse events it is sent.
struct MouseRecorder : QWidget {
    MouseRecorder() { setMouseTracking(true); }
    struct Seen {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        QPoint at;
    };
    std::vector<Seen> seen;

protected:
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const auto *m = static_cast<QMouseEvent *>(e);
            seen.push_back({m->type(), m->button(), m->buttons(), m->position().toPoint()});
            return true;
        }
        default:
            return QWidget::event(e);
        }
    }
};

} // namespace

TEST(CtlStatusBar, ScrollStepRestartsPastTheExtent)
{
    struct Case {
        int offset, extent, restart, next;
    };
    const Case cases[] = {{0, 10, -99, 1}, {9, 10, -99, 10}, {10, 10, -99, -99}, {-99, 10, -99, -98},
                          {5, 5, 1, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(pane_scroll_step(c.offset, c.extent, c.restart), c.next) << c.offset;
}

TEST(CtlStatusBar, MarqueeEntersFromTheRightAndTheTimerFollowsThePanes)
{
    CtlStatusBarFixture f;
    XPaneInfo &pane = f.bar->GetPane(0);
    pane.SetText(QStringLiteral("Alarm"));
    EXPECT_FALSE(f.bar->AnimationRunning());
    pane.SetStyle(PANE_MODE_TEXT | PANE_SCROLL_H);
    EXPECT_TRUE(f.bar->AnimationRunning());
    QImage image(200, 20, QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(pane.label()->font());
    const int width = QFontMetrics(pane.label()->font()).horizontalAdvance(QStringLiteral("Alarm"));
    const QRect rect(0, 0, 200, 20);
    // One pixel a paint until the text has moved past its own width.
    for (int i = 1; i <= width; i++) {
        pane.Paint(p, rect, true);
        ASSERT_EQ(pane.ScrollX(), i);
    }
    pane.Paint(p, rect, true);
    // Restarted: the drawing starts at the right edge of the inner rectangle.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    EXPECT_EQ(pane.ScrollX(), inner.left() - inner.right());
    pane.Paint(p, rect, true);
    EXPECT_EQ(pane.ScrollX(), inner.left() - inner.right() + 1);
    p.end();

    f.bar->GetPane(1).SetStyle(PANE_MODE_TEXT | PANE_REPEAT | PANE_SCROLL_V);
    pane.SetStyle(PANE_MODE_TEXT);
    EXPECT_TRUE(f.bar->AnimationRunning());
    f.bar->GetPane(1).SetStyle(PANE_MODE_TEXT);
    EXPECT_FALSE(f.bar->AnimationRunning());
}

TEST(CtlStatusBar, DisabledPaneShowsItsOwnLookAndResetRestoresDefaults)
{
    CtlStatusBarFixture f;
    XPaneInfo &pane = f.bar->GetPane(0);
    pane.SetText(QStringLiteral("Gotowy"));
    pane.SetBackColors(0x00FF00, 0x0000FF);
    pane.SetTextColors(0x000000, 0xFFFFFF);
    QImage image(100, 20, QImage::Format_RGB32);
    {
        QPainter p(&image);
        pane.Paint(p, image.rect(), true);
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 255, 0));
    {
        QPainter p(&image);
        pane.Paint(p, image.rect(), false);
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));

    pane.SetStyle(PANE_MODE_PROGRESS | PANE_SMOOTH);
    ASSERT_NE(pane.progress(), nullptr);
    EXPECT_EQ(pane.progress()->parentWidget(), pane.label());
    pane.SetWeight(700);
    pane.SetStyle(PANE_MODE_TEXT | PANE_SCROLL_H);
    EXPECT_EQ(pane.progress(), nullptr);
    f.bar->ResetPanes();
    EXPECT_EQ(pane.GetStyle(), uint32_t(PANE_MODE_TEXT));
    EXPECT_FALSE(pane.label()->font().bold());
    EXPECT_FALSE(f.bar->AnimationRunning());
    EXPECT_EQ(f.bar->HitTestPane(QPoint(-5, -5)), -1);
}

TEST(CtlStatusBar, EveryMouseEventOnAPaneReachesTheOwnerOnce)
{
    struct Case {
        const char *name;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        int pane;
        bool pane_enabled;
    };
    const Case cases[] = {
        {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 0, true},
        {"left release", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 0, true},
        {"left double-click", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, 1, true},
        {"right press", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 1, true},
        {"right release", QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 1, true},
        {"middle double-click", QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, 0, true},
        {"middle release", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, 0, true},
        {"hover move", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 0, true},
        {"drag move", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 1, true},
        {"release on a disabled pane", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 1, false},
        {"move over a disabled pane", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 1, false},
    };
    for (const Case &c : cases) {
        MouseRecorder owner;
        owner.resize(400, 60);
        auto *bar = new XStatusBar(&owner);
        const unsigned ids[] = {1, 2};
        ASSERT_TRUE(bar->CreateBar(&owner, ids, 2, 1));
        bar->setGeometry(0, 30, 400, 30);
        bar->SetPaneEnabled(c.pane, c.pane_enabled);
        QLabel *label = bar->GetPane(c.pane).label();
        const QPoint local(3, 4);
        QMouseEvent event(c.type, QPointF(local), QPointF(label->mapToGlobal(local)), c.button, c.buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(label, &event);
        ASSERT_EQ(owner.seen.size(), 1u) << c.name;
        const MouseRecorder::Seen &got = owner.seen.front();
        EXPECT_EQ(got.type, c.type) << c.name;
        EXPECT_EQ(got.button, c.button) << c.name;
        EXPECT_EQ(got.buttons, c.buttons) << c.name;
        EXPECT_EQ(got.at, label->mapTo(&owner, local)) << c.name;
    }
}
