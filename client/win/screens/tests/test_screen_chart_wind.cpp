// The chart and the wind rose of a screen: the rose's geometry against worked numbers (circle,
// labels, arrow, head, value text), its painting at chosen pixels, its reading and no-value
// state and its settings dialog; the chart's settings from a record into a chart over a data file and back, with the
// rights on series, and the chart control made by the factory.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <string>

#include "controls/tests/graph_test_series.h"
#include "db/vqxdb.h"
#include "logdata/tests/logdata_test_files.h"
#include "screens/collective_graph.h"
#include "screens/collective_wind.h"
#include "screens/collective_wind_dialog.h"
#include "screens/wind_rose.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

CCollectiveControlType scw_record(const char *type, int left, int top, int right, int bottom)
{
    CCollectiveControlType r;
    r.control_type = type;
    r.SetDefaults();
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

// The real classes of the two kinds (another suite puts a fake in the wind rose's place).
void scw_register()
{
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_GRAPH, [] { return std::make_unique<CCollectiveControlGraph>(); });
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_WIND, [] { return std::make_unique<CCollectiveControlWind>(); });
}

} // namespace

TEST(ScreenWindRose, PartsShownBySize)
{
    // Smaller side -> diameter, labels, arrow, value text (show value on, a direction read).
    const struct {
        int w, h;
        int diameter;
        size_t labels;
        bool arrow, value;
        int font;
    } cases[] = {
        {0, 0, -4, 0, false, false, 0},      // nothing to draw
        {35, 80, 30, 0, false, false, 0},    // circle only
        {80, 36, 32, 4, false, false, 0},    // labels from a diameter of 31
        {61, 61, 56, 4, false, false, 0},    // no arrow up to 61 (L = 0)
        {62, 62, 58, 4, true, false, 0},     // L = 1
        {105, 105, 100, 4, true, false, 0},  // no value text up to 105
        {106, 300, 102, 4, true, true, 12},  // d/8
        {116, 116, 112, 4, true, true, 14},  // d/2 = 56: four labels
        {118, 118, 114, 8, true, true, 14},  // d/2 = 57: eight
        {596, 596, 592, 8, true, true, 74},  // d/2 = 296
        {598, 598, 594, 16, true, true, 74}, // sixteen
    };
    for (const auto &c : cases) {
        const wind_rose_geometry_t g = WindRoseGeometry(0, 0, c.w, c.h, 45, true, false, true);
        EXPECT_EQ(g.diameter, c.diameter) << c.w << "x" << c.h;
        EXPECT_EQ(g.labels.size(), c.labels) << c.w << "x" << c.h;
        EXPECT_EQ(g.arrow, c.arrow) << c.w << "x" << c.h;
        EXPECT_EQ(g.value, c.value) << c.w << "x" << c.h;
        EXPECT_EQ(g.value_font_height, c.font) << c.w << "x" << c.h;
    }
    // Without a direction: neither arrow nor value; the value flag off: no value text.
    const wind_rose_geometry_t none = WindRoseGeometry(0, 0, 300, 300, 45, false, false, true);
    EXPECT_FALSE(none.arrow);
    EXPECT_FALSE(none.value);
    EXPECT_EQ(none.labels.size(), 8u);
    EXPECT_FALSE(WindRoseGeometry(0, 0, 300, 300, 45, true, false, false).value);
}

TEST(ScreenWindRose, GeometryOfA200PixelRose)
{
    const wind_rose_geometry_t g = WindRoseGeometry(10, 20, 210, 260, 90, true, false, true);
    // The centre of the rectangle, the radius of its smaller side.
    EXPECT_EQ(g.cx, 110);
    EXPECT_EQ(g.cy, 140);
    EXPECT_EQ(g.radius, 100);
    EXPECT_EQ(g.circle, (wind_rect_t{12, 42, 208, 238}));
    EXPECT_EQ(g.diameter, 196);
    EXPECT_EQ(g.label_radius, 83);
    // 180° at the bottom first, then round through the left: 0° on top, 90° on the right.
    const struct {
        int x, y, degrees;
    } labels[] = {{110, 223, 180}, {52, 198, 225}, {27, 140, 270}, {52, 82, 315},
                  {110, 57, 0},    {168, 82, 45},  {193, 140, 90}, {168, 198, 135}};
    ASSERT_EQ(g.labels.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(g.labels[k].at, (wind_point_t{labels[k].x, labels[k].y})) << k;
        EXPECT_EQ(g.labels[k].degrees, labels[k].degrees) << k;
    }
    // East: L = 100 - 1 - 30 = 69, pen 2; head D = 72, E = 10, corners at 57.
    ASSERT_TRUE(g.arrow);
    EXPECT_EQ(g.line_width, 2);
    EXPECT_EQ(g.tail, (wind_point_t{41, 140}));
    EXPECT_EQ(g.tip_line, (wind_point_t{179, 140}));
    EXPECT_EQ(g.tip, (wind_point_t{182, 140}));
    EXPECT_EQ(g.corner1, (wind_point_t{166, 131}));
    EXPECT_EQ(g.corner2, (wind_point_t{166, 149}));
    EXPECT_EQ(g.value_font_height, 24);
}

