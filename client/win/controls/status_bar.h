// XStatusBar: the owner-drawn status bar with panes that carry their own colours, weight and
// style. Each pane is a slot of the bar that paints itself through one off-screen picture from
// its XPaneInfo: text in its own font and colours, a bitmap, or a host for a progress bar,
// optionally tiled and scrolling like a marquee, with two looks chosen by whether the pane is
// enabled. While any pane scrolls, the bar's animation timer (id 20000, every 100 ms) repaints
// the panes, each paint moving the text by one pixel. The bar passes every mouse button press,
// release and double-click and every mouse move on to its parent window, the owner given to
// CreateBar (in the parent's coordinates), which decides what a click on a pane does.
//
// A pane description knows its bar (given when the bar makes the pane), which is the parent of
// its progress bar. Colours are the system's RGB values (0x00BBGGRR: 255 is red).
// User-interface thread only.
#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QLabel>
#include <QStatusBar>
#include <cstdint>
#include <memory>
#include <vector>

class QProgressBar;
class XStatusBar;

// Pane flags: the low 20 bits are text-drawing format bits (0x1 centre, 0x2 right, 0x4 vertical
// centre, 0x8 bottom; in bitmap mode they place the bitmap), then the mode and the animation.
enum : uint32_t {
    PANE_FORMAT_MASK = 0x000FFFFF,
    PANE_CENTER = 0x1,
    PANE_RIGHT = 0x2,
    PANE_VCENTER = 0x4,
    PANE_BOTTOM = 0x8,
    PANE_MODE_MASK = 0x00F00000,
    PANE_MODE_TEXT = 0x100000,
    PANE_MODE_TEXT2 = 0x200000,
    PANE_MODE_BITMAP = 0x400000,
    PANE_MODE_PROGRESS = 0x800000,
    PANE_SCROLL_H = 0x01000000,
    PANE_SCROLL_V = 0x02000000,
    PANE_ANIMATION_MASK = 0x0F000000,
    PANE_REPEAT = 0x10000000,
    PANE_STRETCH = 0x20000000,
    PANE_SMOOTH = 0x40000000,
};

// One scroll step: the offset grows by one pixel and, once past the extent, restarts at the
// restart value. Answers the new offset.
int pane_scroll_step(int offset, int extent, int restart);

class XPaneInfo {
public:
    XPaneInfo(XStatusBar *bar, QLabel *label);
    ~XPaneInfo();
    XPaneInfo(XPaneInfo &&) noexcept;
    XPaneInfo &operator=(XPaneInfo &&) noexcept;

    // Text and background colour of the enabled look; a background of -1 is half the
    // brightness of the menu colour.
    void SetColors(int64_t text_colour, int64_t background_colour);
    // The text colours of the enabled and of the disabled look; -1 for the disabled one gives
    // the menu colour at half brightness.
    void SetTextColors(uint32_t enabled, int64_t disabled);
    void SetBackColors(uint32_t enabled, uint32_t disabled);
    // Stores the flags; the progress mode makes the pane's progress bar (smooth with
    // PANE_SMOOTH), leaving it removes the bar. The bar's animation timer follows.
    void SetStyle(uint32_t flags);
    uint32_t GetStyle() const { return flags_; }
    // Font weight 400 normal, 700 bold.
    void SetWeight(int weight);
    void SetText(const QString &text);
    QString GetText() const;
    // Texts of the two looks (in bitmap mode the bitmap's name); empty: the pane's own text.
    void SetStateTexts(const QString &enabled, const QString &disabled);
    QLabel *label() const { return label_; }
    QProgressBar *progress() const { return progress_; }
    int ScrollX() const { return scroll_x_; }
    int ScrollY() const { return scroll_y_; }
    // Resets the description to the defaults (text mode, default colours, empty texts).
    void Reset();

    // The colour of a system RGB value.
    static QColor ColorOf(int64_t rgb);

    // Paints the pane into p over rect (enabled or not); advances the scroll offsets.
    void Paint(QPainter &p, const QRect &rect, bool enabled);

private:
    void PaintText(QPainter &p, const QRect &rect, const QString &text);
    void PaintBitmap(QPainter &p, const QRect &rect, const QString &name);

    XStatusBar *bar_;
    QLabel *label_;
    uint32_t text_disabled_ = 0, text_enabled_ = 0, back_disabled_ = 0, back_enabled_ = 0;
    QString state_text_disabled_, state_text_enabled_;
    QProgressBar *progress_ = nullptr;
    uint32_t flags_ = PANE_MODE_TEXT;
    int scroll_x_ = 0, scroll_y_ = 0;
};

class XStatusBar : public QStatusBar {
public:
    static constexpr int kId = 59393;
    static constexpr int kAnimationTimer = 20000;
    static constexpr int kAnimationPeriodMs = 100;

    explicit XStatusBar(QWidget *parent = nullptr);
    ~XStatusBar() override;

    // Creates the panes, one per indicator, the first stretching as given (0: fixed).
    // On failure shows "Błąd przy tworzeniu paska statusu" and returns false.
    bool CreateBar(QWidget *parent, const unsigned *indicators, int count, int first_stretch);
    // The pane record; an index out of range throws std::out_of_range.
    XPaneInfo &GetPane(int index);
    int PaneCount() const { return static_cast<int>(panes_.size()); }
    // The pane under a point of the bar, or -1.
    int HitTestPane(const QPoint &point) const;
    // Every pane description back to the defaults.
    void ResetPanes();
    // A disabled pane shows its disabled look.
    void SetPaneEnabled(int index, bool enabled);

    // Starts or stops the animation timer by whether a pane has an animation bit.
    void UpdateAnimation();
    bool AnimationRunning() const { return timer_.isActive(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void forward_mouse(QMouseEvent *event);

    std::vector<XPaneInfo> panes_;
    QBasicTimer timer_;
};
