// String-table lists: the texts of their ids by position, "?" outside the list.
#include <gtest/gtest.h>

#include "ui/string_ids.h"
#include "ui/string_table.h"

TEST(StringTable, TextsByPositionAndQuestionMarkOutside)
{
    // The 0 in the middle still takes a position: it reads as an empty text, so the count is 3 and
    // the last text stays at index 2.
    const CStringTable list{vqxw::IDS_DDX_NOT_NUMBER, 0, vqxw::IDS_DDX_NO_VALUE};
    EXPECT_EQ(list.GetCount(), 3);
    const struct {
        int index;
        const char *text;
    } cases[] = {{0, "Wprowadź liczbę."}, {1, ""}, {2, "Brak podanej wartości !"}, {3, "?"}, {-1, "?"},
                   {0, "Wprowadź liczbę."}};
    for (const auto &c : cases)
        EXPECT_EQ(list.GetAt(c.index), QString::fromUtf8(c.text)) << c.index;
    // An empty list has not even a position 0.
    EXPECT_EQ(CStringTable{}.GetAt(0), QStringLiteral("?"));
}
