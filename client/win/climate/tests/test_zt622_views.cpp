// The ZT622 live windows: the fields read from current-data records, the panels the presenters
// make of them (texts, colours, alarm looks, rows shown and hidden, label texts, the status
// line), and the four views opened through their templates on an offline site, following the
// record and the device state.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>

#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt622_device.h"
#include "climate/zt622_view_model.h"
#include "climate/zt622_views.h"
#include "common/convert.h"
#include "controls/value_cell.h"
#include "controls/child_frame.h"
#include "ui/message.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt622_view_support.h"

using namespace vqxw;

namespace {

// Expected labels are read from the same string table as the views, so rewording a resource does
// not break the tests; toStdString gives UTF-8, the form in which panel texts are compared.
std::string zt622v_text(unsigned id) { return vqxw::load_string(id).toStdString(); }

// The decimal separator of the client for a test's length.
struct zt622v_separator {
    // The separator outlives the object that sets it, so the destructor puts back '.', whatever
    // was set before. Nesting two of these would leave '.' for the rest of the outer scope.
    explicit zt622v_separator(char c) { format_set_decimal_separator(c); }
    ~zt622v_separator() { format_set_decimal_separator('.'); }
};

// A missing id is recorded as a failure and an empty static cell is returned, so the test goes on
// instead of dereferencing end(). A found cell is a reference into p: with a panel made in the
// same expression it may be used only until that expression ends.
const zt622_cell &zt622v_cell(const zt622_panel &p, int id)
{
    static const zt622_cell none;
    const auto it = p.cells.find(id);
    EXPECT_NE(it, p.cells.end()) << id;
    return it != p.cells.end() ? it->second : none;
}

} // namespace

TEST(Zt622ViewModel, DurationsAndValues)
{
    const zt622v_separator comma(',');
    // The largest unit is the first one that is not zero and the smaller ones are padded to two
    // digits: 90061 = 86400 + 3600 + 60 + 1 gives "1 d 01 h 01 m 01 s ". 0xFFFFFFFE is the last
    // value that is still a duration: 49710 days leave 23294 s, which is 6 h 28 m 14 s. One more,
    // 0xFFFFFFFF, counts as no time, see the ZT622S test.
    struct {
        uint32_t seconds;
        const char *text;
    } const durations[] = {
        {0, "0 s "},           {59, "59 s "},           {60, "1 m 00 s "},
        {3599, "59 m 59 s "},  {3600, "1 h 00 m 00 s "}, {86399, "23 h 59 m 59 s "},
        {86400, "1 d 00 h 00 m 00 s "}, {90061, "1 d 01 h 01 m 01 s "},
        {0xFFFFFFFEu, "49710 d 06 h 28 m 14 s "},
    };
    for (const auto &d : durations)
        EXPECT_EQ(zt622_duration_text(d.seconds), d.text) << d.seconds;
    // The integer is scaled by the number of decimals, so 1234 with 2 gives 12,34. For -5 with 1
    // the whole part is 0 and the sign must still appear. -32768 alone means no value; its
    // neighbour -32767 is an ordinary reading.
    struct {
        int32_t value;
        int decimals;
        const char *text;
    } const values[] = {
        {215, 1, " 21,5 "}, {-5, 1, " -0,5 "}, {1234, 2, " 12,34 "}, {850, 0, " 850 "},
        {-32768, 1, "---- "}, {-32767, 1, " -3276,7 "},
    };
    for (const auto &v : values)
        EXPECT_EQ(zt622_value_text(v.value, v.decimals), v.text) << v.value;
}

