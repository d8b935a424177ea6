// A note type defined through its dialog on a site of an engine child: the items added to the
// server (command 60), the note sent with the engine choosing its id (58), the note shown again
// when it is edited, and an unused item deleted (61). A note of a new type written by another
// client (command 44) shows in the site's notes view through its watcher, and its PDF and its
// print read back with pdftotext; a note written in the note editor of one site shows in the
// notes view of a second site of the child. On the engine loaded into this process
// ("local_internal:", whose site reads its cache through the server): the note editor and the
// notes view of one site, the variable report of a logged temperature exported to CSV, and a
// report template stored, listed, rendered to PDF and deleted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPdfWriter>
#include <QTreeWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "client/commands.h"
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "db/table_types.h"
#include "log_document_fakes.h"
#include "logdata/log_notes.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_notes.h"
#include "site/site_documents.h"
#include "site/site_logdata_host.h"
#include "ui/doc_template.h"
#include "site/site.h"
#include "site/site_note_types.h"
#include "site/site_note_editor.h"
#include "logdata/view_note_editor.h"
#include "sitedlg/note_def_dialog.h"
#include "sitedlg/note_item_dialog.h"
#include "logdata/report_sheet.h"
#include "site/site_config.h"
#include "site/site_files.h"
#include "site/site_report_sheets.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "csv_rows.h"
#include "site_engine_fixture.h"
#include "local_time.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "client/inprocess.h"
#include "client/site_exchange.h"
#include "common/sys/time.h"
#include "controls/format.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/report_grid.h"
#include "logdata/view_log_data.h"
#include "logdata/view_report_var.h"
#include "site/site_logdata.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace {

class SiteNoteTypesEngine : public engine_site_suite<SiteNoteTypesEngine, engine_site_documents<>> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        // A second variable for the report template's two, and the users' ids, without which
        // the site's rights know no user and a report may show no variable.
        o.rows = engine_site_rows_with_t({{"user/1", "id", "1"}, {"user/2", "id", "2"}, {"user_var/2", "name", "T2"},
                                          {"user_var/2", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
                                          {"user_var/2", "type", "1"}});
        return o;
    }

protected:
    SiteNoteTypesEngine() : engine_site_suite("sitenotetypes-home-") {}
};

vqxw::dialog_script::run notetypes_new_item(const char *name, unsigned type_button)
{
    vqxw::dialog_script::run r;
    r.fill(CDialogNotesRecordAdd::IDC_NAME, QString::fromUtf8(name)).check(type_button, true).press(vqxw::IDOK);
    return r;
}

