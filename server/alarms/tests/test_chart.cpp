// Chart images: the PNG files, their names, their legends' statistics and the series read from
// a data cache file of their own.
#include "alarms/chart.h"

#include <gd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "cache_file_fixture.h"
#include "common/byteorder.h"
#include "common/series_stats.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "vqx_test.h"

namespace {

namespace fs = std::filesystem;

// With this info a raw 200 reads as 20,0 and a raw 0x7fff counts as no reading. Its quantity is 6,
// the one for which the tests expect an MKT.
const char kChartTempInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
const char kChartHumInfo[] = "x3.1|%|888.8|5|4|0|3e8|7fff|7fff|7";
// The cells of such a series hold a float, so its points come from chart_fpt and not from
// chart_pt.
const char kChartFloatInfo[] = "f6|hPa|888888|7|4|0|0|0|0|0";

// Builds a point for the integer formats. The raw value is copied in as bytes and the rest of the
// cell stays zero, so equal arguments give equal cells.
vqxs_chart_point_t chart_pt(int32_t t, int16_t raw) {
    vqxs_chart_point_t p{};
    p.time = t;
    std::memcpy(p.cell, &raw, sizeof raw);
    return p;
}

vqxs_chart_point_t chart_fpt(int32_t t, float v) {
    vqxs_chart_point_t p{};
    p.time = t;
    std::memcpy(p.cell, &v, sizeof v);
    return p;
}

// Gives an empty vector when the file cannot be opened, which chart_png_size then reports as 0 by
// 0.
std::vector<uint8_t> chart_read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG's header (IHDR), 0 when it is no PNG.
std::pair<uint32_t, uint32_t> chart_png_size(const std::vector<uint8_t> &png) {
    static const uint8_t sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type and 4 each for
    // width and height. The length is tested first, so the later reads stay inside the buffer.
    if (png.size() < 24 || std::memcmp(png.data(), sig, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return {0, 0};
    // PNG stores its numbers with the high byte first, whatever the machine's own order.
    return {vqx::get_be32(png.data() + 16), vqx::get_be32(png.data() + 20)};
}

// Uses EXPECT because a GoogleTest ASSERT returns without a value and so cannot stand in a
// function that returns a string.
std::string chart_name_of(const vqxs_chart_t &c) {
    char name[VQXS_CHART_NAME_SIZE];
    EXPECT_EQ(vqxs_chart_file_name(&c, name, sizeof name), 0);
    return name;
}

TEST(Chart, SizeIsClampedAndThePngHasIt) {
    vqx_test::temp_dir dir("vqx_chart_size_");
    struct Case {
        int w, h;
        // Width is held to 300..1000 and height to 100..1000, each by itself: -1 by 2000 becomes
        // 300 by 1000.
        uint32_t want_w, want_h;
    } cases[] = {{50, 50, 300, 100},     {700, 300, 700, 300},  {700, 400, 700, 400},
                 {5000, 5000, 1000, 1000}, {300, 100, 300, 100}, {-1, 2000, 300, 1000}};
    const int32_t to = 1800000000;
    std::vector<vqxs_chart_point_t> pts;
    // One reading a minute, from the start of the window to 60 seconds before its end.
    for (int i = 0; i < 60; i++) pts.push_back(chart_pt(to - 3600 + 60 * i, int16_t(200 + i)));
    for (const auto &c : cases) {
        vqxs_chart_t chart;
        vqxs_chart_init(&chart, c.w, c.h, to - 3600, to);
        EXPECT_EQ(chart.width, int(c.want_w));
        EXPECT_EQ(chart.height, int(c.want_h));
        ASSERT_EQ(vqxs_chart_add(&chart, "dev/T", kChartTempInfo, pts.data(), pts.size(),
                                 vqxs_chart_next_color(&chart, 1, 0)),
                  0);
        // The folder is made on the way.
        const fs::path file = dir.path() / "images" / "temp" / (chart_name_of(chart) + ".png");
        ASSERT_EQ(vqxs_chart_save(&chart, nullptr, VQXS_CHART_PNG, file.c_str()), 0);
        EXPECT_EQ(chart_png_size(chart_read(file)), std::make_pair(c.want_w, c.want_h))
            << c.w << "x" << c.h;
        vqxs_chart_destroy(&chart);
        EXPECT_TRUE(chart.series.empty());
    }
    // Nothing is left aside: only the PNG files.
    for (const auto &e : fs::directory_iterator(dir.path() / "images" / "temp"))
        EXPECT_EQ(e.path().extension(), ".png") << e.path();
}

TEST(Chart, EqualContentSharesOneNameAndEveryDifferenceChangesIt) {
    const int32_t to = 1800000000;
    std::vector<vqxs_chart_point_t> pts = {chart_pt(to - 100, 200), chart_pt(to - 50, 210)};
    // Builds a chart with one thing changed and returns its name. The points are copied on each
    // call, so a change made for one case does not leak into the next. The change runs before the
    // series is added, because the series is made from the altered points, name and colour.
    auto make = [&](auto change) {
        vqxs_chart_t c;
        vqxs_chart_init(&c, 700, 400, to - 3600, to);
        std::vector<vqxs_chart_point_t> p = pts;
        std::string name = "dev/T";
        uint32_t color = 0x112233;
        change(c, p, name, color);
        vqxs_chart_add(&c, name.c_str(), kChartTempInfo, p.data(), p.size(), color);
        return chart_name_of(c);
    };
    const std::string base = make([](auto &, auto &, auto &, auto &) {});
    // Two charts built separately from the same content get the same name, so the name depends on
    // neither the object nor the moment.
    EXPECT_EQ(base, make([](auto &, auto &, auto &, auto &) {}));
    EXPECT_EQ(base.rfind("chart_", 0), 0u);
    struct Diff {
        const char *what;
        std::string name;
    } diffs[] = {
        {"size", make([](auto &c, auto &, auto &, auto &) { c.width = 701; })},
        {"window", make([](auto &c, auto &, auto &, auto &) { c.from -= 1; })},
        {"background", make([](auto &c, auto &, auto &, auto &) { vqxs_chart_set_color(&c, 0, 0, 0); })},
        {"value", make([](auto &, auto &p, auto &, auto &) { p[1] = chart_pt(p[1].time, 211); })},
        {"time", make([](auto &, auto &p, auto &, auto &) { p[1].time += 1; })},
        {"series name", make([](auto &, auto &, auto &n, auto &) { n = "dev/T2"; })},
        {"colour", make([](auto &, auto &, auto &, auto &col) { col = 0x112234; })},
    };
    for (const auto &d : diffs) EXPECT_NE(d.name, base) << d.what;
    // Eight bytes cannot hold a whole name, as "chart_" and the terminator already take seven. The
    // call must fail and not hand back a shortened name.
    char small[8];
    vqxs_chart_t c;
    vqxs_chart_init(&c, 700, 400, 0, 1);
    EXPECT_NE(vqxs_chart_file_name(&c, small, sizeof small), 0);
}

TEST(Chart, NextColorWalksThePaletteAndBackgroundIsClamped) {
    vqxs_chart_t c;
    vqxs_chart_init(&c, 700, 400, 0, 1);
    EXPECT_EQ(c.background, 0xFFFFFFu);
    const uint32_t first = vqxs_chart_next_color(&c, 1, 0);
    const uint32_t second = vqxs_chart_next_color(&c, 1, 0);
    EXPECT_NE(first, second);
    // A last argument of 1 starts the palette again, so this call gives the first colour and the
    // count below begins from there.
    EXPECT_EQ(vqxs_chart_next_color(&c, 1, 1), first);
    // The palette comes round again.
    int steps = 1;
    while (steps < 40 && vqxs_chart_next_color(&c, 1, 0) != first) steps++;
    // When the loop ends, steps is the number of calls until the first colour returned. The limit
    // of 40 ends it even if that colour never comes back.
    EXPECT_GT(steps, 3);
    EXPECT_LT(steps, 40);
    // Each channel is clamped by itself: 300 becomes 255, -5 becomes 0 and 0x80 stays, which packs
    // to 0xFF0080.
    vqxs_chart_set_color(&c, 300, -5, 0x80);
    EXPECT_EQ(c.background, 0xFF0080u);
}

// The legend's numbers are the common statistics function's, formatted as the series' values.
TEST(Chart, LegendStatisticsAreTheCommonFunctions) {
    struct Case {
        const char *what;
        const char *info;
        std::vector<vqxs_chart_point_t> points;
        const series_mkt_t *mkt;
        const char *expected; // "" when there is nothing to compute
    };
    // The values implied by a null mkt. The energy is in kJ and the gas constant in J, so their
    // ratio is 10000 K. For 20 and 30 °C, the mean of exp(-10000/T) at 293.15 K and 303.15 K turns
    // back into about 299.4 K, the 26,3 expected below; the plain mean is 25,0.
    static const series_mkt_t defaults{83.144621, 8.3144621};
    // A higher activation energy gives the warmer reading more weight, so the same two points
    // yield 26,5 instead of 26,3.
    static const series_mkt_t other{100.0, 8.3144621};
    const Case cases[] = {
        {"equal temperatures", kChartTempInfo, {chart_pt(1, 200), chart_pt(2, 200)}, nullptr,
         "Min:20,0 Maks:20,0 Śr:20,0 MKT:20,0 °C"},
        {"default parameters given", kChartTempInfo, {chart_pt(1, 200), chart_pt(2, 300)}, &defaults,
         "Min:20,0 Maks:30,0 Śr:25,0 MKT:26,3 °C"},
        {"default parameters implied", kChartTempInfo, {chart_pt(1, 200), chart_pt(2, 300)}, nullptr,
         "Min:20,0 Maks:30,0 Śr:25,0 MKT:26,3 °C"},
        {"other activation energy", kChartTempInfo, {chart_pt(1, 200), chart_pt(2, 300)}, &other,
         "Min:20,0 Maks:30,0 Śr:25,0 MKT:26,5 °C"},
        {"invalid marker left out", kChartTempInfo, {chart_pt(1, 200), chart_pt(2, 0x7fff), chart_pt(3, 220)},
         nullptr, "Min:20,0 Maks:22,0 Śr:21,0 MKT:21,1 °C"},
        {"humidity has no MKT", kChartHumInfo, {chart_pt(1, 455), chart_pt(2, 500)}, nullptr,
         "Min:45,5 Maks:50,0 Śr:47,8 %"},
        {"float values", kChartFloatInfo, {chart_fpt(1, 1000.5f), chart_fpt(2, 1001.5f)}, nullptr,
         "Min:1000,500 Maks:1001,500 Śr:1001,000 hPa"},
        {"only invalid", kChartTempInfo, {chart_pt(1, 0x7fff)}, nullptr, ""},
        {"no info", "", {chart_pt(1, 1)}, nullptr, ""},
    };
    for (const auto &c : cases) {
        // Filled with "x" beforehand, so the cases expecting "" prove that the function clears the
        // text and does not just leave it alone.
        char text[256] = "x";
        const int r = vqxs_chart_statistics_text(c.mkt, c.info, c.points.data(), c.points.size(),
                                                 text, sizeof text);
        EXPECT_EQ(r, c.expected[0] != '\0' ? 1 : 0) << c.what;
        EXPECT_STREQ(text, c.expected) << c.what;
        // The same numbers straight from the common function.
        vqxdb_info_t info{};
        // Without a readable info there is no format to decode the cells by, so the direct
        // comparison is left out.
        if (c.info[0] == '\0' || vqxdb_info_parse(&info, c.info) != 0) continue;
        std::vector<series_value_t> values;
        for (const auto &p : c.points) {
            vqxdb_cell_value_t v;
            vqxdb_value_decode(p.cell, info.format[0], &v);
            // Invalid readings are passed on with their flag at 0 and not dropped, which leaves
            // skipping them to the statistics function.
            values.push_back({uint8_t(vqxdb_value_is_valid(p.cell, &info)), v.integer, v.real});
        }
        const series_format_t f{info.format[0], info.scale};
        series_stats_t direct, chart;
        const bool mkt = info.quantity == 6;
        EXPECT_EQ(CalcSeriesStatistics(c.mkt, values.data(), values.size(), &f, &direct, mkt),
                  vqxs_chart_statistics(c.mkt, &info, c.points.data(), c.points.size(), mkt,
                                        &chart))
            << c.what;
        // Compares the whole structures, so a field added later is covered too. The series with
        // only invalid readings also gets here, so both calls must fill the structure alike even
        // with nothing to compute.
        EXPECT_EQ(std::memcmp(&direct, &chart, sizeof direct), 0) << c.what;
    }
}

// Series read from a stored table: only the window's records, the name without the hidden
// prefix; another table type is refused.
class ChartTable : public cache_file_test {
  protected:
    ChartTable() : cache_file_test("vqx_chart_table_") {}
};

TEST_F(ChartTable, ReadsTheWindowOfTheTable) {
    vqxdb_t *db = &cache_.db;
    const int32_t to = 1800000000;
    // The lock is held over opening, appending and reading, and is released after the last table
    // call.
    ASSERT_EQ(vqxdb_lock(db, true), 0);
    vqxdb_table_t *t = nullptr;
    ASSERT_EQ(vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, "site/dev/T", kChartTempInfo), 0);
    for (int i = 0; i < 10; i++) {
        // A record is 4 bytes of time, then 2 of the reading; the remaining bytes stay zero.
        uint8_t rec[9] = {};
        // 4 records before the window, 5 in it, 1 after it.
        const int32_t time = to - 7200 + 900 * i;
        std::memcpy(rec, &time, 4);
        const int16_t v = int16_t(200 + i);
        std::memcpy(rec + 4, &v, 2);
        ASSERT_EQ(vqxdb_table_append(db, t, rec), 0);
    }
    vqxs_chart_t chart;
    vqxs_chart_init(&chart, 700, 400, to - 3600, to);
    ASSERT_EQ(vqxs_chart_create(&chart, db, t, 0xff0000, "site/"), 0);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].name, "dev/T");
    EXPECT_EQ(chart.series[0].info, kChartTempInfo);
    ASSERT_EQ(chart.series[0].points.size(), 5u);
    // Both ends of the window belong to it: record 4 lies exactly at to - 3600 and record 8
    // exactly at to. Their raw values 204 and 208 give the 20,4 and 20,8 checked below.
    EXPECT_EQ(chart.series[0].points.front().time, to - 3600);
    EXPECT_EQ(chart.series[0].points.back().time, to);
    int16_t first;
    std::memcpy(&first, chart.series[0].points.front().cell, 2);
    EXPECT_EQ(first, 204);
    char text[256];
    EXPECT_EQ(vqxs_chart_statistics_text(nullptr, kChartTempInfo, chart.series[0].points.data(),
                                         chart.series[0].points.size(), text, sizeof text),
              1);
    // The comparison stops after "MKT:", so the MKT number itself is not checked here.
    EXPECT_EQ(std::string(text).rfind("Min:20,4 Maks:20,8 Śr:20,6 MKT:", 0), 0u) << text;

