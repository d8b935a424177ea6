// The configuration panel of the active alarms view: where each pair goes, the dropped ones,
// the refill, and the minimum duration's text.
#include <gtest/gtest.h>

#include "sitedlg/alarm_config_panel.h"

TEST(AlarmConfigPanel, PairsFillTwoHalvesOfFiveRowsAndNoMore)
{
    CAlarmConfigPanel panel;
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(panel.AddConfigLine(QStringLiteral("L%1").arg(n), QStringLiteral("v%1").arg(n)), n < 10) << n;
    EXPECT_EQ(panel.Pairs(), 10);
    struct cell_case {
        int row, column;
        const char *text;
    };
    const cell_case cases[] = {
        {0, 0, "L0:"}, {0, 1, "v0"}, {4, 0, "L4:"}, {4, 1, "v4"},
        {0, 2, "L5:"}, {0, 3, "v5"}, {4, 2, "L9:"}, {4, 3, "v9"},
    };
    for (const cell_case &c : cases)
        EXPECT_EQ(panel.Cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
    // A refill starts at the first cell again and leaves nothing of the old pairs.
    panel.Clear();
    panel.AddConfigLine(QStringLiteral("Nazwa"), QStringLiteral("Piec"));
    EXPECT_EQ(panel.Cell(0, 0), QStringLiteral("Nazwa:"));
    EXPECT_EQ(panel.Cell(0, 1), QStringLiteral("Piec"));
    EXPECT_TRUE(panel.Cell(1, 0).isEmpty());
    EXPECT_TRUE(panel.Cell(0, 2).isEmpty());
}

TEST(AlarmConfigPanel, MinimumDurationText)
{
    const struct {
        uint32_t seconds;
        const char *text;
    } cases[] = {
        {1, "0:01"}, {59, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"},
        {90061, "25:01:01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlarmMinDurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}
