// The notes of logged data: the records and their decoding, the note type of a server
// configuration, the details rows, the printed lines and pages; and the notes view over a
// site's cache (a data file standing in for it, the site's answers given by the test): its
// lists, device filter, range, selection, watcher, exports, print and saved state.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QPdfWriter>
#include <QToolBar>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/format.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/log_notes.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_notes.h"
#include "logdata_test_files.h"
#include "picture_support.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "local_time.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

QString notest_u(const char *text) { return QString::fromUtf8(text); }

// ---- records ----

TEST(NoteRecords, DecodedAsStoredAndWrittenBack)
{
    vqxdb_note_t note;
    note.id = 0xA1B2C3D4u;
    note.name = "Przegląd pieca";
    note.t = kT0 + 5;
    note.time_from = kT0 - 100;
    note.time_to = kT0 + 100;
    note.device = "Piec 2";
    const std::vector<uint8_t> bytes = NoteToBytes(note);
    ASSERT_EQ(bytes.size(), kNoteRecordSize);
    vqxdb_note_t back;
    ASSERT_TRUE(NoteFromBytes(bytes, &back));
    EXPECT_EQ(back.id, note.id);
    EXPECT_EQ(back.name, note.name);
    EXPECT_EQ(back.t, note.t);
    EXPECT_EQ(back.time_from, note.time_from);
    EXPECT_EQ(back.time_to, note.time_to);
    EXPECT_EQ(back.device, note.device);
    EXPECT_FALSE(NoteFromBytes(std::span<const uint8_t>(bytes).first(kNoteRecordSize - 1), &back));

    // Fixed fields: cut at their size when no NUL ends them, never past them; a text too long
    // for its field is written cut on a character boundary.
    struct field_case {
        std::string key, value;
        size_t key_size, value_size;
    };
    const field_case cases[] = {
        {"Temperatura", "12.5", 11, 4},
        {std::string(200, 'k'), std::string(600, 'v'), 127, 511},
        // 'ą' is two bytes: 511 bytes would end inside the 256th.
        {"x", [] { std::string s; for (int i = 0; i < 300; ++i) s += "ą"; return s; }(), 1, 510},
    };
    for (const field_case &c : cases) {
        SCOPED_TRACE(c.key.substr(0, 12));
        vqxdb_note_entity_t e{7, c.key, c.value};
        vqxdb_note_entity_t got;
        ASSERT_TRUE(NoteEntityFromBytes(NoteEntityToBytes(e), &got));
        EXPECT_EQ(got.note_id, 7u);
        EXPECT_EQ(got.key_col, c.key.substr(0, c.key_size));
        EXPECT_EQ(got.data_col, c.value.substr(0, c.value_size));
    }
    // Bytes of outside origin with no terminator at all.
    std::vector<uint8_t> raw(kNoteFieldRecordSize, 'z');
    vqxdb_note_entity_t got;
    ASSERT_TRUE(NoteEntityFromBytes(raw, &got));
    EXPECT_EQ(got.key_col.size(), 128u);
    EXPECT_EQ(got.data_col.size(), 512u);
    EXPECT_FALSE(NoteEntityFromBytes(std::span<const uint8_t>(raw).first(100), &got));
}

// ---- the note type ----

constexpr const char *notest_config =
    "/note/100\nid 5\nname Obchód\n"
    "/note/100/note_record/1\nname Temperatura\npos 0\ntype 2\n"
    "/note/100/note_record/2\nname Uwagi\npos 1\ntype 1\n"
    "/note/100/note_record/3\nname Ciśnienie\npos 3\ntype 2\n"
    "/note/100/note_record/4\npos 2\n"
    "/note/200\nid 6\nname Inny\n"
    "/note/200/note_record/1\nname \"Bez pozycji\"\n"
    "/note/200/note_record/2\nname Zero\npos 0\n"
    "/note/200/note_record/3\nname Jeden\npos 1\n";

