// The screen and control records, the value-writing rule, the refresh throttle after an own
// write, the control description and the factory, without a display.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>

#include "common/sys/time.h"
#include "screens/collective_control.h"
#include "screens/screen_model.h"

namespace {

// SetDefaults picks its values by control_type, so the type has to be set before the call. The
// record is returned by value, which moves or elides it; the chart lists hold unique_ptr and
// cannot be copied that way.
CCollectiveControlType scm_record(const char *type)
{
    CCollectiveControlType r;
    r.control_type = type;
    r.SetDefaults();
    return r;
}

} // namespace

TEST(ScreenModel, NewRecordsHaveTheDefaultsOfTheirType)
{
    // A record that has only been constructed already has a usable 100x100 rectangle and is view
    // only, before any type is set.
    CCollectiveControlType plain;
    EXPECT_EQ(plain.left, 100);
    EXPECT_EQ(plain.top, 100);
    EXPECT_EQ(plain.right, 200);
    EXPECT_EQ(plain.bottom, 200);
    EXPECT_EQ(plain.control_id, 0);
    EXPECT_EQ(plain.var_control_mode, 0);

    // auto copies the settings block out of the temporary record, so it stays valid after that
    // record is gone. The same holds for the other types below.
    auto st = scm_record(COLLECTIVE_CONTROL_TYPE_STATIC).settings;
    EXPECT_STREQ(st.static_text, "abcd");
    EXPECT_EQ(st.horz_alignment, 2);
    EXPECT_STREQ(st.font_name, "");
    EXPECT_EQ(st.font_wieght, 0);

    auto hl = scm_record(COLLECTIVE_CONTROL_TYPE_HYPERLINK).settings;
    EXPECT_STREQ(hl.static_text, "link");
    // Red sits in the lowest byte and blue in bits 16-23, so pure blue is 255 << 16 = 0xFF0000.
    EXPECT_EQ(hl.text_color, 0xFF0000u); // RGB(0,0,255)
    EXPECT_EQ(hl.font_height, -21);
    EXPECT_STREQ(hl.font_name, "Arial");
    EXPECT_EQ(hl.font_wieght, 400);
    EXPECT_EQ(hl.horz_alignment, 0);

    auto ed = scm_record(COLLECTIVE_CONTROL_TYPE_EDIT).settings;
    EXPECT_EQ(ed.bk_color, 0u);
    EXPECT_EQ(ed.bk_alarm_color[0], ScreenRgb(255, 0, 0));
    EXPECT_EQ(ed.bk_alarm_color[1], ScreenRgb(204, 0, 0));
    EXPECT_EQ(ed.bk_alarm_color[2], ScreenRgb(0, 128, 204));
    EXPECT_EQ(ed.bk_alarm_color[3], ScreenRgb(0, 0, 255));
    EXPECT_EQ(ed.text_color, ScreenRgb(255, 255, 0));
    EXPECT_EQ(ed.edit_color, ScreenRgb(0, 255, 0));
    EXPECT_EQ(ed.font_height, -11);
    EXPECT_EQ(ed.font_wieght, 400);
    EXPECT_EQ(ed.alarm[0] + ed.alarm[3] + ed.show_unit, 0);

    auto am = scm_record(COLLECTIVE_CONTROL_TYPE_ANALOG_METER).settings;
    EXPECT_EQ(am.range_min, 0);
    EXPECT_EQ(am.range_max, 100);

    auto kn = scm_record(COLLECTIVE_CONTROL_TYPE_KNOB).settings;
    EXPECT_EQ(kn.scale_major, 2);
    EXPECT_EQ(kn.scale_minor, 10);
    EXPECT_EQ(kn.color_theme, 1);
    EXPECT_EQ(kn.pointer_style, 0);
    EXPECT_EQ(kn.range_color_left[0], ScreenRgb(46, 139, 87));
    EXPECT_EQ(kn.range_color_right[0], ScreenRgb(50, 205, 50));
    EXPECT_EQ(kn.range_color_left[1], ScreenRgb(255, 255, 160));
    EXPECT_EQ(kn.range_color_right[2], ScreenRgb(255, 0, 0));
    EXPECT_EQ(kn.range_color_left[2], ScreenRgb(165, 42, 42));
    // The three bands meet without gaps, each maximum being the next minimum, and together they
    // span 0 to 100. They are disabled by default, so the colours and limits are only prepared.
    const double mins[3] = {0, 20, 80}, maxs[3] = {20, 80, 100};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kn.range_color_min[i], mins[i]);
        EXPECT_EQ(kn.range_color_max[i], maxs[i]);
        EXPECT_EQ(kn.range_color_enable[i], 0);
    }

    auto sl = scm_record(COLLECTIVE_CONTROL_TYPE_SLIDE).settings;
    EXPECT_EQ(sl.range_max, 100);
    EXPECT_EQ(sl.color_fill, ScreenRgb(0, 0, 255));
    EXPECT_EQ(sl.fill_enable, 1);
    EXPECT_EQ(sl.reverse_filling + sl.reverse_scale, 0);
    EXPECT_EQ(sl.color_theme, 1);

    auto bt = scm_record(COLLECTIVE_CONTROL_TYPE_BUTTON).settings;
    EXPECT_EQ(bt.labels_enable, 1);
    EXPECT_EQ(bt.show_thumb, 1);
    EXPECT_EQ(bt.style, 3);
    EXPECT_EQ(bt.color_thumb, ScreenRgb(211, 211, 211));
    EXPECT_EQ(bt.color_on_gradient, ScreenRgb(30, 144, 255));
    EXPECT_EQ(bt.color_off_gradient, ScreenRgb(192, 192, 192));
    EXPECT_STREQ(bt.name_turn_on, "On");
    EXPECT_STREQ(bt.name_turn_off, "Off");
    EXPECT_EQ(bt.value_threshold, 0.5);
    EXPECT_EQ(bt.value_on, 1);
    EXPECT_EQ(bt.value_off, 0);

    auto wi = scm_record(COLLECTIVE_CONTROL_TYPE_WIND).settings;
    EXPECT_EQ(wi.show_value, 1);
    EXPECT_EQ(wi.show_inverted, 0);

    // The block is zeroed first: a record that changes type keeps nothing of the old one.
    CCollectiveControlType r = scm_record(COLLECTIVE_CONTROL_TYPE_BUTTON);
    r.control_type = COLLECTIVE_CONTROL_TYPE_GRAPH;
    // Assigning control_type does not touch the settings by itself; this call replaces the
    // button's block.
    r.SetDefaults();
    collective_settings_t zero{};
    // The graph type sets no defaults of its own, so the whole block must compare as zero bytes. A
    // leftover such as the button's "On" text or its 0.5 threshold would show up here.
    EXPECT_EQ(memcmp(&r.settings, &zero, sizeof zero), 0);
}

