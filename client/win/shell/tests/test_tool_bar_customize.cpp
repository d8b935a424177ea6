// The choice of a tool bar's buttons: the items shown by the stored choice, the dialog's list
// (groups in the table's first-use order, ticks from the choice or the defaults, clicks and the
// space key), what OK and Cancel store, and the numbered sections of "vqxc.cfg".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QToolBar>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "shell/shell_string_ids.h"
#include "shell/tool_bar_customize.h"
#include "ui/command_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using run = vqxw::dialog_script::run;

// A chart-like table: the customise button and a separator (never offered), items of the three
// groups with group 1 used again after group 2, and one of an unknown group.
const customize_item_t kTable[] = {
    {CUSTOMIZE_SELF, 0, 0, 0, 1},
    {101, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_MAINFRM_TB_OPEN, 0, 1},
    {102, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_MAINFRM_TB_SAVE, 0, 0},
    {CUSTOMIZE_SEPARATOR, 0, 0, 0, 1},
    {201, CUSTOMIZE_GROUP_TIME, vqxw::IDS_MAINFRM_TB_PRINT, 0, 1},
    {103, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_MAINFRM_TB_INFO, 0, 1},
    {301, CUSTOMIZE_GROUP_OTHER, vqxw::IDS_MAINFRM_TB_OPTIONS, 0, 0},
    {901, 7, vqxw::IDS_MAINFRM_TB_OPEN, 0, 1},
    {CUSTOMIZE_END, 0, 0, 0, 0},
};

// Reduces the shown items of kTable to their ids, in table order, so that a test can compare both
// the set and its order with one vector. The customise button comes out as -2 and a separator as
// -3.
std::vector<int> shown_ids(const CClientConfig &config, int kind) {
    std::vector<int> ids;
    for (const customize_item_t &e : CustomizeShownItems(kTable, kind, config)) ids.push_back(e.id);
    return ids;
}

// One row of the list as it shows: its text, its tick (-1 none) and its depth.
struct list_row {
    // Display text of the row's first cell; it stays empty when the control returns none, so a
    // lost text shows up as a mismatch.
    std::string text;
    int check;
    // 1 for a top-level row (a group, or an item whose group is unknown), 2 for an item under its
    // group.
    int depth;
    bool operator==(const list_row &o) const { return text == o.text && check == o.check && depth == o.depth; }
};

// Reads the list back in display order, row by row, rather than by item number, so the result also
// checks how the groups and their children are arranged. It works on a list that is filled as a
// tree, and it changes nothing in the control.
std::vector<list_row> rows_of(const CReportCtrl &list) {
    std::vector<list_row> rows;
    for (int r = 0; r < list.GetRowCount(); r++) {
        // Rows and items are numbered separately: the row is the place on the screen, the item is
        // the key that the other calls take.
        const int item = list.GetItemFromRow(r);
        CReportModel::structITEMINFO info;
        // The mask names the fields to fetch: the text and the check value.
        info.nMask = RCIF_TEXT | RCIF_CHECK;
        info.iItem = item;
        info.iSubItem = 0;
        list.GetItem(info);
        // The depth comes from the tree item behind the row, so every row must belong to one.
        rows.push_back({info.text.value_or(""), info.iCheck, list.GetTreeItem(item)->depth});
    }
    return rows;
}

// Takes expected captions from the same string table as the table's ids, so a changed wording does
// not break these tests.
std::string text(unsigned id) {
    return vqxw::load_string(id).toStdString();
}

// The stored sections in their order: {name, id, enable} (-100 for a missing key).
struct section_row {
    // The section's number kept as text, as it stands in the path; comparing or sorting it is
    // therefore textual.
    std::string name;
    int id, enable;
    bool operator==(const section_row &o) const { return name == o.name && id == o.id && enable == o.enable; }
};

// Walks the children of the graph kind's node in the order in which the tree holds them, without
// sorting. An empty result means that nothing has been stored for this kind.
std::vector<section_row> sections_of(CClientConfig &config) {
    std::vector<section_row> out;
    cfg_iter_t it;
    if (!cfg_children_begin(config.Tree(), "customize_options/graph", &it)) return out;
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        // GetInt takes a full section path and not a node, so the path is put together again from
        // the child's name.
        const std::string path = std::string("customize_options/graph/") + cfg_node_name(config.Tree(), node);
        // The fallback of -100 is no id or enable value used in these tests, so a missing key can
        // be told from a stored 0.
        out.push_back({cfg_node_name(config.Tree(), node), config.GetInt(path.c_str(), "id", -100),
                       config.GetInt(path.c_str(), "enable", -100)});
    }
    return out;
}

