// The site overviews of the ZT620A and ZT620C controllers: the column presenters on records
// that went through the shared codecs, the column bar's arithmetic, and the views on an offline
// site (columns, geometry in dialog units, scrolling by keys, the device list rebuilt, the
// "Menu" buttons, a device lock that fails).
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <cstring>
#include <string>
#include <tuple>
#include <system_error>
#include <vector>

#include "climate/zt620_device.h"
#include "climate/zt620a_site_view.h"
#include "climate/zt620c_site_view.h"
#include "climate/zt622_site_view.h"
#include "climate/co2_site_view.h"
#include "records/zt624_layout.h"
#include "records/zt622_layout.h"
#include "device/device_factory.h"
#include "site_overview_support.h"

using namespace site_overview_test;

namespace {

// --- the ZT620A column presenter ---------------------------------------------------------------

TEST(Zt620ASiteCells, PhasesAndPrioritiesShowTheirTexts)
{
    // One line is one record to encode and the two texts expected from it. A null priority_text
    // stands for a cell that is disabled and whose text is not written, which differs from the " ?
    // " shown for a code without a name.
    struct row {
        uint32_t phase;
        uint8_t priority;
        const char *phase_text;
        const char *priority_text; // null: the cell disabled, its text left alone
    };
    // Phase 5 and priorities 3 and 254 lie outside the named codes and give " ? ". Priority 255 is
    // a case of its own: 254 still gives an enabled cell with a question mark, 255 switches the
    // cell off.
    const row rows[] = {
        {0, 0, "wył.", "CO2 "},   {1, 1, "przer.g.", "RH "}, {2, 2, "szok ", "T "},
        {3, 3, "plonow.", " ? "}, {4, 255, "gotow.", nullptr}, {5, 254, " ? ", " ? "},
    };
    for (const row &r : rows) {
        zt620a_data_t d = zt620a_record();
        d.state.byte_a = r.phase;
        d.state.byte_c = r.priority;
        // The presenter is given the encoded record, not the struct filled in above, so a field
        // that the codec and the presenter place differently would show up here as a wrong text.
        const zt620a_data_t wire = zt620a_wire(d);
        const std::vector<site_cell_t> c = Zt620ASiteCells(&wire, true);
        EXPECT_EQ(c[ZT620A_SITE_PHASE].text, r.phase_text) << r.phase;
        EXPECT_TRUE(c[ZT620A_SITE_PHASE].enabled);
        const site_cell_t &p = c[ZT620A_SITE_PRIORITY];
        if (r.priority_text == nullptr) {
            EXPECT_FALSE(p.enabled);
            EXPECT_FALSE(p.set_text);
        } else {
            EXPECT_TRUE(p.enabled);
            EXPECT_EQ(p.text, r.priority_text) << int(r.priority);
        }
    }
}

TEST(Zt620ASiteCells, MeasurementsCarryValidityAndAlarmBits)
{
    // The expected texts are written with a decimal comma, so this object stays in scope until the
    // cells have been made and compared.
    const decimal_comma comma;
    zt620a_data_t d = zt620a_record();
    // Humidity and temperatures are stored in tenths: 853 is shown as " 85,3 " and -15 as " -1,5
    // ". CO2 is a whole number of ppm and is shown undivided.
    d.state.values[ZT620A_RH] = 853;
    d.state.values[ZT620A_T_AIR] = -15;
    d.state.valid[ZT620A_T_HEATER] = 0;
    // The field is a signed 16-bit one, so 40000 is kept as 40000 - 65536 = -25536. The presenter
    // has to read the same bits as unsigned to show "40000 "; a plain signed conversion would
    // print a negative concentration.
    d.state.values[ZT620A_CO2] = static_cast<int16_t>(40000); // ppm above 32767
    d.state.extra_valid[3] = 0;                               // CO2 set value
    // Three alarm bits are set, and exactly three of the rows below are expected in alarm: the
    // humidity, the substrate temperature and the CO2.
    d.state.alarms = static_cast<int16_t>(1u << 0 | 1u << 3 | 1u << 10);
    const zt620a_data_t wire = zt620a_wire(d);
    const std::vector<site_cell_t> c = Zt620ASiteCells(&wire, true);
    // alarm_set tells whether the presenter decides the alarm state of the cell at all, and alarm
    // which state it chose. The CO2 set value is the one row here where the state is not touched.
    struct row {
        int cell;
        const char *text;
        bool alarm_set;
        bool alarm;
    };
    // A value that is not valid turns into dashes, but its cell stays enabled. That keeps it apart
    // from the blank, disabled cells of a controller that is not ok. The " 20,0 " and " 13,0 "
    // come from the values zt620a_record() fills in.
    const row rows[] = {
        {ZT620A_SITE_RH, " 85,3 ", true, true},
        {ZT620A_SITE_RH_SET, " 20,0 ", true, false},
        {ZT620A_SITE_T_AIR, " -1,5 ", true, false},
        {ZT620A_SITE_T_SUBSTRATE, " 13,0 ", true, true},
        {ZT620A_SITE_T_HEATER, "---- ", true, false},
        {ZT620A_SITE_CO2, "40000 ", true, true},
        {ZT620A_SITE_CO2_SET, "---- ", false, false},
    };
    for (const row &r : rows) {
        EXPECT_EQ(c[r.cell].text, r.text) << r.cell;
        EXPECT_EQ(c[r.cell].set_alarm, r.alarm_set) << r.cell;
        EXPECT_EQ(c[r.cell].alarm, r.alarm) << r.cell;
        EXPECT_TRUE(c[r.cell].enabled) << r.cell;
    }
}

TEST(Zt620ASiteCells, OutputColoursFollowModeAndAlarmBits)
{
    // modes goes into count_a and alarms into count_b. The mode bit of an output decides between
    // "A" and "R", and only in automatic do the alarm bits change the colour of the level.
    struct row {
        int output;
        uint32_t modes;
        uint32_t alarms;
        uint32_t colour;
        const char *mode;
    };
    const row rows[] = {
        // manual: yellow whatever the alarm bits
        {ZT620A_OUT_COOL, 0, 1u << 19, kValueCellYellow, "R"},
        // automatic: a fault bit red, a warning bit light blue
        {ZT620A_OUT_COOL, 1u << 3, 1u << 20 | 1u << 10, kZt620OutputFault, "A"},
        {ZT620A_OUT_COOL, 1u << 3, 1u << 11, kZt620OutputWarning, "A"},
        {ZT620A_OUT_AIR, 1u << 6, 1u << 18, kZt620OutputFault, "A"},
        {ZT620A_OUT_VENT, 1u << 5, 1u << 4, kZt620OutputWarning, "A"},
        {ZT620A_OUT_HUMIDIFY, 1u << 0, 0, kValueCellYellow, "A"},
        // the pre-heater's mode bit 21, the pre-cooler's 11, each present by its bit
        {ZT620A_OUT_PREHEAT, 1u << 20 | 1u << 21, 1u << 15, kZt620OutputWarning, "A"},
        {ZT620A_OUT_PRECOOL, 1u << 10 | 1u << 11, 1u << 23, kZt620OutputFault, "A"},
    };
    for (const row &r : rows) {
        zt620a_data_t d = zt620a_record();
        d.state.count_a = r.modes;
        d.state.count_b = r.alarms;
        d.state.cooling = 42;
        const zt620a_data_t wire = zt620a_wire(d);
        const std::vector<site_cell_t> c = Zt620ASiteCells(&wire, true);
        // Each output takes two neighbouring cells, the level first and the mode after it, so
        // output n has its level at ZT620A_SITE_OUTPUTS + 2n and its mode one further on. A change
        // to this pairing moves the cells of the outputs behind it.
        const site_cell_t &level = c[static_cast<size_t>(ZT620A_SITE_OUTPUTS + 2 * r.output)];
        const site_cell_t &mode = c[static_cast<size_t>(ZT620A_SITE_OUTPUTS + 2 * r.output + 1)];
        EXPECT_TRUE(level.enabled) << r.output;
        EXPECT_EQ(level.text_colour, r.colour) << r.output << " " << r.alarms;
        EXPECT_EQ(level.background, kValueCellBlack);
        EXPECT_EQ(mode.text, r.mode) << r.output;
        // The colour of the mode cell depends on the letter alone: a fault or a warning colours
        // the level and leaves the mode as it is.
        EXPECT_EQ(mode.text_colour, std::string(r.mode) == "A" ? kZt620ModeAuto : kZt620ModeManual);
        // Only cooling was given a known level, 42, so the text is compared for this output alone;
        // the others are checked for their colours and mode.
        if (r.output == ZT620A_OUT_COOL) {
            EXPECT_EQ(level.text, "42 ");
        }
    }
}

TEST(Zt620ASiteCells, AbsentPreOutputsAndControllersNotOkStayBlank)
{
    zt620a_data_t d = zt620a_record();
    d.state.count_a = 0; // neither pre-heater (bit 20) nor pre-cooler (bit 10)
    // Not const, because the same encoded record is turned into one of a stopped program further
    // down.
    zt620a_data_t wire = zt620a_wire(d);
    std::vector<site_cell_t> c = Zt620ASiteCells(&wire, true);
    for (int o : {ZT620A_OUT_PREHEAT, ZT620A_OUT_PRECOOL})
        for (int part = 0; part < 2; ++part) {
            const site_cell_t &cell = c[static_cast<size_t>(ZT620A_SITE_OUTPUTS + 2 * o + part)];
            EXPECT_FALSE(cell.enabled) << o;
            EXPECT_FALSE(cell.set_text) << o;
        }
    // With the same empty mode word the steam output stays enabled: a clear mode bit means manual
    // for it, not absent. Only the pre-heater and the pre-cooler have a bit for their presence.
    EXPECT_TRUE(c[ZT620A_SITE_OUTPUTS + 2 * ZT620A_OUT_STEAM].enabled);

    // No connection, a program that does not run, no record: every value cell blank, no
    // text written.
    wire.ident.app_state = 1;
    // The three reasons stand alone in turn: the program state in the record, the connection flag
    // given as the second argument, and a null record, which the presenter has to accept without
    // reading it.
    const std::vector<std::vector<site_cell_t>> not_ok = {
        Zt620ASiteCells(&wire, true), Zt620ASiteCells(&d, false), Zt620ASiteCells(nullptr, true)};
    for (const auto &cells : not_ok) {
        ASSERT_EQ(cells.size(), static_cast<size_t>(ZT620A_SITE_CELLS));
        // The loop starts at 1, so nothing is said here about cell 0.
        for (size_t i = 1; i < cells.size(); ++i) {
            EXPECT_FALSE(cells[i].enabled) << i;
            EXPECT_FALSE(cells[i].set_text) << i;
        }
    }
}

// --- the ZT620C column presenter ---------------------------------------------------------------

TEST(Zt620CSiteCells, ValuesPhasesAndLevels)
{
    const decimal_comma comma;
    zt620c_data_t d = zt620c_record();
    d.state.byte_a = 1;
    d.state.t_inlet = 452;
    d.state.t_outlet = 601;
    d.state.valid[5] = 1;
    d.state.t_compost = 553;
    // The compost temperature has a plausible 553 in its field, but its validity flag is clear.
    // The row below expects "----", so the flag has to win over the number.
    d.state.valid[10] = 0; // compost average not valid
    d.state.t_set = 550;
    d.state.o2 = 185;
    d.state.o2_set = 190;
    d.state.ventilation = 70;
    d.state.air = 5;
    // Bits 5 and 11 are set, and the two rows expected in alarm are the inlet temperature and the
    // oxygen.
    d.state.alarms = static_cast<int16_t>(1u << 5 | 1u << 11);
    const zt620c_data_t wire = zt620c_wire(d);
    const std::vector<site_cell_t> c = Zt620CSiteCells(&wire, true);
    struct row {
        int cell;
        const char *text;
        bool alarm;
    };
    // The texts are not padded as on the ZT620A: the dashes and the whole numbers have no blank
    // after them ("----", "70"), while the values in tenths keep a blank on both sides.
    const row rows[] = {
        {ZT620C_SITE_PHASE, "1", false},       {ZT620C_SITE_T_INLET, " 45,2 ", true},
        {ZT620C_SITE_T_OUTLET, " 60,1 ", false}, {ZT620C_SITE_T_COMPOST, "----", false},
        {ZT620C_SITE_T_SET, " 55,0 ", false},  {ZT620C_SITE_O2, " 18,5 ", true},
        {ZT620C_SITE_O2_SET, " 19,0 ", false}, {ZT620C_SITE_VENT, "70", false},
        {ZT620C_SITE_AIR, "5", false},
    };
    for (const row &r : rows) {
        EXPECT_EQ(c[r.cell].text, r.text) << r.cell;
        EXPECT_EQ(c[r.cell].alarm, r.alarm) << r.cell;
        EXPECT_TRUE(c[r.cell].enabled) << r.cell;
    }
    // Phase 0 has a name, 1 and 2 are shown as their numbers, and from 3 on the text is " ? ". The
    // values 3 and 255 take the first code past the known ones and the largest that fits in a
    // byte.
    for (const auto &[phase, text] : std::vector<std::pair<uint32_t, std::string>>{
             {0, "wył."}, {2, "2"}, {3, " ? "}, {255, " ? "}}) {
        d.state.byte_a = phase;
        // The phase was changed in the unencoded record, so it has to be encoded again for each
        // case; the earlier wire record still holds phase 1.
        const zt620c_data_t w = zt620c_wire(d);
        EXPECT_EQ(Zt620CSiteCells(&w, true)[ZT620C_SITE_PHASE].text, text) << phase;
    }
    // Here the loop takes in cell 0 as well: without a connection the presenter enables none of
    // the cells and writes none of the texts.
    for (const site_cell_t &cell : Zt620CSiteCells(&wire, false))
        EXPECT_FALSE(cell.enabled || cell.set_text);
}

// --- the column bar ----------------------------------------------------------------------------

TEST(SiteOverviewScroll, ColumnsFollowTheBarsSteps)
{
    // Five columns of 32 units behind 80, 1.5 pixels a unit, a client of 250 pixels: two
    // columns fit ((250 - 120) / 48), three to go, 20 positions a column on a bar of 60.
    struct row {
        int code;
        int position;
        int track;
        bool moved;
        int new_position;
        int first;
    };
    // A line is 20 positions and a page two columns, 40. The result is held inside the bar: 45 +
    // 20 = 65 becomes 60, and 15 - 20 becomes 0. The first column is the position divided by 20. A
    // tracked position is kept as it is, not snapped: 31 / 20 = 1.55 selects column 2, so the
    // quotient is not cut off. The end of scrolling keeps position 40 and still counts as moved.
    const row rows[] = {
        {SITE_SB_LINERIGHT, 0, 0, true, 20, 1},
        {SITE_SB_LINERIGHT, 45, 0, true, 60, 3},
        {SITE_SB_LINELEFT, 20, 0, true, 0, 0},
        {SITE_SB_LINELEFT, 15, 0, true, 0, 0},
        {SITE_SB_PAGERIGHT, 0, 0, true, 40, 2},
        {SITE_SB_PAGERIGHT, 30, 0, true, 60, 3},
        {SITE_SB_PAGELEFT, 60, 0, true, 20, 1},
        {SITE_SB_RIGHT, 0, 0, true, 60, 3},
        {SITE_SB_LEFT, 60, 0, true, 0, 0},
        {SITE_SB_THUMBTRACK, 0, 31, true, 31, 2},
        {SITE_SB_ENDSCROLL, 40, 0, true, 40, 2},
    };
    for (const row &r : rows) {
        // The arguments are the number of columns, their step and the label width in dialog units,
        // the pixels per unit, the client width, the two ends of the bar's range, its position,
        // the scroll code and the tracked position.
        const site_scroll_t s = SiteOverviewScroll(5, 32, 80, 1.5, 250, 0, 60, r.position, r.code, r.track);
        EXPECT_EQ(s.moved, r.moved) << r.code << " " << r.position;
        EXPECT_EQ(s.position, r.new_position) << r.code << " " << r.position;
        EXPECT_EQ(s.first, r.first) << r.code << " " << r.position;
    }
    // Nothing moves: no columns, all of them fit, no range, no scale.
    EXPECT_FALSE(SiteOverviewScroll(0, 32, 80, 1.5, 300, 0, 60, 0, SITE_SB_RIGHT, 0).moved);
    // In 1000 pixels (1000 - 120) / 48 gives room for 18 columns, more than the five there are, so
    // there is nothing to scroll to even though the bar has a range.
    EXPECT_FALSE(SiteOverviewScroll(5, 32, 80, 1.5, 1000, 0, 60, 0, SITE_SB_RIGHT, 0).moved);
    // A client of 300 pixels holds three columns, (300 - 120) / 48, so two of the five would still
    // be to go. It is the empty range that stops the move here, and the zero scale in the next
    // call.
    EXPECT_FALSE(SiteOverviewScroll(5, 32, 80, 1.5, 300, 0, 0, 0, SITE_SB_RIGHT, 0).moved);
    EXPECT_FALSE(SiteOverviewScroll(5, 32, 80, 0.0, 300, 0, 60, 0, SITE_SB_RIGHT, 0).moved);
    // Two columns (64 units, not more than the 80 of the labels): the first stays 0 wherever
    // the bar is, even in a client too narrow for one column.
    const site_scroll_t two = SiteOverviewScroll(2, 32, 80, 1.5, 100, 0, 116, 0, SITE_SB_RIGHT, 0);
    // The labels alone need 120 of the 100 pixels, so the room for columns is negative. The bar
    // still goes to its end at 116, but the first column must not follow it.
    EXPECT_TRUE(two.moved);
    EXPECT_EQ(two.position, 116);
    EXPECT_EQ(two.first, 0);
}

// --- the views on an offline site ----------------------------------------------------------

class SiteOverviewView : public ::testing::Test {};

// A ZT620A whose device lock the test makes fail.
class failing_zt620a : public CDeviceZT620A {
public:
    using CDeviceZT620A::CDeviceZT620A;
    // The flag is static because the device objects are made by the factory and not by the test,
    // so one switch has to reach all of them. It outlives a test and has to be cleared again.
    static inline bool fail = false;
    void Lock() override
    {
        // The exception is thrown before the base class is called, so a failed Lock() leaves
        // nothing locked and nothing to unlock.
        if (fail)
            throw std::system_error(EDEADLK, std::generic_category(), "device lock");
        CDeviceZT620A::Lock();
    }
};

TEST_F(SiteOverviewView, ColumnsInDialogUnitsScrollByKeysAndRefresh)
{
    overview_bench b({{1, "ZT620A"}, {2, "ZT620A"}, {3, "ZT620C"}, {4, "ZT620A"}, {5, "ZT620A"},
                      {6, "ZT620A"}},
                     CViewZT620ASite::kViewClass, Zt620ASiteSetTemplate, 420, 600);
    for (int n : {1, 2, 4, 5, 6}) {
        zt620a_data_t d = zt620a_record();
        // Each controller gets a humidity that carries its own number, 804 for number 4, shown as
        // " 80,4 ". A column filled from the wrong controller can then be told by its text.
        d.state.values[ZT620A_RH] = static_cast<int16_t>(800 + n);
        b.publish(n, d);
    }
    auto *view = b.open<CViewZT620ASite>();
    ASSERT_NE(view, nullptr);
    // Five ZT620A columns in the site list's order, the ZT620C left out; heads with the names.
    ASSERT_EQ(view->ColumnCount(), 5);
    // 50 is the type number under which the ZT620A is registered with the device factory. The
    // expected order is read from the site and not written down, so the test does not depend on
    // how the site sorts its list.
    const std::vector<int> numbers = SiteControllersOfType(b.site.site, {50});
    ASSERT_EQ(numbers.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(view->Column(k).device, numbers[static_cast<size_t>(k)]);
        EXPECT_EQ(view->Column(k).cells.size(), static_cast<size_t>(ZT620A_SITE_CELLS));
        const std::vector<std::string> texts = column_texts(*view, k);
        EXPECT_EQ(texts[ZT620A_SITE_HEAD], "PZT620A");
        EXPECT_EQ(texts[ZT620A_SITE_RH], " 80," + std::to_string(numbers[static_cast<size_t>(k)]) + " ");
    }
    // Ids: 31 per column from 100; the buttons from 10000.
    EXPECT_EQ(view->Column(1).cells[0]->objectName(), QStringLiteral("id131"));
    EXPECT_EQ(view->Column(4).menu->objectName(), QStringLiteral("id10004"));
    EXPECT_EQ(view->Column(0).menu->text(), QStringLiteral("Menu"));
    // The view profile's record: a window of the pseudo device's command 102.
    CProfileView::ProfileWnd record;
    // The address of the record travels as the integer argument of the message and the view fills
    // it in before the call returns, so the fields can be read straight after.
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kSiteOverview);
    EXPECT_EQ(record.command, 102);
    EXPECT_EQ(record.site, "Zaklad");

