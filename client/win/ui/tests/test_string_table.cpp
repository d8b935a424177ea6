// String-table lists: the texts of their ids by position, "?" outside the list.
#include <gtest/gtest.h>

#include "ui/string_ids.h"
#include "ui/string_table.h"

TEST(StringTable, TextsByPositionAndQuestionMarkOutside)
{
    const CStringTable list{vqxw::IDS_PROFILE_VIEW_PROPOSAL, 0, vqxw::IDS_PROFILE_VIEW_DELETE_ASK};
    EXPECT_EQ(list.GetCount(), 3);
    const struct {
        int index;
        const char *text;
    } cases[] = {{0, "Widok"}, {1, ""}, {2, "Usunąć widok:"}, {3, "?"}, {-1, "?"}, {0, "Widok"}};
    for (const auto &c : cases)
        EXPECT_EQ(list.GetAt(c.index), QString::fromUtf8(c.text)) << c.index;
    EXPECT_EQ(CStringTable{}.GetAt(0), QStringLiteral("?"));
}