QTreeWidgetItem *notetypes_row(vqxw::dialog &d, unsigned list, const char *name)
{
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == QString::fromUtf8(name))
            return tree->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST_F(SiteNoteTypesEngine, DefinedEditedAndAnItemDeleted)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();

    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script::run user;
        user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .look([](vqxw::dialog &d) {
                QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Temperatura");
                ASSERT_NE(row, nullptr);
                row->setSelected(true);
            })
            .press(CDialogSiteNoteEdit::IDC_ADD)
            .fill(CDialogSiteNoteEdit::IDC_NAME, QStringLiteral("Obchód"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user, notetypes_new_item("Temperatura", CDialogNotesRecordAdd::IDC_NUMBER),
                                   notetypes_new_item("Zbędne", CDialogNotesRecordAdd::IDC_TEXT)};
        ASSERT_EQ(SiteEditNoteType(*site_, nullptr, 0), vqxw::IDOK) << server_->output();
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }

    cfg_node_t config;
    cfg_init(&config);
    ASSERT_TRUE(engine_site_read_config(*site_, &config));
    uint32_t id = 0;
    std::string item;
    cfg_iter_t iter;
    cfg_children_begin(&config, "note", &iter);
    while (auto *note = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter))) {
        if (std::string(cfg_get_string(&config, note, "name", "")) != "Obchód")
            continue;
        id = cfg_get_uint(&config, note, "id", 0);
        cfg_iter_t records;
        cfg_node_children_begin(&config, cfg_find_node(&config, note, "note_record"), &records);
        while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&records)))
            item += std::string(cfg_get_string(&config, r, "name", "")) + ":" +
                    cfg_get_string(&config, r, "type", "") + ":" + cfg_get_string(&config, r, "pos", "") + ";";
    }
    EXPECT_NE(id, 0u); // the engine's number
    EXPECT_EQ(item, "Temperatura:2:0;");

    // Edited again: the note's item is chosen, the unused one deleted after the question.
    QStringList chosen;
    bool deleted_gone = false;
    {
        vqxw::message_box_script answers{vqxw::IDYES};
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                auto *tree = d.Control<QTreeWidget>(CDialogSiteNoteEdit::IDC_CHOSEN);
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    chosen << tree->topLevelItem(i)->text(0);
                QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Zbędne");
                ASSERT_NE(row, nullptr);
                row->setSelected(true);
            })
            .press(CDialogSiteNoteEdit::IDC_DELETE_ITEM)
            .look([&](vqxw::dialog &d) {
                deleted_gone = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Zbędne") == nullptr;
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(SiteEditNoteType(*site_, nullptr, id), vqxw::IDCANCEL);
        ASSERT_EQ(answers.boxes().size(), 1u);
        EXPECT_EQ(answers.boxes()[0].text, QStringLiteral("Na pewno usunąć wybrany wiersz?"));
    }
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Temperatura")});
    EXPECT_TRUE(deleted_gone);
    ASSERT_TRUE(engine_site_read_config(*site_, &config));
    bool still_there = false;
    cfg_children_begin(&config, "note_record_def", &iter);
    while (auto *def = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
        still_there = still_there || std::string(cfg_get_string(&config, def, "name", "")) == "Zbędne";
    EXPECT_FALSE(still_there);
    cfg_destroy(&config);
}

// A note type made from the note editor's "Dodaj typ", a note written in the editor (command 44:
// the note, type 27, and its fields, type 28) read back from the server's cache and shown again
// by an editor opened on it, and the type deleted from the editor (59).
TEST_F(SiteNoteTypesEngine, NoteWrittenInTheEditorIsStored)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    const std::string table = site_->GetName().toStdString() + "/Zmiana";

    CViewNoteEditor editor(SiteNoteEditorSite(*site_), 0, QString(), 0);
    editor.resize(800, 500);
    editor.OnInitialUpdate();
    auto control = [&editor](unsigned id) { return editor.findChild<QWidget *>(QStringLiteral("id%1").arg(id)); };
    vqxw::message_box_script boxes;
    {
        auto pick = [](const char *name) {
            return [name](vqxw::dialog &d) {
                QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, name);
                ASSERT_NE(row, nullptr);
                row->setSelected(true);
            };
        };
        vqxw::dialog_script::run user;
        user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .look(pick("Ciśnienie"))
            .press(CDialogSiteNoteEdit::IDC_ADD)
            .look(pick("Opis zmiany"))
            .press(CDialogSiteNoteEdit::IDC_ADD)
            .fill(CDialogSiteNoteEdit::IDC_NAME, QStringLiteral("Zmiana"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user, notetypes_new_item("Ciśnienie", CDialogNotesRecordAdd::IDC_NUMBER),
                                   notetypes_new_item("Opis zmiany", CDialogNotesRecordAdd::IDC_TEXT)};
        static_cast<QPushButton *>(control(CViewNoteEditor::IDC_ADD_TYPE))->click();
    }
    auto *types = static_cast<QComboBox *>(control(CViewNoteEditor::IDC_TYPE));
    const int index = types->findText(QStringLiteral("Zmiana"));
    ASSERT_GE(index, 0) << server_->output();
    types->setCurrentIndex(index);
    editor.OnTypeChoice();
    ASSERT_EQ(editor.GridModel()->rowCount(), 2);
    editor.GridModel()->item(0, 1)->setText(QStringLiteral("2,50"));
    editor.GridModel()->item(1, 1)->setText(QStringLiteral("nocna"));
    static_cast<QLineEdit *>(control(CViewNoteEditor::IDC_DESCRIPTION))->setText(QStringLiteral("przegląd"));
    ASSERT_TRUE(editor.SaveNote()) << server_->output();
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    const uint32_t id = editor.NoteId();
    ASSERT_NE(id, 0u);

    // What the server holds.
    std::shared_ptr<note_editor_site> reader = SiteNoteEditorSite(*site_);
    std::vector<note_editor_note_t> notes;
    bool damaged = false;
    ASSERT_EQ(reader->ReadNotes(table, 0, INT32_MAX, &notes, &damaged), 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].id, id);
    EXPECT_EQ(notes[0].name, "przegląd");
    std::vector<note_editor_field_t> fields;
    ASSERT_EQ(reader->ReadFields(table, id, std::string(), &fields, &damaged), 0);
    std::map<std::string, std::string> values;
    for (const auto &f : fields)
        values[f.key] = f.value;
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"Ciśnienie", "2.5"}, {"Opis zmiany", "nocna"}}));
    EXPECT_FALSE(damaged);

    // Opened on the note: its values and the earlier text offered.
    {
        CViewNoteEditor again(SiteNoteEditorSite(*site_), id, QString::fromStdString(table), 0);
        again.OnInitialUpdate();
        ASSERT_TRUE(again.IsNoteLoaded());
        ASSERT_EQ(again.GridModel()->rowCount(), 2);
        EXPECT_EQ(again.GridModel()->item(0, 1)->text(), QStringLiteral("2.5"));
        EXPECT_EQ(again.GridModel()->item(1, 1)->data(CViewNoteEditor::kOptionsRole).toStringList(),
                  QStringList{QStringLiteral("nocna")});
        EXPECT_FALSE(again.HasUnsavedChanges());
    }

    // The type deleted from the editor is gone from the configuration.
    {
        vqxw::message_box_script yes{vqxw::IDYES};
        editor.OnDeleteType();
    }
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_EQ(types->findText(QStringLiteral("Zmiana")), -1) << server_->output();
}

