// The change of an expired password: the rules of OK in their order, each refusal's box with
// the dialog staying open, the server's reuse check only after every rule passed, lengths
// counted in Windows-1250 bytes, and digests compared whole.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>
#include <vector>

#include "sitedlg/password_new_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The texts the program's other folders give these ids, for this program without them.
const vqxw::string_row pwnew_other_rows[] = {
    {678, u8"Nowe hasło nie może być puste"},
    {679, u8"Należy wpisać dwukrotnie to samo hasło"},
    {680, u8"Nowe hasło może mieć maksymalnie 20 znaków"},
    {687, u8"Nowe hasło powinno mieć przynajmniej 8 znaków"},
};

// Adds the texts only when id 678 has none; that one id stands for all four. A program that
// already has them keeps its own, and a second call adds nothing.
void pwnew_texts()
{
    if (vqxw::load_string(678).isEmpty())
        vqxw::add_strings("pwnew_test", pwnew_other_rows);
}

} // namespace

TEST(PasswordNewDialog, RulesOfOkInTheirOrder)
{
    pwnew_texts();
    const std::string stored = PasswordDigestOf(QStringLiteral("starehaslo"));
    // The value not_asked marks a case that one of the dialog's own rules refuses, so the check
    // must not be called at all.
    enum server_answer { not_asked, accepts, refuses_as_used, fails };
    struct ok_case {
        const char *name;
        const char *current, *fresh, *repeat;
        server_answer server;
        unsigned box; // 0: none
        int result;
    };
    // Lengths are tested on both sides of each limit: 7 and 8, 20 and 21. Box 474 has two sources,
    // the dialog's own comparison with the current password and the server's answer. The twenty
    // Polish letters would be forty bytes in UTF-8, far over the limit.
    const ok_case cases[] = {
        {"no current password", "", "noweHaslo", "noweHaslo", not_asked, 688, vqxw::IDCANCEL},
        {"current differs in case", "StareHaslo", "noweHaslo", "noweHaslo", not_asked, 2823, vqxw::IDCANCEL},
        {"current wrong", "stare", "noweHaslo", "noweHaslo", not_asked, 2823, vqxw::IDCANCEL},
        {"no new password", "starehaslo", "", "", not_asked, 678, vqxw::IDCANCEL},
        {"repeated otherwise", "starehaslo", "noweHaslo", "noweHasla", not_asked, 679, vqxw::IDCANCEL},
        {"7 characters", "starehaslo", "1234567", "1234567", not_asked, 687, vqxw::IDCANCEL},
        {"21 characters", "starehaslo", "123456789012345678901", "123456789012345678901", not_asked,
         680, vqxw::IDCANCEL},
        {"the current one again", "starehaslo", "starehaslo", "starehaslo", not_asked, 474, vqxw::IDCANCEL},
        {"8 characters", "starehaslo", "12345678", "12345678", accepts, 0, vqxw::IDOK},
        {"20 characters", "starehaslo", "12345678901234567890", "12345678901234567890", accepts, 0,
         vqxw::IDOK},
        // Eight letters are eight bytes in Windows-1250 (thirteen in UTF-8).
        {"8 Polish letters", "starehaslo", "zażółćgę", "zażółćgę", accepts, 0, vqxw::IDOK},
        {"20 Polish letters", "starehaslo", "ąęółżźćńąęółżźćńąęół", "ąęółżźćńąęółżźćńąęół", accepts,
         0, vqxw::IDOK},
        {"known to the server", "starehaslo", "noweHaslo", "noweHaslo", refuses_as_used, 474,
         vqxw::IDCANCEL},
        {"the check fails", "starehaslo", "noweHaslo", "noweHaslo", fails, 0, vqxw::IDCANCEL},
    };
    for (const ok_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogPasswordNew dialog;
        dialog.SetUser(QStringLiteral("ola"));
        dialog.SetCurrentDigest(stored);
        int asked = 0;
        std::string asked_digest;
        QString asked_user;
        // Two separate answers: the return value says whether the check could be made, and
        // accepted holds the verdict. In the failing case accepted is true while the call returns
        // false, so a dialog that looked only at accepted would let the password through.
        dialog.SetCheck([&](const QString &user, const std::string &digest, bool *accepted) {
            ++asked;
            asked_user = user;
            asked_digest = digest;
            *accepted = c.server != refuses_as_used;
            return c.server != fails;
        });
        QString shown_user;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                shown_user = d.Control<QLineEdit>(CDialogPasswordNew::IDC_USER)->text();
            })
            .fill(CDialogPasswordNew::IDC_CURRENT, QString::fromUtf8(c.current))
            .fill(CDialogPasswordNew::IDC_NEW, QString::fromUtf8(c.fresh))
            .fill(CDialogPasswordNew::IDC_REPEAT, QString::fromUtf8(c.repeat))
            .press(vqxw::IDOK);
        // A refused OK leaves the dialog open, so the script needs a second press to end it.
        if (c.result != vqxw::IDOK)
            user.press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, c.result == vqxw::IDOK ? 0 : 1);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(shown_user, QStringLiteral("ola"));
        const auto shown = boxes.boxes();
        // Either the password was accepted or the check itself failed. In the second case the
        // dialog stays open without a box of its own.
        if (c.box == 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, vqxw::load_string(c.box));
            // If the id had no text, the box and the expected text would both be empty and still
            // compare equal; this line catches that.
            EXPECT_FALSE(shown[0].text.isEmpty());
        }
        // Nothing goes to the server before every rule passed; then the new digest does.
        EXPECT_EQ(asked, c.server == not_asked ? 0 : 1);
        if (asked != 0) {
            EXPECT_EQ(asked_user, QStringLiteral("ola"));
            // The server gets the digest of the new password, not the password itself.
            EXPECT_EQ(asked_digest, PasswordDigestOf(QString::fromUtf8(c.fresh)));
        }
        if (c.result == vqxw::IDOK) {
            EXPECT_EQ(dialog.NewPassword(), QString::fromUtf8(c.fresh));
            EXPECT_EQ(dialog.NewDigest(), PasswordDigestOf(QString::fromUtf8(c.fresh)));
            // The new password stays readable after OK until this call.
            dialog.ClearPassword();
            EXPECT_TRUE(dialog.NewPassword().isEmpty());
        }
        // The edits are emptied when the dialog ends.
        EXPECT_TRUE(dialog.Control<QLineEdit>(CDialogPasswordNew::IDC_NEW)->text().isEmpty());
    }
}