// What the engine's record carries reaches the cells; what it does not carry shows no value.
TEST(Zt622ViewModel, DataViewOfARecord)
{
    const zt622v_separator comma(',');
    // The helper's record starts with some values of its own: the 90061 s seen in cell 2538 is not
    // set in this test.
    zt622v_record r;
    // Temperatures and humidities are in tenths, 215 being 21,5, while the CO2 values below are
    // whole numbers.
    r.i16(ZT622_D_ROOM_T, 215).i16(ZT622_D_ROOM_RH, 905).i16(ZT622_D_ROOM_T_SET, 200);
    r.i16(ZT622_D_ROOM_RH_SET, 900).i16(ZT622_D_CO2, 1450).i16(ZT622_D_CO2_SET, 1200);
    r.i16(ZT622_D_OUTSIDE_T, 50).i16(ZT622_D_OUTSIDE_RH, 800);
    // 255 as an output level means that no level is given, so cell 1180 must show dashes and not
    // 255.
    r.u8(ZT622_D_OUT_HEATER, 40).u8(ZT622_D_OUT_AIR_INLET, 255);
    // Bit 3 is the alarm of the room temperature in cell 3321, bit 13 that of TC 1 in cell 2473.
    // The second is set although the record gives no TC 1, which is what makes that row visible.
    r.u64(ZT622_D_ALARM_BITS, (1ull << 3) | (1ull << 13));
    const zt622_panel p = zt622_data_panel(r.fields(), true);
    EXPECT_FALSE(p.own_status);
    struct {
        int id;
        const char *text;
        bool alarm, visible;
    } const cells[] = {
        {2537, " przerost grzybni", false, true},
        {2538, "1 d 01 h 01 m 01 s ", false, true},
        {2547, "- ", false, true},
        {3321, " 21,5 ", true, true},
        {3320, " 90,5 ", false, true},
        {3323, " 20,0 ", false, true},
        {2579, " 5,0 ", false, true},
        {2417, " 1450 ", false, true},
        {3068, " 1200 ", false, true},
        {1154, "40 ", false, true},
        {1180, "---- ", false, true}, // no level given
        {1186, "---- ", false, true}, // an output the record has no level of
        {1156, "---- ", false, true}, // no automatic/manual bits in the record
        {1161, "---- ", false, true},
        {1162, "---- ", false, true},
        {2577, "", false, false},      // no inlet probe
        {2473, "---- ", true, true},   // TC 1 not given but in alarm
        {2474, "", false, false},
        {3325, " 14,59 ", false, true}, // room mixing ratio, g/kg
        {3331, " 4,31 ", false, true},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.id);
        const zt622_cell &cell = zt622v_cell(p, c.id);
        EXPECT_EQ(cell.visible, c.visible);
        // A hidden cell must also be disabled; its text and alarm look are not compared, since
        // nobody sees them.
        if (!c.visible) {
            EXPECT_FALSE(cell.enabled);
            continue;
        }
        EXPECT_TRUE(cell.enabled);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.alarm, c.alarm);
    }
    // The outside air is drier and colder than the room.
    EXPECT_EQ(zt622v_cell(p, 2543).text, zt622v_text(IDS_ZT622V_OUTSIDE_DRIES));
    EXPECT_EQ(zt622v_cell(p, 2544).text, zt622v_text(IDS_ZT622V_OUTSIDE_COOLS));
    // The drop in mixing ratio relative to the room, from cells 3325 and 3331: (14,59 - 4,31) /
    // 14,59 = 0,7046, shown as 70.
    EXPECT_EQ(zt622v_cell(p, 2545).text, "70 ");
    // A negative id names the label that belongs to the cell of that number, so the label of the
    // missing inlet probe goes away with its value.
    EXPECT_EQ(p.label_visible.at(-2577), false);
    // A label with an id of its own is keyed by the positive number. The question mark stands for
    // a crop unit that is not known, and the record gives none.
    EXPECT_EQ(p.labels.at(2585), "na ? uprawy");

    // Generations: battery, cooling from drying and the crop duration.
    struct {
        uint8_t level;
        bool battery, cooling, cycle;
    } const levels[] = {{21, false, false, false}, {22, false, true, false},
                        {28, false, true, true},   {29, true, true, true}};
    for (const auto &l : levels) {
        SCOPED_TRACE(int(l.level));
        // The record is changed in place and carries the crop duration at every level, so a
        // disabled cell 2547 comes from the level and not from a missing value.
        r.u8(ZT622_D_LEVEL, l.level).u32(ZT622_D_CYCLE_TIME, 3600);
        const zt622_panel g = zt622_data_panel(r.fields(), true);
        EXPECT_EQ(zt622v_cell(g, 1162).enabled, l.battery);
        EXPECT_EQ(zt622v_cell(g, 3495).enabled, l.cooling);
        EXPECT_EQ(zt622v_cell(g, 2547).enabled, l.cycle);
        EXPECT_EQ(g.label_enabled.at(-2547), l.cycle);
        if (l.cycle) {
            EXPECT_EQ(zt622v_cell(g, 2547).text, "1 h 00 m 00 s ");
        }
    }
    // A record too short for a ZT622 holds nothing valid.
    const zt622_view_fields none = zt622_view_fields_of_record(r.bytes, ZT622_D_SIZE - 1);
    EXPECT_FALSE(none.data_valid);
    EXPECT_FALSE(zt622v_cell(zt622_data_panel(none, true), 3321).enabled);
}