namespace {

// The stored templates' {id, name} of the site's server configuration, read afresh.
std::vector<std::pair<uint32_t, std::string>> sheets_stored(CSite &site)
{
    std::vector<std::pair<uint32_t, std::string>> out;
    cfg_node_t config;
    cfg_init(&config);
    site.Config().ClearServerConfigRevision();
    if (engine_site_read_config(site, &config)) {
        cfg_iter_t iter;
        cfg_children_begin(&config, "sheet", &iter);
        while (auto *s = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
            out.emplace_back(cfg_get_uint(&config, s, "id", kSheetNewId), cfg_get_string(&config, s, "name", ""));
    }
    cfg_destroy(&config);
    return out;
}

// A report template with two variables made in the template dialog on the site: stored (52)
// under the engine's id, listed and fetched back (55), rendered to a PDF that shows its title
// (51), and deleted from the list (53). log: what the engine said, for a failure's message.
void sheets_stored_listed_rendered_deleted(CSite &site, const std::function<std::string()> &log)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("raport.pdf"));
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) { return pdf; });
    QStringList opened;
    SiteSetFileOpener([&](const QString &path) {
        opened << path;
        return true;
    });

    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script::run list, sheet;
        list.press(CDialogSiteSheet::IDC_NEW).press(vqxw::IDOK);
        sheet.fill(CDialogSiteSheetInfo::IDC_NAME, QStringLiteral("Raport zmian"))
            .fill(CDialogSiteSheetNames::IDC_TITLE, QStringLiteral("Zestawienie temperatur"))
            .look([](vqxw::dialog &d) {
                CDialogSiteSheetConfig *config = static_cast<CDialogSheet &>(d).Sheet();
                SheetSetVars(config->Tree(), config->GetSheetNode(), {{"Zaklad/T", 2, 0}, {"Zaklad/T2", 2, 1}});
                config->SetModified(true);
            })
            .press(CDialogSheet::IDC_SAVE)
            .press(CDialogSheet::IDC_MAKE_PDF)
            .press(vqxw::IDOK);
        vqxw::dialog_script script{list, sheet};
        EXPECT_TRUE(SiteShowReportSheets(site, nullptr));
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_TRUE(script.dialogs()[1].missing.isEmpty()) << script.dialogs()[1].missing.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(script.dialogs()[1].unanswered);
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();

    uint32_t id = 0;
    for (const auto &[sheet_id, name] : sheets_stored(site))
        if (name == "Raport zmian") id = sheet_id;
    EXPECT_GT(id, 0xFFFFu) << "the engine's id";
    EXPECT_NE(id, kSheetNewId);

    // Listed, and fetched back with its two variables.
    auto server = SiteReportSheetServer(site, nullptr);
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(server->GetSheet(id, &tree), 0) << log();
    EXPECT_STREQ(cfg_get_string(&tree, SheetNode(&tree), "title", ""), "Zestawienie temperatur");
    EXPECT_EQ(SheetVars(&tree, SheetNode(&tree)).size(), 2u);
    cfg_destroy(&tree);

    ASSERT_EQ(opened, QStringList{pdf}) << log();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess run;
        run.start(pdftotext, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(run.readAllStandardOutput()).contains(QStringLiteral("Zestawienie temperatur")));
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files) == QStringList{QStringLiteral("raport.pdf")}) << "no file left beside";

    // Deleted from the list after the question.
    {
        vqxw::message_box_script answers{vqxw::IDYES};
        vqxw::dialog_script::run list;
        list.look([&](vqxw::dialog &d) {
                auto *rows = d.Control<QTreeWidget>(CDialogSiteSheet::IDC_LIST);
                for (int i = 0; i < rows->topLevelItemCount(); ++i)
                    if (rows->topLevelItem(i)->text(0) == QStringLiteral("Raport zmian")) rows->topLevelItem(i)->setSelected(true);
                EXPECT_EQ(rows->selectedItems().size(), 1);
            })
            .press(CDialogSiteSheet::IDC_DELETE)
            .press(vqxw::IDOK);
        vqxw::dialog_script script{list};
        EXPECT_TRUE(SiteShowReportSheets(site, nullptr));
        EXPECT_EQ(answers.boxes().size(), 1u);
    }
    for (const auto &[sheet_id, name] : sheets_stored(site)) EXPECT_NE(sheet_id, id);
    SiteSetSaveFileChooser(nullptr);
    SiteSetFileOpener(nullptr);
}

} // namespace