log_note_type_t notest_type(const char *name)
{
    cfg_node_t tree;
    cfg_init(&tree);
    EXPECT_EQ(cfg_parse_text(&tree, notest_config), 0);
    log_note_type_t type = LogNoteTypeFromConfig(&tree, name);
    cfg_destroy(&tree);
    return type;
}

TEST(NoteType, FieldColumnsFollowThePositions)
{
    struct type_case {
        const char *name;
        bool found;
        std::vector<std::string> columns;
    };
    const type_case cases[] = {
        // Position 2 has a section without a name: the columns end before it, so the field at
        // position 3 gets no column of its own here.
        {"Obchód", true, {"Temperatura", "Uwagi"}},
        // A field without "pos" counts as position 0 and comes first there.
        {"Inny", true, {"Bez pozycji", "Jeden"}},
        // Byte for byte.
        {"obchód", false, {}},
        {"", false, {}},
    };
    for (const type_case &c : cases) {
        SCOPED_TRACE(c.name);
        const log_note_type_t type = notest_type(c.name);
        EXPECT_EQ(type.found, c.found);
        EXPECT_EQ(LogNoteFieldColumns(type), c.columns);
    }
    EXPECT_EQ(notest_type("Obchód").id, 5u);
    EXPECT_TRUE(LogNoteFieldColumns(LogNoteTypeFromConfig(nullptr, "Obchód")).empty());
}

TEST(NoteType, DetailsRowOfAField)
{
    const log_note_type_t type = notest_type("Obchód");
    const log_note_type_t other = notest_type("Inny");
    struct row_case {
        const log_note_type_t *type;
        const char *key;
        std::vector<bool> named;
        int row;
    };
    const row_case cases[] = {
        {&type, "Uwagi", {false, false, false}, 1},
        {&type, "Temperatura", {false, false, false}, 0},
        // Its row taken: the free row nearest the end.
        {&type, "Uwagi", {false, true, false}, 2},
        {&type, "Uwagi", {false, true, true}, 0},
        // Position 3 past the rows, no definition, no "pos": the free row nearest the end.
        {&type, "Ciśnienie", {false, false, false}, 2},
        {&type, "Nieznane", {false, false, true}, 1},
        {&other, "Bez pozycji", {false, false}, 1},
        // Every row taken: row 0.
        {&type, "Uwagi", {true, true}, 0},
        {&type, "Uwagi", {}, 0},
    };
    for (const row_case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LogNoteDetailsRow(*c.type, c.key, c.named), c.row);
    }
}

// ---- printed lines and pages ----

TEST(NotePrint, LinesBreakAtSpaces)
{
    const auto bytes = [](const std::string &t) { return static_cast<int>(t.size()); };
    struct wrap_case {
        const char *text;
        int width;
        std::vector<std::string> lines;
    };
    const wrap_case cases[] = {
        {"krótki", 40, {"krótki"}},
        {"", 10, {""}},
        {"aaa bbb ccc ddd", 7, {"aaa bbb", "ccc ddd"}},
        {"aaa bbb ccc ddd", 8, {"aaa bbb", "ccc ddd"}},
        {"aaa bbb ccc ddd", 3, {"aaa", "bbb", "ccc", "ddd"}},
        // A word wider than the line stays whole on its own line.
        {"a bardzodlugiewyrazenie b", 6, {"a", "bardzodlugiewyrazenie", "b"}},
        {"bardzodlugiewyrazenie b c", 6, {"bardzodlugiewyrazenie", "b c"}},
        // The last word that no space follows still breaks the line.
        {"Uwagi: drzwi otwarte", 12, {"Uwagi: drzwi", "otwarte"}},
    };
    for (const wrap_case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogNoteWrap(c.text, c.width, bytes), c.lines);
    }
}

