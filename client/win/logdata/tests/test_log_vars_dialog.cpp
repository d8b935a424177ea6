// The series picker: which tables are offered, the filter, the moves between and within the
// lists, the caller's selection in and out, and the refusals.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "log_tables_fake.h"
#include "logdata/log_vars_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Reads the first column of the top-level rows in display order. The texts carry the "D:" prefix
// that the picker puts before a table's name.
QStringList vars_rows(vqxw::dialog &d, unsigned list)
{
    QStringList rows;
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) rows << tree->topLevelItem(i)->text(0);
    return rows;
}

// The old highlight is cleared first, so exactly the given rows end up highlighted. The rows must
// exist: topLevelItem answers null for an index outside the list.
void vars_highlight(vqxw::dialog &d, unsigned list, std::initializer_list<int> rows)
{
    auto *tree = d.Control<QTreeWidget>(list);
    tree->clearSelection();
    for (int r : rows) tree->topLevelItem(r)->setSelected(true);
}

// The order matters, since the offered list is expected to follow it. Types 2 and 17 are offered,
// 8 and 25 are not, and s/hidden is left out by its last field although its type is 2.
std::vector<fake_log_table> vars_catalogue()
{
    return {
        {"s/temp", 2},         {"s/alarm", 8},         {"s/komentarz", 17},  {"s/Wilg", 2},
        {"s/hidden", 2, 0, 0, 0, false}, {"s/cisn", 2}, {"s/temp", 17}, // same name, other type
        {"s/raport", 25},
    };
}

} // namespace

TEST(LogVarsDialog, OffersReadableHistoryAndTextTablesAndFilters)
{
    fake_log_tables tables;
    tables.tables = vars_catalogue();
    struct filter_case {
        const char *filter;
        QStringList offered;
    };
    // The filter ignores case and surrounding blanks and matches anywhere in the name: "wIlG"
    // finds s/Wilg, and " te" finds both s/temp tables though no name contains a blank. Blanks
    // alone count as no filter.
    const filter_case cases[] = {
        {"", {"D:s/temp", "D:s/komentarz", "D:s/Wilg", "D:s/cisn", "D:s/temp"}},
        {"wIlG", {"D:s/Wilg"}},
        {"   ", {"D:s/temp", "D:s/komentarz", "D:s/Wilg", "D:s/cisn", "D:s/temp"}},
        {" te", {"D:s/temp", "D:s/temp"}},
        {"none", {}},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(c.filter);
        std::vector<SeriesChoice> selection;
        CDialogLogDataVars dialog;
        dialog.m_tables = &tables;
        dialog.m_selection = &selection;
        QStringList offered;
        bool buttons_off = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                // Set inside the step, so the check after the dialog also fails if the step never
                // ran. The move buttons must be off as long as no row is highlighted.
                buttons_off = true;
                for (unsigned id : {3662u, 3663u, 3664u, 3665u}) buttons_off = buttons_off && !d.Control<QPushButton>(id)->isEnabled();
            })
            .fill(CDialogLogDataVars::IDC_FILTER, QString::fromUtf8(c.filter))
            .look([&](vqxw::dialog &d) { offered = vars_rows(d, CDialogLogDataVars::IDC_AVAILABLE); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_TRUE(buttons_off);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(tables.locks, tables.unlocks);
    }
}

// One run through the dialog in which each step builds on the lists left by the step before, so
// the row numbers in the script refer to the lists as they stand at that moment.
TEST(LogVarsDialog, SelectionInMovesAndOut)
{
    fake_log_tables tables;
    tables.tables = vars_catalogue();
    // Entries not in the catalogue are dropped; a selected name hides the table of the same
    // name whatever its type; positions come out as the row order.
    std::vector<SeriesChoice> selection = {{"s/cisn", 2, 7}, {"s/gone", 2, 1}, {"s/temp", 2, 3}};
    CDialogLogDataVars dialog;
    dialog.m_tables = &tables;
    dialog.m_selection = &selection;
    QStringList start_selected, start_available, after_add, after_remove, available_after_remove, after_up, after_down;
    bool add_on = false;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            start_selected = vars_rows(d, CDialogLogDataVars::IDC_SELECTED);
            start_available = vars_rows(d, CDialogLogDataVars::IDC_AVAILABLE);
            // Rows 0 and 1 are s/komentarz and s/Wilg, as both s/temp tables and s/cisn are hidden
            // by the selection. The button is read in the same step, after the highlight has
            // enabled it.
            vars_highlight(d, CDialogLogDataVars::IDC_AVAILABLE, {0, 1});
            add_on = d.Control<QPushButton>(CDialogLogDataVars::IDC_ADD)->isEnabled();
        })
        .press(CDialogLogDataVars::IDC_ADD)
        .look([&](vqxw::dialog &d) {
            after_add = vars_rows(d, CDialogLogDataVars::IDC_SELECTED);
            vars_highlight(d, CDialogLogDataVars::IDC_SELECTED, {0});
        })
        .press(CDialogLogDataVars::IDC_REMOVE)
        .look([&](vqxw::dialog &d) {
            after_remove = vars_rows(d, CDialogLogDataVars::IDC_SELECTED);
            available_after_remove = vars_rows(d, CDialogLogDataVars::IDC_AVAILABLE);
            // Row 2 is s/Wilg after the removal. It stays highlighted as it moves, which is why
            // pressing again carries the same row further.
            vars_highlight(d, CDialogLogDataVars::IDC_SELECTED, {2});
        })
        // "góra" three times: the last press finds the row at the top and moves nothing.
        .press(CDialogLogDataVars::IDC_UP)
        .press(CDialogLogDataVars::IDC_UP)
        .press(CDialogLogDataVars::IDC_UP)
        .look([&](vqxw::dialog &d) {
            after_up = vars_rows(d, CDialogLogDataVars::IDC_SELECTED);
            vars_highlight(d, CDialogLogDataVars::IDC_SELECTED, {1});
        })
        .press(CDialogLogDataVars::IDC_DOWN)
        .look([&](vqxw::dialog &d) { after_down = vars_rows(d, CDialogLogDataVars::IDC_SELECTED); })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    // The selected list follows the order of the caller's entries, not their positions: s/cisn
    // with 7 stands before s/temp with 3.
    EXPECT_EQ(start_selected, (QStringList{"D:s/cisn", "D:s/temp"}));
    EXPECT_EQ(start_available, (QStringList{"D:s/komentarz", "D:s/Wilg"}));
    EXPECT_TRUE(add_on);
    EXPECT_EQ(after_add, (QStringList{"D:s/cisn", "D:s/temp", "D:s/komentarz", "D:s/Wilg"}));
    EXPECT_EQ(after_remove, (QStringList{"D:s/temp", "D:s/komentarz", "D:s/Wilg"}));
    // The catalogue's order again after the rebuild.
    EXPECT_EQ(available_after_remove, (QStringList{"D:s/cisn"}));
    EXPECT_EQ(after_up, (QStringList{"D:s/Wilg", "D:s/temp", "D:s/komentarz"}));
    // The highlighted row 1 was s/temp, which changes places with s/komentarz.
    EXPECT_EQ(after_down, (QStringList{"D:s/Wilg", "D:s/komentarz", "D:s/temp"}));
    // Each entry keeps the type it came with, so s/temp is still the table of type 2 and not its
    // namesake of type 17. The positions 7 and 3 passed in are replaced by the row numbers.
    const std::vector<SeriesChoice> out = {{"s/Wilg", 2, 0}, {"s/komentarz", 17, 1}, {"s/temp", 2, 2}};
    EXPECT_EQ(selection, out);
}