TEST_F(SiteNoteTypesEngine, ReportTemplateStoredListedRenderedAndDeleted)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    sheets_stored_listed_rendered_deleted(*site_, [this] { return server_->output(); });
}

namespace {

CSite *notesview_engine_site = nullptr;

} // namespace

TEST_F(SiteNoteTypesEngine, ANoteOfAnotherClientShowsInTheNotesView)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    notesview_engine_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{notesview_engine_site}; });
    SiteSetLogDataHost();
    QMdiArea area;
    LogDataSetMdiArea([&area] { return &area; });
    vqxw::doc_template_registry docs;
    vqxw::doc_template t;
    t.document_class = QString::fromLatin1(CDocLogDataCache::kClassName);
    t.view_class = QString::fromLatin1(CViewLogDataNote::kViewClass);
    docs.add(std::move(t));
    LogDataSetNoteTemplate(docs);
    ids_.docs = &docs;

    // The type "Przegląd" with the number field "Wilgotność" (commands 60, 58).
    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script::run user;
        user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .look([](vqxw::dialog &d) {
                QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Wilgotność");
                ASSERT_NE(row, nullptr);
                row->setSelected(true);
            })
            .press(CDialogSiteNoteEdit::IDC_ADD)
            .fill(CDialogSiteNoteEdit::IDC_NAME, QStringLiteral("Przegląd"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user, notetypes_new_item("Wilgotność", CDialogNotesRecordAdd::IDC_NUMBER)};
        ASSERT_EQ(SiteEditNoteType(*site_, nullptr, 0), vqxw::IDOK) << server_->output();
    }
    const std::string table = "Zaklad/Przegląd";

    // The view of the type's table, empty while no note exists.
    auto doc = std::make_unique<fake_log_document<CDocLogDataCache>>();
    ASSERT_TRUE(doc->on_open_document(QStringLiteral("%1:").arg(site_->GetId())));
    ASSERT_TRUE(doc->OpenNote(table));
    auto *view = qobject_cast<CViewLogDataNote *>(doc->views().back());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Notatki: Przegląd"));
    EXPECT_EQ(view->List().GetColumnTitle(CViewLogDataNote::kFieldColumn), "Wilgotność");
    EXPECT_EQ(view->List().GetItemCount(), 0);
    ASSERT_TRUE(view->IsWatching());

    // Another client writes a note and its field (command 44, types 27 and 28).
    const int32_t now = static_cast<int32_t>(time(nullptr));
    vqxdb_note_t note;
    note.id = 4242;
    note.name = "Kontrola hali";
    note.t = now;
    note.time_from = now - 3600;
    note.time_to = now - 60;
    const std::vector<uint8_t> record = NoteToBytes(note);
    ASSERT_EQ(vqxc_cmd_add_record(&admin_, nullptr, VQXDB_TYPE_NOTE, table.c_str(), true, false,
                                  kNoteRecordSize, record.data(), 1),
              0)
        << server_->output();
    const std::vector<uint8_t> field = NoteEntityToBytes({4242, "Wilgotność", "55.5"});
    ASSERT_EQ(vqxc_cmd_add_record(&admin_, nullptr, VQXDB_TYPE_NOTE_ENTITY, table.c_str(), true, false,
                                  kNoteFieldRecordSize, field.data(), 1),
              0)
        << server_->output();
    // The site's catalogue of the server's tables read now rather than at its next periodic
    // reading; the cache's change callback then wakes the view's watcher.
    ASSERT_EQ(site_->exchange().get_cache_index(*site_, nullptr, true), 0) << server_->output();
    EXPECT_TRUE(vqx_test::wait_until([&] {
        QApplication::processEvents();
        return view->List().GetItemCount() == 1;
    })) << server_->output();
    ASSERT_EQ(view->List().GetItemCount(), 1);
    EXPECT_EQ(view->List().GetItemText(0, 1), "Kontrola hali");
    EXPECT_EQ(view->List().GetItemText(0, CViewLogDataNote::kFieldColumn), "55.5");
    EXPECT_EQ(view->Details().GetItemText(0, 1), "Wilgotność");

    // Its PDF and its print to a PDF file.
    vqx_test::temp_dir out{"notesview-engine-"};
    const std::string pdf = (out.path() / "notatka.pdf").string();
    view->exportPath = [&](bool) { return QString::fromStdString(pdf); };
    view->openFile = [](const QString &) {};
    ASSERT_EQ(view->OnExportPdf(), 0);
    const std::string exported = vqx_test::pdf_text(pdf);
    for (const char *s : {"Notatka:", "Opis: Kontrola hali", "Wilgotność: 55.5"})
        EXPECT_NE(exported.find(s), std::string::npos) << s << "\n" << exported;
    const std::string printed = (out.path() / "wydruk.pdf").string();
    {
        QPdfWriter writer(QString::fromStdString(printed));
        writer.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_EQ(view->PrintTo(writer), 1);
    }
    const std::string text = vqx_test::pdf_text(printed);
    for (const char *s : {"Notatki: Przegląd", "Opis: Kontrola hali", "Wilgotność: 55.5", "Data i czas wydruku"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();

    for (QWidget *v : doc->views()) delete doc->frame_of(v);
    doc.reset();
    ids_.docs = nullptr;
    LogDataSetMdiArea(nullptr);
    SiteDocumentsSetSites(nullptr);
    notesview_engine_site = nullptr;
}

namespace {

// The sites whose documents the notes and report windows of a test open.
std::vector<CSite *> notetypes_sites;

// The windows of a test's sites: the logged-data host, an MDI area of their own and the
// templates of the cache's browser, variable report and notes; all closed at the end, whatever
// ends the test.
class notetypes_windows {
public:
    notetypes_windows(engine_site_documents<> &ids, std::vector<CSite *> sites) : ids_(ids)
    {
        notetypes_sites = std::move(sites);
        SiteDocumentsSetSites([] { return notetypes_sites; });
        SiteSetLogDataHost();
        LogDataSetMdiArea([this] { return &area_; });
        logdata_pane_host_t pane;
        pane.alloc_command_id = [&ids]() -> unsigned {
            const int id = ids.AllocateCommandId();
            return id > 0 ? static_cast<unsigned>(id) : 0u;
        };
        pane.release_command_id = [](unsigned) {};
        LogDataSetPaneHost(std::move(pane));
        for (const char *view_class :
             {CViewLogData::kViewClass, CViewLogDataReportVar::kViewClass, CViewLogDataNote::kViewClass}) {
            vqxw::doc_template t;
            t.document_class = QString::fromLatin1(CDocLogDataCache::kClassName);
            t.view_class = QString::fromLatin1(view_class);
            docs_.add(std::move(t));
        }
        LogDataSetBrowserTemplates(docs_);
        LogDataSetReportVarTemplate(docs_);
        LogDataSetNoteTemplate(docs_);
        ids_.docs = &docs_;
    }
    ~notetypes_windows()
    {
        docs_.close_all_documents(false);
        ids_.docs = nullptr;
        LogDataSetPaneOpener(CViewLogDataReportVar::kViewClass, nullptr);
        LogDataSetPaneHost({});
        LogDataSetMdiArea(nullptr);
        SiteDocumentsSetSites(nullptr);
        notetypes_sites.clear();
    }

private:
    engine_site_documents<> &ids_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

// The note type of one number field made in the note definitions dialog (commands 60, 58).
bool notetypes_make_type(CSite &site, const char *type, const char *field)
{
    vqxw::dialog_script::run user;
    user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
        .look([field](vqxw::dialog &d) {
            QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, field);
            ASSERT_NE(row, nullptr);
            row->setSelected(true);
        })
        .press(CDialogSiteNoteEdit::IDC_ADD)
        .fill(CDialogSiteNoteEdit::IDC_NAME, QString::fromUtf8(type))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user, notetypes_new_item(field, CDialogNotesRecordAdd::IDC_NUMBER)};
    return SiteEditNoteType(site, nullptr, 0) == vqxw::IDOK;
}

// A note of the type written in the site's note editor (command 44, types 27 and 28): the
// description and the value of the type's only field. Its id, 0 when it was not saved.
uint32_t notetypes_write_note(CSite &site, const char *type, const char *value, const char *description)
{
    CViewNoteEditor editor(SiteNoteEditorSite(site), 0, QString(), 0);
    editor.resize(800, 500);
    editor.OnInitialUpdate();
    auto control = [&editor](unsigned id) { return editor.findChild<QWidget *>(QStringLiteral("id%1").arg(id)); };
    auto *types = static_cast<QComboBox *>(control(CViewNoteEditor::IDC_TYPE));
    const int index = types->findText(QString::fromUtf8(type));
    EXPECT_GE(index, 0);
    if (index < 0) return 0;
    types->setCurrentIndex(index);
    editor.OnTypeChoice();
    EXPECT_EQ(editor.GridModel()->rowCount(), 1);
    if (editor.GridModel()->rowCount() != 1) return 0;
    editor.GridModel()->item(0, 1)->setText(QString::fromUtf8(value));
    static_cast<QLineEdit *>(control(CViewNoteEditor::IDC_DESCRIPTION))->setText(QString::fromUtf8(description));
    return editor.SaveNote() ? editor.NoteId() : 0;
}

// The notes view of the table opened on the site's cache document (kept in *doc).
CViewLogDataNote *notetypes_open_notes(CSite &site, const std::string &table,
                                       std::unique_ptr<fake_log_document<CDocLogDataCache>> *doc)
{
    *doc = std::make_unique<fake_log_document<CDocLogDataCache>>();
    if (!(*doc)->on_open_document(QStringLiteral("%1:").arg(site.GetId())) || !(*doc)->OpenNote(table))
        return nullptr;
    return qobject_cast<CViewLogDataNote *>((*doc)->views().back());
}

void notetypes_close(std::unique_ptr<fake_log_document<CDocLogDataCache>> &doc)
{
    if (!doc) return;
    for (QWidget *v : doc->views()) delete doc->frame_of(v);
    doc.reset();
}

// Until the view lists count notes (the site's catalogue of the server's tables read now rather
// than at its next periodic reading; the cache's change callback then wakes the view's watcher).
bool notetypes_wait_notes(CSite &site, CViewLogDataNote &view, int count)
{
    EXPECT_EQ(site.exchange().get_cache_index(site, nullptr, true), 0);
    return vqx_test::wait_until([&] {
        QApplication::processEvents();
        return view.List().GetItemCount() == count;
    });
}

} // namespace

