/*
 * These tests check the code page 1250 conversion and the PDF writer, from its layout arithmetic
 * up to the saved file. The layout test reads the writer's own position and page count. The file
 * test saves a document and reads it back with the external programs pdftotext, pdfinfo and qpdf,
 * so wrapping is judged from the finished PDF. The last test makes a save fail and then saves the
 * same document again, to show that a failure leaves both the old file and the document usable.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/sys/fault.h"
#include "controls/cp1250.h"
#include "controls/pdf_writer.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// The output of a tool run on a file; empty when the tool is missing or fails.
std::string ctlpdf_run(const QString &tool, const QStringList &arguments, int *exit_code = nullptr) {
    // When the tool cannot start or runs past 30 seconds, exit_code is left untouched, so callers
    // preset it to -1 to tell "never ran" from a real exit code.
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(30000)) return std::string();
    if (exit_code != nullptr) *exit_code = p.exitCode();
    return p.readAllStandardOutput().toStdString();
}

// Words are numbered so that one can be searched for: every third is "żółw", so 200 words end with
// "żółw198 pomiar199", and finding "żółw198" shows the text reached its end.
std::string ctlpdf_words(int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += (i > 0 ? " " : "") + std::string(i % 3 == 0 ? "żółw" : "pomiar") + std::to_string(i);
    return text;
}

} // namespace

TEST(CtlCp1250, PolishLettersAndTheDegreeSignRoundTrip) {
    // The literal is split before "C" because C is a hex digit and would be read as part of the
    // \xB0 escape.
    const std::string text = "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ 21,5\xC2\xB0" "C";
    const std::string bytes = cp1250_from_utf8(text);
    EXPECT_EQ(bytes.size(), 34u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xBFu); // ż
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 2]), 0xB0u);
    EXPECT_EQ(cp1250_to_utf8(bytes), text);
    // Outside the code page, and broken UTF-8, become '?'.
    EXPECT_EQ(cp1250_from_utf8("a\xE2\x82\xBD" "b\xC3"), "a?b?");
    // Code page 1250 assigns no character to 0x81 or 0x98.
    EXPECT_EQ(cp1250_to_utf8("\x81\x98"), "??");
}

TEST(CtlPdfWriter, LayoutRules) {
    EXPECT_FLOAT_EQ(CPdfHelper::MeasureTextHeight(16, ""), 0);
    EXPECT_FLOAT_EQ(CPdfHelper::MeasureTextHeight(12, "a"), 16);
    // A line is 4/3 of the font size, 16 at size 12, and the trailing newline opens a third line:
    // 3 * 16 = 48.
    EXPECT_FLOAT_EQ(CPdfHelper::MeasureTextHeight(12, "a\nb\n"), 48);
    CPdfHelper pdf;
    ASSERT_TRUE(pdf.Ready());
    EXPECT_EQ(pdf.NormalFontName().rfind("DejaVuSans", 0), 0u) << pdf.NormalFontName();
    pdf.BeginDocument();
    EXPECT_FLOAT_EQ(pdf.Y(), 791);
    pdf.AddParagraph("a", false, false);
    const float after_one = pdf.Y();
    pdf.AddParagraph("", false, false);
    // An empty paragraph still moves down one line, 10 * 4/3 = 13.333, although the measured
    // height of an empty text is 0.
    EXPECT_NEAR(after_one - pdf.Y(), 13.333f, 0.01f);
    // Paragraphs begun above the margin are written whole; the next one goes to a new page.
    while (pdf.Y() >= CPdfHelper::kBottomMargin) pdf.AddParagraph("wiersz", false, false);
    EXPECT_EQ(pdf.PageCount(), 1);
    pdf.AddParagraph("nowa strona", false, false);
    EXPECT_EQ(pdf.PageCount(), 2);
    EXPECT_NEAR(pdf.Y(), 801 - 13.333f, 0.01f);
    // With neither font file present the writer stays ready and falls back to a built-in font
    // name.
    CPdfHelper fallback("/nonexistent/font.ttf", "/nonexistent/bold.ttf");
    ASSERT_TRUE(fallback.Ready());
    EXPECT_EQ(fallback.NormalFontName(), "Helvetica");
}

TEST(CtlPdfWriter, FileShowsTheTextWrappedWithinTheColumn) {
    vqx_test::temp_dir dir("ctl-pdf-");
    const fs::path file = dir.path() / "notatki.pdf";
    CPdfHelper pdf;
    pdf.SetTitle("Notatki z pomiarów");
    pdf.BeginDocument();
    pdf.AddParagraph("Zażółć gęślą jaźń", true, false);
    pdf.AddParagraph(ctlpdf_words(200), false, false);
    // Wider than the column (about 534 points at 10 points), narrower than the page.
    const std::string long_word(54, 'W');
    pdf.AddParagraph("krótko " + long_word + " koniec", false, true);
    ASSERT_TRUE(pdf.SaveToFile(file.string()));

    int rc = -1;
    const std::string text = ctlpdf_run("pdftotext", {QString::fromStdString(file.string()), "-"}, &rc);
    if (rc != 0) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_NE(text.find("Notatki z pomiarów"), std::string::npos) << text;
    EXPECT_NE(text.find("Zażółć gęślą jaźń"), std::string::npos) << text;
    EXPECT_NE(text.find(long_word), std::string::npos);
    EXPECT_NE(text.find("żółw198"), std::string::npos);

    // Every line of words stays within the column (x 40 to 555); the long word stands alone.
    const std::string layout = ctlpdf_run(
        "pdftotext", {"-bbox-layout", QString::fromStdString(file.string()), "-"});
    // Captures the left edge, the right edge and the inner words of each line; the dot must match
    // newlines because the word elements stand on lines of their own.
    QRegularExpression line_re(QStringLiteral("<line xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>(.*?)</line>"),
                               QRegularExpression::DotMatchesEverythingOption);
    int lines = 0, long_alone = 0;
    auto it = line_re.globalMatch(QString::fromStdString(layout));
    while (it.hasNext()) {
        const auto m = it.next();
        const double x_min = m.captured(1).toDouble(), x_max = m.captured(2).toDouble();
        const int words = static_cast<int>(m.captured(3).count(QStringLiteral("<word")));
        lines++;
        if (m.captured(3).contains(QString::fromStdString(long_word))) {
            EXPECT_EQ(words, 1);
            long_alone++;
            continue;
        }
        EXPECT_GE(x_min, 39.5);
        // The column is 555 - 40 = 515 points wide, plus half a point for rounding.
        EXPECT_LE(x_max - x_min, 515.5) << m.captured(3).toStdString();
    }
    // Guards the loop above, which would pass without checking anything if the pattern matched no
    // line.
    EXPECT_GT(lines, 10);
    EXPECT_EQ(long_alone, 1);

    const std::string info = ctlpdf_run("pdfinfo", {QString::fromStdString(file.string())});
    EXPECT_NE(info.find("595 x 841 pts (A4)"), std::string::npos) << info;
    // Unlike pdftotext, a missing qpdf is not skipped: check stays -1 and the test fails.
    int check = -1;
    const std::string checked = ctlpdf_run("qpdf", {"--check", QString::fromStdString(file.string())}, &check);
    EXPECT_EQ(check, 0) << checked;
}

TEST(CtlPdfWriter, FailedWriteKeepsTheOldFile) {
    vqx_test::temp_dir dir("ctl-pdf-fail-");
    const fs::path file = dir.path() / "stary.pdf";
    { std::ofstream(file) << "stara zawartość"; }
    CPdfHelper pdf;
    pdf.BeginDocument();
    pdf.AddParagraph("nowa", false, false);
    sys_fault_arm(SYS_FAULT_WRITE, 0, true);
    const bool saved = pdf.SaveToFile(file.string());
    // Disarmed before the checks, since the last save in this test has to succeed.
    sys_fault_disarm(SYS_FAULT_KINDS);
    EXPECT_FALSE(saved);
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "stara zawartość");
    // A folder that does not exist: false, nothing made.
    EXPECT_FALSE(pdf.SaveToFile((dir.path() / "brak" / "x.pdf").string()));
    EXPECT_FALSE(fs::exists(dir.path() / "brak"));
    // The same document saved for real replaces the old file.
    EXPECT_TRUE(pdf.SaveToFile(file.string()));
    // The old text is only 17 bytes, so a size over 100 cannot be the old file.
    EXPECT_EQ(fs::file_size(file) > 100, true);
}