// The rules of fields the engine's record does not carry, on the fields themselves.
TEST(Zt622ViewModel, DataViewRules)
{
    const zt622v_separator comma(',');
    // Each case below copies these fields before changing them, so no case sees the settings of
    // another.
    zt622_view_fields base = zt622v_record().fields();
    // Generation 29 is the lowest in the table above that enables both the battery cell 1162 and
    // the cooling cell 3495, which the state cases read.
    base.generation = 29;
    base.room_temp = 200;
    base.room_rh = 500;
    // The two temperatures must differ, or the swap tested next could not be seen.
    base.cooler_temp = 55;
    base.aux_heat_exch_temp = 305;
    base.sensors_present = (1u << 4) | (1u << 7);

    // The exchanger's configuration: labels of the output row and the two temperature rows,
    // and the swap of the cooler and additional-heater temperatures.
    struct {
        // Only configuration 5 exchanges the two values, and the labels move with them: 2822 names
        // the value in 2470 and 2739 the one in 1192. 255 gives the same result as 0, while 1
        // changes labels and leaves the values in place.
        int64_t config;
        unsigned out_label, t2822, t2739;
        const char *cell2470, *cell1192;
    } const exchangers[] = {
        {0, IDS_ZT622V_OUT_HEAT_RECOVERY, IDS_ZT622V_T_HEAT_RECOVERY, IDS_ZT622V_T_COOLER,
         " 30,5 ", " 5,5 "},
        {255, IDS_ZT622V_OUT_HEAT_RECOVERY, IDS_ZT622V_T_HEAT_RECOVERY, IDS_ZT622V_T_COOLER,
         " 30,5 ", " 5,5 "},
        {1, IDS_ZT622V_OUT_PRECOOLER, IDS_ZT622V_T_PRECOOLER, IDS_ZT622V_T_COOLER, " 30,5 ",
         " 5,5 "},
        {5, IDS_ZT622V_OUT_AUX_HEATER, IDS_ZT622V_T_COOLER, IDS_ZT622V_T_AUX_HEATER, " 5,5 ",
         " 30,5 "},
    };
    for (const auto &e : exchangers) {
        SCOPED_TRACE(e.config);
        zt622_view_fields f = base;
        f.aux_heat_exch_config = e.config;
        f.alarms = 1ull << 25; // the cooler's alarm follows the cooler's value
        const zt622_panel p = zt622_data_panel(f, true);
        EXPECT_EQ(p.labels.at(2832), zt622v_text(e.out_label));
        EXPECT_EQ(p.labels.at(2822), zt622v_text(e.t2822));
        EXPECT_EQ(p.labels.at(2739), zt622v_text(e.t2739));
        EXPECT_EQ(zt622v_cell(p, 2470).text, e.cell2470);
        EXPECT_EQ(zt622v_cell(p, 1192).text, e.cell1192);
        const bool swapped = e.config == 5;
        // The alarm is tied to the quantity, not to the cell: with configuration 5 the cooler's
        // value sits in 2470 and takes the alarm there with it.
        EXPECT_EQ(zt622v_cell(p, 2470).alarm, swapped);
        EXPECT_EQ(zt622v_cell(p, 1192).alarm, !swapped);
    }

    // Pre-treatment labels by the output's bits.
    struct {
        // Neither bit gives the label for both uses, bit 20 alone the heater, and bit 42 added to
        // bit 20 the cooler. The output label 2831 and the temperature label 2821 must change
        // together.
        uint64_t automatic;
        unsigned out, temperature;
    } const inlets[] = {
        {0, IDS_ZT622V_INLET_BOTH, IDS_ZT622V_INLET_T_BOTH},
        {1ull << 20, IDS_ZT622V_INLET_HEATER, IDS_ZT622V_INLET_T_HEATER},
        {(1ull << 20) | (1ull << 42), IDS_ZT622V_INLET_COOLER, IDS_ZT622V_INLET_T_COOLER},
    };
    for (const auto &i : inlets) {
        zt622_view_fields f = base;
        f.output_auto = i.automatic;
        const zt622_panel p = zt622_data_panel(f, true);
        EXPECT_EQ(p.labels.at(2831), zt622v_text(i.out));
        EXPECT_EQ(p.labels.at(2821), zt622v_text(i.temperature));
    }

    // Phase group: stage texts in phase 4, the planned change switched off.
    {
        zt622_view_fields f = base;
        // In phase 4 the ZT622 turns the sub-phase number into a stage name: 5 reads as the
        // IDS_ZT622V_STAGE_INIT text instead of " 5".
        f.phase = 4;
        f.subphase = 5;
        f.next_phase_in = kZt622NoTime;
        f.subphase_end_in = 61;
        const zt622_panel p = zt622_data_panel(f, true);
        EXPECT_EQ(zt622v_cell(p, 2539).text, " " + zt622v_text(IDS_ZT622V_STAGE_INIT));
        EXPECT_EQ(p.labels.at(3879), zt622v_text(IDS_ZT622V_STAGE_LABEL));
        EXPECT_EQ(p.labels.at(3880), zt622v_text(IDS_ZT622V_STAGE_END_LABEL));
        EXPECT_FALSE(zt622v_cell(p, 1151).enabled);
        EXPECT_FALSE(zt622v_cell(p, 1187).enabled);
        // The cell is disabled, yet the panel carries an empty text to be written, so an earlier
        // time does not stay on the screen. Cells disabled by a lost link keep their texts
        // instead.
        EXPECT_TRUE(zt622v_cell(p, 1187).set_text);
        EXPECT_EQ(zt622v_cell(p, 1187).text, "");
        EXPECT_FALSE(p.label_enabled.at(-1151));
        EXPECT_FALSE(p.label_enabled.at(-1187));
        EXPECT_EQ(zt622v_cell(p, 1196).text, "1 m 01 s ");
        // The same fields move on to phase 3, where no stage name applies and the number itself is
        // shown behind the leading space.
        f.phase = 3;
        f.subphase = 9;
        const zt622_panel q = zt622_data_panel(f, true);
        EXPECT_EQ(zt622v_cell(q, 2539).text, " 9");
        // The entry has to be there even though it is empty, as at() throws on a missing key. The
        // view test below shows the form's text coming back after phase 4.
        EXPECT_EQ(q.labels.at(3879), ""); // the form's own text
    }

    // State cells and the crop unit.
    struct {
        // The middle row sets the three inputs together and turns the three cells; the rows around
        // it hold them at zero. Crop units 0 and 2 have texts, and 3 stands for a value without
        // one.
        uint32_t status_flags, failure;
        uint64_t output_state;
        int64_t crop;
        const char *battery, *actuators, *cooling, *crop_text;
        bool battery_alarm, actuator_alarm;
        uint32_t cooling_colour;
    } const states[] = {
        {0, 0, 0, 0, "OK ", "OK ", "NIE ", "na 1m2 uprawy", false, false, kZt622Red},
        {1u << 5, 3, 1ull << 40, 2, "ROZŁ. ", "AWARIA ", "TAK ", "na 100kg uprawy", true, true,
         kZt622Green},
        {0, 0, 0, 3, "OK ", "OK ", "NIE ", "na ? uprawy", false, false, kZt622Red},
    };
    for (const auto &s : states) {
        SCOPED_TRACE(s.crop);
        zt622_view_fields f = base;
        f.status_flags = s.status_flags;
        f.failure = s.failure;
        f.output_state = s.output_state;
        f.crop_unit = s.crop;
        const zt622_panel p = zt622_data_panel(f, true);
        EXPECT_EQ(zt622v_cell(p, 1162).text, s.battery);
        EXPECT_EQ(zt622v_cell(p, 1162).alarm, s.battery_alarm);
        EXPECT_EQ(zt622v_cell(p, 1161).text, s.actuators);
        EXPECT_EQ(zt622v_cell(p, 1161).alarm, s.actuator_alarm);
        EXPECT_EQ(zt622v_cell(p, 3495).text, s.cooling);
        EXPECT_EQ(zt622v_cell(p, 3495).text_colour, s.cooling_colour);
        EXPECT_EQ(p.labels.at(2585), s.crop_text);
    }

    // Output rows: present mask, mode and level colours.
    struct {
        // The heater row is shown with an empty present mask, while the main fan needs bit 8 of
        // it. Each output has its own bits: automatic 2, red 35 and blue 8 for the heater,
        // automatic 5, red 48 and blue 4 for the fan. Red needs the automatic bit as well, whereas
        // the heater turns light blue in manual mode too.
        uint32_t present;
        uint64_t automatic, state;
        int id;
        bool visible;
        const char *mode;
        uint32_t level_colour;
    } const outputs[] = {
        {0, 1ull << 2, 1ull << 35, 1154, true, "A", kZt622Red},    // heater automatic, red bit
        {0, 0, 1ull << 35, 1154, true, "R", 0x00FFFF},              // red only when automatic
        {0, 0, 1ull << 8, 1154, true, "R", kZt622LightBlue},        // blue bit
        {0, 1ull << 5, 1ull << 48, 1177, false, "", 0},             // main fan not installed
        {1u << 8, 1ull << 5, 1ull << 48, 1177, true, "A", kZt622Red},
        {1u << 8, 1ull << 5, 1ull << 4, 1177, true, "A", kZt622LightBlue},
    };
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.id);
        zt622_view_fields f = base;
        f.outputs_present = o.present;
        f.output_auto = o.automatic;
        f.output_state = o.state;
        // Both levels are filled in, so the same fields serve whichever row the case looks at.
        f.out[zt622_out_heater] = 60;
        f.out[zt622_out_air_flow] = 30;
        const zt622_panel p = zt622_data_panel(f, true);
        const zt622_cell &level = zt622v_cell(p, o.id);
        EXPECT_EQ(level.visible, o.visible);
        EXPECT_EQ(p.label_visible.at(-o.id), o.visible);
        // For a row that is not installed, neither the colour nor the mode cell is checked.
        if (!o.visible)
            continue;
        EXPECT_EQ(level.text_colour, o.level_colour);
        // The A or R of an output stands in a cell of its own: 1173 beside the heater's 1154, 1175
        // beside the fan's 1177.
        const int mode = o.id == 1154 ? 1173 : 1175;
        EXPECT_EQ(zt622v_cell(p, mode).text, o.mode);
    }

    // Rows by their fitted flags: not fitted but in alarm is shown in the alarm look.
    {
        zt622_view_fields f = base;
        // The second member says whether the probe is fitted. Alarm bit 13 belongs to tc[0], so
        // that row shows without a fitted probe; tc[1] shows because it is fitted, and tc[2], with
        // neither, stays hidden.
        f.tc[0] = {215, false};
        f.tc[1] = {216, true};
        f.tc[2] = {217, false};
        f.alarms = 1ull << 13;
        const zt622_panel p = zt622_data_panel(f, true);
        EXPECT_TRUE(zt622v_cell(p, 2473).visible);
        EXPECT_TRUE(zt622v_cell(p, 2473).alarm);
        EXPECT_TRUE(zt622v_cell(p, 2474).visible);
        EXPECT_FALSE(zt622v_cell(p, 2475).visible);
    }
}

