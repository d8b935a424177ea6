// The report templates: the template tree's lists and names, the sheet's pages and their
// refusals, storing (the engine's "new" id, names unique), the template list and the PDF
// request, over a scripted server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/format.h"
#include "log_tables_fake.h"
#include "logdata/log_vars_dialog.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/report_sheet.h"
#include "logdata/report_sheet_model.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// One fixed instant stands in for the clock, so the ids handed out for new templates, the "last
// hour" range and the proposed PDF name have known values.
constexpr int64_t kSheetTestNow = 1767319445; // 2026-01-02 02:04:05 UTC

// A server that keeps its templates as the engine does: a "new" id gets the clock's second,
// lowered while taken.
class sheet_fake_server : public report_sheet_server {
public:
    // The fake owns its configuration tree: built here, destroyed with the server, so a server has
    // to outlive the sheets that are given a reference to it.
    sheet_fake_server() { cfg_init(&config); }
    ~sheet_fake_server() override { cfg_destroy(&config); }

    // Puts a template under "sheet" in a section named by its decimal id, with the id repeated as
    // a key. GetSheet and the search for a free id look templates up by that section name, so both
    // must be written from the same number.
    void AddStored(uint32_t id, const char *name)
    {
        cfg_node_t *s = cfg_add_node(&config, cfg_add_node(&config, nullptr, "sheet"), std::to_string(id).c_str());
        cfg_set_uint(&config, s, "id", id);
        cfg_set_string(&config, s, "name", name);
    }

    // Hands out a copy, so what the caller does to its tree leaves the server's own untouched.
    // With config_readable off, the short circuit returns false before out is written.
    bool ReadConfig(cfg_node_t *out) override { return config_readable && cfg_copy(out, &config) == 0; }
    void ClearConfigRevision() override { ++cleared; }
    bool CheckSheetRights(uint32_t id) override { return id != hidden_id; }
    std::vector<device_t> RecentDevices() override { return devices; }
    // Answers in one of four ways: error 87 when told to fail, a tree made on the spot for the new
    // id or a device number, the stored subtree, or success with nothing added to the tree when a
    // stored id is unknown.
    int GetSheet(uint32_t id, cfg_node_t *tree) override
    {
        // Noted before the failure switch is looked at, so a refused request still shows up in
        // asked.
        asked.push_back(id);
        if (get_fails) return 87;
        const std::string key = std::to_string(id);
        cfg_node_t *found = cfg_find_node(&config, cfg_find_node(&config, nullptr, "sheet"), key.c_str());
        // The name depends on the id alone here; the stored configuration is not consulted, even
        // if it has a section with that device number.
        if (id == kSheetNewId || id <= kSheetDeviceLast) {
            cfg_node_t *s = cfg_add_node(tree, cfg_add_node(tree, nullptr, "sheet"), key.c_str());
            cfg_set_uint(tree, s, "id", id);
            cfg_set_string(tree, s, "name", id == kSheetNewId ? "Nowy raport" : "Kocioł");
            return 0;
        }
        // An unknown id is not reported as an error: the caller gets 0 and has to notice that the
        // tree holds no template.
        if (found == nullptr) return 0;
        return cfg_copy_subtree(&config, tree, ("/sheet/" + key).c_str(), ("/sheet/" + key).c_str());
    }
    // Works as the storing side: parses the text it was sent, settles the final id, then records
    // the template under it. An id other than the "new" one is taken as sent, so saving a stored
    // template lands on its own section again.
    int SetSheet(const char *text) override
    {
        // Recorded ahead of the refusal, so a test can tell a template the server turned down from
        // one that was never sent.
        sent.emplace_back(text);
        if (set_fails) return 87;
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_parse_text(&tree, text);
        cfg_node_t *s = SheetNode(&tree);
        uint32_t id = SheetId(&tree, s);
        // The loop has no body beyond the decrement: it starts at the clock's second and goes down
        // until no section has that number. With 1767319445 already stored, the next new template
        // gets 1767319444.
        if (id == kSheetNewId)
            for (id = static_cast<uint32_t>(Now()); cfg_find_node(&config, cfg_find_node(&config, nullptr, "sheet"),
                                                                   std::to_string(id).c_str()) != nullptr;)
                --id;
        // Holds the id finally given, which differs from the id in the sent text when that was the
        // "new" one.
        stored_ids.push_back(id);
        // Just the id and the name are kept; the other keys of the sent template can be checked in
        // sent alone. The name is read out of the parsed tree, so that tree is destroyed after
        // this step.
        AddStored(id, cfg_get_string(&tree, s, "name", ""));
        cfg_destroy(&tree);
        return 0;
    }
    // Records the request and leaves the configuration as it was, so a list filled again after a
    // deletion still finds the template.
    int DeleteSheet(uint32_t id) override
    {
        deleted.push_back(id);
        return 0;
    }
    int ListImages(std::vector<std::string> *out) override
    {
        *out = images;
        return 0;
    }
    // Writes no file: it notes the template text and the path, then gives the answer the test has
    // set, so each outcome can be played without touching the disk.
    report_result_t MakeReport(const char *sheet, const QString &path) override
    {
        reports.emplace_back(sheet);
        report_paths << path;
        return report_answer;
    }
    // An empty save_path plays the user cancelling the file question; the proposed name is
    // recorded either way.
    QString ChooseSaveFile(QWidget *, const QString &proposed) override
    {
        proposed_names << proposed;
        return save_path;
    }
    void OpenFile(QWidget *, const QString &path) override { opened << path; }
    // The "D:" prefix makes a display name differ from the stored full name, so a test can see
    // that a row went through this translation: "s/a" is shown as "D:s/a".
    QString DisplayName(const std::string &full_name) override { return QStringLiteral("D:") + QString::fromStdString(full_name); }
    // Points into the server itself; ownership stays here.
    CLogDataTables *Tables() override { return &tables; }
    void ShowError() override { ++errors; }
    void ShowHelp(QWidget *, unsigned topic) override { help = topic; }
    int64_t Now() override { return kSheetTestNow; }

