// The "screen.cfg" file: every key with its format, section order kept across a save and a
// load, old files with t, t-1, t-2 names read as before, and the upgrades of revisions 0 and 1.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/sys/time.h"
#include "controls/config_tree.h"
#include "screens/screen_file.h"
#include "screens/screen_model.h"
#include "ui/message_box.h"

namespace {

// Builds screens in memory or as configuration text, passes them through CCollectiveScreen's
// SaveConfig and LoadConfig or through ReadScreenConfig, and compares the keys, records and
// section names that come out. Section names are numbers counted from the current second, so the
// fixture holds the clock at this value and the tests can spell names such as "1800000000" out.
// Text goes in through Read, a saved tree comes back as text through Text, and Record and
// scf_control make the smallest control in memory and in text. The upgrade tests start from text
// of an older revision and look at the converted records.
constexpr uint32_t scf_now = 1800000000u;

class ScreenFile : public testing::Test {
  protected:
    // The clock must be fixed before a test saves anything, because the names expected below are
    // counted from scf_now. TearDown takes it out again, so tests that run later in the same
    // program do not inherit it.
    void SetUp() override { sys_fake_clock_install(1000, scf_now, 0); }
    void TearDown() override { sys_fake_clock_remove(); }

    // Reads text as a file would be read.
    bool Read(const std::string &text, CCollectiveScreen &screen, bool *upgraded = nullptr)
    {
        CConfigTree tree;
        // Text that does not parse returns here, before upgraded is written, so the caller's flag
        // keeps its old value.
        if (cfg_parse_text(tree.Tree(), text.c_str()) != 0) return false;
        bool older = false;
        bool ok = ReadScreenConfig(tree.Tree(), screen, &older);
        // Written even when ReadScreenConfig failed, so a caller has to look at the result as well
        // as the flag.
        if (upgraded) *upgraded = older;
        return ok;
    }
    static std::string Text(CConfigTree &tree)
    {
        char *text = nullptr;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. On a
        // failure text may still be null, which gives an empty string, and free accepts null.
        EXPECT_EQ(cfg_to_text(tree.Tree(), &text), 0);
        std::string out = text ? text : "";
        free(text);
        return out;
    }
    // The type goes in before SetDefaults, so that the defaults can depend on it. Without var the
    // record has no variable, which suits a label; a knob saved that way would be dropped when
    // read back.
    static CCollectiveControlType Record(const char *type, const char *var = nullptr)
    {
        CCollectiveControlType r;
        r.control_type = type;
        r.SetDefaults();
        if (var) r.AddVarName(var);
        return r;
    }
};

// A control section with the required common keys.
std::string scf_control(const char *name, const char *type, const char *extra = "")
{
    // The keys here are the ones a control needs to be read at all. extra follows directly in the
    // same section, so it must consist of whole lines; a caller adds subsections by appending text
    // that starts with "/control/".
    return std::string("/control/") + name + "\ncontrol_type " + type +
           "\nvar_control_mode 1\ncontrol_rect_top 1\ncontrol_rect_bottom 2\ncontrol_rect_left 3\n"
           "control_rect_right 4\n" + extra;
}

} // namespace

