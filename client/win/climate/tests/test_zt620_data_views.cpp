// The ZT620A-D current-data views and the ZT620 debug view: the shared texts (phase time, memory
// fill and read share, outside-air deviations), the presenters over records made by the engine's
// codecs (program states, generations, alarm and mode bits, the tuning caption), and the views on
// an offline site (cells filled, coloured and disabled, status line, a failing device lock).
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "climate/climate_string_ids.h"
#include "climate/zt620_data_views.h"
#include "climate/zt620_device.h"
#include "common/units.h"
#include "controls/child_frame.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt620_view_support.h"

namespace {

using namespace zt620_view_test;

std::string zt620v_text_of(const zt620_view_update_t &u, int id)
{
    const zt620_cell_t *c = u.Cell(id);
    return c != nullptr ? c->text.toStdString() : std::string("<none>");
}

TEST(Zt620ViewTexts, MemoryFillReadShareAndPhaseTime)
{
    // The share has one decimal and is rounded, not cut: 2/3 is 66.67 % and reads 66.7%. It is not
    // limited to 100 %, so 65535 used of 1 gives 6553500.0%. The trailing space belongs to the
    // text, while the "-" for a zero capacity has none.
    struct {
        uint16_t used, capacity;
        char separator;
        const char *text;
    } fills[] = {
        {453, 1000, ',', "45,3% (453/1000) "},
        {0, 1000, '.', "0.0% (0/1000) "},
        {1000, 1000, '.', "100.0% (1000/1000) "},
        {2, 3, '.', "66.7% (2/3) "},
        // Large counts do not overflow the per-mille computation.
        {65535, 65535, ',', "100,0% (65535/65535) "},
        {65535, 1, '.', "6553500.0% (65535/1) "},
        // A memory of no capacity divides by nothing.
        {5, 0, ',', "-"},
        {0, 0, ',', "-"},
    };
    for (const auto &f : fills)
        EXPECT_EQ(Zt620MemoryFillText(f.used, f.capacity, f.separator).toStdString(), f.text)
            << f.used << "/" << f.capacity;

    // A read count of 0xFFFF marks manual reading and is decided before any division, so it wins
    // even when nothing is used. Nothing used counts as fully read, 100,0%, where the fill text
    // would show "-". 226/453 is 49.89 % and is rounded to 49,9%.
    struct {
        uint16_t read, used;
        const char *text;
    } reads[] = {
        {0xFFFF, 453, "< odczyt ręczny > "},
        {0xFFFF, 0, "< odczyt ręczny > "},
        {0, 0, "100,0% (0/0) "},
        {226, 453, "49,9% (226/453) "},
        {453, 453, "100,0% (453/453) "},
    };
    for (const auto &r : reads)
        EXPECT_EQ(Zt620ReadShareText(r.read, r.used, ',').toStdString(), r.text) << r.read;

    // The format is days:hours:minutes and the seconds are dropped. 90061 s is 1 day, 1 hour, 1
    // minute and 1 second, hence 1:01:01; 86399 s is 23:59:59 and reads 0:23:59. The largest
    // 32-bit value is 49710 days and 23295 s, which is 6 h 28 min, so the day count must not be
    // limited or wrap.
    struct {
        uint32_t seconds;
        const char *text;
    } times[] = {{0, "0:00:00"}, {90061, "1:01:01"}, {86399, "0:23:59"}, {0xFFFFFFFFu, "49710:06:28"}};
    for (const auto &t : times)
        EXPECT_EQ(Zt620PhaseTimeText(t.seconds).toStdString(), t.text) << t.seconds;

    // With the second argument true the dash is expected although the time itself is not zero. The
    // expected text therefore does not depend on the time zone of the machine running the test.
    EXPECT_EQ(Zt620LogTimeText(1700000000, true).toStdString(), "- ");

    // The value is in tenths. For -5 the whole part is 0, so the sign has to be kept separately or
    // " -0,5 " would lose it. Validity comes from the flag alone: -32768 with a true flag is
    // printed as a number. A valid text has a space on both sides, the dashes only one behind
    // them.
    struct {
        int16_t value;
        bool valid;
        const char *text;
    } tenths[] = {{187, true, " 18,7 "}, {-5, true, " -0,5 "}, {-32768, true, " -3276,8 "},
                  {0, true, " 0,0 "}, {187, false, "---- "}};
    for (const auto &t : tenths)
        EXPECT_EQ(Zt620TenthsText(t.value, t.valid, ',').toStdString(), t.text) << t.value;
}

TEST(Zt620ViewTexts, OutsideAirDeviationsAndLine)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The deviation is the distance from the room value as a percentage of the room value: |10 -
    // 8| / 8 is 25, |8 - 10| / 10 is 20. The 1e30 / 1e-30 row needs the limit applied before the
    // conversion to int, because converting a double outside the range of int is undefined. A zero
    // or non-finite operand gives no deviation at all.
    struct {
        double outside, room;
        std::optional<int> deviation;
    } cases[] = {
        {10.0, 8.0, 25},   // 25 % + 0.5, truncated
        {8.0, 10.0, 20},
        {16.0, 1.0, 999},  // 1500 % is limited
        {1e30, 1e-30, 999},
        {5.0, 0.0, std::nullopt},
        {5.0, nan, std::nullopt},
        {inf, 5.0, std::nullopt},
        {5.0, -inf, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Zt620OutsideDeviation(c.outside, c.room), c.deviation) << c.outside << " " << c.room;

    const QString none = vqxw::load_string(vqxw::IDS_ZT620_OUTSIDE_NONE);
    // Here -32768 stands for a missing reading, unlike in Zt620TenthsText, which prints it. The
    // four calls put it in each measured argument in turn, so one missing reading is enough to
    // replace the whole line.
    const int16_t no = int16_t(-32768);
    EXPECT_EQ(Zt620OutsideAirText(no, 500, 800, 200, 10, 40), none);
    EXPECT_EQ(Zt620OutsideAirText(100, no, 800, 200, 10, 40), none);
    EXPECT_EQ(Zt620OutsideAirText(100, 500, no, 200, 10, 40), none);
    EXPECT_EQ(Zt620OutsideAirText(100, 500, 800, no, 10, 40), none);
    // 10.0 °C and 50 % outside hold less moisture and heat than a warm wet room: the outside
    // air dries and cools it.
    const std::string line = Zt620OutsideAirText(100, 500, 855, 215, 13.6, 56.2).toStdString();
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // check. The percentages are left out on purpose of the comparison: only the words for drying
    // and cooling, and their order, are fixed here.
    EXPECT_EQ(line.rfind(" Zewn.pow:  osusza (", 0), 0u) << line;
    EXPECT_NE(line.find("),  chłodzi ("), std::string::npos) << line;
    // A room without moisture content or enthalpy cannot be divided by.
    EXPECT_EQ(Zt620OutsideAirText(100, 500, 855, 215, 0.0, nan).toStdString(),
              " Zewn.pow:  nawilża (---%),  grzeje (---%)");
}

TEST(Zt620AViewPresenter, ProgramStatesAndDeviceState)
{
    const zt620a_data_t base = a_record();
    const size_t all = Zt620AViewCellIds().size();
    // The count is asserted once, against the id list, because the loop below compares each update
    // that changes the cells with this number.
    ASSERT_EQ(all, 45u);
    // A device that is not ok outranks the program state: state 1 with device_ok false gives no
    // status text, only disabled cells and the plain caption. States 3 and 200 are unknown and
    // leave the cells as they are, but still set the caption. States 1 and 2 do the opposite: they
    // disable the cells and carry no caption.
    struct {
        uint8_t program_state;
        bool device_ok;
        bool changed, filled;
        const char *status; // null: left to the base
        const char *caption;
    } cases[] = {
        {0, true, true, true, nullptr, "Stan"},
        {1, true, true, false, "Brak programu w regulatorze !", nullptr},
        {2, true, true, false, "Niewłaściwa wersja programu w regulatorze !", nullptr},
        {0, false, true, false, nullptr, "Stan"},
        {1, false, true, false, nullptr, "Stan"},
        {3, true, false, false, nullptr, "Stan"},
        {200, true, false, false, nullptr, "Stan"},
    };
    for (const auto &c : cases) {
        zt620a_data_t d = base;
        d.ident.app_state = c.program_state;
        const zt620_view_update_t u = Zt620AViewUpdate(&d, c.device_ok, ',');
        SCOPED_TRACE(testing::Message() << int(c.program_state) << " ok " << c.device_ok);
        EXPECT_EQ(u.cells_changed, c.changed);
        if (c.changed) {
            ASSERT_EQ(u.cells.size(), all);
            // Only the unfilled cases demand something of each cell. In a filled update some cells
            // are rightly disabled, such as those of a pre-cooler that is not present, so no
            // blanket check is made there.
            for (const zt620_cell_t &cell : u.cells)
                if (!c.filled) {
                    EXPECT_FALSE(cell.enabled) << cell.id;
                }
        }
        EXPECT_EQ(u.status.has_value(), c.status != nullptr);
        if (c.status != nullptr) {
            EXPECT_EQ(u.status->toStdString(), c.status);
            EXPECT_TRUE(u.status_error);
        }
        EXPECT_EQ(u.caption.has_value(), c.caption != nullptr);
        // EXPECT does not stop the test, so the optional is tested again before it is
        // dereferenced; a missing caption is then one failure and not an access to an empty
        // optional.
        if (c.caption != nullptr && u.caption) {
            EXPECT_EQ(u.caption->toStdString(), c.caption);
        }
    }
    // No record of the model's size: as a device without data.
    const zt620_view_update_t none = Zt620AViewUpdate(nullptr, true, ',');
    EXPECT_FALSE(none.status.has_value());
    EXPECT_FALSE(none.Cell(1165)->enabled);
}

TEST(Zt620AViewPresenter, CellsOfARunningController)
{
    const zt620a_data_t d = a_record();
    const zt620_view_update_t u = Zt620AViewUpdate(&d, true, ',');
    EXPECT_EQ(zt620v_text_of(u, 1150), "plonowanie");
    EXPECT_EQ(zt620v_text_of(u, 1184), "osusz. po podl.");
    EXPECT_EQ(zt620v_text_of(u, 1185), "1:01:01");
    EXPECT_EQ(zt620v_text_of(u, 1895), "45,3% (453/1000) ");
    EXPECT_EQ(zt620v_text_of(u, 1896), "49,9% (226/453) ");
    EXPECT_EQ(zt620v_text_of(u, 1179), "1500 ");
    EXPECT_EQ(zt620v_text_of(u, 1166), "1200 ");
    // Cells 1291 and 1292 keep a decimal point although the update was asked for a comma, as the
    // shares above use. The separator does not reach these two texts.
    EXPECT_EQ(zt620v_text_of(u, 1291), "13.6 ");
    EXPECT_EQ(zt620v_text_of(u, 1292), "56.2 ");
    EXPECT_EQ(zt620v_text_of(u, 1504), " Zewnętrzne powietrze: brak pomiarów");
    const zt620_cell_t *rh = u.Cell(1165);
    ASSERT_NE(rh, nullptr);
    // A measurement cell carries no finished text here but the raw value in tenths, its kind and
    // its validity; 855 stands for 85,5. The view turns it into text later, which lets it apply
    // the user's temperature unit.
    EXPECT_EQ(rh->fill, zt620_cell_t::FILL_MEASUREMENT);
    EXPECT_EQ(rh->value, 855);
    EXPECT_EQ(rh->kind, ZT620_MEASURE_HUMIDITY);
    EXPECT_TRUE(rh->valid);
    EXPECT_EQ(u.Cell(1183)->value, 175);
    EXPECT_EQ(u.Cell(1158)->value, 450);
    EXPECT_TRUE(u.Cell(1164)->enabled);
    // Pre-heater present, pre-cooler not.
    EXPECT_TRUE(u.Cell(1188)->enabled);
    EXPECT_FALSE(u.Cell(1186)->enabled);
    EXPECT_FALSE(u.Cell(1191)->enabled);
    EXPECT_EQ(zt620v_text_of(u, 1188), "50 ");

    // The sub-phases of cook-out, an unknown phase and sub-phase, invalid values.
    struct {
        // The sub-phase is read in the context of its phase: 2 under phase 2 is "gazowanie", while
        // phase 4 has its own names for 0 and 3 and none for 4. An unknown phase makes its
        // sub-phase unknown too, so 5/3 gives " ? " twice.
        uint32_t phase, subphase;
        const char *phase_text, *subphase_text;
    } phases[] = {
        {4, 0, "gotowanie", "podgrzewanie"}, {4, 3, "gotowanie", "stop"}, {4, 4, "gotowanie", " ? "},
        {0, 0, "wyłączenie", "brak"},      {2, 2, "szok", "gazowanie"},  {5, 3, " ? ", " ? "},
    };
    for (const auto &p : phases) {
        zt620a_data_t e = d;
        e.state.byte_a = p.phase;
        e.state.byte_b = p.subphase;
        const zt620_view_update_t v = Zt620AViewUpdate(&e, true, ',');
        EXPECT_EQ(zt620v_text_of(v, 1150), p.phase_text) << p.phase;
        EXPECT_EQ(zt620v_text_of(v, 1184), p.subphase_text) << p.phase << "/" << p.subphase;
    }
    // Several flags are cleared in one record because each affects its own cells. The padding of
    // the dashes differs: 1166 has a space in front, 1179 and 1291 do not. With log_last at 0
    // nothing is in use, so the read share is 100,0% even for a read count of 226.
    zt620a_data_t invalid = d;
    invalid.state.valid[ZT620A_CO2] = 0;
    invalid.state.extra_valid[3] = 0;
    invalid.state.derived_valid[1] = 0;
    invalid.state.valid[ZT620A_RH] = 0;
    invalid.state.log_last = 0;
    const zt620_view_update_t v = Zt620AViewUpdate(&invalid, true, ',');
    EXPECT_EQ(zt620v_text_of(v, 1166), " ---- ");
    EXPECT_EQ(zt620v_text_of(v, 1179), "---- ");
    EXPECT_EQ(zt620v_text_of(v, 1291), "---- ");
    EXPECT_FALSE(v.Cell(1165)->valid);
    EXPECT_EQ(zt620v_text_of(v, 1636), "- ");
    EXPECT_EQ(zt620v_text_of(v, 1637), "- ");
    EXPECT_EQ(zt620v_text_of(v, 1896), "100,0% (226/0) ");
    zt620a_data_t empty = d;
    // log_first supplies the capacity of the memory fill text, so zero leads to the "-" branch and
    // not to a division.
    empty.state.log_first = 0;
    EXPECT_EQ(zt620v_text_of(Zt620AViewUpdate(&empty, true, ','), 1895), "-");
    zt620a_data_t manual = d;
    // A position of -1 gives the same result as the 0xFFFF marker of Zt620ReadShareText, so the
    // manual reading text appears instead of a share.
    manual.log_position = -1;
    EXPECT_EQ(zt620v_text_of(Zt620AViewUpdate(&manual, true, ','), 1896), "< odczyt ręczny > ");
}

TEST(Zt620AViewPresenter, GenerationsAlarmsModesAndCaption)
{
    const zt620a_data_t base = a_record();
    // Generation 3: heater, cooler and the fourth substrate stay as they were, disabled, with
    // their labels.
    for (uint8_t generation : {3, 4}) {
        zt620a_data_t d = base;
        d.ident.rom_major = generation;
        const zt620_view_update_t u = Zt620AViewUpdate(&d, true, ',');
        for (int id : {1158, 1159, 1164}) {
            EXPECT_EQ(u.Cell(id)->enabled, generation >= 4) << id;
            // Below generation 4 the three cells are marked FILL_KEEP, which tells the view to
            // leave their content untouched. Being disabled and being kept are separate
            // properties, and both are checked.
            EXPECT_EQ(u.Cell(id)->fill == zt620_cell_t::FILL_KEEP, generation < 4) << id;
        }
        for (const auto &[id, enabled] : u.labels)
            if (id >= 1429 && id <= 1434) {
                EXPECT_EQ(enabled, generation >= 4) << id;
            }
    }

    // Measurement alarms by bit.
    struct {
        // One bit is set at a time and all listed cells are checked, so a swapped bit fails both
        // at the cell that lacks its alarm and at the one that gained it. The bits do not follow
        // the cell ids: 7 belongs to 1164, while 8 and 9 go back to 1158 and 1159.
        int bit, cell;
    } alarms[] = {{0, 1165}, {1, 1170}, {2, 1157}, {3, 1160}, {4, 1161}, {5, 1162},
                  {6, 1163}, {7, 1164}, {8, 1158}, {9, 1159}, {10, 1166}};
    for (const auto &a : alarms) {
        zt620a_data_t d = base;
        d.state.alarms = int16_t(1u << a.bit);
        const zt620_view_update_t u = Zt620AViewUpdate(&d, true, ',');
        for (const auto &other : alarms)
            EXPECT_EQ(u.Cell(other.cell)->alarm, other.bit == a.bit) << a.bit << " " << other.cell;
        EXPECT_FALSE(u.Cell(1290)->alarm);
    }

    // Output colours: manual stays yellow whatever its alarms; a fault is red before a warning,
    // a warning light blue.
    struct {
        // The modes go to count_a and the alarms to count_b. In 0x7E bit 0 is clear, so output
        // 1152 is manual and stays yellow with both its alarm bits set; with 0x7F the same bit 0
        // alarm gives the warning colour. For the pre-cooler, mode bit 10 is presence and bit 11
        // automatic; for the pre-heater these are bits 20 and 21. The row with alarms 19 and 10
        // together shows the fault winning.
        uint32_t modes, alarms;
        int level, mode_cell;
        uint32_t colour;
        bool automatic;
    } outputs[] = {
        {0x7E | 1u << 21, 0x3, 1152, 1156, kValueCellYellow, false},
        {0x7F, 0x1, 1152, 1156, kZt620OutputWarning, true},
        {0x7F, 1u << 19 | 1u << 10, 1155, 1174, kZt620OutputFault, true},
        {0x7F, 1u << 11, 1155, 1174, kZt620OutputWarning, true},
        {0x7F, 1u << 16, 1177, 1175, kZt620OutputFault, true},
        {0x7F, 1u << 18, 1180, 1178, kZt620OutputFault, true},
        {0x7F | 1u << 11 | 1u << 10, 1u << 23, 1186, 1191, kZt620OutputFault, true},
        {0x7F | 1u << 10, 1u << 22, 1186, 1191, kValueCellYellow, false},
        {0x7F | 1u << 21 | 1u << 20, 1u << 15, 1188, 1189, kZt620OutputWarning, true},
        {0x7F, 0, 1167, 1182, kValueCellYellow, true},
    };
    for (const auto &o : outputs) {
        zt620a_data_t d = base;
        d.state.count_a = o.modes;
        d.state.count_b = o.alarms;
        const zt620_view_update_t u = Zt620AViewUpdate(&d, true, ',');
        EXPECT_EQ(u.Cell(o.level)->colour, o.colour) << o.level << " " << std::hex << o.alarms;
        EXPECT_EQ(u.Cell(o.mode_cell)->automatic, o.automatic) << o.mode_cell;
    }
    // The pre-heater and pre-cooler rows and their labels follow their presence bits.
    for (uint32_t modes : {0u, 1u << 20, 1u << 10, 1u << 20 | 1u << 10}) {
        zt620a_data_t d = base;
        d.state.count_a = modes;
        const zt620_view_update_t u = Zt620AViewUpdate(&d, true, ',');
        // The shift binds tighter than the &, so each expression tests a single bit. The automatic
        // bits 11 and 21 are clear in all four combinations, which shows that presence alone
        // enables the level and mode cells.
        const bool heater = (modes & 1u << 20) != 0, cooler = (modes & 1u << 10) != 0;
        EXPECT_EQ(u.Cell(1188)->enabled, heater);
        EXPECT_EQ(u.Cell(1189)->enabled, heater);
        EXPECT_EQ(u.Cell(1186)->enabled, cooler);
        EXPECT_EQ(u.Cell(1191)->enabled, cooler);
        for (const auto &[id, enabled] : u.labels) {
            if (id == 2394 || id == 2395) {
                EXPECT_EQ(enabled, heater) << id;
            }
            if (id == 2243 || id == 2244) {
                EXPECT_EQ(enabled, cooler) << id;
            }
        }
    }

    struct {
        // State 5 is the one without a tuning run; 0 is not idle but names the heating output.
        // Values without a name of their own, such as 7 and 255, still announce tuning, only
        // without saying which output.
        uint8_t state;
        const char *caption;
    } captions[] = {
        {0, "Stan - SAMOSTROJENIE WY. GRZANIE"},
        {1, "Stan - SAMOSTROJENIE WY. CHŁODZENIE"},
        {2, "Stan - SAMOSTROJENIE WY. NAWILŻANIE"},
        {3, "Stan - SAMOSTROJENIE WY. OSUSZANIE"},
        {4, "Stan - SAMOSTROJENIE CO2"},
        {5, "Stan"},
        {7, "Stan - SAMOSTROJENIE"},
        {255, "Stan - SAMOSTROJENIE"},
    };
    for (const auto &c : captions) {
        zt620a_data_t d = base;
        d.tuning_state = c.state;
        // The record goes through its serializer before it is presented, so the caption also
        // depends on tuning_state being carried by the record format at this version.
        const zt620a_data_t e = coded(vqxs_zt620a_data_serialize, d, VQXS_ZT620A_RECORD_VERSION);
        const zt620_view_update_t u = Zt620AViewUpdate(&e, true, ',');
        ASSERT_TRUE(u.caption.has_value());
        EXPECT_EQ(u.caption->toStdString(), c.caption) << int(c.state);
    }
}

TEST(Zt620CDViewPresenters, CellsAndEdges)
{
    const zt620c_data_t c = c_record();
    zt620_view_update_t u = Zt620CViewUpdate(&c, true, ',');
    ASSERT_EQ(u.cells.size(), Zt620CViewCellIds().size());
    EXPECT_EQ(zt620v_text_of(u, 1150), "fermentacja 1");
    // In days:hours:minutes this is one hour, not one minute.
    EXPECT_EQ(zt620v_text_of(u, 1185), "0:01:00");
    EXPECT_EQ(zt620v_text_of(u, 1895), "25,0% (500/2000) ");
    EXPECT_EQ(zt620v_text_of(u, 1896), "< odczyt ręczny > ");
    EXPECT_EQ(zt620v_text_of(u, 1867), " 18,7 ");
    EXPECT_EQ(zt620v_text_of(u, 1870), " 19,0 ");
    EXPECT_EQ(zt620v_text_of(u, 1177), "35 ");
    EXPECT_TRUE(u.Cell(1175)->automatic);
    EXPECT_FALSE(u.Cell(1178)->automatic);
    EXPECT_EQ(u.Cell(1868)->value, 400);
    EXPECT_EQ(u.Cell(1873)->value, 601);
    EXPECT_EQ(u.Cell(1892)->value, 700);
    EXPECT_EQ(u.Cell(1164)->value, 704);
    EXPECT_EQ(u.Cell(1171)->value, 650);
    // Unlike the ZT620A update, this one brings no caption, so the title of the state group is not
    // touched.
    EXPECT_FALSE(u.caption.has_value());
    // Alarm bits of the ZT620C's measurements.
    struct {
        // The ZT620C has its own bit order, unrelated to that of the ZT620A: bit 0 is cell 1873
        // here and 1165 there. The highest bit used is 11, which still fits the signed 16-bit
        // alarm field without reaching its sign.
        int bit, cell;
    } alarms[] = {{0, 1873}, {1, 1871}, {2, 1874}, {3, 1872}, {4, 1869}, {5, 1868},
                  {6, 1892}, {7, 1161}, {8, 1162}, {9, 1163}, {10, 1164}, {11, 1867}};
    for (const auto &a : alarms) {
        zt620c_data_t d = c;
        d.state.alarms = int16_t(1u << a.bit);
        const zt620_view_update_t v = Zt620CViewUpdate(&d, true, ',');
        for (const auto &other : alarms)
            EXPECT_EQ(v.Cell(other.cell)->alarm, other.bit == a.bit) << a.bit << " " << other.cell;
    }
    // Phase 3 is unknown; an invalid oxygen reading shows dashes and keeps its alarm.
    zt620c_data_t d = c;
    d.state.byte_a = 3;
    d.state.valid[11] = 0;
    d.state.alarms = int16_t(1u << 11);
    u = Zt620CViewUpdate(&d, true, ',');
    EXPECT_EQ(zt620v_text_of(u, 1150), " ? ");
    EXPECT_EQ(zt620v_text_of(u, 1867), "---- ");
    EXPECT_TRUE(u.Cell(1867)->alarm);
    // The same record, with its unknown phase and active alarm, now reports the wrong program
    // version. The program state takes precedence over the readings, so the oxygen cell is
    // disabled.
    d.ident.app_state = 2;
    u = Zt620CViewUpdate(&d, true, ',');
    EXPECT_EQ(u.status->toStdString(), "Niewłaściwa wersja programu w regulatorze !");
    EXPECT_FALSE(u.Cell(1867)->enabled);

    const zt620d_data_t r = d_record();
    u = Zt620DViewUpdate(&r, true, ',');
    ASSERT_EQ(u.cells.size(), Zt620DViewCellIds().size());
    EXPECT_EQ(zt620v_text_of(u, 1895), "-");
    EXPECT_EQ(zt620v_text_of(u, 1896), "100,0% (0/0) ");
    EXPECT_EQ(zt620v_text_of(u, 1152), "42 ");
    EXPECT_FALSE(u.Cell(1156)->automatic);
    // The wet bulb without a value: dashes, never alarmed (no bit of its own).
    EXPECT_EQ(u.Cell(1157)->fill, zt620_cell_t::FILL_DASHED);
    EXPECT_FALSE(u.Cell(1157)->valid);
    EXPECT_FALSE(u.Cell(1157)->alarm);
    // The record already raises all of these alarms, so a single update is enough and no bits are
    // set in the loop. Cell 1157 staying free of an alarm in that same update shows that none of
    // the eight bits reaches it.
    struct {
        int bit, cell;
    } d_alarms[] = {{0, 1165}, {1, 1170}, {2, 1158}, {3, 1159},
                    {4, 1161}, {5, 1162}, {6, 1163}, {7, 1164}};
    for (const auto &a : d_alarms)
        EXPECT_TRUE(u.Cell(a.cell)->alarm) << a.cell;
    EXPECT_EQ(u.Cell(1164)->value, 104);
    zt620d_data_t wrong = r;
    wrong.ident.app_state = 2;
    u = Zt620DViewUpdate(&wrong, true, ',');
    EXPECT_EQ(u.status->toStdString(), "Niewłaściwa wersja programu w regulatorze !");
    EXPECT_TRUE(u.status_error);
    for (const zt620_cell_t &cell : u.cells)
        EXPECT_FALSE(cell.enabled) << cell.id;
}

TEST(Zt620BAndDebugPresenters, StatesAndStatusLines)
{
    // The ZT620B presenter takes nothing but the device state. Its cells are disabled in both
    // cases, and the status only tells waiting from no connection; neither text is marked as an
    // error.
    for (bool ok : {true, false}) {
        const zt620_view_update_t u = Zt620BViewUpdate(ok);
        ASSERT_EQ(u.cells.size(), 37u);
        for (const zt620_cell_t &c : u.cells)
            EXPECT_FALSE(c.enabled) << c.id;
        EXPECT_EQ(u.status->toStdString(), ok ? "Oczekiwanie na dane ..." : "Brak połączenia !");
        EXPECT_FALSE(u.status_error);
    }
    struct {
        // An empty state means that no program state is known. With a working device the update
        // then changes nothing; a failing device disables the cells whatever the state is, as the
        // rows with nullopt and 0 show. Unlike the ZT620A update, this one writes the connection
        // texts itself.
        std::optional<uint8_t> program_state;
        bool ok, changed, enabled;
        const char *status; // null: unchanged
    } cases[] = {
        {std::nullopt, true, false, false, nullptr},
        {std::nullopt, false, true, false, "Brak połączenia !"},
        {0, true, true, true, "Połączenie: OK"},
        {1, true, true, false, "Brak programu w regulatorze !"},
        {2, true, true, false, "Niewłaściwa wersja programu w regulatorze !"},
        {3, true, false, false, nullptr},
        {0, false, true, false, "Brak połączenia !"},
    };
    for (const auto &c : cases) {
        const zt620_view_update_t u = Zt620DebugViewUpdate(c.program_state, c.ok);
        SCOPED_TRACE(testing::Message() << (c.program_state ? int(*c.program_state) : -1) << " " << c.ok);
        EXPECT_EQ(u.cells_changed, c.changed);
        if (c.changed) {
            // The debug cells are enabled or disabled as a block, so one expected value covers all
            // of them; there are no presence bits or generations to consider.
            ASSERT_EQ(u.cells.size(), 20u);
            for (const zt620_cell_t &cell : u.cells)
                EXPECT_EQ(cell.enabled, c.enabled) << cell.id;
        }
        EXPECT_EQ(u.status.has_value(), c.status != nullptr);
        if (c.status != nullptr && u.status) {
            EXPECT_EQ(u.status->toStdString(), c.status);
        }
    }
}

// --- the views on an offline site ------------------------------------------------------------

template <class Cell> Cell *zt620v_cell_of(CViewZT620Base *view, int id)
{
    // The cast gives null for a control of another class, so each use also checks that the view
    // created the cell with the expected display type.
    return dynamic_cast<Cell *>(view->Control(id));
}

TEST(Zt620DataViews, ZT620AFillsColoursAndDisablesItsCells)
{
    view_bench b;
    auto *view = b.open<CViewZT620AData>("CViewZT620AData", 1);
    ASSERT_NE(view, nullptr);
    zt620a_data_t d = a_record();
    d.state.alarms = 1; // RH alarm
    // Bit 0 is clear, so humidification is manual and 1156 shows "R". Bits 20 and 21 make the
    // pre-heater present and automatic. Bit 10 is clear, so the pre-cooler cell 1186 and its label
    // 2243 must end up disabled while label 2394 stays enabled.
    d.state.count_a = 0x7E | 1u << 20 | 1u << 21; // humidification manual
    d.state.count_b = 1u << 19;                   // cooling fault
    b.show(1, d, view);
    auto *rh = zt620v_cell_of<CDeviceZT620ADisplay>(view, 1165);
    ASSERT_NE(rh, nullptr);
    EXPECT_TRUE(rh->isEnabled());
    EXPECT_TRUE(rh->State().Alarm());
    EXPECT_NE(rh->State().Text().find("85,5"), std::string::npos) << rh->State().Text();
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1150)->State().Text(), "plonowanie");
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1156)->State().Text(), "R");
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1156)->State().Paint().text_color, kZt620ModeManual);
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1155)->State().Paint().text_color, kZt620OutputFault);
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1154)->State().Paint().text_color, kValueCellYellow);
    EXPECT_FALSE(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1186)->isEnabled());
    EXPECT_FALSE(view->Control(2243)->isEnabled());
    EXPECT_TRUE(view->Control(2394)->isEnabled());
    EXPECT_EQ(view->StateGroup()->title(), QStringLiteral("Stan"));
    EXPECT_EQ(view->Frame()->windowTitle(), view->Device()->GetDisplayName());
    EXPECT_EQ(dynamic_cast<QLabel *>(view->Control(2326))->text(), QString::fromUtf8("°C"));

    // Kelvin: the labels and the temperatures follow the user's unit, the humidity does not.
    GetClientConfig()->m_tempUnit = unit_kelvin;
    b.show(1, d, view);
    EXPECT_EQ(dynamic_cast<QLabel *>(view->Control(2326))->text(), QStringLiteral("K"));
    const std::string dry = zt620v_cell_of<CDeviceZT620ADisplay>(view, 1170)->State().Text();
    EXPECT_NE(dry.find("294,6"), std::string::npos) << dry;
    EXPECT_NE(rh->State().Text().find("85,5"), std::string::npos);
    GetClientConfig()->m_tempUnit = 0;

    // Generation 3: the heater cell keeps its text, disabled.
    const std::string heater = zt620v_cell_of<CDeviceZT620ADisplay>(view, 1158)->State().Text();
    d.ident.rom_major = 3;
    // The value is changed so that a rewritten heater cell would show a different text from the
    // one saved above. Without this, keeping the text and writing it again would look the same.
    d.state.values[ZT620A_T_HEATER] = 999;
    b.show(1, d, view);
    EXPECT_FALSE(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1158)->isEnabled());
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620ADisplay>(view, 1158)->State().Text(), heater);
    EXPECT_FALSE(view->Control(1429)->isEnabled());

    // No program: every cell disabled, the reason on the status line in the error colour.
    d.ident.app_state = 1;
    // Tuning state 0 would normally name the heating run. With no program the presenter supplies
    // no caption, so the title stays "Stan" until app_state returns to 0 below, where the same
    // tuning state does appear.
    d.tuning_state = 0;
    b.show(1, d, view);
    for (int id : Zt620AViewCellIds())
        EXPECT_FALSE(view->Control(id)->isEnabled()) << id;
    EXPECT_EQ(view->Frame()->StatusLineText(), QStringLiteral("Brak programu w regulatorze !"));
    EXPECT_TRUE(view->Frame()->StatusLineError());
    EXPECT_EQ(view->StateGroup()->title(), QStringLiteral("Stan"));

    // Running again with a tuning run: cells back, the caption names it.
    d.ident.app_state = 0;
    b.show(1, d, view);
    EXPECT_TRUE(rh->isEnabled());
    EXPECT_EQ(view->StateGroup()->title(), QStringLiteral("Stan - SAMOSTROJENIE WY. GRZANIE"));
    EXPECT_EQ(view->Frame()->StatusLineText(), QString::fromUtf8("Połączenie: OK"));

    // The device no longer answers: disabled, the base's status line.
    b.show(1, d, view, 8);
    EXPECT_FALSE(rh->isEnabled());
    // The record still holds tuning state 0, but a device that does not answer outranks it and the
    // caption falls back to the plain one.
    EXPECT_EQ(view->StateGroup()->title(), QStringLiteral("Stan"));
    EXPECT_NE(view->Frame()->StatusLineText(), QString::fromUtf8("Połączenie: OK"));
}

