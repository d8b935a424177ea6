// The graph settings dialog over a data file written by the database layer: the initial names
// (prefixes, older "_res" versions, comments after their series), the series colours, the
// profile keys in "vqxc.cfg", a profile's axis range shown in the user's unit, the axis-range
// dialog's numbers and its conversion back, the closing rules; the description dialog's fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "controls/client_config.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_graph_axis_dialog.h"
#include "logdata/log_graph_desc_dialog.h"
#include "logdata/log_graph_dialog.h"
#include "logdata/log_graph_profile.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/logdata_host.h"
#include "logdata_test_files.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using namespace logdata_test;

// Drives the graph settings dialog and its helper dialogs through scripted user input, against a
// small data file and a configuration file written anew for each test. Prepare ties a dialog to
// the fixture's database, tables and configuration and fixes its clock and random source, so
// colours and ranges come out the same on each run. A script has to be built before the dialog
// opens; its look steps copy the state of the controls into locals, and the expectations follow
// once DoModal has returned. Separate tests call the number parser, the font defaults and the
// colour choice directly.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// The client's decimal separator and temperature unit for one test.
struct gdlg_units {
    // These initializers run before the constructor's body, so they still read the old values that
    // the destructor puts back.
    char separator = GetClientConfig()->GetDecimalSeparator();
    int temp = GetClientConfig()->GetTempUnit();
    gdlg_units(char sep, int unit)
    {
        GetClientConfig()->SetDecimalSeparator(sep);
        GetClientConfig()->SetTempUnit(unit);
    }
    // The client's configuration is shared by the whole process. Restoring it in a destructor also
    // covers a test that an ASSERT leaves early.
    ~gdlg_units()
    {
        GetClientConfig()->SetDecimalSeparator(separator);
        GetClientConfig()->SetTempUnit(temp);
    }
};

// Reads one column of a list, top to bottom. Column 0 is the name; in the axis list, columns 2 and
// 3 are the minimum and the maximum.
QStringList gdlg_rows(vqxw::dialog &d, unsigned list, int column = 0)
{
    QStringList rows;
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) rows << tree->topLevelItem(i)->text(column);
    return rows;
}

// Clears the selection first, so exactly the given rows end up highlighted. The rows must exist,
// because topLevelItem gives null past the end.
void gdlg_highlight(vqxw::dialog &d, unsigned list, std::initializer_list<int> rows)
{
    auto *tree = d.Control<QTreeWidget>(list);
    tree->clearSelection();
    for (int r : rows) tree->topLevelItem(r)->setSelected(true);
}

class GraphDialogTest : public ::testing::Test {
protected:
    // Writes the tables, closes the file and opens it again, so the dialog works on what was
    // stored rather than on the writer's state. An ASSERT that fails here keeps the test body from
    // running.
    void SetUp() override
    {
        // The process number and the test's name keep tests that run side by side out of each
        // other's directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("gdlg-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        const std::string file = (dir_ / "data.fdb").string();
        {
            vqxdb_t db;
            ASSERT_TRUE(open_file(&db, file));
            // Two samples an hour apart. The later one, kT0 + 3600, is the newest time that the
            // tests further down expect as the end of the range and as a series' state.
            const std::vector<std::vector<uint8_t>> h{history_record(kT0, 200), history_record(kT0 + 3600, 250)};
            const std::vector<std::vector<uint8_t>> x{text_record(kT0 + 60, "start")};
            // The chain stops at the first append that fails, because && skips the calls after it;
            // one check at the end then covers all seven.
            bool ok = append(&db, VQXDB_TYPE_DATA, "s/ko/T", kTempInfo, h);
            ok = ok && append(&db, VQXDB_TYPE_DATA, "s/ko/T_res1", kTempInfo, h);
            ok = ok && append(&db, VQXDB_TYPE_DATA, "s/ko/EVENT", kTempInfo, h);
            ok = ok && append(&db, VQXDB_TYPE_DATA, "s/ko/lat", kLatInfo, h);
            ok = ok && append(&db, VQXDB_TYPE_TEXT, "s/ko/komentarz", nullptr, x);
            ok = ok && append(&db, VQXDB_TYPE_DATA, "s/wilg", kTemp2Info, h);
            ok = ok && append(&db, VQXDB_TYPE_DATA, "s/T_res2", kTempInfo, h);
            ASSERT_TRUE(ok);
            ASSERT_EQ(vqxdb_close(&db), 0);
        }
        ASSERT_TRUE(open_file(&db_, file));
        cfg_path_ = (dir_ / "vqxc.cfg").string();
        {
            // The inner scope closes the stream, so the text is on disk before Load reads the
            // file.
            std::ofstream f(cfg_path_);
            f << "/options\nvqxc-log 0\n";
        }
        ASSERT_EQ(config_.Load(cfg_path_.c_str(), false), 0);
        tables_ = std::make_unique<CLogDataTablesOfDb>(&db_);
    }
    void TearDown() override
    {
        // The tables hold a pointer to db_, so they go before the database is closed, and the
        // directory goes last, when the file is no longer open.
        tables_.reset();
        vqxdb_close(&db_);
        std::error_code ec;
        // The form with an error code does not throw on failure, which matters because the cleanup
        // also runs after a test that has failed.
        std::filesystem::remove_all(dir_, ec);
    }
    // The dialog keeps plain pointers to the fixture's members, so it must not outlive the test. A
    // test calls this first and then changes single members.
    void Prepare(CDialogLogDataGraph &d)
    {
        d.m_database = &db_;
        d.m_tables = tables_.get();
        d.m_config = &config_;
        // The background is black, which leaves red, the palette's first colour, free for the
        // first series.
        d.m_background = 0;
        // The clock stands two hours after kT0, one hour past the newest sample, so presets that
        // count back from now do not depend on the day of the run.
        d.m_clock = [] { return int64_t{kT0 + 7200}; };
        // Random colour tries come out as 0, which is black.
        d.m_random = [] { return 0u; };
    }
    // The file's "/profiles/graph" sections.
    std::string GraphSections() const
    {
        // Reads the file itself and not config_, so it shows what really reached the disk.
        std::ifstream f(cfg_path_);
        std::string line, out;
        bool in = false;
        while (std::getline(f, line)) {
            // A line starting with a slash opens a section and decides whether its lines are kept
            // until the next such line. Limiting rfind to position 0 makes it a test for the
            // prefix.
            if (!line.empty() && line[0] == '/') in = line.rfind("/profiles/graph", 0) == 0;
            if (in) out += line + "\n";
        }
        return out;
    }

