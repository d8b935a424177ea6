// The histogram: its class ranges (the automatic count with the largest value in the last
// class), the classification with the gaps capped, the bar and axis texts, the drawing on the
// recording surface, the computation over a data file the database layer writes, the settings
// dialog with its schemes, the opener of a document with the view in its frame, and the printed
// page read back with pdftotext.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "db/vqxdb.h"
#include "log_tables_fake.h"
#include "logdata/log_document.h"
#include "logdata/log_histogram.h"
#include "logdata/log_histogram_dialog.h"
#include "logdata/log_profiles.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_histogram.h"
#include "logdata_pane_host.h"
#include "logdata_test_files.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

// Sets the decimal separator for one scope. The member initialiser of saved runs before the
// constructor body, so the old value is captured before it is overwritten, and the destructor puts
// it back even when a failed ASSERT leaves the test early. Tests that expect texts such as "20,0"
// need it because the setting is global.
struct histo_separator {
    char saved = GetClientConfig()->m_decSeparatorOption;
    explicit histo_separator(char c) { GetClientConfig()->SetDecimalSeparator(c); }
    ~histo_separator() { GetClientConfig()->SetDecimalSeparator(saved); }
};

// The structure is zeroed before parsing, so a field the parser doesn't set reads as zero.
vqxdb_info_t histo_info(const char *text = kTempInfo)
{
    vqxdb_info_t info{};
    vqxdb_info_parse(&info, text);
    return info;
}

// History records (time, value) in a list that owns them.
struct histo_records {
    list_t list;
    explicit histo_records(const std::vector<sample> &samples)
    {
        list_init(&list, true);
        for (const sample &s : samples) {
            const std::vector<uint8_t> r = history_record(s.t, s.v);
            // The vector r ends with each turn of the loop, so the list gets a heap block of its
            // own, which must hold the whole record.
            void *copy = std::malloc(r.size());
            std::memcpy(copy, r.data(), r.size());
            list_append(&list, copy);
        }
    }
    // Pointers to list handed out by a test are good only while this object lives; the tests
    // therefore classify inside the same scope.
    ~histo_records() { list_destroy(&list); }
};

// Samples every 60 s with the values from..to.
std::vector<sample> histo_ramp(int16_t from, int16_t to, int32_t t0 = kT0)
{
    // Both ends are included: 200 to 250 gives 51 samples covering 50 intervals, or 3000 s. The
    // value to has to stay below 32767, because the int16_t counter could never exceed that and
    // the loop would not end. With from above to the result is empty.
    std::vector<sample> s;
    for (int16_t v = from; v <= to; ++v) s.push_back({t0 + (v - from) * 60, v});
    return s;
}

std::vector<uint32_t> histo_times(const CHistogramItem &item)
{
    std::vector<uint32_t> t;
    for (int i = 0; i < item.count; ++i) t.push_back(item.classes[i].time);
    return t;
}

// The texts of the drawing's draw calls ("draw l t r b flags <text>").
std::vector<std::string> histo_drawn(const vqxw::recording_surface &s, const char *prefix = "draw ")
{
    // The number of spaces to step over before the text begins: "draw" is followed by five fields
    // and "rtext" by three, so the text starts after the sixth or the fourth space.
    std::vector<std::string> out;
    const int fields = std::strcmp(prefix, "draw ") == 0 ? 6 : 4;
    for (const std::string &call : s.calls()) {
        // Searching backwards from position 0 can match only at the start, so "draw " is not found
        // in the middle of another call.
        if (call.rfind(prefix, 0) != 0) continue;
        size_t at = 0;
        // Counting spaces instead of splitting keeps the spaces inside the text itself. For "draw
        // 0 0 5 5 0 a b" the sixth space is the one before "a b", and all of that is returned.
        for (int k = 0; k < fields && at != std::string::npos; ++k) at = call.find(' ', at + 1);
        // A call with too few fields still adds an empty entry, so comparisons of the whole list
        // notice it.
        out.push_back(at == std::string::npos ? std::string() : call.substr(at + 1));
    }
    return out;
}

// Compares whole texts, not parts: "20,0" is found as an axis label and not because the title
// contains it, which lets the tests also assert that a label is absent.
bool histo_has(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST(Histogram, ClassRanges)
{
    // One row of the table: the configured range and width, then what the data holds. When any is
    // false there is no valid value, and lo and hi carry no meaning.
    struct range_case {
        const char *name;
        int32_t min, max, width;
        bool any;
        int32_t lo, hi;
        histogram_classes_t want;
    };
    // The count is the range divided by the width. 0 to 5 by 10 gives no whole class, so the
    // data's 200 to 250 is used with the upper end one higher: 251 - 200 = 51 classes of width 1.
    // For 0 to 23456 the width grows to 100 and the end to 23500, giving 235. For -1234 to -5 the
    // end is -4, and 1230 / 10 = 123. A count of 100000 is already too many here, although
    // SetBinCount accepts it.
    const range_case cases[] = {
        {"the settings' range", 0, 1000, 10, true, 200, 250, {0, 1000, 10, 100}},
        {"a width below 1 counts as 1", 0, 100, 0, true, 0, 0, {0, 100, 1, 100}},
        {"too few classes: the data's range", 0, 5, 10, true, 200, 250, {200, 251, 1, 51}},
        {"too many classes", 0, 100000, 1, true, 200, 250, {200, 251, 1, 51}},
        {"a wide range", 0, 5, 10, true, 0, 23456, {0, 23500, 100, 235}},
        {"a constant series has one class", 0, 5, 10, true, 300, 300, {300, 301, 1, 1}},
        {"no valid value", 0, 5, 10, false, 0, 0, {0, 10010, 10, 1001}},
        {"negative values", 0, 0, 10, true, -1234, -5, {-1234, -4, 10, 123}},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.name);
        const histogram_classes_t got = HistogramClassRange(c.min, c.max, c.width, c.any, c.lo, c.hi);
        EXPECT_EQ(got.class_min, c.want.class_min);
        EXPECT_EQ(got.class_max, c.want.class_max);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.count, c.want.count);
        // Every value of the data lies in a class.
        if (c.any && got.count > 0 && c.max - c.min < c.width) {
            // Looks at rows whose configured range is shorter than one class. The largest value
            // has to get an index below the count: for -5 it is (-5 + 1234) / 10 = 122, below 123.
            // The subtraction is done in 64 bits so that extreme values can't overflow.
            EXPECT_LT((int64_t(c.hi) - got.class_min) / got.width, got.count);
        }
    }
}