// The index of a record in screen.records is also its index in names below, so a record added or
// moved here shifts the record numbers of the table.
TEST_F(ScreenFile, WritesEveryKeyInItsFormat)
{
    CCollectiveScreen screen;
    screen.picture_file = "tlo.png";
    screen.color = ScreenRgb(1, 2, 3);
    screen.background_mode = 0;
    screen.width = 640;
    screen.height = 480;
    CCollectiveControlType knob = Record(COLLECTIVE_CONTROL_TYPE_KNOB, "Demo/k");
    knob.settings.range_min = 0.5;
    knob.settings.range_max = 2.5;
    knob.control_id = 7;
    screen.records.push_back(knob);
    screen.records.push_back(Record(COLLECTIVE_CONTROL_TYPE_BUTTON, "Demo/b"));
    CCollectiveControlType edit = Record(COLLECTIVE_CONTROL_TYPE_EDIT);
    // Six variables are one more than the numbered keys reach: S/1 goes under control_var_name,
    // S/2 to S/5 under control_var_name2 to control_var_name5, and S/6 under control_var_name
    // again.
    for (const char *v : {"S/1", "S/2", "S/3", "S/4", "S/5", "S/6"}) edit.AddVarName(v);
    screen.records.push_back(edit);
    CCollectiveControlType graph = Record(COLLECTIVE_CONTROL_TYPE_GRAPH);
    // Above 2147483647, so a value written as a signed 32-bit number would come out as -294967296
    // and fail the check.
    graph.settings.time_min = 4000000000u;
    auto s = std::make_unique<collective_series_t>();
    ScreenSetText(s->series_name, "temp");
    s->series_color = ScreenRgb(255, 0, 0);
    // The record owns its series. The push_back of graph below copies the record, so the "temp"
    // expected in the tree also shows that the copy carries the series along.
    graph.series.push_back(std::move(s));
    screen.records.push_back(graph);
    screen.records.push_back(Record(COLLECTIVE_CONTROL_TYPE_STATIC));

    CConfigTree tree;
    ASSERT_TRUE(CCollectiveScreen::SaveConfig(screen, tree));
    const cfg_node_t *t = tree.Tree();
    EXPECT_STREQ(cfg_get_value_at(t, "version", "rev"), "2");
    EXPECT_STREQ(cfg_get_value_at(t, "options", "bitmap"), "tlo.png");
    // The red part is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121. For the same reason the
    // pure red of the series is written as 255.
    EXPECT_STREQ(cfg_get_value_at(t, "options", "color"), "197121");
    EXPECT_STREQ(cfg_get_value_at(t, "options", "background_mode"), "0");
    EXPECT_STREQ(cfg_get_value_at(t, "options", "width"), "640");
    EXPECT_EQ(cfg_get_value_at(t, "options", "version"), nullptr); // the server's key

    // Five records ending at the current second, ascending in writing order.
    const std::string names[5] = {"1799999996", "1799999997", "1799999998", "1799999999", "1800000000"};
    struct key_case {
        int record;
        const char *path; // below the record's section
        const char *key;
        const char *value;
    };
    // Fractions come in two forms: the knob's ranges are short but keep one decimal ("0.5",
    // "100.0"), while the button's values have six decimals ("0.500000"). Section names inside a
    // control form a block of their own that ends at the same second, so the six variables of
    // record 2 start at 1799999995 and a single variable or series is 1800000000.
    const key_case cases[] = {
        {0, "", "control_id", "7"},
        {0, "", "control_type", COLLECTIVE_CONTROL_TYPE_KNOB},
        {0, "", "var_control_mode", "0"},
        {0, "", "control_rect_top", "100"},
        {0, "", "control_rect_right", "200"},
        {0, "", "range_min", "0.5"},
        {0, "", "range_max", "2.5"},
        {0, "", "scale_minor", "10.0"},
        {0, "", "range_color_left1", "5737262"},
        {0, "", "range_color_max3", "100.0"},
        {0, "", "range_color_enable2", "0"},
        {0, "var_names/1800000000", "control_var_name", "Demo/k"},
        {1, "", "value_threshold", "0.500000"},
        {1, "", "value_on", "1.000000"},
        {1, "", "name_turn_off", "Off"},
        {1, "", "color_on", "14772545"},
        {2, "var_names/1799999995", "control_var_name", "S/1"},
        {2, "var_names/1799999996", "control_var_name2", "S/2"},
        {2, "var_names/1799999999", "control_var_name5", "S/5"},
        {2, "var_names/1800000000", "control_var_name", "S/6"},
        {2, "", "font_wieght", "400"},
        {2, "", "bk_alarm_color3", "13402112"},
        {3, "", "time_min", "4000000000"},
        {3, "", "show_desc", "0"},
        {3, "", "header_name", ""},
        {3, "series/1800000000", "series_name", "temp"},
        {3, "series/1800000000", "series_color", "255"},
        {3, "series/1800000000", "series_pos", "0"},
        {4, "", "static_text", "abcd"},
        {4, "", "horz_alignment", "2"},
        {4, "", "tooltip", ""},
    };
    for (const key_case &c : cases) {
        // Record 2 with "var_names/1799999995" gives "control/1799999998/var_names/1799999995"; an
        // empty path stays at the control's own section, without a trailing slash.
        std::string path = "control/" + names[c.record] + (*c.path ? std::string("/") + c.path : "");
        const char *v = cfg_get_value_at(t, path.c_str(), c.key);
        // A key with an empty value, such as tooltip, still has to be written; a missing one ends
        // the test here with its path in the message.
        ASSERT_NE(v, nullptr) << path << " " << c.key;
        EXPECT_STREQ(v, c.value) << path << " " << c.key;
    }
    // A chart without axes has no axis section; a label without variables no var_names.
    EXPECT_EQ(cfg_find_node(t, nullptr, ("control/" + names[3] + "/axis").c_str()), nullptr);
    // The label was made without a variable, and an empty list leaves out the whole subsection
    // instead of writing an empty one.
    EXPECT_EQ(cfg_find_node(t, nullptr, ("control/" + names[4] + "/var_names").c_str()), nullptr);
}