    std::filesystem::path dir_;
    std::string cfg_path_;
    vqxdb_t db_{};
    CClientConfig config_;
    // A pointer, so that TearDown can destroy the tables while the database is still open.
    std::unique_ptr<CLogDataTablesOfDb> tables_;
};

} // namespace

// The parser returns a whole number scaled by ten to the power of decimals, so "-0,5" with one
// decimal is -5 and "3" with two is 300.
TEST(LogGraphAxisNumber, ReadsTheLimitsAsTheDialogDoes)
{
    struct number_case {
        const char *text;
        char separator;
        int decimals;
        bool ok;
        int32_t value;
    };
    // The range has to hold after scaling as well: "214748365" with one decimal would become
    // 2147483650, just above 2147483647. The last case has 22 decimals, of which all but the first
    // must be dropped without overflowing. An empty text and a lone minus count as zero, not as
    // errors.
    const number_case cases[] = {
        {"-0,5", ',', 1, true, -5},
        {"12,25", ',', 1, true, 122}, // extra decimals cut off
        {"3", ',', 2, true, 300},
        {"", ',', 1, true, 0},
        {"-", ',', 1, true, 0},
        {",5", ',', 1, true, 5},
        {"1.5", '.', 1, true, 15},
        {"1,2,3", ',', 1, false, 0},  // two separators
        {"1-2", ',', 1, false, 0},    // a minus after the first character
        {"--1", ',', 1, false, 0},
        {"1.5", ',', 1, false, 0},    // not the client's separator
        {" 1", ',', 1, false, 0},
        {"2147483647", ',', 0, true, 2147483647},
        {"-2147483647", ',', 0, true, -2147483647},
        {"2147483648", ',', 0, false, 0},    // more than 32 bits
        {"99999999999999999999", ',', 0, false, 0},
        {"214748365", ',', 1, false, 0},     // fits, but not once scaled
        {"0,0000000000000000000001", ',', 1, true, 0},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(c.text);
        // 77 is not among the expected values, so a call that reports success without writing the
        // result is caught.
        int32_t value = 77;
        EXPECT_EQ(GraphAxisParseNumber(c.text, c.separator, c.decimals, &value), c.ok);
        // What the output holds after a refusal is not part of the check.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(LogGraphAxisDialog, AcceptsRefusesAndTheAutomaticFlag)
{
    // The comma is set explicitly, because both the texts shown and the texts typed below use it.
    gdlg_units units(',', 0);
    // For a refused input, out_min and out_max are the starting 10 and 50, since the members must
    // stay as they were.
    struct dialog_case {
        const char *name;
        const char *min;
        const char *max;
        bool automatic;
        int result;
        QString box; // the first box shown
        int32_t out_min, out_max;
    };
    const QString bad = QStringLiteral("Wprowadź poprawną liczbę !");
    const QString order = QStringLiteral("Wartość minimum musi być mniejsza od maksimum !");
    const dialog_case cases[] = {
        {"comma", "-0,5", "2,0", false, vqxw::IDOK, QString(), -5, 20},
        {"two separators", "1,2,3", "5", false, vqxw::IDCANCEL, bad, 10, 50},
        {"minus later", "1-", "5", false, vqxw::IDCANCEL, bad, 10, 50},
        {"overflow", "0", "99999999999", false, vqxw::IDCANCEL, bad, 10, 50},
        {"equal", "3", "3", false, vqxw::IDCANCEL, order, 10, 50},
        {"reversed", "4", "3", false, vqxw::IDCANCEL, order, 10, 50},
        {"reversed automatic", "4", "3", true, vqxw::IDOK, QString(), 40, 30},
    };
    for (const dialog_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogDataGraphAxisRange d;
        d.m_axisName = QStringLiteral("t");
        d.m_unit = QStringLiteral("°C");
        // With one decimal, the stored 10 and 50 are shown as "1,0" and "5,0".
        d.m_min = 10;
        d.m_max = 50;
        d.m_decimals = 1;
        QString title, min_text, max_text;
        bool edits_on = false, edits_off_after_auto = false;
        // The same steps serve accepted and refused input. An accepted OK ends the dialog there;
        // after a refused one it stays open and the Cancel that follows closes it, which is why
        // those cases expect IDCANCEL.
        vqxw::dialog_script::run user;
        // This look comes before the fields are filled, so it sees the values the dialog started
        // with.
        user.look([&](vqxw::dialog &dlg) {
                title = dlg.Control<QGroupBox>(1096u)->title();
                min_text = dlg.Control<QLineEdit>(1092u)->text();
                max_text = dlg.Control<QLineEdit>(1093u)->text();
                edits_on = dlg.Control<QLineEdit>(1092u)->isEnabled();
            })
            .fill(1092u, QString::fromUtf8(c.min))
            .fill(1093u, QString::fromUtf8(c.max))
            .check(1091u, c.automatic)
            .look([&](vqxw::dialog &dlg) { edits_off_after_auto = !dlg.Control<QLineEdit>(1093u)->isEnabled(); })
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        // Collects the message boxes, so that a refusal can be checked by its text and does not
        // wait for a user.
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(title, QStringLiteral("t: zakres osi Y"));
        EXPECT_EQ(min_text, QStringLiteral("1,0"));
        EXPECT_EQ(max_text, QStringLiteral("5,0"));
        EXPECT_TRUE(edits_on);
        // Ticking the automatic range has to disable the fields; without it they stay open for
        // input.
        EXPECT_EQ(edits_off_after_auto, c.automatic);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.box);
            EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
        }
        // In the automatic case the reversed 4 and 3 are taken as 40 and 30, so the rule that the
        // minimum is below the maximum holds only for a range set by hand.
        EXPECT_EQ(d.m_min, c.out_min);
        EXPECT_EQ(d.m_max, c.out_max);
        EXPECT_EQ(d.m_auto, c.automatic && c.result == vqxw::IDOK);
    }
}

