#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "controls/report_model.h"
#include "controls/report_print.h"
#include "ui/draw_surface.h"

namespace {

using Info = CReportModel::structITEMINFO;

CReportModel::structSUBITEM rpt_col(const char *title, int width = 100, uint32_t flags = 0,
                                     int minWidth = 0, int maxWidth = 0) {
    CReportModel::structSUBITEM c;
    c.title = title;
    c.width = width;
    c.flags = HDF_LEFT | HDF_STRING | flags;
    c.minWidth = minWidth;
    c.maxWidth = maxWidth;
    return c;
}

// A flat model with the given columns shown in definition order and rows of texts.
struct RptFixture {
    CReportModel m;
    explicit RptFixture(std::vector<const char *> titles, uint32_t style = 0) {
        m.SetStyle(style);
        for (size_t i = 0; i < titles.size(); ++i) {
            m.DefineColumn(static_cast<int>(i), rpt_col(titles[i]));
            m.ActivateColumn(static_cast<int>(i), static_cast<int>(i));
        }
    }
    int Row(std::vector<const char *> texts) {
        const int item = m.AddItem(texts[0]);
        for (size_t i = 1; i < texts.size(); ++i)
            if (texts[i] != nullptr) m.SetItemText(item, static_cast<int>(i), texts[i]);
        return item;
    }
    // Column 0's texts in row order.
    std::vector<std::string> Order(int definition = 0) const {
        std::vector<std::string> out;
        for (int r = 0; r < m.GetRowCount(); ++r)
            out.push_back(m.GetItemText(m.GetItemFromRow(r), definition));
        return out;
    }
    std::vector<int> Selected() const {
        std::vector<int> out;
        for (int i = m.GetFirstSelectedItem(); i != -2; i = m.GetNextSelectedItem(i))
            out.push_back(i);
        return out;
    }
};

} // namespace

TEST(ReportModel, NewControlAndColumnDefinitions) {
    // Every caller builds its item descriptor from these defaults.
    const Info fresh;
    EXPECT_EQ(std::make_tuple(fresh.nMask, fresh.iItem, fresh.iSubItem, fresh.text.has_value(), fresh.iTextColor,
                              fresh.iImage, fresh.iCheck, fresh.iBkColor, fresh.iPreviewHeight, fresh.iIndent,
                              fresh.nState, fresh.lParam, fresh.iOverlay, fresh.iSortKey),
              std::make_tuple(0u, -2, -1, false, -1, -1, -1, -1, 0, -1, 0u, intptr_t{0}, 0, -1));
    CReportModel m;
    EXPECT_EQ(m.GetItemCount(), 0);
    EXPECT_EQ(m.GetColumnCount(), 0);
    EXPECT_EQ(m.GetFocusedRow(), -2);
    EXPECT_EQ(m.GetSortSettings(nullptr, nullptr), 0);

    // Width limits: below 0 the default, raised to the minimum, lowered to a positive maximum.
    struct Case {
        int width, minWidth, maxWidth, stored;
    };
    const Case cases[] = {{-5, 0, 0, 200}, {50, 80, 0, 80}, {50, 0, 40, 40}, {50, 0, 0, 50},
                          {500, 10, 300, 300}};
    for (const Case &c : cases) {
        CReportModel cm;
        cm.DefineColumn(0, rpt_col("A", c.width, 0, c.minWidth, c.maxWidth));
        cm.SetColumnWidth(0, c.width);
        EXPECT_EQ(cm.GetColumnWidth(0), c.stored) << c.width << " " << c.minWidth;
    }
    // Activation: a shown column gives -1; positions and definitions map both ways.
    m.DefineColumn(0, rpt_col("A"));
    m.DefineColumn(1, rpt_col("B"));
    m.DefineColumn(2, rpt_col("C"));
    EXPECT_EQ(m.ActivateColumn(0, 0), 0);
    EXPECT_EQ(m.ActivateColumn(2, 1), 1);
    EXPECT_EQ(m.ActivateColumn(2, 0), -1);
    EXPECT_EQ(m.GetColumnPosition(2), 1);
    EXPECT_EQ(m.GetColumnPosition(1), -1);
    EXPECT_EQ(m.GetColumnFromPosition(1), 2);
    EXPECT_EQ(m.GetColumnFromPosition(-1), -1);
    EXPECT_THROW(m.GetColumnFromPosition(2), std::out_of_range);
    EXPECT_THROW(m.ActivateColumn(7, 0), std::out_of_range);
    EXPECT_EQ(m.GetTotalWidth(), 200);
    // Defining a column before shown ones renumbers them and gives every item a new cell.
    const int item = m.AddItem("a0");
    m.SetItemText(item, 2, "c0");
    m.DefineColumn(0, rpt_col("Z"));
    EXPECT_EQ(m.GetColumnFromPosition(0), 1);
    EXPECT_EQ(m.GetColumnFromPosition(1), 3);
    EXPECT_EQ(m.GetItemText(item, 1), "a0");
    EXPECT_EQ(m.GetItemText(item, 3), "c0");
    EXPECT_EQ(m.GetItemText(item, 0), "");
    m.DeleteColumn(0);
    EXPECT_EQ(m.GetItemText(item, 2), "c0");
    EXPECT_EQ(m.GetColumnFromPosition(1), 2);
}

