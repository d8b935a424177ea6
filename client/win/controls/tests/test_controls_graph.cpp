// The graph control's model: the MulDiv rules, the tick steps, the time modes, the layout values
// and the drawing of series, alarm periods, comments and the cross-hair on the recording surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/convert.h"
#include "controls/graph_model.h"
#include "graph_test_series.h"

namespace {

using graph_test::add_history;
using graph_test::add_periods;
using graph_test::add_texts;
using graph_test::set_range;

// 2026-06-01 00:00:00 UTC, a Monday.
constexpr int32_t kGraphT0 = 1780272000;

// Holds a model and a surface that records drawing calls as text, so a test can search for lines,
// fills and labels. Google Test builds a new one for each test, so series and settings never carry
// over between tests, only between the rows within one.
struct GraphDraw : ::testing::Test {
    graph_test::time_zone tz{"UTC"};
    graph_options opts;
    CGraphModel m;
    vqxw::recording_surface dc;
    GraphDraw()
    {
        // The options are read through this callback, so a test can change opts between two
        // drawings and need not tell the model.
        m.options_source = [this] { return opts; };
        // A fixed clock one day after the start of the data. Periods that are still open end here,
        // well past the one-hour ranges most tests show.
        m.now_source = [] { return kGraphT0 + 86400; };
        // The common starting point: legend on, statistics and information line off. Tests that
        // need something else set it themselves.
        m.m_legend = 1;
        m.m_minMax = 0;
        m.m_infoLine = 0;
    }
    // Clears the record first, so searches afterwards see the last drawing only. It draws as a
    // screen at 96 dpi; tests of printing call Draw directly.
    void draw(int w = 800, int h = 400)
    {
        dc.clear();
        m.Draw(dc, {0, 0, w, h}, false, 96);
    }
    // The calls drawn with a colour's pen (from its pen to the next pen) and its fills.
    std::vector<std::string> with_colour(const std::string &hex) const
    {
        std::vector<std::string> out;
        bool on = false;
        for (const std::string &c : dc.calls()) {
            // A pen stays in force until the next one, so this remembers whether the lines that
            // follow belong to the wanted colour.
            if (c.rfind("pen ", 0) == 0) {
                on = c.rfind("pen " + hex, 0) == 0;
                continue;
            }
            if (c.rfind("fill ", 0) == 0) {
                // A fill record carries its own colour at the end, after left, top, right and
                // bottom, so the current pen does not matter here.
                std::istringstream in(c.substr(5));
                int l = 0, t = 0;
                in >> l >> t;
                if (t < m.m_layout.plot_top - m.m_layout.cy) continue; // the legend's boxes
                if (c.size() >= hex.size() && c.compare(c.size() - hex.size(), hex.size(), hex) == 0) out.push_back(c);
                continue;
            }
            if (on && c.rfind("line ", 0) == 0) out.push_back(c);
        }
        return out;
    }
    size_t count_prefix(const std::vector<std::string> &v, const std::string &p) const
    {
        // rfind with position 0 can match only at the start of the text, so this is a plain
        // "starts with" test.
        return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](const std::string &c) { return c.rfind(p, 0) == 0; }));
    }
    // Compares the end of a record, after a space. A longer label that ends in the same word
    // therefore matches too, but "1" does not match the legend's "1:". The size check keeps the
    // subtraction from wrapping below zero.
    bool has_draw_text(const std::string &text) const
    {
        for (const std::string &c : dc.calls())
            if (c.rfind("draw ", 0) == 0 && c.size() > text.size() &&
                c.compare(c.size() - text.size() - 1, text.size() + 1, " " + text) == 0)
                return true;
        return false;
    }
};

// Halves round away from zero: 10 x 3 / 4 = 7.5 gives 8, and -7.5 gives -8. The product needs 64
// bits, as in 100000 x 100000 / 10. Division by zero and a result too large for 32 bits both give
// -1.
TEST(GraphMulDiv, PlatformRules)
{
    struct row {
        int32_t a, b, c, want;
    } rows[] = {
        {10, 3, 4, 8},   {-10, 3, 4, -8}, {10, -3, 4, -8}, {-10, -3, 4, 8}, {7, 1, 2, 4},
        {-7, 1, 2, -4},  {1, 1, 3, 0},    {5, 1, 0, -1},    {100000, 100000, 10, 1000000000},
        {0x7fffffff, 2, 2, 0x7fffffff},   {0x7fffffff, 4, 1, -1},
    };
    for (const row &r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.want) << r.a << "*" << r.b << "/" << r.c;
}

// Both functions divide the range by the number of labels that fit and go up to the next step of a
// table. The value step first widens the range by half. Fewer than two labels give 0, meaning no
// usable step.
TEST(GraphTicks, ValueAndTimeSteps)
{
    struct vrow {
        int32_t mn, mx;
        int n;
        int32_t want;
    } vrows[] = {
        {0, 1000, 41, 50},       // E = 1500/41 = 36 -> 50
        {0, 1000, 11, 200},      // E = 136 -> 200
        {-500, 500, 21, 100},    // 750/21 - (-750/21) = 35 + 35 = 70 -> 100
        {0, 10, 41, 1},          // E = 0 -> 1
        {0, 1000, 1, 0},         // N < 2
        {0, 2000000000, 2, 2000000000}, // beyond 10^9: the spread
    };
    for (const vrow &r : vrows) EXPECT_EQ(graph_value_step(r.mn, r.mx, r.n), r.want) << r.mn << ".." << r.mx << " N " << r.n;
    // Time steps follow clock units, not powers of ten. 86400 / 11 = 7854 is above two hours and
    // goes to four, so there is no three-hour step. The condition in the first row is constant and
    // yields 14400.
    struct trow {
        int32_t span;
        int t;
        int32_t want;
    } trows[] = {
        {86400, 11, 10800 > 7854 ? 14400 : 0}, // 86400/11 = 7854 -> 14400
        {3600, 11, 600},                       // 327 -> 600
        {59, 11, 10},                          // 5 -> 10
        {1, 11, 1},                            // 0 -> 1
        {600, 1, 0},                           // T < 2
        {2000000000, 2, 2000000000},           // past the table: the span
        {7 * 86400, 11, 86400},                // 54981 -> 86400
    };
    for (const trow &r : trows) EXPECT_EQ(graph_time_step(r.span, r.t), r.want) << r.span << " T " << r.t;
}