// Two clients of the child: a note written in the note editor of one site shows, through the
// watcher, in the notes view the other site opened on the type's table before the note existed.
TEST_F(SiteNoteTypesEngine, ANoteWrittenInTheEditorShowsInTheNotesViewOfAnotherSite)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    std::unique_ptr<CSite> other = engine_site_connect(*server_, host_, parts_, "adm", 2);
    struct other_end {
        std::unique_ptr<CSite> &site;
        CSiteParts &parts;
        ~other_end()
        {
            if (site && site->IsConnected(true)) site->Disconnect(false);
            if (site) parts.Forget(*site);
        }
    } end{other, parts_};
    ASSERT_TRUE(other->IsConnected()) << server_->output();
    vqxw::message_box_script boxes;
    ASSERT_TRUE(notetypes_make_type(*site_, "Dyżur", "Poziom")) << server_->output();
    const std::string table = "Zaklad/Dyżur";

    notetypes_windows windows(ids_, {site_.get(), other.get()});
    std::unique_ptr<fake_log_document<CDocLogDataCache>> doc;
    CViewLogDataNote *view = notetypes_open_notes(*other, table, &doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsWatching());
    EXPECT_EQ(view->List().GetItemCount(), 0);

    ASSERT_NE(notetypes_write_note(*site_, "Dyżur", "7,25", "Zmiana nocna"), 0u) << server_->output();
    EXPECT_TRUE(notetypes_wait_notes(*other, *view, 1)) << server_->output();
    if (view->List().GetItemCount() == 1) {
        EXPECT_EQ(view->List().GetItemText(0, 1), "Zmiana nocna");
        EXPECT_EQ(view->List().GetItemText(0, CViewLogDataNote::kFieldColumn), "7.25");
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    notetypes_close(doc);
}

