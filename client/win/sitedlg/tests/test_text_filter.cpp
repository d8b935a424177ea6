// The alarm lists' text filter: the exact value decides first and case-sensitively, then the
// typed text in any letter case.
#include <gtest/gtest.h>

#include "sitedlg/text_filter.h"

TEST(TextFilter, ExactValueThenSearchTextInAnyCase)
{
    struct filter_case {
        const char *value;
        const char *exact;
        const char *search;
        bool passes;
    };
    const filter_case cases[] = {
        {"Goraco w hali", "", "", true},
        {"", "", "", true},
        {"Goraco w hali", "Goraco w hali", "", true},
        {"Goraco w hali", "goraco w hali", "", false}, // the exact value keeps its case
        {"Goraco", "Goraco w hali", "", false},        // nor is a prefix enough
        {"Goraco w hali", "", "hal", true},
        {"Goraco w hali", "", "  HAL ", true},         // trimmed
        {"Goraco w hali", "", "zimno", false},
        {"", "", "a", false},
        {"Zażółć gęślą", "", "GĘŚ", true},             // upper case beyond ASCII
        {"Zażółć gęślą", "", "   ", true},             // blanks only: no search
        {"Goraco w hali", "Goraco w hali", "zimno", false}, // both must pass
        {"Goraco w hali", "Goraco w hali", "w h", true},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.exact + " / " + c.search);
        EXPECT_EQ(MatchTextFilter(QString::fromUtf8(c.value), QString::fromUtf8(c.exact),
                                  QString::fromUtf8(c.search)),
                  c.passes);
    }
}