// Gives the list a real size before a test asks for row rectangles. Qt holds back the resize event
// of a widget that is not visible yet, so the event is sent by hand to make the control lay itself
// out at once.
void lay_out(CReportCtrl &list) {
    list.resize(300, 300);
    QResizeEvent resized(list.size(), QSize());
    QCoreApplication::sendEvent(&list, &resized);
}

TEST(ToolBarChoice, ShownItemsFollowTheStoredChoice) {
    CClientConfig config;
    // With nothing stored the table's last column decides: 102 and 301 have 0 there and are left
    // out.
    EXPECT_EQ(shown_ids(config, CUSTOMIZE_KIND_GRAPH), (std::vector<int>{-2, 101, -3, 201, 103, 901}));
    config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 102, true);
    config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 101, false);
    config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, CUSTOMIZE_SEPARATOR, false); // never hides it
    // 102 takes its own place from the table, before the separator, although it was stored first
    // and 101 second: the order of storing has no effect on the bar.
    EXPECT_EQ(shown_ids(config, CUSTOMIZE_KIND_GRAPH), (std::vector<int>{-2, 102, -3, 201, 103, 901}));
    // Another kind has no storage: its defaults.
    EXPECT_EQ(shown_ids(config, 1), (std::vector<int>{-2, 101, -3, 201, 103, 901}));
}

TEST(ToolBarChoice, DialogListsGroupsAndStoresOneSectionPerItem) {
    CClientConfig config;
    std::vector<list_row> rows;
    // The script has to exist before DoModal, which plays its steps in order: first the look, then
    // the button. The rows are copied out in the look step, while the dialog is still open.
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &d) {
                                       rows = rows_of(*static_cast<CDialogCustomizeOptions &>(d).List());
                                   })
                                   .press(vqxw::IDOK)};
    CDialogCustomizeOptions dialog(kTable, nullptr, &config);
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].template_id, 5444u);
    // Item 103 stands after 201 in the table but is listed under the first group, since a group
    // used again takes its later items too. The stored sections further down keep the table's
    // order instead, so 201 gets number 3 and 103 number 4.
    const std::vector<list_row> expected = {
        {text(vqxw::IDS_CUSTOMIZE_GROUP_BASIC), -1, 1},
        {text(vqxw::IDS_MAINFRM_TB_OPEN), 1, 2},
        {text(vqxw::IDS_MAINFRM_TB_SAVE), 0, 2},
        {text(vqxw::IDS_MAINFRM_TB_INFO), 1, 2},
        {text(vqxw::IDS_CUSTOMIZE_GROUP_TIME), -1, 1},
        {text(vqxw::IDS_MAINFRM_TB_PRINT), 1, 2},
        {text(vqxw::IDS_CUSTOMIZE_GROUP_OTHER), -1, 1},
        {text(vqxw::IDS_MAINFRM_TB_OPTIONS), 0, 2},
        {text(vqxw::IDS_MAINFRM_TB_OPEN), 1, 1}, // an unknown group: the top level
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(dialog.List()->GetColumnTitle(0), "Nazwa");
    // Confirming the defaults stores them, one numbered section per offered item.
    EXPECT_EQ(sections_of(config), (std::vector<section_row>{{"1", 101, 1},
                                                             {"2", 102, 0},
                                                             {"3", 201, 1},
                                                             {"4", 103, 1},
                                                             {"5", 301, 0},
                                                             {"6", 901, 1}}));
}