// The time between two samples goes to the class of the later one, limited by the cap passed to
// HistogramClassify. The settings object is shared by the blocks below, so a class_max set in one
// of them holds for the next until it is changed again.
TEST(Histogram, ClassifiesIntervalsForTheLaterSample)
{
    const vqxdb_info_t info = histo_info();
    histogram_settings_t settings;
    {
        // 20,0 ... 25,0 every minute in classes of 1 °C: the first sample adds nothing.
        histo_records r(histo_ramp(200, 250));
        CHistogramItem item;
        ASSERT_EQ(HistogramClassify(settings, info, &r.list, 3600, &item), 0);
        ASSERT_EQ(item.count, 100);
        // Class 20 holds the values 200 to 209. That is ten samples, but the first of the series
        // has no predecessor, so nine intervals of 60 s remain.
        EXPECT_EQ(item.classes[20].time, 540u);
        for (int i = 21; i <= 24; ++i) EXPECT_EQ(item.classes[i].time, 600u) << i;
        // Only the value 250 falls here, with one interval. Together the classes hold 540 + 4 *
        // 600 + 60 = 3000 s, the length of the ramp.
        EXPECT_EQ(item.classes[25].time, 60u);
        EXPECT_EQ(item.classes[26].time, 0u);
        EXPECT_STREQ(item.unit, "°C");
        EXPECT_STREQ(item.mask, "888.8");
        EXPECT_STREQ(item.time_unit, "min");
        // The start is a raw value, not a displayed one: 0 + 25 * 10 = 250, shown as 25,0.
        EXPECT_EQ(item.classes[25].start, 250);
    }
    {
        // Automatic: the samples at the maximum are counted in the last class.
        settings.class_max = 5;
        // With a range of 0 to 5 no class of 10 fits, so the classes come from the data: one for
        // each raw value from 200 to 250.
        histo_records r(histo_ramp(200, 250));
        CHistogramItem item;
        ASSERT_EQ(HistogramClassify(settings, info, &r.list, 3600, &item), 0);
        ASSERT_EQ(item.count, 51);
        EXPECT_EQ(item.class_min, 200);
        EXPECT_EQ(item.classes[50].start, 250);
        EXPECT_EQ(item.classes[50].time, 60u);
        // Class 0 got just the first sample, which adds no time.
        EXPECT_EQ(item.classes[0].time, 0u);
    }
    {
        // A constant series: one class holding the whole time, no error.
        histo_records r({{kT0, 300}, {kT0 + 60, 300}, {kT0 + 180, 300}});
        // Still under the class_max of 5 from the block before. The intervals of 60 s and 120 s
        // both end at the value 300 and add up to 180 s.
        CHistogramItem item;
        ASSERT_EQ(HistogramClassify(settings, info, &r.list, 3600, &item), 0);
        EXPECT_EQ(histo_times(item), (std::vector<uint32_t>{180}));
    }
    // A row gives the cap in seconds, the samples and the time expected in the two classes the
    // samples fall into.
    struct gap_case {
        const char *name;
        uint32_t cap;
        std::vector<sample> samples;
        std::vector<uint32_t> times; // classes 21 and 22 of 0..1000 by 10
    };
    // In the first row 7200 s is cut to 3600. In the third the invalid sample at 60 s takes no
    // time itself but becomes the predecessor, so the last sample gets 90 - 60 = 30 s and not 90.
    // In the fourth the two values outside 0 to 1000 likewise move the starting point on, leaving
    // 50 - 20 = 30 s.
    const gap_case gaps[] = {
        {"a two-hour gap capped at an hour", 3600,
         {{kT0, 215}, {kT0 + 60, 215}, {kT0 + 7260, 225}}, {60, 3600}},
        {"no cap: nothing counts", 0, {{kT0, 215}, {kT0 + 60, 215}, {kT0 + 7260, 225}}, {0, 0}},
        {"an invalid sample counts nothing but is the previous one", 3600,
         {{kT0, 215}, {kT0 + 60, kInvalid}, {kT0 + 90, 225}}, {0, 30}},
        {"equal times and values out of range add nothing", 3600,
         {{kT0, 215}, {kT0, 215}, {kT0 + 10, -5}, {kT0 + 20, 10005}, {kT0 + 50, 225}}, {0, 30}},
    };
    // Undoes the short range set above; without it the indexes 21 and 22 would no longer stand for
    // 210 to 219 and 220 to 229.
    settings.class_max = 1000;
    for (const gap_case &c : gaps) {
        SCOPED_TRACE(c.name);
        histo_records r(c.samples);
        CHistogramItem item;
        ASSERT_EQ(HistogramClassify(settings, info, &r.list, c.cap, &item), 0);
        ASSERT_EQ(item.count, 100);
        EXPECT_EQ((std::vector<uint32_t>{item.classes[21].time, item.classes[22].time}), c.times);
    }
}