TEST(NotePrint, EveryFieldFallsOnACountedPage)
{
    // Top 100, lines of 10, bottom 300: the fields of page 1 start at 190 (header and the
    // note's lines), those of later pages at 130.
    struct plan_case {
        const char *what;
        std::vector<int> lines;
        std::vector<int> pages_of_fields;
        int pages;
    };
    const plan_case cases[] = {
        {"no fields", {}, {}, 1},
        {"fits on page 1", {1, 2, 3}, {0, 0, 0}, 1},
        {"ends exactly at the bottom", {11}, {0}, 1},
        {"one line more", {11, 1}, {0, 1}, 2},
        // 17 lines of fields: an estimate over the fields alone (17 + 3 lines fit in 20)
        // would count one page, but page 1 holds only 11 lines below its header.
        {"header of page 1 counted", {5, 5, 7}, {0, 0, 1}, 2},
        {"the last field past the bottom", {12}, {0}, 2},
        {"third page", {11, 17, 1}, {0, 1, 2}, 3},
    };
    for (const plan_case &c : cases) {
        SCOPED_TRACE(c.what);
        const log_note_page_plan_t plan = LogNotePagePlan(c.lines, 100, 10, 300);
        EXPECT_EQ(plan.page_of_field, c.pages_of_fields);
        EXPECT_EQ(plan.pages, c.pages);
    }
}

// ---- the view ----

vqxdb_note_t notest_note(uint32_t id, const char *name, int32_t t, int32_t from, int32_t to,
                         const char *device)
{
    vqxdb_note_t n;
    n.id = id;
    n.name = name;
    n.t = t;
    n.time_from = from;
    n.time_to = to;
    n.device = device;
    return n;
}

constexpr const char *notest_table = "Zaklad/Obchód";