    // Column k at x = 80 + 32k dialog units, 30 wide; an output row split 2/3 to 1/3.
    const vqxw::dialog_units &u = view->Units();
    for (int k = 0; k < 3; ++k) {
        const QRect rh = view->Column(k).cells[ZT620A_SITE_RH]->geometry();
        EXPECT_EQ(rh.left(), u.x(80 + 32 * k)) << k;
        // The width is the difference of two converted edges and not a converted 30. Converting
        // the edges one by one keeps each on its own pixel, whereas rounding a width separately
        // could miss the right edge by one.
        EXPECT_EQ(rh.width(), u.x(80 + 32 * k + 30) - u.x(80 + 32 * k)) << k;
        EXPECT_EQ(rh.top(), u.y(37));
        const QRect level = view->Column(k).cells[ZT620A_SITE_OUTPUTS]->geometry();
        const QRect mode = view->Column(k).cells[ZT620A_SITE_OUTPUTS + 1]->geometry();
        // The division is in whole pixels and the mode cell takes what is left. With a width of 46
        // the level gets 30 and the mode 16, so the pair still ends at the right edge of the other
        // cells.
        EXPECT_EQ(level.width(), rh.width() * 2 / 3);
        EXPECT_EQ(mode.left(), level.left() + level.width());
        EXPECT_EQ(mode.right(), rh.right());
        EXPECT_EQ(view->Column(k).menu->geometry().top(), u.y(254));
    }
    // The row labels by their dialog units.
    auto *label = view->Canvas()->findChild<QWidget *>(QStringLiteral("row239"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry().top(), u.y(239));

    // The window is narrower than the columns: the bar selects the first column.
    ASSERT_GT(view->ColumnBar()->maximum(), 0);
    // The key press is sent straight to the view and handled before the call returns, so the test
    // needs neither the keyboard focus nor a running event loop.
    const auto key = [view](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
    };
    key(Qt::Key_End);
    EXPECT_GT(view->FirstColumn(), 0);
    const int last_first = view->FirstColumn();
    // Columns in front of the first one shown are not removed: they keep their place in the list
    // and shrink to no width, and the first one shown moves up to the edge of the labels at 80.
    EXPECT_EQ(view->Column(0).cells[ZT620A_SITE_RH]->geometry().width(), 0); // collapsed
    EXPECT_EQ(view->Column(last_first).cells[ZT620A_SITE_RH]->geometry().left(), u.x(80));
    key(Qt::Key_Home);
    EXPECT_EQ(view->FirstColumn(), 0);
    // How far a page goes depends on the pixel size of a dialog unit, so only the direction is
    // compared. One step left and one step right have to cancel out exactly.
    key(Qt::Key_PageDown);
    const int paged = view->FirstColumn();
    EXPECT_GT(paged, 0);
    key(Qt::Key_Left);
    EXPECT_LT(view->FirstColumn(), paged);
    key(Qt::Key_Right);
    EXPECT_EQ(view->FirstColumn(), paged);
    // Resizing always returns to the first column.
    QResizeEvent resized(QSize(view->width() + 1, view->height()), view->size());
    QCoreApplication::sendEvent(view, &resized);
    EXPECT_EQ(view->FirstColumn(), 0);
    // The bar has to go back together with the first column; otherwise the next key would start
    // from the old position.
    EXPECT_EQ(view->ColumnBar()->value(), 0);

    // A data change refreshes every column; a controller without connection shows only its
    // name, its cells disabled and their texts kept.
    zt620a_data_t d = zt620a_record();
    d.state.values[ZT620A_RH] = 777;
    b.publish(view->Column(1).device, d);
    // The third argument, 8, makes this a controller without connection. Its record carries 777
    // too, so the old text expected below shows that the new value was not taken over.
    b.publish(view->Column(2).device, d, 8);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(view->Column(1).cells[ZT620A_SITE_RH]->State().Text(), " 77,7 ");
    EXPECT_TRUE(view->Column(2).cells[ZT620A_SITE_RH]->State().Disabled());
    EXPECT_EQ(view->Column(2).cells[ZT620A_SITE_RH]->State().Text(),
              " 80," + std::to_string(view->Column(2).device) + " ");
    EXPECT_FALSE(view->Column(2).cells[ZT620A_SITE_HEAD]->State().Disabled());
    EXPECT_FALSE(view->Column(1).cells[ZT620A_SITE_RH]->State().Disabled());
}

TEST_F(SiteOverviewView, MenuButtonsFollowTheirControllersAcrossListRebuilds)
{
    overview_bench b({{1, "ZT620A"}, {2, "ZT620A"}, {3, "ZT620A"}}, CViewZT620ASite::kViewClass,
                     Zt620ASiteSetTemplate);
    for (int n : {1, 2, 3})
        b.publish(n, zt620a_record());
    auto *view = b.open<CViewZT620ASite>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->ColumnCount(), 3);
    std::vector<int> shown_for;
    int actions = 0;
    // The hook takes the place of opening the menu. It notes which controller the menu was made
    // for and how many commands it has, so no popup waits for the user during the test.
    view->show_menu = [&](QMenu &menu, CDeviceGeneric &device) {
        shown_for.push_back(device.GetId());
        actions = static_cast<int>(menu.actions().size());
    };
    // The device numbers are noted before the list is rebuilt, because afterwards the same column
    // index can stand for another controller.
    const int third = view->Column(2).device, second = view->Column(1).device,
              first = view->Column(0).device;
    view->OnMenuButton(CViewSiteColumns::kMenuFirstId + 2);
    ASSERT_EQ(shown_for, std::vector<int>{third});
    EXPECT_GT(actions, 0); // the controller's own commands
    // This is the first id past the range of the buttons. It must be ignored, so the number of
    // menus shown stays at one.
    view->OnMenuButton(CViewSiteColumns::kMenuFirstId + CViewSiteColumns::kMenuIds);
    EXPECT_EQ(shown_for.size(), 1u);