TEST(ToolBarChoice, ClickAndSpaceFlipItemsOnly) {
    CClientConfig config;
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &d) {
                                       CReportCtrl &list = *static_cast<CDialogCustomizeOptions &>(d).List();
                                       // Must come before the first click, as the click position
                                       // is taken from the row's rectangle.
                                       lay_out(list);
                                       // Rows: 0 group, 1 item 101, 2 item 102 ...
                                       auto click = [&](int row) {
                                           // The middle of the row is enough to flip its tick; the
                                           // test does not aim at the box itself.
                                           const QPointF at = list.GetItemRect(row).center();
                                           QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                                           // Mouse events go to the viewport, which is the widget
                                           // that receives them in a Qt scroll area, while the key
                                           // below goes to the list itself. The press alone flips
                                           // the tick; no release is sent.
                                           QCoreApplication::sendEvent(list.viewport(), &press);
                                       };
                                       click(2); // 102 on
                                       click(0); // a group row has no box
                                       // The space key acts on the focused row, so the focus is
                                       // put on row 1 (item 101) first.
                                       list.SetFocusedRow(1);
                                       QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
                                       QCoreApplication::sendEvent(&list, &space); // 101 off
                                   })
                                   .press(vqxw::IDOK)};
    CDialogCustomizeOptions dialog(kTable, nullptr, &config);
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    // The list can still be read after DoModal has returned, as long as the dialog object lives.
    EXPECT_EQ(rows_of(*dialog.List())[0].check, -1);
    // The fallback passed here and in the next check is the opposite of the expected value, so a
    // choice that was never stored would fail the test instead of passing by its default.
    EXPECT_FALSE(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 101, true));
    EXPECT_TRUE(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 102, false));
    EXPECT_EQ(shown_ids(config, CUSTOMIZE_KIND_GRAPH), (std::vector<int>{-2, 102, -3, 201, 103, 901}));
}

TEST(ToolBarChoice, DefaultsAreShownAndStoredOnlyOnOk) {
    // Both ways out run the same steps on a fresh configuration, so the only difference is the
    // button that closes the dialog.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        CClientConfig config;
        // Both stored values are the reverse of the table's defaults (101 is on, 301 is off), so
        // pressing the defaults button has a visible effect on each.
        config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 101, false);
        config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 301, true);
        std::vector<list_row> before, after;
        vqxw::dialog_script script{run()
                                       .look([&](vqxw::dialog &d) { before = rows_of(*static_cast<CDialogCustomizeOptions &>(d).List()); })
                                       .press(CDialogCustomizeOptions::IDC_DEFAULTS)
                                       .look([&](vqxw::dialog &d) { after = rows_of(*static_cast<CDialogCustomizeOptions &>(d).List()); })
                                       .press(confirm ? vqxw::IDOK : vqxw::IDCANCEL)};
        CDialogCustomizeOptions dialog(kTable, nullptr, &config);
        dialog.DoModal();
        // Three group rows and six items, which puts 101 at index 1 and 301 at index 7.
        ASSERT_EQ(before.size(), 9u);
        ASSERT_EQ(after.size(), 9u);
        EXPECT_EQ(before[1].check, 0); // 101 as stored
        EXPECT_EQ(before[7].check, 1); // 301 as stored
        EXPECT_EQ(after[1].check, 1);  // the defaults
        EXPECT_EQ(after[7].check, 0);
        // After OK 101 holds its default, on; after Cancel it keeps the stored off. 301 goes the
        // other way, hence the negation in the next check.
        EXPECT_EQ(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 101, true), confirm);
        EXPECT_EQ(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 301, false), !confirm);
        // OK stores all six offered items and reuses the two sections already there; Cancel leaves
        // just those two.
        EXPECT_EQ(sections_of(config).size(), confirm ? 6u : 2u);
    }
}