// The accepted counts run from 1 to 100000. Zero gives the same error code as a count that is too
// large, and the one item is used throughout to show that a refused call doesn't prevent a later
// good one.
TEST(Histogram, BinCountLimits)
{
    CHistogramItem item;
    EXPECT_EQ(item.SetBinCount(0), kHistogramTooLarge);
    EXPECT_EQ(item.count, 0);
    EXPECT_EQ(item.SetBinCount(100001), kHistogramTooLarge);
    EXPECT_EQ(item.SetBinCount(100000), 0);
    EXPECT_EQ(item.count, 100000);
    // Reads the last element, so the array really has the full length and its new classes start
    // without time.
    EXPECT_EQ(item.classes[99999].time, 0u);
}

TEST(Histogram, MulDivAndBarTexts)
{
    struct muldiv_case {
        int32_t a, b, c, want;
    };
    // Halves are rounded away from zero: 2.5 becomes 3, -2.5 becomes -3 and 10.5 becomes 11. A
    // zero divisor gives -1. The product 2000000000 * 3 doesn't fit into 32 bits, so the
    // intermediate result has to be wider than the operands.
    const muldiv_case muldivs[] = {
        {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 3, 2, 11}, {1, 1, 0, -1}, {1, 1000, 8, 125},
        {2000000000, 3, 4, 1500000000}, {5, 1, -2, -3},
    };
    for (const muldiv_case &c : muldivs)
        EXPECT_EQ(HistogramMulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;

    // The two flags select the form of the text, while largest is the longest time in the drawing.
    struct text_case {
        uint32_t number, denominator;
        bool duration, permille;
        uint32_t largest;
        const char *want;
    };
    // The largest time, not the bar's own, decides how many parts a duration has: 65 s is
    // "0:01:05" beside 7265 s, so labels in one drawing look alike. 7265 s is 2 * 3600 + 60 + 5,
    // hence "2:01:05". As a share, 1 of 8 is 125 per mille and is written "12,5".
    const text_case texts[] = {
        {1, 8, true, true, 1, "12,5"},          // per-mille of the total, shown as percent
        {8, 8, true, true, 8, "100,0"},
        {7265, 7265, true, false, 7265, "2:01:05"},
        {59, 59, true, false, 59, "59"},
        {125, 600, true, false, 600, "2:05"},
        {65, 7265, true, false, 7265, "0:01:05"},
        {125, 0, false, false, 0, "2"},          // a Y label: whole minutes
    };
    // The separator is passed in as an argument, so this test needs no change to the global
    // setting.
    for (const text_case &c : texts)
        EXPECT_EQ(FormatBarValue(c.number, c.denominator, c.duration, c.permille, c.largest, ','), c.want)
            << c.want;
}

namespace {

// An item of the ramp 20,0 ... 25,0 drawn on a recording surface of 200 x 100 mm.
struct histo_drawing {
    // The constructor classifies the samples once, and draw() can then be called repeatedly with
    // other options. The drawing works from item and page alone, so a test may change either
    // between two calls.
    CHistogramItem item;
    vqxw::recording_surface surface;
    uint32_t largest = 0;
    histogram_page_t page;

    explicit histo_drawing(const std::vector<sample> &samples, int32_t class_max = 1000)
    {
        histogram_settings_t settings;
        settings.class_max = class_max;
        histo_records r(samples);
        // An EXPECT because the ASSERT macros return from the function, which a constructor
        // doesn't allow.
        EXPECT_EQ(HistogramClassify(settings, histo_info(), &r.list, 3600, &item), 0);
        // The units are hundredths of a millimetre with y growing upwards, so the top is 10000 and
        // the bottom 0.
        page.client = vqxw::draw_rect{0, 10000, 20000, 0};
        page.pixel_x = page.pixel_y = 26;
    }
    void draw(const histogram_options_t &options, const std::string &stats = {})
    {
        // Drops the calls of an earlier drawing; otherwise the second draw() of a test would also
        // find the texts of the first.
        surface.clear();
        surface.set_mapping(vqxw::MM_HIMETRIC);
        largest = DrawHistogram(surface, item, options, histogram_texts_t{"Piec/T", stats}, page, -10000);
    }
};

} // namespace

TEST(Histogram, DrawsTheRangeOfPresentDataOrTheWholeRange)
{
    histo_separator comma(',');
    histo_drawing d(histo_ramp(200, 250));
    d.draw(histogram_options_t{}, "Min:20,0 Maks:25,0 Śr:22,5 °C");
    // The tallest bar is a full class of ten samples, 10 * 60 s.
    EXPECT_EQ(d.largest, 600u);
    const std::vector<std::string> texts = histo_drawn(d.surface);
    EXPECT_TRUE(histo_has(texts, "Histogram - Piec/T (Min:20,0 Maks:25,0 Śr:22,5 °C)"));
    EXPECT_TRUE(histo_has(texts, "[min]"));
    EXPECT_TRUE(histo_has(texts, "[°C]"));
    // Present data: the X labels run from the first class with time to the end of the last.
    EXPECT_TRUE(histo_has(texts, "20,0"));
    // The last class with time starts at 25,0 and is 1,0 wide, so the axis ends at 26,0 and not at
    // the largest value.
    EXPECT_TRUE(histo_has(texts, "26,0"));
    EXPECT_FALSE(histo_has(texts, "0,0"));
    EXPECT_FALSE(histo_has(texts, "100,0"));
    // Six green bars, each with its duration running down its middle.
    int green = 0;
    for (const std::string &call : d.surface.calls())
        if (call.rfind("rect ", 0) == 0 && call.find("#00ff00") != std::string::npos) ++green;
    EXPECT_EQ(green, 6);
    const std::vector<std::string> labels = histo_drawn(d.surface, "rtext ");
    // The same times as in the classification test, written as minutes and seconds: 540 s, four
    // times 600 s, and 60 s. The order of the calls is compared too, so the bars have to be drawn
    // from left to right.
    EXPECT_EQ(labels, (std::vector<std::string>{"9:00", "10:00", "10:00", "10:00", "10:00", "1:00"}));
    for (const std::string &call : d.surface.calls()) {
        if (call.rfind("rtext ", 0) == 0) {
            // The angle is in tenths of a degree, so 2700 means 270 degrees. The spaces around it
            // keep a longer number from matching.
            EXPECT_NE(call.find(" 2700 "), std::string::npos) << call;
        }
    }

    // The whole class range, Y in percent without bar texts.
    histogram_options_t all;
    // Options that aren't set here keep their defaults.
    all.full_x = all.permille = true;
    all.labels = false;
    d.draw(all);
    const std::vector<std::string> whole = histo_drawn(d.surface);
    EXPECT_TRUE(histo_has(whole, "0,0"));
    EXPECT_TRUE(histo_has(whole, "100,0"));
    EXPECT_TRUE(histo_has(whole, "[%]"));
    // The statistics are empty in this call, so the title has to come without the parentheses as
    // well.
    EXPECT_TRUE(histo_has(whole, "Histogram - Piec/T"));
    EXPECT_TRUE(histo_drawn(d.surface, "rtext ").empty());
}

// Each case compares the full list of texts, so besides the expected message or label nothing else
// of that kind may be drawn.
TEST(Histogram, EmptyNarrowAndCrampedDrawings)
{
    const std::string empty = vqxw::load_string(vqxw::IDS_HISTOGRAM_EMPTY).toStdString();
    {
        // No time in any class, and no classes at all.
        histo_drawing d({{kT0, 215}});
        // A single sample has no predecessor and adds no time: the classes exist, but all of them
        // are empty.
        d.draw(histogram_options_t{});
        EXPECT_EQ(histo_drawn(d.surface), (std::vector<std::string>{empty}));
        // Now the classes themselves are gone as well, and the same message has to come without
        // any class being read.
        d.item.Reset();
        d.draw(histogram_options_t{});
        EXPECT_EQ(histo_drawn(d.surface), (std::vector<std::string>{empty}));
    }
    {
        // The whole range of 0..100000 in classes of 10: one class holds all the time; its bar
        // is far narrower than a character, and still labelled.
        histo_drawing d({{kT0, 215}, {kT0 + 59, 215}}, 100000);
        // Guards the check that follows: with no classes the drawing would show the empty message
        // instead of a bar.
        ASSERT_GT(d.item.count, 0);
        histogram_options_t full;
        full.full_x = true;
        d.draw(full);
        EXPECT_EQ(histo_drawn(d.surface, "rtext "), (std::vector<std::string>{"59"}));
    }
    {
        histo_drawing d(histo_ramp(200, 250));
        // Leaves a height of 500 units, or 5 mm, with the width unchanged. The data is the same as
        // in the normal drawing, so the height alone brings up the message.
        d.page.client = vqxw::draw_rect{0, 500, 20000, 0};
        d.draw(histogram_options_t{});
        EXPECT_EQ(histo_drawn(d.surface),
                  (std::vector<std::string>{vqxw::load_string(vqxw::IDS_HISTOGRAM_NO_ROOM).toStdString()}));
    }
}

TEST(Histogram, SchemesReadWhatIsThere)
{
    // Holds the stored texts, the expected return value and the scheme expected afterwards, where
    // -1 stands for a field that wasn't read.
    struct scheme_case {
        const char *name;
        log_profile_values_t values;
        bool any;
        histogram_scheme_t want;
    };
    // Each key is judged by itself: a kind of 14 is refused while the start beside it is still
    // taken. Only plain digits count, so a sign, a leading space or a trailing letter refuses the
    // value. The upper limit is that of 32 unsigned bits: 4294967295 is read and 4294967296 is
    // not.
    const scheme_case cases[] = {
        {"all three", {{"timespan", "3"}, {"from", "1700000000"}, {"to", "4294967295"}}, true, {3, 1700000000, 4294967295}},
        {"a kind out of range", {{"timespan", "14"}, {"from", "5"}}, true, {-1, 5, -1}},
        {"not numbers", {{"timespan", "-1"}, {"from", "12x"}, {"to", " 7"}}, false, {-1, -1, -1}},
        {"too large", {{"from", "4294967296"}, {"to", "99999999999"}}, false, {-1, -1, -1}},
        {"other keys", {{"name", "5"}, {"series", "1"}}, false, {-1, -1, -1}},
    };
    for (const scheme_case &c : cases) {
        SCOPED_TRACE(c.name);
        log_profile_t p;
        p.values = c.values;
        histogram_scheme_t s;
        // The return value tells whether at least one field was read, not whether the scheme is
        // complete.
        EXPECT_EQ(ReadHistogramScheme(p, &s), c.any);
        EXPECT_EQ(s.kind, c.want.kind);
        EXPECT_EQ(s.from, c.want.from);
        EXPECT_EQ(s.to, c.want.to);
    }
}

// ---- against a data file ----

namespace {

// Gives each test a freshly written file and an open database on it. The directory is declared
// first because the file's path is built from it, and because members are destroyed in reverse
// order it goes last, after TearDown has closed the database.
class HistogramFile : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"histo-"};
    std::string file = (dir.path() / "histo.fdb").string();
    vqxdb_t db{};
    bool open = false;

    void SetUp() override
    {
        ASSERT_TRUE(make_file(file, histo_ramp(200, 250), {}, {}));
        ASSERT_TRUE(open_file(&db, file));
        open = true;
    }
    void TearDown() override
    {
        // The flag is false when SetUp failed or when a derived fixture has already closed the
        // database itself.
        if (open) vqxdb_close(&db);
    }
};

} // namespace

