// The screen's own gauges, painted with QPainter: a knob, a linear gauge and an on/off switch.
// Each paints, from the back: its fill (none: the parent shows through), its picture elements
// (the screen's picture under it has the id kGaugeBackgroundElement), the gauge, and what its
// owner paints over it (the control's frames). An interactive gauge (and not in edit mode)
// follows the operator's mouse and reports start, track and finish of a drag (knob, linear
// gauge) or a click (switch), each carrying the gauge's id; in edit mode the mouse goes to the
// parent (the editor).
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "screens/gauge_scale.h"

class QPainter;

// The id of the picture element behind a gauge.
constexpr int kGaugeBackgroundElement = 100;

struct gauge_callbacks_t {
    std::function<void(int id)> start;
    std::function<void(int id, double value)> track;
    std::function<void(int id, double value)> finish;
    std::function<void(int id)> click;
};

// What the three gauges share: id, interactive and edit-mode flags, fill, picture elements,
// callbacks and the owner's painting over the gauge.
class CGaugeWidget : public QWidget {
    Q_OBJECT
  public:
    explicit CGaugeWidget(QWidget *parent = nullptr);

    void SetGaugeId(int id) { id_ = id; }
    int GaugeId() const { return id_; }
    void SetInteractive(bool on);
    bool IsInteractive() const { return interactive_; }
    void SetEditMode(bool on);
    void SetCallbacks(gauge_callbacks_t callbacks) { callbacks_ = std::move(callbacks); }
    // An invalid colour: no fill.
    void SetFill(QColor color);
    QColor Fill() const { return fill_; }
    // Picture elements, painted in the order of their ids (behind the gauge).
    void SetImageElement(int id, const QImage &image);
    bool RemoveElement(int id);
    bool HasElement(int id) const { return elements_.count(id) != 0; }
    // The operator holds the gauge with the left button (it has the focus meanwhile).
    bool IsDragging() const { return dragging_; }
    void SetPaintOver(std::function<void(QPainter &, int, int)> f) { paint_over_ = std::move(f); }
    void SetResized(std::function<void()> f) { resized_ = std::move(f); }

  protected:
    virtual void PaintGauge(QPainter &p) = 0;
    // The value at a point of the widget for a drag; false when the gauge takes no drags.
    virtual bool ValueAt(QPointF pos, double *value)
    {
        (void)pos;
        (void)value;
        return false;
    }
    virtual void SetDraggedValue(double value) { (void)value; }
    virtual void Clicked() {}

    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    bool TakesMouse() const { return interactive_ && !edit_mode_; }

    gauge_callbacks_t callbacks_;

  private:
    int id_ = 0;
    bool interactive_ = false;
    bool edit_mode_ = false;
    bool dragging_ = false;
    bool pressed_ = false;
    double drag_value_ = 0;
    QColor fill_;
    std::map<int, QImage> elements_;
    std::function<void(QPainter &, int, int)> paint_over_;
    std::function<void()> resized_;
};

// A coloured range of a scale: from `from` to `to`, a gradient from one colour to the other.
struct gauge_band_t {
    double from = 0;
    double to = 0;
    QColor from_color;
    QColor to_color;
};

// The colours of the themes 0-5 (blue, silver, gold, black, white, steel).
struct gauge_theme_t {
    QColor face_light, face_dark; // the body's gradient
    QColor rim;
    QColor scale;                 // ticks and labels
    QColor pointer;
};
const gauge_theme_t &GaugeTheme(int theme);
constexpr int kGaugeThemeCount = 6;