TEST(ReportModel, SortMarkerFollowsDeactivation) {
    RptFixture f({"A", "B", "C"});
    f.Row({"1", "2", "3"});
    ASSERT_EQ(f.m.SortItems(2, true), 1);
    int def = -1;
    bool up = false;
    f.m.DeactivateColumn(0);
    EXPECT_EQ(f.m.GetSortSettings(&def, &up), 1);
    EXPECT_EQ(def, 2);
    EXPECT_TRUE(up);
    f.m.DeactivateColumn(2);
    EXPECT_EQ(f.m.GetSortSettings(&def, nullptr), 0);
    EXPECT_EQ(def, -1);
    EXPECT_EQ(f.m.GetTotalWidth(), 100);
    // Sorting a hidden column is refused; an empty list keeps the new marker.
    EXPECT_EQ(f.m.SortItems(0, true), 0);
    RptFixture empty({"A"});
    EXPECT_EQ(empty.m.SortItems(0, false), 0);
    EXPECT_EQ(empty.m.GetSortSettings(&def, &up), 1);
    EXPECT_FALSE(up);
}

TEST(ReportModel, ItemsCellsMasksAndState) {
    RptFixture f({"A", "B"});
    // An empty text without image stores an empty text; with an image, no text.
    const int a = f.m.InsertItem(0, "", -1);
    const int b = f.m.InsertItem(1, "", 3);
    Info info;
    info.iItem = a;
    info.iSubItem = 0;
    info.nMask = RCIF_TEXT;
    ASSERT_EQ(f.m.GetItem(info), 1);
    EXPECT_EQ(info.nMask, RCIF_TEXT | RCIF_STATE | RCIF_PARAM);
    info = Info();
    info.iItem = b;
    info.iSubItem = 0;
    ASSERT_EQ(f.m.GetItem(info), 1);
    EXPECT_EQ(info.nMask, RCIF_IMAGE | RCIF_STATE | RCIF_PARAM);
    EXPECT_EQ(info.iImage, 3);
    // A cell never written reads as empty.
    info = Info();
    info.iItem = a;
    info.iSubItem = 1;
    ASSERT_EQ(f.m.GetItem(info), 1);
    EXPECT_EQ(info.nMask, RCIF_STATE | RCIF_PARAM);
    // Out of range.
    info.iItem = 5;
    EXPECT_EQ(f.m.GetItem(info), 0);
    info.iItem = a;
    info.iSubItem = 2;
    EXPECT_EQ(f.m.GetItem(info), 0);

    // SetItem's state may not change focus, selection or the tree marks.
    f.m.SelectItem(a, false);
    Info set;
    set.iItem = a;
    set.iSubItem = -1;
    set.nMask = RCIF_STATE;
    set.nState = RCIS_SELECTED | RCIS_BOLD;
    ASSERT_EQ(f.m.SetItem(set), 1);
    set.nState = RCIS_BOLD | RCIS_EXPANDED;
    f.m.SetItem(set);
    const uint32_t state = f.m.GetItemState(f.m.GetRowFromItem(a));
    EXPECT_EQ(state & (RCIS_SELECTED | RCIS_BOLD | RCIS_EXPANDED | RCIS_FOCUSED),
              RCIS_SELECTED | RCIS_BOLD | RCIS_FOCUSED);
    // A text holding the separator stays whole, and so do the cells after it.
    f.m.SetItemText(a, 0, "x|y(1,2)|");
    f.m.SetItemText(a, 1, "after");
    EXPECT_EQ(f.m.GetItemText(a, 0), "x|y(1,2)|");
    EXPECT_EQ(f.m.GetItemText(a, 1), "after");
    // A null text with RCIF_TEXT removes it; texts are kept to 1023 bytes.
    set = Info();
    set.iItem = a;
    set.iSubItem = 1;
    set.nMask = RCIF_TEXT;
    f.m.SetItem(set);
    info = Info();
    info.iItem = a;
    info.iSubItem = 1;
    f.m.GetItem(info);
    EXPECT_EQ(info.nMask & RCIF_TEXT, 0u);
    f.m.SetItemText(a, 1, std::string(2000, 'x'));
    EXPECT_EQ(f.m.GetItemText(a, 1).size(), 1023u);

    // Properties: refused values and numbers.
    EXPECT_EQ(f.m.SetProperty(4, 3), 0);
    EXPECT_EQ(f.m.SetProperty(16, 1), 0);
    EXPECT_EQ(f.m.SetProperty(4, 1), 1);
}