TEST_F(HistogramFile, ComputesClassesAndStatistics)
{
    histo_separator comma(',');
    histogram_settings_t settings;
    settings.table = "temp";
    settings.from = kT0;
    // The ramp lasts 3000 s, so an hour from its first sample takes in all of it.
    settings.to = kT0 + 3600;
    CHistogramItem item;
    histogram_result_t result;
    ComputeHistogramData(nullptr, &db, settings, 3600, series_mkt_t{83.144621, 8.3144621}, &item, &result);
    ASSERT_EQ(result.status, histogram_status::ok);
    EXPECT_EQ(item.count, 100);
    // Read from the file, the class gets the same ten intervals of 60 s as from a list in memory.
    EXPECT_EQ(item.classes[22].time, 600u);
    EXPECT_TRUE(result.stats_valid);
    EXPECT_TRUE(result.mkt_valid); // a temperature
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(item.from, kT0);

    struct missing_case {
        const char *table;
        int32_t type;
        histogram_status want;
    };
    // The order of the rows matters: the checks after the loop read the result of the last one,
    // which has to be the table that exists. The item and result objects are reused, so values
    // left from an earlier call would show up.
    const missing_case missing[] = {
        {"none", 2, histogram_status::no_table},
        {"lat", 2, histogram_status::ok},
    };
    for (const missing_case &c : missing) {
        settings.table = c.table;
        settings.type = c.type;
        ComputeHistogramData(nullptr, &db, settings, 3600, series_mkt_t{83.144621, 8.3144621}, &item, &result);
        EXPECT_EQ(result.status, c.want) << c.table;
    }
    // The latitude is no temperature: no mean kinetic temperature.
    EXPECT_FALSE(result.mkt_valid);
    EXPECT_TRUE(result.stats_valid);
}

