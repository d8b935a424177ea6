/*
 * Checks the colour button and the blinking label without a real dialog or real time: a scripted
 * chooser answers for the dialog and a fake clock sets the wall time. The button carries one
 * colour from data exchange through a choice and back, with the owner logging what is reported.
 * The blink rules are first tested on the bare state object, then through the label and its timer.
 * Colours are 0x00BBGGRR, so red sits in the low byte.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "common/sys/time.h"
#include "controls/color_controls.h"
#include "ui/ddx.h"
#include "ui/message.h"

namespace {

// An owner dialog that notes the colour messages it gets.
class ctlcolor_owner : public vqxw::window<QWidget> {
  public:
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override {
        if (msg == WM_COLOR_CHOSEN) got.push_back({static_cast<uint32_t>(wparam), lparam});
        return 0;
    }
    std::vector<std::pair<uint32_t, intptr_t>> got;
};

// The colour dialog answered by the test; put back afterwards.
struct ctlcolor_chooser {
    // The installed callback captures this, so the destructor has to remove it: a later Choose
    // would otherwise write to a vector that is gone. An empty answer stands for Cancel.
    explicit ctlcolor_chooser(std::optional<uint32_t> answer) {
        CColorSelectButton::SetChooser([this, answer](uint32_t current, QWidget *) {
            offered.push_back(current);
            return answer;
        });
    }
    ~ctlcolor_chooser() { CColorSelectButton::SetChooser(nullptr); }
    std::vector<uint32_t> offered;
};

} // namespace

TEST(CtlColorButton, ChoiceIsStoredShownAndReportedOnce) {
    ctlcolor_owner owner;
    CColorSelectButton button(&owner);
    button.resize(20, 10);
    uint32_t colour = 0x0000FF;
    // The flag gives the direction: false copies the variable into the button, true further down
    // copies the button's colour back.
    vqxw::data_exchange load(&owner, false);
    DDX_ColorButton(load, &button, colour);
    EXPECT_EQ(button.grab().toImage().pixelColor(5, 5), QColor(255, 0, 0));
    {
        // Cancelled: nothing changes, nothing is sent.
        ctlcolor_chooser chooser(std::nullopt);
        button.SetOwnerDialog(&owner);
        button.Choose();
        EXPECT_EQ(chooser.offered, std::vector<uint32_t>{0x0000FF});
        EXPECT_TRUE(owner.got.empty());
        EXPECT_EQ(button.GetColor(), 0x0000FFu);
    }
    {
        ctlcolor_chooser chooser(0x00FF00u);
        button.Choose();
        ASSERT_EQ(owner.got.size(), 1u);
        EXPECT_EQ(owner.got[0].first, 0x00FF00u);
        EXPECT_EQ(owner.got[0].second, reinterpret_cast<intptr_t>(&button));
        vqxw::data_exchange save(&owner, true);
        DDX_ColorButton(save, &button, colour);
        EXPECT_EQ(colour, 0x00FF00u);
        // Without an owner nothing is sent.
        button.SetOwnerDialog(nullptr);
        button.Choose();
        // The count is still 1 from the earlier choice. The button's parent is still this owner,
        // so being the parent is not enough to receive the message.
        EXPECT_EQ(owner.got.size(), 1u);
    }
}

TEST(CtlBlinkStatic, PhasesFollowTheWallClockOnEveryTick) {
    struct Case {
        uint32_t ms;
        bool redraw;
        int phase;
    };
    // From phase 0: only the first 100 ms of a second and the 100 ms after its half change it.
    const Case cases[] = {{250, false, 0}, {500, true, 1}, {599, true, 1}, {600, false, 1},
                          {999, false, 1}, {0, true, 0},   {99, true, 0},  {100, false, 0},
                          {550, true, 1}};
    color_blink_state state(0, 0xC0C0C0);
    state.blink_text[0] = 0x111111;
    state.blink_text[1] = 0x222222;
    state.text_blink = true;
    // The cases share one state and depend on their order: 600 expects phase 1 because 599 left it
    // there. Tick returns true throughout a window, even when the phase was already right, as at
    // 599 after 500.
    for (const Case &c : cases) {
        EXPECT_EQ(state.Tick(c.ms), c.redraw) << c.ms;
        EXPECT_EQ(state.text_phase, c.phase) << c.ms;
        EXPECT_EQ(state.TextColour(), c.phase == 0 ? 0x111111u : 0x222222u) << c.ms;
        EXPECT_EQ(state.back_phase, 0);
    }
    state.text_blink = false;
    EXPECT_FALSE(state.Tick(0));
    EXPECT_EQ(state.TextColour(), 0u);

    struct Speed {
        unsigned speed, period;
    };
    // Speeds 0, 1 and 2 select preset periods, while 750 is used as the period itself.
    for (const Speed &s : {Speed{0, 400}, Speed{1, 200}, Speed{2, 100}, Speed{750, 750}})
        EXPECT_EQ(color_blink_period(s.speed), s.period);
}

TEST(CtlBlinkStatic, BothKindsShareOneTimer) {
    sys_fake_clock_install(1000, 1766050000u, 0);
    CColorStaticST label;
    label.SetBlinkTextColors(0x0000FF, 0x00FF00);
    label.SetBlinkBkColors(0x000000, 0xFFFFFF);
    label.StartTextBlink(true, 2);
    label.StartBkBlink(true, 2);
    EXPECT_EQ(label.timer_period(CColorStaticST::kBlinkTimer), 100u);
    // 520 puts the clock inside the 500 to 599 ms window, so the single tick below moves both
    // phases to 1.
    sys_fake_clock_advance(520);
    label.on_timer(CColorStaticST::kBlinkTimer);
    EXPECT_EQ(label.State().text_phase, 1);
    EXPECT_EQ(label.State().back_phase, 1);
    EXPECT_EQ(label.State().BackColour(), 0xFFFFFFu);
    // Switching the text off stops the shared timer, though the background is still on.
    label.StartTextBlink(false, 0);
    EXPECT_FALSE(label.has_timer(CColorStaticST::kBlinkTimer));
    EXPECT_TRUE(label.State().back_blink);
    label.StartBkBlink(true, 750);
    EXPECT_EQ(label.timer_period(CColorStaticST::kBlinkTimer), 750u);
    label.SetTextColor(0x123456);
    // -1 restores the default colour, which is read from a fresh label instead of being repeated
    // here.
    label.SetTextColor(-1);
    EXPECT_EQ(label.State().text_colour, CColorStaticST().State().text_colour);
    sys_fake_clock_remove();
}
