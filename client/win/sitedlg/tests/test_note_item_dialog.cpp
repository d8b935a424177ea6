// The dialog of a new note item: its rules of OK, in order, and its answer.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include "common/cfg.h"
#include "sitedlg/note_item_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// A configuration holding the note items of names.
struct noteitem_config {
    // Owned by this struct and destroyed with it. A copy would share the tree's memory and destroy
    // it twice, so it is built in place and not copied.
    cfg_node_t tree;
    explicit noteitem_config(std::initializer_list<const char *> names)
    {
        cfg_init(&tree);
        // Each name gets its own section, 100, 101 and so on, so two names do not overwrite each
        // other.
        unsigned n = 100;
        for (const char *name : names) {
            const std::string path = "note_record_def/" + std::to_string(n++);
            cfg_set_string_at(&tree, path.c_str(), "name", name);
            cfg_set_int_at(&tree, path.c_str(), "type", 1);
        }
    }
    ~noteitem_config() { cfg_destroy(&tree); }
};

} // namespace

// A refused OK must show one box and leave the dialog open; an accepted one shows none and gives
// the name and type.
TEST(NoteItemDialog, RefusesInOrderAndAnswersTheTrimmedNameAndType)
{
    noteitem_config config{"Temperatura", "Uwagi"};
    // The letter takes two bytes in UTF-8, so accepting this name shows that the limit of 127
    // counts characters and not bytes.
    const QString longest(kNoteItemNameMax, QChar(u'ż'));
    struct item_case {
        const char *name;
        QString typed;
        unsigned radio; // 0 none
        const char *box;  // the refusal, null when accepted
        unsigned icon;
        int type;         // the answer after OK
    };
    // The order of the rules shows in rows that break several: the too long name also lacks a
    // type, and so does the taken one, yet the earlier rule's box appears. " Uwagi " counts as
    // taken because it is trimmed before the comparison.
    const item_case cases[] = {
        {"empty", QStringLiteral("   "), CDialogNotesRecordAdd::IDC_TEXT, "Należy podać nazwę", 0, 0},
        {"too long before taken and type", longest + u'x', 0,
         "Nazwa nie może być dłuższa niż 127 znaków", vqxw::MB_ICONERROR, 0},
        {"taken", QStringLiteral(" Uwagi "), 0, "Podana nazwa już istnieje", 0, 0},
        {"no type", QStringLiteral("Ciśnienie"), 0, "Należy wybrać typ", 0, 0},
        {"other case is new", QStringLiteral("uwagi"), CDialogNotesRecordAdd::IDC_NUMBER, nullptr, 0, 2},
        {"longest", longest, CDialogNotesRecordAdd::IDC_TEXT, nullptr, 0, 1},
    };
    for (const item_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog gets a pointer to the tree, so config is declared before it and lives longer.
        CDialogNotesRecordAdd dialog(&config.tree);
        vqxw::message_box_script boxes;
        vqxw::dialog_script::run user;
        user.fill(CDialogNotesRecordAdd::IDC_NAME, c.typed);
        // With 0 neither button is touched, and the form opens with none checked.
        if (c.radio != 0)
            user.check(c.radio, true);
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        const int result = dialog.DoModal();
        const auto shown = boxes.boxes();
        if (c.box != nullptr) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            EXPECT_EQ(script.dialogs()[0].refused, 1);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, QString::fromUtf8(c.box));
            // Only the length rule shows the error icon; the other refusals have no icon bits set.
            EXPECT_EQ(shown[0].type & 0xF0u, c.icon);
            continue;
        }
        EXPECT_EQ(result, vqxw::IDOK);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(dialog.Name(), c.typed.trimmed());
        EXPECT_EQ(dialog.Type(), c.type);
    }
}

TEST(NoteItemDialog, TheFormHoldsItsTexts)
{
    // No configuration is needed to build the form and read its texts, so null is passed.
    CDialogNotesRecordAdd dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Typ pozycji notatki"));
    EXPECT_EQ(dialog.Control<QRadioButton>(CDialogNotesRecordAdd::IDC_TEXT)->text(), QStringLiteral("Tekst"));
    EXPECT_EQ(dialog.Control<QRadioButton>(CDialogNotesRecordAdd::IDC_NUMBER)->text(), QStringLiteral("Liczba"));
    EXPECT_NE(dialog.Control<QLineEdit>(CDialogNotesRecordAdd::IDC_NAME), nullptr);
}
