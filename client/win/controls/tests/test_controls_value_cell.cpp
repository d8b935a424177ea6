#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <memory>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "controls/wnd_attr.h"

namespace {

const value_cell_system_colors kCtlCellSystem{0x000001, 0xC0C0C0, 0x808080, 0x404040};

// The preferred units the formatting reads, put back after each test.
class CtlValueCell : public ::testing::Test {
  protected:
    void SetUp() override {
        CClientConfig *cfg = GetClientConfig();
        saved_[0] = cfg->m_tempUnit;
        saved_[1] = cfg->m_pressUnit;
        saved_sep_ = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator('.');
    }
    void TearDown() override {
        CClientConfig *cfg = GetClientConfig();
        cfg->m_tempUnit = saved_[0];
        cfg->m_pressUnit = saved_[1];
        cfg->SetDecimalSeparator(saved_sep_);
    }
    int32_t saved_[2] = {};
    char saved_sep_ = 0;
};

} // namespace

TEST_F(CtlValueCell, ValuesShowInThePreferredUnit) {
    struct Case {
        int temp_unit;
        int press_unit;
        int32_t value;
        uint8_t decimals;
        int kind;
        int unit;
        bool with_unit;
        const char *text;
    };
    const Case cases[] = {
        {unit_fahrenheit, 0, 215, 1, 0, unit_celsius, true, " 70.7 \xC2\xB0" "F "},
        {unit_kelvin, 0, 215, 1, 0, unit_celsius, true, " 294.65 K "},
        {0, 0, 215, 1, 0, unit_celsius, true, " 21.5 \xC2\xB0" "C "},
        {0, 0, 215, 1, 0, unit_celsius, false, " 21.5 "},
        {0, unit_hpa, 1013, 1, 1, unit_kpa, true, " 1013 hPa "},
        // Decimals with the top bit set count as none.
        {0, 0, 215, 0x81, 0, unit_celsius, false, " 215 "},
        // Percent is never converted; a kind outside the table keeps the own unit.
        {0, 0, 455, 1, 2, unit_percent, true, " 45.5 % "},
        {unit_fahrenheit, 0, 5, 0, 9, unit_m_s, true, " 5 m/s "},
        // No conversion between these units.
        {0, unit_hpa, 215, 1, 1, unit_celsius, true, " ??? "},
        {0, 0, -50, 1, 0, unit_celsius, false, " -5.0 "},
    };
    for (const Case &c : cases) {
        GetClientConfig()->m_tempUnit = c.temp_unit;
        GetClientConfig()->m_pressUnit = c.press_unit;
        std::string out;
        CStaticTextDisplayState::FormatValue(out, c.value, c.decimals, c.kind, c.unit,
                                             c.with_unit);
        EXPECT_EQ(out, c.text) << c.value << " kind " << c.kind;
    }
}

TEST_F(CtlValueCell, UnchangedInputsReuseTheCachedText) {
    GetClientConfig()->m_tempUnit = unit_fahrenheit;
    CStaticTextDisplayState cell(kCtlCellSystem);
    EXPECT_TRUE(cell.SetValue(215, 1, 0, unit_celsius, true));
    EXPECT_EQ(cell.Text(), " 70.7 \xC2\xB0" "F ");
    EXPECT_EQ(cell.FormatCount(), 1u);
    // The same call neither formats nor redraws.
    EXPECT_FALSE(cell.SetValue(215, 1, 0, unit_celsius, true));
    EXPECT_EQ(cell.FormatCount(), 1u);
    // The preferred unit changed: formatted again.
    GetClientConfig()->m_tempUnit = 0;
    EXPECT_TRUE(cell.SetValue(215, 1, 0, unit_celsius, true));
    EXPECT_EQ(cell.Text(), " 21.5 \xC2\xB0" "C ");
    EXPECT_EQ(cell.FormatCount(), 2u);
    // Another text shown in between: the cached text is shown again without formatting.
    EXPECT_TRUE(cell.SetText("x"));
    EXPECT_TRUE(cell.SetValue(215, 1, 0, unit_celsius, true));
    EXPECT_EQ(cell.FormatCount(), 2u);
    EXPECT_FALSE(cell.SetValue(215, 1, 0, unit_celsius, true));
    EXPECT_TRUE(cell.SetValue(215, 1, 0, unit_celsius, false));
    EXPECT_EQ(cell.FormatCount(), 3u);

    const std::vector<std::string> table = {"wył.", "zał."};
    EXPECT_TRUE(cell.SetTableText(table, 1, 1));
    EXPECT_EQ(cell.Text(), " zał.");
    EXPECT_TRUE(cell.SetTableText(table, 7, 2));
    EXPECT_EQ(cell.Text(), "7 ");
    EXPECT_TRUE(cell.SetTableText(table, 0, 0));
    EXPECT_EQ(cell.Text(), "wył.");
}