namespace {

// The engine loaded into this process ("local_internal:"), once for the suite: its configuration
// in the site's directories (the administrator, the two variables of a template, and a K480
// sensor on "demo:" logged every 2 s), and the site "Zaklad" logged in on it as the administrator.
class SiteNoteTypesInProcess : public ::testing::Test {
protected:
    struct engine {
        engine_site_host host{"sitenotetypes-inproc-"};
        engine_site_documents<> ids;
        CSiteMenuParts parts{ids};
        std::unique_ptr<CSite> site;
    };

    static void SetUpTestSuite()
    {
        vqxc_engine_library_set((std::filesystem::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
        engine_ = new engine;
        const std::string digest = vqxc_test::password_digest("haslo");
        cfg_node_t tree;
        cfg_init(&tree);
        for (const auto &r : engine_site_rows_with_t(
                 {{"user/1", "login", "adm"}, {"user/1", "rights", "a"}, {"user/1", "id", "1"},
                  {"user/1", "password", digest}, {"access", "local_port", "0"}, {"user_var/2", "name", "T2"},
                  {"user_var/2", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"}, {"user_var/2", "type", "1"},
                  {"device/1", "type", "ZT652"}, {"device/1", "name", "Piec"}, {"device/1", "id", "5"},
                  {"device/1", "path", "demo:k480"}, {"device/1", "log_run", "1"}, {"device/1", "log_period", "2"}}))
            cfg_set_string_at(&tree, r[0].c_str(), r[1].c_str(), r[2].c_str());
        const bool saved = cfg_save(&tree, engine_->host.paths[VQXS_PATH_CONFIG].c_str()) == 0;
        cfg_destroy(&tree);
        if (!saved) return;
        engine_site_use_window(engine_->host);
        engine_->site = std::make_unique<CSite>();
        engine_->site->SetHost(&engine_->host);
        engine_->site->SetParts(&engine_->parts);
        engine_->site->SetId(1);
        vqxw::message_box_script boxes;
        if (engine_->site->Init("Zaklad", "Hala", VQXC_LOCAL_INTERNAL, "adm", digest.c_str(), SITE_CONNECT_MANUAL,
                                false))
            engine_->site->Connect(false);
    }
    static void TearDownTestSuite()
    {
        engine_site_release(engine_->site, engine_->parts);
        delete engine_;
        engine_ = nullptr;
        vqxc_engine_library_set(nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(engine_->site && engine_->site->IsConnected(true));
        engine_site_use_window(engine_->host);
    }

    static CSite &site() { return *engine_->site; }
    static inline engine *engine_ = nullptr;
};

std::string notetypes_no_log() { return std::string("(the engine in this process)"); }

} // namespace

// The editor and the notes view of the same in-process site: the note written in one shows in
// the other, which was opened on the type's table before the note existed.
TEST_F(SiteNoteTypesInProcess, ANoteWrittenInTheEditorShowsInTheNotesView)
{
    vqxw::message_box_script boxes;
    ASSERT_TRUE(notetypes_make_type(site(), "Obchód", "Ciśnienie"));
    const std::string table = site().GetName().toStdString() + "/Obchód";
    notetypes_windows windows(engine_->ids, {&site()});
    std::unique_ptr<fake_log_document<CDocLogDataCache>> doc;
    CViewLogDataNote *view = notetypes_open_notes(site(), table, &doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Notatki: Obchód"));
    EXPECT_EQ(view->List().GetColumnTitle(CViewLogDataNote::kFieldColumn), "Ciśnienie");
    ASSERT_TRUE(view->IsWatching());
    EXPECT_EQ(view->List().GetItemCount(), 0);

    ASSERT_NE(notetypes_write_note(site(), "Obchód", "1,5", "Kontrola pieca"), 0u);
    EXPECT_TRUE(notetypes_wait_notes(site(), *view, 1));
    if (view->List().GetItemCount() == 1) {
        EXPECT_EQ(view->List().GetItemText(0, 1), "Kontrola pieca");
        EXPECT_EQ(view->List().GetItemText(0, CViewLogDataNote::kFieldColumn), "1.5");
        EXPECT_EQ(view->Details().GetItemText(0, 1), "Ciśnienie");
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    notetypes_close(doc);
}

// The variable report over the logged temperature of the in-process site, whose cache the
// server serves: the exported rows are the server's records of the report's range (command 15).
TEST_F(SiteNoteTypesInProcess, VariableReportExportsTheServersRecords)
{
    const std::string table = site().name() + "/Piec/T";
    const auto start = static_cast<int32_t>(sys_time_now());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_cache_result_t got;
        return site().LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), start - 3600, start + 3600,
                                                  VQXDB_DATA_RECORD_SIZE, &got) == 0 &&
               got.count >= 3;
    }));
    notetypes_windows windows(engine_->ids, {&site()});
    vqxw::message_box_script boxes;
    auto *doc = dynamic_cast<CDocLogData *>(site().LogData().OpenLogData(nullptr, true));
    ASSERT_NE(doc, nullptr);
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    const char *names[] = {table.c_str(), nullptr};
    ASSERT_TRUE(doc->OpenReport(names, -1));
    CViewLogDataReportVar *view = nullptr;
    for (QWidget *v : doc->views())
        if (auto *r = qobject_cast<CViewLogDataReportVar *>(v)) view = r;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Series().size(), 1u);
    ASSERT_GE(view->Rows(), 2u);
    const int32_t from = static_cast<int32_t>(view->m_from), to = static_cast<int32_t>(view->m_to);