    // A configuration write drops the second column's controller and the site's device list
    // is made again (every device object new): its column goes at the next refresh, the
    // buttons still open their own controllers.
    auto &map = dynamic_cast<vqxc::table_exchange &>(b.site.site.exchange()).device_map();
    map.erase(static_cast<uint16_t>(second));
    // The controller is taken out of the exchange's map and out of the library before the devices
    // are made again, so that neither source still lists it.
    b.site.library.erase(second);
    CSiteMenu *menu = b.site.site.Menu();
    menu->ClearMenus();
    menu->CreateDevices();
    // Confirms that the device really is gone; if it were still found, the next step would show a
    // menu and prove nothing.
    ASSERT_EQ(FindDevice(b.site.site, second, false), nullptr);
    // The view has not been refreshed yet, so the button of the dropped controller still exists.
    // The device has to be looked up again at the time of the click, because a pointer kept from
    // before the rebuild would be dangling.
    view->OnMenuButton(CViewSiteColumns::kMenuFirstId + 1); // its button: nothing
    EXPECT_EQ(shown_for.size(), 1u);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    ASSERT_EQ(view->ColumnCount(), 2);
    EXPECT_EQ(view->Column(0).device, first);
    EXPECT_EQ(view->Column(1).device, third);
    // The third controller has moved up into the second place, so its cells now start at 80 + 32 =
    // 112 units.
    EXPECT_EQ(view->Column(1).cells[0]->geometry().left(), view->Units().x(80 + 32));
    // A real click this time, so the button's own connection is tested too: it has to lead to the
    // third controller after the move, not to the one that used to stand in this place.
    view->Column(1).menu->click();
    EXPECT_EQ(shown_for, (std::vector<int>{third, third}));
}