TEST(Zt620DataViews, OtherModelsAndTheDebugView)
{
    view_bench b;
    auto *c = b.open<CViewZT620CData>("CViewZT620CData", 3);
    ASSERT_NE(c, nullptr);
    b.show(3, c_record(), c);
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620CDisplay>(c, 1867)->State().Text(), " 18,7 ");
    EXPECT_EQ(zt620v_cell_of<CDeviceZT620COutModeDisplay>(c, 1175)->State().Text(), "A");

    auto *d = b.open<CViewZT620DData>("CViewZT620DData", 4);
    ASSERT_NE(d, nullptr);
    b.show(4, d_record(), d);
    auto *wet = zt620v_cell_of<CDeviceZT620DDisplay>(d, 1157);
    ASSERT_NE(wet, nullptr);
    // The presenter's FILL_DASHED becomes this padded dash text in the view. The neighbouring
    // check on 1165 shows that alarms do reach this view, so the wet bulb's lack of one is
    // specific to that cell.
    EXPECT_EQ(wet->State().Text(), " ---- ");
    EXPECT_FALSE(wet->State().Alarm());
    EXPECT_TRUE(zt620v_cell_of<CDeviceZT620DDisplay>(d, 1165)->State().Alarm());

    // The ZT620B: nothing read, the cells blank with the waiting text.
    auto *bv = b.open<CViewZT620BData>("CViewZT620BData", 2);
    ASSERT_NE(bv, nullptr);
    // There is no record to show for this model, so the refresh message is sent directly instead
    // of going through show().
    vqxw::send_message(bv, vqxw::WM_DATA_CHANGED);
    for (int id : Zt620BViewCellIds()) {
        auto *cell = dynamic_cast<CDeviceDisplay *>(bv->Control(id));
        ASSERT_NE(cell, nullptr) << id;
        EXPECT_FALSE(cell->isEnabled()) << id;
        EXPECT_TRUE(cell->text().isEmpty()) << id;
    }

    // The debug view of a ZT620D follows its program state; of a ZT620B the device state only.
    auto *debug = b.open<CViewZT620Debug>("CViewZT620Debug", 4);
    ASSERT_NE(debug, nullptr);
    zt620d_data_t r = d_record();
    b.show(4, r, debug);
    EXPECT_EQ(debug->Frame()->StatusLineText(), QString::fromUtf8("Połączenie: OK"));
    EXPECT_TRUE(debug->Control(1313)->isEnabled());
    r.ident.app_state = 1;
    b.show(4, r, debug);
    EXPECT_EQ(debug->Frame()->StatusLineText(), QStringLiteral("Brak programu w regulatorze !"));
    EXPECT_FALSE(debug->Control(1351)->isEnabled());
    // The record still says that the controller has no program. The failed connection is reported
    // instead, so the device state is decided before the program state.
    b.show(4, r, debug, 8);
    EXPECT_EQ(debug->Frame()->StatusLineText(), QString::fromUtf8("Brak połączenia !"));
}