// Heights are negative, which in the logical font convention means the height of the characters in
// pixels.
TEST(LogGraphDescDialog, FontHeightsAndTheFontDialog)
{
    struct font_case {
        int dialog_pixels;
        int32_t height;
        bool header;
        int32_t expected;
    };
    // A height of 0 asks for the default: the dialog font's pixels, but at least 32 for a header
    // and 19 for a footer. So 13 pixels give -32 or -19, while 40 gives -40 for a header and 25
    // gives -25 for a footer. A height other than 0 stays even below those minimums, as -5 does.
    const font_case cases[] = {
        {13, 0, true, -32}, {13, 0, false, -19}, {31, 0, true, -32}, {32, 0, true, -32},
        {40, 0, true, -40}, {18, 0, false, -19}, {19, 0, false, -19}, {25, 0, false, -25},
        {13, -20, true, -20}, {13, -5, false, -5}, // a font of its own is kept
    };
    for (const font_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialog_pixels << " " << c.height << " " << c.header);
        QFont dialog_font(QStringLiteral("DejaVu Sans"));
        dialog_font.setPixelSize(c.dialog_pixels);
        graph_logfont f{c.height, "Arial", 0, 400};
        // The font is changed in place, and only its height is compared afterwards.
        GraphDefaultTitleFont(f, dialog_font, c.header);
        EXPECT_EQ(f.height, c.expected);
    }

    // The dialog: the texts and flags come back; the font button runs Qt's dialog through the
    // runner (accepted: the font it started with).
    CDialogLogDataGraphDesc d;
    d.m_header = QStringLiteral("Kocioł");
    d.m_headerFont = {-40, "DejaVu Sans", 1, 700};
    // A footer without a font of its own, which has to come back with the default height.
    d.m_footerFont = {0, "", 0, 0};
    vqxw::dialog_script::run user;
    // Button 2759 opens the font dialog on top of this one. That dialog is answered by the second
    // run, and these steps go on once it has closed.
    user.fill(2758u, QStringLiteral("Stopka 1")).check(2757u, true).press(2759u).press(vqxw::IDOK);
    vqxw::dialog_script::run font_box;
    font_box.press(vqxw::IDOK);
    vqxw::dialog_script script{user, font_box};
    ASSERT_EQ(d.DoModal(), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[1].result, QDialog::Accepted);
    EXPECT_EQ(d.m_header, QStringLiteral("Kocioł"));
    EXPECT_EQ(d.m_footer, QStringLiteral("Stopka 1"));
    // Only box 2757 was ticked, so the header's flag has to change and the footer's must not.
    EXPECT_TRUE(d.m_headerPrintOnly);
    EXPECT_FALSE(d.m_footerPrintOnly);
    EXPECT_EQ(d.m_headerFont.height, -40);
    EXPECT_STREQ(d.m_headerFont.face, "DejaVu Sans");
    EXPECT_EQ(d.m_headerFont.italic, 1);
    EXPECT_EQ(d.m_headerFont.weight, 700);
    // The default depends on the dialog's own font, so only the lower limit of 19 pixels is
    // certain.
    EXPECT_LE(d.m_footerFont.height, -19);
}

TEST(LogGraphColours, PaletteDistancesAndTheLastResort)
{
    // random is the value that each random try returns, which makes the fallback after the palette
    // predictable.
    struct colour_case {
        const char *name;
        std::vector<uint32_t> taken;
        uint32_t bg;
        bool strong;
        uint32_t random;
        uint32_t expected;
    };
    // Listed in the order of preference that the cases rely on: with nothing in the way the first
    // entry, red, is chosen, and green follows when red is ruled out.
    const uint8_t palette[42][3] = {
        {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {255, 0, 255},   {0, 255, 255},
        {128, 0, 0},     {0, 128, 0},     {0, 0, 128},     {128, 128, 0},   {128, 0, 128},   {0, 128, 128},
        {64, 0, 0},      {0, 64, 0},      {0, 0, 64},      {64, 64, 0},     {64, 0, 64},     {0, 64, 64},
        {176, 0, 0},     {0, 176, 0},     {0, 0, 176},     {176, 176, 0},   {176, 0, 176},   {0, 176, 176},
        {255, 128, 128}, {128, 255, 128}, {128, 128, 255}, {255, 255, 128}, {255, 128, 255}, {128, 255, 255},
        {64, 128, 128},  {128, 64, 128},  {128, 128, 64},  {64, 64, 128},   {64, 128, 64},   {128, 64, 64},
        {176, 128, 128}, {128, 176, 128}, {128, 128, 176}, {176, 176, 128}, {176, 128, 176}, {128, 176, 176}};
    // Every palette colour and black (the random tries give 0) taken.
    std::vector<uint32_t> palette_and_black{0};
    // Colours are packed with red in the lowest byte, then green, then blue, so (255, 255, 128)
    // becomes 0x80FFFF.
    for (const auto &c : palette)
        palette_and_black.push_back(static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) |
                                    (static_cast<uint32_t>(c[2]) << 16));
    // Distance is the sum of the differences of the three channels. 0x000AF0 is red 240 and green
    // 10, only 15 + 10 = 25 from pure red, so red counts as taken. In the strong case, (255, 255,
    // 128) is the first palette entry that lies 638 from black. When the palette and the random
    // tries are used up, the result is white on black and black on white.
    const colour_case cases[] = {
        {"black background", {}, 0x000000, false, 0, kRed},
        {"red taken", {kRed}, 0x000000, false, 0, kGreen},
        {"near red taken", {0x000AF0}, 0x000000, false, 0, kGreen},
        {"red background", {}, 0x0000FF, false, 0, kGreen},
        {"strong on black", {}, 0x000000, true, 0, 0x80FFFF /* (255, 255, 128): 638 from black */},
        {"exhausted on black", palette_and_black, 0x000000, false, 0, 0xFFFFFF},
        {"exhausted on white", palette_and_black, 0xFFFFFF, false, 0, 0x000000},
    };
    for (const colour_case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t r = c.random;
        // Nothing is taken from a series list here (the null argument), so the taken colours come
        // from the case alone.
        EXPECT_EQ(PickSeriesColour(c.strong, c.taken, nullptr, c.bg, [r] { return r; }), c.expected);
    }
}