// Calls the move on a bare list without the dialog. Either the whole highlight moves by one row or
// nothing does.
TEST(LogVarsDialog, UpAndDownMoveBlocksThatDoNotTouchTheEdge)
{
    struct move_case {
        const char *name;
        std::vector<int> highlighted;
        bool up;
        QStringList order;
    };
    const QStringList start{"A", "B", "C", "D", "E"};
    // With rows 0 and 2 highlighted, C stays put too, although it has room above it. Moving B and
    // C down has to begin with the lower row: C passes D, then B passes D, which gives A D B C E.
    const move_case cases[] = {
        {"one up", {2}, true, {"A", "C", "B", "D", "E"}},
        {"two apart up", {1, 3}, true, {"B", "A", "D", "C", "E"}},
        {"block with the first row", {0, 2}, true, start},
        {"one down", {1}, false, {"A", "C", "B", "D", "E"}},
        {"block down", {1, 2}, false, {"A", "D", "B", "C", "E"}},
        {"block with the last row", {2, 4}, false, start},
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidget list;
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The list takes ownership of the rows, so they are deleted with it at the end of each
        // case.
        for (const QString &s : start) list.addTopLevelItem(new QTreeWidgetItem(QStringList{s}));
        for (int r : c.highlighted) list.topLevelItem(r)->setSelected(true);
        SeriesPickerMove(&list, c.up);
        QStringList order, highlighted;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            order << list.topLevelItem(i)->text(0);
            if (list.topLevelItem(i)->isSelected()) highlighted << list.topLevelItem(i)->text(0);
        }
        EXPECT_EQ(order, c.order);
        // The highlight has to survive the move so that a button can be pressed repeatedly. The
        // number of highlighted rows is compared, not their names.
        EXPECT_EQ(highlighted.size(), static_cast<qsizetype>(c.highlighted.size()));
    }
    // A list of one row does not move down.
    QTreeWidget one;
    one.addTopLevelItem(new QTreeWidgetItem(QStringList{"A"}));
    EXPECT_EQ(SeriesPickerMove(&one, false), -1);
}

TEST(LogVarsDialog, RefusesAnEmptySelectionAndEndsOnALockFailure)
{
    fake_log_tables tables;
    tables.tables = vars_catalogue();
    // This table is not in the catalogue, so the dialog drops it and opens with nothing selected,
    // which is what makes OK refuse.
    std::vector<SeriesChoice> selection = {{"s/x", 2, 0}};
    {
        CDialogLogDataVars dialog;
        dialog.m_tables = &tables;
        dialog.m_selection = &selection;
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK).press(vqxw::IDCANCEL)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie wybrano żadnych kolumn !"));
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
        // Cancel leaves the caller's list.
        EXPECT_EQ(selection.size(), 1u);
    }
    // Each pass sets both switches, so exactly one failure is active: first the lock, then the
    // reading of the catalogue.
    for (int failure = 0; failure < 2; ++failure) {
        tables.lock_fails = failure == 0;
        tables.catalogue_error = failure == 1 ? 0x20000005 : 0;
        CDialogLogDataVars dialog;
        dialog.m_tables = &tables;
        dialog.m_selection = &selection;
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL) << failure;
        // The lock taken before the catalogue error has to be released on that way out too.
        EXPECT_EQ(tables.locks, tables.unlocks);
    }
    // One entry after two failures: the catalogue error is reported through the fake, the refused
    // lock is not.
    EXPECT_EQ(tables.errors, std::vector<int>{0x20000005});
}
