// The controller views' value display: its colours, the alarm's blinking and tips, enabling
// with and without the look reset, and its text helpers.
#include <gtest/gtest.h>

#include <QLabel>

#include "common/sys/time.h"
#include "device/device_display.h"

// Drives one display widget through its public calls and compares the colours, tip, text and
// timers it then reports. Alarm state, tip and colours are linked: SetAlarm swaps tip and colours
// together, while Clear and a resetting Enable also end the alarm. The blink phase comes from the
// system clock, so the alarm test fixes the time first.
TEST(DeviceDisplay, AlarmBlinksAndSwitchesTheTip)
{
    CDeviceDisplay display;
    EXPECT_EQ(display.State().TextColour(), 0x00FFFFu);
    EXPECT_EQ(display.State().BackColour(), 0u);
    EXPECT_TRUE(display.font().bold());
    display.SetTips(QStringLiteral("Temperatura"), QStringLiteral("Alarm temperatury"));
    EXPECT_EQ(display.toolTip(), QStringLiteral("Temperatura"));

    // Installed before the alarm starts, so the phase does not depend on when the test runs.
    // SetAlarm still begins with the phase 0 colours at 550 ms; only the tick moves to phase 1.
    sys_fake_clock_install(0, 1700000000, 550);
    display.SetAlarm(true);
    EXPECT_EQ(display.timer_period(CColorStaticST::kBlinkTimer), 100u);
    EXPECT_EQ(display.toolTip(), QStringLiteral("Alarm temperatury"));
    EXPECT_EQ(display.State().TextColour(), 0xFFFFFFu);
    EXPECT_EQ(display.State().BackColour(), 0x0000FFu);
    display.on_timer(CColorStaticST::kBlinkTimer); // second half of the second: phase 1
    EXPECT_EQ(display.State().TextColour(), 0x000080u);
    EXPECT_EQ(display.State().BackColour(), 0x000080u);
    // The same value again leaves the blinking where it is.
    display.SetAlarm(true);
    EXPECT_EQ(display.State().text_phase, 1);
    display.SetAlarm(false);
    EXPECT_FALSE(display.has_timer(CColorStaticST::kBlinkTimer));
    EXPECT_EQ(display.State().TextColour(), 0x00FFFFu);
    EXPECT_EQ(display.toolTip(), QStringLiteral("Temperatura"));
    // The fake clock outlives the display, so it is removed here or later tests would see the
    // fixed time.
    sys_fake_clock_remove();

    // With no alarm tip given, the normal tip stays during an alarm.
    display.SetTips(QStringLiteral("Wilgotność"));
    display.SetAlarm(true);
    EXPECT_EQ(display.toolTip(), QStringLiteral("Wilgotność"));
    display.Clear();
    EXPECT_FALSE(display.Alarm());
    EXPECT_TRUE(display.text().isEmpty());
}

TEST(DeviceDisplay, EnableKeepsOrResetsTheLook)
{
    CDeviceDisplay display;
    display.SetColors(0x00FF00, 0x202020, 1, 2, 3, 4);
    display.setText(QStringLiteral("21.5"));
    // Already enabled: nothing changes.
    display.Enable(true, true);
    EXPECT_EQ(display.text(), QStringLiteral("21.5"));
    EXPECT_EQ(display.State().TextColour(), 0x00FF00u);
    // Disabled without the reset: text and colours stay.
    display.Enable(false, false);
    EXPECT_FALSE(display.isEnabled());
    EXPECT_EQ(display.text(), QStringLiteral("21.5"));
    display.Enable(true, false);
    // Raised so that the resetting disable below has an alarm to end.
    display.SetAlarm(true);
    display.Enable(false, true);
    EXPECT_TRUE(display.text().isEmpty());
    EXPECT_FALSE(display.Alarm());
    EXPECT_NE(display.State().TextColour(), 0x00FF00u);
    // The reset drops the text but not the colours given to SetColors, which return on enabling.
    display.Enable(true, true);
    EXPECT_EQ(display.State().TextColour(), 0x00FF00u);
    EXPECT_EQ(display.State().BackColour(), 0x202020u);
}

TEST(DeviceDisplay, TextHelpers)
{
    QLabel label;
    CDeviceDisplay::SetWindowTextF(&label, QStringLiteral("%d %s"), 12, "kg");
    EXPECT_EQ(label.text(), QStringLiteral("12 kg"));
    // Longer results are cut: 400 characters become 255.
    CDeviceDisplay::SetWindowTextF(&label, QStringLiteral("%s"), std::string(400, 'x').c_str());
    EXPECT_EQ(label.text().size(), 255);
    // One decimal place turns 215 into 21.5; only the start is compared, leaving the unit's
    // spacing open.
    CDeviceDisplay::SetValueText(&label, 215, 1, "%", 0);
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("21.5"))) << label.text().toStdString();
}