    cfg_node_t config;
    bool config_readable = true;
    // Separate switches for fetching and storing, each making its call answer with the nonzero
    // code 87.
    bool get_fails = false, set_fails = false;
    uint32_t hidden_id = 0;
    std::vector<device_t> devices;
    std::vector<std::string> images;
    std::vector<uint32_t> asked, deleted, stored_ids;
    std::vector<std::string> sent, reports;
    QStringList report_paths, proposed_names, opened;
    QString save_path;
    report_result_t report_answer = REPORT_WRITTEN;
    fake_log_tables tables;
    // Counts calls rather than keeping texts, since ShowError receives none; errors reported this
    // way are apart from the message boxes a script collects.
    int cleared = 0, errors = 0;
    unsigned help = 0;
};

// A template tree of one template node.
struct sheet_tree {
    // The section is named "s" and not by the number, so the id can be learnt from the "id" key
    // alone. The node pointer leads into the tree and is good as long as this object lives.
    sheet_tree(uint32_t id, const char *name)
    {
        cfg_init(&tree);
        node = cfg_add_node(&tree, cfg_add_node(&tree, nullptr, "sheet"), "s");
        cfg_set_uint(&tree, node, "id", id);
        cfg_set_string(&tree, node, "name", name);
    }
    ~sheet_tree() { cfg_destroy(&tree); }
    cfg_node_t tree;
    cfg_node_t *node;
};

// Collects the boxes in the order they were shown, so one comparison with a list checks both how
// many there were and what they said.
QStringList sheet_box_texts(const vqxw::message_box_script &boxes)
{
    QStringList out;
    for (const auto &b : boxes.boxes()) out << b.text;
    return out;
}

QString sheet_text(unsigned id) { return vqxw::load_string(id); }

// Reduces each graph to the number that its first variable is named by, which makes an order easy
// to compare; a graph without variables gives -1. The names must be numeric, as std::stoi throws
// on others.
std::vector<int> sheet_graph_order(const cfg_node_t *tree, const cfg_node_t *node)
{
    std::vector<int> out;
    for (const sheet_graph_t &g : SheetGraphs(tree, node))
        out.push_back(g.vars.empty() ? -1 : std::stoi(g.vars.front().name));
    return out;
}

} // namespace

TEST(ReportSheetModel, GraphsKeepTheirOrderThroughAddDeleteAndRenumber)
{
    sheet_tree t(kSheetNewId, "R");
    // Position -1 means "append". The variables are named 10, 11 and 12, so the names tell the
    // graphs apart after their positions have shifted.
    for (int g = 0; g < 3; ++g) SheetReplaceGraph(&t.tree, t.node, -1, {{std::to_string(10 + g), 2, 0}});
    EXPECT_EQ(sheet_graph_order(&t.tree, t.node), (std::vector<int>{10, 11, 12})) << "a new graph is the last";
    // Position 1 is the graph of variable 11. The one after it has to move down from 2 to 1, or
    // reading the graphs by position would meet a gap.
    ASSERT_TRUE(SheetDeleteGraph(&t.tree, t.node, 1));
    EXPECT_EQ(sheet_graph_order(&t.tree, t.node), (std::vector<int>{10, 12}));
    // Two graphs are left, so position 5 does not exist: the call answers false.
    EXPECT_FALSE(SheetDeleteGraph(&t.tree, t.node, 5));
    // Replacing swaps the whole variable list: the graph at 0 had variable 10 and now has 20 and
    // 21, with none of the old ones left.
    SheetReplaceGraph(&t.tree, t.node, 0, {{"20", 2, 0}, {"21", 17, 1}});
    EXPECT_EQ(sheet_graph_order(&t.tree, t.node), (std::vector<int>{20, 12})) << "a replaced graph keeps its place";
    // The three fields are name, type and position, so this also checks that the type 17 survives
    // the round trip through the tree.
    EXPECT_EQ(SheetGraphs(&t.tree, t.node)[0].vars, (std::vector<sheet_var_t>{{"20", 2, 0}, {"21", 17, 1}}));

    // Positions with gaps, a missing one and a negative one: renumbered 0..n-1 in their order,
    // the unnumbered ones taken at once.
    sheet_tree u(kSheetNewId, "R");
    cfg_node_t *graphs = cfg_add_node(&u.tree, u.node, "graph");
    const struct {
        const char *section;
        int pos; // -2: none
        const char *var;
    } rows[] = {{"a", 7, "7"}, {"b", 3, "3"}, {"c", -2, "0"}, {"d", -5, "1"}};
    for (const auto &r : rows) {
        cfg_node_t *g = cfg_add_node(&u.tree, graphs, r.section);
        // The marker -2 writes no key at all, which is a different case from the negative number
        // that row "d" does store.
        if (r.pos != -2) cfg_set_int(&u.tree, g, "graph_pos", r.pos);
        cfg_node_t *v = cfg_add_node(&u.tree, cfg_add_node(&u.tree, g, "graph_var"), "x");
        cfg_set_string(&u.tree, v, "graph_var_name", r.var);
        // Each graph's single variable needs position 0, because a list is read from 0 up and ends
        // at the first position that is missing.
        cfg_set_int(&u.tree, v, "graph_var_pos", 0);
    }
    // The variable names are picked to be the expected result: "c" and "d" have no usable position
    // and become 0 and 1 in tree order, then "b" with 3 becomes 2 and "a" with 7 becomes 3.
    SheetRenumberGraphs(&u.tree, u.node);
    EXPECT_EQ(sheet_graph_order(&u.tree, u.node), (std::vector<int>{0, 1, 3, 7}));
}

TEST(ReportSheetModel, ListsEndAtTheFirstMissingPosition)
{
    sheet_tree t(kSheetNewId, "R");
    cfg_node_t *vars = cfg_add_node(&t.tree, t.node, "var");
    const struct {
        const char *section, *name;
        int pos;
    } rows[] = {{"1", "s/b", 1}, {"2", "s/a", 0}, {"3", "s/d", 3}, {"4", nullptr, 2}};
    // The sections are stored out of order on purpose: the result has to follow "var_pos", not the
    // order in the tree.
    for (const auto &r : rows) {
        cfg_node_t *v = cfg_add_node(&t.tree, vars, r.section);
        if (r.name != nullptr) cfg_set_string(&t.tree, v, "var_name", r.name);
        // Read by position this gives 0 "s/a", 1 "s/b", then 2 without a name. "s/d" at position 3
        // is complete, yet lies behind the end and is not returned.
        cfg_set_int(&t.tree, v, "var_pos", r.pos);
    }
    // Position 2 has no name: the list ends before it; "var_type" defaults to 2.
    EXPECT_EQ(SheetVars(&t.tree, t.node), (std::vector<sheet_var_t>{{"s/a", 2, 0}, {"s/b", 2, 1}}));
    // Setting a list drops the previous one completely, including the entries that reading had
    // skipped; otherwise the old "s/b" at position 1 would follow "s/x".
    SheetSetVars(&t.tree, t.node, {{"s/x", 17, 0}});
    EXPECT_EQ(SheetVars(&t.tree, t.node), (std::vector<sheet_var_t>{{"s/x", 17, 0}}));
}