TEST(ScreenWindRose, NarrowHeadAndInvertedDirection)
{
    // R = 62: L = 31, D = 34, E = 40/34 + 10 = 11, corners at 27.
    const wind_rose_geometry_t g = WindRoseGeometry(0, 0, 124, 124, 0, true, false, false);
    EXPECT_EQ(g.tail, (wind_point_t{62, 93}));
    EXPECT_EQ(g.tip_line, (wind_point_t{62, 31}));
    EXPECT_EQ(g.tip, (wind_point_t{62, 28}));
    EXPECT_EQ(g.corner1, (wind_point_t{57, 36}));
    EXPECT_EQ(g.corner2, (wind_point_t{67, 36}));
    // Inverted: half a turn on, kept below 360.
    const struct {
        double direction, drawn;
    } cases[] = {{350, 170}, {180, 0}, {0, 180}, {90, 270}, {179.5, 359.5}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(WindRoseGeometry(0, 0, 124, 124, c.direction, true, true, false).angle, c.drawn) << c.direction;
    // The narrowest rose with an arrow (side 62): D = 3, so E = 40/3 + 10 = 23 is held at 20, and
    // the corners lie at radius 2.
    const wind_rose_geometry_t small = WindRoseGeometry(0, 0, 62, 62, 90, true, false, false);
    ASSERT_TRUE(small.arrow);
    EXPECT_EQ(small.tip, (wind_point_t{34, 31}));
    EXPECT_EQ(small.corner1, (wind_point_t{32, 31}));
    EXPECT_EQ(small.corner2, (wind_point_t{32, 31}));
}

TEST(ScreenWindRose, LabelAndValueRectangles)
{
    EXPECT_EQ(WindRoseLabelRect({100, 17}, 24, 14), (wind_rect_t{90, 10, 114, 24}));
    EXPECT_EQ(WindRoseLabelRect({50, 50}, 25, 13), (wind_rect_t{40, 44, 64, 56}));
    // The bare number centred, the unit after it, one pixel more on the right and the bottom.
    EXPECT_EQ(WindRoseValueRect(100, 100, 30, 50, 16), (wind_rect_t{85, 92, 136, 109}));
    EXPECT_EQ(WindRoseValueRect(60, 60, 31, 31, 15), (wind_rect_t{45, 53, 77, 68}));
    EXPECT_EQ(WindRoseLabelText(270), "270\xC2\xB0");
}

namespace {

QImage scw_paint(CCollectiveControlWind &rose, int w, int h)
{
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    rose.Paint(p, w, h);
    return out;
}

bool scw_red(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace

TEST(ScreenWindRose, PaintsBackgroundCircleAndArrowOrTheNoValueFrame)
{
    scw_register();
    QWidget parent;
    CCollectiveControlType r = scw_record(COLLECTIVE_CONTROL_TYPE_WIND, 0, 0, 200, 200);
    r.settings.show_value = 0;
    auto control = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", &parent);
    ASSERT_TRUE(control);
    auto *rose = dynamic_cast<CCollectiveControlWind *>(control.get());
    ASSERT_TRUE(rose);
    EXPECT_FALSE(rose->GetShowValue());
    EXPECT_FALSE(rose->GetShowInverted());
    rose->SetBackgroundColor(ScreenRgb(0, 0, 200));

    // No variable: no value, the red no-value frame in the corner, no arrow.
    EXPECT_EQ(rose->GetNoValue(), 1);
    EXPECT_EQ(rose->GetValueText(), "---");
    QImage none = scw_paint(*rose, 200, 200);
    EXPECT_TRUE(scw_red(none.pixel(1, 1)));
    EXPECT_EQ(none.pixel(20, 30), qRgb(0, 0, 200));
    EXPECT_FALSE(scw_red(none.pixel(60, 100)));
    // The circle's black pen at the top.
    EXPECT_EQ(qRed(none.pixel(100, 2)) + qGreen(none.pixel(100, 2)), 0);

    // East: the line across, the head on the right (inverted: on the left); no frame.
    CCollectiveControlWind::reading_t east;
    east.read = true;
    east.direction = 90;
    east.value_text = "90°";
    east.bare_text = "90";
    rose->ShowReading(east);
    EXPECT_EQ(rose->GetNoValue(), 0);
    EXPECT_EQ(rose->GetValueText(), "90°");
    QImage shot = scw_paint(*rose, 200, 200);
    EXPECT_FALSE(scw_red(shot.pixel(1, 1)));
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 200));
    EXPECT_TRUE(scw_red(shot.pixel(60, 100)));
    EXPECT_TRUE(scw_red(shot.pixel(160, 104)));
    EXPECT_FALSE(scw_red(shot.pixel(40, 104)));
    rose->SetShowInverted(true);
    QImage inverted = scw_paint(*rose, 200, 200);
    EXPECT_TRUE(scw_red(inverted.pixel(40, 104)));
    EXPECT_FALSE(scw_red(inverted.pixel(160, 104)));

    // A failed read keeps the circle and drops the arrow again.
    rose->ShowReading(CCollectiveControlWind::reading_t{});
    EXPECT_EQ(rose->GetNoValue(), 1);
    EXPECT_EQ(rose->GetBareValueText(), "---");
    EXPECT_FALSE(scw_red(scw_paint(*rose, 200, 200).pixel(60, 100)));
}

TEST(ScreenWindRose, PictureBackgroundIsThePartUnderTheControl)
{
    scw_register();
    QWidget parent;
    CCollectiveControlType r = scw_record(COLLECTIVE_CONTROL_TYPE_WIND, 30, 40, 90, 100);
    auto control = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", &parent);
    ASSERT_TRUE(control);
    auto *rose = static_cast<CCollectiveControlWind *>(control.get());
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(qRgb(10, 10, 10));
    QPainter(&picture).fillRect(30, 40, 10, 10, QColor(0, 250, 0));
    rose->SetBackgroundPicture(nullptr); // nothing: the colour stays
    EXPECT_EQ(scw_paint(*rose, 60, 60).pixel(5, 5), qRgb(0, 0, 0));
    rose->SetBackgroundPicture(&picture);
    const QImage shot = scw_paint(*rose, 60, 60);
    EXPECT_EQ(shot.pixel(8, 8), qRgb(0, 250, 0));
    EXPECT_EQ(shot.pixel(12, 5), qRgb(10, 10, 10)); // inside the no-value frame, outside the circle
    // A colour replaces the picture.
    rose->SetBackgroundColor(ScreenRgb(1, 2, 3));
    EXPECT_EQ(scw_paint(*rose, 60, 60).pixel(8, 8), qRgb(1, 2, 3));
}

namespace {

using namespace logdata_test;

// A data file with the histories "temp" and "lat"; the chart over it with a fixed clock.
class ScreenChart : public ::testing::Test {
  protected:
    vqx_test::temp_dir dir{"scrchart-"};
    std::string file = (dir.path() / "chart.fdb").string();
    vqxdb_t db{};
    bool open = false;

    void SetUp() override
    {
        std::vector<sample> samples;
        for (int i = 0; i < 20; ++i) samples.push_back({kT0 + i * 600, int16_t(200 + i)});
        ASSERT_TRUE(make_file(file, samples, {}, {}));
        ASSERT_TRUE(open_file(&db, file));
        open = true;
    }
    void TearDown() override
    {
        if (open) {
            EXPECT_EQ(vqxdb_close(&db), 0);
        }
    }
    static void add_series(CCollectiveControlType &r, const char *name, int type, int is_var, colorref_t colour,
                           int pos)
    {
        auto e = std::make_unique<collective_series_t>();
        ScreenSetText(e->series_name, name);
        e->series_type = type;
        e->series_is_var = is_var;
        e->series_color = colour;
        e->series_pos = pos;
        r.series.push_back(std::move(e));
    }
    static void add_axis(CCollectiveControlType &r, const std::string &name, int lo, int hi, int autorange)
    {
        auto e = std::make_unique<collective_axis_t>();
        ScreenSetText(e->axis_name, name.c_str());
        e->axis_min = lo;
        e->axis_max = hi;
        e->axis_autorange = autorange;
        r.axes.push_back(std::move(e));
    }
    static void fix_clock(CGraphModel &chart)
    {
        chart.now_source = [] { return kT0 + 7200; };
        chart.options_source = graph_test::options;
    }
};

} // namespace

TEST_F(ScreenChart, RecordGoesToTheChartWithTheRightsOnSeries)
{
    CCollectiveControlType r = scw_record(COLLECTIVE_CONTROL_TYPE_GRAPH, 0, 0, 400, 300);
    collective_settings_t &s = r.settings;
    s.show_info = 1;
    s.show_legend = 0;
    s.show_desc = 1;
    s.show_min_max = 0;
    s.time_mode = 1; // the range as stored
    s.time_min = kT0;
    s.time_max = kT0 + 3600;
    s.time_span = 1;
    s.time_window = 1800;
    s.time_step = 0;
    s.time_scroll_pos = kT0 + 600;
    s.show_seconds = 1;
    ScreenSetText(s.header_name, "Hala 1");
    s.header_print_only = 1;
    s.header_font_height = -20;
    ScreenSetText(s.header_font_name, "Courier");
    s.header_font_italic = 1;
    s.header_font_weight = 700;
    // An empty footer leaves the chart's footer font alone.
    s.footer_font_height = -30;
    add_series(r, "temp", VQXDB_TYPE_DATA, 0, 0x0000FF, 1);
    add_series(r, "lat", VQXDB_TYPE_DATA, 0, 0x00FF00, 2);        // table refused
    add_series(r, "S/refused", VQXDB_TYPE_DATA, 1, 0xFF0000, 3);  // variable refused
    add_series(r, "S/gone", VQXDB_TYPE_DATA, 1, 0x00FFFF, 0);     // not on the site: added
    add_series(r, "nowhere", VQXDB_TYPE_DATA, 0, 0x808080, 4);    // no such table: the list cannot read it

    graph_state_rights_t rights;
    rights.variable = [](const std::string &name) { return name != "S/refused"; };
    rights.table = [](int32_t, const std::string &name) { return name != "lat"; };

    CGraphModel first;
    fix_clock(first);
    ApplyChartSettings(r, first, nullptr, &db, rights);
    EXPECT_EQ(first.m_infoLine, 1);
    EXPECT_EQ(first.m_legend, 0);
    EXPECT_EQ(first.m_headerFooter, 1);
    EXPECT_EQ(first.m_minMax, 0);
    EXPECT_EQ(first.m_dataStart, kT0);
    EXPECT_EQ(first.m_dataEnd, kT0 + 3600);
    EXPECT_EQ(first.m_windowKind, 1);
    EXPECT_EQ(first.m_fixedSpan, 1800);
    EXPECT_EQ(first.m_fixedStep, 0);
    EXPECT_EQ(first.m_viewStart, kT0 + 600);
    EXPECT_EQ(first.m_relativeTime, 1);
    EXPECT_EQ(first.m_header.text, "Hala 1");
    EXPECT_EQ(first.m_header.print_only, 1);
    EXPECT_EQ(first.m_header.font.height, -20);
    EXPECT_STREQ(first.m_header.font.face, "Courier");
    EXPECT_EQ(first.m_header.font.italic, 1);
    EXPECT_EQ(first.m_header.font.weight, 700);
    EXPECT_EQ(first.m_footer.text, "");
    EXPECT_EQ(first.m_footer.font.height, graph_logfont{}.height);

    // By position: the missing variable first, then the temperature.
    const auto &series = first.m_series.Series();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0]->name, "S/gone");
    EXPECT_EQ(series[0]->variable, 1);
    EXPECT_EQ(series[0]->owner_data, 0x00FFFFu);
    EXPECT_EQ(series[1]->name, "temp");
    EXPECT_EQ(series[1]->owner_data, 0x0000FFu);
    ASSERT_FALSE(first.m_series.Axes().empty());
    const std::string axis = first.m_series.Axes().front()->quantity_name;

    // The stored axis of that name takes its range; one the chart lacks is ignored.
    add_axis(r, "no such axis", 1, 2, 0);
    add_axis(r, axis, -100, 400, 0);
    CGraphModel second;
    fix_clock(second);
    ApplyChartSettings(r, second, nullptr, &db, rights);
    const CGraphAxis *a = second.m_series.Axes().front();
    EXPECT_EQ(a->auto_range, 0);
    EXPECT_EQ(a->view_min, -100);
    EXPECT_EQ(a->view_max, 400);
    EXPECT_EQ(a->shown_min, -100);
    EXPECT_EQ(a->shown_max, 400);

    // A mode of its own computes the range from the clock.
    r.settings.time_mode = 4;
    CGraphModel third;
    fix_clock(third);
    ApplyChartSettings(r, third, nullptr, &db, rights);
    EXPECT_EQ(third.m_dataStart, kT0 + 3600);
    EXPECT_EQ(third.m_dataEnd, kT0 + 7200);
}

