// The note type dialog over a scripted server: the lists it fills and moves, the note it
// sends, its refusals, and the note items it adds and deletes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "sitedlg/note_def_dialog.h"
#include "sitedlg/note_item_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// A server holding a configuration: the sends are recorded and, unless refused, applied.
class notedef_server : public note_def_server {
public:
    // The server owns both trees: they are initialised here and destroyed in the destructor. The
    // dialogs in these tests hold a reference to the server, so it is declared before them and
    // outlives them.
    notedef_server()
    {
        cfg_init(&config);
        cfg_init(&last);
    }
    ~notedef_server() override
    {
        cfg_destroy(&config);
        cfg_destroy(&last);
    }

    // Adds the definition of one note item. Notes refer to an item by its name, not by its
    // section, so a name used in Note should be defined here first.
    void Item(const char *section, const char *name, int type)
    {
        const std::string path = std::string("note_record_def/") + section;
        cfg_set_string_at(&config, path.c_str(), "name", name);
        cfg_set_int_at(&config, path.c_str(), "type", type);
    }
    // A note type with its items at the places 0, 1, ... in the order given; the sections are
    // named against that order, so only the places can give it.
    void Note(const char *section, unsigned id, const char *name, std::vector<const char *> items)
    {
        const std::string path = std::string("note/") + section;
        cfg_set_int_at(&config, path.c_str(), "id", static_cast<int>(id));
        cfg_set_string_at(&config, path.c_str(), "name", name);
        for (size_t i = 0; i < items.size(); ++i) {
            // The first item goes to section 900 with pos 0, the second to 899 with pos 1. Code
            // that sorted by section name would show the list reversed.
            const std::string r = path + "/note_record/" + std::to_string(900 - i);
            cfg_set_string_at(&config, r.c_str(), "name", items[i]);
            cfg_set_int_at(&config, r.c_str(), "pos", static_cast<int>(i));
        }
    }

    QString SiteName() override { return site; }
    // An unreadable server returns false without touching the caller's tree; otherwise the caller
    // gets a copy, and changing it does not change this server.
    bool ReadConfig(cfg_node_t *out) override { return readable && cfg_copy(out, &config) == 0; }
    // Takes the text of a tree with new definitions. The send is recorded first, so a refused one
    // shows up in sent as well, but it does not reach the configuration.
    int SetNoteRecordDef(const char *text) override
    {
        Keep("def", text);
        if (refuse != 0)
            return refuse;
        cfg_iter_t iter;
        // Walks the sent tree and puts each definition into the configuration under the same path,
        // so a read after this one finds the new item.
        cfg_children_begin(&last, "note_record_def", &iter);
        while (const char *name = cfg_iter_next(&iter)) {
            const std::string path = std::string("note_record_def/") + name;
            cfg_copy_subtree(&last, &config, path.c_str(), path.c_str());
        }
        return 0;
    }
    // Deletes the first definition with exactly this name. The comparison is by case, so deleting
    // "uwagi" leaves "Uwagi" in place. A name that is not found still returns 0.
    int DeleteNoteRecordDef(const char *name) override
    {
        sent.push_back(std::string("delete ") + name);
        if (refuse != 0)
            return refuse;
        cfg_iter_t iter;
        cfg_children_begin(&config, "note_record_def", &iter);
        while (auto *d = static_cast<cfg_node_t *>(cfg_iter_next_item(&iter)))
            if (std::string(cfg_get_string(&config, d, "name", "")) == name) {
                cfg_node_delete(&config, d);
                // The loop must end here: the iterator stands on the node just deleted.
                break;
            }
        return 0;
    }
    // Records the note and leaves the configuration as it was. The tests look at the result in
    // last.
    int SetNote(const char *text) override
    {
        Keep("note", text);
        return refuse;
    }
    void ShowError() override { ++errors; }

    cfg_node_t config;
    cfg_node_t last; // the last tree sent
    QString site = QStringLiteral("demo");
    bool readable = true;
    // The code all three sending calls return once the send is recorded; 0 accepts it.
    int refuse = 0;
    int errors = 0;
    std::vector<std::string> sent;

private:
    // Adds the kind of send to the log and parses its text into last. Text that does not parse
    // fails the running test without stopping it.
    void Keep(const char *what, const char *text)
    {
        sent.push_back(what);
        EXPECT_EQ(cfg_parse_text(&last, text), 0);
    }
};