TEST(ReportSheetModel, NamesTextsAndFileNames)
{
    const struct {
        const char *name;
        bool valid;
    } names[] = {{"Raport", true}, {"", false}, {"a/b", false}, {"a:b", false}, {"a;b", false}, {"a\\b", false},
                 {"a`b", false}, {"a'b", false}, {"a\"b", false}, {"a|b", false}, {"Zużycie ciepła", true}};
    // Letters outside ASCII are allowed, so the bytes must be decoded as UTF-8 before the check.
    for (const auto &c : names) EXPECT_EQ(SheetNameValid(QString::fromUtf8(c.name)), c.valid) << c.name;

    struct tm local {};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 are January 2026. The name takes
    // two digits for each part: 26 01 02 03 04 05.
    local.tm_year = 126, local.tm_mon = 0, local.tm_mday = 2, local.tm_hour = 3, local.tm_min = 4, local.tm_sec = 5;
    EXPECT_EQ(SheetPdfFileName(QStringLiteral("Raport"), local), QStringLiteral("Raport_260102030405.pdf"));

    sheet_fake_server server;
    server.AddStored(70000, "Dzienny");
    server.AddStored(70001, "Nocny");
    // The id passed is the template being named, and it is left out of the search: 70001 may not
    // take "Dzienny" from 70000, while 70000 may keep it.
    EXPECT_TRUE(SheetNameUsed(&server.config, 70001, QStringLiteral("Dzienny")));
    EXPECT_FALSE(SheetNameUsed(&server.config, 70000, QStringLiteral("Dzienny"))) << "its own name";
    EXPECT_FALSE(SheetNameUsed(&server.config, kSheetNewId, QStringLiteral("dzienny"))) << "exact comparison";

    // Kinds 0 and 13 have fixed texts and ignore the two times; 14 is past the known kinds and
    // gives a question mark.
    EXPECT_EQ(SheetRangeText(0, 0, 0), sheet_text(vqxw::IDS_LOG_RANGE_ALL));
    EXPECT_EQ(SheetRangeText(13, 0, 0), sheet_text(vqxw::IDS_LOG_RANGE_YESTERDAY));
    EXPECT_EQ(SheetRangeText(14, 0, 0), QStringLiteral("?"));
    // The open ends and the picked range carry their times.
    const auto sheet_time = [](uint32_t t) {
        // The expected time goes through the same formatter as the tested text, so the result does
        // not hang on the time zone of the machine.
        std::string out;
        FormatDateTime(out, t);
        return QString::fromStdString(out);
    };
    // Kind 2 is open at the start and uses the end alone, kind 3 the reverse, and kind 1 shows
    // both.
    EXPECT_EQ(SheetRangeText(2, 0, 86400), QStringLiteral("Od ... do ") + sheet_time(86400));
    EXPECT_EQ(SheetRangeText(3, 3600, 0), QStringLiteral("Od ") + sheet_time(3600) + QStringLiteral(" do ..."));
    EXPECT_EQ(SheetRangeText(1, 3600, 86400), sheet_time(3600) + QStringLiteral(" - ") + sheet_time(86400));
}

// Storing from the sheet: the name trimmed and checked, the engine's "new" id sent for a new
// or a device's template, a used name refused, a failure kept modified.
TEST(ReportSheet, StoresTheTemplateUnderTheEnginesNewId)
{
    // An id_sent of 0 means that nothing may reach the server; the message tells which check
    // stopped it.
    struct save_case {
        const char *what;
        uint32_t id;
        const char *typed;
        bool config_readable;
        bool set_fails;
        bool saved;
        uint32_t id_sent;
        unsigned message; // 0: none
    };
    // Note the configuration that cannot be read: whether the name is free cannot be decided then,
    // so the save is refused as if the name were used. The device template 5 goes out with the
    // "new" id, which leaves the device's own number alone.
    const save_case cases[] = {
        {"new, trailing blank", kSheetNewId, "Nowy ", true, false, true, kSheetNewId, 0},
        {"a device's becomes a stored copy", 5, "Kocioł", true, false, true, kSheetNewId, 0},
        {"a stored one keeps its id", 70001, "Nocny", true, false, true, 70001, 0},
        {"renamed to another's name", 70001, "Dzienny", true, false, false, 0, vqxw::IDS_SHEET_NAME_USED},
        {"a slash", kSheetNewId, "a/b", true, false, false, 0, vqxw::IDS_SHEET_NAME_INVALID},
        {"blank", kSheetNewId, "  ", true, false, false, 0, vqxw::IDS_SHEET_NAME_INVALID},
        {"no configuration", kSheetNewId, "X", false, false, false, 0, vqxw::IDS_SHEET_NAME_USED},
        {"the server refuses", kSheetNewId, "X", true, true, false, kSheetNewId, 0},
    };
    for (const save_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_fake_server server;
        server.AddStored(70000, "Dzienny");
        server.AddStored(70001, "Nocny");
        server.config_readable = c.config_readable;
        server.set_fails = c.set_fails;
        sheet_tree t(c.id, "old");
        vqxw::message_box_script boxes;
        // The third argument is the viewer mode, off here. The sheet works on the test's tree
        // directly, so t has to outlive it.
        CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
        ASSERT_TRUE(sheet.Create());
        sheet.findChild<QLineEdit *>(vqxw::dialog::ControlName(CDialogSiteSheetInfo::IDC_NAME))->setText(QString::fromUtf8(c.typed));
        // Set by hand so that the checks below can see the mark being cleared by a save that
        // worked and kept by one that did not.
        sheet.SetModified(true);
        EXPECT_EQ(sheet.SaveTemplate(), c.saved);
        EXPECT_EQ(sheet.IsModified(), !c.saved);
        // Unlike the modified mark, this one stays set after a successful save, so a caller can
        // still learn that something was changed.
        EXPECT_TRUE(sheet.EverModified());
        EXPECT_EQ(sheet_box_texts(boxes), c.message != 0 ? QStringList{sheet_text(c.message)} : QStringList{});
        // A refusal by the sheet's own checks sends nothing; a refusal by the server comes after
        // the text was sent, so there one text is expected.
        ASSERT_EQ(server.sent.size(), c.id_sent != 0 ? 1u : 0u);
        if (c.id_sent == 0) continue;
        cfg_node_t sent;
        cfg_init(&sent);
        ASSERT_EQ(cfg_parse_text(&sent, server.sent[0].c_str()), 0);
        EXPECT_EQ(SheetId(&sent, SheetNode(&sent)), c.id_sent);
        // The name goes out trimmed, so "Nowy " arrives as "Nowy". The template was called "old"
        // before, which proves that the edit reached the text.
        EXPECT_EQ(QString::fromUtf8(cfg_get_string(&sent, SheetNode(&sent), "name", "")), QString::fromUtf8(c.typed).trimmed());
        cfg_destroy(&sent);
        // A refusal by the server is reported through ShowError and not through a message box,
        // which is why that case expects no box.
        EXPECT_EQ(server.errors, c.set_fails ? 1 : 0);
    }
}