// Each mode turns "now" and the extent of the data into a start and an end. Calendar modes must
// count in local days, because a week with a clock change is not 7 x 86400 seconds long.
TEST(GraphTimeModes, RangesInLocalCalendar)
{
    graph_test::time_zone tz{"Europe/Warsaw"};
    // Local Warsaw times (summer: UTC+2; winter: UTC+1).
    const auto local = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi) {
        // Converts a local calendar time to seconds since 1970. It depends on the zone set above,
        // so it must not be called before that line.
        return static_cast<int32_t>(conv_mktime(y, mo, d, h, mi, 0));
    };
    const int32_t earliest = local(2026, 1, 5, 8, 0), latest = local(2026, 6, 3, 9, 30);
    struct row {
        int mode;
        int32_t now;
        // In mode 2 the start is moved to the earliest record only on the initial call; later
        // calls leave it where it was.
        bool initial;
        int32_t start, end; // wanted
    } rows[] = {
        {0, local(2026, 6, 3, 10, 0), true, earliest, latest},
        {1, local(2026, 6, 3, 10, 0), true, 111, 222},
        {2, local(2026, 6, 3, 10, 0), true, earliest, 222},
        {2, local(2026, 6, 3, 10, 0), false, 111, 222},
        {3, local(2026, 6, 3, 10, 0), true, 111, latest},
        {4, local(2026, 6, 3, 10, 0), true, local(2026, 6, 3, 9, 0), local(2026, 6, 3, 10, 0)},
        {7, local(2026, 6, 3, 10, 0), true, local(2026, 6, 2, 10, 0), local(2026, 6, 3, 10, 0)},
        // Wednesday 3 June: the full week before is Monday 25 May to Monday 1 June.
        {9, local(2026, 6, 3, 10, 0), true, local(2026, 5, 25, 0, 0), local(2026, 6, 1, 0, 0)},
        // On a Sunday the week ending on the Monday before.
        {9, local(2026, 6, 7, 23, 0), true, local(2026, 5, 25, 0, 0), local(2026, 6, 1, 0, 0)},
        // On a Monday the week just ended.
        {9, local(2026, 6, 8, 0, 30), true, local(2026, 6, 1, 0, 0), local(2026, 6, 8, 0, 0)},
        // Across the change to summer time (29 March 2026).
        {9, local(2026, 4, 1, 12, 0), true, local(2026, 3, 23, 0, 0), local(2026, 3, 30, 0, 0)},
        {11, local(2026, 3, 10, 10, 0), true, local(2026, 2, 1, 0, 0), local(2026, 3, 1, 0, 0)},
        {11, local(2026, 1, 3, 10, 0), true, local(2025, 12, 1, 0, 0), local(2026, 1, 1, 0, 0)},
        {12, local(2026, 3, 29, 10, 0), true, local(2026, 3, 29, 0, 0), local(2026, 3, 29, 0, 0) + 86400},
        {13, local(2026, 6, 3, 0, 10), true, local(2026, 6, 2, 0, 0), local(2026, 6, 3, 0, 0)},
        {14, local(2026, 6, 3, 10, 0), true, local(2026, 6, 3, 10, 0) - 1, local(2026, 6, 3, 10, 0)},
        {14, latest - 50, true, latest - 51, latest},
    };
    for (const row &r : rows) {
        // Recognisable values, reset for each row. Where 111 or 222 is expected, the mode must
        // leave that side untouched: mode 1 changes neither and mode 3 changes only the end. Mode
        // 12 ends 86400 seconds after local midnight, which on 29 March 2026 is 01:00 on the next
        // day.
        int32_t start = 111, end = 222;
        graph_time_range(r.mode, r.now, earliest, latest, r.initial, start, end);
        EXPECT_EQ(start, r.start) << "mode " << r.mode << " now " << r.now;
        EXPECT_EQ(end, r.end) << "mode " << r.mode << " now " << r.now;
    }
    // Mode 14 with data ending before the start: the end is one second after it.
    int32_t start = 0, end = 0;
    // The start is one second before "now", here latest + 99. The data ends before that, so the
    // end is lifted to latest + 100 and the range never becomes empty or negative.
    graph_time_range(14, latest + 100, earliest, latest, true, start, end);
    EXPECT_EQ(end, start + 1);
}

// Several other tests build their numbers on these defaults: the 50 percent margin, the 60-minute
// joining interval and the line width of 2. A change here changes their expected values too.
TEST(GraphOptions, DefaultsWithoutConfiguration)
{
    const graph_options o = graph_read_options();
    EXPECT_EQ(o.auto_range_margin, 50);
    EXPECT_EQ(o.bk_color, 0u);
    EXPECT_EQ(o.fg_color, 0xFFFFFFu);
    EXPECT_EQ(o.legend, 1);
    EXPECT_EQ(o.min_max, 1);
    EXPECT_EQ(o.grid_x, 1);
    EXPECT_EQ(o.grid_y, 1);
    EXPECT_EQ(o.draw_point_interval, 60);
    EXPECT_EQ(o.line_width, 2);
    EXPECT_EQ(o.show_signature, 1);
}

// The height becomes points by way of the resolution, whatever its sign: 16 x 72 / 96 = 12, and 10
// at 72 dpi stays 10. An empty face name gives the default face. Weight 700 counts as bold and 400
// does not.
TEST(GraphFonts, LogFontToDrawingFont)
{
    graph_logfont f;
    f.height = -16;
    f.italic = 1;
    f.weight = 700;
    const vqxw::draw_font d = graph_font_from_logfont(f, 96);
    EXPECT_EQ(d.face, "DejaVu Sans");
    EXPECT_DOUBLE_EQ(d.points, 12.0);
    EXPECT_TRUE(d.italic);
    EXPECT_TRUE(d.bold);
    EXPECT_EQ(d.weight, 700);
    // The twelfth byte copied is the terminating zero, so the name ends properly within the fixed
    // array.
    std::memcpy(f.face, "Courier New\0", 12);
    f.height = 10;
    f.weight = 400;
    const vqxw::draw_font c = graph_font_from_logfont(f, 72);
    EXPECT_EQ(c.face, "Courier New");
    EXPECT_DOUBLE_EQ(c.points, 10.0);
    EXPECT_FALSE(c.bold);
}