TEST_F(SiteOverviewView, LockFailureDisablesTheColumnAndLogsOnce)
{
    // Has to come before the bench is made, because the devices of its site are built by the
    // factory and take the type registered at that moment. The inner block ends the life of the
    // bench before the normal type is registered again.
    DeviceFactoryRegister(50, DeviceMake<failing_zt620a>);
    {
        overview_bench b({{1, "ZT620A"}, {2, "ZT620A"}}, CViewZT620ASite::kViewClass,
                         Zt620ASiteSetTemplate);
        b.publish(1, zt620a_record());
        b.publish(2, zt620a_record());
        auto *view = b.open<CViewZT620ASite>();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->ColumnCount(), 2);
        EXPECT_FALSE(view->Column(0).cells[ZT620A_SITE_RH]->State().Disabled());
        // Set only after the view has opened and shown its values, so the columns go from working
        // to failing while they are on the screen.
        failing_zt620a::fail = true;
        // The exception must not leave the message handler. The second send meets columns that are
        // already disabled and has to be just as quiet.
        EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
        EXPECT_NO_THROW(vqxw::send_message(view, vqxw::WM_DATA_CHANGED));
        failing_zt620a::fail = false;
        // Both columns are checked, so a failure in the first must not end the refresh before the
        // second one is reached. The head with the name stays enabled, as for a controller without
        // connection.
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(view->Column(k).cells[ZT620A_SITE_RH]->State().Disabled());
            EXPECT_FALSE(view->Column(k).cells[ZT620A_SITE_HEAD]->State().Disabled());
        }
        // The failure is not remembered: the next refresh that gets the lock enables the cells
        // again.
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        EXPECT_FALSE(view->Column(0).cells[ZT620A_SITE_RH]->State().Disabled());
    }
    DeviceFactoryRegister(50, DeviceMake<CDeviceZT620A>);
}