    // The exported rows: header, then the time and the temperature of each row; a record at the
    // range's last second may come after the report was read, so that second is left out.
    std::string last;
    FormatDateTime(last, static_cast<uint32_t>(to));
    vqx_test::temp_dir out{"notetypes-inproc-report-"};
    const std::string csv = (out.path() / "raport.csv").string();
    ASSERT_EQ(view->ExportTo(csv), 0);
    std::vector<std::pair<std::string, std::string>> exported;
    const std::vector<std::vector<std::string>> csv_rows = vqxc_test::csv_quoted_rows(csv);
    ASSERT_FALSE(csv_rows.empty());
    for (const std::vector<std::string> &fields : csv_rows) {
        ASSERT_EQ(fields.size(), 2u);
        if (!fields[1].empty() && fields[0] != last) exported.emplace_back(fields[0], fields[1]);
    }

    // The server's records of the range, formatted as the report formats them.
    vqxdb_info_t info{};
    {
        vqxdb_t *db = doc->GetDatabase();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(vqxdb_lock(db, false), 0);
        const vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, table.c_str());
        const bool parsed = t != nullptr && vqxdb_info_parse(&info, t->info) == 0;
        vqxdb_unlock(db);
        ASSERT_TRUE(parsed);
    }
    vqxc_cache_result_t got;
    ASSERT_EQ(site().LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), from, to, VQXDB_DATA_RECORD_SIZE,
                                                 &got),
              0);
    ASSERT_EQ(got.records.size(), static_cast<size_t>(got.count) * VQXDB_DATA_RECORD_SIZE);
    std::vector<std::pair<std::string, std::string>> stored;
    const report_unit_choice unit = ReportUnitForQuantity(info.quantity);
    for (uint32_t i = 0; i < got.count; ++i) {
        const uint8_t *rec = got.records.data() + static_cast<size_t>(i) * VQXDB_DATA_RECORD_SIZE;
        uint32_t t = 0;
        std::memcpy(&t, rec, sizeof t);
        if (static_cast<int32_t>(t) < from || static_cast<int32_t>(t) >= to) continue;
        char text[257] = {};
        vqxdb_value_format(rec + 4, &info, text, 256, FormatDecimalSeparator(), unit.unit, unit.unit);
        std::string when;
        FormatDateTime(when, t);
        stored.emplace_back(when, text);
    }
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(exported, stored);
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

TEST_F(SiteNoteTypesInProcess, ReportTemplateStoredListedRenderedAndDeleted)
{
    sheets_stored_listed_rendered_deleted(site(), notetypes_no_log);
}
