// CStaticTextDisplay: the value cell of the device views. One short text (a measured value with
// its unit, a state, an address) in bold, yellow on black by default; white on red in alarm;
// greyed out when inactive; an empty button-face cell when disabled; a tool tip with its own
// text for the alarm state.
//
// The logic is CStaticTextDisplayState, without a widget: the texts, the formatting of scaled
// values in the preferred unit with its cache of the last inputs, the colours and the choice of
// background and text colour for painting. Every setter answers whether something shown
// changed, so that the widget repaints only then (views push values into their cells every
// second). Colours are Windows RGB values (0x00BBGGRR).
//
// Threads: the user-interface thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QToolTip;

// The system colours a cell starts from (button text and face, grey text, button shadow).
struct value_cell_system_colors {
    uint32_t button_text = 0x000000;
    uint32_t button_face = 0xF0F0F0;
    uint32_t gray_text = 0x6D6D6D;
    uint32_t button_shadow = 0xA0A0A0;
};
// The application palette's colours (the fixed values above without an application).
value_cell_system_colors value_cell_colors_of_system();

constexpr uint32_t kValueCellYellow = 0x00FFFF;
constexpr uint32_t kValueCellBlack = 0x000000;
constexpr uint32_t kValueCellWhite = 0xFFFFFF;
constexpr uint32_t kValueCellRed = 0x0000FF;

class CStaticTextDisplayState {
  public:
    explicit CStaticTextDisplayState(const value_cell_system_colors &system = value_cell_colors_of_system());

    // The text of a scaled value (value / 10^decimals in the unit of unit_code) in the unit the
    // user prefers for the quantity kind (0 temperature, 1 pressure, 2 percent, 3 distance,
    // 4 radiation, 5 speed, 6 none), with one blank before and after; " ??? " when the
    // conversion cannot be made. Decimals with the top bit set count as 0.
    static void FormatValue(std::string &out, int32_t value, uint8_t decimals, int kind,
                            int unit_code, bool with_unit);
    // The unit a value of this kind and unit is shown in.
    static int TargetUnit(int kind, int unit_code);

    bool SetText(const std::string &text);
    // Formats only when an input differs from the last call's; true when the shown text changed.
    bool SetValue(int32_t value, uint8_t decimals, int kind, int unit_code, bool with_unit);
    // The string (or the index as a number when it is outside the table), with a blank before
    // it (side 1) or after it (side 2).
    bool SetTableText(const std::vector<std::string> &table, unsigned index, int blank_side);

    bool SetAlarm(bool alarm);
    bool SetEnabled(bool enabled, bool inactive);
    bool SetColors(uint32_t text, uint32_t background);
    bool SetDefaultColors();
    bool SetTextColor(uint32_t text);
    bool SetAlarmColors(uint32_t text, uint32_t background);
    // Tool-tip texts; true when the tip shown changed its text source (the tip is updated).
    bool SetTipText(const QString &text);
    bool SetAlarmTipText(const QString &text);

    const std::string &Text() const { return text_; }
    bool Alarm() const { return alarm_; }
    bool Disabled() const { return disabled_; }
    bool Inactive() const { return inactive_; }
    // The tip the cell shows now.
    const QString &CurrentTip() const { return alarm_ ? alarm_tip_ : tip_; }
    // How many times the formatting ran (the cache skips it for unchanged inputs).
    unsigned FormatCount() const { return format_count_; }

    // What painting draws: the background, and the text colour (no text when disabled).
    struct paint_look {
        uint32_t background;
        uint32_t text_color;
        bool draw_text;
    };
    paint_look Paint() const;

  private:
    value_cell_system_colors system_;
    std::string cached_text_;
    int32_t cached_value_ = 0;
    uint8_t cached_decimals_ = 0;
    int cached_target_ = -1;
    int cached_unit_ = -1;
    bool cached_with_unit_ = false;
    bool cached_ = false;

    uint32_t normal_bg_ = kValueCellBlack;
    uint32_t normal_text_ = kValueCellYellow;
    uint32_t inactive_text_;
    uint32_t inactive_alarm_text_;
    uint32_t alarm_bg_ = kValueCellRed;
    uint32_t alarm_text_ = kValueCellWhite;

    bool alarm_ = false;
    bool disabled_ = false;
    bool inactive_ = false;
    std::string text_;
    QString tip_, alarm_tip_;
    unsigned format_count_ = 0;
};

class CStaticTextDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit CStaticTextDisplay(QWidget *parent = nullptr);

    CStaticTextDisplayState &State() { return state_; }

    void SetText(const QString &text);
    void SetText(const std::string &text);
    void ClearText() { SetText(QString()); }
    void FormatText(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void SetFixedValue(int32_t value, int decimals, const char *unit, unsigned flags);
    void SetIPv4Address(const uint8_t *bytes);
    void SetIPv6Address(const uint8_t *bytes, unsigned prefix);
    void SetMacAddress(const uint8_t *bytes);
    void SetTableText(const std::vector<std::string> &table, unsigned index, int blank_side);
    void SetValue(int32_t value, uint8_t decimals, int kind, int unit_code, bool with_unit);
    void SetAlarm(bool alarm);
    void SetEnabled(bool enabled, bool inactive);
    void SetColors(uint32_t text, uint32_t background);
    void SetDefaultColors();
    void SetTextColor(uint32_t text);
    void SetAlarmColors(uint32_t text, uint32_t background);
    void SetTipText(const QString &text);
    void SetAlarmTipText(const QString &text);
    void SetBold(bool bold);
    // -1 from the widget's own alignment (left), 0 left, 1 centre, 2 right.
    void SetAlignment(int alignment) { alignment_ = alignment; update(); }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void Changed(bool changed);
    void UpdateTip();

    CStaticTextDisplayState state_;
    int alignment_ = -1;
};