TEST(ToolBarChoice, NumberedSectionsInTheFile) {
    vqx_test::temp_dir dir("toolbar-choice-");
    const std::string file = (dir.path() / "vqxc.cfg").string();
    {
        // Sections 1 and 3, one without an id (4) and two with the same id (5, 6).
        CConfigTree tree;
        tree.SetInt("customize_options/graph/1", "id", 101);
        tree.SetInt("customize_options/graph/1", "enable", 0);
        tree.SetInt("customize_options/graph/3", "id", 201);
        tree.SetInt("customize_options/graph/3", "enable", 1);
        tree.SetInt("customize_options/graph/4", "enable", 1);
        tree.SetInt("customize_options/graph/5", "id", 103);
        tree.SetInt("customize_options/graph/5", "enable", 0);
        tree.SetInt("customize_options/graph/6", "id", 103); // no "enable": the default if read
        char *text = nullptr;
        // The text is allocated by the call and belongs to the caller, who releases it with free
        // below.
        ASSERT_EQ(cfg_to_text(tree.Tree(), &text), 0);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is loaded.
        std::ofstream(file, std::ios::binary) << text;
        free(text);
    }
    CClientConfig config;
    ASSERT_EQ(config.Load(file.c_str(), false), 0);
    EXPECT_TRUE(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 4, true)); // no id: never matches
    EXPECT_FALSE(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 103, true)); // the first of two
    config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 102, true);  // new: the free number 2
    config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 103, true);  // written into 5
    config.SetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 301, false); // new: 7 (4 stays taken)
    ASSERT_EQ(config.Save(false), 0);

    // A second configuration object reads the file again, so the checks see what was written to
    // disk and not what the first one holds in memory.
    CClientConfig reread;
    ASSERT_EQ(reread.Load(file.c_str(), false), 0);
    std::vector<section_row> sections = sections_of(reread);
    // Sorted by name so that the position of a new section in the file does not matter. Text order
    // equals number order only while the numbers have one digit: "10" would come before "2".
    std::sort(sections.begin(), sections.end(), [](const section_row &a, const section_row &b) { return a.name < b.name; });
    // Section 6 comes through the save untouched, still without its "enable", because the write
    // for 103 went into the first section with that id.
    EXPECT_EQ(sections, (std::vector<section_row>{{"1", 101, 0},
                                                  {"2", 102, 1},
                                                  {"3", 201, 1},
                                                  {"4", -100, 1},
                                                  {"5", 103, 1},
                                                  {"6", 103, -100},
                                                  {"7", 301, 0}}));
    EXPECT_TRUE(reread.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, 102, false));
}

} // namespace

TEST(ToolBarChoice, TheGraphPanesSetThroughTheDialog) {
    // The graph pane's table in the choice: its two groups (no separators, no choice button),
    // and a time range ticked there shows as a button once the set is rebuilt.
    CClientConfig config;
    CChildFrame frame;
    // Source of command ids for the set's buttons: each request takes the next number. Like the
    // frame and the configuration, it is declared before the set that refers to it and so outlives
    // it.
    unsigned next = vqxw::ID_DYNAMIC_FIRST;
    CToolBarButtonSet set;
    ASSERT_TRUE(set.Create(kGraphToolBarButtons, &frame, {[&] { return next++; }, [](unsigned) {}}, &config));
    set.UpdateButtons();
    // The count with the default choice, taken before the dialog, as the base for the comparison
    // at the end.
    const int before = set.ToolBar()->actions().size();
    std::vector<list_row> rows;
    vqxw::dialog_script script{run()
                                   .look([&](vqxw::dialog &d) {
                                       CReportCtrl &list = *static_cast<CDialogCustomizeOptions &>(d).List();
                                       rows = rows_of(list);
                                       list.SetFocusedRow(12); // "Czas", then "wszystko"
                                       QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
                                       QCoreApplication::sendEvent(&list, &space);
                                   })
                                   .press(vqxw::IDOK)};
    CDialogCustomizeOptions dialog(kGraphToolBarButtons, nullptr, &config);
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    // Row 0 is the basic group, rows 1 to 10 its items, row 11 the time group and rows 12 to 22
    // the ranges.
    ASSERT_EQ(rows.size(), 23u); // 2 groups, 10 basic, 11 time ranges
    EXPECT_EQ(rows[0], (list_row{text(vqxw::IDS_CUSTOMIZE_GROUP_BASIC), -1, 1}));
    EXPECT_EQ(rows[1], (list_row{"Ustawienia", 1, 2}));
    EXPECT_EQ(rows[10], (list_row{"Drukuj", 1, 2}));
    EXPECT_EQ(rows[11], (list_row{text(vqxw::IDS_CUSTOMIZE_GROUP_TIME), -1, 1}));
    EXPECT_EQ(rows[12], (list_row{"wszystko", 0, 2}));
    EXPECT_EQ(rows[22], (list_row{"wczoraj", 0, 2}));
    EXPECT_TRUE(config.GetCustomizeEnable(CUSTOMIZE_KIND_GRAPH, GRAPH_TB_RANGE_FIRST, false));
    // The dialog has only changed the configuration; the bar follows when the set is rebuilt from
    // it here.
    set.UpdateButtons();
    // The button, and the separator after the time ranges that no longer follows another.
    EXPECT_EQ(set.ToolBar()->actions().size(), before + 2);
    bool shown = false;
    for (QAction *a : set.ToolBar()->actions()) shown = shown || a->text() == QStringLiteral("wszystko");
    EXPECT_TRUE(shown);
}