// The demo server: four items, the edited note 7 with Uwagi and Temperatura, another note.
void notedef_demo(notedef_server &server)
{
    // The names "Uwagi" and "uwagi" differ only in case, so a comparison that ignored case would
    // mix them up. Type 3 is neither text nor number and tests the empty type column.
    server.Item("10", "Temperatura", 2);
    server.Item("11", "Uwagi", 1);
    server.Item("12", "Ciśnienie", 2);
    server.Item("13", "uwagi", 3);
    server.Note("50", 7, "Obchód", {"Uwagi", "Temperatura"});
    server.Note("51", 8, "Przegląd", {"Ciśnienie"});
}

// Names in the order shown, read from the first column. A row the filter removed from the list is
// not in the result.
QStringList notedef_names(vqxw::dialog &d, unsigned list)
{
    QStringList out;
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Replaces the selection with the given rows. They are positions in the list as it is now, so they
// must be worked out after any filter, move or removal, and each must exist: topLevelItem gives
// null outside the list.
void notedef_select(vqxw::dialog &d, unsigned list, std::initializer_list<int> rows)
{
    auto *tree = d.Control<QTreeWidget>(list);
    tree->clearSelection();
    for (int row : rows)
        tree->topLevelItem(row)->setSelected(true);
}

// The chosen items of the sent note as "name:type:pos" in the order of their places.
QStringList notedef_sent_items(const cfg_node_t *tree, QString *name, unsigned *id)
{
    cfg_iter_t iter;
    cfg_children_begin(tree, "note", &iter);
    auto *note = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter));
    EXPECT_NE(note, nullptr);
    if (note == nullptr)
        return {};
    // The sent tree must hold one note and no more.
    EXPECT_EQ(cfg_iter_next_item(&iter), nullptr);
    *name = QString::fromUtf8(cfg_get_string(tree, note, "name", ""));
    *id = cfg_get_uint(tree, note, "id", 99);
    QStringList out;
    // Asks for each place in turn, so the result follows pos and not the order of the sections. An
    // item without a pos reads as -1 and is left out, a gap shows in the numbers, and two items
    // with the same place are both listed.
    for (int place = 0; place < 100; ++place) {
        cfg_node_children_begin(tree, cfg_find_node(tree, note, "note_record"), &iter);
        while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
            if (cfg_get_int(tree, r, "pos", -1) == place)
                out << QStringLiteral("%1:%2:%3")
                           .arg(QString::fromUtf8(cfg_get_string(tree, r, "name", "")))
                           .arg(cfg_get_int(tree, r, "type", -1))
                           .arg(place);
    }
    return out;
}

} // namespace