// Ids 1 to 4 follow the order of the records, so a control that changes its place in the file
// shows up as a wrong id after loading.
TEST_F(ScreenFile, SaveAndLoadKeepTheRecordsAndTheirOrder)
{
    CCollectiveScreen screen;
    screen.name = "Hala";
    const char *types[] = {COLLECTIVE_CONTROL_TYPE_WIND, COLLECTIVE_CONTROL_TYPE_STATIC,
                           COLLECTIVE_CONTROL_TYPE_EDIT, COLLECTIVE_CONTROL_TYPE_KNOB};
    int id = 1;
    for (const char *type : types) {
        CCollectiveControlType r = Record(type, "Demo/v");
        r.control_id = id++;
        r.AddVarName("Demo/w");
        screen.records.push_back(r);
    }
    screen.records[1].settings.font_italic = 1;
    // Quotes, a hash sign, spaces and letters outside ASCII all have to come back unchanged, so
    // the writer's quoting and the parser must agree.
    ScreenSetText(screen.records[1].settings.static_text, "Zażółć \"gęślą\" # jaźń");
    screen.records[3].settings.range_color_min[1] = 0.5;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath("screen.cfg").toStdString();
    for (int round = 0; round < 2; ++round) { // the second save finds the first one's names taken
        CConfigTree tree;
        ASSERT_TRUE(CCollectiveScreen::SaveConfig(screen, tree));
        ASSERT_EQ(cfg_save(tree.Tree(), path.c_str()), 0);
        CCollectiveScreen back;
        back.name = "Hala";
        // Users are set before the load and counted after it: LoadConfig fills in what the file
        // holds and leaves the caller's users alone.
        back.users = {"jan"};
        // Starts as true, so the EXPECT_FALSE below passes only when LoadConfig has really written
        // the flag.
        bool upgraded = true;
        ASSERT_TRUE(CCollectiveScreen::LoadConfig(path.c_str(), back, nullptr, &upgraded));
        EXPECT_FALSE(upgraded);
        EXPECT_EQ(back.users.size(), 1u);
        ASSERT_EQ(back.records.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(back.records[i].control_id, static_cast<int>(i) + 1);
            // The variables keep their order too: the first one gets the lower section name, and
            // sections are read in ascending order.
            EXPECT_EQ(back.records[i].var_names, (std::vector<std::string>{"Demo/v", "Demo/w"}));
        }
        EXPECT_STREQ(back.records[1].settings.static_text, "Zażółć \"gęślą\" # jaźń");
        EXPECT_EQ(back.records[1].settings.font_italic, 1);
        EXPECT_EQ(back.records[3].settings.range_color_min[1], 0.5);
        // The next round saves what this one loaded, so a value that changes a little with each
        // pass is caught as well.
        screen.CopyFrom(back);
        sys_fake_clock_advance(0); // the same second
    }
    CCollectiveScreen none;
    EXPECT_FALSE(CCollectiveScreen::LoadConfig((path + ".missing").c_str(), none, nullptr));
    none.name.clear();
    // The file is the good one saved above, but the screen has no name and the load is refused:
    // the name must be set before LoadConfig is called.
    EXPECT_FALSE(CCollectiveScreen::LoadConfig(path.c_str(), none, nullptr));
}