TEST(ReportSheet, ASavedNewTemplateIsReplacedByTheNextSave)
{
    sheet_fake_server server;
    sheet_tree first(kSheetNewId, "A"), second(kSheetNewId, "B");
    vqxw::message_box_script boxes;
    // The second template is saved after the first is in the configuration, so its first save
    // meets a taken second and has to be given another id.
    for (sheet_tree *t : {&first, &second}) {
        CDialogSiteSheetConfig sheet(server, &t->tree, false, nullptr);
        ASSERT_TRUE(sheet.Create());
        ASSERT_TRUE(sheet.SaveTemplate());
        ASSERT_TRUE(sheet.SaveTemplate());
    }
    // Two new ones within one second: the engine's ids differ; each second save replaced its
    // first one (the id learnt back by the name).
    ASSERT_EQ(server.stored_ids.size(), 4u);
    // With T as the clock's second, the ids run T, T, T-1, T-1. Were the id not learnt back, the
    // second save would send "new" again and A would be stored twice, the second time under T-1.
    EXPECT_EQ(server.stored_ids[0], kSheetTestNow);
    EXPECT_EQ(server.stored_ids[1], kSheetTestNow);
    EXPECT_EQ(server.stored_ids[2], kSheetTestNow - 1);
    EXPECT_EQ(server.stored_ids[3], kSheetTestNow - 1);
    // The second save finds its own name in the configuration, under the id it has just learnt,
    // and must not take that for a clash.
    EXPECT_TRUE(boxes.boxes().empty());
}

// The pages' store steps: their refusals keep the page, their values go to the tree.
TEST(ReportSheet, PagesRefuseWhatTheTemplateCannotHold)
{
    struct page_case {
        const char *what;
        // Brings the page's controls into the state to be tested; the store step runs afterwards
        // in CollectPages.
        std::function<void(CDialogSiteSheetConfig &)> act;
        unsigned message; // 0: accepted
    };
    const auto edit = [](unsigned id, int length) {
        return [id, length](CDialogSiteSheetConfig &s) {
            s.findChild<QPlainTextEdit *>(vqxw::dialog::ControlName(id))->setPlainText(QString(length, QLatin1Char('x')));
        };
    };
    const auto logo = [](bool on, const char *typed) {
        return [on, typed](CDialogSiteSheetConfig &s) {
            s.findChild<QCheckBox *>(vqxw::dialog::ControlName(CDialogSiteSheetLogo::IDC_ENABLE))->setChecked(on);
            s.findChild<QComboBox *>(vqxw::dialog::ControlName(CDialogSiteSheetLogo::IDC_FILE))->setEditText(QString::fromUtf8(typed));
        };
    };
    // Returns a step that sets both option boxes, whatever the page had shown, and puts one
    // variable into the list if asked to.
    const auto vars = [](bool stats, bool db, bool any) {
        return [stats, db, any](CDialogSiteSheetConfig &s) {
            if (any) {
                // The tree is changed behind the page's back, so ShowList must follow to bring the
                // page's own list into line with it.
                SheetSetVars(s.Tree(), s.GetSheetNode(), {{"s/t", 2, 0}});
                static_cast<CDialogSiteSheetVars *>(s.Pages()[3])->ShowList();
            }
            s.findChild<QCheckBox *>(vqxw::dialog::ControlName(CDialogSiteSheetVars::IDC_STATISTICS))->setChecked(stats);
            s.findChild<QCheckBox *>(vqxw::dialog::ControlName(CDialogSiteSheetVars::IDC_DB))->setChecked(db);
        };
    };
    // The longest accepted title has 511 characters. The variables page asks for at least one
    // option, but just when it has variables, so the same two cleared boxes pass with an empty
    // list.
    const page_case cases[] = {
        {"title of 511", edit(CDialogSiteSheetNames::IDC_TITLE, 511), 0},
        {"title of 512", edit(CDialogSiteSheetNames::IDC_TITLE, 512), vqxw::IDS_SHEET_TITLE_LONG},
        {"header of 512", edit(CDialogSiteSheetNames::IDC_HEADER, 512), vqxw::IDS_SHEET_HEADER_LONG},
        {"footer of 600", edit(CDialogSiteSheetNames::IDC_FOOTER, 600), vqxw::IDS_SHEET_FOOTER_LONG},
        {"logo with a listed file", logo(true, "logo.jpg"), 0},
        {"logo with a typed unlisted file", logo(true, "inny.jpg"), vqxw::IDS_SHEET_NO_LOGO_FILE},
        {"logo off, no file", logo(false, ""), 0},
        {"variables and no option", vars(false, false, true), vqxw::IDS_SHEET_VARS_OPTION},
        {"no variables, no option", vars(false, false, false), 0},
        {"variables, database only", vars(false, true, true), 0},
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_fake_server server;
        sheet_tree t(70001, "R");
        // The server has no images in this test, so this remembered name is what makes "logo.jpg"
        // a listed file, while "inny.jpg" is in no list.
        cfg_set_string(&t.tree, t.node, "logo_file_name", "logo.jpg");
        vqxw::message_box_script boxes;
        CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
        ASSERT_TRUE(sheet.Create());
        c.act(sheet);
        // The result and the box go together: a refusing page gives false and exactly one message,
        // an accepted template gives true and no message.
        EXPECT_EQ(sheet.CollectPages(), c.message == 0);
        EXPECT_EQ(sheet_box_texts(boxes), c.message != 0 ? QStringList{sheet_text(c.message)} : QStringList{});
    }
}