TEST(PasswordNewDialog, DigestsAndLengths)
{
    struct digest_case {
        const char *a, *b;
        bool equal;
    };
    // Digests are equal only in full: the case of a letter counts, and a shorter text that matches
    // so far, such as "0123abc", is still different. Two empty digests are equal.
    const digest_case digests[] = {
        {"0123abcd", "0123abcd", true}, {"0123abcd", "0123abcD", false},
        {"0123abcd", "0123abc", false}, {"", "", true},
        {"", "0", false},
    };
    for (const digest_case &c : digests)
        EXPECT_EQ(PasswordDigestsEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    // Fixes the form of the digest: 32 hexadecimal digits with lower-case letters. The comparison
    // is by case, so upper-case output would no longer match stored digests.
    EXPECT_EQ(PasswordDigestOf(QStringLiteral("haslo")), "20223f5918cb8766a6c3d72500643d21");
    // Six letters count as 6, though they take ten bytes in UTF-8.
    EXPECT_EQ(PasswordRuleLength(QStringLiteral("zażółć")), 6u);
    EXPECT_EQ(PasswordRuleLength(QString()), 0u);
}

TEST(PasswordNewDialog, TheFormsTexts)
{
    CDialogPasswordNew dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zmiana hasła użytkownika"));
    EXPECT_EQ(dialog.TemplateId(), 773u);
    // The three password edits hide what is typed. The user's name is only shown and cannot be
    // changed here.
    for (unsigned id : {CDialogPasswordNew::IDC_CURRENT, CDialogPasswordNew::IDC_NEW,
                        CDialogPasswordNew::IDC_REPEAT})
        EXPECT_EQ(dialog.Control<QLineEdit>(id)->echoMode(), QLineEdit::Password) << id;
    EXPECT_TRUE(dialog.Control<QLineEdit>(CDialogPasswordNew::IDC_USER)->isReadOnly());
}