TEST_F(GraphDialogTest, InitialNamesPrefixesOlderVersionsAndCommentColours)
{
    struct names_case {
        const char *name;
        std::vector<std::string> initial;
        QStringList selected;
        std::vector<uint32_t> colours;
    };
    // In the first case the comment "s/ko/komentarz" repeats red and uses up no palette colour,
    // while the older version of the temperature takes green as a series of its own.
    const names_case cases[] = {
        // Every table under the prefix but the events and the positions; the comment takes the
        // colour of its temperature, the others the palette from red.
        {"prefix", {"s/ko/"}, {"s/ko/T", "s/ko/T_res1", "s/ko/komentarz"}, {kRed, kGreen, kRed}},
        // A table with its older versions, which come first.
        {"older versions", {"s/ko/T"}, {"s/ko/T_res1", "s/ko/T"}, {kRed, kGreen}},
        {"missing", {"s/nic"}, {}, {}},
    };
    for (const names_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogDataGraph d;
        Prepare(d);
        d.m_initialNames = c.initial;
        QStringList selected, available, buttons;
        std::vector<uint32_t> colours;
        // Starts as true, so the later check for false proves that the box was really read.
        bool variables = true;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &) {
                selected = gdlg_rows(d, 1044);
                available = gdlg_rows(d, 1043);
                // The colours are read from the dialog's rows, because the text of the list does
                // not carry them.
                for (const GraphSeriesChoice &r : d.SelectedRows()) colours.push_back(r.colour);
                variables = d.Control<QCheckBox>(2762u)->isChecked();
                // Buttons 1 and 2 are OK and Cancel. Opened on its own the dialog names them
                // "Pokaż" and "Zamknij"; the configuration form further down has other captions.
                buttons << d.Control<QPushButton>(1u)->text() << d.Control<QPushButton>(2u)->text();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(colours, c.colours);
        EXPECT_FALSE(variables);
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Pokaż"), QStringLiteral("Zamknij")}));
        // Positions cannot be charted and are not offered at all. Events are merely left out of
        // the prefix's choice and can still be picked by hand.
        EXPECT_FALSE(available.contains(QStringLiteral("s/ko/lat")));
        EXPECT_TRUE(available.contains(QStringLiteral("s/ko/EVENT")));
        // A chosen series has to leave the list of available ones, otherwise it could be added
        // twice.
        for (const QString &s : selected) EXPECT_FALSE(available.contains(s));
    }
}