// ---- the dialog ----

namespace {

// Runs the dialog without a data file: a real configuration loaded from a tiny file, so that
// schemes can be stored, and fake tables that record the cache fills asked of them.
class HistogramDialog : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"histodlg-"};
    CClientConfig config;
    fake_log_tables tables;

    void SetUp() override
    {
        const std::string path = (dir.path() / "vqxc.cfg").string();
        { std::ofstream f(path); f << "/options\nvqxc-log 0\n"; }
        ASSERT_EQ(config.Load(path.c_str(), false), 0);
        // Together the two type 2 tables reach from 1699000000 to 1700086400, and the default
        // range takes in both, although the histogram is for "temp" alone.
        tables.tables = {{"temp", 2, 1700000000, 1700086400, 100}, {"other", 2, 1699000000, 1700000000, 5}};
    }
    void prepare(CDialogLogDataHistogram &d)
    {
        d.m_tables = &tables;
        d.m_config = &config;
        d.m_table = "temp";
        d.m_display = QStringLiteral("Piec/T");
        d.m_unit = QString::fromUtf8("°C");
        d.m_decimals = 1;
        // Limits are raw values; with one decimal -2000 is shown as -200,0.
        d.m_class_min = -2000;
        d.m_class_max = 5500;
        // A fixed time makes the default range and the ends of relative ranges independent of the
        // day the test runs.
        d.m_clock = [] { return int64_t(1800000000); };
    }
};

} // namespace

// One modal run presses OK three times. The first two are refused and leave the dialog open, so
// the steps after them work on the same controls, and the third returns the converted values.
TEST_F(HistogramDialog, ShowsTheRangeAndReturnsTheClasses)
{
    histo_separator comma(',');
    vqxw::message_box_script boxes;
    QString title, min_text, unit;
    int kind = -2;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                title = d.windowTitle();
                // Read in the first step, before any field is filled, so this is the dialog's own
                // text for the starting value.
                min_text = d.Control<QLineEdit>(QStringLiteral("id1629"))->text();
                unit = d.Control<QLabel>(QStringLiteral("id1634"))->text();
                kind = d.Control<QComboBox>(QStringLiteral("id2176"))->currentIndex();
            })
            // A start before 1970 is refused, and so is a minimum not below the maximum.
            .look([](vqxw::dialog &d) {
                d.Control<QDateTimeEdit>(QStringLiteral("id2172"))->setDateTime(QDateTime(QDate(1960, 1, 1), QTime(0, 0)));
            })
            .press(vqxw::IDOK)
            .look([](vqxw::dialog &d) {
                // Puts back a start that is accepted; with the old one the next OK would be
                // refused for the date again and the limits wouldn't be reached.
                d.Control<QDateTimeEdit>(QStringLiteral("id2172"))->setDateTime(QDateTime::fromSecsSinceEpoch(1699000000));
            })
            .fill(1629, QStringLiteral("30"))
            .fill(1630, QStringLiteral("30"))
            .press(vqxw::IDOK)
            .fill(1629, QStringLiteral("20,05"))
            .fill(1630, QStringLiteral("99999999"))
            .fill(1631, QStringLiteral("0,5"))
            .press(vqxw::IDOK),
    };
    CDialogLogDataHistogram d;
    prepare(d);
    ASSERT_EQ(d.DoModal(), vqxw::IDOK);
    EXPECT_EQ(title, QString::fromUtf8("Ustawienia histogramu - Piec/T"));
    EXPECT_EQ(min_text, QStringLiteral("-200,0"));
    EXPECT_EQ(unit, QString::fromUtf8("°C"));
    // The whole span of the type-2 tables, ended more than 7 days before now and shorter than
    // 60 days: "wszystko".
    EXPECT_EQ(kind, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_HISTOGRAM_SHOW_DATE));
    EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_HISTOGRAM_MIN_MAX));
    EXPECT_EQ(script.dialogs()[0].refused, 2);
    // The text was "20,05". With one decimal that is 200.5 in raw units, and the result keeps 200.
    EXPECT_EQ(d.m_class_min, 200);
    // 99999999 would be 999999990 in raw units, which is held down to the upper limit of
    // 536870911, or 2^29 - 1.
    EXPECT_EQ(d.m_class_max, 536870911);
    EXPECT_EQ(d.m_class_width, 5);
    EXPECT_EQ(d.m_from, 1699000000);
    EXPECT_EQ(d.m_to, 1700086400);
    // OK was pressed three times but the cache was filled once, so the fill comes after the input
    // has been accepted.
    ASSERT_EQ(tables.fills.size(), 1u);
    EXPECT_EQ(tables.fills[0].names, (std::vector<std::string>{"temp"}));
    EXPECT_EQ(tables.fills[0].start, 1699000000);

    // A refused cache fill cancels.
    tables.fill_answer = false;
    // Added to the script that is already installed, so it serves the second dialog opened below.
    script.push(vqxw::dialog_script::run().press(vqxw::IDOK));
    CDialogLogDataHistogram again;
    prepare(again);
    // OK was pressed, yet the caller sees a cancel because the tables refused the fill.
    EXPECT_EQ(again.DoModal(), vqxw::IDCANCEL);
}