TEST(ReportModel, IndexSpacesAfterInsertsDeletesSortsAndDrags) {
    RptFixture f({"A", "B", "C"});
    for (const char *t : {"d", "b", "a", "c"}) f.Row({t, "x", "y"});
    ASSERT_EQ(f.m.SortItems(0, true), 1);
    EXPECT_EQ(f.Order(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(f.m.GetRowOrder(), (std::vector<int>{2, 1, 3, 0}));
    EXPECT_EQ(f.m.GetRowFromItem(0), 3);
    // An insert at item 1 shifts later items; its row is its item index.
    const int e = f.m.InsertItem(1, "e");
    EXPECT_EQ(e, 1);
    EXPECT_EQ(f.m.GetRowOrder(), (std::vector<int>{3, 1, 2, 4, 0}));
    EXPECT_EQ(f.m.GetItemText(f.m.GetItemFromRow(1), 0), "e");
    // Deleting an item renumbers the later ones and drops its row.
    f.m.SelectItem(4, false);
    ASSERT_EQ(f.m.DeleteItem(1), 1);
    EXPECT_EQ(f.m.GetRowOrder(), (std::vector<int>{2, 1, 3, 0}));
    EXPECT_EQ(f.Order(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(f.Selected(), (std::vector<int>{3}));
    EXPECT_EQ(f.m.GetRowFromItem(7), -2);
    EXPECT_EQ(f.m.GetRowFromItem(-1), -1);
    EXPECT_THROW(f.m.GetItemFromRow(9), std::out_of_range);
    // A header drag: the first of three columns dropped right of the third.
    report_header_state &h = f.m.Header();
    h.Reorder(0, h.DropOrderFor(0, 3));
    EXPECT_EQ(f.m.GetColumnFromPosition(0), 1);
    EXPECT_EQ(f.m.GetColumnFromPosition(2), 0);
    EXPECT_EQ(f.m.GetColumnPosition(0), 2);
    // A drop on the dragged column's own dividers does nothing.
    EXPECT_EQ(h.DropOrderFor(1, 1), -1);
    EXPECT_EQ(h.DropOrderFor(1, 2), -1);
    EXPECT_EQ(h.DropOrderFor(1, 4), -1);
    std::string line;
    f.m.FormatItemLine(line, 2, ';');
    EXPECT_EQ(line, "x;y;a\r\n");
}

TEST(ReportModel, DeletingTheFocusedLastRowFocusesTheNewLast) {
    RptFixture f({"A"});
    for (const char *t : {"a", "b", "c"}) f.Row({t});
    f.m.SelectItem(2, false);
    ASSERT_EQ(f.m.GetFocusedRow(), 2);
    f.m.DeleteItem(2);
    EXPECT_EQ(f.m.GetFocusedRow(), 1);
    EXPECT_NE(f.m.GetItemState(1) & RCIS_FOCUSED, 0u);
}

TEST(ReportModel, SelectionByShiftCtrlAndCtrlShift) {
    // Clicks as the control makes them: plain, Shift (anchor kept), Ctrl (toggle, anchor moves),
    // Ctrl+Shift (adds the range, anchor moves).
    enum Key { Plain, Shift, Ctrl, CtrlShift };
    struct Step {
        Key key;
        int row;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {Plain, 1, {1}},       {Shift, 3, {1, 2, 3}},       {Shift, 0, {0, 1}},
        {Ctrl, 4, {0, 1, 4}},  {Ctrl, 1, {0, 4}},           {CtrlShift, 3, {0, 1, 2, 3, 4}},
        {Plain, 5, {5}},       {Shift, 6, {5, 6}},
    };
    RptFixture f({"A"});
    for (int i = 0; i < 7; ++i) f.Row({"r"});
    for (const Step &s : steps) {
        const int anchor = f.m.GetAnchor();
        switch (s.key) {
        case Plain:
            f.m.ClearSelection();
            f.m.SelectItems(s.row, s.row, true, false, false, true);
            f.m.SetAnchor(s.row);
            break;
        case Shift: f.m.SelectItems(anchor, s.row, true, false, false, true); break;
        case Ctrl:
            f.m.SelectItems(s.row, s.row, true, true, true, true);
            f.m.SetAnchor(s.row);
            break;
        case CtrlShift:
            f.m.SelectItems(anchor, s.row, true, true, false, true);
            f.m.SetAnchor(s.row);
            break;
        }
        EXPECT_EQ(f.Selected(), s.selected) << "row " << s.row;
    }
    // Ctrl+A selects every row and keeps the focus.
    const int focus = f.m.GetFocusedRow();
    f.m.SelectAll();
    EXPECT_EQ(f.Selected().size(), 7u);
    EXPECT_EQ(f.m.GetFocusedRow(), focus);
    // Single selection keeps one row.
    RptFixture single({"A"}, RCS_SINGLESELECT);
    for (int i = 0; i < 3; ++i) single.Row({"r"});
    single.m.SelectItems(0, 2, true, false, false, true);
    EXPECT_EQ(single.Selected(), (std::vector<int>{0}));
}

TEST(ReportModel, ItemChangingRefusalAndNotificationMask) {
    RptFixture f({"A"});
    for (int i = 0; i < 3; ++i) f.Row({"r"});
    std::vector<int> changing, changed;
    f.m.SetParent([&](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGING) {
            changing.push_back(n.item);
            return n.item == 1 ? 1 : 0; // item 1 refuses
        }
        if (n.code == RCN_ITEMCHANGED) changed.push_back(n.item);
        return 0;
    });
    f.m.SelectItems(0, 2, true, false, false, true);
    EXPECT_EQ(f.Selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(changing, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(changed, (std::vector<int>{0, 2}));
    // Bit 4 of the mask is RCN_ITEMCHANGED only.
    changing.clear();
    changed.clear();
    f.m.SetProperty(6, static_cast<intptr_t>(0xFFFFFFFFu & ~(1u << 4)));
    f.m.SelectItems(0, 0, true, false, false, true);
    EXPECT_EQ(changing, (std::vector<int>{2}));
    EXPECT_TRUE(changed.empty());
}

TEST(ReportModel, NaturalOrderSortKeysChecksAndImages) {
    struct Cell {
        const char *text; // nullptr: no text
        int sortKey, check, image;
    };
    struct Case {
        const char *name;
        std::vector<Cell> cells;
        std::vector<int> ascending; // items in row order
    };
    const Case cases[] = {
        {"natural digits", {{"A10", -1, -1, -1}, {"A9", -1, -1, -1}, {"a1", -1, -1, -1}}, {2, 1, 0}},
        {"alarm/ names last",
         {{"alarm/a", -1, -1, -1}, {"zeta", -1, -1, -1}, {"beta", -1, -1, -1}},
         {2, 1, 0}},
        {"sort keys before texts", {{"b", 40, -1, -1}, {"a", 5, -1, -1}, {"c", 7, -1, -1}}, {1, 2, 0}},
        {"checks without texts", {{nullptr, -1, 1, -1}, {nullptr, -1, 0, -1}, {nullptr, -1, 3, -1}}, {1, 0, 2}},
        {"images without texts", {{nullptr, -1, -1, 4}, {nullptr, -1, -1, 2}, {nullptr, -1, -1, 9}}, {1, 0, 2}},
    };
    for (const Case &c : cases) {
        RptFixture f({"A"});
        for (const Cell &cell : c.cells) {
            Info info;
            info.iItem = f.m.GetItemCount();
            info.iSubItem = 0;
            if (cell.text != nullptr) info.nMask |= RCIF_TEXT, info.text = cell.text;
            if (cell.sortKey != -1) info.nMask |= RCIF_SORTKEY, info.iSortKey = cell.sortKey;
            if (cell.check != -1) info.nMask |= RCIF_CHECK, info.iCheck = cell.check;
            if (cell.image != -1) info.nMask |= RCIF_IMAGE, info.iImage = cell.image;
            f.m.InsertItemStruct(info);
        }
        ASSERT_EQ(f.m.SortItems(0, true), 1);
        EXPECT_EQ(f.m.GetRowOrder(), c.ascending) << c.name;
        f.m.SortItems(0, false);
        std::vector<int> down(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(f.m.GetRowOrder(), down) << c.name;
    }
    // The header click: ascending first, then descending, then ascending again.
    RptFixture f({"A", "B"});
    f.Row({"1", "x"});
    bool up = false;
    for (bool expected : {true, false, true}) {
        f.m.SortByHeaderClick(1);
        f.m.GetSortSettings(nullptr, &up);
        EXPECT_EQ(up, expected);
    }
}

TEST(ReportModel, FilterFlatMode) {
    RptFixture f({"A", "B"});
    f.Row({"one", "xabcx"});
    f.Row({"two", "zzz"});
    f.Row({"Łódź", "q"});
    f.m.SelectAll();
    struct Case {
        const char *filter;
        int result;
        std::vector<bool> filtered;
    };
    const Case cases[] = {
        {"ABC", 1, {false, true, true}},
        {"ŁÓDŹ", 1, {true, true, false}},
        {"NOTHING", 0, {true, true, true}},
        {"", 1, {false, false, false}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(f.m.FilterItems(c.filter), c.result) << c.filter;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((f.m.GetItemStruct(i)->state & RCIS_FILTERED) != 0, c.filtered[static_cast<size_t>(i)])
                << c.filter << " item " << i;
    }
    // Hidden rows lost their selection and are skipped by the selection iterators.
    EXPECT_TRUE(f.Selected().empty());
    f.m.FilterItems("ABC");
    f.m.SelectAll();
    EXPECT_EQ(f.Selected(), (std::vector<int>{0}));
    // With a sort key in item 0's first cell, column 0 is not searched.
    RptFixture k({"A", "B"});
    k.m.AddItem("ABC");
    k.m.SetItemTextEx(0, 0, "ABC", 7, true);
    EXPECT_EQ(k.m.FilterItems("ABC"), 0);
    EXPECT_EQ(k.m.FilterItems("ABC", RCTI_ROOT, false, 0, 0), 1);
}

namespace {

// A tree: a (a1, a2 (a21)), b, c.
struct RptTree {
    CReportModel m;
    HTREEITEM a, a1, a2, a21, b, c;
    HTREEITEM Add(const char *text, HTREEITEM parent, HTREEITEM after = RCTI_LAST) {
        Info info;
        info.nMask = RCIF_TEXT;
        info.iSubItem = 0;
        info.text = text;
        return m.InsertTreeItem(info, parent, after);
    }
    RptTree() {
        m.SetStyle(RCS_TREE);
        m.DefineColumn(0, rpt_col("Name"));
        m.ActivateColumn(0, 0);
        a = Add("a", RCTI_ROOT);
        a1 = Add("a1", a);
        a2 = Add("a2", a);
        a21 = Add("a21", a2);
        b = Add("b", RCTI_ROOT);
        c = Add("c", RCTI_ROOT);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < m.GetRowCount(); ++r) out.push_back(m.GetItemText(m.GetItemFromRow(r), 0));
        return out;
    }
};

} // namespace

TEST(ReportTree, InsertionExpansionAndNavigation) {
    RptTree t;
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_NE(t.m.GetItemState(0) & RCIS_COLLAPSED, 0u);
    EXPECT_EQ(t.m.Expand(t.a, 1), 1);
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"a", "a1", "a2", "b", "c"}));
    EXPECT_EQ(t.m.Expand(t.a, 5), 0);
    t.m.Expand(t.a, 0);
    ASSERT_EQ(t.m.ExpandTree(RCTI_ROOT, 1, -1), 1);
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"a", "a1", "a2", "a21", "b", "c"}));
    EXPECT_EQ(t.m.GetItemStruct(t.a21->item)->indent, 3);
    // Navigation codes.
    EXPECT_EQ(t.m.GetNextTreeItem(t.a21, 0), t.a);
    EXPECT_EQ(t.m.GetNextTreeItem(t.a1, 1), t.a2);
    EXPECT_EQ(t.m.GetNextTreeItem(t.a1, 2), nullptr);
    EXPECT_EQ(t.m.GetNextTreeItem(t.a2, 2), t.a1);
    EXPECT_EQ(t.m.GetNextTreeItem(t.a, 3), nullptr);
    EXPECT_EQ(t.m.GetNextTreeItem(t.a21, 3), t.a2);
    EXPECT_EQ(t.m.GetNextTreeItem(t.a, 4), t.a1);
    EXPECT_EQ(t.m.GetParentTreeItem(t.b), RCTI_ROOT);
    // Collapsing the ancestor of the focused row moves the focus to it and drops the
    // selection below it.
    t.m.SelectItems(3, 3, true, false, false, false);
    ASSERT_EQ(t.m.GetNextTreeItem(nullptr, 5), t.a21);
    t.m.Expand(t.a, 0);
    EXPECT_EQ(t.m.GetNextTreeItem(nullptr, 5), t.a);
    EXPECT_EQ(t.m.GetFirstSelectedItem(), -2);
    // FormatItemLine indents by depth with '-' for items with children.
    t.m.ExpandTree(RCTI_ROOT, 1, -1);
    std::string line;
    t.m.FormatItemLine(line, t.a21->item, ';');
    EXPECT_EQ(line, "     a21\r\n");
    t.m.FormatItemLine(line, t.a2->item, ';');
    EXPECT_EQ(line, "  -a2\r\n");
    // Flat operations are refused.
    EXPECT_EQ(t.m.AddItem("x"), -2);
    EXPECT_EQ(t.m.DeleteItem(0), -2);
    CReportModel flat;
    EXPECT_EQ(flat.InsertTreeItem(Info(), RCTI_ROOT, RCTI_LAST), nullptr);
}