TEST_F(ScreenChart, ChartGoesBackIntoTheRecordAndReadsTheSame)
{
    CGraphModel chart;
    fix_clock(chart);
    chart.m_infoLine = 0;
    chart.m_legend = 1;
    chart.m_headerFooter = 0;
    chart.m_minMax = 1;
    chart.m_timeMode = 1;
    chart.m_windowKind = 2;
    chart.m_dataStart = kT0;
    chart.m_dataEnd = kT0 + 7200;
    chart.m_fixedStep = 900;
    chart.m_fixedSpan = 0;
    chart.m_viewStart = kT0;
    chart.m_relativeTime = 0;
    chart.m_header.text = std::string(600, 'h');
    chart.m_header.font.weight = 800;
    chart.m_footer.text = "stopka";
    chart.m_footer.print_only = 1;
    ScreenSetText(chart.m_footer.font.face, "DejaVu Sans");
    ASSERT_TRUE(chart.m_series.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_DATA, false, 3, 0x0000FF));
    graph_test::add_history(chart, std::string(100, 'n'), {}, 0x00FF00);
    ASSERT_EQ(chart.m_series.Axes().size(), 1u);
    chart.m_series.Axes().front()->auto_range = 0;
    chart.m_series.Axes().front()->view_min = 50;
    chart.m_series.Axes().front()->view_max = 250;

    CCollectiveControlType r = scw_record(COLLECTIVE_CONTROL_TYPE_GRAPH, 0, 0, 400, 300);
    add_series(r, "old", VQXDB_TYPE_DATA, 0, 1, 1);
    add_axis(r, "old", 0, 1, 1);
    StoreChartSettings(chart, r);
    const collective_settings_t &s = r.settings;
    EXPECT_EQ(s.show_info, 0);
    EXPECT_EQ(s.show_legend, 1);
    EXPECT_EQ(s.show_min_max, 1);
    EXPECT_EQ(s.time_span, 2);
    EXPECT_EQ(s.time_step, 900u);
    EXPECT_EQ(s.time_max, uint32_t(kT0 + 7200));
    EXPECT_EQ(std::strlen(s.header_name), 511u);
    EXPECT_EQ(s.header_font_weight, 800);
    EXPECT_STREQ(s.footer_name, "stopka");
    EXPECT_EQ(s.footer_print_only, 1);
    EXPECT_STREQ(s.footer_font_name, "DejaVu Sans");
    // The lists are the chart's, names cut to 80 characters.
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_STREQ(r.series[0]->series_name, std::string(80, 'n').c_str());
    EXPECT_EQ(r.series[0]->series_color, 0x00FF00u);
    EXPECT_STREQ(r.series[1]->series_name, "temp");
    EXPECT_EQ(r.series[1]->series_pos, 3);
    EXPECT_EQ(r.series[1]->series_color, 0x0000FFu);
    ASSERT_EQ(r.axes.size(), 1u);
    EXPECT_EQ(r.axes[0]->axis_autorange, 0);
    EXPECT_EQ(r.axes[0]->axis_min, 50);
    EXPECT_EQ(r.axes[0]->axis_max, 250);

    // Read back into a new chart, stored again: the same record.
    CGraphModel again;
    fix_clock(again);
    ApplyChartSettings(r, again, nullptr, &db, {});
    CCollectiveControlType back = scw_record(COLLECTIVE_CONTROL_TYPE_GRAPH, 0, 0, 400, 300);
    StoreChartSettings(again, back);
    EXPECT_EQ(std::memcmp(&back.settings, &r.settings, sizeof r.settings), 0);
    // The 80-character name names no table: only the temperature comes back.
    ASSERT_EQ(back.series.size(), 1u);
    EXPECT_STREQ(back.series[0]->series_name, "temp");
    ASSERT_EQ(back.axes.size(), 1u);
    EXPECT_EQ(back.axes[0]->axis_min, 50);
    EXPECT_EQ(back.axes[0]->axis_max, 250);
}