TEST_F(SiteOverviewView, Zt620CColumnsStepBy35)
{
    overview_bench b({{1, "ZT620C"}, {2, "ZT620A"}, {3, "ZT620C"}}, CViewZT620CSite::kViewClass,
                     Zt620CSiteSetTemplate);
    zt620c_data_t d = zt620c_record();
    d.state.t_inlet = 301;
    b.publish(1, d);
    b.publish(3, d);
    auto *view = b.open<CViewZT620CSite>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->ColumnCount(), 2);
    const vqxw::dialog_units &u = view->Units();
    for (int k = 0; k < 2; ++k) {
        // The second column starts at 80 + 35 = 115 units. The ZT620A between the two controllers
        // in the list takes no column and leaves no gap.
        EXPECT_EQ(view->Column(k).cells[ZT620C_SITE_T_INLET]->geometry().left(), u.x(80 + 35 * k));
        EXPECT_EQ(view->Column(k).cells[ZT620C_SITE_T_INLET]->State().Text(), " 30,1 ");
        EXPECT_EQ(view->Column(k).menu->geometry().top(), u.y(140));
    }
    EXPECT_EQ(view->Column(1).cells[ZT620C_SITE_HEAD]->State().Text(), "PZT620C");
    // Two columns (70 units) stay from the first whatever the keys.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &end);
    EXPECT_EQ(view->FirstColumn(), 0);
}

} // namespace

