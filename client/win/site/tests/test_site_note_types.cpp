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

#include <cstdio>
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
#include "sitedlg/note_def_dialog.h"
#include "sitedlg/note_item_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class SiteNoteTypesEngine : public engine_site_suite<SiteNoteTypesEngine, engine_site_documents<>> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t();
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

namespace {

CSite *notesview_engine_site = nullptr;

std::string notesview_engine_pdftotext(const std::string &pdf)
{
    std::string out;
    FILE *p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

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
    const std::string exported = notesview_engine_pdftotext(pdf);
    for (const char *s : {"Notatka:", "Opis: Kontrola hali", "Wilgotność: 55.5"})
        EXPECT_NE(exported.find(s), std::string::npos) << s << "\n" << exported;
    const std::string printed = (out.path() / "wydruk.pdf").string();
    {
        QPdfWriter writer(QString::fromStdString(printed));
        writer.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_EQ(view->PrintTo(writer), 1);
    }
    const std::string text = notesview_engine_pdftotext(printed);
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
