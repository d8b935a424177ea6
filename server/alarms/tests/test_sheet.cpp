// Report sheets: the time range kinds on the fake clock in Warsaw time, the ready-made default
// sheet, and the PDF of a sheet without stored data as poppler's tools read it (texts, Polish
// letters, the logo rules, the graph's picture).
#include "alarms/sheet.h"

#include <gd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/sys/time.h"
#include "local_time.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Sheet times are 32-bit seconds; the dates used here, up to 2026, stay below the limit of
// 2147483647, which is reached in 2038. Without h and mi the result is midnight.
int32_t sheet_local(int y, int m, int d, int h = 0, int mi = 0) {
    return static_cast<int32_t>(vqx_test::local_time(y, m, d, h, mi));
}

std::vector<uint8_t> sheet_jpeg_bytes(int w, int h) {
    gdImagePtr im = gdImageCreateTrueColor(w, h);
    gdImageFilledRectangle(im, 0, 0, w - 1, h - 1, gdTrueColor(200, 30, 30));
    int size = 0;
    void *data = gdImageJpegPtr(im, &size, 90);
    // The bytes are copied before gdFree, because gd allocated them and a vector cannot take them
    // over.
    std::vector<uint8_t> out(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    gdFree(data);
    gdImageDestroy(im);
    return out;
}

void sheet_write_file(const fs::path &p, const std::vector<uint8_t> &bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

class SheetRange : public ::testing::Test {
  protected:
    // Runs after a test that stopped early too, so the fake clock does not reach the next test.
    void TearDown() override { sys_fake_clock_remove(); }
    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
};

TEST_F(SheetRange, EveryKindOnTheFakeClock) {
    constexpr int32_t E = 1000000, L = 2000000000; // earliest and latest stored times
    struct row {
        const char *what;
        int32_t now;
        int kind;
        // Only kinds 1 to 3 use the given ends, and -1 there stands for an open end that becomes E
        // or L. The other rows pass 5 and 6 or zeros, which must not show in the result.
        int32_t from_in, to_in;
        int32_t from, to;
    };
    const int32_t noon = sheet_local(2026, 1, 15, 12); // a Thursday
    // Kinds 4 to 8 and 10 subtract fixed seconds from now; kinds 9 and 11 take whole calendar
    // weeks and months. On Thursday 15 January the current week began on the 12th, so kind 9 gives
    // the 5th to the 12th. The week before 30 March has only 601200 seconds, so its start cannot
    // be found by subtracting 604800 from its end. Kinds 12 and 13 start at a calendar midnight
    // but always last 86400 seconds: on 25 October the range ends at 23:00 local time.
    const row rows[] = {
        {"0 everything", noon, 0, 5, 6, E, L},
        {"1 as given", noon, 1, 100, 200, 100, 200},
        {"1 with -1 ends", noon, 1, -1, -1, E, L},
        {"2 from the start", noon, 2, 100, 200, E, 200},
        {"3 to the end", noon, 3, 100, 200, 100, L},
        {"4 last hour", noon, 4, 0, 0, noon - 3600, noon},
        {"5 six hours", noon, 5, 0, 0, noon - 21600, noon},
        {"6 twelve hours", noon, 6, 0, 0, noon - 43200, noon},
        {"7 a day", noon, 7, 0, 0, noon - 86400, noon},
        {"8 seven days", noon, 8, 0, 0, noon - 604800, noon},
        {"9 on a Thursday", noon, 9, 0, 0, sheet_local(2026, 1, 5), sheet_local(2026, 1, 12)},
        // A Sunday: the week ends at the Monday six days before; a Monday: today at 00:00.
        {"9 on a Sunday", sheet_local(2026, 1, 18, 23, 30), 9, 0, 0, sheet_local(2026, 1, 5),
         sheet_local(2026, 1, 12)},
        {"9 on a Monday", sheet_local(2026, 1, 19, 0, 10), 9, 0, 0, sheet_local(2026, 1, 12),
         sheet_local(2026, 1, 19)},
        // Monday 30 March 2026 follows the spring change.
        {"9 after the spring change", sheet_local(2026, 4, 1, 12), 9, 0, 0,
         sheet_local(2026, 3, 23), sheet_local(2026, 3, 30)},
        {"10 four weeks", noon, 10, 0, 0, noon - 2419200, noon},
        {"11 mid-month", noon, 11, 0, 0, sheet_local(2025, 12, 1), sheet_local(2026, 1, 1)},
        {"11 on the 1st of January", sheet_local(2026, 1, 1, 0, 5), 11, 0, 0,
         sheet_local(2025, 12, 1), sheet_local(2026, 1, 1)},
        {"11 across the autumn change", sheet_local(2026, 11, 10, 12), 11, 0, 0,
         sheet_local(2026, 10, 1), sheet_local(2026, 11, 1)},
        {"12 today", noon, 12, 0, 0, sheet_local(2026, 1, 15), sheet_local(2026, 1, 16)},
        {"12 just after midnight", sheet_local(2026, 1, 15, 0, 30), 12, 0, 0,
         sheet_local(2026, 1, 15), sheet_local(2026, 1, 16)},
        // 29 March 2026 has 23 hours: the day's range ends 24 h after its midnight.
        {"12 on the spring change", sheet_local(2026, 3, 29, 12), 12, 0, 0,
         sheet_local(2026, 3, 29), sheet_local(2026, 3, 29) + 86400},
        {"12 on the autumn change", sheet_local(2026, 10, 25, 12), 12, 0, 0,
         sheet_local(2026, 10, 25), sheet_local(2026, 10, 25) + 86400},
        {"13 yesterday", noon, 13, 0, 0, sheet_local(2026, 1, 14), sheet_local(2026, 1, 15)},
        {"13 after the spring change", sheet_local(2026, 3, 30, 12), 13, 0, 0,
         sheet_local(2026, 3, 29), sheet_local(2026, 3, 29) + 86400},
        {"14 as everything", noon, 14, 5, 6, E, L},
        {"-1 as everything", noon, -1, 5, 6, E, L},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        sys_fake_clock_install(1000, static_cast<uint32_t>(r.now), 0);
        // No row expects -5, so an output that is left unwritten fails; -1 would be less clear, as
        // it marks an open end on input.
        int32_t from = -5, to = -5;
        vqxs_sheet_range(r.kind, r.from_in, r.to_in, E, L, &from, &to);
        EXPECT_EQ(from, r.from);
        EXPECT_EQ(to, r.to);
        sys_fake_clock_remove();
    }
}

TEST_F(SheetRange, TextsOfTheKinds) {
    const int32_t a = sheet_local(2026, 1, 2, 3, 4), b = sheet_local(2026, 1, 3, 5, 6);
    // Kinds 1 to 3 print only the ends that the user gave, while the other known kinds have fixed
    // words and ignore both times. Kind 14 reads "?" here, although vqxs_sheet_range treats it as
    // everything.
    EXPECT_EQ(vqxs_sheet_range_text(0, a, b), "wszystko");
    EXPECT_EQ(vqxs_sheet_range_text(1, a, b), "2026.01.02 03:04:00 - 2026.01.03 05:06:00");
    EXPECT_EQ(vqxs_sheet_range_text(2, a, b), "Od ... do 2026.01.03 05:06:00");
    EXPECT_EQ(vqxs_sheet_range_text(3, a, b), "Od 2026.01.02 03:04:00 do ...");
    EXPECT_EQ(vqxs_sheet_range_text(7, a, b), "za ostatnią dobę");
    EXPECT_EQ(vqxs_sheet_range_text(13, a, b), "wczoraj");
    EXPECT_EQ(vqxs_sheet_range_text(14, a, b), "?");
}

TEST(SheetText, EndsWithIgnoresCase) {
    // The plain "jpg" row has a text shorter than the ending, which must give false without
    // comparing before the text's start. An empty ending matches an empty text, but NULL on either
    // side is false.
    struct row {
        const char *text, *ending;
        bool result;
    } rows[] = {
        {"logo.jpg", ".jpg", true},
        {"LOGO.JPG", ".jpg", true},
        {"logo.jpeg", ".jpg", false},
        {"jpg", ".jpg", false},
        {"", "", true},
        {nullptr, ".jpg", false},
        {"a.jpg", nullptr, false},
    };
    // The message replaces NULL with a word, since streaming a null char pointer is undefined.
    for (const row &r : rows)
        EXPECT_EQ(vqxs_text_ends_with(r.text, r.ending), r.result)
            << (r.text ? r.text : "NULL") << " " << (r.ending ? r.ending : "NULL");
}

TEST(SheetDefaults, NewSheetHasTheDefaultKeys) {
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(vqxs_sheet_create_default(&tree), 0);
    cfg_iter_t it;
    ASSERT_TRUE(cfg_children_begin(&tree, "sheet", &it));
    auto *s = static_cast<cfg_node_t *>(cfg_iter_next_item(&it));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cfg_get_uint(&tree, s, "id", 0), VQXS_SHEET_NEW_ID);
    EXPECT_STREQ(cfg_get_value(&tree, s, "name"), VQXS_SHEET_NEW_NAME);
    // The fallback of -1 tells a missing key from a stored 0, which matters for var_db below. Kind
    // 13 is yesterday's range.
    EXPECT_EQ(cfg_get_int(&tree, s, "time_span", -1), 13);
    EXPECT_EQ(cfg_get_int(&tree, s, "var_statistics", -1), 1);
    EXPECT_EQ(cfg_get_int(&tree, s, "var_db", -1), 0);
    EXPECT_EQ(cfg_get_int(&tree, s, "logo_enable", -1), 1);
    // The end of the list right after the first item shows that exactly one sheet was created.
    EXPECT_EQ(cfg_iter_next_item(&it), nullptr);
    cfg_destroy(&tree);
}

TEST(SheetLists, PositionOrderUpToTheFirstGap) {
    cfg_node_t tree;
    cfg_init(&tree);
    // Positions 1, 0 (twice: the first counts), an unnamed 2, then 3 behind the gap; a graph
    // variable that is a variable too counts once.
    ASSERT_EQ(cfg_parse_text(&tree, "/sheet/1\nid 7\n"
                                    "/sheet/1/var/a\nvar_name S/b\nvar_pos 1\n"
                                    "/sheet/1/var/b\nvar_name S/a\nvar_pos 0\n"
                                    "/sheet/1/var/c\nvar_name S/x\nvar_pos 0\n"
                                    "/sheet/1/var/d\nvar_pos 2\n"
                                    "/sheet/1/var/e\nvar_name S/d\nvar_pos 3\n"
                                    "/sheet/1/graph/g\ngraph_pos 0\n"
                                    "/sheet/1/graph/g/graph_var/1\ngraph_var_name S/b\n"
                                    "graph_var_pos 0\n"
                                    "/sheet/1/graph/g/graph_var/2\ngraph_var_name S/g\n"
                                    "graph_var_pos 1\n"
                                    "/sheet/1/graph/h\ngraph_pos 2\n"
                                    "/sheet/1/graph/h/graph_var/1\ngraph_var_name S/h\n"
                                    "graph_var_pos 0\n"),
              0);
    const cfg_node_t *sheet = cfg_find_node(&tree, nullptr, "sheet/1");
    ASSERT_NE(sheet, nullptr);
    // S/a at position 0 comes before S/b at 1, although the text lists them the other way round,
    // and S/x loses position 0 to S/a. The unnamed entry at 2 ends the table list, so S/d at 3 is
    // not reached. Graph g then adds only S/g, as S/b is already there. Graph h stands at position
    // 2 with no graph at 1, so S/h is left out.
    EXPECT_EQ(vqxs_sheet_tables(&tree, sheet), (std::vector<std::string>{"S/a", "S/b", "S/g"}));
    cfg_destroy(&tree);
}

// A sheet rendered without a data cache: its texts and the logo rules.
class SheetPdf : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep the folders of tests running at the same time
        // apart.
        dir_ = fs::temp_directory_path() /
               ("vqx_sheet_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "images");
        sheet_write_file(dir_ / "images" / "logo.JPG", sheet_jpeg_bytes(120, 40));
        // A valid JPEG, so when it is refused the reason is its place and not its contents.
        sheet_write_file(dir_ / "outside.jpg", sheet_jpeg_bytes(50, 50));
        // Has the right ending and place but cannot be shown as a picture, which tests the check
        // of the contents.
        sheet_write_file(dir_ / "images" / "broken.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 1, 2});
        // The link's own name passes as a file of the images folder; only following it shows that
        // the picture lies outside.
        fs::create_symlink(dir_ / "outside.jpg", dir_ / "images" / "link.jpg");
        vqxs_sheet_init(&work_);
        work_.images_dir = (dir_ / "images").string();
    }
    void TearDown() override {
        vqxs_sheet_free(&work_);
        fs::remove_all(dir_);
    }
    // Renders the sheet text (id 70000) and answers the result code.
    int render(const std::string &text, const fs::path &out) {
        cfg_node_t tree;
        cfg_init(&tree);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function returning int.
        EXPECT_EQ(cfg_parse_text(&tree, text.c_str()), 0);
        // The tree lives for one call, while work_ stays across renders, so a test can read its
        // page count afterwards or render again with the same state.
        int rc = vqxs_sheet_generate(&work_, &tree, 70000, out.c_str());
        cfg_destroy(&tree);
        return rc;
    }
    static std::string sheet_text(const std::string &logo) {
        // GraphPictureHasTheChartFilesPixels searches this text for "time_span 7" and replaces it;
        // if the line changes, its find gives npos and replace throws.
        return "/sheet/1\nid 70000\nname Raport\ntitle \"Zażółć gęślą jaźń\"\n"
               "header_notes \"Uwagi na początek\"\nfooter_notes \"Koniec 中 raportu\"\n"
               "time_span 7\nlogo_enable 1\nlogo_file_name \"" +
               logo + "\"\n/sheet/1/var/a\nvar_name \"Zaklad/Piec/T\"\nvar_pos 0\n";
    }
    fs::path dir_;
    vqxs_sheet_t work_;
};

TEST_F(SheetPdf, TextsAndPolishLetters) {
    const fs::path out = dir_ / "r.pdf";
    ASSERT_EQ(render(sheet_text("logo.JPG"), out), 0);
    int status = -1;
    const std::string info =
        vqx_test::command_output("pdfinfo '" + out.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << info;
    // The pattern allows any number of padding spaces, and the line end keeps 10 or more pages
    // from matching.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string text = vqx_test::command_output("pdftotext '" + out.string() + "' -");
    // "Brak danych" appears because the sheet has a variable but no stored data. The Chinese
    // character in the footer comes out as "?", while the Polish letters must survive unchanged.
    for (const char *want :
         {"Zażółć gęślą jaźń", "Uwagi na początek", "Zakres czasu: za ostatnią dobę", "Piec/T",
          "Brak danych", "Koniec ? raportu"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(work_.pages, 1);
}

TEST_F(SheetPdf, LogoOnlyFromAJpegFileOfTheImagesFolder) {
    // The logo must be a bare file name. "images/logo.JPG" is refused although that file exists
    // under dir_, and logo.JPG also shows that the ending is compared without regard to case.
    struct row {
        const char *logo;
        bool shown;
    } rows[] = {
        {"logo.JPG", true},         {"../outside.jpg", false},
        {"link.jpg", false},        {"broken.jpg", false},
        {"missing.jpg", false},     {"logo.png", false},
        {"images/logo.JPG", false}, {"", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.logo);
        const fs::path out = dir_ / "logo.pdf";
        // A refused or missing logo does not fail the report: the result is 0 for every row and
        // the sheet is made without the picture.
        ASSERT_EQ(render(sheet_text(r.logo), out), 0);
        const std::string list = vqx_test::command_output("pdfimages -list '" + out.string() + "'");
        EXPECT_EQ(list.find("jpeg") != std::string::npos, r.shown) << list;
        fs::remove(out);
    }
}

// The PDF's picture of a graph shows the chart file's pixels, both when the sheet draws the
// chart and when it finds the file already drawn.
TEST_F(SheetPdf, GraphPictureHasTheChartFilesPixels) {
    // A fixed range, so the second render finds the first one's chart.
    std::string text = sheet_text("");
    // The 11 is the length of "time_span 7". That kind moves with the clock, so two renders could
    // ask for different charts; kind 1 with both ends given, a day apart, does not.
    text.replace(text.find("time_span 7"), 11,
                 "time_span 1\ntime_from 1767225600\ntime_to 1767312000");
    text += "/sheet/1/graph/g\ngraph_pos 0\n"
            "/sheet/1/graph/g/graph_var/1\ngraph_var_name \"Zaklad/Piec/T\"\ngraph_var_pos 0\n";
    // Returns the width, the height and then the pixels row by row, or an empty vector when the
    // file cannot be opened or decoded. The mask drops gd's alpha bits, so only the colours are
    // compared, and gdImageGetTrueColorPixel makes palette and true-colour files comparable.
    auto picture = [](const fs::path &file) {
        std::vector<uint32_t> px;
        FILE *f = std::fopen(file.c_str(), "rb");
        if (f == nullptr) return px;
        gdImagePtr im = gdImageCreateFromPng(f);
        std::fclose(f);
        if (im == nullptr) return px;
        px.push_back(static_cast<uint32_t>(gdImageSX(im)));
        px.push_back(static_cast<uint32_t>(gdImageSY(im)));
        for (int y = 0; y < gdImageSY(im); ++y)
            for (int x = 0; x < gdImageSX(im); ++x)
                px.push_back(static_cast<uint32_t>(gdImageGetTrueColorPixel(im, x, y)) & 0xFFFFFFu);
        gdImageDestroy(im);
        return px;
    };
    for (const char *pass : {"drawn", "found"}) {
        SCOPED_TRACE(pass);
        const fs::path out = dir_ / "graph.pdf";
        ASSERT_EQ(render(text, out), 0);
        std::vector<fs::path> charts;
        for (const auto &e : fs::directory_iterator(dir_ / "images" / "temp"))
            charts.push_back(e.path());
        // Still one file after the second pass: the same range led to the same chart name and not
        // to another file.
        ASSERT_EQ(charts.size(), 1u);
        const fs::path prefix = dir_ / "pdfimg";
        int status = -1;
        const std::string said = vqx_test::command_output(
            "pdfimages -png '" + out.string() + "' '" + prefix.string() + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << said;
        const std::vector<uint32_t> in_pdf = picture(dir_ / "pdfimg-000.png");
        // An empty vector from a failed read must stop here, before the width and height are taken
        // from it.
        ASSERT_GT(in_pdf.size(), 2u);
        EXPECT_EQ(in_pdf[0], static_cast<uint32_t>(VQXS_SHEET_CHART_WIDTH));
        EXPECT_EQ(in_pdf[1], static_cast<uint32_t>(VQXS_SHEET_CHART_HEIGHT));
        EXPECT_TRUE(in_pdf == picture(charts[0]));
        // The sheet has no logo, so the graph must be the only picture.
        EXPECT_FALSE(fs::exists(dir_ / "pdfimg-001.png"));
        // Removed so that the second pass cannot compare the picture extracted by the first.
        fs::remove(dir_ / "pdfimg-000.png");
        fs::remove(out);
    }
}

TEST_F(SheetPdf, MissingSheetAndUnwritablePathLeaveNoFile) {
    const fs::path out = dir_ / "none.pdf";
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(cfg_parse_text(&tree, "/sheet/1\nid 5\n"), 0);
    // Unlike vqxs_report_pdf, which returns 0 and clears made, the generator itself reports an
    // absent sheet id as a failure.
    EXPECT_NE(vqxs_sheet_generate(&work_, &tree, 70000, out.c_str()), 0);
    EXPECT_FALSE(fs::exists(out));
    cfg_destroy(&tree);
    // The parent folder does not exist, so the output cannot be created even though the sheet
    // itself is valid.
    EXPECT_NE(render(sheet_text(""), dir_ / "no_such_dir" / "r.pdf"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "no_such_dir" / "r.pdf"));
}

} // namespace