TEST(ScreenModel, VariableNamesAndDeepCopiesOfChartLists)
{
    CCollectiveControlType r = scm_record(COLLECTIVE_CONTROL_TYPE_GRAPH);
    r.AddVarName("S/a");
    r.AddVarName("S/b");
    // Reading past the end of the list gives an empty text, so callers need not check the index
    // first.
    EXPECT_EQ(r.GetVarName(5), "");
    EXPECT_EQ(r.GetVarFullDisplayName(5), "");
    // Setting an index beyond the end grows the list: with two names present, index 3 makes the
    // count 4 and leaves an empty name at index 2.
    r.SetVarName(3, "S/d");
    EXPECT_EQ(r.GetVarCount(), 4u);
    EXPECT_EQ(r.GetVarName(2), "");
    // Removal past the end is ignored. Removing index 0 shifts the rest down, so "S/b" moves from
    // 1 to 0.
    r.RemoveVarName(9);
    r.RemoveVarName(0);
    EXPECT_EQ(r.GetVarName(0), "S/b");

    auto s = std::make_unique<collective_series_t>();
    ScreenSetText(s->series_name, "temp");
    r.series.push_back(std::move(s));
    r.axes.push_back(std::make_unique<collective_axis_t>());
    {
        // The copy lives in its own block so that it is destroyed before r is checked again. If
        // the two shared series objects, r would then be left with a freed pointer.
        CCollectiveControlType copy;
        copy.CopyFrom(r);
        ASSERT_EQ(copy.series.size(), 1u);
        EXPECT_NE(copy.series[0].get(), r.series[0].get());
        // Clearing the variable names also drops the series, here those of the copy only.
        copy.ClearVarNames();
        EXPECT_TRUE(copy.series.empty());
    }
    ASSERT_EQ(r.series.size(), 1u);
    EXPECT_STREQ(r.series[0]->series_name, "temp");
    EXPECT_EQ(r.axes.size(), 1u);

    // A record of another type takes no chart lists from a copy.
    CCollectiveControlType knob = scm_record(COLLECTIVE_CONTROL_TYPE_KNOB);
    // The series is put in by hand so that the copy has something to leave out; with an empty
    // source list the check below would prove nothing.
    knob.series.push_back(std::make_unique<collective_series_t>());
    CCollectiveControlType target;
    target.CopyFrom(knob);
    EXPECT_TRUE(target.series.empty());
    EXPECT_EQ(target.control_type, COLLECTIVE_CONTROL_TYPE_KNOB);

    // Four bytes hold three characters and the terminator, so a longer text is cut and still ends
    // properly.
    char field[4];
    ScreenSetText(field, "abcdef");
    EXPECT_STREQ(field, "abc");
}