TEST(Zt622ViewModel, OutsideEffect)
{
    // Both percentages are the difference between room and outside relative to the room. In the
    // second case the mixing ratio falls from about 7,26 to 4,31 g/kg, which is 41 %, and the
    // enthalpy from 38,38 to about 15,8, which is 59 %. In the last case the room's values are
    // zero and cannot be divided by, so the result stays valid but shows dashes.
    struct {
        int16_t room_rh, room_t, out_rh, out_t;
        bool valid;
        const char *rh_percent, *t_percent;
    } const cases[] = {
        {500, 200, 500, 200, true, "0 ", "0 "},
        {500, 200, 800, 50, true, "41 ", "59 "},
        {-32768, 200, 500, 200, false, "", ""},
        {500, 200, 500, -32768, false, "", ""},
        {0, 0, 500, 200, true, "---", "---"}, // dry air at 0 °C: no mixing ratio, no enthalpy
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room_rh);
        // Humidity comes before temperature in both pairs. All four arguments are 16-bit tenths,
        // so a swapped pair would compile without complaint.
        const zt622_effect e = zt622_outside_effect(c.room_rh, c.room_t, c.out_rh, c.out_t);
        EXPECT_EQ(e.valid, c.valid);
        // Without a valid effect the two texts have no meaning and are not compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(e.rh_percent, c.rh_percent);
        EXPECT_EQ(e.t_percent, c.t_percent);
    }
}