// Schemes are written to the configuration while the dialog is still open. That is why a step can
// read them back there, and why the final cancel undoes neither the saves nor the deletion.
TEST_F(HistogramDialog, SavesSelectsReplacesAndDeletesSchemes)
{
    histo_separator comma(',');
    // The answers are used in order: yes to replacing the scheme, then yes to deleting it.
    vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDYES};
    // Setting the index from code doesn't make a combo box emit activated, which Qt sends for a
    // user's choice, so it is emitted by hand.
    const auto pick_kind = [](vqxw::dialog &d, int kind) {
        auto *list = d.Control<QComboBox>(QStringLiteral("id2176"));
        list->setCurrentIndex(kind);
        emit list->activated(kind);
    };
    std::vector<std::string> after_save;
    std::string saved_lines;
    int selected_kind = -1;
    bool delete_enabled = false;
    // The runs in the order the dialogs open: the histogram dialog, then the name dialog of
    // each of its two saves.
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) { pick_kind(d, 7); })
            .press(2177)
            // Saved again under the same name: the question, then the old section replaced.
            .look([&](vqxw::dialog &d) { pick_kind(d, 4); })
            .press(2177)
            .look([&](vqxw::dialog &d) {
                auto *schemes = d.Control<QComboBox>(QStringLiteral("id2184"));
                EXPECT_EQ(schemes->count(), 1);
                after_save = ListLogProfiles(config, log_profile_kind::histogram, "");
                const std::string path = FindLogProfile(config, log_profile_kind::histogram, "Doba");
                log_profile_t p;
                EXPECT_TRUE(ReadLogProfile(config, path, &p));
                // Puts the stored keys into one text to compare. The second save was made with
                // kind 4, whose start lies 3600 s before the fixed clock: 1800000000 - 3600 =
                // 1799996400. The first save's kind 7 must no longer be there.
                for (const auto &[k, v] : p.values) saved_lines += k + "=" + v + ";";
                // Another kind, then the scheme chosen again: its kind comes back.
                pick_kind(d, 2);
                schemes->setCurrentIndex(0);
                emit schemes->activated(0);
                selected_kind = d.Control<QComboBox>(QStringLiteral("id2176"))->currentIndex();
                // Taken with a scheme selected, just before the delete button is pressed.
                delete_enabled = d.Control<QPushButton>(QStringLiteral("id2178"))->isEnabled();
            })
            .press(2178)
            .press(vqxw::IDCANCEL),
        vqxw::dialog_script::run().fill(1081, QStringLiteral("Doba")).press(vqxw::IDOK),
        vqxw::dialog_script::run().fill(1081, QStringLiteral("Doba")).press(vqxw::IDOK),
    };
    CDialogLogDataHistogram d;
    prepare(d);
    EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(after_save, (std::vector<std::string>{"Doba"}));
    // The scheme's keys (read back in the tree's order); the kind 4 ends at the dialog's now.
    EXPECT_EQ(saved_lines, "from=1799996400;timespan=4;to=1800000000;");
    EXPECT_EQ(selected_kind, 4);
    EXPECT_TRUE(delete_enabled);
    EXPECT_TRUE(ListLogProfiles(config, log_profile_kind::histogram, "").empty());
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::format_string(vqxw::IDS_LOG_PROFILE_EXISTS, QStringLiteral("Doba")));
    EXPECT_EQ(boxes.boxes()[1].text, vqxw::format_string(vqxw::IDS_LOG_PROFILE_DELETE_ASK, QStringLiteral("Doba")));
    // No run is left over, so both name dialogs really opened.
    EXPECT_EQ(script.left(), 0u);
}

// ---- the view ----

namespace {

// A data file's browser and the histogram template in an MDI area; the histogram opens through
// the document's opener.
class HistogramView : public HistogramFile {
protected:
    // The area and the registry outlive each document opened in a test, since a fixture's members
    // are destroyed after the test body and TearDown.
    QMdiArea area;
    vqxw::doc_template_registry docs;

    void SetUp() override
    {
        HistogramFile::SetUp();
        // The document opens the file by itself, so the handle of the base fixture is given up
        // first. Clearing the flag keeps the base TearDown from closing it a second time.
        vqxdb_close(&db);
        open = false;
        install_pane_templates(area, docs, CViewLogDataHistogram::kViewClass, LogDataSetHistogramTemplate, {}, 668,
                               434);
    }
    void TearDown() override
    {
        uninstall_pane_templates(docs);
        HistogramFile::TearDown();
    }

