/*
 * Turns the values that views push into text and colours for one cell, and schedules a repaint
 * when one of them differs from before. Text, colour and flag calls on the widget go to its
 * CStaticTextDisplayState, whose setters compare, store and return true on a change; the widget
 * then updates itself or its tool tip. Measured values take a longer path: preferred unit,
 * conversion, rounding back to a scaled integer and formatting, with a cache that skips the last
 * three while the inputs stay the same. Painting asks the state for one finished look, so the
 * priority of disabled, inactive and alarm is decided in one place.
 */
#include "controls/value_cell.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "common/convert.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "controls/format.h"
#include "controls/text_progress.h"

namespace {

// Red goes into the low byte, the reverse of QRgb: pure red gives 0x0000FF and yellow 0x00FFFF,
// like the header's constants. Alpha is dropped.
uint32_t value_cell_colorref(const QColor &c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// The text shown when a value cannot be converted to the unit asked for.
const char kValueCellNoConversion[] = " ??? ";

} // namespace

value_cell_system_colors value_cell_colors_of_system() {
    value_cell_system_colors c;
    // The cast yields null without an application object and also for a plain QCoreApplication,
    // which has no widget palette; the struct's fixed defaults are returned then.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) return c;
    QPalette p = QApplication::palette();
    c.button_text = value_cell_colorref(p.color(QPalette::Active, QPalette::ButtonText));
    c.button_face = value_cell_colorref(p.color(QPalette::Active, QPalette::Button));
    c.gray_text = value_cell_colorref(p.color(QPalette::Disabled, QPalette::WindowText));
    c.button_shadow = value_cell_colorref(p.color(QPalette::Active, QPalette::Dark));
    return c;
}

// The system colours are copied once, so a later palette change does not reach an existing cell.
// The two inactive text colours have no setter and keep these values.
CStaticTextDisplayState::CStaticTextDisplayState(const value_cell_system_colors &system)
    : system_(system), inactive_text_(system.gray_text),
      inactive_alarm_text_(system.button_shadow) {}

// Falls back to the value's own unit when there is no configuration or when it answers 0. SetValue
// calls this too, to notice that the preferred unit has changed.
int CStaticTextDisplayState::TargetUnit(int kind, int unit_code) {
    CClientConfig *cfg = GetClientConfig();
    int target = cfg != nullptr ? cfg->GetUnit(kind, unit_code) : unit_code;
    return target != 0 ? target : unit_code;
}

void CStaticTextDisplayState::FormatValue(std::string &out, int32_t value, uint8_t decimals,
                                          int kind, int unit_code, bool with_unit) {
    int target = TargetUnit(kind, unit_code);
    // The mask leaves 0 to 127, so the later cast to int8_t cannot turn the count negative.
    int dec = (decimals & 0x80) != 0 ? 0 : decimals;
    double scaled = value;
    for (int i = 0; i < dec; i++) scaled /= 10.0;
    double converted = 0;
    int8_t new_dec = 0;
    if (!unit_convert(scaled, static_cast<uint32_t>(unit_code), static_cast<uint32_t>(target),
                      static_cast<int8_t>(dec), &converted, &new_dec)) {
        out = kValueCellNoConversion;
        return;
    }
    // The converter may return another number of decimals than it was given; a negative one would
    // make no sense to the scaling and formatting below.
    if (new_dec < 0) new_dec = 0;
    const char *unit = "";
    if (with_unit) {
        unit = unit_name(static_cast<uint32_t>(target), ControlsLatinUnitNames());
    }
    // Back to a scaled integer for format_number: 70.7 with one decimal becomes 707. Rounding
    // matters because the product may land just below the whole number, and a plain cast would
    // then lose one in the last digit.
    double factor = 1;
    for (int i = 0; i < new_dec; i++) factor *= 10.0;
    double raw = std::round(converted * factor);
    // A value beyond 32 bits cannot be shown as a scaled number.
    if (!(raw >= INT32_MIN && raw <= INT32_MAX)) {
        out = kValueCellNoConversion;
        return;
    }
    char buffer[FORMAT_BUFFER_SIZE];
    format_number(buffer, sizeof buffer, static_cast<int32_t>(raw), new_dec, unit,
                  format_flag_lead_blank | format_flag_trail_blank);
    out = buffer;
}

bool CStaticTextDisplayState::SetText(const std::string &text) {
    if (text == text_) return false;
    text_ = text;
    return true;
}

// The cached text is kept apart from the shown text, so a SetText in between does not spoil the
// cache.
bool CStaticTextDisplayState::SetValue(int32_t value, uint8_t decimals, int kind, int unit_code,
                                       bool with_unit) {
    int target = TargetUnit(kind, unit_code);
    // The target unit is compared as well, so an unchanged value is formatted again after the user
    // picks another unit. The kind needs no comparison, since it affects the text only through the
    // target. The cached_ flag forces the first call to format whatever its inputs are.
    if (!cached_ || value != cached_value_ || decimals != cached_decimals_ ||
        target != cached_target_ || unit_code != cached_unit_ || with_unit != cached_with_unit_) {
        FormatValue(cached_text_, value, decimals, kind, unit_code, with_unit);
        format_count_++;
        cached_ = true;
        cached_value_ = value;
        cached_decimals_ = decimals;
        cached_target_ = target;
        cached_unit_ = unit_code;
        cached_with_unit_ = with_unit;
    }
    // Runs on a cache hit too: it puts the value back if another setter replaced the text
    // meanwhile, and otherwise returns false.
    return SetText(cached_text_);
}

// A side other than 1 or 2 adds no blank. With three strings, index 7 and side 1 the text is " 7".
bool CStaticTextDisplayState::SetTableText(const std::vector<std::string> &table, unsigned index,
                                           int blank_side) {
    const char *before = blank_side == 1 ? " " : "";
    const char *after = blank_side == 2 ? " " : "";
    char buffer[FORMAT_BUFFER_SIZE];
    if (index < table.size())
        FormatBuffer(buffer, "%s%s%s", before, table[index].c_str(), after);
    else
        FormatBuffer(buffer, "%s%u%s", before, index, after);
    return SetText(buffer);
}

bool CStaticTextDisplayState::SetAlarm(bool alarm) {
    if (alarm == alarm_) return false;
    alarm_ = alarm;
    return true;
}

// Both flags are stored together, and a change in either one counts. When both are set, Paint lets
// disabled win.
bool CStaticTextDisplayState::SetEnabled(bool enabled, bool inactive) {
    if (disabled_ == !enabled && inactive_ == inactive) return false;
    disabled_ = !enabled;
    inactive_ = inactive;
    return true;
}

// Compares the stored normal colours, not the visible ones, so it also returns true while an alarm
// or inactive look covers them.
bool CStaticTextDisplayState::SetColors(uint32_t text, uint32_t background) {
    if (text == normal_text_ && background == normal_bg_) return false;
    normal_text_ = text;
    normal_bg_ = background;
    return true;
}

bool CStaticTextDisplayState::SetDefaultColors() {
    return SetColors(system_.button_text, system_.button_face);
}

bool CStaticTextDisplayState::SetTextColor(uint32_t text) {
    if (text == normal_text_) return false;
    normal_text_ = text;
    return true;
}

bool CStaticTextDisplayState::SetAlarmColors(uint32_t text, uint32_t background) {
    if (text == alarm_text_ && background == alarm_bg_) return false;
    alarm_text_ = text;
    alarm_bg_ = background;
    return true;
}

bool CStaticTextDisplayState::SetTipText(const QString &text) {
    if (text == tip_) return false;
    tip_ = text;
    return true;
}

bool CStaticTextDisplayState::SetAlarmTipText(const QString &text) {
    if (text == alarm_tip_) return false;
    alarm_tip_ = text;
    return true;
}

// Disabled comes first and hides the text, so the 0 given as its text colour is not drawn.
CStaticTextDisplayState::paint_look CStaticTextDisplayState::Paint() const {
    if (disabled_) return {system_.button_face, 0, false};
    // An inactive alarm keeps the alarm background and dims only its text, so the alarm stays
    // visible; inactive without alarm uses the button face. Both choices must test the combined
    // case first, or the plain inactive branch would take it.
    uint32_t bg = inactive_ && alarm_ ? alarm_bg_
                  : inactive_         ? system_.button_face
                  : alarm_            ? alarm_bg_
                                      : normal_bg_;
    uint32_t fg = inactive_ && alarm_ ? inactive_alarm_text_
                  : inactive_         ? inactive_text_
                  : alarm_            ? alarm_text_
                                      : normal_text_;
    return {bg, fg, true};
}

// ---- the widget ----------------------------------------------------------------------------

CStaticTextDisplay::CStaticTextDisplay(QWidget *parent) : QWidget(parent) {
    // The cell paints every pixel of itself: a change repaints the cell alone, never what lies
    // beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetBold(true);
}

// update() only posts a paint request, and Qt merges pending ones, so several setters in a row
// normally cost a single repaint.
void CStaticTextDisplay::Changed(bool changed) {
    if (changed) update();
}

void CStaticTextDisplay::UpdateTip() { setToolTip(state_.CurrentTip()); }

void CStaticTextDisplay::SetText(const QString &text) { Changed(state_.SetText(text.toStdString())); }

void CStaticTextDisplay::SetText(const std::string &text) { Changed(state_.SetText(text)); }

// Text longer than the buffer is cut off by vsnprintf, which still terminates it.
void CStaticTextDisplay::FormatText(const char *format, ...) {
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // After an encoding error the buffer's content cannot be relied on, so the cell shows an empty
    // text.
    if (n < 0) buffer[0] = '\0';
    Changed(state_.SetText(buffer));
}

void CStaticTextDisplay::SetFixedValue(int32_t value, int decimals, const char *unit,
                                       unsigned flags) {
    char buffer[FORMAT_BUFFER_SIZE];
    FormatFixedValue(buffer, value, decimals, unit, flags);
    Changed(state_.SetText(buffer));
}

void CStaticTextDisplay::SetIPv4Address(const uint8_t *bytes) {
    char buffer[FORMAT_BUFFER_SIZE];
    FormatIPv4Address(buffer, bytes, true);
    Changed(state_.SetText(buffer));
}

void CStaticTextDisplay::SetIPv6Address(const uint8_t *bytes, unsigned prefix) {
    char buffer[FORMAT_BUFFER_SIZE];
    FormatIPv6Address(buffer, bytes, prefix, true);
    Changed(state_.SetText(buffer));
}

void CStaticTextDisplay::SetMacAddress(const uint8_t *bytes) {
    char buffer[FORMAT_BUFFER_SIZE];
    FormatMacAddress(buffer, bytes);
    Changed(state_.SetText(buffer));
}

void CStaticTextDisplay::SetTableText(const std::vector<std::string> &table, unsigned index,
                                      int blank_side) {
    Changed(state_.SetTableText(table, index, blank_side));
}

void CStaticTextDisplay::SetValue(int32_t value, uint8_t decimals, int kind, int unit_code,
                                  bool with_unit) {
    Changed(state_.SetValue(value, decimals, kind, unit_code, with_unit));
}

// The alarm flag also selects which of the two tips is current, so the tip has to be refreshed
// along with the colours.
void CStaticTextDisplay::SetAlarm(bool alarm) {
    if (!state_.SetAlarm(alarm)) return;
    UpdateTip();
    update();
}

void CStaticTextDisplay::SetEnabled(bool enabled, bool inactive) {
    if (!state_.SetEnabled(enabled, inactive)) return;
    // Passes the state on to Qt's own enabled flag, which governs input; the look comes from the
    // state alone.
    setEnabled(enabled);
    update();
}

void CStaticTextDisplay::SetColors(uint32_t text, uint32_t background) {
    Changed(state_.SetColors(text, background));
}

void CStaticTextDisplay::SetDefaultColors() { Changed(state_.SetDefaultColors()); }

void CStaticTextDisplay::SetTextColor(uint32_t text) { Changed(state_.SetTextColor(text)); }

void CStaticTextDisplay::SetAlarmColors(uint32_t text, uint32_t background) {
    Changed(state_.SetAlarmColors(text, background));
}

// Changing the tip that is not current is harmless: UpdateTip sets the current one again. Nothing
// painted depends on tips, hence no repaint.
void CStaticTextDisplay::SetTipText(const QString &text) {
    if (state_.SetTipText(text)) UpdateTip();
}

void CStaticTextDisplay::SetAlarmTipText(const QString &text) {
    if (state_.SetAlarmTipText(text)) UpdateTip();
}

// The state knows nothing of the font, so there is no comparison here and each call repaints.
void CStaticTextDisplay::SetBold(bool bold) {
    QFont f = font();
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    setFont(f);
    update();
}

void CStaticTextDisplay::paintEvent(QPaintEvent *) {
    // The window's back buffer keeps a refresh of every cell each second from flickering.
    CStaticTextDisplayState::paint_look look = state_.Paint();
    QPainter p(this);
    // The whole rectangle has to be filled, even for a disabled cell: with WA_OpaquePaintEvent Qt
    // does not clear it first, and old pixels would remain.
    p.fillRect(rect(), colorref_to_qcolor(look.background));
    if (look.draw_text) {
        p.setFont(font());
        p.setPen(colorref_to_qcolor(look.text_color));
        // The default of -1 and any other value besides 1 and 2 end up left-aligned.
        Qt::Alignment h = alignment_ == 2   ? Qt::AlignRight
                          : alignment_ == 1 ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
        p.drawText(rect(), static_cast<int>(h | Qt::AlignVCenter),
                   QString::fromStdString(state_.Text()));
    }
}

#include "moc_value_cell.cpp"