    vqxdb_table_t *other = nullptr;
    ASSERT_EQ(vqxdb_table_open(db, &other, VQXDB_TYPE_TEXT, "site/dev/notes", nullptr), 0);
    EXPECT_NE(vqxs_chart_create(&chart, db, other, 0, ""), 0);
    // The refused table must leave the chart as it was, with its one series.
    EXPECT_EQ(chart.series.size(), 1u);
    ASSERT_EQ(vqxdb_unlock(db), 0);
    vqxs_chart_destroy(&chart);
}

// What the picture shows: the background, a line in the series' colour, the legend's colour
// box; a series without readings draws no line.
TEST(Chart, PixelsOfTheLineTheBackgroundAndTheLegend) {
    vqx_test::temp_dir dir("vqx_chart_pixels_");
    const int32_t to = 1800000000;
    std::vector<vqxs_chart_point_t> flat;
    // Counting to 60 inclusive puts readings on both ends of the window, so the line spans the
    // full plot.
    for (int i = 0; i <= 60; i++) flat.push_back(chart_pt(to - 3600 + 60 * i, 200));
    vqxs_chart_t chart;
    vqxs_chart_init(&chart, 700, 300, to - 3600, to);
    vqxs_chart_set_color(&chart, 255, 255, 240);
    ASSERT_EQ(vqxs_chart_add(&chart, "dev/T", kChartTempInfo, flat.data(), flat.size(), 0x00C000), 0);
    const fs::path file = dir.path() / "c.png";
    ASSERT_EQ(vqxs_chart_save(&chart, nullptr, VQXS_CHART_PNG, file.c_str()), 0);
    const auto png = chart_read(file);
    ASSERT_EQ(chart_png_size(png), std::make_pair(700u, 300u));
    gdImagePtr im = gdImageCreateFromPngPtr(int(png.size()), const_cast<uint8_t *>(png.data()));
    ASSERT_NE(im, nullptr);
    auto pixel = [im](int x, int y) {
        // Works for both palette and true-colour images, so the test does not depend on which kind
        // the PNG was saved as.
        const int c = gdImageGetTrueColorPixel(im, x, y);
        return uint32_t(gdTrueColorGetRed(c)) << 16 | uint32_t(gdTrueColorGetGreen(c)) << 8 |
               uint32_t(gdTrueColorGetBlue(c));
    };
    EXPECT_EQ(pixel(1, 1), 0xFFFFF0u);
    // The flat line runs through the middle of the plot, across its whole width.
    for (int x : {120, 350, 650}) {
        int found = 0;
        // The exact row depends on how the value axis is scaled, so the middle hundred rows are
        // searched for the series' colour.
        for (int y = 100; y < 200; y++) found += pixel(x, y) == 0x00C000u;
        EXPECT_GE(found, 1) << "column " << x;
    }
    // The legend's colour box of the one series, at the bottom left.
    EXPECT_EQ(pixel(10, 291), 0x00C000u);
    gdImageDestroy(im);
    EXPECT_EQ(vqxs_chart_save(&chart, nullptr, 1, file.c_str()), VQXS_E_INTERNAL);
    // c.png is an ordinary file, so no folder of that name can be made and the save has to fail.
    EXPECT_NE(vqxs_chart_save(&chart, nullptr, VQXS_CHART_PNG,
                              (dir.path() / "c.png" / "inside.png").c_str()),
              0);
}