TEST(ReportSheet, LogoRefreshSelectsTheRememberedFile)
{
    sheet_fake_server server;
    server.images = {"b.jpg", "a.jpg", "logo.jpg"};
    sheet_tree t(70001, "R");
    cfg_set_string(&t.tree, t.node, "logo_file_name", "logo.jpg");
    CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
    ASSERT_TRUE(sheet.Create());
    // The cast relies on the logo page being the last one.
    auto *logo = static_cast<CDialogSiteSheetLogo *>(sheet.Pages().back());
    auto *combo = sheet.findChild<QComboBox *>(vqxw::dialog::ControlName(CDialogSiteSheetLogo::IDC_FILE));
    // The remembered file is among the three images and is not entered a second time, so the count
    // stays at 3.
    logo->OnRefresh();
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("logo.jpg"));
    combo->setEditText(QStringLiteral("stare.jpg"));
    // The server does not list "stare.jpg". A refresh must not throw away what the user has in the
    // field, so the list becomes the three images plus this name.
    logo->OnRefresh();
    EXPECT_EQ(combo->count(), 4) << "the typed name is kept as an entry";
    EXPECT_EQ(combo->currentText(), QStringLiteral("stare.jpg"));
    // As an entry of the list the name now passes the store step, which puts it in the tree in
    // place of "logo.jpg" and marks the template as modified.
    EXPECT_TRUE(sheet.CollectPages());
    EXPECT_STREQ(cfg_get_string(&t.tree, t.node, "logo_file_name", ""), "stare.jpg");
    EXPECT_TRUE(sheet.IsModified());
}

TEST(ReportSheet, SummaryShowsRangeLogoVariablesAndGraphs)
{
    sheet_fake_server server;
    sheet_tree t(70001, "R");
    // Kind 7 is the day range, whose text is expected in the first row.
    cfg_set_int(&t.tree, t.node, "time_span", 7);
    SheetSetVars(&t.tree, t.node, {{"s/a", 2, 0}, {"s/b", 2, 1}});
    SheetReplaceGraph(&t.tree, t.node, -1, {{"s/c", 2, 0}});
    CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
    ASSERT_TRUE(sheet.Create());
    auto *summary = sheet.findChild<QTreeWidget *>(vqxw::dialog::ControlName(CDialogSiteSheetInfo::IDC_SUMMARY));
    // The rows below are reached by index: range, logo, variables, graphs, in this order.
    ASSERT_EQ(summary->topLevelItemCount(), 4);
    EXPECT_EQ(summary->topLevelItem(0)->text(1), sheet_text(vqxw::IDS_LOG_RANGE_DAY));
    EXPECT_EQ(summary->topLevelItem(1)->child(0)->text(1), sheet_text(vqxw::IDS_LOG_NO)) << "no file: no logo";
    EXPECT_EQ(summary->topLevelItem(2)->child(1)->text(0), QStringLiteral("D:s/b"));
    // Graphs are shown counted from 1 though their positions start at 0, so the graph at position
    // 0 is "Wykres 1".
    EXPECT_EQ(summary->topLevelItem(3)->child(0)->text(0), QStringLiteral("Wykres 1"));
    EXPECT_EQ(summary->topLevelItem(3)->child(0)->child(0)->text(0), QStringLiteral("D:s/c"));

    // A template without lists still gets both group rows, each with one child saying that there
    // is nothing.
    sheet_tree empty(70002, "E");
    CDialogSiteSheetConfig other(server, &empty.tree, false, nullptr);
    ASSERT_TRUE(other.Create());
    summary = other.findChild<QTreeWidget *>(vqxw::dialog::ControlName(CDialogSiteSheetInfo::IDC_SUMMARY));
    EXPECT_EQ(summary->topLevelItem(2)->child(0)->text(0), sheet_text(vqxw::IDS_SHEET_NO_VARS));
    EXPECT_EQ(summary->topLevelItem(3)->child(0)->text(0), sheet_text(vqxw::IDS_SHEET_NO_GRAPHS));
}

// Closing: the save question unless nothing changed or in viewer mode; Escape asks in viewer
// mode too.
TEST(ReportSheet, ClosingAsksToSaveAChangedTemplate)
{
    // An answer of 0 means that no question may be asked. When closes is false, the first attempt
    // to leave is refused and the dialog stays.
    struct close_case {
        const char *what;
        bool viewer, changed, escape;
        int answer;
        bool closes;
        size_t sent;
    };
    const close_case cases[] = {
        {"unchanged", false, false, false, 0, true, 0},
        {"changed, No", false, true, false, vqxw::IDNO, true, 0},
        {"changed, Cancel", false, true, false, vqxw::IDCANCEL, false, 0},
        {"changed, Yes", false, true, false, vqxw::IDYES, true, 1},
        {"viewer, changed, Zamknij", true, true, false, 0, true, 0},
        {"viewer, changed, Escape, Cancel", true, true, true, vqxw::IDCANCEL, false, 0},
        {"changed, Escape, No", false, true, true, vqxw::IDNO, true, 0},
    };
    for (const close_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_fake_server server;
        sheet_tree t(70001, "R");
        // A sheet that stays open is closed by the script's end: "No" then.
        vqxw::message_box_script boxes;
        if (c.answer != 0) boxes.push(c.answer);
        // For a cancelled close the queue is Cancel, then No: the first keeps the dialog open, the
        // second lets the end of the script close it.
        if (!c.closes) boxes.push(vqxw::IDNO);
        vqxw::dialog_script::run user;
        if (c.changed) user.fill(CDialogSiteSheetInfo::IDC_NAME, QStringLiteral("R2"));
        // Marks the sheet as modified just when the name differs from the initial "R", so this one
        // step serves the unchanged case too.
        user.look([](vqxw::dialog &d) {
            if (auto *e = d.Control<QLineEdit>(CDialogSiteSheetInfo::IDC_NAME); e->text() != QStringLiteral("R"))
                static_cast<CDialogSheet &>(d).Sheet()->SetModified(true);
        });
        // IDOK is the closing button and IDCANCEL stands for Escape; the viewer mode treats the
        // two differently.
        user.press(c.escape ? vqxw::IDCANCEL : vqxw::IDOK);
        // The script has to exist before DoModal, which runs the dialog's own loop and returns
        // when the script has brought it to its end.
        vqxw::dialog_script script{user};
        CDialogSheet dialog(server, &t.tree, c.viewer, nullptr);
        dialog.DoModal();
        EXPECT_EQ(script.dialogs().at(0).refused, c.closes ? 0 : 1);
        // No question when none is due, one when the answer closes the dialog, two when Cancel was
        // followed by the closing No.
        EXPECT_EQ(boxes.boxes().size(), c.answer == 0 ? 0u : c.closes ? 1u : 2u);
        EXPECT_EQ(server.sent.size(), c.sent);
        // The time page stands at index 1, so leaving it out shifts the pages behind it; fixed
        // indices used elsewhere in these tests hold with the viewer mode off.
        EXPECT_EQ(dialog.Sheet()->Pages().size(), c.viewer ? 5u : 6u) << "no time page in viewer mode";
        // The dialog is already closed, so isVisible would be false for any button; isVisibleTo
        // asks whether the button would show if the dialog did.
        EXPECT_EQ(dialog.Control<QPushButton>(CDialogSheet::IDC_SAVE)->isVisibleTo(&dialog), !c.viewer);
    }
}