TEST(ReportTree, FilterKeepsParentsAndSortReversesEqualItems) {
    RptTree t;
    EXPECT_EQ(t.m.FilterItems("A21"), 1);
    t.m.ExpandTree(RCTI_ROOT, 1, -1);
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"a", "a2", "a21"}));
    t.m.FilterItems("");
    EXPECT_EQ(t.Rows().size(), 6u);

    RptTree eq;
    for (HTREEITEM n : {eq.a, eq.b, eq.c}) eq.m.SetItemText(n->item, 0, "same");
    eq.m.SortItems(0, true);
    EXPECT_EQ(eq.m.GetNextTreeItem(RCTI_ROOT, 4), eq.c);
    EXPECT_EQ(eq.m.GetNextTreeItem(eq.c, 1), eq.b);
    EXPECT_EQ(eq.m.GetNextTreeItem(eq.b, 1), eq.a);
    // Sorted insertion puts a node before the first one it is not greater than.
    RptTree s;
    HTREEITEM bb = s.Add("bb", RCTI_ROOT, RCTI_SORT);
    EXPECT_EQ(s.m.GetNextTreeItem(s.b, 1), bb);
}

TEST(ReportVirtual, CacheEntriesAndCountCut) {
    CReportModel m;
    m.SetStyle(RCS_OWNERDATA);
    m.DefineColumn(0, rpt_col("A"));
    m.ActivateColumn(0, 0);
    int asked = 0;
    m.SetParent([&](CReportModel::notification &n) -> intptr_t {
        if (n.code != RCN_GETDISPINFO) return 0;
        ++asked;
        n.info->nMask = RCIF_TEXT;
        n.info->text = "v" + std::to_string(n.item);
        return 0;
    });
    m.SetItemCount(300);
    EXPECT_EQ(m.GetItemText(5, 0), "v5");
    EXPECT_EQ(m.CachedItemOf(5), 5);
    EXPECT_EQ(m.GetItemText(5, 0), "v5");
    EXPECT_EQ(asked, 1);
    // Item 133 takes entry 5.
    EXPECT_EQ(m.GetItemText(133, 0), "v133");
    EXPECT_EQ(m.CachedItemOf(5), 133);
    EXPECT_EQ(asked, 2);
    // A state change frees the row's entry.
    m.SelectItems(133, 133, true, false, false, false);
    EXPECT_EQ(m.CachedItemOf(5), -2);
    EXPECT_EQ(m.GetFirstSelectedItem(), 133);
    // Property 7 off asks every time.
    m.SetProperty(7, 0);
    const int before = asked;
    m.GetItemText(6, 0);
    m.GetItemText(6, 0);
    EXPECT_EQ(asked, before + 2);
    // Insertion, SetItem and sorting are refused.
    EXPECT_EQ(m.AddItem("x"), -2);
    EXPECT_EQ(m.SetItemText(1, 0, "x"), 0);
    EXPECT_EQ(m.SortItems(0, true), 0);
    // The count cut moves the focus and drops the selection beyond it.
    m.SelectItems(15, 15, true, false, false, false);
    m.SetItemCount(10);
    EXPECT_EQ(m.GetFocusedRow(), 9);
    EXPECT_EQ(m.GetFirstSelectedItem(), -2);
}