// Texts drawn again from the pixels their first draw left give the same pictures as texts drawn
// anew: the same chart twice, charts of other sizes and backgrounds that place the same labels
// elsewhere or on another colour, and a chart whose dashed grid runs under some labels.
TEST(Chart, TextsDrawnFromKeptPixelsGiveTheSamePictures) {
    vqx_test::temp_dir dir("vqx_chart_tiles_");
    const int32_t to = 1800000000;
    std::vector<vqxs_chart_point_t> temp, hum;
    // 601 readings 144 seconds apart cover 86400 seconds, a full day. The remainders make sawtooth
    // curves, 15,0 to 26,9 for the temperature and 40,0 to 69,9 for the humidity.
    for (int i = 0; i <= 600; i++) {
        temp.push_back(chart_pt(to - 86400 + 144 * i, int16_t(150 + (i * 7) % 120)));
        hum.push_back(chart_pt(to - 86400 + 144 * i, int16_t(400 + (i * 13) % 300)));
    }
    struct shape {
        int w, h;
        uint8_t r, g, b;
    };
    // The first two shapes are identical, so the second can reuse the texts of the first straight
    // away; the others change size, background or both.
    const shape shapes[] = {{700, 300, 255, 255, 255}, {700, 300, 255, 255, 255},
                            {513, 257, 255, 255, 255}, {900, 420, 240, 248, 255},
                            {360, 200, 255, 255, 255}};
    auto draw = [&](const shape &s) {
        vqxs_chart_t chart;
        vqxs_chart_init(&chart, s.w, s.h, to - 86400, to);
        vqxs_chart_set_color(&chart, s.r, s.g, s.b);
        EXPECT_EQ(vqxs_chart_add(&chart, "Piec/T1", kChartTempInfo, temp.data(), temp.size(),
                                 0xD62728),
                  0);
        EXPECT_EQ(vqxs_chart_add(&chart, "Piec/Wilgotność", kChartHumInfo, hum.data(),
                                 hum.size(), 0x1F4FD8),
                  0);
        std::vector<uint8_t> pixels;
        // The last argument takes the picture's pixels, so the comparison needs no PNG decoding
        // and overwriting the one file does no harm.
        EXPECT_EQ(vqxs_chart_save(&chart, nullptr, VQXS_CHART_PNG,
                                  (dir.path() / "c.png").c_str(), &pixels),
                  0);
        vqxs_chart_destroy(&chart);
        return pixels;
    };
    std::vector<std::vector<uint8_t>> anew;
    // The reference pictures are drawn with keeping switched off. The switch takes no chart, so it
    // is turned on again before the comparison and stays on afterwards.
    vqxs_chart_text_tiles(false);
    for (const shape &s : shapes) anew.push_back(draw(s));
    vqxs_chart_text_tiles(true);
    // In the second round the texts of all shapes have been drawn before, including those first
    // met late in round one.
    for (int round = 0; round < 2; round++)
        for (size_t i = 0; i < std::size(shapes); i++) {
            const std::vector<uint8_t> kept = draw(shapes[i]);
            ASSERT_EQ(kept.size(), anew[i].size());
            // Compared inside EXPECT_TRUE so that a failure names the chart and the round without
            // printing pixel values.
            EXPECT_TRUE(kept == anew[i]) << "chart " << i << ", round " << round;
        }
}