// What the knob and the linear gauge share: a scale (range, ticks, theme, coloured bands) and
// the value shown on it, which a drag sets.
class CGaugeScaled : public CGaugeWidget {
    Q_OBJECT
  public:
    explicit CGaugeScaled(QWidget *parent = nullptr) : CGaugeWidget(parent) {}
    gauge_range_t Range() const { return range_; }
    // The step between ticks, and every how many ticks one is labelled (GaugeTicks).
    void SetMinorStep(double step) { minor_ = step; update(); }
    void SetMajorEvery(double every) { major_ = every; update(); }
    double MinorStep() const { return minor_; }
    double MajorEvery() const { return major_; }
    void SetTheme(int theme) { theme_ = theme; update(); }
    int Theme() const { return theme_; }
    void ClearBands() { bands_.clear(); update(); }
    void AddBand(const gauge_band_t &band) { bands_.push_back(band); update(); }
    const std::vector<gauge_band_t> &Bands() const { return bands_; }
    void SetValue(double value) { value_ = value; update(); }
    double Value() const { return value_; }

  protected:
    void SetDraggedValue(double value) override { SetValue(value); }

    gauge_range_t range_;
    double minor_ = 10, major_ = 2;
    int theme_ = 1;
    std::vector<gauge_band_t> bands_;
    double value_ = 0;
};

class CGaugeKnob : public CGaugeScaled {
    Q_OBJECT
  public:
    explicit CGaugeKnob(QWidget *parent = nullptr);
    void SetRange(double lo, double hi);
    // 0 a dot, 1 a line, 2 a handle.
    void SetPointerStyle(int style) { pointer_ = style; update(); }
    int PointerStyle() const { return pointer_; }

  protected:
    void PaintGauge(QPainter &p) override;
    bool ValueAt(QPointF pos, double *value) override;

  private:
    QRectF Dial() const;
    int pointer_ = 0;
};

class CGaugeLinear : public CGaugeScaled {
    Q_OBJECT
  public:
    explicit CGaugeLinear(QWidget *parent = nullptr);
    // A scale from start to end: start above end runs the scale reversed (end at the
    // beginning); start equal to end keeps the scale.
    void SetRange(double start, double end);
    bool Reversed() const { return reversed_; }
    // Vertical: the scale runs up from the bottom; horizontal: right from the left.
    void SetVertical(bool on);
    bool IsVertical() const { return vertical_; }

  protected:
    void PaintGauge(QPainter &p) override;
    bool ValueAt(QPointF pos, double *value) override;

  private:
    // The scale's line: from its beginning (share 0) to its end (share 1).
    QLineF ScaleLine() const;
    QPointF PointAt(double f) const;
    bool reversed_ = false;
    bool vertical_ = false;
};

class CGaugeSwitch : public CGaugeWidget {
    Q_OBJECT
  public:
    explicit CGaugeSwitch(QWidget *parent = nullptr);
    void SetLabelsVisible(bool on) { labels_ = on; update(); }
    bool LabelsVisible() const { return labels_; }
    void SetThumbVisible(bool on) { thumb_ = on; update(); }
    bool ThumbVisible() const { return thumb_; }
    // Each fill a gradient from the first colour to the second.
    void SetColors(QColor thumb, QColor thumb2, QColor on, QColor on2, QColor off, QColor off2);
    QColor OnColor() const { return on_; }
    void SetTexts(const QString &on, const QString &off);
    QString OnText() const { return on_text_; }
    QString OffText() const { return off_text_; }
    // 0 rectangle, 1 small rectangle, 2 rounded rectangle, 3 small rounded rectangle, 4 oval,
    // 5 small oval (a small style's track is thinner than its thumb).
    void SetStyle(int style) { style_ = style; update(); }
    int Style() const { return style_; }
    void SetState(int state);
    int State() const { return state_; }

  protected:
    void PaintGauge(QPainter &p) override;
    void Clicked() override;

  private:
    bool labels_ = true;
    bool thumb_ = true;
    int style_ = 3;
    QColor thumb_c_{211, 211, 211}, thumb2_{255, 255, 255};
    QColor on_{65, 105, 225}, on2_{30, 144, 255};
    QColor off_{220, 220, 220}, off2_{192, 192, 192};
    QString on_text_ = QStringLiteral("On"), off_text_ = QStringLiteral("Off");
    int state_ = 0;
};