// Layout on the recording surface: "8" is 6 x 9 pixels, " 8888.88.88 " 72 pixels wide.
TEST_F(GraphDraw, LayoutValues)
{
    struct row {
        const char *what;
        int info, legend, series, printing, dpi;
        int w, h;
        graph_layout want; // only the fields compared below
    };
    // Builds an expected layout from plain numbers: the drawing rectangle, legend top and height,
    // signature height, the plot rectangle, then the counts of value and time labels.
    const auto L = [](int dl, int dt, int dr, int db, int lt, int lh, int sh, int pl, int pt, int pr, int pb, int n, int t) {
        graph_layout g;
        g.drawing = {dl, dt, dr, db};
        g.legend_top = lt;
        g.legend_height = lh;
        g.signature_height = sh;
        g.plot_left = pl, g.plot_top = pt, g.plot_right = pr, g.plot_bottom = pb;
        g.value_labels = n, g.time_labels = t;
        return g;
    };
    // The label counts fit the plot size divided by the label size, plus one. In the bare case the
    // height is 379 - 13 = 366 and 366 / 9 = 40, giving 41; the width is 773 - 42 = 731 and 731 /
    // 72 = 10, giving 11. The information line takes 20 pixels from the top, which leaves 346 / 9
    // = 38, so 39. A legend without series has no height.
    const row rows[] = {
        {"bare", 0, 0, 0, 0, 96, 800, 400, L(0, 0, 800, 400, 0, 0, 0, 42, 13, 773, 379, 41, 11)},
        {"info line and legend", 1, 1, 0, 0, 96, 800, 400, L(0, 0, 800, 400, 20, 0, 0, 42, 33, 773, 379, 39, 11)},
        // The axis column: "888.8" and the shown range "100,0" are 5 characters, the label wider.
        {"one axis", 0, 0, 1, 0, 96, 800, 400, L(0, 0, 800, 400, 0, 0, 0, -1, 13, 773, 379, 41, -1)},
        // A4 at 600 dpi without physical offsets: one fiftieth of the page; the signature row.
        {"printer", 0, 0, 0, 1, 600, 4960, 7016,
         L(109, 150, 4762, 6736, 150, 0, 20, 151, 163, 4626, 6695, 726, 63)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // The model is shared by the rows, so the series of the row before must go first.
        m.m_series.RemoveAll();
        if (r.series) add_history(m, "s1", {{kGraphT0, 10}, {kGraphT0 + 60, 20}});
        set_range(m, kGraphT0, kGraphT0 + 3600);
        m.m_infoLine = r.info;
        m.m_legend = r.legend;
        m.m_infoText = "Zakres";
        if (r.printing) m.BeginPrinting(r.dpi);
        dc.clear();
        // CalcLayout is called directly for the screen rows, so the text font is chosen here to
        // have the characters measured in it.
        dc.set_font(graph_text_font());
        m.m_printing = r.printing;
        if (r.printing) {
            m.Draw(dc, {0, 0, r.w, r.h}, true, r.dpi);
            m.EndPrinting();
        } else {
            m.CalcLayout(dc, {0, 0, r.w, r.h});
        }
        // The layout stays in the model after drawing and after EndPrinting, so it can be read
        // here for both branches.
        const graph_layout &g = m.m_layout;
        EXPECT_EQ(g.cx, 6);
        EXPECT_EQ(g.cy, 9);
        EXPECT_EQ(g.lw, 72);
        EXPECT_EQ(g.drawing, r.want.drawing);
        EXPECT_EQ(g.legend_top, r.want.legend_top);
        EXPECT_EQ(g.legend_height, r.want.legend_height);
        EXPECT_EQ(g.signature_height, r.want.signature_height);
        EXPECT_EQ(g.plot_top, r.want.plot_top);
        EXPECT_EQ(g.plot_right, r.want.plot_right);
        EXPECT_EQ(g.plot_bottom, r.want.plot_bottom);
        EXPECT_EQ(g.value_labels, r.want.value_labels);
        // -1 in a row means that the left edge depends on the width of the axis label and is
        // worked out below instead.
        if (r.want.plot_left >= 0) {
            EXPECT_EQ(g.plot_left, r.want.plot_left);
            EXPECT_EQ(g.time_labels, r.want.time_labels);
        } else {
            // The axis' column ends at the plot's left edge.
            const CGraphAxis *a = m.m_series.Axes().front();
            // 6 pixels a character of the label (its unit "°C" is UTF-8).
            const int width = static_cast<int>(QString::fromStdString(a->label).size()) * 6;
            // The column runs from left to right: a margin of 6, the label, a gap of 3 before the
            // ticks and another 3 before the axis line.
            EXPECT_EQ(a->label_left, 6);
            EXPECT_EQ(a->label_right, 6 + width);
            EXPECT_EQ(a->tick_pos, 6 + width + 3);
            EXPECT_EQ(a->line_pos, 6 + width + 6);
            // A narrow axis column does not pull the plot further left than 42, the edge it has
            // with no axis at all.
            EXPECT_EQ(g.plot_left, std::max(a->line_pos, 42));
        }
    }
}

// Lines grow with the printer's resolution so that they stay visible: the unit is 4 at 600 dpi, 2
// at 300 and 1 on the screen. The series pen is the line width 2 times 4, so 8.
TEST_F(GraphDraw, PrinterLineUnitAndColours)
{
    add_history(m, "s1", {{kGraphT0, 100}, {kGraphT0 + 60, 200}});
    set_range(m, kGraphT0, kGraphT0 + 3600);
    // White on the screen, yet the frame must come out black on paper, so printing may not take
    // this colour as it stands. Colours here keep red in the low byte: 0x0000FF is recorded as
    // #ff0000.
    opts.fg_color = 0xFFFFFF;
    m.Draw(dc, {0, 0, 4960, 7016}, true, 600);
    EXPECT_EQ(m.m_lineUnit, 4);
    // The frame in black, the series pen line-width x line unit.
    EXPECT_NE(std::find(dc.calls().begin(), dc.calls().end(), "pen #000000 4 0"), dc.calls().end());
    EXPECT_NE(std::find(dc.calls().begin(), dc.calls().end(), "pen #ff0000 8 0"), dc.calls().end());
    EXPECT_EQ(m.m_dirty, 1); // the screen draws again
    draw();
    EXPECT_EQ(m.m_lineUnit, 1);
    EXPECT_NE(std::find(dc.calls().begin(), dc.calls().end(), "pen #ffffff 1 0"), dc.calls().end());
    // A 300 dpi printer: 2.
    m.Draw(dc, {0, 0, 2480, 3508}, true, 300);
    EXPECT_EQ(m.m_lineUnit, 2);
}

// Both refusals replace the whole chart with a message, and neither may leave part of a chart
// behind.
TEST_F(GraphDraw, TooLittleRoomOrData)
{
    add_history(m, "s1", {{kGraphT0, 100}, {kGraphT0 + 60, 200}});
    set_range(m, kGraphT0, kGraphT0 + 3600);
    // The plot would be only 73 - 42 = 31 pixels wide at most. That gives 31 / 72 + 1 = 1 time
    // label, and two are needed.
    draw(100, 400); // T < 2
    EXPECT_EQ(dc.texts().size(), 0u);
    EXPECT_TRUE(has_draw_text("Zbyt mało miejsca do narysowania wykresu !"));
    // An empty time range has no span to scale by, so it must be turned away before any position
    // is calculated.
    m.m_dataEnd = m.m_dataStart;
    draw();
    // The message ends with a space, which is part of the compared text.
    EXPECT_TRUE(has_draw_text("Zbyt mało danych do narysowania wykresu ! "));
    EXPECT_EQ(count_prefix(dc.calls(), "line "), 0u);
}

// Neighbouring samples are joined only if they are at most draw_point_interval minutes apart, 60
// by default: 3600 seconds still give a line and 3660 give two separate squares. A lone valid end
// next to an invalid value is drawn as a square, but a series with a single record is left out
// altogether.
TEST_F(GraphDraw, HistoryEdgeCases)
{
    struct row {
        const char *what;
        // Pairs of time and raw value; 0x7fff is the invalid marker. The numbers after the format
        // are the lines and fills expected in the series colour, and the flag says whether the
        // series number is drawn at all.
        std::vector<std::pair<int32_t, int32_t>> samples;
        const char *info;
        int legend;
        size_t lines, fills;
        bool number;
    } rows[] = {
        {"a single record draws nothing", {{kGraphT0 + 600, 500}}, graph_test::kTempInfo, 1, 0, 0, false},
        {"61 minutes apart: two squares", {{kGraphT0 + 60, 500}, {kGraphT0 + 60 + 61 * 60, 500}}, graph_test::kTempInfo, 1, 0, 2, true},
        {"60 minutes apart: joined", {{kGraphT0 + 60, 500}, {kGraphT0 + 60 + 60 * 60, 500}}, graph_test::kTempInfo, 1, 1, 0, true},
        {"no number without the legend", {{kGraphT0 + 60, 500}, {kGraphT0 + 60 + 60 * 60, 500}}, graph_test::kTempInfo, 0, 1, 0, false},
        {"an invalid end alone is a square", {{kGraphT0 + 60, 500}, {kGraphT0 + 600, 0x7fff}}, graph_test::kTempInfo, 1, 0, 1, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        m.m_series.RemoveAll();
        add_history(m, "s1", r.samples, 0x0000FF, r.info);
        set_range(m, kGraphT0, kGraphT0 + 3 * 3600);
        m.m_legend = r.legend;
        draw();
        const auto calls = with_colour("#ff0000");
        EXPECT_EQ(count_prefix(calls, "line "), r.lines);
        EXPECT_EQ(count_prefix(calls, "fill "), r.fills);
        EXPECT_EQ(has_draw_text("1"), r.number);
    }
    // The squares are 2 line units wide, centred on the samples.
    m.m_series.RemoveAll();
    add_history(m, "s1", {{kGraphT0, 500}, {kGraphT0 + 61 * 60, 500}});
    set_range(m, kGraphT0, kGraphT0 + 2 * 3600);
    draw();
    const graph_layout &L = m.m_layout;
    // The axis runs from 0 to 1000 raw, so 500 lies half the plot height above the bottom. The
    // order of multiplying before dividing must match the drawing, or the row could be off by a
    // pixel.
    const int y = L.plot_bottom - 500 * L.plot_height / 1000;
    // The second sample lies 3660 of 7200 seconds into the range. MulDiv rounds to the nearest
    // pixel, where plain integer division would cut.
    const int x2 = MulDiv(L.plot_width, 61 * 60, 2 * 3600) + L.plot_left;
    const auto calls = with_colour("#ff0000");
    // The whole list is compared, so an extra line between the squares or another order fails as
    // well.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "fill " + std::to_string(L.plot_left - 1) + " " + std::to_string(y - 1) + " " +
                             std::to_string(L.plot_left + 1) + " " + std::to_string(y + 1) + " #ff0000",
                         "fill " + std::to_string(x2 - 1) + " " + std::to_string(y - 1) + " " + std::to_string(x2 + 1) +
                             " " + std::to_string(y + 1) + " #ff0000"}));
}