TEST(ReportText, FormatItemLineAndExportLines) {
    RptFixture f({"Nazwa", "Opis \"x\"", "Obraz"});
    const int a = f.Row({"a;b", "say \"hi\"", nullptr});
    f.m.SetItemImage(a, 2, 7);
    const int b = f.Row({"50%", "ż", nullptr});
    f.m.SetItemCheck(b, 2, 1);
    std::string line;
    f.m.FormatItemLine(line, a, ';');
    EXPECT_EQ(line, "a b;say \"hi\";7\r\n");
    f.m.FormatItemLine(line, b, ';');
    EXPECT_EQ(line, "50%;ż;1\r\n");
    RptFixture none({});
    none.m.FormatItemLine(line, 0, ';');
    EXPECT_EQ(line, "");

    // An empty selection exports the header line only.
    EXPECT_EQ(f.m.ExportSelectedLines(true, ';'),
              (std::vector<std::string>{"\"Nazwa\";\"Opis \"\"x\"\"\";\"Obraz\"\r\n"}));
    f.m.SelectAll();
    const std::vector<std::string> csv = f.m.ExportSelectedLines(true, ';');
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[1], "\"a;b\";\"say \"\"hi\"\"\";\"\"\r\n");
    EXPECT_EQ(csv[2], "\"50%\";\"ż\";\"\"\r\n");
    const std::vector<std::string> txt = f.m.ExportSelectedLines(false, ';');
    EXPECT_EQ(txt[1], "a;b;say \"hi\";\r\n");
    EXPECT_EQ(f.m.ExportAllLines(false, ',').size(), 3u);

    const struct {
        const char *path;
        bool csv;
    } paths[] = {{"a.csv", true}, {"/x/Y.CsV", true}, {".csv", false}, {"a.txt", false}, {"csv", false}};
    for (const auto &p : paths) EXPECT_EQ(report_export_is_csv(p.path), p.csv) << p.path;
}