    CDocLogData *document()
    {
        // Takes the first registered template, which has to be the one for the data file's
        // document. A document of another type gives null, which the tests check for.
        vqxw::document *doc = docs.open_document(docs.templates()[0].get(), QString::fromStdString(file));
        return dynamic_cast<CDocLogData *>(doc);
    }
    CViewLogDataHistogram *histogram(CDocLogData &doc)
    {
        // Returns the first histogram view, or null when the document has none; a test uses the
        // null to prove that a cancelled dialog opened nothing.
        for (QWidget *v : doc.views())
            if (auto *h = qobject_cast<CViewLogDataHistogram *>(v)) return h;
        return nullptr;
    }
};

// Prints the view to a temporary PDF and returns its text. An empty result is what the caller
// takes as the tool not being installed.
QString histo_pdf_text(CViewLogDataHistogram &view)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) return QString();
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("histo%1.pdf").arg(getpid()));
    {
        // The inner block ends the writer before the file is read; until then the PDF may be
        // incomplete.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(10, 10, 10, 10));
        view.PrintTo(writer);
    }
    QProcess run;
    // "-layout" keeps the texts in their places on the page, and the final "-" sends the result to
    // standard output instead of a file.
    run.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    QFile::remove(path);
    return text;
}

} // namespace

TEST_F(HistogramView, OpensFromTheBrowserAndPrints)
{
    histo_separator comma(',');
    vqxw::message_box_script boxes;
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(CDocLogData::CanOpenPane(CViewLogDataHistogram::kViewClass));
    // "Zamknij" opens nothing; "Pokaż" with classes of 1 °C over the whole span.
    vqxw::dialog_script script{
        vqxw::dialog_script::run().press(vqxw::IDCANCEL),
        vqxw::dialog_script::run()
            .fill(1629, QStringLiteral("0"))
            .fill(1630, QStringLiteral("100"))
            .fill(1631, QStringLiteral("1"))
            .press(vqxw::IDOK),
    };
    // Uses the first run of the script, the cancel.
    EXPECT_FALSE(doc->OpenHistogram("temp", 2));
    EXPECT_EQ(histogram(*doc), nullptr);
    // Only a history table has a histogram.
    EXPECT_FALSE(doc->OpenHistogram("temp", 15));
    ASSERT_TRUE(doc->OpenHistogram("temp", 2));
    // Three calls but two dialogs: the one for type 15 was turned down before a dialog was shown,
    // or it would have used up the run meant for the next call.
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[1].template_id, 434u);
    CViewLogDataHistogram *view = histogram(*doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_settings.class_min, 0);
    // The 100 typed in is multiplied by ten for the one decimal, and the width of 1 likewise
    // becomes 10.
    EXPECT_EQ(view->m_settings.class_max, 1000);
    EXPECT_EQ(view->m_settings.class_width, 10);
    EXPECT_EQ(view->m_settings.kind, 0);
    ASSERT_EQ(view->Item().count, 100);
    EXPECT_EQ(view->Item().classes[23].time, 600u);
    // The plain mean of a ramp from 200 to 250 is 225, shown as 22,5. The mean kinetic temperature
    // gives more weight to warmer samples and comes out a little higher.
    EXPECT_EQ(view->StatisticsText(), "Min:20,0 Maks:25,0 Śr:22,5 MKT:22,6 °C");
    EXPECT_TRUE(view->StatusText().startsWith(QStringLiteral("Histogram: dane od "))) << view->StatusText().toStdString();
    auto *frame = dynamic_cast<CChildFrame *>(doc->frame_of(view));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Histogram"));
    EXPECT_EQ(frame->StatusText(), view->StatusText());

    // The tool bar: the four options in pairs, one of each pair checked.
    QToolBar *bar = frame->ToolBar(0);
    ASSERT_NE(bar, nullptr);
    std::vector<unsigned> ids;
    // Separators are written as 0, so one comparison covers the order of the buttons and their
    // grouping.
    for (QAction *a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : vqxw::action_command(a));
    EXPECT_EQ(ids, (std::vector<unsigned>{32871, 32872, 0, 32873, 32874, 0, 32875, 32876, 0, 32877, 32878}));
    // Choosing one command of a pair has to set the option and also move the check mark away from
    // the other, so both states are queried.
    EXPECT_TRUE(frame->Commands().run_command(vqxw::ID_HISTOGRAM_Y_PERCENT));
    EXPECT_TRUE(view->Options().permille);
    EXPECT_EQ(frame->Commands().query_command(vqxw::ID_HISTOGRAM_Y_PERCENT).check(), 1);
    EXPECT_EQ(frame->Commands().query_command(vqxw::ID_HISTOGRAM_Y_TIME).check(), 0);
    EXPECT_TRUE(frame->Commands().run_command(vqxw::ID_HISTOGRAM_Y_TIME));
    EXPECT_FALSE(view->Options().permille);

    // The view-profile record of kind 4 (a data file has no site: invalid).
    CProfileView::ProfileWnd record;
    // The address of the record travels as the message's integer parameter. The view fills it
    // before the call returns, so a local variable is enough.
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, -1);

    // The printed page: title with the statistics, the axis units, the signature.
    const QString text = histo_pdf_text(*view);
    // Comes after the checks of the frame and tool bar, so those have run even where the tool is
    // missing.
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // The title shows the table's own name here, with the same statistics as StatisticsText().
    EXPECT_TRUE(text.contains(QString::fromUtf8("Histogram - temp (Min:20,0 Maks:25,0 Śr:22,5 MKT:22,6 °C)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[min]")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("[°C]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Data i czas wydruku:")));
    EXPECT_TRUE(text.contains(QStringLiteral("10:00"))); // a bar's duration
    EXPECT_TRUE(boxes.boxes().empty());
}