// The PDF: the pages' edits go to the server unsaved, under the proposed name; the answers.
TEST(ReportSheet, MakesThePdfOfTheEditedTemplate)
{
    // A failed report is counted in errors, while trouble with the file itself brings a message
    // box; opened is expected for a written report alone.
    struct pdf_case {
        report_sheet_server::report_result_t answer;
        QString path;
        unsigned message;
        int errors;
        bool opened;
    };
    const pdf_case cases[] = {
        {report_sheet_server::REPORT_WRITTEN, QStringLiteral("/tmp/r.pdf"), 0, 0, true},
        {report_sheet_server::REPORT_FAILED, QStringLiteral("/tmp/r.pdf"), 0, 1, false},
        {report_sheet_server::REPORT_NO_FILE, QStringLiteral("/tmp/r.pdf"), vqxw::IDS_DEVICE_FILE_OPEN_WRITE, 0, false},
        {report_sheet_server::REPORT_NOT_CLOSED, QStringLiteral("/tmp/r.pdf"), vqxw::IDS_DEVICE_FILE_CLOSE, 0, false},
        {report_sheet_server::REPORT_WRITTEN, QString(), 0, 0, false}, // the file question cancelled
    };
    for (const pdf_case &c : cases) {
        sheet_fake_server server;
        server.report_answer = c.answer;
        server.save_path = c.path;
        sheet_tree t(70001, "R");
        vqxw::message_box_script boxes;
        vqxw::dialog_script::run user;
        // The title and the name are on different pages, so both being used shows that the edits
        // of all pages are gathered before the report is asked for.
        user.fill(CDialogSiteSheetNames::IDC_TITLE, QStringLiteral("Tytuł raportu"))
            .fill(CDialogSiteSheetInfo::IDC_NAME, QStringLiteral("Raport"))
            .press(CDialogSheet::IDC_MAKE_PDF)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        // Answers are used in the order they are pushed: the report's message comes up during the
        // PDF step, before the question at the close.
        if (c.message != 0) boxes.push(vqxw::IDOK);
        boxes.push(vqxw::IDNO); // the save question at the close
        CDialogSheet dialog(server, &t.tree, false, nullptr);
        dialog.DoModal();
        ASSERT_EQ(server.proposed_names.size(), 1);
        // Year and month are as far as the check goes: the fixed instant is early on 2 January in
        // UTC, which is January 2026 in any time zone, while the day and hour may differ.
        EXPECT_TRUE(server.proposed_names[0].startsWith(QStringLiteral("Raport_2601")));
        // With no path chosen the server must not be asked for a report at all.
        if (c.path.isEmpty()) {
            EXPECT_TRUE(server.reports.empty());
            continue;
        }
        ASSERT_EQ(server.reports.size(), 1u);
        EXPECT_NE(server.reports[0].find("Tytuł raportu"), std::string::npos) << "the unsaved edit";
        // Making the PDF stores nothing: the edited template travels with the report request, and
        // the save question was answered with No.
        EXPECT_TRUE(server.sent.empty());
        EXPECT_EQ(server.errors, c.errors);
        EXPECT_EQ(server.opened.size(), c.opened ? 1 : 0);
        QStringList texts = sheet_box_texts(boxes);
        // The save question comes in each of these runs, so it is taken out to leave just what the
        // PDF step had to say.
        texts.removeAll(sheet_text(vqxw::IDS_SHEET_SAVE_ASK));
        EXPECT_EQ(texts, c.message != 0 ? QStringList{sheet_text(c.message)} : QStringList{});
    }
}

// The list: stored templates the user may see, then the devices with recent data; "Usuń"
// only for a stored one; deleting asks, then fills the list again.
TEST(ReportSheetList, ListsStoredAndDeviceTemplatesAndDeletes)
{
    sheet_fake_server server;
    server.AddStored(70000, "Dzienny");
    server.AddStored(70001, "Ukryty");
    server.AddStored(5, "urządzenia"); // a device number: not a stored template
    server.hidden_id = 70001;
    // The second device's number is above the range for devices and gets no row. Of three stored
    // entries and two devices, one of each is left, which makes the two rows expected below.
    server.devices = {{3, QStringLiteral("Kocioł")}, {70000, QStringLiteral("za duży numer")}};
    vqxw::message_box_script boxes{vqxw::IDYES};
    vqxw::dialog_script::run user;
    user.look([](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogSiteSheet::IDC_LIST);
            // A failing ASSERT leaves this lambda and not the test; the presses queued after it
            // still run.
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Dzienny"));
            EXPECT_TRUE(list->topLevelItem(1)->text(0).endsWith(QStringLiteral(": Kocioł")));
            EXPECT_EQ(list->topLevelItem(1)->text(1), sheet_text(vqxw::IDS_SHEET_AUTOMATIC));
            EXPECT_FALSE(d.Control<QPushButton>(CDialogSiteSheet::IDC_MAKE)->isEnabled());
            list->topLevelItem(1)->setSelected(true);
            EXPECT_TRUE(d.Control<QPushButton>(CDialogSiteSheet::IDC_MAKE)->isEnabled());
            EXPECT_FALSE(d.Control<QPushButton>(CDialogSiteSheet::IDC_DELETE)->isEnabled()) << "a device's";
            // Cleared first so that the stored template is the sole selection; it stays selected
            // and is what the following press of the delete button acts on.
            list->clearSelection();
            list->topLevelItem(0)->setSelected(true);
            EXPECT_TRUE(d.Control<QPushButton>(CDialogSiteSheet::IDC_DELETE)->isEnabled());
        })
        .press(CDialogSiteSheet::IDC_DELETE)
        .press(CDialogSiteSheet::IDC_HELP)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    // The result tells the caller that templates were changed; here the deletion alone is enough
    // for that.
    EXPECT_TRUE(SheetRunTemplates(server, nullptr));
    EXPECT_EQ(server.deleted, (std::vector<uint32_t>{70000}));
    EXPECT_EQ(sheet_box_texts(boxes), QStringList{sheet_text(vqxw::IDS_SHEET_DELETE_ASK)});
    EXPECT_EQ(server.help, CDialogSiteSheet::kHelpTopic);
    // At least one call is required and no exact number, so filling the list more often does not
    // break the test.
    EXPECT_GE(server.cleared, 1);
}