// The names are n consecutive numbers in ascending order, at best ending at now. When the block
// meets a taken name it is moved to end just below that name and is tried again.
TEST_F(ScreenFile, SectionNamesAreABlockBelowTakenNames)
{
    CConfigTree tree;
    cfg_node_t *parent = cfg_add_node(tree.Tree(), nullptr, "control");
    // The gaps matter: 99 is free between two taken names and fits a single section, but not a
    // block of two or more.
    for (const char *taken : {"100", "98", "3", "1"}) cfg_add_node(tree.Tree(), parent, taken);
    struct name_case {
        size_t n;
        uint32_t now;
        std::vector<std::string> names;
    };
    // For one name at 1, that number is taken, so the block moves down to 0, the lowest name there
    // is. For two names at 2, the block 1-2 meets 1 and nothing fits below it; going up, 3-4 meets
    // 3, which leaves 4-5. The first case stays where it starts, since 103 to 105 are all free.
    const name_case cases[] = {
        {3, 105, {"103", "104", "105"}},
        {3, 101, {"95", "96", "97"}}, // 99-101 holds 100, 97-99 holds 98
        {1, 99, {"99"}},
        {1, 1, {"0"}},
        {2, 2, {"4", "5"}},           // no room below: above the second, past the taken 3
        {0, 50, {}},
    };
    for (const name_case &c : cases) EXPECT_EQ(ScreenSectionNames(tree.Tree(), parent, c.n, c.now), c.names) << c.now;
}

// One text holds complete and incomplete sections side by side, so the test also shows that a bad
// section does not stop the reading of those after it.
TEST_F(ScreenFile, ReadingSkipsIncompleteSectionsAndAppliesDefaults)
{
    const std::string text = "/version\nrev 2\n/options\nwidth 640\ncolor 4294967295\nversion 1700000001\n" +
        scf_control("1", COLLECTIVE_CONTROL_TYPE_STATIC, "control_id -3\n") +             // no variables needed
        scf_control("2", COLLECTIVE_CONTROL_TYPE_KNOB) +                                   // dropped: no variable
        "/control/3\ncontrol_type COLLECTIVE_CONTROL_TYPE_STATIC\nvar_control_mode 0\n" // dropped: no rectangle
        "control_rect_top 1\n" +
        scf_control("4", COLLECTIVE_CONTROL_TYPE_GRAPH, "show_info 1\ntime_max 4294967295\n") +
        "/control/4/series/1\nseries_name " + std::string(90, 'x') + "\nseries_color 255\n"
        "/control/4/series/2\nseries_name no_colour\n"
        "/control/4/axis/1\naxis_name a\naxis_min 0\naxis_max 5\n" +                       // dropped: no autorange
        scf_control("5", "COLLECTIVE_CONTROL_TYPE_NI_KNOB") + "/control/5/var_names/1\ncontrol_var_name S/v\n" +
        scf_control("6", COLLECTIVE_CONTROL_TYPE_SLIDE, "range_max 1e999\nrange_min --2\n") +
        "/control/6/var_names/1\ncontrol_var_name S/v\n" +
        "/control/7\nvar_control_mode 1\n";                                                  // dropped: no type
    CCollectiveScreen screen;
    bool upgraded = true;
    ASSERT_TRUE(Read(text, screen, &upgraded));
    // The flag was set to true above, so false here means that the reader wrote it for a file
    // already at revision 2.
    EXPECT_FALSE(upgraded);
    EXPECT_EQ(screen.width, 640);
    // The file has no height, so this is the default, while the width comes from the text.
    EXPECT_EQ(screen.height, 400);
    // The version is read from the options although SaveConfig leaves that key out, so a screen
    // that is saved and read back loses it.
    EXPECT_EQ(screen.version, 1700000001);
    EXPECT_EQ(screen.color, 0xFFFFFFFFu);
    // Of the seven sections 2, 3 and 7 are dropped, so records 0 to 3 are the sections 1, 4, 5 and
    // 6. The checks below rely on this numbering.
    ASSERT_EQ(screen.records.size(), 4u);
    // A negative id is not kept: -3 is read as 0.
    EXPECT_EQ(screen.records[0].control_id, 0);
    EXPECT_STREQ(screen.records[0].settings.static_text, "abcd");
    const CCollectiveControlType &g = screen.records[1];
    // Defaults for keys absent from a file differ from those of SetDefaults: a missing show_desc
    // is read as 1. Using one set of defaults for both would change how stored charts look.
    EXPECT_EQ(g.settings.show_desc, 1); // a new chart record has 0
    EXPECT_EQ(g.settings.show_min_max, 1);
    EXPECT_EQ(g.settings.show_info, 1);
    // 4294967295 is the largest unsigned 32-bit value and has to survive the reading without being
    // cut to the signed range.
    EXPECT_EQ(g.settings.time_max, 0xFFFFFFFFu);
    // The second series has no colour and is dropped, while the chart and its first series stay.
    ASSERT_EQ(g.series.size(), 1u);
    // The name in the file has 90 characters: a series name that is too long is cut to 80 when
    // read, and the series is kept.
    EXPECT_EQ(strlen(g.series[0]->series_name), 80u);
    EXPECT_EQ(g.series[0]->series_type, 2);
    // series_pos is absent from the file and becomes -1, whereas a series made in memory is
    // written with position 0.
    EXPECT_EQ(g.series[0]->series_pos, -1);
    EXPECT_TRUE(g.axes.empty());
    // A type outside the table stays with its common keys and is written back so.
    EXPECT_EQ(screen.records[2].control_type, "COLLECTIVE_CONTROL_TYPE_NI_KNOB");
    EXPECT_EQ(screen.records[3].settings.fill_enable, 1);
    // "--2" is not a number and gives 0; the control is kept all the same.
    EXPECT_EQ(screen.records[3].settings.range_min, 0);
    // 1e999 is beyond the range of a double and becomes infinity, so code that uses the range may
    // meet a value that is not finite.
    EXPECT_EQ(screen.records[3].settings.range_max, HUGE_VAL);
    CConfigTree tree;
    ASSERT_TRUE(CCollectiveScreen::SaveConfig(screen, tree));
    EXPECT_EQ(cfg_get_value_at(tree.Tree(), "control/1799999998", "range_min"), nullptr);
}