TEST(ScreenChartControl, MadeOnlyForASiteWithTheLegendOnAndTheInformationOff)
{
    scw_register();
    QWidget parent;
    CCollectiveControlType r = scw_record(COLLECTIVE_CONTROL_TYPE_GRAPH, 10, 20, 410, 320);
    r.settings.show_legend = 0;
    r.settings.show_info = 1;
    EXPECT_FALSE(CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", &parent));

    CSite site;
    auto control = CreateCollectiveControl(&site, &parent, r, false, false, "Ekran 1", &parent);
    ASSERT_TRUE(control);
    auto *graph = dynamic_cast<CCollectiveControlGraph *>(control.get());
    ASSERT_TRUE(graph);
    CGraphCtrl *chart = graph->Chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->m_legend, 1);
    EXPECT_EQ(chart->m_infoLine, 0);
    EXPECT_EQ(chart->m_site, &site);
    EXPECT_EQ(chart->m_screenControl, 1);
    EXPECT_EQ(chart->geometry(), QRect(10, 20, 400, 300));
    // Never the no-value frame, never a value of its own.
    EXPECT_EQ(control->GetNoValue(), 0);
    EXPECT_FALSE(control->IsShowingValue(0));
    control->UpdateValue();
    EXPECT_EQ(control->GetNoValue(), 0);
    control.reset();
}