// Readings at the ends of their types, no-number floats and a window without readings draw
// and save like any other.
TEST(Chart, ExtremeReadingsDrawAndSave) {
    vqx_test::temp_dir dir("vqx_chart_extreme_");
    const int32_t to = 1800000000;
    // -273.15 °C is 0 K, where the MKT formula would divide by zero, and -300 lies below it. The
    // rest are values near the float limits, NaN, infinity and a plain zero.
    const float f[] = {3.4e38f, -3.4e38f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 0.0f, -273.15f, -300.0f};
    std::vector<vqxs_chart_point_t> floats, ints, empty;
    for (size_t i = 0; i < sizeof f / sizeof f[0]; i++) floats.push_back(chart_fpt(to - 100 + int(i), f[i]));
    // 32766 is the largest reading that is not the invalid marker 0x7fff. The remainder by 7 also
    // leaves the times out of order: -32768 and -2731 both fall on to - 51, 32766 on to - 44 and 0
    // on to - 50.
    for (int16_t v : {int16_t(-32768), int16_t(32766), int16_t(-2731), int16_t(0)})
        ints.push_back(chart_pt(to - 50 + v % 7, v));
    vqxs_chart_t c;
    vqxs_chart_init(&c, 300, 100, to - 3600, to);
    ASSERT_EQ(vqxs_chart_add(&c, "f", "f6|°C|888888|6|4|0|0|0|0|0", floats.data(), floats.size(), 1), 0);
    ASSERT_EQ(vqxs_chart_add(&c, "x", kChartTempInfo, ints.data(), ints.size(), 2), 0);
    // A series without points and one without an info are accepted like the others, and the chart
    // must still save with them.
    ASSERT_EQ(vqxs_chart_add(&c, "none", kChartTempInfo, empty.data(), 0, 3), 0);
    ASSERT_EQ(vqxs_chart_add(&c, "no info", "", ints.data(), ints.size(), 4), 0);
    const fs::path file = dir.path() / "x.png";
    EXPECT_EQ(vqxs_chart_save(&c, nullptr, VQXS_CHART_PNG, file.c_str()), 0);
    EXPECT_EQ(chart_png_size(chart_read(file)), std::make_pair(300u, 100u));
    char text[256];
    // The result 1 means that a text was made: the usable readings are enough for statistics
    // despite the NaN and the infinity among them.
    EXPECT_EQ(vqxs_chart_statistics_text(nullptr, "f6|°C|888888|6|4|0|0|0|0|0", floats.data(),
                                         floats.size(), text, sizeof text),
              1);
}

} // namespace