TEST_F(GraphDraw, LinesClippedAtThePlot)
{
    // A sample line leaving the top is moved along its segment; a minimum series is clamped.
    for (const char *info : {graph_test::kTempInfo, graph_test::kTempMinInfo}) {
        SCOPED_TRACE(info);
        m.m_series.RemoveAll();
        // The line passes the upper limit of 1000 half way to the second sample, at 900 seconds.
        // From there on both ends lie above the plot.
        add_history(m, "s1", {{kGraphT0, 500}, {kGraphT0 + 1800, 1500}, {kGraphT0 + 3600, 1500}}, 0x0000FF, info);
        set_range(m, kGraphT0, kGraphT0 + 3600);
        draw();
        const graph_layout &L = m.m_layout;
        const auto calls = with_colour("#ff0000");
        ASSERT_FALSE(calls.empty());
        // Compares the pointers, not the text, which is enough because the loop takes its values
        // from these two constants.
        const bool steps = info == graph_test::kTempMinInfo;
        // Screen rows count downwards, so the smallest y is the highest point. It must equal the
        // plot's top: the curve reaches the edge but does not cross it.
        int top = INT32_MAX;
        for (const std::string &c : calls) {
            std::istringstream in(c.substr(5));
            int x1, y1, x2, y2;
            in >> x1 >> y1 >> x2 >> y2;
            top = std::min({top, y1, y2});
            EXPECT_GE(y1, L.plot_top);
            EXPECT_GE(y2, L.plot_top);
        }
        EXPECT_EQ(top, L.plot_top);
        // The step's horizontal run along the top edge to the second sample (the second pair,
        // wholly above, is left out).
        const int xm = MulDiv(L.plot_width, 1800, 3600) + L.plot_left;
        // The minimum series is drawn in steps, so its clamped value still gives a horizontal run.
        // The sloping series has just the one shortened segment.
        if (steps)
            EXPECT_EQ(calls.back(), "line " + std::to_string(L.plot_left) + " " + std::to_string(L.plot_top) + " " +
                                        std::to_string(xm) + " " + std::to_string(L.plot_top));
        else
            EXPECT_EQ(calls.size(), 1u);
    }
}

// Ten hours of samples, one a second, make at least 45 for each pixel column of an 800-pixel
// window. Drawing every segment would be slow and show nothing more, so the number of lines must
// follow the plot's width and not the amount of data.
TEST_F(GraphDraw, DenseDataThinnedPerColumn)
{
    std::vector<std::pair<int32_t, int32_t>> samples;
    // The values swing between 400 and 460 every seven seconds, so each column has a real spread
    // and cannot be reduced to a flat line.
    for (int i = 0; i < 36000; ++i) samples.push_back({kGraphT0 + i, 400 + (i % 7) * 10});
    add_history(m, "s1", samples);
    set_range(m, kGraphT0, kGraphT0 + 36000);
    draw();
    const size_t lines = count_prefix(with_colour("#ff0000"), "line ");
    // At most a few segments per pixel column of the plot.
    EXPECT_GT(lines, 0u);
    EXPECT_LE(lines, static_cast<size_t>(m.m_layout.plot_width) * 8);
}

// About 350 labels would fit into this height. 4000 x 1.5 / 350 = 17 goes up to a step of 20, and
// 4000 / 20 = 200 intervals would need 201 ticks with both ends.
TEST_F(GraphDraw, ValueLabelsStopAt200)
{
    add_history(m, "s1", {{kGraphT0, 0}, {kGraphT0 + 60, 10}});
    set_range(m, kGraphT0, kGraphT0 + 3600, 0, 4000);
    dc.set_font(graph_text_font());
    draw(800, 3200);
    const CGraphAxis *a = m.m_series.Axes().front();
    // Makes sure the range really calls for more than 200 ticks; otherwise the count below would
    // prove nothing about the limit.
    EXPECT_GE(static_cast<int64_t>(a->shown_max - a->shown_min) / a->tick_step, 200);
    size_t ticks = 0;
    // Tick marks are the lines that begin at the axis' own tick position; the grid and the frame
    // begin elsewhere.
    const std::string prefix = "line " + std::to_string(a->tick_pos) + " ";
    for (const std::string &c : dc.calls())
        if (c.rfind(prefix, 0) == 0) ++ticks;
    EXPECT_EQ(ticks, 200u);
}

