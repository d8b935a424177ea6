// The coloured value display of the controller views.
#include "device/device_display.h"

#include <QLabel>

#include "controls/format.h"

// Keeps the colours, tips and alarm state of a value label and hands them to the base control when
// they change. The stored colours outlive a disabled phase: Enable paints over them in the control
// only, and ApplyColours brings them back. SetAlarm is the one place that starts and stops
// blinking, so Clear and Enable go through it.
CDeviceDisplay::CDeviceDisplay(QWidget *parent) : CColorStaticST(parent)
{
    SetBold(true);
    ApplyColours();
}

void CDeviceDisplay::ApplyColours()
{
    SetTextColor(text_);
    SetBkColor(background_);
    SetBlinkTextColors(blink_text_[0], blink_text_[1]);
    SetBlinkBkColors(blink_background_[0], blink_background_[1]);
}

void CDeviceDisplay::SetColors(uint32_t text, uint32_t background, uint32_t blink_text1,
                               uint32_t blink_background1, uint32_t blink_text2,
                               uint32_t blink_background2)
{
    // The arguments come as text and background pairs per blink phase, but are stored by kind:
    // index 0 is the first phase, index 1 the second.
    text_ = text;
    background_ = background;
    blink_text_[0] = blink_text1;
    blink_text_[1] = blink_text2;
    blink_background_[0] = blink_background1;
    blink_background_[1] = blink_background2;
    ApplyColours();
}

void CDeviceDisplay::SetAlarm(bool alarm)
{
    // Repeated calls with the same state return here, so a periodic refresh does not restart the
    // blinking.
    if (alarm == alarm_)
        return;
    alarm_ = alarm;
    StartTextBlink(alarm, kAlarmBlinkSpeed);
    StartBkBlink(alarm, kAlarmBlinkSpeed);
    setToolTip(alarm ? alarm_tip_ : tip_);
    update();
}

void CDeviceDisplay::SetTips(const QString &normal, const QString &alarm)
{
    tip_ = normal;
    alarm_tip_ = alarm.isEmpty() ? normal : alarm;
    setToolTip(alarm_ ? alarm_tip_ : tip_);
}

void CDeviceDisplay::Enable(bool enable, bool reset_look)
{
    if (isEnabled() == enable)
        return;
    if (reset_look) {
        if (enable) {
            ApplyColours();
        } else {
            setText(QString());
            // The alarm ends before the colours are replaced, so no blinking goes on under the
            // disabled look.
            SetAlarm(false);
            SetTextColor(-1);
            SetBkColor(-1);
        }
    }
    setEnabled(enable);
}

void CDeviceDisplay::Clear()
{
    setText(QString());
    SetAlarm(false);
}

void CDeviceDisplay::SetText255(QWidget *window, const QString &text)
{
    if (window == nullptr)
        return;
    // Counts UTF-16 units; shorter text passes whole.
    const QString cut = text.left(255);
    if (auto *label = qobject_cast<QLabel *>(window))
        label->setText(cut);
    else
        window->setWindowTitle(cut);
}

void CDeviceDisplay::SetValueText(QWidget *window, int32_t value, int decimals, const char *unit,
                                  unsigned flags)
{
    // Zeroed first, so the buffer is a terminated string from the start.
    char buffer[FORMAT_BUFFER_SIZE] = {};
    FormatFixedValue(buffer, value, decimals, unit, flags);
    SetText255(window, QString::fromUtf8(buffer));
}

#include "moc_device_display.cpp"