// --- the ZT622 and ZT622S column presenters ----------------------------------------------------

namespace {

// A record as plain bytes of the full size. Its fields have no members and are reached by their
// ZT622_D_ offsets, so the numbers have to be written with the zt62x_put functions to get the
// right width and byte order.
struct zt622_record {
    uint8_t bytes[ZT622_D_SIZE];
};

zt622_record zt622_working()
{
    zt622_record r;
    // The zeros matter beyond being a start value: a zero program fault makes the record count as
    // ok, and no alarm bit is set.
    std::memset(r.bytes, 0, sizeof r.bytes);
    // Zero would be a real measurement, so each set value and measurement gets -32768 (0x8000),
    // the mark for no value. A test then writes only the fields it needs and the rest show dashes.
    for (int at : {ZT622_D_RH_SET, ZT622_D_T_SET, ZT622_D_COMPOST_T_SET, ZT622_D_CO2_SET, ZT622_D_ROOM_RH,
                   ZT622_D_ROOM_T, ZT622_D_HEATER_T, ZT622_D_COOLER_T, ZT622_D_AUX_EXCH_T,
                   ZT622_D_PREHEATER_T, ZT622_D_COMPOST_T, ZT622_D_CO2})
        zt62x_put_i16(r.bytes, at, -32768);
    return r;
}

TEST(Zt622SiteCells, StoredValuesWithoutConversionAndNoValueMarks)
{
    const decimal_comma comma;
    zt622_record r = zt622_working();
    r.bytes[ZT622_D_PHASE] = 3;
    zt62x_put_i16(r.bytes, ZT622_D_ROOM_RH, 905);
    zt62x_put_i16(r.bytes, ZT622_D_ROOM_T, 180);
    zt62x_put_i16(r.bytes, ZT622_D_T_SET, 175);
    zt62x_put_i16(r.bytes, ZT622_D_CO2, 1200);
    // The alarm word has 64 bits, so the ones have to be unsigned long long: shifting a plain int
    // by 55 is undefined.
    zt62x_put_u64(r.bytes, ZT622_D_ALARM_BITS, 1ull << 3 | 1ull << 20 | 1ull << 55);
    // Level i is 10 + i, so a text tells which level it was read from: "15 " is level 5, "12 "
    // level 2 and "17 " level 7. The order of the rows on the screen is not that of the levels in
    // the record.
    for (int i = 0; i < ZT622_D_OUTPUT_LEVELS_COUNT; ++i)
        r.bytes[ZT622_D_OUTPUT_LEVELS + i] = static_cast<uint8_t>(10 + i);
    const std::vector<site_cell_t> c = Zt622SiteCells(r.bytes, true);
    // The cells and their places are two separate lists matched by index, so they have to stay
    // equally long.
    ASSERT_EQ(c.size(), Zt622SiteCellPlaces().size());
    struct row {
        int cell;
        const char *text;
        bool alarm;
    };
    const row rows[] = {
        {ZT622_SITE_PHASE, " plonowanie", false},
        {ZT622_SITE_RH, " 90,5 ", false},
        {ZT622_SITE_T_AIR, " 18,0 ", true},
        {ZT622_SITE_T_AIR_SET, " 17,5 ", false},
        {ZT622_SITE_T_HEATER, "---- ", false},
        {ZT622_SITE_CO2, "1200 ", true},
        {ZT622_SITE_CO2_SET, "---- ", false},
        {ZT622_SITE_PRESSURE, "---- ", true}, // not carried: the dash, in alarm
        // not in the engine's record: no value
        {ZT622_SITE_DEFICIT, "---- ", false},
        {ZT622_SITE_AIR_CONTROL, "---- ", false},
        {ZT622_SITE_ACTUATORS, "---- ", false},
        // drying: the drier's level; heating the heater's; steam humidification has none
        {ZT622_SITE_OUTPUTS, "15 ", false},
        {ZT622_SITE_OUTPUTS + 2 * 7, "12 ", false},
        {ZT622_SITE_OUTPUTS + 2 * 2, "---- ", false},
        {ZT622_SITE_OUTPUTS + 2 * 10, "17 ", false},
    };
    for (const row &x : rows) {
        EXPECT_EQ(c[x.cell].text, x.text) << x.cell;
        EXPECT_EQ(c[x.cell].alarm, x.alarm) << x.cell;
        EXPECT_TRUE(c[x.cell].enabled) << x.cell;
    }
    // The absolute humidity from 18,0 °C and 90,5 %: about 11,6 g/kg with two decimals.
    EXPECT_NE(c[ZT622_SITE_AH].text.find("11,"), std::string::npos) << c[ZT622_SITE_AH].text;
    // Rows of a regulation mode the record does not give stay blank, as do the mode cells.
    for (int cell : std::initializer_list<int>{ZT622_SITE_AH_SET, ZT622_SITE_DEFICIT_SET, ZT622_SITE_EVAPORATION_SET,
                     ZT622_SITE_INLET_RH_SET, ZT622_SITE_OUTPUTS + 1})
        EXPECT_FALSE(c[cell].enabled || c[cell].set_text) << cell;

    // Phase names: with a blank on the ZT622, without on the ZT622S; 9 as its number.
    for (const auto &[phase, zt622, zt622s] : std::vector<std::tuple<uint8_t, std::string, std::string>>{
             {0, " wyłączenie", "wyłączenie"}, {6, " Shiitake", "Shiitake"}, {9, " 9", "9"}}) {
        // The same bytes go to both presenters, so the blank in front of the ZT622 text comes from
        // the presenter and not from the record.
        r.bytes[ZT622_D_PHASE] = phase;
        EXPECT_EQ(Zt622SiteCells(r.bytes, true)[ZT622_SITE_PHASE].text, zt622);
        EXPECT_EQ(Zt622SSiteCells(r.bytes, true)[ZT622S_SITE_PHASE].text, zt622s);
    }
    // A missing input gives no absolute humidity.
    zt62x_put_i16(r.bytes, ZT622_D_ROOM_T, -32768);
    EXPECT_EQ(Zt622SiteCells(r.bytes, true)[ZT622_SITE_AH].text, "---- ");
    // Not ok: a program fault, no connection, no record.
    zt62x_put_u32(r.bytes, ZT622_D_PROGRAM_FAULT, 1);
    // The fault stays in the record from here on, which is why this check comes last. The null
    // record is the one case that does not depend on it.
    for (const auto &cells : {Zt622SiteCells(r.bytes, true), Zt622SiteCells(nullptr, true),
                              Zt622SSiteCells(r.bytes, true)})
        for (const site_cell_t &cell : cells)
            EXPECT_FALSE(cell.enabled || cell.set_text);
}

TEST_F(SiteOverviewView, Zt622AndZt622SColumnsBehindTheWiderLabels)
{
    zt622_record r = zt622_working();
    zt62x_put_i16(r.bytes, ZT622_D_ROOM_RH, 850);
    {
        overview_bench b({{1, "ZT622"}, {2, "ZT622"}, {3, "ZT620A"}}, CViewZT622Site::kViewClass,
                         Zt622SiteSetTemplates);
        b.publish(1, r);
        b.publish(2, r);
        auto *view = b.open<CViewZT622Site>();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->ColumnCount(), 2);
        const vqxw::dialog_units &u = view->Units();
        for (int k = 0; k < 2; ++k) {
            // The labels take 105 units here instead of the 80 of the ZT620 overviews, so the
            // columns start at 105 and 137. The ZT620A of the site gets no column.
            EXPECT_EQ(view->Column(k).cells[ZT622_SITE_RH]->geometry().left(), u.x(105 + 32 * k));
            EXPECT_EQ(view->Column(k).cells[ZT622_SITE_RH]->State().Text(), " 85,0 ");
            EXPECT_EQ(view->Column(k).menu->geometry().top(), u.y(406));
        }
    }
}

} // namespace