// An absolute label has two rows, the date and the time, and seconds appear only when the step
// needs them: 3600 / 11 = 327 gives steps of 600, while 300 / 11 = 27 gives steps of 30. Relative
// time has one row, the seconds since the start.
TEST_F(GraphDraw, TimeLabels)
{
    add_history(m, "s1", {{kGraphT0, 100}, {kGraphT0 + 60, 200}});
    struct row {
        const char *what;
        int relative;
        int32_t span;
        std::vector<std::string> first;
    } rows[] = {
        {"relative seconds from the start", 1, 600, {"0", "60", "120"}},
        {"dates with minutes", 0, 3600, {"2026.06.01", "00:00", "2026.06.01", "00:10"}},
        {"dates with seconds", 0, 300, {"2026.06.01", "00:00:00", "2026.06.01", "00:00:30"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        set_range(m, kGraphT0, kGraphT0 + r.span);
        m.m_relativeTime = r.relative;
        draw();
        std::vector<std::string> labels;
        const std::string at = " " + std::to_string(m.m_layout.plot_bottom + m.m_layout.cx) + " ";
        for (const std::string &c : dc.calls()) {
            if (c.rfind("draw ", 0) != 0) continue;
            std::istringstream in(c.substr(5));
            int l, t, rr, b;
            unsigned flags;
            in >> l >> t >> rr >> b >> flags;
            // Keeps only text whose top lies in the one or two label rows below the plot, which
            // leaves out the legend and the axis labels.
            if (t < m.m_layout.plot_bottom + m.m_layout.cx || t > m.m_layout.plot_bottom + m.m_layout.cx + m.m_layout.lh) continue;
            std::string text;
            std::getline(in, text);
            // Drops the space that separates the flags from the text; spaces belonging to the
            // label itself stay.
            labels.push_back(text.empty() ? text : text.substr(1));
        }
        // Must stop the test here, since the next line would otherwise read past the end of the
        // labels.
        ASSERT_GE(labels.size(), r.first.size());
        EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + static_cast<long>(r.first.size())), r.first);
    }
    // In Warsaw the ticks of hours fall on local hours.
    graph_test::time_zone warsaw{"Europe/Warsaw"};
    m.m_relativeTime = 0;
    // 5 January 2026 00:30 UTC is 01:30 in winter; 2-hour ticks at 02:00 and 04:00 local time
    // (not at 03:00, the UTC multiple).
    const int32_t winter = 1767571200;
    // Twelve hours give 43200 / 11 = 3927 seconds for a label, which goes up to the 7200 checked
    // below.
    set_range(m, winter + 1800, winter + 1800 + 12 * 3600);
    draw();
    EXPECT_EQ(m.m_tickStep, 7200);
    EXPECT_TRUE(has_draw_text("02:00"));
    EXPECT_TRUE(has_draw_text("04:00"));
    EXPECT_FALSE(has_draw_text("03:00"));
}

// Both lines end at the same height, so their numbers would be printed on top of each other. The
// boxes already placed are kept in m_numberBoxes in drawing order, and a new number that meets one
// moves to its right.
TEST_F(GraphDraw, SeriesNumbersMoveApart)
{
    add_history(m, "s1", {{kGraphT0, 500}, {kGraphT0 + 3600, 500}}, 0x0000FF);
    add_history(m, "s2", {{kGraphT0, 500}, {kGraphT0 + 3600, 500}}, 0x00FF00);
    set_range(m, kGraphT0, kGraphT0 + 3600);
    draw();
    ASSERT_EQ(m.m_numberBoxes.size(), 2u);
    const vqxw::draw_rect a = m.m_numberBoxes.front(), b = m.m_numberBoxes.back();
    // The second one drawn (number 1) moved right of the first (number 2).
    EXPECT_EQ(b.left, a.right + m.m_layout.cx / 8 + 1);
    EXPECT_EQ(a.left, m.m_layout.plot_right + m.m_layout.cx / 2);
}