TEST(ScreenModel, ScreenResetKeepsNameAndPictureAndUsersUnlessAsked)
{
    CCollectiveScreen screen;
    EXPECT_EQ(screen.name, "Ekran 1");
    EXPECT_EQ(screen.background_mode, 1);
    EXPECT_EQ(screen.width, 400);
    screen.name = "Hala";
    screen.picture_file = "tlo.png";
    screen.users = {"jan"};
    screen.version = 7;
    screen.width = 10;
    screen.records.push_back(scm_record(COLLECTIVE_CONTROL_TYPE_WIND));
    // Reset(false) returns the version, the size and the records to their starting state, but
    // leaves the name, the picture file and the user list alone. The values set above differ from
    // the defaults, so both effects can be seen.
    screen.Reset(false);
    EXPECT_EQ(screen.name, "Hala");
    EXPECT_EQ(screen.picture_file, "tlo.png");
    EXPECT_EQ(screen.users.size(), 1u);
    EXPECT_EQ(screen.version, 0);
    EXPECT_EQ(screen.width, 400);
    EXPECT_TRUE(screen.records.empty());
    screen.Reset(true);
    EXPECT_TRUE(screen.users.empty());

    CCollectiveScreen other;
    other.name = "Kopia";
    other.records.push_back(scm_record(COLLECTIVE_CONTROL_TYPE_KNOB));
    other.users = {"ala", "ola"};
    // Reset(true) has just emptied both lists, so the counts 1 and 2 can only come from the other
    // screen. CopyFrom brings the name, the records and the users along.
    screen.CopyFrom(other);
    EXPECT_EQ(screen.name, "Kopia");
    EXPECT_EQ(screen.records.size(), 1u);
    EXPECT_EQ(screen.users.size(), 2u);
}