class NotesView : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"notes-view-"};
    std::string file = (dir.path() / "cache.fdb").string();
    vqxdb_t db;
    bool db_open = false;
    int site_object = 0;
    CSite *site = reinterpret_cast<CSite *>(&site_object);
    QMdiArea area;
    vqxw::doc_template_registry docs;
    CDocLogData *doc = nullptr;
    cfg_node_t config;
    std::vector<std::pair<QString, int>> devices = {{"Piec 2", 12}, {"kocioł", 3}, {"Chłodnia", 4}};
    int note_field_reads = 0;

    void SetUp() override
    {
        cfg_init(&config);
        ASSERT_EQ(cfg_parse_text(&config, notest_config), 0);
        ASSERT_TRUE(open_file(&db, file));
        db_open = true;
        ASSERT_TRUE(append(&db, VQXDB_TYPE_NOTE, notest_table, nullptr,
                           {NoteToBytes(notest_note(11, "Rano", kT0 + 60, kT0, kT0 + 600, "Piec 2")),
                            NoteToBytes(notest_note(12, "Południe", kT0 + 120, kT0 - 600, kT0 + 900, "")),
                            NoteToBytes(notest_note(13, "Wieczór", kT0 + 180, kT0 + 300, kT0 + 1200, "kocioł"))}));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_NOTE_ENTITY, notest_table, nullptr,
                           {NoteEntityToBytes({11, "Temperatura", "21.5"}),
                            NoteEntityToBytes({11, "Uwagi", "drzwi otwarte"}),
                            NoteEntityToBytes({11, "Ciśnienie", "1013"}),
                            NoteEntityToBytes({12, "Uwagi", "bez uwag"}),
                            NoteEntityToBytes({13, "Temperatura", "19"})}));
        // Data of ten days up to kT0 + 1200, long ago: "wszystko" is the default range.
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "Zaklad/T", kTempInfo,
                           {history_record(kT0 - 86400 * 10, 200), history_record(kT0 + 1200, 210)}));
        LogDataSetMdiArea([this] { return &area; });
        vqxw::doc_template tpl;
        tpl.document_class = CDocLogDataCache::kClassName;
        tpl.view_class = CViewLogDataNote::kViewClass;
        docs.add(std::move(tpl));
        LogDataSetNoteTemplate(docs);
        logdata_host_t host;
        host.documents = [this] { return &docs; };
        host.find_site = [this](const QString &path) { return path.startsWith("7:") ? site : nullptr; };
        host.site_cache = [this](CSite *) { return &db; };
        host.site_name = [](CSite *) { return QStringLiteral("Zakład"); };
        host.own_name = [](CSite *) { return QStringLiteral("Zaklad"); };
        host.site_id = [](CSite *) { return 7u; };
        host.site_devices = [this](CSite *) { return devices; };
        host.update_cache = [](CSite *, const std::vector<log_cache_request_t> &, bool, bool, QWidget *, bool) {
            return 1;
        };
        host.server_config = [this](CSite *, const std::function<void(const cfg_node_t *)> &walk) {
            walk(&config);
            return true;
        };
        host.logged_user_name = [](CSite *) { return QStringLiteral("Jan Kowalski"); };
        // The server's answer of the field records: here the data file's.
        host.read_note_fields = [this](CSite *, const char *table, int32_t from, int32_t to, list_t *out) {
            ++note_field_reads;
            vqxdb_table_t *t = vqxdb_table_find(&db, VQXDB_TYPE_NOTE, table);
            return t != nullptr ? vqxdb_table_get_note_entity_by_time(&db, t, from, to, out, 0) : 0;
        };
        LogDataSetHost(std::move(host));
    }
    void TearDown() override
    {
        docs.close_all_documents(false);
        LogDataSetHost({});
        LogDataSetMdiArea(nullptr);
        if (db_open) vqxdb_close(&db);
        cfg_destroy(&config);
    }

    CViewLogDataNote *open(const std::string &table = notest_table)
    {
        vqxw::document *d = docs.open_document(docs.templates()[0].get(), QStringLiteral("7:"));
        doc = dynamic_cast<CDocLogData *>(d);
        if (doc == nullptr || !doc->OpenNote(table) || doc->views().empty()) return nullptr;
        return qobject_cast<CViewLogDataNote *>(doc->views().back());
    }

    static QStringList column(const CReportCtrl &list, int c)
    {
        QStringList texts;
        for (int row = 0; row < list.GetRowCount(); ++row)
            texts << QString::fromStdString(list.GetItemText(list.GetItemFromRow(row), c));
        return texts;
    }
    static QStringList titles(const CReportCtrl &list)
    {
        QStringList t;
        for (int c = 0; c < list.GetColumnCount(); ++c) t << QString::fromStdString(list.GetColumnTitle(c));
        return t;
    }
    static QString selected_name(const CViewLogDataNote &view)
    {
        const vqxdb_note_t *n = view.SelectedNote();
        return n != nullptr ? QString::fromStdString(n->name) : QString();
    }
    static void select_named(CViewLogDataNote &view, const QStringList &names)
    {
        CReportCtrl &list = view.List();
        list.ClearSelection();
        for (int row = 0; row < list.GetRowCount(); ++row) {
            const int item = list.GetItemFromRow(row);
            if (names.contains(QString::fromStdString(list.GetItemText(item, 1)))) list.SelectItem(item, true);
        }
        view.FillDetails();
    }
};