TEST(ReportText, ExportFileIsWindows1250AndFailuresLeaveNoFile) {
    const std::string dir = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") +
                            "/rptexp" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string path = dir + "/out.csv";
    ASSERT_EQ(report_export_file(path, {"\"Łódź\";\"€\"\r\n", "\"☃\"\r\n"}), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), std::string("\"\xA3\xF3\x64\x9F\";\"\x80\"\r\n\"?\"\r\n"));
    // A folder that cannot be written: 1190 and the old file untouched.
    chmod(dir.c_str(), 0500);
    if (access(dir.c_str(), W_OK) != 0) {
        EXPECT_EQ(report_export_file(dir + "/new.txt", {"x\r\n"}), 1190);
        EXPECT_NE(access((dir + "/new.txt").c_str(), F_OK), 0);
    }
    chmod(dir.c_str(), 0700);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// A full disk and a read-only folder for real: a child process in a mount namespace of its own
// mounts a small tmpfs and a read-only one (nothing is seen outside the child). Where mounting
// is not allowed the test is skipped; the file size limit of the table view's test stands in.
TEST(ReportText, FullTmpfsAndReadOnlyFolder) {
    const std::string base = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") +
                             "/rptfs" + std::to_string(getpid());
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    const std::string full = base + "/full", ro = base + "/ro";
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(ro.c_str(), 0700), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's exit code: 77 when it may not mount, else one bit per failed check.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") != 0 ||
            mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0)
            _exit(77);
        int bad = 0;
        // 64 KB of lines do not fit 16 KB: 1191, and no file is left, not even a partial one.
        const std::vector<std::string> lines(1024, std::string(62, 'x') + "\r\n");
        if (report_export_file(full + "/big.csv", lines) != 1191) bad |= 1;
        struct stat st = {};
        if (stat((full + "/big.csv").c_str(), &st) == 0) bad |= 2;
        // Nothing at all in the folder (the temporary file is gone too).
        std::error_code ec;
        if (!std::filesystem::is_empty(full, ec) || ec) bad |= 4;
        // A small export still fits.
        if (report_export_file(full + "/small.csv", {"\"a\"\r\n"}) != 0) bad |= 8;
        // A read-only folder cannot take the file: 1190.
        if (report_export_file(ro + "/x.txt", {"x\r\n"}) != 1190) bad |= 16;
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    rmdir(full.c_str());
    rmdir(ro.c_str());
    rmdir(base.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not 1191, 2: file left, 4: folder not empty, 8: small export, "
                                         "16: read-only not 1190";
}