TEST_F(ScreenFile, OlderFilesReadAsTheyWereWrittenAndUpgrade)
{
    // Revision 0: names t, t-1 in writing order; the value field's second variable under the
    // common key in the lower-numbered section.
    const std::string rev0 = scf_control("1700000000", COLLECTIVE_CONTROL_TYPE_EDIT) +
        "/control/1700000000/var_names/1700000000\ncontrol_var_name S/first\n"
        "/control/1700000000/var_names/1699999999\ncontrol_var_name S/second\n" +
        scf_control("1699999999", COLLECTIVE_CONTROL_TYPE_STATIC, "static_text later\n") +
        scf_control("1699999998", COLLECTIVE_CONTROL_TYPE_EDIT) +
        "/control/1699999998/var_names/5\ncontrol_var_name S/only\n";
    CCollectiveScreen screen;
    bool upgraded = false;
    // The text has no version section, and that is what makes it revision 0.
    ASSERT_TRUE(Read(rev0, screen, &upgraded));
    EXPECT_TRUE(upgraded);
    ASSERT_EQ(screen.records.size(), 3u);
    // Ascending names as before: the last written first.
    EXPECT_EQ(screen.records[0].var_names, (std::vector<std::string>{"S/only"}));
    EXPECT_STREQ(screen.records[1].settings.static_text, "later");
    // Read in ascending order, section 1699999999 would put S/second before S/first, so the
    // upgrade exchanges the two variables. The field with one variable in record 0 has nothing to
    // exchange.
    EXPECT_EQ(screen.records[2].var_names, (std::vector<std::string>{"S/first", "S/second"}));

    // Revision 1: the legacy kit controls.
    std::string rev1 = "/version\nrev 1\n" +
        scf_control("10", "COLLECTIVE_CONTROL_TYPE_NI_GRAPH") + "/control/10/var_names/1\ncontrol_var_name Demo/a\n"
        "/control/10/var_names/2\ncontrol_var_name /b\n/control/10/var_names/3\ncontrol_var_name \"\"\n" +
        scf_control("11", "COLLECTIVE_CONTROL_TYPE_NI_KNOB", "range_min 0.5\n") + "/control/11/var_names/1\ncontrol_var_name S/k\n" +
        scf_control("12", "COLLECTIVE_CONTROL_TYPE_NI_SLIDE") + "/control/12/var_names/1\ncontrol_var_name S/s\n" +
        scf_control("13", "COLLECTIVE_CONTROL_TYPE_NI_BUTTON") + "/control/13/var_names/1\ncontrol_var_name S/b\n" +
        scf_control("14", COLLECTIVE_CONTROL_TYPE_EDIT) + "/control/14/var_names/1\ncontrol_var_name S/e1\n"
        "/control/14/var_names/2\ncontrol_var_name S/e2\n"; // not touched at revision 1
    CCollectiveScreen legacy;
    ASSERT_TRUE(Read(rev1, legacy, &upgraded));
    // Revision 1 is still older than the current 2, so the flag is set for it too.
    EXPECT_TRUE(upgraded);
    ASSERT_EQ(legacy.records.size(), 5u);
    const CCollectiveControlType &g = legacy.records[0];
    EXPECT_EQ(g.control_type, COLLECTIVE_CONTROL_TYPE_GRAPH);
    EXPECT_EQ(g.settings.time_span, 4);
    // Three variables were given, but the empty one makes no series.
    ASSERT_EQ(g.series.size(), 2u);
    // The series is named after the part behind the slash, so "Demo/a" becomes "a". With "/b"
    // there is nothing before the slash and the whole name is taken.
    EXPECT_STREQ(g.series[0]->series_name, "a");
    EXPECT_STREQ(g.series[1]->series_name, "/b"); // a slash first is kept
    EXPECT_EQ(g.series[0]->series_color, ScreenRgb(255, 0, 0));
    EXPECT_EQ(g.series[1]->series_color, ScreenRgb(0, 255, 0));
    EXPECT_EQ(g.series[0]->series_type, 2);
    // The series made from variables carry this mark.
    EXPECT_EQ(g.series[0]->series_is_var, 1);
    // The variables with a name have turned into series, and what var_names still holds is one
    // empty name.
    EXPECT_EQ(g.var_names, (std::vector<std::string>{""})); // the empty name was skipped
    EXPECT_EQ(legacy.records[1].control_type, COLLECTIVE_CONTROL_TYPE_KNOB);
    // The conversion changes the type and keeps the settings: the knob's keys are read although
    // the file still has the old type name.
    EXPECT_EQ(legacy.records[1].settings.range_min, 0.5);
    EXPECT_EQ(legacy.records[2].control_type, COLLECTIVE_CONTROL_TYPE_SLIDE);
    EXPECT_EQ(legacy.records[3].control_type, COLLECTIVE_CONTROL_TYPE_BUTTON);
    // At revision 1 the variables are already in ascending order; exchanging them as for revision
    // 0 would reverse them.
    EXPECT_EQ(legacy.records[4].var_names, (std::vector<std::string>{"S/e1", "S/e2"}));

    // Thirteen and more variables: the palette ends in green.
    std::string many = "/version\nrev 1\n" + scf_control("1", "COLLECTIVE_CONTROL_TYPE_NI_GRAPH");
    // The numbers 10 to 23 make fourteen variables. All have two digits, so their order is the
    // same whether names are compared as numbers or as text.
    for (int i = 10; i < 24; ++i)
        many += "/control/1/var_names/" + std::to_string(i) + "\ncontrol_var_name S/v" + std::to_string(i) + "\n";
    CCollectiveScreen chart;
    ASSERT_TRUE(Read(many, chart));
    ASSERT_EQ(chart.records[0].series.size(), 14u);
    EXPECT_EQ(chart.records[0].series[11]->series_color, ScreenRgb(0, 128, 128));
    EXPECT_EQ(chart.records[0].series[12]->series_color, ScreenRgb(0, 128, 0));
    // From index 12 on the colour stays the same instead of starting over with red, so later
    // series share one colour. Index 13 is the variable S/v23.
    EXPECT_EQ(chart.records[0].series[13]->series_color, ScreenRgb(0, 128, 0));
    EXPECT_STREQ(chart.records[0].series[13]->series_name, "v23");
}