TEST_F(GraphDialogTest, CurrentVariablesAreOfferedWhenTheChartHasOne)
{
    CDialogLogDataGraph d;
    Prepare(d);
    // The second field is the variable's kind. The first entry is the one expected to be offered;
    // the second is kept out as a time and the third by its kind 3.
    d.m_siteVariables = [] {
        return std::vector<log_site_variable_t>{{"s/zm/t", 0, kTempInfo},
                                                {"s/zm/czas", 0, "x3.0|s|888|36|4|0|0|0|0|0"},
                                                {"s/zm/tekst", 3, kTempInfo}};
    };
    QStringList before, after;
    vqxw::dialog_script::run user;
    // The list is read before and after the box is ticked, which shows that the variables come
    // from the box and are not there from the start.
    user.look([&](vqxw::dialog &) { before = gdlg_rows(d, 1043); })
        .check(2762u, true)
        .look([&](vqxw::dialog &) { after = gdlg_rows(d, 1043); })
        .look([&](vqxw::dialog &) {
            // The selection is emptied first, so that button 1045 moves over just the variable
            // looked for.
            d.Control<QTreeWidget>(1043u)->clearSelection();
            for (int i = 0; i < d.Control<QTreeWidget>(1043u)->topLevelItemCount(); ++i)
                if (d.Control<QTreeWidget>(1043u)->topLevelItem(i)->text(0) == QStringLiteral("s/zm/t"))
                    d.Control<QTreeWidget>(1043u)->topLevelItem(i)->setSelected(true);
        })
        .press(1045u)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    EXPECT_EQ(d.DoModal(), vqxw::IDOK);
    EXPECT_FALSE(before.contains(QStringLiteral("s/zm/t")));
    // Not the kinds 3-5 nor the time.
    EXPECT_TRUE(after.contains(QStringLiteral("s/zm/t")));
    EXPECT_FALSE(after.contains(QStringLiteral("s/zm/czas")));
    EXPECT_FALSE(after.contains(QStringLiteral("s/zm/tekst")));
    // No stored table was chosen, so a single site variable is enough for OK to be accepted.
    ASSERT_EQ(d.m_series.Series().size(), 1u);
    EXPECT_EQ(d.m_series.Series()[0]->variable, 1);
    EXPECT_TRUE(d.m_series.HasVariableSeries());

    // Opened again with that series: the box is on and the variables are listed.
    CDialogLogDataGraph again;
    Prepare(again);
    again.m_siteVariables = d.m_siteVariables;
    // The series are copied before the dialog opens, since it reads them while setting itself up.
    again.m_series.CopyFrom(d.m_series);
    bool on = false;
    QStringList selected;
    vqxw::dialog_script::run look;
    look.look([&](vqxw::dialog &) {
            on = again.Control<QCheckBox>(2762u)->isChecked();
            selected = gdlg_rows(again, 1044);
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script2{look};
    again.DoModal();
    EXPECT_TRUE(on);
    // The variable has no table in the file, so it can only be listed here because the box was
    // turned on for it.
    EXPECT_EQ(selected, QStringList{QStringLiteral("s/zm/t")});
}

TEST_F(GraphDialogTest, ProfileKeysInTheFileAndTheRangeCheck)
{
    CDialogLogDataGraph d;
    Prepare(d);
    // This brings in "s/ko/T_res1" as well, which is why the expected profile has two series, red
    // as 255 and green as 65280.
    d.m_initialNames = {"s/ko/T"};
    d.m_preset = 1;
    d.m_start = kT0;
    d.m_end = kT0 + 3600;
    vqxw::dialog_script::run user;
    // In order: the header's text, the box for seconds, the axis highlighted, its range dialog
    // through button 1084, and the profile saved through button 1080.
    user.fill(2756u, QStringLiteral("Kocioł 1"))
        .check(2763u, true)
        .look([&](vqxw::dialog &) {
            // The temperature axis with a range of its own.
            gdlg_highlight(d, 1083, {0});
        })
        .press(1084u)
        .press(1080u)
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script::run axis;
    // With one decimal these become -100 and 305, the numbers expected in the file.
    axis.check(1091u, false).fill(1092u, QStringLiteral("-10,0")).fill(1093u, QStringLiteral("30,5")).press(vqxw::IDOK);
    vqxw::dialog_script::run name;
    name.fill(CDialogLogDataProfileSave::IDC_NAME, QStringLiteral("Kocioł")).press(vqxw::IDOK);
    // The runs are handed out as the dialogs open: the settings first, then the axis range, then
    // the profile's name.
    vqxw::dialog_script script{user, axis, name};
    gdlg_units units(',', 0);
    // The fixture's configuration is an object apart from the client's that units changes, so it
    // gets the separator separately.
    config_.SetDecimalSeparator(',');
    // The settings are cancelled, yet the profile must be in the file: saving a profile writes at
    // once and does not wait for OK.
    EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(script.dialogs().size(), 3u);
    // In the order they ended: the axis range, the name, the settings dialog.
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    EXPECT_EQ(script.dialogs()[1].result, vqxw::IDOK);
    // Keys as the dialog writes them (the file lists a section's keys in order of name).
    // Keys as the dialog writes them (the file lists a section's keys in order of name and quotes
    // a value with a space).
    const auto q = [](const std::string &v) { return v.find(' ') != std::string::npos ? '"' + v + '"' : v; };
    // Font names and heights depend on the machine, so they are taken from the dialog and only
    // their place in the file is checked.
    const std::string header_face(d.m_headerFont.face), footer_face(d.m_footerFont.face);
    std::string expected = "/profiles/graph/NOW\nfooter_font_height " + std::to_string(d.m_footerFont.height) +
                           "\nfooter_font_italic 0\nfooter_font_name " + q(footer_face) +
                           "\nfooter_font_weight " + std::to_string(d.m_footerFont.weight) +
                           "\nfooter_name \nfooter_print_only 0\nfrom " + std::to_string(kT0) +
                           "\nheader_font_height " + std::to_string(d.m_headerFont.height) +
                           "\nheader_font_italic 0\nheader_font_name " + q(header_face) +
                           "\nheader_font_weight " + std::to_string(d.m_headerFont.weight) +
                           "\nheader_name \"Kocioł 1\"\nheader_print_only 0\nname Kocioł\nshow_seconds 1\ntimespan 1\nto " +
                           std::to_string(kT0 + 3600) +
                           "\n/profiles/graph/NOW/axis/0\nauto 0\nmax 305\nmin -100\nname t\n"
                           "/profiles/graph/NOW/series/0000\ncolor 255\nis_var 0\npos -1\ntype 2\nvar s/ko/T_res1\n"
                           "/profiles/graph/NOW/series/0001\ncolor 65280\nis_var 0\npos -1\ntype 2\nvar s/ko/T\n";
    std::string file = GraphSections();
    // The section is named by the time of the save.
    const size_t id_at = std::string("/profiles/graph/").size();
    // The section's name is whatever stands between the prefix and the end of the first line.
    const std::string id = file.substr(id_at, file.find('\n') - id_at);
    // Replaces the placeholder in each section header. The loop ends because the inserted name
    // does not contain "NOW" itself.
    for (size_t at; (at = expected.find("NOW")) != std::string::npos;) expected.replace(at, 3, id);
    EXPECT_EQ(file, expected);
    // The dialog's own font, at least 32 and 19 pixels high.
    EXPECT_LE(d.m_headerFont.height, -32);
    // Heights are negative, so being at least 19 pixels high means being less than or equal to
    // -19.
    EXPECT_LE(d.m_footerFont.height, -19);
}

TEST_F(GraphDialogTest, ALoadedAxisRangeIsShownInThePreferredUnit)
{
    {
        std::ofstream f(cfg_path_);
        f << "/options\nvqxc-log 0\n/profiles/graph/100\nname Stary\ntimespan 1\nfrom " << kT0 << "\nto " << kT0 + 60
          << "\nheader_name Nag\n/profiles/graph/100/series/0000\nvar s/ko/T\ncolor 255\n"
             "/profiles/graph/100/series/0001\nvar s/wilg\n"
             "/profiles/graph/100/axis/0\nname t\nauto 0\nmin -100\nmax 300\n";
    }
    // Loaded again because SetUp had read the file before this profile was written to it.
    ASSERT_EQ(config_.Load(cfg_path_.c_str(), false), 0);
    // Changes only how values are shown and typed; the profile's -100 and 300 stay tenths of a
    // degree Celsius.
    gdlg_units units(',', 3); // Fahrenheit
    CDialogLogDataGraph d;
    Prepare(d);
    QStringList selected, mins, maxes;
    QString header;
    int64_t start = 0;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &) {
            // Changing a combo box from code does not emit its activated signal, so the profile is
            // loaded by an explicit call.
            auto *list = d.Control<QComboBox>(1079u);
            list->setCurrentIndex(list->findText(QStringLiteral("Stary")));
            d.LoadProfile();
            selected = gdlg_rows(d, 1044);
            mins = gdlg_rows(d, 1083, 2);
            maxes = gdlg_rows(d, 1083, 3);
            header = d.Control<QLineEdit>(2756u)->text();
        })
        .look([&](vqxw::dialog &) { gdlg_highlight(d, 1083, {0}); })
        .press(1084u)
        .look([&](vqxw::dialog &) {
            mins << gdlg_rows(d, 1083, 2);
            maxes << gdlg_rows(d, 1083, 3);
        })
        .press(vqxw::IDOK);
    // The axis dialog shows the loaded range in °F and gives one in °F back.
    QString shown_min, unit;
    // Answers the dialog that button 1084 opens. The look has to come before the fields are
    // overwritten.
    vqxw::dialog_script::run axis;
    axis.look([&](vqxw::dialog &a) {
            shown_min = a.Control<QLineEdit>(1092u)->text();
            unit = a.Control<QLabel>(1094u)->text();
        })
        .check(1091u, false)
        .fill(1092u, QStringLiteral("32,0"))
        .fill(1093u, QStringLiteral("212,0"))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user, axis};
    // OK is needed here, because it is what passes the rows and axes on to m_series, which is
    // checked below.
    ASSERT_EQ(d.DoModal(), vqxw::IDOK);
    start = d.m_start;
    // A series row without a colour is skipped.
    EXPECT_EQ(selected, QStringList{QStringLiteral("s/ko/T")});
    EXPECT_EQ(header, QStringLiteral("Nag"));
    // -100 is -10.0 °C, and -10 * 1.8 + 32 gives 14.0 °F; likewise 30.0 °C gives 86.0 °F.
    EXPECT_EQ(mins, (QStringList{QStringLiteral("14,0"), QStringLiteral("32,0")}));
    EXPECT_EQ(maxes, (QStringList{QStringLiteral("86,0"), QStringLiteral("212,0")}));
    EXPECT_EQ(shown_min, QStringLiteral("14,0"));
    ASSERT_EQ(d.m_series.Axes().size(), 1u);
    EXPECT_EQ(unit.toStdString(), d.m_series.Axes()[0]->unit_name);
    EXPECT_EQ(unit, QStringLiteral("°F"));
    EXPECT_EQ(start, kT0);
    EXPECT_EQ(d.m_profileName, QStringLiteral("Stary"));
    // Back in the stored unit: 0.0 and 100.0 °C.
    ASSERT_EQ(d.m_series.Axes().size(), 1u);
    EXPECT_EQ(d.m_series.Axes()[0]->auto_range, 0);
    EXPECT_EQ(d.m_series.Axes()[0]->view_min, 0);
    // 212 °F is 100.0 °C, stored as 1000 tenths; the 32 °F of the minimum becomes 0.
    EXPECT_EQ(d.m_series.Axes()[0]->view_max, 1000);
}