TEST(ReportPrint, TitleWrapping) {
    // One unit per byte.
    const report_measure_fn measure = [](const std::string &s) { return static_cast<int>(s.size()); };
    struct Case {
        const char *title;
        int content;
        const char *wrapped;
        int breaks;
    };
    const Case cases[] = {
        {"Temperatura/Wilgotnosc", 5, "Temperatura/\nWilgotnosc", 1},
        {"Krotki", 5, "Krotki", 0},
        // Pieces no wider than "888.8" (5) are never broken off.
        {"ab cd efghijkl", 5, "ab cd \nefghijkl", 1},
        // A pending break is used when a later piece is too wide.
        {"abcdef ghi jklmnopqrstu", 12, "abcdef ghi \njklmnopqrstu", 1},
        {"abc def ghi jkl mno", 8, "abc def \nghi jkl \nmno", 2},
    };
    for (const Case &c : cases) {
        int content = c.content;
        int breaks = -1;
        EXPECT_EQ(report_wrap_title(c.title, content, 5, measure, &breaks), c.wrapped) << c.title;
        EXPECT_EQ(breaks, c.breaks) << c.title;
    }
}

TEST(ReportPrint, PagesAcrossAndDown) {
    const report_measure_fn measure = [](const std::string &s) {
        return static_cast<int>(s.size()) * 100;
    };
    RptFixture f({"Czas", "Kolumna bardzo szeroka", "Trzecia kolumna szeroka"});
    for (int i = 0; i < 30; ++i) f.Row({"12:00", "1", "2"});
    f.m.SetItemText(3, 1, "l1\nl2\nl3");
    EXPECT_EQ(f.m.GetItemLineCount(3), 3);
    EXPECT_EQ(f.m.GetItemLineCount(0), 1);
    // A page 4000 wide: column 0 (500 * 5/4) and column 1 fit on the first page across.
    const report_print_layout layout = report_print_measure(f.m, 4000, 3000 + 5 * 100 + 2000, 100, measure);
    ASSERT_EQ(layout.columns.size(), 3u);
    EXPECT_EQ(layout.columns[0].page, 1);
    EXPECT_EQ(layout.columns[0].x, 1000);
    EXPECT_EQ(layout.pagesAcross, 2);
    EXPECT_EQ(layout.columns[2].page, 2);
    EXPECT_EQ(layout.columns[2].x, 1000 + layout.columns[0].width * 5 / 4);
    // 30 lines less the extra title lines and one.
    const int perPage = 30 - layout.extraTitleLines - 1;
    EXPECT_EQ(layout.linesPerPage, perPage);
    int lines = 0;
    for (int i = 0; i < 30; ++i) lines += f.m.GetItemLineCount(i);
    EXPECT_GE(layout.pagesDown * perPage, lines);
    EXPECT_EQ(layout.MaxPage(), layout.pagesAcross * layout.pagesDown);
    // Pages run down a section before across.
    int across = 0, down = 0;
    layout.PagePlace(layout.pagesDown + 1, &across, &down);
    EXPECT_EQ(across, 2);
    EXPECT_EQ(down, 0);
}

