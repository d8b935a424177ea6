// CDeviceDisplay: the coloured value display of the controller views: one value in yellow on
// black that blinks (white/dark red text on red/dark red) while its alarm is on, with a tip of
// its own for each state, in the bold form of its font.
//
// Colours are Windows RGB values (0x00BBGGRR) as the controls take them.
//
// Threads: user-interface thread only.
#pragma once

#include <QString>

#include <cstdint>

#include "controls/color_controls.h"
#include "ui/strings.h"

class CDeviceDisplay : public CColorStaticST {
    Q_OBJECT
public:
    // The blink speed of the alarm (100 ms).
    static constexpr unsigned kAlarmBlinkSpeed = 2;

    explicit CDeviceDisplay(QWidget *parent = nullptr);

    void SetColors(uint32_t text, uint32_t background, uint32_t blink_text1,
                   uint32_t blink_background1, uint32_t blink_text2, uint32_t blink_background2);
    // Only a change starts or stops the blinking and switches the tip.
    void SetAlarm(bool alarm);
    bool Alarm() const { return alarm_; }
    // The tips of the normal and the alarm state (alarm empty: the normal one).
    void SetTips(const QString &normal, const QString &alarm = QString());
    // No change when the window is already in that state. With reset_look, enabling applies the
    // stored colours again; disabling clears the text, ends the alarm and shows the system's
    // button text on the button face.
    void Enable(bool enable, bool reset_look);
    // Empty text, alarm off.
    void Clear();

    // A window's text from a printf-style format (at most 255 characters).
    template <class... A> static void SetWindowTextF(QWidget *window, const QString &format, const A &...args)
    {
        SetText255(window, vqxw::format_text(format, args...));
    }
    // A window's text: the value with its decimals and unit by the client's value formatting.
    static void SetValueText(QWidget *window, int32_t value, int decimals, const char *unit,
                             unsigned flags);

private:
    static void SetText255(QWidget *window, const QString &text);
    void ApplyColours();

    bool alarm_ = false;
    uint32_t text_ = 0x00FFFF, background_ = 0;
    uint32_t blink_text_[2] = {0xFFFFFF, 0x000080};
    uint32_t blink_background_[2] = {0x0000FF, 0x000080};
    QString tip_, alarm_tip_;
};