TEST_F(GraphDialogTest, ClosingRulesAndTheCallersSeries)
{
    // No series: 5078, the dialog stays.
    {
        CDialogLogDataGraph d;
        Prepare(d);
        vqxw::dialog_script::run user;
        // The first press has to be refused, so a Cancel follows to end the dialog.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie wybrano żadnych kolumn !"));
        // Counts the presses that left the dialog open, here the OK without any series.
        EXPECT_EQ(script.dialogs()[0].refused, 1);
    }
    // A length that is no number: the field's box, the dialog stays.
    {
        CDialogLogDataGraph d;
        Prepare(d);
        d.m_initialNames = {"s/ko/T"};
        vqxw::dialog_script::run user;
        // Box 1427 turns on the fixed length, so that the text in 1428 is checked at all.
        user.check(1427u, true).fill(1428u, QStringLiteral("12x")).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
    }
    // The configuration form: "OK" and "Anuluj"; Cancel leaves the caller's series as they were,
    // OK gives the rows' order as the series' order and the tables' newest times.
    CGraphSeriesList series;
    // The caller's own series, in blue. It has to survive a Cancel untouched and keep its colour
    // after OK.
    ASSERT_NE(series.AddSeries(nullptr, &db_, "s/wilg", 2, false, 0, kBlue), nullptr);
    log_graph_settings_t settings;
    settings.initial_names = {"s/ko/T"};
    QStringList buttons;
    // Before the move the rows are "s/wilg", "s/ko/T_res1" and "s/ko/T". Moving row 2 up twice
    // with button 1047 puts "s/ko/T" first and leaves the other two in their order.
    const auto reorder = [&](vqxw::dialog_script::run &user) {
        user.look([&](vqxw::dialog &d) {
                buttons = {d.Control<QPushButton>(1u)->text(), d.Control<QPushButton>(2u)->text()};
                gdlg_highlight(d, 1044, {2});
            })
            .press(1047u)
            .press(1047u);
    };
    {
        vqxw::dialog_script::run user;
        reorder(user);
        user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_FALSE(LogDataGraphSettingsDialog(nullptr, nullptr, &db_, true, settings, series));
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Anuluj")}));
        // Neither the added tables nor the new order may have reached the caller's list.
        ASSERT_EQ(series.Series().size(), 1u);
        EXPECT_EQ(series.Series()[0]->name, "s/wilg");
    }
    {
        vqxw::dialog_script::run user;
        reorder(user);
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        // Starts from the same series as the cancelled round, which is only possible because that
        // round changed nothing.
        ASSERT_TRUE(LogDataGraphSettingsDialog(nullptr, nullptr, &db_, false, settings, series));
    }
    std::vector<std::string> names;
    std::vector<int32_t> orders, states;
    for (const CGraphSeries *s : series.Series()) {
        names.push_back(s->name);
        orders.push_back(s->order);
        states.push_back(s->state);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"s/ko/T", "s/wilg", "s/ko/T_res1"}));
    // The order is the row's number after the moves, not the order in which the series were added.
    EXPECT_EQ(orders, (std::vector<int32_t>{0, 1, 2}));
    // The whole range ends at the newest sample, which is each table's newest time.
    EXPECT_EQ(settings.end, kT0 + 3600);
    EXPECT_EQ(states, (std::vector<int32_t>{kT0 + 3600, kT0 + 3600, kT0 + 3600}));
    // The owner data carries the series' colour, so blue here means that the edit did not pick a
    // new one.
    EXPECT_EQ(series.GetSeriesOwnerData("s/wilg", 2, false), kBlue);
}

