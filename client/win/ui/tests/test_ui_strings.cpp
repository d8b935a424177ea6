/*
 * Checks the ui string lookup and the printf-like formatter through tables of cases. The first
 * test feeds row tables to add_strings and then reads both the refusal list and the texts back;
 * the other two compare formatted results with expected texts. The ui folder's own rows must be
 * registered before the tests run, since two of the tests expect its Polish texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "ui/string_ids.h"
#include "ui/strings.h"

// The lookup refuses a table that brings an id already registered, or one id twice, whole:
// nothing of it is added and the texts already there stay.
TEST(UiStrings, TableWithAnIdAlreadyGivenIsRefusedWhole)
{
    // The first id is new and only the second clashes with the ui folder's own row. The empty text
    // expected for 4000000101 below therefore shows that the good row was dropped along with the
    // bad one.
    static const vqxw::string_row taken[] = {{4000000101u, u8"nowy"},
                                             {vqxw::IDS_DDX_NO_VALUE, u8"inny tekst"}};
    static const vqxw::string_row twice[] = {{4000000102u, u8"raz"}, {4000000102u, u8"dwa"}};
    static const vqxw::string_row fresh[] = {{4000000103u, u8"świeży"}};
    const struct {
        const char *folder;
        std::span<const vqxw::string_row> rows;
        bool added;
    } cases[] = {{"taken", taken, false}, {"twice", twice, false}, {"fresh", fresh, true},
                 {"fresh again", fresh, false}};
    // The order of the cases matters: "fresh" must be added before "fresh again" brings the same
    // rows and is refused for it.
    for (const auto &c : cases) {
        EXPECT_EQ(vqxw::add_strings(c.folder, c.rows), c.added) << c.folder;
        const auto refused = vqxw::refused_string_tables();
        EXPECT_EQ(std::find(refused.begin(), refused.end(), c.folder) != refused.end(), !c.added)
            << c.folder;
    }
    EXPECT_EQ(vqxw::load_string(vqxw::IDS_DDX_NO_VALUE), QStringLiteral("Brak podanej wartości !"));
    EXPECT_TRUE(vqxw::load_string(4000000101u).isEmpty());
    EXPECT_TRUE(vqxw::load_string(4000000102u).isEmpty());
    EXPECT_EQ(vqxw::load_string(4000000103u), QStringLiteral("świeży"));
}

TEST(UiStrings, FormatTable)
{
    // The format member is only the label printed on a failure; several rows hold a description
    // there, and the format really used is inside the format_text call.
    struct row {
        const char *format;
        QString got;
        const char *want;
    };
    const row rows[] = {
        {"Kod błędu: %u\nOpis błędu: %s", vqxw::format_text(QStringLiteral("Kod błędu: %u\nOpis błędu: %s"), 87u, "Zły parametr"),
         "Kod błędu: 87\nOpis błędu: Zły parametr"},
        {"%d problemy", vqxw::format_text(QStringLiteral("Wykryto %d problemy"), 3), "Wykryto 3 problemy"},
        {"negative %d", vqxw::format_text(QStringLiteral("%d"), -5), "-5"},
        {"negative for %u (32-bit)", vqxw::format_text(QStringLiteral("%u"), -1), "4294967295"},
        {"%lu", vqxw::format_text(QStringLiteral("Window ID: %lu"), 5455ul), "Window ID: 5455"},
        {"%%", vqxw::format_text(QStringLiteral("%d%%"), 40), "40%"},
        {"width, zero pad", vqxw::format_text(QStringLiteral("%04u.%02u.%02u"), 2026u, 3u, 7u), "2026.03.07"},
        {"precision of a double", vqxw::format_text(QStringLiteral("%.1f"), 21.54), "21.5"},
        {"hex", vqxw::format_text(QStringLiteral("0x%08X"), 0x20006u), "0x00020006"},
        {"left-aligned text", vqxw::format_text(QStringLiteral("[%-4s]"), "ab"), "[ab  ]"},
        {"text precision", vqxw::format_text(QStringLiteral("%.3s"), QStringLiteral("abcdef")), "abc"},
        {"missing argument", vqxw::format_text(QStringLiteral("a %s b %d c")), "a  b  c"},
        {"number for %s", vqxw::format_text(QStringLiteral("%s"), 12), "12"},
        {"text for %d", vqxw::format_text(QStringLiteral("%d"), "x"), "x"},
        {"unknown directive kept", vqxw::format_text(QStringLiteral("%y %d"), 1), "%y 1"},
        {"unfinished directive kept", vqxw::format_text(QStringLiteral("50%"), 1), "50%"},
        {"char", vqxw::format_text(QStringLiteral("%c"), 'A'), "A"},
        {"huge width is capped", vqxw::format_text(QStringLiteral("%99999999d"), 1).trimmed(), "1"},
    };
    // The padding of the capped width is trimmed off in its row, so that row checks the digit and
    // not the size of the cap.
    for (const auto &r : rows) EXPECT_EQ(r.got, QString::fromUtf8(r.want)) << r.format;
}

TEST(UiStrings, FormatStringUsesTheTable)
{
    // Both limits are passed as text because the table's row has two %s places.
    EXPECT_EQ(vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, "1", "60"),
              QStringLiteral("Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\n"
                             "Wprowadź liczbę z zakresu 1 do 60"));
}