// Every view's status line when its data cannot be shown.
TEST(Zt622ViewModel, StatusLines)
{
    using presenter = zt622_panel (*)(const zt622_view_fields &, bool);
    // The cases fix an order of precedence. A lost link leaves both status flags off; data that is
    // not valid hands the line to the base, even when the program is newer as well; only with
    // valid data does the program state, 1 for none and 2 for newer, give the view an error line
    // of its own. The wording differs between the views for the same state.
    struct {
        const char *what;
        presenter present;
        bool device_ok;
        uint32_t program_state;
        bool valid;
        bool own, base, error;
        unsigned text;
        // A cell of the presenter under test that must be disabled in every case, whatever the
        // status line says.
        int cell;
    } const cases[] = {
        {"data, link lost", &zt622_data_panel, false, 0, true, false, false, false, 0, 3321},
        {"data, no program", &zt622_data_panel, true, 1, true, true, false, true,
         IDS_ZT622V_NO_PROGRAM, 3321},
        {"data, newer", &zt622_data_panel, true, 2, true, true, false, true,
         IDS_ZT622V_VERSION_NEWER, 3321},
        {"data, not valid", &zt622_data_panel, true, 0, false, true, true, false, 0, 3321},
        {"data, newer and not valid", &zt622_data_panel, true, 2, false, true, true, false, 0, 3321},
        {"S, no program", &zt622s_data_panel, true, 1, true, true, false, true,
         IDS_ZT622V_S_NO_PROGRAM, 3321},
        {"S, newer", &zt622s_data_panel, true, 2, true, true, false, true,
         IDS_ZT622V_S_BAD_PROGRAM, 3321},
        {"outputs, newer", &zt622_io_panel, true, 2, true, true, false, true,
         IDS_ZT622V_BAD_FIRMWARE, 2616},
        {"outputs, no program", &zt622_io_panel, true, 1, true, true, false, true,
         IDS_ZT622V_NO_PROGRAM, 2616},
        {"outputs, not valid", &zt622_io_panel, true, 0, false, true, true, false, 0, 2616},
        {"picture, newer", &zt622_screen_panel, true, 2, true, true, false, true,
         IDS_ZT622V_VERSION_NEWER, 3321},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt622_view_fields f = zt622v_record().fields();
        f.program_state = c.program_state;
        // The data and outputs presenters have separate validity flags; setting both lets one
        // table serve them all.
        f.data_valid = c.valid;
        f.io_valid = c.valid;
        // With this function cell 2616 is enabled in the outputs test, so here its being disabled
        // is owed to the status and not to a relay without a function.
        f.relays[0].function = 9;
        const zt622_panel p = c.present(f, c.device_ok);
        EXPECT_EQ(p.own_status, c.own);
        EXPECT_EQ(p.base_status, c.base);
        EXPECT_EQ(p.status_error, c.error);
        EXPECT_EQ(p.status, c.text != 0 ? zt622v_text(c.text) : std::string());
        EXPECT_FALSE(zt622v_cell(p, c.cell).enabled);
    }
}