TEST_F(NotesView, ListsTheNotesWithTheirFields)
{
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), notest_u("Notatki: Obchód"));
    EXPECT_EQ(view->Range(), 0);
    EXPECT_EQ(view->RangeBox()->currentText(), notest_u("wszystko"));
    // The fixed columns, the type's fields of positions 0 and 1, then the stored field of
    // position 3 appended by the fill.
    EXPECT_EQ(titles(view->List()),
              (QStringList{notest_u("Czas modyfikacji"), "Opis", "Czas od", "Czas do", notest_u("Urządzenie"),
                           "Temperatura", "Uwagi", notest_u("Ciśnienie")}));
    EXPECT_EQ(view->List().GetColumnWidth(1), 200);
    EXPECT_EQ(view->List().GetColumnWidth(7), 100);
    // Sorted by "Czas od"; the last row selected.
    EXPECT_EQ(column(view->List(), 1), (QStringList{notest_u("Południe"), "Rano", notest_u("Wieczór")}));
    EXPECT_EQ(column(view->List(), 4), (QStringList{"", "Piec 2", notest_u("kocioł")}));
    EXPECT_EQ(column(view->List(), 5), (QStringList{"", "21.5", "19"}));
    EXPECT_EQ(column(view->List(), 6), (QStringList{"bez uwag", "drzwi otwarte", ""}));
    EXPECT_EQ(column(view->List(), 7), (QStringList{"", "1013", ""}));
    std::string from;
    FormatDateTimeNoSeconds(from, kT0);
    EXPECT_EQ(column(view->List(), 2)[1].toStdString(), from);
    EXPECT_EQ(selected_name(*view), notest_u("Wieczór"));
    // The details of "Rano": each field in the row of its position; the position-3 field in
    // the free row.
    select_named(*view, {"Rano"});
    EXPECT_EQ(titles(view->Details()), (QStringList{"Lp.", "Nazwa", notest_u("Wartość")}));
    EXPECT_EQ(column(view->Details(), 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(view->Details(), 1), (QStringList{"Temperatura", "Uwagi", notest_u("Ciśnienie")}));
    EXPECT_EQ(column(view->Details(), 2), (QStringList{"21.5", "drzwi otwarte", "1013"}));
    // The frame's tool bar 237.
    ASSERT_NE(view->ToolBar(), nullptr);
    QStringList labels;
    for (QAction *a : view->ToolBar()->actions())
        if (!a->isSeparator()) labels << a->text();
    EXPECT_EQ(labels, (QStringList{notest_u("Dodaj notatkę"), "Edytuj", "Eksport", "Eksport PDF", "Drukuj"}));
    // The device list: the empty entry, then the site's devices sorted without regard to case.
    QStringList entries;
    for (int i = 0; i < view->DeviceBox()->count(); ++i) entries << view->DeviceBox()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"", notest_u("Chłodnia"), notest_u("kocioł"), "Piec 2"}));
    EXPECT_EQ(view->DeviceBox()->itemData(2).toInt(), 3);
    EXPECT_TRUE(view->IsWatching());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NotesView, DeviceFilterRangeAndTheSelectionKept)
{
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    select_named(*view, {"Rano"});
    struct filter_case {
        const char *device;
        QStringList names;
        const char *selected;
    };
    const filter_case cases[] = {
        {"Piec 2", {"Rano"}, "Rano"},
        // "Rano" gone from the list: the last row.
        {"kocioł", {notest_u("Wieczór")}, "Wieczór"},
        {"Chłodnia", {}, ""},
        // Exact and case-sensitive.
        {"Kocioł", {}, ""},
        {"", {notest_u("Południe"), "Rano", notest_u("Wieczór")}, "Wieczór"},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(c.device);
        view->SetDeviceFilter(notest_u(c.device));
        EXPECT_EQ(column(view->List(), 1), c.names);
        EXPECT_EQ(selected_name(*view), notest_u(c.selected));
    }
    // A reload keeps the selected note.
    select_named(*view, {"Rano"});
    view->Reload();
    EXPECT_EQ(selected_name(*view), QStringLiteral("Rano"));

    // "od ... do ...": the pickers of both ends enabled, the notes whose period meets the
    // range listed.
    view->Picker(CViewLogDataNote::IDC_FROM_DATE)->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 1000));
    view->Picker(CViewLogDataNote::IDC_FROM_TIME)->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 1000));
    view->Picker(CViewLogDataNote::IDC_TO_DATE)->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 2000));
    view->Picker(CViewLogDataNote::IDC_TO_TIME)->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 2000));
    view->SetRange(1);
    EXPECT_TRUE(view->Picker(CViewLogDataNote::IDC_FROM_DATE)->isEnabled());
    EXPECT_TRUE(view->Picker(CViewLogDataNote::IDC_TO_TIME)->isEnabled());
    EXPECT_EQ(view->From(), kT0 + 1000);
    EXPECT_EQ(view->To(), kT0 + 2000);
    EXPECT_EQ(column(view->List(), 1), QStringList{notest_u("Wieczór")});
    // "od początku do ...": the start's pickers off.
    view->SetRange(2);
    EXPECT_FALSE(view->Picker(CViewLogDataNote::IDC_FROM_DATE)->isEnabled());
    EXPECT_TRUE(view->Picker(CViewLogDataNote::IDC_TO_DATE)->isEnabled());
    EXPECT_EQ(column(view->List(), 1).size(), 3);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NotesView, TheWatcherReloadsAfterTheTableGrew)
{
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    view->watchDelayMs = 0;
    const int fills = view->FillCount();
    // A change that leaves the notes table as it was asks for no reload.
    vqxdb_notify_listeners(&db);
    EXPECT_FALSE(view->HasTableChanged());
    // A note written later: the database's change callback wakes the watcher.
    ASSERT_TRUE(append(&db, VQXDB_TYPE_NOTE, notest_table, nullptr,
                       {NoteToBytes(notest_note(14, "Noc", kT0 + 900, kT0 + 800, kT0 + 850, ""))}));
    ASSERT_TRUE(append(&db, VQXDB_TYPE_NOTE_ENTITY, notest_table, nullptr,
                       {NoteEntityToBytes({14, "Uwagi", "nowa"})}));
    EXPECT_TRUE(view->HasTableChanged());
    vqxdb_notify_listeners(&db);
    EXPECT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return column(view->List(), 1).contains(QStringLiteral("Noc"));
    }));
    EXPECT_GT(view->FillCount(), fills);
    EXPECT_FALSE(view->HasTableChanged());
    EXPECT_TRUE(column(view->List(), 6).contains(QStringLiteral("nowa")));
    // Stopped with the view; a second stop does nothing.
    view->StopWatcher();
    EXPECT_FALSE(view->IsWatching());
    view->StopWatcher();
    view->StartWatcher();
    EXPECT_TRUE(view->IsWatching());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NotesView, ExportsPrintsAndOpensTheEditor)
{
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    select_named(*view, {"Rano"});
    // CSV when the path ends in ".CSV" whatever its case, else text.
    struct export_case {
        const char *name;
        bool csv;
    };
    for (const export_case &c : {export_case{"a.CSV", true}, export_case{"b.csv", true},
                                 export_case{"c.txt", false}, export_case{"csv", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        view->exportPath = [&](bool) { return QString::fromStdString(path); };
        ASSERT_EQ(view->OnExportSelected(), 0);
        const std::string bytes = vqx_test::read_file(path);
        const std::string header = c.csv ? "\"Czas modyfikacji\";\"Opis\"" : "Czas modyfikacji;Opis;";
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        EXPECT_NE(bytes.find(c.csv ? "\"drzwi otwarte\"" : ";drzwi otwarte;"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find("bez uwag"), std::string::npos);
    }
    // Nothing without a selection.
    view->List().ClearSelection();
    const std::string none = (dir.path() / "none.csv").string();
    view->exportPath = [&](bool) { return QString::fromStdString(none); };
    EXPECT_EQ(view->OnExportSelected(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(none)));
    {
        QPdfWriter writer(QString::fromStdString((dir.path() / "nothing.pdf").string()));
        EXPECT_EQ(view->PrintTo(writer), 0);
    }

    // PDF: one note's heading alone, several numbered; the written file opened.
    QStringList opened;
    view->openFile = [&](const QString &path) { opened << path; };
    struct pdf_case {
        QStringList notes;
        std::vector<std::string> shown, absent;
    };
    const pdf_case pdfs[] = {
        {{"Rano"},
         {"Notatka:", "Opis: Rano", "Urządzenie: Piec 2", "Dane:", "Temperatura: 21.5", "Uwagi: drzwi otwarte",
          "Ciśnienie: 1013", "Przedział czasu:", "Data modyfikacji:"},
         {"1. Notatka:", "Południe"}},
        {{"Rano", "Południe"}, {"1. Notatka:", "2. Notatka:", "Uwagi: bez uwag"}, {"3. Notatka:"}},
    };
    for (const pdf_case &c : pdfs) {
        SCOPED_TRACE(c.notes.join(',').toStdString());
        select_named(*view, c.notes);
        const std::string path = (dir.path() / ("notes" + std::to_string(c.notes.size()) + ".pdf")).string();
        view->exportPath = [&](bool pdf) { return pdf ? QString::fromStdString(path) : QString(); };
        ASSERT_EQ(view->OnExportPdf(), 0);
        const std::string text = vqx_test::pdf_text(path);
        for (const std::string &s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const std::string &s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_EQ(opened.back(), QString::fromStdString(path));
    }

    // Printed to a PDF file: the caption and page number, the note's lines, its fields and the
    // signature with the site's user.
    select_named(*view, {"Rano"});
    const std::string printed = (dir.path() / "printed.pdf").string();
    {
        QPdfWriter writer(QString::fromStdString(printed));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        EXPECT_EQ(view->PrintTo(writer), 1);
    }
    const std::string text = vqx_test::pdf_text(printed);
    for (const char *s : {"Notatki: Obchód", "1/1", "Opis: Rano", "Przedział czasu:", "Data utworzenia:",
                          "Urządzenie: Piec 2", "Temperatura: 21.5", "Uwagi: drzwi otwarte",
                          "użytkownik: Jan Kowalski"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

    // The editor: a new note of the site, the selected note of its table.
    QStringList paths;
    view->openEditor = [&](const QString &path) {
        paths << path;
        return true;
    };
    view->OnAddNote();
    view->OnEditNote();
    EXPECT_EQ(paths, (QStringList{"7:", notest_u("7:0:11:Zaklad/Obchód")}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NotesView, LongFieldsPrintOnTheirOwnPages)
{
    // Fifty fields of long text: more than a page, every field on a page the count holds.
    std::vector<std::vector<uint8_t>> fields;
    std::string words;
    for (int i = 0; i < 60; ++i) words += "wyraz" + std::to_string(i) + " ";
    for (int i = 0; i < 50; ++i) fields.push_back(NoteEntityToBytes({12, "Pole " + std::to_string(i), words}));
    ASSERT_TRUE(append(&db, VQXDB_TYPE_NOTE_ENTITY, notest_table, nullptr, fields));
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    select_named(*view, {notest_u("Południe")});
    ASSERT_EQ(view->Details().GetItemCount(), 51);
    const std::string printed = (dir.path() / "long.pdf").string();
    int pages = 0;
    {
        QPdfWriter writer(QString::fromStdString(printed));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(150);
        pages = view->PrintTo(writer);
    }
    EXPECT_GT(pages, 2);
    const std::string text = vqx_test::pdf_text(printed);
    for (int i = 0; i < 50; ++i) {
        const std::string field = "Pole " + std::to_string(i) + ": wyraz0";
        EXPECT_NE(text.find(field), std::string::npos) << field;
    }
    const std::string last = std::to_string(pages) + "/" + std::to_string(pages);
    EXPECT_NE(text.find(last), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Data i czas wydruku"), std::string::npos);
}

TEST_F(NotesView, ViewStateSavedAndRestored)
{
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    view->SetRange(13);
    CProfileView::ProfileWnd record;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kNotes);
    EXPECT_EQ(record.keep, 1);
    EXPECT_EQ(record.site, "Zaklad");
    EXPECT_EQ(record.tableName, notest_table);
    EXPECT_EQ(record.timeSpan, 13);
    EXPECT_EQ(record.timeMin, static_cast<uint32_t>(view->From()));
    EXPECT_EQ(record.timeMax, static_cast<uint32_t>(view->To()));

    CProfileView::ProfileWnd saved;
    saved.kind = CProfileView::kNotes;
    saved.tableName = "Zaklad/Inny";
    saved.timeMin = kT0 - 50;
    saved.timeMax = kT0 + 50;
    saved.timeSpan = 1;
    view->RestoreState(saved);
    EXPECT_EQ(view->TableName(), "Zaklad/Inny");
    EXPECT_EQ(view->Range(), 1);
    EXPECT_EQ(view->From(), kT0 - 50);
    EXPECT_EQ(view->To(), kT0 + 50);
    const auto shown = [&](unsigned date, unsigned time) {
        return QDateTime(view->Picker(date)->date(), view->Picker(time)->time()).toSecsSinceEpoch();
    };
    EXPECT_EQ(shown(CViewLogDataNote::IDC_FROM_DATE, CViewLogDataNote::IDC_FROM_TIME), kT0 - 50);
    EXPECT_EQ(shown(CViewLogDataNote::IDC_TO_DATE, CViewLogDataNote::IDC_TO_TIME), kT0 + 50);
    EXPECT_TRUE(boxes.boxes().empty());
}

// On a virtual X display: the view of the cache with its tool bar, the range and device boxes,
// the notes list with "Rano" selected and its details below.
class NotesViewPicture : public NotesView {};

TEST_F(NotesViewPicture, SelectedNoteAndItsDetails)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    area.setGeometry(0, 0, 1100, 640);
    area.show();
    vqxw::message_box_script boxes;
    CViewLogDataNote *view = open();
    ASSERT_NE(view, nullptr);
    QWidget *frame = doc->frame_of(view);
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(10, 10, 1060, 560);
    select_named(*view, {"Rano"});
    view->List().setFocus();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && view->Details().isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("notes_view_picture.png");
    ASSERT_FALSE(shot.isNull());
    const auto dark = [](QColor c) { return qGray(c.rgb()) < 90; };
    const auto light = [](QColor c) { return qGray(c.rgb()) > 200; };
    // The selection's colour: a saturated or dark row ground, not the list's light one.
    const auto selected = [](QColor c) { return c.saturation() > 80 && c.value() > 60; };
    const auto global = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect list = global(view->List().viewport());
    const QRect details = global(view->Details().viewport());
    // The notes list above the details, both under the device box.
    EXPECT_LT(global(view->DeviceBox()).bottom(), list.top());
    EXPECT_LT(list.bottom(), details.top());
    // Three rows of text; the selected second row ("Rano") in the selection's colour.
    const int h = view->List().GetRowHeight();
    const QRect rows(list.x(), list.y(), list.width(), h * 3);
    EXPECT_GT(vqxc_test::picture_count(shot, rows, dark), 200);
    const QRect second(list.x() + 2, list.y() + h + 2, 300, h - 4);
    EXPECT_GT(vqxc_test::picture_count(shot, second, selected), second.width() * second.height() / 3);
    const QRect first(list.x() + 2, list.y() + 2, 300, h - 4);
    EXPECT_LT(vqxc_test::picture_count(shot, first, selected), first.width() * first.height() / 10);
    // Three rows of details and light ground below them.
    const int dh = view->Details().GetRowHeight();
    EXPECT_GT(vqxc_test::picture_count(shot, QRect(details.x(), details.y(), details.width(), dh * 3), dark), 150);
    EXPECT_GT(vqxc_test::picture_count(shot, details, light), 5000);
    ASSERT_NE(view->ToolBar(), nullptr);
    EXPECT_GT(vqxc_test::picture_count(shot, global(view->ToolBar()), dark), 50);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