namespace {

// Four columns, three of them of 50-character texts, and 30 rows: on a page 210 mm by 60 mm the
// fourth column goes to a second page across and the rows take two pages down.
struct RptWideTable : RptFixture {
    RptWideTable() : RptFixture({"Czas", "Temperatura/Wilgotność", "Kolumna C", "Kolumna D"}) {
        const std::string wide(50, 'x');
        for (int i = 0; i < 30; ++i) {
            const std::string first = "row" + std::to_string(i);
            Row({first.c_str(), wide.c_str(), wide.c_str(), ("d" + std::to_string(i) + wide).c_str()});
        }
    }
};

bool rpt_has(const std::vector<std::string> &texts, const std::string &text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST(ReportPrint, PagesThroughTheSurface) {
    RptWideTable t;
    vqxw::recording_surface surface(210, 60);
    const report_print_layout layout = report_print_begin(t.m, surface);
    ASSERT_EQ(layout.pagesAcross, 2);
    ASSERT_EQ(layout.pagesDown, 2);
    struct Page {
        int page;
        std::vector<std::string> present, absent;
    };
    const Page pages[] = {
        {1, {"Okno", "1/4", "Czas", "Kolumna C", "row0"}, {"Kolumna D", "row29", "SIG"}},
        {2, {"2/4", "Czas", "row29"}, {"row0", "Kolumna D", "SIG"}},
        {3, {"3/4", "Czas", "Kolumna D", "row0", "d0" + std::string(50, 'x')}, {"Kolumna C", "SIG"}},
        {4, {"4/4", "Czas", "Kolumna D", "row29", "SIG"}, {"Kolumna C"}},
    };
    for (const Page &p : pages) {
        surface.clear();
        report_print_page(t.m, layout, surface, p.page, "Okno", "SIG");
        const std::vector<std::string> texts = surface.texts();
        for (const std::string &s : p.present) EXPECT_TRUE(rpt_has(texts, s)) << p.page << " " << s;
        for (const std::string &s : p.absent) EXPECT_FALSE(rpt_has(texts, s)) << p.page << " " << s;
    }
    // The title over the 50-character column is not broken (it is narrower than the data);
    // over a narrow column it breaks after the slash.
    RptFixture narrow({"Temperatura/Wilgotność"});
    narrow.Row({"12.5"});
    const report_print_layout n = report_print_begin(narrow.m, surface);
    EXPECT_EQ(n.columns[0].title, "Temperatura/\nWilgotność");
    surface.clear();
    report_print_page(narrow.m, n, surface, 1, "Okno", "");
    EXPECT_TRUE(rpt_has(surface.texts(), "Temperatura/"));
    EXPECT_TRUE(rpt_has(surface.texts(), "Wilgotność"));
}

namespace {

// Prints the model into a PDF of 210 x 60 mm pages and returns pdftotext's pages.
QStringList rpt_pdf_pages(const QString &pdftotext, CReportModel &m, bool showSignature,
                          report_print_layout *out) {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("rptprint%1.pdf").arg(getpid()));
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QSizeF(210, 60), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        vqxw::painter_surface surface(painter, writer);
        *out = report_print_begin(m, surface);
        for (int page = 1; page <= out->MaxPage(); ++page) {
            if (page > 1) writer.newPage();
            report_print_page(m, *out, surface, page, "Okno raportu",
                              report_signature_line(showSignature, 0, ""));
        }
    }
    QProcess run;
    run.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    QFile::remove(path);
    return text.split(QChar('\f'), Qt::SkipEmptyParts);
}

} // namespace

TEST(ReportPrint, PdfShowsTitlesPagesAndSignature) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    for (const bool signature : {true, false}) {
        RptWideTable t;
        report_print_layout layout;
        const QStringList pages = rpt_pdf_pages(pdftotext, t.m, signature, &layout);
        ASSERT_GE(layout.pagesAcross, 2);
        ASSERT_NE(layout.columns[2].page, layout.columns[3].page);
        const int last = layout.MaxPage();
        ASSERT_EQ(pages.size(), last) << pages.join('|').toStdString();
        for (int p = 0; p < last; ++p) {
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Okno raportu"))) << p;
            EXPECT_TRUE(pages[p].contains(QStringLiteral("%1/%2").arg(p + 1).arg(last))) << p;
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Czas"))) << p; // column 0 on every page
            // The print time only on the last page, and only with "show-signature".
            EXPECT_EQ(pages[p].contains(QStringLiteral("Data i czas wydruku:")), signature && p == last - 1)
                << p << " " << signature;
        }
        // Pages run down the first section before across: its last page down ends the rows, the
        // first page of the section of the last column begins them again.
        EXPECT_TRUE(pages[0].contains(QStringLiteral("row0 ")));
        EXPECT_TRUE(pages[layout.pagesDown - 1].contains(QStringLiteral("row29")));
        const int section = layout.columns[3].page;
        const QString first = pages[(section - 1) * layout.pagesDown];
        EXPECT_TRUE(first.contains(QStringLiteral("Kolumna D")));
        EXPECT_TRUE(first.contains(QStringLiteral("row0 ")));
        EXPECT_FALSE(first.contains(QStringLiteral("Kolumna C")));
    }
    // A title over narrow numbers is printed in two lines, broken after the slash.
    RptFixture narrow({"Czas", "Temperatura/Wilgotność"});
    narrow.Row({"10:00", "12.5"});
    report_print_layout layout;
    const QStringList pages = rpt_pdf_pages(pdftotext, narrow.m, false, &layout);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].split(QChar('\n'));
    const auto line_of = [&lines](const QString &piece) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(piece)) return i;
        return -1;
    };
    const int top = line_of(QStringLiteral("Temperatura/"));
    ASSERT_GE(top, 0) << pages[0].toStdString();
    EXPECT_GT(line_of(QStringLiteral("Wilgotność")), top) << pages[0].toStdString();
    EXPECT_EQ(line_of(QStringLiteral("Temperatura/Wilgotność")), -1);
}