TEST(Zt622ViewModel, ZT622SDataView)
{
    const zt622v_separator comma(',');
    zt622v_record r;
    r.i16(ZT622_D_ROOM_T, 200).i16(ZT622_D_ROOM_RH, 500);
    // The ZT622S shows the pair the server sent it, not the controller's outside values.
    r.i16(ZT622_D_OUTSIDE_SENT_T, 100).i16(ZT622_D_OUTSIDE_SENT_RH, 700);
    // Far from the sent pair on purpose: a view reading the wrong pair would show 30,0 instead of
    // 10,0.
    r.i16(ZT622_D_OUTSIDE_T, 300).i16(ZT622_D_OUTSIDE_RH, 100);
    r.u32(ZT622_D_PHASE_TIME, 0xFFFFFFFF).u8(ZT622_D_PHASE, 4);
    // The ZT622S and ZT622 presenters get the same fields, so every difference below comes from
    // the presenter.
    zt622_view_fields f = r.fields();
    f.subphase = 5;
    f.failure = 1;
    const zt622_panel s = zt622s_data_panel(f, true);
    const zt622_panel m = zt622_data_panel(f, true);
    EXPECT_EQ(zt622v_cell(s, 3326).text, " 38,38 "); // enthalpy with two decimals
    EXPECT_EQ(zt622v_cell(m, 3326).text, " 38,4 ");  // the ZT622 with one
    EXPECT_EQ(zt622v_cell(s, 2579).text, " 10,0 ");
    EXPECT_EQ(zt622v_cell(s, 2578).text, " 70,0 ");
    EXPECT_EQ(zt622v_cell(m, 2579).text, " 30,0 ");
    EXPECT_EQ(zt622v_cell(s, 2539).text, " 5"); // four stages only
    EXPECT_EQ(zt622v_cell(s, 2538).text, "");   // no "- " on the S
    EXPECT_EQ(zt622v_cell(m, 2538).text, "- ");
    // The ZT622S takes this text from the string table, where the ZT622 shows "AWARIA ".
    EXPECT_EQ(zt622v_cell(s, 1161).text, zt622v_text(IDS_ZT622V_FAILURE));
    EXPECT_TRUE(zt622v_cell(s, 1161).alarm);
    // The ZT622S panel has no entry for this label at all, unlike the ZT622 outside phase 4, which
    // has an empty one.
    EXPECT_EQ(s.labels.count(3879), 0u);
    // The main fan's level is red only for bit 16.
    f.output_auto = 1ull << 5;
    // Together with automatic bit 5 this bit makes the fan red on the ZT622; on the ZT622S the
    // level keeps its other colour.
    f.output_state = 1ull << 48;
    f.out[zt622_out_air_flow] = 20;
    EXPECT_EQ(zt622v_cell(zt622s_data_panel(f, true), 1177).text_colour, 0x00FFFFu);
    EXPECT_EQ(zt622v_cell(zt622_data_panel(f, true), 1177).text_colour, kZt622Red);
}

TEST(Zt622ViewModel, OutputsView)
{
    zt622v_record r;
    r.u8(ZT622_D_IO_PRESENT, 1).u8(ZT622_D_RELAY_FUNCTIONS, 9).u8(ZT622_D_RELAY_FUNCTIONS + 1, 40);
    // Channels follow one another at a fixed step, so the second function byte lies
    // ZT622_D_CHANNEL_STEP further on.
    r.u8(ZT622_D_ACT_CHANNELS, 3).u8(ZT622_D_ACT_CHANNELS + ZT622_D_CHANNEL_STEP, 25);
    // The byte is filled in although the module is missing: its presence decides, and act[8] must
    // read as absent whatever the byte holds.
    r.u8(ZT622_D_XIO_ACT_CHANNELS, 1);
    zt622_view_fields f = r.fields();
    EXPECT_EQ(f.relays[0].function, 9);
    EXPECT_EQ(f.act[1].function, 25);
    EXPECT_EQ(f.act[8].function, kZt622Absent); // no XIO module
    // A period of 0 makes a plain switched relay: cell 2618 says ON, and the period and percentage
    // cells 2617 and 2640 are disabled.
    f.relays[0].pwm_period = 0;
    f.relays[0].on = 1;
    // In order: function 1, a period of 30 s, 45 % and switched off, which fill cells 2622, 2623,
    // 2642 and 2624.
    f.relays[2] = {1, 30, 45, 0};
    // Set and actual differ so that a mix-up of cells 2553 and 2554 would show; the alarm look is
    // expected on the actual value only.
    f.act[0].set = 70;
    f.act[0].actual = 65;
    f.failure = 1;
    // mp[1] has 255 as its third value and no serial number, and cell 2587 reports a missing
    // actuator in alarm. mp[2] has both, and its number is padded part by part: 12, 345, 6 and 78
    // become 00012-00345-006-078.
    f.mp[1] = {7, 50, 255};
    f.mp[2] = {7, 50, 40};
    f.mp_serial[2] = {12, 345, 6, 78, true};
    f.act[9].function = 2; // not shown without the XIO module
    const zt622_panel p = zt622_io_panel(f, true);
    // Functions with a known name are shown in words and the others as their number: relay
    // function 9 reads " alarm", while 40 and actuator function 25 stay figures.
    struct {
        int id;
        bool enabled;
        const char *text;
        bool alarm;
    } const cells[] = {
        {2616, true, " alarm", false},   {2640, false, "", false},      {2617, false, "", false},
        {2618, true, "ON", false},       {2619, true, " 40", false},    {2622, true, " nawilżanie", false},
        {2642, true, "45 % ", false},    {2623, true, "30 s ", false},  {2624, true, "OFF", false},
        {2552, true, " nagrzewnica", false}, {2553, true, "70 % ", false}, {2554, true, "65 % ", true},
        {2555, true, " 25", false},      {2648, false, "", false},      {2651, false, "", false},
        {2584, true, " para", false},  {2586, false, "", false},
        {2587, true, " brak siłownika", true}, {2591, true, " 00012-00345-006-078", false},
        {2580, false, "", false},        {3770, false, "", false},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.id);
        const zt622_cell &cell = zt622v_cell(p, c.id);
        EXPECT_EQ(cell.enabled, c.enabled);
        if (!c.enabled)
            continue;
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.alarm, c.alarm);
    }
    EXPECT_EQ(zt622v_cell(p, 2618).text_colour, kZt622Green);
    EXPECT_EQ(zt622v_cell(p, 2624).text_colour, kZt622Red);
    // With the module, ACT #9 shows its function.
    f.xio_present = true;
    EXPECT_EQ(zt622v_cell(zt622_io_panel(f, true), 2651).text, " osuszanie");
}

