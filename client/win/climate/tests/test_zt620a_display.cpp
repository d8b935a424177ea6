// The climate views' value cell: an output's mode and level colours, a measurement or its dash.
#include <gtest/gtest.h>

#include "climate/zt620a_display.h"

// The colour call takes the alarm word and two lists of bit numbers, warnings {10, 11} and then
// faults {19, 20}. With bits 10 and 19 both set the fault colour wins, and bit 0 is in neither
// list.
TEST(Zt620aDisplay, OutputLevelColours)
{
    const struct {
        const char *what;
        bool automatic;
        uint32_t alarms;
        uint32_t colour;
    } cases[] = {
        {"automatic, quiet", true, 0, kValueCellYellow},
        {"warning bit 10", true, 1u << 10, kZt620OutputWarning},
        {"fault bit 19 over a warning", true, (1u << 10) | (1u << 19), kZt620OutputFault},
        {"manual, whatever the bits", false, (1u << 10) | (1u << 19), kValueCellYellow},
        {"another output's bits", true, 1u << 0, kValueCellYellow},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Zt620OutputColour(c.automatic, c.alarms, {10, 11}, {19, 20}), c.colour) << c.what;
}

TEST(Zt620aDisplay, CellTexts)
{
    // One cell serves all the calls in turn, so each check also proves that the previous content
    // was replaced.
    CDeviceZT620ADisplay cell;
    cell.SetMode(true);
    EXPECT_EQ(cell.State().Text(), "A");
    cell.SetMode(false);
    EXPECT_EQ(cell.State().Text(), "R");
    cell.SetOutput(85, true, 1u << 4, {4, 5}, {16});
    EXPECT_EQ(cell.State().Text(), "85 ");
    cell.SetMeasurement(-32768, false, ZT620_MEASURE_TEMPERATURE, true);
    EXPECT_EQ(cell.State().Text(), "---- ");
    EXPECT_TRUE(cell.State().Alarm());
    // The reading comes in tenths, so 875 shows as 87.5, and the alarm set by the previous call
    // must clear.
    cell.SetMeasurement(875, true, ZT620_MEASURE_HUMIDITY, false);
    EXPECT_EQ(cell.State().Text(), " 87.5 ");
    EXPECT_FALSE(cell.State().Alarm());
}
