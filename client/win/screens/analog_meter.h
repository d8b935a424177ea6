// The analog meter of a synoptic screen: the value of one variable as a needle on a 90-degree
// dial, with the range limits and the value with its unit as text. The dial and the needle
// are drawn into two layers (the needle layer alone is redrawn for a new value) and composed
// as NOT(dial) XOR needle, so the needle shows in its own colour over the white dial; printing
// draws straight onto the printer without layers. Geometry: meter_geometry.h.
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "screens/collective_control.h"
#include "screens/meter_geometry.h"

class CCollectiveControlAnalogMeter;

// The meter's window: paints through its control.
class CScreenMeterWindow : public QWidget {
    Q_OBJECT
  public:
    CScreenMeterWindow(CCollectiveControlAnalogMeter *meter, QWidget *parent);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    CCollectiveControlAnalogMeter *meter_;
};

class CCollectiveControlAnalogMeter : public CCollectiveControl {
  public:
    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    // The bound variable's value, or the no-value state without one.
    void UpdateValue() override;
    // The range dialog; on OK the record's range is stored and shown.
    void Configure() override;

    void SetMeterValue(double value);
    // No value: "???", the needle at the minimum end, everything rebuilt at the next paint.
    void SetMeterInvalid();
    void SetMeterRange(double minimum, double maximum);
    void SetLabelDecimals(int count);

    // Paints the meter into client on target: through the layers, or straight onto target when
    // printing.
    void Paint(QPainter &target, const QRect &client, bool printing);
    // The composed picture of the last buffered paint (what the screen received).
    QImage ComposedPicture() const { return m_composed; }
    const meter_geometry_t &Geometry() const { return m_geometry; }
    // The value text the needle layer shows.
    QString ValueText();
    double ShownValue() const { return m_value; }
    bool MeterNoValue() const { return m_meter_no_value != 0; }
    // How often each layer was drawn.
    int BackgroundDraws() const { return m_background_draws; }
    int NeedleDraws() const { return m_needle_draws; }

    QColor scale_color{128, 128, 128};
    QColor needle_color{255, 0, 0};
    QColor value_text_color{0, 0, 0};

  private:
    void DrawBackground(QPainter &p);
    void DrawNeedle(QPainter &p, bool buffered);
    void RedrawNeedleLayer();
    QFont LabelFont() const;

    int m_meter_no_value = 1;
    bool m_buffered = true;
    bool m_dirty = true;
    int m_label_decimals = 1;
    meter_geometry_t m_geometry;
    double m_value = 0;
    double m_minimum = -10, m_maximum = 10;
    QImage m_background, m_needle, m_composed;
    QRect m_draw_rect;
    QRect m_last_client;
    int m_background_draws = 0;
    int m_needle_draws = 0;
};

// Registers the meter with the factory.
void RegisterScreenMeterControl();