// --- the CO2/O2 overview -------------------------------------------------------------------

namespace {

TEST(Co2SiteRowCells, TimesSourcesAndOutsideAirRows)
{
    co2_site_values_t v;
    v.ok = true;
    v.co2_valid = true;
    v.co2 = 1450;
    v.co2_alarm = true;
    v.outdoor_valid = true;
    v.outdoor = 420;
    v.time_known = true;
    v.time = 120;
    v.mark = 30;
    v.source = 4;
    struct row {
        bool outside;      // the analyser samples the outside air
        bool time_known;
        unsigned mark;
        bool outside_row;
        const char *time;
        bool blue;
        const char *source;
    };
    // The pair is the second time and the measurement time, mark first: "30 / 120". It appears
    // when mark is not zero, on the row whose air is being sampled. A clear time_known takes the
    // source off the controller's row, but its time turns into "---" only when there is no pair to
    // show. The outside-air row does not look at the flag.
    const row rows[] = {
        // sampling the room: the pair in blue on the controller's row
        {false, true, 30, false, "30 / 120", true, "4"},
        {false, true, 30, true, "120", false, "4"},
        // sampling the outside air: the pair moves to the outside-air row
        {true, true, 30, false, "120", false, "4"},
        {true, true, 30, true, "30 / 120", true, "4"},
        // no second time; the measurement-time flag clear
        {false, true, 0, false, "120", false, "4"},
        {false, false, 0, false, "---", false, "--"},
        {false, false, 0, true, "120", false, "4"},
        {false, false, 30, false, "30 / 120", true, "--"},
    };
    for (const row &r : rows) {
        v.outside = r.outside;
        v.time_known = r.time_known;
        v.mark = r.mark;
        const auto c = Co2SiteRowCells(v, r.outside_row);
        EXPECT_EQ(c[CO2_SITE_TIME].text, r.time) << r.outside << r.time_known << r.mark << r.outside_row;
        EXPECT_EQ(c[CO2_SITE_TIME].set_colors && c[CO2_SITE_TIME].text_colour == kCo2SiteBlue, r.blue);
        // Blue and the default colours exclude each other, and one of them is always asked for. A
        // cell that was blue is thereby put back when the sampling moves to the other row.
        EXPECT_EQ(c[CO2_SITE_TIME].default_colors, !r.blue);
        EXPECT_EQ(c[CO2_SITE_SOURCE].text, r.source);
        EXPECT_EQ(c[CO2_SITE_CO2].text, r.outside_row ? "420" : "1450");
        // The alarm belongs to the controller's own CO2. The outside-air row leaves the alarm
        // state alone although co2_alarm is set in the values.
        EXPECT_EQ(c[CO2_SITE_CO2].set_alarm, !r.outside_row);
    }
    v.co2_valid = false;
    EXPECT_EQ(Co2SiteRowCells(v, false)[CO2_SITE_CO2].text, "----");
    // The time, the source and the outside value are still filled in, but a controller that is not
    // ok blanks them regardless.
    v.ok = false;
    for (const site_cell_t &cell : Co2SiteRowCells(v, false))
        EXPECT_FALSE(cell.enabled || cell.set_text);
}

TEST(Co2SiteValuesOf, O2CellsByTypeAndGeneration)
{
    zt622_record r = zt622_working();
    struct row {
        int type;
        uint8_t level;
        bool o2;
    };
    // For type 55 the oxygen depends on the level byte, with the border between 17 and 18. For
    // type 56 even 30 does not bring it up, so the level must not be compared without the type.
    const row rows[] = {{55, 18, true}, {55, 17, false}, {56, 30, false}};
    for (const row &x : rows) {
        r.bytes[ZT622_D_LEVEL] = x.level;
        const co2_site_values_t v = Co2SiteValuesOf(x.type, r.bytes, sizeof r.bytes, true);
        EXPECT_TRUE(v.ok);
        EXPECT_EQ(v.o2_shown, x.o2) << x.type << " " << int(x.level);
        // zt622_working() leaves the CO2 at the no-value mark. The record as a whole is ok all the
        // same: a missing measurement does not make a controller fail.
        EXPECT_FALSE(v.co2_valid); // 0x8000
    }
    std::vector<uint8_t> zt624(ZT624_D_SIZE, 0);
    EXPECT_TRUE(Co2SiteValuesOf(57, zt624.data(), zt624.size(), true).o2_shown);
    // A record one byte short of the full size is refused as a whole, before a field near its end
    // could be read past the buffer.
    EXPECT_FALSE(Co2SiteValuesOf(57, zt624.data(), zt624.size() - 1, true).ok);
    // A ZT620A through its codec: CO2, its set value, the outside air and the gas state.
    zt620a_data_t d = zt620a_record();
    d.state.values[ZT620A_CO2] = 900;
    d.state.values[ZT620A_VALUE_11] = 410;
    d.state.valve_external = 1;
    d.state.gas_request = 1;
    d.state.measure_time = 60;
    d.state.gas_time_left = 15;
    d.state.ext_inlet_source = 3;
    const zt620a_data_t wire = zt620a_wire(d);
    // The result is expected field by field: value 11 becomes the outside air, the measurement
    // time the time, the gas time left the mark, and the open external valve sets outside.
    const co2_site_values_t a = Co2SiteValuesOf(50, &wire, sizeof wire, true);
    EXPECT_TRUE(a.ok && a.co2_valid && a.outdoor_valid && a.outside && a.time_known);
    EXPECT_EQ(a.co2, 900u);
    EXPECT_EQ(a.outdoor, 410u);
    EXPECT_EQ(a.time, 60u);
    EXPECT_EQ(a.mark, 15u);
    EXPECT_EQ(a.ext_inlet, 3u);
    // The same good record without a connection: the flag alone is enough to make the values not
    // ok.
    EXPECT_FALSE(Co2SiteValuesOf(50, &wire, sizeof wire, false).ok);
}

TEST_F(SiteOverviewView, Co2RowsWithOutsideAirRowsBelowTheControllers)
{
    zt620a_data_t inlet = zt620a_record();
    // An external inlet source other than zero gives the controller a second row for the outside
    // air. The plain record is left as zt620a_record() makes it and adds none.
    inlet.state.ext_inlet_source = 2;
    inlet.state.values[ZT620A_VALUE_11] = 415;
    zt620a_data_t plain = zt620a_record();
    overview_bench b({{1, "ZT620A"}, {2, "ZT620A"}, {3, "ZT620C"}}, CViewCO2Site::kViewClass, Co2SiteSetTemplate);
    b.publish(1, inlet);
    b.publish(2, plain);
    auto *view = b.open<CViewCO2Site>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->RowCount(), 3); // two controllers (no ZT620C), one outside-air row
    // Kind 1 marks an outside-air row. Its device number is that of the controller that measures
    // it, so two rows can carry the same number.
    EXPECT_EQ(view->Row(2).kind, 1);
    EXPECT_EQ(view->Row(2).device, 1);
    EXPECT_EQ(view->Row(2).cells[CO2_SITE_PLACE]->State().Text(), "powietrze zewn");
    // An outside-air row has no set value, and its entry in cells is a null pointer. Code that
    // goes through the cells of a row has to check for it.
    EXPECT_EQ(view->Row(2).cells[CO2_SITE_CO2_SET], nullptr);
    EXPECT_EQ(view->Row(2).cells[CO2_SITE_CO2]->State().Text(), "415");
    const vqxw::dialog_units &u = view->Units();
    // The rows are 10 units apart from y = 40, so the outside-air row stands at 60, directly below
    // the controllers without a gap.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(view->Row(r).cells[CO2_SITE_CO2]->geometry().top(), u.y(40 + 10 * r)) << r;
    EXPECT_EQ(view->Row(0).cells[CO2_SITE_CO2]->geometry().left(), u.x(70));
    EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral(" - pomiar CO2/O2"))) << view->windowTitle().toStdString();
    // A controller without connection: its cells blank, the place cell kept.
    b.publish(1, inlet, 8);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    // Which of the first two rows belongs to controller 1 is looked up rather than assumed. 1 -
    // own is then the row of the other one.
    const int own = view->Row(0).device == 1 ? 0 : 1;
    EXPECT_TRUE(view->Row(own).cells[CO2_SITE_CO2]->State().Disabled());
    // The outside-air row depends on controller 1 as well, so it goes blank together with the
    // controller's own row, while the other controller stays as it was.
    EXPECT_TRUE(view->Row(2).cells[CO2_SITE_CO2]->State().Disabled());
    EXPECT_FALSE(view->Row(1 - own).cells[CO2_SITE_CO2]->State().Disabled());
    EXPECT_EQ(view->Row(own).cells[CO2_SITE_PLACE]->State().Text(), "PZT620A");
}

} // namespace