TEST(ScreenWindRose, SettingsDialogStoresAndShowsBothFlags)
{
    scw_register();
    const struct {
        int inverted, value;        // in the record before
        const char *choose;         // the arrow button clicked, or none
        bool value_box, ok;
        int want_inverted, want_value; // in the record after
        bool shown_to;              // the dialog showed 3242 selected at the start
    } cases[] = {
        {0, 1, "id3242", false, true, 1, 0, false},
        {1, 0, "id3241", true, true, 0, 1, true},
        {1, 1, nullptr, true, true, 1, 1, true},
        {0, 1, "id3242", false, false, 0, 1, false}, // Cancel changes nothing
    };
    for (const auto &c : cases) {
        QWidget parent;
        CCollectiveControlType r = scw_record(COLLECTIVE_CONTROL_TYPE_WIND, 0, 0, 120, 120);
        r.settings.show_inverted = c.inverted;
        r.settings.show_value = c.value;
        auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", &parent);
        ASSERT_TRUE(control);
        auto *rose = static_cast<CCollectiveControlWind *>(control.get());
        bool shown_to = false;
        QString title;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            shown_to = d.Control<QAbstractButton>(CDialogCollectiveWindConfig::IDC_TO)->isChecked();
            title = d.windowTitle();
        });
        if (c.choose != nullptr) user.check(QString::fromUtf8(c.choose), true);
        user.check(CDialogCollectiveWindConfig::IDC_SHOW_VALUE, c.value_box).press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        rose->Configure();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(title, QStringLiteral("Ustawienia dodatkowe"));
        EXPECT_EQ(shown_to, c.shown_to);
        EXPECT_EQ(control->Record().settings.show_inverted, c.want_inverted);
        EXPECT_EQ(control->Record().settings.show_value, c.want_value);
        EXPECT_EQ(rose->GetShowInverted(), c.want_inverted != 0);
        EXPECT_EQ(rose->GetShowValue(), c.want_value != 0);
    }
}