TEST(CtlValueCellState, ColoursFollowAlarmInactiveAndDisabled) {
    struct Case {
        bool alarm;
        bool enabled;
        bool inactive;
        uint32_t background;
        uint32_t text;
        bool draw_text;
    };
    const Case cases[] = {
        {false, true, false, kValueCellBlack, kValueCellYellow, true},
        {true, true, false, kValueCellRed, kValueCellWhite, true},
        {false, true, true, kCtlCellSystem.button_face, kCtlCellSystem.gray_text, true},
        {true, true, true, kValueCellRed, kCtlCellSystem.button_shadow, true},
        {true, false, false, kCtlCellSystem.button_face, 0, false},
        {false, false, true, kCtlCellSystem.button_face, 0, false},
    };
    for (const Case &c : cases) {
        CStaticTextDisplayState cell(kCtlCellSystem);
        cell.SetAlarm(c.alarm);
        cell.SetEnabled(c.enabled, c.inactive);
        CStaticTextDisplayState::paint_look p = cell.Paint();
        EXPECT_EQ(p.background, c.background) << c.alarm << c.enabled << c.inactive;
        EXPECT_EQ(p.draw_text, c.draw_text);
        if (c.draw_text) {
            EXPECT_EQ(p.text_color, c.text) << c.alarm << c.enabled << c.inactive;
        }
    }
    CStaticTextDisplayState cell(kCtlCellSystem);
    EXPECT_FALSE(cell.SetColors(kValueCellYellow, kValueCellBlack));
    EXPECT_TRUE(cell.SetDefaultColors());
    EXPECT_EQ(cell.Paint().background, kCtlCellSystem.button_face);
    EXPECT_EQ(cell.Paint().text_color, kCtlCellSystem.button_text);
    EXPECT_TRUE(cell.SetAlarmColors(0x00FF00, 0x123456));
    cell.SetAlarm(true);
    EXPECT_EQ(cell.Paint().background, 0x123456u);
    // Tips: a text set twice is taken once; the alarm picks its own.
    EXPECT_TRUE(cell.SetTipText("norma"));
    EXPECT_FALSE(cell.SetTipText("norma"));
    EXPECT_TRUE(cell.SetAlarmTipText("alarm"));
    EXPECT_EQ(cell.CurrentTip(), "alarm");
    cell.SetAlarm(false);
    EXPECT_EQ(cell.CurrentTip(), "norma");
}

TEST(CtlValueCellWidget, PaintsItsStateColoursAndTip) {
    CStaticTextDisplay cell;
    cell.resize(80, 20);
    EXPECT_TRUE(cell.font().bold());
    cell.SetText(QStringLiteral("21.5"));
    QImage normal = cell.grab().toImage();
    EXPECT_EQ(normal.pixelColor(1, 1), QColor(0, 0, 0));
    cell.SetAlarm(true);
    EXPECT_EQ(cell.grab().toImage().pixelColor(1, 1), QColor(255, 0, 0));
    cell.SetTipText(QStringLiteral("norma"));
    cell.SetAlarmTipText(QStringLiteral("przekroczenie"));
    EXPECT_EQ(cell.toolTip(), QStringLiteral("przekroczenie"));
    cell.SetAlarm(false);
    EXPECT_EQ(cell.toolTip(), QStringLiteral("norma"));
    cell.SetEnabled(false, false);
    EXPECT_FALSE(cell.isEnabled());
}

TEST(CtlWndAttr, BoldKeepsEverythingButTheWeight) {
    QLabel label(QStringLiteral("Tytuł"));
    QFont f(QStringLiteral("DejaVu Sans"), 11);
    f.setItalic(true);
    label.setFont(f);
    CWndAttr attr;
    EXPECT_FALSE(attr.SetBold(true));
    EXPECT_FALSE(attr.AttachControl(nullptr));
    ASSERT_TRUE(attr.AttachControl(&label));
    ASSERT_TRUE(attr.SetBold(true));
    EXPECT_EQ(label.font().weight(), QFont::Bold);
    EXPECT_TRUE(label.font().italic());
    EXPECT_EQ(label.font().pointSize(), 11);
    ASSERT_TRUE(attr.SetBold(false));
    EXPECT_EQ(label.font().weight(), QFont::Normal);
    EXPECT_EQ(label.font().family(), f.family());
    {
        // The control outlives the helper, and the helper a deleted control.
        CWndAttr other;
        auto gone = std::make_unique<QLabel>();
        other.AttachControl(gone.get());
        gone.reset();
        EXPECT_FALSE(other.SetBold(true));
    }
    EXPECT_EQ(label.text(), QStringLiteral("Tytuł"));
}