// Follows the chosen list through one session: Uwagi, Temperatura; then Ciśnienie is added at the
// end; then Temperatura is removed. What is left, Uwagi and Ciśnienie, is what OK must send.
TEST(NoteDefDialog, ShowsTheNoteInItsPlacesAndSendsTheChosenOrder)
{
    notedef_server server;
    notedef_demo(server);
    CDialogSiteNoteEdit dialog(server, 7);
    vqxw::message_box_script boxes;
    QStringList available, chosen, filtered, after_add, after_remove, types, headers;
    QString shown_name;
    // Starts true, so the later check for false proves that the look step read the button. With
    // nothing selected in the available list there is nothing to add, and the button is disabled.
    bool add_enabled = true;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            available = notedef_names(d, CDialogSiteNoteEdit::IDC_AVAILABLE);
            chosen = notedef_names(d, CDialogSiteNoteEdit::IDC_CHOSEN);
            shown_name = d.Control<QLineEdit>(CDialogSiteNoteEdit::IDC_NAME)->text();
            add_enabled = d.Control<QPushButton>(CDialogSiteNoteEdit::IDC_ADD)->isEnabled();
            // The chosen list comes first, so types reads Uwagi, Temperatura, Ciśnienie, uwagi.
            for (unsigned list : {CDialogSiteNoteEdit::IDC_CHOSEN, CDialogSiteNoteEdit::IDC_AVAILABLE}) {
                auto *tree = d.Control<QTreeWidget>(list);
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    types << tree->topLevelItem(i)->text(1);
                headers << tree->headerItem()->text(0) << tree->headerItem()->text(1);
            }
        })
        .fill(CDialogSiteNoteEdit::IDC_FILTER, QStringLiteral(" ci "))
        .look([&](vqxw::dialog &d) {
            // The filter " ci " leaves one row: it is trimmed, matches any part of the name and
            // ignores case. Row 0 is therefore Ciśnienie only while this filter is on.
            filtered = notedef_names(d, CDialogSiteNoteEdit::IDC_AVAILABLE);
            notedef_select(d, CDialogSiteNoteEdit::IDC_AVAILABLE, {0});
        })
        .press(CDialogSiteNoteEdit::IDC_ADD)
        .fill(CDialogSiteNoteEdit::IDC_FILTER, QString())
        .look([&](vqxw::dialog &d) {
            // The filter was cleared before this step. Row 1 of the chosen list is Temperatura,
            // because the added item went to the end.
            after_add = notedef_names(d, CDialogSiteNoteEdit::IDC_CHOSEN);
            // Temperatura back to the available list.
            notedef_select(d, CDialogSiteNoteEdit::IDC_CHOSEN, {1});
        })
        .press(CDialogSiteNoteEdit::IDC_REMOVE)
        .look([&](vqxw::dialog &d) { after_remove = notedef_names(d, CDialogSiteNoteEdit::IDC_AVAILABLE); })
        .fill(CDialogSiteNoteEdit::IDC_NAME, QStringLiteral(" Obchód nocny "))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(chosen, (QStringList{"Uwagi", "Temperatura"}));
    EXPECT_EQ(available, (QStringList{"Ciśnienie", "uwagi"}));
    EXPECT_EQ(shown_name, QStringLiteral("Obchód"));
    // Types 1 and 2 by name, another type empty.
    EXPECT_EQ(types, (QStringList{"Tekst", "Liczba", "Liczba", ""}));
    EXPECT_EQ(headers, (QStringList{"Zmienna", "Typ", "Zmienna", "Typ"}));
    EXPECT_FALSE(add_enabled);
    EXPECT_EQ(filtered, (QStringList{"Ciśnienie"}));
    EXPECT_EQ(after_add, (QStringList{"Uwagi", "Temperatura", "Ciśnienie"}));
    // The configuration's order, not the order of removal.
    EXPECT_EQ(after_remove, (QStringList{"Temperatura", "uwagi"}));
    ASSERT_EQ(server.sent, (std::vector<std::string>{"note"}));
    QString name;
    unsigned id = 0;
    // The places are numbered again from 0 on sending: Ciśnienie was third, and after the removal
    // it gets place 1, with no gap.
    EXPECT_EQ(notedef_sent_items(&server.last, &name, &id), (QStringList{"Uwagi:1:0", "Ciśnienie:2:1"}));
    // Spaces around the typed name are cut off before sending; the one inside it stays.
    EXPECT_EQ(name, QStringLiteral("Obchód nocny"));
    EXPECT_EQ(id, 7u);
}

// The selected rows move one place together. If one of them already stands at the end it would
// move towards, none of them moves, so the selection keeps its shape.
TEST(NoteDefDialog, UpAndDownMoveTheSelectedRowsUnlessOneIsAtTheEnd)
{
    struct move_case {
        const char *name;
        unsigned button;
        std::initializer_list<int> selected;
        QStringList order;
    };
    // For "up two", B passes A and D passes C. For "down a block", the lower row has to go first:
    // C passes D, then B passes D, which gives A, D, B, C. Starting with B would only swap it with
    // C.
    const move_case cases[] = {
        {"up two", CDialogSiteNoteEdit::IDC_UP, {1, 3}, {"B", "A", "D", "C"}},
        {"up with the first", CDialogSiteNoteEdit::IDC_UP, {0, 2}, {"A", "B", "C", "D"}},
        {"down two", CDialogSiteNoteEdit::IDC_DOWN, {0, 2}, {"B", "A", "D", "C"}},
        {"down a block", CDialogSiteNoteEdit::IDC_DOWN, {1, 2}, {"A", "D", "B", "C"}},
        {"down with the last", CDialogSiteNoteEdit::IDC_DOWN, {1, 3}, {"A", "B", "C", "D"}},
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(c.name);
        notedef_server server;
        // Each section is named like its item, and all have type 1, so only the note's places
        // decide the order shown.
        for (const char *item : {"A", "B", "C", "D"})
            server.Item(item, item, 1);
        server.Note("1", 5, "N", {"A", "B", "C", "D"});
        CDialogSiteNoteEdit dialog(server, 5);
        QStringList order;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { notedef_select(d, CDialogSiteNoteEdit::IDC_CHOSEN, c.selected); })
            .press(c.button)
            .look([&](vqxw::dialog &d) { order = notedef_names(d, CDialogSiteNoteEdit::IDC_CHOSEN); })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(order, c.order);
        QString name;
        unsigned id = 0;
        QStringList sent;
        // The size is read before the new entry is added, so it is the place of that entry: for
        // "up two" this builds B:1:0, A:1:1, D:1:2, C:1:3.
        for (const QString &o : c.order)
            sent << o + QStringLiteral(":1:") + QString::number(sent.size());
        EXPECT_EQ(notedef_sent_items(&server.last, &name, &id), sent);
    }
}