TEST(ReportSheetList, OpensNewAndMissingTemplates)
{
    // The field changed is the expected result of the whole run, and sheets_shown counts the
    // sheets opened on top of the list.
    struct open_case {
        const char *what;
        bool get_fails;
        unsigned button;
        QStringList boxes;
        int errors;
        size_t sheets_shown;
        bool changed;
    };
    const open_case cases[] = {
        {"new, changed", false, CDialogSiteSheet::IDC_NEW, {}, 0, 1, true},
        {"failed fetch", true, CDialogSiteSheet::IDC_NEW, {QStringLiteral("Nie znaleziono wybranego szablonu")}, 1, 0, false},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.what);
        sheet_fake_server server;
        server.get_fails = c.get_fails;
        // One answer serves both cases: the save question of the changed sheet, or the message
        // that the template was not found.
        vqxw::message_box_script boxes{vqxw::IDNO};
        vqxw::dialog_script::run list, sheet;
        list.press(c.button).press(vqxw::IDOK);
        // This run presses nothing, so the sheet is closed by the end of its script; being
        // modified, it then asks whether to save.
        sheet.fill(CDialogSiteSheetInfo::IDC_NAME, QStringLiteral("Zmieniony")).look([](vqxw::dialog &d) {
            static_cast<CDialogSheet &>(d).Sheet()->SetModified(true);
        });
        vqxw::dialog_script script{list, sheet};
        // True is expected although the save question was answered with No: having changed a
        // template in the sheet counts, stored or not.
        EXPECT_EQ(SheetRunTemplates(server, nullptr), c.changed);
        EXPECT_EQ(server.asked, (std::vector<uint32_t>{kSheetNewId}));
        EXPECT_EQ(server.errors, c.errors);
        QStringList texts = sheet_box_texts(boxes);
        texts.removeAll(sheet_text(vqxw::IDS_SHEET_SAVE_ASK));
        EXPECT_EQ(texts, c.boxes);
        // The list itself is the one dialog counted in both cases; after a failed fetch no sheet
        // may open, and its run stays unused.
        EXPECT_EQ(script.dialogs().size(), 1 + c.sheets_shown);
    }
}

// The time page: the pickers each kind lets the user set, the range it shows, "-1" as the
// data's ends, a changed picker marking the template at once, and the store step's keys.
TEST(ReportSheetPages, TimePageShowsAndStoresTheRangeOfItsKind)
{
    // The flags say whether the user can set each end; the shown times are what the pickers hold,
    // including ends that are fixed by the kind.
    struct time_case {
        int span;
        int from, to; // the tree's
        bool from_on, to_on;
        int64_t shown_from, shown_to;
    };
    // The outer ends of the data in the two tables set up below, used wherever a kind leaves an
    // end open.
    constexpr int64_t kEarliest = 1700000000, kLatest = 1760000000;
    // Kinds 2 and 3 ignore the stored time at their open end: kind 2 has 1750000000 in the tree
    // but shows the data's start. Kind 4 is the hour up to the fixed clock, 1767315845 to
    // 1767319445.
    const time_case cases[] = {
        {0, 0, 0, false, false, kEarliest, kLatest},
        {1, 1750000000, 1750086400, true, true, 1750000000, 1750086400},
        {1, -1, -1, true, true, kEarliest, kLatest}, // -1: the data's ends
        {2, 1750000000, 1750086400, false, true, kEarliest, 1750086400},
        {3, 1750000000, 1750086400, true, false, 1750000000, kLatest},
        {4, 0, 0, false, false, kSheetTestNow - 3600, kSheetTestNow},
        {99, 0, 0, false, false, kEarliest, kLatest}, // an unknown kind is "wszystko"
    };
    for (const time_case &c : cases) {
        SCOPED_TRACE(c.span);
        sheet_fake_server server;
        // The earliest time comes from the first table and the latest from the second, so looking
        // at one table alone would give a wrong end.
        server.tables.tables = {{"s/a", 2, kEarliest, 1750000000, 5}, {"s/k", 17, 1710000000, kLatest, 2}};
        sheet_tree t(70001, "R");
        cfg_set_int(&t.tree, t.node, "time_span", c.span);
        cfg_set_int(&t.tree, t.node, "time_from", c.from);
        cfg_set_int(&t.tree, t.node, "time_to", c.to);
        CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
        ASSERT_TRUE(sheet.Create());
        auto *page = static_cast<CDialogSiteSheetTime *>(sheet.Pages()[1]);
        const auto picker = [&](unsigned id) { return sheet.findChild<QWidget *>(vqxw::dialog::ControlName(id)); };
        EXPECT_EQ(picker(CDialogSiteSheetTime::IDC_FROM_DATE)->isEnabled(), c.from_on);
        EXPECT_EQ(picker(CDialogSiteSheetTime::IDC_FROM_TIME)->isEnabled(), c.from_on);
        EXPECT_EQ(picker(CDialogSiteSheetTime::IDC_TO_DATE)->isEnabled(), c.to_on);
        EXPECT_EQ(picker(CDialogSiteSheetTime::IDC_TO_TIME)->isEnabled(), c.to_on);
        // Picked takes false for the start and true for the end.
        EXPECT_EQ(page->Picked(false), c.shown_from);
        EXPECT_EQ(page->Picked(true), c.shown_to);
        // Filling the pickers from the tree must not count as an edit by the user, or merely
        // opening a template would raise the save question.
        EXPECT_FALSE(sheet.IsModified());
        ASSERT_TRUE(sheet.CollectPages());
        // The unknown kind 99 is stored as 0, the kind it was shown as. The default -5 is no value
        // used here, so a key that was not written cannot pass for a 0.
        EXPECT_EQ(cfg_get_int(&t.tree, t.node, "time_span", -5), c.span == 99 ? 0 : c.span);
        // The shown times are stored for each kind, so -1 in the tree is replaced by the real end
        // of the data. They fit an int: the largest, 1767319445, is below 2147483647.
        EXPECT_EQ(cfg_get_int(&t.tree, t.node, "time_from", -5), static_cast<int>(c.shown_from));
        EXPECT_EQ(cfg_get_int(&t.tree, t.node, "time_to", -5), static_cast<int>(c.shown_to));
    }

    // Only the start's time picker changed: marked at once, both pickers of the pair agree.
    sheet_fake_server server;
    sheet_tree t(70001, "R");
    cfg_set_int(&t.tree, t.node, "time_span", 1);
    cfg_set_int(&t.tree, t.node, "time_from", 1750000000);
    cfg_set_int(&t.tree, t.node, "time_to", 1750086400);
    CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
    ASSERT_TRUE(sheet.Create());
    auto *page = static_cast<CDialogSiteSheetTime *>(sheet.Pages()[1]);
    auto *from_time = sheet.findChild<QDateTimeEdit *>(vqxw::dialog::ControlName(CDialogSiteSheetTime::IDC_FROM_TIME));
    auto *from_date = sheet.findChild<QDateTimeEdit *>(vqxw::dialog::ControlName(CDialogSiteSheetTime::IDC_FROM_DATE));
    // Ten minutes more turn 1750000000 into 1750000600.
    from_time->setTime(from_time->time().addSecs(600));
    EXPECT_TRUE(sheet.IsModified());
    EXPECT_EQ(page->Picked(false), 1750000600);
    // Each picker of a pair holds a full date and time, so a change in one has to be carried over
    // to the other.
    EXPECT_EQ(from_date->dateTime(), from_time->dateTime());
    // Before 1970: refused with its message.
    from_date->setDate(QDate(1960, 1, 1));
    vqxw::message_box_script boxes;
    EXPECT_FALSE(sheet.CollectPages());
    EXPECT_EQ(sheet_box_texts(boxes), QStringList{sheet_text(vqxw::IDS_SHEET_RANGE_ERROR)});
}