// LoadConfig converts an older file in memory and hands the new tree to the upload function, whose
// answer becomes its own result.
TEST_F(ScreenFile, AnUpgradedFileIsSentWrittenAnewAndAFailedSendFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath("screen.cfg").toStdString();
    CConfigTree old;
    ASSERT_EQ(cfg_parse_text(old.Tree(), ("/version\nrev 1\n" + scf_control("1", "COLLECTIVE_CONTROL_TYPE_NI_KNOB") +
                                          "/control/1/var_names/1\ncontrol_var_name S/k\n").c_str()), 0);
    ASSERT_EQ(cfg_save(old.Tree(), path.c_str()), 0);
    // The file on disk is not rewritten, so the second pass meets revision 1 again and sends once
    // more, this time with a refusal.
    for (bool send_ok : {true, false}) {
        CCollectiveScreen screen;
        screen.name = "Hala";
        screen.users = {"jan", "ola"};
        int sends = 0;
        std::string sent_type;
        // The lambda keeps references to the locals of this pass, which holds because LoadConfig
        // calls it before returning; sends is checked right afterwards.
        auto upload = [&](const std::string &name, const std::vector<std::string> &users, cfg_node_t *tree) {
            ++sends;
            EXPECT_EQ(name, "Hala");
            EXPECT_EQ(users.size(), 2u);
            // The tree handed over is already at the new revision, not a copy of the file as it
            // was read.
            EXPECT_STREQ(cfg_get_value_at(tree, "version", "rev"), "2");
            cfg_iter_t it;
            // The section has a new name taken from the clock, so the test asks for the first
            // child instead of looking for the "1" of the old file.
            EXPECT_TRUE(cfg_children_begin(tree, "control", &it));
            const char *first = cfg_iter_next(&it);
            sent_type = first ? cfg_get_value_at(tree, (std::string("control/") + first).c_str(), "control_type") : "";
            return send_ok;
        };
        // A refused upload makes the load fail even though the file itself was read well, so false
        // does not mean that the screen is empty.
        EXPECT_EQ(CCollectiveScreen::LoadConfig(path.c_str(), screen, upload), send_ok);
        EXPECT_EQ(sends, 1);
        EXPECT_EQ(sent_type, COLLECTIVE_CONTROL_TYPE_KNOB);
        EXPECT_EQ(screen.records.size(), 1u); // loaded in memory either way
    }
    // The local file stays as it was.
    CConfigTree again;
    ASSERT_EQ(cfg_load(again.Tree(), path.c_str()), 0);
    EXPECT_STREQ(cfg_get_value_at(again.Tree(), "version", "rev"), "1");
}

