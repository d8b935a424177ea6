// A note type defined through its dialog on a site of an engine child: the items added to the
// server (command 60), the note sent with the engine choosing its id (58), the note shown again
// when it is edited, and an unused item deleted (61). A note of a new type written by another
// client (command 44) shows in the site's notes view through its watcher, and its PDF and its
// print read back with pdftotext.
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
#include "site_engine_fixture.h"
#include "local_time.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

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

} // namespace

// A report template with two variables made in the template dialog: stored (52) under the
// engine's id, listed and fetched back (55), rendered to a PDF that shows its title (51), and
// deleted from the list (53).
TEST_F(SiteNoteTypesEngine, ReportTemplateStoredListedRenderedAndDeleted)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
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
        EXPECT_TRUE(SiteShowReportSheets(*site_, nullptr));
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_TRUE(script.dialogs()[1].missing.isEmpty()) << script.dialogs()[1].missing.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(script.dialogs()[1].unanswered);
    }
    for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();

    uint32_t id = 0;
    for (const auto &[sheet_id, name] : sheets_stored(*site_))
        if (name == "Raport zmian") id = sheet_id;
    EXPECT_GT(id, 0xFFFFu) << "the engine's id";
    EXPECT_NE(id, kSheetNewId);

    // Listed, and fetched back with its two variables.
    auto server = SiteReportSheetServer(*site_, nullptr);
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(server->GetSheet(id, &tree), 0) << server_->output();
    EXPECT_STREQ(cfg_get_string(&tree, SheetNode(&tree), "title", ""), "Zestawienie temperatur");
    EXPECT_EQ(SheetVars(&tree, SheetNode(&tree)).size(), 2u);
    cfg_destroy(&tree);

    ASSERT_EQ(opened, QStringList{pdf}) << server_->output();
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
        EXPECT_TRUE(SiteShowReportSheets(*site_, nullptr));
        EXPECT_EQ(answers.boxes().size(), 1u);
    }
    for (const auto &[sheet_id, name] : sheets_stored(*site_)) EXPECT_NE(sheet_id, id);
    SiteSetSaveFileChooser(nullptr);
    SiteSetFileOpener(nullptr);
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