// The variables and graphs pages choose through the viewer's picker: the chosen variables in
// order; three graphs added, the middle one deleted, the others kept in order.
TEST(ReportSheetPages, VariablesAndGraphsThroughThePicker)
{
    sheet_fake_server server;
    server.tables.tables = {{"s/a", 2}, {"s/b", 2}, {"s/c", 2}};
    sheet_tree t(70001, "R");
    CDialogSiteSheetConfig sheet(server, &t.tree, false, nullptr);
    ASSERT_TRUE(sheet.Create());
    // Builds the script of one picker dialog: select the named series in the given order, then
    // confirm.
    const auto choose = [](std::vector<const char *> names) {
        vqxw::dialog_script::run r;
        // The names are captured by value because the step runs later, when the picker is open and
        // choose has long returned.
        r.look([names](vqxw::dialog &d) {
             for (const char *n : names) static_cast<CDialogLogDataVars &>(d).SelectSeries(n, 2, -1);
         }).press(vqxw::IDOK);
        return r;
    };
    {
        // The braces end this script before the one for the graphs is set up.
        vqxw::dialog_script script{choose({"s/c", "s/a"})};
        static_cast<CDialogSiteSheetVars *>(sheet.Pages()[3])->OnEdit();
    }
    EXPECT_TRUE(sheet.IsModified());
    // The order is that of choosing and not that of the tables: "s/c" was picked first and gets
    // position 0. The choice is in the tree without CollectPages having run.
    EXPECT_EQ(SheetVars(&t.tree, t.node), (std::vector<sheet_var_t>{{"s/c", 2, 0}, {"s/a", 2, 1}}));
    auto *list = sheet.findChild<QTreeWidget *>(vqxw::dialog::ControlName(CDialogSiteSheetVars::IDC_LIST));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("D:s/c"));

    auto *graphs = static_cast<CDialogSiteSheetGraphs *>(sheet.Pages()[4]);
    {
        // One run for each OnAdd, used in order. The third graph gets two variables, and the
        // checks go by its first, "s/c".
        vqxw::dialog_script script{choose({"s/a"}), choose({"s/b"}), choose({"s/c", "s/a"})};
        for (int i = 0; i < 3; ++i) graphs->OnAdd();
    }
    // Reads the tree afresh at each call, so it can be used before and after the deletion. It
    // needs each graph to have at least one variable.
    const auto first_vars = [&] {
        std::vector<std::string> out;
        for (const sheet_graph_t &g : SheetGraphs(&t.tree, t.node)) out.push_back(g.vars.front().name);
        return out;
    };
    EXPECT_EQ(first_vars(), (std::vector<std::string>{"s/a", "s/b", "s/c"}));
    QTreeWidgetItem *top = graphs->List()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 3);
    // The group row stands for no single graph, so there is nothing for the delete button to act
    // on.
    top->setSelected(true);
    EXPECT_FALSE(graphs->Button(CDialogSiteSheetGraphs::IDC_DELETE)->isEnabled()) << "the group row";
    graphs->List()->clearSelection();
    // A variable row stands for the graph it belongs to, so this selection means the graph at
    // position 1, the one with "s/b".
    top->child(1)->child(0)->setSelected(true); // a variable row of the second graph
    EXPECT_TRUE(graphs->Button(CDialogSiteSheetGraphs::IDC_DELETE)->isEnabled());
    graphs->OnDelete();
    EXPECT_EQ(first_vars(), (std::vector<std::string>{"s/a", "s/c"}));
    // The rows are numbered anew after the deletion: what was the third graph is now "Wykres 2".
    EXPECT_EQ(graphs->List()->topLevelItem(0)->child(1)->text(0), QStringLiteral("Wykres 2"));
}