// A ZT620A whose device lock the test can make fail.
class lock_failing_zt620a : public CDeviceZT620A {
public:
    using CDeviceZT620A::CDeviceZT620A;
    // The flag is static because the factory creates the device and the test holds no instance to
    // configure. It is shared by all instances and must be set back to false, or each later Lock()
    // would throw.
    static inline bool fail = false;
    void Lock() override
    {
        // The exception is of the type that standard mutexes throw when locking fails. With the
        // flag off, the call goes on to the real lock, so the device behaves normally before and
        // after the failure.
        if (fail)
            throw std::system_error(EDEADLK, std::generic_category(), "device lock");
        CDeviceZT620A::Lock();
    }
};

TEST(Zt620DataViews, AFailingDeviceLockDisablesTheCells)
{
    // The registration has to come before the bench is made, because the bench obtains its device
    // through the factory. The cast asserted further down confirms that the view really works on
    // this class; otherwise the flag would have no effect.
    DeviceFactoryRegister(50, [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
        return new lock_failing_zt620a(d, s);
    });
    {
        // The bench lives in an inner block, so it and its devices are gone before the regular
        // factories are registered again.
        view_bench b;
        auto *view = b.open<CViewZT620AData>("CViewZT620AData", 1);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(dynamic_cast<lock_failing_zt620a *>(view->Device()), nullptr);
        b.show(1, a_record(), view);
        ASSERT_TRUE(view->Control(1165)->isEnabled());
        // The failure is reported in a message box. The script answers it with OK so that the test
        // does not wait for a user, and its record later proves that exactly one box was shown.
        vqxw::message_box_script boxes({vqxw::IDOK});
        lock_failing_zt620a::fail = true;
        // The exception has to be handled within the view's message processing and must not leave
        // send_message. The flag is cleared right afterwards, before the checks, so that they and
        // the next refresh meet a working lock.
        EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
        lock_failing_zt620a::fail = false;
        EXPECT_EQ(boxes.boxes().size(), 1u);
        for (int id : Zt620AViewCellIds())
            EXPECT_FALSE(view->Control(id)->isEnabled()) << id;
        // The next refresh brings them back.
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        // No new record was supplied; the refresh message alone is enough to enable the cell
        // again, so the failure leaves no lasting state in the view.
        EXPECT_TRUE(view->Control(1165)->isEnabled());
    }
    // The factory registry outlives this test, so the regular ZT620 devices are registered again;
    // without this, later tests would get the device with the switchable lock.
    ClimateRegisterZT620();
}

} // namespace
