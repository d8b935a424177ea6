// CToolBarEx: the client's flat tool bar with hot tracking. Its buttons are drawn flat and
// raise under the mouse; a checked button looks pressed, on the light colour while the mouse is
// elsewhere; a disabled button shows its image embossed; narrow separators are etched lines
// and wider ones are left empty; a movable bar that is not floating has a two-line gripper.
// Texts go below the images, or beside them (left) on a bar whose buttons show text beside
// the icon (the frames' list style).
// With the flat look off it draws as any tool bar of the style.
//
// Hot tracking: the button under the mouse is hot; every move restarts a 250 ms timer, on
// which a hot button whose bar the cursor has left goes flat again.
//
// Threads: user-interface thread only.
#pragma once

#include <QColor>
#include <QToolBar>

#include "ui/message.h"

class QToolButton;

// The colours the bar draws with: the button face, highlight, shadow and light colours of a
// palette (light: the highlight when the palette's light equals the face).
struct tool_bar_colours_t {
    QColor face, highlight, shadow, light;
};
tool_bar_colours_t ToolBarColours(const QPalette &palette);

class CToolBarEx : public vqxw::window<QToolBar> {
    Q_OBJECT
public:
    static constexpr unsigned kHotTimer = 1;
    static constexpr unsigned kHotMs = 250;
    // Separators up to this width are drawn as an etched line.
    static constexpr int kEtchedSeparatorMax = 8;

    explicit CToolBarEx(QWidget *parent = nullptr);
    ~CToolBarEx() override;

    void SetFlat(bool flat);
    bool IsFlat() const { return flat_; }
    // The width of the bar's separators (the style's when 0 or less).
    void SetSeparatorWidth(int width);
    int SeparatorWidth() const;
    const tool_bar_colours_t &Colours() const { return colours_; }

    // The index (in the bar's actions) of the hot button, -1 when none.
    int HotIndex() const { return hot_; }
    // The mouse at a point of the bar (bar coordinates): the button under it becomes hot.
    void TrackMouse(const QPoint &point);
    void on_timer(unsigned id) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void WatchButtons();
    void PaintButton(QToolButton *button, int index);
    void PaintSeparator(QWidget *separator);
    int IndexOf(const QAction *action) const;
    void SetHot(int index);

    bool flat_ = true;
    int hot_ = -1;
    tool_bar_colours_t colours_;
    class style;
    style *style_ = nullptr;
};