// Under xvfb-run: the histogram in its frame, its bars green on the view's light ground.
class HistogramPicture : public HistogramView {};

TEST_F(HistogramPicture, GreenBarsOfAHistoryTable)
{
    // The base SetUp has already run by now, so the skip still goes through the full TearDown.
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    histo_separator comma(',');
    vqxw::message_box_script boxes;
    area.setGeometry(0, 0, 900, 600);
    area.show();
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    ASSERT_TRUE(doc->OpenHistogram("temp", 2));
    CViewLogDataHistogram *view = histogram(*doc);
    ASSERT_NE(view, nullptr);
    QWidget *frame = doc->frame_of(view);
    ASSERT_NE(frame, nullptr);
    // A fixed size keeps the pixel counts and the sampled points below comparable between runs.
    frame->setGeometry(10, 10, 820, 500);
    // Being visible isn't enough: a screenshot taken before the largest class time is known would
    // show no bars.
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && view->LargestClassTime() != 0; }));
    const QImage shot = vqxc_test::picture_grab_screen("logdata_histogram_picture.png");
    ASSERT_FALSE(shot.isNull());
    // The screenshot covers the screen, so the view's rectangle is converted to global coordinates
    // before pixels are counted in it.
    const QRect plot(view->mapToGlobal(QPoint(0, 0)), view->size());
    const auto green = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    EXPECT_GT(vqxc_test::picture_count(shot, plot, green), 2000);
    EXPECT_GT(vqxc_test::picture_count(shot, plot, dark), 200);
    // A pixel inside the middle class's bar, just above the axis: green.
    const CHistogramItem &item = view->Item();
    ASSERT_EQ(item.count, 750);
    // The fourth of the six bars (22,0 to 23,0 °C, one of the tallest), beside its label and
    // above the axis: green.
    const QPoint inside = view->mapToGlobal(QPoint(view->width() * 63 / 100, view->height() - 60));
    EXPECT_TRUE(green(shot.pixelColor(inside))) << shot.pixelColor(inside).name().toStdString();
    // Above the tallest bars and the title: the light ground.
    const QPoint ground = view->mapToGlobal(QPoint(view->width() * 63 / 100, 8));
    // Tests lightness rather than an exact colour, so any light background will do.
    EXPECT_GT(shot.pixelColor(ground).lightness(), 200);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A restored view-profile record: its kind resolved over the data's span, the table read; a
// table that is gone computes nothing and shows nothing.
TEST_F(HistogramView, AppliesAViewProfileRecord)
{
    vqxw::message_box_script boxes;
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    vqxw::doc_template *tpl = docs.find_template(QLatin1String(CViewLogDataHistogram::kViewClass));
    ASSERT_NE(tpl, nullptr);
    // Made without a frame and not added to the document, so the test itself has to delete it.
    auto *view = qobject_cast<CViewLogDataHistogram *>(tpl->make_view(*doc));
    ASSERT_NE(view, nullptr);
    CProfileView::ProfileWnd record;
    record.kind = CProfileView::kHistogram;
    record.histogramName = "temp";
    record.histogramType = 2;
    record.histogramXMin = 0;
    record.histogramXMax = 5; // fewer than one class: the data's range
    // 0 to 5 by 10 again holds no whole class, which leads to the 51 classes of the data's own
    // range.
    record.histogramXStep = 10;
    record.histogramTimeSpan = 0;
    view->ApplyViewState(record);
    EXPECT_EQ(view->m_settings.from, kT0);
    // The range ends at the last sample, 50 intervals after the first, and not at the present
    // time.
    EXPECT_EQ(view->m_settings.to, kT0 + 50 * 60);
    EXPECT_EQ(view->Item().count, 51);
    EXPECT_EQ(view->Item().classes[50].time, 60u);

    record.histogramName = "gone";
    view->ApplyViewState(record);
    // The same view showed 51 classes a moment ago; a table that isn't found has to clear them and
    // not leave old bars standing.
    EXPECT_EQ(view->Item().count, 0);
    delete view;

    // A view opened while the application applies a profile takes the record being applied,
    // and is the current view until it goes.
    record.histogramName = "temp";
    // Gives 100 classes instead of 51, so the count below shows that this version of the record
    // was used.
    record.histogramXMax = 1000;
    QWidget *current = nullptr;
    logdata_pane_host_t views;
    // A non-null answer means that a profile is being applied at the moment. The callbacks capture
    // local variables by reference, so the host must be reset before this test returns.
    views.applying_record = [&record]() -> const CProfileView::ProfileWnd * { return &record; };
    views.current_view = [&current] { return current; };
    views.set_current_view = [&current](QWidget *v) { current = v; };
    LogDataSetPaneHost(std::move(views));
    auto *opened = qobject_cast<CViewLogDataHistogram *>(tpl->make_view(*doc));
    ASSERT_NE(opened, nullptr);
    QWidget *frame = tpl->make_frame(*doc, opened);
    ASSERT_NE(frame, nullptr);
    doc->add_view(opened, frame);
    // Neither OpenHistogram nor ApplyViewState was called for this view; the record came from the
    // host while the view was being opened.
    EXPECT_EQ(opened->Item().count, 100);
    EXPECT_EQ(opened->m_settings.class_width, 10);
    EXPECT_EQ(current, opened);
    // Deleting the frame takes the view with it, and the view has to give up its place as the
    // current one through the host's callback.
    delete frame;
    EXPECT_EQ(current, nullptr);
    // Removes the callbacks while the variables they refer to still exist.
    LogDataSetPaneHost({});
    EXPECT_TRUE(boxes.boxes().empty());
}