TEST_F(ScreenFile, TooLongTextsStopWriting)
{
    // Must exist before SaveConfig: it answers the warning box, which would otherwise wait for a
    // user, and records its text and type.
    vqxw::message_box_script boxes;
    CCollectiveScreen screen;
    screen.picture_file = std::string(512, 'p');
    CConfigTree tree;
    EXPECT_FALSE(CCollectiveScreen::SaveConfig(screen, tree));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QString::fromUtf8("Podana wartość jest zbyt długa")));
    // The mask keeps the icon bits of the type and leaves out the low four, which choose the
    // buttons.
    EXPECT_EQ(boxes.boxes()[0].type & 0xF0u, static_cast<unsigned>(vqxw::MB_ICONWARNING));
    screen.picture_file = std::string(511, 'p');
    CCollectiveControlType r = Record(COLLECTIVE_CONTROL_TYPE_STATIC);
    r.AddVarName(std::string(600, 'v'));
    screen.records.push_back(r);
    CConfigTree second;
    // A save that fails can leave part of the screen in the tree, so the result has to be looked
    // at before the tree is stored or sent.
    EXPECT_FALSE(CCollectiveScreen::SaveConfig(screen, second));
    EXPECT_EQ(cfg_get_value_at(second.Tree(), "version", "rev"), nullptr); // stopped before the end
    // The script counts over both saves: one box for each failed save, not one for each text still
    // to be written.
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