// --- the views on an offline site -----------------------------------------------------------

TEST(Zt622Views, DataViewFollowsTheRecordAndTheState)
{
    // Declared before the bench, so the registration is in place when the site is built and
    // outlives it.
    zt622v_bench::registration factory;
    zt622v_bench bench("ZT622");
    ASSERT_NE(bench.device<CDeviceZT622M>(), nullptr);
    auto *view = bench.open<CViewZT622Data>("CViewZT622Data");
    ASSERT_NE(view, nullptr);
    zt622v_record r;
    r.i16(ZT622_D_ROOM_T, 215).u64(ZT622_D_ALARM_BITS, 1ull << 3).u8(ZT622_D_OUT_HEATER, 40);
    bench.publish(view, r);
    // The cell is looked up at each call, so the checks after a later publish see its new state;
    // the explicit return type keeps it a reference.
    const auto state = [&](int id) -> const CStaticTextDisplayState & { return view->Cell(id)->State(); };
    EXPECT_EQ(state(3321).Text(), " 21,5 ");
    EXPECT_TRUE(state(3321).Alarm());
    EXPECT_FALSE(state(3321).Disabled());
    EXPECT_EQ(state(1154).Text(), "40 ");
    EXPECT_TRUE(view->Cell(2577)->isHidden());
    ASSERT_NE(view->Unit(2577), nullptr);
    EXPECT_TRUE(view->Unit(2577)->isHidden());
    // A row with its own caption: no CO2 in the record.
    ASSERT_NE(view->Caption(2417), nullptr);
    EXPECT_TRUE(view->Caption(2417)->isHidden());
    EXPECT_TRUE(view->Cell(2417)->isHidden());
    EXPECT_EQ(view->Cell(2832)->State().Text(), zt622v_text(IDS_ZT622V_OUT_HEAT_RECOVERY));
    EXPECT_EQ(view->Cell(1441)->State().Text(), "T AUX:");
    EXPECT_EQ(view->windowTitle(), bench.device()->GetDisplayName());

    // Phase 4 renames the sub-phase labels; back in phase 1 the form's texts return.
    auto *subphase = qobject_cast<QLabel *>(view->Control(3879));
    ASSERT_NE(subphase, nullptr);
    // Taken from the opened form rather than written here, so the test does not depend on the
    // template's wording.
    const QString form_text = subphase->text();
    // The phase is set on a copy, so r still holds its own phase for the publish that follows.
    bench.publish(view, zt622v_record(r).u8(ZT622_D_PHASE, 4));
    EXPECT_EQ(subphase->text().toStdString(), zt622v_text(IDS_ZT622V_STAGE_LABEL));
    bench.publish(view, r);
    EXPECT_EQ(subphase->text(), form_text);

    // The link lost: every cell disabled, the texts kept; back again, enabled.
    bench.publish(view, r, 3);
    EXPECT_TRUE(state(3321).Disabled());
    EXPECT_EQ(state(3321).Text(), " 21,5 ");
    EXPECT_TRUE(view->Cell(2660)->State().Disabled());
    bench.publish(view, r.i16(ZT622_D_ROOM_T, 222));
    EXPECT_FALSE(state(3321).Disabled());
    EXPECT_EQ(state(3321).Text(), " 22,2 ");

    // A program newer than the client: the view writes its own error line.
    bench.publish(view, zt622v_record(r).u32(ZT622_D_PROGRAM_FAULT, 2));
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_EQ(view->Frame()->StatusLineText().toStdString(), zt622v_text(IDS_ZT622V_VERSION_NEWER));
    EXPECT_TRUE(view->Frame()->StatusLineError());
    EXPECT_TRUE(state(3321).Disabled());
}