// Types one name per case and presses OK. A refusal must show one error box and send nothing; an
// accepted name must send once and end the dialog.
TEST(NoteDefDialog, RefusesABadNoteAndKeepsTheDialogOpen)
{
    // The longest name allowed when the site has no name; one more letter is refused in the row of
    // 80 characters.
    const QString longest(kNoteNameMax, QChar(u'a'));
    struct refuse_case {
        const char *name;
        QString typed;
        QString site;
        bool empty_list;
        const char *box; // null: sent
    };
    // The lengths fit a limit of 79 less the site's name in UTF-8 bytes: 79 for an empty site, 78
    // for "s", and 69 for "kotłownia", whose nine letters take ten bytes. Names are compared by
    // case, and the edited note is not compared with itself, so "przegląd" and its own "Obchód"
    // both pass.
    const refuse_case cases[] = {
        {"empty", QStringLiteral("  "), QStringLiteral("s"), false, "Należy podać nazwę nowej notatki"},
        {"colon", QStringLiteral("a:b"), QStringLiteral("s"), false,
         "Nazwa nie może zawierać następujących znaków: dwukropek, średnik, cudzysłów, apostrof, slash, "
         "backslash, pionowa kreska."},
        {"other marks pass", QStringLiteral("a-b,c.d (e)"), QStringLiteral("s"), false, nullptr},
        {"80 characters", longest + u'a', QString(), false, "Nazwa notatki nie może być dłuższa niż 79 znaków"},
        {"79 with a short site", longest.left(78), QStringLiteral("s"), false, nullptr},
        {"the site's name leaves less room", QString(72, QChar(u'a')), QStringLiteral("kotłownia"), false,
         "Nazwa notatki nie może być dłuższa niż 69 znaków"},
        {"another note's name", QStringLiteral("Przegląd"), QStringLiteral("s"), false,
         "Notatka o podanej nazwie już istnieje"},
        {"its own name", QStringLiteral("Obchód"), QStringLiteral("s"), false, nullptr},
        {"other case", QStringLiteral("przegląd"), QStringLiteral("s"), false, nullptr},
        {"nothing chosen", QStringLiteral("Nowa"), QStringLiteral("s"), true, "Nie wybrano żadnych kolumn !"},
    };
    for (const refuse_case &c : cases) {
        SCOPED_TRACE(c.name);
        notedef_server server;
        notedef_demo(server);
        server.site = c.site;
        CDialogSiteNoteEdit dialog(server, 7);
        vqxw::message_box_script boxes;
        vqxw::dialog_script::run user;
        // Both rows of the demo note are removed first, so the only thing wrong at OK is the empty
        // list.
        if (c.empty_list)
            user.look([](vqxw::dialog &d) { notedef_select(d, CDialogSiteNoteEdit::IDC_CHOSEN, {0, 1}); })
                .press(CDialogSiteNoteEdit::IDC_REMOVE);
        user.fill(CDialogSiteNoteEdit::IDC_NAME, c.typed).press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        const int result = dialog.DoModal();
        const auto shown = boxes.boxes();
        if (c.box == nullptr) {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_EQ(server.sent.size(), 1u);
            continue;
        }
        // A refused OK leaves the dialog open. The script has no step after it, and the run then
        // ends with IDCANCEL.
        EXPECT_EQ(result, vqxw::IDCANCEL);
        EXPECT_TRUE(server.sent.empty());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QString::fromUtf8(c.box));
        // The mask keeps the icon bits of the box type, so the choice of buttons does not affect
        // the comparison.
        EXPECT_EQ(shown[0].type & 0xF0u, vqxw::MB_ICONERROR);
    }
    // Each of the refused characters refuses the name.
    for (char c : std::string(":;/\\`'\"|")) {
        notedef_server server;
        notedef_demo(server);
        CDialogSiteNoteEdit dialog(server, 7);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run().fill(
            CDialogSiteNoteEdit::IDC_NAME, QStringLiteral("x") + QChar(c)).press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL) << c;
        EXPECT_TRUE(server.sent.empty()) << c;
    }
}

