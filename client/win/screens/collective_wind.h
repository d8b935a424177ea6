// CCollectiveControlWind: the wind rose of a synoptic screen. One direction variable (degrees)
// drawn as an arrow across a compass circle with its direction labels, optionally with the
// value and unit in the middle; the geometry is WindRoseGeometry (wind_rose.h). The background
// is the screen's colour or the part of the screen's picture under the control.
//
// Threads: the user-interface thread.
#pragma once

#include <QFont>
#include <QImage>
#include <string>

#include "screens/collective_control.h"

class CCollectiveControlWind : public CCollectiveControl {
  public:
    CCollectiveControlWind();
    ~CCollectiveControlWind() override;

    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    // Reads the first variable: its direction and texts, the no-value state when it has none
    // (ShowReading).
    void UpdateValue() override;
    // The rose's settings dialog; on OK the record's show_value and show_inverted are stored and
    // shown.
    void Configure() override;
    // What one read gave: whether a direction was read, the direction, the value text with
    // and without its unit ("---" when none could be made).
    struct reading_t {
        bool read = false;
        double direction = 0;
        std::string value_text = "---";
        std::string bare_text = "---";
    };
    // Takes a reading: the texts; with a direction the no-value state ends and a new direction
    // redraws, without one the no-value state begins.
    void ShowReading(const reading_t &reading);
    void SetBackgroundColor(colorref_t color) override;
    void SetBackgroundPicture(const QImage *picture) override;

    void SetShowValue(bool on);
    void SetShowInverted(bool on);

    // The whole rose onto a surface of the control's size.
    void Paint(QPainter &painter, int width, int height);

    double GetDirection() const { return m_direction; }
    const std::string &GetValueText() const { return m_value_text; }
    const std::string &GetBareValueText() const { return m_bare_text; }
    bool GetShowValue() const { return m_show_value; }
    bool GetShowInverted() const { return m_show_inverted; }

  private:
    void Invalidate();

    int m_font_height = 0;
    std::string m_value_text = "---";
    std::string m_bare_text = "---";
    double m_direction = 0;
    QFont m_value_font;
    bool m_bk_is_picture = false;
    colorref_t m_bk_color = 0;
    QImage m_bk_bitmap;
    bool m_show_value = true;
    bool m_show_inverted = false;
};