TEST(Zt622Views, EveryViewOpensAndFills)
{
    // Each view is checked on a cell with a non-empty text, so an opened but unfilled view fails.
    // The ZT622S case expects 4,0 from the sent outside temperature.
    struct {
        const char *model, *view;
        int cell;
        const char *text;
    } const cases[] = {
        {"ZT622", "CViewZT622Screen", 3321, " 21,5 "},
        {"ZT622", "CViewZT622IO", 2616, " alarm"},
        {"ZT622S", "CViewZT622SData", 2579, " 4,0 "},
    };
    zt622v_bench::registration factory;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        // A new site for each model, while the registration outside the loop serves them all.
        zt622v_bench bench(c.model);
        auto *view = bench.open<CViewZT622Panel>(c.view);
        ASSERT_NE(view, nullptr);
        zt622v_record r;
        r.i16(ZT622_D_ROOM_T, 215).i16(ZT622_D_OUTSIDE_SENT_T, 40);
        r.u8(ZT622_D_IO_PRESENT, 1).u8(ZT622_D_RELAY_FUNCTIONS, 9);
        bench.publish(view, r);
        ASSERT_NE(view->Cell(c.cell), nullptr);
        EXPECT_EQ(view->Cell(c.cell)->State().Text(), c.text);
        EXPECT_FALSE(view->Cell(c.cell)->State().Disabled());
        bench.publish(view, r, 3);
        EXPECT_TRUE(view->Cell(c.cell)->State().Disabled());
    }
}

// The views ask the server for what they show beyond the basic record while they are open:
// the data view its data, the outputs view the I/O configuration; closed, nothing.
TEST(Zt622Views, OpenViewsHoldTheirBitsOfTheSiteDataRequest)
{
    zt622v_bench::registration factory;
    zt622v_bench bench("ZT622");
    vqxc::device *library = bench.site.library[1];
    EXPECT_EQ(library->request_flags(), 0u);
    ASSERT_NE(bench.open<CViewZT622Panel>("CViewZT622Data"), nullptr);
    // The constants are bit numbers, not masks, hence the shift.
    EXPECT_EQ(library->request_flags(), 1u << kZt62xRequestData);
    ASSERT_NE(bench.open<CViewZT622Panel>("CViewZT622IO"), nullptr);
    // Opening the second view must add its bit without dropping that of the first, which is still
    // open.
    EXPECT_EQ(library->request_flags(), 1u << kZt62xRequestData | 1u << kZt62xRequestOutputs);
    bench.docs.close_all_documents(false);
    EXPECT_EQ(library->request_flags(), 0u);
}

namespace {

// A ZT622 whose device lock can fail, as a lock the system cannot take.
class zt622v_failing_lock : public CDeviceZT622M {
public:
    using CDeviceZT622M::CDeviceZT622M;
    // Static, because the factory creates the device and the switch applies to any instance. The
    // test must turn it off again, or later locks would fail too.
    static inline bool fail = false;
    void Lock() override
    {
        // Thrown before the base class takes its lock, so a failed call leaves nothing to be
        // released.
        if (fail)
            throw std::system_error(EDEADLK, std::generic_category(), "device lock");
        CDeviceZT622M::Lock();
    }
};

} // namespace

// A lock failure during a refresh stays in the view: its cells go blank, one log line is
// written for a run of failures, no box is shown, and the next refresh fills the cells again.
TEST(Zt622Views, LockFailureDisablesTheCells)
{
    zt622v_bench::registration factory;
    // Registered after the standard factories and before the bench, so that the bench's ZT622 is
    // built as this class; the device<> check below confirms it.
    DeviceFactoryRegister(55, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
        return new zt622v_failing_lock(d, s);
    });
    {
        zt622v_bench bench("ZT622");
        ASSERT_NE(bench.device<zt622v_failing_lock>(), nullptr);
        auto *view = bench.open<CViewZT622Data>("CViewZT622Data");
        ASSERT_NE(view, nullptr);
        zt622v_record r;
        r.i16(ZT622_D_ROOM_T, 215);
        // One good refresh first, so there is an enabled cell with a text for the failure to act
        // on.
        bench.publish(view, r);
        ASSERT_FALSE(view->Cell(3321)->State().Disabled());
        // In place before the first failure, so that a box opened by any of the refreshes would be
        // recorded.
        vqxw::message_box_script boxes;
        zt622v_failing_lock::fail = true;
        // Three failures in a row tell the two counters apart: 3 failures but 1 log line. The
        // exception has to be caught inside the view and must not leave its message handling.
        for (int i = 0; i < 3; ++i)
            EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
        zt622v_failing_lock::fail = false;
        EXPECT_EQ(view->LockFailures(), 3u);
        EXPECT_EQ(view->LockFailureLogLines(), 1u);
        EXPECT_TRUE(view->Cell(3321)->State().Disabled());
        // The failure disables the cell but does not erase its text, as with a lost link.
        EXPECT_EQ(view->Cell(3321)->State().Text(), " 21,5 ");
        EXPECT_TRUE(boxes.boxes().empty());
        // No new record is published: the refresh reads the same data again, and a lock that works
        // is enough to enable the cell.
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        EXPECT_FALSE(view->Cell(3321)->State().Disabled());
    }
}