// The lists are compared whole, so an extra key fails just like a missing one. A key added to the
// writer for some type has to be added to its row here.
TEST_F(ScreenFile, EachTypeWritesExactlyItsKeys)
{
    // These keys are written for all the types below. The old kit knob has an empty list of its
    // own, as a type the writer has no table for gets the common keys alone.
    const std::vector<std::string> common = {"control_id", "control_type", "var_control_mode", "control_rect_top",
                                             "control_rect_bottom", "control_rect_left", "control_rect_right"};
    struct type_keys {
        const char *type;
        std::vector<std::string> keys;
    };
    const type_keys cases[] = {
        {COLLECTIVE_CONTROL_TYPE_STATIC, {"static_text", "tooltip", "font_name", "bk_color", "text_color", "font_height",
                                          "font_italic", "font_wieght", "horz_alignment"}},
        {COLLECTIVE_CONTROL_TYPE_HYPERLINK, {"static_text", "screen", "font_name", "bk_color", "text_color", "font_height",
                                             "font_italic", "font_wieght"}},
        {COLLECTIVE_CONTROL_TYPE_EDIT, {"bk_color", "bk_alarm_color", "bk_alarm_color2", "bk_alarm_color3", "bk_alarm_color4",
                                        "alarm", "alarm2", "alarm3", "alarm4", "text_color", "edit_color", "font_name",
                                        "font_height", "font_italic", "font_wieght", "show_unit"}},
        {COLLECTIVE_CONTROL_TYPE_ANALOG_METER, {"range_min", "range_max"}},
        {COLLECTIVE_CONTROL_TYPE_KNOB, {"range_min", "range_max", "scale_major", "scale_minor", "color_theme", "pointer_style",
                                        "range_color_left1", "range_color_right1", "range_color_min1", "range_color_max1",
                                        "range_color_enable1", "range_color_left2", "range_color_right2", "range_color_min2",
                                        "range_color_max2", "range_color_enable2", "range_color_left3", "range_color_right3",
                                        "range_color_min3", "range_color_max3", "range_color_enable3"}},
        {COLLECTIVE_CONTROL_TYPE_SLIDE, {"range_min", "range_max", "scale_major", "scale_minor", "color_theme", "color_fill",
                                         "fill_enable", "reverse_filling", "reverse_scale"}},
        {COLLECTIVE_CONTROL_TYPE_BUTTON, {"labels_enable", "value_threshold", "value_on", "value_off", "style", "color_thumb",
                                          "show_thumb", "color_thumb_gradient", "color_on", "color_on_gradient", "color_off",
                                          "color_off_gradient", "name_turn_on", "name_turn_off"}},
        {COLLECTIVE_CONTROL_TYPE_WIND, {"show_value", "show_inverted"}},
        {COLLECTIVE_CONTROL_TYPE_GRAPH, {"show_info", "show_legend", "show_desc", "show_min_max", "time_span", "time_mode",
                                         "time_min", "time_max", "time_scroll_pos", "time_step", "time_window", "show_seconds",
                                         "header_name", "header_print_only", "header_font_height", "header_font_name",
                                         "header_font_italic", "header_font_weight", "footer_name", "footer_print_only",
                                         "footer_font_height", "footer_font_name", "footer_font_italic", "footer_font_weight"}},
        {"COLLECTIVE_CONTROL_TYPE_NI_KNOB", {}},
    };
    for (const type_keys &c : cases) {
        CCollectiveScreen screen;
        // A variable is given to all the types, because a knob without one would be dropped by the
        // reading further down.
        screen.records.push_back(Record(c.type, "S/v"));
        CConfigTree tree;
        ASSERT_TRUE(CCollectiveScreen::SaveConfig(screen, tree));
        cfg_iter_t it;
        // A single record is named by the current second itself. The lists hold the values of the
        // control's own section; its variables lie in the var_names subsection and are not among
        // them.
        ASSERT_TRUE(cfg_values_begin(tree.Tree(), "control/1800000000", &it)) << c.type;
        std::vector<std::string> written;
        while (cfg_iter_next(&it)) written.emplace_back(cfg_iter_key(&it));
        std::vector<std::string> expected = common;
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
        // Both lists are sorted, so the test fixes which keys are written but not their order in
        // the file.
        std::sort(written.begin(), written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected) << c.type;

        // And each reads back to the record written.
        CCollectiveScreen back;
        // The tree goes through its text form, so quoting and number formats are part of the round
        // trip.
        ASSERT_TRUE(Read(Text(tree), back));
        ASSERT_EQ(back.records.size(), 1u) << c.type;
        CConfigTree again;
        ASSERT_TRUE(CCollectiveScreen::SaveConfig(back, again));
        // The texts can be compared directly because the clock stands still: the second save gives
        // its sections the same names as the first.
        EXPECT_EQ(Text(again), Text(tree)) << c.type;
    }
}