// Each half has its own scope, so the script of the first dialog is gone before the next one is
// made.
TEST(NoteDefDialog, AFailedSendShowsTheErrorAndAnUnreadableServerEndsAtOnce)
{
    {
        notedef_server server;
        notedef_demo(server);
        // Any value other than 0 is a refusal; the test depends on no particular code.
        server.refuse = 0x20000001;
        CDialogSiteNoteEdit dialog(server, 7);
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        // OK did not end the dialog, so the typed note would still be there for another attempt.
        // The error is shown through the server object, which counts it.
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(server.errors, 1);
    }
    {
        notedef_server server;
        // Set before the dialog is built, so a read fails whenever the dialog makes it.
        server.readable = false;
        CDialogSiteNoteEdit dialog(server, 7);
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_TRUE(server.sent.empty());
    }
}

TEST(NoteDefDialog, AddsAnItemAndDeletesOnlyOneNoOtherNoteUses)
{
    notedef_server server;
    notedef_demo(server);
    // Stan is used by the edited note alone, and Temperatura by notes 7 and 9. Both are chosen
    // here, so neither is in the available list.
    server.Item("14", "Stan", 1);
    server.Note("52", 9, "Stara", {"Stan", "Temperatura"});
    // Note 9 is edited: Stan and Temperatura are chosen; Ciśnienie is used by note 8.
    CDialogSiteNoteEdit dialog(server, 9);
    vqxw::message_box_script boxes{vqxw::IDYES};
    QStringList after_new, after_delete;
    vqxw::dialog_script::run user;
    user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
        .look([&](vqxw::dialog &d) {
            // The new item is already in the list, although the note itself has not been sent.
            after_new = notedef_names(d, CDialogSiteNoteEdit::IDC_AVAILABLE);
            // Ciśnienie: used by note 8.
            notedef_select(d, CDialogSiteNoteEdit::IDC_AVAILABLE, {static_cast<int>(after_new.indexOf("Ciśnienie"))});
        })
        .press(CDialogSiteNoteEdit::IDC_DELETE_ITEM)
        .look([&](vqxw::dialog &d) {
            // uwagi: no note uses it (Uwagi, of another case, is note 7's).
            const QStringList names = notedef_names(d, CDialogSiteNoteEdit::IDC_AVAILABLE);
            // The row is looked up by name again, because the list may have changed since the last
            // step.
            notedef_select(d, CDialogSiteNoteEdit::IDC_AVAILABLE, {static_cast<int>(names.indexOf("uwagi"))});
        })
        .press(CDialogSiteNoteEdit::IDC_DELETE_ITEM)
        .look([&](vqxw::dialog &d) { after_delete = notedef_names(d, CDialogSiteNoteEdit::IDC_AVAILABLE); })
        .press(vqxw::IDCANCEL);
    // The answers for the second dialog, which opens while the first is still running its press of
    // IDC_NEW_ITEM. The script takes its runs in the order the dialogs open, so user must come
    // before item.
    vqxw::dialog_script::run item;
    item.fill(CDialogNotesRecordAdd::IDC_NAME, QStringLiteral("Ciśnienie 2"))
        .check(CDialogNotesRecordAdd::IDC_NUMBER, true)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user, item};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    // The definitions in the configuration's order without the chosen Stan and Temperatura; the
    // new one comes last.
    EXPECT_EQ(after_new, (QStringList{"Uwagi", "Ciśnienie", "uwagi", "Ciśnienie 2"}));
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Wybrany wiersz jest używany w notatce 'Przegląd'"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Na pewno usunąć wybrany wiersz?"));
    // Adding and deleting items go to the server at once, so the Cancel at the end does not take
    // them back. The deletion of Ciśnienie was stopped by its box and sent nothing, and no note
    // was sent.
    ASSERT_EQ(server.sent, (std::vector<std::string>{"def", "delete uwagi"}));
    EXPECT_EQ(after_delete.indexOf("uwagi"), -1);
    EXPECT_NE(after_delete.indexOf("Ciśnienie"), -1);
    // The new item's entry: one unique section with its name and type.
    cfg_iter_t iter;
    // The deletion works on the configuration only, so last still holds the tree sent for the new
    // item.
    cfg_children_begin(&server.last, "note_record_def", &iter);
    auto *def = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter));
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(cfg_get_string(&server.last, def, "name", ""), "Ciśnienie 2");
    // Type 2 comes from the number button checked in the item dialog.
    EXPECT_EQ(cfg_get_int(&server.last, def, "type", 0), 2);
}
