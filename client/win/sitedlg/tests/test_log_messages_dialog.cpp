// The server's log messages: the level and time-range items as filters, the rows of the
// messages in the server's order, a failed read leaving the list empty, and an acknowledgement
// that leaves the list as it is until the next refresh.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QTableWidget>

#include <utility>
#include <vector>

#include "sitedlg/log_messages_dialog.h"
#include "ui/dialog.h"

namespace {

// Reads the first three columns of the message list as plain text, row by row, so a test can
// compare the whole list with one value. A cell without an item reads as an empty string, the same
// as an item with empty text.
std::vector<std::vector<QString>> logmsgtest_rows(vqxw::dialog &d)
{
    std::vector<std::vector<QString>> rows;
    auto *list = d.Control<QTableWidget>(CDialogLogMessages::IDC_LIST);
    for (int r = 0; r < list->rowCount(); r++) {
        rows.emplace_back();
        for (int c = 0; c < 3; c++)
            rows.back().push_back(list->item(r, c) != nullptr ? list->item(r, c)->text() : QString());
    }
    return rows;
}

} // namespace

TEST(LogMessagesDialog, ItemsGiveTheirFilters)
{
    // Items 0 to 4 give the level item + 2, so item 1 gives 3. An index outside the items, such as
    // 5 or the -1 a combo box has with nothing selected, falls back to 6, the same level as the
    // last item.
    const std::pair<int, int32_t> levels[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 6}, {-1, 6}};
    for (const auto &[item, level] : levels)
        EXPECT_EQ(CDialogLogMessages::LevelOfItem(item), level) << item;

    // The time is passed in, so each expected start is an exact number: one hour back is
    // 1750000000 - 3600 = 1749996400.
    const int64_t now = 1750000000;
    // Start of the same day in the machine's local time zone, computed here the same way so the
    // test holds in any zone.
    const int64_t midnight = QDateTime(QDateTime::fromSecsSinceEpoch(now).date(), QTime(0, 0)).toSecsSinceEpoch();
    struct range_case {
        int item;
        int64_t start;
        bool session;
    };
    // Item 0 is the one that sets session, with no start time. Item 9 is outside the list and
    // gives the same filter as item 6: start 0 and no session.
    const range_case cases[] = {
        {0, 0, true},
        {1, now - 3600, false},
        {2, now - 86400, false},
        {3, now - 7 * 86400, false},
        {4, now - 28 * 86400, false},
        {5, midnight, false},
        {6, 0, false},
        {9, 0, false},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.item);
        site_log_filter_t filter;
        CDialogLogMessages::RangeOfItem(c.item, now, &filter);
        EXPECT_EQ(filter.start, c.start);
        EXPECT_EQ(filter.session, c.session);
    }
    EXPECT_LE(midnight, now);
    EXPECT_GT(midnight, now - 86400);
}

TEST(LogMessagesDialog, RowsShowLevelTimeAndTextInTheServersOrder)
{
    const int32_t when = 1750000000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(when);
    const QString shown = local.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    struct level_case {
        int32_t level;
        const char *name;
        int icon;
    };
    // The icon is the level less 2, so level 4 has icon 2. Level 9 is unknown and takes the name
    // and icon of level 2.
    const level_case levels[] = {{2, "Błąd krytyczny", 0}, {3, "Błąd", 1}, {4, "Ostrzeżenie", 2},
                                 {5, "Uwaga", 3},          {6, "Informacja", 4}, {9, "Błąd krytyczny", 0}};
    for (const level_case &c : levels) {
        // Starts at a value no level has, so an icon that LevelName left unset would fail the
        // check.
        int icon = -1;
        EXPECT_EQ(CDialogLogMessages::LevelName(c.level, &icon), QString::fromUtf8(c.name)) << c.level;
        EXPECT_EQ(icon, c.icon) << c.level;
    }
    // A time of 0 means no time and gives an empty text; the second message below relies on it for
    // its empty time cell.
    EXPECT_EQ(CDialogLogMessages::TimeText(0), QString());
    EXPECT_EQ(CDialogLogMessages::TimeText(when), shown);

    CDialogLogMessages dialog;
    std::vector<site_log_filter_t> asked;
    bool fail = false;
    // The fixed clock makes the start of the one-hour range predictable in the filters compared at
    // the end.
    dialog.m_now = [] { return int64_t{1750000000}; };
    dialog.m_read = [&](const site_log_filter_t &filter, std::vector<site_log_message_t> *out) {
        // The filter is recorded before the failure is decided, so a failed read is counted in
        // asked too.
        asked.push_back(filter);
        if (fail)
            return false;
        out->push_back({3, when, QStringLiteral("db: zapis nieudany")});
        out->push_back({6, 0, QStringLiteral("start")});
        return true;
    };
    int acks = 0;
    dialog.m_acknowledge = [&] {
        ++acks;
        return true;
    };
    std::vector<std::vector<std::vector<QString>>> seen;
    const auto look = [&](vqxw::dialog &d) { seen.push_back(logmsgtest_rows(d)); };
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                EXPECT_EQ(d.Control<QComboBox>(CDialogLogMessages::IDC_RANGE)->currentText(),
                          QStringLiteral("Aktualna sesja"));
                EXPECT_EQ(d.Control<QComboBox>(CDialogLogMessages::IDC_LEVEL)->currentText(), QStringLiteral("Błędy"));
                EXPECT_EQ(d.Control<QComboBox>(CDialogLogMessages::IDC_RANGE)->count(), 7);
                EXPECT_EQ(d.Control<QComboBox>(CDialogLogMessages::IDC_LEVEL)->count(), 5);
            })
            .look(look)
            .press(CDialogLogMessages::IDC_ACK)
            .look(look)
            .look([&](vqxw::dialog &d) {
                d.Control<QComboBox>(CDialogLogMessages::IDC_LEVEL)->setCurrentIndex(4);
                d.Control<QComboBox>(CDialogLogMessages::IDC_RANGE)->setCurrentIndex(1);
                // Set between the two range changes: the read for item 1 still succeeds and the
                // one for item 6 fails. In the other order the failed read would not be the last,
                // and the final look would not show its result.
                fail = true;
                d.Control<QComboBox>(CDialogLogMessages::IDC_RANGE)->setCurrentIndex(6);
            })
            .look(look)
            .press(vqxw::IDOK)};
    // The steps of the script run inside this call, so seen, acks and asked are complete only
    // after it.
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    const std::vector<std::vector<QString>> rows = {
        {QStringLiteral("Błąd"), shown, QStringLiteral("db: zapis nieudany")},
        {QStringLiteral("Informacja"), QString(), QStringLiteral("start")}};
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], rows);
    EXPECT_EQ(seen[1], rows) << "an acknowledgement does not reload";
    EXPECT_TRUE(seen[2].empty()) << "a failed read leaves the list empty";
    EXPECT_EQ(acks, 1);
    // Four reads: one on opening, then one for each of the three combo box changes. The press of
    // IDC_ACK adds none.
    ASSERT_EQ(asked.size(), 4u);
    // The opening choice is level item 1 and range item 0, which gives level 3 and the session.
    // The later entries follow the changes: level item 4 gives 6, range item 1 gives now - 3600,
    // and range item 6 gives start 0 without the session.
    EXPECT_EQ(asked[0], (site_log_filter_t{3, 0, true}));
    EXPECT_EQ(asked[1], (site_log_filter_t{6, 0, true}));
    EXPECT_EQ(asked[2], (site_log_filter_t{6, 1750000000 - 3600, false}));
    EXPECT_EQ(asked[3], (site_log_filter_t{6, 0, false}));
}
