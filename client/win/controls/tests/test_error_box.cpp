/*
 * Runs ShowErrorMessage while a message_box_script is alive, then reads from the script the boxes
 * that were raised and compares their text and type. The expected code line comes from one helper,
 * so a case needs just a code and its description. The tests also drive state that outlives a
 * single call: the registered code texts, the thread's last-error record and the site box hook.
 */
#include <gtest/gtest.h>

#include <QString>
#include <iterator>
#include <string>
#include "common/sys/error.h"

#include "client/last_error.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "ui/message_box.h"

namespace {

// The code is printed in decimal, so 0x20000001 shows as 536870913. It is put in first: digits
// cannot bring in a new place marker for the second arg() to hit.
QString error_box_test_line(uint32_t code, const char *description) {
    return QString::fromUtf8("Kod błędu: %1\nOpis błędu: %2")
        .arg(code)
        .arg(QString::fromUtf8(description));
}

} // namespace

TEST(ClprogErrorBox, ShowsTheCodeLineWithTheDescriptionOfEachCode) {
    struct {
        uint32_t code;
        const char *description;
    } const cases[] = {
        {8, "Za mało wolnej pamięci niezbędnej dla działania programu."},
        {1460, "Brak komunikacji z urządzeniem !"},
        {0x20000001, "Brak zasobów systemowych !"},
        {0x20000003, "Błąd systemowy !"},
        {0x20000004, "Błąd nieznany (kod 536870916)"},
        {86, "Podane hasło jest nieprawidłowe !"},
        // Not the client's own: the common library's text of the code.
        {5, "Permission denied"},
        // Known to nobody.
        {0x30000099, "<brak>"},
        {77777, "<brak>"},
    };
    for (const auto &c : cases) {
        vqxw::message_box_script script;
        ShowErrorMessage(c.code, 0);
        const auto boxes = script.boxes();
        // Stops the test here when the count is wrong, since boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u) << c.code;
        EXPECT_EQ(boxes[0].text, error_box_test_line(c.code, c.description)) << c.code;
        EXPECT_EQ(boxes[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR) << c.code;
    }
}

TEST(ClprogErrorBox, MessageStandsAboveTheCodeLine) {
    vqxw::message_box_script script;
    ShowErrorMessage(1460, vqxw::IDS_COPY_FILE_FAILED, "C:/dane/vqxc.cfg");
    // Code 0 with a message still raises a box; its code line then carries an empty description.
    ShowErrorMessage(0, vqxw::IDS_COPY_FILE_FAILED, "a.txt");
    ShowErrorMessage(0, 0); // nothing to say: no box
    const auto boxes = script.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              QString::fromUtf8("Błąd w trakcie kopiowania pliku: C:/dane/vqxc.cfg\r\n\r\n") +
                  error_box_test_line(1460, "Brak komunikacji z urządzeniem !"));
    EXPECT_EQ(boxes[1].text, QString::fromUtf8("Błąd w trakcie kopiowania pliku: a.txt\r\n\r\n") +
                                 error_box_test_line(0, ""));
}

TEST(ClprogErrorBox, LongTextsStayInsideTheBoxAndKeepTheCodeLine) {
    // A code text longer than the description's 79 characters is cut.
    static const std::string text_200(200, 'y');
    // The row holds a bare pointer into text_200, so both are static and stay valid after the test
    // returns.
    static const sys_error_text_row_t long_text[] = {{0x20000F01, text_200.c_str()}};
    ASSERT_EQ(sys_error_register_texts(long_text, std::size(long_text)), 0);
    EXPECT_EQ(ErrorDescription(0x20000F01).size(), 79);
    // The message gives way, not the code line: 2000 characters go in, 512 come out, and the end
    // is still the whole code line.
    const QString text = ErrorBoxText(1460, QString(2000, QLatin1Char('x')));
    EXPECT_EQ(text.size(), 512);
    EXPECT_TRUE(text.endsWith(error_box_test_line(1460, "Brak komunikacji z urządzeniem !")));
}

TEST(ClprogErrorBox, ClosingCodeShowsTheThreadsLastErrorThroughTheSiteBox) {
    {
        vqxw::message_box_script script;
        vqxc_error(0x3000000b, 10054, "%s", "connection reset");
        // 0x20000000 stands for whatever the thread recorded last, so the box shows 0x3000000b,
        // which is 805306379 in decimal.
        ShowErrorMessage(0x20000000, 0);
        vqxc_error(0, 0, "%s", ""); // nothing recorded: nothing shown
        ShowErrorMessage(0x20000000, 0);
        const auto boxes = script.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("connection reset\r\n\r\n")));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("805306379")));
    }
    // Static, so the lambda can count without a capture.
    static int site_box_calls = 0;
    SetSiteErrorBox([](QWidget *) { site_box_calls++; });
    vqxw::message_box_script script;
    ShowErrorMessage(0x20000000, vqxw::IDS_COPY_FILE_FAILED, "ignored");
    // Taken off before the checks, so the lambda does not answer later tests.
    SetSiteErrorBox(nullptr);
    EXPECT_EQ(site_box_calls, 1);
    EXPECT_TRUE(script.boxes().empty());
}

TEST(ClprogErrorBox, SystemErrorTextNamesCodeAndText) {
    QString text;
    FormatSystemError(text, 5);
    EXPECT_EQ(text, QString::fromUtf8("błąd systemowy #5: Permission denied"));
    // The same string is passed again and must be replaced, not appended to. An unknown code
    // leaves the text after the colon empty, where the box would show "<brak>".
    FormatSystemError(text, 77777);
    EXPECT_EQ(text, QString::fromUtf8("błąd systemowy #77777: "));
}
