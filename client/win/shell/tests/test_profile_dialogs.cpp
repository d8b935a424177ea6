// The view profiles' name and replace dialogs: proposals, refusals and answers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "shell/profile_dialogs.h"
#include "shell/shell_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Drives the two modal dialogs through scripts queued beforehand: a run lists the user's steps, a
// dialog_script hands it to the next DoModal, and a message_box_script records the messages raised
// meanwhile. The name dialog is run from a table of cases, each with a fresh dialog, and the
// results are read back from its public members after it closes. The replace dialog is run once
// with names and once with none. Both scripts must exist before DoModal, since that call plays the
// steps and returns only when they are done.
TEST(ProfileDialogs, NameDialogProposesRefusesAndAnswers)
{
    const QString empty_box = vqxw::load_string(vqxw::IDS_PROFILE_VIEW_NAME_EMPTY);
    const QString taken_box = vqxw::load_string(vqxw::IDS_PROFILE_VIEW_NAME_TAKEN);
    struct name_case {
        const char *title;
        QStringList existing;
        const char *given;   // the caller's name (empty: a new profile)
        int given_default;
        const char *shown;   // what the edit shows first
        // The entry count decides how often OK is pressed: {nullptr} accepts the proposal with one
        // OK, while an empty list presses no OK and cancels instead.
        std::vector<const char *> typed; // each followed by OK; null leaves the edit
        bool tick;
        std::vector<QString> boxes; // shown, in order
        const char *answer;         // null: cancelled
    };
    QStringList all;
    // With Widok1 to Widok1000 all in use the search gives up and shows Widok1000 although it is
    // taken, so this case has to type a name of its own. Its blanks are trimmed: "  Hala  " is
    // answered as "Hala".
    for (int i = 1; i <= 1000; ++i) all << QStringLiteral("Widok%1").arg(i);
    const name_case cases[] = {
        {"first proposal", {}, "", 0, "Widok1", {nullptr}, false, {}, "Widok1"},
        {"the first free number", {"Widok1", "Widok2", "widok3"}, "", 0, "Widok3", {nullptr}, true, {}, "Widok3"},
        {"a gap is filled", {"Widok2"}, "", 0, "Widok1", {nullptr}, false, {}, "Widok1"},
        {"all taken", all, "", 0, "Widok1000", {"  Hala  "}, false, {}, "Hala"},
        {"blanks only, then a taken one, then a new one", {"Hala"}, "", 0, "Widok1",
         {"   ", "Hala ", "Hala 2"}, false, {empty_box, taken_box}, "Hala 2"},
        {"renaming to another profile's name is not refused", {"Hala", "Biuro"}, "Biuro", 1, "Biuro",
         {"Hala"}, true, {}, "Hala"},
        {"cancel", {}, "", 0, "Widok1", {}, false, {}, nullptr},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.title);
        vqxw::message_box_script boxes;
        CDialogProfileViewName dialog(c.existing);
        dialog.m_name = QString::fromUtf8(c.given);
        dialog.m_default = c.given_default;
        QString shown;
        bool ticked = false;
        vqxw::dialog_script::run user;
        // The look comes before the check and fill steps, so it sees what the caller's m_name and
        // m_default produced and not what the script enters.
        user.look([&](vqxw::dialog &d) {
            shown = d.Control<QLineEdit>(CDialogProfileViewName::IDC_NAME)->text();
            ticked = d.Control<QCheckBox>(CDialogProfileViewName::IDC_DEFAULT)->isChecked();
        });
        user.check(CDialogProfileViewName::IDC_DEFAULT, c.tick);
        for (const char *t : c.typed) {
            if (t != nullptr)
                user.fill(CDialogProfileViewName::IDC_NAME, QString::fromUtf8(t));
            user.press(vqxw::IDOK);
        }
        if (c.typed.empty())
            user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.answer != nullptr ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(ticked, c.given_default != 0);
        ASSERT_EQ(boxes.boxes().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes()[i].text, c.boxes[i]);
        // An OK that leaves the dialog open counts as refused. For "   ", "Hala ", "Hala 2" the
        // first two each raise a box and the third closes the dialog, which makes 2.
        EXPECT_EQ(script.dialogs()[0].refused, static_cast<int>(c.boxes.size()));
        if (c.answer == nullptr)
            continue;
        EXPECT_EQ(dialog.m_name, QString::fromUtf8(c.answer));
        EXPECT_EQ(dialog.m_default, c.tick ? 1 : 0);
    }
}

TEST(ProfileDialogs, ReplaceDialogListsTheNamesAndNeedsAChoice)
{
    CDialogProfileViewReplace dialog({"Hala", "Biuro", "Magazyn"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Schematy widoków"));
    QStringList listed;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(CDialogProfileViewReplace::IDC_PROFILE);
            for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
        })
        .press(vqxw::IDOK) // nothing chosen: stays open, no message
        .look([](vqxw::dialog &d) {
            d.Control<QComboBox>(CDialogProfileViewReplace::IDC_PROFILE)->setCurrentIndex(1);
        })
        .press(vqxw::IDOK);
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(listed, (QStringList{"Hala", "Biuro", "Magazyn"}));
    // The first OK came with no entry selected; the second, after index 1 was chosen, closed the
    // dialog with "Biuro".
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(dialog.m_name, QStringLiteral("Biuro"));

    // No profiles at all: OK never closes it.
    CDialogProfileViewReplace none({});
    vqxw::dialog_script::run nothing;
    nothing.press(vqxw::IDOK).press(vqxw::IDOK);
    vqxw::dialog_script again{nothing};
    EXPECT_EQ(none.DoModal(), vqxw::IDCANCEL);
    // The steps ran out with the dialog still open; this flag tells that apart from a real press
    // of Cancel, which would return IDCANCEL too.
    EXPECT_TRUE(again.dialogs()[0].unanswered);
}