// EncodeScreenValue multiplies by ten to the power of decimals, rounds, checks the range of the
// type letter and only then writes the five-byte cell. The range check applies to the rounded
// number: 65.535 with three decimals becomes 65535 and fits 'w', while 65.536 becomes 65536 and is
// refused.
TEST(ScreenModel, ValueWritingRuleOverTheTypeLetters)
{
    struct encode_case {
        double value;
        char type;
        int decimals;
        bool ok;
        uint32_t bits; // bytes 0-3 little-endian
    };
    // Narrow negative values are not sign-extended into the upper bytes: -128 as 'c' gives 0x80,
    // and -3277 as 'x' gives 65536 - 3277 = 0xF333, with the bytes above left zero.
    const encode_case cases[] = {
        {12.34, 's', 1, true, 123},
        {1.15, 's', 2, true, 115}, // rounded, not cut to 114
        {-1.15, 's', 2, true, static_cast<uint32_t>(-115)},
        {0.5, 'D', 0, true, 1},    // halves away from zero
        {-0.5, 'T', 0, true, static_cast<uint32_t>(-1)},
        {2147483647, 's', 0, true, 0x7FFFFFFF},
        {2147483648.0, 's', 0, false, 0},
        {-2147483648.0, 'D', 0, true, 0x80000000u},
        {-2147483649.0, 'T', 0, false, 0},
        {255, 'b', 0, true, 255},
        {300, 'b', 0, false, 0},    // no wrapping
        {25.55, 'b', 1, false, 0},  // 255.5 rounds to 256
        {-1, 'b', 0, false, 0},
        {-128, 'c', 0, true, 0x80},
        {1.27, 'c', 2, true, 127},
        {1.28, 'c', 2, false, 0},
        {65.535, 'w', 3, true, 65535},
        {65.536, 'w', 3, false, 0},
        {-3.2768, 'x', 3, true, 0xF333}, // -3276.8 rounds to -3277
        {-32.768, 'x', 3, true, 0x8000},
        {32.768, 'x', 3, false, 0},
        {4294967.295, 'u', 3, true, 0xFFFFFFFFu},
        {-0.001, 'u', 3, false, 0},  // a negative does not wrap
        {-0.0004, 'u', 3, true, 0},  // rounds to zero
        {std::nan(""), 's', 0, false, 0},
        {INFINITY, 'f', 0, false, 0},
        {1e39, 'f', 0, false, 0},
        {12.0, 'r', 1, false, 0},   // letters outside the nine
        {12.0, 'q', 0, false, 0},
        {12.0, '\0', 0, false, 0},
        {1.0, 's', -1, false, 0},
        {1.0, 's', 10, false, 0},
    };
    for (const encode_case &c : cases) {
        // A zero type letter is shown as '0', which keeps a NUL character out of the failure
        // message.
        SCOPED_TRACE(testing::Message() << c.value << " " << (c.type ? c.type : '0') << c.decimals);
        // The filler shows two things: a refused value leaves the cell alone, and an accepted one
        // overwrites all five bytes, even for a one-byte type.
        uint8_t cell[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        ASSERT_EQ(EncodeScreenValue(c.value, c.type, c.decimals, cell), c.ok);
        if (!c.ok) {
            EXPECT_EQ(cell[0], 0xAA); // untouched
            continue;
        }
        // The top byte is cast before the shift because it would otherwise be promoted to a signed
        // int, where a byte of 0x80 or more shifted by 24 does not fit.
        uint32_t bits = cell[0] | cell[1] << 8 | cell[2] << 16 | static_cast<uint32_t>(cell[3]) << 24;
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(cell[4], 0);
    }
    // 'f' stores the unscaled value whatever the decimals.
    for (int d = 0; d <= 3; ++d) {
        // The encoder has to fill the cell completely, since it starts uninitialised here. With
        // scaling, d = 2 would give 1234 instead of 12.34.
        uint8_t cell[5];
        ASSERT_TRUE(EncodeScreenValue(12.34, 'f', d, cell));
        float f;
        memcpy(&f, cell, sizeof f);
        EXPECT_FLOAT_EQ(f, 12.34f);
        EXPECT_EQ(cell[4], 0);
    }
    // Every decimals 0-3 scales by its power of ten.
    const uint32_t scaled[4] = {2, 15, 153, 1526};
    for (int d = 0; d <= 3; ++d) {
        uint8_t cell[5];
        ASSERT_TRUE(EncodeScreenValue(1.5264, 'w', d, cell));
        EXPECT_EQ(static_cast<uint32_t>(cell[0] | cell[1] << 8), scaled[d]) << d;
    }
}

namespace {

// A control without a window, counting its refreshes.
class scm_fake_control : public CCollectiveControl {
  public:
    bool CreateControl(QWidget *parent, const std::string &, bool, bool) override
    {
        // Failing before SetControlWindow leaves the control without any window, which is the case
        // the factory must answer with an empty pointer.
        if (scm_fail_create) return false;
        SetControlWindow(new QWidget(parent));
        return true;
    }
    void UpdateValue() override { ++updates; }
    int updates = 0;
    // The switch is static because the factory constructs the control itself, so a test has no
    // instance to set up beforehand. It is shared by all instances and must be put back after use.
    static inline bool scm_fail_create = false;
};

} // namespace

// Each step removes one reason for refusal and meets the next: first the mode, then the missing
// link, then the unknown site.
TEST(ScreenModel, WritesRefusedOutsideControlModeOrWithoutALink)
{
    scm_fake_control c;
    c.Record() = scm_record(COLLECTIVE_CONTROL_TYPE_KNOB);
    EXPECT_FALSE(c.WriteValue(1, 1)); // view only, no link
    c.Record().var_control_mode = 1;
    EXPECT_FALSE(c.WriteValue(1, 1)); // no link
    c.Record().AddVarName("NoSuchSite/var");
    // Links are built from the names in the record. A link is made even when its site does not
    // exist, so the count is 1 while writing still fails.
    c.RebuildVarLinks();
    EXPECT_EQ(c.GetLinkCount(), 1u);
    EXPECT_FALSE(c.WriteValue(1, 1)); // the site is not found
    EXPECT_FALSE(c.CanRefresh());     // nor has the link a value
}

TEST(ScreenModel, RefreshWaitsForTwoUpdatesOrThreeSecondsAfterAnOwnWrite)
{
    // The fake clock must be in place before NoteOwnWrite, so that the write time and the later
    // checks use the same clock.
    sys_fake_clock_install(100000, 1800000000u, 0);
    scm_fake_control c;
    EXPECT_TRUE(c.RefreshAllowedAt(0)); // no write yet
    c.NoteOwnWrite(5);
    struct step {
        uint64_t advance_ms;
        uint32_t counter;
        bool allowed;
    };
    // The write was noted at counter 5, so 6 is one update and still waits, while 7 is the second
    // and passes. Time adds up over the steps: at 2999 ms counter 6 is still refused, and one more
    // millisecond reaches 3000 and lets it through.
    const step steps[] = {
        {0, 5, false}, {0, 6, false}, {0, 7, true}, {2999, 6, false}, {1, 6, true},
    };
    for (const step &s : steps) {
        sys_fake_clock_advance(s.advance_ms);
        EXPECT_EQ(c.RefreshAllowedAt(s.counter), s.allowed) << s.counter;
    }
    // Noting a write again restarts both conditions, although the earlier three seconds had run
    // out. Counted modulo 2^32, 0 is one update after 0xFFFFFFFF and 1 is the second.
    c.NoteOwnWrite(0xFFFFFFFFu); // the counter wraps
    EXPECT_FALSE(c.RefreshAllowedAt(0));
    EXPECT_TRUE(c.RefreshAllowedAt(1));
    // EXPECT checks do not leave the test early, so the clock is removed even after a failed step
    // and does not reach later tests.
    sys_fake_clock_remove();
}

TEST(ScreenModel, DescriptionsByVariableCount)
{
    scm_fake_control c;
    c.Record() = scm_record(COLLECTIVE_CONTROL_TYPE_STATIC);
    c.Record().left = 10;
    c.Record().top = 20;
    c.Record().right = 110;
    c.Record().bottom = 70;
    // The size comes from the edges, 110 - 10 by 70 - 20, and the position is left:top. Without
    // variables that part of the text is left out entirely.
    EXPECT_EQ(c.GetDescription(), "Typ kontolki: tekst, rozmiar: 100x50, pozycja: 10:20");
    c.Record().control_type = COLLECTIVE_CONTROL_TYPE_KNOB;
    c.Record().AddVarName("var1");
    EXPECT_EQ(c.GetDescription(), "Typ kontolki: pokrętło, zmienna: var1, rozmiar: 100x50, pozycja: 10:20");
    // A type without a display name leaves its place empty, and the rest is still written. With
    // more than one variable only the first is named, followed by dots.
    c.Record().control_type = "COLLECTIVE_CONTROL_TYPE_NI_KNOB";
    c.Record().AddVarName("var2");
    EXPECT_EQ(c.GetDescription(), "Typ kontolki: , zmienne: var1..., rozmiar: 100x50, pozycja: 10:20");
}

TEST(ScreenModel, FactoryMakesOnlyRegisteredTypesThatCreateTheirWindow)
{
    // Registration accepts only known type names and reports a refusal through its result.
    EXPECT_FALSE(RegisterCollectiveControlClass("COLLECTIVE_CONTROL_TYPE_NI_KNOB",
                                                [] { return std::make_unique<scm_fake_control>(); }));
    ASSERT_TRUE(RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_WIND,
                                               [] { return std::make_unique<scm_fake_control>(); }));
    QWidget parent;
    CCollectiveControlType r = scm_record(COLLECTIVE_CONTROL_TYPE_WIND);
    r.AddVarName("S/v");
    r.left = 5;
    r.top = 6;
    r.right = 55;
    r.bottom = 26;
    auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", &parent);
    ASSERT_TRUE(control);
    // The cast is valid because the function registered above for this type makes scm_fake_control
    // objects.
    auto *fake = static_cast<scm_fake_control *>(control.get());
    EXPECT_EQ(fake->updates, 1);
    EXPECT_EQ(control->GetLinkCount(), 1u);
    EXPECT_EQ(control->GetFocusWindow(), &parent);
    ASSERT_TRUE(control->GetControlWindow());
    // The window takes left and top as its position and the edge differences as its size: 55 - 5 =
    // 50 and 26 - 6 = 20.
    EXPECT_EQ(control->GetControlWindow()->geometry(), QRect(5, 6, 50, 20));
    // The last two arguments are subtracted for the window only: 15 - 10 and 16 - 10 put it back
    // at 5,6, while the record keeps the unshifted 15.
    control->SetControlRect(15, 16, 65, 36, 10, 10);
    EXPECT_EQ(control->GetControlWindow()->geometry(), QRect(5, 6, 50, 20));
    EXPECT_EQ(control->Record().left, 15);

    // A new control gets no links until its variable is chosen.
    auto fresh = CreateCollectiveControl(nullptr, &parent, r, true, true, "Ekran 1", &parent);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetLinkCount(), 0u);

    scm_fake_control::scm_fail_create = true;
    EXPECT_FALSE(CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", &parent));
    // Cleared before the next check, so that the refusal there comes from the unregistered type
    // and not from the failing window.
    scm_fake_control::scm_fail_create = false;
    r.control_type = "COLLECTIVE_CONTROL_TYPE_NI_KNOB";
    EXPECT_FALSE(CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", &parent));
}

TEST(ScreenModel, BackgroundUnderAControlIsTiledFromTheScreenOrigin)
{
    // Each of the twelve pixels gets its own colour, so a shift by even one pixel in either
    // direction is noticed.
    QImage picture(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgb(x * 60, y * 100, 7));
    EXPECT_TRUE(CCollectiveControl::CopyScreenBackground(nullptr, 0, 0, 5, 5).isNull());
    // The first case starts on the picture's last pixel and wraps both ways, the second is exactly
    // one tile, the third starts beyond the picture (9 % 4 = 1, 7 % 3 = 1) and the last spans
    // three tiles across.
    const struct {
        int x, y, w, h;
    } cases[] = {{3, 2, 6, 5}, {0, 0, 4, 3}, {9, 7, 1, 1}, {1, 0, 11, 2}};
    for (const auto &c : cases) {
        QImage out = CCollectiveControl::CopyScreenBackground(&picture, c.x, c.y, c.w, c.h);
        // The size is asserted first because the loops below read every pixel of the expected
        // area.
        ASSERT_EQ(out.size(), QSize(c.w, c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(out.pixel(x, y), picture.pixel((c.x + x) % 4, (c.y + y) % 3)) << c.x << "," << c.y << " at " << x << "," << y;
    }
}

TEST(ScreenModel, NoValueFrameOutsideTheEditorAndSelectionFrame)
{
    struct frame_case {
        int no_value, edit_mode, selected;
        QRgb corner; // the top-left square
    };
    const frame_case cases[] = {
        {1, 0, 0, qRgb(255, 0, 0)},
        {1, 1, 0, qRgb(255, 255, 255)},     // the editor shows no red frame
        {0, 1, 1, qRgb(153, 180, 209)},     // the selection's corner squares
        {0, 0, 0, qRgb(255, 255, 255)},
    };
    for (const frame_case &c : cases) {
        scm_fake_control control;
        control.SetEditMode(c.edit_mode);
        control.SetSelected(c.selected);
        // A new control counts as having no value, so only the cases that do have one need a call.
        if (!c.no_value) control.SetNoValue(0);
        QImage image(30, 20, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is filled to make the untouched pixels known.
        image.fill(Qt::white);
        {
            // The painter ends when this block closes, before the image's pixels are read.
            QPainter p(&image);
            control.DrawFrames(p, 30, 20);
        }
        EXPECT_EQ(image.pixel(1, 1), c.corner) << c.no_value << c.edit_mode << c.selected;
        EXPECT_EQ(image.pixel(29, 19), c.corner) << "bottom right";
        EXPECT_EQ(image.pixel(15, 10), qRgb(255, 255, 255)); // the inside stays
    }
}