TEST_F(GraphDialogTest, TheChartsConfigurationTakesTheResultOnlyOnOk)
{
    CGraphModel chart;
    // Because the range is a set one, the start and end must come back unchanged in both cases
    // below.
    chart.m_timeMode = 1; // the range as set
    chart.m_database = &db_;
    chart.m_dataStart = kT0;
    chart.m_dataEnd = kT0 + 3600;
    chart.m_header.text = "Stary";
    ASSERT_NE(chart.m_series.AddSeries(nullptr, &db_, "s/wilg", 2, false, 0, kBlue), nullptr);
    struct configure_case {
        const char *name;
        int answer;
        bool applied;
    };
    // Both cases work on the same chart, so the cancelled one has to come first: it expects the
    // old header, which the second case replaces.
    for (const configure_case c : {configure_case{"cancel", vqxw::IDCANCEL, false}, configure_case{"ok", vqxw::IDOK, true}}) {
        SCOPED_TRACE(c.name);
        QStringList buttons, selected;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                buttons = {d.Control<QPushButton>(1u)->text(), d.Control<QPushButton>(2u)->text()};
                selected = gdlg_rows(d, 1044);
            })
            .fill(2756u, QStringLiteral("Nowy"))
            .check(1427u, true)
            .fill(1428u, QStringLiteral("90"))
            .press(c.answer);
        vqxw::dialog_script script{user};
        EXPECT_EQ(LogDataGraphConfigure(nullptr, chart), c.applied);
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Anuluj")}));
        // The chart's series are listed as chosen, in their colour.
        EXPECT_EQ(selected, QStringList{QStringLiteral("s/wilg")});
        EXPECT_EQ(chart.m_header.text, c.applied ? "Nowy" : "Stary");
        EXPECT_EQ(chart.m_windowKind, c.applied ? 1 : 0);
        // The field takes minutes and the chart keeps seconds, so 90 becomes 5400.
        EXPECT_EQ(chart.m_fixedSpan, c.applied ? 90 * 60 : 0);
        // The count has to stay at one after OK too: the chart's own series is taken back, not
        // added a second time.
        ASSERT_EQ(chart.m_series.Series().size(), 1u);
        EXPECT_EQ(chart.m_series.Series()[0]->owner_data, kBlue);
        EXPECT_EQ(chart.m_dataStart, kT0);
        EXPECT_EQ(chart.m_dataEnd, kT0 + 3600);
        EXPECT_EQ(chart.m_timeMode, 1);
    }
}