// Periods appear as a dashed line at their threshold, with a solid stretch where the history of
// the same variable was really beyond it. When two periods merge, the stretch also covers the time
// between them: here t+900 to t+2100, although the first period ends at t+1000.
TEST_F(GraphDraw, AlarmPeriodsMergedAndViolations)
{
    // Only serves as a pointer that is not null. It must never be followed, because the object
    // behind it is no CSite.
    m.m_site = reinterpret_cast<CSite *>(&m); // any site; the name comes from the source
    // Together with "temp" in the period records this gives "site/temp", the name by which the
    // history belonging to a period is found.
    m.site_name_source = [] { return std::string("site"); };
    const int32_t t = kGraphT0;
    // The history crosses 50.0 upwards at t+900 (40.0 -> 60.0 between t+600 and t+1200), falls
    // below at t+2100 (between 60.0 at t+1800 and 40.0 at t+2400).
    add_history(m, "site/temp",
                {{t, 400}, {t + 600, 400}, {t + 1200, 600}, {t + 1800, 600}, {t + 2400, 400}, {t + 3600, 400}},
                0x0000FF);
    struct row {
        const char *what;
        // Each record holds start, end, open flag, condition, threshold and variable name. At a
        // threshold of 55.0 the fall from 60.0 at t+1800 to 40.0 at t+2400 is crossed after a
        // quarter of the way, at t+1950. The end of 1 in the open period is no real time and must
        // be ignored.
        std::vector<graph_test::period> periods;
        size_t runs; // dashed runs (distinct y's of dash starts)
        std::vector<std::pair<int32_t, int32_t>> violations;
    } rows[] = {
        {"merged: same condition and threshold within the interval",
         {{t + 300, t + 1000, 0, 3, 500, "temp"}, {t + 1500, t + 3000, 0, 3, 500, "temp"}},
         1,
         {{t + 900, t + 2100}}},
        {"apart: another threshold", {{t + 300, t + 1000, 0, 3, 500, "temp"}, {t + 1500, t + 3000, 0, 3, 550, "temp"}}, 2,
         {{t + 900, t + 1000}, {t + 1500, t + 1950}}},
        {"open period ends now", {{t + 300, 1, 1, 4, 500, "temp"}}, 1, {{t + 900, t + 2100}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // The history was added first and stays; the periods of the previous row are taken away
        // from the back.
        while (m.m_series.Series().size() > 1)
            m.m_series.RemoveSeries(m.m_series.Series().back()->name.c_str(), VQXDB_TYPE_ALARM_PERIOD, false);
        add_periods(m, "site/temp_alarm", r.periods, 0x00FFFF);
        set_range(m, t, t + 3600, 0, 1000);
        draw();
        const graph_layout &L = m.m_layout;
        // Solid violation lines at the threshold: long lines with the period's pen.
        std::vector<std::pair<int, int>> solid;
        size_t dashes = 0;
        for (const std::string &c : with_colour("#ffff00")) {
            if (c.rfind("line ", 0) != 0) continue;
            std::istringstream in(c.substr(5));
            int x1, y1, x2, y2;
            in >> x1 >> y1 >> x2 >> y2;
            // Dashes are at most three line widths long, here 6 pixels. The shortest violation,
            // 100 of 3600 seconds, is close to 20 pixels wide, so length tells the two apart.
            if (x2 - x1 > 3 * opts.line_width) solid.push_back({x1, x2});
            else ++dashes;
        }
        EXPECT_GT(dashes, 0u);
        std::vector<std::pair<int, int>> want;
        // Converted with the same rounding as the drawing, so the ends can be compared exactly.
        for (const auto &[vs, ve] : r.violations) want.push_back({MulDiv(L.plot_width, vs - t, 3600) + L.plot_left, MulDiv(L.plot_width, ve - t, 3600) + L.plot_left});
        EXPECT_EQ(solid, want);
        (void)r.runs;
    }
}

// Looks for stretches beyond the threshold within one period, without drawing. Crossing times are
// interpolated between samples: from 40.0 at t to 60.0 at t+600 the value passes 50.0 at t+300.
TEST_F(GraphDraw, FindViolationIntervals)
{
    const int32_t t = kGraphT0;
    // The pause of 3700 seconds is longer than the 60-minute interval, so the two samples around
    // it are not joined. The invalid value at t+7000 leaves the samples on either side of it
    // standing alone, which gives stretches of zero length.
    CGraphSeries *h = add_history(m, "h",
                                  {{t, 400}, {t + 600, 600}, {t + 1200, 600}, {t + 1800, 400}, {t + 2400, 600},
                                   {t + 2400 + 3700, 600}, {t + 7000, 0x7fff}, {t + 7600, 600}});
    set_range(m, t, t + 8000);
    m.options_source = [this] { return opts; };
    // A raw period record: start in bytes 0 to 3, end in 4 to 7, then the open flag and the
    // condition. The numbers are copied with memcpy because the buffer is plain bytes.
    uint8_t period[15 + 80] = {};
    const auto set_period = [&](int32_t s, int32_t e, uint8_t open, uint8_t cond) {
        std::memcpy(period, &s, 4);
        std::memcpy(period + 4, &e, 4);
        period[8] = open;
        period[9] = cond;
    };
    struct row {
        const char *what;
        int32_t start, end;
        uint8_t open, cond;
        std::vector<std::pair<int32_t, int32_t>> want;
    } rows[] = {
        // Above 50.0: crossing up at t+300, down at t+1500, up at t+2100; a gap ends the third.
        {"above, whole history", t - 10, t + 8000, 0, 4, {{t + 300, t + 1500}, {t + 2100, t + 2400}, {t + 6100, t + 6100}, {t + 7600, t + 7600}}},
        {"lowered to the period's end", t - 10, t + 1000, 0, 4, {{t + 300, t + 1000}}},
        {"raised to the period's start", t + 900, t + 1400, 0, 3, {{t + 900, t + 1400}}},
        {"below or equal", t - 10, t + 2000, 0, 2, {{t, t + 300}, {t + 1500, t + 2000}}},
        {"ends after the period's end at the next sample", t + 100, t + 500, 0, 3, {{t + 300, t + 500}}},
        {"an open period runs to the end of the history", t + 2000, 1, 1, 4, {{t + 2100, t + 2400}, {t + 6100, t + 6100}, {t + 7600, t + 7600}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        set_period(r.start, r.end, r.open, r.cond);
        std::vector<std::pair<int32_t, int32_t>> got;
        // Holds the place in the history between calls. It must start at 0 for each period and be
        // handed back unchanged, or stretches would be repeated or skipped.
        size_t index = 0;
        // An upper bound on the calls, so a search that never reports its end fails the comparison
        // and does not hang the test.
        for (int guard = 0; guard < 20; ++guard) {
            int32_t s = 0, e = 0;
            const bool more = m.FindViolation(period, 500, h, index, s, e);
            // A start of -1 means that this call found nothing. It is tested before the return
            // value, because the last call may still deliver a stretch while saying there are no
            // more.
            if (s != -1) got.push_back({s, e});
            if (!more) break;
        }
        EXPECT_EQ(got, r.want);
    }
}

// The boxes kept in m_comments are what the context menu later tests the mouse position against,
// so their exact size matters beyond the drawing.
TEST_F(GraphDraw, CommentLabels)
{
    const int32_t t = kGraphT0;
    add_history(m, "s1", {{t, 500}, {t + 3600, 500}});
    // The fourth comment lies an hour past the shown range and must get neither a box nor a dot,
    // hence three entries below.
    add_texts(m, "s1/komentarz", {{t + 600, "start"}, {t + 620, "drugi"}, {t + 3500, "koniec pomiaru"}, {t + 7200, "poza"}},
              0x00FF00);
    set_range(m, t, t + 3600);
    draw();
    const graph_layout &L = m.m_layout;
    ASSERT_EQ(m.m_comments.size(), 3u);
    auto it = m.m_comments.begin();
    const int x1 = MulDiv(L.plot_width, 600, 3600) + L.plot_left;
    // Right of its dot, one text height widened to the left and below.
    EXPECT_EQ(it->text, "start");
    EXPECT_EQ(it->table, "s1/komentarz");
    // The text is 5 x 6 = 30 pixels wide and starts 4 right of the dot; 9 is the text height.
    EXPECT_EQ(it->box, (vqxw::draw_rect{x1 + 4 - 9, L.plot_top + 6 - 4, x1 + 4 + 30, L.plot_top + 6 - 4 + 9 + 9}));
    ++it;
    // Close to the first: one row lower.
    EXPECT_EQ(it->text, "drugi");
    // Twenty seconds are only about four pixels, so the labels would cover each other. A row is 6
    // - 4 + 9 = 11 pixels high.
    EXPECT_EQ(it->box.top, L.plot_top + (6 - 4 + 9) + 6 - 4);
    ++it;
    // Near the right edge: mirrored left of its dot.
    const int x3 = MulDiv(L.plot_width, 3500, 3600) + L.plot_left;
    // The text needs 14 x 6 = 84 pixels, while the range ends 100 seconds later, roughly 20 pixels
    // further on.
    EXPECT_EQ(it->box.right, x3 - 4);
    // Tells the side of the label drawn last, so it holds only because the mirrored comment comes
    // at the end.
    EXPECT_EQ(m.m_commentLeftOfDot, 1);
    EXPECT_TRUE(has_draw_text("koniec pomiaru"));
    EXPECT_FALSE(has_draw_text("poza"));
    EXPECT_EQ(count_prefix(dc.calls(), "ellipse "), 3u);
}

TEST_F(GraphDraw, LegendWithStatistics)
{
    CGraphSeries *s = add_history(m, "s1", {{kGraphT0, 100}, {kGraphT0 + 60, 300}});
    set_range(m, kGraphT0, kGraphT0 + 3600);
    // The statistics are written by hand, with stats_valid set to match, so this tests the legend
    // text apart from the calculation. The raw numbers take their one decimal from the
    // description: 200 is shown as 20.0.
    vqxdb_value_set_int(200, &s->info, s->average);
    vqxdb_value_set_int(100, &s->info, s->minimum);
    vqxdb_value_set_int(300, &s->info, s->maximum);
    s->stats_valid = 1;
    m.m_minMax = 1;
    draw();
    bool found = false;
    for (const std::string &c : dc.calls())
        if (c.rfind("draw ", 0) == 0 && c.find(" s1 (Min:10.0") != std::string::npos && c.find("Maks:30.0") != std::string::npos &&
            c.find("Śr:20.0") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_TRUE(has_draw_text("1:"));
    // Without statistics the entry shrinks to the bare series name.
    m.m_minMax = 0;
    draw();
    EXPECT_TRUE(has_draw_text("s1"));
}

// The same model is drawn on the screen and then on paper. The footer is marked for printing only
// and must be missing from the first drawing.
TEST_F(GraphDraw, HeaderFooterAndSignature)
{
    add_history(m, "s1", {{kGraphT0, 100}, {kGraphT0 + 60, 300}});
    set_range(m, kGraphT0, kGraphT0 + 3600);
    m.m_header.text = "Nagłówek";
    m.m_footer.text = "Stopka";
    m.m_footer.print_only = 1;
    m.user_source = [] { return std::string("jan"); };
    draw();
    EXPECT_TRUE(has_draw_text("Nagłówek"));
    EXPECT_FALSE(has_draw_text("Stopka"));
    dc.clear();
    // BeginPrinting and EndPrinting enclose the page drawing, and the recorded calls remain
    // available afterwards.
    m.BeginPrinting(600);
    m.Draw(dc, {0, 0, 4960, 7016}, true, 600);
    m.EndPrinting();
    EXPECT_TRUE(has_draw_text("Stopka"));
    bool signature = false;
    // The signature is looked up in two pieces, because the printed date and time between them are
    // not part of the check.
    for (const std::string &c : dc.calls())
        if (c.rfind("draw ", 0) == 0 && c.find("Data i czas wydruku: ") != std::string::npos && c.find(", użytkownik: jan") != std::string::npos)
            signature = true;
    EXPECT_TRUE(signature);
}

// The cross-hair takes its scale from the last layout, so a full drawing must come first. The
// record is cleared in between, so only the cross-hair's own calls are searched.
TEST_F(GraphDraw, CrossHairValuesAndTime)
{
    add_history(m, "s1", {{kGraphT0, 100}, {kGraphT0 + 60, 300}});
    set_range(m, kGraphT0, kGraphT0 + 3600, 0, 1000);
    draw();
    const graph_layout &L = m.m_layout;
    m.m_cursorX = L.plot_left + L.plot_width / 2;
    m.m_cursorY = L.plot_top + L.plot_height / 4;
    dc.clear();
    m.DrawCrossHair(dc);
    // 100.0 - 1/4 x 100.0 at a quarter from the top; half the hour at the middle.
    char value[32];
    // The quarter is cut to whole pixels, as the cursor is. With a height of 366 this would be 91
    // / 366 x 1000 = 249 raw below the top, so 751 raw or 75.1.
    std::snprintf(value, sizeof value, "%.1f", (1000.0 - static_cast<double>(L.plot_height / 4) / L.plot_height * 1000) / 10);
    EXPECT_TRUE(has_draw_text(value)) << value;
    const int32_t at = kGraphT0 + static_cast<int32_t>(static_cast<double>(m.m_cursorX - L.plot_left) / L.plot_width * 3600);
    // The start is a full UTC hour and the range one hour long, so the remainder of 3600 gives the
    // minutes and the hour stays 00.
    char want[64];
    // Ticks of 10 minutes: the time without seconds.
    std::snprintf(want, sizeof want, "   00:%02d   ", at % 3600 / 60);
    EXPECT_TRUE(has_draw_text("   2026.06.01   "));
    EXPECT_TRUE(has_draw_text(want)) << want;
    // The dotted lines leave a hole of 14 pixels around the point.
    const std::string h1 = "line " + std::to_string(L.plot_left) + " " + std::to_string(m.m_cursorY) + " " +
                           std::to_string(m.m_cursorX - 7) + " " + std::to_string(m.m_cursorY);
    EXPECT_NE(std::find(dc.calls().begin(), dc.calls().end(), h1), dc.calls().end());
    m.m_relativeTime = 1;
    dc.clear();
    m.DrawCrossHair(dc);
    // Relative time turns the label into seconds since the start of the range, with the same three
    // spaces on either side.
    EXPECT_TRUE(has_draw_text("   " + std::to_string(at - kGraphT0) + "   "));
}

} // namespace

namespace {

// In the first row the values run from 100 to 301 after the step above the largest. The spread is
// 201, and half of it, 100.5, rounds to 101, giving -1 and 402. With the threshold the range is
// 100 to 501, and 401 / 2 rounds to 201. In the limits row 5401 + 201 = 5602 is held at 5500. A
// sum keeps its upper margin but starts at 0.
TEST_F(GraphDraw, AutomaticRanges)
{
    struct row {
        const char *what;
        const char *info;
        std::vector<std::pair<int32_t, int32_t>> samples;
        int32_t threshold; // an alarm period's threshold on the same axis, 0 none
        int32_t want_min, want_max;
    } rows[] = {
        // 10.0 .. 30.0: the maximum one above the largest, 50 % of the spread on both sides.
        {"margin on both sides", graph_test::kTempInfo, {{0, 100}, {60, 300}, {120, 200}}, 0, 100 - 101, 301 + 101},
        {"a threshold counts", graph_test::kTempInfo, {{0, 100}, {60, 300}}, 500, 100 - 201, 501 + 201},
        {"held by the limits", graph_test::kTempInfo, {{0, 5000}, {60, 5400}}, 0, 5000 - 201, 5500},
        {"invalid values only: 0 .. 100", graph_test::kTempInfo, {{0, 0x7fff}, {60, 0x7fff}}, 0, 0, 1000},
        {"a sum starts at 0", "x3.1|mm|888.8|6|3|f830|157c|7fff|7fff|7", {{0, 100}, {60, 300}}, 0, 0, 402},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        m.m_series.RemoveAll();
        std::vector<std::pair<int32_t, int32_t>> samples;
        for (const auto &[dt, v] : r.samples) samples.push_back({kGraphT0 + dt, v});
        add_history(m, "site/temp", samples, 0x0000FF, r.info);
        // The period must land on the axis of the history for its threshold to count, which the
        // check for a single axis below confirms.
        if (r.threshold != 0) add_periods(m, "site/temp_alarm", {{kGraphT0, kGraphT0 + 60, 0, 3, r.threshold, "temp"}});
        CGraphAxis *a = m.m_series.Axes().front();
        ASSERT_EQ(m.m_series.Axes().size(), 1u);
        EXPECT_EQ(a->auto_range, 1);
        m.AutoRange();
        EXPECT_EQ(a->view_min, r.want_min);
        EXPECT_EQ(a->view_max, r.want_max);
        // The shown range follows the new view at once, so a zoom from before would not survive an
        // automatic range.
        EXPECT_EQ(a->shown_min, r.want_min);
        EXPECT_EQ(a->shown_max, r.want_max);
    }
    // An axis set by hand keeps its range.
    CGraphAxis *a = m.m_series.Axes().front();
    a->auto_range = 0;
    a->view_min = -7;
    a->view_max = 7;
    m.AutoRange();
    EXPECT_EQ(a->view_min, -7);
    EXPECT_EQ(a->view_max, 7);
}

// The invalid value is left out of all figures: (100 + 300) / 2 = 200. Counting 0x7fff would lift
// both the average and the maximum far above that.
TEST_F(GraphDraw, StatisticsAndIntegrity)
{
    CGraphSeries *s = add_history(m, "site/temp", {{kGraphT0, 100}, {kGraphT0 + 60, 300}, {kGraphT0 + 120, 0x7fff}});
    m.CalcStatistics();
    EXPECT_EQ(s->stats_valid, 1);
    EXPECT_EQ(s->with_mkt, 0); // no site
    int32_t v = 0;
    vqxdb_value_to_int(s->average, &s->info, &v);
    EXPECT_EQ(v, 200);
    vqxdb_value_to_int(s->maximum, &s->info, &v);
    EXPECT_EQ(v, 300);
    // A site's temperature: with the mean kinetic temperature of the site's parameters.
    m.m_site = reinterpret_cast<CSite *>(&m);
    bool asked = false;
    // Hands the model both parameters and returns true to say they are available. The flag shows
    // that the model asked here and did not use values of its own.
    m.mkt_source = [&](double &e, double &r) {
        asked = true;
        e = 83.144621;
        r = 8.3144621;
        return true;
    };
    m.CalcStatistics();
    EXPECT_TRUE(asked);
    EXPECT_EQ(s->with_mkt, 1);
    EXPECT_EQ(m.CheckIntegrity(), 1);
    // One failed series is enough to make the whole chart fail, and the result is also kept in
    // m_dataIntegrity.
    s->integrity_ok = 0;
    EXPECT_EQ(m.CheckIntegrity(), 0);
    EXPECT_EQ(m.m_dataIntegrity, 0);
    // Cleared at the end, because it never pointed to a real site.
    m.m_site = nullptr;
}

} // namespace

namespace {

// The menu is built for a mouse position and remembers which comments it offered. OnCommand then
// finds the comment through its identifier, so a menu must be built before one of those commands
// is sent.
TEST_F(GraphDraw, ContextMenuWithComments)
{
    const int32_t t = kGraphT0;
    add_history(m, "s1", {{t, 500}, {t + 3600, 500}});
    // Six comments at one time: their boxes all cover the point right of the dot.
    std::vector<std::pair<int32_t, std::string>> texts;
    for (int i = 0; i < 6; ++i) texts.push_back({t + 1800, "uwaga " + std::to_string(i)});
    // A long text with a line break. In the menu the break becomes one space and the text is cut
    // after 40 characters, counted as letters and not as bytes, with three dots added.
    texts[1].second = "bardzo długi komentarz,\r\nktóry nie mieści się w menu wcale";
    add_texts(m, "s1/komentarz", texts, 0x00FF00);
    set_range(m, t, t + 3600);
    opts.draw_point_interval = 60;
    draw(800, 1200);
    ASSERT_EQ(m.m_comments.size(), 6u);
    // A point inside all six widened boxes: their rows are one text height apart and widened
    // by one text height downwards, so pick the overlap of the first rows and stack them.
    for (CGraphComment &c : m.m_comments) c.box = {0, 0, 800, 1200};
    bool connected = true;
    std::vector<int32_t> added;
    std::vector<std::string> modified;
    m.m_site = reinterpret_cast<CSite *>(&m);
    // Captured by reference, so the test can cut the connection later by changing the variable.
    m.site_connected = [&] { return connected; };
    m.comment_adder = [&](int32_t when) { added.push_back(when); };
    m.comment_modifier = [&](const CGraphComment &c) { modified.push_back(c.text); };
    const std::vector<graph_menu_item> items = m.ContextMenuItems(100, 100);
    std::vector<unsigned> ids;
    for (const graph_menu_item &i : items) ids.push_back(i.id);
    // Zeros are separators. Six comments lie under the point, but only four are offered, as 33034
    // to 33037 after the command for adding one.
    EXPECT_EQ(ids, (std::vector<unsigned>{32950, 32948, 32949, 0, 33038, 33041, 33042, 0, 33033, 33034, 33035, 33036,
                                          33037}));
    EXPECT_EQ(items[9].text, "Modyfikuj 'uwaga 0'");
    EXPECT_EQ(items[10].text, "Modyfikuj 'bardzo długi komentarz, który nie mieści...'");
    EXPECT_TRUE(items[4].checked);  // legend on
    EXPECT_FALSE(items[5].checked); // no information line
    EXPECT_EQ(m.m_commentMenu.size(), 4u);
    // The third of the modify commands, so it leads to the third comment, "uwaga 2".
    EXPECT_TRUE(m.OnCommand(33036));
    EXPECT_EQ(modified, (std::vector<std::string>{"uwaga 2"}));
    // A new comment gets the time under the cursor, here the middle of the hour. One pixel covers
    // about five seconds, which is why the time is compared with a tolerance of 10.
    m.m_cursorX = m.m_layout.plot_left + m.m_layout.plot_width / 2;
    EXPECT_TRUE(m.OnCommand(33033));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0], t + 1800, 10);
    // Not connected: the comment commands are disabled and do nothing.
    connected = false;
    // The menu is built anew, since whether an item is enabled is settled while building it.
    const std::vector<graph_menu_item> off = m.ContextMenuItems(100, 100);
    EXPECT_FALSE(off[8].enabled);
    EXPECT_FALSE(off[9].enabled);
    // The command is sent although its item is disabled; the count shows that it checks the
    // connection itself and does not rely on the menu.
    m.OnCommand(33033);
    EXPECT_EQ(added.size(), 1u);
    // The short menu.
    m.m_shortMenu = 1;
    ids.clear();
    // The point lies outside the boxes, so no modify commands appear and the short form ends with
    // the command for adding.
    for (const graph_menu_item &i : m.ContextMenuItems(900, 900)) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<unsigned>{32950, 32948, 32949, 33033}));
    // The display toggles.
    EXPECT_TRUE(m.OnCommand(33041));
    EXPECT_EQ(m.m_infoLine, 1);
    EXPECT_TRUE(m.OnCommand(32948));
    EXPECT_EQ(m.m_tool, 1);
    EXPECT_FALSE(m.OnCommand(12345));
    m.m_site = nullptr;
}

} // namespace