TEST_F(GraphDialogTest, ALoadRestoresTheRowsAtHandAndADeleteStartsAgain)
{
    {
        // Both series carry a colour and a position, so if one is missing after the load, that is
        // due to the filter and not to the profile.
        std::ofstream f(cfg_path_);
        f << "/options\nvqxc-log 0\n/profiles/graph/100\nname P\ntimespan 0\n"
             "/profiles/graph/100/series/0000\nvar s/ko/T\ncolor 255\npos 0\n"
             "/profiles/graph/100/series/0001\nvar s/wilg\ncolor 65280\npos 1\n";
    }
    ASSERT_EQ(config_.Load(cfg_path_.c_str(), false), 0);
    struct load_case {
        const char *name;
        std::vector<std::string> initial;
        QStringList selected;
    };
    const load_case cases[] = {
        // The filter hides "s/ko/T": only "s/wilg" has a row to select.
        {"filtered", {}, {"s/wilg"}},
        // "s/ko/T" was selected before the load: its row is back at hand.
        {"selected before", {"s/ko/T"}, {"s/ko/T", "s/wilg"}},
    };
    for (const load_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogDataGraph d;
        Prepare(d);
        d.m_initialNames = c.initial;
        QStringList selected, after_delete;
        std::vector<uint32_t> colours;
        // -1 is not a row of the list, so it cannot be mistaken for a preset that was read.
        int preset_after_delete = -1;
        vqxw::dialog_script::run user;
        // The filter is typed before the profile is loaded, since the cases differ in which rows
        // exist at that moment.
        user.fill(3020u, QStringLiteral("wilg"))
            .look([&](vqxw::dialog &) {
                auto *list = d.Control<QComboBox>(1079u);
                list->setCurrentIndex(list->findText(QStringLiteral("P")));
                d.LoadProfile();
                selected = gdlg_rows(d, 1044);
                for (const GraphSeriesChoice &r : d.SelectedRows()) colours.push_back(r.colour);
            })
            .press(1081u)
            .look([&](vqxw::dialog &) {
                after_delete = gdlg_rows(d, 1044);
                preset_after_delete = d.Control<QComboBox>(1051u)->currentIndex();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        // Answers the question that deleting the profile asks; with another answer it would stay.
        vqxw::message_box_script boxes{vqxw::IDYES};
        d.DoModal();
        EXPECT_EQ(selected, c.selected);
        // "s/wilg" is the last row in both cases and has to take the profile's 65280, which is
        // green.
        EXPECT_EQ(colours.back(), kGreen);
        // The delete empties the choice completely, even in the case where "s/ko/T" was there from
        // the initial names.
        EXPECT_TRUE(after_delete.isEmpty());
        EXPECT_TRUE(d.m_series.Series().empty());
        // The data end lies within the last seven days of the test's clock.
        EXPECT_EQ(preset_after_delete, 8);
        // Written back for the next case.
        std::ofstream f(cfg_path_);
        // The delete has removed the profile from the file, so it is written again for the next
        // round.
        f << "/options\nvqxc-log 0\n/profiles/graph/100\nname P\ntimespan 0\n"
             "/profiles/graph/100/series/0000\nvar s/ko/T\ncolor 255\npos 0\n"
             "/profiles/graph/100/series/0001\nvar s/wilg\ncolor 65280\npos 1\n";
        // Closed by hand, because the stream lives until the end of the loop's body and its text
        // has to be on disk before the load.
        f.close();
        ASSERT_EQ(config_.Load(cfg_path_.c_str(), false), 0);
    }
}

TEST_F(GraphDialogTest, ASitesCacheIsFilledForTheTablesOnOk)
{
    // A site of the host's answers (the dialog only hands it on).
    CSite *const site = reinterpret_cast<CSite *>(static_cast<intptr_t>(0x1000));
    std::vector<std::vector<log_cache_request_t>> asked;
    // The results of the two fills: 0 fails and keeps the dialog open, 1 lets it close.
    std::vector<int> answers{0, 1};
    logdata_host_t host;
    host.site_name = [](CSite *) { return QStringLiteral("s"); };
    // Records each request and hands out the next answer. The list of answers has to hold one for
    // each call, since front() on an empty vector is undefined.
    host.update_cache = [&](CSite *s, const std::vector<log_cache_request_t> &requests, bool, bool, QWidget *, bool) {
        EXPECT_EQ(s, site);
        asked.push_back(requests);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    host.site_variables = [](CSite *) { return std::vector<log_site_variable_t>{{"s/zm/t", 0, kTempInfo}}; };
    // The host is shared by the whole process and from here on refers to locals of this test.
    LogDataSetHost(std::move(host));
    struct host_reset {
        // Declared after asked and answers, this object is destroyed before them, so the host's
        // functions are dropped while the locals they refer to still exist. It also covers an
        // early return from an ASSERT.
        ~host_reset() { LogDataSetHost({}); }
    } reset;

    CDialogLogDataGraph d;
    Prepare(d);
    d.m_site = site;
    // With no function of its own, the dialog takes the variables from the host set above.
    d.m_siteVariables = nullptr; // the host's
    d.m_initialNames = {"s/ko/T"};
    d.m_preset = 1;
    d.m_start = kT0;
    // Half an hour, deliberately shorter than the tables' data, which reaches kT0 + 3600.
    d.m_end = kT0 + 1800;
    vqxw::dialog_script::run user;
    user.check(2762u, true)
        .look([&](vqxw::dialog &) {
            auto *list = d.Control<QTreeWidget>(1043u);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == QStringLiteral("s/zm/t"));
        })
        .press(1045u)
        .press(vqxw::IDOK) // the site's fill fails: the dialog stays
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    ASSERT_EQ(d.DoModal(), vqxw::IDOK);
    // "->" and the first OK left it open.
    EXPECT_EQ(script.dialogs()[0].refused, 2);
    // One request per stored table, none for the variable.
    ASSERT_EQ(asked.size(), 2u);
    for (const auto &requests : asked) {
        // Two tables, the temperature and its older version, although three series are chosen.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].name, "s/ko/T_res1");
        EXPECT_EQ(requests[1].name, "s/ko/T");
        for (const log_cache_request_t &r : requests) {
            EXPECT_EQ(r.type, 2);
            EXPECT_EQ(r.from, kT0);
            EXPECT_EQ(r.to, kT0 + 1800);
        }
    }
    // The two stored tables and the one variable.
    ASSERT_EQ(d.m_series.Series().size(), 3u);
    EXPECT_TRUE(d.m_series.HasVariableSeries());
    // The tables' newest time lies after the range: their state is the range's end.
    for (const CGraphSeries *s : d.m_series.Series()) {
        // Of the newest sample at kT0 + 3600 and the range's end at kT0 + 1800, the earlier
        // counts. The variable is left out, as it has no table to take a time from.
        if (s->variable == 0) {
            EXPECT_EQ(s->state, kT0 + 1800) << s->name;
        }
    }
}