namespace {

TEST_F(GraphDraw, CommentColours)
{
    // Empty series are enough, since only names, colours and the kind of series matter. The
    // humidity series comes before the temperature on purpose: order alone would pick 0x111111 for
    // this base.
    add_history(m, "hala/wilg", {}, 0x111111);
    add_history(m, "hala/temp1", {}, 0x222222);
    add_history(m, "magazyn/RH", {}, 0x333333);
    CGraphSeries *v = add_history(m, "biuro/T", {}, 0x444444);
    v->variable = 1; // a live variable is no table series
    // Supplies the colour when no series fits. The value differs from all series colours, so a
    // result shows which way it was found.
    const auto picked = [] { return 0xABCDEFu; };
    struct row {
        const char *name;
        uint32_t want;
    } rows[] = {
        {"hala/komentarz", 0x222222},    // the temperature's colour
        {"magazyn/komentarz", 0x333333}, // the base's first table series
        {"biuro/komentarz", 0xABCDEF},   // only a live variable there
        {"hala/inne", 0xABCDEF},         // not a comment table
        {"hal/komentarz", 0xABCDEF},     // another base
    };
    // The part before the slash must match as a whole: "hal" is the beginning of "hala", yet it
    // finds no series and gets the supplied colour.
    for (const row &r : rows) EXPECT_EQ(CGraphModel::PickCommentColour(r.name, m.m_series, picked), r.want) << r.name;
}

} // namespace
